// RAVOSAFE's window: the backup and restore tabs start the core's runs, the export tab the
// job export; the timer shows the clock.

#include "backup/frmBakUpRestore.h"

#include "backup/core/Export.h"
#include "backup/core/Runs.h"

#include "shared/Common.h"
#include "shared/FirstStart.h"
#include "shared/Journal.h"
#include "shared/KeptNotice.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/FileSystem.h"
#include "vb/Format.h"
#include "win/SingleInstance.h"
#include "vb/TempSweep.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace ravosafe {

namespace forms {
ui::FormRef<ravosafe::frmBakUpRestore> frmBakUpRestore;
}

namespace {

std::unique_ptr<win::SingleInstance> g_instance;

// The start's steps that need no window, in their order, with what went wrong kept for the
// load to tell: recovery first, then the job list.
struct StartSteps {
    std::string appDir;
    std::exception_ptr recoveryFailure;
    std::vector<std::string> told;  // what the recovery of a stopped change finished or undid
    std::vector<std::string> letters;
    std::exception_ptr listFailure;
};
std::optional<StartSteps> g_prepared;

StartSteps runStartSteps(const std::string& appDir) {
    StartSteps steps;
    steps.appDir = appDir;
    // The journalled changes that processes left part-way, in a start's order (a first start, a
    // catalogue update, then this program's own run), as the main frame's start recovers them:
    // each whose owner has gone is finished or undone and told; one another program is making
    // now is left alone (a run refuses while it stands).
    try {
        Common::recoverInterruptedChanges(appDir, &steps.told);
    } catch (const std::exception&) {
        steps.recoveryFailure = std::current_exception();
        return steps;
    }
    try {
        steps.letters = backup::jobListLetters(appDir + backup::JobListFile);
    } catch (const std::exception&) {
        steps.listFailure = std::current_exception();
    }
    return steps;
}

// A second start ends at once, without a message.
bool takeInstance() {
    if (g_instance) return true;
    auto guard = std::make_unique<win::SingleInstance>("RAVOSAFE");
    if (guard->alreadyRunning()) return false;
    g_instance = std::move(guard);
    return true;
}

int iconStyle(backup::Icon icon) {
    switch (icon) {
    case backup::Icon::Critical: return ui::vbCritical;
    case backup::Icon::Question: return ui::vbQuestion;
    case backup::Icon::Exclamation: return ui::vbExclamation;
    case backup::Icon::Information: return ui::vbInformation;
    case backup::Icon::None: break;
    }
    return 0;
}

std::string nowText() { return vb::dateToText(vb::toDateSerial(vb::Now())); }

}  // namespace

void resetForTests() {
    g_instance.reset();
    g_prepared.reset();
    Common::TakeCurrentJobReadAhead();
}

void prepareStart() {
    if (!takeInstance()) return;
    g_prepared = runStartSteps(Common::ProgramFolder() + "/");
    // The current job is read after the recovery, as the load reads it.
    if (!g_prepared->recoveryFailure) Common::ReadCurrentJobAhead();
}

bool Main() {
    if (!takeInstance()) return false;
    forms::frmBakUpRestore->Show();
    return true;
}

frmBakUpRestore::frmBakUpRestore() : ui::Form("frmBakUpRestore") {
    setCaption(backup::WindowCaption);
    SSTab1.setTabCaption(0, "バックアップ(&A)");
    SSTab1.setTabCaption(1, "リストア(&B)");
    SSTab1.setTabCaption(2, "エクスポート(&C)");
    SSTab1.Click = [this](int previous) { SSTab1_Click(previous); };
    Command1.Click = [this] { fnc_blnSelectFile(1); };
    Command2.Click = [this] { fnc_blnSelectFile(2); };
    CmdBackUp.Click = [this] { CmdBackUp_Click(); };
    CmdRestore.Click = [this] { CmdRestore_Click(); };
    cmdExport.Click = [this] { cmdExport_Click(); };
    Timer1.TimerEvent = [this] { Timer1_Timer(); };
    m1item1.Click = [this] { m1item1_Click(); };
    layout();
}

void frmBakUpRestore::layout() {
    setWidth(7800);
    setHeight(5400);
    SSTab1.Move(120, 120, 7455, 4560);
    const int left = 240, wide = 6900;
    lblLBL1.Move(left, 500, 1800, 300);
    lblPath1.Move(left + 1900, 500, 4900, 300);
    lblLBL4.Move(left, 900, 1800, 300);
    txtComent.Move(left + 1900, 880, 4900, 330);
    lblDayTime.Move(left, 1340, 3000, 300);
    Command1.Move(left, 1760, 1800, 420);
    lblPath2.Move(left + 1900, 1820, 4900, 300);
    chkEditDataOnly.Move(left, 2360, wide, 330);
    ChkDatabaseClear1.Move(left, 2760, wide, 330);
    CmdBackUp.Move(left + 5100, 3400, 1700, 480);

    Command2.Move(left, 500, 1800, 420);
    lblPath3.Move(left + 1900, 560, 4900, 300);
    Label1.Move(left, 1100, 1800, 300);
    lblPath4.Move(left + 1900, 1100, 4900, 300);
    lblLBL5.Move(left, 1500, 1800, 300);
    lblComment.Move(left + 1900, 1500, 4900, 300);
    CmdRestore.Move(left + 5100, 3400, 1700, 480);
    lblLBL2.setVisible(false);
    lblLBL3.setVisible(false);

    Label2.Move(left, 500, 2600, 300);
    lblstrJobID.Move(left + 2700, 500, 600, 300);
    Label3.Move(left, 900, 4000, 300);
    lstExJobID.Move(left, 1260, 1500, 2600);
    fraExTBLselect.Move(left + 1800, 1260, 3000, 1200);
    opAll.Move(240, 360, 2400, 300);
    opComment.Move(240, 720, 2400, 300);
    cmdExport.Move(left + 5100, 3400, 1700, 480);
}

void frmBakUpRestore::tell(const backup::Message& n) {
    if (n.text == "終了しました") ui::Beep();
    ui::MsgBox(n.text, iconStyle(n.icon), n.title.empty() ? backup::ProgramTitle : n.title);
}

void frmBakUpRestore::Form_Load() {
    const auto systemError = [] {
        ui::MsgBox("システムエラーです", ui::vbCritical, backup::ProgramTitle);
        Common::EndProgram();
    };
    Common::DbPath = Common::GetCommandLine();
    Common::AppDir = Common::ProgramFolder() + "/";
    // A change that a process left part-way (a restore, a deleting backup, a catalogue update,
    // a first start) is finished or undone before anything looks at the job: by the steps taken ahead of the window, or here.
    std::optional<StartSteps> steps = std::exchange(g_prepared, std::nullopt);
    // The current job read ahead is taken once, and only with the steps it followed.
    const bool readAhead = Common::TakeCurrentJobReadAhead() && steps && steps->appDir == Common::AppDir;
    if (!steps || steps->appDir != Common::AppDir) steps = runStartSteps(Common::AppDir);
    Common::showTold(steps->told,
                     [](const std::string& t) { ui::MsgBox(t, ui::vbExclamation, backup::ProgramTitle); });
    if (steps->recoveryFailure) {
        // What stopped the recovery is told in its words (the file it needs and did not find).
        try {
            std::rethrow_exception(steps->recoveryFailure);
        } catch (const Common::JournalStop& e) {
            ui::MsgBox(e.Description, ui::vbExclamation, backup::ProgramTitle);
        } catch (...) {
        }
        systemError();
        return;
    }
    jobListLetters_ = std::move(steps->letters);
    jobListFailure_ = steps->listFailure;
    if (!readAhead && !Common::ReadCurrentJob()) {
        systemError();
        return;
    }
    lblPath1.setCaption(Common::AppDir + Common::CurJobId);
    lblPath4.setCaption(Common::AppDir + Common::CurJobId);
    lblDayTime.setCaption(nowText());
    if (!fnc_ExportIni()) {
        systemError();
        return;
    }
    Timer1.setInterval(1000);
    SSTab1.setTab(0);
    SSTab1_Click(0);
}

bool frmBakUpRestore::fnc_ExportIni() {
    try {
        lblstrJobID.setCaption(Common::CurJobId);
        lstExJobID.Clear();
        if (jobListFailure_) std::rethrow_exception(std::exchange(jobListFailure_, nullptr));
        for (const std::string& entry : backup::exportTargets(jobListLetters_, lblstrJobID.Caption().substr(0, 1)))
            lstExJobID.AddItem(entry);
        opComment.setValue(true);
        Common::DbPath = Common::AppDir + lblstrJobID.Caption() + "/" + "RAVOBASE.mdb";
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "fnc_ExportIni");
        return false;
    }
}

void frmBakUpRestore::SSTab1_Click(int /*PreviousTab*/) {
    Common::FcClearTabStop(*this);
    const auto stop = [](auto& control, int index) {
        control.setTabStop(true);
        control.setTabIndex(index);
    };
    switch (SSTab1.Tab()) {
    case 0:
        stop(Command1, 0);
        stop(CmdBackUp, 1);
        stop(ChkDatabaseClear1, 2);
        break;
    case 1:
        stop(Command2, 0);
        stop(CmdRestore, 1);
        break;
    case 2:
        stop(lstExJobID, 0);
        stop(fraExTBLselect, 1);
        stop(opComment, 2);
        stop(opAll, 3);
        stop(cmdExport, 4);
        if (lstExJobID.isVisible()) lstExJobID.setFocus();
        break;
    }
}

bool frmBakUpRestore::fnc_blnSelectFile(int mode) {
    ui::FileDialogRequest rq;
    rq.save = mode == 1;
    if (mode == 1 && chkEditDataOnly.Value() != ui::vbChecked) {
        rq.filter = "*.lzh";
        rq.fileName = "*.lzh";
    } else {
        rq.filter = "*.lzh;*.txt|*.lzh;*.txt";
        rq.fileName = "*.lzh;*.txt";
    }
    if (rq.save) rq.flags = ui::cdlOFNOverwritePrompt;
    std::string path;
    try {
        path = ui::prompter().fileDialog(rq).value_or("");
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbExclamation, "Err : fnc_blnSelectFile");
        path.clear();
    }
    if (mode == 1) {
        lblPath2.setCaption(path);
    } else {
        lblPath3.setCaption(path);
        if (!path.empty()) fnc_SaveTimeRead(path);
    }
    return false;
}

bool frmBakUpRestore::fnc_SaveTimeRead(const std::string& path) {
    try {
        const vb::Variant t = vb::FileDateTime(path);
        ui::MsgBox("保存時刻 = " + vb::Format(t, "yyyy/mm/dd hh:nn:ss"), ui::vbOKOnly, backup::ProgramTitle);
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "fnc_SaveTimeRead");
        return false;
    }
}

void frmBakUpRestore::finishRun(bool endProgram) {
    if (!endProgram) return;
    Timer1.setEnabled(false);
    Common::EndProgram();
}

void frmBakUpRestore::CmdBackUp_Click() {
    sweepOnce();
    BackupSource = lblPath1.Caption();
    BackupDest = lblPath2.Caption();
    if (BackupDest.empty()) {
        ui::MsgBox("バックアップ先を選択してください｡", ui::vbOKOnly, backup::ProgramTitle);
        return;
    }
    backup::BackupRequest rq;
    rq.appDir = Common::AppDir;
    rq.jobId = Common::CurJobId;
    rq.dest = BackupDest;
    rq.saveTime = lblDayTime.Caption();
    rq.comment = txtComent.Text();
    rq.editDataOnly = chkEditDataOnly.Value() == ui::vbChecked;
    rq.clearAfter = ChkDatabaseClear1.Value() == ui::vbChecked;
    Common::SetMousePointer(11);
    const backup::RunOutcome out = backup::backupRun(
        rq, [this](const backup::Message& n) { tell(n); }, [this](const std::string& c) { setCaption(c); });
    Common::SetMousePointer(0);
    setCaption(backup::WindowCaption);
    finishRun(out.endProgram);
}

void frmBakUpRestore::CmdRestore_Click() {
    sweepOnce();
    RestoreSource = lblPath3.Caption();
    RestoreTarget = lblPath4.Caption();
    lblComment.setCaption("");
    if (RestoreSource.empty() || RestoreSource == "*.lzh" || RestoreSource == "*.txt") {
        ui::MsgBox("リストア元を選択してください｡", ui::vbOKOnly, backup::ProgramTitle);
        return;
    }
    Common::SetMousePointer(11);
    const backup::RestoreOutcome out = backup::restoreRun(
        {Common::AppDir, Common::CurJobId, RestoreSource},
        [this](const backup::Message& q) {
            Common::SetMousePointer(0);
            const bool ok = ui::MsgBox(q.text, ui::vbOKCancel | ui::vbQuestion, Caption()) == ui::vbOK;
            if (ok) Common::SetMousePointer(11);
            return ok;
        },
        [this](const backup::Message& n) {
            Common::SetMousePointer(0);
            tell(n);
        },
        [this](const std::string& c) { setCaption(c); });
    Common::SetMousePointer(0);
    setCaption(backup::WindowCaption);
    if (out.ok) lblComment.setCaption(out.comment);
    finishRun(out.endProgram);
}

void frmBakUpRestore::cmdExport_Click() {
    sweepOnce();
    backup::ExportRequest rq;
    rq.appDir = Common::AppDir;
    rq.sourceJob = lblstrJobID.Caption();
    for (int i = 0; i < lstExJobID.ListCount(); ++i) {
        rq.entries.push_back(lstExJobID.List(i));
        rq.chosen.push_back(lstExJobID.Selected(i));
    }
    rq.commentOnly = opComment.Value();
    rq.all = opAll.Value();
    Common::SetMousePointer(11);
    backup::exportButton(rq, [this](const backup::Message& n) {
        Common::SetMousePointer(0);
        tell(n);
    });
    Common::SetMousePointer(0);
}

void frmBakUpRestore::sweepOnce() {
    // Temporaries of writes that a killed program left (none of a running one) go. Nothing
    // of the filled window needs them gone (a backup never packs them), so the folders are
    // walked once the window is up: at the clock's first tick, or before a run that comes
    // earlier.
    if (swept_) return;
    swept_ = true;
    vb::sweepProgramFolder(Common::AppDir);
}

void frmBakUpRestore::Timer1_Timer() {
    lblDayTime.setCaption(nowText());
    sweepOnce();
}

void frmBakUpRestore::m1item1_Click() { Unload(); }

}  // namespace ravosafe
