/*
 * Checks that embedded files can be found by name, that unknown names give an invalid result and
 * that the pictures decode to usable images. The two name lists drive both the per-image checks
 * and IconSheet, which draws the pictures in a light and a dark band and tells the last test where
 * each one landed. Pixel counts then decide whether an icon is a colourless silhouette, whether a
 * header image has colour and whether a picture stands out from its ground.
 */
#include "controls/EmbeddedImages.h"
#include "resources/EmbeddedResources.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// Being in this list also decides in IconSheet whether a picture is tinted on the dark band.
const juce::StringArray buttonIcons{"panic_icon.png",    "keyboard_icon.png", "save_icon.png", "load_icon.png",
                                    "comments_icon.png", "displays_icon.png", "draw_icon.png", "global_icon.png",
                                    "select_icon.png",   "settings_icon.png", "text_icon.png"};
const juce::StringArray brandingImages{"velmo_header_app_icon.png", "velmo_header_signature.png"};

// Pixels that are mostly transparent are left out, since their colour hardly shows. More than 100
// coloured ones are needed, so a few stray edge pixels do not make an icon coloured.
bool hasColour (const juce::Image& image)
{
    return countPixelsMatching (image, [] (juce::Colour c) { return c.getAlpha() > 200 && c.getSaturation() > 0.3f; }) >
           100;
}
} // namespace

TEST (EmbeddedResources, HoldTheFontsTheIconsAndTheNotices)
{
    auto names = EmbeddedResources::fileNames();
    for (auto* name : {"Bravura.otf", "BravuraText.otf", "NOTICES"})
    {
        EXPECT_TRUE (names.contains (name)) << name;
        // A name can be listed and its data still be empty, so the size is checked too.
        EXPECT_GT (EmbeddedResources::find (name).size, 1000) << name;
    }
    auto notices = EmbeddedResources::find ("NOTICES");
    EXPECT_TRUE (juce::String::fromUTF8 (notices.data, notices.size).contains ("Bravura"));
    EXPECT_FALSE (EmbeddedResources::find ("missing.png").isValid());
    EXPECT_FALSE (loadEmbeddedImage ("missing.png").isValid());
    EXPECT_FALSE (loadEmbeddedImage ("").isValid());
}

// Buttons use only an icon's alpha, so the artwork is a dark silhouette; the two
// header images show their own colours.
TEST (EmbeddedResources, LoadEveryIconAsAnImage)
{
    for (auto& name : buttonIcons)
    {
        auto image = loadEmbeddedImage (name);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), 128) << name;
        EXPECT_EQ (image.getHeight(), 128) << name;
        EXPECT_TRUE (image.hasAlphaChannel()) << name;
        auto opaque = countPixelsMatching (image, [] (juce::Colour c) { return c.getAlpha() > 200; });
        auto clear = countPixelsMatching (image, [] (juce::Colour c) { return c.getAlpha() == 0; });
        // 128 * 128 / 10 is 1638 in whole numbers. Both counts have to exceed it, which rules out
        // a blank picture as well as a filled square; neither would show a shape through its
        // alpha.
        EXPECT_GT (opaque, 128 * 128 / 10) << name;
        EXPECT_GT (clear, 128 * 128 / 10) << name;
        EXPECT_FALSE (hasColour (image)) << name;
    }
    for (auto& name : brandingImages)
    {
        auto image = loadEmbeddedImage (name);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_TRUE (hasColour (image)) << name;
    }
    // Decoded once: the image cache hands out the same pixels again.
    EXPECT_EQ (loadEmbeddedImage ("save_icon.png").getPixelData(), loadEmbeddedImage ("save_icon.png").getPixelData());
}

namespace
{
// All 13 images on the window's tan and on the dark toolbar colour. On dark the
// button icons are tinted white through their alpha, as the toolbar draws them.
struct IconSheet : juce::Component
{
    static constexpr int cell = 92, iconSize = 56, labelHeight = 24;
    juce::StringArray names;

    // The header images come first and take the indices 0 and 1, so the button icons start at 2.
    IconSheet()
    {
        names.addArray (brandingImages);
        names.addArray (buttonIcons);
        setSize (names.size() * cell, 2 * (cell + labelHeight));
    }

    // paint() draws with this function and the test cuts its samples with it, so the two cannot
    // drift apart. For index 2 on the dark band the cell starts at 184, 116, and centring 56 in 92
    // adds 18, which gives 202, 134.
    juce::Rectangle<int> iconArea (int index, bool dark) const
    {
        return juce::Rectangle<int> (index * cell, dark ? cell + labelHeight : 0, cell, cell)
            .withSizeKeepingCentre (iconSize, iconSize);
    }

    void paint (juce::Graphics& g) override
    {
        for (bool dark : {false, true})
        {
            auto band = getLocalBounds().removeFromTop (cell + labelHeight).withY (dark ? cell + labelHeight : 0);
            g.setColour (dark ? juce::Colour (0xff2d2f33) : juce::Colours::tan);
            g.fillRect (band);
            for (int i = 0; i < names.size(); ++i)
            {
                auto image = loadEmbeddedImage (names[i]);
                auto area = iconArea (i, dark).toFloat();
                bool tint = dark && buttonIcons.contains (names[i]);
                // Set anew for each picture, because the caption below changes the colour. A
                // tinted icon is filled with this white through its alpha; for the others just the
                // opacity of 0.94 applies.
                g.setColour (juce::Colours::white.withAlpha (0.94f));
                g.drawImageWithin (image, (int) area.getX(), (int) area.getY(), (int) area.getWidth(),
                                   (int) area.getHeight(), juce::RectanglePlacement::centred, tint);
                g.setColour (dark ? juce::Colours::white.withAlpha (0.7f) : juce::Colours::black.withAlpha (0.7f));
                g.setFont (10.0f);
                g.drawFittedText (names[i].upToLastOccurrenceOf (".", false, false).replace ("_", " "),
                                  band.getX() + i * cell + 2, band.getBottom() - labelHeight - 4, cell - 4, labelHeight,
                                  juce::Justification::centred, 2);
            }
        }
    }
};
} // namespace

TEST (EmbeddedResources, ShowEveryIconOnLightAndDark)
{
    IconSheet sheet;
    OnScreen screen (sheet, sheet.getWidth(), sheet.getHeight());
    auto image = renderComponent (sheet);
    saveScreenshot (image, "controls/icons.png");

    for (int i = 0; i < sheet.names.size(); ++i)
    {
        auto onLight = image.getClippedImage (sheet.iconArea (i, false));
        auto onDark = image.getClippedImage (sheet.iconArea (i, true));
        // Neither ground passes the test made on it: tan has a brightness of about 0.82 and the
        // toolbar colour 0.2, so the pixels counted belong to the picture. 60 is about 2 percent
        // of the 56 * 56 area.
        EXPECT_GT (countPixelsMatching (onLight, [] (juce::Colour c) { return c.getBrightness() < 0.3f; }), 60)
            << sheet.names[i];
        EXPECT_GT (countPixelsMatching (onDark, [] (juce::Colour c) { return c.getBrightness() > 0.55f; }), 60)
            << sheet.names[i];
    }
}
