// The job catalogue and the carrying out of its changes.

#include "frmJobCatalog.h"

#include "mainframe/Forms.h"
#include "mainframe/Mainframe.h"
#include "shared/FirstStart.h"
#include "shared/KeptNotice.h"
#include "mdlDataKousin.h"
#include "schema/PrintedLengths.h"
#include "shared/Common.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"
#include "win/FileSystemObject.h"

#include <algorithm>
#include <string_view>

namespace masters {

namespace {

using mainframe::core::Catalog;

// Shows up to ten jobs in a grid, takes edits for one row at a time through an entry line, and
// hands the whole grid to Catalog for checking and updating. Loading first settles any interrupted
// update, then reads the job list and company name. Setting a row changes only the grid and its
// changed mark; the update button checks, asks, carries out the changes and reloads. The loaded
// values stay beside the edited ones, in hidden columns and in loadedKaisyaMei_, so that real
// changes can be told apart. listRead_ travels from the load to the update, which is refused if
// the stored data has changed in between.
Catalog catalog() { return Catalog(Common::AppDir, Common::ProgramFolder() + "/RAVOinf.ini"); }

}  // namespace

frmJobCatalog::frmJobCatalog() : ui::Form("frmJobCatalog") {
    setCaption("ジョブ登録・変更");
    // Wide enough for the five visible columns (8920 twips) without a scroll bar.
    setWidth(9800);
    setHeight(6600);
    lblKaisyaMei.Move(240, 240, 900, 300);
    txtKaisyaMei.Move(1200, 200, 5000, 360);
    grdJobIds.Move(240, 720, 9240, 3700);
    lblSentaku.Move(240, 4600, 900, 300);
    cboId.Move(240, 4900, 800, 360);
    txtChikumei.Move(1100, 4900, 2800, 360);
    txtChikumeiKanji.Move(3950, 4900, 3300, 360);
    cboToukyu.Move(7300, 4900, 1200, 360);
    cmdSetei.Move(3600, 5500, 1500, 420);
    cmdUpdate.Move(5200, 5500, 1500, 420);
    cmdBack.Move(6800, 5500, 1500, 420);

    // The company name takes what the printed sheets show whole; a longer name stored earlier
    // is shown whole all the same.
    txtKaisyaMei.setMaxLength(schema::kCompanyLength);
    txtKaisyaMei.setTabIndex(0);
    grdJobIds.setTabIndex(1);
    cboId.setTabIndex(2);
    txtChikumei.setTabIndex(3);
    txtChikumeiKanji.setTabIndex(4);
    cboToukyu.setTabIndex(5);
    cmdSetei.setTabIndex(6);
    cmdUpdate.setTabIndex(7);
    cmdBack.setTabIndex(8);

    grdJobIds.RowColChange = [this] { grdJobIds_RowColChange(); };
    grdJobIds.Click = [this] { grdJobIds_Click(); };
    cmdSetei.Click = [this] { cmdSetei_Click(); };
    cmdUpdate.Click = [this] { cmdUpdate_Click(); };
    cmdBack.Click = [this] { cmdBack_Click(); };
}

// ---- Loading ----

void frmJobCatalog::initGrid() {
    // Row 0 holds the headings, so job r sits in grid row r and its changed mark at index r - 1.
    grdJobIds.setRows(JobRows + 1);
    grdJobIds.setFixedRows(1);
    grdJobIds.setCols(8);
    grdJobIds.setFixedCols(0);
    const char* headings[] = {"現ID", "新ID", "地区名", "地区名漢字", "等級", "", "", ""};
    // The last three columns have width 0: they keep the district names and grade as loaded, for
    // comparison when a row is set.
    const int widths[] = {800, 800, 2800, 3320, 1200, 0, 0, 0};
    const int aligns[] = {ui::flexAlignCenterCenter, ui::flexAlignCenterCenter, ui::flexAlignLeftCenter,
                          ui::flexAlignLeftCenter,   ui::flexAlignLeftCenter,   ui::flexAlignLeftCenter,
                          ui::flexAlignLeftCenter,   ui::flexAlignLeftCenter};
    for (int c = 0; c < 8; ++c) {
        grdJobIds.setTextMatrix(0, c, headings[c]);
        grdJobIds.setColWidth(c, widths[c]);
        grdJobIds.setColAlignment(c, aligns[c]);
        if (c < 5) grdJobIds.setFixedAlignment(c, ui::flexAlignCenterCenter);
    }
    grdJobIds.setRow(0);
}

void frmJobCatalog::Form_Load() {
    initGrid();

    cboId.Clear();
    cboId.AddItem("");
    // The ten letters A to J match the ten job rows. The deletion word after them is chosen like a
    // letter and lands in the new ID column.
    for (char c = 'A'; c <= 'J'; ++c) cboId.AddItem(std::string(1, c));
    cboId.AddItem(Delete);
    cboToukyu.Clear();
    for (const char* g : {"", "1", "2"}) cboToukyu.AddItem(g);
    txtKaisyaMei.setText("");

    // An update that a process left part-way is finished or undone before the jobs are read.
    bool recovered = true;
    // Filled through a pointer, so entries added before an exception are still there for the
    // handler to show.
    std::vector<std::string> told;
    const auto tell = [&told] {
        Common::showTold(told, [](const std::string& t) { ui::MsgBox(t, ui::vbExclamation); });
    };
    try {
        Common::recoverInterruptedChanges(Common::AppDir, &told);
        tell();
    } catch (const std::exception& e) {
        tell();  // what was finished or undone before the failure
        ui::MsgBox(mainframe::numberedError(e), ui::vbExclamation, "fnc_blnGetJodIdsData");
        recovered = false;
    }
    // reload() stands first in the condition so that the grid is filled even when the recovery
    // failed; either failure brings up the message.
    if (!reload() || !recovered) ui::MsgBox("ジョブデータの取得中にエラーが発生しました", ui::vbExclamation);
}

void frmJobCatalog::clearEntryLine() {
    txtChikumei.setText("");
    txtChikumeiKanji.setText("");
    cboId.setListIndex(-1);
    cboToukyu.setListIndex(-1);
}

void frmJobCatalog::enableEntryLine(bool on) {
    cboId.setEnabled(on);
    txtChikumei.setEnabled(on);
    txtChikumeiKanji.setEnabled(on);
    cboToukyu.setEnabled(on);
}

bool frmJobCatalog::reload() {
    // The entry line stays empty and locked until a row is chosen, so text meant for a row of the
    // previous load cannot be set into the new one.
    clearEntryLine();
    enableEntryLine(false);
    return fnc_blnGetJodIdsData();
}

bool frmJobCatalog::fnc_blnGetJodIdsData() {
    try {
        // The list and the company name as read before the window shows them: an update refuses
        // when another program has changed either since.
        listRead_ = catalog().readList();
        std::string user;
        if (Common::fnc_GetSysteminfo("RAVO", "User", user, 0)) txtKaisyaMei.setText(user);
        // Read back from the box rather than from user, so later comparisons use the text as the
        // box holds it, also when no stored name was found.
        loadedKaisyaMei_ = txtKaisyaMei.Text();
        // A name stored under an earlier rule, longer than the sheets print whole: said once
        // when it is shown, and kept as it is until the operator changes it.
        if (vb::Len(vb::Trim(loadedKaisyaMei_)) > schema::kCompanyLength && loadedKaisyaMei_ != toldKaisyaMei_) {
            toldKaisyaMei_ = loadedKaisyaMei_;
            ui::MsgBox("会社名が" + std::to_string(schema::kCompanyLength) +
                           "文字を超えています（以前に保存された値です）。\r変更しない限りそのまま残します。",
                       ui::vbInformation);
        }

        int n = 0;
        try {
            vb::TextFile file;
            file.openInput(Common::AppDir + mainframe::JobListFile);
            while (!file.eof()) {
                const std::string line = file.lineInput();
                ++n;
                // A list of more than ten lines fails the load here, before anything is written
                // past the last grid row. The error is not number 53, so it passes through the
                // inner handler to the outer one, which shows it and returns false.
                if (n > JobRows) vb::raise(30009, "Invalid Row value");
                mainframe::gsub_strReadCsvFile(vb::Trim(line));
                const auto& f = mainframe::gstrCsvField;
                // The ID goes into both the current and the new column, and the other three fields
                // into both the visible and the hidden columns. Fields A, X, Y, 1 become A, A, X,
                // Y, 1, X, Y, 1, so a freshly loaded row compares as unchanged.
                const std::string values[8] = {f[0], f[0], f[1], f[2], f[3], f[1], f[2], f[3]};
                for (int c = 0; c < 8; ++c) grdJobIds.setTextMatrix(n, c, values[c]);
            }
            file.close();
        } catch (const vb::Error& e) {
            // Error 53 is "File not found": without a job list n stays 0 and the catalogue opens
            // with all ten rows blank. Other errors go on to the outer handler.
            if (e.Number != 53) throw;
        }
        // Blanks the visible cells below the last job read, which may still show jobs or edits
        // from before a reload.
        for (int r = n + 1; r <= JobRows; ++r)
            for (int c = 0; c <= ColToukyu; ++c) grdJobIds.setTextMatrix(r, c, "");
        changed_.fill(false);
        // Row 0 is the heading, so no job counts as selected after a load.
        selectedRow_ = 0;
        grdJobIds.setCol(0);
        grdJobIds.setRow(0);
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(mainframe::numberedError(e), ui::vbExclamation, "fnc_blnGetJodIdsData");
        return false;
    }
}

// ---- Choosing and setting a row ----

void frmJobCatalog::grdJobIds_RowColChange() {
    // Moving between columns of the same row must not clear the entry line. selectedRow_ is
    // updated before selectRow moves the column, so a change event raised by that move ends here
    // as well.
    if (grdJobIds.Row() == selectedRow_) return;
    selectedRow_ = grdJobIds.Row();
    selectRow(selectedRow_);
}

void frmJobCatalog::selectRow(int r) {
    clearEntryLine();
    if (r < 1) {
        enableEntryLine(false);
        return;
    }
    grdJobIds.setCol(0);
    // Extends the selection over the whole row.
    grdJobIds.setColSel(grdJobIds.Cols() - 1);
    // A row with a current ID is an existing job and can always be edited. With three jobs loaded,
    // row 4 is open as well, but row 5 stays locked until row 4 has been set.
    bool on = !grdJobIds.TextMatrix(r, ColCurId).empty();
    if (!on) {
        // A new job only right after the last one: the row above must be filled (the
        // heading row counts as filled).
        on = !grdJobIds.TextMatrix(r - 1, ColChikumei).empty() && !grdJobIds.TextMatrix(r - 1, ColKanji).empty() &&
             !grdJobIds.TextMatrix(r - 1, ColToukyu).empty();
    }
    enableEntryLine(on);
}

void frmJobCatalog::grdJobIds_Click() {
    const int r = grdJobIds.Row();
    if (r < 1) return;
    const std::string id = grdJobIds.TextMatrix(r, ColNewId);
    // On a row without a new ID the combo keeps its present selection; the grade below is handled
    // the same way.
    if (!id.empty()) cboId.setText(id);
    txtChikumei.setText(grdJobIds.TextMatrix(r, ColChikumei));
    txtChikumeiKanji.setText(grdJobIds.TextMatrix(r, ColKanji));
    const std::string grade = grdJobIds.TextMatrix(r, ColToukyu);
    if (!grade.empty()) cboToukyu.setText(grade);
}

void frmJobCatalog::cmdSetei_Click() {
    std::string message = Catalog::checkEntry(cboId.Text(), txtChikumei.Text(), txtChikumeiKanji.Text(),
                                              cboToukyu.Text());
    const int r = grdJobIds.Row();
    // The row is tested only once the entry itself passes, so the operator sees one message at a
    // time.
    if (message.empty() && r < 1) message = "ＩＤを選択してください。";
    if (!message.empty()) {
        ui::MsgBox(message, ui::vbExclamation);
        return;
    }
    // Only the new ID column is written. The current ID still names the job as stored, which is
    // how a renamed or deleted job is matched to its old letter.
    grdJobIds.setTextMatrix(r, ColNewId, cboId.Text());
    grdJobIds.setTextMatrix(r, ColChikumei, txtChikumei.Text());
    grdJobIds.setTextMatrix(r, ColKanji, txtChikumeiKanji.Text());
    grdJobIds.setTextMatrix(r, ColToukyu, cboToukyu.Text());
    const auto t = [this, r](int c) { return grdJobIds.TextMatrix(r, c); };
    // Compares with the loaded values instead of just marking the row, so undoing an edit clears
    // the mark: job A set to C is changed, and set back to A it is unchanged again.
    changed_[static_cast<size_t>(r - 1)] = t(ColNewId) != t(ColCurId) || t(ColChikumei) != t(ColLoadChikumei) ||
                                          t(ColKanji) != t(ColLoadKanji) || t(ColToukyu) != t(ColLoadToukyu);
}

// ---- Checking and updating ----

std::vector<mainframe::core::CatalogRow> frmJobCatalog::rows() const {
    std::vector<mainframe::core::CatalogRow> out;
    // All ten rows go out in grid order, blank and unchanged ones included; the last member of
    // each tells whether the row was changed.
    for (int r = 1; r <= JobRows; ++r)
        out.push_back({grdJobIds.TextMatrix(r, ColCurId), grdJobIds.TextMatrix(r, ColNewId),
                       grdJobIds.TextMatrix(r, ColChikumei), grdJobIds.TextMatrix(r, ColKanji),
                       grdJobIds.TextMatrix(r, ColToukyu), changed(r)});
    return out;
}

bool frmJobCatalog::fnc_blnCheckJobIds() {
    const std::string message = Catalog::checkRows(rows(), txtKaisyaMei.Text(), loadedKaisyaMei_);
    if (message.empty()) return true;
    ui::MsgBox(message, ui::vbExclamation);
    return false;
}

void frmJobCatalog::cmdUpdate_Click() {
    const bool anyChanged = std::any_of(changed_.begin(), changed_.end(), [](bool b) { return b; });
    // Text typed into the entry line but not yet set into the grid does not count as an edit here.
    // A changed company name alone is enough to go on.
    if (!anyChanged && txtKaisyaMei.Text() == loadedKaisyaMei_) {
        ui::MsgBox("編集された項目がありません", ui::vbExclamation, "変更");
        return;
    }
    if (!fnc_blnCheckJobIds()) return;
    if (ui::MsgBox("入力した内容で更新しますか？\n（注意 ： この操作は取り消せません）",
                   ui::vbYesNo + ui::vbInformation, "変更") != ui::vbYes)
        return;
    if (!fnc_blnExecuteType()) {
        // After a refusal for changed stored data the reload replaces the grid and drops the
        // edits. After other failures the grid is left as it is, so the operator can correct it
        // and try again.
        if (readChangedByOther_) {
            // Nothing changed: the grid and the company name take what is stored now.
            if (!reload()) ui::MsgBox("ジョブデータの取得中にエラーが発生しました", ui::vbExclamation);
            return;
        }
        ui::MsgBox("データベースの更新時にエラーが発生しました", ui::vbExclamation);
        return;
    }
    ui::MsgBox("処理が終了しました", ui::vbInformation, "変更");
    // Reloading turns the new IDs into current ones and clears the changed marks, so the next edit
    // is compared with what is now stored.
    if (!reload()) ui::MsgBox("ジョブデータの取得中にエラーが発生しました", ui::vbExclamation);
}

bool frmJobCatalog::fnc_blnExecuteType() {
    // The same Catalog object must serve the update and the told() call after it, since it holds
    // the notices of that run.
    Catalog cat = catalog();
    const auto failure = cat.update(rows(), txtKaisyaMei.Text(), listRead_);
    // Assigned on every run, so a refusal from an earlier attempt cannot influence how the caller
    // treats this one.
    readChangedByOther_ = failure && failure->readChanged;
    // A change a process left part-way, finished or undone before the update, is told first.
    Common::showTold(cat.told(), [](const std::string& t) { ui::MsgBox(t, ui::vbExclamation); });
    if (!failure) return true;
    // The failing procedure's box names the job, then the statement that failed, if any.
    if (!failure->title.empty()) {
        std::string text = failure->message;
        if (!failure->job.empty()) text += "\r\nジョブ：" + failure->job;
        ui::MsgBox(text, ui::vbExclamation, failure->title);
    }
    if (!failure->statement.empty()) ui::MsgBox(failure->statement, ui::vbOKOnly);
    return false;
}

// Nothing is saved or asked here; edits in the grid reach the job list through the update button.
void frmJobCatalog::cmdBack_Click() {
    Unload();
    mainframe::forms::frmJobSelect->Show();
}

}  // namespace masters
