/*
 * Draws the row controls of the Intervals page as ink on paper, through three JUCE look-and-feel
 * classes that share one faint highlight routine. JUCE calls positionComboBoxText to set up a
 * box's label and drawComboBox to paint the box beneath it. The two combo looks split that work
 * differently: the ottava look hides the label and paints the value itself, while the interval
 * look paints only the highlight and leaves the text to the label. The ottava's direction reaches
 * the drawing code through a property on the box.
 */
#include "pages/IntervalLookAndFeels.h"

#include "controls/VelmoFonts.h"

#include <algorithm>

namespace intervallook
{
// Any id but 2 and 3, including the 0 of a box without a selection, gives 0, which drawComboBox
// shows as a dash.
wchar_t ottavaGlyphFor (int selectedId, bool up)
{
    if (selectedId == 2)
        return up ? (wchar_t) 0x1D136 : (wchar_t) 0x1D137;
    if (selectedId == 3)
        return up ? (wchar_t) 0x1D138 : (wchar_t) 0x1D139;
    return 0;
}

juce::String ottavaFallbackText (wchar_t glyph)
{
    // An empty answer means there is no plain text for this glyph, so the character itself is
    // returned.
    const auto text = VelmoFonts::smuflTextFallback (glyph);
    return text.isNotEmpty() ? text : juce::String::charToString ((juce::juce_wchar) glyph);
}
} // namespace intervallook

namespace
{
using intervallook::ink;

// The pencil mark under a hovered or pressed control; nothing for a control at rest or disabled.
void drawHighlight (juce::Graphics& g, int width, int height, bool hovered, bool pressed)
{
    if (!hovered && !pressed)
        return;
    const float w = (float) width;
    const float h = (float) height;
    // Pressed wins over hovered when both hold. A 25 x 28 box gets a 23 x 23 wash starting 2.5 px
    // down, and a line at y = 26 from x = 3 to 22.
    g.setColour (ink.withAlpha (pressed ? 0.085f : 0.05f));
    g.fillRoundedRectangle (1.0f, 2.5f, std::max (w - 2.0f, 0.0f), std::max (h - 5.0f, 0.0f), 3.0f);
    g.setColour (ink.withAlpha (pressed ? 0.2f : 0.115f));
    g.drawLine (3.0f, h - 2.0f, w - 3.0f, h - 2.0f, 0.8f);
}

void drawComboHighlight (juce::Graphics& g, int width, int height, bool isButtonDown, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    // The pointer over a child counts as over the box, because the label covers nearly all of it.
    drawHighlight (g, width, height, enabled && box.isMouseOver (true), enabled && isButtonDown);
}

void placeComboLabel (juce::ComboBox& box, juce::Label& label)
{
    // No arrow is drawn, so the label takes the full width less 1 px on each side: 23 px in a 25
    // px box.
    label.setBounds (1, 1, box.getWidth() < 3 ? 0 : box.getWidth() - 2, box.getHeight() - 2);
    label.setBorderSize (juce::BorderSize<int> (0));
}
} // namespace

void ManuscriptTextButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                            const juce::Colour&, bool highlighted, bool down)
{
    const bool enabled = button.isEnabled();
    drawHighlight (g, button.getWidth(), button.getHeight(), enabled && highlighted, enabled && down);
}

void ManuscriptTextButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    // Multiplying keeps the alpha the colour already has, so a translucent colour dims in
    // proportion.
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha (0.36f);
    g.setColour (colour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawFittedText (button.getButtonText(), 1, 0, std::max (button.getWidth() - 2, 0), button.getHeight(),
                      juce::Justification::centred, 1);
}

OttavaLookAndFeel::OttavaLookAndFeel() : glyphOutline (&VelmoFonts::getBravuraGlyphOutline) {}

void OttavaLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                      juce::ComboBox& box)
{
    drawComboHighlight (g, width, height, isButtonDown, box);

    auto colour = box.findColour (juce::ComboBox::textColourId);
    if (!box.isEnabled())
        colour = colour.withMultipliedAlpha (0.36f);
    g.setColour (colour);

    const auto* upProperty = box.getProperties().getVarPointer (intervallook::ottavaDirUpProperty);
    const bool up = upProperty == nullptr || (bool) *upProperty;
    const wchar_t glyph = intervallook::ottavaGlyphFor (box.getSelectedId(), up);
    if (glyph == 0)
    {
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawFittedText ("-", 0, 0, width, height, juce::Justification::centred, 1);
        return;
    }

    juce::Path outline;
    // An empty function is skipped rather than called, and then the text below is drawn.
    const bool haveOutline = glyphOutline && glyphOutline (glyph, outline);
    const auto glyphBounds = outline.getBounds();
    // The size check keeps the divisions below away from zero when the outline is empty or flat.
    if (haveOutline && glyphBounds.getWidth() >= 0.001f && glyphBounds.getHeight() >= 0.001f)
    {
        // As wide as the box allows, so that even "15ma" stands 8 px tall, and never taller than a line of text.
        const auto area = juce::Rectangle<float> ((float) width, (float) height).reduced (1.0f, 4.0f);
        // The smallest of three limits wins. In a 25 x 28 box the area is 23 x 20, so an outline
        // 2.5 wide and 1 high gets min (9.2, 20, 11) = 9.2 and fills the width.
        const float scale =
            std::min ({area.getWidth() / glyphBounds.getWidth(), area.getHeight() / glyphBounds.getHeight(),
                       intervallook::kLargestOttavaHeight / glyphBounds.getHeight()});
        // The outline's centre goes to the origin first, so that scaling does not shift it, and
        // then to the centre of the box.
        const auto transform = juce::AffineTransform::translation (-glyphBounds.getCentreX(), -glyphBounds.getCentreY())
                                   .scaled (scale)
                                   .translated (area.getCentreX(), area.getCentreY());
        g.fillPath (outline, transform);
        return;
    }

    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // Squeezed rather than cut to "..." in a 20 px box: "15mb" must stay readable.
    g.drawFittedText (intervallook::ottavaFallbackText (glyph), 2, 0, std::max (width - 4, 0), height,
                      juce::Justification::centred, 1, 0.4f);
}

void OttavaLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    placeComboLabel (box, label);
    // The label still holds the item's text, which would otherwise show on top of the drawn sign.
    label.setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
}

void NoArrowComboLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int,
                                            int, juce::ComboBox& box)
{
    drawComboHighlight (g, width, height, isButtonDown, box);
}

juce::Font NoArrowComboLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The 12.5 cap takes over from a box height of 20 px, so a 28 px cell uses 12.5 and not 17.5.
    return juce::Font (std::min (0.625f * (float) box.getHeight(), 12.5f), juce::Font::bold);
}

void NoArrowComboLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    placeComboLabel (box, label);
    label.setFont (getComboBoxFont (box));
    label.setMinimumHorizontalScale (0.8f);
    label.setJustificationType (juce::Justification::centred);
    // The dimming is worked out when the label is placed, not at each paint, so a change of the
    // enabled state needs the label placed again.
    label.setColour (
        juce::Label::textColourId,
        box.findColour (juce::ComboBox::textColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.42f));
}
