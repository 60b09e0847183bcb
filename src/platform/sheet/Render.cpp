#include "sheet/Render.h"

#include "sheet/ChartPaint.h"
#include "sheet/NumberFormat.h"
#include "sheet/PageCheck.h"
#include "sheet/PaintHelpers.h"
#include "sheet/PdfFile.h"
#include "vb/StoredDay.h"
#include "vb/Conversion.h"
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
#include <QRegularExpression>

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

// The blank between a cell's top or bottom edge and its text on paper (pt): a text keeps clear
// of the rules above and below it (a thin rule's half and a blank), as kPad keeps it clear of
// those beside it.
constexpr double kVPadOnPaper = 0.55;

// A text made to fit is laid out a little narrower than its room, so that no glyph touches the
// blank (drawn glyphs may differ from their summed advances by a hair).
constexpr double kFitSlack = 0.995;

// The steps in which a text too big for its frame is made smaller (pt).
constexpr double kShrinkStep = 0.25;

const QString& ellipsis() {
    static const QString mark(QChar(0x2026));
    return mark;
}

bool isBlank(const QString& ch) { return ch == QLatin1String(" ") || ch == QString(QChar(0x3000)); }

QString withoutTrailingBlanks(QString s) {
    while (!s.isEmpty() && (s.back() == QChar(' ') || s.back() == QChar(0x3000))) s.chop(1);
    return s;
}

// The characters of a text, a surrogate pair as one.
std::vector<QString> characters(const QString& text) {
    std::vector<QString> out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        out.push_back(text.mid(i, n));
        i += n - 1;
    }
    return out;
}

using WidthOf = std::function<double(const QString&)>;

// The code point of a character (a surrogate pair as one).
char32_t codePoint(const QString& ch) {
    return ch.size() > 1 && ch.at(0).isHighSurrogate() ? QChar::surrogateToUcs4(ch.at(0), ch.at(1))
           : ch.isEmpty()                               ? 0
                                                        : ch.at(0).unicode();
}

// A character of Japanese text: kana, kanji and the marks and brackets of Japanese writing. The
// full-width forms of letters, digits and signs are not: they hold together as their half-width
// forms do ("ＢＭ２０２４－００１" is one identifier).
bool isJapanese(char32_t u) {
    return (u >= 0x3001 && u <= 0x30FF) || (u >= 0x31F0 && u <= 0x31FF) || (u >= 0x3400 && u <= 0x4DBF) ||
           (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF61 && u <= 0xFF9F) ||
           (u >= 0x20000 && u <= 0x3134F);
}

// Japanese marks a line never starts with (closing marks, small kana, the long vowel) or never
// ends with (opening brackets). Brackets of every width hold to what they enclose: no line
// ends right after an opening one or starts with a closing one.
bool neverStartsALine(char32_t u) {
    static const std::u32string marks = U"、。〉》」』】〕〗〙〛ゝゞヽヾ々ー・ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"
                                        U"ｧｨｩｪｫｯｬｭｮｰ｡｣､･)]}）］｝";
    return marks.find(u) != std::u32string::npos;
}
bool neverEndsALine(char32_t u) {
    static const std::u32string marks = U"〈《「『【〔〖〘〚｢([{（［｛";
    return marks.find(u) != std::u32string::npos;
}

// A date written with its year, month and day, in every form it is stored in ("2005/4/1",
// "平成１７年４月１日", "平成十七年四月一日", "令和元年5月1日", "H17.4.1", "平17.4.1"): its year, month and day
// in digits of either width or kanji numerals, an era's name or letter before them. A time may
// follow the day ("2005/04/01 0:00:00"). The pattern of one such date, anywhere in a text.
const QRegularExpression& writtenDatePattern() {
    static const QRegularExpression date(QStringLiteral(
        "(?:(?:明治|大正|昭和|平成|令和|[明大昭平令]|[MTSHRmtshrＭＴＳＨＲｍｔｓｈｒ])\\s*)?"
        "(?:[0-9０-９]{1,4}|[〇一二三四五六七八九十百千]{1,6}|元)\\s*(?:年|[/／.．\\-－])\\s*"
        "(?:[0-9０-９]{1,2}|[〇一二三四五六七八九十]{1,3})\\s*(?:月|[/／.．\\-－])\\s*"
        "(?:[0-9０-９]{1,2}|[〇一二三四五六七八九十]{1,3})(?:\\s*日)?"));
    return date;
}

// The places of the written dates of a text, each [first, end) in UTF-16 units: a date is one
// word, never broken inside (the day would read as another) nor shortened into. A text written
// as a date that names no day ("平成十七年四月三十一日") is none: it is words as any other text.
std::vector<std::pair<qsizetype, qsizetype>> writtenDates(const QString& text) {
    std::vector<std::pair<qsizetype, qsizetype>> out;
    if (text.size() < 5) return out;
    for (auto it = writtenDatePattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype first = m.capturedStart(), end = m.capturedEnd();
        // A date stands apart from the letters and digits around it ("BM2024-05-01X" is an
        // identifier, not a date).
        auto joins = [&](qsizetype at) {
            if (at < 0 || at >= text.size()) return false;
            const QChar c = text.at(at);
            return c.isLetterOrNumber() && !(c.unicode() >= 0x3001 && c.unicode() <= 0x9FFF);
        };
        // "T" and a time after the day part them ("2005-04-01T12:34:56").
        const bool timeAfter = end + 1 < text.size() && text.at(end) == QChar('T') && text.at(end + 1).isDigit();
        if (!joins(first - 1) && (!joins(end) || timeAfter) && vb::writtenDay(m.captured(), true))
            out.push_back({first, end});
    }
    return out;
}

// The length of the written date a text starts with (after its leading blanks), 0 when it
// starts with none: what is never shortened away of a date kept with its time.
qsizetype leadingDateLength(const QString& text) {
    qsizetype lead = 0;
    while (lead < text.size() && (text.at(lead) == QChar(' ') || text.at(lead) == QChar(0x3000))) ++lead;
    for (const auto& [first, end] : writtenDates(text))
        if (first == lead) return end;
    return 0;
}

// Whether a line may break between two characters that follow one another: only inside
// Japanese text, between two of its characters (a blank is a place of its own). Letters,
// digits and signs hold together, and to the Japanese characters beside them: a figure, a
// number with its unit ("12.5mm", "第１２号") or an identifier ("BM2024-00123") has no place to
// break.
bool breaksBetween(const QString& before, const QString& after) {
    const char32_t a = codePoint(before), b = codePoint(after);
    return isJapanese(a) && isJapanese(b) && !neverStartsALine(b) && !neverEndsALine(a);
}

// Whether UTF-16 position `at` of a text lies inside one of its written dates (not at its edge).
bool insideADate(const std::vector<std::pair<qsizetype, qsizetype>>& dates, qsizetype at) {
    for (const auto& [first, end] : dates)
        if (at > first && at < end) return true;
    return false;
}

// Whether a text has a place to break a line at: a line break of its own, a blank between two
// of its words, or a place inside Japanese text outside its written dates. One that has none (a
// figure, a number with its unit, an identifier, a written date) is one word: it shrinks to
// keep to one line rather than wrap, and is never shortened into another's text ("平成17年4月…"
// would name any day of April).
bool hasPlaceToBreak(const QString& text) {
    const QString t = text.trimmed();
    const auto dates = writtenDates(t);
    const std::vector<QString> chars = characters(t);
    bool blankSeen = false;
    qsizetype at = 0;  // UTF-16 position of chars[i]
    for (size_t i = 0; i < chars.size(); at += chars[i].size(), ++i) {
        if (chars[i] == QLatin1String("\n")) return true;
        if (isBlank(chars[i])) {
            if (!insideADate(dates, at)) blankSeen = true;
            continue;
        }
        if (blankSeen) return true;  // a word after a blank
        if (i > 0 && breaksBetween(chars[i - 1], chars[i]) && !insideADate(dates, at)) return true;
    }
    return false;
}

// Where a text may be broken into lines: at its blanks only (its words whole: a word wider than
// its line does not fit), at its places to break only (a word wider than its line stays whole
// and does not fit), at the last blank of a line before any other place (a name's blank before
// a place between two of its characters: "山田　太郎" breaks as "山田" and "太郎", never as
// "山田　太" and "郎"), or anywhere (the last resort before shortening).
// With Breaks::AtFields, only between fields: at a run of two or more blanks ("主任技術者　山田　太郎
// 　　点検者　John Smith" parts a label and its name from the next), each field whole.
enum class Breaks { AtFields, AtBlanks, AtBlanksFirst, AtPlaces, Anywhere };

// Whether a text has a blank between two of its words (a blank inside a written date is none):
// its words are what the blanks part ("勘解由小路　左衛門"), each broken inside only where the
// least legible size cannot hold it whole.
bool hasBlankBetweenWords(const QString& text) {
    const QString t = text.trimmed();
    const auto dates = writtenDates(t);
    for (qsizetype i = 1; i + 1 < t.size(); ++i)
        if (isBlank(t.mid(i, 1)) && !insideADate(dates, i) && !isBlank(t.mid(i - 1, 1))) return true;
    return false;
}

// Whether a text parts its fields by runs of two or more blanks (outside its written dates): a
// line of labelled names, each label with its name one field. Its lines break between fields
// before any field is broken at its own blanks.
bool hasFields(const QString& text) {
    const QString t = text.trimmed();
    const auto dates = writtenDates(t);
    for (qsizetype i = 1; i + 2 < t.size(); ++i)
        if (isBlank(t.mid(i, 1)) && isBlank(t.mid(i + 1, 1)) && !isBlank(t.mid(i - 1, 1)) && !insideADate(dates, i))
            return true;
    return false;
}

// The fields of a text that has them (see hasFields), each without its blanks around it.
std::vector<QString> fieldsOf(const QString& text) {
    static const QRegularExpression parting(QStringLiteral("[ \u3000]{2,}"));
    std::vector<QString> out;
    for (const QString& f : text.trimmed().split(parting, Qt::SkipEmptyParts)) out.push_back(f.trimmed());
    return out;
}

// The last character of a text (a surrogate pair as one), empty for an empty text.
QString lastCharacter(const QString& text) {
    if (text.isEmpty()) return {};
    return text.size() > 1 && text.back().isLowSurrogate() ? text.right(2) : text.right(1);
}

// A text broken into lines no wider than `width`: at the last place to break of a line (a blank,
// or a place inside Japanese text outside its written dates; with Breaks::AtBlanksFirst its last
// blank where it has one), a word wider than its line left whole; or, with Breaks::Anywhere,
// before the character that no longer fits (each line as full as it goes). A line break of the
// text always breaks. Blanks at a break are dropped.
std::vector<QString> wrapLines(const QString& text, double width, const WidthOf& widthOf, Breaks breaks) {
    std::vector<QString> out;
    for (const QString& paragraph : text.split(QChar('\n'))) {
        const auto dates = writtenDates(paragraph);
        QString line;
        qsizetype lineStart = 0;  // where `line` starts in the paragraph
        double w = 0;
        // In `line`: where the next line would start at its last place to break, at its last
        // blank (a blank inside a written date is none) and at its last run of two or more blanks.
        qsizetype lastBreak = -1, lastBlank = -1, lastField = -1;
        bool broken = false;  // the paragraph was broken at least once
        // The places of what a break carried over to the new line.
        auto rescan = [&] {
            lastBreak = lastBlank = lastField = -1;
            const std::vector<QString> chars = characters(line);
            qsizetype at = 0;
            for (size_t i = 0; i < chars.size(); at += chars[i].size(), ++i) {
                if (insideADate(dates, lineStart + at)) continue;
                if (isBlank(chars[i])) {
                    if (i > 0 && isBlank(chars[i - 1])) {
                        if (lastBlank > 0) lastField = lastBlank;
                    } else if (at > 0) {
                        lastBreak = lastBlank = at;
                    }
                } else if (i > 0 && breaksBetween(chars[i - 1], chars[i])) {
                    lastBreak = at;
                }
            }
        };
        // Whether the text from `from` to `to` lies within one written date (`to` inside it).
        auto withinOneDate = [&](qsizetype from, qsizetype to) {
            for (const auto& [first, end] : dates)
                if (from >= first && to > first && to < end) return true;
            return false;
        };
        qsizetype pos = 0;
        for (const QString& ch : characters(paragraph)) {
            const qsizetype at = pos;
            pos += ch.size();
            const bool blank = isBlank(ch);
            const bool inDate = insideADate(dates, at);
            const double a = widthOf(ch);
            if (!blank && !inDate && !line.isEmpty() && breaksBetween(lastCharacter(line), ch)) lastBreak = line.size();
            while (!blank && !line.isEmpty() && w + a > width + kEps) {
                const qsizetype place = breaks == Breaks::AtFields ? lastField
                                        : breaks == Breaks::AtBlanks ? lastBlank
                                        : breaks == Breaks::AtBlanksFirst && lastBlank > 0 ? lastBlank
                                                                                           : lastBreak;
                if (place > 0 && breaks != Breaks::Anywhere) {
                    out.push_back(withoutTrailingBlanks(line.left(place)));
                    line = line.mid(place);
                    lineStart += place;
                    while (!line.isEmpty() && isBlank(line.left(1))) {
                        line.remove(0, 1);
                        ++lineStart;
                    }
                } else if (breaks == Breaks::Anywhere && !withinOneDate(lineStart, at)) {
                    // Before the character that no longer fits, unless that leaves an opening
                    // bracket at the line's end or a closing mark at the next line's start, or
                    // breaks a written date: then before the bracket or the date (where the line
                    // has room to give). A date that fills the line from its start stays whole.
                    auto keeps = [&](qsizetype k) {
                        const char32_t next = k < line.size() ? line.at(k).unicode() : codePoint(ch);
                        return !neverEndsALine(line.at(k - 1).unicode()) && !neverStartsALine(next) &&
                               !(k < line.size() && line.at(k).isLowSurrogate()) && !insideADate(dates, lineStart + k);
                    };
                    qsizetype k = line.size();
                    while (k > 1 && !keeps(k)) --k;
                    if (!keeps(k)) {
                        // No place keeps both: where the character no longer fits, or before the
                        // date that place would break.
                        k = line.size();
                        for (const auto& [first, end] : dates)
                            if (lineStart + k > first && lineStart + k < end && first > lineStart) k = first - lineStart;
                    }
                    out.push_back(withoutTrailingBlanks(line.left(k)));
                    line = line.mid(k);
                    lineStart += k;
                } else {
                    break;  // a word wider than its line: it stays whole
                }
                broken = true;
                w = widthOf(line);
                rescan();
            }
            if (blank && line.isEmpty() && broken) continue;
            if (blank && !inDate && !line.isEmpty()) {
                // A run of blanks is one place, at its first: a second blank makes it a field's end.
                if (isBlank(lastCharacter(line))) {
                    if (lastBlank >= 0) lastField = lastBlank;
                } else {
                    lastBreak = lastBlank = line.size();
                }
            }
            if (line.isEmpty()) lineStart = at;
            line += ch;
            w += a;
        }
        out.push_back(withoutTrailingBlanks(line));
    }
    return out;
}

// Whether the painter's own wrapping breaks a text in lines of `width` where the fitting rule
// does at the font's own size: not where the text holds a written date (the painter breaks inside
// one written in Japanese), nor where a line's last blank is not its last place (the painter fills
// the line past the blank, to a place between two characters of a name: "山田　太" and "郎"), nor
// where a word of a text with blanks, or a cell's words without one (`wordsAtBlanks`: a name),
// would break inside (the rule makes it smaller first).
bool painterWrapsAsTheRule(const QString& text, double width, const WidthOf& widthOf, bool wordsAtBlanks) {
    if (!writtenDates(text).empty() || hasFields(text)) return false;
    const Breaks first = wordsAtBlanks || hasBlankBetweenWords(text) ? Breaks::AtBlanks : Breaks::AtBlanksFirst;
    return wrapLines(text, width, widthOf, first) == wrapLines(text, width, widthOf, Breaks::AtPlaces);
}

// A text as the one fitting rule lays it out: its lines, each line's width in the cell's font at
// its own size, and the scale of that font it is drawn at.
struct Fitted {
    std::vector<QString> lines;
    std::vector<double> widths;
    double k = 1;
    bool shortened = false;  // the last line ends in "…"
    bool hashes = false;     // "#" signs in place of a text with no place to break that does not fit
    bool fits = true;        // false: not even "…" at the least legible size fits
    bool keptWhole = false;  // an identifier drawn whole below `least`
};

// "#" signs on one line as many as fit a line of `width` (at the font's own size): what is shown
// of a number, a figure or an identifier that does not fit its frame.
Fitted hashesFor(double width, double k, const WidthOf& widthOf) {
    Fitted f;
    const int n = std::max(1, static_cast<int>(width * kFitSlack / std::max(0.1, widthOf(QStringLiteral("#")))));
    f.lines = {QString(n, '#')};
    f.widths = {widthOf(f.lines.front())};
    f.k = k;
    f.hashes = true;
    return f;
}

// The one fitting rule of every text of a cell: in a room of `room` (along its lines, across
// them), with lines `lineHeight` apart and the last one `lastLine` high (its glyphs' bottom: a
// line's blank below its glyphs may stand on the blank of the room) at the font's own `size`.
// Words (a text with a place to break, see hasPlaceToBreak) go on one line or wrap at their
// places over the lines the room has (`wrap`), at the font's own size, else at the largest
// smaller size down to `least` at which they do; words parted by blanks wrap at their blanks
// only, each whole, down to `least` before any is broken inside (then at the largest size at
// which that fits). A text with no place to break (a figure, a
// number with its unit, an identifier), and any text where `wrap` is false, keeps to one line:
// at its own size, else at the largest smaller size down to `least`. Where that is not enough,
// a text of several lines' room is broken anywhere, at the largest size down to `least` at
// which it then fits. Else, at `least`: words shortened with "…"; a text with no place to break
// is never shortened (it would read as another figure or identifier): "#" signs stand in its
// place, as for a number too wide for its cell. With `prose` (a cell's words: a name, a place, of
// full-width letters and digits among them) a text is words whether or not it has a place to
// break, and words parted by blanks whether or not it has a blank: a name without one
// ("勘解由小路") is one word, whole on one line down to `least` before it is broken inside.
// With `identifier` (a display number, an instrument's number) a text is never shortened nor
// replaced by "#" signs, which would print two different ones alike: where it does not fit at
// `least`, it is drawn whole at the largest smaller size at which it fits on one line or,
// where the room has lines, broken anywhere.
Fitted fitText(const QString& text, QSizeF room, double lineHeight, double lastLine, double size, double least, bool wrap,
               const WidthOf& widthOf, bool prose = false, bool identifier = false) {
    Fitted f;
    least = std::min(size, least);
    const double kLeast = size > 0 ? least / size : 1;
    const QString oneLine = wrap ? text : QString(text).replace(QChar('\n'), QChar(' '));
    // Whether the text is words, and words parted by blanks: read where the room has lines to
    // break them over, or where they are shortened (a text in a room of one line is laid out on
    // it whatever its places).
    std::optional<bool> wordsRead, byBlanksRead;
    auto isWords = [&] {
        if (!wordsRead) wordsRead = wrap && (prose || hasPlaceToBreak(text));
        return *wordsRead;
    };
    auto isByBlanks = [&] {
        if (!byBlanksRead) byBlanksRead = isWords() && (prose || hasBlankBetweenWords(text));
        return *byBlanksRead;
    };
    // The lines the room has at scale k.
    auto maxLinesAt = [&](double k) {
        const double h = room.height() / k;
        return std::max(1, wrap ? static_cast<int>(std::floor((h - lastLine) / lineHeight + kEps)) + 1 : 1);
    };
    // The lines at scale k: on one line, or broken as `breaks` says where the room has lines.
    auto linesAt = [&](double k, std::optional<Breaks> breaks) {
        const double w = room.width() * kFitSlack / k, h = room.height() / k;
        const int maxLines = maxLinesAt(k);
        std::vector<QString> lines =
            breaks && maxLines > 1 ? wrapLines(text, w, widthOf, *breaks) : std::vector<QString>{oneLine};
        return std::tuple{std::move(lines), maxLines, w, h};
    };
    // Takes lines laid out at scale k where the room holds them: no more than its `maxLines`,
    // none wider than a line of `w`, the room `h` high enough for one.
    auto takeIfHeld = [&](std::vector<QString> lines, int maxLines, double w, double h, double k) {
        if (h + kEps < lastLine || static_cast<int>(lines.size()) > maxLines) return false;
        std::vector<double> widths;
        for (const QString& l : lines) {
            widths.push_back(widthOf(l));
            if (widths.back() > w + kEps) return false;
        }
        f.lines = std::move(lines);
        f.widths = std::move(widths);
        f.k = k;
        return true;
    };
    auto fitsAt = [&](double k, std::optional<Breaks> breaks) {
        auto [lines, maxLines, w, h] = linesAt(k, breaks);
        return takeIfHeld(std::move(lines), maxLines, w, h, k);
    };
    // Words of a text with blanks (and a cell's words without one) break at their blanks only,
    // each word whole, at the font's own size or smaller down to the least legible size; only
    // where that is not enough are they broken inside, at a line's last blank first, else at its
    // last place, again from the font's own size down. Any other text without blanks (Japanese
    // words, written without them) breaks at its places at each size: at a line's last blank
    // first, else at its last place.
    // On one line at scale k (its width measured once).
    std::optional<double> wholeWidth;
    auto fitsOnOneLineAt = [&](double k) {
        const double w = room.width() * kFitSlack / k, h = room.height() / k;
        if (!wholeWidth) wholeWidth = widthOf(oneLine);
        if (h + kEps < lastLine || *wholeWidth > w + kEps) return false;
        f.lines = {oneLine};
        f.widths = {*wholeWidth};
        f.k = k;
        return true;
    };
    auto fitsInside = [&](double k) { return fitsAt(k, Breaks::AtBlanksFirst) || fitsAt(k, Breaks::AtPlaces); };
    // Fields (runs of blanks part them) break between them first, each field whole.
    std::optional<bool> fieldsRead;
    auto isByFields = [&] {
        if (!fieldsRead) fieldsRead = isByBlanks() && hasFields(text);
        return *fieldsRead;
    };
    auto fitsAsWords = [&](double k) {
        if (maxLinesAt(k) == 1) return fitsOnOneLineAt(k);
        return isByFields()   ? fitsAt(k, Breaks::AtFields)
               : isByBlanks() ? fitsAt(k, Breaks::AtBlanks)
               : isWords()    ? fitsInside(k)
                              : fitsOnOneLineAt(k);
    };
    if (fitsAsWords(1)) return f;
    // The scale at which it fits on one line exactly, and the sizes in steps below its own.
    std::vector<double> scales;
    if (!wholeWidth) wholeWidth = widthOf(oneLine);
    const double whole = *wholeWidth;
    if (whole > 0 && lastLine > 0) {
        const double k1 = std::min(room.width() * kFitSlack / whole, room.height() / lastLine);
        if (k1 < 1 && k1 >= kLeast) scales.push_back(k1);
    }
    for (double s = size - kShrinkStep; s > least + kEps; s -= kShrinkStep) scales.push_back(s / size);
    scales.push_back(kLeast);
    std::sort(scales.begin(), scales.end(), std::greater<>());
    for (double k : scales)
        if (fitsAsWords(k)) return f;
    if (isByFields()) {
        // Fields too wide for a line: each field from a line of its own, broken inside at its
        // blanks (else at its places) over the lines it needs, so that no field ends a line
        // begun by another (a name never parts from its label across lines).
        auto fitsFieldsApartAt = [&](double k) {
            const double w = room.width() * kFitSlack / k, h = room.height() / k;
            std::vector<QString> lines;
            for (const QString& field : fieldsOf(text)) {
                std::vector<QString> own = wrapLines(field, w, widthOf, Breaks::AtBlanks);
                if (std::any_of(own.begin(), own.end(), [&](const QString& l) { return widthOf(l) > w + kEps; }))
                    own = wrapLines(field, w, widthOf, Breaks::AtPlaces);
                lines.insert(lines.end(), own.begin(), own.end());
            }
            return takeIfHeld(std::move(lines), maxLinesAt(k), w, h, k);
        };
        if (fitsFieldsApartAt(1)) return f;
        for (double k : scales)
            if (fitsFieldsApartAt(k)) return f;
        // Fields that do not fit whole even so, where the room has a line for each: each on its
        // own line, one too wide for it shortened there with "…" (a label keeps its name, and
        // no field is lost to another's length).
        const std::vector<QString> fields = fieldsOf(text);
        const double w = room.width() * kFitSlack / kLeast, h = room.height() / kLeast;
        if (static_cast<int>(fields.size()) <= maxLinesAt(kLeast)) {
            f.lines.clear();
            f.widths.clear();
            f.k = kLeast;
            f.fits = h + kEps >= lastLine;
            f.shortened = false;
            for (QString field : fields) {
                if (widthOf(field) > w + kEps) {
                    while (!field.isEmpty() && widthOf(withoutTrailingBlanks(field) + ellipsis()) > w + kEps)
                        field.chop(field.size() > 1 && field.back().isLowSurrogate() ? 2 : 1);
                    field = withoutTrailingBlanks(field) + ellipsis();
                    f.shortened = true;
                }
                f.lines.push_back(field);
                f.widths.push_back(widthOf(field));
                if (f.widths.back() > w + kEps) f.fits = false;
            }
            return f;
        }
    }
    if (isByBlanks()) {
        if (fitsInside(1)) return f;
        for (double k : scales)
            if (fitsInside(k)) return f;
    }
    // Broken anywhere: at its own size, else at the largest smaller size at which it fits so.
    if (wrap && fitsAt(1, Breaks::Anywhere)) return f;
    for (double k : scales)
        if (wrap && fitsAt(k, Breaks::Anywhere)) return f;
    if (identifier && size > 0) {
        // Whole below the least legible size: in steps of 2 %, the first at which it fits.
        for (double k = kLeast * 0.98; k > 0.01; k *= 0.98)
            if (fitsOnOneLineAt(k) || (wrap && fitsAt(k, Breaks::Anywhere))) {
                f.keptWhole = true;
                return f;
            }
    }
    // At the least legible size: the lines the room has, the last one ending in "…"; or "#" signs.
    // A text that starts with a written date (a date kept with its time) keeps the date whole on
    // its first line: what goes is what follows it, never the day.
    // A text of one piece that starts with a date and goes on ("2005-04-01T12:34:56") is a date
    // kept with its time as well (a number is never shortened).
    const bool words = isWords();
    const QString lead = text.trimmed();
    const qsizetype leading = leadingDateLength(lead);
    const qsizetype dateLength = words || (wrap && leading < lead.size()) ? leading : 0;
    const Breaks lastBreaks = dateLength > 0 ? Breaks::AtPlaces : Breaks::Anywhere;
    auto [lines, maxLines, w, h] = linesAt(kLeast, wrap ? std::optional<Breaks>(lastBreaks) : std::nullopt);
    if ((!words && dateLength == 0) || (dateLength > 0 && widthOf(lead.left(dateLength)) > w + kEps)) {
        f = hashesFor(room.width() / kLeast, kLeast, widthOf);
        f.fits = h + kEps >= lastLine;
        return f;
    }
    f.k = kLeast;
    f.fits = h + kEps >= lastLine;
    // After a written date, a line wider than its room (words held to the day, "(土)" after it;
    // a word longer than a line) ends the text before it: what follows the day goes, never the day.
    if (dateLength > 0)
        for (size_t i = 0; i < lines.size(); ++i)
            if (widthOf(lines[i]) > w + kEps) {
                lines.resize(std::max<size_t>(i, 1));
                break;
            }
    if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<size_t>(maxLines));
    QString last = withoutTrailingBlanks(lines.back());
    // A date kept with its time loses the whole time, never a part of it ("2005/04/01 0:0…").
    const qsizetype keep = lines.size() == 1 ? leadingDateLength(last) : 0;
    if (keep > 0) last = last.left(keep);
    while (last.size() > keep && widthOf(last + ellipsis()) > w + kEps) {
        last.chop(last.size() > 1 && last.back().isLowSurrogate() ? 2 : 1);
        last = withoutTrailingBlanks(last);
    }
    // What follows the day goes with the mark after it; where the line leaves the mark no room,
    // the mark takes a line of its own, and where the room has no line for it the cell shows
    // "#" signs: the day alone would read as all that was stored.
    if (keep == 0 || widthOf(last + ellipsis()) <= w + kEps) {
        lines.back() = last + ellipsis();
    } else if (static_cast<int>(lines.size()) < maxLines) {
        lines.back() = last.left(keep);
        lines.push_back(ellipsis());
    } else {
        const bool roomForALine = f.fits;
        f = hashesFor(room.width() / kLeast, kLeast, widthOf);
        f.fits = roomForALine;
        return f;
    }
    f.shortened = true;
    f.lines = std::move(lines);
    f.widths.clear();
    for (const QString& l : f.lines) {
        f.widths.push_back(widthOf(l));
        if (f.widths.back() > w + kEps) f.fits = false;
    }
    return f;
}

// Characters stacked one below the other, by the same rule: at the font's own size, else
// smaller down to `least`, else at `least` with the last characters the room has not ending in
// "…". `room` is the cell's inside (across, along).
Fitted fitStacked(const QString& text, QSizeF room, double lineHeight, double lastLine, double size, double least,
                  const WidthOf& widthOf) {
    Fitted f;
    least = std::min(size, least);
    const double kLeast = size > 0 ? least / size : 1;
    f.lines = characters(text);
    double widest = 0;
    for (const QString& ch : f.lines) {
        f.widths.push_back(widthOf(ch));
        widest = std::max(widest, f.widths.back());
    }
    const double n = static_cast<double>(f.lines.size());
    double k = std::min(1.0, room.height() / ((n - 1) * lineHeight + lastLine));
    if (widest > 0) k = std::min(k, room.width() * kFitSlack / widest);
    if (k >= kLeast - kEps) {
        f.k = std::max(k, kLeast);
        return f;
    }
    f.k = kLeast;
    const double h = room.height() / kLeast;
    const int room_lines = h + kEps < lastLine ? 0 : static_cast<int>(std::floor((h - lastLine) / lineHeight + kEps)) + 1;
    f.fits = room_lines >= 1 && widest * kLeast <= room.width() + kEps;
    if (static_cast<int>(f.lines.size()) > std::max(1, room_lines)) {
        f.lines.resize(static_cast<size_t>(std::max(1, room_lines)));
        f.widths.resize(f.lines.size());
        f.lines.back() = ellipsis();
        f.widths.back() = widthOf(ellipsis());
        f.shortened = true;
    }
    return f;
}

// Where a cell's text goes: the layout the drawing follows and the checks read.
struct CellTextLayout {
    QString text;   // as drawn by the painter's own layout (wrapped, distributed) or on one line
    QString shown;  // the cell's text as shown
    QRectF box;     // the cell or merged area
    QRectF frame;   // where the text may lie: the box, or with the empty neighbours it runs on over
    QRectF room;    // where the text is laid out: the frame less its blanks
    QRectF needed;  // what the text's ink takes
    int flags = 0;
    bool wrap = false, distributed = false, cut = false;
    bool turned = false;  // turned or stacked text
    double size = 0;      // the size its glyphs are drawn at (pt on the sheet)
    double ownSize = 0;   // the size of the cell's font (pt on the sheet)
    QColor ink;
    // A text laid out by the fitting rule: its lines drawn at scale k of the cell's font, in
    // the room turned by `degrees` from `origin` (the room's corner where its lines start),
    // the lines' block at `block` of the turned room, each line aligned in it by `lineAlign`.
    bool fitted = false, stacked = false, shortened = false, fits = true, keptWhole = false;
    std::vector<QString> lines;
    std::vector<double> widths;
    double k = 1, lineHeight = 0, lastLine = 0, fontLine = 0, ascent = 0, degrees = 0, lineAlign = 0;
    QPointF origin;
    QRectF block;
    // A text turned by another angle than a quarter: one line drawn turned at its anchor.
    bool slanted = false;
    QPointF anchor;
    double ax = 0, ay = 0;
};

// Where the fitted lines of a layout take their place: their block aligned in the room (turned
// by the layout's degrees about `origin`) by `along` and `across` (0 start, 0.5 middle, 1 end).
void placeFitted(CellTextLayout& out, const Fitted& f, QSizeF room, double along, double across) {
    out.fitted = true;
    out.lines = f.lines;
    out.widths = f.widths;
    out.k = f.k;
    out.shortened = f.shortened;
    out.fits = f.fits;
    out.keptWhole = f.keptWhole;
    out.cut = !f.fits || f.hashes;  // "#" signs: the text itself cannot be read
    out.size *= f.k;
    out.lineAlign = along;
    double widest = 0;
    for (double w : f.widths) widest = std::max(widest, w);
    const QSizeF block(widest * f.k,
                       (out.lineHeight * static_cast<double>(f.lines.size() - 1) + out.lastLine) * f.k);
    out.block = QRectF(QPointF(along * (room.width() - block.width()), across * (room.height() - block.height())), block);
    QTransform t;
    t.translate(out.origin.x(), out.origin.y());
    if (out.degrees != 0) t.rotate(-out.degrees);
    out.needed = t.mapRect(out.block);
    out.text = out.lines.size() == 1 ? out.lines.front() : out.shown;
}

// A cell whose value cannot be written in its number format stops the page with an error that
// names the sheet, the cell, the value and the format, and keeps the failure's own number and
// description: the one who reads it learns what to mend, not that a printer failed.
[[noreturn]] void cellTextFailed(const Worksheet& ws, int r, int c, const vb::Variant& value,
                                 const std::string& numberFormat, const std::exception& e) {
    std::string shown;
    try {
        shown = vb::CStr(value);
    } catch (const std::exception&) {
    }
    const long number = vb::errorNumber(e);
    throw vb::Error(number == 0 ? kAppError : number,
                    "シート '" + ws.Name() + "' のセル " + cellAddress(r, c) + " の値 \"" + shown + "\" を書式 \"" +
                        numberFormat + "\" で書けません。(" + vb::errorDescription(e) + ")",
                    "sheet");
}

std::optional<CellTextLayout> layoutCellText(const Worksheet& ws, const Page& page, int r, int c,
                                             const QRectF& cellRect, const PageGeometry& g, bool merged,
                                             CellFont& cellFont, const QPaintDevice* device) {
    const std::optional<CellView> cell = ws.cell(r, c);
    if (!cell || cell->value.isEmpty()) return std::nullopt;
    const Style& st = ws.styleAt(r, c);
    std::string text;
    try {
        text = formatValue(cell->value, st.numberFormat);
    } catch (const std::exception& e) {
        cellTextFailed(ws, r, c, cell->value, st.numberFormat, e);
    }
    if (text.empty()) return std::nullopt;
    cellFont.of(st.font, device);
    // The least legible size on paper, in the sheet's points at the page's zoom.
    const double leastLegible = kLeastLegiblePoints / g.scale;
    const double kVPad = kVPadOnPaper / g.scale;
    CellTextLayout out;
    out.box = out.frame = cellRect;
    out.size = out.ownSize = st.font.size;
    out.ink = paletteColor(st.font.colorIndex, Qt::black);
    out.ascent = cellFont.ascent();
    // Lines of a fitted text stand a little more than the font's size apart (the font's own
    // line adds a blank under its glyphs that a cell's height cannot spare).
    out.fontLine = cellFont.ascent() + cellFont.descent();
    out.lineHeight = std::min(out.fontLine, 1.02 * st.font.size);
    // The glyphs of a line end an eighth of the font's size below its baseline (the font's own
    // descent leaves a blank under them, which may stand on the room's blank).
    out.lastLine = cellFont.ascent() + std::min(cellFont.descent(), 0.125 * st.font.size);
    QString qs = QString::fromStdString(text);
    out.shown = qs;
    const bool numeric = isNumeric(cell->value);
    const WidthOf widthOf = [&](const QString& s) { return cellFont.width(s, device); };
    int h = st.horizontalAlignment;
    if (h == xlGeneral) h = numeric ? xlRight : (cell->value.isBoolean() ? xlCenter : xlLeft);
    const double hAlign = h == xlRight ? 1 : h == xlCenter || h == xlCenterAcrossSelection ? 0.5 : 0;
    const double vAlign = st.verticalAlignment == xlTop ? 0 : st.verticalAlignment == xlCenter ? 0.5 : 1;

    if (st.orientation != xlHorizontal) {
        out.turned = true;
        out.text = qs;
        const double deg = orientationDegrees(st.orientation);
        // A quarter turn: its lines run along the cell's height and stack across its width.
        // (Across its lines a turned text keeps twice the blank: a reader measures its glyphs'
        // box a little wider than the line's.) A number keeps to one line and shows as "#" signs
        // where it does not fit.
        const CellTextLayout level = out;
        auto quarterTurn = [&](double degrees) {
            CellTextLayout t = level;
            const QRectF inner = cellRect.adjusted(2 * kVPad, kPad, -2 * kVPad, -kPad);
            t.degrees = degrees;
            const bool down = degrees < 0;
            t.origin = down ? inner.topRight() : inner.bottomLeft();
            const QSizeF room(inner.height(), inner.width());
            const double along = down ? vAlign : 1 - vAlign;
            const double across = down ? 1 - hAlign : hAlign;
            const Fitted f = fitText(qs, room, t.lineHeight, t.lastLine, st.font.size, leastLegible, !numeric, widthOf);
            placeFitted(t, f, room, along, across);
            t.room = inner;
            return t;
        };
        if (st.orientation == xlVertical) {
            const QRectF inner = cellRect.adjusted(kPad, kVPad, -kPad, -kVPad);
            Fitted f = fitStacked(qs, inner.size(), out.lineHeight, out.lastLine, st.font.size, leastLegible, widthOf);
            if (f.shortened) {
                // Too tall for its cell even at the least legible size: turned a quarter, reading
                // downward as the stack reads, where its lines hold it whole there.
                CellTextLayout turned = quarterTurn(-90);
                if (!turned.shortened && !turned.cut) return turned;
                // Else a number, a figure or an identifier is never shortened: "#" signs, as for a
                // number too wide for its cell.
                if (numeric || !hasPlaceToBreak(qs)) {
                    f.lines.assign(f.lines.size(), QStringLiteral("#"));
                    f.widths.assign(f.lines.size(), widthOf(QStringLiteral("#")));
                    f.shortened = false;
                    f.hashes = true;
                }
            }
            out.stacked = true;
            out.origin = inner.topLeft();
            placeFitted(out, f, inner.size(), hAlign, vAlign);
            // Each character is centred on the stack's middle line where the text is centred.
            out.lineAlign = hAlign;
            out.room = inner;
            return out;
        }
        if (std::fabs(std::fabs(deg) - 90) < kEps) return quarterTurn(deg);
        // Another angle: one line, made smaller down to the least legible size, then shortened.
        const QRectF inner = cellRect.adjusted(kPad, kPad, -kPad, -kPad);
        out.slanted = true;
        out.degrees = deg;
        out.room = inner;
        const double kLeast = std::min(1.0, leastLegible / st.font.size);
        auto sizeAt = [&](const QString& t, double k) {
            const QSizeF s = turnedTextSize(t, cellFont.qf, device, deg);
            return QSizeF(s.width() * k, s.height() * k);
        };
        QSizeF s = sizeAt(qs, 1);
        double k = std::min({1.0, inner.width() * kFitSlack / std::max(kEps, s.width()),
                             inner.height() * kFitSlack / std::max(kEps, s.height())});
        auto within = [&](const QString& t) {
            const QSizeF at = sizeAt(t, k);
            return at.width() <= inner.width() + kEps && at.height() <= inner.height() + kEps;
        };
        bool hashes = false;
        if (k < kLeast) {
            k = kLeast;
            if (numeric || !hasPlaceToBreak(qs)) {
                // A number, a figure or an identifier is never shortened: "#" signs as many as fit.
                hashes = true;
                out.text = QStringLiteral("#");
                while (out.text.size() < qs.size() && within(out.text + '#')) out.text += '#';
            } else {
                QString t = qs;
                while (!t.isEmpty() && !within(t + ellipsis())) t.chop(t.size() > 1 && t.back().isLowSurrogate() ? 2 : 1);
                if (t != qs) {
                    out.text = withoutTrailingBlanks(t) + ellipsis();
                    out.shortened = true;
                }
            }
        }
        s = sizeAt(out.text, k);
        out.k = k;
        out.size = st.font.size * k;
        out.fits = within(out.text);
        out.cut = !out.fits || hashes;
        out.ax = hAlign;
        out.ay = vAlign;
        out.anchor = QPointF(inner.left() + hAlign * inner.width(), inner.top() + vAlign * inner.height());
        out.needed = QRectF(out.anchor.x() - hAlign * s.width(), out.anchor.y() - vAlign * s.height(), s.width(),
                            s.height());
        return out;
    }

    const QRectF inner = cellRect.adjusted(kPad, kVPad, -kPad, -kVPad);
    out.room = inner;
    out.origin = inner.topLeft();
    const int vflag = st.verticalAlignment == xlTop ? Qt::AlignTop
                      : st.verticalAlignment == xlCenter ? Qt::AlignVCenter
                                                          : Qt::AlignBottom;
    const int hflag = h == xlRight ? Qt::AlignRight : h == xlCenter || h == xlCenterAcrossSelection ? Qt::AlignHCenter
                                                                                                   : Qt::AlignLeft;
    const QRectF within = inner.adjusted(-kEps, -kEps, kEps, kEps);
    // A cell the form both wraps and shrinks holds words (a place, a name), whatever characters
    // they are written in: they break at their blanks, each word whole (a name without a blank
    // is one word), made smaller before a word is broken inside; where nothing else holds them,
    // they are shortened with "…", never replaced by "#" signs as a figure or an identifier is.
    const bool prose = st.wrapText && st.shrinkToFit && !numeric;
    auto fitted = [&](const QString& t, bool wrap) {
        return fitText(t, inner.size(), out.lineHeight, out.lastLine, st.font.size, leastLegible, wrap, widthOf, prose,
                       st.identifier && !numeric);
    };
    const bool oneLineFits = widthOf(qs) <= inner.width() + kEps;
    if (st.wrapText && (oneLineFits || hasPlaceToBreak(qs))) {
        // Words wrapped by the painter where they fit so (at their places to break); else, and
        // a text with no place to break or one the painter would break elsewhere than the rule
        // (a written date, a name's blank), by the fitting rule.
        out.flags = hflag | vflag | Qt::TextWordWrap;
        const bool painted = oneLineFits || painterWrapsAsTheRule(qs, inner.width(), widthOf, prose);
        const QRectF needed = painted ? cellFont.wrappedBounds(inner, out.flags, qs) : QRectF();
        if (painted && within.contains(needed)) {
            out.text = qs;
            out.wrap = true;
            out.needed = needed;
            return out;
        }
        placeFitted(out, fitted(qs, true), inner.size(), hAlign, vAlign);
        return out;
    }
    const bool roomForALine = out.lastLine <= inner.height() + kEps;
    if (h == xlDistributed && qs.size() > 1) {
        const double total = widthOf(qs);
        if (total <= inner.width() + kEps && roomForALine) {
            // Characters spread evenly over the cell (captions of Japanese forms).
            out.text = qs;
            out.distributed = true;
            out.flags = vflag;
            out.needed = QRectF(inner.left(), inner.top(), inner.width(), inner.height());
            return out;
        }
        placeFitted(out, fitted(qs, true), inner.size(), 0, vAlign);
        return out;
    }
    const double textWidth = widthOf(qs);
    QRectF line = inner;  // where the text goes on one line
    if (textWidth > inner.width() + kEps && roomForALine && !numeric && !merged && !st.shrinkToFit &&
        h != xlDistributed) {
        // A caption longer than its cell runs on over empty neighbours of the page where no
        // rule stands between (as the forms' captions were laid out): never across a rule,
        // never onto a cell that holds a value; where that room is not enough either, it is
        // fitted into its own cell.
        auto ruleBetween = [&](int left, int right) {
            return ws.styleAt(r, left).right.visible() || ws.styleAt(r, right).left.visible();
        };
        auto free = [&](int cc) { return !ws.holdsValue(r, cc) && !ws.mergeAt(r, cc); };
        double leftEdge = cellRect.left(), rightEdge = cellRect.right();
        const bool toRight = hflag == Qt::AlignLeft || hflag == Qt::AlignHCenter;
        const bool toLeft = hflag == Qt::AlignRight || hflag == Qt::AlignHCenter;
        const double need = textWidth + 2 * kPad;
        for (int cc = c + 1; toRight && cc <= page.lastCol && rightEdge - leftEdge < need && free(cc) && !ruleBetween(cc - 1, cc); ++cc)
            rightEdge += ws.columnWidthPoints(cc);
        for (int cc = c - 1; toLeft && cc >= page.firstCol && rightEdge - leftEdge < need && free(cc) && !ruleBetween(cc, cc + 1); --cc)
            leftEdge -= ws.columnWidthPoints(cc);
        if (rightEdge - leftEdge >= need - kEps) {
            line = QRectF(leftEdge + kPad, inner.top(), rightEdge - leftEdge - 2 * kPad, inner.height());
            if (hflag == Qt::AlignHCenter) {
                // Centred on its cell where the room allows, else moved into the room.
                const double x = std::clamp(cellRect.center().x() - textWidth / 2, line.left(), line.right() - textWidth);
                line = QRectF(x, line.top(), textWidth, line.height());
            }
            out.frame = QRectF(leftEdge, cellRect.top(), rightEdge - leftEdge, cellRect.height());
            out.room = line;
        }
    }
    if (textWidth <= line.width() + kEps && roomForALine) {
        const QRectF inner = line;
        out.text = qs;
        out.flags = hflag | vflag | Qt::TextSingleLine | Qt::TextDontClip;
        const double x = hflag == Qt::AlignRight    ? inner.right() - textWidth
                         : hflag == Qt::AlignHCenter ? inner.center().x() - textWidth / 2
                                                     : inner.left();
        // A centred line stands where the font's whole line centres it, where its glyphs then
        // keep inside the room; else its glyphs are centred.
        const double centred = inner.center().y() - out.fontLine / 2;
        const double y = vflag == Qt::AlignTop ? inner.top()
                         : vflag == Qt::AlignVCenter
                             ? (centred >= inner.top() - kEps && centred + out.lastLine <= inner.bottom() + kEps
                                    ? centred
                                    : inner.center().y() - out.lastLine / 2)
                             : inner.bottom() - out.lastLine;
        out.needed = QRectF(x, y, textWidth, out.lastLine);
        return out;
    }
    if (!numeric) {
        placeFitted(out, fitted(qs, true), inner.size(), hAlign, vAlign);
        return out;
    }
    // A number keeps to one line and is never shortened: smaller down to the least legible
    // size; a General number then shows fewer decimals (or in scientific form); else it shows
    // as "#" signs, as the application shows a number too wide for its cell.
    Fitted f = fitted(qs, false);
    if (f.hashes && cell->value.isNumber() && isGeneralFor(cell->value.toDouble(), st.numberFormat)) {
        for (int width = 10; width >= 5 && f.hashes; --width)
            f = fitted(QString::fromStdString(generalText(cell->value.toDouble(), width)), false);
    }
    placeFitted(out, f, inner.size(), hAlign, vAlign);
    return out;
}

// Draws the fitted lines of a layout (see CellTextLayout).
void drawFitted(QPainter& p, const CellTextLayout& l) {
    const QTransform before = p.worldTransform();
    p.translate(l.origin);
    if (l.degrees != 0) p.rotate(-l.degrees);  // the application turns counter-clockwise, Qt clockwise
    p.translate(l.block.topLeft());
    if (l.k != 1) p.scale(l.k, l.k);
    const double width = l.block.width() / l.k;
    for (size_t i = 0; i < l.lines.size(); ++i)
        drawLine(p, QPointF(l.lineAlign * (width - l.widths[i]), static_cast<double>(i) * l.lineHeight + l.ascent),
                 l.lines[i]);
    p.setWorldTransform(before);
}

// The text frames being recorded in this thread (see TextFrameRecording).
thread_local TextFrameRecording* recording = nullptr;

}  // namespace

struct FrameRecorderAccess {
    static void startPage() {
        if (recording) ++recording->pages_;
    }
    static void add(DrawnText t) {
        if (!recording) return;
        t.page = std::max(1, recording->pages_);
        recording->texts_.push_back(std::move(t));
    }
};

TextFrameRecording::TextFrameRecording() : previous_(recording) { recording = this; }
TextFrameRecording::~TextFrameRecording() { recording = previous_; }

namespace {

void recordText(const CellTextLayout& l, int r, int c, const PageGeometry& g) {
    auto onPaper = [&](const QRectF& rect) {
        return QRectF(g.x0 + (rect.left() - g.left) * g.scale, g.y0 + (rect.top() - g.top) * g.scale,
                      rect.width() * g.scale, rect.height() * g.scale);
    };
    DrawnText t;
    t.row = r;
    t.col = c;
    t.frame = onPaper(l.frame);
    t.ink = onPaper(l.needed);
    t.text = l.shown;
    if (l.fitted) {
        for (size_t i = 0; i < l.lines.size(); ++i) {
            if (i > 0 && !l.stacked) t.drawn += '\n';
            t.drawn += l.lines[i];
        }
    } else {
        t.drawn = l.text;
    }
    t.degrees = l.degrees;
    t.stacked = l.stacked;
    t.size = l.size * g.scale;
    t.ownSize = l.ownSize * g.scale;
    t.shortened = l.shortened;
    t.fits = l.fits && !l.cut;
    t.keptWhole = l.keptWhole;
    FrameRecorderAccess::add(std::move(t));
}

void drawCellText(QPainter& p, const Worksheet& ws, const Page& page, int r, int c, const QRectF& cellRect,
                  const PageGeometry& g, bool merged, CellFont& cellFont) {
    std::optional<CellTextLayout> l = layoutCellText(ws, page, r, c, cellRect, g, merged, cellFont, p.device());
    if (!l) return;
    if (recording) recordText(*l, r, c, g);
    if (p.font() != cellFont.qf) p.setFont(cellFont.qf);
    if (p.pen().color() != l->ink || p.pen().style() != Qt::SolidLine) p.setPen(l->ink);
    if (l->fitted) {
        drawFitted(p, *l);
    } else if (l->slanted) {
        QFont f = cellFont.qf;
        if (l->k != 1) f.setPointSizeF(f.pointSizeF() * l->k);
        drawTurnedText(p, l->text, f, l->anchor, l->ax, l->ay, l->degrees);
    } else if (l->distributed) {
        // Characters spread evenly over the cell (captions of Japanese forms).
        const std::vector<QString> chars = characters(l->text);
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
        const double ascent = cellFont.ascent(), descent = l->lastLine - ascent;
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
        drawLine(p, QPointF(l->needed.left(), l->needed.top() + cellFont.ascent()), l->text);
    }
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
    FrameRecorderAccess::startPage();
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

// Appended rather than added to a literal: GCC's -O3 finds a false overlap in the sum.
std::string quoted(const QString& text) {
    std::string q = "\"";
    q += text.toStdString();
    q += '"';
    return q;
}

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
        // The text as printed where it is not printed whole (shortened, or a number in "#" signs
        // or with fewer decimals).
        QString text = l->shown;
        if (l->fitted && (l->shortened || l->cut || (l->lines.size() == 1 && l->lines.front() != withoutTrailingBlanks(l->shown)))) {
            text.clear();
            for (size_t i = 0; i < l->lines.size(); ++i) text += (i > 0 && !l->stacked ? "\n" : "") + l->lines[i];
        }
        out.push_back(TextPlacement{r, c, text, l->box, l->room, l->needed, l->cut, l->size, l->turned, l->keptWhole});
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
