#include "platform/Heap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define CUBECLIENT_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUBECLIENT_OWN_ALLOCATOR 0
#endif
#endif
#ifndef CUBECLIENT_OWN_ALLOCATOR
#define CUBECLIENT_OWN_ALLOCATOR 1
#endif

namespace platform {

std::size_t tuneHeap()
{
#if defined(__GLIBC__) && CUBECLIENT_OWN_ALLOCATOR && defined(MADV_HUGEPAGE)
    static std::size_t advised = [] {
        // A chunk record (200 KB) and a chunk's meshes (several hundred KB)
        // would each be mapped and unmapped on their own: keep them in the heap.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        // Grow the heap once by the reserve, then advise large pages over it:
        // one fault then maps 2 MB instead of 4 KB. The reserve is address
        // space only until touched.
        constexpr std::size_t reserve = std::size_t(256) << 20, large = std::size_t(2) << 20;
        mallopt(M_TOP_PAD, int(reserve));
        void* probe = std::malloc(1 << 20);
        char* const top = static_cast<char*>(sbrk(0));
        mallopt(M_TOP_PAD, 128 << 10); // later growth in the usual steps
        std::size_t got = 0;
        if (probe && top != reinterpret_cast<char*>(-1)) {
            const auto from = (reinterpret_cast<std::uintptr_t>(probe) + large - 1) & ~std::uintptr_t(large - 1);
            const auto to = reinterpret_cast<std::uintptr_t>(top) & ~std::uintptr_t(large - 1);
            if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0)
                got = std::size_t(to - from);
        }
        std::free(probe);
        return got;
    }();
    return advised;
#else
    return 0;
#endif
}

} // namespace platform
