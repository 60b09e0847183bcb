// The grid helpers of mdlGrid on a FlexGrid.

#include "shared/mdlGrid.h"

#include "ui/FlexGrid.h"
#include "ui/ScriptedPrompter.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the mdlGrid functions on a small FlexGrid and checks three things: the return value, the
// grid's state afterwards and the messages shown. The fixture fills the cells with known texts and
// puts a scripted prompter in place, so a message is recorded and can be compared by text, icon
// and title. Most tests walk a table of cases over the one grid of the fixture, so state left by a
// case must be reset before the next one, often by calling SetUp again. The later tests cover the
// checks that refuse a save, where row 0 serves as the heading and supplies the column names in
// the messages.
constexpr std::int16_t kA = -32096;   // "あ" (0x82A0)
// A double-byte key code arrives as a signed 16-bit number: 0x82A2 is 33442, and 33442 - 65536 =
// -32094. A single-byte code such as 0xB1 stays positive.
constexpr std::int16_t kI = -32094;   // "い" (0x82A2)
constexpr std::int16_t kU = -32092;   // "う" (0x82A4)
constexpr std::int16_t kKanaA = 0xB1;  // "ｱ"

class SharedGrid : public ::testing::Test {
protected:
    // Each cell holds its row and column digits, so cell (2, 3) reads "23" and a heading in row 0
    // reads "01". Tests also call this between cases; it restores size and texts but leaves fixed
    // rows, number columns and the recorded messages alone.
    void SetUp() override {
        grid.setCols(4);
        grid.setRows(3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) grid.setTextMatrix(r, c, std::to_string(r) + std::to_string(c));
    }
    // An ASSERT here leaves only this helper, so the calling test goes on. It expects exactly one
    // message in total, hence a test that calls it must not have caused an earlier one.
    void expectCriticalBox(const std::string& title) {
        ASSERT_EQ(prompter.messages().size(), 1u);
        const auto m = prompter.messages().front();
        EXPECT_EQ(m.icon, ui::vbCritical);
        EXPECT_FALSE(m.text.empty());
        if (!title.empty()) {
            EXPECT_EQ(m.title, title);
        }
    }

    ui::ScriptedPrompter prompter;
    // Members are destroyed in reverse order, so the scope ends while the prompter given to it
    // still exists.
    ui::PrompterScope scope{prompter};
    ui::FlexGrid grid;
};

TEST_F(SharedGrid, MoveRowGrowsTheGridOnlyForRowsFromOne) {
    // Rows count from 0, so moving to row 5 needs 6 rows. Row 2 is the last of the three and needs
    // no growth, while 0 and -1 are refused and leave row 1 current.
    const struct {
        std::int16_t row;
        bool result;
        int rows;
        int current;
    } cases[] = {{5, true, 6, 5}, {2, true, 3, 2}, {3, true, 4, 3}, {0, false, 3, 1}, {-1, false, 3, 1}};
    for (const auto& c : cases) {
        SetUp();
        grid.setRows(3);
        grid.setRow(1);
        EXPECT_EQ(mdlGrid::FcGridMoveRow(grid, c.row), c.result) << c.row;
        EXPECT_EQ(grid.Rows(), c.rows) << c.row;
        EXPECT_EQ(grid.Row(), c.current) << c.row;
    }
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedGrid, AddRowAddsOneRowAtMost) {
    // The argument is a row index, not a count. With 3 rows, index 3 gives 4 rows, and index 6
    // also gives 4 because a call adds a single row; 1 and 2 exist already and still return true.
    const struct {
        std::int16_t n;
        bool result;
        int rows;
    } cases[] = {{3, true, 4}, {6, true, 4}, {2, true, 3}, {1, true, 3}, {0, false, 3}, {-2, false, 3}};
    for (const auto& c : cases) {
        // Undoes the growth of the previous case, so each one starts from three rows.
        grid.setRows(3);
        EXPECT_EQ(mdlGrid::FcGridAddRow(grid, c.n), c.result) << c.n;
        EXPECT_EQ(grid.Rows(), c.rows) << c.n;
    }
}

TEST_F(SharedGrid, SelectRowSelectsEveryColumnOfTheCurrentRow) {
    grid.setRow(2);
    grid.setCol(2);
    EXPECT_TRUE(mdlGrid::FcGridSelectRow(grid));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.RowSel(), 2);
    // The selection starts at column 0 although column 2 was current, and reaches the last column,
    // 3.
    EXPECT_EQ(grid.Col(), 0);
    EXPECT_EQ(grid.ColSel(), 3);
}

TEST_F(SharedGrid, GetDataReadsACellAndLeavesTheTextOutsideTheGrid) {
    std::string text = "before";
    // The result is false for a cell that is read as well as for one outside the grid; only the
    // text tells the two apart.
    EXPECT_FALSE(mdlGrid::FcGridGetData(grid, 2, 3, text));
    EXPECT_EQ(text, "23");
    text = "before";
    EXPECT_FALSE(mdlGrid::FcGridGetData(grid, 9, 1, text));
    EXPECT_EQ(text, "before");
    EXPECT_FALSE(mdlGrid::FcGridGetData(grid, 1, 9, text));
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedGrid, SetDataWritesOrReportsUnderItsName) {
    EXPECT_TRUE(mdlGrid::FcGridSetData(grid, 1, 2, "測量"));
    EXPECT_EQ(grid.TextMatrix(1, 2), "測量");
    EXPECT_FALSE(mdlGrid::FcGridSetData(grid, 7, 2, "x"));
    expectCriticalBox("FcGridSetData");
    // Writing outside the grid does not add rows, unlike FcGridMoveRow.
    EXPECT_EQ(grid.Rows(), 3);
}

TEST_F(SharedGrid, SetFocusMakesTheCellCurrentOrReports) {
    EXPECT_TRUE(mdlGrid::FcGridSetFocus(grid, 2, 3));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_FALSE(mdlGrid::FcGridSetFocus(grid, 8, 1));
    expectCriticalBox("FcGridSetFocus");
}

TEST_F(SharedGrid, SetFocusOnAHiddenGridReportsAndLeavesTheCell) {
    QWidget form;
    grid.setParent(&form);
    grid.setRow(1);
    grid.setCol(1);
    grid.hide();
    EXPECT_FALSE(mdlGrid::FcGridSetFocus(grid, 2, 3));
    expectCriticalBox("FcGridSetFocus");
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    // The grid is a member of the fixture, not a heap object. A QWidget deletes its children when
    // destroyed, so the grid must leave the form before the form goes out of scope.
    grid.setParent(nullptr);
}

struct KeyCase {
    const char* name;
    std::string before;
    std::int16_t key;
    bool result;
    std::string after;
};

TEST_F(SharedGrid, KeyEditTypesIntoTheCurrentCell) {
    // The result is false for enter alone; codes that type nothing still return true, so the text
    // has to be compared as well.
    const KeyCase cases[] = {
        {"letter appended", "ab", 'c', true, "abc"},
        {"backspace drops the last character", "ab", 8, true, "a"},
        {"backspace on an empty cell", "", 8, true, ""},
        {"backspace drops a whole full-width character", "測あ", 8, true, "測"},
        {"enter changes nothing", "ab", 13, false, "ab"},
        {"double-byte code", "", kA, true, "あ"},
        {"half-width kana", "1", kKanaA, true, "1ｱ"},
        {"Ctrl+P's code types nothing", "3", 16, true, "3"},
        {"Ctrl+V's code types nothing", "3", 22, true, "3"},
        {"tab types nothing", "3", 9, true, "3"},
        {"escape types nothing", "3", 27, true, "3"},
        {"line feed types nothing", "3", 10, true, "3"},
        {"code 0 types nothing", "3", 0, true, "3"},
        {"delete's code types nothing", "3", 127, true, "3"},
    };
    grid.setRow(1);
    grid.setCol(1);
    for (const auto& c : cases) {
        grid.setText(c.before);
        EXPECT_EQ(mdlGrid::FcGridKeyEdit(grid, c.key), c.result) << c.name;
        EXPECT_EQ(grid.Text(), c.after) << c.name;
        EXPECT_EQ(grid.TextMatrix(1, 1), c.after) << c.name;
    }
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedGrid, KeyEditLimitCountsShiftJisBytes) {
    // The limit of 4 counts Shift_JIS bytes: "あい" is 2 + 2 = 4 and fits, while "あa" is 3 and
    // another full-width character would make 5. A refused key returns true like an accepted one,
    // so only the text shows the refusal.
    const KeyCase cases[] = {
        {"second full-width fits in 4", "あ", kI, true, "あい"},
        {"third full-width refused", "あい", kU, true, "あい"},
        {"half-width after two full-width refused", "あい", 'a', true, "あい"},
        {"half-width after one full-width fits", "あ", 'a', true, "あa"},
        {"full-width after three bytes refused", "あa", kI, true, "あa"},
        {"backspace is never limited", "あい", 8, true, "あ"},
        {"enter", "あ", 13, false, "あ"},
        {"control code", "あ", 1, true, "あ"},
    };
    grid.setRow(2);
    grid.setCol(2);
    for (const auto& c : cases) {
        grid.setText(c.before);
        EXPECT_EQ(mdlGrid::FcGridKeyEditLimit(grid, c.key, 4), c.result) << c.name;
        EXPECT_EQ(grid.Text(), c.after) << c.name;
    }
}

// A save is refused while a cell below the heading holds a control character; the message
// names the data row and the column's heading (or its number where the heading is empty).
TEST_F(SharedGrid, CheckCellsNamesTheFirstCellHoldingAControlCharacter) {
    struct Case {
        const char* name;
        int row, col;
        std::string text;
        bool ok;
        std::string message;
    };
    // The control character is a literal of its own because a hex escape takes every hex digit
    // that follows: "\x103" would be one escape, not 0x10 and a "3". Under one heading row, grid
    // row 2 is also data row 2, while a column without a heading is numbered from 1, so column 0
    // becomes 1列目.
    const Case cases[] = {
        {"plain number", 1, 1, "3", true, ""},
        {"full width text", 2, 3, "測点", true, ""},
        {"control character before a number", 2, 1, std::string("\x10") + "3", false,
         "2行目の「01」に数値にも文字にもならない文字があります。\r入力し直してから保存してください。"},
        {"tab in a text", 1, 2, "a\tb", false,
         "1行目の「02」に数値にも文字にもならない文字があります。\r入力し直してから保存してください。"},
        {"heading empty", 1, 0, std::string("\x7f"), false,
         "1行目の1列目に数値にも文字にもならない文字があります。\r入力し直してから保存してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        grid.setFixedRows(1);
        // Empties the heading of column 0, so the last case has to fall back to the column number.
        grid.setTextMatrix(0, 0, "");
        grid.setTextMatrix(0, 3, "測\r点");  // a heading's own line break is no cell of a save
        grid.setTextMatrix(c.row, c.col, c.text);
        // SetUp keeps recorded messages, so without this a refusal would still be counted in the
        // next case.
        prompter.clear();
        EXPECT_EQ(mdlGrid::FcGridCheckCells(grid), c.ok);
        if (c.ok) {
            EXPECT_TRUE(prompter.messages().empty());
        } else {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.messages()[0].text, c.message);
            EXPECT_EQ(prompter.messages()[0].icon, ui::vbExclamation);
            EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
        }
    }
}

// A number column holding a character no number has refuses the save, naming the cell;
// digits, points, signs and blanks pass, and columns not named are not looked at.
TEST_F(SharedGrid, CheckNumbersNamesTheFirstCellWithACharacterNoNumberHas) {
    struct Case {
        const char* name;
        std::string text;
        int col;
        bool ok;
    };
    const Case cases[] = {
        {"signed decimal", "-12.5000", 1, true},
        {"plus and blanks", " +3 ", 1, true},
        {"empty", "", 1, true},
        {"letters", "07ab5", 1, false},
        {"full-width digit", "３", 1, false},
        {"date", "2020/04/01", 1, false},
        {"letters in a text column", "abc", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        grid.setFixedRows(1);
        // Row 1 holds a valid number, so the check has to go past it and name row 2.
        for (int r = 1; r < grid.Rows(); ++r) grid.setTextMatrix(r, 1, "1");
        grid.setTextMatrix(2, c.col, c.text);
        prompter.clear();
        // Column 7 lies outside the four columns and must not disturb the check; column 3 is not
        // named, so its letters pass.
        EXPECT_EQ(mdlGrid::FcGridCheckNumbers(grid, {1, 7}), c.ok);
        if (c.ok) {
            EXPECT_TRUE(prompter.messages().empty());
        } else {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.messages()[0].text,
                      "2行目の「01」に数値にない文字があります。\r入力し直してから保存してください。");
            EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
        }
    }
}

// A number column is saved only when each cell is blank or one number by the runtime's rule:
// number characters that make no number ("1-2", a slip for "-12") are refused with the row,
// the column and the text named, as a character no number has is.
TEST_F(SharedGrid, CheckNumbersRefusesNumberCharactersThatMakeNoNumber) {
    struct Case {
        const char* text;
        bool ok;
        bool shape;  // refused with the message naming the text (else: a character no number has)
    };
    // A blank is allowed around a number or alone, but not between digits, so "1 2" fails on
    // shape. "1e3" fails on the character, since a letter is never part of a number here.
    const Case cases[] = {
        {"1-2", false, true},  {"1-1", false, true},  {"0.7224-", false, true}, {"--1", false, true},
        {"1.2.3", false, true}, {"+", false, true},   {".", false, true},       {"1 2", false, true},
        {"1e3", false, false}, {"２", false, false},  {"－１２", false, false},
        {"-12", true, false},  {"+0.5", true, false}, {".5", true, false},      {"12.", true, false},
        {"   ", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        grid.setFixedRows(1);
        for (int r = 1; r < grid.Rows(); ++r) grid.setTextMatrix(r, 1, "1");
        grid.setTextMatrix(2, 1, c.text);
        prompter.clear();
        EXPECT_EQ(mdlGrid::FcGridCheckNumbers(grid, {1}), c.ok);
        // The grid's own number columns (those its keys take half-width) give the same check.
        grid.setNumberCols({1});
        EXPECT_EQ(mdlGrid::FcGridCheckNumbers(grid), c.ok);
        grid.setNumberCols({});
        // With no number columns set, the call without a list has nothing to check and passes even
        // a bad cell, adding no message.
        EXPECT_TRUE(mdlGrid::FcGridCheckNumbers(grid));
        if (c.ok) {
            EXPECT_TRUE(prompter.messages().empty());
            continue;
        }
        // Two of the three calls refuse, the one given the list and the one using the grid's own
        // columns, and both must use the same words.
        ASSERT_EQ(prompter.messages().size(), 2u);
        EXPECT_EQ(prompter.messages()[1].text, prompter.messages()[0].text);
        const std::string caption = "01";
        EXPECT_EQ(prompter.messages()[0].text, c.shape ? mdlGrid::numberShapeMessage(2, 1, caption, c.text)
                                                       : mdlGrid::numberCellMessage(2, 1, caption));
        // The function that only returns the text must agree with the message shown.
        EXPECT_EQ(mdlGrid::numberCellProblem(c.text, 2, 1, caption), prompter.messages()[0].text);
    }
    EXPECT_EQ(mdlGrid::numberShapeMessage(3, 1, "01", "1-2"),
              "3行目の「01」の「1-2」は一つの数値になっていません。\r入力し直してから保存してください。");
}

}  // namespace
