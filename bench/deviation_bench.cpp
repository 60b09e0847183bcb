// The whole-line deviation of a job with 10,000 benchmarks on one route: reading the
// interval from the first to the last benchmark, computing the totals over 10,000 interval
// rows and saving them, each beside the most direct way of doing the same work (SQLite's C
// API, strtod and snprintf over plain loops) on the same database file.
//   layer_ms   time of the deviation program's step per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations

#include "deviation/core/Deviation.h"
#include "schema/Schema.h"

#include "dao/Dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace dc = deviation::core;
namespace z = deviation::core::zensen;
constexpr int kBenchmarks = 10000;
using Clock = std::chrono::steady_clock;

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("ravo_devbench_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = tempPath("job.mdb");
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        dao::Transaction tx;
        for (int i = 1; i <= kBenchmarks; ++i) {
            const bool last = i == kBenchmarks;
            db.Execute("INSERT INTO EditTextData (RECNO, JobId, 事業番号, 路線番号, 観測者, 使用測器, 使用標尺, 観測日,"
                       " 水準点, 距離, 比高Ⅰ, 比高Ⅱ, DataKubun) VALUES (?, 'A', 'P1', 'R1      ', '1', '5', '7', ?, ?, ?,"
                       " ?, ?, '0')",
                       i, last ? "" : "2024/05/01", "BM" + std::to_string(i),
                       last ? vb::Null : vb::Variant(static_cast<double>(500 + i % 1500)),
                       last ? vb::Null : vb::Variant(1.2345 + (i % 7) * 0.0001),
                       last ? vb::Null : vb::Variant(-1.2345 + (i % 5) * 0.0001));
        }
        tx.commit();
        db.Close();
        return p;
    }();
    return path;
}

void report(benchmark::State& state, double layer, double direct) {
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = layer / n;
    state.counters["direct_ms"] = direct / n;
    state.counters["ratio"] = direct > 0 ? layer / direct : 0;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The program's step and the direct step of the same work in every iteration (counters
// layer_ms, direct_ms, ratio).
void compare(benchmark::State& state, const std::function<void()>& layerStep, const std::function<void()>& directStep) {
    double layer = 0, direct = 0;
    bool layerFirst = true;
    const auto timed = [](const std::function<void()>& step) {
        const auto t0 = Clock::now();
        step();
        return ms(t0, Clock::now());
    };
    for (auto _ : state) {
        // Side by side, taking turns at going first, so both ways see the same load.
        if (layerFirst) layer += timed(layerStep);
        direct += timed(directStep);
        if (!layerFirst) layer += timed(layerStep);
        layerFirst = !layerFirst;
    }
    report(state, layer, direct);
}

struct Fixture {
    Fixture() {
        db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
        sqlite3_open(jobDatabase().c_str(), &raw);
        sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    ~Fixture() {
        sqlite3_close(raw);
        db.Close();
    }
    dao::Database db;
    sqlite3* raw = nullptr;
    std::vector<std::string> texts;
};

z::ReadInput wholeRoute() {
    z::ReadInput in;
    in.job = std::string("A");  // GCC 12 at -O3 takes a one-character literal's copy for an overlap
    in.tokyu = 1;
    in.kindItem = z::kindItems()[0];
    in.project = "P1";
    in.route = "R1";
    in.from = "BM1";
    in.to = "BM" + std::to_string(kBenchmarks);
    return in;
}

// The RECNO of a benchmark on the route: the first at or after `from`, else the first.
int findDirect(sqlite3* db, const char* bm, int from) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT RECNO FROM EditTextData WHERE 事業番号 = 'P1' AND 路線番号 = 'R1      ' AND 水準点 = ?"
                       " AND DataKubun = '0' AND JobId = 'A' ORDER BY RECNO",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, bm, -1, SQLITE_TRANSIENT);
    int first = 0, atOrAfter = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int rec = sqlite3_column_int(st, 0);
        if (first == 0) first = rec;
        if (rec >= from) {
            atOrAfter = rec;
            break;
        }
    }
    sqlite3_finalize(st);
    return atOrAfter ? atOrAfter : first;
}

// The direct reading of the same work the program does: the interval's ends found by their
// benchmarks, its rows read in one query, the section values in doubles, and each interval
// row's texts (number, from, to, distance, difference, its square per km) kept as the
// program's grid keeps them, by snprintf.
void readDirect(sqlite3* db, std::vector<std::string>& texts) {
    const int a = findDirect(db, "BM1", 0);
    const int b = findDirect(db, ("BM" + std::to_string(kBenchmarks)).c_str(), a);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT RECNO, 水準点, 観測日, 距離, 比高Ⅰ, 比高Ⅱ FROM EditTextData WHERE 事業番号 = 'P1' AND"
                       " 路線番号 = 'R1      ' AND RECNO BETWEEN ? AND ? AND DataKubun = '0' AND JobId = 'A'"
                       " ORDER BY RECNO",
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, a);
    sqlite3_bind_int(st, 2, b);
    texts.clear();
    constexpr int kWidth = 6;  // texts of one interval row
    char buf[128];
    double sumS = 0, sumQ = 0;
    int n = 0, plus = 0, minus = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* bm = sqlite3_column_text(st, 1);
        const std::string mark = bm ? reinterpret_cast<const char*>(bm) : "";
        // Each row's benchmark ends the interval row before it.
        if (n > 0 && texts[static_cast<size_t>((n - 1) * kWidth + 2)].empty()) texts[static_cast<size_t>((n - 1) * kWidth + 2)] = mark;
        const unsigned char* date = sqlite3_column_text(st, 2);
        if (!date || !*date || sqlite3_column_int(st, 0) == b) continue;
        ++n;
        const double s = std::round(sqlite3_column_double(st, 3)) / 1000;
        const double u = std::round((sqlite3_column_double(st, 4) + sqlite3_column_double(st, 5)) * 10000) / 10;
        const double q = s != 0 ? u * u / s : 0;
        sumS += s;
        sumQ += q;
        (u > 0 ? plus : minus) += u != 0;
        texts.emplace_back(std::to_string(n));
        texts.emplace_back(mark);
        texts.emplace_back();
        std::snprintf(buf, sizeof buf, "%.3f", s);
        texts.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "%.1f", u);
        texts.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "%.3f", q);
        texts.emplace_back(buf);
    }
    sqlite3_finalize(st);
    std::snprintf(buf, sizeof buf, "%.3f %d %d %d %.3f", sumS, n, plus, minus, sumQ);
    texts.emplace_back(buf);
}

// 10,000 interval rows, one per section of the route.
z::Screen intervals(dao::Database& db) {
    z::Screen s;
    z::initGrids(s);
    z::read(db, wholeRoute(), s);
    z::Screen out;
    z::initGrids(out);
    out.jigyo = "P1";
    out.datakubun = s.datakubun;
    for (int r = 1; r < s.g3.Rows(); ++r) {
        const std::string u = s.g3.at(r, z::C_OUFUKU);
        const double v = std::atof(u.c_str());
        out.g1.addItem({s.g3.at(r, z::C_JI), s.g3.at(r, z::C_ITARU), s.g3.at(r, z::C_KYORI), "1", v > 0 ? "1" : "0",
                        v < 0 ? "1" : "0", v == 0 ? "1" : "0", s.g3.at(r, z::C_UUS), ""},
                       r);
    }
    return out;
}

void zensenRead(benchmark::State& state) {
    Fixture fx;
    z::Screen s;
    compare(
        state,
        [&] {
            z::initGrids(s);
            z::read(fx.db, wholeRoute(), s);
        },
        [&] { readDirect(fx.raw, fx.texts); });
    if (s.g3.Rows() != kBenchmarks) state.SkipWithError("sections");
    if (fx.texts.size() != 6 * (kBenchmarks - 1) + 1) state.SkipWithError("direct sections");
}

void zensenCalculate(benchmark::State& state) {
    Fixture fx;
    z::Screen s = intervals(fx.db);
    compare(
        state, [&] { z::calculate(s); },
        [&] {
            double d = 0, q = 0;
            long n = 0, p = 0, m = 0, zc = 0;
            for (int r = 1; r < s.g1.Rows(); ++r) {
                if (s.g1.at(r, z::JI).empty()) break;
                n += std::strtol(s.g1.at(r, z::SABUSU).c_str(), nullptr, 10);
                p += std::strtol(s.g1.at(r, z::SEI).c_str(), nullptr, 10);
                m += std::strtol(s.g1.at(r, z::FU).c_str(), nullptr, 10);
                zc += std::strtol(s.g1.at(r, z::ZERO).c_str(), nullptr, 10);
                d += std::strtod(s.g1.at(r, z::KYORI).c_str(), nullptr);
                q += std::strtod(s.g1.at(r, z::UUS).c_str(), nullptr);
            }
            char buf[160];
            std::snprintf(buf, sizeof buf, "%.3f %ld %ld %ld %ld %.3f %.2f", d, n, p, m, zc, q,
                          n ? std::sqrt(0.25 * q / static_cast<double>(n)) : 0.0);
            fx.texts.assign(1, buf);
        });
    if (s.g2.at(1, z::S_SABUSU) != std::to_string(kBenchmarks - 1)) state.SkipWithError("totals");
}

void zensenSave(benchmark::State& state) {
    Fixture fx;
    z::Screen s = intervals(fx.db);
    z::calculate(s);
    compare(
        state, [&] { z::save(fx.db, "A", s); },
        [&] {
            sqlite3_exec(fx.raw, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_exec(fx.raw, "DELETE FROM HensaZensenDet WHERE 事業番号 = 'P1' AND JobId = 'A'", nullptr, nullptr,
                         nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(fx.raw,
                               "INSERT INTO HensaZensenDet (JobId, SaveOrder, 事業番号, 自水準点番号, 至水準点番号, 距離,"
                               " 鎖部数, 正の回数, 負の回数, 零の回数, UUperS, 備考, Datakubun)"
                               " VALUES ('A', ?, 'P1', ?, ?, ?, ?, ?, ?, ?, ?, ' ', '0')",
                               -1, &st, nullptr);
            // The same columns as the program writes, an empty cell stored as one blank.
            const auto text = [](const std::string& t) { return t.empty() ? std::string(" ") : t; };
            for (int r = 1; r < s.g1.Rows(); ++r) {
                if (s.g1.at(r, z::JI).empty()) break;
                sqlite3_bind_int(st, 1, r);
                int index = 2;
                for (int c : {z::JI, z::ITARU, z::KYORI, z::SABUSU, z::SEI, z::FU, z::ZERO, z::UUS})
                    sqlite3_bind_text(st, index++, text(s.g1.at(r, c)).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            sqlite3_exec(fx.raw, "DELETE FROM HensaZensenFoot WHERE 事業番号 = 'P1' AND JobId = 'A'", nullptr, nullptr,
                         nullptr);
            sqlite3_prepare_v2(fx.raw,
                               "INSERT INTO HensaZensenFoot (JobId, 事業番号, 距離の総和, 鎖部数の総和, 正の回数総和,"
                               " 負の回数総和, 零の回数総和, UUperSの総和, 標準偏差, Datakubun)"
                               " VALUES ('A', 'P1', ?, ?, ?, ?, ?, ?, ?, '0')",
                               -1, &st, nullptr);
            for (int c = 0; c < z::SUM_COLS; ++c)
                sqlite3_bind_text(st, c + 1, text(s.g2.at(1, c)).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_finalize(st);
            sqlite3_exec(fx.raw, "COMMIT", nullptr, nullptr, nullptr);
        });
}

void BM_ZensenRead(benchmark::State& state) { zensenRead(state); }
void BM_ZensenCalculate(benchmark::State& state) { zensenCalculate(state); }
void BM_ZensenSave(benchmark::State& state) { zensenSave(state); }

}  // namespace

// The totals take a millisecond or two: five of them made a repetition of under 10 ms, which
// one held-up moment of a shared machine, or the first touch of the totals' memory, could
// double (single runs from 1.1 to 2.1 for the same code). They run for half a second.
constexpr double kShortStepSeconds = 0.5;

BENCHMARK(BM_ZensenRead)->Unit(benchmark::kMillisecond)->Iterations(25);
BENCHMARK(BM_ZensenCalculate)->Unit(benchmark::kMillisecond)->MinTime(kShortStepSeconds);
// A save writes a few hundred pages into the engine's log; the log's checkpoint, every few
// saves, falls on one way or the other, and twelve saves (a quarter of a second) left one run in
// three at twice the other's time. They run for three seconds, over many checkpoints each.
constexpr double kSaveSeconds = 3.0;
BENCHMARK(BM_ZensenSave)->Unit(benchmark::kMillisecond)->MinTime(kSaveSeconds);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(jobDatabase() + s);
    return 0;
}
