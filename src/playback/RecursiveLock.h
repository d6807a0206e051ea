#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#endif

// A recursive lock whose uncontended enter and exit are a few inline instructions on the lock's own cache line. The
// audio thread takes it every block; a call into the system's mutex cost a cold block more pages of code and thread
// state than the rest of the processor's own bookkeeping. A thread that finds it held spins for a moment (others
// hold it for microseconds), then sleeps until the holder lets go.
class RecursiveLock
{
public:
    RecursiveLock() = default;
    RecursiveLock (const RecursiveLock&) = delete;
    RecursiveLock& operator= (const RecursiveLock&) = delete;

    void enter() const noexcept
    {
        if (tryEnter())
            return;
        waitAndTake();
        becomeOwner();
    }

    bool tryEnter() const noexcept
    {
        if (owner.load (std::memory_order_relaxed) == currentThreadTag())
        {
            ++depth;
            return true;
        }
        if (!takeIfFree())
            return false;
        becomeOwner();
        return true;
    }

    // As enter, but a thread that does not hold the lock first lets any thread already waiting for it take it (for
    // a couple of milliseconds at most). A thread that takes the lock many times in a row would otherwise take it
    // back each time before a sleeping waiter has woken, and keep that waiter (the audio thread) out for the whole
    // series.
    void enterBehindWaiters() const noexcept
    {
        if (owner.load (std::memory_order_relaxed) != currentThreadTag())
            letWaitersTakeItFirst();
        enter();
    }

    // Only the thread that entered may exit, once per enter.
    void exit() const noexcept
    {
        if (--depth > 0)
            return;
        owner.store (nullptr, std::memory_order_relaxed);
        if (state.exchange (free, std::memory_order_release) == heldWithSleepers)
            state.notify_one();
    }

    using ScopedLockType = juce::GenericScopedLock<RecursiveLock>;
    using ScopedUnlockType = juce::GenericScopedUnlock<RecursiveLock>;

    // Unique among the threads alive: the thread pointer where the compiler reads it inline, else a thread-local's
    // address.
    static const void* currentThreadTag() noexcept
    {
#if defined(__GNUC__) && defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
        return __builtin_thread_pointer();
#else
        static thread_local char tag = 0;
        return &tag;
#endif
    }

private:
    enum : int
    {
        free,
        held,
        heldWithSleepers
    };

    bool takeIfFree() const noexcept
    {
        int expected = free;
        return state.compare_exchange_strong (expected, held, std::memory_order_acquire);
    }

    [[gnu::noinline, gnu::cold]] void waitAndTake() const noexcept
    {
        waiters.fetch_add (1, std::memory_order_relaxed);
        spinOrSleepUntilTaken();
        waiters.fetch_sub (1, std::memory_order_release);
    }

    void spinOrSleepUntilTaken() const noexcept
    {
        for (int spin = 0; spin < 200; ++spin)
        {
            if (state.load (std::memory_order_relaxed) == free && takeIfFree())
                return;
            pause();
        }
        // Marked as having sleepers before sleeping, so that the exit which frees it wakes one of them.
        while (state.exchange (heldWithSleepers, std::memory_order_acquire) != free)
            state.wait (heldWithSleepers, std::memory_order_relaxed);
    }

    [[gnu::noinline]] void letWaitersTakeItFirst() const noexcept
    {
        if (waiters.load (std::memory_order_acquire) == 0)
            return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (2);
        for (int round = 1; waiters.load (std::memory_order_acquire) > 0; ++round)
        {
            if (round % 64 != 0)
            {
                pause();
                continue;
            }
            if (std::chrono::steady_clock::now() > giveUp)
                return;
            std::this_thread::yield();
        }
    }

    static void pause() noexcept
    {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
        _mm_pause();
#endif
    }

    void becomeOwner() const noexcept
    {
        owner.store (currentThreadTag(), std::memory_order_relaxed);
        depth = 1;
    }

    mutable std::atomic<int> state{free};
    mutable std::atomic<const void*> owner{nullptr};
    mutable int depth = 0;               // written only by the thread that holds the lock
    mutable std::atomic<int> waiters{0}; // threads inside waitAndTake
};
