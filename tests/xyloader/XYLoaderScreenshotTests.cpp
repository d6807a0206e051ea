/*
 * Draws the loader in a window, saves the picture and checks chosen pixels, label ink and bounds
 * against what each block state should show. A test builds a DeviceState, hands it to a Shot,
 * renders, and then asks the loader for the bounds that tell it where to look in the image. Bar
 * fills are translucent, so the expected colour is blended over the grid colour before the
 * comparison. Time comes from the Shot, which lets a fade be stopped at a fixed moment.
 */
#include "controls/LitColours.h"
#include "support/ArrangedPreset.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYKeyboardGeometry.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The arrangement at the window's width (903 x 140), rendered in real windows and saved under
// screenshots/xyloader/.
namespace
{
// Opaque lane background. Expected bar colours are blended over it, and an empty lane must show it
// unchanged.
const juce::Colour kGridFill{0xff161717};

// Owns a loader and the time it reads. The clock lambda captures this, so a Shot has to stay where
// it was built: a moved one would leave the loader reading the old object's time.
struct Shot
{
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    juce::Time now{1'000'000};

    // With a null preset the loader keeps the blocks its own constructor gave it, which is what
    // the Init bar test looks at.
    explicit Shot (const DeviceState* preset = nullptr)
    {
        // Set before the rebuild, so that a time read during it already comes from the test.
        loader->clock = [this] { return now; };
        if (preset != nullptr)
            loader->rebuildFromPreset (*preset);
    }

    // The window lasts for this call alone, while the loader and its state live on. A second call
    // therefore draws the same loader again, as the flash test does after moving the time.
    juce::Image render (int width = 903, int height = 140)
    {
        OnScreen screen (*loader, width, height);
        pumpMessages (20);
        return renderComponent (*loader);
    }
};

// Block i takes the i-th range and the rest of its fields stay at their defaults, so tests can
// address blocks by their position in the list.
std::unique_ptr<DeviceState> presetOf (std::initializer_list<std::pair<int, int>> ranges)
{
    auto preset = std::make_unique<DeviceState>();
    for (const auto& [low, high] : ranges)
    {
        PatternState block;
        block.noteMin = low;
        block.noteMax = high;
        preset->blocks.push_back (block);
    }
    return preset;
}

// A point inside a bar that no outline, handle, label or key line touches: 4 px below its top, halfway between
// two key lines near the middle of the bar.
juce::Point<int> fillPoint (const XYLoader& loader, const XYLoader::PatternBlock& block)
{
    const auto bar = loader.blockToRect (block);
    const auto area = loader.getGridBounds();
    // Rounds down: a bar over 21 to 40 gives note 30. The point then lies between the line of that
    // key's white index and the next line, clear of both.
    const int middleNote = (block.lowNote + block.highNote) / 2;
    int white = XYKeyboardGeometry::whiteKeyIndex (middleNote);
    const int x =
        (XYKeyboardGeometry::whiteKeyLineX (area, white) + XYKeyboardGeometry::whiteKeyLineX (area, white + 1)) / 2;
    return {x, (int) bar.getY() + 4};
}

// Replaces the fill's own alpha, then blends. Slate 0xff3a3d42 at 0.70 over the grid has red 22 +
// 0.70 * (58 - 22), about 47.
juce::Colour over (juce::Colour fill, float alpha, juce::Colour below = kGridFill)
{
    return below.overlaidWith (fill.withAlpha (alpha));
}

void expectFill (const juce::Image& image, juce::Point<int> at, juce::Colour expected, const char* what)
{
    const auto actual = pixelAt (image, at.x, at.y);
    EXPECT_TRUE (coloursClose (actual, expected))
        << what << " at " << at.x << ", " << at.y << ": " << actual.toDisplayString (true) << " instead of "
        << expected.toDisplayString (true);
}

// Both limits are needed to tell light, nearly grey text from the fills. The selected saved blue
// stays bright after blending (about 0.76) and is kept out by its saturation of about 0.73. The
// grey saved fill has hardly any saturation and is kept out by its brightness of about 0.42, close
// under the limit, so a lighter grey would start to count as ink.
bool isLabelInk (juce::Colour c)
{
    return c.getBrightness() > 0.45f && c.getSaturation() < 0.35f;
}

// The area is cut to the image first, so parts of it outside the picture add nothing to the count.
int inkInside (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixelsMatching (image.getClippedImage (area), isLabelInk);
}

// Several renders one above the other, in one picture.
juce::Image stacked (const std::vector<juce::Image>& images)
{
    // Needs at least one image, since the sheet takes its width from the first; a wider one later
    // would be cut off. Every image has 4 px of white below it, so three renders of 140 px make a
    // sheet of 432.
    int height = 0;
    for (const auto& image : images)
        height += image.getHeight() + 4;
    juce::Image sheet (juce::Image::ARGB, images.front().getWidth(), height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colours::white);
    int y = 0;
    for (const auto& image : images)
    {
        g.drawImageAt (image, 0, y);
        y += image.getHeight() + 4;
    }
    return sheet;
}
} // namespace

TEST (XYLoaderScreenshots, TheInitBarSpansTheKeyboard)
{
    Shot shot;
    const auto image = shot.render();
    saveScreenshot (image, "xyloader/default-init.png");

    const auto& init = shot.loader->blocks[0];
    expectFill (image, fillPoint (*shot.loader, init), over (juce::Colour (0xff3d7a88), 0.75f),
                "the selected Init bar");
    // Below the first lane, where the single Init bar leaves the grid bare.
    expectFill (image, {450, 60}, kGridFill, "an empty lane");
    EXPECT_GT (inkInside (image, {8, 17, 200, 20}), 40) << "the label";
    EXPECT_GT (inkInside (image, shot.loader->getPatternTypeButtonBounds (init)), 20) << "\"Intervals\"";
    EXPECT_TRUE (coloursClose (pixelAt (image, 450, 125), juce::Colour (0xff202124))) << "the toolbar";
    // The two button checks pass a tolerance of 6 in place of the default.
    EXPECT_TRUE (coloursClose (pixelAt (image, 10, 122), LitColours::toolbarBlue, 6)) << "Select is lit";
    EXPECT_TRUE (coloursClose (pixelAt (image, 44, 122), juce::Colour (0xff2d2f33), 6)) << "Draw is not";
}

TEST (XYLoaderScreenshots, TheArrangedPresetFillsTwoLanes)
{
    const auto preset = makeArrangedPreset();
    Shot shot (preset.get());
    const auto image = shot.render();
    saveScreenshot (image, "xyloader/arranged.png");

    const auto& blocks = shot.loader->blocks;
    // The fill of an unsaved block that is not selected. High is expected in the selected colour
    // instead.
    const auto slate = over (juce::Colour (0xff3a3d42), 0.70f);
    expectFill (image, fillPoint (*shot.loader, blocks[0]), slate, "Low");
    expectFill (image, fillPoint (*shot.loader, blocks[1]), slate, "Lead");
    expectFill (image, fillPoint (*shot.loader, blocks[2]), over (juce::Colour (0xff3d7a88), 0.75f), "High");
    // Lanes are 26 px apart, so this holds when High is placed exactly one lane below Low.
    EXPECT_EQ (shot.loader->blockToRect (blocks[2]).getY(), shot.loader->blockToRect (blocks[0]).getY() + 26.0f)
        << "High sits in the second lane";
    // 14 plus two lanes of 26, then 10 px further in: y = 76, inside the third lane.
    expectFill (image, {450, 14 + 52 + 10}, kGridFill, "the third lane is empty");
}

// The six fills, one picture per selection: saved and unsaved, on and off, selected or not.
TEST (XYLoaderScreenshots, EveryBlockStateHasItsColour)
{
    // The ranges meet without sharing a note, so no bar covers another's sample point.
    auto preset = presetOf ({{21, 40}, {41, 60}, {61, 80}, {81, 108}});
    preset->blocks[0].patchFile = "/patterns/Saved.vlm";
    preset->blocks[0].blockName = "Saved";
    preset->blocks[1].blockName = "Sketch";
    preset->blocks[2].blockName = "Resting";
    preset->blocks[2].active = false;
    preset->blocks[3].blockName = "Resting saved";
    preset->blocks[3].active = false;
    preset->blocks[3].patchFile = "/patterns/Resting.vlm";

    std::vector<juce::Image> images;
    struct Expectation
    {
        int selected;
        int block;
        juce::Colour colour;
        float alpha;
        const char* what;
    };
    // Each row names the selected block, the block to sample and its expected fill. Off takes
    // precedence over saved: blocks 2 and 3 share one colour when unselected although only block 3
    // has a file. That is why seven rows cover six fills.
    const Expectation expectations[] = {
        {0, 0, juce::Colour (0xff3b7be8), 0.82f, "saved, selected"},
        {0, 1, juce::Colour (0xff3a3d42), 0.70f, "unsaved"},
        {0, 2, juce::Colour (0xff2d2823), 0.48f, "off"},
        {1, 0, juce::Colour (0xff74777d), 0.82f, "saved"},
        {1, 1, juce::Colour (0xff3d7a88), 0.75f, "unsaved, selected"},
        {2, 2, juce::Colour (0xff5b4630), 0.55f, "off, selected"},
        {2, 3, juce::Colour (0xff2d2823), 0.48f, "off with a file"},
    };
    // Every pass builds a new loader from the same preset with another focused block, and checks
    // just the rows for that selection. The images outlive their loaders and are stacked
    // afterwards.
    for (int selected = 0; selected < 3; ++selected)
    {
        preset->focusedBlock = selected;
        Shot shot (preset.get());
        images.push_back (shot.render());
        for (const auto& e : expectations)
            if (e.selected == selected)
                expectFill (images.back(), fillPoint (*shot.loader, shot.loader->blocks[(size_t) e.block]),
                            over (e.colour, e.alpha), e.what);
    }
    saveScreenshot (stacked (images), "xyloader/block-states.png");
}

TEST (XYLoaderScreenshots, LabelsSayOffUnsavedAndTheType)
{
    // The last range lies inside the second, so those two bars overlap in notes. It spans only
    // three notes, which leaves its bar very little room for a label.
    auto preset = presetOf ({{21, 47}, {48, 71}, {72, 108}, {60, 62}});
    preset->blocks[0].blockName = "Drone";
    preset->blocks[0].active = false;
    preset->blocks[0].patchFile = "/patterns/Drone.vlm";
    preset->blocks[1].blockName = "Sketch";
    preset->blocks[2].blockName = "Through";
    preset->blocks[2].patternType = 1;
    preset->blocks[2].patchFile = "/patterns/Through.vlm";
    preset->focusedBlock = 2;
    Shot shot (preset.get());
    const auto image = shot.render();
    saveScreenshot (image, "xyloader/labels-and-types.png");

    const auto& blocks = shot.loader->blocks;
    EXPECT_EQ (XYArrangement::blockLabelText (blocks, 0), "[Off] Drone  A0 - B2");
    EXPECT_EQ (XYArrangement::blockLabelText (blocks, 1), "Sketch (unsaved)  C3 - B4");
    // A block without a name is labelled by its position counted from one, so index 3 reads 4.
    EXPECT_EQ (XYArrangement::blockLabelText (blocks, 3), "New Pattern 4 (unsaved)  C4 - D4");
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const auto label = XYKeyboardGeometry::blockLabelBounds (shot.loader->blockToRect (blocks[i]));
        // Labels of 30 px or less are not checked for ink, as too little text may fit.
        if (label.getWidth() > 30)
        {
            EXPECT_GT (inkInside (image, label), 20) << "label of block " << i;
        }
    }
    const auto voidButton = shot.loader->getPatternTypeButtonBounds (blocks[2]);
    // An empty button would meet the no-ink check below without proving anything, so the test
    // stops here.
    ASSERT_FALSE (voidButton.isEmpty());
    EXPECT_GT (inkInside (image, voidButton.withTrimmedLeft (voidButton.getWidth() / 2)), 15) << "\"Void\"";
    // Looks at the left half less 4 px. For a button 60 px wide, x 0 to 26 must be free of ink
    // while 30 to 60 must hold some; the strip between is left to the edge of the text.
    EXPECT_EQ (inkInside (image, voidButton.withTrimmedRight (voidButton.getWidth() / 2 + 4)), 0)
        << "\"Void\" is right-aligned";
}

// A bar about an octave wide shows its name whole: its MIDI boxes and then its type give way first, and the bar's
// tooltip holds the whole label.
TEST (XYLoaderScreenshots, ANarrowBarGivesItsNameTheRoomFirst)
{
    // Three bars of one octave, where room is short, and one of two octaves, which must still show
    // its type.
    auto preset = presetOf ({{36, 47}, {48, 59}, {60, 71}, {72, 95}});
    preset->blocks[1].active = false;
    preset->blocks[2].blockName = "Counter Melody";
    preset->blocks[2].patchFile = "/patterns/Counter Melody.vlm";
    preset->blocks[3].blockName = "Bass";
    Shot shot (preset.get());
    const auto image = shot.render();
    saveScreenshot (image, "xyloader/narrow-bars-names-first.png");

    const auto& blocks = shot.loader->blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const auto bar = shot.loader->blockToRect (blocks[i]);
        const int nameWidth = shot.loader->barNameWidth (blocks[i]);
        // Passing the name's width makes the label claim that much room, unlike the call without
        // it in the test above.
        const auto label = XYKeyboardGeometry::blockLabelBounds (bar, nameWidth);
        EXPECT_GE (label.getWidth(), nameWidth) << "the name of block " << i << " is whole";
        // A box that is not shown counts as an empty rectangle, which intersects nothing, so
        // hiding it satisfies the check as well as moving it clear.
        juce::Rectangle<int> in, out;
        for (const auto& box :
             {shot.loader->getPatternTypeButtonBounds (blocks[i]),
              shot.loader->getPatternBubbleIoBounds (blocks[i], in, out) ? in : juce::Rectangle<int>()})
            EXPECT_FALSE (box.intersects (label)) << i;
        EXPECT_GT (inkInside (image, label), 20) << "label of block " << i;
    }
    EXPECT_TRUE (shot.loader->getPatternTypeButtonBounds (blocks[3]).isEmpty() == false) << "a wide bar keeps its type";

    // The window used by render() is already gone, and the loader must be on screen again for its
    // points to map to the desktop and for the mouse to reach it.
    OnScreen screen (*shot.loader, 903, 140);
    const auto bar = shot.loader->blockToRect (blocks[1]);
    juce::Desktop::setMousePosition (shot.loader->localPointToGlobal (bar.getCentre().toInt()));
    // The mouse move arrives as a message, so it has to be pumped before the tooltip is read. The
    // same holds after the move away from the bars.
    pumpMessages (20);
    EXPECT_EQ (shot.loader->getTooltip(), XYArrangement::blockLabelText (blocks, 1));
    juce::Desktop::setMousePosition (shot.loader->localPointToGlobal (juce::Point<int> (2, 2)));
    pumpMessages (20);
    EXPECT_EQ (shot.loader->getTooltip(), juce::String()) << "no bar, no tooltip";
}

TEST (XYLoaderScreenshots, TheToolbarMakesRoomForMadrigals)
{
    std::vector<juce::Image> images;
    // No tabs, one tab, and the count at which the plus button disappears. Minus is missing only
    // with none.
    for (int count : {0, 1, 4})
    {
        auto preset = presetOf ({{21, 108}});
        preset->madrigals.resize ((size_t) count);
        Shot shot (preset.get());
        images.push_back (shot.render());
        const auto& image = images.back();
        const auto plus = shot.loader->getMadrigalPlusButtonBounds();
        const auto minus = shot.loader->getMadrigalMinusButtonBounds();
        EXPECT_EQ (plus.isEmpty(), count == 4) << count;
        EXPECT_EQ (minus.isEmpty(), count == 0) << count;
        if (!plus.isEmpty())
        {
            EXPECT_GT (inkInside (image, plus), 6) << count << ": the \"+\"";
        }
        for (int tab = 0; tab < count; ++tab)
            EXPECT_GT (inkInside (image, shot.loader->getMadrigalTabBounds (tab)), 30) << "tab " << tab;
        // A point 30 px past the last item, which must be bare toolbar: x = 315 with no tabs, 429
        // with one and 687 with four, at 86 px a tab.
        const int afterLast = count == 0 ? 5 + 280 + 30 : 5 + 308 + 86 * count + 30;
        EXPECT_TRUE (coloursClose (pixelAt (image, afterLast, 129), juce::Colour (0xff202124))) << count;
    }
    saveScreenshot (stacked (images), "xyloader/toolbar-madrigals-0-1-4.png");
}

TEST (XYLoaderScreenshots, AFlashHalfwayThroughItsFade)
{
    const auto preset = makeArrangedPreset();
    Shot shot (preset.get());
    // Taken before the flash starts, as the baseline for both comparisons below.
    const auto before = shot.render();
    shot.loader->flashBlock (1);
    // Time advances here and nowhere else, so the fade is caught at 90 ms however long the
    // rendering takes.
    shot.now += juce::RelativeTime::milliseconds (90);
    const auto image = shot.render();
    saveScreenshot (image, "xyloader/flash-mid.png");

    const auto at = fillPoint (*shot.loader, shot.loader->blocks[1]);
    // White is laid over the pixel as it was before, so the check isolates the flash from the
    // bar's own fill.
    expectFill (image, at, pixelAt (before, at.x, at.y).overlaidWith (juce::Colours::white.withAlpha (0.31f)),
                "Lead under a flash at 0.31");
    const auto other = fillPoint (*shot.loader, shot.loader->blocks[0]);
    EXPECT_EQ (pixelAt (image, other.x, other.y), pixelAt (before, other.x, other.y)) << "Low does not flash";
}

TEST (XYLoaderScreenshots, ANarrowLoaderKeepsItsBars)
{
    const auto preset = makeArrangedPreset();
    Shot shot (preset.get());
    const auto image = shot.render (600, 140);
    saveScreenshot (image, "xyloader/narrow-600x140.png");

    // The keyboard scales with the window: the bar that ends on the top key must reach the full
    // 600 px, not run past it.
    EXPECT_EQ (shot.loader->blockToRect (shot.loader->blocks[2]).getRight(), 600.0f) << "C8 ends at the right edge";
    const auto slate = over (juce::Colour (0xff3a3d42), 0.70f);
    expectFill (image, fillPoint (*shot.loader, shot.loader->blocks[0]), slate, "Low");
    expectFill (image, fillPoint (*shot.loader, shot.loader->blocks[1]), slate, "Lead");
    expectFill (image, fillPoint (*shot.loader, shot.loader->blocks[2]), over (juce::Colour (0xff3d7a88), 0.75f),
                "High");
}

// The most the lanes hold: four one-note bars on every key.
TEST (XYLoaderScreenshots, EveryKeyFourDeep)
{
    auto preset = std::make_unique<DeviceState>();
    // Makes 88 * 4 = 352 blocks, with block (note - 21) * 4 + layer holding that note and layer.
    for (int note = 21; note <= 108; ++note)
        for (int layer = 0; layer < 4; ++layer)
        {
            PatternState block;
            block.noteMin = block.noteMax = note;
            // Switches off every fifth step of note + layer, so the off blocks run diagonally:
            // layer 3 on note 22, layer 2 on note 23.
            block.active = (note + layer) % 5 != 0;
            if (layer % 2 == 0)
                block.patchFile = "/patterns/Layer.vlm";
            preset->blocks.push_back (block);
        }
    // Index 170 is note 63, layer 2. As 63 + 2 divides by 5 and the layer is even, the selected
    // block is off and has a file.
    preset->focusedBlock = 170;
    Shot shot (preset.get());
    const auto image = shot.render();
    saveScreenshot (image, "xyloader/every-key-four-deep.png");
    // Four blocks on one note need four lanes, and blocks on different notes must share those
    // lanes rather than add more.
    EXPECT_EQ (shot.loader->getLaneCount(), 4);
}
