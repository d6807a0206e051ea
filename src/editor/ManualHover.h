#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Times the pointer's rest on a control for the in-app manual. Once the same tooltip text has stayed under the pointer
// for the delay, the manual section for it is shown. A section shown stays while the pointer travels to the text pane
// to read it, whatever it crosses on the way: it changes only when another control's section is ready (the pointer
// rested there for the delay), and it clears only when the pointer has rested for a second on something without a
// section, never while the pointer is over the text pane. Switching the manual off clears it at once.
//
// Runs once per window frame, and needs frames only while a rest is being timed. The pointer and the clock are asked
// through the probes, so the timing can be driven without a display.
class ManualHover
{
public:
    struct Probes
    {
        std::function<juce::Component*()> componentUnderMouse; // default: none
        std::function<double()> nowMs;                         // default: the high-resolution millisecond counter
    };

    // How long the pointer rests on something without a section before a shown section is cleared.
    static constexpr double kClearAfterRestMs = 1000.0;

    std::function<void (const juce::String& title, const juce::String& text)> showEntry;
    std::function<void()> clearEntry;

    explicit ManualHover (int delayMs = 3000, Probes probes = {});

    // The candidate when it is the window or lies inside it, else none: each window explains only its own controls.
    static juce::Component* componentWithin (juce::Component& window, juce::Component* candidate);
    void setProbes (Probes newProbes);
    // Where the entry is read: the pointer may rest there, or scroll it, without clearing the entry shown.
    void setReadout (juce::Component* component) { readout = component; }

    // The pointer moved (the window tells of every move over it): a pointer on its way is not resting.
    void pointerMoved();
    // One tick of the hover logic.
    void update (bool manualOn);
    // A tooltip is under the pointer and its delay has not run out yet, or a shown section waits to be cleared.
    bool isTiming() const { return (tooltip.isNotEmpty() && !delayRunOut) || (entryShown && restingWithoutEntry); }
    // Forgets the hover and clears the readout.
    void clear();

    juce::Component* getOwner() const { return owner.getComponent(); }
    const juce::String& getTooltip() const { return tooltip; }
    double getStartMs() const { return startMs; }
    int getDelayMs() const { return delay; }

private:
    bool isOverReadout (juce::Component* under) const;
    void forgetTiming();
    void clearReadout();

    int delay;
    Probes probes;
    juce::Component::SafePointer<juce::Component> owner;
    juce::Component::SafePointer<juce::Component> readout;
    juce::String tooltip;
    double startMs = 0.0;
    bool delayRunOut = false;
    bool entryShown = false;
    // Where the pointer was at the last tick, and when it last moved.
    juce::Component* lastUnder = nullptr;
    double lastMoveMs = 0.0;
    bool restingWithoutEntry = false;
};
