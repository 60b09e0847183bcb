#pragma once
// The system calls through which AtomicFile replaces a file: create the temporary file,
// write, sync, close, rename it into place, sync the folder. The base class makes the
// system's own calls; a test puts a layer of its own in between (UseFileCalls) to see the
// order of the calls or to make one of them fail, since no file content can show either.

#include <cstddef>
#include <filesystem>

namespace vb {

class FileCalls {
public:
    virtual ~FileCalls() = default;
    // Each returns as the system call does: -1 (or false) with errno set on failure.
    virtual int createNew(const std::filesystem::path& path);  // exclusive, write only
    virtual int openRead(const std::filesystem::path& path);   // an existing file, read only
    virtual long read(int fd, char* data, std::size_t n);
    virtual long write(int fd, const char* data, std::size_t n);
    virtual bool sync(int fd);
    virtual int close(int fd);
    virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Makes a rename inside folder durable; failures are not reported.
    virtual void syncFolder(const std::filesystem::path& folder);
};

// Files and folders of a program folder that several users share: a file or folder this
// process makes there gives each class of users (group, others) the access the folder gives
// them (a file: read and write where they may write the folder, read where they may only read
// it), whatever this user's umask, so that another user's program can take over what one user's
// program left there (a change to finish or undo, a lock file, a job folder). Nothing where the
// system refuses (a file of another user); no-ops on Windows.
void shareWithFolder(int fd, const std::filesystem::path& path);  // a file just made, open on fd
void shareWithFolder(const std::filesystem::path& path);          // a file or folder just made

// The layer in use: the system's own unless a UseFileCalls is alive.
FileCalls& fileCalls();

// Puts `calls` in use for its lifetime, then the layer that was in use before.
class UseFileCalls {
public:
    explicit UseFileCalls(FileCalls& calls);
    ~UseFileCalls();
    UseFileCalls(const UseFileCalls&) = delete;
    UseFileCalls& operator=(const UseFileCalls&) = delete;

private:
    FileCalls* previous_;
};

}  // namespace vb
