#pragma once
// Parts the benchmarks of a file writer share: a private temporary path, the direct
// write-then-rename of the text the direct way builds, the timing of the writer beside the
// direct way, and the removal of the benchmark's job database.
//   layer_ms   time of the writer per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations
// Each pair is also timed as two benchmarks of their own, the writer alone (timeAlone) and
// the direct way alone (timeDirect), so that neither runs in the memory the other has just
// left behind.

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace filebench {

// A file in the temporary folder, named by the benchmark's prefix and this process.
inline std::string tempPath(const std::string& prefix, const std::string& name) {
    return (std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" + name)).string();
}

// Writes text to a temporary file beside `out`, flushes it to the disk and renames it.
inline void writeThenRename(const std::string& text, const std::string& out) {
    const std::string temp = out + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
    ::fsync(::fileno(f));
    std::fclose(f);
    std::rename(temp.c_str(), out.c_str());
}

// Removes a database file with its -wal and -shm companions.
inline void removeDatabase(const std::string& path) {
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path + s);
}

// The benchmark program's main: runs the benchmarks asked for, then cleans up.
template <class CleanUp>
int runBenchmarks(int argc, char** argv, CleanUp&& cleanUp) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cleanUp();
    return 0;
}

// Runs `layer` then `direct` on each iteration and reports their times. `layer` returns
// the writer's error, which skips the benchmark, or nothing when it wrote.
template <class Layer, class Direct>
void timeBesideDirect(benchmark::State& state, Layer&& layer, Direct&& direct) {
    using Clock = std::chrono::steady_clock;
    double layerMs = 0, directMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const std::optional<std::string> error = layer();
        auto t1 = Clock::now();
        direct();
        auto t2 = Clock::now();
        if (error) state.SkipWithError(error->c_str());
        layerMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        directMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = layerMs / n;
    state.counters["direct_ms"] = directMs / n;
    state.counters["ratio"] = directMs > 0 ? layerMs / directMs : 0;
}

// Runs the writer alone on each iteration; `layer` returns its error, which skips the
// benchmark, or nothing when it wrote.
template <class Layer>
void timeAlone(benchmark::State& state, Layer&& layer) {
    for (auto _ : state)
        if (const std::optional<std::string> error = layer()) state.SkipWithError(error->c_str());
}

// Runs the direct way alone on each iteration.
template <class Direct>
void timeDirect(benchmark::State& state, Direct&& direct) {
    for (auto _ : state) direct();
}

// Converts UTF-8 text to Shift-JIS (code page 932) in one call of iconv, as the direct
// ways write their files; false when a character has no Shift-JIS form.
inline bool toShiftJis(const std::string& utf8, std::string& out) {
    out.assign(utf8.size() + 16, '\0');
    iconv_t cd = iconv_open("CP932", "UTF-8");
    char* src = const_cast<char*>(utf8.data());
    char* dst = out.data();
    std::size_t srcLeft = utf8.size(), dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return ok;
}

}  // namespace filebench
