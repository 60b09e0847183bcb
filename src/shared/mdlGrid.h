#pragma once
// Module mdlGrid: the editing helpers every grid form of the suite uses. Row 0 holds the
// column captions; data rows start at row 1. Failures show the error's description with
// the critical icon and give the failure value.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace ui {
class FlexGrid;
}

namespace mdlGrid {

// Selects the whole current row (RowSel = Row, Col = 0, ColSel = Cols - 1); true.
bool FcGridSelectRow(ui::FlexGrid& grid);

// For row >= 1: grows the grid to row + 1 rows when it has no such row, then makes it
// the current row; true. For row < 1 nothing happens; false.
bool FcGridMoveRow(ui::FlexGrid& grid, std::int16_t row);

// For n >= 1: adds one row when n lies beyond the last row (one row however far); true.
// For n < 1 nothing happens; false.
bool FcGridAddRow(ui::FlexGrid& grid, std::int16_t n);

// Copies the cell's text into text. Always false; a cell outside the grid leaves text as
// it was, without a message.
bool FcGridGetData(ui::FlexGrid& grid, std::int16_t row, std::int16_t col, std::string& text);

// Writes text into the cell; true.
bool FcGridSetData(ui::FlexGrid& grid, std::int16_t row, std::int16_t col, const std::string& text);

// Gives the grid the focus, then makes (row, col) the current cell, column first; true.
bool FcGridSetFocus(ui::FlexGrid& grid, std::int16_t row, std::int16_t col);

// Applies one typed key (its code page 932 code, as KeyPress delivers it) to the current
// cell: Enter (13) changes nothing and gives false; Backspace (8) drops the last
// character; any other control code (0-31, 127) changes nothing; any other code appends
// its character. True otherwise.
bool FcGridKeyEdit(ui::FlexGrid& grid, std::int16_t keyCode);

// As FcGridKeyEdit, but a character is appended only while the cell's Shift-JIS byte
// length stays within limit (a refused key still gives true).
bool FcGridKeyEditLimit(ui::FlexGrid& grid, std::int16_t keyCode, std::int16_t limit);

// Before a save: true when no cell below the heading row holds a control character (codes
// 0-31 and 127, which no number and no typed text has). Otherwise says which row and column
// hold one, in a message titled with the program's title, and gives false.
bool FcGridCheckCells(const ui::FlexGrid& grid);

// The message FcGridCheckCells shows for the cell (row, col) under the heading `caption`.
std::string controlCellMessage(int row, int col, const std::string& caption);

// Before a save: true when every cell below the heading row of the number columns `cols`
// is blank or one number by the runtime's rule (vb::isNumberText: "1-2", "1.2.3", "+" and
// full-width digits are none). Otherwise says which row and column hold what, in a message
// titled with the program's title, and gives false.
bool FcGridCheckNumbers(const ui::FlexGrid& grid, std::initializer_list<int> cols);
// As above over the grid's number columns (FlexGrid::NumberCols, the columns whose typing
// takes full-width number characters half-width): one list for the keys and the save.
bool FcGridCheckNumbers(const ui::FlexGrid& grid);

// Before a computation from one typed cell (Enter): true when the cell is blank or a number;
// otherwise shows FcGridCheckNumbers' message for it (asking to type it again, without the
// save) and gives false (compute nothing).
bool FcGridCheckNumberCell(const ui::FlexGrid& grid, int row, int col);
// Before a computation from the grid's number columns: as FcGridCheckNumbers, with the
// message of FcGridCheckNumberCell.
bool FcGridCheckNumbersToCompute(const ui::FlexGrid& grid);

// The message FcGridCheckNumbers shows for the cell (row, col) under the heading `caption`
// holding a character no number has.
// `save`: the message ends asking to type again before saving (else only to type again).
std::string numberCellMessage(int row, int col, const std::string& caption, bool save = true);
// The message for a cell whose characters are a number's but do not make one ("1-2").
std::string numberShapeMessage(int row, int col, const std::string& caption, const std::string& text,
                               bool save = true);
// The message for the cell's text: "" when it is blank or a number, else one of the two above.
std::string numberCellProblem(const std::string& text, int row, int col, const std::string& caption,
                              bool save = true);

}  // namespace mdlGrid
