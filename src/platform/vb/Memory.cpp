#include "vb/Memory.h"

// Any C library header defines __GLIBC__ on glibc; it must come before the test of it.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vb {

void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

bool keepFreedMemoryForReuse() {
#ifdef __GLIBC__
    static const bool done = [] {
        return mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
    }();
    return done;
#else
    return false;
#endif
}

}  // namespace vb
