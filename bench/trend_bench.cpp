// A preliminary report of 10,000 benchmarks on one route, in steps, each beside the direct
// way on the same file:
//   Load     the observed results into the report grid; direct: one SQLite C API query
//            whose texts go into the same grid cells through snprintf.
//   Compute  run differences, heights, pair means and cumulative distances on the loaded
//            grid; direct: strtod over the cells and a plain loop carrying the sums.
//   Save     the report's head and rows, replacing the stored report, in one transaction;
//            direct: a prepared INSERT of the same 51 columns bound from the grid cells.
//   Reopen   the saved report back into the grid with its computation; direct: one query of
//            the report's rows whose texts go into the grid cells.
//   LoadAndCompute  the load button's whole chain; direct: the direct load, then the direct
//            computation. Timed alone (BM_LoadAndCompute, BM_LoadAndComputeDirect), side by
//            side with the counters below (BM_LoadAndComputeSideBySide), and as the first
//            load of a fresh process (BM_*FirstInProcess: this program is started again for
//            each iteration and the child's own measure of its one load is taken), so the
//            one-time costs of a process show.
//   layer_ms   time of the program's step per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations

#include "first_run_support.h"
#include "trend_bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace trendbench;

constexpr int kBenchmarks = 10000;

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = freshJobFile("ravo_trendbench");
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

struct Fixture : Handles {
    explicit Fixture(const std::string& path = jobDatabase()) : Handles(path) {}
    trend::PrSelection sel() const { return trend::PrSelection{"0", "P1", "R1", 1, kBenchmarks}; }
};

// The direct load: the result rows straight into the grid's cells.
// A direct query's rows straight into a fresh report grid, a benchmark row and the interval
// row below it per result row: column 0 is the benchmark, column 1 the date (its slashes
// put in here); `fill` copies the other columns.
template <class Fill>
void directRows(sqlite3* db, const char* sql, trend::PrGrid& grid, Fill fill) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    grid = trend::PrGrid();
    grid.rows.reserve(2 * kBenchmarks + 14);
    for (int b = 1; sqlite3_step(st) == SQLITE_ROW; b += 2) {
        grid.moveRow(b + 1);
        auto& B = grid.rows[static_cast<std::size_t>(b)];
        auto& S = grid.rows[static_cast<std::size_t>(b + 1)];
        B[trend::pcBench] = columnText(st, 0);
        const std::string date = columnText(st, 1);
        if (date.size() == 8) B[trend::pcDate] = date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + date.substr(6, 2);
        fill(st, B, S);
    }
    sqlite3_finalize(st);
}

void directLoad(sqlite3* db, trend::PrGrid& grid) {
    char buf[64];
    directRows(db,
               "SELECT 標石番号, 観測年月日, 距離, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 標高, 中数,"
               " 使用標尺名_分類番号, 測点数, SaveOrder, 路線番号 FROM KansokuSeikaData"
               " WHERE JobId = 'A' AND 事業番号 = 'P1' AND 路線番号 = 'R1      ' AND DataKubun = '0'"
               " AND SaveOrder BETWEEN 1 AND 10000 ORDER BY SaveOrder",
               grid, [&](sqlite3_stmt* st, auto& B, auto& S) {
                   auto text = [st](int c) { return columnText(st, c); };
                   auto num = [st](int c) { return columnNumber(st, c); };
                   B[trend::pcBenchShown] = B[trend::pcBench];
                   std::snprintf(buf, sizeof buf, "%.4f", num(7));
                   B[trend::pcChusu] = buf;
                   B[trend::pcRod] = text(9);
                   B[trend::pcSetups] = text(10);
                   B[trend::pcSaveOrder] = text(11);
                   B[trend::pcRoute] = text(12);
                   B[trend::pcBocho] = "1.00";
                   S[trend::pcDist] = text(2);
                   std::snprintf(buf, sizeof buf, "%.4f", num(4) * (text(3) == "-" ? -1 : 1));
                   S[trend::pcRun1] = buf;
                   std::snprintf(buf, sizeof buf, "%.4f", num(6) * (text(5) == "-" ? -1 : 1));
                   S[trend::pcRun2] = buf;
                   std::snprintf(buf, sizeof buf, "%.4f", num(8));
                   S[trend::pcChusu] = buf;
                   S[trend::pcBocho] = "0.0";
               });
}

// The direct computation: run differences, heights and cumulative distances.
void directCompute(trend::PrGrid& g, int n) {
    char buf[64];
    double h = std::strtod(g.cell(1, trend::pcChusu).c_str(), nullptr), sum = 0;
    for (int i = 1; i <= n; ++i) {
        const int r = 2 * i - 1;
        std::snprintf(buf, sizeof buf, "%.4f", h);
        g.cell(r, trend::pcChusu) = buf;
        std::snprintf(buf, sizeof buf, "%.0f", sum);
        g.cell(r, trend::pcRuikei) = buf;
        if (i == n) break;
        const double one = std::strtod(g.cell(r + 1, trend::pcRun1).c_str(), nullptr);
        const double two = std::strtod(g.cell(r + 1, trend::pcRun2).c_str(), nullptr);
        std::snprintf(buf, sizeof buf, "%.1f", (one + two) * 1000);
        g.cell(r + 1, trend::pcOufuku) = buf;
        h += std::strtod(g.cell(r + 1, trend::pcChusu).c_str(), nullptr);
        sum += std::strtod(g.cell(r + 1, trend::pcDist).c_str(), nullptr);
    }
}

// The load button's whole chain done the direct way: the rows into the grid, then the
// computation over it.
void directLoadAndCompute(sqlite3* db, trend::PrGrid& grid) {
    directLoad(db, grid);
    directCompute(grid, kBenchmarks);
}

bool programLoadAndCompute(Fixture& fx, trend::PrGrid& grid) {
    trend::PrState st;
    return trend::loadNewReport(fx.db, fx.job, fx.sel(), st, grid) && st.recCount == kBenchmarks;
}

void BM_LoadAndCompute(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        trend::PrGrid grid;
        if (!programLoadAndCompute(fx, grid)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_LoadAndCompute)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAndComputeDirect(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        trend::PrGrid grid;
        directLoadAndCompute(fx.raw, grid);
        if (grid.Rows() < 2 * kBenchmarks) state.SkipWithError("direct load failed");
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_LoadAndComputeDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAndComputeSideBySide(benchmark::State& state) {
    Fixture fx;
    Timing t;
    for (auto _ : state) {
        trend::PrGrid grid, direct;
        const bool ok = t.time([&] { return programLoadAndCompute(fx, grid); },
                               [&] { directLoadAndCompute(fx.raw, direct); });
        if (!ok || direct.Rows() < 2 * kBenchmarks) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(grid);
    }
    t.report(state);
}
BENCHMARK(BM_LoadAndComputeSideBySide)->Unit(benchmark::kMillisecond)->Iterations(3);

// The child's side of a first load: opens the job file, runs the load button's chain once
// the given way and prints the seconds it took. Returns the process's exit code.
int firstLoadChild(const std::string& kind, const std::string& path) {
    Fixture fx(path);
    trend::PrGrid grid;
    const auto t0 = Clock::now();
    const bool ok = kind == "program" ? programLoadAndCompute(fx, grid)
                                      : (directLoadAndCompute(fx.raw, grid), grid.Rows() >= 2 * kBenchmarks);
    const auto t1 = Clock::now();
    if (!ok) return 1;
    std::printf("%.6f\n", std::chrono::duration<double>(t1 - t0).count());
    return 0;
}

void firstLoad(benchmark::State& state, const char* kind) {
    const std::string path = jobDatabase();
    for (auto _ : state) {
        const double seconds = firstrun::secondsOfChild({"--first-load", kind, path});
        if (seconds < 0) {
            state.SkipWithError("first load failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_LoadAndComputeFirstInProcess(benchmark::State& state) { firstLoad(state, "program"); }
BENCHMARK(BM_LoadAndComputeFirstInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
void BM_LoadAndComputeDirectFirstInProcess(benchmark::State& state) { firstLoad(state, "direct"); }
BENCHMARK(BM_LoadAndComputeDirectFirstInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The direct save: delete the report, then one prepared INSERT per benchmark.
void directSave(sqlite3* db, const trend::PrGrid& g) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DELETE FROM KansokuData WHERE 速報No = 'D1' AND JobId = 'A'", nullptr, nullptr, nullptr);
    std::string sql = "INSERT INTO KansokuData (SaveOrder, JobId, 事業番号, 事業番号A, 路線_分類番号, 路線番号, 速報No,"
                      " 観測者名_分類番号, 使用機械名_分類番号, 使用標尺名_分類番号, 年号, 観測年月日, 前回観測日, 等級,"
                      " 標石番号, 等級標石番号, 標石番号Dum, 基本路線番号, 距離, 往観側符号, 往観側比高, 復観側符号,"
                      " 復観側比高, 温度符号, 温度, 補正値, 標高, 中数, 前回標高, 前回中数, 標高_前回標高, 移転量, I_II,"
                      " 膨張係数, 膨張べき数, 膨張定数, 備考1, 備考2, 累計, 詳細使用標尺名_分類番号, 測点数, 年号Code,"
                      " 年号漢字, 変更Code, 変更名, DataKubun, RosenEndDataFlg, 誤差, 速報EndDataFlg, 平均温度符号,"
                      " 平均温度) VALUES (?";
    for (int i = 1; i < 51; ++i) sql += ", ?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    long order = 0;
    for (int b = 1; b + 1 < g.Rows(); b += 2) {
        const auto& B = g.rows[static_cast<std::size_t>(b)];
        const auto& S = g.rows[static_cast<std::size_t>(b + 1)];
        if (B[trend::pcBench].empty()) break;
        auto bind = [&](int i, const std::string& t) {
            if (t.empty())
                sqlite3_bind_null(st, i);
            else
                sqlite3_bind_text(st, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        };
        sqlite3_bind_int64(st, 1, ++order);
        bind(2, "A");
        bind(3, "P1");
        bind(4, "P");
        bind(5, "R");
        bind(6, B[trend::pcRoute]);
        bind(7, "D1");
        for (int i = 8; i <= 51; ++i) sqlite3_bind_null(st, i);
        bind(10, B[trend::pcRod]);
        bind(15, B[trend::pcBench]);
        bind(19, S[trend::pcDist]);
        bind(21, S[trend::pcRun1]);
        bind(23, S[trend::pcRun2]);
        bind(27, B[trend::pcChusu]);
        bind(28, S[trend::pcChusu]);
        bind(33, S[trend::pcOufuku]);
        bind(34, B[trend::pcBocho]);
        bind(36, S[trend::pcBocho]);
        bind(39, B[trend::pcRuikei]);
        bind(41, B[trend::pcSetups]);
        bind(46, "0");
        sqlite3_bind_int64(st, 48, std::atol(B[trend::pcSaveOrder].c_str()));
        bind(49, B[trend::pcDate].empty() ? "-1" : " ");
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_Load(benchmark::State& state) {
    Fixture fx;
    Timing t;
    for (auto _ : state) {
        trend::PrState st;
        trend::PrGrid grid, direct;
        const bool ok = t.time([&] { return trend::FcPrintDataNewOpen(fx.db, fx.job, fx.sel(), st, grid); },
                               [&] { directLoad(fx.raw, direct); });
        if (!ok || st.recCount != kBenchmarks || direct.Rows() < 2 * kBenchmarks) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(grid);
    }
    t.report(state);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Compute(benchmark::State& state) {
    Fixture fx;
    trend::PrState loadedState;
    trend::PrGrid loaded;
    if (!trend::FcPrintDataNewOpen(fx.db, fx.job, fx.sel(), loadedState, loaded)) state.SkipWithError("load failed");
    Timing t;
    for (auto _ : state) {
        trend::PrState st = loadedState;
        trend::PrGrid grid = loaded, direct = loaded;
        const bool ok = t.time([&] { return trend::FcPrCalculate(grid, st) && trend::FcPrGridRuikeiCal(grid, st); },
                               [&] { directCompute(direct, kBenchmarks); });
        if (!ok) state.SkipWithError("computation failed");
        benchmark::DoNotOptimize(grid);
    }
    t.report(state);
}
BENCHMARK(BM_Compute)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save(benchmark::State& state) {
    Fixture fx;
    trend::PrState st;
    trend::PrGrid grid;
    if (!trend::loadNewReport(fx.db, fx.job, fx.sel(), st, grid)) state.SkipWithError("load failed");
    st.sokuhouNo = "1";
    Timing t;
    for (auto _ : state) {
        trend::Message m;
        const bool ok = t.time([&] { return trend::FcPrintDataSave(fx.db, fx.job, grid, st, &m); },
                               [&] { directSave(fx.raw, grid); });
        if (!ok) state.SkipWithError(("save failed: " + m.text).c_str());
    }
    t.report(state);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

// The direct reopen: the report's rows straight into the grid's cells.
void directReopen(sqlite3* db, trend::PrGrid& grid) {
    directRows(db,
               "SELECT 標石番号, 観測年月日, 距離, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 標高, 中数, I_II,"
               " 膨張係数, 膨張定数, 累計, 使用標尺名_分類番号, 誤差, 路線番号 FROM KansokuData"
               " WHERE DataKubun = '0' AND 事業番号 = 'P1' AND 路線番号 = 'R1      ' AND 速報No = 'D1'"
               " AND JobId = 'A' ORDER BY SaveOrder",
               grid, [](sqlite3_stmt* st, auto& B, auto& S) {
                   auto text = [st](int c) { return columnText(st, c); };
                   B[trend::pcChusu] = text(7);
                   B[trend::pcBocho] = text(10);
                   B[trend::pcRuikei] = text(12);
                   B[trend::pcRod] = text(13);
                   B[trend::pcSaveOrder] = text(14);
                   B[trend::pcRoute] = text(15);
                   S[trend::pcDist] = text(2);
                   S[trend::pcRun1] = text(3) + text(4);
                   S[trend::pcRun2] = text(5) + text(6);
                   S[trend::pcChusu] = text(8);
                   S[trend::pcOufuku] = text(9);
                   S[trend::pcBocho] = text(11);
               });
}

void BM_Reopen(benchmark::State& state) {
    Fixture fx;
    {
        trend::PrState st;
        trend::PrGrid grid;
        st.sokuhouNo = "1";
        if (!trend::loadNewReport(fx.db, fx.job, fx.sel(), st, grid)) state.SkipWithError("load failed");
        st.sokuhouNo = "1";
        if (!trend::FcPrintDataSave(fx.db, fx.job, grid, st)) state.SkipWithError("save failed");
        directSave(fx.raw, grid);
    }
    Timing t;
    for (auto _ : state) {
        trend::PrState st;
        trend::PrGrid grid, direct;
        trend::Message m;
        const bool ok = t.time(
            [&] {
                return trend::reopenReport(fx.db, fx.job, trend::PrReopenSelection{"0", "P1", "R1", "1"}, st, grid, &m);
            },
            [&] {
                directReopen(fx.raw, direct);
                directCompute(direct, kBenchmarks);
            });
        if (!ok || st.recCount != kBenchmarks) state.SkipWithError(("reopen failed: " + m.text).c_str());
        benchmark::DoNotOptimize(grid);
    }
    t.report(state);
}
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--first-load") return firstLoadChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
