// The variation editor on a project of 10,000 benchmarks (100 routes of 100): loading the
// observed results into the variation grid, computing previous heights and variations,
// and saving the previous-survey columns, each beside the most direct way of doing the
// same work (SQLite's C API and plain loops over doubles).

#include <benchmark/benchmark.h>

#include "dao/Dao.h"
#include "fieldbook/core/Variation.h"
#include "schema/Schema.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Routes = 100;
constexpr int PerRoute = 100;
constexpr int Benchmarks = Routes * PerRoute;

struct Folder {
    std::filesystem::path dir;
    std::string db;
    Folder() {
        dir = std::filesystem::temp_directory_path() /
              ("ravo_variation_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir);
        db = (dir / "RAVOBASE.mdb").string();
        schema::createMaster(db);
        sqlite3* h = nullptr;
        sqlite3_open(db.c_str(), &h);
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT INTO KansokuSeikaData (JobId,事業番号,路線番号,SaveOrder,DataKubun,標石番号,標高,"
                           "観測年月日,中数,前回標高,前回中数,RosenEndDataFlg,往観側比高,往観側符号,復観側比高,"
                           "復観側符号) VALUES ('A','P1',?,?,'0',?,?,?,?,?,?,?,'1.2345',' ','1.2347',' ')",
                           -1, &st, nullptr);
        char buf[32];
        for (int r = 0; r < Routes; ++r) {
            std::snprintf(buf, sizeof buf, "R%04d", r);
            const std::string route = buf;
            for (int k = 1; k <= PerRoute; ++k) {
                const bool last = k == PerRoute;
                const std::string bench = "BM" + std::to_string(r * PerRoute + k);
                sqlite3_bind_text(st, 1, route.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(st, 2, k);
                sqlite3_bind_text(st, 3, bench.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, k == 1 ? "100.0000" : "", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 5, last ? "" : "20261101", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 6, last ? "" : "1.2346", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 7, k == 1 ? "100.0100" : "", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 8, last ? "" : "1.2340", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 9, last ? "-1" : "  ", -1, SQLITE_STATIC);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    fieldbook::Job job() const { return fieldbook::Job{db, "A", 1}; }
};

Folder& folder() {
    static Folder f;
    return f;
}

fieldbook::VarGrid loaded(fieldbook::VarContext& ctx) {
    fieldbook::VarGrid g;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(folder().db);
    fieldbook::Fnc_HendoOpen(db, folder().job(), "P1", ctx, g);
    db.Close();
    return g;
}

void BM_VariationLoad(benchmark::State& state) {
    const fieldbook::Job job = folder().job();
    for (auto _ : state) {
        fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
        fieldbook::VarGrid g;
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        if (!fieldbook::Fnc_HendoOpen(db, job, "P1", ctx, g)) state.SkipWithError("load failed");
        db.Close();
        benchmark::DoNotOptimize(g.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

// The same columns read the most direct way into plain texts.
void BM_DirectLoad(benchmark::State& state) {
    for (auto _ : state) {
        sqlite3* h = nullptr;
        sqlite3_open(folder().db.c_str(), &h);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "SELECT 路線番号,標石番号,標高,観測年月日,温度符号,温度,前回観測日,前回標高,移転量,SaveOrder,"
                           "往観側比高,往観側符号,復観側比高,復観側符号,補正値,中数,前回中数,RosenEndDataFlg FROM "
                           "KansokuSeikaData WHERE JobId = 'A' AND DataKubun = '0' AND 事業番号 = 'P1' ORDER BY 路線番号,SaveOrder",
                           -1, &st, nullptr);
        std::vector<std::vector<std::string>> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> r(18);
            for (int c = 0; c < 18; ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                if (t) r[static_cast<std::size_t>(c)] = reinterpret_cast<const char*>(t);
            }
            rows.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

void BM_VariationCompute(benchmark::State& state) {
    fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
    const fieldbook::VarGrid start = loaded(ctx);
    for (auto _ : state) {
        state.PauseTiming();
        fieldbook::VarGrid g = start;
        state.ResumeTiming();
        if (!fieldbook::Fnc_Calculate(g, ctx)) state.SkipWithError("computation failed");
        benchmark::DoNotOptimize(g.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

// The same chain and differences the most direct way, on the same rows and with the same
// results kept: the loaded grid's texts read with from_chars, the route starts told by the
// start mark and the route, each route's previous heights carried down and written back as
// texts of four decimals, and the variation of each row (through its 15-digit value, in mm)
// written as a text of one decimal.
void BM_DirectCompute(benchmark::State& state) {
    using namespace fieldbook;
    VarContext ctx = variationContext(1, "0");
    const VarGrid start = loaded(ctx);
    struct Row {
        bool first;
        std::string route, height, prevHeight, relocation, prevMean, variation;
    };
    std::vector<Row> rows;
    for (int r = 1; r + 1 < start.Rows(); r += 2)
        rows.push_back({start.cell(r, vcStart) == "True", start.cell(r, vcRosen), start.cell(r, vcHeight),
                        start.cell(r, vcPrevHeight), start.cell(r, vcRelocation), start.cell(r + 1, vcPrevHeight),
                        start.cell(r, vcVariation)});
    auto num = [](const std::string& s) {
        double d = 0;
        std::from_chars(s.data(), s.data() + s.size(), d);
        return d;
    };
    auto write = [](double x, std::chars_format form, int precision, std::string& out) {
        char buf[64];
        out.assign(buf, std::to_chars(buf, buf + sizeof buf, x, form, precision).ptr);
    };
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Row> g = rows;
        state.ResumeTiming();
        double P = 0;
        const std::string* prevRoute = nullptr;
        for (Row& row : g) {
            if (row.first || !prevRoute || row.route != *prevRoute) P = num(row.prevHeight);
            else write(P, std::chars_format::fixed, 4, row.prevHeight);
            prevRoute = &row.route;
            P += num(row.prevMean);
        }
        for (Row& row : g) {
            if (row.prevHeight.empty()) {
                row.variation.clear();
                continue;
            }
            std::string v15;
            write(num(row.height) - num(row.prevHeight) - num(row.relocation), std::chars_format::scientific, 14, v15);
            write(num(v15) * 1000, std::chars_format::fixed, 1, row.variation);
        }
        benchmark::DoNotOptimize(g.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

void BM_VariationSave(benchmark::State& state) {
    fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
    fieldbook::VarGrid g = loaded(ctx);
    const fieldbook::Job job = folder().job();
    for (auto _ : state) {
        fieldbook::Messages msgs;
        if (!fieldbook::Fnc_HendoSave(job, "P1", "0", g, ctx, msgs)) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

// The same five columns written the most direct way: one prepared UPDATE by rowid in one
// transaction.
void BM_DirectSave(benchmark::State& state) {
    std::vector<long long> ids;
    {
        sqlite3* h = nullptr;
        sqlite3_open(folder().db.c_str(), &h);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT rowid FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    for (auto _ : state) {
        sqlite3* h = nullptr;
        sqlite3_open(folder().db.c_str(), &h);
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "UPDATE KansokuSeikaData SET 前回観測日 = NULL,前回標高 = ?,移転量 = NULL,変動量 = ?,"
                           "前回中数 = ? WHERE rowid = ?",
                           -1, &st, nullptr);
        for (long long id : ids) {
            sqlite3_bind_text(st, 1, "100.0100", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, "-0.6", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, "1.2340", -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 4, id);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

BENCHMARK(BM_VariationLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariationCompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectCompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariationSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
