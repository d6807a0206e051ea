#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

// The word of work bits through which the audio thread (and the engines' callbacks wherever they run) asks the
// message thread for work, and the poll that serves it.
//
// Asking never allocates and never blocks: the bits are ORed in atomically and one compare-and-swap of the pending
// flag makes a burst of requests one update. From any thread but the message thread the update is not triggered
// with juce::AsyncUpdater, whose triggerAsyncUpdate posts a message under a lock and writes to a socket on Linux; a
// message-thread timer polls the pending flag instead and runs `onWorkDue` while it is set. The poll runs only while
// such requests can come (the owner starts it while audio may run); a request made on the message thread itself
// posts its update at once, so nothing polls while the program waits.
class AsyncWorkSignal : private juce::Timer, private juce::AsyncUpdater
{
public:
    // The work bits, by what they ask for.
    enum WorkBit : std::uint32_t
    {
        modulationSources = 0x01,    // a modulation source value changed
        controllerNumbers = 0x02,    // controller numbers wait for the editor's MIDI learn
        orderedInternalNotes = 0x04, // pattern-to-pattern notes wait in order
        matrixPolyNotes = 0x08,      // Global Matrix route notes wait for polyphonic blocks
        randomHolds = 0x10,          // a step fired: random and cadence holds may advance
        externalNotes = 0x20,        // host notes wait for the note routing
        midiPoolSources = 0x40,      // notes wait for the MIDI pools
        engineEndEvents = 0x80,      // an engine's Loop Off run ended inside an audio block
        editorWake = 0x100,          // the window has news to show (a step fired, a block flashes)
        heldKeysOwed = 0x200         // a new preset owes the keys held through its change their notes
    };

    static constexpr int kPollIntervalMs = 1;

    // Runs on the message thread for every poll that finds work pending; it takes the bits and re-arms.
    std::function<void()> onWorkDue;

    AsyncWorkSignal() = default;
    ~AsyncWorkSignal() override;

    AsyncWorkSignal (const AsyncWorkSignal&) = delete;
    AsyncWorkSignal& operator= (const AsyncWorkSignal&) = delete;

    // Any thread: ORs the bits in, and marks an update pending unless one already is. On the message thread it also
    // posts the update.
    void request (std::uint32_t bits) noexcept;

    // Message thread, at the start of the update: all requested bits, which are cleared.
    std::uint32_t takeWork() noexcept;

    // Message thread, at the end of the update: the update is no longer pending, unless work arrived meanwhile.
    void rearm() noexcept;

    // Any thread: the message thread has work that only it may do (reports for the window). Its next poll runs the
    // update even when no work bit is set; an update on another thread leaves it.
    void requestMessageThreadWork() noexcept { messageThreadWorkPending.store (true, std::memory_order_release); }
    // Message thread, in the update: whether such work was asked for since it last looked.
    bool takeMessageThreadWork() noexcept
    {
        return messageThreadWorkPending.exchange (false, std::memory_order_acq_rel);
    }

    // Any thread but a real-time one (it posts a message): the update runs on the message thread now rather than at
    // its next poll.
    void serveSoon() { triggerAsyncUpdate(); }

    bool isUpdatePending() const noexcept { return asyncUpdatePending.load (std::memory_order_acquire); }
    std::uint32_t peekWork() const noexcept { return asyncWorkBits.load (std::memory_order_acquire); }

    // How many times the pending flag went from clear to set: each is one update a burst of requests asked for.
    int getUpdateRequestCount() const noexcept { return updateRequests.load (std::memory_order_relaxed); }

    void startPolling() { startTimer (kPollIntervalMs); }
    // Any thread but the audio thread: what the last requests asked for is still served, through a message.
    void stopPolling();
    bool isPolling() const { return isTimerRunning(); }

    // What one poll does: runs onWorkDue when an update or the message thread's own work is pending. Returns whether
    // it ran.
    bool servicePendingWork();

private:
    void timerCallback() override { servicePendingWork(); }
    void handleAsyncUpdate() override { servicePendingWork(); }
    bool markPending() noexcept;

    std::atomic<std::uint32_t> asyncWorkBits{0};
    std::atomic<bool> asyncUpdatePending{false};
    std::atomic<bool> messageThreadWorkPending{false};
    std::atomic<int> updateRequests{0};
};
