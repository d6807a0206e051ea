#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace velmo::test
{
void pumpMessages (int milliseconds)
{
    // A loop that runs out of time dispatches what it has reached, and on a busy machine that may be one message of
    // several: runPostedMessages goes on until all of it has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    runPostedMessages();
}

void runPostedMessages()
{
    // A marker posted behind what is already queued says when all of it has run.
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { reached->store (true); });
    auto& messages = *juce::MessageManager::getInstance();
    const auto giveUp = juce::Time::getMillisecondCounter() + 20000;
    while (!reached->load() && juce::Time::getMillisecondCounter() < giveUp)
        messages.runDispatchLoopUntil (1);
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int deadlineMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMilliseconds;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        pumpMessages (5);
    }
    return true;
}

bool pumpTimerTicks (int periodMilliseconds, int ticks, int deadlineMilliseconds)
{
    // JUCE's timers count down together and each fires at most once per round, so a timer started after another of
    // the same or a shorter period never gets ahead of it.
    struct CountingTimer : juce::Timer
    {
        void timerCallback() override { ++count; }
        int count = 0;
    };
    CountingTimer timer;
    timer.startTimer (periodMilliseconds);
    const bool ticked = pumpMessagesUntil ([&timer, ticks] { return timer.count >= ticks; }, deadlineMilliseconds);
    timer.stopTimer();
    return ticked;
}
} // namespace velmo::test
