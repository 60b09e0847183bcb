// Start of the main frame: one copy only, and the first start, which splits the master
// database into one folder and database per job and empties the master.

#include "Forms.h"
#include "Mainframe.h"
#include "shared/BackupFolder.h"
#include "shared/FirstStart.h"

#include "shared/Common.h"
#include "ui/Prompter.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"
#include "win/FileSystemObject.h"
#include "win/Path.h"
#include "win/SingleInstance.h"
#include "shared/HeightDiffJournal.h"
#include "shared/Journal.h"
#include "shared/KeptNotice.h"
#include "vb/TempSweep.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mainframe {

std::array<std::string, 4> gstrCsvField;
std::string gstrJobId;
std::int16_t gintTokyu = 0;
std::string gstrChikumei;
std::string gstrChikumeiKanji;
dao::Database SharedDb;
std::string InstanceName = "RAVOHOME";
bool ProgramEnded = false;
std::function<void()> ShowJobCatalog;
std::function<void()> ShowCommentMasters;

namespace forms {
ui::FormRef<mainframe::frmSyorityu> frmSyorityu;
ui::FormRef<mainframe::frmJobSelect> frmJobSelect;
ui::FormRef<mainframe::frmMainFrm> frmMainFrm;
}  // namespace forms

namespace {

std::unique_ptr<win::SingleInstance> g_guard;
std::function<void()> g_end;

// What ending the program finally does: the test's action, or leaving the process at once
// (the single-instance lock is given back first).
void programEnd() {
    ProgramEnded = true;
    if (g_end) {
        g_end();
        return;
    }
    g_guard.reset();
    std::fflush(nullptr);
    std::_Exit(0);
}

std::string masterPath() { return Common::AppDir + "RAVOBASE.mdb"; }

// The start's steps before the job list is looked at, with whether the recovery failed.
struct StartSteps {
    std::string appDir;
    bool recoveryFailed = false;
    std::string recoveryError;      // why it stopped, in words (a file it needs not found)
    std::vector<std::string> told;  // what the recovery of a stopped change finished or undid
    bool changeRunning = false;     // another program is making a journalled change now
};
std::optional<StartSteps> g_startSteps;

StartSteps runStartSteps(const std::string& appDir) {
    StartSteps steps;
    steps.appDir = appDir;
    // A first start, a catalogue update or a backup program's run that a process left part-way
    // is finished or undone, and told, before anything looks at the job list.
    try {
        Common::recoverInterruptedChanges(appDir, &steps.told);
        steps.changeRunning = Common::changeRunning(appDir);
    } catch (const Common::JournalStop& e) {
        // A file the recovery needs was not found, or the journal is another folder's.
        steps.recoveryFailed = true;
        steps.recoveryError = e.Description;
        return steps;
    } catch (const std::exception&) {
        steps.recoveryFailed = true;
        return steps;
    }
    // A height-difference save that RAVOBOOK left part-way is finished or undone, so that the
    // table and Ravotext.txt agree before any program reads them; temporaries of writes that a
    // killed program left (none of a running one) go.
    Common::finishInterruptedSaves(appDir, &steps.told);
    // The working map data's copies that a killed copy left part-written (those of a copy
    // still running stay).
    vb::sweepStaleTemporaries(appDir + "map_data", true);
    return steps;
}

// Why a start cannot go on while another program's change has the job list aside: the
// backup program's restore (its journal), or another change of the jobs.
std::string runningChangeText(const std::string& appDir) {
    if (Common::Journal::running(appDir + Common::BackupJournalFile))
        return "別のプログラムでリストアを実行中のため、開始できません。リストアが終わってから起動してください。"
               "プログラムを終了します。";
    return "別のプログラムでジョブの変更を実行中のため、開始できません。終わってから起動してください。"
           "プログラムを終了します。";
}

// One copy only: false when another copy runs.
bool takeInstance() {
    if (!g_guard) g_guard = std::make_unique<win::SingleInstance>(InstanceName);
    if (g_guard->alreadyRunning()) {
        g_guard.reset();
        return false;
    }
    return true;
}


}  // namespace

void setProgramEnd(std::function<void()> end) { g_end = std::move(end); }

void resetForTests() {
    forms::frmMainFrm.reset();
    forms::frmJobSelect.reset();
    forms::frmSyorityu.reset();
    gstrCsvField = {};
    gstrJobId.clear();
    gintTokyu = 0;
    gstrChikumei.clear();
    gstrChikumeiKanji.clear();
    SharedDb = dao::Database{};
    InstanceName = "RAVOHOME";
    ProgramEnded = false;
    ShowJobCatalog = nullptr;
    ShowCommentMasters = nullptr;
    g_guard.reset();
    g_end = nullptr;
    g_startSteps.reset();
    keepJobSelectReads(std::nullopt);
    Common::setProgramEnd([] { programEnd(); });
}

void prepareStart() {
    if (!takeInstance()) return;
    const std::string appDir = Common::ProgramFolder() + "/";
    StartSteps steps = runStartSteps(appDir);
    // The job selection's files are read ahead only when no first start comes before it.
    win::FileSystemObject fso;
    if (!steps.recoveryFailed && fso.FileExists(appDir + JobListFile)) keepJobSelectReads(readJobSelect(appDir));
    g_startSteps = std::move(steps);
}

bool Main() {
    if (!takeInstance()) return false;
    // Every end of the program (also the one that a started program asks for) comes here.
    Common::setProgramEnd([] { programEnd(); });

    Common::AppDir = Common::ProgramFolder() + "/";
    // The steps taken ahead of the window, else here.
    std::optional<StartSteps> steps = std::exchange(g_startSteps, std::nullopt);
    if (!steps || steps->appDir != Common::AppDir) steps = runStartSteps(Common::AppDir);
    // What the recovery finished or undid (and what earlier ones kept unshown) is shown once,
    // each notice let go as soon as it has been shown.
    Common::showTold(steps->told, [](const std::string& t) { ui::MsgBox(t, ui::vbExclamation); });
    // Steps a change still owes a backup folder this program folder no longer stands beside:
    // asked about at every start until they are done there, or the office gives them up (the
    // owed journal goes, never a backup).
    if (!steps->recoveryFailed)
        for (const Common::OwedWaiting& w : Common::waitingOwedJournals(Common::AppDir))
            if (ui::MsgBox(w.question, ui::vbYesNo + ui::vbQuestion + ui::vbDefaultButton2) == ui::vbYes &&
                Common::giveUpOwedJournal(w.path))
                ui::MsgBox(Common::owedGivenUpText(w.path), ui::vbInformation);
    win::FileSystemObject fso;
    // A job list that another program's running change has put aside for the moment is no
    // first start: the start ends rather than make a new list over the jobs.
    if (steps->changeRunning && !steps->recoveryFailed && !fso.FileExists(Common::AppDir + JobListFile)) {
        ui::MsgBox(runningChangeText(Common::AppDir), ui::vbOKOnly, "Ravotext");
        Common::EndProgram();
        return false;
    }
    if (steps->recoveryFailed) {
        // What stopped the recovery is told in its words (the file it needs and did not find),
        // then the start ends.
        if (!steps->recoveryError.empty()) ui::MsgBox(steps->recoveryError, ui::vbExclamation);
        ui::MsgBox("開始時にエラーが発生しました。プログラムを終了します。", ui::vbOKOnly, "Ravotext");
        Common::EndProgram();
        return false;
    }
    if (!fso.FileExists(Common::AppDir + JobListFile)) {
        sub_SetupFirstRun();
        if (ProgramEnded) return false;
    }
    Common::DbPath = masterPath();
    forms::frmJobSelect->Show();
    return !ProgramEnded;
}

void sub_SetupFirstRun() {
    win::FileSystemObject fso;
    const std::string master = masterPath();
    try {
        forms::frmSyorityu->Show();
        QCoreApplication::processEvents();

        if (!fso.FileExists(master)) {
            ui::MsgBox("RAVOBASE.mdb" + std::string("　が既定のフォルダ　") + Common::AppDir +
                           "　に存在していません。" + "\r" + "プログラムを終了します。",
                       ui::vbExclamation);
            forms::frmSyorityu->Unload();
            Common::EndProgram();
            return;
        }

        // Statements passed over are reported as the split reports them, and the split goes on.
        for (const Common::StatementFailure& f : Common::runFirstStart(Common::AppDir)) {
            ui::MsgBox(f.error);
            ui::MsgBox(f.statement);
        }
        // A change that a process left between the start's recovery and the split's journal,
        // finished or undone by the split first.
        Common::showTold(Common::Journal::takeToldBySave(),
                         [](const std::string& t) { ui::MsgBox(t, ui::vbExclamation); });

        forms::frmSyorityu->Unload();
        forms::frmJobSelect->Show();
    } catch (const std::exception&) {
        if (forms::frmSyorityu.exists()) forms::frmSyorityu->Unload();
        ui::MsgBox("開始時にエラーが発生しました。プログラムを終了します。", ui::vbOKOnly, "Ravotext");
        Common::EndProgram();
    }
}

void gsub_strReadCsvFile(const std::string& line) {
    try {
        std::size_t pos = 0;
        for (std::size_t i = 0; i < gstrCsvField.size(); ++i) {
            if (pos > line.size()) {
                gstrCsvField[i].clear();
                continue;
            }
            const std::size_t comma = line.find(',', pos);
            if (comma == std::string::npos) {
                gstrCsvField[i] = line.substr(pos);
                pos = line.size() + 1;
            } else {
                gstrCsvField[i] = line.substr(pos, comma - pos);
                pos = comma + 1;
            }
        }
    } catch (const std::exception& e) {
        ui::MsgBox(numberedError(e), ui::vbExclamation, "gsub_strReadCsvFile");
    }
}

std::string numberedError(const std::exception& e) { return Common::numberedError(e); }

}  // namespace mainframe
