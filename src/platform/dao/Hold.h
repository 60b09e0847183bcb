#pragma once
// Holding a database file against every other program while it is worked on or replaced,
// through a connection of its own. Each step waits up to the engine's busy time (5 s) for
// another program and raises 3045 ("'…' は既に使用中のため、使用できませんでした。", naming
// the file) when that program still holds it; the database is then unchanged.
//
//   dao::DatabaseHold hold(path);
//   hold.holdSaves();   // another program's save ends first; none comes after
//   ... read the database through the engine ...
//   hold.holdWhole();   // no other program has it open from here on
//   ... put another file in its place ...
//                       // released when destroyed

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace dao {

// Raises 3045 for path ("Could not use '…'; file already in use.").
[[noreturn]] void raiseFileInUse(const std::string& path);

// The hold of one database file; released when destroyed.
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
    // The hold's connection (for work done under the hold).
    sqlite3* connection() const { return db_; }
    // Runs sql on the hold's connection; a lock another program keeps past the wait raises
    // as the file in use, any other failure as the engine's error.
    void execute(const char* sql);
    // Writes the database file `staged` into the held database, page by page through the
    // engine's backup interface on the hold's connection, in one transaction: every other
    // connection sees the old database or the new one, never a third file, and the held file
    // stays the same file (no rename, no delete). Takes the database whole first when it is
    // not yet (raising 3045 when another program has it open). A failure leaves the held
    // database as it was; the disk full is told naming the held file. An empty `staged` writes
    // an empty database (no table): a job that goes keeps no rows for a program that opened it
    // meanwhile to save into.
    void writeFrom(const std::string& staged);

    // Whether the hold has the file of this device and inode whole.
    bool sameFile(unsigned long long device, unsigned long long inode) const {
        return whole_ && device_ == device && inode_ == inode;
    }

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

// The hold of this process that has the file at path whole (the same file however it is
// named), or nullptr. While it stands, this process reads, copies and replaces the file only
// through that hold's connection (copyDatabaseFile and replaceDatabaseContent find it here):
// a second connection of this process could not read it, and a plain open and close of the
// file would drop the hold's locks.
DatabaseHold* wholeHoldOf(const std::string& path);

// The hold of this process that has the file at path whole, or else one taken whole into
// `own` for the caller's step (3045 when another program has it open).
DatabaseHold& wholeHold(const std::string& path, std::unique_ptr<DatabaseHold>& own);

// Replaces the content of the live database file `live` with that of the database file
// `staged`, through DatabaseHold::writeFrom: on the hold of this process that has `live`
// whole, or else on a hold taken whole for the call (3045 when another program has it open).
// `staged` is left as it was (it may be removed afterwards).
void replaceDatabaseContent(const std::string& live, const std::string& staged);

// For tests: called with the file's path by holdWhole after a hold of the saves, at the moment
// between letting the saves go and taking the file whole (another program's save can come in
// there); nullptr for none.
void setHoldStepHookForTests(void (*hook)(const std::string& path));

// How long a step of the engine waits for a lock another program holds before it reports
// the file in use or locked: 5 s. For tests only (the crash-test builds' subjects), the wait
// can be shortened; a hold then still reports "in use" in the same words.
int busyMilliseconds();
void setBusyMillisecondsForTests(int milliseconds);

// Takes every existing database of paths whole (DatabaseHold::holdWhole), for a change that
// replaces them; raises as holdWhole does, holding none then.
std::vector<std::unique_ptr<DatabaseHold>> holdWhole(const std::vector<std::string>& paths);

}  // namespace dao
