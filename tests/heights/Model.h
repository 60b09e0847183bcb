#pragma once
// Levelling layouts made by a seeded generator, and the heights, interval means and
// distances a surveyor works out for them by hand, written here from the rules alone:
// - an interval keeps its own corrected mean: the mean of its two runs, corrected for the
//   rods' temperature and expansion, rounded at the grade's unit (0.0001 m for grade 1,
//   0.001 m otherwise) half up, on decimal values;
// - a benchmark observed twice (a short pair X→nF, X→nB, or a long pair X→nF, nF→t, nB→t)
//   takes the mean of its two estimates, rounded at the grade's unit half up, and the route
//   goes on from that mean wherever the pair stands;
// - a junction takes the height the previous route ends with;
// - a start nothing before gives, at the head of a chain of junctions to a height typed on a
//   later start, is counted back from that height by the levelling, which stores it; a reader
//   that adds corrections (or starts again at given heights) starts there too and adds its own,
//   the typed height holding where the chain reaches it;
// - the route end holds its last benchmark's height: a known height given for it where one is
//   (a plain benchmark, a pair's backward benchmark, a long pair's benchmark reached twice,
//   a pair's benchmark whose second leg opens the next route), else the height the levelling
//   reaches; a route going on from the benchmark goes on from that height;
// - a height typed for a route's first benchmark is the office's known height: the route
//   starts from it even where an earlier route reaches the benchmark at another height;
// - a height typed for a benchmark inside a route is the benchmark's: a route leaving the
//   benchmark starts at it (inside its own route the levelling goes through it, the
//   orthometric and ellipse sets start again there);
// - a distance counts every section once; a benchmark observed twice counts once, by the
//   mean of its two legs in whole metres half up, as the preliminary report's cumulation
//   takes a pair (the office day: 1101→1102, the pair 1102→1103F, 1102→1103B, then
//   1103B→1104, of 1000 m each, give 3000 m at 1104);
// - a blank stays blank.
// Heights are whole tenths of a millimetre (units), so that every sum here is exact.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace heights {

using Units = long long;  // 0.0001 m

// Metres with four decimals.
inline std::string fixed4(Units u) {
    char b[40];
    std::snprintf(b, sizeof b, "%s%lld.%04lld", u < 0 ? "-" : "", std::llabs(u) / 10000, std::llabs(u) % 10000);
    return b;
}
// Metres with three decimals (u a multiple of 10).
inline std::string fixed3(Units u) {
    char b[40];
    std::snprintf(b, sizeof b, "%s%lld.%03lld", u < 0 ? "-" : "", std::llabs(u) / 10000, (std::llabs(u) % 10000) / 10);
    return b;
}

// What a leg is in its route's walk.
enum class Role {
    Plain,    // X → Y
    ShortF,   // X → nF, the first estimate of n
    ShortB,   // X → nB, the second estimate of n; the route goes on from n's mean
    LongIn,   // X → nF, reaching the forward mark of a long pair
    LongF,    // nF → t, the first estimate of t
    LongB,    // nB → t (nB the same mark as nF), the second estimate of t; t takes the mean
};

// One levelled interval: run I from → to, run II back (one-way data: run I only). Runs in
// units; distances in metres per run; temperatures in whole degrees per run.
struct Leg {
    std::string from, to;
    Role role = Role::Plain;
    Units run1 = 0, run2 = 0;
    int dist1 = 0, dist2 = 0;
    int temp1 = 20, temp2 = 20;
    bool blankTemp2 = false;  // run II's temperature left blank
};

struct Route {
    std::string route;  // eight characters
    std::vector<Leg> legs;
};

struct TypedHeight {
    std::string route, bench;
    Units height = 0;
};

// The previous survey: none; equal to this one; or equal to this one without some of the
// benchmarks (Layout::newPoints, new since): the office sets the previous mean from the
// benchmark before a new point to the benchmark after it on the interval before the new
// point and leaves the new point's previous date and mean blank.
enum class Previous { None, Equal, NewPoints };

struct Layout {
    std::uint64_t seed = 0;
    int orthometric = 0;  // the orthometric correction typed on the first interval, in the grade's units
    std::string kind = "0";  // "0" to "4"
    int grade = 1;
    bool temperatures = true;
    int coef = 0, constant = 0;  // the rods' expansion coefficient (ppm/°C) and constant (ppm)
    std::vector<Route> routes;
    std::vector<TypedHeight> typed;
    Previous previous = Previous::None;
    std::set<std::string> newPoints;  // benchmarks the previous survey did not have (Previous::NewPoints)
    std::set<std::string> shapes;  // what the layout holds, for naming its findings

    int legCount() const {
        int n = 0;
        for (const Route& r : routes) n += static_cast<int>(r.legs.size());
        return n;
    }
    // The grade's unit of heights.
    Units unit() const { return grade == 1 ? 1 : 10; }
    // Whether the rods' correction is added to the mean (the data kinds with rods read,
    // grade 1 always, grade 2 when the field book carries temperatures).
    bool corrected() const { return kind != "1" && (grade == 1 || (grade == 2 && temperatures)); }
    std::string gradeName() const { return std::to_string(grade) + "級"; }
    std::string describe() const;
    // The orthometric correction typed, in units, where it can be typed: on the first
    // interval of the first route when that interval leads to one benchmark (not a pair's
    // forward leg).
    Units typedOrthometric() const {
        if (orthometric == 0 || routes.empty() || routes.front().legs.empty()) return 0;
        const Role r = routes.front().legs.front().role;
        return r == Role::Plain || r == Role::LongIn ? orthometric * unit() : 0;
    }
};

// Whether the layout types a height on a benchmark that is neither the first nor the last of
// its route (where the families of readers differ inside that route: the levelling goes
// through it and the corrections start again there).
inline bool typedInside(const Layout& L) {
    for (const TypedHeight& t : L.typed)
        for (const Route& r : L.routes) {
            if (r.route != t.route || r.legs.empty()) continue;
            if (r.legs.front().from == t.bench || r.legs.back().to == t.bench) continue;
            for (const Leg& l : r.legs)
                if (l.to == t.bench || l.from == t.bench) return true;
        }
    return false;
}

// ---- Rounding, on whole units ----

// floor(a / b) for b > 0.
inline Units floorDiv(Units a, Units b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// a / b rounded half away from zero (b > 0).
inline Units roundHalfAway(Units a, Units b) {
    const Units q = (std::llabs(a) * 2 + b) / (2 * b);
    return a < 0 ? -q : q;
}

// The mean of two heights at the grade's unit, half up (towards plus).
inline Units meanOf(Units a, Units b, Units unit) { return floorDiv(a + b + unit, 2 * unit) * unit; }

// The temperature of an interval: the mean of its runs' temperatures, rounded to a tenth
// and then to a whole degree, halves away from zero (one-way data: the section's own).
inline int intervalTemperature(const Layout& L, const Leg& l) {
    if (L.kind == "3") return l.temp1;
    const int twice = l.temp1 + l.temp2;  // the mean is twice/2, a tenth already
    return static_cast<int>(roundHalfAway(twice, 2));
}

// The rods' correction of an interval in units (0.1 mm): 10^-6 × ((t − 20) × coefficient +
// constant) × m × 1000 mm, m the unrounded mean of the runs, rounded to 0.1 mm halves away
// from zero.
inline Units rodCorrection(const Layout& L, const Leg& l) {
    if (!L.corrected()) return 0;
    const Units sum = std::llabs(l.run1) + (L.kind == "3" ? std::llabs(l.run1) : std::llabs(l.run2));  // 2m
    const Units k = static_cast<Units>(intervalTemperature(L, l) - 20) * L.coef + L.constant;
    // correction in 0.1 mm = k × (sum / 2) units × 10^-6
    return roundHalfAway(k * sum, 2000000);
}

// The corrected signed mean of an interval in units.
inline Units legMean(const Layout& L, const Leg& l) {
    const int sign = l.run1 < 0 ? -1 : 1;
    const Units a1 = std::llabs(l.run1);
    if (L.kind == "1") return sign * ((a1 + std::llabs(l.run2) + 1) / 2);  // four decimals whatever the grade
    const Units sum = L.kind == "3" ? 2 * a1 : a1 + std::llabs(l.run2);
    const Units m = (sum + L.unit()) / (2 * L.unit()) * L.unit();  // half up at the grade's unit
    if (!L.corrected()) return sign * m;
    const Units c = rodCorrection(L, l);
    return sign * roundHalfAway(m + c, L.unit()) * L.unit();
}

// The distance of an interval: both runs (one-way data: twice the section).
inline long legDistance(const Layout& L, const Leg& l) {
    return L.kind == "3" ? 2L * l.dist1 : static_cast<long>(l.dist1) + l.dist2;
}

// ---- The model of a layout ----

// A pair as the surveyor sees it: the two estimates of the benchmark observed twice and
// their mean.
struct Pair {
    bool isLong = false;
    std::string f, b;  // nF, nB
    std::string t;     // long pair: the benchmark reached twice
    std::string root;  // short pair: the benchmark both legs start from
    Units first = 0, second = 0, mean = 0;
    // The benchmark's one height, where the route goes on from it: the mean, or a height given
    // for it where a route ends on the pair's first leg and its second leg opens the next.
    Units one = 0;
    bool given = false;  // (restarts at given heights) a height given for a short pair's benchmark
                         // inside the route: its backward line shows it
};

struct RouteModel {
    std::string route;
    std::map<std::string, Units> height;  // every benchmark's one height (for a short pair's
                                          // nF/nB: its own estimate; for a long pair's nF and
                                          // nB: the mark's height)
    std::map<std::string, std::size_t> pairOf;  // nF, nB (and t of a long pair) → its pair's index
    std::vector<Pair> pairs;
    std::vector<Units> means;      // per leg, its corrected mean
    std::vector<long> cumulative;  // per leg, the distance along the route to its end (a pair
                                   // once, by the mean of its two legs)
    std::string last;              // the route's last benchmark
    Units end = 0;                 // where the route ends (a short pair's: the mean; a known
                                   // height given for it: that height)
    Units endShown = 0;            // where the levelling reaches it (a closure's end line)
    bool junction = false;         // starts where the previous route ends
    Units closedEnd = 0;           // where the route ends before a height typed on the next start
    // The route whose start nothing gave (its own index: this one) that this route's heights
    // hang on, until a height typed further on or a later route gives it; -1: a known height.
    int anchor = -1;
    // It hangs on its anchor through junctions alone (a chain a height typed on a junction
    // further on is counted back along); a route starting on an earlier route's benchmark (a
    // branch) hangs on it otherwise, until a later route standing on a known height gives the
    // anchor's start.
    bool chained = true;
};

// Every height of a route moved by d (its start found after it was walked from 0).
inline void shift(RouteModel& rm, Units d) {
    for (auto& [bench, h] : rm.height) h += d;
    for (Pair& p : rm.pairs) {
        p.first += d;
        p.second += d;
        p.mean += d;
        p.one += d;
    }
    rm.end += d;
    rm.endShown += d;
}

struct Model {
    std::vector<RouteModel> routes;
};

inline const TypedHeight* typedAt(const Layout& L, const std::string& route, const std::string& bench) {
    for (const TypedHeight& t : L.typed)
        if (t.route == route && t.bench == bench) return &t;
    return nullptr;
}

// Whether the office gives the benchmark a height anywhere in the layout (a pair's backward name
// "nB" and its forward name "nF" are one benchmark): a second, different height for it is refused
// by the levelling save, so the generator gives none.
inline bool givenAnywhere(const Layout& L, const std::string& bench) {
    const auto mark = [](std::string b) {
        if (b.size() > 1 && b.back() == 'B') b.back() = 'F';
        return b;
    };
    for (const TypedHeight& t : L.typed)
        if (mark(t.bench) == mark(bench)) return true;
    return false;
}

// Pairs whose forward leg ends a route and whose backward leg opens the next: generated unless
// RAVO_HEIGHTS_SPLIT_PAIRS=0 (which gives the layouts of the seeds as they were before them).
inline bool splitPairs() {
    const char* v = std::getenv("RAVO_HEIGHTS_SPLIT_PAIRS");
    return !(v && std::string(v) == "0");
}

// The height an earlier route gives a benchmark reached by a leg of no pair (the latest such
// route), none when no earlier route reaches it.
inline const Units* earlierHeight(const Model& M, const std::string& bench) {
    for (auto it = M.routes.rbegin(); it != M.routes.rend(); ++it)
        if (auto h = it->height.find(bench); h != it->height.end() && !it->pairOf.count(bench))
            return bench == it->last ? &it->end : &h->second;  // a route's end: where it ends
    return nullptr;
}

// Two round trips (data kind "1"): route numbers agreeing in their characters 3 to 6 are one
// route where they follow each other in save order (the later going on from the earlier's end,
// or from a benchmark reached before in the group).
inline std::string groupOf(const Layout& L, const std::string& route) {
    return L.kind == "1" && route.size() >= 6 ? route.substr(2, 4) : route;
}

// Each route number of such a group takes the group's benchmarks, pairs and end; its intervals
// and distances (counted from its own first benchmark) stay its own.
inline void mergeGroups(const Layout& L, struct Model& M);

// The walk of each route by the rules above, from the legs alone. `firstCorrection` (units)
// is added to the first interval of the first route: the orthometric correction typed
// there, which every benchmark after it and every route joining on carries.
// `givenRestarts`: a benchmark with a given height typed away from its route's start stands
// at it and the route goes on from it (the orthometric and ellipse sets, and what is printed
// or written from them); the levelling keeps the levelled heights there.
inline Model modelOf(const Layout& L, Units firstCorrection = 0, bool givenRestarts = false) {
    Model M;
    // A height typed on a junction's start where the levelling (no correction, no restarts) ends
    // the route before is the one it carried there, not the office's.
    std::unique_ptr<Model> levelled;
    auto carried = [&](std::size_t ri, Units h) {
        if (firstCorrection == 0 && !givenRestarts) return false;
        if (!levelled) levelled = std::make_unique<Model>(modelOf(L));
        return levelled->routes[ri - 1].closedEnd == h;
    };
    M.routes.reserve(L.routes.size());
    // Route ends a height typed on the next junction's start holds on, where the route before
    // hangs on a branch: kept there when the routes hanging on it move.
    std::vector<std::pair<std::size_t, Units>> pinned;
    for (std::size_t ri = 0; ri < L.routes.size(); ++ri) {
        const Route& r = L.routes[ri];
        RouteModel rm;
        rm.route = r.route;
        rm.pairs.reserve(r.legs.size());
        const RouteModel* before = ri > 0 ? &M.routes[ri - 1] : nullptr;
        rm.junction = before && !r.legs.empty() && r.legs.front().from == before->last;
        // (A pair whose first leg ended the route before hangs on that route.)
        if (before && !r.legs.empty() && (r.legs.front().role == Role::ShortB || r.legs.front().role == Role::LongB)) {
            rm.anchor = before->anchor;
            rm.chained = before->chained;
        }
        // Where each leg starts: a typed height, the junction, or a benchmark reached before.
        std::map<std::string, Units> goOn;  // the height the route goes on from, per benchmark
        long along = 0;
        long firstLeg = 0;  // a pair's first leg, until its second comes
        for (std::size_t k = 0; k < r.legs.size(); ++k) {
            const Leg& l = r.legs[k];
            Units start = 0;
            if (k == 0 && rm.junction) {
                start = before->end;
                rm.anchor = before->anchor;
                rm.chained = before->chained;
                if (const TypedHeight* t = typedAt(L, r.route, l.from);
                    t && t->height != before->end && !carried(ri, t->height)) {
                    // A height typed on the junction is the benchmark's: the route before ends on
                    // it (its closure reads the misclosure there), and routes whose start nothing
                    // gave go back from it along the chain of junctions (not through a branch:
                    // those wait for a later route to give their anchor's start).
                    RouteModel& prev = M.routes.back();
                    if (prev.anchor >= 0 && !prev.chained) pinned.emplace_back(ri - 1, t->height);
                    if (prev.anchor >= 0 && prev.chained) {
                        const int a = prev.anchor;
                        // (The levelling counts the chain's first start back from the typed height
                        // and stores it; a reader adding corrections or starting again at given
                        // heights starts the chain there too and adds its own, the typed height
                        // holding where the chain reaches it.)
                        Units d = t->height - prev.end;
                        if (firstCorrection != 0 || givenRestarts) {
                            if (!levelled) levelled = std::make_unique<Model>(modelOf(L));
                            const std::string& head = L.routes[static_cast<std::size_t>(a)].legs.front().from;
                            d = levelled->routes[static_cast<std::size_t>(a)].height.at(head) -
                                M.routes[static_cast<std::size_t>(a)].height.at(head);
                        }
                        for (RouteModel& m : M.routes)
                            if (m.anchor == a) {
                                shift(m, d);
                                m.anchor = -1;
                            }
                    }
                    prev.end = t->height;
                    if (L.routes[ri - 1].legs.back().role == Role::Plain) prev.height[prev.last] = t->height;
                    start = t->height;
                    rm.anchor = -1;
                    rm.chained = true;
                }
                rm.height[l.from] = start;
            } else if (const TypedHeight* t = typedAt(L, r.route, l.from); t && !goOn.count(l.from)) {
                start = t->height;
                rm.height[l.from] = start;
            } else if (const Units* earlier = k == 0 ? earlierHeight(M, l.from) : nullptr) {
                start = *earlier;  // a route starting on a benchmark of an earlier route
                bool given = false;
                for (const RouteModel& m : M.routes)
                    if (&m.end == earlier || (m.height.count(l.from) && &m.height.at(l.from) == earlier)) {
                        rm.anchor = m.anchor;
                        // A height typed for the benchmark inside that route is the benchmark's: the
                        // route starts at it, whatever the reader does inside that route.
                        const Route* in = nullptr;
                        for (const Route& q : L.routes)
                            if (q.route == m.route) in = &q;
                        // (A later route number of the same group of two round trips goes on inside
                        // the group's one route.)
                        if (const TypedHeight* t = typedAt(L, m.route, l.from);
                            t && &m.end != earlier && in && !in->legs.empty() && in->legs.front().from != l.from &&
                            groupOf(L, m.route) != groupOf(L, r.route)) {
                            start = t->height;
                            given = true;
                        }
                    }
                if (given) rm.anchor = -1;
                rm.height[l.from] = start;
                rm.chained = rm.anchor < 0;
            } else if (k == 0 && l.role != Role::LongB) {
                // Nothing gives the start a height yet: walked from 0, it is found later (the chain
                // back from a height typed on a junction further on, or a later route reaching
                // its benchmark).
                start = 0;
                rm.height[l.from] = start;
                rm.anchor = static_cast<int>(ri);
            } else if (l.role == Role::LongB) {
                if (rm.pairs.empty() && before && !before->pairs.empty()) {
                    // Its forward leg ended the route before: one pair, both routes at its mean.
                    rm.pairs.push_back(before->pairs.back());
                    rm.height[rm.pairs.back().f] = before->height.at(rm.pairs.back().f);
                }
                start = rm.height.at(rm.pairs.back().f);  // the backward mark: where the forward one stands
                rm.height[l.from] = start;
            } else {
                start = goOn.at(l.from);
            }
            goOn.emplace(l.from, start);
            const Units d = legMean(L, l) + (ri == 0 && k == 0 ? firstCorrection : 0);
            rm.means.push_back(d);
            // Every section counts once; a pair by the mean of its two legs, at its second leg.
            const long dist = legDistance(L, l);
            if (l.role == Role::ShortF || l.role == Role::LongF) {
                firstLeg = dist;
                const Route* next = ri + 1 < L.routes.size() ? &L.routes[ri + 1] : nullptr;
                const bool splitShort = l.role == Role::ShortF && next && !next->legs.empty() &&
                                        next->legs.front().role == Role::ShortB && next->legs.front().from == l.from;
                const bool splitLong = l.role == Role::LongF && next && !next->legs.empty() &&
                                       next->legs.front().role == Role::LongB && next->legs.front().to == l.to;
                if (k + 1 == r.legs.size() && (splitShort || splitLong))
                    // Its backward leg opens the next route: the route ends here, at the pair.
                    rm.cumulative.push_back(along + (dist + legDistance(L, next->legs.front()) + 1) / 2);
                else
                    rm.cumulative.push_back(along + dist);
            } else if ((l.role == Role::ShortB || l.role == Role::LongB) && k == 0) {
                // The second leg of a pair whose first leg ended the route before: the pair counts
                // once, in that route; here the route starts at the pair.
                rm.cumulative.push_back(along);
            } else {
                along += l.role == Role::ShortB || l.role == Role::LongB ? (firstLeg + dist + 1) / 2 : dist;
                rm.cumulative.push_back(along);
            }
            Units reached = start + d;
            if (givenRestarts && (l.role == Role::Plain || l.role == Role::LongIn))
                if (const TypedHeight* t = typedAt(L, r.route, l.to)) reached = t->height;
            switch (l.role) {
            case Role::Plain:
                rm.height[l.to] = reached;
                goOn[l.to] = reached;
                break;
            case Role::ShortF: {
                Pair p;
                p.f = l.to;
                p.root = l.from;
                p.first = reached;
                rm.pairs.push_back(p);
                rm.height[l.to] = reached;
                break;
            }
            case Role::ShortB: {
                if (rm.pairs.empty() && before && !before->pairs.empty()) {
                    // Its forward leg ended the route before: one pair, both routes at its mean.
                    rm.pairs.push_back(before->pairs.back());
                    rm.height[rm.pairs.back().f] = rm.pairs.back().first;
                }
                Pair& p = rm.pairs.back();
                p.b = l.to;
                p.second = reached;
                p.mean = p.one = meanOf(p.first, p.second, L.unit());
                rm.height[l.to] = reached;
                goOn[l.to] = p.mean;
                if (k == 0 && before && before->last == p.f) {
                    // Its forward leg ended the route before: that route ends at the pair, at a
                    // height given for the forward benchmark there where one is (the benchmark's
                    // known height), else at the mean; this route goes on from the same height.
                    RouteModel& prev = M.routes.back();
                    const TypedHeight* given = typedAt(L, prev.route, p.f);
                    p.one = given ? given->height : p.mean;
                    prev.pairs.back() = p;
                    prev.endShown = p.mean;
                    prev.end = p.one;
                    goOn[l.to] = p.one;
                }
                // A height given for the backward benchmark inside the route holds where heights
                // restart at given ones: the route goes on from it.
                if (const TypedHeight* t = typedAt(L, r.route, l.to); givenRestarts && t && k + 1 < r.legs.size()) {
                    goOn[l.to] = p.one = t->height;
                    p.given = true;
                }
                break;
            }
            case Role::LongIn: {
                Pair p;
                p.isLong = true;
                p.f = l.to;
                rm.pairs.push_back(p);
                rm.height[l.to] = reached;
                goOn[l.to] = reached;
                break;
            }
            case Role::LongF: {
                if (rm.pairs.empty() || !rm.pairs.back().isLong || rm.pairs.back().f != l.from ||
                    !rm.pairs.back().t.empty()) {
                    Pair opening;  // a long pair opening the route from a typed forward height
                    opening.isLong = true;
                    opening.f = l.from;
                    rm.pairs.push_back(opening);
                }
                Pair& p = rm.pairs.back();
                p.t = l.to;
                p.first = reached;
                // (Its backward leg opening the next route: the route ends here, for now at this
                // estimate; the next route's first leg puts it at the mean.)
                if (k + 1 == r.legs.size()) rm.height[l.to] = reached;
                break;
            }
            case Role::LongB: {
                if (k == 0 && rm.pairs.empty() && before && !before->pairs.empty()) {
                    // Its forward leg ended the route before and its backward mark's start was
                    // typed (the leg goes from the typed height): one pair still.
                    rm.pairs.push_back(before->pairs.back());
                    rm.height[rm.pairs.back().f] = before->height.at(rm.pairs.back().f);
                }
                Pair& p = rm.pairs.back();
                p.b = l.from;
                p.second = reached;
                p.mean = p.one = meanOf(p.first, p.second, L.unit());
                rm.height[l.to] = p.mean;
                goOn[l.to] = p.mean;
                // The same for a long pair's benchmark reached twice.
                if (const TypedHeight* t = typedAt(L, r.route, l.to); givenRestarts && t && k + 1 < r.legs.size())
                    goOn[l.to] = p.one = rm.height[l.to] = t->height;
                if (k == 0 && before && before->last == p.t) {
                    // Its forward leg ended the route before: that route ends at the mean, or at
                    // a height given for the benchmark there; this route goes on from the same.
                    RouteModel& prev = M.routes.back();
                    const TypedHeight* given = typedAt(L, prev.route, p.t);
                    p.one = given ? given->height : p.mean;
                    prev.pairs.back() = p;
                    prev.height[p.t] = p.mean;
                    prev.endShown = p.mean;
                    prev.end = p.one;
                    goOn[l.to] = p.one;
                }
                break;
            }
            }
        }
        if (!r.legs.empty()) {
            rm.last = r.legs.back().to;
            rm.end = rm.endShown = goOn.count(rm.last) ? goOn.at(rm.last) : rm.height.at(rm.last);
            // (A pair's second leg ending the route: the levelling reaches the pair's mean, where
            // a height given for the benchmark in the route before may stand.)
            const Role lastRole = r.legs.back().role;
            if ((lastRole == Role::ShortB || lastRole == Role::LongB) && !rm.pairs.empty())
                rm.endShown = rm.pairs.back().mean;
            // A known height given for the route's last benchmark is where the route ends: a
            // route going on from the benchmark starts at it, as the carry before a save takes
            // it; the end's line shows where the levelling reaches it (a closure's misclosure).
            if (const TypedHeight* t = typedAt(L, r.route, rm.last); t && r.legs.back().from != rm.last) {
                rm.end = t->height;
                if (r.legs.back().role == Role::Plain) rm.height[rm.last] = t->height;
            }
            rm.closedEnd = rm.end;
        }
        for (std::size_t i = 0; i < rm.pairs.size(); ++i) {
            const Pair& p = rm.pairs[i];
            rm.pairOf[p.f] = i;
            if (!p.b.empty()) rm.pairOf[p.b] = i;
            if (p.isLong && !p.t.empty()) rm.pairOf[p.t] = i;
        }
        M.routes.push_back(std::move(rm));
    }
    // A start nothing gave and no typed height found: where the first later route standing on a
    // known height puts its benchmark (its last line in that route), the routes hanging on it
    // moved with it.
    for (std::size_t u = 0; u < M.routes.size(); ++u) {
        if (M.routes[u].anchor != static_cast<int>(u) || L.routes[u].legs.empty()) continue;
        const std::string& bench = L.routes[u].legs.front().from;
        for (std::size_t v = u + 1; v < M.routes.size(); ++v) {
            const RouteModel& later = M.routes[v];
            if (later.anchor >= 0 || !later.height.count(bench) || later.pairOf.count(bench)) continue;
            const Units d = (bench == later.last ? later.end : later.height.at(bench)) - M.routes[u].height.at(bench);
            for (RouteModel& m : M.routes)
                if (m.anchor == static_cast<int>(u)) {
                    shift(m, d);
                    m.anchor = -1;
                }
            break;
        }
    }
    for (const auto& [ri, h] : pinned) {
        RouteModel& prev = M.routes[ri];
        prev.end = h;
        if (L.routes[ri].legs.back().role == Role::Plain) prev.height[prev.last] = h;
    }
    if (L.kind == "1") mergeGroups(L, M);
    return M;
}

inline void mergeGroups(const Layout& L, Model& M) {
    for (std::size_t a = 0; a < M.routes.size();) {
        std::size_t b = a + 1;
        while (b < M.routes.size() && groupOf(L, M.routes[b].route) == groupOf(L, M.routes[a].route)) ++b;
        if (b - a > 1) {
            RouteModel group = M.routes[a];
            for (std::size_t k = a + 1; k < b; ++k) {
                RouteModel& m = M.routes[k];
                for (const auto& [bench, h] : m.height) group.height.emplace(bench, h);
                for (const Pair& p : m.pairs) {
                    group.pairs.push_back(p);
                    for (const std::string& n : {p.f, p.b, p.t})
                        if (!n.empty()) group.pairOf[n] = group.pairs.size() - 1;
                }
                group.last = m.last;
                group.end = m.end;
                group.endShown = m.endShown;
            }
            for (std::size_t k = a; k < b; ++k) {
                RouteModel& m = M.routes[k];
                m.height = group.height;
                m.pairs = group.pairs;
                m.pairOf = group.pairOf;
                m.last = group.last;
                m.end = group.end;
                m.endShown = group.endShown;
                m.junction = M.routes[a].junction;
            }
        }
        a = b;
    }
}

// The height a reader's benchmark line should show: `bench`, the line before it naming
// `before` (empty at the route's first line).
// - A short pair's nF shows its own estimate; nB its own estimate on the line that ends its
//   leg (right after the pair's root), the pair's mean on any other line, where the route
//   goes on from it.
// - A long pair's t shows the estimate of the leg that reached it on the line right after nF
//   or nB, and the mean anywhere else.
// - Every other benchmark shows its one height.
inline Units lineHeight(const RouteModel& rm, const std::string& bench, const std::string& before) {
    if (auto at = rm.pairOf.find(bench); at != rm.pairOf.end()) {
        const Pair& p = rm.pairs[at->second];
        if (p.isLong && bench == p.t) {
            if (before == p.f) return p.first;
            if (before == p.b) return p.second;
            return p.one;
        }
        // A short pair's backward benchmark: its own estimate on the line that ends its leg
        // (right after the pair's root), the benchmark's one height wherever the route goes on
        // from it.
        if (!p.isLong && bench == p.b) return before == p.root && !p.given ? p.second : p.one;
    }
    return rm.height.at(bench);
}

// ---- The generator ----

class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed), seed_(seed) {}

    Layout make() {
        Layout L;
        L.seed = seed_;
        static const char* const kinds[] = {"0", "0", "0", "1", "2", "3", "3", "4"};
        L.kind = kinds[pick(0, 7)];
        L.grade = L.kind == "1" ? 1 : pick(1, 4);
        L.temperatures = L.grade == 1 ? true : pick(0, 1) == 1;
        if (pick(0, 1) == 1) {
            L.coef = pick(1, 12);
            L.constant = pick(-150, 150);
            L.shapes.insert("rod correction");
        }
        L.previous = pick(0, 1) == 1 ? Previous::Equal : Previous::None;
        if (pick(0, 1) == 1) L.orthometric = pick(1, 9) * (pick(0, 1) ? 1 : -1);
        int routes = pick(1, 100) <= 60 ? 1 : pick(2, 3);
        // (Two round trips: more routes, for groups over several route numbers, and room for a
        // group's third route number after another group's.)
        if (L.kind == "1" && routes == 1 && pick(1, 100) <= 50) routes = pick(2, 3);
        if (L.kind == "1" && routes == 3 && pick(1, 100) <= 50) routes = 4;
        for (int ri = 0; ri < routes; ++ri) addRoute(L, ri, ri + 1 < routes);
        if (L.kind == "1") groupSavedBefore(L);
        if (L.corrected()) avoidHalves(L);
        giveHeights(L);
        typedChainStart(L);
        typedGroupJoint(L);
        typedStartOffLater(L);
        chooseNewPoints(L);
        return L;
    }

    // The cells of where a typed height stands that the layouts above reach only now and then,
    // each made on purpose (legs, pairs inside routes, data kinds and grades still drawn):
    // 0: a loop through a branch route whose only known height is typed on a junction's start
    //    (K → … L; L → … M … P; a branch from a benchmark inside the routes before → … Q; Q typed
    //    → … K, the loop closed on K);
    // 1: two round trips with a height typed at a group's joint, a few units off where the
    //    levelling reaches it; at times the group's only known height (its start, and a group
    //    going on to it by a junction, counted back from the joint);
    // 2: a typed start on a benchmark that only a later route reaches, a few units off where that
    //    route puts it, and a route starting on a benchmark inside the typed start's route.
    static constexpr int kCells = 3;
    Layout makeCell(int cell) {
        Layout L;
        L.seed = seed_;
        L.previous = Previous::None;
        if (cell == 1) {
            L.kind = "1";
            L.grade = 1;
        } else {
            static const char* const kinds[] = {"0", "0", "2", "3", "4"};
            L.kind = kinds[pick(0, 4)];
            L.grade = pick(1, 4);
        }
        L.temperatures = L.grade == 1 ? true : pick(0, 1) == 1;
        if (pick(0, 1) == 1) {
            L.coef = pick(1, 12);
            L.constant = pick(-150, 150);
        }
        if (pick(0, 2) == 0) L.orthometric = pick(1, 9) * (pick(0, 1) ? 1 : -1);
        // A route of plain legs (a short pair now and then inside it) from `from`, ending on `to`
        // when given; its plain benchmarks (not its last) in `inner`.
        auto route = [&](const std::string& name, const std::string& from, const std::string& to,
                         std::vector<std::string>* inner) {
            Route r;
            r.route = name;
            std::string cur = from;
            const int n = pick(1, 4);
            for (int k = 0; k < n; ++k) {
                const bool last = k + 1 == n;
                if (!last && k > 0 && pick(1, 100) <= 25) {
                    const std::string stem = fresh();
                    r.legs.push_back(leg(L, cur, stem + "F", Role::ShortF));
                    r.legs.push_back(leg(L, cur, stem + "B", Role::ShortB));
                    cur = stem + "B";
                    L.shapes.insert("short pair inside a route");
                    continue;
                }
                const std::string next = last && !to.empty() ? to : fresh();
                r.legs.push_back(leg(L, cur, next, Role::Plain));
                if (!last && inner) inner->push_back(next);
                cur = next;
            }
            L.routes.push_back(r);
            return cur;
        };
        auto off = [&] { return static_cast<Units>(pick(1, 9) * (pick(0, 1) ? 1 : -1)) * L.unit(); };
        // (Rod constants moved off halves before any height is worked out from the means.)
        auto settle = [&] {
            if (L.corrected()) avoidHalves(L);
        };
        if (cell == 0) {
            std::vector<std::string> inner;
            const std::string K = fresh();
            int number = 0;
            auto next = [&] {
                char b[16];
                std::snprintf(b, sizeof b, "00%04d01", ++number);
                return std::string(b);
            };
            std::string end = route(next(), K, "", &inner);
            inner.push_back(end);  // (the first route's end too: the next link starts there as well)
            // Junction links, then the branch from a benchmark inside them.
            for (int k = pick(1, 2); k > 0; --k) end = route(next(), end, "", &inner);
            inner.erase(std::remove(inner.begin(), inner.end(), end), inner.end());
            const std::string from = inner[static_cast<std::size_t>(pick(0, static_cast<int>(inner.size()) - 1))];
            const std::string Q = route(next(), from, "", nullptr);
            const std::string typedRoute = next();
            route(typedRoute, Q, K, nullptr);
            L.typed.push_back({typedRoute, Q, height(L)});
            L.shapes.insert("a loop through a branch route whose only known height is typed on a junction's start");
        } else if (cell == 1) {
            // Maybe a group before it, its only link to a known height a junction on to the group.
            const bool only = pick(0, 1) == 1;
            std::string start = fresh();
            if (only && pick(0, 1) == 1) {
                start = route("00000101", start, "", nullptr);
                L.shapes.insert("a junction on to a group whose only known height is typed at its joint");
            } else if (!only) {
                L.typed.push_back({"00000201", start, height(L)});
            }
            const std::string C = route("00000201", start, "", nullptr);
            const std::string end = route("00000202", C, "", nullptr);
            if (pick(0, 1) == 1) route("00000203", end, "", nullptr);
            settle();
            // (Where the levelling reaches the joint: the group's one height there before it is typed.)
            const Model M = modelOf(L);
            Units reached = 0;
            for (const RouteModel& m : M.routes)
                if (m.route == "00000201") reached = m.height.at(C);
            L.typed.push_back({"00000202", C, reached + off()});
            L.shapes.insert(only ? "the only known height of a two round trips group typed at its joint"
                                 : "typed height at a two round trips group's joint");
        } else {
            std::vector<std::string> inner;
            const std::string B = fresh();
            route("00000101", B, "", &inner);
            const std::string A = fresh();
            L.typed.push_back({"00000201", A, height(L)});
            route("00000201", A, B, nullptr);
            if (!inner.empty()) route("00000301", inner[static_cast<std::size_t>(pick(0, static_cast<int>(inner.size()) - 1))], "", nullptr);
            settle();
            const Model M = modelOf(L);
            L.typed.push_back({"00000101", B, M.routes[1].end + off()});
            L.shapes.insert("typed start on a benchmark a later route reaches, off that route's height");
        }
        settle();
        return L;
    }

private:
    std::mt19937_64 rng_;
    std::uint64_t seed_;
    int names_ = 1000;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::string fresh() { return std::to_string(++names_); }

    Units height(const Layout& L) { return static_cast<Units>(pick(100, 2000)) * 1000 + pick(0, 999) * L.unit() % 1000; }

    Leg leg(const Layout& L, const std::string& from, const std::string& to, Role role) {
        Leg l;
        l.from = from;
        l.to = to;
        l.role = role;
        const Units u = L.unit();
        Units mag = static_cast<Units>(pick(10, 25000 / static_cast<int>(u))) * u;
        l.run1 = pick(0, 1) ? mag : -mag;
        // Run II back, a few units off (odd and even sums both come).
        const Units off = static_cast<Units>(pick(-6, 6)) * u;
        l.run2 = l.run1 < 0 ? mag + off : -(mag + off);
        l.dist1 = pick(20, 900);
        l.dist2 = l.dist1 + pick(-5, 5);
        l.temp1 = pick(3, 35);
        l.temp2 = pick(0, 3) == 0 ? l.temp1 + pick(-3, 3) : l.temp1;
        return l;
    }

    void addRoute(Layout& L, int ri, bool another) {
        Route r;
        char name[16];
        // Routes differ in their characters 3 to 6, which name a route of two round trips.
        std::snprintf(name, sizeof name, "00%04d01", ++group_);
        r.route = name;
        // Two round trips: a route number of the group before, going on from its end (the next
        // number) or from a benchmark another of its numbers reached, or from the end of the
        // group two routes back (a number sorting after every other, another group between them
        // in save order; only the group's next numbers follow it).
        bool groupJunction = false;
        // (A route number sorting after every other is followed only by the next number of its group.)
        const bool after01 = L.kind == "1" && ri > 0 && L.routes.back().route.substr(0, 2) == "01";
        const std::vector<std::string> inGroup = L.kind == "1" && ri > 0 ? groupBenchmarks(L) : std::vector<std::string>();
        const bool endPlain = ri > 0 && L.routes.back().legs.back().role == Role::Plain;
        if (L.kind == "1" && ri > 0 && splitStem_.empty() && (endPlain || (after01 && !inGroup.empty())) &&
            (after01 || pick(1, 100) <= 35)) {
            const std::string& before = L.routes.back().route;
            std::snprintf(name, sizeof name, "%s%02d", before.substr(0, 6).c_str(), std::atoi(before.substr(6).c_str()) + 1);
            r.route = name;
            --group_;
            // From the group's end, or from a benchmark another of its numbers reached before it.
            if (!inGroup.empty() && (!endPlain || pick(1, 100) <= (after01 ? 70 : 50))) {
                groupEarlier_ = inGroup[static_cast<std::size_t>(pick(0, static_cast<int>(inGroup.size()) - 1))];
                L.shapes.insert(std::string("two round trips: a route number going on from an earlier benchmark of its group") +
                                (after01 ? ", another group between them" : ""));
            } else {
                groupJunction = true;
            }
            L.shapes.insert(std::string("two round trips over ") + (before[7] == '1' ? "two" : "three or more") +
                            " route numbers");
        } else if (L.kind == "1" && ri >= 2 && splitStem_.empty() &&
                   L.routes[static_cast<std::size_t>(ri - 2)].legs.back().role == Role::Plain &&
                   L.routes[static_cast<std::size_t>(ri - 2)].route.substr(0, 2) == "00" && pick(1, 100) <= (another ? 70 : 40)) {
            const std::string& group = L.routes[static_cast<std::size_t>(ri - 2)].route;
            r.route = "01" + group.substr(2, 4) + "01";
            interleaved_ = L.routes[static_cast<std::size_t>(ri - 2)].legs.back().to;
            L.shapes.insert("two round trips over route numbers with another group between them");
        }
        const int target = pick(1, 100) <= 70 ? pick(1, 8) : pick(9, 30);
        std::string cur;
        bool junction = false;
        if (!splitStem_.empty() && splitLong_) {
            // The backward leg of a long pair whose forward leg ended the route before.
            r.legs.push_back(leg(L, splitStem_ + "B", splitRoot_, Role::LongB));
            cur = splitRoot_;
            splitStem_.clear();
            splitLong_ = false;
            L.shapes.insert("a long pair's legs in two routes");
        } else if (!splitStem_.empty()) {
            // The backward leg of a short pair whose forward leg ended the route before.
            r.legs.push_back(leg(L, splitRoot_, splitStem_ + "B", Role::ShortB));
            cur = splitStem_ + "B";
            splitStem_.clear();
            L.shapes.insert("a pair's legs in two routes");
        } else if (!interleaved_.empty()) {
            // It starts where its group ended (an earlier route's benchmark).
            cur = interleaved_;
            interleaved_.clear();
        } else if (!groupEarlier_.empty()) {
            // It goes on from a benchmark of its group reached before (not the group's end).
            cur = groupEarlier_;
            groupEarlier_.clear();
        } else if ((junction = groupJunction || (ri > 0 && pick(1, 100) <= 75))) {
            cur = L.routes.back().legs.back().to;
            L.shapes.insert("junction");
        } else {
            cur = fresh();
            // A long pair opening the route from a typed forward height.
            if (pick(1, 100) <= 10) {
                const std::string stem = fresh();
                const std::string t = fresh();
                L.typed.push_back({r.route, stem + "F", height(L)});
                r.legs.push_back(leg(L, stem + "F", t, Role::LongF));
                r.legs.push_back(leg(L, stem + "B", t, Role::LongB));
                L.shapes.insert("long pair opening a route");
                cur = t;
            } else if (const std::vector<std::string> earlier = earlierBenchmarks(L);
                       !earlier.empty() && pick(1, 100) <= 40) {
                // A route starting on a benchmark of an earlier route (not the end of the route
                // before it), with no height typed: it starts where that route stands there.
                cur = earlier[static_cast<std::size_t>(pick(0, static_cast<int>(earlier.size()) - 1))];
                L.shapes.insert("route starting on an earlier route's benchmark");
            } else {
                L.typed.push_back({r.route, cur, height(L)});
            }
        }
        while (static_cast<int>(r.legs.size()) < target) {
            const int what = pick(1, 100);
            const bool first = r.legs.empty();
            const std::string where = first ? (junction ? " after a junction" : " opening a route") : "";
            if (what <= 22) {
                const std::string stem = fresh();
                r.legs.push_back(leg(L, cur, stem + "F", Role::ShortF));
                r.legs.push_back(leg(L, cur, stem + "B", Role::ShortB));
                if (!first && r.legs[r.legs.size() - 3].role == Role::ShortB) L.shapes.insert("short pairs back to back");
                if (!first && r.legs[r.legs.size() - 3].role == Role::LongB) L.shapes.insert("long pair then a short one");
                L.shapes.insert("short pair" + where);
                cur = stem + "B";
            } else if (what <= 40) {
                const std::string stem = fresh();
                const std::string t = fresh();
                r.legs.push_back(leg(L, cur, stem + "F", Role::LongIn));
                r.legs.push_back(leg(L, stem + "F", t, Role::LongF));
                r.legs.push_back(leg(L, stem + "B", t, Role::LongB));
                L.shapes.insert("long pair" + where);
                cur = t;
            } else if (what <= 50 && L.kind == "3" && !first) {
                // A break of one-way data: the chain goes on from a typed benchmark.
                const std::string b = fresh();
                L.typed.push_back({r.route, b, height(L)});
                const std::string to = fresh();
                r.legs.push_back(leg(L, b, to, Role::Plain));
                L.shapes.insert("one-way break");
                cur = to;
            } else {
                const std::string to = fresh();
                r.legs.push_back(leg(L, cur, to, Role::Plain));
                cur = to;
            }
        }
        const Role lastRole = r.legs.back().role;
        if (lastRole == Role::ShortB) L.shapes.insert("short pair ending a route");
        if (lastRole == Role::LongB) L.shapes.insert("long pair ending a route");
        // (Not after a number sorting after every other: the next number of its group follows.)
        if (another && r.route.substr(0, 2) == "01") {
        } else if (another && splitPairs() && lastRole == Role::Plain && pick(1, 100) <= 30) {
            // A short pair whose forward leg ends this route, its backward leg opening the next.
            splitRoot_ = cur;
            splitStem_ = fresh();
            r.legs.push_back(leg(L, cur, splitStem_ + "F", Role::ShortF));
        } else if (another && splitPairs() && lastRole == Role::Plain && pick(1, 100) <= 20) {
            // A long pair whose forward leg ends this route (xF, X), its backward leg (xB, X)
            // opening the next.
            splitStem_ = fresh();
            splitRoot_ = fresh();  // X
            splitLong_ = true;
            r.legs.push_back(leg(L, cur, splitStem_ + "F", Role::LongIn));
            r.legs.push_back(leg(L, splitStem_ + "F", splitRoot_, Role::LongF));
        }
        L.routes.push_back(r);
    }
    std::string splitRoot_, splitStem_;  // a pair whose backward leg opens the next route (a
                                         // long one's: its benchmark reached twice as the root)
    bool splitLong_ = false;
    int group_ = 0;                      // the last route group named
    std::string interleaved_;            // the benchmark a route number of an earlier group starts on
    std::string groupEarlier_;           // the benchmark of its group the next route number goes on from

    // Two round trips: the benchmarks of the last route's group that the group's next number may
    // go on from: each reached by a leg of no pair, the group's end aside (that is a junction).
    static std::vector<std::string> groupBenchmarks(const Layout& L) {
        std::vector<std::string> out;
        const std::string group = groupOf(L, L.routes.back().route);
        for (const Route& r : L.routes)
            if (groupOf(L, r.route) == group)
                for (const Leg& l : r.legs)
                    if (l.role == Role::Plain && l.to != L.routes.back().legs.back().to) out.push_back(l.to);
        return out;
    }

    // Two round trips: a group whose first route number starts where the group saved before it
    // ends, while its number sorts before that group's (the levelling lists it first): the first
    // two routes' groups swap their numbers, where the second starts at the first's end and no
    // other route is of either group.
    void groupSavedBefore(Layout& L) {
        if (L.routes.size() < 2) return;
        const Route &a = L.routes[0], &b = L.routes[1];
        const std::string ga = groupOf(L, a.route), gb = groupOf(L, b.route);
        if (ga == gb || b.legs.front().role != Role::Plain || b.legs.front().from != a.legs.back().to) return;
        // (Not where a pair's legs are in the second route and the one after it: they stay apart.)
        if (b.legs.back().role == Role::ShortF || b.legs.back().role == Role::LongF) return;
        for (std::size_t k = 2; k < L.routes.size(); ++k) {
            const std::string g = groupOf(L, L.routes[k].route);
            if (g == ga || g == gb || L.routes[k].legs.front().from == b.legs.back().to) return;
        }
        if (pick(1, 100) > 40) return;
        const auto swapped = [&](const std::string& route) {
            const std::string g = groupOf(L, route);
            return g == ga ? route.substr(0, 2) + gb + route.substr(6) : g == gb ? route.substr(0, 2) + ga + route.substr(6) : route;
        };
        for (Route& r : L.routes) r.route = swapped(r.route);
        for (TypedHeight& t : L.typed) t.route = swapped(t.route);
        L.shapes.insert("two round trips: a group starting where a group saved before it ends, its number sorting first");
    }

    // The benchmarks of the routes made so far that a later route may start on: each reached
    // by a leg of no pair, the last route's end aside (a route starting there is a junction).
    static std::vector<std::string> earlierBenchmarks(const Layout& L) {
        std::vector<std::string> out;
        for (const Route& r : L.routes)
            for (const Leg& l : r.legs)
                if (l.role == Role::Plain && l.to != L.routes.back().legs.back().to) out.push_back(l.to);
        return out;
    }

    // Given heights away from a route's start, a few units of the grade off the height the
    // levelling reaches there: on its last benchmark (reached by a leg of no pair), and on a
    // benchmark inside it that the route goes on from.
    void giveHeights(Layout& L) {
        const Model M = modelOf(L);
        for (std::size_t ri = 0; ri < L.routes.size(); ++ri) {
            const Route& r = L.routes[ri];
            const RouteModel& rm = M.routes[ri];
            auto off = [&] { return static_cast<Units>(pick(1, 9) * (pick(0, 1) ? 1 : -1)) * L.unit(); };
            const Role lastRole = r.legs.back().role;
            // (Not where the next route number of its group goes on: one route, no end there.)
            const bool groupGoesOn = ri + 1 < L.routes.size() && groupOf(L, L.routes[ri + 1].route) == groupOf(L, r.route);
            // (Given only without a previous survey: the previous survey's chain of heights goes
            // on to a route's end from its previous means.)
            // (A route ending on a pair's first leg: its second leg opens the next route.)
            const bool split = lastRole == Role::ShortF || lastRole == Role::LongF;
            if (pick(1, 100) <= 15 && L.previous == Previous::None &&
                (lastRole == Role::Plain || lastRole == Role::ShortB || lastRole == Role::LongB || split) &&
                !typedAt(L, r.route, rm.last) && !groupGoesOn && !givenAnywhere(L, rm.last)) {
                L.typed.push_back({r.route, rm.last, rm.end + off()});
                const bool goesOn = ri + 1 < L.routes.size() && L.routes[ri + 1].legs.front().from == rm.last;
                L.shapes.insert(lastRole == Role::ShortF ? "given height on a pair's forward benchmark ending a route, its backward leg opening the next"
                                : lastRole == Role::LongF
                                    ? "given height on a long pair's benchmark ending a route, its backward leg opening the next"
                                    : std::string(lastRole == Role::Plain    ? "given height ending a route"
                                                  : lastRole == Role::ShortB ? "given height on a pair's backward benchmark ending a route"
                                                                             : "given height on a long pair's benchmark ending a route") +
                                          (goesOn ? ", a route going on from it" : ""));
            }
            // A height typed for a route starting on an earlier route's benchmark, a few units
            // off where that route reaches it: the office's known height, which the route
            // starts from.
            // (Not on a route number going on in its group, right after another of its numbers or
            // with another group between them: no route starts there.)
            bool groupGoesOnHere = false;
            for (std::size_t k = 0; k < ri; ++k) groupGoesOnHere = groupGoesOnHere || groupOf(L, L.routes[k].route) == groupOf(L, r.route);
            // (Also where the route opens with a pair's second leg whose first leg ended the route
            // before: a short pair's common start, or a long pair's backward mark, which stands at
            // its forward mark's height. The first leg goes from where the route before stands, the
            // second from the typed height. Not with an orthometric correction typed: the stored
            // orthometric set is not yet on the model there, see the named case
            // split_pair_second_leg_from_a_typed_start_off_the_levelled_orthometric_typed.)
            const Role opening = r.legs.front().role;
            const bool longSplit = ri > 0 && opening == Role::LongB && L.routes[ri - 1].legs.back().role == Role::LongF;
            if (ri > 0 && !rm.junction && !typedAt(L, r.route, r.legs.front().from) && !groupGoesOnHere &&
                (opening == Role::Plain || ((opening == Role::ShortB || longSplit) && L.typedOrthometric() == 0)) &&
                (longSplit || earlierHeight(M, r.legs.front().from)) && pick(1, 100) <= 35 &&
                !givenAnywhere(L, r.legs.front().from)) {
                L.typed.push_back({r.route, r.legs.front().from, rm.height.at(r.legs.front().from) + off()});
                L.shapes.insert(opening == Role::Plain    ? "typed start on an earlier route's benchmark"
                                : opening == Role::ShortB ? "typed start on a pair's common start, its first leg ending the route before"
                                                          : "typed start on a long pair's backward mark, its first leg ending the route before");
            }
            // A height typed on a junction's start, a few units off where the route before ends:
            // the benchmark's known height, on which the route before then ends.
            // (Not where the route before has a height given at its end: two heights for one
            // benchmark, which the computation names; not for two round trips, whose route
            // numbers of one group go on from each other.)
            if (ri > 0 && rm.junction && L.kind != "1" && L.previous == Previous::None &&
                !typedAt(L, L.routes[ri - 1].route, M.routes[ri - 1].last) &&
                !typedAt(L, r.route, r.legs.front().from) && pick(1, 100) <= 25 &&
                !givenAnywhere(L, r.legs.front().from)) {
                L.typed.push_back({r.route, r.legs.front().from, M.routes[ri - 1].end + off()});
                L.shapes.insert("typed start at a junction");
            }
            // A height given inside a route on a pair's benchmark the route goes on from (a short
            // pair's backward benchmark, a long pair's benchmark reached twice).
            if (L.previous == Previous::None && pick(1, 100) <= 15) {
                std::vector<std::string> onPairs;
                // (Not a pair whose first leg ended the route before: its height is that route's end.)
                for (std::size_t k = 1; k + 1 < r.legs.size(); ++k) {
                    const Leg &l = r.legs[k], &next = r.legs[k + 1];
                    if ((l.role == Role::ShortB || l.role == Role::LongB) && next.from == l.to &&
                        (next.role == Role::Plain || next.role == Role::LongIn) && !typedAt(L, r.route, l.to) &&
                        !givenAnywhere(L, l.to))
                        onPairs.push_back(l.to);
                }
                if (!onPairs.empty()) {
                    const std::string& b = onPairs[static_cast<std::size_t>(pick(0, static_cast<int>(onPairs.size()) - 1))];
                    L.typed.push_back({r.route, b, rm.height.at(b) + off()});
                    L.shapes.insert("given height inside a route on a pair's benchmark");
                }
            }
            if (pick(1, 100) <= 15) {
                std::vector<std::string> inside;
                for (std::size_t k = 0; k + 1 < r.legs.size(); ++k) {
                    const Leg &l = r.legs[k], &next = r.legs[k + 1];
                    if (l.role == Role::Plain && next.from == l.to &&
                        (next.role == Role::Plain || next.role == Role::LongIn) && !typedAt(L, r.route, l.to) &&
                        !givenAnywhere(L, l.to))
                        inside.push_back(l.to);
                }
                if (!inside.empty()) {
                    const std::string& b = inside[static_cast<std::size_t>(pick(0, static_cast<int>(inside.size()) - 1))];
                    L.typed.push_back({r.route, b, rm.height.at(b) + off()});
                    L.shapes.insert("given height inside a route");
                }
            }
        }
    }

    // A chain of junctions whose only known height is typed on a later junction's start: the
    // first route's typed start taken away, a height typed on the start of route j (routes 2 to j
    // each starting where the route before ends, no other height given on them), and, at times,
    // the last route closing the loop on the first route's start.
    void typedChainStart(Layout& L) {
        if (L.kind == "1" || L.previous != Previous::None || L.routes.size() < 2 || pick(1, 100) > 20)
            return;
        const Route& first = L.routes.front();
        const Role opening = first.legs.front().role;
        if (opening != Role::Plain && opening != Role::ShortF && opening != Role::LongIn) return;
        std::size_t j = 1;
        while (j < L.routes.size() && L.routes[j].legs.front().role == Role::Plain &&
               L.routes[j].legs.front().from == L.routes[j - 1].legs.back().to && pick(1, 100) <= 50 + 50 * (j == 1))
            ++j;
        --j;  // the junction typed: route j (0-based), every route before it a link of the chain
        if (j == 0 || L.routes[j].legs.front().from != L.routes[j - 1].legs.back().to) return;
        const std::string firstBench = first.legs.front().from;
        for (const TypedHeight& t : L.typed) {
            bool onChain = false;
            for (std::size_t k = 0; k < j; ++k) onChain = onChain || t.route == L.routes[k].route;
            if (onChain && !(t.route == first.route && t.bench == firstBench)) return;
            if (t.route == L.routes[j].route && t.bench == L.routes[j].legs.front().from) return;
        }
        if (givenAnywhere(L, L.routes[j].legs.front().from)) return;
        // At times one link of the chain a branch: a route starting on a benchmark inside an
        // earlier link (not where the link before it ends), the typed junction the last route,
        // which closes the loop on the first route's start (the start then given by that route).
        bool branch = false;
        if (j >= 2 && j + 1 == L.routes.size() && L.routes[j].legs.back().role == Role::Plain &&
            !typedAt(L, L.routes[j].route, L.routes[j].legs.back().to) && pick(1, 100) <= 50) {
            const std::size_t k = static_cast<std::size_t>(pick(1, static_cast<int>(j) - 1));
            std::vector<std::string> inner;
            for (std::size_t m = 0; m < k; ++m)
                for (const Leg& l : L.routes[m].legs)
                    if (l.role == Role::Plain && l.to != L.routes[k - 1].legs.back().to && l.to != firstBench)
                        inner.push_back(l.to);
            if (!inner.empty()) {
                L.routes[k].legs.front().from = inner[static_cast<std::size_t>(pick(0, static_cast<int>(inner.size()) - 1))];
                branch = true;
                L.shapes.insert("a branch route in a loop whose only known height is typed on a later junction's start");
            }
        }
        const Model before = modelOf(L);
        std::erase_if(L.typed, [&](const TypedHeight& t) { return t.route == first.route && t.bench == firstBench; });
        const Units off = static_cast<Units>(pick(1, 9) * (pick(0, 1) ? 1 : -1)) * L.unit();
        L.typed.push_back({L.routes[j].route, L.routes[j].legs.front().from, before.routes[j - 1].end + off});
        L.shapes.insert("the only known height typed on a later junction's start");
        // The loop closed: the last route's last leg ends on the first route's start.
        Route& last = L.routes.back();
        if (L.routes.size() - 1 >= j && last.legs.back().role == Role::Plain && !typedAt(L, last.route, last.legs.back().to) &&
            (branch || pick(1, 100) <= 50)) {
            last.legs.back().to = firstBench;
            L.shapes.insert("a loop back to the first route's start");
        }
    }

    // Two round trips: a height typed at a group's joint (a later route number opening on the
    // benchmark the number before ends on), a few units off where the levelling reaches it; at
    // times the group's only known height, the typed start of its first number taken away (the
    // group's start then counted back from the joint).
    void typedGroupJoint(Layout& L) {
        if (L.kind != "1" || L.previous != Previous::None || pick(1, 100) > 30) return;
        std::vector<std::size_t> joints;
        for (std::size_t ri = 1; ri < L.routes.size(); ++ri) {
            const Route &a = L.routes[ri - 1], &b = L.routes[ri];
            if (groupOf(L, a.route) == groupOf(L, b.route) && a.legs.back().role == Role::Plain &&
                b.legs.front().role == Role::Plain && b.legs.front().from == a.legs.back().to &&
                !typedAt(L, a.route, a.legs.back().to) && !typedAt(L, b.route, b.legs.front().from))
                joints.push_back(ri);
        }
        if (joints.empty()) return;
        const std::size_t ri = joints[static_cast<std::size_t>(pick(0, static_cast<int>(joints.size()) - 1))];
        const Model M = modelOf(L);
        const Units off = static_cast<Units>(pick(1, 9) * (pick(0, 1) ? 1 : -1)) * L.unit();
        // The group's first number: the routes of the group right before the joint.
        std::size_t g0 = ri - 1;
        while (g0 > 0 && groupOf(L, L.routes[g0 - 1].route) == groupOf(L, L.routes[ri].route)) --g0;
        const std::string start = L.routes[g0].legs.front().from;
        bool only = pick(1, 100) <= 50 && L.routes[g0].legs.front().role == Role::Plain &&
                    typedAt(L, L.routes[g0].route, start) && (g0 == 0 || L.routes[g0 - 1].legs.back().to != start);
        // (Its start typed, not given by an earlier route; no other height typed on the group
        // before the joint.)
        for (std::size_t m = 0; m < g0 && only; ++m)
            for (const Leg& l : L.routes[m].legs) only = only && l.to != start && l.from != start;
        for (const TypedHeight& t : L.typed)
            for (std::size_t m = g0; m < ri && only; ++m)
                if (t.route == L.routes[m].route && !(m == g0 && t.bench == start)) only = false;
        // (Where the levelling reaches the joint: the group's one height there before it is typed.)
        const std::string& joint = L.routes[ri].legs.front().from;
        L.typed.push_back({L.routes[ri].route, joint, M.routes[ri - 1].height.at(joint) + off});
        L.shapes.insert("typed height at a two round trips group's joint");
        if (only) {
            std::erase_if(L.typed, [&](const TypedHeight& t) { return t.route == L.routes[g0].route && t.bench == start; });
            L.shapes.insert("the only known height of a two round trips group typed at its joint");
        }
    }

    // A typed start on a benchmark that only a later route reaches, typed a few units off where
    // that route puts it: the later route's last leg ends on it.
    void typedStartOffLater(Layout& L) {
        if (L.kind == "1" || L.routes.size() < 2 || pick(1, 100) > 15) return;
        for (std::size_t u = 0; u + 1 < L.routes.size(); ++u) {
            const Route& r = L.routes[u];
            const std::string& bench = r.legs.front().from;
            const TypedHeight* t = typedAt(L, r.route, bench);
            if (!t || r.legs.front().role != Role::Plain || (u > 0 && L.routes[u - 1].legs.back().to == bench)) continue;
            bool met = false;  // reached by another route already
            for (std::size_t m = 0; m < L.routes.size(); ++m)
                for (const Leg& l : L.routes[m].legs)
                    met = met || (m != u && (l.from == bench || l.to == bench)) || (m == u && l.to == bench);
            if (met) continue;
            // The later route: the last, ending on a plain leg with no height given there.
            Route& v = L.routes.back();
            if (v.legs.back().role != Role::Plain || typedAt(L, v.route, v.legs.back().to)) return;
            v.legs.back().to = bench;
            const Model M = modelOf(L);
            const Units off = static_cast<Units>(pick(1, 9) * (pick(0, 1) ? 1 : -1)) * L.unit();
            const RouteModel& later = M.routes.back();
            for (TypedHeight& h : L.typed)
                if (h.route == r.route && h.bench == bench) h.height = later.end + off;
            L.shapes.insert("typed start on a benchmark a later route reaches, off that route's height");
            return;
        }
    }

    // Benchmarks new since the previous survey, where the data kind carries previous dates:
    // each a benchmark reached and left by plain legs of its route, met nowhere else, with no
    // height typed; some of them one after another.
    void chooseNewPoints(Layout& L) {
        if (L.previous != Previous::Equal || !(L.kind == "0" || L.kind == "3" || L.kind == "4")) return;
        if (pick(1, 100) > 50) return;
        std::map<std::string, int> met;
        for (const Route& r : L.routes)
            for (const Leg& l : r.legs) ++met[l.from], ++met[l.to];
        for (const Route& r : L.routes)
            for (std::size_t k = 0; k + 1 < r.legs.size(); ++k) {
                const Leg &l = r.legs[k], &next = r.legs[k + 1];
                if (l.role != Role::Plain || next.role != Role::Plain || next.from != l.to || met[l.to] != 2 ||
                    typedAt(L, r.route, l.to) || pick(1, 3) != 1)
                    continue;
                L.newPoints.insert(l.to);
            }
        if (L.newPoints.empty()) return;
        L.previous = Previous::NewPoints;
        L.shapes.insert("benchmark new since the previous survey");
    }

    // A correction exactly half a tenth of a millimetre is rounded by a rule the decimal
    // and the binary readings of the same text may not share: those rod constants are moved.
    void avoidHalves(Layout& L) {
        for (int tries = 0; tries < 400; ++tries) {
            bool half = false;
            for (const Route& r : L.routes)
                for (const Leg& l : r.legs) {
                    const Units sum = std::llabs(l.run1) + (L.kind == "3" ? std::llabs(l.run1) : std::llabs(l.run2));
                    const Units k = static_cast<Units>(intervalTemperature(L, l) - 20) * L.coef + L.constant;
                    if (std::llabs(k * sum) % 2000000 == 1000000) half = true;
                    // Grade 2: the corrected mean itself at a half millimetre.
                    if (L.grade != 1) {
                        const Units m = (sum + 10) / 20 * 10;
                        if (std::llabs(m + roundHalfAway(k * sum, 2000000)) % 10 == 5) half = true;
                    }
                }
            if (!half) return;
            ++L.constant;
        }
    }
};

inline std::string Layout::describe() const {
    std::string s = "seed " + std::to_string(seed) + ", kind " + kind + ", grade " + std::to_string(grade) +
                    (temperatures ? ", temperatures" : ", no temperatures") + ", rods " + std::to_string(coef) + "/" +
                    std::to_string(constant) + (previous == Previous::None ? ", no previous survey"
                     : previous == Previous::Equal ? ", previous = this"
                                                   : ", previous = this without the new points") +
                    (orthometric ? ", orthometric " + std::to_string(orthometric) + " on the first interval" : "");
    for (const Route& r : routes) {
        s += "\n  route " + r.route + ":";
        for (const Leg& l : r.legs)
            s += " " + l.from + "→" + l.to + "(" + fixed4(l.run1) + "/" + fixed4(l.run2) + ")";
    }
    for (const TypedHeight& t : typed) s += "\n  typed " + t.route + " " + t.bench + " " + fixed4(t.height);
    for (const std::string& b : newPoints) s += "\n  new since the previous survey " + b;
    return s;
}

}  // namespace heights
