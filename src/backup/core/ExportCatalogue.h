#pragma once
// The tables of the job export, by their fixed numbers 1 to 34, with how each one
// reaches the target job: its kind, its key, and the columns its rows carry.

#include "dao/Dao.h"
#include "vb/Variant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backup {

enum class ExportKind {
    Keyed = 1,       // a row updates the target row of the same key, or is added
    Whole = 2,       // the table's rows are appended with the target's job letter
    Renumbered = 3,  // rows get running numbers after the target's own (EditTextData, KansokuSeikaData)
    Sections = 4,    // EditData: group numbers shifted past the target's largest
};

// What a column of a row copy holds in the target.
enum class Render {
    JobLetter,          // the target job letter
    Value,              // the source row's value
    ZeroForBlank,       // the source value, 0 when it is Null or blank
    KeyNumber,          // the running number prepared for the row
    KeyNumberPlusValue  // the source value raised by the prepared number
};

struct ExportColumn {
    const char* name;
    Render render = Render::Value;
    // Carried only when both the source and the target table have the column (columns
    // that other programs add at run time).
    bool optional = false;
};

struct ExportTable {
    int number = 0;
    const char* name = nullptr;  // nullptr: the number is passed over
    ExportKind kind = ExportKind::Keyed;
    // Keyed tables: the columns that find the target row (JobId aside).
    std::vector<const char*> keys;
    // Row copies: the target's columns and what each one holds. Whole copies carry
    // every column that both tables have and list nothing here.
    std::vector<ExportColumn> columns;
    // Keyed tables: value columns that an update leaves as they are.
    std::vector<const char*> keptOnUpdate;
    // The source statement (no condition: every row of the source job).
    std::string source;
};

// Numbers 1 to 34 in order.
const std::vector<ExportTable>& exportTables();
// The entry of a number; nullptr outside 1 to 34.
const ExportTable* exportTable(int number);

// The kind of a number: 2, 3 or 4 for the tables of those kinds, 1 for every other
// number (also outside 1 to 34).
int fnc_TBLSerach(int number);
// The source statement of a number, "" where it is passed over (27, 29 to 33, others).
std::string fnc_GetMstSelectSQL(int number);

// How many numbers an export walks: the five comment masters only, or all.
inline constexpr int CommentTablesCount = 5;
inline constexpr int AllTablesCount = 34;

// A statement with its bound values.
struct Statement {
    std::string sql;
    dao::Params params;
    // The statement with its values written in, for the export's error log only:
    // texts quoted, Null as NULL, line breaks as blanks.
    std::string display() const;
};

// One source row: the values of the columns that the copy carries, by name.
struct SourceRow {
    std::vector<std::string> names;
    std::vector<vb::Variant> values;
    const vb::Variant& operator[](std::string_view name) const;  // 3265 when missing
    vb::Variant& at(std::string_view name);
};

// The statements of a keyed table for one row: find the target row with the same key
// (a Null key finds a Null key), update it, or add the row. columns are the carried
// columns of the table (see carriedColumns).
Statement keyedLookup(const ExportTable& t, const std::string& target, const SourceRow& row);
Statement keyedUpdate(const ExportTable& t, const std::vector<ExportColumn>& columns, const std::string& target,
                      const SourceRow& row);
// The insertion of one row with a column list; keyNumber is the running number
// prepared for the row (renumbered tables, EditData).
Statement rowInsert(const ExportTable& t, const std::vector<ExportColumn>& columns, const std::string& target,
                    const SourceRow& row, std::int32_t keyNumber = 0);

// The values that the columns take in the target for one row.
dao::Params columnValues(const std::vector<ExportColumn>& columns, const std::string& target, const SourceRow& row,
                         std::int32_t keyNumber = 0);

// The catalogue columns of a row-copy table that this pair of tables carries: every
// column that is not optional, and each optional one that both tables have.
std::vector<ExportColumn> carriedColumns(const ExportTable& t, const std::vector<std::string>& sourceColumns,
                                         const std::vector<std::string>& targetColumns);

// The column names of a table in a database, in order.
std::vector<std::string> tableColumns(dao::Database& db, const std::string& table);

}  // namespace backup
