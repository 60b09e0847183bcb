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
#include "schema/Schema.h"
#include "sheet/Sheet.h"

#include "dao/Dao.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 12000;
const char* const kProject = "1 4151015";
const char* const kRoute = "01234567";
using Clock = std::chrono::steady_clock;

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("ravo_hendbench_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// One route: ordinary rows, every 50th row a new point, and a pair ("F", mean, "B", mean)
// in every 100 rows.
const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = tempPath("job.mdb");
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        dao::Transaction tx;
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
        tx.commit();
        db.Close();
        return p;
    }();
    return path;
}

// The same 400 pages drawn directly: source rows read with SQLite, texts and rules at fixed
// places (no display-number lookup and no pair means: the direct way only writes out).
void writeDirect(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(jobDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 標石番号, 新観測年月日, 新観測比高, 旧測年月日, 旧観測比高, 比高差, 新_旧経過日数, "
                       "日毎比高変化, 基準_新経過日数, 変動補正量, 変動補正結果, 新設点用平均_新観測年月日, "
                       "新設点用新観測比高, 新設点用旧測年月日, 新設点用旧観測比高, 新設点用比高差, "
                       "新設点用新_旧経過日数, 新設点用日毎比高変化, 新設点用基準_新経過日数, 新設点用変動補正量 "
                       "FROM KansokuSeikaDataHend WHERE JobId = 'A' AND 事業番号 = ? AND 路線番号 = ? ORDER BY SaveOrder",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kProject, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, kRoute, -1, SQLITE_STATIC);
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p(&writer);
    p.scale(1200 / 72.0, 1200 / 72.0);
    QFont f(QStringLiteral("IPAMincho"));
    f.setPointSizeF(9 * 72.0 / writer.logicalDpiY());
    p.setFont(f);
    QFont title = f;
    title.setPointSizeF(14 * 72.0 / writer.logicalDpiY());
    title.setBold(true);
    const QString heads[11] = {QStringLiteral("水準点番号"), QStringLiteral("新観測年月日"), QStringLiteral("新観測比高"),
                               QStringLiteral("旧観測年月日"), QStringLiteral("旧観測比高"), QStringLiteral("比高差"),
                               QStringLiteral("経過日数"), QStringLiteral("比高変化"), QStringLiteral("経過日数"),
                               QStringLiteral("補正量"), QStringLiteral("補正後比高")};
    const double x[11] = {36, 90, 140, 185, 235, 280, 320, 355, 400, 435, 480};
    int n = 0;
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(st, col);
        return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int pos = n % 30;
        if (pos == 0) {
            if (n > 0) writer.newPage();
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
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_HendTable400PagesToPdf(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const std::string pdf = tempPath("layer.pdf"), direct = tempPath("direct.pdf");
    sheet::setPdfFileQuestion([&](const std::string&) { return std::optional<std::string>(pdf); });
    const std::string printer = reports::core::choosePdfPrinter();
    double buildTotal = 0, fillTotal = 0, layerTotal = 0, directTotal = 0;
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
        fillTotal += std::chrono::duration<double, std::milli>(Clock::now() - tf0).count();
        auto td = Clock::now();
        writeDirect(direct);
        auto t2 = Clock::now();
        buildTotal += std::chrono::duration<double, std::milli>(tb - t0).count();
        layerTotal += std::chrono::duration<double, std::milli>(t1 - t0).count();
        directTotal += std::chrono::duration<double, std::milli>(t2 - td).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = buildTotal / n;
    state.counters["fill_ms"] = fillTotal / n;
    state.counters["layer_ms"] = layerTotal / n;
    state.counters["direct_ms"] = directTotal / n;
    state.counters["ratio"] = directTotal > 0 ? layerTotal / directTotal : 0;
    state.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(pdf)) / 1024.0;
    db.Close();
    sheet::setPdfFileQuestion(nullptr);
    std::filesystem::remove(pdf);
    std::filesystem::remove(direct);
}

BENCHMARK(BM_HendTable400PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::string job = tempPath("job.mdb");
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(job + s);
    return 0;
}
