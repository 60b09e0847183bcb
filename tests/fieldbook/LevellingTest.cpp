// The levelling computation on hand-made grids (rod correction and rounding by grade,
// junction carry, forward/backward means, kind-1 means), the reversal of a stretch, the
// entry-page rules, and the loaders and the save against a job database.

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/Levelling.h"
#include "fieldbook/core/LevellingText.h"
#include "fieldbook/core/Masters.h"
#include "support/CaseNames.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

using namespace fieldbook;
using ravo::test::took;

namespace {

// ---- Grid builders ----

// A point row: route, benchmark, height, temperature, expansion coefficient.
LevelRow P(const std::string& route, const std::string& bench, const std::string& height = "",
           const std::string& temp = "20", const std::string& coef = "0") {
    LevelRow r{};
    r.set(lcRosen, route);
    r.set(lcBench, bench);
    r.set(lcHeight, height);
    r.set(lcTemp, temp);
    r.set(lcExpansion, coef);
    return r;
}

// An interval row: date, distance, run I, run II, set-ups, expansion constant.
LevelRow I(const std::string& date, const std::string& dist, const std::string& r1, const std::string& r2,
           const std::string& setups = "", const std::string& constant = "0") {
    LevelRow r{};
    r.set(lcDate, date);
    r.set(lcDist, dist);
    r.set(lcRun1, r1);
    r.set(lcRun2, r2);
    r.set(lcSetups, setups);
    r.set(lcExpansion, constant);
    return r;
}

LevelGrid gridOf(const std::vector<LevelRow>& rows) {
    LevelGrid g;
    g.rows.resize(1);
    for (const LevelRow& r : rows) g.rows.push_back(r);
    return g;
}

LevelContext ctxOf(int tokyu, bool useTemperature, const std::string& kind) {
    LevelContext c;
    c.tokyu = tokyu;
    c.useTemperature = useTemperature;
    c.kind = kind;
    c.formats = levelFormatsFor(tokyu);
    return c;
}

// ---- The row ----

// Texts written in any order and to any length read back as written in every column; the
// columns that hold nothing read blank and refuse a text; rows with equal texts are equal.
TEST(LevellingRow, CellsReadBackAsWrittenInAnyOrder) {
    LevelRow row;
    std::array<std::string, LevelCols> want{};
    const std::vector<std::pair<int, std::string>> writes = {
        {lcHeight, "12.3456"}, {lcFlag, "True"},       {lcMark, "-2"},   {lcBench, "水準点一二三"},
        {lcHeight, ""},        {lcExpansion, std::string(70000, 'x')},  {lcRosen, "R 1000"},
        {lcFlag, ""},          {lcHeight, "0.1"},      {lcMark, "-3"},   {lcBenchShown, "BM"},
        {lcExpansion, "0.6"},  {lcDate, "2019/05/01"}, {lcRosen, "R"}};
    for (const auto& [col, text] : writes) {
        row.set(col, text);
        want[static_cast<std::size_t>(col)] = text;
        for (int c = 0; c < LevelCols; ++c)
            ASSERT_EQ(row[c], want[static_cast<std::size_t>(c)]) << "after column " << col << ": column " << c;
    }
    // A text taken from the row itself.
    row.set(lcBenchShown, row[lcBench]);
    EXPECT_EQ(row[lcBenchShown], "水準点一二三");
    row.set(lcDate, row[lcDate].substr(5));
    EXPECT_EQ(row[lcDate], "05/01");
    EXPECT_EQ(row[lcBench], "水準点一二三");

    for (int c = lcExpansion + 1; c < lcMark; ++c) EXPECT_THROW(row.set(c, "x"), std::out_of_range) << c;
    EXPECT_THROW(row.set(LevelCols, "x"), std::out_of_range);
    EXPECT_THROW(row.set(-1, "x"), std::out_of_range);

    LevelRow other;
    for (int c = LevelCols - 1; c >= 0; --c)
        if (c <= lcExpansion || c == lcMark) other.set(c, row[c]);
    EXPECT_TRUE(other == row);
    other.set(lcMark, "");
    EXPECT_FALSE(other == row);
}

// ---- One interval: the worked examples ----

struct HoseiCase {
    std::string name;
    int tokyu;
    bool useTemperature;
    std::string kind;
    double t, run1, run2, coef, constant;
    double correction, difference;
};

class Hosei : public ::testing::TestWithParam<HoseiCase> {};

TEST_P(Hosei, CorrectionAndDifference) {
    const HoseiCase& c = GetParam();
    double r1 = c.run1, r2 = c.run2, corr = -99, diff = -99;
    FcCalcHyoushakuHosei(ctxOf(c.tokyu, c.useTemperature, c.kind), c.t, r1, r2, c.coef, c.constant, corr, diff);
    EXPECT_NEAR(corr, c.correction, 1e-9);
    EXPECT_NEAR(diff, c.difference, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Levelling, Hosei,
    ::testing::Values(
        // grade 1: m = 1.23455 rounds half up to 1.2346
        HoseiCase{"grade1_mean_rounds_half_up", 1, true, "0", 20, 1.2345, -1.2346, 0, 0, 0.0, 1.2346},
        // grade 1 judges the fifth decimal: 4 goes down, 5 goes up, in both signs
        HoseiCase{"grade1_fifth_decimal_4_rounds_down", 1, true, "0", 20, 1.23454, -1.23454, 0, 0, 0.0, 1.2345},
        HoseiCase{"grade1_fifth_decimal_5_rounds_up", 1, true, "0", 20, 1.23455, -1.23455, 0, 0, 0.0, 1.2346},
        HoseiCase{"grade1_negative_fifth_decimal_4", 1, true, "0", 20, -1.23454, 1.23454, 0, 0, 0.0, -1.2345},
        HoseiCase{"grade1_negative_fifth_decimal_5", 1, true, "0", 20, -1.23455, 1.23455, 0, 0, 0.0, -1.2346},
        HoseiCase{"grade1_fifth_decimal_9_carries", 1, true, "0", 20, 0.99999, -0.99999, 0, 0, 0.0, 1.0},
        // the correction is added to the rounded mean: 1e-6 * (10 * 100) * 1.23455 * 1000 = 1.2 mm
        HoseiCase{"grade1_correction_added", 1, true, "0", 30, 1.2345, -1.2346, 100, 0, 1.2, 1.2358},
        HoseiCase{"grade1_adds_correction_without_temperatures", 1, false, "0", 30, 1.2345, -1.2346, 100, 0, 1.2,
                  1.2358},
        // other grades: m = 1.2345 rounds on its fourth decimal to 1.235
        HoseiCase{"grade3_mean_rounds_on_fourth_decimal", 3, false, "0", 20, 1.234, -1.235, 0, 0, 0.0, 1.235},
        HoseiCase{"grade3_fourth_decimal_4_is_cut", 3, false, "0", 20, 1.234, -1.2348, 0, 0, 0.0, 1.234},
        HoseiCase{"grade3_fourth_decimal_9_carries", 3, false, "0", 20, 1.2349, -1.2349, 0, 0, 0.0, 1.235},
        HoseiCase{"grade3_negative_fourth_decimal_5", 3, false, "0", 20, -1.234, 1.235, 0, 0, 0.0, -1.235},
        HoseiCase{"grade2_without_temperatures_adds_no_correction", 2, false, "0", 30, 1.234, -1.235, 100, 0, 1.2,
                  1.235},
        HoseiCase{"grade2_with_temperatures_adds_correction", 2, true, "0", 30, 1.234, -1.235, 100, 0, 1.2, 1.2362},
        // at 20 °C only the constant counts: 1e-6 * 50 * 2 * 1000 = 0.1 mm
        HoseiCase{"at_20_degrees_the_constant_alone", 1, true, "0", 20, 2.0, -2.0, 7, 50, 0.1, 2.0001},
        HoseiCase{"constant_0_at_20_degrees_gives_no_correction", 1, true, "0", 20, 2.0, -2.0, 7, 0, 0.0, 2.0},
        HoseiCase{"negative_run_gives_negative_difference", 1, true, "0", 20, -0.5, 0.5002, 0, 0, 0.0, -0.5001},
        // one-way: run I blank takes run II with its sign reversed
        HoseiCase{"one_way_run1_blank", 1, true, "3", 20, 0, -0.5, 0, 0, 0.0, 0.5},
        HoseiCase{"one_way_run2_blank", 1, true, "3", 20, -0.3, 0, 0, 0, 0.0, -0.3},
        HoseiCase{"one_way_both_blank", 1, true, "3", 20, 0, 0, 0, 0, 0.0, 0.0},
        // kind 0, run I = 0: s = +1, m = 0.2
        HoseiCase{"round_trip_run1_zero", 1, true, "0", 20, 0, 0.4, 0, 0, 0.0, 0.2}),
    testsupport::ByNameMember());

// ---- The walk ----

TEST(LevellingWalk, LongLayoutPairIsAveraged) {
    // xF, Q, xB, Q, Q with the pair's intervals 100 m / +0.5000 and 102 m / +0.5002.
    LevelGrid g = gridOf({P("1", "xF", "0"), I("2019/05/01", "100", "0.5000", "-0.5000", "10"), P("1", "Q"),
                          I("2019/05/01", "90", "0.1000", "-0.1000", "9"), P("1", "xB"),
                          I("2019/05/02", "102", "0.5002", "-0.5002", "12"), P("1", "Q"), I("", "", "", "", "4"),
                          P("1", "Q")});
    ASSERT_TRUE(FcCalculate(g, ctxOf(1, true, "0")));
    EXPECT_EQ(g.cell(2, lcHeight), "0.5000");
    EXPECT_EQ(g.cell(8, lcHeight), "0.5001");
    EXPECT_EQ(g.cell(8, lcDist), "101");
    EXPECT_EQ(g.cell(8, lcSetups), "12");
    EXPECT_EQ(g.cell(3, lcMark), "-2");
    EXPECT_EQ(g.cell(7, lcMark), "-2");
    EXPECT_EQ(g.cell(5, lcMark), "");
    // The last row was a point row: the walk added the interval row below it.
    EXPECT_EQ(g.Rows(), 11);
}

TEST(LevellingWalk, ShortLayoutPairIsAveraged) {
    // The pair's distances 50 m and 51 m: their mean of 50.5 m rounds half up.
    LevelGrid g = gridOf({P("1", "P", "0"), I("2019/05/01", "50", "0.2000", "-0.2000", "5"), P("1", "xF"),
                          I("2019/05/01", "", "-0.3000", "0.3000", "6"), P("1", "P"),
                          I("2019/05/01", "51", "0.2000", "-0.2000", "7"), P("1", "xB"),
                          I("2019/05/02", "", "-0.3002", "0.3002", "8")});
    ASSERT_TRUE(FcCalculate(g, ctxOf(1, true, "0")));
    EXPECT_EQ(g.cell(8, lcHeight), "-0.3001");
    EXPECT_EQ(g.cell(8, lcDist), "51");
    EXPECT_EQ(g.cell(8, lcSetups), "7");
    EXPECT_EQ(g.cell(7, lcMark), "-3");
    EXPECT_EQ(g.cell(3, lcMark), "-3");
}

TEST(LevellingWalk, PairWhoseAnchorDoesNotMatchIsLeftAlone) {
    LevelGrid g = gridOf({P("1", "xF", "0"), I("2019/05/01", "100", "0.5000", "-0.5000", "10"), P("1", "Q"),
                          I("2019/05/01", "90", "0.1000", "-0.1000", "9"), P("1", "xB"),
                          I("2019/05/02", "102", "0.5002", "-0.5002", "12"), P("1", "R"), I("", "", "", "", "4"),
                          P("1", "Q")});
    ASSERT_TRUE(FcCalculate(g, ctxOf(1, true, "0")));
    EXPECT_EQ(g.cell(8, lcHeight), "");
    EXPECT_EQ(g.cell(3, lcMark), "");
    EXPECT_EQ(g.cell(7, lcMark), "");
}

TEST(LevellingWalk, JunctionCarriesHeightAndRoutesCompareByValue) {
    // Route 0123 = 123 for the walk: one route, so B's height is not read. Route 2 starts
    // at C, where route 123 ended: C's height becomes the running height. Route 3 starts
    // elsewhere and reads its own height.
    LevelGrid g = gridOf({P("0123", "A", "10.0000", "20"), I("2019/05/01", "100", "1.0000", "-1.0000"),
                          P("123", "B", "55.0000", "20"), I("2019/05/01", "100", "0.5000", "-0.5000"),
                          P("123", "C", ""), I("", "", "", ""), P("2", "C", "99.0000", "20"),
                          I("2019/05/01", "100", "0.2500", "-0.2500"), P("2", "D"), I("", "", "", ""),
                          P("3", "E", ""), I("", "", "", "")});
    ASSERT_TRUE(FcCalculate(g, ctxOf(1, true, "0")));
    // The height typed on C's start is the office's: it holds, and route 123 ends on it (its
    // last row carries it); without one, C's start takes the running height.
    EXPECT_EQ(g.cell(7, lcHeight), "99.0000");
    EXPECT_EQ(g.cell(5, lcHeight), "99.0000");
    LevelGrid carried = g;
    carried.set(7, lcHeight, "");
    ASSERT_TRUE(FcCalculate(carried, ctxOf(1, true, "0")));
    EXPECT_EQ(carried.cell(7, lcHeight), "11.5000");
    EXPECT_EQ(carried.cell(5, lcHeight), "");
    EXPECT_EQ(g.cell(8, lcHeight), "0.2500");
    EXPECT_EQ(g.cell(8, lcTemp), "0.0");
    // An interval without date is neither corrected nor given a difference.
    EXPECT_EQ(g.cell(6, lcHeight), "");
    EXPECT_EQ(g.cell(6, lcTemp), "");
    // Sub_HyokoCopy compares routes as text: 0123 and 123 differ, so route 123 starting
    // at B, where route 0123 ends, is a junction and takes the height B stands at.
    LevelGrid h = gridOf({P("0123", "A", "10.0000"), I("2019/05/01", "", "", ""), P("0123", "B", ""),
                          I("", "", "", ""), P("123", "B", ""), I("2019/05/01", "", "", ""), P("123", "C")});
    h.set(2, lcHeight, "1.0000");
    ASSERT_TRUE(Sub_HyokoCopy(h, ctxOf(1, true, "0")));
    EXPECT_EQ(h.cell(5, lcHeight), "11.0000");
}

TEST(LevellingWalk, BlankTemperatureIsReportedNotReadAsZero) {
    LevelGrid g = gridOf({P("1", "A", "0", "18"), I("2019/05/01", "100", "1.0000", "-1.0000"), P("1", "B", "", ""),
                          I("2019/05/01", "100", "1.0000", "-1.0000"), P("1", "C", "", ""), I("", "", "", "")});
    const LevelGrid before = g;
    Message m;
    EXPECT_FALSE(took(FcCalculate(g, ctxOf(2, true, "0")), m));
    EXPECT_NE(m.text.find("温度"), std::string::npos);
    EXPECT_NE(m.text.find("1 B"), std::string::npos);
    EXPECT_EQ(m.text.find("1 C"), std::string::npos);  // C's interval is not observed
    EXPECT_EQ(g.rows, before.rows);
    // Without temperatures in use (grade 2) the same grid computes.
    EXPECT_TRUE(FcCalculate(g, ctxOf(2, false, "0")));
    EXPECT_EQ(g.cell(4, lcHeight), "1.000");
    // B's observed interval as the grid's last row is still B's.
    LevelGrid shorter = gridOf({P("1", "A", "0", "18"), I("2019/05/01", "100", "1.0000", "-1.0000"), P("1", "B", "", ""),
                                I("2019/05/01", "100", "1.0000", "-1.0000")});
    Message m2;
    EXPECT_FALSE(took(FcCalculate(shorter, ctxOf(2, true, "0")), m2));
    EXPECT_NE(m2.text.find("1 B"), std::string::npos) << m2.text;
}

TEST(LevellingWalk, TextWhereANumberIsNeededStopsWithItsMessage) {
    LevelGrid g = gridOf({P("1", "A", "0"), I("2019/05/01", "100", "abc", "-1.0000"), P("1", "B")});
    Message m;
    EXPECT_FALSE(took(FcCalculate(g, ctxOf(1, true, "0")), m));
    EXPECT_EQ(m.title, "FcCalculate");
    EXPECT_EQ(m.icon, Icon::Critical);
}

TEST(LevellingWalk, KindOneKeepsFourDecimalsWhateverTheGrade) {
    LevelGrid g = gridOf({P("1", "A", "0"), I("2019/05/01", "100", "-1.2345", "1.2346"), P("1", "B"),
                          I("2019/05/01", "100", "0", "0.4000"), P("1", "C"), I("", "", "", "")});
    ASSERT_TRUE(FcCalculateDataKbn1(g, ctxOf(3, false, "1")));
    EXPECT_EQ(g.cell(2, lcHeight), "-1.2346");
    EXPECT_EQ(g.cell(4, lcHeight), "0.0000");
}

// ---- Reversal ----

LevelGrid reversalGrid() {
    LevelGrid g = gridOf({P("1", "A", "10.0000", "11"), I("2019/05/01", "100", "1.0000", "-1.0000"),
                          P("1", "B", "", "13"), I("2019/05/02", "110", "0.1234", "-0.1235"), P("1", "C", "", "15"),
                          I("2019/05/03", "120", "-0.2000", "0.2000"), P("1", "D", "", "17"), I("", "", "", "")});
    g.set(4, lcHeight, "0.1234");
    g.set(6, lcHeight, "-0.2000");
    g.set(4, lcTemp, "0.1");
    g.set(6, lcTemp, "0.2");
    g.set(3, lcFlag, "keep");
    g.set(3, lcMark, "-2");
    return g;
}

TEST(LevellingReversal, ThreeBenchmarksAreTurnedUpsideDown) {
    LevelGrid g = reversalGrid();
    // Every row's own text in the first and last columns of both copied ranges.
    for (int r = 3; r <= 7; ++r)
        for (int c : {lcZu, lcDate, lcSetups, lcExpansion}) g.set(r, c, "r" + std::to_string(r));
    ASSERT_TRUE(FcSeiSort(g, ctxOf(1, true, "0"), "1", "B", "1", "D"));
    for (int r = 3; r <= 7; ++r)
        for (int c : {lcZu, lcDate, lcSetups, lcExpansion})
            EXPECT_EQ(g.cell(r, c), "r" + std::to_string(10 - r)) << "row " << r << " column " << c;
    g = reversalGrid();
    ASSERT_TRUE(FcSeiSort(g, ctxOf(1, true, "0"), "1", "B", "1", "D"));
    EXPECT_EQ(g.cell(3, lcBench), "D");
    EXPECT_EQ(g.cell(5, lcBench), "C");
    EXPECT_EQ(g.cell(7, lcBench), "B");
    EXPECT_EQ(g.cell(4, lcDate), "2019/05/03");
    EXPECT_EQ(g.cell(4, lcRun1), "0.2000");
    EXPECT_EQ(g.cell(4, lcRun2), "-0.2000");
    EXPECT_EQ(g.cell(4, lcHeight), "0.2000");
    EXPECT_EQ(g.cell(6, lcHeight), "-0.1234");
    EXPECT_EQ(g.cell(6, lcRun1), "-0.1235");
    EXPECT_EQ(g.cell(6, lcDist), "110");
    // A point's temperature belongs to the interval below it.
    EXPECT_EQ(g.cell(3, lcTemp), "15");
    EXPECT_EQ(g.cell(5, lcTemp), "13");
    EXPECT_EQ(g.cell(7, lcTemp), "");
    EXPECT_EQ(g.cell(4, lcTemp), "0.2");
    for (int r : {3, 5, 7}) EXPECT_EQ(g.cell(r, lcHeight), "") << r;
    // Route marks and computation marks stay on their rows.
    EXPECT_EQ(g.cell(3, lcFlag), "keep");
    EXPECT_EQ(g.cell(3, lcMark), "-2");
}

TEST(LevellingReversal, EdgeCases) {
    {  // A stretch from row 1: the last row of the stretch keeps its own temperature.
        LevelGrid g = reversalGrid();
        ASSERT_TRUE(FcSeiSort(g, ctxOf(1, true, "0"), "1", "A", "1", "B"));
        EXPECT_EQ(g.cell(1, lcBench), "B");
        EXPECT_EQ(g.cell(1, lcTemp), "11");
        EXPECT_EQ(g.cell(3, lcBench), "A");
        EXPECT_EQ(g.cell(3, lcTemp), "13");
    }
    {  // Start and end on one benchmark: height and (row above 2) temperature cleared.
        LevelGrid g = reversalGrid();
        ASSERT_TRUE(FcSeiSort(g, ctxOf(3, false, "0"), "1", "C", "1", "C"));
        EXPECT_EQ(g.cell(5, lcBench), "C");
        EXPECT_EQ(g.cell(5, lcTemp), "");
        EXPECT_EQ(g.cell(5, lcHeight), "");
    }
    {  // An interval without a difference gets a zero in the height format.
        LevelGrid g = reversalGrid();
        g.set(4, lcHeight, "");
        ASSERT_TRUE(FcSeiSort(g, ctxOf(3, false, "0"), "1", "B", "1", "C"));
        EXPECT_EQ(g.cell(4, lcHeight), "0.000");
    }
    {  // Refusals leave the grid as it was.
        const LevelGrid before = reversalGrid();
        LevelGrid g = before;
        Message m;
        EXPECT_FALSE(took(FcSeiSort(g, ctxOf(1, true, "0"), "1 ", "B", "1", "D"), m));
        EXPECT_EQ(m.text, "異なる路線間での並び替えは出来ません");
        EXPECT_FALSE(FcSeiSort(g, ctxOf(1, true, "0"), "1", "D", "1", "B"));
        EXPECT_FALSE(FcSeiSort(g, ctxOf(1, true, "0"), "1", "X", "1", "D"));
        EXPECT_FALSE(FcSeiSort(g, ctxOf(1, true, "0"), "1", "B", "1", "X"));
        EXPECT_EQ(g.rows, before.rows);
    }
}

// ---- Entry pages and typing ----

struct HeightCase {
    std::string name, text;
    int tokyu;
    bool ok;
    std::string result;  // the 標高 cell, or the message
};

class EntryHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(EntryHeight, CheckedAndFormatted) {
    const HeightCase& c = GetParam();
    LevelGrid g = gridOf({P("1", "A", "5.0000")});
    std::string formatted;
    Message m;
    EXPECT_EQ(took(FcSeiSetHeight(g, 1, c.text, c.tokyu, formatted), m), c.ok);
    if (c.ok) EXPECT_EQ(g.cell(1, lcHeight), c.result);
    else {
        EXPECT_EQ(m.text, c.result);
        EXPECT_EQ(g.cell(1, lcHeight), "5.0000");
    }
}

INSTANTIATE_TEST_SUITE_P(Levelling, EntryHeight,
                         ::testing::Values(HeightCase{"negative_grade1", "-12.5", 1, true, "-12.5000"},
                                           HeightCase{"negative_grade3", "-12.5", 3, true, "-12.500"},
                                           HeightCase{"empty_blanks_the_height", "", 1, true, ""},
                                           HeightCase{"minus_inside", "12-5", 1, false, "-は先頭に入力してください"},
                                           HeightCase{"letter", "1a", 1, false, "0～9 . - 以外は入力できません"}),
                         testsupport::ByNameMember());

TEST(LevellingEntry, ForwardHeightGoesToTheLaterBackwardTwinOnly) {
    LevelGrid g = gridOf({P("1", "BM12B", "1.0000"), I("", "", "", ""), P("1", "BM12F"), I("", "", "", ""),
                          P("1", "BM12B"), I("", "", "", ""), P("1", "BM12B")});
    std::string formatted;
    ASSERT_TRUE(FcSeiSetHeight(g, 3, "7", 1, formatted));
    EXPECT_EQ(g.cell(3, lcHeight), "7.0000");
    EXPECT_EQ(g.cell(5, lcHeight), "7.0000");
    EXPECT_EQ(g.cell(7, lcHeight), "");
    EXPECT_EQ(g.cell(1, lcHeight), "1.0000");
}

TEST(LevellingEntry, WhichCellsTakeKeysAndWhichPagesEdit) {
    LevelGrid g = gridOf({P("1", "A"), I("2019/05/01", "1", "1", "1"), P("1", "B"), I("", "", "", ""), P("1", "C")});
    g.set(1, lcFlag, "True");
    g.set(5, lcFlag, "True");
    EXPECT_EQ(levelKeyLimit(g, 1, lcHeight, "0"), 10);
    EXPECT_EQ(levelKeyLimit(g, 3, lcHeight, "0"), 0);
    EXPECT_EQ(levelKeyLimit(g, 3, lcHeight, "3"), 10);
    EXPECT_EQ(levelKeyLimit(g, 2, lcHeight, "3"), 0);
    EXPECT_EQ(levelKeyLimit(g, 3, lcKen, "0"), 10);
    for (int c : {int(lcZu), int(lcSi), int(lcTyou), int(lcBenchShown)}) EXPECT_EQ(levelKeyLimit(g, 3, c, "0"), 20);
    EXPECT_EQ(levelKeyLimit(g, 2, lcZu, "0"), 0);
    EXPECT_EQ(levelKeyLimit(g, 3, lcBench, "0"), 0);
    EXPECT_TRUE(entryEditable(g, 3, 0, "0"));
    EXPECT_FALSE(entryEditable(g, 2, 0, "0"));
    EXPECT_FALSE(entryEditable(g, 3, 2, "0"));
    EXPECT_TRUE(entryEditable(g, 3, 2, "3"));
    EXPECT_TRUE(entryEditable(g, 5, 2, "0"));
}

// ---- Loading and saving against a job database ----

// One height-difference record.
struct Rec {
    std::string route, bench, date;
    double dist = 0, h1 = 0, h2 = 0;
    std::string temp = " ", setups = "0", rod = "1";
};

class LevellingDb : public fbtest::JobDbTest {
protected:
    void SetUp() override {
        JobDbTest::SetUp();
        addProject("P1", "1級");
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ComShiyouHyoushakuMeiMst",
                                              {"JobId", "使用標尺名_分類番号", "膨張係数", "膨張定数"},
                                              {{"A", "1", "0.5", "10"}});
    }
    void addProject(const std::string& jigyo, const std::string& grade) {
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"},
                                              {{"A", jigyo, grade}});
    }
    void addRecords(const std::string& jigyo, const std::string& kind, const std::vector<Rec>& recs) {
        std::vector<std::vector<vb::Variant>> rows;
        for (const Rec& r : recs)
            rows.push_back({++recno_, "A", jigyo, r.route, "1", "2", r.rod, r.date.empty() ? " " : r.date, r.bench,
                            r.dist, r.setups, r.h1, r.h2, r.temp, kind});
        ravo::test::ProgramFolder::insertRows(job.dbPath, "EditTextData",
                                              {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器",
                                               "使用標尺", "観測日", "水準点", "距離", "往復点数", "比高Ⅰ", "比高Ⅱ",
                                               "温度", "DataKubun"},
                                              rows);
    }
    // Load (and compute) the project's grid of a kind.
    LevelGrid load(const std::string& jigyo, const std::string& kind, LevelContext& ctx) {
        LevelGrid g;
        ctx.kind = kind;
        dao::Database db = open();
        Message m;
        const bool ok = kind == "1" ? took(FcSuijyun4AvrgFix(db, job, jigyo, ctx, g), m)
                                    : took(FcSuijyuntenOpen(db, job, jigyo, ctx, g), m);
        db.Close();
        EXPECT_TRUE(ok) << m.text;
        const bool computed = kind == "1" ? took(FcCalculateDataKbn1(g, ctx), m) : took(FcCalculate(g, ctx), m);
        EXPECT_TRUE(computed) << m.text;
        return g;
    }
    bool save(const std::string& jigyo, const std::string& kind, LevelGrid& g, const LevelContext& ctx,
              Messages* out = nullptr) {
        const Outcome saved = FcSuijyunSaveAll(job, jigyo, kind + ":", g, ctx);
        if (out) *out = saved.notices;
        return bool(saved);
    }
    // "SaveOrder|標石番号|..." of the stored rows of a route, in SaveOrder order.
    std::vector<std::string> stored(const std::string& cols, const std::string& where, const dao::Params& p) {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset("SELECT " + cols + " FROM KansokuSeikaData WHERE " + where +
                                                 " ORDER BY 事業番号,DataKubun,路線番号,SaveOrder",
                                             dao::dbOpenSnapshot, p);
        std::vector<std::string> out;
        while (!rs.IsEOF()) {
            std::string s;
            for (int c = 0; c < rs.Fields().Count(); ++c) {
                const vb::Variant v = rs.Fields(c).Value();
                s += (c ? "|" : "") + (v.isNull() ? std::string("<null>") : vb::CStr(v));
            }
            out.push_back(s);
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return out;
    }
    int recno_ = 0;
};

// Route 1: A → B → C; route 2 starts at C: C → D.
std::vector<Rec> twoRoutes() {
    return {{"1", "A", "2019/05/01", 100, 1.0, -1.0, "20", "10"},
            {"1", "B", "2019-05-02", 120, -0.1234, 0.1236, "22", "12"},
            {"1", "C", "", 0, 0, 0, " ", "0"},
            {"2", "C", "2019/05/03", 80, 0.25, -0.25, "-3", "8"},
            {"2", "D", "", 0, 0, 0, " ", "0"}};
}

TEST_F(LevellingDb, LoaderFillsPointAndIntervalRows) {
    addRecords("P1", "0", twoRoutes());
    LevelContext ctx = ctxOf(3, false, "0");
    LevelGrid g = load("P1", "0", ctx);
    // The project is grade 1 with temperatures, whatever the job's grade.
    EXPECT_EQ(ctx.tokyu, 1);
    EXPECT_TRUE(ctx.useTemperature);
    ASSERT_EQ(g.Rows(), 11);
    EXPECT_EQ(g.cell(1, lcFlag), "True");
    EXPECT_EQ(g.cell(3, lcFlag), "");
    EXPECT_EQ(g.cell(5, lcFlag), "True");  // last benchmark of route 1
    EXPECT_EQ(g.cell(7, lcFlag), "True");
    EXPECT_EQ(g.cell(9, lcFlag), "True");
    EXPECT_EQ(g.cell(1, lcHeight), "0");  // a route's first benchmark without stored height
    EXPECT_EQ(g.cell(5, lcHeight), "");
    EXPECT_EQ(g.cell(4, lcDate), "2019/05/02");
    EXPECT_EQ(g.cell(4, lcRun1), "-0.1234");
    EXPECT_EQ(g.cell(3, lcTemp), "22");
    EXPECT_EQ(g.cell(7, lcTemp), "-3");
    EXPECT_EQ(g.cell(3, lcExpansion), "0.5");
    EXPECT_EQ(g.cell(4, lcExpansion), "10");
    EXPECT_EQ(g.cell(3, lcBenchShown), "B");
    EXPECT_EQ(g.cell(6, lcSetups), "0");
    // A blank temperature stays blank (its interval is not observed here).
    EXPECT_EQ(g.cell(5, lcTemp), "");
}

TEST_F(LevellingDb, TwoRoutesCarryAtTheJunctionAndStoreRouteEndHeights) {
    addRecords("P1", "0", twoRoutes());
    LevelContext ctx = ctxOf(1, true, "0");
    LevelGrid g = load("P1", "0", ctx);
    std::string formatted;
    ASSERT_TRUE(FcSeiSetHeight(g, 1, "10", 1, formatted));
    ASSERT_TRUE(FcCalculate(g, ctx));
    // A → B: (1 + 1) / 2 = 1.0000 plus 1e-6 * ((20 - 20) * 0.5 + 10) * 1 * 1000 = 0.0 mm.
    EXPECT_EQ(g.cell(2, lcHeight), "1.0000");
    // B → C: m = 0.1235, correction 1e-6 * (2 * 0.5 + 10) * 0.1235 * 1000 = 0.0 mm.
    EXPECT_EQ(g.cell(4, lcHeight), "-0.1235");
    // C → D at -3 °C: 1e-6 * (-23 * 0.5 + 10) * 0.25 * 1000 = -0.000375 → -0.0 mm.
    EXPECT_EQ(g.cell(8, lcHeight), "0.2500");
    ASSERT_TRUE(save("P1", "0", g, ctx));
    // The junction point of route 2 took route 1's end height.
    EXPECT_EQ(g.cell(7, lcHeight), "10.8765");
    EXPECT_EQ(stored("路線番号,SaveOrder,標石番号,標高,中数,RosenEndDataFlg,観測年月日,変更Code",
                     "JobId = ? AND 事業番号 = ?", {"A", "P1"}),
              (std::vector<std::string>{"1|1|A|10.0000|1.0000|  |20190501|1",
                                        "1|2|B|<null>|-0.1235|  |20190502|<null>",
                                        "1|3|C|<null>|10.8765|-1|<null>|<null>",
                                        "2|1|C|10.8765|0.2500|  |20190503|1", "2|2|D|<null>|11.1265|-1|<null>|<null>"}));
}

// A route starting on a benchmark of an earlier route (not where the route before ended),
// without a typed height, starts from that benchmark's height as the earlier route's walk
// gives it; the save stores that height at its start, never 0. Worked by hand at 20 °C
// (corrections of 0.0 mm): A = 10 typed, B = 11, C = 11.5; D = B + 0.25 = 11.25. A short
// pair split over two routes (P → 2F ending route 1, P → 2B starting route 2) is averaged:
// legs 11.4000 and 11.4006, mean 11.4003 for both, and route 2 goes on from it (3 = 11.5003).
struct EarlierStartCase {
    const char* name;
    std::vector<Rec> records;
    std::vector<std::string> rows;  // 路線番号|SaveOrder|標石番号|標高|中数|RosenEndDataFlg
};
void PrintTo(const EarlierStartCase& c, std::ostream* os) { *os << c.name; }

class EarlierStart : public LevellingDb, public ::testing::WithParamInterface<EarlierStartCase> {};

TEST_P(EarlierStart, StartsFromTheEarlierRoutesHeight) {
    const EarlierStartCase& c = GetParam();
    addRecords("P1", "0", c.records);
    LevelContext ctx = ctxOf(1, true, "0");
    LevelGrid g = load("P1", "0", ctx);
    std::string formatted;
    ASSERT_TRUE(FcSeiSetHeight(g, 1, "10", 1, formatted));
    ASSERT_TRUE(FcCalculate(g, ctx));
    Messages notices;
    ASSERT_TRUE(save("P1", "0", g, ctx, &notices)) << (notices.empty() ? "" : notices.front().text);
    EXPECT_EQ(stored("路線番号,SaveOrder,標石番号,標高,中数,RosenEndDataFlg", "JobId = ? AND 事業番号 = ?", {"A", "P1"}),
              c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Levelling, EarlierStart,
    ::testing::Values(
        EarlierStartCase{"inside_the_earlier_route",
                         {{"1", "A", "2019/05/01", 100, 1.0, -1.0, "20", "10"},
                          {"1", "B", "2019/05/02", 100, 0.5, -0.5, "20", "10"},
                          {"1", "C", "", 0, 0, 0, " ", "0"},
                          {"2", "B", "2019/05/03", 80, 0.25, -0.25, "20", "8"},
                          {"2", "D", "", 0, 0, 0, " ", "0"}},
                         {"1|1|A|10.0000|1.0000|  ", "1|2|B|<null>|0.5000|  ", "1|3|C|<null>|11.5000|-1",
                          "2|1|B|11.0000|0.2500|  ", "2|2|D|<null>|11.2500|-1"}},
        EarlierStartCase{"short_pair_over_two_routes",
                         {{"1", "A", "2019/05/01", 100, 1.0, -1.0, "20", "10"},
                          {"1", "P", "2019/05/02", 50, 0.4, -0.4, "20", "5"},
                          {"1", "2F", "", 0, 0, 0, " ", "0"},
                          {"2", "P", "2019/05/03", 52, 0.4006, -0.4006, "20", "5"},
                          {"2", "2B", "2019/05/04", 60, 0.1, -0.1, "20", "6"},
                          {"2", "3", "", 0, 0, 0, " ", "0"}},
                         {"1|1|A|10.0000|1.0000|  ", "1|2|P|<null>|0.4000|  ", "1|3|2F|<null>|11.4003|-1",
                          "2|1|P|11.0000|0.4006|  ", "2|2|2B|<null>|0.1000|-3", "2|3|3|<null>|11.5003|-1"}}),
    testsupport::ByNameMember());

// A route starting where no earlier route and no typed height gives a height: the computation
// says so naming the route and the benchmark, and the save refuses, storing nothing.
TEST_F(LevellingDb, RouteStartWithoutAnyHeightIsRefused) {
    addRecords("P1", "0", {{"1", "A", "2019/05/01", 100, 1.0, -1.0, "20", "10"},
                           {"1", "B", "", 0, 0, 0, " ", "0"},
                           {"2", "Z", "2019/05/03", 80, 0.25, -0.25, "20", "8"},
                           {"2", "Y", "", 0, 0, 0, " ", "0"}});
    LevelContext ctx = ctxOf(1, true, "0");
    LevelGrid g = load("P1", "0", ctx);
    std::string formatted;
    ASSERT_TRUE(FcSeiSetHeight(g, 1, "10", 1, formatted));
    const Outcome computed = FcCalculate(g, ctx);
    ASSERT_TRUE(computed);
    ASSERT_EQ(computed.notices.size(), 1u);
    EXPECT_NE(computed.notices[0].text.find("路線番号 2 の Z"), std::string::npos) << computed.notices[0].text;
    EXPECT_EQ(computed.notices[0].icon, Icon::Exclamation);
    Messages notices;
    EXPECT_FALSE(save("P1", "0", g, ctx, &notices));
    ASSERT_FALSE(notices.empty());
    EXPECT_NE(notices.back().text.find("路線番号 2 の Z"), std::string::npos) << notices.back().text;
    EXPECT_TRUE(stored("標石番号", "JobId = ?", {"A"}).empty());
    // A height typed for Z lets it through.
    ASSERT_TRUE(FcSeiSetHeight(g, 5, "20", 1, formatted));
    ASSERT_TRUE(save("P1", "0", g, ctx));
    EXPECT_EQ(stored("標石番号,標高,中数", "JobId = ? AND 路線番号 = ?", {"A", "2"}),
              (std::vector<std::string>{"Z|20.0000|0.2500", "Y|<null>|20.2500"}));
}

// ---- Two heights the office gives for one benchmark ----

// Where one benchmark can take a height on two point rows: its grid rows (`end` the earlier row,
// `start` the later one) and the benchmark. Heights typed by hand on each layout.
struct ConflictPlace {
    std::string name, kind;
    std::vector<Rec> records;
    std::string bench, endRoute, startRoute;
    int end = 0, start = 0;
};

std::vector<ConflictPlace> conflictPlaces() {
    const Rec a{"1", "A", "2019/05/01", 100, 1.0, -1.0, "20", "10"};
    return {
        // Route 1 A → B → C; route 2 starts where it ends: C → D.
        {"plain_route_end",
         "0",
         {a, {"1", "B", "2019/05/02", 100, 0.5, -0.5, "20", "10"}, {"1", "C", "", 0, 0, 0, " ", "0"},
          {"2", "C", "2019/05/03", 80, 0.25, -0.25, "20", "8"}, {"2", "D", "", 0, 0, 0, " ", "0"}},
         "C", "1", "2", 5, 7},
        // Route 1 ends on a short pair P → 2F, P → 2B; route 2 goes on from 2B.
        {"short_pair_backward_benchmark",
         "0",
         {a, {"1", "P", "2019/05/02", 50, 0.4, -0.4, "20", "5"}, {"1", "2F", "", 0, 0, 0, " ", "0"},
          {"1", "P", "2019/05/03", 52, 0.4006, -0.4006, "20", "5"}, {"1", "2B", "", 0, 0, 0, " ", "0"},
          {"2", "2B", "2019/05/04", 60, 0.1, -0.1, "20", "6"}, {"2", "D", "", 0, 0, 0, " ", "0"}},
         "2B", "1", "2", 9, 11},
        // Route 1 ends on a long pair xF → X, xB → X; route 2 goes on from X.
        {"long_pair_benchmark",
         "0",
         {a, {"1", "xF", "2019/05/02", 100, 0.3, -0.3, "20", "10"}, {"1", "X", "", 0, 0, 0, " ", "0"},
          {"1", "xB", "2019/05/03", 100, 0.3004, -0.3004, "20", "10"}, {"1", "X", "", 0, 0, 0, " ", "0"},
          {"2", "X", "2019/05/04", 60, 0.1, -0.1, "20", "6"}, {"2", "D", "", 0, 0, 0, " ", "0"}},
         "X", "1", "2", 9, 11},
        // Route 3 starts on C, where route 1 ended (route 2 in between).
        {"earlier_routes_benchmark",
         "0",
         {a, {"1", "B", "2019/05/02", 100, 0.5, -0.5, "20", "10"}, {"1", "C", "", 0, 0, 0, " ", "0"},
          {"2", "C", "2019/05/03", 80, 0.25, -0.25, "20", "8"}, {"2", "D", "", 0, 0, 0, " ", "0"},
          {"3", "C", "2019/05/05", 70, 0.2, -0.2, "20", "7"}, {"3", "E", "", 0, 0, 0, " ", "0"}},
         "C", "1", "3", 5, 11},
        // Two round trips: route numbers "X 0123" and "Y 0123" are one route joined at C; the
        // route "Z 0456" starts on C as well.
        {"two_round_trips_joint",
         "1",
         {{"X 0123", "A", "2019/05/01", 100, 1.0, -1.0, "20", "10"}, {"X 0123", "C", "", 0, 0, 0, "20", "0"},
          {"Y 0123", "C", "2019/05/02", 30, 0.1, -0.1, "20", "3"}, {"Y 0123", "D", "", 0, 0, 0, "20", "0"},
          {"Z 0456", "C", "2019/05/03", 40, 0.2, -0.2, "20", "4"}, {"Z 0456", "E", "", 0, 0, 0, "20", "0"}},
         "C", "Y 0123", "Z 0456", 3, 7},
    };
}

// A place, with the height typed first on its earlier row or on its later one.
struct ConflictCase {
    std::string name;
    ConflictPlace place;
    bool endFirst = true;
};
void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

std::vector<ConflictCase> conflictCases() {
    std::vector<ConflictCase> out;
    for (const ConflictPlace& p : conflictPlaces())
        for (const bool endFirst : {true, false})
            out.push_back({p.name + (endFirst ? "_earlier_row_first" : "_later_row_first"), p, endFirst});
    return out;
}

class TwoGivenHeights : public LevellingDb, public ::testing::WithParamInterface<ConflictCase> {
protected:
    static bool conflictNamed(const Messages& ms) {
        for (const Message& m : ms)
            if (m.text.find("同じ水準点に異なる標高") != std::string::npos) return true;
        return false;
    }
    // The whole of the project's stored results and the display numbers.
    std::vector<std::string> everything() {
        std::vector<std::string> rows = stored("*", "JobId = ?", {"A"});
        rows.push_back("HyousekiNo " + std::to_string(count("HyousekiNo")));
        return rows;
    }
};

// One height typed (the other row carries it) saves without a word. The second, different
// height typed on the other row is named by the computation and refused by the save, naming
// the benchmark and both heights with their routes and rows: the stored rows stay as they were.
// Cleared again, the save stores what it stored before.
TEST_P(TwoGivenHeights, AreRefusedAtTheSaveUntilOneIsCleared) {
    const ConflictCase& c = GetParam();
    const ConflictPlace& p = c.place;
    addRecords("P1", p.kind, p.records);
    LevelContext ctx = ctxOf(1, true, p.kind);
    LevelGrid g = load("P1", p.kind, ctx);
    ASSERT_EQ(g.cell(p.end, lcBench), p.bench);
    ASSERT_EQ(g.cell(p.start, lcBench), p.bench);
    std::string formatted;
    ASSERT_TRUE(FcSeiSetHeight(g, 1, "10", 1, formatted));
    const int first = c.endFirst ? p.end : p.start, second = c.endFirst ? p.start : p.end;
    const std::string firstHeight = c.endFirst ? "11.3010" : "11.3005", secondHeight = c.endFirst ? "11.3005" : "11.3010";
    auto compute = [&] {
        const Outcome o = p.kind == "1" ? FcCalculateDataKbn1(g, ctx) : FcCalculate(g, ctx);
        EXPECT_TRUE(o);
        return o.notices;
    };
    ASSERT_TRUE(FcSeiSetHeight(g, first, firstHeight, 1, formatted));
    EXPECT_FALSE(conflictNamed(compute()));
    Messages ms;
    ASSERT_TRUE(save("P1", p.kind, g, ctx, &ms)) << (ms.empty() ? "" : ms.back().text);
    EXPECT_FALSE(conflictNamed(ms));
    const std::vector<std::string> before = everything();

    ASSERT_TRUE(FcSeiSetHeight(g, second, secondHeight, 1, formatted));
    const std::vector<std::string> parts{"水準点 " + p.bench + "：",
                                         "路線番号 " + p.endRoute + " 11.3010（" + std::to_string(p.end) + "行目）",
                                         "路線番号 " + p.startRoute + " 11.3005（" + std::to_string(p.start) + "行目）"};
    const Messages computed = compute();
    ASSERT_TRUE(conflictNamed(computed));
    for (const std::string& part : parts)
        EXPECT_NE(computed.front().text.find(part), std::string::npos) << part << "\n" << computed.front().text;
    EXPECT_FALSE(save("P1", p.kind, g, ctx, &ms));
    ASSERT_FALSE(ms.empty());
    const Message& refusal = ms.back();
    EXPECT_EQ(refusal.text.rfind("同じ水準点に異なる標高が入力されているため、保存できません。", 0), 0u) << refusal.text;
    for (const std::string& part : parts) EXPECT_NE(refusal.text.find(part), std::string::npos) << part << "\n" << refusal.text;
    EXPECT_EQ(everything(), before);

    // Cleared, the height typed first is the benchmark's one height again.
    ASSERT_TRUE(FcSeiSetHeight(g, second, "", 1, formatted));
    EXPECT_FALSE(conflictNamed(compute()));
    ASSERT_TRUE(save("P1", p.kind, g, ctx, &ms)) << (ms.empty() ? "" : ms.back().text);
    EXPECT_FALSE(conflictNamed(ms));
    EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(Levelling, TwoGivenHeights, ::testing::ValuesIn(conflictCases()), testsupport::ByNameMember());

// A height carried onto a row is not the office's: B typed 11.0009 inside route 1, route 2
// starting on B with no height typed, is levelled and saved without a word, in two-way and in
// one-way data.
TEST_F(LevellingDb, ACarriedHeightIsNeverOneOfTwoGivenHeights) {
    for (const std::string kind : {"0", "3"}) {
        SCOPED_TRACE(kind);
        addRecords("P" + kind, kind,
                   {{"1", "A", "2019/05/01", 100, 1.0, -1.0, "20", "10"},
                    {"1", "B", "2019/05/02", 100, 0.5, -0.5, "20", "10"},
                    {"1", "C", "", 0, 0, 0, " ", "0"},
                    {"2", "B", "2019/05/03", 80, 0.25, -0.25, "20", "8"},
                    {"2", "D", "", 0, 0, 0, " ", "0"}});
        addProject("P" + kind, "1級");
        LevelContext ctx = ctxOf(1, true, kind);
        LevelGrid g = load("P" + kind, kind, ctx);
        std::string formatted;
        ASSERT_TRUE(FcSeiSetHeight(g, 1, "10", 1, formatted));
        ASSERT_TRUE(FcSeiSetHeight(g, 3, "11.0009", 1, formatted));
        const Outcome computed = FcCalculate(g, ctx);
        ASSERT_TRUE(computed);
        EXPECT_TRUE(computed.notices.empty()) << computed.notices.front().text;
        EXPECT_TRUE(g.row(7).carried);
        Messages ms;
        EXPECT_TRUE(save("P" + kind, kind, g, ctx, &ms)) << (ms.empty() ? "" : ms.back().text);
        EXPECT_TRUE(ms.empty()) << ms.front().text;
        EXPECT_EQ(stored("標石番号,標高", "JobId = ? AND 事業番号 = ? AND 路線番号 = ?", {"A", "P" + kind, "2"}).at(0),
                  "B|" + std::string(g.cell(7, lcHeight)));
    }
}

// A short pair's forward and backward names are one benchmark: a height given for 2F where
// route 1 ends on it (written to 2B as well) and another typed over on 2B are two heights.
TEST_F(LevellingDb, APairsTwoNamesAreOneBenchmark) {
    addRecords("P1", "3", {{"1", "A", "2019/05/01", 100, 1.0, 0, "20", "10"},
                           {"1", "P", "2019/05/02", 50, 0.4, 0, "20", "5"},
                           {"1", "2F", "", 0, 0, 0, " ", "0"},
                           {"2", "P", "2019/05/03", 52, 0.4006, 0, "20", "5"},
                           {"2", "2B", "2019/05/04", 60, 0.1, 0, "20", "6"},
                           {"2", "3", "", 0, 0, 0, " ", "0"}});
    LevelContext ctx = ctxOf(1, true, "3");
    LevelGrid g = load("P1", "3", ctx);
    ASSERT_EQ(g.cell(5, lcBench), "2F");
    ASSERT_EQ(g.cell(9, lcBench), "2B");
    std::string formatted;
    ASSERT_TRUE(FcSeiSetHeight(g, 1, "10", 1, formatted));
    ASSERT_TRUE(FcSeiSetHeight(g, 5, "11.4010", 1, formatted));
    EXPECT_EQ(g.cell(9, lcHeight), "11.4010");
    ASSERT_TRUE(FcCalculate(g, ctx));
    Messages ms;
    ASSERT_TRUE(save("P1", "3", g, ctx, &ms)) << (ms.empty() ? "" : ms.back().text);
    const std::vector<std::string> before = stored("*", "JobId = ?", {"A"});
    ASSERT_TRUE(FcSeiSetHeight(g, 9, "11.4000", 1, formatted));
    EXPECT_FALSE(save("P1", "3", g, ctx, &ms));
    ASSERT_FALSE(ms.empty());
    for (const std::string part : {"水準点 2F・2B：", "路線番号 1 11.4010（5行目、2F）", "路線番号 2 11.4000（9行目、2B）"})
        EXPECT_NE(ms.back().text.find(part), std::string::npos) << part << "\n" << ms.back().text;
    EXPECT_EQ(stored("*", "JobId = ?", {"A"}), before);
}

TEST_F(LevellingDb, StoredColumnForms) {
    addRecords("P1", "0", {{"1", "A", "2019/05/01", 0.5, -0.1234, 0.1234, "20", "10"},
                           {"1", "B", "2019/05/02", 12, 0.5, -0.5, "-5", "3"},
                           {"1", "C", "", 0, 0, 0, " ", "0"}});
    LevelContext ctx = ctxOf(1, true, "0");
    LevelGrid g = load("P1", "0", ctx);
    g.set(1, lcBenchShown, "水準点一二三四五六七八九");  // 24 bytes in Shift-JIS
    g.set(1, lcZu, "NI-54-1234567");
    g.set(1, lcKen, "東京都");
    g.set(3, lcTyou, "町");
    g.set(4, lcRun2, "");  // a blank run leaves its columns as they were
    ASSERT_TRUE(save("P1", "0", g, ctx));
    EXPECT_EQ(stored("標石番号Dum,図,都道府県,郡市,町村,距離,往観側符号,往観側比高,復観側符号,復観側比高,温度符号,温度,"
                     "補正値,測点数,等級,DataKubun,使用標尺名_分類番号,観測者名_分類番号",
                     "JobId = ? AND 事業番号 = ?", {"A", "P1"}),
              (std::vector<std::string>{
                  "水準点一二三四五六七|NI-54-1234|東京都|<null>|<null>|.5|-|.1234| |.1234| |20|0.0|10|1|0|1|1",
                  "B|NI-54-1234|東京都|<null>|町|12| |.5|<null>|<null>|-|5|0.0|3|1|0|1|1",
                  "C|NI-54-1234|東京都|<null>|町|0|<null>|<null>|<null>|<null>| |0|<null>|0|1|0|1|1"}));
}

TEST_F(LevellingDb, SavedJobReopensToTheSameGrid) {
    for (const char* kind : {"0", "2", "4"}) addRecords("P1", kind, twoRoutes());
    addRecords("P1", "3", {{"7", "K1", "2019/06/01", 40, 0, -0.75, "18", "4"}, {"7", "K2", "", 0, 0, 0, " ", "0"}});
    for (const std::string kind : {"0", "2", "3", "4"}) {
        LevelContext ctx = ctxOf(1, true, kind);
        LevelGrid g = load("P1", kind, ctx);
        g.set(1, lcZu, "図1");
        g.set(1, lcKen, "県");
        g.set(1, lcBenchShown, "第一点");
        std::string formatted;
        ASSERT_TRUE(FcSeiSetHeight(g, 1, "3.5", 1, formatted));
        ASSERT_TRUE(FcCalculate(g, ctx));
        ASSERT_TRUE(save("P1", kind, g, ctx));
        LevelContext again = ctxOf(1, true, kind);
        const LevelGrid reopened = load("P1", kind, again);
        ASSERT_EQ(reopened.Rows(), g.Rows()) << kind;
        for (int r = 1; r < g.Rows(); ++r)
            for (int c = 0; c < LevelCols; ++c)
                if (c != lcZu && c != lcKen) {
                    EXPECT_EQ(reopened.cell(r, c), g.cell(r, c)) << kind << " " << r << "," << c;
                }
        EXPECT_EQ(reopened.cell(1, lcZu), "図1");
    }
    // The one-way run: run I blank reads run II with its sign reversed.
    EXPECT_EQ(stored("中数", "JobId = ? AND DataKubun = ? AND SaveOrder = 1", {"A", "3"}),
              std::vector<std::string>{"0.7500"});
}

TEST_F(LevellingDb, ResavePreservesRowsInPlaceAndCleansOnlyTheSavedProject) {
    addRecords("P1", "0", twoRoutes());
    LevelContext ctx = ctxOf(1, true, "0");
    LevelGrid g = load("P1", "0", ctx);
    ASSERT_TRUE(save("P1", "0", g, ctx));
    {
        dao::Database db = open();
        // The variation editor's columns on B (position 2 of route 1) and D.
        db.Execute("UPDATE KansokuSeikaData SET 前回標高 = '9.1', 変動量 = '3' WHERE 標石番号 IN ('B','D')");
        // Results of another project, and of a route of this project whose
        // height-difference rows are gone.
        db.Execute("INSERT INTO KansokuSeikaData (JobId,事業番号,路線番号,SaveOrder,DataKubun,標石番号) VALUES "
                   "('A','P2','1',1,'0','Z'),('A','P1','9',1,'0','Y'),('A','P1','9',2,'0','Y2')");
        db.Close();
    }
    // Route 2 loses D; route 1's position 2 now holds another benchmark.
    g = load("P1", "0", ctx);
    g.set(3, lcBench, "B2");
    g.rows.resize(9);
    g.set(7, lcBench, "C");
    ASSERT_TRUE(save("P1", "0", g, ctx));
    EXPECT_EQ(stored("路線番号,SaveOrder,標石番号,前回標高,RosenEndDataFlg", "JobId = ? AND 事業番号 = ?", {"A", "P1"}),
              (std::vector<std::string>{"1|1|A|<null>|  ", "1|2|B2|<null>|  ", "1|3|C|<null>|-1", "2|1|C|<null>|-1",
                                        "9|1|Y|<null>|<null>", "9|2|Y2|<null>|<null>"}));
    EXPECT_EQ(stored("標石番号", "事業番号 = ?", {"P2"}), std::vector<std::string>{"Z"});

    // Saved again unchanged, every row is found in place and keeps what the save does not write.
    {
        dao::Database db = open();
        db.Execute("UPDATE KansokuSeikaData SET 前回標高 = '8.0' WHERE 標石番号 = 'B2'");
        db.Close();
    }
    ASSERT_TRUE(save("P1", "0", g, ctx));
    EXPECT_EQ(stored("前回標高", "標石番号 = ?", {"B2"}), std::vector<std::string>{"8.0"});
}

TEST_F(LevellingDb, FailedSaveChangesNothing) {
    addRecords("P1", "0", twoRoutes());
    LevelContext ctx = ctxOf(1, true, "0");
    LevelGrid g = load("P1", "0", ctx);
    ASSERT_TRUE(save("P1", "0", g, ctx));
    const auto before = stored("*", "JobId = ?", {"A"});
    const long numbers = count("HyousekiNo");
    g.set(1, lcHeight, "5.0000");
    g.set(9, lcObserver, "12");  // longer than the column: the last row fails
    Messages ms;
    EXPECT_FALSE(save("P1", "0", g, ctx, &ms));
    ASSERT_FALSE(ms.empty());
    EXPECT_EQ(ms.back().title, "FcSuijyunSave2");
    EXPECT_EQ(stored("*", "JobId = ?", {"A"}), before);
    EXPECT_EQ(count("HyousekiNo"), numbers);

    LevelGrid empty;
    EXPECT_FALSE(save(" ", "0", empty, ctx, &ms));
    EXPECT_EQ(ms.back().text, "キー項目が入力されていません。");
    ms.clear();
    const Outcome unknownKind = FcSuijyunSaveAll(job, "P1", "", empty, ctx);
    EXPECT_FALSE(unknownKind);
    ms = unknownKind.notices;
    EXPECT_TRUE(ms.empty());
}

TEST_F(LevellingDb, PairMarksBecomeRouteMarkers) {
    // The long-layout pair: the computation marks the anchor rows, the save stores the
    // marks as route markers, and the route's last row is its end.
    LevelGrid g = gridOf({P("1", "xF", "0"), I("2019/05/01", "100", "0.5000", "-0.5000", "10"), P("1", "Q"),
                          I("2019/05/01", "90", "0.1000", "-0.1000", "9"), P("1", "xB"),
                          I("2019/05/02", "102", "0.5002", "-0.5002", "12"), P("1", "Q"), I("", "", "", "", "4"),
                          P("1", "Q")});
    const LevelContext ctx = ctxOf(1, true, "0");
    ASSERT_TRUE(FcCalculate(g, ctx));
    ASSERT_TRUE(save("P1", "0", g, ctx));
    EXPECT_EQ(stored("SaveOrder,標石番号,距離,RosenEndDataFlg", "JobId = ?", {"A"}),
              (std::vector<std::string>{"1|xF|100|  ", "2|Q|90|-2", "3|xB|102|  ", "4|Q|101|-2", "5|Q|0|-1"}));
}

TEST_F(LevellingDb, GridThatLoadedNothingSavesNoRow) {
    LevelContext ctx = ctxOf(1, true, "0");
    LevelGrid g = load("P1", "0", ctx);
    ASSERT_EQ(g.Rows(), 2);
    ASSERT_TRUE(save("P1", "0", g, ctx));
    EXPECT_EQ(count("KansokuSeikaData"), 0);
}

TEST_F(LevellingDb, SaveRecordsDisplayNumbers) {
    addRecords("P1", "0", twoRoutes());
    ravo::test::ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                                          {{"A", "b", "old"}, {"A", "X", "x"}});
    LevelContext ctx = ctxOf(1, true, "0");
    LevelGrid g = load("P1", "0", ctx);
    EXPECT_EQ(g.cell(3, lcBenchShown), "old");  // the companion number of a benchmark never saved
    g.set(3, lcBenchShown, "B-new");
    ASSERT_TRUE(save("P1", "0", g, ctx));
    EXPECT_EQ(column("SELECT 標石番号Dum FROM HyousekiNo WHERE 標石番号 = 'B'", "標石番号Dum"),
              std::vector<std::string>{"B-new"});
    EXPECT_EQ(column("SELECT 標石番号Dum FROM HyousekiNo WHERE 標石番号 = 'X'", "標石番号Dum"),
              std::vector<std::string>{"x"});
}

TEST_F(LevellingDb, TwoRoundTripsSaveByRouteKey) {
    // Kind 1: a benchmark's end record and the next interval from it share one row;
    // the route key "0123" (characters 3 to 6) spans two route numbers.
    addRecords("P1", "1", {{"X 0123", "A", "2019/05/01", 100, 1.0, -1.0002, "20", "10"},
                           {"X 0123", "B", "", 0, 0, 0, "20", "0"},
                           {"X 0123", "B", "2019/05/02", 50, -0.5, 0.5, "20", "5"},
                           {"X 0123", "C", "", 0, 0, 0, "20", "0"},
                           {"Y 0123", "C", "2019/05/03", 30, 0.1, -0.1, "20", "3"},
                           {"Y 0123", "D", "", 0, 0, 0, "20", "0"}});
    LevelContext ctx = ctxOf(1, true, "1");
    LevelGrid g = load("P1", "1", ctx);
    ASSERT_EQ(g.Rows(), 9);
    EXPECT_EQ(g.cell(2, lcHeight), "1.0001");
    EXPECT_EQ(g.cell(4, lcHeight), "-0.5000");
    EXPECT_EQ(g.cell(4, lcDist), "50");
    EXPECT_EQ(g.cell(3, lcFlag), "");
    EXPECT_EQ(g.cell(5, lcFlag), "True");
    EXPECT_EQ(g.cell(5, lcRosen), "Y 0123");
    std::string formatted;
    ASSERT_TRUE(FcSeiSetHeight(g, 1, "2", 1, formatted));
    ASSERT_TRUE(save("P1", "1", g, ctx));
    EXPECT_EQ(stored("路線番号,SaveOrder,標石番号,中数,RosenEndDataFlg,変更Code,変更名", "JobId = ? AND DataKubun = ?",
                     {"A", "1"}),
              (std::vector<std::string>{"X 0123|1|A|1.0001|  |1|0", "X 0123|2|B|-0.5000|  |<null>|<null>",
                                        "Y 0123|3|C|0.1000|  |<null>|<null>", "Y 0123|4|D|2.6001|-1|<null>|<null>"}));
    LevelContext again = ctxOf(1, true, "1");
    EXPECT_EQ(load("P1", "1", again).rows, g.rows);
}

TEST_F(LevellingDb, ResultsTableKeepsItsColumnsInOrder) {
    const std::vector<std::string> expected = {
        "JobId",      "事業番号",   "路線番号",         "SaveOrder",          "DataKubun",          "図",
        "都道府県",   "郡市",       "町村",             "等級",               "標石番号",           "標石番号Dum",
        "測点数",     "年号",       "観測年月日",       "観測者名_分類番号", "使用機械名_分類番号", "使用標尺名_分類番号",
        "距離",       "往観側符号", "往観側比高",       "復観側符号",         "復観側比高",         "温度符号",
        "温度",       "標高",       "中数",             "補正値",             "前回標高",           "前回観測日",
        "前回中数",   "移転量",     "変動量",           "新旧区分",           "始終点Code",         "年号Code",
        "年号漢字",   "変更Code",   "変更名",           "平均温度符号",       "平均温度",           "RosenEndDataFlg",
        "標高区分"};
    dao::Database db = open();
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM KansokuSeikaData", dao::dbOpenSnapshot);
    std::vector<std::string> names;
    for (int c = 0; c < rs.Fields().Count(); ++c) names.push_back(rs.Fields(c).Name());
    rs.Close();
    db.Close();
    EXPECT_EQ(names, expected);
}

// ---- Cell readings and texts: the quick paths give the runtime's values ----

// The value of f, or the number of the error it raises.
struct Outcome {
    double value = 0;
    long error = -1;
    bool operator==(const Outcome& o) const {
        return error == o.error && std::memcmp(&value, &o.value, sizeof value) == 0;  // -0 differs from 0
    }
};
Outcome outcome(const std::function<double()>& f) {
    try {
        return {f(), -1};
    } catch (const vb::Error& e) {
        return {0, e.Number};
    }
}

TEST(LevellingCells, ReadingsAndShortFormsAgreeWithTheRuntime) {
    const std::vector<std::string> cells = {
        "0.1234", "-0.1235", "12", "-0", "0", "0.0000", "-0.0000", ".5", "5.", "-.5", "007.50", "+5", "1,234", " 12 ",
        "12 ", "1e3", "1.5E-05", "&H10", "(5)", "abc", "", "   ", "-", ".", "1.2.3", "12a", "１２", "99999999999999999999",
        "0.1000000000000000055511151231257827", std::string(400, '9'), "0." + std::string(400, '0') + "1",
        "144.49999999999997", "-9.99995"};
    for (const std::string& c : cells) {
        SCOPED_TRACE("cell '" + c + "'");
        EXPECT_EQ(outcome([&] { return lv::val(c); }), outcome([&] { return vb::Val(std::string_view(c)); }));
        EXPECT_EQ(outcome([&] { return lv::cellNumber(c); }), outcome([&] {
                      return lv::blank(c) ? 0.0 : vb::CDbl(vb::Variant(c));
                  }));
        std::string shortText, expected;
        long shortError = -1, expectedError = -1;
        try {
            shortText = shortNumberText(c);
        } catch (const vb::Error& e) {
            shortError = e.Number;
        }
        try {
            expected = vb::Str(vb::Variant(vb::Val(std::string_view(c))));
            if (!expected.empty() && expected[0] == ' ') expected.erase(0, 1);
        } catch (const vb::Error& e) {
            expectedError = e.Number;
        }
        EXPECT_EQ(shortText, expected);
        EXPECT_EQ(shortError, expectedError);
        if (expectedError < 0) {
            EXPECT_EQ(signOf(c), vb::Val(std::string_view(c)) < 0 ? "-" : " ");
        }
    }
}

TEST(LevellingCells, FixedPatternTextsAreFormatsTexts) {
    const std::vector<double> values = {0,       -0.0,         0.00005,          -0.00005,          0.00004999,
                                        0.12345, -0.12345,     1234.56785,       9.99995,           -9.99995,
                                        0.05,    -0.05,        144.49999999999997, 1.0000500000000001, 123456789012.3456,
                                        1e15,    1e-7,         2.5,              -2.5,              99999.99995};
    const std::vector<std::string> patterns = {"###0.0000", "###0.000", "#0.0", "#0", "##0", "0.0000", "####0.####"};
    for (const std::string& p : patterns)
        for (double v : values) {
            SCOPED_TRACE(p + " of " + vb::numberToText(v));
            EXPECT_EQ(lv::fmt(v, p), vb::Format(vb::Variant(v), p));
        }
}

TEST(LevellingCells, AsciiDisplayNumbersAreCutAtTheirByteLimit) {
    EXPECT_EQ(cutSjisBytes("ABCDEFGHIJKLMNOPQRST", 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(cutSjisBytes("ABCDEFGHIJKLMNOPQRSTU", 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(cutSjisBytes("ABCDEFGHIJKLMNOPQRS水", 20), "ABCDEFGHIJKLMNOPQRS");
}

}  // namespace

// A rod figure the master stored as a text that is no number (an earlier build stored "1-2")
// stops the computation naming the rod and the master, titled as the computation.
TEST(LevellingRodFigures, AFigureThatIsNoNumberNamesTheRodAndItsMaster) {
    struct Case {
        const char* coef;
        const char* constant;
        const char* figure;
        const char* text;
    } cases[] = {{"1-2", "0", "膨張係数", "1-2"}, {"0.6", "1-2", "膨張定数", "1-2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        LevelRow a = P("1", "A", "0", "20", c.coef);
        a.set(lcRod, "5");
        LevelGrid g = gridOf({a, I("2019/05/01", "100", "1.0000", "-1.0000", "10", c.constant), P("1", "B")});
        const auto o = FcCalculate(g, ctxOf(1, true, "0"));
        ASSERT_FALSE(o);
        ASSERT_EQ(o.notices.size(), 1u);
        EXPECT_EQ(o.notices[0].text, std::string("使用標尺 5 の") + c.figure + "「" + c.text +
                                         "」が数値ではありません。\rコメントマスタの使用標尺名で直してから計算してください。");
        EXPECT_EQ(o.notices[0].title, "FcCalculate");
    }
}

// The levelling's refusals carry the program's title, as its other messages do (an empty title
// is the program's name): a missing temperature, and a route whose start has no height, found
// by the computation and again by the save. A failure of a procedure keeps the procedure's.
TEST_F(LevellingDb, RefusalsAreTitledWithTheProgram) {
    Message m;
    LevelGrid cold = gridOf({P("1", "A", "0", "18"), I("2019/05/01", "100", "1.0000", "-1.0000"), P("1", "B", "", ""),
                             I("2019/05/01", "100", "1.0000", "-1.0000"), P("1", "C", "", ""), I("", "", "", "")});
    EXPECT_FALSE(took(FcCalculate(cold, ctxOf(2, true, "0")), m));
    EXPECT_NE(m.text.find("温度"), std::string::npos) << m.text;
    EXPECT_EQ(m.title, "");
    EXPECT_EQ(m.icon, Icon::Exclamation);

    // Route 2 starts at X, which no route before reaches and which has no height.
    addRecords("P1", "0", {{"1", "A", "2019/05/01", 100, 1.0, -1.0, "20", "10"},
                           {"1", "B", "", 0, 0, 0, " ", "0"},
                           {"2", "X", "2019/05/03", 80, 0.25, -0.25, "-3", "8"},
                           {"2", "Y", "", 0, 0, 0, " ", "0"}});
    LevelContext ctx = ctxOf(1, true, "0");
    ctx.kind = "0";
    LevelGrid g;
    {
        dao::Database db = open();
        ASSERT_TRUE(took(FcSuijyuntenOpen(db, job, "P1", ctx, g), m)) << m.text;
        db.Close();
    }
    const Common::Outcome computed = FcCalculate(g, ctx);
    ASSERT_EQ(computed.notices.size(), 1u);
    EXPECT_NE(computed.notices[0].text.find("始点の標高が決まらない"), std::string::npos) << computed.notices[0].text;
    EXPECT_EQ(computed.notices[0].title, "");
    Messages ms;
    EXPECT_FALSE(save("P1", "0", g, ctx, &ms));
    ASSERT_FALSE(ms.empty());
    EXPECT_NE(ms.back().text.find("始点の標高が決まらない"), std::string::npos) << ms.back().text;
    EXPECT_EQ(ms.back().title, "");
}
