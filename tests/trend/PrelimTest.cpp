// Preliminary report: loading hand-made observed results of a route and completing the
// grid (heights, pair means, run differences, cumulative distances).
#include <gtest/gtest.h>

#include "support/Notices.h"

#include "dao/Dao.h"
#include "support/CaseNames.h"
#include "support/ProgramFolder.h"
#include "trend/core/Prelim.h"
#include "trend/core/PrelimText.h"
#include "vb/Format.h"
#include "PrelimFixture.h"

#include <memory>
#include <string>
#include <vector>

using namespace trend;
using ravo::test::took;
using prelim_test::PrelimTest;
using prelim_test::Res;
using prelim_test::routeStart;
using prelim_test::tiedPair;

namespace {

// A plain route from position 1: heights carried down with the interval means, rods
// from the master or 1 and 0 without one, cumulative distances and the total; a row
// without a data kind belongs to kind "0".
TEST_F(PrelimTest, PlainRouteCarriesHeightsAndDistances) {
    db.Execute("INSERT INTO ComShiyouHyoushakuMeiMst (JobId, 使用標尺名_分類番号, 膨張係数, 膨張定数) VALUES ('A', '2', '0.75', '12.5')");
    addRoute("0001", {{"A", "20260501", "100", "1.2345", "-1.2332", "10.0000", "0.1234"},
                      {"B", "20260502", "250", "-0.5004", "0.5000", "99", "-0.0234", "  ", "2"},
                      {"C", "", "", "", "", "", ""}});  // (a route end's stored height would hold)
    db.Execute("UPDATE KansokuSeikaData SET DataKubun = NULL WHERE 標石番号 = 'B'");
    db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', 'B', '交B')");
    db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', 'C', NULL)");
    db.Execute("INSERT INTO KansokuData (事業番号, 路線_分類番号, 標石番号, 速報EndDataFlg, 備考1, 備考2, 変更名)"
               " VALUES ('P1', '0', 'B', '-1', '先回終点', '二', '12')");
    Message m;
    ASSERT_TRUE(took(load("0:1往復", 1, 3), m)) << m.text;
    EXPECT_EQ(st.recCount, 3);
    EXPECT_EQ(c(1, pcDate), "2026/05/01");
    EXPECT_EQ(c(3, pcBench), "B");
    EXPECT_EQ(c(3, pcChusu), "10.1234");
    EXPECT_EQ(c(5, pcChusu), "10.1000");
    EXPECT_EQ(c(2, pcOufuku), "1.3");
    EXPECT_EQ(c(4, pcOufuku), "-0.4");
    EXPECT_EQ(c(1, pcBocho), "1.00");   // rod "1" has no master row
    EXPECT_EQ(c(2, pcBocho), "0.0");
    EXPECT_EQ(c(3, pcBocho), "0.75");
    EXPECT_EQ(c(4, pcBocho), "12.5");
    EXPECT_EQ(c(5, pcBocho), "");       // the last record's cells end empty
    EXPECT_EQ(c(5, pcDate), "");        // the end benchmark has no interval
    EXPECT_EQ(c(1, pcRuikei), "0");
    EXPECT_EQ(c(3, pcRuikei), "100");
    EXPECT_EQ(c(5, pcRuikei), "350");
    EXPECT_EQ(c(5, pcDist), "350");
    EXPECT_EQ(c(1, pcSaveOrder), "1");
    EXPECT_EQ(c(1, pcBenchShown), "A");
    EXPECT_EQ(c(3, pcBenchShown), "交B");
    EXPECT_EQ(c(5, pcBenchShown), "C");
    EXPECT_EQ(c(3, pcBiko), "先回終点");
    EXPECT_EQ(c(4, pcBiko), "二");
    EXPECT_EQ(c(3, pcHenkoName), "12");
    EXPECT_EQ(c(5, pcBiko), "");  // no earlier report ended at C
}

// Two forward/backward pairs on one route: each mean row gets the rounded mean height
// and distance, and the cumulative distance counts the mean distance of both pairs.
TEST_F(PrelimTest, EveryPairOfARouteCountsInTheCumulativeDistance) {
    addRoute("0001", {{"A", "20260501", "500", "", "", "10.0000", "1.0000"},
                      {"XF", "20260501", "100", "", "", "", "0.5000"},
                      {"Y", "20260501", "101", "", "", "", "-0.5000"},
                      {"XB", "20260502", "103", "", "", "", "0.5001"},
                      {"Y", "", "", "", "", "", ""},
                      {"Y", "20260502", "400", "", "", "", "2.0000"},
                      {"PF", "20260503", "50", "", "", "", "0.1000"},
                      {"Q", "20260503", "50", "", "", "", "-0.1000"},
                      {"PB", "20260503", "55", "", "", "", "0.1003"},
                      {"Q", "", "", "", "", "", ""},
                      {"Q", "20260503", "600", "", "", "", "1.0000"},
                      {"E", "", "", "", "", "", ""}});
    Message m;
    ASSERT_TRUE(took(load("0", 1, 12), m)) << m.text;
    EXPECT_EQ(st.pairNames, (std::vector<std::string>{"X", "P"}));
    EXPECT_EQ(c(11, pcChusu), "11.5001");  // R4 of (11.5000 + 11.5001) / 2 rounds the half up
    EXPECT_EQ(c(11, pcDist), "102");       // (100 + 103) / 2 rounded
    EXPECT_EQ(c(13, pcChusu), "13.5001");
    EXPECT_EQ(c(21, pcDist), "53");        // (50 + 55) / 2 rounded
    EXPECT_EQ(c(11, pcRuikei), "602");
    EXPECT_EQ(c(13, pcRuikei), "1002");
    EXPECT_EQ(c(21, pcRuikei), "1055");    // 1002 + 53
    EXPECT_EQ(c(23, pcRuikei), "1655");
    EXPECT_EQ(c(23, pcDist), "1655");
}

// A tied pair: the benchmark tied from the one before it forward and back; the mean of
// the two determinations and of the two legs.
TEST_F(PrelimTest, TiedPairMeansBothDeterminations) {
    addRoute("0001", tiedPair());  // XB keeps the previous value of the mean row
    Message m;
    ASSERT_TRUE(took(load("0", 1, 5), m)) << m.text;
    EXPECT_EQ(c(3, pcChusu), "20.2000");
    EXPECT_EQ(c(5, pcChusu), "20.0000");
    EXPECT_EQ(c(7, pcChusu), "20.2001");
    EXPECT_EQ(c(9, pcChusu), "20.2001");  // R4(20.20005)
    EXPECT_EQ(c(9, pcPrev), "20.1001");   // R4((20.1000 + 20.1002) / 2)
    EXPECT_EQ(c(3, pcRuikei), "303");
    EXPECT_EQ(c(9, pcDist), "303");
    EXPECT_EQ(c(7, pcDist), "");
}

// The same pair with every section of it previous-dated and no previous height stored on the
// pair's rows: the report forms each of them from the previous survey's walk of the route
// (the first start's height and the previous means), as the variation editor does.
TEST_F(PrelimTest, TiedPairEverySectionPreviousDatedTakesThePreviousWalk) {
    std::vector<Res> rows = tiedPair();
    rows[3].prevDate = "20200101";  // XB previous-dated as well
    addRoute("0001", rows);
    Message m;
    ASSERT_TRUE(took(load("0", 1, 5), m)) << m.text;
    EXPECT_EQ(c(3, pcPrev), "20.1000");  // XF: 19.9000 + 0.2000
    EXPECT_EQ(c(5, pcPrev), "19.9000");  // the second start: the first's
    EXPECT_EQ(c(7, pcPrev), "20.1002");  // XB: 19.9000 + 0.2002
    EXPECT_EQ(c(9, pcPrev), "20.1001");  // the mean, R4((20.1000 + 20.1002) / 2)
}

// A tied pair on a route the previous survey did not cover: the heights are meaned and
// the previous cells stay empty instead of the computation failing on them.
TEST_F(PrelimTest, TiedPairWithoutPreviousValues) {
    addRoute("0001", {{"A", "20260501", "300", "", "", "20.0000", "0.2000"},
                      {"XF", "", "", "", "", "", "", "-3"},
                      {"A", "20260502", "305", "", "", "", "0.2001"},
                      {"XB", "20260502", "0", "", "", "", "0.0000"},
                      {"X", "", "", "", "", "", ""}});
    Message m;
    ASSERT_TRUE(took(load("0", 1, 5), m)) << m.text;
    EXPECT_EQ(c(9, pcChusu), "20.2001");
    for (int r : {3, 5, 7, 9}) EXPECT_EQ(c(r, pcPrev), "") << "row " << r;
    EXPECT_EQ(c(9, pcDist), "303");
}

// A load that starts inside the route takes the route's distance and height up to the
// start benchmark from the walk of the route, as the load from the route's first benchmark
// shows them there: the way out to T and back to S (SF→T, T→SB, every section observed, no
// benchmark observed twice) counts both its sections, its heights cancel.
TEST_F(PrelimTest, StartInsideTheRouteCarriesDistanceAndHeightFromTheRouteStart) {
    const Res first = routeStart("2000");
    addRoute("0001", {first,
                      {"SF", "20260501", "40", "", "", "", "0.3000"},
                      {"T", "20260501", "41", "", "", "", "-0.3000"},
                      {"SB", "20260501", "200", "", "", "", "0.5000"},
                      {"C", "20260502", "300", "", "", "99", "0.2500"},
                      {"D", "", "", "", "", "", ""}});  // (a route end's stored height would hold)
    Message m;
    ASSERT_TRUE(took(load("0", 1, 6), m)) << m.text;
    EXPECT_EQ(c(9, pcChusu), "6.5000");
    EXPECT_EQ(c(9, pcRuikei), "2381");
    ASSERT_TRUE(took(load("0", 5, 6), m)) << m.text;
    EXPECT_EQ(st.recCount, 2);
    EXPECT_DOUBLE_EQ(st.startRuikei, 2381);  // 2000 + 100 + 40 + 41 + 200
    EXPECT_EQ(c(1, pcBench), "C");
    EXPECT_EQ(c(1, pcChusu), "6.5000");      // 5 + 1 + 0.3 - 0.3 + 0.5
    EXPECT_EQ(c(3, pcChusu), "6.7500");
    EXPECT_EQ(c(1, pcDist), "2381");
    EXPECT_EQ(c(1, pcRuikei), "2381");
    EXPECT_EQ(c(3, pcDist), "2681");
}

// A height typed for a benchmark that an observed interval reaches holds only at a route's
// end (its row marked "-1"): a report stopping on it inside its route, or on the last benchmark
// of a two-round-trip route number whose group goes on, shows where the interval reaches it,
// as the report over the whole route does. A report stopping after a section end keeps it.
TEST_F(PrelimTest, AHeightTypedInsideTheRouteHoldsOnlyAtTheRoutesEnd) {
    struct Case {
        const char* name;
        const char* kind;
        bool cEnds;         // C ends its route number (marked "-1" unless the group goes on)
        bool groupGoesOn;   // two round trips: a later route number of the group goes on from C
        const char* bDate;  // the interval B→C observed ("") or not
        long end;           // the report's last SaveOrder
        const char* want;   // C's height
    };
    const std::vector<Case> cases = {
        {"stopping on it inside the route", "0", false, false, "20260501", 3, "6.5000"},
        {"over the whole route", "0", false, false, "20260501", 4, "6.5000"},
        {"on the route's end", "0", true, false, "20260501", 3, "7.0000"},
        {"after a section end", "0", false, false, "", 3, "7.0000"},
        {"a route number of two round trips whose group goes on", "1", true, true, "20260501", 3, "6.5000"},
        {"the last route number of two round trips", "1", true, false, "20260501", 3, "7.0000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        db.Execute("DELETE FROM KansokuSeikaData");
        const std::string route = *k.kind == '1' ? "00000101" : "0001";
        const std::string cFlag = k.cEnds && !k.groupGoesOn ? "-1" : "  ";
        std::vector<Res> rows = {routeStart("0"), {"B", k.bDate, "100", "", "", "", "0.5000"}};
        if (k.cEnds) {
            rows.push_back({"C", "", "", "", "", "7.0000", "", cFlag});
        } else {
            rows.push_back({"C", "20260501", "100", "", "", "7.0000", "0.2000", cFlag});
            rows.push_back({"D", "", "", "", "", "", "", "-1"});
        }
        addRoute(route, rows, k.kind);
        if (k.groupGoesOn)
            addRoute("00000102", {{"C", "20260501", "100", "", "", "", "0.2000"}, {"D", "", "", "", "", "", "", "-1"}},
                     k.kind, 4);
        Message m;
        ASSERT_TRUE(took(load(k.kind, 1, k.end, route), m)) << m.text;
        EXPECT_EQ(c(3, pcChusu), "6.0000");
        EXPECT_EQ(c(5, pcChusu), k.want);
        if (k.end == 4) {
            EXPECT_EQ(c(7, pcChusu), "6.7000");
        }
    }
}

// One-way data: the heights and the total distance stop at the chosen end benchmark,
// not at the first row without a date beyond it.
TEST_F(PrelimTest, OneWayStretchStopsAtTheChosenEnd) {
    addRoute("0001", {{"A", "20260501", "100", "0.1000", "", "5.0000", "0.1000"},
                      {"B", "20260501", "200", "0", "", "", "0.2000"},
                      {"C", "20260501", "999", "0.3000", "", "", "0.3000"},
                      {"D", "", "", "", "", "", ""}},
             "3");
    Message m;
    ASSERT_TRUE(took(load("3", 1, 3), m)) << m.text;
    EXPECT_EQ(c(2, pcRun1), "0.1000");
    EXPECT_EQ(c(4, pcRun1), "");  // a zero run stays empty
    EXPECT_EQ(c(1, pcRuikei), " 0");
    EXPECT_EQ(c(5, pcBench), "C");
    EXPECT_EQ(c(5, pcDist), "300");
    EXPECT_EQ(c(5, pcRuikei), "300");
    EXPECT_EQ(c(5, pcChusu), "5.3000");
    EXPECT_EQ(c(6, pcDist), "");
}

// One-way data started inside its route: the first benchmark stands where the walk of the
// route from its first benchmark puts it (no stored height of its own), and the heights go on
// from there, as a report of the other kinds does.
TEST_F(PrelimTest, OneWayReportInsideItsRouteStartsFromTheWalk) {
    addRoute("0001", {{"A", "20260501", "100", "0.1000", "", "5.0000", "0.1000"},
                      {"B", "20260501", "200", "0.2000", "", "", "0.2000"},
                      {"C", "20260501", "300", "0.3000", "", "", "0.3000"},
                      {"D", "", "", "", "", "", ""}},
             "3");
    struct Want {
        long start;
        const char* first;
        const char* second;
    };
    for (const Want& w : {Want{2, "5.1000", "5.3000"}, Want{3, "5.3000", "5.6000"}}) {
        SCOPED_TRACE(w.start);
        Message m;
        ASSERT_TRUE(took(load("3", w.start, 4), m)) << m.text;
        EXPECT_EQ(c(1, pcChusu), w.first);
        EXPECT_EQ(c(3, pcChusu), w.second);
    }
}

// A benchmark observed twice, in the grids of every round-trip kind: the pairs are found by
// their shape (two round trips carry no pair marks). Each pair counts once in the cumulative
// distance, by the mean of its two legs (half up), and the route goes on from the pair's mean
// height; the rows after a pair keep their own distance and previous height.
struct CellWant {
    int row, col;
    const char* text;
};
struct TwoTripsCase {
    const char* name;
    const char* kind;
    std::vector<Res> rows;
    std::vector<std::string> pairs;
    std::vector<CellWant> want;
};
Res withPrevious(Res r, const std::string& height, const std::string& mean) {
    r.prevHeight = height;
    r.prevMean = mean;
    r.prevDate = "20200101";
    return r;
}
class PairShapes : public PrelimTest, public ::testing::WithParamInterface<TwoTripsCase> {};
TEST_P(PairShapes, PairCountsOnceByTheMeanOfItsLegs) {
    const TwoTripsCase& t = GetParam();
    addRoute("0001", t.rows, t.kind);
    Message m;
    ASSERT_TRUE(took(load(t.kind, 1, static_cast<long>(t.rows.size())), m)) << m.text;
    EXPECT_EQ(st.pairNames, t.pairs);
    for (const CellWant& w : t.want) EXPECT_EQ(c(w.row, w.col), w.text) << "row " << w.row << " column " << w.col;
}
// A→B, B→CF, B→CB, CB→D: the pair's legs 1495 and 1042 count 1269 (1268.5 half up). `mark`
// is the forward benchmark's route marker ("-3" where the levelling save marks it).
TwoTripsCase shortPair(const char* name, const char* kind, const std::string& mark) {
    Res cf{"CF", "", "", "", "", "", ""};
    cf.flag = mark;
    return {name,
            kind,
            {{"A", "20260501", "268", "", "", "100.0000", "0.2904"},
             {"B", "20260501", "1495", "", "", "", "0.1604"},
             cf,
             {"B", "20260501", "1042", "", "", "", "-0.4686"},
             {"CB", "20260501", "462", "", "", "", "1.3294"},
             {"D", "", "", "", "", "", ""}},
            {"C"},
            {{1, pcRuikei, "0"}, {3, pcRuikei, "268"}, {5, pcRuikei, "1537"}, {7, pcRuikei, "268"},
             {9, pcRuikei, "1537"}, {11, pcRuikei, "1999"}, {11, pcDist, "1999"}, {5, pcChusu, "100.4508"},
             {9, pcChusu, "99.8218"}, {11, pcChusu, "101.4657"}}};
}
// BF→X, BB→X with no third X row: the legs 1497 and 1203 count 1350 at the second X, and E
// after it keeps its own section (1225), distance cell and previous height.
TwoTripsCase longPairWithoutItsMeanLine(const char* name, const char* kind) {
    return {name,
            kind,
            {withPrevious({"A", "20260501", "991", "", "", "87.6583", "1.4845"}, "87.6000", "1.4845"),
             {"BF", "20260501", "1497", "", "", "", "-1.0013"},
             {"X", "", "", "", "", "", ""},
             {"BB", "20260501", "1203", "", "", "", "2.1639"},
             withPrevious({"X", "20260501", "1225", "", "", "", "-2.1826"}, "", "-2.1800"),
             withPrevious({"E", "", "", "", "", "", ""}, "87.5000", "")},
            {"B"},
            {{1, pcRuikei, "0"}, {3, pcRuikei, "991"}, {5, pcRuikei, ""}, {7, pcRuikei, ""}, {9, pcRuikei, "2341"},
             {11, pcRuikei, "3566"}, {11, pcDist, "3566"}, {5, pcChusu, "88.1415"}, {9, pcChusu, "91.3067"},
             {11, pcChusu, "87.5415"}, {11, pcPrev, "87.5000"}}};
}
INSTANTIATE_TEST_SUITE_P(Cases, PairShapes,
                         ::testing::Values(shortPair("two_trips_short_pair", "1", "  "),
                                           longPairWithoutItsMeanLine("two_trips_long_pair_without_its_mean_line", "1"),
                                           shortPair("round_trip_short_pair", "0", "-3"),
                                           shortPair("history_short_pair", "4", "-3"),
                                           longPairWithoutItsMeanLine("round_trip_long_pair_without_its_mean_line", "0"),
                                           longPairWithoutItsMeanLine("electronic_long_pair_without_its_mean_line", "2")),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// The run difference, run II taking the sign of run I; when run I is 0 the difference is
// run II itself rather than a constant 0.
struct RunCase {
    const char* name;
    const char* one;
    const char* two;
    const char* before;
    const char* want;
};
class RunDifference : public ::testing::TestWithParam<RunCase> {};
TEST_P(RunDifference, Shown) {
    PrGrid g;
    PrState st;
    st.recCount = 2;
    g.cell(1, pcChusu) = "1.0000";
    g.cell(2, pcRun1) = GetParam().one;
    g.cell(2, pcRun2) = GetParam().two;
    g.cell(2, pcOufuku) = GetParam().before;
    ASSERT_TRUE(FcPrCalculate(g, st));
    EXPECT_EQ(g.cell(2, pcOufuku), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Cases, RunDifference,
                         ::testing::Values(RunCase{"positive", "1.2345", "-1.2332", "", "1.3"},
                                           RunCase{"negative", "-0.5004", "0.5000", "", "-0.4"},
                                           RunCase{"I_zero_II_negative", "0.0000", "-0.0003", "", "-0.3"},
                                           RunCase{"I_zero_II_positive", "0.0000", "0.0004", "", "0.4"},
                                           RunCase{"II_empty_keeps_cell", "1.0000", "", "x", "x"}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// Choices that cannot give a report are refused with a message and leave the grid alone.
struct RefusalCase {
    const char* name;
    const char* kind;
    long start, end;
    const char* text;
};
class Refusal : public PrelimTest, public ::testing::WithParamInterface<RefusalCase> {};
TEST_P(Refusal, RefusedWithMessage) {
    addRoute("0001", {{"A", "20260501", "100", "", "", "5.0000", "0.1000"}, {"B", "", "", "", "", "", ""}});
    Message m;
    EXPECT_FALSE(took(load(GetParam().kind, GetParam().start, GetParam().end), m));
    EXPECT_EQ(m.text, GetParam().text);
    EXPECT_EQ(st.recCount, 0);
    EXPECT_EQ(grid.cell(1, pcBench), "");
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalCase{"no_start", "0", 0, 2, "開始水準点が選択されていません。開始水準点を選択してください。"},
                      RefusalCase{"end_before_start", "0", 2, 1, "水準点の選択が間違っています"},
                      RefusalCase{"no_end", "0", 1, 0, "水準点の選択が間違っています"},
                      RefusalCase{"no_rows", "2", 1, 2, "選択された範囲に観測成果がありません。"},
                      RefusalCase{"no_kind", "", 1, 2, "データ形式が選択されていません。"}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// The report's cells take the texts the number format gives with each pattern of both
// grades: halves away from zero, carries, a minus that stays on a value rounded to zero.
TEST(PrelimFormats, CellsAreTheNumberFormatsTexts) {
    const double values[] = {0.0,   -0.0,   0.5,    -0.5,     1.25,  -1.25,     2.675,   9.99995, -9.99995,
                             99.95, 0.049,  -0.049, 1234.5,   1e-9,  -1e-9,     1e15,    3.3e17,  1.0 / 3,
                             -2.0 / 3, 0.1 + 0.2, 12.34565, 0.00005, -0.00005, 4.35 * 100, 999.5};
    for (int tokyu : {1, 2}) {
        const PrFormats f = prFormatsFor(tokyu);
        for (const std::string& pattern : {f.hyoko, f.hikouI, f.hikouII, f.hosei, f.chusu, f.oufukuSa, f.hendo,
                                           f.iten, f.bochoKeisu, f.bochoTeisu, f.ondo})
            for (double v : values)
                EXPECT_EQ(text::fmt(v, pattern), vb::Format(vb::Variant(v), pattern)) << pattern << " " << v;
    }
}

}  // namespace
