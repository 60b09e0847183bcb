#pragma once
// RAVOPREV: the one window fZenaki. The tab "ファイルを開く(&B)" reads an observed
// height-difference file of a previous survey into the grid of tab "前回ﾃﾞｰﾀ(&A)", where the
// benchmarks, dates and means can be checked and edited and saved under a key code into
// ZenkaiData; the tab "保存データ開く(&C)" opens a saved set again.

#include "hdfile/core/Zenkai.h"

#include "ui/Ui.h"

#include <string>
#include <vector>

namespace ravoprev {

// The start of the program: shows the window; false, showing nothing, when another instance
// of the program is running.
bool Main();
// Forgets the instance lock of Main (tests).
void resetForTests();

class fZenaki : public ui::Form {
public:
    fZenaki();

    ui::SSTab Tab1{this, 3};

    // Tab 0: the key code and the grid.
    ui::TextBox txtFileName{Tab1.page(0)};
    ui::FlexGrid Grid1{Tab1.page(0)};
    // Tab 1: reading a file.
    ui::CheckBox txtWarekiChk{Tab1.page(1), "読み込むデータが和暦"};
    ui::CommandButton CmdSanshou{Tab1.page(1), "参照"};
    // Tab 2: the saved sets.
    ui::ListBox LstFilName{Tab1.page(2)};
    ui::Label LblFileName{Tab1.page(2)};
    ui::CommandButton CmdReopen{Tab1.page(2), "OK"};

    // Over the tab control: the box through which any cell can be replaced.
    ui::TextBox txtEditBox{this};

    ui::Menu m0item{*this, "ファイル(&F)"};
    ui::Menu m1item[3] = {ui::Menu(m0item, "クリア(&C)"), ui::Menu(m0item, "保存(&S)"), ui::Menu(m0item, "終了(&X)")};

    // The file chosen last.
    std::string FilePath;
    // The grid's current cell, as its row-or-column change left it.
    int CurRow = 0;
    int CurCol = 0;

    void Form_Load() override;
    void Form_Resize() override;

    void CmdSanshou_Click();
    void LstFilName_Click();
    void CmdReopen_Click();
    void m1item_Click(int Index);
    void Grid1_RowColChange();
    void Grid1_KeyDown(int& KeyCode, int Shift);
    void Grid1_KeyPress(int& KeyAscii);
    void txtEditBox_KeyDown(int& KeyCode, int Shift);

    // Empties the grid to the head row and one empty data row.
    void FcGridHead();
    // Reads FilePath into the grid; a broken file changes nothing and names its line.
    void FcShRead();
    // Saves the grid under the key code of txtFileName.
    void FcZeSaveDB();
    // Opens the set named by LblFileName into the grid.
    void FcZeReadDB();
    // Fills LstFilName with the job's saved sets (from `job` when given, else opening it).
    void FcZeFileList(dao::Database* job = nullptr);
    // Brings ZenkaiData's benchmark column to TEXT(13) (in `job` when given, else opening it).
    void FcZeAlterTable(dao::Database* job = nullptr);
    // Enter inserts an empty row below the current one, Delete removes the current row.
    void FcGridRowKey(int KeyCode);

    // The data rows of the grid (row 1 on).
    std::vector<hdfile::core::ZenkaiRow> gridRows() const;
    // Empties the grid, then shows the rows; no rows leave one empty data row.
    void showRows(const std::vector<hdfile::core::ZenkaiRow>& rows);
    // Typing and Delete act on the benchmark and date of a benchmark row (odd) and on the
    // mean of an interval row (even).
    static bool editable(int row, int col);

private:
    void layout();
};

namespace forms {
extern ui::FormRef<fZenaki> fZenaki;
}

}  // namespace ravoprev
