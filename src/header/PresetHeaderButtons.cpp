/*
 * Paints the header's buttons and fixes how they react to a click. JUCE calls paintButton with the
 * pointer and press flags; the result depends on those, the button's size and its own state, such
 * as toggle, icon or direction. Keyboard and Panic set the colour first and then draw either the
 * icon as a silhouette or a vector glyph, both of which use whatever colour the graphics context
 * holds. The other two use no image.
 */
#include "header/PresetHeaderButtons.h"

namespace
{
// The keyboard toggle uses this when on; Panic uses it in all its states, thinned to 78 % opacity
// while pressed.
const juce::Colour kInk (0xff050505);
// Three times apart both from the header's tan and from the black of on.
const juce::Colour kOffInk (0xff735a3c);

// Draws the icon inside the area, centred and never enlarged, its alpha filled with the current colour.
void drawIconSilhouette (juce::Graphics& g, const juce::Image& icon, juce::Rectangle<float> area)
{
    // The final true makes JUCE treat the image as a mask for the current colour, so the caller
    // must set that colour first and the icon's own colours do not show.
    g.drawImageWithin (icon, (int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight(),
                       juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, true);
}

// Three rows centred on the body: two of seven keys, then a bar. Three key heights and two
// half-height gaps make 4 key heights of the body's 5.5, so y starts 2 key heights above the
// centre.
void drawKeyboardGlyph (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto body = area.reduced (2.0f);
    g.drawRoundedRectangle (body, 5.0f, 3.0f);

    // Seven keys and six gaps take 7 + 6 x 0.55 = 10.3 key widths of the body's 12, leaving 0.85
    // free on either side.
    const float keyWidth = body.getWidth() / 12.0f;
    const float keyHeight = body.getHeight() / 5.5f;
    const float spacing = 0.55f * keyWidth;
    const float rowWidth = 7.0f * keyWidth + 6.0f * spacing;
    const float rowGap = 0.5f * keyHeight;
    float y = body.getCentreY() - 1.5f * keyHeight - rowGap;
    for (int row = 0; row < 2; ++row, y += keyHeight + rowGap)
    {
        float x = body.getCentreX() - 0.5f * rowWidth;
        for (int key = 0; key < 7; ++key, x += keyWidth + spacing)
            g.fillRoundedRectangle (x, y, keyWidth, keyHeight, 2.0f);
    }
    // The loop has left y at the top of the third row.
    const float barWidth = 0.36f * body.getWidth();
    g.fillRoundedRectangle (body.getCentreX() - 0.5f * barWidth, y, barWidth, keyHeight, 2.0f);
}

// The shapes scale with r: the triangle is 2.7 r wide and 2.6 r high, about three quarters of the
// shorter side.
void drawWarningGlyph (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto inner = area.reduced (2.0f);
    const float r = 0.28f * juce::jmin (inner.getWidth(), inner.getHeight());
    const auto c = inner.getCentre();
    const juce::PathStrokeType stroke (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path triangle;
    triangle.addTriangle (c.x, c.y - 1.55f * r, c.x - 1.35f * r, c.y + 1.05f * r, c.x + 1.35f * r, c.y + 1.05f * r);
    g.strokePath (triangle, stroke);

    juce::Path circle;
    circle.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    g.strokePath (circle, stroke);

    // The bar keeps at least 3 pixels so it stays readable in a small button. With r = 10 it is 3
    // wide and 7.5 high, and the dot is 3.9 across, 1.2 below it.
    const float barWidth = juce::jmax (0.22f * r, 3.0f);
    const float barHeight = 0.75f * r;
    const float barTop = c.y - 0.6f * r;
    g.fillRoundedRectangle (c.x - 0.5f * barWidth, barTop, barWidth, barHeight, 0.35f * barWidth);
    const float dot = 1.3f * barWidth;
    g.fillEllipse (c.x - 0.5f * dot, barTop + barHeight + 0.4f * barWidth, dot, dot);
}
} // namespace

KeyboardIconButton::KeyboardIconButton() : juce::Button ("KeyboardInput")
{
    setTooltip ("Computer Keyboard Input");
    // JUCE flips the toggle state on a click, and paintButton reads that state to pick the ink.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

KeyboardIconButton::~KeyboardIconButton() = default;

void KeyboardIconButton::setIcon (juce::Image newIcon)
{
    // Changing the member alone does not make JUCE redraw the button, hence the repaint.
    icon = std::move (newIcon);
    repaint();
}

void KeyboardIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Off, a wood brown; under the pointer it leans towards on.
    const bool on = getToggleState();
    auto colour = on ? kInk : kOffInk;
    if (highlighted)
        colour = on ? colour.brighter (0.16f) : colour.darker (0.16f);
    // This adds to the pointer's shade, since JUCE reports a pressed button as highlighted too.
    if (down)
        colour = colour.darker (0.12f);
    g.setColour (colour);

    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    if (icon.isValid())
        drawIconSilhouette (g, icon, area);
    else
        drawKeyboardGlyph (g, area);
}

PanicIconButton::PanicIconButton() : juce::Button ("MidiPanic")
{
    setTooltip ("Stop All Notes");
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
}

PanicIconButton::~PanicIconButton() = default;

void PanicIconButton::setIcon (juce::Image newIcon)
{
    icon = std::move (newIcon);
    repaint();
}

void PanicIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (kInk);
    // Pressed is tested first because highlighted is also true then. In a 40 x 40 button the area
    // is 38 wide at rest, 35 under the pointer and 32 when pressed.
    if (down)
    {
        area = area.reduced (3.0f).translated (1.5f, 1.5f);
        g.setColour (kInk.withAlpha (0.78f));
    }
    else if (highlighted)
    {
        area = area.reduced (1.5f);
    }

    if (icon.isValid())
        drawIconSilhouette (g, icon, area);
    else
        drawWarningGlyph (g, area);
}

ExternalQuoteIconButton::ExternalQuoteIconButton() : juce::Button ("AppIconAction")
{
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ExternalQuoteIconButton::~ExternalQuoteIconButton() = default;

void ExternalQuoteIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    if (down)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRoundedRectangle (area, 5.0f);
    }
    else if (highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        // The half-pixel inset keeps the one-pixel outline within the tinted area.
        g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);
    }
}

// The base class is built before the direction member, so the name is chosen from the parameter;
// the member has no value yet.
PresetNavButton::PresetNavButton (Direction d)
    : juce::Button (d == Direction::previous ? "PresetPrev" : "PresetNext"), direction (d)
{
    setTooltip (d == Direction::previous ? "Previous Preset" : "Next Preset");
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
}

PresetNavButton::~PresetNavButton() = default;

void PresetNavButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    juce::Colour top (0xffc8b28a), middle (0xffb79b6b), bottom (0xff8f714a);
    if (down)
    {
        top = top.darker (0.22f);
        middle = middle.darker (0.22f);
        bottom = bottom.darker (0.22f);
    }
    else if (highlighted)
    {
        top = top.brighter (0.1f);
        middle = middle.brighter (0.08f);
        bottom = bottom.brighter (0.04f);
    }
    // Fading comes after the shading, so it applies to whichever shades were chosen above.
    if (!isEnabled())
    {
        top = top.withMultipliedAlpha (0.48f);
        middle = middle.withMultipliedAlpha (0.48f);
        bottom = bottom.withMultipliedAlpha (0.48f);
    }
    juce::ColourGradient fill (top, 0.0f, 0.0f, bottom, 0.0f, bounds.getHeight(), false);
    fill.addColour (0.5, middle);
    g.setGradientFill (fill);
    g.fillRect (bounds);

    // Only the upper key draws this line. Its centre lies half a pixel above the bottom edge, so
    // it fills the last pixel row and parts the two keys.
    if (direction == Direction::previous)
    {
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.drawLine (1.0f, bounds.getHeight() - 0.5f, bounds.getWidth() - 1.0f, bounds.getHeight() - 0.5f, 1.0f);
    }

    // In a 22 x 17 key the inset is 0.31 x 17 = 5.27, which leaves the arrow a box of 11.46 x
    // 6.46.
    const float inset = 0.31f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    auto box = bounds.reduced (inset);
    // Each arrow moves half a pixel towards the seam between the keys, against the way it points.
    if (down)
        box = box.translated (0.0f, direction == Direction::previous ? 0.5f : -0.5f);
    juce::Path arrow;
    if (direction == Direction::previous)
        arrow.addTriangle (box.getCentreX(), box.getY(), box.getRight(), box.getBottom(), box.getX(), box.getBottom());
    else
        arrow.addTriangle (box.getX(), box.getY(), box.getRight(), box.getY(), box.getCentreX(), box.getBottom());
    g.setColour (juce::Colours::black.withAlpha (isEnabled() ? 0.88f : 0.32f));
    g.fillPath (arrow);
}
