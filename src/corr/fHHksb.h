#pragma once
// The variation calculation book screen: step A chooses the basis and the routes, step B
// builds the book, orders its benchmarks, sets the header years and computes the variation,
// step C takes the book number and period, the diagram's picture and saves the book; a
// fourth page reopens a saved book into step B.

#include "corr/Forms.h"
#include "corr/core/Hksb.h"

namespace ravocorr {

// The basis of the book in the grid (True orthometric); kept while the program runs.
extern bool HksbSeihyouFlg;

class fHHksb : public ui::Form {
public:
    fHHksb();

    ui::Label lblShoriShiji{this, "処理A"};
    ui::SSTab SSTab1{this, 4};

    // Step A
    ui::Frame Frame1{SSTab1.page(0), "成果選択"};
    ui::OptionButton optSeika[2] = {ui::OptionButton(&Frame1, "正標高補正"), ui::OptionButton(&Frame1, "楕円補正")};
    ui::Label lblOrder{SSTab1.page(0), "データを表示する順序"};
    ui::Label lblRouteHeader{SSTab1.page(0), "事業番号 路線番号"};
    ui::ListBox LstRosenNo1{SSTab1.page(0)};
    ui::ListBox LstRosenNo2{SSTab1.page(0)};
    ui::CommandButton CmdExeC3{SSTab1.page(0), "→"};
    ui::CommandButton CmdExeC4{SSTab1.page(0), "←"};
    ui::CommandButton CmdExeC2{SSTab1.page(0), "次へ"};

    // Step B
    ui::FlexGrid Grid1{SSTab1.page(1)};
    ui::Label lblBmOrder{SSTab1.page(1), "水準点の順序"};
    ui::ListBox LstHyousekiNo{SSTab1.page(1)};
    ui::CommandButton CmdExeD3{SSTab1.page(1), "→"};
    ui::CommandButton CmdExeD4{SSTab1.page(1), "→"};
    ui::Label lblStartNo{SSTab1.page(1)};
    ui::Label lblEndNo{SSTab1.page(1)};
    ui::Label lblUe{SSTab1.page(1), "↑"};
    ui::Label lblSita{SSTab1.page(1), "↓"};
    ui::CommandButton CmdExeD5{SSTab1.page(1), "入れ替え"};
    ui::Label lblKansokuNen{SSTab1.page(1), "観測成果年度"};
    ui::TextBox txtKansokuNen{SSTab1.page(1)};
    ui::Label lblHeikinNen{SSTab1.page(1), "平均成果年度"};
    ui::TextBox txtHeikinNen{SSTab1.page(1)};
    ui::CommandButton cmdSetNen{SSTab1.page(1), "設定"};
    ui::CommandButton CmdHendryocal{SSTab1.page(1), "変動量計算"};
    ui::CommandButton CmdExeD1{SSTab1.page(1), "戻る"};
    ui::CommandButton CmdExeD2{SSTab1.page(1), "次へ"};

    // Step C
    ui::Label lblNo{SSTab1.page(2), "変動量計算簿・変動図Ｎｏ"};
    ui::TextBox txtHksnbNo{SSTab1.page(2)};
    ui::NewOldPeriods periodBoxes{SSTab1.page(2)};
    ui::CommandButton cmdMap{SSTab1.page(2), "画像貼付(&H)"};
    ui::CommandButton CmdExeE1{SSTab1.page(2), "戻る"};
    ui::CommandButton CmdExeE2{SSTab1.page(2), "完了"};

    // Saved books
    ui::Frame Frame2{SSTab1.page(3), "成果選択"};
    ui::OptionButton optSeika2[2] = {ui::OptionButton(&Frame2, "正標高補正"), ui::OptionButton(&Frame2, "楕円補正")};
    ui::Label lblNo2{SSTab1.page(3), "変動量計算簿・変動図Ｎｏ"};
    ui::ListBox LstHksnbNo{SSTab1.page(3)};
    ui::CommandButton Command1{SSTab1.page(3), "OK"};

    ui::Menu mnuFile{*this, "ファイル(&F)"};
    ui::Menu m1item{mnuFile, "終了(&X)"};

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int& Cancel) override;
    void optSeika_Click(int Index);
    void CmdExeC3_Click();
    void CmdExeC4_Click();
    void CmdExeC2_Click();
    void CmdExeD1_Click();
    void CmdExeD2_Click();
    void CmdExeD3_Click();
    void CmdExeD4_Click();
    void CmdExeD5_Click();
    void cmdSetNen_Click();
    void CmdHendryocal_Click();
    void CmdExeE1_Click();
    void CmdExeE2_Click();
    void cmdMap_Click();
    void optSeika2_Click(int Index);
    void Command1_Click();
    void txtHksnbNo_Change();
    void Grid1_KeyPress(int& KeyAscii);
    void Grid1_GotFocus();

    // The book in the grid.
    core::TextGrid grid;

    bool FcHHKSB_GetRosenNo(bool orthometric);
    bool FcHHKSB_LstRosenNo1ToLstRosenNo2();
    bool FcHHKSB_LstRosenNo2ToLstRosenNo1();
    bool FcHHKSB_InitGrid1();
    void FcHHKSB_AddRosenEndFlg();
    void FcHHKSB_SetLstHksnbNo(int flag);
    bool HKsnbSetFcGrid1ToHyousekiNo();

private:
    void showGrid();
    corr::core::hksb::Period period() const;
    void setPeriod(const corr::core::hksb::Period& p, bool previous);
};

namespace forms {
extern ui::FormRef<fHHksb> fHHksb;
}  // namespace forms

}  // namespace ravocorr
