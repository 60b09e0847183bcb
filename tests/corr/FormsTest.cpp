// RAVOCORR offscreen: the menu's start-up values and the one-window-at-a-time road, the
// orthometric screen from choosing a set to saving and reopening it, and the ellipse screen
// with a computed section, whole-or-nothing saves and its key and input rules.

#include "WindowFixture.h"
#include "corr/Forms.h"
#include "schema/PrintedLengths.h"
#include "shared/Common.h"
#include "support/GridKeys.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"
#include "win/Path.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace ravocorr;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class Program : public corr_test::ProgramWindows {
protected:
    void SetUp() override {
        ProgramWindows::SetUp();
        results({{"A-1", 1, "A", "1200", "120.3400", "-10.34", "  "},
                 {"A-1", 2, "B", "800", vb::Null, "-11.24", "  "},
                 {"A-1", 3, "C", vb::Null, vb::Null, vb::Null, "-1"},
                 {"A-2", 1, "C", "1000", vb::Null, "1", "  "},
                 {"A-2", 2, "D", vb::Null, vb::Null, vb::Null, "-1"}});
    }
    struct R {
        std::string route;
        int order;
        vb::Variant bm, dist, height, mean;
        std::string mark;
        std::string kind = "0";
    };
    void results(const std::vector<R>& recs) {
        std::vector<std::vector<vb::Variant>> rows;
        for (const R& r : recs)
            rows.push_back({"A", "R1", corr::core::route8(r.route), r.order, r.kind, r.bm, r.dist, r.height, r.mean,
                            r.mark});
        pf.insertRows(db, "KansokuSeikaData",
                      {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "距離", "標高", "中数",
                       "RosenEndDataFlg"},
                      rows);
    }
    // Chooses data kind, project and route on a chooser tab.
    static void choose(ui::ListBox& kinds, int kind, ui::ComboBox& projects, ui::ComboBox& routes,
                       const std::string& route) {
        kinds.setListIndex(kind);
        chooseRoute(projects, routes, route);
    }
    static void type(ui::FlexGrid& g, int r, int c, const std::string& keys, bool enter,
                     const std::function<void(int&)>& press) {
        g.setRow(r);
        g.setCol(c);
        for (char ch : keys) {
            int k = static_cast<unsigned char>(ch);
            press(k);
        }
        if (enter) {
            int k = 13;
            press(k);
        }
    }
};

TEST_F(Program, MenuReadsStartValuesAndShowsOneWindowAtATime) {
    openMenu();
    EXPECT_EQ(forms::SeikMenu->Caption(), "成果表データ作成メニュー");
    EXPECT_EQ(Start.DbPath, db);
    EXPECT_EQ(Start.CurJobId, "A");
    EXPECT_EQ(Start.CurTokyu, 1);
    EXPECT_EQ(Start.ExeDir, pf.dir());

    forms::SeikMenu->Command1.click();
    ASSERT_TRUE(forms::fSHsei->isVisible());
    EXPECT_FALSE(forms::SeikMenu.exists() && forms::SeikMenu->isVisible());
    EXPECT_EQ(forms::fSHsei->SSTab1.Tab(), 1);
    EXPECT_EQ(forms::fSHsei->LstDataKubun.ListCount(), 5);
    EXPECT_EQ(forms::fSHsei->LstDataKubun1.List(4), "4:1往復 履歴ﾃﾞｰﾀ");
    // A change of the current job's grade takes effect when the menu is shown again.
    pf.writeJobSel("A,2");
    forms::fSHsei->mitem[2].trigger();
    ASSERT_TRUE(forms::SeikMenu->isVisible());
    EXPECT_EQ(Start.CurTokyu, 2);

    forms::SeikMenu->Command2.click();
    ASSERT_TRUE(forms::fDHsei->isVisible());
    EXPECT_EQ(forms::fDHsei->Caption(), "楕円補正量の計算");
    forms::fDHsei->close();  // the close box returns to the menu as well
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(forms::SeikMenu->isVisible());
    EXPECT_EQ(programEnds, 0);
    forms::SeikMenu->Command3.click();
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
}

TEST_F(Program, OrthometricScreenLoadsRecomputesSavesAndReopens) {
    openMenu();
    forms::SeikMenu->Command1.click();
    fSHsei& f = *forms::fSHsei;
    // Nothing is loaded: the save does nothing and says nothing.
    f.mitem[1].trigger();
    EXPECT_TRUE(prompter.messages().empty());

    choose(f.LstDataKubun, 0, f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
    EXPECT_EQ(f.cmbRosenBango1.List(0), "A-1");
    f.CmdDataOpen.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.lblRosenbango.Caption(), "A-1");
    EXPECT_EQ(column(f.Grid1, 1), (std::vector<std::string>{"120.3400", "-10.3400", "110.0000", "-11.2400", "98.7600"}));
    auto press = [&f](int& k) { f.Grid1_KeyPress(k); };
    type(f.Grid1, 2, 2, "12", true, press);
    type(f.Grid1, 3, 4, "memo", false, press);
    type(f.Grid1, 3, 1, "9", false, press);  // the observed height takes no keys
    EXPECT_EQ(column(f.Grid1, 3),
              (std::vector<std::string>{"120.3400", "-10.3388", "110.0012", "-11.2400", "98.7612"}));
    EXPECT_EQ(f.Grid1.TextMatrix(3, 1), "110.0000");

    // The choosers move on; the save writes the set of the labels.
    f.cmbRosenBango1.setListIndex(1);
    f.mitem[1].trigger();
    EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(prompter.messages().at(0).icon, 0);
    EXPECT_EQ(rows("SELECT 路線番号, SaveOrder, 水準点番号, 標高, 正標高補正数, 正標高結果, 備考1 FROM "
                   "KansokuSeikaDataSeihyou ORDER BY SaveOrder"),
              (Rows{{"A-1     ", "1", "A", "120.3400", "12", "-10.3388", "<Null>"},
                    {"A-1     ", "2", "B", "110.0012", "<Null>", "-11.2400", "memo"},
                    {"A-1     ", "3", "C", "98.7612", "<Null>", "<Null>", "<Null>"}}));

    // The next route starts from the saved end height of the route listed before it.
    f.CmdDataOpen.click();
    EXPECT_EQ(f.lblRosenbango.Caption(), "A-2");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 3), "98.7612");

    choose(f.LstDataKubun1, 0, f.cmbJIgyoBango2, f.cmbRosenBango2, "A-1");
    f.CmdReOpen.click();
    EXPECT_EQ(column(f.Grid1, 3),
              (std::vector<std::string>{"120.3400", "-10.3388", "110.0012", "-11.2400", "98.7612"}));
    EXPECT_EQ(f.Grid1.TextMatrix(2, 2), "12");
    EXPECT_EQ(f.Grid1.TextMatrix(4, 2), "0");

    // Clear empties the labels; a save then does nothing.
    prompter.clear();
    f.mitem[0].trigger();
    EXPECT_EQ(f.lblJigyobango.Caption(), "");
    f.mitem[1].trigger();
    EXPECT_TRUE(prompter.messages().empty());
}

// Ctrl+V on a clipboard holding a control character, then 3 and Enter: the correction cell
// shows and holds "3", the heights are recomputed with it and the save stores that 3.
TEST_F(Program, OrthometricCorrectionTypedAfterAChordComputesAndSavesWhatItShows) {
    openMenu();
    forms::SeikMenu->Command1.click();
    fSHsei& f = *forms::fSHsei;
    choose(f.LstDataKubun, 0, f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
    f.CmdDataOpen.click();
    QApplication::clipboard()->setText(QString(QChar(16)));
    ravo::test::pressChord(f.Grid1, 2, 2, {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, QString(QChar(22)), {}});
    ravo::test::pressChord(f.Grid1, 2, 2, {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, QString(QChar(16)), {}});
    ravo::test::typeInto(f.Grid1, 2, 2, "3");
    ravo::test::pressEnter(f.Grid1);
    EXPECT_EQ(f.Grid1.TextMatrix(2, 2), "3");
    EXPECT_EQ(column(f.Grid1, 3),
              (std::vector<std::string>{"120.3400", "-10.3397", "110.0003", "-11.2400", "98.7603"}));
    f.mitem[1].trigger();
    EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(rows("SELECT 正標高補正数, 正標高結果 FROM KansokuSeikaDataSeihyou WHERE SaveOrder = 1"),
              (Rows{{"3", "-10.3397"}}));
}

// A correction typed with full-width characters, or pasted from two spreadsheet cells: the
// cell shows the half-width number of the first field, Enter computes with it and the save
// stores it.
TEST_F(Program, OrthometricCorrectionTypedFullWidthOrPastedComputesAndSavesWhatItShows) {
    openMenu();
    forms::SeikMenu->Command1.click();
    fSHsei& f = *forms::fSHsei;
    choose(f.LstDataKubun, 0, f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
    f.CmdDataOpen.click();
    const struct {
        const char* name;
        std::function<void()> enter;
        const char* shown;
        std::vector<std::string> heights;
    } cases[] = {
        {"full-width typed",
         [&] {
             for (const QString ch : {"－", "３"}) ravo::test::pressKey(&f.Grid1, Qt::Key_unknown, Qt::NoModifier, ch);
         },
         "-3", {"120.3400", "-10.3403", "109.9997", "-11.2400", "98.7597"}},
        {"pasted with a Tab and a second line",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("３\t9\r\n4"));
             ravo::test::pressKey(&f.Grid1, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
         },
         "3", {"120.3400", "-10.3397", "110.0003", "-11.2400", "98.7603"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.Grid1.setRow(2);
        f.Grid1.setCol(2);
        while (!f.Grid1.TextMatrix(2, 2).empty())
            ravo::test::pressKey(&f.Grid1, Qt::Key_Backspace, Qt::NoModifier, "\b");
        c.enter();
        ravo::test::pressEnter(f.Grid1);
        EXPECT_EQ(f.Grid1.TextMatrix(2, 2), c.shown);
        EXPECT_EQ(column(f.Grid1, 3), c.heights);
        prompter.clear();
        f.mitem[1].trigger();
        EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
        EXPECT_EQ(rows("SELECT 正標高補正数, 正標高結果 FROM KansokuSeikaDataSeihyou WHERE SaveOrder = 1"),
                  (Rows{{c.shown, c.heights[1]}}));
    }
}

TEST_F(Program, EllipseScreenComputesSavesWholeAndReopens) {
    openMenu();
    forms::SeikMenu->Command2.click();
    fDHsei& f = *forms::fDHsei;
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    choose(f.LstDataKubun, 0, f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
    f.CmdKanSeiDataOpen.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    ASSERT_EQ(f.LstHyousekiNo1.ListCount(), 3);
    f.LstHyousekiNo1.setListIndex(0);
    f.LstHyousekiNo2.setListIndex(2);
    EXPECT_EQ(f.lblHyousekiNo2.Caption(), "C");
    f.txtStartIdo.setText("36");
    f.txtStartFun.setText("10");
    f.txtEndIdo.setText("36");
    f.txtEndFun.setText("-");
    EXPECT_EQ(f.txtEndFun.Text(), "");  // not a number: emptied at once
    f.txtEndFun.setText("0");
    f.CmdDaenCal.click();
    EXPECT_EQ(f.lblH.Caption(), "109.7");
    EXPECT_EQ(f.lblDaenHoseichi.Caption(), "1.6");
    EXPECT_EQ(column(f.Grid1, 3), (std::vector<std::string>{"0.0", "", "1.0", "", "1.6"}));
    EXPECT_EQ(f.Grid2.Rows(), 3);
    EXPECT_EQ(f.Grid2.TextMatrix(1, 7), " 72°10.0");

    // After a load only the remarks take keys.
    auto press = [&f](int& k) { f.Grid1_KeyPress(k); };
    type(f.Grid1, 1, 3, "7", false, press);
    type(f.Grid1, 1, 5, "ok", false, press);
    EXPECT_EQ(f.Grid1.TextMatrix(1, 3), "0.0");
    f.mitem[1].trigger();
    EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
    const Rows daen = rows("SELECT * FROM KansokuSeikaDataDaen ORDER BY rowid");
    ASSERT_EQ(daen.size(), 3u);
    EXPECT_EQ(daen[0][10], "ok");
    const Rows sections = rows("SELECT 自水準点番号, 至水準点番号, k FROM DaenHoseiChiHyouData");
    EXPECT_EQ(sections, (Rows{{"A", "C", "1.6"}}));

    // A reopen brings both grids back and lets the corrections take keys.
    choose(f.LstDataKubun1, 0, f.cmbJIgyoBango2, f.cmbRosenBango2, "A-1");
    f.CmdKanDaenReOpen.click();
    EXPECT_EQ(column(f.Grid1, 3), (std::vector<std::string>{"0.0", "", "1.0", "", "1.6"}));
    EXPECT_EQ(f.Grid2.TextMatrix(1, 8), "1.6");
    type(f.Grid1, 1, 3, "5", false, press);
    EXPECT_EQ(f.Grid1.TextMatrix(1, 3), "0.05");

    // A row the table cannot hold fails the save as a whole: no "保存しました", both tables kept.
    prompter.clear();
    f.grid1.set(3, corr::core::ellipse::ORDER, "40000");
    f.mitem[1].trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "FcDHseiSave");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataDaen ORDER BY rowid"), daen);
    EXPECT_EQ(rows("SELECT 自水準点番号, 至水準点番号, k FROM DaenHoseiChiHyouData"), sections);
}

TEST_F(Program, EllipseKindsOneAndFourComputeNothing) {
    results({{"01A-1", 1, "K1", "1000", "5", "0.5", "  ", "1"}, {"01A-1", 2, "K2", vb::Null, vb::Null, vb::Null, "-1", "1"}});
    openMenu();
    forms::SeikMenu->Command2.click();
    fDHsei& f = *forms::fDHsei;
    choose(f.LstDataKubun, 1, f.cmbJIgyoBango1, f.cmbRosenBango1, "01A-1");
    f.CmdKanSeiDataOpen.click();
    EXPECT_EQ(f.lblDatakubun.Caption(), "1:2往復 基準水準点取付");
    f.LstHyousekiNo1.setListIndex(0);
    f.LstHyousekiNo2.setListIndex(1);
    f.txtStartIdo.setText("36");
    f.txtEndIdo.setText("35");
    f.Grid1.setRow(3);
    f.CmdDaenCal.click();
    EXPECT_EQ(f.Grid2.Rows(), 2);
    EXPECT_EQ(f.Grid1.TextMatrix(1, 3), "");
    EXPECT_EQ(f.Grid1.Row(), 1);
    EXPECT_EQ(f.Grid1.Col(), 0);
}


TEST_F(Program, EllipseReferenceValueSectionRowsAndPicture) {
    pf.insertRows(db, "DaenHoseiChiHyouData",
                  {"JobId", "SaveOrder", "事業番号", "路線番号", "自水準点番号", "至水準点番号", "k", "DataKubun"},
                  {{"A", 1, "R1", corr::core::route8("A-2"), "C", "D", "3.2", "0"}});
    openMenu();
    forms::SeikMenu->Command2.click();
    fDHsei& f = *forms::fDHsei;
    choose(f.LstDataKubun, 0, f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
    f.CmdKanSeiDataOpen.click();
    ASSERT_EQ(f.LstSanshouDaen.ListCount(), 1);
    f.LstSanshouDaen.setListIndex(0);
    EXPECT_EQ(f.lblSanshouDaenHoseichi.Caption(), "3.2");
    f.LstHyousekiNo1.setListIndex(0);
    f.LstHyousekiNo2.setListIndex(2);
    f.txtStartIdo.setText("36");
    f.txtStartFun.setText("10");
    f.txtEndIdo.setText("36");
    f.txtEndFun.setText("0");
    f.CmdDaenCal.click();
    // The first section starts from the reference value.
    EXPECT_EQ(column(f.Grid1, 3), (std::vector<std::string>{"3.2", "", "4.2", "", "4.8"}));
    EXPECT_EQ(f.Grid2.TextMatrix(1, 8), "4.8");
    // Typing a place name, then deleting the section row, keeps one empty row.
    f.Grid2.setRow(1);
    f.Grid2.setCol(0);
    int k = 'X';
    f.Grid2_KeyPress(k);
    EXPECT_EQ(f.grid2.at(1, 0), "X");
    f.CmdGrid2RowDel.click();
    EXPECT_EQ(f.Grid2.Rows(), 2);
    EXPECT_EQ(f.Grid2.TextMatrix(1, 2), "");

    // The picture of the route is taken in under its name; without the tool the operator is told.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(pf.path("map_app"))));
    QFile temp(QString::fromStdString(pf.path("map_app/temp.bmp")));
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.write("BM");
    temp.close();
    prompter.clear();
    f.cmdMap.click();
    EXPECT_EQ(messages(), std::vector<std::string>{"オプション「画像貼付ツール」をインストールしてください"});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pf.path("A/bmp_data/成果表楕円補正A-1.bmp"))));
}


// A section's place names take what the ellipse-correction table prints whole, characters of
// either width counted alike, typed or pasted (a paste arrives as keys); Backspace still works
// on a full cell; the benchmark columns keep no such limit.
TEST_F(Program, EllipsePlaceNamesTakeWhatTheTablePrints) {
    openMenu();
    forms::SeikMenu->Command2.click();
    fDHsei& f = *forms::fDHsei;
    choose(f.LstDataKubun, 0, f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
    f.CmdKanSeiDataOpen.click();
    f.LstHyousekiNo1.setListIndex(0);
    f.LstHyousekiNo2.setListIndex(2);
    f.txtStartIdo.setText("36");
    f.txtEndIdo.setText("36");
    f.CmdDaenCal.click();
    ASSERT_GE(f.Grid2.Rows(), 2);
    constexpr int kFullWidthA = -32096;  // "あ" (0x82A0) as the keyboard gives it
    const int n = schema::kSectionPlaceNameLength;
    std::string fullWidth;
    for (int i = 0; i < n; ++i) fullWidth += "あ";
    struct Case {
        int col, key, presses;
        std::string typed;  // what the cell gains
    };
    for (const Case& c : {Case{0, kFullWidthA, n + 3, fullWidth}, Case{1, 'X', n + 3, std::string(n, 'X')},
                          Case{2, 'X', n + 4, std::string(n + 4, 'X')}}) {
        f.Grid2.setRow(1);
        f.Grid2.setCol(c.col);
        const std::string before = f.grid2.at(1, c.col);
        for (int k = 0; k < c.presses; ++k) {
            int key = c.key;
            f.Grid2_KeyPress(key);
        }
        EXPECT_EQ(f.grid2.at(1, c.col), before + c.typed) << "column " << c.col;
    }
    f.Grid2.setCol(0);
    int backspace = 8;
    f.Grid2_KeyPress(backspace);
    EXPECT_EQ(vb::Len(f.grid2.at(1, 0)), n - 1);
}

TEST_F(Program, StartWithoutADatabaseEndsWithTheErrorReport) {
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const char* argv[] = {self.c_str()};
    win::setCommandLine(1, argv);
    forms::SeikMenu->Show();
    EXPECT_EQ(programEnds, 1);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
}

TEST_F(Program, LatitudeBoxesKeepNumbersOnly) {
    openMenu();
    forms::SeikMenu->Command2.click();
    fDHsei& f = *forms::fDHsei;
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"-", ""}, {".", ""}, {"35", "35"}, {"41.5", "41.5"}, {"4a", ""}};
    for (const auto& c : cases) {
        f.txtStartFun.setText(c.typed);
        EXPECT_EQ(f.txtStartFun.Text(), c.kept) << c.typed;
    }
}

}  // namespace
