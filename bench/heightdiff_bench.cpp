// The height-difference editor on 10,000 saved sections (ten routes of 1,000 one-section
// groups, run I and run II in turn, so 5,000 intervals): building the grid rows from
// EditData and the attributes saved in EditTextData, showing them in the grid control, and saving them to EditTextData and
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
        // Saved once, as when the editor opens a job again: the build then reads the saved
        // attributes of every benchmark.
        fieldbook::Message m;
        if (!fieldbook::FcTextSave(job, grid, text, {}, &m)) {
            std::fprintf(stderr, "%s\n", m.text.c_str());
            std::abort();
        }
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

// The direct way, doing the program's work through SQLite's C API: the project's grade, the
// saved attributes of every benchmark (first row by RECNO), every section of the job in route
// order (the closing rows' dates run over the sections before them), run I paired with run II
// in a hash map, each height checked to be a number, one row of texts per interval and per
// route end, with the saved attributes.
void BM_BuildDirect(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(f.job.dbPath.c_str(), &db);
        auto text = [](sqlite3_stmt* st, int c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT 等級名 FROM ComJigyoBangoMst WHERE JobId='A' AND 事業番号='12 3101'", -1, &st,
                           nullptr);
        const bool grade1 = sqlite3_step(st) == SQLITE_ROW && text(st, 0) == "一等";
        sqlite3_finalize(st);

        struct Attrs {
            std::string observer, instrument, rod, kind, oldNew;
        };
        std::unordered_map<std::string, Attrs> attrs;
        sqlite3_prepare_v2(db,
                           "SELECT 事業番号,路線番号,DataKubun,水準点,観測者,使用測器,使用標尺,水準点種別,水準点等級,新旧区分 "
                           "FROM EditTextData WHERE JobId='A' ORDER BY RECNO",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            attrs.emplace(text(st, 0) + '\x1f' + text(st, 1) + '\x1f' + text(st, 2) + '\x1f' + text(st, 3),
                          Attrs{text(st, 4), text(st, 5), text(st, 6), text(st, 7) + text(st, 8), text(st, 9)});
        sqlite3_finalize(st);

        sqlite3_prepare_v2(db,
                           "SELECT 事業番号,路線番号,DataKubun,鎖部No,観測日,自水準点,至水準点,距離,比高,平均温度,往路復路,測点数 "
                           "FROM EditData WHERE JobId='A' ORDER BY 事業番号,路線番号,DataKubun,GroupCount,鎖部No",
                           -1, &st, nullptr);
        struct Total {
            std::string from, to, date;
            double dist, height, temp, setups;
        };
        std::vector<std::array<std::string, 15>> rows;
        std::string route, running;
        std::vector<Total> one, two;
        bool bad = false;
        auto number = [&](const std::string& t) {
            char* end = nullptr;
            const double v = std::strtod(t.c_str(), &end);
            if (end == t.c_str()) bad = true;
            return v;
        };
        auto record = [&](const std::string& bench) -> std::array<std::string, 15>& {
            rows.push_back({"12 3101", route, "", "", "", "", "", bench, "", "", "", "", "", "", "0"});
            auto& r = rows.back();
            const auto it = attrs.find("12 3101\x1f" + route + "\x1f" "0" "\x1f" + bench);
            if (it != attrs.end()) {
                r[2] = it->second.observer;
                r[3] = it->second.instrument;
                r[4] = it->second.rod;
                r[6] = it->second.kind;
                r[13] = it->second.oldNew;
            }
            return r;
        };
        auto flush = [&] {
            std::unordered_map<std::string, std::size_t> back;
            for (std::size_t i = 0; i < two.size(); ++i) back.emplace(two[i].from + '\x1f' + two[i].to, i);
            std::vector<std::pair<const Total*, const Total*>> pairs;
            for (const Total& a : one) {
                const auto it = back.find(a.to + '\x1f' + a.from);
                if (it != back.end()) pairs.emplace_back(&a, &two[it->second]);
            }
            // A benchmark passed forward ("…F") and later backward ("…B") ends a run.
            std::vector<bool> ends(pairs.size(), false);
            for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
                const std::string& from = pairs[i].first->from;
                if (from.empty() || from.back() != 'F') continue;
                const std::string backward = from.substr(0, from.size() - 1) + "B";
                for (std::size_t j = i + 1; j < pairs.size(); ++j)
                    if (pairs[j].first->from == backward) {
                        ends[i] = ends[j] = true;
                        break;
                    }
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const Total& a = *pairs[i].first;
                const Total& b = *pairs[i].second;
                char buf[4][32];
                std::snprintf(buf[0], 32, "%g", a.dist + b.dist);
                std::snprintf(buf[1], 32, grade1 ? "%.4f" : "%.3f", a.height);
                std::snprintf(buf[2], 32, grade1 ? "%.4f" : "%.3f", b.height);
                std::snprintf(buf[3], 32, "%.0f", (a.temp + b.temp) / 2);
                auto& r = record(a.from);
                r[5] = a.date > b.date ? a.date : b.date;
                r[8] = buf[0];
                r[9] = std::to_string(static_cast<int>(a.setups + b.setups));
                r[10] = buf[1];
                r[11] = buf[2];
                r[12] = buf[3];
                if (ends[i]) record(a.to);
            }
            if (!pairs.empty()) record(pairs.back().first->to);
            one.clear();
            two.clear();
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string r = text(st, 1);
            if (r != route) {
                flush();
                route = r;
                running.clear();
            }
            const std::string date = text(st, 4);
            if (date > running) running = date;
            const std::string label = text(st, 3);
            if (label.size() < 3 || label.compare(label.size() - 3, 3, "999") != 0) continue;
            const std::string run = text(st, 10);
            if (run == "I" || run == "II") {
                std::vector<Total>& list = run == "I" ? one : two;
                if (list.size() >= 1000) bad = true;
                list.push_back({text(st, 5), text(st, 6), running, number(text(st, 7)), number(text(st, 8)),
                                number(text(st, 9)), number(text(st, 11))});
            }
            running.clear();
        }
        flush();
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (bad) state.SkipWithError("bad row");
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
