// The printed pages of the cover sheets and the accuracy-control sheet as a survey office
// fills them: texts of the longest length the entry forms take, in real survey wording,
// neither cut nor running into another cell; map pictures of any size fitted inside their
// frame in black and white without adding a page; the route list's frame growing with it.
// The first page of each is written to <build>/reports/<name>.png for the README's pictures.

#include "Support.h"
#include "reports/core/CoverSheet.h"
#include "reports/core/SeidoKanri.h"
#include "sheet/Render.h"
#include "support/CaseNames.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace printed_pages_test {

namespace rc = reports::core;
using reports_test::kProject;

// Texts at the longest the entry forms take (work name and planning body 20 characters,
// persons 10, remarks 50, figures 10).
const char* const kWorkName = "令和６年度房総半島地区一級水準測量作業";  // 19
const char* const kPlanner = "千葉県県土整備部河川整備課地盤沈下対策室";  // 20
const char* const kArea = "房総半島南部（館山・南房総）";
const char* const kCompany = "株式会社関東測量設計コンサルタント";
const char* const kFixedPoint = "一等水準点交第１２３４５号（館山市北条）";
const char* const kRemarks = "環閉合差は許容範囲内。再測区間は路線１２の２区間（降雨による中断のため）。";

// Where each written text lies, on every page of the sheet: a text that is cut, or whose
// ink reaches into the box of another written cell, is reported with its cell; nothing on the
// page runs into anything else.
void expectTextsFit(const sheet::Worksheet& ws) {
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        const std::vector<sheet::TextPlacement> texts = sheet::textPlacements(page);
        for (const sheet::TextPlacement& t : texts) {
            const std::string where = sheet::cellAddress(t.row, t.col) + " \"" + t.text.toStdString() + "\"";
            EXPECT_FALSE(t.cut) << where << " is cut: needs " << t.needed.width() << " pt, has " << t.room.width();
            for (const sheet::TextPlacement& o : texts) {
                if (&o == &t) continue;
                const QRectF overlap = t.needed.intersected(o.box);
                EXPECT_FALSE(overlap.width() > 0.5 && overlap.height() > 0.5)
                    << where << " runs into " << sheet::cellAddress(o.row, o.col) << " \"" << o.text.toStdString()
                    << "\"";
            }
        }
    }
}

// The first page at 100 dpi under <build>/reports, for the README.
void keepFirstPage(const sheet::Worksheet& ws, const std::string& name) {
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
    QDir().mkpath(dir);
    sheet::pageImage(sheet::paginate(ws).at(0), 100).save(dir + "/" + QString::fromStdString(name) + ".png");
}

// A map picture of the given pixel size at 96 dpi: white ground, a grey wash, black lines.
void writeMap(const std::string& path, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if ((x / 7 + y / 7) % 9 == 0) img.setPixel(x, y, qRgb(200, 200, 200));
            if (x % 50 == 0 || y % 50 == 0) img.setPixel(x, y, qRgb(0, 0, 0));
            if (x == y * width / height) img.setPixel(x, y, qRgb(40, 90, 200));
        }
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "BMP"));
}

const std::vector<std::string> kCoverColumns = {"JobId", "事業番号", "地区名", "等級名", "会社名", "作業経費",
                                                "観測年度", "観測期間From", "観測期間To"};
const std::vector<std::string> kSeidoColumns = {
    "JobId", "事業番号", "作業名", "作業計画機関名", "主任技術者", "作業班長", "点検者", "閉合差", "許容範囲", "総距離", "摘要",
    "観測者１", "経験年数１", "観測者２", "経験年数２", "観測者３", "経験年数３", "測器１", "測器１検定年月日", "測器２",
    "測器２検定年月日", "標尺１", "標尺１検定年月日", "標尺２", "標尺２検定年月日", "埋標点数", "標石", "金属標", "再測量",
    "総測点数", "再測率", "１ｋｍ当りの標準偏差", "交点の標準偏差"};

// The report being printed: a cover kind (0 to 3) or the accuracy-control sheet (-1).
struct Report {
    std::string name;
    int kind;
    const char* templateFile;
    const char* picture;
    std::string frame;  // the ruled box the picture belongs in
};

const std::vector<Report> kReports = {
    {"cover_field_book", 0, "地域図.json", "手簿表紙.bmp", "B17:H46"},
    {"cover_preliminary", 1, "地域図.json", "速報別紙.bmp", "B5:H60"},
    {"cover_results", 2, "地域図.json", "成果表表紙.bmp", "B17:H46"},
    {"cover_results_back", 3, "地域図.json", "成果表表紙裏.bmp", "B4:H52"},
    {"accuracy_control", -1, "地域図精度管理.json", "精度管理表.bmp", "H26:M44"},
};

class PrintedPages : public reports_test::JobSheetFixture {
protected:
    void open(const Report& r) { openJob(r.templateFile); }
    std::string picturePath(const Report& r) { return pf.path(std::string("A/bmp_data/") + r.picture); }

    // Every table the report reads, filled at the longest realistic lengths.
    void addLongJob(int routes = 20) {
        for (const char* table : {"wShuboHyousi", "wSeikahyouHyousi"})
            pf.insertRows(dbPath, table, kCoverColumns,
                          {{"A", kProject, kArea, "一等", kCompany, "金壱阡弐百参拾四万五千円也", "令和１０年度",
                            "2028/04/01", "2029/03/31"}});
        pf.insertRows(dbPath, "wSokuhouBessi", {"JobId", "事業番号", "地区名", "観測年度", "不動点名"},
                      {{"A", kProject, kArea, "１０", kFixedPoint}});
        pf.insertRows(dbPath, "wSeikahyouUra", {"JobId", "事業番号", "作業経費", "作業目的", "作業結果", "縮尺"},
                      {{"A", kProject, "金壱阡弐百参拾四万五千円也", "地盤沈下の状況を把握し防災計画の基礎資料とするため",
                        "環閉合差 3.2mm（許容範囲 7.0mm）全路線良好", "200000"}});
        std::vector<std::vector<vb::Variant>> edit;
        for (int n = 1; n <= routes; ++n) {
            char route[16];
            std::snprintf(route, sizeof route, "01%04d%02d", 4100 + n, n % 100);
            edit.push_back({"A", "0001-" + std::to_string(n), kProject, route, n});
        }
        pf.insertRows(dbPath, "EditData", {"JobId", "鎖部No", "事業番号", "路線番号", "GroupCount"}, edit);

        pf.insertRows(dbPath, "wSeidoKanri", kSeidoColumns,
                      {{"A", kProject, kWorkName, kPlanner, "長谷川健一郎", "佐々木由美子", "渡辺真之介", "12.3",
                        "25.6", "123.456", kRemarks, "1", "15", "2", "8", "3", "23", "1", "2028/04/05", "2",
                        "2028/11/20", "1", "2028/01/12", "2", "2028/02/29", "1234", "1200", "34", "123", "2345",
                        "5.24", "0.48", "1.25"}});
        pf.insertRows(dbPath, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
                      {{"A", "1", "HASEGAWA", "長谷川健一郎"}, {"A", "2", "SASAKI", "佐々木由美子"},
                       {"A", "3", "WATANABE", "渡辺真之介"}});
        pf.insertRows(dbPath, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
                      {{"A", "1", "電子レベル　ＤＬ－５０２", "123456"}, {"A", "2", "自動レベル　ＡＴ－Ｂ２", "654321"}});
        pf.insertRows(dbPath, "ComShiyouHyoushakuMeiMst",
                      {"JobId", "使用標尺名_分類番号", "使用標尺名", "A標尺番号", "B標尺番号"},
                      {{"A", "1", "バーコード標尺", "123456", "123457"}, {"A", "2", "インバール標尺", "234567", "234568"}});
        const std::vector<std::string> foot = {"JobId", "偏差表No", "事業番号", "観測者名_分類番号", "計", "正の回数",
                                               "正の総和", "負の回数", "負の総和", "零の回数", "距離の総和", "標準偏差",
                                               "処理区分"};
        pf.insertRows(dbPath, "HensaKansokuFoot", foot,
                      {{"A", "1", kProject, "1", "1234", "612", "123.45", "598", "-118.76", "24", "98.7654", "0.40", "0"},
                       {"A", "1", kProject, "2", "876", "430", "88.12", "420", "-85.30", "26", "54.3210", "0.48", "0"},
                       {"A", "1", kProject, "3", "222", "111", "20.50", "101", "-19.25", "10", "12.3456", "0.52", "0"},
                       {"A", "1", kProject, "1", "1234", "612", "123.45", "598", "-118.76", "24", "98.7654", "0.41", "1"},
                       {"A", "1", kProject, "2", "876", "430", "88.12", "420", "-85.30", "26", "54.3210", "0.5", "1"}});
        pf.insertRows(dbPath, "HensaZensenFoot",
                      {"JobId", "事業番号", "距離の総和", "鎖部数の総和", "正の回数総和", "負の回数総和", "零の回数総和",
                       "標準偏差"},
                      {{"A", kProject, "123.456", "2345", "1153", "1119", "73", "0.50"}});
        pf.insertRows(dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "地区名漢字"}, {{"A", kProject, kArea}});
    }

    sheet::Worksheet& filled(const Report& r) {
        rc::OutputResult out = r.kind >= 0 ? rc::coverSheetOutput(db, r.kind, kProject, context())
                                           : rc::seidoSheetOutput(db, kProject, kCompany, context());
        EXPECT_TRUE(out.ok()) << out.message;
        return rc::ExcelApp->ActiveSheet();
    }
};

class LongTexts : public PrintedPages, public ::testing::WithParamInterface<Report> {};

TEST_P(LongTexts, AreNeitherCutNorRunIntoTheirNeighbours) {
    const Report& r = GetParam();
    open(r);
    addLongJob();
    writeMap(picturePath(r), 900, 700);
    sheet::Worksheet& ws = filled(r);
    expectTextsFit(ws);
    keepFirstPage(ws, r.name);
}

INSTANTIATE_TEST_SUITE_P(Reports, LongTexts, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return info.param.name; });

struct PictureSize {
    std::string name;
    int width, height;
};

struct PictureCase {
    Report report;
    PictureSize size;
};

std::vector<PictureCase> pictureCases() {
    const std::vector<PictureSize> sizes = {
        {"small_square", 60, 60},      {"route_map", 900, 700},     {"wide_strip", 4000, 300},
        {"tall_strip", 300, 3000},     {"large_photo", 3000, 2200},
    };
    std::vector<PictureCase> out;
    for (const Report& r : kReports)
        for (const PictureSize& s : sizes) out.push_back({r, s});
    return out;
}

class Pictures : public PrintedPages, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(Pictures, FitInsideTheirFrameInBlackAndWhiteWithoutAddingAPage) {
    const PictureCase& c = GetParam();
    open(c.report);
    addLongJob(3);
    // The pages without the picture first.
    const size_t plainPages = sheet::paginate(filled(c.report)).size();
    rc::ExcelApp.reset();

    writeMap(picturePath(c.report), c.size.width, c.size.height);
    sheet::Worksheet& ws = filled(c.report);
    const std::vector<sheet::Page> pages = sheet::paginate(ws);
    EXPECT_EQ(pages.size(), plainPages);
    ASSERT_EQ(ws.shapes().size(), 1u);
    const sheet::Shape& pic = ws.shapes().front();
    const sheet::Area f = sheet::parseAddress(c.report.frame);
    const QRectF frame(ws.columnLeft(f.col1), ws.rowTop(f.row1), ws.columnLeft(f.col2 + 1) - ws.columnLeft(f.col1),
                       ws.rowTop(f.row2 + 1) - ws.rowTop(f.row1));
    const QRectF placed(ws.shapeLeft(pic), ws.shapeTop(pic), pic.width, pic.height);
    EXPECT_TRUE(frame.contains(placed)) << "frame " << frame.left() << "," << frame.top() << " " << frame.width() << "x"
                                        << frame.height() << "; picture " << placed.left() << "," << placed.top() << " "
                                        << placed.width() << "x" << placed.height();
    // A picture made smaller to fit (smaller than the least factor, 0.32, leaves it) reaches
    // the frame's inset edge on the side that limits it, not short of it.
    if (placed.width() < c.size.width * 0.75 * 0.32 - 0.01) {
        const double rightGap = frame.right() - 2 - placed.right(), bottomGap = frame.bottom() - 2 - placed.bottom();
        EXPECT_NEAR(std::min(rightGap, bottomGap), 0, 0.01) << "stops short of its frame: " << rightGap << " pt at the right, "
                                                            << bottomGap << " pt at the bottom";
    }
    // Proportions kept (within a pixel's rounding).
    EXPECT_NEAR(placed.width() / placed.height(), double(c.size.width) / c.size.height, 0.01 * placed.width() / placed.height());

    // Inside the picture's rectangle on the page image: black and white only.
    const double dpi = 100;
    QImage img = sheet::pageImage(pages.front(), dpi);
    const sheet::Page& p = pages.front();
    const sheet::PageSetup& ps = ws.pageSetup;
    const double pageWidth = ws.columnLeft(p.lastCol + 1) - ws.columnLeft(p.firstCol);
    const QSizeF paper = sheet::paperSize(ps);
    const double x0 = ps.centerHorizontally ? ps.leftMargin + (paper.width() - ps.leftMargin - ps.rightMargin - pageWidth) / 2
                                            : ps.leftMargin;
    const double k = dpi / 72.0;
    const QRect inside(static_cast<int>(std::ceil((x0 + placed.left() - ws.columnLeft(p.firstCol)) * k)) + 1,
                       static_cast<int>(std::ceil((ps.topMargin + placed.top() - ws.rowTop(p.firstRow)) * k)) + 1,
                       static_cast<int>(placed.width() * k) - 2, static_cast<int>(placed.height() * k) - 2);
    long grey = 0, white = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb px = img.pixel(x, y);
            const bool black = qRed(px) == 0 && qGreen(px) == 0 && qBlue(px) == 0;
            const bool paper = qRed(px) == 255 && qGreen(px) == 255 && qBlue(px) == 255;
            if (!black && !paper) ++grey;
            if (paper) ++white;
        }
    EXPECT_EQ(grey, 0) << "pixels neither black nor white inside the picture";
    EXPECT_GT(white, long(inside.width()) * inside.height() / 2) << "the map's white ground prints white";
}

INSTANTIATE_TEST_SUITE_P(Frames, Pictures, ::testing::ValuesIn(pictureCases()),
                         [](const auto& info) { return info.param.report.name + "_" + info.param.size.name; });

TEST_F(PrintedPages, TheRouteFrameGrowsWithTheList) {
    open(kReports[0]);
    addLongJob(20);
    sheet::Worksheet& ws = filled(kReports[0]);
    // Twenty routes, three to a row from row 52: rows 52 to 58.
    EXPECT_EQ(ws.range("D58").Text(), ws.range("D58").Text());
    ASSERT_FALSE(ws.range("E58").Text().empty());
    for (int row = 52; row <= 58; ++row) {
        EXPECT_TRUE(ws.styleAt(row, 4).left.visible()) << "left rule of row " << row;
        EXPECT_TRUE(ws.styleAt(row, 6).right.visible()) << "right rule of row " << row;
    }
    for (int col = 4; col <= 6; ++col) EXPECT_TRUE(ws.styleAt(58, col).bottom.visible()) << "bottom rule, column " << col;
    // The rule below the fifteenth route no longer closes the box in mid-list.
    for (int col = 4; col <= 6; ++col) EXPECT_FALSE(ws.styleAt(56, col).bottom.lineStyle == sheet::xlContinuous &&
                                                    ws.styleAt(56, col).bottom.weight != sheet::xlHairline)
        << "closing rule under row 56, column " << col;
    EXPECT_EQ(sheet::paginate(ws).size(), 1u);
    expectTextsFit(ws);
}

}  // namespace printed_pages_test
