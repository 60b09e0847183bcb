// Grid editing helpers of mdlGrid.

#include "shared/mdlGrid.h"

#include "shared/Common.h"
#include "ui/FlexGrid.h"
#include "ui/Keys.h"
#include "ui/Prompter.h"
#include "vb/NumberText.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <optional>
#include <vector>

namespace mdlGrid {

namespace {

// Turns a caught exception into a critical message box. The functions that call it return false
// right after, so a false from them can also mean that the user has already been told.
void report(const std::exception& e, const std::string& title = {}) {
    ui::MsgBox(vb::errorDescription(e), ui::vbCritical, title);
}

// The shared key rule; limit is the byte limit, none for FcGridKeyEdit.
bool keyEdit(ui::FlexGrid& grid, std::int16_t keyCode, std::optional<std::int16_t> limit) {
    // Enter is the one key answered with false, and the cell stays as it is.
    if (keyCode == 13) return false;
    std::string text = grid.Text();
    // A control code is a key, not a character of the cell: it changes nothing.
    if (keyCode != 8 && ui::isControlCode(keyCode)) return true;
    // Backspace takes off one whole character, not one byte. The empty text is skipped because a
    // Left with a length of -1 would raise an error.
    if (keyCode == 8) {
        if (!text.empty()) text = vb::Left(text, vb::Len(text) - 1);
    } else {
        // The text is measured as it would be after the key, in Shift-JIS bytes: with a limit of
        // 4, "abc" accepts "d" but refuses a two-byte character, which would make 5. A refused
        // character still returns true, with the old text written back.
        const std::string typed = text + vb::Chr(keyCode);
        if (!limit || Common::ByteLength(typed) <= *limit) text = typed;
    }
    grid.setText(text);
    return true;
}

}  // namespace

bool FcGridSelectRow(ui::FlexGrid& grid) {
    try {
        grid.setRow(grid.Row());
        grid.setRowSel(grid.Row());
        // In a FlexGrid, setting Row or Col shrinks the selection to that cell, so the far end of
        // the selection, ColSel, has to be set last.
        grid.setCol(0);
        grid.setColSel(grid.Cols() - 1);
        return true;
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

bool FcGridMoveRow(ui::FlexGrid& grid, std::int16_t row) {
    try {
        if (row < 1) return false;
        // Rows are counted from 0, so row 7 needs 8 rows. The grid must grow before setRow, which
        // would otherwise name a row that does not exist.
        if (row >= grid.Rows()) grid.setRows(row + 1);
        grid.setRow(row);
        return true;
    } catch (const std::exception& e) {
        report(e, "FcGridMoveRow");
        return false;
    }
}

bool FcGridAddRow(ui::FlexGrid& grid, std::int16_t n) {
    try {
        if (n < 1) return false;
        // Grows by a single row, and only if n lies past the last index: with 5 rows, 4 changes
        // nothing and 5 gives 6 rows.
        if (n > grid.Rows() - 1) grid.setRows(grid.Rows() + 1);
        return true;
    } catch (const std::exception& e) {
        report(e, "FcGridAddRow");
        return false;
    }
}

bool FcGridGetData(ui::FlexGrid& grid, std::int16_t row, std::int16_t col, std::string& text) {
    try {
        text = grid.TextMatrix(row, col);
    } catch (const std::exception&) {
        // Silent by design: the caller's text stays as it was.
    }
    return false;
}

bool FcGridSetData(ui::FlexGrid& grid, std::int16_t row, std::int16_t col, const std::string& text) {
    try {
        grid.setTextMatrix(row, col, text);
        return true;
    } catch (const std::exception& e) {
        report(e, "FcGridSetData");
        return false;
    }
}

bool FcGridSetFocus(ui::FlexGrid& grid, std::int16_t row, std::int16_t col) {
    try {
        grid.SetFocus();
        grid.setCol(col);
        grid.setRow(row);
        return true;
    } catch (const std::exception& e) {
        report(e, "FcGridSetFocus");
        return false;
    }
}

bool FcGridKeyEdit(ui::FlexGrid& grid, std::int16_t keyCode) {
    try {
        return keyEdit(grid, keyCode, std::nullopt);
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

bool FcGridKeyEditLimit(ui::FlexGrid& grid, std::int16_t keyCode, std::int16_t limit) {
    try {
        return keyEdit(grid, keyCode, limit);
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

namespace {

// The heading of column c, line breaks and other control characters as blanks.
std::string captionOf(const ui::FlexGrid& grid, int c) {
    // Only row 0 is read, even when the grid has several fixed rows.
    std::string caption = grid.FixedRows() > 0 ? grid.TextMatrix(0, c) : "";
    for (char& h : caption)
        if (ui::isControlCode(static_cast<unsigned char>(h))) h = ' ';
    return vb::Trim(caption);
}

// The column index starts at 0 but is shown from 1: without a caption, column 2 is named as the
// third.
std::string cellName(int col, const std::string& caption) {
    return caption.empty() ? std::to_string(col + 1) + "列目" : "「" + caption + "」";
}

// Tests single characters, not their order: "1-2" passes here and is left to vb::isNumberText.
bool numberCharacter(unsigned char ch) {
    return (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == ' ';
}

}  // namespace

// Expects row as the user counts it, from 1 below the fixed rows, but col as the grid's index from
// 0.
std::string controlCellMessage(int row, int col, const std::string& caption) {
    return std::to_string(row) + "行目の" + cellName(col, caption) + "に数値にも文字にもならない文字があります。\r" +
           "入力し直してから保存してください。";
}

namespace {
const char* retype(bool save) { return save ? "入力し直してから保存してください。" : "入力し直してください。"; }
}  // namespace

std::string numberCellMessage(int row, int col, const std::string& caption, bool save) {
    return std::to_string(row) + "行目の" + cellName(col, caption) + "に数値にない文字があります。\r" + retype(save);
}

std::string numberShapeMessage(int row, int col, const std::string& caption, const std::string& text, bool save) {
    return std::to_string(row) + "行目の" + cellName(col, caption) + "の「" + vb::Trim(text) +
           "」は一つの数値になっていません。\r" + retype(save);
}

// An empty result means the cell is acceptable, which includes a blank one. Characters are tested
// first, so "12a" gets the message about characters, and the shape message is kept for texts made
// only of permitted characters.
std::string numberCellProblem(const std::string& text, int row, int col, const std::string& caption, bool save) {
    for (unsigned char ch : text)
        if (!numberCharacter(ch)) return numberCellMessage(row, col, caption, save);
    if (text.find_first_not_of(' ') == std::string::npos || vb::isNumberText(text)) return {};
    return numberShapeMessage(row, col, caption, text, save);
}

// Stops at the first bad cell, going row by row, so the user sees one message at a time. With 2
// fixed rows, grid row 3 is reported as row 2.
bool FcGridCheckCells(const ui::FlexGrid& grid) {
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) {
            const std::string t = grid.TextMatrix(r, c);
            for (unsigned char ch : t)
                if (ui::isControlCode(ch)) {
                    ui::MsgBox(controlCellMessage(r - grid.FixedRows() + 1, c, captionOf(grid, c)), ui::vbExclamation);
                    return false;
                }
        }
    return true;
}

bool FcGridCheckNumberCell(const ui::FlexGrid& grid, int row, int col) {
    // A fixed or nonexistent cell counts as correct, so callers may pass any position.
    if (row < grid.FixedRows() || row >= grid.Rows() || col < 0 || col >= grid.Cols()) return true;
    const std::string message =
        numberCellProblem(grid.TextMatrix(row, col), row - grid.FixedRows() + 1, col, captionOf(grid, col), false);
    if (message.empty()) return true;
    ui::MsgBox(message, ui::vbExclamation);
    return false;
}

namespace {
bool checkNumbers(const ui::FlexGrid& grid, const std::vector<int>& cols, bool save) {
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        for (int c : cols) {
            // Column numbers outside this grid are skipped, not treated as errors.
            if (c < 0 || c >= grid.Cols()) continue;
            const std::string t = grid.TextMatrix(r, c);
            // Blank cells pass. What gets beyond this line is neither blank nor a number, so
            // numberCellProblem always has a message for it.
            if (t.find_first_not_of(' ') == std::string::npos || vb::isNumberText(t)) continue;
            ui::MsgBox(numberCellProblem(t, r - grid.FixedRows() + 1, c, captionOf(grid, c), save), ui::vbExclamation);
            return false;
        }
    return true;
}
}  // namespace

bool FcGridCheckNumbers(const ui::FlexGrid& grid, std::initializer_list<int> cols) {
    return checkNumbers(grid, std::vector<int>(cols), true);
}

bool FcGridCheckNumbers(const ui::FlexGrid& grid) { return checkNumbers(grid, grid.NumberCols(), true); }

// Applies the same test as the check before saving; only the closing sentence of the message
// differs, leaving out the saving.
bool FcGridCheckNumbersToCompute(const ui::FlexGrid& grid) { return checkNumbers(grid, grid.NumberCols(), false); }

}  // namespace mdlGrid
