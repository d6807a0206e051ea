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
    ++keptGeneration;
}

std::uint64_t KeptWholeState::generation() const
{
    const std::lock_guard lock (mutex);
    return keptGeneration;
}

void KeptWholeState::keepCapture (WholeState state, std::uint64_t generationBefore)
{
    WholeState replaced;
    const std::lock_guard lock (mutex);
    if (kept == nullptr || keptGeneration != generationBefore)
        return;
    replaced = std::exchange (kept, std::move (state));
    ++keptGeneration;
}

void KeptWholeState::keepRestored (WholeState state, std::uint64_t restoreOrder)
{
    // The old state goes after the lock: an asker waits for no release of a whole model.
    WholeState replaced;
    const std::lock_guard lock (mutex);
    if (kept == nullptr || restoreOrder < lastRestoreOrder)
        return;
    lastRestoreOrder = restoreOrder;
    replaced = std::exchange (kept, std::move (state));
    ++keptGeneration;
}

void KeptWholeState::modelEdited()
{
    if (lastWhole() == nullptr)
        return;
    // A later edit than the one waited for waits for the same capture.
    if (!isTimerRunning())
        startTimer (kAfterEditMs);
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
    const auto before = generation();
    keepCapture (captureOnMessageThread(), before);
}
