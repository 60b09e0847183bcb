#pragma once
// The project-number call-up dialog: lists the job's project numbers and writes the
// chosen one's parts back into the project-number area of the comment masters form.

#include "ui/Ui.h"

#include <array>
#include <string>

namespace masters {

class frmComment;

class frmCommentDg : public ui::Form {
public:
    explicit frmCommentDg(frmComment& owner);

    ui::Label lbl事業番号{this, "事業番号"};
    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton cmdOkBtn{this, "確認(&O)"};
    ui::CommandButton CloseBtn{this, "閉じる(&X)"};

    void Form_Load() override;
    void cmdOkBtn_Click();
    void CloseBtn_Click();

    void sub_TikuMeiSet();
    // Area names by two-digit area code; codes without a name hold "".
    std::array<std::string, 100> TikuMei;

private:
    frmComment& owner_;
};

}  // namespace masters
