#include "editor/FramePacer.h"

FramePacer::FramePacer (StandaloneStepClock* c) : clock (c) {}

FramePacer::~FramePacer()
{
    cancelPendingUpdate();
    stopFrames();
}

void FramePacer::wake()
{
    if (inFrame)
        wokenDuringFrame = true;
    if (isRunning())
        return;
    ++startingWakes;
    startFrames();
}

void FramePacer::wakeFromAnyThread()
{
    triggerAsyncUpdate();
}

void FramePacer::stop()
{
    stopFrames();
}

void FramePacer::setClock (StandaloneStepClock* newClock)
{
    if (newClock == clock)
        return;
    const bool running = isRunning();
    stopFrames();
    clock = newClock;
    if (running)
        startFrames();
}

bool FramePacer::isRunning() const
{
    return clock != nullptr ? clock->isTimerRunning (this) : juce::Timer::isTimerRunning();
}

void FramePacer::runFrame()
{
    ++frames;
    inFrame = true;
    wokenDuringFrame = false;
    const bool more = onFrame && onFrame();
    inFrame = false;
    // A wake from inside the frame (a report recorded by the frame's own work) asks for the next one.
    if (!more && !wokenDuringFrame)
        stopFrames();
}

void FramePacer::startFrames()
{
    if (clock != nullptr)
        clock->startTimer (this, kFrameIntervalMs, [this] { runFrame(); });
    else
        juce::Timer::startTimer (kFrameIntervalMs);
}

void FramePacer::stopFrames()
{
    if (clock != nullptr)
        clock->stopTimer (this);
    else
        juce::Timer::stopTimer();
}
