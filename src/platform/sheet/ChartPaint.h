#pragma once
// Drawing of charts for the one page renderer (Render.cpp). The painter's user unit is a
// point, as renderPage sets it up; the texts go through sheet/PaintHelpers.h.

#include "sheet/Chart.h"

#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace sheet {

// What a chart's drawing put where, in the painter's user units: its rectangle, the room
// inside its blank that its texts keep to, its plot area, the box of every text it drew
// (title, legend entries, tick labels, data labels) and of every point's marker or dot. Lets
// a page check find texts that run into another chart, a cell's text or out of their chart.
struct ChartText {
    enum Kind { Title, Legend, ValueTick, CategoryTick, DataLabel };
    Kind kind = ValueTick;
    QString text;
    QRectF box;
    double size = 0;  // the size it is drawn at (pt)
};
// `legend` is the legend's framed box (null when the chart shows none); `plot` is null when
// the chart left no room for it.
struct ChartInk {
    QRectF area, room, plot, legend;
    std::vector<ChartText> texts;
    std::vector<QRectF> marks;  // the markers and dots drawn on the points
    double zoom = 1;            // what a point of the chart is on paper: its page's zoom
};

// Draws a chart into its object's rectangle on the sheet; with `ink`, also says where its
// plot and its texts went.
void drawChart(QPainter& painter, const Chart& chart, const QRectF& rect, ChartInk* ink = nullptr);

}  // namespace sheet
