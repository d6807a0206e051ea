#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The window's pages read and write the model in place, without a lock, inside the messages the message thread
// handles: window events, timers, asynchronous updates. The message thread holds this gate for each of its messages
// (the run loop tells it where each starts and ends), and a thread that must read or write the model while a window is
// open, a host saving or restoring the plug-in's state, takes a turn between two of them: at once while the message
// thread waits for its next message or a host has stopped it between two, after the message in progress otherwise.
// One per process, as the message thread is. A thread that holds JUCE's message manager lock stands in for the message
// thread, which is parked inside a message for it: it needs no turn of its own.
class MessageThreadGate
{
public:
    static MessageThreadGate& instance();

    // The message thread, around one message. A message dispatched inside another (a modal loop) is part of it.
    void enterMessage();
    void leaveMessage();

    // Another thread's turn: waits at most `timeout` for the message in progress to end. False when it did not end in
    // time, and at once when an earlier turn already waited for this same message in vain: a message thread that does
    // not finish one message is not waited for again and again.
    bool takeTurn (std::chrono::milliseconds timeout);
    void endTurn();

    // Work the message thread does at the start and at the end of each of its outermost messages, before and after
    // the message's own (or at the start only: work that may take a while, kept out of a message a host's call is,
    // which the host waits for). It runs around every message, so it checks cheaply whether there is any. Added and
    // removed on any thread; a removal waits for the work to finish if it runs.
    enum class Boundaries
    {
        startAndEnd,
        startOnly
    };
    int addBoundaryWork (std::function<void()> work, Boundaries boundaries = Boundaries::startAndEnd);
    void removeBoundaryWork (int token);

    bool messageInProgress() const;

    // How long a host's save on another thread waits for the message in progress before it takes the last whole state
    // kept (a host waits about a second for a plug-in). Tests lengthen it to tell a save that waited for the message
    // from one that did not, however slowly the machine runs.
    static constexpr int kHostSaveWaitMs = 1000;
    std::atomic<int> hostSaveWaitMs{kHostSaveWaitMs};

    // The message thread's work done outside the run loop: a window built or destroyed, or laid out, when a host asks
    // for it directly.
    class ScopedMessage
    {
    public:
        ScopedMessage() { instance().enterMessage(); }
        ~ScopedMessage() { instance().leaveMessage(); }
        ScopedMessage (const ScopedMessage&) = delete;
        ScopedMessage& operator= (const ScopedMessage&) = delete;
    };

    class ScopedTurn
    {
    public:
        explicit ScopedTurn (std::chrono::milliseconds timeout) : taken (instance().takeTurn (timeout)) {}
        ~ScopedTurn()
        {
            if (taken)
                instance().endTurn();
        }
        explicit operator bool() const noexcept { return taken; }
        ScopedTurn (const ScopedTurn&) = delete;
        ScopedTurn& operator= (const ScopedTurn&) = delete;

    private:
        bool taken;
    };

private:
    MessageThreadGate() = default;
    void runBoundaryWork (bool atStart);

    mutable std::mutex mutex;
    std::condition_variable released;
    std::thread::id holder;
    int depth = 0;
    bool heldByMessage = false;
    int turnsWaiting = 0;
    std::uint64_t messageCount = 0;
    std::uint64_t messageWaitedForInVain = 0;

    std::recursive_mutex workMutex;
    struct BoundaryWork
    {
        int token;
        std::function<void()> work;
        Boundaries boundaries;
    };
    std::vector<BoundaryWork> boundaryWork;
    int nextWorkToken = 1;
};
