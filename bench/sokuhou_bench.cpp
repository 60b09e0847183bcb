// The preliminary report of 1,000 benchmarks (72 pages, each with the two variation charts of
// 1,000 points): the build chain, filling the sheet through the spreadsheet stand-in and
// writing the PDF through the page renderer, beside the most direct way of writing the same
// pages (the rows read with SQLite's C API; the same texts, rules and the two charts' axes,
// lines, markers and labels drawn with QPdfWriter at fixed places).
// Where the time goes (perf record on both ways): every page carries both charts of the
// whole route (2,000 markers, 1,000 values turned upright, the lines and 2,000 tick marks),
// so about half of either way is Qt's compression of those page streams (zlib deflate in
// QPdfEngine::writePage) and most of the rest drawing the markers (QPdfEngine::drawPath) and
// labels; the report draws the same as the direct way and takes about as long.
//   layer_ms   time of the report (chain and output) per iteration
//   direct_ms  time of the direct writer per iteration
//   ratio      layer / direct over all iterations

#include "reports/core/Sokuhou.h"
#include "ReportBench.h"

#include <QPolygonF>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kBenchmarks = 1000;
const char* const kProject = "1 4151015";
const char* const kRoute = "01020304";
using report_bench::Clock;
using report_bench::millisecondsBetween;

std::string tempPath(const std::string& name) { return report_bench::tempPath("sokuhou", name); }

const std::string& jobDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("job.mdb"), [](dao::Database& db) {
        db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 事業番号, 等級名, 地区名漢字) VALUES ('A', ?, '一等', '関東地区')",
                   dao::Params{kProject});
        db.Execute("INSERT INTO KansokuHead (JobId, 事業番号, 路線_分類番号, 路線番号, 速報No, 観測年, 観測前年) "
                   "VALUES ('A', ?, '0', ?, '1', '2023', '2018')",
                   dao::Params{kProject, kRoute});
        for (int k = 1; k <= kBenchmarks; ++k) {
            const std::string bm = "BM" + std::to_string(k);
            const double h = 100 + 50 * std::sin(k / 40.0);
            db.Execute("INSERT INTO KansokuData (JobId, SaveOrder, 事業番号, 路線_分類番号, 路線番号, 速報No, DataKubun, "
                       "標石番号, 観測年月日, 標高, 前回標高, 標高_前回標高, 距離, 累計, 移転量, 詳細使用標尺名_分類番号, "
                       "膨張係数, 膨張定数, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 補正値, 中数, "
                       "前回中数, I_II, 速報EndDataFlg) VALUES ('A', ?, ?, '0', ?, '1', '0', ?, '20230415', ?, ?, ?, "
                       "'100', ?, '0.000', ?, '0.55', '12.5', '+', '0.5123', '-', '0.5121', '+', 18, '0.1', '0.5122', "
                       "'0.5101', '0.2', ' ')",
                       dao::Params{k, kProject, kRoute, bm, std::to_string(h), std::to_string(h - 0.0021),
                                   std::to_string(std::fmod(k, 20.0) - 10), std::to_string(100 * k),
                                   k % 100 == 0 ? "2" : "1"});
            db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                       dao::Params{bm, "No." + std::to_string(k)});
            db.Execute("INSERT INTO SokuhouRenzokuHendouGraph (JobId, 事業番号, 路線番号, 速報No, 変動図Code, 標石番号, "
                       "標高, 中数_前回, XOrder) VALUES ('A', ?, ?, '1', 'C1', ?, ?, ?, ?)",
                       dao::Params{kProject, kRoute, bm, h, std::fmod(k, 20.0) - 10, k});
        }
    });
    return path;
}

// One chart drawn directly: frame, the two value axes with their ticks and labels, the two
// lines, markers and (single chart) the values turned upright, the category axis's tick marks
// and labels upward.
void drawChart(QPainter& p, const QRectF& area, const std::vector<QString>& labels, const std::vector<double>& heights,
               const std::vector<double>& changes, bool single, const QFont& font) {
    p.save();
    p.setFont(font);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(area);
    const QRectF plot = area.adjusted(30, single ? 25 : 8, -30, -40);
    p.setPen(QPen(Qt::black, 0.5));
    p.drawRect(plot);
    for (int i = 0; i <= 6; ++i) {
        const double y = plot.bottom() - plot.height() * i / 6;
        p.drawText(QPointF(plot.left() - 20, y + 3), QString::number(-30 + 10 * i));
        p.drawText(QPointF(plot.right() + 4, y + 3), QString::number(500 * i / 6));
    }
    const size_t n = labels.size();
    QPolygonF h, c;
    // Every 38th category label in the single chart (as many as fit side by side), every
    // third in the pair's chart; a tick mark between every two categories.
    const int spacing = single ? 38 : 3;
    for (size_t i = 0; i <= n; ++i) {
        const double x = plot.left() + plot.width() * i / n;
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
    }
    for (size_t i = 0; i < n; ++i) {
        const double x = plot.left() + plot.width() * (i + 0.5) / n;
        h << QPointF(x, plot.bottom() - plot.height() * heights[i] / 500);
        c << QPointF(x, plot.bottom() - plot.height() * (changes[i] + 30) / 60);
        if (i % spacing == 0) {
            p.save();
            p.translate(x, plot.bottom() + 38);
            p.rotate(-90);
            p.drawText(QPointF(0, 0), labels[i]);
            p.restore();
        }
    }
    p.setPen(QPen(Qt::darkBlue, 1.5));
    p.drawPolyline(h);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawPolyline(c);
    p.setBrush(Qt::black);
    for (const QPointF& pt : c) {
        p.drawEllipse(pt, 1.5, 1.5);
        if (single) {
            p.save();
            p.translate(pt.x(), pt.y() - 4);
            p.rotate(-90);
            p.drawText(QPointF(0, 0), QString::number(changes[static_cast<size_t>(&pt - &c[0])]));
            p.restore();
        }
    }
    p.restore();
}

// The same 72 pages drawn directly.
void writeDirect(const std::string& file) {
    struct Line {
        QString number, date, height, previous, change, rod;
    };
    std::vector<Line> lines;
    std::vector<QString> labels;
    std::vector<double> heights, changes;
    {
        report_bench::DirectRows rows(jobDatabase(),
                                      "SELECT k.標石番号, k.観測年月日, k.標高, k.前回標高, k.標高_前回標高, "
                                      "(SELECT 標石番号Dum FROM HyousekiNo h WHERE h.標石番号 = k.標石番号 AND h.JobId = 'A') "
                                      "FROM KansokuData k WHERE k.JobId = 'A' AND k.事業番号 = ? ORDER BY k.SaveOrder",
                                      {kProject});
        while (rows.next()) {
            lines.push_back({rows.text(5), rows.text(1).mid(2, 2) + "/" + rows.text(1).mid(4, 2) + "/" + rows.text(1).right(2),
                             QString::number(rows.text(2).toDouble(), 'f', 4),
                             QString::number(rows.text(3).toDouble(), 'f', 4), rows.text(4), QStringLiteral("0.55")});
            labels.push_back(rows.text(5).rightJustified(10));
            heights.push_back(rows.text(2).toDouble());
            changes.push_back(rows.text(4).toDouble());
        }
    }
    report_bench::DirectPdf out(file, 7);
    QPainter& p = out.painter;
    QFont small = out.font;
    small.setPointSizeF(out.sized(5));
    const QString captions[14] = {"水準点番号", "観測年月日", "累計距離", "往", "復", "温度", "補正数",
                                  "標高", "前回標高", "変動量", "往復差", "移転量", "膨張係数", "備考"};
    const size_t pages = (lines.size() + 13) / 14;
    for (size_t page = 0; page < pages; ++page) {
        if (page > 0) out.writer.newPage();
        p.setFont(out.font);
        p.drawText(QPointF(250, 40), QStringLiteral("一等水準測量　速報　速報No. 1"));
        p.drawText(QPointF(60, 60), QStringLiteral("地区名 関東地区   路線番号 020304   事業番号 4151015"));
        p.drawText(QPointF(60, 75), QStringLiteral("観測期間 2023年04月15日 ～2023年04月15日"));
        for (int c = 0; c < 14; ++c) p.drawText(QPointF(60 + c * 35, 110), captions[c]);
        for (size_t i = 0; i < 14 && page * 14 + i < lines.size(); ++i) {
            const Line& l = lines[page * 14 + i];
            const double y = 130 + i * 16.7;
            p.drawLine(QPointF(60, y + 10), QPointF(560, y + 10));
            p.drawText(QPointF(60, y), l.number);
            p.drawText(QPointF(100, y), l.date);
            p.drawText(QPointF(140, y + 8), QStringLiteral("100"));
            p.drawText(QPointF(180, y + 8), QStringLiteral("0.5123"));
            p.drawText(QPointF(215, y + 8), QStringLiteral("-0.5121"));
            p.drawText(QPointF(250, y + 8), QStringLiteral("18"));
            p.drawText(QPointF(280, y), l.height);
            p.drawText(QPointF(280, y + 8), QStringLiteral("0.5122"));
            p.drawText(QPointF(320, y), l.previous);
            p.drawText(QPointF(320, y + 8), QStringLiteral("0.5101"));
            p.drawText(QPointF(360, y), l.change);
            p.drawText(QPointF(390, y + 8), QStringLiteral("0.2"));
            p.drawText(QPointF(420, y), QStringLiteral("0.0000"));
        }
        drawChart(p, QRectF(56, 395, 316, 270), labels, heights, changes, true, small);
        drawChart(p, QRectF(56, 680, 508, 150), labels, heights, changes, false, small);
    }
    p.end();
}

void BM_SokuhouReport1000BenchmarksToPdf(benchmark::State& state) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const report_bench::PdfOutputs files("sokuhou");
    reports::core::SheetOutputContext ctx;
    ctx.jobId = "A";
    ctx.programFolder = RAVO_SOURCE_DIR "/templates";
    ctx.jobFolder = tempPath("nojob/");
    ctx.mode = reports::core::ModePdf;
    ctx.printerText = reports::core::choosePdfPrinter();
    reports::core::sub_SaveMemori(db, -30, 0);
    report_bench::LayerAgainstDirect times;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const reports::core::SokuhouChain chain =
            reports::core::fnc_CreateSokuhouTables(db, "A", "測量株式会社", kProject, kRoute, "1", "0");
        if (!chain.ok) state.SkipWithError(chain.message.c_str());
        reports::core::SokuhouPrintRequest rq;
        rq.run = chain.run;
        rq.pdf = true;
        const auto r = reports::core::fnc_PrintSokuhou(spreadsheet, db, rq, ctx);
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        auto t1 = Clock::now();
        writeDirect(files.direct);
        auto t2 = Clock::now();
        times.layer += millisecondsBetween(t0, t1);
        times.direct += millisecondsBetween(t1, t2);
    }
    times.report(state);
    state.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(files.pdf)) / 1024.0;
    state.counters["direct_kB"] = static_cast<double>(std::filesystem::file_size(files.direct)) / 1024.0;
    db.Close();
}

BENCHMARK(BM_SokuhouReport1000BenchmarksToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return report_bench::runReportBenchmarks(argc, argv, tempPath("job.mdb")); }
