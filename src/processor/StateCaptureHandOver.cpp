#include "processor/StateCaptureHandOver.h"

#include <chrono>
#include <utility>

StateCaptureHandOver::~StateCaptureHandOver()
{
    stopTimer();
}

StateCaptureHandOver::WholeState StateCaptureHandOver::awaitCapture (int timeoutMs,
                                                                     const std::function<void()>& wakeMessageThread)
{
    const std::lock_guard oneAsker (askerMutex);
    std::unique_lock lock (stateMutex);
    answer = nullptr;
    askedCount.fetch_add (1, std::memory_order_acq_rel);
    askerWaiting.store (true, std::memory_order_release);
    lock.unlock();

    wakeMessageThread();

    lock.lock();
    answered.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return answer != nullptr; });
    // Withdrawn under the lock: an answer that comes later finds no asker.
    askerWaiting.store (false, std::memory_order_release);
    return std::exchange (answer, nullptr);
}

void StateCaptureHandOver::answerWaitingAsker()
{
    if (!askerWaits() || captureOnMessageThread == nullptr)
        return;
    const auto asker = askedCount.load (std::memory_order_acquire);
    auto state = captureOnMessageThread();
    keepIfKeeping (state);
    {
        const std::lock_guard lock (stateMutex);
        // Only for the asker it was made for: made after it asked, it holds every edit made before.
        if (askerWaiting.load (std::memory_order_acquire) && askedCount.load (std::memory_order_acquire) == asker)
            answer = std::move (state);
    }
    answered.notify_all();
}

void StateCaptureHandOver::keep (WholeState state)
{
    if (state == nullptr)
        stopTimer();
    const std::lock_guard lock (stateMutex);
    kept = std::move (state);
}

void StateCaptureHandOver::modelEdited()
{
    if (!isTimerRunning() && lastWhole() != nullptr)
        startTimer (kRefreshDelayMs);
}

void StateCaptureHandOver::keepIfKeeping (WholeState state)
{
    const std::lock_guard lock (stateMutex);
    if (kept != nullptr)
        kept = std::move (state);
}

StateCaptureHandOver::WholeState StateCaptureHandOver::lastWhole() const
{
    const std::lock_guard lock (stateMutex);
    return kept;
}

void StateCaptureHandOver::timerCallback()
{
    stopTimer();
    if (lastWhole() == nullptr || captureOnMessageThread == nullptr)
        return;
    // Made outside the lock: an asker reads the state kept until then meanwhile.
    keepIfKeeping (captureOnMessageThread());
}
