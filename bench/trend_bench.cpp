// A preliminary report of 10,000 benchmarks on one route: loading the observed results
// and computing the report grid, beside the direct way (one SQLite C API query, strtod
// and snprintf over a plain loop carrying the heights and distances) on the same file.
//   layer_ms   time of the program's step per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations

#include "schema/Schema.h"
#include "trend/core/Prelim.h"

#include "dao/Dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBenchmarks = 10000;
using Clock = std::chrono::steady_clock;

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("ravo_trendbench_" + std::to_string(::getpid()) + ".mdb"))
                .string();
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        dao::Transaction tx;
        for (int i = 1; i <= kBenchmarks; ++i) {
            const bool last = i == kBenchmarks;
            db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 標石番号,"
                       " 観測年月日, 距離, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 標高, 中数,"
                       " RosenEndDataFlg, 使用標尺名_分類番号, 測点数)"
                       " VALUES ('A', 'P1', 'R1      ', ?, '0', ?, ?, ?, ' ', ?, '-', ?, ?, ?, '  ', '1', '4')",
                       dao::Params{vb::Variant(static_cast<long>(i)), vb::Variant("BM" + std::to_string(i)),
                                   last ? vb::Null : vb::Variant("20240501"),
                                   vb::Variant(std::to_string(500 + i % 1500)),
                                   vb::Variant(std::to_string(1.2345 + (i % 7) * 0.0001)),
                                   vb::Variant(std::to_string(1.2345 + (i % 5) * 0.0001)),
                                   vb::Variant(i == 1 ? "10.0000" : ""), vb::Variant(last ? "" : "1.2346")});
        }
        tx.commit();
        db.Close();
        return p;
    }();
    return path;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The direct way: one query, heights and distances carried in doubles, texts by snprintf.
void direct(sqlite3* db, std::vector<std::string>& texts) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 標石番号, 観測年月日, 距離, 往観側比高, 復観側比高, 標高, 中数 FROM KansokuSeikaData"
                       " WHERE JobId = 'A' AND 事業番号 = 'P1' AND 路線番号 = 'R1      ' AND DataKubun = '0'"
                       " AND SaveOrder BETWEEN 1 AND 10000 ORDER BY SaveOrder",
                       -1, &st, nullptr);
    texts.clear();
    char buf[64];
    double h = 0, sum = 0;
    bool first = true;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto num = [&](int c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            return t ? std::strtod(reinterpret_cast<const char*>(t), nullptr) : 0.0;
        };
        if (first) h = num(5);
        first = false;
        std::snprintf(buf, sizeof buf, "%.4f", h);
        texts.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "%.1f", (num(3) - num(4)) * 1000);
        texts.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "%.0f", sum);
        texts.emplace_back(buf);
        h += num(6);
        sum += num(2);
    }
    sqlite3_finalize(st);
}

void BM_LoadAndCompute(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    sqlite3* raw = nullptr;
    sqlite3_open(jobDatabase().c_str(), &raw);
    trend::Job job{jobDatabase(), "A", 1};
    std::vector<std::string> texts;
    double layer = 0, plain = 0;
    for (auto _ : state) {
        trend::PrState st;
        trend::PrGrid grid;
        const auto t0 = Clock::now();
        const bool ok = trend::loadNewReport(db, job, trend::PrSelection{"0", "P1", "R1", 1, kBenchmarks}, st, grid);
        const auto t1 = Clock::now();
        direct(raw, texts);
        const auto t2 = Clock::now();
        if (!ok || st.recCount != kBenchmarks) state.SkipWithError("load failed");
        layer += ms(t0, t1);
        plain += ms(t1, t2);
        benchmark::DoNotOptimize(grid);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = layer / n;
    state.counters["direct_ms"] = plain / n;
    state.counters["ratio"] = plain > 0 ? layer / plain : 0;
    sqlite3_close(raw);
    db.Close();
}
BENCHMARK(BM_LoadAndCompute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
