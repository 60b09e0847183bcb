#include "sheet/PaintHelpers.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#if defined(__linux__)
#include <sys/mman.h>
#define RAVO_SHEET_MMAP_BLOCKS 1
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace sheet {

QString fontFamily(const std::string& name) {
    static const struct {
        const char* from;
        const char* to;
    } map[] = {
        {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},  {"MS ゴシック", "IPAGothic"},    {"MS Pゴシック", "IPAPGothic"},
        {"MS 明朝", "IPAMincho"},       {"MS P明朝", "IPAPMincho"},
    };
    for (const auto& m : map)
        if (name == m.from) return QString::fromUtf8(m.to);
    if (name.empty()) return QStringLiteral("IPAPGothic");
    return QString::fromStdString(name);
}

QFont paintFont(const Font& f, const QPaintDevice* device) {
    QFont q(fontFamily(f.name));
    double dpi = device ? device->logicalDpiY() : 72.0;
    q.setPointSizeF(std::max(1.0, f.size) * 72.0 / dpi);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setHintingPreference(QFont::PreferNoHinting);
    return q;
}

namespace {
// How much larger than its size a font of a fractional size is made (its glyphs then come out
// within a 128th of a unit of the size asked for).
constexpr double kFineScale = 64;

// The whole pixel size Qt makes a font of `points` on a device of `dpi` at.
double madePixelSize(double points, double dpi) {
    return std::round(std::floor((points * dpi * 100 + 36) / 72) / 100);
}
}  // namespace

FineFont fineFont(const QFont& font, const QPaintDevice* device) {
    if (font.pixelSize() > 0 || font.pointSizeF() <= 0) return {font, 1};
    const double dpi = device ? device->logicalDpiY() : 72.0;
    const double exact = font.pointSizeF() * dpi / 72.0;
    if (std::fabs(exact - madePixelSize(font.pointSizeF(), dpi)) < 0.005) return {font, 1};
    FineFont out{font, 1};
    out.font.setPointSizeF(font.pointSizeF() * kFineScale);
    out.back = exact / madePixelSize(font.pointSizeF() * kFineScale, dpi);
    return out;
}

namespace {
QFontMetricsF fineMetrics(const FineFont& f, const QPaintDevice* device) {
    return QFontMetricsF(f.font, const_cast<QPaintDevice*>(device));
}
}  // namespace

TextMetrics::TextMetrics(const QFont& font, const QPaintDevice* device)
    : TextMetrics(fineFont(font, device), device) {}

TextMetrics::TextMetrics(const FineFont& fine, const QPaintDevice* device)
    : fm_(fineMetrics(fine, device)), back_(fine.back) {}

QRectF TextMetrics::boundingRect(const QRectF& box, int flags, const QString& text) const {
    if (back_ == 1) return fm_.boundingRect(box, flags, text);
    const QRectF b = fm_.boundingRect(QRectF(box.x() / back_, box.y() / back_, box.width() / back_, box.height() / back_),
                                      flags, text);
    return QRectF(b.x() * back_, b.y() * back_, b.width() * back_, b.height() * back_);
}

void drawTextInBox(QPainter& p, const QRectF& box, int flags, const QString& text) {
    const FineFont fine = fineFont(p.font(), p.device());
    if (fine.back == 1) {
        p.drawText(box, flags, text);
        return;
    }
    const QFont before = p.font();
    const QTransform transform = p.worldTransform();
    p.setFont(fine.font);
    p.scale(fine.back, fine.back);
    p.drawText(QRectF(box.x() / fine.back, box.y() / fine.back, box.width() / fine.back, box.height() / fine.back), flags,
               text);
    p.setWorldTransform(transform);
    p.setFont(before);
}

double orientationDegrees(int o) {
    switch (o) {
    case xlHorizontal: return 0;
    case xlUpward: case xlVertical: return 90;
    case xlDownward: return -90;
    default: return std::clamp(o, -90, 90);
    }
}

namespace {

// A laid-out line as the cache packs it: the line, the font it was laid out in, its text, then
// its glyph runs, each a run header followed by its glyph indexes and their x positions. A
// laid-out line's positions are whole 64ths of a unit, which a float holds exactly; a run
// keeps one y, as the glyphs of a line of the basic kind share their baseline.
struct PackedRun {
    quint16 font;   // index into the cache's raw fonts
    quint16 flags;  // QGlyphRun::GlyphRunFlags
    quint32 count;
    float y;
};
struct PackedLine {
    LaidOutLine line;
    quint32 bytes;  // of the whole entry
    quint32 hash;
    quint32 textLength;
    quint16 font;   // index into the cache's fonts
    quint16 measured;  // fontHeight and advance of the line are set
    // char16_t text[textLength], then the runs
    const char16_t* text() const { return reinterpret_cast<const char16_t*>(this + 1); }
};
static_assert(alignof(PackedRun) == 4 && sizeof(PackedRun) == 12, "packed runs follow each other without gaps");

constexpr size_t kAlign = alignof(PackedLine);
size_t aligned(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
size_t runsOffset(size_t textLength) { return aligned(sizeof(PackedLine) + textLength * sizeof(char16_t)); }

// A block of memory of its own, from the system where it can be had so (not from the heap,
// where a block that outlives a page would settle among the page buffers of the PDF writer and
// push them onto fresh memory page after page).
struct SystemBlock {
    std::byte* data = nullptr;
    size_t size = 0;
    explicit SystemBlock(size_t n) : size(n) {
#ifdef RAVO_SHEET_MMAP_BLOCKS
        // Made resident at once: faulting its pages in one by one as lines fill it cost more.
        void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data = static_cast<std::byte*>(p);
#else
        data = new std::byte[n];
#endif
    }
    ~SystemBlock() {
#ifdef RAVO_SHEET_MMAP_BLOCKS
        if (data) munmap(data, size);
#else
        delete[] data;
#endif
    }
    SystemBlock(SystemBlock&& o) noexcept : data(std::exchange(o.data, nullptr)), size(o.size) {}
    SystemBlock& operator=(SystemBlock&&) = delete;
    SystemBlock(const SystemBlock&) = delete;
};

// The packed lines of one generation of the cache: in blocks of their own (not a heap block
// per text, which scattered among the page buffers of the PDF writer), found through an
// open-addressed table.
class Generation {
public:
    size_t bytes() const { return blocks_.size() * kBlockBytes; }

    PackedLine* find(quint32 hash, quint16 font, QStringView text) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            PackedLine* e = slots_[i];
            if (!e) return nullptr;
            if (e->hash == hash && e->font == font && e->textLength == static_cast<quint32>(text.size()) &&
                std::equal(text.begin(), text.end(), e->text()))
                return e;
        }
    }

    // Adds a copy of a packed line (not yet in the generation).
    PackedLine* add(const PackedLine& from) {
        const size_t n = from.bytes;
        if (blocks_.empty() || used_ + n > blocks_.back().size) {
            blocks_.emplace_back(std::max(kBlockBytes, n));
            used_ = 0;
        }
        std::byte* at = blocks_.back().data + used_;
        used_ += n;
        std::memcpy(at, &from, n);
        auto* e = reinterpret_cast<PackedLine*>(at);
        e->line.runs = reinterpret_cast<const std::byte*>(e) + runsOffset(e->textLength);
        if (2 * (count_ + 1) > slots_.size()) grow();
        place(e);
        ++count_;
        return e;
    }

    void clear() {
        std::vector<SystemBlock>().swap(blocks_);
        std::vector<PackedLine*>().swap(slots_);
        used_ = count_ = 0;
    }

private:
    static constexpr size_t kBlockBytes = size_t(256) << 10;

    void place(PackedLine* e) {
        const size_t mask = slots_.size() - 1;
        size_t i = e->hash & mask;
        while (slots_[i]) i = (i + 1) & mask;
        slots_[i] = e;
    }
    void grow() {
        std::vector<PackedLine*> old(std::max<size_t>(1024, slots_.size() * 2), nullptr);
        old.swap(slots_);
        for (PackedLine* e : old)
            if (e) place(e);
    }

    std::vector<SystemBlock> blocks_;
    size_t used_ = 0;
    std::vector<PackedLine*> slots_;
    size_t count_ = 0;
};

// The hash of a text in a font for the table of laid-out lines: FNV-1a over its UTF-16
// units. The texts of a page are short (figures, dates, names), and the string hash of the
// library cost several times what the rest of a look-up does.
inline quint32 textHash(QStringView text, quint16 font) {
    quint32 h = 2166136261u ^ font;
    for (const QChar c : text) {
        h = (h ^ c.unicode()) * 16777619u;
    }
    return h ^ (h >> 15);
}

// The laid-out lines of the thread in two generations: a line is looked up in the newer, then
// in the older one, where a line found is copied into the newer. When the newer one is full,
// the older one is dropped and a new one begun, so the lines in use (those of the last few
// reports) stay kept in a bounded memory, while lines no longer drawn go. Letting every line
// go at once when a limit was reached made two large reports printed in turn lay out every
// text again each time.
class LineCache {
public:
    const LaidOutLine& of(const QFont& font, const QPaintDevice* device, const QString& text, bool measure) {
        // The font and device resolution are numbered, and a look-up hashes the text alone.
        const int dpiX = device ? device->logicalDpiX() : 72, dpiY = device ? device->logicalDpiY() : 72;
        if (fontKeys_.size() >= kMostFonts || rawFonts_.size() >= kMostFonts) {
            // Lines of very many fonts (texts shrunk to fit their cells, say): all go at once.
            clearAll();
        }
        const quint16 fontId = fontNumber(font, dpiX, dpiY);
        const QStringView view(text);
        const quint32 hash = textHash(view, fontId);
        PackedLine* e = newer_.find(hash, fontId, view);
        if (!e) {
            if (PackedLine* old = older_.find(hash, fontId, view)) {
                e = &keep(*old);
            } else if (const PackedLine* packed = layOut(font, device, text, hash, fontId)) {
                e = &keep(*packed);
            } else {
                if (measure) measureInto(scratchLine_, font, device, text);
                return scratchLine_;
            }
        }
        if (measure && !e->measured) {
            measureInto(e->line, font, device, text);
            e->measured = 1;
        }
        return e->line;
    }

    const QRawFont& rawFont(quint16 index) const { return rawFonts_[index]; }

    // Lets the older generation go: what it still holds was not drawn since the newer one began.
    void dropOlder() { older_.clear(); }
    size_t laidOut = 0;  // texts laid out

    // The font's height and the text's advance, as QFontMetricsF gives them: asked for by the
    // few texts that are measured (turned, stacked or spread out), not by every text drawn.
    static void measureInto(LaidOutLine& line, const QFont& font, const QPaintDevice* device, const QString& text) {
        const TextMetrics fm(font, device);
        line.fontHeight = fm.height();
        line.advance = fm.horizontalAdvance(text);
    }

private:
    static constexpr size_t kGenerationBytes = size_t(6) << 20;
    static constexpr size_t kMostFonts = 4096;

    PackedLine& keep(const PackedLine& e) {
        if (newer_.bytes() < kGenerationBytes) return *newer_.add(e);
        // The newer generation is full: the older one goes (what it still held was not drawn
        // since the newer one began), and the line is kept in a new one. It may lie in the
        // generation that goes, so it is copied out first.
        const auto* from = &e;
        if (reinterpret_cast<const std::byte*>(from) != scratch_.data()) {
            scratch_.assign(reinterpret_cast<const std::byte*>(from), reinterpret_cast<const std::byte*>(from) + e.bytes);
            from = reinterpret_cast<const PackedLine*>(scratch_.data());
        }
        std::swap(newer_, older_);
        newer_.clear();
        return *newer_.add(*from);
    }

    // The raw font of a larger-made font at the exact size, made once for each.
    QRawFont exactRawFont(const QRawFont& made, double back) {
        for (const auto& [from, factor, exact] : exactRawFonts_)
            if (factor == back && from == made) return exact;
        QRawFont exact = made;
        exact.setPixelSize(made.pixelSize() * back);
        if (exactRawFonts_.size() >= kMostFonts) exactRawFonts_.clear();
        exactRawFonts_.emplace_back(made, back, exact);
        return exact;
    }

    quint16 rawFontIndex(const QRawFont& font) {
        const auto known = std::find(rawFonts_.begin(), rawFonts_.end(), font);
        if (known != rawFonts_.end()) return static_cast<quint16>(known - rawFonts_.begin());
        rawFonts_.push_back(font);
        return static_cast<quint16>(rawFonts_.size() - 1);
    }

    // The number of a font on a device resolution. The fonts met last are compared as they
    // are; only a font not among them has its key (QFont::key writes out every attribute of
    // the font) made and looked up, as the cells of a page take turns with a few fonts.
    quint16 fontNumber(const QFont& font, int dpiX, int dpiY) {
        for (const RecentFont& r : recent_)
            if (r.dpiX == dpiX && r.dpiY == dpiY && r.font == font && r.font.resolveMask() == font.resolveMask())
                return r.id;
        QString key = font.key();
        key += QChar(0x1F);
        key += QString::number(dpiX);
        key += QChar(0x1F);
        key += QString::number(dpiY);
        auto known = std::find(fontKeys_.begin(), fontKeys_.end(), key);
        if (known == fontKeys_.end()) known = fontKeys_.insert(fontKeys_.end(), key);
        const auto id = static_cast<quint16>(known - fontKeys_.begin());
        RecentFont met{font, dpiX, dpiY, id};
        if (recent_.size() < kRecentFonts) recent_.push_back(std::move(met));
        else recent_[nextRecent_++ % kRecentFonts] = std::move(met);
        return id;
    }

    // Lets every line go, with the fonts they were numbered by.
    void clearAll() {
        recent_.clear();
        newer_.clear();
        older_.clear();
        fontKeys_.clear();
        rawFonts_.clear();
        exactRawFonts_.clear();
    }

    // The text laid out and packed into scratch_; null where its glyphs cannot be packed
    // exactly (then scratchLine_ holds the line, drawn from glyph runs of its own).
    const PackedLine* layOut(const QFont& font, const QPaintDevice* device, const QString& text, quint32 hash,
                             quint16 fontId) {
        ++laidOut;
        QPaintDevice* dev = const_cast<QPaintDevice*>(device);
        // A font of a fractional size is laid out larger, its glyphs drawn from a raw font of
        // the exact size at positions brought back (see FineFont).
        const FineFont fine = fineFont(font, device);
        const double back = fine.back;
        QTextLayout layout(text, fine.font, dev);
        layout.setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setPosition(QPointF(0, 0));
        layout.endLayout();
        LaidOutLine line;
        if (textLine.isValid()) {
            line.ascent = textLine.ascent() * back;
            line.lineHeight = textLine.height() * back;
            line.naturalWidth = textLine.naturalTextWidth() * back;
        }
        QList<QGlyphRun> runs = layout.glyphRuns();
        if (back != 1) {
            for (QGlyphRun& run : runs) {
                QList<QPointF> positions = run.positions();
                for (QPointF& at : positions) at *= back;
                run.setPositions(positions);
                run.setRawFont(exactRawFont(run.rawFont(), back));
            }
        }

        size_t glyphs = 0;
        bool exact = runs.size() < 0xffff;
        for (const QGlyphRun& run : runs) {
            const QList<QPointF> positions = run.positions();
            glyphs += static_cast<size_t>(positions.size());
            exact = exact && run.glyphIndexes().size() == positions.size() && (int(run.flags()) & ~0xffff) == 0;
            // Positions brought back from a larger font are kept to a float's precision.
            for (const QPointF& at : positions)
                exact = exact && at.y() == positions.front().y() &&
                        (back != 1 || (static_cast<double>(static_cast<float>(at.x())) == at.x() &&
                                       static_cast<double>(static_cast<float>(at.y())) == at.y()));
        }
        if (!exact) {
            scratchRuns_ = runs;
            scratchLine_ = line;
            scratchLine_.runs = nullptr;
            scratchLine_.runCount = 0;
            return nullptr;
        }

        const size_t textLength = static_cast<size_t>(text.size());
        const size_t bytes = aligned(runsOffset(textLength) + runs.size() * sizeof(PackedRun) +
                                     glyphs * (sizeof(quint32) + sizeof(float)));
        scratch_.assign(bytes, std::byte{0});
        auto* e = new (scratch_.data()) PackedLine{line, static_cast<quint32>(bytes), hash,
                                                   static_cast<quint32>(textLength), fontId, 0};
        std::memcpy(scratch_.data() + sizeof(PackedLine), text.utf16(), textLength * sizeof(char16_t));
        std::byte* at = scratch_.data() + runsOffset(textLength);
        for (const QGlyphRun& run : runs) {
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const PackedRun head{rawFontIndex(run.rawFont()), static_cast<quint16>(int(run.flags())),
                                 static_cast<quint32>(indexes.size()),
                                 positions.isEmpty() ? 0.0f : static_cast<float>(positions.front().y())};
            std::memcpy(at, &head, sizeof head);
            at += sizeof head;
            std::memcpy(at, indexes.constData(), indexes.size() * sizeof(quint32));
            at += indexes.size() * sizeof(quint32);
            for (const QPointF& p : positions) {
                const float x = static_cast<float>(p.x());
                std::memcpy(at, &x, sizeof x);
                at += sizeof x;
            }
        }
        e->line.runCount = static_cast<int>(runs.size());
        e->line.runs = scratch_.data() + runsOffset(textLength);
        return e;
    }

    Generation newer_, older_;
    std::vector<QString> fontKeys_;
    std::vector<QRawFont> rawFonts_;
    std::vector<std::tuple<QRawFont, double, QRawFont>> exactRawFonts_;
    std::vector<std::byte> scratch_;
    LaidOutLine scratchLine_;

public:
    QList<QGlyphRun> scratchRuns_;  // the glyph runs of scratchLine_

private:
    struct RecentFont {
        QFont font;
        int dpiX, dpiY;
        quint16 id;
    };
    static constexpr size_t kRecentFonts = 8;
    std::vector<RecentFont> recent_;
    size_t nextRecent_ = 0;
};

LineCache& lineCache() {
    thread_local LineCache cache;
    return cache;
}

}  // namespace

const LaidOutLine& laidOutLine(const QFont& font, const QPaintDevice* device, const QString& text) {
    return lineCache().of(font, device, text, false);
}

const LaidOutLine& measuredLine(const QFont& font, const QPaintDevice* device, const QString& text) {
    return lineCache().of(font, device, text, true);
}

size_t laidOutTexts() { return lineCache().laidOut; }

void letUnusedLinesGo() { lineCache().dropOlder(); }

void drawLaidOutLine(QPainter& p, const QPointF& at, const LaidOutLine& line) {
    const QPointF origin(at.x(), at.y() - line.ascent);
    LineCache& cache = lineCache();
    if (!line.runs) {
        // A line that could not be packed: its own glyph runs.
        for (const QGlyphRun& run : cache.scratchRuns_) p.drawGlyphRun(origin, run);
        return;
    }
    // One glyph run object drawn again for every run: its glyphs are pointed at, not copied.
    thread_local QGlyphRun run;
    thread_local std::vector<QPointF> positions;
    const std::byte* at_ = static_cast<const std::byte*>(line.runs);
    for (int r = 0; r < line.runCount; ++r) {
        PackedRun head;
        std::memcpy(&head, at_, sizeof head);
        at_ += sizeof head;
        const auto* indexes = reinterpret_cast<const quint32*>(at_);
        at_ += head.count * sizeof(quint32);
        positions.resize(head.count);
        for (quint32 i = 0; i < head.count; ++i) {
            float x;
            std::memcpy(&x, at_, sizeof x);
            at_ += sizeof x;
            positions[i] = QPointF(x, head.y);
        }
        run.setRawFont(cache.rawFont(head.font));
        run.setFlags(QGlyphRun::GlyphRunFlags(head.flags));
        run.setRawData(indexes, positions.data(), static_cast<int>(head.count));
        p.drawGlyphRun(origin, run);
    }
}

QSizeF turnedTextSize(const QString& text, const QFont& font, const QPaintDevice* device, double degrees) {
    const LaidOutLine& l = measuredLine(font, device, text);
    double w = l.advance, h = l.fontHeight;
    double a = degrees * M_PI / 180;
    double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    return {w * c + h * s, w * s + h * c};
}

// The text is centred in its box of the text's advance and the font's height, as a painter
// centres a single line in a rectangle; drawn from its laid-out glyphs, the painter's state
// put back by its transform alone (a text changes nothing else).
void drawTurnedText(QPainter& p, const QString& text, const QFont& font, QPointF anchor, double ax, double ay,
                    double degrees) {
    const LaidOutLine& l = measuredLine(font, p.device(), text);
    const double w = l.advance, h = l.fontHeight;
    double a = degrees * M_PI / 180;
    double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const QSizeF box(w * c + h * s, w * s + h * c);
    QPointF centre(anchor.x() - ax * box.width() + box.width() / 2, anchor.y() - ay * box.height() + box.height() / 2);
    const QTransform before = p.worldTransform();
    p.translate(centre);
    if (degrees != 0) p.rotate(-degrees);  // the application turns counter-clockwise, Qt clockwise
    const double x = -w / 2 + (w - l.naturalWidth) / 2;
    const double y = -h / 2 + (h - l.lineHeight) / 2 + l.ascent;
    drawLaidOutLine(p, QPointF(x, y), l);
    p.setWorldTransform(before);
}

Qt::PenStyle penStyle(int lineStyle) {
    switch (lineStyle) {
    case xlDash: return Qt::DashLine;
    case xlDot: return Qt::DotLine;
    case xlDashDot: return Qt::DashDotLine;
    case xlDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

}  // namespace sheet
