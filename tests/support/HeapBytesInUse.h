#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (its header comes with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace velmo::test
{
// The bytes the allocator has handed out and not yet taken back, over all threads: under AddressSanitizer its own
// allocator's count, otherwise glibc's (small chunks and mapped ones). Differences between two readings tell what an
// operation keeps.
inline std::size_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
} // namespace velmo::test
