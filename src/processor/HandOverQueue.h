#pragma once

#include "playback/SpscRingPositions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

// A fixed queue of hand-over records with one producing and one consuming thread at any moment. It holds exactly
// Capacity records (the ring keeps one slot free, so it is given one more); a push into a full queue is
// refused. The slots are allocated once, with the queue; nothing else allocates, nothing blocks.
template <typename Record, int Capacity>
class HandOverQueue
{
    static_assert (Capacity > 0);

public:
    // The records ready when the consumer looked, in order, readable any number of times until they are consumed.
    class Ready
    {
    public:
        template <typename Visit>
        void forEach (Visit&& visit) const
        {
            for (int index = 0; index < size1; ++index)
                visit ((*queue.slots)[(std::size_t) (start1 + index)]);
            for (int index = 0; index < size2; ++index)
                visit ((*queue.slots)[(std::size_t) (start2 + index)]);
        }

        int size() const { return size1 + size2; }

    private:
        friend class HandOverQueue;
        explicit Ready (const HandOverQueue& owner) : queue (owner) {}

        const HandOverQueue& queue;
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    };

    // Writes the record completely, then publishes it. False, writing nothing, when the queue is full.
    bool push (const Record& record)
    {
        const int slot = positions.slotToWrite();
        if (slot < 0)
            return false;

        (*slots)[(std::size_t) slot] = record;
        positions.finishedWrite();
        return true;
    }

    // Hands every record ready now to `work` as one Ready batch, then frees their slots; returns how many.
    template <typename Work>
    int consumeReady (Work&& work)
    {
        const auto span = positions.ready();
        Ready ready (*this);
        ready.start1 = span.first;
        ready.size1 = std::min (span.count, Capacity + 1 - span.first);
        ready.size2 = span.count - ready.size1;
        work (static_cast<const Ready&> (ready));
        positions.finishedRead (span.count);
        return span.count;
    }

    // Visits every record ready now, in order, and frees their slots; returns how many.
    template <typename Visit>
    int consumeEach (Visit&& visit)
    {
        return consumeReady ([&visit] (const Ready& ready) { ready.forEach (visit); });
    }

    int size() const { return positions.numReady(); }
    static constexpr int capacity() { return Capacity; }

private:
    // The slots live apart from the read and write positions, so that the positions of an owner's queues sit side by
    // side: the audio thread's look at a queue it finds empty, or a post, touches one cache line of them.
    SpscRingPositions<Capacity + 1> positions;
    std::unique_ptr<std::array<Record, (std::size_t) Capacity + 1>> slots =
        std::make_unique<std::array<Record, (std::size_t) Capacity + 1>>();
};
