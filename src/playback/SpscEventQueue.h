#pragma once

#include "playback/SpscRingPositions.h"

#include <array>
#include <cstddef>
#include <memory>

// A fixed queue with one writing and one reading thread, holding exactly Capacity items (the ring keeps one
// slot free, so it is given one more). A push into a full queue fails and the item is lost. The slots are allocated
// with the queue; pushing and popping allocate nothing. An owner that keeps a queue it will not use for a long time
// may hand the slots back and give them again later; without slots every push fails.
template <typename T, int Capacity>
class SpscEventQueue
{
    static_assert (Capacity > 0);

public:
    using Slots = std::array<T, (std::size_t) Capacity + 1>;

    explicit SpscEventQueue (bool allocateSlots = true)
    {
        if (allocateSlots)
            slots = std::make_unique<Slots>();
    }

    bool push (const T& item)
    {
        const int slot = positions.slotToWrite();
        if (slot < 0 || slots == nullptr)
            return false;

        (*slots)[(std::size_t) slot] = item;
        positions.finishedWrite();
        return true;
    }

    bool pop (T& item)
    {
        const auto ready = positions.ready();
        if (ready.count == 0)
            return false;

        item = (*slots)[(std::size_t) ready.first];
        positions.finishedRead (1);
        return true;
    }

    // Drops everything waiting. Only safe while the reading side is kept out (the processor lock).
    void clear() { positions.reset(); }

    int size() const { return positions.numReady(); }
    static constexpr int capacity() { return Capacity; }

    // Taking slots later: only while neither side uses the queue (the processor lock).
    bool hasSlots() const { return slots != nullptr; }
    // Takes `spare` when the queue has no slots; otherwise `spare` stays with the caller.
    void adoptSlots (std::unique_ptr<Slots>& spare)
    {
        if (slots != nullptr || spare == nullptr)
            return;
        positions.reset();
        slots = std::move (spare);
    }

private:
    // The slots live apart from the read and write positions: an owner that looks at several queues in every block
    // keeps their positions side by side on one cache line, and a block that finds them empty touches no slot.
    SpscRingPositions<Capacity + 1> positions;
    std::unique_ptr<Slots> slots;
};
