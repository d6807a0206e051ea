/*
 * Turns vertical drags and wheel steps into a bounded count and paints it centred in a rounded
 * box. Both gestures end in one clamping step that repaints and notifies. The public setters clamp
 * the same way but stay silent, so an owner can push a value in without hearing it back.
 */
#include "panes/PolyphonyCountBox.h"

PolyphonyCountBox::PolyphonyCountBox()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void PolyphonyCountBox::setRange (int newMinimum, int newMaximum)
{
    minimum = newMinimum;
    // A maximum below the minimum is raised to it, because jlimit needs its limits in order.
    maximum = juce::jmax (newMinimum, newMaximum);
    setCount (count);
}

void PolyphonyCountBox::setCount (int newCount)
{
    const int clamped = juce::jlimit (minimum, maximum, newCount);
    if (clamped == count)
        return;

    count = clamped;
    repaint();
}

void PolyphonyCountBox::changeTo (int newCount)
{
    const int clamped = juce::jlimit (minimum, maximum, newCount);
    if (clamped == count)
        return;

    count = clamped;
    repaint();
    if (onValueChange)
        onValueChange (count);
}

void PolyphonyCountBox::mouseDown (const juce::MouseEvent&)
{
    dragStartValue = count;
}

void PolyphonyCountBox::mouseDrag (const juce::MouseEvent& e)
{
    // Measured from the count at the press, so rounding never adds up between drag events: 2 px up
    // changes nothing, 7 px up adds 2.
    changeTo (dragStartValue + (-e.getDistanceFromDragStartY()) / 3);
}

void PolyphonyCountBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;

    changeTo (count + (wheel.deltaY > 0.0f ? 1 : -1));
}

void PolyphonyCountBox::paint (juce::Graphics& g)
{
    const auto body = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xff353b41));
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.drawRoundedRectangle (body, 3.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (juce::String (count), getLocalBounds(), juce::Justification::centred, false);
}
