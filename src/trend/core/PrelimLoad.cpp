// Grid set-up and the loads of a new preliminary report from the observed results.
#include "trend/core/Prelim.h"
#include "schema/Rows.h"
#include "trend/core/PrelimShared.h"
#include "trend/core/PrelimWalk.h"
#include "trend/core/RowSql.h"

#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>

namespace trend {

using namespace text;

namespace {

std::string readAs0(const std::string& text) {
    std::string t = trimmed(text);
    return t.empty() ? "0" : t;
}
std::string readAs0(const vb::Variant& v) { return readAs0(trimmed(v)); }
double number(const std::string& text) { return cdbl(text); }
double asNumber(const vb::Variant& v) { return number(readAs0(v)); }
// A text through a format: empty stays empty, otherwise the number it holds.
std::string fmtText(const std::string& text, const std::string& pattern) {
    return text.empty() ? std::string() : fmt(number(text), pattern);
}

// Kind "0" also takes rows whose data kind is Null; kind "1" matches the route core.
using K = schema::KansokuSeikaDataRow;
using rowsql::field;

// The records of the data kind and of the route's span (kind "1": the route numbers of its
// route, see routeedges::spanOf).
std::string resultCondition(const std::string& kind, dao::Params& params, const routeedges::Span& span) {
    std::string sql = " " + rowsql::kindIs<K>(kind);
    params.emplace_back(kind);
    const std::string route = schema::nameOf<K>(K::路線番号);
    if (span.first == span.last) {
        sql += " AND " + route + " = ?";
        params.emplace_back(span.first);
    } else {
        sql += " AND " + route + " BETWEEN ? AND ?";
        params.emplace_back(span.first);
        params.emplace_back(span.last);
    }
    return sql;
}

routeedges::Scope scopeOf(const Job& job, const std::string& kind, const std::string& jigyo) {
    return routeedges::Scope{job.jobId, jigyo, kind, true};
}

// The SaveOrder of the last result row of the route's span (read as the route's edges are);
// 0 when it has none.
long lastOrderOf(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                 const routeedges::Span& span) {
    routeedges::Ask ask;
    ask.orders = true;
    const long last = routeedges::read(db, scopeOf(job, kind, jigyo), span, ask).lastOrder;
    return last < 0 ? 0 : last;
}

// Expansion coefficient and constant texts by rod (the first master row of each rod).
std::map<std::string, std::pair<std::string, std::string>> rodTable(dao::Database& db, const Job& job) {
    std::map<std::string, std::pair<std::string, std::string>> out;
    using R = schema::ComShiyouHyoushakuMeiMstRow;
    static const schema::Columns<R> columns{R::使用標尺名_分類番号, R::膨張係数, R::膨張定数};
    dao::Recordset rr = db.OpenRecordset(columns.selectFrom() + schema::whereEq<R>({R::JobId}),
                                         dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId)});
    R row;
    for (; !rr.IsEOF(); rr.MoveNext()) {
        columns.read(rr, row);
        out.emplace(asText(row[R::使用標尺名_分類番号]), std::make_pair(trimmed(row[R::膨張係数]), trimmed(row[R::膨張定数])));
    }
    return out;
}

const char* const WrongChoice = "水準点の選択が間違っています";
const char* const NoStart = "開始水準点が選択されていません。開始水準点を選択してください。";
const char* const NoRows = "選択された範囲に観測成果がありません。";

}  // namespace

const PrRow& prHeadings() {
    static const PrRow h{"水準点", "水準点(編集)", "観測日", "距離", "I", "II", "補正", "中数(1)", "前回観測日",
                         "前回(2)", "(1)-(2)mm", "I-II mm", "移転量 m", "膨張係数", "備考", "累積", "標尺", "測点数",
                         "年号Code", "年号漢字", "変更Code", "変更名", "履歴Flg", "平均温度", "データ形式", "機械",
                         "観測者", "", "", ""};
    return h;
}

PrGrid::PrGrid() : rows(13) { rows[0] = prHeadings(); }

void PrGrid::moveRow(int r) {
    if (r >= Rows()) rows.resize(static_cast<std::size_t>(r) + 1);
}

PrFormats prFormatsFor(int tokyu) {
    const bool g1 = tokyu == 1;
    const std::string h = g1 ? "###0.0000" : "###0.000";
    return PrFormats{h, h, g1 ? "#0.0" : "#0", "##0", h, h, g1 ? "#0.0" : "#0", g1 ? "###0.0" : "###0", h, "#0.00",
                     "###0.0"};
}

std::string padRoute(const std::string& rosen) {
    std::string r = trimBlanks(rosen);
    r.resize(8, ' ');
    return r;
}

namespace {

// The columns a row of the walk is read from.
const schema::Columns<K>& walkColumns() {
    static const schema::Columns<K> cols{K::変更Code, K::変更名,    K::標高,           K::標石番号, K::観測年月日,
                                         K::中数,     K::距離,      K::SaveOrder,      K::RosenEndDataFlg,
                                         K::路線番号};
    return cols;
}

// A stored row as the report's grid holds it (its computation walks those): the interval's
// 中数 and the heights through the report's formats, a stored height of 0 counting as unknown
// except on the route's first row. A route's last row has no interval below it.
routewalk::Row walkRow(const std::string& benchText, const std::string& dateText, const std::string& chusu,
                       const std::string& distance, const std::string& height, const std::string& flag,
                       const std::string& key, bool routeFirst, bool routeLast, const PrFormats& f) {
    const std::string date = routeLast ? std::string() : trimmed(dateText);
    const double own = number(readAs0(height));
    return routewalk::Row::stored(key, benchText, date, date.empty() ? std::string() : fmt(number(readAs0(chusu)), f.chusu),
                                  date.empty() ? std::string() : readAs0(distance),
                                  routeFirst || own != 0 ? fmt(own, f.hyoko) : std::string(), trimmed(flag));
}
routewalk::Row walkRow(const K& row, const std::string& key, bool routeFirst, bool routeLast, const PrFormats& f) {
    return walkRow(asText(row[K::標石番号]), trimmed(row[K::観測年月日]), trimmed(row[K::中数]), trimmed(row[K::距離]),
                   trimmed(row[K::標高]), trimmed(row[K::RosenEndDataFlg]), key, routeFirst, routeLast, f);
}
routewalk::Row walkRow(const routeedges::Record& r, const std::string& key, bool routeFirst, bool routeLast,
                       const PrFormats& f) {
    return walkRow(r.bench, r.date, trimmed(r.chusu), trimmed(r.distance), trimmed(r.height), r.flag, key, routeFirst,
                   routeLast, f);
}

// Whether row `i` of a route's rows (from the route's first) goes on, after a section end, from
// a benchmark the route has not met (a backward benchmark "xB": nor its forward twin "xF") and
// holds no height of its own: a later route number of two round trips going on from a benchmark
// of an earlier route, where the levelling stores 0 for the start it leaves to the walk.
bool startsOnUnmet(const std::vector<routewalk::Row>& rows, std::size_t from, std::size_t i) {
    if (i <= from || i >= rows.size()) return false;
    const routewalk::Row& row = rows[i];
    if (rows[i - 1].dated || rows[i - 1].bench == row.bench || (row.own && *row.own != 0)) return false;
    const std::string twin =
        row.bench.size() > 1 && row.bench.back() == 'B' ? row.bench.substr(0, row.bench.size() - 1) + "F" : std::string();
    for (std::size_t k = from; k < i; ++k)
        if (rows[k].bench == row.bench || (!twin.empty() && rows[k].bench == twin)) return false;
    return true;
}

// The rows of every route before a route (in route-number order), each its own route of the walk
// (kind "1": numbers next to each other agreeing in characters 3 to 6 are one), as the report's
// walk reads stored rows. Reads every record of the routes before the route.
std::vector<routewalk::Row> routesBefore(dao::Database& db, const Job& job, const std::string& kind,
                                         const std::string& jigyo, const routeedges::Span& span, const PrFormats& f) {
    std::vector<routeedges::Record> earlier, after;
    routeedges::readAround(
        db, scopeOf(job, kind, jigyo), span.first, std::nullopt,
        [&](const routeedges::RecordView& r) {
            routeedges::Record rec{std::string(r.route), std::string(r.bench), std::string(r.date), std::string(r.chusu),
                                   std::string(r.distance), std::string(r.height), std::string(r.flag), r.saveOrder};
            earlier.push_back(std::move(rec));
        },
        after);
    std::vector<routewalk::Row> rows;
    rows.reserve(earlier.size());
    int routeNo = 0;
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        const bool first = i == 0 || !routeedges::sameRoute(kind, earlier[i - 1].route, earlier[i].route);
        const bool last = i + 1 == earlier.size() || !routeedges::sameRoute(kind, earlier[i].route, earlier[i + 1].route);
        if (first) ++routeNo;
        rows.push_back(walkRow(earlier[i], "#" + std::to_string(routeNo), first, last, f));
    }
    return rows;
}

// The one walk of stored rows, each route from its stored start as the levelling saved it (0 where
// blank).
routewalk::Walk walkOf(const std::vector<routewalk::Row>& rows, int tokyu) {
    routewalk::Options opt;
    opt.grade = tokyu;
    opt.family = routewalk::Family::Variation;
    return routewalk::Walk(rows, opt);
}

// The heights the routes before a route (in route-number order) give the benchmarks that rows of
// the route go on from after a section end, where the route has not met them and they hold no
// height of their own (startsOnUnmet), by the rows' SaveOrder: where the one walk of the
// project's routes puts them, as the levelling walks them (a height the office typed on such a
// row holds, and such a row is not asked). Only rows whose benchmark an earlier route holds are
// given. Reads every record of the routes before the route and the route's own: asked only where
// a loaded row shows the need.
std::map<long, double> earlierGiven(dao::Database& db, const Job& job, const std::string& kind,
                                    const std::string& jigyo, const routeedges::Span& span, int tokyu) {
    const PrFormats f = prFormatsFor(tokyu);
    std::vector<routewalk::Row> rows = routesBefore(db, job, kind, jigyo, span, f);
    std::set<std::string> earlierBenches;
    for (const routewalk::Row& r : rows) earlierBenches.insert(r.bench);
    if (earlierBenches.empty()) return {};
    // The route's own records, from its first.
    const std::size_t own = rows.size();
    std::vector<long> orders;
    {
        const std::string order = schema::nameOf<K>(K::SaveOrder);
        dao::Params params{vb::Variant(job.jobId), vb::Variant(jigyo)};
        std::string sql = walkColumns().selectFrom() + schema::whereEq<K>({K::JobId, K::事業番号}) + " AND";
        sql += resultCondition(kind, params, span);
        sql += " ORDER BY " + order;
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        K row;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            walkColumns().read(rs, row);
            rows.push_back(walkRow(row, kPrOwnRoute, rows.size() == own, false, f));
            orders.push_back(vb::CLng(row[K::SaveOrder]));
        }
    }
    const routewalk::Walk walk = walkOf(rows, tokyu);
    std::map<long, double> out;
    for (std::size_t i = own + 1; i < rows.size(); ++i) {
        if (!startsOnUnmet(rows, own, i)) continue;
        const std::string& bench = rows[i].bench;
        const bool held = earlierBenches.count(bench) ||
                          (bench.size() > 1 && bench.back() == 'B' &&
                           earlierBenches.count(bench.substr(0, bench.size() - 1) + "F"));
        if (held && walk.height(i)) out.emplace(orders[i - own], *walk.height(i));
    }
    return out;
}

// The rows of a pair whose legs lie in the report's route and a route next to it (the route
// before or after in route order, see routeedges).
using PairAcross = PrRouteEdges;

// Where the one walk of the routes before a route puts the first of `ending`, the route before's
// last two rows (read apart): the benchmark a pair's first leg ending that route starts from.
// The stored rows hold no height there (only a route's start and end do). None when the walk's
// last rows are not those rows or give it none.
std::optional<double> startOfFirstLeg(dao::Database& db, const Job& job, const std::string& kind,
                                      const std::string& jigyo, const routeedges::Span& span, int tokyu,
                                      const std::vector<routewalk::Row>& ending) {
    const std::vector<routewalk::Row> rows = routesBefore(db, job, kind, jigyo, span, prFormatsFor(tokyu));
    if (rows.size() < 2 || ending.size() != 2) return std::nullopt;
    const std::size_t at = rows.size() - 2;
    if (rows[at].bench != ending[0].bench || rows[at + 1].bench != ending[1].bench ||
        rows[at].route != rows[at + 1].route)
        return std::nullopt;
    return walkOf(rows, tokyu).height(at);
}

// Whether the two rows ending one route and the two opening the next make one pair.
bool onePair(const std::vector<routewalk::Row>& ending, const std::vector<routewalk::Row>& opening, int grade) {
    if (ending.size() != 2 || opening.size() != 2) return false;
    std::vector<routewalk::Row> rows = ending;
    rows.insert(rows.end(), opening.begin(), opening.end());
    routewalk::Options opt;
    opt.grade = grade;
    const routewalk::Walk walk(rows, opt);
    return walk.routes().size() == 2 && walk[3].role != routewalk::Role::Plain;
}

// `firstTwo`, `lastTwo` (when given): the route's first two benchmarks and the last two a
// report reads, as the caller read them already. Where they carry no pair's mark, the route's
// own end rows and the route around are not read again. `span`: the route's numbers, when the
// caller knows them.
PairAcross pairAcross(dao::Database& db, const Job& job, const std::string& kind, const std::string& padded,
                      const std::string& jigyo, int tokyu, const std::vector<std::string>* firstTwo = nullptr,
                      const std::vector<std::string>* lastTwo = nullptr, const routeedges::Span* span = nullptr) {
    const PrFormats f = prFormatsFor(tokyu);
    const routeedges::Scope scope = scopeOf(job, kind, jigyo);
    PairAcross out;
    out.span = span ? *span : routeedges::spanOf(db, scope, padded);
    auto marked = [](const std::vector<std::string>& benches, char end) {
        for (const std::string& b : benches)
            if (!b.empty() && b.back() == end) return true;
        return false;
    };
    const bool firstKnown = firstTwo && firstTwo->size() == 2 && !marked(*firstTwo, 'B');
    const bool lastKnown = lastTwo && lastTwo->size() == 2 && !marked(*lastTwo, 'F');
    if (firstKnown) out.firstBenches = *firstTwo;
    if (lastKnown) out.lastBenches = *lastTwo;  // no row after is taken: lastOrder stays unused
    auto rowsOf = [&](const std::vector<routeedges::Record>& stored, const std::string& key, bool opening) {
        std::vector<routewalk::Row> rows;
        for (std::size_t i = 0; i < stored.size(); ++i)
            rows.push_back(walkRow(stored[i], key, opening && i == 0, !opening && i + 1 == stored.size(), f));
        return rows;
    };
    routeedges::Ask ends;
    ends.first = !firstKnown;
    ends.last = !lastKnown;
    const routeedges::Edges own = ends.first || ends.last ? routeedges::read(db, scope, out.span, ends)
                                                          : routeedges::Edges{};
    if (ends.last) out.lastOrder = own.lastOrder < 0 ? 0 : own.lastOrder;
    const std::vector<routewalk::Row> first = rowsOf(own.first, kPrOwnRoute, true);
    const std::vector<routewalk::Row> last = rowsOf(own.last, kPrOwnRoute, false);
    for (const routewalk::Row& r : first) out.firstBenches.push_back(r.bench);
    for (const routewalk::Row& r : last) out.lastBenches.push_back(r.bench);
    // A pair across two routes is told by its marks' names: the route opens on its backward
    // mark (xB, or P then xB) and the route before ends on its forward one (xF, or xF then X).
    // Only then are the routes around read (each read goes over the job's results).
    auto named = [](const std::vector<routewalk::Row>& rows, char end) {
        for (const routewalk::Row& r : rows)
            if (!r.bench.empty() && r.bench.back() == end) return true;
        return false;
    };
    routeedges::Ask around;
    around.before = named(first, 'B');
    around.after = named(last, 'F');
    if (!around.before && !around.after) return out;
    const routeedges::Edges next = routeedges::read(db, scope, out.span, around);
    if (around.before) {
        std::vector<routewalk::Row> before = rowsOf(next.before, kPrRouteBefore, false);
        if (onePair(before, first, tokyu)) {
            // The first leg goes from where the routes before put its start (the common start P of
            // a short pair, a long pair's forward mark): a height typed on the route's own start
            // holds for the second leg only. Where they put none, from the route's start.
            const std::optional<double> from = startOfFirstLeg(db, job, kind, jigyo, out.span, tokyu, before);
            before.front().own = from ? from : first.front().own;
            out.before = std::move(before);
        }
    }
    if (around.after) {
        std::vector<routewalk::Row> after = rowsOf(next.after, kPrRouteAfter, true);
        if (onePair(last, after, tokyu)) out.after = std::move(after);
    }
    return out;
}

// The start of a report at `position` of its route (see FcPrAccStartRuikei); `before` takes
// the rows before the position, as the walk reads them: a pair's first leg in the route before
// (`across`), then the route's own rows.
void routeStartAt(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                  const std::string& jigyo, long position, double startHyoko, double& distance, double& height,
                  int tokyu, const PairAcross& across, std::vector<routewalk::Row>* before, bool* joint = nullptr) {
    distance = 0;
    height = 0;
    if (joint) *joint = false;
    if (position <= 0) return;
    // The route's rows from its first to a few past the start: enough for a pair around the
    // start to be seen whole, as the report from the route's first benchmark sees it.
    constexpr long beyond = 4;
    const std::string order = schema::nameOf<K>(K::SaveOrder);
    dao::Params params{vb::Variant(job.jobId), vb::Variant(jigyo)};
    std::string sql = walkColumns().selectFrom() + schema::whereEq<K>({K::JobId, K::事業番号}) + " AND";
    sql += resultCondition(kind, params, across.span);
    sql += " AND " + order + " BETWEEN 1 AND ? ORDER BY " + order;
    params.push_back(vb::Variant(position + beyond));
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    if (rs.IsEOF()) return;

    const PrFormats f = prFormatsFor(tokyu);
    std::vector<routewalk::Row> rows = across.before;
    const std::size_t own = rows.size();
    double startDistance = 0;
    std::size_t at = own;  // the row of the start: the last row at or before the position
    long lastRead = 0;
    std::vector<long> orders;  // of the route's rows read
    K row;
    std::string number;  // the route number of the row before
    for (; !rs.IsEOF(); rs.MoveNext()) {
        walkColumns().read(rs, row);
        const bool first = rows.size() == own;
        if (first) startDistance = trimmed(row[K::変更Code]) == "1" ? asNumber(row[K::変更名]) : 0;
        lastRead = vb::CLng(row[K::SaveOrder]);
        rows.push_back(walkRow(row, kPrOwnRoute, first, false, f));
        // (A later route number of a group of two round trips opening here: a start height.)
        const std::string thisNumber = trimmed(row[K::路線番号]);
        rows.back().joint = !first && thisNumber != number;
        number = thisNumber;
        orders.push_back(lastRead);
        if (first || lastRead <= position) at = rows.size() - 1;
    }
    if (position == 1) at = own;
    // A later route number going on from a benchmark of an earlier route: that route's height.
    bool unmet = false;
    for (std::size_t i = own + 1; i <= at && !unmet; ++i) unmet = startsOnUnmet(rows, own, i);
    if (unmet) {
        const std::map<long, double> given = earlierGiven(db, job, kind, jigyo, across.span, tokyu);
        for (std::size_t i = own; i < rows.size(); ++i)
            if (auto it = given.find(orders[i - own]); it != given.end()) rows[i].own = it->second;
    }
    if (before) before->assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(at));
    if (joint) *joint = at > own && rows[at].joint;
    // Up to the route's end: a pair whose second leg opens the route after ends it.
    if (!across.after.empty() && lastRead == across.lastOrder) {
        rows.back().dated = false;
        rows.insert(rows.end(), across.after.begin(), across.after.end());
    }
    routewalk::Options opt;
    opt.grade = tokyu;
    const routewalk::Walk walk(rows, opt);

    // The height the report from the route's first benchmark shows there, or goes on from: a
    // short pair's forward benchmark its own estimate, any other benchmark its height (a
    // benchmark observed twice: the mean). A known height given for the route's last benchmark
    // is the benchmark's, a pair's leg included: a report starting there starts at it.
    const bool givenEnd = walk[at].routeEnd && rows[at].own && *rows[at].own != 0;
    const std::optional<double> h =
        walk[at].role == routewalk::Role::ShortF && !givenEnd ? walk.shown(at) : walk.height(at);
    height = h.value_or(0) + startHyoko;
    const PrRuikei ruikei = prRuikeiOf(walk, startDistance);
    distance = ruikei.shown[at].value_or(ruikei.along[at]);
}

}  // namespace

PrRouteEdges prRouteEdges(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                          const std::string& jigyo, int tokyu, const std::vector<std::string>* firstTwo,
                          const std::vector<std::string>* lastTwo) {
    return pairAcross(db, job, kind, paddedRoute, jigyo, tokyu, firstTwo, lastTwo);
}

void FcPrAccStartRuikei(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                        const std::string& jigyo, long position, double startHyoko, double& distance,
                        double& height, int tokyu, const PrRouteEdges& edges, std::vector<routewalk::Row>* before,
                        bool* joint) {
    if (before) before->clear();
    routeStartAt(db, job, kind, paddedRoute, jigyo, position, startHyoko, distance, height, tokyu, edges, before, joint);
}

void FcPrAccStartRuikei(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                        const std::string& jigyo, long position, double startHyoko, double& distance,
                        double& height, int tokyu, std::vector<routewalk::Row>* before, bool* joint) {
    FcPrAccStartRuikei(db, job, kind, paddedRoute, jigyo, position, startHyoko, distance, height, tokyu,
                       pairAcross(db, job, kind, paddedRoute, jigyo, tokyu), before, joint);
}

long prRouteLastOrder(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                      const std::string& jigyo) {
    return lastOrderOf(db, job, kind, jigyo, routeedges::spanOf(db, scopeOf(job, kind, jigyo), paddedRoute));
}

std::vector<routewalk::Row> prRouteAfter(const PrRouteEdges& edges, long lastPosition) {
    if (lastPosition < edges.lastOrder) return {};
    return edges.after;
}

std::vector<routewalk::Row> prRouteAfter(dao::Database& db, const Job& job, const std::string& kind,
                                         const std::string& paddedRoute, const std::string& jigyo, long lastPosition,
                                         int tokyu) {
    return prRouteAfter(pairAcross(db, job, kind, paddedRoute, jigyo, tokyu), lastPosition);
}

void prPairAcrossByBenchmarks(dao::Database& db, const Job& job, const std::string& kind,
                              const std::string& paddedRoute, const std::string& jigyo,
                              const std::vector<std::string>& benches, PrState& st) {
    st.routeBefore.clear();
    st.firstJoint = false;
    st.routeAfter.clear();
    if (benches.size() < 2) return;
    PairAcross across = pairAcross(db, job, kind, paddedRoute, jigyo, st.tokyu);
    if (std::vector<std::string>(benches.begin(), benches.begin() + 2) == across.firstBenches)
        st.routeBefore = std::move(across.before);
    if (std::vector<std::string>(benches.end() - 2, benches.end()) == across.lastBenches)
        st.routeAfter = std::move(across.after);
}

Outcome FcPrintDataNewOpen(dao::Database& db, const Job& job, const PrSelection& sel, PrState& st, PrGrid& grid) {
    const std::string title = "FcPrintDataNewOpen";
    const long s = sel.start, e = sel.end;
    // Without a start benchmark the heights would be carried from 0: refused.
    if (s <= 0) return fail(NoStart, "");  // the program's own message: the program's title
    if (s > e) return fail(WrongChoice, title);
    try {
        const std::string jigyo = trimBlanks(sel.jigyo);
        const std::string padded = padRoute(sel.rosen);
        const std::string classification = padded.substr(0, 1);
        const std::string kind = prKindOf(sel.kindCaption);
        const PrFormats& f = st.formats;

        // The route numbers of the route (data kind "1": its run of numbers agreeing in
        // characters 3 to 6, whose SaveOrder another run of the same characters repeats).
        const routeedges::Span span = routeedges::spanOf(db, scopeOf(job, kind, jigyo), padded);
        dao::Params params{vb::Variant(job.jobId), vb::Variant(jigyo)};
        static const schema::Columns<K> cols{
            K::標石番号, K::使用標尺名_分類番号, K::SaveOrder, K::観測年月日, K::温度符号, K::温度, K::標高,
            K::前回観測日, K::前回標高, K::変動量, K::移転量, K::測点数, K::使用機械名_分類番号, K::観測者名_分類番号,
            K::RosenEndDataFlg, K::路線番号, K::距離, K::往観側比高, K::往観側符号, K::復観側比高, K::復観側符号,
            K::補正値, K::中数, K::前回中数};
        const std::string order = schema::nameOf<K>(K::SaveOrder);
        std::string sql = cols.selectFrom() + schema::whereEq<K>({K::JobId, K::事業番号}) + " AND";
        sql += resultCondition(kind, params, span);
        sql += " AND " + order + " BETWEEN ? AND ? ORDER BY " + order;
        params.push_back(vb::Variant(s));
        params.push_back(vb::Variant(e));
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        if (rs.IsEOF()) return fail(NoRows, "");  // the program's own message: the program's title
        st.jigyoBox = jigyo;
        st.rosenBox = padded;

        double startRuikei = st.startRuikei, startHyoko = st.startHyoko;
        // From the route's first benchmark on, its stored starting distance is read back
        // too, so that a save without retyping it keeps it.
        // The report's first two benchmarks (the route's when it starts on SaveOrder 1) and its
        // last two, read here so that the route's ends are read again only around a pair's mark.
        std::vector<std::string> firstTwo, lastTwo;
        {
            auto bench = [&] { return trimBlanks(asText(rs.Fields(0).Value())); };
            firstTwo.push_back(bench());
            rs.MoveNext();
            if (!rs.IsEOF()) {
                firstTwo.push_back(bench());
                rs.MoveLast();
                lastTwo.push_back(bench());
                rs.MovePrevious();
                lastTwo.insert(lastTwo.begin(), bench());
            }
            rs.MoveFirst();
        }
        const PairAcross across =
            pairAcross(db, job, kind, padded, jigyo, st.tokyu, s == 1 ? &firstTwo : nullptr, &lastTwo, &span);
        std::vector<routewalk::Row> routeBefore;
        bool firstJoint = false;
        routeStartAt(db, job, kind, padded, jigyo, s, st.startHyoko, startRuikei, startHyoko, st.tokyu, across,
                     &routeBefore, &firstJoint);

        // The look-ups of every benchmark, read once: the earlier reports' end rows (the
        // first row of each benchmark), the rods and the display numbers.
        std::map<std::string, std::array<std::string, 6>> earlierRows;
        {
            using D = schema::KansokuDataRow;
            static const schema::Columns<D> all;
            dao::Recordset er = db.OpenRecordset(
                all.selectFrom() + rowsql::whereEq<D>({D::事業番号, D::路線_分類番号}) + " AND " +
                    schema::nameOf<D>(D::速報EndDataFlg) + " = '-1'",
                dao::dbOpenSnapshot, dao::Params{vb::Variant(jigyo), vb::Variant(classification)});
            const D::Col carried[6] = {D::備考1, D::備考2, D::年号Code, D::年号漢字, D::変更Code, D::変更名};
            D row;
            for (; !er.IsEOF(); er.MoveNext()) {
                all.read(er, row);
                std::array<std::string, 6> v;
                for (int i = 0; i < 6; ++i) v[static_cast<std::size_t>(i)] = trimmed(row[carried[i]]);
                earlierRows.emplace(asText(row[D::標石番号]), v);
            }
        }
        const auto rods = rodTable(db, job);
        const auto shownNumbers = displayNumbers(db, job);
        std::map<std::string, std::pair<std::string, std::string>> rodTexts;

        const int n = st.recCount;
        int k = 0;
        PrGrid out = grid;
        // Two rows per benchmark of the range, grown once.
        out.rows.reserve(out.rows.size() + 2 * static_cast<std::size_t>(e - s + 1) + 2);
        // The columns the rows are read from, looked up once.
        const dao::Field cBench = field<K>(rs, K::標石番号),
                         cRod = field<K>(rs, K::使用標尺名_分類番号),
                         cSaveOrder = field<K>(rs, K::SaveOrder),
                         cDate = field<K>(rs, K::観測年月日),
                         cTempSign = field<K>(rs, K::温度符号),
                         cTemp = field<K>(rs, K::温度),
                         cHeight = field<K>(rs, K::標高),
                         cPrevDate = field<K>(rs, K::前回観測日),
                         cPrevHeight = field<K>(rs, K::前回標高),
                         cHendo = field<K>(rs, K::変動量),
                         cIten = field<K>(rs, K::移転量),
                         cSetups = field<K>(rs, K::測点数),
                         cInstrument = field<K>(rs, K::使用機械名_分類番号),
                         cObserver = field<K>(rs, K::観測者名_分類番号),
                         cRouteEnd = field<K>(rs, K::RosenEndDataFlg),
                         cRoute = field<K>(rs, K::路線番号),
                         cDist = field<K>(rs, K::距離),
                         cRun1 = field<K>(rs, K::往観側比高),
                         cRun1Sign = field<K>(rs, K::往観側符号),
                         cRun2 = field<K>(rs, K::復観側比高),
                         cRun2Sign = field<K>(rs, K::復観側符号),
                         cHosei = field<K>(rs, K::補正値),
                         cMean = field<K>(rs, K::中数),
                         cPrevMean = field<K>(rs, K::前回中数);
        while (!rs.IsEOF()) {
            ++k;
            const std::string bench = asText(cBench.Value());
            const std::string rod = asText(cRod.Value());
            const long saveOrder = vb::CLng(cSaveOrder.Value());
            const std::string date = trimmed(cDate.Value());
            const bool section = !date.empty() && saveOrder != e;

            static const std::array<std::string, 6> noEarlier;
            auto earlierIt = earlierRows.find(bench);
            const std::array<std::string, 6>& earlier = earlierIt != earlierRows.end() ? earlierIt->second : noEarlier;
            // The rod's coefficient and constant as shown, worked out at the rod's first row.
            auto shownRod = rodTexts.find(rod);
            if (shownRod == rodTexts.end()) {
                double coefficient = 1, constant = 0;
                if (auto it = rods.find(rod); it != rods.end()) {
                    coefficient = number(it->second.first.empty() ? "0" : it->second.first);
                    constant = number(it->second.second.empty() ? "0" : it->second.second);
                }
                shownRod = rodTexts.emplace(rod, std::make_pair(fmt(coefficient, f.bochoKeisu), fmt(constant, f.bochoTeisu)))
                               .first;
            }

            out.rows.emplace_back();
            const int b = 2 * (n + k) - 1;
            out.moveRow(b);
            out.cell(b, pcBench) = bench;
            auto shownIt = shownNumbers.find(bench);
            out.cell(b, pcBenchShown) = shownIt != shownNumbers.end() ? shownIt->second : bench;
            if (section) out.cell(b, pcDate) = dateText(date);
            if (section && st.useTemperature)
                out.cell(b, pcHosei) =
                    fmtText(trimmed(cTempSign.Value()) + readAs0(cTemp.Value()), f.ondo);
            out.cell(b, pcChusu) = (k == 1 && s != 1) ? fmt(startHyoko, f.hyoko)
                                                      : fmt(asNumber(cHeight.Value()), f.hyoko);
            if (section) out.cell(b, pcPrevDate) = trimmed(cPrevDate.Value());
            out.cell(b, pcPrev) = fmtText(trimmed(cPrevHeight.Value()), f.hyoko);
            out.cell(b, pcHendo) = fmtText(trimmed(cHendo.Value()), f.hendo);
            out.cell(b, pcIten) = fmtText(trimmed(cIten.Value()), f.iten);
            out.cell(b, pcBocho) = shownRod->second.first;
            out.cell(b, pcBiko) = earlier[0];
            out.cell(b, pcRod) = rod;
            if (section) out.cell(b, pcSetups) = readAs0(cSetups.Value());
            out.cell(b, pcNengoCode) = earlier[2];
            out.cell(b, pcNengoKanji) = earlier[3];
            out.cell(b, pcHenkoCode) = earlier[4];
            out.cell(b, pcHenkoName) = earlier[5];
            // The temperature with its sign: without it a save would store a frost as a thaw.
            if (section && st.useTemperature)
                out.cell(b, pcAvgTemp) = trimBlanks(trimmed(cTempSign.Value()) + readAs0(cTemp.Value()));
            out.cell(b, pcKind) = kind;
            out.cell(b, pcInstrument) = asText(cInstrument.Value());
            out.cell(b, pcObserver) = asText(cObserver.Value());
            out.cell(b, pcRouteEnd) = trimmed(cRouteEnd.Value());
            out.cell(b, pcSaveOrder) = std::to_string(saveOrder);
            out.cell(b, pcRoute) = asText(cRoute.Value());

            out.rows.emplace_back();
            const int iv = b + 1;
            out.moveRow(iv);
            if (section) {
                out.cell(iv, pcDist) = readAs0(cDist.Value());
                const double run1 = asNumber(cRun1.Value()) * (asText(cRun1Sign.Value()) == "-" ? -1 : 1);
                const double run2 = asNumber(cRun2.Value()) * (asText(cRun2Sign.Value()) == "-" ? -1 : 1);
                out.cell(iv, pcRun1) = fmt(run1, f.hikouI);
                out.cell(iv, pcRun2) = fmt(run2, f.hikouII);
                if (st.useTemperature) out.cell(iv, pcHosei) = fmt(asNumber(cHosei.Value()), f.hosei);
                out.cell(iv, pcChusu) = fmt(asNumber(cMean.Value()), f.chusu);
                out.cell(iv, pcPrev) = fmtText(trimmed(cPrevMean.Value()), f.chusu);
            }
            out.cell(iv, pcBocho) = shownRod->second.second;
            out.cell(iv, pcBiko) = earlier[1];
            rs.MoveNext();
        }
        // A later route number going on, after a section end, from a benchmark the route has not
        // met and with no height of its own: the height the routes before give it (a report
        // started inside the route has its first row's height from the start already).
        {
            std::vector<routewalk::Row> seen;
            for (const routewalk::Row& r : routeBefore)
                if (r.route == kPrOwnRoute) seen.push_back(r);
            const std::size_t first = seen.size();
            for (int i = 1; i <= k; ++i) {
                const int b = 2 * (n + i) - 1;
                const std::string& h = out.cell(b, pcChusu);
                routewalk::Row r = routewalk::Row::stored(kPrOwnRoute, out.cell(b, pcBench), out.cell(b, pcDate), {}, {},
                                                          number(readAs0(h)) != 0 ? h : std::string());
                seen.push_back(std::move(r));
            }
            std::vector<int> unmet;
            for (int i = s == 1 ? 1 : 2; i <= k; ++i)
                if (startsOnUnmet(seen, 0, first + static_cast<std::size_t>(i - 1))) unmet.push_back(i);
            if (!unmet.empty()) {
                const std::map<long, double> given = earlierGiven(db, job, kind, jigyo, span, st.tokyu);
                for (const int i : unmet) {
                    const int b = 2 * (n + i) - 1;
                    if (auto it = given.find(std::atol(out.cell(b, pcSaveOrder).c_str())); it != given.end())
                        out.cell(b, pcChusu) = fmt(it->second, f.hyoko);
                }
            }
        }
        const int last = 2 * (n + k) - 1;
        out.cell(last + 1, pcBocho).clear();
        out.cell(last, pcBocho).clear();
        grid = std::move(out);
        st.recCount = static_cast<std::int16_t>(st.recCount + k);
        st.startRuikei = startRuikei;
        st.startHyoko = startHyoko;
        st.routeBefore = std::move(routeBefore);
        st.firstJoint = firstJoint;
        st.stopsInside = e < lastOrderOf(db, job, kind, jigyo, span);
        // A report reaching its route's end walks on into a pair's second leg in the route after.
        st.routeAfter = e >= across.lastOrder ? across.after : std::vector<routewalk::Row>();
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), title);
    }
}

Outcome FcPrAccKatamichi(dao::Database& db, const Job& job, const PrSelection& sel, PrState& st, PrGrid& grid) {
    const std::string title = "FcPrAccKatamichi";
    const long s = sel.start, e = sel.end;
    if (s <= 0) return fail(NoStart, "");  // the program's own message: the program's title
    if (s > e) return fail(WrongChoice, title);
    try {
        const std::string jigyo = trimBlanks(sel.jigyo);
        const std::string padded = padRoute(sel.rosen);
        const std::string kind = prKindOf(sel.kindCaption);
        const PrFormats& f = st.formats;
        static const schema::Columns<K> all;
        const std::string order = schema::nameOf<K>(K::SaveOrder);
        dao::Recordset rs = db.OpenRecordset(
            all.selectFrom() + schema::whereEq<K>({K::DataKubun, K::路線番号, K::事業番号, K::JobId}) + " AND " + order +
                " BETWEEN ? AND ? ORDER BY " + order,
            dao::dbOpenSnapshot,
            dao::Params{vb::Variant(kind), vb::Variant(padded), vb::Variant(jigyo), vb::Variant(job.jobId),
                        vb::Variant(s), vb::Variant(e)});
        if (rs.IsEOF()) return fail(NoRows, "");  // the program's own message: the program's title
        st.jigyoBox = jigyo;
        st.rosenBox = padded;
        // A report started inside its route starts from the height the one walk of the route
        // gives its first benchmark, as the other kinds do, and walks on after the route's rows
        // before it.
        double startRuikei = 0, startHyoko = st.startHyoko;
        const PairAcross across = pairAcross(db, job, kind, padded, jigyo, st.tokyu);
        std::vector<routewalk::Row> routeBefore = across.before;
        bool firstJoint = false;
        if (s != 1)
            routeStartAt(db, job, kind, padded, jigyo, s, st.startHyoko, startRuikei, startHyoko, st.tokyu, across,
                         &routeBefore, &firstJoint);
        const auto rods = rodTable(db, job);
        const auto shownNumbers = displayNumbers(db, job);
        PrGrid out = grid;
        // Two rows per benchmark of the range, grown once.
        out.rows.reserve(out.rows.size() + 2 * static_cast<std::size_t>(e - s + 1) + 2);
        // A zero (or empty) height difference leaves its cell empty.
        auto run = [&](K::Col value, K::Col sign, const std::string& pattern) {
            const std::string t = trimmed(field<K>(rs, value).Value());
            double v = 0;
            // A text an older build stored that is no number ("1-2") shows as stored.
            if (!vb::readStoredNumberText(t, v)) return t;
            if (v == 0) return std::string();
            return fmt(v * (asText(field<K>(rs, sign).Value()) == "-" ? -1 : 1), pattern);
        };
        int k = 0;
        while (!rs.IsEOF()) {
            ++k;
            const std::string bench = trimmed(field<K>(rs, K::標石番号).Value());
            const std::string rod = trimmed(field<K>(rs, K::使用標尺名_分類番号).Value());
            // The end benchmark closes the stretch: the leg beyond it is not part of the report.
            const std::string date =
                vb::CLng(field<K>(rs, K::SaveOrder).Value()) == e ? std::string() : trimmed(field<K>(rs, K::観測年月日).Value());
            std::string coefficient, constant;
            if (auto it = rods.find(rod); it != rods.end()) {
                coefficient = it->second.first;
                constant = it->second.second;
            }
            const int b = 2 * k - 1;
            out.moveRow(b);
            out.cell(b, pcBench) = bench;
            auto shownIt = shownNumbers.find(bench);
            out.cell(b, pcBenchShown) = shownIt != shownNumbers.end() ? shownIt->second : bench;
            out.cell(b, pcDate) = date.empty() ? std::string() : dateText(date);
            out.cell(b, pcHosei) =
                fmt(number([&] {
                        std::string t = trimmed(field<K>(rs, K::温度符号).Value()) + trimmed(field<K>(rs, K::温度).Value());
                        return t.empty() ? std::string("0") : t;
                    }()),
                    f.ondo);
            out.cell(b, pcChusu) = k == 1 && s != 1 ? fmt(startHyoko, f.hyoko)
                                                    : fmtText(trimmed(field<K>(rs, K::標高).Value()), f.hyoko);
            out.cell(b, pcPrevDate) = trimmed(field<K>(rs, K::前回観測日).Value());
            out.cell(b, pcPrev) = fmtText(trimmed(field<K>(rs, K::前回標高).Value()), f.hyoko);
            out.cell(b, pcHendo) = fmtText(trimmed(field<K>(rs, K::変動量).Value()), f.hendo);
            out.cell(b, pcIten) = fmtText(trimmed(field<K>(rs, K::移転量).Value()), f.iten);
            out.cell(b, pcBocho) = coefficient;
            out.cell(b, pcRod) = rod;
            out.cell(b, pcSetups) = trimmed(field<K>(rs, K::測点数).Value());
            out.cell(b, pcKind) = trimmed(field<K>(rs, K::DataKubun).Value());
            out.cell(b, pcInstrument) = trimmed(field<K>(rs, K::使用機械名_分類番号).Value());
            out.cell(b, pcObserver) = trimmed(field<K>(rs, K::観測者名_分類番号).Value());
            out.cell(b, pcRouteEnd) = trimmed(field<K>(rs, K::RosenEndDataFlg).Value());
            const int iv = b + 1;
            out.moveRow(iv);
            if (!date.empty()) {
                out.cell(iv, pcDist) = trimmed(field<K>(rs, K::距離).Value());
                out.cell(iv, pcRun1) = run(K::往観側比高, K::往観側符号, f.hikouI);
                out.cell(iv, pcRun2) = run(K::復観側比高, K::復観側符号, f.hikouII);
                out.cell(iv, pcHosei) = fmt(asNumber(field<K>(rs, K::補正値).Value()), f.hosei);
                out.cell(iv, pcChusu) = trimmed(field<K>(rs, K::中数).Value());
                out.cell(iv, pcPrev) = fmtText(trimmed(field<K>(rs, K::前回中数).Value()), f.chusu);
            }
            out.cell(iv, pcBocho) = constant;
            rs.MoveNext();
        }
        grid = std::move(out);
        st.routeBefore = std::move(routeBefore);
        st.firstJoint = firstJoint;
        // A report reaching its route's end walks on into a pair's second leg in the route after.
        st.routeAfter = e >= across.lastOrder ? across.after : std::vector<routewalk::Row>();
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), title);
    }
}

Outcome loadNewReport(dao::Database& db, const Job& job, const PrSelection& sel, PrState& st, PrGrid& grid) {
    const std::string kind = prKindOf(sel.kindCaption);
    if (kind.empty() || kind < "0" || kind > "4")
        return fail("データ形式が選択されていません。", "");  // the program's own message
    grid = PrGrid();
    st.formats = prFormatsFor(st.tokyu);
    st.recCount = 0;
    st.startRuikei = 0;
    st.startHyoko = 0;
    st.routeBefore.clear();
    st.firstJoint = false;
    st.routeAfter.clear();
    st.kind = kind;
    // Only a report from the route's first benchmark carries the route's starting distance.
    st.rosenTop = kind != "3" && sel.start == 1 ? "1" : "0";
    if (kind == "3") {
        Outcome o = FcPrAccKatamichi(db, job, sel, st, grid);
        return o ? FcPrCalculateKatamichi(grid, st) : o;
    }
    Outcome o = FcPrintDataNewOpen(db, job, sel, st, grid);
    if (o) o = FcPrCalculateWithRuikei(grid, st);
    return o;
}

}  // namespace trend
