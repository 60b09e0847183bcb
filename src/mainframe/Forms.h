#pragma once
// The forms of the main frame and the form variables through which they are used.

#include "ui/Ui.h"

#include <array>
#include <string>

namespace mainframe {

// Notice shown while the first start splits the master database.
class frmSyorityu : public ui::Form {
public:
    frmSyorityu();
    ui::Label Label1{this};
};

// Job selection: the first window of the main frame.
class frmJobSelect : public ui::Form {
public:
    frmJobSelect();

    ui::Label Label1{this};
    ui::Label Label2{this};
    ui::Label lblSyamei{this};
    ui::Label lblVersion{this};
    ui::ComboBox cmbDisp{this, ui::ComboBox::vbComboDropdownList};
    ui::Label lblId{this};
    ui::Label lblChikumei{this};
    ui::Label lblChikumeiKanji{this};
    ui::Label lblTohkyu{this};
    ui::Label lblSelectId{this};
    ui::Label lblSelectChiku{this};
    ui::Label lblSelectChikuKanji{this};
    ui::Label lblSelectToukyu{this};
    ui::CommandButton cmdOk{this};
    ui::CommandButton cmdJobIds{this};

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

    void cmbDisp_Click();
    void cmdOk_Click();
    void cmdJobIds_Click();

    void sub_cmbAddItem();
    void sub_Display();
    void sub_LabelClear();
    void sub_PrepareJob();
    void sub_MarkJob();

private:
    int unloadMode_ = ui::vbFormCode;
};

// The main menu: starts each program of the suite with the job database path.
class frmMainFrm : public ui::Form {
public:
    frmMainFrm();

    // One program button: its control, the program it starts and the title of its box.
    struct ProgramButton {
        ui::CommandButton* button;
        const char* exeName;
        const char* title;
    };
    static constexpr int ProgramCount = 12;

    ui::Frame Frame1{this};
    ui::Frame fraJunbi{&Frame1};
    ui::Frame fraSakusei{&Frame1};
    ui::Frame fraSyutsuryoku{&Frame1};
    ui::CommandButton cmdComment{&fraJunbi};
    ui::CommandButton cmdZenkaiData{&fraJunbi};
    ui::CommandButton cmdSyubo{&fraSakusei};
    ui::CommandButton cmdSokuhou{&fraSakusei};
    ui::CommandButton cmdSeikahyou{&fraSakusei};
    ui::CommandButton cmdHensahyou{&fraSakusei};
    ui::CommandButton cmdKanri{&fraSakusei};
    ui::CommandButton cmdTizu{&fraSakusei};
    ui::CommandButton cmdDelDB{&fraSakusei};
    ui::CommandButton cmdPrintMenyu{&fraSyutsuryoku};
    ui::CommandButton cmdSeikFile{&fraSyutsuryoku};
    ui::CommandButton cmdCSV{&fraSyutsuryoku};
    ui::CommandButton cmdBackup{this};
    ui::CommandButton cmdSyuryo{this};

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

    void cmdComment_Click();
    void cmdSyuryo_Click();
    void sub_AutoBackUp();

    // The command line of program button i (0 to 11, in the order of programButtons()).
    const std::string& commandLine(int i) const { return commandLines_.at(static_cast<std::size_t>(i)); }
    const std::array<ProgramButton, ProgramCount>& programButtons() const { return buttons_; }

private:
    void runProgram(int index);

    std::array<ProgramButton, ProgramCount> buttons_;
    std::array<std::string, ProgramCount> commandLines_;
    int unloadMode_ = ui::vbFormCode;
};

namespace forms {
extern ui::FormRef<mainframe::frmSyorityu> frmSyorityu;
extern ui::FormRef<mainframe::frmJobSelect> frmJobSelect;
extern ui::FormRef<mainframe::frmMainFrm> frmMainFrm;
}  // namespace forms

}  // namespace mainframe
