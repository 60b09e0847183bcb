// The main menu: starts each program of the suite with the job database path as its command
// line and waits for it; the exit button hands the map data back and backs the job up.

#include "Forms.h"
#include "Mainframe.h"

#include "mainframe/core/JobFolders.h"
#include "schema/Rows.h"
#include "schema/Upgrade.h"
#include "shared/Common.h"
#include "shared/KeptNotice.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "win/FileSystemObject.h"

#include <optional>
#include <string>
#include <vector>

namespace mainframe {

frmMainFrm::frmMainFrm()
    : ui::Form("frmMainFrm"),
      buttons_{{{&cmdZenkaiData, "RAVOPREV.EXE", "cmdZenkaiData_Click"},
                {&cmdSyubo, "RAVOBOOK.EXE", "cmdSyubo_Click"},
                {&cmdSokuhou, "RAVOTREND.EXE", "cmdSokuhou_Click"},
                {&cmdSeikahyou, "RAVOCORR.EXE", "cmdSeikahyou_Clk"},
                {&cmdHensahyou, "RAVODEV.EXE", "cmdHensahyou_Clk"},
                {&cmdKanri, "RAVOQUAL.EXE", "cmdKanri_Click"},
                {&cmdTizu, "RAVOSHEET.EXE", "cmdTizu_Click"},
                {&cmdDelDB, "RAVOPURGE.EXE", "cmdDelDB_Clk"},
                {&cmdPrintMenyu, "RAVOPRINT.EXE", "cmdPrintMenyu_Clk"},
                {&cmdSeikFile, "RAVOFILE.EXE", "cmdSeikFile_Click"},
                {&cmdCSV, "RAVOEXPORT.EXE", "cmdCSV_Clk"},
                {&cmdBackup, "RAVOSAFE.EXE", "cmdBackup_Clk"}}} {
    setCaption("メインメニュー");
    setWidth(6000);
    setHeight(9000);

    // Layout: one framed box with three labelled groups, the backup and exit buttons below.
    const int buttonHeight = 450;
    const int gap = 60;
    const int groupWidth = 5160;
    const int buttonWidth = groupWidth - 240;
    auto placeGroup = [&](ui::Frame& frame, const char* caption, std::initializer_list<ui::CommandButton*> list,
                          int top) {
        frame.setCaption(caption);
        int y = 300;
        for (ui::CommandButton* b : list) {
            b->Move(120, y, buttonWidth, buttonHeight);
            y += buttonHeight + gap;
        }
        frame.Move(120, top, groupWidth, y + 120);
        return top + y + 120 + gap;
    };
    int top = 240;
    top = placeGroup(fraJunbi, "準備作業", {&cmdComment, &cmdZenkaiData}, top);
    top = placeGroup(fraSakusei, "データ作成",
                     {&cmdSyubo, &cmdSokuhou, &cmdSeikahyou, &cmdHensahyou, &cmdKanri, &cmdTizu, &cmdDelDB}, top);
    top = placeGroup(fraSyutsuryoku, "データ出力", {&cmdPrintMenyu, &cmdSeikFile, &cmdCSV}, top);
    // The box and the buttons below it stand in the middle of the window.
    const int outerLeft = (6000 - (groupWidth + 240)) / 2;
    Frame1.Move(outerLeft, 60, groupWidth + 240, top + 60);
    const int below = 60 + top + 60 + gap;
    cmdBackup.Move(outerLeft, below, groupWidth + 240, buttonHeight);
    cmdSyuryo.Move(outerLeft, below + buttonHeight + gap, groupWidth + 240, buttonHeight);
    setHeight(below + 2 * (buttonHeight + gap) + 600);

    cmdComment.setCaption("コメント入力（&A)");
    cmdZenkaiData.setCaption("前回データ（&B)");
    cmdSyubo.setCaption("手簿データ取込・編集プログラム（&D)");
    cmdSokuhou.setCaption("速報データ作成プログラム（&E)");
    cmdSeikahyou.setCaption("成果表データ作成プログラム（&F)");
    cmdHensahyou.setCaption("偏差表データ作成プログラム（&G)");
    cmdKanri.setCaption("精度管理表作成プログラム(&H)");
    cmdTizu.setCaption("観測地域図・路線図作成プログラム(&Y)");
    cmdDelDB.setCaption("データベース削除（&T)");
    cmdPrintMenyu.setCaption("印刷（ＰＤＦ）メニュー（&I)");
    cmdSeikFile.setCaption("成果表(数値データ)ファイル(&J)");
    cmdCSV.setCaption("観測比高データファイル（&K)");
    cmdBackup.setCaption("データのバックアップ･リストア（&L)");
    cmdSyuryo.setCaption("終了（&X)");

    int tab = 0;
    cmdComment.setTabIndex(tab++);
    cmdZenkaiData.setTabIndex(tab++);
    for (ui::CommandButton* b : {&cmdSyubo, &cmdSokuhou, &cmdSeikahyou, &cmdHensahyou, &cmdKanri, &cmdTizu, &cmdDelDB,
                                 &cmdPrintMenyu, &cmdSeikFile, &cmdCSV, &cmdBackup})
        b->setTabIndex(tab++);
    cmdSyuryo.setTabIndex(tab);

    for (int i = 0; i < ProgramCount; ++i) buttons_[static_cast<std::size_t>(i)].button->Click = [this, i] { runProgram(i); };
    cmdComment.Click = [this] { cmdComment_Click(); };
    cmdSyuryo.Click = [this] { cmdSyuryo_Click(); };
}

void frmMainFrm::Form_Load() {
    try {
        dao::Workspace& ws = dao::DBEngine::Workspaces(0);
        dao::Database db = ws.OpenDatabase(Common::DbPath);
        const std::optional<std::string> folder = schema::readExeDir(db);
        const bool hasRow = folder.has_value();
        const std::string exeDir = folder.value_or(std::string());
        // Every program started from the menu finds the job database in the current layout.
        schema::upgradeJobDatabase(db);
        db.Close();
        ws.Close();

        if (hasRow) {
            for (std::size_t i = 0; i < buttons_.size(); ++i)
                commandLines_[i] = "\"" + exeDir + buttons_[i].exeName + "\" " + Common::DbPath;
        }
    } catch (const std::exception&) {
        ui::MsgBox("フォームロード時にエラーが発生しました。プログラムを終了します。", ui::vbOKOnly, "MainForm");
        Common::EndProgram();
        return;
    }
    Common::ReadCurrentJob();
}

void frmMainFrm::runProgram(int index) {
    const ProgramButton& b = buttons_.at(static_cast<std::size_t>(index));
    try {
        if (Common::RunAndWait(this, commandLines_.at(static_cast<std::size_t>(index))) == 1) {
            // The start failure has been reported; no error is pending any more.
            ui::MsgBox("", ui::vbCritical, b.title);
        }
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, b.title);
    }
}

void frmMainFrm::cmdComment_Click() {
    if (!ShowCommentMasters) return;
    Hide();
    ShowCommentMasters();
}

void frmMainFrm::cmdSyuryo_Click() {
    sub_MapDataBack("cmdSyuryo_Click");
    Common::SetMousePointer(ui::vbHourglass);
    sub_AutoBackUp();
    Common::SetMousePointer(ui::vbDefault);
    Common::EndProgram();
}

void frmMainFrm::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) { unloadMode_ = UnloadMode; }

void frmMainFrm::Form_Unload(int& /*Cancel*/) {
    const int mode = unloadMode_;
    unloadMode_ = ui::vbFormCode;
    if (mode != ui::vbFormControlMenu) return;
    // Closed by its close box: the map edits still go back to the job folder (no backup),
    // and with no other window left the program ends.
    sub_MapDataBack("Form_Unload");
    for (ui::Form* f : ui::Forms())
        if (f != this) return;
    Common::EndProgram();
}

void frmMainFrm::sub_AutoBackUp() {
    // A stopped restore or deleting backup that the backup's recovery undid is told first, as a
    // start tells it, whether or not the backup then succeeds.
    std::vector<std::string> told;
    std::optional<std::string> failure;
    try {
        core::autoBackUp(Common::AppDir, gstrJobId, Common::DbPath, &told);
    } catch (const std::exception& e) {
        failure = numberedError(e);
    }
    Common::showTold(told, [](const std::string& t) { ui::MsgBox(t, ui::vbExclamation); });
    if (failure)
        ui::MsgBox("自動バックアップ時にエラーが発生しました。自動バックアップは行われません。\r\n" + *failure,
                   ui::vbCritical, "sub_AutoBackUp");
}

void sub_MapDataBack(const std::string& title) {
    try {
        win::FileSystemObject fso;
        const std::string work = Common::AppDir + "map_data";
        const std::string jobDir = Common::AppDir + Common::CurJobId;
        // Nothing to hand back without a working copy or without the job's folder.
        if (Common::CurJobId.empty() || !fso.FolderExists(work) || !fso.FolderExists(jobDir)) return;
        fso.CopyFolder(work, jobDir + "/map_data", true);
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, title);
    }
}

}  // namespace mainframe
