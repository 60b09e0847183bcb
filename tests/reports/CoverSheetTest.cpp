// The cover sheets without a window: the cells of each kind, era dates, the route list, the
// map picture from the job's bmp_data, and outputs that end in a message instead of a page.

#include "DateForms.h"
#include "Support.h"
#include "reports/core/CoverSheet.h"
#include "reports/core/ReportPicture.h"
#include "support/CaseNames.h"
#include "vb/Conversion.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

namespace rc = reports::core;
using reports_test::kProject;

// A small map picture: 300 x 200 pixels at 96 dpi, i.e. 225 x 150 points.
void writeBitmap(const std::string& path, QColor colour = QColor(200, 40, 40)) {
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(colour);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "BMP"));
}

const std::vector<std::string> kCoverColumns = {"JobId", "事業番号", "地区名", "等級名", "会社名", "作業経費",
                                                "観測年度", "観測期間From", "観測期間To"};

class CoverSheets : public reports_test::JobSheetFixture {
protected:
    void SetUp() override { openJob("地域図.json"); }
    std::string picture(const char* name) { return pf.path(std::string("A/bmp_data/") + name); }
    void addCover(const char* table, const std::vector<vb::Variant>& values) {
        pf.insertRows(dbPath, table, kCoverColumns, {values});
    }
    void addRoutes(const std::vector<vb::Variant>& routes, const std::string& project = kProject,
                   const std::string& job = "A") {
        std::vector<std::vector<vb::Variant>> rows;
        int group = 0;
        for (const vb::Variant& r : routes) rows.push_back({job, "0001-00" + std::to_string(++group % 10), project, r, group});
        pf.insertRows(dbPath, "EditData", {"JobId", "鎖部No", "事業番号", "路線番号", "GroupCount"}, rows);
    }
    // Fills the sheet without printing it (an output mode that ends with nothing).
    sheet::Worksheet& filled(int kind, const std::string& project = kProject) {
        rc::OutputResult r = rc::coverSheetOutput(spreadsheet, db, kind, project, context());
        EXPECT_TRUE(r.ok()) << r.message;
        return spreadsheet.app().ActiveSheet();
    }
};

struct KindCase {
    std::string name;
    int kind;
    std::string sheet;
    const char* picture;
    std::string anchor;
    double factor;
    std::vector<std::pair<std::string, std::string>> cells;
};

class CoverKinds : public CoverSheets, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CoverKinds, CellsAndThePictureOfTheKind) {
    const KindCase& c = GetParam();
    addCover("wShuboHyousi", {"A", kProject, "房総", "一等", "テスト測量", "100万円", "令和５年度", "2023/04/01", "2023/09/30"});
    addCover("wSeikahyouHyousi", {"A", kProject, "房総", "二等", "成果測量", "x", "令和６年度", "2024/04/01", ""});
    pf.insertRows(dbPath, "wSokuhouBessi", {"JobId", "事業番号", "地区名", "観測年度", "不動点名"},
                  {{"A", kProject, "房総", "０５", "BM不動1"}});
    pf.insertRows(dbPath, "wSeikahyouUra", {"JobId", "事業番号", "作業経費", "作業目的", "作業結果", "縮尺"},
                  {{"A", kProject, "120万円", "地盤沈下", "環閉合(12.345km) 3.2mm", "25000"}});
    addRoutes({"01234567", "02000001"});
    writeBitmap(picture(c.picture));
    sheet::Worksheet& ws = filled(c.kind);
    EXPECT_EQ(ws.Name(), c.sheet);
    EXPECT_EQ(ws.pageSetup.orientation, sheet::xlPortrait);
    EXPECT_EQ(ws.pageSetup.paperSize, sheet::xlPaperA4);
    for (const auto& [address, text] : c.cells) EXPECT_EQ(ws.range(address).Text(), text) << address;
    ASSERT_EQ(ws.shapes().size(), 1u);
    const sheet::Shape& p = ws.shapes()[0];
    EXPECT_EQ(sheet::cellAddress(p.row, p.col), c.anchor);
    EXPECT_NEAR(p.originalWidth, 225, 0.1);
    EXPECT_DOUBLE_EQ(p.width, p.originalWidth * c.factor);
    EXPECT_DOUBLE_EQ(p.height, p.originalHeight * c.factor);
    EXPECT_DOUBLE_EQ(p.brightness, 0.4);
    EXPECT_EQ(p.colorType, sheet::msoPictureBlackAndWhite);
    EXPECT_TRUE(notices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoverKinds,
    ::testing::Values(
        KindCase{"field_book_cover", 0, "手簿", "手簿表紙.bmp", "D19", 0.33,
                 {{"B3", "令和５年度"}, {"D5", "自　令和5年04月01日"}, {"D7", "至　令和5年09月30日"},
                  {"D9", "房総　　地区"}, {"E12", "（一等水準測量）"}, {"A48", "テスト測量"}, {"D52", "（234567)"},
                  {"E52", "（000001)"}, {"B14", "観　測　手　簿"}}},
        KindCase{"attachment", 1, "速報", "速報別紙.bmp", "B5", 0.67,
                 {{"A1", "房総"}, {"D1", "（０５年度観測）"}, {"C4", "BM不動1"}, {"D52", ""}}},
        // Kinds 0 and 2 fill the same cells from their own table; a blank period shows the label alone.
        KindCase{"results_cover", 2, "成果表略図", "成果表表紙.bmp", "D19", 0.33,
                 {{"B3", "令和６年度"}, {"D5", "自　令和6年04月01日"}, {"D7", "至　"}, {"E12", "（二等水準測量）"},
                  {"A48", "成果測量"}, {"D52", "（234567)"}, {"B14", "観　測　成　果　表"}}},
        KindCase{"route_map_back", 3, "成果表路線図", "成果表表紙裏.bmp", "B4", 0.74,
                 {{"H3", "１：25000"}, {"C54", "120万円"}, {"C55", "地盤沈下"}, {"C56", "環閉合(12.345km) 3.2mm"}}}),
    testsupport::ByNameMember{});

TEST(CoverEraDate, EraNameAndTheWholeEraYear) {
    struct Case {
        vb::Variant stored;
        std::string shown;
    };
    for (const Case& c : {Case{"2023/04/01", "令和5年04月01日"}, Case{"2019/05/01", "令和1年05月01日"},
                          Case{"2019/04/30", "平成31年04月30日"}, Case{"1989/01/07", "昭和64年01月07日"},
                          Case{"2141/12/31", "令和123年12月31日"},  // never cut to two digits
                          Case{" 2023/04/01 ", "令和5年04月01日"}, Case{"", ""}, Case{"   ", ""}, Case{vb::Null, ""}})
        EXPECT_EQ(rc::coverEraDate(c.stored), c.shown) << (c.stored.isNull() ? "Null" : vb::CStr(c.stored));
}

// The cover's period in every form of the stored-date table its 10 characters hold, printed
// and read back from the PDF: each the day it names, in the era's words (the era by the day, in
// the test's own reckoning), with the mark where more was stored; a text that names no day as
// stored.
TEST_F(CoverSheets, TheStoredDateTablePrintsAsItsDayInTheEraOnTheCover) {
    auto eraDay = [](const std::string& day) {  // "2005/04/01…" as "平成17年04月01日…"
        const int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
        const int ymd = y * 10000 + m * 100 + d;
        const std::string era = ymd >= 20190501 ? "令和" : ymd >= 19890108 ? "平成" : "昭和";
        const int first = ymd >= 20190501 ? 2019 : ymd >= 19890108 ? 1989 : 1926;
        return era + std::to_string(y - first + 1) + "年" + day.substr(5, 2) + "月" + day.substr(8, 2) + "日" +
               day.substr(10);
    };
    std::vector<std::pair<std::string, std::string>> cases = {{"未定", "未定"}};
    for (const date_forms::DateForm& f : date_forms::storedDateTable())
        if (QString::fromStdString(f.stored).size() <= 10) cases.push_back({f.stored, eraDay(f.day)});
    ASSERT_GE(cases.size(), 20u);
    pdfAnswer = pf.path("cover_dates.pdf");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [from, fromShown] = cases[i];
        const auto& [to, toShown] = cases[(i + 1) % cases.size()];
        SCOPED_TRACE(from + " / " + to);
        db.Execute("DELETE FROM wShuboHyousi");
        addCover("wShuboHyousi", {"A", kProject, "房総", "一等", "会社", "", "令和５年度", from, to});
        const rc::OutputResult r = rc::coverSheetOutput(spreadsheet, db, 0, kProject, context(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
        QString text = reports_test::pdfText(*pdfAnswer);
        if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        text.remove(' ').remove(QChar(0x3000));
        EXPECT_TRUE(text.contains(QString::fromStdString("自" + fromShown))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString("至" + toShown))) << text.toStdString();
    }
}

TEST_F(CoverSheets, NullsAndAThreeDigitEraYearOnTheCover) {
    addCover("wShuboHyousi", {"A", kProject, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "2141/04/01", vb::Null});
    sheet::Worksheet& ws = filled(0);
    EXPECT_EQ(ws.range("B3").Text(), " ");
    EXPECT_EQ(ws.range("D5").Text(), "自　令和123年04月01日");
    EXPECT_EQ(ws.range("D7").Text(), "至　");
    EXPECT_EQ(ws.range("D9").Text(), " 　　地区");
    EXPECT_EQ(ws.range("E12").Text(), "（水準測量）");
    EXPECT_EQ(ws.range("A48").Text(), " ");
    // No picture file: the sheet is made without one, and the operator is told.
    EXPECT_TRUE(ws.shapes().empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("bmp_data/手簿表紙.bmp"), std::string::npos) << notices[0];
}

TEST_F(CoverSheets, EveryRouteIsListedThreeToARowFromRow52) {
    addCover("wShuboHyousi", {"A", kProject, "房総", "一等", "会社", "", "令和５年度", "", ""});
    std::vector<vb::Variant> routes;
    for (int n = 18; n >= 1; --n) {  // stored out of order
        char r[16];
        std::snprintf(r, sizeof r, "01%06d", n);
        routes.push_back(std::string(r));
    }
    routes.push_back("7");   // shorter than three characters
    routes.push_back(vb::Null);
    routes.push_back("");
    routes.push_back("01000003");  // the same route again: listed once
    addRoutes(routes);
    addRoutes({"09999999"}, "1 0000000");     // another project
    addRoutes({"08888888"}, kProject, "B");   // another job
    db.Execute("UPDATE EditData SET DelFlg = -1 WHERE 路線番号 = '01000018'");  // deleted sections count
    sheet::Worksheet& ws = filled(0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"D52", "（000001)"}, {"E52", "（000002)"}, {"F52", "（000003)"}, {"D53", "（000004)"},
        {"F56", "（000015)"}, {"D57", "（000016)"}, {"E57", "（000017)"}, {"F57", "（000018)"}, {"D58", "（)"},
        {"E58", ""}};
    for (const auto& [address, text] : expected) EXPECT_EQ(ws.range(address).Text(), text) << address;
    EXPECT_EQ(rc::coverRouteCell(15), "F56");
    EXPECT_EQ(rc::coverRouteCell(16), "D57");
}

TEST_F(CoverSheets, ASecondRowAddsASecondPictureAndLeavesTheFirstAsItWas) {
    addCover("wShuboHyousi", {"A", kProject, "一", "一等", "会社", "", "令和５年度", "", ""});
    addCover("wShuboHyousi", {"A", kProject, "二", "一等", "会社", "", "令和６年度", "", ""});
    writeBitmap(picture("手簿表紙.bmp"));
    sheet::Worksheet& ws = filled(0);
    EXPECT_EQ(ws.range("B3").Text(), "令和６年度");  // the later row overwrites the cells
    ASSERT_EQ(ws.shapes().size(), 2u);
    for (const sheet::Shape& p : ws.shapes()) {
        EXPECT_EQ(sheet::cellAddress(p.row, p.col), "D19") << p.name;
        EXPECT_DOUBLE_EQ(p.width, p.originalWidth * 0.33) << p.name;  // each scaled once, none twice
        EXPECT_DOUBLE_EQ(p.height, p.originalHeight * 0.33) << p.name;
    }
    EXPECT_NE(ws.shapes()[0].name, ws.shapes()[1].name);
}

TEST_F(CoverSheets, OutputsThatEndInAMessageAndNoPage) {
    addCover("wShuboHyousi", {"A", kProject, "房総", "一等", "会社", "", "令和５年度", "2023/04/01", ""});
    pdfAnswer = pf.path("cover.pdf");
    // No row for the project: the message, and the spreadsheet is not touched.
    rc::OutputResult r = rc::coverSheetOutput(spreadsheet, db, 0, "1 0000000", context(rc::ModePdf));
    EXPECT_EQ(r.status, rc::OutputResult::Empty);
    EXPECT_EQ(r.message, "該当データは存在しません。");
    EXPECT_FALSE(spreadsheet.isOpen());
    // A picture file that is no picture: the application's message, no page.
    writeBitmap(picture("手簿表紙.bmp"));
    {
        QFile f(QString::fromStdString(picture("手簿表紙.bmp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a bitmap");
    }
    r = rc::coverSheetOutput(spreadsheet, db, 0, kProject, context(rc::ModePdf));
    EXPECT_EQ(r.status, rc::OutputResult::Failed);
    EXPECT_NE(r.message.find("Picture"), std::string::npos) << r.message;
    EXPECT_FALSE(spreadsheet.isOpen());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(*pdfAnswer)));
    // The route list cannot be read after the sheet was begun: failed, not a cover without routes.
    QFile::remove(QString::fromStdString(picture("手簿表紙.bmp")));
    db.Execute("DROP TABLE EditData");
    r = rc::coverSheetOutput(spreadsheet, db, 0, kProject, context(rc::ModePdf));
    EXPECT_EQ(r.status, rc::OutputResult::Failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(spreadsheet.isOpen());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(*pdfAnswer)));
    // A table that cannot be read: the first failure path.
    db.Execute("DROP TABLE wSokuhouBessi");
    r = rc::coverSheetOutput(spreadsheet, db, 1, kProject, context(rc::ModePdf));
    EXPECT_EQ(r.status, rc::OutputResult::Failed);
    EXPECT_FALSE(spreadsheet.isOpen());
    // A kind outside the list.
    EXPECT_EQ(rc::coverSheetOutput(spreadsheet, db, 4, kProject, context()).status, rc::OutputResult::Failed);
}

TEST_F(CoverSheets, PdfHoldsTheCoverTextsAndOnePicture) {
    addCover("wShuboHyousi", {"A", kProject, "房総", "一等", "テスト測量", "", "令和５年度", "2023/04/01", "2141/09/30"});
    std::vector<vb::Variant> routes;
    for (int n = 1; n <= 16; ++n) routes.push_back("01" + std::string(n < 10 ? "00000" : "0000") + std::to_string(n));
    addRoutes(routes);
    writeBitmap(picture("手簿表紙.bmp"));
    pdfAnswer = pf.path("cover.pdf");
    rc::OutputResult r = rc::coverSheetOutput(spreadsheet, db, 0, kProject, context(rc::ModePdf));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_FALSE(spreadsheet.isOpen());
    QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    // The layout's spacing differs from the cells' blanks: compare without any blank.
    auto squeezed = [](QString s) {
        s.removeIf([](QChar c) { return c.isSpace(); });
        return s;
    };
    const QString flat = squeezed(text);
    for (const char* t : {"令和５年度", "自令和5年04月01日", "至令和123年09月30日", "房総地区", "（一等水準測量）",
                          "観測手簿", "テスト測量", "（000001)", "（000015)", "（000016)", "観測期間", "観測路線"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QChar('\f')), 1);  // one page
    const QString images = QStandardPaths::findExecutable("pdfimages");
    if (images.isEmpty()) return;
    QProcess p;
    p.start(images, {"-list", QString::fromStdString(*pdfAnswer)});
    p.waitForFinished(20000);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 3);  // two heading lines and the map
}

}  // namespace
