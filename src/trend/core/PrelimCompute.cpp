// The computation of a loaded preliminary report: run differences, heights down the
// route, forward/backward pair means and cumulative distances.
#include "trend/core/Prelim.h"
#include "trend/core/PrelimText.h"
#include "trend/core/PrelimWalk.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "shared/PreviousWalk.h"
#include "shared/RouteWalk.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace trend {

using text::fmt;
using text::trimBlanks;

namespace {

double val(const std::string& cell) { return vb::Val(cell); }
std::string plain(double d) { return vb::numberToText(d); }
// The floor of x written with at most 15 significant digits.
bool endsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }
std::string base(const std::string& s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

Outcome failOn(const std::exception& ex, const char* title) {
    return Outcome::failed(ex.what(), title, Common::Icon::Critical);
}

// The benchmark rows of the grid, from row 1 down to the first without a number.
std::vector<int> benchRows(const PrGrid& g) {
    std::vector<int> rows;
    for (int r = 1; r < g.Rows() && !trimBlanks(g.cell(r, pcBench)).empty(); r += 2) rows.push_back(r);
    return rows;
}

// The one walk of the route over the grid's benchmark rows, after the rows before the report (a
// report started inside its route, a pair's first leg in the route before) and before the rows
// after it (a pair's second leg in the route after): the grid's row i is the walk's row off + i.
struct GridWalk {
    routewalk::Walk walk;
    std::size_t off = 0;
    const routewalk::Point& operator[](std::size_t i) const { return walk[off + i]; }
    std::optional<double> shown(std::size_t i) const { return walk.shown(off + i); }
};

// The one walk of the route over the grid's benchmark rows `at`, between the rows of the state
// (PrState::routeBefore, routeAfter): each row's benchmark, date, route marker and the
// interval below it (中数 and 距離 of its section row), `own[i]` the height known at row i
// (blank: none; empty list: no heights known).
GridWalk gridWalk(const PrGrid& g, const PrState& st, const std::vector<int>& at, const std::vector<std::string>& own) {
    const std::vector<routewalk::Row>& before = st.routeBefore;
    std::vector<routewalk::Row> rows;
    rows.reserve(before.size() + at.size() + st.routeAfter.size());
    rows.insert(rows.end(), before.begin(), before.end());
    static const std::string none;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const int r = at[i];
        const bool below = r + 1 < g.Rows();
        rows.push_back(routewalk::Row::stored(kPrOwnRoute, g.cell(r, pcBench), trimBlanks(g.cell(r, pcDate)),
                                              below ? g.cell(r + 1, pcChusu) : none, below ? g.cell(r + 1, pcDist) : none,
                                              own.empty() ? none : own[i], trimBlanks(g.cell(r, pcRouteEnd))));
        // (A later route number of a group of two round trips opening here: a height known on
        // it is a start height.)
        rows.back().joint = i > 0 ? trimBlanks(g.cell(r, pcRoute)) != trimBlanks(g.cell(at[i - 1], pcRoute))
                                  : st.firstJoint && !before.empty();
    }
    // Only a walk that reaches the route's end goes on into the route after. A last row not
    // marked "-1" (a report stopping inside its route, a route number whose group goes on) is
    // no route end: a height typed there does not hold over the interval that reaches it.
    if (!st.routeAfter.empty() && !at.empty() && trimBlanks(g.cell(at.back(), pcDate)).empty())
        rows.insert(rows.end(), st.routeAfter.begin(), st.routeAfter.end());
    else if (!at.empty() && trimBlanks(g.cell(at.back(), pcRouteEnd)) != "-1")
        rows.back().goesOn = true;
    routewalk::Options opt;
    opt.grade = st.tokyu;
    return GridWalk{routewalk::Walk(rows, opt), before.size()};
}

// The heights of the benchmark rows from the one walk of the route: a benchmark observed twice
// stands at the mean of its two estimates and the route goes on from it; after an interval that
// was not observed the benchmark passed before, else its own known height `own[i]` (a height
// typed after a break), starts the chain again. Each row shows the height the walk gives it;
// the first row of a report started inside its route keeps its start height.
// Whether grid row i (of the benchmark rows `at`) ends the route on a pair (a short pair's
// backward benchmark, a long pair's X or its mean line; routewalk::endsOnPairsOneHeight): the
// route ends at the benchmark's one height, where the next route starts, and the report's last
// line shows it (there is no line after it to show the mean on). A report's last row that is
// not its route's end (no end mark "-1": a route number of two round trips whose group goes on,
// a report stopping inside its route) is no route end: its legs show their estimates.
bool endsOnPairMean(const PrGrid& g, const std::vector<int>& at, const GridWalk& walk, std::size_t i) {
    if (i + 1 != at.size() || !routewalk::endsOnPairsOneHeight(walk[i])) return false;
    if (trimBlanks(g.cell(at[i], pcRouteEnd)) != "-1") return false;
    return walk[i].role == routewalk::Role::LongMean || trimBlanks(g.cell(at[i], pcDate)).empty();
}

GridWalk walkHeights(PrGrid& g, const PrState& st, const std::vector<int>& at, const std::vector<std::string>& own) {
    GridWalk walk = gridWalk(g, st, at, own);
    // A first row that is a long pair's backward mark after its forward leg (in the route before,
    // or before a report started inside) shows where the walk stands it, its forward mark's height:
    // the height its leg goes from.
    const bool longBFirst = !at.empty() && walk[0].role == routewalk::Role::LongB;
    const bool keepFirst = walk.off > 0 && !longBFirst;
    for (std::size_t i = keepFirst ? 1 : 0; i < at.size(); ++i) {
        const std::optional<double> h = endsOnPairMean(g, at, walk, i) ? walk[i].height : walk.shown(i);
        g.cell(at[i], pcChusu) = h ? fmt(*h, st.formats.hyoko) : std::string();
    }
    return walk;
}

// The base numbers of the pairs of a walk, in grid order: a forward benchmark without its
// last letter "F".
std::vector<std::string> walkPairNames(const PrGrid& g, const std::vector<int>& at, const GridWalk& walk) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const routewalk::Role role = walk[i].role;
        if (role != routewalk::Role::ShortF && role != routewalk::Role::LongF) continue;
        const std::string no = trimBlanks(g.cell(at[i], pcBench));
        names.push_back(endsWith(no, 'F') && no.size() > 1 ? base(no) : no);
    }
    return names;
}

// The previous survey's walk over the grid's benchmark rows `at` (routewalk::previousWalk, the
// walk of every reader of previous heights): each row's present date, the previous mean of the
// interval below it and the previous height the load put on it; the benchmarks the previous
// survey did not have (a new point, a new pair's legs and second start) left out of it.
// `firstShift` moves the first row's previous height by that much (the walk that tells which rows
// it reaches from the first row).
routewalk::PreviousWalk previousOfGrid(const PrGrid& g, const PrState& st, const std::vector<int>& at,
                                       double firstShift = 0) {
    std::vector<routewalk::Row> rows;
    std::vector<char> previousDated;
    rows.reserve(at.size());
    previousDated.reserve(at.size());
    static const std::string none;
    for (const int r : at) {
        const bool below = r + 1 < g.Rows();
        rows.push_back(routewalk::Row::stored("", g.cell(r, pcBench), trimBlanks(g.cell(r, pcDate)),
                                              below ? g.cell(r + 1, pcPrev) : none, none, g.cell(r, pcPrev),
                                              trimBlanks(g.cell(r, pcRouteEnd))));
        previousDated.push_back(!trimBlanks(g.cell(r, pcPrevDate)).empty());
    }
    if (firstShift != 0 && !rows.empty() && rows.front().own) *rows.front().own += firstShift;
    return routewalk::previousWalk(std::move(rows), previousDated, st.tokyu);
}

// Whether the report's rows are its whole route: it neither starts inside its route (rows of its
// own route before its first row) nor stops inside it (PrState::stopsInside). The walk of a part
// of a route sees neither the route before the report nor after it, and so neither the pairs
// the report's ends cut nor the benchmarks new since the previous survey next to them.
bool wholeRoute(const PrState& st) {
    for (const routewalk::Row& r : st.routeBefore)
        if (r.route == kPrOwnRoute) return false;
    return !st.stopsInside;
}

// The previous heights of a pair's rows, from the walk of the previous survey over the same
// rows (its mean differences and its heights, a benchmark after a section end staying at its
// own previous height): each leg's previous estimate on its forward and backward benchmark,
// the common start again on the short pair's second start, the pair's previous mean on a long
// pair's mean line, and the benchmark after a short pair going on from that mean. A benchmark
// the previous survey did not have is left to the pass that clears it; a row the previous
// survey does not reach keeps what the load put there, and so do the rows of a pair whose legs
// lie in two routes (the previous survey is read over the grid's rows alone) and every row of
// a report over a part of its route (wholeRoute): the previous heights stored with the results,
// which the variation editor worked over the whole route. A route opening with the second leg of
// a pair split over two routes goes on from the pair's mean, which the walk of the grid's rows
// alone cannot form: the rows that walk reaches from the route's first row (the leg's estimate
// in place of the mean) keep what the load put there as well.
void pairPrevious(PrGrid& g, const PrState& st, const std::vector<int>& at, const GridWalk& walk,
                  const routewalk::PreviousWalk& previous) {
    using routewalk::Role;
    bool any = false;
    for (std::size_t i = 0; i < at.size(); ++i) any = any || walk[i].role != Role::Plain;
    if (!any) return;
    std::vector<bool> across(at.size(), false);
    for (const std::size_t j : routewalk::pairFirstLegs(walk.walk)) {
        if (walk.walk[j].route == walk.walk[j + 2].route) continue;
        for (std::size_t k = j; k <= j + 4; ++k)
            if (k >= walk.off && k - walk.off < at.size()) across[k - walk.off] = true;
    }
    // The rows whose previous height the walk reaches from the first row: those that move with it.
    std::vector<bool> fromFirst(at.size(), false);
    if (!at.empty() && across.front()) {
        const routewalk::PreviousWalk moved = previousOfGrid(g, st, at, 1000.0);
        for (std::size_t i = 0; i < at.size(); ++i) fromFirst[i] = moved.shown(i) != previous.shown(i);
    }
    for (std::size_t i = 0; i < at.size(); ++i) {
        const Role role = walk[i].role;
        const bool afterShortPair = i > 0 && walk[i - 1].role == Role::ShortB;
        const bool written = role == Role::ShortF || role == Role::ShortRoot || role == Role::ShortB ||
                             role == Role::LongB || role == Role::LongMean || afterShortPair;
        if (!written || across[i] || fromFirst[i] || !previous.at[i]) continue;
        const routewalk::Point& p = previous.walk[*previous.at[i]];
        const std::optional<double> h = role == Role::LongMean ? p.mean ? p.mean : previous.shown(i)
                                        : endsOnPairMean(g, at, walk, i) ? p.height
                                                                         : previous.shown(i);
        if (h) g.cell(at[i], pcPrev) = fmt(*h, st.formats.hyoko);
    }
}

// The distance of a long pair's mean line: the mean of its two legs, a whole number half up
// (the legs may stand before a report started inside its route).
void pairMeanDistances(PrGrid& g, const std::vector<int>& at, const GridWalk& gw) {
    using routewalk::Role;
    const routewalk::Walk& walk = gw.walk;
    for (std::size_t j = 0; j + 4 < gw.off + at.size(); ++j) {
        if (j + 4 < gw.off) continue;
        if (walk[j].role != Role::LongF || walk[j + 2].role != Role::LongB || walk[j + 4].role != Role::LongMean)
            continue;
        g.cell(at[j + 4 - gw.off], pcDist) = plain(routewalk::legsMean(walk[j].distance, walk[j + 2].distance));
    }
}

// Whether the previous survey's walk over the grid can change a cell: a pair's rows take their
// previous heights from it (whole route), a benchmark it may leave out as new (the test of
// newPointsOf, read from the previous dates alone, so that it may answer yes where the walk
// then finds none), or a row the clearing pass would clear unless the walk reaches it. Where it
// cannot, the walk is not made: a long route without pairs or new points costs no second walk.
bool previousWalkNeeded(const PrGrid& g, const std::vector<int>& at, bool pairs, bool whole) {
    const std::size_t n = at.size();
    // Without a previous height or mean on any of its rows the walk gives no height: it reaches
    // nothing, finds no benchmark new and gives a pair's rows nothing.
    bool previousValues = false;
    for (std::size_t j = 0; j < n && !previousValues; ++j)
        previousValues = !trimBlanks(g.cell(at[j], pcPrev)).empty() ||
                         (at[j] + 1 < g.Rows() && !trimBlanks(g.cell(at[j] + 1, pcPrev)).empty());
    if (!previousValues) return false;
    if (pairs && whole) return true;
    auto undated = [&](std::size_t j) { return trimBlanks(g.cell(at[j], pcPrevDate)).empty(); };
    for (std::size_t j = 0; j < n; ++j) {
        const int r = at[j];
        if (g.cell(r, pcPrevDate).empty() && r > 0 && g.cell(r - 1, pcPrev).empty()) return true;
        if (whole && j > 0 && undated(j) &&
            (!trimBlanks(g.cell(r, pcDate)).empty() || (j + 1 < n && undated(j + 1))))
            return true;
    }
    return false;
}

// Pass 3: a benchmark without a previous observation keeps no previous values: one the
// previous survey did not have (left out of its walk), and one with neither a previous date nor
// a previous mean on the interval before it, unless the previous walk gives it a height (the
// first start of a new short pair whose section over the pair the office put on its second
// start; a report's last row, whose interval the report does not read). A report over a part of
// its route tells no benchmark new by the walk of its rows (`whole` false).
// Without the walk (`previous` null, see previousWalkNeeded) no benchmark is new and none is
// reached by it.
void clearMissingPrevious(PrGrid& g, const std::vector<int>& at, const routewalk::PreviousWalk* previous,
                          bool whole) {
    // `at` holds the benchmark rows in grid order: the walk's index of a row is found going down.
    std::size_t i = 0;
    for (int row = 1; row < g.Rows() - 1; row += 2) {
        if (g.cell(row, pcBench).empty()) continue;
        while (i < at.size() && at[i] < row) ++i;
        const bool walked = previous && i < at.size() && at[i] == row;
        const bool lacked = whole && walked && !previous->at[i];
        const bool missing = g.cell(row, pcPrevDate).empty() && g.cell(row - 1, pcPrev).empty();
        if (lacked || (missing && !(walked && previous->shown(i).has_value()))) {
            g.cell(row, pcPrev).clear();
            g.cell(row, pcHendo).clear();
        }
    }
}

}  // namespace

namespace {

// FcPrCalculate's work; the walk of the grid's rows it made into `kept` when given.
Outcome calculate(PrGrid& g, PrState& st, std::optional<GridWalk>* kept) {
    try {
        const int n = st.recCount;
        const PrFormats& f = st.formats;
        // Pass 1: run I minus run II in millimetres, run II taking the sign of run I. When
        // run I is 0 it has no sign to lend; the runs then differ by run II itself.
        for (int i = 1; i <= n - 1; ++i) {
            const int iv = 2 * i;
            const double one = val(g.cell(iv, pcRun1)), two = val(g.cell(iv, pcRun2));
            const double s = one > 0 ? 1 : one < 0 ? -1 : (two > 0 ? -1 : 1);
            const double twoSigned = std::fabs(two) * s;
            if (!g.cell(iv, pcRun2).empty()) g.cell(iv, pcOufuku) = fmt((one - twoSigned) * 1000, f.oufukuSa);
        }

        // Pass 2: heights down the route and the means of benchmark pairs, from the one walk of
        // the route over the grid's benchmark rows (pairs found by their shape). The heights the
        // load put on the rows (a blank stored height reads 0) count as known only when not 0;
        // the first row's always.
        std::vector<int> at = benchRows(g);
        if (static_cast<int>(at.size()) > n) at.resize(static_cast<std::size_t>(std::max(n, 0)));
        std::vector<std::string> own;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const std::string t = trimBlanks(g.cell(at[i], pcChusu));
            own.push_back(i == 0 || (!t.empty() && val(t) != 0) ? t : std::string());
        }
        GridWalk walk = walkHeights(g, st, at, own);
        st.pairNames = walkPairNames(g, at, walk);
        const bool whole = wholeRoute(st);
        bool pairs = false;
        for (std::size_t i = 0; i < at.size() && !pairs; ++i) pairs = walk[i].role != routewalk::Role::Plain;
        std::optional<routewalk::PreviousWalk> previous;
        if (previousWalkNeeded(g, at, pairs, whole)) previous.emplace(previousOfGrid(g, st, at));
        if (whole && previous) pairPrevious(g, st, at, walk, *previous);
        pairMeanDistances(g, at, walk);

        clearMissingPrevious(g, at, previous ? &*previous : nullptr, whole);
        if (kept) kept->emplace(std::move(walk));
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrCalculate");
    }
}

}  // namespace

Outcome FcPrCalculate(PrGrid& g, PrState& st) { return calculate(g, st, nullptr); }

namespace {

// The cumulative distances of the first n benchmark rows from the one walk of the route, as
// prRuikeiOf counts them, the first row at the start distance (a report started inside its
// route: the walk from the route's first benchmark, the first row showing the start). The
// last benchmark row's 距離 takes the total.
// `made`: the walk of the same benchmark rows the computation just made (its heights aside, the
// walk's pairs, routes and distances are those of the rows' benchmarks, dates, intervals and
// route marks, which the computation does not change): taken rather than walked again.
void walkRuikei(PrGrid& g, const PrState& st, int n, double startDistance, const GridWalk* made = nullptr) {
    std::vector<int> at = benchRows(g);
    if (static_cast<int>(at.size()) > n) at.resize(static_cast<std::size_t>(n));
    if (at.empty()) return;
    std::optional<GridWalk> own;
    if (!made || made->walk.size() < made->off + at.size()) made = &own.emplace(gridWalk(g, st, at, {}));
    const GridWalk& walk = *made;
    const PrRuikei ruikei = prRuikeiOf(walk.walk, 0);
    const std::size_t off = walk.off;
    const double from = startDistance - ruikei.shown[off].value_or(ruikei.along[off]);
    g.cell(1, pcDist) = plain(startDistance);
    for (std::size_t i = 0; i < at.size(); ++i) {
        std::optional<double> shown = ruikei.shown[off + i];
        if (i == 0 && off > 0) shown = ruikei.shown[off].value_or(ruikei.along[off]);
        g.cell(at[i], pcRuikei) = shown ? plain(from + *shown) : std::string();
    }
    g.cell(at.back(), pcDist) = plain(from + ruikei.along[off + at.size() - 1]);
}

// Benchmarks in the grid: the benchmark rows from row 1 down to the first without a number.
int benchmarkRows(const PrGrid& g) {
    int n = 0;
    for (int r = 1; r < g.Rows() && !trimBlanks(g.cell(r, pcBench)).empty(); r += 2) ++n;
    return n;
}

}  // namespace

PrRuikei prRuikeiOf(const routewalk::Walk& walk, double startDistance) {
    using routewalk::Role;
    const std::size_t m = walk.size();
    std::vector<double> counted(m, 0.0);
    for (std::size_t i = 0; i < m; ++i) counted[i] = walk[i].distance;
    for (const std::size_t i : routewalk::pairFirstLegs(walk)) {
        counted[i] = routewalk::legsMean(walk[i].distance, walk[i + 2].distance);
        counted[i + 1] = 0;  // a long pair: the way from its first mark to the second is no section
        counted[i + 2] = 0;
    }
    PrRuikei out;
    out.along.reserve(m);
    out.shown.reserve(m);
    double sum = startDistance;
    for (std::size_t i = 0; i < m; ++i) {
        const Role role = walk[i].role;
        if (walk[i].routeStart) sum = startDistance;
        out.along.push_back(sum);
        std::optional<double> shown = sum;
        if (role == Role::ShortRoot && !walk[i].routeStart) shown = out.shown[i - 2];
        const bool meanBelow = i + 1 < m && walk[i + 1].role == Role::LongMean;
        if (role == Role::LongX1 || role == Role::LongB || (role == Role::LongX2 && meanBelow)) shown.reset();
        out.shown.push_back(shown);
        sum += counted[i];
    }
    return out;
}

Outcome FcPrGridRuikeiCal(PrGrid& g, const PrState& st) {
    try {
        walkRuikei(g, st, st.recCount, st.startRuikei);
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrGridRuikeiCal");
    }
}

Outcome FcPrCalculateWithRuikei(PrGrid& g, PrState& st) {
    std::optional<GridWalk> walk;
    Outcome o = calculate(g, st, &walk);
    if (!o) return o;
    try {
        walkRuikei(g, st, st.recCount, st.startRuikei, walk ? &*walk : nullptr);
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrGridRuikeiCal");
    }
}

Outcome FcPrAccKyoriRuikei(PrGrid& g, const PrState& st) {
    const std::string& start = g.cell(1, pcDist);
    // Only a starting distance the operator can type (at the start of a route) is checked.
    if (trimBlanks(st.rosenTop) == "1" && start.find_first_not_of("1234567890") != std::string::npos) {
        return Outcome::failed("距離に数字以外が入力されています。", "", Common::Icon::Exclamation);
    }
    try {
        const int n = benchmarkRows(g);
        if (n > 0) walkRuikei(g, st, n, val(trimBlanks(start)));
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrAccKyoriRuikei");
    }
}

Outcome FcPrGridRuikeiCalReOpen(PrGrid& g, const PrState& st) {
    try {
        const int n = benchmarkRows(g);
        if (n > 0) walkRuikei(g, st, n, val(trimBlanks(g.cell(1, pcDist))));
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrGridRuikeiCalReOpen");
    }
}

Outcome FcPrCalculateKatamichi(PrGrid& g, const PrState& st) {
    try {
        // Heights from the one walk of the route, each row's own height (as loaded) known.
        const std::vector<int> at = benchRows(g);
        std::vector<std::string> own;
        for (int r : at) own.push_back(trimBlanks(g.cell(r, pcChusu)));
        const GridWalk walk = walkHeights(g, st, at, own);
        // A pair whose legs lie in two routes counts once, in the route its first leg is in, by
        // the mean of both legs; the route its second leg opens counts nothing for that leg.
        std::map<int, double> acrossDistance;  // by benchmark row
        for (const std::size_t j : routewalk::pairFirstLegs(walk.walk)) {
            if (walk.walk[j].route == walk.walk[j + 2].route) continue;
            const auto inGrid = [&](std::size_t k) { return k >= walk.off && k - walk.off < at.size(); };
            if (inGrid(j))
                acrossDistance[at[j - walk.off]] = routewalk::legsMean(walk.walk[j].distance, walk.walk[j + 2].distance);
            if (inGrid(j + 2)) acrossDistance[at[j + 2 - walk.off]] = 0;
        }
        const int rows = g.Rows();
        double sum = val(g.cell(1, pcDist));
        g.cell(1, pcRuikei) = (sum >= 0 ? " " : "") + plain(sum);
        for (int r = 1; r - 1 < rows - 1; r += 2) {
            g.moveRow(r + 1);
            const std::string date = g.cell(r, pcDate);
            const auto across = acrossDistance.find(r);
            sum += across != acrossDistance.end() ? across->second : val(g.cell(r + 1, pcDist));
            if (date.empty()) {
                g.cell(r, pcDist) = plain(sum);
                g.cell(r, pcRuikei) = plain(sum);
                break;
            }
        }
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrCalculateKatamichi");
    }
}

}  // namespace trend
