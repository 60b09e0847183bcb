// The LHA archive of a job's text dump (about 20 MB of dump-like lines): packing with the suite's
// -lh5- coder and unpacking through libarchive, each beside zlib's deflate and inflate of the
// same bytes, the most direct comparable work. Archive and extraction also include the file writes.

#include "lha/Lh5.h"
#include "lha/Lha.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDumpBytes = 20u << 20;

fs::path benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ravo_lha_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Lines as the text dump holds them: table headers, column lists, numbers and Shift-JIS remarks.
const std::string& dumpText() {
    static const std::string text = [] {
        std::mt19937 rng(7);
        const char* remarks[] = {"\x90\x85\x8f\x80\x93\x5f", "\x8a\xcf\x91\xaa\x8e\xe8\x95\xeb", "\x89\x9d\x98\x48",
                                 "\x95\x9c\x98\x48", "", "BM-12"};
        std::string s;
        s.reserve(kDumpBytes + 256);
        std::size_t row = 0;
        while (s.size() < kDumpBytes) {
            if (row % 5000 == 0)
                s += "[ShuboData]\r\nJobId,RouteNo,SetNo,PointName,BackReading,ForeReading,Distance,Remark\r\n";
            s += "A," + std::to_string(row / 2000) + "," + std::to_string(row % 2000) + ",BM" +
                 std::to_string(rng() % 9000 + 1000) + "," + std::to_string(rng() % 3000000 / 100000.0) + "," +
                 std::to_string(rng() % 3000000 / 100000.0) + "," + std::to_string(rng() % 600 / 10.0) + ",\"" +
                 remarks[rng() % 6] + "\"\r\n";
            ++row;
        }
        s.resize(kDumpBytes);
        return s;
    }();
    return text;
}

const fs::path& dumpFile() {
    static const fs::path p = [] {
        const fs::path f = benchDir() / "DB.txt";
        std::ofstream(f, std::ios::binary).write(dumpText().data(), static_cast<std::streamsize>(dumpText().size()));
        return f;
    }();
    return p;
}

const fs::path& archiveFile() {
    static const fs::path p = [] {
        const fs::path a = benchDir() / "backup.lzh";
        lha::writeArchive(a, {{"A/DB.txt", dumpFile()}, {"B/DB.txt", dumpFile()}});
        return a;
    }();
    return p;
}

const std::string& deflated() {
    static const std::string z = [] {
        uLongf size = compressBound(dumpText().size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(dumpText().data()),
                  dumpText().size(), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }();
    return z;
}

void BM_Lh5Compress(benchmark::State& state) {
    dumpText();
    std::size_t packed = 0;
    for (auto _ : state) {
        const std::string out = lha::detail::compressLh5(dumpText());
        packed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size()));
    state.counters["packed_percent"] = 100.0 * static_cast<double>(packed) / static_cast<double>(dumpText().size());
}
BENCHMARK(BM_Lh5Compress)->Unit(benchmark::kMillisecond);

void BM_ZlibDeflate(benchmark::State& state) {
    dumpText();
    std::size_t packed = 0;
    for (auto _ : state) {
        uLongf size = compressBound(dumpText().size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(dumpText().data()),
                  dumpText().size(), Z_DEFAULT_COMPRESSION);
        packed = size;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size()));
    state.counters["packed_percent"] = 100.0 * static_cast<double>(packed) / static_cast<double>(dumpText().size());
}
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);

// The whole archive: read, CRC, pack, write through a synced temporary file.
void BM_LhaWriteArchive(benchmark::State& state) {
    const fs::path src = dumpFile();
    const fs::path out = benchDir() / "write.lzh";
    for (auto _ : state) lha::writeArchive(out, {{"A/DB.txt", src}});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size()));
}
BENCHMARK(BM_LhaWriteArchive)->Unit(benchmark::kMillisecond);

// Unpacking through libarchive (decode, CRC, synced files) of an archive holding the dump twice.
void BM_LhaExtract(benchmark::State& state) {
    const fs::path archive = archiveFile();
    const fs::path out = benchDir() / "out";
    for (auto _ : state) {
        fs::remove_all(out);
        benchmark::DoNotOptimize(lha::extractArchive(archive, out).size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size() * 2));
}
BENCHMARK(BM_LhaExtract)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    std::string out(dumpText().size(), '\0');
    deflated();
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(deflated().data()),
                   deflated().size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size()));
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

// Listing reads every member through (decode and CRC) without writing: libarchive's decoder alone.
void BM_LhaList(benchmark::State& state) {
    const fs::path archive = archiveFile();
    for (auto _ : state) benchmark::DoNotOptimize(lha::listArchive(archive).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size() * 2));
}
BENCHMARK(BM_LhaList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchDir(), ec);
    return 0;
}
