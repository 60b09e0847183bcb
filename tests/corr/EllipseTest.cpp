// The ellipse correction without a window: running heights of a load, the section formula
// and its distance-proportional spread, the section table, reference lines, and saves of
// both tables that are whole or nothing.

#include "Fixture.h"
#include "support/CaseNames.h"
#include "support/ErrorOf.h"

#include <cmath>

using namespace corr::core;
using corr_test::Rec;
namespace e = corr::core::ellipse;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Benchmarks A, B, C with heights 120.34, 110, 98.76 and distances 1.2 and 0.8 km.
const std::vector<Rec> kABC = {
    {"A-1", 1, "A", "1200", "120.3400", "-10.34"},
    {"A-1", 2, "B", "800", vb::Null, "-11.24"},
    {"A-1", 3, "C", vb::Null, vb::Null, vb::Null, "-1"},
};

// The tests share one pair of grids. g1 holds benchmarks, with a row for the stretch to the next
// benchmark between two benchmarks of a route, so A, B, C stand in rows 1, 3, 5 and their
// stretches in rows 2 and 4. g2 holds one row per computed section. A test loads g1 first, then
// computes sections, which write to both grids, and then saves or reopens them.
class Ellipse : public corr_test::JobDb {
protected:
    // Resets both grids but fills only g1, so the section table starts with its header and one
    // empty row and nothing carries over from an earlier load in the same test.
    void loadSet(const std::string& route, const std::string& kind, std::int16_t grade) {
        e::initGrids(g1, g2);
        e::load(db, SetKey{"A", "R1", route8(route), kind}, Formats(grade), g1);
    }
    // Unlike loadSet, this reads back what a save wrote, benchmarks into g1 and sections into g2.
    // Both grids are reset first, so whatever they show afterwards came from the database.
    void reopenSet(const std::string& route, const std::string& kind, std::int16_t grade) {
        e::initGrids(g1, g2);
        const SetKey key{"A", "R1", route8(route), kind};
        e::reopen(db, key, Formats(grade), g1);
        e::reopenSections(db, key, g2);
    }
    static e::SectionInput section(const std::string& from, const std::string& fd, const std::string& fm,
                                   const std::string& to, const std::string& td, const std::string& tm,
                                   const std::string& reference = "0") {
        // The helper takes each benchmark together with its degrees and minutes, while
        // SectionInput wants both names first. All the fields are strings, so a swapped pair would
        // still compile.
        return e::SectionInput{from, to, fd, fm, td, tm, reference};
    }
    // Columns 3 and 4 (correction, corrected height) of the benchmark rows.
    Rows corrections() const {
        Rows out;
        // Stretch rows have an empty benchmark cell and are skipped, so the result has one entry
        // per benchmark in grid order.
        for (int r = 1; r < g1.Rows(); ++r)
            if (!g1.at(r, e::BM).empty()) out.push_back({g1.at(r, e::BM), g1.at(r, e::CORR), g1.at(r, e::RESULT)});
        return out;
    }
    TextGrid g1, g2;
};

TEST_F(Ellipse, RunningHeightsOfALoadForEveryGrade) {
    // Three unmarked records, a given height of 10 on the first only.
    addResults({{"H-1", 1, "BM1", "1234", "10", "1.5"}, {"H-1", 2, "BM2", "", vb::Null, "2"},
                {"H-1", 3, "BM3", vb::Null, "", vb::Null, "-1"}});
    // The height column alternates running heights and differences: 10 + 1.5 = 11.5, then 11.5 + 2
    // = 13.5. The grade sets only the decimals, three for grade 2 and four for grade 1. Distances
    // turn from metres into kilometres, 1234 giving 1.234, and an empty distance shows as 0.000.
    const struct {
        std::int16_t grade;
        std::vector<std::string> heights, distances;
    } cases[] = {
        {2, {"10.000", "1.500", "11.500", "2.000", "13.500"}, {"", "1.234", "", "0.000", ""}},
        {1, {"10.0000", "1.5000", "11.5000", "2.0000", "13.5000"}, {"", "1.234", "", "0.000", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        loadSet("H-1", "0", c.grade);
        EXPECT_EQ(column(g1, e::HEIGHT), c.heights);
        EXPECT_EQ(column(g1, e::DIST), c.distances);
        EXPECT_EQ(column(g1, e::ORDER), (std::vector<std::string>{"1", "", "2", "", "3"}));
        EXPECT_EQ(column(g1, e::KIND), (std::vector<std::string>{"0", "", "0", "", "0"}));
    }
}

TEST_F(Ellipse, LoadRestartsAtGivenHeightsRouteEndsAndPairMeans) {
    addResults({{"H-1", 1, "BM1", "100", "10", "0.1234"}, {"H-1", 2, "F", "100", vb::Null, "0.0005", "-2"},
                {"H-1", 3, "B", "100", vb::Null, "0", "-2"}, {"H-1", 4, "BM3", "100", "0", "1"},
                {"H-1", 5, "BM4", vb::Null, vb::Null, vb::Null, "-1"}, {"H-1", 6, "BM5", "100", vb::Null, "2"},
                {"H-1", 7, "BM6", "100", "25", "1"}, {"H-1", 8, "BM7", vb::Null, vb::Null, vb::Null, "-1"}});
    loadSet("H-1", "0", 1);
    // F is 10 + 0.1234 = 10.1234 and B is 10.1234 + 0.0005 = 10.1239; BM3 goes on from their mean,
    // 10.12365, shown as 10.1237. Its given height of 0 counts as none. BM4 ends the route, so BM5
    // follows without a stretch row and starts at 0, and BM6 takes its given 25 instead of 0 + 2.
    // The stretch rows after the pair members stay blank.
    EXPECT_EQ(column(g1, e::HEIGHT),
              (std::vector<std::string>{"10.0000", "0.1234", "10.1234", "", "10.1239", "", "10.1237", "1.0000",
                                        "11.1237", "0.0000", "2.0000", "25.0000", "1.0000", "26.0000"}));
    EXPECT_EQ(column(g1, e::MARK), (std::vector<std::string>{"", "", "-2", "", "-2", "", "", "", "-1", "", "", "", "",
                                                             "-1"}));
}

TEST_F(Ellipse, SectionFormulaAndDistanceProportionalSpread) {
    addResults(kABC);
    // H is the mean of every benchmark height in the section, (120.34 + 110 + 98.76) / 3 = 109.7,
    // and E comes to 1.6. B lies 1.2 km along 2.0 km, so its share is 1.6 × 1.2 / 2.0 = 0.96,
    // shown as 1.0. Run in reverse, B lies 0.8 km from C and gets −0.64, shown as −0.6. A
    // benchmark outside the section keeps blank cells.
    const struct {
        const char* name;
        std::int16_t grade;
        e::SectionInput in;
        double E;
        Rows rows;
    } cases[] = {
        {"forward grade 1", 1, section("A", "36", "10", "C", "36", "0"), 1.6,
         {{"A", "0.0", "120.3400"}, {"B", "1.0", "110.0010"}, {"C", "1.6", "98.7616"}}},
        {"forward grade 2", 2, section("A", "36", "10", "C", "36", "0"), 1.6,
         {{"A", "0", "120.340"}, {"B", "1", "110.001"}, {"C", "2", "98.762"}}},
        {"reverse", 1, section("C", "36", "0", "A", "36", "10"), -1.6,
         {{"A", "-1.6", "120.3384"}, {"B", "-0.6", "109.9994"}, {"C", "0.0", "98.7600"}}},
        {"reference 12.5", 1, section("A", "36", "10", "C", "36", "0", "12.5"), 1.6,
         {{"A", "12.5", "120.3525"}, {"B", "13.5", "110.0135"}, {"C", "14.1", "98.7741"}}},
        {"reverse to the middle", 1, section("C", "36", "0", "B", "36", "4"), -0.6,
         {{"A", "", ""}, {"B", "-0.6", "109.9994"}, {"C", "0.0", "98.7600"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh load, because a benchmark that ended an earlier section passes
        // on its accumulated value and the reference would then be ignored.
        loadSet("A-1", "0", c.grade);
        const auto result = e::computeSection(g1, g2, c.in, Formats(c.grade));
        ASSERT_TRUE(result);
        // E is returned already rounded to a tenth for both grades, although grade 2 shows the
        // correction at C as a whole 2.
        EXPECT_DOUBLE_EQ(result->E, c.E);
        EXPECT_EQ(corrections(), c.rows);
    }
    // The unrounded formula: 5.28 · sin(B1 + B2) · (B1 − B2) · H, latitudes in radians.
    EXPECT_NEAR(e::daenHosei(36 + 10.0 / 60, 36, 109.7), 1.6039, 0.0001);
}

TEST_F(Ellipse, SectionRowAndAccumulatedCorrections) {
    addResults({{"A-1", 1, "A", "1200", "120.34", "-10.34"}, {"A-1", 2, "B", "800", vb::Null, "-11.24"},
                {"A-1", 3, "C", "500", vb::Null, "2"}, {"A-1", 4, "D", vb::Null, vb::Null, vb::Null, "-1"}});
    loadSet("A-1", "0", 1);
    const auto first = e::computeSection(g1, g2, section("A", "36", "10", "C", "36", "0", "12.5"), Formats(1));
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->H, 109.7);
    // Header, the computed section and an empty row that follows it; each new section adds one
    // more row.
    ASSERT_EQ(g2.Rows(), 3);
    EXPECT_EQ(g2.cells()[1], (std::vector<std::string>{"", "", "A", "C", "36°10", "36°0", "0°10", " 72°10.0", "14.1",
                                                       "109.7", "1.6"}));
    EXPECT_TRUE(g2.rowEmpty(2));
    // The next section starts at the previous end: from its k, not from the reference.
    const auto second = e::computeSection(g1, g2, section("C", "36", "0", "D", "35", "50", "12.5"), Formats(1));
    ASSERT_TRUE(second);
    // The heights are C at 98.76 and D at 98.76 + 2 = 100.76, whose mean 99.76 is rounded to 99.8.
    EXPECT_DOUBLE_EQ(second->H, 99.8);
    EXPECT_DOUBLE_EQ(second->E, 1.5);
    ASSERT_EQ(g2.Rows(), 4);
    // 14.1 carried over from C plus this section's 1.5; starting again from the reference would
    // give 14.0.
    EXPECT_EQ(g2.at(2, e::K), "15.6");
    EXPECT_EQ(corrections().back(), (std::vector<std::string>{"D", "15.6", "100.7756"}));
    // C ends one section and starts the next, and computing the second must leave its value as it
    // was.
    EXPECT_EQ(g1.at(5, e::CORR), "14.1");

    // Nothing is computed for an unchosen, unknown or repeated benchmark.
    const auto before1 = g1.cells();
    const auto before2 = g2.cells();
    for (const auto& in : {section("", "36", "0", "D", "35", "50"), section("C", "36", "0", "X", "35", "50"),
                           section("C", "36", "0", "C", "35", "50")}) {
        EXPECT_FALSE(e::computeSection(g1, g2, in, Formats(1)));
        EXPECT_EQ(g1.cells(), before1);
        EXPECT_EQ(g2.cells(), before2);
    }
}

// Over no distance the benchmarks inside keep the start value, and the end still takes the
// whole correction: the accumulated value the section table gives the next section's start.
TEST_F(Ellipse, ZeroDistancesGiveTheStartValueAndTheEndTheWholeCorrection) {
    addResults({{"A-1", 1, "A", "", "120.34", "-10.34"}, {"A-1", 2, "B", "", vb::Null, "-11.24"},
                {"A-1", 3, "C", vb::Null, vb::Null, vb::Null, "-1"}});
    loadSet("A-1", "0", 1);
    // The load writes 0.000 for a missing distance, so the cells are blanked here to cover empty
    // text as well. Either way the section has no total length to divide by.
    for (int r : {2, 4}) g1.set(r, e::DIST, "");
    ASSERT_TRUE(e::computeSection(g1, g2, section("A", "36", "10", "C", "36", "0", "2.5"), Formats(1)));
    // B stays at the reference 2.5, while C gets 2.5 + 1.6 = 4.1.
    EXPECT_EQ(corrections(), (Rows{{"A", "2.5", "120.3425"}, {"B", "2.5", "110.0025"}, {"C", "4.1", "98.7641"}}));
    EXPECT_EQ(g2.at(1, e::K), "4.1");
}

TEST_F(Ellipse, LatitudeTexts) {
    const struct {
        e::SectionInput in;
        const char* diff;
        const char* sum;
    } cases[] = {
        {section("A", "36", "10", "C", "36", "0"), "0°10", " 72°10.0"},
        {section("A", "36", "0", "C", "36", "10"), "-0°10", " 72°10.0"},
        {section("A", "36", "40", "C", "36", "30"), "0°10", " 73°10.0"},
        {section("A", "35", "0", "C", "36", "15.35"), "-1°15.35", " 71°15.4"},
        {section("A", "36", "0.5", "C", "36", "0"), "0°.5", " 72°0.5"},
        // minutes summing to 60 carry one degree; 59.9 do not
        {section("A", "36", "30", "C", "36", "30"), "0°0", " 73°0.0"},
        {section("A", "36", "30", "C", "36", "29.9"), "0°.1", " 72°59.9"},
    };
    for (const auto& c : cases) {
        // The two numbers are arbitrary, since only the latitude cells are read.
        const auto row = e::sectionRow(c.in, 1, 1);
        EXPECT_EQ(row[e::B1_B2], c.diff);
        EXPECT_EQ(row[e::B1_PLUS_B2], c.sum);
    }
}

TEST_F(Ellipse, SaveAndReopenGiveBackBothGrids) {
    addResults(kABC);
    // Same route and SaveOrder but kind 2: the load of kind 0 must pass it over, or the save would
    // count four rows.
    addResults({{"A-1", 1, "other kind", "1", "1", "1", "-1", "2"}});
    loadSet("A-1", "0", 1);
    ASSERT_TRUE(e::computeSection(g1, g2, section("A", "36", "10", "C", "36", "0"), Formats(1)));
    // Row 1 is benchmark A and row 2 the stretch after it. Both remarks end up in A's single
    // record, in separate columns.
    g1.set(1, e::REMARK, "start");
    g1.set(2, e::REMARK, "between");
    g2.set(1, e::FROM_PLACE, "山田");
    const SetKey key{"A", "R1", route8("A-1"), "0"};
    const e::SaveCounts saved = e::save(db, key, g1, g2);
    EXPECT_EQ(saved.rows, 3);
    EXPECT_EQ(saved.sections, 1);
    // Distances go back to metres, 1.200 becoming 1200. The last benchmark has no stretch after
    // it, so its distance is stored as 0 and its difference as Null.
    EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataDaen ORDER BY rowid"),
              (Rows{{"A", "1", "R1", "A-1     ", "A", "1200", "0.0", "120.3400", "-10.3400", "120.3400", "start",
                     "between", "0", "<Null>"},
                    {"A", "2", "R1", "A-1     ", "B", "800", "1.0", "110.0000", "-11.2400", "110.0010", "<Null>",
                     "<Null>", "0", "<Null>"},
                    {"A", "3", "R1", "A-1     ", "C", "0", "1.6", "98.7600", "<Null>", "98.7616", "<Null>", "<Null>",
                     "0", "-1"}}));
    // The latitude sum is stored without its leading space, yet the reopened grid must show it
    // again. An empty place name is stored as Null.
    EXPECT_EQ(rows("SELECT * FROM DaenHoseiChiHyouData"),
              (Rows{{"A", "1", "R1", "A-1     ", "山田", "<Null>", "A", "C", "36°10", "36°0", "0°10", "72°10.0",
                     "109.7", "1.6", "1.6", "0"}}));

    const auto before1 = g1.cells();
    const auto before2 = g2.cells();
    reopenSet("A-1", "0", 1);
    EXPECT_EQ(g1.cells(), before1);
    EXPECT_EQ(g2.cells(), before2);
    // Data kind "0" and "2" are separate sets.
    reopenSet("A-1", "2", 1);
    // The observed results do hold a kind 2 record for this route, so the blank grid shows that
    // reopening reads only what was saved.
    EXPECT_EQ(g1.Rows(), 3);
    EXPECT_TRUE(g1.rowEmpty(1));
}

TEST_F(Ellipse, KindOneSaveKeepsEveryRouteOfItsSet) {
    // Two routes agreeing in characters 3 to 6, each ending with its own route end.
    addResults({{"01A-1", 1, "K1", "1000", "5", "0.5", "  ", "1"},
                {"01A-1", 2, "K2", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"02A-1", 3, "K2", "1000", vb::Null, "0.25", "  ", "1"},
                {"02A-1", 4, "K3", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"01B-1", 1, "Z1", vb::Null, "7", vb::Null, "-1", "1"}});
    loadSet("01A-1", "1", 2);
    // Characters 3 to 6 of both padded routes are "A-1 ", so loading one brings in the other,
    // while 01B-1 stays out. K2 appears twice in a row because it ends the first route and starts
    // the second, with no stretch between them.
    EXPECT_EQ(column(g1, e::BM), (std::vector<std::string>{"K1", "", "K2", "K2", "", "K3"}));
    const SetKey key{"A", "R1", route8("01A-1"), "1"};
    const auto before = g1.cells();
    EXPECT_EQ(e::save(db, key, g1, g2).rows, 4);
    // Each record keeps the route it came from, not the route in the key, and SaveOrder runs on
    // across the two.
    EXPECT_EQ(rows("SELECT 路線番号, SaveOrder, 標石番号 FROM KansokuSeikaDataDaen ORDER BY rowid"),
              (Rows{{"01A-1   ", "1", "K1"}, {"01A-1   ", "2", "K2"}, {"02A-1   ", "3", "K2"}, {"02A-1   ", "4", "K3"}}));
    // Asking by the other route must find the same set.
    reopenSet("02A-1", "1", 2);
    EXPECT_EQ(g1.cells(), before);
}

TEST_F(Ellipse, SavesAreWholeOrNothing) {
    addResults(kABC);
    const SetKey key{"A", "R1", route8("A-1"), "0"};
    loadSet("A-1", "0", 1);
    ASSERT_TRUE(e::computeSection(g1, g2, section("A", "36", "10", "C", "36", "0"), Formats(1)));
    e::save(db, key, g1, g2);
    const Rows daen = rows("SELECT * FROM KansokuSeikaDataDaen ORDER BY rowid");
    const Rows sections = rows("SELECT * FROM DaenHoseiChiHyouData ORDER BY rowid");

    // A SaveOrder beyond the 16-bit column fails the whole save, both tables included.
    TextGrid bad = g1;
    // Row 5 is C, the last benchmark, so the records before it are acceptable and the failure
    // comes late in the set. The largest 16-bit value is 32767.
    bad.set(5, e::ORDER, "40000");
    TextGrid moreSections = g2;
    // A changed section makes it visible if the section table were written although the benchmarks
    // failed.
    moreSections.set(1, e::FROM_PLACE, "changed");
    EXPECT_EQ(ravo::test::errorOf([&] { e::save(db, key, bad, moreSections); }), 3349);
    EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataDaen ORDER BY rowid"), daen);
    EXPECT_EQ(rows("SELECT * FROM DaenHoseiChiHyouData ORDER BY rowid"), sections);

    // Empty grids write no row.
    TextGrid e1, e2;
    e::initGrids(e1, e2);
    const e::SaveCounts none = e::save(db, SetKey{"A", "", route8(""), ""}, e1, e2);
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.sections, 0);
    EXPECT_EQ(count("KansokuSeikaDataDaen"), 3);
    EXPECT_EQ(count("DaenHoseiChiHyouData"), 1);
}

TEST_F(Ellipse, ReferenceLinesAndChoosers) {
    // Asked for route A-2 of kind 0, the list leaves out that very set as well as other projects
    // and other jobs. The same route under kind 2 stays in, since it is a different set.
    ravo::test::ProgramFolder::insertRows(
        path, "DaenHoseiChiHyouData", {"JobId", "SaveOrder", "事業番号", "路線番号", "自水準点番号", "至水準点番号", "k", "DataKubun"},
        {{"A", 1, "R1", route8("A-1"), "BM1", "BM9", "3.2", "0"},
         {"A", 1, "R1", route8("A-2"), "BM9", "BM12", "-1.5", "2"},
         {"A", 1, "R1", route8("A-2"), "BM9", "BM10", "7", "0"},
         {"A", 1, "R2", route8("A-1"), "X", "Y", "9", "0"},
         {"B", 1, "R1", route8("A-1"), "X", "Y", "9", "0"}});
    const auto lines = e::referenceLines(db, SetKey{"A", "R1", route8("A-2"), "0"});
    ASSERT_EQ(lines, (std::vector<std::string>{"R1       ;A-1     ;BM1       ;BM9       ;3.2",
                                               "R1       ;A-2     ;BM9       ;BM12      ;-1.5"}));
    // The fields are padded to 9, 8, 10 and 10 characters with a semicolon after each, so the
    // value starts at 10 + 9 + 11 + 11 = 41. A line too short to reach it gives no value.
    EXPECT_EQ(lines[0].find("3.2"), 41u);
    EXPECT_EQ(e::referenceValue(lines[1]), "-1.5");
    EXPECT_FALSE(e::referenceValue("short"));

    addResults({{"A-1", 1, "K", "1", "1", "1", "-1", "0"}, {"B-1", 1, "K", "1", "1", "1", "-1", "1"}});
    // With the last argument true the route comes back padded to eight characters; without it the
    // padding is trimmed.
    EXPECT_EQ(routeNumbers(db, ChooserTable::Results, "A", "R1", "0", true), (std::vector<std::string>{"A-1     "}));
    EXPECT_EQ(routeNumbers(db, ChooserTable::Results, "A", "R1", "1"), (std::vector<std::string>{"B-1"}));
    EXPECT_EQ(projectNumbers(db, ChooserTable::Results, "A", "3"), std::vector<std::string>{});
}

TEST_F(Ellipse, DeletingSectionRowsKeepsAnEmptyRow) {
    e::initGrids(g1, g2);
    // Row 0 is the header, and a request to delete it must change nothing.
    e::deleteSectionRow(g2, 0);
    EXPECT_EQ(g2.Rows(), 2);
    g2.set(1, e::FROM_BM, "A");
    // Deleting the only section clears it but leaves an empty row, so the table never shrinks to
    // its header alone.
    e::deleteSectionRow(g2, 1);
    EXPECT_EQ(g2.Rows(), 2);
    EXPECT_TRUE(g2.rowEmpty(1));
}

}  // namespace
