// The cover-sheet and accuracy-control forms offscreen: their menu rows, the kind options and
// project lists, the checks, preview, print and PDF with the job's picture, a missing
// picture, and a load that fails.

#include "FormFixture.h"
#include "reports/Reports.h"
#include "reports/core/ReportOutput.h"
#include "shared/Common.h"
#include "sheet/Print.h"
#include "ui/ScriptedPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace cover_form_test {

const char* const kProjectText = "1 4151015";

class CoverForms : public reports_test::ReportFormsFixture {
protected:
    void SetUp() override {
        prepareProgram('C', "C,1", {{pf.dir() + "RAVOHOME", pf.dir()}}, {"地域図.json", "地域図精度管理.json"});
        const std::vector<std::string> cover = {"JobId", "事業番号", "地区名", "等級名", "会社名", "作業経費", "観測年度",
                                                "観測期間From", "観測期間To"};
        pf.insertRows(db, "wShuboHyousi", cover,
                      {{"C", kProjectText, "房総", "一等", "会社", "", "令和５年度", "2023/04/01", ""},
                       {"C", "1 4151016", "房総", "一等", "会社", "", "令和５年度", "", ""},
                       {"A", "1 9999999", "他", "一等", "会社", "", "", "", ""}});
        pf.insertRows(db, "wSokuhouBessi", {"JobId", "事業番号", "地区名", "観測年度", "不動点名"},
                      {{"C", "1 4152000", "房総", "０５", "不動点"}});
        pf.insertRows(db, "wSeidoKanri", {"JobId", "事業番号", "作業名", "観測者１"},
                      {{"C", kProjectText, "房総地区水準測量", ""}, {"C", "1 4157000", "検測", ""}});
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.save(QString::fromStdString(pf.path("C/bmp_data/手簿表紙.bmp")), "BMP");
        reports::Main();
    }
    reports::frmTiikiRosen& openCovers() { return openFrom(menu().cmdTiikiRosen, reports::forms::frmTiikiRosen); }
    reports::frmSeidoKanri& openSeido() { return openFrom(menu().cmdSeiKan, reports::forms::frmSeidoKanri); }
};

TEST_F(CoverForms, KindOptionsRefillTheProjectListAndEachKindPrintsItsSheet) {
    ASSERT_TRUE(menu().cmdTiikiRosen.isEnabled());
    reports::frmTiikiRosen& f = openCovers();
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(f.Caption(), "観測地域図・路線図");
    EXPECT_EQ(f.optSentaku[3].Caption(), "観測路線図(観測成果表表紙裏)");
    EXPECT_TRUE(f.optSentaku[0].Value());
    EXPECT_EQ(items(f.cmb事業番号), (std::vector<std::string>{"1 4151015", "1 4151016"}));
    // No project chosen: the check's message, nothing output.
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "事業番号が選択されていません");
    EXPECT_TRUE(service.printed.empty());
    prompter.clear();
    // The field-book cover with its picture, printed.
    f.cmb事業番号.setListIndex(0);
    f.cmdPrtBtn.click();
    EXPECT_EQ(service.printed.size(), 1u);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_FALSE(spreadsheet().isOpen());
    // Another kind empties the list and its choice.
    f.optSentaku[1].setValue(true);
    EXPECT_EQ(items(f.cmb事業番号), std::vector<std::string>{"1 4152000"});
    EXPECT_EQ(f.cmb事業番号.Text(), "");
    f.cmdPdf.click();
    EXPECT_EQ(prompter.lastMessage(), "事業番号が選択されていません");
    prompter.clear();
    // The attachment has no picture file: told, then the sheet is made without it.
    f.cmb事業番号.setListIndex(0);
    f.cmdPrvBtn.click();
    EXPECT_EQ(service.previews, 1);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.lastMessage().find("速報別紙.bmp"), std::string::npos);
    ASSERT_TRUE(spreadsheet().isOpen());
    EXPECT_EQ(spreadsheet().app().ActiveSheet().Name(), "速報");
    EXPECT_EQ(spreadsheet().app().ActiveSheet().range("C4").Text(), "不動点");
    prompter.clear();
    // PDF of the field-book cover to a file.
    f.optSentaku[0].setValue(true);
    f.cmb事業番号.setText(kProjectText);
    const std::string file = pf.path("cover.pdf");
    prompter.answerFileDialog(file);
    f.cmdPdf.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_TRUE(prompter.messages().empty());
    // A project with no row of the kind.
    f.optSentaku[3].setValue(true);
    f.cmb事業番号.setText(kProjectText);
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "該当データは存在しません。");
    EXPECT_EQ(prompter.messages().back().title, "RAVOPRINT");
    EXPECT_EQ(service.printed.size(), 1u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    f.cmdClsBtn.click();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
    EXPECT_EQ(programEnds, 0);
}

TEST_F(CoverForms, ListFailureLoadFailureAndTheEnterKey) {
    reports::frmTiikiRosen& f = openCovers();
    // Enter in the project list moves on to the preview button.
    f.cmb事業番号.SetFocus();
    QApplication::processEvents();
    QTest::keyClick(&f.cmb事業番号, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.ActiveControl(), &f.cmdPrvBtn);
    // The kind's table cannot be read: its message, an empty list, the form stays.
    Common::JobDb.Execute("DROP TABLE wSeikahyouUra");
    f.optSentaku[3].setValue(true);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].icon, 0);
    EXPECT_EQ(f.cmb事業番号.ListCount(), 0);
    EXPECT_TRUE(f.isVisible());
    f.cmdClsBtn.click();
    prompter.clear();
    // A database that cannot be opened at the load: told, the form closes, the menu is back.
    const std::string saved = Common::DbPath;
    Common::DbPath = pf.path("no-such-folder/none.mdb");
    menu().cmdTiikiRosen.click();
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
    EXPECT_EQ(programEnds, 0);
    Common::DbPath = saved;
}

TEST_F(CoverForms, AccuracyControlFormChecksPrintsAndFails) {
    ASSERT_TRUE(menu().cmdSeiKan.isEnabled());
    reports::frmSeidoKanri& f = openSeido();
    EXPECT_EQ(f.Caption(), "精度管理表の印刷");
    EXPECT_EQ(items(f.cmb事業番号), (std::vector<std::string>{"1 4151015", "1 4157000"}));
    f.cmdPrvBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "事業番号が選択されていません");
    prompter.clear();
    f.cmb事業番号.setListIndex(1);
    f.cmdPrvBtn.click();
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet().isOpen());
    EXPECT_EQ(spreadsheet().app().ActiveSheet().range("E4").Text(), "本作業での検測");
    EXPECT_EQ(spreadsheet().app().ActiveSheet().range("E8").Text(), "テスト測量株式会社");
    prompter.clear();  // the missing picture's notice
    // The deviation table cannot be read: the output fails with its message and prints nothing.
    Common::JobDb.Execute("DROP TABLE HensaZensenFoot");
    f.cmdPrtBtn.click();
    EXPECT_TRUE(service.printed.empty());
    EXPECT_FALSE(spreadsheet().isOpen());
    ASSERT_FALSE(prompter.messages().empty());
    EXPECT_NE(prompter.lastMessage().find("HensaZensenFoot"), std::string::npos) << prompter.lastMessage();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    f.close();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
    prompter.clear();
    // A database that cannot be opened at the load: told, the form closes, the menu is back.
    const std::string saved = Common::DbPath;
    Common::DbPath = pf.path("no-such-folder/none.mdb");
    menu().cmdSeiKan.click();
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
    EXPECT_EQ(programEnds, 0);
    Common::DbPath = saved;
}

}  // namespace cover_form_test
