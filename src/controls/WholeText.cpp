/*
 * Lays out a text so that all of it can be read in little room, giving way step by step: the
 * framework's usual squash inside the box, then a wider area with kSmallestSquash, then a smaller
 * height, and for labels a break onto two lines. A layout is judged by spelling its glyphs back
 * into text and comparing that with what was asked for. Painting a label and asking whether it
 * shows whole both go through arrangeLabel, so the answer matches what is drawn.
 */
#include "controls/WholeText.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace WholeText
{
namespace
{
// The line's width as the framework measures it when it fits text: from the first glyph's left to the last's right.
float lineWidth (const juce::Font& font, const juce::String& trimmed)
{
    juce::GlyphArrangement line;
    line.addLineOfText (font, trimmed, 0.0f, 0.0f);
    const int count = line.getNumGlyphs();
    // An empty line has no first or last glyph to measure from.
    if (count == 0)
        return 0.0f;
    return line.getGlyph (count - 1).getRight() - line.getGlyph (0).getLeft();
}

// The text split at the space that leaves its longer line shortest, or two empty lines when it has no inner space.
std::pair<juce::String, juce::String> splitInTwo (const juce::Font& font, const juce::String& trimmed)
{
    std::pair<juce::String, juce::String> best;
    float bestWidth = std::numeric_limits<float>::max();
    // Tries every space in turn. In a fixed-width font "In: Global Matrix" breaks after "Global",
    // as 10 letters make a shorter longest line than the 13 of "Global Matrix".
    for (int space = trimmed.indexOfChar (' '); space > 0; space = trimmed.indexOfChar (space + 1, ' '))
    {
        const auto first = trimmed.substring (0, space).trimEnd();
        const auto second = trimmed.substring (space + 1).trimStart();
        if (first.isEmpty() || second.isEmpty())
            continue;
        const float width = std::max (lineWidth (font, first), lineWidth (font, second));
        // Strictly less, so of two equally good breaks the earlier one stays.
        if (width < bestWidth)
        {
            bestWidth = width;
            best = {first, second};
        }
    }
    return best;
}

void fitInto (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
              juce::Rectangle<float> area, juce::Justification justification, float smallestSquash)
{
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1,
                          smallestSquash);
}
} // namespace

// Returns no glyphs for an empty text or box. When even the smallest height is too wide, the
// framework cuts the line, and the caller can find that out through spelledText.
juce::GlyphArrangement arrange (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                                juce::Rectangle<float> widest, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    if (text.isEmpty() || box.isEmpty())
        return glyphs;

    const auto trimmed = text.trim();
    const float width = lineWidth (font, trimmed);
    const float usualSquash = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    // The framework's own test for a line it can squash into the box.
    if (width * usualSquash < box.getWidth())
    {
        fitInto (glyphs, font, text, box, justification, usualSquash);
        return glyphs;
    }

    // The wider area never offers less width than the box, and it takes the box's top and height,
    // so the text can spread sideways but does not move up or down.
    if (widest.getWidth() < box.getWidth())
        widest = box;
    widest = widest.withY (box.getY()).withHeight (box.getHeight());
    auto sized = font;
    if (width * kSmallestSquash >= widest.getWidth())
    {
        // The height at which the smallest squash just fits, a hair under so that rounding cannot tip it over.
        const float fitting = 0.99f * font.getHeight() * widest.getWidth() / (width * kSmallestSquash);
        // A 12 px line that needs 1.2 times the room, even squashed, comes to 0.99 * 12 / 1.2 =
        // 9.9 px. The height stops at kSmallestHeight, but a font that was smaller to begin with
        // is not enlarged.
        sized = font.withHeight (std::max (fitting, std::min (font.getHeight(), kSmallestHeight)));
    }
    fitInto (glyphs, sized, text, widest, justification, kSmallestSquash);
    return glyphs;
}

// Returns no glyphs when two lines cannot be had: half the area's height is below kSmallestHeight,
// the text has no inner space, or the longer line would need a height below that limit. The caller
// can then keep its single line.
juce::GlyphArrangement arrangeOnTwoLines (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                          juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    auto sized = font.withHeight (std::min (font.getHeight(), area.getHeight() / 2.0f));
    if (sized.getHeight() < kSmallestHeight)
        return glyphs;
    const auto [first, second] = splitInTwo (sized, text.trim());
    if (first.isEmpty())
        return glyphs;
    const float width = std::max (lineWidth (sized, first), lineWidth (sized, second));
    if (width * kSmallestSquash >= area.getWidth())
    {
        // Both lines take the height the longer one needs, so they stay the same size.
        const float fitting = 0.99f * sized.getHeight() * area.getWidth() / (width * kSmallestSquash);
        if (fitting < kSmallestHeight)
            return glyphs;
        sized = sized.withHeight (fitting);
    }
    const float lineHeight = sized.getHeight();
    // Centres the pair in the area: two 10 px lines in a height of 24 start 2 px down, at 2 and
    // 12.
    const float top = area.getY() + 0.5f * (area.getHeight() - 2.0f * lineHeight);
    const auto across =
        juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    fitInto (glyphs, sized, first, {area.getX(), top, area.getWidth(), lineHeight}, across, kSmallestSquash);
    fitInto (glyphs, sized, second, {area.getX(), top + lineHeight, area.getWidth(), lineHeight}, across,
             kSmallestSquash);
    return glyphs;
}

// Splitting drops the space at the break, so a change of baseline puts one back unless the text
// already ends with one. Without it a text shown whole on two lines would not match its source.
juce::String spelledText (juce::GlyphArrangement glyphs)
{
    juce::String text;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (i > 0 && glyph.getBaselineY() != glyphs.getGlyph (i - 1).getBaselineY() && !text.endsWithChar (' '))
            text += " ";
        text += juce::String::charToString (glyph.getCharacter());
    }
    return text;
}

juce::GlyphArrangement arrangeLabel (juce::Label& label)
{
    const auto font = label.getLookAndFeel().getLabelFont (label);
    const auto bounds = label.getLocalBounds();
    const auto box = label.getLookAndFeel().getLabelBorderSize (label).subtractedFrom (bounds);
    // A box with room for two or more lines is left to the framework's own wrapping: 30 px at a 14
    // px font gives 2 lines, while 24 px gives 1 and goes on below.
    if ((int) ((float) box.getHeight() / font.getHeight()) > 1)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, label.getText(), (float) box.getX(), (float) box.getY(), (float) box.getWidth(),
                              (float) box.getHeight(), label.getJustificationType(),
                              (int) ((float) box.getHeight() / font.getHeight()), label.getMinimumHorizontalScale());
        return glyphs;
    }
    // The text may spread over the label's border up to 1 px from each side; a label under 2 px
    // wide is not reduced, so the width cannot turn negative.
    const auto widest = bounds.reduced (std::min (1, bounds.getWidth() / 2), 0);
    auto glyphs = arrange (label.getText(), font, box.toFloat(), widest.toFloat(), label.getJustificationType());
    // Two lines are tried only when the single line lost letters, and start from the full-size
    // font. If they cannot be had either, the cut line is kept.
    if (spelledText (glyphs) != label.getText().trim())
        if (auto lines = arrangeOnTwoLines (label.getText(), font, widest.toFloat(), label.getJustificationType());
            lines.getNumGlyphs() > 0)
            return lines;
    return glyphs;
}

// Spaces at the ends of the label's text do not count, as they are trimmed before the comparison.
bool showsWhole (juce::Label& label)
{
    return spelledText (arrangeLabel (label)) == label.getText().trim();
}

void drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    // While the label is being edited its text is not painted here, so it does not show behind the
    // editor.
    if (!label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        arrangeLabel (label).draw (g);
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    g.drawRect (label.getLocalBounds());
}
} // namespace WholeText
