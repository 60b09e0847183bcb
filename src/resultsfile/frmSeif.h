#pragma once
// RAVOFILE: the one form frmSeif. The operator chooses a project number of the job's
// results and a correction kind, names the results file in a save dialog and presses "OK";
// the file is written whole by the core, or not at all with a message.

#include "ui/Ui.h"

#include <string>

namespace ravofile {

// The start of the program: shows the form.
void Main();

class frmSeif : public ui::Form {
public:
    frmSeif();

private:
    // The form's face, set before its controls are made so that each is made in it (instead of
    // being made in the application's face and then changed to the form's).
    const bool faceSet_ = setFace();
    bool setFace();

public:
    ui::Label Label2{this, "事業番号"};
    ui::ComboBox cmbJigyoBango{this, ui::ComboBox::vbComboDropdown};
    ui::Label Label1{this, "補正選択"};
    ui::ComboBox Combo1{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton Command1{this, "OK"};
    ui::Menu menu{*this, "ﾌｧｲﾙ(&F)"};
    ui::Menu mitem[1] = {ui::Menu(menu, "終了(&X)")};

    // The file chosen for the last output ("" before the first).
    std::string OutputPath;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Command1_Click();
    void mitem_Click(int Index);
};

// The save dialog of an output: a new or an existing file (asked before it is replaced),
// starting in the program folder.
ui::FileDialogRequest saveDialogRequest();

namespace forms {
extern ui::FormRef<frmSeif> frmSeif;
}

}  // namespace ravofile
