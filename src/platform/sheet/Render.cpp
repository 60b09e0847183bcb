#include "sheet/Render.h"

#include "sheet/ChartPaint.h"
#include "sheet/NumberFormat.h"
#include "sheet/PageCheck.h"
#include "sheet/PaintHelpers.h"
#include "sheet/PdfFile.h"
#include "vb/Memory.h"
#include "vb/Error.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>
#include <cmath>
#include <cstdlib>


namespace sheet {

namespace {

constexpr double kEps = 0.01;
constexpr double kPad = 1.5;  // blank between a cell's edge and its text (pt)

QColor paletteColor(int index, QColor automatic) {
    switch (index) {
    case 1: return Qt::black;
    case 2: return Qt::white;
    case 3: return QColor(255, 0, 0);
    case 4: return QColor(0, 255, 0);
    case 5: return QColor(0, 0, 255);
    case 6: return QColor(255, 255, 0);
    case 15: return QColor(192, 192, 192);
    case 16: return QColor(128, 128, 128);
    case 19: return QColor(255, 255, 204);
    case 36: return QColor(255, 255, 153);
    case 48: return QColor(150, 150, 150);
    default: return automatic;
    }
}

QFont qfont(const Font& f, const QPaintDevice* device) { return paintFont(f, device); }

void drawEdges(QPainter& p, const Border& b, const std::vector<QLineF>& lines) {
    QPen pen(paletteColor(b.colorIndex, Qt::black));
    pen.setCapStyle(Qt::FlatCap);
    double w = 0.5;
    switch (b.weight) {
    case xlHairline: w = 0.25; break;
    case xlMedium: w = 1.25; break;
    case xlThick: w = 2.0; break;
    default: w = 0.5; break;
    }
    pen.setWidthF(w);
    pen.setStyle(penStyle(b.lineStyle));
    if (b.lineStyle == xlDouble) {
        pen.setWidthF(0.4);
        std::vector<QLineF> both;
        for (const QLineF& l : lines) {
            QPointF d = l.x1() == l.x2() ? QPointF(0.75, 0) : QPointF(0, 0.75);
            both.emplace_back(l.p1() - d, l.p2() - d);
            both.emplace_back(l.p1() + d, l.p2() + d);
        }
        p.setPen(pen);
        p.drawLines(both.data(), static_cast<int>(both.size()));
        return;
    }
    p.setPen(pen);
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

// The grey level of a pixel as it shows on white paper (a transparent pixel is paper).
int greyOnWhite(QRgb c) {
    int a = qAlpha(c);
    return (qGray(c) * a + 255 * (255 - a)) / 255;
}

// A picture in grey, colour or as a watermark, with its brightness applied.
QImage adjustedPicture(const Shape& s) {
    QImage img = s.image.convertToFormat(QImage::Format_ARGB32);
    bool grey = s.colorType == msoPictureGrayscale || s.colorType == msoPictureWatermark;
    double shift = (s.brightness - 0.5) * 2 * 255;  // brightness 0.5 leaves the picture as it is
    if (s.colorType == msoPictureWatermark) shift += 0.35 * 255;
    if (!grey && std::fabs(shift) < 0.5) return img;
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QRgb c = line[x];
            int r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (grey) r = g = b = qGray(r, g, b);
            auto clamp = [&](double v) { return static_cast<int>(std::clamp(v + shift, 0.0, 255.0)); };
            line[x] = qRgba(clamp(r), clamp(g), clamp(b), qAlpha(c));
        }
    }
    return img;
}

// A black-and-white picture: the brightness is applied to the grey levels first and the
// result cut at the middle into black and white, so white stays white and the print holds
// no grey. The picture is brought to the device's pixel size before the cut (a smooth
// reduction, where the device has fewer pixels than the picture) and drawn pixel for pixel,
// so no smoothing between pixels adds grey back.
void drawBlackAndWhite(QPainter& p, const QRectF& rect, const Shape& s) {
    const QRectF device = p.worldTransform().mapRect(rect);
    const int w = std::max(1, static_cast<int>(std::lround(device.width())));
    const int h = std::max(1, static_cast<int>(std::lround(device.height())));
    QImage grey(s.image.size(), QImage::Format_Grayscale8);
    const QImage src = s.image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < src.width(); ++x) out[x] = static_cast<uchar>(greyOnWhite(in[x]));
    }
    if (w < grey.width() && h < grey.height())
        grey = grey.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double shift = (s.brightness - 0.5) * 2 * 255;
    QImage bw(grey.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = bw.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) out[x] = in[x] + shift < 128 ? 0 : 255;
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawImage(rect, bw);
    p.restore();
}

// The cell edges of one pen as lines: edges that continue one another along a row or a column
// are drawn as one line (a ruled table is a few long lines, not one short line per cell).
std::vector<QLineF> joinedEdges(const std::vector<std::tuple<double, double, double, double>>& edges) {
    std::map<double, std::vector<std::pair<double, double>>> across, down;  // by y, by x
    std::vector<QLineF> out;
    for (const auto& [x1, y1, x2, y2] : edges) {
        if (y1 == y2) across[y1].push_back({std::min(x1, x2), std::max(x1, x2)});
        else if (x1 == x2) down[x1].push_back({std::min(y1, y2), std::max(y1, y2)});
        else out.emplace_back(x1, y1, x2, y2);  // diagonals
    }
    auto join = [&](std::map<double, std::vector<std::pair<double, double>>>& lines, bool horizontal) {
        for (auto& line : lines) {
            const double at = line.first;
            std::vector<std::pair<double, double>>& spans = line.second;
            std::sort(spans.begin(), spans.end());
            std::pair<double, double> run = spans.front();
            auto flush = [&] {
                out.push_back(horizontal ? QLineF(run.first, at, run.second, at) : QLineF(at, run.first, at, run.second));
            };
            for (size_t i = 1; i < spans.size(); ++i) {
                if (spans[i].first <= run.second + kEps) {
                    run.second = std::max(run.second, spans[i].second);
                } else {
                    flush();
                    run = spans[i];
                }
            }
            flush();
        }
    };
    join(across, true);
    join(down, false);
    return out;
}

// The PDF writer compresses every page through two 10 MB buffers it takes and frees again.
// Unless freed memory is kept, the C library hands the heap's top back to the system after
// every page and the next page faults 20 MB in afresh: on a report of 400 pages that cost
// more than drawing them.
void keepPageBuffersForReuse() { vb::keepFreedMemoryForReuse(); }

bool isNumeric(const vb::Variant& v) { return v.isNumber() || v.isDate(); }

struct PageGeometry {
    double x0, y0;   // paper position of the page's first cell (pt)
    double scale;    // zoom
    double left, top;  // sheet position of the page's first cell
    double width, height;  // of the page's cells on the sheet
};

PageGeometry geometry(const Page& page) {
    const Worksheet& ws = *page.sheet;
    const PageSetup& ps = ws.pageSetup;
    QSizeF paper = paperSize(ps);
    PageGeometry g{};
    g.scale = std::clamp(ps.zoom, 10, 400) / 100.0;
    g.left = ws.columnLeft(page.firstCol);
    g.top = ws.rowTop(page.firstRow);
    g.width = ws.columnLeft(page.lastCol + 1) - g.left;
    g.height = ws.rowTop(page.lastRow + 1) - g.top;
    g.x0 = ps.leftMargin;
    g.y0 = ps.topMargin;
    if (ps.centerHorizontally)
        g.x0 = ps.leftMargin + (paper.width() - ps.leftMargin - ps.rightMargin - g.width * g.scale) / 2;
    if (ps.centerVertically)
        g.y0 = ps.topMargin + (paper.height() - ps.topMargin - ps.bottomMargin - g.height * g.scale) / 2;
    return g;
}

// Splits [1, last] into runs that fit `room`, starting anew before every manual break.
std::vector<std::pair<int, int>> cut(int last, double room, const std::set<int>& breaks,
                                     const std::function<double(int)>& size) {
    std::vector<std::pair<int, int>> out;
    int start = 1;
    double used = 0;
    for (int i = 1; i <= last; ++i) {
        double s = size(i);
        if (i > start && (breaks.count(i) || used + s > room + kEps)) {
            out.push_back({start, i - 1});
            start = i;
            used = 0;
        }
        used += s;
    }
    if (last >= 1) out.push_back({start, last});
    return out;
}

std::string footerText(const std::string& pattern, const Page& page) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '&' && i + 1 < pattern.size()) {
            char c = pattern[i + 1];
            if (c == 'P' || c == 'p') { out += std::to_string(page.number); ++i; continue; }
            if (c == 'N' || c == 'n') { out += std::to_string(page.count); ++i; continue; }
            if (c == '&') { out += '&'; ++i; continue; }
        }
        out += pattern[i];
    }
    return out;
}

bool cellEmpty(const Worksheet& ws, int r, int c) { return !ws.holdsValue(r, c); }

// How the painter draws a wrapped text in a box at (0, 0): the baseline start and the text of
// each piece it draws (a piece of one line in one script), taken from the painter itself.
// `replayable` is false where it drew more than such pieces (a clip, a rule, a decoration):
// such a text is always drawn by the painter. `recorded` is false until the text comes a
// second time (a text drawn once is only drawn).
struct WrappedDrawing {
    bool recorded = false, replayable = false;
    std::vector<std::pair<QPointF, QString>> pieces;
};

// What is measured in a font is kept for the process: the advances of its characters and the
// bounds and drawings of its wrapped texts (a page of figures repeats a few characters, and
// every page of a report the same wrapped captions).
struct FontMeasures {
    std::unordered_map<char16_t, double> advances;
    // Wrapped texts' bounds in a box at (0, 0), by text, box size and flags.
    std::map<std::tuple<QString, double, double, int>, QRectF> wrapped;
    // Wrapped texts' drawings in a box at (0, 0), by text, box size and flags.
    std::map<std::tuple<QString, double, double, int>, WrappedDrawing> drawings;
};

// A paint engine that draws nothing and notes the pieces of text a painter hands it, with
// whether it was asked for anything else (see WrappedDrawing).
class TextPieceRecorder : public QPaintEngine {
public:
    TextPieceRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled | DirtyTransform)) other = true;
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        if (item.font() != font) other = true;
        pieces.emplace_back(at, item.text());
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { other = true; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { other = true; }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { other = true; }
    void drawPath(const QPainterPath&) override { other = true; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { other = true; }
    void drawLines(const QLineF*, int) override { other = true; }
    void drawRects(const QRectF*, int) override { other = true; }
    void drawPoints(const QPointF*, int) override { other = true; }
    void drawEllipse(const QRectF&) override { other = true; }

    QFont font;
    std::vector<std::pair<QPointF, QString>> pieces;
    bool other = false;
};

// A device of another device's resolution that paints into a TextPieceRecorder: a text is laid
// out on it as on the device it stands for.
class TextPieceDevice : public QPaintDevice {
public:
    explicit TextPieceDevice(const QPaintDevice* like)
        : dpiX_(like ? like->logicalDpiX() : 72), dpiY_(like ? like->logicalDpiY() : 72),
          physicalX_(like ? like->physicalDpiX() : 72), physicalY_(like ? like->physicalDpiY() : 72) {}
    QPaintEngine* paintEngine() const override { return &recorder; }
    mutable TextPieceRecorder recorder;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
        case PdmHeight: return 1 << 20;
        case PdmWidthMM:
        case PdmHeightMM: return static_cast<int>((1 << 20) * 25.4 / dpiX_);
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX: return dpiX_;
        case PdmDpiY: return dpiY_;
        case PdmPhysicalDpiX: return physicalX_;
        case PdmPhysicalDpiY: return physicalY_;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    int dpiX_, dpiY_, physicalX_, physicalY_;
};

FontMeasures& measuresOf(const Font& f, const QPaintDevice* device) {
    using Key = std::tuple<std::string, double, bool, bool, bool, int>;
    static std::map<Key, FontMeasures> measures;
    return measures[Key{f.name, f.size, f.bold, f.italic, f.underline, device ? device->logicalDpiY() : 72}];
}

// The fonts of the cells and their metrics, each made once for a page (the cells of a page
// take turns with a few fonts; making a font and its metrics again at every change cost more
// than the look-up). Lives for one page.
struct CellFont {
    // The font made for a cell's font, with what the drawing asks of it again and again.
    struct Made {
        Font font;
        QFont qf;
        TextMetrics fm;
        double ascent, descent;
        FontMeasures* measures;
    };

    QFont qf;                        // of the font chosen last
    const TextMetrics* fm = nullptr;

    const TextMetrics& of(const Font& wanted, const QPaintDevice* device) {
        if (current_ && current_->font == wanted) return *fm;
        current_ = nullptr;
        for (const auto& m : made_)
            if (m->font == wanted) current_ = m.get();
        if (!current_) {
            const QFont f = qfont(wanted, device);
            const TextMetrics metrics(f, device);
            made_.push_back(std::make_unique<Made>(
                Made{wanted, f, metrics, metrics.ascent(), metrics.descent(), &measuresOf(wanted, device)}));
            current_ = made_.back().get();
        }
        qf = current_->qf;
        fm = &current_->fm;
        return *fm;
    }
    double ascent() const { return current_->ascent; }
    double descent() const { return current_->descent; }

    // The width of a one-line text in the current font: the sum of its characters' advances,
    // each measured once per font (shaping every text twice, to measure and to draw, doubled
    // the drawing's cost). A text with characters beyond the basic plane is measured whole.
    double width(const QString& text, const QPaintDevice*) {
        double total = 0;
        for (QChar ch : text) {
            if (ch.isSurrogate()) return fm->horizontalAdvance(text);
            auto [it, added] = current_->measures->advances.try_emplace(ch.unicode(), 0.0);
            if (added) it->second = fm->horizontalAdvance(ch);
            total += it->second;
        }
        return total;
    }

    // How the painter draws a wrapped text in a box of the size of `box` in the current font
    // on `device` (see WrappedDrawing): found out the second time the text comes in a box of
    // that size with those flags; null before that, and where it cannot be drawn again from
    // its pieces.
    const WrappedDrawing* wrappedDrawing(const QRectF& box, int flags, const QString& text, const QPaintDevice* device) {
        auto& drawings = current_->measures->drawings;
        if (drawings.size() >= 4096) drawings.clear();  // wrapped texts by the thousand: kept no longer
        auto [it, added] = drawings.try_emplace({text, box.width(), box.height(), flags});
        WrappedDrawing& d = it->second;
        if (added || d.recorded) return d.replayable ? &d : nullptr;
        d.recorded = true;
        // A text of several length variants picks its variant by where the box lies; a
        // decorated font draws its rules apart from its pieces.
        if (text.contains(QChar(0x9c)) || qf.underline() || qf.overline() || qf.strikeOut()) return nullptr;
        TextPieceDevice recording(device);
        // A font of a fractional size is laid out as drawTextInBox lays it out: made larger in
        // a box made larger by as much, its pieces' places brought back (each piece is drawn
        // in the font at its exact size).
        const FineFont fine = fineFont(qf, device);
        {
            QPainter r(&recording);
            r.setFont(fine.font);
            recording.recorder.font = r.font();
            r.drawText(QRectF(0, 0, box.width() / fine.back, box.height() / fine.back), flags, text);
        }
        d.replayable = !recording.recorder.other;
        d.pieces = std::move(recording.recorder.pieces);
        for (auto& piece : d.pieces) piece.first *= fine.back;
        return d.replayable ? &d : nullptr;
    }

    // The rectangle a wrapped text takes in `box` in the current font, as
    // QFontMetricsF::boundingRect gives it: the text is laid out once per box size, as it lies
    // at the same offsets from the box's corner wherever the box is.
    QRectF wrappedBounds(const QRectF& box, int flags, const QString& text) {
        // A text of several length variants picks its variant by where the box lies.
        if (text.contains(QChar(0x9c))) return fm->boundingRect(box, flags, text);
        auto& wrapped = current_->measures->wrapped;
        if (wrapped.size() >= 4096) wrapped.clear();  // wrapped texts by the thousand: kept no longer
        auto [it, added] = wrapped.try_emplace({text, box.width(), box.height(), flags});
        if (added) it->second = fm->boundingRect(QRectF(0, 0, box.width(), box.height()), flags, text);
        const QRectF& at = it->second;
        return QRectF(box.x() + at.x(), box.y() + at.y(), at.width(), at.height());
    }

private:
    std::vector<std::unique_ptr<Made>> made_;
    Made* current_ = nullptr;
};

// One line of text in the painter's font with its baseline starting at `at`.
void drawLine(QPainter& p, const QPointF& at, const QString& text) {
    drawLaidOutLine(p, at, laidOutLine(p.font(), p.device(), text));
}

// How much a shrink-to-fit text may be made smaller on one line: a little more than the room
// asks, so that no glyph touches the blank.
constexpr double kShrinkSlack = 0.98;

// How a turned or stacked text lies in its cell, as drawTurnedCellText draws it: the scale
// shrink to fit draws it at (1 where it does not shrink) and whether it then fits inside the
// cell's blanks (else it is cut at the cell).
struct TurnedFit {
    double scale = 1;
    bool fits = true;
};
TurnedFit turnedFit(const Style& st, const QString& text, const QFont& font, const QRectF& cellRect,
                    const QPaintDevice* device) {
    const QRectF inner = cellRect.adjusted(kPad, kPad, -kPad, -kPad);
    if (inner.width() <= 0 || inner.height() <= 0) return {1, false};
    QFont f = font;
    TurnedFit out;
    if (st.orientation == xlVertical) {
        int count = 0;
        double widest = 0;
        for (int i = 0; i < text.size(); ++i) {
            const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            widest = std::max(widest, measuredLine(f, device, text.mid(i, n)).advance);
            ++count;
            i += n - 1;
        }
        double total = measuredLine(f, device, text).fontHeight * count;
        if (st.shrinkToFit && total > inner.height()) {
            out.scale = inner.height() / total * kShrinkSlack;
            f.setPointSizeF(f.pointSizeF() * out.scale);
            total = measuredLine(f, device, text).fontHeight * count;
            widest *= out.scale;
        }
        out.fits = total <= inner.height() + kEps && widest <= inner.width() + kEps;
        return out;
    }
    const double deg = orientationDegrees(st.orientation);
    QSizeF box = turnedTextSize(text, f, device, deg);
    if (st.shrinkToFit && (box.width() > inner.width() + kEps || box.height() > inner.height() + kEps)) {
        out.scale = std::min(inner.width() / box.width(), inner.height() / box.height()) * kShrinkSlack;
        f.setPointSizeF(f.pointSizeF() * out.scale);
        box = turnedTextSize(text, f, device, deg);
    }
    out.fits = box.width() <= inner.width() + kEps && box.height() <= inner.height() + kEps;
    return out;
}

// A cell's text turned by its orientation (degrees, upward, downward) or stacked one character
// below the other (vertical), placed by the cell's alignment and kept inside the cell; shrink
// to fit makes it smaller where it is longer than the cell (turnedFit, which the page check
// reads too).
void drawTurnedCellText(QPainter& p, const Style& st, const QString& text, const QFont& font, const QRectF& cellRect,
                        bool numeric) {
    QRectF inner = cellRect.adjusted(kPad, kPad, -kPad, -kPad);
    if (inner.width() <= 0 || inner.height() <= 0) return;
    const TurnedFit fit = turnedFit(st, text, font, cellRect, p.device());
    QFont f = font;
    if (fit.scale != 1) f.setPointSizeF(f.pointSizeF() * fit.scale);
    int h = st.horizontalAlignment;
    if (h == xlGeneral) h = numeric ? xlRight : xlLeft;
    const double ax = h == xlRight ? 1 : h == xlCenter || h == xlCenterAcrossSelection ? 0.5 : 0;
    const double ay = st.verticalAlignment == xlTop ? 0 : st.verticalAlignment == xlCenter ? 0.5 : 1;
    const QPointF anchor(inner.left() + ax * inner.width(), inner.top() + ay * inner.height());
    // Cut at the cell only where the text does not fit inside its blanks (a clip for every
    // cell of a page of upright labels made the page's drawing and its file much bigger).
    if (!fit.fits) {
        p.save();
        p.setClipRect(cellRect, Qt::IntersectClip);
    }
    if (st.orientation == xlVertical) {
        std::vector<QString> chars;
        for (int i = 0; i < text.size(); ++i) {
            int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            chars.push_back(text.mid(i, n));
            i += n - 1;
        }
        const double line = measuredLine(f, p.device(), text).fontHeight;
        const double total = line * static_cast<double>(chars.size());
        double y = anchor.y() - ay * total;
        for (const QString& ch : chars) {
            drawTurnedText(p, ch, f, QPointF(anchor.x(), y), ax, 0, 0);
            y += line;
        }
    } else {
        drawTurnedText(p, text, f, anchor, ax, ay, orientationDegrees(st.orientation));
    }
    if (!fit.fits) p.restore();
}

// A single-line text longer than its cell, drawn smaller to fit it (shrink to fit): its own
// laid-out line drawn through a scaled painter. A font made smaller by a few per cent would be
// rounded back to the whole pixel size that did not fit, and a text a point too wide would
// keep its width.
// A text that would be drawn smaller than the least legible size on one line is wrapped
// instead (Qt::TextWordWrap in `flags`): drawn at the same scale into the box's height.
void drawShrunkText(QPainter& p, const QString& text, const QRectF& inner, int flags, double textWidth) {
    const double k = inner.width() / textWidth * 0.98;
    if (flags & Qt::TextWordWrap) {
        const QTransform before = p.worldTransform();
        p.translate(inner.topLeft());
        p.scale(k, k);
        drawTextInBox(p, QRectF(0, 0, inner.width() / k, inner.height() / k), flags, text);
        p.setWorldTransform(before);
        return;
    }
    const LaidOutLine& line = laidOutLine(p.font(), p.device(), text);
    const TextMetrics fm(p.font(), p.device());
    const double ascent = fm.ascent() * k, descent = fm.descent() * k, width = textWidth * k;
    const double x = (flags & Qt::AlignRight)     ? inner.right() - width
                     : (flags & Qt::AlignHCenter) ? inner.center().x() - width / 2
                                                  : inner.left();
    const double y = (flags & Qt::AlignTop)       ? inner.top() + ascent
                     : (flags & Qt::AlignVCenter) ? inner.center().y() + (ascent - descent) / 2
                                                  : inner.bottom() - descent;
    const QTransform before = p.worldTransform();
    p.translate(x, y);
    p.scale(k, k);
    drawLaidOutLine(p, QPointF(0, 0), line);
    p.setWorldTransform(before);
}

// Where a cell's text goes: the layout the drawing follows and the checks read.
struct CellTextLayout {
    QString text;
    QRectF box;     // the cell or merged area
    QRectF room;    // where the text is laid out (the box less its blanks, or wider over empty neighbours)
    QRectF clip;    // the clip, when the text is cut
    QRectF needed;  // what the text's ink takes
    int flags = 0;
    bool wrap = false, distributed = false, cut = false;
    bool turned = false, numeric = false;  // turned or stacked text (drawn inside its cell)
    double shrunkFrom = 0;                  // shrink to fit: the width the text would take
    double size = 0;                        // the size its glyphs are drawn at (pt)
    QColor ink;
};

// Where a cell's text may reach: its room and the blank beside it, but not onto the rule at
// the cell's edge (half the blank stays clear of the rule's ink).
QRectF textFrame(const QRectF& cellRect) { return cellRect.adjusted(kPad / 2, -kEps, -kPad / 2, kEps); }

// Shrink to fit for a text that would fall below the least legible size on one line: the
// largest size from the cell's own down to the least legible one at which the text, wrapped,
// fits the cell's height; at the least legible size (and cut) where none does. Gives the
// scale and the wrapped text's bounds (in the scaled box, from its corner). A word longer than
// the box's width even at the least legible size (a benchmark number of letters and digits
// without a blank) is broken where the line ends, as the application breaks it, rather than
// run past the box: `flags` then gains Qt::TextWrapAnywhere.
std::pair<double, QRectF> wrappedShrink(const TextMetrics& fm, double size, double leastLegible, const QRectF& inner,
                                        int& flags, const QString& text) {
    const double least = std::min(size, leastLegible);
    auto fit = [&](int f) {
        QRectF bounds;
        for (double s = size;; s = std::max(least, s - 0.25)) {
            const double k = s / size;
            const QRectF scaled(0, 0, inner.width() / k, inner.height() / k);
            bounds = fm.boundingRect(scaled, f, text);
            const bool fits = bounds.width() <= scaled.width() + kEps && bounds.height() <= scaled.height() + kEps;
            if (fits || s <= least) return std::tuple{k, bounds, fits};
        }
    };
    const auto [k, bounds, fits] = fit(flags);
    // Only a word that runs past its frame (into its blank, not onto the rule) is broken. The
    // text starts where its alignment puts it in the room, not at the cell's edge.
    const QRectF frame = textFrame(inner.adjusted(-kPad, 0, kPad, 0));
    const QRectF drawn(inner.left() + bounds.left() * k, inner.top() + bounds.top() * k, bounds.width() * k,
                       bounds.height() * k);
    if (fits || (flags & Qt::TextWrapAnywhere) || frame.contains(drawn)) return {k, bounds};
    const auto [ka, boundsAnywhere, fitsAnywhere] = fit(flags | Qt::TextWrapAnywhere);
    if (!fitsAnywhere) return {k, bounds};
    flags |= Qt::TextWrapAnywhere;
    return {ka, boundsAnywhere};
}

std::optional<CellTextLayout> layoutCellText(const Worksheet& ws, const Page& page, int r, int c,
                                             const QRectF& cellRect, const PageGeometry& g, bool merged,
                                             CellFont& cellFont, const QPaintDevice* device) {
    const std::optional<CellView> cell = ws.cell(r, c);
    if (!cell || cell->value.isEmpty()) return std::nullopt;
    const Style& st = ws.styleAt(r, c);
    std::string text = formatValue(cell->value, st.numberFormat);
    if (text.empty()) return std::nullopt;
    const TextMetrics& fm = cellFont.of(st.font, device);
    // The least legible size on paper, in the sheet's points at the page's zoom.
    const double leastLegible = kLeastLegiblePoints / g.scale;
    CellTextLayout out;
    out.box = cellRect;
    out.size = st.font.size;
    out.ink = paletteColor(st.font.colorIndex, Qt::black);
    QString qs = QString::fromStdString(text);
    bool numeric = isNumeric(cell->value);
    int h = st.horizontalAlignment;
    if (h == xlGeneral) h = numeric ? xlRight : (cell->value.isBoolean() ? xlCenter : xlLeft);
    QRectF inner = cellRect.adjusted(kPad, 0, -kPad, 0);
    if (st.orientation != xlHorizontal) {
        out.text = qs;
        out.turned = true;
        out.numeric = numeric;
        out.room = out.needed = cellRect;
        return out;
    }

    int vflag = st.verticalAlignment == xlTop ? Qt::AlignTop
                : st.verticalAlignment == xlCenter ? Qt::AlignVCenter
                                                    : Qt::AlignBottom;
    int hflag = h == xlRight ? Qt::AlignRight : h == xlCenter || h == xlCenterAcrossSelection ? Qt::AlignHCenter
                                                                                             : Qt::AlignLeft;
    if (st.wrapText) {
        out.text = qs;
        out.wrap = true;
        out.flags = hflag | vflag | Qt::TextWordWrap;
        out.room = inner;
        out.needed = cellFont.wrappedBounds(inner, out.flags, qs);
        const QRectF frame = textFrame(cellRect);
        if (out.needed.left() < frame.left() || out.needed.right() > frame.right()) {
            // A word wider than its frame breaks where the line ends, as the application
            // breaks it, rather than run onto the rule.
            const int anywhere = out.flags | Qt::TextWrapAnywhere;
            const QRectF broken = cellFont.wrappedBounds(inner, anywhere, qs);
            if (broken.left() >= frame.left() && broken.right() <= frame.right()) {
                out.flags = anywhere;
                out.needed = broken;
            }
        }
        out.cut = !frame.contains(out.needed);
        out.clip = frame;
        if (out.cut && st.shrinkToFit && inner.width() > 0 && inner.height() > 0) {
            // Shrink to fit on a wrapped text: smaller, down to the least legible size, until
            // its lines fit the cell's height (drawn as a shrunk text).
            const auto [k, bounds] = wrappedShrink(fm, st.font.size, leastLegible, inner, out.flags, qs);
            out.wrap = false;
            out.size = st.font.size * k;
            out.shrunkFrom = inner.width() * kShrinkSlack / k;
            out.needed = QRectF(inner.left() + bounds.left() * k, inner.top() + bounds.top() * k, bounds.width() * k,
                                bounds.height() * k);
            out.cut = !textFrame(cellRect).contains(out.needed);
            out.clip = out.cut ? textFrame(cellRect) : QRectF();
        }
        return out;
    }
    if (h == xlDistributed && qs.size() > 1) {
        out.text = qs;
        out.distributed = true;
        out.flags = vflag;
        out.room = inner;
        const double total = cellFont.width(qs, device);
        out.needed = QRectF(inner.left(), inner.top(), total, inner.height());
        out.cut = total > inner.width() + kEps;
        out.clip = textFrame(cellRect);
        return out;
    }
    double textWidth = cellFont.width(qs, device);
    if (st.shrinkToFit && textWidth > inner.width() + kEps && inner.width() > 0) {
        out.text = qs;
        out.room = out.needed = inner;
        out.flags = hflag | vflag;
        out.shrunkFrom = textWidth;
        out.size = st.font.size * inner.width() / textWidth * kShrinkSlack;
        if (out.size < leastLegible - kEps && inner.height() > 0) {
            // Never smaller than the least legible size: wrapped into the cell's height.
            out.flags |= Qt::TextWordWrap;
            const auto [k, bounds] = wrappedShrink(fm, st.font.size, leastLegible, inner, out.flags, qs);
            out.size = st.font.size * k;
            out.shrunkFrom = inner.width() * kShrinkSlack / k;
            out.needed = QRectF(inner.left() + bounds.left() * k, inner.top() + bounds.top() * k, bounds.width() * k,
                                bounds.height() * k);
            out.cut = !textFrame(cellRect).contains(out.needed);
            out.clip = out.cut ? textFrame(cellRect) : QRectF();
        }
        return out;
    }
    if (numeric && cell->value.isNumber() && textWidth > inner.width() + kEps &&
        isGeneralFor(cell->value.toDouble(), st.numberFormat)) {
        // A General number shows fewer decimals (or in scientific form) in a narrow column.
        for (int width = 10; width >= 5 && textWidth > inner.width() + kEps; --width) {
            qs = QString::fromStdString(generalText(cell->value.toDouble(), width));
            textWidth = cellFont.width(qs, device);
        }
    }
    if (numeric && textWidth > inner.width() + kEps) {
        // A number too wide for its cell shows as "#" signs, as the application shows it.
        int n = std::max(1, static_cast<int>(inner.width() / std::max(1.0, fm.horizontalAdvance('#'))));
        qs = QString(n, '#');
        textWidth = cellFont.width(qs, device);
        out.cut = true;  // the number itself cannot be read
    }
    // Text that does not fit runs on over empty neighbours (not for merged cells).
    QRectF room = inner;
    if (!merged && !numeric && textWidth > inner.width()) {
        double pageLeft = g.left, pageRight = g.left + g.width;
        double right = cellRect.right(), left = cellRect.left();
        if (hflag == Qt::AlignLeft || hflag == Qt::AlignHCenter) {
            int cc = c + 1;
            while (right < pageRight - kEps && cellEmpty(ws, r, cc) && !ws.mergeAt(r, cc) &&
                   right - inner.left() < textWidth + kPad) {
                right += ws.columnWidthPoints(cc);
                ++cc;
            }
            right = std::min(right, pageRight);
            room.setRight(right - kPad);
        }
        if (hflag == Qt::AlignRight || hflag == Qt::AlignHCenter) {
            int cc = c - 1;
            while (cc >= page.firstCol && left > pageLeft + kEps && cellEmpty(ws, r, cc) && !ws.mergeAt(r, cc) &&
                   inner.right() - left < textWidth + kPad) {
                left -= ws.columnWidthPoints(cc);
                --cc;
            }
            left = std::max(left, pageLeft);
            room.setLeft(left + kPad);
        }
        if (hflag == Qt::AlignHCenter) {
            // A centred text spreads evenly over both sides; where one side is taken, it is
            // moved into the room there is rather than cut at the taken side.
            const double centre = cellRect.center().x();
            double x = centre - textWidth / 2;
            x = std::max(x, room.left());
            x = std::min(x, room.right() - textWidth);
            x = std::max(x, room.left());
            room = QRectF(x, room.top(), std::min(textWidth, room.right() - x), room.height());
            hflag = Qt::AlignLeft;
        }
    } else if (merged && !numeric && hflag == Qt::AlignHCenter && textWidth > inner.width()) {
        // A merged area's centred text too wide for it keeps its beginning in sight.
        hflag = Qt::AlignLeft;
    }
    out.text = qs;
    out.room = room;
    out.flags = hflag | vflag | Qt::TextSingleLine | Qt::TextDontClip;
    const double x = hflag == Qt::AlignRight    ? room.right() - textWidth
                     : hflag == Qt::AlignHCenter ? room.center().x() - textWidth / 2
                                                 : room.left();
    out.needed = QRectF(x, room.top(), textWidth, room.height());
    // Cut only where the text does not fit the room it may take: at the room's blanks, so
    // no part of a glyph reaches the rule or the cell beside.
    if (textWidth > room.width() + kEps) {
        out.cut = true;
        out.clip = room;
    }
    return out;
}

void drawCellText(QPainter& p, const Worksheet& ws, const Page& page, int r, int c, const QRectF& cellRect,
                  const PageGeometry& g, bool merged, CellFont& cellFont) {
    std::optional<CellTextLayout> l = layoutCellText(ws, page, r, c, cellRect, g, merged, cellFont, p.device());
    if (!l) return;
    if (p.font() != cellFont.qf) p.setFont(cellFont.qf);
    if (p.pen().color() != l->ink || p.pen().style() != Qt::SolidLine) p.setPen(l->ink);
    if (l->turned) {
        drawTurnedCellText(p, ws.styleAt(r, c), l->text, cellFont.qf, cellRect, l->numeric);
        return;
    }
    if (l->shrunkFrom > 0) {
        // A shrunk text that still does not fit is cut at its frame, clear of the rules.
        const bool cutHere = l->cut && !l->clip.isNull();
        if (cutHere) {
            p.save();
            p.setClipRect(l->clip, Qt::IntersectClip);
        }
        drawShrunkText(p, l->text, l->room, l->flags, l->shrunkFrom);
        if (cutHere) p.restore();
        return;
    }
    const bool clip = !l->clip.isNull() && (l->cut || l->distributed);
    if (clip) {
        p.save();
        p.setClipRect(l->clip, Qt::IntersectClip);
    }
    if (l->distributed) {
        // Characters spread evenly over the cell (captions of Japanese forms).
        std::vector<QString> chars;
        const QString& qs = l->text;
        for (int i = 0; i < qs.size(); ++i) {
            int n = qs.at(i).isHighSurrogate() && i + 1 < qs.size() ? 2 : 1;
            chars.push_back(qs.mid(i, n));
            i += n - 1;
        }
        std::vector<double> widths;
        widths.reserve(chars.size());
        double total = 0;
        for (const QString& ch : chars) {
            widths.push_back(measuredLine(p.font(), p.device(), ch).advance);
            total += widths.back();
        }
        double gap = chars.size() > 1 ? std::max(0.0, (l->room.width() - total) / (chars.size() - 1)) : 0;
        double x = l->room.left();
        // Each character at the baseline of the cell's alignment, from its laid-out glyphs.
        const double ascent = cellFont.ascent(), descent = cellFont.descent();
        const double y = (l->flags & Qt::AlignTop)       ? l->room.top() + ascent
                         : (l->flags & Qt::AlignVCenter) ? l->room.center().y() + (ascent - descent) / 2
                                                         : l->room.bottom() - descent;
        for (size_t i = 0; i < chars.size(); ++i) {
            drawLine(p, QPointF(x, y), chars[i]);
            x += widths[i] + gap;
        }
    } else if (l->wrap) {
        // Drawn by the painter the first time; after that, the pieces it drew of this text in a
        // box of this size are drawn again from their laid-out lines at the same places (laying
        // out a wrapped text in its box for every cell cost more than drawing it).
        if (const WrappedDrawing* d = cellFont.wrappedDrawing(l->room, l->flags, l->text, p.device())) {
            const QPointF corner = l->room.topLeft();
            for (const auto& [at, piece] : d->pieces)
                drawLaidOutLine(p, QPointF(corner.x() + at.x(), corner.y() + at.y()),
                                laidOutLine(p.font(), p.device(), piece));
        } else {
            drawTextInBox(p, l->room, l->flags, l->text);
        }
    } else {
        // One line at its baseline: the layout already knows where the text goes, so the
        // painter is spared a second layout of the text in a rectangle.
        const double ascent = cellFont.ascent(), descent = cellFont.descent();
        const double y = (l->flags & Qt::AlignTop)       ? l->room.top() + ascent
                         : (l->flags & Qt::AlignVCenter) ? l->room.center().y() + (ascent - descent) / 2
                                                         : l->room.bottom() - descent;
        drawLine(p, QPointF(l->needed.left(), y), l->text);
    }
    if (clip) p.restore();
}

}  // namespace

QSizeF paperSize(const PageSetup& setup) {
    auto [w, h] = paperPoints(setup.paperSize);
    return setup.orientation == xlLandscape ? QSizeF(h, w) : QSizeF(w, h);
}

namespace {

bool cellUsed(const Worksheet& ws, int r, int c) { return ws.ownStyle(r, c) || ws.holdsValue(r, c); }

// The last row and column the printed pages cover: those of the cells (values, styles,
// merged areas). Shapes do not widen it: a picture or box reaching past the cells is
// clipped at the page edge rather than printed on a page of its own. A sheet that holds
// shapes only prints the range they cover.
std::pair<int, int> printedExtent(const Worksheet& ws) {
    int lastRow = ws.lastRow(), lastCol = ws.lastColumn();
    if (ws.shapes().empty() || lastRow == 0 || lastCol == 0) return {lastRow, lastCol};
    auto rowUsed = [&](int r) {
        for (const Area& m : ws.merges())
            if (m.row2 >= r) return true;
        for (int c = 1; c <= lastCol; ++c)
            if (cellUsed(ws, r, c)) return true;
        return false;
    };
    auto colUsed = [&](int c) {
        for (const Area& m : ws.merges())
            if (m.col2 >= c) return true;
        for (int r = 1; r <= lastRow; ++r)
            if (cellUsed(ws, r, c)) return true;
        return false;
    };
    int row = lastRow, col = lastCol;
    while (row > 0 && !rowUsed(row)) --row;
    while (col > 0 && !colUsed(col)) --col;
    if (row == 0 || col == 0) return {lastRow, lastCol};
    return {row, col};
}

}  // namespace

std::vector<Page> paginate(const Worksheet& ws) {
    std::vector<Page> pages;
    auto [lastRow, lastCol] = printedExtent(ws);
    if (lastRow == 0 || lastCol == 0) return pages;
    const PageSetup& ps = ws.pageSetup;
    QSizeF paper = paperSize(ps);
    double scale = std::clamp(ps.zoom, 10, 400) / 100.0;
    double roomH = (paper.height() - ps.topMargin - ps.bottomMargin) / scale;
    double roomW = (paper.width() - ps.leftMargin - ps.rightMargin) / scale;
    auto rowRuns = cut(lastRow, roomH, ws.hPageBreaks, [&](int r) { return ws.rowHeight(r); });
    auto colRuns = cut(lastCol, roomW, ws.vPageBreaks, [&](int c) { return ws.columnWidthPoints(c); });
    for (auto& cr : colRuns)
        for (auto& rr : rowRuns) {
            Page p;
            p.sheet = &ws;
            p.firstRow = rr.first;
            p.lastRow = rr.second;
            p.firstCol = cr.first;
            p.lastCol = cr.second;
            pages.push_back(p);
        }
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].number = static_cast<int>(i) + 1;
        pages[i].count = static_cast<int>(pages.size());
    }
    return pages;
}

std::vector<Page> paginate(const std::vector<const Worksheet*>& sheets) {
    std::vector<Page> all;
    for (const Worksheet* s : sheets) {
        auto p = paginate(*s);
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

void scaleToPoints(QPainter& painter, double dpi) { painter.scale(dpi / 72.0, dpi / 72.0); }

void renderPage(QPainter& p, const Page& page) {
    const Worksheet& ws = *page.sheet;
    PageGeometry g = geometry(page);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(g.x0, g.y0);
    p.scale(g.scale, g.scale);
    p.translate(-g.left, -g.top);
    // No clip for the whole page: a clip path would be written again with every change of
    // pen or font. Texts keep to the page by themselves; shapes that cross its edge are clipped.
    QRectF pageRect(g.left, g.top, g.width, g.height);

    auto rectOf = [&](int r1, int c1, int r2, int c2) {
        double x = ws.columnLeft(c1), y = ws.rowTop(r1);
        return QRectF(x, y, ws.columnLeft(c2 + 1) - x, ws.rowTop(r2 + 1) - y);
    };

    // Fills.
    for (int r = page.firstRow; r <= page.lastRow; ++r)
        for (int c = page.firstCol; c <= page.lastCol; ++c) {
            const Style& st = ws.styleAt(r, c);
            if (st.interiorColorIndex == xlColorIndexAutomatic || st.interiorColorIndex < 0) continue;
            p.fillRect(rectOf(r, c, r, c), paletteColor(st.interiorColorIndex, Qt::white));
        }

    // Texts: merged areas once, from their top-left cell.
    CellFont cellFont;
    for (const Area& m : ws.merges()) {
        Area pa{page.firstRow, page.firstCol, page.lastRow, page.lastCol};
        if (!m.intersects(pa)) continue;
        QRectF rect = rectOf(m.row1, m.col1, m.row2, m.col2);
        drawCellText(p, ws, page, m.row1, m.col1, rect, g, true, cellFont);
    }
    for (int r = page.firstRow; r <= page.lastRow; ++r)
        for (int c = page.firstCol; c <= page.lastCol; ++c) {
            if (ws.mergeAt(r, c)) continue;
            drawCellText(p, ws, page, r, c, rectOf(r, c, r, c), g, false, cellFont);
        }

    // Borders; inside a merged area only its outline. The lines are gathered by pen, an edge
    // that two cells share drawn once, and each pen's lines drawn together.
    // Kept in a few growing lists rather than a tree node per edge; sorted and made unique below.
    std::map<std::tuple<int, int, int>, std::vector<std::tuple<double, double, double, double>>> lines;
    // The list of the pen met last is kept at hand: neighbouring edges mostly share their pen.
    std::tuple<int, int, int> lastPen;
    std::vector<std::tuple<double, double, double, double>>* lastList = nullptr;
    auto edge = [&](const Border& b, QPointF a, QPointF z) {
        if (!b.visible()) return;
        const std::tuple<int, int, int> pen{b.lineStyle, b.weight, b.colorIndex};
        if (!lastList || pen != lastPen) {
            lastList = &lines[pen];
            lastPen = pen;
        }
        lastList->emplace_back(a.x(), a.y(), z.x(), z.y());
    };
    for (int r = page.firstRow; r <= page.lastRow; ++r)
        for (int c = page.firstCol; c <= page.lastCol; ++c) {
            const Style* own = ws.ownStyle(r, c);
            if (!own) continue;
            const Style& st = *own;
            QRectF rc = rectOf(r, c, r, c);
            const Area* m = ws.mergeAt(r, c);
            if (!m || c == m->col1) edge(st.left, rc.topLeft(), rc.bottomLeft());
            if (!m || c == m->col2) edge(st.right, rc.topRight(), rc.bottomRight());
            if (!m || r == m->row1) edge(st.top, rc.topLeft(), rc.topRight());
            if (!m || r == m->row2) edge(st.bottom, rc.bottomLeft(), rc.bottomRight());
            edge(st.diagonalDown, rc.topLeft(), rc.bottomRight());
            edge(st.diagonalUp, rc.bottomLeft(), rc.topRight());
        }
    for (auto& [key, list] : lines) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        Border b;
        std::tie(b.lineStyle, b.weight, b.colorIndex) = key;
        drawEdges(p, b, joinedEdges(list));
    }

    // Shapes in their drawing order.
    for (const Shape& s : ws.shapes()) {
        QRectF rect(ws.shapeLeft(s), ws.shapeTop(s), s.width, s.height);
        if (!rect.intersects(pageRect)) continue;
        const bool crosses = !pageRect.adjusted(-2, -2, 2, 2).contains(rect);
        if (crosses) {
            p.save();
            p.setClipRect(pageRect.adjusted(-2, -2, 2, 2));
        }
        if (s.kind == Shape::Kind::Picture && !s.image.isNull() && s.colorType == msoPictureBlackAndWhite) {
            drawBlackAndWhite(p, rect, s);
        } else if (s.kind == Shape::Kind::Picture && !s.image.isNull()) {
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(rect, adjustedPicture(s));
            p.restore();
        } else if (s.kind == Shape::Kind::TextBox) {
            p.save();
            if (s.fill) p.fillRect(rect, Qt::white);
            if (s.border) {
                p.setPen(QPen(Qt::black, 0.5));
                p.drawRect(rect);
            }
            QFont f = qfont(s.font, p.device());
            p.setFont(f);
            p.setPen(Qt::black);
            drawTextInBox(p, rect.adjusted(3.6, 3.6, -3.6, -3.6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QString::fromStdString(s.text));
            p.restore();
        } else if (s.kind == Shape::Kind::Chart && s.chart) {
            drawChart(p, *s.chart, rect);
        }
        if (crosses) p.restore();
    }
    p.restore();

    // Footer in the bottom margin, centred on the paper.
    if (!ws.pageSetup.centerFooter.empty()) {
        QSizeF paper = paperSize(ws.pageSetup);
        Font ff;
        ff.size = 10;
        p.save();
        QFont f = qfont(ff, p.device());
        p.setFont(f);
        p.setPen(Qt::black);
        QRectF box(0, paper.height() - ws.pageSetup.footerMargin - 14, paper.width(), 14);
        drawTextInBox(p, box, Qt::AlignHCenter | Qt::AlignBottom, QString::fromStdString(footerText(ws.pageSetup.centerFooter, page)));
        p.restore();
    }
}

namespace {

// A device of 72 dpi: metrics in points, as the page is drawn on any device.
QImage pointDevice() {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(static_cast<int>(std::lround(72 / 0.0254)));
    device.setDotsPerMeterY(static_cast<int>(std::lround(72 / 0.0254)));
    return device;
}

QRectF pageSheetRect(const Page& page) {
    const Worksheet& ws = *page.sheet;
    const double left = ws.columnLeft(page.firstCol), top = ws.rowTop(page.firstRow);
    return QRectF(left, top, ws.columnLeft(page.lastCol + 1) - left, ws.rowTop(page.lastRow + 1) - top);
}

// Two boxes that share more than a hairline.
bool overlaps(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    return i.width() > 0.5 && i.height() > 0.5;
}

std::string quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }

}  // namespace

std::vector<TextPlacement> textPlacements(const Page& page) {
    const Worksheet& ws = *page.sheet;
    PageGeometry g = geometry(page);
    // Metrics in points, as the page is drawn on any device.
    QImage device = pointDevice();
    CellFont cellFont;
    std::vector<TextPlacement> out;
    auto add = [&](int r, int c, const QRectF& rect, bool merged) {
        std::optional<CellTextLayout> l = layoutCellText(ws, page, r, c, rect, g, merged, cellFont, &device);
        if (!l) return;
        QRectF room = l->room;
        if (l->wrap || l->distributed) room = l->box;
        TextPlacement t{r, c, l->text, l->box, room, l->needed, l->cut, l->size, l->turned};
        if (l->turned) {
            const TurnedFit fit = turnedFit(ws.styleAt(r, c), l->text, cellFont.qf, rect, &device);
            t.size = l->size * fit.scale;
            t.cut = !fit.fits;
        }
        out.push_back(std::move(t));
    };
    Area pa{page.firstRow, page.firstCol, page.lastRow, page.lastCol};
    for (const Area& m : ws.merges()) {
        if (!m.intersects(pa)) continue;
        double x = ws.columnLeft(m.col1), y = ws.rowTop(m.row1);
        add(m.row1, m.col1, QRectF(x, y, ws.columnLeft(m.col2 + 1) - x, ws.rowTop(m.row2 + 1) - y), true);
    }
    for (int r = page.firstRow; r <= page.lastRow; ++r)
        for (int c = page.firstCol; c <= page.lastCol; ++c) {
            if (ws.mergeAt(r, c)) continue;
            double x = ws.columnLeft(c), y = ws.rowTop(r);
            add(r, c, QRectF(x, y, ws.columnLeft(c + 1) - x, ws.rowTop(r + 1) - y), false);
        }
    return out;
}

std::vector<ChartInk> chartPlacements(const Page& page) {
    const Worksheet& ws = *page.sheet;
    const QRectF pageRect = pageSheetRect(page);
    QImage device = pointDevice();
    std::vector<ChartInk> out;
    QPainter p(&device);
    for (const Shape& s : ws.shapes()) {
        if (s.kind != Shape::Kind::Chart || !s.chart) continue;
        const QRectF rect(ws.shapeLeft(s), ws.shapeTop(s), s.width, s.height);
        if (!rect.intersects(pageRect)) continue;
        ChartInk ink;
        drawChart(p, *s.chart, rect, &ink);
        ink.zoom = geometry(page).scale;
        out.push_back(std::move(ink));
    }
    p.end();
    return out;
}

std::vector<std::string> pageOverlaps(const Page& page) {
    const Worksheet& ws = *page.sheet;
    const QRectF pageRect = pageSheetRect(page);
    const std::vector<ChartInk> charts = chartPlacements(page);
    // The texts of the page's text boxes, where they are drawn.
    struct Caption {
        QString text;
        QRectF box;
    };
    std::vector<Caption> captions;
    {
        QImage device = pointDevice();
        for (const Shape& s : ws.shapes()) {
            if (s.kind != Shape::Kind::TextBox || s.text.empty()) continue;
            const QRectF rect(ws.shapeLeft(s), ws.shapeTop(s), s.width, s.height);
            if (!rect.intersects(pageRect)) continue;
            const TextMetrics fm(qfont(s.font, &device), &device);
            const QString t = QString::fromStdString(s.text);
            const QRectF inner = rect.adjusted(3.6, 3.6, -3.6, -3.6);
            captions.push_back({t, fm.boundingRect(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t)});
        }
    }
    // A cut text's ink ends at the room it is cut to.
    std::vector<TextPlacement> cells = textPlacements(page);
    for (TextPlacement& t : cells)
        if (t.cut) t.needed = t.needed.intersected(t.room);
    std::vector<std::string> out;
    auto cellName = [](const TextPlacement& t) { return cellAddress(t.row, t.col) + " " + quoted(t.text); };
    auto chartName = [](size_t n, const ChartText& t) {
        static const char* const kinds[] = {"title", "legend entry", "tick label", "category label", "data label"};
        return "chart " + std::to_string(n + 1) + "'s " + kinds[t.kind] + " " + quoted(t.text);
    };
    for (const TextPlacement& t : cells) {
        for (const TextPlacement& o : cells)
            if (&o < &t && overlaps(t.needed, o.needed)) out.push_back(cellName(t) + " lies on " + cellName(o));
        for (size_t n = 0; n < charts.size(); ++n)
            if (overlaps(t.needed, charts[n].plot))
                out.push_back(cellName(t) + " lies in chart " + std::to_string(n + 1) + "'s plot");
    }
    for (size_t n = 0; n < charts.size(); ++n) {
        const ChartInk& c = charts[n];
        for (const ChartText& t : c.texts) {
            if (!c.room.adjusted(-0.5, -0.5, 0.5, 0.5).contains(t.box))
                out.push_back(chartName(n, t) + " reaches into its chart's border");
            for (const TextPlacement& cell : cells)
                if (overlaps(t.box, cell.needed)) out.push_back(chartName(n, t) + " lies on " + cellName(cell));
            for (size_t m = 0; m < charts.size(); ++m) {
                if (m == n) continue;
                if (overlaps(t.box, charts[m].plot))
                    out.push_back(chartName(n, t) + " lies in chart " + std::to_string(m + 1) + "'s plot");
                for (const ChartText& o : charts[m].texts)
                    if (m > n && overlaps(t.box, o.box)) out.push_back(chartName(n, t) + " lies on " + chartName(m, o));
            }
        }
    }
    for (const Caption& cap : captions) {
        for (size_t n = 0; n < charts.size(); ++n)
            for (const ChartText& t : charts[n].texts)
                if (overlaps(cap.box, t.box)) out.push_back("caption " + quoted(cap.text) + " lies on " + chartName(n, t));
        for (const TextPlacement& cell : cells)
            if (overlaps(cap.box, cell.needed)) out.push_back("caption " + quoted(cap.text) + " lies on " + cellName(cell));
    }
    // What is not printed whole and legible, and what of a chart runs into its own plot.
    for (std::string& fault : pageTextFaults(page)) out.push_back(std::move(fault));
    for (size_t n = 0; n < charts.size(); ++n)
        for (std::string& fault : chartFaults(charts[n], n + 1)) out.push_back(std::move(fault));
    return out;
}

QImage pageImage(const Page& page, double dpi) {
    QSizeF paper = paperSize(page.sheet->pageSetup);
    QImage img(static_cast<int>(std::lround(paper.width() * dpi / 72.0)),
               static_cast<int>(std::lround(paper.height() * dpi / 72.0)), QImage::Format_RGB32);
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    scaleToPoints(p, dpi);
    renderPage(p, page);
    p.end();
    return img;
}

void writePdf(const std::vector<Page>& pages, const std::string& path, const std::string& title) {
    // Free memory between blocks in use below this is left: handing it back costs a system
    // call per free block, more than the little memory is worth.
    constexpr size_t kScatteredWorthReturning = size_t(4) << 20;
    auto failWith = [&](const std::string& why) {
        throw vb::Error(kAppError, "PDF ファイル '" + path + "' を作成できませんでした。" + why, "sheet");
    };
    if (pages.empty()) throw vb::Error(kAppError, "印刷する内容がありません。", "sheet");
    // A folder that cannot be written or a full disk is told in Japanese naming the file.
    const auto failWithWrite = [&](const std::exception& e) { failWith(vb::errorDescription(e)); };
    std::optional<PdfFile> opened;
    try {
        opened.emplace(path);
    } catch (const std::exception& e) {
        failWithWrite(e);
    }
    PdfFile& file = *opened;
    // What the report freed before printing (its rows) between blocks still in use goes back
    // to the system first, so the page buffers below do not come on top of it.
    vb::returnScatteredFreedMemory(kScatteredWorthReturning);
    keepPageBuffersForReuse();
    {
        QPdfWriter writer(&file);
        const int dpi = 1200;
        writer.setResolution(dpi);
        writer.setCreator(QStringLiteral("RAVO"));
        writer.setTitle(QString::fromStdString(title));
        auto layoutOf = [](const Page& pg) {
            auto [w, h] = paperPoints(pg.sheet->pageSetup.paperSize);
            return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point),
                               pg.sheet->pageSetup.orientation == xlLandscape ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait,
                               QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        };
        writer.setPageLayout(layoutOf(pages.front()));
        QPainter painter;
        if (!painter.begin(&writer)) failWith("");
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                const QPageLayout layout = layoutOf(pages[i]);
                if (!layout.isEquivalentTo(writer.pageLayout())) writer.setPageLayout(layout);
                if (!writer.newPage()) failWith("");
                // The text layouts kept for reuse live in blocks of their own (PaintHelpers), so
                // the page buffers find their freed memory again page after page: handing it
                // back every few pages only made the next pages fault it in again.
            }
            painter.save();
            scaleToPoints(painter, dpi);
            renderPage(painter, pages[i]);
            painter.restore();
        }
        const bool ended = painter.end();
        try {
            file.raiseFailure();
        } catch (const std::exception& e) {
            failWithWrite(e);
        }
        if (!ended) failWith("");
    }
    letUnusedLinesGo();
    try {
        file.commit();
    } catch (const std::exception& e) {
        failWithWrite(e);
    }
}

// ------------------------------------------------------------ printing of the application

void Application::PrintOut(const std::string& title) {
    Workbook& book = ActiveWorkbook();
    std::vector<const Worksheet*> sheets;
    for (Worksheet* s : book.SelectedSheets()) sheets.push_back(s);
    std::vector<Page> pages = paginate(sheets);
    if (pages.empty()) throw vb::Error(kAppError, "印刷する内容がありません。", "sheet");
    std::string pdf = std::string(kPdfPrinterName) + " on " + kPdfPrinterPort;
    if (activePrinter_ == pdf) {
        if (!pdfFileQuestion()) throw vb::Error(kAppError, "PDF ファイルの保存先を尋ねられません。", "sheet");
        std::string suggested = sheets.front()->Name() + ".pdf";
        std::optional<std::string> file = pdfFileQuestion()(suggested);
        if (!file || file->empty()) throw vb::Error(kAppError, "PDF ファイルの作成は取り消されました。", "sheet");
        writePdf(pages, *file, title.empty() ? sheets.front()->Name() : title);
        return;
    }
    OutputService* s = outputService();
    if (!s) throw vb::Error(kAppError, "印刷できません。プリンターがインストールされていません。", "sheet");
    std::string device = activePrinter_;
    if (size_t on = device.rfind(" on "); on != std::string::npos) device.resize(on);
    s->print(sheets, device, title.empty() ? sheets.front()->Name() : title);
}

void Application::PrintPreview() {
    Workbook& book = ActiveWorkbook();
    std::vector<const Worksheet*> sheets;
    for (Worksheet* s : book.SelectedSheets()) sheets.push_back(s);
    if (paginate(sheets).empty()) throw vb::Error(kAppError, "印刷する内容がありません。", "sheet");
    OutputService* s = outputService();
    if (!s) throw vb::Error(kAppError, "印刷プレビューを表示できません。", "sheet");
    s->preview(sheets);
}

}  // namespace sheet
