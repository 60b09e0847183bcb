#include "backup/core/Maintenance.h"

#include "dao/Dao.h"
#include "vb/AtomicFile.h"
#include "vb/Error.h"

#include <fstream>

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

// Replaces path with a copy of source through a temporary file that is synced and then
// renamed into place; beforeCommit runs right before the rename.
template <class F>
void replaceWithCopy(const std::string& source, const std::string& path, F beforeCommit) {
    std::ifstream in(source, std::ios::binary);
    if (!in) vb::raise(53, "File not found: " + source);
    vb::AtomicFile out(path);
    std::string buf(1 << 20, '\0');
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const std::streamsize n = in.gcount();
        if (n > 0) out.write(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
    if (in.bad()) vb::raise(57, "Device I/O error: " + source);
    beforeCommit();
    out.commit();
}

void removeDatabaseFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ec);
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
        dao::TableDefs defs = db.TableDefs();
        for (int t = 0; t < defs.Count(); ++t) {
            const std::string name = defs(t).Name();
            if (isSystemTable(name)) continue;
            dao::Recordset count = db.OpenRecordset("SELECT COUNT(*) AS n FROM " + quotedName(name), dao::dbOpenSnapshot);
            const std::int64_t rows = static_cast<std::int64_t>(count.Fields("n").Value().toDouble());
            count.Close();
            if (rows == 0) continue;
            db.Execute("DELETE FROM " + quotedName(name));
            deleted += rows;
            show(caption, "削除件数:" + std::to_string(deleted));
        }
        tx.commit();
        db.Close();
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

bool OptimizeDataBase(const std::string& dbPath, const std::string& appDir, const CaptionSink& caption) {
    show(caption, "データベース最適化中");
    const std::string compacted = appDir + CompactedFile;
    const std::string previous = appDir + PreviousFile;
    removeDatabaseFiles(compacted);
    removeDatabaseFiles(previous);
    bool replaced = false;
    try {
        // A compacted copy left from an earlier run that could not be removed makes the
        // compaction refuse its target, so it can never take the database's place.
        dao::DBEngine::CompactDatabase(dbPath, compacted);
        try {
            dao::copyDatabaseFile(dbPath, previous);
        } catch (const std::exception&) {
        }
        // The compacted copy goes in beside the database, is synced, and takes the
        // database's name by a rename. The database's log was checked in by the
        // compaction; its emptied log files must not be replayed into the new file.
        replaceWithCopy(compacted, dbPath, [&] {
            std::error_code ec;
            fs::remove(dbPath + "-wal", ec);
            fs::remove(dbPath + "-shm", ec);
        });
        replaced = true;
    } catch (const std::exception&) {
        replaced = false;
    }
    show(caption, WindowCaption);
    return replaced;
}

}  // namespace backup
