#include "Application.h"

#include "Controls.h"
#include "FirstPaint.h"
#include "Form.h"
#include "Units.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QIconEngine>
#include <QPointer>
#include <QImage>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QAbstractEventDispatcher>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#include <dlfcn.h>
#include <unistd.h>

namespace ui {

namespace {

// A standard icon read from the style only when it is first drawn or measured. Every menu bar
// makes its overflow button with such an icon at once, and reading it loads Qt's image-format
// plugins: a cost at every form's start for a button that shows only on a window too narrow
// for its menus.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }
    QString key() const override { return QStringLiteral("ravo.deferred"); }

private:
    const QIcon& icon() {
        if (!read_) {
            read_ = true;
            if (style_) icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    bool read_ = false;
    QIcon icon_;
};

class SuiteStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelLineEdit && drawKeptLineEditPanel(option, painter, widget)) return;
        if (element == PE_FrameTabWidget &&
            (drawTabFrameByParts(option, painter, widget) || drawTabFrameInPieces(option, painter, widget)))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Whether the painter puts a picture's pixels on whole pixels as they are.
    static bool atWholePixels(const QPainter* painter) {
        const QTransform& at = painter->worldTransform();
        return at.type() <= QTransform::TxTranslate && at.dx() == std::floor(at.dx()) &&
               at.dy() == std::floor(at.dy()) && painter->opacity() == 1.0 &&
               painter->compositionMode() == QPainter::CompositionMode_SourceOver && painter->device() &&
               painter->device()->devicePixelRatio() == 1.0;
    }

    // Fusion draws a tab control's frame as a fill with lines along its edges, stroking the
    // lines pixel by pixel at every paint. The frame is drawn once small, with kTabFrameEdge
    // pixels of each edge as they are and alike rows and columns between; a frame of any size
    // is then those corners copied, each edge row and column filled with its one colour, and
    // the middle filled. Only where every colour fills back to the picture's own pixel, so
    // the frame looks exactly as Fusion draws it. Fills of a colour that is not opaque are kept
    // under 96 rows, which Qt would hand to its thread pool (see drawTabFrameInPieces).
    static constexpr int kTabFrameEdge = 4;

    struct TabFramePicture {
        QImage image;     // premultiplied; null where the frame cannot be drawn by parts
        QRgb middle = 0;  // premultiplied, as every other colour below
    };

    bool drawTabFrameByParts(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
        constexpr int e = kTabFrameEdge;
        const QRect all = option->rect;
        if (!frame || all.width() <= 2 * e || all.height() <= 2 * e || !atWholePixels(painter)) return false;
        const TabFrameKey key{frame->palette.cacheKey(), int(frame->shape), uint(frame->state), int(frame->direction)};
        auto kept = tabFrames_.find(key);
        if (kept == tabFrames_.end()) {
            if (tabFrames_.size() >= 16) tabFrames_.clear();
            kept = tabFrames_.emplace(key, smallTabFrame(*frame, widget)).first;
        }
        const TabFramePicture& picture = kept->second;
        if (picture.image.isNull()) return false;
        const QImage& small = picture.image;
        const int sw = small.width(), sh = small.height();
        auto pixel = [&](int x, int y) { return reinterpret_cast<const QRgb*>(small.constScanLine(y))[x]; };
        auto fill = [&](const QRect& r, QRgb colour) {
            if (qAlpha(colour) == 0 || r.isEmpty()) return;
            const QColor c = QColor::fromRgba(qUnpremultiply(colour));
            const int run = qAlpha(colour) == 255 ? r.height() : 88;
            for (int top = r.top(); top <= r.bottom(); top += run)
                painter->fillRect(QRect(r.left(), top, r.width(), std::min(run, r.bottom() - top + 1)), c);
        };
        const int x0 = all.left(), y0 = all.top(), w = all.width(), h = all.height();
        // The corners.
        for (const auto& [dx, dy, sx, sy] : {std::array{0, 0, 0, 0}, std::array{w - e, 0, sw - e, 0},
                                             std::array{0, h - e, 0, sh - e}, std::array{w - e, h - e, sw - e, sh - e}})
            painter->drawImage(QPoint(x0 + dx, y0 + dy), small, QRect(sx, sy, e, e));
        // The edges, a run of alike rows or columns in one fill.
        auto rows = [&](int from, int to, int atY) {
            for (int y = from; y < to;) {
                int end = y + 1;
                while (end < to && pixel(e, end) == pixel(e, y)) ++end;
                fill(QRect(x0 + e, atY + (y - from), w - 2 * e, end - y), pixel(e, y));
                y = end;
            }
        };
        auto columns = [&](int from, int to, int atX) {
            for (int x = from; x < to;) {
                int end = x + 1;
                while (end < to && pixel(end, e) == pixel(x, e)) ++end;
                fill(QRect(atX + (x - from), y0 + e, end - x, h - 2 * e), pixel(x, e));
                x = end;
            }
        };
        rows(0, e, y0);
        rows(sh - e, sh, y0 + h - e);
        columns(0, e, x0);
        columns(sw - e, sw, x0 + w - e);
        fill(QRect(x0 + e, y0 + e, w - 2 * e, h - 2 * e), picture.middle);
        return true;
    }

    // The frame drawn by Fusion on a clear picture a little wider and taller than its edges;
    // null where its middle rows and columns are not alike or a colour does not fill back.
    TabFramePicture smallTabFrame(const QStyleOptionTabWidgetFrame& frame, const QWidget* widget) const {
        constexpr int e = kTabFrameEdge;
        constexpr int size = 2 * e + 8;
        TabFramePicture none;
        QImage small(size, size, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::transparent);
        QStyleOptionTabWidgetFrame placed = frame;
        placed.rect = QRect(0, 0, size, size);
        QPainter onSmall(&small);
        QProxyStyle::drawPrimitive(PE_FrameTabWidget, &placed, &onSmall, widget);
        onSmall.end();
        auto pixel = [&](int x, int y) { return reinterpret_cast<const QRgb*>(small.constScanLine(y))[x]; };
        // Between the edges, every row is one colour along and every column one colour down,
        // and the middle is one colour.
        for (int y = 0; y < size; ++y)
            for (int x = e; x < size - e; ++x) {
                if (pixel(x, y) != pixel(e, y)) return none;
                if (pixel(y, x) != pixel(y, e)) return none;
            }
        std::vector<QRgb> colours;
        for (int i = 0; i < size; ++i) {
            colours.push_back(pixel(e, i));
            colours.push_back(pixel(i, e));
        }
        if (exactFillColours(colours).empty()) return none;
        return {small, pixel(e, e)};
    }

    // Qt's raster painting hands a fill of 96 or more spans (a line down 96 rows or more) to
    // its thread pool and waits for it. A tab control's frame has such lines on both sides (its
    // shadow, outline and highlight lines), drawn at every paint. The frame is drawn in clipped
    // bands of at most 88 rows instead. Each pixel is still drawn once, so the frame looks the
    // same.
    bool drawTabFrameInPieces(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
        constexpr PrimitiveElement element = PE_FrameTabWidget;
        // A frame of one or two rows or one column is drawn as it is: its lines then fall outside it.
        const QRect all = option->rect;
        if (all.width() < 2 || all.height() < 3 || !painter->transform().isIdentity()) return false;
        constexpr int run = 88;
        auto drawIn = [&](const QRect& piece) {
            if (piece.isEmpty()) return;
            painter->save();
            painter->setClipRect(piece, Qt::IntersectClip);
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            painter->restore();
        };
        for (int top = all.top(); top <= all.bottom(); top += run)
            drawIn(QRect(QPoint(all.left(), top), QPoint(all.right(), std::min(top + run - 1, all.bottom()))));
        return true;
    }

    // Fusion strokes a text box's rounded frame with antialiasing at every paint: most of the
    // painting of a form with a score of boxes. A box's panel (its base and frame) is drawn
    // once for each size and state onto a clear picture, which is then laid over every box of
    // that size, as Fusion itself does for its buttons. Drawn over the box's own solid base,
    // the frame's pixels come out as they would drawn in place. The panel's columns between
    // its ends are all alike, so a box of another width takes the first picture of its height
    // and state with those columns spread or narrowed instead of being drawn again. Only where
    // the painter draws at whole pixels as they are.
    bool drawKeptLineEditPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (!frame || !qobject_cast<const QLineEdit*>(widget) || frame->rect.isEmpty()) return false;
        const QBrush& base = frame->palette.brush(QPalette::Base);
        if (base.style() != Qt::SolidPattern || !base.isOpaque() || !atWholePixels(painter)) return false;
        const PanelKey pattern{frame->rect.height(), uint(frame->state), frame->palette.cacheKey(),
                               frame->lineWidth,     frame->midLineWidth, int(frame->features),
                               int(frame->direction)};
        const auto key = std::pair(frame->rect.width(), pattern);
        auto kept = lineEditPanels_.find(key);
        if (kept == lineEditPanels_.end()) {
            if (lineEditPanels_.size() >= 64) {  // sizes and states come and go
                lineEditPanels_.clear();
                panelPatterns_.clear();
            }
            auto first = panelPatterns_.find(pattern);
            QImage picture = first != panelPatterns_.end() ? spreadPanel(first->second, frame->rect.width()) : QImage();
            if (picture.isNull()) {
                picture = QImage(frame->rect.size(), QImage::Format_ARGB32_Premultiplied);
                picture.fill(Qt::transparent);
                QStyleOptionFrame placed = *frame;
                placed.rect.moveTo(0, 0);
                QPainter onPicture(&picture);
                QProxyStyle::drawPrimitive(PE_PanelLineEdit, &placed, &onPicture, widget);
                onPicture.end();
                if (first == panelPatterns_.end()) panelPatterns_.emplace(pattern, middleIsAlike(picture) ? picture : QImage());
            }
            kept = lineEditPanels_.emplace(key, std::move(picture)).first;
        }
        painter->drawImage(frame->rect.topLeft(), kept->second);
        return true;
    }

    // A panel keeps its first and last kPanelEnd columns as drawn; the columns between are alike.
    static constexpr int kPanelEnd = 8;

    static bool middleIsAlike(const QImage& picture) {
        if (picture.width() <= 2 * kPanelEnd) return false;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            if (!std::all_of(row + kPanelEnd, row + picture.width() - kPanelEnd, [&](QRgb p) { return p == row[kPanelEnd]; }))
                return false;
        }
        return true;
    }

    // The panel `first` (null where its middle columns are not alike) at `width`: its ends
    // copied and its middle column repeated between them; null where the width is too narrow.
    static QImage spreadPanel(const QImage& first, int width) {
        if (first.isNull() || width <= 2 * kPanelEnd) return QImage();
        QImage picture(width, first.height(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < first.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(first.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
            std::copy(from, from + kPanelEnd, to);
            std::fill(to + kPanelEnd, to + width - kPanelEnd, from[kPanelEnd]);
            std::copy(from + first.width() - kPanelEnd, from + first.width(), to + width - kPanelEnd);
        }
        return picture;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButton || !button) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionButton plain = *button;
        const bool focused = plain.state & State_HasFocus;
        plain.state &= ~State_HasFocus;
        const auto* command = dynamic_cast<const CommandButton*>(widget);
        if (command && !command->Default) plain.features &= ~QStyleOptionButton::DefaultButton;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        if (focused) {
            painter->save();
            painter->setPen(QPen(plain.palette.color(QPalette::ButtonText), 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(plain.rect.adjusted(4, 4, -5, -5));
            painter->restore();
        }
    }

private:
    // height, state, palette, line widths, features, direction
    using PanelKey = std::tuple<int, uint, qint64, int, int, int, int>;
    mutable std::map<std::pair<int, PanelKey>, QImage> lineEditPanels_;  // by width
    mutable std::map<PanelKey, QImage> panelPatterns_;                 // the first of each height and state
    // palette, shape, state, direction
    using TabFrameKey = std::tuple<qint64, int, uint, int>;
    mutable std::map<TabFrameKey, TabFramePicture> tabFrames_;

};

// Qt's raster painting hands the filling of long runs of pixel rows (the frame of a tab
// control, the lines of a grid) to the global thread pool, which starts as many threads as the
// processor has on its first use. For the first window of a program, starting those threads
// (and waiting for them on a busy machine) costs more than the few fills they share: until the
// start form has been painted and filled (the load it defers until its first paint done, and
// the paints that load caused) the pool keeps to one thread, then it gets its size back. The
// pixels are the same either way.
class SmallPoolUntilFirstPaint : public QObject {
public:
    explicit SmallPoolUntilFirstPaint(QCoreApplication* app) : QObject(app) {
        QThreadPool* pool = QThreadPool::globalInstance();
        threads_ = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        app->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            painted_ = true;
            // Once the paint pass that sent this event has finished: each time the event loop is
            // about to wait, until no load is pending any more.
            QTimer::singleShot(0, this, [this] {
                qApp->removeEventFilter(this);
                connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                        [this] { restoreOnceLoaded(); });
                restoreOnceLoaded();
            });
        }
        return false;
    }

private:
    void restoreOnceLoaded() {
        if (restoring_ || loadsPending()) return;
        restoring_ = true;
        // After the paints that the load's values caused, which are posted behind it.
        QTimer::singleShot(kAfterLoadMs, this, [this] {
            QThreadPool::globalInstance()->setMaxThreadCount(threads_);
            deleteLater();
        });
    }

    static constexpr int kAfterLoadMs = 250;
    int threads_ = 1;
    bool painted_ = false;
    bool restoring_ = false;
};

}  // namespace

QStyle* makeSuiteStyle() { return new SuiteStyle(); }

std::vector<QColor> exactFillColours(const std::vector<unsigned int>& premultiplied) {
    std::vector<QColor> colours;
    if (premultiplied.empty()) return colours;
    QImage check(int(premultiplied.size()), 1, QImage::Format_ARGB32_Premultiplied);
    QPainter filler(&check);
    filler.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t i = 0; i < premultiplied.size(); ++i) {
        colours.push_back(QColor::fromRgba(qUnpremultiply(premultiplied[i])));
        filler.fillRect(QRect(int(i), 0, 1, 1), colours.back());
    }
    filler.end();
    const auto* filled = reinterpret_cast<const QRgb*>(check.constScanLine(0));
    if (!std::equal(premultiplied.begin(), premultiplied.end(), filled)) colours.clear();
    return colours;
}

namespace {

// What a program's start prepares beside Qt's own: the font configuration read ahead, and the
// memory that the first window takes (its widgets and the picture it is painted into) made
// ready. The threads are waited for at the latest when the program ends.
struct WarmUp {
    std::thread reading;
    std::atomic<bool> readingOver{false};  // set by the reading thread when it ends
    std::thread touching;
    void* reserve = nullptr;
    bool started = false;
    void finish() {
        if (reading.joinable()) reading.join();
        if (touching.joinable()) touching.join();
    }
    ~WarmUp() { finish(); }
};

WarmUp& warmUp() {
    static WarmUp w;
    return w;
}

// Beside the picture, room for what the start form makes before it is painted (its widgets,
// the font's tables). Every page made ready costs time beside Qt's start: a reserve sized for
// the largest start form costs a program with a small one more than it saves, so no more is
// reserved than this program's start form takes.
constexpr std::size_t kStartFormExtra = std::size_t(512) << 10;

std::size_t startMemory(StartFormSize startForm) {
    if (startForm.width <= 0 || startForm.height <= 0) return 0;
    return std::size_t(startForm.width) * std::size_t(startForm.height) * 4 + kStartFormExtra;
}

// Each page of fresh memory costs the kernel a fault when it is first written, and the first
// paint writes every page of the window's picture, more than a megabyte for a large form.
// The pages are faulted in beforehand on a thread of their own while Qt starts, in heap
// memory that the window then takes.
void reserveStartMemory(WarmUp& w, std::size_t bytes) {
#if defined(__linux__)
    // glibc maps a block above its threshold (128 KB at first) on its own, fresh, and raises the
    // threshold to the size of such a block when it is freed (mallopt(3)). Freeing one of the
    // reserve's size first makes the reserve, and the window's picture after it, heap memory
    // that stays with the heap when it is freed.
    if (bytes == 0) return;
    void* volatile probe = std::malloc(bytes + (std::size_t(64) << 10));
    std::free(probe);
    w.reserve = std::malloc(bytes);
    if (!w.reserve) return;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(w.reserve) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(w.reserve) + bytes) / page * page;
    if (end <= first) return;
    try {
        // A byte written to each page, one fault at a time. Asking the kernel to fault the
        // whole range in at once (madvise) holds the process's memory map for the whole call,
        // and every mapping that Qt's start (loading its plugins) and the font configuration's
        // reading make meanwhile waits for it: the start took longer that way. The bytes are
        // the reserve's own, given back unread.
        w.touching = std::thread([first, end, page] {
            for (std::uintptr_t p = first; p < end; p += page) *reinterpret_cast<volatile unsigned char*>(p) = 0;
        });
    } catch (const std::system_error&) {
        // No thread to spare: the pages are faulted in as they are used, as they would be anyway.
    }
#else
    (void)w;
    (void)bytes;
#endif
}

}  // namespace

void startWarmUp(StartFormSize startForm) {
    WarmUp& w = warmUp();
    if (w.started) return;
    w.started = true;
    // The memory's thread is made first, the font configuration's (which the first form waits
    // for) second. A new thread can wait on its maker's processor for a millisecond before it
    // runs; made in this order the reading was seen to start at once and the memory's thread
    // to wait, and made the other way round every program's start took longer.
    reserveStartMemory(w, startMemory(startForm));
    // fontconfig comes in with Qt's GUI library where Qt finds its fonts through it. Its
    // start is safe to run beside other threads; Qt's own later call then finds it done.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init) return;
    try {
        w.reading = std::thread([init, &w] {
            init();
            w.readingOver.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration itself, as it would anyway.
    }
}

QFont dialogFont() {
    QFont f = makeFont(DialogFaceName, DialogFacePoints);
    // Drawn from the outlines as they are. The hinting that fontconfig asks for by default
    // makes FreeType's auto-hinter analyse every Japanese glyph, twice (once for its width,
    // once to draw it): most of a form's start after Qt's own. Text widths and places do not
    // change, as Qt lays out this font by its design widths either way.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Japanese and Latin text need no shaping: Qt then maps the characters to glyphs and their
    // widths straight from the font instead of running HarfBuzz over every caption. The glyphs
    // and their places are the same for this font.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QFont fixedFont(const QFont& base) {
    QFont f = base;
    f.setFamily(QString::fromStdString(mapFontName(FixedFaceName)));
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace);
    return f;
}

bool initApplication(const std::function<void()>& whileFontsLoad) {
    WarmUp& w = warmUp();
    if (w.touching.joinable()) w.touching.join();
    // The reserved memory goes back to the heap, for the start form and the picture it is
    // painted into, once nothing else reads it.
    std::free(w.reserve);
    w.reserve = nullptr;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication::setFont(dialogFont());
    QApplication::setStyle(makeSuiteStyle());
    static bool poolKept = false;  // once per process: a later call would keep the small size
    if (!poolKept) {
        poolKept = true;
        new SmallPoolUntilFirstPaint(qApp);
    }
    // Owned by the application: installed translators must live as long as it.
    auto* qt = new QTranslator(qApp);
    const bool loaded = qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // The probe's filled form waits for the start form's deferred load.
    installFirstPaintProbe([] { return loadsPending(); });
    // None of the above looks up a font: the font configuration is waited for last, before
    // the first form, while it may still be being read.
    if (whileFontsLoad && w.reading.joinable() && !w.readingOver.load(std::memory_order_acquire)) whileFontsLoad();
    w.finish();
    return loaded;
}

}  // namespace ui
