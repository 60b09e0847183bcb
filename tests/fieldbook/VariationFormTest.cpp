// The variation form offscreen, driven as an operator does: a job with two routes and a
// previous survey, a previous mean picked from the list, typed relocations and dates
// (good and bad), typing into the grid, the save, and the same grid after reopening.

#include "fieldbook/fHendo.h"

#include "FormSupport.h"
#include "fieldbook/Forms.h"
#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace fieldbook;

const vb::Variant Null = vb::Variant::null();

class VariationForm : public fbtest::TaskFormTest<fHendo, forms::fHendo> {
protected:
    void TearDown() override {
        // Values a test typed and left unsaved are dropped at the close's question.
        prompter.clear();
        prompter.answerMsgBox(ui::vbNo);
        TaskFormTest::TearDown();
    }

    // Project P1 (grade 1), data kind 0: route R001 A-B-C, route R002 from C to the new
    // benchmark D. A has a previous height; the interval A-B has no previous mean yet, the
    // interval B-C has one. The previous survey lists A-B and B-C.
    void addJobData() {
        pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"}, {{"A", "P1", "1級"}});
        const std::vector<std::string> cols = {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号",
                                               "標高", "観測年月日", "中数", "前回標高", "前回中数", "RosenEndDataFlg",
                                               "往観側比高", "往観側符号", "復観側比高", "復観側符号", "温度符号", "温度",
                                               "補正値", "図"};
        pf.insertRows(db, "KansokuSeikaData", cols,
                      {{"A", "P1", "R001", 1, "0", "A", "100.0000", "20261101", "1.2345", "100.0100", Null, "  ", "1.2344",
                        " ", "1.2346", " ", " ", "20", "0.3", "Z1"},
                       {"A", "P1", "R001", 2, "0", "B", Null, "20261102", "-0.5000", Null, "-0.5100", "  ", "0.5", "-",
                        "0.5", "-", "-", "2", "0.1", "Z1"},
                       {"A", "P1", "R001", 3, "0", "C", Null, Null, "100.7345", Null, "0.9999", "-1", Null, " ", Null,
                        " ", " ", "18", Null, "Z1"},
                       {"A", "P1", "R002", 1, "0", "C", Null, "20261103", "2.0000", Null, Null, "  ", "2", " ", "2", " ",
                        " ", "19", "0.2", "Z2"},
                       {"A", "P1", "R002", 2, "0", "D", Null, Null, "102.7345", Null, Null, "-1", Null, " ", Null, " ",
                        " ", "19", Null, "Z2"}});
        pf.insertRows(db, "ZenkaiData", {"JobId", "FilName", "等級標石番号", "前回観測日", "前回中数", "SaveOrder"},
                      {{"A", "z.txt", "A", "2020/03/31", "1.2300", 1}, {"A", "z.txt", "B", "2020/04/01", "-0.5100", 2}});
    }

    fHendo& show() {
        forms::fHendo->Show();
        return *forms::fHendo;
    }
    // Picks data kind 0 and the project, and presses "OK".
    void open(fHendo& f, const std::string& project = "P1") {
        f.LstDataKubun.setListIndex(0);
        if (project == "P1") {
            EXPECT_EQ(f.cmbJIgyoBango1.ListCount(), 1);
            f.cmbJIgyoBango1.setListIndex(0);
        } else {
            f.cmbJIgyoBango1.setText(project);
        }
        f.CmdSeiDataOpen.Click();
    }
    void select(fHendo& f, int row, int tab) {
        f.SSTab2.setTab(tab);
        f.Grid1.setRow(row);
        f.Grid1_Click();
    }
    std::vector<std::string> gridCells(const fHendo& f) {
        std::vector<std::string> out;
        for (int r = 0; r < f.Grid1.Rows(); ++r) {
            std::string line;
            for (int c = 0; c < VarCols; ++c) line += f.Grid1.TextMatrix(r, c) + "|";
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> stored(const std::string& column) {
        return storedColumn("SELECT * FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder", column);
    }
    std::vector<std::string> messageTexts() {
        std::vector<std::string> out;
        for (const auto& m : prompter.messages()) out.push_back(m.text);
        return out;
    }
};

TEST_F(VariationForm, OpensOnTheDataPageWithThePreviousSurveyListed) {
    addJobData();
    fHendo& f = show();
    EXPECT_EQ(f.Caption(), "変動量編集");
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    ASSERT_EQ(f.LstDataKubun.ListCount(), 5);
    EXPECT_EQ(f.LstDataKubun.List(3), "3: 片道 検測");
    ASSERT_EQ(f.CmbZenkaiData.ListCount(), 2);
    EXPECT_EQ(f.CmbZenkaiData.List(0), "A            :2020/03/31:1.2300    ");
    EXPECT_EQ(f.Grid1.Rows(), 2);
    EXPECT_EQ(f.Grid1.Cols(), VarCols);
    EXPECT_EQ(f.Grid1.TextMatrix(0, vcVariation), "(1)-(2)mm");
    EXPECT_EQ(f.Grid1.ColWidth(vcSaveOrder), 0);
    // The data page's controls are in the tab order; the grid's are not.
    EXPECT_TRUE(f.LstDataKubun.TabStop());
    EXPECT_EQ(f.CmdSeiDataOpen.TabIndex(), 3);
    EXPECT_FALSE(f.Grid1.TabStop());
    for (ui::CommandButton* b : {&f.cmdHyoko, &f.cmdZenkai, &f.cmdIten}) EXPECT_FALSE(b->isEnabled());

    // "OK" without a data kind says so and stays on the data page, nothing read or computed.
    f.CmdSeiDataOpen.Click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"データ区分が未入力です。"});
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    EXPECT_EQ(f.Grid1.Rows(), 2);
    EXPECT_FALSE(f.Grid1.TabStop());

    f.m1item0[2]->Click();
    EXPECT_EQ(menuShown, 1);
    EXPECT_FALSE(Common::JobDb.isOpen());
}

TEST_F(VariationForm, PickTypeComputeSaveAndReopenTheSameGrid) {
    addJobData();
    fHendo& f = show();
    open(f);
    ASSERT_TRUE(prompter.messages().empty()) << messageTexts()[0];
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    // The calculation page's controls are now in the tab order.
    EXPECT_TRUE(f.Grid1.TabStop());
    EXPECT_EQ(f.SSTab2.TabIndex(), 2);
    EXPECT_EQ(f.lblJigyobango.Caption(), "P1");
    EXPECT_EQ(f.lblDatakubun.Caption(), "0:1往復 本作業、検測、取付");
    ASSERT_EQ(f.Grid1.Rows(), 11);
    EXPECT_EQ(f.Grid1.TextMatrix(1, vcBench), "A");
    EXPECT_EQ(f.Grid1.TextMatrix(1, vcTemp), "20");  // grade 1 uses temperatures
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcHeight), "101.2345");
    EXPECT_EQ(f.Grid1.TextMatrix(1, vcVariation), "-10.0");
    // No previous mean between A and B yet: B has no previous height and no variation.
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcPrevHeight), "");
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcVariation), "");

    // The previous mean of A-B, picked from the previous survey.
    select(f, 2, 1);
    ASSERT_TRUE(f.cmdZenkai.isEnabled());
    f.CmbZenkaiData.setListIndex(0);
    EXPECT_EQ(f.txtZenakiKansokubi.Text(), "2020/03/31");
    EXPECT_EQ(f.txtDetZenkai.Text(), "1.2300");
    // A bad date and a bad mean are refused with their messages and change nothing.
    struct Bad {
        std::string date, mean, message;
    };
    for (const Bad& b : {Bad{"2020/02/30", "1.2300", "前回観測日を正しく入力してください"},
                         Bad{"令和2年2月30日", "1.2300", "前回観測日を正しく入力してください"},
                         Bad{"昨日", "1.2300", "前回観測日を正しく入力してください"},
                         Bad{"2020/03/31", "1,23", "0～9 . - 以外は入力できません"},
                         Bad{"2020/03/31", "1-23", "-は先頭に入力してください"}}) {
        prompter.clear();
        f.txtZenakiKansokubi.setText(b.date);
        f.txtDetZenkai.setText(b.mean);
        f.cmdZenkai.Click();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{b.message}) << b.date << " " << b.mean;
        EXPECT_EQ(f.Grid1.TextMatrix(2, vcPrevHeight), "");
        EXPECT_EQ(f.Grid1.TextMatrix(1, vcPrevDate), "");
    }
    prompter.clear();
    f.CmbZenkaiData.setListIndex(1);
    f.CmbZenkaiData.setListIndex(0);
    f.Grid1.setRow(2);
    f.cmdZenkai.Click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(f.Grid1.TextMatrix(2, vcPrevHeight), "1.2300");
    EXPECT_EQ(f.Grid1.TextMatrix(1, vcPrevDate), "2020/03/31");
    // The chain now reaches B and C: 100.0100 + 1.2300, then − 0.5100.
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcPrevHeight), "101.2400");
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcVariation), "-5.5");
    EXPECT_EQ(f.Grid1.TextMatrix(5, vcPrevHeight), "100.7300");
    EXPECT_EQ(f.Grid1.TextMatrix(5, vcVariation), "4.5");

    // C was relocated: bad amounts get their messages, a good one changes C's variation.
    select(f, 5, 2);
    ASSERT_TRUE(f.cmdIten.isEnabled());
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"12,5", "0～9 . - 以外は入力できません"}, {"0.00-2", "-は先頭に入力してください"}}) {
        prompter.clear();
        f.txtDetIten.setText(text);
        f.cmdIten.Click();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{message}) << text;
        EXPECT_EQ(f.Grid1.TextMatrix(5, vcRelocation), "");
        EXPECT_EQ(f.Grid1.TextMatrix(5, vcVariation), "4.5");
    }
    prompter.clear();
    f.txtDetIten.setText("0.0020");
    f.cmdIten.Click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(f.Grid1.TextMatrix(5, vcRelocation), "0.0020");
    EXPECT_EQ(f.Grid1.TextMatrix(5, vcVariation), "2.5");

    // The new benchmark D has no previous height and therefore no variation.
    EXPECT_EQ(f.Grid1.TextMatrix(9, vcVariation), "");

    f.m1item0[1]->Click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(stored("前回標高"),
              (std::vector<std::string>{"100.0100", "101.2400", "100.7300", "100.7300", "<null>"}));
    EXPECT_EQ(stored("変動量"), (std::vector<std::string>{"-10.0", "-5.5", "2.5", "4.5", "<null>"}));
    EXPECT_EQ(stored("移転量"), (std::vector<std::string>{"<null>", "<null>", "0.0020", "<null>", "<null>"}));
    EXPECT_EQ(stored("前回観測日"),
              (std::vector<std::string>{"2020/03/31", "<null>", "<null>", "<null>", "<null>"}));
    // Route ends keep their stored previous mean.
    EXPECT_EQ(stored("前回中数"), (std::vector<std::string>{"1.2300", "-0.5100", "0.9999", "<null>", "<null>"}));
    EXPECT_EQ(stored("標石番号"), (std::vector<std::string>{"A", "B", "C", "C", "D"}));
    EXPECT_EQ(stored("中数"), (std::vector<std::string>{"1.2345", "-0.5000", "100.7345", "2.0000", "102.7345"}));

    const std::vector<std::string> saved = gridCells(f);
    // Saved: the close asks nothing.
    prompter.clear();
    f.m1item0[2]->Click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(menuShown, 1);
    prompter.clear();
    fHendo& again = show();
    open(again);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(gridCells(again), saved);
}

TEST_F(VariationForm, TypingIntoTheGridAndEnter) {
    addJobData();
    fHendo& f = show();
    open(f);
    auto type = [&](int row, int col, const std::string& keys) { return typeInto(f, row, col, keys); };
    // Keys go only where entries belong, within their byte limits.
    EXPECT_EQ(type(3, vcPrevHeight, "9"), "");            // a point inside a route
    EXPECT_EQ(type(2, vcRelocation, "9"), "");            // an interval row
    EXPECT_EQ(type(1, vcHeight, "9"), "100.0000");        // not an entry column
    EXPECT_EQ(type(3, vcRelocation, "123456789"), "12345678");
    EXPECT_EQ(f.model().cell(3, vcRelocation), "12345678");

    // A bad number typed into a cell after an entered one: the message on Enter, the cell
    // back as it was entered, nothing computed.
    type(3, vcRelocation, "\r");
    type(3, vcRelocation, "\b\b\b\b\b\b\b\b1,5");
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcRelocation), "1,5");
    prompter.clear();
    type(3, vcRelocation, "\r");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"0～9 . - 以外は入力できません"});
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcRelocation), "12345678");

    // The previous mean of A-B typed into the interval row and entered: formatted, and
    // the chain computed down to C.
    prompter.clear();
    type(2, vcPrevHeight, "1.23\r");
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(f.Grid1.TextMatrix(2, vcPrevHeight), "1.2300");
    EXPECT_EQ(f.Grid1.TextMatrix(5, vcPrevHeight), "100.7300");
    // The start of route R002 takes over C's previous height, whatever was typed there.
    type(7, vcPrevHeight, "5\r");
    EXPECT_EQ(f.Grid1.TextMatrix(7, vcPrevHeight), "100.7300");
    EXPECT_EQ(f.Grid1.Row(), 7);
    EXPECT_EQ(f.Grid1.Col(), vcPrevHeight);

    // A bad number typed but never entered is refused by the save, which names its row and
    // column and writes nothing.
    type(5, vcRelocation, "1,5");
    prompter.clear();
    f.m1item0[1]->Click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{mdlGrid::numberCellMessage(
                                  5, vcRelocation, vb::Trim(f.Grid1.TextMatrix(0, vcRelocation)))});
    // Number characters that make no number likewise.
    type(5, vcRelocation, "\b\b\b1-2");
    ASSERT_EQ(f.Grid1.TextMatrix(5, vcRelocation), "1-2");
    prompter.clear();
    f.m1item0[1]->Click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{mdlGrid::numberShapeMessage(
                                  5, vcRelocation, vb::Trim(f.Grid1.TextMatrix(0, vcRelocation)), "1-2")});
    EXPECT_EQ(stored("移転量"), std::vector<std::string>(5, "<null>"));
    EXPECT_EQ(stored("変動量"), std::vector<std::string>(5, "<null>"));
}

// The previous observation date typed in any form the suite's date cells show as a day is
// taken as that day: the grid shows it, the box shows it, and the save keeps it as yyyy/mm/dd,
// the form the column keeps and every reader reads.
TEST_F(VariationForm, APreviousDateTypedInAnyWrittenFormIsKeptAsItsDay) {
    addJobData();
    fHendo& f = show();
    open(f);
    for (const char* typed : {"2005/04/01", "2005/4/1", "2005年4月1日", "平成17年4月1日", "H17.4.1", "h17/4/1",
                              "２００５／４／１", "２００５年４月１日", " 2005-4-1 ", "平成十七年四月一日", "20050401"}) {
        SCOPED_TRACE(typed);
        select(f, 2, 1);
        ASSERT_TRUE(f.cmdZenkai.isEnabled());
        prompter.clear();
        f.txtZenakiKansokubi.setText(typed);
        f.txtDetZenkai.setText("1.2300");
        f.cmdZenkai.Click();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
        EXPECT_EQ(f.Grid1.TextMatrix(1, vcPrevDate), "2005/04/01");
        EXPECT_EQ(f.txtZenakiKansokubi.Text(), "2005/04/01");
        EXPECT_EQ(f.Grid1.TextMatrix(3, vcPrevHeight), "101.2400");
        prompter.clear();
        f.m1item0[1]->Click();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"保存しました"});
        EXPECT_EQ(stored("前回観測日").front(), "2005/04/01");
        // Typed again after another day, so that each form is seen to be taken.
        f.txtZenakiKansokubi.setText("2001/01/01");
        f.cmdZenkai.Click();
        ASSERT_EQ(f.Grid1.TextMatrix(1, vcPrevDate), "2001/01/01");
    }
    // A text that names no day is still refused, and the grid keeps the day it held.
    for (const char* typed : {"2005/4/31", "平成17年2月29日", "H17.13.1", "17/4/1", "05-4-1", "17.4.1", "4月1日", "2005年", "未定"}) {
        SCOPED_TRACE(typed);
        prompter.clear();
        f.txtZenakiKansokubi.setText(typed);
        f.cmdZenkai.Click();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"前回観測日を正しく入力してください"});
        EXPECT_EQ(f.Grid1.TextMatrix(1, vcPrevDate), "2001/01/01");
    }
}

// 終了 or the close box with previous values typed since the load or the save asks, with the
// words of the suite's other editors, whether to save them: No drops them, Yes saves them, a
// save that fails keeps the form open with them. Nothing typed, nothing asked.
TEST_F(VariationForm, ClosingWithTypedValuesAsksWhetherToSave) {
    const std::string question = "データが更新されています。\r保存しますか？";
    addJobData();
    {
        fHendo& f = show();
        open(f);
        prompter.clear();
        f.m1item0[2]->Click();
        EXPECT_TRUE(prompter.messages().empty()) << "nothing typed";
        EXPECT_EQ(menuShown, 1);
    }
    const std::vector<std::string> before = stored("前回標高");
    // Each way of typing a value, each answer.
    struct Way {
        const char* name;
        std::function<void(fHendo&)> type;
    };
    const std::vector<Way> ways = {
        {"previous mean", [&](fHendo& f) {
             select(f, 2, 1);
             f.txtZenakiKansokubi.setText("2020/03/31");
             f.txtDetZenkai.setText("1.2300");
             f.cmdZenkai.Click();
         }},
        {"previous height", [&](fHendo& f) {
             select(f, 1, 0);
             f.txtZenkaiHyoko.setText("100.0200");
             f.cmdHyoko.Click();
         }},
        {"relocation", [&](fHendo& f) {
             select(f, 5, 2);
             f.txtDetIten.setText("0.0020");
             f.cmdIten.Click();
         }},
        {"grid", [&](fHendo& f) { typeInto(f, 2, vcPrevHeight, "1.23\r"); }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // No: dropped, the menu back.
        fHendo& f = show();
        open(f);
        w.type(f);
        prompter.clear();
        prompter.answerMsgBox(ui::vbNo);
        const int menus = menuShown;
        f.m1item0[2]->Click();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{question});
        ASSERT_FALSE(prompter.messages().empty());
        EXPECT_EQ(prompter.messages()[0].buttons, ui::vbYesNo);
        EXPECT_EQ(prompter.messages()[0].icon, ui::vbQuestion);
        EXPECT_EQ(menuShown, menus + 1);
        EXPECT_EQ(stored("前回標高"), before);
    }
    {
        // Yes by the close box: saved, the menu back.
        fHendo& f = show();
        open(f);
        ways[0].type(f);
        prompter.clear();
        prompter.answerMsgBox(ui::vbYes);
        const int menus = menuShown;
        f.close();
        EXPECT_EQ(messageTexts(), (std::vector<std::string>{question, "保存しました"}));
        EXPECT_EQ(menuShown, menus + 1);
        EXPECT_EQ(stored("前回観測日").front(), "2020/03/31");
        EXPECT_NE(stored("前回標高"), before);
    }
    {
        // Yes, and the save refuses a typed number: the form stays with it.
        fHendo& f = show();
        open(f);
        typeInto(f, 5, vcRelocation, "1-2");
        prompter.clear();
        prompter.answerMsgBox(ui::vbYes);
        const int menus = menuShown;
        EXPECT_FALSE(f.Unload());
        ASSERT_EQ(prompter.messages().size(), 2u);
        EXPECT_EQ(prompter.messages()[0].text, question);
        EXPECT_EQ(menuShown, menus);
        EXPECT_TRUE(forms::fHendo.exists());
        EXPECT_EQ(f.Grid1.TextMatrix(5, vcRelocation), "1-2");
    }
}

// Two round trips (data kind 1): the kind's own loader, whose route is characters 3 to 6
// of the route number, and a previous mean whose date is checked but not shown or kept.
TEST_F(VariationForm, TwoRoundTripDataUsesItsOwnLoaderAndKeepsNoPreviousDate) {
    addJobData();
    pf.insertRows(db, "KansokuSeikaData",
                  {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "標高", "観測年月日", "中数",
                   "前回標高", "前回観測日"},
                  {{"A", "Q1", "AB0001CD", 1, "1", "K1", "20.0000", "20261101", "1.0000", "20.0010", "2019/01/01"},
                   {"A", "Q1", "XY0001ZZ", 2, "1", "K2", Null, Null, Null, Null, Null}});
    fHendo& f = show();
    f.LstDataKubun.setListIndex(1);
    ASSERT_EQ(f.cmbJIgyoBango1.ListCount(), 1);
    EXPECT_EQ(f.cmbJIgyoBango1.List(0), "Q1");
    f.cmbJIgyoBango1.setListIndex(0);
    f.CmdSeiDataOpen.Click();
    ASSERT_TRUE(prompter.messages().empty()) << messageTexts()[0];
    ASSERT_EQ(f.Grid1.Rows(), 5);
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcStart), "");     // the same route by its characters 3 to 6
    EXPECT_EQ(f.Grid1.TextMatrix(1, vcPrevDate), "");  // not read for this kind
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcHeight), "21.0000");

    select(f, 2, 1);
    ASSERT_TRUE(f.cmdZenkai.isEnabled());
    f.txtZenakiKansokubi.setText("2020/13/01");
    f.txtDetZenkai.setText("1.0");
    f.cmdZenkai.Click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"前回観測日を正しく入力してください"});
    EXPECT_EQ(f.Grid1.TextMatrix(2, vcPrevHeight), "");
    prompter.clear();
    f.txtZenakiKansokubi.setText("2020/12/01");
    f.cmdZenkai.Click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(f.Grid1.TextMatrix(2, vcPrevHeight), "1.0000");
    EXPECT_EQ(f.Grid1.TextMatrix(1, vcPrevDate), "");
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcPrevHeight), "21.0010");
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcVariation), "-1.0");
}

// The display formats are those of the grade when the form opened; the project's own
// grade and temperature use become the program's for what follows.
TEST_F(VariationForm, FormatsFollowTheGradeAtOpeningAndTheProjectSetsTheProgramGrade) {
    addJobData();
    Common::CurTokyu = 2;
    fHendo& f = show();
    open(f);
    ASSERT_TRUE(prompter.messages().empty()) << messageTexts()[0];
    EXPECT_EQ(Common::CurTokyu, 1);
    EXPECT_TRUE(Common::UseTemperature);
    EXPECT_EQ(f.Grid1.TextMatrix(1, vcHeight), "100.000");
    EXPECT_EQ(f.Grid1.TextMatrix(2, vcTemp), "0");
    EXPECT_EQ(f.Grid1.TextMatrix(1, vcVariation), "-10");
}

// Without its previous-survey table the form cannot work: the load says why and the
// program ends.
TEST_F(VariationForm, ALoadThatCannotReadThePreviousSurveyEndsTheProgram) {
    {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        d.Execute("DROP TABLE ZenkaiData");
        d.Close();
    }
    forms::fHendo->Show();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "Form_Load");
    EXPECT_EQ(programEnds, 1);
}

TEST_F(VariationForm, AFailedComputationIsReportedAndNothingIsSaved) {
    addJobData();
    fHendo& f = show();
    // A project without stored results: nothing to compute, the data page stays in front.
    open(f, "P9");
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "Fnc_Calculate");
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    EXPECT_EQ(f.lblJigyobango.Caption(), "P9");

    const std::vector<std::string> before = stored("前回標高");
    prompter.clear();
    f.m1item0[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "Fnc_Calculate");
    EXPECT_EQ(stored("前回標高"), before);
    EXPECT_EQ(stored("JobId").size(), 5u);

    // After clearing, the save has no key and the previous-survey list stays empty.
    prompter.clear();
    f.m1item0[0]->Click();
    EXPECT_EQ(f.CmbZenkaiData.ListCount(), 0);
    EXPECT_EQ(f.lblDatakubun.Caption(), "");
    f.m1item0[1]->Click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"キー項目が入力されておりません。"});
}

// Every key and chord in every cell: no cell and no saved value takes a control character.
TEST_F(VariationForm, ChordsAndPastesLeaveNoControlCharacterInTheGrid) {
    addJobData();
    fHendo& f = show();
    open(f);
    ravo::test::pressEveryChord(f.Grid1);
    EXPECT_EQ(ravo::test::cellsWithControlCharacters(f.Grid1), std::vector<std::string>{});
    // The relocation of C took the pasted characters its byte limit let in.
    EXPECT_EQ(f.Grid1.TextMatrix(3, vcRelocation).substr(0, 2), "7a");
    EXPECT_EQ(controlCharacterValues("KansokuSeikaData"), std::vector<std::string>{});
}

// "OK" without a data kind, or with one but no project: the operator is told which to choose,
// instead of an empty table or the computation's error, and nothing is read or cleared.
TEST_F(VariationForm, OpenWithAChoiceMissingSaysWhichAndChangesNothing) {
    addJobData();
    fHendo& f = show();
    open(f);
    expectOpenWithAChoiceMissingChangesNothing(f, [this](const fHendo& g) { return gridCells(g); });
}

}  // namespace
