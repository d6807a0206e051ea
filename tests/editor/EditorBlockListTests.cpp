#include "editor/FileActionsRig.h"
#include "model/IdCounters.h"
#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

using namespace velmo::test;

// Whatever the hand does to the block list, the window's pages edit the live state of the block the XY Loader
// selects, and the right-hand panes show that block's pattern, or nothing.

namespace
{
constexpr int kLaneTop = 14; // the XY Loader's header strip above its four lanes

juce::KeyPress ctrlKey (juce::juce_wchar c)
{
    return characterKey (c, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
}

// The XY Loader of the window, driven by hand: the buttons, the bars, the keys and the block menu (answered at once).
struct Hand
{
    explicit Hand (VelmoAudioProcessorEditor& window) : editor (window), xy (window.xyLoader), mouse (xy)
    {
        xy.menuPresenter = [this] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> answer)
        {
            const int item = std::exchange (menuAnswer, 0);
            answer (item);
        };
    }

    juce::Point<float> at (int note, int lane) const
    {
        return {xy.keyBoundsForNote (note).getCentreX(), (float) (kLaneTop + 26 * lane) + 13.0f};
    }

    void draw (int lane, int fromNote, int toNote)
    {
        mouse.click (xy.getDrawButtonBounds().getCentre().toFloat());
        mouse.press (at (fromNote, lane));
        mouse.drag (at ((fromNote + toNote) / 2, lane));
        mouse.drag (at (toNote, lane));
        mouse.releaseHere();
    }

    void clickBlock (int index) { mouse.click (xy.blockToRect (xy.blocks[(size_t) index]).getCentre()); }

    // The block menu's item for a block: 101 Intervals, 102 Void, 5 Delete Pattern...
    void chooseFromMenu (int index, int item)
    {
        menuAnswer = item;
        mouse.click (xy.blockToRect (xy.blocks[(size_t) index]).getCentre(), rightButton());
    }

    void pressDelete()
    {
        inAMessage ([this] { xy.keyPressed (keyPress (juce::KeyPress::deleteKey)); });
    }
    void pressUndo()
    {
        inAMessage ([this] { xy.keyPressed (ctrlKey ('z')); });
    }

    VelmoAudioProcessorEditor& editor;
    XYLoader& xy;
    SyntheticMouse mouse;
    int menuAnswer = 0;
};

// What the pages are bound to, compared with what they should be bound to: the XY Loader's selected block as the
// processor holds it, or the placeholder while no pattern is shown. Empty when they agree.
std::string pageBindingFault (VelmoAudioProcessorEditor& editor, VelmoAudioProcessor& processor)
{
    const auto& xy = editor.xyLoader;
    const PatternState* expected = &editor.placeholderPattern;
    std::uint64_t expectedId = kInvalidBlockId;
    if (!editor.noPatternSelected)
    {
        const int focused = processor.focusedBlockIndex;
        if (focused < 0 || focused >= (int) processor.blocks.size())
            return "no focused block while a pattern is shown";
        if (xy.selectedBlockIndex < 0 || xy.selectedBlockIndex >= (int) xy.blocks.size())
            return "no selection while a pattern is shown";
        expected = &processor.blocks[(size_t) focused]->state;
        expectedId = expected->blockId;
        if (xy.blocks[(size_t) xy.selectedBlockIndex].id != expectedId)
            return "the focused block " + std::to_string (expectedId) + " is not the selected one " +
                   std::to_string (xy.blocks[(size_t) xy.selectedBlockIndex].id);
    }

    std::string fault;
    if (editor.pagesBlockId() != expectedId)
        fault += " pages' id " + std::to_string (editor.pagesBlockId()) + " not " + std::to_string (expectedId) + ";";
    if (editor.intervalInput.boundPattern != &expected->intervalPattern)
        fault += " Intervals page;";
    if (editor.stepEffects.getModel() != &expected->stepFx)
        fault += " StepFX page;";
    if (editor.sequenceControls.settings != &expected->sequenceSettings ||
        editor.sequenceControls.runtime != &expected->runtimeState)
        fault += " sequence panel;";
    return fault;
}

// What the right-hand panes show, once the pattern's note list has reached them.
struct Shown
{
    juce::StringArray textNotes;
    std::array<int, 12> identity{};
    int dynamicNotes = 0;
    size_t pianoNotes = 0;

    bool empty() const
    {
        return textNotes.isEmpty() && identity == std::array<int, 12>{} && dynamicNotes == 0 && pianoNotes == 0;
    }
    bool operator== (const Shown&) const = default;
};

void PrintTo (const Shown& shown, std::ostream* out)
{
    *out << "text \"" << shown.textNotes.joinIntoString (" ") << "\", identity";
    for (const int count : shown.identity)
        *out << " " << count;
    *out << ", " << shown.dynamicNotes << " dynamic notes, " << shown.pianoNotes << " piano notes";
}

Shown shownBy (VelmoAudioProcessorEditor& editor, VelmoAudioProcessor& processor)
{
    inAMessage ([&] { processor.intervalSequence.dispatchPendingMessages(); });
    return {editor.textDisplayPattern.getNoteNames(), editor.kbDisplayIdentity.getPitchClassCounts(),
            (int) editor.kbDisplayDynamic.getAbsoluteNotes().size(),
            editor.kbDisplayPiano.getDisplayState().displayNotes.size()};
}

// What a fresh focus of the focused block shows: the panes must show it without one.
Shown shownAfterRefocus (VelmoAudioProcessorEditor& editor, VelmoAudioProcessor& processor)
{
    inAMessage ([&] { editor.focusBlock (processor.focusedBlockIndex, true); });
    return shownBy (editor, processor);
}
// A window over the real processor, in the hand of the test.
struct EditorBlockListByHand : ::testing::Test
{
    EditorRig rig;
    VelmoAudioProcessorEditor& editor = rig.open();
    VelmoAudioProcessor& processor = rig.processor();
    Hand hand{editor};
};
} // namespace

//======================================================================================================================
// The cases musicians met.

// Draw, Delete, Ctrl+Z: the undo reports the restored block before its list reaches the processor. The window makes
// no stand-in block for it and binds the pages to the restored block itself once it is back.
TEST_F (EditorBlockListByHand, AnUndoneDeletionBindsThePagesToTheRestoredBlock)
{
    hand.draw (1, 72, 86); // C5 to D6, second lane
    ASSERT_EQ (hand.xy.blocks.size(), 2u);
    const auto drawn = hand.xy.blocks[1].id;
    hand.pressDelete();
    ASSERT_EQ (processor.blocks.size(), 1u);
    hand.pressUndo();

    ASSERT_EQ (processor.blocks.size(), 2u) << "no stand-in was made";
    EXPECT_EQ (processor.blocks[1]->state.blockId, drawn);
    EXPECT_EQ (std::make_pair (processor.blocks[1]->state.noteMin, processor.blocks[1]->state.noteMax),
               std::make_pair (72, 86));
    EXPECT_EQ (processor.focusedBlockIndex, 1);
    EXPECT_EQ (pageBindingFault (editor, processor), "");

    // The StepFX page's provider timer reads the sequence panel's stack banks: they are the restored block's.
    editor.stepEffects.pollProviders();
    pumpMessages (200);
    EXPECT_EQ (pageBindingFault (editor, processor), "");
}

// A (C4-E4) and B (C6-E6, two interval rows); A selected, deleted and brought back: the pages edit A, so "+" adds a
// row to A and leaves B as it was.
TEST_F (EditorBlockListByHand, AfterAnUndoneDeletionEditsLandInTheRestoredPattern)
{
    hand.draw (1, 60, 64);
    hand.draw (1, 84, 88);
    ASSERT_EQ (processor.blocks.size(), 3u);
    const auto idA = hand.xy.blocks[1].id;
    const auto idB = hand.xy.blocks[2].id;
    const auto rowsOf = [this] (std::uint64_t id)
    { return processor.blocks[(size_t) processor.blockIndexForId (id)]->state.intervalPattern.rows.size(); };
    inAMessage ([&] { editor.intervalInput.addInterval(); });
    const auto rowsA = rowsOf (idA);
    const auto rowsB = rowsOf (idB);
    ASSERT_EQ (rowsB, rowsA + 1) << "B has a second row";

    hand.clickBlock (1);
    hand.pressDelete();
    hand.pressUndo();

    ASSERT_EQ (hand.xy.blocks[(size_t) hand.xy.selectedBlockIndex].id, idA);
    EXPECT_EQ (processor.blocks[(size_t) processor.focusedBlockIndex]->state.blockId, idA);
    EXPECT_EQ (pageBindingFault (editor, processor), "");
    EXPECT_EQ (processor.currentPatternName, hand.xy.getSelectedPatternName());
    EXPECT_EQ (editor.stepEffects.getKeyRangeLabel().getText(), "C4 - E4");
    EXPECT_EQ (editor.intervalInput.buildCurrentIntervalPattern().rows.size(), rowsA) << "the page shows A's rows";

    inAMessage ([&] { editor.intervalInput.addInterval(); });
    EXPECT_EQ (rowsOf (idA), rowsA + 1);
    EXPECT_EQ (rowsOf (idB), rowsB) << "B is untouched";
}

TEST (EditorBlockList, ALoadedPresetIsShownInTheRightHandPanesAtOnce)
{
    FileActionsRig files;
    auto& editor = files.editor();
    auto& processor = files.processor();
    const auto before = shownBy (editor, processor);
    ASSERT_FALSE (before.empty());

    // Focused on "Low", rising thirds: three pitch classes where the Init pattern walks all twelve.
    auto preset = makeArrangedPreset();
    preset->focusedBlock = 0;
    const auto file = files.presets.getChildFile ("Arranged.vlmp");
    ASSERT_TRUE (PresetSerializer::savePresetToFile (*preset, file));
    inAMessage ([&] { editor.presetHeader.onPresetSelected (file); });

    ASSERT_EQ (processor.blocks.size(), 3u);
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (pageBindingFault (editor, processor), "");
    const auto loaded = shownBy (editor, processor);
    EXPECT_NE (loaded, before);
    EXPECT_EQ (loaded, shownAfterRefocus (editor, processor)) << "shown as a focus of the loaded block shows it";
}

TEST_F (EditorBlockListByHand, AVoidBlockAndNoBlockShowNoNotes)
{
    hand.draw (1, 60, 72);
    const auto intervals = shownBy (editor, processor);
    ASSERT_FALSE (intervals.empty());

    hand.chooseFromMenu (1, 102); // Void
    ASSERT_TRUE (editor.isFocusedBlockVoidPattern());
    EXPECT_TRUE (shownBy (editor, processor).empty());
    EXPECT_FALSE (editor.textDisplayStats.getReadout().isShown()) << "the statistics read [ -- ]";

    hand.chooseFromMenu (1, 101); // Intervals again
    EXPECT_EQ (shownBy (editor, processor), intervals);

    hand.pressDelete();
    hand.pressDelete();
    ASSERT_TRUE (hand.xy.blocks.empty());
    EXPECT_TRUE (editor.noPatternSelected);
    EXPECT_EQ (pageBindingFault (editor, processor), "");
    EXPECT_TRUE (shownBy (editor, processor).empty()) << "with no pattern left the panes show nothing";

    hand.pressUndo();
    EXPECT_EQ (pageBindingFault (editor, processor), "");
    EXPECT_FALSE (shownBy (editor, processor).empty());
}

//======================================================================================================================
// Random use: after every step, whatever it was, the pages are bound to the focused block.

TEST (EditorBlockList, RandomUseKeepsEveryPageOnTheFocusedBlock)
{
    FileActionsRig files;
    auto& editor = files.editor();
    auto& processor = files.processor();
    Hand hand (editor);

    constexpr unsigned kSeed = 7801;
    std::mt19937 random (kSeed);
    const auto pick = [&random] (int count) { return (int) (random() % (unsigned) count); };
    const auto anyBlock = [&] { return pick ((int) hand.xy.blocks.size()); };

    std::vector<std::unique_ptr<DeviceState>> presets;
    presets.push_back (makeArrangedPreset());
    presets.push_back (std::make_unique<DeviceState>()); // no blocks: MIDI through
    juce::MemoryBlock hostState;
    processor.getStateInformation (hostState);

    const char* const names[] = {"draw", "delete", "menu delete", "undo",    "type",   "focus",
                                 "edit", "preset", "capture",     "restore", "reorder"};
    std::array<int, std::size (names)> counts{};
    for (int step = 0; step < 300; ++step)
    {
        const bool empty = hand.xy.blocks.empty();
        int action = empty ? pick (2) * 3 : pick ((int) std::size (names)); // draw or undo on an empty list
        if (empty && pick (4) == 0)
            action = 7;
        switch (action)
        {
        case 0:
        {
            const int low = 21 + pick (80);
            hand.draw (pick (4), low, std::min (108, low + pick (12)));
            break;
        }
        case 1:
            hand.clickBlock (anyBlock());
            hand.pressDelete();
            break;
        case 2:
            hand.chooseFromMenu (anyBlock(), 5);
            break;
        case 3:
            hand.pressUndo();
            break;
        case 4:
            hand.chooseFromMenu (anyBlock(), 101 + pick (2));
            break;
        case 5:
            hand.clickBlock (anyBlock());
            break;
        case 6:
            if (!editor.noPatternSelected && !editor.isFocusedBlockVoidPattern())
            {
                auto& rows = processor.blocks[(size_t) processor.focusedBlockIndex]->state.intervalPattern.rows;
                const auto before = rows.size();
                inAMessage ([&] { editor.intervalInput.addInterval(); });
                EXPECT_GE (rows.size(), before) << "step " << step << ": the edit reaches the focused block";
            }
            break;
        case 7:
            inAMessage ([&] { editor.applyLoadedPreset (*presets[(size_t) pick ((int) presets.size())]); });
            break;
        case 8:
        {
            auto captured = std::make_unique<DeviceState>();
            inAMessage ([&] { editor.commitEditorStateToModel(); });
            processor.captureDeviceState (*captured);
            presets.push_back (std::move (captured));
            processor.getStateInformation (hostState);
            break;
        }
        case 9:
            processor.setStateInformation (hostState.getData(), (int) hostState.getSize());
            break;
        case 10:
        {
            const int index = anyBlock();
            const auto bar = hand.xy.blockToRect (hand.xy.blocks[(size_t) index]);
            const juce::Point<float> from (bar.getX() + bar.getWidth() * 0.5f, bar.getCentreY());
            hand.mouse.dragFromTo (from, from.translated ((float) (pick (200) - 100), pick (2) == 0 ? -26.0f : 26.0f));
            break;
        }
        }
        ++counts[(size_t) action];

        // Timer ticks: the window's (a restore is shown here), the StepFX page's provider poll, the posted calls.
        editor.rebuildIfStateRestored();
        inAMessage ([&] { editor.stepEffects.pollProviders(); });
        editor.pollPlaybackStepForUi();
        pumpMessages (1);

        ASSERT_EQ (pageBindingFault (editor, processor), "") << "step " << step << " after " << names[action];
        if (editor.noPatternSelected || editor.isFocusedBlockVoidPattern())
        {
            ASSERT_TRUE (shownBy (editor, processor).empty()) << "step " << step << " after " << names[action];
        }
        ASSERT_EQ (processor.blocks.size(), std::max<size_t> (hand.xy.blocks.size(), 1u)) << "step " << step;
    }
    for (size_t action = 0; action < counts.size(); ++action)
        EXPECT_GT (counts[action], 10) << names[action] << " was tried";
}
