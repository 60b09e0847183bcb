#pragma once
// A folder on a file system of its own, for the tests of a full disk and of a folder that
// cannot be written: a small tmpfs holding what the folder held, or the folder bound onto
// itself read-only; unmounted at the end. Needs the right to mount (CAP_SYS_ADMIN).

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class OwnMount {
public:
    explicit OwnMount(std::string dir) : dir_(std::move(dir)) {}
    ~OwnMount() { unmount(); }
    OwnMount(const OwnMount&) = delete;
    OwnMount& operator=(const OwnMount&) = delete;

    // A tmpfs of `size` ("24m") on the folder, holding copies of what the folder held.
    bool tmpfs(const char* size) {
        namespace fs = std::filesystem;
        const fs::path dir = path(dir_), keep = path(dir_ + ".kept");
        fs::rename(dir, keep);
        fs::create_directories(dir);
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
        if (mounted_) {
            fs::copy(keep, dir, fs::copy_options::recursive);
            fs::remove_all(keep);
            memory_ = true;
        } else {
            fs::remove_all(dir);
            fs::rename(keep, dir);
        }
        return mounted_;
    }
    bool readOnlyBind() {
        if (::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        mounted_ = true;
        return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // A tmpfs gives back what it holds (but the filler) to the folder.
    void unmount() {
        namespace fs = std::filesystem;
        if (!mounted_) return;
        const fs::path dir = path(dir_), keep = path(dir_ + ".kept");
        if (memory_) {
            fs::remove(path(dir_ + "/filler"));
            fs::create_directories(keep);
            fs::copy(dir, keep, fs::copy_options::recursive);
        }
        if (::umount2(dir_.c_str(), MNT_DETACH) == 0) mounted_ = false;
        if (memory_ && !mounted_) {
            fs::remove_all(dir);
            fs::rename(keep, dir);
            memory_ = false;
        }
    }

private:
    static std::filesystem::path path(const std::string& utf8) {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    }
    std::string dir_;
    bool mounted_ = false;
    bool memory_ = false;
};

// Fills the file system of `dir` up to its last block, with the file `dir`/filler.
inline void fillDisk(const std::string& dir) {
    std::FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
}

}  // namespace testsupport
