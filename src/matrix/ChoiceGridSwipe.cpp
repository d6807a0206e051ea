/*
 * Spreads the state chosen at the first circle to the circles a drag passes. The toggles call
 * start, move and end through the callbacks that add() installs, and a move or end without an
 * accepted start does nothing.
 */
#include "matrix/ChoiceGridSwipe.h"

void ChoiceGridSwipe::add (ClockReadChoiceToggle& toggle)
{
    toggles.push_back (&toggle);
    toggle.setSwipeCallbacks ([this] (ClockReadChoiceToggle& t, bool state) { start (t, state); },
                              [this] (juce::Point<int> p) { move (p); }, [this] { end(); });
}

void ChoiceGridSwipe::clear()
{
    toggles.clear();
    swiping = false;
    lastSwept = nullptr;
}

bool ChoiceGridSwipe::hits (const ClockReadChoiceToggle& toggle, juce::Point<int> positionInParent)
{
    return ClockReadChoiceToggle::pressBoxContains (toggle.getHeight(),
                                                    (positionInParent - toggle.getPosition()).toFloat());
}

void ChoiceGridSwipe::sweep (ClockReadChoiceToggle& toggle)
{
    // Sweeping "off" over a locked-on toggle still yields on.
    const auto state = sweptState || toggle.lockedOn;
    if (toggle.selected == state)
        return;
    toggle.selected = state;
    toggle.repaint();
}

void ChoiceGridSwipe::start (ClockReadChoiceToggle& toggle, bool state)
{
    if (skipsLockedOn && toggle.lockedOn)
        return;
    swiping = true;
    sweptState = state;
    lastSwept = &toggle;
    sweep (toggle);
}

void ChoiceGridSwipe::move (juce::Point<int> positionInParent)
{
    if (!swiping)
        return;
    for (auto* toggle : toggles)
    {
        // The circle still under the pointer needs no second hit test; passing over another one
        // makes it eligible again.
        if (toggle == lastSwept || (skipsLockedOn && toggle->lockedOn))
            continue;
        if (!hits (*toggle, positionInParent))
            continue;
        lastSwept = toggle;
        sweep (*toggle);
        return;
    }
}

void ChoiceGridSwipe::end()
{
    if (!swiping)
        return;
    // The gesture is closed before the callback runs, so isSwiping() is already false for the
    // grid.
    swiping = false;
    lastSwept = nullptr;
    if (onSwipeEnded)
        onSwipeEnded();
}
