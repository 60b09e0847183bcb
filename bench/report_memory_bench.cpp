// Peak memory of the results tables (ellipse kind) printed to PDF, beside the direct drawing of
// the same pages (SeikahyouDirect.h), and how it grows with the pages: the landscape table at
// 400, 2,000 and 5,000 pages (a route of 17 benchmarks a page) and the portrait table at 200,
// 400 and 900 pages (one route, 17 new benchmarks a page; the route's running count of setups
// is a 16-bit whole number, which 900 pages stay within). The work tables of each size are
// built before the measure; each way then runs once in a process of its own (rows read, sheet
// filled, PDF written; ReportBench.h, peaksOfWays), and each checks its PDF's pages. Each
// layout has a job of its own, so that the one's benchmarks are not read as the other's
// printed numbers.
//   pages           pages of the table
//   program_peak_MB, direct_peak_MB, program_added_MB, direct_added_MB, peak_ratio
//                   as ReportBench.h's peaksOfWays gives them
//   peak_MB         program_peak_MB again, for the table of peaks by pages
//   kB_per_page     peak_MB spread over the pages (falls as the fixed part is shared out)

#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"
#include "ReportBench.h"
#include "SeikahyouDirect.h"

#include <cstdio>
#include <string>
#include <vector>

namespace rc = reports::core;

namespace {

constexpr int kRowsPerRoute = 17;
constexpr int kMostPages = 5000;

std::string tempPath(const std::string& name) { return report_bench::tempPath("memory", name); }

constexpr int kMostPortraitPages = 900;

// The project of a size: "1 50" and the pages in five digits.
std::string projectOf(int pages) {
    char text[16];
    std::snprintf(text, sizeof text, "1 50%05d", pages);
    return text;
}

// The one route of a portrait project: "99" and the pages in six digits.
std::string portraitRouteOf(int pages) {
    char text[16];
    std::snprintf(text, sizeof text, "99%06d", pages);
    return text;
}

// A work row of a benchmark, its ellipse correction and its printed number.
void addBenchmark(dao::Database& db, const std::string& project, const std::string& route, int k, bool end) {
    char height[32];
    const std::string mark = "S" + route + "-" + std::to_string(k);
    std::snprintf(height, sizeof height, "%.4f", 100.0 + 0.001 * k);
    db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 図, 都道府県, 郡市, 町村, "
               "標石番号, 測点数, 観測年月日, 観測者名_分類番号, 使用機械名_分類番号, 使用標尺名_分類番号, 距離, "
               "往観側符号, 往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 標高, 中数, 補正値, RosenEndDataFlg) "
               "VALUES ('A', ?, ?, ?, '0', ?, '東京都', ?, ?, ?, '2', '20230501', '1', '1', '1', '1234.5', '+', "
               "'0.1235', '-', '0.1233', '+', '15.5', ?, '0.0010', '0.1', ?)",
               dao::Params{project, route, k, "図" + std::to_string(k / 12), "市" + std::to_string(k / 30),
                           "町" + std::to_string(k % 7), mark, std::string(height),
                           end ? vb::Variant("-1") : vb::Variant("0")});
    db.Execute("INSERT INTO KansokuSeikaDataDaen (JobId, DataKubun, 事業番号, 路線番号, SaveOrder, 標石番号, 標高, "
               "楕円補正値, 楕円補正結果, 備考1) VALUES ('A', '0', ?, ?, ?, ?, ?, '0.2', ?, '備考')",
               dao::Params{project, route, k, mark, std::string(height), std::string(height)});
    db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
               dao::Params{mark, std::to_string(k) + "-" + route.substr(4)});
}

// The observer, instrument and rod of every row.
void addMasters(dao::Database& db) {
    db.Execute("INSERT INTO ComKansokushameiMst (JobId, 観測者名_分類番号, 観測者名, 観測者名漢字) VALUES "
               "('A', '1', 'YAMADA', '山田太郎')");
    db.Execute("INSERT INTO ComShiyouKIkaimeiMst (JobId, 使用機械名_分類番号, 使用機械名) VALUES ('A', '1', 'N-3')");
    db.Execute("INSERT INTO ComShiyouHyoushakuMeiMst (JobId, 使用標尺名_分類番号, 使用標尺名, 膨張係数, 膨張定数) "
               "VALUES ('A', '1', 'BIS', '5', '0.5')");
}

rc::SeikahyouRequest requestOf(bool portrait, int pages) {
    rc::SeikahyouRequest rq;
    rq.kind = rc::SeikahyouKind::Daen;
    rq.jobId = "A";
    rq.tokyu = 1;
    rq.portrait = portrait;
    rq.projectText = projectOf(pages);
    if (portrait) rq.routeText = portraitRouteOf(pages);
    return rq;
}

rc::SeikahyouOutputRequest outputOf(const std::string& firstDataKubun) {
    rc::SeikahyouOutputRequest out;
    out.mode = rc::ModePdf;
    out.printerText = rc::choosePdfPrinter();
    out.programFolder = RAVO_SOURCE_DIR "/templates";
    out.jobFolder = tempPath("nojob/");
    out.firstDataKubun = firstDataKubun;
    return out;
}

// The portrait job: a project of each size with one route over all its pages (17 new rows a
// page, the first page 18).
const std::string& portraitDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("portrait.mdb"), [](dao::Database& db) {
        for (int pages : {200, 400, kMostPortraitPages}) {
            const std::string project = projectOf(pages);
            const int rows = pages * kRowsPerRoute + 1;
            for (int k = 1; k <= rows; ++k) addBenchmark(db, project, portraitRouteOf(pages), k, k == rows);
            db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 事業番号, 等級名) VALUES ('A', ?, '1級')", dao::Params{project});
        }
        addMasters(db);
    });
    return path;
}

// One job with a project of each size; every benchmark has a stored result and an ellipse
// correction, and every route its own page.
const std::string& jobDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("job.mdb"), [](dao::Database& db) {
        char route[24];
        for (int pages : {400, 2000, kMostPages}) {
            const std::string project = projectOf(pages);
            for (int r = 1; r <= pages; ++r) {
                std::snprintf(route, sizeof route, "%02d%06d", pages / 100, r);
                for (int k = 1; k <= kRowsPerRoute; ++k) addBenchmark(db, project, route, k, false);
            }
            db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 事業番号, 等級名) VALUES ('A', ?, '1級')", dao::Params{project});
        }
        addMasters(db);
    });
    return path;
}

// The output of the table of `pages` pages from the work tables built before, in a process of
// its own: args job database, layout ("landscape" or "portrait"), pages, the first data kind.
bool printTable(const std::vector<std::string>& args) {
    const bool portrait = args.at(1) == "portrait";
    const int pages = std::stoi(args.at(2));
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(args.at(0));
    const report_bench::PdfOutputs files(std::string(portrait ? "memory_portrait_" : "memory_") + std::to_string(pages));
    const rc::OutputResult r = rc::PrintSeikahyou(spreadsheet, db, requestOf(portrait, pages), outputOf(args.at(3)));
    db.Close();
    return r.ok() && seikahyou_direct::pdfPages(files.pdf) == pages;
}

// The same pages drawn directly, in a process of its own (the same arguments).
bool drawTable(const std::vector<std::string>& args) {
    const bool portrait = args.at(1) == "portrait";
    const int pages = std::stoi(args.at(2));
    const std::string project = projectOf(pages);
    const report_bench::PdfOutputs files(std::string(portrait ? "memory_portrait_" : "memory_") + std::to_string(pages));
    if (portrait)
        seikahyou_direct::writePortraitDirect(args.at(0), project.c_str(), pages, files.direct);
    else
        seikahyou_direct::writeLandscapeDirect(args.at(0), project.c_str(), pages, files.direct);
    return seikahyou_direct::pdfPages(files.direct) == pages;
}

const bench_memory::Register tableProgram("table_program", printTable);
const bench_memory::Register tableDirect("table_direct", drawTable);

void tablePeakMemory(benchmark::State& state, bool portrait) {
    const int pages = static_cast<int>(state.range(0));
    const std::string job = portrait ? portraitDatabase() : jobDatabase();
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job);
    const rc::SeikahyouResult built = rc::buildSeikahyouWork(db, requestOf(portrait, pages));
    db.Close();
    if (!built.ok) {
        state.SkipWithError((built.step + ": " + built.message).c_str());
        return;
    }
    report_bench::peaksOfWays(state, "table_program", "table_direct",
                              {job, portrait ? "portrait" : "landscape", std::to_string(pages), built.firstDataKubun});
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = state.counters["program_peak_MB"];
    state.counters["kB_per_page"] = state.counters["program_peak_MB"] * 1024.0 / pages;
}
void BM_LandscapeTablePeakMemory(benchmark::State& state) { tablePeakMemory(state, false); }
void BM_PortraitTablePeakMemory(benchmark::State& state) { tablePeakMemory(state, true); }
BENCHMARK(BM_LandscapeTablePeakMemory)->ArgName("pages")->Arg(400)->Arg(2000)->Arg(kMostPages)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PortraitTablePeakMemory)->ArgName("pages")->Arg(200)->Arg(400)->Arg(kMostPortraitPages)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const int r = report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb"));
    report_bench::removeDatabase(tempPath("portrait.mdb"));
    return r;
}
