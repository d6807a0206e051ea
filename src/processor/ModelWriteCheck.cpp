/*
 * Finds model writes made on the message thread while the gate reports no message in progress, and
 * answers with the installed reaction or an abort. The armed flag and the reaction are shared by
 * the whole process.
 */
#include "processor/ModelWriteCheck.h"

#include "processor/MessageThreadGate.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace
{
bool armedAtStart()
{
#if defined(DEBUG)
    return true;
#else
    // The variable's presence is enough: set to 0, it still arms the check.
    return std::getenv ("VELMO_CHECK_MODEL_WRITES") != nullptr;
#endif
}

std::mutex reactionMutex;
// Callers hold reactionMutex while they use the reference.
std::function<void()>& reaction()
{
    static std::function<void()> installed;
    return installed;
}
} // namespace

std::atomic<bool>& ModelWriteCheck::armedFlag()
{
    static std::atomic<bool> armed{armedAtStart()};
    return armed;
}

std::function<void()> ModelWriteCheck::setReaction (std::function<void()> newReaction)
{
    const std::lock_guard lock (reactionMutex);
    return std::exchange (reaction(), std::move (newReaction));
}

void ModelWriteCheck::checkInsideAMessage()
{
    // Other threads take a turn of the gate, or hold the model lock with no window to share it with.
    if (!juce::MessageManager::existsAndIsCurrentThread() || MessageThreadGate::instance().messageInProgress())
        return;

    std::function<void()> react;
    {
        const std::lock_guard lock (reactionMutex);
        // Copied so that it runs after the lock is released: a reaction may then call setReaction
        // without deadlock.
        react = reaction();
    }
    if (react)
    {
        react();
        return;
    }
    std::fputs ("Velmo: the model was written on the message thread outside a message while a window is open\n",
                stderr);
    std::abort();
}
