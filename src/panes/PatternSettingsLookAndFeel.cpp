/*
 * Paints text buttons in two passes that JUCE calls in turn, the background first and then the
 * text. Size-dependent values come from static helpers that need no button, and nothing is stored
 * between calls.
 */
#include "panes/PatternSettingsLookAndFeel.h"

namespace
{
const juce::Colour kPlainButton{0xff3a4046};
const juce::Colour kOnOutline{0xff8db7d0};
} // namespace

// A button 20 high gets a radius of 3.6; from about 22 up the radius stays at 4.
float PatternSettingsLookAndFeel::cornerRadiusForHeight (float height)
{
    return juce::jmin (height * 0.18f, 4.0f);
}

juce::Colour PatternSettingsLookAndFeel::baseColourFor (juce::Colour handedIn)
{
    return handedIn.isTransparent() ? kPlainButton : handedIn;
}

// Half the height, kept within 10 to 13: a 24-pixel button gets 12-point text.
juce::Font PatternSettingsLookAndFeel::fontForHeight (int buttonHeight)
{
    return juce::Font (juce::jlimit (10.0f, 13.0f, (float) buttonHeight * 0.5f), juce::Font::bold);
}

void PatternSettingsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                       const juce::Colour& backgroundColour, bool highlighted,
                                                       bool down)
{
    // The half-pixel inset keeps the one-pixel outline inside the button instead of clipping its
    // outer half.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    if (bounds.isEmpty())
        return;

    auto base = baseColourFor (backgroundColour);
    if (down)
        base = base.darker (0.16f);
    else if (highlighted)
        base = base.brighter (0.08f);

    const auto corner = cornerRadiusForHeight ((float) button.getHeight());
    g.setColour (base);
    g.fillRoundedRectangle (bounds, corner);
    // The toggle state picks just the outline here; the fill is derived from the colour handed in.
    g.setColour (button.getToggleState() ? kOnOutline.withAlpha (0.72f) : juce::Colours::black.withAlpha (0.28f));
    g.drawRoundedRectangle (bounds, corner, 1.0f);
}

juce::Font PatternSettingsLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return fontForHeight (buttonHeight);
}

void PatternSettingsLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    // A fully transparent text colour counts as unset and becomes near-white.
    if (colour.isTransparent())
        colour = juce::Colours::white.withAlpha (0.9f);

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    auto area = button.getLocalBounds().reduced (4, 1);
    // The text drops one pixel with the press, while the background stays in place.
    if (down)
        area = area.translated (0, 1);
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1);
}
