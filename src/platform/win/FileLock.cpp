#include "win/FileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

FileLock::FileLock(std::string path) : path_(std::move(path)) {
    // A lock of the open file (not of its contents): a second open of the file, in this process
    // or another, is refused it while this one is open.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            error_ = errno;
            // A lock file that is there but cannot be written may still be held by its maker.
            const int existing = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (existing >= 0) {
                elsewhere_ = ::flock(existing, LOCK_EX | LOCK_NB) != 0;
                ::close(existing);
            }
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            elsewhere_ = true;
            return;
        }
        // The file locked must still be the one of that name: a holder that let go meanwhile
        // removed it, and the next taker makes a new one.
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path_.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());  // while still held: no taker locks a file about to go
    ::close(fd_);             // closing the file lets go of its lock
    fd_ = -1;
}

}  // namespace win
