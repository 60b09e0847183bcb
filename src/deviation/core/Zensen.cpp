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

const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {"自水準点", "至水準点", "距離",  "鎖部数", "正の回数",
                                                    "負の回数", "零の回数", "UU/S", "備考"};
    return h;
}

const std::array<std::string, SUM_COLS>& sumHeaders() {
    static const std::array<std::string, SUM_COLS> h = {"距離",     "鎖部数", "正の回数", "負の回数",
                                                        "零の回数", "UU/S",   "標準偏差"};
    return h;
}

const std::array<std::string, SEC_COLS>& secHeaders() {
    static const std::array<std::string, SEC_COLS> h = {"鎖部数", "自水準点", "至水準点", "距離", "往復差", "UU/S"};
    return h;
}

const std::vector<std::string>& kindItems() {
    static const std::vector<std::string> items = {"0:1往復 本作業、検測、取付", "2:1往復 電子基準点取付",
                                                   "4:1往復 履歴データ"};
    return items;
}

namespace {

template <size_t N>
void resetGrid(TextGrid& g, const std::array<std::string, N>& heads, int rows) {
    g.setRows(0);
    g.setRows(rows);
    for (size_t c = 0; c < N; ++c) g.set(0, static_cast<int>(c), heads[c]);
}

bool holdsIntervals(const TextGrid& g) {
    for (int r = 1; r < g.Rows(); ++r)
        if (!g.rowEmpty(r)) return true;
    return false;
}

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
    dao::Recordset rs = db.OpenRecordset(
        "SELECT RECNO FROM EditTextData WHERE 事業番号 = ? AND 路線番号 = ? AND 水準点 = ? AND DataKubun = ?"
        " AND JobId = ? ORDER BY RECNO",
        dao::dbOpenSnapshot, {project, r8, bm, kind, job});
    int first = 0, atOrAfter = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int rec = recnoOf(rs.Fields(0).Value());
        if (first == 0) first = rec;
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
    return column(db, "SELECT DISTINCT 事業番号 FROM EditTextData WHERE DataKubun = ? AND JobId = ?", {kind, job});
}

std::vector<std::string> routes(dao::Database& db, const std::string& job, const std::string& kind,
                                const std::string& project) {
    return column(db, "SELECT DISTINCT 路線番号 FROM EditTextData WHERE 事業番号 = ? AND DataKubun = ? AND JobId = ?",
                  {nullToSpace(project), kind, job});
}

std::vector<BenchmarkItem> benchmarks(dao::Database& db, const std::string& job, const std::string& kind,
                                      const std::string& project, const std::string& route) {
    dao::Recordset rs = db.OpenRecordset(
        "SELECT RECNO, 水準点 FROM EditTextData WHERE 事業番号 = ? AND 路線番号 = ? AND DataKubun = ? AND JobId = ?"
        " ORDER BY RECNO",
        dao::dbOpenSnapshot, {nullToSpace(project), route8(nullToSpace(route)), kind, job});
    std::vector<BenchmarkItem> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant bm = rs.Fields(1).Value();
        if (bm.isNull()) continue;
        out.push_back({trimOrEmpty(bm), recnoOf(rs.Fields(0).Value())});
    }
    rs.Close();
    return out;
}

std::vector<std::string> savedProjects(dao::Database& db, const std::string& job) {
    return column(db, "SELECT DISTINCT 事業番号 FROM HensaZensenDet WHERE JobId = ?", {job});
}

void read(dao::Database& db, const ReadInput& in, Screen& s) {
    const std::string P = nullToSpace(in.project);
    // One whole-line table belongs to one project: intervals of another project would be
    // stored under the wrong number.
    if (holdsIntervals(s.g1) && vb::Trim(s.jigyo) != vb::Trim(P)) throw Refused(kMixedProjects);

    const std::string K = kindCode(in.kindItem);
    s.datakubun = in.kindItem;
    s.g3.setRows(1);
    s.g3.setRows(2);
    const std::string R8 = route8(nullToSpace(in.route));
    const std::string F = nullToSpace(in.from);
    const std::string E = nullToSpace(in.to);
    s.jigyo = P;

    int a = in.fromRec ? *in.fromRec : findRow(db, in.job, K, P, R8, F, 0);
    int b = in.toRec ? *in.toRec : findRow(db, in.job, K, P, R8, E, a);
    // A stretch chosen against the route's order is read in the route's order.
    if (a > b) std::swap(a, b);

    int n = 0, plus = 0, minus = 0, zero = 0, r = 0;
    double sumS = 0, sumQ = 0;
    std::string lastNumber;
    if (K == "0" || K == "2" || K == "4") {
        using T = schema::EditTextDataRow;
        static const schema::Columns<T> cols{T::RECNO, T::水準点, T::観測日, T::距離, T::比高Ⅰ, T::比高Ⅱ};
        dao::Recordset rs = db.OpenRecordset(
            cols.selectFrom() + " WHERE 事業番号 = ? AND 路線番号 = ?"
            " AND RECNO BETWEEN ? AND ? AND DataKubun = ? AND JobId = ? ORDER BY RECNO",
            dao::dbOpenSnapshot, {P, R8, a, b, K, in.job});
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const int rec = recnoOf(rs.Fields(0).Value());
            const vb::Variant bm = rs.Fields(1).Value();
            if (rec == b) {
                if (r >= 1) s.g3.set(r, C_ITARU, vb::Trim(nullToSpace(bm)));
                continue;
            }
            if (trimOrEmpty(rs.Fields(2).Value()).empty()) {
                r = n;
                if (r >= 1) s.g3.set(r, C_ITARU, nullToSpace(bm));
                continue;
            }
            ++n;
            lastNumber = std::to_string(n);
            const SectionValues v = sectionValues(vb::Val(trimOrEmpty(rs.Fields(3).Value())),
                                                  vb::CDbl(rs.Fields(4).Value()), vb::CDbl(rs.Fields(5).Value()),
                                                  in.tokyu);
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
            if (rec != a && r >= 2 && s.g3.at(r - 1, C_ITARU).empty()) s.g3.set(r - 1, C_ITARU, nullToSpace(bm));
        }
        rs.Close();
    }
    for (int c = 0; c < SEC_COLS; ++c) s.g3.set(0, c, secHeaders()[static_cast<size_t>(c)]);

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
        s.g1.addItem(std::move(row));
        s.g1.addItem({});
    }
}

void deleteRow(Screen& s, int r) {
    if (r <= 0 || r >= s.g1.Rows()) return;
    if (s.g1.Rows() == 2) s.g1.addItem({}, r + 1);
    s.g1.removeItem(r);
}

void calculate(Screen& s) {
    double D = 0, Q = 0;
    long n = 0, P = 0, M = 0, Z = 0;
    auto add = [](long sum, const std::string& cell) { return vb::CLng(static_cast<double>(sum) + vb::Val(cell)); };
    for (int r = 1;; ++r) {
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
    if (n != 0) {
        const double sq = 0.25 * Q / static_cast<double>(n);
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

void save(dao::Database& db, const std::string& job, const Screen& s) {
    // An empty project number is stored and selected as one blank, so that the next save
    // of that table replaces it.
    const std::string P = blankIfEmpty(s.jigyo);
    const std::string K = kindCode(s.datakubun);
    dao::Transaction tx;
    db.Execute("DELETE FROM HensaZensenDet WHERE 事業番号 = ? AND JobId = ?", {P, job});
    int order = 0;
    for (int r = 1; r < s.g1.Rows(); ++r) {
        if (s.g1.at(r, JI).empty()) break;
        ++order;
        dao::Params p = {job, order, P};
        for (int c : {JI, ITARU, KYORI, SABUSU, SEI, FU, ZERO, UUS, BIKOU}) p.emplace_back(blankIfEmpty(s.g1.at(r, c)));
        p.emplace_back(K);
        db.Execute("INSERT INTO HensaZensenDet (JobId, SaveOrder, 事業番号, 自水準点番号, 至水準点番号, 距離, 鎖部数,"
                   " 正の回数, 負の回数, 零の回数, UUperS, 備考, Datakubun) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   p);
    }
    db.Execute("DELETE FROM HensaZensenFoot WHERE 事業番号 = ? AND JobId = ?", {P, job});
    dao::Params p = {job, P};
    for (int c = 0; c < SUM_COLS; ++c) {
        const std::string& cell = s.g2.at(1, c);
        p.emplace_back(vb::Trim(cell).empty() ? std::string(" ") : cell);
    }
    p.emplace_back(K);
    db.Execute("INSERT INTO HensaZensenFoot (JobId, 事業番号, 距離の総和, 鎖部数の総和, 正の回数総和, 負の回数総和,"
               " 零の回数総和, UUperSの総和, 標準偏差, Datakubun) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               p);
    tx.commit();
}

void reopen(dao::Database& db, const std::string& job, const std::string& project, Screen& s) {
    const std::string P = blankIfEmpty(project);
    s.jigyo = project;
    s.datakubun.clear();
    resetGrid(s.g1, headers(), 1);
    resetGrid(s.g2, sumHeaders(), 2);
    static const char* const detCols[COLS] = {"自水準点番号", "至水準点番号", "距離",     "鎖部数", "正の回数",
                                              "負の回数",     "零の回数",     "UUperS", "備考"};
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM HensaZensenDet WHERE 事業番号 = ? AND JobId = ? ORDER BY SaveOrder",
                                         dao::dbOpenSnapshot, {P, job});
    int r = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (r == 0) s.datakubun = itemForKind(kindItems(), nullToSpace(rs["Datakubun"].Value()));
        ++r;
        s.g1.moveRow(r);
        for (int c = 0; c < COLS; ++c) s.g1.set(r, c, trimOrEmpty(rs[detCols[c]].Value()));
    }
    rs.Close();
    s.g1.moveRow(r + 1);  // the empty row the next reading fills

    static const char* const footCols[SUM_COLS] = {"距離の総和",   "鎖部数の総和", "正の回数総和", "負の回数総和",
                                                   "零の回数総和", "UUperSの総和", "標準偏差"};
    rs = db.OpenRecordset("SELECT * FROM HensaZensenFoot WHERE 事業番号 = ? AND JobId = ?", dao::dbOpenSnapshot,
                          {P, job});
    if (!rs.IsEOF())
        for (int c = 0; c < SUM_COLS; ++c) s.g2.set(1, c, trimOrEmpty(rs[footCols[c]].Value()));
    rs.Close();
}

}  // namespace deviation::core::zensen
