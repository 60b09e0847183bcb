// Linked into every test program: before main runs, the program gets a folder of its own
// and points TMPDIR and XDG_RUNTIME_DIR at it, so that everything it and the programs it
// starts put there (single-instance locks, status slots, the bridge pipe, temporary
// folders) is private to this run: two test runs at once never meet, and no test takes a
// lock of a program the user is running. The folder is removed when the program ends,
// also after failed tests.
//
// It also sets a wait limit (RAVO_WAIT_LIMIT_MS, see win/WaitLimit.h) unless one is set:
// a wait of the programs that has no end of its own then fails a test instead of hanging it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

class PrivateFolders {
public:
    PrivateFolders() {
        ::setenv("RAVO_WAIT_LIMIT_MS", "10000", 0);
        // A test program started by another one (a helper mode) stays in its parent's folder.
        if (std::getenv("RAVO_TEST_PRIVATE_DIR")) return;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ravo-run-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("private test folder");
            return;
        }
        dir_ = pattern;
        owner_ = ::getpid();
        ::setenv("RAVO_TEST_PRIVATE_DIR", dir_.c_str(), 1);
        ::setenv("TMPDIR", dir_.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    ~PrivateFolders() {
        // A forked child that ends through exit() must not remove its parent's folder.
        if (dir_.empty() || ::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    std::string dir_;
    pid_t owner_ = 0;
};

const PrivateFolders privateFolders;

}  // namespace
