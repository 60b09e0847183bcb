#pragma once
// The forms of the main frame and the form variables through which they are used.

#include "ui/Ui.h"

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace mainframe {

// Notice shown while the first start splits the master database.
class frmSyorityu : public ui::Form {
public:
    frmSyorityu();
    ui::Label Label1{this};
};

// The job list's lines as the job selection reads them (empty lines kept), and the error that
// stopped the reading after them, if any. No lines when the file does not exist.
struct JobListRead {
    std::vector<std::string> lines;
    std::exception_ptr failure;
};
JobListRead readJobList(const std::string& path);

// What the job selection's load reads, read ahead by prepareStart.
struct JobSelectReads {
    std::string appDir;
    std::string user;     // User of RAVOinf.ini ("" when it cannot be read)
    std::string version;  // Ver of RAVOver.ini ("" when it cannot be read)
    JobListRead jobList;
};
JobSelectReads readJobSelect(const std::string& appDir);
// Keeps `reads` for the next load of the job selection (nothing: that load reads itself).
void keepJobSelectReads(std::optional<JobSelectReads> reads);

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
    // The job list read ahead for this load's sub_cmbAddItem.
    std::optional<JobListRead> aheadList_;
    // While the load fills the list: its lines, which sub_Display then looks through.
    const std::vector<std::string>* loadLines_ = nullptr;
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
