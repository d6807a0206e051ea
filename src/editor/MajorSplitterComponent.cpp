/*
 * Paints a thin bar with a grip and turns mouse drags on it into signed distances. A press stores
 * the starting point, each drag event reports the offset from that point, and the release only
 * signals the end. Nothing here moves the bar: that is left to whatever the owner does in its
 * callbacks.
 */
#include "editor/MajorSplitterComponent.h"

#include "editor/WindowPalette.h"

MajorSplitterComponent::MajorSplitterComponent (Axis splitterAxis) : axis (splitterAxis)
{
    setMouseCursor (axis == Axis::horizontal ? juce::MouseCursor::UpDownResizeCursor
                                             : juce::MouseCursor::LeftRightResizeCursor);
}

void MajorSplitterComponent::mouseDown (const juce::MouseEvent& e)
{
    // Kept in screen coordinates because the bar may move under the mouse during the drag, which
    // would shift any position relative to the bar.
    dragStartScreenPosition = e.getScreenPosition();
    if (onDragStart)
        onDragStart();
}

void MajorSplitterComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (!onDrag)
        return;
    // Counted from the press, not from the last event: a press at y 400 followed by drags to 410
    // and 425 reports 10, then 25. Add it to the size held at the press, not to the current one.
    const auto travelled = e.getScreenPosition() - dragStartScreenPosition;
    onDrag (axis == Axis::horizontal ? travelled.y : travelled.x);
}

void MajorSplitterComponent::mouseUp (const juce::MouseEvent&)
{
    if (onDragEnd)
        onDragEnd();
}

void MajorSplitterComponent::paint (juce::Graphics& g)
{
    using namespace WindowPalette;
    const auto bounds = getLocalBounds().toFloat();
    const float cx = bounds.getX() + bounds.getWidth() / 2.0f;
    const float cy = bounds.getY() + bounds.getHeight() / 2.0f;

    if (axis == Axis::horizontal)
    {
        g.setColour (juce::Colours::black.withAlpha (0.34f));
        g.drawLine (bounds.getX(), cy + 1.0f, bounds.getRight(), cy + 1.0f, 1.0f);
        g.setColour (gold.withAlpha (0.62f));
        g.drawLine (bounds.getX(), cy, bounds.getRight(), cy, 1.0f);
        const juce::Rectangle<float> grip (cx - 9.0f, cy - 2.5f, 18.0f, 5.0f);
        g.setColour (juce::Colour (0xff4a3422));
        // The opaque fill hides the lines behind the grip, so it has to come after them.
        g.fillRoundedRectangle (grip, 2.0f);
        g.setColour (gold.withAlpha (0.86f));
        g.drawRoundedRectangle (grip, 2.0f, 1.0f);
        g.drawLine (cx - 4.0f, cy, cx + 4.0f, cy, 1.0f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.34f));
        g.drawLine (cx + 1.0f, bounds.getY(), cx + 1.0f, bounds.getBottom(), 1.0f);
        g.setColour (gold.withAlpha (0.62f));
        g.drawLine (cx, bounds.getY(), cx, bounds.getBottom(), 1.0f);
        const juce::Rectangle<float> grip (cx - 2.5f, cy - 9.0f, 5.0f, 18.0f);
        g.setColour (juce::Colour (0xff4a3422));
        g.fillRoundedRectangle (grip, 2.0f);
        g.setColour (gold.withAlpha (0.86f));
        g.drawRoundedRectangle (grip, 2.0f, 1.0f);
        g.drawLine (cx, cy - 4.0f, cx, cy + 4.0f, 1.0f);
    }
}
