// The LHA archive of a job's text dump (about 20 MB of dump-like lines): packing with the suite's
// -lh5- coder, unpacking and listing an archive holding the dump twice, each beside zlib doing
// the same work on the same bytes (deflate; inflate with the same CRC-16 check, and for unpacking
// the same synced file writes), the most direct comparable work.

#include "lha/Lh5.h"
#include "lha/Lha.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

// The direct partners of unpacking and listing: the same bytes packed by zlib (raw deflate, no
// zlib check) in a file of their own, read the way the archive reader reads, in 64 KiB chunks
// through a 64 KiB buffer, inflated and checked by the same CRC-16 against the value stored
// with the data, once for each of the archive's two members. Extraction also writes each member
// as the program does: into a temporary file beside its name, synced, its time set, renamed into
// place, and the folders synced.
const fs::path& rawDeflateFile() {
    static const fs::path p = [] {
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&z, dumpText().size()), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dumpText().data()));
        z.avail_in = static_cast<uInt>(dumpText().size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        const fs::path f = benchDir() / "DB.deflate";
        std::ofstream(f, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
        return f;
    }();
    return p;
}

std::uint16_t dumpCrc() {
    static const std::uint16_t crc = lha::detail::crc16(0, dumpText().data(), dumpText().size());
    return crc;
}

// Inflates one member from `packed`, handing each chunk to `sink`; false on a broken stream or a
// CRC or length that does not match.
template <class Sink>
bool inflateMember(const fs::path& packed, std::uint16_t crc, std::size_t size, Sink&& sink) {
    std::FILE* f = std::fopen(packed.c_str(), "rb");
    if (!f) return false;
    static std::vector<unsigned char> in(64 * 1024), out(64 * 1024);
    z_stream z{};
    inflateInit2(&z, -15);
    std::uint16_t got = 0;
    std::size_t total = 0;
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        if (z.avail_in == 0) {
            z.avail_in = static_cast<uInt>(std::fread(in.data(), 1, in.size(), f));
            z.next_in = in.data();
            if (z.avail_in == 0) break;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) break;
        const std::size_t n = out.size() - z.avail_out;
        got = lha::detail::crc16(got, out.data(), n);
        total += n;
        sink(out.data(), n);
    }
    inflateEnd(&z);
    std::fclose(f);
    return r == Z_STREAM_END && got == crc && total == size;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
}

// Unpacking through the archive reader (decode, CRC, synced files) of an archive holding the
// dump twice.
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

void BM_ZlibExtract(benchmark::State& state) {
    const fs::path packed = rawDeflateFile();
    const fs::path out = benchDir() / "zout";
    for (auto _ : state) {
        fs::remove_all(out);
        fs::create_directories(out);
        for (const char* folder : {"A", "B"}) {
            fs::create_directory(out / folder);
            const fs::path target = out / folder / "DB.txt";
            const fs::path temp = out / folder / ".DB.txt.part";
            const int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            const bool ok = inflateMember(packed, dumpCrc(), dumpText().size(), [&](const unsigned char* p, std::size_t n) {
                if (::write(fd, p, n) != static_cast<ssize_t>(n)) state.SkipWithError("write");
            });
            if (!ok) state.SkipWithError("inflate");
            ::fsync(fd);
            ::close(fd);
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
            ::utimensat(AT_FDCWD, temp.c_str(), times, 0);
            ::rename(temp.c_str(), target.c_str());
        }
        for (const char* folder : {"A", "B"}) syncFolder(out / folder);
        syncFolder(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size() * 2));
}
BENCHMARK(BM_ZlibExtract)->Unit(benchmark::kMillisecond);

// Listing reads every member through (decode and CRC) without writing. The check stays: a
// listing refuses a damaged archive (its data and CRC included), which the restore relies on
// before it unpacks anything, so the direct partner inflates and checks the same bytes.
void BM_LhaList(benchmark::State& state) {
    const fs::path archive = archiveFile();
    for (auto _ : state) benchmark::DoNotOptimize(lha::listArchive(archive).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size() * 2));
}
BENCHMARK(BM_LhaList)->Unit(benchmark::kMillisecond);

void BM_ZlibList(benchmark::State& state) {
    const fs::path packed = rawDeflateFile();
    for (auto _ : state) {
        for (int member = 0; member < 2; ++member) {
            const bool ok = inflateMember(packed, dumpCrc(), dumpText().size(), [](const unsigned char* p, std::size_t) {
                benchmark::DoNotOptimize(p);
            });
            if (!ok) state.SkipWithError("inflate");
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dumpText().size() * 2));
}
BENCHMARK(BM_ZlibList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchDir(), ec);
    return 0;
}
