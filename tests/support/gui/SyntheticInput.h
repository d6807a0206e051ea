#pragma once

#include "support/MessageLoop.h"

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmo::test
{
inline juce::ModifierKeys leftButton (int extraFlags = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extraFlags);
}
inline juce::ModifierKeys rightButton (int extraFlags = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | extraFlags);
}

// Builds the mouse and key events a person would produce, and delivers them straight
// to a component's handlers, each inside a message of its own as the run loop delivers it (InAMessage.h). Positions are
// in the component's own coordinates.
class SyntheticMouse
{
public:
    explicit SyntheticMouse (juce::Component& target) : component (target) {}

    void press (juce::Point<float> at, juce::ModifierKeys mods = leftButton(), int clicks = 1);
    void drag (juce::Point<float> to);
    void release (juce::Point<float> at);
    void releaseHere() { release (lastPosition); }

    // Press, optional moves, release: the usual gesture, in one call.
    void click (juce::Point<float> at, juce::ModifierKeys mods = leftButton());
    void doubleClick (juce::Point<float> at, juce::ModifierKeys mods = leftButton());
    void dragFromTo (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = leftButton(),
                     int steps = 4);
    void wheel (juce::Point<float> at, float deltaX, float deltaY, juce::ModifierKeys mods = {});
    void move (juce::Point<float> to);
    void enter (juce::Point<float> at);
    void exit (juce::Point<float> at);

    juce::MouseEvent makeEvent (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool dragged) const;

private:
    juce::Component& component;
    juce::Point<float> downPosition;
    juce::Point<float> lastPosition;
    juce::ModifierKeys heldModifiers;
    juce::Time downTime;
    int clickCount = 1;
    bool dragged = false;
};

juce::KeyPress keyPress (int keyCode, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0);
juce::KeyPress characterKey (juce::juce_wchar character, juce::ModifierKeys mods = {});

// Each key and screen event below reaches the window inside a message of its own, as the run loop delivers it.

// Sends a key to the component as its peer would: keyPressed up the parent chain.
bool sendKey (juce::Component& component, const juce::KeyPress& key);

// Sends a key to a window on the desktop as the display would: through its peer, so the key listeners and the
// focused component see it. (A bare virtual display has no window manager to route real keys.)
bool sendKeyThroughPeer (juce::Component& window, const juce::KeyPress& key);

// Presses and releases the left button at a point on the screen through the peer of the window under it, as a real
// click arrives: components blocked by a modal one pass it on as an input attempt.
void clickOnScreen (juce::Component& window, juce::Point<int> screenPosition);
// Moves the pointer, no button held, to a point on the screen through the window's peer, as a real move arrives: the
// components under it get their enter, move and exit events, and so do their mouse listeners.
void moveOnScreen (juce::Component& window, juce::Point<int> screenPosition);
// Turns the wheel by one notch of the display (down for a positive count) at a point on the screen, through the
// window's peer: it reaches the component under the pointer, and its parents when that one does not scroll.
void wheelOnScreen (juce::Component& window, juce::Point<int> screenPosition, int notchesDown = 1);

// Gives the component the keyboard focus as a click into its window would, and waits until the display's own focus
// events have settled (windows of earlier tests may still report losing it). True when it holds the focus.
bool giveKeyboardFocus (juce::Component& component);
} // namespace velmo::test
