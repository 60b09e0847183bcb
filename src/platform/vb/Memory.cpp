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

namespace {
// The free top of the heap kept resident: what the setting below keeps anyway.
constexpr std::size_t kKeptTop = std::size_t(64) << 20;
}  // namespace

bool returnScatteredFreedMemory(std::size_t atLeast) {
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    const std::size_t scattered = info.fordblks > info.keepcost ? info.fordblks - info.keepcost : 0;
    if (scattered < atLeast) return false;
    malloc_trim(kKeptTop);
    return true;
#else
    (void)atLeast;
    return false;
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
