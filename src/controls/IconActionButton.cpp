/*
 * Paints the icon, or a ring in its place, in one ink colour; hover and press change its size, and
 * press its position and opacity too.
 */
#include "controls/IconActionButton.h"

IconActionButton::IconActionButton() : juce::Button ("IconAction")
{
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
}

IconActionButton::~IconActionButton() = default;

void IconActionButton::setIcon (juce::Image newIcon)
{
    icon = std::move (newIcon);
    repaint();
}

void IconActionButton::setInkColour (juce::Colour colour)
{
    ink = colour;
    repaint();
}

void IconActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Rectangle::reduced never makes a size negative.
    auto area = getLocalBounds().toFloat().reduced (1.0f);
    if (down)
    {
        // Pressed wins over hovered: in a 24 pixel square the area shrinks from 22 to 17 and moves
        // down and right.
        area = area.reduced (2.5f).translated (1.25f, 1.25f);
        g.setColour (ink.withMultipliedAlpha (0.78f));
    }
    else
    {
        if (highlighted)
            area = area.reduced (1.0f);
        g.setColour (ink);
    }

    if (icon.isValid())
    {
        // The final true fills the image's alpha with the current colour instead of drawing its
        // own colours.
        g.drawImageWithin (icon, (int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, true);
        return;
    }
    g.drawRoundedRectangle (area.reduced (4.0f), 4.0f, 3.0f);
}
