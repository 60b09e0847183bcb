// The variation-correction computation table of one route of 12,000 benchmark rows (400
// pages): building the work rows, filling the sheet through the spreadsheet stand-in and
// writing the PDF through the page renderer, beside the most direct way of writing the same
// pages (the source rows read with SQLite's C API and the same texts and rules drawn with
// QPdfWriter at fixed places).
//   build_ms   time of the work-row build per iteration (part of layer_ms)
//   fill_ms    time of filling the sheet without printing, measured apart
//   layer_ms   time of the build and the report output per iteration
//   direct_ms  time of the direct writer per iteration
//   ratio      layer / direct over all iterations

#include "reports/core/HendHoseiHyou.h"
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
            if (inHundred == 10) mark = "P" + std::to_string(i / 100) + "F";
            if (inHundred == 12) mark = "P" + std::to_string(i / 100) + "B";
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

// The same 400 pages drawn directly: source rows read with SQLite, texts and rules at fixed
// places (no display-number lookup and no pair means: the direct way only writes out).
void writeDirect(const std::string& file) {
    report_bench::DirectRows rows(jobDatabase(),
                                  "SELECT 標石番号, 新観測年月日, 新観測比高, 旧測年月日, 旧観測比高, 比高差, 新_旧経過日数, "
                                  "日毎比高変化, 基準_新経過日数, 変動補正量, 変動補正結果, 新設点用平均_新観測年月日, "
                                  "新設点用新観測比高, 新設点用旧測年月日, 新設点用旧観測比高, 新設点用比高差, "
                                  "新設点用新_旧経過日数, 新設点用日毎比高変化, 新設点用基準_新経過日数, 新設点用変動補正量 "
                                  "FROM KansokuSeikaDataHend WHERE JobId = 'A' AND 事業番号 = ? AND 路線番号 = ? ORDER BY SaveOrder",
                                  {kProject, kRoute});
    report_bench::DirectPdf out(file, 9);
    QPainter& p = out.painter;
    const QFont& f = out.font;
    QFont title = f;
    title.setPointSizeF(out.sized(14));
    title.setBold(true);
    const QString heads[11] = {QStringLiteral("水準点番号"), QStringLiteral("新観測年月日"), QStringLiteral("新観測比高"),
                               QStringLiteral("旧観測年月日"), QStringLiteral("旧観測比高"), QStringLiteral("比高差"),
                               QStringLiteral("経過日数"), QStringLiteral("比高変化"), QStringLiteral("経過日数"),
                               QStringLiteral("補正量"), QStringLiteral("補正後比高")};
    const double x[11] = {36, 90, 140, 185, 235, 280, 320, 355, 400, 435, 480};
    int n = 0;
    auto text = [&](int col) { return rows.text(col); };
    while (rows.next()) {
        const int pos = n % 30;
        if (pos == 0) {
            if (n > 0) out.writer.newPage();
            p.setFont(title);
            p.drawText(QPointF(240, 50), QStringLiteral("変動補正計算表"));
            p.setFont(f);
            p.drawText(QPointF(36, 75), QStringLiteral("事業番号  4151015"));
            p.drawText(QPointF(36, 93), QStringLiteral("路線番号  234567"));
            p.drawRect(QRectF(36, 110, 523, 704));
            for (int c = 0; c < 11; ++c) {
                p.drawText(QPointF(x[c] + 2, 130), heads[c]);
                if (c > 0) p.drawLine(QPointF(x[c], 110), QPointF(x[c], 814));
            }
            p.drawText(QPointF(482, 150), QStringLiteral("2023/04/01"));
        }
        const double y = 154 + pos * 22;
        p.drawText(QPointF(x[0] + 2, y), text(0));
        for (int c = 1; c < 10; ++c) p.drawText(QPointF(x[c] + 2, y), text(10 + c));
        for (int c = 1; c < 11; ++c) p.drawText(QPointF(x[c] + 2, y + 11), text(c));
        p.drawLine(QPointF(36, y + 13), QPointF(559, y + 13));
        ++n;
    }
    p.end();
}

void BM_HendTable400PagesToPdf(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("hend");
    const std::string printer = reports::core::choosePdfPrinter();
    double buildTotal = 0, fillTotal = 0;
    report_bench::LayerAgainstDirect times;
    for (auto _ : state) {
        auto t0 = Clock::now();
        reports::core::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, kRoute);
        auto tb = Clock::now();
        auto r = reports::core::fnc_PrintHendHoseichiHyou(db, reports::core::ModePdf, printer, kProject, kRoute,
                                                          "###0.0000", RAVO_SOURCE_DIR "/templates");
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        auto t1 = Clock::now();
        // The sheet filled alone, without printing (an output mode that ends with nothing).
        auto tf0 = Clock::now();
        reports::core::fnc_PrintHendHoseichiHyou(db, 9, "", kProject, kRoute, "###0.0000", RAVO_SOURCE_DIR "/templates");
        reports::core::ExcelApp.reset();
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
    db.Close();
}

BENCHMARK(BM_HendTable400PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb")); }
