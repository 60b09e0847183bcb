/*
 * Turns the geometry of a painted page or chart into readable complaints; an empty list means
 * nothing was found. For a page, the cell borders are first gathered as rules, then each text
 * placement is tested for size, clipping and crossed rules, and last the text box captions for
 * size. For a chart, the boxes recorded in its ink are compared with its plot and legend.
 * Positions are compared in unzoomed units, while text sizes are multiplied by the zoom before
 * they are held against the least legible size.
 */
#include "sheet/PageCheck.h"

#include "sheet/PaintHelpers.h"
#include "sheet/Render.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sheet {

namespace {

// Slack for rounding in computed sizes and edges: with a least size of 6, a text at 5.995 pt
// passes and one at 5.98 is reported.
constexpr double kCheckEps = 0.01;
constexpr double kHairline = 0.5;  // what a text may touch of a rule or an edge (pt)

// A visible rule of the page: a cell's edge drawn as a line (inside a merged area, only its
// outline), horizontal or vertical, in sheet coordinates.
struct Rule {
    bool vertical;
    double at, from, to;
};

// Gathers borders from cells with a style of their own. A merged area gives only its outer edges:
// for one over B2:C3, cell B2 can add its left and top but not its right or bottom. An edge set on
// both neighbouring cells is listed twice, which does no harm as the caller stops at the first
// rule crossed.
std::vector<Rule> pageRules(const Page& page) {
    const Worksheet& ws = *page.sheet;
    std::vector<Rule> out;
    for (int r = page.firstRow; r <= page.lastRow; ++r)
        for (int c = page.firstCol; c <= page.lastCol; ++c) {
            const Style* own = ws.ownStyle(r, c);
            if (!own) continue;
            const Style& st = *own;
            const double x1 = ws.columnLeft(c), x2 = ws.columnLeft(c + 1);
            const double y1 = ws.rowTop(r), y2 = ws.rowTop(r + 1);
            const Area* m = ws.mergeAt(r, c);
            if (st.left.visible() && (!m || c == m->col1)) out.push_back({true, x1, y1, y2});
            if (st.right.visible() && (!m || c == m->col2)) out.push_back({true, x2, y1, y2});
            if (st.top.visible() && (!m || r == m->row1)) out.push_back({false, y1, x1, x2});
            if (st.bottom.visible() && (!m || r == m->row2)) out.push_back({false, y2, x1, x2});
        }
    return out;
}

// Whether a rule runs through the inside of a rectangle (not along its edge).
bool crosses(const Rule& rule, const QRectF& ink) {
    // lo and hi bound the ink across the rule's direction, along0 and along1 in its direction. For
    // ink from x 10 to 60, a vertical rule at 59.6 only touches it, while one at 59.4 crosses if
    // they also share more than 0.5 of height.
    const double lo = rule.vertical ? ink.left() : ink.top(), hi = rule.vertical ? ink.right() : ink.bottom();
    const double along0 = rule.vertical ? ink.top() : ink.left(), along1 = rule.vertical ? ink.bottom() : ink.right();
    return rule.at > lo + kHairline && rule.at < hi - kHairline &&
           std::min(rule.to, along1) - std::max(rule.from, along0) > kHairline;
}

std::string quotedText(const QString& text) { return "\"" + text.toStdString() + "\""; }

// Rounds for the message only; the tests use the unrounded numbers.
std::string points(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f pt", v);
    return buf;
}

std::string below(double size) {
    return " is drawn at " + points(size) + ", below the least legible " + points(kLeastLegiblePoints);
}

// The left edge of the column after the last is the right edge of the last one, and likewise for
// rows.
QRectF printedSheetRect(const Page& page) {
    const Worksheet& ws = *page.sheet;
    const double left = ws.columnLeft(page.firstCol), top = ws.rowTop(page.firstRow);
    return QRectF(left, top, ws.columnLeft(page.lastCol + 1) - left, ws.rowTop(page.lastRow + 1) - top);
}

}  // namespace

std::vector<std::string> pageTextFaults(const Page& page) {
    const Worksheet& ws = *page.sheet;
    std::vector<std::string> out;
    const QRectF printed = printedSheetRect(page).adjusted(-kCheckEps, -kCheckEps, kCheckEps, kCheckEps);
    const std::vector<Rule> rules = pageRules(page);
    // Sizes as printed: the sheet's points at the page's zoom.
    const double zoom = std::clamp(ws.pageSetup.zoom, 10, 400) / 100.0;
    for (const TextPlacement& t : textPlacements(page)) {
        const std::string name = cellAddress(t.row, t.col) + " " + quotedText(t.text);
        // An identifier is drawn smaller still rather than print like another.
        if (t.size > 0 && t.size * zoom < kLeastLegiblePoints - kCheckEps && !t.keptWhole)
            out.push_back(name + below(t.size * zoom));
        // A turned text is judged by its cut flag alone; the tests below work on the upright box
        // it needs.
        if (t.turned) {
            if (t.cut) out.push_back(name + " is turned and too big for its cell: it is cut");
            continue;
        }
        // Running off the page is reported in place of a cut, so one text does not get both
        // messages; the rule test below still follows.
        if (!printed.contains(t.needed)) {
            out.push_back(name + " runs past the page's printed area and is clipped there");
        } else if (t.cut) {
            out.push_back(name + " is cut: it needs " + points(t.needed.width()) + " by " + points(t.needed.height()) +
                          ", its room is " + points(t.room.width()) + " by " + points(t.box.height()));
        }
        // The ink as drawn: a cut text ends at the room it is cut to.
        const QRectF ink = t.cut ? t.needed.intersected(t.room) : t.needed;
        for (const Rule& rule : rules)
            if (crosses(rule, ink)) {
                // The position named is the rule's place on the sheet, not its distance from the
                // page's edge.
                out.push_back(name + " is drawn across the rule at " + points(rule.at) + " " +
                              (rule.vertical ? "beside" : "below") + " its cell, into its neighbour");
                // One crossing is enough to report a text, however many rules it runs over.
                break;
            }
    }
    // The captions of text boxes.
    for (const Shape& s : ws.shapes())
        if (s.kind == Shape::Kind::TextBox && !s.text.empty() && s.font.size * zoom < kLeastLegiblePoints - kCheckEps &&
            QRectF(ws.shapeLeft(s), ws.shapeTop(s), s.width, s.height).intersects(printedSheetRect(page)))
            out.push_back("caption " + quotedText(QString::fromStdString(s.text)) + below(s.font.size * zoom));
    return out;
}

// Sizes are judged at the chart's own zoom. Tick, category and data labels are not tested against
// the plot, only the title and legend entries are.
std::vector<std::string> chartFaults(const ChartInk& chart, size_t number) {
    // Indexed by the text's kind, so the words must stay in the order of the ChartText kinds, and
    // a new kind needs its word here.
    static const char* const kinds[] = {"title", "legend entry", "tick label", "category label", "data label"};
    const std::string which = "chart " + std::to_string(number);
    auto name = [&](const ChartText& t) { return which + "'s " + kinds[t.kind] + " " + quotedText(t.text); };
    auto overlaps = [](const QRectF& a, const QRectF& b) {
        // Boxes that are apart intersect in an empty rectangle and so never count; a shared strip
        // of 0.5 or less, either way, is let pass.
        const QRectF i = a.intersected(b);
        return i.width() > kHairline && i.height() > kHairline;
    };
    std::vector<std::string> out;
    // A plot under 1 unit wide or high counts as missing. That is reported once, and the tests
    // against the plot are skipped.
    const bool hasPlot = chart.plot.width() >= 1 && chart.plot.height() >= 1;
    if (!hasPlot) out.push_back(which + " has no room left for its plot");
    if (hasPlot && !chart.legend.isNull() && overlaps(chart.legend, chart.plot))
        out.push_back(which + "'s plot runs under its legend");
    for (const ChartText& t : chart.texts) {
        const double printed = t.size * chart.zoom;
        if (t.size > 0 && printed < kLeastLegiblePoints - kCheckEps) out.push_back(name(t) + below(printed));
        if (hasPlot && (t.kind == ChartText::Title || t.kind == ChartText::Legend) && overlaps(t.box, chart.plot))
            out.push_back(name(t) + " lies in its own plot");
        // Legend entries are left out because they belong inside the legend's box.
        if (t.kind != ChartText::Legend && !chart.legend.isNull() && overlaps(t.box, chart.legend))
            out.push_back(name(t) + " lies under its legend");
    }
    return out;
}

}  // namespace sheet
