/*
 * Renders the Madrigal view in a window and judges the picture by sampled colours and by counting
 * pixels that look like text or a blue outline, saving each scene as a screenshot. A Shot builds a
 * loader with the wanted number of madrigals, the newest shown, and gives it a clock that stands
 * still. A test sets the state through widgets or flashes, renders, and asks the loader for the
 * bounds to sample. Each render opens its own window, so one Shot can be drawn several times as
 * its state changes.
 */
#include "controls/LitColours.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/MadrigalEdits.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Madrigal view rendered in real windows at the window's width, saved under screenshots/xyloader-madrigals/.
namespace
{
const juce::Colour kSlotFill{0xff25282b};
const juce::Colour kLit = LitColours::toolbarBlue;

struct Shot
{
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    // The loader's time in milliseconds. It moves only when a test changes it, so a flash cannot
    // run out during a slow render.
    juce::Time now{1'000'000};

    // The Init block, then `madrigals` madrigals made with "+", the last one shown.
    explicit Shot (int madrigals)
    {
        loader->clock = [this] { return now; };
        // With the warning off, no alert box can open in these scenes.
        loader->warnBeforeDeletingMadrigal = false;
        loader->setSize (903, 140);
        for (int k = 0; k < madrigals; ++k)
            loader->addMadrigal();
    }

    juce::Image render (int width = 903, int height = 140)
    {
        OnScreen screen (*loader, width, height);
        // Gives pending messages and timer callbacks a chance to run before the picture is taken.
        // The end of a flash relies on this to stop its timer.
        pumpMessages (20);
        return renderComponent (*loader);
    }
};

bool isInk (juce::Colour c)
{
    // Bright and nearly grey, which counts light text but leaves out the blue of a lit tab or a
    // selection outline.
    return c.getBrightness() > 0.45f && c.getSaturation() < 0.35f;
}

int inkInside (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixelsMatching (image.getClippedImage (area), isInk);
}

// A switched-off member's dim grey text over the slot.
int dimInkInside (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixelsMatching (image.getClippedImage (area),
                                [] (juce::Colour c) { return c.getBrightness() > 0.3f && c.getSaturation() < 0.2f; });
}

bool isBlue (juce::Colour c)
{
    // Blue must exceed red by a clear margin, so white and grey pixels, whose channels are about
    // equal, do not count.
    return c.getBlue() > c.getRed() + 60 && c.getBlue() > 150;
}

// A pixel of the slot's own fill: inside the slot, right of the chip and below the text baseline's reach.
juce::Point<int> slotFillPoint (juce::Rectangle<int> slot)
{
    return {slot.getX() + 48, slot.getBottom() - 3};
}
} // namespace

TEST (XYLoaderMadrigalScreenshots, ANewMadrigalShowsFourOffSlotsWithTheLastSelected)
{
    Shot shot (1);
    const auto image = shot.render();
    saveScreenshot (image, "xyloader-madrigals/new-madrigal.png");
    auto& xy = *shot.loader;

    for (int i = 0; i < 4; ++i)
    {
        const auto slot = xy.getMadrigalPatternSlotBounds (i);
        const auto parts = MadrigalEdits::slotParts (slot);
        EXPECT_TRUE (coloursClose (pixelAt (image, slotFillPoint (slot).x, slotFillPoint (slot).y), kSlotFill, 6)) << i;
        EXPECT_GT (dimInkInside (image, parts.chipFill), 4) << "slot " << i << ": \"Off\"";
        EXPECT_GT (dimInkInside (image, parts.name), 20) << "slot " << i << ": the name";
        EXPECT_GT (dimInkInside (image, parts.typeText), 10) << "slot " << i << ": the type";
        // Only slot 4's pattern is selected: its outline is blue.
        const int blueOnEdge = countPixelsMatching (image.getClippedImage (slot.withWidth (2)), isBlue);
        // The strip is the slot's two leftmost pixel columns. The selected slot needs more than
        // ten blue pixels there, and the next check demands exactly none on the other three.
        EXPECT_EQ (blueOnEdge > 10, i == 3) << i << ": " << blueOnEdge << " blue pixels";
        EXPECT_TRUE (i == 3 || blueOnEdge == 0) << i;
    }
    // The tab is lit; the captions and the routing boxes show.
    const auto tab = xy.getMadrigalTabBounds (0);
    EXPECT_TRUE (coloursClose (pixelAt (image, tab.getX() + 3, tab.getCentreY()), kLit, 6));
    EXPECT_GT (inkInside (image, MadrigalEdits::captionBounds (xy.getGridBounds())[0]), 10);
    EXPECT_GT (inkInside (image, xy.madrigalControls.inputBox->getBounds()), 10);
}

TEST (XYLoaderMadrigalScreenshots, ToggleModeShowsItsKnob)
{
    Shot shot (1);
    shot.loader->madrigalControls.modeBox->setSelectedId (2, juce::sendNotificationSync);
    // The mode is set first, since choosing Toggle is what brings up the knob. Both changes are
    // sent synchronously, so the view is up to date before the render.
    shot.loader->madrigalControls.toggleKnob->slider.setValue (3.0, juce::sendNotificationSync);
    const auto image = shot.render();
    saveScreenshot (image, "xyloader-madrigals/toggle-mode.png");
    const auto knob = shot.loader->madrigalControls.toggleKnob->getBounds();
    // An area left as plain background would give a single colour.
    EXPECT_GT (countDistinctColours (image.getClippedImage (knob), 16), 4) << "the knob is drawn";
    EXPECT_GT (inkInside (image, shot.loader->madrigalControls.modeBox->getBounds()), 10);
}

TEST (XYLoaderMadrigalScreenshots, TheSecondTabIsLitWhileItsMadrigalShows)
{
    Shot shot (2);
    const auto image = shot.render();
    saveScreenshot (image, "xyloader-madrigals/two-tabs.png");
    const auto first = shot.loader->getMadrigalTabBounds (0);
    const auto second = shot.loader->getMadrigalTabBounds (1);
    EXPECT_TRUE (coloursClose (pixelAt (image, second.getX() + 3, second.getCentreY()), kLit, 6));
    EXPECT_TRUE (coloursClose (pixelAt (image, first.getX() + 3, first.getCentreY()), juce::Colour (0xff2d2f33), 6));
}

TEST (XYLoaderMadrigalScreenshots, AShortGridKeepsSlotsAndCaptions)
{
    Shot shot (1);
    // At 123 pixels high the routing boxes are hidden, while the slots and the captions still have
    // to be drawn.
    const auto image = shot.render (903, 123);
    saveScreenshot (image, "xyloader-madrigals/short-grid-123.png");
    auto& xy = *shot.loader;
    for (int i = 0; i < 4; ++i)
    {
        const auto slot = xy.getMadrigalPatternSlotBounds (i);
        // An empty slot would put the sample point at a meaningless place, so the test stops here.
        ASSERT_FALSE (slot.isEmpty());
        EXPECT_TRUE (coloursClose (pixelAt (image, slotFillPoint (slot).x, slotFillPoint (slot).y), kSlotFill, 6)) << i;
    }
    EXPECT_GT (inkInside (image, MadrigalEdits::captionBounds (xy.getGridBounds())[2]), 10) << "MIDI OUT";
    EXPECT_FALSE (xy.madrigalControls.inputBox->isVisible());
}

TEST (XYLoaderMadrigalScreenshots, AFlashLightsOnlyASlotOfTheShownMadrigal)
{
    // Adding a madrigal shows it, so the second one is in view and the first has its members
    // hidden.
    Shot shot (2); // madrigal 2 shown
    auto& xy = *shot.loader;
    const auto slot = xy.getMadrigalPatternSlotBounds (1);
    const auto at = slotFillPoint (slot);

    // A member of madrigal 1 flashes: nothing changes on madrigal 2's slots.
    xy.flashBlock (xy.getBlockIndexForId (xy.madrigals[0].memberBlockIds[1]));
    const auto other = shot.render();
    EXPECT_TRUE (coloursClose (pixelAt (other, at.x, at.y), kSlotFill, 6));

    xy.flashBlock (xy.getBlockIndexForId (xy.madrigals[1].memberBlockIds[1]));
    const auto own = shot.render();
    // The flash lays white at 0.62 over the slot: red goes from 37 to about 37 + 0.62 * 218 = 172.
    // The tolerance of 6 covers rounding.
    const auto expected = kSlotFill.overlaidWith (juce::Colours::white.withAlpha (0.62f));
    EXPECT_TRUE (coloursClose (pixelAt (own, at.x, at.y), expected, 6))
        << pixelAt (own, at.x, at.y).toDisplayString (true);
    // The same column one slot higher keeps its fill, so the light stays within its own slot.
    EXPECT_TRUE (coloursClose (pixelAt (own, at.x, xy.getMadrigalPatternSlotBounds (0).getBottom() - 3), kSlotFill, 6));

    // Its time up, the flash ends.
    shot.now = shot.now + juce::RelativeTime::milliseconds (200);
    const auto after = shot.render();
    EXPECT_TRUE (coloursClose (pixelAt (after, at.x, at.y), kSlotFill, 6));
    EXPECT_EQ (xy.getFlashBlockIndex(), -1);
    EXPECT_FALSE (xy.isFlashTimerRunning());
}
