#pragma once

#include "matrix/PinnedPointerDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The check toggle of the matrix choice pop-ups: a round indicator with its label to the right. A click on the label
// (or the circle) checks or unchecks it; with `showsPercent` a vertical drag on the label sets a percentage; a toggle
// locked on cannot be unchecked by the user. A press on the circle can instead be handed to the owning grid through
// the swipe callbacks, so one drag checks or unchecks many toggles. The owner reads and writes the public state
// directly and repaints the toggle when it changes it.
class ClockReadChoiceToggle : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int circleSize = 12;
    static constexpr int circleX = 2;
    static constexpr int labelX = 18;

    ClockReadChoiceToggle (juce::String label, int value, bool selected, int percentage, std::function<void()> onChange,
                           bool showsPercent, bool lockedOn);
    ~ClockReadChoiceToggle() override;

    // Replaces the three swipe callbacks.
    void setSwipeCallbacks (std::function<void (ClockReadChoiceToggle&, bool)> start,
                            std::function<void (juce::Point<int>)> move, std::function<void()> end);

    // Top of the circle in a toggle of the given height: centred, never above the top edge.
    static int circleTopFor (int height) { return juce::jmax (0, (height - circleSize) / 2); }
    // Whether a local point lies in the circle's press box: 16 x 16 px around the circle, reaching 2 px above it.
    static bool pressBoxContains (int height, juce::Point<float> local);
    bool pressBoxContains (juce::Point<float> local) const { return pressBoxContains (getHeight(), local); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::String label;
    int value = 0;
    bool selected = false;
    int percentage = 100;
    std::function<void()> onChange;
    bool showsPercent = false;
    bool lockedOn = false;
    // Called with this toggle and the state it is to take (the opposite of its own) when its circle is pressed; the
    // toggle then leaves the change to the owner.
    std::function<void (ClockReadChoiceToggle&, bool)> onSwipeStart;
    // While the button stays down after a circle press: the mouse in the parent's coordinates.
    std::function<void (juce::Point<int>)> onSwipeMove;
    std::function<void()> onSwipeEnd;

private:
    bool circlePressed = false;
    bool percentDragActive = false;
    bool percentDragMoved = false;
    bool percentShown = false;
    bool labelClickPending = false;
    bool labelClickMoved = false;
    juce::Point<int> mouseDownPosition;
    PinnedPointerDrag percentDrag;
    int dragStartPercentage = 100;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClockReadChoiceToggle)
};
