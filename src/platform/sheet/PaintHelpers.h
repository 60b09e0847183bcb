#pragma once
// The text and pen helpers of the page renderer (Render.cpp) and the chart drawing
// (ChartPaint.cpp): fonts, one-line texts laid out once and drawn from their glyphs, turned
// texts, and the dash of a border's line style. The painter's user unit is a point, as
// renderPage sets it up.

#include "sheet/Sheet.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <string>

class QPainter;
class QPaintDevice;

namespace sheet {

// The IPA face that stands for a font the original application named.
QString fontFamily(const std::string& name);

// The font of the application's description, drawn `size` user units high on the device.
QFont paintFont(const Font& font, const QPaintDevice* device);

// Qt makes a font's glyphs at a whole number of the device's pixels (the painter's units, a
// point on the page): a font of a fractional size (7.5 pt, or 6 pt on a page printed at 93 %)
// would be drawn and measured at the nearest whole size, 6.45 pt as 6. Such a font is laid
// out and measured at kFineScale times its size and brought back by `back`, the exact size
// over the size it was made at; a font of a whole size is used as it is (`back` 1).
struct FineFont {
    QFont font;
    double back = 1;
};
FineFont fineFont(const QFont& font, const QPaintDevice* device);

// The metrics of a font at its exact size (see FineFont), as QFontMetricsF gives them.
class TextMetrics {
public:
    TextMetrics(const QFont& font, const QPaintDevice* device);
    TextMetrics(const FineFont& font, const QPaintDevice* device);
    double ascent() const { return fm_.ascent() * back_; }
    double descent() const { return fm_.descent() * back_; }
    double height() const { return fm_.height() * back_; }
    double horizontalAdvance(const QString& text) const { return fm_.horizontalAdvance(text) * back_; }
    double horizontalAdvance(QChar ch) const { return fm_.horizontalAdvance(ch) * back_; }
    // The rectangle a text takes in `box` with the painter's flags.
    QRectF boundingRect(const QRectF& box, int flags, const QString& text) const;
    double back() const { return back_; }

private:
    QFontMetricsF fm_;
    double back_;
};

// Draws a text in a box with the painter's flags (wrapped, aligned), in the painter's font at
// its exact size.
void drawTextInBox(QPainter& painter, const QRectF& box, int flags, const QString& text);

// Degrees (counter-clockwise) of a text orientation: xlHorizontal 0, xlUpward 90,
// xlDownward -90, xlVertical 90 for a chart's labels, degrees as they are.
double orientationDegrees(int orientation);

// A one-line text laid out in a font on a device: its glyphs (placed from the start of the
// baseline), the ascent and height of its line, its natural width, and the font's height and
// advance of the text as QFontMetricsF gives them. Laid out once per font, device resolution
// and text and kept for the thread: the pages of a report repeat the same few texts
// (captions, units, dates, figures, a chart's labels), and shaping a text again for every
// cell or label cost more than drawing its glyphs. The glyphs are kept packed (an index and
// a position each, not a glyph run object) so that the texts of a few large reports stay in
// a few megabytes; a line stays valid until the next laidOutLine or measuredLine call of its
// thread. laidOutLine leaves fontHeight and advance 0 (most texts are drawn, not measured, and
// measuring shapes the text once more); measuredLine sets them.
struct LaidOutLine {
    qreal ascent = 0, lineHeight = 0, naturalWidth = 0;
    qreal fontHeight = 0, advance = 0;
    // The glyph runs in the cache's packing, read by drawLaidOutLine.
    const void* runs = nullptr;
    int runCount = 0;
};
const LaidOutLine& laidOutLine(const QFont& font, const QPaintDevice* device, const QString& text);
const LaidOutLine& measuredLine(const QFont& font, const QPaintDevice* device, const QString& text);
// How many texts the thread has laid out so far: a text kept is not laid out again.
size_t laidOutTexts();
// Lets go of the kept lines that were not drawn since the kept lines last turned over (called
// when a document is written: the lines it drew stay for the next one, while those of a
// report printed before it no longer take memory between outputs).
void letUnusedLinesGo();

// Draws a laid-out line with its baseline starting at `at`, in the painter's pen.
void drawLaidOutLine(QPainter& painter, const QPointF& at, const LaidOutLine& line);

// Size of the box a text takes when turned by `degrees`.
QSizeF turnedTextSize(const QString& text, const QFont& font, const QPaintDevice* device, double degrees);

// Draws a text turned by `degrees`, its turned box placed so that `anchor` falls on the box's
// point (ax, ay): 0 left or top, 0.5 the middle, 1 right or bottom.
void drawTurnedText(QPainter& painter, const QString& text, const QFont& font, QPointF anchor, double ax, double ay,
                    double degrees);

// The dash of a border's line style (xlDash, xlDot, ...); solid for any other style.
Qt::PenStyle penStyle(int lineStyle);

}  // namespace sheet
