#include "dao/Hold.h"

#include "dao/Dao.h"
#include "dao/Internal.h"
#include "vb/AtomicFile.h"
#include "vb/Error.h"
#include "vb/Utf8Path.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>

namespace dao {

namespace fs = std::filesystem;

void raiseFileInUse(const std::string& path) { vb::raise(3045, "Could not use '" + path + "'; file already in use."); }

namespace {

// How long a step of the engine waits for another program (a hold's steps, the saves, a copy).
std::atomic<int> busyTime{5000};

// The system's error of the connection's last failed file call (0 without a connection).
int systemErrno(sqlite3* db) { return db ? sqlite3_system_errno(db) : 0; }

// Runs sql on the hold's connection: a lock that another program keeps past the wait is told
// as the file in use, the disk without room as the disk full naming the database, any other
// failure as the engine's.
void run(sqlite3* db, const std::string& path, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    const std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    if (rc == SQLITE_OK) return;
    detail::raiseHoldFailure(sqlite3_extended_errcode(db), systemErrno(db), path, text);
}

// Changes as other connections commit (the engine's data version).
long long dataVersion(sqlite3* db, const std::string& path) {
    sqlite3_stmt* st = nullptr;
    long long v = -1;
    int rc = sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) detail::raiseHoldFailure(sqlite3_extended_errcode(db), systemErrno(db), path, sqlite3_errstr(rc));
    return v;
}

void (*holdStepHook)(const std::string&) = nullptr;

// The holds of this process that have their file whole.
struct WholeHolds {
    std::mutex mutex;
    std::vector<DatabaseHold*> all;
};

WholeHolds& wholeHolds() {
    static WholeHolds h;
    return h;
}

void delistWhole(DatabaseHold* h) {
    WholeHolds& w = wholeHolds();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.all.erase(std::remove(w.all.begin(), w.all.end(), h), w.all.end());
}

bool fileIdOf(const std::string& path, unsigned long long& dev, unsigned long long& ino) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    dev = static_cast<unsigned long long>(st.st_dev);
    ino = static_cast<unsigned long long>(st.st_ino);
    return true;
}

}  // namespace

namespace detail {

void raiseHoldFailure(int rc, int sysErrno, const std::string& path, const std::string& text) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) raiseFileInUse(path);
    if (outOfSpace(rc, sysErrno)) vb::raiseWriteError(ENOSPC, path);
    vb::raise(3000, "Reserved error (" + std::to_string(rc) + "); " + text + ".");
}

void raiseBackupFailure(int rc, int sysErrno, const std::string& written) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) raiseFileInUse(written);
    if (outOfSpace(rc, sysErrno)) vb::raiseWriteError(ENOSPC, written);
    const bool denied = sysErrno == EROFS || sysErrno == EACCES || sysErrno == EPERM;
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || (primary == SQLITE_IOERR && denied))
        vb::raiseWriteError(EACCES, written);
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        vb::raise(3343, "Unrecognized database format '" + written + "'.");
    vb::raise(3000, "Reserved error (" + std::to_string(rc) + "); " + sqlite3_errstr(rc) + ": '" + written + "'.");
}

}  // namespace detail

int busyMilliseconds() { return busyTime.load(std::memory_order_relaxed); }
void setBusyMillisecondsForTests(int milliseconds) { busyTime.store(milliseconds, std::memory_order_relaxed); }

void setHoldStepHookForTests(void (*hook)(const std::string& path)) { holdStepHook = hook; }

DatabaseHold* wholeHoldOf(const std::string& path) {
    unsigned long long dev = 0, ino = 0;
    if (!fileIdOf(path, dev, ino)) return nullptr;
    WholeHolds& w = wholeHolds();
    std::lock_guard<std::mutex> lock(w.mutex);
    for (DatabaseHold* h : w.all)
        if (h->whole() && h->connection() && h->sameFile(dev, ino)) return h;
    return nullptr;
}

DatabaseHold::DatabaseHold(std::string dbPath) : path_(std::move(dbPath)) {
    // A connection this program opened ahead would count as another program.
    closeOpenedAhead();
    std::error_code ec;
    if (!fs::is_regular_file(vb::utf8Path(path_), ec)) vb::raise(3024, "Could not find file '" + path_ + "'.");
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        release();
        vb::raise(3044, "'" + path_ + "' isn't a valid path. Make sure that the path name is spelled correctly and "
                                      "that you are connected to the server on which the file resides.");
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyMilliseconds());
    // The log mode every connection of the engine uses (OpenDatabase sets it too): readers of
    // this program go on beside a hold of the saves.
    sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
}

DatabaseHold::~DatabaseHold() { release(); }

void DatabaseHold::release() noexcept {
    if (!db_) return;
    delistWhole(this);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (whole_) {
        // The engine removes the log files by name when the last connection closes: once the
        // database was put aside under the hold, those names may be the new database's.
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0 || static_cast<unsigned long long>(st.st_dev) != device_ ||
            static_cast<unsigned long long>(st.st_ino) != inode_) {
            int keep = 1;
            sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        }
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
    saves_ = false;
    whole_ = false;
}

void DatabaseHold::holdSaves() {
    if (!db_) raiseFileInUse(path_);
    if (saves_ || whole_) return;
    // A file this program may only read can be read as it is: no save is held off then.
    if (sqlite3_db_readonly(db_, "main") == 1) return;
    try {
        run(db_, path_, "BEGIN IMMEDIATE");
        version_ = dataVersion(db_, path_);
    } catch (...) {
        release();
        throw;
    }
    saves_ = true;
}

void DatabaseHold::holdWhole() {
    if (!db_) raiseFileInUse(path_);
    if (whole_) return;
    try {
        const bool afterSaves = saves_;
        if (saves_) {
            run(db_, path_, "COMMIT");  // nothing was written under it
            saves_ = false;
            if (holdStepHook) holdStepHook(path_);
        }
        // In this mode the connection keeps the lock of the whole file, which it can take only
        // while no other connection has the database open, until it is closed.
        run(db_, path_, "PRAGMA locking_mode = EXCLUSIVE");
        run(db_, path_, "BEGIN EXCLUSIVE");
        if (afterSaves && dataVersion(db_, path_) != version_) raiseFileInUse(path_);
        run(db_, path_, "COMMIT");
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0) raiseFileInUse(path_);
        device_ = static_cast<unsigned long long>(st.st_dev);
        inode_ = static_cast<unsigned long long>(st.st_ino);
    } catch (...) {
        release();
        throw;
    }
    whole_ = true;
    WholeHolds& w = wholeHolds();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.all.push_back(this);
}

void DatabaseHold::writeFrom(const std::string& staged) {
    holdWhole();
    std::error_code ec;
    if (!staged.empty() && !fs::is_regular_file(vb::utf8Path(staged), ec))
        vb::raise(3024, "Could not find file '" + staged + "'.");
    sqlite3* from = nullptr;
    struct CloseFrom {
        sqlite3*& db;
        ~CloseFrom() { sqlite3_close_v2(db); }
    } closeFrom{from};
    // A database in the log mode keeps its page size: what is written into it takes the held
    // database's page size.
    const auto pageSize = [](sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        int size = 0;
        if (sqlite3_prepare_v2(db, "PRAGMA main.page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            size = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return size;
    };
    const int want = pageSize(db_);
    if (staged.empty()) {
        // An empty database (no table), of the held one's page size.
        const std::string sql = "PRAGMA page_size = " + std::to_string(want != 0 ? want : 4096) +
                                "; CREATE TABLE ravo_empty (a); DROP TABLE ravo_empty";
        if (sqlite3_open_v2(":memory:", &from, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            sqlite3_exec(from, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            vb::raise(7, "Out of memory");
    } else if (sqlite3_open_v2(staged.c_str(), &from, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        vb::raise(3044, "'" + staged + "' isn't a valid path. Make sure that the path name is spelled correctly and "
                                       "that you are connected to the server on which the file resides.");
    sqlite3_extended_result_codes(from, 1);
    sqlite3_busy_timeout(from, busyMilliseconds());
    // The staged copy (a file of this process alone) is rewritten with the held database's
    // page size first when the two differ.
    const int have = pageSize(from);
    if (have == 0) vb::raise(3343, "Unrecognized database format '" + staged + "'.");
    if (want != 0 && want != have) {
        const std::string sql = "PRAGMA journal_mode = DELETE; PRAGMA page_size = " + std::to_string(want) + "; VACUUM";
        char* message = nullptr;
        const int rc = sqlite3_exec(from, sql.c_str(), nullptr, nullptr, &message);
        sqlite3_free(message);
        if (rc != SQLITE_OK) detail::raiseBackupFailure(sqlite3_extended_errcode(from), systemErrno(from), staged);
    }
    sqlite3_backup* b = sqlite3_backup_init(db_, "main", from, "main");
    if (!b) detail::raiseBackupFailure(sqlite3_extended_errcode(db_), systemErrno(db_), path_);
    int rc = sqlite3_backup_step(b, -1);
    const int finished = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) rc = finished;
    if (rc != SQLITE_OK && rc != SQLITE_DONE) detail::raiseBackupFailure(rc, systemErrno(db_), path_);
}

DatabaseHold& wholeHold(const std::string& path, std::unique_ptr<DatabaseHold>& own) {
    if (DatabaseHold* held = wholeHoldOf(path)) return *held;
    own = std::make_unique<DatabaseHold>(path);
    own->holdWhole();
    return *own;
}

void replaceDatabaseContent(const std::string& live, const std::string& staged) {
    std::unique_ptr<DatabaseHold> own;
    wholeHold(live, own).writeFrom(staged);
}

std::vector<std::unique_ptr<DatabaseHold>> holdWhole(const std::vector<std::string>& paths) {
    std::vector<std::unique_ptr<DatabaseHold>> held;
    for (const std::string& p : paths) {
        std::error_code ec;
        if (!fs::is_regular_file(vb::utf8Path(p), ec)) continue;
        held.push_back(std::make_unique<DatabaseHold>(p));
        held.back()->holdWhole();
    }
    return held;
}

void DatabaseHold::execute(const char* sql) {
    if (!db_) raiseFileInUse(path_);
    run(db_, path_, sql);
}

}  // namespace dao
