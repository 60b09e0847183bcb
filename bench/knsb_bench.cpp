// The variation calculation book of 1,000 benchmarks with its variation diagram and elevation
// profile: building the work rows and the diagram points, filling the book sheet and the
// diagram sheet (two line charts for every 50 points) and writing both PDFs through the page
// renderer, beside the most direct way of writing the same pages (the book rows read with
// SQLite's C API, the book's texts and rules and the diagram's lines drawn with QPdfWriter at
// fixed places).
//   build_ms   time of the two builds per iteration (part of layer_ms)
//   layer_ms   time of the builds and both outputs per iteration
//   direct_ms  time of the direct writer per iteration
//   ratio      layer / direct over all iterations

#include "reports/core/HendKnsb.h"
#include "ReportBench.h"

#include <QPolygonF>

#include <string>
#include <vector>

namespace {

constexpr int kRows = 1000;
using report_bench::Clock;
using report_bench::millisecondsBetween;
namespace rc = reports::core;

std::string tempPath(const std::string& name) { return report_bench::tempPath("knsb", name); }

// One observed book: ordinary rows, a route end (its marker two rows on) in every 100 rows,
// display numbers for every benchmark.
const std::string& jobDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("job.mdb"), [](dao::Database& db) {
        for (int i = 1; i <= kRows; ++i) {
            const std::string n = std::to_string(i);
            db.Execute("INSERT INTO HendokansokuboData (JobId, SaveOrder, 事業番号, 路線番号, 変動観測簿No, 都道府県, "
                       "郡市町, 水準点番号, 今回観測成果, 前回観測成果, 今回中数, 前回中数, 変動量, 備考1, 備考2, "
                       "今回観測日付, 前回観測日付, RosenEndFlg) VALUES ('A', ?, '1 4151015', ?, '01', '埼玉県', ?, ?, "
                       "?, ?, '0.1234', '0.1240', ?, '', '', '2024/05/01', '2019/05/01', ?)",
                       dao::Params{i, "R-" + std::to_string(100 + i / 200), "市" + std::to_string(i / 7), "BM" + n,
                                   std::to_string(10 + i % 50) + ".1234", std::to_string(10 + i % 50) + ".1300",
                                   "-" + std::to_string(i % 9) + ".6",
                                   i % 100 == 52 ? vb::Variant("-3") : vb::Null});
            db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                       dao::Params{"BM" + n, "交" + n});
        }
    });
    return path;
}

// The same pages drawn directly: the book (30 entries a page, two lines each) and the
// diagram (50 benchmarks a page, the variation and the height as polylines).
void writeDirect(const std::string& file) {
    report_bench::DirectRows rows(jobDatabase(),
                                  "SELECT HyousekiNo.標石番号Dum, 今回観測成果, 前回観測成果, 変動量, 都道府県, 郡市町, "
                                  "今回中数, 前回中数 FROM HendokansokuboData LEFT JOIN HyousekiNo ON "
                                  "HendokansokuboData.水準点番号 = HyousekiNo.標石番号 AND "
                                  "HendokansokuboData.JobId = HyousekiNo.JobId WHERE HendokansokuboData.JobId = 'A' "
                                  "AND 変動観測簿No = ? ORDER BY SaveOrder",
                                  {"01"});
    report_bench::DirectPdf out(file, 8);
    QPainter& p = out.painter;
    struct Point {
        QString label;
        double height, change;
    };
    std::vector<Point> points;
    int n = 0;
    const double x[8] = {36, 90, 150, 200, 260, 320, 380, 430};
    while (rows.next()) {
        const int pos = n % 30;
        if (pos == 0) {
            if (n > 0) out.writer.newPage();
            p.drawText(QPointF(180, 50), QStringLiteral("地盤沈下調査水準測量成果表（変動計算簿）"));
            p.drawText(QPointF(36, 75), QStringLiteral("事業番号  4151015"));
            p.drawRect(QRectF(36, 110, 523, 704));
            for (int c = 1; c < 8; ++c) p.drawLine(QPointF(x[c], 110), QPointF(x[c], 814));
        }
        const double y = 150 + pos * 22;
        p.drawText(QPointF(x[3] + 2, y), rows.text(0));
        p.drawText(QPointF(x[4] + 2, y), rows.text(1));
        p.drawText(QPointF(x[5] + 2, y), rows.text(2));
        p.drawText(QPointF(x[6] + 2, y), rows.text(3));
        p.drawText(QPointF(x[0] + 2, y + 11), rows.text(4));
        p.drawText(QPointF(x[1] + 2, y + 11), rows.text(5));
        p.drawText(QPointF(x[4] + 2, y + 11), rows.text(6));
        p.drawText(QPointF(x[5] + 2, y + 11), rows.text(7));
        p.drawLine(QPointF(36, y + 13), QPointF(559, y + 13));
        points.push_back({rows.text(0), rows.text(1).toDouble(), rows.text(3).toDouble()});
        ++n;
    }
    for (std::size_t first = 0; first < points.size(); first += 50) {
        out.writer.newPage();
        p.drawText(QPointF(20, 20), QStringLiteral("自 埼玉県　　　至 埼玉県"));
        QPolygonF change, height;
        for (std::size_t i = first; i < std::min(points.size(), first + 50); ++i) {
            const double px = 60 + 10 * static_cast<double>(i - first);
            p.save();
            p.translate(px, 40);
            p.rotate(90);
            p.drawText(QPointF(0, 0), points[i].label);
            p.restore();
            change << QPointF(px, 300 - points[i].change * 3);
            height << QPointF(px, 700 - points[i].height);
            p.drawText(QPointF(px, 290 - points[i].change * 3), QString::number(points[i].change));
        }
        for (int g = 0; g <= 7; ++g) p.drawLine(QPointF(55, 200 + g * 30), QPointF(560, 200 + g * 30));
        p.drawPolyline(change);
        p.drawPolyline(height);
    }
    p.end();
}

void BM_VariationBook1000PointsWithDiagramToPdf(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("knsb");
    const std::string printer = rc::choosePdfPrinter();
    double buildTotal = 0;
    report_bench::LayerAgainstDirect times;
    for (auto _ : state) {
        auto t0 = Clock::now();
        rc::buildKnsbWorkRows(db, rc::KnsbKind::Observed, "A", "01", 0, "###0.0000");
        rc::buildKnsbGraph(db, rc::KnsbKind::Observed, "A", "01", 0, "###0.0000");
        auto tb = Clock::now();
        auto r = rc::fnc_Print_HendKnsb(db, rc::KnsbKind::Observed, rc::ModePdf, printer, 0, RAVO_SOURCE_DIR "/templates");
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        rc::KnsbDiagramRequest rq;
        rq.jobId = "A";
        rq.bookNo = "01";
        rq.programFolder = RAVO_SOURCE_DIR "/templates";
        rq.hendoMin = "-40";
        rq.hyokoMin = "0";
        rq.heightFormat = "###0.0000";
        rq.mode = rc::ModePdf;
        rq.printerText = printer;
        r = rc::fnc_Print_Hendouzu2(db, rq);
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        auto t1 = Clock::now();
        writeDirect(files.direct);
        auto t2 = Clock::now();
        buildTotal += millisecondsBetween(t0, tb);
        times.layer += millisecondsBetween(t0, t1);
        times.direct += millisecondsBetween(t1, t2);
    }
    state.counters["build_ms"] = buildTotal / static_cast<double>(state.iterations());
    times.report(state);
    db.Close();
}

BENCHMARK(BM_VariationBook1000PointsWithDiagramToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb")); }
