/*
 * Checks the vintage look in two ways: its static functions are asked for colours, gradients,
 * arrow shapes and widths, and its drawing methods paint into images whose pixels must agree with
 * those answers. Buttons and combo boxes are built without a window, with only the size, colour or
 * toggle state the case needs. Expected pixels are worked out from the gradient's two end colours,
 * so a test fails if drawing and calculation drift apart.
 */
#include "controls/VelmoVintageControlsLookAndFeel.h"
#include "support/gui/ContrastRatio.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using LF = VelmoVintageControlsLookAndFeel;

namespace
{
juce::Image paintButtonBackground (LF& lf, juce::TextButton& button)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    // The two last flags are hover and pressed, so this is the button at rest; its toggle state
    // comes from the button itself.
    lf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), false, false);
    return image;
}

// The colour the vertical gradient gives the middle row of a button of height h.
juce::Colour gradientAtRow (std::pair<juce::Colour, juce::Colour> ends, int row, int h)
{
    juce::ColourGradient gradient (ends.first, 0.0f, 0.5f, ends.second, 0.0f, (float) h - 0.5f, false);
    // The gradient runs from y = 0.5 to h - 0.5, the centres of the first and last rows, so a
    // row's share is its distance from the first centre over h - 1. Row 12 of 24 lies at 12 / 23,
    // about 0.52.
    return gradient.getColourAtPosition (((double) row + 0.5 - 0.5) / ((double) h - 1.0));
}
} // namespace

TEST (VintageLook, DrawsATransparentColourOnTheDarkBase)
{
    EXPECT_EQ (LF::baseColour (juce::Colours::transparentBlack), juce::Colour (0xff24211d));
    // Only the alpha decides: a fully transparent white takes the dark base too, while a colour
    // with half its alpha is kept as it is.
    EXPECT_EQ (LF::baseColour (juce::Colours::white.withAlpha (0.0f)), juce::Colour (0xff24211d));
    EXPECT_EQ (LF::baseColour (juce::Colours::cornflowerblue), juce::Colours::cornflowerblue);
    EXPECT_EQ (LF::baseColour (juce::Colours::red.withAlpha (0.5f)), juce::Colours::red.withAlpha (0.5f));

    LF lf;
    juce::TextButton button;
    button.setSize (60, 24);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    auto image = paintButtonBackground (lf, button);
    auto expected = gradientAtRow (LF::buttonGradient (juce::Colour (0xff24211d), false, false, false), 12, 24);
    // The comparison allows a small difference per channel, since painting rounds the gradient's
    // colours.
    EXPECT_TRUE (coloursClose (image.getPixelAt (30, 12), expected, 4))
        << image.getPixelAt (30, 12).toString() << " " << expected.toString();
}

TEST (VintageLook, GivesAToggledButtonTheBrassGradient)
{
    const juce::Colour base (0xff24211d);
    auto [top, bottom] = LF::buttonGradient (base, true, false, false);
    // The toggled ends start from their own shades, brighter by 0.16 and darker by 0.18 against
    // 0.12 and 0.34 for a plain button, and the brass is then mixed in.
    EXPECT_EQ (top, base.brighter (0.16f).interpolatedWith (juce::Colour (0xffb8995a), 0.22f));
    EXPECT_EQ (bottom, base.darker (0.18f).interpolatedWith (juce::Colour (0xff6f5328), 0.24f));
    auto plain = LF::buttonGradient (base, false, false, false);
    EXPECT_EQ (plain.first, base.brighter (0.12f));
    EXPECT_EQ (plain.second, base.darker (0.34f));
    // Pressed darkens both ends; hover lightens the top only.
    auto down = LF::buttonGradient (base, true, true, true);
    // Hover is set here as well, yet the top is only darkened: a press takes the place of the
    // hover shade.
    EXPECT_EQ (down.first, top.darker (0.18f));
    EXPECT_EQ (down.second, bottom.darker (0.06f));
    auto hover = LF::buttonGradient (base, false, true, false);
    EXPECT_EQ (hover.first, plain.first.brighter (0.12f));
    EXPECT_EQ (hover.second, plain.second);

    LF lf;
    juce::TextButton button;
    button.setSize (60, 24);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setToggleState (true, juce::dontSendNotification);
    auto pixel = paintButtonBackground (lf, button).getPixelAt (30, 12);
    EXPECT_TRUE (coloursClose (pixel, gradientAtRow ({top, bottom}, 12, 24), 4)) << pixel.toString();
    // The dark base alone has only 7 more red than blue (0x24 against 0x1d), so a difference above
    // 15 has to come from the brass.
    EXPECT_GT (pixel.getRed(), pixel.getBlue() + 15) << pixel.toString();
}

TEST (VintageLook, SizesItsFontsByHeight)
{
    LF lf;
    juce::TextButton button;
    // The middle value equals 0.58 of the height. At that rate 10 would give 5.8 and 40 would give
    // 23.2, so the outer cases show the limits of 9 and 13.5.
    for (auto [height, expected] : {std::pair{10, 9.0f}, std::pair{20, 11.6f}, std::pair{40, 13.5f}})
    {
        auto font = lf.getTextButtonFont (button, height);
        EXPECT_NEAR (font.getHeight(), expected, 1e-4f) << height;
        EXPECT_FALSE (font.isBold());
    }
    juce::ComboBox box;
    // The same lower limit and middle value as for buttons, but the upper limit is 12.5.
    for (auto [height, expected] : {std::pair{10, 9.0f}, std::pair{20, 11.6f}, std::pair{30, 12.5f}})
    {
        box.setSize (80, height);
        auto font = lf.getComboBoxFont (box);
        EXPECT_NEAR (font.getHeight(), expected, 1e-4f) << height;
        EXPECT_TRUE (font.isBold());
    }
    juce::Label label;
    box.setSize (80, 20);
    lf.positionComboBoxText (box, label);
    // The text starts 2 pixels in and leaves 12 free on the right for the arrow: 80 - 14 = 66
    // wide, 20 - 2 = 18 high.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (2, 1, 66, 18));
    box.setSize (4, 2);
    lf.positionComboBoxText (box, label);
    // A box of 4 x 2 would give a width of -10 and a height of 0; both are held at 1.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (2, 1, 1, 1));
}

TEST (VintageLook, GivesAComboBoxAnArrowOnlyWhenThereIsRoom)
{
    struct Case
    {
        int width, height;
        bool arrow;
    };
    // The cases sit on both sides of the limits: 43 wide has room and 42 has not, 14 high has room
    // and 13 has not.
    for (auto c :
         {Case{42, 20, false}, Case{30, 30, false}, Case{43, 14, true}, Case{43, 13, false}, Case{200, 30, true}})
        EXPECT_EQ (LF::comboArrowWidth (c.width, c.height) > 0.0f, c.arrow) << c.width << " x " << c.height;
    EXPECT_FLOAT_EQ (LF::comboArrowWidth (200, 30), 13.0f);

    // Drawn: the arrow's light face shows in the right part of the box.
    LF lf;
    auto lightPixelsAtRight = [&] (int width, int height)
    {
        juce::ComboBox box;
        box.setSize (width, height);
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        lf.drawComboBox (g, width, height, false, 0, 0, width, height, box);
        // The counted strip is 7 pixels wide and ends 3 short of the right edge, with 4 left out
        // at top and bottom, so the box's border stays out of the count. For 43 x 20 it covers x
        // 33 to 39 and y 4 to 15.
        return countPixelsMatching (image.getClippedImage ({width - 10, 4, 7, height - 8}),
                                    [] (juce::Colour c) { return c.getBrightness() > 0.3f; });
    };
    EXPECT_EQ (lightPixelsAtRight (42, 20), 0);
    EXPECT_GT (lightPixelsAtRight (43, 20), 3);

    // The arrow reads as an arrow: wider than tall, clear of the text, and light on the box's brightest shade.
    for (auto c : {Case{43, 14, true}, Case{60, 22, true}, Case{120, 20, true}, Case{200, 30, true}})
    {
        juce::ComboBox box;
        juce::Label label;
        box.setSize (c.width, c.height);
        lf.positionComboBoxText (box, label);
        const auto arrow = LF::comboArrow (c.width, c.height).getBounds();
        EXPECT_GE (arrow.getWidth(), 1.5f * arrow.getHeight()) << c.width << " x " << c.height;
        EXPECT_GE (arrow.getWidth(), 5.0f) << c.width << " x " << c.height;
        // Ties the arrow to the label's layout: moving either one without the other can make the
        // text run into the arrow.
        EXPECT_GE (arrow.getX(), (float) label.getRight()) << c.width << " x " << c.height;
        EXPECT_LE (arrow.getRight(), (float) c.width - 1.0f) << c.width << " x " << c.height;
        EXPECT_NEAR (arrow.getCentreY(), c.height / 2.0f, 0.5f);
    }
    // Too narrow a box gets an empty path, in step with the arrow width of zero.
    EXPECT_TRUE (LF::comboArrow (42, 20).isEmpty());
    EXPECT_GE (
        contrastRatio (LF::comboArrowColour(), LF::baseColour (juce::Colours::transparentBlack).brighter (0.22f)), 3.0);
}
