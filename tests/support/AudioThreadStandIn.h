#pragma once

#include "playback/RecursiveLock.h"

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace velmo::test
{
// Plays the audio thread's part on a lock: takes it over and over, as an audio thread does around its blocks, and
// times each wait, ahead of every ordinary thread where the system lets it (SCHED_FIFO). What it finds is how long
// other threads keep the audio thread out.
class AudioThreadStandIn
{
public:
    explicit AudioThreadStandIn (const RecursiveLock& lockToTake) : lock (lockToTake)
    {
        thread = std::thread ([this] { run(); });
    }
    ~AudioThreadStandIn() { stop(); }

    AudioThreadStandIn (const AudioThreadStandIn&) = delete;
    AudioThreadStandIn& operator= (const AudioThreadStandIn&) = delete;

    void stop()
    {
        stopping.store (true);
        if (thread.joinable())
            thread.join();
    }
    void reset() { longest.store (0.0); }
    double longestWaitMicroseconds() const { return longest.load(); }
    bool runsRealtime() const { return realtime.load(); }

private:
    using Clock = std::chrono::steady_clock;

    void run()
    {
        sched_param priority{};
        priority.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
        realtime.store (pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0);
        while (!stopping.load())
        {
            const auto start = Clock::now();
            lock.enter();
            const double waited = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
            lock.exit();
            if (waited > longest.load())
                longest.store (waited);
            std::this_thread::sleep_for (std::chrono::microseconds (20));
        }
    }

    const RecursiveLock& lock;
    std::atomic<bool> stopping{false};
    std::atomic<double> longest{0.0};
    std::atomic<bool> realtime{false};
    std::thread thread;
};
} // namespace velmo::test
