#include "playback/ProcessorLock.h"
#include "playback/RecursiveLock.h"

#include "support/LockProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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

namespace
{
using Clock = std::chrono::steady_clock;

void busyFor (std::chrono::microseconds time)
{
    const auto end = Clock::now() + time;
    while (Clock::now() < end)
    {
    }
}

// How long a thread playing the audio thread's part waits for the lock while another thread runs `series` (many
// holds with hardly a gap between them), and how long the series takes.
struct Waits
{
    double audioMs = 0.0;
    double seriesMs = 0.0;
};

Waits audioThreadWaitDuring (const ProcessorLock& lock, const std::function<void()>& series)
{
    std::atomic<bool> started{false};
    Waits waits;
    std::thread editor (
        [&]
        {
            const auto start = Clock::now();
            started.store (true);
            series();
            waits.seriesMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        });
    while (!started.load())
        std::this_thread::yield();
    std::this_thread::sleep_for (std::chrono::milliseconds (5)); // well inside the series
    const auto asked = Clock::now();
    {
        const ProcessorLock::AudioThreadLock block (lock);
        waits.audioMs = std::chrono::duration<double, std::milli> (Clock::now() - asked).count();
    }
    editor.join();
    return waits;
}
} // namespace

// A thread that takes the lock again and again, each time at once after letting go, would take it back before a
// sleeping waiter wakes, and keep the audio thread out for the whole series: holds of the message side go behind it.
TEST (ProcessorLock, TheAudioThreadGetsInBetweenTheHoldsOfALongSeries)
{
    constexpr int kRounds = 3000;
    constexpr auto kHold = std::chrono::microseconds (40);

    const std::vector<std::pair<const char*, std::function<void (const ProcessorLock&)>>> series{
        {"edits one after another",
         [] (const ProcessorLock& lock)
         {
             for (int round = 0; round < kRounds; ++round)
             {
                 const ProcessorLock::ScopedHold hold (lock);
                 busyFor (kHold);
             }
         }},
        {"plain holds one after another",
         [] (const ProcessorLock& lock)
         {
             for (int round = 0; round < kRounds; ++round)
             {
                 const ProcessorLock::ScopedLockType hold (lock);
                 busyFor (kHold);
             }
         }},
        {"one edit letting go for a moment between its steps",
         [] (const ProcessorLock& lock)
         {
             const ProcessorLock::ScopedHold hold (lock);
             for (int round = 0; round < kRounds; ++round)
             {
                 busyFor (kHold);
                 const ProcessorLock::ScopedRelease released (&lock);
             }
         }},
    };

    for (const auto& [name, run] : series)
    {
        ProcessorLock lock;
        const auto waits = audioThreadWaitDuring (lock, [&lock, &run = run] { run (lock); });
        // Each hold is 40 us: a waiter that gets in at the next gap waits well under a millisecond; one kept out
        // waits for most of the series (over 100 ms).
        EXPECT_LT (waits.audioMs, std::max (10.0, waits.seriesMs / 10.0))
            << name << ": series " << waits.seriesMs << " ms";
        EXPECT_TRUE (velmo::test::anotherThreadCanTake (lock, 50)) << name;
    }
}
