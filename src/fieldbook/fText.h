#pragma once
// The height-difference editor form fText: the grid of benchmark rows built from the
// job's edited sections, the five attribute tabs below it, and the file menu that saves
// the grid to EditTextData and Ravotext.txt. The rules live in core/HeightDiff.h; the
// form copies between its controls and the core's grid model.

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
    ui::SSTab SSTab2{this, 5};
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
    std::array<std::unique_ptr<ui::CommandButton>, 5> cmdSetGrid;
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

    // Shown when the form unloads (the program's menu).
    static std::function<void()> ShowMenu;

private:
    ui::ComboBox& combo(int tab);
    ui::Label& codeLabel(int tab);
    ui::Label& nameLabel(int tab);
    void comboClick(int tab);

    TextGrid model_;
    std::vector<FailedRoute> failed_;
};

// Copies the core's grid model into the grid control (rows and cells).
void showTextGrid(ui::FlexGrid& grid, const TextGrid& model);

namespace forms {
extern ui::FormRef<fieldbook::fText> fText;
}

}  // namespace fieldbook
