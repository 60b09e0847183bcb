// The field-book intake on a 100,000-line field book: the import of the received
// listing into ShuboData beside a plain insert loop on SQLite's C API, and the parse of
// the stored pages into sections beside a plain scan of the same lines.

#include <benchmark/benchmark.h>

#include "fieldbook/core/Parsers.h"
#include "fieldbook/core/ReceivedImport.h"
#include "schema/Schema.h"
#include "vb/TextFile.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Lines = 100000;

// The two complete sections of the hand-written second-layout page fixture, repeated
// until the field book holds 100,000 lines.
std::vector<std::string> fieldBook() {
    vb::TextFile f;
    f.openInput(std::string(RAVO_SOURCE_DIR) + "/tests/fixtures/fieldbook/second_grade1.txt");
    std::vector<std::string> all;
    while (!f.eof()) all.push_back(f.lineInput());
    std::vector<std::string> pages;
    bool inPages = false;
    int heads = 0;
    for (const std::string& l : all) {
        if (l.find("PAGE=") != std::string::npos) {
            inPages = true;
            if (++heads == 3) break;
        }
        if (inPages) pages.push_back(l);
    }
    std::vector<std::string> book;
    book.reserve(Lines);
    while (book.size() < Lines)
        for (const std::string& l : pages)
            if (book.size() < Lines) book.push_back(l);
    return book;
}

struct Folder {
    std::filesystem::path dir;
    std::string listing, db;
    std::vector<std::string> lines;
    Folder() {
        dir = std::filesystem::temp_directory_path() / ("ravo_fieldbook_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        listing = (dir / "temp.dat").string();
        db = (dir / "RAVOBASE.mdb").string();
        schema::createMaster(db);
        lines = fieldBook();
        vb::TextFile f;
        f.openOutput(listing);
        for (const std::string& l : lines) f.print(l);
        f.close();
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    void emptyTable() const {
        sqlite3* h = nullptr;
        sqlite3_open(db.c_str(), &h);
        sqlite3_exec(h, "DELETE FROM ShuboData", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

void BM_ImportListing(benchmark::State& state) {
    Folder& f = folder();
    const fieldbook::Job job{f.db, "A", 1};
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyTable();
        state.ResumeTiming();
        const fieldbook::ImportOutcome o = fieldbook::FcTempImport(job, f.listing);
        if (!o.stored) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(o.rows);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(Lines));
}

// The same rows written the most direct way: one prepared INSERT in one transaction.
void BM_ImportDirectSqlite(benchmark::State& state) {
    Folder& f = folder();
    std::vector<fieldbook::StoredLine> rows;
    fieldbook::cutListing(f.lines, rows, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyTable();
        state.ResumeTiming();
        sqlite3* h = nullptr;
        sqlite3_open(f.db.c_str(), &h);
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT INTO ShuboData (JobId,FilName,Fil観測日,FilPAGE,FilData,SaveOrder) VALUES "
                           "('A','',?,?,?,?)",
                           -1, &st, nullptr);
        int order = 0;
        for (const fieldbook::StoredLine& r : rows) {
            sqlite3_bind_text(st, 1, r.date.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 2, r.page);
            sqlite3_bind_text(st, 3, r.data.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 4, ++order);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(Lines));
}

std::vector<fieldbook::LineRow> lineRows() {
    std::vector<fieldbook::StoredLine> rows;
    fieldbook::cutListing(folder().lines, rows, nullptr);
    std::vector<fieldbook::LineRow> out;
    for (const auto& r : rows) out.push_back({r.data, r.date});
    return out;
}

void BM_ParsePages(benchmark::State& state) {
    const std::vector<fieldbook::LineRow> rows = lineRows();
    for (auto _ : state) {
        fieldbook::SectionGroupNo = 0;
        fieldbook::SectionRowCount = 0;
        fieldbook::SectionGrid grid;
        fieldbook::Messages messages;
        fieldbook::parsePages(rows, grid, 1, messages);
        benchmark::DoNotOptimize(grid.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(rows.size()));
}

// A plain loop over the same lines: find the point lines and count them.
void BM_ParseDirectScan(benchmark::State& state) {
    const std::vector<fieldbook::LineRow> rows = lineRows();
    for (auto _ : state) {
        long points = 0;
        for (const fieldbook::LineRow& r : rows)
            if (r.data.find("固定点No.") != std::string::npos || r.data.find("終点") != std::string::npos) ++points;
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(rows.size()));
}

BENCHMARK(BM_ImportListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDirectSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDirectScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
