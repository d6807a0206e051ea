/*
 * Drives the lanes of a real XYLoader and checks the rows they store. Each test builds an EditRig,
 * puts a row into the model, changes a box or knob so that its handler captures the lane, and then
 * reads the row and the widgets back. Boxes and knobs notify at once, but button clicks arrive
 * through the message queue, so messages are pumped before a click's effect is checked. The lane
 * menu is never shown: the rig keeps its callback, and the test answers when it likes, even after
 * paging or after the loader is destroyed.
 */
#include "modulation/MatrixPort.h"
#include "support/MatrixPortsForBlocks.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Editing Global Matrix lanes through their widgets: each change handler, the capture's clamps, the lane menu and
// controller learn. Boxes are changed as a click on an item changes them (with a notification), knobs as a drag does.
namespace
{
// A loader with three pattern blocks and the matrix view open. The callbacks given to the loader
// hold this rig's address, so the rig must stay where it was built.
struct EditRig
{
    // Held by pointer so that a test can destroy the loader while a menu callback is still
    // waiting. After that, xy(), lane() and row() must not be used.
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    // Looked up at each call and given out for block 9 only, so a test can fill it after the rig
    // is built.
    std::vector<XYLoader::AlternateStepTargetInfo> alternates;
    int changes = 0;
    juce::PopupMenu lastMenu;
    // The callback of the last menu. Calling it with an item id stands for the user's pick.
    std::function<void (int)> answer;

    // The blocks come first because the lanes and the shared regions are worked out from them. The
    // callbacks are in place before the matrix view opens.
    EditRig()
    {
        auto& xy = *loader;
        xy.blocks.clear();
        const auto add = [&xy] (std::uint64_t id, const char* name, int low, int high, int type)
        {
            XYPatternBlock block;
            block.id = id;
            block.name = name;
            block.lowNote = low;
            block.highNote = high;
            block.type = type;
            xy.blocks.push_back (block);
        };
        // The ids do not follow the order of the list, which shows whether code mixes up a
        // position with an id: target item 1002 is the third block, whose id is 12. The note
        // ranges overlap so that all three share 64 to 66.
        add (9, "Lead", 60, 72, 0);
        add (5, "Bass", 62, 70, 0);
        add (12, "Thru", 64, 66, 1);
        xy.assignLanes();
        xy.rebuildMultiPatternRegions();
        xy.getMatrixPorts = [&xy] { return matrixPortsForBlocks (xy.blocks); };
        xy.getAlternateStepTargets = [this] (std::uint64_t id)
        { return id == 9 ? alternates : std::vector<XYLoader::AlternateStepTargetInfo>(); };
        xy.onGlobalMatrixChanged = [this] { ++changes; };
        xy.menuPresenter = [this] (const juce::PopupMenu& menu, juce::Rectangle<int>, std::function<void (int)> cb)
        {
            lastMenu = menu;
            answer = std::move (cb);
        };
        xy.setSize (903, 140);
        xy.toggleGlobalMatrixView();
    }

    XYLoader& xy() { return *loader; }
    // The index is a lane on the visible page, which has eight lanes, whereas row() takes an index
    // into all 64 rows. On the second page, lane 1 shows row 9.
    GlobalMatrixLanes::LaneControls& lane (int index) { return loader->getGlobalMatrixLanes().lanes[(size_t) index]; }
    ModMatrixRow& row (int index) { return loader->globalMatrixRows[(size_t) index]; }

    // Writes the model first and then brings the widgets in line with it. A test that writes
    // through row() alone leaves the widgets showing the old values.
    void setRow (int index, const ModMatrixRow& r)
    {
        row (index) = r;
        loader->syncModMatrixControls();
    }
    static void choose (juce::ComboBox& box, int id)
    {
        // A failed assertion leaves only this helper, not the calling test, so the test's later
        // checks still run.
        ASSERT_GT (box.indexOfItemId (id), -1) << "item " << id << " is listed";
        // The synchronous notification runs the handler before this returns, so the row can be
        // checked on the next line.
        box.setSelectedId (id, juce::sendNotificationSync);
    }
    static void turn (CircleKnob& knob, int value) { knob.slider.setValue (value, juce::sendNotificationSync); }

    // The menu item's enabled state, found by its id.
    bool menuItemEnabled (int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (lastMenu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        // An id that is not in the menu counts as disabled.
        return false;
    }
};

// Detail ids are the controller number plus one, so CC74 is stored as 75 and CC0 as 1.
ModMatrixRow midiCc (int cc, int destination, int amount = 50)
{
    ModMatrixRow row;
    row.sourceId = 2;
    row.sourceDetailId = cc + 1;
    row.destinationId = destination;
    row.amount = amount;
    return row;
}
} // namespace

TEST (GlobalMatrixLaneEditing, SourceChangesSetUpTheRow)
{
    EditRig rig;
    rig.setRow (0, midiCc (74, 4));
    // Moving from a controller to an event source replaces what the old source left: the
    // controller detail becomes 1 ("All"), the amount drops from 50 to 1, and the first block, id
    // 9, becomes the source block.
    EditRig::choose (*rig.lane (0).sourceBox, 10000);
    const auto& row = rig.row (0);
    EXPECT_EQ (row.sourceId, 10000);
    EXPECT_EQ (row.sourceDetailId, 1);
    EXPECT_EQ (rig.lane (0).sourceDetailBox->getText(), "All");
    EXPECT_EQ (row.amount, 1);
    EXPECT_EQ (row.eventSelectionMethodId, 1);
    EXPECT_EQ (row.eventBehaviorId, 0);
    EXPECT_EQ (row.eventChoiceCount, 0);
    EXPECT_EQ (row.sourceBlockId, 9u);
    EXPECT_GE (rig.changes, 1);

    rig.setRow (1, midiCc (1, 4, 0));
    EditRig::choose (*rig.lane (1).sourceBox, 10);
    EXPECT_EQ (rig.row (1).amount, 1) << "Round Robin never starts at depth 0";
    EXPECT_TRUE (rig.lane (1).sourceDetail1Box->isVisible()) << "a cadence source shows its mode";

    // Back to "Midi CC", the lane waits for a controller: "-", not CC0 (Bank Select).
    EditRig::choose (*rig.lane (1).sourceBox, 2);
    EXPECT_EQ (rig.lane (1).sourceDetailBox->getText(), "-");
    EXPECT_EQ (rig.row (1).sourceDetailId, GlobalMatrixLaneRules::kMidiCcNoneId);
    // The sync refills the box from the row, so "-" survives only because the row stores an id of
    // its own for "no controller".
    rig.xy().syncModMatrixControls();
    EXPECT_EQ (rig.lane (1).sourceDetailBox->getText(), "-") << "and keeps showing it";
    EditRig::choose (*rig.lane (1).sourceDetailBox, 1);
    EXPECT_EQ (rig.row (1).sourceDetailId, 1) << "CC0 chosen by hand";

    // Stored amounts outside the knob come back inside it.
    for (const int stored : {150, -150})
    {
        // The sync stops the knob at its end, so 150 shows as 100. The capture then reads the knob
        // and writes the 100 into the row.
        rig.setRow (2, midiCc (1, 4, stored));
        EXPECT_EQ ((int) rig.lane (2).amountKnob->slider.getValue(), stored > 0 ? 100 : -100);
        rig.xy().getGlobalMatrixLanes().captureLane (2);
        EXPECT_EQ (rig.row (2).amount, stored > 0 ? 100 : -100);
    }
}

TEST (GlobalMatrixLaneEditing, KnobsAndRangesClampAsTheyAreCaptured)
{
    EditRig rig;
    rig.setRow (0, midiCc (1, 4));
    auto& lane = rig.lane (0);
    EditRig::turn (*lane.rangeMaxKnob, 60);
    // The knob being turned wins and takes the other one along: Min at 90 passes Max at 60, so
    // both end at 90. Below, Max at 30 pulls Min down in the same way.
    EditRig::turn (*lane.rangeMinKnob, 90);
    EXPECT_EQ (rig.row (0).rangeMin, 90);
    EXPECT_EQ (rig.row (0).rangeMax, 90) << "Max pushed up";
    EditRig::turn (*lane.rangeMaxKnob, 30);
    EXPECT_EQ (rig.row (0).rangeMin, 30) << "Min pulled down";
    EXPECT_EQ (rig.row (0).rangeMax, 30);

    EditRig::turn (*lane.amountKnob, 50);
    // The new destination brings its own range of 10 to 100 in place of 30 to 30, but the amount
    // of 50 carries over.
    EditRig::choose (*lane.destinationBox, 5);
    EXPECT_EQ (rig.row (0).destinationId, 5);
    EXPECT_EQ (rig.row (0).amount, 50) << "the knob is read again after a destination change";
    EXPECT_EQ (rig.row (0).rangeMin, 10);
    EXPECT_EQ (rig.row (0).rangeMax, 100);

    // Persistence is kept within its range.
    for (const auto& [stored, kept] : {std::pair{20, 16}, std::pair{-1, -1}, std::pair{-5, 0}})
    {
        // Written to the row without a sync, since the capture has to clamp the stored value
        // itself. -1 is legal, and -5 becomes 0, not -1.
        rig.row (0).eventPersistence = stored;
        rig.xy().getGlobalMatrixLanes().captureLane (0);
        EXPECT_EQ (rig.row (0).eventPersistence, kept);
    }
}

TEST (GlobalMatrixLaneEditing, AlternateKnobAndOctShiftHoldTheirChoices)
{
    EditRig rig;
    // The first number of each pair comes back as a choice, and the larger second number, 3,
    // becomes the amount and the top of the range.
    rig.alternates = {{2, 2}, {5, 3}};
    auto cc = midiCc (1, 4);
    cc.targetTypeId = 1;
    cc.targetBlockId = 9;
    rig.setRow (0, cc);
    EditRig::choose (*rig.lane (0).destinationBox, 19);
    auto& row = rig.row (0);
    EXPECT_EQ (row.amount, 3) << "the highest alternate the pattern's steps reach";
    EXPECT_EQ ((int) rig.lane (0).amountKnob->slider.getValue(), 3);
    ASSERT_EQ (row.eventChoiceCount, 2);
    EXPECT_EQ (row.eventChoices[0], 2);
    EXPECT_EQ (row.eventChoices[1], 5);
    EXPECT_EQ (row.rangeMin, 1);
    EXPECT_EQ (row.rangeMax, 3);
    EXPECT_EQ (rig.lane (0).amountKnob->valueLabel (3), "A3");
    EditRig::turn (*rig.lane (0).amountKnob, 3);
    // Put straight into the row, so that the capture alone has to drop it.
    row.eventChoices[2] = 7; // not an alternate step
    row.eventChoiceCount = 3;
    rig.xy().getGlobalMatrixLanes().captureLane (0);
    EXPECT_EQ (row.eventChoiceCount, 2);
    EXPECT_EQ (row.amount, 3);

    // Aimed at the pattern only after the destination was chosen, the lane reaches A3 as well.
    rig.setRow (3, midiCc (1, 4));
    EditRig::choose (*rig.lane (3).destinationBox, 19);
    EXPECT_EQ (rig.row (3).amount, 1) << "no pattern yet: A1";
    // Item 1000 is the first block, id 9, the one with alternates. Choosing it must raise the
    // amount from 1 to 3 just as choosing the destination last did above.
    EditRig::choose (*rig.lane (3).targetBox, 1000);
    EXPECT_EQ (rig.row (3).amount, 3);
    EXPECT_EQ (rig.lane (3).amountKnob->valueLabel ((int) rig.lane (3).amountKnob->slider.getValue()), "A3");

    // Oct Shift on one pattern from a controller: semitone choices, 0 always among them.
    rig.setRow (1, cc);
    EditRig::choose (*rig.lane (1).destinationBox, 15);
    auto& shift = rig.row (1);
    // With no choices stored yet, every semitone from -24 to 24 is chosen, which makes 49.
    EXPECT_EQ (shift.eventChoiceCount, 49);
    // The capture drops -30 as out of range instead of clamping it to -24, keeps one of the two
    // 7s, adds the missing 0 and sorts. Four entries become -12, 0, 7.
    shift.eventChoiceCount = 4;
    shift.eventChoices[0] = 7;
    shift.eventChoices[1] = -30;
    shift.eventChoices[2] = -12;
    shift.eventChoices[3] = 7;
    rig.xy().getGlobalMatrixLanes().captureLane (1);
    ASSERT_EQ (shift.eventChoiceCount, 3);
    EXPECT_EQ (shift.eventChoices[0], -12);
    EXPECT_EQ (shift.eventChoices[1], 0);
    EXPECT_EQ (shift.eventChoices[2], 7);
    EXPECT_EQ (shift.rangeMin, -24);
    EXPECT_EQ (shift.rangeMax, 24);

    // An event row's choices that leave its range go at the next capture.
    ModMatrixRow event;
    event.sourceId = 10001;
    event.sourceDetailId = 1;
    event.destinationId = 7; // Ratchet count, 1..8
    event.eventSelectionMethodId = 1;
    event.eventChoiceCount = 3;
    event.eventChoices[0] = 2;
    event.eventChoices[1] = 12;
    event.eventChoices[2] = 8;
    rig.setRow (2, event);
    // 12 lies above the limit of 8 and is dropped, and the 8 after it moves up from slot 2 to slot
    // 1.
    rig.xy().getGlobalMatrixLanes().captureLane (2);
    ASSERT_EQ (rig.row (2).eventChoiceCount, 2);
    EXPECT_EQ (rig.row (2).eventChoices[1], 8);
}

TEST (GlobalMatrixLaneEditing, TargetsFollowTheLists)
{
    EditRig rig;
    rig.setRow (0, midiCc (1, 5));
    auto& lane = rig.lane (0);
    EditRig::choose (*lane.targetBox, 1002); // the void pattern
    EXPECT_EQ (rig.row (0).targetTypeId, 1);
    EXPECT_EQ (rig.row (0).targetBlockId, 12u);
    EXPECT_EQ (rig.row (0).destinationId, 1) << "a void pattern takes no gate length";
    EXPECT_EQ (lane.destinationBox->getText(), "-");

    // Zone items are 3000 plus the region's index. The index depends on how the regions were
    // built, so the test looks for the region that holds all three blocks.
    int zone = -1;
    for (int c = 0; c < (int) rig.xy().multiPatternRegions.size(); ++c)
        if (rig.xy().multiPatternRegions[(size_t) c].blockIds.size() == 3)
            zone = 3000 + c;
    ASSERT_GE (zone, 3000) << "the three blocks share notes 64..66";
    rig.setRow (1, midiCc (1, 4));
    EditRig::choose (*rig.lane (1).targetBox, zone);
    const auto& row = rig.row (1);
    EXPECT_EQ (row.targetTypeId, 3);
    EXPECT_EQ (row.targetZoneBlockCount, 3);
    // Zone blocks are stored in ascending id order, not in list order, and unused slots hold 0.
    // The single target id is 0 because a zone names its blocks here.
    EXPECT_EQ (row.targetZoneBlocks, (std::array<std::uint64_t, 4>{5, 9, 12, 0}));
    EXPECT_EQ (row.targetBlockId, 0u);

    // A route destination takes no target.
    EditRig::choose (*rig.lane (1).destinationBox, 30001);
    EXPECT_EQ (rig.row (1).targetTypeId, 0);
    EXPECT_EQ (rig.row (1).destinationBlockId, 5u);
    EXPECT_EQ (rig.lane (1).targetBox->getSelectedId(), 1);
    EXPECT_FALSE (rig.lane (1).targetBox->isEnabled());
}

TEST (GlobalMatrixLaneEditing, LearnTakesTheNextController)
{
    EditRig rig;
    rig.setRow (0, midiCc (74, 4));
    auto& lane = rig.lane (0);
    // "Learn" is an entry in the controller box but not a controller. Choosing it only marks the
    // lane as waiting, and its id must not reach the row.
    EditRig::choose (*lane.sourceDetailBox, GlobalMatrixLaneRules::kMidiCcLearnId);
    EXPECT_EQ (rig.xy().getGlobalMatrixLanes().learnLane, 0);
    EXPECT_EQ (rig.row (0).sourceDetailId, 75) << "arming changes nothing yet";

    // Turning the amount or changing the destination while armed keeps the controller the row had, and the lane
    // still shows it is waiting.
    EditRig::turn (*lane.amountKnob, 30);
    EXPECT_EQ (rig.row (0).sourceDetailId, 75);
    EXPECT_TRUE (rig.row (0).isActive());
    EditRig::choose (*lane.destinationBox, 5);
    EXPECT_EQ (rig.row (0).sourceDetailId, 75);
    EXPECT_EQ (lane.sourceDetailBox->getText(), "Learn");
    EXPECT_EQ (rig.xy().getGlobalMatrixLanes().learnLane, 0);

    // 200 is limited to 127 and stored as 128. True means the controller was taken by the waiting
    // lane, which then goes back to -1.
    EXPECT_TRUE (rig.xy().handleIncomingMidiCCLearn (200));
    EXPECT_EQ (rig.row (0).sourceDetailId, 128);
    EXPECT_EQ (lane.sourceDetailBox->getText(), "CC127");
    EXPECT_EQ (rig.xy().getGlobalMatrixLanes().learnLane, -1);
    EXPECT_FALSE (rig.xy().handleIncomingMidiCCLearn (5)) << "one controller per learn";

    // Paging disarms the lane.
    EditRig::choose (*lane.sourceDetailBox, GlobalMatrixLaneRules::kMidiCcLearnId);
    // Going a page forward and back shows row 0 in lane 0 again, so the refusal below comes from
    // the disarming and not from another row being on view.
    rig.xy().getGlobalMatrixLanes().nextBankButton->triggerClick();
    rig.xy().getGlobalMatrixLanes().prevBankButton->triggerClick();
    pumpMessages (3);
    EXPECT_FALSE (rig.xy().handleIncomingMidiCCLearn (9));
    EXPECT_EQ (rig.row (0).sourceDetailId, 128);

    EditRig::choose (*lane.sourceDetailBox, GlobalMatrixLaneRules::kMidiCcLearnId);
    rig.xy().getGlobalMatrixLanes().learnLane = 0;
    // With this flag set and no notification sent, the source box changes while the lane stays
    // armed. The next controller must then be refused because the box no longer shows Midi CC, and
    // the refusal disarms the lane.
    const juce::ScopedValueSetter<bool> quiet (rig.xy().getGlobalMatrixLanes().syncingControls, true);
    lane.sourceBox->setSelectedId (8, juce::dontSendNotification); // left Midi CC without a handler
    EXPECT_FALSE (rig.xy().handleIncomingMidiCCLearn (7));
    EXPECT_EQ (rig.xy().getGlobalMatrixLanes().learnLane, -1);
}

TEST (GlobalMatrixLaneEditing, HiddenSemitoneChoicesGoWhenTheRowStopsUsingThem)
{
    EditRig rig;
    // A controller source with destination 15 and one pattern as target uses semitone choices in
    // place of the octave knobs.
    auto shift = midiCc (1, 15, 100);
    shift.sourceId = 8; // Mod Wheel
    shift.targetTypeId = 1;
    shift.targetBlockId = 9;
    shift.eventChoiceCount = 3;
    shift.eventChoices[0] = -12;
    shift.eventChoices[1] = 0;
    shift.eventChoices[2] = 7;
    rig.setRow (0, shift);
    // Item 1 takes the single pattern away, and with it the reason for the choices. They are
    // cleared, not just hidden, and the range returns to -2..2 octaves.
    EditRig::choose (*rig.lane (0).targetBox, 1);
    EXPECT_EQ (rig.row (0).targetTypeId, 0);
    EXPECT_EQ (rig.row (0).eventChoiceCount, 0);
    EXPECT_EQ (rig.row (0).rangeMin, -2);
    EXPECT_EQ (rig.row (0).rangeMax, 2);
    EXPECT_TRUE (rig.lane (0).rangeMinKnob->isVisible()) << "the octave knobs act again";

    ModMatrixRow event;
    event.sourceId = 10001;
    event.sourceDetailId = 1;
    event.destinationId = 15;
    event.eventSelectionMethodId = 1;
    event.eventChoiceCount = 2;
    event.eventChoices[0] = -12;
    event.eventChoices[1] = 7;
    rig.setRow (1, event);
    // The row still has destination 15 but no pattern, so once its source is a controller nothing
    // would use the two choices.
    EditRig::choose (*rig.lane (1).sourceBox, 8);
    EXPECT_EQ (rig.row (1).eventChoiceCount, 0);
}

TEST (GlobalMatrixLaneEditing, LaneMenuActsOnTheRowItOpenedFor)
{
    EditRig rig;
    auto& xy = rig.xy();
    rig.setRow (2, midiCc (1, 4));
    rig.lane (2).rowMenuButton->triggerClick();
    pumpMessages (3);
    // Calling an empty function would throw, so the test stops here if no menu was requested.
    ASSERT_TRUE (rig.answer != nullptr);
    EXPECT_FALSE (rig.menuItemEnabled (4)) << "nothing to paste yet";

    // Item 1 switches between the two states, so the same id is answered again below to turn the
    // row back on.
    rig.answer (1); // Deactivate
    EXPECT_FALSE (rig.row (2).enabled);
    EXPECT_NEAR (rig.lane (2).sourceBox->getAlpha(), 0.42f, 0.005f);
    rig.lane (2).rowMenuButton->triggerClick();
    pumpMessages (3);
    rig.answer (1); // Activate
    EXPECT_TRUE (rig.row (2).enabled);
    EXPECT_NEAR (rig.lane (2).sourceBox->getAlpha(), 1.0f, 0.005f);

    // Copy, page, paste: a row cannot drive its own amount.
    auto selfAmount = midiCc (1, 52004);
    rig.setRow (3, selfAmount);
    // Set again after the sync in setRow, so that the copied row holds 52004 whatever the sync did
    // to it.
    rig.row (3).destinationId = 52004;
    rig.lane (3).rowMenuButton->triggerClick();
    pumpMessages (3);
    rig.answer (3);
    // The copied row has to outlast a change of page.
    xy.getGlobalMatrixLanes().nextBankButton->triggerClick();
    xy.getGlobalMatrixLanes().prevBankButton->triggerClick();
    pumpMessages (3);
    rig.lane (4).rowMenuButton->triggerClick();
    pumpMessages (3);
    EXPECT_TRUE (rig.menuItemEnabled (4));
    rig.answer (4);
    EXPECT_EQ (rig.row (4).sourceId, 2);
    EXPECT_EQ (rig.row (4).destinationId, 1);

    // Clear answered after paging: the row the menu opened for is cleared, the shown one is not.
    rig.setRow (1, midiCc (7, 4));
    // Row 9 is what lane 1 shows on the next page. If the menu kept the lane instead of the row,
    // the late answer would clear this one.
    rig.row (9) = midiCc (8, 4);
    rig.lane (1).rowMenuButton->triggerClick();
    pumpMessages (3);
    xy.getGlobalMatrixLanes().nextBankButton->triggerClick();
    pumpMessages (3);
    rig.answer (2);
    EXPECT_EQ (rig.row (1).sourceId, 1);
    EXPECT_EQ (rig.row (9).sourceId, 2);
    // Lane 1 now shows row 9, which still has its Midi CC source.
    EXPECT_EQ (rig.lane (1).sourceBox->getSelectedId(), 2);
}

TEST (GlobalMatrixLaneEditing, BadLanesAndGoneLoadersAreIgnored)
{
    EditRig rig;
    auto& xy = rig.xy();
    // The rows carry large choice arrays, so the copy of all 64 lives on the heap and not on the
    // stack.
    const auto before = std::make_unique<std::array<ModMatrixRow, 64>> (xy.globalMatrixRows);
    // 8 would be a valid row index but is one past the last visible lane, so a check against the
    // number of rows would let it through.
    for (const int lane : {-1, 8, 64})
    {
        xy.getGlobalMatrixLanes().captureLane (lane);
        xy.getGlobalMatrixLanes().clearLane (lane);
        xy.getGlobalMatrixLanes().updateRangeKnobsForDestination (lane, true);
        xy.getGlobalMatrixLanes().updateRouteFace (lane);
        xy.showModMatrixLaneMenu (lane);
        xy.getGlobalMatrixLanes().learnLane = lane;
        EXPECT_FALSE (xy.handleIncomingMidiCCLearn (1));
    }
    EXPECT_EQ (xy.globalMatrixRows, *before);

    // A target beyond the lists leaves the target as it was.
    auto aimed = midiCc (1, 4);
    aimed.targetTypeId = 1;
    aimed.targetBlockId = 5;
    rig.setRow (0, aimed);
    // Item 1099 would be the hundredth block where only three exist. It is added to the box so
    // that choose() finds it and the handler really runs.
    rig.lane (0).targetBox->addItem ("Stale", 1099);
    EditRig::choose (*rig.lane (0).targetBox, 1099);
    EXPECT_EQ (rig.row (0).targetBlockId, 5u);

    // No blocks at all.
    xy.blocks.clear();
    xy.syncModMatrixControls();
    // The handlers must manage without a first block to fall back on, and the new source must
    // still be stored.
    EditRig::choose (*rig.lane (0).sourceBox, 8);
    EditRig::choose (*rig.lane (0).targetBox, 1);
    EXPECT_EQ (rig.row (0).sourceId, 8);

    // The loader goes while its lane menu is open.
    rig.lane (1).rowMenuButton->triggerClick();
    pumpMessages (3);
    // Copied out so that the callback can still be called once the loader is gone.
    auto answer = rig.answer;
    rig.loader.reset();
    // The callback has to notice that its loader no longer exists and do nothing. Getting past
    // this line is the whole check.
    answer (2);
    SUCCEED();
}
