#pragma once

#include <cstdint>

namespace velmo::test
{
// Counts heap allocations made on the current thread while a ScopedAllocationCounting
// is alive. Covers operator new and the C allocation functions (the test binaries link
// with --wrap for them), so juce::HeapBlock growth is seen too. Under AddressSanitizer
// the sanitizer's allocator counts them, which also sees those of a hosted plug-in.
std::int64_t allocationsCounted();
void resetAllocationsCounted();

class ScopedAllocationCounting
{
public:
    ScopedAllocationCounting();
    ~ScopedAllocationCounting();
    ScopedAllocationCounting (const ScopedAllocationCounting&) = delete;
    ScopedAllocationCounting& operator= (const ScopedAllocationCounting&) = delete;

private:
    bool wasCounting;
};

// Runs the callable with counting on and returns how many allocations it made.
template <typename Callable>
std::int64_t countAllocations (Callable&& callable)
{
    const auto before = allocationsCounted();
    {
        ScopedAllocationCounting counting;
        callable();
    }
    return allocationsCounted() - before;
}
} // namespace velmo::test
