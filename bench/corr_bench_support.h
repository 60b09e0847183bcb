#pragma once
// What the correction program's benchmarks share: a fresh job database in the temporary
// folder, the program's connection beside SQLite's own on it, the timing of the program's
// step beside the direct way of doing the same work, and the check that a direct save stores
// what the program's save stores.
//   layer_ms   time of the correction program's step per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations

#include "SideBySide.h"
#include "schema/Schema.h"

#include "dao/Dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace corr_bench {

// An empty job database of the current layout at the temporary folder's `fileName`, whatever
// an earlier run left there removed first.
inline std::string newJobDatabase(const std::string& fileName) {
    const std::string p = (std::filesystem::temp_directory_path() / fileName).string();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
    schema::createMaster(p);
    return p;
}

// The program's connection and SQLite's own on the same database file.
struct Connections {
    explicit Connections(const std::string& path) {
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
        sqlite3_open(path.c_str(), &raw);
        sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    ~Connections() {
        sqlite3_close(raw);
        db.Close();
    }
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    dao::Database db;
    sqlite3* raw = nullptr;
};

// A column's text, "" for Null.
inline const char* text(sqlite3_stmt* st, int i) {
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The least time each paired benchmark runs for, in seconds.
constexpr double kMinTime = 1.0;

// Runs the step of the program and the direct way once per iteration, taking turns at going
// first (whichever runs second finds the caches, the heap and the database file as the first
// left them); `reset`, untimed, puts back before each program step what the step changes in
// place (a computed grid). The benchmarks run for a minimum time (kMinTime) rather than a
// few iterations, so that one slow iteration of a short step weighs little.
inline void compare(benchmark::State& state, const std::function<void()>& reset,
                    const std::function<void()>& layerStep, const std::function<void()>& directStep) {
    if (reset)
        bench::sideBySide(state, layerStep, directStep, reset);
    else
        bench::sideBySide(state, layerStep, directStep);
}

inline void compare(benchmark::State& state, const std::function<void()>& layerStep,
                    const std::function<void()>& directStep) {
    compare(state, nullptr, layerStep, directStep);
}

// The stored rows of a table for job A, each with its rowid and each value with its type, in
// rowid order.
inline std::string storedRows(sqlite3* db, const char* table) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT rowid, * FROM ") + table + " WHERE JobId = 'A' ORDER BY rowid").c_str(),
                       -1, &st, nullptr);
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            out += std::to_string(sqlite3_column_type(st, c)) + ":";
            if (const unsigned char* t = sqlite3_column_text(st, c)) out += reinterpret_cast<const char*>(t);
            out += '\t';
        }
        out += '\n';
    }
    sqlite3_finalize(st);
    return out;
}

// Changes the set of `table` that `where` (" WHERE …") selects the way a save that keeps its
// rows must mend: a remark typed over on every other row, the last row deleted, and a copy of
// the first with a SaveOrder no save writes added. Done again on the rows a save left, it
// gives the same rows, rowids and all. False where a step failed.
inline bool disturbSet(sqlite3* db, const std::string& table, const std::string& where) {
    const std::string sql = "BEGIN; UPDATE " + table + " SET 備考1 = '変更'" + where + " AND rowid % 2 = 0;" +
                            " DELETE FROM " + table + " WHERE rowid = (SELECT max(rowid) FROM " + table + where + ");" +
                            " CREATE TEMP TABLE Stray AS SELECT * FROM " + table + " WHERE rowid = (SELECT min(rowid) FROM " +
                            table + where + "); UPDATE Stray SET SaveOrder = 32000; INSERT INTO " + table +
                            " SELECT * FROM Stray; DROP TABLE Stray; COMMIT";
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A save pair. Once, untimed: from the same changed rows of the set that `where` selects in
// `tables[0]` (disturbSet), the direct save must leave in each of `tables` the rows the
// program's save leaves, each row where the program's save keeps it; then both are timed, each
// saving over what is stored.
inline void compareSaves(benchmark::State& state, sqlite3* raw, std::initializer_list<const char*> tables,
                         const std::string& where, const std::function<void()>& program,
                         const std::function<void()>& direct) {
    auto stored = [&] {
        std::string out;
        for (const char* t : tables) out += storedRows(raw, t);
        return out;
    };
    program();
    const std::string saved = stored();
    const bool disturbed = disturbSet(raw, *tables.begin(), where) && stored() != saved;
    program();
    const std::string expected = stored();
    if (!disturbed || expected.empty() || !disturbSet(raw, *tables.begin(), where)) {
        state.SkipWithError("the set's stored rows could not be changed and saved back");
        return;
    }
    direct();
    if (stored() != expected) {
        state.SkipWithError("the direct save does not store the program's rows");
        return;
    }
    compare(state, program, direct);
}

}  // namespace corr_bench
