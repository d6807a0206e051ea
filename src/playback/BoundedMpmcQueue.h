#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// A fixed ring that any number of threads may push into and pop from without a lock. Every slot carries a
// sequence number that says whose turn it is: a producer may fill slot p mod N when its sequence equals p, a
// consumer may empty it when its sequence equals p + 1. Holds exactly Capacity items; a push into a full ring
// fails. Nothing allocates.
template <typename T, std::size_t Capacity>
class BoundedMpmcQueue
{
    static_assert (Capacity > 0);

public:
    BoundedMpmcQueue()
    {
        for (std::size_t index = 0; index < Capacity; ++index)
            slots[index].sequence.store (index, std::memory_order_relaxed);
    }

    BoundedMpmcQueue (const BoundedMpmcQueue&) = delete;
    BoundedMpmcQueue& operator= (const BoundedMpmcQueue&) = delete;

    bool push (const T& item)
    {
        auto position = enqueuePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& slot = slots[position % Capacity];
            const auto sequence = slot.sequence.load (std::memory_order_acquire);
            const auto difference = (std::int64_t) (sequence - position);

            if (difference == 0)
            {
                if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    slot.item = item;
                    slot.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false; // full
            }
            else
            {
                position = enqueuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    bool pop (T& item)
    {
        auto position = dequeuePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& slot = slots[position % Capacity];
            const auto sequence = slot.sequence.load (std::memory_order_acquire);
            const auto difference = (std::int64_t) (sequence - (position + 1));

            if (difference == 0)
            {
                if (dequeuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    item = slot.item;
                    slot.sequence.store (position + Capacity, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false; // empty
            }
            else
            {
                position = dequeuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    void clear()
    {
        T discarded{};
        while (pop (discarded))
        {
        }
    }

    static constexpr std::size_t capacity() { return Capacity; }

private:
    struct Slot
    {
        std::atomic<std::uint64_t> sequence{0};
        T item{};
    };

    std::array<Slot, Capacity> slots;
    std::atomic<std::uint64_t> enqueuePosition{0};
    std::atomic<std::uint64_t> dequeuePosition{0};
};
