// The variation calculation book screen offscreen: the three steps from choosing routes to
// the saved book with its picture, the reopen page, the route-end column added to an older
// job database, and a stretch that cannot be turned round left whole.

#include "WindowFixture.h"
#include "corr/fHHksb.h"
#include "fakes/FakePrograms.h"
#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "support/GridKeys.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QFile>
#include <gtest/gtest.h>

using namespace ravocorr;

namespace {

using Rows = std::vector<std::vector<std::string>>;

class BookScreen : public corr_test::ProgramWindows {
protected:
    void SetUp() override {
        ProgramWindows::SetUp();
        execute("ALTER TABLE KansokuSeikaData ALTER COLUMN 観測年月日 TEXT(10)");
        pf.insertRows(db, "KansokuSeikaData",
                      {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "都道府県", "中数",
                       "RosenEndDataFlg", "観測年月日", "標高"},
                      {{"A", "R1", "A-1     ", 1, "0", "A", "東京都", "1.0000", "  ", "20031015", "10.0000"},
                       {"A", "R1", "A-1     ", 2, "0", "B", "東京都", "0.5000", "-2", "20031016", "11.0000"},
                       {"A", "R1", "A-1     ", 3, "0", "C", "東京都", vb::Null, "-1", "20031016", "11.5000"},
                       {"A", "R1", "A-2     ", 1, "0", "C", "埼玉県", "-0.2000", "  ", "2004/03/02", "11.5000"},
                       {"A", "R1", "A-2     ", 2, "0", "D", "埼玉県", vb::Null, "-1", vb::Null, "11.3000"},
                       {"A", "R1", "E-1     ", 1, "0", "P", "千葉県", "2.000", "  ", "20050101", "20.000"},
                       {"A", "R1", "E-1     ", 2, "0", "Q", "千葉県", vb::Null, "-1", "20050101", "22.000"}});
        pf.insertRows(db, "KansokuSeikaDataSeihyou",
                      {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "水準点番号", "標高", "正標高補正数",
                       "正標高結果"},
                      {{"A", "R1", "A-1     ", 1, "0", "A", "10.0000", "3", "1.0003"},
                       {"A", "R1", "A-1     ", 2, "0", "B", "11.0003", "1", "0.5001"},
                       {"A", "R1", "A-1     ", 3, "0", "C", "11.5004", vb::Null, vb::Null},
                       {"A", "R1", "A-2     ", 1, "0", "C", "11.5004", "-2", "-0.2002"},
                       {"A", "R1", "A-2     ", 2, "0", "D", "11.3002", vb::Null, vb::Null}});
        pf.insertRows(db, "KansokuSeikaDataDaen",
                      {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "標高", "楕円補正値",
                       "楕円補正結果"},
                      {{"A", "R1", "E-1     ", 1, "0", "P", "20.000", "0.3", "20.0003"},
                       {"A", "R1", "E-1     ", 2, "0", "Q", "22.000", "0.5", "22.0005"}});
    }
    void execute(const std::string& sql) const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        d.Execute(sql);
        d.Close();
    }
    bool hasRouteEndColumn() const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        const bool has = d.TableDefs()("KansokuSeikaDataHKSNB").Fields().contains("RosenEndFlg");
        d.Close();
        return has;
    }
    fHHksb& openBook() {
        openMenu();
        forms::SeikMenu->Command6.click();
        return *forms::fHHksb;
    }
    static void select(ui::ListBox& l, const std::string& text) {
        for (int i = 0; i < l.ListCount(); ++i)
            if (l.List(i) == text) {
                l.setListIndex(i);
                return;
            }
        FAIL() << "not listed: " << text;
    }
    static void type(fHHksb& f, int r, int c, const std::string& keys) {
        f.Grid1.setRow(r);
        f.Grid1.setCol(c);
        for (char ch : keys) {
            int k = static_cast<unsigned char>(ch);
            f.Grid1_KeyPress(k);
        }
    }
};

const std::string kA1 = "R1       ;A-1     ";
const std::string kA2 = "R1       ;A-2     ";
const std::string kE1 = "R1       ;E-1     ";

TEST_F(BookScreen, ThreeStepsBuildOrderSaveAndReopenABook) {
    // A job database of an earlier release: the screen adds the route-end column.
    execute("ALTER TABLE KansokuSeikaDataHKSNB DROP COLUMN RosenEndFlg");
    fHHksb& f = openBook();
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(f.Caption(), "変動量計算簿・変動図");
    EXPECT_TRUE(hasRouteEndColumn());
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理A");
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.LstRosenNo1.ListCount(), 2);
    f.optSeika[1].setValue(true);
    EXPECT_EQ(items(f.LstRosenNo1), std::vector<std::string>{kE1});
    f.optSeika[0].setValue(true);
    ASSERT_EQ(f.LstRosenNo1.ListCount(), 2);

    // Step A: the routes in book order; "→" with nothing chosen moves nothing.
    f.LstRosenNo1.setListIndex(-1);
    f.CmdExeC3.click();
    EXPECT_EQ(f.LstRosenNo2.ListCount(), 0);
    // A route moved in and back goes to the end of the offered routes.
    select(f.LstRosenNo1, items(f.LstRosenNo1)[0]);
    const std::string first = f.LstRosenNo1.Text();
    f.CmdExeC3.click();
    select(f.LstRosenNo2, first);
    f.CmdExeC4.click();
    EXPECT_EQ(f.LstRosenNo2.ListCount(), 0);
    EXPECT_EQ(items(f.LstRosenNo1).back(), first);
    select(f.LstRosenNo1, kA1);
    f.CmdExeC3.click();
    select(f.LstRosenNo1, kA2);
    f.CmdExeC3.click();
    EXPECT_EQ(items(f.LstRosenNo2), (std::vector<std::string>{kA1, kA2}));
    EXPECT_EQ(f.LstRosenNo1.ListCount(), 0);
    f.CmdExeC2.click();

    // Step B: the book, its benchmarks and its period.
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理B");
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    EXPECT_EQ(column(f.Grid1, 5), (std::vector<std::string>{"A", "", "B", "", "C", "", "D", ""}));
    EXPECT_EQ(column(f.Grid1, 8),
              (std::vector<std::string>{"10.0000", "1.0003", "11.0003", "0.5001", "11.5004", "-0.2002", "11.3002", ""}));
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "B", "C", "D"}));
    const ui::NewOldPeriods& p = f.periodBoxes;
    EXPECT_EQ(p.txtNewYearFr.Text() + p.txtNewMonFr.Text() + "-" + p.txtNewYearTo.Text() + p.txtNewMonTo.Text(),
              "200310-200403");
    // Means go into benchmark rows only; computed columns take no keys. A mean typed with
    // full-width digits and point is held, and computed with, as its half-width number.
    f.Grid1.setRow(1);
    f.Grid1.setCol(9);
    for (const QString ch : {"１", "０", "．", "０", "０", "１"})
        ravo::test::pressKey(&f.Grid1, Qt::Key_unknown, Qt::NoModifier, ch);
    type(f, 2, 9, "5");
    type(f, 1, 6, "5");
    type(f, 2, 11, "memo");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 9), "10.001");
    EXPECT_EQ(f.Grid1.TextMatrix(2, 9), "");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 6), "10.0000");
    f.txtKansokuNen.setText("2003");
    f.txtHeikinNen.setText("1998");
    f.cmdSetNen.click();
    EXPECT_EQ(f.Grid1.TextMatrix(0, 8), "観測成果:2003");
    EXPECT_EQ(f.Grid1.TextMatrix(0, 9), "平均成果:1998");
    f.CmdHendryocal.click();
    EXPECT_EQ(f.Grid1.TextMatrix(1, 9), "10.0010");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 10), "-1.0");

    // The stretch B to D turned round: D keeps its closing mark, B its pair mark.
    select(f.LstHyousekiNo, "B");
    f.CmdExeD3.click();
    select(f.LstHyousekiNo, "D");
    f.CmdExeD4.click();
    EXPECT_EQ(f.lblStartNo.Caption() + f.lblEndNo.Caption(), "BD");
    f.CmdExeD5.click();
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "D", "C", "B"}));
    EXPECT_EQ(column(f.Grid1, 14), (std::vector<std::string>{"", "", "-1", "", "", "", "-2", ""}));
    EXPECT_EQ(column(f.Grid1, 6),
              (std::vector<std::string>{"10.0000", "1.0000", "11.0000", "0.2000", "11.2000", "-0.5000", "10.7000", ""}));
    // The same labels again: the start now lies below the end, nothing changes.
    f.CmdExeD5.click();
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "D", "C", "B"}));

    // Step C: the number takes digits only; "完了" without one says so and saves nothing.
    f.CmdExeD2.click();
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理C");
    EXPECT_EQ(f.SSTab1.Tab(), 2);
    f.CmdExeE2.click();
    ASSERT_EQ(messages(), std::vector<std::string>{"変動図Noを入力してください。"});
    EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
    EXPECT_TRUE(rows("SELECT * FROM KansokuSeikaDataHKSNB").empty());
    prompter.clear();
    f.txtHksnbNo.setText("x");
    EXPECT_EQ(f.txtHksnbNo.Text(), "");
    f.txtHksnbNo.setText("7");
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();

    // The diagram's picture is taken in under the book's name.
    fakes::installFake(pf.path("map_app"), "Fotolay", "write \"" + pf.path("map_app/temp.bmp") + "\" diagram\n");
    f.cmdMap.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pf.path("A/bmp_data/成果変動図正標高7.bmp"))));
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();

    f.CmdExeE2.click();
    EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(rows("SELECT SaveOrder, 路線番号, 水準点番号, 観測比高, 今回観測成果, 前回観測成果, 変動量, 備考2,"
                   " 今回観測日付, RosenEndFlg FROM KansokuSeikaDataHKSNB ORDER BY SaveOrder"),
              (Rows{{"1", "A-1", "A", "10.0000", "10.0000", "10.0010", "-1.0", "memo", "2003", ""},
                    {"2", "A-2", "D", "11.0000", "11.0003", "<Null>", "<Null>", "<Null>", "2003", "-1"},
                    {"3", "A-2", "C", "11.2000", "11.2005", "<Null>", "<Null>", "<Null>", "2003", ""},
                    {"4", "A-1", "B", "10.7000", "10.7004", "<Null>", "<Null>", "<Null>", "2003", "-2"}}));
    EXPECT_EQ(rows("SELECT * FROM KansokuKikan"), (Rows{{"A", "1", "7", "200310", "200403", " ", " "}}));
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理C");
    f.CmdExeE1.click();
    EXPECT_EQ(f.SSTab1.Tab(), 1);

    // The reopen page lists the book once an option is chosen, and gives it back.
    EXPECT_EQ(f.LstHksnbNo.ListCount(), 0);
    f.optSeika2[1].setValue(true);
    EXPECT_EQ(f.LstHksnbNo.ListCount(), 0);
    f.optSeika2[0].setValue(true);
    ASSERT_EQ(items(f.LstHksnbNo), std::vector<std::string>{"7"});
    const std::vector<std::string> saved5 = column(f.Grid1, 5), saved14 = column(f.Grid1, 14);
    f.txtHksnbNo.setText("");
    f.txtKansokuNen.setText("");
    f.LstHksnbNo.setListIndex(0);
    f.Command1.click();
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    EXPECT_EQ(f.lblShoriShiji.Caption(), "処理B");
    EXPECT_EQ(column(f.Grid1, 5), saved5);
    EXPECT_EQ(column(f.Grid1, 14), saved14);
    EXPECT_EQ(f.Grid1.TextMatrix(0, 8), "観測成果:2003");
    EXPECT_EQ(f.txtHksnbNo.Text(), "7");
    EXPECT_EQ(f.txtKansokuNen.Text(), "2003");
    EXPECT_EQ(f.periodBoxes.txtOldYearFr.Text(), " ");
    EXPECT_EQ(items(f.LstHyousekiNo), (std::vector<std::string>{"A", "D", "C", "B"}));

    // Closing returns to the menu; a second load changes nothing in the table.
    f.m1item.trigger();
    ASSERT_TRUE(forms::SeikMenu->isVisible());
    fHHksb& again = openBook();
    EXPECT_EQ(items(again.LstHksnbNo), std::vector<std::string>{"7"});
    EXPECT_EQ(programEnds, 0);
}

TEST_F(BookScreen, EllipseBookKeepsAStretchItCannotTurnAndNamesItsPicture) {
    fHHksb& f = openBook();
    f.optSeika[1].setValue(true);
    select(f.LstRosenNo1, kE1);
    f.CmdExeC3.click();
    f.CmdExeC2.click();
    EXPECT_EQ(f.Grid1.TextMatrix(0, 7), "楕円補正");
    EXPECT_EQ(column(f.Grid1, 7), (std::vector<std::string>{"3", "", "5", ""}));
    const std::vector<std::string> before = column(f.Grid1, 6);
    select(f.LstHyousekiNo, "P");
    f.CmdExeD3.click();
    select(f.LstHyousekiNo, "Q");
    f.CmdExeD4.click();
    f.CmdExeD5.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "HKsnbSetFcSortToGrid1");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(column(f.Grid1, 6), before);
    EXPECT_EQ(column(f.Grid1, 5), (std::vector<std::string>{"P", "", "Q", ""}));

    // Without the paste tool the operator is told, and a picture already made is taken in.
    prompter.clear();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(pf.path("map_app"))));
    QFile temp(QString::fromStdString(pf.path("map_app/temp.bmp")));
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.write("BM");
    temp.close();
    f.CmdExeD2.click();
    f.cmdMap.click();
    EXPECT_EQ(messages(), std::vector<std::string>{"オプション「画像貼付ツール」をインストールしてください"});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pf.path("A/bmp_data/成果変動図楕円.bmp"))));

    // The controls below the grid follow it down when the screen grows, the list under its
    // caption.
    f.SSTab1.setTab(1);
    f.setHeight(6885 * 2);
    f.Form_Resize();
    const int y = f.Grid1.Top() + f.Grid1.Height() + 200;
    EXPECT_NEAR(f.lblBmOrder.Top(), y, 20);
    EXPECT_NEAR(f.LstHyousekiNo.Top(), y + 250, 20);
    EXPECT_NEAR(f.CmdExeD5.Top(), y + 480, 20);
    EXPECT_NEAR(f.lblEndNo.Top(), y + 1080, 20);
}

// Every key and chord in every cell of the book's grid: no cell takes a control character.
TEST_F(BookScreen, ChordsAndPastesLeaveNoControlCharacterInTheBookGrid) {
    fHHksb& f = openBook();
    f.optSeika[0].setValue(true);
    select(f.LstRosenNo1, kA1);
    f.CmdExeC3.click();
    select(f.LstRosenNo1, kA2);
    f.CmdExeC3.click();
    f.CmdExeC2.click();
    ASSERT_GT(f.Grid1.Rows(), 2);
    ravo::test::pressEveryChord(f.Grid1);
    EXPECT_EQ(ravo::test::cellsWithControlCharacters(f.Grid1), std::vector<std::string>{});
    // The mean of a benchmark row took the pasted characters as typed keys; the save names
    // the cell, since no number has letters, and stores nothing.
    EXPECT_EQ(f.Grid1.TextMatrix(1, 9), "7ab58");
    f.txtHksnbNo.setText("12");
    prompter.clear();
    f.CmdExeE2.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, mdlGrid::numberCellMessage(1, 9, vb::Trim(f.Grid1.TextMatrix(0, 9))));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM KansokuSeikaDataHKSNB"), (Rows{{"0"}}));
}

// A mean typed into the book: a text of number characters that makes no number ("1-2", a
// slip for "-12") stops the variation computation with its row named and the grid as it was,
// and is refused at the save with its row and column, nothing stored; a number is stored as
// the cell shows it, with the variation the screen computed.
TEST_F(BookScreen, ATypedMeanIsANumberFromTheKeyToTheTable) {
    struct Case {
        const char* typed;
        bool number;
    };
    const Case cases[] = {{"1-2", false}, {"--1", false}, {"1.2.3", false}, {"+", false}, {"10.1", true}, {".5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fHHksb& f = openBook();
        f.optSeika[0].setValue(true);
        select(f.LstRosenNo1, kA1);
        f.CmdExeC3.click();
        f.CmdExeC2.click();
        ASSERT_GT(f.Grid1.Rows(), 2);
        f.Grid1.setTextMatrix(1, 9, "");
        ravo::test::typeInto(f.Grid1, 1, 9, c.typed);
        ASSERT_EQ(f.Grid1.TextMatrix(1, 9), c.typed);
        const std::string variationBefore = f.Grid1.TextMatrix(1, 10);
        prompter.clear();
        f.CmdHendryocal.click();
        f.txtHksnbNo.setText("12");
        if (!c.number) {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_NE(prompter.messages()[0].text.find("1行目の中数「" + std::string(c.typed) + "」は数値ではありません。"),
                      std::string::npos)
                << prompter.messages()[0].text;
            EXPECT_EQ(f.Grid1.TextMatrix(1, 9), c.typed);
            EXPECT_EQ(f.Grid1.TextMatrix(1, 10), variationBefore);
            prompter.clear();
            f.CmdExeE2.click();
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.messages()[0].text,
                      mdlGrid::numberShapeMessage(1, 9, vb::Trim(f.Grid1.TextMatrix(0, 9)), c.typed));
            EXPECT_EQ(rows("SELECT COUNT(*) FROM KansokuSeikaDataHKSNB"), (Rows{{"0"}}));
        } else {
            EXPECT_TRUE(prompter.messages().empty());
            const std::string mean = f.Grid1.TextMatrix(1, 9), variation = f.Grid1.TextMatrix(1, 10);
            EXPECT_DOUBLE_EQ(vb::numberValue(mean), vb::numberValue(c.typed));
            prompter.clear();
            f.CmdExeE2.click();
            EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
            const Rows stored = rows("SELECT 前回観測成果, 変動量 FROM KansokuSeikaDataHKSNB WHERE SaveOrder = 1");
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_DOUBLE_EQ(vb::numberValue(stored[0][0]), vb::numberValue(mean));
            EXPECT_DOUBLE_EQ(vb::numberValue(stored[0][1]), vb::numberValue(variation));
        }
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A mouse click on the previous mean of a benchmark line while the grid has no focus (its
// focus selects the whole line first), then typed digits: they land in the cell clicked.
TEST_F(BookScreen, DigitsTypedAfterAClickLandInTheMeanClicked) {
    fHHksb& f = openBook();
    f.optSeika[0].setValue(true);
    select(f.LstRosenNo1, kA1);
    f.CmdExeC3.click();
    f.CmdExeC2.click();
    ASSERT_GT(f.Grid1.Rows(), 2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.Grid1.window()));
    f.Grid1.setTextMatrix(1, 9, "");
    f.LstRosenNo2.setFocus();
    const QModelIndex at = f.Grid1.model()->index(1 - f.Grid1.FixedRows(), 9 - f.Grid1.FixedCols());
    f.Grid1.scrollTo(at);
    QTest::mouseClick(f.Grid1.viewport(), Qt::LeftButton, {}, f.Grid1.visualRect(at).center());
    EXPECT_EQ(f.Grid1.Row(), 1);
    EXPECT_EQ(f.Grid1.Col(), 9);
    QTest::keyClicks(&f.Grid1, "10.1");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 9), "10.1");
    f.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
