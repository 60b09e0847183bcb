// The variation calculation book of 1,000 benchmarks with its variation diagram and elevation
// profile: building the work rows and the diagram points, filling the book sheet and the
// diagram sheet (two line charts for every 50 points) and writing both PDFs through the page
// renderer, beside the most direct way of writing the same pages (the book rows read with
// SQLite's C API, the book's texts and rules and the diagram's lines drawn with QPdfWriter at
// fixed places).
// Where the report's extra time goes (perf record): the two work-table builds (build_ms),
// filling the book and diagram sheets cell by cell with their styles, and laying out each
// distinct text once; drawing and writing the pages cost about what the direct way's do.
//   build_ms   time of the two builds per iteration (part of layer_ms)
//   layer_ms   time of the builds and both outputs, median of the iterations
//   direct_ms  time of the direct writer, median of the iterations
//   ratio      layer_ms / direct_ms
//   layer_cpu_ms, direct_cpu_ms, cpu_ratio  the same in processor time of the thread (what
//              each way costs, apart from waiting for a processor on a loaded machine)
// Each repetition runs 9 iterations, the two ways taking turns at going first, and takes
// their medians: with 2 iterations a repetition, one iteration held up by load from elsewhere
// decided the run (single runs swung from 1.06 to 2.36).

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

// The same pages drawn directly, into two documents as the program writes them: the book (33
// entries a page, two lines each, under its heading of captions, dates and units) and the
// diagram (50 benchmarks a landscape page: the table of numbers and prefectures written one
// character below the other, each column's town across, its rules; the variation with its
// gridlines, axis labels, markers and turned values; the height profile with its gridlines
// and axis labels).
void writeDirect(const std::string& file, const std::string& diagramFile) {
    report_bench::DirectRows rows(jobDatabase(),
                                  "SELECT HyousekiNo.標石番号Dum, 今回観測成果, 前回観測成果, 変動量, 都道府県, 郡市町, "
                                  "今回中数, 前回中数 FROM HendokansokuboData LEFT JOIN HyousekiNo ON "
                                  "HendokansokuboData.水準点番号 = HyousekiNo.標石番号 AND "
                                  "HendokansokuboData.JobId = HyousekiNo.JobId WHERE HendokansokuboData.JobId = 'A' "
                                  "AND 変動観測簿No = ? ORDER BY SaveOrder",
                                  {"01"});
    report_bench::DirectPdf out(file, 8);
    QPainter& p = out.painter;
    const QPen rule(Qt::black, 0.5);
    p.setPen(rule);
    struct Point {
        QString label, prefecture, city;
        double height, change;
    };
    std::vector<Point> points;
    int n = 0;
    const double x[9] = {36, 90, 150, 200, 260, 320, 380, 430, 559};
    const QString captions[] = {QStringLiteral("都道府県"), QStringLiteral("（下段）"), QStringLiteral("郡市町"),
                                QStringLiteral("（下段）"), QStringLiteral("路線番号"), QStringLiteral("水準点番号"),
                                QStringLiteral("今回観測"), QStringLiteral("前回観測"), QStringLiteral("変動量"),
                                QStringLiteral("（I－II）"), QStringLiteral("備考"), QStringLiteral("2024/05/01"),
                                QStringLiteral("2019/05/01"), QStringLiteral("観測値(I) m"),
                                QStringLiteral("前成果(II) m"), QStringLiteral("(mm)"), QStringLiteral("上段/下段")};
    while (rows.next()) {
        const int pos = n % 33;
        if (pos == 0) {
            if (n > 0) out.writer.newPage();
            p.drawText(QPointF(180, 50), QStringLiteral("地盤沈下調査水準測量成果表（変動計算簿）"));
            p.drawText(QPointF(36, 75), QStringLiteral("事業番号  4151015"));
            for (int c = 0; c < 17; ++c) p.drawText(QPointF(x[c % 8] + 2, 92 + 6 * (c / 8)), captions[c]);
            p.drawRect(QRectF(36, 82, 523, 730));
            p.drawLine(QPointF(36, 110), QPointF(559, 110));
            for (int c = 1; c < 8; ++c) p.drawLine(QPointF(x[c], 82), QPointF(x[c], 812));
        }
        const double y = 122 + pos * 21.5;
        if (n % 200 == 0) p.drawText(QPointF(x[2] + 2, y), QStringLiteral("( 000001 )"));
        p.drawText(QPointF(x[3] + 2, y), rows.text(0));
        p.drawText(QPointF(x[4] + 2, y), rows.text(1));
        p.drawText(QPointF(x[5] + 2, y), rows.text(2));
        p.drawText(QPointF(x[6] + 2, y), rows.text(3));
        p.drawText(QPointF(x[0] + 2, y + 11), rows.text(4));
        p.drawText(QPointF(x[1] + 2, y + 11), rows.text(5));
        p.drawText(QPointF(x[4] + 2, y + 11), rows.text(6));
        p.drawText(QPointF(x[5] + 2, y + 11), rows.text(7));
        p.drawLine(QPointF(36, y + 13), QPointF(559, y + 13));
        points.push_back({rows.text(0), rows.text(4), rows.text(5), rows.text(1).toDouble(), rows.text(3).toDouble()});
        ++n;
    }
    // A text written one character below the other from (x, y) down.
    auto stacked = [](QPainter& on, double at, double y, const QString& t) {
        for (int i = 0; i < t.size(); ++i) on.drawText(QPointF(at, y + 9 * i), t.mid(i, 1));
    };
    p.end();
    // The diagram: a document of its own, as the program writes it.
    report_bench::DirectPdf diagram(diagramFile, 8, QPageLayout::Landscape);
    QPainter& q = diagram.painter;
    const QPen axis(Qt::black, 1.25);
    QFont gothic(QStringLiteral("IPAGothic"));
    gothic.setPointSizeF(diagram.sized(9));
    q.setPen(rule);
    for (std::size_t first = 0; first < points.size(); first += 50) {
        if (first > 0) diagram.writer.newPage();
        QPainter& p = q;
        p.setFont(diagram.font);
        p.drawText(QPointF(20, 20), QStringLiteral("自 埼玉県市0　　　至 埼玉県市142"));
        const std::size_t count = std::min<std::size_t>(50, points.size() - first);
        const double left = 80, slot = 12.5, right = left + slot * static_cast<double>(count);
        // The table: captions, numbers, places (one text a place), the rules.
        p.drawText(QPointF(22, 60), QStringLiteral("水準点番号"));
        p.drawText(QPointF(22, 112), QStringLiteral("所在地"));
        p.drawText(QPointF(22, 136), QStringLiteral("今回"));
        p.drawText(QPointF(22, 148), QStringLiteral("前回"));
        for (std::size_t i = first; i < first + count; ++i) {
            const double cx = left + slot * static_cast<double>(i - first);
            stacked(p, cx + 3, 45, points[i].label);
            p.drawText(QPointF(cx + 1, 92), points[i].city);
            stacked(p, cx + 3, 101, points[i].prefecture);
            p.drawLine(QPointF(cx, 32), QPointF(cx, 152));
        }
        p.drawRect(QRectF(20, 32, right - 20, 120));
        for (double y : {85.0, 130.0, 141.0}) p.drawLine(QPointF(20, y), QPointF(right, y));
        // The variation: gridlines, axis and labels, the line, its markers and values turned.
        p.setFont(gothic);
        p.drawText(QPointF(20, 158), QStringLiteral("変動量(mm)"));
        QPolygonF change, height;
        for (std::size_t i = first; i < first + count; ++i) {
            const double px = left + slot * (static_cast<double>(i - first) + 0.5);
            change << QPointF(px, 300 - points[i].change * 3);
            height << QPointF(px, 550 - (points[i].height - 0) * 0.75);
        }
        // A value axis: gridlines from `top` every `step` points with their labels, then the
        // axis line and the series line in the axis pen.
        auto valueAxis = [&](double top, int lines, double step, int from, int by, const QPolygonF& series) {
            for (int g = 0; g < lines; ++g) {
                const double y = top + g * step;
                p.drawLine(QPointF(left, y), QPointF(right, y));
                p.drawText(QPointF(left - 22, y + 3), QString::number(from - by * g));
            }
            p.setPen(axis);
            p.drawLine(QPointF(left, top), QPointF(left, top + step * (lines - 1)));
            p.drawPolyline(series);
        };
        valueAxis(170, 8, 30, 30, 10, change);
        p.setBrush(Qt::black);
        for (const QPointF& pt : change) p.drawEllipse(pt, 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(rule);
        for (std::size_t i = first; i < first + count; ++i) {
            const QPointF& pt = change[static_cast<int>(i - first)];
            p.save();
            p.translate(pt.x(), pt.y() - 4);
            p.rotate(90);
            p.drawText(QPointF(0, 0), QString::number(points[i].change));
            p.restore();
        }
        // The height profile: gridlines, axis and labels, the line, its caption.
        p.drawText(QPointF(20, 398), QStringLiteral("標高(m)"));
        valueAxis(400, 5, 37.5, 200, 50, height);
        p.setPen(rule);
        p.setFont(diagram.font);
        p.drawText(QPointF(90, 432), QStringLiteral("標高断面図"));
    }
    q.end();
}

void BM_VariationBook1000PointsWithDiagramToPdf(benchmark::State& state) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("knsb");
    const std::string diagramFile = tempPath("direct_diagram.pdf");
    const std::string printer = rc::choosePdfPrinter();
    const auto build = [&] {
        rc::buildKnsbWorkRows(db, rc::KnsbKind::Observed, "A", "01", 0, "###0.0000");
        rc::buildKnsbGraph(db, rc::KnsbKind::Observed, "A", "01", 0, "###0.0000");
    };
    const auto output = [&] {
        auto r = rc::fnc_Print_HendKnsb(spreadsheet, db, rc::KnsbKind::Observed, rc::ModePdf, printer, 0,
                                        RAVO_SOURCE_DIR "/templates");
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
        r = rc::fnc_Print_Hendouzu2(spreadsheet, db, rq);
        if (!r.ok()) state.SkipWithError(r.message.c_str());
    };
    // Both ways once, untimed: what a process does once (loading the fonts, reading the
    // templates) is then paid by neither timed round, whichever way would have come first.
    build();
    output();
    writeDirect(files.direct, diagramFile);
    // The two ways take turns at going first; the counters are the medians of the
    // iterations, so one iteration held up by load from elsewhere decides nothing.
    double buildTotal = 0;
    report_bench::LayerAgainstDirect times;
    for (auto _ : state)
        times.timeInTurns(
            [&] {
                auto t0 = Clock::now();
                build();
                buildTotal += millisecondsBetween(t0, Clock::now());
                output();
            },
            [&] { writeDirect(files.direct, diagramFile); });
    state.counters["build_ms"] = buildTotal / static_cast<double>(state.iterations());
    times.report(state);
    if (qEnvironmentVariableIsEmpty("RAVO_BENCH_KEEP_PDF")) std::filesystem::remove(diagramFile);
    db.Close();
}

BENCHMARK(BM_VariationBook1000PointsWithDiagramToPdf)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) { return report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb")); }
