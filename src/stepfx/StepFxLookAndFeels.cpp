/*
 * Draws the StepFX page's special controls: flat combo boxes, the pattern browser's name and popup
 * items that begin with a music symbol. For such an item the menu look lets LookAndFeel_V4 paint
 * the row without text, then adds the glyph as a filled path and the remaining words beside it.
 * The size calculation reserves the same glyph box and gap that the drawing uses, so the two must
 * change together. Accessor functions at the end of each part hand out one shared instance per
 * look.
 */
#include "stepfx/StepFxLookAndFeels.h"

#include "controls/VelmoFonts.h"
#include "controls/WholeText.h"
#include "stepfx/TitleBarLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
// The glyph's width beside the words: a note value stands about as wide as it is tall.
constexpr float kGlyphBoxPerFontHeight = 1.1f;
} // namespace

// An empty text yields a null first character, which lies outside the range, so it counts as
// ordinary text.
bool startsWithNotationGlyph (const juce::String& text)
{
    const auto first = text[0];
    return first >= 0x1D100 && first <= 0x1D1FF;
}

void StepFxNoArrowComboLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                                  juce::ComboBox& box)
{
    // The box's own colour, not one inherited from its parents.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId, false));
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), 3.0f);
}

juce::Font StepFxNoArrowComboLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The font grows with the box up to 12: a 16-pixel box gets 9.92, and from 20 pixels on the
    // cap holds.
    return juce::Font (std::min (0.62f * (float) box.getHeight(), 12.0f), juce::Font::plain);
}

void StepFxNoArrowComboLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Uses the full width less a 1-pixel edge, since no arrow needs room at the right.
    label.setBounds (1, 1, std::max (box.getWidth() - 2, 0), std::max (box.getHeight() - 2, 0));
    label.setJustificationType (juce::Justification::centred);
    label.setFont (getComboBoxFont (box));
}

void StepFxNoArrowComboLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    WholeText::drawLabel (g, label);
}

namespace
{
juce::Font patternNameFont()
{
    return juce::Font (14.0f, juce::Font::bold);
}
} // namespace

// Rounded up so that a width taken from here is not a fraction too small. It measures with the
// font drawButtonText uses, and the two must stay the same.
int StepFxPatternTitleBrowserLookAndFeel::nameWidth (const juce::String& name)
{
    return (int) std::ceil (patternNameFont().getStringWidthFloat (name));
}

void StepFxPatternTitleBrowserLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::white.withAlpha (button.isEnabled() ? 0.94f : 0.42f));
    const auto text = button.getButtonText();
    // Spare room is split between both sides within the limits: a 100-pixel button with a 90-pixel
    // name gets 5, and a name wider than the button gets the minimum of 2. std::clamp needs
    // kPatternNamePadding to be at least 2.
    const int padding = std::clamp ((button.getWidth() - nameWidth (text)) / 2, 2, stepfx::kPatternNamePadding);
    const auto area = button.getLocalBounds().reduced (padding, 0);
    if (area.getWidth() <= 0)
        return;
    WholeText::arrange (text, patternNameFont(), area.toFloat(), area.toFloat(), juce::Justification::centredLeft)
        .draw (g);
}

// Callers share this one object, so a colour set on it shows in every control that wears it.
StepFxNoArrowComboLookAndFeel& stepFxNoArrowComboLF()
{
    static StepFxNoArrowComboLookAndFeel instance;
    return instance;
}

void StepFxNotationMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                       bool isSeparator, bool isActive, bool isHighlighted,
                                                       bool isTicked, bool hasSubMenu, const juce::String& text,
                                                       const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                       const juce::Colour* textColour)
{
    // Without a usable outline the item is drawn as ordinary text. The empty-bounds test also
    // guards the divisions by the glyph's width and height further down.
    juce::Path glyph;
    if (isSeparator || !startsWithNotationGlyph (text) ||
        !VelmoFonts::getBravuraGlyphOutline ((wchar_t) text[0], glyph) || glyph.getBounds().isEmpty())
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                           shortcutKeyText, icon, textColour);
        return;
    }

    // The highlight, tick and arrow as any item has them, with no text; then glyph and words where the text goes.
    LookAndFeel_V4::drawPopupMenuItem (g, area, false, isActive, isHighlighted, isTicked, hasSubMenu, {},
                                       shortcutKeyText, icon, textColour);
    // An active highlighted item takes the highlight colour; otherwise the item's own colour wins
    // over the menu's, at half strength when the item is inactive.
    const auto colour = isHighlighted && isActive
                            ? findColour (juce::PopupMenu::highlightedTextColourId)
                            : (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId))
                                  .withMultipliedAlpha (isActive ? 1.0f : 0.5f);
    // These insets, the font cap and the strip kept for the tick follow LookAndFeel_V4's own item
    // layout, so the glyph starts where the text of plain items does. Changing one puts the two
    // kinds out of line.
    auto r = area.reduced (1);
    r.reduce (std::min (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    r.removeFromLeft (juce::roundToInt (maxFontHeight));
    r.removeFromRight (3);

    const auto box = r.removeFromLeft (juce::roundToInt (kGlyphBoxPerFontHeight * font.getHeight())).toFloat();
    // One scale for every note value, standing on the words' baseline as a music font's glyph would; a glyph
    // taller than the row shrinks to fit it.
    const auto bounds = glyph.getBounds();
    // The font height is the normal scale, and the other two limits apply only to outlines too
    // tall or wide. With a 16-pixel font and a 24-pixel row, an outline 2 units tall is limited to
    // 0.95 * 24 / 2 = 11.4.
    const float scale = std::min (
        {font.getHeight(), 0.95f * (float) area.getHeight() / bounds.getHeight(), box.getWidth() / bounds.getWidth()});
    // Centres the span from ascent to descent in the row: with ascent 12 and descent 4 the
    // baseline lies 4 pixels below the middle.
    const float baseline = box.getCentreY() + 0.5f * (font.getAscent() - font.getDescent());
    // Moves the glyph down if it sticks out at the top, then up if it sticks out at the bottom.
    // The scale keeps it within 95% of the row's height, so the second move cannot push it out at
    // the top again.
    float y = baseline;
    if (baseline + bounds.getY() * scale < (float) area.getY())
        y = (float) area.getY() - bounds.getY() * scale;
    if (y + bounds.getBottom() * scale > (float) area.getBottom())
        y = (float) area.getBottom() - bounds.getBottom() * scale;
    // The outline is scaled about its origin first, so the shift subtracts the scaled centre to
    // put the glyph in the middle of its box.
    glyph.applyTransform (
        juce::AffineTransform::scale (scale).translated (box.getCentreX() - bounds.getCentreX() * scale, y));
    g.setColour (colour);
    g.fillPath (glyph);

    g.setFont (font);
    r.removeFromLeft (juce::roundToInt (0.35f * font.getHeight()));
    // Drops the glyph and the spaces after it, since the path above has already drawn the symbol.
    g.drawFittedText (text.substring (1).trimStart(), r, juce::Justification::centredLeft, 1);
}

void StepFxNotationMenuLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                               int standardMenuItemHeight, int& idealWidth,
                                                               int& idealHeight)
{
    if (isSeparator || !startsWithNotationGlyph (text))
    {
        LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
        return;
    }
    // Measured as the words with room for the glyph before them.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text.substring (1).trimStart(), false, standardMenuItemHeight,
                                               idealWidth, idealHeight);
    // Adds the glyph box (1.1 font heights) and the gap (0.35) that drawPopupMenuItem uses: 29
    // pixels at a font height of 20.
    idealWidth += juce::roundToInt ((kGlyphBoxPerFontHeight + 0.35f) * getPopupMenuFont().getHeight());
}

StepFxNotationMenuLookAndFeel& stepFxNotationMenuLF()
{
    static StepFxNotationMenuLookAndFeel instance;
    return instance;
}

StepFxMatrixLaneMenuHitLookAndFeel& stepFxMatrixLaneMenuHitLF()
{
    static StepFxMatrixLaneMenuHitLookAndFeel instance;
    return instance;
}

StepFxPatternTitleBrowserLookAndFeel& stepFxPatternTitleBrowserLF()
{
    static StepFxPatternTitleBrowserLookAndFeel instance;
    return instance;
}
