// RAVOTREND: the start, the menu and what the forms share.

#include "trend/fMain.h"

#include "trend/Program.h"
#include "trend/core/PrelimForm.h"
#include "trend/fPR.h"
#include "trend/VariationForms.h"

#include "shared/Common.h"
#include "vb/Error.h"
#include "win/SingleInstance.h"

#include <memory>

namespace ravotrend {

StartValues Start;

namespace {
std::unique_ptr<win::SingleInstance> g_instance;
}

namespace forms {
ui::FormRef<ravotrend::fMain> fMain;
ui::FormRef<ravotrend::fPR> fPR;

void resetAll() {
    fMain.reset();
    fPR.reset();
    frmHeoduGuraph.reset();
    fHKsnb.reset();
}
}  // namespace forms

void resetForTests() {
    Start = StartValues{};
    g_instance.reset();
}

bool Main() {
    // A second start ends at once, without a window or a message.
    auto guard = std::make_unique<win::SingleInstance>("RAVOTREND");
    if (guard->alreadyRunning()) return false;
    g_instance = std::move(guard);
    forms::fMain->Show();
    return true;
}

void showMenu() { forms::fMain->Show(); }

dao::Database openJob() { return dao::DBEngine::Workspaces(0).OpenDatabase(Start.DbPath); }
Common::Job currentJob() { return Common::Job{Start.DbPath, Start.CurJobId, Start.CurTokyu}; }

void reportError(const std::exception& e, const std::string& routine) {
    ui::MsgBox(vb::errorDescription(e), ui::vbCritical, routine);
}

std::function<void()> workFormOpener(int index) {
    switch (index) {
    case 0:
        return [] { forms::fPR->Show(); };
    case 1:
        return [] { forms::frmHeoduGuraph->Show(); };
    case 2:
        return [] { forms::fHKsnb->Show(); };
    default:
        return {};
    }
}

// ---- Menu ----

fMain::fMain() : ui::Form("fMain") {
    setCaption("速報データ作成プログラムメニュー");
    setWidth(5400);
    ui::Label* labels[3] = {&Label1, &Label2, &Label3};
    int top = 240;
    for (int i = 0; i < 3; ++i) {
        labels[i]->Move(240, top + 90, 3000, 300);
        Command1[i].Move(3360, top, 1680, 450);
        top += 570;
    }
    Command1[3].Move(240, top + 120, 4800, 450);
    setHeight(top + 1300);
    for (int i = 0; i < 4; ++i) {
        Command1[i].Index = i;
        Command1[i].setTabIndex(i);
        Command1[i].Click = [this, i] { Command1_Click(i); };
    }
    for (int i = 0; i < 3; ++i) Command1[i].setEnabled(static_cast<bool>(workFormOpener(i)));
}

void fMain::Form_Load() {
    Start.DbPath = Common::GetCommandLine();
    Common::DbPath = Start.DbPath;
    // Without a current job the values keep what they held; the lists then stay empty. The
    // current job read ahead is taken once.
    if (!Common::TakeCurrentJobReadAhead()) Common::ReadCurrentJob();
    Start.CurJobId = Common::CurJobId;
    Start.CurTokyu = Common::CurTokyu;
    // A job database that cannot be opened or read is reported and ends the program:
    // no work form could do anything with it.
    try {
        if (db_.isOpen()) db_.Close();
        db_ = openJob();
        const std::string dir = trend::readExeDir(db_);
        if (!dir.empty()) Start.ExeDir = dir;
        Common::ExeDir = Start.ExeDir;
    } catch (const std::exception& e) {
        reportError(e, "fMain_Form_Load");
        Common::EndProgram();
    }
}

void fMain::Command1_Click(int Index) {
    if (Index == 3) {
        Unload();
        Common::EndProgram();
        return;
    }
    const std::function<void()> open = workFormOpener(Index);
    if (!open) return;
    Unload();
    open();
}

void fMain::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) { unloadMode_ = UnloadMode; }

void fMain::Form_Unload(int& /*Cancel*/) {
    const int mode = unloadMode_;
    unloadMode_ = ui::vbFormCode;
    try {
        if (db_.isOpen()) db_.Close();
    } catch (const std::exception&) {
        // Released either way.
    }
    db_ = dao::Database{};
    // Closed by its close box: no window is left, the program ends.
    if (mode == ui::vbFormControlMenu) Common::EndProgram();
}

}  // namespace ravotrend
