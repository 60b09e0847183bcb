// The results tables' portrait sheets without a window: the fixture job built and printed to
// PDF, read back page by page and held against pages written out by hand; the paging of a long
// route, the empty selections, a failing build that prints nothing, and the first page's look.

#include "SeikahyouSheetFixture.h"
#include "schema/PrintedLengths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace seikahyou_test {

// The fixture job's route 01000001 on one page of each kind, as written out by hand: headings,
// the printed benchmark numbers (BM4 listed twice in HyousekiNo prints once, BM5 has none),
// values in their formats, the set-closing row's subtotal, the last row's subtotal and total,
// the footer block and the page number.
struct PageCase {
    std::string name;
    K kind;
    std::vector<std::string> page;
};

class FixturePages : public SeikahyouSheet, public ::testing::WithParamInterface<PageCase> {};

TEST_P(FixturePages, ReadBackAsWrittenByHand) {
    const PageCase& c = GetParam();
    addPrintedNumbers();
    const auto pages = printPdf(request(c.kind, true, "01000001"), c.name);
    dump(pages);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], c.page);
    EXPECT_EQ(asked.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FixturePages,
    ::testing::Values(
        PageCase{"ellipse", K::Daen, {
            "事業番号 4151015 1級水準測量観測成果表",
            "観測比高 標高",
            "水準点 観測 測点 楕円 補正後",
            "距離 温度 補正数",
            "番号 年月日 数 補正数 標高 備考",
            "往 復 中数",
            "(km) (m) (m) (℃) (mm) (m) (mm) (m)",
            "路線番号 ( 000001 )",
            "1-001 10.0000 0.2 10.0002",
            "230501 1.235 12 1.2340 -1.2350 16 0.3 1.2345",
            "1-002 11.2345 0.3 11.2348",
            "230502 1.000 10 -0.5000 0.5002 -2 -0.5001",
            "1-003 10.7344",
            "230503",
            "1-003 10.7350",
            "[小計] 1.600 16 10.7347",
            "1-004 10.7360 -0.1",
            "230505 0.900 9 0.1000 -0.1002 0.1001",
            "[小計] 2.500 25 10.8361",
            "[合計] 2.500 25",
            "観測者 YAMADA 山田太郎",
            "測器 N-3",
            "標尺 BIS",
            "膨張係数 5.0 (１０ -6 ）",
            "定数 0.5 (μm/m２０℃）",
            "1/1"}},
        PageCase{"variation", K::Hend, {
            "事業番号 4151015 1級水準測量観測成果表",
            "観測比高 標高",
            "水準点 観測 測点 変動 補正後",
            "距離 温度 補正数",
            "番号 年月日 数 補正数 比高 備考",
            "往 復 中数",
            "(km) (m) (m) (℃) (mm) (m) (mm) (m)",
            "路線番号 ( 000001 ) 基準日 2023/04/01",
            "1-001",
            "230501 1.235 12 1.2340 -1.2350 16 0.3 1.2345 0.1 1.2346",
            "1-002",
            "230502 1.000 10 -0.5000 0.5002 -2 -0.5001",
            "1-003",
            "230503",
            "1-003",
            "小計 1.600 16 -0.5001 -0.2 -0.5003",
            "1-004",
            "230505 0.900 9 0.1000 -0.1002 0.1001",
            "小計 2.500 25",
            "合計 2.500 25",
            "観測者 YAMADA 山田太郎",
            "測器 N-3",
            "標尺 BIS",
            "膨張係数 5.0 (１０ -6 ）",
            "定数 0.5 (μm/m２０℃）",
            "1/1"}}),
    [](const auto& info) { return info.param.name; });

// A route of 40 rows: three pages of 18 lines, each after the first opening with the last row
// of the page before; page subtotals and running totals; title, route and footer on every page.
class LongRoute : public SeikahyouSheet {
protected:
    void SetUp() override {
        SeikahyouSheet::SetUp();
        std::vector<Row> rows = rowsWithMasters(40);
        std::vector<Row> numbers;
        for (Row& r : rows) numbers.push_back({{"標石番号", r["標石番号"]}, {"標石番号Dum", r["標石番号"]}});
        addRoute("0", "05000005", rows);
        insert("HyousekiNo", numbers, {{"JobId", "A"}});
    }
    static bool holds(const std::vector<std::string>& page, const std::string& pattern) {
        const QRegularExpression re(QString::fromStdString(pattern));
        for (const std::string& line : page)
            if (re.match(QString::fromStdString(line)).hasMatch()) return true;
        return false;
    }
    void expectThreePages(const std::vector<std::vector<std::string>>& pages) {
        ASSERT_EQ(pages.size(), 3u);
        // The first and last benchmark of each page (the first of pages 2 and 3 repeated).
        const std::pair<int, int> span[] = {{1, 18}, {18, 35}, {35, 40}};
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p + 1);
            const auto& page = pages[static_cast<size_t>(p)];
            EXPECT_EQ(page.front(), "事業番号 4151015 1級水準測量観測成果表");
            EXPECT_TRUE(holds(page, "^路線番号 \\( 000005 \\)$"));
            EXPECT_TRUE(holds(page, "^観測者 YAMADA 山田太郎$"));
            EXPECT_EQ(page.back(), std::to_string(p + 1) + "/3");
            const auto [first, last] = span[p];
            for (int k = 1; k <= 40; ++k)
                EXPECT_EQ(holds(page, "^P" + std::to_string(k) + " "), k >= first && k <= last) << "P" << k;
        }
        EXPECT_TRUE(holds(pages[0], "^P18 \\[小計\\] 17\\.000 17 11\\.7000 "));
        EXPECT_TRUE(holds(pages[1], "^P18 \\[累計\\] 17\\.000 17 "));
        EXPECT_TRUE(holds(pages[2], "^P40 \\[小計\\] 6\\.000 6 13\\.9000 "));
        EXPECT_TRUE(holds(pages[2], "^\\[合計\\] 40\\.000 40 "));
    }
};

TEST_F(LongRoute, RunsOverThreePagesWithSubtotalsAndPageNumbers) {
    const auto pages = printPdf(request(K::Daen, true, "05000005"), "long");
    dump(pages);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    expectThreePages(pages);
}

// Head rows that name fewer pages than the data rows run over: every page is still printed,
// the last ones with the last title, and nothing falls below the last page block.
TEST_F(LongRoute, ThePageCountCoversEveryPageOfTheDataRows) {
    const rc::SeikahyouRequest rq = request(K::Daen, true, "05000005");
    ASSERT_TRUE(rc::buildSeikahyouWork(db, rq).ok);
    db.Execute("DELETE FROM SeikahyouHead WHERE wPage > 1");
    pdfFile = pf.path("short_heads.pdf");
    rc::SeikahyouOutputRequest out = output(rc::ModePdf);
    out.firstDataKubun = "0";
    const rc::OutputResult r = rc::PrintSeikahyou(spreadsheet, db, rq, out);
    ASSERT_TRUE(r.ok()) << r.message;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    std::vector<std::vector<std::string>> pages;
    for (const QString& page : reports_test::pdfText(pdfFile).split('\f')) {
        std::vector<std::string> lines;
        for (const QString& line : page.split('\n'))
            if (!line.simplified().isEmpty()) lines.push_back(line.simplified().toStdString());
        if (!lines.empty()) pages.push_back(lines);
    }
    expectThreePages(pages);
}

// Nothing to print, or a step that fails: a message, no PDF asked for, the application
// released, and a later output still works.
struct StopCase {
    std::string name;
    std::function<void(SeikahyouSheet&, dao::Database&, const ravo::test::ProgramFolder&)> spoil;
    rc::OutputResult::Status status;
    std::string messagePart;
    bool buildFirst;  // the work tables are built before the spoiling, the driver alone runs
};

class Stops : public SeikahyouSheet, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stops, WithAMessageAndNothingPrinted) {
    const StopCase& c = GetParam();
    const rc::SeikahyouRequest rq = request(K::Hend, true, "01000001");
    pdfFile = pf.path("stop.pdf");
    rc::SeikahyouOutputRequest out = output(rc::ModePdf);
    rc::OutputResult r;
    if (c.buildFirst) {
        const rc::SeikahyouResult built = rc::buildSeikahyouWork(db, rq);
        ASSERT_TRUE(built.ok);
        out.firstDataKubun = built.firstDataKubun;
        c.spoil(*this, db, pf);
        r = rc::PrintSeikahyou(spreadsheet, db, rq, out);
    } else {
        c.spoil(*this, db, pf);
        r = rc::outputSeikahyou(spreadsheet, db, rq, out);
    }
    expectStopped(r, c.status, c.messagePart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stops,
    ::testing::Values(
        StopCase{"route_without_rows",
                 [](SeikahyouSheet&, dao::Database& db, const ravo::test::ProgramFolder&) {
                     db.Execute("DELETE FROM SeikahyouHendData");
                 },
                 rc::OutputResult::Empty, "該当データは存在しません。", true},
        StopCase{"no_head_row",
                 [](SeikahyouSheet&, dao::Database& db, const ravo::test::ProgramFolder&) {
                     db.Execute("DELETE FROM SeikahyouHendHead");
                 },
                 rc::OutputResult::Empty, "該当データは存在しません。", true},
        StopCase{"no_footer_row",
                 [](SeikahyouSheet&, dao::Database& db, const ravo::test::ProgramFolder&) {
                     db.Execute("DELETE FROM SeikahyouHendFoot");
                 },
                 rc::OutputResult::Empty, "該当データは存在しません。", true},
        StopCase{"template_missing",
                 [](SeikahyouSheet&, dao::Database&, const ravo::test::ProgramFolder& pf) {
                     QFile::remove(QString::fromStdString(pf.path("rptSeikaHendhyou.json")));
                 },
                 rc::OutputResult::Failed, "rptSeikaHendhyou", true},
        StopCase{"build_fails",
                 [](SeikahyouSheet&, dao::Database& db, const ravo::test::ProgramFolder&) {
                     db.Execute("UPDATE ComJigyoBangoMst SET 等級名 = NULL");
                 },
                 rc::OutputResult::Failed, "sub_CreateSeikaHendHead", false}),
    [](const auto& info) { return info.param.name; });

// Grade 2 on the ellipse sheet: the temperature with "℃" in the upper row (empty for none),
// whole-number corrections with a zero one left empty; the lower row's J keeps the template's.
TEST_F(SeikahyouSheet, Grade2EllipseShowsTheTemperatureAboveAndLeavesAZeroCorrectionEmpty) {
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, request(K::Daen, true, "01000001", 2), output(9)).ok());
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    // Rows 10/11 BM1 (15.5 degrees, correction 0.3), 12/13 BM2 (-2 degrees, no correction),
    // 14/15 the first BM3 (neither).
    EXPECT_EQ(ws.range("J10").Text(), "15.5℃");
    EXPECT_EQ(ws.range("K11").Text(), "0");
    EXPECT_EQ(ws.range("J12").Text(), "-2℃");
    EXPECT_EQ(ws.range("K13").Text(), "");
    EXPECT_EQ(ws.range("J14").Text(), "");
    for (const char* cell : {"J11", "J13"}) EXPECT_EQ(ws.range(cell).Text(), "") << cell;
    EXPECT_EQ(ws.range("L10").Text(), "10.000");  // heights with three decimals below grade 1
}

// The route picture: found with the route's blanks removed, placed at L48 and moved right.
TEST_F(SeikahyouSheet, TheRoutePictureGoesBesideTheFooter) {
    QDir().mkpath(QString::fromStdString(pf.path("A/bmp_data")));
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    ASSERT_TRUE(picture.save(QString::fromStdString(pf.path("A/bmp_data/成果表変動補正01000001.bmp")), "BMP"));
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, request(K::Hend, true, "01000001  "), output(9)).ok());
    const auto& shapes = spreadsheet.app().ActiveSheet().shapes();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].row, 48);
    EXPECT_EQ(shapes[0].col, 12);
    EXPECT_DOUBLE_EQ(shapes[0].dx, 2 + 12.75);  // clear of the frame's rules, then moved right
}

// The first page of each kind as a picture: the reference in the test data, a copy for review
// in <build>/reports.
class FirstPage : public SeikahyouSheet, public ::testing::WithParamInterface<PageCase> {};

TEST_P(FirstPage, LooksAsTheReferenceImage) {
    const PageCase& c = GetParam();
    addPrintedNumbers();
    const rc::SeikahyouRequest rq = request(c.kind, true, "01000001");
    rc::SeikahyouOutputRequest out = output(9);  // filled, left open
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, rq, out).ok());
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    const std::string name = "seikahyou_" + c.name + "_page1.png";
    QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
    sheet::pageImage(sheet::paginate(ws)[0], 100).save(QStringLiteral(RAVO_BINARY_DIR "/reports/") +
                                                       QString::fromStdString(name));
    reports_test::expectFirstPageLooksAsReference(ws, name.c_str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstPage,
                         ::testing::Values(PageCase{"ellipse", K::Daen, {}}, PageCase{"variation", K::Hend, {}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace seikahyou_test

namespace seikahyou_test {

using reports_test::ofLength;

// The portrait tables with the place names at the longest the levelling screen stores (10
// characters), and the observer (of the widest letters; in kanji), the instrument (a
// full-width name of 18 and its number) and the rod at the longest their masters take: every
// text shrinks to no less than 6 pt inside its one-line frame on every page, none runs past
// the footer's rule.
class PortraitLongTexts : public SeikahyouSheet, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PortraitLongTexts, PrintWholeOnEveryPage) {
    addPrintedNumbers();
    db.Execute("UPDATE KansokuSeikaData SET 図 = CASE WHEN 図 IS NULL THEN NULL ELSE ? END, 都道府県 = ?, 郡市 = ?, "
               "町村 = ?",
               ofLength("東京西北部", 10), ofLength("神奈川県", 10), ofLength("南足柄郡", 10), ofLength("大字小田原字城山", 10));
    db.Execute("UPDATE ComKansokushameiMst SET 観測者名 = ?, 観測者名漢字 = ?", ofLength("WAWAWAWA MWMWMWMWMW ", schema::kObserverNameBytes),
               ofLength("長谷川健一郎", schema::kObserverKanjiLength));
    db.Execute("UPDATE ComShiyouKIkaimeiMst SET 使用機械名 = ?",
               ofLength("電子レベル　ＤＬ－５０２", 18) + " " + ofLength("1234567890", schema::kInstrumentNumberLength));
    db.Execute("UPDATE ComShiyouHyoushakuMeiMst SET 使用標尺名 = ?", ofLength("バーコード標尺", 10) + " 123456 234567");
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, request(GetParam().kind, true, "01000001"), output(9)).ok());
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    for (const sheet::Page& page : sheet::paginate(ws)) reports_test::expectNothingOverlaps(page);
    QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
    sheet::pageImage(sheet::paginate(ws)[0], 100)
        .save(QStringLiteral(RAVO_BINARY_DIR "/reports/seikahyou_long_") + QString::fromStdString(GetParam().name) +
              ".png");
}

// The masters' texts stored at their columns' full width (an older job, a restored dump): the
// footer prints each shortened with the mark to what its frame holds, nothing cut or across a
// rule.
class PortraitStoredTexts : public SeikahyouSheet, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PortraitStoredTexts, PrintShortenedWithTheMark) {
    addPrintedNumbers();
    db.Execute("UPDATE ComKansokushameiMst SET 観測者名 = ?, 観測者名漢字 = ?", ofLength("WAWAWAWA MWMWMWMWMW ", 78),
               ofLength("長谷川健一郎", 249));
    db.Execute("UPDATE ComShiyouKIkaimeiMst SET 使用機械名 = ?", ofLength("電子レベル　ＤＬ－５０２", 78));
    db.Execute("UPDATE ComShiyouHyoushakuMeiMst SET 使用標尺名 = ?", ofLength("バーコード標尺", 24));
    db.Execute("UPDATE ComJigyoBangoMst SET 等級名 = ?", ofLength("一級二級", 255));
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, request(GetParam().kind, true, "01000001"), output(9)).ok());
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    QString printed;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    }
    EXPECT_TRUE(printed.contains(QString::fromUtf8(rc::kShortenedMark))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("一…水準測量観測成果表"))) << "the title's grade";
    QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
    sheet::pageImage(sheet::paginate(ws)[0], 100)
        .save(QStringLiteral(RAVO_BINARY_DIR "/reports/seikahyou_stored_") + QString::fromStdString(GetParam().name) +
              ".png");
}

// The lines' remarks stored at their columns' full width: printed in their column shortened
// with the mark, nothing cut or across a rule.
class PortraitStoredRemarks : public SeikahyouSheet, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PortraitStoredRemarks, PrintShortenedWithTheMark) {
    addPrintedNumbers();
    for (const char* table : {"KansokuSeikaDataDaen", "KansokuSeikaDataHend"})
        db.Execute(std::string("UPDATE ") + table + " SET 備考1 = ?, 備考2 = ?", ofLength("再測区間（降雨中断）", 255),
                   ofLength("標石亡失のため移転", 255));
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, request(GetParam().kind, true, "01000001"), output(9)).ok());
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    QString printed;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    }
    EXPECT_TRUE(printed.contains(QString::fromUtf8(rc::kShortenedMark)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PortraitStoredRemarks,
                         ::testing::Values(PageCase{"ellipse", K::Daen, {}}, PageCase{"variation", K::Hend, {}}),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Kinds, PortraitStoredTexts,
                         ::testing::Values(PageCase{"ellipse", K::Daen, {}}, PageCase{"variation", K::Hend, {}}),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Kinds, PortraitLongTexts,
                         ::testing::Values(PageCase{"ellipse", K::Daen, {}}, PageCase{"variation", K::Hend, {}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace seikahyou_test

namespace seikahyou_test {

// Benchmark display numbers at their column's full 20 characters (half-width, mixed, and
// full-width as only another way than the levelling save stores them) and at the most the
// number column holds: each prints whole in the number column (wrapped onto the line's lower
// row where one row does not hold it), never cut or across a rule, at no less than 6 pt on
// paper where the column holds it so; the 20 full-width characters print whole smaller still
// (a number is never shortened: two would print alike).
struct NumberCase {
    std::string name;
    K kind;
    std::string number;
};

class PortraitDisplayNumbers : public SeikahyouSheet, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(PortraitDisplayNumbers, PrintWholeInTheirColumn) {
    addPrintedNumbers();
    db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ?", GetParam().number);
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, request(GetParam().kind, true, "01000001"), output(9)).ok());
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    const std::string& shown = GetParam().number;
    int found = 0;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page))
            if (t.col == 2 && t.text == QString::fromStdString(shown)) ++found;
    }
    EXPECT_GT(found, 0) << "no line prints " << shown;
    if (GetParam().name == "ellipse_half_width") {
        QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
        sheet::pageImage(sheet::paginate(ws)[0], 100).save(QStringLiteral(RAVO_BINARY_DIR "/reports/seikahyou_long_numbers.png"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PortraitDisplayNumbers,
    ::testing::Values(NumberCase{"ellipse_half_width", K::Daen, "BM-2024-KT-000123456"},
                      NumberCase{"variation_half_width", K::Hend, "BM-2024-KT-000123456"},
                      NumberCase{"ellipse_mixed", K::Daen, "交点第一二-12345-6789"},
                      NumberCase{"ellipse_full_width_held", K::Daen,
                                 ofLength("交点第一二三四五六七八九十", schema::kBenchmarkNumberBytes / 2)},
                      NumberCase{"ellipse_full_width_20", K::Daen, ofLength("交点第一二三四五六七八九十", 20)},
                      NumberCase{"variation_full_width_20", K::Hend, ofLength("交点第一二三四五六七八九十", 20)}),
    [](const auto& info) { return info.param.name; });

}  // namespace seikahyou_test
