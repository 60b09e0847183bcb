/*
 * Ties a lock taken through vb/LockFile.h to an object's lifetime; a negative fd_ means nothing is
 * held.
 */
#include "win/FileLock.h"

namespace win {

FileLock::FileLock(std::string path, Strength strength, bool create) : path_(std::move(path)) {
    const vb::LockFileTaken taken = vb::takeLockFile(path_, strength, create);
    fd_ = taken.fd;
    elsewhere_ = taken.ownedElsewhere;
    error_ = taken.error;
}

FileLock::~FileLock() { release(); }

bool FileLock::becomeOwner() { return fd_ >= 0 && vb::growLockToOwner(fd_); }

void FileLock::release() noexcept {
    if (fd_ < 0) return;
    vb::releaseLockFile(path_, fd_);
    // Makes a later call, such as the destructor's, do nothing.
    fd_ = -1;
}

}  // namespace win
