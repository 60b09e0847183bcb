#pragma once
// RAVOEXPORT: the one window frmCSV. The tab "データ(&A)" converts the current job into the
// observed height-difference file ws.txt, shows it one character per cell and saves the shown
// text under a chosen name; the tab "履歴(&B)" searches, inserts, updates and deletes the
// benchmark history rows (Rireki) one benchmark at a time.

#include "ui/Ui.h"

#include <string>

namespace ravoexport {

// The start of the program: shows the window; false, showing nothing, when another instance
// of the program is running.
bool Main();
// Forgets the instance lock of Main (tests).
void resetForTests();

class frmCSV : public ui::Form {
public:
    frmCSV();

    ui::SSTab SSTab1{this, 2};

    // Tab 0: the conversion.
    ui::FlexGrid Grid1{SSTab1.page(0)};
    ui::CheckBox txtWarekiChk{SSTab1.page(0), "和暦に変換"};
    ui::CommandButton CmdCSVTrans{SSTab1.page(0), "ファイル変換"};

    // Tab 1: the benchmark history.
    ui::Label lblTokyu{SSTab1.page(1), "等級"};
    ui::ComboBox cmbTokyu{SSTab1.page(1), ui::ComboBox::vbComboDropdown};
    ui::Label lblHyoseki{SSTab1.page(1), "標石番号"};
    ui::TextBox txtHyoseki{SSTab1.page(1)};
    ui::CommandButton cmdSearch{SSTab1.page(1), "検索"};
    ui::Label lblHenkou{SSTab1.page(1), "変更コード"};
    ui::ComboBox cmbHenkou{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::Label lblNengo{SSTab1.page(1), "変更年月日"};
    ui::ComboBox cmbNengo{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::TextBox txtNen{SSTab1.page(1)};
    ui::Label lblNen{SSTab1.page(1), "年"};
    ui::TextBox txtTuki{SSTab1.page(1)};
    ui::Label lblTuki{SSTab1.page(1), "月"};
    ui::TextBox txtNiti{SSTab1.page(1)};
    ui::Label lblNiti{SSTab1.page(1), "日"};
    ui::Label lblOldHyoukou{SSTab1.page(1), "旧点標高"};
    ui::TextBox txtOldHyoukou{SSTab1.page(1)};
    ui::Label lblNewHyoukou{SSTab1.page(1), "新点標高"};
    ui::TextBox txtNewHyoukou{SSTab1.page(1)};
    ui::Label lblIdo{SSTab1.page(1), "新点緯度"};
    ui::TextBox txtIdo[3] = {ui::TextBox(SSTab1.page(1)), ui::TextBox(SSTab1.page(1)), ui::TextBox(SSTab1.page(1))};
    ui::Label lblIdoUnit[3] = {ui::Label(SSTab1.page(1), "度"), ui::Label(SSTab1.page(1), "分"),
                               ui::Label(SSTab1.page(1), "秒")};
    ui::Label lblKeido{SSTab1.page(1), "新点経度"};
    ui::TextBox txtKeido[3] = {ui::TextBox(SSTab1.page(1)), ui::TextBox(SSTab1.page(1)),
                               ui::TextBox(SSTab1.page(1))};
    ui::Label lblKeidoUnit[3] = {ui::Label(SSTab1.page(1), "度"), ui::Label(SSTab1.page(1), "分"),
                                 ui::Label(SSTab1.page(1), "秒")};
    ui::Label lblJyu{SSTab1.page(1), "新点重力値"};
    ui::TextBox txtJyu{SSTab1.page(1)};
    ui::Label lblSokutei{SSTab1.page(1), "測定方法"};
    ui::ComboBox cmbSokutei{SSTab1.page(1), ui::ComboBox::vbComboDropdownList};
    ui::CommandButton cmdOK{SSTab1.page(1), "更新"};
    ui::CommandButton cmdDelete{SSTab1.page(1), "削除"};
    ui::CommandButton cmdClear{SSTab1.page(1), "表示クリア"};

    ui::Menu m0item{*this, "ファイル(&F)"};
    ui::Menu m1item[3] = {ui::Menu(m0item, "ｸﾘｱ(&C)"), ui::Menu(m0item, "保存(&S)"), ui::Menu(m0item, "終了(&X)")};

    // The file being converted and read back, or saved.
    std::string CsvFilePath;
    // Whether the benchmark searched last has a row (the next save updates it).
    bool RirekiFound = false;

    void Form_Load() override;
    void Form_Resize() override;

    void CmdCSVTrans_Click();
    void m1item_Click(int Index);
    void cmdSearch_Click();
    void cmdOK_Click();
    void cmdDelete_Click();
    void cmdClear_Click();
    void cmbSokutei_Click();

    // Sets the grid up empty: a heading row ("行", 1 to 100) and 19 empty rows.
    void FcInitCSVGrid();
    // Shows the file CsvFilePath in the grid, one character per cell, and deletes it; a line
    // longer than the grid widens it. False, after a message, when the file cannot be read.
    bool FcReadCSVToGrid();
    // The text of every grid row (the character cells joined).
    std::vector<std::string> gridRowTexts() const;
    void FcRirekiClear();
    void FcRirekiInputMode(bool edit);

private:
    void layout();
    void setGridColumns(int cols);
};

namespace forms {
extern ui::FormRef<frmCSV> frmCSV;
}

}  // namespace ravoexport
