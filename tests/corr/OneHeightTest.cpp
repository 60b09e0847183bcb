// One height per benchmark row in every correction of a levelled layout: the orthometric,
// ellipse and single-route loads show each benchmark row at the height the variation editor
// shows on it (each twin of a pair at its own estimate, the route going on from their mean, a
// benchmark reached again at the height the route left it) and the ellipse correction gives
// each benchmark row's name one correction; a junction starts the next route
// from the corrected height the previous route ends with; the single-route closure of every
// data kind gives each benchmark its share; an interval that was not observed stays blank
// through recompute, save and reopen. Heights are worked out by hand in units of 0.1 mm.

#include "fieldbook/LayoutSupport.h"

#include "corr/core/Corr.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace corr_one_height_test {

namespace cc = corr::core;
using fblayouts::kProject;
using fblayouts::LayoutCase;
using fbtest::Units;
using fbtest::unitsOf;

struct OneHeightCase {
    LayoutCase layout;
    // Every benchmark row's name on the first route (a "-3" twin row's with a ').
    std::map<std::string, Units> heights;
    // The route's end line where it differs (a pair ending the route: its mean, which the route
    // closes on and the next route starts from), in every load.
    std::map<std::string, Units> atTheEnd = {};
};
void PrintTo(const OneHeightCase& c, std::ostream* os) { *os << c.layout.name; }

LayoutCase g1Layout(const std::string& name, std::vector<fblayouts::RouteIn> routes, const std::string& first,
                    const std::string& height) {
    return LayoutCase{name, "0", "1級", true, std::move(routes), {{"00010001", first, height}}, {}};
}

class OneHeight : public fblayouts::LayoutJob, public ::testing::WithParamInterface<OneHeightCase> {
protected:
    void SetUp() override {
        LayoutJob::SetUp();
        addProject(GetParam().layout);
        level(GetParam().layout);
    }
    const cc::SetKey key{"A", kProject, "00010001", "0"};
    const cc::Formats f{1};

    // Checks that every benchmark row (a "-2" record's row holds one estimate and is left out)
    // shows the benchmark's hand-worked height in each of `cols`.
    void expectHeights(const std::string& what, const vb::TextGrid& g, int bmCol, int flagCol,
                       std::vector<int> cols) {
        std::set<std::string> seen;
        for (int r = 1; r < g.Rows(); ++r) {
            const std::string bm = g.at(r, bmCol);
            if (bm.empty() || g.at(r, flagCol) == "-2") continue;
            // A twin row of a short pair ("-3") is named with a ' : it shows its own estimate.
            const std::string name = g.at(r, flagCol) == "-3" ? bm + "'" : bm;
            const auto it = GetParam().heights.find(name);
            ASSERT_NE(it, GetParam().heights.end()) << what << " " << bm;
            Units want = it->second;
            if (g.at(r, flagCol) == "-1" && GetParam().atTheEnd.count(name))
                want = GetParam().atTheEnd.at(name);
            for (int c : cols) EXPECT_EQ(unitsOf(g.at(r, c)), want) << what << " row " << r << " " << bm;
            seen.insert(it->first);
        }
        EXPECT_EQ(seen.size(), GetParam().heights.size()) << what;
    }
};

TEST_P(OneHeight, EveryLoadShowsOneHeightAndOneEllipseCorrection) {
    if (HasFatalFailure()) return;
    dao::Database db = open();
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, key, "", f, g);
    expectHeights("orthometric", g, cc::ortho::BM, cc::ortho::FLAG, {cc::ortho::HEIGHT, cc::ortho::RESULT});
    // A recompute with nothing typed, and the saved set reopened, show the same heights.
    cc::ortho::recompute(g, 2, f);
    expectHeights("orthometric recomputed", g, cc::ortho::BM, cc::ortho::FLAG, {cc::ortho::RESULT});
    cc::ortho::save(db, key, g);
    cc::ortho::initGrid(g);
    cc::ortho::reopen(db, key, f, g);
    expectHeights("orthometric reopened", g, cc::ortho::BM, cc::ortho::FLAG, {cc::ortho::HEIGHT, cc::ortho::RESULT});

    vb::TextGrid g1, g2;
    cc::ellipse::initGrids(g1, g2);
    cc::ellipse::load(db, key, f, g1);
    expectHeights("ellipse", g1, cc::ellipse::BM, cc::ellipse::MARK, {cc::ellipse::HEIGHT});
    const std::vector<std::string> bms = cc::ellipse::benchmarks(g1);
    ASSERT_TRUE(cc::ellipse::computeSection(g1, g2, {bms.front(), bms.back(), "30", "0", "40", "0", ""}, f));
    std::map<std::string, std::set<std::string>> corrections;
    for (int r = 1; r < g1.Rows(); ++r)
        if (!g1.at(r, cc::ellipse::BM).empty() && g1.at(r, cc::ellipse::MARK) != "-2")
            corrections[g1.at(r, cc::ellipse::BM)].insert(g1.at(r, cc::ellipse::CORR));
    for (const auto& [bm, set] : corrections) EXPECT_EQ(set.size(), 1u) << "ellipse correction of " << bm;

    vb::TextGrid t;
    cc::tanrosen::Lists lists;
    cc::tanrosen::initGrid(t);
    cc::tanrosen::load(db, key, f, t, lists);
    expectHeights("single-route", t, cc::tanrosen::BM, cc::tanrosen::FLAG, {cc::tanrosen::HEIGHT});
    db.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, OneHeight,
    ::testing::Values(
        // 6 typed; 7F and 7B 1.0 mm apart, the route going on from their mean.
        OneHeightCase{g1Layout("pair_opening_the_route",
                               {{"00010001", {{"6", "7F", "0.5000", "-0.5000"},
                                              {"6", "7B", "0.5010", "-0.5010"},
                                              {"7B", "8", "0.2000", "-0.2000"}}},
                                {"00010002", {{"8", "9", "0.3000", "-0.3000"}}}},
                               "6", "50.0000"),
                      {{"6", 500000}, {"7F'", 505000}, {"7B'", 505010}, {"8", 507005}}},
        // Two pairs back to back, the second hanging off the first's backward twin: 6B is
        // reached again at the first pair's mean, with no distance added for the way back.
        OneHeightCase{g1Layout("back_to_back_pairs",
                               {{"00010001", {{"5", "6F", "1.0000", "-1.0000"},
                                              {"5", "6B", "1.0002", "-1.0002"},
                                              {"6B", "7F", "0.5000", "-0.5000"},
                                              {"6B", "7B", "0.5004", "-0.5004"},
                                              {"7B", "8", "0.2000", "-0.2000"}}}},
                               "5", "50.0000"),
                      {{"5", 500000}, {"6F'", 510000}, {"6B'", 510002}, {"6B", 510001}, {"7F'", 515001}, {"7B'", 515005}, {"8", 517003}}},
        // A long pair ("-2" set on 8) then a short one on 9.
        OneHeightCase{g1Layout("long_pair_then_a_short_one",
                               {{"00010001", {{"5", "7F", "1.0000", "-1.0000"},
                                              {"7F", "8", "0.3000", "-0.3000"},
                                              {"7B", "8", "0.3004", "-0.3004"},
                                              {"8", "9F", "0.1000", "-0.1000"},
                                              {"8", "9B", "0.1002", "-0.1002"},
                                              {"9B", "10", "0.2000", "-0.2000"}}}},
                               "5", "50.0000"),
                      {{"5", 500000}, {"7F", 510000}, {"7B", 510000}, {"8", 513002}, {"9F'", 514002}, {"9B'", 514004}, {"10", 516003}}},
        // A pair before a junction, and one ending the route at the junction.
        OneHeightCase{fblayouts::pairThenJunction(), {{"5", 500000}, {"6", 510000}, {"7F'", 515000}, {"7B'", 515004}, {"8", 517002}}},
        OneHeightCase{g1Layout("pair_ending_the_route_at_a_junction",
                               {{"00010001", {{"5", "6", "1.0000", "-1.0000"},
                                              {"6", "7F", "0.5000", "-0.5000"},
                                              {"6", "7B", "0.4996", "-0.4996"}}},
                                {"00010002", {{"7B", "8", "0.2000", "-0.2000"}}}},
                               "5", "50.0000"),
                      {{"5", 500000}, {"6", 510000}, {"7F'", 515000}, {"7B", 514996}},
                      {{"7B", 514998}}}),
    [](const ::testing::TestParamInfo<OneHeightCase>& i) { return i.param.layout.name; });

class Layout : public fblayouts::LayoutJob {
protected:
    void take(const LayoutCase& c) {
        addProject(c);
        level(c);
    }
    const cc::Formats f{1};
    static cc::SetKey keyOf(const std::string& route, const std::string& kind = "0") {
        return {"A", kProject, route, kind};
    }
    // Checks that the orthometric (height and result), ellipse and single-route loads of each
    // route show its benchmarks at the heights given, in order.
    void expectEveryLoadShows(const std::map<std::string, std::vector<std::string>>& want) {
        dao::Database db = open();
        for (const auto& [route, heights] : want) {
            const cc::SetKey key = keyOf(route);
            vb::TextGrid o, e1, e2, t;
            cc::ortho::initGrid(o);
            cc::ortho::load(db, key, "", f, o);
            cc::ellipse::initGrids(e1, e2);
            cc::ellipse::load(db, key, f, e1);
            cc::tanrosen::Lists lists;
            cc::tanrosen::initGrid(t);
            cc::tanrosen::load(db, key, f, t, lists);
            for (std::size_t i = 0; i < heights.size(); ++i) {
                const int r = 1 + 2 * static_cast<int>(i);
                EXPECT_EQ(o.at(r, cc::ortho::HEIGHT), heights[i]) << "orthometric " << route << " row " << r;
                EXPECT_EQ(o.at(r, cc::ortho::RESULT), heights[i]) << "orthometric " << route << " row " << r;
                EXPECT_EQ(e1.at(r, cc::ellipse::HEIGHT), heights[i]) << "ellipse " << route << " row " << r;
                EXPECT_EQ(t.at(r, cc::tanrosen::HEIGHT), heights[i]) << "single-route " << route << " row " << r;
            }
        }
        db.Close();
    }
};

// The second route starts at the junction from the corrected height the first route ends
// with, not from the height stored with the junction's record: a correction of 4 typed on the
// first route's first interval reaches 8 and 9 of the second route.
TEST_F(Layout, AJunctionStartsFromThePreviousRoutesCorrectedEnd) {
    take(fblayouts::pairThenJunction());
    if (HasFatalFailure()) return;
    dao::Database db = open();
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, keyOf("00010001"), "", f, g);
    g.set(2, cc::ortho::CORR, "4");
    cc::ortho::recompute(g, 2, f);
    cc::ortho::save(db, keyOf("00010001"), g);
    cc::ortho::initGrid(g);
    cc::ortho::load(db, keyOf("00010002"), "00010001", f, g);
    EXPECT_EQ(g.at(1, cc::ortho::HEIGHT), "51.7002");
    EXPECT_EQ(g.at(1, cc::ortho::RESULT), "51.7006");
    EXPECT_EQ(g.at(3, cc::ortho::RESULT), "52.0006");
    // A recompute of the second route keeps the carried start.
    g.set(2, cc::ortho::CORR, "1");
    cc::ortho::recompute(g, 2, f);
    EXPECT_EQ(g.at(3, cc::ortho::RESULT), "52.0007");
    cc::ortho::save(db, keyOf("00010002"), g);
    db.Close();
    EXPECT_EQ(column("SELECT 標高 AS V FROM KansokuSeikaDataSeihyou WHERE 路線番号 = '00010002' ORDER BY SaveOrder",
                     "V"),
              (std::vector<std::string>{"51.7006", "52.0007", "51.8507"}));
}

// The junction's record may store another height (the levelling's own): the corrected start is
// still the previous route's corrected end (8 at 50.7005, the mean of 7 plus 0.2000 m).
TEST_F(Layout, AJunctionStartsFromThePreviousRoutesEndWhateverItsRecordStores) {
    take(g1Layout("pair_opening_the_route",
                  {{"00010001", {{"6", "7F", "0.5000", "-0.5000"},
                                 {"6", "7B", "0.5010", "-0.5010"},
                                 {"7B", "8", "0.2000", "-0.2000"}}},
                   {"00010002", {{"8", "9", "0.3000", "-0.3000"}}}},
                  "6", "50.0000"));
    if (HasFatalFailure()) return;
    dao::Database db = open();
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, keyOf("00010001"), "", f, g);
    cc::ortho::save(db, keyOf("00010001"), g);
    db.Execute("UPDATE KansokuSeikaData SET 標高 = '50.7010' WHERE 路線番号 = '00010002' AND SaveOrder = 1");
    cc::ortho::initGrid(g);
    cc::ortho::load(db, keyOf("00010002"), "00010001", f, g);
    db.Close();
    EXPECT_EQ(g.at(1, cc::ortho::RESULT), "50.7005");
    EXPECT_EQ(g.at(3, cc::ortho::RESULT), "51.0005");
}

// The single-route closure of data kinds other than "0" and "4" gives every benchmark its
// share by the distance along the route (every leg 0.001 km), both twins of a pair one share.
struct FourLineCase {
    LayoutCase layout;
    std::string first, end;
    std::vector<std::string> corrections, results;
};
void PrintTo(const FourLineCase& c, std::ostream* os) { *os << c.layout.name; }

class FourLine : public fblayouts::LayoutJob, public ::testing::WithParamInterface<FourLineCase> {};

TEST_P(FourLine, EveryBenchmarkGetsItsShare) {
    const FourLineCase& c = GetParam();
    addProject(c.layout);
    level(c.layout);
    if (HasFatalFailure()) return;
    const cc::Formats f(1);
    const cc::SetKey key{"A", kProject, "00010001", c.layout.kind};
    dao::Database db = open();
    vb::TextGrid g;
    cc::tanrosen::Lists lists;
    cc::tanrosen::initGrid(g);
    cc::tanrosen::load(db, key, f, g, lists);
    int endLine = 0;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.at(r, cc::tanrosen::BM) == c.end) endLine = r;
    ASSERT_NE(endLine, 0);
    g.set(endLine, cc::tanrosen::RESULT, fbtest::fixed4(unitsOf(g.at(endLine, cc::tanrosen::HEIGHT)) + 12));
    const std::vector<std::string> known{c.first, c.end};
    ASSERT_EQ(cc::tanrosen::knownWithoutHeight(g, c.layout.kind, known), "");
    cc::tanrosen::compute(g, c.layout.kind, known, f);
    cc::tanrosen::save(db, key, g);
    db.Close();
    EXPECT_EQ(column("SELECT 単路線補正数 AS V FROM KansokuSeikaDataTanrosen ORDER BY SaveOrder", "V"), c.corrections);
    EXPECT_EQ(column("SELECT 単路線補正結果 AS V FROM KansokuSeikaDataTanrosen ORDER BY SaveOrder", "V"), c.results);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FourLine,
    ::testing::Values(
        // Two round trips, A→…→E, a closure of 1.2 mm: B and D get theirs too.
        FourLineCase{LayoutCase{"two_round_trips_plain_route", "1", "1級", true,
                                {{"00010001", {{"A", "B", "0.5000", "-0.5000"},
                                               {"B", "C", "0.2000", "-0.2000"},
                                               {"C", "D", "0.1000", "-0.1000"},
                                               {"D", "E", "0.3000", "-0.3000"}}}},
                                {{"00010001", "A", "10.0000"}},
                                {}},
                     "A", "E", {"0", "3", "6", "9", "12"},
                     {"10.0000", "10.5003", "10.7006", "10.8009", "11.1012"}},
        // One way with a short pair: both twins one share, the route going on from their mean
        // (BM4 at 119.5549).
        FourLineCase{LayoutCase{"one_way_short_pair", "3", "1級", true,
                                {{"00010001", {{"BM1", "BM2", "-2.3456", ""},
                                               {"BM2", "BM3F", "0.8000", ""},
                                               {"BM2", "BM3B", "0.8010", ""},
                                               {"BM3B", "BM4", "1.1000", ""}}}},
                                {{"00010001", "BM1", "120.0000"}},
                                {}},
                     "BM1", "BM4", {"0", "4", "8", "4", "8", "12"},
                     {"120.0000", "117.6548", "118.4552", "117.6548", "118.4562", "119.5561"}}),
    [](const ::testing::TestParamInfo<FourLineCase>& i) { return i.param.layout.name; });

// An interval that was not observed (the one below the first 6 of the short pair, and the one
// below 7F) takes no correction and stays blank through an Enter, the save, a reopen and a
// second save: no "0" or "0.0000" is made up for it.
TEST_F(Layout, AnUnobservedIntervalStaysBlank) {
    take(fblayouts::pairThenJunction());
    if (HasFatalFailure()) return;
    const cc::SetKey key = keyOf("00010001");
    dao::Database db = open();
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, key, "", f, g);
    ASSERT_EQ(g.at(3, cc::ortho::BM), "6");
    ASSERT_EQ(g.at(4, cc::ortho::HEIGHT), "");
    EXPECT_EQ(cc::ortho::keyUse(g, 4, cc::ortho::CORR), cc::ortho::KeyUse::None);
    EXPECT_EQ(cc::ortho::keyUse(g, 8, cc::ortho::CORR), cc::ortho::KeyUse::None);
    g.set(2, cc::ortho::CORR, "3");
    cc::ortho::recompute(g, 2, f);
    for (int r : {4, 8}) {
        EXPECT_EQ(g.at(r, cc::ortho::CORR), "") << r;
        EXPECT_EQ(g.at(r, cc::ortho::RESULT), "") << r;
    }
    const std::string blanks =
        "SELECT COUNT(*) AS V FROM KansokuSeikaDataSeihyou WHERE 中数 IS NULL AND 正標高補正数 IS NULL AND "
        "正標高結果 IS NULL";
    cc::ortho::save(db, key, g);
    // 6 (first), 7F and the route end 8.
    EXPECT_EQ(column(blanks, "V"), std::vector<std::string>{"3"});
    cc::ortho::initGrid(g);
    cc::ortho::reopen(db, key, f, g);
    for (int r : {4, 8}) {
        EXPECT_EQ(g.at(r, cc::ortho::HEIGHT), "") << r;
        EXPECT_EQ(g.at(r, cc::ortho::CORR), "") << r;
        EXPECT_EQ(g.at(r, cc::ortho::RESULT), "") << r;
    }
    cc::ortho::recompute(g, 2, f);
    cc::ortho::save(db, key, g);
    db.Close();
    EXPECT_EQ(column(blanks, "V"), std::vector<std::string>{"3"});
}

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// A junction stored at another height than the one its route before ends with (8 stored
// 50.7010 where the route before ends at the mean of 7 plus 0.2000 m, 50.7005): every load of
// the second route starts from 50.7005, observed and corrected, and goes on from it.
TEST_F(Layout, EveryLoadStartsAJunctionWhereTheRouteBeforeEnds) {
    take(g1Layout("pair_opening_the_route",
                  {{"00010001", {{"6", "7F", "0.5000", "-0.5000"},
                                 {"6", "7B", "0.5010", "-0.5010"},
                                 {"7B", "8", "0.2000", "-0.2000"}}},
                   {"00010002", {{"8", "9", "0.3000", "-0.3000"}}}},
                  "6", "50.0000"));
    if (HasFatalFailure()) return;
    dao::Database db = open();
    db.Execute("UPDATE KansokuSeikaData SET 標高 = '50.7010' WHERE 路線番号 = '00010002' AND SaveOrder = 1");
    const cc::SetKey key = keyOf("00010002");
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, key, "", f, g);
    EXPECT_EQ(g.at(1, cc::ortho::HEIGHT), "50.7005");
    EXPECT_EQ(g.at(1, cc::ortho::RESULT), "50.7005");
    EXPECT_EQ(g.at(3, cc::ortho::HEIGHT), "51.0005");
    vb::TextGrid g1, g2;
    cc::ellipse::initGrids(g1, g2);
    cc::ellipse::load(db, key, f, g1);
    EXPECT_EQ(g1.at(1, cc::ellipse::HEIGHT), "50.7005");
    EXPECT_EQ(g1.at(3, cc::ellipse::HEIGHT), "51.0005");
    vb::TextGrid t;
    cc::tanrosen::Lists lists;
    cc::tanrosen::initGrid(t);
    cc::tanrosen::load(db, key, f, t, lists);
    EXPECT_EQ(t.at(1, cc::tanrosen::HEIGHT), "50.7005");
    EXPECT_EQ(t.at(3, cc::tanrosen::HEIGHT), "51.0005");
    db.Close();
}

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// One-way data stores a long pair without marks (1002F → 1003, 1002B → 1003): each leg's row of
// 1003 shows its own estimate (132.0609, 132.6549), and the route goes on from their mean
// 132.3579, in every load and through a recompute with nothing typed.
TEST_F(Layout, ALongPairWithoutMarksIsFoundByItsShape) {
    take(LayoutCase{"one_way_long_pair", "3", "1級", true,
                    {{"00010001", {{"1002F", "1003", "-1.2767", ""},
                                   {"1002B", "1003", "-0.6827", ""},
                                   {"1003", "1004", "-1.1873", ""},
                                   {"1004", "1005", "-1.4343", ""}}}},
                    {{"00010001", "1002F", "133.3376"}},
                    {}});
    if (HasFatalFailure()) return;
    const cc::SetKey key = keyOf("00010001", "3");
    const std::vector<std::string> expected{"133.3376", "132.0609", "133.3376", "132.6549", "131.1706", "129.7363"};
    auto benchColumn = [](const vb::TextGrid& g, int bmCol, int col) {
        std::vector<std::string> out;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, bmCol).empty()) out.push_back(g.at(r, col));
        return out;
    };
    dao::Database db = open();
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, key, "", f, g);
    EXPECT_EQ(benchColumn(g, cc::ortho::BM, cc::ortho::HEIGHT), expected);
    cc::ortho::recompute(g, 2, f);
    EXPECT_EQ(benchColumn(g, cc::ortho::BM, cc::ortho::RESULT), expected);
    vb::TextGrid g1, g2;
    cc::ellipse::initGrids(g1, g2);
    cc::ellipse::load(db, key, f, g1);
    EXPECT_EQ(benchColumn(g1, cc::ellipse::BM, cc::ellipse::HEIGHT), expected);
    vb::TextGrid t;
    cc::tanrosen::Lists lists;
    cc::tanrosen::initGrid(t);
    cc::tanrosen::load(db, key, f, t, lists);
    EXPECT_EQ(benchColumn(t, cc::tanrosen::BM, cc::tanrosen::HEIGHT), expected);
    db.Close();
}

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// A route ending on a benchmark observed twice closes on the benchmark's one height, the mean
// of its two estimates: known 1.2 mm above the mean, the route end takes the correction 12 and
// ends at its known height; both twins (both legs' lines of a long pair's benchmark) take one
// share, the same (a "-2" line none); the next route's ellipse set starts at the mean too.
// Every leg is of one length, so the closure runs 0, 6, 12 over the route's two sections; the
// short pair's start 6 stands on three lines (reached, and the start of each leg).
struct PairEndCase {
    LayoutCase layout;
    std::string next;                             // the route going on from its end
    std::string known;                            // typed on the route's end line
    // Of every benchmark line: the benchmark, its correction and its corrected height.
    std::vector<std::string> lines;
};
void PrintTo(const PairEndCase& c, std::ostream* os) { *os << c.layout.name; }

class PairEnd : public fblayouts::LayoutJob, public ::testing::WithParamInterface<PairEndCase> {};

TEST_P(PairEnd, TheClosureIsTakenOnThePairsMean) {
    const PairEndCase& c = GetParam();
    addProject(c.layout);
    level(c.layout);
    if (HasFatalFailure()) return;
    const cc::Formats f(1);
    const cc::SetKey key{"A", kProject, "00010001", c.layout.kind};
    dao::Database db = open();
    vb::TextGrid g;
    cc::tanrosen::Lists lists;
    cc::tanrosen::initGrid(g);
    cc::tanrosen::load(db, key, f, g, lists);
    int endLine = 0;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.at(r, cc::tanrosen::FLAG) == "-1") endLine = r;
    ASSERT_NE(endLine, 0);
    g.set(endLine, cc::tanrosen::RESULT, c.known);
    const std::vector<std::string> known{lists.all.front(), lists.all.back()};
    ASSERT_EQ(cc::tanrosen::knownWithoutHeight(g, c.layout.kind, known), "");
    cc::tanrosen::compute(g, c.layout.kind, known, f);
    std::vector<std::string> lines;
    for (int r = 1; r < g.Rows(); ++r)
        if (!g.at(r, cc::tanrosen::BM).empty())
            lines.push_back(g.at(r, cc::tanrosen::BM) + " " + g.at(r, cc::tanrosen::CORR) + " " +
                            g.at(r, cc::tanrosen::RESULT));
    EXPECT_EQ(lines, c.lines);

    // The ellipse set of the next route starts where this one ends, on the same height.
    vb::TextGrid e1, e2, n1, n2;
    cc::ellipse::initGrids(e1, e2);
    cc::ellipse::load(db, key, f, e1);
    cc::ellipse::initGrids(n1, n2);
    cc::ellipse::load(db, {"A", kProject, c.next, c.layout.kind}, f, n1);
    db.Close();
    int last = 0;
    for (int r = 1; r < e1.Rows(); ++r)
        if (!e1.at(r, cc::ellipse::BM).empty()) last = r;
    EXPECT_EQ(e1.at(last, cc::ellipse::HEIGHT), g.at(endLine, cc::tanrosen::HEIGHT));
    EXPECT_EQ(n1.at(1, cc::ellipse::BM), e1.at(last, cc::ellipse::BM));
    EXPECT_EQ(n1.at(1, cc::ellipse::HEIGHT), e1.at(last, cc::ellipse::HEIGHT));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PairEnd,
    ::testing::Values(
        // 7F at 51.5000, 7B at 51.4996: the route ends at their mean 51.4998.
        PairEndCase{LayoutCase{"short_pair_ending_a_round_trip", "0", "1級", true,
                               {{"00010001", {{"5", "6", "1.0000", "-1.0000"},
                                              {"6", "7F", "0.5000", "-0.5000"},
                                              {"6", "7B", "0.4996", "-0.4996"}}},
                                {"00010002", {{"7B", "8", "0.2000", "-0.2000"}}}},
                               {{"00010001", "5", "50.0000"}},
                               {}},
                    "00010002", "51.5010",
                    {"5 0 50.0000", "6 6 51.0006", "6 6 51.0006", "7F 12 51.5012", "6 6 51.0006", "7B 12 51.5010"}},
        // One way: 3 reached from 2F at 21.5000 and from 2B at 21.5006; the route ends at
        // 21.5003.
        PairEndCase{LayoutCase{"long_pair_ending_a_one_way_route", "3", "1級", true,
                               {{"00010001", {{"1", "2F", "1.0000", ""},
                                              {"2F", "3", "0.5000", ""},
                                              {"2B", "3", "0.5006", ""}}},
                                {"00010002", {{"3", "4", "0.2000", ""}}}},
                               {{"00010001", "1", "20.0000"}},
                               {}},
                    "00010002", "21.5015", {"1 0 20.0000", "2F 6 21.0006", "3  ", "2B 6 21.0006", "3 12 21.5015"}},
        // Two round trips: the same long pair, its legs' means 0.5000 and 0.5006.
        PairEndCase{LayoutCase{"long_pair_ending_two_round_trips", "1", "1級", true,
                               {{"00010001", {{"1", "2F", "1.0000", "-1.0000"},
                                              {"2F", "3", "0.5000", "-0.5000"},
                                              {"2B", "3", "0.5006", "-0.5006"}}},
                                {"00020001", {{"3", "4", "0.2000", "-0.2000"}}}},
                               {{"00010001", "1", "20.0000"}},
                               {}},
                    "00020001", "21.5015",
                    {"1 0 20.0000", "2F 6 21.0006", "3 12 21.5012", "2B 6 21.0006", "3 12 21.5015"}}),
    [](const ::testing::TestParamInfo<PairEndCase>& i) { return i.param.layout.name; });

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// A given height typed on a route's end benchmark (7 levelled at 51.0003, given 51.0010): the
// ellipse set of the route ends on the given height and the ellipse set of the route going on
// from 7 starts on it, so that 7 prints at one height on the ellipse page.
TEST_F(Layout, TheNextEllipseSetStartsAtTheGivenHeightARouteEndsOn) {
    take(g1Layout("given_height_ending_the_route",
                  {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7", "0.0003", "-0.0003"}}},
                   {"00010002", {{"7", "8", "0.2000", "-0.2000"}}}},
                  "5", "50.0000"));
    if (HasFatalFailure()) return;
    {
        dao::Database db = open();
        db.Execute("UPDATE KansokuSeikaData SET 標高 = '51.0010' WHERE 路線番号 = '00010001' AND 標石番号 = '7'");
        db.Close();
    }
    dao::Database db = open();
    vb::TextGrid e1, e2, n1, n2;
    cc::ellipse::initGrids(e1, e2);
    cc::ellipse::load(db, keyOf("00010001"), f, e1);
    cc::ellipse::initGrids(n1, n2);
    cc::ellipse::load(db, keyOf("00010002"), f, n1);
    db.Close();
    EXPECT_EQ(e1.at(5, cc::ellipse::BM), "7");
    EXPECT_EQ(e1.at(5, cc::ellipse::HEIGHT), "51.0010");
    EXPECT_EQ(n1.at(1, cc::ellipse::HEIGHT), "51.0010");
    EXPECT_EQ(n1.at(3, cc::ellipse::HEIGHT), "51.2010");
}

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// A route starting on a benchmark inside an earlier route (6, levelled at 51.0000 and given
// 51.0007 there): the given height belongs to the benchmark, and both its ellipse set and its
// single-route set start at it (whatever each does inside the earlier route).
TEST_F(Layout, ARouteStartingOnAnEarlierRoutesBenchmarkStartsWhereThatRouteStandsAtIt) {
    take(g1Layout("route_from_a_benchmark_inside_an_earlier_route",
                  {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7", "0.5000", "-0.5000"}}},
                   {"00010002", {{"6", "8", "0.2000", "-0.2000"}}}},
                  "5", "50.0000"));
    if (HasFatalFailure()) return;
    dao::Database db = open();
    db.Execute("UPDATE KansokuSeikaData SET 標高 = '51.0007' WHERE 路線番号 = '00010001' AND 標石番号 = '6'");
    vb::TextGrid e1, e2, n1, n2;
    cc::ellipse::initGrids(e1, e2);
    cc::ellipse::load(db, keyOf("00010001"), f, e1);
    cc::ellipse::initGrids(n1, n2);
    cc::ellipse::load(db, keyOf("00010002"), f, n1);
    vb::TextGrid t;
    cc::tanrosen::Lists lists;
    cc::tanrosen::initGrid(t);
    cc::tanrosen::load(db, keyOf("00010002"), f, t, lists);
    db.Close();
    EXPECT_EQ(e1.at(3, cc::ellipse::HEIGHT), "51.0007");
    EXPECT_EQ(n1.at(1, cc::ellipse::BM), "6");
    EXPECT_EQ(n1.at(1, cc::ellipse::HEIGHT), "51.0007");
    EXPECT_EQ(n1.at(3, cc::ellipse::HEIGHT), "51.2007");
    EXPECT_EQ(t.at(1, cc::tanrosen::HEIGHT), "51.0007");
    EXPECT_EQ(t.at(3, cc::tanrosen::HEIGHT), "51.2007");
}

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// A route starting on a benchmark inside an earlier route, not on the end of the route before
// it (route 3 from 6, route 2 going on from route 1's end 7): its orthometric set starts from
// the corrected height route 1's saved set gives 6 (0.4 mm typed on 5→6), the observed column
// from the levelled 51.0000; a route listed first carries nothing.
TEST_F(Layout, AnOrthometricSetStartingOnAnEarlierRoutesBenchmarkStartsFromItsCorrectedHeight) {
    take(g1Layout("route_from_a_benchmark_of_an_earlier_route",
                  {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7", "0.5000", "-0.5000"}}},
                   {"00010002", {{"7", "9", "0.1000", "-0.1000"}}},
                   {"00010003", {{"6", "8", "0.2000", "-0.2000"}}}},
                  "5", "50.0000"));
    if (HasFatalFailure()) return;
    dao::Database db = open();
    vb::TextGrid g;
    std::string previous;
    for (const std::string route : {"00010001", "00010002"}) {
        cc::ortho::initGrid(g);
        cc::ortho::load(db, keyOf(route), previous, f, g);
        if (previous.empty()) {
            g.set(2, cc::ortho::CORR, "4");
            cc::ortho::recompute(g, 2, f);
        }
        cc::ortho::save(db, keyOf(route), g);
        previous = route;
    }
    cc::ortho::initGrid(g);
    cc::ortho::load(db, keyOf("00010003"), "00010002", f, g);
    EXPECT_EQ(g.at(1, cc::ortho::BM), "6");
    EXPECT_EQ(g.at(1, cc::ortho::HEIGHT), "51.0000");
    EXPECT_EQ(g.at(1, cc::ortho::RESULT), "51.0004");
    EXPECT_EQ(g.at(3, cc::ortho::RESULT), "51.2004");
    cc::ortho::initGrid(g);
    cc::ortho::load(db, keyOf("00010003"), "", f, g);
    db.Close();
    EXPECT_EQ(g.at(1, cc::ortho::RESULT), "51.0000");
}

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// A short pair whose forward leg ends a route and whose backward leg opens the next (route 1:
// 5, 6, 7F; route 2: 6, 7B, 8): every load of route 1 closes on the pair's mean 51.5005 (not
// 7F's own 51.5000), and every load of route 2 starts on 6 at 51.0000, shows 7B's own 51.5010
// and goes on from the mean to 8 at 51.7005.
TEST_F(Layout, APairWhoseLegsAreInTwoRoutesIsOnePairInEveryLoadOfEither) {
    take(g1Layout("pair_split_over_two_routes",
                  {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7F", "0.5000", "-0.5000"}}},
                   {"00010002", {{"6", "7B", "0.5010", "-0.5010"}, {"7B", "8", "0.2000", "-0.2000"}}}},
                  "5", "50.0000"));
    if (HasFatalFailure()) return;
    expectEveryLoadShows({{"00010001", {"50.0000", "51.0000", "51.5005"}},
                          {"00010002", {"51.0000", "51.5010", "51.7005"}}});
}

// A route between two split pairs (route 2 opens with the first pair's backward leg and ends
// with the second pair's forward leg, whose backward leg opens route 3): each load of route 2
// reads the routes on both sides of it, starting from route 1's 6, going on from the first
// mean and closing on the second (10: 52.1020, not 10F's own 52.1005); route 3 starts on 9
// and goes on from that mean.
TEST_F(Layout, ARouteBetweenTwoSplitPairsReadsBothNeighbours) {
    take(g1Layout("route_between_split_pairs",
                  {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7F", "0.5000", "-0.5000"}}},
                   {"00010002",
                    {{"6", "7B", "0.5010", "-0.5010"},
                     {"7B", "8", "0.2000", "-0.2000"},
                     {"8", "9", "0.3000", "-0.3000"},
                     {"9", "10F", "0.1000", "-0.1000"}}},
                   {"00010003", {{"9", "10B", "0.1030", "-0.1030"}, {"10B", "11", "0.0500", "-0.0500"}}}},
                  "5", "50.0000"));
    if (HasFatalFailure()) return;
    expectEveryLoadShows({{"00010001", {"50.0000", "51.0000", "51.5005"}},
                          {"00010002", {"51.0000", "51.5010", "51.7005", "52.0005", "52.1020"}},
                          {"00010003", {"52.0005", "52.1035", "52.1520"}}});
}

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// The same split pair with unequal legs (6→7F 1000 m in route 1, 6→7B 2000 m in route 2, 5→6
// 1000 m, 7B→8 500 m): the pair counts once, in route 1, by the mean of its legs, so route 1
// is 2500 m long with 6 at 1000 m, and route 2 starts at the pair (7B at 0 m, 8 at 500 m). The
// closure and ellipse shares go by those distances as the screens compute them from what their
// loads kept, and the orthometric recompute of route 1 (0.4 mm typed on 5→6) ends at the mean
// of both corrected legs.
TEST_F(Layout, ASplitPairCountsOnceInTheRouteItsFirstLegEndsInEveryComputation) {
    take(g1Layout("pair_split_over_two_routes_unequal_legs",
                  {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7F", "0.5000", "-0.5000"}}},
                   {"00010002", {{"6", "7B", "0.5010", "-0.5010"}, {"7B", "8", "0.2000", "-0.2000"}}}},
                  "5", "50.0000"));
    if (HasFatalFailure()) return;
    dao::Database db = open();
    for (const auto& [route, bench, metres] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"00010001", "5", "1000"}, {"00010001", "6", "1000"}, {"00010002", "6", "2000"}, {"00010002", "7B", "500"}})
        db.Execute("UPDATE KansokuSeikaData SET 距離 = ? WHERE 路線番号 = ? AND 標石番号 = ?",
                   dao::Params{vb::Variant(metres), vb::Variant(route), vb::Variant(bench)});

    // Closure: each route's end known 1.2 mm above where the route ends; route 2 starts from
    // 6 where route 1's saved closure put it (51.0005, 5 units of 12 at 1000 of 2500 m), so it
    // ends at 51.7010.
    struct ClosureCase {
        std::string route, first, last, known;
        std::vector<std::string> corrections;  // per benchmark line
    };
    for (const ClosureCase& c : std::vector<ClosureCase>{{"00010001", "5", "7F", "51.5017", {"0", "5", "12"}},
                                                         {"00010002", "6", "8", "51.7022", {"0", "0", "12"}}}) {
        vb::TextGrid t;
        cc::tanrosen::Lists lists;
        cc::tanrosen::initGrid(t);
        cc::tanrosen::load(db, keyOf(c.route), f, t, lists);
        int end = 0;
        for (int r = 1; r < t.Rows(); ++r)
            if (t.at(r, cc::tanrosen::BM) == c.last) end = r;
        ASSERT_NE(end, 0) << c.route;
        t.set(end, cc::tanrosen::RESULT, c.known);
        cc::tanrosen::compute(t, "0", {c.first, c.last}, f, &lists.edges);
        std::vector<std::string> got;
        for (int r = 1; r < t.Rows(); ++r)
            if (!t.at(r, cc::tanrosen::BM).empty()) got.push_back(t.at(r, cc::tanrosen::CORR));
        EXPECT_EQ(got, c.corrections) << "closure of " << c.route;
        EXPECT_EQ(t.at(end, cc::tanrosen::RESULT), c.known) << c.route;
        // Saved, reopened and computed again: the same shares.
        cc::tanrosen::save(db, keyOf(c.route), t);
        vb::TextGrid again;
        cc::tanrosen::Lists reopened;
        cc::tanrosen::initGrid(again);
        cc::tanrosen::reopen(db, keyOf(c.route), f, again, reopened);
        again.set(end, cc::tanrosen::RESULT, c.known);
        cc::tanrosen::compute(again, "0", {c.first, c.last}, f, &reopened.edges);
        for (int r = 1; r < t.Rows(); ++r)
            EXPECT_EQ(again.at(r, cc::tanrosen::CORR), t.at(r, cc::tanrosen::CORR)) << "reopened " << c.route << " " << r;
    }

    // Ellipse: route 1's section from 5 to 7F puts 6 at 1000 of 2500 m.
    {
        vb::TextGrid e1, e2;
        cc::SetEdges edges;
        cc::ellipse::initGrids(e1, e2);
        cc::ellipse::load(db, keyOf("00010001"), f, e1, &edges);
        const auto res = cc::ellipse::computeSection(e1, e2, {"5", "7F", "30", "0", "40", "0", ""}, f, &edges);
        ASSERT_TRUE(res);
        EXPECT_NEAR(std::stod(e1.at(3, cc::ellipse::CORR)), res->E * 0.4, 0.051);
        EXPECT_NEAR(std::stod(e1.at(5, cc::ellipse::CORR)), res->E, 0.051);
        // Saved, reopened and computed again: the same shares.
        cc::ellipse::save(db, keyOf("00010001"), e1, e2);
        vb::TextGrid r1, r2;
        cc::SetEdges reopened;
        cc::ellipse::initGrids(r1, r2);
        cc::ellipse::reopen(db, keyOf("00010001"), f, r1, &reopened);
        ASSERT_TRUE(cc::ellipse::computeSection(r1, r2, {"5", "7F", "30", "0", "40", "0", ""}, f, &reopened));
        EXPECT_EQ(r1.at(3, cc::ellipse::CORR), e1.at(3, cc::ellipse::CORR));
    }

    // Orthometric: route 1 ends at the mean of 7F's 51.5004 and 7B's 51.5014.
    {
        vb::TextGrid o;
        cc::SetEdges edges;
        cc::ortho::initGrid(o);
        cc::ortho::load(db, keyOf("00010001"), "", f, o, &edges);
        o.set(2, cc::ortho::CORR, "4");
        cc::ortho::recompute(o, 2, f, &edges);
        EXPECT_EQ(o.at(3, cc::ortho::RESULT), "51.0004");
        EXPECT_EQ(o.at(5, cc::ortho::RESULT), "51.5009");
    }
    db.Close();
}

}  // namespace corr_one_height_test

namespace corr_one_height_test {

// Route 1 (5, 6, 7) has a height given on 6, 1 mm above where it is levelled; route 2 starts on
// 6 (not route 1's end) and route 3 goes on from route 2's end 8. The ellipse and orthometric
// loads restart at the given height, so route 2 starts at 51.0010 and ends at 51.2010, and
// route 3 starts there too: the walk of the routes before route 3 starts route 2 where route
// 1 stands at 6, not at the levelled 51.0000 stored with route 2's start.
TEST_F(Layout, ARouteAfterOneStartingOnAnEarlierBenchmarkStartsWhereThatRouteEndsInItsOwnLoad) {
    take(LayoutCase{"junction_after_a_route_from_an_earlier_benchmark", "0", "1級", true,
                    {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7", "0.5000", "-0.5000"}}},
                     {"00010002", {{"6", "8", "0.2000", "-0.2000"}}},
                     {"00010003", {{"8", "9", "0.3000", "-0.3000"}}}},
                    {{"00010001", "5", "50.0000"}, {"00010001", "6", "51.0010"}},
                    {}});
    if (HasFatalFailure()) return;
    dao::Database db = open();
    for (const auto& [route, first, last] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"00010002", "51.0010", "51.2010"}, {"00010003", "51.2010", "51.5010"}}) {
        vb::TextGrid e1, e2, o;
        cc::ellipse::initGrids(e1, e2);
        cc::ellipse::load(db, keyOf(route), f, e1);
        cc::ortho::initGrid(o);
        cc::ortho::load(db, keyOf(route), "", f, o);
        EXPECT_EQ(e1.at(1, cc::ellipse::HEIGHT), first) << "ellipse " << route;
        EXPECT_EQ(e1.at(3, cc::ellipse::HEIGHT), last) << "ellipse " << route;
        EXPECT_EQ(o.at(1, cc::ortho::HEIGHT), first) << "orthometric " << route;
        EXPECT_EQ(o.at(3, cc::ortho::HEIGHT), last) << "orthometric " << route;
    }
    db.Close();
}

}  // namespace corr_one_height_test
