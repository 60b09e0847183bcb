#pragma once
// The levelling form fSuijyun: data kind and project choice, the levelling grid loaded and
// computed at once, the reversal of a stretch of a route, the three entry pages below the
// grid (place names, displayed benchmark number, known height), and the save of the
// observed results. The rules live in core/Levelling.h; the form copies between its
// controls and the core's grid model.

#include "fieldbook/core/Levelling.h"
#include "ui/Ui.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace fieldbook {

class fSuijyun : public ui::Form {
public:
    fSuijyun();

    ui::SSTab SSTab1{this, 3};
    // Page 0: the grid and the entry pages.
    ui::FlexGrid Grid1{SSTab1.page(0)};
    ui::Label lblJigyobangoCaption{SSTab1.page(0), "事業番号"};
    ui::Label lblJigyobango{SSTab1.page(0)};
    ui::Label lblDatakubun{SSTab1.page(0)};
    ui::SSTab SSTab2{SSTab1.page(0), 3};
    ui::Label lblZu{SSTab2.page(0), "図"};
    ui::TextBox txtZu{SSTab2.page(0)};
    ui::Label lblKen{SSTab2.page(0), "都道府県"};
    ui::TextBox txtKen{SSTab2.page(0)};
    ui::Label lblSi{SSTab2.page(0), "郡市"};
    ui::TextBox txtSi{SSTab2.page(0)};
    ui::Label lblTyou{SSTab2.page(0), "町村"};
    ui::TextBox txtTyou{SSTab2.page(0)};
    ui::CommandButton cmdSet1{SSTab2.page(0), "設定(&L)"};
    ui::TextBox txtHyouseki{SSTab2.page(1)};
    ui::CommandButton cmdSet2{SSTab2.page(1), "設定(&M)"};
    ui::TextBox txtHyoukou{SSTab2.page(2)};
    ui::CommandButton Cmdset3{SSTab2.page(2), "設定(&N)"};
    // Page 1: data kind and project number.
    ui::ListBox LstDataKubun{SSTab1.page(1)};
    ui::Label lblJigyoSitei{SSTab1.page(1), "事業番号を指定"};
    ui::ComboBox cmbJIgyoBango1{SSTab1.page(1)};
    ui::CommandButton CmdSeiDataOpen{SSTab1.page(1), "OK"};
    // Page 2: the stretch to reverse.
    ui::ListBox LstHyousekiNo3{SSTab1.page(2)};
    ui::ListBox LstRosen{SSTab1.page(2)};
    ui::Label lblRosenCaption1{SSTab1.page(2), "路線番号"};
    ui::Label lblNoCaption1{SSTab1.page(2), "水準点"};
    ui::Label lblRosenCaption2{SSTab1.page(2), "路線番号"};
    ui::Label lblNoCaption2{SSTab1.page(2), "水準点"};
    ui::CommandButton CmdStartNo{SSTab1.page(2), "→"};
    ui::CommandButton CmdEndNo{SSTab1.page(2), "→"};
    ui::Label lblStartRosen{SSTab1.page(2)};
    ui::Label lblStartNo{SSTab1.page(2)};
    ui::Label lblEndRosen{SSTab1.page(2)};
    ui::Label lblEndNo{SSTab1.page(2)};
    ui::Label lblUp{SSTab1.page(2), "↑"};
    ui::Label lblDown{SSTab1.page(2), "↓"};
    ui::CommandButton CmdLstHyousekiNoSrt{SSTab1.page(2), "OK"};
    // Captions that belong to no page.
    ui::Label lblHyousekiBangou{this, "標石番号:"};
    ui::Label lblItenryou{this, "移転量:"};
    ui::Label lblBikou{this, "備考:"};
    ui::Menu m1{*this, "ファイル(&F)"};
    std::array<std::unique_ptr<ui::Menu>, 3> m1item;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    void m1item_Click(int index);
    void LstDataKubun_Click();
    void CmdSeiDataOpen_Click();
    void LstHyousekiNo3_Click();
    void CmdStartNo_Click();
    void CmdEndNo_Click();
    void CmdLstHyousekiNoSrt_Click();
    void SSTab1_Click(int previousTab);
    void SSTab2_Click(int previousTab);
    void Grid1_Click();
    void Grid1_GotFocus();
    void Grid1_KeyPress(int& KeyAscii);
    void cmdSet1_Click();
    void cmdSet2_Click();
    void Cmdset3_Click();

    // Lays the grid out empty: headings, 26 columns and one empty row.
    bool FcSuijyunInitGrid();
    // Fills the entry page shown from the grid's current row.
    void FcSeiSetEntry();
    // Fills the benchmark lists of page 2 from the grid.
    void FcSeiSetLstHyouseki();

    // The grid's rows as the core keeps them (kept equal to the control's cells).
    const LevelGrid& model() const { return model_; }
    const LevelContext& context() const { return ctx_; }
    // The grid row the entry pages show.
    int SelectedPointRow = 0;

    // Shown when the form unloads (the program's menu).
    static std::function<void()> ShowMenu;

private:
    std::string kind() const;
    void showGrid();
    void showColumn(int col);

    LevelGrid model_;
    LevelContext ctx_;
    LevelFormats loadFormats_;
};

// Copies the core's grid model into the grid control (rows and cells).
void showLevelGrid(ui::FlexGrid& grid, const LevelGrid& model);

namespace forms {
extern ui::FormRef<fieldbook::fSuijyun> fSuijyun;
}

}  // namespace fieldbook
