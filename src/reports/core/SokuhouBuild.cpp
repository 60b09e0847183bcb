// The preliminary report's lists, arguments, axis minima and work tables.

#include "reports/core/Sokuhou.h"
#include "reports/core/SeikahyouRowsText.h"
#include "schema/PrintedLengths.h"
#include "schema/Rows.h"
#include "shared/ReportRun.h"
#include "shared/RouteEdges.h"
#include "shared/RouteWalk.h"

#include "vb/NumberText.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/StoredDay.h"
#include "vb/Strings.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace reports::core {

const char* const kSokuhouDataKinds[5] = {
    "0  1往復 本作業、検測、取付", "1  2往復 基準水準点取付", "2  1往復 電子基準点取付", "3  片道 検測",
    "4  1往復 履歴ﾃﾞｰﾀ",
};

namespace {

using KData = schema::KansokuDataRow;
using KHead = schema::KansokuHeadRow;
using Graph = schema::SokuhouRenzokuHendouGraphRow;
using Hyouseki = schema::HyousekiNoRow;
using Project = schema::ComJigyoBangoMstRow;
using Observer = schema::ComKansokushameiMstRow;
using schema::nameAs;
using schema::nameOf;

std::string text(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }
using vb::trimmed;
bool isFlag(const vb::Variant& v, const char* flag) { return !v.isNull() && text(v) == flag; }

// The distinct values of one column of the saved report rows under conditions "= ?" on the
// given columns (bound in their order), in the order of the values.
std::vector<std::string> distinctValues(dao::Database& db, KData::Col column, std::initializer_list<KData::Col> where,
                                        const dao::Params& params) {
    const std::string sql = schema::Columns<KData>{column}.selectDistinctFrom() + schema::whereEq<KData>(where) +
                            " ORDER BY " + nameOf<KData>(column);
    std::vector<std::string> out;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(text(rs.Fields(0).Value()));
    rs.Close();
    return out;
}

// The distance each report row adds to a subtotal, from the one walk of the report's rows:
// every section once, a benchmark observed twice (a short or a long pair) by the mean of its
// two legs (a whole number, half up), written on the pair's first leg; its second leg and a
// long pair's mean line add nothing.
std::vector<double> countedDistances(const std::vector<routewalk::Row>& rows) {
    const routewalk::Walk walk(rows, routewalk::Options{});
    std::vector<double> out(rows.size(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) out[i] = walk[i].distance;
    for (const std::size_t i : routewalk::pairFirstLegs(walk)) {
        out[i] = routewalk::legsMean(rows[i].distance, rows[i + 2].distance);
        out[i + 2] = 0;
    }
    return out;
}

// The route condition of the report rows: data kind "1" matches characters 3 to 6 of the
// route (a route of two runs is saved under its neighbours' numbers) and, where the group has
// several runs in the job's results, the route numbers of the route's run (each run's reports
// are its own); any other kind the whole 8-character route. `alias` names the table of
// KansokuData in the statement.
std::string rowRouteCondition(dao::Database& db, const std::string& jobId, const SokuhouRun& run,
                              dao::Params& params, std::string_view alias) {
    params.push_back(vb::Variant(run.route));
    const std::string route = nameAs<KData>(alias, KData::路線番号);
    if (run.kind != "1") return " AND " + route + " = ?";
    std::string sql = " AND substr(" + route + ", 3, 4) = substr(?, 3, 4)";
    if (const auto span = routeedges::runOfSeveral(db, routeedges::Scope{jobId, run.project, run.kind, true}, run.route)) {
        sql += " AND " + route + " BETWEEN ? AND ?";
        params.insert(params.end(), {vb::Variant(span->first), vb::Variant(span->last)});
    }
    return sql;
}

// The condition of the run's own rows of KansokuData: its project, route, report number, data
// kind and job, bound in that order.
std::string runRowsCondition(dao::Database& db, const SokuhouRun& run, const std::string& jobId, dao::Params& params) {
    params.push_back(vb::Variant(run.project));
    std::string sql = nameOf<KData>(KData::事業番号) + " = ?";
    sql += rowRouteCondition(db, jobId, run, params, KData::table);
    sql += " AND " + nameOf<KData>(KData::速報No) + " = ? AND " + nameOf<KData>(KData::DataKubun) + " = ? AND " +
           nameOf<KData>(KData::JobId) + " = ?";
    params.insert(params.end(), {vb::Variant(run.reportNo), vb::Variant(run.kind), vb::Variant(jobId)});
    return sql;
}

// A stored value read by the runtime's one reading of a number (vb::numberValue): a text an
// older build stored that is no number counts its leading number, as the computations took it.
double number(const vb::Variant& v) { return v.isNull() ? 0.0 : vb::numberValue(text(v)); }

// The levelled results' rows around a report's route: the route's first and last SaveOrder,
// the last two rows of the route before it and the first two of the route after it (data kind
// "1": a route is a run of numbers agreeing in characters 3 to 6, see routeedges), so that a
// pair whose first leg ends one route and whose second leg opens the next is one pair in a
// subtotal.
struct RouteEdges {
    double firstOrder = -1, lastOrder = -1;
    std::vector<routewalk::Row> before, after;
};

// `before`, `after`: which side is read (the other stays empty).
RouteEdges routeEdges(dao::Database& db, const std::string& jobId, const SokuhouRun& run, bool before, bool after) {
    const routeedges::Scope scope{jobId, run.project, run.kind};
    const routeedges::Span span = routeedges::spanOf(db, scope, run.route);
    routeedges::Ask ask;
    ask.orders = true;
    ask.before = before;
    ask.after = after;
    const routeedges::Edges read = routeedges::read(db, scope, span, ask);
    RouteEdges e;
    e.firstOrder = static_cast<double>(read.firstOrder);
    e.lastOrder = static_cast<double>(read.lastOrder);
    for (const routeedges::Record& r : read.before) e.before.push_back(r.row("\x1f" "before"));
    for (const routeedges::Record& r : read.after) e.after.push_back(r.row("\x1f" "after"));
    return e;
}


// The 16-bit counters of the work tables (page, order, point): error 6 past 32767.
void checkCounter(long n) {
    if (n > 32767) vb::raise(6);
}

}  // namespace

std::string sokuhouRouteKey(const std::string& routeText) { return vb::Left(routeText + "        ", 8); }

std::vector<std::string> sokuhouProjects(dao::Database& db, const std::string& jobId, const std::string& kindText) {
    return distinctValues(db, KData::事業番号, {KData::DataKubun, KData::JobId},
                          dao::Params{vb::Variant(vb::Left(kindText, 1)), vb::Variant(jobId)});
}

std::vector<std::string> sokuhouRoutes(dao::Database& db, const std::string& jobId, const std::string& kindText,
                                       const std::string& project) {
    return distinctValues(db, KData::路線番号, {KData::DataKubun, KData::事業番号, KData::JobId},
                          dao::Params{vb::Variant(vb::Left(kindText, 1)), vb::Variant(project), vb::Variant(jobId)});
}

std::vector<std::string> sokuhouReportNumbers(dao::Database& db, const std::string& jobId,
                                              const std::string& kindText, const std::string& project,
                                              const std::string& routeText) {
    return distinctValues(db, KData::速報No, {KData::DataKubun, KData::事業番号, KData::路線番号, KData::JobId},
                          dao::Params{vb::Variant(vb::Left(kindText, 1)), vb::Variant(project),
                                      vb::Variant(sokuhouRouteKey(routeText)), vb::Variant(jobId)});
}

SokuhouRun writeArgTable(dao::Database& db, const std::string& projectText, const std::string& routeText,
                         const std::string& reportText, const std::string& kindText) {
    for (std::string_view table : {schema::SokuhoHendouDataRow::table, schema::SokuhoDataRow::table,
                                   schema::SokuhoHeadRow::table, schema::SokuhouGraphRow::table,
                                   std::string_view("ArgTable")})
        db.Execute("DELETE FROM " + std::string(table));
    db.Execute("INSERT INTO ArgTable (arg1, Arg2, Arg3, Arg4) VALUES (?, ?, ?, ?)",
               dao::Params{vb::Variant(projectText), vb::Variant(sokuhouRouteKey(routeText)), vb::Variant(reportText),
                           vb::Variant(vb::Left(kindText, 1))});
    return ReadArgTable(db);
}

SokuhouRun ReadArgTable(dao::Database& db) {
    SokuhouRun run{" ", " ", " ", ""};
    dao::Recordset rs = db.OpenRecordset("SELECT arg1, Arg2, Arg3, Arg4 FROM ArgTable", dao::dbOpenSnapshot);
    if (!rs.IsEOF()) {
        run.project = trimmed(rs["arg1"].Value());
        run.route = trimmed(rs["Arg2"].Value());
        run.reportNo = trimmed(rs["Arg3"].Value());
        run.kind = trimmed(rs["Arg4"].Value());
    }
    rs.Close();
    run.route = sokuhouRouteKey(run.route);
    return run;
}

MemoriTexts readMemori(dao::Database& db) {
    MemoriTexts t;
    dao::Recordset rs = db.OpenRecordset("SELECT MEMORI1, MEMORI6 FROM TBL_MEMORI", dao::dbOpenSnapshot);
    if (!rs.IsEOF()) {
        t.hendo = text(fnc_NullToSpace(rs["MEMORI1"].Value()));
        t.hyoko = text(fnc_NullToSpace(rs["MEMORI6"].Value()));
    }
    rs.Close();
    return t;
}

std::optional<short> memoriValue(const std::string& value) {
    if (value.find_first_not_of(' ') != std::string::npos && !vb::isNumberText(value)) return std::nullopt;
    const double v = vb::numberValue(value);
    // Half to even, as the language rounds to a whole number; checked before it is narrowed
    // so that a text such as "9e99" is refused instead of overflowing.
    if (!std::isfinite(v) || v < -32768.5 || v > 32767.5) return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < -32768 || r > 32767) return std::nullopt;
    return static_cast<short>(r);
}

std::string memoriMessage(const std::string& caption, const std::string& text) {
    return caption + "には -32768 から 32767 までの数値を入力してください。（" + text + "）";
}

void sub_SaveMemori(dao::Database& db, short hendo, short hyoko) {
    dao::Transaction tx;
    db.Execute("DELETE FROM TBL_MEMORI");
    db.Execute("INSERT INTO TBL_MEMORI (MEMORI1, MEMORI6) VALUES (?, ?)",
               dao::Params{vb::Variant(static_cast<long>(hendo)), vb::Variant(static_cast<long>(hyoko))});
    tx.commit();
}

namespace {

using Line = schema::SokuhoDataRow;

// The columns of the saved report rows that make the report lines.
const schema::Columns<KData>& reportSourceColumns() {
    static const schema::Columns<KData> cols{
        KData::SaveOrder, KData::標石番号, KData::観測年月日, KData::距離, KData::累計, KData::標高, KData::前回標高,
        KData::標高_前回標高, KData::移転量, KData::備考1, KData::備考2, KData::往観側符号, KData::往観側比高,
        KData::復観側符号, KData::復観側比高, KData::温度符号, KData::温度, KData::補正値, KData::中数,
        KData::前回中数, KData::I_II, KData::膨張係数, KData::膨張定数, KData::詳細使用標尺名_分類番号,
        KData::速報EndDataFlg, KData::RosenEndDataFlg};
    return cols;
}

// The columns of a report line that the builder writes; the others stay Null.
const schema::Columns<Line>& reportLineColumns() {
    static const schema::Columns<Line> cols{
        Line::路線番号, Line::事業番号, Line::速報No, Line::Col100, Line::Col101, Line::Col102, Line::Col107,
        Line::Col108, Line::Col109, Line::Col111, Line::Col112, Line::Col113, Line::Col201, Line::Col202,
        Line::Col203, Line::Col204, Line::Col205, Line::Col206, Line::Col207, Line::Col208, Line::Col210,
        Line::Col212, Line::Col213, Line::wPage, Line::SaveOrder};
    return cols;
}

}  // namespace

int CreateSokuhouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run) {
    const schema::Columns<KData>& source = reportSourceColumns();
    dao::Params params;
    const std::string sql = source.selectFrom() + " WHERE " + runRowsCondition(db, run, jobId, params) + " ORDER BY " +
                            nameOf<KData>(KData::SaveOrder);
    dao::Recordset src = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    KData s;

    // The cumulative distance shown at the start and at the end of the report, read from the
    // first and the last row (the row after a "-3" row shows its own, below).
    std::string firstCumulative, lastCumulative;
    double firstOrder = 0, lastOrder = 0;
    if (!src.IsEOF()) {
        src.MoveLast();
        source.read(src, s);
        lastCumulative = vb::CStr(vb::Variant(number(vb::Variant(trimmed(s[KData::累計])))));
        lastOrder = number(s[KData::SaveOrder]);
        src.MoveFirst();
        source.read(src, s);
        firstCumulative = vb::CStr(vb::Variant(number(vb::Variant(trimmed(s[KData::累計])))));
        firstOrder = number(s[KData::SaveOrder]);
    }
    // The distances the subtotals add, from the walk of the report's rows.
    std::vector<double> counted;
    {
        std::vector<routewalk::Row> walkRows;
        for (; !src.IsEOF(); src.MoveNext()) {
            source.read(src, s);
            walkRows.push_back(routewalk::Row::stored({}, text(s[KData::標石番号]), text(s[KData::観測年月日]),
                                                      text(s[KData::中数]), text(s[KData::距離]), text(s[KData::標高]),
                                                      text(s[KData::RosenEndDataFlg])));
        }
        // A report over its route's first or last row takes in the results' rows around the
        // route, so that a pair split with the route before or after counts once.
        // Such a pair is told by its marks' names: the report opens on its backward mark (xB,
        // or P then xB) or ends on its forward one (xF, or xF then X); only then is the route
        // around read.
        auto marked = [&](std::size_t from, char end) {
            for (std::size_t i = from; i < from + 2; ++i)
                if (!walkRows[i].bench.empty() && walkRows[i].bench.back() == end) return true;
            return false;
        };
        const bool opensOnPair = walkRows.size() >= 2 && marked(0, 'B');
        const bool endsOnPair = walkRows.size() >= 2 && marked(walkRows.size() - 2, 'F');
        const RouteEdges edges =
            opensOnPair || endsOnPair ? routeEdges(db, jobId, run, opensOnPair, endsOnPair) : RouteEdges{};
        const std::size_t lead = edges.firstOrder == firstOrder && edges.before.size() == 2 ? 2 : 0;
        std::vector<routewalk::Row> all;
        all.reserve(walkRows.size() + 4);
        if (lead > 0) all = edges.before;
        all.insert(all.end(), walkRows.begin(), walkRows.end());
        if (edges.lastOrder == lastOrder) all.insert(all.end(), edges.after.begin(), edges.after.end());
        const std::vector<double> withEdges = countedDistances(all);
        counted.assign(withEdges.begin() + static_cast<std::ptrdiff_t>(lead),
                       withEdges.begin() + static_cast<std::ptrdiff_t>(lead + walkRows.size()));
        if (!walkRows.empty()) src.MoveFirst();
    }
    std::size_t rowIndex = 0;
    // Where the cumulative distance shows: the report's first and last rows their stored
    // cumulative texts, the row after a "-3" row (a route end, or a short pair's forward
    // benchmark) its own stored cumulative distance.
    enum class Mark { None, First, Last, Own } mark = Mark::None;
    const bool measured = run.kind == "0" || run.kind == "1" || run.kind == "2";
    RowPaging paging(kSokuhouLinesPerPage);
    double segmentSum = 0;  // distances since the report's start or its last subtotal
    std::string previousRod;
    const schema::Columns<Line>& lineColumns = reportLineColumns();
    const std::string insert = lineColumns.insertInto();
    dao::Transaction tx;
    for (; !src.IsEOF(); src.MoveNext()) {
        source.read(src, s);
        const double order = number(s[KData::SaveOrder]);
        if (order == firstOrder) mark = Mark::First;
        if (order == lastOrder) mark = Mark::Last;
        paging.next();
        checkCounter(paging.number());
        bool rodChanged = false;
        const vb::Variant& rod = s[KData::詳細使用標尺名_分類番号];
        if (!rod.isNull() && text(rod) != previousRod) {
            rodChanged = true;
            previousRod = text(rod);
        }
        const vb::Variant& endFlag = s[KData::速報EndDataFlg];
        const bool subtotal = isFlag(endFlag, "-1");
        Line out;
        for (vb::Variant& v : out.values) v = vb::Null;
        const vb::Variant& date = s[KData::観測年月日];
        if (!date.isNull()) {
            // yy/mm/dd of the day the stored date names in whatever form it was kept; a text
            // that names no day is cut as yyyymmdd would be.
            const std::string d = text(date);
            const std::optional<std::string> day = storedDayText(date, "%02d/%02d/%02d", true);
            out[Line::Col101] = vb::Variant(day ? *day : vb::Mid(d, 3, 2) + "/" + vb::Mid(d, 5, 2) + "/" + vb::Right(d, 2));
        }
        if (mark == Mark::First) out[Line::Col102] = vb::Variant(firstCumulative);
        if (mark == Mark::Last) out[Line::Col102] = vb::Variant(lastCumulative);
        if (mark == Mark::Own) out[Line::Col102] = vb::Variant(vb::CStr(vb::Variant(number(vb::Variant(trimmed(s[KData::累計]))))));
        mark = Mark::None;
        const vb::Variant& distance = s[KData::距離];
        if (!measured) {
            out[Line::Col109] = s[KData::標高_前回標高];
            out[Line::Col102] = s[KData::累計];
            out[Line::Col202] = distance;
        } else {
            if (subtotal || !s[KData::前回標高].isNull()) out[Line::Col109] = s[KData::標高_前回標高];
            if (!subtotal) {
                out[Line::Col202] = distance;
            } else {
                out[Line::Col101] = vb::Variant("[小計]");
                out[Line::Col201] = vb::Variant("[累計]");
                if (distance.isNull()) {
                    out[Line::Col102] = vb::Variant(vb::CStr(vb::Variant(segmentSum)));
                    out[Line::Col202] = s[KData::累計];
                } else {
                    out[Line::Col102] = vb::Variant("");
                    out[Line::Col202] = distance;
                }
            }
        }
        // A Null end mark counts as "not a subtotal" above but shows no expansion data.
        const bool showRod = rodChanged && !endFlag.isNull() && !subtotal;
        if (!distance.isNull()) segmentSum += rowIndex < counted.size() ? counted[rowIndex] : number(distance);
        ++rowIndex;
        // A subtotal closes its segment: the next subtotal adds up the rows after it only,
        // while [累計] beside it carries the report's running total.
        if (measured && subtotal) segmentSum = 0;
        auto signed_ = [&](KData::Col sign, KData::Col value) -> vb::Variant {
            const vb::Variant& v = s[value];
            return v.isNull() ? vb::Null : vb::Variant(text(s[sign]) + text(v));
        };
        const vb::Variant& tSign = s[KData::温度符号];
        const vb::Variant& t = s[KData::温度];
        out[Line::路線番号] = vb::Variant(run.route);
        out[Line::事業番号] = vb::Variant(run.project);
        out[Line::速報No] = vb::Variant(run.reportNo);
        out[Line::Col100] = s[KData::標石番号];
        out[Line::Col107] = s[KData::標高];
        out[Line::Col108] = s[KData::前回標高];
        out[Line::Col111] = s[KData::移転量];
        out[Line::Col112] = showRod ? s[KData::膨張係数] : vb::Null;
        out[Line::Col113] = s[KData::備考1];
        out[Line::Col203] = signed_(KData::往観側符号, KData::往観側比高);
        out[Line::Col204] = signed_(KData::復観側符号, KData::復観側比高);
        // A temperature never measured (stored as 0 with no rod correction beside it) prints blank.
        out[Line::Col205] = temperatureNotGiven(text(tSign) + text(t), text(s[KData::補正値]))
                                ? vb::Null
                                : vb::Variant(text(tSign) + text(t));
        out[Line::Col206] = s[KData::補正値];
        out[Line::Col207] = s[KData::中数];
        out[Line::Col208] = s[KData::前回中数];
        out[Line::Col210] = s[KData::I_II];
        out[Line::Col212] = showRod ? s[KData::膨張定数] : vb::Null;
        out[Line::Col213] = s[KData::備考2];
        out[Line::wPage] = vb::Variant(long(paging.page()));
        out[Line::SaveOrder] = vb::Variant(paging.number());
        db.Execute(insert, lineColumns.params(out));
        if (isFlag(s[KData::RosenEndDataFlg], "-3")) mark = Mark::Own;
    }
    src.Close();
    tx.commit();
    return paging.page();
}

void CreateSokuhouHead(dao::Database& db, const std::string& jobId, const std::string& companyName,
                       SokuhouRun& run, int pages) {
    // The period: the report's own rows (its route and data kind), dated ones only.
    std::string from = " ", to = " ";
    {
        dao::Params params;
        const std::string date = nameOf<KData>(KData::観測年月日);
        const std::string sql = schema::Columns<KData>{KData::観測年月日}.selectDistinctFrom() + " WHERE " + date +
                                " IS NOT NULL AND " + runRowsCondition(db, run, jobId, params) + " ORDER BY " + date;
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        auto japanese = [](const std::string& d) {
            return vb::Left(d, 4) + "年" + vb::Mid(d, 5, 2) + "月" + vb::Right(d, 2) + "日";
        };
        // The period runs from the earliest day to the latest the rows name, each stored date
        // read as its day in whatever form it was kept (yyyymmdd, an older row's 2005/4/1);
        // only where no row's date names a day are the first and last texts cut as yyyymmdd.
        std::vector<std::string> stored;
        for (; !rs.IsEOF(); rs.MoveNext()) stored.push_back(text(rs.Fields(0).Value()));
        rs.Close();
        std::optional<std::pair<vb::CalendarDate, std::string>> first, last;
        auto before = [](const vb::CalendarDate& a, const vb::CalendarDate& b) {
            return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
        };
        for (const std::string& t : stored)
            if (const std::optional<vb::StoredDayRead> r = vb::readStoredDay(vb::Trim(t))) {
                const std::string shown = *storedDayText(vb::Variant(t), "%04d年%02d月%02d日");
                if (!first || before(r->day, first->first)) first = {r->day, shown};
                if (!last || before(last->first, r->day)) last = {r->day, shown};
            }
        if (first) {
            from = first->second;
            to = last->second;
        } else if (!stored.empty()) {
            from = japanese(stored.front());
            to = japanese(stored.back());
        }
    }
    // The head of the report's own route: for data kind "1" characters 3 to 6 of the route,
    // otherwise the whole route (heads saved before the route was kept in full are found by
    // the route's first character).
    using Head = schema::SokuhoHeadRow;
    const schema::Columns<Project> projectColumns{Project::等級名, Project::地区名, Project::地区名漢字};
    const schema::Columns<KHead> headColumns{KHead::事業番号, KHead::速報No,   KHead::年号漢字, KHead::観測者名,
                                             KHead::使用機械名, KHead::使用標尺名, KHead::膨張係数, KHead::膨張定数,
                                             KHead::観測年,   KHead::観測前年};
    auto h = [](KHead::Col c) { return nameAs<KHead>("h", c); };
    dao::Params params{vb::Variant(jobId), vb::Variant(run.project)};
    std::string sql = "SELECT " + projectColumns.listAs("m") + ", " + headColumns.listAs("h") + ", " +
                      nameAs<Observer>("o", Observer::観測者名漢字) + " FROM " + std::string(KHead::table) +
                      " AS h INNER JOIN " + std::string(Project::table) + " AS m ON " +
                      nameAs<Project>("m", Project::事業番号) + " = " + h(KHead::事業番号) + " AND " +
                      nameAs<Project>("m", Project::JobId) + " = " + h(KHead::JobId) + " LEFT JOIN " +
                      std::string(Observer::table) + " AS o ON " + nameAs<Observer>("o", Observer::JobId) + " = " +
                      h(KHead::JobId) + " AND " + nameAs<Observer>("o", Observer::観測者名_分類番号) + " = " +
                      h(KHead::観測者名_分類番号) + " WHERE " + h(KHead::JobId) + " = ? AND " + h(KHead::事業番号) +
                      " = ?";
    if (run.kind == "1") {
        sql += " AND substr(" + h(KHead::路線番号) + ", 3, 4) = substr(?, 3, 4)";
        params.push_back(vb::Variant(run.route));
        // A group of several runs: the head of the route's own run.
        if (const auto span =
                routeedges::runOfSeveral(db, routeedges::Scope{jobId, run.project, run.kind, true}, run.route)) {
            sql += " AND " + h(KHead::路線番号) + " BETWEEN ? AND ?";
            params.insert(params.end(), {vb::Variant(span->first), vb::Variant(span->last)});
        }
    } else {
        sql += " AND (" + h(KHead::路線番号) + " = ? OR (" + h(KHead::路線番号) + " IS NULL AND " +
               h(KHead::路線_分類番号) + " = ?))";
        params.push_back(vb::Variant(run.route));
        params.push_back(vb::Variant(vb::Left(run.route, 1)));
    }
    sql += " AND " + h(KHead::速報No) + " = ?";
    params.push_back(vb::Variant(run.reportNo));
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    if (rs.IsEOF()) {
        rs.Close();
        return;
    }
    // The fields in the order of the selection: the project's, the head's, the observer's.
    Project project;
    KHead saved;
    int field = 0;
    for (Project::Col c : projectColumns.cols()) project[c] = rs.Fields(field++).Value();
    for (KHead::Col c : headColumns.cols()) saved[c] = rs.Fields(field++).Value();
    const vb::Variant observerKanji = rs.Fields(field).Value();
    auto nz = [](const vb::Variant& v) { return vb::Trim(text(v)).empty() ? vb::Variant(" ") : vb::Variant(text(v)); };
    run.project = text(saved[KHead::事業番号]);
    run.reportNo = text(saved[KHead::速報No]);
    Head head;
    // The grade at the length the head's title prints of it (a longer stored one shortened with
    // the mark), then its fixed words.
    head[Head::等級名] = nz(vb::Variant(printedText(text(project[Project::等級名]), schema::kGradeLength) + "水準測量"));
    head[Head::UserName] = nz(vb::Variant(companyName));
    head[Head::地区名] = nz(project[Project::地区名]);
    head[Head::地区名漢字] = nz(project[Project::地区名漢字]);
    head[Head::路線番号] = nz(vb::Variant(run.route));
    head[Head::事業番号] = nz(vb::Variant(run.project));
    head[Head::速報No] = nz(vb::Variant(run.reportNo));
    head[Head::観測年月日From] = nz(vb::Variant(from));
    head[Head::観測年月日To] = nz(vb::Variant(to));
    head[Head::年号漢字] = nz(saved[KHead::年号漢字]);
    head[Head::観測者名] = nz(saved[KHead::観測者名]);
    head[Head::観測者名漢字] = nz(observerKanji);
    head[Head::使用機械名] = nz(saved[KHead::使用機械名]);
    head[Head::使用標尺名] = nz(saved[KHead::使用標尺名]);
    head[Head::初期値膨張係数] = nz(saved[KHead::膨張係数]);
    head[Head::初期値膨張定数] = nz(saved[KHead::膨張定数]);
    head[Head::観測年] = nz(saved[KHead::観測年]);
    head[Head::観測前年] = nz(saved[KHead::観測前年]);
    rs.Close();
    const schema::Columns<Head> headRow;
    const std::string insert = headRow.insertInto();
    dao::Transaction tx;
    for (int page = 1; page <= pages; ++page) {
        head[Head::wPage] = vb::Variant(long(page));
        db.Execute(insert, headRow.params(head));
    }
    tx.commit();
}

std::string sokuhouChartLabel(const std::string& displayNumber) {
    const std::u32string chars = QString::fromStdString(displayNumber).toStdU32String();
    // Characters from the right while their bytes fit into 10.
    size_t bytes = 0, first = chars.size();
    while (first > 0) {
        const std::string one = QString::fromStdU32String(chars.substr(first - 1, 1)).toStdString();
        const size_t n = vb::sjisLength(one);
        if (bytes + n > 10) break;
        bytes += n;
        --first;
    }
    return std::string(10 - bytes, ' ') + QString::fromStdU32String(chars.substr(first)).toStdString();
}

namespace {

// The display number of a source row's benchmark, the first HyousekiNo row of its number and
// job, as a column of a selection from `Source` AS s (read after the source's own columns).
template <class Source>
std::string displayNumberOf() {
    const auto y = [](Hyouseki::Col c) { return nameAs<Hyouseki>("y", c); };
    return "(SELECT " + y(Hyouseki::標石番号Dum) + " FROM " + std::string(Hyouseki::table) + " AS y WHERE " +
           y(Hyouseki::標石番号) + " = " + nameAs<Source>("s", Source::標石番号) + " AND " + y(Hyouseki::JobId) +
           " = " + nameAs<Source>("s", Source::JobId) + " ORDER BY y.rowid LIMIT 1) AS " +
           nameOf<Hyouseki>(Hyouseki::標石番号Dum);
}

// One series into its work table `Target`: the source rows with their display numbers, in
// order. `src` is opened on `cols` followed by the display number; `previous` gives a row's
// change since the previous survey, or Null.
template <class Target, class Source, class Previous>
void writeSeries(dao::Database& db, dao::Recordset src, const schema::Columns<Source>& cols, const SokuhouRun& run,
                 Previous previous) {
    const schema::Columns<Target> point;  // every column, in stored order
    const std::string insert = point.insertInto();
    const int displayNumber = static_cast<int>(cols.size());
    dao::Transaction tx;
    long n = 0;
    Source s;
    Target out;
    for (; !src.IsEOF(); src.MoveNext()) {
        checkCounter(++n);
        cols.read(src, s);
        const vb::Variant dum = src.Fields(displayNumber).Value();
        if (dum.isNull())
            throw vb::Error(94, "水準点「" + trimmed(s[Source::標石番号]) +
                                    "」の表示番号がありません（HyousekiNo）。水準点番号を登録してください。");
        const vb::Variant& height = s[Source::標高];
        out[Target::XOrder] = vb::Variant(n);
        out[Target::標石番号] = vb::Variant(sokuhouChartLabel(text(dum)));
        out[Target::路線番号] = vb::Variant(run.route);
        out[Target::事業番号] = vb::Variant(run.project);
        out[Target::速報No] = vb::Variant(run.reportNo);
        // A benchmark without a stored height has no point on the charts: it stays Null, never 0 m.
        out[Target::標高] = trimmed(height).empty() ? vb::Null : vb::Variant(number(height));
        out[Target::中数_前回] = previous(s);
        db.Execute(insert, point.params(out));
    }
    src.Close();
    tx.commit();
}

}  // namespace

void CreateHendouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run) {
    const schema::Columns<KData> cols{KData::標石番号, KData::標高, KData::前回標高, KData::標高_前回標高};
    const auto s = [](KData::Col c) { return nameAs<KData>("s", c); };
    dao::Params params{vb::Variant(jobId), vb::Variant(run.project)};
    std::string sql = "SELECT " + cols.listAs("s") + ", " + displayNumberOf<KData>() + " FROM " +
                      std::string(KData::table) + " AS s WHERE " + s(KData::JobId) + " = ? AND " + s(KData::事業番号) +
                      " = ?";
    sql += rowRouteCondition(db, jobId, run, params, "s");
    sql += " AND " + s(KData::速報No) + " = ? AND " + s(KData::DataKubun) + " = ? ORDER BY " + s(KData::SaveOrder);
    params.insert(params.end(), {vb::Variant(run.reportNo), vb::Variant(run.kind)});
    writeSeries<schema::SokuhoHendouDataRow>(db, db.OpenRecordset(sql, dao::dbOpenSnapshot, params), cols, run,
                                             [](const KData& r) -> vb::Variant {
                                                 if (trimmed(r[KData::前回標高]).empty()) return vb::Null;
                                                 return vb::Variant(number(r[KData::標高_前回標高]));
                                             });
}

void CreateRenzokuHendouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run) {
    const schema::Columns<Graph> cols{Graph::標石番号, Graph::標高, Graph::中数_前回};
    const auto s = [](Graph::Col c) { return nameAs<Graph>("s", c); };
    const std::string sql = "SELECT " + cols.listAs("s") + ", " + displayNumberOf<Graph>() + " FROM " +
                            std::string(Graph::table) + " AS s WHERE " + s(Graph::JobId) + " = ? AND " +
                            s(Graph::事業番号) + " = ? AND " + s(Graph::路線番号) + " = ? AND " + s(Graph::速報No) +
                            " = ? ORDER BY " + s(Graph::XOrder) + ", s.rowid";
    writeSeries<schema::SokuhouGraphRow>(
        db, db.OpenRecordset(sql, dao::dbOpenSnapshot, jobId, run.project, run.route, run.reportNo), cols, run,
        [](const Graph& r) -> vb::Variant {
            const vb::Variant& v = r[Graph::中数_前回];
            if (trimmed(v).empty()) return vb::Null;
            return vb::Variant(number(v));
        });
}

SokuhouChain fnc_CreateSokuhouTables(dao::Database& db, const std::string& jobId, const std::string& companyName,
                                     const std::string& projectText, const std::string& routeText,
                                     const std::string& reportText, const std::string& kindText) {
    SokuhouChain c;
    const char* step = "";
    try {
        // One change: a failing step leaves every work table as the last whole run left it.
        dao::Transaction tx;
        c.run = writeArgTable(db, projectText, routeText, reportText, kindText);
        step = "CreateSokuhouData";
        c.pages = CreateSokuhouData(db, jobId, c.run);
        step = "CreateSokuhouHead";
        CreateSokuhouHead(db, jobId, companyName, c.run, c.pages);
        step = "CreateHendouData";
        CreateHendouData(db, jobId, c.run);
        step = "CreateRenzokuHendouData";
        CreateRenzokuHendouData(db, jobId, c.run);
        tx.commit();
        c.ok = true;
    } catch (const std::exception& e) {
        c.failedStep = step;
        c.message = vb::errorDescription(e);
    }
    return c;
}

}  // namespace reports::core
