// The deviation table per observer or per instrument: selection lists, the reading of a
// stretch of sections, the totals and the standard deviation per 1 km, save and reopen.

#include "deviation/core/Deviation.h"
#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>

namespace deviation::core::kansoku {

const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {"鎖部数",     "自水準点", "至水準点", "観測日",
                                                    "往復差(Ｕ)", "距離(Ｓ)", "ＵＵ／Ｓ", "備考"};
    return h;
}

const std::array<std::string, SUM_COLS>& sumHeaders() {
    static const std::array<std::string, SUM_COLS> h = {"計",       "正の回数", "正の総和", "負の回数", "負の総和",
                                                        "零の回数", "往復差",   "距離",     "UU/S",     "ｍ"};
    return h;
}

const std::vector<std::string>& kindItems() {
    static const std::vector<std::string> items = {"0:1往復 本作業、検測、取付", "2:1往復 電子水準点取付",
                                                   "4:1往復 履歴データ"};
    return items;
}

std::string listHeader(int mode) {
    return mode == 1 ? "測器　:  番号  測器名　　      　使用機械番号" : "観測者:  番号  観測者名      　  漢字";
}

std::string listHeader2(int mode) {
    return mode == 1 ? "測器　:番号  測器名　      　 使用機械番号" : "観測者:番号  観測者名         漢字";
}

namespace {

// The column of EditTextData that holds the chosen classification number.
const char* numberColumn(int mode) { return mode == 1 ? "使用測器" : "観測者"; }

std::string padCut(const std::string& s, long n) { return vb::Left(vb::Trim(s) + vb::Space(n), n); }

std::string item(int mode, const vb::Variant& bunrui, const vb::Variant& name, const vb::Variant& second) {
    if (mode == 1)
        return trimOrEmpty(bunrui) + ";" + padCut(trimOrEmpty(name), 19) + " ;" + padCut(trimOrEmpty(second), 20);
    return trimOrEmpty(bunrui) + ";" + padCut(trimOrEmpty(name), 20) + ";" + padCut(trimOrEmpty(second), 20);
}

std::vector<std::string> column(dao::Database& db, const std::string& sql, const dao::Params& params) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(trimOrEmpty(rs.Fields(0).Value()));
    rs.Close();
    return out;
}

// The first row of the chosen observer at the benchmark, at or after `from` in RECNO order
// when there is one there, else its first row; 0 when none.
int findRow(dao::Database& db, const ReadInput& in, const std::string& kind, const std::string& project,
            const std::string& r8, const std::string& bm, int from) {
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT RECNO FROM EditTextData WHERE 事業番号 = ? AND 路線番号 = ? AND ") +
                                             numberColumn(in.mode) +
                                             " = ? AND 水準点 = ? AND DataKubun = ? AND JobId = ? ORDER BY RECNO",
                                         dao::dbOpenSnapshot, {project, r8, vb::Trim(in.number), bm, kind, in.job});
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

// Rows of the grid filled from row 1 on (up to the first empty 鎖部数), and the number of
// the last of them.
int filledRows(const TextGrid& g, int& lastNumber) {
    int r = 1;
    for (; r < g.Rows(); ++r) {
        const std::string t = vb::Trim(g.at(r, SABUSU));
        if (t.empty()) break;
        lastNumber = static_cast<int>(vb::Val(t));
    }
    return r - 1;
}

std::string firstField(dao::Database& db, const std::string& sql, const dao::Params& params, bool& found) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    found = !rs.IsEOF();
    std::string v = found ? trimOrEmpty(rs.Fields(0).Value()) : std::string();
    rs.Close();
    return v;
}

// yyyy/mm/dd as yyyymmdd: characters 1 to 4, 6 and 7, and the last two.
std::string compactDate(const std::string& label) {
    const std::string t = blankIfEmpty(label);
    return vb::Left(t, 4) + vb::Mid(t, 6, 2) + vb::Right(t, 2);
}

// yyyymmdd shown as yyyy/mm/dd ("" for an empty value).
std::string slashedDate(const std::string& v) {
    if (v.empty()) return v;
    std::string t = v.size() < 8 ? std::string(8 - v.size(), ' ') + v : v;
    const size_t n = t.size();
    return t.substr(0, n - 4) + "/" + t.substr(n - 4, 2) + "/" + t.substr(n - 2);
}

}  // namespace

void initGrids(Screen& s) {
    s.g1.setRows(0);
    s.g1.setRows(2);
    for (int c = 0; c < COLS; ++c) s.g1.set(0, c, headers()[static_cast<size_t>(c)]);
    s.g2.setRows(0);
    s.g2.setRows(2);
    for (int c = 0; c < SUM_COLS; ++c) s.g2.set(0, c, sumHeaders()[static_cast<size_t>(c)]);
}

std::vector<std::string> observerItems(dao::Database& db, const std::string& job, int mode) {
    using I = schema::ComShiyouKIkaimeiMstRow;
    using O = schema::ComKansokushameiMstRow;
    static const schema::Columns<I> instruments{I::使用機械名_分類番号, I::使用機械名, I::使用機械番号};
    static const schema::Columns<O> observers{O::観測者名_分類番号, O::観測者名, O::観測者名漢字};
    const std::string sql =
        mode == 1 ? instruments.selectFrom() + " WHERE JobId = ? ORDER BY " + schema::nameOf<I>(I::使用機械名_分類番号)
                  : observers.selectFrom() + " WHERE JobId = ? ORDER BY " + schema::nameOf<O>(O::観測者名_分類番号);
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, {job});
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(item(mode, rs.Fields(0).Value(), rs.Fields(1).Value(), rs.Fields(2).Value()));
    rs.Close();
    return out;
}

Picked pickItem(const std::string& it) {
    const std::string t = vb::Trim(it);
    return {vb::Mid(t, 1, 1), vb::Mid(t, 3, 20), vb::Mid(t, 24, 20)};
}

std::vector<std::string> projects(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                  const std::string& kind) {
    return column(db,
                  std::string("SELECT DISTINCT 事業番号 FROM EditTextData WHERE DataKubun = ? AND JobId = ? AND ") +
                      numberColumn(mode) + " = ? ORDER BY 事業番号",
                  {kind, job, number});
}

std::vector<std::string> routes(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                const std::string& kind, const std::string& project) {
    return column(db,
                  std::string("SELECT DISTINCT 路線番号 FROM EditTextData WHERE 事業番号 = ? AND DataKubun = ?"
                              " AND JobId = ? AND ") +
                      numberColumn(mode) + " = ? ORDER BY 路線番号",
                  {vb::Trim(project), kind, job, number});
}

std::vector<BenchmarkItem> benchmarks(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                      const std::string& kind, const std::string& project, const std::string& route) {
    dao::Recordset rs = db.OpenRecordset(
        std::string("SELECT RECNO, 水準点 FROM EditTextData WHERE 事業番号 = ? AND 路線番号 = ? AND ") +
            numberColumn(mode) + " = ? AND DataKubun = ? AND JobId = ? ORDER BY RECNO",
        dao::dbOpenSnapshot, {vb::Trim(project), route8(vb::Trim(route)), vb::Trim(number), kind, job});
    std::vector<BenchmarkItem> out;
    std::optional<std::string> last;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant bm = rs.Fields(1).Value();
        if (bm.isNull()) continue;
        const std::string name = trimOrEmpty(bm);
        if (last && *last == name) continue;
        out.push_back({name, recnoOf(rs.Fields(0).Value())});
        last = name;
    }
    rs.Close();
    return out;
}

std::string checkNo(const std::string& no) {
    if (vb::Trim(no).empty()) return "No.が入力されていません。";
    for (char ch : no)
        if (ch < '0' || ch > '9') return "No.は数字を入力してください。";
    return {};
}

void read(dao::Database& db, const ReadInput& in, Screen& s) {
    const std::string project = vb::Trim(in.project);
    const std::string r8 = route8(vb::Trim(in.route));
    const std::string number = vb::Trim(in.number);
    const std::string kind = kindCode(in.kindItem);
    int lastNumber = 0;
    int filled = filledRows(s.g1, lastNumber);
    // A table is stored under one project number and one mode: refuse rows that would be
    // stored under the wrong ones.
    if (filled > 0) {
        if (vb::Trim(s.jigyo) != project) throw Refused(kMixedProjects);
        if (s.mode != in.mode) throw Refused(kMixedModes);
    }

    // A is the benchmark earlier along the route, B the later one.
    const bool swapped = in.fromPos >= in.toPos;
    const bool reversed = in.fromPos > in.toPos;
    const std::string A = vb::Trim(swapped ? in.to : in.from);
    const std::string B = vb::Trim(swapped ? in.from : in.to);
    const std::optional<int> aRec = swapped ? in.toRec : in.fromRec;
    const std::optional<int> bRec = swapped ? in.fromRec : in.toRec;
    s.jigyo = project;
    s.no = in.no;

    int first = aRec ? *aRec : findRow(db, in, kind, project, r8, A, 0);
    int last = bRec ? *bRec : findRow(db, in, kind, project, r8, B, first);
    if (first > last) std::swap(first, last);

    // The rows of the route after the stretch's start, whoever observed them: the end of a
    // section is the benchmark of the route's next row.
    std::vector<std::pair<int, std::string>> route;
    {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT RECNO, 水準点 FROM EditTextData WHERE 路線番号 = ? AND DataKubun = ? AND 事業番号 = ?"
            " AND JobId = ? AND RECNO >= ? ORDER BY RECNO",
            dao::dbOpenSnapshot, {r8, kind, project, in.job, first});
        for (; !rs.IsEOF(); rs.MoveNext()) route.emplace_back(recnoOf(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()));
        rs.Close();
    }
    auto nextOf = [&route](int rec) -> const std::string* {
        auto it = std::upper_bound(route.begin(), route.end(), rec,
                                   [](int v, const std::pair<int, std::string>& p) { return v < p.first; });
        return it == route.end() ? nullptr : &it->second;
    };

    std::string observer, instrument, rod;
    const int firstNew = filled + 1;
    int justFilled = 0;
    {
        using T = schema::EditTextDataRow;
        static const schema::Columns<T> cols{T::RECNO, T::水準点, T::観測日, T::距離, T::比高Ⅰ,
                                             T::比高Ⅱ, T::観測者, T::使用測器, T::使用標尺};
        dao::Recordset rs = db.OpenRecordset(
            cols.selectFrom() + " WHERE 事業番号 = ? AND 路線番号 = ? AND " +
                numberColumn(in.mode) + " = ? AND RECNO BETWEEN ? AND ? AND DataKubun = ? AND JobId = ? ORDER BY RECNO",
            dao::dbOpenSnapshot, {project, r8, number, first, last, kind, in.job});
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const int rec = recnoOf(rs.Fields(0).Value());
            if (rec == first) {
                observer = trimOrEmpty(rs.Fields(6).Value());
                instrument = trimOrEmpty(rs.Fields(7).Value());
                rod = trimOrEmpty(rs.Fields(8).Value());
            }
            const std::string bm = trimOrEmpty(rs.Fields(1).Value());
            const std::string date = trimOrEmpty(rs.Fields(2).Value());
            if (date.empty()) {
                if (justFilled > 0) s.g1.set(justFilled, ITARU, bm);
                continue;
            }
            const SectionValues v = sectionValues(vb::Val(trimOrEmpty(rs.Fields(3).Value())),
                                                  vb::CDbl(rs.Fields(4).Value()), vb::CDbl(rs.Fields(5).Value()),
                                                  in.tokyu);
            ++lastNumber;
            justFilled = ++filled;
            s.g1.moveRow(justFilled);
            s.g1.set(justFilled, SABUSU, std::to_string(lastNumber));
            s.g1.set(justFilled, JI, bm);
            s.g1.set(justFilled, S, v.sText);
            s.g1.set(justFilled, U, v.uText);
            s.g1.set(justFilled, UUS, v.qText);
            s.g1.set(justFilled, DATE, date);
            const std::string* next = nextOf(rec);
            if (rec == last) s.g1.set(justFilled, ITARU, next ? *next : std::string());
            else s.g1.set(justFilled, ITARU, next ? *next : bm);
        }
        rs.Close();
    }

    // A stretch chosen from the later to the earlier benchmark reads in the chosen
    // direction: the rows of this reading in reverse, ends exchanged, numbers ascending.
    if (reversed && justFilled >= firstNew) {
        std::vector<std::vector<std::string>> buf;
        for (int r = firstNew; r <= justFilled; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < COLS; ++c) row.push_back(s.g1.at(r, c));
            buf.push_back(std::move(row));
        }
        for (int i = firstNew, j = static_cast<int>(buf.size()) - 1; j >= 0; ++i, --j) {
            const auto& src = buf[static_cast<size_t>(j)];
            s.g1.set(i, JI, src[ITARU]);
            s.g1.set(i, ITARU, src[JI]);
            for (int c : {DATE, U, S, UUS, BIKOU}) s.g1.set(i, c, src[static_cast<size_t>(c)]);
        }
    }

    using O = schema::ComKansokushameiMstRow;
    using I = schema::ComShiyouKIkaimeiMstRow;
    using R = schema::ComShiyouHyoushakuMeiMstRow;
    bool found = false;
    const std::string second =
        in.mode == 1 ? firstField(db, schema::Columns<O>{O::観測者名}.selectFrom() + " WHERE " +
                                          schema::nameOf<O>(O::観測者名_分類番号) + " = ? AND JobId = ?",
                                  {observer, in.job}, found)
                     : firstField(db, schema::Columns<I>{I::使用機械名}.selectFrom() + " WHERE " +
                                          schema::nameOf<I>(I::使用機械名_分類番号) + " = ? AND JobId = ?",
                                  {instrument, in.job}, found);
    if (found) s.kiki = second;
    const std::string rodName = firstField(
        db, schema::Columns<R>{R::使用標尺名}.selectFrom() + " WHERE " + schema::nameOf<R>(R::使用標尺名_分類番号) +
            " = ? AND JobId = ?", {rod, in.job},
        found);
    if (found) s.hyoushaku = rodName;

    // The stretch and the period of everything in the grid, earlier readings included.
    std::string from = s.g1.at(1, JI), to = s.g1.at(1, ITARU);
    for (int r = 2; r < s.g1.Rows(); ++r) {
        if (s.g1.at(r, ITARU).empty()) break;
        to = s.g1.at(r, ITARU);
    }
    std::string newest = "0000/00/00", oldest = "9999/99/99";
    for (int r = 1; r < s.g1.Rows(); ++r) {
        const std::string d = vb::Trim(s.g1.at(r, DATE));
        if (d.empty()) continue;
        if (d >= newest) newest = d;
        if (d <= oldest) oldest = d;
    }
    s.datakubun = in.kindItem;
    s.ji2 = vb::Trim(from);
    s.itaru2 = vb::Trim(to);
    s.bunrui2 = number;
    s.mei2 = in.mei1;
    s.meiKanji2 = in.meiKanji1;
    s.kikanFrom = oldest;
    s.kikanTo = newest;
    s.mode = in.mode;
}

void calculate(Screen& s, std::int16_t tokyu) {
    int n = 0, plus = 0, minus = 0, zero = 0;
    double up = 0, um = 0, sumS = 0, sumQ = 0;
    for (int r = 1;; ++r) {
        s.g1.moveRow(r);
        const std::string& c0 = s.g1.at(r, SABUSU);
        if (c0.empty()) break;
        n = vb::CInt(vb::Variant(c0));
        sumQ += vb::CDbl(vb::Variant(s.g1.at(r, UUS)));
        sumS += vb::CDbl(vb::Variant(s.g1.at(r, S)));
        const double u = vb::Val(s.g1.at(r, U));
        if (u < 0) {
            um += u;
            ++minus;
        } else if (u == 0) {
            ++zero;
        } else {
            up += u;
            ++plus;
        }
    }
    double m = 0;
    if (n != 0) {
        const double sq = 0.25 * sumQ / n;
        if (sq < 0) vb::raise(5);
        m = std::sqrt(sq);
    }
    s.g2.moveRow(1);
    const std::array<std::string, SUM_COLS> row = {std::to_string(n),       std::to_string(plus),
                                                   fmtUSum(up, tokyu),      std::to_string(minus),
                                                   fmtUSum(um, tokyu),      std::to_string(zero),
                                                   fmtUSum(um + up, tokyu), vb::Format(sumS, "#0.000#"),
                                                   vb::Format(sumQ, "#0.000#"), vb::Format(m, "#0.0#")};
    for (int c = 0; c < SUM_COLS; ++c) s.g2.set(1, c, row[static_cast<size_t>(c)]);
}

void save(dao::Database& db, const std::string& job, const Screen& s) {
    // An empty project or classification number is stored and selected as one blank, so
    // that saving the table again replaces it.
    const std::string P = blankIfEmpty(s.jigyo);
    const std::string N = s.no;
    const std::string C = blankIfEmpty(s.bunrui2);
    const std::string D = kindCode(s.datakubun);
    const std::string K = s.mode == 1 ? "1" : "0";
    const dao::Params key = {P, C, N, K, job};
    const std::string where = " WHERE 事業番号 = ? AND 観測者名_分類番号 = ? AND 偏差表No = ? AND 処理区分 = ? AND JobId = ?";

    dao::Transaction tx;
    db.Execute(std::string("DELETE FROM HensaKansokuDet") + where, key);
    for (int r = 1; r < s.g1.Rows(); ++r) {
        if (s.g1.at(r, SABUSU).empty()) break;
        auto bmCell = [&](int c) { return vb::Trim(s.g1.at(r, c)).empty() ? std::string(" ") : s.g1.at(r, c); };
        db.Execute("INSERT INTO HensaKansokuDet (JobId, 偏差表No, 事業番号, 観測者名_分類番号, 鎖部数, 自水準点番号,"
                   " 至水準点番号, 距離, 往復差, UUperS, 備考, 観測年月日, 処理区分, Datakubun)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {job, N, P, C, s.g1.at(r, SABUSU), bmCell(JI), bmCell(ITARU), blankIfEmpty(s.g1.at(r, S)),
                    blankIfEmpty(s.g1.at(r, U)), blankIfEmpty(s.g1.at(r, UUS)), blankIfEmpty(s.g1.at(r, BIKOU)),
                    blankIfEmpty(s.g1.at(r, DATE)), K, D});
    }
    db.Execute(std::string("DELETE FROM HensaKansokuFoot") + where, key);
    {
        dao::Params p = {job, N, P, C};
        for (int c = 0; c < SUM_COLS; ++c) p.emplace_back(blankIfEmpty(s.g2.at(1, c)));
        p.emplace_back(K);
        db.Execute("INSERT INTO HensaKansokuFoot (JobId, 偏差表No, 事業番号, 観測者名_分類番号, 計, 正の回数, 正の総和,"
                   " 負の回数, 負の総和, 零の回数, 往復差の総和, 距離の総和, UUperSの総和, 標準偏差, 処理区分)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   p);
    }
    db.Execute(std::string("DELETE FROM HensaKansokuHead") + where, key);
    db.Execute("INSERT INTO HensaKansokuHead (JobId, 偏差表No, 事業番号, 自水準点番号, 至水準点番号, 自観測年月日,"
               " 至観測年月日, 観測者名_分類番号, 観測者名, 観測者名漢字, 使用機械名, 使用標尺名, 処理区分, Datakubun)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {job, N, P, blankIfEmpty(s.ji2), blankIfEmpty(s.itaru2), compactDate(s.kikanFrom),
                compactDate(s.kikanTo), C, blankIfEmpty(s.mei2), blankIfEmpty(s.meiKanji2), blankIfEmpty(s.kiki),
                blankIfEmpty(s.hyoushaku), K, D});
    tx.commit();
}

void reopen(dao::Database& db, const std::string& job, int mode, const ReopenKey& keyIn, Screen& s) {
    const std::string P = blankIfEmpty(keyIn.project);
    const std::string N = blankIfEmpty(keyIn.no);
    const std::string C = blankIfEmpty(keyIn.bunrui);
    const std::string K = mode == 1 ? "1" : "0";
    const dao::Params key = {P, C, N, K, job};
    const std::string where = " WHERE 事業番号 = ? AND 観測者名_分類番号 = ? AND 偏差表No = ? AND 処理区分 = ? AND JobId = ?";

    // The reopened table replaces what the screen held.
    s = Screen{};
    initGrids(s);
    s.jigyo = P;
    s.no = N;
    s.mode = mode;

    auto cell = [](const vb::Variant& v) { return blankIfEmpty(trimOrEmpty(v)); };
    static const char* const detCols[COLS] = {"鎖部数", "自水準点番号", "至水準点番号", "観測年月日",
                                              "往復差", "距離",         "UUperS",       "備考"};
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT * FROM HensaKansokuDet") + where + " ORDER BY Val(鎖部数)",
                                         dao::dbOpenSnapshot, key);
    int r = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (r == 0) s.datakubun = itemForKind(kindItems(), trimOrEmpty(rs["Datakubun"].Value()));
        ++r;
        s.g1.moveRow(r);
        for (int c = 0; c < COLS; ++c) s.g1.set(r, c, cell(rs[detCols[c]].Value()));
    }
    rs.Close();
    s.g1.moveRow(r + 1);

    static const char* const footCols[SUM_COLS] = {"計",       "正の回数",     "正の総和",   "負の回数",
                                                   "負の総和", "零の回数",     "往復差の総和", "距離の総和",
                                                   "UUperSの総和", "標準偏差"};
    rs = db.OpenRecordset(std::string("SELECT * FROM HensaKansokuFoot") + where, dao::dbOpenSnapshot, key);
    if (!rs.IsEOF())
        for (int c = 0; c < SUM_COLS; ++c) s.g2.set(1, c, cell(rs[footCols[c]].Value()));
    rs.Close();

    rs = db.OpenRecordset(std::string("SELECT * FROM HensaKansokuHead") + where, dao::dbOpenSnapshot, key);
    if (!rs.IsEOF()) {
        s.ji2 = trimOrEmpty(rs["自水準点番号"].Value());
        s.itaru2 = trimOrEmpty(rs["至水準点番号"].Value());
        s.kikanFrom = slashedDate(trimOrEmpty(rs["自観測年月日"].Value()));
        s.kikanTo = slashedDate(trimOrEmpty(rs["至観測年月日"].Value()));
        s.bunrui2 = trimOrEmpty(rs["観測者名_分類番号"].Value());
        s.mei2 = trimOrEmpty(rs["観測者名"].Value());
        s.meiKanji2 = trimOrEmpty(rs["観測者名漢字"].Value());
        s.kiki = trimOrEmpty(rs["使用機械名"].Value());
        s.hyoushaku = trimOrEmpty(rs["使用標尺名"].Value());
    }
    rs.Close();
}

std::vector<std::string> savedProjects(dao::Database& db, const std::string& job, int mode) {
    return column(db, "SELECT DISTINCT 事業番号 FROM HensaKansokuDet WHERE JobId = ? AND 処理区分 = ?",
                  {job, std::string(mode == 1 ? "1" : "0")});
}

std::vector<std::string> savedObservers(dao::Database& db, const std::string& job, int mode,
                                        const std::string& project) {
    const std::string sql =
        mode == 1 ? "SELECT DISTINCT Hensa.事業番号, Hensa.観測者名_分類番号, Sokuki.使用機械名, Sokuki.使用機械番号"
                    " FROM HensaKansokuHead AS Hensa LEFT JOIN ComShiyouKIkaimeiMst AS Sokuki"
                    " ON (Hensa.JobId = Sokuki.JobId) AND (Hensa.観測者名_分類番号 = Sokuki.使用機械名_分類番号)"
                    " WHERE Hensa.事業番号 = ? AND Hensa.処理区分 = '1' AND Hensa.JobId = ?"
                    " ORDER BY Hensa.事業番号, Hensa.観測者名_分類番号"
                  : "SELECT DISTINCT Hensa.事業番号, Hensa.観測者名_分類番号, Kansoku.観測者名, Kansoku.観測者名漢字"
                    " FROM HensaKansokuHead AS Hensa LEFT JOIN ComKansokushameiMst AS Kansoku"
                    " ON (Hensa.JobId = Kansoku.JobId) AND (Hensa.観測者名_分類番号 = Kansoku.観測者名_分類番号)"
                    " WHERE Hensa.事業番号 = ? AND Hensa.処理区分 = '0' AND Hensa.JobId = ?"
                    " ORDER BY Hensa.事業番号, Hensa.観測者名_分類番号";
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, {blankIfEmpty(project), job});
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(item(mode, rs.Fields(1).Value(), rs.Fields(2).Value(), rs.Fields(3).Value()));
    rs.Close();
    return out;
}

std::vector<std::string> savedNumbers(dao::Database& db, const std::string& job, int mode, const std::string& project,
                                      const std::string& bunrui) {
    return column(db,
                  "SELECT DISTINCT 偏差表No FROM HensaKansokuHead WHERE 事業番号 = ? AND 観測者名_分類番号 = ?"
                  " AND 処理区分 = ? AND JobId = ?",
                  {blankIfEmpty(project), blankIfEmpty(bunrui), std::string(mode == 1 ? "1" : "0"), job});
}

}  // namespace deviation::core::kansoku
