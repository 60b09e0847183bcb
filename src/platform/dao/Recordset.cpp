// Recordsets: the rows of a table or statement, read when the recordset opens,
// with a current-row cursor and row edits written through to the table.
//
// A recordset over one table (a table name, or a SELECT whose FROM names one
// table without joins, grouping or DISTINCT) can be edited: rows are addressed by
// their rowid, so tables without a key work too. Rows added through a recordset
// appear at its end.
//
// Such a recordset keeps its set of rows but shows their stored values: when the
// database changed since a row was read (through another recordset, a statement
// or another connection), the row is read again when it is used. A row deleted
// meanwhile reports error 3167.

#include "dao/Internal.h"
#include "vb/Conversion.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <iterator>
#include <limits>
#include <functional>

namespace dao::detail {

struct RecordsetImpl {
    std::shared_ptr<DatabaseImpl> db;
    int type = dbOpenDynaset;
    std::string table;  // base table of an updatable recordset
    bool updatable = false;
    bool closed = false;
    std::shared_ptr<const std::vector<ColumnMeta>> meta;
    const std::vector<ColumnMeta>& cols() const { return *meta; }
    // A row is kept as SQLite gave it and turned into values column by column
    // as they are read; a row written to or read whole holds its values. The rows
    // read together keep their cells in one shared block (one allocation for the
    // lot rather than one a row), released with the last row that uses it.
    struct Row {
        std::shared_ptr<const std::string> block;
        std::string_view raw;  // this row's cells in `block`
        std::vector<vb::Variant> values;
        void release() {
            raw = {};
            block.reset();
        }
    };
    // The rows of the set from index `base` on (see dropBehind); row i is rows[i - base],
    // and so for rowids, rowEpoch and gone.
    std::vector<Row> rows;
    Row& row(size_t i) { return rows[i - static_cast<size_t>(base)]; }
    sqlite3_int64 rowidAt(size_t i) const { return rowids[i - static_cast<size_t>(base)]; }
    std::uint64_t& epochAt(size_t i) { return rowEpoch[i - static_cast<size_t>(base)]; }
    char& goneAt(size_t i) { return gone[i - static_cast<size_t>(base)]; }
    // The values of a row, made from what was read when first needed. A row whose
    // batch left out some of its cells is read whole from the table.
    std::vector<vb::Variant>& rowValues(size_t i) {
        if (makeValues(i) && !readBack(i, rowidAt(i))) goneAt(i) = 1;
        return row(i).values;
    }
    // Turns the cells kept of a row into its values (Null for those not copied, and
    // for all when none are kept); true when some were not copied.
    bool makeValues(size_t i) {
        Row& r = row(i);
        if (!r.values.empty()) return false;
        if (r.raw.empty()) {
            r.values.assign(cols().size(), vb::Null);  // not read yet
            return false;
        }
        const bool partial = valuesOf(r.raw, r.values);
        r.release();
        return partial;
    }
    // Appends the values of the cells kept in `raw` to `out` (Null for those not copied);
    // true when some were not copied.
    bool valuesOf(std::string_view raw, std::vector<vb::Variant>& out) const {
        bool partial = false;
        out.reserve(out.size() + cols().size());
        size_t at = 0;
        for (size_t k = 0; k < cols().size(); ++k) {
            const Cell c = cellFrom(raw, at);
            partial |= c.type == kCellNotCopied;
            out.push_back(c.type == kCellNotCopied ? vb::Null : valueOf(c, cols()[k].kind));
        }
        return partial;
    }
    vb::Variant value(size_t i, size_t col) {
        noteAsked(col);
        const Row& r = row(i);
        if (!r.values.empty()) return r.values[col];
        if (r.raw.empty()) return vb::Null;  // not read yet
        const Cell c = keptCell(r.raw, col);
        if (c.type != kCellNotCopied) return valueOf(c, cols()[col].kind);
        return rowValues(i)[col];  // Null when the row is gone meanwhile (see `gone`)
    }
    // Where each cell of the kept row read last starts, so that reading a row's fields
    // one after the other does not walk the cells before each of them. Kept rows point
    // only into blocks handed out by takeBlock, which forgets the offsets: a row at the
    // same place and length is then the same row. The offsets are found as far as the
    // cells asked for (`offsetsFound` of them): a walk reading one field of each row
    // looks at the cells before it only.
    const char* offsetsOf = nullptr;
    size_t offsetsLength = 0;
    size_t offsetsFound = 0;
    std::vector<size_t> offsets;
    Cell keptCell(std::string_view raw, size_t col) {
        if (raw.data() != offsetsOf || raw.size() != offsetsLength) {
            if (offsets.size() != cols().size()) offsets.resize(cols().size());
            offsets[0] = 0;
            offsetsFound = 1;
            offsetsOf = raw.data();
            offsetsLength = raw.size();
        }
        for (; offsetsFound <= col; ++offsetsFound)
            offsets[offsetsFound] = offsets[offsetsFound - 1] + cellSize(raw, offsets[offsetsFound - 1]);
        size_t at = offsets[col];
        return cellFrom(raw, at);
    }
    // The columns whose values were asked for (empty: none yet). Once some were, the
    // batches a table-type recordset reads next copy only those; a row asked for
    // another column is read whole from the table then.
    std::vector<char> asked;
    void noteAsked(size_t col) {
        if (asked.empty()) asked.assign(cols().size(), 0);
        asked[col] = 1;
    }
    void noteAskedAll() { asked.assign(cols().size(), 1); }
    const std::vector<char>* columnsToCopy() const { return asked.empty() ? nullptr : &asked; }
    std::vector<sqlite3_int64> rowids;
    long pos = 0;  // -1: before the first row; count(): after the last
    long visited = 0;
    bool currentDeleted = false;

    // Freshness of the cached rows of an updatable recordset: a row is current
    // when its epoch equals `epoch`; the epoch moves on whenever the database
    // changed by other means than this recordset's own writes.
    struct Mark {
        sqlite3_int64 changes = 0;
        unsigned version = 0;
        bool operator==(const Mark&) const = default;
    };
    Mark seen;
    std::uint64_t epoch = 0;
    std::vector<std::uint64_t> rowEpoch;
    static constexpr std::uint64_t kUnread = ~std::uint64_t{0};  // a row not read yet
    std::vector<char> gone;  // deleted behind the recordset's back

    enum class Mode { None, Edit, Add } mode = Mode::None;
    std::vector<vb::Variant> buffer;
    std::vector<bool> dirty;

    long count() const { return base + static_cast<long>(rows.size()); }
    bool hasCurrent() const { return pos >= 0 && pos < count() && !currentDeleted; }
    void check() const {
        if (closed) [[unlikely]]
            invalid();
    }
    [[noreturn]] static void invalid() { raise(3420, "Object invalid or no longer set."); }
    void requireCurrent() {
        check();
        loadUpTo(pos);
        if (currentDeleted) raise(3167, "Record is deleted.");
        if (!hasCurrent()) raise(3021, "No current record.");
        refresh(pos);
        if (goneAt(static_cast<size_t>(pos))) raise(3167, "Record is deleted.");
    }
    // Changes through this connection count at once; commits of other
    // connections are looked for when a row is entered and before a write.
    bool lookOutside = true;
    Mark mark(bool outside) const {
        Mark m;
        Connection& c = db->c();
        m.changes = sqlite3_total_changes64(c.db);
        m.version = outside ? c.outsideVersion() : seen.version;
        return m;
    }
    // Notes changes made since the last look; called before reading a row and
    // before this recordset writes.
    void observe(bool outside = false) {
        const Mark now = mark(outside || lookOutside);
        lookOutside = false;
        if (!(now == seen)) {
            ++epoch;
            seen = now;
        }
    }
    // After this recordset's own write: its rows stay as current as they were.
    void ownWriteDone() { seen = mark(false); }
    void refresh(long i) {
        if (!updatable || rowids.empty()) return;
        observe();
        const auto k = static_cast<size_t>(i);
        if (epochAt(k) == epoch) return;
        epochAt(k) = epoch;
        goneAt(k) = !readBack(k, rowidAt(k));
    }
    void visit() {
        if (pos >= 0 && pos < count()) visited = std::max(visited, pos + 1);
    }
    void moveTo(long p) {
        check();
        if (mode != Mode::None) mode = Mode::None;  // moving drops a pending edit
        currentDeleted = false;
        lookOutside = true;
        if (p < base) keepEveryRow();  // going back before the rows kept
        loadUpTo(p);
        pos = std::clamp(p, -1L, count());
        visit();
        // A walk reads the rows' cells one row after the other, long after the batch wrote
        // them: the cells a few rows ahead are asked for now, to be at hand when reached.
        if (const long ahead = pos + 4 - base; ahead >= 0 && ahead < static_cast<long>(rows.size()))
            __builtin_prefetch(rows[static_cast<size_t>(ahead)].raw.data());
    }
    int columnIndex(std::string_view name) const;
    int findColumn(std::string_view name) const;
    // Names asked for, as written, and their columns: kept with the plan, as the recordsets
    // opened on one source ask for the same few names.
    std::shared_ptr<RecordsetPlan::Names> names;
    bool readBack(size_t rowIndex, sqlite3_int64 rowid);
    std::string readBackSql;  // made on first use

    // A table-type recordset reads its rows when they are needed, a growing
    // batch at a time, so that opening one to append rows or to read the first
    // few costs little however large the table. Batches stop growing at 4,096
    // rows: a walk then holds little more than the rows ahead of it. Its set of rows is the table's
    // rows up to `lastRowidAtOpen`, then the rows it added.
    enum class Load {
        All,      // every row of the set is in `rows`
        Partial,  // `rows` holds the table's rows up to `lastReadRowid` (the first
                  // `tableCount` rows), then the rows this recordset added
    } load = Load::All;
    long tableCount = 0;
    sqlite3_int64 lastRowidAtOpen = 0;
    sqlite3_int64 lastReadRowid = 0;
    long batch = 8;
    long evictedBelow = 0;  // rows before this index may have given up their values
    // A table-type recordset walked forward only keeps the rows from the one before the
    // current row on: the rows behind are dropped as the next batch is read, their
    // rowids kept as runs of consecutive numbers (one run for a table without gaps).
    // A caller that goes back before them, or looks a bookmark up, has them all back
    // (unread, so read from the table when visited), and the recordset keeps every row
    // from then on.
    long base = 0;
    struct RowidRun {
        sqlite3_int64 first;
        long length;
    };
    std::vector<RowidRun> droppedRowids;
    bool keepAll = false;
    void dropBehind();
    void keepEveryRow();
    sqlite3_stmt* batchStatement(Connection& c);  // the statement reading the next batch
    // Blocks of cells whose rows have all given them up, kept for the next batches:
    // a walk then reuses the memory of the rows behind it instead of fresh memory.
    std::vector<std::shared_ptr<std::string>> spareBlocks;
    std::shared_ptr<std::string> takeBlock();
    void keepBlock(const std::shared_ptr<std::string>& block);
    void ensureLoaded();           // reads every row of the set
    // Reads rows until `index` is one of them or none are left.
    void loadUpTo(long index) {
        if (load == Load::Partial && tableCount <= index) readUpTo(index);
    }
    void readUpTo(long index);
    void reserveForWalk();
    void readBatch(long limit);    // the table's next rows after lastReadRowid; -1 for all
    // Takes rows read by `st` (its current step `rc`) in after the table's rows
    // read so far; returns the final step's code (SQLITE_ROW: stopped at `limit`).
    int takeTableRows(sqlite3_stmt* st, int rc, long limit);

    // The statements of the last INSERT and UPDATE, kept for the next write
    // that sets the same columns.
    struct Write {
        std::vector<bool> columns;
        std::string sql;
        sqlite3_stmt* st = nullptr;
        std::uint64_t generation = 0;
    };
    Write lastInsert, lastUpdate;
};

std::shared_ptr<std::string> RecordsetImpl::takeBlock() {
    offsetsOf = nullptr;  // the block handed out may hold rows read afresh where others were
    // The largest block that no row reads from any more.
    size_t best = spareBlocks.size();
    for (size_t i = 0; i < spareBlocks.size(); ++i)
        if (spareBlocks[i].use_count() == 1 &&
            (best == spareBlocks.size() || spareBlocks[i]->capacity() > spareBlocks[best]->capacity()))
            best = i;
    if (best == spareBlocks.size()) return std::make_shared<std::string>();
    auto out = std::move(spareBlocks[best]);
    spareBlocks.erase(spareBlocks.begin() + static_cast<long>(best));
    out->clear();
    return out;
}

void RecordsetImpl::keepBlock(const std::shared_ptr<std::string>& block) {
    // Three blocks cover a walk: the one read last, the one before (its last rows
    // are still current) and a free one. A new block takes the place of the
    // smallest free one.
    if (spareBlocks.size() < 3) {
        spareBlocks.push_back(block);
        return;
    }
    size_t smallest = spareBlocks.size();
    for (size_t i = 0; i < spareBlocks.size(); ++i)
        if (spareBlocks[i].use_count() == 1 &&
            (smallest == spareBlocks.size() || spareBlocks[i]->capacity() < spareBlocks[smallest]->capacity()))
            smallest = i;
    if (smallest < spareBlocks.size()) spareBlocks[smallest] = block;
}

namespace {

// a == b for the short names of fields, compared in place (no call to memcmp).
inline bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    size_t n = a.size();
    for (; n >= 8; n -= 8, x += 8, y += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, x, 8);
        std::memcpy(&v, y, 8);
        if (u != v) return false;
    }
    for (; n > 0; --n)
        if (*x++ != *y++) return false;
    return true;
}

}  // namespace

int RecordsetImpl::columnIndex(std::string_view name) const {
    // Walks ask for the same few names on every row.
    for (auto& [n, i] : *names)
        if (sameName(n, name)) return i;
    const int i = findColumn(name);
    if (names->size() < 32) names->emplace_back(std::string(name), i);
    return i;
}

int RecordsetImpl::findColumn(std::string_view name) const {
    for (size_t i = 0; i < cols().size(); ++i)
        if (iequals(cols()[i].name, name)) return static_cast<int>(i);
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
        // "table.column" also finds a column whose name is not shared.
        const auto col = name.substr(dot + 1);
        for (size_t i = 0; i < cols().size(); ++i)
            if (!cols()[i].qualified && iequals(cols()[i].name, col)) return static_cast<int>(i);
        return -1;
    }
    // A plain name finds a qualified field only when no other field has that name.
    int found = -1;
    for (size_t i = 0; i < cols().size(); ++i)
        if (cols()[i].qualified && iequals(cols()[i].plain, name)) {
            if (found >= 0) return -1;
            found = static_cast<int>(i);
        }
    return found;
}

namespace {

// When the statement reads one table, its name and the qualifier to use for rowid.
struct SingleTable {
    std::string table;
    std::string qualifier;
    size_t insertAt = 0;  // offset in the rewritten text after SELECT [ALL]
};

std::optional<SingleTable> singleTableOf(const std::string& sql) {
    const auto t = tokenize(sql);
    if (t.empty() || !isWord(t[0], "SELECT")) return std::nullopt;
    size_t i = 1;
    if (isWord(t[i], "ALL")) ++i;
    if (isWord(t[i], "DISTINCT") || isWord(t[i], "TOP")) return std::nullopt;
    SingleTable st;
    st.insertAt = t[i].pos;
    int depth = 0;
    size_t from = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k].kind == Tok::Punct && t[k].text == "(") ++depth;
        if (t[k].kind == Tok::Punct && t[k].text == ")") --depth;
        if (depth == 0 && isWord(t[k], "FROM")) {
            from = k;
            break;
        }
    }
    if (!from || !isNameTok(t[from + 1])) return std::nullopt;
    st.table = t[from + 1].text;
    size_t k = from + 2;
    if (t[k].kind == Tok::Punct && t[k].text == ".") return std::nullopt;  // another schema
    st.qualifier = quoteIdent(st.table);
    if (isWord(t[k], "AS")) ++k;
    if (isNameTok(t[k]) && !isWord(t[k], "WHERE") && !isWord(t[k], "ORDER") && !isWord(t[k], "GROUP") &&
        !isWord(t[k], "LEFT") && !isWord(t[k], "RIGHT") && !isWord(t[k], "INNER") && !isWord(t[k], "JOIN") &&
        !isWord(t[k], "CROSS") && !isWord(t[k], "NATURAL") && !isWord(t[k], "LIMIT") && !isWord(t[k], "UNION")) {
        st.qualifier = quoteIdent(t[k].text);
        ++k;
    }
    if (!(t[k].kind == Tok::End || isWord(t[k], "WHERE") || isWord(t[k], "ORDER") ||
          (t[k].kind == Tok::Punct && t[k].text == ";")))
        return std::nullopt;
    for (size_t m = k; m < t.size(); ++m) {
        if (isWord(t[m], "GROUP") || isWord(t[m], "UNION") || isWord(t[m], "EXCEPT") || isWord(t[m], "INTERSECT") ||
            isWord(t[m], "HAVING"))
            return std::nullopt;
    }
    return st;
}

// ---- result field names -------------------------------------------------------
//
// When several result columns share a name, each column taken straight from a
// table is named "<qualifier>.<name>" (the table's alias, else its name as the
// statement wrote it); a column named by AS keeps its alias; a unique name stays
// as it is.

bool isPunct(const Token& t, std::string_view p) { return t.kind == Tok::Punct && t.text == p; }

// Words that end a FROM clause at nesting depth 0.
bool endsFrom(const Token& t) {
    if (t.kind == Tok::End || isPunct(t, ";")) return true;
    static const char* words[] = {"WHERE", "GROUP", "ORDER", "HAVING", "LIMIT", "UNION", "EXCEPT", "INTERSECT",
                                  "WINDOW"};
    for (auto w : words)
        if (isWord(t, w)) return true;
    return false;
}

// Words that start a join or its condition; never an alias.
bool isJoinWord(const Token& t) {
    static const char* words[] = {"INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL", "JOIN",
                                  "ON", "USING", "INDEXED", "NOT"};
    for (auto w : words)
        if (isWord(t, w)) return true;
    return false;
}

// One source of a FROM clause.
struct FromSource {
    std::string schema;
    std::string table;      // empty for a subquery
    std::string qualifier;  // the alias, else the table name as written
};

// One item of a SELECT list.
struct SelectItem {
    enum Kind { Star, TableStar, Column, Other } kind = Other;
    std::string qualifier;  // for TableStar and a qualified Column
    bool aliased = false;
};

struct SelectShape {
    std::vector<SelectItem> items;
    std::vector<FromSource> from;
    bool joinsMergeColumns = false;  // NATURAL or USING: '*' leaves out shared columns
};

// Skips a parenthesized group starting at t[k] == "("; returns the index after it.
size_t skipParens(const std::vector<Token>& t, size_t k) {
    int depth = 0;
    for (; k < t.size() && t[k].kind != Tok::End; ++k) {
        if (isPunct(t[k], "(")) ++depth;
        if (isPunct(t[k], ")") && --depth == 0) return k + 1;
    }
    return k;
}

SelectItem classifyItem(const std::vector<Token>& t, size_t a, size_t b) {
    SelectItem item;
    // A trailing alias: "AS name", or a name right after a plain column reference.
    if (b - a >= 2 && isNameTok(t[b - 1]) && isWord(t[b - 2], "AS")) {
        item.aliased = true;
        b -= 2;
    } else if (b - a >= 2 && isNameTok(t[b - 1]) && !isPunct(t[b - 2], ".") &&
               (b - a == 2 || (b - a == 4 && isPunct(t[a + 1], ".")))) {
        item.aliased = true;
        b -= 1;
    }
    const size_t n = b - a;
    if (n == 1 && isPunct(t[a], "*")) {
        item.kind = SelectItem::Star;
    } else if (n == 3 && isNameTok(t[a]) && isPunct(t[a + 1], ".") && isPunct(t[a + 2], "*")) {
        item.kind = SelectItem::TableStar;
        item.qualifier = t[a].text;
    } else if (n == 3 && isNameTok(t[a]) && isPunct(t[a + 1], ".") && isNameTok(t[a + 2])) {
        item.kind = SelectItem::Column;
        item.qualifier = t[a].text;
    } else if (n == 1 && isNameTok(t[a])) {
        item.kind = SelectItem::Column;
    }
    return item;
}

// The select list and FROM sources of a plain SELECT; nullopt for anything else.
std::optional<SelectShape> selectShapeOf(const std::string& sql) {
    const auto t = tokenize(sql);
    if (t.empty() || !isWord(t[0], "SELECT")) return std::nullopt;
    size_t k = 1;
    if (isWord(t[k], "ALL") || isWord(t[k], "DISTINCT")) ++k;
    SelectShape shape;
    // The select list, up to FROM at depth 0.
    size_t start = k;
    for (;; ++k) {
        if (t[k].kind == Tok::End) return std::nullopt;
        if (isPunct(t[k], "(")) {
            k = skipParens(t, k) - 1;
            continue;
        }
        if (isPunct(t[k], ",") || isWord(t[k], "FROM")) {
            if (k == start) return std::nullopt;
            shape.items.push_back(classifyItem(t, start, k));
            start = k + 1;
            if (isWord(t[k], "FROM")) break;
        }
    }
    // FROM: sources separated by commas and joins.
    ++k;
    while (!endsFrom(t[k])) {
        FromSource src;
        if (isPunct(t[k], "(")) {
            k = skipParens(t, k);
        } else if (isNameTok(t[k])) {
            src.table = t[k].text;
            ++k;
            if (isPunct(t[k], ".") && isNameTok(t[k + 1])) {
                src.schema = src.table;
                src.table = t[k + 1].text;
                k += 2;
            }
            src.qualifier = src.table;
        } else {
            return std::nullopt;
        }
        if (isWord(t[k], "AS") && isNameTok(t[k + 1])) {
            src.qualifier = t[k + 1].text;
            k += 2;
        } else if (isNameTok(t[k]) && !isJoinWord(t[k]) && !endsFrom(t[k])) {
            src.qualifier = t[k].text;
            ++k;
        }
        shape.from.push_back(std::move(src));
        // Up to the next source: a join condition is skipped.
        while (!endsFrom(t[k]) && !isPunct(t[k], ",") && !isWord(t[k], "JOIN")) {
            if (isWord(t[k], "NATURAL") || isWord(t[k], "USING")) shape.joinsMergeColumns = true;
            if (isPunct(t[k], "(")) k = skipParens(t, k);
            else ++k;
        }
        if (isPunct(t[k], ",") || isWord(t[k], "JOIN")) ++k;
    }
    return shape;
}

// The number of columns '*' gives for a table; -1 when unknown.
int starWidth(Connection& c, const FromSource& s) {
    if (s.table.empty()) return -1;
    const std::string sql =
        "SELECT * FROM " + (s.schema.empty() ? "" : quoteIdent(s.schema) + ".") + quoteIdent(s.table);
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && st) n = sqlite3_column_count(st);
    sqlite3_finalize(st);
    return n;
}

// Names the columns of a prepared SELECT as the engine did (see above).
std::vector<std::pair<std::string, bool>> resultNames(Connection& c, sqlite3_stmt* st, const std::string& sql) {
    const int ncol = sqlite3_column_count(st);
    std::vector<std::pair<std::string, bool>> names;  // name, qualified
    names.reserve(static_cast<size_t>(ncol));
    for (int i = 0; i < ncol; ++i) names.emplace_back(sqlite3_column_name(st, i), false);

    bool collide = false;
    for (int i = 0; i < ncol && !collide; ++i)
        for (int j = i + 1; j < ncol && !collide; ++j) collide = iequals(names[size_t(i)].first, names[size_t(j)].first);
    if (!collide) return names;

    const auto shape = selectShapeOf(sql);
    // The select item of each result column, when the items account for exactly
    // the statement's columns.
    std::vector<const SelectItem*> itemOf;
    if (shape && !shape->joinsMergeColumns) {
        auto widthOf = [&](const SelectItem& it) -> int {
            if (it.kind == SelectItem::Star) {
                int w = 0;
                for (auto& s : shape->from) {
                    const int n = starWidth(c, s);
                    if (n < 0) return -1;
                    w += n;
                }
                return w;
            }
            if (it.kind == SelectItem::TableStar) {
                for (auto& s : shape->from)
                    if (iequals(s.qualifier, it.qualifier)) return starWidth(c, s);
                return -1;
            }
            return 1;
        };
        for (auto& it : shape->items) {
            const int w = widthOf(it);
            if (w < 0) {
                itemOf.clear();
                break;
            }
            itemOf.insert(itemOf.end(), static_cast<size_t>(w), &it);
        }
        if (itemOf.size() != static_cast<size_t>(ncol)) itemOf.clear();
    }

    std::vector<std::string> qualifier(static_cast<size_t>(ncol));
    for (int i = 0; i < ncol; ++i) {
        const char* origin = sqlite3_column_origin_name(st, i);
        const char* table = sqlite3_column_table_name(st, i);
        if (!origin || !table) continue;  // an expression
        const auto k = static_cast<size_t>(i);
        const SelectItem* item = itemOf.empty() ? nullptr : itemOf[k];
        if (item) {
            if (item->aliased || item->kind == SelectItem::Other) continue;
            qualifier[k] = item->qualifier;
        } else if (!iequals(names[k].first, origin)) {
            continue;  // renamed by AS
        }
        if (qualifier[k].empty() && shape) {
            for (auto& s : shape->from)
                if (iequals(s.table, table)) {
                    qualifier[k] = s.qualifier;
                    break;
                }
            // A view or subquery reports the table beneath it.
            if (qualifier[k].empty() && shape->from.size() == 1) qualifier[k] = shape->from[0].qualifier;
        }
        if (qualifier[k].empty()) qualifier[k] = table;
    }
    auto renamed = names;
    for (int i = 0; i < ncol; ++i) {
        const auto k = static_cast<size_t>(i);
        if (qualifier[k].empty()) continue;
        bool shared = false;
        for (int j = 0; j < ncol && !shared; ++j) shared = j != i && iequals(names[k].first, names[size_t(j)].first);
        if (shared) renamed[k] = {qualifier[k] + "." + names[k].first, true};
    }
    return renamed;
}

}  // namespace

bool RecordsetImpl::readBack(size_t rowIndex, sqlite3_int64 rowid) {
    if (readBackSql.empty()) {
        std::string sql = "SELECT ";
        for (size_t i = 0; i < cols().size(); ++i) {
            if (i) sql += ", ";
            sql += cols()[i].updatable ? quoteIdent(cols()[i].origin) : "NULL";
        }
        sql += " FROM " + quoteIdent(table) + " WHERE rowid = ?1";
        readBackSql = std::move(sql);
    }
    Connection& c = db->c();
    sqlite3_stmt* st = c.prepare(readBackSql);
    StmtGuard g(st);
    sqlite3_bind_int64(st, 1, rowid);
    if (sqlite3_step(st) != SQLITE_ROW) return false;
    makeValues(rowIndex);  // every column is read here (not through rowValues, which would read again)
    auto& values = row(rowIndex).values;
    for (size_t i = 0; i < cols().size(); ++i)
        if (cols()[i].updatable) values[i] = readValue(st, static_cast<int>(i), cols()[i].kind);
    return true;
}

namespace {

// Reads the remaining rows of a stepped statement (its first row is current)
// into the recordset; returns the final step's code.
// only: the columns to copy (the others are marked not copied); nullptr for all.
int readRows(RecordsetImpl& rs, sqlite3_stmt* st, int rc, int rowidColumns, long limit,
             std::vector<RecordsetImpl::Row>& out, std::vector<sqlite3_int64>& ids,
             const std::vector<char>* only = nullptr) {
    const int ncols = static_cast<int>(rs.cols().size());
    const int ncol = std::min(sqlite3_column_count(st), ncols + rowidColumns);
    // The fields the statement gives; those after them (the table changed shape meanwhile)
    // read as Null.
    const int present = std::max(ncol - rowidColumns, 0);
    // The fields whose cells are copied. Every other cell is one byte: not copied (0, the
    // byte that making room for a row writes) or Null.
    static_assert(kCellNotCopied == 0);
    thread_local std::vector<int> copied;
    copied.clear();
    for (int k = 0; k < present; ++k)
        if (!only || (*only)[static_cast<size_t>(k)]) copied.push_back(k);
    const size_t oneByteCells = static_cast<size_t>(ncols) - copied.size();
    // The cells of the rows read here go one after the other into a block. A block that is
    // full is left to its rows and the next rows go into a new one, twice as large up to
    // kLargestBlock, rather than moving the rows read as the block grows: a block holding
    // rows never moves, so that a row can point into it as soon as it is written.
    constexpr size_t kLargestBlock = size_t{1} << 20;
    std::shared_ptr<std::string> block = rs.takeBlock();
    // A batch of a known size has room made for its rows at once, and each row is made as
    // it is read. Otherwise the rows are made at the end, when their number is known: `out`
    // then grows once, instead of moving the rows made so far at every doubling. Until then
    // `starts` keeps where each row starts in its block (kept by the thread from one call to
    // the next, as a keyed look-up opens recordset after recordset), and `filled` the blocks
    // filled, each with the first of the rows read here that it holds.
    const bool rowsAtOnce = limit > 0;
    thread_local std::vector<size_t> starts;
    starts.clear();
    std::vector<std::pair<std::shared_ptr<std::string>, size_t>> filled;
    size_t first = 0;  // the first row in `block`
    size_t n = 0;      // the rows read here
    const auto leave = [&] {
        if (n == first) return;
        rs.keepBlock(block);
        if (!rowsAtOnce) filled.emplace_back(block, first);
    };
    const bool utf8 = rs.db->c().utf8;
    if (rowsAtOnce && rc == SQLITE_ROW) {
        // Room for the batch at once (at least doubling, as batches follow one another).
        const size_t need = out.size() + static_cast<size_t>(limit);
        if (need > out.capacity()) out.reserve(std::max(need, 2 * out.capacity()));
        if (ids.size() + static_cast<size_t>(limit) > ids.capacity())
            ids.reserve(std::max(ids.size() + static_cast<size_t>(limit), 2 * ids.capacity()));
    }
    // A row's copied cells are looked at first (what each holds and its size) and then
    // written at once into the room made for the whole row: one size check a row rather
    // than one a cell.
    struct Source {
        int type;
        std::uint32_t n;
        const void* p;
        sqlite3_int64 i;
    };
    thread_local std::vector<Source> cells;
    cells.resize(copied.size());
    // The rowids go to `ids` as the rows are read, the rows to `out`: a failure on the way
    // (no memory) takes both back, so that the two stay alike.
    const size_t idsBefore = ids.size();
    const size_t outBefore = out.size();
    try {
        while (rc == SQLITE_ROW) {
            const sqlite3_int64 rowid = rowidColumns ? sqlite3_column_int64(st, 0) : 0;
            size_t need = oneByteCells;
            for (size_t j = 0; j < copied.size(); ++j) {
                Source& c = cells[j];
                sqlite3_value* v = sqlite3_column_value(st, copied[j] + rowidColumns);
                c.type = sqlite3_value_type(v);
                if (c.type == SQLITE_INTEGER) {
                    c.i = sqlite3_value_int64(v);
                    need += 1 + sizeof c.i;
                } else if (c.type == SQLITE_FLOAT) {
                    const double d = sqlite3_value_double(v);
                    std::memcpy(&c.i, &d, sizeof d);
                    need += 1 + sizeof d;
                } else if (c.type != SQLITE_NULL) {
                    // The text as the database stores it when that is UTF-8 (no conversion).
                    c.p = utf8 ? sqlite3_value_blob(v) : static_cast<const void*>(sqlite3_value_text(v));
                    c.n = static_cast<std::uint32_t>(sqlite3_value_bytes(v));
                    need += 1 + sizeof c.n + c.n;
                } else {
                    need += 1;
                }
            }
            if (n == 0) {
                // The first row: room for the batch, rows being alike (the block holds no row yet).
                if (limit > 1 && block->capacity() < need * static_cast<size_t>(limit))
                    block->reserve(need * static_cast<size_t>(limit) * 9 / 8);
            } else if (n > first && block->capacity() - block->size() < need) {
                const size_t room =
                    std::max(std::min(2 * block->capacity(), std::max(kLargestBlock, block->capacity())), need);
                leave();
                first = n;
                block = std::make_shared<std::string>();
                block->reserve(room);
            }
            const size_t rowStart = block->size();
            block->resize(rowStart + need);
            char* w = block->data() + rowStart;
            char* const rowEnd = w + need;
            int next = 0;  // the next field to write
            for (size_t j = 0; j < copied.size(); ++j) {
                w += copied[j] - next;  // cells not copied before it
                next = copied[j] + 1;
                const Source& c = cells[j];
                *w++ = static_cast<char>(c.type);
                if (c.type == SQLITE_INTEGER || c.type == SQLITE_FLOAT) {
                    std::memcpy(w, &c.i, sizeof c.i);
                    w += sizeof c.i;
                } else if (c.type != SQLITE_NULL) {
                    std::memcpy(w, &c.n, sizeof c.n);
                    w += sizeof c.n;
                    if (c.n) std::memcpy(w, c.p, c.n);
                    w += c.n;
                }
            }
            w += present - next;  // cells not copied after the last one copied
            while (w < rowEnd) *w++ = static_cast<char>(SQLITE_NULL);  // fields the statement no longer gives
            ids.push_back(rowid);
            if (rowsAtOnce)
                out.push_back(RecordsetImpl::Row{block, std::string_view(block->data() + rowStart, need), {}});
            else
                starts.push_back(rowStart);
            ++n;
            if (limit >= 0 && static_cast<long>(n) >= limit) break;  // stopped on a row: rc stays SQLITE_ROW
            rc = sqlite3_step(st);
        }
        leave();
        if (!rowsAtOnce && out.size() + n > out.capacity())
            out.reserve(std::max(out.size() + n, 2 * out.capacity()));
    } catch (...) {
        ids.resize(idsBefore);
        out.resize(outBefore);
        throw;
    }
    for (size_t b = 0; b < filled.size(); ++b) {
        const std::shared_ptr<const std::string> shared = filled[b].first;
        const std::string_view all(*shared);
        const size_t end = b + 1 < filled.size() ? filled[b + 1].second : n;
        for (size_t k = filled[b].second; k < end; ++k) {
            const size_t a = starts[k];
            const size_t e = k + 1 < end ? starts[k + 1] : all.size();
            out.push_back(RecordsetImpl::Row{shared, all.substr(a, e - a), {}});
        }
    }
    return rc;
}

// Works out a recordset's statement and result shape from its source text.
std::shared_ptr<RecordsetPlan> makePlan(Connection& c, std::string_view source, int type, const Params& params) {
    auto plan = std::make_shared<RecordsetPlan>();
    const auto toks = tokenize(source);
    plan->plainName = toks.size() == 2 && isNameTok(toks[0]);
    std::string sql;
    if (plan->plainName) {
        auto table = findTable(c, toks[0].text);
        if (!table || isInternalName(*table))
            raise(3078, "The database engine cannot find the input table or query '" + toks[0].text +
                            "'. Make sure it exists and that its name is spelled correctly.");
        plan->type = type == dbOpenDefault ? dbOpenTable : type;
        plan->table = *table;
        plan->updatable = plan->type != dbOpenSnapshot;
        if (plan->type == dbOpenTable)  // opening reads the first rows and where the table ends
            sql = "SELECT rowid AS ravo_rowid, *, (SELECT max(rowid) FROM " + quoteIdent(*table) +
                  ") AS ravo_last FROM " + quoteIdent(*table) + " ORDER BY rowid";
        else
            sql = "SELECT rowid AS ravo_rowid, * FROM " + quoteIdent(*table) + " ORDER BY rowid";
        plan->rowidColumns = 1;
    } else {
        if (type == dbOpenTable) raise(3219, "Invalid operation.");
        plan->type = type == dbOpenDefault ? dbOpenDynaset : type;
        sql = rewriteStatement(source, plan->paramCount);
        if (static_cast<int>(params.size()) < plan->paramCount)
            raiseTooFewParameters(plan->paramCount - static_cast<int>(params.size()));
        if (static_cast<int>(params.size()) > plan->paramCount) raise(3001, "Invalid argument.");
        if (plan->type == dbOpenDynaset) {
            if (auto single = singleTableOf(sql)) {
                if (auto table = findTable(c, single->table); table && !isInternalName(*table)) {
                    sql.insert(single->insertAt, single->qualifier + ".rowid AS ravo_rowid, ");
                    plan->table = *table;
                    plan->updatable = true;
                    plan->rowidColumns = 1;
                }
            }
        }
    }

    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(c.db, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT, &st,
                                nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        raiseSqlite(c.db, rc, source);
    }
    struct Final {
        sqlite3_stmt* s;
        ~Final() { sqlite3_finalize(s); }
    } fin{st};
    if (!sqlite3_stmt_readonly(st) || sqlite3_column_count(st) == 0) raise(3219, "Invalid operation.");

    const int ncol = sqlite3_column_count(st);
    const auto names = resultNames(c, st, sql);
    auto cols = std::make_shared<std::vector<ColumnMeta>>();
    // A table-type plan's last column tells where the table ends; it is no field.
    const int fieldsEnd = plan->plainName && plan->type == dbOpenTable ? ncol - 1 : ncol;
    for (int i = plan->rowidColumns; i < fieldsEnd; ++i) {
        ColumnMeta m;
        m.plain = sqlite3_column_name(st, i);
        m.name = names[static_cast<size_t>(i)].first;
        m.qualified = names[static_cast<size_t>(i)].second;
        const char* decl = sqlite3_column_decltype(st, i);
        m.kind = decl ? kindFromDecl(decl) : ColumnKind{};
        const char* origin = sqlite3_column_origin_name(st, i);
        const char* otable = sqlite3_column_table_name(st, i);
        const char* odb = sqlite3_column_database_name(st, i);
        if (plan->updatable && origin && otable && odb && std::string_view(odb) == "main" &&
            iequals(otable, plan->table)) {
            m.origin = origin;
            m.updatable = true;
        }
        cols->push_back(std::move(m));
    }
    plan->cols = std::move(cols);
    plan->names = std::make_shared<RecordsetPlan::Names>();
    plan->reprepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    plan->st = st;
    fin.s = nullptr;
    return plan;
}

}  // namespace

int RecordsetImpl::takeTableRows(sqlite3_stmt* st, int rc, long limit) {
    if (tableCount == count()) {
        // No rows added by the recordset yet: the rows read go straight to the end.
        const size_t before = rows.size();
        rc = readRows(*this, st, rc, 1, limit, rows, rowids, columnsToCopy());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            rows.resize(before);
            rowids.resize(before);
            return rc;
        }
        if (rows.size() > before) lastReadRowid = rowids.back();
        if (rc == SQLITE_DONE) load = Load::All;
        rowEpoch.resize(rows.size(), epoch);
        gone.resize(rows.size(), 0);
        tableCount = count();
        return rc;
    }
    std::vector<Row> got;
    std::vector<sqlite3_int64> ids;
    rc = readRows(*this, st, rc, 1, limit, got, ids, columnsToCopy());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    if (!ids.empty()) lastReadRowid = ids.back();
    if (rc == SQLITE_DONE) load = Load::All;
    // A row added under a number that a delete elsewhere freed is already among the added rows.
    const auto addedFrom = rowids.begin() + (tableCount - base);
    std::vector<char> skip(ids.size(), 0);
    if (addedFrom != rowids.end())
        for (size_t i = 0; i < ids.size(); ++i) skip[i] = std::find(addedFrom, rowids.end(), ids[i]) != rowids.end();
    size_t at = static_cast<size_t>(tableCount - base);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (skip[i]) continue;
        rows.insert(rows.begin() + static_cast<long>(at), std::move(got[i]));
        rowids.insert(rowids.begin() + static_cast<long>(at), ids[i]);
        rowEpoch.insert(rowEpoch.begin() + static_cast<long>(at), epoch);
        gone.insert(gone.begin() + static_cast<long>(at), 0);
        ++at;
    }
    tableCount = base + static_cast<long>(at);
    return rc;
}

void RecordsetImpl::readBatch(long limit) {
    observe(true);
    // A walk keeps the values of the rows ahead of it only: a row behind the
    // current one is read from the table again if it is visited again (as a
    // row that changed meanwhile would be).
    if (keepAll) {
        for (evictedBelow = std::max(evictedBelow, base); evictedBelow < pos - 1; ++evictedBelow) {
            const auto k = static_cast<size_t>(evictedBelow);
            row(k) = Row{};
            epochAt(k) = kUnread;
        }
    } else {
        dropBehind();
    }
    Connection& c = db->c();
    sqlite3_stmt* st = batchStatement(c);
    StmtGuard g(st);
    sqlite3_bind_int64(st, 1, lastReadRowid);
    sqlite3_bind_int64(st, 2, lastRowidAtOpen);
    const int rc = takeTableRows(st, sqlite3_step(st), limit);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) raiseSqlite(c.db, rc, table);
}

void RecordsetImpl::readUpTo(long index) {
    // Rows added by the recordset come after the whole table.
    while (load == Load::Partial && tableCount <= index) {
        if (batch >= 4096) reserveForWalk();
        readBatch(batch);
        batch = std::min(batch * 4, 4096L);
    }
}

sqlite3_stmt* RecordsetImpl::batchStatement(Connection& c) {
    const std::string tail = " FROM " + quoteIdent(table) + " WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid";
    // Once some columns were asked for, the batch selects those only (Null for the
    // others, which are not copied anyway): SQLite then decodes no more of a row.
    const auto* only = columnsToCopy();
    if (only && std::find(only->begin(), only->end(), 0) != only->end()) {
        std::string sql = "SELECT rowid AS ravo_rowid";
        bool named = true;
        for (size_t k = 0; k < cols().size() && named; ++k) {
            named = !(*only)[k] || !cols()[k].origin.empty();
            sql += ", ";
            sql += (*only)[k] ? quoteIdent(cols()[k].origin) : std::string("NULL");
        }
        if (named) {
            try {
                return c.prepare(sql + tail);
            } catch (const vb::Error&) {
                // A column gone from the table since: every column, as the table has them now.
            }
        }
    }
    return c.prepare("SELECT rowid AS ravo_rowid, *" + tail);
}

void RecordsetImpl::dropBehind() {
    const long end = std::min(pos - 1, tableCount);
    if (end <= base) return;
    const auto n = static_cast<size_t>(end - base);
    for (size_t i = 0; i < n; ++i) {
        const sqlite3_int64 id = rowids[i];
        if (!droppedRowids.empty() && droppedRowids.back().first + droppedRowids.back().length == id)
            ++droppedRowids.back().length;
        else
            droppedRowids.push_back({id, 1});
    }
    const auto cut = static_cast<long>(n);
    rows.erase(rows.begin(), rows.begin() + cut);
    rowids.erase(rowids.begin(), rowids.begin() + cut);
    rowEpoch.erase(rowEpoch.begin(), rowEpoch.begin() + cut);
    gone.erase(gone.begin(), gone.begin() + cut);
    base = end;
}

void RecordsetImpl::keepEveryRow() {
    keepAll = true;
    if (base == 0) return;
    // The rows dropped come back unread: each is read from the table when visited.
    const auto n = static_cast<size_t>(base);
    std::vector<sqlite3_int64> ids;
    ids.reserve(n + rowids.size());
    for (const RowidRun& run : droppedRowids)
        for (long k = 0; k < run.length; ++k) ids.push_back(run.first + k);
    ids.insert(ids.end(), rowids.begin(), rowids.end());
    rowids = std::move(ids);
    std::vector<Row> all(n);
    all.reserve(n + rows.size());
    std::move(rows.begin(), rows.end(), std::back_inserter(all));
    rows = std::move(all);
    rowEpoch.insert(rowEpoch.begin(), n, kUnread);
    gone.insert(gone.begin(), n, 0);
    droppedRowids.clear();
    droppedRowids.shrink_to_fit();
    evictedBelow = std::max(evictedBelow, base);
    base = 0;
}

void RecordsetImpl::reserveForWalk() {
    // A forward walk keeps a batch or two of rows only.
    if (!keepAll) return;
    // A walk that has come this far likely goes on to the end: room for the rest of
    // the table at once rather than growing (and moving) the rows as it goes. The rows
    // left are at most the rowids left (their count when the rowids run without gaps).
    if (lastRowidAtOpen <= lastReadRowid) return;
    const auto left = static_cast<std::uint64_t>(lastRowidAtOpen - lastReadRowid);
    // (and a batch more: reading a batch makes room for a whole one)
    const size_t need = rows.size() + static_cast<size_t>(std::min<std::uint64_t>(left, 1u << 20)) + 4096;
    if (need <= rows.capacity()) return;
    rows.reserve(need);
    rowids.reserve(need);
    rowEpoch.reserve(need);
    gone.reserve(need);
}

void RecordsetImpl::ensureLoaded() {
    while (load == Load::Partial) readBatch(-1);
}

std::shared_ptr<RecordsetImpl> openRecordset(const std::shared_ptr<DatabaseImpl>& db, std::string_view source,
                                             int type, const Params& params) {
    Connection& c = db->c();
    auto rs = std::make_shared<RecordsetImpl>();
    rs->db = db;

    // The key is made in the thread's own string: a keyed look-up opens recordset after recordset.
    thread_local std::string key;
    key.clear();
    key += static_cast<char>('0' + (type + 1));
    key += source;
    std::shared_ptr<RecordsetPlan> plan;
    if (auto it = c.plans.find(key); it != c.plans.end()) {
        plan = it->second;
        if (!plan->plainName) {
            if (static_cast<int>(params.size()) < plan->paramCount)
                raiseTooFewParameters(plan->paramCount - static_cast<int>(params.size()));
            if (static_cast<int>(params.size()) > plan->paramCount) raise(3001, "Invalid argument.");
        }
    }
    for (int attempt = 0;; ++attempt) {
        if (!plan) {
            plan = makePlan(c, source, type, params);
            if (c.plans.size() >= 256) {
                for (auto& [k, p] : c.plans) c.retired.push_back(p->st);
                c.plans.clear();
            }
            c.plans[key] = plan;
        }
        rs->type = plan->type;
        rs->table = plan->table;
        rs->updatable = plan->updatable;
        rs->meta = plan->cols;
        rs->names = plan->names;
        rs->rows.clear();
        rs->rowids.clear();
        sqlite3_stmt* st = plan->st;
        StmtGuard g(st);

        if (plan->plainName && rs->type == dbOpenTable) {
            // Rows are read when first needed; the one step of the plan tells where
            // the table ends now, and whether it changed shape since the plan was made.
            const int first = sqlite3_step(st);
            if ((first != SQLITE_ROW && first != SQLITE_DONE) ||
                sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) != plan->reprepares) {
                if (attempt == 0) {
                    c.dropPlan(key);
                    plan.reset();
                    continue;
                }
                if (first != SQLITE_ROW && first != SQLITE_DONE) raiseSqlite(c.db, first, source);
            }
            // The first few rows, and where the table ends now (the last column).
            if (first == SQLITE_ROW) {
                rs->lastRowidAtOpen = sqlite3_column_int64(st, sqlite3_column_count(st) - 1);
                rs->load = RecordsetImpl::Load::Partial;
                const int rc = rs->takeTableRows(st, first, rs->batch);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) raiseSqlite(c.db, rc, source);
                rs->batch *= 4;
            }
            break;
        }

        for (int i = 0; i < plan->paramCount; ++i) bindValue(st, i + 1, params[static_cast<size_t>(i)]);
        int rc = sqlite3_step(st);
        // A statement prepared again (the schema changed) or failing may no longer
        // fit the plan: work it out afresh, which also reports a real error.
        if ((rc != SQLITE_ROW && rc != SQLITE_DONE) ||
            sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) != plan->reprepares) {
            if (attempt == 0) {
                c.dropPlan(key);
                plan.reset();
                continue;
            }
        }
        rc = readRows(*rs, st, rc, plan->rowidColumns, -1, rs->rows, rs->rowids);
        if (rc != SQLITE_DONE) raiseSqlite(c.db, rc, source);
        break;
    }
    rs->rowEpoch.assign(rs->rows.size(), 0);
    rs->gone.assign(rs->rows.size(), 0);
    rs->seen = rs->mark(true);
    rs->pos = 0;
    rs->visit();
    return rs;
}

}  // namespace dao::detail

namespace dao {

using namespace detail;

namespace {

[[noreturn]] void noEdit() { raise(3020, "Update or CancelUpdate without AddNew or Edit."); }
[[noreturn]] void readOnly() { raise(3027, "Cannot update. Database or object is read-only."); }

// The recordset with its rows read, for the calls that use them.
RecordsetImpl& withRows(RecordsetImpl& r) {
    r.loadUpTo(std::max(r.pos, 0L));
    return r;
}

// The recordset with every row of its set read.
RecordsetImpl& withAllRows(RecordsetImpl& r) {
    r.ensureLoaded();
    return r;
}

int typeOfColumn(RecordsetImpl& r, int i) {
    const auto& c = r.cols()[static_cast<size_t>(i)];
    if (c.kind.kind != Kind::Unknown) return typeOf(c.kind.kind);
    r.ensureLoaded();
    for (auto k = static_cast<size_t>(r.base); k < static_cast<size_t>(r.count()); ++k) {
        const vb::Variant v = r.value(k, static_cast<size_t>(i));
        if (v.isNull()) continue;
        if (v.isString()) return dbText;
        if (v.type() == vb::VarType::Long) return dbLong;
        return dbDouble;
    }
    return dbText;
}

}  // namespace

// ---- Field ------------------------------------------------------------------

std::string Field::Name() const {
    rs_->check();
    return rs_->cols()[static_cast<size_t>(index_)].name;
}

int Field::Type() const {
    rs_->check();
    return typeOfColumn(*rs_, index_);
}

long Field::Size() const {
    rs_->check();
    const auto& c = rs_->cols()[static_cast<size_t>(index_)];
    if (c.kind.kind == Kind::Unknown) return sizeOf({kindFromType(Type()), Type() == dbText ? 255 : 0});
    return sizeOf(c.kind);
}

long Field::Attributes() const {
    rs_->check();
    const auto& c = rs_->cols()[static_cast<size_t>(index_)];
    long a = attributesOf(c.kind.kind == Kind::Unknown ? kindFromType(Type()) : c.kind.kind);
    if (c.updatable) a |= 0x20;  // dbUpdatableField
    return a;
}

vb::Variant Field::Value() const {
    auto& r = *rs_;
    r.check();
    if (r.mode != RecordsetImpl::Mode::None) return r.buffer[static_cast<size_t>(index_)];
    r.requireCurrent();
    const auto p = static_cast<size_t>(r.pos);
    vb::Variant v = r.value(p, static_cast<size_t>(index_));
    if (r.goneAt(p)) raise(3167, "Record is deleted.");  // found gone when the row was read whole
    return v;
}

namespace {

// The text of field `index` of the current row where the row keeps its cell as SQLite gave
// it: "" for Null, a text of a column that reads texts as they are, the digits of a whole
// number that a Long column reads as a Long. False when the value has to be made; `scratch`
// holds the digits.
bool keptText(RecordsetImpl& r, int index, std::string_view& text, std::string& scratch) {
    r.check();
    if (r.mode != RecordsetImpl::Mode::None) return false;
    r.requireCurrent();
    const auto col = static_cast<size_t>(index);
    const RecordsetImpl::Row& row = r.row(static_cast<size_t>(r.pos));
    if (!row.values.empty() || row.raw.empty()) return false;
    const Kind kind = r.cols()[col].kind.kind;
    const Cell c = r.keptCell(row.raw, col);
    if (c.type == SQLITE_NULL) {
        text = {};
    } else if (c.type == SQLITE_TEXT && (kind == Kind::Text || kind == Kind::Memo || kind == Kind::Unknown)) {
        text = c.text;
    } else if (c.type == SQLITE_INTEGER && (kind == Kind::Long || kind == Kind::Counter || kind == Kind::Unknown) &&
               c.i >= std::numeric_limits<std::int32_t>::min() && c.i <= std::numeric_limits<std::int32_t>::max()) {
        char digits[16];
        scratch.assign(digits, std::to_chars(digits, digits + sizeof digits, c.i).ptr);
        text = scratch;
    } else {
        return false;
    }
    r.noteAsked(col);
    return true;
}

std::string textOfValue(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }

}  // namespace

std::string Field::Text() const {
    std::string_view kept;
    std::string scratch;
    if (keptText(*rs_, index_, kept, scratch)) return std::string(kept);
    return textOfValue(Value());
}

void Field::setValue(const vb::Variant& v) {
    auto& r = *rs_;
    r.check();
    if (r.mode == RecordsetImpl::Mode::None) {
        if (!r.updatable) readOnly();
        noEdit();
    }
    const auto& c = r.cols()[static_cast<size_t>(index_)];
    if (!c.updatable) raise(3164, "Field cannot be updated.");
    if (c.kind.kind == Kind::Counter && r.mode == RecordsetImpl::Mode::Edit)
        raise(3164, "Field cannot be updated.");
    r.buffer[static_cast<size_t>(index_)] = convertForColumn(v, c.kind);
    r.dirty[static_cast<size_t>(index_)] = true;
}

// ---- Fields -----------------------------------------------------------------

int Fields::Count() const {
    rs_->check();
    return static_cast<int>(rs_->cols().size());
}

Field Fields::operator()(int index) const {
    rs_->check();
    if (index < 0 || index >= Count()) raise(3265, "Item not found in this collection.");
    return Field(rs_, index);
}

Field Fields::operator()(std::string_view name) const {
    rs_->check();
    const int i = rs_->columnIndex(name);
    if (i < 0) raise(3265, "Item not found in this collection.");
    return Field(rs_, i);
}

// ---- Recordset --------------------------------------------------------------

namespace {
[[noreturn]] void notSet() { raise(91, "Object variable or With block variable not set"); }
}  // namespace

RecordsetImpl& Recordset::impl() const {
    if (!impl_) [[unlikely]]
        notSet();
    impl_->check();
    return *impl_;
}

bool Recordset::IsEOF() const {
    auto& r = withRows(impl());
    return r.count() == 0 || r.pos >= r.count();
}

bool Recordset::IsBOF() const {
    auto& r = withRows(impl());
    return r.count() == 0 || r.pos < 0;
}

void Recordset::MoveFirst() {
    auto& r = withRows(impl());
    if (r.count() == 0) raise(3021, "No current record.");
    r.moveTo(0);
}

void Recordset::MoveLast() {
    auto& r = withAllRows(impl());
    if (r.count() == 0) raise(3021, "No current record.");
    r.moveTo(r.count() - 1);
}

void Recordset::MoveNext() {
    auto& r = withRows(impl());
    if (r.currentDeleted) {
        // The rows after a deleted row moved up into its place.
        const long p = r.pos;
        r.moveTo(p);
        return;
    }
    if (r.count() == 0 || r.pos >= r.count()) raise(3021, "No current record.");
    r.moveTo(r.pos + 1);
}

void Recordset::MovePrevious() {
    auto& r = withRows(impl());
    if (r.count() == 0 || r.pos < 0) raise(3021, "No current record.");
    r.moveTo(r.pos - 1);
}

void Recordset::Move(long n) {
    auto& r = withRows(impl());
    if (n == 0) {
        r.requireCurrent();
        return;
    }
    if (r.count() == 0) raise(3021, "No current record.");
    long p = r.pos + n;
    if (r.currentDeleted && n > 0) p = r.pos + n - 1;
    if ((r.pos >= r.count() && n > 0) || (r.pos < 0 && n < 0)) raise(3021, "No current record.");
    r.moveTo(p);
}

long Recordset::RecordCount() const {
    auto& r = withAllRows(impl());
    if (r.type == dbOpenTable) return r.count();
    return std::min(r.visited, r.count());
}

long Recordset::AbsolutePosition() const {
    auto& r = withRows(impl());
    if (r.mode == RecordsetImpl::Mode::Add || !r.hasCurrent()) return -1;
    return r.pos;
}

void Recordset::setAbsolutePosition(long p) {
    auto& r = withAllRows(impl());
    if (p < 0 || p >= r.count()) raise(3001, "Invalid argument.");
    r.moveTo(p);
}

std::string Recordset::Bookmark() const {
    auto& r = withRows(impl());
    r.requireCurrent();
    if (r.updatable) return "r" + std::to_string(r.rowidAt(static_cast<size_t>(r.pos)));
    return "i" + std::to_string(r.pos);
}

void Recordset::setBookmark(const std::string& mark) {
    auto& r = withAllRows(impl());
    r.keepEveryRow();  // the row may be any of the set
    if (mark.size() < 2) raise(3159, "Not a valid bookmark.");
    const long long n = std::stoll(mark.substr(1));
    if (mark[0] == 'r' && r.updatable) {
        for (size_t i = 0; i < r.rowids.size(); ++i)
            if (r.rowids[i] == n) {
                r.moveTo(static_cast<long>(i));
                return;
            }
        raise(3167, "Record is deleted.");
    }
    if (mark[0] == 'i' && !r.updatable && n >= 0 && n < r.count()) {
        r.moveTo(static_cast<long>(n));
        return;
    }
    raise(3159, "Not a valid bookmark.");
}

int Recordset::Type() const { return impl().type; }

bool Recordset::Updatable() const { return impl().updatable; }

Fields Recordset::Fields() const {
    impl();
    return dao::Fields(impl_);
}

Field Recordset::Fields(int index) const {
    auto& r = impl();
    if (index < 0 || index >= static_cast<int>(r.cols().size())) raise(3265, "Item not found in this collection.");
    return Field(impl_, index);
}

std::string_view Recordset::TextView(int index, std::string& scratch) const {
    auto& r = impl();
    if (index < 0 || index >= static_cast<int>(r.cols().size())) raise(3265, "Item not found in this collection.");
    std::string_view kept;
    if (keptText(r, index, kept, scratch)) return kept;
    scratch = textOfValue(Field(impl_, index).Value());
    return scratch;
}

Field Recordset::Fields(std::string_view name) const {
    const int i = impl().columnIndex(name);
    if (i < 0) raise(3265, "Item not found in this collection.");
    return Field(impl_, i);
}

void Recordset::AddNew() {
    auto& r = impl();
    if (!r.updatable) readOnly();
    r.mode = RecordsetImpl::Mode::Add;
    r.buffer.assign(r.cols().size(), vb::Null);
    r.dirty.assign(r.cols().size(), false);
}

void Recordset::Edit() {
    auto& r = withRows(impl());
    if (!r.updatable) readOnly();
    r.lookOutside = true;
    r.requireCurrent();
    r.mode = RecordsetImpl::Mode::Edit;
    r.noteAskedAll();  // an edit takes whole rows
    // The edit starts from the row's values: made straight from its kept cells when it has
    // them all (the row keeps its cells for a CancelUpdate), else from the row read whole.
    const auto p = static_cast<size_t>(r.pos);
    const RecordsetImpl::Row& row = r.row(p);
    r.buffer.clear();
    if (!row.values.empty() || row.raw.empty() || r.valuesOf(row.raw, r.buffer)) r.buffer = r.rowValues(p);
    r.dirty.assign(r.cols().size(), false);
}

namespace {

// The statement of a write that sets the given columns: the recordset's last one
// while it sets the same columns and the connection's statements were not retired.
sqlite3_stmt* writeStatement(Connection& c, RecordsetImpl::Write& w, const std::vector<bool>& columns,
                             const std::function<std::string()>& text) {
    if (w.st && w.generation == c.generation && w.columns == columns) return w.st;
    w.sql = text();
    w.st = c.prepare(w.sql);
    w.generation = c.generation;
    w.columns = columns;
    return w.st;
}

}  // namespace

void Recordset::Update() {
    auto& r = impl();
    if (r.mode == RecordsetImpl::Mode::None) noEdit();
    Connection& c = r.db->c();
    const bool adding = r.mode == RecordsetImpl::Mode::Add;
    // Rows it adds come after every row of the table that it holds.
    // Changes through this connection are noted before every write; an edit also
    // looks for commits of other connections, to know whether the row it started
    // from is still the stored one. (Those commits are noted for added rows at
    // the next look, as the outside version is kept apart.)
    r.observe(!adding);
    std::vector<size_t> set;
    bool ownForm = false;  // a value of an undeclared kind may be stored in a form of SQLite's own
    for (size_t i = 0; i < r.cols().size(); ++i)
        if (r.dirty[i]) {
            set.push_back(i);
            if (r.cols()[i].kind.kind == Kind::Unknown) ownForm = true;
        }

    if (adding) {
        sqlite3_stmt* st = writeStatement(c, r.lastInsert, r.dirty, [&] {
            std::string sql = "INSERT INTO " + quoteIdent(r.table);
            if (set.empty()) return sql + " DEFAULT VALUES";
            std::string names, marks;
            for (size_t k = 0; k < set.size(); ++k) {
                if (k) {
                    names += ", ";
                    marks += ", ";
                }
                names += quoteIdent(r.cols()[set[k]].origin);
                marks += '?';
                marks += std::to_string(k + 1);
            }
            return sql + " (" + names + ") VALUES (" + marks + ")";
        });
        StmtGuard g(st);
        for (size_t k = 0; k < set.size(); ++k) bindValue(st, static_cast<int>(k + 1), r.buffer[set[k]]);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) raiseSqlite(c.db, rc, r.lastInsert.sql);
        const sqlite3_int64 rowid = sqlite3_last_insert_rowid(c.db);
        const bool wasAtEnd = r.load == RecordsetImpl::Load::All && r.pos >= r.count();
        // The row is read from the table when it is visited, with what the table
        // filled in itself (a default, a counter); appending keeps no copy of it.
        r.rows.emplace_back();
        r.rowids.push_back(rowid);
        r.rowEpoch.push_back(RecordsetImpl::kUnread);
        r.gone.push_back(0);
        if (wasAtEnd) r.pos = r.count();
        ++r.visited;
    } else {
        if (!set.empty()) {
            const auto p = static_cast<size_t>(r.pos);
            const bool changedSinceEdit = r.epochAt(p) != r.epoch;
            sqlite3_stmt* st = writeStatement(c, r.lastUpdate, r.dirty, [&] {
                std::string sql = "UPDATE " + quoteIdent(r.table) + " SET ";
                for (size_t k = 0; k < set.size(); ++k) {
                    if (k) sql += ", ";
                    sql += quoteIdent(r.cols()[set[k]].origin) + " = ?" + std::to_string(k + 1);
                }
                return sql + " WHERE rowid = ?" + std::to_string(set.size() + 1);
            });
            StmtGuard g(st);
            for (size_t k = 0; k < set.size(); ++k) bindValue(st, static_cast<int>(k + 1), r.buffer[set[k]]);
            sqlite3_bind_int64(st, static_cast<int>(set.size() + 1), r.rowidAt(p));
            int rc = sqlite3_step(st);
            if (rc != SQLITE_DONE) raiseSqlite(c.db, rc, r.lastUpdate.sql);
            if (sqlite3_changes(c.db) == 0) {
                // The row was deleted since Edit: nothing was written.
                r.goneAt(p) = 1;
                r.mode = RecordsetImpl::Mode::None;
                raise(3167, "Record is deleted.");
            }
            r.row(p).release();
            r.row(p).values = std::move(r.buffer);
            // Columns not set keep what Edit read, unless the row changed meanwhile.
            if (changedSinceEdit || ownForm) r.readBack(p, r.rowidAt(p));
        }
    }
    r.ownWriteDone();
    r.mode = RecordsetImpl::Mode::None;
    r.buffer.clear();
    r.dirty.clear();
}

void Recordset::CancelUpdate() {
    auto& r = impl();
    if (r.mode == RecordsetImpl::Mode::None) noEdit();
    r.mode = RecordsetImpl::Mode::None;
    r.buffer.clear();
    r.dirty.clear();
}

void Recordset::Delete() {
    auto& r = withRows(impl());
    if (!r.updatable) readOnly();
    r.lookOutside = true;
    r.requireCurrent();
    Connection& c = r.db->c();
    const std::string sql = "DELETE FROM " + quoteIdent(r.table) + " WHERE rowid = ?1";
    sqlite3_stmt* st = c.prepare(sql);
    StmtGuard g(st);
    sqlite3_bind_int64(st, 1, r.rowidAt(static_cast<size_t>(r.pos)));
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) raiseSqlite(c.db, rc, sql);
    if (sqlite3_changes(c.db) == 0) raise(3167, "Record is deleted.");
    r.ownWriteDone();
    const long at = r.pos - r.base;
    r.rows.erase(r.rows.begin() + at);
    if (r.pos < r.tableCount) --r.tableCount;
    r.rowids.erase(r.rowids.begin() + at);
    r.rowEpoch.erase(r.rowEpoch.begin() + at);
    r.gone.erase(r.gone.begin() + at);
    r.currentDeleted = true;
    r.mode = RecordsetImpl::Mode::None;
    if (r.visited > 0) --r.visited;
}

void Recordset::Close() {
    if (!impl_) return;
    impl_->closed = true;
    impl_->rows.clear();
    impl_->rowids.clear();
    impl_->droppedRowids.clear();
    impl_->spareBlocks.clear();
}

}  // namespace dao
