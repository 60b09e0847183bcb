// The one walk of a route: heights worked out by hand for every pair shape, junctions,
// breaks and blanks, and distances counting every section once.

#include "shared/RouteWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using routewalk::Family;
using routewalk::Options;
using routewalk::Role;
using routewalk::Row;
using routewalk::Walk;

// A stored row: route, benchmark, observed date ("" = a section end), mean, distance, height.
Row R(const std::string& route, const std::string& bench, bool dated, const char* mean = "", const char* dist = "",
      const char* height = "") {
    return Row::stored(route, bench, dated ? "20261001" : "", mean, dist, height);
}

long long u(const std::optional<double>& h) { return h ? std::llround(*h * 10000) : -1; }

struct Expect {
    std::size_t row;
    long long height;  // 0.0001 m; -1 for blank
    long long shown;   // -2: same as height
};

struct WalkCase {
    std::string name;
    int grade;
    std::vector<Row> rows;
    std::vector<Expect> expect;
    std::vector<long long> routeEnds;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class WalkCases : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkCases, HeightsAreTheHandWorkedOnes) {
    const WalkCase& c = GetParam();
    Options opt;
    opt.grade = c.grade;
    const Walk w(c.rows, opt);
    ASSERT_EQ(w.size(), c.rows.size());
    for (const Expect& e : c.expect) {
        SCOPED_TRACE("row " + std::to_string(e.row) + " " + c.rows[e.row].bench);
        EXPECT_EQ(u(w.height(e.row)), e.height);
        EXPECT_EQ(u(w.shown(e.row)), e.shown == -2 ? e.height : e.shown);
    }
    ASSERT_EQ(w.routes().size(), c.routeEnds.size());
    for (std::size_t k = 0; k < c.routeEnds.size(); ++k) EXPECT_EQ(u(w.routes()[k].end), c.routeEnds[k]) << "route " << k;
}

const std::string A = "00010001", B = "00010002";

INSTANTIATE_TEST_SUITE_P(
    Shapes, WalkCases,
    ::testing::Values(
        // One-way data: the pair's root is reached without a section end before it.
        // BM2 = 120 - 2.3456; BM3 = mean(118.4544, 118.4554) = 118.4549; BM4 = + 1.1.
        WalkCase{"one_way_short_pair",
                 1,
                 {R(A, "BM1", true, "-2.3456", "1", "120.0000"), R(A, "BM2", true, "0.8000", "1"), R(A, "BM3F", false),
                  R(A, "BM2", true, "0.8010", "1"), R(A, "BM3B", true, "1.1000", "1"), R(A, "BM4", false)},
                 {{1, 1176544, -2}, {2, 1184549, 1184544}, {3, 1176544, -2}, {4, 1184549, 1184554}, {5, 1195549, -2}},
                 {1195549}},
        // Round trip: the root after a section end; the route goes on from the mean.
        WalkCase{"round_trip_short_pair_going_on_from_the_backward_benchmark",
                 1,
                 {R(A, "5", true, "1.0000", "1", "50.0000"), R(A, "6", false), R(A, "6", true, "0.5000", "1"),
                  R(A, "7F", false), R(A, "6", true, "0.5004", "1"), R(A, "7B", true, "0.2000", "1"),
                  R(A, "8", true, "0.3000", "1"), R(A, "9", false, "52.0002")},
                 {{2, 510000, -2}, {3, 515002, 515000}, {5, 515002, 515004}, {6, 517002, -2}, {7, 520002, -2}},
                 {520002}},
        // A pair opening the route, then a junction: 7 = 50.5005 (legs 1.0 mm apart), 8 = 50.7005.
        WalkCase{"pair_opening_the_route_then_a_junction",
                 1,
                 {R(A, "6", true, "0.5000", "1", "50.0000"), R(A, "7F", false), R(A, "6", true, "0.5010", "1"),
                  R(A, "7B", true, "0.2000", "1"), R(A, "8", false, "50.7010"), R(B, "8", true, "1.3000", "1", "50.7010"),
                  R(B, "9", false)},
                 {{1, 505005, 505000}, {3, 505005, 505010}, {4, 507005, -2}, {5, 507005, -2}, {6, 520005, -2}},
                 {507005, 520005}},
        // A pair whose two legs differ by an odd number of units: the half rounds up.
        // Back to back: the second pair's root is the first pair's backward benchmark.
        WalkCase{"back_to_back_pairs_with_odd_halves",
                 1,
                 {R(A, "6", true, "0.5000", "1", "50.0000"), R(A, "7F", false), R(A, "6", true, "0.5003", "1"),
                  R(A, "7B", true, "0.1000", "1"), R(A, "8F", false), R(A, "7B", true, "0.1003", "1"),
                  R(A, "8B", true, "0.2000", "1"), R(A, "9", false)},
                 {{3, 505002, 505003}, {4, 506004, 506002}, {5, 505002, -2}, {6, 506004, 506005}, {7, 508004, -2}},
                 {508004}},
        // One-way long pair (no third X row): 8 = mean(51.3, 51.3004), the route goes on from it.
        WalkCase{"one_way_long_pair",
                 1,
                 {R(A, "5", true, "1.0000", "1", "50.0000"), R(A, "7F", true, "0.3000", "1"), R(A, "8", false),
                  R(A, "7B", true, "0.3004", "1"), R(A, "8", true, "0.1000", "1"), R(A, "9", false)},
                 {{1, 510000, -2}, {2, 513002, 513000}, {3, 510000, -2}, {4, 513002, 513004}, {5, 514002, -2}},
                 {514002}},
        // Round-trip long pair with its mean line and third X, the route ending there, and a
        // junction from it.
        WalkCase{"long_pair_with_mean_line_then_a_junction",
                 1,
                 {R(A, "5", true, "1.0000", "1", "50.0000"), R(A, "7F", true, "0.3000", "1"), R(A, "8", false),
                  R(A, "7B", true, "0.3004", "1"), R(A, "8", false, "0.3002", "1"), R(A, "8", false, "51.3002"),
                  R(B, "8", true, "0.1000", "1", "51.3002"), R(B, "9", false)},
                 {{2, 513002, 513000}, {4, 513002, 513004}, {5, 513002, -2}, {7, 514002, -2}},
                 {513002, 514002}},
        // A long pair, then a short pair from X.
        WalkCase{"long_pair_then_a_short_one",
                 1,
                 {R(A, "5", true, "1.0000", "1", "50.0000"), R(A, "7F", true, "0.3000", "1"), R(A, "8", false),
                  R(A, "7B", true, "0.3004", "1"), R(A, "8", false, "0.3002", "1"), R(A, "8", true, "0.2000", "1"),
                  R(A, "9F", false), R(A, "8", true, "0.2002", "1"), R(A, "9B", false, "51.5003")},
                 {{5, 513002, -2}, {6, 515003, 515002}, {7, 513002, -2}, {8, 515003, 515004}},
                 {515003}},
        // Grade 2: the mean of 52.103 and 52.104 is 52.104 (half up on the decimal value), and
        // of 9.897 and 9.896 is 9.897.
        WalkCase{"grade_2_means_half_up_at_a_millimetre",
                 2,
                 {R(A, "1", true, "0.103", "1", "52.000"), R(A, "2F", false), R(A, "1", true, "0.104", "1"),
                  R(A, "2B", true, "-42.207", "1"), R(A, "3F", false), R(A, "2B", true, "-42.208", "1"),
                  R(A, "3B", false)},
                 {{1, 521040, 521030}, {3, 521040, -2}, {4, 98970, 98970}, {6, 98970, 98960}},
                 {98970}},
        // A backward benchmark after a section end, outside any pair, takes its forward twin's height.
        WalkCase{"backward_benchmark_set_by_the_section_end_rule",
                 1,
                 {R(A, "5", true, "1.0000", "1", "50.0000"), R(A, "7F", true, "0.3000", "1"), R(A, "8", false),
                  R(A, "7B", true, "0.2000", "1"), R(A, "9", false)},
                 {{3, 510000, -2}, {4, 512000, -2}},
                 {512000}},
        // Breaks with typed heights; a route without a known start stays blank until a typed one.
        WalkCase{"breaks_typed_heights_and_blanks",
                 1,
                 {R(A, "A", true, "0.5000", "1", "10.0000"), R(A, "B", true, "0.2345", "1"), R(A, "C", false),
                  R(A, "D", true, "0.1000", "1", "20.0000"), R(A, "E", false), R(B, "X", true, "0.1000", "1"),
                  R(B, "Y", true, "", "1"), R(B, "Z", true, "0.1000", "1", "30.0000"), R(B, "W", false)},
                 {{2, 107345, -2}, {3, 200000, -2}, {4, 201000, -2}, {5, -1, -2}, {6, -1, -2}, {7, 300000, -2}, {8, 301000, -2}},
                 {201000, 301000}},
        // A short pair whose backward leg is observed in the next route, started at the pair's
        // root: legs 10.4000 and 10.4006, mean 10.4003; the first route ends there, the second
        // goes on from it (3 = 10.5003). The root has no height of its own (blank or the 0 the
        // levelling's loader writes), so it stands where the first route puts it.
        WalkCase{"short_pair_across_two_routes",
                 1,
                 {R(A, "1", true, "0.4000", "1", "10.0000"), R(A, "2F", false), R(B, "1", true, "0.4006", "1"),
                  R(B, "2B", true, "0.1000", "1"), R(B, "3", false)},
                 {{1, 104003, 104000}, {2, 100000, -2}, {3, 104003, 104006}, {4, 105003, -2}},
                 {104003, 105003}},
        WalkCase{"short_pair_across_two_routes_root_stored_as_0",
                 1,
                 {R(A, "1", true, "0.4000", "1", "10.0000"), R(A, "2F", false), R(B, "1", true, "0.4006", "1", "0.0000"),
                  R(B, "2B", true, "0.1000", "1"), R(B, "3", false)},
                 {{2, 100000, -2}, {3, 104003, 104006}, {4, 105003, -2}},
                 {104003, 105003}},
        // A long pair across two routes: xF, X end the first, xB (at xF's height) and X start
        // the second. X = mean(10.6000, 10.6004) = 10.6002; 9 = 10.7002.
        WalkCase{"long_pair_across_two_routes",
                 1,
                 {R(A, "1", true, "0.3000", "1", "10.0000"), R(A, "7F", true, "0.3000", "1"), R(A, "8", false),
                  R(B, "7B", true, "0.3004", "1"), R(B, "8", true, "0.1000", "1"), R(B, "9", false)},
                 {{2, 106002, 106000}, {3, 103000, -2}, {4, 106002, 106004}, {5, 107002, -2}},
                 {106002, 107002}},
        // A route starting on a benchmark inside an earlier route (not at its end) without a
        // height of its own starts from that benchmark's height: 2 = 11, 4 = 11.5; a height of
        // its own comes first (1 at 20, 6 = 20.25); grade 2.
        WalkCase{"route_starting_on_an_earlier_benchmark",
                 2,
                 {R(A, "1", true, "1.000", "1", "10.000"), R(A, "2", true, "2.000", "1"), R(A, "3", false),
                  R(B, "2", true, "0.500", "1"), R(B, "4", false), R("00010003", "1", true, "0.250", "1", "20.000"),
                  R("00010003", "6", false)},
                 {{3, 110000, -2}, {4, 115000, -2}, {5, 200000, -2}, {6, 202500, -2}},
                 {130000, 115000, 202500}}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return i.param.name; });

// The rules of readers that go by the stored route markers, each asked for by an option:
// a given height starting the running heights again, two rows marked "-2" giving the row after
// them their mean, and the row after the first of two such rows at its own height.
struct MarkedCase {
    std::string name;
    Options options;
    std::vector<Row> rows;
    std::vector<Expect> expect;
};
void PrintTo(const MarkedCase& c, std::ostream* os) { *os << c.name; }

// A stored row with its route marker.
Row M(const std::string& bench, bool dated, const char* mean, const char* height, const char* flag) {
    return Row::stored(A, bench, dated ? "20261001" : "", mean, "1", height, flag);
}

Options marked(int grade, bool restarts, bool ownAfter) {
    Options o;
    o.grade = grade;
    o.family = restarts ? Family::Corrections : Family::Variation;
    o.markedMeans = true;
    o.ownAfterMarked = ownAfter;
    return o;
}

class MarkedCases : public ::testing::TestWithParam<MarkedCase> {};

TEST_P(MarkedCases, HeightsAreTheHandWorkedOnes) {
    const MarkedCase& c = GetParam();
    const Walk w(c.rows, c.options);
    for (const Expect& e : c.expect) {
        SCOPED_TRACE("row " + std::to_string(e.row) + " " + c.rows[e.row].bench);
        EXPECT_EQ(u(w.height(e.row)), e.height);
        EXPECT_EQ(u(w.shown(e.row)), e.shown == -2 ? e.height : e.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Markers, MarkedCases,
    ::testing::Values(
        // Two rows marked "-2" at 10.1234 and 10.1239: the next row stands at their mean,
        // 10.12365 half up (10.1237 at grade 1, 10.124 at grade 2), and the route goes on from it.
        MarkedCase{"marked_pair_mean_grade_1",
                   marked(1, false, false),
                   {M("BM1", true, "0.1234", "10", ""), M("BM2F", true, "0.0005", "", "-2"),
                    M("BM2B", true, "0", "", "-2"), M("BM3", true, "1", "", ""), M("BM4", false, "", "", "-1")},
                   {{1, 101234, -2}, {2, 101239, -2}, {3, 101237, -2}, {4, 111237, -2}}},
        MarkedCase{"marked_pair_mean_grade_2",
                   marked(2, false, false),
                   {M("BM1", true, "0.1234", "10", ""), M("BM2F", true, "0.0005", "", "-2"),
                    M("BM2B", true, "0", "", "-2"), M("BM3", true, "1", "", ""), M("BM4", false, "", "", "-1")},
                   {{3, 101240, -2}, {4, 111240, -2}}},
        // A second pair takes the mean of its own two rows only; a single marked row takes none.
        MarkedCase{"second_pair_its_own_mean",
                   marked(1, false, false),
                   {M("A", true, "1", "10", "-2"), M("B", true, "1", "", "-2"), M("C", true, "1", "", ""),
                    M("D", true, "0.0003", "", "-2"), M("E", true, "1", "", "-2"), M("F", true, "1", "", ""),
                    M("G", false, "", "", "-1")},
                   {{2, 105000, -2}, {3, 115000, -2}, {4, 115003, -2}, {5, 115002, -2}, {6, 125002, -2}}},
        // A given height other than 0 starts the running heights again (not on a "-2" row, not 0).
        MarkedCase{"given_heights_restart",
                   marked(1, true, false),
                   {M("A", true, "1", "10", ""), M("B", true, "1", "25", ""), M("C", true, "1", "0", ""),
                    M("D", true, "1", "40", "-2"), M("E", false, "", "", "-1")},
                   {{1, 250000, -2}, {2, 260000, -2}, {3, 270000, -2}, {4, 280000, -2}}},
        // Without the option a given height after an observed interval does not restart.
        MarkedCase{"given_heights_kept_without_the_option",
                   marked(1, false, false),
                   {M("A", true, "1", "10", ""), M("B", true, "1", "25", ""), M("C", false, "", "", "-1")},
                   {{1, 110000, -2}, {2, 120000, -2}}},
        // The row after the first of two marked rows stands at its own height; without one it is
        // reached as after a section end (a backward benchmark at its forward twin's height).
        MarkedCase{"own_height_after_the_first_marked_row",
                   marked(1, false, true),
                   {M("P1", true, "1", "10", "-2"), M("P1", true, "1", "10.0004", "-2"), M("P2", true, "1", "11", "-2"),
                    M("P2", true, "1", "11.0002", "-2"), M("BM9", false, "", "", "-1")},
                   {{1, 100004, -2}, {2, 100002, -2}, {3, 110002, -2}, {4, 105002, -2}}},
        MarkedCase{"twin_height_after_the_first_marked_row",
                   marked(1, false, true),
                   {M("7F", true, "0.3", "50", ""), M("8", true, "", "", "-2"), M("7B", true, "0.3004", "", ""),
                    M("8", true, "0.5", "", "-2"), M("8", true, "1", "", ""), M("9", false, "", "", "-1")},
                   {{2, 500000, -2}, {3, 503002, 503004}, {4, 503002, -2}, {5, 513002, -2}}}),
    [](const auto& info) { return info.param.name; });

TEST(RouteWalk, DistancesCountEverySectionOnce) {
    // Legs of a short pair both count; the long pair's mean line and section ends count nothing.
    const std::vector<Row> rows{R(A, "5", true, "1.0000", "1000", "50.0000"), R(A, "6", false, "", "0"),
                                R(A, "6", true, "0.5000", "400"), R(A, "7F", false, "", "0"),
                                R(A, "6", true, "0.5004", "400"), R(A, "7B", true, "0.2000", "1000"),
                                R(A, "10F", true, "0.3000", "500"), R(A, "8", false),
                                R(A, "10B", true, "0.3004", "500"), R(A, "8", false, "0.3002", "500"),
                                R(A, "8", false, "", "0")};
    const Walk w(rows, Options{});
    EXPECT_EQ(w[5].cumulative, 1800);
    EXPECT_EQ(w[6].cumulative, 2800);
    EXPECT_EQ(w[10].cumulative, 3800);
    EXPECT_EQ(w.routes()[0].distance, 3800);
    EXPECT_FALSE(w[9].observed);
    EXPECT_EQ(w[9].distance, 0);
}

TEST(RouteWalk, LongPairRolesAndMeanLine) {
    const std::vector<Row> rows{R(A, "7F", true, "0.3000", "1", "50.0000"), R(A, "8", false),
                                R(A, "7B", true, "0.3004", "1", "50.0000"), R(A, "8", false, "0.3002", "1"),
                                R(A, "8", false, "50.3002")};
    const Walk w(rows, Options{});
    EXPECT_EQ(w[0].role, Role::LongF);
    EXPECT_EQ(w[1].role, Role::LongX1);
    EXPECT_EQ(w[2].role, Role::LongB);
    EXPECT_EQ(w[3].role, Role::LongX2);
    EXPECT_EQ(w[4].role, Role::LongMean);
    EXPECT_TRUE(w[3].meanLine);
    EXPECT_EQ(u(w[3].diff), 3002);
    EXPECT_EQ(u(w[4].mean), 503002);
    EXPECT_EQ(u(w.heightOf(A, "8")), 503002);
    EXPECT_FALSE(w.heightOf(A, "9"));
}

TEST(RouteWalk, BlankStartIsBlankOrZeroAsAsked) {
    const std::vector<Row> rows{R(A, "1", true, "0.5000", "1"), R(A, "2", false)};
    EXPECT_FALSE(Walk(rows, Options{}).height(1));
    Options zero;
    zero.family = Family::Variation;
    EXPECT_EQ(u(Walk(rows, zero).height(1)), 5000);
}

// Where each route's start comes from: its own height, a junction, an earlier route's row, or
// nothing (blank, or 0 when asked; a 0 of its own counts as nothing).
TEST(RouteWalk, RouteStartsTellWhereTheirHeightComesFrom) {
    const std::string C = "00010003", D = "00010004", E = "00010005";
    const std::vector<Row> rows{R(A, "1", true, "1.0000", "1", "10.0000"), R(A, "2", false),
                                R(B, "2", true, "1.0000", "1"), R(B, "3", false),
                                R(C, "1B", true, "0.5000", "1"), R(C, "5", false),
                                R(D, "9", true, "0.5000", "1", "0"), R(D, "10", false),
                                R(E, "11", true, "0.5000", "1"), R(E, "12", false)};
    struct Start {
        bool junction;
        long long from;  // -1: none
        bool unknown;
        long long start;
    };
    const std::vector<Start> expect{{false, -1, false, 100000}, {true, -1, false, 110000},
                                    {false, -1, true, -1},      {false, -1, true, 0},
                                    {false, -1, true, -1}};
    // "1B" has no forward twin "1F" before it: nothing gives it a start.
    Options zero;
    zero.family = Family::Variation;
    const Walk w(rows, Options{}), wz(rows, zero);
    ASSERT_EQ(w.routes().size(), expect.size());
    for (std::size_t k = 0; k < expect.size(); ++k) {
        SCOPED_TRACE("route " + std::to_string(k));
        const routewalk::Route& route = w.routes()[k];
        EXPECT_EQ(route.junction, expect[k].junction);
        EXPECT_EQ(route.startFrom ? static_cast<long long>(*route.startFrom) : -1, expect[k].from);
        EXPECT_EQ(route.startUnknown, expect[k].unknown);
        EXPECT_EQ(u(route.start), expect[k].start);
        EXPECT_EQ(wz.routes()[k].startUnknown, expect[k].unknown);
        if (expect[k].unknown) {
            EXPECT_EQ(u(wz.routes()[k].start), 0);
        }
    }
    // A route starting on benchmark 2 of the first route, and on a backward benchmark whose
    // forward twin an earlier route has.
    const std::vector<Row> more{R(A, "1", true, "1.0000", "1", "10.0000"), R(A, "2F", true, "1.0000", "1"),
                                R(A, "3", false), R(B, "2", true, "1.0000", "1"), R(B, "4", false),
                                R(C, "2B", true, "0.2500", "1"), R(C, "5", false)};
    const Walk m(more, Options{});
    EXPECT_FALSE(m.routes()[1].startFrom);
    EXPECT_TRUE(m.routes()[1].startUnknown);
    ASSERT_TRUE(m.routes()[2].startFrom);
    EXPECT_EQ(*m.routes()[2].startFrom, 1u);
    EXPECT_EQ(u(m.height(6)), 112500);
    // A height of the start's own (20) holds over the earlier route's.
    std::vector<Row> typed = more;
    typed[5] = R(C, "2B", true, "0.2500", "1", "20.0000");
    EXPECT_EQ(u(Walk(typed, Options{}).height(6)), 202500);
}

TEST(RouteWalk, StoredTextsAreRead) {
    const Row r = Row::stored("R", " 12 ", " ", "-.5", "abc", " 3 ");
    EXPECT_EQ(r.bench, "12");
    EXPECT_FALSE(r.dated);
    EXPECT_EQ(u(r.diff), -5000);
    EXPECT_EQ(r.distance, 0);
    EXPECT_EQ(u(r.own), 30000);
    EXPECT_FALSE(Row::stored("R", "1", "", "", "", "x").own);
}

TEST(RouteWalk, MeansRoundHalfUpOnDecimalValues) {
    EXPECT_EQ(std::llround(routewalk::meanOf(52.103, 52.104, 2) * 10000), 521040);
    EXPECT_EQ(std::llround(routewalk::meanOf(-52.103, -52.104, 2) * 10000), -521030);
    EXPECT_EQ(std::llround(routewalk::meanOf(1.0001, 1.0002, 1) * 10000), 10002);
    EXPECT_EQ(std::llround(routewalk::meanOf(-1.0001, -1.0002, 1) * 10000), -10001);
    EXPECT_EQ(std::llround(routewalk::sum4(0.1, 0.2) * 10000), 3000);
}


// Generated layouts against a model that builds each layout from the benchmarks' true heights:
// routes of plain intervals, short pairs (the root after a section end or not, back to back,
// opening a route), long pairs (with their mean line and third row, or one-way without),
// breaks with typed heights, junctions; grades 1 and 2. Every row's height, every route's end
// and distance is the model's.
namespace generated {

struct Model {
    std::vector<Row> rows;
    std::vector<long long> height;  // 0.0001 m, per row
    std::vector<long long> ends;
    std::vector<double> distances;
};

class Gen {
public:
    explicit Gen(unsigned seed) : s_(seed * 2654435761u + 1) {}
    unsigned next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<unsigned>(n)); }

private:
    unsigned s_;
};

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

std::string metres(long long u) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%04lld", u < 0 ? "-" : "", std::llabs(u) / 10000, std::llabs(u) % 10000);
    return buf;
}

Model build(unsigned seed, int grade) {
    Gen g(seed);
    Model m;
    const long long unit = grade == 1 ? 1 : 10;
    auto diff = [&] { return (g.below(40001) - 20000) * unit; };
    auto mean = [&](long long a, long long b) {
        return grade == 1 ? floorDiv(a + b + 1, 2) : floorDiv(a + b + 10, 20) * 10;
    };
    int names = 0;
    auto name = [&] { return "N" + std::to_string(++names); };
    long long h = 0;
    double routeDistance = 0;
    std::string route;
    auto push = [&](const std::string& bench, long long expected, std::optional<long long> own = std::nullopt) {
        Row r;
        r.route = route;
        r.bench = bench;
        if (own) r.own = static_cast<double>(*own) / 10000;
        m.rows.push_back(r);
        m.height.push_back(expected);
    };
    // The interval below the last row.
    auto observe = [&](long long d) {
        Row& r = m.rows.back();
        r.dated = true;
        r.diff = static_cast<double>(d) / 10000;
        r.distance = 10 + g.below(900);
        routeDistance += r.distance;
    };
    const int routes = 1 + g.below(4);
    for (int k = 0; k < routes; ++k) {
        route = "R" + std::to_string(k);
        if (k > 0 && g.below(2) == 0) {
            // A junction: the route starts where the previous one ended, whatever its own height says.
            const std::string b = m.rows.back().bench;
            push(b, h, g.below(2) ? std::optional<long long>(h + 5 * unit) : std::nullopt);
        } else {
            h = (100000 + g.below(900000)) * unit;
            push(name(), h, h);
        }
        routeDistance = 0;
        const int steps = 1 + g.below(30);
        for (int s = 0; s < steps; ++s) {
            switch (g.below(6)) {
            case 0:
            case 1: {  // a plain interval
                const long long d = diff();
                observe(d);
                h += d;
                push(name(), h);
                break;
            }
            case 2: {  // a short pair from the last benchmark, its root after a section end or not
                const std::string p = m.rows.back().bench;
                if (g.below(2)) push(p, h);  // P again after a section end
                const std::string x = name();
                const long long dF = diff(), dB = diff();
                const long long mm = mean(h + dF, h + dB);
                observe(dF);
                push(x + "F", mm);
                push(p, h);
                observe(dB);
                push(x + "B", mm);
                h = mm;
                break;
            }
            case 3: {  // a long pair: to xF, then xF → X and xB → X
                const long long d0 = diff();
                observe(d0);
                const long long hF = h + d0;
                const std::string x = name(), X = name();
                push(x + "F", hF);
                const long long dF = diff(), dB = diff();
                const long long mm = mean(hF + dF, hF + dB);
                observe(dF);
                push(X, mm);
                push(x + "B", hF);
                observe(dB);
                push(X, mm);
                if (g.below(2)) {
                    // The mean line and the third X row.
                    m.rows.back().diff = static_cast<double>(mm - hF) / 10000;
                    m.rows.back().distance = 500;
                    push(X, mm);
                }
                h = mm;
                break;
            }
            case 4: {  // a break, the next benchmark typed
                h = (100000 + g.below(900000)) * unit;
                push(name(), h, h);
                break;
            }
            default: {  // a section end and the route going on from the same benchmark
                push(m.rows.back().bench, h);
                break;
            }
            }
        }
        m.ends.push_back(h);
        m.distances.push_back(routeDistance);
    }
    return m;
}

TEST(RouteWalkGenerated, HeightsRouteEndsAndDistancesAreTheModels) {
    int checked = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        const int grade = seed % 2 ? 1 : 2;
        const Model m = build(seed, grade);
        Options opt;
        opt.grade = grade;
        const Walk w(m.rows, opt);
        ASSERT_EQ(w.routes().size(), m.ends.size()) << "seed " << seed;
        for (std::size_t i = 0; i < m.rows.size(); ++i)
            ASSERT_EQ(u(w.height(i)), m.height[i]) << "seed " << seed << " grade " << grade << " row " << i << " "
                                                   << m.rows[i].bench << " (model " << metres(m.height[i]) << ")";
        for (std::size_t k = 0; k < m.ends.size(); ++k) {
            ASSERT_EQ(u(w.routes()[k].end), m.ends[k]) << "seed " << seed << " route " << k;
            ASSERT_EQ(w.routes()[k].distance, m.distances[k]) << "seed " << seed << " route " << k;
        }
        checked += static_cast<int>(m.rows.size());
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace generated

}  // namespace

namespace {

// Route 1 A 10.0000 → B (+0.5) → D (+1.0002): D levelled 11.5002, known 11.5009. The given
// height holds at D and route 2 goes on from it (E 11.9009); where the levelling reached D is
// kept for a closure; a walk asked not to (a previous survey's chain) ends at 11.5002.
TEST(RouteWalk, AGivenRouteEndHoldsAndTheRouteGoingOnStartsThere) {
    const std::vector<Row> rows = {R("1", "A", true, "0.5", "", "10"), R("1", "B", true, "1.0002"),
                                   R("1", "D", false, "", "", "11.5009"), R("2", "D", true, "0.4"), R("2", "E", false)};
    const Walk w(rows, Options{});
    EXPECT_EQ(u(w.height(2)), 115009);
    EXPECT_EQ(u(w[2].reached), 115002);
    EXPECT_EQ(u(w.routes()[0].end), 115009);
    EXPECT_EQ(u(w.height(3)), 115009);
    EXPECT_EQ(u(w.height(4)), 119009);
    Options off;
    off.givenEnds = false;
    const Walk chain(rows, off);
    EXPECT_EQ(u(chain.routes()[0].end), 115002);
    EXPECT_EQ(u(chain.height(4)), 119002);
}

// Route 2 starts on B, which route 1 reaches at 10.5000 levelled and 10.5003 restarting at a
// given height on A's next benchmark. Its stored start 10.5000 is the levelling's carried one:
// a walk restarting at given heights starts it at 10.5003; a typed 10.5006 holds in both.
TEST(RouteWalk, ACarriedStartFollowsTheWalkATypedOneHolds) {
    const auto rows = [](const char* start) {
        return std::vector<Row>{R("1", "A", true, "0.3", "", "10"), R("1", "M", true, "0.2", "", "10.3003"),
                                R("1", "B", true, "0.1"), R("1", "C", false),
                                R("2", "B", true, "0.25", "", start), R("2", "E", false)};
    };
    Options opt;
    opt.family = Family::Corrections;
    EXPECT_EQ(u(Walk(rows("10.5"), opt).height(4)), 105003);
    EXPECT_EQ(u(Walk(rows("10.5006"), opt).height(4)), 105006);
    opt.family = Family::ClosureSets;
    EXPECT_EQ(u(Walk(rows("10.5"), opt).height(4)), 105000);
    EXPECT_EQ(u(Walk(rows("10.5006"), opt).height(4)), 105006);
}

// The same start with the saved results' record of where it comes from: a start the office typed
// at exactly where the levelling reaches B (10.5000) holds, though its height cannot tell it from
// a carried one; a start recorded carried follows the walk, whatever its stored height.
TEST(RouteWalk, ARecordedStartIsTakenAsTheSaveRecordedIt) {
    const auto rows = [](const char* start, const char* source) {
        std::vector<Row> r{R("1", "A", true, "0.3", "", "10"), R("1", "M", true, "0.2", "", "10.3003"),
                           R("1", "B", true, "0.1"), R("1", "C", false),
                           R("2", "B", true, "0.25", "", start), R("2", "E", false)};
        r[4].source = Row::sourceOf(source);
        return r;
    };
    Options opt;
    opt.family = Family::Corrections;
    EXPECT_EQ(u(Walk(rows("10.5", "1"), opt).height(4)), 105000);
    EXPECT_EQ(u(Walk(rows("10.5", "2"), opt).height(4)), 105003);
    EXPECT_EQ(u(Walk(rows("10.5006", "2"), opt).height(4)), 105003);
    EXPECT_EQ(u(Walk(rows("10.5006", "1"), opt).height(4)), 105006);
    // No record (a results row saved before it was kept): told by the height, as before.
    EXPECT_EQ(u(Walk(rows("10.5", ""), opt).height(4)), 105003);
    EXPECT_EQ(Row::sourceOf(" 2"), Row::Source::Carried);
    EXPECT_EQ(Row::sourceOf("0"), Row::Source::Unknown);
}

// Route ends on a benchmark observed twice, with no line after them in their route to show
// its one height: the row shows the benchmark's height (the pair's mean, or the height given
// for it) where the walk says so, else its own estimate. A = 10.0000; legs +0.5 to xF, +0.3
// xF→X and +0.1 xB→X (X 10.8000 and 10.6000, mean 10.7000), or +0.5 and +0.7 from A to a short
// pair's 1F and 1B (mean 10.6000).
TEST(RouteWalk, ARouteEndOnAPairShowsTheBenchmarksOneHeight) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::size_t end;       // the route end's row
        bool oneHeight;        // it shows the benchmark's one height
        long long shows;       // what it shows, 0.0001 m
        long long routeEnd;    // the route's end
    };
    const std::vector<Case> cases = {
        {"long pair, backward leg opening the next route",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", true, "0.3"), R("1", "X", false),
          R("2", "1B", true, "0.1"), R("2", "X", true, "0.2"), R("2", "Y", false)},
         2, true, 107000, 107000},
        {"the same with a height given for X",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", true, "0.3"), R("1", "X", false, "", "", "10.75"),
          R("2", "1B", true, "0.1"), R("2", "X", true, "0.2"), R("2", "Y", false)},
         2, true, 107500, 107500},
        {"long pair ending on its mean line, a height given there",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", true, "0.3"), R("1", "X", false),
          R("1", "1B", true, "0.1"), R("1", "X", true, "-0.1"), R("1", "X", false, "", "", "10.75")},
         5, true, 107500, 107500},
        {"long pair ending on its second leg",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", true, "0.3"), R("1", "X", false),
          R("1", "1B", true, "0.1"), R("1", "X", false)},
         4, true, 107000, 107000},
        {"short pair ending on its backward benchmark",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", false), R("1", "A", true, "0.7"), R("1", "1B", false)},
         3, true, 106000, 106000},
        {"short pair, backward leg opening the next route: the forward benchmark's own",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", false), R("2", "A", true, "0.7"), R("2", "1B", true, "0.1"),
          R("2", "Y", false)},
         1, false, 105000, 106000},
        {"no pair", {R("1", "A", true, "0.5", "", "10"), R("1", "B", false)}, 1, false, 105000, 105000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walk w(c.rows, routewalk::Options{});
        const routewalk::Point& p = w[c.end];
        ASSERT_TRUE(p.routeEnd);
        EXPECT_EQ(routewalk::endsOnPairsOneHeight(p), c.oneHeight);
        EXPECT_EQ(u(routewalk::endsOnPairsOneHeight(p) ? p.height : p.shown), c.shows);
        EXPECT_EQ(u(w.routes()[0].end), c.routeEnd);
    }
}

}  // namespace

namespace {

// A height given for a pair's benchmark that ends a route, the pair's second leg opening the
// next route: the benchmark stands at the given height in both routes, and the next route
// goes on from it (the second leg's row still shows its own estimate). A = 10.0000.
//   long: +0.5 to 1F, +0.3 1F→X (10.8000) | 1B (10.5000) +0.1 to X (10.6000), mean 10.7000;
//         X given 10.7500, +0.2 to Y: 10.9500 (10.9000 from the mean);
//   short: +0.5 A→1F (10.5000) | A +0.7 to 1B (10.7000), mean 10.6000; 1F given 10.6500,
//         +0.1 to Y: 10.7500 (10.7000 from the mean).
// A walk that leaves given heights on a pair's legs alone (a previous survey's) goes on from
// the mean.
TEST(RouteWalk, AHeightGivenWhereASplitPairEndsARouteIsTheNextRoutesToo) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::size_t leg;        // the second leg's row in the next route
        long long legShows;     // its own estimate
        bool pairEnds;          // Options::givenPairEnds
        long long routeEnd;     // the first route's end
        long long y;            // Y, the next route's last benchmark
    };
    const std::vector<Case> cases = {
        {"long pair",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", true, "0.3"), R("1", "X", false, "", "", "10.75"),
          R("2", "1B", true, "0.1"), R("2", "X", true, "0.2"), R("2", "Y", false)},
         4, 106000, true, 107500, 109500},
        {"long pair, a mean line after the second leg",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", true, "0.3"), R("1", "X", false, "", "", "10.75"),
          R("2", "1B", true, "0.1"), R("2", "X", true, "0.1"), R("2", "X", true, "0.2"), R("2", "Y", false)},
         4, 106000, true, 107500, 109500},
        {"short pair",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", false, "", "", "10.65"), R("2", "A", true, "0.7"),
          R("2", "1B", true, "0.1"), R("2", "Y", false)},
         3, 107000, true, 106500, 107500},
        {"long pair, given heights on legs left alone",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", true, "0.3"), R("1", "X", false, "", "", "10.75"),
          R("2", "1B", true, "0.1"), R("2", "X", true, "0.2"), R("2", "Y", false)},
         4, 106000, false, 107000, 109000},
        {"short pair, given heights on legs left alone",
         {R("1", "A", true, "0.5", "", "10"), R("1", "1F", false, "", "", "10.65"), R("2", "A", true, "0.7"),
          R("2", "1B", true, "0.1"), R("2", "Y", false)},
         3, 107000, false, 106000, 107000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options opt;
        opt.givenPairEnds = c.pairEnds;
        const Walk w(c.rows, opt);
        ASSERT_EQ(w.routes().size(), 2u);
        EXPECT_EQ(u(w.routes()[0].end), c.routeEnd);
        EXPECT_EQ(u(w[w.routes()[0].last].height), c.routeEnd);
        EXPECT_EQ(u(w.shown(c.leg)), c.legShows);
        EXPECT_EQ(u(w.height(c.leg)), c.routeEnd);
        EXPECT_EQ(u(w.height(w.size() - 1)), c.y);
        EXPECT_EQ(u(w.routes()[1].end), c.y);
    }
}

}  // namespace

namespace {

// After a section end, a benchmark the route has not met takes the height an earlier route gives
// it (two round trips: a group's route numbers apart, the later going on from a benchmark the
// earlier reached): group "0001" A 11.0000 → B (+0.1) → C (+0.1); "0002" X 20.0000 → Y; "0001"
// again C → D (+0.15) → E, then from B (+0.05) → F. B stands at 11.1000 (not E's 11.2500 carried
// on, nor the loader's stand-in 0); a height of its own other than 0 holds (11.1006).
TEST(RouteWalk, ABenchmarkAfterASectionEndTakesAnEarlierRoutesHeight) {
    const auto rows = [](const char* ownB) {
        return std::vector<Row>{R("0001", "A", true, "0.1", "", "11"), R("0001", "B", true, "0.1"),
                                R("0001", "C", false),
                                R("0002", "X", true, "0.3", "", "20"), R("0002", "Y", false),
                                R("0001", "C", true, "0.15"), R("0001", "E", false),
                                R("0001", "B", true, "0.05", "", ownB), R("0001", "F", false)};
    };
    Options opt;
    opt.family = Family::Variation;
    for (const char* own : {"", "0"}) {
        SCOPED_TRACE(std::string("own ") + own);
        const Walk w(rows(own), opt);
        EXPECT_EQ(u(w.height(5)), 112000);
        EXPECT_EQ(u(w.height(6)), 113500);
        EXPECT_EQ(u(w.height(7)), 111000);
        EXPECT_EQ(u(w.height(8)), 111500);
    }
    const Walk typed(rows("11.1006"), opt);
    EXPECT_EQ(u(typed.height(7)), 111006);
    EXPECT_EQ(u(typed.height(8)), 111506);
    // A benchmark no route has met goes on from the height carried on, as before.
    std::vector<Row> unmet = rows("");
    unmet[7] = R("0001", "Q", true, "0.05");
    EXPECT_EQ(u(Walk(unmet, opt).height(7)), 113500);
}

// After a section end, a benchmark passed before tells the row it takes its height from: the row
// before at the same benchmark, else its last row in the route, else a backward benchmark's
// forward twin; a benchmark the route has not met, none.
TEST(RouteWalk, ABenchmarkReachedAgainTellsTheRowItWasPassedAt) {
    const std::vector<Row> rows = {R("1", "A", true, "0.1", "", "10"), R("1", "B", true, "0.2"), R("1", "XF", false),
                                   R("1", "A", true, "0.3"),           R("1", "D", false),       R("1", "D", true, "0.1"),
                                   R("1", "E", false),                 R("1", "XB", true, "0.1"), R("1", "F", false),
                                   R("1", "Q", false)};
    const Walk w(rows, Options{});
    struct Want {
        std::size_t row;
        std::optional<std::size_t> passed;
    };
    for (const Want& k : {Want{3, 0}, Want{5, 4}, Want{7, 2}, Want{9, std::nullopt}, Want{1, std::nullopt}}) {
        SCOPED_TRACE(k.row);
        EXPECT_EQ(w[k.row].passed, k.passed);
    }
    EXPECT_EQ(u(w.height(3)), 100000);
    EXPECT_EQ(u(w.height(7)), 103000);
}

// Routes listed by number, not in the order they were levelled: route "1" starts on A, which
// only route "2" (from P 10.0000, +1.0) reaches. In the levelling's family route 1 starts where route
// 2 puts A, 11.0000, and tells it; a route starting on a benchmark that only a route starting
// from nothing reaches, or that no route reaches, still has no start; a later route's benchmark
// ending it at a given height starts route 1 there. In the variation family route 1 starts from 0.
TEST(RouteWalk, AStartNothingBeforeGivesTakesWhereALaterRoutePutsItsBenchmark) {
    const std::vector<Row> rows = {R("1", "A", true, "0.1"), R("1", "B", false), R("2", "P", true, "1", "", "10"),
                                   R("2", "A", false)};
    Options opt;
    opt.family = Family::Variation;
    EXPECT_EQ(u(Walk(rows, opt).height(1)), 1000);
    EXPECT_TRUE(Walk(rows, opt).routes()[0].startUnknown);
    opt.family = Family::Levelling;
    const Walk w(rows, opt);
    EXPECT_EQ(u(w.height(0)), 110000);
    EXPECT_EQ(u(w.height(1)), 111000);
    EXPECT_FALSE(w.routes()[0].startUnknown);
    ASSERT_TRUE(w.routes()[0].startFrom);
    EXPECT_EQ(*w.routes()[0].startFrom, 3u);
    // Route 2 from nothing: nothing grounds route 1 either.
    std::vector<Row> ungrounded = rows;
    ungrounded[2] = R("2", "P", true, "1");
    EXPECT_TRUE(Walk(ungrounded, opt).routes()[0].startUnknown);
    // A given at route 2's end holds there and route 1 starts from it.
    std::vector<Row> given = rows;
    given[3] = R("2", "A", false, "", "", "11.0007");
    EXPECT_EQ(u(Walk(given, opt).height(1)), 111007);
    // A chain: route 1 starts on B of route 2, which starts on A of route 3 (from 10.0000).
    const std::vector<Row> chain = {R("1", "B", true, "0.1"), R("1", "C", false), R("2", "A", true, "0.5"),
                                    R("2", "B", false), R("3", "P", true, "1", "", "10"), R("3", "A", false)};
    const Walk c(chain, opt);
    EXPECT_EQ(u(c.height(2)), 110000);
    EXPECT_EQ(u(c.height(0)), 115000);
    EXPECT_EQ(u(c.height(1)), 116000);
    // Route 1 starting on a short pair's backward benchmark AB, where route 2 ends on the pair
    // (P 10.0000: AF 11.0000, AB 11.0004, mean 11.0002): from AB's end, at the height given for
    // it (11.0009), not from its forward twin AF (which stands at the mean); without one, at the mean.
    for (const char* givenAB : {"11.0009", ""}) {
        SCOPED_TRACE(std::string("AB given ") + givenAB);
        const std::vector<Row> pair = {R("1", "AB", true, "0.1"), R("1", "C", false),
                                       R("2", "P", true, "1", "", "10"), R("2", "AF", false),
                                       R("2", "P", true, "1.0004"), R("2", "AB", false, "", "", givenAB)};
        const Walk p(pair, opt);
        const long want = *givenAB ? 110009 : 110002;
        EXPECT_EQ(u(p.height(0)), want);
        EXPECT_EQ(u(p.height(1)), want + 1000);
    }
}

}  // namespace

namespace {

// Heights typed or given at the places the walk's table names, by hand, with the options of the
// readers that go by them.
struct PlaceCase {
    std::string name;
    Options opt;
    std::vector<Row> rows;
    std::vector<Expect> expect;
    std::vector<long long> routeEnds;
    std::vector<long long> routeStarts;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

Options with(Family family, bool markedMeans = false) {
    Options o;
    o.family = family;
    o.markedMeans = markedMeans;
    return o;
}
// A stored row with its route marker.
Row M(const std::string& route, const std::string& bench, bool dated, const char* mean, const char* height,
      const char* flag) {
    return Row::stored(route, bench, dated ? "20261001" : "", mean, "", height, flag);
}

class Places : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Places, EachBenchmarkTakesTheHeightTheTableGivesIt) {
    const PlaceCase& c = GetParam();
    const Walk w(c.rows, c.opt);
    for (const Expect& e : c.expect) {
        SCOPED_TRACE("row " + std::to_string(e.row) + " " + c.rows[e.row].bench);
        EXPECT_EQ(u(w.height(e.row)), e.height);
        EXPECT_EQ(u(w.shown(e.row)), e.shown == -2 ? e.height : e.shown);
    }
    ASSERT_EQ(w.routes().size(), c.routeEnds.size());
    for (std::size_t k = 0; k < c.routeEnds.size(); ++k) {
        EXPECT_EQ(u(w.routes()[k].end), c.routeEnds[k]) << "route " << k;
        EXPECT_EQ(u(w.routes()[k].start), c.routeStarts[k]) << "route " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Typed, Places,
    ::testing::Values(
        // Route 1 A 10.0000 → B → D (levelled 11.3001); route 2 D typed 11.3006 → E: the typed
        // height holds, route 1 ends on it (reached 11.3001 kept for its closure).
        PlaceCase{"typed_start_at_a_junction",
                  with(Family::Levelling),
                  {R("1", "A", true, "0.5000", "", "10.0000"), R("1", "B", true, "0.8001"), R("1", "D", false),
                   R("2", "D", true, "0.4000", "", "11.3006"), R("2", "E", false)},
                  {{2, 113006, -2}, {3, 113006, -2}, {4, 117006, -2}},
                  {113006, 117006},
                  {100000, 113006}},
        // The same as the levelling saves it (route 1's last row carrying the typed height), read
        // by a reader of carried starts whose routes restart at given heights.
        PlaceCase{"typed_start_at_a_junction_read_from_the_saved_results",
                  with(Family::Corrections),
                  {R("1", "A", true, "0.5000", "", "10.0000"), R("1", "B", true, "0.8001"),
                   R("1", "D", false, "", "", "11.3006"),
                   R("2", "D", true, "0.4000", "", "11.3006"), R("2", "E", false)},
                  {{2, 113006, -2}, {3, 113006, -2}, {4, 117006, -2}},
                  {113006, 117006},
                  {100000, 113006}},
        // A carried junction start (where the levelling ended route 1) in a reader whose route 1
        // restarts at a given B (10.5009): it takes where this walk ends route 1.
        PlaceCase{"carried_start_at_a_junction_after_a_restart",
                  with(Family::Corrections),
                  {R("1", "A", true, "0.5000", "", "10.0000"), R("1", "B", true, "0.8001", "", "10.5009"),
                   R("1", "D", false), R("2", "D", true, "0.4000", "", "11.3001"), R("2", "E", false)},
                  {{2, 113010, -2}, {3, 113010, -2}, {4, 117010, -2}},
                  {113010, 117010},
                  {100000, 113010}},
        // The loop K → L, L → M, M (typed 25.0000) → N → K: route 1 starts where the chain back
        // from M puts K.
        PlaceCase{"loop_whose_only_known_height_is_typed_at_a_junction",
                  with(Family::Levelling),
                  {R("1", "K", true, "0.1000", "", "0"), R("1", "L", false), R("2", "L", true, "0.0700"),
                   R("2", "M", false), R("3", "M", true, "0.0300", "", "25.0000"), R("3", "N", true, "-0.2000"),
                   R("3", "K", false)},
                  {{0, 248300, -2}, {1, 249300, -2}, {3, 250000, -2}, {5, 250300, -2}, {6, 248300, -2}},
                  {249300, 250000, 248300},
                  {248300, 249300, 250000}},
        // The same without a start of 0 for a blank one: walked from 0 to find the chain.
        PlaceCase{"chain_back_from_a_blank_start",
                  with(Family::Levelling),
                  {R("1", "K", true, "0.1000"), R("1", "L", false), R("2", "L", true, "0.0700", "", "25.0000"),
                   R("2", "M", false)},
                  {{0, 249000, -2}, {1, 250000, -2}, {3, 250700, -2}},
                  {250000, 250700},
                  {249000, 250000}},
        // A known height given on route 1's end stops the chain: nothing gives route 1's start.
        PlaceCase{"a_given_end_on_the_chain_stops_it",
                  with(Family::Levelling),
                  {R("1", "K", true, "0.1000"), R("1", "L", false, "", "", "24.9300"), R("2", "L", true, "0.0700"),
                   R("2", "M", false), R("3", "M", true, "0.0300", "", "25.0005"), R("3", "N", false)},
                  {{0, 0, -2}, {1, 249300, -2}, {3, 250005, -2}},
                  {249300, 250005, 250305},
                  {0, 249300, 250005}},
        // Given inside a route on a short pair's backward benchmark (restarting readers): B
        // 11.0000 → CF +0.2000, CB +0.2006 (the mean 11.2003, given 11.2009) → D +0.3000:
        // D 11.5009; CB shows the given height.
        PlaceCase{"given_on_a_short_pairs_backward_benchmark_inside",
                  with(Family::Corrections),
                  {M("1", "B", true, "0.2000", "11.0000", ""), M("1", "CF", false, "", "", "-3"),
                   M("1", "B", true, "0.2006", "", ""), M("1", "CB", true, "0.3000", "11.2009", "-3"),
                   M("1", "D", false, "", "", "")},
                  {{1, 112009, 112000}, {3, 112009, -2}, {4, 115009, -2}},
                  {115009},
                  {110000}},
        // Not in a reader that keeps levelled heights inside routes.
        PlaceCase{"given_on_a_short_pairs_backward_benchmark_kept_levelled",
                  with(Family::Variation),
                  {M("1", "B", true, "0.2000", "11.0000", ""), M("1", "CF", false, "", "", "-3"),
                   M("1", "B", true, "0.2006", "", ""), M("1", "CB", true, "0.3000", "11.2009", "-3"),
                   M("1", "D", false, "", "", "")},
                  {{3, 112003, 112006}, {4, 115003, -2}},
                  {115003},
                  {110000}},
        // Given inside a route on a long pair's benchmark, typed on the X reached from xF:
        // xF 11.6003 → X +0.2000 / xB → X +0.2002 (the mean 11.8004, given 11.8000) → E +0.0500.
        PlaceCase{"given_on_a_long_pairs_benchmark_inside",
                  with(Family::Corrections, true),
                  {M("1", "xF", true, "0.2000", "11.6003", ""), M("1", "X", false, "", "11.8000", "-2"),
                   M("1", "xB", true, "0.2002", "", ""), M("1", "X", true, "", "", "-2"),
                   M("1", "X", true, "0.0500", "", ""), M("1", "E", false, "", "", "")},
                  {{1, 118000, 118003}, {3, 118000, 118005}, {4, 118000, -2}, {5, 118500, -2}},
                  {118500},
                  {116003}},
        // A short pair whose backward leg opens a route on a typed start at its common benchmark:
        // route 1 A 10.0000 → P 10.1003 → 7F +0.3000; route 2 P typed 10.1000 → 7B +0.3006: 7B's
        // estimate from the typed P, the mean of 10.4003 and 10.4006 half up 10.4005.
        PlaceCase{"split_pair_second_leg_from_a_typed_start",
                  with(Family::Variation),
                  {R("1", "A", true, "0.1003", "", "10.0000"), R("1", "P", true, "0.3000"), R("1", "7F", false),
                   R("2", "P", true, "0.3006", "", "10.1000"), R("2", "7B", true, "0.1000"), R("2", "8", false)},
                  {{3, 101000, -2}, {4, 104005, 104006}, {5, 105005, -2}},
                  {104005, 105005},
                  {100000, 101000}},
        // A long pair whose backward leg opens a route on a height typed on its backward mark:
        // route 1 A 10.0000 → B → DF 10.2500 → X +0.0500 (10.3000); route 2 DB typed 10.2505 → X
        // +0.0510 (10.3015): the mean 10.3008 half up, route 1 ending there, E +0.1000 10.4008. In
        // the levelling's walk and in a reader of carried starts alike.
        PlaceCase{"long_split_pair_second_leg_from_a_typed_start",
                  with(Family::Levelling),
                  {R("1", "A", true, "0.1000", "", "10.0000"), R("1", "B", true, "0.1500"), R("1", "DF", true, "0.0500"),
                   R("1", "X", false), R("2", "DB", true, "0.0510", "", "10.2505"), R("2", "X", true, "0.1000"),
                   R("2", "E", false)},
                  {{2, 102500, -2}, {3, 103008, 103000}, {4, 102505, -2}, {5, 103008, 103015}, {6, 104008, -2}},
                  {103008, 104008},
                  {100000, 102505}},
        PlaceCase{"long_split_pair_second_leg_from_a_typed_start_read_from_the_saved_results",
                  with(Family::Corrections),
                  {R("1", "A", true, "0.1000", "", "10.0000"), R("1", "B", true, "0.1500"), R("1", "DF", true, "0.0500"),
                   R("1", "X", false), R("2", "DB", true, "0.0510", "", "10.2505"), R("2", "X", true, "0.1000"),
                   R("2", "E", false)},
                  {{2, 102500, -2}, {4, 102505, -2}, {5, 103008, 103015}, {6, 104008, -2}},
                  {103008, 104008},
                  {100000, 102505}},
        // Typed at the forward mark's levelled height: no change (the carried start follows it).
        PlaceCase{"long_split_pair_second_leg_from_a_typed_start_at_the_levelled",
                  with(Family::Corrections),
                  {R("1", "A", true, "0.1000", "", "10.0000"), R("1", "B", true, "0.1500"), R("1", "DF", true, "0.0500"),
                   R("1", "X", false), R("2", "DB", true, "0.0510", "", "10.2500"), R("2", "X", true, "0.1000"),
                   R("2", "E", false)},
                  {{4, 102500, -2}, {5, 103005, 103010}, {6, 104005, -2}},
                  {103005, 104005},
                  {100000, 102500}}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return i.param.name; });

}  // namespace

namespace {

// The table's family columns (RouteWalk.h, note *6): one small layout per column, and the height
// of one of its benchmarks in each family. A family that took another's cell shows here.
struct FamilyColumn {
    std::string name;
    std::vector<Row> rows;
    std::size_t row;
    long long reports, levelling, variation, closureSets, corrections;  // 0.0001 m; -1 blank
};
void PrintTo(const FamilyColumn& c, std::ostream* os) { *os << c.name; }

std::vector<Row> recorded(std::vector<Row> rows, std::size_t at, const char* source) {
    rows[at].source = Row::sourceOf(source);
    return rows;
}

class FamilyColumns : public ::testing::TestWithParam<FamilyColumn> {};

TEST_P(FamilyColumns, EachFamilyTakesItsCell) {
    const FamilyColumn& c = GetParam();
    const std::pair<Family, long long> want[] = {{Family::Reports, c.reports},
                                                 {Family::Levelling, c.levelling},
                                                 {Family::Variation, c.variation},
                                                 {Family::ClosureSets, c.closureSets},
                                                 {Family::Corrections, c.corrections}};
    for (const auto& [family, height] : want) {
        SCOPED_TRACE("family " + std::to_string(static_cast<int>(family)));
        Options opt;
        opt.family = family;
        EXPECT_EQ(u(Walk(c.rows, opt).height(c.row)), height);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FamilyColumns,
    ::testing::Values(
        // A start nothing gives: blank, or 0 (A +0.1 → B).
        FamilyColumn{"start_nothing_gives", {R("1", "A", true, "0.1"), R("1", "B", false)}, 1, -1, 1000, 1000, 1000,
                     1000},
        // Route 1 starts on A, which only route 2 (P 10.0000 +1.0) reaches: the levelling starts it
        // there, 11.0000.
        FamilyColumn{"start_a_later_route_gives",
                     {R("1", "A", true, "0.1"), R("1", "B", false), R("2", "P", true, "1", "", "10"),
                      R("2", "A", false)},
                     0, -1, 110000, 0, 0, 0},
        // Route 2's start on route 1's B, stored 10.5006 and recorded carried: a reader of saved
        // sets takes where its walk puts B (10.5000 through the height given on M, 10.5003
        // starting again there); the others hold the stored height.
        FamilyColumn{"stored_start_recorded_carried",
                     recorded({R("1", "A", true, "0.3", "", "10"), R("1", "M", true, "0.2", "", "10.3003"),
                               R("1", "B", true, "0.1"), R("1", "C", false), R("2", "B", true, "0.25", "", "10.5006"),
                               R("2", "E", false)},
                              4, "2"),
                     4, 105006, 105006, 105006, 105000, 105003},
        // Route 1 reaches D at 11.3001; route 2's start on D typed 11.3006: the levelling ends
        // route 1 on it; the readers of saved results, which hold it on route 1's end as well,
        // take route 1's end here.
        FamilyColumn{"typed_junction_start",
                     {R("1", "A", true, "0.5000", "", "10.0000"), R("1", "B", true, "0.8001"), R("1", "D", false),
                      R("2", "D", true, "0.4000", "", "11.3006"), R("2", "E", false)},
                     2, 113001, 113006, 113001, 113001, 113001},
        // A height given for M inside the route (10.3003 where the route reaches 10.3000): the
        // corrections start again there.
        FamilyColumn{"height_given_inside_a_route",
                     {R("1", "A", true, "0.3", "", "10"), R("1", "M", true, "0.2", "", "10.3003"),
                      R("1", "B", false)},
                     2, 105000, 105000, 105000, 105000, 105003}),
    [](const ::testing::TestParamInfo<FamilyColumn>& i) { return i.param.name; });

}  // namespace
