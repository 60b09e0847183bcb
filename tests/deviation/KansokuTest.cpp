// The deviation table per observer or instrument without a window: the stretch reading
// over hand-made height-difference rows, the totals, and saving and reopening tables.

#include "Fixture.h"
#include "support/CaseNames.h"
#include "support/ErrorOf.h"

using namespace deviation::core;
using deviation_test::Cells;
using deviation_test::Row;
namespace k = deviation::core::kansoku;

namespace {

const std::string kKind0 = k::kindItems()[0];

class Kansoku : public deviation_test::JobDb {
protected:
    void SetUp() override {
        JobDb::SetUp();
        k::initGrids(s);
        addMasters();
    }
    // Positions are those of the benchmark lists (route order).
    k::ReadInput input(const std::string& from, int fromPos, const std::string& to, int toPos, std::int16_t grade = 1,
                       int mode = 0, const std::string& number = "1") {
        k::ReadInput in;
        in.job = "A";
        in.tokyu = grade;
        in.mode = mode;
        in.number = number;
        in.mei1 = "YAMADA";
        in.meiKanji1 = "山田";
        in.kindItem = kKind0;
        in.project = "P1";
        in.route = "R1";
        in.no = "12";
        in.from = from;
        in.fromPos = fromPos;
        in.to = to;
        in.toPos = toPos;
        return in;
    }
    // Columns 0 to 6 of the section grid.
    static Cells sections(const TextGrid& g) {
        Cells out;
        for (auto r : data(g)) {
            r.resize(7);
            out.push_back(r);
        }
        return out;
    }
    k::Screen s;
};

// A stretch where observer 2 measured the section C→D.
std::vector<Row> withOtherObserver() {
    std::vector<Row> rows = {{1, "A", "2024/05/01", "1000", 0.0015, -0.0012},
                             {2, "B", "2024/05/03", "2000", 0.001, -0.0025},
                             {3, "C", "2024/05/02", "500", 0.0005, -0.0005},
                             {4, "D", "2024/05/04", "1234", 1.2346, -1.2340},
                             {5, "E", ""}};
    rows[2].observer = "2";
    return rows;
}

struct ReadCase {
    const char* name;
    std::string from, to;
    int fromPos, toPos;
    std::int16_t grade;
    Cells sections;
    std::string ji2, itaru2;
};

const std::vector<ReadCase> kReadCases = {
    // The other observer's section is left out; B→C still ends at C, the route's next row.
    {"StretchGrade1", "A", "D", 0, 2, 1,
     {{"1", "A", "B", "2024/05/01", "0.3", "1.000", "0.090"},
      {"2", "B", "C", "2024/05/03", "-1.5", "2.000", "1.125"},
      {"3", "D", "E", "2024/05/04", "0.6", "1.234", "0.292"}},
     "A", "E"},
    {"StretchGrade2", "A", "D", 0, 2, 2,
     {{"1", "A", "B", "2024/05/01", "0", "1.000", "0.000"},
      {"2", "B", "C", "2024/05/03", "-2", "2.000", "2.000"},
      {"3", "D", "E", "2024/05/04", "1", "1.234", "0.810"}},
     "A", "E"},
    // From the later benchmark to the earlier: reversed, ends exchanged, signs kept.
    {"ReversedChoice", "B", "A", 1, 0, 1,
     {{"1", "C", "B", "2024/05/03", "-1.5", "2.000", "1.125"}, {"2", "B", "A", "2024/05/01", "0.3", "1.000", "0.090"}},
     "C", "A"},
};

class KansokuRead : public Kansoku, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(KansokuRead, SectionsAndHeading) {
    const ReadCase& c = GetParam();
    addRows(withOtherObserver());
    k::read(db, input(c.from, c.fromPos, c.to, c.toPos, c.grade), s);
    EXPECT_EQ(sections(s.g1), c.sections);
    EXPECT_EQ(s.ji2, c.ji2);
    EXPECT_EQ(s.itaru2, c.itaru2);
    EXPECT_EQ(s.no, "12");
    EXPECT_EQ(s.jigyo, "P1");
    EXPECT_EQ(s.bunrui2, "1");
    EXPECT_EQ(s.kiki, "LEVEL-X");
    EXPECT_EQ(s.hyoushaku, "ROD-7");
}

INSTANTIATE_TEST_SUITE_P(Cases, KansokuRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

TEST_F(Kansoku, ListsSkipOtherObserversAndRepeatedBenchmarks) {
    std::vector<Row> rows = withOtherObserver();
    rows.insert(rows.begin() + 1, Row{2, "A", ""});
    for (size_t i = 2; i < rows.size(); ++i) rows[i].recno = static_cast<int>(i) + 1;
    addRows(rows);
    EXPECT_EQ(k::projects(db, "A", 0, "1", "0"), std::vector<std::string>{"P1"});
    EXPECT_EQ(k::projects(db, "A", 0, "", "0"), std::vector<std::string>{});
    EXPECT_EQ(k::routes(db, "A", 1, "5", "0", "P1"), std::vector<std::string>{"R1"});
    std::vector<std::string> names;
    for (const auto& b : k::benchmarks(db, "A", 0, "1", "0", "P1", "R1")) names.push_back(b.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "D", "E"}));
    const auto observers = k::observerItems(db, "A", 0);
    ASSERT_EQ(observers.size(), 2u);
    EXPECT_EQ(observers[0], "1;YAMADA              ;山田                  ");
    const k::Picked p = k::pickItem(observers[0]);
    EXPECT_EQ(p.bunrui, "1");
    EXPECT_EQ(p.mei, "YAMADA              ");
    EXPECT_EQ(k::observerItems(db, "A", 1)[0], "5;LEVEL-X             ;No.123              ");
}

TEST_F(Kansoku, SecondReadingNumbersOnAndHeadingCoversBoth) {
    addRows(withOtherObserver());
    k::read(db, input("A", 0, "B", 1), s);
    k::read(db, input("D", 2, "E", 3), s);
    const Cells g = sections(s.g1);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[2][0], "3");
    EXPECT_EQ(s.ji2, "A");
    EXPECT_EQ(s.itaru2, "E");
    EXPECT_EQ(s.kikanFrom, "2024/05/01");
    EXPECT_EQ(s.kikanTo, "2024/05/04");
}

TEST_F(Kansoku, PerInstrumentHeadingNamesTheObserverAndMixingModesIsRefused) {
    addRows(withOtherObserver());
    k::read(db, input("A", 0, "B", 1, 1, 1, "5"), s);
    EXPECT_EQ(s.kiki, "YAMADA");
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(k::read(db, input("A", 0, "B", 1, 1, 0, "1"), s).notices, refused(kMixedModes).notices);
    k::ReadInput other = input("A", 0, "B", 1, 1, 1, "5");
    other.project = "P2";
    EXPECT_EQ(k::read(db, other, s).notices, refused(kMixedProjects).notices);
    // The row of the to-benchmark starts a section of its own (B to C): the lists name
    // section starts, so the last one chosen is read with its section.
    EXPECT_EQ(sections(s.g1).size(), 2u);
}

// ---- Totals ----

struct CalcCase {
    const char* name;
    std::int16_t grade;
    Cells g1;
    std::vector<std::string> totals;
};

const std::vector<CalcCase> kCalcCases = {
    {"EmptyGrade1", 1, {}, {"0", "0", "0.0", "0", "0.0", "0", "0.0", "0.000", "0.000", "0.0"}},
    {"EmptyGrade2", 2, {}, {"0", "0", "0", "0", "0", "0", "0", "0.000", "0.000", "0.0"}},
    {"SignsGrade1", 1,
     {{"1", "A", "B", "", "1.2", "1.000", "1.440"}, {"2", "B", "C", "", "-0.8", "1.000", "0.640"},
      {"3", "C", "D", "", "0.0", "1.000", "0.000"}},
     {"3", "1", "1.2", "1", "-0.8", "1", "0.4", "3.000", "2.080", "0.42"}},
    {"SignsGrade2", 2,
     {{"1", "A", "B", "", "1.2", "1.000", "1.440"}, {"2", "B", "C", "", "-0.8", "1.000", "0.640"},
      {"3", "C", "D", "", "", "1.000", "0.000"}},
     {"3", "1", "1", "1", "-1", "1", "0", "3.000", "2.080", "0.42"}},
    // n is the last number, not a count of rows; m = sqrt(0.25 * 1.44 / 4) = 0.3.
    {"TypedLastNumber", 1,
     {{"1", "A", "B", "", "1.2", "1.000", "0.720"}, {"4", "B", "C", "", "-1.2", "1.000", "0.720"}},
     {"4", "1", "1.2", "1", "-1.2", "0", "0.0", "2.000", "1.440", "0.3"}},
};

class KansokuCalc : public Kansoku, public ::testing::WithParamInterface<CalcCase> {};

TEST_P(KansokuCalc, TotalsRow) {
    for (size_t i = 0; i < GetParam().g1.size(); ++i) s.g1.addItem(GetParam().g1[i], static_cast<int>(i) + 1);
    k::calculate(s, GetParam().grade);
    EXPECT_EQ(row(s.g2, 1), GetParam().totals);
    k::calculate(s, GetParam().grade);
    EXPECT_EQ(row(s.g2, 1), GetParam().totals) << "nothing accumulates";
}

INSTANTIATE_TEST_SUITE_P(Cases, KansokuCalc, ::testing::ValuesIn(kCalcCases),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

TEST_F(Kansoku, BlankUUperSStopsTheComputationAndKeepsTheTotals) {
    s.g1.addItem({"1", "A", "B", "", "1.2", "1.000", "1.440"}, 1);
    k::calculate(s, 1);
    const auto before = row(s.g2, 1);
    s.g1.addItem({"2", "B", "C", "", "1.2", "1.000", ""}, 2);
    EXPECT_EQ(ravo::test::errorOf([&] { k::calculate(s, 1); }), 13);
    EXPECT_EQ(row(s.g2, 1), before);
}

struct NoCase {
    const char* name;
    std::string no, message;
};

TEST(KansokuNo, Check) {
    const std::vector<NoCase> cases = {{"digits", "012", ""},
                                       {"blank", "  ", "No.が入力されていません。"},
                                       {"leadingBlank", " 12", "No.は数字を入力してください。"},
                                       {"letter", "12a", "No.は数字を入力してください。"}};
    for (const NoCase& c : cases) EXPECT_EQ(k::checkNo(c.no), c.message) << c.name;
}

// ---- Save and reopen ----

TEST_F(Kansoku, SaveThenReopenGivesBackTheSameTable) {
    addRows(withOtherObserver());
    k::read(db, input("A", 0, "D", 2), s);
    s.g1.set(1, k::BIKOU, "remark");
    k::calculate(s, 1);
    k::save(db, "A", s);
    EXPECT_EQ(rows("SELECT 自観測年月日, 至観測年月日, 処理区分, Datakubun, 使用機械名 FROM HensaKansokuHead"),
              (Cells{{"20240501", "20240504", "0", "0", "LEVEL-X"}}));
    EXPECT_EQ(count("HensaKansokuDet"), 3);

    k::Screen back;
    k::initGrids(back);
    back.g1.addItem({"1", "OLD", "OLD", "", "1", "1.000", "1.000", ""}, 1);
    back.g1.addItem({"2", "OLD", "OLD", "", "1", "1.000", "1.000", ""}, 2);
    back.g1.addItem({"3", "OLD", "OLD", "", "1", "1.000", "1.000", ""}, 3);
    back.g1.addItem({"4", "OLD", "OLD", "", "1", "1.000", "1.000", ""}, 4);
    k::reopen(db, "A", 0, {"P1", "12", "1"}, back);
    Cells expected = data(s.g1);
    for (auto& r : expected)
        for (auto& c : r)
            if (c.empty()) c = " ";
    EXPECT_EQ(data(back.g1), expected) << "the rows of the earlier table are gone";
    EXPECT_EQ(data(back.g2), data(s.g2));
    EXPECT_EQ(back.datakubun, kKind0);
    EXPECT_EQ(back.kikanFrom, "2024/05/01");
    EXPECT_EQ(back.mei2, "YAMADA");
    EXPECT_EQ(back.kiki, "LEVEL-X");

    // The saved-data lists lead back to it.
    EXPECT_EQ(k::savedProjects(db, "A", 0), std::vector<std::string>{"P1"});
    EXPECT_EQ(k::savedObservers(db, "A", 0, "P1"),
              std::vector<std::string>{"1;YAMADA              ;山田                  "});
    EXPECT_EQ(k::savedNumbers(db, "A", 0, "P1", "1"), std::vector<std::string>{"12"});
    EXPECT_TRUE(k::savedProjects(db, "A", 1).empty());
}

// The period of a saved table read back by the one rule of its dates: yyyymmdd as this build
// stores it and the same day with its separators, as an older job holds it, show as the one
// date; a text that names no day shows as it is stored, never cut into pieces.
TEST_F(Kansoku, ThePeriodShowsTheSameDateWhicheverFormTheJobStoredItIn) {
    addRows(withOtherObserver());
    k::read(db, input("A", 0, "D", 2), s);
    k::calculate(s, 1);
    k::save(db, "A", s);
    struct Case {
        const char* stored;
        const char* shown;
    };
    // (The head's column holds eight characters today; the printed tables' test writes the
    // ten-character form into an older job's wider column.)
    const Case cases[] = {{"20230403", "2023/04/03"}, {"2023/4/3", "2023/04/03"}, {"20231301", "20231301"},
                          {"1-2", "1-2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        db.Execute("UPDATE HensaKansokuHead SET 自観測年月日 = ?, 至観測年月日 = ?", {c.stored, c.stored});
        k::Screen back;
        k::initGrids(back);
        k::reopen(db, "A", 0, {"P1", "12", "1"}, back);
        EXPECT_EQ(back.kikanFrom, c.shown);
        EXPECT_EQ(back.kikanTo, c.shown);
    }
}

// The period of the dates read: a day written without its leading zeros (as an older job's
// field book holds it) is the same day, so it takes its place among the others and is saved
// as yyyymmdd, not cut into "20245//1".
TEST_F(Kansoku, ThePeriodReadsEveryDateByOneRule) {
    addRows(withOtherObserver());
    db.Execute("UPDATE EditTextData SET 観測日 = REPLACE(観測日, '/0', '/')");
    k::read(db, input("A", 0, "D", 2), s);
    EXPECT_EQ(s.kikanFrom, "2024/05/01");
    EXPECT_EQ(s.kikanTo, "2024/05/04");
    k::calculate(s, 1);
    k::save(db, "A", s);
    EXPECT_EQ(rows("SELECT 自観測年月日, 至観測年月日 FROM HensaKansokuHead"), (Cells{{"20240501", "20240504"}}));
}

// The totals read every number cell by the one reading of a number: a cell that is no
// number ("1-1", a slip the grid let through) stops the computation as a blank UU/S does,
// and the totals stay as they were, instead of counting 1 in one sum and 0 in another.
TEST_F(Kansoku, TheTotalsStopAtACellThatIsNoNumber) {
    for (int col : {int(k::U), int(k::S), int(k::UUS)}) {
        for (const char* bad : {"1-1", "1.2.3", "--1", "1e3"}) {
            SCOPED_TRACE(std::to_string(col) + " " + bad);
            k::Screen t;
            k::initGrids(t);
            t.g1.addItem({"1", "A", "B", "", "1.2", "1.000", "1.440"}, 1);
            k::calculate(t, 1);
            const auto before = row(t.g2, 1);
            t.g1.set(1, col, bad);
            EXPECT_EQ(ravo::test::errorOf([&] { k::calculate(t, 1); }), 13);
            EXPECT_EQ(row(t.g2, 1), before);
        }
    }
}

TEST_F(Kansoku, ModeStoredIsTheModeTheTableWasReadIn) {
    addRows(withOtherObserver());
    k::read(db, input("A", 0, "B", 1, 1, 1, "5"), s);
    k::save(db, "A", s);
    EXPECT_EQ(rows("SELECT DISTINCT 処理区分 FROM HensaKansokuDet"), (Cells{{"1"}}));
    k::Screen back;
    k::reopen(db, "A", 0, {"P1", "12", "5"}, back);
    EXPECT_EQ(data(back.g1), Cells{});
    k::reopen(db, "A", 1, {"P1", "12", "5"}, back);
    EXPECT_EQ(data(back.g1).size(), 2u);
    EXPECT_EQ(back.mode, 1);
}

TEST_F(Kansoku, TwelveSectionsReopenInNumericOrderAndFewerReplaceThem) {
    for (int i = 1; i <= 12; ++i)
        s.g1.addItem({std::to_string(i), "B" + std::to_string(i), "B" + std::to_string(i + 1), "2024/05/01", "1.0",
                      "1.000", "1.000", ""},
                     i);
    s.jigyo = "P1";
    s.no = "7";
    s.bunrui2 = "1";
    k::save(db, "A", s);
    k::Screen back;
    k::reopen(db, "A", 0, {"P1", "7", "1"}, back);
    const Cells g = data(back.g1);
    ASSERT_EQ(g.size(), 12u);
    EXPECT_EQ(g[9][0], "10");
    EXPECT_EQ(g[11][0], "12");

    k::initGrids(s);
    for (int i = 1; i <= 9; ++i) s.g1.addItem({std::to_string(i), "X", "Y", "", "1.0", "1.000", "1.000", ""}, i);
    k::save(db, "A", s);
    EXPECT_EQ(count("HensaKansokuDet"), 9);
    EXPECT_EQ(count("HensaKansokuHead"), 1);
    EXPECT_EQ(count("HensaKansokuFoot"), 1);
}

TEST_F(Kansoku, EmptyProjectNumberIsStoredAndReplacedAsOneSet) {
    s.no = "1";
    s.g1.addItem({"1", "A", "B", "", "1.0", "1.000", "1.000", ""}, 1);
    k::save(db, "A", s);
    k::save(db, "A", s);
    EXPECT_EQ(rows("SELECT 事業番号 FROM HensaKansokuDet"), (Cells{{" "}}));
    EXPECT_EQ(count("HensaKansokuFoot"), 1);
    EXPECT_EQ(rows("SELECT 事業番号, 自観測年月日 FROM HensaKansokuHead"), (Cells{{" ", "  "}}));
}

TEST_F(Kansoku, FailingSaveLeavesTheEarlierTableWhole) {
    addRows(withOtherObserver());
    k::read(db, input("A", 0, "D", 2), s);
    k::calculate(s, 1);
    k::save(db, "A", s);
    const Cells det = rows("SELECT * FROM HensaKansokuDet"), foot = rows("SELECT * FROM HensaKansokuFoot"),
                head = rows("SELECT * FROM HensaKansokuHead");
    s.g1.set(2, k::DATE, "2024/05/031");  // longer than the date column
    EXPECT_NE(ravo::test::errorOf([&] { k::save(db, "A", s); }), 0);
    EXPECT_EQ(rows("SELECT * FROM HensaKansokuDet"), det);
    EXPECT_EQ(rows("SELECT * FROM HensaKansokuFoot"), foot);
    EXPECT_EQ(rows("SELECT * FROM HensaKansokuHead"), head);
}

}  // namespace
