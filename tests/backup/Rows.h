#pragma once
// Job databases for the backup tests: rows in every table, made from each table's own
// columns so that new tables and columns are covered without touching the tests, and
// reading a table back for comparison.

#include "backup/core/Dump.h"
#include "dao/Dao.h"
#include "vb/Conversion.h"
#include "vb/Variant.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace backup::test {

// Texts that a naive dump would not carry: they read as the dump's own markers, hold
// a line break that would start a row of their own, or a character that code page 932
// holds only under another code point.
inline const std::vector<std::string>& awkwardTexts() {
    static const std::vector<std::string> t = {
        "Null", "Space(0)", "x\r\nInf:1,\r\nDat:Z", "波〜線", "a\\nb", "\nDat:", "Ω≒①㈱", " 先頭空白 "};
    return t;
}

// Cuts a text to at most n characters (UTF-8 aware).
inline std::string cutChars(const std::string& s, long n) {
    std::string out;
    long count = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (count == n) break;
        out += s.substr(i, len);
        i += len;
        ++count;
    }
    return out;
}

// The value of one column in row r of a generated table. Row kinds by r % 4: 0 plain
// values (Japanese text, numbers), 1 Null, 2 empty texts and edge numbers, 3 awkward
// texts and doubles that 15 digits would not carry.
inline vb::Variant generated(const dao::FieldDef& f, int r, const std::string& job) {
    if (f.Name == "JobId") return vb::Variant(job);
    const int kind = r % 4;
    if (kind == 1 && !(f.Attributes & dao::dbAutoIncrField)) return vb::Null;
    switch (f.Type) {
    case dao::dbText:
    case dao::dbMemo: {
        const long size = f.Type == dao::dbMemo ? 1000 : f.Size;
        if (kind == 2) return vb::Variant(std::string());
        if (kind == 0 && f.Name.find("日") != std::string::npos)  // dates are kept as text
            return vb::Variant(cutChars("2024/05/" + std::to_string(10 + r % 20), size));
        const std::string base = kind == 0 ? std::to_string(r) + "東京都千代田区" + f.Name
                                           : awkwardTexts()[static_cast<size_t>(r / 4) % awkwardTexts().size()];
        std::string t = cutChars(std::to_string(r % 10) + base, size);
        if (size >= 12 && kind == 3) t = cutChars(base + std::to_string(r), size);
        return vb::Variant(t);
    }
    case dao::dbBoolean: return vb::Variant(kind == 0);
    case dao::dbByte: return vb::Variant(static_cast<std::uint8_t>(kind == 2 ? 0 : 200 + r % 50));
    case dao::dbInteger: return vb::Variant(static_cast<std::int16_t>(kind == 2 ? -32768 : 100 + r));
    case dao::dbLong: return vb::Variant(kind == 2 ? -2147483647 + r : 1000 + r);
    case dao::dbSingle: return vb::Variant(kind == 2 ? 3.4e38f : 0.1f * static_cast<float>(r + 1));
    case dao::dbDouble:
    case dao::dbCurrency: {
        if (kind == 0) return vb::Variant(12.3456 + r);
        if (kind == 2) return vb::Variant(-1e-300);
        return vb::Variant((0.1 + 0.2) * (r + 1) + 1.0 / 3.0);  // needs 17 digits
    }
    case dao::dbDate: return vb::Variant::date(45000.5 + r + (kind == 3 ? 0.123456789 : 0.0));
    }
    return vb::Null;
}

// Adds `rows` generated rows to every table of the database (except those in skip).
inline void fillEveryTable(const std::string& dbPath, int rows, const std::string& job,
                           const std::vector<std::string>& skip = {}) {
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db = ws.OpenDatabase(dbPath);
    ws.BeginTrans();
    dao::TableDefs defs = db.TableDefs();
    for (int t = 0; t < defs.Count(); ++t) {
        const dao::TableDef& def = defs(t);
        if (std::find(skip.begin(), skip.end(), def.Name()) != skip.end()) continue;
        dao::Recordset rs = db.OpenRecordset(def.Name(), dao::dbOpenTable);
        for (int r = 0; r < rows; ++r) {
            rs.AddNew();
            for (const dao::FieldDef& f : def.Fields())
                if (!(f.Attributes & dao::dbAutoIncrField)) rs.Fields(f.Name) = generated(f, r, job);
            rs.Update();
        }
        rs.Close();
    }
    ws.CommitTrans();
    db.Close();
}

// A table's rows in stored order, each row as its values by column name.
using Row = std::map<std::string, vb::Variant>;

inline std::vector<Row> readTable(const std::string& dbPath, const std::string& table) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    std::vector<Row> rows;
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + table + " ORDER BY rowid", dao::dbOpenSnapshot);
    while (!rs.IsEOF()) {
        Row row;
        for (int i = 0; i < rs.Fields().Count(); ++i) row[rs.Fields(i).Name()] = rs.Fields(i).Value();
        rows.push_back(std::move(row));
        rs.MoveNext();
    }
    rs.Close();
    db.Close();
    return rows;
}

inline std::vector<std::string> tableNames(const std::string& dbPath) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    std::vector<std::string> names;
    dao::TableDefs defs = db.TableDefs();
    for (int t = 0; t < defs.Count(); ++t) names.push_back(defs(t).Name());
    db.Close();
    return names;
}

// A row as text for failure messages and comparisons, leaving out the named columns.
inline std::string rowText(const Row& row, const std::vector<std::string>& leaveOut = {}) {
    std::string s;
    for (const auto& [name, v] : row) {
        if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
        bool escaped = false;
        s += name + "=" + backup::dumpValueText(v, escaped) + "|" + std::to_string(static_cast<int>(v.type())) + "; ";
    }
    return s;
}

// Every table of a database as its rows' texts, for comparing whole jobs; read through one
// connection.
using Snapshot = std::map<std::string, std::vector<std::string>>;
inline Snapshot snapshot(const std::string& dbPath) {
    Snapshot s;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    dao::TableDefs defs = db.TableDefs();
    for (int t = 0; t < defs.Count(); ++t) {
        const std::string name = defs(t).Name();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + name + " ORDER BY rowid", dao::dbOpenSnapshot);
        while (!rs.IsEOF()) {
            Row row;
            for (int i = 0; i < rs.Fields().Count(); ++i) row[rs.Fields(i).Name()] = rs.Fields(i).Value();
            s[name].push_back(rowText(row));
            rs.MoveNext();
        }
        rs.Close();
    }
    db.Close();
    return s;
}

inline vb::Variant scalar(const std::string& dbPath, const std::string& sql, const dao::Params& params = {}) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    vb::Variant v = rs.IsEOF() ? vb::Null : rs.Fields(0).Value();
    rs.Close();
    db.Close();
    return v;
}

inline void execute(const std::string& dbPath, const std::vector<std::string>& statements) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    for (const std::string& s : statements) db.Execute(s);
    db.Close();
}

}  // namespace backup::test
