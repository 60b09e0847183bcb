#pragma once
#include <functional>
#include <initializer_list>
#include <utility>
// RAVODEV: the menu frmHensaMenu, the per-observer (or per-instrument) screen frmKansoku and
// the whole-line screen frmZensen. One window is open at a time: a menu button shows its
// screen and closes the menu; closing a screen shows the menu again, which reads the
// start-up values anew; closing the menu ends the program. Each screen keeps its table in a
// core model and copies it into its grids and labels; every list fill, reading, save and
// reopen opens its own connection to the job database.

#include "deviation/core/Deviation.h"
#include "ui/Ui.h"

#include <string>
#include <vector>

namespace ravodev {

namespace core = deviation::core;

struct StartValues {
    std::string DbPath;
    std::string CurJobId;
    std::int16_t CurTokyu = 0;
};
extern StartValues Start;

bool Main();
void resetForTests();

class frmHensaMenu : public ui::Form {
public:
    frmHensaMenu();

    ui::Label Label1{this};
    ui::Label Label2{this, "観測者毎の１ｋｍ当たりの標準偏差"};
    ui::CommandButton CmdKanoskuOpen{this, "実行(&A)"};
    ui::Label Label3{this, "全線の１ｋｍ当たりの標準偏差"};
    ui::CommandButton CmdZensenOpen{this, "実行(&B)"};
    ui::CommandButton Command2{this, "戻る(&U)"};

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    int unloadMode_ = ui::vbFormCode;
};

// What both screens share: opening the job database, copying grids, reporting errors.
class DeviationScreen : public ui::Form {
public:
    DeviationScreen(const std::string& name, const std::string& caption);
    void Form_Unload(int& Cancel) override;

protected:
    static dao::Database openJob();
    static void show(const core::TextGrid& g, ui::FlexGrid& grid);
    // The grid's cells as the operator left them.
    static void pull(ui::FlexGrid& grid, core::TextGrid& g);
    static void report(const std::exception& e, const std::string& routine);
    // True when every choice (its text, the message that names it) is made; otherwise shows
    // the message of the first one missing and gives false.
    static bool chosen(std::initializer_list<std::pair<std::string, const char*>> choices);
    // Takes the grid's cells as the operator left them and saves them on the job database with the
    // busy pointer; then "保存しました", or the failure reported under the routine's name. True
    // when saved.
    static bool saveGrid(ui::FlexGrid& grid, core::TextGrid& g,
                         const std::function<void(dao::Database&)>& save, const std::string& routine);
    static void fill(ui::ComboBox& box, const std::vector<std::string>& items);
    static void fill(ui::ListBox& box, const std::vector<std::string>& items);
    // Gives the controls tab stops and the keyboard positions 1, 2, … in the order given.
    template <class... C>
    static void order(C&... c) {
        int i = 1;
        ((c.setTabStop(true), c.setTabIndex(i++)), ...);
    }
};

class frmZensen : public DeviationScreen {
public:
    frmZensen();

    ui::SSTab SSTab1{this, 3};
    // Tab 0
    ui::Label Label6{SSTab1.page(0), "事業番号"};
    ui::Label lblJigyoBango{SSTab1.page(0)};
    ui::Label lblDatakubun{SSTab1.page(0)};
    ui::CommandButton CmdDel{SSTab1.page(0), "選択行を削除"};
    ui::FlexGrid Grid1{SSTab1.page(0)};
    ui::CommandButton CmdHensa{SSTab1.page(0), "計算"};
    ui::Label Label3{SSTab1.page(0), "総和"};
    ui::FlexGrid Grid2{SSTab1.page(0)};
    // Tab 1
    ui::ListBox LstDataKubun{SSTab1.page(1)};
    ui::Label Label1{SSTab1.page(1), "事業番号"};
    ui::ComboBox CmbJigyoBango1{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::Label Label2{SSTab1.page(1), "路線番号"};
    ui::ComboBox CmbRosenBango1{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::Label Label15{SSTab1.page(1), "水準点"};
    ui::ListBox LstJISuiJunTen{SSTab1.page(1)};
    ui::ListBox LstItaruSuiJunTen{SSTab1.page(1)};
    ui::Label lblJISuiJunTen{SSTab1.page(1)};
    ui::Label Label24{SSTab1.page(1), "～"};
    ui::Label lblItaruSuiJunTen{SSTab1.page(1)};
    ui::CommandButton CmdOpen{SSTab1.page(1), "OK"};
    ui::FlexGrid Grid3{SSTab1.page(1)};
    // Tab 2
    ui::Label Label5{SSTab1.page(2), "事業番号"};
    ui::ComboBox CmbJigyoBango2{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};
    ui::CommandButton CmdReOpen{SSTab1.page(2), "OK"};

    ui::Menu m0Item{*this, "ファイル(&F)"};
    ui::Menu m0Item1[3] = {ui::Menu(m0Item, "クリア(&C)"), ui::Menu(m0Item, "保存(&S)"), ui::Menu(m0Item, "終了(&X)")};

    void Form_Load() override;
    void LstDataKubun_Click();
    void CmbJigyoBango1_Click();
    void CmbRosenBango1_Click();
    void CmdOpen_Click();
    void CmdReOpen_Click();
    void CmdHensa_Click();
    void CmdDel_Click();
    void Grid1_KeyPress(int& KeyAscii);
    void m0Item1_Click(int Index);
    bool FcZenSetTabIndex();
    // The three grids empty, with their headings and column widths.
    void FcZenInitGrids();

    core::zensen::Screen model;

private:
    void showModel();
    void clearBenchmarks();
    // The saved-data tab's project numbers as the job holds them, the one chosen kept chosen.
    void fillSavedProjects();
    std::vector<core::BenchmarkItem> bms_;
};

class frmKansoku : public DeviationScreen {
public:
    frmKansoku();

    ui::SSTab SSTab1{this, 3};
    // Tab 0
    ui::Label Label19{SSTab1.page(0), "Ｎｏ．"};
    ui::Label lblNo{SSTab1.page(0)};
    ui::Label Label16{SSTab1.page(0), "事業番号"};
    ui::Label lblJigyoBango{SSTab1.page(0)};
    ui::Label lblDatakubun{SSTab1.page(0)};
    ui::Label Label0{SSTab1.page(0), "自　　："};
    ui::Label lblJISuiJunTen2{SSTab1.page(0)};
    ui::Label Label12{SSTab1.page(0), "至　　："};
    ui::Label lblItaruSuiJunTen2{SSTab1.page(0)};
    ui::Label lblKanTitle{SSTab1.page(0), "観測者："};
    ui::Label lblKansokushaBunruiBango2{SSTab1.page(0)};
    ui::Label lblKansokushaMei2{SSTab1.page(0)};
    ui::Label lblKansokushaMeiKanji2{SSTab1.page(0)};
    ui::Label lblKititle{SSTab1.page(0), "器　機："};
    ui::Label lblKiki{SSTab1.page(0)};
    ui::Label Label11{SSTab1.page(0), "標　尺："};
    ui::Label lblHyoushaku{SSTab1.page(0)};
    ui::Label Label9{SSTab1.page(0), "期　間："};
    ui::Label lblKikanFrom{SSTab1.page(0)};
    ui::Label Label14{SSTab1.page(0), "～"};
    ui::Label lblKikanTo{SSTab1.page(0)};
    ui::FlexGrid Grid1{SSTab1.page(0)};
    ui::FlexGrid Grid2{SSTab1.page(0)};
    ui::CommandButton CmdHensa{SSTab1.page(0), "計算"};
    // Tab 1
    ui::Label Label13{SSTab1.page(1), "処理選択"};
    ui::Frame Frame1{SSTab1.page(1)};
    ui::OptionButton optSyori[2] = {ui::OptionButton(&Frame1, "観測者"), ui::OptionButton(&Frame1, "測器")};
    ui::Label lblList{SSTab1.page(1)};
    ui::ListBox LstKansokushaBango1{SSTab1.page(1)};
    ui::Label lblKansokushaBunruiBango1{SSTab1.page(1)};
    ui::Label lblKansokushaMei1{SSTab1.page(1)};
    ui::Label lblKansokushaMeiKanji1{SSTab1.page(1)};
    ui::ListBox LstDataKubun{SSTab1.page(1)};
    ui::Label Label1{SSTab1.page(1), "事業番号"};
    ui::ComboBox CmbJigyoBango1{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::Label Label2{SSTab1.page(1), "路線番号"};
    ui::ComboBox CmbRosenBango1{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::Label Label15{SSTab1.page(1), "水準点"};
    ui::ListBox LstJISuiJunTen{SSTab1.page(1)};
    ui::ListBox LstItaruSuiJunTen{SSTab1.page(1)};
    ui::Label lblJISuiJunTen{SSTab1.page(1)};
    ui::Label Label24{SSTab1.page(1), "～"};
    ui::Label lblItaruSuiJunTen{SSTab1.page(1)};
    ui::Label Label25{SSTab1.page(1), "Ｎｏ．"};
    ui::TextBox txtNo{SSTab1.page(1)};
    ui::CommandButton CmdOpen{SSTab1.page(1), "OK"};
    // Tab 2
    ui::Label Label17{SSTab1.page(2), "処理選択"};
    ui::Frame Frame2{SSTab1.page(2)};
    ui::OptionButton optSyori2[2] = {ui::OptionButton(&Frame2, "観測者"), ui::OptionButton(&Frame2, "測器")};
    ui::Label Label3{SSTab1.page(2), "事業番号"};
    ui::ComboBox CmbJigyoBango2{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};
    ui::Label Label4{SSTab1.page(2), "路線番号"};
    ui::ComboBox CmbRosenBango2{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};
    ui::Label lblList2{SSTab1.page(2)};
    ui::ListBox LstKansokushaBango2{SSTab1.page(2)};
    ui::Label lblKansokushaBunruiBango3{SSTab1.page(2)};
    ui::Label lblKansokushaMei3{SSTab1.page(2)};
    ui::Label lblKansokushaMeiKanji3{SSTab1.page(2)};
    ui::Label Label6{SSTab1.page(2), "Ｎｏ．"};
    ui::ComboBox CmbHensahyouNo{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};
    ui::CommandButton CmdReOpen{SSTab1.page(2), "OK"};

    ui::Menu m0item{*this, "ファイル(&F)"};
    ui::Menu m0item0[3] = {ui::Menu(m0item, "クリア(&C)"), ui::Menu(m0item, "保存(&S)"), ui::Menu(m0item, "終了(&X)")};

    void Form_Load() override;
    void optSyori_Click(int Index);
    void optSyori2_GotFocus(int Index);
    void LstKansokushaBango1_Click();
    void LstDataKubun_Click();
    void CmbJigyoBango1_Click();
    void CmbRosenBango1_Click();
    void CmdOpen_Click();
    void CmdHensa_Click();
    void CmbJigyoBango2_Click();
    void LstKansokushaBango2_Click();
    void LstKansokushaBango2_LostFocus();
    void CmdReOpen_Click();
    void SSTab1_Click(int PreviousTab);
    void Grid1_KeyPress(int& KeyAscii);
    void m0item0_Click(int Index);
    bool FcKansokuSetTabIndex();
    // The two grids empty, with their headings and column widths.
    void FcKansokuInitGrids();

    // The processing mode of the screen: 0 per observer, 1 per instrument.
    int mode = 0;
    core::kansoku::Screen model;

private:
    void showModel();
    void clearSource();
    void fillSavedProjects();
    // After a save: the saved-data tab's lists as the job now holds them, each choice made
    // there kept where it is still listed.
    void refreshSavedLists();
    void setTitles();
    std::vector<core::BenchmarkItem> bms_;
};

namespace forms {
extern ui::FormRef<frmHensaMenu> frmHensaMenu;
extern ui::FormRef<frmKansoku> frmKansoku;
extern ui::FormRef<frmZensen> frmZensen;
void resetAll();
}  // namespace forms

}  // namespace ravodev
