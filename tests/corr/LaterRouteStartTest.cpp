// A two-round-trip set whose first benchmark no route before it in route-number order reaches,
// only a route numbered after it (levelled and saved before it): the levelling starts it where
// that route puts the benchmark and stores that height as its start. The correction loads
// start it where that route stands by their own rules (a given height inside it starts the
// running heights again there); a start height the office typed holds.

#include "ClosureSupport.h"
#include "Fixture.h"
#include "support/CaseNames.h"

#include <functional>
#include <ostream>

using namespace corr::core;
using corr_test::Rec;

namespace later_route_start_test {

using Lines = std::vector<std::pair<std::string, std::string>>;

struct Load {
    std::string name;
    int bmCol, heightCol;
    bool restarts;  // the load starts the running heights again at a given height
    std::function<void(dao::Database&, const SetKey&, const Formats&, TextGrid&)> load;
};

const std::vector<Load>& loads() {
    static const std::vector<Load> all = {
        {"orthometric", ortho::BM, ortho::HEIGHT, true,
         [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
             ortho::initGrid(g);
             ortho::load(db, k, "", f, g);
         }},
        {"orthometric result", ortho::BM, ortho::RESULT, true,
         [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
             ortho::initGrid(g);
             ortho::load(db, k, "", f, g);
         }},
        {"ellipse", ellipse::BM, ellipse::HEIGHT, true,
         [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
             TextGrid g2;
             ellipse::initGrids(g, g2);
             ellipse::load(db, k, f, g);
         }},
        {"single-route closure", tanrosen::BM, tanrosen::HEIGHT, false,
         [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
             tanrosen::Lists lists;
             tanrosen::initGrid(g);
             tanrosen::load(db, k, f, g, lists);
         }}};
    return all;
}

Lines shownBy(const Load& l, const TextGrid& g) {
    Lines shown;
    for (int r = 1; r < g.Rows(); ++r)
        if (!g.at(r, l.bmCol).empty()) shown.push_back({g.at(r, l.bmCol), g.at(r, l.heightCol)});
    return shown;
}

// 00000101 A (stored start `stored`) +0.1 to B, +0.1 to C; 00000201, saved before it, P known
// 10.0000 +0.6 to G, G given 10.6002, +0.4 to `end`. Levelled without restarts, 00000201 ends
// at 11.0000 (the height the levelling carries into A's start); from the given G it ends at
// 11.0002.
struct StartCase {
    std::string name;
    std::string end;
    vb::Variant stored;
    Lines restarting;  // 00000101's lines in the loads that restart at given heights
    Lines levelled;    // in the single-route closure
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class LaterStart : public corr_test::JobDb, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LaterStart, StartsWhereTheLaterRoutePutsItsFirstBenchmark) {
    const StartCase& c = GetParam();
    addResults({{"00000101", 1, "A", "100", c.stored, "0.1", "  ", "1"},
                {"00000101", 2, "B", "100", vb::Null, "0.1", "  ", "1"},
                {"00000101", 3, "C", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"00000201", 1, "P", "100", "10", "0.6", "  ", "1"},
                {"00000201", 2, "G", "100", "10.6002", "0.4", "  ", "1"},
                {"00000201", 3, c.end, vb::Null, vb::Null, vb::Null, "-1", "1"}});
    for (const Load& l : loads()) {
        TextGrid g;
        l.load(db, SetKey{"A", "R1", "00000101", "1"}, Formats(1), g);
        EXPECT_EQ(shownBy(l, g), l.restarts ? c.restarting : c.levelled) << l.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LaterStart,
    ::testing::Values(
        // The height the levelling carried: where 00000201 stands from G's given height.
        StartCase{"carried from the later route",
                  "A",
                  "11",
                  {{"A", "11.0002"}, {"B", "11.1002"}, {"C", "11.2002"}},
                  {{"A", "11.0000"}, {"B", "11.1000"}, {"C", "11.2000"}}},
        // No start stored (an older save): the same.
        StartCase{"no start stored",
                  "A",
                  vb::Null,
                  {{"A", "11.0002"}, {"B", "11.1002"}, {"C", "11.2002"}},
                  {{"A", "11.0000"}, {"B", "11.1000"}, {"C", "11.2000"}}},
        // The office's known height for A, 0.5 mm off the levelling's: it holds everywhere.
        StartCase{"typed start",
                  "A",
                  "11.0005",
                  {{"A", "11.0005"}, {"B", "11.1005"}, {"C", "11.2005"}},
                  {{"A", "11.0005"}, {"B", "11.1005"}, {"C", "11.2005"}}},
        // No later route reaches A: its stored height holds.
        StartCase{"no later route on its benchmark",
                  "Q",
                  "11",
                  {{"A", "11.0000"}, {"B", "11.1000"}, {"C", "11.2000"}},
                  {{"A", "11.0000"}, {"B", "11.1000"}, {"C", "11.2000"}}}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

}  // namespace later_route_start_test

namespace later_route_start_test {

// The orthometric load of 00000101 goes on from the corrected height the saved set of the
// route that reaches its start gives it, also where another route was listed before it:
// 00000201 saved with -0.3 mm on G→A puts A at 11.0002 - 0.0003 = 10.9999, so 00000101's
// results are A 10.9999, B 11.0999, C 11.1999 (its observed heights 11.0002 on). A start the
// office typed holds.
class LaterStartCorrected : public corr_test::JobDb {};

TEST_F(LaterStartCorrected, GoesOnFromTheLaterRoutesSavedSet) {
    for (const auto& [stored, want] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"11", {"10.9999", "11.0999", "11.1999"}}, {"11.0005", {"11.0005", "11.1005", "11.2005"}}}) {
        SCOPED_TRACE(stored);
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Execute("DELETE FROM KansokuSeikaDataSeihyou");
        addResults({{"00000101", 1, "A", "100", stored, "0.1", "  ", "1"},
                    {"00000101", 2, "B", "100", vb::Null, "0.1", "  ", "1"},
                    {"00000101", 3, "C", vb::Null, vb::Null, vb::Null, "-1", "1"},
                    {"00000201", 1, "P", "100", "10", "0.6", "  ", "1"},
                    {"00000201", 2, "G", "100", "10.6002", "0.4", "  ", "1"},
                    {"00000201", 3, "A", vb::Null, vb::Null, vb::Null, "-1", "1"},
                    {"00000301", 1, "X", "100", "7", "1", "  ", "1"},
                    {"00000301", 2, "Y", vb::Null, vb::Null, vb::Null, "-1", "1"}});
        const Formats f(1);
        {
            TextGrid g;
            SetEdges edges;
            ortho::initGrid(g);
            ortho::load(db, SetKey{"A", "R1", "00000201", "1"}, "", f, g, &edges);
            ASSERT_EQ(g.at(3, ortho::BM), "G");
            g.set(4, ortho::CORR, "-3");
            ortho::recompute(g, 4, f, &edges);
            ASSERT_EQ(g.at(5, ortho::RESULT), "10.9999");
            ortho::save(db, SetKey{"A", "R1", "00000201", "1"}, g);
        }
        {
            TextGrid g;
            ortho::initGrid(g);
            ortho::load(db, SetKey{"A", "R1", "00000301", "1"}, "00000201", f, g);
            ortho::save(db, SetKey{"A", "R1", "00000301", "1"}, g);
        }
        TextGrid g;
        ortho::initGrid(g);
        ortho::load(db, SetKey{"A", "R1", "00000101", "1"}, "00000301", f, g);
        std::vector<std::string> results;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, ortho::BM).empty()) results.push_back(g.at(r, ortho::RESULT));
        EXPECT_EQ(results, want);
    }
}

}  // namespace later_route_start_test

namespace later_route_start_test {

// The same for a group whose route numbers have a route of another group between them: group
// 0001 00000101 A (stored start `stored`) +0.5 to B, 01000101 B +0.25 to T; 00000201 X 7.0000 +1
// to Y between them; 01000201 after them P 10.0000 +0.6 to G (given 10.6002) +0.4 to A.
class LaterStartOfRuns : public corr_test::JobDb, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LaterStartOfRuns, StartsWhereTheLaterRoutePutsItsFirstBenchmark) {
    const StartCase& c = GetParam();
    addResults({{"00000101", 1, "A", "100", c.stored, "0.5", "  ", "1"},
                {"00000101", 2, "B", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"00000201", 1, "X", "100", "7", "1", "  ", "1"},
                {"00000201", 2, "Y", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"01000101", 1, "B", "100", vb::Null, "0.25", "  ", "1"},
                {"01000101", 2, "T", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"01000201", 1, "P", "100", "10", "0.6", "  ", "1"},
                {"01000201", 2, "G", "100", "10.6002", "0.4", "  ", "1"},
                {"01000201", 3, c.end, vb::Null, vb::Null, vb::Null, "-1", "1"}});
    for (const Load& l : loads()) {
        TextGrid g;
        l.load(db, SetKey{"A", "R1", "00000101", "1"}, Formats(1), g);
        EXPECT_EQ(shownBy(l, g), l.restarts ? c.restarting : c.levelled) << l.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LaterStartOfRuns,
    ::testing::Values(StartCase{"carried from the later route",
                                "A",
                                "11",
                                {{"A", "11.0002"}, {"B", "11.5002"}, {"B", "11.5002"}, {"T", "11.7502"}},
                                {{"A", "11.0000"}, {"B", "11.5000"}, {"B", "11.5000"}, {"T", "11.7500"}}},
                      StartCase{"typed start",
                                "A",
                                "11.0005",
                                {{"A", "11.0005"}, {"B", "11.5005"}, {"B", "11.5005"}, {"T", "11.7505"}},
                                {{"A", "11.0005"}, {"B", "11.5005"}, {"B", "11.5005"}, {"T", "11.7505"}}},
                      StartCase{"no later route on its benchmark",
                                "Q",
                                "11",
                                {{"A", "11.0000"}, {"B", "11.5000"}, {"B", "11.5000"}, {"T", "11.7500"}},
                                {{"A", "11.0000"}, {"B", "11.5000"}, {"B", "11.5000"}, {"T", "11.7500"}}}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

}  // namespace later_route_start_test

namespace later_route_start_test {

// Route A-1, K1 10.0000 → K2 → K3 (0.5 m each, 1000 m each), closed on K3 known at 11.0012: K2
// takes 6 units (10.5006), K3 12. Route A-0, numbered before it and levelled after it, starts
// on K3 (its start stored at the levelled 11.0000): saved, A-1's closure starts A-0's from the
// corrected 11.0012 (K4 11.2512); a start the office typed (route A-0B on K2, typed 20.0000)
// keeps its height.
class LaterStartClosed : public corr_test::JobDb {};

TEST_F(LaterStartClosed, AClosureStartsWhereALaterRoutesSavedClosurePutsItsBenchmark) {
    addResults({{"A-0", 1, "K3", "1000", "11", "0.25"}, {"A-0", 2, "K4", vb::Null, vb::Null, vb::Null, "-1"},
                {"A-0B", 1, "K2", "1000", "20", "0.25"}, {"A-0B", 2, "K5", vb::Null, vb::Null, vb::Null, "-1"},
                {"A-1", 1, "K1", "1000", "10", "0.5"}, {"A-1", 2, "K2", "1000", vb::Null, "0.5"},
                {"A-1", 3, "K3", vb::Null, vb::Null, vb::Null, "-1"}});
    const Formats f(1);
    closure_test::closeAndSave(db, SetKey{"A", "R1", route8("A-1"), "0"}, f, "K1", "K3", "11.0012");
    const auto lines = [&](const std::string& route) {
        return closure_test::closureLines(db, SetKey{"A", "R1", route8(route), "0"}, f);
    };
    EXPECT_EQ(lines("A-0"), (std::vector<std::string>{"K3=11.0012/11.0012", "K4=11.2512/"}));
    EXPECT_EQ(lines("A-0B"), (std::vector<std::string>{"K2=20.0000/20", "K5=20.2500/"}));
}

}  // namespace later_route_start_test

namespace later_route_start_test {

// A route start the levelling carried from a later route of the set's walk, and a height given
// on a short pair's backward benchmark xB at its leg's estimate, in one set: X 7.0000 → Y +1 (a
// route of its own); A (stored 11.0000) → P +0.1000 → xF +0.2000, P → xB +0.2006 (xB given
// `given`) → C +0.1000; Q 10.0000 → G +0.6000 (G given 10.6002) → A +0.4000. Levelled through
// the given G, the last route puts A at 11.0000 (the stored start, so carried); where heights
// restart at given ones, at 10.6002 + 0.4000 = 11.0002: P 11.1002, xF 11.3002, xB's leg
// 11.1002 + 0.2006 = 11.3008, the given height itself, which holds: C 11.3008 + 0.1000 =
// 11.4008 (not from the mean 11.3005). Without the last route A holds its typed 11.0000 and a
// given 11.3006 is xB's leg's estimate: C 11.4006. The single-route closure walks through the
// given heights: A 11.0000, xB's leg 11.3006, C from the mean 11.3003, 11.4003. Each as one route
// number alone, with a route after the set, and as two round trips whose routes are route
// numbers of group 0001 with a route of group 0002 between them.
struct HeldCase {
    std::string name;
    std::string kind;
    bool laterRoute;  // Q → G → A after the route of A
    bool routeAfter;  // a route numbered after the set's (Z → W)
    Lines restarting;
    Lines levelled;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class CarriedStartAndHeldGiven : public corr_test::JobDb, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(CarriedStartAndHeldGiven, EveryLoadStartsTheRouteWhereTheLaterRoutePutsIt) {
    const HeldCase& c = GetParam();
    const std::string& k = c.kind;
    // Data kind "1": the set's routes are route numbers of one group, another group's between.
    const bool runs = k == "1";
    const std::string first = "00000101", second = runs ? "01000101" : first, third = runs ? "01000102" : first;
    const int o2 = runs ? 0 : 2, o3 = runs ? 0 : 8;
    std::vector<Rec> recs = {{first, 1, "X", "100", "7", "1", "  ", k},
                             {first, 2, "Y", vb::Null, vb::Null, vb::Null, "-1", k},
                             {second, o2 + 1, "A", "100", "11", "0.1", "  ", k},
                             {second, o2 + 2, "P", "100", vb::Null, "0.2", "  ", k},
                             {second, o2 + 3, "xF", vb::Null, vb::Null, vb::Null, "  ", k},
                             {second, o2 + 4, "P", "100", vb::Null, "0.2006", "  ", k},
                             {second, o2 + 5, "xB", "100", c.laterRoute ? "11.3008" : "11.3006", "0.1", "  ", k},
                             {second, o2 + 6, "C", vb::Null, vb::Null, vb::Null, "-1", k}};
    if (c.laterRoute) {
        recs.push_back({third, o3 + 1, "Q", "100", "10", "0.6", "  ", k});
        recs.push_back({third, o3 + 2, "G", "100", "10.6002", "0.4", "  ", k});
        recs.push_back({third, o3 + 3, "A", vb::Null, vb::Null, vb::Null, "-1", k});
    }
    if (runs) {
        recs.push_back({"00000201", 1, "M", "100", "3", "1", "  ", k});
        recs.push_back({"00000201", 2, "N", vb::Null, vb::Null, vb::Null, "-1", k});
    }
    if (c.routeAfter) {
        recs.push_back({"00000301", 1, "Z", "100", "5", "1", "  ", k});
        recs.push_back({"00000301", 2, "W", vb::Null, vb::Null, vb::Null, "-1", k});
    }
    addResults(recs);
    const SetKey key{"A", "R1", first, k};
    const Formats f(1);
    for (const Load& l : loads()) {
        TextGrid g;
        l.load(db, key, f, g);
        EXPECT_EQ(shownBy(l, g), l.restarts ? c.restarting : c.levelled) << l.name;
    }
    // The orthometric recompute, no correction typed, goes on from the load's heights to the same.
    TextGrid g;
    SetEdges edges;
    ortho::initGrid(g);
    ortho::load(db, key, "", f, g, &edges);
    const Load result = loads()[1];
    const Lines loaded = shownBy(result, g);
    for (int r = 1; r < g.Rows(); ++r)
        if (g.at(r, ortho::BM).empty()) ortho::recompute(g, r, f, &edges);
    EXPECT_EQ(shownBy(result, g), loaded);
}

const Lines kCarriedRestarting = {{"X", "7.0000"},  {"Y", "8.0000"},  {"A", "11.0002"}, {"P", "11.1002"},
                                  {"xF", "11.3002"}, {"P", "11.1002"}, {"xB", "11.3008"}, {"C", "11.4008"},
                                  {"Q", "10.0000"}, {"G", "10.6002"}, {"A", "11.0002"}};
const Lines kCarriedLevelled = {{"X", "7.0000"},  {"Y", "8.0000"},  {"A", "11.0000"}, {"P", "11.1000"},
                                {"xF", "11.3000"}, {"P", "11.1000"}, {"xB", "11.3006"}, {"C", "11.4003"},
                                {"Q", "10.0000"}, {"G", "10.6000"}, {"A", "11.0000"}};
const Lines kTypedRestarting = {{"X", "7.0000"},  {"Y", "8.0000"},  {"A", "11.0000"}, {"P", "11.1000"},
                                {"xF", "11.3000"}, {"P", "11.1000"}, {"xB", "11.3006"}, {"C", "11.4006"}};
const Lines kTypedLevelled = {{"X", "7.0000"},  {"Y", "8.0000"},  {"A", "11.0000"}, {"P", "11.1000"},
                              {"xF", "11.3000"}, {"P", "11.1000"}, {"xB", "11.3006"}, {"C", "11.4003"}};

INSTANTIATE_TEST_SUITE_P(
    Sets, CarriedStartAndHeldGiven,
    ::testing::Values(
        HeldCase{"one route number with a route after it", "0", true, true, kCarriedRestarting, kCarriedLevelled},
        HeldCase{"one route number alone", "0", true, false, kCarriedRestarting, kCarriedLevelled},
        HeldCase{"one route number alone, no later route", "0", false, false, kTypedRestarting, kTypedLevelled},
        HeldCase{"route numbers with another group between", "1", true, false, kCarriedRestarting, kCarriedLevelled},
        HeldCase{"route numbers with another group between and a route after", "1", true, true, kCarriedRestarting,
                 kCarriedLevelled},
        HeldCase{"route numbers with another group between, no later route", "1", false, false, kTypedRestarting,
                 kTypedLevelled}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

}  // namespace later_route_start_test

namespace later_route_start_test {

// A route starting where the route before ends, past a height given on a short pair's xB at its
// leg's estimate: 00000101 A 10.0000 → P +0.1000 → xF +0.2000, P → xB +0.2006 (given 10.3006, its
// leg's estimate; the mean 10.3003) → K +0.1000; 00000201 K (stored at the levelled 10.4003) → L
// +0.1000. Where heights restart at given ones K stands at 10.3006 + 0.1000 = 10.4006 in either
// route's load, L at 10.5006; the single-route closure goes on from the mean: K 10.4003, L 10.5003.
class JunctionAfterAHeldGiven : public corr_test::JobDb {};

TEST_F(JunctionAfterAHeldGiven, TheRouteAfterStartsWhereTheRouteBeforeEnds) {
    addResults({{"00000101", 1, "A", "100", "10", "0.1"},
                {"00000101", 2, "P", "100", vb::Null, "0.2"},
                {"00000101", 3, "xF", vb::Null, vb::Null, vb::Null},
                {"00000101", 4, "P", "100", vb::Null, "0.2006"},
                {"00000101", 5, "xB", "100", "10.3006", "0.1"},
                {"00000101", 6, "K", vb::Null, vb::Null, vb::Null, "-1"},
                {"00000201", 1, "K", "100", "10.4003", "0.1"},
                {"00000201", 2, "L", vb::Null, vb::Null, vb::Null, "-1"}});
    const Lines before = {{"A", "10.0000"},  {"P", "10.1000"},  {"xF", "10.3000"},
                          {"P", "10.1000"}, {"xB", "10.3006"}, {"K", "10.4006"}};
    const Lines closedBefore = {{"A", "10.0000"},  {"P", "10.1000"},  {"xF", "10.3000"},
                                {"P", "10.1000"}, {"xB", "10.3006"}, {"K", "10.4003"}};
    for (const Load& l : loads()) {
        TextGrid g1, g2;
        l.load(db, SetKey{"A", "R1", "00000101", "0"}, Formats(1), g1);
        l.load(db, SetKey{"A", "R1", "00000201", "0"}, Formats(1), g2);
        EXPECT_EQ(shownBy(l, g1), l.restarts ? before : closedBefore) << l.name;
        EXPECT_EQ(shownBy(l, g2), l.restarts ? (Lines{{"K", "10.4006"}, {"L", "10.5006"}})
                                             : (Lines{{"K", "10.4003"}, {"L", "10.5003"}}))
            << l.name;
    }
}

}  // namespace later_route_start_test

namespace later_route_start_test {

// A start only a later route gives, that route past a height given on a short pair's xB at its
// leg's estimate: 00000101 A (stored at the levelled 11.0003) → B +0.1000; 00000201 P 10.0000 →
// xF +0.2000, P → xB +0.2006 (given 10.2006, its leg's estimate; the mean 10.2003) → A +0.8000.
// Where heights restart at given ones A stands at 10.2006 + 0.8000 = 11.0006, B 11.1006: in the
// ellipse load, and in the orthometric load with no route listed before it or with a saved set
// listed before it (00000301 X 7.0000 → Y).
class LaterStartPastAHeldGiven : public corr_test::JobDb {};

TEST_F(LaterStartPastAHeldGiven, StartsWhereTheLaterRouteHoldsTheGivenHeight) {
    addResults({{"00000101", 1, "A", "100", "11.0003", "0.1"},
                {"00000101", 2, "B", vb::Null, vb::Null, vb::Null, "-1"},
                {"00000201", 1, "P", "100", "10", "0.2"},
                {"00000201", 2, "xF", vb::Null, vb::Null, vb::Null},
                {"00000201", 3, "P", "100", vb::Null, "0.2006"},
                {"00000201", 4, "xB", "100", "10.2006", "0.8"},
                {"00000201", 5, "A", vb::Null, vb::Null, vb::Null, "-1"},
                {"00000301", 1, "X", "100", "7", "1"},
                {"00000301", 2, "Y", vb::Null, vb::Null, vb::Null, "-1"}});
    const Formats f(1);
    const SetKey key{"A", "R1", "00000101", "0"};
    {
        TextGrid g;
        ortho::initGrid(g);
        ortho::load(db, SetKey{"A", "R1", "00000301", "0"}, "00000201", f, g);
        ortho::save(db, SetKey{"A", "R1", "00000301", "0"}, g);
    }
    const Lines want = {{"A", "11.0006"}, {"B", "11.1006"}};
    for (const std::string previous : {"", "00000301"}) {
        TextGrid g;
        ortho::initGrid(g);
        ortho::load(db, key, previous, f, g);
        EXPECT_EQ(shownBy(loads()[1], g), want) << "listed before: " << previous;
    }
    TextGrid e1, e2;
    ellipse::initGrids(e1, e2);
    ellipse::load(db, key, f, e1);
    EXPECT_EQ(shownBy(loads()[2], e1), want);
}

}  // namespace later_route_start_test
