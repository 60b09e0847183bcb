#pragma once
// An exclusive lock that a process holds on a lock file while it works on something others
// must leave alone, and that the system lets go when the process ends in any way:
//
//   win::FileLock lock(path + ".lock");
//   if (!lock.held()) ...   // another live process holds it
//
// Taking it does not wait for an owner. The lock file exists only while a lock is held: the
// holder removes it when it lets go, and a taker that locked a file removed meanwhile tries
// again on the new one, so two processes never hold locks on different files of the same name.
// A process that only looks (FileLock::ownedElsewhere, or a lock taken as a look) never makes an
// owner taking the lock at that moment find it held (vb/LockFile.h).

#include "vb/LockFile.h"

#include <string>

namespace win {

class FileLock {
public:
    using Strength = vb::LockStrength;
    // Takes the lock (an owner's, or a look that may grow into one). With !create, a lock file
    // that is not there is not made (nothing is held then).
    explicit FileLock(std::string path, Strength strength = Strength::Owner, bool create = true);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // True when this object holds the lock.
    bool held() const { return fd_ >= 0; }
    // True when another open of the file, in this process or another, holds an owner's lock.
    bool heldElsewhere() const { return elsewhere_; }
    // The system's error code when the lock file could not be made (a folder that cannot be
    // written): nobody holds a lock then; 0 otherwise.
    int error() const { return error_; }
    // Turns a look held into an owner's lock. False when none is held.
    bool becomeOwner();
    // Lets go of the lock (removing the lock file); nothing when not held.
    void release() noexcept;

    // Whether another open of the lock file at path holds an owner's lock; takes nothing.
    static bool ownedElsewhere(const std::string& path) { return vb::lockFileOwned(path); }

private:
    std::string path_;
    int fd_ = -1;
    bool elsewhere_ = false;
    int error_ = 0;
};

}  // namespace win
