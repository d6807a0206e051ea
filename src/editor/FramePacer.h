#pragma once

#include "playback/StandaloneStepClock.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace juce
{
class Component;
class VBlankAttachment;
} // namespace juce

// When the window does its live work: one frame at the display's rate while something needs frames (an engine
// plays, a hover is being timed, a report waits), and none at all otherwise. Whatever changes what the window shows
// wakes it; a wake while frames run costs nothing, and frames stop as soon as one reports that nothing more needs
// them.
//
// Frames run on the message thread: at the display's refresh, through the display component's window, once it has
// one (its vblank wakes the process only while something listens); from a 60 Hz juce::Timer while it has none (no
// display given, a host's window not yet open); or from the clock given (tests run it in virtual time).
class FramePacer : private juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int kFrameIntervalMs = 1000 / 60;

    // One frame of work; returns whether another frame is needed.
    std::function<bool()> onFrame;

    explicit FramePacer (StandaloneStepClock* clock = nullptr);
    ~FramePacer() override;

    FramePacer (const FramePacer&) = delete;
    FramePacer& operator= (const FramePacer&) = delete;

    // Message thread: frames run from the next frame on.
    void wake();
    // Any thread but the audio thread (it posts a message): the same as wake, once the message arrives.
    void wakeFromAnyThread();
    // No more frames until the next wake.
    void stop();

    // The clock the frames run on; null for the display's refresh or the message thread's own timer. A running
    // pacer moves over.
    void setClock (StandaloneStepClock* clock);
    // The component whose window's refresh paces the frames (it must outlive the pacer, or be replaced first).
    void setDisplay (juce::Component* component);

    bool isRunning() const;
    // Whether the frames follow the display's refresh (else a timer or the clock runs them, or none run).
    bool followsDisplay() const { return vBlank != nullptr; }
    // One frame, as the timer runs it.
    void runFrame();

    // What a stretch of time cost: frames run, and wakes that had to start them (a wake while frames run is free).
    int getFrameCount() const { return frames; }
    int getWakeCount() const { return startingWakes; }

private:
    void timerCallback() override { runFrame(); }
    void handleAsyncUpdate() override { wake(); }
    void startFrames();
    void stopFrames();
    bool displayIsOnScreen() const;

    StandaloneStepClock* clock;
    juce::Component* display = nullptr;
    std::unique_ptr<juce::VBlankAttachment> vBlank;
    int frames = 0;
    int startingWakes = 0;
    bool inFrame = false;
    bool wokenDuringFrame = false;
};
