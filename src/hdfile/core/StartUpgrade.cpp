#include "hdfile/core/StartUpgrade.h"

#include "schema/Upgrade.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string_view>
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

}  // namespace

bool jobLayoutCurrent(dao::Database& db) {
    const std::vector<schema::UpgradeStep>& steps = schema::jobDatabaseUpgrades();
    // The statements that made the tables the steps look at, and the key index, in one read.
    std::string names;
    dao::Params params;
    for (const schema::UpgradeStep& s : steps) {
        const std::string table(s.table());
        if (std::find(params.begin(), params.end(), vb::Variant(table)) != params.end()) continue;
        names += names.empty() ? "?" : ", ?";
        params.emplace_back(table);
    }
    std::map<std::string, std::string> tables;  // name: CREATE TABLE
    std::map<std::string, std::string> keys;    // table: CREATE INDEX PrimaryKey
    std::map<std::string, std::string> indexes;  // table and index name in small letters: table
    dao::Recordset rs = db.OpenRecordset("SELECT type, tbl_name, sql, name FROM sqlite_master WHERE tbl_name IN (" +
                                             names + ") AND type IN ('table', 'index')",
                                         dao::dbOpenSnapshot, params);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant sql = rs.Fields(2).Value();
        if (sql.isNull()) continue;
        const std::string table = vb::CStr(rs.Fields(1).Value());
        const std::string name = vb::CStr(rs.Fields(3).Value());
        if (vb::CStr(rs.Fields(0).Value()) == "table")
            tables[table] = vb::CStr(sql);
        else if (name == "PrimaryKey")
            keys[table] = vb::CStr(sql);
        else
            indexes[vb::LCase(table) + '.' + vb::LCase(name)] = table;
    }
    rs.Close();
    for (const schema::UpgradeStep& s : steps) {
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

std::any jobLayoutCurrentAhead(dao::Database& db) { return jobLayoutCurrent(db); }

std::vector<std::string> upgradeJobAtStart(dao::Database& db) {
    if (const std::optional<std::any> ahead = dao::takeAheadRead(db)) {
        if (const bool* current = std::any_cast<bool>(&*ahead)) {
            if (*current) return {};
            return schema::upgradeJobDatabase(db);
        }
    }
    try {
        if (jobLayoutCurrent(db)) return {};
    } catch (const std::exception&) {
        // Unread here, the steps read (and report) the tables themselves.
    }
    return schema::upgradeJobDatabase(db);
}

}  // namespace hdfile::core
