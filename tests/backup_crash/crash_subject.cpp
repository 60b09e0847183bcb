// The crash-test build of the backup program's runs, run by the crash test: carries out one
// backup or restore on a program folder, stopping at the step that RAVO_CRASH_AT names.
// Prints the number of steps passed; exit 0 on success, 1 on failure, 86 when stopped.
// Mode "backup-killed-writing" makes a backup that is killed half-way through writing the
// chosen file (".txt" or an archive), as a kill in the middle of a long write would.

#include "backup/core/Runs.h"
#include "shared/CrashPoint.h"
#include "vb/FileCalls.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Stops the process, as a kill does, when half of the first write to the temporary of the
// chosen file has gone to the disk.
class KillWhileWriting : public vb::FileCalls {
public:
    explicit KillWhileWriting(std::string name) : prefix_("." + std::move(name) + ".") {}
    int createNew(const std::filesystem::path& path) override {
        const int fd = vb::FileCalls::createNew(path);
        const std::u8string n = path.filename().u8string();
        if (std::string(n.begin(), n.end()).rfind(prefix_, 0) == 0) watched_ = fd;
        return fd;
    }
    long write(int fd, const char* data, std::size_t n) override {
        if (fd == watched_ && watched_ >= 0) {
            vb::FileCalls::write(fd, data, n / 2 + 1);
            std::_Exit(Common::CrashExitCode);
        }
        return vb::FileCalls::write(fd, data, n);
    }

private:
    std::string prefix_;
    int watched_ = -1;
};

}  // namespace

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
        KillWhileWriting calls(std::string(name.begin(), name.end()));
        vb::UseFileCalls use(calls);
        ok = backup::backupRun({appDir, "A", file, "2026/12/13 20:00:00", "crash", false, false}, print).ok;
    } else if (mode == "restore") {
        ok = backup::restoreRun({appDir, "A", file}, [](const backup::Message&) { return true; }, print).ok;
    } else {
        return 2;
    }
    std::printf("steps %d\n", Common::crashPointsPassed());
    return ok ? 0 : 1;
}
