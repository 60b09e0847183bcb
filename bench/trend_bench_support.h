#pragma once
// What the trend program's benchmarks share: a job database file of their own, the
// program's connection beside a raw SQLite handle on it, and the timing of the program's
// step beside the direct way.
//   layer_ms   time of the program's step per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations
//   layer_faults, direct_faults  page faults (fresh memory touched) per iteration of each

#include "schema/Schema.h"
#include "trend/core/Prelim.h"

#include "dao/Dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace trendbench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Page faults of this process so far: each is memory touched for the first time.
inline long pageFaults() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// A result column as text; Null reads empty.
inline std::string columnText(sqlite3_stmt* st, int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

// A result column's text as a number; Null reads 0.
inline double columnNumber(sqlite3_stmt* st, int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? std::strtod(reinterpret_cast<const char*>(t), nullptr) : 0.0;
}

// A new, empty job database under the temporary folder, named `stem` and this process.
inline std::string freshJobFile(const std::string& stem) {
    const std::string p =
        (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ".mdb")).string();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
    schema::createMaster(p);
    return p;
}

// Runs `step` untimed until one run touches no fresh memory (at most 8 runs). A process's
// heap grows over the first few loads of a 10,000-benchmark grid (the grid, ~19 MB, no
// longer fits the hole its recordset's rows were carved from, so the heap is extended and
// its pages are touched for the first time, ~20 us each on this machine); without this the
// first benchmark of a run pays ~1,600 faults a load (~40 ms) that the next one does not.
template <class Step>
void warmUp(Step&& step) {
    for (int i = 0; i < 8; ++i) {
        const long before = pageFaults();
        step();
        if (pageFaults() - before < 64) break;
    }
}

// The program's connection and a raw SQLite handle on one job file, and job "A" of it.
struct Handles {
    dao::Database db;
    sqlite3* raw = nullptr;
    trend::Job job;
    explicit Handles(const std::string& path)
        : db(dao::DBEngine::Workspaces(0).OpenDatabase(path)), job{path, "A", 1} {
        sqlite3_open(path.c_str(), &raw);
        // The settings the program's connection runs with, so that both ways commit alike.
        sqlite3_exec(raw, "PRAGMA synchronous = NORMAL; PRAGMA cache_spill = 8192", nullptr, nullptr, nullptr);
    }
    ~Handles() {
        sqlite3_close(raw);
        db.Close();
    }
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
};

// The program's step and the direct way, timed one after the other in each iteration, taking
// turns at going first: whichever runs second finds what the first left (a database's log to
// fold back into its file, say), so a fixed order put that cost on one way only.
struct Timing {
    double layer = 0, plain = 0;
    long layerFaults = 0, plainFaults = 0;
    bool layerFirst = true;
    // Runs the program's step and the direct way; gives back what the step gave.
    template <class Layer, class Direct>
    auto time(Layer&& step, Direct&& direct) {
        auto timedStep = [&] {
            const long f0 = pageFaults();
            const auto t0 = Clock::now();
            auto result = step();
            layer += ms(t0, Clock::now());
            layerFaults += pageFaults() - f0;
            return result;
        };
        auto timedDirect = [&] {
            const long f0 = pageFaults();
            const auto t0 = Clock::now();
            direct();
            plain += ms(t0, Clock::now());
            plainFaults += pageFaults() - f0;
        };
        const bool first = layerFirst;
        layerFirst = !layerFirst;
        if (first) {
            auto result = timedStep();
            timedDirect();
            return result;
        }
        timedDirect();
        return timedStep();
    }
    void report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["layer_ms"] = layer / n;
        state.counters["direct_ms"] = plain / n;
        state.counters["ratio"] = plain > 0 ? layer / plain : 0;
        state.counters["layer_faults"] = static_cast<double>(layerFaults) / n;
        state.counters["direct_faults"] = static_cast<double>(plainFaults) / n;
    }
};

}  // namespace trendbench
