// A continuous variation series and a variation calculation book of 10,000 benchmarks:
// building and saving each, beside the direct way (SQLite's C API, one query or one
// prepared insert in one transaction, over a plain loop) on the same file; the counters
// are those of trend_bench_support.h.

#include "trend/core/Diagram.h"
#include "trend/core/Hksnb.h"
#include "trend_bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace trendbench;

constexpr int kBenchmarks = 10000;

// One stored report and one route of results, 10,000 benchmarks each.
const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = freshJobFile("ravo_diagrambench");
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

std::string text(sqlite3_stmt* st, int c) { return columnText(st, c); }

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

struct Fixture : Handles {
    Fixture() : Handles(jobDatabase()) {}
};

void BM_SeriesBuild(benchmark::State& state) {
    Fixture h;
    const std::vector<std::string> items{trend::reportItem("P1", "R1", "1")};
    std::vector<std::vector<std::string>> rows;
    Timing t;
    for (auto _ : state) {
        vb::TextGrid grid = trend::HndzSetFcInitToGrid1();
        const bool ok = t.time([&] { return trend::HndzGetDbGrid1FromKansokuData(h.db, h.job, items, grid); },
                               [&] { directSeries(h.raw, rows); });
        if (!ok || grid.Rows() != kBenchmarks + 1) state.SkipWithError("build failed");
    }
    t.report(state);
}
BENCHMARK(BM_SeriesBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeriesSave(benchmark::State& state) {
    Fixture h;
    const std::vector<std::string> items{trend::reportItem("P1", "R1", "1")};
    vb::TextGrid grid = trend::HndzSetFcInitToGrid1();
    trend::HndzGetDbGrid1FromKansokuData(h.db, h.job, items, grid);
    std::vector<std::vector<std::string>> rows;
    directSeries(h.raw, rows);
    const std::string code = trend::diagramCode("P1", "R1", "1");
    Timing t;
    for (auto _ : state) {
        const bool ok = t.time(
            [&] { return trend::HndzSetDbRenzokuGraphFromGrid1(h.db, h.job, "P1", "R1", "1", code, grid); },
            [&] { directSeriesSave(h.raw, rows); });
        if (!ok) state.SkipWithError("save failed");
    }
    t.report(state);
}
BENCHMARK(BM_SeriesSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BookBuild(benchmark::State& state) {
    Fixture h;
    const std::vector<std::string> items{trend::routeItem("P1", "R1")};
    std::vector<std::vector<std::string>> rows;
    Timing t;
    for (auto _ : state) {
        vb::TextGrid grid = trend::HKsnbSetFcInitToGrid1();
        trend::HksnbPeriods periods;
        const bool ok = t.time([&] { return trend::HKsnbGetDbGrid1FromKansokuData(h.db, h.job, items, grid, periods); },
                               [&] { directBook(h.raw, rows); });
        if (!ok || grid.Rows() != 2 * kBenchmarks) state.SkipWithError("build failed");
    }
    t.report(state);
}
BENCHMARK(BM_BookBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BookSave(benchmark::State& state) {
    Fixture h;
    const std::vector<std::string> items{trend::routeItem("P1", "R1")};
    vb::TextGrid grid = trend::HKsnbSetFcInitToGrid1();
    trend::HksnbPeriods periods;
    trend::HKsnbGetDbGrid1FromKansokuData(h.db, h.job, items, grid, periods);
    std::vector<std::vector<std::string>> rows;
    directBook(h.raw, rows);
    Timing t;
    for (auto _ : state) {
        const bool ok = t.time([&] { return trend::HKsnbSave(h.db, h.job, "1", grid, periods); },
                               [&] { directBookSave(h.raw, rows); });
        if (!ok) state.SkipWithError("save failed");
    }
    t.report(state);
}
BENCHMARK(BM_BookSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
