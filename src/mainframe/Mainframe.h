#pragma once
// The main frame RAVOHOME: its module state and procedures. The program starts in Main:
// one copy only, the first-start split of the master database into one database per job,
// then the job selection (frmJobSelect), which opens the main menu (frmMainFrm).
//
// The program folder is Common::AppDir and the database the main frame works on is
// Common::DbPath: the master after start-up, the chosen job's database after selection.

#include "dao/Dao.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace mainframe {

// ---- Module state ----

// Fields of the last job-list line split by gsub_strReadCsvFile:
// 0 JobId, 1 地区名, 2 地区名漢字, 3 Tokyu.
extern std::array<std::string, 4> gstrCsvField;
// The chosen job, set by the job selection.
extern std::string gstrJobId;
extern std::int16_t gintTokyu;
extern std::string gstrChikumei;
extern std::string gstrChikumeiKanji;
// The database object shared by the start-up procedures and the column upgrade.
extern dao::Database SharedDb;
// Name under which the program guards against a second copy of itself.
extern std::string InstanceName;
// Set once the program has been ended (only observable where the end action returns).
extern bool ProgramEnded;

// Tables whose rows of other jobs are deleted from each job's copy of the master.
extern const std::array<const char*, 34> JobTables;
// Tables emptied in the master after the split.
extern const std::array<const char*, 57> MasterTables;

// Job list file and the name it is written under until the first start has finished.
inline constexpr const char* JobListFile = "JobData.txt";
inline constexpr const char* JobListPendingFile = "JobData.txt.new";

// ---- Start-up ----

// The program's entry. False when the program must end now (another copy runs, or the
// start ended it); true when the job selection is shown and the event loop takes over.
bool Main();
// The first start: A_ExePath of the master, its .BAK copy, the split, the emptied master.
// Ends the program after a failure.
void sub_SetupFirstRun();
// Writes the job list and creates each job's folder and database from the master.
void sub_JobDbSplit();
// Deletes from tableName of SharedDb the rows of every job but jobId (all rows when jobId
// is empty). Reports a failing statement and returns.
void sub_JobRowsDelete(const std::string& jobId, const std::string& tableName);
// Empties the tables of MasterTables in the master, all together or not at all.
void sub_MasterClear();
// Splits one job-list line at its commas into gstrCsvField.
void gsub_strReadCsvFile(const std::string& line);

// The main frame's text of a trapped error: its number, "：" and its description.
std::string numberedError(const std::exception& e);

// Brings the columns of the job database at Common::DbPath up to date. Errors pass.
void sub_TableUpgrade();

// ---- Leaving ----

// Copies the program folder's map_data over the current job's map_data (files of the same
// name replaced, others kept). A failure is shown titled `title`; nothing else happens.
void sub_MapDataBack(const std::string& title);

// Ends the program (through Common::EndProgram). The final action can be replaced by
// tests: when it returns, the procedure that ended the program returns as well.
void setProgramEnd(std::function<void()> end);

// ---- Hooks for the forms that open from here ----

// Shows the job catalogue (set by the catalogue); the selection form has been unloaded.
// Without it the catalogue button does nothing.
extern std::function<void()> ShowJobCatalog;
// Shows the comment masters form (set by that form); the menu has been hidden and is
// shown again by that form. Without it the comment button does nothing.
extern std::function<void()> ShowCommentMasters;

// Puts the module state back to its start (also the end action, the hooks and the forms).
void resetForTests();

}  // namespace mainframe
