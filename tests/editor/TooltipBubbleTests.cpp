/*
 * Checks the tooltip bubble at two levels: its look and feel alone, painting into images in
 * memory, and the tooltip window of an open editor. The images start fully transparent, so a pixel
 * with any alpha is one the bubble painted. The size measured by getTooltipBounds is passed on to
 * drawTooltip, which tests measuring and drawing against each other.
 */
#include "editor/TooltipManager.h"
#include "support/gui/DrawnText.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
juce::Image drawBubble (const juce::String& text, int width, int height)
{
    // An image needs at least one pixel each way, so only its size is clamped: for -3 x 20 the
    // image is 1 x 20, while drawTooltip still gets -3.
    juce::Image image (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true);
    juce::Graphics g (image);
    TooltipManager::VelmoTooltipLookAndFeel lookAndFeel;
    lookAndFeel.drawTooltip (g, text, width, height);
    return image;
}

bool isVisible (juce::Colour c)
{
    return c.getAlpha() > 0;
}
} // namespace

TEST (TooltipBubble, TinyBubblesPaintNothingAndTheTextAreaIsNeverNegative)
{
    // Each size has a side of 4 or less, which a 2-pixel margin at both ends uses up: 4 - 2 * 2 =
    // 0.
    for (const auto& [w, h] : {std::pair{4, 40}, {40, 4}, {0, 0}, {-3, 20}, {3, 3}})
        EXPECT_EQ (countPixelsMatching (drawBubble ("Gate", w, h), isVisible), 0) << w << " x " << h;

    EXPECT_GT (countPixelsMatching (drawBubble ("Gate", 5, 5), isVisible), 0) << "5 pixels leave a 1-pixel card";

    // The sizes lie on both sides of the 20 x 10 taken by the text margins: 20 x 10 leaves 0 x 0,
    // 21 x 11 leaves 1 x 1.
    for (const auto& [w, h] : {std::pair{5, 5}, {19, 9}, {20, 10}, {21, 11}, {200, 30}})
    {
        const auto area = TooltipManager::VelmoTooltipLookAndFeel::textArea (w, h);
        EXPECT_GE (area.getWidth(), 0);
        EXPECT_GE (area.getHeight(), 0);
        EXPECT_EQ (area.getWidth(), std::max (w - 20, 0));
        EXPECT_EQ (area.getHeight(), std::max (h - 10, 0));
    }
}

TEST (TooltipBubble, ABubbleIsADarkTealCardWithLightText)
{
    const auto image = drawBubble ("Text Display", 120, 28);
    const auto body = pixelAt (image, 60, 22); // below the gloss, clear of the text's left-aligned run
    EXPECT_GT (body.getAlpha(), 200);
    EXPECT_GT (body.getGreen(), body.getRed() + 25) << "teal";
    EXPECT_LT (body.getBrightness(), 0.5f);
    EXPECT_EQ (pixelAt (image, 0, 0).getAlpha(), 0) << "the rounded corner stays clear";
    // 100 x 18 is the text area of a 120 x 28 bubble: 120 - 20 and 28 - 10.
    EXPECT_GT (countPixelsMatching (image.getClippedImage ({10, 5, 100, 18}),
                                    [] (juce::Colour c) { return c.getBrightness() > 0.85f; }),
               20)
        << "the light text";
}

// A bubble is as big as its text as it draws it: one line, a knob's name over its whole value, or a text too long for
// one line of the widest bubble, every glyph inside the card.
TEST (TooltipBubble, ABubbleHoldsItsTextWhole)
{
    TooltipManager::VelmoTooltipLookAndFeel lookAndFeel;
    const juce::Rectangle<int> screen (0, 0, 1600, 1000);
    const juce::String texts[] = {
        "Gate",
        "Swing Amount\n55%",
        "Range Min\n-500",
        "Duration Lock: the clock bank's Clock Reads set the rhythm (one read is enough). Remove every Clock Read with "
        "\"-\" on the sequence panel to set Durations per step.",
    };
    for (const auto& text : texts)
    {
        const auto bounds = lookAndFeel.getTooltipBounds (text, {400, 300}, screen);
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        GlyphRecorder recorder (image);
        {
            // The inner scope ends the Graphics before the recorded glyphs are read.
            juce::Graphics g (recorder);
            lookAndFeel.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
        }
        // The card is 2 pixels smaller than the bubble on every side, so a glyph in that margin
        // fails although it is inside the image.
        const auto card = juce::Rectangle<float> ((float) bounds.getWidth(), (float) bounds.getHeight()).reduced (2.0f);
        // With no glyphs recorded, the loop below would pass without checking anything.
        ASSERT_FALSE (recorder.glyphs.empty()) << text;
        for (const auto& glyph : recorder.glyphs)
            EXPECT_TRUE (card.contains (glyph.box)) << text << ": a glyph at " << glyph.box.toString() << " in "
                                                    << bounds.getWidth() << " x " << bounds.getHeight();
        EXPECT_LE (bounds.getWidth(), 440) << text;
    }
}

TEST (TooltipBubble, TheWindowShowsABubbleOverItsControls)
{
    EditorRig rig;
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);

    auto& bubble = editor.tooltipManager->getTooltipWindow();
    // The button is found by its child index, so a change in the order of the children picks
    // another control.
    auto& textButton = *editor.textDisplayStats.getChildComponent (1);
    const auto at = textButton.getScreenBounds().getCentre();
    // Rendered at once: with no real pointer over the window, the bubble's own timer would soon hide it.
    bubble.displayTip (at, "Text Display");
    ASSERT_TRUE (bubble.isVisible());
    EXPECT_FALSE (bubble.isOpaque());

    const auto image = renderComponent (editor);
    // The bubble's bounds serve as coordinates in the editor's image, which requires the bubble to
    // be a direct child of the editor.
    const auto area = bubble.getBounds().expanded (120, 50).getIntersection (editor.getLocalBounds());
    saveScreenshot (image.getClippedImage (area), "help/tooltip-bubble.png");

    // The inset keeps the rounded corners out of the count, and asking for only a third leaves
    // room for the text's pixels.
    const auto inside = bubble.getBounds().reduced (6);
    EXPECT_GT (countPixelsMatching (image.getClippedImage (inside),
                                    [] (juce::Colour c) { return c.getGreen() > c.getRed() + 25; }),
               inside.getWidth() * inside.getHeight() / 3)
        << "the teal card";
    bubble.hideTip();
}
