// The ellipse-correction amount table of 4,000 sections (400 pages) in a job with 3,000
// display numbers: building the work tables (timed apart), then filling the sheet through the
// spreadsheet stand-in and writing the PDF through the page renderer, beside the most direct
// way of writing the same pages (the same work table read with SQLite's C API and the same
// texts and rules drawn with QPdfWriter at fixed places).
//   build_ms   time of the work-table build per iteration (before both outputs, in neither)
//   layer_ms   time of the report output per iteration
//   direct_ms  time of the direct writer per iteration
//   ratio      layer / direct over all iterations
// BM_DaenTable400PagesPeakMemory: the peak memory of the output and of the direct writer, each
// in a process of its own (ReportBench.h, peaksOfWays), from the work table built before.
// The display-number look-up alone: one shared look-up of the job's numbers against one
// query per benchmark, the way the reports looked them up before.

#include "reports/core/DaenHoseichiHyou.h"
#include "reports/core/ReportOutput.h"
#include "PeakMemory.h"
#include "ReportBench.h"

#include <cctype>
#include <optional>
#include <unordered_map>
#include <string>

namespace {

constexpr int kSections = 4000;
const char* const kProject = "1 4151015";
using report_bench::Clock;
using report_bench::millisecondsBetween;

std::string tempPath(const std::string& name) { return report_bench::tempPath("rpt", name); }

const std::string& jobDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("job.mdb"), [](dao::Database& db) {
        for (int i = 1; i <= kSections; ++i) {
            const std::string n = std::to_string(i);
            db.Execute("INSERT INTO DaenHoseiChiHyouData (JobId, SaveOrder, 事業番号, 路線番号, 自首末地, 至首末地, "
                       "自水準点番号, 至水準点番号, B1, B2, B1_B2, B1plusB2, H, k, CalK, DataKubun) "
                       "VALUES ('A', ?, ?, ?, ?, ?, ?, ?, '36°10', '36°20', '-0°10', '72°30.0', ?, ?, '-0.25', '0')",
                       dao::Params{i % 50 + 1, kProject, "0100" + std::to_string(1000 + i / 50), "地点" + n,
                                   "地点" + n + "の先", "BM" + n, "BM" + std::to_string(i + 1),
                                   std::to_string(10 + i % 90) + ".25", "-" + n + ".5"});
        }
        // Display numbers of most benchmarks, as a levelling save records them.
        for (int i = 1; i <= 3000; ++i)
            db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                       dao::Params{"BM" + std::to_string(i), "交" + std::to_string(i)});
    });
    return path;
}

// The same 400 pages drawn directly: the work table the report prints (display numbers in
// it) read with SQLite, texts and rules at fixed places.
void writeDirect(const std::string& job, const std::string& file) {
    report_bench::DirectRows rows(job,
                                  "SELECT 路線番号, 自首末地, 至首末地, 自水準点番号, 至水準点番号, B1, B2, B1_B2, B1plusB2, H, CalK "
                                  "FROM DaenHoseiChiHyouRpt ORDER BY wPage, SaveOrder",
                                  {});
    report_bench::DirectPdf out(file, 10);
    QPainter& p = out.painter;
    const QFont& f = out.font;
    QFont title = f;
    title.setPointSizeF(out.sized(16));
    title.setBold(true);
    const QString captions[10] = {QStringLiteral("路線番号"), QStringLiteral("区　間"), QStringLiteral("首末地"),
                                  QStringLiteral("水準点番号"), QStringLiteral("φ１"), QStringLiteral("φ２"),
                                  QStringLiteral("φ１－φ２"), QStringLiteral("φ１＋φ２"), QStringLiteral("Ｈ（ｍ）"),
                                  QStringLiteral("補正量（mm）")};
    int n = 0;
    auto text = [&](int col) { return rows.text(col); };
    while (rows.next()) {
        const int pos = n % 10;
        if (pos == 0) {
            if (n > 0) out.writer.newPage();
            p.setFont(title);
            p.drawText(QPointF(250, 60), QStringLiteral("楕円補正量計算表"));
            p.setFont(f);
            p.drawText(QPointF(480, 45), QStringLiteral("Page:     %1").arg(n / 10 + 1));
            p.drawText(QPointF(60, 90), QStringLiteral("事業番号   4151015"));
        }
        // The same texts as the table: captions, the two column heads and the eleven values,
        // inside a frame with a rule under every line.
        const double x = pos < 5 ? 70 : 300, y = 120 + (pos % 5) * 137.5;
        p.drawRect(QRectF(x, y - 12, 225, 137.5));
        for (int c = 0; c < 10; ++c) {
            p.drawLine(QPointF(x, y + c * 12.5 + 2), QPointF(x + 225, y + c * 12.5 + 2));
            p.drawText(QPointF(x + 3, y + c * 12.5), captions[c]);
        }
        p.drawText(QPointF(x + 100, y + 12.5), QStringLiteral("自"));
        p.drawText(QPointF(x + 180, y + 12.5), QStringLiteral("至"));
        const double valueRow[11] = {0, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9};
        const double valueX[11] = {90, 70, 150, 70, 150, 140, 140, 140, 140, 140, 140};
        for (int c = 0; c < 11; ++c) p.drawText(QPointF(x + valueX[c], y + valueRow[c] * 12.5), text(c));
        ++n;
    }
    p.end();
}

void BM_DaenTable400PagesToPdf(benchmark::State& state) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("rpt");
    const std::string printer = reports::core::choosePdfPrinter();
    report_bench::LayerAgainstDirect times;
    double buildTotal = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        reports::core::CreateDaenHoseiChiHyouRpt(db, "A", kProject);
        reports::core::CreateDaneHoseiChiHyouCap(db);
        auto tb = Clock::now();
        auto r = reports::core::fnc_PrintDaenHoseichiHyou(spreadsheet, db, reports::core::ModePdf, printer, kProject,
                                                          RAVO_SOURCE_DIR "/templates");
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        auto t1 = Clock::now();
        auto td = Clock::now();
        writeDirect(jobDatabase(), files.direct);
        auto t2 = Clock::now();
        buildTotal += millisecondsBetween(t0, tb);
        times.layer += millisecondsBetween(tb, t1);
        times.direct += millisecondsBetween(td, t2);
    }
    state.counters["build_ms"] = buildTotal / static_cast<double>(state.iterations());
    times.report(state);
    state.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(files.pdf)) / 1024.0;
    state.counters["direct_kB"] = static_cast<double>(std::filesystem::file_size(files.direct)) / 1024.0;
    db.Close();
}

BENCHMARK(BM_DaenTable400PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two ways of the table in processes of their own, on the job database given.
const bench_memory::Register daenProgram("daen_program", [](const std::vector<std::string>& args) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(args.at(0));
    const report_bench::PdfOutputs files("rpt");
    const auto r = reports::core::fnc_PrintDaenHoseichiHyou(spreadsheet, db, reports::core::ModePdf,
                                                            reports::core::choosePdfPrinter(), kProject,
                                                            RAVO_SOURCE_DIR "/templates");
    db.Close();
    return r.ok();
});
const bench_memory::Register daenDirect("daen_direct", [](const std::vector<std::string>& args) {
    const report_bench::PdfOutputs files("rpt");
    writeDirect(args.at(0), files.direct);
    return std::filesystem::exists(files.direct);
});

void BM_DaenTable400PagesPeakMemory(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    reports::core::CreateDaenHoseiChiHyouRpt(db, "A", kProject);
    reports::core::CreateDaneHoseiChiHyouCap(db);
    db.Close();
    report_bench::peaksOfWays(state, "daen_program", "daen_direct", {jobDatabase()});
}
BENCHMARK(BM_DaenTable400PagesPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The display numbers of the 8,000 section ends: read once into the shared look-up, beside the
// most direct way of the same work: one raw read of the job's rows into a hash map (first row of
// a number kept, Latin letters upper-cased), then the same look-ups with the first 11 characters.
// (One query per benchmark, as the reports did before, took about 500 ms.)
void BM_DisplayNumbersOfEverySectionEnd(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    report_bench::LayerAgainstDirect times;  // layer: the shared look-up; direct: raw read and hash map
    for (auto _ : state) {
        auto t0 = Clock::now();
        const reports::core::DisplayNumbers numbers(db, "A");
        size_t shown = 0;
        for (int i = 1; i <= 2 * kSections; ++i) shown += !numbers.of(vb::Variant("BM" + std::to_string(i / 2 + 1))).isNull();
        auto t1 = Clock::now();
        sqlite3* raw = nullptr;
        sqlite3_open_v2(jobDatabase().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT 標石番号, 標石番号Dum FROM HyousekiNo WHERE JobId = 'A' ORDER BY rowid", -1, &st,
                           nullptr);
        std::unordered_map<std::string, std::optional<std::string>> byNumber;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* number = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!number) continue;
            std::string key(number);
            for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            const auto* dum = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            byNumber.emplace(std::move(key), dum ? std::optional<std::string>(dum) : std::nullopt);
        }
        sqlite3_finalize(st);
        sqlite3_close(raw);
        for (int i = 1; i <= 2 * kSections; ++i) {
            const std::string number = "BM" + std::to_string(i / 2 + 1);
            const auto it = byNumber.find(number);
            const std::string text = it == byNumber.end() ? number : it->second ? it->second->substr(0, 11) : std::string();
            shown += !text.empty();
        }
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(shown);
        times.layer += millisecondsBetween(t0, t1);
        times.direct += millisecondsBetween(t1, t2);
    }
    times.report(state);
    db.Close();
}

BENCHMARK(BM_DisplayNumbersOfEverySectionEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb")); }
