#pragma once

#include "playback/SpscRingPositions.h"

#include <array>
#include <cstddef>
#include <memory>

// A fixed queue with one writing and one reading thread, holding exactly Capacity items (the ring keeps one
// slot free, so it is given one more). A push into a full queue fails and the item is lost. The slots are allocated
// once, with the queue; pushing and popping allocate nothing.
template <typename T, int Capacity>
class SpscEventQueue
{
    static_assert (Capacity > 0);

public:
    bool push (const T& item)
    {
        const int slot = positions.slotToWrite();
        if (slot < 0)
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

private:
    // The slots live apart from the read and write positions: an owner that looks at several queues in every block
    // keeps their positions side by side on one cache line, and a block that finds them empty touches no slot.
    SpscRingPositions<Capacity + 1> positions;
    std::unique_ptr<std::array<T, (std::size_t) Capacity + 1>> slots =
        std::make_unique<std::array<T, (std::size_t) Capacity + 1>>();
};
