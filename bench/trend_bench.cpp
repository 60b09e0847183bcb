// A preliminary report of 10,000 benchmarks on one route, in steps, each beside the direct
// way on the same file. Each direct way does the program's whole work with SQLite's C API,
// strtod and snprintf: the same queries (look-ups included), every cell the program fills.
//   Load     the observed results into the report grid: the route's start row, the earlier
//            reports' end rows, the rods and the display numbers looked up, then every cell
//            of the benchmark and interval rows.
//   Compute  run differences, heights, pair means and cumulative distances on the loaded
//            grid; direct: strtod over the cells and plain loops carrying the sums, with the
//            same pair checks and the clearing of previous values.
//   Save     the report's head and rows, replacing the stored report, in one transaction;
//            direct: the same with SQLite's C API - the head with its master names, every one
//            of the 51 columns of each row checked, trimmed and formatted as the program does,
//            the starting distance on the route's first result; checked once, untimed, to
//            leave the tables as the program's save leaves them.
//   Reopen   the saved report back into the grid with its computation; direct: the same
//            queries before the rows (first height, head, the route's benchmark list, display
//            numbers), then the report's rows with every cell the program fills, numbers read
//            and written again, then the direct computation.
//   LoadAndCompute  the load button's whole chain; direct: the direct load, then the direct
//            computation. Timed alone (BM_LoadAndCompute, BM_LoadAndComputeDirect), side by
//            side with the counters below (BM_LoadAndComputeSideBySide), and as the first
//            load of a fresh process (BM_*FirstInProcess: this program is started again for
//            each iteration and the child's own measure of its one load is taken), so the
//            one-time costs of a process show.
//
// Memory: a grid of 10,000 benchmarks is ~19 MB (20,000 rows of 30 texts), and on this
// machine each page touched for the first time costs ~20 us (a page fault), ~100 ms for a
// whole grid - more than either way's work. Each way's grid therefore lives and is let go
// inside its own timed step, and both ways run untimed first until a run touches no fresh
// memory (warmUp), so that each way reuses memory as a reload of the window does (the load
// lets the old grid go before it builds the new one); the first load of a process, with
// its faults, is what the FirstInProcess pair times. Before this, the pairs read the
// allocator more than the work: the side-by-side pairs kept both grids alive at once and
// faulted ~5,000 pages a step on both sides (~100 ms each, which pulled their ratios
// towards 1), while in the pair timed alone the program ran first in the process, its
// first loads growing the heap (~1,600 faults a load), and the direct way after it reused
// that heap - hence 2.2 for the chain against 1.25 and 0.8 for its two steps. The fault
// counters below show what each way still touches.
//   layer_ms   time of the program's step per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations
//   layer_faults, direct_faults, faults  fresh pages touched per iteration

#include "first_run_support.h"
#include "trend_bench_support.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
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

// A direct query's rows straight into a fresh report grid, a benchmark row and the interval
// row below it per result row; `fill` writes the cells.
template <class Fill>
void directRows(sqlite3* db, const char* sql, trend::PrGrid& grid, Fill fill) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    grid = trend::PrGrid();
    grid.rows.reserve(2 * kBenchmarks + 14);
    for (int b = 1; sqlite3_step(st) == SQLITE_ROW; b += 2) {
        grid.moveRow(b + 1);
        fill(st, grid.rows[static_cast<std::size_t>(b)], grid.rows[static_cast<std::size_t>(b + 1)]);
    }
    sqlite3_finalize(st);
}

// A stored date (yyyymmdd) as the report shows it.
std::string directDate(const std::string& d) {
    return d.size() < 8 ? d : d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(d.size() - 2);
}

// A number through snprintf, or empty for an empty text.
std::string directFixed(const std::string& t, const char* pattern) {
    if (t.empty()) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, std::strtod(t.c_str(), nullptr));
    return buf;
}

// Texts of the rows of a small look-up query, keyed by its first column.
std::unordered_map<std::string, std::vector<std::string>> directLookup(sqlite3* db, const char* sql) {
    std::unordered_map<std::string, std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> v;
        for (int c = 1; c < sqlite3_column_count(st); ++c) v.push_back(columnText(st, c));
        out.emplace(columnText(st, 0), std::move(v));
    }
    sqlite3_finalize(st);
    return out;
}

// The direct load does what the program's load does, with the C API and snprintf: the
// route's start row, the three look-ups (earlier reports' end rows, rods, display numbers),
// then the result rows into the grid's cells, every cell the program fills.
void directLoad(sqlite3* db, trend::PrGrid& grid) {
    double startHeight = 0;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT 変更Code, 変更名, 標高 FROM KansokuSeikaData WHERE JobId = 'A' AND 事業番号 = 'P1'"
                           " AND (DataKubun = '0' OR DataKubun IS NULL) AND 路線番号 = 'R1      '"
                           " AND SaveOrder BETWEEN 1 AND 1 ORDER BY SaveOrder",
                           -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) startHeight = columnNumber(st, 2);
        sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(startHeight);
    const auto earlier = directLookup(db,
                                      "SELECT 標石番号, 備考1, 備考2, 年号Code, 年号漢字, 変更Code, 変更名 FROM KansokuData"
                                      " WHERE 事業番号 = 'P1' AND 路線_分類番号 = 'R' AND 速報EndDataFlg = '-1'");
    const auto rods = directLookup(
        db, "SELECT 使用標尺名_分類番号, 膨張係数, 膨張定数 FROM ComShiyouHyoushakuMeiMst WHERE JobId = 'A'");
    const auto shown = directLookup(db, "SELECT 標石番号, 標石番号Dum FROM HyousekiNo WHERE JobId = 'A'");
    const std::vector<std::string> none(6);
    char buf[64];
    directRows(db,
               "SELECT 標石番号, 使用標尺名_分類番号, SaveOrder, 観測年月日, 温度符号, 温度, 標高, 前回観測日, 前回標高,"
               " 変動量, 移転量, 測点数, 使用機械名_分類番号, 観測者名_分類番号, RosenEndDataFlg, 路線番号, 距離,"
               " 往観側比高, 往観側符号, 復観側比高, 復観側符号, 補正値, 中数, 前回中数 FROM KansokuSeikaData"
               " WHERE JobId = 'A' AND 事業番号 = 'P1' AND (DataKubun = '0' OR DataKubun IS NULL)"
               " AND 路線番号 = 'R1      ' AND SaveOrder BETWEEN 1 AND 10000 ORDER BY SaveOrder",
               grid, [&](sqlite3_stmt* st, auto& B, auto& S) {
                   auto text = [st](int c) { return columnText(st, c); };
                   auto num = [st](int c) { return columnNumber(st, c); };
                   const std::string bench = text(0), rod = text(1), date = text(3);
                   const long order = sqlite3_column_int(st, 2);
                   const bool section = !date.empty() && order != kBenchmarks;
                   auto e = earlier.find(bench);
                   const auto& ev = e != earlier.end() ? e->second : none;
                   double coefficient = 1, constant = 0;
                   if (auto r = rods.find(rod); r != rods.end()) {
                       coefficient = std::strtod(r->second[0].c_str(), nullptr);
                       constant = std::strtod(r->second[1].c_str(), nullptr);
                   }
                   B[trend::pcBench] = bench;
                   auto sh = shown.find(bench);
                   B[trend::pcBenchShown] = sh != shown.end() ? sh->second[0] : bench;
                   if (section) B[trend::pcDate] = directDate(date);
                   std::snprintf(buf, sizeof buf, "%.4f", num(6));
                   B[trend::pcChusu] = buf;
                   if (section) B[trend::pcPrevDate] = text(7);
                   B[trend::pcPrev] = directFixed(text(8), "%.4f");
                   B[trend::pcHendo] = directFixed(text(9), "%.1f");
                   B[trend::pcIten] = directFixed(text(10), "%.4f");
                   std::snprintf(buf, sizeof buf, "%.2f", coefficient);
                   B[trend::pcBocho] = buf;
                   B[trend::pcBiko] = ev[0];
                   B[trend::pcRod] = rod;
                   if (section) B[trend::pcSetups] = text(11);
                   B[trend::pcNengoCode] = ev[2];
                   B[trend::pcNengoKanji] = ev[3];
                   B[trend::pcHenkoCode] = ev[4];
                   B[trend::pcHenkoName] = ev[5];
                   B[trend::pcKind] = "0";
                   B[trend::pcInstrument] = text(12);
                   B[trend::pcObserver] = text(13);
                   B[trend::pcRouteEnd] = text(14);
                   B[trend::pcSaveOrder] = std::to_string(order);
                   B[trend::pcRoute] = text(15);
                   if (section) {
                       S[trend::pcDist] = text(16);
                       std::snprintf(buf, sizeof buf, "%.4f", num(17) * (text(18) == "-" ? -1 : 1));
                       S[trend::pcRun1] = buf;
                       std::snprintf(buf, sizeof buf, "%.4f", num(19) * (text(20) == "-" ? -1 : 1));
                       S[trend::pcRun2] = buf;
                       std::snprintf(buf, sizeof buf, "%.4f", num(22));
                       S[trend::pcChusu] = buf;
                       S[trend::pcPrev] = directFixed(text(23), "%.4f");
                   }
                   std::snprintf(buf, sizeof buf, "%.1f", constant);
                   S[trend::pcBocho] = buf;
                   S[trend::pcBiko] = ev[1];
               });
    grid.cell(2 * kBenchmarks - 1, trend::pcBocho).clear();
    grid.cell(2 * kBenchmarks, trend::pcBocho).clear();
}

// A benchmark row that starts a forward/backward pair: its number ends in "F" and the
// benchmark four rows below is its "B".
bool directPairStart(const trend::PrGrid& g, int r) {
    const std::string& no = g.cell(r, trend::pcBench);
    if (no.size() < 2 || no.back() != 'F' || r + 4 >= g.Rows()) return false;
    const std::string& partner = g.cell(r + 4, trend::pcBench);
    return partner.size() == no.size() && partner.back() == 'B' && partner.compare(0, no.size() - 1, no, 0, no.size() - 1) == 0;
}

// The direct computation, the program's passes over the same cells: run differences,
// heights down the route with the pair check, previous values cleared where there is no
// previous observation, cumulative distances with the pair check.
void directCompute(trend::PrGrid& g, int n) {
    char buf[64];
    int pairs = 0;
    for (int i = 1; i <= n - 1; ++i) {
        const double one = std::strtod(g.cell(2 * i, trend::pcRun1).c_str(), nullptr);
        const double two = std::strtod(g.cell(2 * i, trend::pcRun2).c_str(), nullptr);
        const double s = one > 0 ? 1 : one < 0 ? -1 : (two > 0 ? -1 : 1);
        if (g.cell(2 * i, trend::pcRun2).empty()) continue;
        std::snprintf(buf, sizeof buf, "%.1f", (one - std::fabs(two) * s) * 1000);
        g.cell(2 * i, trend::pcOufuku) = buf;
    }
    for (int r = 1; r < 2 * n - 1; r += 2) {
        pairs += directPairStart(g, r);
        const double h = std::strtod(g.cell(r, trend::pcChusu).c_str(), nullptr) +
                         std::strtod(g.cell(r + 1, trend::pcChusu).c_str(), nullptr);
        std::snprintf(buf, sizeof buf, "%.4f", h);
        g.cell(r + 2, trend::pcChusu) = buf;
    }
    for (int r = 1; r < g.Rows() - 1; r += 2)
        if (!g.cell(r, trend::pcBench).empty() && g.cell(r, trend::pcPrevDate).empty() && g.cell(r - 1, trend::pcPrev).empty()) {
            g.cell(r, trend::pcPrev).clear();
            g.cell(r, trend::pcHendo).clear();
        }
    double sum = 0;
    g.cell(1, trend::pcDist) = "0";
    for (int i = 1; i <= n; ++i) {
        const int r = 2 * i - 1;
        std::snprintf(buf, sizeof buf, "%.0f", sum);
        g.cell(r, trend::pcRuikei) = buf;
        pairs += directPairStart(g, r);
        sum += std::strtod(g.cell(r + 1, trend::pcDist).c_str(), nullptr);
    }
    std::snprintf(buf, sizeof buf, "%.0f", sum);
    g.cell(2 * n - 1, trend::pcDist) = buf;
    benchmark::DoNotOptimize(pairs);
}

// The load button's whole chain done the direct way: the rows into the grid, then the
// computation over it.
void directLoadAndCompute(sqlite3* db, trend::PrGrid& grid) {
    directLoad(db, grid);
    directCompute(grid, kBenchmarks);
}

// Times the program's step beside the direct way, both run untimed first until they touch
// no fresh memory. Each way's grid lives and is let go inside its own step; `direct` gives
// the rows of its grid, `failure` the text of a failed step.
template <class Program, class Direct, class Failure>
void timeSideBySide(benchmark::State& state, Program&& program, Direct&& direct, Failure&& failure) {
    int rows = 0;
    auto plain = [&] { rows = direct(); };
    warmUp([&] {
        program();
        plain();
    });
    Timing t;
    for (auto _ : state) {
        rows = 0;
        if (!t.time(program, plain) || rows < 2 * kBenchmarks) state.SkipWithError(failure().c_str());
    }
    t.report(state);
}

// A direct way's grid, filled by `fill`; gives its rows.
template <class Fill>
int directGrid(Fill&& fill) {
    trend::PrGrid grid;
    fill(grid);
    benchmark::DoNotOptimize(grid);
    return grid.Rows();
}

bool programLoadAndCompute(Fixture& fx, trend::PrGrid& grid) {
    trend::PrState st;
    return trend::loadNewReport(fx.db, fx.job, fx.sel(), st, grid) && st.recCount == kBenchmarks;
}

void BM_LoadAndCompute(benchmark::State& state) {
    Fixture fx;
    // The memory the timed loads reuse is touched before, as for the direct way below.
    warmUp([&] {
        trend::PrGrid grid;
        programLoadAndCompute(fx, grid);
    });
    const long faults = pageFaults();
    for (auto _ : state) {
        trend::PrGrid grid;
        if (!programLoadAndCompute(fx, grid)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(grid);
    }
    state.counters["faults"] = static_cast<double>(pageFaults() - faults) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadAndCompute)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAndComputeDirect(benchmark::State& state) {
    Fixture fx;
    warmUp([&] {
        trend::PrGrid grid;
        directLoadAndCompute(fx.raw, grid);
    });
    const long faults = pageFaults();
    for (auto _ : state) {
        trend::PrGrid grid;
        directLoadAndCompute(fx.raw, grid);
        if (grid.Rows() < 2 * kBenchmarks) state.SkipWithError("direct load failed");
        benchmark::DoNotOptimize(grid);
    }
    state.counters["faults"] = static_cast<double>(pageFaults() - faults) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadAndComputeDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAndComputeSideBySide(benchmark::State& state) {
    Fixture fx;
    timeSideBySide(
        state,
        [&] {
            trend::PrGrid grid;
            const bool loaded = programLoadAndCompute(fx, grid);
            benchmark::DoNotOptimize(grid);
            return loaded;
        },
        [&] { return directGrid([&](trend::PrGrid& g) { directLoadAndCompute(fx.raw, g); }); },
        [] { return std::string("load failed"); });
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

// ---- The direct save ----

// A text without its blanks at both ends.
std::string trimmedText(const std::string& t) {
    const auto b = t.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

// The whole text read as a number (false for an empty text or any other text).
bool readNumber(const std::string& t, double& v) {
    if (t.empty()) return false;
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

// A number with `decimals` decimals.
std::string fixedText(double v, int decimals) {
    char buf[64];
    const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
    std::string out(buf, static_cast<std::size_t>(end - buf));
    // No minus sign before a value that rounds to zero.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

// A cell through a fixed display format: blank stays blank, a text that is no number stays
// as it is (trimmed), a number is written with `decimals` decimals.
std::string cellFixed(const std::string& cell, int decimals) {
    const std::string t = trimmedText(cell);
    double v = 0;
    return readNumber(t, v) ? fixedText(v, decimals) : t;
}

// The leading number of a text (0 for none), as the save reads signed cells.
double leadingNumber(const std::string& t) { return std::strtod(t.c_str(), nullptr); }

// The direct save of the report in the grid: what the program's save stores, in one
// transaction, with SQLite's C API: the head (the rod, instrument and observer names looked
// up in their masters) replacing the report's head, the report's rows deleted and one row of
// all 51 columns inserted per benchmark (the same cells checked, trimmed and formatted: heights
// and differences to four decimals, corrections and changes to one, coefficients to two, the
// signs of the runs and temperatures apart, the closing values of a report's last row), and
// the route's first results row given the starting distance when the report starts there.
void directSave(sqlite3* db, const trend::Job& job, const trend::PrGrid& g, const trend::PrState& st) {
    const std::string jigyo = trimmedText(st.jigyoBox), sokuhouNo = trimmedText(st.sokuhouNo);
    std::string padded = trimmedText(st.rosenBox);
    padded.resize(8, ' ');
    const std::string route = trimmedText(padded), kind = trimmedText(st.kind).substr(0, 1);
    const std::string cls = padded.substr(0, 1), core = padded.substr(2, 4);
    const std::string jobId = job.jobId;
    static const std::string empty;
    auto cell = [&](int r, int c) -> const std::string& { return r < g.Rows() ? g.cell(r, c) : empty; };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    auto prepare = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        return st;
    };
    // Bound with its ending NUL (by -1), so that the length CHECK of a text column reads the
    // text as it stands instead of copying it to add one.
    auto text = [](sqlite3_stmt* st, int i, const std::string& t) {
        sqlite3_bind_text(st, i, t.c_str(), -1, SQLITE_TRANSIENT);
    };
    auto textOrNull = [&](sqlite3_stmt* st, int i, const std::string& t) {
        if (t.empty()) sqlite3_bind_null(st, i);
        else text(st, i, t);
    };
    // The head.
    auto codeOf = [&](int c) {
        const std::string t = trimmedText(cell(1, c));
        return t.empty() ? std::string("0") : t;
    };
    const std::string rod = codeOf(trend::pcRod), instrument = codeOf(trend::pcInstrument),
                      observer = codeOf(trend::pcObserver);
    std::string rodName = " ", coefficient = "0", power = "0", constant = "0";
    {
        sqlite3_stmt* q = prepare("SELECT 使用標尺名, 膨張係数, 膨張べき数, 膨張定数 FROM ComShiyouHyoushakuMeiMst"
                                  " WHERE 使用標尺名_分類番号 = ? AND JobId = ?");
        text(q, 1, rod);
        text(q, 2, jobId);
        if (sqlite3_step(q) == SQLITE_ROW) {
            const std::string name = columnText(q, 0);
            rodName = trimmedText(name).empty() ? std::string(" ") : name;
            auto orZero = [](const std::string& t) { return trimmedText(t).empty() ? std::string("0") : trimmedText(t); };
            coefficient = orZero(columnText(q, 1));
            power = orZero(columnText(q, 2));
            constant = orZero(columnText(q, 3));
        }
        sqlite3_finalize(q);
    }
    auto masterName = [&](const char* sql, const std::string& code) {
        sqlite3_stmt* q = prepare(sql);
        text(q, 1, code);
        text(q, 2, jobId);
        std::string name = " ";
        if (sqlite3_step(q) == SQLITE_ROW) {
            name = columnText(q, 0);
            if (trimmedText(name).empty()) name = " ";
        }
        sqlite3_finalize(q);
        return name;
    };
    const std::string instrumentName =
        masterName("SELECT 使用機械名 FROM ComShiyouKIkaimeiMst WHERE 使用機械名_分類番号 = ? AND JobId = ?", instrument);
    const std::string observerName =
        masterName("SELECT 観測者名 FROM ComKansokushameiMst WHERE 観測者名_分類番号 = ? AND JobId = ?", observer);
    {
        sqlite3_stmt* del = prepare("DELETE FROM KansokuHead WHERE JobId = ? AND 事業番号 = ? AND rtrim(路線番号) = ?"
                                    " COLLATE NOCASE AND 速報No = ?");
        text(del, 1, jobId);
        text(del, 2, jigyo);
        text(del, 3, route);
        text(del, 4, sokuhouNo);
        sqlite3_step(del);
        sqlite3_finalize(del);
        sqlite3_stmt* ins = prepare(
            "INSERT INTO KansokuHead (JobId, 事業番号, 事業番号A, 路線_分類番号, 観測者名_分類番号, 使用機械名_分類番号,"
            " 使用標尺名_分類番号, 速報No, 観測者名, 使用機械名, 使用標尺名, 膨張係数, 膨張べき数, 膨張定数, 観測年,"
            " 観測前年, 路線番号) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int i = 0;
        for (const std::string& t : {jobId, jigyo, jigyo.substr(0, 1), cls, observer, instrument, rod, sokuhouNo,
                                     observerName, instrumentName, rodName, coefficient, power, constant})
            text(ins, ++i, t);
        textOrNull(ins, ++i, trimmedText(st.kansokuNen));
        textOrNull(ins, ++i, trimmedText(st.kansokuZennen));
        text(ins, ++i, padded);
        sqlite3_step(ins);
        sqlite3_finalize(ins);
    }
    // The rows.
    {
        sqlite3_stmt* del = prepare("DELETE FROM KansokuData WHERE (DataKubun = ? OR DataKubun IS NULL) AND"
                                    " rtrim(路線番号) = ? COLLATE NOCASE AND 事業番号 = ? AND 速報No = ? AND JobId = ?");
        int i = 0;
        for (const std::string& t : {kind, route, jigyo, sokuhouNo, jobId}) text(del, ++i, t);
        sqlite3_step(del);
        sqlite3_finalize(del);
    }
    enum : int {
        cSaveOrder = 1, cJobId, c事業番号, c事業番号A, c路線_分類番号, c路線番号, c速報No, c観測者名_分類番号,
        c使用機械名_分類番号, c使用標尺名_分類番号, c年号, c観測年月日, c前回観測日, c等級, c標石番号, c等級標石番号,
        c標石番号Dum, c基本路線番号, c距離, c往観側符号, c往観側比高, c復観側符号, c復観側比高, c温度符号, c温度,
        c補正値, c標高, c中数, c前回標高, c前回中数, c標高_前回標高, c移転量, cI_II, c膨張係数, c膨張べき数, c膨張定数,
        c備考1, c備考2, c累計, c詳細使用標尺名_分類番号, c測点数, c年号Code, c年号漢字, c変更Code, c変更名, cDataKubun,
        cRosenEndDataFlg, c誤差, c速報EndDataFlg, c平均温度符号, c平均温度
    };
    std::string sql = "INSERT INTO KansokuData (SaveOrder, JobId, 事業番号, 事業番号A, 路線_分類番号, 路線番号, 速報No,"
                      " 観測者名_分類番号, 使用機械名_分類番号, 使用標尺名_分類番号, 年号, 観測年月日, 前回観測日, 等級,"
                      " 標石番号, 等級標石番号, 標石番号Dum, 基本路線番号, 距離, 往観側符号, 往観側比高, 復観側符号,"
                      " 復観側比高, 温度符号, 温度, 補正値, 標高, 中数, 前回標高, 前回中数, 標高_前回標高, 移転量, I_II,"
                      " 膨張係数, 膨張べき数, 膨張定数, 備考1, 備考2, 累計, 詳細使用標尺名_分類番号, 測点数, 年号Code,"
                      " 年号漢字, 変更Code, 変更名, DataKubun, RosenEndDataFlg, 誤差, 速報EndDataFlg, 平均温度符号,"
                      " 平均温度) VALUES (?";
    for (int i = 1; i < 51; ++i) sql += ", ?";
    sql += ")";
    sqlite3_stmt* ins = prepare(sql.c_str());
    const std::string nengo = jigyo.size() >= 3 ? jigyo.substr(2, 1) : std::string();
    long order = 0;
    for (int b = 1; b < g.Rows();) {
        const std::string bench = trimmedText(g.cell(b, trend::pcBench));
        if (bench.empty()) {
            ++b;
            continue;
        }
        const int s = b + 1;
        auto B = [&](int c) -> const std::string& { return g.cell(b, c); };
        auto S = [&](int c) -> const std::string& { return cell(s, c); };
        auto put = [&](int i, const std::string& t) { textOrNull(ins, i, t); };
        auto putTrimmed = [&](int i, const std::string& t) { textOrNull(ins, i, trimmedText(t)); };
        const std::string date = trimmedText(B(trend::pcDate));
        std::string ymd;
        for (char ch : date)
            if (ch != '/') ymd += ch;
        const std::string coefficientText = cellFixed(B(trend::pcBocho), 2);
        const bool reportEnd = coefficientText.empty() && date.empty();
        const std::string iten = cellFixed(B(trend::pcIten), 4);
        const std::string errorText = trimmedText(B(trend::pcSaveOrder));
        sqlite3_bind_int64(ins, cSaveOrder, ++order);
        put(cJobId, jobId);
        put(c事業番号, jigyo);
        put(c事業番号A, jigyo.substr(0, 1));
        std::string rowRoute = trimmedText(B(trend::pcRoute));
        if (rowRoute.empty()) rowRoute = padded;
        else rowRoute.resize(8, ' ');
        put(c路線_分類番号, rowRoute.substr(0, 1));
        put(c路線番号, rowRoute);
        put(c速報No, sokuhouNo);
        putTrimmed(c観測者名_分類番号, B(trend::pcObserver));
        putTrimmed(c使用機械名_分類番号, B(trend::pcInstrument));
        const std::string rodCode = trimmedText(B(trend::pcRod));
        put(c使用標尺名_分類番号, rodCode);
        put(c年号, nengo);
        put(c観測年月日, ymd);
        putTrimmed(c前回観測日, B(trend::pcPrevDate));
        put(c等級, "1");
        put(c標石番号, bench);
        put(c等級標石番号, "1" + bench);
        putTrimmed(c標石番号Dum, B(trend::pcBenchShown));
        put(c基本路線番号, core);
        // A run's sign and size; blank leaves both Null.
        auto run = [&](int signColumn, int valueColumn, const std::string& c) {
            const std::string t = trimmedText(c);
            if (t.empty()) {
                sqlite3_bind_null(ins, signColumn);
                sqlite3_bind_null(ins, valueColumn);
                return;
            }
            const double v = leadingNumber(t);
            put(signColumn, v < 0 ? "-" : " ");
            put(valueColumn, fixedText(std::fabs(v), 4));
        };
        run(c往観側符号, c往観側比高, S(trend::pcRun1));
        run(c復観側符号, c復観側比高, S(trend::pcRun2));
        // A temperature's sign and size (a number), on a dated row that has one.
        auto temperature = [&](int signColumn, int valueColumn, const std::string& c) {
            if (date.empty() || trimmedText(c).empty()) {
                sqlite3_bind_null(ins, signColumn);
                sqlite3_bind_null(ins, valueColumn);
                return;
            }
            const double v = leadingNumber(trimmedText(c));
            put(signColumn, v < 0 ? "-" : " ");
            sqlite3_bind_double(ins, valueColumn, std::fabs(v));
        };
        temperature(c温度符号, c温度, B(trend::pcHosei));
        temperature(c平均温度符号, c平均温度, B(trend::pcAvgTemp));
        std::string distance = trimmedText(S(trend::pcDist));
        std::string mean = cellFixed(S(trend::pcChusu), 4), prevMean = cellFixed(S(trend::pcPrev), 4);
        if (reportEnd) {
            // The row below the section row carries the closing values when it holds any.
            if (!trimmedText(cell(b + 2, trend::pcDist)).empty()) distance = cell(b + 2, trend::pcDist);
            if (!trimmedText(cell(b + 2, trend::pcChusu)).empty()) mean = cell(b + 2, trend::pcChusu);
            if (!trimmedText(cell(b + 2, trend::pcPrev)).empty()) prevMean = cell(b + 2, trend::pcPrev);
        }
        put(c距離, distance);
        put(c補正値, cellFixed(S(trend::pcHosei), 1));
        putTrimmed(c標高, B(trend::pcChusu));
        put(c中数, mean);
        put(c前回標高, cellFixed(B(trend::pcPrev), 4));
        put(c前回中数, prevMean);
        put(c標高_前回標高, cellFixed(B(trend::pcHendo), 1));
        double itenValue = 0;
        put(c移転量, iten.empty() || (readNumber(iten, itenValue) && itenValue == 0) ? std::string() : iten);
        put(cI_II, cellFixed(S(trend::pcOufuku), 1));
        put(c膨張係数, coefficientText);
        sqlite3_bind_null(ins, c膨張べき数);
        put(c膨張定数, cellFixed(S(trend::pcBocho), 1));
        putTrimmed(c備考1, B(trend::pcBiko));
        putTrimmed(c備考2, S(trend::pcBiko));
        putTrimmed(c累計, b == 1 ? B(trend::pcDist) : B(trend::pcRuikei));
        put(c詳細使用標尺名_分類番号, rodCode);
        putTrimmed(c測点数, B(trend::pcSetups));
        putTrimmed(c年号Code, B(trend::pcNengoCode));
        putTrimmed(c年号漢字, B(trend::pcNengoKanji));
        putTrimmed(c変更Code, B(trend::pcHenkoCode));
        putTrimmed(c変更名, B(trend::pcHenkoName));
        put(cDataKubun, kind);
        putTrimmed(cRosenEndDataFlg, B(trend::pcRouteEnd));
        sqlite3_bind_int64(ins, c誤差, errorText.empty() ? 0 : std::llrint(std::strtod(errorText.c_str(), nullptr)));
        put(c速報EndDataFlg, reportEnd ? "-1" : " ");
        sqlite3_step(ins);
        sqlite3_reset(ins);
        b = s + 1;
    }
    sqlite3_finalize(ins);
    if (trimmedText(st.rosenTop) == "1") {
        // The report starts at the route's first benchmark: its starting distance.
        const std::string typed = trimmedText(cell(1, trend::pcDist));
        sqlite3_stmt* up = prepare("UPDATE KansokuSeikaData SET 変更名 = ?, 変更Code = '1' WHERE JobId = ? AND"
                                   " 路線番号 = ? AND 事業番号 = ? AND SaveOrder = 1 AND (DataKubun = ? OR DataKubun IS NULL)");
        int i = 0;
        for (const std::string& t : {typed.empty() ? std::string("0") : typed, jobId, padded, jigyo, kind}) text(up, ++i, t);
        sqlite3_step(up);
        sqlite3_finalize(up);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The stored rows of a table for job A in `order`, each value with its type.
std::string storedRows(sqlite3* db, const std::string& table, const std::string& order) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table + " WHERE JobId = 'A' ORDER BY " + order).c_str(), -1, &st, nullptr);
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            out += std::to_string(sqlite3_column_type(st, c)) + ":" + columnText(st, c) + "\t";
        out += '\n';
    }
    sqlite3_finalize(st);
    return out;
}

// What a save leaves: the report's rows and head, and the route's results.
std::string savedReport(sqlite3* db) {
    return storedRows(db, "KansokuData", "SaveOrder") + storedRows(db, "KansokuHead", "rowid") +
           storedRows(db, "KansokuSeikaData", "SaveOrder");
}

void BM_Load(benchmark::State& state) {
    Fixture fx;
    timeSideBySide(
        state,
        [&] {
            trend::PrState st;
            trend::PrGrid grid;
            const bool loaded = bool(trend::FcPrintDataNewOpen(fx.db, fx.job, fx.sel(), st, grid));
            benchmark::DoNotOptimize(grid);
            return loaded && st.recCount == kBenchmarks;
        },
        [&] { return directGrid([&](trend::PrGrid& g) { directLoad(fx.raw, g); }); },
        [] { return std::string("load failed"); });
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
    // Once, untimed: the direct save leaves the tables as the program's save leaves them.
    {
        const trend::Outcome saved = trend::FcPrintDataSave(fx.db, fx.job, grid, st);
        if (!saved) state.SkipWithError(("save failed: " + saved.notice().text).c_str());
        const std::string stored = savedReport(fx.raw);
        directSave(fx.raw, fx.job, grid, st);
        if (stored.empty() || savedReport(fx.raw) != stored) {
            state.SkipWithError("the direct save does not store what the program's save stores");
            return;
        }
    }
    Timing t;
    for (auto _ : state) {
        trend::Message m;
        const bool ok = t.time([&] {
            const trend::Outcome saved = trend::FcPrintDataSave(fx.db, fx.job, grid, st);
            m = saved.notice();
            return bool(saved);
        },
                               [&] { directSave(fx.raw, fx.job, grid, st); });
        if (!ok) state.SkipWithError(("save failed: " + m.text).c_str());
    }
    t.report(state);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(6);

// The direct reopen: the report's rows straight into the grid's cells.
void directReopen(sqlite3* db, trend::PrGrid& grid) {
    // What the program reads before the rows: the report's first height, its head, the
    // route's benchmark list and the display numbers.
    auto one = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        std::string first;
        if (sqlite3_step(st) == SQLITE_ROW) first = columnText(st, 0);
        sqlite3_finalize(st);
        return first;
    };
    benchmark::DoNotOptimize(one("SELECT 標高 FROM KansokuData WHERE 事業番号 = 'P1' AND rtrim(路線番号) = 'R1'"
                                 " COLLATE NOCASE AND 速報No = '1' AND (DataKubun = '0' OR DataKubun IS NULL)"
                                 " AND JobId = 'A' ORDER BY SaveOrder LIMIT 1"));
    benchmark::DoNotOptimize(one("SELECT 観測年, 観測前年 FROM KansokuHead WHERE 事業番号 = 'P1'"
                                 " AND rtrim(路線番号) = 'R1' COLLATE NOCASE AND 速報No = '1' AND JobId = 'A'"));
    std::vector<std::pair<long, std::string>> route;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT DISTINCT SaveOrder, 標石番号 FROM KansokuSeikaData WHERE JobId = 'A'"
                           " AND 事業番号 = 'P1' AND 路線番号 = 'R1      ' AND (DataKubun = '0' OR DataKubun IS NULL)"
                           " ORDER BY SaveOrder",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) route.emplace_back(sqlite3_column_int(st, 0), columnText(st, 1));
        sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(route);
    const auto shown = directLookup(db, "SELECT 標石番号, 標石番号Dum FROM HyousekiNo WHERE JobId = 'A'");
    // The rows, every cell the program fills, the numbers read and written again.
    char buf[64];
    int r = 1;
    directRows(db,
               "SELECT 標石番号, 観測年月日, 距離, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 標高, 中数, I_II,"
               " 膨張係数, 膨張定数, 累計, 使用標尺名_分類番号, 誤差, 路線番号, 速報EndDataFlg, 前回観測日, 温度符号,"
               " 温度, 前回標高, 標高_前回標高, 移転量, 備考1, 測点数, 年号Code, 年号漢字, 変更Code, 変更名, 平均温度,"
               " 平均温度符号, DataKubun, 使用機械名_分類番号, 観測者名_分類番号, RosenEndDataFlg, 補正値, 前回中数, 備考2"
               " FROM KansokuData WHERE (DataKubun = '0' OR DataKubun IS NULL) AND 事業番号 = 'P1'"
               " AND rtrim(路線番号) = 'R1' COLLATE NOCASE AND 速報No = '1' AND JobId = 'A' ORDER BY SaveOrder",
               grid, [&](sqlite3_stmt* st, auto& B, auto& S) {
                   auto text = [st](int c) { return columnText(st, c); };
                   auto fixed = [&](int c, const char* pattern) { return directFixed(text(c), pattern); };
                   const bool end = text(16) == "-1";
                   const std::string bench = text(0), date = text(1);
                   B[trend::pcBench] = bench;
                   auto sh = shown.find(bench);
                   B[trend::pcBenchShown] = sh != shown.end() ? sh->second[0] : bench;
                   if (!end && !date.empty()) {
                       B[trend::pcDate] = directDate(date);
                       B[trend::pcPrevDate] = text(17);
                   }
                   if (r == 1) B[trend::pcDist] = "0";
                   B[trend::pcRuikei] = r == 1 ? "0" : text(12);
                   B[trend::pcHosei] = text(18) + text(19);
                   B[trend::pcChusu] = fixed(7, "%.4f");
                   B[trend::pcPrev] = fixed(20, "%.4f");
                   B[trend::pcHendo] = fixed(21, "%.1f");
                   B[trend::pcIten] = fixed(22, "%.4f");
                   if (!end) B[trend::pcBocho] = fixed(10, "%.2f");
                   B[trend::pcBiko] = text(23);
                   B[trend::pcRod] = text(13);
                   B[trend::pcSetups] = text(24);
                   B[trend::pcNengoCode] = text(25);
                   B[trend::pcNengoKanji] = text(26);
                   B[trend::pcHenkoCode] = text(27);
                   B[trend::pcHenkoName] = text(28);
                   if (!text(29).empty()) B[trend::pcAvgTemp] = text(30) + fixed(29, "%.1f");
                   B[trend::pcKind] = text(31);
                   B[trend::pcInstrument] = text(32);
                   B[trend::pcObserver] = text(33);
                   B[trend::pcRouteEnd] = text(34);
                   B[trend::pcSaveOrder] = text(14);
                   B[trend::pcRoute] = text(15);
                   if (!end) {
                       S[trend::pcDist] = text(2);
                       std::snprintf(buf, sizeof buf, "%.4f", columnNumber(st, 4) * (text(3) == "-" ? -1 : 1));
                       S[trend::pcRun1] = buf;
                       std::snprintf(buf, sizeof buf, "%.4f", columnNumber(st, 6) * (text(5) == "-" ? -1 : 1));
                       S[trend::pcRun2] = buf;
                       S[trend::pcHosei] = fixed(35, "%.1f");
                       S[trend::pcChusu] = fixed(8, "%.4f");
                       S[trend::pcPrev] = fixed(36, "%.4f");
                       S[trend::pcOufuku] = fixed(9, "%.1f");
                       S[trend::pcBocho] = fixed(11, "%.1f");
                       S[trend::pcBiko] = text(37);
                   }
                   r += 2;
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
        // The report both reopen: the program's (the direct save stores the same).
        if (!trend::FcPrintDataSave(fx.db, fx.job, grid, st)) state.SkipWithError("save failed");
    }
    trend::Message m;
    timeSideBySide(
        state,
        [&] {
            trend::PrState st;
            trend::PrGrid grid;
            const trend::Outcome o =
                trend::reopenReport(fx.db, fx.job, trend::PrReopenSelection{"0", "P1", "R1", "1"}, st, grid);
            m = o.notice();
            const bool reopened = bool(o);
            benchmark::DoNotOptimize(grid);
            return reopened && st.recCount == kBenchmarks;
        },
        [&] {
            return directGrid([&](trend::PrGrid& g) {
                directReopen(fx.raw, g);
                directCompute(g, kBenchmarks);
            });
        },
        [&] { return "reopen failed: " + m.text; });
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
