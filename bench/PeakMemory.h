#pragma once
// Peak memory of one way of a pair, measured in a process of its own: the benchmark starts its
// own program again with "--memory_way NAME ARGS...", the child runs the way NAME once, writes
// its peak resident size (VmHWM, what /usr/bin/time -v shows as "Maximum resident set size")
// and ends. Two ways measured so start alike (the same program, libraries and Qt's start) and
// neither is charged with what the other left in the heap, the fonts it loaded or the pages it
// touched. (The child's own figure, not wait4's ru_maxrss: a child spawned by posix_spawn
// carries the parent's peak in ru_maxrss, as it ran in the parent's memory until its exec.)
//
// A program that offers ways registers them (Register) and calls runWayIfAsked from main once
// its QGuiApplication is made; a benchmark calls peakOfWay. The child also writes the memory
// the way added on top of what the process held before it began (its VmHWM at the end less
// its VmRSS before the way), which peakOfWay gives beside the process's peak.

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench_memory {

// A field of /proc/self/status in megabytes (2^20 bytes); 0 where the system does not give it.
inline double statusMB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(name, 0) != 0) continue;
        std::istringstream fields(line.substr(name.size()));
        double kB = 0;
        fields >> kB;
        return kB / 1024.0;
    }
    return 0;
}

// VmHWM of this process: its peak resident size so far.
inline double residentPeakMB() { return statusMB("VmHWM"); }

// The peak of a stretch inside this process (several iterations, say), for a figure that is
// not one way against another: start() hands the heap's free memory back to the system and sets
// the peak to what is resident now; peakMB() reads the highest peak since. It still counts what
// earlier stretches left resident (fonts, caches, heap kept for reuse), so pairs are measured
// with peakOfWay instead.
class PeakMemory {
public:
    void start() {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    void stop() { peak_ = std::max(peak_, residentPeakMB()); }
    double peakMB() const { return peak_; }

private:
    double peak_ = 0;
};

// The ways this program can run in a child of its own, by name. A way gets the arguments
// after its name and gives false when it failed (the child then ends with status 1).
using Way = std::function<bool(const std::vector<std::string>& args)>;

inline std::map<std::string, Way>& ways() {
    static std::map<std::string, Way> all;
    return all;
}

// Registers a way at static initialisation: `static bench_memory::Register r("name", fn);`.
struct Register {
    Register(const std::string& name, Way way) { ways()[name] = std::move(way); }
};

// In the child: when the program was started with "--memory_way NAME ARGS...", runs that way,
// writes "peak_MB <MB> added_MB <MB>" on standard output and gives the exit status; otherwise
// -1 (the program goes on with its benchmarks).
inline int runWayIfAsked(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "--memory_way") return -1;
    const auto found = ways().find(argv[2]);
    if (found == ways().end()) {
        std::fprintf(stderr, "no memory way %s\n", argv[2]);
        return 2;
    }
    const std::vector<std::string> args(argv + 3, argv + argc);
    const double before = statusMB("VmRSS");
    const bool ok = found->second(args);
    const double peak = residentPeakMB();
#if defined(__GLIBC__)
    // RAVO_MEMORY_WAY_STATS: the C library's heap by arena on standard error, to see what the
    // heap holds at the end (in use, free but kept) and in how many arenas.
    if (std::getenv("RAVO_MEMORY_WAY_STATS")) malloc_stats();
#endif
    std::printf("peak_MB %.3f added_MB %.3f\n", peak, peak - before);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

struct Peak {
    double processMB = -1;  // the child's peak resident size; negative when it failed
    double addedMB = -1;    // what the way added on top of the process before it
};

// Runs the way `name` with `args` in a new process of this program and gives its peak.
inline Peak peakOfWay(const std::string& name, const std::vector<std::string>& args) {
    Peak peak;
    int out[2];
    if (::pipe(out) != 0) return peak;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> all;
    // RAVO_MEMORY_WAY_TOOL ("heaptrack", "valgrind --tool=massif"): the child runs under that
    // tool, to see where its memory goes (its peak is then the tool's as well).
    if (const char* tool = std::getenv("RAVO_MEMORY_WAY_TOOL"); tool && *tool) {
        std::istringstream words(tool);
        for (std::string w; words >> w;) all.push_back(w);
    }
    all.insert(all.end(), {self, "--memory_way", name});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, all.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string reply;
    char buf[256];
    for (ssize_t n; rc == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (rc != 0) return peak;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return peak;
    const std::size_t at = reply.rfind("peak_MB ");
    const std::size_t added = reply.rfind("added_MB ");
    if (at == std::string::npos || added == std::string::npos) return peak;
    peak.processMB = std::strtod(reply.c_str() + at + 8, nullptr);
    peak.addedMB = std::strtod(reply.c_str() + added + 9, nullptr);
    return peak;
}

}  // namespace bench_memory
