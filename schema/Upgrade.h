#pragma once
// The run-time upgrades of a job database: one ordered list of steps that bring a database
// made by an earlier release to the layout of schema/tables.sql, and the one entry point
// that a program calls on a job database when it opens it.
//
//   dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
//   schema::upgradeJobDatabase(db);               // on a current database nothing runs
//   schema::upgradeColumn<schema::ZenkaiDataRow>(db, schema::ZenkaiDataRow::SaveOrder);  // one step
//
// Each step looks at one column (or at the key of a table) and changes its table only when
// that is not as the row type of schema/Rows.h declares it, so the list can run any number
// of times. Table names, column names and kinds come from the row types. A step runs in a
// transaction of the default workspace: a step that fails leaves its table as it was, and
// the steps before it stay applied.
//
// The order of the list is the order in which columns were appended over the releases:
// an added column comes last in its table, so a database that lacks several of them gets
// them in the stored order of the master.

#include "dao/Dao.h"
#include "vb/Error.h"

#include <string>
#include <string_view>
#include <vector>

#include "schema/Rows.h"

namespace schema {

// One column as a row type declares it.
struct ColumnRef {
    std::string_view table;
    std::string_view name;
    std::string_view kind;  // as written in a statement: "LONG", "TEXT(8)"
};

template <class Row>
constexpr ColumnRef columnRef(typename Row::Col c) {
    const Column& col = Row::columns[static_cast<std::size_t>(c)];
    return {Row::table, col.name, col.kind};
}

struct UpgradeStep {
    // What the step checks: the state that leaves the table alone. Otherwise it runs
    //   Present         ALTER TABLE t ADD COLUMN c kind          (appended last, Null in every row)
    //   DeclaredSize    ALTER TABLE t ALTER COLUMN c kind        (a text column of another size)
    //   Text            ALTER TABLE t ALTER COLUMN c kind        (a column that is no text; any size passes)
    //   DeclaredType    ALTER TABLE t ALTER COLUMN c kind, for c and each column after it
    //                   (only the first column's type is looked at)
    //   PrimaryKey      DROP INDEX PrimaryKey ON t (when there is one), then
    //                   CREATE INDEX PrimaryKey ON t (c1,c2,…) WITH PRIMARY
    //                   (the index is left alone when it is unique over exactly these columns)
    //   Index           CREATE INDEX i ON t (c1,c2,…) [WHERE condition], when the table has no
    //                   index named i
    // A size or type check on a column the table lacks runs its ALTER, which then fails.
    enum class Check { Present, DeclaredSize, Text, DeclaredType, PrimaryKey, Index };

    Check check;
    std::vector<ColumnRef> columns;  // the first is looked at; all are changed (or make the key)
    std::string_view index = {};     // Index: the index's name
    std::string_view where = {};     // Index: the condition of a partial index ("" for none)
    // A job without the step's table is left as it is (the column records something about
    // rows the job does not have); any other failure fails the step.
    bool tableMayBeMissing = false;

    std::string_view table() const { return columns.front().table; }
    // "ZenkaiData.SaveOrder", "EditData.PrimaryKey", "T.<index>": how failures and tests name the step.
    std::string name() const;
    // The statements the step runs when its check fails (the DROP INDEX only when the index is there).
    std::vector<std::string> statements() const;
};

// Every upgrade of a job database, in the order they run.
const std::vector<UpgradeStep>& jobDatabaseUpgrades();

// A step that failed: the engine's error number, and a description that names the table
// ("ZenkaiData: Item not found in this collection.").
class UpgradeFailed : public vb::Error {
public:
    UpgradeFailed(const UpgradeStep& step, bool whileChecking, long number, const std::string& description);

    std::string table;
    std::string step;         // UpgradeStep::name()
    bool whileChecking;       // the table (or its definition) could not be looked at; nothing ran
};

// Runs one step on a database of the default workspace: checks, and when the check fails
// runs the statements in one transaction. Returns the statements run (none when the table
// was current). Raises UpgradeFailed; the table is then as it was.
std::vector<std::string> applyUpgrade(dao::Database& db, const UpgradeStep& step);

// The entry point: runs every step of jobDatabaseUpgrades() in order on a database of the
// default workspace and returns the statements run. Stops at the first step that fails
// (UpgradeFailed, its table as it was); the steps before it stay applied.
std::vector<std::string> upgradeJobDatabase(dao::Database& db);

// The step of the list that looks at this column (std::logic_error when there is none).
const UpgradeStep& upgradeOf(const ColumnRef& column);

// Runs the list's one step for a column of a row type, for a window that needs only its
// own table current; true when it changed the table.
template <class Row>
bool upgradeColumn(dao::Database& db, typename Row::Col c) {
    return !applyUpgrade(db, upgradeOf(columnRef<Row>(c))).empty();
}

// Whether the table has the column (names compared without regard to case, as the
// engine does). 3265 when the table is missing.
bool hasColumn(dao::Database& db, const std::string& table, const std::string& column);

}  // namespace schema
