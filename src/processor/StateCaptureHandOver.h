#pragma once

#include "model/DeviceState.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The host may ask for the plug-in state on any thread, but while a window is open its pages write the model in place
// on the message thread, without a lock. So a capture asked for on another thread is made by the message thread, and
// the asking thread waits for it a bounded time. A message thread that does not answer (a host may block it while it
// saves) leaves the asker the last whole state the message thread captured: the message thread keeps one while a
// window is open, made again shortly after each of its edits, so that what the host gets is never older than that
// and never read while the window writes it.
class StateCaptureHandOver : private juce::Timer
{
public:
    using WholeState = std::shared_ptr<const DeviceState>;

    // How soon after an edit on the message thread the last whole state is made again (at most once per interval
    // while edits go on).
    static constexpr int kRefreshDelayMs = 100;

    // Message thread: a capture of the whole model as the host would save it.
    std::function<WholeState()> captureOnMessageThread;

    StateCaptureHandOver() = default;
    ~StateCaptureHandOver() override;

    StateCaptureHandOver (const StateCaptureHandOver&) = delete;
    StateCaptureHandOver& operator= (const StateCaptureHandOver&) = delete;

    // Asking thread (never the message thread): asks for a capture, has `wakeMessageThread` make the message thread
    // look, and waits up to timeoutMs. Null when no answer came; one asker at a time.
    WholeState awaitCapture (int timeoutMs, const std::function<void()>& wakeMessageThread);

    // Message thread: answers a waiting asker, if any, with a fresh capture, which is also kept as the last whole one.
    void answerWaitingAsker();
    bool askerWaits() const noexcept { return askerWaiting.load (std::memory_order_acquire); }

    // Message thread: the state to keep as the last whole one from now on (a window opened), or none (no window is
    // open any more).
    void keep (WholeState state);
    // Message thread: a capture made for another reason, kept as the last whole one while one is kept.
    void keepIfKeeping (WholeState state);
    // Message thread: the model changed; the last whole state is made again shortly, while one is kept.
    void modelEdited();

    // Any thread: the last whole state the message thread captured; null when none is kept.
    WholeState lastWhole() const;

private:
    void timerCallback() override;

    mutable std::mutex stateMutex;
    WholeState kept;

    std::mutex askerMutex; // one asker at a time
    std::condition_variable answered;
    std::atomic<bool> askerWaiting{false};
    std::atomic<std::uint64_t> askedCount{0}; // which asker an answer is for
    WholeState answer;                        // under stateMutex
};
