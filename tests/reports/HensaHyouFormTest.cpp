// The deviation-table forms offscreen: their menu rows, the chained lists and the switch to
// instruments, the checks, preview, print and PDF, and a build that fails.

#include "FormFixture.h"
#include "HensaFixture.h"
#include "reports/HensaHyouPrint.h"
#include "reports/core/ReportOutput.h"
#include "shared/Common.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace hensa_form_test {

using hensa_test::KansokuSet;
using hensa_test::kProject;
using V = std::vector<std::string>;

class HensaForms : public reports_test::ReportFormsFixture {
protected:
    void SetUp() override {
        prepareProgram('C', "C,1", {}, {"rptKansokuHensaHyou.json", "rptKansokuHensaHyou2.json", "rptHensaZensen.json"});
        dao::Database jobDb = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        // Observers 1 (tables 1 and 2) and 2 of the project; instrument 5 of a project that
        // has only instrument tables; another job's observer table and whole line.
        KansokuSet set;
        set.sections = 41;
        hensa_test::saveKansoku(jobDb, "C", set);
        set.tableNo = "2";
        set.sections = 3;
        hensa_test::saveKansoku(jobDb, "C", set);
        set.classNo = "2";
        hensa_test::saveKansoku(jobDb, "C", set);
        KansokuSet instrument;
        instrument.project = "1 4151016";
        instrument.kind = 1;
        instrument.classNo = "5";
        hensa_test::saveKansoku(jobDb, "C", instrument);
        KansokuSet other;
        other.project = "1 4159999";
        hensa_test::saveKansoku(jobDb, "A", other);
        hensa_test::saveZensen(jobDb, "C", 45);
        hensa_test::saveZensen(jobDb, "A", 2, "1 4159999");
        jobDb.Close();
        reports::Main();
    }
    reports::frmKansokushaHensahyouPrint& openKansoku() {
        return openFrom(menu().cmdKansokushaHensahyouPrint, reports::forms::frmKansokushaHensahyouPrint);
    }
    reports::frmZensenHensahyouPrint& openZensen() {
        return openFrom(menu().cmdZensenHensahyouPrint, reports::forms::frmZensenHensahyouPrint);
    }
    static void choose(ui::ComboBox& box, const std::string& item) {
        for (int i = 0; i < box.ListCount(); ++i)
            if (box.List(i) == item) return box.setListIndex(i);
        ADD_FAILURE() << "no item " << item;
    }
};

TEST_F(HensaForms, ListsChainAndTheInstrumentSwitchOffersTheInstrumentProjects) {
    ASSERT_TRUE(menu().cmdKansokushaHensahyouPrint.isEnabled());
    reports::frmKansokushaHensahyouPrint& f = openKansoku();
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(f.Caption(), "観測者毎の標準偏差の印刷");
    EXPECT_EQ(f.lbl観測者分類番号.Caption(), "分類番号");
    EXPECT_EQ(f.lblNo.Caption(), "Ｎｏ.");
    EXPECT_EQ(f.chkSokuki.Caption(), "測　器");
    EXPECT_EQ(f.templateName(), "rptKansokuHensaHyou");
    EXPECT_EQ(items(f.cmb事業番号), V{kProject});  // not another job's
    EXPECT_EQ(f.cmb観測者名_分類番号.ListCount(), 0);
    choose(f.cmb事業番号, kProject);
    std::vector<std::string> classes = items(f.cmb観測者名_分類番号);
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (V{"1", "2"}));
    choose(f.cmb観測者名_分類番号, "1");
    EXPECT_EQ(items(f.cmb偏差表No), (V{"1", "2"}));
    choose(f.cmb偏差表No, "1");
    // Another project: the classification numbers anew, the table number stays until a
    // classification number is chosen again.
    f.cmb事業番号.AddItem("1 4151099");
    choose(f.cmb事業番号, "1 4151099");
    EXPECT_EQ(f.cmb観測者名_分類番号.ListCount(), 0);
    EXPECT_EQ(f.cmb偏差表No.Text(), "1");
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "観測者名分類番号が未入力です。");
    prompter.clear();
    choose(f.cmb事業番号, kProject);
    choose(f.cmb観測者名_分類番号, "1");
    choose(f.cmb偏差表No, "1");
    // Enter moves through the three lists to the preview button.
    f.cmb事業番号.SetFocus();
    QApplication::processEvents();
    for (QWidget* next : std::initializer_list<QWidget*>{&f.cmb観測者名_分類番号, &f.cmb偏差表No, &f.cmdPrvBtn}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(f.ActiveControl(), next);
    }
    // The switch: the choice starts anew and the project list offers the instrument tables'
    // projects, so a project with only instrument tables can be chosen.
    f.chkSokuki.setValue(ui::vbChecked);
    EXPECT_EQ(f.processingKind(), 1);
    EXPECT_EQ(f.templateName(), "rptKansokuHensaHyou2");
    EXPECT_EQ(f.cmb事業番号.Text(), "");
    EXPECT_EQ(f.cmb観測者名_分類番号.ListCount(), 0);
    EXPECT_EQ(f.cmb偏差表No.ListCount(), 0);
    f.cmdPrvBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "事業番号が未入力です。");
    EXPECT_EQ(items(f.cmb事業番号), V{"1 4151016"});
    choose(f.cmb事業番号, "1 4151016");
    EXPECT_EQ(items(f.cmb観測者名_分類番号), V{"5"});
    f.cmdClsBtn.click();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
}

TEST_F(HensaForms, ChecksInOrderThenPreviewPrintAndPdf) {
    reports::frmKansokushaHensahyouPrint& f = openKansoku();
    struct Check {
        const char* project;
        const char* classNo;
        const char* tableNo;
        const char* message;
    };
    for (const Check& c : {Check{"", "1", "1", "事業番号が未入力です。"}, Check{kProject, "", "1", "観測者名分類番号が未入力です。"},
                           Check{kProject, "1", "", "偏差表Noが未入力です。"}}) {
        f.cmb事業番号.setText(c.project);
        f.cmb観測者名_分類番号.setText(c.classNo);
        f.cmb偏差表No.setText(c.tableNo);
        f.cmdPdf.click();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.lastMessage(), c.message);
        EXPECT_EQ(prompter.messages().back().title, "RAVOPRINT");
        EXPECT_FALSE(spreadsheet().isOpen());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        prompter.clear();
    }
    f.cmb事業番号.setText(kProject);
    f.cmb観測者名_分類番号.setText("1");
    f.cmb偏差表No.setText("1");
    f.cmdPrvBtn.click();
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet().isOpen());
    sheet::Worksheet& ws = spreadsheet().app().ActiveSheet();
    EXPECT_EQ(ws.range("H65").Text(), "Page  2");
    EXPECT_EQ(ws.range("A76").Text(), "41");
    EXPECT_EQ(ws.range("D12").Text(), "0.2");  // grade 1: tenths of a millimetre
    f.cmdPrtBtn.click();
    EXPECT_EQ(service.printed.size(), 1u);
    EXPECT_FALSE(spreadsheet().isOpen());
    // A table number that has no table.
    f.cmb偏差表No.setText("9");
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "該当データは存在しません。");
    EXPECT_EQ(service.printed.size(), 1u);
    prompter.clear();
    f.cmb偏差表No.setText("2");
    const std::string file = pf.path("kansoku.pdf");
    prompter.answerFileDialog(file);
    f.cmdPdf.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(programEnds, 0);
}

TEST_F(HensaForms, ABuildThatFailsIsToldWithTheBuildersNameAndNothingIsPrinted) {
    reports::frmKansokushaHensahyouPrint& f = openKansoku();
    // A last date an older job holds in a wider column, no date and too long for the head row.
    Common::JobDb.Execute("ALTER TABLE HensaKansokuHead ALTER COLUMN 至観測年月日 TEXT(255)");
    Common::JobDb.Execute("UPDATE HensaKansokuHead SET 至観測年月日 = '2023年4月上旬の観測' WHERE 偏差表No = '2'");
    f.cmb事業番号.setText(kProject);
    f.cmb観測者名_分類番号.setText("1");
    f.cmb偏差表No.setText("2");
    f.cmdPrtBtn.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "CreateKansokushaHeadRpt");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_TRUE(service.printed.empty());
    EXPECT_FALSE(spreadsheet().isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(programEnds, 0);
}

TEST_F(HensaForms, WholeLineFormOffersTheJobsProjectsChecksAndPrints) {
    ASSERT_TRUE(menu().cmdZensenHensahyouPrint.isEnabled());
    reports::frmZensenHensahyouPrint& f = openZensen();
    EXPECT_EQ(f.Caption(), "全線の標準偏差の印刷");
    EXPECT_EQ(f.lbl事業番号.Caption(), "事業番号");
    EXPECT_EQ(items(f.cmb事業番号), V{kProject});  // another job's project is not offered
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "事業番号が未入力です。");
    prompter.clear();
    choose(f.cmb事業番号, kProject);
    EXPECT_EQ(f.cmb事業番号.Text(), kProject);
    f.cmdPrvBtn.click();
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet().isOpen());
    sheet::Worksheet& ws = spreadsheet().app().ActiveSheet();
    EXPECT_EQ(ws.range("A48").Text(), "計");   // page 1's totals on page 1
    EXPECT_EQ(ws.range("A54").Text(), "水準点番号");  // page 2's head as the template has it
    EXPECT_EQ(ws.range("A56").Text(), "BM41");
    const std::string file = pf.path("zensen.pdf");
    prompter.answerFileDialog(file);
    f.cmdPdf.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_TRUE(prompter.messages().empty());
    // A failing build: told with its name, nothing printed.
    Common::JobDb.Execute("UPDATE HensaZensenFoot SET UUperSの総和 = ?", {std::string(250, '9')});
    f.cmdPrtBtn.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "sub_CreateZensenFootRpt");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_TRUE(service.printed.empty());
    f.cmdClsBtn.click();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_EQ(programEnds, 0);
}

}  // namespace hensa_form_test
