// Printing a text field book of 100 pages to PDF: through the display program's page model
// (form-feed split, pages laid out as sheets, the one page renderer) beside drawing the same
// rows straight onto a QPdfWriter; and the form-feed split beside a plain read of the file
// into the same pages (checked once, untimed), both in each iteration (see sideBySide).

#include "SideBySide.h"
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

#include <chrono>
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

// The pages as a plain read makes them: lines to the form feeds with their CR taken off,
// decoded, each page that has lines padded to its 60 rows.
std::vector<bookview::core::PrintedPage> plainReadPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<bookview::core::PrintedPage> pages;
    std::vector<std::string> rows;
    rows.reserve(bookview::core::kTextRows);
    int number = 1;
    auto endPage = [&] {
        if (!rows.empty()) {
            rows.resize(bookview::core::kTextRows);
            pages.push_back({number, std::move(rows)});
            rows = {};
            rows.reserve(bookview::core::kTextRows);
        }
        ++number;
    };
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '\f') endPage();
        else if (rows.size() < static_cast<size_t>(bookview::core::kTextRows)) rows.push_back(vb::fromSjis(line));
    }
    endPage();
    return pages;
}

bool samePages(const std::vector<bookview::core::PrintedPage>& a, const std::vector<bookview::core::PrintedPage>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].number != b[i].number || a[i].rows != b[i].rows) return false;
    return true;
}

void BM_SplitPages(benchmark::State& state) {
    if (!samePages(plainReadPages(bookFile()), bookview::core::textPagesToPrint(bookFile(), kPages, 1, kPages))) {
        state.SkipWithError("the plain read does not give the pages of the split");
        return;
    }
    bench::sideBySide(
        state, [] { benchmark::DoNotOptimize(bookview::core::textPagesToPrint(bookFile(), kPages, 1, kPages)); },
        [] { benchmark::DoNotOptimize(plainReadPages(bookFile())); });
}
BENCHMARK(BM_SplitPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A PDF takes about a tenth of a second: each way runs for some seconds a repetition, so that
// a short burst of load from elsewhere moves neither much.
constexpr double kPdfMinSeconds = 2.0;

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
BENCHMARK(BM_PdfThroughPageModel)->Unit(benchmark::kMillisecond)->MinTime(kPdfMinSeconds);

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
BENCHMARK(BM_PdfDirectWriter)->Unit(benchmark::kMillisecond)->MinTime(kPdfMinSeconds);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
