// A continuous variation series and a variation calculation book of 10,000 benchmarks:
// building and saving each, beside the direct way (SQLite's C API, one query or one
// prepared insert in one transaction, over a plain loop) on the same file.
//   layer_ms   time of the program's step per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations

#include "schema/Schema.h"
#include "trend/core/Diagram.h"
#include "trend/core/Hksnb.h"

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

// One stored report and one route of results, 10,000 benchmarks each.
const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("ravo_diagrambench_" + std::to_string(::getpid()) + ".mdb"))
                .string();
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        dao::Transaction tx;
        for (int i = 1; i <= kBenchmarks; ++i) {
            const bool last = i == kBenchmarks;
            const std::string bm = "BM" + std::to_string(i);
            const std::string h = std::to_string(10.0 + i * 0.001);
            db.Execute("INSERT INTO KansokuData (SaveOrder, JobId, 事業番号, 路線番号, 速報No, DataKubun, 標石番号,"
                       " 観測年月日, 標高, 前回標高, 標高_前回標高, 速報EndDataFlg) VALUES (?, 'A', 'P1', 'R1      ',"
                       " '1', '0', ?, ?, ?, ?, '1.0', ?)",
                       dao::Params{vb::Variant(static_cast<long>(i)), vb::Variant(bm),
                                   last ? vb::Null : vb::Variant("20240501"), vb::Variant(h), vb::Variant(h),
                                   vb::Variant(last ? "-1" : " ")});
            db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 都道府県, 郡市,"
                       " 町村, 標石番号, 標高, 中数, 前回標高, 前回中数, 変動量, RosenEndDataFlg, 観測年月日, 前回観測日)"
                       " VALUES ('A', 'P1', 'R1      ', ?, '0', '東京都', '港区', '芝', ?, ?, '0.0010', ?, '0.0010',"
                       " '1.0', ?, '20240501', '2019/06/01')",
                       dao::Params{vb::Variant(static_cast<long>(i)), vb::Variant(bm), vb::Variant(h),
                                   vb::Variant(std::to_string(10.0 + i * 0.001 - 0.001)),
                                   vb::Variant(last ? "-1" : "")});
        }
        tx.commit();
        db.Close();
        return p;
    }();
    return path;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Timing {
    double layer = 0, plain = 0;
    void report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["layer_ms"] = layer / n;
        state.counters["direct_ms"] = plain / n;
        state.counters["ratio"] = plain > 0 ? layer / plain : 0;
    }
};

std::string text(sqlite3_stmt* st, int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The direct series: one query, points into a vector of rows.
void directSeries(sqlite3* db, std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 標石番号, 観測年月日, 標高, 標高_前回標高, 速報EndDataFlg FROM KansokuData WHERE JobId = 'A'"
                       " AND 事業番号 = 'P1' AND 路線番号 = 'R1      ' AND 速報No = '1' ORDER BY SaveOrder",
                       -1, &st, nullptr);
    rows.clear();
    while (sqlite3_step(st) == SQLITE_ROW) rows.push_back({text(st, 0), text(st, 1), text(st, 2), text(st, 3)});
    sqlite3_finalize(st);
}

// The direct series save: delete and one prepared insert per point in one transaction.
void directSeriesSave(sqlite3* db, const std::vector<std::vector<std::string>>& rows) {
    sqlite3_exec(db, "BEGIN; DELETE FROM SokuhouRenzokuHendouGraph WHERE 変動図Code = 'DIRECT'", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO SokuhouRenzokuHendouGraph (JobId, 事業番号, 路線番号, 速報No, 変動図Code,"
                       " 観測年月日, 標石番号, 標高, 中数_前回, XOrder) VALUES ('A', 'P1', 'R1      ', '1', 'DIRECT',"
                       " ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    int i = 0;
    for (const auto& r : rows) {
        sqlite3_bind_text(st, 1, r[1].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, r[0].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, std::strtod(r[2].c_str(), nullptr));
        sqlite3_bind_double(st, 4, std::strtod(r[3].c_str(), nullptr));
        sqlite3_bind_int(st, 5, ++i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The direct book: one query, heights carried in a double, texts by snprintf.
void directBook(sqlite3* db, std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 標石番号, 標高, 中数, 前回標高, 前回中数, 変動量, RosenEndDataFlg FROM KansokuSeikaData"
                       " WHERE JobId = 'A' AND 事業番号 = 'P1' AND 路線番号 = 'R1      ' ORDER BY SaveOrder",
                       -1, &st, nullptr);
    rows.clear();
    double h = 0, mean = 0;
    bool first = true;
    char buf[64];
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (text(st, 6) == "-1") continue;
        h = first ? std::strtod(text(st, 1).c_str(), nullptr) : h + mean;
        first = false;
        std::snprintf(buf, sizeof buf, "%.4f", h);
        rows.push_back({text(st, 0), buf, text(st, 3), text(st, 5), text(st, 2), text(st, 4)});
        mean = std::strtod(text(st, 2).c_str(), nullptr);
    }
    sqlite3_finalize(st);
}

void directBookSave(sqlite3* db, const std::vector<std::vector<std::string>>& rows) {
    sqlite3_exec(db, "BEGIN; DELETE FROM HendokansokuboData WHERE JobId = 'A' AND 変動観測簿No = 'DIRECT'", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO HendokansokuboData (JobId, SaveOrder, 事業番号, 路線番号, 変動観測簿No, 水準点番号,"
                       " 今回観測成果, 前回観測成果, 変動量, 今回中数, 前回中数, RosenEndFlg) VALUES ('A', ?, 'P1',"
                       " 'R1', 'DIRECT', ?, ?, ?, ?, ?, ?, '')",
                       -1, &st, nullptr);
    int i = 0;
    for (const auto& r : rows) {
        sqlite3_bind_int(st, 1, ++i);
        for (int c = 0; c < 6; ++c) sqlite3_bind_text(st, c + 2, r[static_cast<std::size_t>(c)].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

struct Handles {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    sqlite3* raw = nullptr;
    trend::Job job{jobDatabase(), "A", 1};
    Handles() { sqlite3_open(jobDatabase().c_str(), &raw); }
    ~Handles() {
        sqlite3_close(raw);
        db.Close();
    }
};

void BM_SeriesBuild(benchmark::State& state) {
    Handles h;
    const std::vector<std::string> items{trend::reportItem("P1", "R1", "1")};
    std::vector<std::vector<std::string>> rows;
    Timing t;
    for (auto _ : state) {
        vb::TextGrid grid = trend::HndzSetFcInitToGrid1();
        const auto t0 = Clock::now();
        const bool ok = trend::HndzGetDbGrid1FromKansokuData(h.db, h.job, items, grid);
        const auto t1 = Clock::now();
        directSeries(h.raw, rows);
        const auto t2 = Clock::now();
        if (!ok || grid.Rows() != kBenchmarks + 1) state.SkipWithError("build failed");
        t.layer += ms(t0, t1);
        t.plain += ms(t1, t2);
    }
    t.report(state);
}
BENCHMARK(BM_SeriesBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeriesSave(benchmark::State& state) {
    Handles h;
    const std::vector<std::string> items{trend::reportItem("P1", "R1", "1")};
    vb::TextGrid grid = trend::HndzSetFcInitToGrid1();
    trend::HndzGetDbGrid1FromKansokuData(h.db, h.job, items, grid);
    std::vector<std::vector<std::string>> rows;
    directSeries(h.raw, rows);
    const std::string code = trend::diagramCode("P1", "R1", "1");
    Timing t;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool ok = trend::HndzSetDbRenzokuGraphFromGrid1(h.db, h.job, "P1", "R1", "1", code, grid);
        const auto t1 = Clock::now();
        directSeriesSave(h.raw, rows);
        const auto t2 = Clock::now();
        if (!ok) state.SkipWithError("save failed");
        t.layer += ms(t0, t1);
        t.plain += ms(t1, t2);
    }
    t.report(state);
}
BENCHMARK(BM_SeriesSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BookBuild(benchmark::State& state) {
    Handles h;
    const std::vector<std::string> items{trend::routeItem("P1", "R1")};
    std::vector<std::vector<std::string>> rows;
    Timing t;
    for (auto _ : state) {
        vb::TextGrid grid = trend::HKsnbSetFcInitToGrid1();
        trend::HksnbPeriods periods;
        const auto t0 = Clock::now();
        const bool ok = trend::HKsnbGetDbGrid1FromKansokuData(h.db, h.job, items, grid, periods);
        const auto t1 = Clock::now();
        directBook(h.raw, rows);
        const auto t2 = Clock::now();
        if (!ok || grid.Rows() != 2 * kBenchmarks) state.SkipWithError("build failed");
        t.layer += ms(t0, t1);
        t.plain += ms(t1, t2);
    }
    t.report(state);
}
BENCHMARK(BM_BookBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BookSave(benchmark::State& state) {
    Handles h;
    const std::vector<std::string> items{trend::routeItem("P1", "R1")};
    vb::TextGrid grid = trend::HKsnbSetFcInitToGrid1();
    trend::HksnbPeriods periods;
    trend::HKsnbGetDbGrid1FromKansokuData(h.db, h.job, items, grid, periods);
    std::vector<std::vector<std::string>> rows;
    directBook(h.raw, rows);
    Timing t;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool ok = trend::HKsnbSave(h.db, h.job, "1", grid, periods);
        const auto t1 = Clock::now();
        directBookSave(h.raw, rows);
        const auto t2 = Clock::now();
        if (!ok) state.SkipWithError("save failed");
        t.layer += ms(t0, t1);
        t.plain += ms(t1, t2);
    }
    t.report(state);
}
BENCHMARK(BM_BookSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
