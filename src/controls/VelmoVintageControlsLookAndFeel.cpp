/*
 * Paints buttons and combo boxes as layers over a vertical gradient, working everything out afresh
 * from the control's size, state and colours. Buttons take their gradient from baseColour and
 * buttonGradient, and their text shrinks before it is drawn. For a combo box, positionComboBoxText
 * gives the label its full-size font, and getLabelFont later derives the shrunk one from it, so
 * the first must have run before the second gives a fitting result. The arrow's size test is
 * shared by the painting and the text placement, which keeps the two in step.
 */
#include "controls/VelmoVintageControlsLookAndFeel.h"
#include "controls/WholeText.h"

namespace
{
const juce::Colour kDarkBase (0xff24211d);
const juce::Colour kParchmentLine (0xfffff1cf);
constexpr float kComboTextMinimumScale = 0.6f;
// The face brightens towards its top only a little, and its sheen stays above the text, so that a light text reads
// 4.5 times over to its letters' tops.
constexpr float kSheenShare = 0.26f;
constexpr float kSheenAlpha = 0.14f;
const juce::Colour kDefaultText (0xfff2ead7);
} // namespace

VelmoVintageControlsLookAndFeel::~VelmoVintageControlsLookAndFeel() = default;

juce::Colour VelmoVintageControlsLookAndFeel::baseColour (juce::Colour given)
{
    // Only a fully transparent colour is replaced; a partly transparent one is kept as given.
    return given.isTransparent() ? kDarkBase : given;
}

// The toggle state picks the pair of colours, and the pointer state then shifts it. Down wins over
// highlighted, so a pressed button darkens even though the pointer is over it; highlighting lifts
// the top colour alone.
std::pair<juce::Colour, juce::Colour> VelmoVintageControlsLookAndFeel::buttonGradient (juce::Colour base, bool toggled,
                                                                                       bool highlighted, bool down)
{
    juce::Colour top, bottom;
    if (toggled)
    {
        top = base.brighter (0.16f).interpolatedWith (juce::Colour (0xffb8995a), 0.22f);
        bottom = base.darker (0.18f).interpolatedWith (juce::Colour (0xff6f5328), 0.24f);
    }
    else
    {
        top = base.brighter (0.12f);
        bottom = base.darker (0.34f);
    }
    if (down)
    {
        top = top.darker (0.18f);
        bottom = bottom.darker (0.06f);
    }
    else if (highlighted)
    {
        top = top.brighter (0.12f);
    }
    return {top, bottom};
}

// The arrow's room is 24% of the inner width, at most 13 px, and the result is either 0 or more
// than 10. An arrow needs a box at least 14 px high and 43 px wide: at 43 the room is 0.24 * 42 =
// 10.08, at 42 it is 9.84 and the box goes without.
float VelmoVintageControlsLookAndFeel::comboArrowWidth (int width, int height)
{
    const float w = (float) width - 1.0f, h = (float) height - 1.0f;
    const float a = std::min ({w, 0.24f * w, 13.0f});
    return (h - 10.0f > 2.0f && a - 8.0f > 2.0f) ? a : 0.0f;
}

juce::Path VelmoVintageControlsLookAndFeel::comboArrow (int width, int height)
{
    juce::Path arrow;
    const float a = comboArrowWidth (width, height);
    if (a <= 0.0f)
        return arrow;
    // Wider than tall, so it reads as an arrow and never as a bar beside the text.
    const float arrowWidth = std::min (a - 5.0f, 8.0f);
    const float arrowHeight = 0.6f * arrowWidth;
    // The arrow is centred in the room at the right edge. In a 100 x 24 box the room is 13, so the
    // triangle is 8 wide and 4.8 high, runs from x 89 to 97 and has its tip at y 14.4.
    const float centreX = (float) width - 0.5f - a / 2.0f;
    const float top = 0.5f * ((float) height - arrowHeight);
    arrow.addTriangle (centreX - arrowWidth / 2.0f, top, centreX + arrowWidth / 2.0f, top, centreX, top + arrowHeight);
    return arrow;
}

juce::Colour VelmoVintageControlsLookAndFeel::comboArrowColour()
{
    return kParchmentLine.withAlpha (0.78f);
}

void VelmoVintageControlsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                            const juce::Colour& backgroundColour, bool highlighted,
                                                            bool down)
{
    // The half-pixel inset centres the outline on the edge pixels; on the component's very border
    // half of the stroke would be clipped. A button 1 px wide or high leaves nothing to draw.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f);
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    const auto [top, bottom] =
        buttonGradient (baseColour (backgroundColour), button.getToggleState(), highlighted, down);
    const float corner = std::min (0.33f * r.getHeight(), 7.0f);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colours::black.withAlpha (0.48f));
    g.drawRoundedRectangle (r, corner, 1.2f);

    const auto inset = r.reduced (1.4f);
    g.setColour (kParchmentLine.withAlpha (down ? 0.10f : 0.18f));
    g.drawRoundedRectangle (inset, std::max (corner - 1.5f, 1.0f), 0.7f);

    // The sheen is at least 2 px high but never taller than the inset face. A 24 px button gets
    // 0.26 * 23, about 6 px, fading to nothing at the strip's lower end.
    const float sheen = std::min (inset.getHeight(), std::max (kSheenShare * r.getHeight(), 2.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (kSheenAlpha), 0.0f, inset.getY(),
                                             juce::Colours::white.withAlpha (0.0f), 0.0f, inset.getY() + sheen, false));
    g.fillRoundedRectangle (inset.withHeight (sheen), std::max (corner - 2.0f, 1.0f));

    g.setColour (juce::Colours::black.withAlpha (0.42f));
    // Starting half a pixel above the bottom of r puts this line exactly on the button's last
    // pixel row.
    g.fillRect (r.getX(), r.getBottom() - 0.5f, r.getWidth(), 1.0f);
}

juce::Font VelmoVintageControlsLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A 20 px button gets 11.6; the limits take over below about 16 px and above about 23 px.
    return juce::Font (juce::jlimit (9.0f, 13.5f, 0.58f * (float) buttonHeight));
}

void VelmoVintageControlsLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                                      bool down)
{
    // Made bold before it is measured below, because bold text runs wider.
    auto font = getTextButtonFont (button, button.getHeight()).boldened();

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    // A fully transparent text colour counts as not set, so it cannot be used to hide the text.
    if (colour.isTransparent())
        colour = kDefaultText;
    if (highlighted)
        colour = colour.brighter (0.08f);
    if (down)
        colour = colour.darker (0.08f);

    auto area = juce::Rectangle<int> (2, 1, std::max (0, button.getWidth() - 4), std::max (0, button.getHeight() - 2));
    // A text too wide even squashed shrinks, down to the smallest legible height, before it would be cut.
    const auto fits = [&button, &area] (const juce::Font& f)
    {
        return f.getStringWidthFloat (button.getButtonText()) * juce::Font::getDefaultMinimumHorizontalScaleFactor() <
               (float) area.getWidth();
    };
    // Steps down by half a pixel and lands exactly on the smallest height, so the loop ends even
    // for a text that never fits. A font already at or below that height is left alone.
    while (font.getHeight() > WholeText::kSmallestHeight && !fits (font))
        font.setHeight (std::max (WholeText::kSmallestHeight, font.getHeight() - 0.5f));
    g.setFont (font);
    if (down)
        area.translate (0, 1);
    // The shadow goes first, 1 px lower, so the text lies over it; both follow the 1 px shift of a
    // pressed button.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawFittedText (button.getButtonText(), area.translated (0, 1), juce::Justification::centred, 1);
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1);
}

void VelmoVintageControlsLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool down, int, int, int,
                                                    int, juce::ComboBox& box)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    const auto base = baseColour (box.findColour (juce::ComboBox::backgroundColourId));
    const float corner = std::min (0.33f * r.getHeight(), 7.0f);
    g.setGradientFill (juce::ColourGradient (base.brighter (down ? 0.08f : 0.22f), 0.0f, r.getY(),
                                             base.darker (down ? 0.08f : 0.32f), 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colours::black.withAlpha (0.48f));
    g.drawRoundedRectangle (r, corner, 1.1f);
    g.setColour (kParchmentLine.withAlpha (0.16f));
    g.drawRoundedRectangle (r.reduced (1.4f), std::max (corner - 1.5f, 1.0f), 0.7f);

    // The arrow's place comes from the box's size alone; the button rectangle the framework passes
    // in is ignored.
    if (comboArrowWidth (width, height) <= 0.0f)
        return;
    const auto arrow = comboArrow (width, height);
    g.setColour (comboArrowColour());
    g.fillPath (arrow);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.strokePath (arrow, juce::PathStrokeType (0.7f));
}

juce::Font VelmoVintageControlsLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (juce::jlimit (9.0f, 12.5f, 0.58f * (float) box.getHeight()), juce::Font::bold);
}

// Shrinks in half-pixel steps until the text fits or the floor is reached, so the result may still
// be too wide at 8 px. A font that starts at or below the floor comes back unchanged.
juce::Font VelmoVintageControlsLookAndFeel::fitComboText (juce::Font font, const juce::String& text, int width)
{
    constexpr float floor = 8.0f;
    while (font.getHeight() > floor && font.getStringWidthFloat (text) > (float) width)
        font = font.withHeight (std::max (floor, font.getHeight() - 0.5f));
    return font;
}

// Only a label sitting directly in a combo box is fitted. The label's stored font is not changed,
// so each call starts again from full size and a shorter text or a wider box gets its height back.
juce::Font VelmoVintageControlsLookAndFeel::getLabelFont (juce::Label& label)
{
    if (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) == nullptr)
        return LookAndFeel_V4::getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    return fitComboText (label.getFont(), label.getText(), area.getWidth());
}

void VelmoVintageControlsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A box too small to show its arrow gives the text the arrow's room too.
    const int arrowRoom = comboArrowWidth (box.getWidth(), box.getHeight()) > 0.0f ? 14 : 4;
    // In a 100 px box the text ends at x 88, just short of the arrow at 89. The lower limits keep
    // the label at least 1 px wide and high in a tiny box.
    label.setBounds (2, 1, std::max (box.getWidth() - arrowRoom, 1), std::max (box.getHeight(), 3) - 2);
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centred);
    // Below the 8 px floor (see getLabelFont) the text may narrow this far before it would lose letters.
    label.setMinimumHorizontalScale (kComboTextMinimumScale);
}
