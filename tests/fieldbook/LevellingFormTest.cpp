// The levelling form offscreen: choosing a data kind and project, the grid loaded and
// computed, the height page's numeric check, typing into the grid, the reversal page and
// the save.

#include "fieldbook/fSuijyun.h"

#include "FormSupport.h"
#include "support/GridKeys.h"
#include "fieldbook/Forms.h"
#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

namespace {

using namespace fieldbook;

class LevellingForm : public fbtest::TaskFormTest<fSuijyun, forms::fSuijyun> {
protected:
    // Route 1 A → B → C of project P1; with secondRoute, route 2 C → D after it.
    void addJobData(bool secondRoute = false) {
        pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"}, {{"A", "P1", "3級"}});
        pf.insertRows(db, "EditTextData",
                      {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺", "観測日", "水準点",
                       "距離", "往復点数", "比高Ⅰ", "比高Ⅱ", "温度", "DataKubun"},
                      {{1, "A", "P1", "1", "1", "2", "3", "2019/05/01", "A", 100.0, "10", 1.234, -1.235, "14", "0"},
                       {2, "A", "P1", "1", "1", "2", "3", "2019/05/02", "B", 50.0, "5", -0.5, 0.5, "15", "0"},
                       {3, "A", "P1", "1", "1", "2", "3", " ", "C", 0.0, "0", 0.0, 0.0, " ", "0"}});
        if (secondRoute)
            pf.insertRows(db, "EditTextData",
                          {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺", "観測日",
                           "水準点", "距離", "往復点数", "比高Ⅰ", "比高Ⅱ", "温度", "DataKubun"},
                          {{4, "A", "P1", "2", "1", "2", "3", "2019/05/03", "C", 80.0, "8", 0.25, -0.25, "16", "0"},
                           {5, "A", "P1", "2", "1", "2", "3", " ", "D", 0.0, "0", 0.0, 0.0, " ", "0"}});
    }
    // Opens the form, picks data kind 0 and project P1, and loads.
    fSuijyun& openLoaded() {
        forms::fSuijyun->Show();
        fSuijyun& f = *forms::fSuijyun;
        f.LstDataKubun.setListIndex(0);
        EXPECT_EQ(f.cmbJIgyoBango1.ListCount(), 1);
        f.cmbJIgyoBango1.setListIndex(0);
        f.CmdSeiDataOpen.Click();
        return f;
    }
    std::vector<std::string> stored(const std::string& column) {
        return storedColumn("SELECT * FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder", column);
    }
};

TEST_F(LevellingForm, WithoutHeightDifferencesItSaysSoAndSavesNothing) {
    forms::fSuijyun->Show();
    fSuijyun& f = *forms::fSuijyun;
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "対象データが存在しません。テキスト編集画面にて処理を行ってください。");
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    EXPECT_EQ(f.LstDataKubun.ListCount(), 5);
    f.m1item[1]->Click();
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(stored("JobId").empty());
    f.m1item[2]->Click();
    EXPECT_EQ(menuShown, 1);
}

TEST_F(LevellingForm, LoadsComputesChecksTheHeightAndSaves) {
    addJobData();
    fSuijyun& f = openLoaded();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.lblJigyobango.Caption(), "P1");
    EXPECT_EQ(f.Grid1.TextMatrix(0, lcHeight), "標高");
    EXPECT_EQ(f.Grid1.TextMatrix(1, lcBench), "A");
    // Grade 3 without temperatures: (1.234 + 1.235) / 2 = 1.2345 → 1.235.
    EXPECT_EQ(f.Grid1.TextMatrix(2, lcHeight), "1.235");
    EXPECT_EQ(f.Grid1.TextMatrix(4, lcHeight), "-0.500");
    EXPECT_EQ(f.LstHyousekiNo3.ListCount(), 3);

    // The height page on the route's first point: bad texts get their message and
    // change nothing; a number is formatted and set.
    f.SSTab2.setTab(2);
    f.Grid1.setRow(1);
    f.Grid1_Click();
    ASSERT_TRUE(f.Cmdset3.isEnabled());
    struct Typed {
        std::string text, message;
    };
    for (const Typed& t : {Typed{"1a", "0～9 . - 以外は入力できません"}, Typed{"12-5", "-は先頭に入力してください"}}) {
        prompter.clear();
        f.txtHyoukou.setText(t.text);
        f.Cmdset3.Click();
        ASSERT_EQ(prompter.messages().size(), 1u) << t.text;
        EXPECT_EQ(prompter.messages()[0].text, t.message);
        EXPECT_EQ(f.Grid1.TextMatrix(1, lcHeight), "0");
    }
    // Two spreadsheet cells pasted into the box give the first one, never the two joined;
    // a height typed with full-width digits and signs is the half-width number it shows.
    const struct {
        const char* how;
        QString entered;
        const char* set;
    } entries[] = {
        {"pasted", QStringLiteral("25.4321\t9\r\n7"), "25.432"},
        {"typed full-width", QStringLiteral("－１２．５"), "-12.500"},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.how);
        f.txtHyoukou.setText("");
        if (std::string(e.how) == "pasted") {
            QApplication::clipboard()->setText(e.entered);
            ravo::test::pressKey(&f.txtHyoukou, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
        } else {
            for (QChar ch : e.entered) ravo::test::pressKey(&f.txtHyoukou, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        }
        f.Cmdset3.Click();
        EXPECT_EQ(f.txtHyoukou.Text(), e.set);
        EXPECT_EQ(f.Grid1.TextMatrix(1, lcHeight), e.set);
    }
    // A point inside the route takes no height here.
    f.Grid1.setRow(3);
    f.Grid1_Click();
    EXPECT_FALSE(f.Cmdset3.isEnabled());

    // Place names on page 0.
    f.SSTab2.setTab(0);
    f.Grid1.setRow(1);
    f.Grid1_Click();
    f.txtZu.setText("図A");
    f.txtKen.setText("県");
    f.cmdSet1.Click();
    EXPECT_EQ(f.Grid1.TextMatrix(1, lcZu), "図A");

    prompter.clear();
    f.m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "保存しました");
    EXPECT_EQ(stored("標石番号"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(stored("標高"), (std::vector<std::string>{"-12.500", "<null>", "<null>"}));
    EXPECT_EQ(stored("中数"), (std::vector<std::string>{"1.235", "-0.500", "-11.765"}));
    EXPECT_EQ(stored("図"), (std::vector<std::string>{"図A", "図A", "図A"}));
}

TEST_F(LevellingForm, TypingTakesKeysOnlyWhereAllowed) {
    addJobData();
    fSuijyun& f = openLoaded();
    auto type = [&](int row, int col, const std::string& keys) { return typeInto(f, row, col, keys); };
    EXPECT_EQ(type(1, lcHeight, "5"), "05");   // the route's first point
    EXPECT_EQ(type(3, lcHeight, "5"), "");     // a point inside the route
    EXPECT_EQ(type(2, lcHeight, "5"), "1.235");  // an interval row
    EXPECT_EQ(type(3, lcKen, "ABCDEFGHIJKL"), "ABCDEFGHIJ");
    EXPECT_EQ(f.model().cell(3, lcKen), "ABCDEFGHIJ");
}

TEST_F(LevellingForm, ReversalPageTurnsAStretchAndRefusesTwoRoutes) {
    addJobData();
    fSuijyun& f = openLoaded();
    f.SSTab1.setTab(2);
    f.LstHyousekiNo3.setListIndex(0);
    EXPECT_EQ(f.LstRosen.ListIndex(), 0);
    f.CmdStartNo.Click();
    f.LstHyousekiNo3.setListIndex(2);
    f.CmdEndNo.Click();
    EXPECT_EQ(f.lblStartNo.Caption(), "A");
    EXPECT_EQ(f.lblEndNo.Caption(), "C");
    f.CmdLstHyousekiNoSrt.Click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.Grid1.TextMatrix(1, lcBench), "C");
    EXPECT_EQ(f.Grid1.TextMatrix(2, lcHeight), "0.500");
    EXPECT_EQ(f.LstHyousekiNo3.Text(), "");
    EXPECT_EQ(f.LstHyousekiNo3.ListCount(), 3);

    f.lblEndRosen.setCaption("2");
    f.CmdLstHyousekiNoSrt.Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "異なる路線間での並び替えは出来ません");
}

// Every key and chord in every cell: no cell and no saved value takes a control character,
// and the height the first point's cell shows is the height saved.
TEST_F(LevellingForm, ChordsAndPastesLeaveNoControlCharacterAndTheSaveStoresWhatTheCellShows) {
    addJobData();
    fSuijyun& f = openLoaded();
    std::vector<std::string> heights;
    for (int r = 0; r < f.Grid1.Rows(); ++r) heights.push_back(f.Grid1.TextMatrix(r, lcHeight));
    ravo::test::pressEveryChord(f.Grid1);
    EXPECT_EQ(ravo::test::cellsWithControlCharacters(f.Grid1), std::vector<std::string>{});
    // The pastes were typed as keys: "7", "ab", the first line "5" and the first cell "8"; the
    // height cell of the route's first point shows letters no number has, and the save names it.
    EXPECT_EQ(f.Grid1.TextMatrix(1, lcHeight), "07ab58");
    prompter.clear();
    f.m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, mdlGrid::numberCellMessage(1, lcHeight, "標高"));
    EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
    EXPECT_TRUE(stored("JobId").empty());
    // Typed over with numbers (the first point's 12.5), the heights shown are those saved.
    for (int r = 1; r < f.Grid1.Rows(); ++r) {
        if (f.Grid1.TextMatrix(r, lcHeight) == heights[static_cast<std::size_t>(r)]) continue;
        ravo::test::typeInto(f.Grid1, r, lcHeight, "");
        while (!f.Grid1.TextMatrix(r, lcHeight).empty())
            ravo::test::pressKey(&f.Grid1, Qt::Key_Backspace, Qt::NoModifier, "\b");
        ravo::test::typeInto(f.Grid1, r, lcHeight, r == 1 ? "12.5" : heights[static_cast<std::size_t>(r)]);
    }
    EXPECT_EQ(f.Grid1.TextMatrix(1, lcHeight), "12.5");
    prompter.clear();
    f.m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "保存しました");
    EXPECT_EQ(vb::Val(stored("標高").at(0)), 12.5);
    EXPECT_EQ(controlCharacterValues("KansokuSeikaData"), std::vector<std::string>{});
}

// A height typed into the grid's height cell or into the height page's box, then Enter,
// then save: a text of number characters that makes no number ("1-2", a slip for "-12") is
// refused at the save with its row and column (the box refuses it at 設定) and nothing is
// stored; a number is stored as the cell shows it.
TEST_F(LevellingForm, ATypedHeightIsANumberFromTheKeyToTheTable) {
    addJobData();
    fSuijyun& f = openLoaded();
    const int r = 1;  // the route's first point, the one that takes a height
    const std::string caption = vb::Trim(f.Grid1.TextMatrix(0, lcHeight));
    for (const ravo::test::TypedNumber& c : ravo::test::typedNumbers()) {
        SCOPED_TRACE(std::string("grid ") + c.text);
        ravo::test::typeInto(f.Grid1, r, lcHeight, "");
        while (!f.Grid1.TextMatrix(r, lcHeight).empty())
            ravo::test::pressKey(&f.Grid1, Qt::Key_Backspace, Qt::NoModifier, "\b");
        ravo::test::typeInto(f.Grid1, r, lcHeight, c.text);
        ravo::test::pressEnter(f.Grid1);
        ASSERT_EQ(f.Grid1.TextMatrix(r, lcHeight), c.text);
        const std::vector<std::string> before = stored("標高");
        prompter.clear();
        f.m1item[1]->Click();
        ASSERT_EQ(prompter.messages().size(), 1u);
        if (!c.number) {
            EXPECT_EQ(prompter.messages()[0].text, mdlGrid::numberCellProblem(c.text, r, lcHeight, caption));
            EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
            EXPECT_EQ(stored("標高"), before);
        } else {
            EXPECT_EQ(prompter.messages()[0].text, "保存しました");
            ASSERT_FALSE(stored("標高").empty());
            EXPECT_EQ(stored("標高")[0], f.Grid1.TextMatrix(r, lcHeight));
            EXPECT_EQ(f.Grid1.TextMatrix(r, lcHeight), c.text);
        }
    }
    // The box: typed, Enter, 設定, save. A refused text leaves the cell and the table as they
    // were; "-12" is set as the grade's height and stored as the cell shows it.
    f.SSTab2.setTab(2);
    f.Grid1.setRow(r);
    f.Grid1_Click();
    ASSERT_TRUE(f.Cmdset3.isEnabled());
    for (const ravo::test::TypedNumber& c : ravo::test::typedNumbers()) {
        SCOPED_TRACE(std::string("box ") + c.text);
        const std::string cellBefore = f.Grid1.TextMatrix(r, lcHeight);
        const std::vector<std::string> before = stored("標高");
        f.txtHyoukou.setText("");
        for (const char ch : std::string(c.text))
            ravo::test::pressKey(&f.txtHyoukou, Qt::Key_unknown, Qt::NoModifier, QString(QChar(ch)));
        ravo::test::pressKey(&f.txtHyoukou, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        prompter.clear();
        f.Cmdset3.Click();
        const bool refused = !prompter.messages().empty();
        if (!c.number) {
            EXPECT_TRUE(refused);
        }
        if (refused) {
            EXPECT_EQ(f.Grid1.TextMatrix(r, lcHeight), cellBefore);
        }
        if (std::string(c.text) == "-12") {
            EXPECT_FALSE(refused);
            EXPECT_EQ(f.Grid1.TextMatrix(r, lcHeight), "-12.000");
        }
        prompter.clear();
        f.m1item[1]->Click();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0].text, "保存しました");
        ASSERT_FALSE(stored("標高").empty());
        EXPECT_EQ(stored("標高")[0], f.Grid1.TextMatrix(r, lcHeight));
        if (refused) {
            EXPECT_EQ(stored("標高"), before);
        }
    }
}

// Two heights typed for one benchmark through the window: 26.007 set on the height page for C,
// where route 1 ends, and 26.008 typed key by key over the height route 2's start carries there.
// The save names the benchmark, both heights and where each stands, says nothing was saved, and
// stores nothing; with the end's height cleared, the start's is C's one height wherever it is read.
TEST_F(LevellingForm, TwoHeightsTypedForOneBenchmarkAreNotSavedSideBySide) {
    addJobData(true);
    fSuijyun& f = openLoaded();
    ASSERT_EQ(f.Grid1.TextMatrix(5, lcBench), "C");
    ASSERT_EQ(f.Grid1.TextMatrix(7, lcBench), "C");
    // Every stored row whole.
    auto everything = [&] {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset("SELECT * FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder", dao::dbOpenSnapshot);
        std::vector<std::string> out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string row;
            for (int c = 0; c < rs.Fields().Count(); ++c) {
                const vb::Variant v = rs.Fields(c).Value();
                row += (v.isNull() ? std::string("<null>") : vb::CStr(v)) + "|";
            }
            out.push_back(row);
        }
        rs.Close();
        d.Close();
        return out;
    };
    auto setOnPage = [&](int row, const std::string& text) {
        f.SSTab2.setTab(2);
        f.Grid1.setRow(row);
        f.Grid1_Click();
        ASSERT_TRUE(f.Cmdset3.isEnabled());
        f.txtHyoukou.setText(text);
        f.Cmdset3.Click();
    };
    auto save = [&] {
        prompter.clear();
        f.m1item[1]->Click();
        std::vector<std::string> texts;
        for (const auto& m : prompter.messages()) texts.push_back(m.text);
        return texts;
    };
    setOnPage(5, "26.007");
    EXPECT_EQ(save(), std::vector<std::string>{"保存しました"});
    const std::vector<std::string> before = everything();

    const std::string carried = f.Grid1.TextMatrix(7, lcHeight);
    EXPECT_EQ(carried, "26.007");
    EXPECT_EQ(typeInto(f, 7, lcHeight, std::string(carried.size(), '\b') + "26.008"), "26.008");
    const std::vector<std::string> refused = save();
    ASSERT_EQ(refused.size(), 1u);
    for (const std::string part : {"同じ水準点に異なる標高が入力されているため、保存できません。", "水準点 C：",
                                   "路線番号 1 26.007（5行目）", "路線番号 2 26.008（7行目）"})
        EXPECT_NE(refused[0].find(part), std::string::npos) << part << "\n" << refused[0];
    EXPECT_EQ(everything(), before);

    setOnPage(5, "");
    EXPECT_EQ(save(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(f.Grid1.TextMatrix(5, lcHeight), "26.008");
    EXPECT_EQ(f.Grid1.TextMatrix(7, lcHeight), "26.008");
    const std::vector<std::string> benches = stored("標石番号"), heights = stored("標高"), means = stored("中数");
    ASSERT_EQ(benches, (std::vector<std::string>{"A", "B", "C", "C", "D"}));
    EXPECT_EQ(heights[2], "26.008");
    EXPECT_EQ(means[2], "26.008");  // route 1 ends on it
    EXPECT_EQ(heights[3], "26.008");
    EXPECT_EQ(means[4], "26.258");
    // Opened again, the grid reads the one height on both rows.
    f.CmdSeiDataOpen.Click();
    EXPECT_EQ(f.Grid1.TextMatrix(5, lcHeight), "26.008");
    EXPECT_EQ(f.Grid1.TextMatrix(7, lcHeight), "26.008");
}

// "OK" without a data kind, or with one but no project, says which and reads and clears nothing.
TEST_F(LevellingForm, OpenWithAChoiceMissingSaysWhichAndChangesNothing) {
    addJobData();
    fSuijyun& f = openLoaded();
    expectOpenWithAChoiceMissingChangesNothing(f, [](const fSuijyun& g) { return cells(g.Grid1); });
}

// Enlarged to one and a half and to two times its size, the window gives the grid the width it
// gains: the grid reaches to a page margin of the window's right edge, stays inside its page,
// and at twice the size every column up to the height is seen whole without scrolling sideways.
TEST_F(LevellingForm, EnlargedItGivesTheGridItsWidth) {
    addJobData();
    fSuijyun& f = openLoaded();
    const int width = f.Width(), height = f.Height();
    for (const double scale : {1.5, 2.0}) {
        SCOPED_TRACE(scale);
        f.setWidth(static_cast<int>(width * scale));
        f.setHeight(static_cast<int>(height * scale));
        QApplication::processEvents();
        const QPoint gridRight = f.Grid1.mapTo(&f, QPoint(f.Grid1.width(), 0));
        EXPECT_GE(gridRight.x(), f.width() - 40) << "grid " << f.Grid1.width() << " px in a window of " << f.width() << " px";
        EXPECT_LE(f.Grid1.geometry().right(), f.SSTab1.width());
        EXPECT_LE(f.SSTab1.geometry().right(), f.width());
        if (scale == 2.0) {
            const int right = f.Grid1.columnViewportPosition(lcHeight) + f.Grid1.columnWidth(lcHeight);
            EXPECT_LE(right, f.Grid1.viewport()->width()) << "grid " << f.Grid1.width() << " px";
        }
    }
}

}  // namespace
