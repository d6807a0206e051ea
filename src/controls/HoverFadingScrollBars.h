#pragma once

#include "controls/PointerActivityListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Fades a viewport's scroll bars out once the pointer has left the watched component
// for the hold time, in seven 50 ms steps, and brings them back on the next hover.
// Hidden bars still let the wheel scroll in the wanted directions.
//
// Once the bars have faded out the timer rests: the pointer's next event over the
// viewport or the watched component, or a bar that becomes needed, starts it again.
class HoverFadingScrollBars : private juce::Timer
{
public:
    // What the fader asks of the world; tests replace them.
    struct Probes
    {
        std::function<double()> nowMs;       // default: the high-resolution millisecond counter
        std::function<bool()> pointerActive; // default: hover or drag over the watched component, or a press on a bar
    };

    HoverFadingScrollBars (juce::Viewport& viewport, juce::Component& watched, int holdMs, Probes probes = {});
    ~HoverFadingScrollBars() override;

    // Which bars the content needs now (from the owner's layout). A bar that becomes
    // needed counts as activity and shows the bars again.
    void setScrollBarsNeeded (bool vertical, bool horizontal);

    // One 50 ms step (the timer calls it).
    void tick();

    float getAlpha() const { return alpha; }
    bool areHidden() const { return hidden; }
    // Whether the 50 ms steps run (they rest once the bars have faded out).
    bool isStepping() const { return isTimerRunning(); }

private:
    void timerCallback() override { tick(); }
    bool pointerIsActive() const;
    void markActivity();
    void applyScrollBars();
    void setBarAlpha (float newAlpha);
    void resumeStepping();

    static constexpr int kFadeSteps = 7;

    juce::Viewport& viewport;
    juce::Component& watched;
    int holdMs;
    Probes probes;
    double lastActivityMs = 0.0;
    float alpha = 1.0f;
    int fadeStepsDone = 0;
    bool wantVertical;
    bool wantHorizontal;
    bool hidden = false;
    PointerActivityListener pointerActivity;
};
