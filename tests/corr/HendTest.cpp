// The variation correction without a window: day counts and corrections of ordinary
// sections, new points dated at their mean, means of forward and backward runs, each
// section on its own day counts, and the load of dates in both written forms.

#include "Fixture.h"
#include "support/CaseNames.h"

using namespace corr::core;
namespace h = corr::core::hend;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Cells = std::vector<std::pair<int, std::vector<std::pair<int, std::string>>>>;

TextGrid gridOf(const Cells& cells, int rows) {
    TextGrid g;
    h::initGrid(g);
    g.setRows(rows);
    for (const auto& [r, cs] : cells)
        for (const auto& [c, text] : cs) g.set(r, c, text);
    return g;
}

struct HendCase {
    const char* name;
    std::int16_t grade;
    Cells cells;
    int rows;
    std::string reference;
    Cells expected;  // cells that must hold these texts after the computation
};

void PrintTo(const HendCase& c, std::ostream* os) { *os << c.name; }

class HendCompute : public ::testing::TestWithParam<HendCase> {};

TEST_P(HendCompute, ComputesEverySectionToTheReferenceDate) {
    const HendCase& c = GetParam();
    TextGrid g = gridOf(c.cells, c.rows);
    const h::HendFormats f(c.grade);
    h::compute(g, c.reference, f);
    for (const auto& [r, cs] : c.expected)
        for (const auto& [col, text] : cs) EXPECT_EQ(g.at(r, col), text) << "row " << r << " column " << col;
    // A second run shows the same grid.
    TextGrid again = g;
    h::compute(again, c.reference, f);
    EXPECT_EQ(again.cells(), g.cells());
}

// One section observed 2003/04/01 and 2004/04/01 (366 days), +1.0 mm, then the route end.
Cells oneSection(const std::string& n, const std::string& o, const std::string& newDate = "2004/04/01") {
    return {{1, {{h::BM, "BM1"}, {h::NEW_DATE, newDate}, {h::OLD_DATE, "2003/04/01"}, {h::DAYS_NEW_REF, "77"}}},
            {2, {{h::NEW_DIFF, n}, {h::OLD_DIFF, o}}},
            {3, {{h::BM, "BM2"}, {h::MARK, "-1"}}}};
}

INSTANTIATE_TEST_SUITE_P(
    Routes, HendCompute,
    ::testing::Values(
        HendCase{"reference_after", 1, oneSection("1.2345", "1.2335"), 4, "2005/04/01",
                 {{1, {{h::DAYS_OLD_NEW, "366"}, {h::DAYS_NEW_REF, "365"}}},
                  {2, {{h::CHANGE, "0.0010"}, {h::DAILY, "2.73E-06"}, {h::CORR, "0.0010"}, {h::REF_DIFF, "1.2355"}}}}},
        HendCase{"reference_before", 1, oneSection("1.2345", "1.2335"), 4, "2003/04/01",
                 {{1, {{h::DAYS_NEW_REF, "-366"}}}, {2, {{h::CORR, "-0.0010"}, {h::REF_DIFF, "1.2335"}}}}},
        HendCase{"grade2", 2, oneSection("1.235", "1.233"), 4, "2005/04/01",
                 {{2, {{h::CHANGE, "0.002"}, {h::DAILY, "5.46E-06"}, {h::CORR, "0.002"}, {h::REF_DIFF, "1.237"}}}}},
        // No reference date: no correction, and "基－新" keeps what it showed.
        HendCase{"no_reference", 1, oneSection("1.2345", "1.2335"), 4, "",
                 {{1, {{h::DAYS_NEW_REF, "77"}}}, {2, {{h::CORR, "0.0000"}, {h::REF_DIFF, "1.2345"}}}}},
        // Both observations on one day: no change per day, so no correction nor result (the
        // screen names the section and the save refuses it).
        HendCase{"same_day", 1, oneSection("1.2345", "1.2335", "2003/04/01"), 4, "2005/04/01",
                 {{1, {{h::DAYS_OLD_NEW, "0"}}},
                  {2, {{h::CHANGE, "0.0010"}, {h::DAILY, ""}, {h::CORR, ""}, {h::REF_DIFF, ""}}}}},
        // A new point 11 days after the benchmark before it: mean date 6 days after the
        // earlier one; the combined section gets the correction on the new point's row, and
        // the section before it holds the combined section whole: 2.5010 + 0.0010.
        HendCase{"new_point_11_days", 1,
                 {{1, {{h::BM, "P"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
                  {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "2.5000"}}},
                  {3, {{h::BM, "N"}, {h::NEW_DATE, "2004/04/12"}}},
                  {4, {{h::NEW_DIFF, "1.5010"}}},
                  {5, {{h::BM, "E"}, {h::MARK, "-1"}}}},
                 6, "2005/04/01",
                 {{1, {{h::DAYS_OLD_NEW, "372"}, {h::DAYS_NEW_REF, "359"}}},
                  {2, {{h::NEW_DATE, "2004/04/07"}, {h::CHANGE, "0.0010"}, {h::DAILY, "2.69E-06"}, {h::CORR, "0.0010"},
                       {h::REF_DIFF, "2.5020"}}},
                  {3, {{h::NEW_DIFF, "2.5010"}, {h::DAYS_NEW_REF, ""}, {h::CORR, "0.0010"}}},
                  {4, {{h::CORR, ""}, {h::REF_DIFF, ""}}}}},
        HendCase{"new_point_10_days", 1,
                 {{1, {{h::BM, "P"}, {h::NEW_DATE, "2004/04/11"}, {h::OLD_DATE, "2003/04/01"}}},
                  {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "2.5000"}}},
                  {3, {{h::BM, "N"}, {h::NEW_DATE, "2004/04/01"}}},
                  {4, {{h::NEW_DIFF, "1.5000"}}}},
                 5, "2005/04/01", {{2, {{h::NEW_DATE, "2004/04/06"}, {h::CHANGE, "0.0000"}}}}},
        // Forward run of 365 days, backward of 366: the mean record shows 366 days.
        HendCase{"forward_backward_mean", 1,
                 {{1, {{h::BM, "X1F"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/02"}}},
                  {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
                  {3, {{h::BM, "X1"}, {h::MARK, "-2"}}},
                  {5, {{h::BM, "X1B"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
                  {6, {{h::NEW_DIFF, "1.0004"}, {h::OLD_DIFF, "0.9992"}}},
                  {7, {{h::BM, "X1"}, {h::MARK, "-2"}}},
                  {9, {{h::BM, "E"}, {h::MARK, "-1"}}}},
                 10, "2004/10/01",
                 {{2, {{h::CORR, "0.0005"}, {h::REF_DIFF, ""}}},
                  {4, {{h::NEW_DIFF, ""}, {h::CORR, ""}}},
                  {6, {{h::CORR, "0.0006"}, {h::REF_DIFF, ""}}},
                  {8, {{h::NEW_DIFF, "1.0002"}, {h::OLD_DIFF, "0.9991"}, {h::CHANGE, "0.0011"}, {h::DAYS_OLD_NEW, "366"},
                       {h::DAILY, "3.01E-06"}, {h::DAYS_NEW_REF, "183"}, {h::CORR, "0.0006"},
                       {h::REF_DIFF, "1.0008"}}}}},
        // Means of exact halves go up: 1.00015 and 0.99915.
        HendCase{"forward_backward_mean_of_halves", 1,
                 {{1, {{h::BM, "X1F"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/02"}}},
                  {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
                  {3, {{h::BM, "X1"}, {h::MARK, "-2"}}},
                  {5, {{h::BM, "X1B"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
                  {6, {{h::NEW_DIFF, "1.0003"}, {h::OLD_DIFF, "0.9993"}}},
                  {7, {{h::BM, "X1"}, {h::MARK, "-2"}}},
                  {9, {{h::BM, "E"}, {h::MARK, "-1"}}}},
                 10, "2004/10/01",
                 {{8, {{h::NEW_DIFF, "1.0002"}, {h::OLD_DIFF, "0.9992"}, {h::CHANGE, "0.0010"}}}}},
        // Runs of 0 days: the mean record's "新－旧" stays empty and it gets no change per day,
        // correction nor result.
        HendCase{"forward_backward_zero_days", 2,
                 {{1, {{h::BM, "X1F"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2004/04/01"}}},
                  {2, {{h::NEW_DIFF, "1.000"}, {h::OLD_DIFF, "0.999"}}},
                  {3, {{h::BM, "X1"}, {h::MARK, "-2"}}},
                  {5, {{h::BM, "X1B"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2004/04/01"}}},
                  {6, {{h::NEW_DIFF, "1.002"}, {h::OLD_DIFF, "0.999"}}},
                  {7, {{h::BM, "X1"}, {h::MARK, "-2"}}}},
                 9, "",
                 {{8, {{h::NEW_DIFF, "1.001"}, {h::DAYS_OLD_NEW, ""}, {h::DAILY, ""}, {h::DAYS_NEW_REF, ""},
                       {h::CORR, ""}, {h::REF_DIFF, ""}}}}},
        // A backward run of another stem changes nothing.
        HendCase{"other_stem", 1,
                 {{1, {{h::BM, "X1F"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
                  {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
                  {3, {{h::BM, "X1"}, {h::MARK, "-2"}}},
                  {5, {{h::BM, "Y1B"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
                  {6, {{h::NEW_DIFF, "1.0004"}, {h::OLD_DIFF, "0.9992"}}},
                  {7, {{h::BM, "Y1"}, {h::MARK, "-2"}}}},
                 9, "2005/04/01", {{8, {{h::NEW_DIFF, ""}, {h::CORR, ""}, {h::REF_DIFF, ""}}}}},
        // A section whose benchmark has no new date uses no day count of an earlier one: it
        // has none, so its change per day and correction stay blank (not 0); an interval
        // observed in neither survey gets no change either.
        HendCase{"own_day_counts", 1,
                 {{1, {{h::BM, "BM1"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
                  {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
                  {3, {{h::BM, "BM2"}, {h::OLD_DATE, "2003/04/01"}}},
                  {4, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9000"}}}},
                 5, "2005/04/01",
                 {{2, {{h::CORR, "0.0010"}}},
                  {3, {{h::DAYS_OLD_NEW, ""}, {h::DAYS_NEW_REF, ""}}},
                  {4, {{h::CHANGE, "0.1000"}, {h::DAILY, ""}, {h::CORR, ""}, {h::REF_DIFF, ""}}}}},
        HendCase{"unobserved_now", 1,
                 {{1, {{h::BM, "BM1"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
                  {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
                  {3, {{h::BM, "BM2"}, {h::OLD_DATE, "2003/04/01"}}},
                  {4, {{h::OLD_DIFF, "0.9000"}}}},
                 5, "2005/04/01",
                 {{4, {{h::CHANGE, ""}, {h::DAILY, ""}, {h::CORR, ""}, {h::REF_DIFF, ""}}}}},
        // The first benchmark without a previous date stays uncomputed; its days to the
        // reference date count from its new date.
        HendCase{"first_row_new_point", 1,
                 {{1, {{h::BM, "BM1"}, {h::NEW_DATE, "2004/04/01"}}}, {2, {{h::NEW_DIFF, "1.0000"}}}}, 3,
                 "2005/04/01", {{1, {{h::NEW_DIFF, ""}, {h::DAYS_NEW_REF, "365"}}}, {2, {{h::CHANGE, ""}, {h::CORR, ""}}}}}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

TEST(HendDates, BothWrittenFormsAndOthers) {
    EXPECT_EQ(h::newDateText("20040401"), "2004/04/01");
    EXPECT_EQ(h::newDateText("2004/04/01"), "2004/04/01");
    EXPECT_EQ(h::newDateText("2004/4/1"), "");
    EXPECT_EQ(h::newDateText(""), "");
    EXPECT_EQ(h::previousDateText("20030401"), "2003/04/01");
    EXPECT_EQ(h::previousDateText("2003/4/1"), "2003/04/01");
    EXPECT_EQ(h::previousDateText("soon"), "");
}

// Sections of 0 days between the surveys are named with their route; sections of other day
// counts, or without one of their dates, are not.
TEST(HendSameDay, SectionsOfZeroDaysAreNamedWithTheirRoute) {
    const h::HendFormats f(1);
    struct Case {
        const char* name;
        Cells cells;
        int rows;
        std::string expected;  // the benchmarks named, "" for no message
    };
    const std::vector<Case> cases = {
        {"one_year", oneSection("1.2345", "1.2335"), 4, ""},
        {"same_day", oneSection("1.2345", "1.2335", "2003/04/01"), 4, "BM1"},
        {"no_new_date", oneSection("1.2345", "1.2335", ""), 4, ""},
        {"two_of_three",
         {{1, {{h::BM, "A"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2004/04/01"}}},
          {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
          {3, {{h::BM, "B"}, {h::NEW_DATE, "2004/04/02"}, {h::OLD_DATE, "2003/04/02"}}},
          {4, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
          {5, {{h::BM, "C"}, {h::NEW_DATE, "2004/04/03"}, {h::OLD_DATE, "2004/04/03"}}},
          {6, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
          {7, {{h::BM, "E"}, {h::MARK, "-1"}}}},
         8, "A、C"},
        // Runs of 1 and −1 days: their mean is 0 days.
        {"mean_of_runs",
         {{1, {{h::BM, "X1F"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2004/03/31"}}},
          {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
          {3, {{h::BM, "X1"}, {h::MARK, "-2"}}},
          {5, {{h::BM, "X1B"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2004/04/02"}}},
          {6, {{h::NEW_DIFF, "1.0004"}, {h::OLD_DIFF, "0.9992"}}},
          {7, {{h::BM, "X1"}, {h::MARK, "-2"}}},
          {9, {{h::BM, "E"}, {h::MARK, "-1"}}}},
         10, "X1"},
        {"mean_of_a_year",
         {{1, {{h::BM, "X1F"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
          {2, {{h::NEW_DIFF, "1.0000"}, {h::OLD_DIFF, "0.9990"}}},
          {3, {{h::BM, "X1"}, {h::MARK, "-2"}}},
          {5, {{h::BM, "X1B"}, {h::NEW_DATE, "2004/04/01"}, {h::OLD_DATE, "2003/04/01"}}},
          {6, {{h::NEW_DIFF, "1.0004"}, {h::OLD_DIFF, "0.9992"}}},
          {7, {{h::BM, "X1"}, {h::MARK, "-2"}}},
          {9, {{h::BM, "E"}, {h::MARK, "-1"}}}},
         10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid g = gridOf(c.cells, c.rows);
        h::compute(g, "2005/04/01", f);
        const std::string message = h::sameDayProblem(g, "A-1     ");
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(message, "");
            continue;
        }
        EXPECT_EQ(message, "路線 A-1 の水準点 " + c.expected +
                               " からの区間は、旧観測年月日から新観測年月日までの経過日数が 0 日です。\r"
                               "日毎比高変化（比高差÷経過日数）が求められないため、変動補正量は計算していません。\r"
                               "観測年月日を確かめてください。");
    }
}

TEST(HendEdit, TypedCorrectionGivesTheResult) {
    TextGrid g = gridOf({{2, {{h::NEW_DIFF, "1.2345"}, {h::CORR, "0.0012"}}}}, 3);
    h::correctionTyped(g, 2, h::HendFormats(1));
    EXPECT_EQ(g.at(2, h::REF_DIFF), "1.2357");
}

class HendLoad : public corr_test::JobDb {};

TEST_F(HendLoad, LoadsDatesRunsAndRouteEnd) {
    ravo::test::ProgramFolder::insertRows(
        path, "KansokuSeikaData",
        {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "観測年月日", "中数", "前回観測日",
         "前回中数", "RosenEndDataFlg"},
        {{"A", "R1", route8("A-1"), 1, "0", "BM1", "20040401", "1.23456", "2003/4/1", "1.2", "  "},
         {"A", "R1", route8("A-1"), 2, "0", "X1", "20040402", "9", vb::Null, vb::Null, "-2"},
         {"A", "R1", route8("A-1"), 3, "0", "BM2", vb::Null, vb::Null, vb::Null, vb::Null, "-1"},
         {"A", "R1", route8("A-1"), 1, "2", "Z", "20040401", "1", "20030401", "1", "  "}});
    TextGrid g;
    h::initGrid(g);
    h::load(db, SetKey{"A", "R1", route8("A-1"), "0"}, h::HendFormats(1), g);
    ASSERT_EQ(g.Rows(), 6);
    EXPECT_EQ(g.cells()[1], (std::vector<std::string>{"BM1", "2004/04/01", "", "2003/04/01", "", "", "", "", "", "",
                                                      "", "", "1", "0", ""}));
    EXPECT_EQ(g.at(2, h::NEW_DIFF), "1.2346");
    EXPECT_EQ(g.at(2, h::OLD_DIFF), "1.2000");
    EXPECT_EQ(g.at(3, h::NEW_DATE), "2004/04/02");
    EXPECT_TRUE(g.rowEmpty(4));
    EXPECT_EQ(g.at(5, h::BM), "BM2");
    EXPECT_EQ(g.at(5, h::MARK), "-1");
}

// ---- The table of saved corrections ----

// A route P, N, Q with N new since the previous survey, then its end E; another route and
// another data kind beside it.
class HendTable : public corr_test::JobDb {
protected:
    void SetUp() override {
        JobDb::SetUp();
        ravo::test::ProgramFolder::insertRows(
            path, "KansokuSeikaData",
            {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "観測年月日", "中数", "前回観測日",
             "前回中数", "RosenEndDataFlg"},
            {{"A", "R1", route8("A-1"), 11, "0", "P", "20040401", "1.0000", "20030401", "2.5000", "  "},
             {"A", "R1", route8("A-1"), 12, "0", "N", "20040412", "1.5010", vb::Null, vb::Null, "  "},
             {"A", "R1", route8("A-1"), 13, "0", "Q", "20040420", "0.5000", "20030420", "0.4990", "  "},
             {"A", "R1", route8("A-1"), 14, "0", "E", vb::Null, vb::Null, vb::Null, vb::Null, "-1"}});
        // Saved rows of another route and of another job stay untouched by every save.
        ravo::test::ProgramFolder::insertRows(path, "KansokuSeikaDataHend",
                                              {"JobId", "SaveOrder", "事業番号", "路線番号", "標石番号", "DataKubun"},
                                              {{"A", 1, "R1", route8("A-2"), "Z", "0"}, {"B", 1, "R1", route8("A-1"), "Z", "0"}});
        h::initGrid(g);
        h::load(db, key, f, g);
        h::compute(g, "2005/04/01", f);
    }
    Rows saved(const std::string& columns) {
        return rows("SELECT " + columns + " FROM KansokuSeikaDataHend WHERE JobId = 'A' AND 路線番号 = 'A-1     '"
                    " ORDER BY SaveOrder");
    }
    const SetKey key{"A", "R1", route8("A-1"), "0"};
    const h::HendFormats f{1};
    TextGrid g;
};

TEST_F(HendTable, SaveWritesEachRecordWithTheNewPointAndTheRouteEnd) {
    EXPECT_EQ(h::save(db, key, "2005/04/01", g), 4);
    EXPECT_EQ(saved("SaveOrder, 標石番号, 基準観測日, DataKubun, RosenEndDataFlg, 新観測年月日, 新観測比高, 旧測年月日,"
                    " 新_旧経過日数, 日毎比高変化, 基準_新経過日数, 変動補正量, 変動補正結果, 新設点BrankFlg, 新設点Flg"),
              (Rows{{"11", "P", "2005/04/01", "0", "<Null>", "2004/04/01", "1.0000", "2003/04/01", "372", "2.69E-06",
                     "359", "0.0010", "2.5020", "-1", "<Null>"},
                    {"12", "N", "2005/04/01", "0", "<Null>", "2004/04/12", "1.5010", "<Null>", "<Null>", "<Null>",
                     "<Null>", "<Null>", "<Null>", "<Null>", "-1"},
                    {"13", "Q", "2005/04/01", "0", "<Null>", "2004/04/20", "0.5000", "2003/04/20", "366", "2.73E-06",
                     "346", "0.0009", "0.5009", "<Null>", "<Null>"},
                    {"14", "E", "2005/04/01", "0", "-1", "<Null>", "<Null>", "<Null>", "<Null>", "<Null>", "<Null>",
                     "<Null>", "<Null>", "<Null>", "<Null>"}}));
    // The new point's row carries its combined section; no other row does. The section before
    // it holds the combined section's correction and height difference at the reference date.
    EXPECT_EQ(saved("新設点用変動補正量, 新設点用新観測比高, 新設点用旧測年月日, 新設点用旧観測比高, 新設点用比高差,"
                    " 新設点用新_旧経過日数, 新設点用基準_新経過日数, 新設点用日毎比高変化, 新設点用変動補正結果,"
                    " 新設点用平均_新観測年月日"),
              (Rows{Rows::value_type(10, "<Null>"),
                    {"0.0010", "2.5010", "2003/04/01", "2.5000", "0.0010", "372", "359", "2.69E-06", "2.5020",
                     "2004/04/07"},
                    Rows::value_type(10, "<Null>"), Rows::value_type(10, "<Null>")}));

    // A second save replaces the route: one row a record, with the second save's values.
    g.set(1, h::REMARK, "again");
    EXPECT_EQ(h::save(db, key, "2006/01/01", g), 4);
    EXPECT_EQ(saved("標石番号, 基準観測日, 備考1"),
              (Rows{{"P", "2006/01/01", "again"}, {"N", "2006/01/01", "<Null>"}, {"Q", "2006/01/01", "<Null>"},
                    {"E", "2006/01/01", "<Null>"}}));
    EXPECT_EQ(count("KansokuSeikaDataHend"), 6);
}

TEST_F(HendTable, ReopenAndRecomputeGiveTheSavedGridBack) {
    g.set(1, h::REMARK, "first");
    g.set(2, h::REMARK, "second");
    g.set(7, h::REMARK, "end");
    g.moveRow(8);
    g.set(8, h::REMARK, "end 2");
    h::save(db, key, "2005/04/01", g);

    TextGrid back;
    h::initGrid(back);
    EXPECT_EQ(h::reopen(db, key, back), std::optional<std::string>("2005/04/01"));
    TextGrid computed = back;
    h::compute(computed, "2005/04/01", f);
    EXPECT_EQ(computed.cells(), g.cells());
    EXPECT_TRUE(h::typedRows(back, computed).empty());

    // A route never saved leaves the grid and the reference date alone.
    TextGrid none;
    h::initGrid(none);
    EXPECT_EQ(h::reopen(db, SetKey{"A", "R1", route8("A-9"), "0"}, none), std::nullopt);
    EXPECT_EQ(none.Rows(), 2);
}

TEST_F(HendTable, TypedCorrectionsAreFoundAfterAReopenAndCanBeKept) {
    // A correction typed and ended with Enter, one typed without Enter, one on the new point.
    g.set(6, h::CORR, "0.0021");
    h::correctionTyped(g, 6, f);
    g.set(3, h::CORR, "0.0030");
    h::save(db, key, "2005/04/01", g);
    EXPECT_EQ(g.at(6, h::REF_DIFF), "0.5021");

    TextGrid back;
    h::initGrid(back);
    const std::string ref = h::reopen(db, key, back).value();
    TextGrid computed = back;
    h::compute(computed, ref, f);
    EXPECT_EQ(computed.at(6, h::CORR), "0.0009");
    EXPECT_EQ(computed.at(3, h::CORR), "0.0010");
    const std::vector<int> typed = h::typedRows(back, computed);
    EXPECT_EQ(typed, (std::vector<int>{3, 6}));
    h::keepTyped(computed, back, typed);
    g.moveRow(8);  // the reopen gives the route end its line below, for its second remark
    EXPECT_EQ(computed.cells(), g.cells());
}

TEST_F(HendTable, FailedSaveLeavesTheSavedRouteWhole) {
    h::save(db, key, "2005/04/01", g);
    const Rows before = rows("SELECT * FROM KansokuSeikaDataHend ORDER BY JobId, 路線番号, SaveOrder");
    g.set(5, h::ORDER, "40000");  // past 16 bits: the table cannot hold it
    EXPECT_THROW(h::save(db, key, "2006/01/01", g), std::exception);
    EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataHend ORDER BY JobId, 路線番号, SaveOrder"), before);

    // An empty grid holds no record: the save empties the route and writes nothing.
    TextGrid empty;
    h::initGrid(empty);
    EXPECT_EQ(h::save(db, key, "", empty), 0);
    EXPECT_TRUE(saved("標石番号").empty());
    EXPECT_EQ(count("KansokuSeikaDataHend"), 2);
}

// A mean record without a previous date is no new point (the computation never makes it
// one), and a route end followed by another record takes nothing of that record.
TEST_F(HendTable, MeanRecordIsNoNewPointAndRouteEndTakesNothingOfTheNextRecord) {
    const TextGrid hand = gridOf({{1, {{h::BM, "X1F"}, {h::ORDER, "1"}, {h::OLD_DATE, "2003/04/01"}}},
                                  {2, {{h::NEW_DIFF, "1.0000"}}},
                                  {3, {{h::BM, "X1"}, {h::ORDER, "2"}, {h::MARK, "-2"}}},
                                  {5, {{h::BM, "E"}, {h::ORDER, "3"}, {h::MARK, "-1"}}},
                                  {6, {{h::BM, "Y"}, {h::ORDER, "4"}, {h::REMARK, "next"}}},
                                  {7, {{h::NEW_DIFF, "2.0000"}, {h::REMARK, "next 2"}}}},
                                 8);
    EXPECT_EQ(h::save(db, key, "", hand), 3);
    EXPECT_EQ(saved("標石番号, 新観測比高, 備考2, 新設点BrankFlg, 新設点Flg, 新設点用新観測比高"),
              (Rows{{"X1F", "1.0000", "<Null>", "<Null>", "<Null>", "<Null>"},
                    {"X1", "<Null>", "<Null>", "<Null>", "<Null>", "<Null>"},
                    {"E", "<Null>", "<Null>", "<Null>", "<Null>", "<Null>"}}));
}

// The reference date is read by one rule: yyyy/mm/dd, yyyy/m/d and yyyymmdd are the same day
// and compute the same grid; a text that names no day ("1-2", which a looser date reading took
// for 2 January) is refused before 設定 and the save, and computes no correction.
TEST(HendReference, OneRuleForTheReferenceDate) {
    const h::HendFormats f(1);
    TextGrid slashed = gridOf(oneSection("1.2345", "1.2335"), 4);
    h::compute(slashed, "2005/04/01", f);
    for (const char* same : {"2005/4/1", "20050401", " 2005/04/01 "}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(h::referenceDateProblem(same), "");
        TextGrid g = gridOf(oneSection("1.2345", "1.2335"), 4);
        h::compute(g, same, f);
        EXPECT_EQ(g.cells(), slashed.cells());
    }
    EXPECT_EQ(h::referenceDateProblem(""), "");
    for (const char* none : {"1-2", "2005/13/01", "2005-04-01", "abc", "2005/02/29"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(h::referenceDateProblem(none),
                  "基準日「" + std::string(none) + "」は日付ではありません。\r年/月/日（例 2023/04/03）で入力してください。");
        TextGrid g = gridOf(oneSection("1.2345", "1.2335"), 4);
        h::compute(g, none, f);
        EXPECT_EQ(g.at(2, h::CORR), "0.0000");
    }
}

}  // namespace
