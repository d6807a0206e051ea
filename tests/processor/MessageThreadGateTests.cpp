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
    bool afterTheMessage = false; // what the message thread had said when the turn came
};

// A turn taken on a thread of its own, waiting at most `timeout`; `messageOver`, when given, is set by the message
// thread just before its message ends, so that the turn tells whether it came inside the message or after it.
std::future<TurnOnAnotherThread> takeTurnOnAnotherThread (std::chrono::milliseconds timeout,
                                                          const std::atomic<bool>* messageOver = nullptr)
{
    return std::async (std::launch::async,
                       [timeout, messageOver]
                       {
                           TurnOnAnotherThread result;
                           result.taken = gate().takeTurn (timeout);
                           result.afterTheMessage = messageOver != nullptr && messageOver->load();
                           if (result.taken)
                               gate().endTurn();
                           return result;
                       });
}

// A bound the tests never wait out: a turn with it that comes back within their generous wait did not wait for it.
constexpr auto kForever = std::chrono::milliseconds (60s);
constexpr auto kGenerous = 20s;

TEST (MessageThreadGate, ATurnIsTakenAtOnceBetweenMessagesAndAfterTheMessageInProgressOtherwise)
{
    EXPECT_FALSE (gate().messageInProgress());
    EXPECT_TRUE (takeTurnOnAnotherThread (0ms).get().taken) << "between messages it waits for nothing";

    std::atomic<bool> messageOver{false};
    std::future<TurnOnAnotherThread> waiting;
    {
        const MessageThreadGate::ScopedMessage message;
        EXPECT_TRUE (gate().messageInProgress());
        waiting = takeTurnOnAnotherThread (kForever, &messageOver);
        EXPECT_EQ (waiting.wait_for (200ms), std::future_status::timeout) << "no turn inside a message";
        messageOver.store (true);
    }
    ASSERT_EQ (waiting.wait_for (kGenerous), std::future_status::ready) << "taken as the message ended";
    const auto after = waiting.get();
    EXPECT_TRUE (after.taken);
    EXPECT_TRUE (after.afterTheMessage);
}

TEST (MessageThreadGate, AMessageThatDoesNotEndInTimeIsWaitedForOnceAllAskersTogether)
{
    std::vector<std::future<TurnOnAnotherThread>> first;
    {
        const MessageThreadGate::ScopedMessage message;
        // Askers at once each wait the bound beside the others (bench/message_thread_gate_bench.cpp times them).
        for (int asker = 0; asker < 3; ++asker)
            first.push_back (takeTurnOnAnotherThread (300ms));
        for (auto& turn : first)
            EXPECT_FALSE (turn.get().taken);
        auto again = takeTurnOnAnotherThread (kForever);
        ASSERT_EQ (again.wait_for (kGenerous), std::future_status::ready) << "the same message is not waited for again";
        EXPECT_FALSE (again.get().taken);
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
            turn = takeTurnOnAnotherThread (kForever, &ran);
            std::this_thread::sleep_for (150ms); // a turn given inside the message would come meanwhile
            ran.store (true);
        });
    auto& messages = *juce::MessageManager::getInstance();
    const auto giveUp = Clock::now() + kGenerous;
    while (!ran.load() && Clock::now() < giveUp)
        messages.runDispatchLoopUntil (5);

    ASSERT_TRUE (ran.load());
    EXPECT_TRUE (heldInside.load());
    ASSERT_EQ (turn.wait_for (kGenerous), std::future_status::ready);
    const auto result = turn.get();
    EXPECT_TRUE (result.taken);
    EXPECT_TRUE (result.afterTheMessage) << "the turn came after the message";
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
