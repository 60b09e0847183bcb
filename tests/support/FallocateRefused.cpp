// A file system that cannot set room aside for a file, loaded into a process before the system
// library (LD_PRELOAD): every posix_fallocate answers EOPNOTSUPP, as some file systems do.
#include <cerrno>
#include <sys/types.h>

extern "C" {

__attribute__((visibility("default"))) int posix_fallocate(int, off_t, off_t) { return EOPNOTSUPP; }
__attribute__((visibility("default"))) int posix_fallocate64(int, off_t, off_t) { return EOPNOTSUPP; }

}
