#pragma once
// The variation form fHendo: data kind and project choice, the variation grid loaded and
// computed at once, the three entry pages below the grid (previous height, previous mean
// with its date picked from the previous survey or typed, relocation amount), typing into
// the grid, and the save of the previous-survey columns. The rules live in
// core/Variation.h; the form copies between its controls and the core's grid model.

#include "fieldbook/core/Variation.h"
#include "ui/Ui.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace fieldbook {

class fHendo : public ui::Form {
public:
    fHendo();

    ui::SSTab SSTab1{this, 2};
    // Page 0: the grid and the entry pages.
    ui::Label Label18{SSTab1.page(0), "事業番号"};
    ui::Label lblJigyobango{SSTab1.page(0)};
    ui::Label lblDatakubun{SSTab1.page(0)};
    ui::FlexGrid Grid1{SSTab1.page(0)};
    ui::SSTab SSTab2{SSTab1.page(0), 3};
    ui::TextBox txtZenkaiHyoko{SSTab2.page(0)};
    ui::CommandButton cmdHyoko{SSTab2.page(0), "設定(&O)"};
    ui::ComboBox CmbZenkaiData{SSTab2.page(1), ui::ComboBox::vbComboDropdownList};
    ui::TextBox txtZenakiKansokubi{SSTab2.page(1)};
    ui::TextBox txtDetZenkai{SSTab2.page(1)};
    ui::CommandButton cmdZenkai{SSTab2.page(1), "設定(&P)"};
    ui::TextBox txtDetIten{SSTab2.page(2)};
    ui::CommandButton cmdIten{SSTab2.page(2), "設定(&Q)"};
    // Page 1: data kind and project number.
    ui::Label Label21{SSTab1.page(1), "事業番号を指定"};
    ui::ListBox LstDataKubun{SSTab1.page(1)};
    ui::ComboBox cmbJIgyoBango1{SSTab1.page(1)};
    ui::CommandButton CmdSeiDataOpen{SSTab1.page(1), "OK"};
    // Captions that belong to no page.
    ui::Label Label11{this, "備考:"};
    ui::Label Label8{this, "移転量:"};
    ui::Label Label2{this, "標石番号:"};
    ui::Menu m1item{*this, "ファイル(&F)"};
    std::array<std::unique_ptr<ui::Menu>, 3> m1item0;

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    void m1item0_Click(int index);
    void LstDataKubun_Click();
    void CmdSeiDataOpen_Click();
    void SSTab1_Click(int previousTab);
    void SSTab2_Click(int previousTab);
    void Grid1_Click();
    void Grid1_GotFocus();
    void Grid1_KeyPress(int& KeyAscii);
    void cmdHyoko_Click();
    void cmdZenkai_Click();
    void cmdIten_Click();
    void CmbZenkaiData_Click();

    // Lays the grid out empty: headings, 14 columns and one empty data row.
    void Fnc_HendoInitGrid();
    // Shows the current grid row in the front entry page and enables its button.
    void Fnc_HendoShowDetail();
    // Tab stops and tab order of the controls of the pages in front.
    bool FcSeiSetTabindex();

    // The grid's rows as the core keeps them (kept equal to the control's cells).
    const VarGrid& model() const { return model_; }
    const VarContext& context() const { return ctx_; }

    // Shown when the form unloads (the program's menu).
    static std::function<void()> ShowMenu;

private:
    std::string kind() const;
    void showGrid();
    // Puts the text of a grid cell back to what it held before the operator typed into it.
    void restoreTypedCell();
    // The save of the menu: checks the grid's number cells, saves, and says what happened.
    // True when the grid was saved.
    bool saveGrid();
    // Asked before the form closes with values typed since the load or the save: saved on Yes
    // (false when that save fails, and the form stays), dropped on No.
    bool unloadCheck();

    VarGrid model_;
    VarContext ctx_;
    LevelFormats loadFormats_;
    // The cell being typed into and its text before the first key.
    int typedRow_ = -1, typedCol_ = -1;
    std::string typedBefore_;
    // Previous values or relocations typed or set since the grid was loaded, saved or cleared.
    bool changed_ = false;
};

// Copies the core's grid model into the grid control (rows and cells).
void showVariationGrid(ui::FlexGrid& grid, const VarGrid& model);

namespace forms {
extern ui::FormRef<fieldbook::fHendo> fHendo;
}

}  // namespace fieldbook
