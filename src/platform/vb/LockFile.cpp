#include "vb/LockFile.h"
#include "vb/FileCalls.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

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

// Whether a process of this machine holds a lock on the file at path, read from the system's
// list of locks, for a lock file that this process may not open (another user's, made under a
// private umask). Told only on a local file system of a kind whose list names a file by its
// inode number as stat gives it: a lock that another machine holds on a shared folder is not
// in the list. Nothing when it cannot tell.
std::optional<bool> lockedPerSystem(const std::string& path) {
#ifdef __linux__
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;  // gone meanwhile: nobody holds it
        return std::nullopt;
    }
    struct statfs fsst {};
    if (::statfs(path.c_str(), &fsst) != 0) return std::nullopt;
    constexpr unsigned long Ext = 0xEF53, Xfs = 0x58465342, Btrfs = 0x9123683E, Tmpfs = 0x01021994;
    const auto type = static_cast<unsigned long>(fsst.f_type);
    if (type != Ext && type != Xfs && type != Btrfs && type != Tmpfs) return std::nullopt;
    std::ifstream in("/proc/locks");
    if (!in) return std::nullopt;
    // "1: OFDLCK ADVISORY WRITE -1 08:01:1234 0 1": the file as major:minor:inode. Only the
    // inode is compared (a subvolume's device differs from stat's): a lock on another file
    // of that number counts as held, which leaves the lock file alone.
    std::string ino = ":";
    ino += std::to_string(static_cast<unsigned long long>(st.st_ino));
    std::string token;
    while (in >> token)
        if (token.size() > ino.size() && token.compare(token.size() - ino.size(), ino.size(), ino) == 0 &&
            std::count(token.begin(), token.end(), ':') == 2)
            return true;
    return false;
#else
    (void)path;
    return std::nullopt;
#endif
}

// A lock file that this process may not open and that no process holds is left over: it goes
// (the folder, shared, lets this user remove it), so that the lock can be taken again. False
// when it stays (held, or it cannot be told or removed). A taker of the old file meanwhile finds
// it gone and takes the new one; one that took it in the moment before it went is seen by a
// second look at the list, and the lock is then taken for held.
bool removeLeftOver(const std::string& path, bool& heldMeanwhile) {
    const std::optional<bool> locked = lockedPerSystem(path);
    if (!locked || *locked) return false;
    const std::string aside = path + "." + std::to_string(static_cast<long long>(::getpid())) + ".gone";
    if (::rename(path.c_str(), aside.c_str()) != 0) return false;
    const std::optional<bool> after = lockedPerSystem(aside);
    if (after.value_or(true)) {
        // Taken in the moment between: it is put back under its name for its owner (unless a
        // taker has made a new one there meanwhile, which is never replaced).
        heldMeanwhile = true;
        (void)::link(aside.c_str(), path.c_str());
        ::unlink(aside.c_str());
        return false;
    }
    ::unlink(aside.c_str());
    return true;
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
        // Open to the folder's other users (as the folder is, whatever the umask), so that their
        // programs can see an owner and take the lock after it; the file holds nothing.
        const int fd = g_open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd >= 0 && create) shareWithFolder(fd, path);
        if (fd < 0) {
            if (!create && errno == ENOENT) return taken;  // none there: nothing to take
            taken.error = errno;
            // Another user's lock file that nobody holds any more: it goes, and the lock is
            // taken again on a new one.
            bool heldMeanwhile = false;
            if (errno == EACCES && Clock::now() < until && removeLeftOver(path, heldMeanwhile)) continue;
            if (heldMeanwhile) {
                taken.ownedElsewhere = true;
                return taken;
            }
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
        // None there: no owner. One that is there but may not be read (another user's) is held
        // by a living owner when the system's list of locks says so; where that cannot be told,
        // it is taken for an owner's that lives: what it guards is left alone.
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) return false;
            if (errno == EACCES) return lockedPerSystem(path).value_or(true);
            return true;
        }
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
