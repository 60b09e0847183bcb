// The whole-line deviation table of one project of 10,000 stretches (250 pages): building the
// work tables, filling the sheet through the spreadsheet stand-in and writing the PDF through
// the page renderer, beside the most direct way of writing the same pages (the stored rows read
// with SQLite's C API and the same texts and rules drawn with QPdfWriter at fixed places).
//   build_ms   time of the work-table build per iteration (part of layer_ms)
//   fill_ms    time of filling the sheet without printing, measured apart
//   layer_ms   time of the build and the report output per iteration
//   direct_ms  time of the direct writer per iteration
//   ratio      layer / direct over all iterations
//   pdf_kB, direct_kB  sizes of the two files

#include "ReportBench.h"
#include "reports/core/HensaHyou.h"

#include <string>

namespace {

constexpr int kStretches = 10000;
const char* const kProject = "1 4151015";
using report_bench::Clock;
using report_bench::millisecondsBetween;

std::string tempPath(const std::string& name) { return report_bench::tempPath("hensa", name); }

// One project's whole line as the deviation program saves it: every stretch with its distance,
// sections, sign counts and UU/S as texts, every tenth benchmark with a display number.
const std::string& jobDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("job.mdb"), [](dao::Database& db) {
        for (int i = 1; i <= kStretches; ++i) {
            const int sections = 2 + i % 4;
            db.Execute("INSERT INTO HensaZensenDet (JobId, SaveOrder, 事業番号, 自水準点番号, 至水準点番号, 距離, 鎖部数, "
                       "正の回数, 負の回数, 零の回数, UUperS, 備考, Datakubun) "
                       "VALUES ('A', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0')",
                       dao::Params{i, kProject, "BM" + std::to_string(i), "BM" + std::to_string(i + 1),
                                   std::to_string(1 + i % 3) + "." + std::to_string(100 + i % 900),
                                   std::to_string(sections), std::to_string(sections / 2),
                                   std::to_string(sections - sections / 2), "0",
                                   "0." + std::to_string(100 + i % 900), i % 50 == 0 ? "環閉合" : " "});
            if (i % 10 == 0)
                db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                           dao::Params{"BM" + std::to_string(i), "交点" + std::to_string(i)});
        }
        db.Execute("INSERT INTO HensaZensenFoot (JobId, 事業番号, 距離の総和, 鎖部数の総和, 正の回数総和, 負の回数総和, "
                   "零の回数総和, UUperSの総和, 標準偏差, Datakubun) "
                   "VALUES ('A', ?, '21234.567', '35000', '15000', '20000', '0', '5432.100', '0.19', '0')",
                   dao::Params{kProject});
    });
    return path;
}

// The same 250 pages drawn directly: stored rows read with SQLite with the display numbers of
// their benchmarks joined in, texts and rules at fixed places (no work tables: the direct way
// only writes out); the heading's two lines of captions and units as the report has them.
void writeDirect(const std::string& file) {
    report_bench::DirectRows rows(jobDatabase(),
                                  "SELECT COALESCE(a.標石番号Dum, d.自水準点番号), COALESCE(b.標石番号Dum, d.至水準点番号), "
                                  "距離, UUperS, 鎖部数, 正の回数, 負の回数, 零の回数, 備考 FROM HensaZensenDet d "
                                  "LEFT JOIN HyousekiNo a ON a.JobId = d.JobId AND a.標石番号 = d.自水準点番号 "
                                  "LEFT JOIN HyousekiNo b ON b.JobId = d.JobId AND b.標石番号 = d.至水準点番号 "
                                  "WHERE d.JobId = 'A' AND d.事業番号 = ? ORDER BY d.SaveOrder",
                                  {kProject});
    report_bench::DirectRows foot(jobDatabase(),
                                  "SELECT 距離の総和, UUperSの総和, 鎖部数の総和, 正の回数総和, 負の回数総和, 零の回数総和, "
                                  "標準偏差 FROM HensaZensenFoot WHERE JobId = 'A' AND 事業番号 = ?",
                                  {kProject});
    foot.next();
    report_bench::DirectPdf out(file, 10);
    QPainter& p = out.painter;
    const QFont& f = out.font;
    QFont title = f;
    title.setPointSizeF(out.sized(14));
    title.setBold(true);
    const QString heads[10] = {QStringLiteral("自"), QStringLiteral("至"), QStringLiteral("距離"), QStringLiteral("Σρρ/S"),
                               QStringLiteral("鎖部数"), QStringLiteral("正"), QStringLiteral("負"), QStringLiteral("零"),
                               QString(), QStringLiteral("備考")};
    const double x[11] = {30, 100, 170, 228, 292, 338, 378, 418, 458, 474, 550};
    const QString formula = QStringLiteral("ｍの２乗＝(0.25×") + foot.text(1) + QStringLiteral(")÷") + foot.text(2);
    auto totals = [&](double y) {
        p.setPen(QPen(Qt::black, 0.5, Qt::DotLine));
        p.drawLine(QPointF(x[0], y), QPointF(x[10], y));
        p.setPen(QPen(Qt::black, 0.5));
        p.drawText(QPointF(x[0] + 2, y + 28), QStringLiteral("計"));
        for (int c = 0; c < 6; ++c) p.drawText(QPointF(x[c + 2] + 2, y + 28), foot.text(c));
        p.drawText(QPointF(x[6] + 2, y + 41), formula);
        p.drawText(QPointF(x[6] + 2, y + 54), QStringLiteral("ｍ＝"));
        p.drawText(QPointF(x[7] + 2, y + 54), foot.text(6));
    };
    int n = 0;
    double y = 0;
    while (rows.next()) {
        const int pos = n % 40;
        if (pos == 0) {
            if (n > 0) {
                totals(y + 4);
                out.writer.newPage();
            }
            p.drawText(QPointF(30, 48), QStringLiteral("事業番号  4151015"));
            p.setFont(title);
            p.drawText(QPointF(300, 48), QStringLiteral("往復差による偏差表（全線）"));
            p.setFont(f);
            p.drawLine(QPointF(80, 52), QPointF(150, 52));
            p.drawRect(QRectF(x[0], 70, x[10] - x[0], 30));
            p.drawLine(QPointF(x[0], 85), QPointF(x[2], 85));
            p.drawLine(QPointF(x[5], 85), QPointF(x[8], 85));
            p.drawText(QPointF(x[0] + 30, 81), QStringLiteral("水準点番号"));
            p.drawText(QPointF(x[5] + 10, 81), QStringLiteral("往復差の符号別回数"));
            p.drawText(QPointF(x[2] + 10, 81), QStringLiteral("距離"));
            p.drawText(QPointF(x[3] + 10, 81), QStringLiteral("Σρρ/S"));
            p.drawText(QPointF(x[2] + 10, 96), QStringLiteral("S (km)"));
            p.drawText(QPointF(x[3] + 10, 96), QStringLiteral("(mm²/km)"));
            for (int c = 0; c < 10; ++c) {
                if (c != 2 && c != 3) p.drawText(QPointF(x[c] + 2, 94), heads[c]);
                if (c > 0) p.drawLine(QPointF(x[c], c == 1 || c == 6 || c == 7 ? 85 : 70), QPointF(x[c], 100));
            }
        }
        y = 112 + pos * 15;
        for (int c = 0; c < 9; ++c) p.drawText(QPointF(x[c == 8 ? 9 : c] + 2, y), rows.text(c));
        ++n;
    }
    totals(y + 4);
    p.end();
}

void BM_ZensenTable250PagesToPdf(benchmark::State& state) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("hensa");
    const std::string printer = reports::core::choosePdfPrinter();
    const std::string templates = RAVO_SOURCE_DIR "/templates";
    double buildTotal = 0, fillTotal = 0;
    report_bench::LayerAgainstDirect times;
    for (auto _ : state) {
        auto t0 = Clock::now();
        reports::core::buildZensenWorkTables(db, "A", kProject);
        auto tb = Clock::now();
        auto r = reports::core::fnc_Print_ZensenHensahyou(spreadsheet, db, kProject, reports::core::ModePdf, printer,
                                                          templates);
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        auto t1 = Clock::now();
        // The sheet filled alone, without printing (an output mode that ends with nothing).
        auto tf0 = Clock::now();
        reports::core::fnc_Print_ZensenHensahyou(spreadsheet, db, kProject, 9, "", templates);
        spreadsheet.quit();
        fillTotal += millisecondsBetween(tf0, Clock::now());
        auto td = Clock::now();
        writeDirect(files.direct);
        auto t2 = Clock::now();
        buildTotal += millisecondsBetween(t0, tb);
        times.layer += millisecondsBetween(t0, t1);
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

BENCHMARK(BM_ZensenTable250PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb")); }
