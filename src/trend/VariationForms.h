#pragma once
// RAVOTREND's continuous variation diagram (frmHeoduGuraph, a wizard of steps A to E) and
// variation calculation book (fHKsnb, steps A to C and a page for saved books). Both keep
// their grid in the core's text grid and copy it into Grid1; every database access and
// grid rule is the core's (trend/core/Diagram.h, trend/core/Hksnb.h).

#include "trend/core/Hksnb.h"
#include "ui/Ui.h"

#include <functional>
#include <string>
#include <vector>

namespace ravotrend {

// What the two forms share: copying a text grid, list contents, running a core call.
namespace variation {
void showGrid(const vb::TextGrid& g, ui::FlexGrid& grid);
std::vector<std::string> listItems(const ui::ListBox& list);
void fillList(ui::ListBox& list, const std::vector<std::string>& items);
// Moves the selected item of one list box to the end of the other.
void moveSelected(ui::ListBox& from, ui::ListBox& to);
// Runs one core call on a connection of its own; a connection that cannot be opened is
// reported under the routine's name, and a failed call's notices are shown. The call's
// outcome comes back (a failed one with no notice when the connection failed).
trend::Outcome withJob(const char* routine, const std::function<trend::Outcome(dao::Database&)>& call);
// Fills a list or combo box with what a core list call gives on the job (the items found
// before a failure too); false when the call failed, its message shown.
template <class Box, class List>
bool fillFromJob(const char* routine, Box& box, List list) {
    return bool(withJob(routine, [&](dao::Database& db) {
        std::vector<std::string> items;
        trend::Outcome o = list(db, items);
        box.Clear();
        for (const std::string& s : items) box.AddItem(s);
        return o;
    }));
}
// Lays out a flex grid as the headed empty grid of the core's columns (widths, alignments).
void layOutGrid(ui::FlexGrid& grid, const std::vector<trend::GridColumn>& cols);
// The selected entry of a list, trimmed; nothing selected reads empty.
std::string selectedText(const ui::ListBox& list);
}  // namespace variation

class frmHeoduGuraph : public ui::Form {
public:
    frmHeoduGuraph();

    ui::Label lblShoriShiji{this, "処理A"};
    ui::SSTab SSTab1{this, 5};
    // Page 0 (A): the report the diagram belongs to
    ui::Label Label1{SSTab1.page(0), "事業番号を指定"};
    ui::ComboBox cmbJIgyoBango1{SSTab1.page(0)};
    ui::Label Label2{SSTab1.page(0), "路線番号を指定"};
    ui::ComboBox cmbRosenBango1{SSTab1.page(0)};
    ui::Label Label3{SSTab1.page(0), "速報Noを指定"};
    ui::ComboBox cmbSokuhouNo1{SSTab1.page(0)};
    ui::CommandButton CmdExeA1{SSTab1.page(0), "次へ"};
    // Page 1 (B): saved diagrams
    ui::Label Label4{SSTab1.page(1), "変動図"};
    ui::ListBox LstHendouzCode{SSTab1.page(1)};
    ui::CommandButton CmdExeB3{SSTab1.page(1), "新規に作成"};
    ui::CommandButton CmdExeB4{SSTab1.page(1), "参照して作成"};
    ui::CommandButton CmdExeB1{SSTab1.page(1), "戻る"};
    // Page 2 (C): the reports of the diagram
    ui::Label Label5{SSTab1.page(2), "事業番号 路線番号 速報No"};
    ui::ListBox LstSokuhouNo1{SSTab1.page(2)};
    ui::Label lblSelectSokuhou{SSTab1.page(2)};
    ui::Label Label6{SSTab1.page(2), "データを表示する順序"};
    ui::ListBox LstSokuhouNo2{SSTab1.page(2)};
    ui::CommandButton CmdExeC3{SSTab1.page(2), "→"};
    ui::CommandButton CmdExeC4{SSTab1.page(2), "←"};
    ui::CommandButton CmdExeC1{SSTab1.page(2), "戻る"};
    ui::CommandButton CmdExeC2{SSTab1.page(2), "次へ"};
    // Page 3 (D): the series and its order
    ui::FlexGrid Grid1{SSTab1.page(3)};
    ui::Label Label7{SSTab1.page(3), "水準点の順序"};
    ui::ListBox LstHyousekiNo{SSTab1.page(3)};
    ui::Label lblStartNo{SSTab1.page(3)};
    ui::CommandButton CmdExeD3{SSTab1.page(3), "→"};
    ui::Label lblUe{SSTab1.page(3), "↑"};
    ui::Label lblSita{SSTab1.page(3), "↓"};
    ui::Label lblEndNo{SSTab1.page(3)};
    ui::CommandButton CmdExeD4{SSTab1.page(3), "→"};
    ui::CommandButton CmdExeD5{SSTab1.page(3), "入れ替え"};
    ui::CommandButton CmdExeD1{SSTab1.page(3), "戻る"};
    ui::CommandButton CmdExeD2{SSTab1.page(3), "次へ"};
    // Page 4 (E): the code and the save
    ui::Label Label8{SSTab1.page(4), "連続変動図のコード"};
    ui::Label lblHendouzCode{SSTab1.page(4)};
    ui::CommandButton CmdExeE1{SSTab1.page(4), "戻る"};
    ui::CommandButton CmdExeE2{SSTab1.page(4), "完了"};

    ui::Menu mnuFile{*this, "ファイル(&F)"};
    ui::Menu mnuExit{mnuFile, "終了(&X)"};

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void SSTab1_Click(int PreviousTab);
    void cmbJIgyoBango1_LostFocus();
    void cmbRosenBango1_LostFocus();
    void CmdExeA1_Click();
    void CmdExeB1_Click();
    void CmdExeB3_Click();
    void CmdExeB4_Click();
    void CmdExeC1_Click();
    void CmdExeC2_Click();
    void CmdExeC3_Click();
    void CmdExeC4_Click();
    void CmdExeD1_Click();
    void CmdExeD2_Click();
    void CmdExeD3_Click();
    void CmdExeD4_Click();
    void CmdExeD5_Click();
    void CmdExeE1_Click();
    void CmdExeE2_Click();

    // The series as the grid shows it.
    vb::TextGrid grid;
    // The series grid empty, with its headings and column widths.
    void initGrid();

private:
    void goStep(char step);
    bool HndzSetFcTabindexToCtrl();
    void showSeries();
    std::string project() const;
    std::string route() const;
    std::string report() const;
    bool busy_ = false;  // inside the tab-order pass (setting the page raises the click again)
};

class fHKsnb : public ui::Form {
public:
    fHKsnb();

    ui::Label lblShoriShiji{this, "処理A"};
    ui::SSTab SSTab1{this, 4};
    // Tab 0 (A): the project/route pairs of the book
    ui::Label Label1{SSTab1.page(0), "事業番号 路線番号"};
    ui::ListBox LstSokuhouNo1{SSTab1.page(0)};
    ui::Label Label2{SSTab1.page(0), "データを表示する順序"};
    ui::ListBox LstSokuhouNo2{SSTab1.page(0)};
    ui::CommandButton CmdExeC3{SSTab1.page(0), "→"};
    ui::CommandButton CmdExeC4{SSTab1.page(0), "←"};
    ui::CommandButton CmdExeC2{SSTab1.page(0), "次へ"};
    // Tab 1 (B): the book, its order and the observation labels
    ui::FlexGrid Grid1{SSTab1.page(1)};
    ui::Label Label3{SSTab1.page(1), "標石番号の順序"};
    ui::ListBox LstHyousekiNo{SSTab1.page(1)};
    ui::CommandButton CmdExeD3{SSTab1.page(1), "→"};
    ui::Label lblStartNo{SSTab1.page(1)};
    ui::Label lblUe{SSTab1.page(1), "↑"};
    ui::Label lblSita{SSTab1.page(1), "↓"};
    ui::CommandButton CmdExeD5{SSTab1.page(1), "入れ替え"};
    ui::CommandButton CmdExeD4{SSTab1.page(1), "→"};
    ui::Label lblEndNo{SSTab1.page(1)};
    ui::Label Label4{SSTab1.page(1), "新観測年度"};
    ui::TextBox txtKansokuNen{SSTab1.page(1)};
    ui::Label Label5{SSTab1.page(1), "旧観測年度"};
    ui::TextBox txtHeikinNen{SSTab1.page(1)};
    ui::CommandButton cmdSetNen{SSTab1.page(1), "設定"};
    ui::CommandButton CmdExeD1{SSTab1.page(1), "戻る"};
    ui::CommandButton CmdExeD2{SSTab1.page(1), "次へ"};
    // Tab 2 (C): periods, book number, save, picture
    ui::NewOldPeriods periodBoxes{SSTab1.page(2)};
    ui::Label Label18{SSTab1.page(2), "変動量計算簿・変動図Ｎｏ"};
    ui::TextBox txtHksnbNo{SSTab1.page(2)};
    ui::CommandButton cmdMap{SSTab1.page(2), "画像貼付(&H)"};
    ui::CommandButton CmdExeE1{SSTab1.page(2), "戻る"};
    ui::CommandButton CmdExeE2{SSTab1.page(2), "完了"};
    // Tab 3: saved books
    ui::Label Label19{SSTab1.page(3), "変動量計算簿・変動図Ｎｏ"};
    ui::ListBox LstHksnbNo{SSTab1.page(3)};
    ui::CommandButton Command1{SSTab1.page(3), "OK"};

    ui::Menu m1{*this, "ファイル(&F)"};
    ui::Menu m1item{m1, "終了(&X)"};

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int& Cancel) override;
    void CmdExeC2_Click();
    void CmdExeD1_Click();
    void CmdExeD2_Click();
    void CmdExeD3_Click();
    void CmdExeD4_Click();
    void CmdExeD5_Click();
    void cmdSetNen_Click();
    void CmdExeE1_Click();
    void CmdExeE2_Click();
    void cmdMap_Click();
    void Command1_Click();
    void Grid1_KeyPress(int& KeyAscii);

    // The book as the grid shows it.
    vb::TextGrid grid;
    // The book grid empty, with its headings and column widths.
    void initGrid();

private:
    void goStep(char step, int tab);
    void showBook();
    trend::HksnbPeriods periods() const;
    void setPeriods(const trend::HksnbPeriods& p);
    void refreshBooks();
};

namespace forms {
extern ui::FormRef<ravotrend::frmHeoduGuraph> frmHeoduGuraph;
extern ui::FormRef<ravotrend::fHKsnb> fHKsnb;
}  // namespace forms

}  // namespace ravotrend
