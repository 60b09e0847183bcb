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

// Job list file, and the name an earlier release wrote it under until the first start had
// finished (no longer written; the first start is journalled instead).
inline constexpr const char* JobListFile = "JobData.txt";
inline constexpr const char* JobListPendingFile = "JobData.txt.new";

// ---- Start-up ----

// The program's entry. False when the program must end now (another copy runs, or the
// start ended it); true when the job selection is shown and the event loop takes over.
bool Main();
// The start's steps that need no window, taken ahead while the application's fonts are still
// being read (main): the instance lock, the finishing of changes and saves that a process
// left part-way, and the job selection's reading of the two ini files and the job list. Main
// and the job selection's load take what was read; without this call they take the same
// steps themselves. Nothing is taken while another copy runs.
void prepareStart();
// The first start (Common::runFirstStart): A_ExePath of the master, its .BAK copy, the
// split, the job list and the emptied master, all or nothing. Reports statements passed
// over; ends the program after a failure.
void sub_SetupFirstRun();
// Splits one job-list line at its commas into gstrCsvField.
void gsub_strReadCsvFile(const std::string& line);

// The main frame's text of a trapped error: its number, "：" and its description.
std::string numberedError(const std::exception& e);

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
