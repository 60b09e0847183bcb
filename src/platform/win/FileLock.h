#pragma once
// An exclusive lock that a process holds on a lock file while it works on something others
// must leave alone, and that the system lets go when the process ends in any way:
//
//   win::FileLock lock(path + ".lock");
//   if (!lock.held()) ...   // another live process holds it
//
// Taking it does not wait. The lock file exists only while a lock is held: the holder removes
// it when it lets go, and a taker that locked a file removed meanwhile tries again on the new
// one, so two processes never hold locks on different files of the same name.

#include <string>

namespace win {

class FileLock {
public:
    explicit FileLock(std::string path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // True when this object holds the lock.
    bool held() const { return fd_ >= 0; }
    // True when another open of the file, in this process or another, holds the lock.
    bool heldElsewhere() const { return elsewhere_; }
    // The system's error code when the lock file could not be made (a folder that cannot be
    // written): nobody holds a lock then; 0 otherwise.
    int error() const { return error_; }
    // Lets go of the lock (removing the lock file); nothing when not held.
    void release() noexcept;

private:
    std::string path_;
    int fd_ = -1;
    bool elsewhere_ = false;
    int error_ = 0;
};

}  // namespace win
