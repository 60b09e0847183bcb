// The variation-correction computation form offscreen: its menu row, the project and route
// boxes, the checks, preview, print and PDF, and a build that fails.

#include "FormFixture.h"
#include "reports/Reports.h"
#include "reports/core/ReportOutput.h"
#include "shared/Common.h"
#include "sheet/Print.h"
#include "ui/ScriptedPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace hend_form_test {

// Drives the variation-correction form through its own widgets against a small job database. The
// fixture stores routes for two jobs and starts the program, and each test then opens the form
// from the menu and works its boxes and buttons. Results are read from shared fixture state: the
// prompter's messages, the recorded previews and prints, the open spreadsheet and the shared job
// database. Messages pile up in the prompter, so a test clears them before it checks the next
// step.
const char* const kProjectText = "1 4151015";

class HendForm : public reports_test::ReportFormsFixture {
protected:
    void SetUp() override {
        prepareProgram('C', "C,1", {}, {"rptHendoHoseiKeisan.json"});
        std::vector<reports_test::HendRow> rows;
        // 33 rows are three more than the 30 a page holds, so this route runs on to a second page
        // that starts with BM31.
        for (int k = 1; k <= 33; ++k) rows.push_back(reports_test::hendOrdinary(k));
        reports_test::insertHendRoute(db, rows, "C", kProjectText, "01234567", "2023/04/01");
        reports_test::insertHendRoute(db, {reports_test::hendOrdinary(1)}, "C", kProjectText, "01000002", "2023/04/01");
        reports_test::insertHendRoute(db, {reports_test::hendOrdinary(1)}, "C", "1 4151016", "02000001", "2023/04/01");
        // Belongs to job A while the program runs for job C, so its project must stay out of the
        // project box.
        reports_test::insertHendRoute(db, {reports_test::hendOrdinary(1)}, "A", "1 9999999", "09000001", "2023/04/01");
        reports::Main();
    }
    reports::frmHendHoseichiHyouPrint& open() {
        return openFrom(menu().cmdHendHoseichiHyouPrint, reports::forms::frmHendHoseichiHyouPrint);
    }
};

TEST_F(HendForm, MenuRowOpensTheFormWhoseBoxesOfferTheJobsProjectsAndRoutes) {
    ASSERT_TRUE(menu().cmdHendHoseichiHyouPrint.isEnabled());
    reports::frmHendHoseichiHyouPrint& f = open();
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(f.Caption(), "変動補正計算の印刷");
    EXPECT_EQ(f.lbl事業番号.Caption(), "事業番号");
    EXPECT_EQ(f.lbl路線番号.Caption(), "路線番号");
    std::vector<std::string> projects = items(f.cmb事業番号);
    // Sorted because the order in the box is not part of what is checked; the index is therefore
    // looked up below instead of assumed.
    std::sort(projects.begin(), projects.end());
    EXPECT_EQ(projects, (std::vector<std::string>{"1 4151015", "1 4151016"}));  // not another job's
    EXPECT_EQ(f.cmb路線番号.ListCount(), 0);
    // Choosing a project fills the routes anew.
    f.cmb事業番号.setListIndex(projects[0] == f.cmb事業番号.List(0) ? 0 : 1);
    std::vector<std::string> routes = items(f.cmb路線番号);
    std::sort(routes.begin(), routes.end());
    EXPECT_EQ(routes, (std::vector<std::string>{"01000002", "01234567"}));
    // Picks the opposite index to the first choice. Finding 02000001 alone shows that the earlier
    // project's two routes were removed, not added to.
    f.cmb事業番号.setListIndex(projects[0] == f.cmb事業番号.List(0) ? 1 : 0);
    EXPECT_EQ(items(f.cmb路線番号), std::vector<std::string>{"02000001"});
    // Enter moves from the project to the route and from there to the preview button.
    f.cmb事業番号.SetFocus();
    // Lets the focus change take effect before the key is sent.
    QApplication::processEvents();
    QTest::keyClick(&f.cmb事業番号, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.ActiveControl(), &f.cmb路線番号);
    QTest::keyClick(&f.cmb路線番号, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.ActiveControl(), &f.cmdPrvBtn);
    f.cmdClsBtn.click();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
}

TEST_F(HendForm, ChecksThenPreviewPrintAndPdf) {
    reports::frmHendHoseichiHyouPrint& f = open();
    struct Check {
        const char* project;
        const char* route;
        const char* message;
    };
    // Each case leaves one box empty and fills the other, so the message can only come from the
    // empty one.
    for (const Check& c : {Check{"", "01234567", "事業番号が未入力です。"}, Check{kProjectText, "", "路線番号が未入力です。"}}) {
        f.cmb事業番号.setText(c.project);
        f.cmb路線番号.setText(c.route);
        f.cmdPdf.click();
        EXPECT_EQ(prompter.lastMessage(), c.message);
        EXPECT_EQ(prompter.messages().back().title, "RAVOPRINT");
        EXPECT_FALSE(spreadsheet().isOpen());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Needed for the end of the test, where an empty message list must mean that preview,
        // print and PDF all ran without a message.
        prompter.clear();
    }
    f.cmb事業番号.setText(kProjectText);
    f.cmb路線番号.setText("01234567");
    f.cmdPrvBtn.click();
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet().isOpen());
    // A page takes 72 sheet rows and its first benchmark stands on row 11 of it, so BM31 is at 72
    // + 11 = 83 and its observed figures one row lower, at 84.
    EXPECT_EQ(spreadsheet().app().ActiveSheet().range("A83").Text(), "BM31");
    EXPECT_EQ(spreadsheet().app().ActiveSheet().range("C84").Text(), "31.1234");  // grade 1: four decimals
    f.cmdPrtBtn.click();
    EXPECT_EQ(service.printed.size(), 1u);
    // The preview left the spreadsheet open; printing must close it.
    EXPECT_FALSE(spreadsheet().isOpen());
    const std::string file = pf.path("hend.pdf");
    // The answer has to be in place before the click, which asks for the file name.
    prompter.answerFileDialog(file);
    f.cmdPdf.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(programEnds, 0);
}

TEST_F(HendForm, ABuildThatEndsEarlyIsToldAndNothingIsPrinted) {
    // Opened before the updates, since they go through Common::JobDb, which is closed again when
    // the form closes.
    reports::frmHendHoseichiHyouPrint& f = open();
    // A pair whose mean elapsed days come to 0.
    Common::JobDb.Execute("UPDATE KansokuSeikaDataHend SET 標石番号 = 'BM2F', 新_旧経過日数 = '0' WHERE SaveOrder = 2");
    // Rows 3 and 5 become the mean rows of the pair in rows 2 and 4. Both elapsed days are 0, so
    // their mean is (0 + 0) / 2 = 0 and the daily change would divide by it.
    Common::JobDb.Execute("UPDATE KansokuSeikaDataHend SET RosenEndDataFlg = '-2' WHERE SaveOrder IN (3, 5)");
    Common::JobDb.Execute("UPDATE KansokuSeikaDataHend SET 標石番号 = 'BM2B', 新_旧経過日数 = '0' WHERE SaveOrder = 4");
    f.cmb事業番号.setText(kProjectText);
    f.cmb路線番号.setText("01234567");
    f.cmdPrtBtn.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    // The title is the build routine's name, which tells a failed build from the form's own
    // checks, titled RAVOPRINT.
    EXPECT_EQ(prompter.messages()[0].title, "sub_CreateHendHoseiChiHyouRpt");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_TRUE(service.printed.empty());
    EXPECT_FALSE(spreadsheet().isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    prompter.clear();
    // A project and route without rows.
    f.cmb路線番号.setText("09999999");
    // Pressed again on the same form: a failed build must leave it usable, and an empty route gets
    // the no-data message, not a build error.
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "該当データは存在しません。");
    EXPECT_TRUE(service.printed.empty());
    EXPECT_EQ(programEnds, 0);
}

}  // namespace hend_form_test
