#pragma once
// Internals shared by the engine's source files: the connection, its statement
// cache, error mapping, the SQL tokenizer and the column kinds.

#include "dao/Dao.h"

#include <sqlite3.h>

#include <any>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dao::detail {

// ---- errors ---------------------------------------------------------------

[[noreturn]] void raise(long number, const std::string& text);
[[noreturn]] void raiseTooFewParameters(int expected);
// Maps the connection's last SQLite failure to the engine's error and throws it.
[[noreturn]] void raiseSqlite(sqlite3* db, int rc, std::string_view sql);
// Raises the error for a failure that lies with the file `path` or its folder rather than
// with a statement: the disk full (3026), the file or its folder not writable (3027), both
// naming the path; a lock held by another program (3260). Returns for any other cause.
// rc: SQLite's (extended) result code; sysErrno: the system's error number, 0 if none.
void raiseFileProblem(const std::string& path, int rc, int sysErrno);
// Whether a failure of the engine is the disk without room: the database or its log full
// (SQLITE_FULL), the log index (the "-shm" file) that could not grow (SQLITE_IOERR_SHMSIZE),
// or a file call the system refused for lack of space, over a quota or past the largest file
// (ENOSPC, EDQUOT, EFBIG). rc: the extended result code; sysErrno: the system's error of the
// connection, 0 if none; it counts only beside a failed file call (a failure of reading,
// writing, opening or of a read-only file), since a stale one stands beside other failures.
bool outOfSpace(int rc, int sysErrno);
// A failed step of a hold on a database (dao/Hold.h): a lock kept by another program past the
// wait as the file in use (3045), the disk without room as the disk full (61), both naming
// `path`; any other failure as the engine's, with its text.
[[noreturn]] void raiseHoldFailure(int rc, int sysErrno, const std::string& path, const std::string& text);
// A failed copy into a held database (or of its staged source): a lock as the file in use
// (3045), the disk without room as the disk full (61), a file or folder that cannot be written
// (or a write the system denied) as read-only (75), all naming `written`; a damaged file as no database (3343); any other failure
// as the engine's.
[[noreturn]] void raiseBackupFailure(int rc, int sysErrno, const std::string& written);

// ---- tokens ---------------------------------------------------------------

enum class Tok { Word, Quoted, String, Number, Param, Punct, End };

struct Token {
    Tok kind;
    std::string text;   // source text (for Quoted: the name without its quotes)
    size_t pos = 0;     // offset in the source
    size_t len = 0;     // length in the source
};

// Splits SQL text into tokens; whitespace and comments are dropped.
// Names may be quoted with "", [] or ``. Any byte above 127 belongs to a word,
// so Japanese names need no quotes.
std::vector<Token> tokenize(std::string_view sql);
bool isWord(const Token& t, std::string_view upperWord);
// A token that can be a name: a plain word or a quoted name.
inline bool isNameTok(const Token& t) { return t.kind == Tok::Word || t.kind == Tok::Quoted; }
std::string quoteIdent(std::string_view name);
std::string upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

// Rewrites a DML or SELECT statement for SQLite: numbers the '?' placeholders (or
// takes the caller's "?1" … "?n", each number used, never mixed with plain ones),
// accepts DELETE * FROM, lets BETWEEN take its bounds in either order, drops
// DISTINCTROW and WITH OWNERACCESS OPTION, and renames the functions Left and
// Right (keywords in SQLite). paramCount receives the number of values to bind.
std::string rewriteStatement(std::string_view sql, int& paramCount);

// ---- column kinds -----------------------------------------------------------

enum class Kind { Text, Memo, Byte, Short, Long, Single, Double, Currency, Date, Bit, Counter, Unknown };

struct ColumnKind {
    Kind kind = Kind::Unknown;
    long size = 0;  // text size (0 for memo)
};

// Reads a declared type as stored by this layer (and common SQLite spellings).
ColumnKind kindFromDecl(std::string_view decl);
int typeOf(Kind k);
long sizeOf(const ColumnKind& c);
long attributesOf(Kind k);
Kind kindFromType(int daoType);

// Converts a value to what a column of the kind stores; errors 3421, 3349, 3163.
vb::Variant convertForColumn(const vb::Variant& v, const ColumnKind& c);
// Reads a column value of the kind as the engine delivered it.
vb::Variant readValue(sqlite3_stmt* st, int col, const ColumnKind& c);

// A stored value as SQLite gave it: its storage class and content.
struct Cell {
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string_view text;  // TEXT and BLOB
};
// The type of a cell a row kept without its value (see the recordsets' batches).
constexpr int kCellNotCopied = 0;
Cell cellOf(sqlite3_stmt* st, int col);
vb::Variant valueOf(const Cell& cell, const ColumnKind& c);
// A row kept as SQLite gave it, one column after the other (as the recordsets write it), read
// back by cellAt.
Cell cellAt(std::string_view raw, int col);
// The cell starting at offset `at` of a kept row; `at` moves on to the next cell.
inline Cell cellFrom(std::string_view raw, size_t& at) {
    Cell c;
    c.type = static_cast<unsigned char>(raw[at++]);
    if (c.type == SQLITE_INTEGER) {
        std::memcpy(&c.i, raw.data() + at, sizeof c.i);
        at += sizeof c.i;
    } else if (c.type == SQLITE_FLOAT) {
        std::memcpy(&c.d, raw.data() + at, sizeof c.d);
        at += sizeof c.d;
    } else if (c.type != SQLITE_NULL && c.type != kCellNotCopied) {
        std::uint32_t n = 0;
        std::memcpy(&n, raw.data() + at, sizeof n);
        at += sizeof n;
        c.text = raw.substr(at, n);
        at += n;
    }
    return c;
}
// The bytes of the cell starting at offset `at` of a kept row.
inline size_t cellSize(std::string_view raw, size_t at) {
    const int type = static_cast<unsigned char>(raw[at]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return 1 + sizeof(sqlite3_int64);
    if (type == SQLITE_NULL || type == kCellNotCopied) return 1;
    std::uint32_t n = 0;
    std::memcpy(&n, raw.data() + at + 1, sizeof n);
    return 1 + sizeof n + n;
}
// kept: the value outlives the statement's use of it (bound without a copy; the caller
// clears the binding before the value goes).
void bindValue(sqlite3_stmt* st, int index, const vb::Variant& v, bool kept = false);
// Binds a text as SQLite keeps it best: known to end in a NUL (see Kinds.cpp).
int bindString(sqlite3_stmt* st, int index, const std::string& text, bool kept);

// ---- connection -----------------------------------------------------------

// One result column of a recordset.
struct ColumnMeta {
    std::string name;        // as Field.Name reports it
    std::string plain;       // without the qualifier that a shared name gets
    bool qualified = false;
    ColumnKind kind;
    std::string origin;      // column of the base table, when the value comes from one
    bool updatable = false;
};

// What opening a recordset on one source text works out once: the statement
// to run and the shape of its result. Kept per connection while the schema the
// statement was prepared against stays the same.
struct RecordsetPlan {
    sqlite3_stmt* st = nullptr;  // owned through the connection's cache rules
    int type = dbOpenDynaset;
    bool plainName = false;       // a table name rather than a statement
    std::string table;            // base table of an updatable recordset
    bool updatable = false;
    int rowidColumns = 0;
    int paramCount = 0;
    int reprepares = 0;           // SQLITE_STMTSTATUS_REPREPARE when the plan was made
    std::shared_ptr<const std::vector<ColumnMeta>> cols;
    // Field names looked up in recordsets of the plan, as written, and their columns.
    using Names = std::vector<std::pair<std::string, int>>;
    std::shared_ptr<Names> names;
};

// An action statement as Execute runs it: the rewritten text and its values' count, and
// its prepared statement while the connection's statements of `generation` stand.
struct ExecPlan {
    std::string text;
    int paramCount = 0;
    sqlite3_stmt* st = nullptr;
    std::uint64_t generation = 0;
};

// Hashing for maps keyed by text that are looked up by a view of it (no copy made).
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Connection {
    sqlite3* db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache;
    std::unordered_map<std::string, std::shared_ptr<RecordsetPlan>> plans;  // key: type and source text
    // Rewrites depend on the text alone, so they outlive schema changes.
    std::unordered_map<std::string, ExecPlan, TextHash, std::equal_to<>> execPlans;  // key: source text
    // The plan Execute ran last: a save runs one statement row after row, and comparing its
    // text costs less than hashing it.
    std::pair<const std::string, ExecPlan>* lastExec = nullptr;
    // Statements dropped from the cache; finalized by collect() at a point where
    // no statement of the layer is in use.
    std::vector<sqlite3_stmt*> retired;
    // Moves on whenever the cached statements are retired, so that a statement
    // kept elsewhere is known to be stale.
    std::uint64_t generation = 0;
    bool utf8 = true;  // the database's text encoding is UTF-8

    // ---- transactions (see DatabaseImpl::c) ----
    // Workspace transaction levels applied on the connection as savepoints: a level is
    // applied when the database is first used inside it.
    int applied = 0;
    // The outermost level began with BEGIN IMMEDIATE, taking the write lock before the
    // first read; the savepoints of the levels lie inside that transaction.
    bool writeLock = false;
    // What the connection had changed when it took the write lock, and whether an
    // action statement ran through it since.
    sqlite3_int64 changesAtLock = 0;
    bool executedSinceLock = false;
    // The write lock is held but nothing was written with it yet: giving it up loses nothing.
    bool writeLockUnused() const;
    // The file (device and inode) and the thread that opened the connection.
    std::string fileKey;
    std::uint64_t thread = 0;
    // Opened ahead on a thread of its own while the program started (openAhead).
    bool openedAhead = false;
    // What openAhead's read gave on this connection, and outsideVersion as the read began.
    std::optional<std::any> aheadRead;
    unsigned aheadVersion = 0;
    std::chrono::steady_clock::time_point busySince;

    explicit Connection(sqlite3* d) : db(d) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A prepared statement from the cache (prepared on first use). On a prepare
    // failure the engine's error is thrown.
    sqlite3_stmt* prepare(const std::string& sql);
    void exec(const std::string& sql);  // runs plain SQL text of the layer's own
    void clearCache();  // retires every cached statement and recordset plan
    void collect();     // finalizes the retired statements
    void dropPlan(const std::string& key);

    // PRAGMA data_version of the main database: moves on when another
    // connection committed a change. While the shared log index shows no commit
    // since the last look, the last answer is given without asking SQLite.
    unsigned outsideVersion();

private:
    static constexpr size_t kHeaderWords = 6;  // the log index header (one copy, 48 bytes)
    const volatile std::uint64_t* walIndex_ = nullptr;
    bool walIndexTried_ = false;
    bool headerKnown_ = false;
    std::uint64_t header_[kHeaderWords] = {};
    unsigned version_ = 0;
    void findWalIndex();
};

// Resets a cached statement and its bindings when it goes out of scope.
struct StmtGuard {
    sqlite3_stmt* st;
    explicit StmtGuard(sqlite3_stmt* s) : st(s) {}
    ~StmtGuard() {
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
    StmtGuard(const StmtGuard&) = delete;
    StmtGuard& operator=(const StmtGuard&) = delete;
};

struct DatabaseImpl {
    std::string path;
    std::unique_ptr<Connection> conn;
    std::weak_ptr<WorkspaceImpl> ws;
    long recordsAffected = 0;
    int savepointDepth = 0;  // nesting of the workspace transactions applied here
    // Closed by its user inside a workspace transaction: the connection stays
    // until the transaction ends, so that its work is committed or rolled back
    // with the rest instead of being dropped by the close.
    bool closing = false;
    // A transaction that could not be rolled back is still open on the connection:
    // nothing more is done through it until it is closed.
    bool broken = false;

    // The connection, with every transaction level of the workspace applied on it
    // (the first use inside a transaction begins it: see Engine.cpp). Raises 3420 for
    // a closed or broken database, 3260 when the write lock stays with another program.
    Connection& c() {
        Connection& con = usable();
        // The workspace's transaction levels reach the file at the database's first use in them.
        if (con.applied < savepointDepth) [[unlikely]]
            applyLevels(con);
        return con;
    }
    // The connection as it is, checked for use like c() (no level applied).
    Connection& usable() {
        if (!conn || closing || broken) [[unlikely]]
            unusable();
        return *conn;
    }
    void applyLevels(Connection& con);
    [[noreturn]] void unusable() const;  // raises 3420 for a closed or broken database
    void close();
};

struct WorkspaceImpl {
    std::vector<std::weak_ptr<DatabaseImpl>> databases;
    // Databases taking part in the open transaction, kept alive until it ends.
    std::vector<std::shared_ptr<DatabaseImpl>> held;
    int level = 0;
    void prune();
};

// Opens a connection with the layer's settings and functions.
std::unique_ptr<Connection> openConnection(const std::string& path, bool create);
// For fault-injection tests: called with every connection opened from now on
// (an authorizer installed there can make chosen statements fail); nullptr for none.
using ConnectionHook = void (*)(sqlite3* db);
void setConnectionHookForTests(ConnectionHook hook);
void registerFunctions(sqlite3* db);

// Runs a DDL statement if sql is one; returns false when it is not DDL.
bool executeDdl(DatabaseImpl& db, std::string_view sql);

// Column list of a table in order: name and kind. Empty when the table is missing.
struct ColumnInfo {
    std::string name;
    std::string decl;
    ColumnKind kind;
    bool notNull = false;
};
std::vector<ColumnInfo> tableColumns(Connection& c, const std::string& table);
// The stored (case-preserved) name of a user table, if it exists.
std::optional<std::string> findTable(Connection& c, std::string_view name);
std::vector<std::string> userTables(Connection& c);
bool isInternalName(std::string_view name);

// Physical column definition for a column of the given kind.
std::string columnDefinition(const std::string& name, const ColumnKind& k, bool notNull);

// ---- recordsets -------------------------------------------------------------

std::shared_ptr<RecordsetImpl> openRecordset(const std::shared_ptr<DatabaseImpl>& db, std::string_view source,
                                             int type, const Params& params);

}  // namespace dao::detail
