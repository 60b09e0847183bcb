#pragma once
// What the report benchmarks share: temporary paths of the run, the job database made once,
// the direct writer's A4 page, the PDF outputs of one benchmark, the timing of the report
// layer beside the direct writer, and main.

#include "vb/Memory.h"
#include "schema/Schema.h"
#include "sheet/Sheet.h"

#include "dao/Dao.h"

#include "PeakMemory.h"

#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace report_bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Milliseconds of processor time the calling thread has used: on a machine shared with other
// work, what a way costs apart from how long it waited for a processor.
inline double threadCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The wall-clock and processor time of a stretch of work, from construction to lap().
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = threadCpuMilliseconds();
    struct Lap {
        double wallMs, cpuMs;
    };
    Lap lap() const { return {millisecondsBetween(wall, Clock::now()), threadCpuMilliseconds() - cpu}; }
};

// A file of this run in the temporary folder: "ravo_<kind>bench_<pid>_<name>".
inline std::string tempPath(const std::string& kind, const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("ravo_" + kind + "bench_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

inline void removeDatabase(const std::string& path) {
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path + s);
}

// A new job database with every table at `path`, filled by `fill` in one transaction; gives
// the path.
inline std::string createJobDatabase(const std::string& path, const std::function<void(dao::Database&)>& fill) {
    removeDatabase(path);
    schema::createMaster(path);
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    dao::Transaction tx;
    fill(db);
    tx.commit();
    db.Close();
    return path;
}

// The rows of one query read straight with SQLite's C API from the database at `path`
// (read-only), the texts bound to its parameters in order.
class DirectRows {
public:
    DirectRows(const std::string& path, const char* sql, std::initializer_list<const char*> texts) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr);
        int index = 0;
        for (const char* t : texts) sqlite3_bind_text(st_, ++index, t, -1, SQLITE_STATIC);
    }
    ~DirectRows() {
        sqlite3_finalize(st_);
        sqlite3_close(db_);
    }
    DirectRows(const DirectRows&) = delete;
    DirectRows& operator=(const DirectRows&) = delete;
    // Moves to the next row; false after the last.
    bool next() { return sqlite3_step(st_) == SQLITE_ROW; }
    // The text of a column of the row; empty for Null.
    QString text(int column) const {
        const unsigned char* t = sqlite3_column_text(st_, column);
        return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString();
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

// The direct writer's PDF: A4 (portrait unless asked otherwise) without margins at 1200 dpi,
// drawn in points, with the Mincho font of `points` points set.
struct DirectPdf {
    QPdfWriter writer;
    QPainter painter;
    QFont font;

    DirectPdf(const std::string& file, double points, QPageLayout::Orientation orientation = QPageLayout::Portrait)
        : writer(QString::fromStdString(file)) {
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
        painter.begin(&writer);
        painter.scale(1200 / 72.0, 1200 / 72.0);
        font = QFont(QStringLiteral("IPAMincho"));
        font.setPointSizeF(sized(points));
        painter.setFont(font);
    }
    // A size in points as the font wants it on this writer.
    double sized(double points) { return points * 72.0 / writer.logicalDpiY(); }
};

// The report's PDF and the direct writer's file of one benchmark: the PDF file question is
// answered with the report's file while the object lives; both files are removed after,
// unless RAVO_BENCH_KEEP_PDF is set (to look at them side by side).
struct PdfOutputs {
    std::string pdf, direct;
    explicit PdfOutputs(const std::string& kind) : pdf(tempPath(kind, "layer.pdf")), direct(tempPath(kind, "direct.pdf")) {
        sheet::setPdfFileQuestion([file = pdf](const std::string&) { return std::optional<std::string>(file); });
    }
    ~PdfOutputs() {
        sheet::setPdfFileQuestion(nullptr);
        if (!qEnvironmentVariableIsEmpty("RAVO_BENCH_KEEP_PDF")) return;
        std::filesystem::remove(pdf);
        std::filesystem::remove(direct);
    }
    PdfOutputs(const PdfOutputs&) = delete;
    PdfOutputs& operator=(const PdfOutputs&) = delete;
};

// Milliseconds of the report layer and of the direct writer over the iterations. Added up
// through `layer` and `direct`, the counters are means; added an iteration at a time
// through add(), they are the medians of the iterations, so that one iteration held up by
// load from elsewhere moves neither way's figure.
struct LayerAgainstDirect {
    double layer = 0, direct = 0;
    std::vector<double> layerRuns, directRuns, layerCpuRuns, directCpuRuns;
    bool layerFirst = true;  // timeInTurns: which way goes first in the next iteration
    void add(double layerMs, double directMs) {
        layer += layerMs;
        direct += directMs;
        layerRuns.push_back(layerMs);
        directRuns.push_back(directMs);
    }
    // An iteration's wall-clock times, and its processor times as well (layer_cpu_ms,
    // direct_cpu_ms and cpu_ratio, medians of the iterations).
    void add(const Stopwatch::Lap& layerLap, const Stopwatch::Lap& directLap) {
        add(layerLap.wallMs, directLap.wallMs);
        layerCpuRuns.push_back(layerLap.cpuMs);
        directCpuRuns.push_back(directLap.cpuMs);
    }
    // One iteration of both ways, each timed on its own and added through add(); the layer
    // goes first on every other call, so that neither way alone finds what the other left.
    template <class Layer, class Direct>
    void timeInTurns(Layer&& layerWay, Direct&& directWay) {
        Stopwatch::Lap layerLap{}, directLap{};
        const auto timed = [](auto& work, Stopwatch::Lap& lap) {
            const Stopwatch t;
            work();
            lap = t.lap();
        };
        if (layerFirst) {
            timed(layerWay, layerLap);
            timed(directWay, directLap);
        } else {
            timed(directWay, directLap);
            timed(layerWay, layerLap);
        }
        layerFirst = !layerFirst;
        add(layerLap, directLap);
    }
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // layer_ms and direct_ms per iteration, and their ratio.
    void report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        const bool medians = !layerRuns.empty() && layerRuns.size() == directRuns.size();
        const double l = medians ? median(layerRuns) : layer / n;
        const double d = medians ? median(directRuns) : direct / n;
        state.counters["layer_ms"] = l;
        state.counters["direct_ms"] = d;
        state.counters["ratio"] = d > 0 ? l / d : 0;
        if (!layerCpuRuns.empty() && layerCpuRuns.size() == directCpuRuns.size()) {
            const double lc = median(layerCpuRuns), dc = median(directCpuRuns);
            state.counters["layer_cpu_ms"] = lc;
            state.counters["direct_cpu_ms"] = dc;
            state.counters["cpu_ratio"] = dc > 0 ? lc / dc : 0;
        }
    }
};

// The peak memory of a report's output and of its direct drawing, each way run once in a
// process of its own (PeakMemory.h) with `args`, as counters:
//   program_peak_MB, direct_peak_MB    each process's peak resident size
//   program_added_MB, direct_added_MB  what each way added on top of the process before it
//   peak_ratio                         program_peak_MB / direct_peak_MB
// The two ways run one after the other in turn, the direct way first on every other iteration.
inline void peaksOfWays(benchmark::State& state, const std::string& programWay, const std::string& directWay,
                        const std::vector<std::string>& args) {
    double program = 0, direct = 0, programAdded = 0, directAdded = 0;
    int n = 0;
    for (auto _ : state) {
        bench_memory::Peak a, b;
        if (n % 2 == 0) {
            a = bench_memory::peakOfWay(programWay, args);
            b = bench_memory::peakOfWay(directWay, args);
        } else {
            b = bench_memory::peakOfWay(directWay, args);
            a = bench_memory::peakOfWay(programWay, args);
        }
        if (a.processMB < 0 || b.processMB < 0) {
            state.SkipWithError(a.processMB < 0 ? "the program's way failed in its process"
                                                : "the direct way failed in its process");
            return;
        }
        // The highest of the iterations.
        program = std::max(program, a.processMB);
        direct = std::max(direct, b.processMB);
        programAdded = std::max(programAdded, a.addedMB);
        directAdded = std::max(directAdded, b.addedMB);
        ++n;
    }
    state.counters["program_peak_MB"] = program;
    state.counters["direct_peak_MB"] = direct;
    state.counters["program_added_MB"] = programAdded;
    state.counters["direct_added_MB"] = directAdded;
    state.counters["peak_ratio"] = direct > 0 ? program / direct : 0;
}

// Runs the benchmarks offscreen, then removes the job database at `jobDatabase`; started with
// "--memory_way NAME ..." it runs that way alone instead (PeakMemory.h). The direct writers run
// with the heap settings the report's PDF writer asks for (freed page buffers kept for reuse),
// so both ways pay the same for memory.
inline int runReportBenchmarks(int argc, char** argv, const std::string& jobDatabase) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vb::keepFreedMemoryForReuse();
    QGuiApplication app(argc, argv);
    if (const int status = bench_memory::runWayIfAsked(argc, argv); status >= 0) return status;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeDatabase(jobDatabase);
    return 0;
}

}  // namespace report_bench
