/*
 * Loads presets into a processor, opens the editor window over it and checks the loader's bars
 * against the processor's blocks. The preset goes in before the window opens, and the first two
 * tests then push the loader's arrangement back with a sync and capture the processor's state to
 * compare. One of them also takes the captured state through preset XML, so a saved file is
 * covered too. The last test renders the window and compares single pixels with blended colours.
 */
#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYKeyboardGeometry.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The XY Loader inside the real window over the real processor: what a preset gives the window, the window gives
// back to the processor and to the next save.
namespace
{
// The editor's sync of the arrangement into the processor's block list.
void syncIntoProcessor (EditorRig& rig)
{
    inAMessage ([&] { rig.editor->syncXYLoaderStateToProcessor(); });
}

std::unique_ptr<DeviceState> capture (VelmoAudioProcessor& processor)
{
    auto state = std::make_unique<DeviceState>();
    processor.captureDeviceState (*state);
    return state;
}

// What saving to a preset file and loading it again gives.
std::unique_ptr<DeviceState> savedAndLoaded (const DeviceState& state)
{
    // The preset goes through XML text and is parsed again, so a field that the text does not
    // carry is missing from the result.
    const auto text = PresetSerializer::presetToXml (PresetSerializer::savePreset (state));
    auto loaded = std::make_unique<DeviceState>();
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not compile
    // in a function that returns a pointer.
    EXPECT_TRUE (PresetSerializer::loadPreset (PresetSerializer::presetFromXml (text), *loaded));
    return loaded;
}

// The fill 4 px under a bar's top edge, between two key lines near its middle, in the window's image.
juce::Colour barFill (const juce::Image& windowImage, const XYLoader& loader, const XYLoader::PatternBlock& block)
{
    // The bar and the grid are in the loader's own coordinates; its position in the window is
    // added only when the pixel is read.
    const auto bar = loader.blockToRect (block);
    const auto area = loader.getGridBounds();
    // Integer division picks the middle note: for notes 21 and 108 it is 129 / 2 = 64.
    const int white = XYKeyboardGeometry::whiteKeyIndex ((block.lowNote + block.highNote) / 2);
    const int x =
        (XYKeyboardGeometry::whiteKeyLineX (area, white) + XYKeyboardGeometry::whiteKeyLineX (area, white + 1)) / 2;
    return pixelAt (windowImage, loader.getX() + x, loader.getY() + (int) bar.getY() + 4);
}

// The colour a translucent fill shows over the dark background. withAlpha replaces the fill's own
// alpha, so the leading ff has no effect: red 0x3d (61) at 0.75 over 0x16 (22) gives about 51.
juce::Colour over (juce::uint32 fill, float alpha)
{
    return juce::Colour (0xff161717).overlaidWith (juce::Colour (fill).withAlpha (alpha));
}
} // namespace

TEST (XYLoaderInWindow, APresetComesBackThroughTheWindowUnchanged)
{
    auto preset = makeArrangedPreset();
    preset->blocks[0].patchFile = "C:\\Patterns\\Bass.vlm"; // written on another system
    preset->blocks[1].patchFile = "/patterns/Lead.vlm";
    preset->blocks[1].active = false;
    preset->blocks[2].patternType = 1;
    preset->blocks[2].patchFile = "High.vlm"; // relative: names no file here

    EditorRig rig;
    // Applied before rig.open(), so the bars checked below come from the processor's state and not
    // from edits in the window.
    rig.processor().applyPresetData (*preset);
    auto& loader = rig.open().xyLoader;
    ASSERT_EQ (loader.blocks.size(), 3u);

    syncIntoProcessor (rig);
    auto state = capture (rig.processor());
    ASSERT_EQ (state->blocks.size(), 3u);
    // Each bar takes the lowest lane in which it meets no other: Low and Lead do not meet and
    // share lane 0, High overlaps Lead and goes to lane 1.
    const int firstFitLanes[] = {0, 0, 1};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const auto& before = preset->blocks[i];
        const auto& after = state->blocks[i];
        EXPECT_EQ (after.blockId, before.blockId) << i;
        EXPECT_EQ (after.noteMin, before.noteMin) << i;
        EXPECT_EQ (after.noteMax, before.noteMax) << i;
        EXPECT_EQ (after.active, before.active) << i;
        EXPECT_EQ (after.patternType, before.patternType) << i;
        EXPECT_EQ (after.blockName, before.blockName) << i;
        EXPECT_EQ (after.patchFile, before.patchFile) << i << ": the path text is kept";
        EXPECT_EQ (after.laneIndex, firstFitLanes[i]) << i;
    }
    // patternFile is empty here, so the path text checked above cannot have been rebuilt from it;
    // the text has to travel separately.
    EXPECT_EQ (loader.blocks[0].patternFile, juce::File()) << "a foreign path names no file here";

    // Low moves up three keys, as a drag would leave it, and the preset is saved.
    loader.blocks[0].lowNote = 24;
    // Writing the two notes does not move the bar to another lane, so assignLanes follows. The
    // processor is given the same range through setBlockRange before the sync and the save.
    loader.blocks[0].highNote = 62;
    loader.assignLanes();
    inAMessage ([&] { rig.processor().setBlockRange (0, 24, 62); });
    syncIntoProcessor (rig);
    const auto saved = savedAndLoaded (*capture (rig.processor()));
    ASSERT_EQ (saved->blocks.size(), 3u);
    EXPECT_EQ (saved->blocks[0].noteMin, 24);
    EXPECT_EQ (saved->blocks[0].noteMax, 62);
    EXPECT_EQ (saved->blocks[0].patchFile, "C:\\Patterns\\Bass.vlm");
    EXPECT_EQ (saved->blocks[1].patchFile, "/patterns/Lead.vlm");
    EXPECT_EQ (saved->blocks[2].patchFile, "High.vlm");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ ((std::vector<int>{saved->blocks[0].laneIndex, saved->blocks[1].laneIndex, saved->blocks[2].laneIndex}),
               (std::vector<int>{0, 1, 0}))
        << "Low now meets Lead, which moves down a lane and lets High up";
}

// Presets damaged or written elsewhere open the window, draw, and go back to the processor as they were stored.
TEST (XYLoaderInWindow, DamagedPresetsOpenTheWindow)
{
    // One kind of damage, done in place to a fresh arranged preset before it is loaded; the text
    // names the case in failure messages.
    struct Case
    {
        const char* what;
        std::function<void (DeviceState&)> damage;
    };
    const Case cases[] = {
        {"a range over every MIDI note", [] (DeviceState& p) { p.blocks[0].noteMin = 0, p.blocks[0].noteMax = 127; }},
        {"a reversed range", [] (DeviceState& p) { p.blocks[1].noteMin = 90, p.blocks[1].noteMax = 40; }},
        {"lanes 7 and -2", [] (DeviceState& p) { p.blocks[0].laneIndex = 7, p.blocks[1].laneIndex = -2; }},
        {"five blocks over one note",
         [] (DeviceState& p)
         {
             // Grows the three blocks to five with copies of the second one. The copies share its
             // id, so the loop below gives ids 9500 to 9504 and one common range, 55 to 65.
             p.blocks.resize (5, p.blocks[1]);
             for (std::size_t i = 0; i < p.blocks.size(); ++i)
                 p.blocks[i].blockId = 9500 + i, p.blocks[i].noteMin = 55, p.blocks[i].noteMax = 65;
         }},
    };
    for (const auto& c : cases)
    {
        auto preset = makeArrangedPreset();
        c.damage (*preset);
        EditorRig rig;
        rig.processor().applyPresetData (*preset);
        // Captured before the window opens. The window is compared with what the processor holds
        // after loading, not with the damaged preset, so a range the processor changes on loading
        // does not count as a fault of the window.
        const auto loaded = capture (rig.processor());
        auto& editor = rig.open();
        auto& loader = editor.xyLoader;

        ASSERT_EQ (loader.blocks.size(), loaded->blocks.size()) << c.what;
        for (std::size_t i = 0; i < loader.blocks.size(); ++i)
        {
            EXPECT_EQ (loader.blocks[i].lowNote, loaded->blocks[i].noteMin) << c.what;
            EXPECT_EQ (loader.blocks[i].highNote, loaded->blocks[i].noteMax) << c.what;
            // Stored lanes such as 7 and -2 must not come through, and five overlapping bars still
            // have to fit into lanes 0 to 3, so some must share one.
            EXPECT_TRUE (loader.blocks[i].lane >= 0 && loader.blocks[i].lane <= 3) << c.what;
        }
        OnScreen screen (editor, editor.getWidth(), editor.getHeight());
        pumpMessages (5);
        // A flat fill would give a single colour; more than four shows that something was drawn,
        // without fixing how it looks.
        EXPECT_GT (countDistinctColours (renderComponent (loader)), 4) << c.what;

        syncIntoProcessor (rig);
        // Ranges must match the capture taken before the window opened. Lanes are left out of the
        // comparison, as the window may assign new ones.
        const auto synced = capture (rig.processor());
        ASSERT_EQ (synced->blocks.size(), loaded->blocks.size()) << c.what;
        for (std::size_t i = 0; i < synced->blocks.size(); ++i)
        {
            EXPECT_EQ (synced->blocks[i].noteMin, loaded->blocks[i].noteMin) << c.what;
            EXPECT_EQ (synced->blocks[i].noteMax, loaded->blocks[i].noteMax) << c.what;
        }
    }
}

// The band under the piano in the real window: the Init bar on a fresh plug-in, the three bars of a loaded preset.
TEST (XYLoaderInWindow, TheWindowShowsTheArrangement)
{
    {
        // The inner scope destroys this window and its processor before the second rig is made.
        EditorRig rig (EditorRig::standalone());
        auto& editor = rig.open();
        OnScreen screen (editor, editor.getWidth(), editor.getHeight());
        pumpMessages (20);
        const auto image = renderComponent (editor);
        saveScreenshot (image, "xyloader/window-init.png");
        const auto& loader = editor.xyLoader;
        ASSERT_EQ (loader.blocks.size(), 1u);
        EXPECT_EQ (loader.blockToRect (loader.blocks[0]).getWidth(), (float) loader.getWidth()) << "A0 to C8";
        EXPECT_TRUE (coloursClose (barFill (image, loader, loader.blocks[0]), over (0xff3d7a88, 0.75f)))
            << "the selected unsaved Init bar";
    }

    EditorRig rig;
    rig.processor().applyPresetData (*makeArrangedPreset());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (20);
    const auto image = renderComponent (editor);
    saveScreenshot (image, "xyloader/window-arranged.png");
    const auto& loader = editor.xyLoader;
    ASSERT_EQ (loader.blocks.size(), 3u);
    // Low and Lead have the grey fill at 0.70, while High has the same fill and opacity as the
    // Init bar above.
    EXPECT_TRUE (coloursClose (barFill (image, loader, loader.blocks[0]), over (0xff3a3d42, 0.70f))) << "Low";
    EXPECT_TRUE (coloursClose (barFill (image, loader, loader.blocks[1]), over (0xff3a3d42, 0.70f))) << "Lead";
    EXPECT_TRUE (coloursClose (barFill (image, loader, loader.blocks[2]), over (0xff3d7a88, 0.75f))) << "High";
}
