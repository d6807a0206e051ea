/*
 * Paints the interval page's combo boxes into images and judges them by their pixels. The ottava
 * tests replace the look's glyphOutline callback, which decides whether a glyph has a shape, so
 * results do not hang on an installed notation font. One test goes through a whole page to show
 * that a direction change reaches the glyph at the next paint, and the last reads font sizes
 * without drawing.
 */
#include "pages/IntervalInputComponent.h"
#include "pages/IntervalLookAndFeels.h"
#include "support/MessageLoop.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// A filled square in place of a notation glyph, so its ink can be measured.
bool squareGlyph (wchar_t, juce::Path& path)
{
    path.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    return true;
}

int maxAlpha (const juce::Image& image)
{
    // The strongest pixel is compared, not an average, so blank background and soft edges do not
    // lower the result.
    int most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            most = std::max (most, (int) image.getPixelAt (x, y).getAlpha());
    return most;
}

juce::Image drawOttava (OttavaLookAndFeel& look, juce::ComboBox& box, bool pressed)
{
    // The image starts fully transparent, so any alpha found later was put there by the look
    // itself.
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    juce::Graphics g (image);
    look.drawComboBox (g, box.getWidth(), box.getHeight(), pressed, 0, 0, 0, 0, box);
    return image;
}
} // namespace

TEST (IntervalLooks, ADisabledOttavaBoxIsFaintAndNeverHighlighted)
{
    OttavaLookAndFeel look;
    look.glyphOutline = squareGlyph;
    juce::ComboBox box;
    box.addItem ("8va", 2);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setColour (juce::ComboBox::textColourId, intervallook::ink.withAlpha (0.94f));
    box.setSize (20, 28);

    const auto enabled = drawOttava (look, box, false);
    // Full ink gives 0.94 * 255 = 239.7; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR (maxAlpha (enabled), 0.94 * 255, 2);
    EXPECT_GT (countPixelsMatching (drawOttava (look, box, true), [] (juce::Colour c) { return c.getAlpha() > 0; }),
               countPixelsMatching (enabled, [] (juce::Colour c) { return c.getAlpha() > 0; }))
        << "pressed, the pencil mark shows around the glyph";

    box.setEnabled (false);
    // Still passes pressed as true: a disabled box has to ignore it, so its alpha falls to 0.94 *
    // 0.36 * 255 = 86.3 while the painted area stays that of the unpressed box.
    const auto disabled = drawOttava (look, box, true);
    EXPECT_NEAR (maxAlpha (disabled), 0.94 * 0.36 * 255, 2);
    EXPECT_EQ (countPixelsMatching (disabled, [] (juce::Colour c) { return c.getAlpha() > 0; }),
               countPixelsMatching (enabled, [] (juce::Colour c) { return c.getAlpha() > 0; }));
}

TEST (IntervalLooks, TheOttavaGlyphFollowsTheRowsDirectionNotItsId)
{
    IntervalPattern pattern;
    pattern.rows.push_back ({true, -15, 0, 100, 10, 3, -1, 1, 1}); // m3 down, one octave
    IntervalInputComponent page (pattern);
    page.setSize (553, 277);
    page.loadModelIntoWidgets();

    std::vector<wchar_t> drawn;
    page.getOttavaLookAndFeel().glyphOutline = [&] (wchar_t glyph, juce::Path& path)
    {
        // Records each glyph the look asks for; painting may ask more than once, so the checks
        // read the last one.
        drawn.push_back (glyph);
        return squareGlyph (glyph, path);
    };
    auto& box = page.getOttavaBox (1);
    renderComponent (box);
    ASSERT_FALSE (drawn.empty());
    EXPECT_EQ (drawn.back(), (wchar_t) 0x1D137);

    page.getDirectionButton (1).triggerClick();
    // triggerClick only posts the click, so messages must run before the box is rendered again.
    runPostedMessages();
    renderComponent (box);
    EXPECT_EQ (drawn.back(), (wchar_t) 0x1D136);
    // The selected id holds the number of octaves alone, so turning the row round leaves it at 2.
    EXPECT_EQ (box.getSelectedId(), 2);
}

TEST (IntervalLooks, WithoutTheNotationFontTheOttavaReadsAsText)
{
    struct Case
    {
        int id;
        bool up;
        const char* text;
    };
    for (const auto& c : {Case{2, true, "8va"}, Case{2, false, "8vb"}, Case{3, true, "15ma"}, Case{3, false, "15mb"}})
        EXPECT_EQ (intervallook::ottavaFallbackText (intervallook::ottavaGlyphFor (c.id, c.up)), c.text);
    // Id 1 stands for no ottava and has no glyph.
    EXPECT_EQ (intervallook::ottavaGlyphFor (1, true), 0);

    OttavaLookAndFeel look;
    // Returning false reports that the glyph has no outline, which sends the look to its text.
    look.glyphOutline = [] (wchar_t, juce::Path&) { return false; };
    juce::ComboBox box;
    box.addItem ("15ma", 3);
    box.setSelectedId (3, juce::dontSendNotification);
    box.setColour (juce::ComboBox::textColourId, intervallook::ink);
    box.setSize (40, 28);
    EXPECT_GT (countPixelsMatching (drawOttava (look, box, false), [] (juce::Colour c) { return c.getAlpha() > 128; }),
               10);
}

TEST (IntervalLooks, IntervalBoxFontsShrinkOnlyBelowTwentyPixels)
{
    NoArrowComboLookAndFeel look;
    juce::ComboBox box;
    // These sizes fit 0.625 of the box height with a ceiling of 12.5: 16 gives 10, 20 gives 12.5,
    // and 28 would give 17.5 but stays at 12.5.
    for (const auto& [height, font] : {std::pair{16, 10.0f}, std::pair{20, 12.5f}, std::pair{28, 12.5f}})
    {
        box.setSize (46, height);
        EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), font) << height;
        EXPECT_TRUE (look.getComboBoxFont (box).isBold());
    }
}
