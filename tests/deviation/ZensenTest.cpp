// The whole-line deviation table without a window: the interval reading over hand-made
// height-difference rows, the totals, and saving and reopening the table.

#include "Fixture.h"
#include "support/CaseNames.h"
#include "support/ErrorOf.h"

#include "vb/Format.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <random>

using namespace deviation::core;
using deviation_test::Cells;
using deviation_test::Row;
namespace z = deviation::core::zensen;

namespace {

// Copied while the program loads, before any test runs, so kindItems() must work during static
// initialisation and hold at least one item. This first kind is the one saved as "0" in Datakubun.
const std::string kKind0 = z::kindItems()[0];

// Gives each test its own screen s with prepared grids. The parameterised suites below derive from
// it, so their cases share this setup too.
class Zensen : public deviation_test::JobDb {
protected:
    // The base SetUp must be called by hand, because GoogleTest runs just the most derived
    // override.
    void SetUp() override {
        JobDb::SetUp();
        z::initGrids(s);
    }
    // Leaves fromRec and toRec unset, so the two ends are looked up by benchmark name. Tests that
    // need another project, kind or list entry change the returned copy before reading.
    z::ReadInput input(const std::string& from, const std::string& to, std::int16_t grade = 1) {
        z::ReadInput in;
        in.job = "A";
        in.tokyu = grade;
        in.kindItem = kKind0;
        in.project = "P1";
        in.route = "R1";
        in.from = from;
        in.to = to;
        return in;
    }
    z::Screen s;
};

// The expected cells are texts, not numbers, so a case also pins the count of decimals: 0.3 at
// grade 1 but 0 at grade 2.
struct ReadCase {
    const char* name;
    std::vector<Row> rows;
    std::string from, to;
    // Record numbers of the chosen list entries. They matter when one name occurs twice in a
    // route: A to A by name gives no section, while entries 1 and 4 give the whole loop of three.
    std::optional<int> fromRec, toRec;
    std::int16_t grade;
    Cells sections;                 // Grid3 rows
    // Order of the cells: from, to, distance, number of sections, then sections with a positive,
    // negative and zero U, the sum of UU/S, and the remark. Without a section the number stays
    // empty instead of "0".
    std::vector<std::string> interval;  // the Grid1 row
};

// U is the sum of the two height differences in millimetres and UU/S divides its square by the
// distance in kilometres: 0.0 and 0.0015 over 2000 give U = 1.5 and 2.25 / 2 = 1.125. At grade 2
// the rounded U is squared, so -1.5 becomes -2 and gives 4 / 2 = 2.000.
const std::vector<ReadCase> kReadCases = {
    {"ThreeSectionsGrade1", deviation_test::threeSections(), "A", "D", {}, {}, 1,
     {{"1", "A", "B", "1.000", "0.3", "0.090"}, {"2", "B", "C", "2.000", "-1.5", "1.125"},
      {"3", "C", "D", "0.500", "0.0", "0.000"}},
     {"A", "D", "3.500", "3", "1", "1", "1", "1.215", ""}},
    // At whole millimetres 0.3 counts as zero and -1.5 rounds away from zero.
    {"ThreeSectionsGrade2", deviation_test::threeSections(), "A", "D", {}, {}, 2,
     {{"1", "A", "B", "1.000", "0", "0.000"}, {"2", "B", "C", "2.000", "-2", "2.000"},
      {"3", "C", "D", "0.500", "0", "0.000"}},
     {"A", "D", "3.500", "3", "0", "1", "2", "2.000", ""}},
    // A benchmark-only row ends the section before it; X to C is no section.
    {"BenchmarkOnlyRowInside",
     {{1, "A", "2024/05/01", "1000", 0.001, 0.0}, {2, "X", ""}, {3, "C", "2024/05/03", "2000", 0.0, 0.0015},
      {4, "D", ""}},
     "A", "D", {}, {}, 1,
     {{"1", "A", "X", "1.000", "1.0", "1.000"}, {"2", "C", "D", "2.000", "1.5", "1.125"}},
     {"A", "D", "3.000", "2", "2", "0", "0", "2.125", ""}},
    // The same benchmark at both ends: no section, an interval row of zeros.
    {"SameBenchmarkBothEnds", deviation_test::threeSections(), "B", "B", {}, {}, 1, {},
     {"B", "B", "0.000", "", "0", "0", "0", "0.000", ""}},
    // Chosen against the route's order: read in the route's order, shown as chosen.
    {"ReversedChoice", deviation_test::threeSections(), "D", "A", {}, {}, 1,
     {{"1", "A", "B", "1.000", "0.3", "0.090"}, {"2", "B", "C", "2.000", "-1.5", "1.125"},
      {"3", "C", "D", "0.500", "0.0", "0.000"}},
     {"D", "A", "3.500", "3", "1", "1", "1", "1.215", ""}},
    // A loop leaving A and coming back to it: by name, B to A runs to the later A.
    {"LoopByName",
     {{1, "A", "2024/05/01", "1000", 0.001, 0.0}, {2, "B", "2024/05/01", "1000", -0.002, 0.0},
      {3, "C", "2024/05/02", "1000", 0.0, 0.0}, {4, "A", ""}},
     "B", "A", {}, {}, 1,
     {{"1", "B", "C", "1.000", "-2.0", "4.000"}, {"2", "C", "A", "1.000", "0.0", "0.000"}},
     {"B", "A", "2.000", "2", "0", "1", "1", "4.000", ""}},
    // The loop's benchmark chosen twice by name: the stretch starts and ends on its first row.
    {"LoopSameEndsByName",
     {{1, "A", "2024/05/01", "1000", 0.001, 0.0}, {2, "B", "2024/05/01", "1000", -0.002, 0.0},
      {3, "C", "2024/05/02", "1000", 0.0, 0.0}, {4, "A", ""}},
     "A", "A", {}, {}, 1, {},
     {"A", "A", "0.000", "", "0", "0", "0", "0.000", ""}},
    // The whole loop, chosen by its two list entries.
    {"LoopByListEntries",
     {{1, "A", "2024/05/01", "1000", 0.001, 0.0}, {2, "B", "2024/05/01", "1000", -0.002, 0.0},
      {3, "C", "2024/05/02", "1000", 0.0, 0.0}, {4, "A", ""}},
     "A", "A", 1, 4, 1,
     {{"1", "A", "B", "1.000", "1.0", "1.000"}, {"2", "B", "C", "1.000", "-2.0", "4.000"},
      {"3", "C", "A", "1.000", "0.0", "0.000"}},
     {"A", "A", "3.000", "3", "1", "1", "1", "5.000", ""}},
};

// Joins the fixture with the case parameter, so every case starts from a fresh screen and no
// interval of an earlier case is left in Grid1.
class ZensenRead : public Zensen, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ZensenRead, SectionsAndIntervalRow) {
    const ReadCase& c = GetParam();
    addRows(c.rows);
    z::ReadInput in = input(c.from, c.to, c.grade);
    // Unset in most cases, which keeps the lookup by name; set, they tell apart two rows of the
    // same benchmark.
    in.fromRec = c.fromRec;
    in.toRec = c.toRec;
    z::read(db, in, s);
    EXPECT_EQ(data(s.g3), c.sections);
    // Wrapping the single row in Cells also checks that the reading added exactly one interval,
    // however many sections it found.
    ASSERT_EQ(data(s.g1), Cells{c.interval});
    // The last row of Grid1 is kept empty below the intervals, so Rows() counts the heading, the
    // intervals and this row.
    EXPECT_TRUE(s.g1.rowEmpty(s.g1.Rows() - 1)) << "Grid1 ends with its empty row";
    EXPECT_EQ(s.jigyo, "P1");
    EXPECT_EQ(s.datakubun, kKind0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZensenRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

TEST_F(Zensen, ListsOfTheSourceTab) {
    // The Null benchmark at record 2 and the second A at record 4 test the benchmark list. The Q
    // row differs in route, project and data kind, so it must stay out of the lists asked for kind
    // "0" and appear for kind "2".
    addRows({{1, "A", "2024/05/01", "1000", 0.0, 0.0}, {2, vb::Null, ""}, {3, "B", "2024/05/01", "1000", 0.0, 0.0},
             {4, "A", ""}, {1, "Q", "", vb::Null, vb::Null, vb::Null, "1", "5", "7", "R2", "P2", "2"}});
    EXPECT_EQ(z::projects(db, "A", "0"), std::vector<std::string>{"P1"});
    EXPECT_EQ(z::routes(db, "A", "2", "P2"), std::vector<std::string>{"R2"});
    const auto bms = z::benchmarks(db, "A", "0", "P1", "R1");
    ASSERT_EQ(bms.size(), 3u) << "a Null benchmark is left out, one passed twice listed twice";
    EXPECT_EQ(bms[0].name, "A");
    EXPECT_EQ(bms[2].name, "A");
    // This is the row's own record number, not its place in the list (which would be 3). It is
    // what lets a caller choose the later A through fromRec or toRec.
    EXPECT_EQ(bms[2].recno, 4);
}

TEST_F(Zensen, NoDataKindReadsNothingButStillAddsTheInterval) {
    addRows(deviation_test::threeSections());
    z::ReadInput in = input("A", "D");
    // An empty kind matches no rows and is not an error: the interval row is still added, with
    // zeros and an empty section count.
    in.kindItem.clear();
    z::read(db, in, s);
    EXPECT_EQ(data(s.g1), (Cells{{"A", "D", "0.000", "", "0", "0", "0", "0.000", ""}}));
    EXPECT_EQ(s.datakubun, "");
}

// Grid1 gathers one row per reading, while Grid3 is refilled by each reading. After A to B and B
// to D it holds the two sections of the second reading, not all three.
TEST_F(Zensen, IntervalsPileUpAndGrid3ShowsTheLast) {
    addRows(deviation_test::threeSections());
    z::read(db, input("A", "B"), s);
    z::read(db, input("B", "D"), s);
    const Cells g1 = data(s.g1);
    ASSERT_EQ(g1.size(), 2u);
    EXPECT_EQ(g1[0][0], "A");
    EXPECT_EQ(g1[1][0], "B");
    EXPECT_EQ(g1[1][3], "2");
    EXPECT_EQ(data(s.g3).size(), 2u);
}

TEST_F(Zensen, ReadingAnotherProjectIsRefusedAndChangesNothing) {
    addRows(deviation_test::threeSections());
    // K and L lie on the same route name R1 but in project P2, so the project alone decides the
    // refusal.
    addRows({{1, "K", "2024/05/01", "1000", 0.0, 0.0, "1", "5", "7", "R1", "P2"}, {2, "L", "", vb::Null, vb::Null,
             vb::Null, "1", "5", "7", "R1", "P2"}});
    z::read(db, input("A", "D"), s);
    const Cells before = data(s.g1);
    z::ReadInput other = input("K", "L");
    other.project = "P2";
    // The refusal comes back as a false Outcome with its notices, not as a raised error, so a
    // caller has to look at the result.
    const Common::Outcome o = z::read(db, other, s);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.notices, refused(kMixedProjects).notices);
    // The check must come before the screen is touched; otherwise a refused reading would leave a
    // foreign interval or project number behind.
    EXPECT_EQ(data(s.g1), before);
    EXPECT_EQ(s.jigyo, "P1");
    // After clearing, the other project reads.
    z::initGrids(s);
    z::read(db, other, s);
    EXPECT_EQ(s.jigyo, "P2");
}

TEST_F(Zensen, RowDeletionKeepsOneDataRow) {
    addRows(deviation_test::threeSections());
    z::read(db, input("A", "D"), s);
    // Row 0 is the heading, and asking to delete it does nothing.
    z::deleteRow(s, 0);
    EXPECT_EQ(data(s.g1).size(), 1u);
    z::deleteRow(s, 1);
    // Three rows (heading, interval, empty row) have become two. The grid does not shrink below
    // the heading and one empty row, so the second deletion of row 1 leaves the count at 2.
    EXPECT_EQ(s.g1.Rows(), 2);
    EXPECT_TRUE(s.g1.rowEmpty(1));
    z::deleteRow(s, 1);
    EXPECT_EQ(s.g1.Rows(), 2);
}

TEST_F(Zensen, ReadingAfterADeletionOfTheEmptyRowLosesNoInterval) {
    addRows(deviation_test::threeSections());
    z::read(db, input("A", "B"), s);
    z::read(db, input("B", "C"), s);
    // With the empty row gone, the last row holds the interval B to C. A reading that simply wrote
    // into the last row would overwrite it, so the reading has to make room first.
    z::deleteRow(s, s.g1.Rows() - 1);  // the trailing empty row
    z::read(db, input("C", "D"), s);
    const Cells g1 = data(s.g1);
    ASSERT_EQ(g1.size(), 3u);
    EXPECT_EQ(g1[2][0], "C");
}

TEST_F(Zensen, NullHeightDifferenceIsReportedAndAddsNoInterval) {
    addRows({{1, "A", "2024/05/01", "1000", 0.001, 0.0}, {2, "B", "2024/05/01", "1000", vb::Null, 0.0}, {3, "C", ""}});
    // 94 is Visual Basic's "Invalid use of Null". The interval row is added after its sections
    // have been read, so the error at the second section leaves Grid1 without a half-summed
    // interval.
    EXPECT_EQ(ravo::test::errorOf([&] { z::read(db, input("A", "C"), s); }), 94);
    EXPECT_EQ(data(s.g1), Cells{});
    EXPECT_EQ(s.g3.at(1, z::C_JI), "A") << "the sections read so far stay";
}

// ---- Totals ----

struct CalcCase {
    const char* name;
    Cells g1;
    // Order of the cells: total distance, number of sections, positive, negative and zero counts,
    // sum of UU/S, and m.
    std::vector<std::string> totals;
};

// m = sqrt(0.25 * sum / n): 2.5 over 4 sections gives sqrt(0.15625) = 0.395, shown as 0.40, and
// 1.44 over 4 gives 0.30. With n = 0 there is no division and m is 0.00. Blank counts add 0, and
// distances are rounded after summing: 12345.000 + 0.6787 shows as 12345.679.
const std::vector<CalcCase> kCalcCases = {
    {"EmptyGrid", {}, {"0.000", "0", "0", "0", "0", "0.000", "0.00"}},
    {"FourSections", {{"A", "B", "1.000", "4", "2", "1", "1", "2.500", ""}}, {"1.000", "4", "2", "1", "1", "2.500", "0.40"}},
    {"NoSectionNoDivision", {{"A", "A", "0.500", "", "0", "0", "0", "0.000", ""}}, {"0.500", "0", "0", "0", "0", "0.000", "0.00"}},
    {"TwoIntervals",
     {{"A", "B", "12345.000", "3", "1", "1", "1", "1.000", ""}, {"B", "C", "0.6787", "1", "", "", "1", "0.440", ""}},
     {"12345.679", "4", "1", "1", "2", "1.440", "0.30"}},
    // An interval without a section (count left empty by the reading) does not end the
    // line: the intervals after it still count.
    {"EmptyIntervalInTheMiddle",
     {{"A", "A", "0.000", "", "0", "0", "0", "0.000", ""}, {"A", "B", "1.000", "4", "2", "1", "1", "2.500", ""}},
     {"1.000", "4", "2", "1", "1", "2.500", "0.40"}},
};

class ZensenCalc : public Zensen, public ::testing::WithParamInterface<CalcCase> {};

TEST_P(ZensenCalc, TotalsRow) {
    // Grid rows start at 1 below the heading, hence i + 1. Each item is put in ahead of the empty
    // last row.
    for (size_t i = 0; i < GetParam().g1.size(); ++i) s.g1.addItem(GetParam().g1[i], static_cast<int>(i) + 1);
    z::calculate(s);
    EXPECT_EQ(row(s.g2, 1), GetParam().totals);
    const std::vector<std::string> once = row(s.g2, 1);
    const int rows = s.g1.Rows();
    // The second run must start its sums from zero and must read the intervals without adding or
    // removing a grid row.
    z::calculate(s);
    EXPECT_EQ(row(s.g2, 1), once) << "nothing accumulates";
    EXPECT_EQ(s.g1.Rows(), rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZensenCalc, ::testing::ValuesIn(kCalcCases),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

TEST_F(Zensen, BlankDistanceStopsTheComputationAndKeepsTheTotals) {
    s.g1.addItem({"A", "B", "1.000", "4", "2", "1", "1", "2.500", ""}, 1);
    z::calculate(s);
    const auto before = row(s.g2, 1);
    // A blank count is taken as 0, but a blank distance is refused with 13, Visual Basic's "Type
    // mismatch". The first row is good, so the sums are already under way when the error comes;
    // the totals may be written only after all rows have been read.
    s.g1.addItem({"B", "C", "", "1", "1", "0", "0", "1.000", ""}, 2);
    EXPECT_EQ(ravo::test::errorOf([&] { z::calculate(s); }), 13);
    EXPECT_EQ(row(s.g2, 1), before);
}

// ---- Save and reopen ----

TEST_F(Zensen, SaveThenReopenGivesBackTheSameGrids) {
    addRows(deviation_test::threeSections());
    z::read(db, input("A", "B"), s);
    z::read(db, input("B", "D"), s);
    s.g1.set(1, z::BIKOU, "remark");
    z::calculate(s);
    z::save(db, "A", s);
    // Taken before the reopen, as the texts the stored table has to give back.
    const Cells g1 = data(s.g1), g2 = data(s.g2);

    // The order of the intervals is kept in SaveOrder, counted from 1. An empty remark is stored
    // as one blank and comes back as empty text, since the reopened grid has to equal g1.
    EXPECT_EQ(rows("SELECT SaveOrder, 事業番号, 備考, Datakubun FROM HensaZensenDet ORDER BY SaveOrder"),
              (Cells{{"1", "P1", "remark", "0"}, {"2", "P1", " ", "0"}}));

    z::Screen back;
    z::initGrids(back);
    // What the screen held before is gone after the reopen.
    back.g1.addItem({"OLD", "OLD", "1.000", "1", "1", "0", "0", "1.000", ""}, 1);
    back.g1.addItem({"OLD2", "OLD", "1.000", "1", "1", "0", "0", "1.000", ""}, 2);
    // Three old rows against two stored ones: a reopen that merely wrote over the rows in place
    // would leave OLD3 standing.
    back.g1.addItem({"OLD3", "OLD", "1.000", "1", "1", "0", "0", "1.000", ""}, 3);
    z::reopen(db, "A", "P1", back);
    EXPECT_EQ(data(back.g1), g1);
    EXPECT_EQ(data(back.g2), g2);
    EXPECT_EQ(back.jigyo, "P1");
    EXPECT_EQ(back.datakubun, kKind0);

    // A reading after the reopen appends: no stored interval is lost.
    z::read(db, input("A", "D"), back);
    EXPECT_EQ(data(back.g1).size(), 3u);
    // The count alone would not show an overwritten row, so the last reopened interval is compared
    // as well.
    EXPECT_EQ(data(back.g1)[1], g1[1]);
}

TEST_F(Zensen, SavingAgainReplacesTheProjectsTableOnly) {
    addRows(deviation_test::threeSections());
    addRows({{1, "K", "2024/05/01", "1000", 0.0, 0.0, "1", "5", "7", "R1", "P2"},
             {2, "L", "", vb::Null, vb::Null, vb::Null, "1", "5", "7", "R1", "P2"}});
    // P2 is saved first, so that the two later saves of P1 have a neighbour they could damage.
    z::ReadInput p2 = input("K", "L");
    p2.project = "P2";
    z::read(db, p2, s);
    z::save(db, "A", s);

    z::initGrids(s);
    z::read(db, input("A", "B"), s);
    z::read(db, input("B", "C"), s);
    z::read(db, input("C", "D"), s);
    z::save(db, "A", s);
    z::initGrids(s);
    // One interval now replaces three. Rows left over from the longer table would show up in the
    // query below as SaveOrder 2 and 3.
    z::read(db, input("A", "D"), s);
    z::save(db, "A", s);

    EXPECT_EQ(rows("SELECT 事業番号, SaveOrder, 自水準点番号 FROM HensaZensenDet ORDER BY 事業番号, SaveOrder"),
              (Cells{{"P1", "1", "A"}, {"P2", "1", "K"}}));
    // One totals row per project, written although calculate was not called in this test.
    EXPECT_EQ(count("HensaZensenFoot"), 2);
    EXPECT_EQ(z::savedProjects(db, "A").size(), 2u);
}

TEST_F(Zensen, EmptyProjectNumberIsStoredAndReplacedAsOneSet) {
    s.g1.addItem({"A", "B", "1.000", "1", "1", "0", "0", "1.000", ""}, 1);
    z::save(db, "A", s);
    // The empty project number is stored as one blank, so the second save has to look for that
    // same blank when it removes the earlier set. Looking for empty text would leave two rows.
    z::save(db, "A", s);
    EXPECT_EQ(rows("SELECT 事業番号 FROM HensaZensenDet"), (Cells{{" "}}));
    // The totals were not computed before saving, so their empty cells are stored as a blank too.
    EXPECT_EQ(rows("SELECT 事業番号, 距離の総和 FROM HensaZensenFoot"), (Cells{{" ", " "}}));
    z::Screen back;
    // The caller still passes empty text and gets the rows stored under the blank. The screen was
    // not prepared with initGrids, so reopen must set up the grids itself.
    z::reopen(db, "A", "", back);
    EXPECT_EQ(data(back.g1).size(), 1u);
}

TEST_F(Zensen, FailingSaveLeavesTheEarlierSetWhole) {
    addRows(deviation_test::threeSections());
    z::read(db, input("A", "D"), s);
    z::calculate(s);
    z::save(db, "A", s);
    const Cells det = rows("SELECT * FROM HensaZensenDet"), foot = rows("SELECT * FROM HensaZensenFoot");

    // Makes the new set differ from the stored one: two intervals against one, with totals still
    // from the first.
    z::read(db, input("A", "B"), s);
    // The bad value sits in the second row, behind a row that can be stored. Replacing the old set
    // and writing the new one must therefore succeed or be undone as a whole.
    s.g1.set(2, z::BIKOU, std::string(300, 'x'));  // longer than the remark column
    EXPECT_NE(ravo::test::errorOf([&] { z::save(db, "A", s); }), 0);
    EXPECT_EQ(rows("SELECT * FROM HensaZensenDet"), det);
    EXPECT_EQ(rows("SELECT * FROM HensaZensenFoot"), foot);
}

TEST_F(Zensen, ReopenOfAProjectWithoutRowsShowsItsNumberOnly) {
    // A project without stored rows is no error: its number is shown, while the data kind and the
    // intervals stay empty.
    z::reopen(db, "A", "P9", s);
    EXPECT_EQ(s.jigyo, "P9");
    EXPECT_EQ(s.datakubun, "");
    EXPECT_EQ(data(s.g1), Cells{});
}

TEST_F(Zensen, UnopenableDatabaseIsAnErrorNotAnEmptyList) {
    // 3024 is DAO's error for a file that cannot be found.
    EXPECT_EQ(ravo::test::errorOf([&] { openJob(pf.path("missing.mdb")); }), 3024);
    const std::string junk = pf.path("junk.mdb");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // openJob reads the file.
    std::ofstream(junk) << "this is no database file, only text long enough to fill a page header";
    // The query belongs inside the check because a damaged file may be noticed on opening or at
    // the first access; either counts, so no error number is fixed.
    EXPECT_NE(ravo::test::errorOf([&] {
                  dao::Database bad = openJob(junk);
                  z::projects(bad, "A", "0");
              }),
              0);
}

// The section texts are made without Format's pattern parser: every value gives Format's text
// (rounding half away from zero on 15 digits, carries, "-0.000", huge and tiny values) and the
// number read back is Val's.
TEST(DeviationTexts, FixedTextIsFormatsText) {
    // decimals is the most places shown and minDecimals the fewest: "#0.0#" is 2 and 1, so 2.5
    // stays "2.5" while 0.42 keeps both places.
    struct Pattern {
        const char* pattern;
        int decimals, minDecimals;
    };
    const std::vector<Pattern> patterns = {{"###0.000", 3, 3}, {"#0.0", 1, 1}, {"#0", 0, 0}, {"#0.0#", 2, 1}, {"#0.00", 2, 2}};
    // 2.675 is held in binary slightly below the tie, yet on 15 digits it is a tie and rounds to
    // 2.68. 9.9995 carries through every digit to 10.000.
    std::vector<double> values = {0.0, -0.0, 0.0005, 0.00049999, 1.0005, 2.675, 2.665, 0.05, 0.95, 0.5, 1.5, 2.5,
                                  -0.5, -0.0004, -0.0005, 9.9995, 999.9996, 99999.99951, 0.1 + 0.2, 1.0 / 3, 2.0 / 3,
                                  123456789.0125, 1e15 + 0.5, 123456789012345678.0, 1e-20, 4.9e-324, 1e300,
                                  1.7976931348623157e308, -1.7976931348623157e308, 0.0995, 0.995, 9.95, 99.5,
                                  12.3449999999999, 12.345, -12.345, 1234.56789, 0.001, 0.0015, 0.0025};
    // A fixed seed, so that a value that fails is drawn again on the next run.
    std::mt19937 rng(5);
    for (int i = 0; i < 3000; ++i) {
        const double mantissa = static_cast<double>(rng() % 2000001) / 1000 - 1000;  // -1000..1000 in thousandths
        // Scales from -4 to 4 move the digits across the decimal point, so the rounding place
        // falls at different digits of the value.
        const int scale = static_cast<int>(rng() % 9) - 4;
        values.push_back(mantissa * std::pow(10.0, scale));
        // Whole numbers of up to 32 bits divided by up to 2^39, which gives long binary fractions
        // with more than 15 significant digits.
        values.push_back(std::ldexp(static_cast<double>(rng()), -static_cast<int>(rng() % 40)));
        values.push_back(static_cast<double>(rng() % 100000) / 10000 + 0.00005);  // ties at the 4th place
    }
    for (const auto& p : patterns)
        for (const double v : values) {
            const std::string expected = vb::Format(v, p.pattern);
            const std::string got = fixedText(v, p.decimals, p.minDecimals);
            // 17 digits identify the double exactly, which the rounded texts would not. ASSERT
            // stops at the first difference instead of reporting thousands.
            ASSERT_EQ(got, expected) << p.pattern << " " << std::setprecision(17) << v;
            // A text beyond the largest double overflows in both.
            double val = 0;
            // The largest double rounded to 15 digits is 1.79769313486232e308, which is above the
            // largest double, so its text cannot be read back. The error numbers are compared
            // first; after an error on both sides val and number are still 0 and agree.
            const int valError = ravo::test::errorOf([&] { val = vb::Val(expected); });
            double number = 0;
            ASSERT_EQ(ravo::test::errorOf([&] { number = numberOfText(got); }), valError) << expected;
            ASSERT_EQ(number, val) << expected;
        }
    // A negative value that rounds to zero keeps its minus sign, as in Format.
    EXPECT_EQ(fmtKm(-0.0004), "-0.000");
    EXPECT_EQ(fmtUSum(2.5, 1), "2.5");
    // Grade 2 shows whole millimetres and a tie goes away from zero: 2.5 gives 3, where rounding
    // to even would give 2.
    EXPECT_EQ(fmtU(2.5, 2), "3");
    // Not-a-number and infinity have no digits to show and must raise an error instead of giving a
    // text.
    EXPECT_NE(ravo::test::errorOf([] { fixedText(std::nan(""), 3, 3); }), 0);
    EXPECT_NE(ravo::test::errorOf([] { fixedText(-HUGE_VAL, 3, 3); }), 0);
}

// A stored value read as a number or tested for blanks without its text: the same as through
// the text, for every kind of value (doubles whose text of 15 digits does not give them back
// among them).
TEST(DeviationTexts, StoredValuesReadAsThroughTheirText) {
    // Kinds where a direct reading could part from the text: "1 234" is 1234 to Val, which skips
    // blanks, "&H10" is 16, and True is the word "True", which gives 0 and not -1. The double 1.0
    // / 3 must come back as 0.333333333333333, the value of its 15-digit text.
    std::vector<vb::Variant> values = {vb::Null,
                                       vb::Variant(),
                                       vb::Variant(""),
                                       vb::Variant("   "),
                                       vb::Variant(" 12.5 "),
                                       vb::Variant("1 234"),
                                       vb::Variant("abc"),
                                       vb::Variant("&H10"),
                                       vb::Variant(true),
                                       vb::Variant(static_cast<std::int16_t>(-7)),
                                       vb::Variant(123456),
                                       vb::Variant(0.0),
                                       vb::Variant(-0.0),
                                       vb::Variant(0.1 + 0.2),
                                       vb::Variant(1.0 / 3),
                                       vb::Variant(1e20),
                                       vb::Variant(1.2345678901234567e-7),
                                       vb::Variant(HUGE_VAL)};
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        values.emplace_back(static_cast<double>(rng() % 2000000) / 1000);
        // Fractions with more binary digits than a 15-digit text can carry, so returning the
        // stored double unchanged would fail here.
        values.emplace_back(std::ldexp(static_cast<double>(rng()), -static_cast<int>(rng() % 60)));
    }
    for (const vb::Variant& v : values) {
        // The message swaps Null for an Empty value, since Visual Basic's CStr raises an error on
        // Null.
        EXPECT_EQ(blankOrNull(v), trimOrEmpty(v).empty()) << vb::CStr(v.isNull() ? vb::Variant() : v);
        double expected = 0, got = 0;
        const int expectedError = ravo::test::errorOf([&] { expected = vb::Val(trimOrEmpty(v)); });
        // Compares the error numbers before the values, so a value whose text cannot be read must
        // fail in the same way when read directly.
        ASSERT_EQ(ravo::test::errorOf([&] { got = valOf(v); }), expectedError);
        ASSERT_EQ(got, expected) << std::setprecision(17) << (v.isNull() ? 0.0 : expected);
        // The comparison above takes -0.0 and 0.0 as equal, so the sign needs its own check: a
        // stored -0.0 has to be read as plain zero.
        EXPECT_FALSE(std::signbit(got) && got == 0);
    }
}

}  // namespace
