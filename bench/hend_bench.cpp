// The variation-correction computation table of one route of 12,000 benchmark rows (400
// pages): building the work rows, filling the sheet through the spreadsheet stand-in and
// writing the PDF through the page renderer, beside the most direct way of writing the same
// pages (the work table read with SQLite's C API and the same texts and rules drawn with
// QPdfWriter at fixed places).
//   build_ms   time of the work-row build per iteration (before both outputs, in neither)
//   fill_ms    time of filling the sheet without printing, measured apart
//   layer_ms   time of the report output from the work table per iteration
//   direct_ms  time of the direct writer, from the same work table, per iteration
//   ratio      layer / direct over all iterations
// BM_HendTable400PagesPeakMemory: the peak memory of the output and of the direct writer, each
// in a process of its own (ReportBench.h, peaksOfWays), from the work table built before.

#include "reports/core/HendHoseiHyou.h"
#include "PeakMemory.h"
#include "ReportBench.h"

#include <string>

namespace {

constexpr int kRows = 12000;
const char* const kProject = "1 4151015";
const char* const kRoute = "01234567";
using report_bench::Clock;
using report_bench::millisecondsBetween;

std::string tempPath(const std::string& name) { return report_bench::tempPath("hend", name); }

// One route: ordinary rows, every 50th row a new point, and a pair ("F", mean, "B", mean)
// in every 100 rows.
const std::string& jobDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("job.mdb"), [](dao::Database& db) {
        for (int i = 1; i <= kRows; ++i) {
            const std::string n = std::to_string(i);
            const int inHundred = i % 100;
            std::string mark = "BM" + n;
            vb::Variant flag = vb::Null;
            if (inHundred == 10 || inHundred == 12) {
                mark = "P";
                mark += std::to_string(i / 100);
                mark += inHundred == 10 ? 'F' : 'B';
            }
            if (inHundred == 11 || inHundred == 13) flag = vb::Variant("-2");
            const bool newPoint = i % 50 == 25;
            db.Execute("INSERT INTO KansokuSeikaDataHend (JobId, SaveOrder, 事業番号, 路線番号, 標石番号, 基準観測日, "
                       "DataKubun, RosenEndDataFlg, 新観測年月日, 新観測比高, 旧測年月日, 旧観測比高, 比高差, "
                       "新_旧経過日数, 日毎比高変化, 基準_新経過日数, 変動補正量, 変動補正結果, 新設点Flg, "
                       "新設点用変動補正量, 新設点用新観測比高, 新設点用旧測年月日, 新設点用旧観測比高, 新設点用比高差, "
                       "新設点用新_旧経過日数, 新設点用基準_新経過日数, 新設点用日毎比高変化, 新設点用変動補正結果, "
                       "新設点用平均_新観測年月日) VALUES ('A', ?, ?, ?, ?, '2023/04/01', '0', ?, '2023/03/10', ?, "
                       "'2018/05/10', ?, '0.0034', '1771', '1.92E-06', '22', '0.0001', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?)",
                       dao::Params{i, kProject, kRoute, mark, flag, std::to_string(i % 90) + ".1234",
                                   std::to_string(i % 90) + ".1200", std::to_string(i % 90) + ".1235",
                                   newPoint ? vb::Variant("-1") : vb::Null,
                                   newPoint ? vb::Variant("0.0000") : vb::Null,
                                   newPoint ? vb::Variant("2.5000") : vb::Null,
                                   newPoint ? vb::Variant("2018/05/10") : vb::Null,
                                   newPoint ? vb::Variant("2.4990") : vb::Null,
                                   newPoint ? vb::Variant("0.0010") : vb::Null,
                                   newPoint ? vb::Variant("1770") : vb::Null, newPoint ? vb::Variant("17") : vb::Null,
                                   newPoint ? vb::Variant("5.65E-07") : vb::Null,
                                   newPoint ? vb::Variant("2.5000") : vb::Null,
                                   newPoint ? vb::Variant("2023/03/15") : vb::Null});
            if (i % 10 == 0)
                db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                           dao::Params{"BM" + n, "交点" + n});
        }
    });
    return path;
}

// The same 400 pages drawn directly from the same work table the report prints (display
// numbers and pair means already in it): its rows read with SQLite, and every text and rule
// the sheet shows drawn with QPdfWriter at fixed places: the title, project and route with
// their rules, the eleven two-line headings with their units, the reference date, both lines
// of every benchmark aligned as the sheet aligns them, the column rules, the hair rule under
// every benchmark and the medium frame.
void writeDirect(const std::string& job, const std::string& file) {
    report_bench::DirectRows rows(job,
                                  "SELECT wPage, 標石番号, 基準観測日, 新設点用平均_新観測年月日, 新設点用新観測比高, "
                                  "新設点用旧測年月日, 新設点用旧観測比高, 新設点用比高差, 新設点用新_旧経過日数, "
                                  "新設点用日毎比高変化, 新設点用基準_新経過日数, 新設点用変動補正量, 新観測年月日, "
                                  "新観測比高, 旧測年月日, 旧観測比高, 比高差, 新_旧経過日数, 日毎比高変化, "
                                  "基準_新経過日数, 変動補正量, 変動補正結果 FROM HendHoseiChiHyouDataRpt "
                                  "WHERE 事業番号 = ? AND 路線番号 = ? ORDER BY wPage, SaveOrder",
                                  {"4151015", "234567"});
    report_bench::DirectPdf out(file, 9);
    QPainter& p = out.painter;
    const QFont body = out.font;
    QFont title = body, caption = body, head = body, small = body;
    title.setPointSizeF(out.sized(14));
    title.setBold(true);
    caption.setPointSizeF(out.sized(10));
    head.setPointSizeF(out.sized(8));
    small.setPointSizeF(out.sized(7));
    const QString heads[11] = {QStringLiteral("水準点番号"), QStringLiteral("新観測\n年月日"), QStringLiteral("新観測\n比高"),
                               QStringLiteral("旧観測\n年月日"), QStringLiteral("旧観測\n比高"), QStringLiteral("比高差"),
                               QStringLiteral("新－旧\n経過日数"), QStringLiteral("日毎\n比高変化"),
                               QStringLiteral("基準－新\n経過日数"), QStringLiteral("変動\n補正量"), QStringLiteral("補正後\n比高")};
    const QString units[11] = {{}, {}, QStringLiteral("(m)"), {}, QStringLiteral("(m)"), QStringLiteral("(m)"),
                               QStringLiteral("(日)"), QStringLiteral("(m/日)"), QStringLiteral("(日)"),
                               QStringLiteral("(m)"), QStringLiteral("(m)")};
    // Column edges from the template's widths (characters) over the printable width.
    const double widths[11] = {8.5, 8.5, 7.5, 8.5, 7.5, 7, 5.5, 7.5, 5.5, 7, 8};
    double x[12] = {36};
    for (int c = 0; c < 11; ++c) x[c + 1] = x[c] + widths[c] * 523.0 / 81.0;
    // Alignment of each column's first and second line: left, centred dates, right figures.
    auto align = [](int c) { return c == 0 ? Qt::AlignLeft : (c == 1 || c == 3 || c == 10) ? Qt::AlignHCenter : Qt::AlignRight; };
    const double top = 110, headBottom = 154, bottom = 814;
    int page = 0, pos = 0;
    while (rows.next()) {
        const int rowPage = rows.text(0).toInt();
        if (rowPage != page) {
            if (page > 0) out.writer.newPage();
            page = rowPage;
            pos = 0;
            p.setFont(title);
            p.drawText(QRectF(36, 28, 523, 22), Qt::AlignCenter, QStringLiteral("変動補正計算表"));
            p.setFont(caption);
            p.drawText(QRectF(36, 54, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("事業番号"));
            p.drawText(QRectF(x[1] + 2, 54, 100, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("4151015"));
            p.drawText(QRectF(36, 72, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("路線番号"));
            p.drawText(QRectF(x[1] + 2, 72, 100, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("234567"));
            p.setPen(QPen(Qt::black, 0.5));
            p.drawLine(QPointF(x[1], 68), QPointF(x[3], 68));
            p.drawLine(QPointF(x[1], 86), QPointF(x[3], 86));
            for (int c = 0; c < 11; ++c) {
                p.setFont(c == 6 || c == 8 ? small : head);
                p.drawText(QRectF(x[c], top, x[c + 1] - x[c], 22), Qt::AlignCenter | Qt::TextWordWrap, heads[c]);
                p.setFont(head);
                if (!units[c].isEmpty()) p.drawText(QRectF(x[c], top + 22, x[c + 1] - x[c], 11), Qt::AlignCenter, units[c]);
                if (c > 0) p.drawLine(QPointF(x[c], top), QPointF(x[c], bottom));
            }
            p.setFont(small);
            p.drawText(QRectF(x[1], top + 33, x[10] - x[1], 11), Qt::AlignCenter, QStringLiteral("上段：新設点　　下段：各区間"));
            p.drawText(QRectF(x[10], top + 33, x[11] - x[10], 11), Qt::AlignCenter, QStringLiteral("基準日"));
            p.setPen(QPen(Qt::black, 0.25));
            p.drawLine(QPointF(x[1], top + 22), QPointF(x[10], top + 22));
            p.setPen(QPen(Qt::black, 1.25));
            p.drawRect(QRectF(x[0], top, x[11] - x[0], bottom - top));
            p.drawLine(QPointF(x[0], headBottom), QPointF(x[11], headBottom));
            p.setFont(body);
            p.setPen(QPen(Qt::black, 0.25));
            p.drawText(QRectF(x[10] + 1.5, headBottom, x[11] - x[10] - 3, 11), Qt::AlignHCenter | Qt::AlignVCenter, rows.text(2));
        }
        // Heights as the sheet shows them, in its "###0.0000" format.
        const auto cell = [&](int column) {
            const QString t = rows.text(column);
            const bool height = column == 4 || column == 6 || column == 13 || column == 15 || column == 21;
            return height && !t.isEmpty() ? QString::number(t.toDouble(), 'f', 4) : t;
        };
        const double y = headBottom + pos * 22;
        p.drawText(QRectF(x[0] + 1.5, y, x[1] - x[0] - 3, 11), Qt::AlignLeft | Qt::AlignVCenter, rows.text(1));
        for (int c = 1; c < 10; ++c)
            p.drawText(QRectF(x[c] + 1.5, y, x[c + 1] - x[c] - 3, 11), align(c) | Qt::AlignVCenter, cell(2 + c));
        for (int c = 1; c < 11; ++c)
            p.drawText(QRectF(x[c] + 1.5, y + 11, x[c + 1] - x[c] - 3, 11), align(c) | Qt::AlignVCenter, cell(11 + c));
        p.drawLine(QPointF(x[0], y + 22), QPointF(x[11], y + 22));
        ++pos;
    }
    p.end();
}

void BM_HendTable400PagesToPdf(benchmark::State& state) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("hend");
    const std::string printer = reports::core::choosePdfPrinter();
    double buildTotal = 0, fillTotal = 0;
    report_bench::LayerAgainstDirect times;
    for (auto _ : state) {
        // The work table is built first (its time reported as build_ms); both outputs then
        // print from it, so the ratio compares drawing the same pages.
        auto t0 = Clock::now();
        reports::core::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, kRoute);
        auto tb = Clock::now();
        auto r = reports::core::fnc_PrintHendHoseichiHyou(spreadsheet, db, reports::core::ModePdf, printer, kProject,
                                                          kRoute, "###0.0000", RAVO_SOURCE_DIR "/templates");
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        auto t1 = Clock::now();
        // The sheet filled alone, without printing (an output mode that ends with nothing).
        auto tf0 = Clock::now();
        reports::core::fnc_PrintHendHoseichiHyou(spreadsheet, db, 9, "", kProject, kRoute, "###0.0000",
                                                 RAVO_SOURCE_DIR "/templates");
        spreadsheet.quit();
        fillTotal += millisecondsBetween(tf0, Clock::now());
        auto td = Clock::now();
        writeDirect(jobDatabase(), files.direct);
        auto t2 = Clock::now();
        buildTotal += millisecondsBetween(t0, tb);
        times.layer += millisecondsBetween(tb, t1);
        times.direct += millisecondsBetween(td, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = buildTotal / n;
    state.counters["fill_ms"] = fillTotal / n;
    times.report(state);
    state.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(files.pdf)) / 1024.0;
    state.counters["direct_kB"] = static_cast<double>(std::filesystem::file_size(files.direct)) / 1024.0;
    db.Close();
}

BENCHMARK(BM_HendTable400PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two outputs of the benchmark above apart, from the same work table (built before the
// timing), for the benchmark table's pairs.
void BM_HendTable400PagesLayer(benchmark::State& state) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("hend");
    const std::string printer = reports::core::choosePdfPrinter();
    reports::core::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, kRoute);
    for (auto _ : state) {
        auto r = reports::core::fnc_PrintHendHoseichiHyou(spreadsheet, db, reports::core::ModePdf, printer, kProject,
                                                          kRoute, "###0.0000", RAVO_SOURCE_DIR "/templates");
        if (!r.ok()) state.SkipWithError(r.message.c_str());
    }
    db.Close();
}
BENCHMARK(BM_HendTable400PagesLayer)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HendTable400PagesDirect(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("hend");
    reports::core::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, kRoute);
    db.Close();
    for (auto _ : state) writeDirect(jobDatabase(), files.direct);
}
BENCHMARK(BM_HendTable400PagesDirect)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two ways of the table in processes of their own, on the job database given.
const bench_memory::Register hendProgram("hend_program", [](const std::vector<std::string>& args) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(args.at(0));
    const report_bench::PdfOutputs files("hend");
    const auto r = reports::core::fnc_PrintHendHoseichiHyou(spreadsheet, db, reports::core::ModePdf,
                                                            reports::core::choosePdfPrinter(), kProject, kRoute,
                                                            "###0.0000", RAVO_SOURCE_DIR "/templates");
    db.Close();
    return r.ok();
});
const bench_memory::Register hendDirect("hend_direct", [](const std::vector<std::string>& args) {
    const report_bench::PdfOutputs files("hend");
    writeDirect(args.at(0), files.direct);
    return std::filesystem::exists(files.direct);
});

void BM_HendTable400PagesPeakMemory(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    reports::core::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, kRoute);
    db.Close();
    report_bench::peaksOfWays(state, "hend_program", "hend_direct", {jobDatabase()});
}
BENCHMARK(BM_HendTable400PagesPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb")); }
