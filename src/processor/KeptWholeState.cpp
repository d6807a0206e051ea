#include "processor/KeptWholeState.h"

#include <utility>

KeptWholeState::~KeptWholeState()
{
    stopTimer();
}

void KeptWholeState::keep (WholeState state)
{
    if (state == nullptr)
        stopTimer();
    const std::lock_guard lock (mutex);
    kept = std::move (state);
}

void KeptWholeState::keepIfKeeping (WholeState state)
{
    const std::lock_guard lock (mutex);
    if (kept != nullptr)
        kept = std::move (state);
}

void KeptWholeState::modelChanged (int delayMs)
{
    if (lastWhole() == nullptr)
        return;
    // A sooner change than the one waited for brings the capture forward; a later one waits for it.
    if (!isTimerRunning() || getTimerInterval() > delayMs)
        startTimer (delayMs);
}

KeptWholeState::WholeState KeptWholeState::lastWhole() const
{
    const std::lock_guard lock (mutex);
    return kept;
}

void KeptWholeState::timerCallback()
{
    stopTimer();
    if (lastWhole() == nullptr || captureOnMessageThread == nullptr)
        return;
    // Made outside the lock: an asker reads the state kept until then meanwhile.
    keepIfKeeping (captureOnMessageThread());
}
