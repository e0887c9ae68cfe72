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
        // would each be mapped and unmapped on their own: keep them in the
        // heap, and keep what is freed there for the next ones.
        constexpr std::size_t mapAbove = std::size_t(32) << 20, reserve = std::size_t(256) << 20;
        constexpr std::size_t large = std::size_t(2) << 20;
        mallopt(M_MMAP_THRESHOLD, int(mapAbove));
        mallopt(M_TRIM_THRESHOLD, int(2 * reserve));
        // Grow the heap once by the reserve (a block larger than its free top
        // makes it grow), then advise large pages over all of its free top: one
        // fault then maps 2 MB instead of 4 KB. Untouched, the reserve is
        // address space only.
        const std::size_t freeTop = mallinfo2().keepcost;
        if (freeTop + (std::size_t(1) << 20) < mapAbove) {
            mallopt(M_TOP_PAD, int(reserve));
            void* volatile probe = std::malloc(freeTop + (std::size_t(1) << 20)); // kept: the growth is the point
            std::free(probe);
            mallopt(M_TOP_PAD, 128 << 10); // later growth in the usual steps
        }
        // The free top ends at the break while the heap is one stretch (where
        // it could not grow in place the advice is merely lost: it is advisory).
        char* const brk = static_cast<char*>(sbrk(0));
        const std::size_t top = mallinfo2().keepcost;
        if (brk == reinterpret_cast<char*>(-1) || top == 0)
            return std::size_t(0);
        const auto end = reinterpret_cast<std::uintptr_t>(brk);
        const auto from = (end - top + large - 1) & ~std::uintptr_t(large - 1);
        const auto to = end & ~std::uintptr_t(large - 1);
        if (to <= from || madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0)
            return std::size_t(0);
        return std::size_t(to - from);
    }();
    return advised;
#else
    return 0;
#endif
}

} // namespace platform
