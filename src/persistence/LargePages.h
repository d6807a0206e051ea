#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

#if JUCE_LINUX
#include <sys/mman.h>
#endif

// A big block read or inflated in one go is fresh memory from the system, faulted in a page at a time as it is
// written: for a preset of many blocks that cost as much as the copy itself. Asking for large pages for the block's
// whole 2 MB stretches makes it a fault per 2 MB. Only advice: where there are no large pages nothing changes.
namespace LargePages
{
inline void prefer ([[maybe_unused]] void* data, [[maybe_unused]] size_t size)
{
#if JUCE_LINUX && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t (2) << 20;
    if (data == nullptr || size < 2 * kLargePage)
        return;
    const auto begin = ((std::uintptr_t) data + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = ((std::uintptr_t) data + size) & ~(kLargePage - 1);
    if (end > begin)
        madvise ((void*) begin, end - begin, MADV_HUGEPAGE);
#endif
}
} // namespace LargePages
