#pragma once
// Makes every write that would grow a file beyond `bytes` fail in this process, as a full
// disk does, for the life of the object. Where the system has no such limit, available()
// is false and the test skips.

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include <cstddef>

namespace ravo::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes) {
#ifndef _WIN32
        if (getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        // Without this the process is killed instead of the write failing.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = static_cast<rlim_t>(bytes);
        active_ = setrlimit(RLIMIT_FSIZE, &lim) == 0;
#else
        (void)bytes;
#endif
    }
    ~FileSizeLimit() {
#ifndef _WIN32
        if (active_) setrlimit(RLIMIT_FSIZE, &old_);
        if (oldHandler_ != SIG_ERR) std::signal(SIGXFSZ, oldHandler_);
#endif
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool available() const { return active_; }

private:
    bool active_ = false;
#ifndef _WIN32
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_ERR;
#endif
};

}  // namespace ravo::test
