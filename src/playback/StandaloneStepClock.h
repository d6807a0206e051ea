#pragma once

#include <functional>

// Where an engine's standalone stepping takes its time from: the repeating step timer and the one-shot actions
// that play, end and bend the notes inside a step. Both run on the message thread.
//
// An engine without a clock uses the message thread's own timers (its juce::Timer and
// juce::Timer::callAfterDelay); tests hand it a clock that runs in virtual time instead.
class StandaloneStepClock
{
public:
    using Callback = std::function<void()>;

    virtual ~StandaloneStepClock() = default;

    // Runs the callback once, delayMs from now (at least 1 ms).
    virtual void callAfterDelay (int delayMs, Callback callback) = 0;

    // The owner's repeating timer: the tick runs every intervalMs (at least 1 ms) until stopped. Starting a running
    // timer restarts its countdown from now with the new interval. Each owner has at most one timer.
    virtual void startTimer (const void* owner, int intervalMs, Callback tick) = 0;
    virtual void stopTimer (const void* owner) = 0;
    virtual bool isTimerRunning (const void* owner) const = 0;
    // The running timer's interval; 0 when the owner's timer is stopped.
    virtual int getTimerInterval (const void* owner) const = 0;
};
