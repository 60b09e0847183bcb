// The menu form of the field-book program and the receive of a field book.

#include "fieldbook/Forms.h"

#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/ReceivedImport.h"
#include "shared/Common.h"
#include "vb/Error.h"
#include "shared/HeightDiffJournal.h"
#include "win/FileSystemObject.h"
#include "win/SingleInstance.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fieldbook {

Waits waits;
std::array<std::function<void()>, 5> fMain::TaskForms;

namespace forms {
ui::FormRef<fieldbook::fMain> fMain;
ui::FormRef<fieldbook::fEdit> fEdit;
ui::FormRef<fieldbook::fShubo> fShubo;
ui::FormRef<fieldbook::fShuboRead> fShuboRead;
}  // namespace forms

Job currentJob() { return Job{Common::DbPath, Common::CurJobId, Common::CurTokyu}; }

void showMessages(const Message& m) {
    int style = ui::vbOKOnly;
    switch (m.icon) {
    case Icon::Critical: style |= ui::vbCritical; break;
    case Icon::Exclamation: style |= ui::vbExclamation; break;
    case Icon::Information: style |= ui::vbInformation; break;
    case Icon::Question: style |= ui::vbQuestion; break;
    case Icon::None: break;
    }
    ui::MsgBox(m.text, style, m.title);
}

void showMessages(const Messages& ms) {
    for (const Message& m : ms) showMessages(m);
}

fMain::fMain() : ui::Form("fMain") {
    setCaption("手簿ﾃﾞｰﾀ取込・編集ﾌﾟﾛｸﾞﾗﾑﾒﾆｭｰ");
    static const char* const labels[] = {"Vandrelﾃﾞｰﾀ取り込み", "手簿並替編集", "比高ﾃﾞｰﾀﾌｧｲﾙ編集", "水準点編集",
                                         "変動量編集"};
    static const char* const captions[] = {"実行(&A)", "実行(&B)", "実行(&C)", "実行(&D)", "実行(&E)", "戻る (&U)"};
    const int rowHeight = 500;
    for (int i = 0; i < 6; ++i) {
        Command1[static_cast<std::size_t>(i)] = std::make_unique<ui::CommandButton>(this, captions[i]);
        ui::CommandButton& b = *Command1[static_cast<std::size_t>(i)];
        b.setTabIndex(i);
        b.Click = [this, i] { Command1_Click(i); };
        if (i < 5) {
            Label1[static_cast<std::size_t>(i)] = std::make_unique<ui::Label>(this, labels[i]);
            Label1[static_cast<std::size_t>(i)]->Move(240, 240 + i * rowHeight + 90, 2800, 300);
            b.Move(3120, 240 + i * rowHeight, 1200, 420);
        } else {
            b.Move(240, 240 + 5 * rowHeight + 120, 4080, 420);
        }
    }
    setWidth(4800);
    setHeight(240 + 6 * rowHeight + 900);
    Timer1.setInterval(0);
    Timer1.TimerEvent = [this] { Timer1_Timer(); };
}

void fMain::Form_Load() {
    Common::DbPath = Common::GetCommandLine();
    // The job read ahead at the start is taken once.
    if (!Common::TakeCurrentJobReadAhead() && !Common::ReadCurrentJob()) {
        ui::MsgBox("ジョブ管理テーブルの設定に誤りがあります。画面を終了します");
        Unload();
        return;
    }
}

void fMain::Command1_Click(int index) {
    switch (index) {
    case 0: {
        // Neither an answer nor a listing of an earlier run may be taken for this one.
        const std::string answer = Common::AppDir + "syubortn.txt";
        const std::string listing = Common::AppDir + "temp.dat";
        std::error_code ec;
        std::filesystem::remove(answer, ec);
        std::filesystem::remove(listing, ec);
        if (std::filesystem::exists(answer) || std::filesystem::exists(listing)) {
            ui::MsgBox("前回の受信ファイルを削除できません。受信を中止します。\r" +
                           (std::filesystem::exists(answer) ? answer : listing),
                       ui::vbExclamation);
            return;
        }
        Common::RunAndWait(this, "\"" + Common::AppDir + "Dorvane.exe\"");
        polls_ = 0;
        Timer1.setInterval(waits.answerPollMs);
        break;
    }
    case 1:
        Unload();
        forms::fEdit->Show();
        break;
    case 2:
    case 3:
    case 4:
        if (!TaskForms[static_cast<std::size_t>(index)]) {
            ui::MsgBox("この作業はまだ使用できません。", ui::vbExclamation);
            return;
        }
        Unload();
        TaskForms[static_cast<std::size_t>(index)]();
        break;
    default:
        Unload();
        break;
    }
}

void fMain::Timer1_Timer() {
    const std::string answerPath = Common::AppDir + "syubortn.txt";
    AnswerState state = AnswerState::Missing;
    try {
        state = readReceiveAnswer(answerPath);
    } catch (const std::exception&) {
        state = AnswerState::Missing;  // still being written: look again at the next tick
    }
    if (state == AnswerState::Missing || state == AnswerState::Empty) {
        if (waits.answerPollLimit > 0 && ++polls_ >= waits.answerPollLimit) Timer1.setInterval(0);
        return;
    }
    Timer1.setInterval(0);
    if (state != AnswerState::Ok) return;
    Common::SetMousePointer(ui::vbHourglass);
    const ImportOutcome o = FcTempImport(currentJob(), Common::AppDir + "temp.dat");
    Common::SetMousePointer(ui::vbDefault);
    showMessages(o.outcome.notices);
}

namespace {

// The start's steps before the menu: false when another copy runs. One copy only; a
// height-difference save killed part-way is finished or undone, and the temporaries that
// killed writes left in the program folder and the job folders go, before anything is shown.
// Why a save left part-way stays (told by Main).
std::vector<std::string> g_startTold;

bool runStartSteps() {
    static win::SingleInstance guard("RAVOBOOK");
    if (guard.alreadyRunning()) return false;
    Common::finishInterruptedSaves(Common::AppDir.empty() ? Common::ProgramFolder() + "/" : Common::AppDir, &g_startTold);
    return true;
}

// What prepareStart's steps gave, until Main takes it.
std::optional<bool> g_stepsAhead;

}  // namespace

void prepareStart() {
    g_stepsAhead = runStartSteps();
    if (*g_stepsAhead) Common::ReadCurrentJobAhead();
}

bool Main() {
    const std::optional<bool> ahead = std::exchange(g_stepsAhead, std::nullopt);
    if (!(ahead ? *ahead : runStartSteps())) return false;
    for (const std::string& t : std::exchange(g_startTold, {})) ui::MsgBox(t, ui::vbExclamation);
    forms::fMain->Show();
    return forms::fMain.exists() && forms::fMain->Loaded();
}

}  // namespace fieldbook
