// The field-book cover of a project of 20,000 sections on 60 routes: the route list read and
// the cover filled through the spreadsheet stand-in and written as PDF through the page
// renderer, beside the most direct way of writing the same pages (the distinct routes read
// with SQLite's C API and the same texts and rules drawn with QPdfWriter at fixed places).
//   layer_ms   time of the report output per iteration
//   direct_ms  time of the direct writer per iteration
//   ratio      layer / direct over all iterations

#include "reports/core/CoverSheet.h"
#include "ReportBench.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kSections = 20000;
constexpr int kRoutes = 60;
const char* const kProject = "1 4151015";
using report_bench::Clock;
using report_bench::millisecondsBetween;

std::string tempPath(const std::string& name) { return report_bench::tempPath("cover", name); }

const std::string& jobDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("job.mdb"), [](dao::Database& db) {
        db.Execute("INSERT INTO wShuboHyousi VALUES ('A', ?, '房総', '一等', 'テスト測量株式会社', '', '令和５年度', "
                   "'2023/04/01', '2023/09/30')",
                   dao::Params{kProject});
        for (int i = 1; i <= kSections; ++i)
            db.Execute("INSERT INTO EditData (JobId, 鎖部No, 事業番号, 路線番号, 自水準点, 至水準点, 観測日, GroupCount) "
                       "VALUES ('A', ?, ?, ?, ?, ?, '2023/05/01', ?)",
                       dao::Params{"0001-" + std::to_string(100 + i % 900), kProject,
                                   "01" + std::to_string(100000 + i % kRoutes), "BM" + std::to_string(i),
                                   "BM" + std::to_string(i + 1), i});
    });
    return path;
}

// The same pages drawn directly: the distinct routes read with SQLite, and every text and rule
// of the cover at fixed places in the fonts the sheet gives them (year, period with its
// caption, district, grade, title, picture frame with its caption, company with its caption,
// the route list three to a row in its ruled box that grows with the list). Eleven rows of
// routes fit under the picture; the rest go on to the top of the next page with the rest of
// the box, as the program's pages break. Gives the routes and pages drawn.
struct DirectCover {
    int routes = 0, pages = 0;
};
DirectCover writeDirect(const std::string& file) {
    constexpr int kFirstPageLines = 11;
    report_bench::DirectRows rows(jobDatabase(),
                                  "SELECT DISTINCT 路線番号 FROM EditData WHERE JobId = 'A' AND 事業番号 = ? "
                                  "AND 路線番号 IS NOT NULL AND 路線番号 <> '' ORDER BY 路線番号",
                                  {kProject});
    report_bench::DirectPdf out(file, 11);
    QPainter& p = out.painter;
    auto font = [&](double size, bool bold) {
        QFont f = out.font;
        f.setPointSizeF(out.sized(size));
        f.setBold(bold);
        p.setFont(f);
    };
    font(14, true);
    p.drawText(QPointF(60, 60), QStringLiteral("令和５年度"));
    font(11, false);
    p.drawText(QPointF(100, 90), QStringLiteral("観測期間"));
    font(12, false);
    p.drawText(QPointF(150, 90), QStringLiteral("自　令和5年04月01日"));
    p.drawText(QPointF(150, 110), QStringLiteral("至　令和5年09月30日"));
    font(16, true);
    p.drawText(QPointF(320, 150), QStringLiteral("房総　　地区"));
    font(14, false);
    p.drawText(QPointF(230, 185), QStringLiteral("（一等水準測量）"));
    font(26, true);
    p.drawText(QPointF(200, 230), QStringLiteral("観　測　手　簿"));
    font(11, false);
    p.drawText(QPointF(60, 255), QStringLiteral("観測略図"));
    p.setPen(QPen(Qt::black, 0.5));
    p.drawRect(QRectF(60, 260, 470, 330));
    font(9, false);
    p.drawText(QPointF(45, 605), QStringLiteral("作業機関"));
    font(14, true);
    p.drawText(QPointF(45, 620), QStringLiteral("テスト測量株式会社"));
    font(11, false);
    p.drawText(QPointF(100, 660), QStringLiteral("観測路線"));
    font(10, false);
    // One page's part of the ruled box: `lines` rows from `top`.
    auto box = [&](double top, int lines) {
        p.setPen(QPen(Qt::black, 0.25));
        for (int r = 1; r < lines; ++r) p.drawLine(QPointF(148, top + r * 14), QPointF(412, top + r * 14));
        p.setPen(QPen(Qt::black, 0.5));
        p.drawRect(QRectF(148, top, 264, lines * 14));
    };
    DirectCover drawn;
    drawn.pages = 1;
    double top = 649;
    int line = 0;  // the row of routes on this page
    while (rows.next()) {
        const int n = drawn.routes++;
        if (n % 3 == 0 && n > 0) {
            ++line;
            if (drawn.pages == 1 && line == kFirstPageLines) {
                box(top, line);
                out.writer.newPage();
                ++drawn.pages;
                top = 29;
                line = 0;
            }
        }
        const QString route = rows.text(0);
        p.drawText(QPointF(150 + (n % 3) * 88, top + 11 + line * 14), QStringLiteral("（") + route.mid(2) + ")");
    }
    box(top, drawn.pages == 1 ? std::max(5, line + 1) : line + 1);
    p.end();
    return drawn;
}

// The cover printed to the built-in PDF printer from the templates of the source tree.
reports::core::SheetOutputContext pdfContext() {
    reports::core::SheetOutputContext ctx;
    ctx.jobId = std::string("A");  // GCC 12 at -O3 takes a one-character literal's copy for an overlap
    ctx.programFolder = RAVO_SOURCE_DIR "/templates";
    ctx.jobFolder = tempPath("nojob/");
    ctx.mode = reports::core::ModePdf;
    ctx.printerText = reports::core::choosePdfPrinter();
    return ctx;
}

// Once, untimed: the direct way drew every route of the program's cover on as many pages.
void checkDirect(benchmark::State& state, const std::string& file) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const std::size_t routes = reports::core::coverRouteTexts(db, "A", kProject).size();
    db.Close();
    const DirectCover drawn = writeDirect(file);
    // Eleven rows of three routes on the first page, the rest on the second.
    const int pages = routes > 33 ? 2 : 1;
    if (static_cast<std::size_t>(drawn.routes) != routes || drawn.pages != pages || routes != kRoutes)
        state.SkipWithError("the direct cover differs from the program's");
}

void BM_CoverOfTwentyThousandSectionsToPdf(benchmark::State& state) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("cover");
    const reports::core::SheetOutputContext ctx = pdfContext();
    checkDirect(state, files.direct);
    report_bench::LayerAgainstDirect times;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto r = reports::core::coverSheetOutput(spreadsheet, db, 0, kProject, ctx);
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        auto t1 = Clock::now();
        writeDirect(files.direct);
        auto t2 = Clock::now();
        times.layer += millisecondsBetween(t0, t1);
        times.direct += millisecondsBetween(t1, t2);
    }
    times.report(state);
    db.Close();
}

BENCHMARK(BM_CoverOfTwentyThousandSectionsToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

// The two sides of the benchmark above apart, for the benchmark table's pairs: 20 outputs a
// round, as one takes only milliseconds.
void BM_CoverToPdfLayer(benchmark::State& state) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("cover");
    const reports::core::SheetOutputContext ctx = pdfContext();
    // Once, untimed, as the direct way's check draws once: what a process does once (loading
    // the fonts, reading the template) is then paid by neither timed round.
    reports::core::coverSheetOutput(spreadsheet, db, 0, kProject, ctx);
    for (auto _ : state) {
        auto r = reports::core::coverSheetOutput(spreadsheet, db, 0, kProject, ctx);
        if (!r.ok()) state.SkipWithError(r.message.c_str());
    }
    db.Close();
}
BENCHMARK(BM_CoverToPdfLayer)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CoverToPdfDirect(benchmark::State& state) {
    jobDatabase();
    const report_bench::PdfOutputs files("cover");
    checkDirect(state, files.direct);
    for (auto _ : state) writeDirect(files.direct);
}
BENCHMARK(BM_CoverToPdfDirect)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb")); }
