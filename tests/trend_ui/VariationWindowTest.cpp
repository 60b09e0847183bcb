// RAVOTREND offscreen: the continuous variation diagram wizard from the menu through steps
// A to E and its save, and the variation calculation book form from the choice of routes
// through the reversal, the labels, the save and the reopen.

#include "WindowFixture.h"
#include "support/GridKeys.h"
#include "trend/Program.h"
#include "trend/VariationForms.h"
#include "trend/fMain.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ravotrend;

class VariationFormsWindow : public trend_window_test::ProgramWindow {
protected:
    // Reports 1 and 2 of route 0001, the second beginning where the first ends.
    void addReports() {
        std::vector<std::vector<vb::Variant>> rows;
        auto row = [&](long order, const char* no, const char* bench, const char* date, const char* h,
                       const char* flag) {
            rows.push_back({order, "A", "P1", "0001    ", no, "0", bench, date ? vb::Variant(date) : vb::Null, h, h,
                            "1.0", flag});
        };
        row(1, "1", "A", "20240501", "10.0000", " ");
        row(2, "1", "B", "20240502", "10.5000", " ");
        row(3, "1", "C", nullptr, "11.0000", "-1");
        row(1, "2", "C", "20250601", "11.0010", " ");
        row(2, "2", "D", "20250602", "11.5010", " ");
        row(3, "2", "E", nullptr, "12.0010", "-1");
        pf.insertRows(db, "KansokuData",
                      {"SaveOrder", "JobId", "事業番号", "路線番号", "速報No", "DataKubun", "標石番号", "観測年月日",
                       "標高", "前回標高", "標高_前回標高", "速報EndDataFlg"},
                      rows);
    }
    // Two routes of observed results; the first ends with a route-end row.
    void addResults() {
        std::vector<std::vector<vb::Variant>> rows;
        auto row = [&](const char* route, long order, const char* bench, const char* h, const char* mean,
                       const char* flag, const char* date) {
            rows.push_back({"A", "P1", route, order, "0", "東京都", bench, h, mean, "10.0000", "1.0", flag, date,
                            "2019/06/01"});
        };
        row("0001    ", 1, "A", "10.0000", "0.5000", "", "20240510");
        row("0001    ", 2, "B", "", "0.2500", "", "20240612");
        row("0001    ", 3, "X", "", "", "-1", "20240612");
        row("0002    ", 1, "C", "", "0.1000", "", "20240701");
        row("0002    ", 2, "D", "", "", "-1", "20240702");
        pf.insertRows(db, "KansokuSeikaData",
                      {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "都道府県", "標石番号", "標高", "中数",
                       "前回標高", "変動量", "RosenEndDataFlg", "観測年月日", "前回観測日"},
                      rows);
    }
    long count(const std::string& sql) { return countOf(sql); }
    static std::vector<std::string> items(const ui::ListBox& l) { return variation::listItems(l); }
    static void choose(ui::ListBox& l, const std::string& item) {
        for (int i = 0; i < l.ListCount(); ++i)
            if (l.List(i) == item) return l.setListIndex(i);
        ADD_FAILURE() << "no item " << item;
    }
};

TEST_F(VariationFormsWindow, DiagramWizardStepsAThroughEAndSaves) {
    addReports();
    ASSERT_TRUE(ravotrend::Main());
    ASSERT_TRUE(forms::fMain->Command1[1].isEnabled());
    forms::fMain->Command1[1].click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmHeoduGuraph& f = *forms::frmHeoduGuraph;
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(f.Caption(), "連続変動図作成");
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理A");
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.Grid1.Rows(), 2);
    EXPECT_EQ(f.Grid1.TextMatrix(0, 3), "(1)-(2)");
    ASSERT_EQ(f.cmbJIgyoBango1.ListCount(), 1);

    // A header of another page brings the step's page back.
    f.SSTab1.setTab(4);
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理A");
    EXPECT_EQ(f.cmbJIgyoBango1.tabIndex(), 1);

    // Step A: a route of blanks only stays on A without a message.
    f.cmbJIgyoBango1.setText("P1");
    f.cmbJIgyoBango1_LostFocus();
    ASSERT_EQ(f.cmbRosenBango1.ListCount(), 1);
    f.cmbRosenBango1.setText("   ");
    f.CmdExeA1.click();
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理A");
    f.cmbRosenBango1.setText("0001");
    f.cmbRosenBango1_LostFocus();
    ASSERT_EQ(f.cmbSokuhouNo1.ListCount(), 2);
    f.cmbSokuhouNo1.setText("2");
    f.CmdExeA1.click();
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理B");
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    EXPECT_EQ(f.LstHendouzCode.ListCount(), 0);

    // Step C: both reports in order.
    f.CmdExeB3.click();
    EXPECT_EQ(f.SSTab1.Tab(), 2);
    EXPECT_EQ(f.lblSelectSokuhou.Caption(), "P1       ;0001    ;2  ");
    ASSERT_EQ(f.LstSokuhouNo1.ListCount(), 2);
    f.CmdExeC3.click();  // nothing selected: nothing moves
    EXPECT_EQ(f.LstSokuhouNo2.ListCount(), 0);
    f.LstSokuhouNo1.setListIndex(0);
    f.CmdExeC3.click();
    f.LstSokuhouNo1.setListIndex(0);
    f.CmdExeC3.click();
    EXPECT_EQ(items(f.LstSokuhouNo2),
              (std::vector<std::string>{"P1       ;0001    ;1  ", "P1       ;0001    ;2  "}));

    // Step D: the series, then B..D reversed.
    f.CmdExeC2.click();
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理D");
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(f.Grid1.TextMatrix(5, 1), "");  // the closing point has no date
    choose(f.LstHyousekiNo, "B");
    f.CmdExeD3.click();
    choose(f.LstHyousekiNo, "D");
    f.CmdExeD4.click();
    EXPECT_EQ(f.lblStartNo.Caption(), "B");
    f.CmdExeD5.click();
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "D", "C", "B", "E"}));
    EXPECT_EQ(f.Grid1.TextMatrix(2, 2), "11.5010");

    // Step E: the code of the step-A report, saved twice.
    f.CmdExeD2.click();
    EXPECT_EQ(f.lblHendouzCode.Caption(), "P1_______:0001____:__2");
    f.CmdExeE2.click();
    f.CmdExeE2.click();
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.lastMessage(), "完了しました");
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理E");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SokuhouRenzokuHendouGraph WHERE 変動図Code = 'P1_______:0001____:__2'"), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SokuhouRenzokuHendouGraph WHERE XOrder = 2 AND 標石番号 = 'D'"), 1);

    // Back from D goes to C; from B the saved code starts a new series.
    f.CmdExeE1.click();
    f.CmdExeD1.click();
    EXPECT_EQ(f.SSTab1.Tab(), 2);
    f.CmdExeC1.click();
    f.CmdExeB1.click();
    f.CmdExeA1.click();
    ASSERT_EQ(f.LstHendouzCode.ListCount(), 1);
    f.LstHendouzCode.setListIndex(0);
    f.CmdExeB4.click();
    EXPECT_EQ(f.SSTab1.Tab(), 3);
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "D", "C", "B", "C", "D", "E"}));

    // The file menu closes the form and the menu comes back.
    f.mnuExit.trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(forms::fMain.exists());
    EXPECT_TRUE(forms::fMain->isVisible());
    EXPECT_EQ(programEnds, 0);
}

TEST_F(VariationFormsWindow, BookFormBuildsReversesSavesAndReopens) {
    addResults();
    ASSERT_TRUE(ravotrend::Main());
    forms::fMain->Command1[2].click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fHKsnb& f = *forms::fHKsnb;
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(f.Caption(), "変動量計算簿・変動図");
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.Grid1.Cols(), 12);
    EXPECT_EQ(f.Grid1.ColWidth(11), 0);
    ASSERT_EQ(f.LstSokuhouNo1.ListCount(), 2);
    for (int i = 0; i < 2; ++i) {
        f.LstSokuhouNo1.setListIndex(0);
        f.CmdExeC3.click();
    }

    // A year typed without a month: a clear message, the grid stays empty.
    f.periodBoxes.txtNewYearFr.setText("2024");
    f.CmdExeC2.click();
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理B");
    EXPECT_NE(prompter.lastMessage().find("年と月"), std::string::npos) << prompter.lastMessage();
    EXPECT_EQ(f.LstHyousekiNo.ListCount(), 0);
    f.periodBoxes.txtNewYearFr.setText("");
    f.CmdExeD1.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);

    f.CmdExeC2.click();
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(f.Grid1.TextMatrix(3, 5), "10.5000");
    // Route 0002 does not join route 0001 (which ends at X) and has no known start height:
    // its heights stay blank, as every reader of the route walk leaves them.
    EXPECT_EQ(f.Grid1.TextMatrix(5, 5), "");
    EXPECT_EQ(f.Grid1.TextMatrix(7, 11), "-1");
    EXPECT_EQ(f.periodBoxes.txtNewYearFr.Text(), "2024");
    EXPECT_EQ(f.periodBoxes.txtNewMonFr.Text(), "05");
    EXPECT_EQ(f.periodBoxes.txtNewMonTo.Text(), "07");
    EXPECT_EQ(f.periodBoxes.txtOldYearTo.Text(), "2019");

    // The whole book reversed; the labels into the headers.
    choose(f.LstHyousekiNo, "A");
    f.CmdExeD3.click();
    choose(f.LstHyousekiNo, "D");
    f.CmdExeD4.click();
    f.CmdExeD5.click();
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_EQ(f.Grid1.TextMatrix(1, 11), "-1");
    EXPECT_EQ(f.Grid1.TextMatrix(6, 5), "-0.5000");
    f.txtKansokuNen.setText("令和6年");
    f.txtHeikinNen.setText("令和元年");
    f.cmdSetNen.click();
    EXPECT_EQ(f.Grid1.TextMatrix(0, 5), "新観測:令和6年");

    // Typing reaches the remark column only among these.
    f.Grid1.setRow(1);
    f.Grid1.setCol(8);
    int key = 'x';
    f.Grid1_KeyPress(key);
    f.Grid1.setCol(5);
    f.Grid1_KeyPress(key);
    EXPECT_EQ(f.Grid1.TextMatrix(1, 8), "x");
    EXPECT_EQ(f.grid.at(1, 8), "x");
    EXPECT_EQ(f.grid.at(1, 5), f.Grid1.TextMatrix(1, 5));

    // Step C: no number, then number 12.
    f.CmdExeD2.click();
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理C");
    f.CmdExeE2.click();
    EXPECT_EQ(prompter.lastMessage(), "変動図Noを入力してください。");
    EXPECT_EQ(prompter.messages().back().title, ui::appTitle());
    f.txtHksnbNo.setText("12");
    f.CmdExeE2.click();
    EXPECT_EQ(prompter.lastMessage(), "保存しました");
    EXPECT_EQ(items(f.LstHksnbNo), std::vector<std::string>{"12"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM HendokansokuboData WHERE 変動観測簿No = '12' AND RosenEndFlg = '-1'"
                    " AND SaveOrder = 1 AND 備考1 = 'x' AND 今回観測日付 = '令和6年'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KansokuKikan WHERE 変動観測簿No = '12' AND 新観測年月From = '202405'"), 1);

    // Reopened from the saved-data tab: the same book, at step B.
    const std::vector<std::vector<std::string>> before = f.grid.cells();
    f.txtHksnbNo.setText("");
    f.periodBoxes.txtNewYearFr.setText("");
    f.periodBoxes.txtNewMonFr.setText("");
    f.SSTab1.setTab(3);
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理C");
    f.LstHksnbNo.setListIndex(0);
    f.Command1.click();
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理B");
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    EXPECT_EQ(f.txtHksnbNo.Text(), "12");
    EXPECT_EQ(f.periodBoxes.txtNewYearFr.Text(), "2024");
    EXPECT_EQ(f.periodBoxes.txtNewMonFr.Text(), "05");
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"D", "C", "B", "A"}));
    for (int r = 1; r < static_cast<int>(before.size()); ++r)
        for (int c = 4; c <= 11; ++c)
            EXPECT_EQ(f.Grid1.TextMatrix(r, c), before[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                << r << "," << c;
    EXPECT_EQ(f.Grid1.TextMatrix(0, 6), "旧観測:令和元年");

    // Closing the window brings the menu back.
    f.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(forms::fMain.exists());
    EXPECT_TRUE(forms::fMain->isVisible());
    EXPECT_EQ(programEnds, 0);
}

// A survey without a previous survey: the book built at step B leaves the old period boxes
// empty (nothing moved them), and step C's 完了 saves it as built, without a refusal.
TEST_F(VariationFormsWindow, BookWithoutAPreviousSurveySavesAsBuilt) {
    std::vector<std::vector<vb::Variant>> rows;
    auto row = [&](long order, const char* bench, const char* h, const char* mean, const char* flag, const char* date) {
        rows.push_back({"A", "P1", "0001    ", order, "0", bench, h, mean, flag, date ? vb::Variant(date) : vb::Null});
    };
    row(1, "A", "10.0000", "0.5000", "", "20240510");
    row(2, "B", "", "0.2500", "", "20240612");
    row(3, "C", "", "", "-1", nullptr);
    pf.insertRows(db, "KansokuSeikaData",
                  {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "標高", "中数",
                   "RosenEndDataFlg", "観測年月日"},
                  rows);
    ASSERT_TRUE(ravotrend::Main());
    forms::fMain->Command1[2].click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fHKsnb& f = *forms::fHKsnb;
    ASSERT_EQ(f.LstSokuhouNo1.ListCount(), 1);
    f.LstSokuhouNo1.setListIndex(0);
    f.CmdExeC3.click();
    f.CmdExeC2.click();
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(f.periodBoxes.txtNewYearFr.Text(), "2024");
    for (const ui::TextBox* b : {&f.periodBoxes.txtOldYearFr, &f.periodBoxes.txtOldMonFr, &f.periodBoxes.txtOldYearTo,
                                 &f.periodBoxes.txtOldMonTo})
        EXPECT_EQ(b->Text(), "");
    f.CmdExeD2.click();
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理C");
    f.txtHksnbNo.setText("1");
    f.CmdExeE2.click();
    EXPECT_EQ(prompter.lastMessage(), "保存しました");
    EXPECT_EQ(count("SELECT COUNT(*) FROM HendokansokuboData WHERE 変動観測簿No = '1' AND 前回観測成果 IS NULL"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KansokuKikan WHERE 変動観測簿No = '1' AND 新観測年月From = '202405'"
                    " AND 旧観測年月From = ''"),
              1);
}

// Every key and chord in every cell of the book's grid: no cell takes a control character;
// the remark, prefecture and town columns take the pastes.
TEST_F(VariationFormsWindow, ChordsAndPastesLeaveNoControlCharacterInTheBookGrid) {
    addResults();
    ASSERT_TRUE(ravotrend::Main());
    forms::fMain->Command1[2].click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fHKsnb& f = *forms::fHKsnb;
    for (int i = 0; i < 2; ++i) {
        f.LstSokuhouNo1.setListIndex(0);
        f.CmdExeC3.click();
    }
    f.CmdExeC2.click();
    ASSERT_GT(f.Grid1.Rows(), 2);
    ravo::test::pressEveryChord(f.Grid1);
    EXPECT_EQ(ravo::test::cellsWithControlCharacters(f.Grid1), std::vector<std::string>{});
    EXPECT_EQ(f.Grid1.TextMatrix(1, trend::kcBiko).substr(f.Grid1.TextMatrix(1, trend::kcBiko).size() - 5), "7ab58");
    EXPECT_EQ(f.grid.at(1, trend::kcBiko), f.Grid1.TextMatrix(1, trend::kcBiko));
}

