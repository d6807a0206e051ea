/*
 * Adds a lit state to JUCE's text button, drawn as a ring over the finished normal face.
 */
#include "controls/LitButton.h"

LitButton::~LitButton() = default;

void LitButton::setLit (bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;
    lit = shouldBeLit;
    repaint();
}

juce::Path LitButton::litRing (juce::Rectangle<float> bounds)
{
    juce::Path ring;
    // Inside the face's own edge and bevel, clear of a centred text.
    const auto area = bounds.reduced (1.5f + 0.5f * kRingThickness);
    // The inset of 2.25 puts the stroke's outer edge 1.5 inside the bounds. A face 20 high leaves
    // 15.5 and a corner of 3; one 4 high leaves no height, so the path stays empty.
    if (area.getWidth() > 2.0f && area.getHeight() > 2.0f)
        ring.addRoundedRectangle (area, std::min (3.0f, 0.25f * area.getHeight()));
    return ring;
}

juce::Colour LitButton::litRingColour()
{
    return juce::Colours::white.withAlpha (0.9f);
}

void LitButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::TextButton::paintButton (g, highlighted, down);
    if (!lit)
        return;
    g.setColour (litRingColour());
    g.strokePath (litRing (getLocalBounds().toFloat()), juce::PathStrokeType (kRingThickness));
}
