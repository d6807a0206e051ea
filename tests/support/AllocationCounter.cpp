/*
 * Counts heap allocations on threads that have switched counting on. Allocation calls enter
 * through the linker's wrappers or the replaced operator new, pass noteAllocation and go on to the
 * real allocator; with the sanitizer's hooks installed, the hook counts instead. The on/off flag
 * belongs to each thread, but the total is shared, so a reset affects other threads' measurements
 * too.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingOnThisThread = false;
std::atomic<std::int64_t> counted { 0 };

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

void countSanitizerAllocation (const volatile void*, std::size_t)
{
    if (countingOnThisThread)
        counted.fetch_add (1, std::memory_order_relaxed);
}

void ignoreSanitizerFree (const volatile void*) {}

// Under AddressSanitizer every heap allocation in the process passes the sanitizer's allocator, a hosted plug-in's
// included (it calls malloc without this binary's wrappers): allocations are counted there, and only there.
const bool countedBySanitizer =
    __sanitizer_install_malloc_and_free_hooks (countSanitizerAllocation, ignoreSanitizerFree) != 0;
#else
constexpr bool countedBySanitizer = false;
#endif

inline void noteAllocation()
{
    // The wrappers' own calls to the real allocator also reach the sanitizer's hook, so counting
    // here as well would count them twice. If the hooks could not be installed, counting stays
    // here.
    if (countingOnThisThread && !countedBySanitizer)
        counted.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
// With --wrap the linker sends calls to malloc to __wrap_malloc and resolves __real_malloc to the
// original. C linkage keeps the names in the form it matches.
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void* __real_aligned_alloc (std::size_t, std::size_t);
int __real_posix_memalign (void**, std::size_t, std::size_t);

void* __wrap_malloc (std::size_t size)
{
    noteAllocation();
    return __real_malloc (size);
}

void* __wrap_calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __real_calloc (count, size);
}

void* __wrap_realloc (void* pointer, std::size_t size)
{
    // Counted per call, whether the block moves, stays in place or the call fails.
    noteAllocation();
    return __real_realloc (pointer, size);
}

void* __wrap_aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __real_aligned_alloc (alignment, size);
}

int __wrap_posix_memalign (void** pointer, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __real_posix_memalign (pointer, alignment, size);
}
}

void* operator new (std::size_t size)
{
    noteAllocation();
    // Calling plain malloc would pass the wrapper and count twice. Zero becomes 1 because malloc
    // (0) may return null, which would be taken for a failure.
    if (auto* p = __real_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __real_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace velmo::test
{
std::int64_t allocationsCounted() { return counted.load (std::memory_order_relaxed); }
// Don't call this inside countAllocations: with 5 before, a reset and 2 more, it would return -3.
void resetAllocationsCounted() { counted.store (0, std::memory_order_relaxed); }

// Remembers the previous flag, so the end of a nested scope leaves the outer one counting. Destroy
// it on the thread that made it, since the flag is per thread.
ScopedAllocationCounting::ScopedAllocationCounting() : wasCounting (countingOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounting::~ScopedAllocationCounting()
{
    countingOnThisThread = wasCounting;
}
} // namespace velmo::test
