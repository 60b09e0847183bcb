#pragma once
// RAVOCORR: the menu SeikMenu and the correction screens. One window is open at a time: a
// menu button shows its screen and closes the menu; closing a screen shows the menu again,
// which reads the start-up values anew; closing the menu ends the program. Every chooser
// fill, load, reopen and save opens its own connection to the job database.

#include "corr/core/Corr.h"
#include "ui/Ui.h"

#include <functional>
#include <span>
#include <string>

namespace ravocorr {

namespace core = corr::core;

// The start-up values every screen reads (set by the menu's load).
extern core::StartValues Start;

// Shows the menu.
bool Main();
// Puts the program-wide values back to their start (tests).
void resetForTests();

// Fills the form's controls named LstDataKubun and LstDataKubun1 with the five data kinds.
bool FcEditSetLstDataKubun(ui::Form& form);

class SeikMenu : public ui::Form {
public:
    SeikMenu();

    ui::Label Label1{this, "正標高補正計算"};
    ui::Label Label2{this, "楕円補正計算"};
    ui::Label Label4{this, "変動補正計算"};
    ui::Label Label5{this, "単路線閉合差補正計算"};
    ui::Label Label6{this, "変動量計算簿・変動図"};
    ui::CommandButton Command1{this, "実行(&A)"};
    ui::CommandButton Command2{this, "実行(&B)"};
    ui::CommandButton Command4{this, "実行(&C)"};
    ui::CommandButton Command5{this, "実行(&D)"};
    ui::CommandButton Command6{this, "実行(&E)"};
    ui::CommandButton Command3{this, "戻る(&U)"};

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    // The menu's connection, held while it is loaded.
    dao::Database db;

private:
    int unloadMode_ = ui::vbFormCode;
};

// ---- What the program's windows share ----

// Opens the job database for one operation.
dao::Database openJob();
// Shows the error of a routine that traps its errors.
void report(const std::exception& e, const std::string& routine);
// Runs one operation on its own connection to the job database. An error is shown under the
// routine's name and leaves what the operation had filled so far; true when it ran through.
bool withJob(const std::string& routine, const std::function<void(dao::Database&)>& op);
// Copies a text grid into a grid control.
void copyToGrid(const core::TextGrid& g, ui::FlexGrid& grid);
// Empties a grid control to a header row over one blank line, a column for each width: the
// columns `leftAligned` names aligned left, the others right; the headers left-bottom on request.
void setUpGrid(ui::FlexGrid& g, std::span<const int> widths, const std::function<bool(int)>& leftAligned,
               bool headersLeftBottom = false);
// A design length in twips scaled by the form's size ratio.
int scaled(double ratio, int twips);

// What the correction screens share: the tab control with the table tab and the two
// chooser tabs, the labels of the set in the grid, the file menu.
class CorrectionScreen : public ui::Form {
public:
    CorrectionScreen(const std::string& name, const std::string& caption, int tabs);

    ui::SSTab SSTab1;
    ui::FlexGrid Grid1{SSTab1.page(0)};
    ui::Label lblJigyoCaption{SSTab1.page(0), "事業番号"};
    ui::Label lblJigyobango{SSTab1.page(0)};
    ui::Label lblRosenCaption{SSTab1.page(0), "路線番号"};
    ui::Label lblRosenbango{SSTab1.page(0)};
    ui::Label lblKubunCaption{SSTab1.page(0), "データ形式"};
    ui::Label lblDatakubun{SSTab1.page(0)};

    ui::ListBox LstDataKubun{SSTab1.page(1)};
    ui::Label lblJigyo1{SSTab1.page(1), "事業番号を指定"};
    ui::ComboBox cmbJIgyoBango1{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::Label lblRosen1{SSTab1.page(1), "路線番号を指定"};
    ui::ComboBox cmbRosenBango1{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};

    ui::ListBox LstDataKubun1{SSTab1.page(2)};
    ui::Label lblJigyo2{SSTab1.page(2), "事業番号を指定"};
    ui::ComboBox cmbJIgyoBango2{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};
    ui::Label lblRosen2{SSTab1.page(2), "路線番号を指定"};
    ui::ComboBox cmbRosenBango2{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};

    ui::Menu mnuFile{*this, "ファイル(&F)"};
    ui::Menu mitem[3] = {ui::Menu(mnuFile, "クリア(&C)"), ui::Menu(mnuFile, "保存(&S)"), ui::Menu(mnuFile, "終了(&X)")};

    void Form_Unload(int& Cancel) override;

protected:
    // The set named by the three labels.
    core::SetKey labelKey() const;
    // True when all three labels name the set; clearSet empties them.
    bool setNamed() const;
    void clearSet();
    // The load of a screen with both chooser tabs: the empty grid, the data kinds listed, the
    // results chooser shown.
    void loadOnChooser(const std::function<void()>& initGrid);
    // Saves the set the three labels name with `save` and says so; nothing when one is empty.
    void saveNamedSet(const std::function<void(dao::Database&)>& save);
    // The set chosen on chooser tab 1 (results) or 2 (saved sets) goes to the three labels.
    void takeChosenSet(int tab);
    // True when chooser tab 1 or 2 names a whole set (its data kind when kindNeeded, a project
    // and a route); otherwise says which choice is missing and gives false.
    bool setChosen(int tab, bool kindNeeded = true) const;
    // A data kind chosen on a chooser tab empties both choosers and lists the kind's projects;
    // a project chosen lists its routes.
    void kindChosen(int tab, core::ChooserTable table, bool raw);
    void projectChosen(int tab, core::ChooserTable table, bool raw);
    // Scales the tab control and the grid by the form's size against its design size.
    void scaleTabAndGrid(int designWidth, int designHeight, int tabWidth, int tabHeight, int gridWidth,
                         int gridHeight);
    // Fills a project chooser (the list is not emptied first) and a route chooser.
    void fillProjects(ui::ComboBox& box, core::ChooserTable table, const std::string& code, bool raw);
    void fillRoutes(ui::ComboBox& box, core::ChooserTable table, const std::string& project, const std::string& code,
                    bool raw);
    void placeChooserTab(int tab, ui::ListBox& kinds, ui::Label& l1, ui::ComboBox& projects, ui::Label& l2,
                         ui::ComboBox& routes, ui::CommandButton& ok);
};

// The orthometric height correction.
class fSHsei : public CorrectionScreen {
public:
    fSHsei();

    ui::CommandButton CmdDataOpen{SSTab1.page(1), "OK"};
    ui::CommandButton CmdReOpen{SSTab1.page(2), "OK"};

    void Form_Load() override;
    void Form_Resize() override;
    void LstDataKubun_Click();
    void LstDataKubun1_Click();
    void cmbJIgyoBango1_Click();
    void cmbJIgyoBango2_Click();
    void CmdDataOpen_Click();
    void CmdReOpen_Click();
    void Grid1_KeyPress(int& KeyAscii);
    void mitem_Click(int Index);

    core::TextGrid grid;

    // Sets the grid up empty (columns, widths, headers).
    void FcInitGrid1();

private:
    // Opens the set chosen on a chooser tab into the grid with `read`.
    void openSet(int tab, const std::string& routine, const std::function<void(dao::Database&)>& read);
    // The records around the opened set, which the recomputed heights take in.
    core::SetEdges edges_;
};

// The ellipse correction.
class fDHsei : public CorrectionScreen {
public:
    fDHsei();

    ui::CommandButton cmdMap{SSTab1.page(0), "画像貼付(&H)"};
    ui::Label Label12{SSTab1.page(0), "１２０％"};
    ui::CommandButton CmdKanSeiDataOpen{SSTab1.page(1), "OK"};
    ui::CommandButton CmdKanDaenReOpen{SSTab1.page(2), "OK"};

    ui::ListBox LstHyousekiNo1{SSTab1.page(3)};
    ui::ListBox LstHyousekiNo2{SSTab1.page(3)};
    ui::Label lblHyousekiNo1{SSTab1.page(3)};
    ui::Label lblHyousekiNo2{SSTab1.page(3)};
    ui::Label lblStart{SSTab1.page(3), "出発点緯度"};
    ui::TextBox txtStartIdo{SSTab1.page(3)};
    ui::Label lblStartDo{SSTab1.page(3), "度"};
    ui::TextBox txtStartFun{SSTab1.page(3)};
    ui::Label lblStartFun{SSTab1.page(3), "分"};
    ui::Label lblEnd{SSTab1.page(3), "終末点緯度"};
    ui::TextBox txtEndIdo{SSTab1.page(3)};
    ui::Label lblEndDo{SSTab1.page(3), "度"};
    ui::TextBox txtEndFun{SSTab1.page(3)};
    ui::Label lblEndFun{SSTab1.page(3), "分"};
    ui::CommandButton CmdDaenCal{SSTab1.page(3), "OK"};
    ui::Label lblHCaption{SSTab1.page(3), "区間平均標高"};
    ui::Label lblH{SSTab1.page(3), "0"};
    ui::Label lblDaenCaption{SSTab1.page(3), "区間補正値"};
    ui::Label lblDaenHoseichi{SSTab1.page(3), "0"};
    ui::Label lblSanshouDaenHoseichi{SSTab1.page(3), "0"};
    ui::Label lblFieldCaption{SSTab1.page(3), "計算用フィールド"};
    ui::Label lblSanshouHeader{SSTab1.page(3), "事業番号   路線番号  自水準点  至水準点   参照補正値"};
    ui::ListBox LstSanshouDaen{SSTab1.page(3)};
    ui::FlexGrid Grid2{SSTab1.page(3)};
    ui::CommandButton CmdGrid2RowDel{SSTab1.page(3), "選択行を削除"};

    void Form_Load() override;
    void Form_Resize() override;
    void LstDataKubun_Click();
    void LstDataKubun1_Click();
    void cmbJIgyoBango1_Click();
    void cmbJIgyoBango2_Click();
    void CmdKanSeiDataOpen_Click();
    void CmdKanDaenReOpen_Click();
    void CmdDaenCal_Click();
    void CmdGrid2RowDel_Click();
    void LstSanshouDaen_Click();
    void Grid1_KeyPress(int& KeyAscii);
    void Grid2_KeyPress(int& KeyAscii);
    void cmdMap_Click();
    void m1item_Click(int Index);

    core::TextGrid grid1, grid2;
    core::SetEdges edges_;  // the records around the loaded set, for its sections' distances
    // "B" after a load from the results, "C" after a reopen; "" before either.
    std::string openMode;
    // Sets both grids up empty (columns, widths, headers).
    void FcDHseiInitGrid();

private:
    void showGrids();
    void afterLoad();
    void latitudeChanged(ui::TextBox& box);
};

// The variation correction to a reference date (data kind "0" only).
class fHHsei : public CorrectionScreen {
public:
    fHHsei();

    ui::Label lblKijunCaption{SSTab1.page(0), "基準日"};
    ui::TextBox txtKijunbi{SSTab1.page(0)};
    ui::CommandButton CmdSettei{SSTab1.page(0), "設定"};
    ui::CommandButton cmdMap{SSTab1.page(0), "画像貼付(&H)"};
    ui::Label Label5{SSTab1.page(0), "１２０％"};
    ui::CommandButton CmdHendDataOpen{SSTab1.page(1), "OK"};
    ui::CommandButton CmdHendReOpen{SSTab1.page(2), "OK"};

    void Form_Load() override;
    void Form_Resize() override;
    void cmbJIgyoBango1_Click();
    void cmbJIgyoBango2_Click();
    void CmdHendDataOpen_Click();
    void CmdHendReOpen_Click();
    void CmdSettei_Click();
    void cmdMap_Click();
    void Grid1_KeyPress(int& KeyAscii);
    void m1item_Click(int Index);

    core::TextGrid grid;
    // "B" after a load from the results, "C" after a reopen; "" before either.
    std::string openMode;

    // Sets the grid up empty (columns, widths, headers).
    void FcHendInitGrid1();

private:
    core::SetKey routeKey() const;
    void fillProjectList(ui::ComboBox& box, core::ChooserTable table, const std::string& routine);
    void fillRouteList(ui::ComboBox& box, core::ChooserTable table, const std::string& project,
                       const std::string& routine);
};

// The single-route closure-error correction.
class fTHsei : public CorrectionScreen {
public:
    fTHsei();

    ui::CommandButton CmdDataOpen{SSTab1.page(1), "OK"};
    ui::CommandButton CmdReOpen{SSTab1.page(2), "OK"};
    ui::Label lblSuijyun{SSTab1.page(0), "全水準点"};
    ui::ListBox lstSuijyun{SSTab1.page(0)};
    ui::CommandButton Command1{SSTab1.page(0), "追加"};
    ui::CommandButton Command2{SSTab1.page(0), "削除"};
    ui::Label lblKiti{SSTab1.page(0), "既知点"};
    ui::ListBox lstKiti{SSTab1.page(0)};
    ui::CommandButton cmdCalc{SSTab1.page(0), "計算"};

    void Form_Load() override;
    void Form_Resize() override;
    void LstDataKubun_Click();
    void LstDataKubun1_Click();
    void cmbJIgyoBango1_Click();
    void cmbJIgyoBango2_Click();
    void CmdDataOpen_Click();
    void CmdReOpen_Click();
    void Command1_Click();
    void Command2_Click();
    void cmdCalc_Click();
    void Grid1_Click();
    void Grid1_KeyPress(int& KeyAscii);
    void mitem_Click(int Index);

    core::TextGrid grid;

    // Sets the grid up empty (columns, widths, headers).
    void FcTanrosenInitGrid();

private:
    void placeBelowGrid();
    // Opens the set chosen on a chooser tab into the grid and the benchmark lists with `read`.
    using Reader = void (*)(dao::Database&, const core::SetKey&, const core::Formats&, core::TextGrid&,
                            core::tanrosen::Lists&);
    void openSet(int tab, const std::string& routine, Reader read);
    void showLists(const core::tanrosen::Lists& lists);
    // The cell being typed into: the first key typed into another cell replaces its text.
    int typingRow_ = -1, typingCol_ = -1;
    // The records around the opened set, which the closure's distances take in.
    core::SetEdges edges_;
};

namespace forms {
extern ui::FormRef<SeikMenu> SeikMenu;
extern ui::FormRef<fSHsei> fSHsei;
extern ui::FormRef<fDHsei> fDHsei;
extern ui::FormRef<fHHsei> fHHsei;
extern ui::FormRef<fTHsei> fTHsei;
// Deletes every form instance at once (tests).
void resetAll();
}  // namespace forms

}  // namespace ravocorr
