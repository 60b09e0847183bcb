// The height a route starts from at a junction (the end of the route before it) or on a
// benchmark of an earlier route (where that route stands at it), as the one walk of the
// project's routes gives it, by the rules of the screen that asks.

#include "corr/core/Corr.h"
#include "corr/core/SetWalk.h"

#include "shared/RouteEdges.h"
#include "vb/Blanks.h"
#include "vb/Strings.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace corr::core {

namespace {

// In one read of the set's records (shared with every reader of the rows around a route):
// those of the routes before firstRoute (all, when firstRoute is given) into `before`, and the
// first two of the route after lastRoute (when given) into `after`, each in route and SaveOrder
// order. A record may be on both sides (a set of data kind "1" whose first route is after its
// last). The walk needs every route before, not only the nearest one's last records: a route
// may start on any earlier route's benchmark.
void readAround(dao::Database& db, const SetKey& key, const std::optional<std::string>& firstRoute,
                const std::optional<std::string>& lastRoute, SetRows& before, SetRows& after) {
    std::vector<routeedges::Record> next;
    routeedges::readAround(
        db, routeedges::Scope{key.job, key.project, key.code}, firstRoute, lastRoute,
        [&](const routeedges::RecordView& r) {
            before.add(vb::trimmedView(r.route), vb::trimmedView(r.bench), vb::trimmedView(r.date),
                       vb::trimmedView(r.chusu), vb::trimmedView(r.distance), vb::trimmedView(r.height),
                       vb::trimmedView(r.flag), r.source);
        },
        next);
    for (const routeedges::Record& r : next)
        after.add(vb::trimmedView(r.route), vb::trimmedView(r.bench), vb::trimmedView(r.date), vb::trimmedView(r.chusu),
                  vb::trimmedView(r.distance), vb::trimmedView(r.height), vb::trimmedView(r.flag), r.source);
    // Of the route after: its first record alone when that route holds one (a route end).
    if (after.rows().size() == 2 && after.rows().back().route != after.rows().front().route) after.rows().pop_back();
}

// The set's records of the routes after lastRoute, in route and SaveOrder order: read only
// for a set whose first benchmark no route before it reaches.
void readLater(dao::Database& db, const SetKey& key, const std::string& lastRoute, SetRows& rows) {
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 路線番号, 標石番号, 観測年月日, 中数, 距離, 標高, RosenEndDataFlg, 標高区分 FROM KansokuSeikaData"
        " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? AND 路線番号 > ? ORDER BY 路線番号, SaveOrder",
        dao::dbOpenSnapshot, {key.job, key.project, key.code, lastRoute});
    RecordTexts t(rs);
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.add(t.raw(0), t.text(1), t.text(2), t.text(3), t.text(4), t.text(5), t.text(6), t.text(7));
    rs.Close();
}

// Whether a route after lastRoute has one of the benchmarks `benches` (a start of a route before
// the set that no route before it reaches: the levelling may have carried it from there).
bool laterRouteHas(dao::Database& db, const SetKey& key, const std::string& lastRoute,
                   const std::vector<std::string>& benches) {
    if (benches.empty()) return false;
    std::string in;
    std::vector<vb::Variant> params{key.job, key.project, key.code, lastRoute};
    for (const std::string& b : benches) {
        in += in.empty() ? "?" : ", ?";
        params.emplace_back(b);
    }
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 1 FROM KansokuSeikaData WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? AND 路線番号 > ? AND "
        "TRIM(標石番号) IN (" + in + ") LIMIT 1",
        dao::dbOpenSnapshot, dao::Params(params.begin(), params.end()));
    const bool found = !rs.IsEOF();
    rs.Close();
    return found;
}

// The starts of the routes of `rows` with a height of their own that no row before them has
// (nor, for a backward benchmark, its forward twin): those a later route may have given.
std::vector<std::string> startsNothingBeforeGives(const std::vector<routewalk::Row>& rows) {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> seen;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const routewalk::Row& row = rows[r];
        const bool start = r == 0 || row.route != rows[r - 1].route;
        if (start && row.own && (r == 0 || row.bench != rows[r - 1].bench) && !seen.count(row.bench)) {
            const std::string& b = row.bench;
            if (!(b.size() > 1 && b.back() == 'B' && seen.count(std::string(b, 0, b.size() - 1) + "F"))) {
                out.push_back(b);
                if (b.size() > 1 && b.back() == 'B') out.push_back(std::string(b, 0, b.size() - 1) + "F");
            }
        }
        seen.insert(row.bench);
    }
    return out;
}

// The set's records of the routes before firstRoute, in route and SaveOrder order, as the
// screens' own loads give them to the walk.
void readBefore(dao::Database& db, const SetKey& key, const std::string& firstRoute, SetRows& rows) {
    SetRows none(key.code);
    readAround(db, key, firstRoute, std::nullopt, rows, none);
}

// The records around a set from those read before and after it: the last two of the route
// just before it (both of that route) and the first (at most two) of the route after it.
SetEdges edgesOf(const SetRows& before, const SetRows& after) {
    SetEdges e;
    const std::vector<routewalk::Row>& b = before.rows();
    if (b.size() >= 2 && b[b.size() - 1].route == b[b.size() - 2].route) e.before.assign(b.end() - 2, b.end());
    e.after = after.rows();
    return e;
}

// The route after the set, walked from walk row `first`: its start height stays on the records
// kept around the set only where the walk holds it as the office's (typed, not the levelling's
// carry from the route it starts on), so that a later walk of the set's corrected grid starts
// that route where the corrections put the benchmark, or at the typed height.
void keepTypedAfterStart(SetWalk& w, std::size_t first) {
    if (w.edges.after.empty()) return;
    routewalk::Row& start = w.edges.after.front();
    if (!start.own) return;
    bool typed = false;
    if (first < w.walk.size()) {
        const routewalk::Route& route = w.walk.routeOf(first);
        typed = route.first == first && !route.junction && !route.startFrom;
    }
    if (!typed) start.own.reset();
}

// The walk of `rows` by `opt`, a route start the levelling carried from a later route taking
// where that route stands by these rules (defined below).
routewalk::Walk walkWithLaterStarts(const std::vector<routewalk::Row>& rows, const routewalk::Options& opt);

}  // namespace

std::optional<double> junctionStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                    const std::string& firstBench, const routewalk::Options& opt) {
    // The routes before the set's first record's own route (a set of data kind "1" spans
    // several routes).
    if (firstBench.empty() || firstRoute.empty()) return std::nullopt;
    SetRows rows(key.code);
    readBefore(db, key, firstRoute, rows);
    return startAfter(rows, firstRoute, firstBench, opt);
}

SetWalk walkSet(dao::Database& db, const SetKey& key, SetRows& rows, const routewalk::Options& opt) {
    std::vector<routewalk::Row>& own = rows.rows();
    SetWalk w;
    if (own.empty()) return w;
    // The set's first benchmark stands where the routes before it give it (a junction or an
    // earlier route's benchmark).
    // (The route numbers as stored: a set of data kind "1" keys its walk routes by group.)
    const std::string firstRoute = vb::Trim(rows.firstRoute()).empty() ? std::string() : rows.firstRoute();
    const std::string lastRoute = rows.lastRoute();
    // The routes before the set and the first two records of the route after it, read together.
    SetRows before(key.code), after(key.code);
    // A set of data kind "1" over several route numbers: the routes of other groups between
    // them, each row with the set row it goes before (a later run of the group starts where
    // the routes before it in route-number order leave its first benchmark, as the levelling
    // laid them out).
    SetRows between(key.code);
    std::vector<std::size_t> betweenAt;
    const bool runs = rows.kind1() && rows.runs().size() > 1 && !firstRoute.empty() && !own.front().bench.empty();
    std::optional<std::string> lo, hi;
    if (!firstRoute.empty() && !own.front().bench.empty()) lo = runs ? lastRoute : firstRoute;
    if (!vb::Trim(lastRoute).empty()) hi = lastRoute;
    if (runs) {
        const std::string group = SetRows::groupOf(firstRoute);
        std::size_t seen = 0;  // the set's own records read so far
        std::vector<routeedges::Record> next;
        routeedges::readAround(
            db, routeedges::Scope{key.job, key.project, key.code}, lo, hi,
            [&](const routeedges::RecordView& r) {
                SetRows* to = &before;
                if (SetRows::groupOf(r.route) == group) {
                    ++seen;
                    return;
                }
                if (seen > 0) {
                    to = &between;
                    betweenAt.push_back(seen);
                }
                to->add(vb::trimmedView(r.route), vb::trimmedView(r.bench), vb::trimmedView(r.date),
                        vb::trimmedView(r.chusu), vb::trimmedView(r.distance), vb::trimmedView(r.height),
                        vb::trimmedView(r.flag), r.source);
            },
            next);
        for (const routeedges::Record& r : next)
            after.add(vb::trimmedView(r.route), vb::trimmedView(r.bench), vb::trimmedView(r.date),
                      vb::trimmedView(r.chusu), vb::trimmedView(r.distance), vb::trimmedView(r.height),
                      vb::trimmedView(r.flag), r.source);
        if (after.rows().size() == 2 && after.rows().back().route != after.rows().front().route)
            after.rows().pop_back();
        // (Records the set's own read did not give in the same order: no routes between.)
        if (seen != rows.runs().back()) {
            between.rows().clear();
            betweenAt.clear();
        }
    } else if (lo || hi) {
        readAround(db, key, lo, hi, before, after);
    }
    // A height typed for it (one that is not where the route before or an earlier route stands)
    // is the office's known height and holds; a stored carried one is that route's height.
    // A stored height is told from a carried one by the levelling's own walk (no restarts at
    // given heights inside routes): the levelling saves a carried start where that walk stands.
    bool junction = false;
    std::optional<double> start = startAfter(before, firstRoute, own.front().bench, opt, junction);
    // A route before the set may start where the levelling carried its start from a route after
    // the set (routes are listed by number): the start is then found with those routes after
    // it, which put that benchmark where this screen's rules do (a given height inside them
    // included), and the set goes on from there.
    if (start && routewalk::carriedStarts(opt.family) && !routewalk::laterStarts(opt) && !vb::Trim(lastRoute).empty() &&
        !firstRoute.empty()) {
        const std::vector<std::string> candidates = startsNothingBeforeGives(before.rows());
        if (candidates.size() > 50 || laterRouteHas(db, key, lastRoute, candidates)) {
            SetRows laterRows(key.code);
            readLater(db, key, lastRoute, laterRows);
            if (!laterRows.rows().empty())
                start = startAfter(before, firstRoute, own.front().bench, opt, junction, &laterRows.rows());
        }
    }
    // No route before reaches the set's first benchmark: the levelling, which lists routes by
    // number, starts it where a later route standing on a known height puts it, and saves that
    // height as the start's. Only then are the routes after the set read: the walk takes them
    // in place of the route after's first records, so the start goes on from where that route
    // stands by this screen's rules (a given height inside it included). A start height the
    // office typed (not where the levelling's walk puts it) holds.
    routewalk::Options walkOpt = opt;
    SetRows later(key.code);
    if (!start && !firstRoute.empty() && !own.front().bench.empty() && !vb::Trim(lastRoute).empty()) {
        readLater(db, key, lastRoute, later);
        if (!later.rows().empty()) {
            // The rows as the walk below lays them out, the set's first start not given.
            std::vector<routewalk::Row> all = before.rows();
            std::size_t first = all.size(), b = 0;
            for (std::size_t i = 0; i < own.size(); ++i) {
                for (; b < betweenAt.size() && betweenAt[b] == i; ++b) all.push_back(between.rows()[b]);
                if (i == 0) first = all.size();
                all.push_back(own[i]);
            }
            all.insert(all.end(), later.rows().begin(), later.rows().end());
            const std::optional<double> given = all[first].own;
            const routewalk::Row::Source source = all[first].source;
            all[first].own.reset();
            // (The levelling's carry as this screen repeats it: through given heights.)
            routewalk::Options levelled = opt;
            levelled.family = routewalk::throughGiven(opt.family);
            levelled.laterCarried = true;
            const routewalk::Walk plain(all, levelled);
            const routewalk::Route& route = plain.routeOf(first);
            // (A start the levelling counted back from a typed height stands where it saved it:
            // no later route gives it.)
            if (route.startFrom && *route.startFrom > route.last && !route.countedBack) {
                // (As the levelling save records it; results saved before the record was kept: a
                // start saved where that later route puts it was carried.)
                const bool typedThere = source == routewalk::Row::Source::Unknown
                                            ? !(route.start && sameHeight(*given, *route.start))
                                            : source == routewalk::Row::Source::Given;
                if (given && typedThere) {
                    w.typedStart = true;
                } else {
                    walkOpt.laterCarried = true;
                    w.startsLater = true;
                    own.front().own.reset();
                }
            }
        }
        if (!w.startsLater) later.rows().clear();
    }
    // The rows of the routes after the set the walk sees.
    const std::vector<routewalk::Row>& tail = w.startsLater ? later.rows() : after.rows();
    if (start) {
        const std::optional<double>& given = own.front().own;
        bool typed = false;
        if (!junction && given && own.front().source != routewalk::Row::Source::Unknown) {
            // As the levelling save records it.
            typed = own.front().source == routewalk::Row::Source::Given;
        } else if (!junction && given) {
            routewalk::Options levelled = opt;
            levelled.family = routewalk::throughGiven(opt.family);
            const std::optional<double> carried = routewalk::givenRestarts(opt.family)
                                                      ? startAfter(before, firstRoute, own.front().bench, levelled)
                                                      : start;
            typed = !carried || !sameHeight(*given, *carried);
        }
        if (typed) w.typedStart = true;
        else {
            own.front().own = *start;
            own.front().carried = true;
        }
    }
    // The walk sees the routes before the set and the first two records of the route after it,
    // so that a pair whose legs are in two routes is one pair on either side.
    w.edges = edgesOf(before, after);
    w.offset = before.rows().size();
    w.count = own.size();
    if (!between.rows().empty()) {
        std::vector<routewalk::Row> all = std::move(before.rows());
        all.reserve(all.size() + own.size() + between.rows().size() + tail.size());
        w.rowAt.resize(own.size());
        std::size_t b = 0;
        for (std::size_t i = 0; i < own.size(); ++i) {
            for (; b < betweenAt.size() && betweenAt[b] == i; ++b) {
                const routewalk::Row& r = between.rows()[b];
                w.givenBetween.resize(all.size() + 1);
                w.givenBetween[all.size()] = r.own && *r.own != 0 && r.flag != "-2";
                all.push_back(std::move(between.rows()[b]));
            }
            w.rowAt[i] = all.size();
            all.push_back(std::move(own[i]));
        }
        all.insert(all.end(), tail.begin(), tail.end());
        w.walk = walkWithLaterStarts(all, walkOpt);
        // (A height given on a short pair's backward benchmark holds, even at its leg's estimate.)
        std::vector<std::size_t> held = holdGivenBackward(all, w.walk, walkOpt, walkWithLaterStarts);
        // A later run starting on a benchmark of the group's earlier runs, with no height typed
        // for it, goes on from the group's own height there, whatever a route between gives it.
        bool again = false;
        for (std::size_t k = 1; k < rows.runs().size(); ++k) {
            const std::size_t i = rows.runs()[k];
            const routewalk::Route& route = w.walk.routeOf(w.rowAt[i]);
            if (route.junction || !route.startFrom || w.setRow(*route.startFrom)) continue;
            const std::string& bm = all[w.rowAt[i]].bench;
            const std::string twin = !bm.empty() && bm.back() == 'B' ? bm.substr(0, bm.size() - 1) + "F" : std::string();
            std::optional<std::size_t> j;
            for (std::size_t q = i; q-- > 0 && !j;)
                if (all[w.rowAt[q]].bench == bm) j = q;
            for (std::size_t q = i; !twin.empty() && q-- > 0 && !j;)
                if (all[w.rowAt[q]].bench == twin) j = q;
            if (!j) continue;
            const routewalk::Point& p = w.walk[w.rowAt[*j]];
            const std::optional<double> h = p.routeEnd ? w.walk.routes()[p.route].end : p.height;
            if (!h) continue;
            w.ownFrom.resize(own.size(), SetWalk::kNone);
            w.ownFrom[i] = *j;
            if (!route.start || !sameHeight(*route.start, *h)) {
                all[w.rowAt[i]].own = *h;
                all[w.rowAt[i]].carried = true;
                again = true;
            }
        }
        if (again) {
            w.walk = walkWithLaterStarts(all, walkOpt);
            const std::vector<std::size_t> more = holdGivenBackward(all, w.walk, walkOpt, walkWithLaterStarts);
            held.insert(held.end(), more.begin(), more.end());
        }
        if (!w.startsLater) keepTypedAfterStart(w, all.size() - tail.size());
        for (std::size_t i = 0; i < own.size(); ++i) own[i] = std::move(all[w.rowAt[i]]);
        // (The heights given to hold a given one are the walk's, not the records'.)
        for (const std::size_t h : held)
            if (const std::optional<std::size_t> i = w.setRow(h)) own[*i].own.reset();
        if (w.startsLater) own.front().own = w.walk.routeOf(w.rowAt[0]).start;
        return w;
    }
    if (before.rows().empty() && tail.empty()) {
        // (Walked as below: a route start carried from a later route of the set takes where that
        // route stands, and a given height on a short pair's backward benchmark holds.)
        w.walk = walkWithLaterStarts(own, opt);
        for (const std::size_t h : holdGivenBackward(own, w.walk, opt, walkWithLaterStarts)) own[h].own.reset();
        return w;
    }
    // The set's rows are moved in between the others for the walk and back again after it.
    std::vector<routewalk::Row> all = std::move(before.rows());
    all.reserve(all.size() + own.size() + tail.size());
    all.insert(all.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    all.insert(all.end(), tail.begin(), tail.end());
    // (A route before the set whose start the levelling carried from a later route before the set
    // stands where that route puts it, as the set's own start does: a pair split over that route
    // and the set is one pair on one height.)
    w.walk = walkWithLaterStarts(all, walkOpt);
    const std::vector<std::size_t> held = holdGivenBackward(all, w.walk, walkOpt, walkWithLaterStarts);
    if (!w.startsLater) keepTypedAfterStart(w, w.offset + own.size());
    std::move(all.begin() + static_cast<std::ptrdiff_t>(w.offset),
              all.begin() + static_cast<std::ptrdiff_t>(w.offset + own.size()), own.begin());
    // (The heights given to hold a given one are the walk's, not the records'.)
    for (const std::size_t h : held)
        if (h >= w.offset && h < w.offset + own.size()) own[h - w.offset].own.reset();
    // (Its start as the levelling saves it: where the later route puts it.)
    if (w.startsLater) own.front().own = w.walk.routeOf(w.offset).start;
    return w;
}

std::optional<std::size_t> SetWalk::setRow(std::size_t w) const {
    if (rowAt.empty()) {
        if (w < offset || w >= offset + count) return std::nullopt;
        return w - offset;
    }
    const auto it = std::lower_bound(rowAt.begin(), rowAt.end(), w);
    if (it == rowAt.end() || *it != w) return std::nullopt;
    return static_cast<std::size_t>(it - rowAt.begin());
}

std::optional<std::size_t> SetWalk::carriedFrom(std::size_t i) const {
    if (i < ownFrom.size() && ownFrom[i] != kNone) return ownFrom[i];
    std::size_t w = at(i);
    for (;;) {
        const routewalk::Route& route = walk.routeOf(w);
        if (route.junction && walk[w].route > 0) w = walk.routes()[walk[w].route - 1].last;
        else if (route.startFrom) w = *route.startFrom;
        else return std::nullopt;
        if (const std::optional<std::size_t> row = setRow(w)) return row;
        // A route between: a height given on it up to w starts the heights again.
        const routewalk::Route& on = walk.routeOf(w);
        for (std::size_t k = on.first + 1; k <= w; ++k)
            if (k < givenBetween.size() && givenBetween[k]) return std::nullopt;
        w = on.first;
    }
}

bool SetWalk::carriedWithin(std::size_t i) const {
    if (i < ownFrom.size() && ownFrom[i] != kNone) return true;
    const std::size_t w = at(i);
    const routewalk::Route& route = walk.routeOf(w);
    if (route.junction) return w > 0 && setRow(w - 1).has_value();
    return route.startFrom && setRow(*route.startFrom).has_value();
}

SetEdges edgesAround(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                     const std::string& lastRoute) {
    SetRows before(key.code), after(key.code);
    std::optional<std::string> lo, hi;
    if (!vb::Trim(firstRoute).empty()) lo = firstRoute;
    if (!vb::Trim(lastRoute).empty()) hi = lastRoute;
    if (lo || hi) readAround(db, key, lo, hi, before, after);
    return edgesOf(before, after);
}

namespace {

// Edge records as a walk of distances takes them: each observed interval's distance in km for
// its difference, no height of their own.
void appendAsDistances(std::vector<routewalk::Row>& out, const std::vector<routewalk::Row>& edge) {
    for (const routewalk::Row& e : edge) {
        routewalk::Row& r = out.emplace_back(e);
        r.own.reset();
        if (r.dated) r.diff = r.distance * 0.001;
        else r.diff.reset();
    }
}

}  // namespace

std::vector<double> distancesWithEdges(std::vector<routewalk::Row> rows, const SetEdges* edges, bool atStart,
                                       bool atEnd, const routewalk::Options& opt) {
    const std::size_t n = rows.size();
    if (edges && atStart && edges->before.size() == 2 && n >= 2) {
        // Does the first interval close a pair whose first leg ended the route before?
        std::vector<routewalk::Row> head;
        appendAsDistances(head, edges->before);
        head.insert(head.end(), rows.begin(), rows.begin() + 2);
        const routewalk::Walk w(head, opt);
        const routewalk::Role second = w[3].role;
        if (second == routewalk::Role::ShortB || second == routewalk::Role::LongX2) rows[0].diff = 0.0;
    }
    if (edges && atEnd) appendAsDistances(rows, edges->after);
    const routewalk::Walk w(rows, opt);
    std::vector<double> out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) out[i] = w.height(i).value_or(0);
    return out;
}

std::optional<double> startAfter(SetRows& earlier, const std::string& firstRoute, const std::string& firstBench,
                                 const routewalk::Options& opt) {
    bool junction = false;
    return startAfter(earlier, firstRoute, firstBench, opt, junction);
}

namespace {

// The walk of `rows` by `opt`, where a route start whose stored height is where the levelling
// put it from a later route (the levelling lists routes by number and saves such a start at the
// height that route gives its benchmark) takes where that route stands by these rules: a given
// height inside it included. A start whose stored height is elsewhere was typed and holds.
routewalk::Walk walkWithLaterStarts(const std::vector<routewalk::Row>& rows, const routewalk::Options& opt) {
    // (Also where the walk takes later routes' heights for starts left blank: a start the
    // levelling saved from a later route is no blank, and is found again here.)
    if (!routewalk::carriedStarts(opt.family)) return routewalk::Walk(rows, opt);
    // (The levelling's carry as this screen repeats it: through given heights.)
    routewalk::Options levelled = opt;
    levelled.family = routewalk::throughGiven(opt.family);
    const routewalk::Walk walk(rows, opt);
    // Starts with a height of their own that no route before gives, whose benchmark (or a
    // backward benchmark's forward twin) a later route has.
    const std::vector<routewalk::Route>& routes = walk.routes();
    auto ownStart = [&](const routewalk::Route& route) {
        const routewalk::Row& row = rows[route.first];
        return !route.junction && !route.startFrom && row.own && *row.own != 0;
    };
    // (Only the routes after the first such start are looked through: most walks have none.)
    std::size_t firstOwn = 0;
    while (firstOwn < routes.size() && !ownStart(routes[firstOwn])) ++firstOwn;
    std::vector<std::size_t> starts;
    std::unordered_set<std::string_view> later;
    for (std::size_t k = routes.size(); k-- > firstOwn;) {
        const routewalk::Route& route = routes[k];
        const std::string& bm = rows[route.first].bench;
        if (ownStart(route) && (later.count(bm) || (!bm.empty() && bm.back() == 'B' &&
                                                    later.count(std::string(bm, 0, bm.size() - 1) + "F"))))
            starts.push_back(k);
        if (k > firstOwn)
            for (std::size_t r = route.first; r <= route.last; ++r) later.insert(rows[r].bench);
    }
    if (starts.empty()) return walk;
    std::vector<routewalk::Row> unknown = rows;
    for (const std::size_t k : starts) unknown[walk.routes()[k].first].own.reset();
    levelled.laterCarried = true;
    const routewalk::Walk fromLater(unknown, levelled);
    bool carried = false;
    for (const std::size_t k : starts) {
        const routewalk::Route& route = fromLater.routes()[k];
        const std::size_t first = walk.routes()[k].first;
        // (A start the save records as given holds, wherever a later route puts the benchmark; so
        // does one the levelling counted back from a typed height: the later route that also
        // reaches its benchmark is not where its height came from.)
        if (rows[first].source != routewalk::Row::Source::Given && route.startFrom && *route.startFrom > route.last &&
            !route.countedBack && route.start && sameHeight(*route.start, *rows[first].own))
            carried = true;
        else
            unknown[first].own = rows[first].own;
    }
    if (!carried) return walk;
    routewalk::Options withLater = opt;
    withLater.laterCarried = true;
    return routewalk::Walk(unknown, withLater);
}

}  // namespace

std::optional<double> startAfter(SetRows& earlier, const std::string& firstRoute, const std::string& firstBench,
                                 const routewalk::Options& opt, bool& junction,
                                 const std::vector<routewalk::Row>* later) {
    junction = false;
    if (earlier.rows().empty()) return std::nullopt;
    // The set's first benchmark as a route of its own after them: the walk starts it where the
    // route before ends (a junction) or where an earlier route stands at it. (The routes after
    // the set, where given, follow it: a start before it that only they give.)
    earlier.add(firstRoute, vb::Trim(firstBench), {}, {}, {}, {}, {});
    const std::size_t at = earlier.rows().size() - 1;
    if (later) earlier.rows().insert(earlier.rows().end(), later->begin(), later->end());
    routewalk::Walk walk = walkWithLaterStarts(earlier.rows(), opt);
    // (Walked as the set's own walk is: a height given on a short pair's backward benchmark holds,
    // even at its leg's estimate, so that a route going on from it starts where it ends.)
    for (const std::size_t h : holdGivenBackward(earlier.rows(), walk, opt, walkWithLaterStarts))
        earlier.rows()[h].own.reset();
    earlier.rows().resize(at);
    const routewalk::Route& start = walk.routeOf(at);
    if (!start.junction && !start.startFrom) return std::nullopt;
    junction = start.junction;
    return start.start;
}

std::optional<double> startFromLater(const SetRows& rows, const Formats& f) {
    if (rows.rows().size() < 2) return std::nullopt;
    routewalk::Options opt = setWalkOptions(f, routewalk::Family::Corrections);
    opt.laterCarried = true;
    const routewalk::Walk walk(rows.rows(), opt);
    const routewalk::Route& start = walk.routes().front();
    if (!start.startFrom) return std::nullopt;
    return start.start;
}

std::optional<double> junctionStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                    const std::string& firstBench, const Formats& f) {
    return junctionStart(db, key, firstRoute, firstBench, setWalkOptions(f, routewalk::Family::Corrections));
}

}  // namespace corr::core
