// The variation editor's core: the computation on hand-made grids (the worked example,
// previous heights carried down a route, broken chains, route keys of two-round-trip
// data), the entries of previous values and relocation amounts, and the loaders and the
// save against a job database (forward/backward pairs, relocated and new benchmarks).

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/Variation.h"
#include "fieldbook/core/VariationText.h"
#include "support/CaseNames.h"
#include "vb/Conversion.h"
#include "vb/Format.h"

#include <cmath>
#include <random>

using namespace fieldbook;
using ravo::test::took;

namespace {

// A point row: route, benchmark, date of the interval below, height, previous height,
// relocation amount.
VarRow Pt(const std::string& route, const std::string& bench, const std::string& date, const std::string& height,
          const std::string& prev, const std::string& reloc = "", const std::string& start = "") {
    VarRow r{};
    r[vcStart] = start;
    r[vcRosen] = route;
    r[vcBench] = bench;
    r[vcDate] = date;
    r[vcHeight] = height;
    r[vcPrevHeight] = prev;
    r[vcRelocation] = reloc;
    return r;
}

// An interval row: mean difference and previous mean difference.
VarRow Iv(const std::string& mean = "", const std::string& prevMean = "") {
    VarRow r{};
    r[vcHeight] = mean;
    r[vcPrevHeight] = prevMean;
    return r;
}

VarGrid gridOf(const std::vector<VarRow>& rows) {
    VarGrid g;
    g.rows.resize(1);
    for (const VarRow& r : rows) g.rows.push_back(r);
    return g;
}

// ---- The variation of one benchmark: the worked example and its neighbours ----

struct VariationCase {
    std::string name;
    int tokyu;
    std::string height, prev, reloc;
    std::string variation;
};

class OneBenchmark : public ::testing::TestWithParam<VariationCase> {};

TEST_P(OneBenchmark, Variation) {
    const VariationCase& c = GetParam();
    VarGrid g = gridOf({Pt("R1", "BM1", "", c.height, c.prev, c.reloc, "True"), Iv()});
    Message m;
    ASSERT_TRUE(took(Fnc_Calculate(g, variationContext(c.tokyu, "0")), m)) << m.text;
    EXPECT_EQ(g.cell(1, vcVariation), c.variation);
    EXPECT_EQ(g.cell(1, vcPrevHeight), c.prev);
}

INSTANTIATE_TEST_SUITE_P(
    Variation, OneBenchmark,
    ::testing::Values(VariationCase{"worked_example_relocated", 1, "12.3456", "12.3401", "0.0020", "3.5"},
                      VariationCase{"worked_example_no_relocation", 1, "12.3456", "12.3401", "", "5.5"},
                      VariationCase{"grade2_whole_mm", 2, "12.346", "12.340", "", "6"},
                      VariationCase{"negative", 1, "10.0000", "10.0100", "", "-10.0"},
                      // No previous height: no variation, not the height times 1000.
                      VariationCase{"no_previous_height", 1, "12.3456", "", "0.0020", ""}),
    testsupport::ByNameMember());

// ---- The chain of previous heights ----

TEST(VariationChain, CarriesPreviousHeightsDownARouteAndKeepsTypedValuesWhereTheChainBreaks) {
    VarGrid g = gridOf({
        Pt("R1", "A", "2026/11/01", "100.0000", "100.0100", "", "True"), Iv("1.2345", "1.2300"),
        Pt("R1", "B", "2026/11/02", "101.2345", "999.9999"), Iv("-0.5000", ""),     // overwritten; no mean below
        Pt("R1", "C", "2026/11/03", "100.7345", "100.7000"), Iv("0.1000", "0.1000"), // typed: kept
        Pt("R1", "D", "", "100.8345", ""), Iv(),
        // A route starting where the last one ended takes over that benchmark's text.
        Pt("R2", "D", "2026/11/04", "100.8345", "55.0000", "", "True"), Iv("1.0000", "1.0000"),
        Pt("R2", "E", "", "101.8345", ""), Iv(),
    });
    ASSERT_TRUE(Fnc_Calculate(g, variationContext(1, "0")));
    const std::vector<std::pair<std::string, std::string>> want = {
        {"100.0100", "-10.0"}, {"101.2400", "-5.5"}, {"100.7000", "34.5"},
        {"100.8000", "34.5"},  {"100.8000", "34.5"}, {"101.8000", "34.5"}};
    for (std::size_t k = 0; k < want.size(); ++k) {
        const int r = 1 + 2 * static_cast<int>(k);
        EXPECT_EQ(g.cell(r, vcPrevHeight), want[k].first) << "row " << r;
        EXPECT_EQ(g.cell(r, vcVariation), want[k].second) << "row " << r;
    }
}

// Breaks made by unobserved intervals (section ends, no date below the point) inside a route:
// the benchmark after one keeps its typed previous height (C), takes the previous height of the
// same benchmark met before in the route (B again), or of its forward twin (7B after 7F), and
// otherwise stays blank rather than carrying the height before the break (K); the chain goes on
// from each (7F = 50 + 0.5, E = 101.24 + 0.1, G = 50.5 + 0.2).
TEST(VariationChain, BreaksAtSectionEndsTakeTypedOrEarlierPreviousHeights) {
    VarGrid g = gridOf({
        Pt("R1", "A", "2026/11/01", "100.0000", "100.0100", "", "True"), Iv("1.2345", "1.2300"),
        Pt("R1", "B", "", "101.2345", "999.9999"), Iv(),
        Pt("R1", "C", "2026/11/02", "101.0000", "50.0000"), Iv("0.5000", "0.5000"),
        Pt("R1", "7F", "", "101.5000", ""), Iv(),
        Pt("R1", "B", "2026/11/03", "101.2345", ""), Iv("0.1000", "0.1000"),
        Pt("R1", "E", "", "101.3345", ""), Iv(),
        Pt("R1", "K", "", "102.0000", ""), Iv(),
        Pt("R1", "7B", "2026/11/04", "101.5000", ""), Iv("0.2000", "0.2000"),
        Pt("R1", "G", "", "101.7000", ""), Iv(),
    });
    ASSERT_TRUE(Fnc_Calculate(g, variationContext(1, "0")));
    const std::vector<std::string> want = {"100.0100", "101.2400", "50.0000", "50.5000", "101.2400",
                                           "101.3400", "",         "50.5000", "50.7000"};
    for (std::size_t k = 0; k < want.size(); ++k) {
        const int r = 1 + 2 * static_cast<int>(k);
        EXPECT_EQ(g.cell(r, vcPrevHeight), want[k]) << "row " << r << " " << g.cell(r, vcBench);
    }
    EXPECT_EQ(g.cell(13, vcVariation), "");
    EXPECT_EQ(g.cell(5, vcVariation), "51000.0");
}

TEST(VariationChain, BlankCellAfterABrokenChainStaysBlankWithoutVariation) {
    VarGrid g = gridOf({Pt("R1", "A", "2026/11/01", "10.0000", "10.0000", "", "True"), Iv("1.0000", ""),
                        Pt("R1", "B", "", "11.0000", ""), Iv()});
    ASSERT_TRUE(Fnc_Calculate(g, variationContext(1, "0")));
    EXPECT_EQ(g.cell(3, vcPrevHeight), "");
    EXPECT_EQ(g.cell(3, vcVariation), "");
}

// Kind "1" takes characters 3 to 6 as the route; the other kinds the whole number.
TEST(VariationChain, RouteKeyOfTwoRoundTripData) {
    const std::vector<VarRow> rows = {Pt("AB0001CD", "K1", "2026/11/01", "20.0000", "20.0010", "", "True"),
                                      Iv("1.0000", "1.0000"), Pt("XY0001ZZ", "K2", "", "21.0000", "7.0000"), Iv()};
    VarGrid kind1 = gridOf(rows), kind0 = gridOf(rows);
    ASSERT_TRUE(Fnc_Calculate(kind1, variationContext(1, "1")));
    ASSERT_TRUE(Fnc_Calculate(kind0, variationContext(1, "0")));
    EXPECT_EQ(kind1.cell(3, vcPrevHeight), "21.0010");
    EXPECT_EQ(kind0.cell(3, vcPrevHeight), "7.0000");
}

TEST(VariationChain, EmptyGridIsReportedNotComputed) {
    VarGrid g;
    Message m;
    EXPECT_FALSE(took(Fnc_Calculate(g, variationContext(1, "0")), m));
    EXPECT_EQ(m.title, "Fnc_Calculate");
    EXPECT_EQ(m.icon, Icon::Critical);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.rows[0][1], "路線番号");
    EXPECT_EQ(g.rows[0][12], "SaveOrder");
    EXPECT_EQ(g.rows[0][13], "");
}

// ---- Entries ----

struct EntryCase {
    std::string name;
    std::string text;
    std::string refusal;  // empty: accepted
};

class Entry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entry, PreviousHeightAndRelocationPassTheNumericCheck) {
    const EntryCase& c = GetParam();
    const VarContext ctx = variationContext(1, "0");
    const VarGrid start = gridOf({Pt("R1", "A", "", "12.3456", "12.3401", "0.0020", "True"), Iv()});
    VarGrid g = start;
    std::string formatted;
    Message m;
    EXPECT_EQ(took(setPreviousHeight(g, ctx, 1, c.text, formatted), m), c.refusal.empty());
    VarGrid h = start;
    Message m2;
    EXPECT_EQ(took(setRelocation(h, ctx, 1, c.text), m2), c.refusal.empty());
    if (!c.refusal.empty()) {
        EXPECT_EQ(m.text, c.refusal);
        EXPECT_EQ(m2.text, c.refusal);
        EXPECT_EQ(g.rows, start.rows);
        EXPECT_EQ(h.rows, start.rows);
    } else {
        EXPECT_EQ(h.cell(1, vcRelocation), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Variation, Entry,
                         ::testing::Values(EntryCase{"negative", "-12.5", ""}, EntryCase{"empty", "", ""},
                                           EntryCase{"minus_inside", "1-2.5", "-は先頭に入力してください"},
                                           EntryCase{"comma", "12,5", "0～9 . - 以外は入力できません"},
                                           // Two decimal points are no number: refused rather than read as 1.2.
                                           EntryCase{"two_points", "1.2.3", "0～9 . - 以外は入力できません"}),
                         testsupport::ByNameMember());

// The Enter check of the grids (the variation grid's previous heights, previous means and
// relocation amounts, the levelling grid's typed height) accepts a number holding any digit:
// for each digit d the texts d, -d, 1d, d.5 and -0.d are taken, and the cell reads back the
// value typed.
TEST(VariationEntry, EnterCheckTakesEveryDigit) {
    const VarContext ctx = variationContext(1, "0");
    const VarGrid start = gridOf({Pt("R1", "A", "2026/11/01", "12.3456", "12.3401", "", "True"), Iv("1.0000", "1.0000"),
                                  Pt("R1", "B", "", "13.3456", ""), Iv()});
    for (char d = '0'; d <= '9'; ++d) {
        const std::string digit(1, d);
        for (const std::string& text : {digit, "-" + digit, "1" + digit, digit + ".5", "-0." + digit}) {
            SCOPED_TRACE("\"" + text + "\"");
            const double typed = std::stod(text);
            EXPECT_TRUE(numberCheck(text));
            for (const auto& [row, col] : {std::pair{1, int(vcPrevHeight)}, std::pair{2, int(vcPrevHeight)},
                                           std::pair{1, int(vcRelocation)}, std::pair{3, int(vcRelocation)}}) {
                VarGrid g = start;
                Message m;
                ASSERT_TRUE(took(enterVariationCell(g, ctx, row, col, text), m)) << row << "," << col << " " << m.text;
                const std::string& cell = col == vcPrevHeight && row == 2 ? g.intervalDifference(row, col) : g.cell(row, col);
                EXPECT_DOUBLE_EQ(vb::Val(cell), typed) << row << "," << col << " " << cell;
            }
            LevelGrid level;
            level.moveRow(2);
            level.set(1, lcBench, "A");
            std::string formatted;
            Message m;
            ASSERT_TRUE(took(FcSeiSetHeight(level, 1, text, 1, formatted), m)) << m.text;
            EXPECT_DOUBLE_EQ(vb::Val(level.cell(1, lcHeight)), typed) << formatted;
        }
    }
}

TEST(VariationEntry, PreviousHeightIsFormattedAndRecomputesTheRoute) {
    VarGrid g = gridOf({Pt("R1", "A", "2026/11/01", "10.0000", "", "", "True"), Iv("1.0000", "1.0000"),
                        Pt("R1", "B", "", "11.0000", ""), Iv()});
    std::string formatted;
    ASSERT_TRUE(setPreviousHeight(g, variationContext(1, "0"), 1, "9.99", formatted));
    EXPECT_EQ(formatted, "9.9900");
    EXPECT_EQ(g.cell(3, vcPrevHeight), "10.9900");
    EXPECT_EQ(g.cell(3, vcVariation), "10.0");
    // An empty entry empties the previous height, and the variation goes with it.
    ASSERT_TRUE(setPreviousHeight(g, variationContext(1, "0"), 1, "", formatted));
    EXPECT_EQ(g.cell(1, vcVariation), "");
    // An interval row is no place for a previous height.
    EXPECT_FALSE(setPreviousHeight(g, variationContext(1, "0"), 2, "1", formatted));
}

TEST(VariationEntry, RelocationChangesThatRowAlone) {
    VarGrid g = gridOf({Pt("R1", "A", "2026/11/01", "10.0000", "10.0000", "", "True"), Iv("1.0000", "1.0000"),
                        Pt("R1", "B", "", "11.0050", "11.0000"), Iv()});
    ASSERT_TRUE(Fnc_Calculate(g, variationContext(1, "0")));
    ASSERT_TRUE(setRelocation(g, variationContext(1, "0"), 3, "0.0020"));
    EXPECT_EQ(g.cell(3, vcVariation), "3.0");
    EXPECT_EQ(g.cell(1, vcVariation), "0.0");
}

struct DateCase {
    std::string name, date;
    bool ok;
    std::string kept;  // the date the grid keeps, yyyy/mm/dd
};
class PreviousDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(PreviousDate, CheckedBeforeTheMeanIsWritten) {
    const DateCase& c = GetParam();
    for (const std::string kind : {"0", "2"}) {
        VarGrid g = gridOf({Pt("R1", "A", "2026/11/01", "10.0000", "10.0000", "", "True"), Iv("1.0000", ""),
                            Pt("R1", "B", "", "11.0000", ""), Iv()});
        Message m;
        EXPECT_EQ(took(setPreviousMean(g, variationContext(1, kind), 2, c.date, "0.998"), m), c.ok) << kind;
        EXPECT_EQ(g.cell(2, vcPrevHeight), c.ok ? "0.9980" : "") << kind;
        // Kinds "1" and "2" check the date but keep it off the grid.
        EXPECT_EQ(g.cell(1, vcPrevDate), c.ok && kind == "0" ? c.kept : "") << kind;
        if (c.ok) EXPECT_EQ(g.cell(3, vcPrevHeight), "10.9980") << kind;
        else EXPECT_EQ(m.text, "前回観測日を正しく入力してください") << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Variation, PreviousDate,
                         ::testing::Values(DateCase{"full", "2020/03/31", true, "2020/03/31"},
                                           DateCase{"empty", "", true, ""},
                                           DateCase{"leap_day", "2020/02/29", true, "2020/02/29"},
                                           // Every written form of a day is taken as that day.
                                           DateCase{"one_digit_month", "2020/3/31", true, "2020/03/31"},
                                           DateCase{"dashes", "2020-03-31", true, "2020/03/31"},
                                           DateCase{"era", "令和2年3月31日", true, "2020/03/31"},
                                           DateCase{"no_such_day", "2021/02/29", false, ""},
                                           DateCase{"two_digit_year", "20/03/31", false, ""}),
                         testsupport::ByNameMember());

TEST(VariationEntry, KeyLimitsGoByRowNumberNotByTheBenchmarkCell) {
    // A point row without a benchmark number is still a point row.
    const VarGrid g = gridOf({Pt("R1", "A", "2026/11/01", "1", "1", "", "True"), Iv("1", "1"),
                              Pt("R1", "", "2026/11/02", "", ""), Iv("1", "1"), Pt("R1", "C", "", "", ""), Iv()});
    EXPECT_EQ(variationKeyLimit(g, 1, vcPrevHeight), 10);
    EXPECT_EQ(variationKeyLimit(g, 2, vcPrevHeight), 10);
    EXPECT_EQ(variationKeyLimit(g, 3, vcPrevHeight), 0);
    EXPECT_EQ(variationKeyLimit(g, 3, vcRelocation), 8);
    EXPECT_EQ(variationKeyLimit(g, 4, vcRelocation), 0);
    EXPECT_EQ(variationKeyLimit(g, 1, vcHeight), 0);

    VarGrid e = g;
    Message m;
    EXPECT_FALSE(took(enterVariationCell(e, variationContext(1, "0"), 3, vcRelocation, "1x"), m));
    EXPECT_EQ(m.text, "0～9 . - 以外は入力できません");
    ASSERT_TRUE(enterVariationCell(e, variationContext(1, "0"), 2, vcPrevHeight, "2.5"));
    EXPECT_EQ(e.cell(2, vcPrevHeight), "2.5000");
}

TEST(VariationEntry, DetailOfTheCurrentRowByTab) {
    const VarGrid g = gridOf({Pt("R1", "A", "2026/11/01", "1", "1.0000", "0.0020", "True"), Iv("1", "0.5000"),
                              Pt("R1", "", "2026/11/02", "", ""), Iv("1", "0.7000"), Pt("R1", "C", "", "", ""), Iv()});
    VarGrid withDate = g;
    withDate.cell(3, vcPrevDate) = "2020/03/31";
    struct Case {
        std::string kind;
        int row, tab;
        bool enabled;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"0", 1, 0, true, "1.0000"},      {"0", 2, 0, false, ""},  // interval row: no previous height
        {"0", 3, 0, false, ""},           // point row without a benchmark number
        {"0", 2, 1, false, ""},           // the benchmark below has no number
        {"0", 4, 1, true, "0.7000"},      {"2", 4, 1, true, "0.7000"}, {"0", 1, 1, false, ""},
        {"0", 1, 2, true, "0.0020"},      {"0", 3, 2, false, ""},  {"0", 6, 2, false, ""},  // last row
    };
    for (const Case& c : cases) {
        const VarDetail d = Fnc_HendoShowDetail(withDate, c.kind, c.row, c.tab);
        EXPECT_EQ(d.enabled, c.enabled) << c.kind << " row " << c.row << " tab " << c.tab;
        const std::string shown = c.tab == 0 ? d.height : c.tab == 1 ? d.mean : d.relocation;
        EXPECT_EQ(shown, c.shown) << c.kind << " row " << c.row << " tab " << c.tab;
    }
    EXPECT_EQ(Fnc_HendoShowDetail(withDate, "0", 4, 1).date, "2020/03/31");
    EXPECT_EQ(Fnc_HendoShowDetail(withDate, "2", 4, 1).date, "");
}

// ---- Against a job database ----

struct Stored {
    std::string route;
    int order;
    std::string bench;  // "" stored as Null
    std::string height, date, mean, prevHeight, prevMean;
    std::string end = "  ";
    std::string run1 = "", run1Sign = " ", run2 = "", run2Sign = " ";
};

class VariationDb : public fbtest::JobDbTest {
protected:
    static vb::Variant val(const std::string& s) { return s.empty() ? vb::Variant::null() : vb::Variant(s); }

    void store(const std::string& jigyo, const std::string& kind, const std::vector<Stored>& rows) {
        dao::Database db = open();
        for (const Stored& s : rows)
            db.Execute("INSERT INTO KansokuSeikaData (JobId,事業番号,路線番号,SaveOrder,DataKubun,図,等級,標石番号,標高,"
                       "観測年月日,中数,前回標高,前回中数,RosenEndDataFlg,往観側比高,往観側符号,復観側比高,復観側符号,"
                       "温度符号,温度,補正値) VALUES (?,?,?,?,?,'Z1','1',?,?,?,?,?,?,?,?,?,?,?,' ','20','0.3')",
                       dao::Params{vb::Variant(std::string("A")), vb::Variant(jigyo), vb::Variant(s.route),
                                   vb::Variant(static_cast<std::int32_t>(s.order)), vb::Variant(kind), val(s.bench),
                                   val(s.height), val(s.date), val(s.mean), val(s.prevHeight), val(s.prevMean),
                                   vb::Variant(s.end), val(s.run1), vb::Variant(s.run1Sign), val(s.run2),
                                   vb::Variant(s.run2Sign)});
        db.Close();
    }

    // Every column but the five previous-survey ones, row by row, as one text.
    std::vector<std::string> untouchedColumns() {
        static const std::vector<std::string> cols = {
            "JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "図", "等級", "標石番号", "標高", "観測年月日",
            "中数", "RosenEndDataFlg", "往観側比高", "往観側符号", "復観側比高", "復観側符号", "温度", "補正値"};
        std::vector<std::string> out;
        for (const std::string& c : cols) {
            const auto v = column("SELECT " + c + " AS V FROM KansokuSeikaData ORDER BY rowid", "V");
            std::string joined = c;
            for (const std::string& x : v) joined += "|" + x;
            out.push_back(joined);
        }
        return out;
    }

    std::vector<std::string> stored(const std::string& col) {
        return column("SELECT " + col + " AS V FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder", "V");
    }

    // Two routes: R001 A-B-C, R002 starting at C with a new benchmark D.
    void storeTwoRoutes() {
        store("P1", "0", {
                             {"R001", 1, "A", "100.0000", "20261101", "1.2345", "100.0100", "1.2300", "  ", "1.2344",
                              " ", "1.2346", " "},
                             {"R001", 2, "B", "", "20261102", "-0.5000", "", "-0.5100", "  ", "0.5", "-", "0", " "},
                             {"R001", 3, "C", "", "", "100.7345", "", "0.9999", "-1"},
                             {"R002", 1, "C", "", "20261103", "2.0000", "", "", "  "},
                             {"R002", 2, "D", "", "", "102.7345", "", "", "-1"},
                         });
    }
};

TEST_F(VariationDb, LoadComputeSaveAndReopen) {
    storeTwoRoutes();
    VarContext ctx = variationContext(1, "0");
    VarGrid g;
    Message m;
    ASSERT_TRUE(took(openVariation(job, " P1 ", ctx, g), m)) << m.text;
    ASSERT_EQ(g.Rows(), 11);
    // Heights carried down the routes; R002 continues from C.
    EXPECT_EQ(g.cell(3, vcHeight), "101.2345");
    EXPECT_EQ(g.cell(7, vcHeight), "100.7345");
    EXPECT_EQ(g.cell(7, vcStart), "True");
    EXPECT_EQ(g.cell(1, vcDate), "2026/11/01");
    EXPECT_EQ(g.cell(4, vcRun1), "-0.5000");
    EXPECT_EQ(g.cell(4, vcRun2), "0.0000");
    EXPECT_EQ(g.cell(1, vcTemp), "");  // no project master: no temperatures
    EXPECT_EQ(g.cell(5, vcSaveOrder), "3");
    // Previous heights and variations.
    EXPECT_EQ(g.cell(3, vcPrevHeight), "101.2400");
    EXPECT_EQ(g.cell(5, vcPrevHeight), "100.7300");
    EXPECT_EQ(g.cell(7, vcPrevHeight), "100.7300");
    EXPECT_EQ(g.cell(1, vcVariation), "-10.0");
    EXPECT_EQ(g.cell(3, vcVariation), "-5.5");
    EXPECT_EQ(g.cell(5, vcVariation), "4.5");
    EXPECT_EQ(g.cell(9, vcVariation), "");  // the new benchmark D

    // C was relocated by 2 mm.
    ASSERT_TRUE(setRelocation(g, ctx, 5, "0.0020"));
    const auto before = untouchedColumns();
    Messages msgs;
    ASSERT_TRUE(took(Fnc_HendoSave(job, "P1", "0:1往復 本作業、検測、取付", g, ctx), msgs));
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(untouchedColumns(), before);
    EXPECT_EQ(stored("前回標高"), (std::vector<std::string>{"100.0100", "101.2400", "100.7300", "100.7300", ""}));
    EXPECT_EQ(stored("変動量"), (std::vector<std::string>{"-10.0", "-5.5", "2.5", "4.5", ""}));
    EXPECT_EQ(stored("移転量"), (std::vector<std::string>{"", "", "0.0020", "", ""}));
    // Route ends keep their stored previous mean.
    EXPECT_EQ(stored("前回中数"), (std::vector<std::string>{"1.2300", "-0.5100", "0.9999", "", ""}));
    // Empty cells are stored as Null, not as empty texts.
    EXPECT_EQ(column("SELECT COUNT(*) AS N FROM KansokuSeikaData WHERE 変動量 IS NULL AND 前回標高 IS NULL", "N"),
              std::vector<std::string>{"1"});

    // Reopened, the grid shows what was saved.
    VarGrid again;
    ASSERT_TRUE(took(openVariation(job, "P1", ctx, again), m)) << m.text;
    EXPECT_EQ(again.cell(5, vcRelocation), "0.0020");
    EXPECT_EQ(again.cell(5, vcVariation), "2.5");
    EXPECT_EQ(again.cell(3, vcPrevHeight), "101.2400");

    // A second save writes the same values and adds no rows.
    ASSERT_TRUE(took(Fnc_HendoSave(job, "P1", "0", again, ctx), msgs));
    EXPECT_EQ(count("KansokuSeikaData"), 5);
    EXPECT_EQ(stored("変動量"), (std::vector<std::string>{"-10.0", "-5.5", "2.5", "4.5", ""}));
}

TEST_F(VariationDb, KeyWithoutStoredRowGetsAKeyOnlyRow) {
    storeTwoRoutes();
    VarContext ctx = variationContext(1, "0");
    VarGrid g;
    ASSERT_TRUE(openVariation(job, "P1", ctx, g));
    { dao::Database db = open(); db.Execute("DELETE FROM KansokuSeikaData WHERE 標石番号 = 'B'"); db.Close(); }
    Messages msgs;
    ASSERT_TRUE(took(Fnc_HendoSave(job, "P1", "0", g, ctx), msgs));
    ASSERT_TRUE(took(Fnc_HendoSave(job, "P1", "0", g, ctx), msgs));
    EXPECT_EQ(count("KansokuSeikaData"), 5);
    EXPECT_EQ(column("SELECT 前回標高 AS V FROM KansokuSeikaData WHERE 路線番号 = 'R001' AND SaveOrder = 2"
                     " AND 標石番号 IS NULL AND 標高 IS NULL AND DataKubun = '0' AND 事業番号 = 'P1'",
                     "V"),
              std::vector<std::string>{"101.2400"});
}

TEST_F(VariationDb, SaveRefusesMissingKeysAndFailedComputations) {
    storeTwoRoutes();
    const auto before = untouchedColumns();
    VarGrid empty;
    Messages msgs;
    EXPECT_FALSE(took(Fnc_HendoSave(job, "  ", "0", empty, variationContext(1, "0")), msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, "キー項目が入力されておりません。");
    // Nothing loaded: the computation fails, is reported, and no key-only row is added.
    msgs.clear();
    EXPECT_FALSE(took(Fnc_HendoSave(job, "P1", "0", empty, variationContext(1, "0")), msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].title, "Fnc_Calculate");
    EXPECT_EQ(count("KansokuSeikaData"), 5);
    EXPECT_EQ(untouchedColumns(), before);
}

// Cells typed into the grid but never entered: a bad number is refused by the save as by
// an entry, and nothing is written.
TEST_F(VariationDb, SaveRefusesTypedNumbersThatFailTheCheck) {
    storeTwoRoutes();
    VarContext ctx = variationContext(1, "0");
    struct Typed {
        int row, col;
        std::string text, message;
    };
    for (const Typed& t : {Typed{5, vcRelocation, "1,5", "0～9 . - 以外は入力できません"},
                           Typed{2, vcPrevHeight, "1.2-3", "-は先頭に入力してください"},
                           Typed{7, vcPrevHeight, "10O.5", "0～9 . - 以外は入力できません"}}) {
        VarGrid g;
        ASSERT_TRUE(openVariation(job, "P1", ctx, g));
        g.cell(t.row, t.col) = t.text;
        Messages msgs;
        EXPECT_FALSE(took(Fnc_HendoSave(job, "P1", "0", g, ctx), msgs)) << t.text;
        ASSERT_EQ(msgs.size(), 1u) << t.text;
        EXPECT_EQ(msgs[0].text, t.message);
        EXPECT_EQ(stored("変動量"), (std::vector<std::string>{"", "", "", "", ""})) << t.text;
        EXPECT_EQ(stored("移転量"), (std::vector<std::string>{"", "", "", "", ""})) << t.text;
    }
}

TEST_F(VariationDb, DatabaseErrorPartWayChangesNothing) {
    storeTwoRoutes();
    VarContext ctx = variationContext(1, "0");
    VarGrid g;
    ASSERT_TRUE(openVariation(job, "P1", ctx, g));
    // The last row's previous date does not fit its column: the database refuses it
    // after the rows before it were written.
    g.cell(9, vcPrevDate) = std::string(300, '9');
    Messages msgs;
    EXPECT_FALSE(took(Fnc_HendoSave(job, "P1", "0", g, ctx), msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].title, "Fnc_HendoSave");
    EXPECT_EQ(stored("変動量"), (std::vector<std::string>{"", "", "", "", ""}));
}

// A forward/backward pair: 5F → X, X → 5B, 5B → X, X again, then C.
// A pair group (forward point, X, backward point, X, mean row X) rebuilt in the heights
// and in the previous heights: followed by another benchmark, and as the grid's last rows,
// where its mean row is the last point row of the grid.
TEST_F(VariationDb, PairGroupHeightsAndPreviousHeights) {
    const std::vector<Stored> group = {
        {"R010", 1, "A", "50.0000", "20261101", "1.0000", "50.0000", "1.0010"},
        {"R010", 2, "5F", "", "20261101", "0.5000", "", "0.5010", "-2"},
        {"R010", 3, "X", "", "20261101", "0.2000", "", "0.2000"},
        {"R010", 4, "5B", "", "20261101", "0.5006", "", "0.5020"},
        {"R010", 5, "X", "", "20261101", "0.0000", "", "0.0000"},
    };
    struct Case {
        const char* what;
        std::vector<Stored> last;
        std::vector<std::string> heights, prev, vars;
    };
    const std::vector<Case> cases = {
        {"benchmark after the group",
         {{"R010", 6, "X", "", "20261101", "1.0000", "", "1.0000"}, {"R010", 7, "C", "", "", "", "", "", "-1"}},
         {"50.0000", "51.0000", "51.5000", "51.0000", "51.5006", "51.5003", "52.5003"},
         {"50.0000", "51.0010", "51.5020", "51.0010", "51.5030", "51.5025", "52.5025"},
         {"0.0", "-1.0", "-2.0", "-1.0", "-2.4", "-2.2", "-2.2"}},
        {"grid ending on the group",
         {{"R010", 6, "X", "", "", "", "", "", "-1"}},
         {"50.0000", "51.0000", "51.5000", "51.0000", "51.5006", "51.5003"},
         {"50.0000", "51.0010", "51.5020", "51.0010", "51.5030", "51.5025"},
         {"0.0", "-1.0", "-2.0", "-1.0", "-2.4", "-2.2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dao::Database db = open();
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Close();
        std::vector<Stored> rows = group;
        rows.insert(rows.end(), c.last.begin(), c.last.end());
        store("P2", "0", rows);
        VarContext ctx = variationContext(1, "0");
        VarGrid g;
        Message m;
        ASSERT_TRUE(took(openVariation(job, "P2", ctx, g), m)) << m.text;
        ASSERT_EQ(g.Rows(), 1 + 2 * static_cast<int>(rows.size()));
        EXPECT_EQ(ctx.pairBases, std::vector<std::string>{"5"});
        for (std::size_t k = 0; k < c.heights.size(); ++k) {
            const int r = 1 + 2 * static_cast<int>(k);
            EXPECT_EQ(g.cell(r, vcHeight), c.heights[k]) << "row " << r;
            EXPECT_EQ(g.cell(r, vcPrevHeight), c.prev[k]) << "row " << r;
            EXPECT_EQ(g.cell(r, vcVariation), c.vars[k]) << "row " << r;
        }
        Messages msgs;
        ASSERT_TRUE(took(Fnc_HendoSave(job, "P2", "0", g, ctx), msgs));
        EXPECT_EQ(stored("前回標高"), c.prev);
        EXPECT_EQ(stored("変動量"), c.vars);

        VarContext ctx2 = variationContext(1, "0");
        VarGrid again;
        ASSERT_TRUE(took(openVariation(job, "P2", ctx2, again), m)) << m.text;
        for (std::size_t k = 0; k < c.heights.size(); ++k) {
            const int r = 1 + 2 * static_cast<int>(k);
            EXPECT_EQ(again.cell(r, vcPrevHeight), c.prev[k]) << "row " << r;
            EXPECT_EQ(again.cell(r, vcVariation), c.vars[k]) << "row " << r;
        }
    }
}

// One-way data with temperatures: runs of 0 stay empty, a date that is not yyyymmdd is
// shown as stored, temperatures and corrections are shown.
TEST_F(VariationDb, OneWayLoadWithTemperatures) {
    store("P6", "3", {{"R1", 1, "A", "5.0000", "2026111", "1.0000", "", "", "  ", "1.0000", " ", "0", " "},
                      {"R1", 2, "B", "", "", "", "", "", "-1"}});
    dao::Database db = open();
    VarContext ctx = variationContext(1, "3");
    ctx.useTemperature = true;
    VarGrid g;
    Message m;
    ASSERT_TRUE(took(Fnc_HendoOpen(db, job, "P6", ctx, g), m)) << m.text;
    db.Close();
    EXPECT_EQ(g.cell(1, vcDate), "2026111");
    EXPECT_EQ(g.cell(1, vcTemp), "20");
    EXPECT_EQ(g.cell(2, vcTemp), "0.3");
    EXPECT_EQ(g.cell(2, vcRun1), "1.0000");
    EXPECT_EQ(g.cell(2, vcRun2), "");
    EXPECT_EQ(g.cell(3, vcHeight), "6.0000");
}

// Twelve pair groups in one route: every one is listed and rebuilt.
TEST_F(VariationDb, MorePairGroupsThanElevenAreAllRebuilt) {
    std::vector<Stored> rows;
    int order = 0;
    auto add = [&](const std::string& bench, const std::string& mean, const std::string& end = "  ") {
        ++order;
        rows.push_back({"R020", order, bench, order == 1 ? "10.0000" : "", "20261101", mean,
                        order == 1 ? "10.0000" : "", mean, end});
    };
    for (int k = 0; k < 12; ++k) {
        const std::string base = "P" + std::to_string(k);
        const std::string x = "X" + std::to_string(k);
        add(base + "F", "0.1000", "-2");
        add(x, "0.0000");
        add(base + "B", "0.1002");
        add(x, "0.0000");
        add(x, "0.0000");
    }
    ++order;
    rows.push_back({"R020", order, "END", "", "", "", "", "", "-1"});
    store("P3", "0", rows);
    VarContext ctx = variationContext(1, "0");
    VarGrid g;
    Message m;
    ASSERT_TRUE(took(openVariation(job, "P3", ctx, g), m)) << m.text;
    ASSERT_EQ(ctx.pairBases.size(), 12u);
    // Group k's mean row: 10 + 0.1001 × (k + 1).
    EXPECT_EQ(g.cell(1 + 10 * 10 + 8, vcPrevHeight), "11.1011");
    EXPECT_EQ(g.cell(1 + 10 * 11 + 8, vcPrevHeight), "11.2012");
    EXPECT_EQ(g.cell(1 + 10 * 11 + 4, vcPrevHeight), "11.1011");
}

// Kind "1": a row without a benchmark number keeps its benchmark cells empty, carries
// the chain on, and has no variation.
TEST_F(VariationDb, TwoRoundTripRowWithoutBenchmarkNumber) {
    store("P4", "1", {
                         {"AB0001CD", 1, "K1", "20.0000", "20261101", "1.0000", "20.0010", "1.0000"},
                         {"XY0001ZZ", 2, "", "", "2026110", "0.5000", "", "0.5000"},
                         {"AB0001CD", 3, "K2", "", "", "", "", ""},
                     });
    VarContext ctx = variationContext(2, "1");
    VarGrid g;
    Message m;
    ASSERT_TRUE(took(openVariation(job, "P4", ctx, g), m)) << m.text;
    // Ordered by route number: AB0001CD rows first.
    ASSERT_EQ(g.Rows(), 7);
    EXPECT_EQ(g.cell(1, vcBench), "K1");
    EXPECT_EQ(g.cell(3, vcBench), "K2");
    EXPECT_EQ(g.cell(5, vcBench), "");
    EXPECT_EQ(g.cell(5, vcHeight), "");
    EXPECT_EQ(g.cell(5, vcDate), "");  // seven characters: not shown
    EXPECT_EQ(g.cell(1, vcTemp), "20");
    EXPECT_EQ(g.cell(2, vcRun1), "0.000");
    EXPECT_EQ(g.cell(5, vcVariation), "");
    EXPECT_EQ(g.cell(3, vcHeight), "21.000");
    EXPECT_EQ(g.cell(3, vcPrevHeight), "21.001");
    EXPECT_EQ(g.cell(3, vcVariation), "-1");
    Messages msgs;
    EXPECT_TRUE(took(Fnc_HendoSave(job, "P4", "1", g, ctx), msgs));
}

// A pair without a row of its own for its mean (a long pair without its third X row, inside
// the route or ending it, for the one-round-trip and the two-round-trip loaders) shows the mean
// the route goes on from in the interval row below its second X, for the heights and the
// previous heights, so that the editor's arithmetic adds up: A 50, 5F 51, X 51.3000 and
// 51.3004, mean 51.3002, C = 51.3002 + 0.1 = 51.4002; previous: 5F 51.0010, X 51.3020 and
// 51.3030, mean 51.3025, C 51.4025. The difference kept below stays the stored one.
struct LongMeanCase {
    const char* name;
    const char* kind;
    const char* route;
    bool endsTheRoute;
};
void PrintTo(const LongMeanCase& c, std::ostream* os) { *os << c.name; }

class LongPairMean : public VariationDb, public ::testing::WithParamInterface<LongMeanCase> {};

TEST_P(LongPairMean, ShownBelowTheSecondX) {
    const LongMeanCase& c = GetParam();
    std::vector<Stored> rows = {
        {c.route, 1, "A", "50.0000", "20261101", "1.0000", "50.0000", "1.0010"},
        {c.route, 2, "5F", "", "20261101", "0.3000", "", "0.3010"},
        {c.route, 3, "X", "", "", "", "", ""},
        {c.route, 4, "5B", "", "20261101", "0.3004", "", "0.3020"},
    };
    if (c.endsTheRoute) {
        rows.push_back({c.route, 5, "X", "", "", "", "", "", "-1"});
    } else {
        rows.push_back({c.route, 5, "X", "", "20261101", "0.1000", "", "0.1000"});
        rows.push_back({c.route, 6, "C", "", "", "", "", "", "-1"});
    }
    store("P8", c.kind, rows);
    VarContext ctx = variationContext(1, c.kind);
    VarGrid g;
    Message m;
    ASSERT_TRUE(took(openVariation(job, "P8", ctx, g), m)) << m.text;
    ASSERT_EQ(g.cell(9, vcBench), "X");
    // Ending the route, X stands at the mean: the route's end is the benchmark's one height.
    EXPECT_EQ(g.cell(9, vcHeight), c.endsTheRoute ? "51.3002" : "51.3004");
    EXPECT_EQ(g.cell(10, vcHeight), "51.3002");
    EXPECT_EQ(g.cell(9, vcPrevHeight), c.endsTheRoute ? "51.3025" : "51.3030");
    EXPECT_EQ(g.cell(10, vcPrevHeight), "51.3025");
    if (!c.endsTheRoute) {
        EXPECT_EQ(g.intervalDifference(10, vcHeight), "0.1000");
        EXPECT_EQ(g.intervalDifference(10, vcPrevHeight), "0.1000");
        EXPECT_EQ(g.cell(11, vcHeight), "51.4002");
        EXPECT_EQ(g.cell(11, vcPrevHeight), "51.4025");
    }
    // The save stores the kept difference, not the mean shown.
    Messages msgs;
    ASSERT_TRUE(took(Fnc_HendoSave(job, "P8", c.kind, g, ctx), msgs));
    const std::vector<std::string> prevMeans = stored("前回中数");
    ASSERT_GE(prevMeans.size(), 5u);
    if (!c.endsTheRoute) {
        EXPECT_EQ(prevMeans[4], "0.1000");
    }
}

INSTANTIATE_TEST_SUITE_P(Variation, LongPairMean,
                         ::testing::Values(LongMeanCase{"inside_the_route", "0", "R020", false},
                                           LongMeanCase{"ending_the_route", "0", "R020", true},
                                           LongMeanCase{"two_round_trips_inside", "1", "AB0002CD", false},
                                           LongMeanCase{"two_round_trips_ending", "1", "AB0002CD", true}),
                         testsupport::ByNameMember());

// A "-3" group whose last point is the grid's last point row is rebuilt as it is when
// another benchmark follows it: heights, previous heights and the mean written below it.
// The group is a benchmark observed twice from B (B → CF, B → CB).
TEST_F(VariationDb, MinusThreeGroupEndingTheGridIsRebuiltAsInsideIt) {
    const std::vector<Stored> group = {
        {"R1", 1, "A", "10.0000", "20261101", "1.0000", "10.0100", "1.0010"},
        {"R1", 2, "B", "", "20261101", "0.5000", "", "0.5010"},
        {"R1", 3, "CF", "", "", "", "", "", "-3"},
        {"R1", 4, "B", "", "20261101", "0.5006", "", "0.5020"},
    };
    auto computed = [&](const std::vector<Stored>& last) {
        dao::Database db = open();
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Close();
        std::vector<Stored> rows = group;
        rows.insert(rows.end(), last.begin(), last.end());
        store("P7", "0", rows);
        VarContext ctx = variationContext(1, "0");
        VarGrid g;
        Message m;
        EXPECT_TRUE(took(openVariation(job, "P7", ctx, g), m)) << m.text;
        EXPECT_EQ(g.cell(5, vcMark), "-3");
        return g;
    };
    const VarGrid inside = computed({{"R1", 5, "CB", "", "20261101", "0.4000", "", "0.4010", "-3"},
                                     {"R1", 6, "E", "", "", "", "", "", "-1"}});
    const VarGrid ending = computed({{"R1", 5, "CB", "", "", "", "", "", "-1"}});
    ASSERT_EQ(ending.Rows(), 11);
    // B again stands where B stood; CF and CB show their legs' estimates, C's mean below CB.
    EXPECT_EQ(inside.cell(7, vcHeight), inside.cell(3, vcHeight));
    EXPECT_EQ(inside.cell(5, vcHeight), "11.5000");
    EXPECT_EQ(inside.cell(9, vcHeight), "11.5006");
    EXPECT_EQ(inside.cell(10, vcHeight), "11.5003");
    EXPECT_EQ(inside.cell(10, vcPrevHeight), "11.5125");
    EXPECT_EQ(inside.cell(11, vcHeight), "11.9003");
    // Ending the route, CB stands at C's mean, its previous height at the previous mean.
    for (int r = 1; r <= 10; ++r)
        for (int c : {vcHeight, vcPrevHeight, vcVariation})
            if (r != 9) {
                EXPECT_EQ(ending.cell(r, c), inside.cell(r, c)) << "row " << r << " column " << c;
            }
    EXPECT_EQ(ending.cell(9, vcHeight), "11.5003");
    EXPECT_EQ(ending.cell(9, vcPrevHeight), "11.5125");
    EXPECT_EQ(ending.cell(9, vcVariation), "-12.2");
}

TEST_F(VariationDb, MinusThreeMarkOnTheFirstRowReadsNoRowOutsideTheGrid) {
    store("P5", "0", {{"R1", 1, "A", "1.0000", "20261101", "1.0000", "1.0000", "1.0000", "-3"},
                      {"R1", 2, "B", "", "", "", "", "", "-1"}});
    VarContext ctx = variationContext(1, "0");
    VarGrid g;
    Message m;
    ASSERT_TRUE(took(openVariation(job, "P5", ctx, g), m)) << m.text;
    EXPECT_EQ(g.cell(1, vcMark), "-3");
    EXPECT_EQ(g.cell(3, vcPrevHeight), "2.0000");
}

TEST_F(VariationDb, PreviousSurveyListItems) {
    {
        dao::Database db = open();
        const char* sql = "INSERT INTO ZenkaiData (JobId,FilName,等級標石番号,前回観測日,前回中数,SaveOrder) "
                          "VALUES (?,?,?,?,?,?)";
        db.Execute(sql, dao::Params{vb::Variant(std::string("A")), vb::Variant(std::string("f")),
                                    vb::Variant(std::string("1234567890ABC")), vb::Variant(std::string("2020/03/31")),
                                    vb::Variant(std::string("-1.2345")), vb::Variant(std::int32_t{2})});
        db.Execute(sql, dao::Params{vb::Variant(std::string("A")), vb::Variant(std::string("g")),
                                    vb::Variant(std::string(" BM1 ")), vb::Variant::null(),
                                    vb::Variant(std::string("0.5")), vb::Variant(std::int32_t{1})});
        db.Execute(sql, dao::Params{vb::Variant(std::string("B")), vb::Variant(std::string("g")),
                                    vb::Variant(std::string("other job")), vb::Variant::null(), vb::Variant::null(),
                                    vb::Variant(std::int32_t{0})});
        db.Close();
    }
    dao::Database db = open();
    std::vector<std::string> items;
    ASSERT_TRUE(Fnc_SetCmbZenkaiData(db, job, items));
    db.Close();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], "BM1          :          :0.5       ");
    EXPECT_EQ(items[1], "1234567890ABC:2020/03/31:-1.2345   ");
    EXPECT_EQ(items[1].size(), 35u);
    std::string date, mean;
    zenkaiItemValues(items[1], date, mean);
    EXPECT_EQ(date, "2020/03/31");
    EXPECT_EQ(mean, "-1.2345");
}

}  // namespace

// ---- The grid's direct cell texts against the general conversions they stand for ----

namespace {

// Values at the edges of the direct ways: zero of either sign, rounding on the 15th digit
// and on a half, carries through every digit, the ends of the directly written range.
const std::vector<double>& edgeValues() {
    static const std::vector<double> v = {
        0.0,      -0.0,      0.00005,     -0.00005,          0.000049999999999999, 0.05,     -0.05,
        0.5,      -0.5,      9.99995,     99999.99995,       -99999.99995,         0.0035,   0.0034999999999998,
        1.2345,   100.0100,  -1.23456789, 999999999999999.0, 1e15,                 -1e15,    1e-6,
        9.999e-7, 1e-12,     123.456789,  2.675,             1e300,                -1e-300, 4e-7,
        // Exact ties on the 15th digit (to even), and the nines that carry into a new digit.
        100.0001220703125, 100.0003662109375, 123456789012345.5, 123456789012344.5, 999999999999999.0,
        999999999999999.9, 9.999999999999999, 0.000009999999999999999};
    return v;
}

}  // namespace

TEST(VariationText, FixedDecimalsWriteWhatFormatWrites) {
    for (const char* pattern : {"###0.0000", "###0.000", "#0.0", "#0", "##0", "0.00000000", "0.000000000"})
        for (double x : edgeValues())
            EXPECT_EQ(lv::fmt(x, pattern), vb::Format(vb::Variant(x), pattern)) << pattern << " " << x;
    // A pattern of other sections goes through Format.
    EXPECT_EQ(lv::fmt(-1.5, "0.0;(0.0)"), vb::Format(vb::Variant(-1.5), "0.0;(0.0)"));
}

TEST(VariationText, CellNumbersReadAsValReadsThem) {
    for (const char* t : {"", "  ", "-", "+", ".", "-.", "1.5", " 1.5", "1.5 ", "1 2", "1..2", "12.", "-12.", ".5",
                          "-.5", "+3.25", "-0", "-0.0000", "0.0000", "1e5", "1.2D3", "12a", "&H10", "00012.5000",
                          "-1.2340", "100.0100", "99999999999999999999.5", "1234567890.123456789012345"})
        EXPECT_EQ(lv::val(t), vb::Val(std::string_view(t))) << "[" << t << "]";
    for (double x : edgeValues()) EXPECT_EQ(lv::decimal15(x), vb::Val(vb::numberToText(x))) << x;
    // Values of every size, and differences of heights of four decimals as the variation takes them.
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> power(-7.5, 15.5), unit(0, 1);
    for (int i = 0; i < 20000; ++i) {
        const double x = std::pow(10.0, power(random)) * (i % 2 ? -1 : 1);
        const double h = std::round(unit(random) * 1e7) / 1e4, p = std::round(unit(random) * 1e7) / 1e4;
        for (double v : {x, std::nextafter(x, 0.0), h - p, (h - p - 0.0035) * 1000})
            EXPECT_EQ(lv::decimal15(v), vb::Val(vb::numberToText(v))) << v;
    }
    // Stored numbers read as CDbl reads them, blanks as 0, a minus zero keeping its sign,
    // and a text that is no number refused.
    for (const char* t : {"1.5", " 1.5 ", "12.", ".5", "-.5", "+3.25", "-0.0000", "1e5", "1,234.5", "(2)"}) {
        const double expected = vb::CDbl(vb::Variant(std::string(t)));
        EXPECT_EQ(lv::cellNumber(t), expected) << "[" << t << "]";
        EXPECT_EQ(std::signbit(lv::cellNumber(t)), std::signbit(expected)) << "[" << t << "]";
    }
    for (const char* t : {"", "  "}) EXPECT_EQ(lv::cellNumber(t), 0.0) << "[" << t << "]";
    for (const char* t : {"-", ".", "12a", "1..2"}) EXPECT_THROW(lv::cellNumber(t), std::exception) << t;
}
