// A height the office gave inside a route, met by a start counted back or by a route leaving the
// benchmark: named layouts carried through every program's core (the levelling save, the variation
// editor and book, the orthometric, ellipse and single-route closure loads and the stored
// orthometric set, the books from results, the results table's rows, the results file's P06
// records and the preliminary report), each benchmark line held against the height worked out
// by hand. The readers that start again at a height given inside a route show that height there
// and carry the difference to what follows it; every other benchmark stands at one height.
//
// - A chain back through a route with a height given inside it (kind 0 grade 1): 00000101 K →
//   L +0.1000 → L2 +0.0400, K untyped, L given 24.9608; 00000201 L2 typed 25.0000 (a junction
//   start) → M +0.0700. The levelling counts K back from L2 through route 1: 25.0000 − 0.0400 −
//   0.1000 = 24.8600, and every reader starts route 1 there (not at 0 plus what the walk starting
//   again at L leaves: −0.0008). L 24.9600 levelled (24.9608 where the reader starts again), route
//   1 ends on the typed L2 25.0000, M 25.0700.
// - The height given inside a later route of the chain (kind 0 grade 1): 00000101 K → L +0.1000;
//   00000201 L → M +0.0500 (M given 24.9608) → N +0.0400; 00000301 N typed 25.0000 → P +0.0700.
//   K 25.0000 − 0.0400 − 0.0500 − 0.1000 = 24.8100, L 24.9100, M 24.9600 (24.9608 where the reader
//   starts again), route 2 ends on the typed N 25.0000, P 25.0700.
// - The same chain to a height typed at a later joint of a group of two round trips (kind 1):
//   00000201 L2 → M +0.0700, 00000202 M typed 25.0705 → N +0.0300, L2 untyped. K is counted
//   back from the joint: 25.0705 − 0.0700 − 0.0400 − 0.1000 = 24.8605; where the reader starts
//   again at L, L2 stands 0.8 mm higher (25.0008) up to the joint, where the typed height holds.
// - The same inside one group (kind 1): 00000101 K → L → L2 as above, 00000102 L2 typed 25.0000
//   at the group's joint → M +0.0700: K 24.8600 counted back from the joint through L.
// - A short pair split over two routes whose common benchmark was given inside route 1 (kind 0
//   grade 1, rods of 6 ppm/°C at 30 °C: 60 ppm): 00000101 A typed 10.0000 → B +1.0000 (levelled
//   11.0001; B given 11.0009) → CF +0.3000; 00000201 B → CB +0.3000 → D +0.0500. Route 2 leaves B
//   at its given 11.0009 in every reader, its leg CB 11.3009; route 1's leg CF 11.3001 where the
//   reader goes through B (the mean 11.3005, D 11.3505) and 11.3009 where it starts again at B
//   (the mean 11.3009, D 11.3509).
// - The same one way, kind 3 grade 2: B levelled 11.000, given 11.001; route 2 from 11.001: CB
//   11.301, CF 11.300 (11.301 starting again at B), the mean 11.301 half up either way, D 11.351.

#include "EveryReader.h"
#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "shared/RouteWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace heights {
namespace {

const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";

std::vector<NamedLayout> cases() {
    std::vector<NamedLayout> out;
    {
        Layout L = layoutOf("0", 1);
        L.routes = {{R1, {both("K", "L", Role::Plain, 1000), both("L", "L2", Role::Plain, 400)}},
                    {R2, {both("L2", "M", Role::Plain, 700)}}};
        L.typed = {{R1, "L", 249608}, {R2, "L2", 250000}};
        out.push_back({"chain_back_through_a_height_given_inside_a_route",
                       L,
                       {{R1, "K", 248600, {}},
                        {R1, "L", 249600, Units{249608}},
                        {R1, "L2", 250000, {}},
                        {R2, "L2", 250000, {}},
                        {R2, "M", 250700, {}}}});
    }
    {
        // The height given inside a later route of the chain.
        Layout L = layoutOf("0", 1);
        L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                    {R2, {both("L", "M", Role::Plain, 500), both("M", "N", Role::Plain, 400)}},
                    {R3, {both("N", "P", Role::Plain, 700)}}};
        L.typed = {{R2, "M", 249608}, {R3, "N", 250000}};
        out.push_back({"chain_back_through_a_later_route_with_a_height_given_inside_it",
                       L,
                       {{R1, "K", 248100, {}},
                        {R1, "L", 249100, {}},
                        {R2, "L", 249100, {}},
                        {R2, "M", 249600, Units{249608}},
                        {R2, "N", 250000, {}},
                        {R3, "N", 250000, {}},
                        {R3, "P", 250700, {}}}});
    }
    {
        // The same chain ending at a typed joint of a group of two round trips (kind 1).
        Layout L = layoutOf("1", 1);
        L.routes = {{R1, {both("K", "L", Role::Plain, 1000), both("L", "L2", Role::Plain, 400)}},
                    {"00000201", {both("L2", "M", Role::Plain, 700)}},
                    {"00000202", {both("M", "N", Role::Plain, 300)}}};
        L.typed = {{R1, "L", 249608}, {"00000202", "M", 250705}};
        out.push_back({"chain_back_through_a_height_given_inside_a_route_to_a_typed_joint",
                       L,
                       {{R1, "K", 248605, {}},
                        {R1, "L", 249605, Units{249608}},
                        {R1, "L2", 250005, Units{250008}},
                        {"00000201", "L2", 250005, Units{250008}},
                        {"00000201", "M", 250705, {}},
                        {"00000202", "M", 250705, {}},
                        {"00000202", "N", 251005, {}}}});
    }
    {
        // The same chain inside one group of two round trips, to a height typed at its later joint.
        Layout L = layoutOf("1", 1);
        L.routes = {{R1, {both("K", "L", Role::Plain, 1000), both("L", "L2", Role::Plain, 400)}},
                    {"00000102", {both("L2", "M", Role::Plain, 700)}}};
        L.typed = {{R1, "L", 249608}, {"00000102", "L2", 250000}};
        out.push_back({"chain_back_through_a_height_given_inside_a_group_to_its_typed_joint",
                       L,
                       {{R1, "K", 248600, {}},
                        {R1, "L", 249600, Units{249608}},
                        {"00000102", "L2", 250000, {}},
                        {"00000102", "M", 250700, {}}}});
    }
    for (const std::string kind : {"0", "3"}) {
        Layout L = layoutOf(kind, kind == "0" ? 1 : 2);
        L.coef = 6;
        auto legOf = [&](const char* from, const char* to, Role role, Units run) {
            Leg l = kind == "3" ? oneWay(from, to, role, run) : both(from, to, role, run);
            l.temp1 = l.temp2 = 30;
            return l;
        };
        L.routes = {{R1, {legOf("A", "B", Role::Plain, 10000), legOf("B", "CF", Role::ShortF, 3000)}},
                    {R2, {legOf("B", "CB", Role::ShortB, 3000), legOf("CB", "D", Role::Plain, 500)}}};
        if (kind == "0") {
            L.typed = {{R1, "A", 100000}, {R1, "B", 110009}};
            out.push_back({"split_pair_whose_root_was_given_inside_route_1_kind_0",
                           L,
                           {{R1, "A", 100000, {}},
                            {R1, "B", 110001, Units{110009}},
                            {R2, "B", 110009, {}},
                            {R2, "D", 113505, Units{113509}}}});
        } else {
            L.typed = {{R1, "A", 100000}, {R1, "B", 110010}};
            out.push_back({"split_pair_whose_root_was_given_inside_route_1_kind_3",
                           L,
                           {{R1, "A", 100000, {}},
                            {R1, "B", 110000, Units{110010}},
                            {R2, "B", 110010, {}},
                            {R2, "D", 113510, {}}}});
        }
    }
    return out;
}

class NamedRestarts : public EveryReaderTest, public ::testing::WithParamInterface<NamedLayout> {};

TEST_P(NamedRestarts, EveryReaderShowsTheOneHeight) { expectEveryReaderShowsTheOneHeight(GetParam(), "RESTARTS_DUMP"); }

// The same two shapes in the one walk itself, for every family of readers of saved results: the
// rows as the levelling saves them (the typed junction start on the route before's last row as
// well, recorded carried there; the split pair's second route start blank, as the levelling's grid
// holds it). Each benchmark's height by hand, and where the family starts again at a height given
// inside a route (Corrections), its own.
struct WalkCase {
    std::string name;
    std::vector<routewalk::Row> rows;
    std::vector<std::pair<std::size_t, Units>> heights;  // row, height by hand
    std::vector<std::pair<std::size_t, Units>> restarting;  // where the Corrections family differs
};

TEST(NamedRestartsWalk, EveryFamilyStartsWhereTheLevellingDoes) {
    using routewalk::Row;
    const std::vector<WalkCase> cases = {
        {"chain back through a height given inside a route",
         {Row::stored("1", "K", "2026/10/01", "0.1000", "500", ""),
          Row::stored("1", "L", "2026/10/01", "0.0400", "500", "24.9608", {}, "1"),
          Row::stored("1", "L2", "", "", "", "25.0000", {}, "2"),
          Row::stored("2", "L2", "2026/10/01", "0.0700", "500", "25.0000", {}, "1"),
          Row::stored("2", "M", "", "", "", "")},
         {{0, 248600}, {1, 249600}, {2, 250000}, {3, 250000}, {4, 250700}},
         {{1, 249608}}},
        {"a split pair whose root was given inside the route before",
         {Row::stored("1", "A", "2026/10/01", "1.0001", "500", "10.0000", {}, "1"),
          Row::stored("1", "B", "2026/10/01", "0.3000", "500", "11.0009", {}, "1"),
          Row::stored("1", "CF", "", "", "", ""),
          Row::stored("2", "B", "2026/10/01", "0.3000", "500", ""),
          Row::stored("2", "CB", "2026/10/01", "0.0500", "500", ""),
          Row::stored("2", "D", "", "", "", "")},
         {{0, 100000}, {1, 110001}, {3, 110009}, {5, 113505}},
         {{1, 110009}, {5, 113509}}},
        {"chain back through a height given inside a group to its typed joint",
         {Row::stored("0001", "K", "2026/10/01", "0.1000", "500", ""),
          Row::stored("0001", "L", "2026/10/01", "0.0400", "500", "24.9608", {}, "1"),
          Row::stored("0001", "L2", "", "", "", ""),
          Row::stored("0001", "L2", "2026/10/01", "0.0700", "500", "25.0000", {}, "1"),
          Row::stored("0001", "M", "", "", "", "")},
         {{0, 248600}, {1, 249600}, {3, 250000}, {4, 250700}},
         {{1, 249608}}},
    };
    using routewalk::Family;
    for (const WalkCase& c : cases) {
        for (const Family family : {Family::Reports, Family::Variation, Family::ClosureSets, Family::Corrections}) {
            SCOPED_TRACE(c.name + ", family " + std::to_string(static_cast<int>(family)));
            routewalk::Options opt;
            opt.family = family;
            std::vector<Row> rows = c.rows;
            // (A later route number's first row in its group's route: the joint.)
            for (std::size_t r = 1; r < rows.size(); ++r)
                rows[r].joint = rows[r].route == rows[r - 1].route && rows[r].bench == rows[r - 1].bench;
            const routewalk::Walk walk(rows, opt);
            for (auto [row, want] : c.heights) {
                if (routewalk::givenRestarts(family))
                    for (const auto& [r, h] : c.restarting)
                        if (r == row) want = h;
                const std::optional<double> h = walk.height(row);
                EXPECT_EQ(h ? fixed4(std::llround(*h * 10000)) : std::string("blank"), fixed4(want))
                    << "row " << row << " (" << c.rows[row].bench << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Named, NamedRestarts, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<NamedLayout>& i) { return i.param.name; });

}  // namespace
}  // namespace heights
