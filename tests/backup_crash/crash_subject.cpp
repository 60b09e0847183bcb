// The crash-test build of the backup program's runs, run by the crash test: carries out one
// backup or restore on a program folder, stopping at the step that RAVO_CRASH_AT names.
// Prints the number of steps passed; exit 0 on success, 1 on failure, 86 when stopped.
// Mode "backup-killed-writing" makes a backup that is killed half-way through writing the
// chosen file (".txt" or an archive), as a kill in the middle of a long write would.

#include "backup/core/Runs.h"
#include "shared/CrashPoint.h"
#include "support/KillWhileWriting.h"
#include "vb/FileCalls.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string mode = argv[1];
    const std::string appDir = argv[2];
    const std::string file = argv[3];
    const auto print = [](const backup::Message& n) { std::fprintf(stderr, "%s\n", n.text.c_str()); };
    bool ok = false;
    if (mode == "backup-clear") {
        ok = backup::backupRun({appDir, "A", file, "2026/12/13 20:00:00", "crash", false, true}, print).ok;
    } else if (mode == "backup-killed-writing") {
        const std::u8string name = std::filesystem::path(std::u8string(file.begin(), file.end())).filename().u8string();
        ravo::test::KillWhileWriting calls(std::string(name.begin(), name.end()));
        vb::UseFileCalls use(calls);
        ok = backup::backupRun({appDir, "A", file, "2026/12/13 20:00:00", "crash", false, false}, print).ok;
    } else if (mode == "backup") {
        ok = backup::backupRun({appDir, "A", file, "2026/12/13 20:00:00", "crash", false, false}, print).ok;
    } else if (mode == "restore") {
        ok = backup::restoreRun({appDir, "A", file}, [](const backup::Message&) { return true; }, print).ok;
    } else {
        return 2;
    }
    std::printf("steps %d\n", Common::crashPointsPassed());
    return ok ? 0 : 1;
}
