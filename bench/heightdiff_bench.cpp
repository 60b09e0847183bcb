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

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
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
        if (const fieldbook::Outcome saved = fieldbook::FcTextSave(job, grid, text, {}); !saved) {
            std::fprintf(stderr, "%s\n", saved.notice().text.c_str());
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

// The direct way, doing the program's work through SQLite's C API: the project's grade, the
// saved attributes of every benchmark (first row by RECNO; the codes as stored, the kind's
// class trimmed), every section of the job in route
// order (the closing rows' dates run over the sections before them), each value trimmed,
// run I paired with run II in a hash map, each height checked to be a number, one row of
// texts per interval and per route end, with the saved attributes, laid out as the grid the
// program builds (the heading row, then the records with an empty row between them).
std::vector<fieldbook::TextRow> buildDirect(const Folder& f, bool& bad) {
    sqlite3* db = nullptr;
    sqlite3_open(f.job.dbPath.c_str(), &db);
    // A value as stored, and trimmed.
    auto raw = [](sqlite3_stmt* st, int c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    auto text = [](sqlite3_stmt* st, int c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        if (!t) return std::string();
        std::string_view v(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
        const auto b = v.find_first_not_of(' ');
        if (b == std::string_view::npos) return std::string();
        return std::string(v.substr(b, v.find_last_not_of(' ') - b + 1));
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
                      Attrs{raw(st, 4), raw(st, 5), raw(st, 6), text(st, 7) + raw(st, 8), raw(st, 9)});
    sqlite3_finalize(st);

    sqlite3_prepare_v2(db,
                       "SELECT 事業番号,路線番号,DataKubun,鎖部No,観測日,自水準点,至水準点,距離,比高,平均温度,往路復路,測点数 "
                       "FROM EditData WHERE JobId='A' ORDER BY 事業番号,路線番号,DataKubun,GroupCount,鎖部No",
                       -1, &st, nullptr);
    struct Total {
        std::string from, to, date;
        double dist, height, temp, setups;
    };
    std::vector<fieldbook::TextRow> rows{fieldbook::textHeadings()};
    std::string route, running;
    std::vector<Total> one, two;
    auto number = [&](const std::string& t) {
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (end == t.c_str()) bad = true;
        return v;
    };
    auto record = [&](const std::string& bench) -> fieldbook::TextRow& {
        if (rows.size() > 1) rows.emplace_back();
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
    return rows;
}

// Profile of the program's way (perf, Release, 10,000 sections): two thirds of it is the
// reading of the two tables, of which SQLite's own stepping is the larger part (as here)
// and the recordset layer's keeping and decoding of every cell (readRows, appendCell,
// Field::Value) about a quarter of the whole, which this way has not; the builder itself
// (pairing, texts, the grid laid out once with its spacer rows) is a sixth.
// Both ways run in each iteration, taking turns at going first, for at least a second, so
// that both meet the same load of the machine; layer_ms and direct_ms are their times per
// build.
void BM_Build(benchmark::State& state) {
    Folder& f = folder();
    bool bad = false;
    double layer = 0, direct = 0;
    bool layerFirst = true;
    auto programWay = [&] {
        fieldbook::TextGrid g;
        const fieldbook::BuildResult r = fieldbook::buildTextGrid(f.job, g);
        benchmark::DoNotOptimize(r.count);
    };
    auto directWay = [&] {
        const std::vector<fieldbook::TextRow> rows = buildDirect(f, bad);
        benchmark::DoNotOptimize(rows.data());
    };
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (layerFirst) programWay(); else directWay();
        const auto t1 = Clock::now();
        if (layerFirst) directWay(); else programWay();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double b = std::chrono::duration<double, std::milli>(t2 - t1).count();
        (layerFirst ? layer : direct) += a;
        (layerFirst ? direct : layer) += b;
        layerFirst = !layerFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = layer / n;
    state.counters["direct_ms"] = direct / n;
    state.counters["records"] = static_cast<double>(f.grid.Rows() / 2);
    if (bad) state.SkipWithError("bad row");
    // The same grid as the program's build.
    fieldbook::TextGrid g;
    fieldbook::buildTextGrid(f.job, g);
    if (buildDirect(f, bad) != g.rows) state.SkipWithError("the direct grid differs from the program's");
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
        if (const fieldbook::Outcome saved = fieldbook::FcTextSave(f.job, f.grid, f.text, {}); !saved)
            state.SkipWithError(saved.notice().text.c_str());
    }
}

// The direct way, doing the save's work through SQLite's C API: in one transaction the
// job's rows replaced by one prepared INSERT per benchmark row with the save's value forms
// (codes and numbers as their shortest decimal text, the kind's last character and its
// first two as the kind class, a blank for an empty text), the rows read back for the
// journal's fingerprint, the journal (head, database, job, fingerprint, the file's bytes)
// written and synced before the commit, then the text file written, synced and renamed
// into place, and the journal removed. The texts are all ASCII here, so their Shift-JIS
// form is their bytes.
void writeDurably(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path tmp = path.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    std::filesystem::rename(tmp, path);
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

std::string numberForm(const std::string& cell) {
    char buf[32];
    const double v = std::strtod(cell.c_str(), nullptr);
    std::snprintf(buf, sizeof buf, "%.15g", v == 0 ? 0.0 : v);
    return buf;
}

void saveDirect(const Folder& f, const std::string& textPath) {
    sqlite3* db = nullptr;
    sqlite3_open(f.job.dbPath.c_str(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    exec(db, "BEGIN");
    exec(db, "DELETE FROM EditTextData WHERE JobId='A'");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO EditTextData VALUES (?,'A',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    static const bool numeric[fieldbook::TextCols] = {false, false, true,  true, true,  false, false, false,
                                                      true,  true,  true,  true, false, false, true};
    std::string lines;
    std::string values[fieldbook::TextCols];
    int recno = 0;
    for (int r = 1; r < f.grid.Rows(); ++r) {
        const std::string& jigyo = f.grid.cell(r, 0);
        if (jigyo.find_first_not_of(' ') == std::string::npos) continue;
        sqlite3_bind_int(st, 1, ++recno);
        for (int c = 0; c < fieldbook::TextCols; ++c) {
            const std::string& v = f.grid.cell(r, c);
            std::string& out = values[c];
            if (c == fieldbook::tcKind) out = v.empty() ? v : v.substr(v.size() - 1);
            else if (numeric[c]) out = numberForm(v);
            else out = v.empty() ? std::string(" ") : v;
            sqlite3_bind_text(st, c + 2, out.c_str(), -1, SQLITE_STATIC);
            lines += out;
            lines += '\t';
        }
        const std::string& kind = f.grid.cell(r, fieldbook::tcKind);
        const std::string kindClass = kind.size() > 2 ? kind.substr(0, 2) : std::string();
        sqlite3_bind_text(st, 17, kindClass.c_str(), -1, SQLITE_STATIC);
        lines += "\r\n";
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);

    // The fingerprint of the rows as the commit will leave them (FNV-1a over each value's text).
    sqlite3_prepare_v2(db,
                       "SELECT RECNO,事業番号,路線番号,観測者,使用測器,使用標尺,観測日,水準点等級,水準点,距離,往復点数,比高Ⅰ,"
                       "比高Ⅱ,温度,新旧区分,DataKubun,水準点種別 FROM EditTextData WHERE JobId='A' ORDER BY RECNO",
                       -1, &st, nullptr);
    std::uint64_t h = 1469598103934665603ull;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 17; ++c) {
            std::string t;
            if (sqlite3_column_type(st, c) == SQLITE_NULL) t = "\x01null";
            else if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.15g", sqlite3_column_double(st, c));
                t = buf;
            } else {
                t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            }
            for (unsigned char ch : t) h = (h ^ ch) * 1099511628211ull;
            h = (h ^ 0xFFu) * 1099511628211ull;
        }
    }
    sqlite3_finalize(st);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    const std::filesystem::path journal = f.dir / "RAVOBOOK.journal.direct";
    writeDurably(journal, std::string("RAVOBOOK height-difference save 1\n") + f.job.dbPath + "\nA\n" + hex + "\n" + lines);
    exec(db, "COMMIT");
    sqlite3_close(db);
    writeDurably(textPath, lines);
    std::filesystem::remove(journal);
}

// The job's rows as texts, row by row.
std::string tableText(const Folder& f) {
    sqlite3* db = nullptr;
    sqlite3_open(f.job.dbPath.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM EditTextData ORDER BY RECNO", -1, &st, nullptr);
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            out += t ? reinterpret_cast<const char*>(t) : "<null>";
            out += '\t';
        }
        out += '\n';
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_SaveDirect(benchmark::State& state) {
    Folder& f = folder();
    const std::string direct = f.text + ".direct";
    for (auto _ : state) saveDirect(f, direct);
    // The same rows and the same file as the program's save.
    const std::string rows = tableText(f);
    fieldbook::FcTextSave(f.job, f.grid, f.text, {});
    if (tableText(f) != rows) state.SkipWithError("the direct rows differ from the program's");
    if (fileText(direct) != fileText(f.text)) state.SkipWithError("the direct file differs from the program's");
}

}  // namespace

BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ShowGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDirect)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
