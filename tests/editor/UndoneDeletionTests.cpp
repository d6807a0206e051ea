#include "editor/FileActionsRig.h"

#include "persistence/PresetSerializer.h"
#include "stepfx/MidiRoutingItems.h"
#include "support/HeldKeyNotes.h"
#include "support/gui/InAMessage.h"
#include "support/gui/OpenMenus.h"
#include "support/gui/Screenshots.h"
#include "support/gui/XYLoaderGestures.h"
#include "xyloader/MadrigalEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace velmo::test;

// Deleting pattern blocks in the XY Loader and undoing it, in any order with drawing in between, brings every
// deleted block back as the host would have saved it before the deletion, and playing: its pattern, steps, play mode,
// MIDI In and Out, comment and pattern file, with nothing read from disk over it.

namespace
{
constexpr int kOutChannel = 5;
constexpr int kTrigRefresh = 2;
constexpr int kTrigRefreshMenuIndex = 2;

// What the musician made of a block, as the host's saved state holds it.
struct SavedBlock
{
    bool found = false;
    juce::String name;
    int noteMin = 0;
    int noteMax = 0;
    int midiIn = 0;
    int midiOut = 0;
    int playMode = 0;
    std::vector<int> intervals;
    std::vector<int> stepVelocities;
    juce::String comment;
    juce::String patchFile;

    bool operator== (const SavedBlock&) const = default;
};

std::ostream& operator<< (std::ostream& out, const SavedBlock& block)
{
    out << (block.found ? "" : "(missing) ") << block.name << " " << block.noteMin << ".." << block.noteMax << " in "
        << block.midiIn << " out " << block.midiOut << " mode " << block.playMode << " intervals";
    for (const int interval : block.intervals)
        out << " " << interval;
    out << " velocities";
    for (const int velocity : block.stepVelocities)
        out << " " << velocity;
    return out << " comment \"" << block.comment << "\" file \"" << block.patchFile << "\"";
}

class UndoneDeletion : public ::testing::Test
{
public:
    VelmoAudioProcessorEditor& editor() { return files.editor(); }
    VelmoAudioProcessor& processor() { return files.processor(); }
    XYLoader& xy() { return editor().xyLoader; }

    std::uint64_t idAt (int xyIndex) { return xy().blocks[(size_t) xyIndex].id; }

    // The block a musician has worked on: MIDI Out 5, Trig Refresh, three interval rows, step velocities 80 and 88
    // and a comment, written into the model and shown by the pages as selecting it shows them.
    void shapeBlock (std::uint64_t id, int firstInterval, int outChannel = kOutChannel)
    {
        inAMessage ([&] { xy().selectBlock (xy().getBlockIndexForId (id)); });
        const int index = processor().blockIndexForId (id);
        ASSERT_GE (index, 0);
        inAMessage ([&] { xy().onSetPatternMidiOut (index, outChannel); });
        inAMessage (
            [&]
            {
                const VelmoAudioProcessor::ScopedModelEdit edit (processor());
                auto& state = processor().blocks[(size_t) index]->state;
                state.intervalPattern.rows.resize (3);
                for (int row = 0; row < 3; ++row)
                    state.intervalPattern.rows[(size_t) row].semitones = firstInterval + row;
                processor().blocks[(size_t) index]->markChanged();
            });
        inAMessage ([&] { processor().setBlockUserComment (index, "comment " + juce::String (firstInterval)); });
        inAMessage ([&] { editor().focusBlock (index, true); });
        inAMessage (
            [&]
            {
                // As a step edit writes its row: the bank holds rows once they are written.
                const VelmoAudioProcessor::ScopedModelEdit edit (processor());
                auto& entries = processor().blocks[(size_t) index]->state.stepFx.banks[0].patternEntries;
                if (entries.size() < 2)
                    entries.resize (2);
                entries.write()[0].velocity = 80;
                entries.write()[1].velocity = 88;
                processor().blocks[(size_t) index]->markChanged();
            });
        inAMessage ([&] { editor().focusBlock (index, true); });
        inAMessage ([&] { editor().sequenceControls.setSustainModeIndex (kTrigRefreshMenuIndex); });
    }

    // What the host's saved state holds.
    DeviceState savedState() { return files.savedState(); }

    // The block as the host's saved state holds it.
    SavedBlock saved (std::uint64_t id)
    {
        const auto state = savedState();
        SavedBlock block;
        for (const auto& pattern : state.blocks)
        {
            if (pattern.blockId != id)
                continue;
            block.found = true;
            block.name = pattern.name;
            block.noteMin = pattern.noteMin;
            block.noteMax = pattern.noteMax;
            block.midiIn = pattern.stepFx.midiInChannel;
            block.midiOut = pattern.stepFx.midiOutChannel;
            block.playMode = pattern.sequenceSettings.sustainState;
            for (const auto& row : pattern.intervalPattern.rows)
                block.intervals.push_back (row.semitones);
            for (const auto& entry : pattern.stepFx.banks[0].patternEntries)
                block.stepVelocities.push_back (entry.velocity);
            block.comment = pattern.userComment;
            block.patchFile = pattern.patchFile;
        }
        return block;
    }

    // A host key inside the block's range: the block's first notes come out on its MIDI Out channel, and those of the
    // blocks that listen to it on theirs.
    std::vector<int> notesPlayedFor (int key, int outChannel = kOutChannel, int inChannel = 1)
    {
        return notesPlayedByChannel (key, inChannel)[outChannel];
    }

    // The same for every MIDI Out channel at once, from one key held.
    std::map<int, std::vector<int>> notesPlayedByChannel (int key, int inChannel = 1)
    {
        return velmo::test::notesPlayedByChannel (files.rig.host, key, inChannel);
    }

    // The StepFX page's MIDI In box of the focused block, as a musician reads it and picks from it.
    juce::String midiInShown() { return editor().stepEffects.getMidiInCombo().getText(); }
    void chooseMidiIn (int itemId)
    {
        auto& box = editor().stepEffects.getMidiInCombo();
        ASSERT_GE (box.indexOfItemId (itemId), 0) << "the box offers item " << itemId;
        inAMessage ([&] { box.setSelectedId (itemId, juce::sendNotificationSync); });
    }
    void clickBlock (std::uint64_t id)
    {
        inAMessage ([&] { xy().selectBlock (xy().getBlockIndexForId (id)); });
    }

    void pressDelete()
    {
        inAMessage ([this] { xy().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); });
    }
    void pressUndo()
    {
        inAMessage ([this] { xy().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z')); });
    }

    // A right-click on the block's bar, or on its madrigal slot while the Madrigal view shows, and the item chosen from
    // the block menu that opens.
    void chooseFromMenu (std::uint64_t id, int item)
    {
        ASSERT_TRUE (chooseFromBlockMenu (xy(), id, item)) << "the block menu opened";
    }

    // The shown madrigal's slot that holds the block; empty when none does.
    juce::Rectangle<int> slotOf (std::uint64_t id) { return madrigalSlotOf (xy(), id); }

    // The member's MIDI In box in its slot of the shown madrigal: what it reads, and an item picked by its text.
    juce::ComboBox* memberInBox (std::uint64_t id)
    {
        for (auto& pair : xy().patternBubbleIo)
            if (pair.blockId == id && pair.midiInBox != nullptr && pair.midiInBox->isVisible())
                return pair.midiInBox.get();
        return nullptr;
    }
    juce::String memberInShown (std::uint64_t id)
    {
        const auto* box = memberInBox (id);
        return box != nullptr ? box->getText() : "(no box)";
    }
    void chooseMemberIn (std::uint64_t id, const juce::String& text)
    {
        auto* box = memberInBox (id);
        ASSERT_NE (box, nullptr) << "the member's slot shows its MIDI In box";
        for (int item = 0; item < box->getNumItems(); ++item)
            if (box->getItemText (item) == text)
                return inAMessage ([&] { box->setSelectedId (box->getItemId (item), juce::sendNotificationSync); });
        FAIL() << "the box offers \"" << text << "\"";
    }

    // A click on the box opens its list, and the item of that text is clicked there, as a musician picks it.
    void pickFromTheList (juce::Component& window, juce::ComboBox& box, const juce::String& text)
    {
        ASSERT_TRUE (box.isShowing());
        juce::Desktop::setMousePosition ({0, 0});
        clickOnScreen (window, box.getScreenBounds().getCentre());
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuWindow() != nullptr; })) << "the list opens";
        auto* item = menuItem (*openMenuWindow(), text);
        ASSERT_NE (item, nullptr) << "the list offers \"" << text << "\"";
        EXPECT_TRUE (chooseMenuItem (*openMenuWindow(), *item));
        EXPECT_TRUE (pumpMessagesUntil ([] { return openMenuWindow() == nullptr; })) << "the list closes";
        pumpMessages (20);
    }

    // The block's own input as the processor plays it: (code, source block index).
    std::pair<int, int> inputOf (std::uint64_t id)
    {
        const auto& stepFx = processor().blocks[(size_t) processor().blockIndexForId (id)]->state.stepFx;
        return {stepFx.midiInChannel, stepFx.internalMidiSourceBlock};
    }

    FileActionsRig files;
};

struct GestureCase
{
    const char* what;
    int blocks; // shaped blocks before the gestures: 1 or 2
    std::function<void (UndoneDeletion&)> gestures;
};
} // namespace

TEST_F (UndoneDeletion, EveryDeletedBlockComesBackAsSavedAndPlaying)
{
    const auto draw = [] (UndoneDeletion& t) { drawBlockByHand (t.xy(), 90, 100); };
    const auto deleteBlock = [] (UndoneDeletion& t, int xyIndex)
    {
        inAMessage ([&] { t.xy().selectBlock (xyIndex); });
        t.pressDelete();
    };
    const std::vector<GestureCase> cases{
        {"delete, undo", 2,
         [&] (UndoneDeletion& t)
         {
             deleteBlock (t, 1);
             t.pressUndo();
         }},
        {"only block: delete, draw, undo twice", 1,
         [&] (UndoneDeletion& t)
         {
             deleteBlock (t, 0);
             draw (t);
             t.pressUndo();
             t.pressUndo();
         }},
        {"grid emptied from two: delete B, delete A, draw, undo three times", 2,
         [&] (UndoneDeletion& t)
         {
             deleteBlock (t, 1);
             deleteBlock (t, 0);
             draw (t);
             t.pressUndo();
             t.pressUndo();
             t.pressUndo();
         }},
        {"grid emptied, undo, delete again, draw, undo twice", 1,
         [&] (UndoneDeletion& t)
         {
             deleteBlock (t, 0);
             t.pressUndo();
             deleteBlock (t, 0);
             draw (t);
             t.pressUndo();
             t.pressUndo();
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        files.loadThreeBlocks();
        // Two blocks over the lower keys, as many as the case shapes; the third goes.
        inAMessage ([&] { xy().selectBlock (2); });
        inAMessage ([&] { xy().deleteBlock (2, false); });
        if (c.blocks == 1)
            inAMessage ([&] { xy().deleteBlock (1, false); });
        std::vector<std::uint64_t> ids;
        std::vector<SavedBlock> before;
        for (int index = 0; index < c.blocks; ++index)
        {
            ids.push_back (idAt (index));
            shapeBlock (ids.back(), 2 + index);
            before.push_back (saved (ids.back()));
            ASSERT_TRUE (before.back().found);
            ASSERT_EQ (before.back().playMode, kTrigRefresh);
        }

        c.gestures (*this);

        ASSERT_EQ (xy().blocks.size(), (size_t) c.blocks);
        for (int index = 0; index < c.blocks; ++index)
        {
            EXPECT_EQ (saved (ids[(size_t) index]), before[(size_t) index]) << "block " << index;
            EXPECT_EQ (processor().blockIndexForId (ids[(size_t) index]), index);
        }
        EXPECT_FALSE (editor().noPatternSelected);
        EXPECT_EQ (editor().userComments.getCommentText(), before[(size_t) c.blocks - 1].comment)
            << "the pages show the block brought back last";
        const auto played = notesPlayedFor (30);
        ASSERT_FALSE (played.empty()) << "block 0 plays its pattern for a held key";
        EXPECT_EQ (played.front(), 30);
    }
}

// A block linked to a pattern file and edited since is brought back with its edits: the file is not read over it.
TEST_F (UndoneDeletion, ABlockWithAPatternFileComesBackWithItsEditsNotTheFile)
{
    for (const bool savedFromTheBlock : {true, false})
    {
        SCOPED_TRACE (savedFromTheBlock ? "file saved from the block" : "file loaded into the block");
        files.loadThreeBlocks();
        inAMessage ([&] { xy().selectBlock (1); });
        const auto file = files.patterns.getChildFile (savedFromTheBlock ? "Saved.vlm" : "Loaded.vlm");
        if (savedFromTheBlock)
        {
            files.answer = file;
            inAMessage ([&] { editor().savePatternToFile(); });
        }
        else
        {
            writePatternFile (file, makePatternTree ("Loaded"));
            inAMessage ([&] { editor().loadPatternFromFile (file); });
        }
        ASSERT_EQ (xy().blocks[1].patternFile, file);
        const auto id = idAt (1);
        shapeBlock (id, 9);
        const auto before = saved (id);
        ASSERT_EQ (before.patchFile, file.getFullPathName());

        inAMessage ([&] { xy().selectBlock (1); });
        pressDelete();
        pressUndo();

        EXPECT_EQ (saved (id), before);
        EXPECT_EQ (xy().blocks[1].patternFile, file) << "still linked";
        EXPECT_EQ (editor().userComments.getCommentText(), "comment 9");
        EXPECT_EQ (onlyAlert(), "");
    }
}

// A madrigal made from a zone of two blocks: A over 21..60 on its own In 5 and Out 7, B over 40..80 listening to A:
// the madrigal takes channel 5 and sends on 7, B plays A's notes rather than the shared input, and A sends nothing.
namespace
{
void makeMadrigalOfAAndB (UndoneDeletion& t)
{
    t.files.loadThreeBlocks();
    const auto a = t.idAt (0), b = t.idAt (1);
    t.shapeBlock (a, 2, 7);
    t.shapeBlock (b, 4, 8);
    t.xy().blocks[0].highNote = 60;
    t.xy().blocks[1].lowNote = 40;
    t.xy().assignLanes();
    t.xy().rebuildMultiPatternRegions();
    inAMessage ([&] { t.xy().onStateChanged(); });
    t.clickBlock (a);
    t.chooseMidiIn (100 + 5);
    t.clickBlock (b);
    t.chooseMidiIn (stepfx::kMemberInItemBase + 0);
    ASSERT_EQ (t.midiInShown(), "In: A");
    ASSERT_FALSE (t.xy().multiPatternRegions.empty());

    inAMessage ([&] { t.xy().extrapolateZoneToMadrigal (0); });
    ASSERT_EQ (t.xy().madrigals.size(), 1u);
    const auto& madrigal = t.xy().madrigals[0];
    ASSERT_EQ (madrigal.memberBlockIds, (std::vector{a, b}));
    ASSERT_EQ (madrigal.membersNotReceivingInput, std::vector{b});
    ASSERT_EQ (madrigal.midiInChannel, 5);
    ASSERT_EQ (madrigal.midiOutChannel, 7);
    // A sends nothing of its own: what the madrigal sends is B's, which B plays only from A's notes.
    ASSERT_TRUE (
        inAMessage ([&] { return t.xy().setMadrigalMemberMidiOutRoute (t.xy().getBlockIndexForId (a), false); }));
    ASSERT_EQ (t.xy().madrigals[0].membersNotUsingOutput, std::vector{a});
}
} // namespace

// A member deleted from its madrigal, by its slot's "Delete Pattern" or by the Delete key on the grid, comes back by
// Ctrl+Z into its madrigal and its slot, with its member settings and the link between it and its fellow member that
// the deletion switched off; the madrigal plays as before. Also two members deleted and brought back in turn.
TEST_F (UndoneDeletion, AMadrigalMemberComesBackIntoItsSlotAndTheMadrigalPlaysAsBefore)
{
    struct MemberCase
    {
        const char* what;
        std::vector<int> deleted; // 0 A, 1 B, in the order deleted
        bool byDeleteKey;
    };
    const MemberCase cases[] = {
        {"A by its slot's menu", {0}, false},
        {"B by its slot's menu", {1}, false},
        {"A by the Delete key", {0}, true},
        {"B by the Delete key", {1}, true},
        {"A, then B, by their slots' menus", {0, 1}, false},
        {"B, then A, by the Delete key", {1, 0}, true},
    };
    constexpr int kDeleteItem = 5, kMadrigalIn = 5, kMadrigalOut = 7, kKey = 45;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NO_FATAL_FAILURE (makeMadrigalOfAAndB (*this));
        const std::uint64_t ids[] = {idAt (0), idAt (1)};
        const auto before = xy().madrigals[0];
        const auto linkOfB = [this, &ids]
        {
            const auto& stepFx = processor().blocks[(size_t) processor().blockIndexForId (ids[1])]->state.stepFx;
            return std::pair{stepFx.midiInChannel, stepFx.internalMidiSourceBlock};
        };
        const std::pair listensToA{1000, processor().blockIndexForId (ids[0])};
        ASSERT_EQ (linkOfB(), listensToA);
        ASSERT_FALSE (notesPlayedFor (kKey, kMadrigalOut, kMadrigalIn).empty()) << "B plays A's notes";

        for (const int member : c.deleted)
        {
            xy().showMadrigalView (0);
            if (c.byDeleteKey)
            {
                SyntheticMouse (xy()).click (
                    MadrigalEdits::slotParts (slotOf (ids[member])).name.getCentre().toFloat());
                ASSERT_EQ (xy().selectedBlockIndex, xy().getBlockIndexForId (ids[member])) << "its slot selects it";
                SyntheticMouse (xy()).click (xy().getSelectButtonBounds().getCentre().toFloat());
                ASSERT_FALSE (xy().madrigalViewShown) << "the grid shows";
                pressDelete();
            }
            else
            {
                chooseFromMenu (ids[member], kDeleteItem);
            }
            ASSERT_LT (xy().getBlockIndexForId (ids[member]), 0);
        }
        for (size_t undo = 0; undo < c.deleted.size(); ++undo)
            pressUndo();

        ASSERT_EQ (xy().madrigals.size(), 1u);
        const auto& after = xy().madrigals[0];
        EXPECT_EQ (after.memberBlockIds, before.memberBlockIds) << "each member in its slot";
        EXPECT_EQ (after.membersNotReceivingInput, before.membersNotReceivingInput);
        EXPECT_EQ (after.membersNotUsingOutput, before.membersNotUsingOutput);
        EXPECT_EQ (after.toggleMemberIndex, before.toggleMemberIndex);
        {
            const ProcessorLock::ScopedLockType lock (processor().processorLock);
            ASSERT_EQ (processor().madrigals.size(), 1u);
            EXPECT_EQ (processor().madrigals[0].memberBlockIds, before.memberBlockIds);
            EXPECT_EQ (processor().madrigals[0].membersNotReceivingInput, before.membersNotReceivingInput);
        }
        const std::pair listensToANow{1000, processor().blockIndexForId (ids[0])};
        EXPECT_EQ (linkOfB(), listensToANow) << "B plays A's notes again";
        EXPECT_EQ (saved (ids[0]).midiOut, 18) << "A sends nothing of its own";
        EXPECT_EQ (saved (ids[1]).midiOut, kMadrigalOut);
        // B takes no shared input: what the madrigal sends comes from A's notes.
        EXPECT_FALSE (notesPlayedFor (kKey, kMadrigalOut, kMadrigalIn).empty()) << "the madrigal plays as before";
        EXPECT_TRUE (notesPlayedFor (30, 7).empty()) << "no member plays for a key of its own";

        xy().showMadrigalView (0);
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ (xy().getMadrigalSlotAt (slotOf (ids[slot]).getCentre()), slot);
        saveScreenshot (xy(), juce::String ("undone-deletion/madrigal-member-") +
                                  juce::String (c.what).replaceCharacters (" ,'", "___") + ".png");
    }
}

// A member whose madrigal went while it was deleted comes back as an ordinary block with the MIDI In and Out it had
// before it joined, and plays for a key in its range.
TEST_F (UndoneDeletion, AMemberWhoseMadrigalWentComesBackWithItsOwnMidiInAndOut)
{
    ASSERT_NO_FATAL_FAILURE (makeMadrigalOfAAndB (*this));
    const auto id = idAt (0);
    xy().showMadrigalView (0);
    chooseFromMenu (id, 5);
    inAMessage ([&] { xy().deleteMadrigalAtIndex (0); });
    ASSERT_TRUE (xy().madrigals.empty());

    pressUndo();

    ASSERT_GE (xy().getBlockIndexForId (id), 0);
    EXPECT_TRUE (xy().madrigals.empty());
    const auto back = saved (id);
    EXPECT_EQ (back.midiIn, 5);
    EXPECT_EQ (back.midiOut, 7);
    const auto played = notesPlayedFor (30, 7, 5);
    ASSERT_FALSE (played.empty()) << "it plays on its own Out 7 for a key in its range";
    EXPECT_EQ (played.front(), 30);
}

// Both members deleted from their slots leave their madrigal empty. Filled again by "+ Add Pattern", it takes them back
// by Ctrl+Z into their slots before the new member, with their settings and B's link to A, and plays as before. Made
// into again from a zone, it is another madrigal: they come back to the grid with their own MIDI In and Out.
TEST_F (UndoneDeletion, MembersComeBackIntoTheirRefilledMadrigalUnlessAZoneRemadeIt)
{
    constexpr int kDeleteItem = 5, kExtrapolateItem = 1000, kMadrigalIn = 5, kMadrigalOut = 7, kOutOfB = 8;
    constexpr int kKeyOfA = 30, kKey = 45;

    for (const bool byZone : {false, true})
    {
        SCOPED_TRACE (byZone ? "a zone made into the emptied madrigal" : "+ Add Pattern in the emptied madrigal");
        ASSERT_NO_FATAL_FAILURE (makeMadrigalOfAAndB (*this));
        const auto a = idAt (0), b = idAt (1);
        const auto before = xy().madrigals[0];
        if (byZone)
            drawBlockByHand (xy(), 90, 100); // over C, which lies over 81..108: a zone
        xy().showMadrigalView (0);
        chooseFromMenu (b, kDeleteItem);
        chooseFromMenu (a, kDeleteItem);
        ASSERT_TRUE (xy().madrigals[0].memberBlockIds.empty());

        if (byZone)
        {
            ASSERT_EQ (xy().multiPatternRegions.size(), 1u);
            xy().menuPresenter = [] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> done)
            { done (kExtrapolateItem); };
            inAMessage ([this] { xy().multiPatternTabs[0]->onClick(); });
            xy().menuPresenter = nullptr;
        }
        else
        {
            SyntheticMouse (xy()).click (xy().getMadrigalPatternSlotBounds (0).getCentre().toFloat());
        }
        const auto joined = xy().madrigals[0].memberBlockIds;
        ASSERT_EQ (joined.size(), byZone ? 2u : 1u);
        ASSERT_EQ (xy().madrigals[0].madrigalId, before.madrigalId) << "the same madrigal";

        pressUndo();
        pressUndo();

        ASSERT_GE (xy().getBlockIndexForId (a), 0);
        ASSERT_GE (xy().getBlockIndexForId (b), 0);
        ASSERT_EQ (xy().madrigals.size(), 1u);
        const auto& after = xy().madrigals[0];
        const std::pair listensToA{1000, processor().blockIndexForId (a)};
        EXPECT_EQ (inputOf (b), listensToA) << "B plays A's notes again";
        if (byZone)
        {
            EXPECT_EQ (after.memberBlockIds, joined) << "only the zone's blocks";
            EXPECT_EQ (saved (a).midiIn, kMadrigalIn);
            EXPECT_EQ (saved (a).midiOut, kMadrigalOut);
            EXPECT_EQ (saved (b).midiOut, kOutOfB);
            EXPECT_FALSE (notesPlayedFor (kKeyOfA, kMadrigalOut, kMadrigalIn).empty()) << "A plays on its own Out";
            EXPECT_FALSE (notesPlayedFor (kKeyOfA, kOutOfB, kMadrigalIn).empty()) << "B plays A's notes on its own";
            continue;
        }
        EXPECT_EQ (after.memberBlockIds, (std::vector{a, b, joined[0]})) << "each member in its slot";
        EXPECT_EQ (after.membersNotReceivingInput, before.membersNotReceivingInput);
        EXPECT_EQ (after.membersNotUsingOutput, before.membersNotUsingOutput);
        {
            const ProcessorLock::ScopedLockType lock (processor().processorLock);
            ASSERT_EQ (processor().madrigals.size(), 1u);
            EXPECT_EQ (processor().madrigals[0].memberBlockIds, after.memberBlockIds);
        }
        xy().showMadrigalView (0);
        EXPECT_EQ (memberInShown (b), "Pattern 1");
        EXPECT_EQ (saved (a).midiOut, 18) << "A sends nothing of its own";
        EXPECT_FALSE (notesPlayedFor (kKey, kMadrigalOut, kMadrigalIn).empty()) << "the madrigal plays as before";
        EXPECT_TRUE (notesPlayedFor (kKeyOfA, kMadrigalOut).empty()) << "no member plays for a key of its own";
        saveScreenshot (xy(), "undone-deletion/members-back-in-the-refilled-madrigal.png");
    }
}

// With A deleted from its madrigal {A, B, N}, B's input reads "Madrigal". Whatever the musician then picks for B,
// even "Madrigal" again, stands after Ctrl+Z brings A back; only B left alone plays A's notes again. The madrigal
// toggles A, so B sounds only what it hears from A. "Madrigal" picked again from the list that shows it, in B's slot
// or on the StepFX page, is a choice as much as one picked after another item.
TEST_F (UndoneDeletion, AFellowsInputChosenWhileAMemberWasDeletedStandsAfterTheUndo)
{
    enum class PickedIn
    {
        slotBox,
        slotList,
        stepFxList
    };
    struct ChoiceCase
    {
        const char* what;
        std::vector<juce::String> picked; // from B's In box while A is away
        PickedIn where;
        juce::String shownAfter;
        bool playsA;
    };
    const ChoiceCase cases[] = {
        {"left alone", {}, PickedIn::slotBox, "Madrigal + Pattern 1", true},
        {"re-routed to another fellow", {"Pattern 2"}, PickedIn::slotBox, "Pattern 3", false},
        {"re-picked Madrigal", {"Pattern 2", "Madrigal"}, PickedIn::slotBox, "Madrigal", false},
        {"the shown Madrigal picked again from the slot's list", {"Madrigal"}, PickedIn::slotList, "Madrigal", false},
        {"the shown Madrigal picked again from the StepFX page's list",
         {"In: Madrigal"},
         PickedIn::stepFxList,
         "Madrigal",
         false},
    };
    constexpr int kDeleteItem = 5, kToggleItem = 2, kMadrigalIn = 5, kMadrigalOut = 7, kKey = 45;
    OnScreen screen (editor(), editor().getWidth(), editor().getHeight());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NO_FATAL_FAILURE (makeMadrigalOfAAndB (*this));
        const auto a = idAt (0), b = idAt (1);
        xy().showMadrigalView (0);
        SyntheticMouse (xy()).click (xy().getMadrigalPatternSlotBounds (2).getCentre().toFloat());
        inAMessage ([&] { xy().madrigalControls.modeBox->setSelectedId (kToggleItem, juce::sendNotificationSync); });
        chooseMemberIn (b, "Madrigal + Pattern 1");
        ASSERT_EQ (xy().madrigals[0].memberBlockIds.size(), 3u);
        ASSERT_EQ (xy().madrigals[0].toggleMemberIndex, 0);
        ASSERT_FALSE (notesPlayedFor (kKey, kMadrigalOut, kMadrigalIn).empty()) << "B plays A's notes";

        chooseFromMenu (a, kDeleteItem);
        xy().showMadrigalView (0);
        ASSERT_EQ (memberInShown (b), "Madrigal");
        if (c.where == PickedIn::stepFxList)
            SyntheticMouse (xy()).click (MadrigalEdits::slotParts (slotOf (b)).name.getCentre().toFloat());
        for (const auto& text : c.picked)
        {
            if (c.where == PickedIn::slotBox)
                chooseMemberIn (b, text);
            else
                pickFromTheList (
                    screen.window(),
                    c.where == PickedIn::slotList ? *memberInBox (b) : editor().stepEffects.getMidiInCombo(), text);
        }
        pressUndo();

        ASSERT_GE (xy().getBlockIndexForId (a), 0);
        ASSERT_EQ (xy().madrigals[0].memberBlockIds.front(), a) << "A is back in slot 1";
        ASSERT_EQ (xy().madrigals[0].toggleMemberIndex, 0);
        xy().showMadrigalView (0);
        EXPECT_EQ (memberInShown (b), c.shownAfter);
        const std::pair listensToA{1000, processor().blockIndexForId (a)};
        EXPECT_EQ (inputOf (b) == listensToA, c.playsA);
        EXPECT_EQ (notesPlayedFor (kKey, kMadrigalOut, kMadrigalIn).empty(), !c.playsA);
    }
}

namespace
{
// A click on the shown madrigal's shared MIDI In box opens its list: the patterns it offers (between the channels and
// the pools), in order and joined by ", ", after the item of that text was taken from it (none when the text is empty
// or not offered).
juce::String patternsOfferedAsMadrigalIn (XYLoader& xy, juce::Component& window, const juce::String& pick)
{
    auto& box = *xy.madrigalControls.inputBox;
    if (!box.isShowing())
    {
        ADD_FAILURE() << "the shared MIDI In box shows";
        return {};
    }
    clickOnScreen (window, box.getScreenBounds().getCentre());
    if (!pumpMessagesUntil ([] { return openMenuWindow() != nullptr; }))
    {
        ADD_FAILURE() << "the list opens";
        return {};
    }
    auto& menu = *openMenuWindow();
    const auto items = menuItemTexts (menu);
    if (auto* item = pick.isEmpty() ? nullptr : menuItem (menu, pick); item != nullptr)
    {
        EXPECT_TRUE (chooseMenuItem (menu, *item)) << pick << " is reached";
    }
    else
    {
        juce::PopupMenu::dismissAllActiveMenus();
    }
    EXPECT_TRUE (pumpMessagesUntil ([] { return openMenuWindow() == nullptr; })) << "the list closes";
    pumpMessages (20);

    const int first = items.indexOf ("MIDI Ch 16") + 1;
    const int end = items.indexOf ("Pool 1");
    juce::StringArray patterns;
    for (int i = first; first > 0 && i < end; ++i)
        patterns.add (items[i]);
    return patterns.joinIntoString (", ");
}

// The first madrigal's shared input as the processor plays it: (code, source block id).
std::pair<int, std::uint64_t> madrigalInputPlayed (VelmoAudioProcessor& processor)
{
    const ProcessorLock::ScopedLockType lock (processor.processorLock);
    if (processor.madrigals.empty())
        return {};
    return {processor.madrigals[0].midiInChannel, processor.madrigals[0].internalSourceBlockId};
}
} // namespace

// Madrigal {A, B} with C on the grid after them. B deleted from its slot's menu leaves C alone on the shared MIDI In
// list, and C picked there is what the madrigal hears. With the madrigal filled to four meanwhile, Ctrl+Z brings B
// back to the grid ahead of C: the list offers both, a pick names its own block, and A's list of fellows names the
// members where they now sit.
TEST_F (UndoneDeletion, TheMadrigalsInputListOffersTheBlocksThereAreAfterADeletionAndItsUndo)
{
    constexpr int kDeleteItem = 5;
    OnScreen screen (editor(), editor().getWidth(), editor().getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    ASSERT_NO_FATAL_FAILURE (makeMadrigalOfAAndB (*this));
    const auto a = idAt (0), b = idAt (1), c = idAt (2);
    SyntheticMouse (xy()).click (xy().getMadrigalTabBounds (0).getCentre().toFloat());
    ASSERT_TRUE (xy().madrigalViewShown);

    chooseFromMenu (b, kDeleteItem);
    ASSERT_LT (xy().getBlockIndexForId (b), 0);
    EXPECT_EQ (patternsOfferedAsMadrigalIn (xy(), screen.window(), "C"), "C");
    EXPECT_EQ (madrigalInputPlayed (processor()), std::pair (1000, c));

    for (int slot = 1; slot < MadrigalState::kMaxMembers; ++slot)
        SyntheticMouse (xy()).click (xy().getMadrigalPatternSlotBounds (slot).getCentre().toFloat());
    const auto members = xy().madrigals[0].memberBlockIds;
    ASSERT_EQ (members.size(), 4u) << "no room left for B";
    pressUndo(); // the key press alone: the view stays (Ctrl held by hand would also bring back the grid)

    ASSERT_EQ (xy().getBlockIndexForId (b), 1) << "B is back on the grid, ahead of C";
    ASSERT_EQ (xy().getMadrigalIndexForBlockId (b), -1);
    EXPECT_EQ (xy().madrigalControls.inputBox->getText(), "C");
    EXPECT_EQ (patternsOfferedAsMadrigalIn (xy(), screen.window(), "B"), "B, C");
    EXPECT_EQ (madrigalInputPlayed (processor()), std::pair (1000, b));
    EXPECT_EQ (xy().madrigalControls.inputBox->getText(), "B");
    chooseMemberIn (a, "Pattern 2");
    EXPECT_EQ (inputOf (a), std::pair (1000, processor().blockIndexForId (members[1])));
}

// The Delete key in the Madrigal view deletes the selected block, a member or, as here, a grid block selected before
// the madrigal's tab was clicked: it leaves that madrigal's shared MIDI In list at once, and Ctrl+Z puts it back.
TEST_F (UndoneDeletion, AGridBlockDeletedWhileAMadrigalShowsLeavesItsInputListUntilTheUndo)
{
    OnScreen screen (editor(), editor().getWidth(), editor().getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    ASSERT_NO_FATAL_FAILURE (makeMadrigalOfAAndB (*this));
    const auto c = idAt (2);
    SyntheticMouse (xy()).click (xy().getSelectButtonBounds().getCentre().toFloat());
    SyntheticMouse (xy()).click (xy().blockToRect (xy().blocks[2]).getCentre());
    ASSERT_EQ (xy().selectedBlockIndex, 2);
    SyntheticMouse (xy()).click (xy().getMadrigalTabBounds (0).getCentre().toFloat());
    ASSERT_TRUE (xy().madrigalViewShown);

    pressDelete();
    ASSERT_LT (xy().getBlockIndexForId (c), 0);
    EXPECT_EQ (patternsOfferedAsMadrigalIn (xy(), screen.window(), {}), "");

    pressUndo();
    ASSERT_EQ (xy().getBlockIndexForId (c), 2);
    EXPECT_EQ (patternsOfferedAsMadrigalIn (xy(), screen.window(), "C"), "C");
    EXPECT_EQ (madrigalInputPlayed (processor()), std::pair (1000, c));
}

// With no pattern selected the block the processor keeps out of sight plays nothing for a key, and the comments pane
// shows no pattern's comment and takes no typing. The undo brings both back.
TEST_F (UndoneDeletion, WhileNoPatternIsSelectedTheDeletedBlockIsNeitherHeardNorShown)
{
    files.loadThreeBlocks();
    shapeBlock (idAt (0), 2);
    for (int index = 2; index > 0; --index)
        inAMessage ([&] { xy().deleteBlock (index, true); });
    ASSERT_EQ (editor().userComments.getCommentText(), "comment 2");

    inAMessage ([&] { xy().selectBlock (0); });
    pressDelete();

    EXPECT_TRUE (editor().noPatternSelected);
    EXPECT_TRUE (notesPlayedFor (30).empty()) << "no key plays the deleted block";
    EXPECT_EQ (editor().userComments.getCommentText(), "");
    EXPECT_TRUE (editor().userComments.getTextEditor().isReadOnly());

    pressUndo();
    EXPECT_EQ (editor().userComments.getCommentText(), "comment 2");
    EXPECT_FALSE (editor().userComments.getTextEditor().isReadOnly());
    const auto played = notesPlayedFor (30);
    ASSERT_FALSE (played.empty());
    EXPECT_EQ (played.front(), 30);
}

// A block that listens to another keeps listening however the two are deleted and brought back: the link of the
// listener waits for its source while the listener itself is deleted too. For the pattern's own input and for a
// bank's separate input, in both orders of deletion.
TEST_F (UndoneDeletion, ALinkBetweenTwoDeletedBlocksComesBackWithBoth)
{
    struct LinkCase
    {
        const char* what;
        bool bankInput;
        bool sourceDeletedFirst;
    };
    const LinkCase cases[] = {{"pattern input, source deleted first", false, true},
                              {"pattern input, listener deleted first", false, false},
                              {"bank input, source deleted first", true, true},
                              {"bank input, listener deleted first", true, false}};
    constexpr int kListenerOut = 6;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        files.loadThreeBlocks();
        const auto source = idAt (0);
        const auto listener = idAt (1);
        shapeBlock (source, 2);
        shapeBlock (listener, 4, kListenerOut);
        if (c.bankInput)
            inAMessage (
                [this]
                {
                    const VelmoAudioProcessor::ScopedModelEdit edit (processor());
                    processor().blocks[1]->state.stepFx.banks[0].separateMidiInput = true;
                    processor().blocks[1]->markChanged();
                });
        inAMessage ([this] { xy().onSetPatternMidiIn (1, 1000, 0); }); // the listener's In: pattern A
        const auto linkOfListener = [this, &c]
        {
            const auto& stepFx = processor().blocks[(size_t) processor().blockIndexForId (idAt (1))]->state.stepFx;
            return c.bankInput ? stepFx.banks[0].internalMidiSourceBlock : stepFx.internalMidiSourceBlock;
        };
        ASSERT_EQ (linkOfListener(), 0);
        ASSERT_FALSE (notesPlayedFor (30, kListenerOut).empty()) << "A's notes play B";

        for (const auto id : c.sourceDeletedFirst ? std::vector{source, listener} : std::vector{listener, source})
        {
            inAMessage ([&] { xy().selectBlock (xy().getBlockIndexForId (id)); });
            pressDelete();
        }
        pressUndo();
        pressUndo();

        ASSERT_EQ (processor().blockIndexForId (source), 0);
        ASSERT_EQ (processor().blockIndexForId (listener), 1);
        EXPECT_EQ (linkOfListener(), 0) << "B listens to A again";
        const auto played = notesPlayedFor (30, kListenerOut);
        EXPECT_FALSE (played.empty()) << "A's notes play B again";
    }
}

// An undo that cannot put its block back, for want of a free lane over its keys, changes nothing and keeps its
// record on top: later presses do not reach past it, and once there is room the block comes back as it was deleted.
TEST_F (UndoneDeletion, ARefusedUndoWaitsForRoomAndThenBringsItsBlockBack)
{
    files.loadThreeBlocks();
    // Four blocks over 60..64 fill the four lanes there; a fifth lies elsewhere.
    inAMessage ([this] { xy().deleteBlock (2, false); });
    inAMessage ([this] { xy().deleteBlock (1, false); });
    inAMessage (
        [this]
        {
            xy().blocks[0].highNote = 40;
            xy().assignLanes();
            xy().onStateChanged();
        });
    for (int lane = 0; lane < 4; ++lane)
        drawBlockByHand (xy(), 60, 64, std::max (lane, 1));
    ASSERT_EQ (xy().blocks.size(), 5u);
    const auto deleted = idAt (4);
    shapeBlock (deleted, 5, 12);
    const auto before = saved (deleted);
    const auto mover = idAt (0);
    std::vector<SavedBlock> others;
    for (int index = 1; index < 4; ++index)
        others.push_back (saved (idAt (index)));

    inAMessage ([this] { xy().selectBlock (4); });
    pressDelete();
    // The block over 21..40 moves into the freed lane.
    const auto moveMover = [this, mover] (int low, int high)
    {
        inAMessage (
            [&]
            {
                auto& block = xy().blocks[(size_t) xy().getBlockIndexForId (mover)];
                block.lowNote = low;
                block.highNote = high;
                xy().assignLanes();
                xy().onBlockRangeChanged (xy().getBlockIndexForId (mover), low, high);
                xy().onStateChanged();
            });
    };
    moveMover (60, 70);

    const auto arrangement = xy().blocks;
    pressUndo();
    pressUndo();
    EXPECT_EQ (xy().blocks.size(), arrangement.size()) << "nothing changes while there is no room";
    EXPECT_LT (xy().getBlockIndexForId (deleted), 0);
    EXPECT_TRUE (xy().blockIdsUndoCanRestore().contains (deleted)) << "its record stays";

    moveMover (21, 40);
    pressUndo();
    ASSERT_GE (xy().getBlockIndexForId (deleted), 0) << "once there is room, it comes back";
    EXPECT_EQ (saved (deleted), before);
    for (int index = 1; index < 4; ++index)
        EXPECT_EQ (saved (idAt (index)), others[(size_t) index - 1]) << "block " << index << " untouched";
    EXPECT_EQ (xy().blocks.size(), 5u);
}

// A link that waited for its deleted source never overrides an input the musician chose for the listener since: with
// the source back, the listener reads and plays the channel chosen, before it is focused and after, whether it stayed
// or was deleted and brought back meanwhile. For the pattern's own input and for a bank's separate input.
TEST_F (UndoneDeletion, AnInputChosenWhileItsSourceWasDeletedStandsWhenTheSourceComesBack)
{
    struct InputCase
    {
        const char* what;
        bool bankInput;
        bool listenerDeletedToo;
    };
    const InputCase cases[] = {{"pattern input, listener kept", false, false},
                               {"pattern input, listener deleted and brought back", false, true},
                               {"bank input, listener kept", true, false},
                               {"bank input, listener deleted and brought back", true, true}};
    constexpr int kSourceOut = 2;
    constexpr int kListenerOut = 7;
    constexpr int kChosenChannel = 5;
    constexpr int kSourceKey = 30;
    constexpr int kListenerKey = 60;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        files.loadThreeBlocks();
        const auto source = idAt (0);
        const auto listener = idAt (1);
        shapeBlock (source, 2, kSourceOut);
        shapeBlock (listener, 4, kListenerOut);
        if (c.bankInput)
            inAMessage (
                [this]
                {
                    const VelmoAudioProcessor::ScopedModelEdit edit (processor());
                    processor().blocks[1]->state.stepFx.banks[0].separateMidiInput = true;
                    processor().blocks[1]->markChanged();
                });
        const auto listenersInput = [this, &c, listener]
        {
            const auto& stepFx = processor().blocks[(size_t) processor().blockIndexForId (listener)]->state.stepFx;
            const auto& bank = stepFx.banks[0];
            return c.bankInput ? std::pair{bank.midiInOverrideChannel, bank.internalMidiSourceBlock}
                               : std::pair{stepFx.midiInChannel, stepFx.internalMidiSourceBlock};
        };

        clickBlock (listener);
        chooseMidiIn (stepfx::kMemberInItemBase + 0);
        ASSERT_EQ (midiInShown(), "In: A");
        ASSERT_FALSE (notesPlayedFor (kSourceKey, kListenerOut).empty()) << "A's notes play B";

        clickBlock (source);
        pressDelete();
        clickBlock (listener);
        ASSERT_EQ (midiInShown(), "In: Missing Pattern");
        chooseMidiIn (100 + kChosenChannel);
        ASSERT_EQ (midiInShown(), "In: 5");
        if (c.listenerDeletedToo)
        {
            pressDelete();
            pressUndo();
        }
        pressUndo();

        ASSERT_EQ (processor().blockIndexForId (source), 0);
        ASSERT_EQ (processor().blockIndexForId (listener), 1);
        const std::pair chosen{kChosenChannel, -1};
        EXPECT_EQ (listenersInput(), chosen) << "before B is focused";
        EXPECT_TRUE (notesPlayedFor (kSourceKey, kListenerOut).empty()) << "A's notes do not play B";

        clickBlock (source);
        clickBlock (listener);
        EXPECT_EQ (midiInShown(), "In: 5");
        EXPECT_EQ (listenersInput(), chosen) << "after B is focused";
        EXPECT_TRUE (notesPlayedFor (kSourceKey, kListenerOut).empty()) << "A's notes do not play B";
        EXPECT_FALSE (notesPlayedFor (kListenerKey, kListenerOut, kChosenChannel).empty()) << "channel 5 plays B";
        if (!c.bankInput)
            EXPECT_EQ (saved (listener).midiIn, kChosenChannel) << "the host saves the channel chosen";
    }
}

// A pattern copied while it listens to another, by its own input or by a bank's, and pasted after that pattern was
// deleted (alone, or with the copied pattern), waits for it as any listener of a deleted pattern does, and Ctrl+Z of
// the deletion brings the link back: it plays the source's notes, as the copied pattern does, and no other block's.
// Pasted onto the pattern it listens to, it listens to nothing, and the host's saved state names no source for it.
TEST_F (UndoneDeletion, APastedPatternListensToThePatternTheCopyListenedTo)
{
    struct PasteCase
    {
        const char* what;
        bool bankInput;
        std::vector<int> deletedBeforePaste; // 0 A, 1 B, in the order deleted
        int target;                          // 2 C, or 0 A itself
    };
    const PasteCase cases[] = {
        {"pattern input, nothing deleted", false, {}, 2},
        {"pattern input, A deleted", false, {0}, 2},
        {"pattern input, A and B deleted", false, {0, 1}, 2},
        {"bank input, nothing deleted", true, {}, 2},
        {"bank input, A deleted", true, {0}, 2},
        {"bank input, B and A deleted", true, {1, 0}, 2},
        {"pattern input, pasted onto A", false, {}, 0},
        {"bank input, pasted onto A", true, {}, 0},
    };
    constexpr int kSourceOut = 2, kCopiedOut = 6, kPastedOut = 7, kSourceKey = 30, kShift = 5;
    constexpr int kCopyItem = 1, kPasteItem = 2;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        files.loadThreeBlocks();
        const std::uint64_t ids[] = {idAt (0), idAt (1), idAt (2)};
        shapeBlock (ids[0], 2, kSourceOut);
        shapeBlock (ids[1], 4, kCopiedOut);
        if (c.bankInput)
            inAMessage (
                [this]
                {
                    const VelmoAudioProcessor::ScopedModelEdit edit (processor());
                    processor().blocks[1]->state.stepFx.banks[0].separateMidiInput = true;
                    processor().blocks[1]->markChanged();
                });
        clickBlock (ids[1]);
        chooseMidiIn (stepfx::kMemberInItemBase + 0);
        ASSERT_EQ (midiInShown(), "In: A");
        // B plays what it hears a fourth higher, so a pattern that plays B's notes rather than A's is heard apart.
        inAMessage ([&] { editor().sequenceControls.setMidiSemitoneShiftValue (kShift, true); });
        // The link of a block's input, and the one the host's saved state keeps for it.
        const auto linkOf = [this, &c] (std::uint64_t id)
        {
            const auto& stepFx = processor().blocks[(size_t) processor().blockIndexForId (id)]->state.stepFx;
            return c.bankInput ? stepFx.banks[0].internalMidiSourceBlock : stepFx.internalMidiSourceBlock;
        };
        const auto savedLinkOf = [this, &c] (std::uint64_t id)
        {
            for (const auto& pattern : savedState().blocks)
                if (pattern.blockId == id)
                    return c.bankInput ? pattern.stepFx.banks[0].internalMidiSourceBlock
                                       : pattern.internalMidiSourceBlock;
            return -2;
        };

        chooseFromMenu (ids[1], kCopyItem);
        for (const int deleted : c.deletedBeforePaste)
        {
            clickBlock (ids[deleted]);
            pressDelete();
        }
        const auto target = ids[c.target];
        chooseFromMenu (target, kPasteItem);
        ASSERT_EQ (processor().focusedBlockIndex, processor().blockIndexForId (target));

        if (c.target == 0)
        {
            EXPECT_EQ (midiInShown(), "In: Missing Pattern");
            EXPECT_EQ (linkOf (target), -1) << "no block is its own source";
            EXPECT_EQ (savedLinkOf (target), -1);
            const auto played = notesPlayedByChannel (kSourceKey);
            EXPECT_TRUE (played.empty()) << "nothing plays A, nor what listens to it";
            continue;
        }

        const bool sourceDeleted = !c.deletedBeforePaste.empty();
        EXPECT_EQ (midiInShown(), sourceDeleted ? "In: Missing Pattern" : "In: A");
        // C's own Out, to tell it apart.
        inAMessage ([&] { xy().onSetPatternMidiOut (processor().blockIndexForId (target), kPastedOut); });
        for (size_t undo = 0; undo < c.deletedBeforePaste.size(); ++undo)
            pressUndo();

        ASSERT_EQ (processor().blockIndexForId (ids[0]), 0);
        EXPECT_EQ (linkOf (target), 0) << "C listens to A";
        EXPECT_EQ (linkOf (ids[1]), 0) << "and so does B";
        EXPECT_EQ (savedLinkOf (target), 0);
        clickBlock (ids[0]);
        clickBlock (target);
        EXPECT_EQ (midiInShown(), "In: A");
        auto played = notesPlayedByChannel (kSourceKey);
        ASSERT_FALSE (played[kSourceOut].empty()) << "A plays";
        ASSERT_FALSE (played[kCopiedOut].empty()) << "B plays A's notes";
        EXPECT_EQ (played[kCopiedOut].front(), kSourceKey + kShift);
        EXPECT_EQ (played[kPastedOut], played[kCopiedOut]) << "C plays A's notes as B does, not B's";
    }
}
