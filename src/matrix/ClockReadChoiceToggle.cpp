/*
 * Shows a circle with a label and turns mouse gestures into a selection and, where enabled, a
 * percentage. mouseDown picks at most one gesture, a circle press, a percentage drag or a label
 * click, and sets its flag; mouseDrag and mouseUp act on that flag. Circle presses are handed to
 * the swipe callbacks when these are set, otherwise the toggle flips itself. Changes are reported
 * on release, not while the mouse moves.
 */
#include "matrix/ClockReadChoiceToggle.h"

#include <cmath>

// The starting percentage is brought into 0 to 100, so -5 becomes 0 and 150 becomes 100.
ClockReadChoiceToggle::ClockReadChoiceToggle (juce::String labelText, int valueToShow, bool isSelected,
                                              int initialPercentage, std::function<void()> changeCallback,
                                              bool percentShownByDrag, bool isLockedOn)
    : label (std::move (labelText)), value (valueToShow), selected (isSelected),
      percentage (initialPercentage < 1 ? 0 : juce::jmin (initialPercentage, 100)),
      onChange (std::move (changeCallback)), showsPercent (percentShownByDrag), lockedOn (isLockedOn)
{
    // The toggle repaints itself only when its state changes; hover needs no redraw.
    setRepaintsOnMouseActivity (false);
}

ClockReadChoiceToggle::~ClockReadChoiceToggle() = default;

void ClockReadChoiceToggle::setSwipeCallbacks (std::function<void (ClockReadChoiceToggle&, bool)> start,
                                               std::function<void (juce::Point<int>)> move, std::function<void()> end)
{
    onSwipeStart = std::move (start);
    onSwipeMove = std::move (move);
    onSwipeEnd = std::move (end);
}

bool ClockReadChoiceToggle::pressBoxContains (int height, juce::Point<float> local)
{
    const auto top = (float) circleTopFor (height);
    return local.x >= 0.0f && local.x < 16.0f && local.y >= top - 2.0f && local.y < top + 14.0f;
}

void ClockReadChoiceToggle::mouseDown (const juce::MouseEvent& e)
{
    // Flags are cleared at each press, so nothing left from an earlier gesture can steer this one.
    circlePressed = false;
    percentDragActive = false;
    percentDragMoved = false;
    labelClickPending = false;
    labelClickMoved = false;

    if (!lockedOn && pressBoxContains (e.position))
    {
        circlePressed = true;
        if (onSwipeStart)
        {
            // Only the wanted state is passed on; the swipe sets it, so flipping here as well
            // would undo it.
            onSwipeStart (*this, !selected);
            return;
        }
        selected = !selected;
        repaint();
        return;
    }

    mouseDownPosition = e.getPosition();
    // Locked-on toggles take this branch too: their percentage can be dragged although their
    // selection is fixed.
    if (showsPercent && e.position.x >= (float) labelX)
    {
        percentDragActive = true;
        percentDrag.begin (e);
        dragStartPercentage = percentage;
        percentShown = true;
        repaint();
    }
    else if (!lockedOn && e.position.x >= (float) labelX)
    {
        labelClickPending = true;
    }
}

void ClockReadChoiceToggle::mouseDrag (const juce::MouseEvent& e)
{
    if (circlePressed)
    {
        // The swipe compares against toggle positions, so the point is converted to the parent's
        // coordinates. Drag events keep coming to the toggle that was pressed, even over its
        // neighbours.
        if (onSwipeMove)
            onSwipeMove (getPosition() + e.getPosition());
        return;
    }

    if (percentDragActive)
    {
        // std::round takes halves away from zero.
        const auto dy = (int) std::round (percentDrag.update (*this, e));
        // A first movement under 2 counts as a click. Once past that, small distances are followed
        // too, so the drag can return to its starting value.
        if (!percentDragMoved && std::abs (dy) < 2)
            return;
        percentDragMoved = true;
        if (!selected)
            selected = true;
        // Counted from the percentage at the press: starting at 40, a dy of -15 gives 55 and a dy
        // of 50 stops at 0.
        percentage = juce::jlimit (0, 100, dragStartPercentage - dy);
        repaint();
        return;
    }

    // Once the pointer has been 4 px away the click is off, even if it comes back.
    if (labelClickPending && (int) e.getPosition().getDistanceFrom (mouseDownPosition) >= 4)
        labelClickMoved = true;
}

void ClockReadChoiceToggle::mouseUp (const juce::MouseEvent&)
{
    if (circlePressed)
    {
        circlePressed = false;
        if (onSwipeEnd)
            onSwipeEnd();
        else if (onChange)
            onChange();
        return;
    }

    if (percentDragActive)
    {
        percentDrag.end (*this);
        percentDragActive = false;
        percentShown = false;
        if (percentDragMoved)
        {
            percentDragMoved = false;
        }
        else if (!lockedOn)
        {
            // A press on the label without a drag acts as a plain click and flips the selection.
            selected = !selected;
            repaint();
        }
        // A callback may delete this toggle (its grid rebuilt): nothing touches it afterwards.
        juce::Component::SafePointer<ClockReadChoiceToggle> self (this);
        if (onChange)
            onChange();
        // Brings the label back in place of the percentage.
        if (self != nullptr)
            repaint();
        return;
    }

    if (labelClickPending)
    {
        labelClickPending = false;
        if (labelClickMoved || lockedOn)
            return;
        selected = !selected;
        // Repainting comes before the callback, which may delete the toggle.
        repaint();
        if (onChange)
            onChange();
    }
}

void ClockReadChoiceToggle::paint (juce::Graphics& g)
{
    const auto circle = juce::Rectangle<float> ((float) circleX, (float) circleTopFor (getHeight()), (float) circleSize,
                                                (float) circleSize);
    if (selected)
    {
        g.setColour (juce::Colours::lightblue);
        g.fillEllipse (circle);
    }
    else
    {
        g.setColour (juce::Colours::grey.withAlpha (0.5f));
        g.drawEllipse (circle, 1.5f);
    }

    // In a toggle narrower than labelX the text starts at its right edge and gets no width, never
    // a negative one.
    const auto textX = juce::jmin (getWidth(), labelX) + 1;
    const auto textWidth = juce::jmax (0, getWidth() - juce::jmin (getWidth(), labelX) - 2);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    // The percentage replaces the label only during a percentage drag. Text stays on one line and
    // is squeezed to no less than 85 percent of its width.
    g.drawFittedText (percentShown ? juce::String (percentage) + "%" : label, textX, 0, textWidth, getHeight(),
                      juce::Justification::centredLeft, 1, 0.85f);
}
