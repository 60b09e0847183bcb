#pragma once
// RAVOSAFE: the one window frmBakUpRestore with its three tabs (backup, restore, export),
// its clock and its menu. The runs themselves are backup::backupRun and backup::restoreRun
// of the core; the window copies its controls into them and shows what they tell.

#include "backup/core/Notice.h"
#include "ui/Ui.h"

#include <exception>
#include <string>
#include <vector>

namespace ravosafe {

// The start of the program: finishes a run that a process left part-way, then shows the
// window; false, showing nothing, when another instance of the program is running.
bool Main();
// The start's steps that need no window, taken ahead while the application's fonts are still
// being read (main): the instance lock, then the finishing of a run that a process left
// part-way, the reading of the job list and, after a sound recovery, the current job
// (Common::ReadCurrentJobAhead). The window's load takes what was read; without
// this call it takes the same steps itself. Nothing is taken when another instance runs.
void prepareStart();
// Forgets the instance lock of Main and what prepareStart read (tests).
void resetForTests();

class frmBakUpRestore : public ui::Form {
public:
    frmBakUpRestore();

    ui::SSTab SSTab1{this, 3};

    // Backup tab.
    ui::Label lblLBL1{SSTab1.page(0), "バックアップ元"};
    ui::Label lblPath1{SSTab1.page(0)};
    ui::Label lblLBL4{SSTab1.page(0), "コメント欄"};
    ui::TextBox txtComent{SSTab1.page(0)};
    ui::Label lblDayTime{SSTab1.page(0)};
    ui::CommandButton Command1{SSTab1.page(0), "バックアップ先"};
    ui::Label lblPath2{SSTab1.page(0)};
    ui::CheckBox chkEditDataOnly{SSTab1.page(0), "編集データのみバックアップ"};
    ui::CheckBox ChkDatabaseClear1{SSTab1.page(0), "バックアップしてから元のデータを全て削除する"};
    ui::CommandButton CmdBackUp{SSTab1.page(0), "開始"};

    // Restore tab.
    ui::CommandButton Command2{SSTab1.page(1), "リストア元"};
    ui::Label lblPath3{SSTab1.page(1)};
    ui::Label Label1{SSTab1.page(1), "リストア先"};
    ui::Label lblPath4{SSTab1.page(1)};
    ui::Label lblLBL5{SSTab1.page(1), "コメント欄"};
    ui::Label lblComment{SSTab1.page(1)};
    ui::CommandButton CmdRestore{SSTab1.page(1), "開始"};
    ui::Label lblLBL2{SSTab1.page(1), "Restore先"};
    ui::Label lblLBL3{SSTab1.page(1), "コメント欄"};

    // Export tab.
    ui::Label Label2{SSTab1.page(2), "エクスポート元ジョブID："};
    ui::Label lblstrJobID{SSTab1.page(2)};
    ui::Label Label3{SSTab1.page(2), "エクスポート先ジョブID：(複数選択可)"};
    ui::ListBox lstExJobID{SSTab1.page(2), 1};
    ui::Frame fraExTBLselect{SSTab1.page(2), "エクスポート対象テーブルの選択"};
    ui::OptionButton opAll{&fraExTBLselect, "全て"};
    ui::OptionButton opComment{&fraExTBLselect, "コメントのみ"};
    ui::CommandButton cmdExport{SSTab1.page(2), "開始"};

    ui::Timer Timer1;
    ui::Menu m1item{*this, "ﾌｧｲﾙ(&F)"};
    ui::Menu m1item1{m1item, "終了(&X)"};

    // Module state of the runs.
    std::string BackupSource, BackupDest, RestoreSource, RestoreTarget;

    void Form_Load() override;

    void SSTab1_Click(int PreviousTab);
    bool fnc_blnSelectFile(int mode);
    bool fnc_SaveTimeRead(const std::string& path);
    bool fnc_ExportIni();
    void CmdBackUp_Click();
    void CmdRestore_Click();
    void cmdExport_Click();
    void Timer1_Timer();
    void m1item1_Click();

private:
    void layout();
    void tell(const backup::Message& n);
    // Sweeps the program folder's stale write temporaries, the first time only.
    void sweepOnce();
    bool swept_ = false;
    // The job list's letters for fnc_ExportIni, read by the load's start steps, or why they
    // could not be read (fnc_ExportIni tells it).
    std::vector<std::string> jobListLetters_;
    std::exception_ptr jobListFailure_;
    void finishRun(bool endProgram);
};

namespace forms {
extern ui::FormRef<ravosafe::frmBakUpRestore> frmBakUpRestore;
}

}  // namespace ravosafe
