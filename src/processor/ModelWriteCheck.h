#pragma once

#include <atomic>
#include <functional>

// While a window is open, the message thread writes the model only inside one of its messages, where the message
// thread gate keeps every host thread out (MessageThreadGate): a write outside one can meet a host's save or restore
// on another thread. Nothing else would tell the day a new path does it, so the check stops the program right there:
// armed in debug builds, and in any build run with the environment variable VELMO_CHECK_MODEL_WRITES set (for a random
// input run on a release build).
class ModelWriteCheck
{
public:
    // A model edit begins (ScopedModelEdit) on whatever thread, with a window open or not.
    static void editBegins (bool windowOpen)
    {
        if (armedFlag().load (std::memory_order_relaxed) && windowOpen)
            checkInsideAMessage();
    }

    static bool isArmed() { return armedFlag().load(); }
    static void setArmed (bool armed) { armedFlag().store (armed); }
    // What a write outside a message does: by default it aborts with a message; a test may record it instead. Returns
    // the reaction it replaces, for the test to put back.
    static std::function<void()> setReaction (std::function<void()> reaction);

private:
    static std::atomic<bool>& armedFlag();
    static void checkInsideAMessage();
};
