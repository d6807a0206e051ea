#pragma once

#include "matrix/ClockReadChoiceToggle.h"

#include <functional>
#include <vector>

// One drag across the circles of a grid of choice toggles: the first circle pressed decides the state, and every
// circle the pointer passes takes it; the grid reports once, when the button is released. Grids whose locked-on
// toggles must never be swept (a shift of 0 that always stays on) skip them.
class ChoiceGridSwipe
{
public:
    explicit ChoiceGridSwipe (bool skipsLockedOnToggles = false) : skipsLockedOn (skipsLockedOnToggles) {}

    // Hands the toggle's circle presses to this swipe. Toggles are hit-tested in the order they were added; they must
    // share one parent and outlive the swipe, or be forgotten with clear().
    void add (ClockReadChoiceToggle& toggle);
    void clear();

    // The three steps of the gesture, as the toggles call them.
    void start (ClockReadChoiceToggle& toggle, bool state);
    void move (juce::Point<int> positionInParent);
    void end();

    bool isSwiping() const { return swiping; }

    // The toggle whose box around its circle holds a point of the toggles' parent; a toggle's box is 16 x 16 px,
    // reaching 2 px above its circle.
    static bool hits (const ClockReadChoiceToggle& toggle, juce::Point<int> positionInParent);

    // Called at the end of a swipe: the grid reports its selection.
    std::function<void()> onSwipeEnded;

private:
    // Sets a toggle to the swept state (a locked-on toggle stays on), repainting it when that changes it.
    void sweep (ClockReadChoiceToggle& toggle);

    bool skipsLockedOn;
    std::vector<ClockReadChoiceToggle*> toggles;
    bool swiping = false;
    bool sweptState = false;
    ClockReadChoiceToggle* lastSwept = nullptr;
};
