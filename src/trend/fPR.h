#pragma once
// The preliminary report form of RAVOTREND: page 0 the report grid, page 1 the choice of
// new data from the observed results, page 2 the choice of a saved report. The report
// lives in the core's grid model; the form copies it into Grid1 after a load and back
// before a save, and asks its questions through the prompter.

#include "trend/core/Prelim.h"
#include "ui/Ui.h"

#include <string>

namespace ravotrend {

class fPR : public ui::Form {
public:
    fPR();

    ui::SSTab SSTab1{this, 3};
    // Page 0: the report
    ui::Label Label1{SSTab1.page(0), "事業番号"};
    ui::TextBox txtJigyobango{SSTab1.page(0)};
    ui::Label Label2{SSTab1.page(0), "路線番号"};
    ui::TextBox txtRosenBangou{SSTab1.page(0)};
    ui::Label lblDatakubun{SSTab1.page(0)};
    ui::FlexGrid Grid1{SSTab1.page(0)};
    ui::Label Label3{SSTab1.page(0), "備考:"};
    ui::TextBox txtDetBikou{SSTab1.page(0)};
    ui::CommandButton Command7{SSTab1.page(0), "設定(&R)"};
    ui::CommandButton cmdMap{SSTab1.page(0), "画像貼付(&H)"};
    ui::Label Label4{SSTab1.page(0), "観測年度"};
    ui::TextBox txtKansokuNen{SSTab1.page(0)};
    ui::Label Label5{SSTab1.page(0), "前回観測年度"};
    ui::TextBox TxtKansokuZennen{SSTab1.page(0)};
    // Page 1: new data
    ui::ListBox LstDataKubun{SSTab1.page(1)};
    ui::Label Label6{SSTab1.page(1), "事業番号を指定"};
    ui::ComboBox cmbJIgyoBango{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::Label Label7{SSTab1.page(1), "路線番号を指定"};
    ui::ComboBox cmbRosenBango{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::Label Label8{SSTab1.page(1), "水準点を指定"};
    ui::ListBox lstHyousekiNoI{SSTab1.page(1)};
    ui::ListBox lstHyousekiNoII{SSTab1.page(1)};
    ui::Label Label9{SSTab1.page(1), "スタート"};
    ui::Label lblStartNo{SSTab1.page(1)};
    ui::Label Label10{SSTab1.page(1), "エンド"};
    ui::Label lblEndNo{SSTab1.page(1)};
    ui::Label Label11{SSTab1.page(1), "速報No"};
    ui::TextBox txtSokuhouNo{SSTab1.page(1)};
    ui::CommandButton cmdAccPrintData{SSTab1.page(1), "OK"};
    // Hidden: the SaveOrder of each benchmark of the two lists, and the values of the load
    ui::ListBox lstStart{SSTab1.page(1)};
    ui::ListBox lstEnd{SSTab1.page(1)};
    ui::TextBox txtRosenTop{SSTab1.page(1)};
    ui::TextBox txtJigyo{SSTab1.page(1)};
    ui::TextBox txtRosen{SSTab1.page(1)};
    ui::TextBox txtDataK{SSTab1.page(1)};
    ui::TextBox txtDataKubun{SSTab1.page(1)};
    // Page 2: a saved report
    ui::ListBox LstDataKubun1{SSTab1.page(2)};
    ui::Label Label12{SSTab1.page(2), "事業番号を指定"};
    ui::ComboBox cmbJIgyoBango2{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};
    ui::Label Label13{SSTab1.page(2), "路線番号を指定"};
    ui::ComboBox cmbRosenBango2{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};
    ui::Label Label14{SSTab1.page(2), "速報Noを指定"};
    ui::ComboBox cmbSokuhouNo{SSTab1.page(2), ui::ComboBox::vbComboDropdownList};
    ui::CommandButton CmdPrDataOpen{SSTab1.page(2), "OK"};
    // Hidden: the benchmarks of the chosen route and their SaveOrder
    ui::ListBox LstHyousekiNo{SSTab1.page(2)};
    ui::ListBox lstSrt{SSTab1.page(2)};

    ui::Menu m1{*this, "ファイル(&F)"};
    // Items by index: 0 clear, 2 save, 8 exit.
    ui::Menu m1item[3] = {ui::Menu(m1, "クリア"), ui::Menu(m1, "保存(&S)"), ui::Menu(m1, "終了(&X)")};

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;

    void SSTab1_Click(int PreviousTab);
    void LstDataKubun_Click();
    void cmbJIgyoBango_Click();
    void cmbRosenBango_Click();
    void lstHyousekiNoI_Click();
    void lstHyousekiNoII_Click();
    void cmdAccPrintData_Click();
    void LstDataKubun1_Click();
    void cmbJIgyoBango2_Click();
    void cmbRosenBango2_Click();
    void CmdPrDataOpen_Click();
    void Grid1_Click();
    void Grid1_KeyPress(int& KeyAscii);
    void Command7_Click();
    void cmdMap_Click();
    void m1item_Click(int Index);

    // The unload question: true when the form may close and show the menu again.
    bool FcPrUnloadCheck();
    // Saves the report shown (menu item "保存(&S)" without its message); true when saved.
    bool saveReport();

    // The data-changed flag: set by a load or reopen, cleared by a save, "クリア" or No.
    bool PrDataUpdated = false;
    trend::PrState state;
    trend::PrGrid grid;
    // The report grid empty: its laid-out rows, headings and column widths.
    void FcPrInitGrid();

private:
    void FcPrGridSelectRow();
    bool FcPrSetTabIndex();
    void showGrid();
    void pullGrid();
    void clearBenchmarkChoice();
    // Takes a report loaded or reopened aside, or shows why it was not; false when not taken.
    bool takeReport(const Common::Outcome& taken, trend::PrState& st, trend::PrGrid& g,
                    const std::string& caption, const std::string& jigyo, const std::string& rosen);
    // The report key and the years as the boxes show them now, for a save.
    void takeKeyBoxes();
    std::string kindOfLoad() const;
    std::string remarks_;
};

namespace forms {
extern ui::FormRef<ravotrend::fPR> fPR;
}

}  // namespace ravotrend
