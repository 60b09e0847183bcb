// The ellipse-correction amount table of 4,000 sections (400 pages): building the work
// tables, filling the sheet through the spreadsheet stand-in and writing the PDF through the
// page renderer, beside the most direct way of writing the same pages (the rows read with
// SQLite's C API and the same texts and rules drawn with QPdfWriter at fixed places).
//   layer_ms   time of the report output per iteration
//   direct_ms  time of the direct writer per iteration
//   ratio      layer / direct over all iterations

#include "reports/core/DaenHoseichiHyou.h"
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

constexpr int kSections = 4000;
const char* const kProject = "1 4151015";
using Clock = std::chrono::steady_clock;

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("ravo_rptbench_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = tempPath("job.mdb");
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        dao::Transaction tx;
        for (int i = 1; i <= kSections; ++i) {
            const std::string n = std::to_string(i);
            db.Execute("INSERT INTO DaenHoseiChiHyouData (JobId, SaveOrder, 事業番号, 路線番号, 自首末地, 至首末地, "
                       "自水準点番号, 至水準点番号, B1, B2, B1_B2, B1plusB2, H, k, CalK, DataKubun) "
                       "VALUES ('A', ?, ?, ?, ?, ?, ?, ?, '36°10', '36°20', '-0°10', '72°30.0', ?, ?, '-0.25', '0')",
                       dao::Params{i % 50 + 1, kProject, "0100" + std::to_string(1000 + i / 50), "地点" + n,
                                   "地点" + n + "の先", "BM" + n, "BM" + std::to_string(i + 1),
                                   std::to_string(10 + i % 90) + ".25", "-" + n + ".5"});
        }
        tx.commit();
        db.Close();
        return p;
    }();
    return path;
}

// The same 400 pages drawn directly: rows read with SQLite, texts and rules at fixed places.
void writeDirect(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(jobDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 路線番号, 自首末地, 至首末地, 自水準点番号, 至水準点番号, B1, B2, B1_B2, B1plusB2, H, CalK "
                       "FROM DaenHoseiChiHyouData WHERE JobId = 'A' AND 事業番号 = ? ORDER BY 路線番号, SaveOrder",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kProject, -1, SQLITE_STATIC);
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p(&writer);
    p.scale(1200 / 72.0, 1200 / 72.0);
    QFont f(QStringLiteral("IPAMincho"));
    f.setPointSizeF(10 * 72.0 / writer.logicalDpiY());
    p.setFont(f);
    QFont title = f;
    title.setPointSizeF(16 * 72.0 / writer.logicalDpiY());
    title.setBold(true);
    const QString captions[10] = {QStringLiteral("路線番号"), QStringLiteral("区　間"), QStringLiteral("首末地"),
                                  QStringLiteral("水準点番号"), QStringLiteral("φ１"), QStringLiteral("φ２"),
                                  QStringLiteral("φ１－φ２"), QStringLiteral("φ１＋φ２"), QStringLiteral("Ｈ（ｍ）"),
                                  QStringLiteral("補正量（mm）")};
    int n = 0;
    auto text = [&](int col) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col))); };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int pos = n % 10;
        if (pos == 0) {
            if (n > 0) writer.newPage();
            p.setFont(title);
            p.drawText(QPointF(250, 60), QStringLiteral("楕円補正量計算表"));
            p.setFont(f);
            p.drawText(QPointF(480, 45), QStringLiteral("Page:     %1").arg(n / 10 + 1));
            p.drawText(QPointF(60, 90), QStringLiteral("事業番号   4151015"));
        }
        // The same texts as the table: captions, the two column heads and the eleven values,
        // inside a frame with a rule under every line.
        const double x = pos < 5 ? 70 : 300, y = 120 + (pos % 5) * 137.5;
        p.drawRect(QRectF(x, y - 12, 225, 137.5));
        for (int c = 0; c < 10; ++c) {
            p.drawLine(QPointF(x, y + c * 12.5 + 2), QPointF(x + 225, y + c * 12.5 + 2));
            p.drawText(QPointF(x + 3, y + c * 12.5), captions[c]);
        }
        p.drawText(QPointF(x + 100, y + 12.5), QStringLiteral("自"));
        p.drawText(QPointF(x + 180, y + 12.5), QStringLiteral("至"));
        const double valueRow[11] = {0, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9};
        const double valueX[11] = {90, 70, 150, 70, 150, 140, 140, 140, 140, 140, 140};
        for (int c = 0; c < 11; ++c) p.drawText(QPointF(x + valueX[c], y + valueRow[c] * 12.5), text(c));
        ++n;
    }
    p.end();
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_DaenTable400PagesToPdf(benchmark::State& state) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    const std::string pdf = tempPath("layer.pdf"), direct = tempPath("direct.pdf");
    sheet::setPdfFileQuestion([&](const std::string&) { return std::optional<std::string>(pdf); });
    const std::string printer = reports::core::choosePdfPrinter();
    double layerTotal = 0, directTotal = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        reports::core::CreateDaenHoseiChiHyouRpt(db, "A", kProject);
        reports::core::CreateDaneHoseiChiHyouCap(db);
        auto r = reports::core::fnc_PrintDaenHoseichiHyou(db, reports::core::ModePdf, printer, kProject,
                                                          RAVO_SOURCE_DIR "/templates");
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
    state.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(pdf)) / 1024.0;
    db.Close();
    sheet::setPdfFileQuestion(nullptr);
    std::filesystem::remove(pdf);
    std::filesystem::remove(direct);
}

BENCHMARK(BM_DaenTable400PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
