// The results tables' landscape sheets of the four kinds without a window: the fixture job and
// a job of a few hundred benchmarks printed to PDF and read back page by page against pages
// written out by hand; the cells of page turns, of routes sharing a page and of check-survey
// routes; the page count, the observer blocks matched by route, the empty selections, and the
// first page's look.

#include "SeikahyouSheetFixture.h"
#include "schema/PrintedLengths.h"
#include "reports/core/SeikahyouLandscape.h"
#include "schema/Rows.h"
#include "vb/Sjis.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace seikahyou_test {

class Landscape : public SeikahyouSheet {
protected:
    static bool noPdfText() { return QStandardPaths::findExecutable("pdftotext").isEmpty(); }
    // The sheet of an output filled and left open (mode 9).
    sheet::Worksheet& filled(const rc::SeikahyouRequest& rq) {
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, output(9));
        EXPECT_TRUE(r.ok()) << r.message;
        return spreadsheet.app().ActiveSheet();
    }
    // Only the big job's routes in the job.
    void manyRoutes() {
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Execute("DELETE FROM HyousekiNo");
        addManyRoutes(dbPath);
    }
};

struct KindCase {
    std::string name;
    K kind;
};
const auto kKinds = ::testing::Values(KindCase{"ellipse", K::Daen}, KindCase{"variation", K::Hend},
                                      KindCase{"orthometric", K::Seihyou}, KindCase{"single_route", K::Tanrosen});
const auto kKindName = [](const auto& info) { return info.param.name; };

// The fixture job of each kind on two pages, as written out by hand: title and headings, the
// route line with from, to and the routes of the page, route heads, the observer and
// instrument block, map sheets, places with ditto marks, printed numbers (BM4 listed twice in
// HyousekiNo prints once, BM5 has none), values in their formats (grade 1: corrections in
// tenths), the set-closing row's "小計" and the empty line after it, route subtotals, page numbers.
struct PagesCase {
    std::string name;
    K kind;
    std::string title;
    std::vector<std::string> headings;            // the same on every page
    std::vector<std::vector<std::string>> pages;  // each: the route line, then the lines below the headings
};

class LandscapePages : public Landscape, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(LandscapePages, ReadBackAsWrittenByHand) {
    const PagesCase& c = GetParam();
    addPrintedNumbers();
    const auto pages = printPdf(request(c.kind), c.name);
    dump(pages);
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    std::vector<std::vector<std::string>> expected;
    for (const auto& body : c.pages) {
        std::vector<std::string> page{c.title, body.front()};
        page.insert(page.end(), c.headings.begin(), c.headings.end());
        page.insert(page.end(), body.begin() + 1, body.end());
        expected.push_back(page);
    }
    EXPECT_EQ(pages, expected);
    EXPECT_EQ(asked.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapePages,
    ::testing::Values(
        PagesCase{"ellipse", K::Daen, "水準測量観測成果表（楕円補正）",
                  {"所 在 観測比高 温度", "標高 (m) 補正後", "観測 水準点 距離 測点 (℃) 楕円", "観測者 図名 測器・標尺 往 復 標高 備考", "都道府県 郡市 町村 月日 番号 数 補正数", "補正数 中数 (m) (m)", "(km) (m) (m)"},
                  {{"自 東京都 千代田区 丸の内 至 埼玉県 川口 観測路線番号 ( 000001 ) ( 02 )",
                    "山田太郎 測器: ( 000001 ) 4151015",
                    "N-3",
                    "東京 東京都 千代田区 丸の内 No. 1-001 15.5℃ 10.0000 2 10.0002",
                    "標尺:",
                    "05/01 1.235 12 1.2340 -1.2350 3 1.2345",
                    "BIS",
                    "No. 1-002 -2℃ 11.2345 3 11.2348",
                    "No.",
                    "20℃+0.5μm/m 05/02 1.000 10 -0.5000 0.5002 -0.5001",
                    "膨張係数: 1-003 10.7344",
                    "5.0×10 -6",
                    "05/03",
                    "1-003 10.7350",
                    "小計 1.600 16 10.7347",
                    "1-004 10.7360 -1",
                    "05/05 0.900 9 0.1000 -0.1002 0.1001",
                    "神奈川県 O'Hara 10.8361",
                    "小計 2.500 25",
                    "( 02 ) 4151015",
                    "埼玉県 川口",
                    "05/10 0.500 5 2.0000 -2.0002 2.0001",
                    "22.0003 5 22.0008",
                    "山田太郎 測器: 05/11 0.500 5 -2.0001",
                    "N-3",
                    "埼玉県 川口 No. 20.0002",
                    "標尺: 小計 1.000 10",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m",
                    "膨張係数:",
                    "5.0×10 -6",
                    "1/2"},
                   {"自 至 観測路線番号 ( 0201 ) ( 000003 )",
                    "山田太郎 測器: ( 0201 ) 4151015",
                    "N-3",
                    "No. 5.0000 0 5.0000",
                    "標尺:",
                    "05/20 0.300 3 0.5000",
                    "BIS",
                    "No. 5.5000 0 5.5000",
                    "No.",
                    "20℃+0.5μm/m 05/21 0.300 3 0.2500",
                    "膨張係数: 5.5000 0 5.5000",
                    "5.0×10 -6",
                    "5.7500 0 5.7500",
                    "( 000003 ) 4151015",
                    "06/01 0.100 1 -0.1000 0.1000",
                    "06/02 0.200 2 0.2000",
                    "06/03 0.300 3 0.3000",
                    "山田太郎 測器:",
                    "N-3",
                    "No.",
                    "標尺:",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m",
                    "膨張係数:",
                    "5.0×10 -6",
                    "2/2"}}},
        PagesCase{"variation", K::Hend, "水準測量観測成果表（変動補正）",
                  {"所 在 観測比高 温度", "距離 (℃) 補正後", "観測 水準点 測点 中数 変動 備考", "観測者 図名 測器・標尺 往 復 比高", "都道府県 郡市 町村 月日 番号 数 (m) 補正数 (基準日)", "補正数 (m)", "(km) (m) (m)"},
                  {{"自 東京都 千代田区 丸の内 至 埼玉県 川口 観測路線番号 ( 000001 ) ( 02 )",
                    "山田太郎 測器: ( 000001 ) 4151015 2023/04/01",
                    "N-3",
                    "東京 東京都 千代田区 丸の内 No. 1-001 15.5℃",
                    "標尺:",
                    "05/01 1.235 12 1.2340 -1.2350 3 1.2345 1 1.2346",
                    "BIS",
                    "No. 1-002 -2℃",
                    "No.",
                    "20℃+0.5μm/m 05/02 1.000 10 -0.5000 0.5002 -0.5001",
                    "膨張係数: 1-003",
                    "5.0×10 -6",
                    "05/03",
                    "1-003",
                    "小計 1.600 16 -0.5001 -2 -0.5003",
                    "1-004",
                    "05/05 0.900 9 0.1000 -0.1002 0.1001",
                    "神奈川県 O'Hara",
                    "小計 2.500 25",
                    "( 02 ) 4151015",
                    "埼玉県 川口",
                    "05/10 0.500 5 2.0000 -2.0002 2.0001",
                    "山田太郎 測器: 05/11 0.500 5 -2.0001",
                    "N-3",
                    "埼玉県 川口 No.",
                    "標尺: 小計 1.000 10",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m",
                    "膨張係数:",
                    "5.0×10 -6",
                    "1/2"},
                   {"自 至 観測路線番号 ( 0201 ) ( 000003 )",
                    "山田太郎 測器: ( 0201 ) 4151015",
                    "N-3",
                    "No.",
                    "標尺:",
                    "05/20 0.300 3 0.5000 0 0.5000",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m",
                    "膨張係数:",
                    "5.0×10 -6",
                    "05/21 0.300 3 0.2500 0 0.2500",
                    "( 000003 ) 4151015",
                    "06/01 0.100 1 0.0000 -0.1000 0.1000 0 0.1000",
                    "06/02 0.200 2 0.2000 0 0.2000",
                    "06/03 0.300 3 0.3000 0 0.3000",
                    "山田太郎 測器:",
                    "N-3",
                    "No.",
                    "標尺:",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m",
                    "膨張係数:",
                    "5.0×10 -6",
                    "2/2"}}},
        PagesCase{"orthometric", K::Seihyou, "水準測量観測成果表（正標高補正）",
                  {"所 在 観測比高 温度", "観測標高 (m)", "観測 水準点 距離 測点 (℃) 正標高 標高", "観測者 図名 測器・標尺 往 復 備考", "都道府県 郡市 町村 月日 番号 数 補正数 補正後比高 (m)", "補正数", "(km) (m) (m) (m)"},
                  {{"自 東京都 千代田区 丸の内 至 埼玉県 川口 観測路線番号 ( 000001 ) ( 02 )",
                    "山田太郎 測器: ( 000001 ) 4151015",
                    "N-3",
                    "東京 東京都 千代田区 丸の内 No. 1-001 15.5℃ 10.0000 10.0000",
                    "標尺:",
                    "05/01 1.235 12 1.2340 -1.2350 3 2 1.2347",
                    "BIS",
                    "No. 1-002 -2℃ 11.2347 11.2347",
                    "No.",
                    "20℃+0.5μm/m 05/02 1.000 10 -0.5000 0.5002 -1 -0.5001",
                    "膨張係数: 1-003",
                    "5.0×10 -6",
                    "05/03",
                    "1-003",
                    "小計 1.600 16 10.7346",
                    "1-004 10.7360 10.7360",
                    "05/05 0.900 9 0.1000 -0.1002",
                    "神奈川県 O'Hara 10.8361 10.8361",
                    "小計 2.500 25",
                    "( 02 ) 4151015",
                    "埼玉県 川口",
                    "05/10 0.500 5 2.0000 -2.0002",
                    "山田太郎 測器: 05/11 0.500 5",
                    "N-3",
                    "埼玉県 川口 No.",
                    "標尺: 小計 1.000 10",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m",
                    "膨張係数:",
                    "5.0×10 -6",
                    "1/2"},
                   {"自 至 観測路線番号 ( 0201 ) ( 000003 )",
                    "山田太郎 測器: ( 0201 ) 4151015",
                    "N-3",
                    "No.",
                    "標尺:",
                    "05/20 0.300 3",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m 05/21 0.300 3",
                    "膨張係数:",
                    "5.0×10 -6",
                    "( 000003 ) 4151015",
                    "30.0000 30.0000",
                    "06/01 0.100 1 0.0000 -0.1000 0.1000",
                    "30.1000 30.1000",
                    "30.1000 30.1000",
                    "06/02 0.200 2 1 0.2000",
                    "30.3001 30.3001",
                    "山田太郎 測器:",
                    "N-3",
                    "No.",
                    "標尺:",
                    "BIS",
                    "No. 30.3000 30.3000",
                    "No.",
                    "20℃+0.5μm/m",
                    "06/03 0.300 3 0.3000",
                    "膨張係数: 30.6000 30.6000",
                    "5.0×10 -6",
                    "2/2"}}},
        PagesCase{"single_route", K::Tanrosen, "水準測量観測成果表（単路線閉合差補正）",
                  {"所 在 観測比高 温度", "標高 (m) 補正後", "観測 水準点 距離 測点 (℃) 単路線", "観測者 図名 測器・標尺 往 復 標高 備考", "都道府県 郡市 町村 月日 番号 数 補正数", "補正数 中数 (m) (m)", "(km) (m) (m)"},
                  {{"自 東京都 千代田区 丸の内 至 埼玉県 川口 観測路線番号 ( 000001 ) ( 02 )",
                    "山田太郎 測器: ( 000001 ) 4151015",
                    "N-3",
                    "東京 東京都 千代田区 丸の内 No. 1-001 15.5℃ 10.0000 3 10.0003",
                    "標尺:",
                    "05/01 1.235 12 1.2340 -1.2350 3 1.2345",
                    "BIS",
                    "No. 1-002 -2℃ 11.2345",
                    "No.",
                    "20℃+0.5μm/m 05/02 1.000 10 -0.5000 0.5002 -0.5001",
                    "膨張係数: 1-003 10.7344",
                    "5.0×10 -6",
                    "05/03",
                    "1-003 10.7350",
                    "小計 1.600 16 10.7347",
                    "1-004 10.7360",
                    "05/05 0.900 9 0.1000 -0.1002 0.1001",
                    "神奈川県 O'Hara 10.8365 4 10.8369",
                    "小計 2.500 25",
                    "( 02 ) 4151015",
                    "埼玉県 川口",
                    "05/10 0.500 5 2.0000 -2.0002 2.0001",
                    "山田太郎 測器: 05/11 0.500 5 -2.0001",
                    "N-3",
                    "埼玉県 川口 No.",
                    "標尺: 小計 1.000 10",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m",
                    "膨張係数:",
                    "5.0×10 -6",
                    "1/2"},
                   {"自 至 観測路線番号 ( 0201 ) ( 000003 )",
                    "山田太郎 測器: ( 0201 ) 4151015",
                    "N-3",
                    "No.",
                    "標尺:",
                    "05/20 0.300 3 0.5000",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m 05/21 0.300 3 0.2500",
                    "膨張係数:",
                    "5.0×10 -6",
                    "( 000003 ) 4151015",
                    "06/01 0.100 1 0.0000 -0.1000 0.1000",
                    "06/02 0.200 2 0.2000",
                    "06/03 0.300 3 0.3000",
                    "山田太郎 測器:",
                    "N-3",
                    "No.",
                    "標尺:",
                    "BIS",
                    "No.",
                    "No.",
                    "20℃+0.5μm/m",
                    "膨張係数:",
                    "5.0×10 -6",
                    "2/2"}}}
    ),
    kKindName);

// A few hundred benchmarks: every page numbered, each page's route list as the layout rules
// place the routes (a route of 17 rows or more opens a page, short ones share one while their
// lines fit, the total row of a route that ran over a page takes the closing line of its last
// page when the route filled that page), and the closing line of a full page with its subtotal
// and the benchmark that opens the next page, which begins with that row in full.
class ManyRoutes : public Landscape, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ManyRoutes, EveryPageNumberedWithItsRoutes) {
    manyRoutes();
    const auto pages = printPdf(request(GetParam().kind), GetParam().name);
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    const std::vector<std::vector<int>> routesOfPage = {{1}, {1}, {1, 2}, {3}, {4}, {4}, {5}, {6, 7, 8}, {9}, {9}, {9}, {10}};
    const size_t count = 2 * routesOfPage.size();
    ASSERT_EQ(pages.size(), count);
    for (size_t p = 0; p < count; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        std::string label = "観測路線番号";
        for (int r : routesOfPage[p % routesOfPage.size()]) {
            char route[16];
            std::snprintf(route, sizeof route, " ( %06d )", r + (p < routesOfPage.size() ? 0 : 10));
            label += route;
        }
        EXPECT_NE(pages[p][1].find(label), std::string::npos) << pages[p][1];
        EXPECT_EQ(QString::fromStdString(pages[p].back()).remove(' ').toStdString(),
                  std::to_string(p + 1) + "/" + std::to_string(count));
    }
    auto holds = [](const std::vector<std::string>& page, const std::string& pattern) {
        const QRegularExpression re(QString::fromStdString(pattern));
        for (const std::string& line : page)
            if (re.match(QString::fromStdString(line)).hasMatch()) return true;
        return false;
    };
    // Page 1 closes with the subtotal of its 17 rows and the 18th benchmark, which opens page 2
    // with its running total, its map sheet and its places in full.
    EXPECT_TRUE(holds(pages[0], "^〃 〃 〃 小計 1-18 17\\.000 17( |$)"));
    EXPECT_TRUE(holds(pages[1], "^図1 県1 市1 町1 (No\\. )?累計 1-18 17\\.000 17( |$)"));
    EXPECT_TRUE(holds(pages[1], "^〃 〃 〃 小計 1-35 17\\.000 17( |$)"));
    EXPECT_TRUE(holds(pages[2], "^合計 40\\.000 40$"));
    // Route 4 fills its second page exactly: its total closes that page.
    EXPECT_TRUE(holds(pages[5], "^合計 34\\.000 34$"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ManyRoutes, kKinds, kKindName);

// The cells of a page turn inside a route and of a short route placed below it on the same page.
struct CellCase {
    const char* cell;
    const char* text;
};

TEST_F(Landscape, PageTurnAndASharedPageFillTheirCells) {
    manyRoutes();
    sheet::Worksheet& ws = filled(request(K::Daen));
    const CellCase cases[] = {
        // Page 1: the route head and its observer block, the closing line in row 42.
        {"K2", "観測路線番号  ( 000001 )"}, {"B2", "自  県0 市0 町0"}, {"F2", "至  県4 市4 町4"},
        {"H7", "( 000001 )"}, {"I7", "4151015"}, {"A7", "山田太郎"},
        {"B8", "図0"}, {"C8", "県0"}, {"H8", "1-1"}, {"G9", "05/01"}, {"I9", "1.000"}, {"J9", "1"},
        {"C10", "〃"}, {"B10", ""}, {"H40", "1-17"},
        {"G42", "小計"}, {"I42", "17.000"}, {"J42", "17"}, {"C42", "〃"}, {"H42", "1-18"},
        {"N42", "100.1800"}, {"O42", ""}, {"P42", "100.1800"},
        // Page 2: the route line and the observer block again (forced), no route head; the
        // 18th row in full with its running total.
        {"K44", "観測路線番号  ( 000001 )"}, {"B44", "自  県0 市0 町0"}, {"A49", "山田太郎"}, {"H49", ""},
        {"B50", "図1"}, {"C50", "県1"}, {"G50", "累計"}, {"H50", "1-18"}, {"I50", "17.000"}, {"J50", "17"},
        // Page 3: rows 35 to 40 and the total row, then route 2 six rows below the last line, its
        // observer block at the next block row below its head; from stays, to is route 2's.
        {"K86", "観測路線番号  ( 000001 ) ( 000002 )"}, {"B86", "自  県0 市0 町0"}, {"F86", "至  県0 市0 町0"},
        {"G105", "合計"}, {"I105", "40.000"},
        {"H111", "( 000002 )"}, {"I111", "4151015"}, {"H112", "2-1"}, {"C112", "県0"}, {"A115", "山田太郎"},
    };
    for (const CellCase& c : cases) EXPECT_EQ(ws.range(c.cell).Text(), c.text) << c.cell;
    EXPECT_EQ(ws.range("H111").border(sheet::xlEdgeBottom).lineStyle, sheet::xlDouble);
    EXPECT_EQ(ws.range("B25").border(sheet::xlEdgeTop).lineStyle, sheet::xlContinuous);  // map sheet 図1 from row 26
}

// A check-survey route of the orthometric sheet leaves every third line blank; the other kinds
// print its rows line after line.
TEST_F(Landscape, CheckSurveyRouteLeavesEveryThirdLineBlank) {
    sheet::Worksheet& ws = filled(request(K::Seihyou));
    // Page 2: route 0201 on lines 1 to 4 (rows 50 to 57), the check-survey route's head six
    // rows below (63), its six rows (three dated, three carried heights) on lines with a blank
    // before the third and the fifth. BM32 is reached by the corrected difference the set
    // stored for BM31 (0.2001).
    const CellCase cases[] = {{"H63", "( 000003 )"}, {"O64", "30.0000"}, {"G65", "06/01"}, {"O66", "30.1000"},
                              {"O68", ""},           {"O70", "30.1000"}, {"G71", "06/02"}, {"O72", "30.3001"},
                              {"O74", ""},           {"O76", "30.3000"}, {"G77", "06/03"}, {"O78", "30.6000"}};
    for (const CellCase& c : cases) EXPECT_EQ(ws.range(c.cell).Text(), c.text) << c.cell;
}

// Grade 2 on the ellipse sheet: temperatures with "℃" and none for zero, corrections in whole
// millimetres and none for "0.0", heights with three decimals.
TEST_F(Landscape, Grade2EllipseShowsWholeMillimetres) {
    sheet::Worksheet& ws = filled(request(K::Daen, false, "", 2));
    const CellCase cases[] = {{"M8", "15.5℃"}, {"M9", "0"}, {"O8", "0"},  {"N8", "10.000"},
                              {"M10", "-2℃"},  {"M11", ""}, {"I9", "1.235"}, {"P8", "10.000"}};
    for (const CellCase& c : cases) EXPECT_EQ(ws.range(c.cell).Text(), c.text) << c.cell;
}

// Two short routes whose lines would fit on one page but whose observer blocks would not: the
// second opens page 2, and the page count covers it (no line below the last page block).
// The routes are stored shorter than their footer rows (padded to 8): the footers are still
// found by route.
TEST_F(Landscape, ARouteWhoseObserverBlocksDoNotFitOpensACountedPage) {
    db.Execute("DELETE FROM KansokuSeikaData");
    insert("ComKansokushameiMst", {{{"観測者名_分類番号", "2"}, {"観測者名", "SUZUKI"}, {"観測者名漢字", "鈴木次郎"}}},
           {{"JobId", "A"}});
    for (const char* route : {"0301", "0302"}) {
        std::vector<Row> rows = plainRows(2);
        for (size_t k = 0; k < rows.size(); ++k) {
            rows[k]["観測者名_分類番号"] = k == 0 ? "1" : "2";
            rows[k]["使用機械名_分類番号"] = "1";
            rows[k]["使用標尺名_分類番号"] = "1";
            rows[k]["都道府県"] = std::string("県") + route;
        }
        addRoute("0", route, rows);
    }
    pdfFile = pf.path("blocks.pdf");
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, request(K::Tanrosen), output(rc::ModePdf)).ok());
    sheet::Worksheet& ws = filled(request(K::Tanrosen));
    EXPECT_EQ(sheet::paginate(ws).size(), 2u);
    const CellCase cases[] = {{"K2", "観測路線番号  ( 01 )"}, {"B2", "自  県0301  "}, {"F2", "至  県0301  "},
                              {"A7", "山田太郎"},            {"A19", "鈴木次郎"},    {"K44", "観測路線番号  ( 02 )"},
                              {"H49", "( 02 )"},             {"A49", "山田太郎"},    {"A61", "鈴木次郎"},
                              {"F44", "至  県0302  "}};
    for (const CellCase& c : cases) EXPECT_EQ(ws.range(c.cell).Text(), c.text) << c.cell;
    EXPECT_EQ(ws.range("F7").Text().rfind("測器:\n N-3\n No.\n標尺:\n BIS\n", 0), 0u) << ws.range("F7").Text();
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(reports_test::pdfText(pdfFile).count('\f'), 2);
}

// A route whose footer rows are gone takes no observer count of another route: the routes
// after it keep their own, and the sheet is printed.
TEST_F(Landscape, ObserverCountsBelongToTheirRoutes) {
    const rc::SeikahyouRequest rq = request(K::Seihyou);
    const rc::SeikahyouResult built = rc::buildSeikahyouWork(db, rq);
    ASSERT_TRUE(built.ok);
    db.Execute("DELETE FROM SeikahyouHendFoot WHERE 路線番号 = '0102    '");
    rc::SeikahyouOutputRequest out = output(9);
    ASSERT_TRUE(rc::PrintSeikahyou(spreadsheet, db, rq, out).ok());
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    EXPECT_EQ(sheet::paginate(ws).size(), 2u);
    EXPECT_EQ(ws.range("K44").Text(), "観測路線番号  ( 0201 ) ( 000003 )");
    EXPECT_EQ(ws.range("A49").Text(), "山田太郎");
}

// Routes whose set-closing rows (each followed by an empty line) or observer groups (a block of
// 12 rows each, three a page) land near the end of a page: every data line is printed once,
// in order, on the 17 line positions of a page; row 42 holds only a closing line, with the
// subtotal of the lines above it (from the last set-closing row on) and the row that opens
// the next page; observer blocks stand only at rows 7,
// 19 and 31 of a page; and nothing is written into the head rows of a later page.
struct SpillRoute {
    const char* route;
    int rows;
    std::vector<int> setRows;    // rows (from 1) that close a forward/backward set
    std::vector<int> groupRows;  // rows (from 1) that begin the next observer group
};
struct SpillCase {
    std::string name;
    std::vector<SpillRoute> routes;
    long pages;
    std::vector<std::string> subtotals;  // distance and setups of each page's closing line
};

class LandscapeSpill : public Landscape, public ::testing::WithParamInterface<SpillCase> {};

TEST_P(LandscapeSpill, LinesAndBlocksStayOnTheirPage) {
    const SpillCase& c = GetParam();
    db.Execute("DELETE FROM KansokuSeikaData");
    db.Execute("DELETE FROM HyousekiNo");
    std::vector<std::string> observers{"山田太郎"};
    for (int o = 2; o <= 9; ++o) {
        observers.push_back("観測者" + std::to_string(o));
        insert("ComKansokushameiMst",
               {{{"観測者名_分類番号", std::to_string(o)}, {"観測者名", "OBS" + std::to_string(o)},
                 {"観測者名漢字", observers.back()}}},
               {{"JobId", "A"}});
    }
    std::vector<std::string> expected;  // printed numbers of the data lines, in order
    std::set<std::string> used{"山田太郎"};
    for (const SpillRoute& route : c.routes) {
        std::vector<Row> rows = plainRows(route.rows);
        int group = 1;
        for (int k = 1; k <= route.rows; ++k) {
            Row& r = rows[static_cast<size_t>(k - 1)];
            const std::string mark = std::string(route.route) + "-" + std::to_string(k);
            r["標石番号"] = mark;
            r["観測年月日"] = "202305" + std::string(k < 10 ? "0" : "") + std::to_string(k);
            if (std::count(route.groupRows.begin(), route.groupRows.end(), k)) ++group;
            r["観測者名_分類番号"] = std::to_string(group);
            r["使用機械名_分類番号"] = "1";
            r["使用標尺名_分類番号"] = "1";
            used.insert(observers[static_cast<size_t>(group - 1)]);
            if (std::count(route.setRows.begin(), route.setRows.end(), k)) {
                r["RosenEndDataFlg"] = "-2";
                Row& open = rows[static_cast<size_t>(k - 2)];
                open["RosenEndDataFlg"] = "-2";
                open.erase("中数");
            }
            insert("HyousekiNo", {{{"標石番号", mark}, {"標石番号Dum", "No" + mark}}}, {{"JobId", "A"}});
            expected.push_back("No" + mark);
        }
        addRoute("0", route.route, rows);
    }
    sheet::Worksheet& ws = filled(request(K::Daen));
    const long pages = static_cast<long>(sheet::paginate(ws).size());
    EXPECT_EQ(pages, c.pages);
    auto text = [&](int row, int col) { return ws.cells(row, col).Text(); };
    std::vector<std::string> lines, subtotals;
    std::set<std::string> shown;
    for (long p = 0; p < pages; ++p) {
        const int base = static_cast<int>(42 * p);
        for (int k = 0; k < 17; ++k)
            if (!text(base + 8 + 2 * k, 8).empty()) lines.push_back(text(base + 8 + 2 * k, 8));
        // Row 42: empty, or the closing line of a page the route runs on from.
        const std::string closing = text(base + 42, 8);
        if (!closing.empty()) {
            EXPECT_EQ(text(base + 42, 7), "小計") << "page " << p + 1;
            EXPECT_EQ(text(base + 50, 8), closing) << "page " << p + 1;
            subtotals.push_back(text(base + 42, 9) + " " + text(base + 42, 10));
        }
        for (int row = base + 7; row <= base + 42; ++row) {
            const std::string a = text(row, 1);
            if (a.empty()) continue;
            shown.insert(a);
            EXPECT_TRUE(row == base + 7 || row == base + 19 || row == base + 31) << "A" << row << " " << a;
        }
        if (p == 0) continue;
        // The head rows of a later page are the template's, apart from the route line.
        for (int row = 1; row <= 6; ++row)
            for (int col = 1; col <= 17; ++col)
                if (row != 2 || (col != 2 && col != 6 && col != 11)) {
                    EXPECT_EQ(text(base + row, col), text(row, col)) << "page " << p + 1 << " row " << row << " col " << col;
                }
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(subtotals, c.subtotals);
    EXPECT_EQ(shown, used);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, LandscapeSpill,
    ::testing::Values(
        // The empty line after a set row pushes the 17th row to the page end.
        SpillCase{"set_row_early", {{"0501", 20, {5}, {}}}, 2, {"12.000 12"}},
        SpillCase{"set_row_on_line_16", {{"0501", 20, {16}, {}}}, 2, {"1.000 1"}},
        SpillCase{"set_row_on_line_17", {{"0501", 20, {17}, {}}}, 2, {"1.000 1"}},
        SpillCase{"set_rows_on_two_pages", {{"0501", 40, {3, 8, 20, 33}, {}}}, 3, {"8.000 8", "12.000 12"}},
        // One route, a fourth and further observer groups.
        SpillCase{"four_groups", {{"0601", 8, {}, {3, 5, 7}}}, 2, {"6.000 6"}},
        SpillCase{"eight_groups_and_a_set", {{"0601", 30, {9}, {3, 6, 9, 12, 15, 18, 21}}}, 3, {"7.000 7", "9.000 9"}},
        // A short route below one of two groups: its block stays on the page.
        SpillCase{"joined_route_block", {{"0701", 10, {}, {6}}, {"0702", 1, {}, {}}}, 1, {}}),
    kKindName);

// Nothing to print, or a template that is missing: a message, no PDF asked for, the
// application released.
struct LandscapeStopCase {
    std::string name;
    K kind;
    const char* spoil;  // a statement run after the build
    rc::OutputResult::Status status;
    std::string messagePart;
    bool removeTemplate = false;
};

class LandscapeStops : public Landscape, public ::testing::WithParamInterface<LandscapeStopCase> {};

TEST_P(LandscapeStops, WithAMessageAndNothingPrinted) {
    const LandscapeStopCase& c = GetParam();
    const rc::SeikahyouRequest rq = request(c.kind);
    ASSERT_TRUE(rc::buildSeikahyouWork(db, rq).ok);
    if (c.spoil) db.Execute(c.spoil);
    if (c.removeTemplate)
        QFile::remove(QString::fromStdString(pf.path(rc::landscapeSheetKind(c.kind).sheetName + std::string(".json"))));
    pdfFile = pf.path("stop.pdf");
    const rc::OutputResult r = rc::PrintSeikahyou(spreadsheet, db, rq, output(rc::ModePdf));
    expectStopped(r, c.status, c.messagePart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandscapeStops,
    ::testing::Values(
        LandscapeStopCase{"no_work_rows", K::Daen, "DELETE FROM SeikahyouData", rc::OutputResult::Empty, "該当データは存在しません。"},
        LandscapeStopCase{"no_footer_rows", K::Tanrosen, "DELETE FROM SeikahyouHendFoot", rc::OutputResult::Empty,
                 "該当データは存在しません。"},
        LandscapeStopCase{"variation_without_head_rows", K::Hend, "DELETE FROM SeikahyouHendHead", rc::OutputResult::Empty,
                 "該当データは存在しません。"},
        LandscapeStopCase{"template_missing", K::Seihyou, nullptr, rc::OutputResult::Failed, "rptSeikaSeihyou", true}),
    [](const auto& info) { return info.param.name; });

// The first page of each kind as a picture: the reference in the test data, a copy for review
// in <build>/reports.
class LandscapeFirstPage : public Landscape, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LandscapeFirstPage, LooksAsTheReferenceImage) {
    addPrintedNumbers();
    sheet::Worksheet& ws = filled(request(GetParam().kind));
    const std::string name = "seikahyou_" + GetParam().name + "_landscape_page1";
    reports_test::expectFirstPageLooksAsReference(ws, (name + ".png").c_str(), name.c_str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeFirstPage, kKinds, kKindName);

}  // namespace seikahyou_test

namespace seikahyou_test {

// The packed rows the landscape walk reads back: every kind of value comes back as it was
// stored (a text of any length, a Null apart from an empty text, a number of each width), and
// rows keep their order and cells across the store's blocks.
TEST(SeikahyouRowStore, RowsComeBackWithEveryValueAsStored) {
    const std::vector<vb::Variant> kinds = {vb::Variant(), vb::Null, vb::Variant(true), vb::Variant(std::uint8_t{200}),
                                            vb::Variant(std::int16_t{-7}), vb::Variant(123456), vb::Variant(2.5f),
                                            vb::Variant(-0.1), vb::Variant::date(45000.25), vb::Variant(std::string()),
                                            vb::Variant(std::string("東京都")), vb::Variant(std::string(300, 'x')),
                                            vb::Variant(std::string("a\0b", 3))};
    auto rowOf = [&](size_t n) {
        rc::SeikahyouSheetRow r;
        for (size_t c = 0; c < r.row.cell.size(); ++c) r.row.cell[c] = kinds[(n + c) % kinds.size()];
        r.row[rc::wCol100] = vb::Variant("BM" + std::to_string(n) + std::string(n % 500, '-'));
        r.printedNumber = kinds[n % kinds.size()];
        return r;
    };
    rc::SeikahyouRowStore store;
    const size_t rows = 6000;  // well over one block of packed rows
    for (size_t n = 0; n < rows; ++n) store.append(rowOf(n));
    ASSERT_EQ(store.size(), rows);
    rc::SeikahyouSheetRow back;
    for (size_t n : {size_t{0}, size_t{1}, size_t{2047}, size_t{4096}, rows - 1}) {
        store.read(n, back);
        const rc::SeikahyouSheetRow want = rowOf(n);
        for (size_t c = 0; c < want.row.cell.size(); ++c)
            EXPECT_TRUE(back.row.cell[c] == want.row.cell[c]) << "row " << n << " column " << c;
        EXPECT_TRUE(back.printedNumber == want.printedNumber) << "row " << n;
    }
    store.clear();
    EXPECT_TRUE(store.empty());
}

}  // namespace seikahyou_test

namespace seikahyou_test {

using reports_test::ofLength;

// The place names at the longest the levelling screen stores (full-width, the widest), on
// every page of each kind: each shrinks to no less than 6 pt and wraps inside its cell, and so
// do the route line's from and to; none is cut, runs across a rule or past the page.
class LandscapeLongTexts : public Landscape, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LandscapeLongTexts, PrintWholeOnEveryPage) {
    addPrintedNumbers();
    // The width of the stored columns (the save keeps the first characters of a longer name).
    using KS = schema::KansokuSeikaDataRow;
    const std::string_view kind = KS::columns[static_cast<std::size_t>(KS::都道府県)].kind;
    const int n = std::stoi(std::string(kind.substr(kind.find('(') + 1)));
    ASSERT_EQ(n, 10);
    const std::string map = ofLength("東京西北部東京西北部", n), pref = ofLength("神奈川県神奈川県", n),
                      city = ofLength("南足柄郡南足柄郡", n), town = ofLength("大字小田原字城山", n);
    // The map sheet only where the job has one, so that it changes under the long name.
    db.Execute("UPDATE KansokuSeikaData SET 図 = CASE WHEN 図 IS NULL THEN NULL ELSE ? END, 都道府県 = ?, 郡市 = ?, "
               "町村 = ?",
               map, pref, city, town);
    sheet::Worksheet& ws = filled(request(GetParam().kind));
    QString printed;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    }
    for (const std::string& text : {map, pref, city, town})
        EXPECT_TRUE(printed.contains(QString::fromStdString(text))) << text;
    if (GetParam().kind == K::Daen) {
        const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
        QDir().mkpath(dir);
        sheet::pageImage(sheet::paginate(ws).at(0), 100).save(dir + "/seikahyou_landscape_long_places.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeLongTexts, kKinds, kKindName);

// The observer, instrument and rod at the longest their masters take: the observer in kanji
// (249 bytes), the instrument as stored (its name cut to 18 characters, a blank and a number of
// 59), the rod (its name cut to 10, its two numbers). Each prints whole in its block.
class LandscapeLongCrew : public Landscape, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LandscapeLongCrew, PrintWholeInTheirBlocks) {
    addPrintedNumbers();
    const std::string observer = ofLength("長谷川健一郎", 124), romaji = ofLength("HASEGAWA KENICHIRO ", 78);
    const std::string instrument = ofLength("電子レベル　ＤＬ－５０２", 18) + " " + ofLength("1234567890", 59);
    const std::string rod = ofLength("バーコード標尺", 10) + " 123456 234567";
    db.Execute("UPDATE ComKansokushameiMst SET 観測者名 = ?, 観測者名漢字 = ?", romaji, observer);
    db.Execute("UPDATE ComShiyouKIkaimeiMst SET 使用機械名 = ?", instrument);
    db.Execute("UPDATE ComShiyouHyoushakuMeiMst SET 使用標尺名 = ?", rod);
    sheet::Worksheet& ws = filled(request(GetParam().kind));
    for (const sheet::Page& page : sheet::paginate(ws)) reports_test::expectNothingOverlaps(page);
    if (GetParam().kind == K::Daen) {
        const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
        QDir().mkpath(dir);
        sheet::pageImage(sheet::paginate(ws).at(0), 100).save(dir + "/seikahyou_landscape_long_crew.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeLongCrew, kKinds, kKindName);

// The same masters' columns full to their width with full-width characters (an older job, a
// restored dump): every text printed, shortened with the mark where its block holds less,
// nothing cut or across a rule.
class LandscapeStoredCrew : public Landscape, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LandscapeStoredCrew, PrintInTheirBlocks) {
    addPrintedNumbers();
    db.Execute("UPDATE ComKansokushameiMst SET 観測者名 = ?, 観測者名漢字 = ?", ofLength("長谷川健一郎", 78),
               ofLength("長谷川健一郎", 249));
    db.Execute("UPDATE ComShiyouKIkaimeiMst SET 使用機械名 = ?", ofLength("電子レベル　ＤＬ－５０２", 78));
    db.Execute("UPDATE ComShiyouHyoushakuMeiMst SET 使用標尺名 = ?", ofLength("バーコード標尺", 24));
    db.Execute("UPDATE ComJigyoBangoMst SET 等級名 = ?", ofLength("一級二級", 255));
    sheet::Worksheet& ws = filled(request(GetParam().kind));
    for (const sheet::Page& page : sheet::paginate(ws)) reports_test::expectNothingOverlaps(page);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeStoredCrew, kKinds, kKindName);

// The lines' remarks stored at their columns' full width in every source table: printed in
// their column shortened with the mark, nothing cut or across a rule.
class LandscapeStoredRemarks : public Landscape, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LandscapeStoredRemarks, PrintShortenedWithTheMark) {
    addPrintedNumbers();
    for (const char* table : {"KansokuSeikaDataDaen", "KansokuSeikaDataHend", "KansokuSeikaDataSeihyou",
                              "KansokuSeikaDataTanrosen"})
        db.Execute(std::string("UPDATE ") + table + " SET 備考1 = ?, 備考2 = ?", ofLength("再測区間（降雨中断）", 255),
                   ofLength("標石亡失のため移転", 255));
    sheet::Worksheet& ws = filled(request(GetParam().kind));
    QString printed;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    }
    EXPECT_TRUE(printed.contains(QString::fromUtf8(rc::kShortenedMark)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeStoredRemarks, kKinds, kKindName);

}  // namespace seikahyou_test

namespace seikahyou_test {

// Benchmark display numbers at their column's full 20 characters (half-width, mixed, full-width)
// and the 10 full-width characters the levelling save keeps, on full pages of every kind: each
// prints whole in the number column (wrapped onto the line's lower row where one row does not
// hold it), at no less than 6 pt on paper, never cut or across a rule; on a page's closing
// line (one row), a number with full-width characters longer than that row holds at 6 pt prints
// whole smaller still (a number is never shortened: two would print alike).
class LandscapeDisplayNumbers : public Landscape, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LandscapeDisplayNumbers, PrintWholeInTheirColumn) {
    manyRoutes();  // full pages: a closing line in row 42 with the number opening the next page
    for (const std::string& number : {std::string("BM-2024-KT-000123456"), std::string("交点第一二-12345-6789"),
                                      ofLength("交点第一二三四五六七八九十", 10), ofLength("交点第一二三四五六七八九十", 20)}) {
        SCOPED_TRACE(number);
        db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ?", number);
        sheet::Worksheet& ws = filled(request(GetParam().kind));
        const QString whole = QString::fromStdString(number);
        int lines = 0, closingLines = 0;
        for (const sheet::Page& page : sheet::paginate(ws)) {
            reports_test::expectNothingOverlaps(page);
            for (const sheet::TextPlacement& t : sheet::textPlacements(page)) {
                if (t.col != 8 || !t.text.startsWith(whole.left(2))) continue;
                if (t.row % 42 == 0) {
                    EXPECT_EQ(t.text, whole) << "closing line, row " << t.row;
                    ++closingLines;
                } else {
                    EXPECT_EQ(t.text, whole) << "row " << t.row;
                    ++lines;
                }
            }
        }
        EXPECT_GT(lines, 17);
        EXPECT_GT(closingLines, 0);
        if (GetParam().kind == K::Daen && number[0] == 'B') {
            const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
            QDir().mkpath(dir);
            sheet::pageImage(sheet::paginate(ws).at(0), 100).save(dir + "/seikahyou_landscape_long_numbers.png");
        }
        spreadsheet.quit();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeDisplayNumbers, kKinds, kKindName);

}  // namespace seikahyou_test
