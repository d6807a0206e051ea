#include "editor/FileActionsRig.h"

#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/XYLoaderGestures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace velmo::test;

// A block that leaves the list leaves nothing of itself on screen: no key it lit stays lit on the piano, and no row of
// the MIDI I/O view offers to edit it while the grid shows none. Screenshots go to screenshots/deleted-block/.

namespace
{
// The window over three blocks A 21..50, B 51..80 and C 81..108, each with one interval row (a block without rows plays
// nothing), played by host keys and driven by hand.
struct Sounding
{
    Sounding()
    {
        files.loadThreeBlocks();
        DeviceState state;
        files.processor().captureDeviceState (state);
        for (auto& block : state.blocks)
            block.intervalPattern.rows.assign (1, IntervalPatternRow{});
        inAMessage ([&] { files.editor().applyLoadedPreset (state); });
    }

    VelmoAudioProcessorEditor& editor() { return files.editor(); }
    VelmoAudioProcessor& processor() { return files.processor(); }
    XYLoader& xy() { return editor().xyLoader; }
    ProcessorHost& host() { return files.rig.host; }

    void hold (int key) { host().sendAndRoute (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)); }
    void release (int key) { host().sendAndRoute (juce::MidiMessage::noteOff (1, key)); }

    // The host plays on (half a second by default, a step of the pattern), the window taking a frame every block.
    void play (int blocks = 45)
    {
        for (int frame = 0; frame < blocks; ++frame)
        {
            host().renderBlocks (1);
            editor().runRecordedProcessorReports();
            editor().pollPlaybackStepForUi();
        }
    }

    void clickBlock (int xyIndex)
    {
        SyntheticMouse (xy()).click (xy().blockToRect (xy().blocks[(size_t) xyIndex]).getCentre());
    }
    void pressDelete()
    {
        inAMessage ([this] { xy().keyPressed (keyPress (juce::KeyPress::deleteKey)); });
    }
    void pressUndo()
    {
        inAMessage ([this]
                    { xy().keyPressed (characterKey ('z', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier))); });
    }

    // Every key the piano marks as sounding: the focused pattern's playing note and chord, its voices, the notes a
    // void pattern passes, and what the other patterns play now or played during this step.
    std::set<int> litKeys()
    {
        const auto& piano = editor().kbDisplayPiano;
        const auto& state = piano.getDisplayState();
        std::set<int> lit;
        const auto add = [&lit] (int note)
        {
            if (note >= 0)
                lit.insert (note);
        };
        add (state.polyphonicDisplayMode ? -1 : state.playingNote);
        for (const int note : state.playingStackNotes)
            add (note);
        for (const auto& voice : state.polyVoices)
        {
            add (voice.note);
            for (const int note : voice.notes)
                add (note);
        }
        for (const int note : state.voidSoundingNotes)
            add (note);
        for (const auto& overlay : piano.getOtherPatternOverlays())
        {
            for (const int note : overlay.playingNotes)
                add (note);
            for (const int note : overlay.sourceStepNotes)
                add (note);
        }
        return lit;
    }

    // The note a block's main engine plays now, as its own mailbox holds it (-1 when it plays none).
    int notePlayedBy (std::uint64_t id)
    {
        const int index = processor().blockIndexForId (id);
        if (index < 0 || processor().blocks[(size_t) index]->engine == nullptr)
            return -1;
        std::uint32_t seen = 0;
        PlaybackEngine::UiPlaybackEvent event;
        if (!processor().blocks[(size_t) index]->engine->pollLatestPlaybackStep (seen, event) || event.kind == 0)
            return -1;
        return event.note;
    }

    void shoot (const juce::String& name)
    {
        pumpMessages (5);
        saveScreenshot (editor(), "deleted-block/" + name + ".png");
    }

    FileActionsRig files;
};

std::string keysText (const std::set<int>& keys)
{
    std::string text;
    for (const int key : keys)
        text += " " + std::to_string (key);
    return text.empty() ? " none" : text;
}
} // namespace

// Each case holds keys until the blocks they reach sound, then takes a sounding block out of the list or out of focus
// and goes on by hand; at every step the piano lights only what the blocks still in the list and in focus play now.
TEST (ADeletedBlockOnScreen, LeavesNoKeyLitOnThePiano)
{
    struct Case
    {
        const char* what;
        std::function<void (Sounding&)> run;
    };
    const auto expectLitOnly = [] (Sounding& s, std::set<int> expected, const char* when)
    { EXPECT_EQ (keysText (s.litKeys()), keysText (expected)) << when; };
    const std::vector<Case> cases{
        {"the focused second block, while nothing else plays",
         [&] (Sounding& s)
         {
             s.clickBlock (1);
             s.hold (60);
             s.play();
             ASSERT_FALSE (s.litKeys().empty()) << "B lights its note";
             s.shoot ("piano-before-delete");
             s.pressDelete();
             s.play();
             s.shoot ("piano-after-delete");
             expectLitOnly (s, {}, "after the deletion");
             s.release (60);
             s.play();
             expectLitOnly (s, {}, "after the key's release");
             s.clickBlock (1); // C, now second
             s.play();
             expectLitOnly (s, {}, "after another block is clicked");
         }},
        {"the focused second block, while the block after it plays too",
         [&] (Sounding& s)
         {
             s.clickBlock (1);
             const auto c = s.xy().blocks[2].id;
             s.hold (60);
             s.hold (90);
             s.play();
             ASSERT_GE (s.notePlayedBy (c), 0);
             ASSERT_GT (s.litKeys().size(), 1u) << "B's note and C's beside it";
             s.pressDelete();
             s.play (3);
             expectLitOnly (s, {s.notePlayedBy (c)}, "after the deletion, C's note alone");
         }},
        {"no block: the focused one left for another while it sounds, then its key released",
         [&] (Sounding& s)
         {
             s.clickBlock (1);
             s.hold (60);
             s.play();
             ASSERT_FALSE (s.litKeys().empty());
             s.clickBlock (0);
             s.release (60);
             s.play();
             expectLitOnly (s, {}, "B stopped while A is focused");
         }},
        {"the only block, then a block drawn over the one kept out of sight",
         [&] (Sounding& s)
         {
             inAMessage ([&] { s.xy().deleteBlock (2, false); });
             inAMessage ([&] { s.xy().deleteBlock (1, false); });
             s.clickBlock (0);
             s.hold (30);
             s.play();
             ASSERT_FALSE (s.litKeys().empty()) << "A lights its note";
             s.pressDelete();
             s.play();
             ASSERT_TRUE (s.editor().noPatternSelected);
             expectLitOnly (s, {}, "in the MIDI-through state");
             drawBlockByHand (s.xy(), 90, 100);
             s.play();
             expectLitOnly (s, {}, "after a drawing");
             s.pressUndo();
             s.pressUndo();
             s.play();
             expectLitOnly (s, {}, "after the drawing and the deletion are undone");
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Sounding sounding;
        c.run (sounding);
    }
}

// Without a block on the grid ("No Pattern - MIDI Through") the MIDI I/O view lists no pattern, so nothing can change
// the block the processor keeps out of sight; Ctrl+Z brings the block back to the grid and its row back to the view.
TEST (ADeletedBlockOnScreen, HasNoMidiIoRowWhileTheGridIsEmptyAndGetsItBackByUndo)
{
    Sounding window;
    auto& xy = window.xy();
    inAMessage ([&] { xy.deleteBlock (2, false); });
    inAMessage ([&] { xy.deleteBlock (1, false); });
    const auto id = xy.blocks[0].id;
    inAMessage ([&] { xy.onSetPatternMidiOut (0, 5); });
    SyntheticMouse mouse (xy);
    const auto rowsShown = [&xy]
    {
        std::vector<juce::String> rows;
        for (const auto& row : xy.ioRows)
            if (row.blockIndex >= 0 || row.rowLabel->getText().isNotEmpty())
                rows.push_back (row.rowLabel->getText() + " out " + row.midiOutBox->getText());
        return rows;
    };

    window.clickBlock (0);
    window.pressDelete();
    ASSERT_TRUE (window.editor().noPatternSelected);
    mouse.click (xy.getIoButtonBounds().getCentre().toFloat());
    ASSERT_TRUE (xy.ioViewShown);
    window.shoot ("midi-io-in-midi-through");
    EXPECT_EQ (rowsShown(), std::vector<juce::String>{}) << "the grid shows no block";

    window.pressUndo();
    pumpMessages (5);
    window.shoot ("midi-io-after-undo");
    ASSERT_EQ (xy.getBlockIndexForId (id), 0);
    EXPECT_EQ (rowsShown(), std::vector<juce::String>{"A out 5"});
}

// Without a block on the grid the Global Matrix's source, destination and target lists offer no pattern: the block the
// processor keeps out of sight is not among them. A row whose source pattern was deleted reads that pattern again once
// Ctrl+Z brings it back, and the lists offer each pattern again as it comes back.
TEST (ADeletedBlockOnScreen, IsOfferedByNoGlobalMatrixListWhileTheGridIsEmptyAndARowReadsItAgainAfterUndo)
{
    Sounding window;
    auto& xy = window.xy();
    auto& lanes = xy.getGlobalMatrixLanes();
    SyntheticMouse mouse (xy);
    const auto openMatrix = [&]
    {
        if (!xy.modMatrixViewShown)
            mouse.click (xy.getMultiPatternButtonBounds().getCentre().toFloat());
        ASSERT_TRUE (xy.modMatrixViewShown);
    };
    // The items of a box that name a pattern: its notes or controller lanes, its MIDI In, or the pattern as target.
    const auto patternItems = [] (juce::ComboBox& box)
    {
        std::vector<juce::String> items;
        for (int i = 0; i < box.getNumItems(); ++i)
            if (const int id = box.getItemId (i); (id >= 10000 && id < 40000) || (id >= 1000 && id < 2000))
                items.push_back (box.getItemText (i));
        return items;
    };
    const std::vector<juce::String> none;

    // Rows 1 and 3 take A's and C's notes, chosen in their source lists; then C and B go, and A last.
    openMatrix();
    auto& first = lanes.lanes[0];
    ASSERT_EQ (patternItems (*first.sourceBox), (std::vector<juce::String>{"A", "B", "C"}));
    inAMessage ([&] { first.sourceBox->setSelectedId (10000, juce::sendNotificationSync); });
    inAMessage ([&] { lanes.lanes[2].sourceBox->setSelectedId (10002, juce::sendNotificationSync); });
    const auto a = xy.blocks[0].id;
    ASSERT_EQ (xy.globalMatrixRows[0].sourceBlockId, a);
    inAMessage ([&] { xy.deleteBlock (2, true); });
    inAMessage ([&] { xy.deleteBlock (1, true); });
    inAMessage ([&] { xy.selectBlock (0); });
    window.pressDelete();
    ASSERT_TRUE (window.editor().noPatternSelected);
    ASSERT_EQ (window.processor().blocks.size(), 1u) << "A stays in the processor, out of sight";

    openMatrix();
    window.shoot ("global-matrix-in-midi-through");
    for (int lane = 1; lane < (int) lanes.lanes.size(); ++lane)
    {
        if (lane == 2)
            continue;
        auto& controls = lanes.lanes[(size_t) lane];
        EXPECT_EQ (patternItems (*controls.sourceBox), none) << "lane " << lane + 1;
        EXPECT_EQ (patternItems (*controls.destinationBox), none) << "lane " << lane + 1;
        EXPECT_EQ (patternItems (*controls.targetBox), none) << "lane " << lane + 1;
    }
    EXPECT_EQ (first.sourceBox->getText(), "Missing Pattern Note");
    EXPECT_EQ (lanes.lanes[2].sourceBox->getText(), "Missing Pattern Note");
    EXPECT_EQ (xy.globalMatrixRows[0].sourceBlockId, a) << "the row keeps its pattern";

    window.pressUndo();
    pumpMessages (5);
    openMatrix();
    window.shoot ("global-matrix-after-undo");
    ASSERT_EQ (xy.getBlockIndexForId (a), 0);
    EXPECT_EQ (first.sourceBox->getSelectedId(), 10000);
    EXPECT_EQ (first.sourceBox->getText(), "A");
    EXPECT_EQ (patternItems (*lanes.lanes[1].sourceBox), (std::vector<juce::String>{"A"}));
    const auto& played = window.processor().globalModMatrixRows[0];
    EXPECT_EQ (played.sourceId, 10000);
    EXPECT_EQ (played.sourceBlockId, a);

    window.pressUndo();
    window.pressUndo();
    pumpMessages (5);
    openMatrix();
    EXPECT_EQ (patternItems (*lanes.lanes[1].sourceBox), (std::vector<juce::String>{"A", "B", "C"}));
    EXPECT_EQ (first.sourceBox->getText(), "A");
    EXPECT_EQ (lanes.lanes[2].sourceBox->getText(), "C") << "the row reads C as soon as C is back";
}
