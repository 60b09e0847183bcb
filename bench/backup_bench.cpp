// The backup program's text dump of a large job (10,000 benchmarks in KansokuSeikaData,
// 100,000 field-book lines in ShuboData) and its reload into an empty job database,
// each beside the same work done directly on SQLite's C API; and the whole backup run
// (dump, compaction, archive written and read back) and restore run (archive unpacked,
// dump reloaded into a staged copy, put in place) beside a plain text copy of the rows
// packed into an archive and unpacked and inserted again.

#include "backup/core/Dump.h"
#include "backup/core/Runs.h"
#include "lha/Lha.h"
#include "schema/Schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kBenchmarks = 10000;
constexpr int kLines = 100000;

fs::path benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ravo_backup_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void removeDatabase(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        sqlite3_free(err);
    }
}

// An empty job database made from the schema.
std::string emptyJob(const char* name) {
    const std::string path = (benchDir() / name).string();
    removeDatabase(path);
    schema::createMaster(path);
    return path;
}

// The large job, made once.
const std::string& largeJob() {
    static const std::string path = [] {
        const std::string p = emptyJob("job.mdb");
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        exec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 図, 都道府県, "
                           "標石番号, 観測年月日, 距離, 往観側比高, 復観側比高, 標高, 中数, 変更名) "
                           "VALUES ('A', '1234567', ?1, ?2, '0', '東京', '東京都', ?3, '20240501', '1.234', "
                           "'+0.12345', '-0.12346', ?4, '0.12345', '再設')",
                           -1, &st, nullptr);
        for (int i = 1; i <= kBenchmarks; ++i) {
            sqlite3_bind_text(st, 1, ("R" + std::to_string(i / 100)).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i % 100 + 1);
            sqlite3_bind_text(st, 3, ("BM" + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, std::to_string(10.0 + i * 0.0001).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db,
                           "INSERT INTO ShuboData (JobId, FilName, Fil観測日, FilPAGE, FilData, SaveOrder) "
                           "VALUES ('A', 'field0001.dat', '2024/05/01', ?1, ?2, ?3)",
                           -1, &st, nullptr);
        const std::string line = " 0012  BM-12F   1.23456   12.3456  23.4  0.000123  後視  前視 ";
        for (int i = 1; i <= kLines; ++i) {
            sqlite3_bind_int(st, 1, i / 40 + 1);
            sqlite3_bind_text(st, 2, line.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 3, i);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
        return p;
    }();
    return path;
}

const std::string& dumpFile() {
    static const std::string path = [] {
        const std::string p = (benchDir() / "DB.txt").string();
        backup::DumpDataBase(largeJob(), p, "2024/05/01 12:00:00", "bench");
        return p;
    }();
    return path;
}

void BM_DumpJob(benchmark::State& state) {
    const std::string out = (benchDir() / "dump_out.txt").string();
    for (auto _ : state) {
        const auto r = backup::DumpDataBase(largeJob(), out, "2024/05/01 12:00:00", "bench");
        if (!r.ok) state.SkipWithError("dump failed");
    }
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_DumpJob)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows written as text lines straight from SQLite, without conversions.
void BM_DirectDump(benchmark::State& state) {
    const std::string out = (benchDir() / "direct_out.txt").string();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(largeJob().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::FILE* f = std::fopen(out.c_str(), "wb");
        for (const char* table : {"KansokuSeikaData", "ShuboData"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + table).c_str(), -1, &st, nullptr);
            const int n = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    const unsigned char* t = sqlite3_column_text(st, i);
                    std::fputs(t ? reinterpret_cast<const char*>(t) : "Null", f);
                    std::fputc(',', f);
                }
                std::fputs("\r\n", f);
            }
            sqlite3_finalize(st);
        }
        std::fclose(f);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_DirectDump)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReloadJob(benchmark::State& state) {
    const std::string& dump = dumpFile();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = emptyJob("reload.mdb");
        state.ResumeTiming();
        const auto r = backup::LoadDataBase(dump, target);
        if (r.rows != kBenchmarks + kLines) state.SkipWithError("reload lost rows");
    }
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_ReloadJob)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows copied with prepared inserts in one transaction.
void BM_DirectReload(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = emptyJob("direct.mdb");
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(target.c_str(), &db);
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=NORMAL");
        exec(db, ("ATTACH DATABASE '" + largeJob() + "' AS src").c_str());
        exec(db, "BEGIN");
        for (const char* table : {"KansokuSeikaData", "ShuboData"}) {
            sqlite3_stmt* rd = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT * FROM src.") + table).c_str(), -1, &rd, nullptr);
            const int n = sqlite3_column_count(rd);
            std::string marks;
            for (int i = 0; i < n; ++i) marks += i ? ",?" : "?";
            sqlite3_stmt* wr = nullptr;
            sqlite3_prepare_v2(db, (std::string("INSERT INTO main.") + table + " VALUES (" + marks + ")").c_str(), -1,
                               &wr, nullptr);
            while (sqlite3_step(rd) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) sqlite3_bind_value(wr, i + 1, sqlite3_column_value(rd, i));
                sqlite3_step(wr);
                sqlite3_reset(wr);
            }
            sqlite3_finalize(wr);
            sqlite3_finalize(rd);
        }
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_DirectReload)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The runs ----

// A program folder holding the large job as job A.
const std::string& programFolder() {
    static const std::string dir = [] {
        const fs::path d = benchDir() / "prog";
        fs::create_directories(d / "A" / "bin_data");
        fs::create_directories(d / "map_data");
        fs::copy_file(largeJob(), d / "A" / "RAVOBASE.mdb", fs::copy_options::overwrite_existing);
        std::FILE* f = std::fopen((d / "JobData.txt").c_str(), "wb");
        std::fputs("A,bench,bench,1\r\n", f);
        std::fclose(f);
        return d.string() + "/";
    }();
    return dir;
}

const std::string& backupArchive() {
    static const std::string path = [] {
        const std::string p = (benchDir() / "backup.lzh").string();
        backup::backupRun({programFolder(), "A", p, "2024/05/01 12:00:00", "bench", false, false}, {});
        return p;
    }();
    return path;
}

void BM_BackupRun(benchmark::State& state) {
    const std::string dest = (benchDir() / "run.lzh").string();
    for (auto _ : state) {
        const auto r = backup::backupRun({programFolder(), "A", dest, "2024/05/01 12:00:00", "bench", false, false}, {});
        if (!r.ok) state.SkipWithError("backup failed");
    }
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_BackupRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rows written straight from SQLite as text lines and packed into an archive.
void BM_DirectBackup(benchmark::State& state) {
    const std::string text = (benchDir() / "direct_backup.txt").string();
    const std::string dest = (benchDir() / "direct_backup.lzh").string();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(largeJob().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::FILE* f = std::fopen(text.c_str(), "wb");
        for (const char* table : {"KansokuSeikaData", "ShuboData"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + table).c_str(), -1, &st, nullptr);
            const int n = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    const unsigned char* t = sqlite3_column_text(st, i);
                    std::fputs(t ? reinterpret_cast<const char*>(t) : "Null", f);
                    std::fputc(',', f);
                }
                std::fputs("\r\n", f);
            }
            sqlite3_finalize(st);
        }
        std::fclose(f);
        sqlite3_close(db);
        lha::writeArchive(dest, {{"A/DB.txt", text}});
    }
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_DirectBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreRun(benchmark::State& state) {
    const std::string& archive = backupArchive();
    for (auto _ : state) {
        const auto r = backup::restoreRun({programFolder(), "A", archive}, {}, {});
        if (!r.ok) state.SkipWithError("restore failed");
    }
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_RestoreRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// The archive unpacked and its rows copied with prepared inserts in one transaction.
void BM_DirectRestore(benchmark::State& state) {
    const std::string& archive = backupArchive();
    const fs::path unpack = benchDir() / "direct_unpack";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(unpack);
        const std::string target = emptyJob("direct_restore.mdb");
        state.ResumeTiming();
        lha::extractArchive(archive, unpack);
        sqlite3* db = nullptr;
        sqlite3_open(target.c_str(), &db);
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=NORMAL");
        exec(db, ("ATTACH DATABASE '" + largeJob() + "' AS src").c_str());
        exec(db, "BEGIN");
        for (const char* table : {"KansokuSeikaData", "ShuboData"})
            exec(db, (std::string("INSERT INTO main.") + table + " SELECT * FROM src." + table).c_str());
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_DirectRestore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
