#include "vb/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// AddressSanitizer replaces the C library's allocator: the setting cannot be made there.
#if defined(__SANITIZE_ADDRESS__)
#define RAVO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAVO_OWN_ALLOCATOR 1
#endif
#endif

namespace {

#if defined(__GLIBC__) && defined(RAVO_OWN_ALLOCATOR)
// The sanitizer's allocator takes no setting: the call says so rather than claim it.
TEST(KeepFreedMemoryForReuse, ServesLargeBlocksFromTheHeap) {
    EXPECT_FALSE(vb::keepFreedMemoryForReuse());
    EXPECT_FALSE(vb::keepFreedMemoryForReuse());
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's; its heap is not under test";
}
#elif defined(__GLIBC__)
// With the setting made, a 20 MB block (a PDF page buffer's size) comes from the heap instead
// of a mapping of its own, and freeing it keeps the memory for the next one.
TEST(KeepFreedMemoryForReuse, ServesLargeBlocksFromTheHeap) {
    ASSERT_TRUE(vb::keepFreedMemoryForReuse());
    EXPECT_TRUE(vb::keepFreedMemoryForReuse());  // once per process; later calls agree

    const size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(20u << 20);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 20u << 20);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "the block got a mapping of its own";
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, 20u << 20) << "the freed block was handed back to the system";
}

// Free memory between blocks in use goes back once it is worth it; the free top of the heap,
// where the next large block will come from, stays either way.
TEST(ReturnScatteredFreedMemory, KeepsTheFreeTopAndReturnsWhatLiesBetween) {
    ASSERT_TRUE(vb::keepFreedMemoryForReuse());
    void* between = std::malloc(16u << 20);
    void* guard = std::malloc(1u << 20);  // in use above it, so it cannot join the top
    void* top = std::malloc(20u << 20);
    ASSERT_TRUE(between && guard && top);
    std::memset(between, 1, 16u << 20);
    std::memset(top, 1, 20u << 20);
    std::free(between);
    std::free(top);
    ASSERT_GE(mallinfo2().keepcost, 20u << 20) << "the last block did not join the free top";

    EXPECT_FALSE(vb::returnScatteredFreedMemory(64u << 20)) << "16 MB between blocks is below the amount asked";
    EXPECT_GE(mallinfo2().keepcost, 20u << 20);
    EXPECT_TRUE(vb::returnScatteredFreedMemory(8u << 20));
    EXPECT_GE(mallinfo2().keepcost, 20u << 20) << "the free top was handed back";
    std::free(guard);
}
#endif

}  // namespace
