#pragma once
// The height-difference editor form fText: the grid of benchmark rows built from the
// job's edited sections, the five attribute tabs below it, and the file menu that saves
// the grid to EditTextData and Ravotext.txt. A sixth tab lists the sections stored without a
// run mark (left out of the grid) and lets the operator give them 往路 or 復路. The rules live
// in core/HeightDiff.h; the form copies between its controls and the core's grid model.

#include "fieldbook/core/HeightDiff.h"
#include "ui/Ui.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace fieldbook {

class fText : public ui::Form {
public:
    fText();

    ui::FlexGrid Grid1{this};
    ui::SSTab SSTab2{this, 6};
    ui::ComboBox CmbKansokushamei{SSTab2.page(0)};
    ui::Label lblKansokushaNo{SSTab2.page(0)};
    ui::Label lblKansokushaName{SSTab2.page(0)};
    ui::ComboBox CmbShiyouKikaimei{SSTab2.page(1)};
    ui::Label lblShiyoukikaiNo{SSTab2.page(1)};
    ui::Label lblShiyoukikaiName{SSTab2.page(1)};
    ui::ComboBox CmbShiyouHyoushakumei{SSTab2.page(2)};
    ui::Label lblHyosyakuNo{SSTab2.page(2)};
    ui::Label lblHyousyaku{SSTab2.page(2)};
    ui::ComboBox CmbToukyu{SSTab2.page(3)};
    ui::Label lblToukyu{SSTab2.page(3)};
    ui::Label lbToukyumongon{SSTab2.page(3)};
    ui::ComboBox CmbShinkyuKubun{SSTab2.page(4)};
    ui::Label lblShinkyuKubun{SSTab2.page(4)};
    ui::Label lblShinkyuKubunMei{SSTab2.page(4)};
    // The sections without a run mark, and the run to give the chosen one.
    ui::ListBox lstKubunNashi{SSTab2.page(5)};
    ui::ComboBox CmbOuhuku{SSTab2.page(5)};
    std::array<std::unique_ptr<ui::CommandButton>, 6> cmdSetGrid;
    ui::Menu m1{*this, "ﾌｧｲﾙ(&F)"};
    std::array<std::unique_ptr<ui::Menu>, 4> m1item;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    void m1item_Click(int index);
    void cmdSetGrid_Click(int index);
    void Grid1_KeyPress(int& KeyAscii);
    void Grid1_GotFocus();
    // Sets the grid up: headings and one empty row.
    bool FcTextInitGrid();

    // The grid's rows as the core keeps them (kept equal to the control's cells).
    const TextGrid& model() const { return model_; }
    // The routes whose rows could not be built at this opening.
    const std::vector<FailedRoute>& failedRoutes() const { return failed_; }
    // The sections stored without a run mark, with the runs given here.
    const std::vector<UnmarkedSection>& unmarkedSections() const { return unmarked_; }

    // Shown when the form unloads (the program's menu).
    static std::function<void()> ShowMenu;

private:
    ui::ComboBox& combo(int tab);
    ui::Label& codeLabel(int tab);
    ui::Label& nameLabel(int tab);
    void comboClick(int tab);
    // Gives the chosen section of the list the chosen run and builds the grid again.
    void setRun();
    void showUnmarked();

    TextGrid model_;
    std::vector<FailedRoute> failed_;
    std::vector<UnmarkedSection> unmarked_;
    RunMarks marks_;
};

// Copies the core's grid model into the grid control (rows and cells).
void showTextGrid(ui::FlexGrid& grid, const TextGrid& model);

namespace forms {
extern ui::FormRef<fieldbook::fText> fText;
}

}  // namespace fieldbook
