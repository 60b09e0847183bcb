/*
 * Builds the stored texts of project numbers, routes, observers, instruments and rods, and reads
 * and writes their rows for one job. The compose and pad functions make the fixed-width strings.
 * The four masters share one set of helpers: specOf supplies table and column names, writeRow and
 * executeOne change rows inside a transaction, and firstRow fetches a single row as a
 * name-to-value map. Project numbers have their own table and their own save, but use the same
 * delete and read helpers. Values reach the SQL as parameters in the order of the question marks,
 * while table and column names are joined in as text.
 */
#include "Comments.h"

#include "schema/Rows.h"
#include "vb/Conversion.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <cmath>
#include <utility>

namespace mainframe::core {

namespace {

using Columns = std::vector<std::pair<std::string, std::string>>;

using JB = schema::ComJigyoBangoMstRow;
using RB = schema::ComRosenBangoMstRow;
using KS = schema::ComKansokushameiMstRow;
using KI = schema::ComShiyouKIkaimeiMstRow;
using HY = schema::ComShiyouHyoushakuMeiMstRow;

std::string textOf(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }

struct MasterSpec {
    const char* table;
    const char* codeColumn;
    const char* itemColumn;  // shown after the code in the call-up list ("" for routes)
    std::string all;         // every column, in stored order
};

template <class Row>
MasterSpec specFor(typename Row::Col code, const char* item) {
    // The names are views of literals, so their data ends with the terminator.
    return {Row::table.data(), schema::columnName<Row>(code).data(), item, schema::Columns<Row>().list()};
}

// The enum value is the index into the array, so the entries must stay in the order of
// CommentMaster. There is no range check. The specs are built once and live until the program
// ends, which lets callers keep references and pointers to them.
const MasterSpec& specOf(CommentMaster m) {
    static const MasterSpec specs[] = {
        specFor<RB>(RB::路線_分類番号, ""),
        specFor<KS>(KS::観測者名_分類番号, schema::columnName<KS>(KS::観測者名).data()),
        specFor<KI>(KI::使用機械名_分類番号, schema::columnName<KI>(KI::使用機械名).data()),
        specFor<HY>(HY::使用標尺名_分類番号, schema::columnName<HY>(HY::使用標尺名).data()),
    };
    return specs[static_cast<int>(m)];
}

// "SELECT <every column> FROM <table>" of a master.
std::string selectAll(const MasterSpec& s) { return "SELECT " + s.all + " FROM " + s.table; }

CommentRow rowOf(dao::Recordset& rs) {
    CommentRow row;
    const dao::Fields fields = rs.Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const dao::Field f = fields(i);
        row[f.Name()] = f.Value();
    }
    return row;
}

// Takes whichever row the SQL puts first, so a caller that can match several rows has to supply
// the ORDER BY, as stepRow does. No match gives nullopt. The row is copied out before the
// recordset is closed.
std::optional<CommentRow> firstRow(dao::Database& db, const std::string& sql, const dao::Params& params) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenDynaset, params);
    std::optional<CommentRow> out;
    if (!rs.IsEOF()) out = rowOf(rs);
    rs.Close();
    return out;
}

// Adds the job's row of `code` or edits it, setting the given columns, in one transaction.
void writeRow(dao::Database& db, const std::string& jobId, CommentMaster m, const std::string& code,
              const Columns& columns) {
    const MasterSpec& s = specOf(m);
    dao::Transaction tx;
    dao::Recordset rs = db.OpenRecordset(selectAll(s) + " WHERE " + s.codeColumn + " = ? AND JobId = ?",
                                         dao::dbOpenDynaset, vb::Variant(code), vb::Variant(jobId));
    // The key columns are set only for a new row. An existing row was found by those same values,
    // and any column not in `columns` keeps its stored value.
    if (rs.IsEOF()) {
        rs.AddNew();
        rs["JobId"] = vb::Variant(jobId);
        rs[s.codeColumn] = vb::Variant(code);
    } else {
        rs.Edit();
    }
    for (const auto& [name, value] : columns) rs[name] = vb::Variant(value);
    rs.Update();
    rs.Close();
    tx.commit();
}

// The SQL must hold exactly two question marks, the key first and the job second. A delete that
// matches no row is not reported to the caller.
void executeOne(dao::Database& db, const std::string& sql, const std::string& key, const std::string& jobId) {
    dao::Transaction tx;
    db.Execute(sql, vb::Variant(key), vb::Variant(jobId));
    tx.commit();
}

}  // namespace

// ---- Compositions ----

std::string composeJigyoNo(const std::string& a, const std::string& b, const std::string& c,
                           const std::string& d, const std::string& e, const std::string& f) {
    // Only the first part is set off by a blank: the parts 1 to 6 give "1 23456".
    return a + " " + b + c + d + e + f;
}

// Blanks around the year are dropped before its length is taken: " 5 " gives "05", "12" stays, and
// an empty year stays empty.
std::string padYear(const std::string& year) {
    const std::string y = vb::Trim(year);
    return vb::Len(y) == 1 ? "0" + y : y;
}

// Pads on the left to four characters: "12" gives "0012" and an empty base gives "0000". A longer
// text is returned uncut.
std::string padBaseRoute(const std::string& base) {
    std::string b = base;
    while (vb::Len(b) < 4) b = "0" + b;
    return b;
}

std::string padBranch(const std::string& branch) {
    if (branch.empty()) return "00";
    return vb::Len(branch) == 1 ? "0" + branch : branch;
}

// An empty branch becomes two blanks here, not the "00" of padBranch. Code "1" with base "0012"
// gives "1 0012" plus two blanks, and with branch "3" it gives "1 001203". Either way the number
// keeps its width, and those trailing blanks are part of the text deleteRoute has to match.
std::string composeRosenNo(const std::string& code, const std::string& paddedBase, const std::string& branchBox) {
    return code + " " + paddedBase + (branchBox.empty() ? std::string("  ") : padBranch(branchBox));
}

// The name is filled or cut to 18 characters, so the number starts at character 20. A name that
// already carries a number past its 18th character loses it here, so saving it again replaces the
// number and does not double it.
std::string composeKikaimei(const std::string& name, const std::string& number) {
    return vb::Left(name + vb::Space(18), 18) + " " + number;
}

// Same scheme with a name of 10 characters: the first rod number starts at character 12, and the
// second follows after one blank.
std::string composeHyoushakumei(const std::string& name, const std::string& rodA, const std::string& rodB) {
    return vb::Left(name + vb::Space(10), 10) + " " + rodA + " " + rodB;
}

// ---- Area lists ----

namespace {

// Each entry has to begin with a two-digit code, since addRange reads the first two bytes with
// std::stoi, which throws on anything else. Codes 71 to 75 stand before 51, so the list is not in
// code order.
const std::vector<std::string>& areaList() {
    static const std::vector<std::string> list = {
        "00 全国", "21 北海道", "22 東北", "23 関東", "24 中部", "25 北陸", "26 近畿", "27 中国",
        "28 四国", "29 九州", "30 沖縄本島", "31 その他諸島", "32 根室", "33 房総", "34 伊豆",
        "35 東海", "36 丹後", "37 桜島", "38 阿蘇", "39 浅間山", "40 松代", "41 雲仙", "42 牡鹿",
        "43 北海道駒ヶ岳", "44 有珠山", "45 樽前山", "46 十勝", "47 霧島", "48 伊豆諸島",
        "49 東京湾", "71 松本周辺", "72 紀伊半島", "73 室戸岬", "74 足摺", "75 中越", "51 札幌",
        "52 青森", "53 仙台", "54 新潟", "55 上越", "56 首都圏", "57 中京", "58 富山", "59 京阪",
        "60 佐賀", "61 古河", "62 八戸", "63 金沢", "64 福井", "81 その他",
    };
    return list;
}

// The entries whose codes lie in [from, to], in list order.
void addRange(std::vector<std::string>& out, int from, int to) {
    for (const std::string& e : areaList()) {
        const int code = std::stoi(e.substr(0, 2));
        if (code >= from && code <= to) out.push_back(e);
    }
}

// A stored part compared as a number: the numeric value, or -1 when the text is none.
int numberOf(const std::string& s) {
    double d = 0;
    // The bound of 1e9 keeps the cast within the range of int. A fraction is cut off, so "3.7"
    // counts as 3. The -1 matches no era and no work kind, so both callers then fall back to the
    // stored text.
    return vb::readNumberText(s, d) && std::fabs(d) < 1e9 ? static_cast<int>(d) : -1;
}

}  // namespace

// The result follows the order of the addRange calls. A kind without a case, such as '6', gives an
// empty list.
std::vector<std::string> areaEntriesFor(char workKind) {
    std::vector<std::string> out;
    switch (workKind) {
    case '1': addRange(out, 0, 0); break;
    case '2': addRange(out, 21, 31); break;
    case '3':
        addRange(out, 32, 49);
        addRange(out, 71, 75);
        break;
    case '4': addRange(out, 51, 64); break;
    case '5': addRange(out, 81, 81); break;
    case '7':
    case '8':
        // Separate calls put 51 to 64 ahead of 71 to 73, although areaList holds them the other
        // way round. The last range ends at 73, so 74 and 75 are offered for kind '3' only.
        addRange(out, 21, 49);
        addRange(out, 51, 64);
        addRange(out, 71, 73);
        break;
    default: break;
    }
    return out;
}

// The index is the area code itself, so 21 gives 北海道. Codes without a name, such as 50, hold an
// empty string. An index must lie between 0 and 99.
const std::array<std::string, 100>& callUpAreaNames() {
    static const std::array<std::string, 100> names = [] {
        static const std::pair<int, const char*> known[] = {
            {0, "全国"},       {21, "北海道"},   {22, "東北"},     {23, "関東"},     {24, "中部"},
            {25, "北陸"},      {26, "近畿"},     {27, "中国"},     {28, "四国"},     {29, "九州"},
            {30, "沖縄本島"},  {31, "その他諸島"}, {32, "根室"},   {33, "房総"},     {34, "伊豆"},
            {35, "東海"},      {36, "丹後"},     {37, "桜島"},     {38, "阿蘇"},     {39, "浅間山"},
            {40, "松代"},      {41, "雲仙"},     {42, "牡鹿"},     {43, "北海道駒ヶ岳"}, {44, "有珠山"},
            {45, "樽前山"},    {46, "十勝"},     {47, "霧島"},     {48, "伊豆諸島"}, {49, "東京湾"},
            {51, "札幌"},      {52, "青森"},     {53, "仙台"},     {54, "新潟"},     {55, "上越"},
            {56, "首都圏"},    {57, "中京"},     {58, "富山"},     {59, "京阪"},     {60, "佐賀"},
            {61, "古河"},      {62, "八戸"},     {63, "金沢"},     {64, "福井"},     {71, "松本周辺"},
            {72, "紀伊半島"},  {73, "室戸岬"},   {81, "その他"},
        };
        std::array<std::string, 100> a;
        for (const auto& [code, name] : known) a[static_cast<std::size_t>(code)] = name;
        return a;
    }();
    return names;
}

// "3" becomes "3 昭和". Text that is no number, or a number outside 1 to 5, comes back exactly as
// stored.
std::string eraEntry(const std::string& stored) {
    static const char* eras[] = {"明治", "大正", "昭和", "平成", "令和"};
    const int n = numberOf(stored);
    if (n >= 1 && n <= 5) return std::to_string(n) + " " + eras[n - 1];
    return stored;
}

// Kinds without a label here, 6 and 8 among them, are shown as stored.
std::string workKindEntry(const std::string& stored) {
    switch (numberOf(stored)) {
    case 1: return "1 改測";
    case 2: return "2 検測";
    case 3: return "3 重点";
    case 4: return "4 地盤沈下";
    case 5: return "5 単独再設";
    case 7: return "7 本作業での検測";
    default: return stored;
    }
}

// ---- The masters ----

const char* masterTable(CommentMaster m) { return specOf(m).table; }
const char* masterCodeColumn(CommentMaster m) { return specOf(m).codeColumn; }

// ---- Project numbers ----

int nextProjectClassification(dao::Database& db, const std::string& jobId) {
    const std::string a = schema::nameOf<JB>(JB::事業番号A);
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<JB>{JB::事業番号A}.selectFrom() + " WHERE JobId = ? ORDER BY " + a + " DESC",
        dao::dbOpenDynaset, vb::Variant(jobId));
    int next = 1;
    if (!rs.IsEOF()) {
        const vb::Variant v = rs[a].Value();
        double d = 0;
        // The Null test comes first so that CStr is not called on a Null. The bound keeps the
        // later cast to int in range.
        const bool number = !v.isNull() && vb::readStoredNumberText(vb::CStr(v), d) && std::fabs(d) < 1e9;
        // A missing or unreadable number counts as 0, so the next one is 1. A highest value of
        // "12" gives 13.
        const int highest = number ? static_cast<int>(std::floor(d)) : 0;
        next = highest + 1;
    }
    rs.Close();
    return next;
}

void saveProjectNumber(dao::Database& db, const std::string& jobId, const ProjectNumber& p,
                       const std::string& grade, const std::string& areaName, const std::string& areaKanji) {
    const std::string number = p.number();
    dao::Transaction tx;
    // The parameters follow the order of the whereEq list: number, then job.
    dao::Recordset rs =
        db.OpenRecordset(schema::Columns<JB>().selectFrom() + schema::whereEq<JB>({JB::事業番号, JB::JobId}),
                         dao::dbOpenDynaset, vb::Variant(number), vb::Variant(jobId));
    // The parts and the composed number are written only for a new row. An existing row was found
    // by its number, so saving it again changes just the grade and the two area names.
    if (rs.IsEOF()) {
        rs.AddNew();
        rs[schema::nameOf<JB>(JB::JobId)] = vb::Variant(jobId);
        rs[schema::nameOf<JB>(JB::事業番号A)] = vb::Variant(p.a);
        rs[schema::nameOf<JB>(JB::事業番号B)] = vb::Variant(p.b);
        rs[schema::nameOf<JB>(JB::事業番号C)] = vb::Variant(p.c);
        rs[schema::nameOf<JB>(JB::事業番号D)] = vb::Variant(p.d);
        rs[schema::nameOf<JB>(JB::事業番号E)] = vb::Variant(p.e);
        rs[schema::nameOf<JB>(JB::事業番号F)] = vb::Variant(p.f);
        rs[schema::nameOf<JB>(JB::事業番号)] = vb::Variant(number);
    } else {
        rs.Edit();
    }
    rs[schema::nameOf<JB>(JB::等級名)] = vb::Variant(grade);
    rs[schema::nameOf<JB>(JB::地区名)] = vb::Variant(areaName);
    rs[schema::nameOf<JB>(JB::地区名漢字)] = vb::Variant(areaKanji);
    rs.Update();
    rs.Close();
    tx.commit();
}

void deleteProjectNumber(dao::Database& db, const std::string& jobId, const std::string& number) {
    executeOne(db, "DELETE FROM " + std::string(JB::table) + schema::whereEq<JB>({JB::事業番号, JB::JobId}), number,
               jobId);
}

// A number stored in several rows of the job appears once, and a Null is listed as "".
std::vector<std::string> projectNumbers(dao::Database& db, const std::string& jobId) {
    const std::string number = schema::nameOf<JB>(JB::事業番号);
    dao::Recordset rs =
        db.OpenRecordset(schema::Columns<JB>{JB::事業番号}.selectDistinctFrom() + " WHERE JobId = ? ORDER BY " + number,
                         dao::dbOpenDynaset, vb::Variant(jobId));
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(textOf(rs[number].Value()));
    rs.Close();
    return out;
}

std::optional<CommentRow> projectNumberRow(dao::Database& db, const std::string& jobId, const std::string& number) {
    return firstRow(db,
                    schema::Columns<JB>().selectFrom() + " WHERE JobId = ? AND " + schema::nameOf<JB>(JB::事業番号) +
                        " = ?",
                    {vb::Variant(jobId), vb::Variant(number)});
}

// ---- Master rows ----

std::string saveRoute(dao::Database& db, const std::string& jobId, const std::string& code,
                      const std::string& paddedBase, const std::string& branchBox) {
    // With an empty branch box the two columns differ: the branch column gets "00" while the route
    // number ends in two blanks. The returned text is the one stored, which deleteRoute needs in
    // full.
    const std::string rosenNo = composeRosenNo(code, paddedBase, branchBox);
    writeRow(db, jobId, CommentMaster::Route, code,
             {{schema::nameOf<RB>(RB::基本路線番号), paddedBase}, {schema::nameOf<RB>(RB::枝番), padBranch(branchBox)},
              {schema::nameOf<RB>(RB::路線番号), rosenNo}});
    return rosenNo;
}

void saveObserver(dao::Database& db, const std::string& jobId, const std::string& code, const std::string& name,
                  const std::string& kanji) {
    // An empty kanji name is stored as a single blank, so a reader that tests for an empty string
    // will not see it as empty.
    writeRow(db, jobId, CommentMaster::Observer, code,
             {{schema::nameOf<KS>(KS::観測者名), name},
              {schema::nameOf<KS>(KS::観測者名漢字), kanji.empty() ? std::string(" ") : kanji}});
}

void saveInstrument(dao::Database& db, const std::string& jobId, const std::string& code, const std::string& name,
                    const std::string& number) {
    // The number is stored twice, inside the composed name and in its own column. Both have to be
    // written together or they would disagree.
    writeRow(db, jobId, CommentMaster::Instrument, code,
             {{schema::nameOf<KI>(KI::使用機械名), composeKikaimei(name, number)},
              {schema::nameOf<KI>(KI::使用機械番号), number}});
}

void saveRod(dao::Database& db, const std::string& jobId, const std::string& code, const Rod& rod) {
    // Both rod numbers go into the composed name as well as into their own columns. The
    // coefficient, power and constant are stored as the text given.
    writeRow(db, jobId, CommentMaster::Rod, code,
             {{schema::nameOf<HY>(HY::使用標尺名), composeHyoushakumei(rod.name, rod.rodA, rod.rodB)},
              {schema::nameOf<HY>(HY::A標尺番号), rod.rodA},
              {schema::nameOf<HY>(HY::B標尺番号), rod.rodB},
              {schema::nameOf<HY>(HY::膨張係数), rod.coefficient},
              {schema::nameOf<HY>(HY::膨張べき数), rod.power},
              {schema::nameOf<HY>(HY::膨張定数), rod.constant}});
}

// Matches the composed route number, not the code as deleteMasterRow does, so every row of the job
// with that number goes.
void deleteRoute(dao::Database& db, const std::string& jobId, const std::string& rosenNo) {
    executeOne(db, "DELETE FROM " + std::string(RB::table) + schema::whereEq<RB>({RB::路線番号, RB::JobId}), rosenNo,
               jobId);
}

void deleteMasterRow(dao::Database& db, const std::string& jobId, CommentMaster m, const std::string& code) {
    const MasterSpec& s = specOf(m);
    executeOne(db, std::string("DELETE FROM ") + s.table + " WHERE " + s.codeColumn + " = ? AND JobId = ?", code,
               jobId);
}

std::optional<CommentRow> stepRow(dao::Database& db, const std::string& jobId, CommentMaster m,
                                  const std::string& boundary, bool forward, bool all, bool allDescending) {
    const MasterSpec& s = specOf(m);
    // A route's boundary is compared with the composed route number, while the sort below uses the
    // code. The number begins with the code, so the caller must pass a full route number here and
    // a plain code for the other masters.
    const char* whereColumn = m == CommentMaster::Route ? schema::columnName<RB>(RB::路線番号).data() : s.codeColumn;
    std::string sql = selectAll(s) + " WHERE JobId = ?";
    if (!all) sql += std::string(" AND ") + whereColumn + (forward ? " > ?" : " < ?");
    // The number of parameters has to match the question marks: with `all` the boundary is left
    // out of the SQL and ignored.
    const dao::Params params =
        all ? dao::Params{vb::Variant(jobId)} : dao::Params{vb::Variant(jobId), vb::Variant(boundary)};
    // The sort direction makes the first row the nearest neighbour: with codes 1, 2 and 5 and
    // boundary "2", forward gives 5 and backward gives 1. With `all`, forward gives the first row
    // unless allDescending is set, and backward gives the last. Past either end nothing is
    // returned.
    const bool orderAsc = all ? !allDescending && forward : forward;
    sql += std::string(" ORDER BY ") + s.codeColumn + (orderAsc ? " ASC" : " DESC");
    return firstRow(db, sql, params);
}

std::vector<std::string> callUpEntries(dao::Database& db, const std::string& jobId, CommentMaster m) {
    const MasterSpec& s = specOf(m);
    const bool route = m == CommentMaster::Route;
    static const schema::Columns<RB> routeParts{RB::路線_分類番号, RB::基本路線番号, RB::枝番};
    const std::string sql = route ? routeParts.selectDistinctFrom() + " WHERE JobId = ? ORDER BY " + s.codeColumn
                                  : selectAll(s) + " WHERE JobId = ? ORDER BY " + s.codeColumn;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenDynaset, vb::Variant(jobId));
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string item = textOf(rs[s.codeColumn].Value()) + " ";
        // Routes have no itemColumn, so they must not reach the else branch. Their line shows
        // trimmed base and branch, as in "1 0012 03"; the others show the code and the stored
        // name, padding included.
        if (route)
            item += vb::Trim(textOf(rs[schema::nameOf<RB>(RB::基本路線番号)].Value())) + " " +
                    vb::Trim(textOf(rs[schema::nameOf<RB>(RB::枝番)].Value()));
        else
            item += textOf(rs[s.itemColumn].Value());
        out.push_back(item);
    }
    rs.Close();
    return out;
}

// Code and job together pick the row, the same pair writeRow looks up before it adds or edits.
std::optional<CommentRow> masterRow(dao::Database& db, const std::string& jobId, CommentMaster m,
                                    const std::string& code) {
    const MasterSpec& s = specOf(m);
    return firstRow(db, selectAll(s) + " WHERE " + s.codeColumn + " = ? AND JobId = ?",
                    {vb::Variant(code), vb::Variant(jobId)});
}

}  // namespace mainframe::core
