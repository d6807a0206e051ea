/*
 * Checks that the bounded queue returns items in order, refuses a push when full, and neither
 * loses nor repeats items when several threads push and pop at once. The first two tests use one
 * thread, where every result is predictable; the last can only check order per producer and the
 * complete set at the end.
 */
#include "playback/BoundedMpmcQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
TEST (BoundedMpmcQueue, HandsItemsBackInTheOrderTheyWentIn)
{
    auto queue = std::make_unique<BoundedMpmcQueue<int, 8>>();
    for (int value = 1; value <= 5; ++value)
        ASSERT_TRUE (queue->push (value));

    std::vector<int> taken;
    int value = 0;
    while (queue->pop (value))
        taken.push_back (value);

    EXPECT_EQ (taken, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST (BoundedMpmcQueue, HoldsExactlyItsCapacityAndRefusesOneMore)
{
    auto queue = std::make_unique<BoundedMpmcQueue<int, 256>>();
    for (int value = 0; value < 256; ++value)
        ASSERT_TRUE (queue->push (value)) << value;
    // A full queue refuses the new item instead of overwriting the oldest: the pop below still
    // returns 0.
    EXPECT_FALSE (queue->push (256));

    // Room made by a pop is usable again, across the wrap of the ring.
    int value = -1;
    ASSERT_TRUE (queue->pop (value));
    EXPECT_EQ (value, 0);
    EXPECT_TRUE (queue->push (256));
    EXPECT_FALSE (queue->push (257));

    // Called while the queue is full and its positions have wrapped, so clearing must work from
    // any position and leave the queue usable.
    queue->clear();
    EXPECT_FALSE (queue->pop (value));
    EXPECT_TRUE (queue->push (7));
}

TEST (BoundedMpmcQueue, ManyProducersAndConsumersLoseAndDuplicateNothing)
{
    constexpr int kProducers = 4;
    constexpr int kConsumers = 4;
    constexpr int kItemsPerProducer = 50000;
    constexpr int kTotal = kProducers * kItemsPerProducer;

    auto queue = std::make_unique<BoundedMpmcQueue<int, 256>>();
    std::atomic<int> consumed{0};
    std::vector<std::vector<int>> takenByConsumer (kConsumers);
    std::vector<std::thread> threads;

    for (int producer = 0; producer < kProducers; ++producer)
        threads.emplace_back (
            [&, producer]
            {
                for (int item = 0; item < kItemsPerProducer; ++item)
                    while (!queue->push (producer * kItemsPerProducer + item))
                        std::this_thread::yield();
            });

    for (int consumer = 0; consumer < kConsumers; ++consumer)
        threads.emplace_back (
            [&, consumer]
            {
                auto& taken = takenByConsumer[(size_t) consumer];
                int value = 0;
                // Ends on the shared count, not on a failed pop, since the queue may be empty only
                // for a moment while producers are still running.
                while (consumed.load() < kTotal)
                {
                    if (queue->pop (value))
                    {
                        taken.push_back (value);
                        ++consumed;
                    }
                    else
                    {
                        std::this_thread::yield();
                    }
                }
            });

    for (auto& thread : threads)
        thread.join();

    std::vector<int> all;
    for (const auto& taken : takenByConsumer)
    {
        // Each producer's items reach any one consumer in the order they were pushed.
        std::vector<int> lastPerProducer (kProducers, -1);
        for (const int value : taken)
        {
            auto& last = lastPerProducer[(size_t) (value / kItemsPerProducer)];
            EXPECT_GT (value, last);
            last = value;
        }
        all.insert (all.end(), taken.begin(), taken.end());
    }

    ASSERT_EQ ((int) all.size(), kTotal);
    std::sort (all.begin(), all.end());
    // The sorted values must be exactly 0 to 199999; a lost or repeated item would break the
    // match.
    for (int index = 0; index < kTotal; ++index)
        ASSERT_EQ (all[(size_t) index], index);
}
} // namespace
