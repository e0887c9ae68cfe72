// How the C library's allocator serves the world's memory. Every chunk that
// arrives and every mesh built from it is fresh memory, and on virtual machines
// a first touch of a small page can cost more than the work that fills it.
#pragma once

#include <cstddef>

namespace platform {

// Keeps large blocks in the heap (freed ones are reused instead of mapped
// anew) and asks the system for large pages over a reserved stretch of it.
// Call once at start-up, before the world loads. Does nothing where the
// allocator is not glibc's, or under the address sanitizer (which has its own).
// Returns the bytes of heap now advised for large pages (0 when none).
std::size_t tuneHeap();

} // namespace platform
