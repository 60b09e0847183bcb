// Printing a text field book of 100 pages to PDF: through the display program's page model
// (form-feed split, pages laid out as sheets, the one page renderer) beside the most direct
// way of the same work (a plain read of the file into the same pages, their rows drawn
// straight onto a QPdfWriter at the rows' places in the same font); and the form-feed split
// beside the plain read alone (checked once, untimed), both in each iteration (see
// sideBySide).
// Each iteration prints a book of its own (written untimed before it), as an operator prints
// a book once: timing repeats of one book let the program's way draw every line from the
// texts it laid out the time before, which the direct way does not keep (the pair read 0.58).
// Once, untimed, the direct PDF must hold the texts of the program's, page by page.

#include "SideBySide.h"
#include "bookview/core/Pages.h"
#include "sheet/Render.h"
#include "vb/Sjis.h"

#include <QDir>
#include <QFontMetricsF>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kPages = 100;

// The text of a book of kPages pages of 60 lines; `serial` makes every line a text of its own.
std::string bookBytes(int serial) {
    std::string bytes;
    for (int pg = 1; pg <= kPages; ++pg) {
        for (int r = 1; r <= 60; ++r)
            bytes += vb::toSjis("観測 " + std::to_string(serial) + "-" + std::to_string(pg) + "-" + std::to_string(r) +
                                "  BM.12  12.3456  0.0012") +
                     "\r\n";
        bytes += "\f\r\n";
    }
    return bytes;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

const std::string& bookFile() {
    static const std::string path = [] {
        const std::string p = folder().path().toStdString() + "/book.txt";
        std::ofstream(p, std::ios::binary) << bookBytes(0);
        return p;
    }();
    return path;
}

// The book printed by an iteration: written anew (untimed) with the iteration's serial.
const std::string& freshBook(int serial) {
    static const std::string path = folder().path().toStdString() + "/fresh.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bookBytes(serial);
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

std::string directFile() { return QDir::tempPath().toStdString() + "/bookview_bench_direct.pdf"; }

// The program's print of a book to PDF: its pages split from the file, laid out as sheets and
// written by the page renderer.
void programPdf(const std::string& book, const std::string& out) {
    const auto pages = bookview::core::textPagesToPrint(book, kPages, 1, kPages);
    std::vector<bookview::core::ReportSheet> sheets;
    std::vector<sheet::Page> all;
    sheets.reserve(pages.size());
    for (const auto& p : pages) sheets.push_back(bookview::core::layOut(bookview::core::textReport(80, p.rows)));
    for (const auto& s : sheets) all.push_back(s.page());
    sheet::writePdf(all, out);
}

// The pages drawn onto a QPdfWriter writing `file`.
void drawDirect(const std::vector<bookview::core::PrintedPage>& pages, const std::string& file) {
    QPdfWriter w(QString::fromStdString(file));
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p(&w);
    p.scale(1200 / 72.0, 1200 / 72.0);
    QFont f(QStringLiteral("IPAGothic"));
    f.setPointSizeF(12 * 72.0 / w.logicalDpiY());
    p.setFont(f);
    const double ascent = QFontMetricsF(f, &w).ascent();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i) w.newPage();
        for (int r = 0; r < bookview::core::kTextRows; ++r) {
            const std::string& row = pages[i].rows[static_cast<size_t>(r)];
            if (!row.empty()) p.drawText(QPointF(60, 90 + 12 * r + ascent), QString::fromStdString(row));
        }
    }
}

// The file written the way the program's PDF is (its printer replaces a file by
// write-then-rename): under a temporary name, synced, renamed over `out`, and the folder
// synced. Without it the direct way left its pages in the system's cache while the
// program's waited for the disk, which a shared machine's other writers slowed by a varying
// amount (1.3 to 1.9 from one run to the next).
void syncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void replaceByRename(const std::string& temp, const std::string& out) {
    syncPath(temp);
    std::filesystem::rename(temp, out);
    syncPath(std::filesystem::path(out).parent_path().string());
}

// The direct print: the plain read's pages, each row drawn at its place (60 points from the
// paper's left, rows of 12 points from 90 points down, the text at the top of its row) in
// 12-point IPAGothic on A4 without margins, written with QPdfWriter into a file put in place
// as the program's is (replaceByRename).
void directPdf(const std::string& book, const std::string& out) {
    const std::string temp = out + ".tmp";
    {
        const auto pages = plainReadPages(book);
        drawDirect(pages, temp);
    }
    replaceByRename(temp, out);
}

// The text of a PDF, its lines without their blanks, pages ended by form feeds; empty when
// pdftotext is missing.
QString pdfLines(const std::string& file) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {QString::fromStdString(file), QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.remove(QLatin1Char(' '));
    text.remove(QStringLiteral("\u3000"));
    return text;
}

// A PDF takes about a tenth of a second: the pair runs for some seconds a repetition, so that
// a short burst of load from elsewhere moves neither way much.
constexpr double kPdfMinSeconds = 2.0;

void BM_PdfOfANewBook(benchmark::State& state) {
    {
        const std::string& book = freshBook(-1);
        programPdf(book, outFile());
        directPdf(book, directFile());
        const QString program = pdfLines(outFile()), direct = pdfLines(directFile());
        if (program.count(QChar(0x0c)) < kPages || program != direct) {
            state.SkipWithError("the direct PDF does not hold the program's pages");
            return;
        }
    }
    int serial = 0;
    const std::string* book = nullptr;
    bench::sideBySide(
        state, [&] { programPdf(*book, outFile()); }, [&] { directPdf(*book, directFile()); },
        [&] {
            // A new book for each iteration, written before whichever way runs first.
            if (serial % 2 == 0) book = &freshBook(serial / 2);
            ++serial;
        },
        [&] {
            if (serial % 2 == 0) book = &freshBook(serial / 2);
            ++serial;
        });
    std::filesystem::remove(directFile());
}
BENCHMARK(BM_PdfOfANewBook)->Unit(benchmark::kMillisecond)->MinTime(kPdfMinSeconds);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
