// The job catalogue and the carrying out of its changes.

#include "frmJobCatalog.h"

#include "mainframe/Forms.h"
#include "mainframe/Mainframe.h"
#include "mdlDataKousin.h"
#include "shared/Common.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"
#include "win/FileSystemObject.h"

#include <algorithm>
#include <string_view>

namespace masters {

namespace {

// Tables whose JobId follows a change of the job's letter.
constexpr const char* kJobIdTables[] = {
    "ComJigyoBangoMst", "ComKansokushameiMst", "ComRosenBangoMst", "ComShiyouHyoushakuMeiMst",
    "ComShiyouKIkaimeiMst", "DaenHoseiChiHyouData", "EditData", "EditTextData", "HendokansokuboData",
    "HensaKansokuDet", "HensaKansokuFoot", "HensaKansokuHead", "HensaZensenDet", "HensaZensenFoot", "HyousekiNo",
    "JobData", "KansokuData", "KansokuHead", "KansokuKikan", "KansokuSeikaData", "KansokuSeikaDataDaen",
    "KansokuSeikaDataHend", "KansokuSeikaDataHKSNB", "KansokuSeikaDataSeihyou", "KansokuSeikaDataTanrosen",
    "Knsb_MinValue", "Rireki", "Shubodata", "SokuhouRenzokuHendouGraph", "wSeidoKanri", "wSeikahyouHyousi",
    "wSeikahyouUra", "wSokuhouBessi", "wShuboHyousi", "ZenkaiData",
};

// Column kinds of the rewrites.
enum Kind { KindJobId = 1, KindToukyu = 2, KindChikumei = 3, KindKanji = 4, KindTokyu = 5 };

const char* columnOf(int kind) {
    switch (kind) {
    case KindJobId: return "JobId";
    case KindToukyu: return "等級";
    case KindChikumei: return "地区名";
    case KindKanji: return "地区名漢字";
    case KindTokyu: return "Tokyu";
    }
    vb::raise(5);
}

// Tables rewritten when the district name, the kanji name or the grade changes, in order.
constexpr std::pair<const char*, int> kChikumeiTables[] = {
    {"ComJigyoBangoMst", KindChikumei}, {"JobData", KindChikumei}, {"SokuhoHead", KindChikumei}};
constexpr std::pair<const char*, int> kKanjiTables[] = {
    {"ComJigyoBangoMst", KindKanji}, {"JobData", KindKanji},         {"SokuhoData", KindChikumei},
    {"SokuhoHead", KindKanji},       {"wSeikahyouHyousi", KindChikumei}, {"wShuboHyousi", KindChikumei},
    {"wSokuhouBessi", KindChikumei}};
constexpr std::pair<const char*, int> kToukyuTables[] = {
    {"EditData", KindToukyu},         {"JobData", KindTokyu}, {"KansokuData", KindToukyu},
    {"KansokuSeikaData", KindToukyu}, {"Rireki", KindToukyu}, {"RirekiData", KindToukyu}};

// A failed statement that has already been reported.
struct StatementFailed {};

void report(const std::exception& e, const std::string& title) {
    ui::MsgBox(mainframe::numberedError(e), ui::vbExclamation, title);
}

// A job letter is one of A to J: it names a folder.
bool isJobLetter(const std::string& s) {
    return s.size() == 1 && s[0] >= 'A' && s[0] <= 'J';
}

void requireLetter(const std::string& s) {
    if (!isJobLetter(s)) vb::raise(5, "Invalid job id '" + s + "'");
}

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

void frmJobCatalog::Form_Load() {
    grdJobIds.setRows(JobRows + 1);
    grdJobIds.setFixedRows(1);
    grdJobIds.setCols(8);
    grdJobIds.setFixedCols(0);
    const char* headings[] = {"現ID", "新ID", "地区名", "地区名漢字", "等級", "", "", ""};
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

    cboId.Clear();
    cboId.AddItem("");
    for (char c = 'A'; c <= 'J'; ++c) cboId.AddItem(std::string(1, c));
    cboId.AddItem(Delete);
    cboToukyu.Clear();
    for (const char* g : {"", "1", "2"}) cboToukyu.AddItem(g);
    txtKaisyaMei.setText("");

    if (!reload()) ui::MsgBox("ジョブデータの取得中にエラーが発生しました", ui::vbExclamation);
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
    clearEntryLine();
    enableEntryLine(false);
    return fnc_blnGetJodIdsData();
}

bool frmJobCatalog::fnc_blnGetJodIdsData() {
    try {
        std::string user;
        if (Common::fnc_GetSysteminfo("RAVO", "User", user, 0)) txtKaisyaMei.setText(user);
        loadedKaisyaMei_ = txtKaisyaMei.Text();

        int n = 0;
        try {
            vb::TextFile file;
            file.openInput(Common::AppDir + mainframe::JobListFile);
            while (!file.eof()) {
                const std::string line = file.lineInput();
                ++n;
                if (n > JobRows) vb::raise(30009, "Invalid Row value");
                mainframe::gsub_strReadCsvFile(vb::Trim(line));
                const auto& f = mainframe::gstrCsvField;
                const std::string values[8] = {f[0], f[0], f[1], f[2], f[3], f[1], f[2], f[3]};
                for (int c = 0; c < 8; ++c) grdJobIds.setTextMatrix(n, c, values[c]);
            }
            file.close();
        } catch (const vb::Error& e) {
            if (e.Number != 53) throw;
        }
        for (int r = n + 1; r <= JobRows; ++r)
            for (int c = 0; c <= ColToukyu; ++c) grdJobIds.setTextMatrix(r, c, "");
        changed_.fill(false);
        selectedRow_ = 0;
        grdJobIds.setCol(0);
        grdJobIds.setRow(0);
        return true;
    } catch (const std::exception& e) {
        report(e, "fnc_blnGetJodIdsData");
        return false;
    }
}

// ---- Choosing and setting a row ----

void frmJobCatalog::grdJobIds_RowColChange() {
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
    grdJobIds.setColSel(grdJobIds.Cols() - 1);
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
    if (!id.empty()) cboId.setText(id);
    txtChikumei.setText(grdJobIds.TextMatrix(r, ColChikumei));
    txtChikumeiKanji.setText(grdJobIds.TextMatrix(r, ColKanji));
    const std::string grade = grdJobIds.TextMatrix(r, ColToukyu);
    if (!grade.empty()) cboToukyu.setText(grade);
}

void frmJobCatalog::cmdSetei_Click() {
    const std::string name = vb::Trim(txtChikumei.Text());
    const std::string kanji = vb::Trim(txtChikumeiKanji.Text());
    const char* message = nullptr;
    if (cboId.Text().empty())
        message = "ＩＤを選択してください。";
    else if (name.empty())
        message = "地区名を入力してください。";
    else if (Common::ByteLength(name) > 80)
        message = "地区名は80バイト以内で入力してください。";
    else if (vb::InStr(txtChikumei.Text(), ",") > 0)
        message = "地区名に  , （カンマ）は入力できません。";
    else if (kanji.empty())
        message = "地区名漢字を入力してください。";
    else if (Common::ByteLength(kanji) > 250)
        message = "地区名漢字は250バイト以内で入力してください。";
    else if (vb::InStr(txtChikumeiKanji.Text(), ",") > 0)
        message = "地区名漢字に  , （カンマ）は入力できません。";
    else if (cboToukyu.Text().empty())
        message = "等級を選択してください。";
    const int r = grdJobIds.Row();
    if (!message && r < 1) message = "ＩＤを選択してください。";
    if (message) {
        ui::MsgBox(message, ui::vbExclamation);
        return;
    }
    grdJobIds.setTextMatrix(r, ColNewId, cboId.Text());
    grdJobIds.setTextMatrix(r, ColChikumei, txtChikumei.Text());
    grdJobIds.setTextMatrix(r, ColKanji, txtChikumeiKanji.Text());
    grdJobIds.setTextMatrix(r, ColToukyu, cboToukyu.Text());
    const auto t = [this, r](int c) { return grdJobIds.TextMatrix(r, c); };
    changed_[static_cast<size_t>(r - 1)] = t(ColNewId) != t(ColCurId) || t(ColChikumei) != t(ColLoadChikumei) ||
                                          t(ColKanji) != t(ColLoadKanji) || t(ColToukyu) != t(ColLoadToukyu);
}

// ---- Checking and updating ----

bool frmJobCatalog::fnc_blnCheckJobIds() {
    for (int r = 1; r <= JobRows; ++r) {
        const std::string cur = grdJobIds.TextMatrix(r, ColCurId);
        const std::string neu = grdJobIds.TextMatrix(r, ColNewId);
        const bool anyValue = !grdJobIds.TextMatrix(r, ColChikumei).empty() ||
                              !grdJobIds.TextMatrix(r, ColKanji).empty() ||
                              !grdJobIds.TextMatrix(r, ColToukyu).empty();
        const bool allValues = !grdJobIds.TextMatrix(r, ColChikumei).empty() &&
                               !grdJobIds.TextMatrix(r, ColKanji).empty() &&
                               !grdJobIds.TextMatrix(r, ColToukyu).empty();
        if (neu.empty() || neu == Delete) {
            if (cur.empty() && anyValue && neu.empty()) {
                ui::MsgBox("IDの設定されていない行があります", ui::vbExclamation);
                return false;
            }
            continue;
        }
        if (cur.empty() && !allValues) {
            ui::MsgBox("新規登録ID：" + neu + " に未入力の項目があります", ui::vbExclamation);
            return false;
        }
        for (int o = 1; o <= JobRows; ++o) {
            if (o == r) continue;
            const std::string other = grdJobIds.TextMatrix(o, ColNewId).empty() ? grdJobIds.TextMatrix(o, ColCurId)
                                                                                : grdJobIds.TextMatrix(o, ColNewId);
            if (other == neu) {
                ui::MsgBox("変更後のIDが重複します\n重複ID：" + neu, ui::vbExclamation);
                return false;
            }
        }
    }
    if (vb::Trim(txtKaisyaMei.Text()).empty()) {
        ui::MsgBox("会社名を入力してください", ui::vbExclamation);
        return false;
    }
    return true;
}

void frmJobCatalog::cmdUpdate_Click() {
    const bool anyChanged = std::any_of(changed_.begin(), changed_.end(), [](bool b) { return b; });
    if (!anyChanged && txtKaisyaMei.Text() == loadedKaisyaMei_) {
        ui::MsgBox("編集された項目がありません", ui::vbExclamation, "変更");
        return;
    }
    if (!fnc_blnCheckJobIds()) return;
    if (ui::MsgBox("入力した内容で更新しますか？\n（注意 ： この操作は取り消せません）",
                   ui::vbYesNo + ui::vbInformation, "変更") != ui::vbYes)
        return;
    if (!fnc_blnExecuteType()) {
        ui::MsgBox("データベースの更新時にエラーが発生しました", ui::vbExclamation);
        settleAfterFailure();
        return;
    }
    // The job list is written before the company name: a failed write of the settings
    // file ends the program, and the list must then already match the job folders.
    const bool listWritten = fnc_blnJobDataFileUpdata();
    if (!Common::fnc_PutSyteminfo("RAVO", "User", vb::Trim(txtKaisyaMei.Text()))) return;
    if (listWritten) ui::MsgBox("処理が終了しました", ui::vbInformation, "変更");
    if (!reload()) ui::MsgBox("ジョブデータの取得中にエラーが発生しました", ui::vbExclamation);
}

bool frmJobCatalog::writeJobList(const std::vector<std::string>& unsorted) {
    std::vector<std::string> lines = unsorted;
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return vb::Asc(vb::Left(a, 1)) < vb::Asc(vb::Left(b, 1));
    });
    vb::TextFile file;
    file.openOutput(Common::AppDir + mainframe::JobListFile);
    for (const std::string& l : lines) file.print(l);
    file.close();
    return true;
}

bool frmJobCatalog::fnc_blnJobDataFileUpdata() {
    try {
        std::vector<std::string> lines;
        for (int r = 1; r <= JobRows; ++r) {
            const std::string id = grdJobIds.TextMatrix(r, ColNewId);
            if (id.empty() || id == Delete) continue;
            lines.push_back(id + "," + grdJobIds.TextMatrix(r, ColChikumei) + "," + grdJobIds.TextMatrix(r, ColKanji) +
                            "," + grdJobIds.TextMatrix(r, ColToukyu));
        }
        return writeJobList(lines);
    } catch (const std::exception& e) {
        report(e, "fnc_blnJobDataFileUpdata");
        return false;
    }
}

void frmJobCatalog::cmdBack_Click() {
    Unload();
    mainframe::forms::frmJobSelect->Show();
}

// ---- Carrying out the changes ----

std::string frmJobCatalog::backupRoot() const {
    const std::string& appDir = Common::AppDir;
    const std::string folder = appDir.substr(0, appDir.size() - 1);
    return folder.substr(0, folder.find_last_of("/\\") + 1) + "VandrelBackUp/";
}

bool frmJobCatalog::fnc_blnExecuteType() {
    parkedJobs_.clear();
    parkedBackups_.clear();
    anyCarriedOut_ = false;
    try {
        for (int r = 1; r <= JobRows; ++r) {
            if (!changed(r)) continue;
            const std::string cur = grdJobIds.TextMatrix(r, ColCurId);
            const std::string neu = grdJobIds.TextMatrix(r, ColNewId);
            bool ok = true;
            if (cur.empty()) {
                if (neu == Delete) continue;
                ok = fnc_blnCreateJobId(neu);
            } else if (neu == Delete) {
                ok = fnc_blnDeleteJobId(cur);
            } else {
                ok = fnc_blnUpdateJobRow(r);
            }
            if (!ok) return false;
            markCarriedOut(r);
        }
        return true;
    } catch (const std::exception& e) {
        report(e, "fnc_blnExecuteType");
        return false;
    }
}

void frmJobCatalog::markCarriedOut(int r) {
    anyCarriedOut_ = true;
    if (grdJobIds.TextMatrix(r, ColNewId) == Delete) {
        for (int c = 0; c < 8; ++c) grdJobIds.setTextMatrix(r, c, "");
    } else {
        grdJobIds.setTextMatrix(r, ColCurId, grdJobIds.TextMatrix(r, ColNewId));
        grdJobIds.setTextMatrix(r, ColLoadChikumei, grdJobIds.TextMatrix(r, ColChikumei));
        grdJobIds.setTextMatrix(r, ColLoadKanji, grdJobIds.TextMatrix(r, ColKanji));
        grdJobIds.setTextMatrix(r, ColLoadToukyu, grdJobIds.TextMatrix(r, ColToukyu));
    }
    changed_[static_cast<size_t>(r - 1)] = false;
}

bool frmJobCatalog::fnc_blnCreateJobId(const std::string& letter) {
    win::FileSystemObject fso;
    const std::string& appDir = Common::AppDir;
    bool parked = false;
    bool created = false;
    try {
        requireLetter(letter);
        const std::string folder = appDir + letter;
        if (fso.FolderExists(folder)) {
            fso.MoveFolder(folder, folder + "_WORK");
            parked = true;
        }
        fso.CreateFolder(folder);
        created = true;
        for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"})
            fso.CreateFolder(folder + "/" + sub);
        dao::copyDatabaseFile(Common::DbPath, folder + "/RAVOBASE.mdb");
        if (parked) parkedJobs_.insert(letter);
        return true;
    } catch (const std::exception& e) {
        report(e, "fnc_blnCreateJobId");
        // Nothing half done: the new folder goes and a parked folder comes back.
        try {
            if (created) fso.DeleteFolder(appDir + letter, true);
            if (parked) fso.MoveFolder(appDir + letter + "_WORK", appDir + letter);
        } catch (const std::exception&) {
        }
        return false;
    }
}

bool frmJobCatalog::fnc_blnDeleteJobId(const std::string& letter) {
    win::FileSystemObject fso;
    try {
        requireLetter(letter);
        // A folder parked in this update is the job's own; any other one is left alone.
        if (parkedJobs_.count(letter)) {
            fso.DeleteFolder(Common::AppDir + letter + "_WORK", false);
            parkedJobs_.erase(letter);
        } else if (fso.FolderExists(Common::AppDir + letter)) {
            fso.DeleteFolder(Common::AppDir + letter, false);
        }
        const std::string root = backupRoot();
        if (parkedBackups_.count(letter)) {
            fso.DeleteFolder(root + letter + "_WORK", false);
            parkedBackups_.erase(letter);
        } else if (fso.FolderExists(root + letter)) {
            fso.DeleteFolder(root + letter, false);
        }
        return true;
    } catch (const std::exception& e) {
        report(e, "fnc_blnDeleteJobId");
        return false;
    }
}

void frmJobCatalog::sub_DBUpdate(dao::Database& db, const std::string& value, int kind, const std::string& table,
                                 const std::string& ownLetter) {
    // The table comes from the fixed lists above; the values are bound. Every job database
    // keeps the rows of all jobs in JobData, so there only the job's own row changes.
    const bool jobList = std::string_view(table) == "JobData";
    const std::string sql =
        "UPDATE " + table + " SET " + columnOf(kind) + " = ?" + (jobList ? " WHERE JobId = ?" : "");
    // The statement as the operator reads it in the failure report, with its values.
    const std::string shown = "UPDATE " + table + " SET " + columnOf(kind) + " = '" + value + "' " +
                              (jobList ? "WHERE JobId = '" + ownLetter + "'" : "");
    try {
        if (jobList) db.Execute(sql, vb::Variant(value), vb::Variant(ownLetter));
        else db.Execute(sql, vb::Variant(value));
    } catch (const std::exception& e) {
        report(e, "sub_DBUpdate");
        ui::MsgBox(shown, ui::vbOKOnly);
        throw StatementFailed{};
    }
}

bool frmJobCatalog::fnc_blnUpdateJobRow(int row) {
    win::FileSystemObject fso;
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    const std::string& appDir = Common::AppDir;
    const std::string root = backupRoot();
    const std::string cur = grdJobIds.TextMatrix(row, ColCurId);
    const std::string neu = grdJobIds.TextMatrix(row, ColNewId);
    // Folder moves done for this row, undone in reverse order when the row fails.
    std::vector<std::pair<std::string, std::string>> moves;
    const std::set<std::string> parkedJobsBefore = parkedJobs_;
    const std::set<std::string> parkedBackupsBefore = parkedBackups_;
    auto move = [&](const std::string& from, const std::string& to) {
        fso.MoveFolder(from, to);
        moves.emplace_back(from, to);
    };
    dao::Database db;
    bool inTrans = false;
    try {
        requireLetter(cur);
        requireLetter(neu);

        // The values as the job list holds them.
        std::string line;
        {
            vb::TextFile file;
            file.openInput(appDir + mainframe::JobListFile);
            while (!file.eof()) {
                line = file.lineInput();
                if (vb::Left(line, 1) == cur) break;
            }
            file.close();
        }
        if (line.empty()) return false;
        mainframe::gsub_strReadCsvFile(vb::Trim(line));
        const std::string loadedName = mainframe::gstrCsvField[1];
        const std::string loadedKanji = mainframe::gstrCsvField[2];
        const std::string loadedGrade = mainframe::gstrCsvField[3];
        const std::string name = grdJobIds.TextMatrix(row, ColChikumei);
        const std::string kanji = grdJobIds.TextMatrix(row, ColKanji);
        const std::string grade = grdJobIds.TextMatrix(row, ColToukyu);
        const bool letterChanged = cur != neu;

        // The folders move first, so that a failing statement can still put them back.
        std::string jobFolder;
        if (letterChanged) {
            if (fso.FolderExists(appDir + neu)) {
                move(appDir + neu, appDir + neu + "_WORK");
                parkedJobs_.insert(neu);
            }
            if (fso.FolderExists(root + neu)) {
                move(root + neu, root + neu + "_WORK");
                parkedBackups_.insert(neu);
            }
            if (parkedJobs_.count(cur)) {
                move(appDir + cur + "_WORK", appDir + neu);
                parkedJobs_.erase(cur);
            } else {
                move(appDir + cur, appDir + neu);
            }
            if (parkedBackups_.count(cur)) {
                move(root + cur + "_WORK", root + neu);
                parkedBackups_.erase(cur);
            } else if (fso.FolderExists(root + cur)) {
                move(root + cur, root + neu);
            }
            jobFolder = appDir + neu;
        } else {
            jobFolder = parkedJobs_.count(cur) ? appDir + cur + "_WORK" : appDir + cur;
        }

        db = ws.OpenDatabase(jobFolder + "/RAVOBASE.mdb");
        ws.BeginTrans();
        inTrans = true;
        if (letterChanged)
            for (const char* t : kJobIdTables) sub_DBUpdate(db, neu, KindJobId, t, cur);
        const std::string& own = letterChanged ? neu : cur;
        if (name != loadedName)
            for (const auto& [t, k] : kChikumeiTables) sub_DBUpdate(db, name, k, t, own);
        if (kanji != loadedKanji)
            for (const auto& [t, k] : kKanjiTables) sub_DBUpdate(db, kanji, k, t, own);
        if (grade != loadedGrade)
            for (const auto& [t, k] : kToukyuTables) sub_DBUpdate(db, grade, k, t, own);
        ws.CommitTrans();
        inTrans = false;
        db.Close();
        return true;
    } catch (const StatementFailed&) {
    } catch (const std::exception& e) {
        report(e, "fnc_blnJobDataFileUpdata");
    }
    // Nothing half done: the row's statements are rolled back and its folders put back.
    try {
        if (inTrans) ws.Rollback();
    } catch (const std::exception&) {
    }
    try {
        if (db.isOpen()) db.Close();
    } catch (const std::exception&) {
    }
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        try {
            fso.MoveFolder(it->second, it->first);
        } catch (const std::exception&) {
        }
    }
    parkedJobs_ = parkedJobsBefore;
    parkedBackups_ = parkedBackupsBefore;
    return false;
}

void frmJobCatalog::settleAfterFailure() {
    if (!anyCarriedOut_ && parkedJobs_.empty() && parkedBackups_.empty()) return;
    win::FileSystemObject fso;
    const std::string root = backupRoot();
    // A folder parked for a row that was not carried out goes back when its letter is free.
    for (auto it = parkedJobs_.begin(); it != parkedJobs_.end();) {
        try {
            if (!fso.FolderExists(Common::AppDir + *it)) {
                fso.MoveFolder(Common::AppDir + *it + "_WORK", Common::AppDir + *it);
                it = parkedJobs_.erase(it);
                continue;
            }
        } catch (const std::exception&) {
        }
        ++it;
    }
    for (auto it = parkedBackups_.begin(); it != parkedBackups_.end();) {
        try {
            if (!fso.FolderExists(root + *it)) {
                fso.MoveFolder(root + *it + "_WORK", root + *it);
                it = parkedBackups_.erase(it);
                continue;
            }
        } catch (const std::exception&) {
        }
        ++it;
    }
    // The job list as the folders now stand: rows carried out hold their new values, the
    // others their loaded ones; a job still parked is not listed under a letter it lost.
    try {
        std::vector<std::string> lines;
        for (int r = 1; r <= JobRows; ++r) {
            const std::string id = grdJobIds.TextMatrix(r, ColCurId);
            if (id.empty() || (changed(r) && parkedJobs_.count(id))) continue;
            lines.push_back(id + "," + grdJobIds.TextMatrix(r, ColLoadChikumei) + "," +
                            grdJobIds.TextMatrix(r, ColLoadKanji) + "," + grdJobIds.TextMatrix(r, ColLoadToukyu));
        }
        writeJobList(lines);
    } catch (const std::exception& e) {
        report(e, "fnc_blnJobDataFileUpdata");
    }
}

}  // namespace masters
