// A property of every generated layout that needs no model: with an orthometric correction
// typed (as the generators type it: on the first interval of the first route's set, saved before
// the next route's set is loaded), every reader of the corrected stage shows each benchmark at
// its observed height plus the corrections summed along the walk since the benchmark's height
// was last given. The corrections summed are the ones the orthometric sets stored
// (KansokuSeikaDataSeihyou.正標高補正数, in the grade's unit), not a model's.
//
// Readers of the corrected stage: the orthometric set as stored, the set reopened (its result
// column), the results table rows of the orthometric kind, the results file's P06 records and
// the variation calculation book from results (orthometric basis, its result column).
//
// The observed height of a benchmark is the height the levelling stored for it where it stored
// one (a height given on any row; a route start's 標高 other than 0 and a route end's 中数 unless
// a height given inside a route makes the families differ there), else the orthometric load's
// height column (the observed stage of the corrections' family, which test_heights_stored holds
// against the stored starts and ends).
//
// The sum, by the walk's table, per route in the order the routes are listed:
// - a height given for a benchmark (標高区分 "1": a typed start, a typed joint of a group of two
//   round trips, a height typed inside a route, a given route end) starts the sum again at 0;
//   a route end holding a height (given there, or a typed junction start's height the levelling
//   carried onto it) ends the route at that height: 0 as well;
// - a route start carried from an earlier route (a junction at the route before's end, a branch
//   from a benchmark of an earlier route, a later route number of a group going on from its
//   group's end) takes the sum where that route left the benchmark;
// - after an observed interval a benchmark takes the sum before it plus the interval's
//   correction; after an unobserved one, the sum where the route passed the benchmark before.
// Cells the property leaves out, each by name (their sums are not simple along the route):
// - a start counted back from a typed junction start or a typed joint, or given by a later
//   route, or that nothing gave (no earlier route holds its benchmark and no height is given
//   for it): the route's benchmarks up to the next given height;
// - benchmarks observed twice (a pair's forward and backward marks, its common start, a long
//   pair's benchmark reached twice) and every benchmark seen twice in its route: their lines
//   show legs' estimates and means whose sums depend on which leg a reader shows.
// RAVO_CORRECTED_LAYOUTS sets how many of each generator (default below); RAVO_HEIGHTS_SEED
// moves them.

#include "CellComposer.h"
#include "CorrectedReaders.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace heights {
namespace {


// One stored row of the levelling (KansokuSeikaData) with the record of where its height comes from.
struct LevelRow {
    std::string bench, mean, height, source, end;
};
// One stored row of an orthometric set (KansokuSeikaDataSeihyou).
struct SetRow {
    std::string bench, height, mean, correction, end;
};

template <class Row, class Make>
std::map<std::string, std::vector<Row>> byRoute(Pipeline& p, const std::string& sql, Make make) {
    std::map<std::string, std::vector<Row>> out;
    dao::Database db = p.open();
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext()) out[vb::Trim(textOf(rs.Fields(0).Value()))].push_back(make(rs));
    rs.Close();
    db.Close();
    return out;
}

// A stored correction in units: it is kept in the grade's unit (0.1 mm for grade 1, else
// 1 mm); blank counts 0.
Units correctionUnits(const std::string& text, const Layout& L) {
    const std::string t = vb::Trim(text);
    if (t.empty()) return 0;
    return std::llround(std::stod(t) * static_cast<double>(L.unit()));
}

bool pairBench(const std::string& bench, const std::map<std::string, int>& seen) {
    const auto at = seen.find(bench);
    return (at != seen.end() && at->second > 1) || (!bench.empty() && (bench.back() == 'F' || bench.back() == 'B'));
}

// The expected sum of corrections (units) of each route's benchmarks (by trimmed route and
// benchmark), none where the property leaves the benchmark out; the observed height of each
// benchmark the levelling stored.
struct Expected {
    std::map<std::string, std::map<std::string, std::optional<Units>>> sum;
    std::map<std::string, std::map<std::string, Units>> stored;
    std::map<std::string, std::map<std::string, int>> seen;  // rows of each benchmark in its route
};

Expected expectedSums(Pipeline& p, const Layout& L) {
    const auto levelled = byRoute<LevelRow>(
        p, "SELECT 路線番号,標石番号,中数,標高,標高区分,RosenEndDataFlg FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder",
        [](dao::Recordset& rs) {
            return LevelRow{vb::Trim(textOf(rs.Fields(1).Value())), textOf(rs.Fields(2).Value()),
                            textOf(rs.Fields(3).Value()), vb::Trim(textOf(rs.Fields(4).Value())),
                            vb::Trim(textOf(rs.Fields(5).Value()))};
        });
    const auto sets = byRoute<SetRow>(
        p, "SELECT 路線番号,水準点番号,標高,中数,正標高補正数,RosenEndDataFlg FROM KansokuSeikaDataSeihyou ORDER BY 路線番号,SaveOrder",
        [](dao::Recordset& rs) {
            return SetRow{vb::Trim(textOf(rs.Fields(1).Value())), textOf(rs.Fields(2).Value()),
                          textOf(rs.Fields(3).Value()), textOf(rs.Fields(4).Value()),
                          vb::Trim(textOf(rs.Fields(5).Value()))};
        });
    const bool inside = typedInside(L);
    Expected e;
    // Where the routes listed so far left each benchmark.
    std::map<std::string, std::optional<Units>> left;
    std::set<std::string> done;
    for (const Route& lr : L.routes) {
        const std::string route = vb::Trim(lr.route);
        if (!done.insert(route).second) continue;
        const auto lv = levelled.find(route);
        const auto st = sets.find(route);
        if (lv == levelled.end() || st == sets.end()) continue;
        const std::vector<LevelRow>& rows = lv->second;
        const std::vector<SetRow>& set = st->second;
        std::map<std::string, int>& seen = e.seen[route];
        for (const LevelRow& r : rows) ++seen[r.bench];
        // Heights the levelling stored: given anywhere, a start's, the route end's.
        std::map<std::string, Units>& stored = e.stored[route];
        std::set<std::string> given;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::optional<Units> h = heightUnits(rows[i].height);
            if (rows[i].source == "1" && h && *h != 0) {
                given.insert(rows[i].bench);
                stored[rows[i].bench] = *h;
            } else if (i == 0 && h && *h != 0 && !inside) {
                stored[rows[i].bench] = *h;
            }
        }
        const LevelRow& last = rows.back();
        const bool endHolds = last.end == "-1" && heightUnits(last.height).value_or(0) != 0;
        if (last.end == "-1" && !inside && rows.size() > 1)
            if (const std::optional<Units> h = heightUnits(last.mean)) stored[last.bench] = *h;

        std::map<std::string, std::optional<Units>>& sum = e.sum[route];
        std::optional<Units> d;
        for (std::size_t i = 0; i < set.size(); ++i) {
            const std::string& b = set[i].bench;
            if (i == 0) {
                const auto at = left.find(b);
                d = given.count(b) ? std::optional<Units>(0) : at != left.end() ? at->second : std::nullopt;
            } else if (!vb::Trim(set[i - 1].mean).empty()) {
                if (d) d = *d + correctionUnits(set[i - 1].correction, L);
            } else {
                const auto passed = sum.find(b);
                d = passed != sum.end() ? passed->second : std::nullopt;
            }
            if (given.count(b)) d = 0;
            if (i + 1 == set.size() && endHolds && b == last.bench) d = 0;
            sum[b] = d;
        }
        for (const auto& [b, s] : sum) left[b] = s;
    }
    return e;
}

// Every corrected reader's lines held against the observed height plus the expected sum; the
// mismatches as text (none: empty). `held` counts the lines held, `moved` those whose sum is not 0.
std::string correctedHeightsHold(const Expected& e, const Gathered& g, long& held, long& moved) {
    // The observed stage of each benchmark, by the orthometric load.
    std::map<std::string, std::map<std::string, Units>> observed;
    for (const Reading& rd : g.readings)
        if (rd.reader == "orthometric load")
            for (const Line& l : rd.lines)
                if (const std::optional<Units> h = heightUnits(l.height))
                    observed[vb::Trim(l.route.empty() ? rd.route : l.route)][vb::Trim(l.bench)] = *h;
    std::string out;
    for (const Reading& rd : g.readings) {
        if (!rd.corrected) continue;
        for (const Line& l : rd.lines) {
            if (l.mean) continue;
            const std::string route = vb::Trim(l.route.empty() ? rd.route : l.route), bench = vb::Trim(l.bench);
            const auto sums = e.sum.find(route);
            if (sums == e.sum.end()) continue;
            const auto s = sums->second.find(bench);
            if (s == sums->second.end() || !s->second || pairBench(bench, e.seen.at(route))) continue;
            std::optional<Units> base;
            if (auto st = e.stored.find(route); st != e.stored.end())
                if (auto at = st->second.find(bench); at != st->second.end()) base = at->second;
            if (!base)
                if (auto ob = observed.find(route); ob != observed.end())
                    if (auto at = ob->second.find(bench); at != ob->second.end()) base = at->second;
            if (!base) continue;
            const Units want = *base + *s->second;
            const std::optional<Units> got = heightUnits(l.height);
            ++held;
            moved += *s->second != 0;
            if (got != want)
                out += rd.reader + " " + route + " " + bench + ": shows \"" + l.height + "\", observed " + fixed4(*base) +
                       " + corrections " + fixed4(*s->second) + " = " + fixed4(want) + "\n";
        }
    }
    return out;
}

// Carries a layout with its orthometric correction typed through every reader and holds the
// property; the layout's text and what each reader showed on a failure.
void holds(Pipeline& p, Layout L, long& held, long& moved, long& layouts) {
    if (L.orthometric == 0) L.orthometric = static_cast<int>(L.seed % 9 + 1) * (L.seed % 2 ? 1 : -1);
    if (L.typedOrthometric() == 0) return;  // (the first interval is a pair's leg: nothing typed)
    const Model M = modelOf(L);
    p.clear();
    Gathered g;
    if (!p.level(L, g)) return;  // (a layout the levelling refuses stores nothing to hold)
    p.everyReader(L, M, g);
    reopenedSets(p, L, g);
    orthometricTable(p, L, g);
    const Expected e = expectedSums(p, L);
    ++layouts;
    const std::string off = correctedHeightsHold(e, g, held, moved);
    std::string sums;
    for (const auto& [route, bs] : e.sum)
        for (const auto& [b, s] : bs) sums += " " + route + "/" + b + "=" + (s ? fixed4(*s) : std::string("-"));
    EXPECT_EQ(off, "") << dumpText(L, g) << "  sums:" << sums << "\n";
    // (A corrected reader that failed shows nothing to hold.)
    for (const std::string& problem : g.problems)
        for (const char* reader : {"orthometric", "results file", "variation calculation book from results"})
            EXPECT_NE(problem.rfind(reader, 0), 0u) << problem << "\n" << L.describe();
}

class CorrectedHeights : public ShmJobTest {};

TEST_F(CorrectedHeights, EveryCorrectedReaderAddsTheStoredCorrectionsSinceTheLastGivenHeight) {
    const long count = envNumber("RAVO_CORRECTED_LAYOUTS", 30);
    const long seed0 = envNumber("RAVO_HEIGHTS_SEED", 1) + 9700000L;
    Pipeline p(job, *pf);
    long held = 0, moved = 0, layouts = 0;
    for (long n = 0; n < count && !HasFailure(); ++n) {
        holds(p, Generator(static_cast<std::uint64_t>(seed0 + n)).make(), held, moved, layouts);
        for (int cell = 0; cell < Generator::kCells && !HasFailure(); ++cell)
            holds(p, Generator(static_cast<std::uint64_t>(seed0 + n)).makeCell(cell), held, moved, layouts);
    }
    for (long n = 0; n < count * 2 && !HasFailure(); ++n)
        holds(p, CellComposer(static_cast<std::uint64_t>(seed0 + 500000 + n)).make(), held, moved, layouts);
    // (The property holds lines, many of them moved by a correction: no vacuous pass.)
    EXPECT_GT(held, layouts);
    EXPECT_GT(moved * 10, held) << moved << " of " << held << " lines held moved by a correction";
    std::printf("%ld layouts, %ld lines held, %ld moved by a correction\n", layouts, held, moved);
}

}  // namespace
}  // namespace heights
