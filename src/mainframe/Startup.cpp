// Start of the main frame: one copy only, and the first start, which splits the master
// database into one folder and database per job and empties the master.

#include "Forms.h"
#include "Mainframe.h"

#include "shared/Common.h"
#include "ui/Prompter.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"
#include "win/FileSystemObject.h"
#include "win/Path.h"
#include "win/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

const std::array<const char*, 34> JobTables = {
    "ComJigyoBangoMst",        "ComKansokushameiMst",     "ComRosenBangoMst",
    "ComShiyouHyoushakuMeiMst", "ComShiyouKIkaimeiMst",   "DaenHoseiChiHyouData",
    "EditData",                "EditTextData",            "HendokansokuboData",
    "HensaKansokuDet",         "HensaKansokuFoot",        "HensaKansokuHead",
    "HensaZensenDet",          "HensaZensenFoot",         "HyousekiNo",
    "KansokuData",             "KansokuHead",             "KansokuKikan",
    "KansokuSeikaData",        "KansokuSeikaDataDaen",    "KansokuSeikaDataHend",
    "KansokuSeikaDataHKSNB",   "KansokuSeikaDataSeihyou", "KansokuSeikaDataTanrosen",
    "Knsb_MinValue",           "Rireki",                  "Shubodata",
    "SokuhouRenzokuHendouGraph", "wSeidoKanri",           "wSeikahyouHyousi",
    "wSeikahyouUra",           "wShuboHyousi",            "wSokuhouBessi",
    "ZenkaiData",
};

const std::array<const char*, 57> MasterTables = {
    "ArgTable",           "ComJigyoBangoMst",        "ComKansokushameiMst",     "ComRosenBangoMst",
    "ComShiyouHyoushakuMeiMst", "ComShiyouKIkaimeiMst", "DaenHoseiChiHyouData", "DaenHoseiChiHyouRpt",
    "DaneHoseiChiHyouCap", "EditData",               "EditTextData",            "HendHoseiChiHyouDataRpt",
    "HendKnsbGraph",      "HendKnsbRpt",             "HendokansokuboData",      "HensaKansokuDet",
    "HensaKansokuDetRpt", "HensaKansokuFoot",        "HensaKansokuFootRpt",     "HensaKansokuHead",
    "HensaKansokuHeadRpt", "HensaZensenDet",         "HensaZensenDetRpt",       "HensaZensenFoot",
    "HensaZensenFootRpt", "HyousekiNo",              "JobData",                 "KansokuData",
    "KansokuHead",        "KansokuKikan",            "KansokuSeikaData",        "KansokuSeikaDataDaen",
    "KansokuSeikaDataHend", "KansokuSeikaDataHKSNB", "KansokuSeikaDataSeihyou", "KansokuSeikaDataTanrosen",
    "Knsb_MinValue",      "Rireki",                  "RirekiData",              "RirekiHead",
    "SeikaHendKnsbRpt",   "SeikahyouData",           "SeikahyouFoot",           "SeikahyouHead",
    "SeikahyouHendData",  "SeikahyouHendFoot",       "SeikahyouHendHead",       "Shubodata",
    "ShuboDataPrint",     "SokuhoHead",              "SokuhoHendouData",        "SokuhouGraph",
    "SokuhouRenzokuHendouGraph", "TBL_MEMORI",       "ZenkaiData",              "ZenkaiHendouryouMemori",
    "ZenkaiHyoukouMemori",
};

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

std::string textOf(const vb::Variant& v) { return v.isNull() ? std::string("Null") : vb::CStr(v); }

// A job letter names a folder inside the program folder, nothing else.
void requireJobFolderName(const std::string& jobId) {
    if (jobId.empty() || jobId == "." || jobId == ".." || jobId.find_first_of("/\\:") != std::string::npos)
        vb::raise(5, "Invalid job id '" + jobId + "'");
}

void removeFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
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
    Common::setProgramEnd([] { programEnd(); });
}

bool Main() {
    if (!g_guard) g_guard = std::make_unique<win::SingleInstance>(InstanceName);
    if (g_guard->alreadyRunning()) {
        g_guard.reset();
        return false;
    }
    // Every end of the program (also the one that a started program asks for) comes here.
    Common::setProgramEnd([] { programEnd(); });

    Common::AppDir = Common::ProgramFolder() + "/";
    win::FileSystemObject fso;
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
    const std::string pending = Common::AppDir + JobListPendingFile;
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

        dao::Workspace& ws = dao::DBEngine::Workspaces(0);
        {
            dao::Database db = ws.OpenDatabase(master);
            dao::Recordset rs = db.OpenRecordset("A_ExePath", dao::dbOpenDynaset);
            const std::string exePath = Common::AppDir + "RAVOEXPORT.exe";
            if (rs.IsEOF()) {
                db.Execute("INSERT INTO A_ExePath VALUES(?, ?)", exePath, Common::AppDir);
            } else {
                const vb::Variant dir = rs["Exe_Dir"].Value();
                if (dir.isNull() || vb::CStr(dir).empty() || vb::CStr(dir) != Common::AppDir)
                    db.Execute("UPDATE A_ExePath SET Exe_Path = ?, Exe_Dir = ?", exePath, Common::AppDir);
            }
            rs.Close();
            db.Close();
            ws.Close();
        }

        dao::copyDatabaseFile(master, master + ".BAK");

        // The job list goes in place only once the master has been emptied: a start that
        // fails before leaves no list, so the next start splits the master again.
        sub_JobDbSplit();
        sub_MasterClear();
        std::filesystem::rename(std::filesystem::path(std::u8string(pending.begin(), pending.end())),
                                std::filesystem::path(std::u8string(Common::AppDir.begin(), Common::AppDir.end())) /
                                    JobListFile);

        forms::frmSyorityu->Unload();
        forms::frmJobSelect->Show();
    } catch (const std::exception&) {
        try {
            if (SharedDb.isOpen()) SharedDb.Close();
            dao::DBEngine::Workspaces(0).Close();
        } catch (...) {
            // Ending anyway; the message below is what the operator needs.
        }
        removeFile(pending);
        if (forms::frmSyorityu.exists()) forms::frmSyorityu->Unload();
        ui::MsgBox("開始時にエラーが発生しました。プログラムを終了します。", ui::vbOKOnly, "Ravotext");
        Common::EndProgram();
    }
}

void sub_JobDbSplit() {
    win::FileSystemObject fso;
    const std::string master = masterPath();
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    SharedDb = ws.OpenDatabase(master);

    std::vector<std::string> jobs;
    {
        vb::TextFile out;
        out.openOutput(Common::AppDir + JobListPendingFile);
        dao::Recordset rs = SharedDb.OpenRecordset("SELECT JobId, 地区名, 地区名漢字, Tokyu FROM JobData", dao::dbOpenDynaset);
        while (!rs.IsEOF()) {
            // Ten jobs at most, A to J.
            if (jobs.size() == 10) vb::raise(9);
            const vb::Variant id = rs["JobId"].Value();
            jobs.push_back(id.isNull() ? std::string() : vb::CStr(id));
            out.print(textOf(id) + "," + textOf(rs["地区名"].Value()) + "," + textOf(rs["地区名漢字"].Value()) + "," +
                      vb::Trim(textOf(rs["Tokyu"].Value())));
            rs.MoveNext();
        }
        rs.Close();
        SharedDb.Close();
        out.close();
    }

    for (const std::string& letter : jobs) {
        requireJobFolderName(letter);
        const std::string folder = Common::AppDir + letter;
        if (!fso.FolderExists(folder)) {
            fso.CreateFolder(folder);
            for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"})
                fso.CreateFolder(folder + "/" + sub);
        }
        const std::string jobDb = folder + "/RAVOBASE.mdb";
        dao::copyDatabaseFile(master, jobDb);
        SharedDb = ws.OpenDatabase(jobDb);
        for (const char* table : JobTables) sub_JobRowsDelete(letter, table);
        SharedDb.Close();
    }
    ws.Close();
}

void sub_JobRowsDelete(const std::string& jobId, const std::string& tableName) {
    std::string sql = "DELETE FROM " + tableName + " ";
    std::string shown = sql;
    dao::Params params;
    if (!jobId.empty()) {
        sql += "WHERE NOT JobId = ?";
        shown += "WHERE NOT JobId = '" + jobId + "'";
        params.emplace_back(jobId);
    }
    try {
        SharedDb.Execute(sql, params);
    } catch (const std::exception& e) {
        ui::MsgBox(numberedError(e));
        ui::MsgBox(shown);
    }
}

void sub_MasterClear() {
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    SharedDb = ws.OpenDatabase(masterPath());
    // All tables are emptied together: a master left half emptied would be split again by
    // the next start with rows missing.
    ws.BeginTrans();
    try {
        for (const char* table : MasterTables) sub_JobRowsDelete("", table);
        ws.CommitTrans();
    } catch (...) {
        if (ws.transactionLevel() > 0) ws.Rollback();
        throw;
    }
    SharedDb.Close();
    ws.Close();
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

std::string numberedError(const std::exception& e) {
    return std::to_string(vb::errorNumber(e)) + "：" + vb::errorDescription(e);
}

}  // namespace mainframe
