#pragma once
// A written-down change that spans folders, databases and files, so that a change killed
// part-way is finished or undone by the next start.
//
// A change first prepares everything it can beside the live files (staged copies under
// names of their own), with the journal in state Prepare listing what it staged: a start
// that finds it there removes the staged things and the live state is as before. Then the
// journal takes state Commit with the list of operations that put the staged things in
// place; each operation can be repeated and undone, and the journal records how many are
// done. A start that finds Commit carries out the rest; a failure while carrying them out
// undoes the done ones in reverse order (state Undo, which a start also finishes). After
// the last operation the cleanup list (the replaced old things) is removed and the
// journal goes. Files written in place meanwhile (a backup's chosen file) are listed too: a
// writer killed part-way leaves its temporary beside them, which either end removes.
//
// Every step records the state it replaces, so that an undo puts back exactly what was there:
// a file written records its old bytes or that there was none (JournalOp::writeFile), an ini
// key its old value or that there was none (JournalOp::writeIni). A journal holding such a step
// without its old state is refused by save().
//
// The journal is hot only when its owner has gone. The process that writes a journal holds an
// exclusive lock on the file beside it (path + ".lock", win::FileLock) from its first save()
// until the journal is removed, or until the last Journal object of that path in the process
// goes (a failed change whose journal stays lets go then, and the next start recovers it). The
// system lets the lock go when the process ends in any way. recover() acts on a journal only
// when it can take that lock (or this process already holds it); a journal whose owner is alive
// is left alone and reported as running. Within one process every Journal object of a path
// shares the one lock. A recovery only looks at the lock until it has found a journal to act on,
// and running() asks without taking anything: a change taking the lock at that moment is never
// refused for them (win::FileLock's looks).
//
// A journal names its files relative to its own program folder (the folder it lies in) or to
// that folder's backup root (its parent's "VandrelBackUp"), and resolves them against the
// folder it is found in: a change stopped in a folder reached by another path (a link, another
// mount point, a folder renamed or carried to another PC) is finished or undone there all the
// same. Only the temporaries swept beside a file chosen outside the folder (a backup's file)
// are named as they are. A step whose file is not where the journal says stops the recovery
// (JournalStop, naming the file): nothing is recorded done or undone that was not, and the
// journal stays. A journal that names a file outside its folder is never acted on; nor is one
// of an earlier release (its paths written whole) whose folder is not the one it lies in: its
// words give the folder's earlier name, under which a start carries it out.
//
// The backup root is found by its place, but acted on only as the change's own (its mark there,
// its identity recorded), and the steps a recovery cannot carry out in the backup root beside
// it stay owed to the change's own backup root: shared/BackupFolder.h holds those rules. A step
// in the backup root whose names are not as the journal's progress leaves them (a parked name
// missing) ends the recovery of the root, named, rather than counting as done or never made:
// before each such step the journal records that it is begun, so that a step whose progress
// was not yet written is told apart.
//
// A journal is read only as a regular file of a sane size (Common::readChangeFile,
// BackupFolder.h): a FIFO, a device, a link to one or a file too large stops the recovery in
// words naming it, never waits. It is read whole and strictly (Journal::read): its head first,
// only the lines its version writes, each single one once, every number decimal digits alone and
// within its range (a count of done steps no more than the steps), "end" last. A journal that is
// not so is damaged: refused in words naming it, the line and what is wrong, with nothing acted
// on and the journal kept for the office (damagedJournalText).

#include "vb/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win {
class FileLock;
}

namespace Common {

// Why a recovery stops without acting further: a file that a step needs is missing, or the
// journal records a folder other than its own. The words name the file and the journal; the
// journal stays as it is for a start that finds the file.
class JournalStop : public vb::Error {
public:
    using vb::Error::Error;
};

struct JournalOp {
    enum Kind {
        Move,        // rename a (file or folder) to b
        RemoveFile,  // remove the file a when it exists (stale database side files)
        WriteFile,   // replace the file a with the bytes b (old content c, none when !hasOld)
        WriteIni,    // key c of section b in the ini file a becomes d (old value e, none when !hasOld)
        ClearMaster, // empty the master's tables (the database a) in one transaction; last
        // write the database file b into the live database a through the engine, on a
        // connection that holds a whole (dao::replaceDatabaseContent): a stays the same file.
        // With c, a copy of a's content is first taken into c (through the engine) and written
        // back into a when undone; without c the step cannot be undone and must come last.
        // An empty b writes an empty database (a job that goes: see DatabaseHold::writeFrom).
        ReplaceDatabase,
        // Empty the live database a through the engine on a connection that holds it whole, a
        // copy of its content first taken into c (through the engine); undone by writing c back.
        // It tells from the database whether it ran: one that holds no table is not copied
        // again (a repeated step keeps the copy of the content it emptied).
        EmptyDatabase,
        // Write the database file b into the live database a through the engine, on a
        // connection that holds a whole, when a holds no table (an EmptyDatabase step before it
        // emptied it); undone by emptying a again. A database that holds tables has been
        // filled already and is left as it is. Always after an EmptyDatabase step of a.
        FillDatabase,
    };
    Kind kind = Move;
    std::string a, b, c, d, e;
    bool hasOld = false;
    // Whether the state a WriteFile or WriteIni step replaces was recorded (hasOld then tells
    // whether there was one). Set by writeFile and writeIni; save() refuses such a step without it.
    bool oldRecorded = false;

    // The step that replaces the file at path with bytes: the file's bytes as they are now are
    // recorded for its undo, or that there is no such file (undone by removing the file, and only
    // while it still holds what the step wrote).
    static JournalOp writeFile(const std::string& path, std::string bytes);
    // The step that sets key in section of the ini file to value: the key's value as it is now
    // is recorded for its undo, or that it has none (undone by removing the key).
    static JournalOp writeIni(const std::string& iniFile, const std::string& section, const std::string& key,
                              const std::string& value);
};

// An undo needs no free space: the room its steps write anew (a database's content written back,
// a file's old bytes) is taken when the change is committed, under a file of its own beside the
// journal (reservePath), and given back before anything is undone; and where the disk has no
// room for a new copy of the journal, the progress (state and count of done operations, written
// at fixed widths) is written over the journal in place. So a change that meets a full disk is
// undone there and then, and a start never finishes one whose undo was begun. Whatever a start
// finishes or undoes of a change with words for it (notice, finishedNotice) it tells.
class Journal {
public:
    enum class State { Prepare, Commit, Undo };

    // What recoverIfHot found.
    enum class Recovery {
        None,     // no journal
        Done,     // a journal whose owner had gone: finished or undone
        Running,  // a journal whose owner is alive (another process): left alone
    };

    explicit Journal(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    State state = State::Prepare;
    std::size_t done = 0;
    std::vector<std::string> staged;   // removed when the change is undone, with the side files
                                       // ("-wal", "-shm", "-journal") of a staged database
    std::vector<JournalOp> ops;        // carried out in order once committed
    std::vector<std::string> cleanup;  // removed once every operation is done
    // Databases that go once every operation is done, before the cleanup list: each is removed
    // only while this process holds it whole (a hold of this process, or one taken for it), then
    // its side files. One that another program has open stays where it is (emptied), and a
    // cleanup folder that holds it keeps it.
    std::vector<std::string> drop;
    // A start that finds the change committed with fewer than `point` operations done undoes
    // it instead of finishing it (0: always finished). Set where finishing would write staged
    // content that another program's save since the stop has made older than the live data.
    std::size_t point = 0;
    // What the operator is told when a recovery undoes the change (a restore or a deleting
    // backup that did not complete); empty for a change that tells nothing.
    std::string notice;
    // What the operator is told when a recovery finishes the change (empty: nothing).
    std::string finishedNotice;
    // Files written in place by write-then-rename while the journal stands: the temporaries
    // beside them of writers no longer running go when the change is finished or undone.
    std::vector<std::string> sweep;
    // Set by a change that tells its own end only after commit() returns (a restore, a deleting
    // backup): its finished notice is kept beside the journal before the journal goes
    // (Common::keepNotice), so that a process killed before it has told its end leaves the words
    // for the next start; Common::dropOwnNotices takes them back once it has told them itself.
    bool keepsFinishedNotice = false;

    // Writes the journal (replacing the file as a whole), taking the journal's lock first when
    // this process does not hold it yet. A journal is never written over one this process did
    // not write: before its first write a change passes recoverBeforeChange on the journal's
    // folder (and on its own journal), so that a journal a process left there is finished or
    // undone first (what that means for the operator kept for takeToldBySave). Raises 3045 (in
    // words naming the change) when another live process holds it or another journal of the
    // folder (a change of its own is running), the write error naming the journal when the lock
    // file cannot be made there, and 5 when a step lacks the state it replaces.
    void save();
    // The journal at path, or nothing when there is none.
    static std::optional<Journal> load(const std::string& path);
    // The journal of bytes as if read from path (its paths resolved against path's folders),
    // without touching anything: load() after reading the file. A journal that is not whole, or
    // holds a line its version does not write, a number that is not whole digits in its range, or
    // a value that cannot be read, is refused as damaged (JournalStop, damagedJournalText); so are
    // paths that are not its folder's (see above).
    static Journal read(const std::string& path, const std::string& bytes);
    // The journal as save() writes it.
    std::string text() const;

    // Records state Commit and carries out the operations. On a failure the done ones
    // are undone and the error is thrown on.
    void commit();
    // Carries out the operations from `done` on, then the cleanup, and removes the journal.
    void finish();
    // Undoes the done operations in reverse order, removes what was staged and the journal.
    void undo();

    // Finishes (Commit) or undoes (Prepare, Undo) a change left by a process that ended
    // part-way. A journal whose owner is still alive is left alone (Running). Errors are thrown.
    // When it undoes a change that has a notice, the notice is added to told; when it finishes
    // one that has a finished notice, that one. The words are kept beside the journal before it
    // goes (Common::keepNotice) and held by this process until shown (Common::showTold); words
    // kept already by a recovery killed before the journal went, and held now (taken from the
    // folder by this process, or by another live one), are their holder's to tell: not added.
    static Recovery recoverIfHot(const std::string& path, std::vector<std::string>* told = nullptr);
    // recoverIfHot, true when it finished or undid a change (false: none, or one running).
    static bool recover(const std::string& path, std::vector<std::string>* told = nullptr);
    // Whether another live process holds the journal at path: its change is running.
    static bool running(const std::string& path);
    // What the first save() of a change found left and finished or undid (see save()), for the
    // caller to tell; taken once.
    static std::vector<std::string> takeToldBySave();
    // The file that holds the room an undo of the journal's change may need, taken when the
    // change is committed (listed among its staged and cleanup entries).
    static std::string reservePath(const std::string& journalPath) { return journalPath + ".reserve"; }
    // The lock file beside a journal.
    static std::string lockPath(const std::string& journalPath) { return journalPath + ".lock"; }
    // The words of an owed journal waiting for its backup folder (Common::owedWaitingQuestion),
    // from its recorded progress.
    std::string waitingQuestion() const;

private:
    void apply(const JournalOp& op) const;
    // Raises JournalStop when nothing is found at path (or no folder to hold it, for
    // requireFolder): the step cannot be carried out nor told done.
    void requireFound(const std::string& path) const;
    void requireFolder(const std::string& path) const;
    void revert(const JournalOp& op) const;
    void revertIfRan(const JournalOp& op) const;
    void removeStaged() const;
    void sweepTemporaries() const;
    void removeJournal();
    void takeLock();
    // What a change does before its journal's first write (recoverBeforeChange, and its own
    // journal's path when it is not one of the folder's).
    void enter();
    // save() for a change of the state or of the count of done operations only: where the disk
    // has no room for the journal's new copy, both are written over the file in place.
    void saveProgress();
    bool writeProgressInPlace() const;
    std::string path_;
    // The words kept beside the journal as it goes (Common::keepNotice): a recovery's, or the
    // change's own finished notice (keepOwn_); what keeping them did.
    std::string keep_;
    bool keepOwn_ = false;
    bool heldAlready_ = false;
    bool readBack_ = false;  // read from the disk by load()
    bool namesBackupRoot_ = false;  // a step of it lies in the backup root (load())
    // The backup root as the change's own (see above): the id of its mark ("" none), whether
    // this object holds the mark (made it, or found it held by this journal), the step in the
    // root last begun (its index + 1; 0 none; LeftAlone once the root is left to itself), and
    // what a recovery that leaves the root tells.
    static constexpr std::size_t LeftAlone = 9999999999;
    bool earlierRelease_ = false;  // read from a journal of an earlier release (no mark)
    bool recordedBeforeMade_ = false;  // read in state Prepare: its last done step may not have run
    std::string backupMark_;
    std::string backupRootId_;  // the backup root's identity when the mark was made ("" not recorded)
    // An owed journal (BackupFolder.h): the name of the journal its steps came from, in its folder.
    std::string holderName_;
    bool owed() const { return !holderName_.empty(); }
    bool markHeld_ = false;
    std::size_t backupStep_ = 0;
    std::string backupWords_;
    bool inBackup(const std::string& path) const;
    bool inBackup(const JournalOp& op) const;
    bool namesBackup() const;
    bool leavesBackup() const { return backupStep_ == LeftAlone; }
    std::string markPath() const;
    void makeMark();
    // Whether the recovery goes on (false: an owed journal not beside its backup root waits).
    bool claimBackup();
    bool backupLeft() const;
    void leaveBackup(const std::string& words);
    // Writes what is left to do in the backup root as an owed journal (BackupFolder.h); its path.
    std::string oweBackup() const;
    // A journal of an earlier release: its backup steps are left unless the names tell (BackupFolder.h).
    void checkEarlierBackup();
    std::string backupRoot() const;  // the backup root beside the folder the journal lies in
    // (The journal's dealings with its backup root that BackupFolder.h sets out are defined in
    // BackupFolder.cpp: what is owed, and what a journal of an earlier release may do there.)
    // Whether the names of step i in the backup root are as the progress leaves them: before it
    // runs (forward) or after it ran (backward).
    bool backupStepFits(std::size_t i, bool forward) const;
    // Before a step in the backup root: recorded as begun (false: the root is left alone).
    bool beginBackupStep(std::size_t i, bool forward);
    bool written_ = false;   // written by this object's save()
    std::shared_ptr<win::FileLock> lock_;  // this process's lock of the journal, shared by its objects
};

// The door of every change of the program folder appDir (ending with its separator), passed
// before the change reads or writes anything, as the engine rolls a hot journal back before
// anyone writes: the steps owed to the folder's backup root (BackupFolder.h) first, then every
// journal of the folder (FirstStart.h names them) that a process left is
// finished or undone, what each means for the operator added to told as a start tells it. A
// change that another live process is making refuses this one (3045, in words naming that
// change: runningChangeText), and a recovery that fails refuses it with its error. A journal
// this process holds is its own change's and is left as it is. The notices that earlier
// recoveries kept in the folder and nobody has shown yet (Common::takeKeptNotices) come first.
// Without told, what is to be told is kept for Journal::takeToldBySave.
void recoverBeforeChange(const std::string& appDir, std::vector<std::string>* told);
// The refusal's words for a change running on the journal at journalPath.
std::string runningChangeText(const std::string& journalPath);
// The words of a journal (or owed journal) at journal that cannot be read as one: what is wrong
// and where (its line, 0 for the file as a whole), that nothing was acted on, and what to do.
std::string damagedJournalText(const std::string& journal, std::size_t line, const std::string& what);

// Whether a path relative to a folder (a journal's recorded rest) names something below it: no
// root of its own, no drive, no step out ("..") or in place (".").
bool namesBelowFolder(const std::string& rest);

// Path helpers shared by the core (UTF-8 paths).
bool pathExists(const std::string& path);
void removeAll(const std::string& path) noexcept;
// Renames from to to; raises 76 when from is missing and 58 when to exists, 61 (disk full) or
// 75 (read-only) in the standard texts naming from when the system refuses.
void renamePath(const std::string& from, const std::string& to);
// Removes the database file at path while this process holds it whole (its own hold, or one
// taken for the call), then its side files ("-wal", "-shm", "-journal"). False, leaving it
// as it is, when another program has it open. True when there is none.
bool removeHeldDatabase(const std::string& path);
// Copies a database file to `to` as one complete file, through the engine
// (dao::copyDatabaseFile: written under a temporary name, then renamed into place, stale side
// files of `to` removed).
void copyDatabaseAtomically(const std::string& from, const std::string& to);

}  // namespace Common
