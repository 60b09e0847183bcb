#include "hdfile/core/StartUpgrade.h"

#include "schema/Upgrade.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace hdfile::core {

namespace {

using Check = schema::UpgradeStep::Check;

bool startsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// "TEXT(13)": a text of a size, as the master declares it.
bool sizedText(std::string_view kind) {
    if (!startsWith(kind, "TEXT(") || kind.size() < 7 || kind.back() != ')' || kind[5] == '0') return false;
    const std::string_view digits = kind.substr(5, kind.size() - 6);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Kinds whose declared word the engine reads back as the type the step compares with.
bool plainKind(std::string_view kind) {
    return kind == "TEXT" || sizedText(kind) || kind == "LONG" || kind == "COUNTER" || kind == "SHORT" ||
           kind == "DOUBLE";
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Whether the statement that made a table declares the column `name` with a kind that
// begins with `declared` (`"name" TEXT(2) COLLATE …`); with `whole`, the kind is `declared`
// itself, followed only by the clauses the master writes after a kind.
bool declares(std::string_view create, std::string_view name, std::string_view declared, bool whole) {
    const std::string head = quoted(name) + " " + std::string(declared);
    for (std::size_t at = create.find(head); at != std::string_view::npos; at = create.find(head, at + 1)) {
        const char before = at > 0 ? create[at - 1] : ' ';
        if (before != '(' && before != ',' && before != ' ' && before != '\n' && before != '\t') continue;
        // Every kind the master writes begins with a capital letter.
        const std::size_t kind = at + name.size() + 3;  // after the quotes and the blank
        if (kind >= create.size() || create[kind] < 'A' || create[kind] > 'Z') continue;
        if (!whole) return true;
        const std::string_view rest = create.substr(at + head.size());
        if (rest.empty() || rest[0] == ',' || rest[0] == ')') return true;
        for (std::string_view clause : {" COLLATE ", " CONSTRAINT ", " NOT NULL", " DEFAULT "})
            if (startsWith(rest, clause)) return true;
    }
    return false;
}

// Whether the table made by `create` is as the step wants it. Only the statements the master
// writes count: another spelling that the engine reads the same leaves this unsure, and the
// step then looks for itself.
bool asWanted(const schema::UpgradeStep& s, std::string_view create) {
    const schema::ColumnRef& c = s.columns.front();
    switch (s.check) {
    case Check::Present: return declares(create, c.name, "", false);
    case Check::DeclaredSize: return sizedText(c.kind) && declares(create, c.name, c.kind, true);
    case Check::Text: return declares(create, c.name, "TEXT", true) || declares(create, c.name, "TEXT(", false);
    case Check::DeclaredType: return plainKind(c.kind) && declares(create, c.name, c.kind, true);
    case Check::PrimaryKey:
    case Check::Index: break;
    }
    return false;
}


// The statement that makes the unique index PrimaryKey of the step's table over its columns.
std::string keyStatement(const schema::UpgradeStep& s) {
    std::string columns;
    for (const schema::ColumnRef& c : s.columns) columns += (columns.empty() ? "" : ", ") + quoted(c.name);
    return "CREATE UNIQUE INDEX \"PrimaryKey\" ON " + quoted(s.table()) + " (" + columns + ")";
}

// A row of sqlite_master that the layout read gives.
struct MasterRow {
    std::string type, table, name;
    std::optional<std::string> sql;  // none for the indexes the engine makes itself
};

// The tables the steps look at (each once), and the read of their statements and indexes.
std::vector<std::string> layoutTables() {
    std::vector<std::string> tables;
    for (const schema::UpgradeStep& s : schema::jobDatabaseUpgrades()) {
        const std::string table(s.table());
        if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
    }
    return tables;
}

std::string layoutQuery(std::size_t tables) {
    std::string names;
    for (std::size_t i = 0; i < tables; ++i) names += i ? ", ?" : "?";
    return "SELECT type, tbl_name, sql, name FROM sqlite_master WHERE tbl_name IN (" + names +
           ") AND type IN ('table', 'index')";
}

bool layoutCurrentFrom(const std::vector<MasterRow>& rows) {
    std::map<std::string, std::string> tables;  // name: CREATE TABLE
    std::map<std::string, std::string> keys;    // table: CREATE INDEX PrimaryKey
    std::map<std::string, std::string> indexes;  // table and index name in small letters: table
    for (const MasterRow& r : rows) {
        if (!r.sql) continue;
        if (r.type == "table")
            tables[r.table] = *r.sql;
        else if (r.name == "PrimaryKey")
            keys[r.table] = *r.sql;
        else
            indexes[vb::LCase(r.table) + '.' + vb::LCase(r.name)] = r.table;
    }
    for (const schema::UpgradeStep& s : schema::jobDatabaseUpgrades()) {
        const std::string table(s.table());
        if (s.check == Check::PrimaryKey) {
            const auto key = keys.find(table);
            if (!tables.count(table) || key == keys.end() || key->second != keyStatement(s)) return false;
            continue;
        }
        // As the step itself looks: an index of that name on the table, its names written in
        // any case.
        if (s.check == Check::Index) {
            if (!indexes.count(vb::LCase(table) + '.' + vb::LCase(s.index))) return false;
            continue;
        }
        const auto create = tables.find(table);
        if (create == tables.end() || !asWanted(s, create->second)) return false;
    }
    return true;
}

// The layout read on a connection of its own that only reads; nothing when the file cannot be
// read so (missing, locked, no database). The connection is closed before this returns.
std::optional<bool> readLayoutAlone(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    const std::vector<std::string> tables = layoutTables();
    const std::string query = layoutQuery(tables.size());
    sqlite3_stmt* st = nullptr;
    std::optional<bool> current;
    if (sqlite3_prepare_v2(db, query.c_str(), static_cast<int>(query.size()), &st, nullptr) == SQLITE_OK) {
        for (std::size_t i = 0; i < tables.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i) + 1, tables[i].c_str(), static_cast<int>(tables[i].size()),
                              SQLITE_TRANSIENT);
        std::vector<MasterRow> rows;
        const auto text = [st](int column) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, column))) : std::string();
        };
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            MasterRow r{text(0), text(1), text(3), std::nullopt};
            if (sqlite3_column_type(st, 2) != SQLITE_NULL) r.sql = text(2);
            rows.push_back(std::move(r));
        }
        if (rc == SQLITE_DONE) current = layoutCurrentFrom(rows);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return current;
}

}  // namespace

bool jobLayoutCurrent(dao::Database& db) {
    // The statements that made the tables the steps look at, and the key index, in one read.
    const std::vector<std::string> tables = layoutTables();
    dao::Params params;
    for (const std::string& t : tables) params.emplace_back(t);
    std::vector<MasterRow> rows;
    dao::Recordset rs = db.OpenRecordset(layoutQuery(tables.size()), dao::dbOpenSnapshot, params);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant sql = rs.Fields(2).Value();
        rows.push_back({vb::CStr(rs.Fields(0).Value()), vb::CStr(rs.Fields(1).Value()), vb::CStr(rs.Fields(3).Value()),
                        sql.isNull() ? std::nullopt : std::optional<std::string>(vb::CStr(sql))});
    }
    rs.Close();
    return layoutCurrentFrom(rows);
}

JobLayoutReadAhead::JobLayoutReadAhead(const std::string& path) {
    try {
        worker_ = std::thread([this, path] {
            const std::optional<bool> current = readLayoutAlone(path);
            state_.store(current.value_or(false) ? kCurrent : kNotCurrent, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        state_ = kNotCurrent;  // no thread to spare: the start reads the layout itself
    }
}

JobLayoutReadAhead::~JobLayoutReadAhead() {
    if (worker_.joinable()) worker_.join();
}

void JobLayoutReadAhead::wait() {
    if (worker_.joinable()) worker_.join();
}

bool JobLayoutReadAhead::foundCurrent() const { return state_.load(std::memory_order_acquire) == kCurrent; }

std::vector<std::string> upgradeJobAtStart(dao::Database& db, JobLayoutReadAhead* ahead) {
    // Found current ahead, on the same file: nothing to read again.
    if (ahead && ahead->foundCurrent()) return {};
    try {
        if (jobLayoutCurrent(db)) return {};
    } catch (const std::exception&) {
        // Unread here, the steps read (and report) the tables themselves.
    }
    return schema::upgradeJobDatabase(db);
}

}  // namespace hdfile::core
