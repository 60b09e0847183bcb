// Where a chart's drawing puts things, for every chart the reports set up: a point that stands
// alone shows, a point without a value (empty or Null) is a gap and never a zero, the top tick
// of a scale that ends on a multiple of its unit is drawn and labelled, labels of any length
// stay inside the chart's blank, and the page check finds texts that run into a chart, a cell
// or a caption. Also the geometry of cells and pictures at their limit: a text one point wider
// than its cell's inside shrinks, a picture reaches its frame's edges.

#include "sheet/Chart.h"
#include "sheet/ChartPaint.h"
#include "sheet/Render.h"
#include "sheet/Sheet.h"
#include "support/CaseNames.h"
#include "support/PageOverlaps.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using sheet::Application;
using sheet::Chart;
using sheet::Worksheet;
using vb::Variant;

// ---------------------------------------------------------------- the reports' charts

// How a report sets up one of its charts on a data block "A2:C<last>" (category, 標高,
// (1)-(2)): its box, its series and its formatting.
struct ChartKind {
    std::string name;
    QSizeF size;
    bool heights, changes;  // which series it shows
    std::function<void(Chart&)> format;
};

void variationDiagram(Chart& c) {
    c.ChartArea.border.lineStyle = sheet::xlLineStyleNone;
    c.ChartArea.interior.setColorIndex(sheet::xlNone);
    c.PlotArea.border.lineStyle = sheet::xlLineStyleNone;
    c.PlotArea.interior.setColorIndex(sheet::xlNone);
    c.deleteLegend();
    c.deleteTitle();
    sheet::Axis& a = c.Axes(sheet::xlValue);
    a.setMinimumScale(-30);
    a.setMaximumScale(40);
    a.setMajorUnit(10);
    a.border.weight = sheet::xlMedium;
    a.tickLabels.font = {"ＭＳ ゴシック", 9};
    sheet::Series& d = c.SeriesCollection(1);
    d.setHasDataLabels(true);
    d.dataLabels.position = sheet::xlLabelPositionAbove;
    d.dataLabels.orientation = -90;
    c.setHasAxis(sheet::xlCategory, sheet::xlPrimary, false);
    d.setMarkerSize(3);
    c.PlotArea.height = 200;
}

void elevationProfile(Chart& c) {
    c.ChartArea.border.lineStyle = 0;
    c.ChartArea.interior.setColorIndex(sheet::xlNone);
    c.PlotArea.border.lineStyle = sheet::xlLineStyleNone;
    c.PlotArea.interior.setColorIndex(sheet::xlNone);
    c.deleteLegend();
    c.deleteTitle();
    c.SeriesCollection("標高").markerStyle = sheet::xlMarkerStyleNone;
    sheet::Axis& a = c.Axes(sheet::xlValue);
    a.setMinimumScale(9800);
    a.setMaximumScale(10000);
    a.setMajorUnit(50);
    a.border.weight = sheet::xlMedium;
    a.tickLabels.font = {"ＭＳ ゴシック", 9};
    c.setHasAxis(sheet::xlCategory, sheet::xlPrimary, false);
}

void preliminary(Chart& c, bool single) {
    c.ChartArea.border = {sheet::xlContinuous, sheet::xlMedium, 1};
    c.PlotArea.interior.setColor(16777215);
    if (single) {
        c.legend.position = sheet::xlLegendPositionTop;
        c.legend.font.size = 8;
    } else {
        c.deleteLegend();
    }
    c.SeriesCollection("標高").markerStyle = sheet::xlMarkerStyleNone;
    sheet::Series& v = c.SeriesCollection("(1)-(2)");
    v.border.colorIndex = 1;
    v.setMarkerSize(single ? 4 : 3);
    v.markerBackgroundColorIndex = v.markerForegroundColorIndex = 1;
    v.markerStyle = sheet::xlMarkerStyleCircle;
    sheet::Axis& a1 = c.Axes(sheet::xlValue, sheet::xlPrimary);
    a1.setMinimumScale(-30);
    a1.setMaximumScale(30);
    a1.setMajorUnit(10);
    a1.hasMajorGridlines = false;
    a1.tickLabels.font = {"ＭＳ ゴシック", single ? 8.0 : 7.0};
    c.setAxisGroup(c.SeriesCollection(1), sheet::xlSecondary);
    sheet::Axis& a2 = c.Axes(sheet::xlValue, sheet::xlSecondary);
    a2.setMinimumScale(100);
    a2.setMaximumScale(600);
    a2.setMajorUnit(100);
    a2.tickLabels.font = {"ＭＳ ゴシック", 8};
    if (single) {
        sheet::Series& v2 = c.SeriesCollection(2);
        v2.setHasDataLabels(true);
        v2.dataLabels.position = sheet::xlLabelPositionAbove;
        v2.dataLabels.orientation = 90;
        v2.dataLabels.font.size = 8;
    }
    sheet::Axis& cat = c.Axes(sheet::xlCategory);
    if (!single) cat.tickLabelSpacing = 1;
    cat.tickLabelPosition = sheet::xlTickLabelPositionLow;
    cat.tickLabels.orientation = sheet::xlUpward;
    cat.tickLabels.font = {"ＭＳ ゴシック", single ? 8.0 : 5.0};
    if (single) {
        c.PlotArea.width = 319;
    } else {
        c.PlotArea.width = 526.2;
        c.PlotArea.height = 170;
    }
}

const std::vector<ChartKind>& chartKinds() {
    static const std::vector<ChartKind> kinds = {
        {"variation_diagram", {15 * 50 + 38, 258}, false, true, variationDiagram},
        {"elevation_profile", {15 * 50 + 39, 164}, true, false, elevationProfile},
        {"preliminary_single", {340, 290}, true, true, [](Chart& c) { preliminary(c, true); }},
        {"preliminary_continuous", {546.3, 162}, true, true, [](Chart& c) { preliminary(c, false); }},
    };
    return kinds;
}

// A data block of the given points: labels, heights (on the profile's or the preliminary
// scale) and changes; `missing` leaves a point's values out.
struct Points {
    std::vector<std::string> labels;
    std::vector<Variant> heights, changes;
};

Points points(int n, const ChartKind& k) {
    Points p;
    const bool profile = k.name == "elevation_profile";
    for (int i = 0; i < n; ++i) {
        p.labels.push_back("No." + std::to_string(i + 1));
        p.heights.emplace_back(profile ? 9850.0 + (i % 7) * 10 : 300.0 + (i % 5) * 20);
        p.changes.emplace_back(static_cast<double>((i % 9) - 4) * 3.5);
    }
    return p;
}

// The data sheet's blocks: labels, heights and changes in A to C (the preliminary charts
// take A2:C, the profile A1:B2 and A3:B), labels and changes again in E and F (the variation
// diagram takes E1:F2 and E3:F).
std::string sourceOf(const ChartKind& k, int points) {
    const std::string last = std::to_string(points + 2);
    if (k.heights && k.changes) return "A2:C" + last;
    if (k.heights) return "A1:B2,A3:B" + last;
    return "E1:F2,E3:F" + last;
}
// The data sheet's column of the kind's last series and that series' number.
int valueColumn(const ChartKind& k) { return k.changes ? (k.heights ? 3 : 6) : 2; }
int lastSeries(const ChartKind& k) { return k.heights && k.changes ? 2 : 1; }

void writePoints(Worksheet& data, const Points& p) {
    data.range("B2").setValue(Variant("標高"));
    data.range("C2").setValue(Variant("(1)-(2)"));
    data.range("F2").setValue(Variant("(1)-(2)"));
    for (size_t i = 0; i < p.labels.size(); ++i) {
        const int row = static_cast<int>(i) + 3;
        for (int col : {1, 5}) {
            sheet::Range label = data.cells(row, col);
            label.setNumberFormat("@");
            label.setValue(Variant(p.labels[i]));
        }
        data.cells(row, 2).setValue(p.heights[i]);
        data.cells(row, 3).setValue(p.changes[i]);
        data.cells(row, 6).setValue(p.changes[i]);
    }
}

// The chart of a kind over the points, made as the reports make theirs.
Chart makeChart(Worksheet& data, const ChartKind& k, const Points& p) {
    writePoints(data, p);
    Chart c;
    c.ChartWizard(data, sourceOf(k, static_cast<int>(p.labels.size())), sheet::xlLine, sheet::xlColumns, 1, 1, true);
    k.format(c);
    return c;
}

// The chart drawn alone at 288 dpi on white, with where its parts went (points).
struct Drawn {
    QImage image;
    sheet::ChartInk ink;
};
constexpr double kScale = 4;

Drawn draw(const Chart& c, QSizeF size) {
    Drawn d;
    d.image = QImage(static_cast<int>(std::ceil(size.width() * kScale)), static_cast<int>(std::ceil(size.height() * kScale)),
                     QImage::Format_RGB32);
    d.image.setDotsPerMeterX(static_cast<int>(std::lround(72 * kScale / 0.0254)));
    d.image.setDotsPerMeterY(static_cast<int>(std::lround(72 * kScale / 0.0254)));
    d.image.fill(Qt::white);
    QPainter p(&d.image);
    p.scale(kScale, kScale);
    sheet::drawChart(p, c, QRectF(QPointF(0, 0), size), &d.ink);
    p.end();
    return d;
}

// Pixels that differ between two images of one size inside a rectangle (points).
long differing(const QImage& a, const QImage& b, const QRectF& where) {
    const QRect r = QRectF(where.topLeft() * kScale, where.size() * kScale).toAlignedRect().intersected(a.rect());
    long n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Where the point of a value stands in a one-point chart: the middle of the plot, at its height.
QPointF onePoint(const sheet::ChartInk& ink, double value, double min, double max) {
    return {ink.plot.center().x(), ink.plot.bottom() - (value - min) / (max - min) * ink.plot.height()};
}

class ChartKinds : public ::testing::TestWithParam<ChartKind> {};

// A one-point block (the 51st benchmark of a book, a book of one point): each of its series
// leaves ink where its point stands, also a series that has no markers.
TEST_P(ChartKinds, AOnePointSeriesShowsItsPoint) {
    const ChartKind& k = GetParam();
    Application app;
    Worksheet& data = app.addWorkbook().ActiveSheet();
    const Points one = points(1, k);
    const Chart c = makeChart(data, k, one);
    const Drawn full = draw(c, k.size);
    for (size_t s = 0; s < c.SeriesCollection().size(); ++s) {
        const sheet::Series& series = c.SeriesCollection()[s];
        SCOPED_TRACE(series.name);
        Chart without = c;
        without.SeriesCollection()[s].values.assign(1, Variant());
        const Drawn empty = draw(without, k.size);
        const sheet::Axis& a = c.axis(sheet::xlValue, series.axisGroup);
        const QPointF at = onePoint(full.ink, series.values[0].toDouble(), *a.minimumScale, *a.maximumScale);
        EXPECT_GT(differing(full.image, empty.image, QRectF(at - QPointF(1.2, 1.2), QSizeF(2.4, 2.4))), 4)
            << "nothing drawn at " << at.x() << "," << at.y();
    }
}

// A point without a value, whether its cell is empty or holds Null or the series was given a
// Null, is drawn as the gap of an empty cell, and never as the zero it would be otherwise.
TEST_P(ChartKinds, APointWithoutValueIsAGapNeverAZero) {
    const ChartKind& k = GetParam();
    Application app;
    Worksheet& data = app.addWorkbook().ActiveSheet();
    const Points base = points(7, k);
    const int series = lastSeries(k);
    const int column = valueColumn(k);
    auto chartWith = [&](const std::function<void(Worksheet&)>& cell, const std::function<void(Chart&)>& after) {
        writePoints(data, base);
        cell(data);
        Chart c;
        c.ChartWizard(data, sourceOf(k, 7), sheet::xlLine, sheet::xlColumns, 1, 1, true);
        k.format(c);
        after(c);
        return draw(c, k.size).image;
    };
    auto none = [](Chart&) {};
    const QImage empty = chartWith([&](Worksheet& ws) { ws.cellRef(6, column).value = Variant(); }, none);
    const QImage nullCell = chartWith([&](Worksheet& ws) { ws.cellRef(6, column).value = vb::Null; }, none);
    const QImage nullValue = chartWith([](Worksheet&) {},
                                       [&](Chart& c) { c.SeriesCollection(series).values[3] = vb::Null; });
    const QImage zero = chartWith([&](Worksheet& ws) { ws.cellRef(6, column).value = Variant(0.0); }, none);
    const QRectF all(QPointF(0, 0), k.size);
    EXPECT_EQ(differing(nullCell, empty, all), 0) << "a Null cell is drawn unlike an empty one";
    EXPECT_EQ(differing(nullValue, empty, all), 0) << "a Null value is drawn unlike an empty one";
    EXPECT_GT(differing(zero, empty, all), 0) << "the zero case shows no difference: the test sees nothing";
}

// Labels of every length the reports give (display numbers of up to 10 bytes, upright or
// turned), on 1 to 60 points: every text of the chart keeps inside its blank, and the plot
// keeps a height.
TEST_P(ChartKinds, LabelsOfEveryLengthStayInsideTheChart) {
    const ChartKind& k = GetParam();
    for (int bytes : {1, 4, 6, 8, 10})
        for (bool kanji : {false, true})
            for (int n : {1, 30, 60}) {
                SCOPED_TRACE(std::to_string(bytes) + " bytes" + (kanji ? " kanji" : "") + ", " + std::to_string(n) + " points");
                Application app;
                Worksheet& data = app.addWorkbook().ActiveSheet();
                Points p = points(n, k);
                for (size_t i = 0; i < p.labels.size(); ++i) {
                    std::string label;
                    while (static_cast<int>(label.size()) / (kanji ? 3 : 1) * (kanji ? 2 : 1) + (kanji ? 2 : 1) <= bytes)
                        label += kanji ? "交" : "W";
                    p.labels[i] = label.empty() ? std::to_string(i % 10) : label;
                }
                const Drawn d = draw(makeChart(data, k, p), k.size);
                EXPECT_GT(d.ink.plot.height(), 20);
                for (const sheet::ChartText& t : d.ink.texts)
                    EXPECT_TRUE(d.ink.room.adjusted(-0.01, -0.01, 0.01, 0.01).contains(t.box))
                        << t.text.toStdString() << " at " << t.box.left() << "," << t.box.top() << " " << t.box.width()
                        << "x" << t.box.height() << " leaves " << d.ink.room.left() << "," << d.ink.room.top() << " "
                        << d.ink.room.width() << "x" << d.ink.room.height();
            }
}

INSTANTIATE_TEST_SUITE_P(Reports, ChartKinds, ::testing::ValuesIn(chartKinds()), testsupport::ByNameMember{});

// ---------------------------------------------------------------- scales

struct ScaleCase {
    std::string name;
    double min, max, unit;
    std::string top;  // the label of the top tick
    int ticks;
};

class Scales : public ::testing::TestWithParam<ScaleCase> {};

// A scale whose maximum is an exact multiple of its unit ends with a labelled tick on the
// plot's top edge; there is no tick beyond it.
TEST_P(Scales, TheTopTickOfAnExactMaximumIsLabelled) {
    const ScaleCase& sc = GetParam();
    Application app;
    Worksheet& data = app.addWorkbook().ActiveSheet();
    data.range("B2").setValue(Variant("値"));
    data.range("A3").setValue(Variant("P1"));
    data.range("B3").setValue(Variant((sc.min + sc.max) / 2));
    Chart c;
    c.ChartWizard(data, "A2:B3", sheet::xlLine, sheet::xlColumns, 1, 1, false);
    sheet::Axis& a = c.Axes(sheet::xlValue);
    a.setMinimumScale(sc.min);
    a.setMaximumScale(sc.max);
    a.setMajorUnit(sc.unit);
    const Drawn d = draw(c, {300, 200});
    std::vector<const sheet::ChartText*> ticks;
    for (const sheet::ChartText& t : d.ink.texts)
        if (t.kind == sheet::ChartText::ValueTick) ticks.push_back(&t);
    ASSERT_EQ(static_cast<int>(ticks.size()), sc.ticks);
    const sheet::ChartText* top = ticks.back();
    for (const sheet::ChartText* t : ticks)
        if (t->box.center().y() < top->box.center().y()) top = t;
    EXPECT_EQ(top->text.toStdString(), sc.top);
    EXPECT_NEAR(top->box.center().y(), d.ink.plot.top(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, Scales,
    ::testing::Values(ScaleCase{"variation", -30, 40, 10, "40", 8}, ScaleCase{"profile", 9800, 10000, 50, "10000", 5},
                      ScaleCase{"preliminary_heights", 100, 600, 100, "600", 6},
                      ScaleCase{"negative_to_zero", -60, 0, 10, "0", 7}, ScaleCase{"tenths", 0, 0.3, 0.1, "0.3", 4},
                      ScaleCase{"thirds_of_ten", 0, 30, 7.5, "30", 5}),
    testsupport::ByNameMember{});

// An axis chosen from the data leaves points without a value out: a Null does not pull the
// axis down to zero.
TEST(ChartScale, PointsWithoutValueDoNotReachTheAxis) {
    Application app;
    Worksheet& data = app.addWorkbook().ActiveSheet();
    data.range("B2").setValue(Variant("標高"));
    for (int r = 3; r <= 5; ++r) data.cells(r, 1).setValue(Variant("P" + std::to_string(r)));
    data.range("B3").setValue(Variant(9900.0));
    data.cellRef(4, 2).value = vb::Null;
    data.range("B5").setValue(Variant(9950.0));
    Chart c;
    c.ChartWizard(data, "A2:B5", sheet::xlLine, sheet::xlColumns, 1, 1, false);
    EXPECT_TRUE(c.SeriesCollection(1).values[1].isEmpty());
    const Drawn d = draw(c, {300, 200});
    ASSERT_FALSE(d.ink.texts.empty());
    EXPECT_NE(d.ink.texts.front().text, QStringLiteral("0"));
}

// ---------------------------------------------------------------- the page check

struct OverlapCase {
    std::string name;
    std::function<void(Worksheet& report, Worksheet& data)> build;
    std::string found;  // a part of the first finding; empty: nothing
};

// The report sheet with the template's rows (the charts begin below row 1) and its data sheet
// of 50 points as the variation book writes it: labels and heights in A and B, labels and
// changes in C and D.
Worksheet& diagramSheet(Application& app) {
    sheet::Workbook& book = app.addWorkbook();
    Worksheet& report = book.ActiveSheet();
    Worksheet& data = book.addSheet("data");
    data.range("B2").setValue(Variant("標高"));
    data.range("D2").setValue(Variant("変動量"));
    for (int i = 0; i < 50; ++i) {
        for (int col : {1, 3}) data.cells(i + 3, col).setValue(Variant("D" + std::to_string(i + 1)));
        data.cells(i + 3, 2).setValue(Variant(9850.0 + i));
        data.cells(i + 3, 4).setValue(Variant(static_cast<double>(i % 9 - 4)));
    }
    report.setRowHeight(1, 161);
    for (int r = 2; r <= 40; ++r) report.setRowHeight(r, 14);
    report.setColumnWidth(1, 7.625);
    for (int c = 2; c <= 51; ++c) report.setColumnWidth(c, 1.875);
    report.range("AY40").setValue(Variant(" "));
    return report;
}

// The variation diagram and the profile as the variation book makes them (with the
// variation plot's height it gives, or laid out by the chart).
void addDiagram(Worksheet& report, Worksheet& data, double variationTop, double profileTop, bool plotHeightGiven) {
    Chart& v = *report.addChart(11, variationTop, 15 * 50 + 38, 258).chart;
    v.ChartWizard(data, "C1:D2,C3:D52", sheet::xlLine, sheet::xlColumns, 1, 1, true);
    variationDiagram(v);
    if (!plotHeightGiven) v.PlotArea.height = -1;
    Chart& h = *report.addChart(10, profileTop, 15 * 50 + 39, 164).chart;
    h.ChartWizard(data, "A1:B2,A3:B52", sheet::xlLine, sheet::xlColumns, 1, 1, true);
    elevationProfile(h);
}

class PageCheck : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(PageCheck, FindsWhatRunsIntoSomethingElse) {
    Application app;
    Worksheet& report = diagramSheet(app);
    GetParam().build(report, app.ActiveWorkbook().sheet("data"));
    testsupport::expectFirstPageOverlaps(report, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageCheck,
    ::testing::Values(
        // The variation diagram and the profile as the reports place them: boxes that share 28
        // pt, the variation plot ending above the shared band, the caption in its row.
        OverlapCase{"diagram_as_placed",
                    [](Worksheet& ws, Worksheet& data) {
                        addDiagram(ws, data, 161, 391, true);
                        ws.range("A17").setValue(Variant("標高(m)"));
                    },
                    ""},
        // The same boxes with a plot that fills its chart: its bottom labels on the profile's.
        OverlapCase{"plots_filling_shared_boxes", [](Worksheet& ws, Worksheet& data) { addDiagram(ws, data, 161, 391, false); },
                    "chart 1's tick label \"-30\" lies on chart 2's tick label \"10000\""},
        // A cell's caption beside the variation chart's labels.
        OverlapCase{"caption_cell_on_tick_label",
                    [](Worksheet& ws, Worksheet& data) {
                        addDiagram(ws, data, 161, 500, true);
                        ws.range("A14").setValue(Variant("標高(m)標高(m)"));
                    },
                    "lies on A14"},
        // A text box over the profile's tick labels.
        OverlapCase{"caption_box_on_tick_label",
                    [](Worksheet& ws, Worksheet& data) {
                        addDiagram(ws, data, 161, 391, true);
                        sheet::Shape& box = ws.addTextBox(4, 396, 70, 20);
                        box.text = "標高断面図";
                        box.fill = box.border = false;
                    },
                    "caption \"標高断面図\" lies on chart 2's tick label"},
        // A cell's text under a chart's plot.
        OverlapCase{"cell_text_in_a_plot",
                    [](Worksheet& ws, Worksheet& data) {
                        addDiagram(ws, data, 161, 391, true);
                        ws.range("K10").setValue(Variant("測点"));
                    },
                    "K10 \"測点\" lies in chart 1's plot"}),
    testsupport::ByNameMember{});

// ---------------------------------------------------------------- cells and pictures at their limit

// The width of a text in a font, in points.
double textWidth(const sheet::Font& f, const QString& text) {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(static_cast<int>(std::lround(72 / 0.0254)));
    device.setDotsPerMeterY(static_cast<int>(std::lround(72 / 0.0254)));
    return QFontMetricsF(sheet::paintFont(f, &device), &device).horizontalAdvance(text);
}

// Columns of ink (at 720 dpi) around the page's first cell: leftmost and rightmost.
std::pair<int, int> inkColumns(const sheet::Page& page) {
    const Worksheet& ws = *page.sheet;
    const double k = 10;
    QImage img(static_cast<int>((ws.columnLeft(4) + 20) * k), static_cast<int>((ws.rowTop(2) + 10) * k),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(static_cast<int>(std::lround(720 / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(720 / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(k, k);
    p.translate(10 - ws.pageSetup.leftMargin, 5 - ws.pageSetup.topMargin);
    sheet::renderPage(p, page);
    p.end();
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) left = std::min(left, x), right = std::max(right, x);
    return {left, right};
}

// A text up to one point wider than its cell's inside is drawn smaller, inside the cell; up to
// one point narrower keeps its size. (Columns are as wide as whole pixels of 0.75 pt.)
TEST(CellLimits, ATextOnePointWiderThanItsCellShrinks) {
    const QString text = QStringLiteral("12345678");
    sheet::Font f;
    f.size = 10;
    const double width = textWidth(f, text);
    for (bool wider : {true, false}) {
        SCOPED_TRACE(wider ? "wider" : "narrower");
        Application app;
        Worksheet& ws = app.addWorkbook().ActiveSheet();
        // The cell less its blanks of 1.5 pt: the text is 0.25 to 1 pt wider (narrower).
        const double px = wider ? std::ceil((width - 1 + 3) / 0.75) : std::floor((width + 1 + 3) / 0.75);
        ws.setColumnWidth(1, (px - 5) / 8);
        const double over = width - (ws.columnWidthPoints(1) - 3);
        ASSERT_TRUE(wider ? over > 0.2 && over <= 1 : over < -0.2 && over >= -1) << over;
        ws.range("A1").setNumberFormat("@");
        ws.range("A1").setValue(Variant(text.toStdString()));
        ws.range("A1").setFont([&](sheet::Font& font) { font = f; });
        ws.range("A1").setHorizontalAlignment(sheet::xlLeft);
        // Every text is fitted to its cell, with shrink to fit set or not: the text at its own
        // size is measured in a column wide enough for it.
        const double narrow = ws.columnWidth(1);
        ws.setColumnWidth(1, narrow * 3);
        const auto plain = inkColumns(sheet::paginate(ws).at(0));
        ws.setColumnWidth(1, narrow);
        const auto unset = inkColumns(sheet::paginate(ws).at(0));
        ws.range("A1").setShrinkToFit(true);
        const auto shrunk = inkColumns(sheet::paginate(ws).at(0));
        EXPECT_EQ(unset, shrunk) << "shrink to fit changes the rule";
        if (wider) {
            EXPECT_LT(shrunk.second - shrunk.first, plain.second - plain.first - 8) << "not made smaller";
        } else {
            EXPECT_EQ(shrunk, plain) << "a text that fits was changed";
        }
    }
}

// A picture reaches the edges of its rectangle, wherever the rectangle falls between device
// pixels, in colour and in black and white.
TEST(PictureLimits, APictureReachesItsFrameEdges) {
    QTemporaryDir dir;
    QImage black(40, 30, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString file = dir.filePath("black.bmp");
    ASSERT_TRUE(black.save(file, "BMP"));
    for (int type : {sheet::msoPictureAutomatic, sheet::msoPictureBlackAndWhite}) {
        SCOPED_TRACE(type);
        Application app;
        Worksheet& ws = app.addWorkbook().ActiveSheet();
        ws.range("H20").setValue(Variant(" "));
        ws.range("B3").Select();
        sheet::Shape& pic = ws.insertPicture(file.toStdString());
        pic.width = 100.4;
        pic.height = 50.3;
        pic.colorType = type;
        pic.brightness = 0.5;
        const sheet::Page page = sheet::paginate(ws).at(0);
        const double dpi = 144, k = dpi / 72;
        const QImage img = sheet::pageImage(page, dpi);
        const double x0 = ws.pageSetup.leftMargin + ws.shapeLeft(pic), y0 = ws.pageSetup.topMargin + ws.shapeTop(pic);
        const int right = static_cast<int>(std::floor((x0 + pic.width) * k - 0.5));
        const int bottom = static_cast<int>(std::floor((y0 + pic.height) * k - 0.5));
        const int midX = static_cast<int>((x0 + pic.width / 2) * k), midY = static_cast<int>((y0 + pic.height / 2) * k);
        EXPECT_LT(qGray(img.pixel(right, midY)), 128) << "stops short of its right edge";
        EXPECT_LT(qGray(img.pixel(midX, bottom)), 128) << "stops short of its bottom edge";
        EXPECT_LT(qGray(img.pixel(static_cast<int>(std::ceil(x0 * k + 0.5)), midY)), 128) << "stops short of its left edge";
        EXPECT_LT(qGray(img.pixel(midX, static_cast<int>(std::ceil(y0 * k + 0.5)))), 128) << "stops short of its top edge";
    }
}

}  // namespace
