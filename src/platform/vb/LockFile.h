#pragma once
// The lock of a lock file, which a process holds while it works on something others must leave
// alone, and which the system lets go when the process ends in any way.
//
// The lock is a lock of the open file (not of the process): a second open of the file, in this
// process or another, is refused it while the first holds it, and closing another descriptor
// of the file does not let it go. It comes in two strengths:
//  - an owner's lock (bytes 0 and 1): the work of a live process; others leave it alone;
//  - a look (byte 0 alone): a process that only looks whether an owner is there, and may then
//    take the owner's lock itself (its look grows into it) or go. A look excludes owners and
//    other looks for its moment, so that it may remove a lock file nobody owns.
// A taker that meets a look waits for its moment to pass (bounded); only an owner refuses it.
// Whether an owner holds a lock file can also be asked without taking anything.
//
// The lock file exists only while a lock is held: the holder removes it as it lets go, and a
// taker that locked a file removed meanwhile tries again on the new one, so two processes never
// hold locks on different files of the same name.

#include <string>

namespace vb {

enum class LockStrength { Owner, Look };

struct LockFileTaken {
    int fd = -1;                // the open file holding the lock; -1 when not taken
    bool ownedElsewhere = false; // another open of the file holds an owner's lock
    int error = 0;              // the system's error when the lock file could not be made or
                                // locked (locksUnavailable: the file system has no locks)
};

// Takes the lock of the lock file at path in the given strength, making the file when it is
// not there (unless !create: then nothing is taken when there is none). Does not wait for an
// owner; waits while a look holds it.
LockFileTaken takeLockFile(const std::string& path, LockStrength strength, bool create = true);

// Whether err, the system's error of a lock call, says the file system provides no open-file
// locks (no lock can be held on it by any process).
bool locksUnavailable(int err);

// Turns the look held on fd into an owner's lock (nothing else can hold the file meanwhile).
bool growLockToOwner(int fd);

// Lets go of the lock held on fd: the file goes while still held, then the lock with the open.
void releaseLockFile(const std::string& path, int fd) noexcept;

// Whether another open of the lock file at path holds an owner's lock. Takes nothing; waits
// while a look holds it (the look may be growing into an owner's lock). A lock file that is
// there but may not be opened (another user's) counts as held by an owner that lives.
bool lockFileOwned(const std::string& path);

// Removes the lock file at path when no owner holds it (one that an owner killed as it let go
// left behind). An owner taking it meanwhile waits for the moment, not refused.
void removeUnownedLockFile(const std::string& path) noexcept;

// The open of lock files (as the system's open), replaceable by a test that makes a lock file
// one this process may not open (another user's); null puts the system's back. Gives the one
// in use before.
using LockFileOpen = int (*)(const char* path, int flags, unsigned mode);
LockFileOpen setLockFileOpen(LockFileOpen open);

}  // namespace vb
