#pragma once
// Drawing of charts and of turned texts for the one page renderer (Render.cpp). The painter's
// user unit is a point, as renderPage sets it up.

#include "sheet/Chart.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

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
};
struct ChartInk {
    QRectF area, room, plot;
    std::vector<ChartText> texts;
    std::vector<QRectF> marks;  // the markers and dots drawn on the points
};

// Draws a chart into its object's rectangle on the sheet; with `ink`, also says where its
// plot and its texts went.
void drawChart(QPainter& painter, const Chart& chart, const QRectF& rect, ChartInk* ink = nullptr);

// The font of the application's description, drawn `size` user units high on the device.
QFont paintFont(const Font& font, const QPaintDevice* device);

// Degrees (counter-clockwise) of a text orientation: xlHorizontal 0, xlUpward 90,
// xlDownward -90, xlVertical 90 for a chart's labels, degrees as they are.
double orientationDegrees(int orientation);

// A one-line text laid out in a font on a device: its glyphs (placed from the start of the
// baseline), the ascent and height of its line, its natural width, and the font's height and
// advance of the text as QFontMetricsF gives them. Laid out once per font, device resolution
// and text and kept for the thread: the pages of a report repeat the same few texts
// (captions, units, dates, figures, a chart's labels), and shaping a text again for every
// cell or label cost more than drawing its glyphs.
struct LaidOutLine {
    QList<QGlyphRun> runs;
    qreal ascent = 0, lineHeight = 0, naturalWidth = 0;
    qreal fontHeight = 0, advance = 0;
};
const LaidOutLine& laidOutLine(const QFont& font, const QPaintDevice* device, const QString& text);

// Draws a laid-out line with its baseline starting at `at`, in the painter's pen.
void drawLaidOutLine(QPainter& painter, const QPointF& at, const LaidOutLine& line);

// Size of the box a text takes when turned by `degrees`.
QSizeF turnedTextSize(const QString& text, const QFont& font, const QPaintDevice* device, double degrees);

// Draws a text turned by `degrees`, its turned box placed so that `anchor` falls on the box's
// point (ax, ay): 0 left or top, 0.5 the middle, 1 right or bottom.
void drawTurnedText(QPainter& painter, const QString& text, const QFont& font, QPointF anchor, double ax, double ay,
                    double degrees);

}  // namespace sheet
