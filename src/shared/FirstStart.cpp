#include "shared/FirstStart.h"
#include "vb/FileCalls.h"
#include "vb/Utf8Path.h"

#include "shared/BackupFolder.h"
#include "shared/CrashPoint.h"
#include "shared/JobTables.h"
#include "shared/Journal.h"
#include "shared/KeptNotice.h"

#include "dao/Dao.h"
#include "dao/Hold.h"
#include "schema/Rows.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <filesystem>
#include <memory>

namespace Common {

namespace {

std::vector<StatementFailure>* g_failures = nullptr;

void runPassingOver(dao::Database& db, const std::string& sql, const dao::Params& params, const std::string& shown) {
    try {
        db.Execute(sql, params);
    } catch (const std::exception& e) {
        if (g_failures) g_failures->push_back({numberedError(e), shown});
    }
}

std::string textOf(const vb::Variant& v) { return v.isNull() ? std::string("Null") : vb::CStr(v); }

// A job letter names a folder inside the program folder, nothing else.
void requireJobFolderName(const std::string& jobId) {
    if (jobId.empty() || jobId == "." || jobId == ".." || jobId.find_first_of("/\\:") != std::string::npos)
        vb::raise(5, "Invalid job id '" + jobId + "'");
}

// The first of base + suffix, base + suffix + "2", … that names nothing.
std::string freeName(const std::string& base, const std::string& suffix) {
    for (int i = 1;; ++i) {
        const std::string name = base + suffix + (i == 1 ? std::string() : std::to_string(i));
        if (!pathExists(name)) return name;
    }
}

// What the operator is told when a start undoes or finishes a first start that a process left
// part-way (the split is then either not made, and made again by this start, or complete).
constexpr const char* SplitUndoneText = "初回起動の処理は完了しませんでした。処理前のデータに戻しました。";
constexpr const char* SplitFinishedText = "中断していた初回起動の処理を完了させました。";

}  // namespace

std::string numberedError(const std::exception& e) {
    return std::to_string(vb::errorNumber(e)) + "：" + vb::errorDescription(e);
}

long jobCount(const std::string& dbPath) {
    try {
        dao::Workspace ws;
        dao::Database db = ws.OpenDatabase(dbPath);
        const std::string count = "SELECT COUNT(*) AS n FROM " + std::string(schema::JobDataRow::table);
        dao::Recordset rs = db.OpenRecordset(count, dao::dbOpenSnapshot);
        const long n = vb::CLng(rs["n"].Value());
        rs.Close();
        db.Close();
        return n;
    } catch (const std::exception&) {
        return -1;
    }
}

void clearMaster(const std::string& masterPath) {
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db = ws.OpenDatabase(masterPath);
    try {
        dao::Transaction tx;  // rolled back on any failure before the commit
        for (const char* table : MasterTables)
            runPassingOver(db, std::string("DELETE FROM ") + table + " ", {}, std::string("DELETE FROM ") + table + " ");
        tx.commit();
    } catch (...) {
        db.Close();
        throw;
    }
    db.Close();
}

std::vector<StatementFailure> runFirstStart(const std::string& appDir) {
    std::vector<StatementFailure> failures;
    g_failures = &failures;
    struct Reset {
        ~Reset() { g_failures = nullptr; }
    } reset;

    const std::string master = appDir + "RAVOBASE.mdb";
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);

    // Like every change of the program folder, the split begins with what a process left there.
    recoverBeforeChange(appDir, nullptr);

    // A_ExePath of the master names this program folder.
    {
        dao::Database db = ws.OpenDatabase(master);
        using AE = schema::A_ExePathRow;
        const schema::Columns<AE> paths;
        dao::Recordset rs = db.OpenRecordset(std::string(AE::table), dao::dbOpenDynaset);
        const std::string exePath = appDir + "RAVOEXPORT.exe";
        if (rs.IsEOF()) {
            db.Execute(paths.insertInto(), {vb::Variant(exePath), vb::Variant(appDir)});
        } else {
            const vb::Variant dir = rs[schema::columnName<AE>(AE::Exe_Dir)].Value();
            if (dir.isNull() || vb::CStr(dir) != appDir)
                db.Execute(paths.updateSet(), {vb::Variant(exePath), vb::Variant(appDir)});
        }
        rs.Close();
        db.Close();
    }
    RAVO_CRASH_POINT("A_ExePath written");

    // Another program's saves into the master are held off from before it is read until it is
    // emptied: a save made in between would be in no job and gone from the master.
    dao::DatabaseHold masterHold(master);
    masterHold.holdSaves();

    // The backup copy of the master, unless an older copy holds more jobs (a master that an
    // earlier start emptied must not replace the only full copy).
    const std::string bak = master + ".BAK";
    if (!pathExists(bak) || jobCount(bak) <= jobCount(master)) {
        copyDatabaseAtomically(master, bak);
        RAVO_CRASH_POINT("backup copy written");
    }

    // The jobs of the master, at most ten, and the job list as it will be written.
    std::vector<std::string> jobs;
    std::string list;
    {
        dao::Database db = ws.OpenDatabase(master);
        using JD = schema::JobDataRow;
        static const schema::Columns<JD> line{JD::JobId, JD::地区名, JD::地区名漢字, JD::Tokyu};
        dao::Recordset rs = db.OpenRecordset(line.selectFrom(), dao::dbOpenDynaset);
        JD row;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            if (jobs.size() == 10) vb::raise(9);
            line.read(rs, row);
            const vb::Variant& id = row[JD::JobId];
            jobs.push_back(id.isNull() ? std::string() : vb::CStr(id));
            list += vb::toSjis(textOf(id) + "," + textOf(row[JD::地区名]) + "," + textOf(row[JD::地区名漢字]) + "," +
                               vb::Trim(textOf(row[JD::Tokyu]))) +
                    "\r\n";
        }
        rs.Close();
        db.Close();
    }
    for (const std::string& j : jobs) requireJobFolderName(j);


    // Everything is built beside the live files first.
    Journal journal(appDir + FirstStartJournalFile);
    journal.notice = SplitUndoneText;
    journal.finishedNotice = SplitFinishedText;
    const std::string emptied = appDir + "RAVOBASE.mdb.split";
    const std::string templ = appDir + "RAVOBASE.mdb.template";
    const std::string cleared = appDir + "RAVOBASE.mdb.cleared";  // the master as it is left
    struct Target {
        std::string letter, folder, staged;  // staged: the new folder, or the new database in an existing folder
        bool newFolder;
    };
    std::vector<Target> targets;
    for (const std::string& j : jobs) {
        const std::string folder = appDir + j;
        if (pathExists(folder)) {
            removeAll(folder + "/RAVOBASE.mdb.new");
            targets.push_back({j, folder, folder + "/RAVOBASE.mdb.new", false});
        } else {
            targets.push_back({j, folder, freeName(folder, "_NEW"), true});
        }
    }
    for (const std::string& p : {emptied, templ, cleared})
        for (const char* side : {"", "-wal", "-shm", ".copying"}) journal.staged.push_back(p + side);
    for (const Target& t : targets) {
        journal.staged.push_back(t.staged);
        if (!t.newFolder)
            for (const char* side : {"-wal", "-shm"}) journal.staged.push_back(t.staged + side);
    }
    journal.save();
    RAVO_CRASH_POINT("split prepared");

    try {
        // The master with the job tables emptied: the start of every job's database.
        for (const std::string& p : {emptied, templ, cleared}) removeAll(p);
        dao::copyDatabaseFile(master, emptied);
        {
            dao::Database db = ws.OpenDatabase(emptied);
            {
                dao::Transaction tx;  // rolled back on any failure before the commit
                for (const char* table : JobTables)
                    runPassingOver(db, std::string("DELETE FROM ") + table, {}, std::string("DELETE FROM ") + table + " ");
                tx.commit();
            }
            db.Close();
        }
        dao::DBEngine::CompactDatabase(emptied, templ);
        removeAll(emptied);
        RAVO_CRASH_POINT("template made");

        for (const Target& t : targets) {
            std::string db = t.staged;
            if (t.newFolder) {
                std::filesystem::create_directories(vb::utf8Path(t.staged));
                vb::shareWithFolder(vb::utf8Path(t.staged));
                for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"}) {
                    const std::string s = t.staged + "/" + sub;
                    std::filesystem::create_directory(vb::utf8Path(s));
                    vb::shareWithFolder(vb::utf8Path(s));
                }
                db = t.staged + "/RAVOBASE.mdb";
            }
            dao::copyDatabaseFile(templ, db);
            dao::Database jobDb = ws.OpenDatabase(db);
            jobDb.Attach(master, "ravo_master");
            {
                dao::Transaction tx;  // rolled back on any failure before the commit
                // The job's own rows and the rows of no job, as deleting every other job's rows
                // ("WHERE NOT JobId = …", which keeps a Null JobId) would leave them.
                for (const char* table : JobTables)
                    runPassingOver(jobDb,
                                   std::string("INSERT INTO ") + table + " SELECT * FROM ravo_master." + table +
                                       " WHERE JobId = ? OR JobId IS NULL",
                                   {vb::Variant(t.letter)},
                                   std::string("DELETE FROM ") + table + " WHERE NOT JobId = '" + t.letter + "'");
                tx.commit();
            }
            jobDb.Detach("ravo_master");
            jobDb.Close();
            RAVO_CRASH_POINT("job database built");
        }

        // Putting it in place: folders and databases, the job list, then the emptied master.
        for (const Target& t : targets) {
            if (t.newFolder) {
                journal.ops.push_back({JournalOp::Move, t.staged, t.folder});
                continue;
            }
            const std::string live = t.folder + "/RAVOBASE.mdb";
            if (!pathExists(live)) {
                journal.ops.push_back({JournalOp::Move, t.staged, live});
                continue;
            }
            // A database left from an earlier start keeps its file: the new content is written
            // into it through the engine (a copy of the old content kept for an undo).
            JournalOp op{JournalOp::ReplaceDatabase, live, t.staged, freeName(live, ".old")};
            journal.staged.push_back(op.c);
            journal.cleanup.push_back(op.c);
            for (const char* side : {"", "-wal", "-shm", "-journal"}) journal.cleanup.push_back(t.staged + side);
            journal.ops.push_back(op);
        }
        journal.ops.push_back(JournalOp::writeFile(appDir + "JobData.txt", list));
        // The emptied master is built beside it too, and written into it through the engine
        // on the hold, last.
        dao::copyDatabaseFile(master, cleared);
        clearMaster(cleared);
        RAVO_CRASH_POINT("emptied master made");
        journal.ops.push_back({JournalOp::ReplaceDatabase, master, cleared});
        journal.cleanup.push_back(templ);
        // The backup copy's temporary that an older release wrote under a fixed name.
        for (const char* side : {"", "-wal", "-shm", "-journal"}) journal.cleanup.push_back(bak + ".copying" + side);
        for (const char* side : {"", "-wal", "-shm", "-journal"}) journal.cleanup.push_back(cleared + side);
    } catch (...) {
        ws.Close();
        journal.undo();
        throw;
    }
    ws.Close();
    // A job database left from an earlier start is replaced only while no other program has
    // it open: what that program saved later would go into a file no longer the job's.
    std::vector<std::string> replaced;
    for (const Target& t : targets)
        if (!t.newFolder) replaced.push_back(t.folder + "/RAVOBASE.mdb");
    std::vector<std::unique_ptr<dao::DatabaseHold>> held;
    try {
        masterHold.holdWhole();
        held = dao::holdWhole(replaced);
    } catch (...) {
        journal.undo();
        throw;
    }
    journal.commit();
    return failures;
}

bool recoverInterruptedChanges(const std::string& appDir, std::vector<std::string>* told) {
    // What earlier recoveries kept and nobody has shown yet is told first.
    if (told) takeKeptNotices(appDir, *told);
    // Steps owed to the backup root first (shared/BackupFolder.h): older than any journal here.
    bool any = false;
    for (const std::string& owed : owedJournals(appDir))
        if (Journal::recover(owed, told)) any = true;
    if (Journal::recover(appDir + FirstStartJournalFile, told)) any = true;
    if (Journal::recover(appDir + CatalogJournalFile, told)) any = true;
    if (Journal::recover(appDir + BackupJournalFile, told)) any = true;
    return any;
}

bool changeRunning(const std::string& appDir) {
    for (const char* file : {FirstStartJournalFile, CatalogJournalFile, BackupJournalFile})
        if (Journal::running(appDir + file)) return true;
    for (const std::string& owed : owedJournals(appDir))
        if (Journal::running(owed)) return true;
    return false;
}

}  // namespace Common
