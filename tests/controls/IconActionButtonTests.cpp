/*
 * Paints the icon button into transparent images and measures what it left there: the box around
 * the drawn pixels gives the icon's size and place, and the middle pixel gives its ink and fading.
 * Most cases call the paint method directly with hover and pressed flags, so they need neither a
 * window nor a pointer. The last test puts four buttons on a sheet on screen, forces their states
 * and saves a picture.
 */
#include "controls/EmbeddedImages.h"
#include "controls/IconActionButton.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// A fully opaque square makes the drawn box equal the icon's box, and its bright orange shows up
// at once if the artwork's own colour gets through.
juce::Image opaqueSquare (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::orange);
    return image;
}

juce::Image paintButton (IconActionButton& button, bool hover, bool down)
{
    // The image starts cleared, so every pixel with alpha above 0 afterwards was drawn by the
    // button.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, hover, down);
    return image;
}

// The box around every pixel the button drew (alpha above 0).
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // An image with nothing drawn gives an empty box.
    juce::Rectangle<int> box;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({x, y, 1, 1});
    return box;
}
} // namespace

TEST (IconActionButton, IsAPlainPushButtonWithoutFocus)
{
    IconActionButton button;
    EXPECT_EQ (button.getName(), "IconAction");
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());
}

// A 30 x 30 button draws its icon only ever scaled down, centred, 1 pixel in from the
// edge (2 while hovered), and pressed 2.5 pixels further in, moved by 1.25 and faded.
TEST (IconActionButton, PlacesItsIconByState)
{
    struct Case
    {
        int iconSize;
        bool hover, down;
        juce::Rectangle<int> drawn;
        int alpha;
    };
    // The 16 pixel icon fits and keeps its size, at (30 - 16) / 2 = 7, hovered or not. The 64
    // pixel one shrinks to 30 - 2 * 1 = 28, or 30 - 2 * 2 = 26 while hovered. Pressed, hover makes
    // no difference, and alpha 199 is 0.78 of 255.
    const Case cases[] = {
        {16, false, false, {7, 7, 16, 16}, 255}, {16, true, false, {7, 7, 16, 16}, 255},
        {64, false, false, {1, 1, 28, 28}, 255}, {64, true, false, {2, 2, 26, 26}, 255},
        {64, true, true, {4, 4, 23, 23}, 199},   {64, false, true, {4, 4, 23, 23}, 199},
    };
    for (auto& c : cases)
    {
        IconActionButton button;
        button.setSize (30, 30);
        button.setIcon (opaqueSquare (c.iconSize));
        auto image = paintButton (button, c.hover, c.down);
        EXPECT_EQ (inkBounds (image), c.drawn) << c.iconSize << " hover " << c.hover << " down " << c.down;
        // This point lies inside the drawn box of every case.
        auto middle = image.getPixelAt (15, 15);
        EXPECT_NEAR (middle.getAlpha(), c.alpha, 2);
        // Only the alpha counts: the orange artwork comes out near black.
        EXPECT_LT (middle.getBrightness(), 0.05f);
    }
}

// On a dark ground the owner gives a light ink: the silhouette takes it, and a press fades it the same way.
TEST (IconActionButton, DrawsInTheInkItIsGiven)
{
    IconActionButton button;
    button.setSize (30, 30);
    button.setIcon (opaqueSquare (16));
    button.setInkColour (juce::Colours::white.withAlpha (0.8f));
    for (bool down : {false, true})
    {
        const auto middle = paintButton (button, false, down).getPixelAt (15, 15);
        EXPECT_GT (middle.getBrightness(), 0.95f) << down;
        // The press multiplies the ink's own alpha and does not replace it: 0.8 * 255 = 204 at
        // rest, 0.8 * 0.78 * 255 = about 159 pressed.
        EXPECT_NEAR (middle.getAlpha(), down ? 0.8 * 0.78 * 255 : 0.8 * 255, 2) << down;
    }
}

TEST (IconActionButton, DrawsARingWithoutAnIcon)
{
    for (bool down : {false, true})
    {
        IconActionButton button;
        button.setSize (30, 30);
        // An icon is set and then taken away, so the ring has to come back after an icon, not just
        // show on a new button.
        button.setIcon (opaqueSquare (16));
        button.setIcon ({});
        auto image = paintButton (button, false, down);
        // A clear middle tells the ring from a filled disc and from an icon left behind.
        EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0) << down;
        auto ring = inkBounds (image);
        // The centre may be off by up to 2 pixels, which leaves room for rounding and for the
        // shift of a press.
        EXPECT_TRUE (ring.getCentre().getDistanceFrom ({15, 15}) <= 2) << ring.toString();
        EXPECT_GE (ring.getWidth(), 18) << down;
        EXPECT_LE (ring.getWidth(), 24) << down;
    }
}

namespace
{
struct ButtonSheet : juce::Component
{
    IconActionButton normal, hover, down, empty;
    // In the order in which the buttons are laid out below; the captions are matched to them by
    // position alone.
    juce::StringArray captions{"normal", "hover", "down", "no icon"};

    ButtonSheet()
    {
        for (auto* b : {&normal, &hover, &down})
            b->setIcon (loadEmbeddedImage ("save_icon.png"));
        int x = 15;
        // Each button is 30 wide and sits in the middle of a 60 pixel column, at x = 15, 75, 135
        // and 195. The fourth is given no icon and so draws the ring.
        for (auto* b : {&normal, &hover, &down, &empty})
        {
            addAndMakeVisible (*b);
            b->setBounds (x, 8, 30, 30);
            x += 60;
        }
        setSize (240, 60);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xffcbb78e));
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.setFont (10.0f);
        for (int i = 0; i < 4; ++i)
            g.drawText (captions[i], i * 60, 42, 60, 14, juce::Justification::centred);
    }
};
} // namespace

TEST (IconActionButton, ShowsItsStatesOnScreen)
{
    ButtonSheet sheet;
    OnScreen screen (sheet, sheet.getWidth(), sheet.getHeight());
    // The states are forced, so the picture does not depend on where the real pointer is.
    sheet.hover.setState (juce::Button::buttonOver);
    sheet.down.setState (juce::Button::buttonDown);
    auto image = renderComponent (sheet, 3.0f);
    saveScreenshot (image, "controls/icon-buttons.png");

    auto dark = [] (juce::Colour c) { return c.getBrightness() < 0.2f; };
    // The picture is drawn at three times the size, so each button's box is scaled too: y = 8 * 3
    // = 24 and 30 * 3 = 90 a side, with the second at x = 75 * 3 = 225. The sheet's ground has a
    // brightness of about 0.8 and never counts as dark.
    for (int i = 0; i < 4; ++i)
        EXPECT_GT (countPixelsMatching (image.getClippedImage ({(15 + 60 * i) * 3, 24, 90, 90}), dark), 200) << i;
}
