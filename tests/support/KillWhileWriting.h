#pragma once
// For the crash tests' subjects: file calls that stop the process, as a kill does, when half
// of the first write to a temporary of the file named `name` has gone to the disk. Install
// with vb::UseFileCalls.

#include "shared/CrashPoint.h"
#include "vb/FileCalls.h"

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ravo::test {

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

}  // namespace ravo::test
