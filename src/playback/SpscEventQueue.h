#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <memory>

// A fixed queue with one writing and one reading thread, holding exactly Capacity items (the FIFO keeps one
// slot free, so it is given one more). A push into a full queue fails and the item is lost. The slots are allocated
// once, with the queue; pushing and popping allocate nothing.
template <typename T, int Capacity>
class SpscEventQueue
{
    static_assert (Capacity > 0);

public:
    bool push (const T& item)
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;

        (*slots)[(std::size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)] = item;
        return true;
    }

    bool pop (T& item)
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;

        item = (*slots)[(std::size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
        return true;
    }

    // Drops everything waiting. Only safe while the reading side is kept out (the processor lock).
    void clear() { fifo.reset(); }

    int size() const { return fifo.getNumReady(); }
    static constexpr int capacity() { return Capacity; }

private:
    // The slots live apart from the read and write positions: an owner that looks at several queues in every block
    // keeps their positions side by side on one cache line, and a block that finds them empty touches no slot.
    juce::AbstractFifo fifo{Capacity + 1};
    std::unique_ptr<std::array<T, (std::size_t) Capacity + 1>> slots =
        std::make_unique<std::array<T, (std::size_t) Capacity + 1>>();
};
