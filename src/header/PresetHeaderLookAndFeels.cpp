/*
 * Draws the header's text button and its round knobs. For a knob, the slider area is turned into a
 * dial and a cap, and the value arc and pointer are derived from the cap and the slider's angles;
 * drawRotarySlider then paints these from the bottom layer up. The geometry, arc and pointer
 * functions draw nothing themselves, so positions can be computed without a graphics context. Arc
 * and pointer share one radius factor and must keep doing so to meet at the same point.
 */
#include "header/PresetHeaderLookAndFeels.h"

#include "controls/RoundDrawing.h"

namespace
{
using RoundDrawing::arc;
using RoundDrawing::kPi;
// Far enough inside the cap's rim that the whole stroke lies on the light face.
constexpr float kValueArcRadius = 0.36f;

// Butt ends stop the stroke exactly at the arc's angles; rounded ones would run on by half the
// thickness and overstate the value.
void strokeArc (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

void PresetHeaderBrowserLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::black.withAlpha (button.isEnabled() ? 0.88f : 0.38f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The 12 pixels at each side come off the browser's width, so a button 132 wide leaves 108 for
    // the name, which is fitted onto one line.
    const auto area = button.getLocalBounds().withTrimmedLeft (12).withTrimmedRight (12);
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centredLeft, 1);
}

PresetKnobGeometry presetKnobGeometry (float x, float y, float width, float height)
{
    // A 38 x 38 area at the origin gives a dial 36 across at (1, 1) and, with an inset of 3.24, a
    // cap 29.52 across at (4.24, 4.24). An area of 2 pixels or less gives size 0, not a negative
    // one.
    const juce::Rectangle<float> area (x + 1.0f, y + 1.0f, juce::jmax (width - 2.0f, 0.0f),
                                       juce::jmax (height - 2.0f, 0.0f));
    const float diameter = juce::jmin (area.getWidth(), area.getHeight());
    PresetKnobGeometry geometry;
    geometry.dial = juce::Rectangle<float> (diameter, diameter).withCentre (area.getCentre());
    const float inset = 0.09f * diameter;
    const float capDiameter = juce::jmax (diameter - 2.0f * inset, 0.0f);
    geometry.cap = {geometry.dial.getX() + inset, geometry.dial.getY() + inset, capDiameter, capDiameter};
    return geometry;
}

juce::Path presetKnobValueArc (const PresetKnobGeometry& geometry, float startAngle, float endAngle, float position)
{
    // From 1.2 pi to 2.8 pi, position 0.5 sweeps 0.8 pi and ends at 2 pi. Position 0 sweeps
    // nothing, and the caller then skips the stroke.
    const float sweep = position * (endAngle - startAngle);
    const float radius = kValueArcRadius * geometry.cap.getWidth();
    if (sweep <= 0.0f || radius <= 0.0f)
        return {};
    return arc (geometry.cap.getCentre(), radius, startAngle, startAngle + sweep);
}

juce::Line<float> presetKnobPointer (const PresetKnobGeometry& geometry, float startAngle, float endAngle,
                                     float position)
{
    const auto centre = geometry.cap.getCentre();
    // The position is limited to 0 to 1 here, so the pointer stays between the two end angles.
    const float angle = startAngle + juce::jlimit (0.0f, 1.0f, position) * (endAngle - startAngle);
    return {centre, centre.getPointOnCircumference (kValueArcRadius * geometry.cap.getWidth(), angle)};
}

void PresetTempoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                               float startAngle, float endAngle, juce::Slider&)
{
    const auto geometry = presetKnobGeometry ((float) x, (float) y, (float) width, (float) height);
    const auto& dial = geometry.dial;
    // Nothing can be drawn without a dial, and the sizes below all derive from its width.
    if (dial.getWidth() <= 0.0f)
        return;

    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillEllipse (dial);

    // Measured clockwise from the top, as the pointer's angle is, the light arc lies on the left
    // edge and the dark one on the right, which makes the disc look raised.
    const float bevelRadius = 0.49f * dial.getWidth();
    strokeArc (g, arc (dial.getCentre(), bevelRadius, 1.04f * kPi, 1.86f * kPi), juce::Colours::white.withAlpha (0.16f),
               1.1f);
    strokeArc (g, arc (dial.getCentre(), bevelRadius, 0.03f * kPi, 0.86f * kPi), juce::Colours::black.withAlpha (0.36f),
               1.5f);

    const auto& cap = geometry.cap;
    const float capSize = cap.getWidth();
    const auto base = juce::Colour (0xffd3d3d3).withAlpha (0.92f);
    // The gradient runs from the upper left of the cap to the lower right, matching the side the
    // bevel is lit from.
    juce::ColourGradient face (base.brighter (0.18f), cap.getX() + 0.28f * capSize, cap.getY() + 0.2f * capSize,
                               base.darker (0.34f), cap.getX() + 0.82f * capSize, cap.getY() + 0.88f * capSize, false);
    face.addColour (0.52, base);
    g.setGradientFill (face);
    g.fillEllipse (cap);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawEllipse (cap.reduced (1.0f), 1.0f);
    // The dark ring lies half a pixel further out than the light one and is drawn second, so it
    // covers the light ring where they overlap.
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.drawEllipse (cap.reduced (0.5f), 1.0f);

    // Arc and pointer come last, or the cap's face would cover them.
    const auto valueArc = presetKnobValueArc (geometry, startAngle, endAngle, position);
    if (!valueArc.isEmpty())
        strokeArc (g, valueArc, kPresetKnobInk, 1.6f);
    g.setColour (kPresetKnobInk);
    g.drawLine (presetKnobPointer (geometry, startAngle, endAngle, position), 1.6f);
}
