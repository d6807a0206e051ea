#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <memory>

// A fixed queue of hand-over records with one producing and one consuming thread at any moment. It holds exactly
// Capacity records (juce::AbstractFifo keeps one slot free, so it is given one more); a push into a full queue is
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
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
            return false;

        (*slots)[(std::size_t) (size1 > 0 ? start1 : start2)] = record;
        fifo.finishedWrite (1);
        return true;
    }

    // Hands every record ready now to `work` as one Ready batch, then frees their slots; returns how many.
    template <typename Work>
    int consumeReady (Work&& work)
    {
        Ready ready (*this);
        fifo.prepareToRead (fifo.getNumReady(), ready.start1, ready.size1, ready.start2, ready.size2);
        work (static_cast<const Ready&> (ready));
        fifo.finishedRead (ready.size());
        return ready.size();
    }

    // Visits every record ready now, in order, and frees their slots; returns how many.
    template <typename Visit>
    int consumeEach (Visit&& visit)
    {
        return consumeReady ([&visit] (const Ready& ready) { ready.forEach (visit); });
    }

    int size() const { return fifo.getNumReady(); }
    static constexpr int capacity() { return Capacity; }

private:
    // The slots live apart from the read and write positions, so that the positions of an owner's queues sit side by
    // side: the audio thread's look at a queue it finds empty, or a post, touches one cache line of them.
    juce::AbstractFifo fifo{Capacity + 1};
    std::unique_ptr<std::array<Record, (std::size_t) Capacity + 1>> slots =
        std::make_unique<std::array<Record, (std::size_t) Capacity + 1>>();
};
