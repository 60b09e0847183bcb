// A continuous variation series and a variation calculation book of 10,000 benchmarks:
// building and saving each, beside the direct way (SQLite's C API, one query or one
// prepared insert in one transaction, over a plain loop) on the same file. Each direct way
// does the program's work: the same columns read, the same cells filled (the book: group
// columns where they change, carried heights, the variation checked against the stored
// one, the observation periods), the same checks before a save and the same columns
// written (the book: eighteen, then its periods). The counters are those of
// trend_bench_support.h.

#include "trend/core/Diagram.h"
#include "trend/core/Hksnb.h"
#include "trend_bench_support.h"

#include <algorithm>
#include <cmath>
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

// The direct series: one query of the same columns, points into a vector of rows; a
// difference only where there is a previous height, the report's end row last without a date.
void directSeries(sqlite3* db, std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 標石番号, 観測年月日, 標高, 前回標高, 標高_前回標高, 速報EndDataFlg FROM KansokuData"
                       " WHERE JobId = 'A' AND 事業番号 = 'P1' AND 路線番号 = 'R1      ' AND 速報No = '1'"
                       " AND (DataKubun = '0' OR DataKubun IS NULL) ORDER BY SaveOrder",
                       -1, &st, nullptr);
    rows.clear();
    rows.reserve(kBenchmarks + 1);
    std::vector<std::string> last;
    while (sqlite3_step(st) == SQLITE_ROW) {
        last = {text(st, 0), text(st, 1), text(st, 2), text(st, 3).empty() ? std::string() : text(st, 4)};
        if (text(st, 5) != "-1") rows.push_back(last);
    }
    if (!last.empty()) rows.push_back({last[0], "", last[2], last[3]});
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

// A text read as a number the way the direct ways check cells: the whole text must be one.
bool directNumber(const std::string& t, double& out) {
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return *end == '\0';
}

// The direct book: one query of the same columns, the same cells of a grid of two rows a
// benchmark (a benchmark row and the section row below it): the group columns where they
// change, heights carried in a double and written by snprintf, the variation checked
// against the stored one, and the observation periods taken from the dates.
void directBook(sqlite3* db, std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 都道府県, 郡市, 町村, 標石番号, 標高, 前回標高, 変動量, 中数, 前回中数, RosenEndDataFlg,"
                       " 観測年月日, 前回観測日 FROM KansokuSeikaData WHERE JobId = 'A' AND 事業番号 = 'P1'"
                       " AND 路線番号 = 'R1      ' AND (DataKubun = '0' OR DataKubun IS NULL) ORDER BY SaveOrder",
                       -1, &st, nullptr);
    rows.clear();
    rows.reserve(2 * kBenchmarks + 1);
    rows.emplace_back(12);  // the heading row
    double h = 0, mean = 0;
    std::string shown[4];
    std::string newFr = "999999", newTo = "000000", oldFr = "999999", oldTo = "000000";
    char buf[64];
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string flag = text(st, 9);
        const bool end = flag == "-1";
        h = rows.size() == 1 ? std::strtod(text(st, 4).c_str(), nullptr) : h + mean;
        rows.emplace_back(12);
        auto& b = rows.back();
        b[11] = flag;
        const std::string group[4] = {"P1", "R1      ", text(st, 0), text(st, 1) + text(st, 2)};
        for (int c = 0; c < 4; ++c)
            if (group[c] != shown[c]) b[static_cast<std::size_t>(c)] = shown[c] = group[c];
        b[4] = text(st, 3);
        std::snprintf(buf, sizeof buf, "%.4f", h);
        b[5] = buf;
        b[6] = text(st, 5);
        double old = 0, stored = 0;
        if (!b[6].empty() && directNumber(b[6], old)) {
            const double mm = (h - old) * 1000;
            b[7] = text(st, 6);
            if (!directNumber(b[7], stored) || std::fabs(stored - mm) > 0.05 + 1e-9) {
                std::snprintf(buf, sizeof buf, "%.1f", mm);
                b[7] = buf;
            }
        }
        if (end) break;
        mean = std::strtod(text(st, 7).c_str(), nullptr);
        rows.emplace_back(12);
        rows.back()[5] = text(st, 7);
        rows.back()[6] = text(st, 8);
        const std::string date = text(st, 10).substr(0, 6), prev = text(st, 11);
        if (!date.empty()) {
            newFr = std::min(newFr, date);
            newTo = std::max(newTo, date);
        }
        const std::string old6 = prev.empty() ? prev : prev.substr(0, 4) + (prev.size() >= 6 ? prev.substr(5, 2) : "");
        if (!old6.empty()) {
            oldFr = std::min(oldFr, old6);
            oldTo = std::max(oldTo, old6);
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(newFr + newTo + oldFr + oldTo);
}

// The direct book save: the same checks of the five number cells of each benchmark, then
// in one transaction the book's rows replaced through one prepared insert of the same
// eighteen columns, and the book's periods replaced.
void directBookSave(sqlite3* db, const std::vector<std::vector<std::string>>& rows) {
    double v = 0;
    for (std::size_t r = 1; r + 1 < rows.size(); r += 2)
        for (const std::string* t : {&rows[r][5], &rows[r][6], &rows[r][7], &rows[r + 1][5], &rows[r + 1][6]})
            if (!t->empty() && !directNumber(*t, v)) return;
    sqlite3_exec(db, "BEGIN; DELETE FROM HendokansokuboData WHERE JobId = 'A' AND 変動観測簿No = 'DIRECT'", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO HendokansokuboData (JobId, SaveOrder, 事業番号, 路線番号, 変動観測簿No, 都道府県,"
                       " 郡市町, 水準点番号, 今回観測成果, 前回観測成果, 今回中数, 前回中数, 変動量, 備考1, 備考2,"
                       " 今回観測日付, 前回観測日付, RosenEndFlg) VALUES ('A', ?, ?, ?, 'DIRECT', ?, ?, ?, ?, ?, ?, ?,"
                       " ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    auto bind = [st](int i, const std::string& t) {
        if (t.empty())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_text(st, i, t.c_str(), -1, SQLITE_TRANSIENT);
    };
    const std::string none, newLabel = "202405", oldLabel = "201906";
    std::string project, route;
    int order = 0;
    for (std::size_t r = 1; r < rows.size(); r += 2) {
        const auto& b = rows[r];
        const auto& s = r + 1 < rows.size() ? rows[r + 1] : rows[0];
        if (!b[0].empty()) project = b[0];
        if (!b[1].empty()) route = b[1];
        sqlite3_bind_int(st, 1, ++order);
        bind(2, project);
        bind(3, route);
        bind(4, b[2]);
        bind(5, b[3]);
        bind(6, b[4]);
        bind(7, b[5]);
        bind(8, b[6]);
        bind(9, s[5]);
        bind(10, s[6]);
        bind(11, b[7]);
        bind(12, b[8]);
        bind(13, s[8]);
        bind(14, newLabel);
        bind(15, oldLabel);
        bind(16, b[11]);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db,
                 "DELETE FROM KansokuKikan WHERE JobId = 'A' AND 観測簿種類 = '0' AND 変動観測簿No = 'DIRECT';"
                 " INSERT INTO KansokuKikan VALUES ('A', '0', 'DIRECT', '202405', '202405', '201906', '201906');"
                 " COMMIT",
                 nullptr, nullptr, nullptr);
}

struct Fixture : Handles {
    Fixture() : Handles(jobDatabase()) {}
};

// Times a build of the program beside the direct way. Each way's grid lives and is let go
// inside its own timed step, as a rebuild of the window lets the old grid go, and both ways
// run untimed first until a run touches no fresh memory (warmUp). Without this the program
// went first in the first iteration of a process and paid the heap's growth alone (~3,100
// fresh pages, ~20 us each, more under load) while the direct way after it reused what the
// program had let go: the book 52 ms against 16 ms in that iteration, so the first
// repetition measured 1.5-1.6 on a quiet machine and above 2 under load, the others 1.2.
// Each way first in a fresh process: the book 55 ms against 38 ms. `program` gives whether
// the build succeeded and the rows of its grid.
template <class Program, class Direct>
void timeBuild(benchmark::State& state, Program&& program, Direct&& direct, int wantRows) {
    int rows = 0;
    bool ok = false;
    auto step = [&] {
        ok = program(rows);
        return ok;
    };
    warmUp([&] {
        step();
        direct();
    });
    Timing t;
    for (auto _ : state) {
        t.time(step, direct);
        if (!ok || rows != wantRows) state.SkipWithError("build failed");
    }
    t.report(state);
}

void BM_SeriesBuild(benchmark::State& state) {
    Fixture h;
    const std::vector<std::string> items{trend::reportItem("P1", "R1", "1")};
    timeBuild(
        state,
        [&](int& rows) {
            vb::TextGrid grid = trend::HndzSetFcInitToGrid1();
            const bool ok = bool(trend::HndzGetDbGrid1FromKansokuData(h.db, h.job, items, grid));
            rows = grid.Rows();
            return ok;
        },
        [&] {
            std::vector<std::vector<std::string>> rows;
            directSeries(h.raw, rows);
            benchmark::DoNotOptimize(rows);
        },
        kBenchmarks + 1);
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
            [&] { return bool(trend::HndzSetDbRenzokuGraphFromGrid1(h.db, h.job, "P1", "R1", "1", code, grid)); },
            [&] { directSeriesSave(h.raw, rows); });
        if (!ok) state.SkipWithError("save failed");
    }
    t.report(state);
}
BENCHMARK(BM_SeriesSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BookBuild(benchmark::State& state) {
    Fixture h;
    const std::vector<std::string> items{trend::routeItem("P1", "R1")};
    timeBuild(
        state,
        [&](int& rows) {
            vb::TextGrid grid = trend::HKsnbSetFcInitToGrid1();
            trend::HksnbPeriods periods;
            const bool ok = bool(trend::HKsnbGetDbGrid1FromKansokuData(h.db, h.job, items, grid, periods));
            rows = grid.Rows();
            return ok;
        },
        [&] {
            std::vector<std::vector<std::string>> rows;
            directBook(h.raw, rows);
            benchmark::DoNotOptimize(rows);
        },
        2 * kBenchmarks);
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
        const bool ok = t.time([&] { return bool(trend::HKsnbSave(h.db, h.job, "1", grid, periods)); },
                               [&] { directBookSave(h.raw, rows); });
        if (!ok) state.SkipWithError("save failed");
    }
    t.report(state);
}
BENCHMARK(BM_BookSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
