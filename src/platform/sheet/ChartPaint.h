#pragma once
// Drawing of charts and of turned texts for the one page renderer (Render.cpp). The painter's
// user unit is a point, as renderPage sets it up.

#include "sheet/Chart.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QPaintDevice;

namespace sheet {

// Draws a chart into its object's rectangle on the sheet.
void drawChart(QPainter& painter, const Chart& chart, const QRectF& rect);

// The font of the application's description, drawn `size` user units high on the device.
QFont paintFont(const Font& font, const QPaintDevice* device);

// Degrees (counter-clockwise) of a text orientation: xlHorizontal 0, xlUpward 90,
// xlDownward -90, xlVertical 90 for a chart's labels, degrees as they are.
double orientationDegrees(int orientation);

// Size of the box a text takes when turned by `degrees`.
QSizeF turnedTextSize(const QString& text, const QFont& font, const QPaintDevice* device, double degrees);

// Draws a text turned by `degrees`, its turned box placed so that `anchor` falls on the box's
// point (ax, ay): 0 left or top, 0.5 the middle, 1 right or bottom.
void drawTurnedText(QPainter& painter, const QString& text, const QFont& font, QPointF anchor, double ax, double ay,
                    double degrees);

}  // namespace sheet
