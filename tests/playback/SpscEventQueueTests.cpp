#include "playback/SpscEventQueue.h"

#include <gtest/gtest.h>

#include <vector>

// The engines' fixed queues between the message thread and the audio thread: exactly their capacity, in order
// across the wrap of the ring, a full queue refusing, and a clear dropping what waits.

namespace
{
struct Item
{
    int number = 0;
    double when = 0.0;
};

template <typename Queue>
std::vector<int> drain (Queue& queue)
{
    std::vector<int> numbers;
    Item item;
    while (queue.pop (item))
    {
        EXPECT_EQ (item.when, item.number * 0.5) << "an item comes out whole";
        numbers.push_back (item.number);
    }
    return numbers;
}

TEST (SpscEventQueue, HoldsItsFullCapacityInOrderAcrossTheWrapAndRefusesWhenFull)
{
    SpscEventQueue<Item, 4> queue;
    Item item;
    EXPECT_FALSE (queue.pop (item)) << "an empty queue gives nothing";

    for (int number = 1; number <= 4; ++number)
        EXPECT_TRUE (queue.push ({number, number * 0.5}));
    EXPECT_FALSE (queue.push ({5, 2.5})) << "a full queue refuses";
    EXPECT_EQ (queue.size(), 4);
    EXPECT_EQ (drain (queue), (std::vector<int>{1, 2, 3, 4}));

    // The ring now starts near its end: the items wrap round and still come out in order, each one whole.
    for (int round = 0; round < 3; ++round)
    {
        const int first = 10 * (round + 1);
        for (int number = first; number < first + 3; ++number)
            EXPECT_TRUE (queue.push ({number, number * 0.5}));
        EXPECT_EQ (drain (queue), (std::vector<int>{first, first + 1, first + 2}));
    }

    queue.push ({7, 3.5});
    queue.push ({8, 4.0});
    queue.clear();
    EXPECT_EQ (queue.size(), 0) << "a clear drops what waits";
    EXPECT_TRUE (drain (queue).empty());
    for (int number = 1; number <= 4; ++number)
        EXPECT_TRUE (queue.push ({number, number * 0.5})) << "a cleared queue holds its full capacity again";
}
} // namespace
