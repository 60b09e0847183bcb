// The results file of a job with 10,000 benchmarks (100 routes of 100) and their orthometric
// corrections: the RAVOFILE writer (database layer, blocks in memory, look-ups matched in
// memory, Shift-JIS, write-then-rename) beside the most direct way of writing the same
// records (SQLite's C API, one hash of the corrections, snprintf, iconv, one fwrite, fsync,
// rename), which reads the same rows and columns and checks the same values as the writer
// (see writeDirect). BM_ResultsFileOf10000Benchmarks times the writer alone,
// BM_ResultsFileOf10000BenchmarksDirect the direct way alone, and
// BM_ResultsFileOf10000BenchmarksSideBySide both in each iteration with the counters
// layer_ms, direct_ms and ratio (see FileBench.h).

#include "FileBench.h"

#include "resultsfile/core/ResultsFile.h"
#include "schema/Schema.h"

#include "dao/Dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kRoutes = 100;
constexpr int kPerRoute = 100;
constexpr const char* kProject = "1 4301011";

std::string tempPath(const std::string& name) { return filebench::tempPath("ravo_rfbench_", name); }

std::string routeOf(int r) {
    char b[16];
    std::snprintf(b, sizeof b, "1 %04d  ", r + 1);
    return b;
}

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = tempPath("job.mdb");
        filebench::removeDatabase(p);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        auto& ws = dao::DBEngine::Workspaces(0);
        ws.BeginTrans();
        db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 等級名, 地区名漢字, 事業番号B, 事業番号C, 事業番号) "
                   "VALUES ('A', '1級', '東京地区', '4', '30', ?)",
                   kProject);
        db.Execute("INSERT INTO ComKansokushameiMst VALUES ('A', '1', 'ﾔﾏﾀﾞ', '山田太郎')");
        db.Execute("INSERT INTO ComShiyouKIkaimeiMst VALUES ('A', '1', 'DiNi12             700123', '700123')");
        db.Execute("INSERT INTO ComShiyouHyoushakuMeiMst VALUES ('A', '1', 'LD13       1234 5678', '1234', '5678', "
                   "'0.6', '6', '-1.2')");
        for (int r = 0; r < kRoutes; ++r) {
            for (int i = 1; i <= kPerRoute; ++i) {
                const std::string bm = std::to_string(10000 + r * kPerRoute + i);
                db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 標石番号, "
                           "標石番号Dum, 都道府県, 郡市, 町村, 距離, 測点数, 往観側符号, 往観側比高, 復観側符号, 復観側比高, "
                           "温度符号, 温度, 補正値, 中数, 観測年月日, 標高, 観測者名_分類番号, 使用機械名_分類番号, "
                           "使用標尺名_分類番号) VALUES ('A', ?, ?, ?, '0', ?, ?, '東京都', '港区', '芝', ?, '8', ' ', "
                           "?, ' ', ?, '-', '3.5', '0.1', ?, '20190415', ?, '1', '1', '1')",
                           {kProject, routeOf(r), i, bm, bm, std::to_string(500 + i), std::to_string(1.2345 + i * 0.001),
                            std::to_string(1.2347 + i * 0.001), std::to_string(1.2346 + i * 0.001),
                            i % 10 == 1 ? std::string("10.1234") : std::string()});
                db.Execute("INSERT INTO KansokuSeikaDataSeihyou (JobId, DataKubun, 事業番号, 路線番号, SaveOrder, "
                           "水準点番号, 標高, 正標高補正数, 正標高結果, 備考1, 備考2) "
                           "VALUES ('A', '0', ?, ?, ?, ?, '10.1234', '12', '1.2360', NULL, '区間')",
                           {kProject, routeOf(r), i, bm});
            }
        }
        ws.CommitTrans();
        db.Close();
        return p;
    }();
    return path;
}

// A result column as text with its blanks trimmed; Null reads empty.
std::string text(sqlite3_stmt* st, int i) {
    const unsigned char* t = sqlite3_column_text(st, i);
    if (!t) return {};
    std::string_view v(reinterpret_cast<const char*>(t));
    const std::size_t a = v.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(v.substr(a, v.find_last_not_of(' ') - a + 1));
}

// Appends a value and its comma to a record; false for a value holding a comma or line end.
bool add(std::string& line, const std::string& v) {
    if (v.find_first_of(",\r\n") != std::string::npos) return false;
    line += v;
    line += ',';
    return true;
}

std::string fixed(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// A text as a number with four decimals; the text itself when it reads as no number.
std::string fourDecimals(const std::string& t) {
    if (t.empty()) return t;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    return *end ? t : fixed(v, 4);
}

// The same file written the most direct way, doing the writer's work: the head from the
// project master, the crew masters, the corrections of the project into a hash by data
// kind, route and benchmark (each pass of a benchmark takes its own row), the project's
// result rows with every column a record takes, in save order, gathered into blocks by
// data kind and route; per block its route, ends, crews, intervals, benchmarks and length,
// each value checked for separators; snprintf for the numbers; the whole text converted to
// Shift-JIS with iconv, written to a temporary file, synced and renamed.
bool writeDirect(const std::string& dbPath, const std::string& out) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    auto query = [&](const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, kProject, -1, SQLITE_STATIC);
    };
    std::string title;
    query("SELECT 事業番号B, 事業番号C, 地区名漢字, 等級名 FROM ComJigyoBangoMst WHERE JobId = 'A' AND TRIM(事業番号) = ?");
    if (sqlite3_step(st) == SQLITE_ROW) title = text(st, 0) + text(st, 1) + text(st, 2) + text(st, 3);
    sqlite3_finalize(st);
    std::unordered_map<std::string, std::string> crew;
    for (const char* sql : {"SELECT 'O' || 観測者名_分類番号, 観測者名漢字, '' FROM ComKansokushameiMst WHERE JobId = 'A'",
                            "SELECT 'I' || 使用機械名_分類番号, 使用機械名, 使用機械番号 FROM ComShiyouKIkaimeiMst WHERE JobId = 'A'",
                            "SELECT 'R' || 使用標尺名_分類番号, 使用標尺名, A標尺番号 || ' ' || B標尺番号 || ',' || 膨張係数 || ',' "
                            "|| 膨張定数 FROM ComShiyouHyoushakuMeiMst WHERE JobId = 'A'"}) {
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) crew.emplace(text(st, 0), text(st, 1) + "," + text(st, 2));
        sqlite3_finalize(st);
    }
    struct Correction {
        std::string value, height, result, remark1, remark2;
    };
    std::unordered_map<std::string, std::vector<Correction>> corr;
    query("SELECT DataKubun || '|' || 路線番号 || '|' || 水準点番号, 正標高補正数, 標高, 正標高結果, 備考1, 備考2 "
          "FROM KansokuSeikaDataSeihyou WHERE JobId = 'A' AND TRIM(事業番号) = ? ORDER BY SaveOrder, rowid");
    while (sqlite3_step(st) == SQLITE_ROW)
        corr[text(st, 0)].push_back({text(st, 1), text(st, 2), text(st, 3), text(st, 4), text(st, 5)});
    sqlite3_finalize(st);

    struct Row {
        std::string f[22];
    };
    std::map<std::string, std::vector<Row>> blocks;
    query("SELECT DataKubun, 路線番号, 標石番号, 標石番号Dum, 都道府県, 郡市, 町村, 距離, 測点数, 往観側符号, "
          "往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 補正値, 中数, 観測年月日, 標高, 観測者名_分類番号, "
          "使用機械名_分類番号, 使用標尺名_分類番号 FROM KansokuSeikaData WHERE JobId = 'A' AND TRIM(事業番号) = ? "
          "ORDER BY SaveOrder, rowid");
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row r;
        for (int c = 0; c < 22; ++c) r.f[c] = text(st, c);
        blocks[r.f[0] + "|" + r.f[1]].push_back(std::move(r));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    bool ok = true;
    std::string file = "Z00,SEIKA,4,02.00,\r\nZ01," + title + ",\r\nZ03," + title + ",\r\nP00,\r\n";
    double total = 0;
    for (auto& [key, rows] : blocks) {
        std::unordered_map<std::string, std::size_t> passes;
        std::vector<const Correction*> found(rows.size(), nullptr);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto c = corr.find(key + "|" + rows[i].f[2]);
            if (c == corr.end()) continue;
            const std::size_t n = passes[rows[i].f[2]]++;
            found[i] = n < c->second.size() ? &c->second[n] : &c->second.front();
        }
        std::string line = "P01,";
        ok = ok && add(line, rows.front().f[1]);
        file += line + "\r\nP02,";
        line.clear();
        for (const std::string& v : {rows.front().f[3], rows.back().f[3], rows.front().f[4] + rows.front().f[5] + rows.front().f[6],
                                     rows.back().f[4] + rows.back().f[5] + rows.back().f[6]})
            ok = ok && add(line, v);
        file += line + "\r\n";
        std::set<std::string> crews;
        for (const Row& r : rows) crews.insert(r.f[19] + "|" + r.f[20] + "|" + r.f[21]);
        for (const std::string& c : crews) {
            const std::size_t a = c.find('|'), b = c.find('|', a + 1);
            file += "P03," + crew["O" + c.substr(0, a)] + "," + crew["I" + c.substr(a + 1, b - a - 1)] + "," +
                    crew["R" + c.substr(b + 1)] + ",\r\n";
        }
        double distance = 0;
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            const Row& r = rows[i];
            const Correction* c = found[i];
            line = "P05,";
            for (const std::string& v :
                 {r.f[3], rows[i + 1].f[3], fixed(std::atof(r.f[7].c_str()) / 1000, 3), r.f[8], r.f[9] + fourDecimals(r.f[10]),
                  r.f[11] + fourDecimals(r.f[12]), r.f[13] + r.f[14], r.f[15], r.f[16],
                  r.f[17].substr(4, 2) + "/" + r.f[17].substr(6, 2), fixed(c ? std::atof(c->value.c_str()) / 10 : 0, 1),
                  std::string(), c ? c->result : std::string(), c ? c->remark2 : std::string()})
                ok = ok && add(line, v);
            file += line + "\r\n";
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            const Correction* c = found[i];
            line = "P06,";
            const std::string h = c ? fourDecimals(c->height) : std::string();
            for (const std::string& v : {r.f[3], h, std::string(), std::string(), h, std::string(r.f[18].empty() ? "0" : "1"),
                                         c ? c->remark1 : std::string()})
                ok = ok && add(line, v);
            file += line + "\r\n";
            distance += std::atof(r.f[7].c_str());
        }
        total += distance / 1000;
        file += "P07," + fixed(distance / 1000, 3) + ",\r\nP04,\r\n";
    }
    file += "P08," + fixed(total, 3) + ",\r\nP99,\r\n";
    std::string bytes;
    ok = ok && filebench::toShiftJis(file, bytes);
    if (ok) filebench::writeThenRename(bytes, out);
    return ok;
}

std::optional<std::string> writeResults(dao::Database& db, const std::string& out) {
    const resultsfile::core::Request req{"A", kProject, "1", 1, true};
    const resultsfile::core::Outcome o = resultsfile::core::writeResultsFile(db, req, out);
    if (o.status != resultsfile::core::Status::Written) return o.message;
    return std::nullopt;
}

void BM_ResultsFileOf10000Benchmarks(benchmark::State& state) {
    const std::string dbPath = jobDatabase();
    const std::string layerOut = tempPath("layer.txt");
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    filebench::timeAlone(state, [&] { return writeResults(db, layerOut); });
    db.Close();
    std::filesystem::remove(layerOut);
}
BENCHMARK(BM_ResultsFileOf10000Benchmarks)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ResultsFileOf10000BenchmarksDirect(benchmark::State& state) {
    const std::string dbPath = jobDatabase();
    const std::string directOut = tempPath("direct.txt");
    filebench::timeDirect(state, [&] {
        if (!writeDirect(dbPath, directOut)) state.SkipWithError("direct write failed");
    });
    std::filesystem::remove(directOut);
}
BENCHMARK(BM_ResultsFileOf10000BenchmarksDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ResultsFileOf10000BenchmarksSideBySide(benchmark::State& state) {
    const std::string dbPath = jobDatabase();
    const std::string layerOut = tempPath("layer.txt"), directOut = tempPath("direct.txt");
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    filebench::timeBesideDirect(
        state, [&] { return writeResults(db, layerOut); },
        [&] {
            if (!writeDirect(dbPath, directOut)) state.SkipWithError("direct write failed");
        });
    db.Close();
    std::filesystem::remove(layerOut);
    std::filesystem::remove(directOut);
}
BENCHMARK(BM_ResultsFileOf10000BenchmarksSideBySide)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return filebench::runBenchmarks(argc, argv, [] { filebench::removeDatabase(jobDatabase()); });
}
