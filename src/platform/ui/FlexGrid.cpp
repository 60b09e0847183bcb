#include "FlexGrid.h"

#include "vb/Conversion.h"
#include "vb/Error.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

Qt::Alignment qtAlignment(int a, const QString& text) {
    if (a == flexAlignGeneral) {
        double d = 0;
        const bool number = !text.trimmed().isEmpty() && vb::parseNumber(text.toStdString(), d);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    Qt::Alignment h = a <= 2 ? Qt::AlignLeft : a <= 5 ? Qt::AlignHCenter : Qt::AlignRight;
    Qt::Alignment v = a % 3 == 0 ? Qt::AlignTop : a % 3 == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
    return h | v;
}

int buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int shiftOfModifiers(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier) s |= vbShiftMask;
    if (m & Qt::ControlModifier) s |= vbCtrlMask;
    if (m & Qt::AltModifier) s |= vbAltMask;
    return s;
}

}  // namespace

// The view's model: grid rows and columns after the first fixed row and column, which
// are the headers.
class FlexGridModel : public QAbstractTableModel {
public:
    explicit FlexGridModel(FlexGrid* g) : g_(g) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : g_->Rows() - g_->headerRows();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : g_->Cols() - g_->headerCols();
    }
    QVariant data(const QModelIndex& i, int role) const override {
        const int r = i.row() + g_->headerRows();
        const int c = i.column() + g_->headerCols();
        // Until a change of shape reaches the view, it may ask for cells that are gone.
        if (r >= g_->Rows() || c >= g_->Cols()) return {};
        switch (role) {
        case Qt::DisplayRole: return g_->rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].text;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(qtAlignment(g_->alignmentOf(r, c), g_->rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].text));
        case Qt::BackgroundRole:
            if (r < g_->FixedRows() || c < g_->FixedCols()) return QBrush(g_->palette().color(QPalette::Button));
            return {};
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        int r = 0, c = 0;
        // A header without a heading row or column is hidden as the grid's shape changes; left
        // without a size, it would be measured first, in bold.
        const QVariant none = role == Qt::SizeHintRole ? QVariant(QSize(0, 0)) : QVariant();
        if (o == Qt::Horizontal) {
            if (!g_->headerRows()) return none;
            c = section + g_->headerCols();
        } else {
            if (!g_->headerCols()) return none;
            r = section + g_->headerRows();
        }
        if (r >= g_->Rows() || c >= g_->Cols()) return {};
        const QString& t = g_->rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].text;
        if (role == Qt::DisplayRole) return t;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(qtAlignment(g_->alignmentOf(r, c), t));
        if (role == Qt::SizeHintRole) return headingSize(o, section, t);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled | Qt::ItemIsSelectable; }

    void resetAll() {
        beginResetModel();
        endResetModel();
    }
    void changedAll() {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    void cellChanged(int r, int c) {
        const int mr = r - g_->headerRows(), mc = c - g_->headerCols();
        if (mr < 0 && mc >= 0) emit headerDataChanged(Qt::Horizontal, mc, mc);
        else if (mc < 0 && mr >= 0) emit headerDataChanged(Qt::Vertical, mr, mr);
        else if (mr >= 0 && mc >= 0) emit dataChanged(index(mr, mc), index(mr, mc));
    }
    void beginInsert(int r) { beginInsertRows({}, r - g_->headerRows(), r - g_->headerRows()); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int r) { beginRemoveRows({}, r - g_->headerRows(), r - g_->headerRows()); }
    void endRemove() { endRemoveRows(); }
    void beginRows(int from, int to, bool insert) {
        if (insert) beginInsertRows({}, from - g_->headerRows(), to - g_->headerRows());
        else beginRemoveRows({}, from - g_->headerRows(), to - g_->headerRows());
    }

private:
    // A heading's size as the style measures it, in the font the heading is drawn in. Left to
    // itself the header measures every heading in bold, for highlighted sections, which the
    // grid never shows; that loads a second face of the font as each grid starts.
    // The header asks again for every heading each time its own size is looked at (a hundred
    // columns, several times at each change of shape), so sizes are kept by text for the
    // header's font and style (a few thousand texts at most), and the last one at each section
    // by its section, where most questions find it without looking the text up.
    QSize headingSize(Qt::Orientation o, int section, const QString& text) const {
        const QHeaderView* h = o == Qt::Horizontal ? g_->QTableView::horizontalHeader() : g_->QTableView::verticalHeader();
        HeadingSizes& kept = o == Qt::Horizontal ? horizontalSizes_ : verticalSizes_;
        if (kept.style != h->style() || kept.font != h->font() || kept.sizes.size() >= 4096) {
            kept.sizes.clear();
            kept.bySection.clear();
            kept.style = h->style();
            kept.font = h->font();
        }
        // Asked again for the heading it gave last at this section: the size it gave then.
        const auto at = static_cast<std::size_t>(section);
        if (at < kept.bySection.size() && kept.bySection[at].size.isValid() && kept.bySection[at].text == text)
            return kept.bySection[at].size;
        QSize size;
        if (const auto it = kept.sizes.constFind(text); it != kept.sizes.cend()) {
            size = *it;
        } else {
            QStyleOptionHeader opt;
            opt.initFrom(h);
            opt.orientation = o;
            opt.section = section;
            opt.text = text;
            size = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h);
            kept.sizes.insert(text, size);
        }
        if (at < 4096) {
            if (at >= kept.bySection.size()) kept.bySection.resize(at + 1);
            kept.bySection[at] = {text, size};
        }
        return size;
    }

    struct Heading {
        QString text;
        QSize size;  // invalid: none kept
    };
    struct HeadingSizes {
        const QStyle* style = nullptr;
        QFont font;
        QHash<QString, QSize> sizes;
        std::vector<Heading> bySection;  // the last heading asked for at each section
    };

    FlexGrid* g_;
    mutable HeadingSizes horizontalSizes_;
    mutable HeadingSizes verticalSizes_;
};

namespace {

// Qt's raster painting hands a fill of 96 or more spans (rows of a fill, pixels of a line) to
// its thread pool and waits for it. Fusion draws a scroll bar's groove, handle and lines along
// the bar's whole length, so every paint of a grid's scroll bar waits for the pool several
// times, longer than the drawing takes. A bar that the mouse is not on is drawn as the style
// draws it in bands, each on a picture that is then copied in place; the style's groove fills
// each band opaque, so the bar looks exactly the same.
//  - Down a vertical bar, bands of at most 88 rows, each picture only as large as its band.
//  - Along a horizontal bar, bands of at most 44 columns (an outlined rectangle's top and
//    bottom edges are filled together). Each band is drawn on one picture of the whole bar,
//    cleared in the band, through a clip of the band and a pixel at each end of the bar, and
//    copied from there into the bar's finished picture. Cut short by a picture's own edges, Qt
//    draws the corners of outlines otherwise; through a clip of more than one rectangle it
//    draws every line whole and leaves out only what falls outside the clip.
class BandedScrollBarPaint : public QObject {
public:
    explicit BandedScrollBarPaint(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* bar = static_cast<QScrollBar*>(watched);
        const bool across = bar->orientation() == Qt::Horizontal;
        const int band = across ? 44 : 88;
        const QRect all = bar->rect();
        const int length = across ? all.width() : all.height();
        // Pressed or under the mouse, a part of the bar is drawn lit by Qt's own paint.
        if (length <= band || (across && all.height() < 2) || bar->underMouse() || bar->isSliderDown() ||
            QGuiApplication::mouseButtons() != Qt::NoButton ||
            bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
            return false;
        // As QScrollBar paints itself with no part pressed or under the mouse.
        QStyleOptionSlider opt;
        (bar->*&Opener::initStyleOption)(&opt);
        opt.subControls = QStyle::SC_All;
        opt.activeSubControls = QStyle::SC_None;
        const qreal ratio = bar->devicePixelRatioF();
        // A band's part of the whole picture is copied pixel for pixel only at a whole ratio.
        if (across && ratio != std::floor(ratio)) return false;
        if (across) return paintAcross(bar, opt, all, band, ratio);
        struct Band {
            QRect part;      // of the bar
            QImage picture;  // of the band
        };
        std::vector<Band> bands;
        for (int from = 0; from < length; from += band) {
            const QRect part(all.left(), all.top() + from, all.width(), std::min(band, length - from));
            QImage picture(part.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            QPainter on(&picture);
            on.translate(-part.topLeft());
            bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &on, bar);
            on.end();
            if (!opaque(picture, picture.rect())) return false;
            bands.push_back({part, std::move(picture)});
        }
        QPainter painter(bar);
        for (const Band& b : bands) painter.drawImage(b.part.topLeft(), b.picture);
        return true;
    }

private:
    // Reaches QScrollBar's own option set-up.
    struct Opener : QScrollBar {
        using QScrollBar::initStyleOption;
    };

    // Whether the picture is opaque everywhere in `part` (its own pixels): only then does it
    // come out the same laid over what is behind it.
    static bool opaque(const QImage& picture, const QRect& part) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + part.left();
            if (!std::all_of(row, row + part.width(), [](QRgb p) { return qAlpha(p) == 255; })) return false;
        }
        return true;
    }

    static bool paintAcross(QScrollBar* bar, const QStyleOptionSlider& opt, const QRect& all, int band, qreal ratio) {
        QImage drawn(all.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        QImage finished(drawn.size(), drawn.format());
        finished.setDevicePixelRatio(ratio);
        QPainter on(&drawn);
        on.translate(-all.topLeft());
        for (int from = 0; from < all.width(); from += band) {
            const QRect part(all.left() + from, all.top(), std::min(band, all.width() - from), all.height());
            // The band and the top pixel of each end of the bar that is not in it: never one
            // rectangle, and the clip reaches from end to end, so nothing is cut at its edges.
            QRegion clip(part);
            for (const QRect end : {QRect(all.left(), all.top(), 1, 1), QRect(all.right(), all.top(), 1, 1)})
                if (!part.intersects(end)) clip += end;
            on.save();
            on.setClipRegion(clip);
            on.setCompositionMode(QPainter::CompositionMode_Source);
            on.fillRect(part, Qt::transparent);
            on.setCompositionMode(QPainter::CompositionMode_SourceOver);
            bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &on, bar);
            on.restore();
            const QRect mine(QPointF((part.topLeft() - all.topLeft()) * ratio).toPoint(), part.size() * ratio);
            if (!opaque(drawn, mine)) return false;
            const auto bytes = static_cast<std::size_t>(mine.width()) * sizeof(QRgb);
            for (int y = mine.top(); y <= mine.bottom(); ++y)
                std::memcpy(reinterpret_cast<QRgb*>(finished.scanLine(y)) + mine.left(),
                            reinterpret_cast<const QRgb*>(drawn.constScanLine(y)) + mine.left(), bytes);
        }
        on.end();
        QPainter painter(bar);
        painter.drawImage(all.topLeft(), finished);
        return true;
    }
};

// Draws the grid's cells as QStyledItemDelegate does, leaving out the cells it would draw
// nothing on: an empty cell of no colour of its own, neither selected nor current with the
// focus (a grid's cells are mostly empty as it is first shown).
class CellPaint : public QStyledItemDelegate {
public:
    CellPaint(QObject* parent, const FlexGrid* grid) : QStyledItemDelegate(parent), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!(option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) && grid_->cellBare(index)) return;
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const FlexGrid* grid_;
};

// The event a grid posts itself to rebuild its view once after a change of shape.
QEvent::Type catchUpEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The event a grid posts itself to lay its view out again after the view was rebuilt.
QEvent::Type layOutAgainEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : Control<QTableView>(parent), model_(new FlexGridModel(this)) {
    rows_.assign(2, GridRow{std::vector<Cell>(static_cast<size_t>(cols_)), -1});
    colWidth_.assign(static_cast<size_t>(cols_), -1);
    colAlign_.assign(static_cast<size_t>(cols_), flexAlignGeneral);
    fixedAlign_.assign(static_cast<size_t>(cols_), -1);
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, [this] {
        if (Scroll) Scroll();
    });
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, [this] {
        if (Scroll) Scroll();
    });
}

FlexGrid::~FlexGrid() {
    waiting_ = false;  // a view going away is not rebuilt
    if (viewReady_) QTableView::setModel(nullptr);
    delete model_;
}

void FlexGrid::setUpView() {
    viewStale_ = true;
    QTableView::setModel(model_);
    setItemDelegate(new CellPaint(this, this));
    QTableView::setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    QTableView::setWordWrap(false);
    QHeaderView* across = QTableView::horizontalHeader();
    QHeaderView* down = QTableView::verticalHeader();
    across->setHighlightSections(false);
    down->setHighlightSections(false);
    across->setSectionsClickable(false);
    down->setSectionsClickable(false);
    down->setDefaultSectionSize(twipsToPixels(defaultRowHeight_));
    down->setMinimumSectionSize(1);
    across->setMinimumSectionSize(0);
    auto* bandedPaint = new BandedScrollBarPaint(this);
    verticalScrollBar()->installEventFilter(bandedPaint);
    horizontalScrollBar()->installEventFilter(bandedPaint);
    // Installed last, so it sees the scroll bars' events first.
    for (QWidget* part : std::initializer_list<QWidget*>{across, down, verticalScrollBar(), horizontalScrollBar()})
        part->installEventFilter(this);
    viewReady_ = true;
}

void FlexGrid::ensureView() const {
    auto* self = const_cast<FlexGrid*>(this);
    if (!viewReady_) self->setUpView();
    if (viewStale_) self->rebuildView();
}

bool FlexGrid::event(QEvent* e) {
    if (e->type() == catchUpEvent()) {
        endWait();
        return true;
    }
    if (e->type() == layOutAgainEvent()) {
        if (!waiting_) updateGeometries();  // else it is laid out as the wait ends
        return true;
    }
    if (e->type() == QEvent::Show && viewStale_) {
        // Set up as the grid is shown, the view is laid out for showing before it scrolls to
        // its current cell, as a view set up while hidden is.
        const bool autoScroll = hasAutoScroll();
        setAutoScroll(false);
        ensureView();
        setAutoScroll(autoScroll);
        QTableView::doItemsLayout();
        const QModelIndex current = QTableView::currentIndex();
        if (autoScroll && current.isValid()) scrollTo(current);
    } else {
        endWait();
    }
    return Control<QTableView>::event(e);
}

bool FlexGrid::viewportEvent(QEvent* e) {
    endWait();
    return Control<QTableView>::viewportEvent(e);
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* e) {
    // The headers and scroll bars show the view's shape as well.
    if (watched != this) endWait();
    return Control<QTableView>::eventFilter(watched, e);
}

QAbstractItemModel* FlexGrid::model() const {
    ensureView();
    return QTableView::model();
}
QItemSelectionModel* FlexGrid::selectionModel() const {
    ensureView();
    return QTableView::selectionModel();
}
QHeaderView* FlexGrid::horizontalHeader() const {
    ensureView();
    return QTableView::horizontalHeader();
}
QHeaderView* FlexGrid::verticalHeader() const {
    ensureView();
    return QTableView::verticalHeader();
}
int FlexGrid::columnWidth(int column) const {
    ensureView();
    return QTableView::columnWidth(column);
}
int FlexGrid::rowHeight(int row) const {
    ensureView();
    return QTableView::rowHeight(row);
}
bool FlexGrid::isColumnHidden(int column) const {
    ensureView();
    return QTableView::isColumnHidden(column);
}

void FlexGrid::checkRow(int r, long err) const {
    if (r < 0 || r >= Rows()) {
        if (err == 381) vb::raise(381, "Subscript out of range");
        vb::raise(30009, "Invalid Row value");
    }
}
void FlexGrid::checkCol(int c, long err) const {
    if (c < 0 || c >= cols_) {
        if (err == 381) vb::raise(381, "Subscript out of range");
        vb::raise(30010, "Invalid Col value");
    }
}

int FlexGrid::alignmentOf(int r, int c) const {
    const int own = rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].align;
    if (own >= 0) return own;
    if ((r < fixedRows_ || c < fixedCols_) && fixedAlign_[static_cast<size_t>(c)] >= 0)
        return fixedAlign_[static_cast<size_t>(c)];
    return colAlign_[static_cast<size_t>(c)];
}

bool FlexGrid::cellBare(const QModelIndex& i) const {
    const int r = i.row() + headerRows(), c = i.column() + headerCols();
    if (r < 0 || r >= Rows() || c < 0 || c >= cols_) return false;
    // Fixed cells past the headers have the button colour.
    return r >= fixedRows_ && c >= fixedCols_ && rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].text.isEmpty();
}

void FlexGrid::rebuild() {
    if (!viewReady_) {
        viewStale_ = true;
        return;
    }
    // Rebuilt at once, the view would show the current cell now: when that would scroll it,
    // the view is rebuilt here as it would have been, scrolled to the cell.
    if (waiting_) {
        if (!syncLeavesViewInPlace(row_, col_, headerRows(), headerCols(), cols_)) {
            waiting_ = false;
            rebuildView();
        }
        return;
    }
    // A shown view that is not scrolled waits for the rest of a change of shape made of
    // several steps: it is rebuilt once, before the grid next handles an event (a paint, a
    // layout) or is asked about its view. The event posted here reaches the grid ahead of
    // the window's next paint. Any other view is rebuilt at once.
    if (!waits_ || !isVisible() || verticalScrollBar()->value() != 0 || horizontalScrollBar()->value() != 0) {
        rebuildView();
        return;
    }
    beginWait();
    if (!syncLeavesViewInPlace(row_, col_, headerRows(), headerCols(), cols_)) {
        waiting_ = false;
        headingsUntold_ = false;
        rebuildView();
        return;
    }
    QCoreApplication::postEvent(this, new QEvent(catchUpEvent()));
}

void FlexGrid::beginWait() {
    waiting_ = true;
    headingsUntold_ = true;
    viewStale_ = true;
    headingSizesKept_ = true;
    // The room the cells have in the view as it stands, less scroll bars that may come, and
    // a heading's margin (an empty heading measures one margin less than a blank one).
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    waitRoom_ = QSize(viewport()->width() - (verticalScrollBar()->isVisible() ? 0 : bar) - margin,
                      viewport()->height() - (horizontalScrollBar()->isVisible() ? 0 : bar) - margin);
    acrossShownAtWait_ = QTableView::horizontalHeader()->isVisible();
    downShownAtWait_ = QTableView::verticalHeader()->isVisible();
}

void FlexGrid::endWait() {
    if (waiting_) ensureView();
}

bool FlexGrid::syncLeavesViewInPlace(int r, int c, int hr, int hc, int cols) const {
    if (!redraw_) return true;  // nothing is shown
    if (r < hr || c < hc || r >= Rows() || c >= cols || !headingSizesKept_) return false;
    // Headings: shown as they were when the wait began, and all empty, so that they take no
    // more room than they did.
    if (hr > 0) {
        if (!acrossShownAtWait_) return false;
        for (int i = hc; i < std::min(cols, cols_); ++i)
            if (!rows_[0].cells[static_cast<size_t>(i)].text.isEmpty()) return false;
    }
    if (hc > 0) {
        if (!downShownAtWait_) return false;
        for (int i = hr; i < Rows(); ++i)
            if (!rows_[static_cast<size_t>(i)].cells[0].text.isEmpty()) return false;
    }
    // The cell lies whole in the room the view had: showing it scrolls nothing.
    int bottom = 0;
    for (int i = hr; i <= r; ++i) {
        const int h = rows_[static_cast<size_t>(i)].height;
        bottom += twipsToPixels(h >= 0 ? h : defaultRowHeight_);
    }
    int right = 0;
    for (int i = hc; i <= c; ++i) {
        const int w = colWidth_[static_cast<size_t>(i)];
        right += w == 0 ? 0 : twipsToPixels(w > 0 ? w : 960);
    }
    return bottom <= waitRoom_.height() && right <= waitRoom_.width();
}

void FlexGrid::rebuildView() {
    // After a wait, no step of it scrolled the view (else the wait had ended there): the
    // current cell is shown where it is.
    const bool waited = waiting_;
    waiting_ = false;
    viewStale_ = false;
    if (headingsUntold_) {
        // Headings written in a wait were not told to the headers: they measure them again.
        headingsUntold_ = false;
        for (QHeaderView* h : {QTableView::horizontalHeader(), QTableView::verticalHeader()})
            if (h->count() > 0) h->headerDataChanged(h->orientation(), 0, h->count() - 1);
    }
    model_->resetAll();
    QTableView::horizontalHeader()->setVisible(headerRows() > 0);
    QTableView::verticalHeader()->setVisible(headerCols() > 0);
    if (!waited) {
        applyWidths();
        syncView();
        return;
    }
    {
        // Every width at once: the view lays its columns out again below, not on a timer of
        // its own for each that would run after the next paint and paint again. Nothing
        // scrolls here, so the scroll range may follow the widths at once; it is laid out
        // once more, as that timer would, after the steps that follow in the same go.
        const QSignalBlocker quiet(QTableView::horizontalHeader());
        applyWidths();
    }
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    syncView();
    setAutoScroll(autoScroll);
    updateGeometries();
    viewport()->update();
    QCoreApplication::postEvent(this, new QEvent(layOutAgainEvent()));
}

void FlexGrid::applyWidths() {
    const int hc = headerCols();
    for (int c = 0; c < cols_; ++c) {
        const int w = colWidth_[static_cast<size_t>(c)];
        if (c < hc) {
            if (w == 0) QTableView::verticalHeader()->setVisible(false);
            else if (w > 0) QTableView::verticalHeader()->setFixedWidth(twipsToPixels(w));
            continue;
        }
        applyWidth(c);
    }
    const int hr = headerRows();
    for (int r = 0; r < Rows(); ++r) {
        const int h = rows_[static_cast<size_t>(r)].height;
        if (h < 0) continue;
        if (r < hr) QTableView::horizontalHeader()->setFixedHeight(twipsToPixels(h));
        else QTableView::setRowHeight(r - hr, twipsToPixels(h));
    }
}

void FlexGrid::applyWidth(int c) {
    const int w = colWidth_[static_cast<size_t>(c)];
    const int mc = c - headerCols();
    setColumnHidden(mc, w == 0);
    if (w > 0) setColumnWidth(mc, twipsToPixels(w));
    else if (w < 0) setColumnWidth(mc, twipsToPixels(960));
}

void FlexGrid::setRows(int n) {
    // The fixed rows may be all there is (Rows = 1 under a heading row clears the data).
    if (n < std::max(fixedRows_, 1)) vb::raise(30009, "Invalid Row value");
    const int old = Rows();
    if (n == old) return;
    // Waiting, the rows change in the grid alone when showing the current cell after them
    // (the rows up to it stay) leaves the view in place; else the view is rebuilt first.
    if (waiting_ && !syncLeavesViewInPlace(std::min(row_, n - 1), col_, headerRows(), headerCols(), cols_)) endWait();
    const int hr = headerRows();
    const bool viewRows = (n > hr || old > hr) && !viewStale_;
    if (n > old) {
        if (viewRows) model_->beginRows(std::max(old, hr), n - 1, true);
        rows_.resize(static_cast<size_t>(n), GridRow{std::vector<Cell>(static_cast<size_t>(cols_)), -1});
        if (viewRows) model_->endInsert();
    } else {
        if (viewRows) model_->beginRows(std::max(n, hr), old - 1, false);
        rows_.resize(static_cast<size_t>(n));
        if (viewRows) model_->endRemove();
    }
    row_ = std::min(row_, n - 1);
    rowSel_ = std::min(rowSel_, n - 1);
    syncView();
}

void FlexGrid::setCols(int n) {
    if (n < fixedCols_ + 1 && !(n >= 1 && fixedCols_ == 0)) vb::raise(30010, "Invalid Col value");
    if (n == cols_) return;
    // A step that would scroll the view is taken on the view as it stands after the steps
    // before, as it would be without a wait (and so in setFixedRows, setFixedCols, setRows).
    if (waiting_ && !syncLeavesViewInPlace(row_, std::min(col_, n - 1), headerRows(), headerCols(), n)) endWait();
    cols_ = n;
    for (auto& r : rows_) r.cells.resize(static_cast<size_t>(n));
    colWidth_.resize(static_cast<size_t>(n), -1);
    colAlign_.resize(static_cast<size_t>(n), flexAlignGeneral);
    fixedAlign_.resize(static_cast<size_t>(n), -1);
    col_ = std::min(col_, n - 1);
    colSel_ = std::min(colSel_, n - 1);
    rebuild();
}

void FlexGrid::setFixedRows(int n) {
    if (n < 0 || n >= Rows()) vb::raise(380, "Invalid property value");
    if (n == fixedRows_) return;
    if (waiting_ && !syncLeavesViewInPlace(std::max(row_, n), col_, n > 0 ? 1 : 0, headerCols(), cols_)) endWait();
    fixedRows_ = n;
    // Setting fixed rows puts the current cell at the first non-fixed row if it was in them.
    if (row_ < n) row_ = rowSel_ = n;
    rebuild();
}

void FlexGrid::setFixedCols(int n) {
    if (n < 0 || n >= cols_) vb::raise(380, "Invalid property value");
    if (n == fixedCols_) return;
    if (waiting_ && !syncLeavesViewInPlace(row_, std::max(col_, n), headerRows(), n > 0 ? 1 : 0, cols_)) endWait();
    fixedCols_ = n;
    if (col_ < n) col_ = colSel_ = n;
    rebuild();
}

void FlexGrid::moveTo(int r, int c, bool extend) {
    endWait();
    const int oldR = row_, oldC = col_, oldRS = rowSel_, oldCS = colSel_;
    const bool cellMoves = r != row_ || c != col_;
    if (!extend && cellMoves && LeaveCell) LeaveCell();
    if (extend) {
        rowSel_ = r;
        colSel_ = c;
    } else {
        row_ = rowSel_ = r;
        col_ = colSel_ = c;
        if (selectionMode_ == flexSelectionByRow) {
            col_ = fixedCols_ < cols_ ? std::max(col_, fixedCols_) : col_;
            colSel_ = cols_ - 1;
        }
    }
    syncView();
    if (!extend && cellMoves) {
        if (EnterCell) EnterCell();
        if (RowColChange) RowColChange();
    }
    if ((rowSel_ != oldRS || colSel_ != oldCS || (cellMoves && !extend)) && SelChange) SelChange();
    (void)oldR;
    (void)oldC;
}

void FlexGrid::setRow(int r) {
    checkRow(r, 30009);
    if (r == row_) {
        if (rowSel_ != r) endWait();
        // Setting the same row still collapses the selection to it.
        if (rowSel_ != r) {
            rowSel_ = r;
            syncView();
            if (SelChange) SelChange();
        }
        return;
    }
    moveTo(r, col_, false);
    // Col keeps its selection end when only the row is set.
}

void FlexGrid::setCol(int c) {
    checkCol(c, 30010);
    if (c == col_) {
        if (colSel_ != c) endWait();
        if (colSel_ != c) {
            colSel_ = c;
            syncView();
            if (SelChange) SelChange();
        }
        return;
    }
    const int keepRowSel = rowSel_;
    moveTo(row_, c, false);
    // Setting Col leaves RowSel as it was (and Row likewise leaves ColSel) only when
    // the other is set afterwards; the original collapses both, as moveTo does.
    (void)keepRowSel;
}

void FlexGrid::setRowSel(int r) {
    checkRow(r, 30009);
    if (r == rowSel_) return;
    endWait();
    rowSel_ = r;
    syncView();
    if (SelChange) SelChange();
}

void FlexGrid::setColSel(int c) {
    checkCol(c, 30010);
    if (c == colSel_) return;
    endWait();
    colSel_ = c;
    syncView();
    if (SelChange) SelChange();
}

int FlexGrid::TopRow() const {
    ensureView();
    const int top = rowAt(0);
    return std::max(fixedRows_, (top < 0 ? 0 : top) + headerRows());
}

void FlexGrid::setTopRow(int r) {
    checkRow(r, 30009);
    ensureView();
    const int mr = std::max(0, r - headerRows());
    if (mr < model_->rowCount()) verticalScrollBar()->setValue(mr);
}

int FlexGrid::LeftCol() const {
    ensureView();
    const int left = columnAt(0);
    return std::max(fixedCols_, (left < 0 ? 0 : left) + headerCols());
}

void FlexGrid::setLeftCol(int c) {
    checkCol(c, 30010);
    ensureView();
    const int mc = std::max(0, c - headerCols());
    if (mc < model_->columnCount()) horizontalScrollBar()->setValue(columnViewportPosition(mc) + horizontalOffset());
}

std::string FlexGrid::Text() const { return TextMatrix(row_, col_); }

void FlexGrid::setText(const std::string& s) {
    if (fillStyle_ == flexFillRepeat) {
        const QString t = QString::fromStdString(s);
        const int r0 = std::min(row_, rowSel_), r1 = std::max(row_, rowSel_);
        const int c0 = std::min(col_, colSel_), c1 = std::max(col_, colSel_);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].text = t;
                cellChanged(r, c);
            }
        return;
    }
    setTextMatrix(row_, col_, s);
}

std::string FlexGrid::TextMatrix(int r, int c) const {
    checkRow(r, 381);
    checkCol(c, 381);
    return rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].text.toStdString();
}

void FlexGrid::setTextMatrix(int r, int c, const std::string& s) {
    checkRow(r, 381);
    checkCol(c, 381);
    rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].text = QString::fromStdString(s);
    cellChanged(r, c);
}

void FlexGrid::cellChanged(int r, int c) {
    if (redraw_ && !viewStale_) model_->cellChanged(r, c);
}

void FlexGrid::AddItem(const std::string& item, int index) {
    if (index == -1) index = Rows();
    if (index < 0 || index > Rows()) vb::raise(381, "Subscript out of range");
    endWait();
    GridRow row{std::vector<Cell>(static_cast<size_t>(cols_)), -1};
    const QStringList parts = QString::fromStdString(item).split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size() && i < cols_; ++i) row.cells[static_cast<size_t>(i)].text = parts[i];
    const bool inView = index >= headerRows();
    const bool tell = inView && !viewStale_;
    if (tell) model_->beginInsert(index);
    rows_.insert(rows_.begin() + index, std::move(row));
    if (tell) model_->endInsert();
    if (!inView) rebuild();
    syncView();
}

void FlexGrid::RemoveItem(int index) {
    if (index < 0 || index >= Rows()) vb::raise(381, "Subscript out of range");
    if (index >= fixedRows_ && Rows() - fixedRows_ <= 1) vb::raise(30015, "Cannot remove last non-fixed row");
    if (index < fixedRows_ && Rows() <= 1) vb::raise(30015, "Cannot remove last non-fixed row");
    endWait();
    const bool inView = index >= headerRows();
    const bool tell = inView && !viewStale_;
    if (tell) model_->beginRemove(index);
    rows_.erase(rows_.begin() + index);
    if (tell) model_->endRemove();
    if (!inView) rebuild();
    // The current row keeps its number (the row that followed the removed one), or
    // becomes the new last row.
    row_ = std::min(row_, Rows() - 1);
    rowSel_ = std::min(rowSel_, Rows() - 1);
    syncView();
}

void FlexGrid::Clear() {
    for (auto& r : rows_)
        for (auto& c : r.cells) c.text.clear();
    if (redraw_ && !viewStale_) model_->changedAll();
}

void FlexGrid::widenColumnFor(int c, const std::string& text) {
    checkCol(c, 381);
    // The style keeps a margin on both sides of a cell's text, and the grid line takes a
    // pixel; text is laid out at fractional widths.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const double advance = QFontMetricsF(font()).horizontalAdvance(QString::fromStdString(text));
    const int needed = static_cast<int>(std::ceil(advance)) + 2 * margin + (showGrid() ? 1 : 0);
    if (twipsToPixels(ColWidth(c)) < needed) setColWidth(c, pixelsToTwips(needed));
}

int FlexGrid::ColWidth(int c) const {
    checkCol(c, 381);
    const int w = colWidth_[static_cast<size_t>(c)];
    return w >= 0 ? w : 960;
}

void FlexGrid::setColWidth(int c, double twips) {
    const int w = static_cast<int>(std::lround(twips));
    // A heading column's width reaches the view at once, as it does outside a wait.
    if (c < headerCols()) endWait();
    if (c <= 0) headingSizesKept_ = false;
    if (c == -1) {
        std::fill(colWidth_.begin(), colWidth_.end(), w);
    } else {
        checkCol(c, 381);
        colWidth_[static_cast<size_t>(c)] = w;
        // A data column's width changes that column alone: the others stand as applied (a
        // grid of a hundred columns set one by one would otherwise apply every width each time).
        if (c >= headerCols()) {
            if (!viewStale_) applyWidth(c);
            return;
        }
    }
    if (!viewStale_) applyWidths();
}

int FlexGrid::RowHeight(int r) const {
    checkRow(r, 381);
    const int h = rows_[static_cast<size_t>(r)].height;
    return h >= 0 ? h : 240;
}

void FlexGrid::setRowHeight(int r, double twips) {
    const int h = static_cast<int>(std::lround(twips));
    // A heading row's height reaches the view at once, as it does outside a wait.
    if (r < headerRows()) endWait();
    if (r <= 0) headingSizesKept_ = false;
    auto apply = [this, h](int row) {
        rows_[static_cast<size_t>(row)].height = h;
        if (viewStale_) return;  // applied as the view is rebuilt
        if (row < headerRows()) QTableView::horizontalHeader()->setFixedHeight(twipsToPixels(h));
        else QTableView::setRowHeight(row - headerRows(), twipsToPixels(h));
    };
    if (r == -1) {
        for (int i = 0; i < Rows(); ++i) apply(i);
        defaultRowHeight_ = h;
        if (viewReady_) QTableView::verticalHeader()->setDefaultSectionSize(twipsToPixels(h));
        return;
    }
    checkRow(r, 381);
    apply(r);
}

int FlexGrid::ColAlignment(int c) const {
    checkCol(c, 381);
    return colAlign_[static_cast<size_t>(c)];
}

void FlexGrid::setColAlignment(int c, int a) {
    if (a < 0 || a > 9) vb::raise(380, "Invalid property value");
    if (c == -1) std::fill(colAlign_.begin(), colAlign_.end(), a);
    else {
        checkCol(c, 381);
        colAlign_[static_cast<size_t>(c)] = a;
    }
    if (redraw_ && !viewStale_) model_->changedAll();
}

int FlexGrid::FixedAlignment(int c) const {
    checkCol(c, 381);
    const int a = fixedAlign_[static_cast<size_t>(c)];
    return a >= 0 ? a : colAlign_[static_cast<size_t>(c)];
}

void FlexGrid::setFixedAlignment(int c, int a) {
    if (a < 0 || a > 9) vb::raise(380, "Invalid property value");
    if (c == -1) std::fill(fixedAlign_.begin(), fixedAlign_.end(), a);
    else {
        checkCol(c, 381);
        fixedAlign_[static_cast<size_t>(c)] = a;
    }
    if (redraw_ && !viewStale_) model_->changedAll();
}

int FlexGrid::CellAlignment() const { return alignmentOf(row_, col_); }

void FlexGrid::setCellAlignment(int a) {
    if (a < 0 || a > 9) vb::raise(380, "Invalid property value");
    int r0 = row_, r1 = row_, c0 = col_, c1 = col_;
    if (fillStyle_ == flexFillRepeat) {
        r0 = std::min(row_, rowSel_);
        r1 = std::max(row_, rowSel_);
        c0 = std::min(col_, colSel_);
        c1 = std::max(col_, colSel_);
    }
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].align = a;
            cellChanged(r, c);
        }
}

namespace {
int toTwips(int px) { return static_cast<int>(pixelsToTwips(px)); }
}  // namespace

int FlexGrid::CellLeft() const {
    ensureView();
    const int mc = col_ - headerCols();
    const int x = mc < 0 ? 0 : columnViewportPosition(mc) + viewport()->x();
    return toTwips(x);
}
int FlexGrid::CellTop() const {
    ensureView();
    const int mr = row_ - headerRows();
    const int y = mr < 0 ? 0 : rowViewportPosition(mr) + viewport()->y();
    return toTwips(y);
}
int FlexGrid::CellWidth() const {
    ensureView();
    const int mc = col_ - headerCols();
    return toTwips(mc < 0 ? verticalHeader()->width() : columnWidth(mc));
}
int FlexGrid::CellHeight() const {
    ensureView();
    const int mr = row_ - headerRows();
    return toTwips(mr < 0 ? horizontalHeader()->height() : rowHeight(mr));
}

void FlexGrid::setHighLight(int h) {
    endWait();
    highLight_ = h;
    syncView();
}

void FlexGrid::setRedraw(bool on) {
    if (on == redraw_) return;
    if (on) endWait();
    redraw_ = on;
    viewport()->setUpdatesEnabled(on);
    if (!on || viewStale_) return;  // a view not yet set up shows the cells as it is
    model_->changedAll();
    syncView();
}

// Shows the current cell and the selection in the view.
void FlexGrid::syncView() {
    if (!redraw_ || viewStale_) return;
    const int hr = headerRows(), hc = headerCols();
    const int r0 = std::max(std::min(row_, rowSel_), fixedRows_) - hr;
    const int r1 = std::max(row_, rowSel_) - hr;
    const int c0 = std::max(std::min(col_, colSel_), fixedCols_) - hc;
    const int c1 = std::max(col_, colSel_) - hc;
    QItemSelection sel;
    if (highLight_ != flexHighlightNever && r0 <= r1 && c0 <= c1 && r1 >= 0 && c1 >= 0)
        sel.select(model_->index(std::max(r0, 0), std::max(c0, 0)), model_->index(r1, c1));
    QTableView::selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    const int mr = row_ - hr, mc = col_ - hc;
    if (mr >= 0 && mc >= 0 && mr < model_->rowCount() && mc < model_->columnCount())
        QTableView::selectionModel()->setCurrentIndex(model_->index(mr, mc), QItemSelectionModel::NoUpdate);
}

bool FlexGrid::cellAt(const QPoint& p, int& r, int& c) const {
    ensureView();
    const int mr = rowAt(p.y()), mc = columnAt(p.x());
    if (mr < 0 || mc < 0) return false;
    r = mr + headerRows();
    c = mc + headerCols();
    return true;
}

void FlexGrid::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    int r = 0, c = 0;
    const bool onCell = cellAt(e->pos(), r, c);
    if (onCell) {
        mouseRow_ = r;
        mouseCol_ = c;
    }
    if (MouseDown)
        MouseDown(buttonOf(e->button()), shiftOfModifiers(e->modifiers()), pixelsToTwips(e->pos().x()),
                  pixelsToTwips(e->pos().y()));
    if (onCell && e->button() == Qt::LeftButton) {
        moveTo(r, c, (e->modifiers() & Qt::ShiftModifier) != 0);
        dragging_ = true;
    }
    e->accept();
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e) {
    int r = 0, c = 0;
    if (!cellAt(e->pos(), r, c)) return;
    mouseRow_ = r;
    mouseCol_ = c;
    if (dragging_ && (e->buttons() & Qt::LeftButton) && (r != rowSel_ || c != colSel_)) moveTo(r, c, true);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasDragging = dragging_;
    dragging_ = false;
    if (MouseUp)
        MouseUp(buttonOf(e->button()), shiftOfModifiers(e->modifiers()), pixelsToTwips(e->pos().x()),
                pixelsToTwips(e->pos().y()));
    if (wasDragging && e->button() == Qt::LeftButton && Click) Click();
    e->accept();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    int r = 0, c = 0;
    if (cellAt(e->pos(), r, c) && e->button() == Qt::LeftButton) {
        dragging_ = true;  // the release that follows raises Click
        if (DblClick) DblClick();
    }
    e->accept();
}

bool FlexGrid::NumberCol(int c) const {
    return std::find(numberCols_.begin(), numberCols_.end(), c) != numberCols_.end();
}

void FlexGrid::keyPressEvent(QKeyEvent* e) {
    // The grid has no editor: a paste raises KeyPress for each character of the clipboard's
    // first field, and the form's key rule puts it in the cell (or leaves it out).
    detail::dispatchKey(this, e, KeyDown, KeyPress, [this](int& a) { filterKey(a); },
                        [this](QKeyEvent* ev) { navigate(ev); }, [](const QString&) {});
}

// Arrow, page, Home and End keys move the current cell within the non-fixed cells;
// with Shift they move the selection's end.
void FlexGrid::navigate(QKeyEvent* e) {
    ensureView();
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    const int fromR = extend ? rowSel_ : row_;
    const int fromC = extend ? colSel_ : col_;
    int r = fromR, c = fromC;
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0) > 0 ? rowHeight(0) : 16) - 1);
    switch (e->key()) {
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    case Qt::Key_PageUp: r -= page; break;
    case Qt::Key_PageDown: r += page; break;
    case Qt::Key_Home:
        if (e->modifiers() & Qt::ControlModifier) r = fixedRows_;
        c = fixedCols_;
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) r = Rows() - 1;
        c = cols_ - 1;
        break;
    default: e->ignore(); return;
    }
    r = std::clamp(r, std::min(fixedRows_, Rows() - 1), Rows() - 1);
    c = std::clamp(c, std::min(fixedCols_, cols_ - 1), cols_ - 1);
    // Hidden columns are stepped over.
    if (c != fromC) {
        const int step = c > fromC ? 1 : -1;
        while (c >= fixedCols_ && c < cols_ && colWidth_[static_cast<size_t>(c)] == 0) c += step;
        if (c < fixedCols_ || c >= cols_) c = fromC;
    }
    e->accept();
    if (r == fromR && c == fromC) return;
    moveTo(r, c, extend);
    const int mr = r - headerRows(), mc = c - headerCols();
    if (mr >= 0 && mc >= 0) scrollTo(model_->index(mr, mc));
}

}  // namespace ui
