/*
 * Turns gestures into JUCE mouse and key events by two routes. SyntheticMouse calls the
 * component's own handlers directly and carries the press position, press time, click count,
 * modifiers and drag flag from one call to the next, so a press must come before the drags and
 * release that belong to it. The free functions that take a window go through its peer instead,
 * where JUCE itself finds the target component. Without a peer those functions deliver nothing.
 */
#include "support/gui/SyntheticInput.h"

#include "support/gui/InAMessage.h"

namespace velmo::test
{
// Combines the arguments with the position and time stored by the last press, so handlers can
// measure drag distance and hold time. The target is both event component and originator, as if no
// child had been hit.
juce::MouseEvent SyntheticMouse::makeEvent (juce::Point<float> at, juce::ModifierKeys mods, int clicks,
                                            bool wasDragged) const
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, juce::Time::getCurrentTime(), downPosition, downTime, clicks, wasDragged);
}

void SyntheticMouse::press (juce::Point<float> at, juce::ModifierKeys mods, int clicks)
{
    // The press state has to be stored before the message below, because makeEvent reads
    // downPosition and downTime from the members.
    downPosition = lastPosition = at;
    heldModifiers = mods;
    downTime = juce::Time::getCurrentTime();
    clickCount = clicks;
    dragged = false;
    inAMessage ([&] { component.mouseDown (makeEvent (at, mods, clicks, false)); });
}

void SyntheticMouse::drag (juce::Point<float> to)
{
    lastPosition = to;
    // Once set, the flag lasts until the next press, and any distance above zero sets it. Pressing
    // at (10, 10), dragging to (14, 10) and back to (10, 10) still reports a drag.
    dragged = dragged || to.getDistanceFrom (downPosition) > 0.0f;
    inAMessage ([&] { component.mouseDrag (makeEvent (to, heldModifiers, clickCount, dragged)); });
}

void SyntheticMouse::release (juce::Point<float> at)
{
    lastPosition = at;
    // On release the button is no longer down, but the keyboard modifiers still are.
    inAMessage ([&] { component.mouseUp (makeEvent (at, heldModifiers, clickCount, dragged)); });
}

void SyntheticMouse::click (juce::Point<float> at, juce::ModifierKeys mods)
{
    press (at, mods, 1);
    release (at);
}

// Five messages: down and up with a click count of 1, down and up with 2, then mouseDoubleClick,
// which JUCE also sends after the second mouseUp.
void SyntheticMouse::doubleClick (juce::Point<float> at, juce::ModifierKeys mods)
{
    press (at, mods, 1);
    release (at);
    press (at, mods, 2);
    release (at);
    inAMessage ([&] { component.mouseDoubleClick (makeEvent (at, mods, 2, false)); });
}

void SyntheticMouse::dragFromTo (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods, int steps)
{
    press (from, mods);
    // Starts at 1 because the press already covered the start. From x = 0 to 100 in 4 steps the
    // drags land on 25, 50, 75 and 100, so the target is reached before the release. With zero
    // steps no drag is sent.
    for (int i = 1; i <= steps; ++i)
        drag (from + (to - from) * ((float) i / (float) steps));
    release (to);
}

void SyntheticMouse::wheel (juce::Point<float> at, float deltaX, float deltaY, juce::ModifierKeys mods)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    lastPosition = at;
    inAMessage ([&] { component.mouseWheelMove (makeEvent (at, mods, 1, false), details); });
}

void SyntheticMouse::move (juce::Point<float> to)
{
    lastPosition = to;
    // Empty modifiers are passed whatever the last press held, so the handler sees no button down.
    inAMessage ([&] { component.mouseMove (makeEvent (to, {}, 1, false)); });
}

void SyntheticMouse::enter (juce::Point<float> at)
{
    lastPosition = at;
    inAMessage ([&] { component.mouseEnter (makeEvent (at, {}, 1, false)); });
}

void SyntheticMouse::exit (juce::Point<float> at)
{
    lastPosition = at;
    inAMessage ([&] { component.mouseExit (makeEvent (at, {}, 1, false)); });
}

juce::KeyPress keyPress (int keyCode, juce::ModifierKeys mods, juce::juce_wchar character)
{
    return juce::KeyPress (keyCode, mods, character);
}

// The character doubles as the key code, so 'a' gives key code 97 with the text 'a'.
juce::KeyPress characterKey (juce::juce_wchar character, juce::ModifierKeys mods)
{
    return juce::KeyPress ((int) character, mods, character);
}

bool sendKey (juce::Component& component, const juce::KeyPress& key)
{
    return inAMessage (
        [&]
        {
            // The first component to return true consumes the key and its parents never see it;
            // false means the whole chain declined.
            for (auto* c = &component; c != nullptr; c = c->getParentComponent())
                if (c->keyPressed (key))
                    return true;
            return false;
        });
}

bool sendKeyThroughPeer (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    return peer != nullptr && inAMessage ([&] { return peer->handleKeyPress (key); });
}

void clickOnScreen (juce::Component& window, juce::Point<int> screenPosition)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto local = peer->globalToLocal (screenPosition.toFloat());
    const auto time = juce::Time::currentTimeMillis();
    // The peer is told button states, not clicks: JUCE derives the mouse down from the left button
    // appearing and the mouse up from it vanishing. Each state gets its own message.
    for (auto mods : {leftButton(), juce::ModifierKeys()})
        inAMessage (
            [&]
            {
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time);
            });
}

void moveOnScreen (juce::Component& window, juce::Point<int> screenPosition)
{
    if (auto* peer = window.getPeer())
        inAMessage (
            [&]
            {
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                        peer->globalToLocal (screenPosition.toFloat()), juce::ModifierKeys(),
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
            });
}

void wheelOnScreen (juce::Component& window, juce::Point<int> screenPosition, int notchesDown)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    // What the X11 peer reports for one notch of a wheel.
    juce::MouseWheelDetails wheel{};
    // JUCE takes a negative deltaY as down: 1 notch gives about -0.195, 2 give about -0.39 in a
    // single event, and a negative count scrolls up.
    wheel.deltaY = -(float) notchesDown * 50.0f / 256.0f;
    inAMessage (
        [&]
        {
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (screenPosition.toFloat()), juce::Time::currentTimeMillis(),
                                    wheel);
        });
}

bool giveKeyboardFocus (juce::Component& component)
{
    // Held over three rounds of messages in a row: the display's focus events have settled.
    int steadyChecks = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (steadyChecks < 3 && juce::Time::getMillisecondCounter() < deadline)
    {
        if (component.hasKeyboardFocus (false))
            ++steadyChecks;
        else
        {
            // A loss restarts the count: held, held, lost means three more held rounds are needed
            // after the new grab.
            steadyChecks = 0;
            inAMessage ([&] { component.grabKeyboardFocus(); });
        }
        pumpMessages (10);
    }
    // Asked afresh, since the last pump may have changed the focus and the loop may also have
    // ended at its 20 second deadline.
    return component.hasKeyboardFocus (false);
}
} // namespace velmo::test
