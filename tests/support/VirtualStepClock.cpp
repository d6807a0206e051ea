/*
 * Keeps one-shot actions in a list and repeating timers in a map by owner, and runs them only
 * while the clock is being advanced. advanceTo calls runNextDue until nothing is due; each call
 * sets the clock to the earliest item's due time and runs it. A callback therefore sees its own
 * due time in now(), and what it schedules still runs in the same advance if it falls within the
 * limit.
 */
#include "support/VirtualStepClock.h"

#include <algorithm>
#include <utility>

namespace velmo::test
{
void VirtualStepClock::callAfterDelay (int delayMs, Callback callback)
{
    // A delay of 0 counts as 1 ms, so an action that keeps rescheduling itself still moves time on
    // and advanceTo ends.
    actions.push_back (Action{nowMs + std::max (delayMs, 1), nextOrder++, std::move (callback)});
}

void VirtualStepClock::startTimer (const void* owner, int intervalMs, Callback tick)
{
    const int interval = std::max (intervalMs, 1);
    // Starting a running timer replaces its entry: the old tick is dropped and the interval counts
    // from now.
    timers[owner] = Timer{nowMs + interval, nextOrder++, interval, std::move (tick)};
}

void VirtualStepClock::stopTimer (const void* owner)
{
    timers.erase (owner);
}

bool VirtualStepClock::isTimerRunning (const void* owner) const
{
    return timers.count (owner) > 0;
}

int VirtualStepClock::getTimerInterval (const void* owner) const
{
    const auto found = timers.find (owner);
    return found != timers.end() ? found->second.intervalMs : 0;
}

std::int64_t VirtualStepClock::nextTickTime (const void* owner) const
{
    const auto found = timers.find (owner);
    return found != timers.end() ? found->second.due : -1;
}

void VirtualStepClock::advanceBy (std::int64_t ms)
{
    advanceTo (nowMs + std::max<std::int64_t> (ms, 0));
}

void VirtualStepClock::advanceTo (std::int64_t timeMs)
{
    while (runNextDue (timeMs))
    {
    }
    // A target in the past leaves the clock where it is.
    nowMs = std::max (nowMs, timeMs);
}

bool VirtualStepClock::runNextDue (std::int64_t limit)
{
    const auto earlier = [] (std::int64_t dueA, std::uint64_t orderA, std::int64_t dueB, std::uint64_t orderB)
    { return dueA != dueB ? dueA < dueB : orderA < orderB; };

    auto action = actions.end();
    for (auto it = actions.begin(); it != actions.end(); ++it)
        if (it->due <= limit && (action == actions.end() || earlier (it->due, it->order, action->due, action->order)))
            action = it;

    auto timer = timers.end();
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->second.due <= limit && (timer == timers.end() || earlier (it->second.due, it->second.order,
                                                                          timer->second.due, timer->second.order)))
            timer = it;

    const bool actionFirst =
        action != actions.end() &&
        (timer == timers.end() || earlier (action->due, action->order, timer->second.due, timer->second.order));

    if (actionFirst)
    {
        nowMs = std::max (nowMs, action->due);
        // Taken out and erased before the call, because the callback may add actions, which can
        // invalidate the iterator.
        auto callback = std::move (action->callback);
        actions.erase (action);
        callback();
        return true;
    }

    if (timer == timers.end())
        return false;

    // Like a repeating juce::Timer: the next tick is due one interval on, unless the tick restarts or stops it.
    nowMs = std::max (nowMs, timer->second.due);
    timer->second.due = nowMs + timer->second.intervalMs;
    // The fresh number puts the next tick behind work already waiting for that time: with a 10 ms
    // timer and then a 20 ms action set at 0, the action runs first at 20.
    timer->second.order = nextOrder++;
    auto tick = timer->second.tick; // the tick may restart or stop its own timer
    tick();
    return true;
}
} // namespace velmo::test
