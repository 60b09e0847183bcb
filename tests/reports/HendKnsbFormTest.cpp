// The variation-book print forms offscreen: the menu rows, the book list and the kept minima,
// the check, preview, print and PDF of the book and its diagram, and a failing build that
// stops the run before anything is printed.

#include "FormFixture.h"
#include "reports/HendKnsbPrint.h"
#include "reports/core/ReportOutput.h"
#include "shared/Common.h"
#include "sheet/Print.h"
#include "ui/ScriptedPrompter.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <sqlite3.h>

#include <gtest/gtest.h>

namespace knsb_form_test {

class KnsbForm : public reports_test::ReportFormsFixture {
protected:
    void SetUp() override {
        prepareVariationBooks();
        reports::Main();
    }
};

TEST_F(KnsbForm, ObservedFormPrintsTheBookAndItsDiagramAndKeepsTheMinima) {
    ASSERT_TRUE(menu().cmdHendKnsbPrint.isEnabled());
    auto& f = openFrom(menu().cmdHendKnsbPrint, reports::forms::frmHendKnsbPrint);
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(f.Caption(), "変動量計算簿・変動図（観測）の印刷");
    EXPECT_EQ(items(f.cmb変動観測簿No), std::vector<std::string>{"01"});
    EXPECT_EQ(f.txtHendoMin.Text(), "0");
    EXPECT_EQ(f.txtHyokoMin.Text(), "0");
    // The key filter of the minimum boxes.
    f.txtHendoMin.setText("");
    f.txtHendoMin.SetFocus();
    QTest::keyClicks(&f.txtHendoMin, "-2a5x");
    EXPECT_EQ(f.txtHendoMin.Text(), "-25");
    // No book number: the message, nothing stored.
    f.cmdPdf.click();
    EXPECT_EQ(prompter.lastMessage(), "変動観測簿Noが未入力です。");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    prompter.clear();

    f.cmb変動観測簿No.setText("01 第1回");
    f.cmdPrtBtn.click();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(service.printed.size(), 2u);  // the book, then the diagram
    EXPECT_EQ(f.CurKnsbNo, "01");
    f.cmdPrvBtn.click();
    EXPECT_EQ(service.previews, 2);
    ASSERT_TRUE(spreadsheet().isOpen());
    EXPECT_EQ(spreadsheet().app().ActiveWorkbook().sheet("rptHendouzuGraph").chartObjectCount(), 2);
    const std::string file = pf.path("knsb.pdf");
    prompter.answerFileDialog(file);
    prompter.answerFileDialog(file);
    f.cmdPdf.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    f.cmdClsBtn.click();
    EXPECT_TRUE(menu().isVisible());
    auto& again = openFrom(menu().cmdHendKnsbPrint, reports::forms::frmHendKnsbPrint);
    EXPECT_EQ(again.txtHendoMin.Text(), "-25");
    EXPECT_EQ(programEnds, 0);
}

TEST_F(KnsbForm, AFailingBuildStopsTheRunWithItsMessage) {
    auto& f = openFrom(menu().cmdHendKnsbPrint, reports::forms::frmHendKnsbPrint);
    // The work table refuses the book's rows (from another connection, as a full disk or a
    // broken table would).
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse_book BEFORE INSERT ON \"HendKnsbRpt\" WHEN NEW.SaveOrder = 5 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    f.cmb変動観測簿No.setText("01");
    f.cmdPrtBtn.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "sub_CreateHendKansobo");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_TRUE(service.printed.empty());
    EXPECT_FALSE(spreadsheet().isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A book without a previous survey (blank previous heights, section values and variations,
// as the variation program saves it) with a route end: it prints, book and diagram, without
// a message.
TEST_F(KnsbForm, ABookWithoutPreviousValuesPrints) {
    auto& f = openFrom(menu().cmdHendKnsbPrint, reports::forms::frmHendKnsbPrint);
    Common::JobDb.Execute("UPDATE HendokansokuboData SET 前回観測成果 = NULL, 前回中数 = NULL, 変動量 = NULL");
    Common::JobDb.Execute("UPDATE HendokansokuboData SET RosenEndFlg = '-3' WHERE SaveOrder = 5");
    f.cmb変動観測簿No.setText("01");
    f.cmdPrtBtn.click();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(service.printed.size(), 2u);
}

TEST_F(KnsbForm, ResultsFormListsTheBooksOfTheChosenBasis) {
    auto& f = openFrom(menu().cmdSeikHKNSBPrint, reports::forms::frmSeikHKNSBPrint);
    EXPECT_EQ(f.Caption(), "変動量計算簿・変動図（成果）の印刷");
    EXPECT_TRUE(f.optHosei[0].Value());
    EXPECT_EQ(f.cmb変動観測簿No.ListCount(), 0);
    f.optHosei[1].setValue(true);
    EXPECT_EQ(items(f.cmb変動観測簿No), std::vector<std::string>{"7"});
    f.cmb変動観測簿No.setText("7");
    f.cmdPrtBtn.click();
    EXPECT_EQ(f.CurHoseiFlg, 1);
    EXPECT_EQ(service.printed.size(), 2u) << prompter.lastMessage();
}

}  // namespace knsb_form_test
