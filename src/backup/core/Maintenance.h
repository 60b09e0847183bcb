#pragma once
// Clearing and compaction of a whole job database.

#include "backup/core/Notice.h"
#include "dao/Hold.h"

#include <cstdint>
#include <functional>
#include <string>

namespace backup {

// Work files of the compaction, in the program folder: the compacted copy and a copy
// of the database as it was before. Both go when the compaction that made them is done; a run
// killed while it holds them has written them down in its journal (see OptimizeDataBase), and
// they go with it at the next start.
inline constexpr const char* CompactedFile = "BkrstNEW.MDB";
inline constexpr const char* PreviousFile = "Bkrst.MDB";

// The engine's own tables ("MSys…"), which neither a dump nor a clearing touches.
inline bool isSystemTable(const std::string& name) { return name.rfind("MSys", 0) == 0; }

// Deletes every row of every table except the engine's tables named "MSys…", all in
// one transaction. The caption shows "削除" and then "削除件数:" with the rows deleted
// so far, and ends as the window caption. A failure deletes nothing, shows the error's
// description (critical icon, title "ClearDataBase") and gives false.
bool ClearDataBase(const std::string& dbPath, const CaptionSink& caption = {}, const NoticeSink& notices = {});

// The hold of a database against other programs (dao/Hold.h), as the backup's runs use it.
using dao::DatabaseHold;
using dao::holdWhole;

// Compacts the database file. Nothing may replace a database that another program holds: the
// database is first taken whole (DatabaseHold::holdWhole), and a database that another program
// has open is left as it is. Under the hold a compacted copy is written to appDir +
// BkrstNEW.MDB, the database is copied to appDir + Bkrst.MDB, and the compacted copy's pages
// then replace the database's in one transaction of the engine (a kill leaves the old or the
// new database, whole). Only a copy compacted in this run ever replaces the database. The work
// copies are held by the compaction's lock (vb::CompactionLockFile) from before they are made
// until the end, when they are removed: while another program's compaction holds it, this one
// does nothing (and removes nothing).
// Nothing is reported; false when the database was not replaced.
//
// workCopiesTaken, when given, is called once the compaction holds the lock and before it
// removes or makes the work copies: the run writes them down in its journal there (and only
// there: before, they are another run's), so that the next start's recovery of a run killed
// from then on removes them. Every compaction of the programs runs under its run's journal,
// so a journal left hot has no compaction running beside it. When it fails, the compaction
// does nothing (false).
bool OptimizeDataBase(const std::string& dbPath, const std::string& appDir, const CaptionSink& caption = {},
                      const std::function<void()>& workCopiesTaken = {});
// The same under a hold the caller keeps (taken whole here when it is not yet).
bool OptimizeDataBase(DatabaseHold& hold, const std::string& appDir, const CaptionSink& caption = {},
                      const std::function<void()>& workCopiesTaken = {});

}  // namespace backup
