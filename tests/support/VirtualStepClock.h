#pragma once

#include "playback/StandaloneStepClock.h"

#include <cstdint>
#include <map>
#include <vector>

namespace velmo::test
{
// A step clock in virtual time: nothing runs until the test moves the clock on, and then every timer tick and
// delayed action runs at its due time, in time order (ties in the order they were scheduled).
class VirtualStepClock : public StandaloneStepClock
{
public:
    void callAfterDelay (int delayMs, Callback callback) override;
    void startTimer (const void* owner, int intervalMs, Callback tick) override;
    void stopTimer (const void* owner) override;
    bool isTimerRunning (const void* owner) const override;
    int getTimerInterval (const void* owner) const override;

    // Runs everything due up to now + ms and leaves the clock there.
    void advanceBy (std::int64_t ms);
    void advanceTo (std::int64_t timeMs);

    std::int64_t now() const { return nowMs; }
    int pendingActionCount() const { return (int) actions.size(); }
    // When the owner's timer ticks next; -1 when it is stopped.
    std::int64_t nextTickTime (const void* owner) const;

private:
    struct Action
    {
        std::int64_t due = 0;
        std::uint64_t order = 0;
        Callback callback;
    };

    struct Timer
    {
        std::int64_t due = 0;
        std::uint64_t order = 0;
        int intervalMs = 1;
        Callback tick;
    };

    // Runs the earliest item due at or before the limit; false when nothing is due.
    bool runNextDue (std::int64_t limit);

    std::int64_t nowMs = 0;
    std::uint64_t nextOrder = 0;
    std::vector<Action> actions;
    std::map<const void*, Timer> timers;
};
} // namespace velmo::test
