// RAVOPRINT's menu: the program-wide state of the report forms and the fourteen report rows.

#include "reports/Reports.h"
#include "reports/SokuhouPrint.h"

#include "reports/HendKnsbPrint.h"
#include "reports/HensaHyouPrint.h"
#include "reports/SeikahyouPrint.h"
#include "reports/core/CoverSheet.h"
#include "reports/core/ReportOutput.h"
#include "schema/Rows.h"
#include "shared/Common.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "win/Path.h"
#include "win/Process.h"

#include <map>
#include <optional>
#include <utility>

namespace reports {

// Set by the menu's Form_Load and read by the report forms, so they are empty until the menu has
// loaded. JobFolder ends with a backslash when it is set.
std::string JobFolder;
std::string HeightFormat;
std::string ShuboPrintCommand;
std::string UserCompanyName;

namespace forms {
ui::FormRef<reports::frmRAVOPRINT> frmRAVOPRINT;
ui::FormRef<reports::frmDaenHoseichiHyouPrint> frmDaenHoseichiHyouPrint;
ui::FormRef<reports::frmHendHoseichiHyouPrint> frmHendHoseichiHyouPrint;
ui::FormRef<reports::frmTiikiRosen> frmTiikiRosen;
ui::FormRef<reports::frmSeidoKanri> frmSeidoKanri;
ui::FormRef<reports::frmSyorityu> frmSyorityu;
}  // namespace forms

namespace {

// A local static is built on first use, so a registration made during program start finds a ready
// map. Row 1 is missing on purpose of the lookup: it starts another program through
// cmdShuboPrint_Click instead of showing a form.
std::map<int, ReportFormShow>& registry() {
    static std::map<int, ReportFormShow> r = {
        {2, [] { showSokuhouPrint(); }},
        {3, [] { forms::frmSeikaSeihyouPrint->Show(); }},
        {4, [] { forms::frmSeikaDaenPrint->Show(); }},
        {5, [] { forms::frmSeikaHendoPrint->Show(); }},
        {6, [] { forms::frmSeikaTanrosenPrint->Show(); }},
        {7, [] { forms::frmDaenHoseichiHyouPrint->Show(); }},
        {8, [] { forms::frmHendHoseichiHyouPrint->Show(); }},
        {9, [] { forms::frmKansokushaHensahyouPrint->Show(); }},
        {10, [] { forms::frmZensenHensahyouPrint->Show(); }},
        {11, [] { forms::frmHendKnsbPrint->Show(); }},
        {12, [] { forms::frmSeikHKNSBPrint->Show(); }},
        {13, [] { forms::frmSeidoKanri->Show(); }},
        {14, [] { forms::frmTiikiRosen->Show(); }},
    };
    return r;
}

// The button is a pointer to member, so one constant table can serve whichever menu object is
// being built.
struct MenuRow {
    const char* label;
    ui::CommandButton frmRAVOPRINT::*button;
};

// The position in this table is the row number less one, and the rows have to match the keys of
// registry(). For example, "精度管理表" stands at index 12 and opens row 13.
const MenuRow kMenuRows[frmRAVOPRINT::kRows] = {
    {"手簿", &frmRAVOPRINT::cmdShuboPrint},
    {"速報", &frmRAVOPRINT::cmdSokuhouPrint},
    {"成果表(正標高補正)", &frmRAVOPRINT::cmdSeihyoukouHoseiPrint},
    {"成果表(楕円補正)", &frmRAVOPRINT::cmdSeikaDaenPrint},
    {"成果表(変動補正)", &frmRAVOPRINT::cmdSeikaHendoPrint},
    {"成果表(単路線閉合差補正)", &frmRAVOPRINT::Command1},
    {"楕円補正量の計算", &frmRAVOPRINT::cmdDaenHoseichiHyouPrint},
    {"変動補正計算", &frmRAVOPRINT::cmdHendHoseichiHyouPrint},
    {"観測者毎の１ｋｍ当たりの標準偏差", &frmRAVOPRINT::cmdKansokushaHensahyouPrint},
    {"全線の１ｋｍ当たりの標準偏差", &frmRAVOPRINT::cmdZensenHensahyouPrint},
    {"変動量計算簿・変動図(観測)", &frmRAVOPRINT::cmdHendKnsbPrint},
    {"変動量計算簿・変動図(成果)", &frmRAVOPRINT::cmdSeikHKNSBPrint},
    {"精度管理表", &frmRAVOPRINT::cmdSeiKan},
    {"観測地域図・路線図", &frmRAVOPRINT::cmdTiikiRosen},
};

// The company name (key User of RAVOinf.ini), empty when it cannot be read.
std::string readUserCompanyName() {
    std::string user;
    // A failed read gives an empty name, whatever the call may have left in user.
    return Common::fnc_GetSysteminfo("RAVO", "User", user, 0) ? user : std::string();
}

// The company name read ahead for the menu's next load.
std::optional<std::string> g_aheadUser;

}  // namespace

// Replaces the entry of a row that already has one. The menu's constructor decides which buttons
// are enabled, so a new row has to be registered before the menu is made.
void registerReportForm(int row, ReportFormShow show) { registry()[row] = std::move(show); }

void reportUntrapped(const std::exception& e) {
    ui::MsgBox("実行時エラー '" + std::to_string(vb::errorNumber(e)) + "':\n\n" + vb::errorDescription(e));
}

void Main() { forms::frmRAVOPRINT->Show(); }

// Has to run before the menu loads, as Form_Load picks up both results. It needs no window.
void prepareStart() {
    g_aheadUser = readUserCompanyName();
    Common::ReadCurrentJobAhead();
}

void resetForTests() {
    JobFolder.clear();
    HeightFormat.clear();
    ShuboPrintCommand.clear();
    UserCompanyName.clear();
    g_aheadUser.reset();
    // Called only to discard a pending read, so the next load does not use a job left from before.
    Common::TakeCurrentJobReadAhead();
    resetSokuhouPrintForTests();
    resetSeikahyouPrintForTests();
    forms::frmDaenHoseichiHyouPrint.reset();
    forms::frmHendHoseichiHyouPrint.reset();
    forms::frmKansokushaHensahyouPrint.reset();
    forms::frmZensenHensahyouPrint.reset();
    forms::frmHendKnsbPrint.reset();
    forms::frmSeikHKNSBPrint.reset();
    forms::frmTiikiRosen.reset();
    forms::frmSeidoKanri.reset();
    forms::frmSyorityu.reset();
    // The menu goes last because it holds the spreadsheet the report forms print through.
    forms::frmRAVOPRINT.reset();
}

frmRAVOPRINT::frmRAVOPRINT() : ui::Form("frmRAVOPRINT") {
    setCaption("印刷メニュー");
    const int left = 240, labelWidth = 3900, buttonWidth = 1500, rowHeight = 420;
    int top = 240;
    for (int i = 0; i < kRows; ++i) {
        lblReport[i].setCaption(kMenuRows[i].label);
        lblReport[i].Move(left, top + 60, labelWidth, 300);
        ui::CommandButton& b = this->*kMenuRows[i].button;
        b.Move(left + labelWidth + 120, top, buttonWidth, 360);
        b.setTabIndex(i);
        // Rows count from 1. The lambda captures this value and not the loop variable, so each
        // button keeps its own row.
        const int row = i + 1;
        if (row == 1) b.Click = [this] { cmdShuboPrint_Click(); };
        else b.Click = [this, row] { showReport(row); };
        // A row without a registered form stays visible but cannot be pressed.
        b.setEnabled(row == 1 || registry().count(row) > 0);
        top += rowHeight;
    }
    // After fourteen rows of 420 starting at 240, top is 6120, so the closing button stands at
    // 6240.
    MainFrmCmdEnd.Move(left, top + 120, labelWidth + 120 + buttonWidth, 450);
    MainFrmCmdEnd.setTabIndex(kRows);
    MainFrmCmdEnd.Click = [this] { MainFrmCmdEnd_Click(); };
    setWidth(left * 2 + labelWidth + 120 + buttonWidth + 200);
    setHeight(top + 1200);
}

// The row has to lie between 1 and kRows, as it is used as an index without a check.
ui::CommandButton& frmRAVOPRINT::button(int row) { return this->*kMenuRows[row - 1].button; }

void frmRAVOPRINT::Form_Load() {
    // The load traps no error: a failure ends the program after its message.
    try {
        // The current job read ahead is taken once.
        const bool readAhead = Common::TakeCurrentJobReadAhead();
        Common::DbPath = Common::GetCommandLine();
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        const std::optional<std::string> folder = schema::readExeDir(db);
        if (!readAhead) Common::ReadCurrentJob();
        // Both are cleared first because the lines below set them only when there is a folder;
        // values of an earlier load must not remain.
        JobFolder.clear();
        ShuboPrintCommand.clear();
        // A Null folder leaves the job folder unset.
        if (folder && !folder->empty()) JobFolder = *folder + Common::CurJobId + "\\";
        db.Close();
        // For example, 12.34567 is shown as 12.3457 with the first format and as 12.346 with the
        // second.
        HeightFormat = Common::CurTokyu == 1 ? "###0.0000" : "###0.000";
        // The quotes keep a path with spaces together as one program name. A Null folder leaves
        // the command empty, which cmdShuboPrint_Click tests for.
        if (folder) ShuboPrintCommand = "\"" + *folder + "Pellaro.exe\"";
        // As the start read it ahead of the window, else here.
        std::optional<std::string> user = std::exchange(g_aheadUser, std::nullopt);
        UserCompanyName = user ? *user : readUserCompanyName();
    } catch (const std::exception& e) {
        reportUntrapped(e);
        Common::EndProgram();
    }
}

void frmRAVOPRINT::cmdShuboPrint_Click() {
    try {
        // Thrown so that a missing command takes the same path as a failed start. The handler then
        // shows the text about the unregistered folder, not this error's description.
        if (ShuboPrintCommand.empty()) throw vb::Error(5, vb::errorText(5));
        win::Shell(ShuboPrintCommand, win::WindowStyle::NormalFocus);
    } catch (const std::exception& e) {
        // Said in the program's words and under its title: what could not start, where it was
        // looked for, and the system's reason.
        std::string where = ShuboPrintCommand;
        // Takes off the quotes added at load so the message shows a plain path. The length test
        // keeps a lone quote from being counted as both the opening and the closing one.
        if (where.size() >= 2 && where.front() == '"' && where.back() == '"') where = where.substr(1, where.size() - 2);
        std::string text = "手簿の表示・印刷プログラム Pellaro を起動できません。";
        if (where.empty())
            text += "\rこのジョブにはプログラムのフォルダが登録されていません。メインメニューから起動してください。";
        else
            text += "\r" + win::nativePath(where) + "\r" + vb::errorDescription(e);
        ui::MsgBox(text, ui::vbCritical);
    }
}

void frmRAVOPRINT::showReport(int row) {
    auto it = registry().find(row);
    if (it == registry().end()) return;
    try {
        // The menu is hidden before the report form shows. ReportForm::Form_Unload shows it again
        // when that form closes.
        Hide();
        it->second();
    } catch (const std::exception& e) {
        reportUntrapped(e);
        Common::EndProgram();
    }
}

void frmRAVOPRINT::MainFrmCmdEnd_Click() { Unload(); }

void frmRAVOPRINT::Form_Unload(int& /*Cancel*/) {
    // The last form of the program: it ends with the menu, and so does the application a
    // preview left open.
    spreadsheet.quit();
    Common::EndProgram();
}

// ---- The notice form ----

frmSyorityu::frmSyorityu() : ui::Form("frmSyorityu") {
    setCaption("処理中");
    setWidth(4200);
    setHeight(1300);
    Label1.Move(360, 300, 3600, 300);
}

void sub_UnloadSyorityu() {
    // Looks through the open forms by name, so nothing happens when the notice is not up. It
    // returns right after the unload and does not go on through a list that may have changed.
    for (ui::Form* f : ui::Forms())
        if (f->objectName() == QStringLiteral("frmSyorityu")) {
            f->Unload();
            return;
        }
}

// ---- What every report form shares ----

ReportForm::ReportForm(const std::string& name, const std::string& caption) : ui::Form(name) { setCaption(caption); }

// Takes the path from the command line again, while reopenJobDatabase keeps the path already in
// DbPath. Both close an open database before opening the next.
void ReportForm::openJobDatabase() {
    Common::DbPath = Common::GetCommandLine();
    if (Common::JobDb.isOpen()) Common::JobDb.Close();
    Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
}

void ReportForm::reopenJobDatabase() {
    if (Common::JobDb.isOpen()) Common::JobDb.Close();
    Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
}

// Wraps the event handlers of the report forms: an exception that escapes the work is shown and
// ends the program, so the handlers need no error handling of their own.
void ReportForm::runUntrapped(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        reportUntrapped(e);
        Common::EndProgram();
    }
}

void ReportForm::fillList(ui::ComboBox& list, const std::function<std::vector<std::string>()>& items) {
    // Cleared before the query runs, so if the query throws, the list is left empty rather than
    // showing old entries.
    list.Clear();
    for (const std::string& item : items()) list.AddItem(item);
}

void ReportForm::placeButtonColumn(std::initializer_list<ui::CommandButton*> buttons, int left, int firstTab) {
    int top = 240;
    int tab = firstTab;
    for (ui::CommandButton* b : buttons) {
        b->Move(left, top, 1440, 420);
        b->setTabIndex(tab++);
        top += 540;
    }
}

// Checks the input, raises the hourglass, produces the report and restores the pointer. The
// hourglass argument decides whether, for a PDF, the pointer changes before the check; in the
// other modes it changes only after a passed check.
void ReportForm::runOutput(int mode, Hourglass hourglass, const std::function<bool()>& inputOk,
                           const std::function<void(const std::string& printer)>& produce) {
    const bool early = hourglass == Hourglass::DuringPdfCheck && mode == core::ModePdf;
    try {
        if (early) Common::SetMousePointer(11);
        const bool ok = inputOk();
        // Leaves directly because the pointer has not been changed yet. A failed check in the
        // early case goes on to the reset below instead.
        if (!ok && !early) return;
        if (ok) {
            if (!early) Common::SetMousePointer(11);
            // A printer is looked up only for a PDF; preview and print pass an empty text.
            produce(mode == core::ModePdf ? core::choosePdfPrinter() : std::string());
        }
        Common::SetMousePointer(0);
    } catch (const std::exception& e) {
        if (hourglass == Hourglass::AfterCheck) Common::SetMousePointer(0);
        reportUntrapped(e);
        Common::EndProgram();
    }
}

core::SheetOutputContext ReportForm::sheetContext(int mode, const std::string& printerName) {
    core::SheetOutputContext ctx;
    ctx.jobId = Common::CurJobId;
    ctx.programFolder = Common::ProgramFolder();
    ctx.jobFolder = JobFolder;
    ctx.mode = mode;
    ctx.printerText = printerName;
    ctx.notice = [](const std::string& message) { ui::MsgBox(message); };
    return ctx;
}

// The menu holds the one spreadsheet that all report forms share. It is quit when the menu
// unloads, not when a report form closes.
core::Spreadsheet& ReportForm::spreadsheet() { return forms::frmRAVOPRINT->spreadsheet; }

void ReportForm::Form_Unload(int& /*Cancel*/) {
    try {
        if (Common::JobDb.isOpen()) Common::JobDb.Close();
    } catch (const std::exception&) {
        // Released either way.
    }
    // Assigning a fresh object drops the old database even when Close threw, so the next form
    // starts from a closed state.
    Common::JobDb = dao::Database{};
    forms::frmRAVOPRINT->Show();
}

}  // namespace reports
