#pragma once
// Clearing and compaction of a whole job database.

#include "backup/core/Notice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace backup {

// Work files of the compaction, in the program folder: the compacted copy and a copy
// of the database as it was before. Both stay until the next compaction.
inline constexpr const char* CompactedFile = "BkrstNEW.MDB";
inline constexpr const char* PreviousFile = "Bkrst.MDB";

// The engine's own tables ("MSys…"), which neither a dump nor a clearing touches.
inline bool isSystemTable(const std::string& name) { return name.rfind("MSys", 0) == 0; }

// Deletes every row of every table except the engine's tables named "MSys…", all in
// one transaction. The caption shows "削除" and then "削除件数:" with the rows deleted
// so far, and ends as the window caption. A failure deletes nothing, shows the error's
// description (critical icon, title "ClearDataBase") and gives false.
bool ClearDataBase(const std::string& dbPath, const CaptionSink& caption = {}, const NoticeSink& notices = {});

// Holds a job database against every other program while the backup works on it, through a
// connection of its own; released when destroyed. Each step waits up to the engine's busy time
// (5 s) for another program and raises 3045 ("… は既に使用中のため、使用できませんでした。",
// naming the file) when that program still holds the file; the database is then unchanged.
class DatabaseHold {
public:
    // Raises when the file is missing or no database.
    explicit DatabaseHold(std::string dbPath);
    ~DatabaseHold();
    DatabaseHold(const DatabaseHold&) = delete;
    DatabaseHold& operator=(const DatabaseHold&) = delete;

    // Lets another program's save in progress end, then keeps every other program from saving
    // (reads go on). What is read from here on is all the database holds.
    void holdSaves();
    // Takes the database whole: no other program may have it open, from now until the hold
    // ends. After holdSaves, a save another program made in between raises too (what was read
    // under holdSaves lacks it). On a failure the hold lets go of everything.
    void holdWhole();
    bool whole() const { return whole_; }
    const std::string& path() const { return path_; }
    // The hold's connection (for the compaction, which works through it).
    sqlite3* connection() const { return db_; }

private:
    void release() noexcept;
    std::string path_;
    sqlite3* db_ = nullptr;
    bool saves_ = false;
    bool whole_ = false;
    long long version_ = 0;
    // The file taken whole (device and inode): when another file has taken its name by the
    // time the hold ends, the hold's end leaves every file of that name alone.
    unsigned long long device_ = 0, inode_ = 0;
};

// Takes every existing database of paths whole (DatabaseHold::holdWhole), for a change that
// replaces them; raises as holdWhole does, holding none then.
std::vector<std::unique_ptr<DatabaseHold>> holdWhole(const std::vector<std::string>& paths);

// Compacts the database file. Nothing may replace a database that another program holds: the
// database is first taken whole (DatabaseHold::holdWhole), and a database that another program
// has open is left as it is. Under the hold a compacted copy is written to appDir +
// BkrstNEW.MDB, the database is copied to appDir + Bkrst.MDB, and the compacted copy's pages
// then replace the database's in one transaction of the engine (a kill leaves the old or the
// new database, whole). Only a copy compacted in this run ever replaces the database.
// Nothing is reported; false when the database was not replaced.
bool OptimizeDataBase(const std::string& dbPath, const std::string& appDir, const CaptionSink& caption = {});
// The same under a hold the caller keeps (taken whole here when it is not yet).
bool OptimizeDataBase(DatabaseHold& hold, const std::string& appDir, const CaptionSink& caption = {});

}  // namespace backup
