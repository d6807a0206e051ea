#include "controls/WholeText.h"

#include <algorithm>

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
    if (count == 0)
        return 0.0f;
    return line.getGlyph (count - 1).getRight() - line.getGlyph (0).getLeft();
}

void fitInto (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
              juce::Rectangle<float> area, juce::Justification justification, float smallestSquash)
{
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1,
                          smallestSquash);
}
} // namespace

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

    if (widest.getWidth() < box.getWidth())
        widest = box;
    widest = widest.withY (box.getY()).withHeight (box.getHeight());
    auto sized = font;
    if (width * kSmallestSquash >= widest.getWidth())
    {
        // The height at which the smallest squash just fits, a hair under so that rounding cannot tip it over.
        const float fitting = 0.99f * font.getHeight() * widest.getWidth() / (width * kSmallestSquash);
        sized = font.withHeight (std::max (fitting, std::min (font.getHeight(), kSmallestHeight)));
    }
    fitInto (glyphs, sized, text, widest, justification, kSmallestSquash);
    return glyphs;
}

juce::String spelledText (juce::GlyphArrangement glyphs)
{
    juce::String text;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        text += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return text;
}

juce::GlyphArrangement arrangeLabel (juce::Label& label)
{
    const auto font = label.getLookAndFeel().getLabelFont (label);
    const auto bounds = label.getLocalBounds();
    const auto box = label.getLookAndFeel().getLabelBorderSize (label).subtractedFrom (bounds);
    if ((int) ((float) box.getHeight() / font.getHeight()) > 1)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, label.getText(), (float) box.getX(), (float) box.getY(), (float) box.getWidth(),
                              (float) box.getHeight(), label.getJustificationType(),
                              (int) ((float) box.getHeight() / font.getHeight()), label.getMinimumHorizontalScale());
        return glyphs;
    }
    const auto widest = bounds.reduced (std::min (1, bounds.getWidth() / 2), 0);
    return arrange (label.getText(), font, box.toFloat(), widest.toFloat(), label.getJustificationType());
}

void drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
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
