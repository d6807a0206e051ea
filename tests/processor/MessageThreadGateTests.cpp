#include "processor/MessageThreadGate.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

// The message thread's turn at the model: held for each of its messages, taken by another thread between two of them,
// at once when the message thread is not inside one, after it otherwise, and never waited for twice in the same one.

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

MessageThreadGate& gate()
{
    return MessageThreadGate::instance();
}

struct TurnOnAnotherThread
{
    bool taken = false;
    double milliseconds = 0.0;
};

std::future<TurnOnAnotherThread> takeTurnOnAnotherThread (std::chrono::milliseconds timeout)
{
    return std::async (std::launch::async,
                       [timeout]
                       {
                           TurnOnAnotherThread result;
                           const auto start = Clock::now();
                           result.taken = gate().takeTurn (timeout);
                           result.milliseconds =
                               std::chrono::duration<double, std::milli> (Clock::now() - start).count();
                           if (result.taken)
                               gate().endTurn();
                           return result;
                       });
}

TEST (MessageThreadGate, ATurnIsTakenAtOnceBetweenMessagesAndAfterTheMessageInProgressOtherwise)
{
    EXPECT_FALSE (gate().messageInProgress());
    const auto between = takeTurnOnAnotherThread (1000ms).get();
    EXPECT_TRUE (between.taken);
    EXPECT_LT (between.milliseconds, 100.0);

    std::future<TurnOnAnotherThread> waiting;
    {
        const MessageThreadGate::ScopedMessage message;
        EXPECT_TRUE (gate().messageInProgress());
        waiting = takeTurnOnAnotherThread (5000ms);
        EXPECT_EQ (waiting.wait_for (200ms), std::future_status::timeout) << "no turn inside a message";
    }
    const auto after = waiting.get();
    EXPECT_TRUE (after.taken);
    EXPECT_GE (after.milliseconds, 150.0);
    EXPECT_LT (after.milliseconds, 2000.0) << "taken as the message ended";
}

TEST (MessageThreadGate, AMessageThatDoesNotEndInTimeIsWaitedForOnceAllAskersTogether)
{
    std::vector<std::future<TurnOnAnotherThread>> first;
    {
        const MessageThreadGate::ScopedMessage message;
        for (int asker = 0; asker < 3; ++asker)
            first.push_back (takeTurnOnAnotherThread (300ms));
        for (auto& turn : first)
        {
            const auto result = turn.get();
            EXPECT_FALSE (result.taken);
            EXPECT_LT (result.milliseconds, 1000.0) << "askers at once wait one bound in all";
        }
        const auto again = takeTurnOnAnotherThread (300ms).get();
        EXPECT_FALSE (again.taken);
        EXPECT_LT (again.milliseconds, 50.0) << "the same message is not waited for again";
    }
    EXPECT_TRUE (takeTurnOnAnotherThread (300ms).get().taken) << "a later message is waited for again";
}

TEST (MessageThreadGate, MessagesInsideAMessageAreOneAndItsBoundaryWorkRunsAroundTheOutermost)
{
    std::vector<const char*> order;
    const int token = gate().addBoundaryWork ([&order] { order.push_back ("boundary"); });
    {
        const MessageThreadGate::ScopedMessage outer;
        order.push_back ("outer");
        {
            const MessageThreadGate::ScopedMessage inner;
            order.push_back ("inner");
        }
        EXPECT_TRUE (gate().messageInProgress()) << "still inside the outer message";
    }
    gate().removeBoundaryWork (token);
    {
        const MessageThreadGate::ScopedMessage afterRemoval;
    }

    EXPECT_EQ (order, (std::vector<const char*>{"boundary", "outer", "inner", "boundary"}));
    EXPECT_FALSE (gate().messageInProgress());
}

// The run loop itself tells the gate where each message starts and ends.
TEST (MessageThreadGate, EveryMessageTheRunLoopDispatchesHoldsTheGate)
{
    std::atomic<bool> heldInside{false};
    std::atomic<bool> ran{false};
    std::future<TurnOnAnotherThread> turn;
    juce::MessageManager::callAsync (
        [&]
        {
            heldInside.store (gate().messageInProgress());
            turn = takeTurnOnAnotherThread (5000ms);
            std::this_thread::sleep_for (150ms);
            ran.store (true);
        });
    auto& messages = *juce::MessageManager::getInstance();
    const auto giveUp = Clock::now() + 5s;
    while (!ran.load() && Clock::now() < giveUp)
        messages.runDispatchLoopUntil (5);

    ASSERT_TRUE (ran.load());
    EXPECT_TRUE (heldInside.load());
    const auto result = turn.get();
    EXPECT_TRUE (result.taken);
    EXPECT_GE (result.milliseconds, 100.0) << "the turn came after the message";
    EXPECT_FALSE (gate().messageInProgress());
}
// A thread holding JUCE's message manager lock parks the message thread inside a message for it, gate held; that thread
// stands in for the message thread (a plug-in's wrapper builds the window so on a host's thread) instead of waiting for
// a gate that cannot come.
TEST (MessageThreadGate, AThreadHoldingTheMessageManagerLockStandsInForTheMessageThread)
{
    std::atomic<bool> done{false};
    std::atomic<bool> inMessage{false};
    std::atomic<bool> turnTaken{false};
    std::thread holder (
        [&]
        {
            const juce::MessageManagerLock lock;
            inMessage.store (gate().messageInProgress());
            {
                const MessageThreadGate::ScopedMessage standIn;
                turnTaken.store (gate().takeTurn (0ms));
                if (turnTaken.load())
                    gate().endTurn();
            }
            done.store (true);
        });
    auto& messages = *juce::MessageManager::getInstance();
    const auto giveUp = Clock::now() + 10s;
    while (!done.load() && Clock::now() < giveUp)
        messages.runDispatchLoopUntil (5);
    holder.join();

    EXPECT_TRUE (done.load());
    EXPECT_TRUE (inMessage.load()) << "the message thread waits inside a message";
    EXPECT_TRUE (turnTaken.load());
    EXPECT_FALSE (gate().messageInProgress());
}
} // namespace
