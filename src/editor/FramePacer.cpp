#include "editor/FramePacer.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

void FramePacer::setDisplay (juce::Component* component)
{
    if (component == display)
        return;
    const bool running = isRunning();
    stopFrames();
    display = component;
    if (running)
        startFrames();
}

bool FramePacer::isRunning() const
{
    if (clock != nullptr)
        return clock->isTimerRunning (this);
    // A window that went away takes its refresh with it: the next wake starts the timer.
    if (vBlank != nullptr)
        return displayIsOnScreen();
    return juce::Timer::isTimerRunning();
}

bool FramePacer::displayIsOnScreen() const
{
    return display != nullptr && display->getPeer() != nullptr;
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
        stopFrames(); // from the vblank: its attachment goes while it calls this, which touches nothing after
    else if (clock == nullptr && vBlank == nullptr && displayIsOnScreen())
        startFrames(); // the window opened since the timer started: follow its refresh
}

void FramePacer::startFrames()
{
    stopFrames();
    if (clock != nullptr)
        clock->startTimer (this, kFrameIntervalMs, [this] { runFrame(); });
    else if (displayIsOnScreen())
        vBlank = std::make_unique<juce::VBlankAttachment> (display, [this] { runFrame(); });
    else
        juce::Timer::startTimer (kFrameIntervalMs);
}

void FramePacer::stopFrames()
{
    if (clock != nullptr)
        clock->stopTimer (this);
    juce::Timer::stopTimer();
    vBlank.reset();
}
