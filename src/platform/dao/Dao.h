#pragma once
// The database engine's object model over SQLite: DBEngine, Workspace, Database,
// Recordset, Field, TableDef.
//
// Handles (Database, Recordset, TableDef) are cheap to copy and share one open
// object, as object variables did. Values are vb::Variant; every failure is thrown
// as vb::Error with the engine's error number and text (see README.md).
//
// Values never go into SQL text: Execute and OpenRecordset take bound parameters
// for the '?' placeholders of a statement, in their order, or for "?1" … "?n", the n-th
// value wherever its number stands (a statement takes one form only).
//
// Because <cstdio> defines EOF as a macro, the recordset's EOF and BOF properties
// are spelled IsEOF() and IsBOF().

#include "vb/Error.h"
#include "vb/Variant.h"

#include <any>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dao {

// Field types as Field.Type reports them.
enum DataTypeEnum : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12,
};

// Recordset types for OpenRecordset. dbOpenDefault picks a table-type recordset
// for a plain table name and a dynaset otherwise.
enum RecordsetTypeEnum : int {
    dbOpenDefault = -1,
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
};

// Field.Attributes bits.
enum FieldAttributeEnum : int {
    dbFixedField = 0x1,
    dbVariableField = 0x2,
    dbAutoIncrField = 0x10,
};

using Params = std::vector<vb::Variant>;

namespace detail {
struct DatabaseImpl;
struct RecordsetImpl;
struct WorkspaceImpl;
}  // namespace detail

class Recordset;

// One column of a recordset's current row. Reading Value at EOF or BOF raises 3021;
// assigning converts the value to the column's kind as the engine did.
class Field {
public:
    std::string Name() const;
    int Type() const;
    long Size() const;
    long Attributes() const;
    vb::Variant Value() const;
    // The value as a text: "" for Null, a stored text as it stands, any other value as
    // CStr writes it. The same as CStr of Value (Null read as ""), without making the
    // Variant for a text column.
    std::string Text() const;
    void setValue(const vb::Variant& v);

    Field& operator=(const vb::Variant& v) {
        setValue(v);
        return *this;
    }
    operator vb::Variant() const { return Value(); }

private:
    friend class Recordset;
    friend class Fields;
    Field(std::shared_ptr<detail::RecordsetImpl> rs, int index) : rs_(std::move(rs)), index_(index) {}
    std::shared_ptr<detail::RecordsetImpl> rs_;
    int index_;
};

// The Fields collection of a recordset: by index (0-based) or by name (case-insensitive).
class Fields {
public:
    int Count() const;
    Field operator()(int index) const;
    Field operator()(std::string_view name) const;
    Field Item(int index) const { return (*this)(index); }
    Field Item(std::string_view name) const { return (*this)(name); }

private:
    friend class Recordset;
    explicit Fields(std::shared_ptr<detail::RecordsetImpl> rs) : rs_(std::move(rs)) {}
    std::shared_ptr<detail::RecordsetImpl> rs_;
};

class Recordset {
public:
    Recordset() = default;

    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long rows);
    // For a dynaset or snapshot: the rows visited so far, all rows after MoveLast.
    // For a table-type recordset: every row of the table.
    long RecordCount() const;
    // 0-based position of the current row; -1 at EOF, BOF or on a new row.
    long AbsolutePosition() const;
    void setAbsolutePosition(long pos);
    // An opaque mark of the current row; setting it makes that row current again.
    std::string Bookmark() const;
    void setBookmark(const std::string& mark);
    int Type() const;
    bool Updatable() const;

    class Fields Fields() const;
    Field Fields(int index) const;
    Field Fields(std::string_view name) const;
    // Fields(index).Text() without the copy where the current row keeps the text as stored:
    // the view stays valid until the next call on the recordset. `scratch` holds the text
    // when it has to be made.
    std::string_view TextView(int index, std::string& scratch) const;
    Field operator[](std::string_view name) const { return Fields(name); }

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    void Close();

private:
    friend class Database;
    explicit Recordset(std::shared_ptr<detail::RecordsetImpl> impl) : impl_(std::move(impl)) {}
    detail::RecordsetImpl& impl() const;
    std::shared_ptr<detail::RecordsetImpl> impl_;
};

// A column definition, as TableDef.Fields lists it and CreateField makes it.
struct FieldDef {
    std::string Name;
    int Type = dbText;
    long Size = 0;         // text size; the byte width of numeric kinds
    long Attributes = 0;   // dbFixedField, dbVariableField, dbAutoIncrField
    bool AllowZeroLength = true;
    bool Required = false;
};

// A table definition: user tables only.
class TableDef {
public:
    std::string Name() const { return name_; }

    class FieldList {
    public:
        int Count() const { return static_cast<int>(defs_.size()); }
        const FieldDef& operator()(int index) const;
        const FieldDef& operator()(std::string_view name) const;  // 3265 when missing
        bool contains(std::string_view name) const;
        // Adds the column to the table (appended last).
        void Append(const FieldDef& f);
        auto begin() const { return defs_.begin(); }
        auto end() const { return defs_.end(); }

    private:
        friend class TableDef;
        std::vector<FieldDef> defs_;
        TableDef* owner_ = nullptr;
    };

    FieldList& Fields() { return fields_; }
    const FieldList& Fields() const { return fields_; }
    FieldDef CreateField(const std::string& name, int type, long size = 0) const;
    // Reads the columns again from the database.
    void Refresh();

    TableDef(const TableDef& o);
    TableDef& operator=(const TableDef& o);

private:
    friend class Database;
    friend class TableDefs;
    TableDef(std::shared_ptr<detail::DatabaseImpl> db, std::string name);
    std::shared_ptr<detail::DatabaseImpl> db_;
    std::string name_;
    FieldList fields_;
};

// The TableDefs collection: user tables, ordered by name.
class TableDefs {
public:
    int Count() const { return static_cast<int>(defs_.size()); }
    TableDef& operator()(int index);
    TableDef& operator()(std::string_view name);  // 3265 when missing
    bool contains(std::string_view name) const;
    void Refresh();
    auto begin() { return defs_.begin(); }
    auto end() { return defs_.end(); }

private:
    friend class Database;
    explicit TableDefs(std::shared_ptr<detail::DatabaseImpl> db);
    std::shared_ptr<detail::DatabaseImpl> db_;
    std::vector<TableDef> defs_;
};

class Database;

// A read run on the database that openAhead opens, right after it is open: its value is kept
// for the OpenDatabase that takes the connection (takeAheadRead).
using AheadRead = std::any (*)(Database& db);

class Database {
public:
    Database() = default;

    // The file path the database was opened with.
    std::string Name() const;

    // Runs one action statement (DML or DDL) with bound parameters for its '?'.
    void Execute(std::string_view sql, const Params& params = {});
    // The same for a list written at the call, {a, b, …}: its values are bound where they
    // stand, without a Params made of copies of them.
    void Execute(std::string_view sql, std::initializer_list<vb::Variant> params);
    template <class... A>
    void Execute(std::string_view sql, const vb::Variant& first, const A&... rest) {
        Execute(sql, {first, vb::Variant(rest)...});
    }
    // Rows changed by the last Execute.
    long RecordsAffected() const;

    // A table name or a SELECT statement with bound parameters for its '?'.
    Recordset OpenRecordset(std::string_view source, int type = dbOpenDefault, const Params& params = {});
    template <class... A>
    Recordset OpenRecordset(std::string_view source, int type, const vb::Variant& first, const A&... rest) {
        return OpenRecordset(source, type, Params{first, vb::Variant(rest)...});
    }

    class TableDefs TableDefs() const;
    // One user table's definition, found without regard to case and read alone: what
    // TableDefs()(name) gives, without reading every other table's columns first.
    // 3265 when the database has no such table.
    TableDef TableDefOf(std::string_view name) const;

    // Makes another database file reachable in statements as <alias>.<table>.
    // The alias is a plain name of letters, digits and '_'. Not inside a transaction.
    void Attach(const std::string& path, const std::string& alias);
    void Detach(const std::string& alias);

    // Inside a workspace transaction the handle closes at once, while the work
    // done through it is still committed or rolled back with the transaction.
    void Close();
    bool isOpen() const;

private:
    friend class Workspace;
    friend class TableDef;
    friend class TableDefs;
    friend void openAhead(const std::string& path, AheadRead read);
    friend std::optional<std::any> takeAheadRead(const Database& db);
    explicit Database(std::shared_ptr<detail::DatabaseImpl> impl) : impl_(std::move(impl)) {}
    detail::DatabaseImpl& impl() const;
    void execute(std::string_view sql, const vb::Variant* params, size_t count);
    std::shared_ptr<detail::DatabaseImpl> impl_;
};

class Workspace {
public:
    // Opens an existing database file; 3024 when the file does not exist.
    Database OpenDatabase(const std::string& path);
    // Creates a new empty database file; 3204 when the file exists.
    Database CreateDatabase(const std::string& path);

    // Transactions cover every database open in the workspace; they nest. A database
    // joins the transaction at its first use in it, taking the write lock then (waiting
    // the busy time for another program's write) unless another connection of the
    // program writes to the same file (see README.md).
    // When a rollback fails on a database, every transaction of the workspace is
    // rolled back on every database (the level goes to 0) and the failure is raised;
    // a database whose transaction could not be ended that way either raises 3420 on
    // every later use until it is closed (closing it undoes its changes).
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int transactionLevel() const;

    // Closes every database opened in this workspace.
    void Close();

    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

private:
    std::shared_ptr<detail::WorkspaceImpl> impl_;
};

class DBEngine {
public:
    // Only the default workspace, index 0, exists.
    static Workspace& Workspaces(int index = 0);
    // Writes a compacted copy of a closed database file; 3204 when the target exists.
    static void CompactDatabase(const std::string& source, const std::string& target);

    // Failures that no caller could be told of, such as a rollback that failed while a
    // Transaction was unwinding after another error: the last ones, oldest first (at
    // most 16). Each is also handed to the failure handler; without one it is written
    // to the standard error.
    static std::vector<vb::Error> Errors();
    static void clearErrors();
    using FailureHandler = void (*)(const vb::Error& failure);
    // Installs handler (a program's message layer); nullptr restores the standard error.
    static void setFailureHandler(FailureHandler handler);
    // Records a failure no caller can be told of and hands it on (see Errors).
    static void reportFailure(const vb::Error& failure);
};

// Starts opening the database file `path` on a thread of its own, while the program does
// other start-up work: SQLite reads and parses the file's schema (every table's definition)
// when it opens it, which for a job database takes longer than the rest of a start form's
// load. The next OpenDatabase of the same file in this process takes that connection, once
// it is open; a failed open is left to OpenDatabase to open again and report. A second call
// while one is pending does nothing. The connection is closed at the program's end when no
// OpenDatabase took it.
//
// With `read`, the thread then runs it on the database, as an OpenDatabase would give it,
// and keeps what it gives with the connection for takeAheadRead. The read only reads, with
// no transaction, and gives a value of its own (nothing of the database, such as a
// recordset). A read that fails keeps nothing; one that leaves a transaction open on the
// connection leaves the connection to OpenDatabase to open again.
void openAhead(const std::string& path, AheadRead read = nullptr);
// What openAhead's read gave, when `db` took the connection it ran on and no other connection
// has committed a change to the file since the read began; else nothing (the caller reads for
// itself). Given once.
std::optional<std::any> takeAheadRead(const Database& db);
// Closes the connection that openAhead opened when no OpenDatabase has taken it, and waits
// for one taken and closed since (a Close of that database, holding no transaction, leaves the
// closing of the connection to a thread of its own): before a database file is copied or
// replaced, so that no connection of this program stays on the file that was there before.
void closeOpenedAhead();

// Copies a database file to dst (replacing dst) as one consistent file, through the engine:
// the engine's backup interface reads every committed page (the log's too) in one read
// transaction on a connection of its own, so that the copy is whole even while another program
// saves; a database this process holds whole (dao::DatabaseHold) is read through the hold's
// connection. The file itself is never opened by a plain file call. The copy is written beside
// dst and renamed over it only when whole (a read that fails leaves dst as it was and raises,
// 3044 naming the source; a write that fails the write error naming dst), and stale log and
// journal files at the destination ("-wal", "-shm", "-journal") are removed so that none of
// them is replayed into the copy. dst must be no database another program may have open.
void copyDatabaseFile(const std::string& src, const std::string& dst);

// Copies every row of table `table` from the database file srcPath into the same
// table of dstPath, matching the columns by name. Returns the number of rows copied.
long copyTableRows(const std::string& srcPath, const std::string& dstPath, const std::string& table);

// One transaction of the default workspace for a save that spans several statements:
// committed by commit(), rolled back when it goes out of scope uncommitted (an error on the way).
// A rollback that fails there cannot be thrown while unwinding: it is reported through
// DBEngine::reportFailure, and the workspace is left with no transaction open (see
// Workspace::Rollback).
class Transaction {
public:
    Transaction() : ws_(DBEngine::Workspaces(0)) {
        ws_.BeginTrans();
        level_ = ws_.transactionLevel();
    }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Raises 3034 when the transaction was already undone by a failed rollback
    // (of a transaction inside it): nothing of it is kept.
    void commit();

private:
    Workspace& ws_;
    int level_ = 0;
    bool open_ = true;
};

}  // namespace dao
