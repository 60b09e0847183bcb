#pragma once
// The call-up dialogs of the route, observer, instrument and levelling-rod tabs: one
// design, four masters. A dialog lists the job's records by classification code and
// writes the chosen record into its tab of the comment masters form.

#include "ui/Ui.h"

#include <string>

namespace masters {

class frmComment;

class frmSubComDg : public ui::Form {
public:
    enum Kind { Rosen, Ksk, Kik, Hsk };
    frmSubComDg(frmComment& owner, Kind kind);

    Kind kind() const { return kind_; }

    ui::Label lbl分類番号{this, "分類番号"};
    // Named after the master's code column (cmb路線_分類番号, cmb観測者名_分類番号, …).
    ui::ComboBox cmbCode{this, ui::ComboBox::vbComboDropdownList};
    ui::CommandButton cmdOkBtn{this, "確認(&O)"};
    ui::CommandButton cmdCloseBtn{this, "閉じる(&X)"};

    void Form_Load() override;
    void cmdOkBtn_Click();
    void cmdCloseBtn_Click();

    // The form name of each kind: frmSubComRosenDg, frmSubComKskDg, frmSubComKikDg, frmSubComHskDg.
    static const char* formName(Kind kind);

private:
    frmComment& owner_;
    Kind kind_;
};

}  // namespace masters
