// The section editor offscreen, as an operator uses it: rows picked with the mouse or the
// space bar, edit menu items chosen, questions answered; then the grid, the stored rows
// and a reload are looked at.

#include "fieldbook/Forms.h"
#include "fieldbook/fAutoSort.h"

#include "dao/Dao.h"
#include "shared/Common.h"
#include "support/GridKeys.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace fieldbook;

namespace {

const std::vector<std::string> editColumns{"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点", "至水準点",
                                           "観測日", "距離", "測点数", "比高", "平均温度", "前温度", "後温度",
                                           "往路復路", "GroupCount"};

std::vector<vb::Variant> stored(const char* label, const char* from, const char* to, const char* date, const char* dist,
                                const char* setups, const char* height, const char* mean, const char* t1,
                                const char* t2, const char* run, int group) {
    return {"A", label, "000004", "01", "0", from, to, date, dist, setups, height, mean, t1, t2, run, group};
}

class SectionEditor : public ::testing::Test {
protected:
    void SetUp() override {
        jobDb = pf.addJob('A');
        pf.writeJobSel("A,1");
        Common::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([] {});
        fieldbook::resetForTests();
        const std::string program = pf.dir() + "RAVOBOOK";
        const char* argv[] = {program.c_str(), jobDb.c_str()};
        win::setCommandLine(2, argv);
        pf.insertRows(jobDb, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"}, {{"A", "000004", "一等"}});
        pf.insertRows(jobDb, "ComRosenBangoMst", {"JobId", "路線番号"}, {{"A", "01"}, {"A", "R'2"}});
    }
    void TearDown() override {
        // Leaving the editor shows the menu again: a second pass unloads that too.
        for (int pass = 0; pass < 2; ++pass)
            for (ui::Form* f : ui::Forms()) f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Common::resetForTests();
    }

    // Three groups: a forward run A→C, its partial backward run C→B, and a
    // re-measurement of the section B→C.
    void storeThreeGroups() {
        pf.insertRows(jobDb, "EditData", editColumns,
                      {stored("0001-001", "A", "B", "2020/04/01", "100", "2", "1.0000", "21.0", "20", "22", "", 1),
                       stored("0001-002", "B", "C", "2020/04/02", "200", "4", "2.0000", "19.0", "18", "20", "", 1),
                       stored("0001-999", "A", "C", "2020/04/02", "300", "6", "3.0000", "20.0", "", "", "I", 1),
                       stored("0002-001", "C", "B", "2020/04/03", "150", "3", "-2.0000", "10.0", "10", "10", "", 2),
                       stored("0002-999", "C", "B", "2020/04/03", "150", "3", "-2.0000", "10.0", "", "", "II", 2),
                       stored("0003-001", "B", "C", "2020/04/05", "210", "4", "2.1000", "15.0", "14", "16", "", 3),
                       stored("0003-999", "B", "C", "2020/04/05", "210", "4", "2.1000", "15.0", "", "", "", 3)});
    }

    // Opens the editor from the menu, as the operator does.
    fEdit& open() {
        forms::fMain->Show();
        EXPECT_TRUE(forms::fMain->Loaded());
        forms::fMain->Command1[1]->click();
        EXPECT_TRUE(forms::fEdit.exists());
        fEdit& f = *forms::fEdit;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        return f;
    }
    ui::FlexGrid& grid() { return forms::fEdit->Grid1; }

    // A mouse click on a cell of the editor's grid.
    void click(int row, int col = 0) {
        ui::FlexGrid& g = grid();
        const QModelIndex idx = g.model()->index(row - 1, col);
        g.scrollTo(idx);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(idx).center());
        ASSERT_EQ(g.MouseRow(), row);  // a confirmed edit moves the current row on
    }
    void choose(int item) {
        ASSERT_TRUE(forms::fEdit->m2item[static_cast<std::size_t>(item)]->Enabled()) << item;
        forms::fEdit->m2item[static_cast<std::size_t>(item)]->trigger();
    }
    int rowOf(const std::string& label) {
        for (int r = 1; r < grid().Rows(); ++r)
            if (grid().TextMatrix(r, colLabel) == label) return r;
        return -1;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (int r = 1; r < grid().Rows(); ++r) out.push_back(grid().TextMatrix(r, colLabel));
        return out;
    }
    // "label|from|to|date|dist|setups|height|mean|run|再測" of a row.
    std::string rowText(int r) {
        std::string s = grid().TextMatrix(r, colLabel);
        for (int c : {colFrom, colTo, colDate, colDist, colSetups, colHeight, colMeanTemp, colRun, colResurvey})
            s += "|" + grid().TextMatrix(r, c);
        return s;
    }
    std::string rowText(const std::string& label) { return rowText(rowOf(label)); }
    // Columns 0 to 16 of every row up to the last numbered one.
    std::vector<std::vector<std::string>> shown() {
        std::vector<std::vector<std::string>> out;
        int last = grid().Rows() - 1;
        while (last > 0 && grid().TextMatrix(last, colLabel).empty()) --last;
        for (int r = 1; r <= last; ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c <= colResurvey; ++c) cells.push_back(grid().TextMatrix(r, c));
            out.push_back(cells);
        }
        return out;
    }
    std::vector<std::string> messageTexts() {
        std::vector<std::string> out;
        for (const ui::PromptRecord& m : prompter.messages()) out.push_back(m.text);
        return out;
    }
    std::vector<std::string> storedColumn(const std::string& col, const std::string& where = "1=1") {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDb);
        dao::Recordset rs =
            db.OpenRecordset("SELECT * FROM EditData WHERE " + where + " ORDER BY GroupCount, 鎖部No", dao::dbOpenSnapshot);
        std::vector<std::string> out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const vb::Variant v = rs[col].Value();
            out.push_back(v.isNull() ? std::string() : vb::CStr(v));
        }
        rs.Close();
        db.Close();
        return out;
    }
    bool editItemsOff() {
        for (int i = 1; i <= 6; ++i)
            if (forms::fEdit->m2item[static_cast<std::size_t>(i)]->Enabled()) return false;
        return true;
    }

    ravo::test::ProgramFolder pf;
    std::string jobDb;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
};

TEST_F(SectionEditor, OverwriteWithTheReMeasurementThenSaveAndReload) {
    storeThreeGroups();
    open();
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "0001-001", "0001-002", "0001-999", "", "0002-001", "0002-999",
                                                  "", "0003-001", "0003-999", ""}));
    EXPECT_TRUE(editItemsOff());
    const std::string sourceKey = grid().TextMatrix(rowOf("0003-001"), colKey);

    click(rowOf("0003-001"));
    choose(4);
    EXPECT_EQ(prompter.lastMessage(), "移動さきを選択してください。！");
    EXPECT_TRUE(editItemsOff());
    // A separator row asks nothing; No keeps the edit waiting; Yes overwrites.
    prompter.clear();
    click(rowOf("0001-999") + 1);
    EXPECT_TRUE(prompter.messages().empty());
    prompter.answerMsgBox(ui::vbNo);
    click(rowOf("0001-002"));
    prompter.answerMsgBox(ui::vbYes);
    click(rowOf("0001-002"));
    ASSERT_EQ(prompter.messages().size(), 3u);
    EXPECT_EQ(prompter.messages()[0].text, "上書きしますか。");
    EXPECT_EQ(prompter.messages()[0].title, "操作確認");
    EXPECT_EQ(prompter.messages()[0].buttons, ui::vbYesNoCancel);
    EXPECT_EQ(prompter.messages()[1].text, "移動さきを選択してください。！");
    EXPECT_EQ(prompter.messages()[2].text, "上書きしますか。");

    EXPECT_EQ(labels(), (std::vector<std::string>{"", "0001-001", "0001-002", "0001-999", "", "0002-001", "0002-999",
                                                  "", "0003-999", "", ""}));
    EXPECT_EQ(rowText("0001-001"), "0001-001|A|B|2020/04/01|100|2|1.0000|21.0||");
    EXPECT_EQ(rowText("0001-002"), "0001-002|B|C|2020/04/05|200|4|2.1000|15.0||再測");
    EXPECT_EQ(rowText("0001-999"), "0001-999|A|C|2020/04/05|300|6|3.1000|18.0|I|");
    EXPECT_EQ(rowText("0003-999"), "0003-999|B|C|2020/04/05|210|4|2.1000|15.0||");
    EXPECT_EQ(grid().Row(), rowOf("0001-002"));
    EXPECT_TRUE(editItemsOff());
    EXPECT_EQ(storedColumn("DelFlg", "UniqueKey = " + sourceKey), std::vector<std::string>{"-1"});

    // The save writes the middle date of its members into the closing row of the
    // grade-four project, then the whole grid.
    prompter.clear();
    forms::fEdit->m1item[1]->trigger();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(prompter.messages()[0].title, "Mission Complete!");
    EXPECT_EQ(grid().TextMatrix(rowOf("0001-999"), colDate), "2020/04/03");
    EXPECT_EQ(storedColumn("鎖部No"), (std::vector<std::string>{"0001-001", "0001-002", "0001-999", "0002-001",
                                                                "0002-999", "0003-999"}));
    EXPECT_EQ(storedColumn("GroupCount"), (std::vector<std::string>{"1", "1", "1", "2", "2", "3"}));
    const auto before = shown();

    // Leaving and opening the editor again shows the same grid.
    forms::fEdit->m1item[5]->trigger();
    EXPECT_TRUE(forms::fMain->isVisible());
    open();
    EXPECT_EQ(shown(), before);
}

TEST_F(SectionEditor, MoveAGroupOntoASeparatorRow) {
    storeThreeGroups();
    open();
    click(rowOf("0001-002"));
    choose(5);
    EXPECT_EQ(prompter.lastMessage(), "挿入さきを選択してください。！");
    prompter.clear();
    click(rowOf("0002-001"));  // a numbered row: nothing asked, still waiting
    EXPECT_TRUE(prompter.messages().empty());
    prompter.answerMsgBox(ui::vbYes);
    click(rowOf("0002-999") + 1);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"挿入しますか。"});
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "", "0002-001", "0002-999", "", "0001-001", "0001-002",
                                                  "0001-999", "", "0003-001", "0003-999", ""}));
    EXPECT_EQ(rowText("0001-999"), "0001-999|A|C|2020/04/02|300|6|3.0000|20.0|I|");
    EXPECT_EQ(grid().Row(), rowOf("0001-002"));
    EXPECT_EQ(grid().TextMatrix(rowOf("0001-001"), colKey), "");

    // Saved and reloaded, the groups are numbered in their new order.
    prompter.clear();
    forms::fEdit->m1item[1]->trigger();
    EXPECT_EQ(prompter.lastMessage(), "保存しました");
    forms::fEdit->m1item[5]->trigger();
    open();
    EXPECT_EQ(rowText("0002-999"), "0002-999|A|C|2020/04/02|300|6|3.0000|20.0|I|");
    EXPECT_EQ(rowText("0001-999"), "0001-999|C|B|2020/04/03|150|3|-2.0000|10.0|II|");
}

TEST_F(SectionEditor, JoinAGroupAfterTheGroupThatEndsWhereItStarts) {
    storeThreeGroups();
    open();
    click(rowOf("0002-001"));
    choose(6);
    EXPECT_EQ(prompter.lastMessage(), "接合さきを選択してください。！");
    // 0001-001 ends at B, the source group starts at C: asked, Yes waits on, nothing joined.
    prompter.clear();
    prompter.answerMsgBox(ui::vbYes);
    click(rowOf("0001-001"));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "接合先に誤りがあります。処理を続けますか。");
    EXPECT_EQ(prompter.messages()[0].buttons, ui::vbYesNo);
    EXPECT_EQ(rowOf("0002-001"), 6);
    prompter.answerMsgBox(ui::vbYes);
    click(rowOf("0001-002"));
    EXPECT_EQ(prompter.lastMessage(), "接合しますか。");
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "", "0001-001", "0001-002", "0001-003", "0001-999", "", "",
                                                  "0003-001", "0003-999", ""}));
    // Every member keeps its own date; the closing row has the later one and the totals.
    EXPECT_EQ(rowText("0001-001"), "0001-001|A|B|2020/04/01|100|2|1.0000|21.0||");
    EXPECT_EQ(rowText("0001-002"), "0001-002|B|C|2020/04/02|200|4|2.0000|19.0||");
    EXPECT_EQ(rowText("0001-003"), "0001-003|C|B|2020/04/03|150|3|-2.0000|10.0||");
    EXPECT_EQ(rowText("0001-999"), "0001-999|A|B|2020/04/03|450|9|1.0000|16.7||");
    EXPECT_TRUE(editItemsOff());

    // No to the mismatch question ends the waiting: the next click asks nothing.
    click(rowOf("0003-001"));
    choose(6);
    prompter.clear();
    prompter.answerMsgBox(ui::vbNo);
    click(rowOf("0001-002"));  // ends at C, the group starts at B
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"接合先に誤りがあります。処理を続けますか。"});
    click(rowOf("0001-001"));  // would fit, but nothing waits any more
    EXPECT_EQ(prompter.messages().size(), 1u);
}

TEST_F(SectionEditor, CutASectionAndPasteItWithTheSpaceBarAsAGroupOfItsOwn) {
    storeThreeGroups();
    open();
    const std::string key = grid().TextMatrix(rowOf("0001-002"), colKey);
    click(rowOf("0001-002"), colFrom);
    EXPECT_FALSE(forms::fEdit->m2item[3]->Enabled());
    choose(1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "0001-001", "0001-999", "", "0002-001", "0002-999", "",
                                                  "0003-001", "0003-999", ""}));
    EXPECT_EQ(rowText("0001-999"), "0001-999|A|C|2020/04/02|100|2|1.0000|21.0|I|");
    EXPECT_EQ(storedColumn("DelFlg", "UniqueKey = " + key), std::vector<std::string>{"-1"});
    EXPECT_TRUE(forms::fEdit->m2item[3]->Enabled());
    EXPECT_EQ(grid().Col(), colFrom);

    choose(3);
    EXPECT_EQ(prompter.lastMessage(), "貼り付け先を選択してください。！");
    prompter.clear();
    click(rowOf("0002-001"));  // a numbered row: nothing asked
    EXPECT_TRUE(prompter.messages().empty());
    // The space bar on the top separator picks it as the destination.
    grid().setRow(1);
    prompter.answerMsgBox(ui::vbYes);
    QTest::keyClick(&grid(), Qt::Key_Space);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"貼り付けますか。"});
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "0001-999", "", "0002-001", "0002-999", "", "0003-001",
                                                  "0003-999", "", "0004-001", "0004-999", ""}));
    EXPECT_EQ(rowText(2), "0001-999|B|C|2020/04/02|200|4|2.0000|19.0||");
    EXPECT_EQ(grid().TextMatrix(1, colLabel), "");  // the space was not typed as well
    EXPECT_FALSE(forms::fEdit->m2item[3]->Enabled());

    // The cut group goes whole; the separator rows stay.
    click(rowOf("0003-001"));
    choose(2);
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "0001-999", "", "0002-001", "0002-999", "", "", "0004-001",
                                                  "0004-999", ""}));
    EXPECT_EQ(storedColumn("DelFlg", "DelFlg = -1").size(), 3u);
}

TEST_F(SectionEditor, AutomaticSortOfAShuffledBookThroughTheDialog) {
    // The start benchmark has 12 characters.
    const char* S = "ABCDEFGHIJKL";
    pf.insertRows(jobDb, "EditData", editColumns,
                  {stored("0001-001", S, "M", "2020/05/01", "100", "2", "1.0000", "", "", "", "", 1),
                   stored("0001-999", S, "M", "2020/05/01", "100", "2", "1.0000", "", "", "", "", 1),
                   stored("0002-001", "M", "E", "2020/05/02", "100", "2", "1.0000", "", "", "", "", 2),
                   stored("0002-999", "M", "E", "2020/05/02", "100", "2", "1.0000", "", "", "", "", 2),
                   stored("0003-001", "E", "M", "2020/05/03", "100", "2", "-1.0000", "", "", "", "", 3),
                   stored("0003-999", "E", "M", "2020/05/03", "100", "2", "-1.0000", "", "", "", "", 3),
                   stored("0004-001", "M", S, "2020/05/04", "100", "2", "-1.0000", "", "", "", "", 4),
                   stored("0004-999", "M", S, "2020/05/04", "100", "2", "-1.0000", "", "", "", "", 4)});
    open();
    const auto before = shown();

    // From a section row no line is chosen; 戻る re-orders nothing.
    click(rowOf("0001-001"));
    prompter.onModal("fAutoSort", [](QWidget* w) {
        auto* d = static_cast<fAutoSort*>(w);
        EXPECT_EQ(d->lstHyouseki.ListCount(), 4);
        EXPECT_EQ(d->lstHyouseki.ListIndex(), -1);
        EXPECT_EQ(d->lblJiNo.Caption(), "");
        EXPECT_EQ(d->lblItaruNo.Caption(), "");
        d->Command1.click();
    });
    choose(0);
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(forms::fEdit->isVisible());
    EXPECT_EQ(grid().Row(), rowOf("0001-001"));

    // 実行 from the group the cursor was on: its line is chosen, the labels carry the
    // whole numbers.
    click(rowOf("0001-999"));
    std::vector<std::string> lines;
    std::string fromLabel, toLabel;
    prompter.onModal("fAutoSort", [&](QWidget* w) {
        auto* d = static_cast<fAutoSort*>(w);
        for (int i = 0; i < d->lstHyouseki.ListCount(); ++i) lines.push_back(d->lstHyouseki.List(i));
        EXPECT_EQ(d->lstHyouseki.ListIndex(), 0);
        fromLabel = d->lblJiNo.Caption();
        toLabel = d->lblItaruNo.Caption();
        d->CmdSrt.click();
    });
    choose(0);
    EXPECT_EQ(lines, (std::vector<std::string>{" ABCDEFGHIJKL;          M", "           M;          E",
                                               "           E;          M", "           M;ABCDEFGHIJKL"}));
    EXPECT_EQ(fromLabel, S);
    EXPECT_EQ(toLabel, "M");
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "0001-001", "0001-999", "", "0004-001", "0004-999", "",
                                                  "0002-001", "0002-999", "", "0003-001", "0003-999", ""}));
    EXPECT_EQ(grid().TextMatrix(rowOf("0001-999"), colRun), "I");
    EXPECT_EQ(grid().TextMatrix(rowOf("0004-999"), colRun), "II");
    EXPECT_EQ(grid().TextMatrix(rowOf("0002-999"), colRun), "I");
    EXPECT_EQ(grid().TextMatrix(rowOf("0003-999"), colRun), "II");
    EXPECT_EQ(grid().Row(), rowOf("0001-999"));
}

TEST_F(SectionEditor, ACutNearTheEndKeepsTheRowWhereItStoodInTheView) {
    std::vector<std::vector<vb::Variant>> rows;
    for (int k = 1; k <= 15; ++k) {
        const std::string a = "B" + std::to_string(k), b = "B" + std::to_string(k + 1);
        char no[16];
        std::snprintf(no, sizeof no, "%04d", k);
        rows.push_back(stored((std::string(no) + "-001").c_str(), a.c_str(), b.c_str(), "2020/04/01", "100", "2",
                              "1.0000", "20.0", "20", "20", "", k));
        rows.push_back(stored((std::string(no) + "-999").c_str(), a.c_str(), b.c_str(), "2020/04/01", "100", "2",
                              "1.0000", "20.0", "", "", "", k));
    }
    pf.insertRows(jobDb, "EditData", editColumns, rows);
    open();
    ui::FlexGrid& g = grid();
    ASSERT_EQ(g.Rows(), 47);
    // The view scrolled down as far as it goes, a section a few rows below its top picked.
    g.setTopRow(g.Rows() - 1);
    const int top = g.TopRow();
    ASSERT_GT(top, 1);
    const int picked = top + 3 + (g.TextMatrix(top + 3, colLabel).empty() ? 1 : 0);
    click(picked, colFrom);
    const int offset = picked - g.TopRow();
    choose(1);
    EXPECT_EQ(g.Rows(), 46);
    EXPECT_TRUE(g.Row() - g.TopRow() == offset || g.Row() == g.Rows() - 1)
        << g.Row() << " " << g.TopRow() << " " << offset;
    EXPECT_EQ(g.Col(), colFrom);
}

TEST_F(SectionEditor, AnEmptyJobAndTheLayoutOnResize) {
    fEdit& f = open();
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(grid().TextMatrix(0, 17), "old_Gruop");
    EXPECT_EQ(grid().TextMatrix(0, 11), "温度１");
    EXPECT_EQ(f.cmbDatakbn.ListCount(), 5);
    EXPECT_EQ(f.CMB_SetGB.List(2), "取消");
    EXPECT_EQ(f.txtJigyobango.List(0), "000004");
    EXPECT_TRUE(f.m2item[0]->Enabled());
    // Saving a grid without sections deletes nothing and says why.
    f.m1item[1]->trigger();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"保存する区間がありません。"});
    // Twice the design width doubles the grid's width; the lower lines keep their height.
    const int top = f.txtRosenBangou.Top();
    f.resize(f.width() * 2, f.height());
    EXPECT_NEAR(grid().Width(), 19600, 30);
    EXPECT_EQ(f.txtRosenBangou.Top(), top);
}

TEST_F(SectionEditor, TypedTextAndButtonsAreStoredExactly) {
    storeThreeGroups();
    fEdit& f = open();
    ui::FlexGrid& g = grid();
    // Typing into the from-benchmark: apostrophes kept, the twelfth character refused.
    click(rowOf("0001-001"), colFrom);
    QTest::keyClick(&g, Qt::Key_Backspace);
    QTest::keyClicks(&g, "O'Brien's-BM");
    EXPECT_EQ(g.TextMatrix(rowOf("0001-001"), colFrom), "O'Brien's-B");
    // The date column drops hyphens; the project column takes no key.
    click(rowOf("0002-001"), colDate);
    for (int i = 0; i < 10; ++i) QTest::keyClick(&g, Qt::Key_Backspace);
    QTest::keyClicks(&g, "2024-05-31");
    EXPECT_EQ(g.TextMatrix(rowOf("0002-001"), colDate), "20240531");
    for (int i = 0; i < 8; ++i) QTest::keyClick(&g, Qt::Key_Backspace);
    QTest::keyClicks(&g, "2024/05/317");
    EXPECT_EQ(g.TextMatrix(rowOf("0002-001"), colDate), "2024/05/31");
    click(rowOf("0002-001"), colJigyo);
    QTest::keyClicks(&g, "9");
    EXPECT_EQ(g.TextMatrix(rowOf("0002-001"), colJigyo), "000004");
    // Enter on the last row adds one row, on any other row none.
    const int rows = g.Rows();
    click(rows - 2, colFrom);
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(g.Rows(), rows);
    g.setRow(rows - 1);
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(g.Rows(), rows + 1);

    // A route with an apostrophe set on the first group by its button; the run button
    // writes only the closing row.
    f.txtJigyobango.setListIndex(0);
    EXPECT_EQ(f.txtRosenBangou.ListCount(), 2);
    g.setRow(rowOf("0001-001"));
    g.setRowSel(rowOf("0001-999") + 1);
    f.txtRosenBangou.setListIndex(1);
    f.cmdSetGrid[1]->click();
    f.CMB_SetGB.setListIndex(1);
    f.cmdSetGrid[3]->click();
    EXPECT_EQ(g.TextMatrix(rowOf("0001-001"), colRosen), "R'2");
    EXPECT_EQ(g.TextMatrix(rowOf("0001-999"), colRosen), "R'2");
    EXPECT_EQ(g.TextMatrix(rowOf("0001-001"), colRun), "");
    EXPECT_EQ(g.TextMatrix(rowOf("0001-999"), colRun), "II");

    // A section without a date stops the save before anything is written.
    g.setTextMatrix(rowOf("0003-001"), colDate, "");
    prompter.clear();
    f.m1item[1]->trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "観測日を入力して下さい");
    EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbExclamation);
    EXPECT_EQ(storedColumn("自水準点")[0], "A");

    g.setTextMatrix(rowOf("0003-001"), colDate, "2020/04/05");
    prompter.clear();
    f.m1item[1]->trigger();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(storedColumn("自水準点")[0], "O'Brien's-B");
    EXPECT_EQ(storedColumn("路線番号")[0], "R'2");
    EXPECT_EQ(storedColumn("観測日", "鎖部No = '0002-001'"), std::vector<std::string>{"2024/05/31"});

    // A project number too long for its column: the insert's own message, then the
    // failure; the rows stored before stay.
    f.txtJigyobango.setText("0123456789");
    g.setRow(rowOf("0001-001"));
    g.setRowSel(rowOf("0001-001"));
    f.cmdSetGrid[0]->click();
    prompter.clear();
    f.m1item[1]->trigger();
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[0].title, "FcEditSaveRows");
    EXPECT_EQ(prompter.messages()[1].text, "システムエラーが発生しました");
    EXPECT_EQ(prompter.messages()[1].title, "Mission Incomplete!");
    EXPECT_EQ(storedColumn("事業番号")[0], "000004");
    EXPECT_EQ(storedColumn("自水準点")[0], "O'Brien's-B");
}

// Every key and chord in every cell of the section grid: no cell takes a control character,
// and whatever the save then writes holds none.
TEST_F(SectionEditor, ChordsAndPastesLeaveNoControlCharacterInTheGrid) {
    storeThreeGroups();
    open();
    ravo::test::pressEveryChord(grid());
    EXPECT_EQ(ravo::test::cellsWithControlCharacters(grid()), std::vector<std::string>{});
    forms::fEdit->m1item[1]->trigger();
    for (const char* col : {"鎖部No", "自水準点", "至水準点", "観測日", "距離", "比高", "往路復路"})
        for (const std::string& v : storedColumn(col))
            for (unsigned char ch : v) EXPECT_FALSE(ch < 32 || ch == 127) << col << ": " << v;
}

}  // namespace
