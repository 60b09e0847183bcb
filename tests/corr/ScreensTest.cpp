// RAVOCORR offscreen: the variation correction screen (load, compute to the reference date,
// typed corrections, save, reopen with the question about typed values) and the
// single-route closure correction screen (lists, buttons, keys, compute, save, reopen, resize).

#include "WindowFixture.h"
#include "corr/Forms.h"
#include "shared/Common.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace corr_screens {

using namespace ravocorr;
using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

class Screens : public corr_test::ProgramWindows {
protected:
    void SetUp() override {
        ProgramWindows::SetUp();
        // A variation route P, N (new since the previous survey), Q, E.
        results({{"H-1", 11, "P", vb::Null, vb::Null, "1.0000", "20040401", "20030401", "2.5000", "  "},
                 {"H-1", 12, "N", vb::Null, vb::Null, "1.5010", "20040412", vb::Null, vb::Null, "  "},
                 {"H-1", 13, "Q", vb::Null, vb::Null, "0.5000", "20040420", "2003/04/20", "0.4990", "  "},
                 {"H-1", 14, "E", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "-1"},
                 // A closure route A, B, C: known heights at A and C, 1 km apart each.
                 {"T-1", 1, "A", "1000", "10.0000", "1.0000", vb::Null, vb::Null, vb::Null, "  "},
                 {"T-1", 2, "B", "1000", vb::Null, "1.0000", vb::Null, vb::Null, vb::Null, "  "},
                 {"T-1", 3, "C", vb::Null, "12.0012", vb::Null, vb::Null, vb::Null, vb::Null, "-1"}});
    }
    // Keys typed into cell (r, c), optionally ended with Enter.
    template <class Form>
    static void type(Form& f, int r, int c, const std::string& keys, bool enter = false) {
        f.Grid1.setRow(r);
        f.Grid1.setCol(c);
        for (char ch : keys) {
            int k = ch == '\b' ? 8 : static_cast<unsigned char>(ch);
            f.Grid1_KeyPress(k);
        }
        if (enter) {
            int k = 13;
            f.Grid1_KeyPress(k);
        }
    }
};

namespace h = corr::core::hend;
namespace t = corr::core::tanrosen;

TEST_F(Screens, VariationScreenComputesSavesAndKeepsTypedCorrectionsOnReopen) {
    openMenu();
    EXPECT_TRUE(forms::SeikMenu->Command4.isEnabled());
    EXPECT_TRUE(forms::SeikMenu->Command6.isEnabled());  // the variation calculation book
    forms::SeikMenu->Command4.click();
    ASSERT_TRUE(forms::fHHsei->isVisible());
    EXPECT_FALSE(forms::SeikMenu.exists() && forms::SeikMenu->isVisible());
    fHHsei& f = *forms::fHHsei;
    EXPECT_EQ(f.Caption(), "変動補正計算");
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    EXPECT_EQ(f.cmbJIgyoBango2.ListCount(), 0);
    // Nothing opened: the save does nothing and says nothing.
    f.mitem[1].trigger();
    EXPECT_TRUE(prompter.messages().empty());

    f.txtKijunbi.setText("2005/04/01");
    chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "H-1");
    f.CmdHendDataOpen.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.lblRosenbango.Caption(), "H-1     ");
    // The section before the new point holds the combined section's correction too.
    EXPECT_EQ(column(f.Grid1, h::CORR), (Texts{"", "0.0010", "0.0010", "", "", "0.0009", ""}));
    EXPECT_EQ(f.Grid1.TextMatrix(2, h::NEW_DATE), "2004/04/07");  // the new point's mean date

    // Opened from the results, the height differences take no keys; a correction ended with
    // Enter gives its result; remarks take keys.
    type(f, 6, h::NEW_DIFF, "9");
    EXPECT_EQ(f.Grid1.TextMatrix(6, h::NEW_DIFF), "0.5000");
    type(f, 6, h::CORR, "\b1", true);
    EXPECT_EQ(f.Grid1.TextMatrix(6, h::CORR), "0.0001");
    EXPECT_EQ(f.Grid1.TextMatrix(6, h::REF_DIFF), "0.5001");
    type(f, 1, h::REMARK, "ok");

    // The picture takes the route number without its blanks.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(pf.path("map_app"))));
    QFile temp(QString::fromStdString(pf.path("map_app/temp.bmp")));
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.write("BM");
    temp.close();
    f.cmdMap.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pf.path("A/bmp_data/成果表変動補正H-1.bmp"))));

    prompter.clear();
    f.mitem[1].trigger();
    EXPECT_EQ(messages(), Texts{"保存しました"});
    EXPECT_EQ(rows("SELECT SaveOrder, 標石番号, 基準観測日, 変動補正量, 変動補正結果, 備考1, 新設点Flg"
                   " FROM KansokuSeikaDataHend ORDER BY SaveOrder"),
              (Rows{{"11", "P", "2005/04/01", "0.0010", "2.5020", "ok", "<Null>"},
                    {"12", "N", "2005/04/01", "<Null>", "<Null>", "<Null>", "-1"},
                    {"13", "Q", "2005/04/01", "0.0001", "0.5001", "<Null>", "<Null>"},
                    {"14", "E", "2005/04/01", "<Null>", "<Null>", "<Null>", "<Null>"}}));

    // Shown again, the screen lists the saved route on tab 2. The reopen finds the typed
    // correction and asks: kept.
    f.mitem[2].trigger();
    forms::SeikMenu->Command4.click();
    fHHsei& g = *forms::fHHsei;
    EXPECT_EQ(g.txtKijunbi.Text(), "");
    chooseRoute(g.cmbJIgyoBango2, g.cmbRosenBango2, "H-1");
    prompter.clear();
    prompter.answerMsgBox(ui::vbYes);
    g.CmdHendReOpen.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].text.find("保存された値を残しますか"), std::string::npos);
    EXPECT_EQ(g.txtKijunbi.Text(), "2005/04/01");
    EXPECT_EQ(g.Grid1.TextMatrix(6, h::CORR), "0.0001");
    EXPECT_EQ(g.Grid1.TextMatrix(6, h::REF_DIFF), "0.5001");
    EXPECT_EQ(g.Grid1.TextMatrix(1, h::REMARK), "ok");
    // Reopened, the height differences take keys; "設定" computes with them and replaces
    // the typed correction.
    type(g, 6, h::NEW_DIFF, "\b\b\b\b\b\b0.6000");
    g.CmdSettei.click();
    EXPECT_EQ(g.Grid1.TextMatrix(6, h::CHANGE), "0.1010");
    EXPECT_NE(g.Grid1.TextMatrix(6, h::CORR), "0.0001");

    // Answered "No", the reopen shows the computed correction.
    prompter.clear();
    prompter.answerMsgBox(ui::vbNo);
    g.CmdHendReOpen.click();
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(g.Grid1.TextMatrix(6, h::CORR), "0.0009");
    EXPECT_EQ(g.Grid1.TextMatrix(6, h::REF_DIFF), "0.5009");

    // Clear empties the grid and the route; a save then does nothing and the table stays.
    prompter.clear();
    g.mitem[0].trigger();
    EXPECT_EQ(g.lblRosenbango.Caption(), "");
    EXPECT_EQ(g.Grid1.Rows(), 2);
    g.mitem[1].trigger();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM KansokuSeikaDataHend"), (Rows{{"4"}}));
}

// A correction typed over the combined section P → N (new) → Q, on either of its rows (the
// interval below P or N's own row) and ended with Enter: both rows show it and the combined
// section's difference at the reference date, 1.0000 + 1.5010 = 2.5010 plus the correction.
TEST_F(Screens, VariationCorrectionTypedOnEitherRowOfTheCombinedSectionShowsOnBoth) {
    openMenu();
    forms::SeikMenu->Command4.click();
    fHHsei& f = *forms::fHHsei;
    f.txtKijunbi.setText("2005/04/01");
    chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "H-1");
    f.CmdHendDataOpen.click();
    ASSERT_EQ(f.Grid1.TextMatrix(3, h::BM), "N");
    ASSERT_EQ(f.Grid1.TextMatrix(2, h::CORR) + " " + f.Grid1.TextMatrix(3, h::CORR), "0.0010 0.0010");
    struct Typed {
        int row;
        const char* keys;
        const char* shown;  // "correction/difference" of row 2, then of row 3
    };
    for (const Typed& t : {Typed{2, "\b\b\b\b\b\b-0.0006", "-0.0006/2.5004 -0.0006/2.5004"},
                           Typed{3, "\b\b\b\b\b\b\b-0.0007", "-0.0007/2.5003 -0.0007/2.5003"}}) {
        SCOPED_TRACE(t.row);
        type(f, t.row, h::CORR, t.keys, true);
        EXPECT_EQ(f.Grid1.TextMatrix(2, h::CORR) + "/" + f.Grid1.TextMatrix(2, h::REF_DIFF) + " " +
                      f.Grid1.TextMatrix(3, h::CORR) + "/" + f.Grid1.TextMatrix(3, h::REF_DIFF),
                  t.shown);
        // The window shows what the screen keeps for the save.
        for (int r = 1; r < f.Grid1.Rows(); ++r)
            for (int c : {h::CORR, h::REF_DIFF}) EXPECT_EQ(f.Grid1.TextMatrix(r, c), f.grid.at(r, c)) << r << "," << c;
    }
}

// A pair new since the previous survey at a route's end (1109 → 1111F, 1109 → 1111B) and a
// route whose first section is new: the new pair has no section of the previous survey, so no
// day counts, on the screen, in the stored table and after a reopen; the new first section has
// no days from the previous survey but counts its days to the reference date from its new date
// (−1990), and the section the previous survey had keeps its own (3652 days, −1990).
TEST_F(Screens, VariationDayCountsOfRecordsWithoutAPreviousDate) {
    results({{"H-2", 11, "1108", vb::Null, vb::Null, "0.1000", "20261001", "2016/10/01", "0.1000", "  "},
             {"H-2", 12, "1109", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "  "},
             {"H-2", 13, "1109", vb::Null, vb::Null, "0.5000", "20261001", vb::Null, vb::Null, "  "},
             {"H-2", 14, "1111F", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "-3"},
             {"H-2", 15, "1109", vb::Null, vb::Null, "0.5004", "20261001", vb::Null, vb::Null, "  "},
             {"H-2", 16, "1111B", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "-1"},
             {"H-3", 1, "2001", vb::Null, vb::Null, "0.3000", "20261001", vb::Null, vb::Null, "  "},
             {"H-3", 2, "2002", vb::Null, vb::Null, "0.2000", "20261001", "2016/10/01", "0.2010", "  "},
             {"H-3", 3, "2003", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "-1"}});
    // Each benchmark row's "benchmark previous-date 新－旧/基－新".
    auto days = [](fHHsei& f) {
        std::vector<std::string> out;
        for (int r = 1; r < f.Grid1.Rows(); r += 2)
            out.push_back(f.Grid1.TextMatrix(r, h::BM) + " " + f.Grid1.TextMatrix(r, h::OLD_DATE) + " " +
                          f.Grid1.TextMatrix(r, h::DAYS_OLD_NEW) + "/" + f.Grid1.TextMatrix(r, h::DAYS_NEW_REF));
        return out;
    };
    struct RouteDays {
        const char* route;
        Texts shown;
        Rows stored;
    };
    for (const RouteDays& c :
         {RouteDays{"H-2",
                    {"1108 2016/10/01 3652/-1990", "1109  /", "1109  /", "1111F  /", "1109  /", "1111B  /"},
                    {{"1108", "3652", "-1990"},
                     {"1109", "<Null>", "<Null>"},
                     {"1109", "<Null>", "<Null>"},
                     {"1111F", "<Null>", "<Null>"},
                     {"1109", "<Null>", "<Null>"},
                     {"1111B", "<Null>", "<Null>"}}},
          RouteDays{"H-3",
                    {"2001  /-1990", "2002 2016/10/01 3652/-1990", "2003  /"},
                    {{"2001", "<Null>", "-1990"}, {"2002", "3652", "-1990"}, {"2003", "<Null>", "<Null>"}}}}) {
        SCOPED_TRACE(c.route);
        openMenu();
        forms::SeikMenu->Command4.click();
        fHHsei& f = *forms::fHHsei;
        f.txtKijunbi.setText("2021/04/20");
        chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, c.route);
        f.CmdHendDataOpen.click();
        EXPECT_EQ(days(f), c.shown) << "screen";
        prompter.clear();
        f.mitem[1].trigger();
        EXPECT_EQ(messages(), Texts{"保存しました"});
        EXPECT_EQ(rows("SELECT 標石番号, 新_旧経過日数, 基準_新経過日数 FROM KansokuSeikaDataHend WHERE 路線番号 = '" +
                       corr::core::route8(c.route) + "' ORDER BY SaveOrder"),
                  c.stored)
            << "stored";
        // Reopened (the grid read back from the stored table and computed again).
        f.mitem[2].trigger();
        forms::SeikMenu->Command4.click();
        fHHsei& g = *forms::fHHsei;
        chooseRoute(g.cmbJIgyoBango2, g.cmbRosenBango2, c.route);
        prompter.clear();
        g.CmdHendReOpen.click();
        EXPECT_EQ(days(g), c.shown) << "reopened";
        g.mitem[2].trigger();
    }
}

TEST_F(Screens, VariationSaveThatFailsLeavesTheSavedRoute) {
    openMenu();
    forms::SeikMenu->Command4.click();
    fHHsei& f = *forms::fHHsei;
    chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "H-1");
    f.CmdHendDataOpen.click();
    f.mitem[1].trigger();
    const Rows before = rows("SELECT * FROM KansokuSeikaDataHend ORDER BY SaveOrder");
    ASSERT_EQ(before.size(), 4u);
    prompter.clear();
    f.grid.set(5, h::ORDER, "40000");
    f.txtKijunbi.setText("2006/01/01");
    f.mitem[1].trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "FcHendDBSave");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataHend ORDER BY SaveOrder"), before);
}

// Reopened, the new observation dates take keys; one longer than the stored column holds
// (10 characters) is named with its row and benchmark and the save stores nothing, where the
// engine would refuse it with a size error naming no cell. One that fits is stored as typed.
TEST_F(Screens, VariationNewDateTooLongForItsColumnIsNamedAndNothingStored) {
    openMenu();
    forms::SeikMenu->Command4.click();
    fHHsei& f = *forms::fHHsei;
    f.txtKijunbi.setText("2005/04/01");
    chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "H-1");
    f.CmdHendDataOpen.click();
    f.mitem[1].trigger();
    const Rows before = rows("SELECT * FROM KansokuSeikaDataHend ORDER BY SaveOrder");
    ASSERT_EQ(before.size(), 4u);
    f.mitem[2].trigger();
    forms::SeikMenu->Command4.click();
    fHHsei& g = *forms::fHHsei;
    chooseRoute(g.cmbJIgyoBango2, g.cmbRosenBango2, "H-1");
    prompter.clear();
    prompter.answerMsgBox(ui::vbYes);
    g.CmdHendReOpen.click();
    const std::string bench = vb::Trim(g.Grid1.TextMatrix(5, h::BM));
    const std::string stored = g.Grid1.TextMatrix(5, h::NEW_DATE);
    ASSERT_EQ(stored.size(), 10u) << stored;

    type(g, 5, h::NEW_DATE, std::string(10, '\b') + "2004/04/201");
    ASSERT_EQ(g.Grid1.TextMatrix(5, h::NEW_DATE), "2004/04/201");
    prompter.clear();
    g.mitem[1].trigger();
    EXPECT_EQ(messages(), Texts{"5行目（水準点 " + bench +
                                "）の新観測年月日「2004/04/201」は 10 文字を超えています。\r10 文字以内（例 "
                                "2016/10/01）で入力してください。\r保存しませんでした。"});
    EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataHend ORDER BY SaveOrder"), before);

    type(g, 5, h::NEW_DATE, "\b\b\b\b\b\b\b\b\b\b\b2004/4/20 ");
    prompter.clear();
    g.mitem[1].trigger();
    EXPECT_EQ(messages(), Texts{"保存しました"});
    EXPECT_EQ(rows("SELECT 新観測年月日 FROM KansokuSeikaDataHend WHERE 標石番号 = '" + bench + "'"),
              (Rows{{"2004/4/20 "}}));
}

TEST_F(Screens, ClosureScreenListsComputesSavesAndReopens) {
    openMenu();
    EXPECT_TRUE(forms::SeikMenu->Command5.isEnabled());
    forms::SeikMenu->Command5.click();
    ASSERT_TRUE(forms::fTHsei->isVisible());
    fTHsei& f = *forms::fTHsei;
    EXPECT_EQ(f.Caption(), "単路線閉合差補正");
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    f.LstDataKubun.setListIndex(0);
    chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "T-1");
    f.CmdDataOpen.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(column(f.Grid1, t::HEIGHT), (Texts{"10.0000", "1.0000", "11.0000", "1.0000", "12.0000", ""}));
    EXPECT_EQ(items(f.lstSuijyun), (Texts{"A", "B", "C"}));
    EXPECT_EQ(items(f.lstKiti), (Texts{"A", "C"}));

    // "追加" and "削除" act on the chosen entries only; an added entry goes to the end.
    f.Command1.click();
    f.lstKiti.setListIndex(-1);
    f.Command2.click();
    EXPECT_EQ(items(f.lstKiti), (Texts{"A", "C"}));
    f.lstKiti.setListIndex(1);
    f.Command2.click();
    f.lstSuijyun.setListIndex(2);
    f.Command1.click();
    EXPECT_EQ(items(f.lstKiti), (Texts{"A", "C"}));

    // +1.2 mm over 2 km at grade 1: 6 tenths of a millimetre at B, the whole at C.
    f.cmdCalc.click();
    EXPECT_EQ(column(f.Grid1, t::CORR), (Texts{"0", "", "6", "", "12", ""}));
    EXPECT_EQ(column(f.Grid1, t::RESULT), (Texts{"10.0000", "", "11.0006", "", "12.0012", ""}));

    // Corrections and results take keys on benchmark lines only, remarks on every line.
    type(f, 2, t::CORR, "5");
    type(f, 3, t::CORR, "\b7");
    type(f, 4, t::REMARK, "r2");
    type(f, 3, t::HEIGHT, "9");
    EXPECT_EQ(column(f.Grid1, t::CORR), (Texts{"0", "", "7", "", "12", ""}));
    EXPECT_EQ(f.Grid1.TextMatrix(3, t::HEIGHT), "11.0000");
    // A click on a cell that takes no keys selects the whole line; one on a correction
    // keeps it the cell typed into.
    f.Grid1.setRow(3);
    f.Grid1.setCol(t::HEIGHT);
    f.Grid1_Click();
    EXPECT_EQ(f.Grid1.Col(), 0);
    EXPECT_EQ(f.Grid1.ColSel(), t::COLS - 1);
    f.Grid1.setCol(t::CORR);
    f.Grid1_Click();
    EXPECT_EQ(f.Grid1.Col(), t::CORR);

    f.mitem[1].trigger();
    EXPECT_EQ(messages(), Texts{"保存しました"});
    const Rows saved = rows("SELECT SaveOrder, 水準点番号, 単路線補正数, 単路線補正結果, 備考2"
                            " FROM KansokuSeikaDataTanrosen ORDER BY SaveOrder");
    EXPECT_EQ(saved, (Rows{{"1", "A", "0", "10.0000", "<Null>"},
                           {"2", "B", "7", "11.0006", "r2"},
                           {"3", "C", "12", "12.0012", "<Null>"}}));

    // The reopen brings back the grid and both lists.
    f.LstDataKubun1.setListIndex(0);
    chooseRoute(f.cmbJIgyoBango2, f.cmbRosenBango2, "T-1");
    f.CmdReOpen.click();
    EXPECT_EQ(column(f.Grid1, t::CORR), (Texts{"0", "", "7", "", "12", ""}));
    EXPECT_EQ(f.Grid1.TextMatrix(4, t::REMARK), "r2");
    EXPECT_EQ(items(f.lstSuijyun), (Texts{"A", "B", "C"}));
    EXPECT_EQ(items(f.lstKiti), (Texts{"A", "C"}));

    // Clear empties the grid, the labels and both lists; a save then does nothing.
    prompter.clear();
    f.mitem[0].trigger();
    EXPECT_EQ(f.Grid1.Rows(), 2);
    EXPECT_EQ(f.lblDatakubun.Caption(), "");
    EXPECT_EQ(f.lstSuijyun.ListCount(), 0);
    EXPECT_EQ(f.lstKiti.ListCount(), 0);
    f.mitem[1].trigger();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(rows("SELECT SaveOrder, 水準点番号, 単路線補正数, 単路線補正結果, 備考2"
                   " FROM KansokuSeikaDataTanrosen ORDER BY SaveOrder"),
              saved);

    // Closing brings the menu back.
    f.mitem[2].trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(forms::SeikMenu->isVisible());
}

// A benchmark chosen as a known point before it has a known height is named and nothing is
// computed; a height typed into its cell replaces what the cell showed, and the closure then
// meets it.
TEST_F(Screens, ClosureScreenRefusesAKnownPointWithoutHeightAndTypedHeightsReplaceTheCell) {
    openMenu();
    forms::SeikMenu->Command5.click();
    fTHsei& f = *forms::fTHsei;
    f.LstDataKubun.setListIndex(0);
    chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "T-1");
    f.CmdDataOpen.click();
    f.lstKiti.setListIndex(1);
    f.Command2.click();
    f.lstSuijyun.setListIndex(1);
    f.Command1.click();
    ASSERT_EQ(items(f.lstKiti), (Texts{"A", "B"}));
    const Texts corrections = column(f.Grid1, t::CORR), results = column(f.Grid1, t::RESULT);

    prompter.clear();
    f.cmdCalc.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].text.find("既知点 B に既知標高がありません"), std::string::npos)
        << prompter.messages()[0].text;
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbExclamation);
    EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());  // the program's own message
    EXPECT_EQ(column(f.Grid1, t::CORR), corrections);
    EXPECT_EQ(column(f.Grid1, t::RESULT), results);

    // A cell that shows a value is typed over, not added to; Backspace still edits.
    f.Grid1.setTextMatrix(3, t::RESULT, "0.0000");
    type(f, 3, t::RESULT, "11.00077\b", true);
    EXPECT_EQ(f.Grid1.TextMatrix(3, t::RESULT), "11.0007");
    type(f, 3, t::RESULT, "11.0006");
    EXPECT_EQ(f.Grid1.TextMatrix(3, t::RESULT), "11.0006");
    prompter.clear();
    f.cmdCalc.click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(column(f.Grid1, t::CORR).at(2), "6");
    EXPECT_EQ(column(f.Grid1, t::RESULT).at(2), "11.0006");
    f.mitem[2].trigger();
}

TEST_F(Screens, ResizingScalesTheGridsAndKeepsTheListsUnderTheGrid) {
    openMenu();
    forms::SeikMenu->Command5.click();
    fTHsei& closure = *forms::fTHsei;
    closure.setWidth(8970 * 3 / 2);
    closure.setHeight(6075 * 2);
    closure.Form_Resize();
    double w = closure.Width() / 8970.0, hf = closure.Height() / 6075.0;
    ASSERT_GT(w, 1.1);
    EXPECT_NEAR(closure.SSTab1.Width(), 8655 * w, 30);
    EXPECT_NEAR(closure.Grid1.Width(), 8295 * w, 30);
    EXPECT_NEAR(closure.Grid1.Height(), 2295 * hf, 30);
    const int below = closure.Grid1.Top() + closure.Grid1.Height() + 100;
    EXPECT_NEAR(closure.lstSuijyun.Top(), below, 30);
    EXPECT_NEAR(closure.lblKiti.Top(), below, 30);
    EXPECT_NEAR(closure.cmdCalc.Top(), below, 30);
    EXPECT_NEAR(closure.Command1.Top(), below + 360, 30);
    EXPECT_NEAR(closure.Command2.Top(), below + 960, 30);
    closure.mitem[2].trigger();

    forms::SeikMenu->Command4.click();
    fHHsei& variation = *forms::fHHsei;
    variation.setWidth(8955 * 3 / 2);
    variation.setHeight(6075 * 2);
    variation.Form_Resize();
    w = variation.Width() / 8955.0;
    hf = variation.Height() / 6075.0;
    ASSERT_GT(w, 1.1);
    EXPECT_NEAR(variation.SSTab1.Width(), 8655 * w, 30);
    EXPECT_NEAR(variation.Grid1.Width(), 8400 * w, 30);
    EXPECT_NEAR(variation.Grid1.Height(), 3900 * hf, 30);
}

}  // namespace corr_screens
