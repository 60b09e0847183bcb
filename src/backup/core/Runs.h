#pragma once
// The backup run and the restore run of RAVOSAFE, without widgets.
//
// Every step is done in the program, in order, and checked; nothing goes through a shell.
//
// Each run first finishes or undoes a change on the program folder that a stopped process left
// (a first start, a catalogue change, a run of this program), as a start does, and only then
// looks for the job folder; a change another live process is making stops the run, its journal
// named as a file in use.
//
// A backup dumps the job database to DB.txt in the job folder, compacts the database and
// writes the chosen file: an LHA archive of the job folder without its database file (or
// of the dump alone) with the flag file NewBackupSysFlg.txt naming the job, or the bare
// dump (".txt"). The archive is written under a temporary name beside the chosen file and
// renamed into place, then read back and compared with its sources. Only then, when the
// user asked for it, is the job removed: the job folder and its line of JobData.txt go in
// one journalled change.
//
// A restore first builds the restored state beside the live one (the archive unpacked into
// a work folder, the dump reloaded into a copy of the database), checks it, and only then
// puts it in place through one journalled change, so that a restore that fails at any step,
// or a process killed at any step, leaves the job as it was or wholly restored. The chosen
// file is only read. What is put in place is checked first: a dump must be whole and as its
// writer writes it (version 4.0, every row one value for each column name, of exactly the
// lengths given), hold every table and no table the database lacks; the staged database it was
// reloaded into must then hold every row and value of the dump as the dump holds them. Each
// database an archive of the old format brings, its master too, must open, answer the engine's
// quick check with "ok", and, once brought up to date by the upgrades a program runs when it
// opens a job (columns an earlier release lacked), hold this version's tables with this
// version's columns. A live database is never renamed over: the staged one's content is written
// into it through the engine, on a connection that holds it whole. Every live database the
// change fills is first emptied (its content kept for an undo), before anything else moves: a
// start that finds the change stopped before that point undoes it, keeping what programs saved
// since the stop, and says the restore did not complete; past it, no program can have saved
// into the emptied databases, and the start finishes it. A deleting backup's point is the move
// of the job folder aside. The job list's old bytes are kept in the journal. Stale log
// and journal files beside a staged copy are removed before it is made, under the run's own
// journal. A backup writes its work files (the dump, the flag file) under its journal, so that
// the next start removes what a killed run left; a run refused before its journal stands (another
// run holds it) removes nothing.

#include "backup/core/Notice.h"

#include <functional>
#include <string>
#include <vector>

namespace backup {

// Journal of the runs' changes, in the program folder; recoverInterrupted finishes or undoes it.
inline constexpr const char* RunJournalFile = "RAVOSAFE.journal";
inline constexpr const char* FlagFile = "NewBackupSysFlg.txt";
inline constexpr const char* DumpFile = "DB.txt";
inline constexpr const char* JobListFile = "JobData.txt";
inline constexpr const char* EndMarkerFile = "MENUEND.TMP";

// A question with OK and Cancel; true for OK. An empty sink answers Cancel.
using QuestionSink = std::function<bool(const Message&)>;

// A job letter that names a job folder: one of "A" to "J".
bool isJobLetter(const std::string& jobId);

// The backup file's name with its extension: a name whose last four characters, in lower
// case, are ".lzh" or ".txt" stays; else the extension of the file name is replaced by
// ".lzh", or ".lzh" is appended when the file name has none.
std::string withBackupExtension(const std::string& path);
// Whether a backup or restore file is a bare text dump (".txt"; as written, for a restore).
bool isTextBackupName(const std::string& path);  // any case: ".txt", ".TXT"
bool isTextRestoreName(const std::string& path); // lower case only

struct BackupRequest {
    std::string appDir;   // the program folder, ending with the separator
    std::string jobId;    // the current job
    std::string dest;     // the chosen backup file (caption of lblPath2)
    std::string saveTime; // the clock's text, into the dump's header
    std::string comment;  // txtComent
    bool editDataOnly = false;  // chkEditDataOnly
    bool clearAfter = false;    // ChkDatabaseClear1
};

struct RunOutcome {
    bool ran = false;        // the run was started (a file was chosen)
    bool ok = false;         // it completed
    bool endProgram = false; // the program ends now (MENUEND.TMP has been written)
    std::string dest;        // the file written (backup) or read (restore)
};

// The backup run of the button "開始" on the backup tab. Messages go to notices (the
// program's title); the caption shows the services' progress.
RunOutcome backupRun(const BackupRequest& request, const NoticeSink& notices, const CaptionSink& caption = {});

struct RestoreRequest {
    std::string appDir;  // the program folder, ending with the separator
    std::string jobId;   // the current job
    std::string source;  // the chosen restore file (caption of lblPath3)
};

struct RestoreOutcome : RunOutcome {
    int kind = -1;         // 0 text dump, 1 archive of this job, 2 archive of the old format
    std::string comment;   // the comment of the reloaded dump (lblComment)
};

// The restore run of the button "開始" on the restore tab. The question about an archive of
// the old format goes to ask.
RestoreOutcome restoreRun(const RestoreRequest& request, const QuestionSink& ask, const NoticeSink& notices,
                          const CaptionSink& caption = {});

// Finishes or undoes a run that a process left part-way. True when there was one; a run that
// another live process is making is left alone (false). What the undo of a restore or of a
// deleting backup means for the operator is added to told. Errors are thrown.
bool recoverInterrupted(const std::string& appDir, std::vector<std::string>* told = nullptr);

}  // namespace backup
