#pragma once
// The first start of the main frame without its windows: the master database of the
// program folder, which arrives holding the rows of all jobs, becomes one folder and one
// database per job, the job list JobData.txt and an emptied master. The recovery of
// interrupted journalled changes here is run at start by the main frame and the backup
// program alike.
//
// The change is journalled (Journal): every job database is built beside the live files
// first, from one copy of the master with the job tables emptied into which each job's rows
// are copied (the master is never copied whole per job). Only then are the folders and
// databases put in place, the job list written and, last, the master emptied. A start
// killed at any point leaves, after the next start's recovery, either the untouched master
// (and no job list, so the next start splits again) or the complete split.

#include <exception>
#include <string>
#include <vector>

namespace Common {

// Journal file names in the program folder.
inline constexpr const char* FirstStartJournalFile = "RAVOHOME.split.journal";
inline constexpr const char* CatalogJournalFile = "RAVOHOME.catalog.journal";
// The backup program's journal of a restore or of a backup that deletes the job.
inline constexpr const char* BackupJournalFile = "RAVOSAFE.journal";

// A statement that failed and was passed over (the split and the emptying of the master
// report them and go on): the error as "number：description" and the statement's text.
struct StatementFailure {
    std::string error;
    std::string statement;
};

// The error of a trapped exception as the main frame shows it: "number：description".
std::string numberedError(const std::exception& e);

// Runs the first start on the program folder appDir (ending with the separator): A_ExePath
// of the master, its .BAK copy (never replacing a copy that holds more jobs than the
// master), the split, the job list and the emptied master. Statements passed over are
// returned. A failure undoes everything but A_ExePath and the .BAK copy and is thrown.
std::vector<StatementFailure> runFirstStart(const std::string& appDir);

// Empties the master's tables in one transaction (statements that fail are passed over
// and collected for the running first start).
void clearMaster(const std::string& masterPath);

// Finishes or undoes a first start, a catalogue update, or a restore or backup of the
// backup program, that a process left part-way, after the steps owed to the backup root
// (shared/BackupFolder.h); one that another live process is making is left alone. What each
// change finished or undone means for the operator is added to told, in that order, after the
// words earlier recoveries kept and nobody has shown yet; the caller shows
// them with Common::showTold (shared/KeptNotice.h), which lets each go once shown. True when there
// was a change. Errors are thrown.
bool recoverInterruptedChanges(const std::string& appDir, std::vector<std::string>* told = nullptr);

// Whether another live process is making one of those changes now.
bool changeRunning(const std::string& appDir);

// The number of jobs (rows of JobData) in a database file; -1 when it cannot be read.
long jobCount(const std::string& dbPath);

}  // namespace Common
