// The variation calculation book from results without a window: the book built along
// hand-made routes on both bases (route changes, a closing row, pair marks, a new point,
// results numbered apart from their corrections, two observation periods), the variation
// amounts, the book table (trimmed numbers, whole-or-nothing saves, reopen) and the turning
// round of a stretch.

#include "Fixture.h"
#include "corr/core/Hksb.h"
#include "support/CaseNames.h"
#include "support/ErrorOf.h"
#include "vb/Strings.h"

#include <algorithm>
#include <functional>

using namespace corr::core;
namespace k = corr::core::hksb;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A results row of data kind "0": route, SaveOrder, benchmark, mean difference to the next
// benchmark, mark, observation date, prefecture, the height the levelling stored.
struct Res {
    std::string route;
    int order;
    // results() stores an empty mean, date or height as Null, while the mark goes in as it stands:
    // two blanks for an ordinary row, "-1" for the closing row of a route, "-2" for a pair. A
    // closing row has no mean, because no benchmark follows it.
    std::string bm, mean, mark = "  ", date, pref = "東京都", height = "";
};
// A correction row: route, SaveOrder, benchmark, height, correction value, corrected value.
struct Cor {
    std::string route;
    int order;
    // corrections() turns an empty value or result into Null, but stores an empty height or remark
    // as an empty text.
    std::string bm, height, value, result, remark1 = "", remark2 = "";
};

// Fixture that fills a job database with results and corrections, builds the book from them into a
// TextGrid and picks out the cells to compare. A book grid has its headers in row 0, then two rows
// for each benchmark: the benchmark itself on the odd row and the interval to the next one on the
// even row below.
class Book : public corr_test::JobDb {
protected:
    void SetUp() override {
        JobDb::SetUp();
        // Observation dates are written "yyyymmdd" or "yyyy/mm/dd".
        db.Execute("ALTER TABLE KansokuSeikaData ALTER COLUMN 観測年月日 TEXT(10)");
    }
    // Adds rows to what is already stored, so a test may call it more than once, and with another
    // project. The grade is not part of a row; it is given when the book is built.
    void results(const std::vector<Res>& rs, const std::string& project = "R1") {
        std::vector<std::vector<vb::Variant>> rows;
        for (const Res& r : rs)
            rows.push_back({"A", project, route8(r.route), r.order, "0", r.bm, r.pref, "郡", "町",
                            r.mean.empty() ? vb::Null : vb::Variant(r.mean), r.mark,
                            r.date.empty() ? vb::Null : vb::Variant(r.date),
                            r.height.empty() ? vb::Null : vb::Variant(r.height)});
        // insertRows works on the database file by its path, so the fixture's handle is closed
        // first and opened again afterwards. Objects taken from the old handle must not be used
        // after this call.
        db.Close();
        ravo::test::ProgramFolder::insertRows(path, "KansokuSeikaData",
                                              {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号",
                                               "都道府県", "郡市", "町村", "中数", "RosenEndDataFlg", "観測年月日",
                                               "標高"},
                                              rows);
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    void corrections(bool orthometric, const std::vector<Cor>& cs, const std::string& project = "R1") {
        std::vector<std::vector<vb::Variant>> rows;
        for (const Cor& c : cs)
            rows.push_back({"A", project, route8(c.route), c.order, "0", c.bm, c.height,
                            c.value.empty() ? vb::Null : vb::Variant(c.value),
                            c.result.empty() ? vb::Null : vb::Variant(c.result), c.remark1, c.remark2});
        db.Close();
        // The two bases have separate tables, and the columns for the benchmark number, the
        // correction and the corrected value are named differently in each. Table and column names
        // must therefore switch together on the same flag.
        ravo::test::ProgramFolder::insertRows(
            path, orthometric ? "KansokuSeikaDataSeihyou" : "KansokuSeikaDataDaen",
            {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", orthometric ? "水準点番号" : "標石番号", "標高",
             orthometric ? "正標高補正数" : "楕円補正値", orthometric ? "正標高結果" : "楕円補正結果", "備考1", "備考2"},
            rows);
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    // Two routes of one project on the orthometric basis, observed in two periods: A-1 in
    // October 2003 (dates "yyyymmdd"), A-2 in March 2004 (dates "yyyy/mm/dd").
    void twoPeriods() {
        // Only A has a stored height, so the others must come from the walk: 10.0000 + 1.0000 =
        // 11.0000 at B, + 0.5000 = 11.5000 at C, - 0.2000 = 11.3000 at D. The corrected
        // differences lead to other values: 11.0003, 11.5004 and 11.3002. A book that mixed up the
        // two columns would show it.
        results({{"A-1", 1, "A", "1.0000", "  ", "20031015", "東京都", "10.0000"},
                 {"A-1", 2, "B", "0.5000", "  ", "20031016"},
                 {"A-1", 3, "C", "", "-1", "20031231"},
                 {"A-2", 1, "C", "-0.2000", "  ", "2004/03/02", "埼玉県"},
                 {"A-2", 2, "D", "", "-1", "", "埼玉県"}});
        corrections(true, {{"A-1", 1, "A", "10.0000", "3", "1.0003", "始点"},
                           {"A-1", 2, "B", "11.0003", "1", "0.5001"},
                           {"A-1", 3, "C", "11.5004", "", ""},
                           {"A-2", 1, "C", "11.5004", "-2", "-0.2002", "", "区間備考"},
                           {"A-2", 2, "D", "11.3002", "", "", "終点", "末尾"}});
    }
    // The period goes both ways: what the caller puts in counts as typed by the operator, and
    // build widens it in place. initGrid comes first because it sets the headers for the basis,
    // and the same basis must be given to both calls.
    TextGrid buildBook(bool orthometric, std::int16_t tokyu, const std::vector<std::string>& items,
                       k::Period& period) {
        TextGrid g;
        k::initGrid(g, orthometric);
        k::build(db, "A", orthometric, tokyu, items, g, period);
        return g;
    }
    // Leaves out the header row and returns the chosen columns in the order asked for, so an
    // expected table can be written without the columns a test does not care about.
    static Rows cells(const TextGrid& g, const std::vector<int>& cols) {
        Rows out;
        for (int r = 1; r < g.Rows(); ++r) {
            std::vector<std::string> row;
            for (int c : cols) row.push_back(g.at(r, c));
            out.push_back(row);
        }
        return out;
    }
    // The order of the names is the order of the routes in the book, since build follows the items
    // as listed.
    static std::vector<std::string> both(const std::vector<std::string>& routes) {
        std::vector<std::string> out;
        for (const auto& r : routes) out.push_back(k::routeItem("R1", r));
        return out;
    }
};

// ---- Build ----

TEST_F(Book, OrthometricBookRunsOnAcrossRoutesAndWidensThePeriodOverBothDateForms) {
    twoPeriods();
    k::Period period;
    const TextGrid g = buildBook(true, 1, both({"A-1", "A-2"}), period);
    // Columns 0 to 8, 11 and 14. The closing row of A-1 is passed over: A-2 starts where A-1
    // ends (C); the closing row of the last route ends the book with its second remark below
    // it. Heights along the walk of the results, results as the saved set holds them.
    const Rows expected = {
        {"R1", "A-1     ", "東京都", "郡", "町", "A", "10.0000", "", "10.0000", "始点", ""},
        {"", "", "", "", "", "", "1.0000", "3", "1.0003", "", ""},
        {"", "", "", "", "", "B", "11.0000", "", "11.0003", "", ""},
        {"", "", "", "", "", "", "0.5000", "1", "0.5001", "", ""},
        {"", "A-2     ", "埼玉県", "", "", "C", "11.5000", "", "11.5004", "", ""},
        {"", "", "", "", "", "", "-0.2000", "-2", "-0.2002", "区間備考", ""},
        {"", "", "", "", "", "D", "11.3000", "", "11.3002", "終点", "-1"},
        {"", "", "", "", "", "", "", "", "", "末尾", ""},
    };
    // Project, route and place are printed only where they differ from the benchmark before. Row C
    // therefore shows its new route and prefecture but leaves the project, 郡 and 町 blank.
    EXPECT_EQ(cells(g, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 14}), expected);
    EXPECT_EQ(period, (k::Period{"2003", "10", "2004", "03"}));
}

// The period is compared as year and month together, and each end moves only outwards. A-1 has
// October dates on its first two rows and 20031231 on its closing row, yet its end becomes
// 2003/10: the date of a closing row does not count.
TEST_F(Book, PeriodWidensOnlyOverTheDatesRead) {
    twoPeriods();
    struct Case {
        const char* name;
        std::vector<std::string> routes;
        k::Period typed, expected;
    } cases[] = {
        {"empty_list_no_rows", {}, {}, {"9999", "99", "0000", "00"}},
        {"typed_start_later_is_replaced", {"A-1"}, {"2003", "12", "2003", "12"}, {"2003", "10", "2003", "12"}},
        {"typed_start_earlier_stays", {"A-1"}, {"2002", "01", "", ""}, {"2002", "01", "2003", "10"}},
        {"typed_end_later_stays", {"A-2"}, {"", "", "2005", "01"}, {"2004", "03", "2005", "01"}},
        // A one-digit month reads as that month, not as a later year-month.
        {"one_digit_month", {"A-2"}, {"2004", "4", "2004", "4"}, {"2004", "03", "2004", "04"}},
    };
    // With no routes the period comes back as 9999/99 to 0000/00, the starting values that the
    // first real date replaces at both ends. For the one-digit month, 2004/4 counts as 200404: as
    // a start it gives way to 200403, as an end it stays and is written back as "04".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k::Period p = c.typed;
        const TextGrid g = buildBook(true, 1, both(c.routes), p);
        EXPECT_EQ(p, c.expected);
        if (c.routes.empty()) {
            // The header and one blank row, the same size initGrid leaves.
            EXPECT_EQ(g.Rows(), 2);
        }
    }
}

// Blanks around the date are ignored, the separator may be "/" or "-", and a one-digit month is
// padded to two. A month above 12, a missing month or an era date gives an empty text instead of
// an error, so such a row has no year and month to offer.
TEST(BookDates, YearMonthOfBothDateForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"20040315", "200403"}, {"2004/03/15", "200403"}, {"2004/3/5", "200403"}, {"2004-11-01", "200411"},
        {" 20031001 ", "200310"}, {"", ""},                 {"2004/13/01", ""},     {"平成16年", ""},
        {"2004/", ""},
    };
    for (const auto& [date, ym] : cases) EXPECT_EQ(k::dateYearMonth(date), ym) << date;
}

TEST_F(Book, PairMarksANewPointAndResultsNumberedApartFromTheirCorrections) {
    // Results numbered 3, 5, 9 …; the orthometric table numbers its rows 1, 2, 3 … The pair
    // of a forward and backward run carries "-2" on both records; N is a new point that has
    // no correction row. Only P's result was computed: the others print blank.
    results({{"B-1", 3, "P", "0.1000", "  ", "20050601", "東京都", "5.000"},
             {"B-1", 5, "5F", "0.2000", "  ", "20050601"},
             {"B-1", 9, "X", "0.3000", "-2", "20050601"},
             {"B-1", 12, "5B", "0.4000", "-2", "20050601"},
             {"B-1", 15, "N", "0.5000", "  ", "20050601"},
             {"B-1", 20, "Q", "", "-1"}});
    // The SaveOrder values do not correspond: 3 is P in the results but X here, and 5 is 5F there
    // but Q here. Joining on SaveOrder would put corrections beside the wrong benchmark, so they
    // have to be matched by benchmark number.
    corrections(true, {{"B-1", 1, "P", "5.000", "1", "0.101"},
                       {"B-1", 2, "5F", "", "2", "0.202"},
                       {"B-1", 3, "X", "", "3", "0.303"},
                       {"B-1", 4, "5B", "", "4", "0.404"},
                       {"B-1", 5, "Q", "", "", ""}});
    k::Period period;
    const TextGrid g = buildBook(true, 2, both({"B-1"}), period);
    const Rows expected = {
        {"P", "5.000", "", "5.000", ""},   {"", "0.1000", "1", "0.101", ""},
        {"5F", "5.100", "", "", ""},       {"", "0.2000", "2", "0.202", ""},
        {"X", "5.300", "", "", "-2"},      {"", "0.3000", "3", "0.303", ""},
        {"5B", "5.600", "", "", "-2"},     {"", "0.4000", "4", "0.404", ""},
        {"N", "6.000", "", "", ""},        {"", "0.5000", "", "", ""},
        {"Q", "6.500", "", "", "-1"},      {"", "", "", "", ""},
    };
    // The walk goes on past N although it has no correction row: 6.000 + 0.5000 = 6.500 at Q.
    // Grade 2 shows heights with three decimals, while the mean differences keep the four they
    // were stored with.
    EXPECT_EQ(cells(g, {5, 6, 7, 8, 14}), expected);
    EXPECT_EQ(period, (k::Period{"2005", "06", "2005", "06"}));
}

// On this basis the correction stands on the benchmark row and the interval rows show only the
// difference. Grade 1 shows ten times the stored value (0.3 becomes 3, -1.25 becomes -12.5) and
// grade 2 shows it unchanged. A missing correction stays blank and does not become 0. The results
// hold no height here, so A's 10.000 can come only from the correction rows.
TEST_F(Book, EllipseBookShowsCorrectionsOnBenchmarkRowsByGrade) {
    results({{"E-1", 1, "A", "1.000"}, {"E-1", 2, "B", "2.000"}, {"E-1", 3, "C", "", "-1"}});
    corrections(false, {{"E-1", 1, "A", "10.000", "0.3", "10.0003"},
                        {"E-1", 2, "B", "11.000", "", "11.0000"},
                        {"E-1", 3, "C", "13.000", "-1.25", "12.9999"}});
    struct Case {
        std::int16_t grade;
        std::vector<std::string> corrections;
    } cases[] = {{1, {"3", "", "-12.5"}}, {2, {"0.3", "", "-1.25"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grade);
        k::Period period;
        const TextGrid g = buildBook(false, c.grade, both({"E-1"}), period);
        const Rows expected = {
            {"A", "10.000", c.corrections[0], "10.0003"}, {"", "1.000", "", ""},
            {"B", "11.000", c.corrections[1], "11.0000"}, {"", "2.000", "", ""},
            {"C", "13.000", c.corrections[2], "12.9999"}, {"", "", "", ""},
        };
        EXPECT_EQ(cells(g, {5, 6, 7, 8}), expected);
    }
}

// ---- Variation amounts ----

struct VariationCase {
    const char* name;
    std::int16_t grade;
    // result and mean are the texts in the grid before the computation; shownMean and variation
    // are what the same row must show after it.
    std::string result, mean, shownMean, variation;
};

class BookVariation : public ::testing::TestWithParam<VariationCase> {};

// Variation is the result minus the mean, times 1000. Rows 1 and 3 are given the same input to
// show that the computation goes on past the interval row between them.
TEST_P(BookVariation, ComputesTheVariationInMillimetres) {
    const VariationCase& c = GetParam();
    TextGrid g;
    k::initGrid(g, true);
    g.setRows(5);
    for (int r : {1, 3}) {
        g.set(r, k::RESULT, c.result);
        g.set(r, k::MEAN, c.mean);
        // An old amount has to disappear when the mean is blank; otherwise the book would keep a
        // variation that no longer belongs to its mean.
        g.set(r, k::VARIATION, "old");
    }
    g.set(2, k::MEAN, "x");
    g.set(2, k::VARIATION, "x");
    k::computeVariation(g, k::BookFormats(c.grade));
    for (int r : {1, 3}) {
        EXPECT_EQ(g.at(r, k::MEAN), c.shownMean);
        EXPECT_EQ(g.at(r, k::VARIATION), c.variation);
    }
    // Interval rows are not touched.
    EXPECT_EQ(g.at(2, k::MEAN), "x");
    EXPECT_EQ(g.at(2, k::VARIATION), "x");
}

// Grade 1 gives four decimals for the mean and one for the amount: 12.3456 - 12.34 = 0.0056, shown
// as 5.6. Grade 2 gives three and none: 12.346 - 12.340 shows as 6. A blank mean is left as typed
// and has no variation, but an empty result counts as zero, so a mean of 1.5 gives -1500.0.
INSTANTIATE_TEST_SUITE_P(
    WorkedChecks, BookVariation,
    ::testing::Values(VariationCase{"grade1", 1, "12.3456", "12.34", "12.3400", "5.6"},
                      VariationCase{"grade2", 2, "12.346", "12.340", "12.340", "6"},
                      VariationCase{"empty_mean", 1, "12.3456", "", "", ""},
                      VariationCase{"blank_mean", 1, "12.3456", "  ", "  ", ""},
                      VariationCase{"empty_result", 1, "", "1.5", "1.5000", "-1500.0"},
                      VariationCase{"result_below_mean", 2, "9.998", "10", "10.000", "-2"}),
    testsupport::ByNameMember());

// ---- Book table ----

TEST_F(Book, SaveAndReopenGiveBackTheBookWithItsYearsMarksAndPeriod) {
    twoPeriods();
    k::Period period;
    TextGrid g = buildBook(true, 1, both({"A-1", "A-2"}), period);
    // The years have no field of their own in the grid. setYears writes them into the headers
    // after a colon, and save reads them back from there for every record.
    k::setYears(g, "2003", "1998");
    g.set(1, k::MEAN, "10.0010");
    g.set(3, k::MEAN, "11.0000");
    // A: 10.0000 - 10.0010 gives -1.0. B: 11.0003 - 11.0000 gives 0.3. C and D have no mean, so
    // both columns are stored as Null for them.
    k::computeVariation(g, k::BookFormats(1));
    // The return value counts records, not grid rows: the eight rows below the header make four
    // benchmark and interval pairs.
    EXPECT_EQ(k::save(db, "A", true, "7", g, period), 4);

    const Rows stored = rows(
        "SELECT SaveOrder, 事業番号, 路線番号, 変動観測簿No, 補正値フラグ, 水準点番号, 観測比高, 今回観測成果,"
        " 前回観測成果, 今回中数, 正標高補正値, 正標高補正結果, 変動量, 備考1, 備考2, 今回観測日付, 前回観測日付,"
        " RosenEndFlg FROM KansokuSeikaDataHKSNB ORDER BY SaveOrder");
    // Each record joins a benchmark row with the interval row below it, which supplies the mean
    // difference, the correction, its result and the second remark. Blank cells are stored as
    // Null, except the mark, which stays an empty text. The project, printed only once in the
    // grid, is written to every record.
    const Rows expected = {
        {"1", "R1", "A-1", "7", "0", "A", "10.0000", "10.0000", "10.0010", "1.0000", "3", "1.0003", "-1.0", "始点",
         "<Null>", "2003", "1998", ""},
        {"2", "R1", "A-1", "7", "0", "B", "11.0000", "11.0003", "11.0000", "0.5000", "1", "0.5001", "0.3", "<Null>",
         "<Null>", "2003", "1998", ""},
        {"3", "R1", "A-2", "7", "0", "C", "11.5000", "11.5004", "<Null>", "-0.2000", "-2", "-0.2002", "<Null>",
         "<Null>", "区間備考", "2003", "1998", ""},
        {"4", "R1", "A-2", "7", "0", "D", "11.3000", "11.3002", "<Null>", "<Null>", "<Null>", "<Null>", "<Null>",
         "終点", "末尾", "2003", "1998", "-1"},
    };
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(rows("SELECT * FROM KansokuKikan"), (Rows{{"A", "1", "7", "200310", "200403", " ", " "}}));

    TextGrid back;
    k::initGrid(back, true);
    const k::Reopened info = k::reopen(db, "A", true, "7", back);
    EXPECT_TRUE(info.found);
    EXPECT_EQ(info.resultYear, "2003");
    EXPECT_EQ(info.meanYear, "1998");
    ASSERT_TRUE(info.hasPeriod);
    EXPECT_EQ(info.current, period);
    // The previous period is not part of the save; it is stored as single blanks and comes back as
    // such, so a caller testing for an empty text would not recognise it as missing.
    EXPECT_EQ(info.previous, (k::Period{" ", " ", " ", " "}));
    // The grid that was saved, with route numbers trimmed.
    TextGrid want = g;
    for (int r = 1; r < want.Rows(); ++r) want.set(r, k::ROUTE, vb::Trim(want.at(r, k::ROUTE)));
    EXPECT_EQ(back.cells(), want.cells());
}

TEST_F(Book, BookNumbersAreTrimmedWhenSavedListedAndReopened) {
    twoPeriods();
    k::Period period;
    const TextGrid g = buildBook(true, 1, both({"A-1"}), period);
    // A book stored by an earlier release under " 7", with its period row.
    db.Execute("INSERT INTO KansokuSeikaDataHKSNB (JobId, SaveOrder, 変動観測簿No, 補正値フラグ, 水準点番号)"
               " VALUES ('A', 1, ' 7', '0', 'OLD')");
    // The orthometric basis is "0" in the book table but "1" in KansokuKikan, so the two rows of
    // one book have different basis codes.
    db.Execute("INSERT INTO KansokuKikan VALUES ('A', '1', ' 7', '199901', '199902', ' ', ' ')");
    EXPECT_EQ(k::bookNumbers(db, "A", 0), std::vector<std::string>{"7"});
    {
        TextGrid back;
        k::initGrid(back, true);
        EXPECT_EQ(k::reopen(db, "A", true, "7", back).current, (k::Period{"1999", "01", "1999", "02"}));
        EXPECT_EQ(back.at(1, k::BM), "OLD");
    }
    // Saving "7 " replaces that book and its period row.
    k::save(db, "A", true, "7 ", g, period);
    EXPECT_EQ(rows("SELECT DISTINCT 変動観測簿No FROM KansokuSeikaDataHKSNB"), (Rows{{"7"}}));
    EXPECT_EQ(rows("SELECT 変動観測簿No, 新観測年月From FROM KansokuKikan"), (Rows{{"7", "200310"}}));
    EXPECT_EQ(k::bookNumbers(db, "A", 0), std::vector<std::string>{"7"});
    TextGrid back;
    k::initGrid(back, true);
    const k::Reopened info = k::reopen(db, "A", true, " 7 ", back);
    EXPECT_EQ(info.number, "7");
    // Had the save only added its rows, OLD would still be listed beside A, B and C.
    EXPECT_EQ(k::benchmarks(back), (std::vector<std::string>{"A", "B", "C"}));
    // No number, no book.
    EXPECT_EQ(ravo::test::errorOf([&] { k::save(db, "A", true, "  ", g, period); }), 5);
}

TEST_F(Book, BasesKeepTheirOwnBooksAndAFailedSaveKeepsTheOldBook) {
    twoPeriods();
    k::Period period;
    TextGrid g = buildBook(true, 1, both({"A-1", "A-2"}), period);
    k::save(db, "A", true, "3", g, period);
    // Number 3 is used a second time on the other basis. A save that replaced books by number
    // alone would delete the first one and leave four records instead of eight.
    k::save(db, "A", false, "3", g, k::Period{"2001", "01", "2001", "02"});
    EXPECT_EQ(count("KansokuSeikaDataHKSNB"), 8);
    EXPECT_EQ(rows("SELECT 観測簿種類, 新観測年月From FROM KansokuKikan ORDER BY 観測簿種類"),
              (Rows{{"1", "200310"}, {"2", "200101"}}));
    EXPECT_EQ(k::bookNumbers(db, "A", 1), std::vector<std::string>{"3"});

    // A row the table refuses (a mark longer than its column) fails the save half way:
    // the book and the period row stored before stay whole.
    TextGrid bad = g;
    // Row 5 is the third benchmark, so two records come before the refused one. By then the old
    // book has to be replaceable too, so deleting it, writing the new records and writing the
    // period must succeed or be undone together.
    bad.set(5, k::MARK, "-123");
    EXPECT_NE(ravo::test::errorOf([&] { k::save(db, "A", true, "3", bad, k::Period{"2009", "01", "2009", "02"}); }),
              0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM KansokuSeikaDataHKSNB WHERE 補正値フラグ = '0'"), (Rows{{"4"}}));
    EXPECT_EQ(rows("SELECT 新観測年月From FROM KansokuKikan WHERE 観測簿種類 = '1'"), (Rows{{"200310"}}));
}

// Project and route stand only in row 1 and must reach the records of rows 5 and 7. The skipped
// pair at rows 3 and 4 leaves no gap: B is stored with SaveOrder 2.
TEST_F(Book, SavePairsRowsAndCarriesNumbersDown) {
    TextGrid g;
    k::initGrid(g, true);
    g.setRows(8);
    g.set(0, k::RESULT, "観測成果");      // no colon: the whole text
    g.set(0, k::MEAN, "平均成果:");       // ends in a colon: Null
    g.set(1, k::PROJECT, "P1");
    g.set(1, k::ROUTE, "R-1     ");
    g.set(1, k::BM, "A");
    g.set(2, k::HEIGHT, "1.000");
    g.set(3, k::REMARK, "no number");  // a pair without a benchmark number is not stored
    g.set(5, k::BM, "B");
    g.set(6, k::HEIGHT, "2.000");
    g.set(7, k::BM, "C");               // the last grid row: no interval row below it
    k::save(db, "A", true, "1", g, k::Period{});
    EXPECT_EQ(rows("SELECT SaveOrder, 事業番号, 路線番号, 水準点番号, 今回中数, 今回観測日付, 前回観測日付"
                   " FROM KansokuSeikaDataHKSNB ORDER BY SaveOrder"),
              (Rows{{"1", "P1", "R-1", "A", "1.000", "観測成果", "<Null>"},
                    {"2", "P1", "R-1", "B", "2.000", "観測成果", "<Null>"},
                    {"3", "P1", "R-1", "C", "<Null>", "観測成果", "<Null>"}}));
    // An empty period is stored as empty texts, and its row is written all the same.
    EXPECT_EQ(rows("SELECT 新観測年月From, 新観測年月To FROM KansokuKikan"), (Rows{{"", ""}}));
}

// A number that is not found is reported through the returned flags, not as an error, and the
// years already in the headers stay.
TEST_F(Book, ReopenOfAMissingBookLeavesTheGridAndHeaders) {
    TextGrid g;
    k::initGrid(g, true);
    k::setYears(g, "2003", "1999");
    const k::Reopened info = k::reopen(db, "A", true, "9", g);
    EXPECT_FALSE(info.found);
    EXPECT_FALSE(info.hasPeriod);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.at(0, k::RESULT), "観測成果:2003");
}

// The return value tells whether the column was added, so a second call on the same database is
// harmless and answers false. The size of 2 holds "-1" and "-2" and nothing longer.
TEST_F(Book, UpgradeAddsTheRouteEndColumnOnce) {
    db.Execute("ALTER TABLE KansokuSeikaDataHKSNB DROP COLUMN RosenEndFlg");
    EXPECT_TRUE(k::upgradeBookTable(db));
    EXPECT_FALSE(k::upgradeBookTable(db));
    const dao::TableDef def = db.TableDefs()("KansokuSeikaDataHKSNB");
    EXPECT_EQ(def.Fields()("RosenEndFlg").Size, 2);
}

TEST_F(Book, RouteListOffersRoutesOfKindZeroOnTheBasis) {
    twoPeriods();
    corrections(false, {{"E-1", 1, "A", "1", "", ""}});
    db.Execute("INSERT INTO KansokuSeikaDataSeihyou (JobId, 事業番号, 路線番号, DataKubun, SaveOrder, 水準点番号)"
               " VALUES ('A', 'R1', 'K-1     ', '1', 1, 'A')");
    // Sorting keeps the test independent of the order in which the database returns the routes.
    // A-1 has three correction rows and is still offered once; K-1 is left out because its data
    // kind is "1".
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(k::routeItems(db, "A", true)),
              (std::vector<std::string>{"R1       ;A-1     ", "R1       ;A-2     "}));
    EXPECT_EQ(k::routeItems(db, "A", false), std::vector<std::string>{"R1       ;E-1     "});
    // An item is the project in 9 characters and the route in 8, joined by ";". Shorter numbers
    // are padded with blanks and longer ones are cut, so numbers that differ only beyond that
    // width give the same item.
    EXPECT_EQ(k::routeItem("1234567890", "123456789"), "123456789;12345678");
}

// ---- Turning a stretch round ----

// Benchmark rows 1, 3, 5 (heights, results) and interval rows 2, 4 (difference, correction,
// corrected difference), grade 2.
TextGrid threeBenchmarks() {
    // The figures agree with each other: heights 10.000 + 0.500 + 0.300 = 10.800, results 10.000 +
    // 0.502 + 0.301 = 10.803. Row 6 is the interval after C and lies outside any stretch that ends
    // at C.
    TextGrid g;
    k::initGrid(g, true);
    g.setRows(7);
    const std::vector<std::vector<std::string>> rows = {
        {"P1", "R-1", "県", "郡", "町", "A", "10.000", "", "10.000", "10.001", "-1", "a", "", "", ""},
        {"", "", "", "", "", "", "0.500", "2", "0.502", "", "", "a2", "", "", ""},
        {"", "", "県", "郡", "町2", "B", "10.500", "", "10.502", "", "", "b", "", "", "-2"},
        {"", "", "", "", "", "", "0.300", "1", "0.301", "", "", "", "", "", ""},
        {"", "", "県", "郡", "町3", "C", "10.800", "", "10.803", "", "", "c", "", "", "-1"},
        {"", "", "", "", "", "", "0.100", "0", "0.100", "", "", "", "", "", ""},
    };
    for (size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < k::COLS; ++c) g.set(static_cast<int>(i) + 1, c, rows[i][static_cast<size_t>(c)]);
    return g;
}

struct StretchCase {
    const char* name;
    std::string start, end;
    k::Reverse outcome;
    Rows expected;  // rows 1 … 5, columns 0 to 11 and 14
};

class BookStretch : public ::testing::TestWithParam<StretchCase> {};

// Columns 2 and 3 are left out; threeBenchmarks gives them the same text on each benchmark row, so
// turning the stretch would not show there.
Rows stretchCells(const TextGrid& g) {
    Rows out;
    for (int r = 1; r <= 5; ++r) {
        std::vector<std::string> row;
        for (int c : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 14}) row.push_back(g.at(r, c));
        out.push_back(row);
    }
    return out;
}

TEST_P(BookStretch, TurnsTheStretchRound) {
    const StretchCase& c = GetParam();
    TextGrid g = threeBenchmarks();
    const TextGrid before = g;
    EXPECT_EQ(k::reverseStretch(g, c.start, c.end, k::BookFormats(2)), c.outcome);
    EXPECT_EQ(stretchCells(g), c.expected);
    // Rows below the stretch are not derived again.
    EXPECT_EQ(g.cells()[6], before.cells()[6]);
}

const Rows kUnchanged = {
    {"P1", "R-1", "町", "A", "10.000", "", "10.000", "10.001", "-1", "a", ""},
    {"", "", "", "", "0.500", "2", "0.502", "", "", "a2", ""},
    {"", "", "町2", "B", "10.500", "", "10.502", "", "", "b", "-2"},
    {"", "", "", "", "0.300", "1", "0.301", "", "", "", ""},
    {"", "", "町3", "C", "10.800", "", "10.803", "", "", "c", "-1"},
};

// In the first case C takes over the top height 10.000, and the differences and corrections change
// sign: 10.000 - 0.300 = 9.700 at B, - 0.500 = 9.200 at A; the results run 10.000, 9.699, 9.197.
// Remark a2 moves with its interval from row 2 to row 4, while project and route stay on top. An
// empty label must not match the interval rows, whose number cell is blank.
INSTANTIATE_TEST_SUITE_P(
    WorkedChecks, BookStretch,
    ::testing::Values(
        // Heights and results derived again from the top; each benchmark keeps its mark,
        // mean, variation and remarks.
        StretchCase{"first_to_third", "A", "C", k::Reverse::Done,
                    {{"P1", "R-1", "町3", "C", "10.000", "", "10.000", "", "", "c", "-1"},
                     {"", "", "", "", "-0.300", "-1", "-0.301", "", "", "", ""},
                     {"", "", "町2", "B", "9.700", "", "9.699", "", "", "b", "-2"},
                     {"", "", "", "", "-0.500", "-2", "-0.502", "", "", "a2", ""},
                     {"", "", "町", "A", "9.200", "", "9.197", "10.001", "-1", "a", ""}}},
        StretchCase{"inner_stretch_shows_no_numbers", "B", "C", k::Reverse::Done,
                    {kUnchanged[0], kUnchanged[1],
                     {"", "", "町3", "C", "10.500", "", "10.502", "", "", "c", "-1"},
                     {"", "", "", "", "-0.300", "-1", "-0.301", "", "", "", ""},
                     {"", "", "町2", "B", "10.200", "", "10.201", "", "", "b", "-2"}}},
        StretchCase{"start_below_end", "C", "A", k::Reverse::StartBelowEnd, kUnchanged},
        StretchCase{"same_benchmark", "B", "B", k::Reverse::Done, kUnchanged},
        StretchCase{"unknown_benchmark", "A", "Z", k::Reverse::NotFound, kUnchanged},
        StretchCase{"empty_label", "", "C", k::Reverse::NotFound, kUnchanged}),
    testsupport::ByNameMember());

TEST(BookStretchOrder, LaterRowOfARepeatedNumberCountsAndTheListFollows) {
    TextGrid g = threeBenchmarks();
    g.set(5, k::BM, "A");  // A at rows 1 and 5: the stretch is rows 5 to 5
    EXPECT_EQ(k::reverseStretch(g, "A", "A", k::BookFormats(2)), k::Reverse::Done);
    // If the start were taken from row 1, the turn would run over rows 1 to 5 and derive 9.200
    // here.
    EXPECT_EQ(g.at(5, k::HEIGHT), "10.800");
    g.set(5, k::BM, "C");
    k::reverseStretch(g, "A", "C", k::BookFormats(2));
    EXPECT_EQ(k::benchmarks(g), (std::vector<std::string>{"C", "B", "A"}));
}

TEST(BookStretchOrder, EveryBenchmarkKeepsItsRouteAcrossARouteChange) {
    // A, B on R-1, then C, D on R-2; the stretch B to C crosses the change.
    TextGrid g = threeBenchmarks();
    // Adds D below the interval of row 6: 10.800 + 0.100 = 10.900 and 10.803 + 0.100 = 10.903.
    g.setRows(9);
    g.set(5, k::ROUTE, "R-2");
    g.set(7, k::BM, "D");
    g.set(7, k::HEIGHT, "10.900");
    g.set(7, k::RESULT, "10.903");
    ASSERT_EQ(k::reverseStretch(g, "B", "C", k::BookFormats(2)), k::Reverse::Done);
    // Route of each benchmark row as the save carries the numbers down.
    std::vector<std::string> routes;
    std::string route;
    for (int r = 1; r < g.Rows(); r += 2) {
        if (!g.at(r, k::ROUTE).empty()) route = g.at(r, k::ROUTE);
        routes.push_back(g.at(r, k::BM) + ":" + route);
    }
    // After the turn, C stands on R-2 above B on R-1. D had a blank route cell and took R-2 from C
    // above it; with B above it now, a blank would make it R-1. The turn must therefore write the
    // route into D's row as well, although D lies outside the stretch.
    EXPECT_EQ(routes, (std::vector<std::string>{"A:R-1", "C:R-2", "B:R-1", "D:R-2"}));
    EXPECT_EQ(g.at(1, k::PROJECT), "P1");
    EXPECT_EQ(g.at(3, k::PROJECT), "");
}

// The expected numbers are Visual Basic errors: 13 for a type mismatch, 9 for a subscript out of
// range. An empty interval cell is an error here, not zero. In the turned order row 2 comes last,
// so a turn that wrote as it went would already have changed cells above it.
TEST(BookStretchOrder, AFailureLeavesTheStretchWhole) {
    struct Case {
        const char* name;
        std::function<void(TextGrid&)> change;
        long error;
    } cases[] = {
        {"interval_not_a_number", [](TextGrid& g) { g.set(4, k::CORR, "x"); }, 13},
        // An ellipse book holds no corrections on its interval rows.
        {"ellipse_interval", [](TextGrid& g) { g.set(2, k::CORR, ""); g.set(2, k::RESULT, ""); }, 13},
        {"beyond_row_1000",
         [](TextGrid& g) {
             // Row 1001 is odd, so it is a benchmark row, and C is removed from row 5 so that the
             // number occurs only there.
             g.setRows(1003);
             g.set(5, k::BM, "");
             g.set(1001, k::BM, "C");
         },
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid g = threeBenchmarks();
        c.change(g);
        // Copied after the case has made its change, so the comparison shows what the turn did and
        // not the preparation.
        const TextGrid before = g;
        EXPECT_EQ(ravo::test::errorOf([&] { k::reverseStretch(g, "A", "C", k::BookFormats(2)); }), c.error);
        EXPECT_EQ(g.cells(), before.cells());
    }
}

// The mean can be typed on odd rows only, since an interval has none. The list of refused columns
// together with the accepted ones covers columns 0 to 14, and the header row takes no keys even in
// a remark column.
TEST(BookGrid, KeysEditPlacesRemarksAndBenchmarkMeansOnly) {
    EXPECT_TRUE(k::keyEdits(1, k::MEAN));
    EXPECT_FALSE(k::keyEdits(2, k::MEAN));
    for (int c : {k::PREF, k::GUN, k::TOWN, k::REMARK}) {
        EXPECT_TRUE(k::keyEdits(1, c));
        EXPECT_TRUE(k::keyEdits(2, c));
    }
    for (int c : {0, 1, 5, 6, 7, 8, 10, 12, 13, 14}) EXPECT_FALSE(k::keyEdits(1, c)) << c;
    EXPECT_FALSE(k::keyEdits(0, k::REMARK));
    // The book number is trimmed before it goes into the file name, and without a number the name
    // ends after the word for the basis.
    EXPECT_EQ(k::pictureName(false, " 7 "), "成果変動図楕円7.bmp");
    EXPECT_EQ(k::pictureName(true, ""), "成果変動図正標高.bmp");
}

}  // namespace
