/*
 * Keeps workbooks in memory and lets callers read, write, format and copy them through cell
 * ranges, in the manner of a spreadsheet's object model. An address text becomes an Area, a Range
 * works through that area cell by cell, and the worksheet keeps for each row a sorted list of
 * values and a shared list of interned styles. Column lefts, row tops and the merge index are
 * caches filled when first asked for, so code that changes widths, heights or merges has to drop
 * them. The application owns the books, the books own their sheets, and copy and paste pass
 * through the application's one clipboard.
 */
#include "sheet/Sheet.h"

#include "sheet/Chart.h"
#include "sheet/NumberFormat.h"
#include "vb/Error.h"
#include "vb/Memory.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace sheet {

namespace {

// Rows and columns count from 1, so these are also the last valid numbers. An area reaching from 1
// to such a limit stands for whole columns or whole rows.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// Being noreturn, it can end a function that has to return a reference, such as shape() or
// chartObject(), without a dummy return.
[[noreturn]] void fail(const std::string& text) { throw vb::Error(kAppError, text, "sheet"); }

// Reads the letters as base 26 with digits 1 to 26 and no zero: "AB" gives 1 * 26 + 2 = 28, and
// "XFD" gives 16384, the last column. The limit is tested after each letter, so n cannot overflow
// however long the text is. No letters give 0.
int columnNumber(const std::string& letters) {
    int n = 0;
    for (char c : letters) {
        n = n * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
        if (n > kMaxCols) return -1;
    }
    return n;
}

// One side of an address: column letters, row digits, or both (dollar signs ignored).
struct Ref {
    int row = 0, col = 0;
};
// A side that is left out keeps its 0 in r, and parseAddress tells rows, columns and cells apart
// by these zeros. When false is returned, r may already be partly filled.
bool parseRef(std::string s, Ref& r) {
    s.erase(std::remove(s.begin(), s.end(), '$'), s.end());
    size_t i = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    std::string letters = s.substr(0, i), digits = s.substr(i);
    if (letters.size() > 3) return false;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (letters.empty() && digits.empty()) return false;
    if (!letters.empty()) {
        r.col = columnNumber(letters);
        if (r.col < 1) return false;
    }
    if (!digits.empty()) {
        // Seven digits are enough for the last row, 1048576, and keep std::stoi within the range
        // of int.
        if (digits.size() > 7) return false;
        r.row = std::stoi(digits);
        if (r.row < 1 || r.row > kMaxRows) return false;
    }
    return true;
}

// Both tests go by the bounds alone, so "A5:XFD5" counts as a whole row just as "5:5" does.
bool wholeRows(const Area& a) { return a.col1 == 1 && a.col2 == kMaxCols; }
bool wholeColumns(const Area& a) { return a.row1 == 1 && a.row2 == kMaxRows; }

PdfFileQuestion& pdfQuestion() {
    static PdfFileQuestion q;
    return q;
}
// The slot holds a plain pointer and never deletes it. Whoever sets a service keeps it alive while
// it is set; nullptr means there is none.
OutputService*& serviceSlot() {
    static OutputService* s = nullptr;
    return s;
}

}  // namespace

const char* const kPdfPrinterName = "RAVO PDF";
const char* const kPdfPrinterPort = "PDF:";

void setPdfFileQuestion(PdfFileQuestion q) { pdfQuestion() = std::move(q); }
const PdfFileQuestion& pdfFileQuestion() { return pdfQuestion(); }
void setOutputService(OutputService* s) { serviceSlot() = s; }
OutputService* outputService() { return serviceSlot(); }

// The built-in printer stands first, so a search from the front, as in setActivePrinter, meets it
// before a service's printer of the same name. Without a service it is the only entry.
std::vector<std::pair<std::string, std::string>> installedPrinters() {
    std::vector<std::pair<std::string, std::string>> out{{kPdfPrinterName, kPdfPrinterPort}};
    if (OutputService* s = outputService())
        for (auto& p : s->printers()) out.push_back(p);
    return out;
}

// The corners may come in any order: "B3:A1" gives rows 1 to 3 and columns 1 to 2. Both sides must
// be of one sort, so "A1:B" is refused, and so is a second colon, because it ends up among the
// digits of the right side.
Area parseAddress(const std::string& address) {
    std::string a;
    for (char c : address)
        if (c != ' ') a += c;
    size_t colon = a.find(':');
    Ref r1, r2;
    if (!parseRef(a.substr(0, colon), r1) ||
        (colon != std::string::npos && !parseRef(a.substr(colon + 1), r2)))
        fail("'Range' メソッドは失敗しました: 参照 '" + address + "' が正しくありません。");
    // A single reference is treated as a range from itself to itself. That makes "5" the whole row
    // 5 and "C" the whole column C.
    if (colon == std::string::npos) r2 = r1;
    Area out;
    bool rowsOnly = r1.col == 0 && r2.col == 0 && r1.row && r2.row;
    bool colsOnly = r1.row == 0 && r2.row == 0 && r1.col && r2.col;
    if (rowsOnly) {
        out = {std::min(r1.row, r2.row), 1, std::max(r1.row, r2.row), kMaxCols};
    } else if (colsOnly) {
        out = {1, std::min(r1.col, r2.col), kMaxRows, std::max(r1.col, r2.col)};
    } else if (r1.row && r1.col && r2.row && r2.col) {
        out = {std::min(r1.row, r2.row), std::min(r1.col, r2.col), std::max(r1.row, r2.row), std::max(r1.col, r2.col)};
    } else {
        fail("'Range' メソッドは失敗しました: 参照 '" + address + "' が正しくありません。");
    }
    return out;
}

// The inverse of columnNumber, built from the last letter to the first. Taking 1 off before each
// division makes up for the missing zero digit: 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A",
// together "AB". Zero or a negative column gives an empty text.
std::string columnLetters(int column) {
    std::string s;
    while (column > 0) {
        int m = (column - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + m));
        column = (column - 1) / 26;
    }
    return s;
}

std::string cellAddress(int row, int column) { return columnLetters(column) + std::to_string(row); }

// Width and height in points, upright. A paper size not listed here is treated as A4.
std::pair<double, double> paperPoints(int paperSize) {
    switch (paperSize) {
    case xlPaperA3: return {841.89, 1190.55};
    case xlPaperA5: return {419.53, 595.28};
    case xlPaperB4: return {728.50, 1031.81};
    case xlPaperB5: return {515.91, 728.50};
    case xlPaperLetter: return {612, 792};
    default: return {595.28, 841.89};
    }
}

namespace {

// Equal styles must give equal hashes, so a field may be mixed in only if the comparison of Style
// looks at it too. The order of mixing counts: a line on the left hashes differently from the same
// line on the right.
struct StyleHash {
    static void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
    static void mix(std::size_t& h, const Border& b) {
        mix(h, static_cast<std::size_t>(b.lineStyle));
        mix(h, static_cast<std::size_t>(b.weight));
        mix(h, static_cast<std::size_t>(b.colorIndex));
    }
    std::size_t operator()(const Style& s) const {
        std::size_t h = std::hash<std::string>()(s.numberFormat);
        for (int v : {s.horizontalAlignment, s.verticalAlignment, s.orientation, s.interiorColorIndex,
                      s.font.colorIndex, int(s.wrapText), int(s.shrinkToFit), int(s.identifier), int(s.font.bold), int(s.font.italic),
                      int(s.font.underline)})
            mix(h, static_cast<std::size_t>(v));
        mix(h, std::hash<std::string>()(s.font.name));
        mix(h, std::hash<double>()(s.font.size));
        for (const Border* b : {&s.left, &s.top, &s.bottom, &s.right, &s.diagonalDown, &s.diagonalUp}) mix(h, *b);
        return h;
    }
};

}  // namespace

// Equal styles get the same address, which lets the row lists compare and hash styles as plain
// pointers. The lock covers the lookup and the insertion together, since threads filling different
// sheets share this one set.
const Style* internStyle(const Style& style) {
    // Never freed: a node set keeps every style at its address for the process.
    static std::mutex lock;
    static auto* styles = new std::unordered_set<Style, StyleHash>();
    std::lock_guard<std::mutex> guard(lock);
    return &*styles->insert(style).first;
}

// With an original width of 100 and a present width of 50, a factor of 0.5 gives 50 relative to
// the original and 25 otherwise. The original size is left alone, so scaling relative to it does
// not add up over several calls.
void Shape::scaleWidth(double factor, bool relativeToOriginal) {
    width = (relativeToOriginal ? originalWidth : width) * factor;
}
void Shape::scaleHeight(double factor, bool relativeToOriginal) {
    height = (relativeToOriginal ? originalHeight : height) * factor;
}

// ---------------------------------------------------------------- Worksheet

Worksheet::Worksheet(Workbook* book, std::string name) : book_(book), name_(std::move(name)) {}

Range Worksheet::range(const std::string& address) { return Range(this, parseAddress(address)); }
Range Worksheet::cells(int row, int column) {
    if (row < 1 || column < 1 || row > kMaxRows || column > kMaxCols) fail("'Cells' メソッドは失敗しました。");
    return Range(this, Area{row, column, row, column});
}
Range Worksheet::rows(int first, int last) { return Range(this, Area{first, 1, last, kMaxCols}); }

// Clearing the selection makes SelectedSheets fall back to this active sheet. Unlike Select, it
// also brings the book to the front of the application.
void Worksheet::Activate() {
    book_->active_ = this;
    book_->selected_.clear();
    book_->Activate();
}
void Worksheet::Select() {
    book_->active_ = this;
    book_->selected_ = {this};
}

// Puts a copy of the sheet into a new book as its only sheet, and that book becomes the active
// one. The source book and its own active sheet stay as they are.
Worksheet& Worksheet::Copy() {
    Application* app = book_->app_;
    Workbook& nb = app->addWorkbook();
    auto copy = std::make_unique<Worksheet>(*this);
    // The copied sheet still points at the source book. Without this line its clipboard access and
    // Activate would go through the wrong owner.
    copy->book_ = &nb;
    Worksheet& ref = *copy;
    // This destroys the blank sheet addWorkbook made, to which nb.active_ still points, so active_
    // must be set again before anyone asks for the active sheet.
    nb.sheets_.clear();
    nb.sheets_.push_back(std::move(copy));
    nb.active_ = &ref;
    nb.selected_.clear();
    nb.Activate();
    return ref;
}

namespace {

// The first value entry of a row at or after a column.
template <class Values>
auto valueAt(Values& values, int column) {
    // A binary search, which relies on the values of a row being sorted by column with at most one
    // entry each. Whatever adds entries has to keep that order.
    return std::lower_bound(values.begin(), values.end(), column,
                            [](const PackedValue& v, int c) { return v.column() < c; });
}

}  // namespace

// ---- the shared style lists of rows

struct Worksheet::RowStyles::Shared {
    // Entry k belongs to column k + 1, and nullptr means the standard style. The content must not
    // change once the list is in the set, as it is the key it is found by.
    std::vector<const Style*> styles;  // the last one not nullptr
    std::size_t hash = 0;
    // The set hands out const pointers, yet the count has to change; mutable allows it, and the
    // count plays no part in hash or comparison. It is read and written only under lock().
    mutable std::size_t rows = 0;      // rows holding the list

    struct Hash {
        std::size_t operator()(const Shared* s) const { return s->hash; }
    };
    struct Equal {
        bool operator()(const Shared* a, const Shared* b) const { return a->styles == b->styles; }
    };
    using Set = std::unordered_set<const Shared*, Hash, Equal>;
    // The lists in use, by content; a list goes with the last row that holds it. Never
    // destroyed, so a sheet destroyed at exit still finds them.
    static std::mutex& lock() {
        static auto* m = new std::mutex();
        return *m;
    }
    static Set& all() {
        static auto* lists = new Set();
        return *lists;
    }
};

Worksheet::RowStyles::RowStyles(const RowStyles& o) : p_(o.p_) {
    if (!p_) return;
    std::lock_guard<std::mutex> guard(Shared::lock());
    ++p_->rows;
}

// The last row to let go removes the list. It must leave the set before it is deleted, because
// erase() reads its hash and content to find it.
Worksheet::RowStyles::~RowStyles() {
    if (!p_) return;
    std::lock_guard<std::mutex> guard(Shared::lock());
    if (--p_->rows > 0) return;
    Shared::all().erase(p_);
    delete p_;
}

// Finds or makes the shared list for these styles. Trailing nullptrs go first, so that {a,
// nullptr} and {a} share one list and size() tells the last styled column. If nothing is left, the
// row holds no list at all.
Worksheet::RowStyles Worksheet::RowStyles::of(std::vector<const Style*> styles) {
    while (!styles.empty() && !styles.back()) styles.pop_back();
    if (styles.empty()) return RowStyles();
    Shared probe;
    probe.hash = styles.size();
    for (const Style* st : styles)
        probe.hash ^= std::hash<const Style*>()(st) + 0x9e3779b97f4a7c15ULL + (probe.hash << 6) + (probe.hash >> 2);
    probe.styles = std::move(styles);
    // Lookup and counting happen under one lock. Otherwise another thread could drop the last
    // holder of the list just found and delete it before it is counted here.
    std::lock_guard<std::mutex> guard(Shared::lock());
    Shared::Set& lists = Shared::all();
    if (auto it = lists.find(&probe); it != lists.end()) {
        ++(*it)->rows;
        return RowStyles(*it);
    }
    // The count starts at 1 for the row style returned below, whose destructor takes it off again.
    auto* made = new Shared{std::move(probe.styles), probe.hash, 1};
    lists.insert(made);
    return RowStyles(made);
}

const Style* Worksheet::RowStyles::at(int column) const {
    return p_ && column >= 1 && column <= static_cast<int>(p_->styles.size()) ? p_->styles[static_cast<size_t>(column - 1)]
                                                                               : nullptr;
}

int Worksheet::RowStyles::size() const { return p_ ? static_cast<int>(p_->styles.size()) : 0; }

// Shared lists are never edited in place, since other rows may hold them: the list is copied,
// changed and looked up anew. Setting column 5 on a list of two fills columns 3 and 4 with
// nullptr. The column must be 1 or more.
Worksheet::RowStyles Worksheet::RowStyles::with(int column, const Style* style) const {
    std::vector<const Style*> styles = p_ ? p_->styles : std::vector<const Style*>();
    if (column > static_cast<int>(styles.size())) styles.resize(static_cast<size_t>(column), nullptr);
    styles[static_cast<size_t>(column - 1)] = style;
    return of(std::move(styles));
}

// Columns beyond the end of the list have no style to clear, so col2 may be far larger than the
// list, as it is for whole rows.
Worksheet::RowStyles Worksheet::RowStyles::cleared(int col1, int col2) const {
    if (!p_) return RowStyles();
    std::vector<const Style*> styles = p_->styles;
    const int last = std::min(col2, static_cast<int>(styles.size()));
    for (int c = std::max(col1, 1); c <= last; ++c) styles[static_cast<size_t>(c - 1)] = nullptr;
    return of(std::move(styles));
}

// ---- rows

void Worksheet::Row::setStyle(int column, const Style* style) {
    // Returning early for an unchanged style spares the copy of the list and the global lock,
    // which counts when the same format is written again.
    if (column < 1 || styles.at(column) == style) return;
    styles = styles.with(column, style);
}

const PackedValue* Worksheet::Row::value(int column) const {
    auto it = valueAt(values, column);
    return it != values.end() && it->column() == column ? &*it : nullptr;
}

void Worksheet::Row::setValue(int column, const vb::Variant& value) {
    auto it = valueAt(values, column);
    const bool held = it != values.end() && it->column() == column;
    if (value.isEmpty()) {
        // An empty cell holds no value: thousands of pages of cells written empty cost nothing.
        if (held) values.erase(it);
        return;
    }
    if (held) {
        it->set(value);
        return;
    }
    // A row of a report holds a handful of values: its list grows two at a time rather than
    // doubling, which left a third of the room of thousands of rows unused.
    if (values.size() == values.capacity()) {
        // reserve() may move the entries and so invalidates the iterator. The position is kept as
        // an index and turned back into an iterator afterwards.
        const auto at = it - values.begin();
        values.reserve(values.size() < 16 ? values.size() + 2 : values.size() * 2);
        it = values.begin() + at;
    }
    // Inserting at the place valueAt found keeps the list sorted by column.
    values.emplace(it, column, value);
}

void Worksheet::Row::setCell(int column, const Cell& cell) {
    setStyle(column, cell.style);
    setValue(column, cell.value);
}

void Worksheet::Row::clear(int col1, int col2, bool contentsOnly) {
    // Erases from the first entry at or after col1 up to the first one past col2. INT_MAX is
    // passed on as it is, because adding 1 would overflow.
    values.erase(valueAt(values, col1), valueAt(values, col2 == INT_MAX ? col2 : col2 + 1));
    if (contentsOnly) return;
    if (std::max(col1, 1) <= std::min(col2, styles.size())) styles = styles.cleared(col1, col2);
}

bool Worksheet::Row::used() const { return lastUsedColumn() > 0; }

// Neither list needs a scan: the style list never ends in nullptr and the values are sorted, so
// the last column of each is at its end. The result is 0 for a row with neither, even if it has a
// height of its own.
int Worksheet::Row::lastUsedColumn() const {
    int last = styles.size();
    if (!values.empty()) last = std::max(last, values.back().column());
    return last;
}

// Rows are stored without gaps from row 1, so asking for row 500 creates the ones before it too.
// The row must be 1 or more. The reference should not be kept across a call that may add rows,
// since growing can move them.
Worksheet::Row& Worksheet::rowRef(int row) {
    if (row > static_cast<int>(rows_.size())) rows_.resize(static_cast<size_t>(row));
    return rows_[static_cast<size_t>(row - 1)];
}

// Returns nothing for a cell with neither value nor style of its own. Otherwise the style in the
// view may still be nullptr, which stands for the standard style.
std::optional<CellView> Worksheet::cell(int row, int column) const {
    if (row < 1 || row > static_cast<int>(rows_.size())) return std::nullopt;
    const Row& r = rows_[static_cast<size_t>(row - 1)];
    const Style* style = r.style(column);
    const PackedValue* value = r.value(column);
    if (!style && !value) return std::nullopt;
    return CellView{value ? value->value() : vb::Variant(), style};
}

bool Worksheet::holdsValue(int row, int column) const {
    return row >= 1 && row <= static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(row - 1)].value(column);
}

const Style* Worksheet::ownStyle(int row, int column) const {
    return row >= 1 && row <= static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row - 1)].style(column) : nullptr;
}

// The limits are checked here because setValueAt, where a write through the slot ends up, does not
// check them. Asking for the slot does not create the row yet; the write does.
CellSlot Worksheet::cellRef(int row, int column) {
    if (row < 1 || column < 1 || row > kMaxRows || column > kMaxCols) fail("'Cells' メソッドは失敗しました。");
    return CellSlot{{*this, row, column}};
}

CellSlot::Value& CellSlot::Value::operator=(const vb::Variant& v) {
    sheet.setValueAt(row, column, v);
    return *this;
}

void Worksheet::reserveValues(int row, int count) {
    if (row < 1 || row > kMaxRows || count <= 0) return;
    Row& r = rowRef(row);
    r.values.reserve(r.values.size() + static_cast<size_t>(count));
}

void Worksheet::setValueAt(int row, int column, const vb::Variant& value) {
    rowRef(row).setValue(column, value);
}

// The reference stays valid even when the cell gets another style later, because interned styles
// are never freed. Range::setValue depends on this.
const Style& Worksheet::styleAt(int row, int column) const {
    if (row < 1 || row > static_cast<int>(rows_.size())) return standardStyle;
    const Style* s = rows_[static_cast<size_t>(row - 1)].style(column);
    return s ? *s : standardStyle;
}

void Worksheet::setStyle(int row, int column, const Style& style) {
    Row& r = rowRef(row);
    const Style* now = r.style(column);
    if (now && *now == style) return;
    // The standard style is stored as nullptr. A cell set back to it no longer counts as used, so
    // it does not stretch lastRow or lastColumn.
    r.setStyle(column, style == standardStyle ? nullptr : internStyle(style));
}

double Worksheet::columnWidth(int column) const {
    auto it = colWidths_.find(column);
    return it == colWidths_.end() ? standardWidth : it->second;
}
void Worksheet::setColumnWidth(int column, double width) {
    if (width < 0 || width > 255) fail("ColumnWidth プロパティを設定できません。");
    colWidths_[column] = width;
    // The left edge of every column further right depends on this width, so the whole cache is
    // dropped and built again on demand.
    colLeft_.clear();
}
double Worksheet::rowHeight(int row) const {
    if (row >= 1 && row <= static_cast<int>(rows_.size())) {
        double h = rows_[static_cast<size_t>(row - 1)].height;
        if (h >= 0) return h;
    }
    return standardHeight;
}
// The row tops add up the heights above them, which is why a new height has to be followed by
// invalidateRows().
void Worksheet::setRowHeight(int row, double height) {
    if (height < 0 || height > 409) fail("RowHeight プロパティを設定できません。");
    rowRef(row).height = height;
    invalidateRows();
}

// A width of 10 gives floor(80.5) + 5 = 85 pixels, or 63.75 points. A width of 0 gives 0 without
// the padding, so a hidden column takes no room.
double Worksheet::columnWidthPoints(int column) const {
    double w = columnWidth(column);
    if (w <= 0) return 0;
    // Pixels at 96 dpi: the width in digits of the standard font (8 pixels each) and
    // 5 pixels of padding, as the application lays a column out.
    double px = std::floor(w * 8 + 0.5) + 5;
    return px * 0.75;
}

// Extends the cache only as far as the column asked for: colLeft_[k] is the left edge of column k
// + 1, so while it has n entries the next one adds the width of column n. The column must be 1 or
// more. The cache is written even though the method is const.
double Worksheet::columnLeft(int column) const {
    if (colLeft_.empty()) colLeft_.push_back(0);  // left of column 1
    while (static_cast<int>(colLeft_.size()) < column)
        colLeft_.push_back(colLeft_.back() + columnWidthPoints(static_cast<int>(colLeft_.size())));
    return colLeft_[static_cast<size_t>(column - 1)];
}

// The table has one entry more than there are stored rows, and below it each row counts with the
// standard height. With 3 stored rows n is 4, so row 6 lies at the top of row 4 plus 2 standard
// heights.
double Worksheet::rowTop(int row) const {
    if (!rowTopValid_) {
        rowTop_.assign(1, 0.0);
        for (size_t i = 0; i < rows_.size(); ++i) rowTop_.push_back(rowTop_.back() + rowHeight(static_cast<int>(i) + 1));
        rowTopValid_ = true;
    }
    int n = static_cast<int>(rowTop_.size());  // rowTop_[k] is the top of row k + 1
    if (row <= n) return rowTop_[static_cast<size_t>(row - 1)];
    return rowTop_.back() + (row - n) * standardHeight;
}

// Areas that overlap the new one are dissolved first, so a cell belongs to at most one area of the
// list. For a single cell that is all that happens. Values and styles of the covered cells are
// kept.
void Worksheet::merge(const Area& a) {
    unmerge(a);
    mergeIndexValid_ = false;
    if (a.row1 == a.row2 && a.col1 == a.col2) return;
    merges_.push_back(a);
}
// An area goes as a whole even if only one of its cells lies in a.
void Worksheet::unmerge(const Area& a) {
    mergeIndexValid_ = false;
    merges_.erase(std::remove_if(merges_.begin(), merges_.end(), [&](const Area& m) { return m.intersects(a); }),
                  merges_.end());
}
// The index keeps a lookup from running through all areas of a sheet. The returned pointer leads
// into merges_ and holds only until the merges next change.
const Area* Worksheet::mergeAt(int row, int column) const {
    if (merges_.empty()) return nullptr;
    if (!mergeIndexValid_) {
        // Counted by row, then each area's index put on its rows.
        int lastRow = 0;
        for (const Area& m : merges_) lastRow = std::max(lastRow, m.row2);
        // For an area on rows 2 to 3 and another on row 3 the counts become 0, 0, 0, 1, 2 and
        // their running sums 0, 0, 0, 1, 3. Row r then owns the entries from mergeRowStart_[r] up
        // to mergeRowStart_[r + 1]: one for row 2, two for row 3.
        mergeRowStart_.assign(static_cast<size_t>(lastRow) + 2, 0);
        for (const Area& m : merges_)
            for (int r = std::max(m.row1, 0); r <= m.row2; ++r) ++mergeRowStart_[static_cast<size_t>(r) + 1];
        for (size_t r = 1; r < mergeRowStart_.size(); ++r) mergeRowStart_[r] += mergeRowStart_[r - 1];
        mergeOnRow_.assign(mergeRowStart_.back(), 0);
        // The next free place of each row while its entries are filled in. It is a copy, because
        // the starts themselves are needed for the lookup.
        std::vector<std::uint32_t> next(mergeRowStart_.begin(), mergeRowStart_.end() - 1);
        for (size_t i = 0; i < merges_.size(); ++i)
            for (int r = std::max(merges_[i].row1, 0); r <= merges_[i].row2; ++r)
                mergeOnRow_[next[static_cast<size_t>(r)]++] = static_cast<std::uint32_t>(i);
        mergeIndexValid_ = true;
    }
    // Rows below the last merged one have no entry in the index.
    if (row < 0 || static_cast<size_t>(row) + 1 >= mergeRowStart_.size()) return nullptr;
    for (std::uint32_t k = mergeRowStart_[static_cast<size_t>(row)]; k < mergeRowStart_[static_cast<size_t>(row) + 1]; ++k)
        if (merges_[mergeOnRow_[k]].contains(row, column)) return &merges_[mergeOnRow_[k]];
    return nullptr;
}

// One counter serves all kinds: with the counter at 3, a picture and then a chart become "Picture
// 4" and "Chart 5".
std::string Worksheet::nextShapeName(const char* kind) { return std::string(kind) + " " + std::to_string(++shapeCounter_); }

Shape& Worksheet::shape(const std::string& name) {
    for (Shape& s : shapes_)
        if (s.name == name) return s;
    fail("指定した名前のアイテムが見つかりませんでした。(" + name + ")");
}

// Anchors the picture at the active cell, so callers select the target cell first. An image that
// cannot be read raises an error before a name is used up.
Shape& Worksheet::insertPicture(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    QImage img = reader.read();
    if (img.isNull()) fail("Picture クラスの Insert プロパティを取得できません。(" + path + ")");
    Shape s;
    s.kind = Shape::Kind::Picture;
    s.name = nextShapeName("Picture");
    s.row = activeRow;
    s.col = activeCol;
    // An image without a stated resolution counts as 96 dpi. At that resolution 192 pixels are 2
    // inches, or 144 points.
    double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 96 / 0.0254;
    double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 96 / 0.0254;
    s.width = s.originalWidth = img.width() / (dpmX * 0.0254) * 72.0;
    s.height = s.originalHeight = img.height() / (dpmY * 0.0254) * 72.0;
    s.image = std::move(img);
    shapes_.push_back(std::move(s));
    return shapes_.back();
}

Shape& Worksheet::addTextBox(double left, double top, double width, double height) {
    Shape s;
    s.kind = Shape::Kind::TextBox;
    s.name = nextShapeName("Text Box");
    s.width = s.originalWidth = width;
    s.height = s.originalHeight = height;
    return addAnchored(std::move(s), left, top);
}

Shape& Worksheet::addChart(double left, double top, double width, double height) {
    if (width <= 0 || height <= 0) fail("ChartObjects クラスの Add メソッドが失敗しました。");
    Shape s;
    s.kind = Shape::Kind::Chart;
    s.name = nextShapeName("Chart");
    s.width = s.originalWidth = width;
    s.height = s.originalHeight = height;
    s.chart = ChartHandle::make();
    return addAnchored(std::move(s), left, top);
}

// The index starts at 1 and counts charts alone, in the order of the shape list; pictures and text
// boxes in between are skipped.
Shape& Worksheet::chartObject(int index) {
    int n = 0;
    for (Shape& s : shapes_)
        if (s.kind == Shape::Kind::Chart && ++n == index) return s;
    fail("ChartObjects メソッドは失敗しました: インデックス " + std::to_string(index) + " のグラフがありません。");
}

int Worksheet::chartObjectCount() const {
    return static_cast<int>(std::count_if(shapes_.begin(), shapes_.end(), [](const Shape& s) { return s.kind == Shape::Kind::Chart; }));
}

// Turns a position in points into a cell and an offset from its corner. With column lefts 0, 50
// and 100, a left of 60 gives column 2 and an offset of 10, and a left of exactly 50 gives column
// 2 and an offset of 0. A negative position stays at the first cell with a negative offset.
Shape& Worksheet::addAnchored(Shape s, double left, double top) {
    // Anchor: the cell under the top-left corner.
    int c = 1;
    while (columnLeft(c + 1) <= left && c < kMaxCols) ++c;
    int r = 1;
    while (rowTop(r + 1) <= top && r < kMaxRows) ++r;
    s.row = r;
    s.col = c;
    s.dx = left - columnLeft(c);
    s.dy = top - rowTop(r);
    shapes_.push_back(std::move(s));
    return shapes_.back();
}

// The last row with a value, a style, a merged area or part of a shape, or 0 for an empty sheet. A
// row height alone does not count.
int Worksheet::lastRow() const {
    int last = 0;
    for (size_t i = rows_.size(); i > 0; --i)
        if (rows_[i - 1].used()) {
            last = static_cast<int>(i);
            break;
        }
    for (const Area& m : merges_) last = std::max(last, m.row2);
    for (const Shape& s : shapes_) {
        // The 0.01 point keeps rounding from adding a row: with rows of 20 points, a shape of 40
        // points starting at the top of row 1 ends at row 2, although its bottom touches row 3.
        double bottom = shapeTop(s) + s.height;
        int r = s.row;
        while (rowTop(r + 1) < bottom - 0.01) ++r;
        last = std::max(last, r);
    }
    return last;
}

int Worksheet::lastColumn() const {
    int last = 0;
    for (const Row& row : rows_) last = std::max(last, row.lastUsedColumn());
    for (const Area& m : merges_) last = std::max(last, m.col2);
    for (const Shape& s : shapes_) {
        double right = shapeLeft(s) + s.width;
        int c = s.col;
        while (columnLeft(c + 1) < right - 0.01) ++c;
        last = std::max(last, c);
    }
    return last;
}

namespace {

// What a block of the sheet holds, relative to its top-left cell.
Clipboard snapshot(const Worksheet& ws, const Area& area, bool rowsBlock) {
    Clipboard cb;
    cb.holdsRows = rowsBlock;
    cb.area = area;
    // Whole rows are read only up to the last used column, not through all 16384.
    int lastCol = rowsBlock ? std::max(ws.lastColumn(), 1) : area.col2;
    for (int r = area.row1; r <= area.row2; ++r) {
        std::vector<Cell> row;
        for (int c = area.col1; c <= lastCol; ++c) {
            const std::optional<CellView> cell = ws.cell(r, c);
            row.push_back(cell ? Cell{cell->value, cell->style} : Cell{});
        }
        while (!row.empty() && row.back().value.isEmpty() && !row.back().style) row.pop_back();
        cb.cells.push_back(std::move(row));
        // A standard height is kept as -1, which rowHeight reads as "none of its own". The pasted
        // row then takes the standard height of the sheet it lands on.
        if (rowsBlock) cb.rowHeights.push_back(ws.rowHeight(r) == ws.standardHeight ? -1 : ws.rowHeight(r));
    }
    Area block = rowsBlock ? Area{area.row1, 1, area.row2, kMaxCols} : area;
    for (const Area& m : ws.merges())
        if (block.contains(m.row1, m.col1) && block.contains(m.row2, m.col2))
            cb.merges.push_back({m.row1 - area.row1, m.col1 - area.col1, m.row2 - area.row1, m.col2 - area.col1});
    for (const Shape& s : ws.shapes())
        if (block.contains(s.row, s.col)) {
            Shape copy = s;
            copy.row -= area.row1;
            copy.col -= area.col1;
            cb.shapes.push_back(std::move(copy));
        }
    return cb;
}

}  // namespace

// Runs through Paste, which takes its block from the application's clipboard and its target from
// the selection. The user's clipboard is put aside and restored afterwards; the selection and
// active cell stay on the copied rows.
void Worksheet::copyRows(int first, int last, int dest) {
    if (first < 1 || last < first || dest < 1) fail("'Copy' メソッドは失敗しました。");
    // The block is taken in full before anything is written, so the target may overlap the source
    // rows.
    Clipboard cb = snapshot(*this, Area{first, 1, last, kMaxCols}, true);
    Clipboard saved = std::move(book_->app_->clipboard());
    book_->app_->clipboard() = std::move(cb);
    selection = Area{dest, 1, dest + (last - first), kMaxCols};
    activeRow = dest;
    activeCol = 1;
    Paste();
    book_->app_->clipboard() = std::move(saved);
}

// Only the top-left corner of the selection matters; the size comes from the clipboard. The
// clipboard is left as it is, so the same block can be pasted again.
void Worksheet::Paste() {
    const Clipboard& cb = book_->app_->clipboard();
    if (cb.empty()) fail("'Paste' メソッドは失敗しました: クリップボードが空です。");
    // A block of whole rows always starts in column 1, whichever cell is selected.
    int r0 = selection.row1, c0 = cb.holdsRows ? 1 : selection.col1;
    int nRows = static_cast<int>(cb.cells.size());
    int nCols = cb.holdsRows ? kMaxCols : cb.area.col2 - cb.area.col1 + 1;
    Area target{r0, c0, r0 + nRows - 1, std::min(kMaxCols, c0 + nCols - 1)};
    // The pasted block replaces what the target held.
    unmerge(target);
    for (int i = 0; i < nRows; ++i) {
        int r = r0 + i;
        if (r > kMaxRows) break;
        const std::vector<Cell>& src = cb.cells[static_cast<size_t>(i)];
        Row& row = rowRef(r);
        if (cb.holdsRows) {
            // Whole rows are replaced outright, including cells to the right of the copied ones.
            // Building the style list once and looking it up once avoids the copy of the list that
            // setStyle would make for each column.
            std::vector<const Style*> styles(src.size(), nullptr);
            row.values.clear();
            row.values.reserve(static_cast<size_t>(
                std::count_if(src.begin(), src.end(), [](const Cell& cell) { return !cell.value.isEmpty(); })));
            for (size_t j = 0; j < src.size(); ++j) {
                styles[j] = src[j].style;
                if (!src[j].value.isEmpty()) row.values.emplace_back(static_cast<int>(j) + 1, src[j].value);
            }
            row.styles = RowStyles::of(std::move(styles));
            row.height = cb.rowHeights[static_cast<size_t>(i)];
        } else {
            for (int j = 0; j < nCols; ++j) {
                // Copied rows lost their empty cells at the end, so a missing one counts as empty
                // here and clears what the target cell held.
                const Cell& s = j < static_cast<int>(src.size()) ? src[static_cast<size_t>(j)] : Cell{};
                if (s.value.isEmpty() && !s.style && !cell(r, c0 + j)) continue;
                row.setCell(c0 + j, s);
            }
        }
    }
    // The heights were written straight into the rows above, past setRowHeight, so the cached row
    // tops have to be dropped here.
    invalidateRows();
    mergeIndexValid_ = false;
    for (const Area& m : cb.merges) merges_.push_back({m.row1 + r0, m.col1 + c0, m.row2 + r0, m.col2 + c0});
    for (const Shape& s : cb.shapes) {
        Shape copy = s;
        copy.row += r0;
        copy.col += c0;
        // A pasted shape gets the next name of its kind.
        std::string kind = s.kind == Shape::Kind::Picture ? "Picture" : s.kind == Shape::Kind::TextBox ? "Text Box" : "Chart";
        copy.name = nextShapeName(kind.c_str());
        shapes_.push_back(std::move(copy));
    }
}

// Heights and shapes stay, and with contentsOnly so do styles and merged areas. A merged area that
// lies only partly inside is kept.
void Worksheet::clear(const Area& a0, bool contentsOnly) {
    Area a = a0;
    // Only stored rows can hold anything to clear. The merged areas below are tested against the
    // unclamped a0, since they may lie further down than the last stored row.
    a.row2 = std::min(a.row2, static_cast<int>(rows_.size()));
    for (int r = a.row1; r <= a.row2; ++r) rows_[static_cast<size_t>(r - 1)].clear(a.col1, a.col2, contentsOnly);
    mergeIndexValid_ = false;
    if (!contentsOnly)
        merges_.erase(std::remove_if(merges_.begin(), merges_.end(),
                                     [&](const Area& m) { return a0.contains(m.row1, m.col1) && a0.contains(m.row2, m.col2); }),
                      merges_.end());
}

// ---------------------------------------------------------------- Range

namespace {

// The cells a style or value change touches: whole rows and columns end at the used range.
Area clampArea(const Worksheet& ws, Area a) {
    if (wholeRows(a)) a.col2 = std::max(1, ws.lastColumn());
    if (wholeColumns(a)) a.row2 = std::max(1, ws.lastRow());
    return a;
}

}  // namespace

std::string Range::Address() const {
    std::string a = "$" + columnLetters(area_.col1) + "$" + std::to_string(area_.row1);
    if (area_.row1 != area_.row2 || area_.col1 != area_.col2)
        a += ":$" + columnLetters(area_.col2) + "$" + std::to_string(area_.row2);
    return a;
}

// Writes the value to each cell of the area separately, because a text is read according to the
// cell's own number format and may mean something else in the next cell.
void Range::setValue(const vb::Variant& v) {
    Area a = clampArea(*sheet_, area_);
    for (int r = a.row1; r <= a.row2; ++r)
        for (int c = a.col1; c <= a.col2; ++c) {
            const Style& st = sheet_->styleAt(r, c);
            vb::Variant value;
            std::string implied;
            if (v.isString()) {
                Entry e = readEntry(v.str(), st.numberFormat);
                value = std::move(e.value);
                implied = std::move(e.impliedFormat);
            } else if (v.isNull() || v.isEmpty()) {
                // An empty value makes the row drop its entry, so writing Null or Empty erases the
                // content but keeps the style.
                value = vb::Variant();
            } else if (v.isDate()) {
                value = v;
                double s = v.dateSerial();
                // A whole serial such as 45000 is a date, 0.5 is a time of day, and 45000.25 has
                // both.
                implied = s == std::floor(s) ? "yyyy/m/d" : (s < 1 ? "h:mm" : "yyyy/m/d h:mm");
            } else if (v.isBoolean()) {
                value = v;
            } else {
                // Numbers of any type are stored as double. Dates and booleans are sorted out
                // before this point so that they keep their type.
                value = vb::Variant(v.toDouble());
            }
            // A format implied by the value is applied only where none was chosen; a cell with a
            // format of its own keeps it.
            if (!implied.empty() && st.numberFormat == "General") {
                Style s = st;
                s.numberFormat = implied;
                sheet_->setStyle(r, c, s);
            }
            sheet_->setValueAt(r, c, std::move(value));
        }
}

vb::Variant Range::Value() const {
    const std::optional<CellView> c = sheet_->cell(area_.row1, area_.col1);
    return c ? c->value : vb::Variant();
}

// A range of several cells answers with its top-left cell, as Value and the style getters do.
std::string Range::Text() const {
    const std::optional<CellView> c = sheet_->cell(area_.row1, area_.col1);
    if (!c) return {};
    return formatValue(c->value, sheet_->styleAt(area_.row1, area_.col1).numberFormat);
}

// Each cell's own style is copied, changed and stored again, so cells that differ in other
// properties keep those differences. The other style setters, except the borders, go through here.
void Range::changeStyle(const std::function<void(Style&)>& change) {
    Area a = clampArea(*sheet_, area_);
    for (int r = a.row1; r <= a.row2; ++r)
        for (int c = a.col1; c <= a.col2; ++c) {
            Style s = sheet_->styleAt(r, c);
            change(s);
            sheet_->setStyle(r, c, s);
        }
}

std::string Range::NumberFormat() const { return sheet_->styleAt(area_.row1, area_.col1).numberFormat; }
// The text is run through fromLocalFormat here as well, so formats arriving by
// setNumberFormatLocal pass it twice. That conversion therefore has to leave an already converted
// format unchanged.
void Range::setNumberFormat(const std::string& f) {
    std::string canon = fromLocalFormat(f);
    changeStyle([&](Style& s) { s.numberFormat = canon; });
}
std::string Range::NumberFormatLocal() const { return toLocalFormat(NumberFormat()); }
void Range::setNumberFormatLocal(const std::string& f) { setNumberFormat(fromLocalFormat(f)); }

void Range::setHorizontalAlignment(int a) {
    // The value is checked before the first cell is touched, so a refused one leaves the range as
    // it was.
    switch (a) {
    case xlGeneral: case xlLeft: case xlCenter: case xlRight: case xlCenterAcrossSelection:
    case xlDistributed: case xlJustify: break;
    default: fail("Range クラスの HorizontalAlignment プロパティを設定できません。");
    }
    changeStyle([&](Style& s) { s.horizontalAlignment = a; });
}
int Range::HorizontalAlignment() const { return sheet_->styleAt(area_.row1, area_.col1).horizontalAlignment; }
void Range::setVerticalAlignment(int a) {
    switch (a) {
    case xlTop: case xlCenter: case xlBottom: case xlDistributed: case xlJustify: break;
    default: fail("Range クラスの VerticalAlignment プロパティを設定できません。");
    }
    changeStyle([&](Style& s) { s.verticalAlignment = a; });
}
int Range::VerticalAlignment() const { return sheet_->styleAt(area_.row1, area_.col1).verticalAlignment; }
void Range::setWrapText(bool w) {
    changeStyle([&](Style& s) { s.wrapText = w; });
}
void Range::setShrinkToFit(bool s) {
    changeStyle([&](Style& st) { st.shrinkToFit = s; });
}
bool Range::ShrinkToFit() const { return sheet_->styleAt(area_.row1, area_.col1).shrinkToFit; }
void Range::setIdentifier(bool identifier) {
    changeStyle([&](Style& st) { st.identifier = identifier; });
}
void Range::setOrientation(int o) {
    if (o != xlHorizontal && o != xlVertical && o != xlUpward && o != xlDownward && (o < -90 || o > 90))
        fail("Range クラスの Orientation プロパティを設定できません。");
    // 0 degrees and xlHorizontal mean the same, and keeping one of them lets such cells share a
    // style.
    if (o == 0) o = xlHorizontal;
    changeStyle([&](Style& st) { st.orientation = o; });
}
int Range::Orientation() const { return sheet_->styleAt(area_.row1, area_.col1).orientation; }
void Range::setFont(const std::function<void(Font&)>& change) {
    changeStyle([&](Style& s) { change(s.font); });
}
Font Range::font() const { return sheet_->styleAt(area_.row1, area_.col1).font; }
void Range::setInteriorColorIndex(int c) {
    changeStyle([&](Style& s) { s.interiorColorIndex = c; });
}

// Lines are stored per cell, so the index decides which sides of which cells change. Outer edges
// touch only the cells along that side of the range; neighbours outside it are not changed. For
// whole rows or columns the far edge is that of the used range.
void Range::changeEdge(int index, const std::function<void(Border&)>& change) {
    Area a = clampArea(*sheet_, area_);
    for (int r = a.row1; r <= a.row2; ++r)
        for (int c = a.col1; c <= a.col2; ++c) {
            Style s = sheet_->styleAt(r, c);
            switch (index) {
            // Index 0 sets all four sides of each cell, which draws a full grid.
            case 0:
                change(s.left), change(s.top), change(s.bottom), change(s.right);
                break;
            case xlEdgeLeft:
                if (c == a.col1) change(s.left);
                break;
            case xlEdgeRight:
                if (c == a.col2) change(s.right);
                break;
            case xlEdgeTop:
                if (r == a.row1) change(s.top);
                break;
            case xlEdgeBottom:
                if (r == a.row2) change(s.bottom);
                break;
            case xlInsideVertical:
                // An inner line belongs to both cells beside it. For B2:D2 that is the right side
                // of B and C and the left side of C and D.
                if (c < a.col2) change(s.right);
                if (c > a.col1) change(s.left);
                break;
            case xlInsideHorizontal:
                if (r < a.row2) change(s.bottom);
                if (r > a.row1) change(s.top);
                break;
            case xlDiagonalDown: change(s.diagonalDown); break;
            case xlDiagonalUp: change(s.diagonalUp); break;
            default: fail("Borders クラスの Item プロパティを取得できません。");
            }
            sheet_->setStyle(r, c, s);
        }
}

void Range::BorderSetter::setLineStyle(int style) {
    switch (style) {
    case xlContinuous: case xlDash: case xlDot: case xlDouble: case xlDashDot: case xlDashDotDot:
    case xlLineStyleNone: case 13: break;
    default: fail("Border クラスの LineStyle プロパティを設定できません。");
    }
    range.changeEdge(index, [&](Border& b) { b.lineStyle = style; });
}
void Range::BorderSetter::setWeight(int weight) {
    switch (weight) {
    case xlHairline: case xlThin: case xlMedium: case xlThick: break;
    default: fail("Border クラスの Weight プロパティを設定できません。");
    }
    range.changeEdge(index, [&](Border& b) {
        b.weight = weight;
        // A weight set on a side without a line would show nothing, so the line is switched on. To
        // remove a line, set its style to none last, since a weight or colour set after that
        // brings it back.
        if (b.lineStyle == xlLineStyleNone) b.lineStyle = xlContinuous;
    });
}
void Range::BorderSetter::setColorIndex(int color) {
    range.changeEdge(index, [&](Border& b) {
        b.colorIndex = color;
        if (b.lineStyle == xlLineStyleNone) b.lineStyle = xlContinuous;
    });
}

// Reads the top-left cell only. An index for the inner lines or for all sides gives a default
// Border.
Border Range::border(int index) const {
    const Style& s = sheet_->styleAt(area_.row1, area_.col1);
    switch (index) {
    case xlEdgeLeft: return s.left;
    case xlEdgeRight: return s.right;
    case xlEdgeTop: return s.top;
    case xlEdgeBottom: return s.bottom;
    case xlDiagonalDown: return s.diagonalDown;
    case xlDiagonalUp: return s.diagonalUp;
    default: return {};
    }
}

// Merging whole columns ends at the last used row, as the area is clamped first.
void Range::Merge() { sheet_->merge(clampArea(*sheet_, area_)); }
void Range::UnMerge() { sheet_->unmerge(area_); }
bool Range::MergeCells() const { return sheet_->mergeAt(area_.row1, area_.col1) != nullptr; }
void Range::Clear() { sheet_->clear(area_, false); }
void Range::ClearContents() { sheet_->clear(area_, true); }
// Sets what Paste and insertPicture take as their target. It does not activate the sheet itself.
void Range::Select() {
    sheet_->selection = area_;
    sheet_->activeRow = area_.row1;
    sheet_->activeCol = area_.col1;
}
void Range::Activate() { Select(); }
void Range::Copy() {
    Application* app = sheet_->Parent()->Parent();
    // Checked before the snapshot, which would otherwise walk through all 1048576 rows of the
    // column.
    if (wholeColumns(area_)) fail("'Copy' メソッドは失敗しました: 列全体のコピーはできません。");
    app->clipboard() = snapshot(*sheet_, area_, wholeRows(area_));
}
// Not cut to the used range, so heights can be set for rows that are still empty.
void Range::setRowHeight(double h) {
    for (int r = area_.row1; r <= area_.row2 && r <= kMaxRows; ++r) sheet_->setRowHeight(r, h);
}
void Range::setColumnWidth(double w) {
    for (int c = area_.col1; c <= area_.col2 && c <= kMaxCols; ++c) sheet_->setColumnWidth(c, w);
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook(Application* app, std::string name, std::string path)
    : app_(app), name_(std::move(name)), path_(std::move(path)) {}

Worksheet& Workbook::sheet(int index) {
    if (index < 1 || index > sheetCount()) fail("インデックスが有効範囲にありません。");
    return *sheets_[static_cast<size_t>(index - 1)];
}
Worksheet* Workbook::findSheet(const std::string& name) {
    for (auto& s : sheets_)
        if (s->Name() == name) return s.get();
    return nullptr;
}
Worksheet& Workbook::sheet(const std::string& name) {
    if (Worksheet* s = findSheet(name)) return *s;
    throw vb::Error(9, "インデックスが有効範囲にありません。", "sheet");
}
Worksheet& Workbook::addSheet(const std::string& name) {
    sheets_.push_back(std::make_unique<Worksheet>(this, name));
    // The first sheet added becomes the active one; later ones leave it alone.
    if (!active_) active_ = sheets_.back().get();
    return *sheets_.back();
}
// Falls back to the first sheet and remembers it, so later calls give the same one.
Worksheet& Workbook::ActiveSheet() {
    if (!active_) {
        if (sheets_.empty()) fail("アクティブなシートがありません。");
        active_ = sheets_.front().get();
    }
    return *active_;
}
std::vector<Worksheet*> Workbook::SelectedSheets() {
    if (selected_.empty()) return {&ActiveSheet()};
    return selected_;
}
// Copies every sheet into a new book, which becomes the active one. The copy of the active sheet
// is active there, or the first sheet if none was.
Workbook& Workbook::CopyWorksheets() {
    Workbook& nb = app_->addWorkbook();
    nb.sheets_.clear();
    // The sheet it pointed to has just been destroyed. The nullptr also shows after the loop
    // whether an active sheet was found.
    nb.active_ = nullptr;
    for (const auto& s : sheets_) {
        auto copy = std::make_unique<Worksheet>(*s);
        copy->book_ = &nb;
        if (s.get() == active_) nb.active_ = copy.get();
        nb.sheets_.push_back(std::move(copy));
    }
    if (!nb.active_ && !nb.sheets_.empty()) nb.active_ = nb.sheets_.front().get();
    nb.selected_.clear();
    nb.Activate();
    return nb;
}

void Workbook::Activate() { app_->active_ = this; }
// This destroys the workbook itself, as the application owns it; neither it nor references to its
// sheets may be used after the call.
void Workbook::Close(bool) { app_->removeBook(this); }

// ---------------------------------------------------------------- Application

Application::Application() = default;
Application::~Application() = default;

// Accepts the device name alone or with its port, and stores the full "device on port" form either
// way. If no printer matches, the present one stays set.
void Application::setActivePrinter(const std::string& text) {
    for (const auto& [device, port] : installedPrinters())
        if (text == device + " on " + port || text == device) {
            activePrinter_ = device + " on " + port;
            return;
        }
    fail("'_Application' オブジェクトの 'ActivePrinter' メソッドが失敗しました。");
}

// Fills a book from the JSON file that lies beside the named one: "dir/form.xls" reads
// "dir/form.json", while a path ending in .json is read itself. The book carries the file name
// without its folder, so two files of the same name from different folders cannot be open
// together.
Workbook& Application::open(const std::string& path) {
    // A report opens its template after reading its rows: what the reading freed between
    // blocks still in use goes back to the system first, so that the sheet it fills does not
    // come on top of it (what it freed at the heap's top the sheet takes again). Only a large
    // amount: the few megabytes a report's rows leave lie in small pieces, each handed back by
    // a call of its own that stalls the other processors (a flush of their address caches) and
    // is faulted in again as the sheet fills; that made one print of a large report in several
    // take half as long again on a busy machine, and the sheet's peak stayed the same without it.
    vb::returnScatteredFreedMemory(std::size_t(32) << 20);
    QFileInfo fi(QString::fromStdString(path));
    QString json = fi.suffix().compare("json", Qt::CaseInsensitive) == 0
                       ? fi.filePath()
                       : fi.path() + "/" + fi.completeBaseName() + ".json";
    std::string name = fi.fileName().toStdString();
    if (findWorkbook(name)) fail("同じ名前のブック '" + name + "' が既に開いています。");
    auto book = std::make_unique<Workbook>(this, name, path);
    if (!QFileInfo::exists(json))
        fail("'" + name + "' が見つかりません。ファイル名およびファイルの保存場所が正しいかどうかを確認してください。");
    loadTemplate(*book, json.toStdString());
    // The book joins the list only once its template has been loaded. If loading throws, the
    // unfinished book is destroyed and the active one stays.
    books_.push_back(std::move(book));
    active_ = books_.back().get();
    return *active_;
}

// The new book has one blank sheet, is active at once and ends the state left by Quit. Books are
// held by pointer, so references to the others stay valid as the list grows.
Workbook& Application::addWorkbook() {
    books_.push_back(std::make_unique<Workbook>(this, "Book" + std::to_string(++bookCounter_), std::string()));
    Workbook& b = *books_.back();
    b.addSheet("Sheet1");
    active_ = &b;
    quit_ = false;
    return b;
}

Workbook& Application::workbook(int index) {
    if (index < 1 || index > workbookCount()) throw vb::Error(9, "インデックスが有効範囲にありません。", "sheet");
    return *books_[static_cast<size_t>(index - 1)];
}
Workbook* Application::findWorkbook(const std::string& name) {
    for (auto& b : books_)
        if (b->Name() == name) return b.get();
    return nullptr;
}
Workbook& Application::ActiveWorkbook() {
    if (!active_) fail("アクティブなブックがありません。");
    return *active_;
}
Worksheet& Application::ActiveSheet() { return ActiveWorkbook().ActiveSheet(); }

void Application::activateWindow(const std::string& name) {
    Workbook* b = findWorkbook(name);
    if (!b) throw vb::Error(9, "インデックスが有効範囲にありません。", "sheet");
    active_ = b;
}
void Application::closeWindow(const std::string& name) {
    Workbook* b = findWorkbook(name);
    if (!b) throw vb::Error(9, "インデックスが有効範囲にありません。", "sheet");
    removeBook(b);
}

// An unknown book is ignored. When the active one goes, the last book in the list takes its place,
// or none if the list is empty.
void Application::removeBook(Workbook* b) {
    auto it = std::find_if(books_.begin(), books_.end(), [&](const auto& p) { return p.get() == b; });
    if (it == books_.end()) return;
    books_.erase(it);
    // b is already deleted here and may only be compared, not followed.
    if (active_ == b) active_ = books_.empty() ? nullptr : books_.back().get();
}

// Every reference to a book or sheet ends here. Clearing active_ makes a later ActiveWorkbook
// raise an error instead of following a pointer to a destroyed book.
void Application::Quit() {
    books_.clear();
    active_ = nullptr;
    clipboard_ = Clipboard{};
    quit_ = true;
}

}  // namespace sheet
