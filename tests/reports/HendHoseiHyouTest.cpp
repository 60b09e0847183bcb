// The variation-correction computation table without a window: work rows (paging and the
// filling of the last page, pair means by grade, new points, blanks), the cells of the sheet
// page by page, builds that fail, and the PDF read back.

#include "SheetFixture.h"
#include "reports/core/HendHoseiHyou.h"
#include "sheet/Render.h"
#include "support/CaseNames.h"
#include "vb/Conversion.h"
#include "vb/Error.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace hend_test {

namespace rc = reports::core;
using reports_test::HendRow;
using reports_test::hendOrdinary;

const char* const kProjectText = "1 4151015";
const char* const kRoute = "01234567";

class HendTable : public reports_test::JobSheetFixture {
protected:
    void SetUp() override { openJob("rptHendoHoseiKeisan.json"); }
    void addRoute(const std::vector<HendRow>& rows, const std::string& route = kRoute,
                  const vb::Variant& refDate = vb::Variant("2023/04/01"), const std::string& job = "A") {
        reports_test::insertHendRoute(dbPath, rows, job, kProjectText, route, refDate);
    }
    static std::vector<HendRow> ordinaryRows(int n) {
        std::vector<HendRow> rows;
        for (int k = 1; k <= n; ++k) rows.push_back(hendOrdinary(k));
        return rows;
    }
    void build(int tokyu = 1, const std::string& route = kRoute) {
        rc::sub_CreateHendHoseiChiHyouRpt(db, "A", tokyu, kProjectText, route);
    }
    // Every work row, ordered by SaveOrder, as column -> shown value ("<Null>" for Null).
    std::vector<std::map<std::string, std::string>> workRows() {
        std::vector<std::map<std::string, std::string>> out;
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM HendHoseiChiHyouDataRpt ORDER BY SaveOrder, wPage",
                                             dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::map<std::string, std::string> row;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                vb::Variant v = rs.Fields(i).Value();
                row[rs.Fields(i).Name()] = v.isNull() ? std::string("<Null>") : vb::CStr(v);
            }
            out.push_back(std::move(row));
        }
        return out;
    }
    sheet::Worksheet& filledSheet(const std::string& route = kRoute, const std::string& heightFormat = "###0.0000") {
        rc::OutputResult r =
            rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, 9, "", kProjectText, route, heightFormat, pf.dir());
        EXPECT_TRUE(r.ok()) << r.message;
        return spreadsheet.app().ActiveSheet();
    }
};

// Paging: rows numbered over the whole route, 30 to a page, the last page filled up with rows
// that take the next numbers; on the sheet one 72-row block a page.
struct PagingCase {
    std::string name;
    int rows;
    int pages;
    std::pair<int, int> fillers;  // first and last SaveOrder of the filler rows (0, 0: none)
    std::vector<int> breaks;     // rows above which a page break stands
    std::vector<int> lineRows;   // rows whose top edge is the line under a page's last benchmark
    std::vector<std::pair<std::string, std::string>> cells;  // address, shown text
    std::vector<std::string> emptyCells;
};

class HendPaging : public HendTable, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(HendPaging, RowsFillPagesAndTheLastPageIsFilledUpWithNewNumbers) {
    const PagingCase& c = GetParam();
    addRoute(ordinaryRows(c.rows));
    build();
    auto rows = workRows();
    const int fillerCount = c.fillers.first ? c.fillers.second - c.fillers.first + 1 : 0;
    ASSERT_EQ(static_cast<int>(rows.size()), c.rows + fillerCount);
    std::set<std::string> numbers;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.at("SaveOrder"), std::to_string(i + 1));  // no number is used twice
        EXPECT_EQ(r.at("wPage"), std::to_string(i / 30 + 1));
        const bool filler = static_cast<int>(i) >= c.rows;
        EXPECT_EQ(r.at("事業番号"), filler ? "<Null>" : "4151015");
        EXPECT_EQ(r.at("路線番号"), filler ? "<Null>" : "234567");
        EXPECT_EQ(r.at("標石番号"), filler ? "<Null>" : "BM" + std::to_string(i + 1));
        numbers.insert(r.at("SaveOrder"));
    }
    EXPECT_EQ(numbers.size(), rows.size());
    if (c.rows == 0) {
        // Nothing to print: the empty-report message, and no spreadsheet is touched.
        rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePreview, "", kProjectText, kRoute,
                                                           "###0.0000", pf.dir());
        EXPECT_EQ(r.status, rc::OutputResult::Empty);
        EXPECT_EQ(r.message, "該当データは存在しません。");
        EXPECT_FALSE(spreadsheet.isOpen());
        return;
    }
    sheet::Worksheet& ws = filledSheet();
    EXPECT_EQ(static_cast<int>(sheet::paginate(ws).size()), c.pages);
    EXPECT_EQ(std::vector<int>(ws.hPageBreaks.begin(), ws.hPageBreaks.end()), c.breaks);
    for (int row : c.lineRows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(ws.range("A" + std::to_string(row)).border(sheet::xlEdgeTop).lineStyle, sheet::xlContinuous);
        EXPECT_EQ(ws.range("K" + std::to_string(row)).border(sheet::xlEdgeTop).weight, sheet::xlThin);
    }
    for (const auto& [address, text] : c.cells) EXPECT_EQ(ws.range(address).Text(), text) << address;
    for (const std::string& address : c.emptyCells) EXPECT_TRUE(ws.range(address).Value().isEmpty()) << address;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HendPaging,
    ::testing::Values(
        PagingCase{"no_row_thirty_fillers_on_page_1", 0, 0, {1, 30}, {}, {}, {}, {}},
        PagingCase{"thirty_rows_fill_page_1", 30, 1, {0, 0}, {}, {71},
                   {{"B3", "4151015"}, {"B5", "234567"}, {"K11", "2023/04/01"}, {"A11", "BM1"}, {"B12", "2023/03/02"},
                    {"C12", "1.1234"}, {"D12", "2018/05/10"}, {"E12", "1.1200"}, {"F12", "0.0034"}, {"G12", "1771"},
                    {"H12", "1.92E-06"}, {"I12", "30"}, {"J12", "0.0001"}, {"K12", "1.1235"}, {"A69", "BM30"},
                    {"K70", "30.1235"}, {"A7", "水準点番号"}},
                   {"K13", "B11", "C11", "A73"}},
        PagingCase{"twelve_rows_clear_the_rest_of_the_page", 12, 1, {13, 30}, {}, {35},
                   {{"A33", "BM12"}, {"K34", "12.1235"}},
                   {"A35", "A69", "C70", "K72"}},
        PagingCase{"forty_two_rows_two_pages", 42, 2, {43, 60}, {73}, {71, 107},
                   {{"A75", "事業番号"}, {"B75", "4151015"}, {"B77", "234567"}, {"A83", "BM31"}, {"K83", "2023/04/01"},
                    {"A105", "BM42"}, {"K106", "42.1235"}, {"A79", "水準点番号"}},
                   {"A107", "A141", "K85"}},
        PagingCase{"sixty_one_rows_three_pages", 61, 3, {62, 90}, {73, 145}, {71, 143, 157},
                   {{"K11", "2023/04/01"}, {"K83", "2023/04/01"}, {"K155", "2023/04/01"}, {"A155", "BM61"},
                    {"B147", "4151015"}},
                   {"A157", "K157"}},
        // The sheet is filled a block of pages at a time: rows on both sides of the blocks'
        // seam keep their pages and places.
        PagingCase{"twelve_hundred_fifty_rows_forty_two_pages", 1250, 42, {1251, 1260},
                   [] {
                       std::vector<int> breaks;
                       for (int p = 2; p <= 42; ++p) breaks.push_back(72 * (p - 1) + 1);
                       return breaks;
                   }(),
                   {2879, 2951, 3003},
                   {{"A2877", "BM1200"}, {"K2878", "1200.1235"}, {"K2819", "2023/04/01"}, {"A2891", "BM1201"},
                    {"K2891", "2023/04/01"}, {"C2892", "1201.1234"}, {"A2963", "BM1231"}, {"K2963", "2023/04/01"},
                    {"A3001", "BM1250"}, {"K3002", "1250.1235"}, {"B2883", "4151015"}},
                   {"A3003", "K3004", "A3023"}}),
    testsupport::ByNameMember{});
static_assert(rc::kHendPagesPerRead < 42, "the 42-page case crosses a seam between page blocks");

// Pair means: an "F" row, a mean row, the "B" row, a mean row. The first mean row keeps its
// own figures, the second receives the means rounded by grade, and the pair's rows lose
// their own result.
struct GradeCase {
    std::string name;
    int tokyu;
    std::string heightFormat;
    std::map<std::string, std::string> mean;  // work-table values of the second mean row
    std::vector<std::pair<std::string, std::string>> cells;
};

class HendPairMean : public HendTable, public ::testing::WithParamInterface<GradeCase> {};

TEST_P(HendPairMean, SecondMeanRowAveragesThePairRoundedByGrade) {
    const GradeCase& c = GetParam();
    HendRow f = hendOrdinary(1), b = hendOrdinary(3), mean1 = hendOrdinary(2), mean2 = hendOrdinary(4);
    f["標石番号"] = "BM12F";
    b["標石番号"] = "BM12B";
    f["新観測比高"] = "1.23455", b["新観測比高"] = "1.23460";
    f["旧観測比高"] = "1.2000", b["旧観測比高"] = "1.2002";
    f["新_旧経過日数"] = "7", b["新_旧経過日数"] = "8";
    f["基準_新経過日数"] = "6", b["基準_新経過日数"] = "8";
    f["変動補正量"] = "0.0002", b["変動補正量"] = "0.0004";
    for (HendRow* m : {&mean1, &mean2}) {
        (*m)["RosenEndDataFlg"] = "-2";
        (*m)["標石番号"] = "BM12";
        (*m)["新観測比高"] = "9.9999";
    }
    addRoute({hendOrdinary(10), f, mean1, b, mean2});
    build(c.tokyu);
    auto rows = workRows();
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0].at("変動補正結果"), "10.1235");  // no mean row after it
    EXPECT_EQ(rows[1].at("変動補正結果"), "");         // the "F" row
    EXPECT_EQ(rows[2].at("新観測比高"), "9.9999");      // the first mean row keeps its own figures
    EXPECT_EQ(rows[2].at("変動補正結果"), "2.1235");
    EXPECT_EQ(rows[3].at("変動補正結果"), "");         // the "B" row
    for (const auto& [column, value] : c.mean) EXPECT_EQ(rows[4].at(column), value) << column;
    EXPECT_EQ(rows[4].at("新観測年月日"), "2023/03/05");  // its own dates
    sheet::Worksheet& ws = filledSheet(kRoute, c.heightFormat);
    for (const auto& [address, text] : c.cells) EXPECT_EQ(ws.range(address).Text(), text) << address;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HendPairMean,
    ::testing::Values(
        GradeCase{"grade1_four_decimals", 1, "###0.0000",
                  {{"新観測比高", "1.2346"}, {"旧観測比高", "1.2001"}, {"比高差", "0.0345"}, {"新_旧経過日数", "8"},
                   {"日毎比高変化", "4.31E-03"}, {"基準_新経過日数", "7"}, {"変動補正量", "0.0003"},
                   {"変動補正結果", "1.2349"}},
                  {{"K14", ""}, {"K18", ""}, {"C20", "1.2346"}, {"E20", "1.2001"}, {"F20", "0.0345"}, {"G20", "8"},
                   {"I20", "7"}, {"J20", "0.0003"}, {"K20", "1.2349"}, {"A19", "BM12"}, {"C16", "9.9999"}}},
        GradeCase{"grade2_three_decimals", 2, "###0.000",
                  {{"新観測比高", "1.235"}, {"旧観測比高", "1.2"}, {"比高差", "0.035"}, {"新_旧経過日数", "8"},
                   {"日毎比高変化", "4.38E-03"}, {"基準_新経過日数", "7"}, {"変動補正量", "0"},
                   {"変動補正結果", "1.235"}},
                  {{"K14", ""}, {"K18", ""}, {"C20", "1.235"}, {"E20", "1.200"}, {"F20", "0.035"}, {"J20", "0.000"},
                   {"K20", "1.235"}}}),
    testsupport::ByNameMember{});

TEST_F(HendTable, NewPointsBlanksDisplayNumbersAndAMeanRowThatComesFirst) {
    HendRow firstMean = hendOrdinary(1);
    firstMean["RosenEndDataFlg"] = "-2";
    HendRow blank = hendOrdinary(2);
    blank["新設点BrankFlg"] = "-1";
    HendRow nullDaily = hendOrdinary(3);
    nullDaily.erase("日毎比高変化");
    nullDaily["標石番号"] = "交点3";
    HendRow newPoint = hendOrdinary(4);
    newPoint["新設点Flg"] = "-1";
    newPoint["新設点用平均_新観測年月日"] = "2023/03/15";
    newPoint["新設点用新観測比高"] = "2.5000";
    newPoint["新設点用旧測年月日"] = "2018/05/10";
    newPoint["新設点用旧観測比高"] = "2.4990";
    newPoint["新設点用比高差"] = "0.0010";
    newPoint["新設点用新_旧経過日数"] = "1770";
    newPoint["新設点用基準_新経過日数"] = "17";
    newPoint["新設点用日毎比高変化"] = "0.000000565";
    newPoint["新設点用変動補正量"] = "0.0000";
    newPoint["新設点用変動補正結果"] = "2.5000";
    HendRow noDate = hendOrdinary(5);
    noDate.erase("新観測年月日");
    addRoute({firstMean, blank, nullDaily, newPoint, noDate});
    addRoute(ordinaryRows(3), "01234599");           // another route
    addRoute(ordinaryRows(3), kRoute, "2023/04/01", "B");  // another job
    pf.insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                  {{"A", "交点3", "交点 3-ABCDEFGHIJ"}, {"B", "BM1", "other job"}});
    build();
    auto rows = workRows();
    ASSERT_EQ(rows.size(), 30u);
    // A mean row that is the first row finds no row before it: its own figures stay.
    EXPECT_EQ(rows[0].at("新観測比高"), "1.1234");
    EXPECT_EQ(rows[0].at("変動補正結果"), "1.1235");
    // Old figures left blank.
    EXPECT_EQ(rows[1].at("新観測年月日"), "2023/03/03");
    EXPECT_EQ(rows[1].at("新観測比高"), "2.1234");
    EXPECT_EQ(rows[1].at("変動補正量"), "0.0001");
    EXPECT_EQ(rows[1].at("変動補正結果"), "2.1235");
    for (const char* c : {"旧測年月日", "旧観測比高", "比高差", "新_旧経過日数", "日毎比高変化", "基準_新経過日数"})
        EXPECT_EQ(rows[1].at(c), "<Null>") << c;
    // A Null daily change is one blank; the display number is whole.
    EXPECT_EQ(rows[2].at("日毎比高変化"), " ");
    EXPECT_EQ(rows[2].at("標石番号"), "交点 3-ABCDEFGHIJ");
    EXPECT_EQ(rows[3].at("日毎比高変化"), "1.92E-06");
    // New-point figures copied, its daily change in "0.00E+00".
    EXPECT_EQ(rows[3].at("新設点用日毎比高変化"), "5.65E-07");
    EXPECT_EQ(rows[3].at("新設点用新観測比高"), "2.5000");
    EXPECT_EQ(rows[3].at("新設点用変動補正結果"), "2.5000");
    // No new observation: nothing but the number and the reference date.
    EXPECT_EQ(rows[4].at("新観測比高"), "<Null>");
    EXPECT_EQ(rows[4].at("変動補正結果"), "<Null>");
    EXPECT_EQ(rows[4].at("基準観測日"), "2023/04/01");

    sheet::Worksheet& ws = filledSheet();
    // The new point's first line; ordinary rows show only their number there.
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"A17", "BM4"},        {"B17", "2023/03/15"}, {"C17", "2.5000"}, {"D17", "2018/05/10"}, {"E17", "2.4990"},
        {"F17", "0.0010"},     {"G17", "1770"},       {"H17", "5.65E-07"}, {"I17", "17"},        {"J17", "0.0000"},
        {"A15", "交点 3-ABCDEFGHIJ"}, {"H16", ""},         {"D14", ""},        {"H14", ""},          {"K14", "2.1235"},
        {"J14", "0.0001"},     {"C20", ""},           {"K20", ""}};
    for (const auto& [address, text] : cells) EXPECT_EQ(ws.range(address).Text(), text) << address;
    for (const char* address : {"B13", "C13", "J13", "K13", "B15"}) EXPECT_TRUE(ws.range(address).Value().isEmpty()) << address;
}

TEST_F(HendTable, RouteTypedShorterIsBuiltAndSelectedWithTheSameKey) {
    // The correction program stores the route padded to 8 characters; the combo box may hold
    // it shorter, as typed.
    addRoute(ordinaryRows(3), "0101    ");
    build(1, "0101");
    auto rows = workRows();
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0].at("路線番号"), "01    ");
    EXPECT_EQ(rc::hendRouteKey("0101"), rc::hendRouteKey("0101    "));
    sheet::Worksheet& ws = filledSheet("0101");
    EXPECT_EQ(ws.range("A15").Text(), "BM3");
    EXPECT_EQ(rc::hendRouteKey("X"), "      ");
    EXPECT_EQ(rc::hendProjectKey("1 4151015  (東地区)"), "4151015");
}

// A build that cannot finish is an error of the build: the table keeps its last whole content
// and the caller prints nothing of a part of it.
struct FailureCase {
    std::string name;
    std::function<void(std::vector<HendRow>&)> spoil;
    long number;
};

class HendBuildFailure : public HendTable, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HendBuildFailure, EndsWithTheErrorAndLeavesTheLastWholeTable) {
    addRoute(ordinaryRows(5), "01234599");
    build(1, "01234599");
    const auto before = workRows();
    std::vector<HendRow> rows = ordinaryRows(4);
    GetParam().spoil(rows);
    addRoute(rows);
    try {
        build();
        ADD_FAILURE() << "the build did not fail";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, GetParam().number) << e.Description;
    }
    EXPECT_EQ(workRows(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HendBuildFailure,
    ::testing::Values(
        FailureCase{"benchmark_number_null", [](std::vector<HendRow>& r) { r[2].erase("標石番号"); }, 94},
        FailureCase{"mean_elapsed_days_zero",
                    [](std::vector<HendRow>& r) {
                        r[0]["標石番号"] = "BM7F";
                        r[0]["新_旧経過日数"] = "0";
                        r[1]["RosenEndDataFlg"] = "-2";
                        r[2]["標石番号"] = "BM7B";
                        r[2]["新_旧経過日数"] = "0";
                        r[3]["RosenEndDataFlg"] = "-2";
                    },
                    11},
        FailureCase{"new_point_without_daily_change", [](std::vector<HendRow>& r) { r[3]["新設点Flg"] = "-1"; }, 94}),
    testsupport::ByNameMember{});

// The report as printed to the PDF printer, read back: headings on every page, the pages
// split at 30 benchmarks, pair means, and the reference date's year in full.
TEST_F(HendTable, PdfHoldsEveryPageWithPairMeansAndTheReferenceDate) {
    std::vector<HendRow> rows = ordinaryRows(42);
    rows[32]["標石番号"] = "BM77F";
    rows[33]["RosenEndDataFlg"] = "-2";
    rows[34]["標石番号"] = "BM77B";
    rows[35]["RosenEndDataFlg"] = "-2";
    rows[35]["標石番号"] = "BM77";
    for (int i : {32, 34}) {
        rows[static_cast<size_t>(i)]["新観測比高"] = i == 32 ? "3.00005" : "3.00010";
        rows[static_cast<size_t>(i)]["旧観測比高"] = "2.9990";
        rows[static_cast<size_t>(i)]["新_旧経過日数"] = "100";
        rows[static_cast<size_t>(i)]["変動補正量"] = "0.0010";
    }
    addRoute(rows, "0101    ");
    addRoute(ordinaryRows(2), "0202    ", "0123/4/1");  // a date of the year 123
    const std::string printer = rc::choosePdfPrinter();
    struct Case {
        const char* route;
        int pages;
    };
    for (const Case& c : {Case{"0101", 2}, Case{"0202", 1}}) {
        SCOPED_TRACE(c.route);
        build(1, c.route);
        pdfAnswer = pf.path(std::string("hend") + c.route + ".pdf");
        rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, printer, kProjectText, c.route,
                                                           "###0.0000", pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_FALSE(spreadsheet.isOpen());
        const QString text = reports_test::pdfText(*pdfAnswer);
        if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        QStringList pages = text.split('\f');
        ASSERT_EQ(pages.size(), c.pages + 1);
        for (int p = 0; p < c.pages; ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_TRUE(pages[p].contains(QStringLiteral("変動補正計算表")));
            EXPECT_TRUE(pages[p].contains(QRegularExpression(QStringLiteral("事業番号\\s+4151015\\s"))));
            EXPECT_TRUE(pages[p].contains(QStringLiteral("基準日")));
        }
        if (c.pages == 2) {
            EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("路線番号\\s+01\\s"))));
            EXPECT_TRUE(pages[0].contains(QStringLiteral("2023/04/01")));
            EXPECT_TRUE(pages[1].contains(QStringLiteral("2023/04/01")));
            auto holds = [&](int page, const QString& bm) {
                return pages[page].contains(QRegularExpression("\\b" + bm + "\\b"));
            };
            EXPECT_TRUE(holds(0, "BM1") && holds(0, "BM30") && !holds(0, "BM31"));
            EXPECT_TRUE(holds(1, "BM31") && holds(1, "BM42") && !holds(1, "BM30"));
            // The mean of 3.00005 and 3.00010 is 3.0001 (half upward), 3.0001 - 2.9990 = 0.0011
            // over 100 days, corrected 3.0011; the rows of the pair show no result.
            EXPECT_TRUE(pages[1].contains(QRegularExpression(
                QStringLiteral("2023/03/09\\s+3\\.0001\\s+2018/05/10\\s+2\\.9990\\s+0\\.0011\\s+100\\s+1\\.10E-05\\s+30\\s+0\\.0010\\s+3\\.0011"))))
                << pages[1].toStdString();
            EXPECT_FALSE(pages[1].contains(QStringLiteral("33.1235")));
            EXPECT_FALSE(pages[1].contains(QStringLiteral("35.1235")));
        } else {
            EXPECT_TRUE(pages[0].contains(QStringLiteral("0123/04/01"))) << pages[0].toStdString();
            EXPECT_FALSE(pages[0].contains(QRegularExpression(QStringLiteral("(^|\\s)23/0?4/0?1"))));
        }
    }
}

// A reference date in every form the correction program keeps as stored prints on every page
// as the day it names (yyyy/mm/dd: a date cell shows the date), a text that names none as
// stored, as the results tables print it, never stopping the table.
TEST_F(HendTable, AReferenceDateInAKeptFormPrintsOnEveryPage) {
    const std::string printer = rc::choosePdfPrinter();
    const std::pair<const char*, const char*> forms[] = {{"2005年4月1日", "2005/04/01"},
                                                         {"平成17年4月1日", "2005/04/01"},
                                                         {"H17.4.1", "2005/04/01"},
                                                         {"未定", "未定"},
                                                         {"2005/4/1", "2005/04/01"}};
    int n = 0;
    for (const auto& [stored, printed] : forms) {
        SCOPED_TRACE(stored);
        ++n;
        const std::string route = "0" + std::to_string(n) + "0" + std::to_string(n);
        addRoute(ordinaryRows(31), route + "    ", vb::Variant(std::string(stored)));
        build(1, route);
        pdfAnswer = pf.path("date" + std::to_string(n) + ".pdf");
        const rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, printer, kProjectText,
                                                                 route, "###0.0000", pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
        const QString text = reports_test::pdfText(*pdfAnswer);
        if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        const QStringList pages = text.split('\f');
        ASSERT_EQ(pages.size(), 3);
        for (int p = 0; p < 2; ++p)
            EXPECT_TRUE(pages[p].contains(QString::fromUtf8(printed)))
                << "page " << p + 1 << "\n" << pages[p].toStdString();
    }
}

// The first page as a picture beside the reference: headings, the two lines of a benchmark
// row, a new point, a pair mean, the cleared rest and the line under the last row.
TEST_F(HendTable, FirstPageLooksAsTheReferenceImage) {
    std::vector<HendRow> rows = ordinaryRows(12);
    rows[3]["新設点Flg"] = "-1";
    rows[3]["新設点用平均_新観測年月日"] = "2023/03/15";
    rows[3]["新設点用新観測比高"] = "2.5000";
    rows[3]["新設点用旧測年月日"] = "2018/05/10";
    rows[3]["新設点用日毎比高変化"] = "5.65E-07";
    rows[3]["新設点用変動補正量"] = "0.0000";
    rows[6]["標石番号"] = "BM7F";
    rows[7]["RosenEndDataFlg"] = "-2";
    rows[8]["標石番号"] = "BM7B";
    rows[9]["RosenEndDataFlg"] = "-2";
    addRoute(rows);
    build();
    sheet::Worksheet& ws = filledSheet();
    reports_test::expectFirstPageLooksAsReference(ws, "hend_page1.png", "variation_correction");
}

}  // namespace hend_test
