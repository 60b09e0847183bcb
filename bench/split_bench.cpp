// The first start's split of the master into one database per job: the main frame's core
// (journalled, through the database layer) beside the same split written directly against
// SQLite's C API, for 10 jobs and 4,000 or 40,000 rows per job over three tables. Both ways do
// the whole first start: A_ExePath written, the master's backup copy synced and renamed into
// place, an emptied template, each job's rows copied in with INSERT … SELECT, the job list, the
// master emptied. The program adds its journal on top, so that a split cut off half-way is
// finished or undone at the next start. Most of the wait is syncing the copies to the disk, so
// single runs move with the disk's latency.

#include "shared/FirstStart.h"
#include "shared/JobTables.h"

#include "dao/Dao.h"
#include "schema/Schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kJobs = 10;
const char* const kLetters = "ABCDEFGHIJ";

fs::path benchRoot() {
    return fs::temp_directory_path() / ("ravo_split_bench_" + std::to_string(::getpid()));
}

// A master holding rowsPerJob rows per job, split over field-book lines, height differences
// and results.
std::string makeMaster(int rowsPerJob) {
    const fs::path dir = benchRoot();
    fs::create_directories(dir);
    const std::string path = (dir / ("master_" + std::to_string(rowsPerJob) + ".mdb")).string();
    if (fs::exists(path)) return path;
    schema::createMaster(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* job = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO JobData VALUES (?1, 'ﾁｸ', '地区', 1, 0)", -1, &job, nullptr);
    sqlite3_stmt* shubo = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ShuboData (JobId, FilName, Fil観測日, FilPAGE, FilData, SaveOrder) "
                       "VALUES (?1, 'field0001.dat', '2024/05/01', ?2 / 40 + 1, "
                       "' 0012  BM-12F   1.23456   12.3456  23.4  0.000123  ', ?2)",
                       -1, &shubo, nullptr);
    sqlite3_stmt* text = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO EditTextData (RECNO, JobId, 事業番号, 路線番号, 水準点, 距離, 比高Ⅰ, 比高Ⅱ) "
                       "VALUES (?2, ?1, '1 4052111', 'A 0001  ', 'BM-' || ?2, 1.25, 0.12345, 0.12355)",
                       -1, &text, nullptr);
    sqlite3_stmt* seika = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO KansokuSeikaData (JobId, SaveOrder, 事業番号, 路線番号) "
                       "VALUES (?1, ?2, '1 4052111', 'A 0001  ')",
                       -1, &seika, nullptr);
    for (int j = 0; j < kJobs; ++j) {
        const std::string letter(1, kLetters[j]);
        sqlite3_bind_text(job, 1, letter.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(job);
        sqlite3_reset(job);
        for (int i = 0; i < rowsPerJob; ++i) {
            sqlite3_stmt* st = i % 2 == 0 ? shubo : (i % 4 == 1 ? text : seika);
            sqlite3_bind_text(st, 1, letter.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i);
            if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
    }
    for (sqlite3_stmt* st : {job, shubo, text, seika}) sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// A fresh program folder holding a copy of the master; returns it with its separator.
std::string freshFolder(const std::string& master, int n) {
    const fs::path dir = benchRoot() / ("prog" + std::to_string(n));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(master, dir / "RAVOBASE.mdb");
    return dir.string() + "/";
}

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(m + " in " + sql);
    }
}

// A file copied beside its destination, synced, and renamed over it.
void copyDurably(const std::string& from, const std::string& to) {
    const std::string temp = to + ".copying";
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing);
    const int fd = ::open(temp.c_str(), O_WRONLY);
    if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot sync " + temp);
    ::close(fd);
    fs::rename(temp, to);
    const int dir = ::open(fs::path(to).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The same split done directly: a template with the job tables emptied, one copy of it per
// job filled with INSERT … SELECT from the attached master, the job list, the master emptied.
void directSplit(const std::string& appDir) {
    const std::string master = appDir + "RAVOBASE.mdb";
    sqlite3* m = nullptr;
    sqlite3_open(master.c_str(), &m);
    // The program folder into A_ExePath, then the master's backup copy, synced and renamed
    // into place whole, as the program must do before it splits anything.
    exec(m, "DELETE FROM A_ExePath");
    exec(m, "INSERT INTO A_ExePath VALUES ('" + appDir + "RAVOEXPORT.exe', '" + appDir + "')");
    sqlite3_close(m);
    copyDurably(master, master + ".BAK");
    sqlite3_open(master.c_str(), &m);
    exec(m, "VACUUM INTO '" + appDir + "template.mdb'");
    sqlite3_close(m);
    sqlite3* t = nullptr;
    sqlite3_open((appDir + "template.mdb").c_str(), &t);
    exec(t, "BEGIN");
    for (const char* table : Common::JobTables) exec(t, std::string("DELETE FROM ") + table);
    exec(t, "COMMIT");
    exec(t, "VACUUM");
    sqlite3_close(t);
    std::ofstream list(appDir + "JobData.txt", std::ios::binary);
    for (int j = 0; j < kJobs; ++j) {
        const std::string letter(1, kLetters[j]);
        const std::string folder = appDir + letter;
        fs::create_directories(folder);
        for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"})
            fs::create_directory(folder + "/" + sub);
        fs::copy_file(appDir + "template.mdb", folder + "/RAVOBASE.mdb");
        sqlite3* db = nullptr;
        sqlite3_open((folder + "/RAVOBASE.mdb").c_str(), &db);
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=NORMAL");
        exec(db, "ATTACH DATABASE '" + master + "' AS m");
        exec(db, "BEGIN");
        for (const char* table : Common::JobTables)
            exec(db, std::string("INSERT INTO ") + table + " SELECT * FROM m." + table + " WHERE JobId = '" + letter +
                         "' OR JobId IS NULL");
        exec(db, "COMMIT");
        sqlite3_close(db);
        list << letter << ",ﾁｸ,地区,1\r\n";
    }
    list.close();
    sqlite3_open(master.c_str(), &m);
    exec(m, "BEGIN");
    for (const char* table : Common::MasterTables) exec(m, std::string("DELETE FROM ") + table);
    exec(m, "COMMIT");
    sqlite3_close(m);
}

void BM_SplitThroughCore(benchmark::State& state) {
    const std::string master = makeMaster(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string appDir = freshFolder(master, n++);
        state.ResumeTiming();
        Common::runFirstStart(appDir);
        state.PauseTiming();
        fs::remove_all(appDir);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0) * kJobs);
}

void BM_SplitDirectSqlite(benchmark::State& state) {
    const std::string master = makeMaster(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string appDir = freshFolder(master, n++);
        state.ResumeTiming();
        directSplit(appDir);
        state.PauseTiming();
        fs::remove_all(appDir);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0) * kJobs);
}

BENCHMARK(BM_SplitThroughCore)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SplitDirectSqlite)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(benchRoot());
    return 0;
}
