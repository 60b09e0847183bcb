#include "shared/CrashPoint.h"

#ifdef RAVO_CRASH_POINTS
#include "dao/Hold.h"

#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <csignal>
#endif

namespace Common {

namespace {
int g_passed = 0;

// RAVO_CRASH_BUSY_MS shortens the engine's wait for a lock another program holds (5 s) in
// the crash-test build, read once as the program starts: the tests that meet a held database
// hear "in use" sooner. The program itself always waits the full time.
[[maybe_unused]] const bool g_busyTimeSet = [] {
    const char* v = std::getenv("RAVO_CRASH_BUSY_MS");
    if (!v || !*v) return false;
    const int ms = std::atoi(v);
    if (ms <= 0) return false;
    dao::setBusyMillisecondsForTests(ms);
    return true;
}();

int stopAt() {
    static const int at = [] {
        const char* v = std::getenv("RAVO_CRASH_AT");
        return v ? std::atoi(v) : 0;
    }();
    return at;
}
}  // namespace

void crashPoint(const char* label) {
    ++g_passed;
    static const char* log = std::getenv("RAVO_CRASH_LOG");
    if (log && *log) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%d %s\n", g_passed, label);
            std::fclose(f);
        }
    }
    if (stopAt() > 0 && g_passed == stopAt()) {
        std::fprintf(stderr, "stopped at step %d (%s)\n", g_passed, label);
#ifndef _WIN32
        // Held at the step until continued: the change goes on from there.
        if (const char* hold = std::getenv("RAVO_CRASH_STOP"); hold && *hold) {
            std::fflush(stderr);
            std::raise(SIGSTOP);
            return;
        }
#endif
        // No destructor, no buffer flush: the process ends as a killed one does.
        std::_Exit(CrashExitCode);
    }
}

int crashPointsPassed() { return g_passed; }

}  // namespace Common
#endif
