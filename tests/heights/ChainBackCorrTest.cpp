// A chain of routes whose only known height is typed on a later route's start: the levelling
// counts the chain's first start back from that height and stores it; every corrected set starts
// from the start the levelling stored and adds only its own corrections, so the typed height
// holds where the chain reaches it and the corrections' sum shows as the misclosure there. (These
// expectations were once the other way round, the corrected sets counting the start back again
// by their corrected differences so that the chain closed exactly on the typed height: one
// benchmark then had two heights, the levelling's and the corrected sets'.) Hand-worked on the
// loop 00000101 K → L +0.1000, 00000201 L → M +0.0700, 00000301 M (typed 25.0000) → N +0.0300
// → K −0.2000, levelled K 24.8300, L 24.9300, M 25.0000, N 25.0300:
// - a reopened orthometric set of route 1 keeps K at the stored 24.8300 whatever its correction;
// - a correction saved on route 2 (a later route of the chain) leaves route 1's start as stored;
// - the ellipse set of the chain's first route stands on the heights counted back from M, in
//   its load, its stored rows, its reopen and the results file.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "corr/core/Corr.h"
#include "resultsfile/core/ResultsFile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace cc = corr::core;

const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301", R4 = "00000401";

Layout loop() {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.temperatures = true;
    L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                {R2, {both("L", "M", Role::Plain, 700)}},
                {R3, {both("M", "N", Role::Plain, 300), both("N", "K", Role::Plain, -2000)}}};
    L.typed = {{R3, "M", 250000}};
    return L;
}

// A chain of four routes: 00000101 K → L +0.1000, 00000201 L → M +0.0700, 00000301 M → P
// +0.0500, 00000401 P (typed 30.0000) → Q +0.0100; levelled K 29.7800, L 29.8800, M 29.9500.
Layout chain() {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.temperatures = true;
    L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                {R2, {both("L", "M", Role::Plain, 700)}},
                {R3, {both("M", "P", Role::Plain, 500)}},
                {R4, {both("P", "Q", Role::Plain, 100)}}};
    L.typed = {{R4, "P", 300000}};
    return L;
}

class ChainBack : public ShmJobTest {
protected:
    // The layout's sections levelled, computed and saved.
    void level(const Layout& L) {
        Pipeline p(job, *pf);
        Gathered g;
        ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
        // Opened again, computed and saved, the levelling stores what it stored.
        EXPECT_EQ(g.reopened.what, "") << g.reopened.route << " " << g.reopened.bench << "\nbefore: "
                                       << g.reopened.before << "\nafter:  " << g.reopened.after;
    }

    dao::Database open() { return dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath); }

    cc::SetKey key(const std::string& route) const { return {"A", kProject, route, kind}; }
    std::string kind = "0";  // the data kind of the sets loaded

    // The benchmark rows of a grid as "bench=text" in grid order, the text of column c.
    static std::string lines(const vb::TextGrid& g, int bm, int c) {
        std::string out;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, bm).empty()) out += (out.empty() ? "" : " ") + g.at(r, bm) + "=" + g.at(r, c);
        return out;
    }

    // The orthometric set of a route loaded from the results (the route listed before it:
    // `previous`), a correction typed on interval row `row` (none when empty) and recomputed,
    // and saved; its corrected heights as shown.
    std::string orthoLoad(const std::string& route, const std::string& previous, int row = 0,
                          const std::string& correction = {}) {
        dao::Database db = open();
        vb::TextGrid g;
        cc::SetEdges edges;
        cc::ortho::initGrid(g);
        cc::ortho::load(db, key(route), previous, f, g, &edges);
        if (row > 0) {
            g.set(row, cc::ortho::CORR, correction);
            cc::ortho::recompute(g, row, f, &edges);
        }
        cc::ortho::save(db, key(route), g);
        db.Close();
        return lines(g, cc::ortho::BM, cc::ortho::RESULT);
    }

    // The same from the route's saved set.
    std::string orthoReopen(const std::string& route, int row, const std::string& correction) {
        dao::Database db = open();
        vb::TextGrid g;
        cc::SetEdges edges;
        cc::ortho::initGrid(g);
        cc::ortho::reopen(db, key(route), f, g, &edges);
        g.set(row, cc::ortho::CORR, correction);
        cc::ortho::recompute(g, row, f, &edges);
        cc::ortho::save(db, key(route), g);
        db.Close();
        return lines(g, cc::ortho::BM, cc::ortho::RESULT);
    }

    // A route's stored rows of a correction table: "bench=column" in SaveOrder order.
    std::string stored(const std::string& table, const std::string& column, const std::string& route) {
        dao::Database db = open();
        const std::string bench = table == "KansokuSeikaDataSeihyou" ? "水準点番号" : "標石番号";
        dao::Recordset rs = db.OpenRecordset("SELECT " + bench + ", " + column + " FROM " + table +
                                                 " WHERE 路線番号 = ? ORDER BY SaveOrder",
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(route)});
        std::string out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const vb::Variant v = rs.Fields(1).Value();
            out += (out.empty() ? "" : " ") + cc::trimOrEmpty(rs.Fields(0).Value()) + "=" +
                   (v.isNull() ? std::string() : vb::Trim(vb::CStr(v)));
        }
        rs.Close();
        db.Close();
        return out;
    }

    // The results file of a correction kind ("1" orthometric, "2" ellipse): each route's P06
    // records as "bench=result".
    std::map<std::string, std::string> resultsFile(const std::string& kind) {
        dao::Database db = open();
        const std::vector<std::string> file = resultsfile::core::buildLines(db, {"A", kProject, kind, 1, true});
        db.Close();
        std::map<std::string, std::string> out;
        std::string route;
        for (const std::string& line : file) {
            const std::vector<std::string> fields = recordFields(line);
            if (fields[0] == "P01" && fields.size() > 1) route = vb::Trim(fields[1]);
            else if (fields[0] == "P06" && fields.size() > 5)
                out[route] += (out[route].empty() ? "" : " ") + fields[1] + "=" + fields[5];
        }
        return out;
    }

    const cc::Formats f{1};
};

// +0.3 mm typed on K → L and saved (K 24.8300 as stored, L 24.9303), the set reopened and the
// correction made +0.5 mm: L 24.9305; back to none: L 24.9300. (Once K 24.8297 and 24.8295, L
// 24.9300: counted back again by the corrected difference.)
TEST_F(ChainBack, ReopenedOrthometricSetKeepsTheStoredStart) {
    level(loop());
    EXPECT_EQ(orthoLoad(R1, "", 2, "3"), "K=24.8300 L=24.9303");
    EXPECT_EQ(orthoReopen(R1, 2, "5"), "K=24.8300 L=24.9305");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "標高", R1), "K=24.8300 L=24.9305");
    EXPECT_EQ(resultsFile("1")[R1], "K=24.8300 L=24.9305");
    EXPECT_EQ(orthoReopen(R1, 2, "0"), "K=24.8300 L=24.9300");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "標高", R1), "K=24.8300 L=24.9300");
}

// +0.3 mm typed on L → M of route 2. Saved in route order: route 1 L 24.9300, route 2 from L
// 24.9300 reaches 25.0003 and the typed M 25.0000 holds (its corrected difference 0.0703, the
// misclosure 0.3 mm). Route 1 loaded again stays where the levelling stored its start: K 24.8300,
// L 24.9300, whatever route 2 saved; +0.3 mm then typed on K → L: L 24.9303, and route 2 goes
// on from there. (Once route 1 was counted back by route 2's saved corrected difference: K
// 24.8297, L 24.9297, and K 24.8294 with its own +0.3 mm.)
TEST_F(ChainBack, CorrectionSavedOnALaterRouteOfTheChainLeavesTheStartAsStored) {
    level(loop());
    EXPECT_EQ(orthoLoad(R1, ""), "K=24.8300 L=24.9300");
    EXPECT_EQ(orthoLoad(R2, R1, 2, "3"), "L=24.9300 M=25.0000");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "正標高結果", R2), "L=0.0703 M=");
    EXPECT_EQ(orthoLoad(R1, ""), "K=24.8300 L=24.9300");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "標高", R1), "K=24.8300 L=24.9300");
    EXPECT_EQ(resultsFile("1")[R1], "K=24.8300 L=24.9300");
    EXPECT_EQ(orthoLoad(R1, "", 2, "3"), "K=24.8300 L=24.9303");
    EXPECT_EQ(orthoLoad(R2, R1, 2, "3"), "L=24.9303 M=25.0000");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "正標高結果", R2), "L=0.0703 M=");
    EXPECT_EQ(orthoReopen(R1, 2, "0"), "K=24.8300 L=24.9300");
    // Route 3 goes on from the typed M, whatever the chain before it holds.
    EXPECT_EQ(orthoLoad(R3, R2), "M=25.0000 N=25.0300 K=24.8300");
}

// The chain of four routes, +0.3 mm typed on L → M and +0.2 mm on M → P, each route's set saved
// as the office goes: route 1 stays at the start the levelling stored (K 29.7800) whatever the
// later routes saved; route 2 goes on from it (M 29.9503), route 3 from route 2's M (reaching
// 30.0005, the typed P holding). (Once route 1 was counted back by the later routes' saved
// corrected differences: K 29.7797, then 29.7795, and routes 2 and 3 closed exactly on P.)
TEST_F(ChainBack, ChainStartsFromTheStoredStartWhateverTheLaterRoutesSaved) {
    level(chain());
    EXPECT_EQ(orthoLoad(R1, ""), "K=29.7800 L=29.8800");
    EXPECT_EQ(orthoLoad(R2, R1, 2, "3"), "L=29.8800 M=29.9503");
    EXPECT_EQ(orthoLoad(R1, ""), "K=29.7800 L=29.8800");
    EXPECT_EQ(orthoLoad(R3, R2, 2, "2"), "M=29.9503 P=30.0000");
    EXPECT_EQ(orthoLoad(R1, ""), "K=29.7800 L=29.8800");
    EXPECT_EQ(resultsFile("1")[R1], "K=29.7800 L=29.8800");
    EXPECT_EQ(orthoLoad(R2, R1, 2, "3"), "L=29.8800 M=29.9503");
    EXPECT_EQ(orthoLoad(R3, R2, 2, "2"), "M=29.9503 P=30.0000");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "正標高結果", R3), "M=0.0502 P=");
    // The route after the typed height goes on from it.
    EXPECT_EQ(orthoLoad(R4, R3), "P=30.0000 Q=30.0100");
}

// The ellipse set of route 1 stands on the heights the levelling counts back from M (K
// 24.8300, L 24.9300): loaded, one section K → L from 30°0' to 40°0' (H the mean 24.88 at 0.1 m,
// 24.9; E = sin 70° × 5.28 × −10° × π/180 × 24.9 = −21.56, −21.6 mm: K 0.0 and 24.8300, L −21.6 and
// 24.9300 − 0.0216 = 24.9084), saved, reopened, read back from its table and the results file.
// A correction saved on the chain's later route changes none of it: the ellipse set carries no
// corrected height from another route's set.
TEST_F(ChainBack, EllipseSetOfTheChainsFirstRouteStandsOnTheHeightsCountedBack) {
    level(loop());
    orthoLoad(R1, "");
    orthoLoad(R2, R1, 2, "3");
    dao::Database db = open();
    vb::TextGrid g1, g2;
    cc::SetEdges edges;
    cc::ellipse::initGrids(g1, g2);
    cc::ellipse::load(db, key(R1), f, g1, &edges);
    EXPECT_EQ(lines(g1, cc::ellipse::BM, cc::ellipse::HEIGHT), "K=24.8300 L=24.9300");
    const auto res = cc::ellipse::computeSection(g1, g2, {"K", "L", "30", "0", "40", "0", ""}, f, &edges);
    ASSERT_TRUE(res.has_value());
    EXPECT_DOUBLE_EQ(res->H, 24.9);
    EXPECT_DOUBLE_EQ(res->E, -21.6);
    EXPECT_EQ(lines(g1, cc::ellipse::BM, cc::ellipse::CORR), "K=0.0 L=-21.6");
    EXPECT_EQ(lines(g1, cc::ellipse::BM, cc::ellipse::RESULT), "K=24.8300 L=24.9084");
    cc::ellipse::save(db, key(R1), g1, g2);
    vb::TextGrid r1, r2;
    cc::ellipse::initGrids(r1, r2);
    cc::ellipse::reopen(db, key(R1), f, r1);
    db.Close();
    EXPECT_EQ(lines(r1, cc::ellipse::BM, cc::ellipse::HEIGHT), "K=24.8300 L=24.9300");
    EXPECT_EQ(lines(r1, cc::ellipse::BM, cc::ellipse::RESULT), "K=24.8300 L=24.9084");
    EXPECT_EQ(stored("KansokuSeikaDataDaen", "標高", R1), "K=24.8300 L=24.9300");
    EXPECT_EQ(stored("KansokuSeikaDataDaen", "楕円補正結果", R1), "K=24.8300 L=24.9084");
    EXPECT_EQ(resultsFile("2")[R1], "K=24.8300 L=24.9084");
}


// A reopened orthometric set shows what its load showed, observed and corrected heights alike,
// and its recomputation with the same correction gives the same corrected heights: the chains
// above, and sets of data kind "1" over two route numbers, one after the other and with another
// group's route between them (01000101 going on from C, where 00000101 ends: C 11.2000, D
// 11.3500, E 11.4200 observed, +0.3 mm on A → B).
struct ReopenCase {
    std::string name;
    Layout layout;
    std::string route;  // the set's route number as chosen
};
void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReopenCase> reopenCases() {
    std::vector<ReopenCase> out{{"loop", loop(), R1}, {"chain", chain(), R1}};
    for (const bool between : {false, true}) {
        Layout L;
        L.kind = "1";
        L.grade = 1;
        L.temperatures = true;
        const std::string second = between ? "01000101" : "00000102";
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}}};
        if (between) L.routes.push_back({"00000201", {both("X", "Y", Role::Plain, 3000)}});
        L.routes.push_back({second, {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}});
        L.typed = {{"00000101", "A", 110000}};
        if (between) L.typed.push_back({"00000201", "X", 200000});
        out.push_back({between ? "two_round_trips_with_a_route_between" : "two_round_trips_one_after_the_other", L,
                       "00000101"});
    }
    // Heights given inside the route on a pair's benchmarks (data kinds 0, 1 and 3): a long pair's
    // X given on its first leg's row (A 10.0000 → B → xF → X, xB → X, X given 10.5000 → C), and a
    // short pair's xB given (A 10.0000 → K → xF, K → xB given 10.3009 → C): the given heights hold
    // where the reopened set is recomputed, as where the load was.
    for (const std::string kind : {"0", "1", "3"}) {
        auto leg = [&](const std::string& from, const std::string& to, Role role, Units run) {
            return kind == "3" ? oneWay(from, to, role, run) : both(from, to, role, run);
        };
        Layout L;
        L.kind = kind;
        L.grade = 1;
        L.temperatures = true;
        L.routes = {{"00000101",
                     {leg("A", "B", Role::Plain, 1000), leg("B", "xF", Role::LongIn, 1000),
                      leg("xF", "X", Role::LongF, 2000), leg("xB", "X", Role::LongB, 2004),
                      leg("X", "C", Role::Plain, 1000)}}};
        L.typed = {{"00000101", "A", 100000}, {"00000101", "X", 105000}};
        out.push_back({"long_pair_given_inside_kind_" + kind, L, "00000101"});
        Layout S;
        S.kind = kind;
        S.grade = 1;
        S.temperatures = true;
        S.routes = {{"00000101",
                     {leg("A", "K", Role::Plain, 1000), leg("K", "xF", Role::ShortF, 2000),
                      leg("K", "xB", Role::ShortB, 2006), leg("xB", "C", Role::Plain, 1000)}}};
        S.typed = {{"00000101", "A", 100000}, {"00000101", "xB", 103009}};
        out.push_back({"short_pair_given_inside_kind_" + kind, S, "00000101"});
    }
    return out;
}

class ReopenedSet : public ChainBack, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenedSet, ShowsWhatTheLoadShowed) {
    const ReopenCase& c = GetParam();
    level(c.layout);
    dao::Database db = open();
    const cc::SetKey k{"A", kProject, c.route, c.layout.kind};
    vb::TextGrid loaded, reopened;
    cc::SetEdges loadEdges, reopenEdges;
    cc::ortho::initGrid(loaded);
    cc::ortho::load(db, k, "", f, loaded, &loadEdges);
    loaded.set(2, cc::ortho::CORR, "3");
    cc::ortho::recompute(loaded, 2, f, &loadEdges);
    cc::ortho::save(db, k, loaded);
    cc::ortho::initGrid(reopened);
    cc::ortho::reopen(db, k, f, reopened, &reopenEdges);
    db.Close();
    EXPECT_EQ(lines(reopened, cc::ortho::BM, cc::ortho::HEIGHT), lines(loaded, cc::ortho::BM, cc::ortho::HEIGHT));
    EXPECT_EQ(lines(reopened, cc::ortho::BM, cc::ortho::RESULT), lines(loaded, cc::ortho::BM, cc::ortho::RESULT));
    reopened.set(2, cc::ortho::CORR, "3");
    cc::ortho::recompute(reopened, 2, f, &reopenEdges);
    EXPECT_EQ(lines(reopened, cc::ortho::BM, cc::ortho::RESULT), lines(loaded, cc::ortho::BM, cc::ortho::RESULT));
}

INSTANTIATE_TEST_SUITE_P(Sets, ReopenedSet, ::testing::ValuesIn(reopenCases()),
                         [](const ::testing::TestParamInfo<ReopenCase>& i) { return i.param.name; });


// A short pair on the chain's later route: 00000101 K → L +0.1000, 00000201 L → MF +0.0700,
// L → MB +0.0704, MB → P +0.0500, 00000301 P typed 30.0000 → Q. Levelled: L 30.0000 − 0.0500 −
// 0.0702 = 29.8798, K 29.7798. +0.3 mm on L → MF saved on route 2 (from L 29.8798: MF 29.9501,
// MB 29.9502, the mean 29.95015 → 29.9502, P reaching 30.0002, the typed 30.0000 holding): route
// 1 loaded again stays at the stored K 29.7798, and route 2 again from L 29.8798 saves what it
// saved. (Once route 1 was counted back by route 2's corrected legs: K 29.7796, L 29.8796, and
// route 2 closed exactly on P.)
TEST_F(ChainBack, PairOnALaterRouteLeavesTheStoredStart) {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.temperatures = true;
    L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                {R2,
                 {both("L", "MF", Role::ShortF, 700), both("L", "MB", Role::ShortB, 704),
                  both("MB", "P", Role::Plain, 500)}},
                {R3, {both("P", "Q", Role::Plain, 100)}}};
    L.typed = {{R3, "P", 300000}};
    level(L);
    EXPECT_EQ(orthoLoad(R1, ""), "K=29.7798 L=29.8798");
    EXPECT_EQ(orthoLoad(R2, R1, 2, "3"), "L=29.8798 MF=29.9501 L=29.8798 MB=29.9502 P=30.0000");
    EXPECT_EQ(orthoLoad(R1, ""), "K=29.7798 L=29.8798");
    EXPECT_EQ(orthoLoad(R2, R1, 2, "3"), "L=29.8798 MF=29.9501 L=29.8798 MB=29.9502 P=30.0000");
}

// Generated chains against a reference model written here: two to five routes of plain legs,
// each starting where the route before ends, the only known height typed on the start of route j
// (1 ≤ j < routes); a correction (−0.9 to +0.9 mm, or none) on each route's first interval; the
// routes loaded (from the route listed before each), corrected and saved in a random order, each
// set held against the model as stored. The model:
// - a route after the chain's first starts where the saved set of the route before it ends, at
//   its levelled height where that route has no saved set; route j at the typed height; each goes
//   on by its corrected differences, and the last link of the chain (route j − 1) ends on the
//   typed height;
// - the chain's first route starts where the levelling stored its start (counted back from the
//   typed height by the levelled differences) and goes on by its corrected differences, whatever
//   the later routes' saved sets hold. (Once it was counted back by their corrected differences.)
// RAVO_CHAIN_CASES sets the number of generated chains (default 8).
struct ChainModel {
    std::vector<std::vector<Units>> diffs;  // each route's levelled differences
    std::vector<Units> corrections;         // on each route's first interval
    std::size_t typedAt = 1;                // the route whose start is typed
    Units typed = 0;
    std::vector<std::vector<Units>> levelled;  // each route's heights, levelled
    std::vector<std::optional<std::vector<Units>>> savedHeights, savedDiffs;

    // The route's set loaded, corrected and saved: its heights.
    std::vector<Units> save(std::size_t r) {
        std::vector<Units> d = diffs[r];
        d.front() += corrections[r];
        Units start = 0;
        if (r == 0) {
            start = levelled[0].front();
        } else if (r == typedAt) {
            start = typed;
        } else {
            start = savedHeights[r - 1] ? savedHeights[r - 1]->back() : levelled[r].front();
        }
        std::vector<Units> h{start};
        for (const Units x : d) h.push_back(h.back() + x);
        if (r + 1 == typedAt) h.back() = typed;
        savedHeights[r] = h;
        savedDiffs[r] = d;
        return h;
    }
};

TEST_F(ChainBack, GeneratedChainsHoldTheModelsCorrectedSets) {
    const char* env = std::getenv("RAVO_CHAIN_CASES");
    const int cases = env ? std::max(1, std::atoi(env)) : 8;
    for (int c = 0; c < cases; ++c) {
        std::mt19937 rng(static_cast<std::uint32_t>(1000 + c));
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const std::size_t n = static_cast<std::size_t>(pick(2, 5));
        ChainModel m;
        m.typedAt = static_cast<std::size_t>(pick(1, static_cast<int>(n) - 1));
        m.typed = 200000 + pick(0, 99999);
        Layout L;
        L.kind = "0";
        L.grade = 1;
        L.temperatures = true;
        std::vector<std::vector<std::string>> benches(n);
        for (std::size_t r = 0; r < n; ++r) {
            const std::string route = "000" + std::to_string(r + 1) + "0101";
            const std::string from = "B" + std::to_string(r), to = "B" + std::to_string(r + 1);
            std::vector<std::string> b{from};
            if (pick(0, 1) == 1) b.push_back("X" + std::to_string(r));
            b.push_back(to);
            Route R{route, {}};
            m.diffs.emplace_back();
            for (std::size_t k = 0; k + 1 < b.size(); ++k) {
                const Units d = pick(-3000, 3000) * 10 + pick(1, 9);
                R.legs.push_back(both(b[k], b[k + 1], Role::Plain, d));
                m.diffs.back().push_back(d);
            }
            m.corrections.push_back(pick(0, 2) == 0 ? 0 : pick(-9, 9));
            L.routes.push_back(R);
            benches[r] = b;
        }
        L.typed = {{L.routes[m.typedAt].route, benches[m.typedAt].front(), m.typed}};
        // Levelled: the chain counted back from the typed height, the routes after it forward.
        m.levelled.resize(n);
        Units at = m.typed;
        for (std::size_t r = m.typedAt; r-- > 0;) {
            std::vector<Units> h{at};
            for (auto d = m.diffs[r].rbegin(); d != m.diffs[r].rend(); ++d) h.insert(h.begin(), h.front() - *d);
            m.levelled[r] = h;
            at = h.front();
        }
        at = m.typed;
        for (std::size_t r = m.typedAt; r < n; ++r) {
            std::vector<Units> h{at};
            for (const Units d : m.diffs[r]) h.push_back(h.back() + d);
            m.levelled[r] = h;
            at = h.back();
        }
        m.savedHeights.assign(n, std::nullopt);
        m.savedDiffs.assign(n, std::nullopt);
        Pipeline(job, *pf).clear();
        level(L);
        std::string order;
        for (int op = 0; op < static_cast<int>(2 * n); ++op) {
            const std::size_t r = static_cast<std::size_t>(pick(0, static_cast<int>(n) - 1));
            order += (order.empty() ? "" : " ") + std::to_string(r + 1);
            const std::vector<Units> want = m.save(r);
            std::string text;
            for (std::size_t k = 0; k < want.size(); ++k)
                text += (k ? " " : "") + benches[r][k] + "=" + fixed4(want[k]);
            const std::string& route = L.routes[r].route;
            const std::string previous = r == 0 ? std::string() : L.routes[r - 1].route;
            const int row = m.corrections[r] != 0 ? 2 : 0;
            orthoLoad(route, previous, row, std::to_string(m.corrections[r]));
            ASSERT_EQ(stored("KansokuSeikaDataSeihyou", "標高", route), text)
                << "chain " << c << ": " << n << " routes, typed on route " << m.typedAt + 1 << ", saved in order "
                << order;
        }
    }
}


// Routes going on from the typed height as a chain of junctions: 00000101 K → X +2.7021 → L
// −0.1066, 00000201 L typed 21.1500 → M +0.0700, 00000301 M → N, 00000401 N → O (their starts
// carried from L). The levelling stores K 21.1500 + 0.1066 − 2.7021 = 18.5545; +0.7 mm on K → X:
// X 21.2573, the typed L holding. (Once K was counted back by the corrected difference: 18.5538,
// X 21.2566.)
TEST_F(ChainBack, StartStaysStoredWhereTheRoutesAfterTheTypedHeightGoOnFromIt) {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.temperatures = true;
    L.routes = {{R1, {both("K", "X", Role::Plain, 27021), both("X", "L", Role::Plain, -1066)}},
                {R2, {both("L", "M", Role::Plain, 700)}},
                {R3, {both("M", "N", Role::Plain, 700)}},
                {R4, {both("N", "O", Role::Plain, 700)}}};
    L.typed = {{R2, "L", 211500}};
    level(L);
    EXPECT_EQ(orthoLoad(R1, "", 2, "7"), "K=18.5545 X=21.2573 L=21.1500");
    EXPECT_EQ(orthoReopen(R1, 2, "0"), "K=18.5545 X=21.2566 L=21.1500");
}

// Two round trips whose group start the levelling counts back from a height typed at the group's
// joint: 00000101 K → L +0.1500, 00000102 L (typed 25.0000) → M +0.0700 → N +0.0300; levelled K
// 24.8500. +0.7 mm on K → L: K stays at the stored 24.8500 in the load, the stored set, the
// results file and the reopen, the typed L holding. (Once K 25.0000 − 0.1507 = 24.8493 with the
// correction, 24.8500 without: counted back by the corrected difference.)
TEST_F(ChainBack, GroupStartStaysStoredBeforeAHeightTypedAtItsJoint) {
    Layout L;
    L.kind = "1";
    L.grade = 1;
    L.temperatures = true;
    L.routes = {{"00000101", {both("K", "L", Role::Plain, 1500)}},
                {"00000102", {both("L", "M", Role::Plain, 700), both("M", "N", Role::Plain, 300)}}};
    L.typed = {{"00000102", "L", 250000}};
    level(L);
    kind = "1";
    EXPECT_EQ(orthoLoad(R1, ""), "K=24.8500 L=25.0000 M=25.0700 N=25.1000");
    EXPECT_EQ(orthoLoad(R1, "", 2, "7"), "K=24.8500 L=25.0000 M=25.0700 N=25.1000");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "標高", R1), "K=24.8500");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "標高", "00000102"), "L=25.0000 M=25.0700 N=25.1000");
    const std::map<std::string, std::string> file = resultsFile("1");
    EXPECT_EQ(file.count(R1) ? file.at(R1) : "", "K=24.8500");
    EXPECT_EQ(file.count("00000102") ? file.at("00000102") : "", "L=25.0000 M=25.0700 N=25.1000");
    EXPECT_EQ(orthoReopen(R1, 2, "0"), "K=24.8500 L=25.0000 M=25.0700 N=25.1000");
    EXPECT_EQ(orthoReopen(R1, 2, "7"), "K=24.8500 L=25.0000 M=25.0700 N=25.1000");
}

// A route start only a later route reaches, corrections typed on the route that later route goes
// on from: 00000101 A (typed 52.9783) → B +0.8838, +0.9 mm typed; 00000201 C → D −1.9311 → E
// +0.3662, C only reached by 00000301 B → C +0.1505; 00000401 E → F +1.2932 → G −1.2052. The
// levelling stores C 54.0126 (B 53.8621 + 0.1505). The corrected B is 53.8630, so route 3 reaches
// C at 54.0135, and route 2 starts there: one height for C, D 52.0824, E 52.4486, and route 4 goes
// on from E with the correction too (F 53.7418, G 52.5366). Each route loaded from the route
// listed before it, in route order, before route 3 has a saved set. (Route 2 once started at the
// levelling's 54.0126, without the correction route 3 carries: two heights for C.)
TEST_F(ChainBack, StartOnlyALaterRouteReachesTakesTheCorrectionsOfThatRoute) {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.temperatures = true;
    L.routes = {{R1, {both("A", "B", Role::Plain, 8838)}},
                {R2, {both("C", "D", Role::Plain, -19311), both("D", "E", Role::Plain, 3662)}},
                {R3, {both("B", "C", Role::Plain, 1505)}},
                {R4, {both("E", "F", Role::Plain, 12932), both("F", "G", Role::Plain, -12052)}}};
    L.typed = {{R1, "A", 529783}};
    level(L);
    EXPECT_EQ(orthoLoad(R1, "", 2, "9"), "A=52.9783 B=53.8630");
    EXPECT_EQ(orthoLoad(R2, R1), "C=54.0135 D=52.0824 E=52.4486");
    EXPECT_EQ(orthoLoad(R3, R2), "B=53.8630 C=54.0135");
    EXPECT_EQ(orthoLoad(R4, R3), "E=52.4486 F=53.7418 G=52.5366");
    EXPECT_EQ(stored("KansokuSeikaDataSeihyou", "標高", R2), "C=54.0135 D=52.0824 E=52.4486");
    EXPECT_EQ(resultsFile("1")[R2], "C=54.0135 D=52.0824 E=52.4486");
}

}  // namespace
}  // namespace heights
