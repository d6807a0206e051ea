/*
 * Checks the atomic counters that hand out block and madrigal ids. A counter holds the next id to
 * give, so taking returns that value and moves on, while raising past an id used elsewhere only
 * ever moves the counter up. Both are run from several threads at once, and no id may come out
 * twice.
 */
#include "model/IdCounters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

namespace
{
TEST (IdCounters, RaisingMovesTheNextIdPastAndNeverLowers)
{
    std::atomic<std::uint64_t> counter{1};
    EXPECT_EQ (takeNextId (counter), 1u);
    EXPECT_EQ (takeNextId (counter), 2u);

    raiseIdCounterPast (counter, 40);
    EXPECT_EQ (takeNextId (counter), 41u);
    raiseIdCounterPast (counter, 10);
    EXPECT_EQ (takeNextId (counter), 42u);
    raiseIdCounterPast (counter, 42);
    EXPECT_EQ (takeNextId (counter), 43u);

    // The largest id cannot be passed; the counter must not wrap to "no block".
    raiseIdCounterPast (counter, std::numeric_limits<std::uint64_t>::max());
    EXPECT_NE (counter.load(), kInvalidBlockId);
}

TEST (IdCounters, BlockAndMadrigalCountersAreSeparateAndHandOutDistinctIds)
{
    EXPECT_NE (&blockIdCounter(), &madrigalIdCounter());
    EXPECT_GE (blockIdCounter().load(), 1u);
    EXPECT_GE (madrigalIdCounter().load(), 1u);

    std::atomic<std::uint64_t> counter{1};
    std::vector<std::uint64_t> ids (4000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                // Each thread writes its own 1000 slots, thread 3 using 3000 to 3999, so the
                // vector needs no lock and the counter is the one contended object.
                for (int i = 0; i < 1000; ++i)
                {
                    if (i % 100 == 0)
                        raiseIdCounterPast (counter, (std::uint64_t) (t * 10));
                    ids[(std::size_t) (t * 1000 + i)] = takeNextId (counter);
                }
            });
    for (auto& thread : threads)
        thread.join();
    // Sorting brings equal ids together, which adjacent_find needs to detect a duplicate.
    std::sort (ids.begin(), ids.end());
    EXPECT_EQ (std::adjacent_find (ids.begin(), ids.end()), ids.end());
    EXPECT_GT (ids.front(), kInvalidBlockId);
}
} // namespace
