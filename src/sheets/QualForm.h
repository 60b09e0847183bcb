#pragma once
// RAVOQUAL: the one form in which the operator enters the header of the accuracy-control
// table of a project number, with the experience years of the job's first three
// observers and the calibration dates of its first two instruments and rods, and pastes
// the sheet's map picture. The job database stays open in Common::JobDb from the load
// to the unload.

#include "sheets/core/Quality.h"
#include "ui/MaskEdBox.h"
#include "ui/Ui.h"

#include <array>
#include <string>

namespace ravoqual {

// The start of the program: shows the form (no single-instance check).
void Main();

// Start-up work that looks up no font, for ui::initApplication to run while the font
// configuration is still being read: reads the frames' picture, and the current job
// (Common::ReadCurrentJobAhead), which the form's next load then takes.
void readAhead();

// A frame that looks exactly as the style draws it, but reads the style's frame picture as
// PNG itself: the style reads it by file name, which makes Qt load every image-format plugin
// it has (a cost at the form's first paint). Under another style, or without a caption, it is
// drawn by the style alone.
class Frame : public ui::Frame {
public:
    using ui::Frame::Frame;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor formColourBeneath() const;
};

class frmMain : public ui::Form {
public:
    frmMain();

    ui::Label lblJigyoNo{this, "事業番号"};
    ui::ComboBox cmbJigyoNo{this, ui::ComboBox::vbComboDropdownList};

    ui::Label lblSagyoumei{this, "作業名"};
    ui::TextBox txtSagyoumei{this};
    ui::Label lblSagyouKikan{this, "作業計画機関名"};
    ui::TextBox txtSagyouKikan{this};
    Frame fraSekininsya{this, "作業責任者名"};
    ui::Label lblSyunin{&fraSekininsya, "主任技術者"};
    ui::TextBox txtSyunin{&fraSekininsya};
    ui::Label lblHantyou{&fraSekininsya, "作業班長"};
    ui::TextBox txtHantyou{&fraSekininsya};
    ui::Label lblTenken{&fraSekininsya, "点検者"};
    ui::TextBox txtTenken{&fraSekininsya};
    ui::Label lblHeigousa{this, "閉合差ｍｍ"};
    ui::TextBox txtHeigousa{this};
    ui::Label lblKyoyou{this, "許容範囲"};
    ui::TextBox txtKyoyou{this};
    ui::Label lblSoukyori{this, "総距離"};
    ui::TextBox txtSoukyori{this};
    ui::Label lblTekiyou{this, "摘要"};
    ui::TextBox txtTekiyou{this};

    // Rows 1 to 3 of the observers, 1 to 2 of the instruments and rods, at indexes 0 to 2 / 0 to 1.
    // Each row: its number, the name, then the caption before the row's box.
    Frame fraKansoku{this, "観測者"};
    ui::Label lblKansokuNo[3] = {ui::Label(&fraKansoku, "１"), ui::Label(&fraKansoku, "２"),
                                 ui::Label(&fraKansoku, "３")};
    ui::Label lblKansoku[3] = {ui::Label(&fraKansoku), ui::Label(&fraKansoku), ui::Label(&fraKansoku)};
    ui::Label lblKeiken[3] = {ui::Label(&fraKansoku, "経験年数"), ui::Label(&fraKansoku, "経験年数"),
                              ui::Label(&fraKansoku, "経験年数")};
    ui::TextBox txtKeiken[3] = {ui::TextBox(&fraKansoku), ui::TextBox(&fraKansoku), ui::TextBox(&fraKansoku)};
    Frame fraSokuki{this, "測器"};
    ui::Label lblSokukiNo[2] = {ui::Label(&fraSokuki, "１"), ui::Label(&fraSokuki, "２")};
    ui::Label lblSokuki[2] = {ui::Label(&fraSokuki), ui::Label(&fraSokuki)};
    ui::Label lblSokuken[2] = {ui::Label(&fraSokuki, "検定年月日"), ui::Label(&fraSokuki, "検定年月日")};
    ui::MaskEdBox medSokuken[2] = {ui::MaskEdBox(&fraSokuki), ui::MaskEdBox(&fraSokuki)};
    Frame fraHyousyaku{this, "標尺"};
    ui::Label lblHyousyakuNo[2] = {ui::Label(&fraHyousyaku, "１"), ui::Label(&fraHyousyaku, "２")};
    ui::Label lblHyousyaku[2] = {ui::Label(&fraHyousyaku), ui::Label(&fraHyousyaku)};
    ui::Label lblHyouken[2] = {ui::Label(&fraHyousyaku, "検定年月日"), ui::Label(&fraHyousyaku, "検定年月日")};
    ui::MaskEdBox medHyouken[2] = {ui::MaskEdBox(&fraHyousyaku), ui::MaskEdBox(&fraHyousyaku)};

    ui::Label lblMaihyouten{this, "埋標点数"};
    ui::TextBox txtMaihyouten{this};
    ui::Label lblHyouseki{this, "標石"};
    ui::TextBox txtHyouseki{this};
    ui::Label lblKinzoku{this, "金属標"};
    ui::TextBox txtKinzoku{this};
    ui::Label lblSaisoku{this, "再測量"};
    ui::TextBox txtSaisoku{this};
    ui::Label lblSousoku{this, "総測点数"};
    ui::TextBox txtSousoku{this};
    ui::Label lblHeikin{this, "平均計算による１ｋｍ当りの標準偏差"};
    ui::TextBox txtHeikin{this};
    ui::Label lblKouten{this, "交点の標準偏差"};
    ui::TextBox txtKouten{this};

    ui::CommandButton cmdProc{this, "作成(&G)"};
    ui::CommandButton cmdMap{this, "観測地図(&H)"};
    ui::Label lblScale{this, "１２０％"};
    ui::Menu Menu1{*this, "ファイル(&F)"};
    ui::Menu mItem1{Menu1, "終了(&X)"};

    // Classification numbers of the offered observers, instruments and rods ("" where none).
    std::array<std::string, 3> KansokuBunruiNo;
    std::array<std::string, 2> SokukiBunruiNo;
    std::array<std::string, 2> HyousyakuBunruiNo;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void cmbJigyoNo_Click();
    void cmdProc_Click();
    void cmdMap_Click();
    void mItem1_Click();
    void FcClearForm();
    bool FcInputCheck();
    // Key filter of a numeric box (periodflg: one decimal point allowed).
    void numericKeyPress(ui::TextBox& box, int& KeyAscii, bool periodflg);
    void txtKeiken_KeyPress(int Index, int& KeyAscii);

private:
    void layout();
    void showMasters();
};

namespace forms {
extern ui::FormRef<frmMain> frmMain;
}

}  // namespace ravoqual
