// Every reader takes the same height for a benchmark: named layouts carried through every
// program's core (the levelling save, the variation editor and book, the correction program's
// orthometric, ellipse and single-route loads and the stored orthometric set, the books from
// results, the results table's rows, the results file's P06 records and the preliminary
// reports), each benchmark line held against the height worked out by hand.
//
// - A chain back from a typed group joint onto the route before the group (kind 1, grade 1):
//   00000101 K → L +0.1000, K untyped; 00000201 L typed 25.0000 → M +0.0700; 00000202 M typed
//   25.0705 → N +0.0300. K is counted back from L, the junction's typed start: 24.9000; the
//   group reaches M at 25.0700 and the typed 25.0705 holds there (also on the earlier number's
//   own M row), N 25.1005.
// - A first start given both by a chain back and by a later route (kind 0 grade 1, kind 3
//   grade 2): 00000101 K → L +0.1000, K untyped; 00000201 L typed 10.3992 (0.8 mm off where
//   route 1 reaches it from route 3's end) → N +0.0700; 00000301 A typed 10.0000 → K +0.3000.
//   K's start is counted back from L: 10.2992 (grade 2: L 10.392, K 10.292); route 3 ends on K
//   where it reaches it, 10.3000.
// - The first route ending on a given pair (kind 2 grade 2): 00000101 M101 → M102F −0.2180,
//   M101 → M102B −0.2190, M102B given 718.534; 00000201 M102B → M103 +0.1000. Nothing counts
//   back from a given end: M101 stands at 0 everywhere; M103 718.634.
// - A height typed inside a route on one-way data (kind 3, grade 1): 00000101 A typed 10.0000
//   → B +1.0000 (B typed 11.0009) → C +0.3000; 00000201 B → X +0.0700 → Y +0.0300. Route 2
//   starts at B's typed 11.0009 in every reader: X 11.0709, Y 11.1009. Inside route 1 each
//   family keeps its rule: the levelling goes through B (C 11.3000), the correction sets start
//   again there (C 11.3009).

#include "EveryReader.h"
#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "corr/core/Corr.h"
#include "shared/RouteWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace heights {
namespace {

const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";

std::vector<NamedLayout> cases() {
    std::vector<NamedLayout> out;
    {
        Layout L = layoutOf("1", 1);
        L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                    {"00000201", {both("L", "M", Role::Plain, 700)}},
                    {"00000202", {both("M", "N", Role::Plain, 300)}}};
        L.typed = {{"00000201", "L", 250000}, {"00000202", "M", 250705}};
        out.push_back({"chain_back_from_a_typed_junction_before_a_group_with_a_typed_joint",
                       L,
                       {{R1, "K", 249000, {}},
                        {R1, "L", 250000, {}},
                        {"00000201", "L", 250000, {}},
                        {"00000201", "M", 250705, {}},
                        {"00000202", "M", 250705, {}},
                        {"00000202", "N", 251005, {}}}});
    }
    for (const auto& [kind, grade, typedL, K] :
         {std::tuple{"0", 1, Units{103992}, Units{102992}}, std::tuple{"3", 2, Units{103920}, Units{102920}}}) {
        Layout L = layoutOf(kind, grade);
        auto legOf = [&](const char* from, const char* to, Units run) {
            return std::string(kind) == "3" ? oneWay(from, to, Role::Plain, run) : both(from, to, Role::Plain, run);
        };
        L.routes = {{R1, {legOf("K", "L", 1000)}}, {R2, {legOf("L", "N", 700)}}, {R3, {legOf("A", "K", 3000)}}};
        L.typed = {{R2, "L", typedL}, {R3, "A", 100000}};
        out.push_back({std::string("first_start_by_a_chain_back_and_by_a_later_route_kind_") + kind, L,
                       {{R1, "K", K, {}},
                        {R1, "L", typedL, {}},
                        {R2, "L", typedL, {}},
                        {R2, "N", typedL + 700, {}},
                        {R3, "A", 100000, {}},
                        {R3, "K", 103000, {}}}});
    }
    {
        Layout L = layoutOf("2", 2);
        L.routes = {{R1, {both("M101", "M102F", Role::ShortF, -2180), both("M101", "M102B", Role::ShortB, -2190)}},
                    {R2, {both("M102B", "M103", Role::Plain, 1000)}}};
        L.typed = {{R1, "M102B", 7185340}};
        out.push_back({"first_route_ending_on_a_given_pair", L,
                       {{R1, "M101", 0, {}}, {R2, "M102B", 7185340, {}}, {R2, "M103", 7186340, {}}},
                       // (A closure from the route's first benchmark needs a known height there.)
                       "single-route closure (the route's first benchmark): 00000101: the known point M101 has no height"});
    }
    {
        Layout L = layoutOf("3", 1);
        L.routes = {{R1, {oneWay("A", "B", Role::Plain, 10000), oneWay("B", "C", Role::Plain, 3000)}},
                    {R2, {oneWay("B", "X", Role::Plain, 700), oneWay("X", "Y", Role::Plain, 300)}}};
        L.typed = {{R1, "A", 100000}, {R1, "B", 110009}};
        out.push_back({"height_typed_inside_a_route_starts_the_route_leaving_it", L,
                       {{R1, "A", 100000, {}},
                        {R1, "B", 110000, Units{110009}},
                        {R1, "C", 113000, Units{113009}},
                        {R2, "B", 110009, {}},
                        {R2, "X", 110709, {}},
                        {R2, "Y", 111009, {}}}});
    }
    return out;
}

class OneCell : public EveryReaderTest, public ::testing::WithParamInterface<NamedLayout> {};

TEST_P(OneCell, EveryReaderShowsTheOneHeight) { expectEveryReaderShowsTheOneHeight(GetParam(), "ONECELL_DUMP"); }

// A group's rows as a reader of the group's set lays them out, its earlier number ending on its own
// row of the joint: 0002 L (typed 25.0000) → M +0.0700, M again (the later number's first row,
// typed 25.0705) → N +0.0300. The earlier number's M row stands at and shows the typed 25.0705
// (not the 25.0700 the group reached), and the route goes on from it (N 25.1005). With a route
// 0001 K → L +0.1000 before the group, the levelling counts K back from L, the junction's typed
// start (24.9000), not from the joint.
TEST(GroupJointRows, EarlierNumberEndingOnItsOwnRowOfTheJointShowsTheTypedHeight) {
    using routewalk::Row;
    const std::vector<Row> group = {Row::stored("0002", "L", "2026/10/01", "0.0700", "1000", "25.0000"),
                                    Row::stored("0002", "M", "", "", "", ""),
                                    Row::stored("0002", "M", "2026/10/01", "0.0300", "1000", "25.0705"),
                                    Row::stored("0002", "N", "", "", "", "")};
    auto text = [](const std::optional<double>& h) { return h ? fixed4(std::llround(*h * 10000)) : std::string("blank"); };
    for (const bool before : {false, true}) {
        std::vector<Row> rows;
        if (before) {
            rows.push_back(Row::stored("0001", "K", "2026/10/01", "0.1000", "1000", ""));
            rows.push_back(Row::stored("0001", "L", "", "", "", ""));
        }
        rows.insert(rows.end(), group.begin(), group.end());
        const std::size_t at = rows.size() - 4;  // the group's first row
        rows[at + 2].joint = true;
        // (A reader of saved results sees the typed junction start on the route before's end as
        // well; the levelling alone holds it where the route before ends elsewhere.)
        for (const bool levelling : before ? std::vector<bool>{true} : std::vector<bool>{false, true}) {
            SCOPED_TRACE(std::string(levelling ? "the levelling's options" : "a reader's options") +
                         (before ? ", a route before the group" : ""));
            routewalk::Options opt;
            opt.family = levelling ? routewalk::Family::Levelling : routewalk::Family::Variation;
            const routewalk::Walk walk(rows, opt);
            EXPECT_EQ(text(walk.height(at + 1)), "25.0705");
            EXPECT_EQ(text(walk.shown(at + 1)), "25.0705");
            EXPECT_EQ(text(walk.shown(at + 2)), "25.0705");
            EXPECT_EQ(text(walk.height(at + 3)), "25.1005");
            const routewalk::Route& route = walk.routeOf(at);
            ASSERT_TRUE(route.typedJoint.has_value());
            EXPECT_EQ(*route.typedJoint, at + 2);
            EXPECT_EQ(text(route.jointReached), "25.0700");
            if (before) {
                EXPECT_EQ(text(walk.height(0)), "24.9000");
            }
        }
    }
}

// A chain ending at another group's typed joint: 00000101 K → L +0.1000 (its own group), 00000201
// L → M +0.0700, 00000202 M typed 25.0705 → N +0.0300 (group 0002); the levelling counts K back
// from M: 24.9005, and stores it. +0.3 mm typed on L → M in group 0002's orthometric set and saved
// (L 25.0005, M reached 25.0708, the typed 25.0705 holding): group 0001's set loaded again stays
// where the levelling stored K, 24.9005, L 25.0005, and group 0002 goes on from there as before.
// (Once group 0001's set counted K back by group 0002's corrected difference, K 24.9002, L 25.0002,
// and group 0002 loaded again closed exactly on M: K then had two heights.)
class ChainToAGroupsJoint : public ShmJobTest {
protected:
    std::string orthoLoad(const std::string& route, const std::string& previous, int row = 0,
                          const std::string& correction = {}) {
        namespace cc = corr::core;
        const cc::Formats f{1};
        const cc::SetKey key{"A", kProject, route, "1"};
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        vb::TextGrid g;
        cc::SetEdges edges;
        cc::ortho::initGrid(g);
        cc::ortho::load(db, key, previous, f, g, &edges);
        if (row > 0) {
            g.set(row, cc::ortho::CORR, correction);
            cc::ortho::recompute(g, row, f, &edges);
        }
        cc::ortho::save(db, key, g);
        db.Close();
        std::string out;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, cc::ortho::BM).empty())
                out += (out.empty() ? "" : " ") + g.at(r, cc::ortho::BM) + "=" + g.at(r, cc::ortho::RESULT);
        return out;
    }
};

TEST_F(ChainToAGroupsJoint, StartsWhereTheLevellingStoredTheCountBack) {
    Layout L = layoutOf("1", 1);
    L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                {"00000201", {both("L", "M", Role::Plain, 700)}},
                {"00000202", {both("M", "N", Role::Plain, 300)}}};
    L.typed = {{"00000202", "M", 250705}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    EXPECT_EQ(orthoLoad(R1, ""), "K=24.9005 L=25.0005");
    EXPECT_EQ(orthoLoad("00000201", R1, 2, "3"), "L=25.0005 M=25.0705 N=25.1005");
    EXPECT_EQ(orthoLoad(R1, ""), "K=24.9005 L=25.0005");
    EXPECT_EQ(orthoLoad("00000201", R1), "L=25.0005 M=25.0705 N=25.1005");
}

INSTANTIATE_TEST_SUITE_P(Named, OneCell, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<NamedLayout>& i) { return i.param.name; });

}  // namespace
}  // namespace heights
