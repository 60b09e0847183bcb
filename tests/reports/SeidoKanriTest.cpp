// The accuracy-control sheet without a window: header cells, observers, instruments and rods
// packed into their rows, the whole line, the map picture, the texts of the experience years,
// check dates and survey kind, the PDF read back, and outputs that fail.

#include "DateForms.h"
#include "Support.h"
#include "mainframe/core/Comments.h"
#include "reports/core/SeidoKanri.h"
#include "support/CaseNames.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

namespace rc = reports::core;
using reports_test::kProject;

const std::vector<std::string> kSeidoColumns = {
    "JobId", "事業番号", "作業名", "作業計画機関名", "主任技術者", "作業班長", "点検者", "閉合差", "許容範囲", "総距離", "摘要",
    "観測者１", "経験年数１", "観測者２", "経験年数２", "観測者３", "経験年数３", "測器１", "測器１検定年月日", "測器２",
    "測器２検定年月日", "標尺１", "標尺１検定年月日", "標尺２", "標尺２検定年月日", "埋標点数", "標石", "金属標", "再測量",
    "総測点数", "再測率", "１ｋｍ当りの標準偏差", "交点の標準偏差"};

class SeidoSheet : public reports_test::JobSheetFixture {
protected:
    void SetUp() override { openJob("地域図精度管理.json"); }
    // A header whose observer slot 1 is free, observer 3 has no deviation row, instrument 1
    // has no deviation row, and both rods are set; the masters, deviations and area name of
    // job A, and rows of another job and project that must not show.
    void addJob() {
        pf.insertRows(dbPath, "wSeidoKanri", kSeidoColumns,
                      {{"A", kProject, "房総地区水準測量", "県土木部", "山田", "佐藤", "鈴木", "3.2", "7.0", "12.345", "良好",
                        "", "5", "2", "12", "3", "123", "1", "2022/04/05", "2", "2023/11/20", "1", "2021/01/02", "2",
                        "", "40", "30", "10", "3", "100", "3.00", "0.85", "1.2"}});
        pf.insertRows(dbPath, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
                      {{"A", "2", "SATO", "佐藤一郎"}, {"A", "3", "KATO", "加藤三郎"}, {"B", "2", "X", "別の人"}});
        // The instruments and rods as the main program's masters store them: the name padded
        // to its length, a blank and the numbers in one column (a name at its limit, one short).
        namespace mc = mainframe::core;
        mc::saveInstrument(db, "A", "1", "デジタルレベル長い名前ABCDEFG", "100001");
        mc::saveInstrument(db, "A", "2", "自動レベル", "200002");
        mc::saveRod(db, "A", "1", {"バーコード標尺一号A", "A-1", "B-1", "0.5", "-6", "10"});
        mc::saveRod(db, "A", "2", {"インバール", "A-2", "B-2", "0.5", "-6", "10"});
        const std::vector<std::string> foot = {"JobId", "偏差表No", "事業番号", "観測者名_分類番号", "計", "正の回数",
                                               "正の総和", "負の回数", "負の総和", "零の回数", "距離の総和", "標準偏差",
                                               "処理区分"};
        pf.insertRows(dbPath, "HensaKansokuFoot", foot,
                      {{"A", "1", kProject, "2", "24", "10", "12.5", "12", "-11.0", "2", "6.54321", "0.45", "0"},
                       {"A", "1", kProject, "2", "9", "4", "1.0", "5", "-2.0", "0", "1.5", "0.77", "1"},  // instrument 2
                       {"A", "1", "1 0000000", "3", "99", "1", "1", "1", "1", "1", "99", "9.99", "0"}});
        pf.insertRows(dbPath, "HensaZensenFoot",
                      {"JobId", "事業番号", "距離の総和", "鎖部数の総和", "正の回数総和", "負の回数総和", "零の回数総和",
                       "標準偏差"},
                      {{"A", kProject, "12.3456", "30", "14", "13", "3", "0.52"}});
        pf.insertRows(dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "地区名漢字"}, {{"A", kProject, "房総"}});
    }
    sheet::Worksheet& filled(const std::string& project = kProject) {
        rc::OutputResult r = rc::seidoSheetOutput(spreadsheet, db, project, "テスト測量株式会社", context());
        EXPECT_TRUE(r.ok()) << r.message;
        return spreadsheet.app().ActiveSheet();
    }
};

TEST_F(SeidoSheet, EveryBlockInItsRows) {
    addJob();
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    ASSERT_TRUE(img.save(QString::fromStdString(pf.path("A/bmp_data/精度管理表.bmp")), "BMP"));
    sheet::Worksheet& ws = filled(" 1 4151015 ");  // surrounding blanks are removed
    EXPECT_EQ(ws.Name(), "精度管理");
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"E3", "房総地区水準測量"}, {"I3", "房総"}, {"E4", "改測"}, {"E5", "県土木部"}, {"E8", "テスト測量株式会社"},
        {"E9", "主任技術者　山田　　作業班長　佐藤　　点検者　鈴木"}, {"E12", "3.2"}, {"G12", "7.0mm"},
        {"G13", "(12.345km)"}, {"I12", "良好"},
        // Experience lines stay bound to their slots.
        {"A17", "水準　5年"}, {"A19", "水準12年"}, {"A21", "水準123年"},
        // Observers packed: slot 2 in rows 16/17, slot 3 (no deviation row) in rows 18/19.
        {"A16", "佐藤一郎"}, {"C17", "6.543"}, {"E17", "24"}, {"G17", "0.45"}, {"I17", "10"}, {"J17", "12"},
        {"K17", "2"}, {"L17", "12.5"}, {"M17", "-11"}, {"A18", "加藤三郎"}, {"C19", ""}, {"E19", ""}, {"A20", ""},
        // Instruments: both listed; only the one with figures gets a block, from row 37.
        // The name without the number stored after it; a name at its limit whole.
        {"A26", "デジタルレベル長い名前ABCDEFG"}, {"D26", "100001"}, {"A28", "自動レベル"}, {"D28", "200002"},
        {"A27", "検定年月日：2022年04月05日"}, {"A29", "検定年月日：2023年11月20日"},
        {"A37", "自動レベル"}, {"D37", "200002"}, {"A39", "0.77"}, {"C39", "1.500"}, {"E39", "9"}, {"A41", ""},
        // Rods.
        {"A31", "バーコード標尺一号A"}, {"D31", "A-1"}, {"F31", "B-1"}, {"A33", "インバール"}, {"D33", "A-2"},
        {"A32", "検定年月日：2021年01月02日"}, {"A34", "検定年月日：年月日"},
        // Whole line.
        {"E7", "12.3456km"}, {"C12", "12.346"}, {"C23", "12.346"}, {"E23", "30"}, {"G23", "0.52"}, {"I23", "14"},
        {"J23", "13"}, {"K23", "3"},
        {"A45", "埋標点数：40点"}, {"A46", "標　石：30点"}, {"A47", "金属標：10点"}, {"A48", "再測率：3/100=3.00％"},
        {"A50", "標準偏差　ｍ0＝ 0.85mm/km"}, {"A51", "交点の標準偏差　Ｍi＝ 1.2"}};
    for (const auto& [address, text] : cells) EXPECT_EQ(ws.range(address).Text(), text) << address;
    ASSERT_EQ(ws.shapes().size(), 1u);
    const sheet::Shape& p = ws.shapes()[0];
    EXPECT_EQ(sheet::cellAddress(p.row, p.col), "H26");
    EXPECT_NEAR(p.originalWidth, 150, 0.1);
    EXPECT_DOUBLE_EQ(p.width, p.originalWidth * 0.5);
    EXPECT_DOUBLE_EQ(p.height, p.originalHeight * 0.5);
    EXPECT_DOUBLE_EQ(p.brightness, 0.4);
    EXPECT_EQ(p.colorType, sheet::msoPictureBlackAndWhite);
    EXPECT_TRUE(notices.empty());
}

TEST(SeidoTexts, ExperienceCheckDateAndSurveyKind) {
    struct Years {
        vb::Variant stored;
        std::string shown;
    };
    for (const Years& c : {Years{"5", "水準　5年"}, Years{"12", "水準12年"}, Years{"123", "水準123年"},
                           Years{"", "水準　　年"}, Years{vb::Null, "水準　　年"}, Years{" 7 ", "水準　7年"},
                           Years{"１５", "水準１５年"}})
        EXPECT_EQ(rc::seidoExperienceText(c.stored), c.shown);
    EXPECT_EQ(rc::seidoCheckDateText("2020/03/09"), "検定年月日：2020年03月09日");
    EXPECT_EQ(rc::seidoCheckDateText(""), "検定年月日：年月日");
    EXPECT_EQ(rc::seidoCheckDateText(vb::Null), "検定年月日：年月日");
    struct Kind {
        std::string project, kind;
    };
    for (const Kind& c : {Kind{"1 4151015", "改測"}, Kind{"1 4152015", "検測"}, Kind{"1 4153015", "特定"},
                          Kind{"1 4154015", "地盤沈下"}, Kind{"1 4157015", "本作業での検測"}, Kind{"1 4155015", ""},
                          Kind{"1 4156015", ""}, Kind{"1 4150015", ""}, Kind{"1 415X015", ""}, Kind{"1 415", ""}})
        EXPECT_EQ(rc::seidoSurveyKind(c.project), c.kind) << c.project;
}

TEST_F(SeidoSheet, MissingMastersAndFiguresLeaveTheTemplateCells) {
    // Every entry empty but the observer, instrument and rod slots, which name no master row.
    std::vector<vb::Variant> row(kSeidoColumns.size(), vb::Variant(""));
    row[0] = "A";
    row[1] = "1 4157999";
    row[2] = vb::Null;
    for (const char* slot : {"観測者２", "測器１", "標尺１"})
        row[std::find(kSeidoColumns.begin(), kSeidoColumns.end(), slot) - kSeidoColumns.begin()] = "9";
    pf.insertRows(dbPath, "wSeidoKanri", kSeidoColumns, {row});
    sheet::Worksheet& ws = filled("1 4157999");
    EXPECT_EQ(ws.range("E4").Text(), "本作業での検測");
    EXPECT_EQ(ws.range("E3").Text(), "");
    for (const char* address : {"A16", "A18", "A26", "A31", "A37", "E23", "I3"})
        EXPECT_EQ(ws.range(address).Text(), "") << address;
    EXPECT_EQ(ws.range("A23").Text(), "全線");  // the template's caption stays
    EXPECT_EQ(ws.range("E7").Text(), "");
    EXPECT_TRUE(ws.shapes().empty());
    ASSERT_EQ(notices.size(), 1u);  // no picture: told, and the sheet is made without it
    EXPECT_NE(notices[0].find("精度管理表.bmp"), std::string::npos);
}

// Row M: the check dates of the instruments and rods, typed into their 10 characters in every
// form of the stored-date table that fits them, print on paper as the day each names, in the
// sheet's year, month and day, with the mark where more was stored.
TEST_F(SeidoSheet, TheStoredDateTablePrintsAsItsDayInTheCheckDates) {
    addJob();
    std::vector<date_forms::DateForm> forms;
    for (const date_forms::DateForm& f : date_forms::storedDateTable())
        if (QString::fromStdString(f.stored).size() <= 10) forms.push_back(f);
    ASSERT_GE(forms.size(), 20u);
    auto sheetDay = [](const std::string& day) {  // "2005/04/01…" as "2005年04月01日…"
        return day.substr(0, 4) + "年" + day.substr(5, 2) + "月" + day.substr(8, 2) + "日" + day.substr(10);
    };
    pdfAnswer = pf.path("seido_dates.pdf");
    for (std::size_t i = 0; i < forms.size(); i += 4) {
        std::vector<date_forms::DateForm> four;
        for (std::size_t k = 0; k < 4; ++k) four.push_back(forms[(i + k) % forms.size()]);
        db.Execute("UPDATE wSeidoKanri SET 測器１検定年月日 = ?, 測器２検定年月日 = ?, 標尺１検定年月日 = ?, "
                   "標尺２検定年月日 = ?",
                   {vb::Variant(four[0].stored), vb::Variant(four[1].stored), vb::Variant(four[2].stored),
                    vb::Variant(four[3].stored)});
        const rc::OutputResult r = rc::seidoSheetOutput(spreadsheet, db, kProject, "", context(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
        QString text = reports_test::pdfText(*pdfAnswer);
        if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        text.remove(' ');
        for (const date_forms::DateForm& f : four)
            EXPECT_TRUE(text.contains(QString::fromStdString("検定年月日：" + sheetDay(f.day))))
                << f.stored << "\n" << text.toStdString();
    }
}

TEST_F(SeidoSheet, PdfReadBackAndFailedOutputs) {
    addJob();
    pdfAnswer = pf.path("seido.pdf");
    // Blanks alone pass the form's check but find no header.
    rc::OutputResult r = rc::seidoSheetOutput(spreadsheet, db, "   ", "", context(rc::ModePdf));
    EXPECT_EQ(r.status, rc::OutputResult::Empty);
    EXPECT_EQ(r.message, "該当データは存在しません。");
    EXPECT_FALSE(spreadsheet.isOpen());

    r = rc::seidoSheetOutput(spreadsheet, db, kProject, "テスト測量株式会社", context(rc::ModePdf));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_FALSE(spreadsheet.isOpen());
    QString text = reports_test::pdfText(*pdfAnswer);
    if (!text.isEmpty()) {
        for (const char* t : {"水準測量精度管理表", "房総地区水準測量", "テスト測量株式会社", "佐藤一郎", "水準123年",
                              "12.3456km", "検定年月日：2022年04月05日", "再測率：3/100=3.00％", "自動レベル"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
        EXPECT_EQ(text.count(QChar('\f')), 1);
    }
    QFile::remove(QString::fromStdString(*pdfAnswer));
    // A table that cannot be read once the sheet was begun: failed, nothing printed.
    db.Execute("DROP TABLE HensaZensenFoot");
    r = rc::seidoSheetOutput(spreadsheet, db, kProject, "", context(rc::ModePdf));
    EXPECT_EQ(r.status, rc::OutputResult::Failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(spreadsheet.isOpen());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(*pdfAnswer)));
    // No printer for the PDF output: the application's message.
    rc::SheetOutputContext ctx = context(rc::ModePdf);
    ctx.printerText.clear();
    db.Execute("CREATE TABLE HensaZensenFoot (JobId TEXT, 事業番号 TEXT)");
    r = rc::seidoSheetOutput(spreadsheet, db, kProject, "", ctx);
    EXPECT_EQ(r.status, rc::OutputResult::Failed);
    EXPECT_FALSE(spreadsheet.isOpen());
}

}  // namespace
