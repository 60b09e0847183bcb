// Printing a text field book of 100 pages to PDF: through the display program's page model
// (form-feed split, pages laid out as sheets, the one page renderer) beside drawing the same
// rows straight onto a QPdfWriter; and the form-feed split beside a plain read of the file.

#include "bookview/core/Pages.h"
#include "sheet/Render.h"
#include "vb/Sjis.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

constexpr int kPages = 100;

const std::string& bookFile() {
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string p = dir.path().toStdString() + "/book.txt";
        std::string bytes;
        for (int pg = 1; pg <= kPages; ++pg) {
            for (int r = 1; r <= 60; ++r)
                bytes += vb::toSjis("観測 " + std::to_string(pg) + "-" + std::to_string(r) + "  BM.12  12.3456  0.0012") + "\r\n";
            bytes += "\f\r\n";
        }
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }();
    return path;
}

std::string outFile() { return QDir::tempPath().toStdString() + "/bookview_bench.pdf"; }

void BM_SplitPages(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bookview::core::textPagesToPrint(bookFile(), kPages, 1, kPages));
}
BENCHMARK(BM_SplitPages)->Unit(benchmark::kMillisecond);

void BM_SplitPages_PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(bookFile(), std::ios::binary);
        std::vector<std::vector<std::string>> pages(1);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '\f') pages.emplace_back();
            else pages.back().push_back(vb::fromSjis(line));
        }
        benchmark::DoNotOptimize(pages);
    }
}
BENCHMARK(BM_SplitPages_PlainRead)->Unit(benchmark::kMillisecond);

void BM_PdfThroughPageModel(benchmark::State& state) {
    const auto pages = bookview::core::textPagesToPrint(bookFile(), kPages, 1, kPages);
    for (auto _ : state) {
        std::vector<bookview::core::ReportSheet> sheets;
        std::vector<sheet::Page> all;
        for (const auto& p : pages) sheets.push_back(bookview::core::layOut(bookview::core::textReport(80, p.rows)));
        for (const auto& s : sheets) all.push_back(s.page());
        sheet::writePdf(all, outFile());
    }
}
BENCHMARK(BM_PdfThroughPageModel)->Unit(benchmark::kMillisecond);

void BM_PdfDirectWriter(benchmark::State& state) {
    const auto pages = bookview::core::textPagesToPrint(bookFile(), kPages, 1, kPages);
    for (auto _ : state) {
        QPdfWriter w(QString::fromStdString(outFile()));
        w.setResolution(1200);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        p.scale(1200 / 96.0, 1200 / 96.0);
        QFont f(QStringLiteral("IPAGothic"));
        f.setPointSizeF(12 * 96.0 / 72.0 * 72.0 / 96.0);
        p.setFont(f);
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i) w.newPage();
            for (int r = 0; r < 60; ++r)
                p.drawText(QPointF(80, 120 + 16 * r + 12), QString::fromStdString(pages[i].rows[static_cast<size_t>(r)]));
        }
    }
}
BENCHMARK(BM_PdfDirectWriter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
