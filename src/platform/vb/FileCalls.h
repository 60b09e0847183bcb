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
