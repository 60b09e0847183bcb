#include "backup/core/Maintenance.h"

#include "dao/Dao.h"
#include "shared/CrashPoint.h"
#include "vb/Error.h"
#include "vb/TempSweep.h"
#include "win/FileLock.h"

#include <sqlite3.h>

#include <filesystem>

namespace backup {

namespace fs = std::filesystem;

namespace {

std::string quotedName(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

void removeDatabaseFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

}  // namespace

bool ClearDataBase(const std::string& dbPath, const CaptionSink& caption, const NoticeSink& notices) {
    show(caption, "削除");
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db;
    try {
        db = ws.OpenDatabase(dbPath);
        dao::Transaction tx;  // rolled back on any failure before the commit
        std::int64_t deleted = 0;
        CountCaption deletedShown(caption, "削除件数:");
        dao::TableDefs defs = db.TableDefs();
        for (int t = 0; t < defs.Count(); ++t) {
            const std::string name = defs(t).Name();
            if (isSystemTable(name)) continue;
            // The engine counts the rows it deletes as it goes through the table's pages: the
            // table is not read a second time for a count first.
            db.Execute("DELETE FROM " + quotedName(name));
            const std::int64_t rows = db.RecordsAffected();
            if (rows == 0) continue;
            deleted += rows;
            deletedShown.count(deleted);
        }
        tx.commit();
        db.Close();
        deletedShown.finish(deleted);
    } catch (const std::exception& e) {
        try {
            if (db.isOpen()) db.Close();
        } catch (const std::exception&) {
        }
        tell(notices, {vb::errorDescription(e), "ClearDataBase", Icon::Critical});
        show(caption, WindowCaption);
        return false;
    }
    show(caption, WindowCaption);
    return true;
}

bool OptimizeDataBase(const std::string& dbPath, const std::string& appDir, const CaptionSink& caption,
                      const std::function<void()>& workCopiesTaken) {
    try {
        DatabaseHold hold(dbPath);
        return OptimizeDataBase(hold, appDir, caption, workCopiesTaken);
    } catch (const std::exception&) {
        show(caption, "データベース最適化中");
        show(caption, WindowCaption);
        return false;
    }
}

bool OptimizeDataBase(DatabaseHold& hold, const std::string& appDir, const CaptionSink& caption,
                      const std::function<void()>& workCopiesTaken) {
    show(caption, "データベース最適化中");
    const std::string& dbPath = hold.path();
    const std::string compacted = appDir + CompactedFile;
    const std::string previous = appDir + PreviousFile;
    // The work copies are this compaction's while it holds the compaction's lock: a start's
    // sweep leaves them alone, and a compaction of another program on the same folder is
    // refused (its database stays as it is) rather than removing them.
    win::FileLock own(appDir + vb::CompactionLockFile);
    if (!own.held()) {
        show(caption, WindowCaption);
        return false;
    }
    // The run writes the work copies down (its journal) before they are touched.
    if (workCopiesTaken) {
        try {
            workCopiesTaken();
        } catch (const std::exception&) {
            show(caption, WindowCaption);
            return false;
        }
    }
    removeDatabaseFiles(compacted);
    removeDatabaseFiles(previous);
    bool replaced = false;
    try {
        // Another program that has the database open keeps it as it is: what it saves later
        // would go into a file that is no longer the database.
        hold.holdWhole();
        sqlite3* db = hold.connection();
        // A compacted copy left from an earlier run that could not be removed makes the
        // compaction refuse its target, so it can never take the database's place.
        std::error_code ec;
        if (fs::exists(compacted, ec)) vb::raise(3204, "Database already exists.");
        hold.execute("PRAGMA wal_checkpoint(TRUNCATE)");
#ifdef RAVO_CRASH_POINTS
        // The crash test stops the run once while the compacted copy is being written.
        struct Watch {
            std::string journal;
            bool stopped = false;
        } watch{compacted + "-journal"};
        sqlite3_progress_handler(
            db, 16,
            [](void* arg) -> int {
                auto* w = static_cast<Watch*>(arg);
                std::error_code e;
                if (!w->stopped && fs::exists(w->journal, e)) {
                    w->stopped = true;
                    RAVO_CRASH_POINT("compaction: compacted copy being written");
                }
                return 0;
            },
            &watch);
#endif
        {
            sqlite3_stmt* st = nullptr;
            int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_bind_text(st, 1, compacted.c_str(), -1, SQLITE_TRANSIENT);
            if (rc == SQLITE_OK) rc = sqlite3_step(st);
            sqlite3_finalize(st);
#ifdef RAVO_CRASH_POINTS
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
#endif
            if (rc != SQLITE_DONE) {
                removeDatabaseFiles(compacted);
                vb::raise(3000, "Reserved error (" + std::to_string(rc) + "); " + sqlite3_errstr(rc) + ".");
            }
        }
        RAVO_CRASH_POINT("compaction: compacted copy written");
        // The copy of the database as it was is read through the hold's connection: a plain
        // read of the file would drop the hold's locks when it closed it.
        try {
            dao::copyDatabaseFile(dbPath, previous);
        } catch (const std::exception&) {
        }
        RAVO_CRASH_POINT("compaction: database copied");
        // The compacted copy's pages take the database's place in one transaction of the
        // engine, written through the log and then back into the file, which shrinks.
        hold.writeFrom(compacted);
        replaced = true;
        RAVO_CRASH_POINT("compaction: compacted copy in place");
        hold.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
    // The work copies are this compaction's (it removed any earlier ones under its lock before it
    // made them): whole copies of the job, they go once it is done rather than stay in the
    // program folder.
    removeDatabaseFiles(compacted);
    removeDatabaseFiles(previous);
    show(caption, WindowCaption);
    return replaced;
}

}  // namespace backup
