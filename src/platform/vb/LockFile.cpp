#include "vb/LockFile.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

using Clock = std::chrono::steady_clock;

constexpr off_t OwnerLength = 2;  // an owner's lock: bytes 0 and 1
constexpr off_t LookLength = 1;   // a look: byte 0 alone
// How long a taker waits for looks to pass. A look lasts a few system calls; one that stays
// longer than this is taken for an owner.
constexpr auto LookWait = std::chrono::seconds(5);

struct flock lockRange(short type, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = length;
    fl.l_pid = 0;
    return fl;
}

enum class Holder { None, Look, Owner };

// Who else holds the file open on fd, asked without taking anything.
Holder holderOf(int fd) {
    struct flock fl = lockRange(F_WRLCK, OwnerLength);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return Holder::Owner;  // cannot tell: left alone
    if (fl.l_type == F_UNLCK) return Holder::None;
    return fl.l_start == 0 && fl.l_len == LookLength ? Holder::Look : Holder::Owner;
}

// Whether the file open on fd is still the one of that name.
bool stillNamed(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

void brieflyWait() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

int systemOpen(const char* path, int flags, unsigned mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }

LockFileOpen g_open = systemOpen;

}  // namespace

LockFileOpen setLockFileOpen(LockFileOpen open) {
    const LockFileOpen before = g_open;
    g_open = open ? open : systemOpen;
    return before;
}

LockFileTaken takeLockFile(const std::string& path, LockStrength strength, bool create) {
    LockFileTaken taken;
    const auto until = Clock::now() + LookWait;
    for (;;) {
        // Readable by the folder's other users (as the umask allows), so that their programs
        // can see an owner; the file holds nothing.
        const int fd = g_open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd < 0) {
            if (!create && errno == ENOENT) return taken;  // none there: nothing to take
            taken.error = errno;
            // A lock file that is there but cannot be written may still be held by its owner.
            taken.ownedElsewhere = lockFileOwned(path);
            return taken;
        }
        struct flock fl = lockRange(F_WRLCK, strength == LockStrength::Owner ? OwnerLength : LookLength);
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
            if (stillNamed(fd, path)) {
                taken.fd = fd;
                return taken;
            }
            // The holder before let go meanwhile and removed the file: the next taker makes a
            // new one.
            ::close(fd);
            if (Clock::now() >= until) {
                taken.ownedElsewhere = true;
                return taken;
            }
            continue;
        }
        const int err = errno;
        if (err != EAGAIN && err != EACCES) {
            // Where no process can hold a lock the file guards nothing: it does not stay to be
            // taken for an owner's.
            if (locksUnavailable(err) && stillNamed(fd, path)) ::unlink(path.c_str());
            ::close(fd);
            taken.error = err;
            return taken;
        }
        const Holder holder = holderOf(fd);
        ::close(fd);
        if (holder == Holder::Owner || Clock::now() >= until) {
            taken.ownedElsewhere = true;
            return taken;
        }
        // A look (or a holder that let go meanwhile): its moment passes.
        if (holder == Holder::Look) brieflyWait();
    }
}

bool locksUnavailable(int err) {
    return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS;
}

bool growLockToOwner(int fd) {
    struct flock fl = lockRange(F_WRLCK, OwnerLength);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void releaseLockFile(const std::string& path, int fd) noexcept {
    if (fd < 0) return;
    ::unlink(path.c_str());  // while still held: no taker locks a file about to go
    ::close(fd);             // closing the file lets go of its lock
}

bool lockFileOwned(const std::string& path) {
    const auto until = Clock::now() + LookWait;
    for (;;) {
        const int fd = g_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
        // None there: no owner. One that is there but may not be read (another user's) cannot
        // be asked, and is taken for an owner's that lives: what it guards is left alone.
        if (fd < 0) return errno != ENOENT && errno != ENOTDIR;
        const Holder holder = holderOf(fd);
        ::close(fd);
        if (holder == Holder::Look && Clock::now() < until) {
            brieflyWait();
            continue;
        }
        return holder != Holder::None;
    }
}

void removeUnownedLockFile(const std::string& path) noexcept {
    const LockFileTaken look = takeLockFile(path, LockStrength::Look, false);
    releaseLockFile(path, look.fd);
}

}  // namespace vb
