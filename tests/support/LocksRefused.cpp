// A file system without open-file locks, loaded into a process before the system library
// (LD_PRELOAD): every lock of an open file, and every question about one, answers ENOLCK, as
// such a file system does. Other uses of fcntl go to the system.
#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>

namespace {

using Fcntl = int (*)(int, int, ...);

bool openFileLock(int cmd) { return cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK; }

int forward(const char* name, int fd, int cmd, void* arg) {
    const auto real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, name));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, cmd, arg);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (openFileLock(cmd)) {
        errno = ENOLCK;
        return -1;
    }
    return forward("fcntl", fd, cmd, arg);
}

__attribute__((visibility("default"))) int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (openFileLock(cmd)) {
        errno = ENOLCK;
        return -1;
    }
    return forward("fcntl64", fd, cmd, arg);
}

}
