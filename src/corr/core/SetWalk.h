#pragma once
// The one walk of the routes of a set of observed results, as the correction loads take it:
// every benchmark's height comes from it (pairs by their shape, the route going on from a
// pair's mean, a benchmark reached again after the end of a section at its height, junctions),
// together with the rules the correction screens go by: a route end ("-1") ends a route, a
// given height other than 0 starts the running heights again, and two records marked "-2"
// give the record after them their mean.

#include "corr/core/Corr.h"
#include "corr/core/Numbers.h"

#include "shared/RouteWalk.h"
#include "vb/Blanks.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corr::core {

// The texts of a recordset's current record as the loads read them, without a value made for
// each field: raw(i) as stored ("" for Null; a number as CStr writes it), text(i) without
// blanks at either end; null(i) whether the field is Null (worth asking only where raw(i) is
// ""). A text stays valid while the record is current and its field is not read again.
class RecordTexts {
public:
    explicit RecordTexts(const dao::Recordset& rs) : rs_(rs), scratch_(static_cast<std::size_t>(rs.Fields().Count())) {}
    std::string_view raw(int i) { return rs_.TextView(i, scratch_[static_cast<std::size_t>(i)]); }
    std::string_view text(int i) { return vb::trimmedView(raw(i)); }
    bool null(int i) { return rs_.Fields(i).Value().isNull(); }

private:
    const dao::Recordset& rs_;
    std::vector<std::string> scratch_;  // a field's text where the record keeps none to view
};

// The rows of a set for the walk, one per record in the set's order; each route end ("-1")
// closes its route, so the record after it starts a route of its own (a junction when it is
// the benchmark the route ended with).
class SetRows {
public:
    // kind: the data kind of the records ("1": two round trips, whose route numbers agreeing in
    // characters 3 to 6 are one route: a set spans them, and so does its walk).
    explicit SetRows(std::string_view kind = {}) : kind1_(kind == "1") {}

    // date, mean, distance, given: the record's trimmed texts; a given height of 0 is none.
    // An interval was observed when it has an observation date, or (records made without
    // dates) a mean that is not a pair's (a record marked "-3" carries its pair's mean, and the
    // interval below it ends a section). Numbers are read as the screens read them.
    // source: the record's 標高区分 (where the levelling save records the height comes from).
    void add(std::string_view route, std::string_view bench, std::string_view date, std::string_view mean,
             std::string_view distance, std::string_view given, std::string_view flag,
             std::string_view source = {}) {
        if (rows_.empty()) first_ = route;
        const bool newNumber = kind1_ && (rows_.empty() || route != last_);
        if (newNumber) runs_.push_back(rows_.size());
        last_ = route;
        const std::string_view group = kind1_ ? kind1Group(route) : route;
        // (A later route number of the group going on in the same route: its first row is a joint.)
        const bool joint = newNumber && !rows_.empty() && group == route_ && !key_.empty();
        if (group != route_ || key_.empty()) {
            route_ = group;
            key_.assign(group).append(1, '\x1f').append(std::to_string(ends_));
        }
        routewalk::Row& row = rows_.emplace_back();
        row.joint = joint;
        row.route = key_;
        row.bench = bench;
        row.flag = flag;
        // A route end's interval leads into another route: never observed within its own.
        row.dated = flag != "-1" && (!date.empty() || (!mean.empty() && flag != "-3"));
        if (!mean.empty()) row.diff = detail::plainValue(mean);
        if (!distance.empty()) row.distance = detail::plainValue(distance);
        if (!given.empty()) {
            const double h = detail::plainValue(given);
            if (h != 0) row.own = h;
        }
        row.source = routewalk::Row::sourceOf(source);
        if (flag == "-1") {
            ++ends_;
            key_.clear();
        }
    }
    std::vector<routewalk::Row>& rows() { return rows_; }
    const std::vector<routewalk::Row>& rows() const { return rows_; }
    // The route numbers of the first and the last record added, as stored.
    const std::string& firstRoute() const { return first_; }
    const std::string& lastRoute() const { return last_; }
    void reserve(std::size_t n) { rows_.reserve(n); }
    bool kind1() const { return kind1_; }
    // Data kind "1": the first row of each route number, in the order added.
    const std::vector<std::size_t>& runs() const { return runs_; }
    // Characters 3 to 6 of a route number, upper-cased (the set's condition compares them so).
    static std::string groupOf(std::string_view route) {
        std::string g(route.size() > 2 ? route.substr(2, 4) : std::string_view());
        for (char& c : g)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return g;
    }

private:
    // The group of a route number, kept in group_: the caller holds a view of it while it adds
    // the record, so it is handed out by reference, never as a copy that ends with the call.
    const std::string& kind1Group(std::string_view route) {
        group_.assign(route.size() > 2 ? route.substr(2, 4) : std::string_view());
        for (char& c : group_)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return group_;
    }
    std::vector<routewalk::Row> rows_;
    std::string route_, key_;  // the route (group) of the last record and its key in the walk
    std::string group_;
    std::string first_, last_;
    std::vector<std::size_t> runs_;
    int ends_ = 0;
    bool kind1_ = false;
};

// The walk's options for the correction screens of grade f, whose rows carry route markers:
// `family` the screen's (routewalk::Family::ClosureSets for the single-route closure and
// variation correction sets, Corrections for the orthometric and ellipse sets, which restart at a
// given height). Either starts a route without a height of its own from 0, and a route starting
// on an earlier route's benchmark where the walk of that route stands there, over the start
// height stored with it (the levelling's carried height), so that it starts alike in its own load
// and in the walk of a later set's routes before it.
inline routewalk::Options setWalkOptions(const Formats& f, routewalk::Family family) {
    routewalk::Options opt;
    opt.grade = f.unitsPerMetre == 10000 ? 1 : 2;
    opt.family = family;
    opt.markedMeans = true;
    return opt;
}

// Whether two heights are the same at 0.0001 m.
inline bool sameHeight(double a, double b) { return std::llround(a * 10000) == std::llround(b * 10000); }

// The walk of rows by opt, nothing more: the walker of a walk that takes no route start from
// a later route.
inline routewalk::Walk plainWalk(const std::vector<routewalk::Row>& rows, const routewalk::Options& opt) {
    return routewalk::Walk(rows, opt);
}

// A height given on a short pair's backward benchmark inside a route holds, the route going on
// from it, also where it is the leg's own estimate: the walk reads a row at its leg's estimate
// as carrying no given height (a set whose every row carries the height it shows), while rows
// read from records or a grid carry only given or typed heights. The row after such a row is
// given the given height plus its difference and the walk made again (the Corrections family only)
// by `walker` (called as walker(rows, opt)), the one that made `walk`: a walk that took a route
// start from a later route takes it again. Returns the rows given a height so.
template <class Walker>
std::vector<std::size_t> holdGivenBackward(std::vector<routewalk::Row>& rows, routewalk::Walk& walk,
                                           const routewalk::Options& opt, Walker&& walker) {
    std::vector<std::size_t> held;
    if (!routewalk::givenRestarts(opt.family)) return held;
    for (std::size_t i = 1; i + 1 < rows.size() && i < walk.size(); ++i) {
        const routewalk::Point& p = walk[i];
        routewalk::Row& next = rows[i + 1];
        if (p.role != routewalk::Role::ShortB || p.givenPair || !rows[i].own || *rows[i].own == 0 ||
            rows[i].flag == "-2" || !p.shown || next.route != rows[i].route || next.own || !rows[i].dated ||
            !rows[i].diff)
            continue;
        if (!sameHeight(*p.shown, *rows[i].own) || (p.height && sameHeight(*p.height, *rows[i].own))) continue;
        next.own = std::round((*rows[i].own + *rows[i].diff) * 10000) / 10000;
        held.push_back(i + 1);
    }
    if (!held.empty()) walk = walker(rows, opt);
    return held;
}

// The height a route starts from on a benchmark of a route before it (see Corr.h), the routes
// before it walked by the options of the screen that asks, as its own load walks its set.
std::optional<double> junctionStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                    const std::string& firstBench, const routewalk::Options& opt);

// The one walk of a set's rows (of a load of the set's records) with the routes around it: the
// records of the routes before the set's first route before them and the first two records of
// the route after its last after them, so that a pair whose legs are in two routes is averaged
// in either route's set; the set's first row starts where junctionStart gives it. Row i of the
// set is row at(i) of the walk: offset + i, except for a set of data kind "1" whose route numbers
// have routes of other groups between them, which the walk takes in route-number order between
// the set's runs (a later run starts where those routes leave its first benchmark).
struct SetWalk {
    routewalk::Walk walk;
    std::size_t offset = 0;
    std::size_t count = 0;           // the set's rows
    std::vector<std::size_t> rowAt;  // each set row's walk row, where rows of other routes are between
    std::size_t at(std::size_t i) const { return rowAt.empty() ? offset + i : rowAt[i]; }
    // The set row at walk row w, none for a row of a route outside the set.
    std::optional<std::size_t> setRow(std::size_t w) const;
    // The set row whose height the route of set row i (its start) goes on from: the end of the
    // route before (a junction) or the earlier benchmark it starts on, followed back through the
    // routes of other groups between the set's runs; none where a height of its own, or one
    // given on the way, starts it.
    std::optional<std::size_t> carriedFrom(std::size_t i) const;
    // Whether that row is the set's own without a route between on the way.
    bool carriedWithin(std::size_t i) const;
    std::vector<bool> givenBetween;  // walk rows of the routes between with a given height of their own
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> ownFrom;  // a later run's start going on from the group's own row (kNone: not)
    SetEdges edges;  // the records around the set, for the screens' later walks of its grid
    // The set's first benchmark starts from a height the office typed for it: a start on an
    // earlier route's benchmark whose stored height is not where that route stands (the
    // levelling saves a carried start at that height). A correction carried from the routes
    // before does not replace it.
    bool typedStart = false;
    // No route before reaches the set's first benchmark: it starts where a later route puts it
    // (the walk holds the routes after the set).
    bool startsLater = false;
    std::optional<double> lineHeight(std::size_t i) const;
    std::optional<double> height(std::size_t i) const { return walk.height(at(i)); }
};
SetWalk walkSet(dao::Database& db, const SetKey& key, SetRows& rows, const routewalk::Options& opt);

// The same for rows of earlier routes a reader has gathered itself (a saved correction set):
// where the walk of `earlier` stands at firstBench for a route firstRoute starting on it; none
// when it is no junction and no earlier route has the benchmark. The rows of `earlier` are left
// as they were.
std::optional<double> startAfter(SetRows& earlier, const std::string& firstRoute, const std::string& firstBench,
                                 const routewalk::Options& opt);

// The same, telling whether the start is a junction (the end of the route before); `later`: the
// rows of the routes after the set, walked after it (a start before it that only they give).
std::optional<double> startAfter(SetRows& earlier, const std::string& firstRoute, const std::string& firstBench,
                                 const routewalk::Options& opt, bool& junction,
                                 const std::vector<routewalk::Row>* later = nullptr);

// Where a later route of a saved correction set puts the set's first benchmark: `rows` hold that
// benchmark as a route of its own ("-1"), then the saved rows of the routes after the set. None
// where no such route, standing on a known height, reaches it.
std::optional<double> startFromLater(const SetRows& rows, const Formats& f);

// The records around a set whose first and last records are of routes firstRoute and
// lastRoute (as stored), as walkSet gives them: for a reopened set, whose grid comes from a
// saved correction.
SetEdges edgesAround(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                     const std::string& lastRoute);

// The distance along the route of each of `rows` (one route, a grid's records, each dated
// row's difference its interval's distance in km), walked as the heights are, with the records
// around the set where the rows reach its edges (`atStart`, `atEnd`): a pair whose first leg ends
// the route before counts nothing here (the route starts at it), and a pair whose second leg
// opens the route after counts here by the mean of both legs.
std::vector<double> distancesWithEdges(std::vector<routewalk::Row> rows, const SetEdges* edges, bool atStart,
                                       bool atEnd, const routewalk::Options& opt);

// The height a load shows on the line of record i: the record's own estimate (a pair's leg),
// except at a route end, which shows where the route ends (a benchmark observed twice: the
// mean), so that a route closes, and the route after it starts, on the benchmark's one height.
inline std::optional<double> lineHeight(const routewalk::Walk& walk, std::size_t i) {
    return walk[i].routeEnd ? walk.height(i) : walk.shown(i);
}

inline std::optional<double> SetWalk::lineHeight(std::size_t i) const { return corr::core::lineHeight(walk, at(i)); }

}  // namespace corr::core
