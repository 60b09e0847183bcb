// The preliminary report without a window: the report lines (paging, subtotals, cumulative
// distances by data kind, rods), the page heads found by the report's own route, the two
// variation series, the axis minima, the charts and the sheet read back from the PDF.

#include "DateForms.h"
#include "SokuhouFixture.h"
#include "sheet/Chart.h"
#include "sheet/Render.h"
#include "support/CaseNames.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <tuple>

namespace sokuhou_test {

// ---- Report lines -------------------------------------------------------------------------

// Six rows of one report: ordinary, no previous height, a subtotal without a distance, a
// route end, a subtotal with a distance, and the last row; rods 1, (Null), 1, 2, 2, 1.
std::vector<Row> mixedRows() {
    std::vector<Row> rows = ordinaryRows(6);
    rows[1]["前回標高"] = vb::Null;
    rows[1]["詳細使用標尺名_分類番号"] = vb::Null;
    rows[2]["速報EndDataFlg"] = "-1";
    rows[2]["距離"] = vb::Null;
    rows[3]["RosenEndDataFlg"] = "-3";
    rows[3]["詳細使用標尺名_分類番号"] = "2";
    rows[4]["速報EndDataFlg"] = "-1";
    rows[4]["距離"] = "50";
    rows[4]["詳細使用標尺名_分類番号"] = "1";
    rows[5]["往観側比高"] = vb::Null;
    rows[5]["温度"] = vb::Null;
    rows[5]["観測年月日"] = vb::Null;
    return rows;
}

struct LinesCase {
    std::string name;
    std::string kind;
    std::vector<std::string> col101, col102, col109, col201, col202, col112;
};

class SokuhouLines : public SokuhouJob, public ::testing::WithParamInterface<LinesCase> {};

// What each data kind makes of the same rows: subtotals and cumulative distances for the
// measured kinds (0 to 2), each row's own cumulative distance for 3 and 4; the subtotal sums
// the distances since the start or the subtotal before it; the row after a route end shows
// the first cumulative distance again; expansion data only where the rod changes.
TEST_P(SokuhouLines, RowsBecomeTheirPrintedLines) {
    const LinesCase& c = GetParam();
    addReport(mixedRows(), kRoute, c.kind);
    const rc::SokuhouChain ch = chain(c.kind + "  x");
    EXPECT_EQ(ch.pages, 1);
    EXPECT_EQ(workColumn("SokuhoData", "Col101"), c.col101);
    EXPECT_EQ(workColumn("SokuhoData", "Col102"), c.col102);
    EXPECT_EQ(workColumn("SokuhoData", "Col109"), c.col109);
    EXPECT_EQ(workColumn("SokuhoData", "Col201"), c.col201);
    EXPECT_EQ(workColumn("SokuhoData", "Col202"), c.col202);
    EXPECT_EQ(workColumn("SokuhoData", "Col112"), c.col112);
    EXPECT_EQ(workColumn("SokuhoData", "Col203"),
              (std::vector<std::string>{"+0.5123", "+0.5123", "+0.5123", "+0.5123", "+0.5123", "<Null>"}));
    EXPECT_EQ(workColumn("SokuhoData", "Col205"),
              (std::vector<std::string>{"+18", "+18", "+18", "+18", "+18", "+"}));
}

const std::vector<std::string> kMeasuredDates = {"23/04/02", "23/04/03", "[小計]", "23/04/05", "[小計]", "<Null>"};
const std::vector<std::string> kPlainDates = {"23/04/02", "23/04/03", "23/04/04", "23/04/05", "23/04/06", "<Null>"};
const std::vector<std::string> kMeasuredCum = {"1100", "<Null>", "200", "<Null>", "", "1600"};
const std::vector<std::string> kMeasured109 = {"2.1", "<Null>", "2.1", "2.1", "2.1", "2.1"};
const std::vector<std::string> kMeasured201 = {"<Null>", "<Null>", "[累計]", "<Null>", "[累計]", "<Null>"};
const std::vector<std::string> kMeasured202 = {"100", "100", "1300", "100", "50", "100"};
// The subtotal row's rod (row 5) shows nothing but becomes the rod that row 6 continues.
const std::vector<std::string> kRods = {"0.55", "<Null>", "<Null>", "0.55", "<Null>", "<Null>"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, SokuhouLines,
    ::testing::Values(
        LinesCase{"kind0", "0", kMeasuredDates, kMeasuredCum, kMeasured109, kMeasured201, kMeasured202, kRods},
        LinesCase{"kind1", "1", kMeasuredDates, kMeasuredCum, kMeasured109, kMeasured201, kMeasured202, kRods},
        LinesCase{"kind2", "2", kMeasuredDates, kMeasuredCum, kMeasured109, kMeasured201, kMeasured202, kRods},
        // Kinds 3 and 4: no subtotal marks; every row its own cumulative distance and change.
        LinesCase{"kind3", "3", kPlainDates, {"1100", "1200", "1300", "1400", "1500", "1600"},
                  {"2.1", "2.1", "2.1", "2.1", "2.1", "2.1"}, std::vector<std::string>(6, "<Null>"),
                  {"100", "100", "<Null>", "100", "50", "100"}, kRods},
        LinesCase{"kind4", "4", kPlainDates, {"1100", "1200", "1300", "1400", "1500", "1600"},
                  {"2.1", "2.1", "2.1", "2.1", "2.1", "2.1"}, std::vector<std::string>(6, "<Null>"),
                  {"100", "100", "<Null>", "100", "50", "100"}, kRods}),
    testsupport::ByNameMember{});

// Data kind "1" takes the rows of every route that agrees in characters 3 to 6; other kinds
// the exact route only; rows of another data kind never.
TEST_F(SokuhouJob, KindOneMatchesTheRouteOnItsMiddleCharacters) {
    addReport(ordinaryRows(2), "01020304", "1");
    addReport(ordinaryRows(2, 3), "99020388", "1", true, 3);
    addReport(ordinaryRows(1, 5), "01029999", "1", true, 5);
    addReport(ordinaryRows(1, 6), "01020304", "0", true, 6);
    chain("1");
    EXPECT_EQ(workColumn("SokuhoData", "Col100"), (std::vector<std::string>{"BM1", "BM2", "BM3", "BM4"}));
    EXPECT_EQ(workColumn("SokuhoHendouData", "標石番号", "XOrder"),
              (std::vector<std::string>{"      No.1", "      No.2", "      No.3", "      No.4"}));
    // The sheet shows the route's characters 3 to 6 and the lines of both routes.
    ASSERT_TRUE(print(chain("1")).ok());
    EXPECT_EQ(shown("C3"), "0203");
    EXPECT_EQ(shown("B19"), "No.4");
    chain("0");
    EXPECT_EQ(workColumn("SokuhoData", "Col100"), (std::vector<std::string>{"BM6"}));
}

// Data kind "1" with the group 0001 observed in two runs apart (00000101, then 00000201 of
// group 0002, then 01000101): report 5 of each run is its own, rows and head, and the printed
// page of one run shows its own benchmarks and year only. Observed in one run (nothing between
// the two numbers), the group's report is one, as before.
TEST_F(SokuhouJob, KindOneGroupOfTwoRunsPrintsEachRunsOwnReport) {
    for (const bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "two runs" : "one run");
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Execute("DELETE FROM KansokuData");
        db.Execute("DELETE FROM KansokuHead");
        auto result = [](const std::string& route, int order, const std::string& bench) {
            return std::vector<vb::Variant>{"A", kProject, route, order, "1", bench};
        };
        std::vector<std::vector<vb::Variant>> results = {result("00000101", 1, "BM1"), result("00000101", 2, "BM2"),
                                                         result("01000101", 1, "BM3"), result("01000101", 2, "BM4")};
        if (apart) results.push_back(result("00000201", 1, "BMX"));
        ravo::test::ProgramFolder::insertRows(dbPath, "KansokuSeikaData",
                                              {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号"},
                                              results);
        addHead("00000101", "1", "器械A", "2024");
        addHead("01000101", "1", "器械A", "2025");
        addReport(ordinaryRows(2), "00000101", "1");
        // A run numbers its rows from 1; one run of two numbers counts on across them.
        addReport(ordinaryRows(2, 3), "01000101", "1", true, apart ? 1 : 3);
        if (!apart) {
            chain("1", "01000101");
            EXPECT_EQ(workColumn("SokuhoData", "Col100"), (std::vector<std::string>{"BM1", "BM2", "BM3", "BM4"}));
            continue;
        }
        for (const auto& [route, benches, year] :
             {std::tuple{std::string("00000101"), std::vector<std::string>{"BM1", "BM2"}, std::string("2024")},
              std::tuple{std::string("01000101"), std::vector<std::string>{"BM3", "BM4"}, std::string("2025")}}) {
            SCOPED_TRACE(route);
            const rc::SokuhouChain ch = chain("1", route);
            EXPECT_EQ(workColumn("SokuhoData", "Col100"), benches);
            pdfAnswer = pf.path("sokuhou_run" + route + ".pdf");
            const rc::OutputResult r = print(ch, rc::ModePdf);
            ASSERT_TRUE(r.ok()) << r.message;
            const QString page = reports_test::pdfText(*pdfAnswer).split('\f').front();
            if (page.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
            const QString other = route == "00000101" ? QStringLiteral("No.3") : QStringLiteral("No.1");
            EXPECT_TRUE(page.contains(QString::fromStdString("No." + benches[0].substr(2)))) << page.toStdString();
            EXPECT_FALSE(page.contains(other)) << page.toStdString();
            EXPECT_TRUE(page.contains(QRegularExpression(QString::fromStdString("中数\\(" + year + "\\)"))))
                << page.toStdString();
        }
    }
}

// The report's picture "速報<number>.bmp" of the job's bmp_data sits at L43, scaled to 32 %
// and turned black and white, on every page; without the file the report prints all the same.
TEST_F(SokuhouJob, ReportPictureOnEveryPage) {
    addReport(ordinaryRows(15));
    ASSERT_TRUE(print(chain()).ok());
    EXPECT_EQ(reportSheet().shapes().size(), 2u);  // the single-report chart on both pages
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(QString::fromStdString(pf.path("A/bmp_data/速報5.bmp")), "BMP"));
    ASSERT_TRUE(print(chain()).ok());
    sheet::Worksheet& ws = reportSheet();
    std::vector<int> rows;
    for (const sheet::Shape& s : ws.shapes())
        if (s.kind == sheet::Shape::Kind::Picture) {
            rows.push_back(s.row);
            EXPECT_EQ(s.col, 12);
            EXPECT_NEAR(s.width, s.originalWidth * 0.32, 0.01);
            EXPECT_EQ(s.colorType, sheet::msoPictureBlackAndWhite);
        }
    EXPECT_EQ(rows, (std::vector<int>{43, 43 + 76}));
}

// ---- Page heads ---------------------------------------------------------------------------

// The head of the report's own route: a head saved for another route with the same first
// character (other observer and instrument) is not taken; the period comes from the rows of
// the report's own data kind.
TEST_F(SokuhouJob, HeadIsTheReportsOwnRouteAndPeriodItsOwnKind) {
    addHead("01999999", "2", "器械B", "1999");
    std::vector<Row> rows = ordinaryRows(30);
    addReport(rows);
    std::vector<Row> other = ordinaryRows(1, 40);
    other[0]["観測年月日"] = "20220101";
    addReport(other, kRoute, "3", true, 40);
    const rc::SokuhouChain c = chain();
    EXPECT_EQ(c.pages, 3);
    EXPECT_EQ(workColumn("SokuhoHead", "wPage", "wPage"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(workColumn("SokuhoHead", "使用機械名", "wPage"), (std::vector<std::string>(3, "器械A")));
    EXPECT_EQ(workColumn("SokuhoHead", "観測者名漢字", "wPage"), (std::vector<std::string>(3, "山田太郎")));
    EXPECT_EQ(workColumn("SokuhoHead", "観測年月日From", "wPage")[0], "2023年04月01日");
    EXPECT_EQ(workColumn("SokuhoHead", "観測年月日To", "wPage")[0], "2023年04月28日");
    EXPECT_EQ(workColumn("SokuhoHead", "等級名", "wPage")[0], "一等水準測量");
    EXPECT_EQ(workColumn("SokuhoHead", "UserName", "wPage")[0], "測量株式会社");
}

// Row B: the rows' observation dates in every form of the stored-date table their 8 characters
// hold, printed and read back from the PDF: each row's date as its day's yy/mm/dd, and the
// head's period from the earliest day to the latest (whatever order the texts sort in), with
// the mark where more was stored.
TEST_F(SokuhouJob, TheStoredDateTablePrintsAsItsDayInThePeriodAndTheRows) {
    std::vector<date_forms::DateForm> forms;
    for (const date_forms::DateForm& f : date_forms::storedDateTable())
        if (QString::fromStdString(f.stored).size() <= 8) forms.push_back(f);
    ASSERT_GE(forms.size(), 10u);
    auto japanese = [](const std::string& day) {
        return day.substr(0, 4) + "年" + day.substr(5, 2) + "月" + day.substr(8, 2) + "日" + day.substr(10);
    };
    auto shortDay = [](const std::string& day) { return day.substr(2, 8) + day.substr(10); };
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const date_forms::DateForm &a = forms[i], &b = forms[(i + 1) % forms.size()];
        SCOPED_TRACE(a.stored + " / " + b.stored);
        db.Execute("DELETE FROM KansokuData");
        std::vector<Row> rows = ordinaryRows(3);
        rows[0]["観測年月日"] = a.stored;
        rows[1]["観測年月日"] = b.stored;
        rows[2]["観測年月日"] = a.stored;
        addReport(rows);
        pdfAnswer = pf.path("sokuhou_dates.pdf");
        const rc::OutputResult r = print(chain(), rc::ModePdf);
        ASSERT_TRUE(r.ok()) << r.message;
        QString page = reports_test::pdfText(*pdfAnswer).split('\f').front();
        if (page.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        page.remove(' ').remove(QChar(0x3000));
        const bool aFirst = a.day.substr(0, 10) <= b.day.substr(0, 10);
        const std::string from = japanese((aFirst ? a : b).day), to = japanese((aFirst ? b : a).day);
        EXPECT_TRUE(page.contains(QString::fromStdString(from))) << from << "\n" << page.toStdString();
        EXPECT_TRUE(page.contains(QString::fromStdString(to))) << to;
        EXPECT_TRUE(page.contains(QString::fromStdString(shortDay(a.day)))) << shortDay(a.day);
        EXPECT_TRUE(page.contains(QString::fromStdString(shortDay(b.day)))) << shortDay(b.day);
    }
}

// Kind "1" finds its head on characters 3 to 6; a head whose observer has no master row
// shows a blank; no head at all writes nothing and the output says there is no data.
TEST_F(SokuhouJob, HeadOfKindOneAndMissingHeads) {
    addHead("77050577", "9", "器械C", "2023", "6");
    addReport(ordinaryRows(3), "11050511", "1");
    std::vector<Row> r6 = ordinaryRows(2, 10);
    for (Row& r : r6) r["速報No"] = "6";
    addReport(r6, "11050511", "1", true, 10);
    rc::SokuhouChain c = chain("1", "11050511", kProject, "6");
    EXPECT_EQ(workColumn("SokuhoHead", "使用機械名", "wPage"), (std::vector<std::string>{"器械C"}));
    EXPECT_EQ(workColumn("SokuhoHead", "観測者名漢字", "wPage"), (std::vector<std::string>{" "}));
    c = chain("1", "11050511", kProject, kReport);
    EXPECT_TRUE(workColumn("SokuhoHead", "wPage", "wPage").empty());
    const rc::OutputResult r = print(c);
    EXPECT_EQ(r.status, rc::OutputResult::Empty);
    EXPECT_EQ(r.message, "該当データは存在しません。");
}

// ---- Variation series ---------------------------------------------------------------------

struct LabelCase {
    std::string name;
    std::string number;
    std::string label;
};
class SokuhouLabels : public ::testing::TestWithParam<LabelCase> {};

// Right-aligned in 10 bytes; a longer number keeps its last characters, a double-byte one
// never cut in two.
TEST_P(SokuhouLabels, DisplayNumberFillsTenBytes) {
    EXPECT_EQ(rc::sokuhouChartLabel(GetParam().number), GetParam().label);
}
INSTANTIATE_TEST_SUITE_P(
    Labels, SokuhouLabels,
    ::testing::Values(LabelCase{"six", "No.123", "    No.123"}, LabelCase{"ten", "ABCDEFGHIJ", "ABCDEFGHIJ"},
                      LabelCase{"twelve", "ABCDEFGHIJKL", "CDEFGHIJKL"}, LabelCase{"kanji", "交11", "      交11"},
                      LabelCase{"kanji_split", "交交交交交X", " 交交交交X"}, LabelCase{"kanji_whole", "A交交交交交", "交交交交交"},
                      LabelCase{"empty", "", "          "}),
    testsupport::ByNameMember{});

// The single-report series: a Null height stays Null (no point, never 0 m), no previous height
// gives no change, a previous height without its change gives 0; the continuous series is
// renumbered.
TEST_F(SokuhouJob, SeriesTakeHeightsAndChanges) {
    std::vector<Row> rows = ordinaryRows(4);
    rows[0]["標高"] = vb::Null;
    rows[1]["前回標高"] = " ";
    rows[2]["標高_前回標高"] = vb::Null;
    addReport(rows);
    std::vector<std::vector<vb::Variant>> graph = {{"A", kProject, kRoute, kReport, "C1", "BM2", 5.5, vb::Null, 7},
                                                   {"A", kProject, kRoute, kReport, "C2", "BM1", 4.5, -3.0, 2}};
    ravo::test::ProgramFolder::insertRows(
        dbPath, "SokuhouRenzokuHendouGraph",
        {"JobId", "事業番号", "路線番号", "速報No", "変動図Code", "標石番号", "標高", "中数_前回", "XOrder"}, graph);
    chain();
    EXPECT_EQ(workColumn("SokuhoHendouData", "標高", "XOrder")[0], "<Null>");
    EXPECT_EQ(workColumn("SokuhoHendouData", "中数_前回", "XOrder"),
              (std::vector<std::string>{"2.1", "<Null>", "0", "2.1"}));
    EXPECT_EQ(workColumn("SokuhouGraph", "XOrder", "XOrder"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(workColumn("SokuhouGraph", "標石番号", "XOrder"),
              (std::vector<std::string>{"      No.1", "      No.2"}));
    EXPECT_EQ(workColumn("SokuhouGraph", "中数_前回", "XOrder"), (std::vector<std::string>{"-3", "<Null>"}));
}

// A benchmark without a display number stops the chain with a message that names it.
TEST_F(SokuhouJob, BenchmarkWithoutDisplayNumberIsNamed) {
    addReport(ordinaryRows(2));
    addReport({ordinaryRow(7)}, kRoute, "0", false, 3);
    const rc::SokuhouChain c =
        rc::fnc_CreateSokuhouTables(db, "A", "", kProject, kRoute, kReport, "0");
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.failedStep, "CreateHendouData");
    EXPECT_NE(c.message.find("BM7"), std::string::npos) << c.message;
    EXPECT_TRUE(workColumn("SokuhouGraph", "XOrder", "XOrder").empty());
}

// ---- Axis minima --------------------------------------------------------------------------

struct MemoriCase {
    std::string name;
    std::string text;
    std::optional<short> value;
};
class SokuhouMemori : public ::testing::TestWithParam<MemoriCase> {};

TEST_P(SokuhouMemori, BoxTextGivesItsWholeNumberOrIsRefused) { EXPECT_EQ(rc::memoriValue(GetParam().text), GetParam().value); }
INSTANTIATE_TEST_SUITE_P(
    Minima, SokuhouMemori,
    ::testing::Values(MemoriCase{"negative", "-30", short(-30)}, MemoriCase{"trailing_letters", "12ab", std::nullopt},
                      MemoriCase{"leading_blank", " 5", short(5)}, MemoriCase{"half_to_even_down", "2.5", short(2)},
                      MemoriCase{"half_to_even_up", "3.5", short(4)}, MemoriCase{"letters", "abc", std::nullopt},
                      MemoriCase{"number_characters_no_number", "1-2", std::nullopt},
                      MemoriCase{"blank", " ", short(0)}, MemoriCase{"lowest", "-32768", short(-32768)},
                      MemoriCase{"highest", "32767", short(32767)}, MemoriCase{"above", "32768", std::nullopt},
                      MemoriCase{"below", "-32769", std::nullopt}, MemoriCase{"exponent", "9e99", std::nullopt}),
    testsupport::ByNameMember{});

TEST_F(SokuhouJob, MinimaAreKeptAsOneRow) {
    EXPECT_EQ(rc::readMemori(db).hendo, "");
    rc::sub_SaveMemori(db, -30, 100);
    rc::sub_SaveMemori(db, -20, 200);
    EXPECT_EQ(workColumn("TBL_MEMORI", "MEMORI1", "MEMORI1"), (std::vector<std::string>{"-20"}));
    EXPECT_EQ(rc::readMemori(db).hyoko, "200");
}

// ---- Charts -------------------------------------------------------------------------------

struct ChartCase {
    std::string name;
    int points;
    int spacing;
};
class SokuhouCharts : public SokuhouJob, public ::testing::WithParamInterface<ChartCase> {};

// Both charts: heights on the secondary axis (minimum to minimum + 500 by 100), changes on
// the primary (minimum to minimum + 60 by 10); every label of the continuous chart up to 48
// points, every second up to 68, then every third.
TEST_P(SokuhouCharts, AxesAndLabelSpacing) {
    addReport(ordinaryRows(3));
    addContinuous(GetParam().points);
    rc::sub_SaveMemori(db, -30, 100);
    ASSERT_TRUE(print(chain()).ok());
    sheet::Worksheet& ws = reportSheet();
    ASSERT_EQ(ws.chartObjectCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        sheet::Chart& c = *ws.chartObject(i).chart;
        EXPECT_EQ(c.SeriesCollection(1).name, "標高");
        EXPECT_EQ(c.SeriesCollection(1).axisGroup, sheet::xlSecondary);
        const sheet::Axis& v = c.axis(sheet::xlValue, sheet::xlPrimary);
        const sheet::Axis& h = c.axis(sheet::xlValue, sheet::xlSecondary);
        EXPECT_EQ(*v.minimumScale, -30);
        EXPECT_EQ(*v.maximumScale, 30);
        EXPECT_EQ(*h.minimumScale, 100);
        EXPECT_EQ(*h.maximumScale, 600);
        EXPECT_EQ(*h.majorUnit, 100);
    }
    sheet::Chart& single = *ws.chartObject(1).chart;
    EXPECT_TRUE(single.HasLegend);
    EXPECT_TRUE(single.SeriesCollection("(1)-(2)").hasDataLabels);
    EXPECT_EQ(single.SeriesCollection("(1)-(2)").dataLabels.orientation, 90);
    sheet::Chart& continuous = *ws.chartObject(2).chart;
    EXPECT_FALSE(continuous.HasLegend);
    EXPECT_EQ(continuous.categories().size(), size_t(GetParam().points));
    EXPECT_EQ(continuous.axis(sheet::xlCategory, sheet::xlPrimary).tickLabelSpacing, GetParam().spacing);
    EXPECT_EQ(ws.shapeTop(ws.chartObject(1)), 395);
    EXPECT_EQ(ws.shapeTop(ws.chartObject(2)), 693);
}
INSTANTIATE_TEST_SUITE_P(Spacing, SokuhouCharts,
                         ::testing::Values(ChartCase{"p48", 48, 1}, ChartCase{"p49", 49, 2}, ChartCase{"p68", 68, 2},
                                           ChartCase{"p69", 69, 3}),
                         testsupport::ByNameMember{});

// A benchmark without a height, in the single report and in the continuous series: its cell of
// the data sheet stays empty and both charts leave a gap there instead of a drop to 0 m; the
// points beside it keep their heights.
TEST_F(SokuhouJob, MissingHeightIsAGapOnBothCharts) {
    std::vector<Row> rows = ordinaryRows(4);
    rows[1]["標高"] = vb::Null;
    addReport(rows);
    addContinuous(5);
    db.Execute("UPDATE SokuhouRenzokuHendouGraph SET 標高 = NULL WHERE XOrder = 3");
    ASSERT_TRUE(print(chain()).ok());
    sheet::Worksheet& ws = reportSheet();
    sheet::Worksheet& data = spreadsheet.app().ActiveWorkbook().sheet(rc::kSokuhouDataSheet);
    ASSERT_EQ(ws.chartObjectCount(), 2);
    struct Gap {
        int chart, point, column;
    };
    for (const Gap g : {Gap{1, 1, 2}, Gap{2, 2, 6}}) {
        SCOPED_TRACE(g.chart);
        sheet::Chart& c = *ws.chartObject(g.chart).chart;
        EXPECT_NE(c.DisplayBlanksAs, sheet::xlZero);
        const std::vector<vb::Variant>& heights = c.SeriesCollection(1).values;
        ASSERT_GT(heights.size(), static_cast<std::size_t>(g.point + 1));
        EXPECT_TRUE(heights[static_cast<std::size_t>(g.point)].isEmpty()) << vb::CStr(heights[static_cast<std::size_t>(g.point)]);
        EXPECT_FALSE(heights[static_cast<std::size_t>(g.point - 1)].isEmpty());
        EXPECT_FALSE(heights[static_cast<std::size_t>(g.point + 1)].isEmpty());
        EXPECT_EQ(data.cells(3 + g.point, g.column).Text(), "");
        EXPECT_NE(data.cells(2 + g.point, g.column).Text(), "");
    }
}

// A series without points gets no chart; a report without previous values shows no data
// labels; blank minima count as 0.
TEST_F(SokuhouJob, EmptySeriesDrawNoChart) {
    std::vector<Row> rows = ordinaryRows(3);
    for (Row& r : rows) r["前回標高"] = vb::Null;
    addReport(rows);
    ASSERT_TRUE(print(chain()).ok());
    sheet::Worksheet& ws = reportSheet();
    ASSERT_EQ(ws.chartObjectCount(), 1);
    sheet::Chart& c = *ws.chartObject(1).chart;
    EXPECT_FALSE(c.SeriesCollection("(1)-(2)").hasDataLabels);
    EXPECT_EQ(*c.axis(sheet::xlValue, sheet::xlPrimary).minimumScale, 0);
    EXPECT_EQ(*c.axis(sheet::xlValue, sheet::xlSecondary).maximumScale, 500);
}

// ---- Sheet --------------------------------------------------------------------------------

// The output selects the work tables by the key the builders wrote them under, whatever blanks
// the combo texts carry.
TEST_F(SokuhouJob, OutputFindsTheRunsTablesByItsOwnKey) {
    addReport(ordinaryRows(15));
    ASSERT_TRUE(print(chain("0  1往復", std::string(kRoute).substr(0, 8), std::string(" ") + kProject + " ", " 5 ")).ok());
    EXPECT_EQ(shown("B13"), "No.1");
    EXPECT_EQ(shown("B89"), "No.15");
    EXPECT_EQ(shown("C3"), "020304");
    EXPECT_EQ(shown("C4"), "4151015");
    // The period: one blank before "～" on page 1, two before and one after it on later pages.
    EXPECT_EQ(shown("C5"), "2023年04月02日 ～2023年04月16日");
    EXPECT_EQ(shown("C81"), "2023年04月02日  ～ 2023年04月16日");
    // Page 2 holds one line: the rest of its grid is cleared and a line closes it off.
    EXPECT_EQ(shown("D91"), "");
    EXPECT_EQ(reportSheet().range("B91").border(sheet::xlEdgeTop).lineStyle, sheet::xlContinuous);
    EXPECT_EQ(reportSheet().range("B92").border(sheet::xlEdgeTop).lineStyle, sheet::xlLineStyleNone);
}

struct GradeCase {
    std::string name;
    int tokyu;
    std::string height, previousMean, temperature, correction, change;
};
class SokuhouGrades : public SokuhouJob, public ::testing::WithParamInterface<GradeCase> {};

// Decimals by grade; a benchmark without a previous height shows an empty cell on every
// line; grade 2 leaves a zero temperature and correction blank; every grade shows the
// previous mean.
TEST_P(SokuhouGrades, CellsByGrade) {
    const GradeCase& g = GetParam();
    std::vector<Row> rows = ordinaryRows(4);
    for (Row& r : rows) {
        r["前回標高"] = vb::Null;
        r["温度"] = 0.0;
        r["温度符号"] = vb::Null;
    }
    addReport(rows);
    ASSERT_TRUE(print(chain(), 9, g.tokyu).ok());
    EXPECT_EQ(shown("I13"), g.height);
    for (const char* cell : {"J13", "J15", "J17", "J19"}) EXPECT_EQ(shown(cell), "") << cell;
    EXPECT_EQ(shown("J14"), g.previousMean);
    EXPECT_EQ(shown("G14"), g.temperature);
    EXPECT_EQ(shown("H14"), g.correction);
}
INSTANTIATE_TEST_SUITE_P(Grades, SokuhouGrades,
                         ::testing::Values(GradeCase{"grade1", 1, "10.5001", "0.5101", "0", "0.0", ""},
                                           GradeCase{"grade2", 2, "10.500", "0.510", "  ", "  ", ""},
                                           GradeCase{"grade3", 3, "10.500", "0.510", "0", "0", ""}),
                         testsupport::ByNameMember{});

// ---- PDF ----------------------------------------------------------------------------------

// A line of the report as printed: first line (number, date, cumulative distance when shown,
// height, previous height, change, displacement, rod data when shown), then the second.
QString firstLine(int k, const QString& cumulative = {}, bool rod = false) {
    const double height = 10 + k * 0.5 + 0.0001 * k;
    QString s = QStringLiteral("No\\.%1\\s+23/04/%2\\s+").arg(k).arg(k % 28 + 1, 2, 10, QChar('0'));
    if (!cumulative.isEmpty()) s += cumulative + "\\s+";
    s += QString::number(height, 'f', 4) + "\\s+" + QString::number(height - 0.0021, 'f', 4) + "\\s+2\\.1\\s+0\\.0000";
    if (rod) s += "\\s+0\\.55";
    return s;
}
const QString kSecondLine = QStringLiteral("100\\s+0\\.5123\\s+-0\\.5121\\s+18\\s+0\\.0\\s+0\\.5122\\s+0\\.5101\\s+0\\.2");

struct PdfCase {
    std::string name;
    int rows;  // the last one is the report's subtotal
    int pages;
};
class SokuhouPdf : public SokuhouJob, public ::testing::WithParamInterface<PdfCase> {};

// Reports of 14, 15, 28 and 29 lines to the PDF printer, read back page by page: 14 lines a
// page, the head on every page (the period written with two blanks after page 1), the first
// line of each page, the subtotal with its sum and cumulative distance on the last page, and
// both charts with their labels on every page.
TEST_P(SokuhouPdf, PagesReadBackAsWrittenByHand) {
    const PdfCase& c = GetParam();
    std::vector<Row> rows = ordinaryRows(c.rows);
    Row& last = rows.back();
    last["速報EndDataFlg"] = "-1";
    last["距離"] = vb::Null;
    last["標石番号"] = "BM" + std::to_string(c.rows - 1);
    addReport(rows);
    addContinuous(c.rows);
    rc::sub_SaveMemori(db, -30, 0);
    const rc::SokuhouChain ch = chain();
    ASSERT_EQ(ch.pages, c.pages);
    pdfAnswer = pf.path("sokuhou" + std::to_string(c.rows) + ".pdf");
    const rc::OutputResult r = print(ch, rc::ModePdf);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_FALSE(spreadsheet.isOpen());
    const QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QStringList pages = text.split('\f');
    ASSERT_EQ(pages.size(), c.pages + 1) << text.toStdString();
    for (int p = 0; p < c.pages; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& page = pages[p];
        auto has = [&](const QString& re) {
            EXPECT_TRUE(page.contains(QRegularExpression(re))) << re.toStdString() << "\n" << page.toStdString();
        };
        has(QStringLiteral("一等水準測量\\s+速報\\s+速報No\\.\\s+5"));
        has(QStringLiteral("地区名\\s+関東北部地区"));
        has(QStringLiteral("路線番号\\s+020304\\s+作業機関\\s+測量株式会社"));
        has(QStringLiteral("事業番号\\s+4151015"));
        has(QStringLiteral("観測期間\\s+2023年04月\\d\\d日\\s*[～〜]\\s*2023年04月\\d\\d日"));
        has(QStringLiteral("中数\\(2023\\)\\s+前回値\\(2018\\)"));
        // The first line of the page with its second line; page 1 shows the first cumulative
        // distance and the rod.
        const int k = p * 14 + 1;
        if (k < c.rows) {
            has(firstLine(k, p == 0 ? QStringLiteral("1100") : QString(), p == 0));
            has(kSecondLine);
        }
        // Charts: the secondary axis 0 to 500, the primary -30 to 30, legend and labels.
        has(QStringLiteral("標高"));
        has(QStringLiteral("\\(1\\)-\\(2\\)"));
        has(QStringLiteral("(^|\\s)500(\\s|$)"));
        has(QStringLiteral("(^|\\s)-30(\\s|$)"));
        has(QStringLiteral("No\\.%1").arg(c.rows - 1));
    }
    // The last page: the subtotal (the distances before it) and the cumulative distance.
    const QString& end = pages[c.pages - 1];
    const QString sum = QString::number(100 * (c.rows - 1));
    const QString cum = QString::number(1000 + 100 * c.rows);
    EXPECT_TRUE(end.contains(QRegularExpression("\\[小計\\]\\s+" + sum))) << end.toStdString();
    EXPECT_TRUE(end.contains(QRegularExpression("\\[累計\\]\\s+" + cum))) << end.toStdString();
    // Lines of one page only: the 14th on page 1, the 15th on page 2.
    if (c.rows > 15) {
        EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("No\\.14\\s+23/04/15"))));
        EXPECT_FALSE(pages[0].contains(QRegularExpression(QStringLiteral("No\\.15\\s+23/04/16"))));
        EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("No\\.15\\s+23/04/16"))));
    }
}
INSTANTIATE_TEST_SUITE_P(Lines, SokuhouPdf,
                         ::testing::Values(PdfCase{"rows14", 14, 1}, PdfCase{"rows15", 15, 2},
                                           PdfCase{"rows28", 28, 2}, PdfCase{"rows29", 29, 3}),
                         testsupport::ByNameMember{});

TEST_F(SokuhouJob, FirstPageLooksAsTheReferenceImage) {
    std::vector<Row> rows = ordinaryRows(11);
    rows[4]["前回標高"] = vb::Null;
    rows[6]["詳細使用標尺名_分類番号"] = "2";
    rows[6]["膨張係数"] = "0.61";
    rows[6]["膨張定数"] = "-3.0";
    Row subtotal = ordinaryRow(11);
    subtotal["速報EndDataFlg"] = "-1";
    subtotal["距離"] = vb::Null;
    subtotal["標石番号"] = "BM11";
    rows.push_back(subtotal);
    addReport(rows);
    addContinuous(40);
    rc::sub_SaveMemori(db, -30, 0);
    ASSERT_TRUE(print(chain()).ok());
    QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
    sheet::pageImage(sheet::paginate(reportSheet())[0], 100).save(QStringLiteral(RAVO_BINARY_DIR "/reports/sokuhou_page1.png"));
    reports_test::expectFirstPageLooksAsReference(reportSheet(), "sokuhou_page1.png");
}

}  // namespace sokuhou_test
