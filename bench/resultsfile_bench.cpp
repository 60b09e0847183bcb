// The results file of a job with 10,000 benchmarks (100 routes of 100) and their orthometric
// corrections: the RAVOFILE writer (database layer, blocks in memory, look-ups matched in
// memory, Shift-JIS, write-then-rename) beside the most direct way of writing the same kind
// of records (SQLite's C API, one hash of the corrections, snprintf, one fwrite).
// Counters: layer_ms, direct_ms and ratio (see FileBench.h).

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
#include <unordered_map>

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

std::string text(sqlite3_stmt* st, int i) {
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The same kind of records written directly: one query of the results, one of the
// corrections into a hash, snprintf per line, one write and a rename.
void writeDirect(const std::string& dbPath, const std::string& out) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::unordered_map<std::string, std::string> corr;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 路線番号 || '|' || 水準点番号, 正標高補正数, 標高 FROM KansokuSeikaDataSeihyou "
                       "WHERE JobId = 'A' AND 事業番号 = ?",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kProject, -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) corr.emplace(text(st, 0), text(st, 1) + "|" + text(st, 2));
    sqlite3_finalize(st);
    std::string file = "Z00,SEIKA,4,02.00,\r\nZ01,title,\r\nZ03,title,\r\nP00,\r\n";
    sqlite3_prepare_v2(db,
                       "SELECT 路線番号, 標石番号, 距離, 往観側比高, 復観側比高, 中数 FROM KansokuSeikaData "
                       "WHERE JobId = 'A' AND 事業番号 = ? ORDER BY 路線番号, SaveOrder",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kProject, -1, SQLITE_STATIC);
    char line[256];
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string key = text(st, 0) + "|" + text(st, 1);
        auto c = corr.find(key);
        const double k = c == corr.end() ? 0 : std::atof(c->second.c_str());
        std::snprintf(line, sizeof line, "P05,%s,,%.3f,8,%.4f,%.4f,,0.1,%s,4/15,%.1f,,,,\r\nP06,%s,10.1234,,,,1,,\r\n",
                      text(st, 1).c_str(), sqlite3_column_double(st, 2) / 1000, sqlite3_column_double(st, 3),
                      sqlite3_column_double(st, 4), text(st, 5).c_str(), k / 10, text(st, 1).c_str());
        file += line;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    file += "P08,0.000,\r\nP99,\r\n";
    filebench::writeThenRename(file, out);
}

void BM_ResultsFileOf10000Benchmarks(benchmark::State& state) {
    const std::string dbPath = jobDatabase();
    const std::string layerOut = tempPath("layer.txt"), directOut = tempPath("direct.txt");
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    const resultsfile::core::Request req{"A", kProject, "1", 1, true};
    filebench::timeBesideDirect(
        state,
        [&]() -> std::optional<std::string> {
            const resultsfile::core::Outcome out = resultsfile::core::writeResultsFile(db, req, layerOut);
            if (out.status != resultsfile::core::Status::Written) return out.message;
            return std::nullopt;
        },
        [&] { writeDirect(dbPath, directOut); });
    db.Close();
    std::filesystem::remove(layerOut);
    std::filesystem::remove(directOut);
}
BENCHMARK(BM_ResultsFileOf10000Benchmarks)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return filebench::runBenchmarks(argc, argv, [] { filebench::removeDatabase(jobDatabase()); });
}
