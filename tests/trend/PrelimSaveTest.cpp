// Preliminary report: saving a report, reopening it, the selection lists and the grade
// of a project, on hand-made observed results.
#include <gtest/gtest.h>

#include "support/Notices.h"

#include "PrelimFixture.h"
#include "support/CaseNames.h"
#include "trend/core/Prelim.h"

#include <functional>
#include <string>
#include <vector>

using namespace trend;
using ravo::test::took;
using prelim_test::PrelimTest;
using prelim_test::Res;
using prelim_test::routeStart;
using prelim_test::tiedPair;

namespace {

const char* const Kind0 = "0:1往復 本作業、検測、取付";

class PrelimSaveTest : public PrelimTest {
protected:
    // Loads, saves as report `no`, reopens into a second grid and expects every cell of
    // the report's rows back (履歴Flg is filled by neither).
    void expectRoundTrip(const std::string& caption, long s, long e, const std::string& no) {
        Message m;
        ASSERT_TRUE(took(load(caption, s, e), m)) << m.text;
        st.sokuhouNo = no;
        st.kansokuNen = "26";
        st.kansokuZennen = "21";
        grid.cell(1, pcBiko) = "始点";
        grid.cell(2, pcBiko) = "区間";
        ASSERT_TRUE(took(saveReport(db, job, grid, st), m)) << m.text;

        PrState back;
        back.tokyu = 1;
        PrGrid reopened;
        ASSERT_TRUE(took(reopenReport(db, job, PrReopenSelection{caption, "P1", "0001", no}, back, reopened), m)) << m.text;
        EXPECT_EQ(back.recCount, st.recCount);
        EXPECT_EQ(back.kansokuNen, "26");
        EXPECT_EQ(back.kansokuZennen, "21");
        EXPECT_EQ(back.rosenTop, st.rosenTop);
        EXPECT_EQ(back.jigyoBox, "P1");
        EXPECT_EQ(back.rosenBox, "0001    ");
        EXPECT_EQ(back.sokuhouNo, no);
        EXPECT_EQ(back.pairNames, st.pairNames);
        for (int r = 1; r <= 2 * st.recCount; ++r)
            for (int col = 0; col < PrCols; ++col) {
                if (col == pcRireki) continue;
                EXPECT_EQ(reopened.cell(r, col), grid.cell(r, col)) << "row " << r << " column " << prHeadings()[col];
            }
    }
    long count(const std::string& where, const dao::Params& params = {}) {
        return std::stol(q("SELECT COUNT(*) FROM KansokuData WHERE " + where, params));
    }
    Outcome save(const std::string& no) {
        st.sokuhouNo = no;
        return saveReport(db, job, grid, st);
    }
};

std::vector<Res> twoPairs() {
    Res a{"A", "20260501", "500", "1.0001", "-0.9999", "10.0000", "1.0000"};
    a.prevHeight = "9.9000";
    a.prevMean = "1.0002";
    a.prevDate = "20200101";
    return {a,
            {"XF", "20260501", "100", "0.5000", "-0.5001", "", "0.5000"},
            {"Y", "20260501", "101", "-0.5000", "0.5000", "", "-0.5000", "  ", "2"},
            {"XB", "20260502", "103", "0.5001", "-0.5001", "", "0.5001"},
            {"Y", "", "", "", "", "", ""},
            {"Y", "20260502", "400", "-2.0000", "2.0001", "", "2.0000"},
            {"PF", "20260503", "50", "0.1000", "-0.1000", "", "0.1000"},
            {"Q", "20260503", "50", "-0.1000", "0.1000", "", "-0.1000"},
            {"PB", "20260503", "55", "0.1003", "-0.1003", "", "0.1003"},
            {"Q", "", "", "", "", "", ""},
            {"Q", "20260503", "600", "1.0000", "-1.0000", "", "1.0000"},
            {"E", "", "", "", "", "", ""}};
}

// Two pairs, display numbers, rods from the master and remarks: the reopened report is the
// saved one, cell for cell, after the computation.
TEST_F(PrelimSaveTest, SaveThenReopenGivesBackTheSameReport) {
    db.Execute("INSERT INTO ComShiyouHyoushakuMeiMst (JobId, 使用標尺名_分類番号, 膨張係数, 膨張定数) VALUES ('A', '2', '0.75', '12.5')");
    db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', 'Q', '交Q')");
    addRoute("0001", twoPairs());
    expectRoundTrip(Kind0, 1, 12, "3");
    EXPECT_EQ(st.rosenTop, "1");
}

// A report that starts inside its route: the reopen finds the start in the route's
// results again (distance and height at position 5, the sections out to T and back each
// counted once).
TEST_F(PrelimSaveTest, ReportStartingInsideTheRouteReopensWithItsStart) {
    const Res first = routeStart("2000");
    addRoute("0001", {first,
                      {"SF", "20260501", "40", "", "", "", "0.3000"},
                      {"T", "20260501", "41", "", "", "", "-0.3000"},
                      {"SB", "20260501", "200", "", "", "", "0.5000"},
                      {"C", "20260502", "300", "0.2500", "-0.2501", "99", "0.2500"},
                      {"D", "20260502", "310", "0.1000", "-0.1000", "", "0.1000"},
                      {"E", "", "", "", "", "99", ""}});
    expectRoundTrip(Kind0, 5, 7, "1");
    EXPECT_EQ(c(1, pcDist), "2381");
    EXPECT_EQ(st.rosenTop, "0");
}

// Reports starting inside a benchmark pair (at the long pair's first far row, at its backward
// mark, at the short pair's forward benchmark and at its second start): each comes back
// through save and reopen with the heights and distances it was loaded with. A report of the
// whole route reopened into the state such a load left behind keeps its own heights.
TEST_F(PrelimSaveTest, ReportStartingInsideAPairReopensAsSaved) {
    addRoute("0001", twoPairs());
    expectRoundTrip(Kind0, 1, 12, "1");
    const PrGrid whole = grid;
    for (long start : {3L, 4L, 8L, 9L}) {
        SCOPED_TRACE("report from position " + std::to_string(start));
        expectRoundTrip(Kind0, start, 12, std::to_string(10 + start));
    }
    Message m;
    ASSERT_TRUE(took(reopenReport(db, job, PrReopenSelection{Kind0, "P1", "0001", "1"}, st, grid), m)) << m.text;
    for (int r = 1; r <= 24; ++r)
        for (int col : {pcChusu, pcRuikei, pcDist})
            EXPECT_EQ(grid.cell(r, col), whole.cell(r, col)) << "row " << r << " column " << prHeadings()[col];
}

// A tied pair keeps its means and distances through save and reopen.
TEST_F(PrelimSaveTest, TiedPairRoundTrip) {
    addRoute("0001", tiedPair(true));
    expectRoundTrip("0", 1, 5, "7");
}

// Two round trips with a short pair and with a long pair (no pair marks in their grid): the
// heights and the cumulative distances the walk gives come back through save and reopen.
TEST_F(PrelimSaveTest, TwoRoundTripsPairsRoundTrip) {
    addRoute("0001", {{"A", "20260501", "268", "0.2904", "-0.2903", "100.0000", "0.2904"},
                      {"B", "20260501", "1495", "0.1604", "-0.1603", "", "0.1604"},
                      {"CF", "", "", "", "", "", ""},
                      {"B", "20260501", "1042", "-0.4686", "0.4687", "", "-0.4686"},
                      {"CB", "20260501", "462", "1.3294", "-1.3293", "", "1.3294"},
                      {"DF", "20260502", "1497", "-1.0013", "1.0014", "", "-1.0013"},
                      {"X", "", "", "", "", "", ""},
                      {"DB", "20260502", "1203", "2.1639", "-2.1638", "", "2.1639"},
                      {"X", "20260502", "1225", "-2.1826", "2.1825", "", "-2.1826"},
                      {"E", "", "", "", "", "", ""}},
             "1");
    expectRoundTrip("1:2往復", 1, 10, "4");
    EXPECT_EQ(st.pairNames, (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(c(19, pcRuikei), c(19, pcDist));
    EXPECT_EQ(c(19, pcRuikei), "4574");  // 268 + 1269 (1495, 1042) + 462 + 1350 (1497, 1203) + 1225
}

// With temperatures in use: the temperatures keep their signs through load, save and
// reopen, and the corrections come back.
TEST_F(PrelimSaveTest, TemperaturesRoundTrip) {
    addRoute("0001", {{"A", "20260501", "100", "0.1000", "-0.1001", "10.0000", "0.1000"},
                      {"B", "20260502", "200", "-0.2000", "0.2000", "", "-0.2000"},
                      {"C", "", "", "", "", "", ""}});
    db.Execute("UPDATE KansokuSeikaData SET 温度符号 = '-', 温度 = '3.5', 補正値 = '0.12' WHERE 標石番号 = 'A'");
    db.Execute("UPDATE KansokuSeikaData SET 温度符号 = ' ', 温度 = '12.6', 補正値 = '-0.25' WHERE 標石番号 = 'B'");
    useTemperature = true;
    expectRoundTrip(Kind0, 1, 3, "4");
    EXPECT_EQ(c(1, pcAvgTemp), "-3.5");
    EXPECT_EQ(c(1, pcHosei), "-4");
    EXPECT_EQ(c(3, pcAvgTemp), "12.6");
    EXPECT_EQ(c(4, pcHosei), "-0.3");
    EXPECT_EQ(q("SELECT 平均温度符号 || 平均温度 FROM KansokuData WHERE SaveOrder = 1"), "-3.5");
}

// A one-way report comes back with its runs, heights and total distance.
TEST_F(PrelimSaveTest, OneWayReportRoundTrip) {
    addRoute("0001", {{"A", "20260501", "100", "0.1000", "", "5.0000", "0.1000"},
                      {"B", "20260501", "200", "0", "", "", "0.2000"},
                      {"C", "20260501", "300", "-0.3000", "", "", "-0.3000"},
                      {"D", "", "", "", "", "", ""}},
             "3");
    Message m;
    ASSERT_TRUE(took(load("3", 1, 4), m)) << m.text;
    ASSERT_TRUE(took(save("1"), m)) << m.text;
    PrState back;
    back.tokyu = 1;
    PrGrid g;
    ASSERT_TRUE(took(reopenReport(db, job, PrReopenSelection{"3: 片道 検測", "P1", "0001", "1"}, back, g), m)) << m.text;
    for (int r = 1; r <= 7; ++r)
        for (int col : {pcBench, pcDate, pcDist, pcRun1, pcRun2, pcRuikei})
            EXPECT_EQ(g.cell(r, col), grid.cell(r, col)) << "row " << r << " column " << prHeadings()[col];
    for (int r : {1, 3, 5, 7}) EXPECT_EQ(g.cell(r, pcChusu), grid.cell(r, pcChusu)) << "row " << r;
    EXPECT_EQ(g.cell(7, pcChusu), "5.0000");
    EXPECT_EQ(g.cell(7, pcDist), "600");
}

// A save replaces its own report only: routes sharing a first character, data kinds "0"
// and "2" of one route and other report numbers keep their rows and heads. A kind "0"
// save also replaces its own rows stored without a data kind.
TEST_F(PrelimSaveTest, SaveReplacesOnlyItsOwnReport) {
    const std::vector<Res> rows{{"A", "20260501", "100", "", "", "1.0000", "0.1000"},
                                {"B", "20260501", "200", "", "", "", "0.2000"},
                                {"C", "", "", "", "", "", ""}};
    addRoute("A001", rows);
    addRoute("A002", rows);
    addRoute("A001", rows, "2");
    Message m;
    auto saveAs = [&](const std::string& kind, const std::string& route, const std::string& no, long end) {
        ASSERT_TRUE(took(load(kind, 1, end, route), m)) << m.text;
        st.kansokuNen = route;
        ASSERT_TRUE(took(save(no), m)) << m.text;
    };
    saveAs("0", "A001", "3", 3);
    saveAs("0", "A002", "3", 3);
    saveAs("2", "A001", "3", 3);
    saveAs("0", "A001", "4", 3);
    db.Execute("INSERT INTO KansokuData (JobId, 事業番号, 路線_分類番号, 路線番号, 速報No, SaveOrder, 標石番号)"
               " VALUES ('A', 'P1', 'A', 'A001    ', '3', 9, 'OLD')");
    saveAs("0", "A001", "3", 2);  // the same report again, now two benchmarks

    auto rowsOf = [&](const char* route, const char* kind, const char* no) {
        return count("rtrim(路線番号) = ? AND ifnull(DataKubun, '0') = ? AND 速報No = ?",
                     dao::Params{vb::Variant(route), vb::Variant(kind), vb::Variant(no)});
    };
    EXPECT_EQ(rowsOf("A001", "0", "3"), 2);
    EXPECT_EQ(q("SELECT MIN(SaveOrder) FROM KansokuData WHERE rtrim(路線番号) = 'A001' AND DataKubun = '0' AND 速報No = '3'"),
              "1");
    EXPECT_EQ(rowsOf("A002", "0", "3"), 3);
    EXPECT_EQ(rowsOf("A001", "2", "3"), 3);
    EXPECT_EQ(rowsOf("A001", "0", "4"), 3);
    EXPECT_EQ(q("SELECT COUNT(*) FROM KansokuHead WHERE 速報No = '3'"), "2");
    EXPECT_EQ(q("SELECT 観測年 FROM KansokuHead WHERE 速報No = '3' AND rtrim(路線番号) = 'A002'"), "A002");
}

// A save that fails, or that the checks refuse, leaves everything stored as it was: the
// head, the report's rows and the route's starting distance.
struct FailureCase {
    const char* name;
    std::function<void(PrGrid&, PrState&)> spoil;
    const char* text;  // empty: the error's own text
    const char* title;
    Common::Icon icon;
};
class SaveFailure : public PrelimSaveTest, public ::testing::WithParamInterface<FailureCase> {};
TEST_P(SaveFailure, KeepsWhatWasStored) {
    const Res first = routeStart("700", "1.0000", "0.1000");
    addRoute("0001", {first, {"B", "20260501", "200", "", "", "", "0.2000"}, {"C", "", "", "", "", "", ""}});
    Message m;
    ASSERT_TRUE(took(load("0", 1, 3), m)) << m.text;
    st.kansokuNen = "26";
    ASSERT_TRUE(took(save("5"), m)) << m.text;

    st.kansokuNen = "99";
    grid.cell(1, pcBiko) = "new";
    grid.cell(1, pcDist) = "900";
    GetParam().spoil(grid, st);
    EXPECT_FALSE(took(saveReport(db, job, grid, st), m));
    if (*GetParam().text) {
        EXPECT_EQ(m.text, GetParam().text);
    }
    EXPECT_EQ(m.title, GetParam().title);
    EXPECT_EQ(m.icon, GetParam().icon);
    EXPECT_EQ(q("SELECT 観測年 FROM KansokuHead WHERE 速報No = '5'"), "26");
    EXPECT_EQ(count("速報No = '5'"), 3);
    EXPECT_EQ(q("SELECT 備考1 FROM KansokuData WHERE 速報No = '5' AND SaveOrder = 1"), "NULL");
    EXPECT_EQ(q("SELECT 変更名 FROM KansokuSeikaData WHERE SaveOrder = 1"), "700");
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailure,
    ::testing::Values(
        FailureCase{"blank_report_number", [](PrGrid&, PrState& s) { s.sokuhouNo = " "; },
                    "キー項目を入力してください。", "", Common::Icon::None},
        FailureCase{"position_not_a_number", [](PrGrid& g, PrState&) { g.cell(3, pcSaveOrder) = "x"; }, "",
                    "FcPrintDataSave", Common::Icon::Critical},
        FailureCase{"rod_code_too_long", [](PrGrid& g, PrState&) { g.cell(5, pcRod) = "12"; }, "", "FcPrintDataSave",
                    Common::Icon::Critical},
        FailureCase{"start_distance_not_digits", [](PrGrid& g, PrState&) { g.cell(1, pcDist) = "12a"; },
                    "距離に数字以外が入力されています。", "", Common::Icon::Exclamation}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// The route's starting distance is read back on load, so a save without retyping keeps
// it; a typed one is stored; a report starting further on leaves it alone.
TEST_F(PrelimSaveTest, RouteStartingDistanceSurvivesASave) {
    const Res first = routeStart("1500");
    addRoute("0001", {first, {"B", "20260501", "200", "", "", "", "0.5000"}, {"C", "", "", "", "", "", ""}});
    const std::string stored = "SELECT 変更名 || '/' || 変更Code FROM KansokuSeikaData WHERE SaveOrder = 1";
    Message m;
    ASSERT_TRUE(took(load("0", 1, 3), m)) << m.text;
    EXPECT_EQ(c(1, pcDist), "1500");
    EXPECT_EQ(c(5, pcRuikei), "1800");
    ASSERT_TRUE(took(save("1"), m)) << m.text;
    EXPECT_EQ(q(stored), "1500/1");

    grid.cell(1, pcDist) = "1800";
    ASSERT_TRUE(took(save("1"), m)) << m.text;
    EXPECT_EQ(q(stored), "1800/1");
    EXPECT_EQ(q("SELECT 累計 FROM KansokuData WHERE SaveOrder = 2"), "1900");

    ASSERT_TRUE(took(load("0", 2, 3), m)) << m.text;
    EXPECT_EQ(c(1, pcDist), "1900");
    grid.cell(1, pcDist) = "5";  // not typable here, and not the route's start
    ASSERT_TRUE(took(save("2"), m)) << m.text;
    EXPECT_EQ(q(stored), "1800/1");
}

// What a report row stores: signs apart from values, Null for blanks, the report end,
// the position in the route and the starting distance on the first row.
TEST_F(PrelimSaveTest, StoredRowColumns) {
    Res a{"A", "20260501", "100", "-0.1234", "0.1236", "1.0000", "-0.1235"};
    Res b{"B", "20260502", "200", "0.2000", "-0.2000", "", "0.2000"};
    addRoute("0001", {a, b, {"C", "", "", "", "", "", ""}});
    db.Execute("UPDATE KansokuSeikaData SET 移転量 = '0' WHERE 標石番号 = 'A'");
    db.Execute("UPDATE KansokuSeikaData SET 移転量 = '0.012' WHERE 標石番号 = 'B'");
    Message m;
    ASSERT_TRUE(took(load("0", 1, 3), m)) << m.text;
    ASSERT_TRUE(took(save("8"), m)) << m.text;
    struct Want {
        const char* column;
        int order;
        const char* value;
    };
    for (const Want& w : {Want{"往観側符号", 1, "-"}, Want{"往観側比高", 1, "0.1234"}, Want{"復観側符号", 1, " "},
                          Want{"復観側比高", 1, "0.1236"}, Want{"I_II", 1, "0.2"}, Want{"往観側符号", 3, "NULL"},
                          Want{"往観側比高", 3, "NULL"}, Want{"移転量", 1, "NULL"}, Want{"移転量", 2, "0.0120"},
                          Want{"年号", 1, "NULL"}, Want{"事業番号A", 1, "P"}, Want{"路線番号", 1, "0001    "},
                          Want{"路線_分類番号", 1, "0"}, Want{"基本路線番号", 1, "01  "}, Want{"観測年月日", 1, "20260501"},
                          Want{"観測年月日", 3, "NULL"}, Want{"誤差", 2, "2"}, Want{"累計", 1, "0"}, Want{"累計", 3, "300"},
                          Want{"速報EndDataFlg", 2, " "}, Want{"速報EndDataFlg", 3, "-1"}, Want{"等級標石番号", 2, "1B"},
                          Want{"DataKubun", 1, "0"}, Want{"中数", 1, "-0.1235"}, Want{"標高", 2, "0.8765"}})
        EXPECT_EQ(q(std::string("SELECT ") + w.column + " FROM KansokuData WHERE SaveOrder = ?",
                    dao::Params{vb::Variant(static_cast<long>(w.order))}),
                  w.value)
            << w.column << " of row " << w.order;
}

// Where a reopened report starts: its stored position, else its first benchmark found in
// the route, else the report's own stored start; the distance cell of row 1 is only the
// route's start when the report begins at the route's first benchmark.
struct StartCase {
    const char* name;
    const char* position;  // 誤差 of the first row, "NULL" for none
    const char* bench;     // 標石番号 of the first row
    const char* distance;
    const char* rosenTop;
};
class ReopenStart : public PrelimSaveTest, public ::testing::WithParamInterface<StartCase> {};
TEST_P(ReopenStart, StartDistance) {
    const Res first = routeStart("1000");
    addRoute("0001", {first,
                      {"B", "20260501", "200", "", "", "", "0.5000"},
                      {"C", "20260501", "300", "", "", "", "0.5000"},
                      {"D", "", "", "", "", "", ""}});
    Message m;
    ASSERT_TRUE(took(load("0", 2, 4), m)) << m.text;
    ASSERT_TRUE(took(save("2"), m)) << m.text;
    db.Execute(std::string("UPDATE KansokuData SET 誤差 = ") + GetParam().position + ", 標石番号 = ? WHERE SaveOrder = 1",
               dao::Params{vb::Variant(GetParam().bench)});
    PrState back;
    back.rosenTop = "1";  // left over from an earlier load
    PrGrid g;
    ASSERT_TRUE(took(reopenReport(db, job, PrReopenSelection{Kind0, "P1", "0001", "2"}, back, g), m)) << m.text;
    EXPECT_EQ(g.cell(1, pcDist), GetParam().distance);
    EXPECT_EQ(g.cell(1, pcRuikei), GetParam().distance);
    EXPECT_EQ(back.rosenTop, GetParam().rosenTop);
}
INSTANTIATE_TEST_SUITE_P(Cases, ReopenStart,
                         ::testing::Values(StartCase{"stored_position", "2", "B", "1100", "0"},
                                           StartCase{"listed_benchmark", "NULL", "C", "1300", "0"},
                                           StartCase{"route_first_benchmark", "NULL", "A", "1000", "1"},
                                           StartCase{"unlisted_benchmark", "NULL", "ZZ", "1100", "0"},
                                           StartCase{"position_zero", "0", "B", "1100", "0"}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// Reopen choices that name no report load nothing and change nothing.
TEST_F(PrelimSaveTest, ReopenWithoutAKeyLoadsNothing) {
    PrGrid g;
    g.cell(1, pcBench) = "kept";
    st.recCount = 4;
    Message m{"x", "y", Common::Icon::Critical};
    EXPECT_FALSE(took(reopenReport(db, job, PrReopenSelection{Kind0, "P1", "0001", ""}, st, g), m));
    EXPECT_EQ(m.text, "");
    EXPECT_FALSE(took(reopenReport(db, job, PrReopenSelection{"", "P1", "0001", "1"}, st, g), m));
    EXPECT_EQ(g.cell(1, pcBench), "kept");
    EXPECT_EQ(st.recCount, 4);
}

// The selection lists: kind "0" takes rows without a data kind, kind "1" gathers the
// routes sharing characters 3 to 6 and shows no benchmark names, saved reports are
// listed for the job only and report numbers in numeric order.
TEST_F(PrelimSaveTest, SelectionLists) {
    EXPECT_EQ(prDataKindItems().size(), 5u);
    EXPECT_EQ(prKindOf(prDataKindItems()[3]), "3");
    const std::vector<Res> rows{{"A", "20260501", "100", "", "", "1.0000", "0.1000"}, {"B", "", "", "", "", "", ""}};
    addRoute("0001", rows);
    addRoute("0002", rows, "");
    addRoute("1A2345BC", rows, "1");
    addRoute("9Z2345XY", {{"K", "20260501", "100", "", "", "1.0000", "0.1000"}, {"L", "", "", "", "", "", ""}}, "1", 3);
    db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun) VALUES ('A', 'P2', '0003    ', 1, '2')");

    std::vector<std::string> items;
    ASSERT_TRUE(FcPrAccKansokuSetCmbJIgyo(db, job, "0", items));
    EXPECT_EQ(items, (std::vector<std::string>{"P1"}));
    ASSERT_TRUE(FcPrAccSetCmbRosenBango(db, job, "0", "P1", items));
    EXPECT_EQ(items, (std::vector<std::string>{"0001    ", "0002    "}));
    ASSERT_TRUE(FcPrAccKansokuSetCmbJIgyo(db, job, "2", items));
    EXPECT_EQ(items, (std::vector<std::string>{"P2"}));

    PrBenchList list;
    ASSERT_TRUE(FcPrAccSetCmbHyousekiNo(db, job, "0", "P1", "0002", list));
    EXPECT_EQ(list.names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list.orders, (std::vector<long>{1, 2}));
    ASSERT_TRUE(FcPrAccSetCmbHyousekiNo(db, job, "1", "P1", "1A2345BC", list));
    EXPECT_TRUE(list.names.empty());
    EXPECT_EQ(list.orders, (std::vector<long>{1, 2, 3, 4}));
    ASSERT_TRUE(sub_SetlstHyousekiNo(db, job, "1", "P1", "1A2345BC", list));
    EXPECT_EQ(list.names, (std::vector<std::string>{"A", "B"}));

    Message m;
    for (const char* no : {"10", "2", "1"}) {
        ASSERT_TRUE(took(load("0", 1, 2), m)) << m.text;
        ASSERT_TRUE(took(save(no), m)) << m.text;
    }
    db.Execute("INSERT INTO KansokuData (JobId, 事業番号, 路線番号, 速報No, DataKubun) VALUES ('B', 'PB', '0001    ', '4', '0')");
    ASSERT_TRUE(FcPrAccKansokuSetCmbJIgyo2(db, job, "0", items));
    EXPECT_EQ(items, (std::vector<std::string>{"P1"}));
    ASSERT_TRUE(FcPrAccSetCmbRosenBango2(db, job, "0", "P1", items));
    EXPECT_EQ(items, (std::vector<std::string>{"0001    "}));
    ASSERT_TRUE(FcPrAccSetCmbSokuhoNo(db, job, "0", "P1", "0001", items));
    EXPECT_EQ(items, (std::vector<std::string>{"1", "2", "10"}));
    ASSERT_TRUE(FcPrAccSetCmbSokuhoNo(db, job, "2", "P1", "0001", items));
    EXPECT_TRUE(items.empty());
}

// Grade and temperature use of a project.
struct GradeCase {
    const char* name;
    const char* gradeName;
    bool temperatureInBook;
    int tokyu;
    bool useTemperature;
};
class Grade : public PrelimSaveTest, public ::testing::WithParamInterface<GradeCase> {};
TEST_P(Grade, LookedUp) {
    db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 事業番号, 等級名) VALUES ('A', 'P1', ?)",
               dao::Params{vb::Variant(GetParam().gradeName)});
    db.Execute("INSERT INTO EditData (JobId, 事業番号, 前温度) VALUES ('A', 'P1', ?)",
               dao::Params{GetParam().temperatureInBook ? vb::Variant("12.5") : vb::Variant::null()});
    PrState s;
    s.tokyu = 9;
    ASSERT_TRUE(FcGetJigyoToukyu(db, job, "P1", s));
    EXPECT_EQ(s.tokyu, GetParam().tokyu);
    EXPECT_EQ(s.useTemperature, GetParam().useTemperature);
}
INSTANTIATE_TEST_SUITE_P(Cases, Grade,
                         ::testing::Values(GradeCase{"first", "一等", false, 1, true},
                                           GradeCase{"second_with_temperatures", "2級", true, 2, true},
                                           GradeCase{"second_without", "二等", false, 2, false},
                                           GradeCase{"fourth", "4級", true, 4, false},
                                           GradeCase{"unknown_keeps", "特級", true, 9, false}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

}  // namespace
