#pragma once

#include <atomic>

// The read and write positions of a ring of Size slots with one writing and one reading thread. One slot always stays
// free, so that a full ring can be told from an empty one: the ring holds at most Size - 1 items. The writer fills a
// slot and then moves the write position on; the reader takes what lies between the two positions and then moves the
// read position on. Inline, so that looking at a ring that turns out empty, which the audio thread does many times a
// block, costs two loads and no call.
template <int Size>
class SpscRingPositions
{
    static_assert (Size > 1);

public:
    // The items ready to read, oldest first: count of them from slot first on, going round past the last slot to 0.
    struct Span
    {
        int first = 0;
        int count = 0;
    };

    Span ready() const noexcept
    {
        const int read = readPosition.load();
        const int write = writePosition.load();
        return {read, write >= read ? write - read : Size - (read - write)};
    }

    int numReady() const noexcept { return ready().count; }

    // The slot the next item goes into, or -1 when the ring is full.
    int slotToWrite() const noexcept
    {
        const int write = writePosition.load();
        return following (write) == readPosition.load() ? -1 : write;
    }

    // Publishes the item just written into slotToWrite().
    void finishedWrite() noexcept { writePosition.store (following (writePosition.load())); }

    // Frees the count oldest slots, which the reader is done with.
    void finishedRead (int count) noexcept
    {
        const int read = readPosition.load() + count;
        readPosition.store (read >= Size ? read - Size : read);
    }

    // Empties the ring. Only safe while neither side is using it.
    void reset() noexcept
    {
        writePosition.store (0);
        readPosition.store (0);
    }

private:
    static int following (int slot) noexcept { return slot + 1 == Size ? 0 : slot + 1; }

    std::atomic<int> readPosition{0};
    std::atomic<int> writePosition{0};
};
