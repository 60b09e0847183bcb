#pragma once
// Checks of a laid-out window: no control covers another, and a grid column is wide enough
// for the widest text it shows.

#include "ui/Controls.h"
#include "ui/FlexGrid.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

namespace ravo::test {

// A control as a message names it: its class, its caption when it has one, its place.
inline std::string describeControl(const QWidget& w) {
    std::string s = w.metaObject()->className();
    if (!w.objectName().isEmpty()) s += " " + w.objectName().toStdString();
    QString caption;
    if (const auto* l = qobject_cast<const QLabel*>(&w)) caption = l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) caption = b->text();
    if (!caption.isEmpty()) s += " \"" + caption.toStdString() + "\"";
    const QRect g = w.geometry();
    return s + " (" + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
           std::to_string(g.height()) + ")";
}

// The part of a label that shows something, in its parent's coordinates: its text as
// aligned in the label (nothing for an empty caption), or the whole label when it draws a
// border or a background of its own.
inline QRect labelInk(const QLabel& l) {
    if (l.frameShape() != QFrame::NoFrame || l.autoFillBackground() || l.styleSheet().contains("background"))
        return l.geometry();
    if (l.text().isEmpty()) return {};
    const int flags = static_cast<int>(l.alignment()) | Qt::TextShowMnemonic | (l.wordWrap() ? Qt::TextWordWrap : 0);
    return QFontMetrics(l.font()).boundingRect(l.contentsRect(), flags, l.text()).translated(l.pos()) & l.geometry();
}

// What a control draws over the controls below it, and what of it must stay in sight: a
// label its ink, any other control its whole rectangle. A label without caption, border or
// background (a text filled in later) draws nothing yet.
inline QRect drawnPart(const QWidget& w) {
    if (const auto* l = qobject_cast<const QLabel*>(&w)) return labelInk(*l);
    return w.geometry();
}
inline QRect contentPart(const QWidget& w) {
    if (const auto* l = qobject_cast<const QLabel*>(&w)) return l->text().isEmpty() ? QRect() : labelInk(*l);
    return w.geometry();
}

// "A and B overlap" for each two shown controls of one container (the form, a tab page, a
// frame; every page of a tab control) where the upper one draws over what the lower one shows. A caption-less label
// laid behind controls as their background is covered by design. Lay the window out first
// (show it).
inline std::vector<std::string> coveredControls(const QWidget& window) {
    std::vector<std::string> out;
    std::vector<const QWidget*> containers{&window};
    for (const QWidget* w : window.findChildren<QWidget*>()) containers.push_back(w);
    for (const QWidget* container : containers) {
        // Every page of a tab control counts, the one showing or not.
        if (container != &window && container->isHidden() &&
            !qobject_cast<const QStackedWidget*>(container->parentWidget()))
            continue;
        std::vector<const QWidget*> controls;  // bottom to top
        for (const QObject* o : container->children()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            if (w && !w->isHidden() && !w->isWindow() && dynamic_cast<const ui::ControlTag*>(w)) controls.push_back(w);
        }
        for (std::size_t lower = 0; lower < controls.size(); ++lower)
            for (std::size_t upper = lower + 1; upper < controls.size(); ++upper)
                if (drawnPart(*controls[upper]).intersects(contentPart(*controls[lower])))
                    out.push_back(window.objectName().toStdString() + ": " + describeControl(*controls[upper]) +
                                  " covers " + describeControl(*controls[lower]));
    }
    return out;
}

// The pixels a cell of the grid needs to show `text` whole: the text in the grid's font,
// the margins the style keeps on both sides of a cell's text, and the grid line.
inline int cellPixelsFor(const ui::FlexGrid& grid, const std::string& text) {
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // The text is laid out at fractional widths: a part of a pixel needs a whole one.
    const double advance = QFontMetricsF(grid.font()).horizontalAdvance(QString::fromStdString(text));
    return static_cast<int>(std::ceil(advance)) + 2 * margin + (grid.showGrid() ? 1 : 0);
}

// One column of a grid and the widest text it is given to show.
struct WidestValue {
    int col;
    const char* text;
};

// "column c: "text" needs n px, has m" for each column narrower than its widest text.
inline std::vector<std::string> cutColumns(const ui::FlexGrid& grid, const std::vector<WidestValue>& widest) {
    std::vector<std::string> out;
    for (const WidestValue& v : widest) {
        const int has = ui::twipsToPixels(grid.ColWidth(v.col));
        const int needs = cellPixelsFor(grid, v.text);
        if (v.col >= grid.Cols() || has < needs)
            out.push_back("column " + std::to_string(v.col) + ": \"" + v.text + "\" needs " + std::to_string(needs) +
                          " px, has " + std::to_string(has));
    }
    return out;
}

}  // namespace ravo::test
