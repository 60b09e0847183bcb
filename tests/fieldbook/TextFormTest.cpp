// The height-difference editor form offscreen: the grid built when it opens, the attribute
// tabs writing chosen codes to the selected rows, the input check and the save.

#include "fieldbook/fText.h"

#include "FormSupport.h"

#include "shared/Common.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace fieldbook;

class TextForm : public fbtest::TaskFormTest<fText, forms::fText> {
protected:
    void SetUp() override {
        TaskFormTest::SetUp();
        pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"}, {{"A", "P", "一等"}});
        pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名"}, {{"A", "3", "山田"}});
        pf.insertRows(db, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名"}, {{"A", "4", "Ni002"}});
        pf.insertRows(db, "ComShiyouHyoushakuMeiMst", {"JobId", "使用標尺名_分類番号", "使用標尺名"}, {{"A", "5", "標尺"}});
        // One round trip over A-B-C: records A, B (interval rows) and the end record C.
        pf.insertRows(db, "EditData",
                      {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点", "至水準点", "観測日", "距離",
                       "測点数", "比高", "平均温度", "往路復路", "GroupCount"},
                      {{"A", "0001-999", "P", "R", "0", "A", "B", "2019/05/01", "1", "10", "0.5", "14", "I", 1},
                       {"A", "0002-999", "P", "R", "0", "B", "C", "2019/05/01", "1", "10", "0.25", "14", "I", 2},
                       {"A", "0003-999", "P", "R", "0", "C", "B", "2019/05/02", "1", "10", "-0.25", "14", "II", 3},
                       {"A", "0004-999", "P", "R", "0", "B", "A", "2019/05/02", "1", "10", "-0.5", "14", "II", 4}});
    }
    std::vector<std::string> stored(const std::string& column) {
        return storedColumn("SELECT * FROM EditTextData ORDER BY RECNO", column);
    }
    // Chooses the tab's first item and sets it on rows 1 to 5.
    void setAll(fText& f, ui::ComboBox& combo, int tab, int item = 0) {
        combo.setListIndex(item);
        f.Grid1.setRow(1);
        f.Grid1.setRowSel(5);
        f.cmdSetGrid[static_cast<std::size_t>(tab)]->Click();
    }
};

TEST_F(TextForm, OpensWithTheBuiltRowsAndSavesTheCodesTheTabsSet) {
    forms::fText->Show();
    fText& f = *forms::fText;
    EXPECT_EQ(f.Grid1.TextMatrix(0, 6), "水準点等級");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 7), "A");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 10), "0.5000");
    EXPECT_EQ(f.Grid1.TextMatrix(3, 7), "B");
    EXPECT_EQ(f.Grid1.TextMatrix(5, 7), "C");
    EXPECT_EQ(f.CmbToukyu.ListCount(), 18);
    EXPECT_EQ(f.CmbShinkyuKubun.ListCount(), 4);

    // Without an observer the save stops before its question.
    f.m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "観測者を入力して下さい");

    setAll(f, f.CmbKansokushamei, tabObserver);
    EXPECT_EQ(f.lblKansokushaNo.text().toStdString(), "3");
    EXPECT_EQ(f.lblKansokushaName.text().toStdString(), "山田");
    setAll(f, f.CmbShiyouKikaimei, tabInstrument);
    setAll(f, f.CmbShiyouHyoushakumei, tabRod);
    setAll(f, f.CmbToukyu, tabKind);
    EXPECT_EQ(f.lblToukyu.text().toStdString(), "L0G");
    EXPECT_EQ(f.lbToukyumongon.text().toStdString(), "日本水準原点");
    for (int r : {1, 3, 5}) {
        EXPECT_EQ(f.Grid1.TextMatrix(r, tcObserver), "3") << r;
        EXPECT_EQ(f.Grid1.TextMatrix(r, tcKind), "L0G") << r;
    }
    EXPECT_EQ(f.Grid1.TextMatrix(2, tcObserver), "");

    // Cancelling the question writes nothing; OK saves.
    prompter.clear();
    prompter.answerMsgBox(ui::vbCancel);
    f.m1item[1]->Click();
    EXPECT_TRUE(stored("RECNO").empty());
    prompter.answerMsgBox(ui::vbOK);
    f.m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 3u);
    EXPECT_EQ(prompter.messages()[1].text, "データを保存します。前内容は削除されます。よろしいですか？");
    EXPECT_EQ(prompter.messages()[2].text, "保存しました");
    EXPECT_EQ(stored("水準点"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(stored("観測者"), (std::vector<std::string>{"3", "3", "3"}));
    EXPECT_EQ(stored("使用測器"), (std::vector<std::string>{"4", "4", "4"}));
    EXPECT_EQ(stored("水準点種別"), (std::vector<std::string>{"L0", "L0", "L0"}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pf.path("Ravotext.txt"))));

    // The next opening shows the saved attributes again.
    f.m1item[3]->Click();
    EXPECT_EQ(menuShown, 1);
    forms::fText->Show();
    EXPECT_EQ(forms::fText->Grid1.TextMatrix(3, tcObserver), "3");
    EXPECT_EQ(forms::fText->Grid1.TextMatrix(5, tcKind), "L0G");
}

TEST_F(TextForm, TypingGoesThroughTheGridRules) {
    forms::fText->Show();
    fText& f = *forms::fText;
    f.Grid1.setRow(1);
    f.Grid1.setCol(tcObserver);
    int key = '7';
    f.Grid1_KeyPress(key);
    key = '8';
    f.Grid1_KeyPress(key);
    EXPECT_EQ(f.Grid1.TextMatrix(1, tcObserver), "7");
    // The distance takes digits once the row's instrument is a Ni002.
    f.Grid1.setCol(tcInstrument);
    key = '4';
    f.Grid1_KeyPress(key);
    f.Grid1.setCol(tcDist);
    key = '5';
    f.Grid1_KeyPress(key);
    EXPECT_EQ(f.Grid1.TextMatrix(1, tcDist), "25");
    EXPECT_EQ(f.model().cell(1, tcDist), "25");
}

// Every key and chord in every cell of the height-difference grid: no cell takes a control
// character; a digit cell takes the pasted digits its rule lets in.
TEST_F(TextForm, ChordsAndPastesLeaveNoControlCharacterInTheGrid) {
    forms::fText->Show();
    fText& f = *forms::fText;
    ravo::test::pressEveryChord(f.Grid1);
    EXPECT_EQ(ravo::test::cellsWithControlCharacters(f.Grid1), std::vector<std::string>{});
    for (int c = 0; c < TextCols; ++c)
        for (int r = 1; r < f.Grid1.Rows(); ++r) {
            const std::string t = f.model().cell(r, c);
            EXPECT_EQ(t, f.Grid1.TextMatrix(r, c)) << r << "," << c;
        }
    EXPECT_EQ(f.Grid1.TextMatrix(1, tcObserver), "7");  // one digit: the first pasted one
}

}  // namespace

namespace {

// 設定 on a tab with nothing chosen says which attribute is missing, with the program's title,
// and writes nothing: the grid and its selection stay.
TEST_F(TextForm, SettingATabWithNothingChosenSaysWhich) {
    forms::fText->Show();
    fText& f = *forms::fText;
    const struct {
        int tab;
        const char* message;
    } cases[] = {{tabObserver, "観測者を入力して下さい"}, {tabInstrument, "使用測器を入力して下さい"},
                 {tabRod, "使用標尺を入力して下さい"}, {tabKind, "水準点等級を入力して下さい"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        f.Grid1.setRow(1);
        f.Grid1.setRowSel(5);
        prompter.clear();
        f.cmdSetGrid[static_cast<std::size_t>(c.tab)]->Click();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0].text, c.message);
        EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
        EXPECT_EQ(f.Grid1.Row(), 1);
        EXPECT_EQ(f.Grid1.RowSel(), 5);
        for (int r = 1; r <= 5; ++r) EXPECT_EQ(f.Grid1.TextMatrix(r, attributeColumn(c.tab)), "") << r;
    }
}

}  // namespace

namespace {

// An observer the master holds from an earlier build, longer than today's entry limit: the
// editor's list and its name label show it whole, and 設定 writes its code.
TEST_F(TextForm, AnObserverStoredUnderAnEarlierLimitIsListedWhole) {
    const std::string name(30, 'N');
    {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        d.Execute("UPDATE ComKansokushameiMst SET 観測者名 = ?", {vb::Variant(name)});
        d.Close();
    }
    forms::fText->Show();
    fText& f = *forms::fText;
    setAll(f, f.CmbKansokushamei, tabObserver);
    EXPECT_EQ(f.lblKansokushaNo.text().toStdString(), "3");
    EXPECT_EQ(f.lblKansokushaName.text().toStdString(), name);
    EXPECT_EQ(f.Grid1.TextMatrix(1, tcObserver), "3");
}

}  // namespace

namespace {

// A branch C-X that the automatic sorting left without a run mark: the opening names it under
// the program's title, the 往路・復路 tab lists it, and given its runs there it is in the grid
// at once and its runs are stored with the save. The input check speaks under the program's
// title too.
TEST_F(TextForm, SectionsWithoutARunAreNamedListedAndMarkedInTheWindow) {
    struct Title {
        Title() { ui::setAppTitle("RAVOBOOK"); }
        ~Title() { ui::setAppTitle({}); }
    } title;
    pf.insertRows(db, "EditData",
                  {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点", "至水準点", "観測日", "距離",
                   "測点数", "比高", "平均温度", "往路復路", "GroupCount"},
                  {{"A", "0005-999", "P", "R", "0", "C", "X", "2019/05/03", "1", "10", "0.1", "14", "", 5},
                   {"A", "0006-999", "P", "R", "0", "X", "C", "2019/05/04", "1", "10", "-0.1", "14", "", 6}});
    forms::fText->Show();
    fText& f = *forms::fText;
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].text.find("往路・復路の区分がない区間は比高データに入れていません"), std::string::npos);
    EXPECT_NE(prompter.messages()[0].text.find("\nC→X、X→C"), std::string::npos) << prompter.messages()[0].text;
    EXPECT_EQ(prompter.messages()[0].title, "RAVOBOOK");
    EXPECT_EQ(f.SSTab2.TabCaption(5), "往路・復路(&G)");
    ASSERT_EQ(f.lstKubunNashi.ListCount(), 2);
    EXPECT_EQ(f.lstKubunNashi.List(0), "P  R  0  0005-999  C→X  2019/05/03  （区分なし）");
    EXPECT_TRUE(f.Grid1.Rows() <= 7 || f.Grid1.TextMatrix(7, tcBench).empty());

    // The missing observer refused under the program's title.
    prompter.clear();
    f.m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "観測者を入力して下さい");
    EXPECT_EQ(prompter.messages()[0].title, "RAVOBOOK");

    // 設定 with no section chosen says so.
    prompter.clear();
    f.cmdSetGrid[5]->Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "往路・復路を指定する区間を一覧から選んでください");

    // An observer set before the runs are given stays on its rows.
    f.CmbKansokushamei.setListIndex(0);
    f.Grid1.setRow(1);
    f.Grid1.setRowSel(5);
    f.cmdSetGrid[tabObserver]->Click();
    prompter.clear();
    for (int i : {0, 1}) {
        f.lstKubunNashi.setListIndex(i);
        f.CmbOuhuku.setListIndex(i);  // 往路, then 復路
        f.cmdSetGrid[5]->Click();
    }
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(f.lstKubunNashi.List(0), "P  R  0  0005-999  C→X  2019/05/03  往路");
    EXPECT_EQ(f.lstKubunNashi.List(1), "P  R  0  0006-999  X→C  2019/05/04  復路");
    EXPECT_EQ(f.Grid1.TextMatrix(5, tcBench), "C");
    EXPECT_EQ(f.Grid1.TextMatrix(5, tcHeight1), "0.1000");
    EXPECT_EQ(f.Grid1.TextMatrix(5, tcHeight2), "-0.1000");
    EXPECT_EQ(f.Grid1.TextMatrix(7, tcBench), "X");
    for (int r : {1, 3, 5}) EXPECT_EQ(f.Grid1.TextMatrix(r, tcObserver), "3") << r;
    for (int r = 1; r < f.Grid1.Rows(); ++r)
        for (int c = 0; c < TextCols; ++c) EXPECT_EQ(f.Grid1.TextMatrix(r, c), f.model().cell(r, c)) << r << "," << c;

    setAll(f, f.CmbKansokushamei, tabObserver);
    f.Grid1.setRow(1);
    f.Grid1.setRowSel(7);
    for (auto [combo, tab] : {std::pair{&f.CmbKansokushamei, tabObserver}, std::pair{&f.CmbShiyouKikaimei, tabInstrument},
                              std::pair{&f.CmbShiyouHyoushakumei, tabRod}, std::pair{&f.CmbToukyu, tabKind}}) {
        combo->setListIndex(0);
        f.Grid1.setRow(1);
        f.Grid1.setRowSel(7);
        f.cmdSetGrid[static_cast<std::size_t>(tab)]->Click();
    }
    prompter.clear();
    prompter.answerMsgBox(ui::vbOK);
    f.m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[1].text, "保存しました");
    EXPECT_EQ(storedColumn("SELECT 往路復路 FROM EditData WHERE GroupCount >= 5 ORDER BY GroupCount", "往路復路"),
              (std::vector<std::string>{"I", "II"}));
    EXPECT_EQ(stored("水準点"), (std::vector<std::string>{"A", "B", "C", "X"}));
    EXPECT_EQ(f.lstKubunNashi.ListCount(), 0);
}

}  // namespace

namespace {

// Saved without giving the branch its runs: after 保存しました the window names the sections
// it did not save and why, and their rows keep no run.
TEST_F(TextForm, TheSaveNamesTheSectionsItLeftOut) {
    pf.insertRows(db, "EditData",
                  {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点", "至水準点", "観測日", "距離",
                   "測点数", "比高", "平均温度", "往路復路", "GroupCount"},
                  {{"A", "0005-999", "P", "R", "0", "C", "X", "2019/05/03", "1", "10", "0.1", "14", "", 5},
                   {"A", "0006-999", "P", "R", "0", "X", "C", "2019/05/04", "1", "10", "-0.1", "14", "", 6}});
    forms::fText->Show();
    fText& f = *forms::fText;
    for (auto [combo, tab] : {std::pair{&f.CmbKansokushamei, tabObserver}, std::pair{&f.CmbShiyouKikaimei, tabInstrument},
                              std::pair{&f.CmbShiyouHyoushakumei, tabRod}, std::pair{&f.CmbToukyu, tabKind}})
        setAll(f, *combo, tab);
    prompter.clear();
    prompter.answerMsgBox(ui::vbOK);
    f.m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 3u);
    EXPECT_EQ(prompter.messages()[1].text, "保存しました");
    EXPECT_EQ(prompter.messages()[2].text,
              "往路・復路の区分がない次の区間は比高データに保存していません（自動並替で鎖から外れた区間）。"
              "保存するには「往路・復路」タブで区分を指定してから保存してください。\n"
              "事業番号 P  路線番号 R  データ形式 0：C→X、X→C");
    EXPECT_EQ(prompter.messages()[2].title, ui::appTitle());
    EXPECT_EQ(prompter.messages()[2].icon, ui::vbExclamation);
    EXPECT_EQ(stored("水準点"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(storedColumn("SELECT 往路復路 FROM EditData WHERE GroupCount >= 5 ORDER BY GroupCount", "往路復路"),
              (std::vector<std::string>{"", ""}));
    EXPECT_EQ(f.lstKubunNashi.ListCount(), 2);
}

}  // namespace
