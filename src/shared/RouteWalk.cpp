// The one walk of the routes of a levelling (see RouteWalk.h).

#include "shared/RouteWalk.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace routewalk {

namespace {

using Units = long long;  // 0.0001 m

Units units(double x) { return std::llround(x * 10000); }
double metres(Units u) { return static_cast<double>(u) / 10000; }
Units floorDiv(Units a, Units b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The leading decimal number of a text; none when the text is blank or starts with no number.
std::optional<double> number(std::string_view s) {
    s = trimmed(s);
    if (s.empty()) return std::nullopt;
    std::string buf;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') buf += s[i++];
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') buf += s[i++], digits = true;
    if (i < s.size() && s[i] == '.') {
        buf += s[i++];
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') buf += s[i++], digits = true;
    }
    if (!digits) return std::nullopt;
    if (buf[0] == '-' || buf[0] == '+') {
        if (buf.size() > 1 && buf[1] == '.') buf.insert(1, "0");
    } else if (buf[0] == '.') {
        buf.insert(0, "0");
    }
    double v = 0;
    const char* b = buf.data() + (buf[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(b, buf.data() + buf.size(), v);
    if (r.ec != std::errc()) return std::nullopt;
    return v;
}

bool endsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }
std::string stem(const std::string& s) { return s.substr(0, s.size() - 1); }

}  // namespace

// A height the office gave a benchmark on row `at` inside its route: it belongs to the benchmark,
// and a route leaving the benchmark starts at it in every reader, whatever the reader does inside
// the route it was given in (going through it, or starting again there). Not a route's start or
// end (their own rules), a pair's leg, a row marked "-2", nor a height the levelling carried.
bool givenInside(const std::vector<Row>& rows, const std::vector<Point>& points, const Options& opt, std::size_t at) {
    const Row& row = rows[at];
    const Point& p = points[at];
    return opt.givenEnds && !p.routeStart && !p.routeEnd && p.role == Role::Plain && row.own && *row.own != 0 &&
           row.flag != "-2" && !row.carried && row.source != Row::Source::Carried;
}

bool typedAtJunction(const std::vector<Row>& rows, const Options& opt, std::size_t end) {
    if (end + 1 >= rows.size()) return false;
    const Row &last = rows[end], &start = rows[end + 1];
    if (start.route == last.route || start.bench != last.bench) return false;
    if (!last.own || !start.own || *start.own == 0 || (!opt.readCarried && start.carried)) return false;
    return last.source == Row::Source::Carried && start.source == Row::Source::Given &&
           units(*last.own) == units(*start.own);
}

double sum4(double a, double b) { return metres(units(a) + units(b)); }

double meanOf(double a, double b, int grade) {
    const Units s = units(a) + units(b);  // twice the mean
    if (grade <= 1) return metres(floorDiv(s + 1, 2));
    return metres(floorDiv(s + 10, 20) * 10);
}

std::vector<std::size_t> pairFirstLegs(const Walk& walk) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i + 2 < walk.size(); ++i) {
        const bool shortPair = walk[i + 1].role == Role::ShortF && walk[i + 2].role == Role::ShortRoot;
        const bool longPair = walk[i].role == Role::LongF && walk[i + 2].role == Role::LongB;
        if (shortPair || longPair) out.push_back(i);
    }
    return out;
}

double legsMean(double a, double b) { return static_cast<double>(floorDiv(units(a) + units(b) + 10000, 20000)); }

Row Row::stored(std::string route, std::string_view bench, std::string_view date, std::string_view chusu,
                std::string_view distance, std::string_view height, std::string_view flag,
                std::string_view source) {
    Row r;
    r.source = sourceOf(source);
    r.route = std::move(route);
    r.bench = std::string(trimmed(bench));
    r.dated = !trimmed(date).empty();
    r.diff = number(chusu);
    r.distance = number(distance).value_or(0);
    r.own = number(height);
    r.flag = std::string(trimmed(flag));
    return r;
}

Row::Source Row::sourceOf(std::string_view stored) {
    const std::string_view t = trimmed(stored);
    if (t == "1") return Source::Given;
    if (t == "2") return Source::Carried;
    return Source::Unknown;
}

Walk::Walk(const std::vector<Row>& rows, const Options& opt) {
    std::vector<LaterStart> later;
    build(rows, opt, later);
    chainBack(rows, opt, later);
    if (!laterStarts(opt)) return;
    bool unknown = false;
    for (const Route& route : routes_) unknown = unknown || route.startUnknown;
    if (!unknown) return;
    // The rows of each benchmark, made once.
    std::unordered_map<std::string_view, std::vector<std::size_t>> rowsOf;
    for (std::size_t r = 0; r < rows.size(); ++r) rowsOf[rows[r].bench].push_back(r);
    // Each pass gives the starts nothing before gave the height a later route gives their
    // benchmark, where that route stands on a known height; a start so given may ground the
    // routes going on from it, so passes go on until none is added (at most one per route).
    for (std::size_t pass = 0; pass < routes_.size(); ++pass) {
        const std::vector<bool> known = grounded(later);
        const std::size_t before = later.size();
        for (const Route& route : routes_) {
            if (!route.startUnknown) continue;
            const std::string& bench = rows[route.first].bench;
            std::optional<std::size_t> at;  // the first later row of a known route with the benchmark
            // (A backward benchmark's forward twin only where no such route has the benchmark
            // itself, as a start on an earlier route's benchmark takes it.)
            for (const std::string& name : {bench, endsWith(bench, 'B') ? stem(bench) + "F" : std::string()}) {
                if (at) break;
                const auto it = name.empty() ? rowsOf.end() : rowsOf.find(name);
                if (it == rowsOf.end()) continue;
                for (const std::size_t r : it->second)
                    if (r > route.last && known[points_[r].route] && (!at || r < *at)) {
                        at = r;
                        break;
                    }
            }
            if (!at) continue;
            // (The benchmark's last row in that route, as from an earlier route.)
            const std::size_t in = points_[*at].route;
            const std::string& name = rows[*at].bench;
            for (const std::size_t r : rowsOf[name])
                if (r > *at && r <= routes_[in].last) at = r;
            const Point& q = points_[*at];
            const std::optional<double> h =
                q.routeEnd ? routes_[q.route].end : givenInside(rows, points_, opt, *at) ? rows[*at].own : q.height;
            if (h) later.push_back({route.first, *at, h});
        }
        // (Only where no later route gives a start's own benchmark: a start counted back from a
        // height the routes give another benchmark of its chain.)
        if (later.size() == before && !chainAnywhere(rows, opt, later, rowsOf)) break;
        build(rows, opt, later);
    }
    chainAnywhere(rows, opt, later, rowsOf, true);
}

bool Walk::chainAnywhere(const std::vector<Row>& rows, const Options& opt, std::vector<LaterStart>& later,
                         const std::unordered_map<std::string_view, std::vector<std::size_t>>& rowsOf, bool mark) {
    // A start nothing gave heads a chain: the routes whose heights hang on it (itself; a route
    // going on from the end of one of them, at the next route number or any other, whose start
    // nothing else gives; a route leaving one of their benchmarks likewise, its first benchmark
    // included). The first known height the routes give a benchmark of the chain, on a row outside
    // it (a route's start typed or given there, a route standing on a known height, a height given
    // on its row), or a height typed at a joint inside it, counts the head back: the head stands
    // where the chain then reaches that height. Nothing counts back from a given end, and a height
    // given after a section end cuts the rows after it off the chain (as for a chain of junctions).
    // The chain is walked as the levelling walks it, through heights given inside its routes.
    const Walk* through = this;
    Walk throughWalk;
    if (givenRestarts(opt.family)) {
        Options o = opt;
        o.family = throughGiven(opt.family);
        throughWalk.build(rows, o, later);
        through = &throughWalk;
    }
    const std::vector<Route>& chainRoutes = through->routes_;
    const std::vector<bool> known = grounded(later);
    auto ownGiven = [&](std::size_t r) {
        return rows[r].own && *rows[r].own != 0 && (opt.readCarried || !rows[r].carried) &&
               rows[r].source != Row::Source::Carried && rows[r].flag != "-2";
    };
    std::vector<LaterStart> found;
    std::vector<std::size_t> inChain(routes_.size(), routes_.size());  // the head each route hangs on
    for (std::size_t k = 0; k < routes_.size(); ++k) {
        if (!routes_[k].startUnknown || !chainRoutes[k].start || inChain[k] != routes_.size()) continue;
        std::vector<std::size_t> chain{k};
        inChain[k] = k;
        std::optional<LaterStart> back;
        auto counted = [&](std::size_t from, double reached, double height) {
            back = LaterStart{routes_[k].first, from, metres(units(*chainRoutes[k].start) + units(height) - units(reached)), true};
        };
        for (std::size_t c = 0; c < chain.size() && !back; ++c) {
            const std::size_t j = chain[c];
            const Route& route = chainRoutes[j];
            const std::size_t last = route.last;
            const bool givenEnd = opt.givenEnds && ownGiven(last) && !rows[last].goesOn;
            for (std::size_t r = route.first; r <= last && !back; ++r) {
                if (!mark && r > route.first && ownGiven(r) && !rows[r - 1].dated && r != last) break;
                if (route.typedJoint == r) {
                    if (route.jointReached && rows[r].own) counted(r, *route.jointReached, *rows[r].own);
                    break;
                }
                if (!mark && r == last && givenEnd) break;
                const std::optional<double> reached =
                    r == last ? route.closedEnd : through->points_[r].height;
                const std::string& bench = rows[r].bench;
                for (const std::string& name : {bench, endsWith(bench, 'B') ? stem(bench) + "F" : std::string()}) {
                    if (back || name.empty()) continue;
                    const auto it = rowsOf.find(name);
                    if (it == rowsOf.end()) continue;
                    for (const std::size_t q : it->second) {
                        const std::size_t m = points_[q].route;
                        if (inChain[m] == k) continue;
                        const Route& other = routes_[m];
                        if (q == other.first && inChain[m] == routes_.size()) {
                            // A route going on from this row with no start of its own hangs on the chain.
                            const bool fromHere =
                                !other.typedStart &&
                                ((other.junction && m == j + 1 && r == last) ||
                                 (other.startFrom && *other.startFrom < q && points_[*other.startFrom].route == j));
                            if (fromHere) {
                                inChain[m] = k;
                                chain.push_back(m);
                                continue;
                            }
                        }
                        // (A start whose height comes from the route before or an earlier row, its own
                        // where that puts it, gives no height of its own.)
                        if (q == other.first && !known[m] && (other.junction ? !other.typedStart : other.startFrom.has_value()))
                            continue;
                        std::optional<double> h;
                        if (known[m]) h = points_[q].routeEnd ? other.end : ownGiven(q) && !points_[q].routeStart ? rows[q].own : points_[q].height;
                        else if (ownGiven(q)) h = rows[q].own;
                        if (h && (reached || mark)) {
                            counted(q, reached.value_or(0), *h);
                            break;
                        }
                    }
                }
            }
        }
        if (back && mark) routes_[k].heightElsewhere = true;
        else if (back) found.push_back(*back);
    }
    later.insert(later.end(), found.begin(), found.end());
    return !found.empty();
}

void Walk::chainBack(const std::vector<Row>& rows, const Options& opt, std::vector<LaterStart>& later) {
    // A start nothing gave, at the head of a chain of junctions that reaches a start whose height
    // was typed (with no known height given on the way): the start stands where the chain back
    // from that height puts it, so that the route before the typed start ends on it.
    // (`joint`: from a height typed at a joint of route `typed`; else from one typed on its
    // junction start. `saved`: that start's height stands on the route before's end as well,
    // where the levelling saved it, and the route before reached the benchmark at `reached`.)
    struct Back {
        std::size_t route, typed;
        bool joint = false;
        bool saved = false;
        std::size_t row = 0;  // the row of the typed height
    };
    std::vector<Back> backs;
    // (A height given inside a route after a section end breaks the chain: the heights after it
    // no longer hang on the start. One given after an observed interval does not: the levelling
    // goes through it, and a reader that starts again there counts back as the levelling does.)
    auto restarts = [&](std::size_t from, std::size_t to) {
        for (std::size_t r = from + 1; r < to; ++r)
            if (rows[r].own && *rows[r].own != 0 && (opt.readCarried || !rows[r].carried) && !rows[r - 1].dated)
                return true;
        return false;
    };
    // (The chain is the levelling's: a reader that starts again at a height given inside the
    // chain's routes finds its typed height where the levelling's walk, going through the given
    // height, meets it; starting again there, it may reach the typed height exactly and see none.)
    const std::vector<Route>* chainRoutes = &routes_;
    Walk levelled;
    if (givenRestarts(opt.family)) {
        bool unknown = false;
        for (const Route& route : routes_) unknown = unknown || route.startUnknown;
        if (unknown) {
            Options o = opt;
            o.family = throughGiven(opt.family);
            levelled.build(rows, o, later);
            chainRoutes = &levelled.routes_;
        }
    }
    const std::vector<Route>& chain = *chainRoutes;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        if (!chain[k].startUnknown) continue;
        for (std::size_t j = k; j < chain.size(); ++j) {
            // A height typed at a joint of the route (kind-1 route numbers of one group).
            if (chain[j].typedJoint) {
                if (!restarts(chain[j].first, *chain[j].typedJoint))
                    backs.push_back({k, j, true, false, *chain[j].typedJoint});
                break;
            }
            if (j + 1 >= chain.size() || !chain[j + 1].junction) break;
            if (chain[j + 1].typedStart) {
                backs.push_back({k, j + 1, false, false, chain[j + 1].first});
                break;
            }
            const Row& end = rows[chain[j].last];
            if (opt.givenEnds && end.own && *end.own != 0 && !end.goesOn) {
                // A height given at the route's end stops the chain: nothing counts back from a
                // given end. The levelling saves a height typed on the next route's junction start
                // on this end as well, recorded as carried there: the chain goes back from that
                // typed start, in every reader as in the levelling.
                if (typedAtJunction(rows, opt, chain[j].last))
                    backs.push_back({k, j + 1, false, true, chain[j + 1].first});
                break;
            }
        }
    }
    if (backs.empty()) return;
    const std::size_t before = later.size();
    // (Starts left blank are walked once from 0 to find where the chain reaches.)
    bool blank = false;
    for (const Back& b : backs) blank = blank || !routes_[b.route].start;
    if (blank) {
        for (const Back& b : backs)
            if (!routes_[b.route].start) later.push_back({routes_[b.route].first, routes_[b.typed].first, 0.0});
        build(rows, opt, later);
    }
    // The chain back counts the start from where the chain reaches the typed height going through
    // the heights given inside its routes, as the levelling does: a reader that starts again at
    // such a height (by family, *6) still starts the chain's head where the levelling does, and
    // the height given holds only from its own row on. (Its rows walked once more, through them,
    // only where one stands on the way.)
    const Walk* through = this;
    Walk throughWalk;
    if (givenRestarts(opt.family)) {
        bool given = false;
        for (const Back& b : backs) {
            for (std::size_t r = routes_[b.route].first + 1; r < b.row && !given; ++r)
                given = !points_[r].routeStart && !points_[r].routeEnd && rows[r].own && *rows[r].own != 0 &&
                        (opt.readCarried || !rows[r].carried) && rows[r].flag != "-2";
        }
        if (given) {
            Options o = opt;
            o.family = throughGiven(opt.family);
            throughWalk.build(rows, o, later);
            through = &throughWalk;
        }
    }
    std::vector<LaterStart> found;
    for (const Back& b : backs) {
        const Route& head = through->routes_[b.route];
        const Route& at = through->routes_[b.typed];
        // From a typed joint: where the route reached it before (the typed height itself where
        // the walk reaches it there); from a typed junction start: where the route before closed
        // (where it reached its end, the typed height saved there aside).
        const std::size_t typedRow = b.row;
        const std::optional<double> reached =
            b.joint    ? (at.typedJoint == typedRow ? at.jointReached : rows[typedRow].own)
            : b.saved ? through->points_[through->routes_[b.typed - 1].last].reached
                      : through->routes_[b.typed - 1].closedEnd;
        const std::optional<double>& own = rows[typedRow].own;
        if (!head.start || !reached || !own) continue;
        found.push_back({head.first, typedRow, metres(units(*head.start) + units(*own) - units(*reached)), true});
    }
    later.resize(before);
    later.insert(later.end(), found.begin(), found.end());
    if (blank || !found.empty()) build(rows, opt, later);
}

std::vector<bool> Walk::grounded(const std::vector<LaterStart>& later) const {
    std::vector<bool> given(points_.size(), false);
    for (const LaterStart& s : later) given[s.row] = true;
    std::vector<bool> known(routes_.size(), false);
    for (std::size_t k = 0; k < routes_.size(); ++k) {
        const Route& route = routes_[k];
        if (given[route.first]) known[k] = true;
        else if (route.startUnknown) known[k] = false;
        // (A junction whose start holds a height typed there is known whatever the route before.)
        else if (route.junction) known[k] = route.typedStart || (k > 0 && known[k - 1]);
        else if (route.startFrom) known[k] = *route.startFrom < route.first && known[points_[*route.startFrom].route];
        else known[k] = true;  // a known height of its own
    }
    return known;
}

void Walk::build(const std::vector<Row>& rows, const Options& opt, const std::vector<LaterStart>& later) {
    const std::size_t n = rows.size();
    points_.assign(n, Point{});
    routes_.clear();
    benches_.clear();
    // The starts given from later rows, by their row.
    std::unordered_map<std::size_t, const LaterStart*> laterAt;
    for (const LaterStart& s : later) laterAt.emplace(s.row, &s);
    // The benchmarks seen before in the current route: the last row of each, indexed only when
    // a section end asks for one (a route without one never builds it).
    std::unordered_map<std::string_view, std::size_t> seen;
    std::size_t indexed = 0;  // rows before this one of the route are in `seen`
    auto seenBefore = [&](std::size_t r, std::string_view name) -> const Point* {
        for (; indexed < r; ++indexed) seen[rows[indexed].bench] = indexed;
        const auto it = seen.find(name);
        return it == seen.end() ? nullptr : &points_[it->second];
    };
    // The benchmarks of the routes before the current one: the last row of each, indexed only
    // when a route start that is no junction asks, in one open-addressed table (row + 1, 0 for
    // a free slot) made once for the whole walk: no allocation per row.
    std::vector<std::size_t> earlier;
    std::size_t earlierIndexed = 0;
    const std::hash<std::string_view> hashOf;
    auto slotOf = [&](std::string_view name) -> std::size_t& {
        const std::size_t mask = earlier.size() - 1;
        for (std::size_t k = hashOf(name) & mask;; k = (k + 1) & mask)
            if (earlier[k] == 0 || rows[earlier[k] - 1].bench == name) return earlier[k];
    };
    auto earlierRow = [&](std::size_t r, std::string_view name) -> std::optional<std::size_t> {
        if (earlier.empty()) {
            std::size_t size = 16;
            while (size < 2 * n) size *= 2;
            earlier.assign(size, 0);
        }
        for (; earlierIndexed < r; ++earlierIndexed) slotOf(rows[earlierIndexed].bench) = earlierIndexed + 1;
        const std::size_t at = slotOf(name);
        if (at == 0 || !points_[at - 1].height) return std::nullopt;
        return at - 1;
    };
    // The row of an earlier route that gives a benchmark a height (a backward benchmark "xB": its
    // forward twin "xF"), and the height it gives it (an earlier route's end: where that route
    // ends, a given height included).
    auto earlierAt = [&](std::size_t r, const std::string& name) {
        std::optional<std::size_t> from = earlierRow(r, name);
        if (!from && endsWith(name, 'B')) from = earlierRow(r, stem(name) + "F");
        return from;
    };
    auto heightAt = [&](std::size_t at) {
        if (points_[at].routeEnd) return routes_[points_[at].route].end;
        return givenInside(rows, points_, opt, at) ? rows[at].own : points_[at].height;
    };
    auto plus = [](const std::optional<double>& h, const std::optional<double>& d) -> std::optional<double> {
        if (!h || !d) return std::nullopt;
        return sum4(*h, *d);
    };
    auto mean = [&](const std::optional<double>& a, const std::optional<double>& b) -> std::optional<double> {
        if (!a || !b) return std::nullopt;
        return meanOf(*a, *b, opt.grade);
    };

    // A height of 0 of its own stands for a blank (the levelling's loader writes it there). (A
    // start the reader carried counts only where asked.)
    auto ownAt = [&](std::size_t r) { return rows[r].own && (opt.readCarried || !rows[r].carried); };
    auto givenAt = [&](std::size_t r) { return ownAt(r) && *rows[r].own != 0; };
    // The route ends at row `last`: a known height given for its last benchmark holds there
    // (the benchmark's height, whatever the levelling reaches), and a route going on from it
    // starts at it. A benchmark observed twice still shows its legs' estimates; where the
    // levelling reached the end is kept for a closure on the known height.
    auto closeRoute = [&](std::size_t last) {
        Route& route = routes_.back();
        route.last = last;
        Point& p = points_[last];
        p.reached = p.role == Role::Plain || p.role == Role::LongMean ? p.height : p.mean ? p.mean : p.height;
        if (opt.givenEnds && givenAt(last) && !rows[last].goesOn &&
            (opt.givenPairEnds || p.role == Role::Plain || p.role == Role::LongMean)) {
            p.height = rows[last].own;
            if (p.role == Role::Plain) p.shown = p.height;
        }
        route.end = route.closedEnd = p.height;
        p.routeEnd = true;
    };

    // Whether the own start height `own` of row `r` was carried there: as the saved results record
    // it (of the stored height, not of one the reader carried there); without a record, whether it is where the walk without restarts at given heights puts
    // the earlier row `at` (that walk made once, when first asked); at a junction (`atEnd`), where
    // that walk ends the route before, a height typed on this start aside.
    std::unique_ptr<Walk> levelled;
    auto carriedThere = [&](std::size_t r, std::size_t at, double own, bool atEnd = false) {
        // (A height the reader carried there itself replaced the one the record is of.)
        if (rows[r].source != Row::Source::Unknown && !rows[r].carried) return rows[r].source == Row::Source::Carried;
        if (!levelled) {
            // (The levelling's own walk: through given heights, stored starts read as they
            // stand, from later routes where this walk takes them so.)
            Options plain = opt;
            plain.family = laterStarts(opt) ? Family::Levelling : Family::Variation;
            plain.laterCarried = false;
            plain.readCarried = false;
            levelled = std::make_unique<Walk>(rows, plain);
        }
        const Point& q = levelled->points_[at];
        const Route& in = levelled->routes_[q.route];
        const std::optional<double> h = atEnd ? in.closedEnd : q.routeEnd ? in.end : q.height;
        return h && units(*h) == units(own);
    };

    // A long pair's mean row taking the height given for its benchmark (Corrections).
    bool givenMean = false;
    // The rows marked "-2" of the route waiting for their mean (markedMeans).
    std::size_t marked[2] = {0, 0};
    int markedCount = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const Row& row = rows[r];
        Point& p = points_[r];
        const bool start = r == 0 || row.route != rows[r - 1].route;
        if (start) markedCount = 0;
        const bool afterFirstMarked = opt.markedMeans && opt.ownAfterMarked && !start && markedCount == 1 &&
                                      marked[0] == r - 1;
        if (start) {
            if (!routes_.empty()) closeRoute(r - 1);
            Route route;
            route.first = route.last = r;
            route.key = row.route;
            route.junction = r > 0 && row.bench == rows[r - 1].bench;
            routes_.push_back(std::move(route));
            seen.clear();
            indexed = r;
            p.routeStart = true;
            p.junction = routes_.back().junction;
            if (p.junction) {
                Route& prev = routes_[routes_.size() - 2];
                p.height = prev.end;
                // A height typed on the start (not where the route before ends, nor, for a reader
                // of carried starts, where the levelling ended it) is the benchmark's known
                // height: the route before ends on it, where its closure reads the misclosure.
                // (A start the reader carried there itself, from more than this walk sees, holds as
                // well.)
                const bool readerOwn = row.carried && opt.readCarried && row.own && *row.own != 0;
                // (The levelling's walk, which lists routes by number: the results it saves carry
                // such a height on the route before's last row too, where every reader's given
                // end takes it.)
                const bool typedOwn = opt.givenEnds && laterStarts(opt) && givenAt(r) &&
                                      !rows[r - 1].goesOn;
                if ((typedOwn || readerOwn) && !(prev.end && units(*prev.end) == units(*row.own)) &&
                    !(typedOwn && !readerOwn && carriedStarts(opt.family) && carriedThere(r, r - 1, *row.own, true))) {
                    Point& q = points_[prev.last];
                    q.height = row.own;
                    if (q.role == Role::Plain) q.shown = q.height;
                    prev.end = row.own;
                    p.height = row.own;
                    routes_.back().typedStart = true;
                }
            } else {
                // A height of 0 of its own stands for a blank (the levelling's loader writes it
                // there): the height an earlier route gives the benchmark comes first.
                const bool given = givenAt(r);
                std::optional<std::size_t> from;
                if (r > 0 && (!given || carriedStarts(opt.family))) from = earlierAt(r, row.bench);
                if (from && given && !carriedThere(r, *from, *row.own)) from.reset();
                const LaterStart* fromLater = nullptr;
                if (!from && !later.empty()) {
                    const auto it = laterAt.find(r);
                    if (it != laterAt.end()) fromLater = it->second;
                }
                if (from) {
                    p.height = heightAt(*from);
                    routes_.back().startFrom = from;
                } else if (fromLater) {
                    p.height = fromLater->height;
                    routes_.back().startFrom = fromLater->from;
                    routes_.back().countedBack = fromLater->back;
                } else {
                    if (ownAt(r)) p.height = row.own;
                    else if (zeroStart(opt.family)) p.height = 0.0;
                    routes_.back().startUnknown = !given;
                }
            }
            routes_.back().start = p.height;
        } else if (points_[r - 1].meanLine) {
            p.height = points_[r - 1].height;
            p.role = Role::LongMean;
            p.givenPair = givenMean;
            givenMean = false;
        } else if (rows[r - 1].dated && row.bench != rows[r - 1].bench && !afterFirstMarked) {
            p.height = plus(points_[r - 1].height, rows[r - 1].diff);
            if (!p.height) p.height = row.own;
        } else {
            // After a section end.
            if (afterFirstMarked && row.own) {
                p.height = row.own;
            } else if (row.bench == rows[r - 1].bench) {
                p.height = points_[r - 1].height;
                p.passed = r - 1;
            } else if (const Point* same = seenBefore(r, row.bench)) {
                p.height = same->height;
                p.passed = static_cast<std::size_t>(same - points_.data());
            } else if (const Point* twin = endsWith(row.bench, 'B') ? seenBefore(r, stem(row.bench) + "F") : nullptr) {
                p.height = twin->height;
                p.passed = static_cast<std::size_t>(twin - points_.data());
            } else if (givenAt(r)) {
                p.height = row.own;
            } else if (const std::optional<std::size_t> from = earlierAt(r, row.bench)) {
                // A benchmark an earlier route gives (a route of two round trips whose next number
                // goes on from a benchmark of another of its numbers): where that route puts it.
                p.height = heightAt(*from);
            } else if (row.own) {
                p.height = row.own;
            } else if (opt.carryAfterBreak) {
                p.height = points_[r - 1].height;
            }
        }
        // A height typed at a joint (the first row of a later route number of a kind-1 group,
        // where the number before ends) is a start height: the benchmark's known height, on which
        // the number before ends and from which the route goes on, whatever the levelling reaches.
        if (!start && row.joint && givenAt(r) && !(p.height && units(*p.height) == units(*row.own))) {
            Route& route = routes_.back();
            if (!route.typedJoint) {
                route.typedJoint = r;
                route.jointReached = p.height;
            }
            // (The row before it too where the number before ended on its own row.)
            if (row.bench == rows[r - 1].bench) {
                Point& q = points_[r - 1];
                q.height = row.own;
                if (q.role == Role::Plain) q.shown = q.height;
            }
            p.height = row.own;
        }
        // (Not on the route's last row where a given end holds: the end keeps where the route
        // reached it, and the given height holds there all the same.)
        const bool givenEnd = opt.givenEnds && !row.goesOn && (r + 1 == n || rows[r + 1].route != row.route);
        if (!start && givenRestarts(opt.family) && row.own && *row.own != 0 && row.flag != "-2" && !givenEnd)
            p.height = row.own;
        if (!start && opt.markedMeans && markedCount == 2) {
            p.height = mean(points_[marked[0]].shown, points_[marked[1]].shown);
            // (Corrections) A height given for the benchmark on this row, or else on one of the
            // two rows, holds: the route goes on from it.
            if (givenRestarts(opt.family)) {
                // (On the route's last row a given end holds all the same; the end keeps where
                // the route reached it.)
                if (givenAt(r)) {
                    if (!givenEnd) p.height = row.own;
                } else if (givenAt(marked[0])) p.height = rows[marked[0]].own;
                else if (givenAt(marked[1])) p.height = rows[marked[1]].own;
                p.givenPair = !givenAt(r) && (givenAt(marked[0]) || givenAt(marked[1]));
            }
            markedCount = 0;
        }
        p.shown = p.height;
        p.route = routes_.size() - 1;
        p.observed = row.dated;
        if (row.dated) {
            p.diff = row.diff;
            p.distance = row.distance;
        }
        if (p.role == Role::LongMean) p.mean = p.height;

        // A pair ending at this row.
        // Its first two rows may end the route before (P, xF | P, xB; xF, X | xB, X).
        const std::size_t first = routes_.back().first;
        const bool across = r == first + 1 && routes_.size() >= 2 && first >= routes_[routes_.size() - 2].first + 2;
        if (r >= first + 3 || across) {
            const std::size_t k = r - 3;
            const Row &a = rows[k], &b = rows[k + 1], &c = rows[k + 2];
            // The same benchmark observed twice: xF and xB, or (marked "-3") one name twice.
            const bool twins = (endsWith(b.bench, 'F') && row.bench == stem(b.bench) + "B") ||
                               (b.flag == "-3" && row.bench == b.bench);
            const bool third = r + 1 < n && rows[r + 1].route == row.route && rows[r + 1].bench == row.bench;
            if (twins && a.bench == c.bench && a.dated && c.dated && (!b.dated || b.flag == "-3")) {
                // Short pair: P, xF, P, xB, both legs from P. (Its second P opening a route on a
                // height typed there: that leg from the typed height.)
                const std::optional<double> hP = points_[k].height;
                const bool typedRoot = across && !routes_.back().junction && !routes_.back().startFrom &&
                                       !routes_.back().startUnknown && givenAt(k + 2);
                // (Its second P opening a route on P's row of the route before, where the office
                // gave P a height there: the route leaves P at the given height, as any route
                // leaving the benchmark does, whether that reader's walk went through P or not.)
                const bool givenRoot =
                    across && routes_.back().startFrom == k && givenInside(rows, points_, opt, k);
                if (!typedRoot && !givenRoot) points_[k + 2].height = points_[k + 2].shown = hP;
                const std::optional<double> estF = plus(hP, a.diff), estB = plus(points_[k + 2].height, c.diff);
                const std::optional<double> m = mean(estF, estB);
                points_[k + 1].role = Role::ShortF;
                points_[k + 2].role = Role::ShortRoot;
                p.role = Role::ShortB;
                points_[k + 1].height = m;
                points_[k + 1].shown = estF;
                p.height = m;
                p.shown = estB;
                p.mean = m;
                // (Corrections) A height given for the backward benchmark that is not its leg's
                // estimate holds as the benchmark's height, and the route goes on from it.
                // (Not a pair whose first leg ended the route before, nor one ending the route: a
                // given end holds there.)
                const bool inside = !across && r + 1 < n && rows[r + 1].route == row.route;
                if (givenRestarts(opt.family) && inside && givenAt(r) && row.flag != "-2" &&
                    !(estB && units(*estB) == units(*row.own))) {
                    // (Its row shows the given height, as a plain benchmark's row does.)
                    points_[k + 1].height = p.height = p.shown = row.own;
                    p.givenPair = true;
                }
            } else if (endsWith(c.bench, 'B') && a.bench == stem(c.bench) + "F" && b.bench == row.bench && a.dated &&
                       c.dated && (!b.dated || third)) {
                // Long pair: xF, X, xB, X, both legs of one height. (Its xB opening a route on a
                // height typed there: that leg from the typed height, as a short pair's P.)
                const std::optional<double> hF = points_[k].height;
                points_[k].role = Role::LongF;
                points_[k + 1].role = Role::LongX1;
                points_[k + 2].role = Role::LongB;
                p.role = Role::LongX2;
                const bool typedB = across && !routes_.back().junction && !routes_.back().startFrom &&
                                    !routes_.back().startUnknown && givenAt(k + 2);
                if (!typedB) points_[k + 2].height = points_[k + 2].shown = hF;
                const std::optional<double> x1 = plus(hF, a.diff);
                const std::optional<double> x2 = plus(points_[k + 2].height, c.diff);
                std::optional<double> m = mean(x1, x2);
                // (Corrections) A height given for X on either leg's row holds as X's height, and
                // the route goes on from it: where the mean's own row has none (a set whose every
                // row carries its height has one there), or, without such a row, where it is not
                // the leg's estimate (the height such a set shows on a leg's row).
                if (givenRestarts(opt.family) && !across && r + 1 < n && rows[r + 1].route == row.route &&
                    !(third && givenAt(r + 1))) {
                    // (Without the mean's row: a leg's row whose own height is its estimate is such a
                    // set's only where the other leg's row has one too.)
                    auto given = [&](std::size_t at, const std::optional<double>& est) {
                        const bool other = givenAt(at == r ? k + 1 : r);
                        return givenAt(at) && (third || !other || !(est && units(*est) == units(*rows[at].own)));
                    };
                    if (given(k + 1, x1)) m = rows[k + 1].own;
                    else if (given(r, x2)) m = row.own;
                    // (The row the route goes on from: the mean's own row where there is one.)
                    const bool held = given(k + 1, x1) || given(r, x2);
                    if (third) givenMean = held;
                    else p.givenPair = held;
                }
                points_[k + 1].height = m;
                points_[k + 1].shown = x1;
                p.height = m;
                p.shown = x2;
                if (third) {
                    // The mean line to the third X row, which stands at the mean.
                    p.meanLine = true;
                    p.diff = row.diff;
                    p.distance = 0;
                } else {
                    p.mean = m;
                }
            }
            if (across && p.role != Role::Plain) {
                // The route before ends at the pair's mean; this one starts at its first row.
                routes_.back().start = points_[first].height;
                Route& prev = routes_[routes_.size() - 2];
                points_[prev.last].reached = points_[prev.last].height;
                prev.end = opt.givenEnds && opt.givenPairEnds && givenAt(prev.last) && !rows[prev.last].goesOn
                               ? rows[prev.last].own
                                                                                   : points_[prev.last].height;
                // A height given for it holds there, as at any route end, and this route goes on
                // from the benchmark's one height (its leg's row still shows its own estimate).
                points_[prev.last].height = prev.end;
                p.height = prev.end;
            }
        }
        if (opt.markedMeans && row.flag == "-2") marked[markedCount++] = r;
    }
    if (!routes_.empty()) closeRoute(n - 1);
    for (Route& route : routes_) {
        double run = 0;
        for (std::size_t r = route.first; r <= route.last; ++r) {
            points_[r].cumulative = run;
            run += points_[r].distance;
        }
        route.distance = run;
    }
    benches_.reserve(n);
    for (const Row& row : rows) benches_.push_back(row.bench);
}

std::optional<double> Walk::heightOf(std::string_view routeKey, std::string_view bench) const {
    for (const Route& route : routes_) {
        if (route.key != routeKey) continue;
        for (std::size_t r = route.last + 1; r-- > route.first;)
            if (benches_[r] == bench) return points_[r].height;
    }
    return std::nullopt;
}

}  // namespace routewalk
