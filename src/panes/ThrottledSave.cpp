/*
 * Saves go through saveNow(), which clears the timer and pending flag, whether request() runs it
 * at once or the one-shot timer does later.
 */
#include "panes/ThrottledSave.h"

ThrottledSave::ThrottledSave (std::function<void()> saveFunction, int minimumIntervalMs)
    : save (std::move (saveFunction)), intervalMs (minimumIntervalMs)
{
}

ThrottledSave::~ThrottledSave()
{
    stopTimer();
}

void ThrottledSave::request (bool duringGesture)
{
    const auto elapsed = (int) (now() - lastSaveMs);
    if (!duringGesture || !savedOnce || elapsed >= intervalMs)
    {
        saveNow();
        return;
    }

    pending = true;
    // With a 500 ms interval and 120 elapsed, this waits 380; restarting it on each request would
    // keep postponing the save.
    if (!isTimerRunning())
        startTimer (juce::jmax (1, intervalMs - elapsed));
}

void ThrottledSave::flush()
{
    if (pending)
        saveNow();
}

void ThrottledSave::timerCallback()
{
    stopTimer();
    flush();
}

void ThrottledSave::saveNow()
{
    stopTimer();
    pending = false;
    savedOnce = true;
    lastSaveMs = now();
    if (save)
        save();
}
