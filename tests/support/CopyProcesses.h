// What the tests of copies made by processes of their own share: whole-file reads and writes,
// the names a copy left beside its files, and file calls that stop a copier for good after its
// first write.
#pragma once

#include "vb/FileCalls.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A file's whole bytes; empty when it cannot be read.
inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes bytes as the whole file, making its folder first.
inline void writeAll(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in folder that are not the files given, sorted.
inline std::vector<std::string> othersIn(const std::string& folder, const std::vector<std::string>& files) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (std::find(files.begin(), files.end(), n) == files.end()) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// File calls under which a copy stops for good after its first write: the process is then a
// copier still running, part-way through its copy.
class StopsAfterFirstWrite : public vb::FileCalls {
public:
    explicit StopsAfterFirstWrite(std::function<void()> hold) : hold_(std::move(hold)) {}
    long write(int fd, const char* data, std::size_t n) override {
        const long w = vb::FileCalls::write(fd, data, n);
        if (++writes_ == 1) hold_();
        return w;
    }

private:
    std::function<void()> hold_;
    int writes_ = 0;
};

}  // namespace testsupport
