#pragma once

#include "playback/RecursiveLock.h"

#include <chrono>
#include <functional>
#include <thread>

namespace velmo::test
{
// Whether a thread other than the caller can take the lock now (as the audio thread would): tried from a thread of
// its own for up to `patienceMs`, so a lock held across the call reports false instead of hanging the test.
inline bool anotherThreadCanTake (const RecursiveLock& lock, int patienceMs = 2000)
{
    bool taken = false;
    std::thread other (
        [&lock, &taken, patienceMs]
        {
            for (int attempt = 0; attempt < patienceMs && !taken; ++attempt)
            {
                if (lock.tryEnter())
                {
                    taken = true;
                    lock.exit();
                }
                else
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            }
        });
    other.join();
    return taken;
}

// Runs `change` on a thread of its own that holds the lock meanwhile, as another writer would; false (and nothing
// changed) when the lock could not be had within two seconds.
inline bool changeFromAnotherThread (const RecursiveLock& lock, const std::function<void()>& change)
{
    bool changed = false;
    std::thread other (
        [&]
        {
            for (int attempt = 0; attempt < 2000 && !changed; ++attempt)
            {
                if (lock.tryEnter())
                {
                    change();
                    changed = true;
                    lock.exit();
                }
                else
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            }
        });
    other.join();
    return changed;
}
} // namespace velmo::test
