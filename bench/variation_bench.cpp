// The variation editor on a project of 10,000 benchmarks (100 routes of 100): loading the
// observed results into the variation grid, computing previous heights and variations,
// and saving the previous-survey columns, each beside the most direct way of doing the
// same work on the same rows (SQLite's C API, from_chars and to_chars), keeping the same
// texts the grid keeps.

#include <benchmark/benchmark.h>

#include "SideBySide.h"
#include "dao/Dao.h"
#include "fieldbook/core/Variation.h"
#include "schema/Schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// A statement over the stored results of the benchmark's job, project and data kind, its
// three '?' bound to them.
sqlite3_stmt* projectQuery(sqlite3* h, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "A", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "0", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, "P1", -1, SQLITE_STATIC);
    return st;
}

// The same rows read and the same grid drawn the most direct way: SQLite's C API, the
// numbers read with from_chars and written with to_chars. Each record gives its point row
// (route, benchmark, date with slashes, running height, previous date and height,
// relocation, SaveOrder) and, when it has a date, its interval row (both runs with their
// signs, mean and previous mean); the running height is carried on by the mean, rounded
// to four decimals, and taken afresh at a route start.
std::vector<fieldbook::VarRow> directLoad() {
    using namespace fieldbook;
    auto text = [](sqlite3_stmt* st, int c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        std::string_view v = t ? reinterpret_cast<const char*>(t) : "";
        const std::size_t b = v.find_first_not_of(' ');
        return b == std::string_view::npos ? std::string_view() : v.substr(b, v.find_last_not_of(' ') - b + 1);
    };
    auto number = [](std::string_view s) {
        double d = 0;
        std::from_chars(s.data(), s.data() + s.size(), d);
        return d;
    };
    auto fixed = [](double x, int decimals) {
        char buf[64];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals).ptr);
    };
    auto shown = [&](std::string_view s) { return s.empty() ? std::string() : fixed(number(s), 4); };
    sqlite3* h = nullptr;
    sqlite3_open(folder().db.c_str(), &h);
    sqlite3_stmt* st = projectQuery(
        h, "SELECT 路線番号,標石番号,標高,観測年月日,温度符号,温度,前回観測日,前回標高,移転量,SaveOrder,"
           "往観側比高,往観側符号,復観側比高,復観側符号,補正値,中数,前回中数,RosenEndDataFlg FROM "
           "KansokuSeikaData WHERE JobId = ? AND DataKubun = ? AND 事業番号 = ? ORDER BY 路線番号,SaveOrder");
    std::vector<VarRow> rows(1);  // the heading row
    rows.reserve(2 * Benchmarks + 2);
    double running = 0;
    bool routeEnd = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
        VarRow& pt = rows.emplace_back();
        pt[vcRosen] = text(st, 0);
        pt[vcBench] = text(st, 1);
        const std::size_t n = rows.size() - 1;
        const bool start = n == 1 || routeEnd || pt[vcRosen] != rows[n - 2][vcRosen];
        if (start) running = number(text(st, 2));
        pt[vcStart] = start ? "True" : "";
        const std::string_view date = text(st, 3);
        if (date.size() == 8) {
            pt[vcDate].append(date.substr(0, 4)).append(1, '/').append(date.substr(4, 2)).append(1, '/').append(
                date.substr(6, 2));
        } else {
            pt[vcDate] = date;
        }
        pt[vcHeight] = fixed(running, 4);
        pt[vcPrevDate] = text(st, 6);
        pt[vcPrevHeight] = shown(text(st, 7));
        pt[vcRelocation] = text(st, 8);
        pt[vcSaveOrder] = text(st, 9);
        VarRow& iv = rows.emplace_back();
        if (!date.empty()) {
            const double run1 = number(text(st, 10)), run2 = number(text(st, 12));
            iv[vcRun1] = fixed(text(st, 11) == "-" ? -run1 : run1, 4);
            iv[vcRun2] = fixed(text(st, 13) == "-" ? -run2 : run2, 4);
            const std::string_view mean = text(st, 15);
            iv[vcHeight] = shown(mean);
            iv[vcPrevHeight] = shown(text(st, 16));
            running = number(fixed(number(mean) + running, 4));
        }
        routeEnd = text(st, 17) == "-1";
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows;
}

// The program's load and the direct way (directLoad) run side by side in every iteration
// (bench/SideBySide.h), each way's grid made and let go inside its own step: run apart, the
// two ways saw the load of a shared machine at different moments (single runs from 0.8 to
// 2.2 for medians of 1.0 to 1.3). Checked once, untimed, before the timing (which also
// leaves both ways warm): the direct rows are the program's.
// Profile (callgrind): about 1.27 times the instructions of the direct way. SQLite's sort and
// steps and the numbers written in their formats cost both ways alike; the rest is the
// recordset layer's snapshot (the copy of each row's cells, an eighth) and its field reads
// (the cells read as texts where the rows keep them, about as much again).
void BM_VariationLoad(benchmark::State& state) {
    const fieldbook::Job job = folder().job();
    {
        fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
        const fieldbook::VarGrid program = loaded(ctx);
        const std::vector<fieldbook::VarRow> built = directLoad();
        if (built.size() != program.rows.size() ||
            !std::equal(built.begin() + 1, built.end(), program.rows.begin() + 1)) {
            state.SkipWithError("the direct rows are not the program's");
            return;
        }
    }
    bool ok = true;
    bench::sideBySide(
        state,
        [&] {
            fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
            fieldbook::VarGrid g;
            dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
            ok = fieldbook::Fnc_HendoOpen(db, job, "P1", ctx, g) && ok;
            db.Close();
            benchmark::DoNotOptimize(g.rows.data());
        },
        [&] {
            const std::vector<fieldbook::VarRow> rows = directLoad();
            benchmark::DoNotOptimize(rows.data());
        });
    if (!ok) state.SkipWithError("load failed");
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

// Profile (perf): the computation takes about 1.2 times the samples of the direct way. Its
// previous heights and variations are written in one pass over the grid, their texts made
// from the rounded binary value where it decides them (as to_chars writes the direct way's);
// the rest is the walk of the routes and the first reads of the grid's rows of 14 cells,
// which hold twice the bytes of the direct way's rows.
// A point row of the loaded grid as plain texts, with the previous mean of the interval below.
struct DirectRow {
    bool first;
    std::string route, order, date, height, prevDate, prevHeight, relocation, prevMean, variation;
};

std::vector<DirectRow> directRows(const fieldbook::VarGrid& g) {
    using namespace fieldbook;
    std::vector<DirectRow> rows;
    for (int r = 1; r + 1 < g.Rows(); r += 2)
        rows.push_back({g.cell(r, vcStart) == "True", g.cell(r, vcRosen), g.cell(r, vcSaveOrder), g.cell(r, vcDate),
                        g.cell(r, vcHeight), g.cell(r, vcPrevDate), g.cell(r, vcPrevHeight), g.cell(r, vcRelocation),
                        g.cell(r + 1, vcPrevHeight), g.cell(r, vcVariation)});
    return rows;
}

double directNumber(const std::string& s) {
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

void directText(double x, std::chars_format form, int precision, std::string& out) {
    char buf[64];
    out.assign(buf, std::to_chars(buf, buf + sizeof buf, x, form, precision).ptr);
}

// The chain and differences the most direct way: the texts read with from_chars, the route
// starts told by the start mark and the route, each route's previous heights carried down
// and written back as texts of four decimals, and the variation of each row (through its
// 15-digit value, in mm) written as a text of one decimal.
void directCompute(std::vector<DirectRow>& g) {
    double P = 0;
    const std::string* prevRoute = nullptr;
    for (DirectRow& row : g) {
        if (row.first || !prevRoute || row.route != *prevRoute) P = directNumber(row.prevHeight);
        else directText(P, std::chars_format::fixed, 4, row.prevHeight);
        prevRoute = &row.route;
        P += directNumber(row.prevMean);
    }
    std::string v15;
    for (DirectRow& row : g) {
        if (row.prevHeight.empty()) {
            row.variation.clear();
            continue;
        }
        directText(directNumber(row.height) - directNumber(row.prevHeight) - directNumber(row.relocation),
                   std::chars_format::scientific, 14, v15);
        directText(directNumber(v15) * 1000, std::chars_format::fixed, 1, row.variation);
    }
}

// The program's computation and the same computation the direct way (directCompute) run side
// by side in every iteration (bench/SideBySide.h), each on a fresh copy of the loaded rows
// made outside its timing: the work is a few milliseconds, so run apart the two ways would
// see different load. Checked once, untimed: the direct way gives the program's results.
void BM_VariationCompute(benchmark::State& state) {
    fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
    const fieldbook::VarGrid start = loaded(ctx);
    const std::vector<DirectRow> rows = directRows(start);
    fieldbook::VarGrid g = start;
    std::vector<DirectRow> d = rows;
    if (!fieldbook::Fnc_Calculate(g, ctx)) {
        state.SkipWithError("computation failed");
        return;
    }
    directCompute(d);
    const std::vector<DirectRow> computed = directRows(g);
    const auto same = [](const DirectRow& x, const DirectRow& y) {
        return x.prevHeight == y.prevHeight && x.variation == y.variation;
    };
    if (computed.size() != d.size() || !std::equal(d.begin(), d.end(), computed.begin(), same)) {
        state.SkipWithError("the direct computation does not give the program's results");
        return;
    }
    bool ok = true;
    bench::sideBySide(
        state,
        [&] {
            ok = fieldbook::Fnc_Calculate(g, ctx) && ok;
            benchmark::DoNotOptimize(g.rows.data());
        },
        [&] {
            directCompute(d);
            benchmark::DoNotOptimize(d.data());
            benchmark::ClobberMemory();
        },
        [&] { g = start; }, [&] { d = rows; });
    if (!ok) state.SkipWithError("computation failed");
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

// The same save the most direct way: the typed cells checked, the computation (as
// directCompute), then in one transaction the stored keys of the project read into a
// map (route folded, SaveOrder -> rowid) and the five columns (four at a route end) of
// each row written by one prepared UPDATE by rowid. False when a cell is refused or a
// key is not stored.
bool directSave(std::vector<DirectRow>& rows) {
    struct KeyHash {
        std::size_t operator()(const std::pair<std::string, long>& k) const {
            return std::hash<std::string>()(k.first) * 31 + std::hash<long>()(k.second);
        }
    };
    auto fold = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    auto bindText = [](sqlite3_stmt* st, int i, const std::string& v) {
        if (v.find_first_not_of(' ') == std::string::npos) sqlite3_bind_null(st, i);
        else sqlite3_bind_text(st, i, v.c_str(), -1, SQLITE_STATIC);
    };
    bool ok = true;
    for (const DirectRow& row : rows)
        for (const std::string* t : {&row.prevHeight, &row.relocation, &row.prevMean})
            if (t->find_first_not_of("0123456789.-") != std::string::npos) return false;
    directCompute(rows);
    sqlite3* h = nullptr;
    sqlite3_open(folder().db.c_str(), &h);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    std::unordered_map<std::pair<std::string, long>, long long, KeyHash> ids;
    sqlite3_stmt* keys = projectQuery(h,
                                      "SELECT rowid,路線番号,SaveOrder FROM KansokuSeikaData WHERE JobId = ? AND "
                                      "DataKubun = ? AND 事業番号 = ? ORDER BY rowid");
    while (sqlite3_step(keys) == SQLITE_ROW) {
        const unsigned char* route = sqlite3_column_text(keys, 1);
        ids.emplace(std::make_pair(fold(route ? reinterpret_cast<const char*>(route) : ""),
                                   static_cast<long>(sqlite3_column_double(keys, 2))),
                    sqlite3_column_int64(keys, 0));
    }
    sqlite3_finalize(keys);
    sqlite3_stmt* update[2] = {nullptr, nullptr};
    sqlite3_prepare_v2(h,
                       "UPDATE KansokuSeikaData SET 前回観測日 = ?,前回標高 = ?,移転量 = ?,変動量 = ? WHERE rowid = ?",
                       -1, &update[0], nullptr);
    sqlite3_prepare_v2(h,
                       "UPDATE KansokuSeikaData SET 前回観測日 = ?,前回標高 = ?,移転量 = ?,変動量 = ?,"
                       "前回中数 = ? WHERE rowid = ?",
                       -1, &update[1], nullptr);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const DirectRow& row = rows[k];
        const auto id = ids.find({fold(row.route), static_cast<long>(directNumber(row.order))});
        if (id == ids.end()) {
            ok = false;
            break;
        }
        const bool interval = k + 1 < rows.size() && !row.date.empty();
        sqlite3_stmt* st = update[interval ? 1 : 0];
        bindText(st, 1, row.prevDate);
        bindText(st, 2, row.prevHeight);
        bindText(st, 3, row.relocation);
        bindText(st, 4, row.variation);
        if (interval) bindText(st, 5, row.prevMean);
        sqlite3_bind_int64(st, interval ? 6 : 5, id->second);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(update[0]);
    sqlite3_finalize(update[1]);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return ok;
}

// The previous-survey columns of every stored row, as texts, to compare what two saves leave.
std::string previousColumns() {
    sqlite3* h = nullptr;
    sqlite3_open(folder().db.c_str(), &h);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT rowid,前回観測日,前回標高,移転量,変動量,前回中数 FROM KansokuSeikaData ORDER BY rowid",
                       -1, &st, nullptr);
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 6; ++c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            out += t ? reinterpret_cast<const char*>(t) : "<null>";
            out += '\t';
        }
        out += '\n';
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// The program's save and the direct way (directSave) run side by side in every iteration
// (bench/SideBySide.h): run apart, the two ways saw the load of a shared machine at
// different moments (a first run of 2.05 for a median of 1.27). Checked once, untimed,
// before the timing: with the previous-survey columns the saves write emptied (a route
// end has no previous mean), the direct save leaves them as the program's save does.
// Profile (perf): most of the time is SQLite running the updates, as in the direct way;
// the rest the stored keys read through the recordset layer and the computation.
void BM_VariationSave(benchmark::State& state) {
    fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
    fieldbook::VarGrid g = loaded(ctx);
    std::vector<DirectRow> rows = directRows(g);
    const fieldbook::Job job = folder().job();
    {
        if (!fieldbook::Fnc_HendoSave(job, "P1", "0", g, ctx)) {
            state.SkipWithError("save failed");
            return;
        }
        const std::string program = previousColumns();
        sqlite3* h = nullptr;
        sqlite3_open(folder().db.c_str(), &h);
        sqlite3_exec(h,
                     "UPDATE KansokuSeikaData SET 前回観測日 = NULL,前回標高 = NULL,移転量 = NULL,変動量 = NULL;"
                     " UPDATE KansokuSeikaData SET 前回中数 = NULL WHERE RosenEndDataFlg <> '-1'",
                     nullptr, nullptr, nullptr);
        sqlite3_close(h);
        const bool saved = directSave(rows);
        const std::string direct = previousColumns();
        if (!saved || direct != program) {
            std::size_t a = 0;
            while (a < program.size() && a < direct.size() && program[a] == direct[a]) ++a;
            const std::size_t line = program.rfind('\n', a) + 1;
            std::fprintf(stderr, "P: %s\nD: %s\n", program.substr(line, 120).c_str(), direct.substr(line, 120).c_str());
            state.SkipWithError("the direct save leaves other values than the program's");
            return;
        }
    }
    bool ok = true, directOk = true;
    bench::sideBySide(
        state, [&] { ok = fieldbook::Fnc_HendoSave(job, "P1", "0", g, ctx) && ok; },
        [&] { directOk = directSave(rows) && directOk; });
    if (!ok) state.SkipWithError("save failed");
    if (!directOk) state.SkipWithError("direct save failed");
    state.SetItemsProcessed(state.iterations() * Benchmarks);
}

BENCHMARK(BM_VariationLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariationCompute)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_VariationSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
