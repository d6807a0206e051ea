#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Times the pointer's rest on a control for the in-app manual: once the same tooltip text has stayed under the
// pointer for the delay, the manual section for it is shown; another tooltip, no tooltip or the manual switched off
// clears it at once. Runs once per window frame, and needs frames only while a rest is being timed: once the delay
// has run out nothing changes until the pointer moves. The pointer and the clock are asked through the probes, so
// the timing can be driven without a display.
class ManualHover
{
public:
    struct Probes
    {
        std::function<juce::Component*()> componentUnderMouse; // default: none
        std::function<double()> nowMs;                         // default: the high-resolution millisecond counter
    };

    std::function<void (const juce::String& title, const juce::String& text)> showEntry;
    std::function<void()> clearEntry;

    explicit ManualHover (int delayMs = 3000, Probes probes = {});

    // The candidate when it is the window or lies inside it, else none: each window explains only its own controls.
    static juce::Component* componentWithin (juce::Component& window, juce::Component* candidate);
    void setProbes (Probes newProbes);
    // Where the entry is read: the pointer may rest there, or scroll it, without clearing the entry shown.
    void setReadout (juce::Component* component) { readout = component; }

    // One tick of the hover logic.
    void update (bool manualOn);
    // A tooltip is under the pointer and its delay has not run out yet.
    bool isTiming() const { return tooltip.isNotEmpty() && !delayRunOut; }
    // Forgets the hover and clears the readout.
    void clear();

    juce::Component* getOwner() const { return owner.getComponent(); }
    const juce::String& getTooltip() const { return tooltip; }
    double getStartMs() const { return startMs; }
    int getDelayMs() const { return delay; }

private:
    void forget();
    void clearReadout();

    int delay;
    Probes probes;
    juce::Component::SafePointer<juce::Component> owner;
    juce::Component::SafePointer<juce::Component> readout;
    juce::String tooltip;
    double startMs = 0.0;
    bool delayRunOut = false;
};
