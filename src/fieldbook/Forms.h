#pragma once
// The forms of the field-book program RAVOBOOK: the menu, the section editor (the part
// of it that takes sections from the field books), the file-intake form and the
// stored-page reader, and the form variables through which they are used.

#include "fieldbook/core/Fieldbook.h"
#include "fieldbook/core/Pages.h"
#include "fieldbook/core/SectionEdit.h"
#include "fieldbook/core/Sections.h"
#include "ui/Ui.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fieldbook {

// The job of the running program: DbPath, CurJobId and CurTokyu of the shared library.
Job currentJob();
// Shows a core message in a message box.
void showMessages(const Message& m);
void showMessages(const Messages& m);

// Copies between the section grid control and the core's rows.
SectionGrid sectionModel(const ui::FlexGrid& grid);
void showSections(ui::FlexGrid& grid, const SectionGrid& model);

// Copies a core grid model's data rows (from row 1, `cols` columns) into the grid
// control, writing only the cells whose text changes.
// A model's cell is a string or a view of one.
inline const std::string& cellText(const std::string& text) { return text; }
inline std::string cellText(std::string_view text) { return std::string(text); }
template <class Model>
void showGridModel(ui::FlexGrid& grid, const Model& model, int cols) {
    grid.setRedraw(false);
    grid.setRows(std::max(model.Rows(), 2));
    for (int r = 1; r < model.Rows(); ++r)
        for (int c = 0; c < cols; ++c) {
            const auto& v = model.cell(r, c);
            if (v != grid.TextMatrix(r, c)) grid.setTextMatrix(r, c, cellText(v));
        }
    grid.setRedraw(true);
}

// Lays a grid out as a heading row over one empty data row: `N` columns of the given
// widths, columns 0 to lastLeftAligned left-aligned, the whole data row selected from
// column 0. The headings are the caller's.
void resetHeadedGrid(ui::FlexGrid& grid, const int* widths, int cols, int lastLeftAligned);
template <std::size_t N>
void resetHeadedGrid(ui::FlexGrid& grid, const std::array<int, N>& widths, int lastLeftAligned) {
    resetHeadedGrid(grid, widths.data(), static_cast<int>(N), lastLeftAligned);
}

// Creates the items of a menu from `first` on: captioned from `captions`, numbered by
// Index, and each calling click(index).
template <std::size_t N>
void addMenuItems(ui::Menu& menu, std::array<std::unique_ptr<ui::Menu>, N>& items,
                  const char* const (&captions)[N], const std::function<void(int)>& click, int first = 0) {
    for (int i = first; i < static_cast<int>(N); ++i) {
        auto& item = items[static_cast<std::size_t>(i)];
        item = std::make_unique<ui::Menu>(menu, captions[i]);
        item->Index = i;
        item->Click = [click, i] { click(i); };
    }
}

// Gives controls tab stops and tab indexes in the order they are passed, from `next` on.
struct TabOrder {
    int next = 1;
    template <class Control>
    void operator()(Control& control) {
        control.setTabStop(true);
        control.setTabIndex(next++);
    }
};

// Fills a project list with the projects of a data kind (the kind's item text) in one of
// the job's tables; a failure is shown and leaves the list with what was found.
void listProjects(ui::ComboBox& projects, const std::string& table, const std::string& kindItem);

// The unload of a task form: normal pointer, the job database closed, the menu shown.
void closeTaskForm(const std::function<void()>& showMenu);

// Waits of the program that a test can shorten: the poll of the receive answer, and the
// wait for the converter's hand-over file.
struct Waits {
    int answerPollMs = 1000;      // poll interval of syubortn.txt
    int answerPollLimit = 0;      // polls before giving up; 0: no limit
    int handOverPollMs = 100;     // look for DataFileName.Tmp this often
    int handOverLimitMs = 30000;  // and give up after this long
};
extern Waits waits;

// The menu form fMain.
class fMain : public ui::Form {
public:
    fMain();

    std::array<std::unique_ptr<ui::Label>, 5> Label1;
    std::array<std::unique_ptr<ui::CommandButton>, 6> Command1;
    ui::Timer Timer1;

    void Form_Load() override;
    void Command1_Click(int index);
    void Timer1_Timer();

    // The task forms of buttons 2 to 4 (height differences, levelling, variation), shown
    // by their own parts of the program; unset, the button says the task is missing.
    static std::array<std::function<void()>, 5> TaskForms;

private:
    int polls_ = 0;
};

// The section editor fEdit: its grid, the typing and setting buttons below it, the file
// menu that reads field books in and saves the sections, and the edit menu with its
// two-step edits (the rules themselves are the core's SectionEdit).
class fEdit : public ui::Form {
public:
    fEdit();

    ui::FlexGrid Grid1{this};
    ui::Label lblJigyoNo{this, "事業番号"};
    ui::ComboBox txtJigyobango{this};
    ui::Label lblDataKbn{this, "データ形式"};
    ui::ComboBox cmbDatakbn{this, ui::ComboBox::vbComboDropdownList};
    ui::Label lblRosenNo{this, "路線番号"};
    ui::ComboBox txtRosenBangou{this};
    ui::Label lblOuhuku{this, "往路・復路"};
    ui::ComboBox CMB_SetGB{this, ui::ComboBox::vbComboDropdownList};
    std::array<std::unique_ptr<ui::CommandButton>, 4> cmdSetGrid;
    ui::Menu m1{*this, "ﾌｧｲﾙ(&F)"};
    std::array<std::unique_ptr<ui::Menu>, 6> m1item;
    ui::Menu m2{*this, "編集(&E)"};
    std::array<std::unique_ptr<ui::Menu>, 7> m2item;

    // The pending two-step edit, the last section cut, and the row handed to the
    // automatic re-ordering dialog.
    EditState edit;
    SectionRow ClipRow{};
    long SelectedIndex = 0;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    void m1item_Click(int index);
    void m2item_Click(int index);
    void Grid1_Click();
    void Grid1_KeyPress(int& KeyAscii);
    void Grid1_GotFocus();
    void cmdSetGrid_Click(int index);
    void txtJigyobango_Click();
    // Sets up the empty grid: heading row and one empty row.
    void FcEditInitGrid();
    bool FcEditSetLstDataKubun();
    // Current cell (row, col), selection to the row's last column.
    void FcEditSelectFrom(int row, int col);
    // After stored pages were read into the grid: the save and edit items are offered.
    void pagesRead();

private:
    void setEditItems(bool on);
    void runPending();
    void scrollBack(int top, int offset);
    SectionGrid model() const;
    void show(const SectionGrid& g);
};

// The file-intake form fShubo.
class fShubo : public ui::Form {
public:
    fShubo();

    ui::SSTab SSTab1{this, 3};
    ui::FlexGrid Grid1{SSTab1.page(0)};
    ui::Label Label1{SSTab1.page(1)};
    ui::DriveListBox Drive1{SSTab1.page(1)};
    ui::Label Label2{SSTab1.page(1)};
    ui::DirListBox Dir1{SSTab1.page(1)};
    ui::FileListBox File1{SSTab1.page(1)};
    ui::Label Label3{SSTab1.page(1)};
    ui::TextBox Text1{SSTab1.page(1)};
    ui::Label Label4{SSTab1.page(1)};
    ui::CommandButton Command1{SSTab1.page(1)};
    ui::ListBox LstDateFrom{SSTab1.page(2)};
    ui::ListBox LstDateTo{SSTab1.page(2)};
    ui::Label LblDateFrom{SSTab1.page(2)};
    ui::Label LblDateTo{SSTab1.page(2)};
    ui::CommandButton CmdOk{SSTab1.page(2)};
    ui::Menu m1{*this, "ﾌｧｲﾙ(&F)"};
    std::array<std::unique_ptr<ui::Menu>, 3> m1item;

    void Form_Load() override;
    void Form_Resize() override;
    void Command1_Click();
    void CmdOk_Click();
    void Grid1_KeyDown(int& KeyCode);
    void m1item_Click(int index);

    // The page grid's rows as the core keeps them.
    PageGrid pages;
    // Copies the core's rows into the grid control.
    void refreshGrid();

private:
    void folderChanged(const std::string& path);
    void readText(const std::string& path);
    void readCollector(const std::string& folder, const std::string& path);
    bool runChecker(const std::string& path, std::string& answer);
};

// The stored-page reader fShuboRead.
class fShuboRead : public ui::Form {
public:
    fShuboRead();

    ui::ListBox LstDateFrom{this};
    ui::ListBox LstDateTo{this};
    ui::Label LblDateFrom{this};
    ui::Label LblDateTo{this};
    ui::CommandButton CmdOk{this, "OK"};
    ui::CommandButton Command1{this, "戻る"};

    void Form_Load() override;
    void CmdOk_Click();
};

namespace forms {
extern ui::FormRef<fieldbook::fMain> fMain;
extern ui::FormRef<fieldbook::fEdit> fEdit;
extern ui::FormRef<fieldbook::fShubo> fShubo;
extern ui::FormRef<fieldbook::fShuboRead> fShuboRead;
}  // namespace forms

// The start's steps that need no window (refusing a second instance, finishing interrupted
// saves, reading the current job ahead), run while the fonts load. Main takes what they gave;
// without this call it runs them itself.
void prepareStart();
// The program's start: refuses a second instance, then shows the menu. False when the
// program is to end at once.
bool Main();

}  // namespace fieldbook
