#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Saves at once, except that while a gesture runs it saves at most once per interval: a change inside the interval
// is saved when the interval ends, so the file is never staler than that and a drag never waits on a slow disk.
class ThrottledSave : private juce::Timer
{
public:
    ThrottledSave (std::function<void()> saveFunction, int minimumIntervalMs);
    ~ThrottledSave() override;

    // A change to save; `duringGesture` lets it wait for the interval.
    void request (bool duringGesture);

    // Saves a change still waiting.
    void flush();
    bool isPending() const { return pending; }

    // The clock, replaceable by tests.
    std::function<juce::uint32()> now = [] { return juce::Time::getMillisecondCounter(); };

private:
    void timerCallback() override;
    void saveNow();

    std::function<void()> save;
    int intervalMs;
    juce::uint32 lastSaveMs = 0;
    bool savedOnce = false;
    bool pending = false;
};
