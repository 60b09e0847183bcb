// The levelling side on a job of 10,000 benchmarks (ten routes of 1,000, grade 1 with rod
// temperatures, results already saved once): loading the grid from EditTextData with the
// rod master and the stored results, computing it, and saving it to KansokuSeikaData and
// HyousekiNo, each beside the same work done the direct way (SQLite's C API, a plain loop
// over doubles). The load also runs on a job of 100,000 benchmarks (200,001 grid rows),
// counting the grid's memory a row and the load's peak resident size. The computation and
// the save run again on a job of the same size with 500 benchmarks observed twice (50 a
// route, short and long pairs in turn), the direct ways forming the same pair means and
// marks and holding each route's end at its last benchmark's height through the pairs.

#include <benchmark/benchmark.h>

#include "PeakMemory.h"

#include "fieldbook/core/Levelling.h"
#include "schema/Schema.h"

#include <sqlite3.h>

#include <array>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int BenchmarksPerRoute = 1000;
const char* const Project = "12 3101";

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
        std::abort();
    }
}

// A column as text; a real number with up to 15 significant digits (512 rather than 512.0),
// as the program's values convert.
std::string text(sqlite3_stmt* st, int c) {
    if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", sqlite3_column_double(st, c));
        return buf;
    }
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

fieldbook::LevelContext context() {
    fieldbook::LevelContext c;
    c.kind = "0";
    return c;
}

// The records of one route: each benchmark and whether the interval from it to the next
// record was observed. Without pairs, 1,000 benchmarks in a row. With pairs, every 15th
// place holds a pair instead, short and long in turn (as the height-difference records
// hold them), until the route has `pairs` of them:
//   short: P (observed to xF), xF (section end), P (observed to xB), xB (going on);
//   long:  P (observed to xF), xF (observed to X), X (section end), xB (observed to X),
//          X (section end), X (going on).
std::vector<std::pair<std::string, bool>> routeRecords(int route, int pairs) {
    std::vector<std::pair<std::string, bool>> out;
    int fresh = 0, made = 0, plain = 0;
    auto name = [&] { return "BM" + std::to_string(route * 2 * BenchmarksPerRoute + fresh++); };
    std::string cur = name();
    while (static_cast<int>(out.size()) < BenchmarksPerRoute - 1) {
        const int room = BenchmarksPerRoute - 1 - static_cast<int>(out.size());
        if (made < pairs && plain >= 14 && room >= 6) {
            const std::string stem = name();
            if (made % 2 == 0) {
                out.insert(out.end(), {{cur, true}, {stem + "F", false}, {cur, true}});
                cur = stem + "B";
            } else {
                const std::string x = name();
                out.insert(out.end(), {{cur, true}, {stem + "F", true}, {x, false}, {stem + "B", true}, {x, false}});
                cur = x;
            }
            ++made;
            plain = 0;
        } else {
            out.emplace_back(cur, true);
            cur = name();
            ++plain;
        }
    }
    out.emplace_back(cur, false);
    return out;
}

struct Folder {
    int routes;
    int pairsPerRoute;
    std::filesystem::path dir;
    fieldbook::Job job;
    fieldbook::LevelGrid loaded;    // as the loader leaves it
    fieldbook::LevelGrid computed;  // after the computation
    fieldbook::LevelContext ctx = context();

    // keepGrids: keep the loaded and computed grids for the compute and save benchmarks.
    Folder(int routeCount, bool keepGrids, int pairs = 0) : routes(routeCount), pairsPerRoute(pairs) {
        dir = std::filesystem::temp_directory_path() /
              ("ravo_levelling_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir);
        job.dbPath = (dir / "RAVOBASE.mdb").string();
        job.jobId = "A";
        job.tokyu = 1;
        schema::createMaster(job.dbPath);
        sqlite3* db = nullptr;
        sqlite3_open(job.dbPath.c_str(), &db);
        exec(db, "BEGIN");
        exec(db, "INSERT INTO ComJigyoBangoMst (JobId,事業番号,等級名) VALUES ('A','12 3101','一等')");
        exec(db, "INSERT INTO ComShiyouHyoushakuMeiMst (JobId,使用標尺名_分類番号,膨張係数,膨張定数) VALUES ('A','1','0.6','12')");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO EditTextData (RECNO,JobId,事業番号,路線番号,観測者,使用測器,使用標尺,観測日,水準点,"
                           "距離,往復点数,比高Ⅰ,比高Ⅱ,温度,DataKubun) VALUES (?,'A','12 3101',?,'1','2','1',?,?,?,?,?,?,?,'0')",
                           -1, &st, nullptr);
        int recno = 0;
        for (int route = 0; route < routes; ++route) {
            const std::string rosen = "R " + std::to_string(1000 + route);
            const auto records = routeRecords(route, pairsPerRoute);
            for (int k = 0; k < static_cast<int>(records.size()); ++k) {
                const bool last = !records[static_cast<std::size_t>(k)].second;
                const std::string& bench = records[static_cast<std::size_t>(k)].first;
                const double h = (k % 2 ? -1 : 1) * (0.1234 + (k % 97) * 1e-4);
                sqlite3_bind_int(st, 1, ++recno);
                sqlite3_bind_text(st, 2, rosen.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, last ? " " : "2019/05/01", -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, bench.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(st, 5, last ? 0 : 512);
                sqlite3_bind_text(st, 6, last ? "0" : "12", -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(st, 7, last ? 0 : h);
                sqlite3_bind_double(st, 8, last ? 0 : -h - 0.0001);
                sqlite3_bind_text(st, 9, last ? " " : "14", -1, SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);

        // One save first, so that loading finds stored results and saving rewrites in place.
        // Each route starts on a benchmark of its own, so each gets a known height (the save
        // refuses a later route whose start nothing gives a height).
        load(loaded);
        typeStartHeights(loaded);
        computed = loaded;
        fieldbook::FcCalculate(computed, ctx);
        fieldbook::FcSuijyunSaveAll(job, Project, "0:", computed, ctx);
        if (keepGrids) {
            load(loaded);
            computed = loaded;
            fieldbook::FcCalculate(computed, ctx);
        } else {
            loaded = computed = fieldbook::LevelGrid();
        }
    }
    static void typeStartHeights(fieldbook::LevelGrid& g) {
        std::string_view route;
        for (int i = 1; i < g.Rows(); i += 2) {
            if (g.cell(i, fieldbook::lcBench).empty()) continue;
            if (g.cell(i, fieldbook::lcRosen) != route) g.set(i, fieldbook::lcHeight, "100.0000");
            route = g.cell(i, fieldbook::lcRosen);
        }
    }
    bool load(fieldbook::LevelGrid& g) {
        g = fieldbook::LevelGrid();
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        const bool ok = bool(fieldbook::FcSuijyuntenOpen(db, job, Project, ctx, g));
        db.Close();
        return ok;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Ten routes of 1,000 benchmarks.
Folder& folder() {
    static Folder f(10, true);
    return f;
}

// Ten routes of 1,000 benchmarks with 500 pairs.
Folder& pairFolder() {
    static Folder f(10, true, 50);
    return f;
}

// A hundred routes of 1,000 benchmarks: 200,001 grid rows.
Folder& largeFolder() {
    static Folder f(100, false);
    return f;
}

// Bytes the heap holds in use: chunks handed out by the arenas and the large blocks mapped
// on their own (a big vector of rows lives there), each with its malloc overhead.
std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// ---- Loading ----

void BM_Load(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        fieldbook::LevelGrid g;
        benchmark::DoNotOptimize(f.load(g));
    }
    state.counters["benchmarks"] = f.routes * BenchmarksPerRoute;
}

// The direct way, doing the loader's work: the stored results and the display numbers in
// hash maps (keys folded to lower case, as the loader compares them), the records with their
// rod data read first and the grid's rows made at once for all of them, with the same cells
// filled and the same texts made (dates as yyyy/mm/dd, temperatures with no decimals, runs
// with four, route starts and ends flagged, a blank height of a route end read as 0).
std::string folded(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// strtod of a cell's text.
double number(std::string_view cell) {
    char buf[64];
    if (cell.size() >= sizeof buf) return std::strtod(std::string(cell).c_str(), nullptr);
    cell.copy(buf, cell.size());
    buf[cell.size()] = '\0';
    return std::strtod(buf, nullptr);
}

std::string orZero(std::string s) { return s.empty() ? std::string("0") : s; }

std::vector<fieldbook::LevelRow> loadDirect(const Folder& f) {
    {
        sqlite3* db = nullptr;
        sqlite3_open(f.job.dbPath.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT 標石番号,路線番号,図,都道府県,郡市,町村,標石番号Dum,標高 FROM KansokuSeikaData "
                           "WHERE DataKubun='0' AND 事業番号='12 3101' AND JobId='A' ORDER BY SaveOrder",
                           -1, &st, nullptr);
        std::unordered_map<std::string, std::array<std::string, 6>> stored;
        while (sqlite3_step(st) == SQLITE_ROW)
            stored.emplace(folded(text(st, 0)) + '\x1f' + folded(text(st, 1)),
                           std::array<std::string, 6>{text(st, 2), text(st, 3), text(st, 4), text(st, 5), text(st, 6),
                                                      text(st, 7)});
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT 標石番号,標石番号Dum FROM HyousekiNo", -1, &st, nullptr);
        std::unordered_map<std::string, std::string> shownNumbers;
        while (sqlite3_step(st) == SQLITE_ROW) shownNumbers.emplace(folded(text(st, 0)), text(st, 1));
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db,
                           "SELECT 路線番号,観測日,水準点,距離,往復点数,比高Ⅰ,比高Ⅱ,温度,観測者,使用測器,使用標尺,膨張係数,"
                           "膨張定数 FROM EditTextData A LEFT JOIN ComShiyouHyoushakuMeiMst B ON A.使用標尺 = "
                           "B.使用標尺名_分類番号 AND A.JobId = B.JobId WHERE A.DataKubun='0' AND A.事業番号='12 3101' "
                           "AND A.JobId='A' ORDER BY 路線番号,RECNO",
                           -1, &st, nullptr);
        std::vector<std::array<std::string, 13>> records;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::array<std::string, 13> r;
            for (int c = 0; c < 13; ++c) r[static_cast<std::size_t>(c)] = text(st, c);
            records.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);

        std::vector<fieldbook::LevelRow> rows;
        rows.reserve(2 * records.size() + 2);
        rows.emplace_back();
        char buf[32];
        std::string prevRoute;
        for (const auto& rec : records) {
            fieldbook::LevelRow& p = rows.emplace_back();
            const bool first = rows.size() == 2 || rec[0] != prevRoute;
            prevRoute = rec[0];
            if (first) {
                p.set(0, "True");
                if (rows.size() > 3) rows[rows.size() - 3].set(0, "True");
            }
            p.set(1, rec[0]);
            p.set(6, rec[2]);
            const auto it = stored.find(folded(rec[2]) + '\x1f' + folded(rec[0]));
            if (it != stored.end()) {
                for (int c = 0; c < 4; ++c) p.set(2 + c, it->second[static_cast<std::size_t>(c)]);
                p.set(7, it->second[4]);
                p.set(13, it->second[5]);
            } else {
                const auto shown = shownNumbers.find(folded(rec[2]));
                p.set(7, shown == shownNumbers.end() || shown->second.empty() ? rec[2] : shown->second);
            }
            if (first && p[13].empty()) p.set(13, "0");
            if (!blank(rec[7])) {
                std::snprintf(buf, sizeof buf, "%.0f", std::strtod(rec[7].c_str(), nullptr));
                p.set(12, buf);
            }
            p.set(15, rec[10]);
            p.set(16, rec[9]);
            p.set(17, rec[8]);
            fieldbook::LevelRow& i = rows.emplace_back();
            const std::string& date = rec[1];
            if (!blank(date)) {
                fieldbook::LevelRow& point = rows[rows.size() - 2];
                point.set(18, orZero(rec[11]));
                i.set(8, date.substr(0, 4) + "/" + date.substr(5, 2) + "/" + date.substr(date.size() - 2));
                i.set(9, orZero(rec[3]));
                std::snprintf(buf, sizeof buf, "%.4f", std::strtod(rec[5].c_str(), nullptr));
                i.set(10, buf);
                std::snprintf(buf, sizeof buf, "%.4f", std::strtod(rec[6].c_str(), nullptr));
                i.set(11, buf);
                i.set(18, orZero(rec[12]));
            }
            i.set(14, rec[4]);
        }
        if (rows.size() > 2) rows[rows.size() - 2].set(0, "True");
        return rows;
    }
}

void BM_LoadDirect(benchmark::State& state) {
    Folder& f = folder();
    std::vector<fieldbook::LevelRow> rows;
    for (auto _ : state) {
        rows = loadDirect(f);
        benchmark::DoNotOptimize(rows.data());
    }
    // The same rows as the loader's, cell for cell (the heading row apart).
    fieldbook::LevelGrid g;
    f.load(g);
    if (rows.size() != g.rows.size() || !std::equal(rows.begin() + 1, rows.end(), g.rows.begin() + 1))
        state.SkipWithError("the direct rows differ from the loader's");
}

// ---- Loading 100,000 benchmarks ----

// The memory a load leaves held by what it built, per grid row (the heading row counted),
// and the resident peak of the load (its rise over what was resident before, and the
// process's whole peak), measured on one untimed load after the timed ones.
std::size_t rowsOf(const fieldbook::LevelGrid& g) { return static_cast<std::size_t>(g.Rows()); }
std::size_t rowsOf(const std::vector<fieldbook::LevelRow>& rows) { return rows.size(); }

template <class Load>
void countMemory(benchmark::State& state, Load load) {
    bench_memory::PeakMemory peak;
    peak.start();
    const double residentBefore = bench_memory::residentPeakMB();
    const std::size_t before = heapInUse();
    const auto built = load();
    const std::size_t after = heapInUse();
    peak.stop();
    const double rows = static_cast<double>(rowsOf(built));
    state.counters["rows"] = rows;
    state.counters["bytes_per_row"] = static_cast<double>(after - before) / rows;
    state.counters["peak_rise_MB"] = peak.peakMB() - residentBefore;
    state.counters["peak_MB"] = peak.peakMB();
}

void BM_Load100k(benchmark::State& state) {
    Folder& f = largeFolder();
    for (auto _ : state) {
        fieldbook::LevelGrid g;
        benchmark::DoNotOptimize(f.load(g));
    }
    countMemory(state, [&f] {
        fieldbook::LevelGrid g;
        f.load(g);
        return g;
    });
}

void BM_LoadDirect100k(benchmark::State& state) {
    Folder& f = largeFolder();
    for (auto _ : state) {
        std::vector<fieldbook::LevelRow> rows = loadDirect(f);
        benchmark::DoNotOptimize(rows.data());
    }
    countMemory(state, [&f] { return loadDirect(f); });
    // The same rows as the loader's, cell for cell (the heading row apart).
    const std::vector<fieldbook::LevelRow> rows = loadDirect(f);
    fieldbook::LevelGrid g;
    f.load(g);
    if (rows.size() != g.rows.size() || !std::equal(rows.begin() + 1, rows.end(), g.rows.begin() + 1))
        state.SkipWithError("the direct rows differ from the loader's");
}

// ---- Computing ----

void computeProgram(benchmark::State& state, Folder& f) {
    for (auto _ : state) {
        state.PauseTiming();
        fieldbook::LevelGrid g = f.loaded;
        state.ResumeTiming();
        benchmark::DoNotOptimize(fieldbook::FcCalculate(g, f.ctx));
    }
}

void BM_Compute(benchmark::State& state) { computeProgram(state, folder()); }
void BM_ComputeWithPairs(benchmark::State& state) { computeProgram(state, pairFolder()); }

// The direct way, doing the computation's work in a plain loop over the grid's texts read
// with strtod: every observed interval first checked to have its temperature, the route
// compared on each point (a new route starts from its height, or carries the running
// height at a junction), the same rod correction, grade-1 rounding (whole 0.00001 m, the
// last digit half up) and texts, and each name checked for a forward/backward pair ("…F"
// then "…B" of the same stem, around the same benchmark): a short pair going on from its
// backward benchmark marked "-3" on both legs, a long pair's two legs to X averaged (half
// up at 0.0001 m) into the interval below the second X with their mean distance and the
// second leg's setups, both X rows marked "-2".

// The mean of two differences at 0.0001 m, half up (towards the larger), as their cells show them.
double meanDirect(double a, double b) {
    const long long s = std::llround(a * 1e4) + std::llround(b * 1e4);
    return std::floor(static_cast<double>(s + 1) / 2) / 1e4;
}

bool computeDirect(fieldbook::LevelGrid& g, bool useTemperature) {
    const int rows = g.Rows();
    for (int r = 1; r + 1 < rows; r += 2) {
        const fieldbook::LevelRow& p = g.rows[static_cast<std::size_t>(r)];
        if (!p[6].empty() && !g.rows[static_cast<std::size_t>(r + 1)][8].empty() && blank(p[12])) return false;
    }
    double running = 0, d = 0, dF = 0, distF = 0;
    std::string prevRoute, prevBench, base, anchor;
    bool haveF = false, shortLayout = false;
    char buf[32];
    auto row = [&g](int r) -> fieldbook::LevelRow& { return g.rows[static_cast<std::size_t>(r)]; };
    auto shown = [&buf](double v) {
        std::snprintf(buf, sizeof buf, "%.4f", v);
        return std::strtod(buf, nullptr);
    };
    auto halfDistance = [&buf](double a, double b) {
        std::snprintf(buf, sizeof buf, "%.15g", std::floor((a + b) / 2 + 0.5));
        return std::string(buf);
    };
    for (int r = 1; r + 1 < rows; r += 2) {
        fieldbook::LevelRow& p = row(r);
        fieldbook::LevelRow& i = row(r + 1);
        if (p[6].empty()) continue;
        if (p[1] != prevRoute) {
            if (p[6] != prevBench || r == 1) {
                running = number(p[13]);
            } else {
                std::snprintf(buf, sizeof buf, "%.4f", running);
                p.set(13, buf);
            }
        }
        prevRoute = p[1];
        prevBench = p[6];
        if (!i[8].empty()) {
            const double t = number(p[12]), coef = number(p[18]);
            const double r1 = number(i[10]), r2 = number(i[11]);
            const double s = r1 < 0 ? -1 : 1;
            const double m = std::fabs(r1 + std::fabs(r2) * s) / 2;
            const double corr = std::round(1e-6 * ((t - 20) * coef + number(i[18])) * m * 1e4) / 10;
            long long x = std::llround(m * 1e5);
            x = x % 10 <= 4 ? x - x % 10 : x - x % 10 + 10;
            d = (static_cast<double>(x) / 1e5 + corr / 1000) * s;
            if (useTemperature) {
                std::snprintf(buf, sizeof buf, "%.1f", corr);
                i.set(12, buf);
            } else {
                i.set(12, "");
            }
            std::snprintf(buf, sizeof buf, "%.4f", d);
            i.set(13, buf);
            running += d;
        }
        const std::string_view n = p[6];
        if (n.back() == 'F') {
            haveF = true;
            base = n.substr(0, n.size() - 1);
            dF = d;
            shortLayout = i[9].empty();
            if (shortLayout) {
                distF = r - 1 >= 1 ? number(row(r - 1)[9]) : 0;
                if (r - 2 >= 1) anchor = row(r - 2)[6];
            } else {
                distF = number(i[9]);
                if (r + 2 < rows) anchor = row(r + 2)[6];
            }
        } else if (haveF && n.back() == 'B' && n.compare(0, n.size() - 1, base) == 0) {
            if (shortLayout) {
                if (r - 6 >= 1 && row(r - 2)[6] == anchor && row(r - 6)[6] == anchor) {
                    if (i[8].empty() || i[9].empty()) {
                        d = meanDirect(shown(dF), shown(d));
                        std::snprintf(buf, sizeof buf, "%.4f", d);
                        i.set(13, buf);
                        i.set(9, halfDistance(distF, number(row(r - 1)[9])));
                        i.set(14, row(r - 1)[14]);
                    }
                    dF = distF = 0;
                    p.set(25, "-3");
                    row(r - 4).set(25, "-3");
                }
            } else if (r + 4 < rows && row(r + 2)[6] == anchor && row(r + 4)[6] == anchor) {
                d = meanDirect(shown(dF), shown(d));
                std::snprintf(buf, sizeof buf, "%.4f", d);
                fieldbook::LevelRow& meanLine = row(r + 3);
                meanLine.set(13, buf);
                meanLine.set(9, halfDistance(distF, number(i[9])));
                meanLine.set(14, i[14]);
                dF = distF = 0;
                row(r - 2).set(25, "-2");
                row(r + 2).set(25, "-2");
            }
        }
    }
    benchmark::DoNotOptimize(running);
    return true;
}

void computeDirectly(benchmark::State& state, Folder& f) {
    for (auto _ : state) {
        state.PauseTiming();
        fieldbook::LevelGrid g = f.loaded;
        state.ResumeTiming();
        benchmark::DoNotOptimize(computeDirect(g, f.ctx.useTemperature));
    }
    // The same texts as the computation's, cell for cell.
    fieldbook::LevelGrid g = f.loaded;
    computeDirect(g, f.ctx.useTemperature);
    if (g.rows != f.computed.rows) state.SkipWithError("the direct rows differ from the computation's");
    // Every pair found: two marked rows each.
    long marks = 0;
    for (const fieldbook::LevelRow& r : f.computed.rows) marks += r[25] == "-2" || r[25] == "-3";
    if (marks != 2L * f.pairsPerRoute * f.routes) state.SkipWithError("the computation did not find every pair");
}

void BM_ComputeDirect(benchmark::State& state) { computeDirectly(state, folder()); }
void BM_ComputeWithPairsDirect(benchmark::State& state) { computeDirectly(state, pairFolder()); }

// ---- Saving ----

void saveProgram(benchmark::State& state, Folder& f) {
    for (auto _ : state) {
        state.PauseTiming();
        fieldbook::LevelGrid g = f.computed;
        state.ResumeTiming();
        benchmark::DoNotOptimize(fieldbook::FcSuijyunSaveAll(f.job, Project, "0:", g, f.ctx));
    }
}

void BM_Save(benchmark::State& state) { saveProgram(state, folder()); }
void BM_SaveWithPairs(benchmark::State& state) { saveProgram(state, pairFolder()); }

// The direct way, doing the save's work through SQLite's C API in one transaction: the
// heights carried at junctions, the project's stored rows read (rowid, route, position,
// benchmark), each benchmark's row rewritten in place by a prepared UPDATE of the same
// columns with the same texts (place names carried, dates as yyyymmdd, numbers in their
// short forms with their signs apart, at a route's end the height of its last benchmark:
// each benchmark's height carried along the route, a benchmark reached again after a
// section end standing where it stood, a backward benchmark "…B" after a section end where
// its forward twin stands, and a benchmark observed twice at the mean of its two estimates,
// half up at 0.0001 m), then the
// display numbers of the project's benchmarks recorded in HyousekiNo (the job's rows of
// those numbers deleted, one row inserted for each). Every benchmark of this job has its
// stored row in place, as the program finds it after the first save.
std::string shortForm(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v == 0 ? 0.0 : v);
    std::string t = buf;
    if (t.rfind("0.", 0) == 0) t.erase(0, 1);
    else if (t.rfind("-0.", 0) == 0) t.erase(1, 1);
    return t;
}

bool saveDirect(const Folder& f) {
    const fieldbook::LevelGrid& g = f.computed;
    const int rows = g.Rows();
    // The heights carried at junctions: a route starting where the last one ended.
    std::vector<std::string> heights(static_cast<std::size_t>(rows));
    {
        double running = 0;
        std::string prevRoute, prevBench;
        char buf[32];
        for (int r = 1; r < rows; ++r) {
            const fieldbook::LevelRow& p = g.rows[static_cast<std::size_t>(r)];
            std::string& h = heights[static_cast<std::size_t>(r)];
            h = p[13];
            if (p[6].empty()) {
                running += number(p[13]);
                continue;
            }
            if (p[1] != prevRoute) {
                if (p[6] == prevBench) {
                    std::snprintf(buf, sizeof buf, "%.4f", running);
                    h = buf;
                } else {
                    running = 0;
                }
            }
            if (!blank(h)) running = number(h);
            prevRoute = p[1];
            prevBench = p[6];
        }
    }

    sqlite3* db = nullptr;
    sqlite3_open(f.job.dbPath.c_str(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid,路線番号,SaveOrder,標石番号 FROM KansokuSeikaData WHERE JobId='A' AND DataKubun='0' "
                       "AND 事業番号='12 3101'",
                       -1, &st, nullptr);
    std::unordered_map<std::string, std::pair<sqlite3_int64, std::string>> stored;
    while (sqlite3_step(st) == SQLITE_ROW)
        stored.emplace(folded(text(st, 1)) + '\x1f' + text(st, 2),
                       std::make_pair(sqlite3_column_int64(st, 0), folded(text(st, 3))));
    sqlite3_finalize(st);

    // One statement for each set of columns a row takes: a route's first row also marks its
    // change code, a row with runs writes them and their signs.
    std::array<sqlite3_stmt*, 4> updates{};
    auto update = [&](bool start, bool runs) {
        sqlite3_stmt*& u = updates[(start ? 1u : 0u) + (runs ? 2u : 0u)];
        if (!u) {
            std::string sql = "UPDATE KansokuSeikaData SET SaveOrder=?,図=?,都道府県=?,郡市=?,町村=?,観測年月日=?,標石番号Dum=?,"
                              "等級='1',距離=?,測点数=?,温度符号=?,温度=?,補正値=?,標高=?,中数=?,観測者名_分類番号=?,"
                              "使用機械名_分類番号=?,使用標尺名_分類番号=?,DataKubun='0',RosenEndDataFlg=?";
            if (start) sql += ",変更Code='1'";
            if (runs) sql += ",往観側比高=?,往観側符号=?,復観側比高=?,復観側符号=?";
            sql += " WHERE rowid=?";
            sqlite3_prepare_v2(db, sql.c_str(), -1, &u, nullptr);
        }
        return u;
    };
    auto bind = [](sqlite3_stmt* u, int k, std::string_view v) {
        if (blank(v)) sqlite3_bind_null(u, k);
        else sqlite3_bind_text(u, k, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    };
    const fieldbook::LevelRow emptyRow{};
    std::string prevRoute, prevBench, zu, ken, si, tyou;
    // The height of the current row's benchmark, the heights of the route's benchmarks seen,
    // and the interval from the row before.
    double running = 0, before = 0;
    bool beforeObserved = false;
    std::unordered_map<std::string_view, double> seen;
    long order = 0;
    bool ok = true;
    char buf[32];
    for (int r = 1; r < rows; r += 2) {
        const fieldbook::LevelRow& p = g.rows[static_cast<std::size_t>(r)];
        const fieldbook::LevelRow& i = r + 1 < rows ? g.rows[static_cast<std::size_t>(r + 1)] : emptyRow;
        if (blank(p[1]) && blank(p[6])) continue;
        const std::string& height = heights[static_cast<std::size_t>(r)];
        const bool start = order == 0 || p[1] != prevRoute;
        order = start ? 1 : order + 1;
        const std::string_view name = p[6];
        if (start) {
            if (!blank(height)) running = number(height);
            else if (p[6] != prevBench) running = 0;
            seen.clear();
            seen[name] = running;
        } else {
            const auto again = seen.find(name);
            const bool backward = name.size() > 1 && name.back() == 'B';
            const auto twin = backward ? seen.find(std::string(name.substr(0, name.size() - 1)) + 'F') : seen.end();
            if (beforeObserved) {
                std::snprintf(buf, sizeof buf, "%.4f", running + before);
                running = std::strtod(buf, nullptr);
                if (again != seen.end()) {
                    running = meanDirect(again->second, running);
                    again->second = running;
                } else if (twin != seen.end()) {
                    running = meanDirect(twin->second, running);
                    twin->second = running;
                    seen[name] = running;
                } else {
                    seen[name] = running;
                }
            } else if (again != seen.end()) {
                running = again->second;
            } else {
                if (twin != seen.end()) running = twin->second;
                seen[name] = running;
            }
        }
        prevRoute = p[1];
        prevBench = p[6];
        beforeObserved = !i[8].empty();
        before = number(i[13]);
        if (!p[2].empty()) zu = p[2];
        if (!p[3].empty() && p[3] != ken) {
            ken = p[3];
            si.clear();
            tyou.clear();
        }
        if (!p[4].empty() && p[4] != si) {
            si = p[4];
            tyou.clear();
        }
        if (!p[5].empty()) tyou = p[5];
        const bool end = r + 2 >= rows || g.rows[static_cast<std::size_t>(r + 2)][1] != p[1];
        const std::string marker(end ? "-1" : (p[25] == "-2" || p[25] == "-3") ? p[25] : "  ");
        const bool runs = !blank(i[10]) && !blank(i[11]);
        sqlite3_stmt* u = update(start, runs);
        sqlite3_bind_int(u, 1, static_cast<int>(order));
        bind(u, 2, zu.substr(0, 10));
        bind(u, 3, ken.substr(0, 10));
        bind(u, 4, si.substr(0, 10));
        bind(u, 5, tyou.substr(0, 10));
        const std::string date(i[8]);
        bind(u, 6, end || date.empty() ? std::string() : date.substr(0, 4) + date.substr(5, 2) + date.substr(date.size() - 2));
        bind(u, 7, p[7]);
        bind(u, 8, shortForm(number(i[9])));
        bind(u, 9, i[14]);
        const double t = number(p[12]);
        sqlite3_bind_text(u, 10, t < 0 ? "-" : " ", 1, SQLITE_STATIC);
        bind(u, 11, shortForm(std::fabs(t)));
        bind(u, 12, i[12]);
        bind(u, 13, height);
        if (end) {
            std::snprintf(buf, sizeof buf, "%.15g", running);
            bind(u, 14, buf);
        } else {
            bind(u, 14, i[13]);
        }
        bind(u, 15, p[17]);
        bind(u, 16, p[16]);
        bind(u, 17, p[15]);
        sqlite3_bind_text(u, 18, marker.c_str(), 2, SQLITE_TRANSIENT);
        int k = 19;
        if (runs) {
            for (int c = 10; c <= 11; ++c) {
                const double v = number(i[c]);
                bind(u, k++, shortForm(std::fabs(v)));
                sqlite3_bind_text(u, k++, v < 0 ? "-" : " ", 1, SQLITE_STATIC);
            }
        }
        const auto it = stored.find(folded(std::string(p[1])) + '\x1f' + std::to_string(order));
        if (it == stored.end() || it->second.second != folded(std::string(p[6]))) {
            ok = false;
            break;
        }
        sqlite3_bind_int64(u, k, it->second.first);
        if (sqlite3_step(u) != SQLITE_DONE) ok = false;
        sqlite3_reset(u);
    }
    for (sqlite3_stmt* u : updates) sqlite3_finalize(u);

    // The display numbers: the last pair read for each number of the project.
    sqlite3_prepare_v2(db,
                       "SELECT DISTINCT 標石番号,標石番号Dum FROM KansokuSeikaData WHERE 事業番号='12 3101' AND JobId='A'",
                       -1, &st, nullptr);
    std::vector<std::pair<std::string, std::string>> pairs;
    std::unordered_map<std::string, std::size_t> byNo;
    auto trim = [](std::string s) {
        const std::size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) return std::string();
        return s.substr(a, s.find_last_not_of(' ') - a + 1);
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string no = trim(text(st, 0)), dum = trim(text(st, 1));
        if (no.empty()) continue;
        const auto [it, added] = byNo.emplace(folded(no), pairs.size());
        if (added) pairs.emplace_back(no, dum);
        else pairs[it->second] = {no, dum};
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT rowid,標石番号 FROM HyousekiNo WHERE JobId='A'", -1, &st, nullptr);
    std::vector<sqlite3_int64> gone;
    while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_type(st, 1) != SQLITE_NULL && byNo.count(folded(text(st, 1))))
            gone.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "DELETE FROM HyousekiNo WHERE rowid=?", -1, &st, nullptr);
    for (sqlite3_int64 id : gone) {
        sqlite3_bind_int64(st, 1, id);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO HyousekiNo (JobId,標石番号,標石番号Dum) VALUES ('A',?,?)", -1, &st, nullptr);
    for (const auto& [no, dum] : pairs) {
        sqlite3_bind_text(st, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, dum.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, ok ? "COMMIT" : "ROLLBACK");
    sqlite3_close(db);
    return ok;
}

// Both tables as texts, row by row, to compare what the two ways leave.
std::string tablesText(const Folder& f) {
    sqlite3* db = nullptr;
    sqlite3_open(f.job.dbPath.c_str(), &db);
    std::string out;
    for (const char* sql : {"SELECT * FROM KansokuSeikaData ORDER BY rowid", "SELECT * FROM HyousekiNo ORDER BY rowid"}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                out += sqlite3_column_type(st, c) == SQLITE_NULL ? std::string("<null>") : text(st, c);
                out += '\t';
            }
            out += '\n';
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

void saveDirectly(benchmark::State& state, Folder& f) {
    for (auto _ : state)
        if (!saveDirect(f)) state.SkipWithError("a benchmark's stored row is not in place");
    // The same tables as the program's save leaves.
    const std::string direct = tablesText(f);
    fieldbook::LevelGrid g = f.computed;
    fieldbook::FcSuijyunSaveAll(f.job, Project, "0:", g, f.ctx);
    const std::string program = tablesText(f);
    if (program != direct) {
        std::size_t a = 0;
        while (a < program.size() && a < direct.size() && program[a] == direct[a]) ++a;
        const std::size_t line = program.rfind('\n', a) + 1;
        std::fprintf(stderr, "P: %s\nD: %s\n", program.substr(line, 300).c_str(), direct.substr(line, 300).c_str());
        state.SkipWithError("the direct save leaves other rows than the program's");
    }
}

void BM_SaveDirect(benchmark::State& state) { saveDirectly(state, folder()); }
void BM_SaveWithPairsDirect(benchmark::State& state) { saveDirectly(state, pairFolder()); }

}  // namespace

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDirect100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeWithPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeWithPairsDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithPairsDirect)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
