// The field-book cover of a project of 20,000 sections on 60 routes: the route list read and
// the cover filled through the spreadsheet stand-in and written as PDF through the page
// renderer, beside the most direct way of writing the same page (the distinct routes read
// with SQLite's C API and the same texts drawn with QPdfWriter at fixed places).
//   layer_ms   time of the report output per iteration
//   direct_ms  time of the direct writer per iteration
//   ratio      layer / direct over all iterations

#include "reports/core/CoverSheet.h"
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

constexpr int kSections = 20000;
constexpr int kRoutes = 60;
const char* const kProject = "1 4151015";
using Clock = std::chrono::steady_clock;

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("ravo_coverbench_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = tempPath("job.mdb");
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        dao::Transaction tx;
        db.Execute("INSERT INTO wShuboHyousi VALUES ('A', ?, '房総', '一等', 'テスト測量株式会社', '', '令和５年度', "
                   "'2023/04/01', '2023/09/30')",
                   dao::Params{kProject});
        for (int i = 1; i <= kSections; ++i)
            db.Execute("INSERT INTO EditData (JobId, 鎖部No, 事業番号, 路線番号, 自水準点, 至水準点, 観測日, GroupCount) "
                       "VALUES ('A', ?, ?, ?, ?, ?, '2023/05/01', ?)",
                       dao::Params{"0001-" + std::to_string(100 + i % 900), kProject,
                                   "01" + std::to_string(100000 + i % kRoutes), "BM" + std::to_string(i),
                                   "BM" + std::to_string(i + 1), i});
        tx.commit();
        db.Close();
        return p;
    }();
    return path;
}

// The same page drawn directly: the distinct routes read with SQLite, the texts at fixed places.
void writeDirect(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(jobDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT DISTINCT 路線番号 FROM EditData WHERE JobId = 'A' AND 事業番号 = ? "
                       "AND 路線番号 IS NOT NULL AND 路線番号 <> '' ORDER BY 路線番号",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kProject, -1, SQLITE_STATIC);
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p(&writer);
    p.scale(1200 / 72.0, 1200 / 72.0);
    QFont f(QStringLiteral("IPAMincho"));
    f.setPointSizeF(11 * 72.0 / writer.logicalDpiY());
    p.setFont(f);
    p.drawText(QPointF(60, 60), QStringLiteral("令和５年度"));
    p.drawText(QPointF(150, 90), QStringLiteral("観測期間 自　令和5年04月01日"));
    p.drawText(QPointF(150, 110), QStringLiteral("至　令和5年09月30日"));
    p.drawText(QPointF(320, 150), QStringLiteral("房総　　地区"));
    p.drawText(QPointF(230, 185), QStringLiteral("（一等水準測量）"));
    p.drawText(QPointF(200, 230), QStringLiteral("観　測　手　簿"));
    p.drawRect(QRectF(60, 260, 470, 330));
    p.drawText(QPointF(45, 620), QStringLiteral("テスト測量株式会社"));
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString route = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        p.drawText(QPointF(150 + (n % 3) * 88, 660 + (n / 3) * 14), QStringLiteral("（") + route.mid(2) + ")");
        ++n;
    }
    p.end();
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_CoverOfTwentyThousandSectionsToPdf(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const std::string pdf = tempPath("layer.pdf"), direct = tempPath("direct.pdf");
    sheet::setPdfFileQuestion([&](const std::string&) { return std::optional<std::string>(pdf); });
    reports::core::SheetOutputContext ctx;
    ctx.jobId = "A";
    ctx.programFolder = RAVO_SOURCE_DIR "/templates";
    ctx.jobFolder = tempPath("nojob/");
    ctx.mode = reports::core::ModePdf;
    ctx.printerText = reports::core::choosePdfPrinter();
    double layerTotal = 0, directTotal = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto r = reports::core::coverSheetOutput(db, 0, kProject, ctx);
        if (!r.ok()) state.SkipWithError(r.message.c_str());
        auto t1 = Clock::now();
        writeDirect(direct);
        auto t2 = Clock::now();
        layerTotal += std::chrono::duration<double, std::milli>(t1 - t0).count();
        directTotal += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = layerTotal / n;
    state.counters["direct_ms"] = directTotal / n;
    state.counters["ratio"] = directTotal > 0 ? layerTotal / directTotal : 0;
    db.Close();
    sheet::setPdfFileQuestion(nullptr);
    std::filesystem::remove(pdf);
    std::filesystem::remove(direct);
}

BENCHMARK(BM_CoverOfTwentyThousandSectionsToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(tempPath("job.mdb") + s);
    return 0;
}
