#include "vb/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifdef __GLIBC__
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
#endif

}  // namespace
