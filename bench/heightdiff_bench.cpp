// The height-difference editor on 10,000 saved sections (ten routes of 1,000 one-section
// groups, run I and run II in turn, so 5,000 intervals): building the grid rows from
// EditData, showing them in the grid control, and saving them to EditTextData and
// Ravotext.txt, each beside the same work done the direct way (SQLite's C API, a plain
// item model, a plain file write).

#include <benchmark/benchmark.h>

#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/fText.h"
#include "schema/Schema.h"

#include <QApplication>
#include <QStandardItemModel>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int Routes = 10;
constexpr int GroupsPerRoute = 1000;  // one section each: 10,000 sections

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
        std::abort();
    }
}

struct Folder {
    std::filesystem::path dir;
    fieldbook::Job job;
    std::string text;
    fieldbook::TextGrid grid;

    Folder() {
        dir = std::filesystem::temp_directory_path() /
              ("ravo_heightdiff_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir);
        job.dbPath = (dir / "RAVOBASE.mdb").string();
        job.jobId = "A";
        job.tokyu = 1;
        text = (dir / "Ravotext.txt").string();
        schema::createMaster(job.dbPath);
        sqlite3* db = nullptr;
        sqlite3_open(job.dbPath.c_str(), &db);
        exec(db, "BEGIN");
        exec(db, "INSERT INTO ComJigyoBangoMst (JobId,事業番号,等級名) VALUES ('A','12 3101','一等')");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO EditData (JobId,鎖部No,事業番号,路線番号,DataKubun,自水準点,至水準点,観測日,距離,"
                           "測点数,比高,平均温度,往路復路,GroupCount) VALUES ('A',?,'12 3101',?,'0',?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        int groupCount = 0;
        for (int route = 0; route < Routes; ++route) {
            const std::string rosen = "R" + std::to_string(1000 + route);
            for (int g = 0; g < GroupsPerRoute; ++g) {
                ++groupCount;
                const int k = g / 2;
                const bool forward = g % 2 == 0;
                const std::string a = std::to_string(k), b = std::to_string(k + 1);
                const std::string from = forward ? a : b, to = forward ? b : a;
                char label[16], height[32];
                std::snprintf(height, sizeof height, "%.4f", (forward ? 1 : -1) * (0.1234 + k * 1e-4));
                for (int closing = 0; closing < 2; ++closing) {
                    std::snprintf(label, sizeof label, closing ? "%04d-999" : "%04d-001", g % 10000);
                    const std::string values[] = {label, rosen, from, to, "2019/05/01", "0.512", "12", height,
                                                  "14.3", forward ? "I" : "II"};
                    for (int i = 0; i < 10; ++i)
                        sqlite3_bind_text(st, i + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int(st, 11, groupCount);
                    sqlite3_step(st);
                    sqlite3_reset(st);
                }
            }
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
        fieldbook::buildTextGrid(job, grid);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// ---- Building ----

void BM_BuildGrid(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        fieldbook::TextGrid g;
        const fieldbook::BuildResult r = fieldbook::buildTextGrid(f.job, g);
        benchmark::DoNotOptimize(r.count);
    }
    state.counters["records"] = static_cast<double>(f.grid.Rows() / 2);
}

// The direct way: the closing rows through SQLite's C API, run I paired with run II in a
// hash map, one row of texts per interval.
void BM_BuildDirect(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(f.job.dbPath.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT 路線番号,自水準点,至水準点,距離,比高,平均温度,往路復路,測点数,観測日 FROM EditData "
                           "WHERE JobId='A' AND substr(鎖部No,-3)='999' ORDER BY 事業番号,路線番号,DataKubun,GroupCount,鎖部No",
                           -1, &st, nullptr);
        struct Total {
            std::string from, to;
            double dist, height, temp, setups;
        };
        std::vector<std::array<std::string, 15>> rows;
        std::string route;
        std::vector<Total> one, two;
        auto flush = [&] {
            std::unordered_map<std::string, std::size_t> back;
            for (std::size_t i = 0; i < two.size(); ++i) back.emplace(two[i].from + '\x1f' + two[i].to, i);
            for (const Total& a : one) {
                const auto it = back.find(a.to + '\x1f' + a.from);
                if (it == back.end()) continue;
                const Total& b = two[it->second];
                char buf[4][32];
                std::snprintf(buf[0], 32, "%g", a.dist + b.dist);
                std::snprintf(buf[1], 32, "%.4f", a.height);
                std::snprintf(buf[2], 32, "%.4f", b.height);
                std::snprintf(buf[3], 32, "%.0f", (a.temp + b.temp) / 2);
                rows.push_back({"12 3101", route, "", "", "", "2019/05/01", "", a.from, buf[0],
                                std::to_string(static_cast<int>(a.setups + b.setups)), buf[1], buf[2], buf[3], "", "0"});
            }
            one.clear();
            two.clear();
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto text = [&](int c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            const std::string r = text(0);
            if (r != route) {
                flush();
                route = r;
            }
            Total t{text(1), text(2), std::atof(text(3).c_str()), std::atof(text(4).c_str()),
                    std::atof(text(5).c_str()), std::atof(text(7).c_str())};
            (text(6) == "I" ? one : two).push_back(std::move(t));
        }
        flush();
        sqlite3_finalize(st);
        sqlite3_close(db);
        benchmark::DoNotOptimize(rows.data());
    }
}

// ---- Showing: the grid control filled from the built rows ----

void BM_ShowGrid(benchmark::State& state) {
    app();
    Folder& f = folder();
    for (auto _ : state) {
        ui::FlexGrid grid;
        grid.setCols(fieldbook::TextCols);
        fieldbook::showTextGrid(grid, f.grid);
        benchmark::DoNotOptimize(grid.Rows());
    }
}

void BM_ShowDirect(benchmark::State& state) {
    app();
    Folder& f = folder();
    for (auto _ : state) {
        QStandardItemModel model(f.grid.Rows(), fieldbook::TextCols);
        for (int r = 1; r < f.grid.Rows(); ++r)
            for (int c = 0; c < fieldbook::TextCols; ++c) {
                const std::string& v = f.grid.cell(r, c);
                if (!v.empty()) model.setData(model.index(r, c), QString::fromStdString(v));
            }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// ---- Saving ----

void BM_SaveRows(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        fieldbook::Message m;
        if (!fieldbook::FcTextSave(f.job, f.grid, f.text, {}, &m)) state.SkipWithError(m.text.c_str());
    }
}

// The direct way: one transaction of prepared inserts through SQLite's C API and the
// text file written in one go, then renamed.
void BM_SaveDirect(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(f.job.dbPath.c_str(), &db);
        exec(db, "BEGIN");
        exec(db, "DELETE FROM EditTextData WHERE JobId='A'");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO EditTextData VALUES (?,'A',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st,
                           nullptr);
        std::string lines;
        int recno = 0;
        for (int r = 1; r < f.grid.Rows(); ++r) {
            if (f.grid.cell(r, 0).empty()) continue;
            sqlite3_bind_int(st, 1, ++recno);
            for (int c = 0; c < fieldbook::TextCols; ++c) {
                const std::string& v = f.grid.cell(r, c);
                sqlite3_bind_text(st, c + 2, v.empty() ? " " : v.c_str(), -1, SQLITE_TRANSIENT);
                lines += v;
                lines += '\t';
            }
            sqlite3_bind_text(st, 17, "", -1, SQLITE_STATIC);
            lines += "\r\n";
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
        const std::string tmp = f.text + ".direct";
        std::FILE* out = std::fopen(tmp.c_str(), "wb");
        std::fwrite(lines.data(), 1, lines.size(), out);
        std::fflush(out);
        std::fclose(out);
        std::filesystem::rename(tmp, f.text + ".d");
    }
}

}  // namespace

BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDirect)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
