// A previous survey of 20,000 records read into grid rows: the reader (Shift-JIS decoding,
// rod lines of the master part, field checks, era dates, the rod-corrected mean, grid texts)
// beside the most direct way of the same work (one fread, fixed offsets, the same checks of
// lengths, blanks, dates and numbers, strtod, the same mean, snprintf). Both read the same
// file. BM_PreviousSurveyOf20000Records times the reader alone and
// BM_PreviousSurveyOf20000RecordsDirect the direct way alone (15 iterations each, so that one
// held-up moment of the machine does not decide a repetition), and
// BM_PreviousSurveyOf20000RecordsSideBySide both in each of its 15 iterations, in turns (the
// direct way first on every other one), so that a held-up moment of the machine falls on one
// iteration of one way and not on a whole repetition, with the counters
//   layer_ms   median time of the reader over the iterations
//   direct_ms  median time of the direct loop over the iterations
//   ratio      layer_ms / direct_ms

#include "hdfile/core/Zenkai.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 20000;
using Clock = std::chrono::steady_clock;

const std::string& surveyFile() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("ravo_zenkaibench_" + std::to_string(::getpid()) + ".txt"))
                                  .string();
        std::string text = "\x93\x8c\x92\x6e\x8b\xe6\r\n1 415101\r\n1 0012  \r\n";
        text += "1 RodA         A123   B456   20.0  5.00\r\n2 RodB         A124   B457  -12.4  1.25\r\nHIKO\r\n";
        char line[128];
        for (int i = 1; i <= kRecords; ++i) {
            const double h1 = 1.2345 + (i % 1000) * 0.001, h2 = -(h1 + 0.0003);
            if (i % 50 == 0)
                std::snprintf(line, sizeof line, "1 1 1 1 %d 4300512 L01%010d 99999 9999  9999.9999 -9999.9999  99.9       \r\n",
                              1 + i % 2, 100000 + i);
            else
                std::snprintf(line, sizeof line, "1 1 1 1 %d 4300512 L01%010d 00100   12  %09.4f -%09.4f  %04.1f       \r\n",
                              1 + i % 2, 100000 + i, h1, -h2, 20.0 + (i % 90) * 0.1);
            text += line;
        }
        text += "RIREKI\r\n";
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

bool calendarDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m >= 1 && m <= 12 && d >= 1 && d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// A number field of `n` characters at l: blanks around an optional sign and digits with a
// point; false when it is no number.
bool number(const char* l, std::size_t n, double& v) {
    char buf[32];
    std::memcpy(buf, l, n);
    buf[n] = '\0';
    char* end = nullptr;
    v = std::strtod(buf, &end);
    while (*end == ' ') ++end;
    return *end == '\0' && end != buf;
}

// The same rows read the direct way, with the reader's checks: each record's length, the
// blanks between its fields, a date of six digits that is a calendar date, runs and
// temperature that are numbers. -1 when a record fails them.
long readDirect(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
    const double coefficient[3] = {0, 5.0, 1.25}, constant[3] = {0, 20.0, -12.4};
    std::vector<std::array<std::string, 8>> rows;
    rows.reserve(2 * static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    bool hiko = false;
    size_t from = 0;
    char buf[32];
    while (from < bytes.size()) {
        size_t end = bytes.find("\r\n", from);
        if (end == std::string::npos) end = bytes.size();
        const char* l = bytes.data() + from;
        const size_t n = end - from;
        from = end + 2;
        if (n == 4 && std::memcmp(l, "HIKO", 4) == 0) { hiko = true; continue; }
        if (n == 6 && std::memcmp(l, "RIREKI", 6) == 0) break;
        if (!hiko) continue;
        if (n != 77) return -1;
        for (size_t p : {1, 3, 5, 7, 9, 17, 42, 53, 64, 70})
            if (l[p] != ' ') return -1;
        for (size_t p = 11; p < 17; ++p)
            if (l[p] < '0' || l[p] > '9') return -1;
        std::array<std::string, 8> bench{}, interval{};
        bench[3].assign(l + 18, 13);
        const int yy = (l[11] - '0') * 10 + (l[12] - '0'), mm = (l[13] - '0') * 10 + (l[14] - '0'),
                  dd = (l[15] - '0') * 10 + (l[16] - '0');
        if (!calendarDate(1988 + yy, mm, dd)) return -1;
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", 1988 + yy, mm, dd);
        bench[4] = buf;
        rows.push_back(std::move(bench));
        if (std::memcmp(l + 44, "9999.9999", 9) == 0) { rows.push_back(std::move(interval)); continue; }
        double r1 = 0, r2 = 0, t = 0;
        if (!number(l + 43, 10, r1) || !number(l + 54, 10, r2) || !number(l + 65, 5, t)) return -1;
        const int rod = l[8] - '0';
        const double s = r1 > 0 ? 1 : r1 < 0 ? -1 : 0;
        const double m = std::fabs(r1 + std::fabs(r2) * s) / 2;
        const double c = std::round(1e-6 * ((t - 20) * coefficient[rod] + constant[rod]) * m * 1000 * 10) / 10;
        const double mean = (c / 1000 + std::round(m * 10000) / 10000) * s;
        std::snprintf(buf, sizeof buf, "%.15g", r1);
        interval[5] = buf;
        std::snprintf(buf, sizeof buf, "%.15g", r2);
        interval[6] = buf;
        std::snprintf(buf, sizeof buf, "%.4f", mean);
        interval[7] = buf;
        rows.push_back(std::move(interval));
    }
    return static_cast<long>(rows.size());
}

void BM_PreviousSurveyOf20000Records(benchmark::State& state) {
    const std::string file = surveyFile();
    for (auto _ : state) {
        const hdfile::core::ZenkaiRead r = hdfile::core::readZenkaiFile(file, true, "", "A");
        if (r.rows.size() != 2 * kRecords || r.rods != hdfile::core::RodSource::File) state.SkipWithError("rows differ");
    }
}
BENCHMARK(BM_PreviousSurveyOf20000Records)->Unit(benchmark::kMillisecond)->Iterations(15);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_PreviousSurveyOf20000RecordsSideBySide(benchmark::State& state) {
    const std::string file = surveyFile();
    std::vector<double> layer, direct;
    bool directFirst = false;
    for (auto _ : state) {
        hdfile::core::ZenkaiRead r;
        long rows = 0;
        const auto readLayer = [&] {
            const auto t0 = Clock::now();
            r = hdfile::core::readZenkaiFile(file, true, "", "A");
            layer.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        };
        const auto readStraight = [&] {
            const auto t0 = Clock::now();
            rows = readDirect(file);
            direct.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        };
        if (directFirst) {
            readStraight();
            readLayer();
        } else {
            readLayer();
            readStraight();
        }
        directFirst = !directFirst;
        if (static_cast<long>(r.rows.size()) != rows || r.rods != hdfile::core::RodSource::File)
            state.SkipWithError("rows differ");
    }
    const double l = median(layer), d = median(direct);
    state.counters["layer_ms"] = l;
    state.counters["direct_ms"] = d;
    state.counters["ratio"] = d > 0 ? l / d : 0;
}
BENCHMARK(BM_PreviousSurveyOf20000RecordsSideBySide)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_PreviousSurveyOf20000RecordsDirect(benchmark::State& state) {
    const std::string file = surveyFile();
    for (auto _ : state)
        if (readDirect(file) != 2 * kRecords) state.SkipWithError("direct read failed");
}
BENCHMARK(BM_PreviousSurveyOf20000RecordsDirect)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(surveyFile());
    return 0;
}
