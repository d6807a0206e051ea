#include "playback/RecursiveLock.h"

#include "support/LockProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

// The processor's lock: recursive on one thread, exclusive between threads, whether a waiter spins or sleeps.

TEST (RecursiveLock, IsHeldAgainstOtherThreadsUntilEveryEnterOfItsOwnerHasExited)
{
    RecursiveLock lock;
    EXPECT_TRUE (velmo::test::anotherThreadCanTake (lock, 50));

    lock.enter();
    ASSERT_TRUE (lock.tryEnter()) << "its owner enters again";
    lock.enter();
    EXPECT_FALSE (velmo::test::anotherThreadCanTake (lock, 20));

    lock.exit();
    lock.exit();
    EXPECT_FALSE (velmo::test::anotherThreadCanTake (lock, 20)) << "one enter is still open";

    {
        const RecursiveLock::ScopedUnlockType unlocked (lock);
        EXPECT_TRUE (velmo::test::anotherThreadCanTake (lock, 50));
    }
    EXPECT_FALSE (velmo::test::anotherThreadCanTake (lock, 20)) << "taken back at the unlock's end";

    lock.exit();
    EXPECT_TRUE (velmo::test::anotherThreadCanTake (lock, 50));
}

TEST (RecursiveLock, LetsOneThreadInAtATimeWhetherTheOthersSpinOrSleep)
{
    RecursiveLock lock;
    long long total = 0;
    int inside = 0;
    bool overlapped = false;

    // Some holds are long enough that the waiters go to sleep, the rest so short that they only spin.
    const auto work = [&] (int thread)
    {
        for (int round = 0; round < 20000; ++round)
        {
            const RecursiveLock::ScopedLockType hold (lock);
            const RecursiveLock::ScopedLockType again (lock);
            overlapped = overlapped || ++inside != 1;
            total += thread;
            if (round % 2000 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            --inside;
        }
    };

    std::vector<std::thread> threads;
    for (int thread = 1; thread <= 4; ++thread)
        threads.emplace_back (work, thread);
    for (auto& thread : threads)
        thread.join();

    EXPECT_FALSE (overlapped);
    EXPECT_EQ (total, 20000LL * (1 + 2 + 3 + 4));
    EXPECT_TRUE (velmo::test::anotherThreadCanTake (lock, 50));
}
