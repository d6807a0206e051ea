#include "processor/MessageThreadGate.h"

#include <juce_events/juce_events.h>

namespace juce
{
// Called by the run loop around each callback it dispatches (cmake/patches/juce-7.0.5-message-dispatch.patch).
extern void (*juce_messageDispatchStarting)();
extern void (*juce_messageDispatchEnded)();
} // namespace juce

MessageThreadGate& MessageThreadGate::instance()
{
    // Never destroyed: a host's run loop may still dispatch to the plug-in while statics go.
    static MessageThreadGate* const gate = []
    {
        auto* made = new MessageThreadGate();
        juce::juce_messageDispatchStarting = [] { instance().enterMessage(); };
        juce::juce_messageDispatchEnded = [] { instance().leaveMessage(); };
        return made;
    }();
    return *gate;
}

namespace
{
// Installed as the program loads, before any thread runs messages: the run loop reads the hooks without a lock.
[[maybe_unused]] const bool gateInstalled = (MessageThreadGate::instance(), true);

// Entries made by a thread that holds JUCE's message manager lock: the message thread is parked inside a message for it
// (and holds the gate there) until the lock goes, so such a thread works as the message thread's stand-in. A plug-in's
// wrapper takes that lock to build the window on a host's thread.
thread_local int standInDepth = 0;

bool standsInForTheMessageThread()
{
    if (standInDepth > 0)
        return true;
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && !messages->isThisTheMessageThread() &&
           messages->currentThreadHasLockedMessageManager();
}
} // namespace

void MessageThreadGate::enterMessage()
{
    if (standsInForTheMessageThread())
    {
        ++standInDepth;
        return;
    }
    {
        std::unique_lock lock (mutex);
        const auto self = std::this_thread::get_id();
        if (depth > 0 && holder == self)
        {
            ++depth;
            return;
        }
        // A turn asked for goes first: it waited for this thread to be between two messages.
        released.wait (lock, [this] { return depth == 0 && turnsWaiting == 0; });
        holder = self;
        depth = 1;
        heldByMessage = true;
        ++messageCount;
    }
    runBoundaryWork (true);
}

void MessageThreadGate::leaveMessage()
{
    if (standInDepth > 0)
    {
        --standInDepth;
        return;
    }
    {
        const std::lock_guard lock (mutex);
        if (depth > 1)
        {
            --depth;
            return;
        }
    }
    runBoundaryWork (false);
    {
        const std::lock_guard lock (mutex);
        depth = 0;
        holder = {};
        heldByMessage = false;
    }
    released.notify_all();
}

bool MessageThreadGate::takeTurn (std::chrono::milliseconds timeout)
{
    if (standsInForTheMessageThread())
    {
        ++standInDepth;
        return true;
    }
    std::unique_lock lock (mutex);
    const auto self = std::this_thread::get_id();
    if (depth > 0 && holder == self)
    {
        ++depth;
        return true;
    }
    if (depth > 0 && heldByMessage && messageCount == messageWaitedForInVain)
        return false;

    ++turnsWaiting;
    const bool free = released.wait_for (lock, timeout, [this] { return depth == 0; });
    --turnsWaiting;
    if (!free)
    {
        if (heldByMessage)
            messageWaitedForInVain = messageCount;
        lock.unlock();
        released.notify_all(); // the message thread may wait for no turn any more
        return false;
    }
    holder = self;
    depth = 1;
    heldByMessage = false;
    return true;
}

void MessageThreadGate::endTurn()
{
    if (standInDepth > 0)
    {
        --standInDepth;
        return;
    }
    {
        const std::lock_guard lock (mutex);
        if (--depth > 0)
            return;
        holder = {};
    }
    released.notify_all();
}

bool MessageThreadGate::messageInProgress() const
{
    const std::lock_guard lock (mutex);
    return depth > 0 && heldByMessage;
}

int MessageThreadGate::addBoundaryWork (std::function<void()> work, Boundaries boundaries)
{
    const std::lock_guard lock (workMutex);
    const int token = nextWorkToken++;
    boundaryWork.push_back ({token, std::move (work), boundaries});
    return token;
}

void MessageThreadGate::removeBoundaryWork (int token)
{
    const std::lock_guard lock (workMutex);
    std::erase_if (boundaryWork, [token] (const auto& entry) { return entry.token == token; });
}

void MessageThreadGate::runBoundaryWork (bool atStart)
{
    const std::lock_guard lock (workMutex);
    // By index: a work may add or remove work.
    for (std::size_t index = 0; index < boundaryWork.size(); ++index)
    {
        if (!atStart && boundaryWork[index].boundaries == Boundaries::startOnly)
            continue;
        const auto work = boundaryWork[index].work;
        if (work)
            work();
    }
}
