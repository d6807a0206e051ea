#include "model/IdCounters.h"

#include <limits>

std::atomic<std::uint64_t>& blockIdCounter()
{
    static std::atomic<std::uint64_t> nextId{1};
    return nextId;
}

std::atomic<std::uint64_t>& madrigalIdCounter()
{
    static std::atomic<std::uint64_t> nextId{1};
    return nextId;
}

std::uint64_t takeNextId (std::atomic<std::uint64_t>& counter)
{
    return counter.fetch_add (1);
}

void raiseIdCounterPast (std::atomic<std::uint64_t>& counter, std::uint64_t id)
{
    // The largest id cannot be passed without wrapping to 0, which would hand out "no block".
    const std::uint64_t wanted = id == std::numeric_limits<std::uint64_t>::max() ? id : id + 1;
    auto current = counter.load();
    while (current < wanted && !counter.compare_exchange_weak (current, wanted))
    {
    }
}
