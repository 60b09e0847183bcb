// DBEngine, Workspace, Database and TableDefs over one SQLite connection per database.

#include "dao/Internal.h"
#include "dao/Hold.h"
#include "vb/AtomicFile.h"
#include "vb/FileCalls.h"
#include "vb/TempSweep.h"
#include "vb/Utf8Path.h"
#include "vb/Memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace dao::detail {

// ---- connection -----------------------------------------------------------

namespace {

// The connections of this process, so that a wait for the write lock can tell a lock
// held by the program itself (on another connection of the same thread) from one held
// by another program.
struct Registry {
    std::mutex mutex;
    std::vector<Connection*> all;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::uint64_t thisThread() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }

// The file's device and inode: the same file however it is named; empty when there is none.
std::string fileKeyOf(const std::string& path) {
    struct stat sb {};
    if (::stat(path.c_str(), &sb) != 0) return {};
    return std::to_string(sb.st_dev) + ":" + std::to_string(sb.st_ino);
}

void enlist(Connection* c) {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.all.push_back(c);
}

void delist(Connection* c) {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.all.erase(std::remove(r.all.begin(), r.all.end(), c), r.all.end());
}

// Another connection of this thread to the same file that holds its write lock.
Connection* ownWriter(const Connection& c) {
    if (c.fileKey.empty()) return nullptr;
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (Connection* o : r.all)
        if (o != &c && o->thread == c.thread && o->fileKey == c.fileKey &&
            sqlite3_txn_state(o->db, "main") == SQLITE_TXN_WRITE)
            return o;
    return nullptr;
}

// Gives up a write lock that a transaction took when it began and has written nothing
// with: its empty transaction is committed, and its levels are applied again at the
// connection's next use. False when the lock is in use.
bool giveUpUnusedWriteLock(Connection& c) {
    if (!c.writeLockUnused()) return false;
    if (sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    c.writeLock = false;
    c.applied = 0;
    return true;
}

// The busy handler: waits up to the busy time (5 s, busyMilliseconds) for a lock another program holds. A
// write lock held by another connection of this thread is never given back while this
// one waits: it is taken over when that connection has written nothing with it, and
// otherwise the statement fails at once ("currently locked").
int waitForLock(void* arg, int count) {
    auto* c = static_cast<Connection*>(arg);
    if (Connection* own = ownWriter(*c)) return giveUpUnusedWriteLock(*own) ? 1 : 0;
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (count == 0) c->busySince = now;
    const milliseconds busyTime(busyMilliseconds());
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const auto waited = duration_cast<milliseconds>(now - c->busySince);
    if (waited >= busyTime) return 0;
    const int n = static_cast<int>(sizeof delays / sizeof delays[0]);
    const milliseconds step(delays[count < n ? count : n - 1]);
    std::this_thread::sleep_for(std::min(step, busyTime - waited));
    return 1;
}

}  // namespace

Connection::~Connection() {
    delist(this);
    clearCache();
    collect();
    if (db) sqlite3_close_v2(db);
}

bool Connection::writeLockUnused() const {
    return writeLock && !executedSinceLock && sqlite3_total_changes64(db) == changesAtLock;
}

void Connection::clearCache() {
    for (auto& [sql, st] : cache) retired.push_back(st);
    cache.clear();
    for (auto& [key, plan] : plans) retired.push_back(plan->st);
    plans.clear();
    ++generation;
}

void Connection::collect() {
    for (auto* st : retired) sqlite3_finalize(st);
    retired.clear();
}

void Connection::dropPlan(const std::string& key) {
    if (auto it = plans.find(key); it != plans.end()) {
        retired.push_back(it->second->st);
        plans.erase(it);
    }
}

void Connection::findWalIndex() {
    walIndexTried_ = true;
    // Only a database in WAL mode has a log index; asking for one otherwise would make it.
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        wal = mode && iequals(mode, "wal");
    }
    sqlite3_finalize(st);
    if (!wal) return;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return;
    // The first region of the log index (32 KiB pages) starts with its header; a
    // commit by any connection, in any process, rewrites it.
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) == SQLITE_OK && region)
        walIndex_ = static_cast<const volatile std::uint64_t*>(region);
}

unsigned Connection::outsideVersion() {
    if (!walIndexTried_) findWalIndex();
    std::uint64_t now[kHeaderWords];
    if (walIndex_) {
        std::uint64_t differs = 0;
        for (size_t i = 0; i < kHeaderWords; ++i) {
            now[i] = walIndex_[i];
            differs |= now[i] ^ header_[i];
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (headerKnown_ && differs == 0) return version_;
    }
    sqlite3_stmt* st = prepare("PRAGMA data_version");
    StmtGuard g(st);
    if (sqlite3_step(st) == SQLITE_ROW) {
        version_ = static_cast<unsigned>(sqlite3_column_int64(st, 0));
        if (walIndex_) {
            std::memcpy(header_, now, sizeof now);
            headerKnown_ = true;
        }
    }
    return version_;
}

sqlite3_stmt* Connection::prepare(const std::string& sql) {
    if (auto it = cache.find(sql); it != cache.end()) return it->second;
    if (cache.size() >= 256) clearCache();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT, &st,
                                &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        raiseSqlite(db, rc, sql);
    }
    if (!st) raise(3129, "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.");
    // A second statement after the first is refused: one statement per call.
    for (const char* p = tail; p && *p; ++p) {
        if (*p == ';' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') continue;
        sqlite3_finalize(st);
        raise(3142, "Characters found after end of SQL statement.");
    }
    cache.emplace(sql, st);
    return st;
}

void Connection::exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) raiseSqlite(db, rc, sql);
}

namespace {
std::atomic<ConnectionHook>& connectionHook() {
    static std::atomic<ConnectionHook> hook{nullptr};
    return hook;
}
}  // namespace

void setConnectionHookForTests(ConnectionHook hook) { connectionHook().store(hook); }

namespace {
// The system's error number for a database that could not be opened for writing: the file
// was opened read-only, or its folder (where the log files are made) cannot be written.
// SQLite's own number is of little use there: it tells the last fallback it tried.
int writeDenied(const std::string& path, sqlite3* db, int sysErr) {
    if (db && sqlite3_db_readonly(db, "main") == 1) return EACCES;
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) dir = ".";
    if (::access(dir.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) return errno;
    return sysErr;
}
}  // namespace

std::unique_ptr<Connection> openConnection(const std::string& path, bool create) {
    // Recordsets free their many row blocks together: keep that memory for the next one.
    vb::keepFreedMemoryForReuse();
    std::error_code ec;
    if (!create && !fs::is_regular_file(path, ec)) raise(3024, "Could not find file '" + path + "'.");
    if (create && fs::exists(path, ec)) raise(3204, "Database already exists.");
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int ext = db ? sqlite3_extended_errcode(db) : rc;
        const int sysErr = writeDenied(path, nullptr, db ? sqlite3_system_errno(db) : 0);
        sqlite3_close_v2(db);
        raiseFileProblem(path, ext, sysErr);
        if (!create) raise(3024, "Could not find file '" + path + "'.");
        raise(3044, "'" + path + "' isn't a valid path. Make sure that the path name is spelled correctly and "
                                 "that you are connected to the server on which the file resides.");
    }
    auto conn = std::make_unique<Connection>(db);
    sqlite3_extended_result_codes(db, 1);
    {
        conn->fileKey = fileKeyOf(path);
        conn->thread = thisThread();
        enlist(conn.get());
    }
    sqlite3_busy_handler(db, waitForLock, conn.get());
    try {
        // Reading the header checks that the file is a database at all.
        conn->exec("PRAGMA journal_mode = WAL");
        conn->exec("PRAGMA synchronous = NORMAL");
        conn->exec("PRAGMA foreign_keys = OFF");
        conn->exec("PRAGMA case_sensitive_like = OFF");
        // Room for the pages a large save changes (a job's 100,000 field-book lines), so
        // that a transaction does not write pages out to the log before it commits: up
        // to 8,192 changed pages (32 MB) stay in memory. Pages only read are kept to the
        // default cache size and reused, so that reading a large table does not take
        // fresh memory for each of its pages (which costs more than reading them).
        conn->exec("PRAGMA cache_spill = 8192");
        if (create) {
            conn->exec("PRAGMA user_version = 1");
            // A new database is open to the folder's other users as the folder is (its log and
            // log index, made later, take its mode).
            for (const char* side : {"", "-wal", "-shm"}) vb::shareWithFolder(vb::utf8Path(path + side));
        }
    } catch (const vb::Error&) {
        // A file that is no database is told as such; a full disk, a folder that cannot be
        // written (the log files are made beside the database) or a lock by their cause.
        const int ext = sqlite3_extended_errcode(db);
        const int sysErr = writeDenied(path, db, sqlite3_system_errno(db));
        conn.reset();
        if (create) fs::remove(path, ec);
        if ((ext & 0xff) != SQLITE_NOTADB && (ext & 0xff) != SQLITE_CORRUPT) raiseFileProblem(path, ext, sysErr);
        raise(3343, "Unrecognized database format '" + path + "'.");
    }
    registerFunctions(db);
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* e = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            conn->utf8 = e && iequals(e, "UTF-8");
        }
        sqlite3_finalize(st);
    }
    if (auto hook = connectionHook().load()) hook(db);
    return conn;
}

namespace {

// The database that openAhead opens while the program starts.
struct OpenedAhead {
    std::mutex mutex;
    std::thread worker;
    std::unique_ptr<Connection> conn;
    bool pending = false;
    std::thread closer;  // closes the connection once its database is closed
    OpenedAhead() { registry(); }  // outlives it: the connection delists itself when closed
    ~OpenedAhead() {
        if (worker.joinable()) worker.join();
        if (closer.joinable()) closer.join();
    }
};

OpenedAhead& openedAhead() {
    static OpenedAhead a;
    return a;
}

// The connection opened ahead, when it is to the file at `path` (the same file, however it is
// named): it is this thread's from now on. A connection to another file stays for a later open.
std::unique_ptr<Connection> takeOpenedAhead(const std::string& path) {
    OpenedAhead& a = openedAhead();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (!a.pending) return nullptr;
    if (a.worker.joinable()) a.worker.join();
    if (!a.conn) {
        a.pending = false;  // the open failed: the caller's own open tells why
        return nullptr;
    }
    const std::string key = fileKeyOf(path);
    if (key.empty() || a.conn->fileKey != key) return nullptr;
    a.pending = false;
    {
        auto& r = registry();
        std::lock_guard<std::mutex> registered(r.mutex);
        a.conn->thread = thisThread();
    }
    a.conn->openedAhead = true;
    return std::move(a.conn);
}

// Closing a connection frees the schema it read, about as long as reading it took. The start
// form's load closes the job it opened ahead right away: that connection, holding no
// transaction, is closed on the thread it was opened on, while the form goes on.
void closeBehind(std::unique_ptr<Connection> c) {
    OpenedAhead& a = openedAhead();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (a.closer.joinable()) a.closer.join();
    try {
        a.closer = std::thread([c = std::move(c)]() mutable { c.reset(); });
    } catch (const std::system_error&) {
        // No thread to spare: c is closed here as the call returns.
    }
}

}  // namespace

void DatabaseImpl::unusable() const {
    if (!conn || closing) raise(3420, "Object invalid or no longer set.");
    raise(3420, "The database '" + path + "' could not undo a failed transaction and cannot be used any "
                "more. Close it and open it again.");
}

namespace {

std::string savepointName(int level) { return "ravo_t" + std::to_string(level); }

// Begins the outermost transaction level on the connection. It takes the write lock
// before anything is read (BEGIN IMMEDIATE), waiting the busy time for another program's
// write like every write does: a transaction that read first could not wait when it came
// to write, as SQLite refuses the change from reading to writing at once while another
// connection writes. It begins as a plain savepoint where taking the lock first would
// wait on the program itself: another connection of this thread to the file writes (a
// lock it took and has not written with is taken over), or the connection already reads
// (a recordset opened before the transaction). Also on a read-only file and where other
// files are attached.
void beginOutermost(Connection& c) {
    bool lockFirst = sqlite3_db_readonly(c.db, "main") == 0 && sqlite3_get_autocommit(c.db) &&
                     sqlite3_txn_state(c.db, "main") == SQLITE_TXN_NONE && sqlite3_db_name(c.db, 2) == nullptr;
    if (lockFirst)
        if (Connection* own = ownWriter(c)) lockFirst = giveUpUnusedWriteLock(*own);
    if (lockFirst) {
        c.exec("BEGIN IMMEDIATE");
        c.writeLock = true;
        c.changesAtLock = sqlite3_total_changes64(c.db);
        c.executedSinceLock = false;
    }
    try {
        c.exec("SAVEPOINT " + savepointName(1));
    } catch (...) {
        if (c.writeLock) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        c.writeLock = false;
        throw;
    }
    c.applied = 1;
}

}  // namespace

void DatabaseImpl::applyLevels(Connection& con) {
    if (con.applied == 0) beginOutermost(con);
    while (con.applied < savepointDepth) {
        con.exec("SAVEPOINT " + savepointName(con.applied + 1));
        ++con.applied;
    }
}

void DatabaseImpl::close() {
    if (conn && conn->openedAhead && sqlite3_get_autocommit(conn->db)) closeBehind(std::move(conn));
    conn.reset();  // closing the connection undoes a transaction still open on it
    savepointDepth = 0;
    closing = false;
    broken = false;
}

void WorkspaceImpl::prune() {
    databases.erase(std::remove_if(databases.begin(), databases.end(),
                                   [](const std::weak_ptr<DatabaseImpl>& w) {
                                       auto p = w.lock();
                                       return !p || !p->conn;
                                   }),
                    databases.end());
}

// ---- catalogue ------------------------------------------------------------

bool isInternalName(std::string_view name) {
    auto starts = [&](std::string_view p) { return name.size() >= p.size() && iequals(name.substr(0, p.size()), p); };
    return starts("sqlite_") || starts("ravo_");
}

std::vector<std::string> userTables(Connection& c) {
    std::vector<std::string> out;
    sqlite3_stmt* st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name COLLATE NOCASE");
    StmtGuard g(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!isInternalName(n)) out.push_back(std::move(n));
    }
    return out;
}

std::optional<std::string> findTable(Connection& c, std::string_view name) {
    sqlite3_stmt* st = c.prepare("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 "
                                 "COLLATE NOCASE");
    StmtGuard g(st);
    bindValue(st, 1, vb::Variant(std::string(name)));
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
}

std::vector<ColumnInfo> tableColumns(Connection& c, const std::string& table) {
    std::vector<ColumnInfo> out;
    sqlite3_stmt* st = c.prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?1)");
    StmtGuard g(st);
    bindValue(st, 1, vb::Variant(table));
    while (sqlite3_step(st) == SQLITE_ROW) {
        ColumnInfo ci;
        ci.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto* decl = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        ci.decl = decl ? decl : "";
        ci.kind = kindFromDecl(ci.decl);
        if (ci.kind.kind == Kind::Unknown) ci.kind = {Kind::Memo, 0};
        ci.notNull = sqlite3_column_int(st, 2) != 0;
        out.push_back(std::move(ci));
    }
    return out;
}

}  // namespace dao::detail

namespace dao {

using namespace detail;

// ---- Database -------------------------------------------------------------

DatabaseImpl& Database::impl() const {
    if (!impl_ || !impl_->conn || impl_->closing) raise(3420, "Object invalid or no longer set.");
    return *impl_;
}

std::string Database::Name() const { return impl().path; }

bool Database::isOpen() const { return impl_ && impl_->conn && !impl_->closing; }

void Database::Execute(std::string_view sql, const Params& params) { execute(sql, params.data(), params.size()); }

void Database::Execute(std::string_view sql, std::initializer_list<vb::Variant> params) {
    execute(sql, params.begin(), params.size());
}

void Database::execute(std::string_view sql, const vb::Variant* params, size_t given) {
    auto& d = impl();
    d.recordsAffected = 0;
    Connection& c = d.c();
    c.executedSinceLock = true;
    c.collect();
    // A statement run before is known not to be DDL, and its rewrite is kept.
    if (!c.lastExec || c.lastExec->first != sql) {
        auto known = c.execPlans.find(sql);
        if (known == c.execPlans.end()) {
            if (executeDdl(d, sql)) return;
            if (c.execPlans.size() >= 256) {
                c.lastExec = nullptr;
                c.execPlans.clear();
            }
            ExecPlan fresh;
            fresh.text = rewriteStatement(sql, fresh.paramCount);
            known = c.execPlans.emplace(std::string(sql), std::move(fresh)).first;
        }
        c.lastExec = &*known;
    }
    ExecPlan& plan = c.lastExec->second;
    const int count = plan.paramCount;
    if (static_cast<int>(given) < count) raiseTooFewParameters(count - static_cast<int>(given));
    if (static_cast<int>(given) > count) raise(3001, "Invalid argument.");
    // The statement is taken from the connection's cache once for each generation of it.
    if (!plan.st || plan.generation != c.generation) {
        plan.st = nullptr;
        sqlite3_stmt* prepared = c.prepare(plan.text);
        plan.st = prepared;
        plan.generation = c.generation;
    }
    sqlite3_stmt* st = plan.st;
    // Reset when done. Its bindings are left as they are (clearing them costs a pass over
    // them on every row of a save): they point at the caller's values, gone after this
    // returns, but are never read again, as every use of a kept statement binds each of
    // its parameters before it steps (here: the count checked above is the statement's).
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() { sqlite3_reset(st); }
    } reset{st};
    if (sqlite3_stmt_readonly(st) && sqlite3_column_count(st) > 0) raise(3065, "Cannot execute a select query.");
    for (int i = 0; i < count; ++i) bindValue(st, i + 1, params[i], true);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) raiseSqlite(c.db, rc, sql);
    d.recordsAffected = static_cast<long>(sqlite3_changes(c.db));
}

long Database::RecordsAffected() const { return impl().recordsAffected; }

Recordset Database::OpenRecordset(std::string_view source, int type, const Params& params) {
    impl().c().collect();
    return Recordset(openRecordset(impl_, source, type, params));
}

TableDefs Database::TableDefs() const {
    impl();
    return dao::TableDefs(impl_);
}

TableDef Database::TableDefOf(std::string_view name) const {
    // As TableDefs reads the catalogue: on the connection as it is, outside the workspace's
    // transaction levels.
    Connection& c = *impl().conn;
    sqlite3_stmt* st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    std::string stored;
    {
        StmtGuard g(st);
        bindValue(st, 1, vb::Variant(std::string(name)));
        if (sqlite3_step(st) == SQLITE_ROW) stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    if (stored.empty() || isInternalName(stored)) raise(3265, "Item not found in this collection.");
    return TableDef(impl_, std::move(stored));
}

void Database::Attach(const std::string& path, const std::string& alias) {
    auto& d = impl();
    if (alias.empty() || std::isdigit(static_cast<unsigned char>(alias[0])) ||
        !std::all_of(alias.begin(), alias.end(),
                     [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }))
        raise(3001, "Invalid argument.");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) raise(3024, "Could not find file '" + path + "'.");
    sqlite3_stmt* st = d.c().prepare("ATTACH DATABASE ?1 AS " + alias);
    StmtGuard g(st);
    bindValue(st, 1, vb::Variant(path));
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        // The attached file, not the database it was attached to, is the one not understood.
        if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT)
            raise(3343, "Unrecognized database format '" + path + "'.");
        raiseSqlite(d.c().db, rc, path);
    }
}

void Database::Detach(const std::string& alias) {
    auto& d = impl();
    // Cached statements may refer to the attached file: let them go first.
    d.c().clearCache();
    d.c().collect();
    sqlite3_stmt* st = d.c().prepare("DETACH DATABASE ?1");
    StmtGuard g(st);
    bindValue(st, 1, vb::Variant(alias));
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) raiseSqlite(d.c().db, rc, alias);
}

void Database::Close() {
    if (!impl_ || !impl_->conn) return;
    if (impl_->savepointDepth > 0 && impl_->ws.lock()) {
        // Inside a transaction: the handle is closed now, the connection when the
        // transaction is committed or rolled back.
        impl_->closing = true;
        return;
    }
    impl_->close();
}

// ---- TableDefs --------------------------------------------------------------

TableDef::TableDef(std::shared_ptr<DatabaseImpl> db, std::string name) : db_(std::move(db)), name_(std::move(name)) {
    fields_.owner_ = this;
    Refresh();
}

TableDef::TableDef(const TableDef& o) : db_(o.db_), name_(o.name_), fields_(o.fields_) { fields_.owner_ = this; }

TableDef& TableDef::operator=(const TableDef& o) {
    db_ = o.db_;
    name_ = o.name_;
    fields_ = o.fields_;
    fields_.owner_ = this;
    return *this;
}

void TableDef::Refresh() {
    if (!db_ || !db_->conn) raise(3420, "Object invalid or no longer set.");
    fields_.defs_.clear();
    for (auto& ci : tableColumns(*db_->conn, name_)) {
        FieldDef f;
        f.Name = ci.name;
        f.Type = typeOf(ci.kind.kind);
        f.Size = sizeOf(ci.kind);
        f.Attributes = attributesOf(ci.kind.kind);
        f.Required = ci.notNull;
        fields_.defs_.push_back(std::move(f));
    }
}

FieldDef TableDef::CreateField(const std::string& name, int type, long size) const {
    FieldDef f;
    f.Name = name;
    Kind k = kindFromType(type);
    f.Type = type;
    ColumnKind ck{k, k == Kind::Text ? (size > 0 ? size : 255) : 0};
    f.Size = sizeOf(ck);
    f.Attributes = attributesOf(k);
    return f;
}

const FieldDef& TableDef::FieldList::operator()(int index) const {
    if (index < 0 || index >= Count()) raise(3265, "Item not found in this collection.");
    return defs_[static_cast<size_t>(index)];
}

const FieldDef& TableDef::FieldList::operator()(std::string_view name) const {
    for (auto& f : defs_)
        if (iequals(f.Name, name)) return f;
    raise(3265, "Item not found in this collection.");
}

bool TableDef::FieldList::contains(std::string_view name) const {
    for (auto& f : defs_)
        if (iequals(f.Name, name)) return true;
    return false;
}

void TableDef::FieldList::Append(const FieldDef& f) {
    if (!owner_) raise(3420, "Object invalid or no longer set.");
    if (f.Name.empty()) raise(3264, "No field defined--cannot append TableDef or Index.");
    Kind k = kindFromType(f.Type);
    if ((f.Attributes & dbAutoIncrField) && k == Kind::Long) k = Kind::Counter;
    ColumnKind ck{k, k == Kind::Text ? (f.Size > 0 ? f.Size : 255) : 0};
    if (k == Kind::Text && ck.size > 255) raise(3259, "Invalid field data type.");
    std::string kindText;
    switch (k) {
    case Kind::Text: kindText = "TEXT(" + std::to_string(ck.size) + ")"; break;
    case Kind::Memo: kindText = "MEMO"; break;
    case Kind::Byte: kindText = "BYTE"; break;
    case Kind::Short: kindText = "SHORT"; break;
    case Kind::Long: kindText = "LONG"; break;
    case Kind::Single: kindText = "SINGLE"; break;
    case Kind::Double: kindText = "DOUBLE"; break;
    case Kind::Currency: kindText = "CURRENCY"; break;
    case Kind::Date: kindText = "DATETIME"; break;
    case Kind::Bit: kindText = "BIT"; break;
    case Kind::Counter: kindText = "COUNTER"; break;
    case Kind::Unknown: raise(3259, "Invalid field data type.");
    }
    Database db(owner_->db_);
    db.Execute("ALTER TABLE " + quoteIdent(owner_->name_) + " ADD COLUMN " + quoteIdent(f.Name) + " " + kindText +
               (f.Required ? " NOT NULL" : ""));
    owner_->Refresh();
}

TableDefs::TableDefs(std::shared_ptr<DatabaseImpl> db) : db_(std::move(db)) { Refresh(); }

void TableDefs::Refresh() {
    if (!db_ || !db_->conn) raise(3420, "Object invalid or no longer set.");
    defs_.clear();
    for (auto& n : userTables(*db_->conn)) defs_.push_back(TableDef(db_, n));
}

TableDef& TableDefs::operator()(int index) {
    if (index < 0 || index >= Count()) raise(3265, "Item not found in this collection.");
    return defs_[static_cast<size_t>(index)];
}

TableDef& TableDefs::operator()(std::string_view name) {
    for (auto& t : defs_)
        if (iequals(t.Name(), name)) return t;
    raise(3265, "Item not found in this collection.");
}

bool TableDefs::contains(std::string_view name) const {
    for (auto& t : defs_)
        if (iequals(t.Name(), name)) return true;
    return false;
}

// ---- Workspace ----------------------------------------------------------------

Workspace::Workspace() : impl_(std::make_shared<WorkspaceImpl>()) {}

Workspace::~Workspace() = default;

namespace {

// Ends transaction level `level` on the database, keeping or undoing its work. A level
// the database was not used in never reached the file.
void endOwnLevel(DatabaseImpl& d, int level, bool rollback) {
    Connection& c = *d.conn;
    if (level > c.applied) return;
    if (rollback) c.exec("ROLLBACK TO " + savepointName(level));
    c.exec("RELEASE " + savepointName(level));
    c.applied = level - 1;
    if (level == 1 && c.writeLock) {
        c.writeLock = false;
        if (rollback) {
            c.exec("ROLLBACK");
            return;
        }
        try {
            c.exec("COMMIT");
        } catch (...) {
            // Nothing of the transaction stays open (a full disk, for one).
            if (!sqlite3_get_autocommit(c.db)) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

// Raises the database to the workspace's level; the levels reach the file at its first use.
void bringToLevel(WorkspaceImpl& ws, const std::shared_ptr<DatabaseImpl>& d, int level) {
    if (level > 0 && std::find(ws.held.begin(), ws.held.end(), d) == ws.held.end()) ws.held.push_back(d);
    if (d->savepointDepth < level) {
        d->usable();
        d->savepointDepth = level;
    }
}

// Ends the innermost transaction level on every database of the workspace,
// keeping or undoing its work; databases closed meanwhile close now.
void endLevel(WorkspaceImpl& ws, bool rollback) {
    const int lvl = ws.level;
    for (auto& w : ws.databases) {
        auto d = w.lock();
        if (!d || !d->conn || d->savepointDepth < lvl) continue;
        endOwnLevel(*d, lvl, rollback);
        d->savepointDepth = lvl - 1;
        if (d->closing && d->savepointDepth == 0) d->close();
    }
    ws.level = lvl - 1;
    if (ws.level == 0) ws.held.clear();
}

// After a rollback failed part way: every transaction of the workspace is undone on
// every database with one plain ROLLBACK, so that no database is left at a level
// the workspace no longer has (later work would nest silently inside a dead
// transaction). A database whose transaction stays open even so is marked broken.
void abandonTransactions(WorkspaceImpl& ws) {
    for (auto& w : ws.databases) {
        auto d = w.lock();
        if (!d || !d->conn) continue;
        sqlite3* db = d->conn->db;
        if (d->savepointDepth > 0 || !sqlite3_get_autocommit(db)) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            d->savepointDepth = 0;
            d->conn->applied = 0;
            d->conn->writeLock = false;
            if (!sqlite3_get_autocommit(db)) d->broken = true;
            else if (d->closing) d->close();
        }
    }
    ws.level = 0;
    ws.held.clear();
}

// Failures no caller could be told of, and where they go.
struct FailureLog {
    std::mutex mutex;
    std::deque<vb::Error> errors;
    DBEngine::FailureHandler handler = nullptr;
};

FailureLog& failureLog() {
    static FailureLog log;
    return log;
}

}  // namespace

// Opens (or creates) the file and enrols it in the workspace's open transactions.
static std::shared_ptr<DatabaseImpl> enrol(const std::shared_ptr<WorkspaceImpl>& ws, const std::string& path, bool create) {
    auto d = std::make_shared<DatabaseImpl>();
    d->path = path;
    if (!create) d->conn = takeOpenedAhead(path);
    if (!d->conn) d->conn = openConnection(path, create);
    d->ws = ws;
    ws->prune();
    ws->databases.push_back(d);
    bringToLevel(*ws, d, ws->level);
    return d;
}

void openAhead(const std::string& path, AheadRead read) {
    detail::OpenedAhead& a = detail::openedAhead();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (a.pending || a.worker.joinable()) return;
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return;
    a.pending = true;
    try {
        a.worker = std::thread([&a, path, read] {
            std::unique_ptr<detail::Connection> conn;
            try {
                conn = detail::openConnection(path, false);
            } catch (...) {
                return;  // OpenDatabase opens it again and tells what is wrong
            }
            if (read) {
                std::shared_ptr<detail::DatabaseImpl> d;
                unsigned version = 0;
                std::optional<std::any> value;
                try {
                    d = std::make_shared<detail::DatabaseImpl>();
                    d->path = path;
                    d->conn = std::move(conn);
                    // Commits by others from here on make the read's value stale.
                    version = d->conn->outsideVersion();
                    Database db(d);
                    value = read(db);
                } catch (...) {
                    value.reset();  // the caller reads for itself, and is told what fails
                }
                if (d && !conn) conn = std::move(d->conn);  // none when the read closed the database
                if (conn && (!sqlite3_get_autocommit(conn->db) || sqlite3_txn_state(conn->db, nullptr) != SQLITE_TXN_NONE))
                    conn.reset();
                if (conn && value) {
                    conn->aheadRead = std::move(value);
                    conn->aheadVersion = version;
                }
            }
            a.conn = std::move(conn);
        });
    } catch (const std::system_error&) {
        a.pending = false;  // no thread to spare: OpenDatabase opens it as it would anyway
    }
}

std::optional<std::any> takeAheadRead(const Database& db) {
    if (!db.isOpen()) return std::nullopt;
    detail::Connection& c = *db.impl_->conn;
    if (!c.aheadRead) return std::nullopt;
    std::optional<std::any> value = std::move(c.aheadRead);
    c.aheadRead.reset();
    try {
        if (c.outsideVersion() != c.aheadVersion) return std::nullopt;
    } catch (...) {
        return std::nullopt;  // cannot tell: the caller reads for itself
    }
    return value;
}

void closeOpenedAhead() {
    detail::OpenedAhead& a = detail::openedAhead();
    std::unique_ptr<detail::Connection> conn;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.worker.joinable()) a.worker.join();
        if (a.closer.joinable()) a.closer.join();
        a.pending = false;
        conn = std::move(a.conn);
    }
}

Database Workspace::OpenDatabase(const std::string& path) { return Database(enrol(impl_, path, false)); }

Database Workspace::CreateDatabase(const std::string& path) { return Database(enrol(impl_, path, true)); }

void Workspace::BeginTrans() {
    impl_->prune();
    const int next = impl_->level + 1;
    try {
        for (auto& w : impl_->databases)
            if (auto d = w.lock(); d && !d->closing) bringToLevel(*impl_, d, next);
    } catch (...) {
        // The databases already raised to the new level go back: the level was not begun
        // (nor did it reach any file).
        for (auto& w : impl_->databases)
            if (auto d = w.lock(); d && d->conn && !d->broken && d->savepointDepth == next) d->savepointDepth = next - 1;
        if (impl_->level == 0) impl_->held.clear();
        throw;
    }
    impl_->level = next;
}

void Workspace::CommitTrans() {
    impl_->prune();
    if (impl_->level == 0) raise(3034, "You tried to commit or rollback a transaction without first beginning a transaction.");
    endLevel(*impl_, false);
}

void Workspace::Rollback() {
    impl_->prune();
    if (impl_->level == 0) raise(3034, "You tried to commit or rollback a transaction without first beginning a transaction.");
    try {
        endLevel(*impl_, true);
    } catch (...) {
        abandonTransactions(*impl_);
        throw;
    }
}

int Workspace::transactionLevel() const { return impl_->level; }

void Workspace::Close() {
    for (auto& w : impl_->databases)
        if (auto d = w.lock()) d->close();
    impl_->databases.clear();
    impl_->held.clear();
    impl_->level = 0;
}

// ---- Transaction ----------------------------------------------------------

Transaction::~Transaction() {
    // A level already gone was undone by a failed rollback inside this transaction,
    // and that failure was reported there.
    if (!open_ || ws_.transactionLevel() < level_) return;
    try {
        ws_.Rollback();
    } catch (const vb::Error& e) {
        DBEngine::reportFailure(e);
    } catch (const std::exception& e) {
        DBEngine::reportFailure(vb::Error(0, e.what(), "DAO.Workspace"));
    }
}

void Transaction::commit() {
    if (open_ && ws_.transactionLevel() < level_) {
        open_ = false;
        raise(3034, "The transaction was rolled back after a failure; none of its changes were saved.");
    }
    ws_.CommitTrans();
    open_ = false;
}

// ---- DBEngine -------------------------------------------------------------

std::vector<vb::Error> DBEngine::Errors() {
    auto& log = failureLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    return {log.errors.begin(), log.errors.end()};
}

void DBEngine::clearErrors() {
    auto& log = failureLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.errors.clear();
}

void DBEngine::setFailureHandler(FailureHandler handler) {
    auto& log = failureLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.handler = handler;
}

void DBEngine::reportFailure(const vb::Error& failure) {
    auto& log = failureLog();
    FailureHandler handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        log.errors.push_back(failure);
        while (log.errors.size() > 16) log.errors.pop_front();
        handler = log.handler;
    }
    if (handler) {
        handler(failure);
        return;
    }
    std::fprintf(stderr, "Database engine error %ld: %s\n", failure.Number, failure.Description.c_str());
}

Workspace& DBEngine::Workspaces(int index) {
    static Workspace ws;
    if (index != 0) raise(3265, "Item not found in this collection.");
    return ws;
}

void DBEngine::CompactDatabase(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (fs::exists(target, ec)) raise(3204, "Database already exists.");
    auto conn = openConnection(source, false);
    conn->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_stmt* st = conn->prepare("VACUUM INTO ?1");
    StmtGuard g(st);
    bindValue(st, 1, vb::Variant(target));
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        fs::remove(target, ec);
        raiseSqlite(conn->db, rc, target);
    }
}

namespace {

std::atomic<unsigned> copyCounter{0};

// ---- the file a copy is written into ---------------------------------------------------------
// The engine writes a copy's pages into a new file of this process alone through the same file
// calls as every file the suite replaces (vb::FileCalls: created exclusive, written, synced,
// closed, renamed into place), so that a full disk, a write refused or a kill part-way is met
// there as anywhere else. The file has no other user: it needs no locks, no journal and no log.

struct CopyTarget {
    std::string path;
    int writeFd = -1;  // through vb::fileCalls()
    int readFd = -1;
    int lastErrno = 0;
};

struct CopyFile {
    sqlite3_file base;
    CopyTarget* target;
};

std::mutex copyTargetsMutex;
std::vector<CopyTarget*> copyTargets;

sqlite3_vfs* systemVfs() {
    static sqlite3_vfs* v = sqlite3_vfs_find("unix") ? sqlite3_vfs_find("unix") : sqlite3_vfs_find(nullptr);
    return v;
}

int copyClose(sqlite3_file*) { return SQLITE_OK; }  // the fds belong to the copy's owner
int copyRead(sqlite3_file* f, void* data, int n, sqlite3_int64 off) {
    CopyTarget* t = reinterpret_cast<CopyFile*>(f)->target;
    char* out = static_cast<char*>(data);
    int got = 0;
    while (got < n) {
        const ssize_t r = ::pread(t->readFd, out + got, static_cast<size_t>(n - got), off + got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return SQLITE_IOERR_READ;
        if (r == 0) break;
        got += static_cast<int>(r);
    }
    if (got < n) {
        std::memset(out + got, 0, static_cast<size_t>(n - got));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}
int copyWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 off) {
    CopyTarget* t = reinterpret_cast<CopyFile*>(f)->target;
    if (::lseek(t->writeFd, off, SEEK_SET) < 0) {
        t->lastErrno = errno;
        return SQLITE_IOERR_WRITE;
    }
    const char* in = static_cast<const char*>(data);
    int done = 0;
    while (done < n) {
        const long w = vb::fileCalls().write(t->writeFd, in + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            t->lastErrno = w < 0 ? errno : ENOSPC;
            return t->lastErrno == ENOSPC || t->lastErrno == EFBIG ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        }
        done += static_cast<int>(w);
    }
    return SQLITE_OK;
}
int copyTruncate(sqlite3_file* f, sqlite3_int64 size) {
    CopyTarget* t = reinterpret_cast<CopyFile*>(f)->target;
    if (::ftruncate(t->writeFd, size) != 0) {
        t->lastErrno = errno;
        return SQLITE_IOERR_TRUNCATE;
    }
    return SQLITE_OK;
}
int copySync(sqlite3_file* f, int) {
    CopyTarget* t = reinterpret_cast<CopyFile*>(f)->target;
    if (!vb::fileCalls().sync(t->writeFd)) {
        t->lastErrno = errno;
        return SQLITE_IOERR_FSYNC;
    }
    return SQLITE_OK;
}
int copyFileSize(sqlite3_file* f, sqlite3_int64* size) {
    CopyTarget* t = reinterpret_cast<CopyFile*>(f)->target;
    struct stat st {};
    if (::fstat(t->readFd, &st) != 0) return SQLITE_IOERR_FSTAT;
    *size = st.st_size;
    return SQLITE_OK;
}
int copyLock(sqlite3_file*, int) { return SQLITE_OK; }
int copyCheckReserved(sqlite3_file*, int* out) {
    *out = 0;
    return SQLITE_OK;
}
int copyFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int copySectorSize(sqlite3_file*) { return 4096; }
int copyDevice(sqlite3_file*) { return 0; }

const sqlite3_io_methods copyMethods = {
    1, copyClose, copyRead, copyWrite, copyTruncate, copySync, copyFileSize, copyLock, copyLock,
    copyCheckReserved, copyFileControl, copySectorSize, copyDevice,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int copyOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    CopyTarget* target = nullptr;
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        std::lock_guard<std::mutex> lock(copyTargetsMutex);
        for (CopyTarget* t : copyTargets)
            if (t->path == name) target = t;
    }
    if (!target) return systemVfs()->xOpen(systemVfs(), name, f, flags, outFlags);
    auto* cf = reinterpret_cast<CopyFile*>(f);
    cf->base.pMethods = &copyMethods;
    cf->target = target;
    if (outFlags) *outFlags = flags;
    return SQLITE_OK;
}

sqlite3_vfs* copyVfs() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v = *systemVfs();
        v.zName = "ravo-copy-target";
        v.szOsFile = std::max<int>(v.szOsFile, static_cast<int>(sizeof(CopyFile)));
        v.pNext = nullptr;
        v.xOpen = copyOpen;
        return v;
    }();
    static const bool registered = [] {
        sqlite3_vfs_register(&vfs, 0);
        return true;
    }();
    (void)registered;
    return &vfs;
}

// A failed file call of the source side of a copy from src to dst. The source's log index and
// log are made beside it when it is read: on a full disk that fails, and the copy cannot be
// made for lack of room. It names the copy when it goes onto the same disk (the copy that
// could not be written), else the source, whose disk is the full one. Any other failure is a
// disk error reading the source.
[[noreturn]] void raiseSourceFailure(int rc, int sysErrno, const std::string& src, const std::string& dst) {
    if (outOfSpace(rc, sysErrno)) {
        struct stat a {}, b {};
        const fs::path dstFolder = vb::utf8Path(dst).parent_path();
        const fs::path srcFolder = vb::utf8Path(src).parent_path();
        const bool sameDisk =
            ::stat((dstFolder.empty() ? fs::path(".") : dstFolder).c_str(), &a) == 0 &&
            ::stat((srcFolder.empty() ? fs::path(".") : srcFolder).c_str(), &b) == 0 && a.st_dev == b.st_dev;
        vb::raiseWriteError(ENOSPC, sameDisk ? dst : src);
    }
    raise(3043, "Disk or network error reading '" + src + "'.");
}

// Writes the database of connection `from` (the file src) into a new file at dst through the
// engine's backup interface, in one read transaction of `from`: a consistent copy of what was
// committed as it began, whatever other connections write meanwhile. The copy is written
// beside dst under a write temporary's name (which the start's sweep removes when its process
// is gone) and renamed over dst when whole and synced.
void backupToFile(sqlite3* from, const std::string& src, const std::string& dst) {
    const fs::path p = vb::utf8Path(dst);
    const fs::path folder = p.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) vb::raiseWriteError(ENOENT, vb::utf8Text(folder));
    if (fs::is_directory(p, ec)) vb::raiseWriteError(EISDIR, dst);
    CopyTarget target;
    for (int attempt = 0; attempt < 100 && target.writeFd < 0; ++attempt) {
        const std::string name = vb::writeTemporaryName(vb::utf8Text(p.filename()), 900000 + copyCounter.fetch_add(1));
        const fs::path t = folder / vb::utf8Path(name);
        const int fd = vb::fileCalls().createNew(t);
        if (fd >= 0) {
            target.writeFd = fd;
            target.path = vb::utf8Text(t);
        } else if (errno != EEXIST) {
            vb::raiseWriteError(errno, dst);
        }
    }
    if (target.writeFd < 0) vb::raiseWriteError(EEXIST, dst);
    struct Cleanup {
        CopyTarget& t;
        bool renamed = false;
        ~Cleanup() {
            {
                std::lock_guard<std::mutex> lock(copyTargetsMutex);
                copyTargets.erase(std::remove(copyTargets.begin(), copyTargets.end(), &t), copyTargets.end());
            }
            if (t.readFd >= 0) ::close(t.readFd);
            if (t.writeFd >= 0) vb::fileCalls().close(t.writeFd);
            if (!renamed) {
                std::error_code e;
                fs::remove(vb::utf8Path(t.path), e);
            }
        }
    } cleanup{target};
    target.readFd = ::open(target.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (target.readFd < 0) vb::raiseWriteError(errno, dst);
    {
        std::lock_guard<std::mutex> lock(copyTargetsMutex);
        copyTargets.push_back(&target);
    }
    sqlite3* to = nullptr;
    int rc = sqlite3_open_v2(target.path.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, copyVfs()->zName);
    struct CloseTo {
        sqlite3*& db;
        ~CloseTo() { sqlite3_close_v2(db); }
    } closeTo{to};
    if (rc != SQLITE_OK) vb::raiseWriteError(target.lastErrno ? target.lastErrno : EACCES, dst);
    sqlite3_extended_result_codes(to, 1);
    // The copy is a file of its own until it is renamed into place: no journal beside it.
    sqlite3_exec(to, "PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) raise(3000, "Reserved error; " + std::string(sqlite3_errmsg(to)) + ": '" + dst + "'.");
    rc = sqlite3_backup_step(b, -1);
    const int finished = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) rc = finished;
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        const int primary = rc & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            raise(3045, "Could not use '" + src + "'; file already in use.");
        if (target.lastErrno != 0) vb::raiseWriteError(target.lastErrno, dst);
        if (primary == SQLITE_FULL) vb::raiseWriteError(ENOSPC, dst);
        raiseSourceFailure(rc, sqlite3_system_errno(from), src, dst);
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            raise(3343, "Unrecognized database format '" + src + "'.");
        raise(3000, "Reserved error (" + std::to_string(rc) + "); " + sqlite3_errstr(rc) + ": '" + dst + "'.");
    }
    if (sqlite3_close(to) != SQLITE_OK) vb::raiseWriteError(EIO, dst);
    to = nullptr;
    if (!vb::fileCalls().sync(target.writeFd)) vb::raiseWriteError(errno, dst);
    const int fd = target.writeFd;
    target.writeFd = -1;
    if (vb::fileCalls().close(fd) != 0) vb::raiseWriteError(errno, dst);
    // Stale log and journal files beside the destination would be replayed into the copy.
    for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(vb::utf8Path(dst + side), ec);
    if (!vb::fileCalls().rename(vb::utf8Path(target.path), vb::utf8Path(dst))) vb::raiseWriteError(errno, dst);
    cleanup.renamed = true;
    vb::fileCalls().syncFolder(folder.empty() ? fs::path(".") : folder);
}

}  // namespace

void copyDatabaseFile(const std::string& src, const std::string& dst) {
    // A file about to be copied or replaced keeps no connection that nobody took.
    closeOpenedAhead();
    // A database this process holds whole is read through the hold's connection: no other
    // connection of the process can read it then, and no plain file call may touch it.
    if (DatabaseHold* held = wholeHoldOf(src)) {
        backupToFile(held->connection(), src, dst);
        return;
    }
    std::error_code ec;
    if (!fs::is_regular_file(vb::utf8Path(src), ec)) raise(3024, "Could not find file '" + src + "'.");
    sqlite3* from = nullptr;
    struct CloseFrom {
        sqlite3*& db;
        ~CloseFrom() { sqlite3_close_v2(db); }
    } closeFrom{from};
    if (const int rc = sqlite3_open_v2(src.c_str(), &from, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        rc != SQLITE_OK) {
        const int ext = from ? sqlite3_extended_errcode(from) : rc;
        if ((ext & 0xff) == SQLITE_IOERR) raiseSourceFailure(ext, from ? sqlite3_system_errno(from) : 0, src, dst);
        raise(3044, "'" + src + "' isn't a valid path. Make sure that the path name is spelled correctly and "
                                "that you are connected to the server on which the file resides.");
    }
    sqlite3_extended_result_codes(from, 1);
    // A writer of another program in rollback mode is waited for as every step of the engine waits.
    sqlite3_busy_timeout(from, busyMilliseconds());
    backupToFile(from, src, dst);
}

long copyTableRows(const std::string& srcPath, const std::string& dstPath, const std::string& table) {
    auto dst = openConnection(dstPath, false);
    std::error_code ec;
    if (!fs::is_regular_file(srcPath, ec)) raise(3024, "Could not find file '" + srcPath + "'.");
    {
        sqlite3_stmt* st = dst->prepare("ATTACH DATABASE ?1 AS ravo_src");
        StmtGuard g(st);
        bindValue(st, 1, vb::Variant(srcPath));
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT)
                raise(3343, "Unrecognized database format '" + srcPath + "'.");
            raiseSqlite(dst->db, rc, srcPath);
        }
    }
    auto dstTable = findTable(*dst, table);
    if (!dstTable)
        raise(3078, "The database engine cannot find the input table or query '" + table +
                        "'. Make sure it exists and that its name is spelled correctly.");
    std::vector<std::string> srcCols;
    {
        sqlite3_stmt* st = dst->prepare("SELECT name FROM pragma_table_info(?1, 'ravo_src')");
        StmtGuard g(st);
        bindValue(st, 1, vb::Variant(table));
        while (sqlite3_step(st) == SQLITE_ROW) srcCols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    if (srcCols.empty())
        raise(3078, "The database engine cannot find the input table or query '" + table +
                        "'. Make sure it exists and that its name is spelled correctly.");
    std::string cols;
    const auto dstCols = tableColumns(*dst, *dstTable);
    for (auto& dc : dstCols)
        for (auto& sc : srcCols)
            if (iequals(dc.name, sc)) {
                if (!cols.empty()) cols += ", ";
                cols += quoteIdent(dc.name);
            }
    if (cols.empty()) return 0;
    bool sameColumns = dstCols.size() == srcCols.size();
    for (size_t i = 0; sameColumns && i < srcCols.size(); ++i) sameColumns = iequals(dstCols[i].name, srcCols[i]);
    if (sameColumns) {
        // The same columns in the same order: a plain copy of the table, which
        // SQLite carries out page by page where the two tables match (rows keep
        // their order either way).
        dst->exec("INSERT INTO main." + quoteIdent(*dstTable) + " SELECT * FROM ravo_src." + quoteIdent(table));
    } else {
        dst->exec("INSERT INTO main." + quoteIdent(*dstTable) + " (" + cols + ") SELECT " + cols + " FROM ravo_src." +
                  quoteIdent(table) + " ORDER BY rowid");
    }
    const long n = static_cast<long>(sqlite3_changes(dst->db));
    dst->clearCache();
    dst->collect();
    dst->exec("DETACH DATABASE ravo_src");
    return n;
}

}  // namespace dao
