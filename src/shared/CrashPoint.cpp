#include "shared/CrashPoint.h"

#ifdef RAVO_CRASH_POINTS
#include <cstdio>
#include <cstdlib>

namespace Common {

namespace {
int g_passed = 0;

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
    if (stopAt() > 0 && g_passed == stopAt()) {
        std::fprintf(stderr, "stopped at step %d (%s)\n", g_passed, label);
        // No destructor, no buffer flush: the process ends as a killed one does.
        std::_Exit(CrashExitCode);
    }
}

int crashPointsPassed() { return g_passed; }

}  // namespace Common
#endif
