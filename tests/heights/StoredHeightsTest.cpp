// A property of every generated layout that needs no model: with no correction typed, every
// reader shows each route's start and end at the height the levelling stored for them (the
// start row's 標高, the end row's 中数). Where families of readers differ by the walk's table
// (a height given inside a route: the correction sets start again there, the levelling goes
// through), the readers that start again are held only on layouts without such a height; the
// single-route closure set shows a route ending on a known height where the route reaches it.
//
// The layouts come from the generators of the other tests (Generator::make and makeCell) and
// from a generator here that composes the cells of where a height stands at random: chains of
// junction links with branch routes, typed junction starts a few tenths of a millimetre off the
// levelled height, heights typed inside routes (one-way kinds too), a first route ending on a
// given pair, and groups of two round trips of 2 to 4 numbers with typed starts and joints.
// RAVO_STORED_LAYOUTS sets how many of each (default below); RAVO_HEIGHTS_SEED moves them.

#include "CellComposer.h"
#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace heights {
namespace {


// Every reader's first and last line of each route number held against the stored start and
// end; the mismatches as text (none: empty).
std::string storedHeightsHold(const Layout& L, const Gathered& g) {
    struct Ends {
        std::string startBench, endBench;
        std::optional<Units> start, end;
        bool endKnown = false;  // a height stands on the end row (given there, or carried from the next start)
    };
    std::map<std::string, std::vector<const StoredRow*>> byRoute;
    for (const StoredRow& s : g.levelled) byRoute[vb::Trim(s.route)].push_back(&s);
    std::map<std::string, Ends> ends;
    for (const auto& [route, rows] : byRoute) {
        Ends e;
        e.startBench = vb::Trim(rows.front()->bench);
        if (const std::optional<Units> h = heightUnits(rows.front()->height); h && *h != 0) e.start = h;
        const StoredRow& last = *rows.back();
        std::map<std::string, int> seen;
        for (const StoredRow* s : rows) ++seen[vb::Trim(s->bench)];
        const std::string bench = vb::Trim(last.bench);
        // (A pair's benchmark ending the route: its legs' lines show their estimates.)
        const bool pair = seen[bench] > 1 || (!bench.empty() && (bench.back() == 'F' || bench.back() == 'B'));
        if (vb::Trim(last.end) == "-1" && !pair && rows.size() > 1) {
            e.endBench = bench;
            e.end = heightUnits(last.mean);
            e.endKnown = heightUnits(last.height).has_value();
        }
        ends[route] = e;
    }
    const bool inside = typedInside(L);
    std::string out;
    for (const Reading& rd : g.readings) {
        if (rd.reader.find("inside the route") != std::string::npos) continue;
        if (rd.givenRestarts && inside) continue;
        std::map<std::string, std::vector<const Line*>> lines;
        for (const Line& l : rd.lines)
            if (!l.mean && !vb::Trim(l.bench).empty())
                lines[vb::Trim(l.route.empty() ? rd.route : l.route)].push_back(&l);
        for (const auto& [route, ls] : lines) {
            const auto at = ends.find(route);
            if (at == ends.end() || ls.empty()) continue;
            const Ends& e = at->second;
            auto check = [&](const Line& l, const std::optional<Units>& want, const char* what) {
                const std::optional<Units> got = heightUnits(l.height);
                if (want && got != want)
                    out += rd.reader + " " + route + " " + what + " " + vb::Trim(l.bench) + ": shows \"" + l.height +
                           "\", stored " + fixed4(*want) + "\n";
            };
            if (vb::Trim(ls.front()->bench) == e.startBench) check(*ls.front(), e.start, "start");
            // (The single-route closure set shows a route ending on a known height where the
            // route reaches it, the misclosure read there.)
            const bool closure = rd.reader == "single-route closure load" && e.endKnown;
            if (!e.endBench.empty() && !closure && vb::Trim(ls.back()->bench) == e.endBench)
                check(*ls.back(), e.end, "end");
        }
    }
    return out;
}

// Carries a layout through every reader and holds the property; the layout's text and what
// each reader showed on a failure.
void holds(Pipeline& p, Layout L) {
    L.orthometric = 0;  // no correction typed
    const Model M = modelOf(L);
    p.clear();
    Gathered g;
    if (!p.level(L, g)) {
        // (A layout the levelling refuses stores nothing to hold.)
        return;
    }
    EXPECT_EQ(g.reopened.what, "") << L.describe() << g.reopened.route << " " << g.reopened.bench
                                   << "\nbefore: " << g.reopened.before << "\nafter:  " << g.reopened.after;
    p.everyReader(L, M, g);
    const std::string off = storedHeightsHold(L, g);
    EXPECT_EQ(off, "") << dumpText(L, g);
}

class StoredHeights : public ShmJobTest {};

TEST_F(StoredHeights, EveryReaderShowsTheStoredStartsAndEndsOfTheGeneratedLayouts) {
    const long count = envNumber("RAVO_STORED_LAYOUTS", 40);
    const long seed0 = envNumber("RAVO_HEIGHTS_SEED", 1) + 9000000L;
    Pipeline p(job, *pf);
    for (long n = 0; n < count && !HasFailure(); ++n) {
        holds(p, Generator(static_cast<std::uint64_t>(seed0 + n)).make());
        for (int cell = 0; cell < Generator::kCells && !HasFailure(); ++cell)
            holds(p, Generator(static_cast<std::uint64_t>(seed0 + n)).makeCell(cell));
    }
}

TEST_F(StoredHeights, EveryReaderShowsTheStoredStartsAndEndsOfComposedCells) {
    const long count = envNumber("RAVO_STORED_LAYOUTS", 40) * 2;
    const long seed0 = envNumber("RAVO_HEIGHTS_SEED", 1) + 9500000L;
    Pipeline p(job, *pf);
    for (long n = 0; n < count && !HasFailure(); ++n) holds(p, CellComposer(static_cast<std::uint64_t>(seed0 + n)).make());
}

}  // namespace
}  // namespace heights
