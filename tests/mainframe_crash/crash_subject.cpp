// The crash-test build of the main frame's core, run by the crash test: carries out one
// catalogue update or a first start on a program folder, stopping at the step that
// RAVO_CRASH_AT names. Prints the number of steps passed; exit 0 on success, 1 on failure,
// 86 when stopped.

#include "Scenarios.h"

#include "shared/CrashPoint.h"
#include "shared/FirstStart.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string appDir = argv[2];
    try {
        if (mode == "update" && argc == 4) {
            const int which = std::atoi(argv[3]);
            const auto& s = crashtest::scenarios().at(static_cast<std::size_t>(which));
            mainframe::core::Catalog catalog(appDir, appDir + "RAVOinf.ini");
            const auto failure = catalog.update(s.rows, s.company);
            std::printf("steps %d\n", Common::crashPointsPassed());
            if (failure) std::fprintf(stderr, "%s: %s\n", failure->title.c_str(), failure->message.c_str());
            return failure ? 1 : 0;
        }
        if (mode == "firststart") {
            Common::runFirstStart(appDir);
            std::printf("steps %d\n", Common::crashPointsPassed());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
