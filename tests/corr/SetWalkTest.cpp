// The correction loads take a set's heights from the one walk of its routes: a route of a
// data-kind "1" set that starts at the benchmark the route before it ended with (a junction)
// stands at that route's end in every load and after a save and reopen, whatever its record
// stores; a route that starts elsewhere starts from its own stored height (0 when it has none).

#include "ClosureSupport.h"
#include "Fixture.h"
#include "support/CaseNames.h"

#include <functional>
#include <ostream>

using namespace corr::core;
using corr_test::Rec;

namespace set_walk_test {

struct LoadCase {
    std::string name;
    int bmCol, heightCol;
    std::function<void(dao::Database&, const SetKey&, const Formats&, TextGrid&)> load;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SetWalk : public corr_test::JobDb, public ::testing::WithParamInterface<LoadCase> {
protected:
    // The heights shown on the benchmark rows, by benchmark in grid order.
    std::vector<std::pair<std::string, std::string>> heights(const std::string& route) {
        const LoadCase& c = GetParam();
        TextGrid g;
        c.load(db, SetKey{"A", "R1", route8(route), "1"}, Formats(1), g);
        std::vector<std::pair<std::string, std::string>> out;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, c.bmCol).empty()) out.push_back({g.at(r, c.bmCol), g.at(r, c.heightCol)});
        return out;
    }
};

TEST_P(SetWalk, AJunctionInsideAKindOneSetStandsWhereTheRouteBeforeEnds) {
    // K1 5 + 0.5 = K2 5.5, where route 01A-1 ends; 02A-1 starts there without a stored height
    // (an older save) and goes on 0.25 to K3. 03A-1 starts at Z (not a junction) from 7.
    addResults({{"01A-1", 1, "K1", "1", "5", "0.5", "  ", "1"},
                {"01A-1", 2, "K2", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"02A-1", 3, "K2", "1", vb::Null, "0.25", "  ", "1"},
                {"02A-1", 4, "K3", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"03A-1", 5, "Z", "1", "7", "1", "  ", "1"},
                {"03A-1", 6, "Z2", vb::Null, vb::Null, vb::Null, "-1", "1"}});
    EXPECT_EQ(heights("01A-1"), (std::vector<std::pair<std::string, std::string>>{{"K1", "5.0000"},
                                                                                 {"K2", "5.5000"},
                                                                                 {"K2", "5.5000"},
                                                                                 {"K3", "5.7500"},
                                                                                 {"Z", "7.0000"},
                                                                                 {"Z2", "8.0000"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Loads, SetWalk,
    ::testing::Values(
        LoadCase{"orthometric", ortho::BM, ortho::HEIGHT,
                 [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
                     ortho::initGrid(g);
                     ortho::load(db, k, "", f, g);
                 }},
        LoadCase{"orthometric_reopened", ortho::BM, ortho::HEIGHT,
                 [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
                     ortho::initGrid(g);
                     ortho::load(db, k, "", f, g);
                     ortho::save(db, k, g);
                     ortho::initGrid(g);
                     ortho::reopen(db, k, f, g);
                 }},
        LoadCase{"ellipse", ellipse::BM, ellipse::HEIGHT,
                 [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
                     TextGrid g2;
                     ellipse::initGrids(g, g2);
                     ellipse::load(db, k, f, g);
                 }},
        LoadCase{"single_route", tanrosen::BM, tanrosen::HEIGHT,
                 [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
                     tanrosen::Lists lists;
                     tanrosen::initGrid(g);
                     tanrosen::load(db, k, f, g, lists);
                 }}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

class JobDbRecompute : public corr_test::JobDb {};

// A recompute with no correction typed walks the corrected differences as the load walked the
// observed ones: every corrected height stays the load's.
struct RecomputeCase {
    std::string name;
    std::vector<Rec> records;
};
void PrintTo(const RecomputeCase& c, std::ostream* os) { *os << c.name; }

class Recompute : public corr_test::JobDb, public ::testing::WithParamInterface<RecomputeCase> {};

TEST_P(Recompute, NothingTypedKeepsTheLoadsHeights) {
    addResults(GetParam().records);
    for (const std::int16_t grade : {1, 2}) {
        SCOPED_TRACE(grade);
        TextGrid g;
        ortho::initGrid(g);
        ortho::load(db, SetKey{"A", "R1", route8("A-1"), "0"}, "", Formats(grade), g);
        std::vector<std::string> loaded, recomputed;
        for (int r = 1; r < g.Rows(); r += 2) loaded.push_back(g.at(r, ortho::RESULT));
        ortho::recompute(g, 2, Formats(grade));
        for (int r = 1; r < g.Rows(); r += 2) recomputed.push_back(g.at(r, ortho::RESULT));
        EXPECT_EQ(recomputed, loaded);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Recompute,
    ::testing::Values(
        // Two records marked "-2": the first's interval (0.0005) is no section of the grid.
        RecomputeCase{"marked_pair",
                      {{"A-1", 1, "BM1", "100", "10", "0.1234"}, {"A-1", 2, "BM2F", "100", vb::Null, "0.0005", "-2"},
                       {"A-1", 3, "BM2B", "100", vb::Null, "0", "-2"}, {"A-1", 4, "BM3", "100", vb::Null, "1"},
                       {"A-1", 5, "BM4", vb::Null, vb::Null, vb::Null, "-1"}}},
        // A short pair from 5: 7F at 50.3000, 7B at 50.3004, the route going on from 50.3002.
        RecomputeCase{"short_pair",
                      {{"A-1", 1, "5", "100", "50", "0.3"}, {"A-1", 2, "7F", vb::Null, vb::Null, vb::Null, "-3"},
                       {"A-1", 3, "5", "100", vb::Null, "0.3004"}, {"A-1", 4, "7B", "100", vb::Null, "0.2"},
                       {"A-1", 5, "8", vb::Null, vb::Null, vb::Null, "-1"}}},
        // A long pair found by its shape: 8 reached from 7F and from 7B.
        RecomputeCase{"long_pair",
                      {{"A-1", 1, "7F", "100", "50", "0.3"}, {"A-1", 2, "8", vb::Null, vb::Null, vb::Null},
                       {"A-1", 3, "7B", "100", vb::Null, "0.3004"}, {"A-1", 4, "8", "100", vb::Null, "0.1"},
                       {"A-1", 5, "9", vb::Null, vb::Null, vb::Null, "-1"}}},
        // A given height inside the route, and a benchmark reached again after a section end.
        RecomputeCase{"given_height_and_spur",
                      {{"A-1", 1, "A", "100", "10", "1"}, {"A-1", 2, "B", "100", "25", "1"},
                       {"A-1", 3, "C", vb::Null, vb::Null, vb::Null}, {"A-1", 4, "B", "100", vb::Null, "0.5"},
                       {"A-1", 5, "D", vb::Null, vb::Null, vb::Null, "-1"}}}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

// A short pair whose forward leg ends route A-1 (5 at 10.0000, 8F at 10.4000) and whose backward
// leg opens route A-2 (5 → 8B 0.4006): 8 stands at the mean 10.4003 (its line shows the leg's
// own estimate 10.4006) and 9 at 10.5003, in the load and after a recompute of route A-2's set;
// the same with a long pair (7F, 8 at 20.3000 | 7B, 8 at 20.3004: 8 at 20.3002, 9 at 20.4002).
TEST_F(JobDbRecompute, APairSplitOverTwoRoutesIsAveragedAfterARecompute) {
    addResults({{"A-1", 1, "5", "100", "10", "0.4"}, {"A-1", 2, "8F", vb::Null, vb::Null, vb::Null, "-1"},
                {"A-2", 1, "5", "100", vb::Null, "0.4006"}, {"A-2", 2, "8B", "100", vb::Null, "0.1"},
                {"A-2", 3, "9", vb::Null, vb::Null, vb::Null, "-1"},
                {"B-1", 1, "7F", "100", "20", "0.3"}, {"B-1", 2, "8", vb::Null, vb::Null, vb::Null, "-1"},
                {"B-2", 1, "7B", "100", vb::Null, "0.3004"}, {"B-2", 2, "8", "100", vb::Null, "0.1"},
                {"B-2", 3, "9", vb::Null, vb::Null, vb::Null, "-1"}});
    const auto results = [&](const std::string& route, bool recomputed) {
        TextGrid g;
        SetEdges edges;
        ortho::initGrid(g);
        ortho::load(db, SetKey{"A", "R1", route8(route), "0"}, "", Formats(1), g, &edges);
        if (recomputed) ortho::recompute(g, 2, Formats(1), &edges);
        std::vector<std::string> out;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, ortho::BM).empty()) out.push_back(g.at(r, ortho::BM) + "=" + g.at(r, ortho::RESULT));
        return out;
    };
    const std::vector<std::string> shortPair{"5=10.0000", "8B=10.4006", "9=10.5003"};
    EXPECT_EQ(results("A-2", false), shortPair);
    EXPECT_EQ(results("A-2", true), shortPair);
    const std::vector<std::string> longPair{"7B=20.0000", "8=20.3004", "9=20.4002"};
    EXPECT_EQ(results("B-2", false), longPair);
    EXPECT_EQ(results("B-2", true), longPair);
}

// Route A-1, K1 10.0000 → K2 → K3 (0.5 m each, 1000 m each), closed on K3 known at 11.0012: K2
// takes 6 units (10.5006), K3 12. Saved, route A-2 from K3 (its start stored at the levelled
// 11.0000) starts its closure from the corrected 11.0012 (K4 11.2512), and so does a reopen of
// nothing; a start the office typed (route B-2 on K2, typed 20.0000) keeps its height.
TEST_F(JobDbRecompute, AClosureStartsWhereAnEarlierRoutesSavedClosurePutsItsBenchmark) {
    addResults({{"A-1", 1, "K1", "1000", "10", "0.5"}, {"A-1", 2, "K2", "1000", vb::Null, "0.5"},
                {"A-1", 3, "K3", vb::Null, vb::Null, vb::Null, "-1"},
                {"A-2", 1, "K3", "1000", "11", "0.25"}, {"A-2", 2, "K4", vb::Null, vb::Null, vb::Null, "-1"},
                {"B-2", 1, "K2", "1000", "20", "0.25"}, {"B-2", 2, "K5", vb::Null, vb::Null, vb::Null, "-1"}});
    const Formats f(1);
    closure_test::closeAndSave(db, SetKey{"A", "R1", route8("A-1"), "0"}, f, "K1", "K3", "11.0012");
    const auto lines = [&](const std::string& route) {
        return closure_test::closureLines(db, SetKey{"A", "R1", route8(route), "0"}, f);
    };
    EXPECT_EQ(lines("A-2"), (std::vector<std::string>{"K3=11.0012/11.0012", "K4=11.2512/"}));
    EXPECT_EQ(lines("B-2"), (std::vector<std::string>{"K2=20.0000/20", "K5=20.2500/"}));
}

}  // namespace set_walk_test
