/*
 * Puts the editor window into several states, saves a picture of each and checks colours at chosen
 * pixels or counts matching pixels in chosen areas. Each test opens its own EditorRig, so no state
 * carries over in the test code itself. Changes to the processor come before rig.open(), changes
 * to the editor after it, and both before shoot(), whose returned image the colour checks read.
 */
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// The window as a host shows it, rendered and saved under screenshots/window/.
juce::Image shoot (VelmoAudioProcessorEditor& editor, const juce::String& name)
{
    // The screen object lives until the return, so the window stays on screen while messages are
    // pumped and the picture is rendered. Its size is read here, so a test must resize the editor
    // before calling.
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);
    auto image = renderComponent (editor);
    saveScreenshot (image, "window/" + name);
    return image;
}

// The area is in image pixels; parts of it outside the image are clipped off and count for
// nothing.
int countInside (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    return countPixelsMatching (image.getClippedImage (area), std::move (test));
}

bool isTan (juce::Colour c)
{
    return coloursClose (c, juce::Colours::tan);
}
// Both limits matter: tan (210, 180, 140) has brightness 0.82 and passes the first, but its
// saturation of 0.33 fails the second, so the frame is not counted as text.
bool isBrightText (juce::Colour c)
{
    return c.getBrightness() > 0.8f && c.getSaturation() < 0.2f;
}
} // namespace

TEST (WindowScreenshots, PlugInAtItsNaturalSize)
{
    EditorRig rig;
    auto& editor = rig.open();
    const auto image = shoot (editor, "plugin-937x659.png");

    EXPECT_TRUE (isTan (pixelAt (image, 3, 3))) << "the frame";
    EXPECT_TRUE (isTan (pixelAt (image, 933, 400))) << "the frame beside the right column";
    EXPECT_FALSE (isTan (pixelAt (image, 583, 400))) << "the lower panels meet at the vertical splitter";
    EXPECT_GT (countDistinctColours (image, 200), 100);
    // The splitters' gold lines run across the frame between the panels.
    EXPECT_GT (countInside (image, {10, 276, 917, 9},
                            [] (juce::Colour c) { return c.getRed() > 150 && c.getRed() > c.getBlue() + 40; }),
               400);
    // The StepFX page names its pattern in its title row; each placeholder names its page, in light text.
    EXPECT_GT (countInside (image, editor.stepEffects.getBounds().removeFromTop (40), isBrightText), 30);
    EXPECT_GT (countInside (image, editor.xyLoader.getBounds(), isBrightText), 30);
}

TEST (WindowScreenshots, NoPatternShowsTheHint)
{
    EditorRig rig;
    auto empty = std::make_unique<DeviceState>();
    rig.processor().applyPresetData (*empty);
    auto& editor = rig.open();
    const auto image = shoot (editor, "no-pattern.png");

    // A 300 by 24 strip around the centre of the left area keeps light text elsewhere out of the
    // count.
    const auto hintLine = editor.leftAreaBounds.withSizeKeepingCentre (300, 24);
    EXPECT_GT (countInside (image, hintLine, isBrightText), 150) << "\"Draw in a new pattern!\"";
}

TEST (WindowScreenshots, CommentsShown)
{
    EditorRig rig;
    auto& editor = rig.open();
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::comments);
    const auto image = shoot (editor, "comments-shown.png");

    for (const auto& divider : {editor.paneDividerBounds[0], editor.paneDividerBounds[1]})
        EXPECT_GT (countInside (image, divider.reduced (12, 1), [] (juce::Colour c) { return !isTan (c); }), 200);
}

TEST (WindowScreenshots, RightColumnClosed)
{
    EditorRig rig;
    auto& editor = rig.open();
    SyntheticMouse mouse (editor.verticalSplitter);
    mouse.press ({4.0f, 100.0f});
    // The drag covers 342 px, the column width left by a splitter at x 585 in a 937 px window: 937
    // - 10 - 585.
    mouse.drag ({4.0f + 342.0f, 100.0f}); // one step: the bar has not moved yet
    mouse.releaseHere();
    // Stops before the picture is saved if the drag did not close the column.
    ASSERT_EQ (editor.rightColumnWidth, 0);
    const auto image = shoot (editor, "right-column-closed.png");

    EXPECT_FALSE (isTan (pixelAt (image, 800, 450))) << "the left panel reaches across";
}

TEST (WindowScreenshots, SmallWindow)
{
    EditorRig rig;
    auto& editor = rig.open();
    editor.setSize (400, 300);
    const auto image = shoot (editor, "small-400x300.png");

    EXPECT_EQ (image.getWidth(), 400);
    EXPECT_TRUE (isTan (pixelAt (image, 3, 3)));
    EXPECT_GT (countDistinctColours (image, 100), 40);
}

TEST (WindowScreenshots, VoidBlock)
{
    EditorRig rig;
    // Needs at least one block in a fresh processor, since front() on an empty container is
    // undefined.
    rig.processor().blocks.front()->state.patternType = 1;
    auto& editor = rig.open();
    const auto image = shoot (editor, "void-block.png");

    EXPECT_FALSE (editor.intervalInput.isVisible());
    EXPECT_GT (countInside (image, editor.stepEffects.getBounds().removeFromTop (48), isBrightText), 30);
}
