#include "platform/Heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

TEST(Heap, ChunkSizedBlocksComeFromTheAdvisedHeap)
{
    const std::size_t advised = platform::tuneHeap();
    EXPECT_EQ(advised, platform::tuneHeap()) << "set up once";
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    // How much is advised depends on what the process did before (at the
    // game's start it is the whole reserve); the blocks' home does not.
    // A chunk record and a chunk's meshes are a few hundred KB to a few MB:
    // none of them is mapped on its own.
    const int mappedBefore = int(mallinfo2().hblks);
    void* a = std::malloc(3 << 20);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(mappedBefore, int(mallinfo2().hblks));
    std::free(a);
#else
    EXPECT_EQ(0u, advised) << "the sanitizer's allocator is left alone";
#endif
}
