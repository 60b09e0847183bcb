// The database layer's heavy paths: appending field-book lines one by one through a
// table recordset outside a transaction, and walking them back through a dynaset.

#include "dao/Dao.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 10000;

std::string freshDatabase(const char* name) {
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("ravo_bench_") + name + "_" + std::to_string(::getpid()) + ".mdb");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
    dao::Database db = dao::DBEngine::Workspaces(0).CreateDatabase(path.string());
    db.Execute("CREATE TABLE ShuboData (JobId TEXT(1), FilName TEXT(255), Fil観測日 TEXT(10), FilPAGE SHORT, "
               "FilData TEXT(255), SaveOrder LONG)");
    db.Close();
    return path.string();
}

void removeDatabase(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

void appendRows(dao::Database& db) {
    auto rs = db.OpenRecordset("ShuboData", dao::dbOpenTable);
    const std::string line = " 0012  BM-12F   1.23456   12.3456  23.4  0.000123  ";
    for (int i = 1; i <= kRows; ++i) {
        rs.AddNew();
        rs.Fields("JobId") = "A";
        rs.Fields("FilName") = "field0001.dat";
        rs.Fields("Fil観測日") = "2024/05/01";
        rs.Fields("FilPAGE") = i / 40 + 1;
        rs.Fields("FilData") = line;
        rs.Fields("SaveOrder") = i;
        rs.Update();
    }
    rs.Close();
}

void BM_AppendShuboRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshDatabase("append");
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
        state.ResumeTiming();
        appendRows(db);
        state.PauseTiming();
        db.Close();
        removeDatabase(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AppendShuboRows)->Unit(benchmark::kMillisecond);

void BM_WalkShuboDynaset(benchmark::State& state) {
    const std::string path = freshDatabase("walk");
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    appendRows(db);
    for (auto _ : state) {
        auto rs = db.OpenRecordset("SELECT * FROM ShuboData WHERE JobId = ? ORDER BY Fil観測日, FilPAGE, SaveOrder",
                                   dao::dbOpenDynaset, "A");
        long n = 0;
        while (!rs.IsEOF()) {
            benchmark::DoNotOptimize(rs.Fields("FilData").Value());
            benchmark::DoNotOptimize(rs.Fields("SaveOrder").Value());
            ++n;
            rs.MoveNext();
        }
        if (n != kRows) state.SkipWithError("row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    db.Close();
    removeDatabase(path);
}
BENCHMARK(BM_WalkShuboDynaset)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
