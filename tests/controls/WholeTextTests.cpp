#include "controls/WholeText.h"
#include "controls/XYLoaderLookAndFeels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// Text in a small control is laid out as before while the control's box holds it; otherwise it spreads to the
// widest box, is squashed further, then drawn smaller, and is cut only when even that cannot hold it.
namespace
{
struct Layout
{
    juce::String spelled;
    juce::Rectangle<float> bounds;
    float height = 0.0f;
    float squash = 1.0f; // drawn width over the width at the drawn height
};

Layout layOut (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
               juce::Rectangle<float> widest)
{
    auto glyphs = WholeText::arrange (text, font, box, widest, juce::Justification::centred);
    Layout layout;
    layout.spelled = WholeText::spelledText (glyphs);
    if (glyphs.getNumGlyphs() == 0)
        return layout;
    layout.bounds = glyphs.getBoundingBox (0, -1, false);
    layout.height = glyphs.getGlyph (0).getBounds().getHeight();
    const float natural = font.withHeight (layout.height).getStringWidthFloat (layout.spelled);
    layout.squash = layout.bounds.getWidth() / natural;
    return layout;
}

const juce::Font knobFont (8.0f, juce::Font::bold);
const juce::Font comboFont (0.62f * 19.0f, juce::Font::plain);
} // namespace

TEST (WholeText, TextTheBoxHoldsIsFittedAsTheFrameworkFitsIt)
{
    // "127" needs a little squash in a 12 px knob centre; "Velocity" fits a wide box as it is.
    for (const auto& [text, font, box] : {std::tuple{"127", knobFont, juce::Rectangle<float> (3, 3, 12, 12)},
                                          std::tuple{"Velocity", comboFont, juce::Rectangle<float> (6, 2, 134, 15)}})
    {
        juce::GlyphArrangement framework;
        framework.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                 juce::Justification::centred, 1);
        auto ours = WholeText::arrange (text, font, box, box.expanded (20, 0), juce::Justification::centred);
        EXPECT_EQ (ours.getBoundingBox (0, -1, false), framework.getBoundingBox (0, -1, false)) << text;
        EXPECT_EQ (WholeText::spelledText (ours), text);
    }
}

TEST (WholeText, TextTooWideIsSquashedThenShrunkBeforeItIsCut)
{
    struct Case
    {
        const char* text;
        juce::Font font;
        float box, widest;
        bool whole, smaller;
    };
    const Case cases[] = {
        // A lane knob's centre is 12 px; the knob is 18 px wide.
        {"+25%", knobFont, 12, 18, true, false},
        {"+100%", knobFont, 12, 18, true, false},
        // A combo's label inside its border, then the whole label.
        {"All", comboFont, 8, 16, true, false},
        {"Midi Aftertouch", comboFont, 50, 58, true, false},
        {"Missing Pattern Note", comboFont, 50, 58, true, true},
        // A name no small box can hold is cut, at the smallest height.
        {"Pattern: A Long Pattern Name For A Lead Line", comboFont, 66, 74, false, true},
    };
    for (const auto& c : cases)
    {
        const juce::Rectangle<float> box (20.0f, 2.0f, c.box, 15.0f);
        const auto widest = box.withSizeKeepingCentre (c.widest, 40.0f);
        const auto layout = layOut (c.text, c.font, box, widest);
        SCOPED_TRACE (c.text);
        EXPECT_EQ (layout.spelled == c.text, c.whole) << layout.spelled;
        EXPECT_GE (layout.bounds.getX(), widest.getX() - 0.5f);
        EXPECT_LE (layout.bounds.getRight(), widest.getRight() + 0.5f);
        EXPECT_NEAR (layout.bounds.getCentreY(), box.getCentreY(), 1.5f) << "on the box's line";
        EXPECT_GE (layout.squash, WholeText::kSmallestSquash - 0.01f);
        EXPECT_GE (layout.height, WholeText::kSmallestHeight - 0.01f);
        if (c.smaller)
            EXPECT_LT (layout.height, c.font.getHeight() - 0.5f);
        else
            EXPECT_FLOAT_EQ (layout.height, c.font.getHeight());
    }
}

TEST (WholeText, SmallFontsAreNeverEnlargedAndEmptyInputDrawsNothing)
{
    // A 7 px corner text that does not fit is squashed and cut, never drawn larger than asked.
    const juce::Font corner (7.0f, juce::Font::bold);
    const juce::Rectangle<float> box (10, 10, 6, 6);
    const auto layout = layOut ("12345", corner, box, box);
    EXPECT_LE (layout.height, 7.0f + 0.01f);

    EXPECT_EQ (WholeText::arrange ({}, knobFont, box, box, juce::Justification::centred).getNumGlyphs(), 0);
    EXPECT_EQ (WholeText::arrange ("12", knobFont, {}, box, juce::Justification::centred).getNumGlyphs(), 0);
}

// A combo box's name that one line would cut takes two lines where the box is tall enough for two of 8 px: split at a
// space, 8 px or more, squashed no further than one line may be, inside the box. Narrower or lower, or without a space
// to split at, it stays on one line and is cut.
TEST (WholeText, ANameOneLineWouldCutTakesTwoWhereTheBoxHoldsThem)
{
    struct Case
    {
        const char* text;
        int width, height;
        bool whole;
        int lines;
    };
    const Case cases[] = {
        {"Madrigal 1 Toggle (inactive)", 53, 19, true, 2},
        {"Lane 12 Source Amount", 53, 19, true, 2},
        {"Velocity", 53, 19, true, 1},
        {"Madrigal 1 Toggle (inactive)", 30, 19, false, 1},
        {"Madrigal 1 Toggle (inactive)", 53, 14, false, 1},
        {"Superextraordinarily", 40, 19, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " in " + juce::String (c.width) + " x " + juce::String (c.height));
        auto box = makeNoArrowComboBox ("Destination");
        box->addItem (c.text, 1);
        box->setSelectedId (1, juce::dontSendNotification);
        box->setBounds (0, 0, c.width, c.height);
        juce::Label* label = nullptr;
        for (auto* child : box->getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                label = l;
        ASSERT_NE (label, nullptr);

        auto glyphs = WholeText::arrangeLabel (*label);
        EXPECT_EQ (WholeText::showsWhole (*label), c.whole) << WholeText::spelledText (glyphs);
        std::set<float> baselines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            baselines.insert (glyph.getBaselineY());
            EXPECT_GE (glyph.getBounds().getHeight(), WholeText::kSmallestHeight - 0.01f);
        }
        EXPECT_EQ ((int) baselines.size(), c.lines);
        const auto inLabel = glyphs.getBoundingBox (0, -1, false);
        EXPECT_TRUE (label->getLocalBounds().toFloat().expanded (0.5f).contains (inLabel)) << inLabel.toString();
        // Each line no more squashed than one line may be.
        std::map<float, std::pair<juce::String, juce::Rectangle<float>>> lines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            auto& [text, area] = lines[glyph.getBaselineY()];
            text += juce::String::charToString (glyph.getCharacter());
            area = area.isEmpty() ? glyph.getBounds() : area.getUnion (glyph.getBounds());
        }
        for (const auto& [baseline, line] : lines)
        {
            const juce::Font font (glyphs.getGlyph (0).getBounds().getHeight());
            EXPECT_GE (line.second.getWidth() / font.getStringWidthFloat (line.first.trim()),
                       WholeText::kSmallestSquash - 0.02f)
                << line.first;
        }
    }
}
