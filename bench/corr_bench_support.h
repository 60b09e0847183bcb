#pragma once
// What the correction program's benchmarks share: a fresh job database in the temporary
// folder, the program's connection beside SQLite's own on it, and the timing of the program's
// step beside the direct way of doing the same work.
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

}  // namespace corr_bench
