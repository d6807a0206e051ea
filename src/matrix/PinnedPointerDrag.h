#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A vertical value drag inside a pop-up menu. The menu closes when the mouse is released outside it, and such drags
// run out of it quickly; so while a real mouse drags, the pointer is hidden and held where it was pressed, and the
// drag counts how far it was pulled. Events that do not come from a pressed pointer (synthetic ones) are read as they
// are.
class PinnedPointerDrag
{
public:
    void begin (const juce::MouseEvent& e)
    {
        startY = e.position.y;
        pin = e.getScreenPosition().toFloat();
        pointerY = pin.y;
        pulled = 0.0f;
        pinned = false;
    }

    // Pixels pulled downwards since the press (negative: upwards).
    float update (juce::Component& owner, const juce::MouseEvent& e)
    {
        if (!e.source.isDragging() || !e.source.canDoUnboundedMovement())
            return e.position.y - startY;
        pulled += (float) e.getScreenPosition().y - pointerY;
        if (!pinned)
        {
            pinned = true;
            cursorBefore = owner.getMouseCursor();
            owner.setMouseCursor (juce::MouseCursor::NoCursor);
        }
        auto source = e.source;
        source.setScreenPosition (pin);
        // Where the pointer really is now: on a system that refuses to move it the count stays right.
        pointerY = source.getScreenPosition().y;
        return pulled;
    }

    void end (juce::Component& owner)
    {
        if (pinned)
            owner.setMouseCursor (cursorBefore);
        pinned = false;
    }

private:
    juce::Point<float> pin;
    juce::MouseCursor cursorBefore;
    float startY = 0.0f;
    float pointerY = 0.0f;
    float pulled = 0.0f;
    bool pinned = false;
};
