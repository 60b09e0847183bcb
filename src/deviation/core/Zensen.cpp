// The deviation table over the whole line: selection lists, the reading of one benchmark
// interval, the totals and the standard deviation per 1 km, save and reopen.

#include "deviation/core/Deviation.h"
#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <cmath>

namespace deviation::core::zensen {

// Each position is a column number of the interval grid. detColumns lists the stored columns in
// this same order and read builds its row in it, so a change of order has to be made in all three.
const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {"自水準点", "至水準点", "距離",  "鎖部数", "正の回数",
                                                    "負の回数", "零の回数", "UU/S", "備考"};
    return h;
}

// The order is that of footColumns: save and reopen pair the totals cells with their stored
// columns by position.
const std::array<std::string, SUM_COLS>& sumHeaders() {
    static const std::array<std::string, SUM_COLS> h = {"距離",     "鎖部数", "正の回数", "負の回数",
                                                        "零の回数", "UU/S",   "標準偏差"};
    return h;
}

const std::array<std::string, SEC_COLS>& secHeaders() {
    static const std::array<std::string, SEC_COLS> h = {"鎖部数", "自水準点", "至水準点", "距離", "往復差", "UU/S"};
    return h;
}

// The digit before the colon is the stored code: read compares what kindCode makes of the item
// with "0", "2" and "4", and reopen goes back from the code to the item through itemForKind.
const std::vector<std::string>& kindItems() {
    static const std::vector<std::string> items = {"0:1往復 本作業、検測、取付", "2:1往復 電子基準点取付",
                                                   "4:1往復 履歴データ"};
    return items;
}

namespace {

using schema::whereEq;

using T = schema::EditTextDataRow;
using ZD = schema::HensaZensenDetRow;
using ZF = schema::HensaZensenFootRow;

// The Det column each column of the interval grid is stored in.
const std::array<ZD::Col, COLS>& detColumns() {
    // Used for writing in save and for reading in reopen, so a cell comes back to the column it
    // was saved from.
    static const std::array<ZD::Col, COLS> c = {ZD::自水準点番号, ZD::至水準点番号, ZD::距離,   ZD::鎖部数, ZD::正の回数,
                                                ZD::負の回数,     ZD::零の回数,     ZD::UUperS, ZD::備考};
    return c;
}

// The Foot column each column of the totals grid is stored in.
const std::array<ZF::Col, SUM_COLS>& footColumns() {
    static const std::array<ZF::Col, SUM_COLS> c = {ZF::距離の総和,   ZF::鎖部数の総和, ZF::正の回数総和, ZF::負の回数総和,
                                                    ZF::零の回数総和, ZF::UUperSの総和, ZF::標準偏差};
    return c;
}

// `rows` includes the heading row, so 2 gives the headings and one empty row. Going down to no
// rows first drops the old contents instead of keeping them under the new headings.
template <size_t N>
void resetGrid(TextGrid& g, const std::array<std::string, N>& heads, int rows) {
    g.setRows(0);
    g.setRows(rows);
    for (size_t c = 0; c < N; ++c) g.set(0, static_cast<int>(c), heads[c]);
}

// Starts below the heading row; the trailing empty row alone does not count as an interval.
bool holdsIntervals(const TextGrid& g) {
    for (int r = 1; r < g.Rows(); ++r)
        if (!g.rowEmpty(r)) return true;
    return false;
}

// Takes the first field of each record, with null turned into empty text. Duplicates are kept
// here, so the callers pass a SELECT DISTINCT.
std::vector<std::string> column(dao::Database& db, const std::string& sql, const dao::Params& params) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(trimOrEmpty(rs.Fields(0).Value()));
    rs.Close();
    return out;
}

// The first row of the benchmark on the route at or after `from` (RECNO order), else its
// first row anywhere on the route; 0 when the route has none.
int findRow(dao::Database& db, const std::string& job, const std::string& kind, const std::string& project,
            const std::string& r8, const std::string& bm, int from) {
    // The values are bound by position and have to follow the column order given to whereEq:
    // project, route, benchmark, kind, job.
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<T>{T::RECNO}.selectFrom() + whereEq<T>({T::事業番号, T::路線番号, T::水準点, T::DataKubun, T::JobId}) +
            " ORDER BY " + schema::nameOf<T>(T::RECNO),
        dao::dbOpenSnapshot, {project, r8, bm, kind, job});
    int first = 0, atOrAfter = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int rec = recnoOf(rs.Fields(0).Value());
        if (first == 0) first = rec;
        // With the benchmark at RECNO 3, 8 and 12, a `from` of 5 gives 8; a `from` of 20 finds
        // none at or after it and falls back to 3. The ascending order allows the stop at the
        // first hit.
        if (rec >= from) {
            atOrAfter = rec;
            break;
        }
    }
    rs.Close();
    return atOrAfter != 0 ? atOrAfter : first;
}

}  // namespace

void initGrids(Screen& s) {
    resetGrid(s.g1, headers(), 2);
    resetGrid(s.g2, sumHeaders(), 2);
    resetGrid(s.g3, secHeaders(), 7);
}

std::vector<std::string> projects(dao::Database& db, const std::string& job, const std::string& kind) {
    return column(db, schema::Columns<T>{T::事業番号}.selectDistinctFrom() + whereEq<T>({T::DataKubun, T::JobId}),
                  {kind, job});
}

std::vector<std::string> routes(dao::Database& db, const std::string& job, const std::string& kind,
                                const std::string& project) {
    return column(db,
                  schema::Columns<T>{T::路線番号}.selectDistinctFrom() + whereEq<T>({T::事業番号, T::DataKubun, T::JobId}),
                  {nullToSpace(project), kind, job});
}

// The RECNO goes with the name because a benchmark may stand on a route more than once, and the
// name alone would not tell which row was chosen.
std::vector<BenchmarkItem> benchmarks(dao::Database& db, const std::string& job, const std::string& kind,
                                      const std::string& project, const std::string& route) {
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<T>{T::RECNO, T::水準点}.selectFrom() + whereEq<T>({T::事業番号, T::路線番号, T::DataKubun, T::JobId}) +
            " ORDER BY " + schema::nameOf<T>(T::RECNO),
        dao::dbOpenSnapshot, {nullToSpace(project), route8(nullToSpace(route)), kind, job});
    std::vector<BenchmarkItem> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant bm = rs.Fields(1).Value();
        // A row with a null benchmark has no name to offer and is left out of the list.
        if (bm.isNull()) continue;
        out.push_back({trimOrEmpty(bm), recnoOf(rs.Fields(0).Value())});
    }
    rs.Close();
    return out;
}

// A table saved without a project number is stored under one blank and listed here as empty text;
// reopen turns that back into the blank before it selects.
std::vector<std::string> savedProjects(dao::Database& db, const std::string& job) {
    return column(db, schema::Columns<ZD>{ZD::事業番号}.selectDistinctFrom() + whereEq<ZD>({ZD::JobId}), {job});
}

// Adds one interval row to g1 and shows its sections in g3. The project check comes before the
// first change to the screen, so a refusal leaves the grids and selections as they were.
Common::Outcome read(dao::Database& db, const ReadInput& in, Screen& s) {
    const std::string P = nullToSpace(in.project);
    // One whole-line table belongs to one project: intervals of another project would be
    // stored under the wrong number.
    if (holdsIntervals(s.g1) && vb::Trim(s.jigyo) != vb::Trim(P)) return refused(kMixedProjects);

    const std::string K = kindCode(in.kindItem);
    // The item's full text is kept, not its code; save derives the code from it again.
    s.datakubun = in.kindItem;
    // Cutting down to the heading row clears the sections of the interval read before.
    s.g3.setRows(1);
    s.g3.setRows(2);
    const std::string R8 = route8(nullToSpace(in.route));
    const std::string F = nullToSpace(in.from);
    const std::string E = nullToSpace(in.to);
    s.jigyo = P;

    int a = in.fromRec ? *in.fromRec : findRow(db, in.job, K, P, R8, F, 0);
    // The search starts at the from-row, so a benchmark met twice is taken beyond it: with `a` at
    // 4 and the to-benchmark at 2 and 9, `b` is 9. If it stands only at 2, `b` is 2 and the swap
    // below follows.
    int b = in.toRec ? *in.toRec : findRow(db, in.job, K, P, R8, E, a);
    // A stretch chosen against the route's order is read in the route's order.
    if (a > b) std::swap(a, b);

    // `n` counts the sections and `r` is the g3 row of the latest one. `lastNumber` stays empty
    // when no section is read, which leaves the interval's count cell blank.
    int n = 0, plus = 0, minus = 0, zero = 0, r = 0;
    double sumS = 0, sumQ = 0;
    std::string lastNumber;
    if (K == "0" || K == "2" || K == "4") {
        static const schema::Columns<T> cols{T::RECNO, T::水準点, T::観測日, T::距離, T::比高Ⅰ, T::比高Ⅱ};
        const std::string recno = schema::nameOf<T>(T::RECNO);
        dao::Recordset rs = db.OpenRecordset(
            cols.selectFrom() + whereEq<T>({T::事業番号, T::路線番号}) + " AND " + recno + " BETWEEN ? AND ? AND " +
                schema::nameOf<T>(T::DataKubun) + " = ? AND " + schema::nameOf<T>(T::JobId) + " = ? ORDER BY " + recno,
            dao::dbOpenSnapshot, {P, R8, a, b, K, in.job});
        // The columns, taken once: each reads the current row.
        const dao::Field recField = rs.Fields(0), bmField = rs.Fields(1), dateField = rs.Fields(2),
                         metresField = rs.Fields(3), run1Field = rs.Fields(4), run2Field = rs.Fields(5);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const int rec = recnoOf(recField.Value());
            const vb::Variant bm = bmField.Value();
            // A row's measurements belong to the section that starts at its benchmark. The row at
            // `b` therefore only closes the last section, and its own values lie outside the
            // interval. With `a` equal to `b` there is no section at all.
            if (rec == b) {
                if (r >= 1) s.g3.set(r, C_ITARU, vb::Trim(nullToSpace(bm)));
                continue;
            }
            // A row without an observation date starts no section: its benchmark ends the one
            // before, and nothing is counted or summed. The test on `r` keeps the name out of the
            // heading row when no section has been read yet.
            if (blankOrNull(dateField.Value())) {
                r = n;
                if (r >= 1) s.g3.set(r, C_ITARU, nullToSpace(bm));
                continue;
            }
            ++n;
            lastNumber = std::to_string(n);
            const SectionValues v =
                sectionValues(valOf(metresField.Value()), vb::CDbl(run1Field.Value()), vb::CDbl(run2Field.Value()), in.tokyu);
            // The sums take the numbers from sectionValues, while the grid below gets its
            // formatted texts.
            sumS += v.s;
            if (v.u > 0) ++plus;
            else if (v.u < 0) ++minus;
            else ++zero;
            sumQ += v.q;
            r = n;
            s.g3.moveRow(r);
            s.g3.set(r, C_SABUSU, lastNumber);
            s.g3.set(r, C_JI, vb::Trim(nullToSpace(bm)));
            s.g3.set(r, C_KYORI, v.sText);
            s.g3.set(r, C_OUFUKU, v.uText);
            s.g3.set(r, C_UUS, v.qText);
            // A section's end is known only when the next row comes. For dated rows A, B and C
            // with C at `b`, A opens row 1, B opens row 2 and closes row 1, and C closes row 2.
            // The test for an empty cell keeps an end already set by a row without a date.
            if (rec != a && r >= 2 && s.g3.at(r - 1, C_ITARU).empty()) s.g3.set(r - 1, C_ITARU, nullToSpace(bm));
        }
        rs.Close();
    }
    for (int c = 0; c < SEC_COLS; ++c) s.g3.set(0, c, secHeaders()[static_cast<size_t>(c)]);

    // The cells stand in the order of headers(), the remarks left empty. The distance and UU/S are
    // stored as text here, and calculate adds up these texts.
    std::vector<std::string> row = {F,
                                    E,
                                    fmtKm(sumS),
                                    lastNumber,
                                    std::to_string(plus),
                                    std::to_string(minus),
                                    std::to_string(zero),
                                    fmtKm(sumQ),
                                    ""};
    // The interval goes before the grid's trailing empty row; a grid without one (after a
    // deletion) keeps every interval it holds and gets the new one at its end.
    const int last = s.g1.Rows() - 1;
    if (last >= 1 && s.g1.rowEmpty(last)) {
        s.g1.addItem(std::move(row), last);
    } else {
        // Also the way for a grid with nothing but its headings. The empty row added after the
        // interval lets the next reading take the first branch again.
        s.g1.addItem(std::move(row));
        s.g1.addItem({});
    }
    return true;
}

void deleteRow(Screen& s, int r) {
    // The heading row and row numbers outside the grid are ignored.
    if (r <= 0 || r >= s.g1.Rows()) return;
    // When the heading and one row are left, an empty row is put behind it first, so that the grid
    // still has a row under its headings after the removal.
    if (s.g1.Rows() == 2) s.g1.addItem({}, r + 1);
    s.g1.removeItem(r);
}

// Sums the interval rows of g1 into the one totals row of g2. The deviation is the square root of
// Q / (4n): a UU/S total of 4 over 4 sections gives 0.25 and is shown as 0.50.
void calculate(Screen& s) {
    double D = 0, Q = 0;
    long n = 0, P = 0, M = 0, Z = 0;
    // Val reads a blank cell as 0, so an interval without sections adds nothing to the counts.
    auto add = [](long sum, const std::string& cell) { return vb::CLng(static_cast<double>(sum) + vb::Val(cell)); };
    for (int r = 1;; ++r) {
        // The loop has no row limit of its own. Moving to the row before reading it makes sure
        // that it exists, and the empty from-benchmark then ends the loop.
        s.g1.moveRow(r);
        // The intervals end where the save ends them, at the first row without a
        // from-benchmark; an interval without a section (its count blank) counts 0.
        if (s.g1.at(r, JI).empty()) break;
        n = add(n, s.g1.at(r, SABUSU));
        Q += vb::CDbl(vb::Variant(s.g1.at(r, UUS)));
        D += vb::CDbl(vb::Variant(s.g1.at(r, KYORI)));
        P = add(P, s.g1.at(r, SEI));
        M = add(M, s.g1.at(r, FU));
        Z = add(Z, s.g1.at(r, ZERO));
    }
    double m = 0;
    // Without sections there is nothing to divide by, and the deviation stays 0.
    if (n != 0) {
        const double sq = 0.25 * Q / static_cast<double>(n);
        // Error 5 is what VB's Sqr raises for a negative number, where std::sqrt would yield NaN.
        // It is raised before g2 is touched, so the earlier totals remain.
        if (sq < 0) vb::raise(5);
        m = std::sqrt(sq);
    }
    s.g2.moveRow(1);
    s.g2.set(1, S_KYORI, fmtKm(D));
    s.g2.set(1, S_SABUSU, std::to_string(n));
    s.g2.set(1, S_SEI, std::to_string(P));
    s.g2.set(1, S_FU, std::to_string(M));
    s.g2.set(1, S_ZERO, std::to_string(Z));
    s.g2.set(1, S_UUS, fmtKm(Q));
    s.g2.set(1, S_HENSA, vb::Format(m, "#0.00"));
}

// Replaces the stored intervals and totals of this project and job. The totals are taken from g2
// as they stand, not computed here, so calculate has to run first if the intervals have changed.
void save(dao::Database& db, const std::string& job, const Screen& s) {
    // An empty project number is stored and selected as one blank, so that the next save
    // of that table replaces it.
    const std::string P = blankIfEmpty(s.jigyo);
    const std::string K = kindCode(s.datakubun);
    // The deletes and inserts for both tables lie between this and the commit, so the old table is
    // given up only together with the writing of the new one.
    dao::Transaction tx;
    db.Execute("DELETE FROM " + std::string(ZD::table) + whereEq<ZD>({ZD::事業番号, ZD::JobId}), {P, job});
    {
        // Every column in stored order, so a column's value is bound at its own place; the
        // key columns are the same for every row and are set once.
        static const schema::Columns<ZD> cols;
        static const std::string insert = cols.insertInto();
        dao::Params row(ZD::ColumnCount);
        row[ZD::JobId] = job;
        row[ZD::事業番号] = P;
        row[ZD::Datakubun] = K;
        int order = 0;
        for (int r = 1; r < s.g1.Rows(); ++r) {
            // Rows after the first one without a from-benchmark are not stored, the same end that
            // calculate uses.
            if (s.g1.at(r, JI).empty()) break;
            ++order;
            // Numbered from 1 in grid order; reopen sorts by it to bring the intervals back in the
            // same sequence.
            row[ZD::SaveOrder] = order;
            // An empty cell is stored as one blank, which reopen trims back to empty.
            for (int c = 0; c < COLS; ++c) row[detColumns()[static_cast<size_t>(c)]] = blankIfEmpty(s.g1.at(r, c));
            db.Execute(insert, row);
        }
    }
    db.Execute("DELETE FROM " + std::string(ZF::table) + whereEq<ZF>({ZF::事業番号, ZF::JobId}), {P, job});
    {
        static const schema::Columns<ZF> cols;
        // One totals row is written per project and job, even when no interval was stored above.
        ZF row;
        row[ZF::JobId] = job;
        row[ZF::事業番号] = P;
        for (int c = 0; c < SUM_COLS; ++c) {
            const std::string& cell = s.g2.at(1, c);
            row[footColumns()[static_cast<size_t>(c)]] = vb::Trim(cell).empty() ? std::string(" ") : cell;
        }
        row[ZF::Datakubun] = K;
        db.Execute(cols.insertInto(), cols.params(row));
    }
    tx.commit();
}

// Fills g1 and g2 from the stored rows; the section grid g3 is left as it is, since sections are
// not saved.
void reopen(dao::Database& db, const std::string& job, const std::string& project, Screen& s) {
    const std::string P = blankIfEmpty(project);
    s.jigyo = project;
    // Stays empty when no interval is stored, because the kind is taken from the first interval
    // row.
    s.datakubun.clear();
    // Headings only: the loop below adds a row for each record. The totals grid gets its single
    // row at once.
    resetGrid(s.g1, headers(), 1);
    resetGrid(s.g2, sumHeaders(), 2);
    static const schema::Columns<ZD> detRead = [] {
        std::vector<ZD::Col> c{ZD::Datakubun};
        c.insert(c.end(), detColumns().begin(), detColumns().end());
        return schema::Columns<ZD>(std::move(c));
    }();
    dao::Recordset rs = db.OpenRecordset(detRead.selectFrom() + whereEq<ZD>({ZD::事業番号, ZD::JobId}) + " ORDER BY " +
                                             schema::nameOf<ZD>(ZD::SaveOrder),
                                         dao::dbOpenSnapshot, {P, job});
    int r = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ZD row;
        detRead.read(rs, row);
        // save writes the same kind code in each row of a table, so the first row is enough.
        if (r == 0) s.datakubun = itemForKind(kindItems(), nullToSpace(row[ZD::Datakubun]));
        ++r;
        s.g1.moveRow(r);
        for (int c = 0; c < COLS; ++c) s.g1.set(r, c, trimOrEmpty(row[detColumns()[static_cast<size_t>(c)]]));
    }
    rs.Close();
    s.g1.moveRow(r + 1);  // the empty row the next reading fills

    static const schema::Columns<ZF> footRead(std::vector<ZF::Col>(footColumns().begin(), footColumns().end()));
    rs = db.OpenRecordset(footRead.selectFrom() + whereEq<ZF>({ZF::事業番号, ZF::JobId}), dao::dbOpenSnapshot, {P, job});
    // With no stored totals the row under the headings stays empty, as resetGrid left it.
    if (!rs.IsEOF()) {
        ZF row;
        footRead.read(rs, row);
        for (int c = 0; c < SUM_COLS; ++c) s.g2.set(1, c, trimOrEmpty(row[footColumns()[static_cast<size_t>(c)]]));
    }
    rs.Close();
}

}  // namespace deviation::core::zensen
