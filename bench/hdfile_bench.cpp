// ws.txt of a job with 10,000 benchmark rows: the export writer (database layer, pictures
// that refuse to cut, Shift-JIS, write-then-rename) beside the most direct way of writing the
// same records (SQLite's C API, snprintf, one fwrite). Both read the same database file.
// Counters: layer_ms, direct_ms and ratio (see FileBench.h).

#include "FileBench.h"

#include "hdfile/core/WsFile.h"
#include "schema/Schema.h"

#include "dao/Dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

constexpr int kBenchmarks = 10000;

std::string tempPath(const std::string& name) { return filebench::tempPath("ravo_hdbench_", name); }

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = tempPath("job.mdb");
        filebench::removeDatabase(p);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        auto& ws = dao::DBEngine::Workspaces(0);
        ws.BeginTrans();
        db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 地区名, 事業番号) VALUES ('A', '東地区', '1 415101')");
        db.Execute("INSERT INTO ComRosenBangoMst (JobId, 路線_分類番号, 路線番号) VALUES ('A', '1', '1 0012  ')");
        db.Execute("INSERT INTO ComKansokushameiMst (JobId, 観測者名_分類番号, 観測者名) VALUES ('A', '1', '山田')");
        for (int i = 1; i <= kBenchmarks; ++i) {
            const bool closing = i % 50 == 0;
            const char* kinds[] = {"0", "2", "1", "3"};
            db.Execute("INSERT INTO EditTextData VALUES (?, 'A', '1 415101', ?, '1', '1', '1', ?, '1', ?, ?, '12', ?, ?, "
                       "'23.4', ' ', ?, 'L0')",
                       i, "1 00" + std::to_string(10 + i % 7) + "  ", closing ? std::string(" ") : "2019/06/01",
                       std::to_string(100000 + i), 1234.5 + i % 10, 1.23456 + i * 0.001, -1.23454 - i * 0.001,
                       kinds[i % 4]);
        }
        for (int i = 1; i <= 100; ++i)
            db.Execute("INSERT INTO Rireki VALUES ('A', ?, '1', ?, 5, 4, '010203', 12.5, 12.6, 35, 41, 12.3456, 139, "
                       "45, 1.5, 979799.12, 'L0', 4)",
                       i, std::to_string(200000 + i));
        ws.CommitTrans();
        db.Close();
        return p;
    }();
    return path;
}

// The same records written directly: one query per kind, snprintf, one write and a rename.
void writeDirect(const std::string& dbPath, const std::string& out) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string text = "\x93\x8c\x92\x6e\x8b\xe6\r\n1 415101\r\n1 0012  \r\n1 \x8e\x52\x93\x63\r\nHIKO\r\n";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 路線番号, 観測日, 水準点, 距離, 往復点数, 比高Ⅰ, 比高Ⅱ, 温度 FROM EditTextData "
                       "WHERE JobId = 'A' AND 事業番号 = '1 415101' AND DataKubun = ? ORDER BY 路線番号, RECNO",
                       -1, &st, nullptr);
    char line[128];
    for (const char* kind : {"0", "2", "1", "3"}) {
        sqlite3_bind_text(st, 1, kind, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const double h1 = sqlite3_column_double(st, 5), h2 = sqlite3_column_double(st, 6);
            std::snprintf(line, sizeof line, "1 1 1 1 1 5010601  L01%010lld %05.0f %4d %c%09.4f %c%09.4f  %04.1f       \r\n",
                          sqlite3_column_int64(st, 2), std::round(sqlite3_column_double(st, 3)), sqlite3_column_int(st, 4),
                          h1 < 0 ? '-' : ' ', std::fabs(h1), h2 < 0 ? '-' : ' ', std::fabs(h2),
                          sqlite3_column_double(st, 7));
            text += line;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    text += "RIREKI\r\n";
    sqlite3_prepare_v2(db, "SELECT 標石番号, 旧点標高, 新点標高 FROM Rireki WHERE JobId = 'A' ORDER BY 変更コード DESC, RecNo",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::snprintf(line, sizeof line, "L01%010lld 5 4010203  %09.4f  %09.4f 4 354112.3456 1394501.5    979799.12\r\n",
                      sqlite3_column_int64(st, 0), sqlite3_column_double(st, 1), sqlite3_column_double(st, 2));
        text += line;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    filebench::writeThenRename(text, out);
}

void BM_WsTxtOf10000Benchmarks(benchmark::State& state) {
    const std::string db = jobDatabase();
    const std::string layerOut = tempPath("layer_ws.txt"), directOut = tempPath("direct_ws.txt");
    filebench::timeBesideDirect(
        state,
        [&]() -> std::optional<std::string> {
            const hdfile::core::WsResult r = hdfile::core::writeWsFile(db, layerOut, "A", {true, 1});
            if (!r.ok) return r.message;
            return std::nullopt;
        },
        [&] { writeDirect(db, directOut); });
    std::filesystem::remove(layerOut);
    std::filesystem::remove(directOut);
}
BENCHMARK(BM_WsTxtOf10000Benchmarks)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return filebench::runBenchmarks(argc, argv, [] { filebench::removeDatabase(jobDatabase()); });
}
