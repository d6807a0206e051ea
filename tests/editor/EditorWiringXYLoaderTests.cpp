/*
 * Checks that edits made in the XY Loader arrive in the processor's blocks, engines and routing,
 * and that the window's pages stay bound to the right block. Most tests change the panel's own
 * list first, then call the matching slot inside a message, then compare processor state. The
 * order matters, since a slot may carry only an index or nothing at all and the handler has to
 * find the panel already changed. Both sides address a block by its list position, while ids
 * identify it across deletion and undo. The fixture starts with one block, focused at index 0.
 */
#include "EditorWiringTestRig.h"
#include "editor/OpenAlerts.h"

#include "matrix/MatrixRowEdits.h"
#include "matrix/PatternMatrixRules.h"
#include "modulation/MatrixPort.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/XYLoaderGestures.h"

#include <algorithm>

using namespace velmo::test;

// The XY Loader's block list and routing reach the processor through the window's handlers.

namespace
{
using XYWiring = WiredWindow;

// Compares by address, so it tells whether this very piano is attached to the engine, not merely
// one like it.
bool hasListener (PlaybackEngine& engine, PlaybackListener* listener)
{
    const auto& listeners = engine.getListeners();
    return std::find (listeners.begin(), listeners.end(), listener) != listeners.end();
}
} // namespace

//======================================================================================================================
// Selection.

// An undone deletion reports its block before the block list reaches the processor: the selection waits for the
// list, and no stand-in block is made that the list would then destroy under the pages.
TEST_F (XYWiring, ASelectionOfABlockTheProcessorLacksWaitsForTheListAndMakesNoStandIn)
{
    // The steps follow an undone deletion by hand: the block and the selected index are already in
    // the panel, but no slot has told the processor about the block when the selection is
    // reported.
    ASSERT_EQ (processor().blocks.size(), 1u);
    XYPatternBlock block;
    block.lowNote = 60;
    block.highNote = 72;
    block.id = takeNextId (blockIdCounter());
    xy().blocks.push_back (block);
    xy().assignLanes();
    xy().selectedBlockIndex = 1;
    xy().onSelectedPatternChanged ("Second", "C4 - C5", juce::File());

    ASSERT_EQ (processor().blocks.size(), 1u) << "no stand-in";
    EXPECT_EQ (processor().focusedBlockIndex, 0);
    EXPECT_EQ (editor().stepEffects.getModel(), &stateOf (0).stepFx) << "the pages stay on the live block";

    // The list arrives here and must also complete the waiting selection. "Second" was given only
    // to onSelectedPatternChanged and never written to the panel's block, so finding it in the new
    // state below shows that the earlier report was remembered and not dropped.
    inAMessage ([&] { xy().onStateChanged(); });

    ASSERT_EQ (processor().blocks.size(), 2u);
    EXPECT_EQ (stateOf (1).blockId, block.id);
    EXPECT_EQ (std::make_pair (stateOf (1).noteMin, stateOf (1).noteMax), std::make_pair (60, 72));
    EXPECT_EQ (processor().focusedBlockIndex, 1);
    EXPECT_EQ (stateOf (1).name, "Second");
    EXPECT_EQ (stateOf (1).blockName, "Second");
    EXPECT_EQ (processor().currentPatternName, "Second");
    EXPECT_EQ (editor().pagesBlockId(), block.id);
    EXPECT_EQ (editor().stepEffects.getModel(), &stateOf (1).stepFx) << "the pages follow the focus";
    EXPECT_EQ (editor().sequenceControls.settings, &stateOf (1).sequenceSettings);
    EXPECT_EQ (editor().intervalInput.boundPattern, &stateOf (1).intervalPattern);
}

TEST_F (XYWiring, DeletingTheOnlyBlockKeepsItShowsMidiThroughAndTheNextSelectionRefocuses)
{
    // A held note is planted both in the piano's display and in the wiring's own count. Entering
    // the state without a pattern has to clear the two together, or a key would stay lit with no
    // note-off left to release it.
    editor().kbDisplayPiano.midiInputNoteOn (60);
    editor().wiring.heldInputNotes[60] = 1;

    // Copied before the list is cleared, id included, so that the block put back later matches the
    // one the processor has kept all along.
    const auto kept = xy().blocks.front();
    xy().blocks.clear();
    xy().selectedBlockIndex = -1;
    inAMessage ([&] { xy().onBlockDeleted (0); });
    inAMessage ([&] { xy().onSelectedPatternChanged ("No Pattern Selected", {}, juce::File()); });

    ASSERT_EQ (processor().blocks.size(), 1u) << "the processor keeps its last block";
    EXPECT_EQ (processor().focusedBlockIndex, 0);
    EXPECT_TRUE (editor().noPatternSelected);
    EXPECT_FALSE (editor().stepEffects.isVisible());
    EXPECT_FALSE (editor().intervalInput.isVisible());
    EXPECT_TRUE (processor().currentPatternName.isEmpty());
    EXPECT_TRUE (editor().kbDisplayPiano.getHeldMidiInputNotes().empty());
    EXPECT_TRUE (editor().wiring.heldInputNotes.empty());

    // Undo brings the block back; selecting it leaves the MIDI-through state with a fresh layout.
    editor().stepEffects.setBounds ({});
    // The bounds were emptied just before, so a non-empty rectangle afterwards can only come from
    // a new layout and not from the one made when the window opened.
    xy().blocks.push_back (kept);
    inAMessage ([&] { xy().selectBlock (0); });

    EXPECT_FALSE (editor().noPatternSelected);
    EXPECT_TRUE (editor().stepEffects.isVisible());
    EXPECT_TRUE (editor().intervalInput.isVisible());
    EXPECT_FALSE (editor().stepEffects.getBounds().isEmpty()) << "laid out again";
    EXPECT_EQ (processor().currentPatternName, xy().getSelectedPatternName());
}

//======================================================================================================================
// Blocks added and deleted.

TEST_F (XYWiring, AnAddedBlockTakesItsIdRaisesTheCounterAndFeedsThePiano)
{
    // An id far ahead of the counter stands for a block numbered elsewhere. If the counter would
    // next give about 5, the block arrives with about 1005, and the handler must lift the counter
    // past it; otherwise later blocks would count up to 1005 and two would share an id.
    const auto id = blockIdCounter().load() + 1000;
    XYPatternBlock block;
    block.lowNote = 60;
    block.highNote = 72;
    block.id = id;
    xy().blocks.push_back (block);
    xy().assignLanes();
    inAMessage ([&] { xy().onBlockAdded (1, id, 60, 72); });

    ASSERT_EQ (processor().blocks.size(), 2u);
    EXPECT_EQ (stateOf (1).blockId, id);
    EXPECT_EQ (stateOf (1).noteMin, 60);
    EXPECT_EQ (stateOf (1).noteMax, 72);
    EXPECT_GT (takeNextId (blockIdCounter()), id) << "no later block can take the id again";
    EXPECT_TRUE (hasListener (engineOf (1), &editor().kbDisplayPiano));
    EXPECT_EQ (processor().focusedBlockIndex, 0) << "a valid focus stays";
}

TEST_F (XYWiring, ADeletedBlockIsCutOffFromTheWindowAndTheFocusMovesDown)
{
    // Together with the fixture's own block this makes indices 0, 1 and 2. Deleting 2 while it is
    // focused leaves no block at that index, so the focus has to drop to 1.
    drawBlock (30, 40);
    drawBlock (50, 60);
    selectBlock (2);
    ASSERT_EQ (processor().focusedBlockIndex, 2);
    const auto id = stateOf (2).blockId;
    ASSERT_TRUE (hasListener (engineOf (2), &editor().kbDisplayPiano));

    // Erased from the panel before the slot is called, so the index passed is the block's former
    // position and no longer a valid one in the list.
    xy().blocks.erase (xy().blocks.begin() + 2);
    inAMessage ([&] { xy().onBlockDeleted (2); });

    ASSERT_EQ (processor().blocks.size(), 2u);
    ASSERT_TRUE (processor().retiredBlocks.contains (id)) << "its state kept for undo, its engines gone";
    EXPECT_EQ (processor().focusedBlockIndex, 1);
    EXPECT_EQ (editor().stepEffects.getModel(), &stateOf (1).stepFx);

    // Deleting the first block focuses the new first one.
    xy().blocks.erase (xy().blocks.begin());
    inAMessage ([&] { xy().onBlockDeleted (0); });
    EXPECT_EQ (processor().focusedBlockIndex, 0);

    // The last block stays in the processor, out of sight, with its engine: nothing of it reaches the window.
    auto& engine = engineOf (0);
    // The engine reference stays usable through the next deletion because the processor keeps its
    // last block. For the same reason its slots must be emptied: the engine lives on and could
    // otherwise still call into the window.
    ASSERT_TRUE (hasListener (engine, &editor().kbDisplayPiano));
    xy().blocks.clear();
    inAMessage ([&] { xy().onBlockDeleted (0); });
    ASSERT_EQ (processor().blocks.size(), 1u);
    EXPECT_FALSE (hasListener (engine, &editor().kbDisplayPiano));
    EXPECT_FALSE (engine.onNoteStart);
    EXPECT_FALSE (engine.onNoteStartEarly);
    EXPECT_FALSE (engine.onLoopOffFinished);
    EXPECT_FALSE (engine.onStepFired);
}

// A deleted block waits retired only while an undo record can bring it back: an undone drawing and a deleted
// madrigal's members go for good, however often the gesture is repeated.
TEST_F (XYWiring, OnlyBlocksAnUndoCanBringBackStayRetired)
{
    for (int round = 0; round < 20; ++round)
    {
        // Drawn through the panel's mouse gesture rather than with drawBlock, which fills the list
        // and calls the slot itself; here the undo of a real gesture is what is being tested.
        // Twenty rounds would show retired blocks piling up even if one round left a single entry.
        drawBlockByHand (xy(), 60, 72);
        ASSERT_EQ (processor().blocks.size(), 2u);
        inAMessage ([&] { xy().undoLastBlockAction(); });
        ASSERT_EQ (processor().blocks.size(), 1u);
        EXPECT_TRUE (processor().retiredBlocks.empty()) << "round " << round;
    }

    drawBlockByHand (xy(), 60, 72);
    const auto id = xy().blocks.back().id;
    inAMessage ([&] { xy().deleteSelectedBlock(); });
    EXPECT_TRUE (processor().retiredBlocks.contains (id)) << "its undo record can bring it back";
    // Two undos run in reverse order: the first takes back the deletion and returns the block
    // under its old id at index 1, the second takes back the drawing. After that no record needs
    // the state, so the retired list must be empty.
    inAMessage ([&] { xy().undoLastBlockAction(); });
    EXPECT_EQ (processor().blockIndexForId (id), 1) << "back";
    inAMessage ([&] { xy().undoLastBlockAction(); });
    EXPECT_TRUE (processor().retiredBlocks.empty()) << "the drawing undone";

    // With the warning off, the removal takes effect within the message, which the size check
    // right after it relies on.
    xy().warnBeforeDeletingMadrigal = false;
    for (int round = 0; round < 10; ++round)
    {
        inAMessage ([&] { xy().addMadrigal(); });
        // A madrigal brings four blocks of its own: 1 + 4 = 5, and removing it must lead back to
        // 1.
        ASSERT_EQ (processor().blocks.size(), 5u);
        inAMessage ([&] { xy().removeSelectedMadrigal(); });
        ASSERT_EQ (processor().blocks.size(), 1u);
        EXPECT_TRUE (processor().retiredBlocks.empty()) << "round " << round;
    }
}

//======================================================================================================================
// MIDI In and Out.

TEST_F (XYWiring, APoolThePatternFeedsIsRefusedAsItsMidiIn)
{
    drawBlock (60, 72);
    MidiPoolState pool;
    pool.patternSourceBlockIds = {stateOf (0).blockId};
    ASSERT_TRUE (inAMessage ([&] { return processor().setMidiPoolState (2, pool); }));

    // Pool codes are 1100 plus the pool's index, so 1102 is pool 2, the one block 0 already feeds.
    // Listening to it would send the block's notes back into itself.
    inAMessage ([&] { xy().onSetPatternMidiIn (0, 1102, -1); });
    EXPECT_EQ (stateOf (0).stepFx.midiInChannel, 0) << "a loop: the route stays";

    // Block 1 does not feed pool 2, so the same code is accepted. The source index 5 is passed on
    // purpose although a pool is no pattern: it must be stored as -1.
    inAMessage ([&] { xy().onSetPatternMidiIn (1, 1102, 5); });
    EXPECT_EQ (stateOf (1).stepFx.midiInChannel, 1102);
    EXPECT_EQ (stateOf (1).stepFx.internalMidiSourceBlock, -1) << "a source counts only with another pattern";

    xy().setToolMode (XYLoader::ToolMode::Select);
    xy().ioViewShown = true;
    editor().resized();
    // The right column takes the focused pattern once the message loop runs, as in a window a host opens.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return editor().textDisplayStats.getReadout().isShown(); }, 2000))
        << "the focused Init pattern is read out";
    const auto image = renderComponent (editor());
    saveScreenshot (image, "wiring/routing.png");
    EXPECT_GT (countDistinctColours (image), 8) << "a blank render";
}

// The same loop as in the test above, closed from the other end: the block's input is set first
// and the pool edit is the step that gets refused. The panel reads its pools back from the
// processor's side, so an unchanged answer means nothing was half applied.
TEST_F (XYWiring, ARefusedPoolStateLeavesThePoolsAsTheyWere)
{
    drawBlock (60, 72);
    inAMessage ([&] { xy().onSetPatternMidiIn (0, 1100, -1); });
    ASSERT_EQ (stateOf (0).stepFx.midiInChannel, 1100);
    const auto before = xy().getMidiPoolStates();

    MidiPoolState loop;
    loop.patternSourceBlockIds = {stateOf (0).blockId}; // block 0 listens to pool 0: feeding it back closes a loop
    inAMessage ([&] { xy().onSetMidiPoolState (0, loop); });

    EXPECT_EQ (xy().getMidiPoolStates(), before) << "the routing view reads the unchanged pools";
}

// A refused pool is not refused in silence: the musician is told why the input did not change.
TEST_F (XYWiring, APoolThatWouldLoopBackIsRefusedWithAMessage)
{
    drawBlock (60, 72);
    MidiPoolState feeds;
    feeds.patternSourceBlockIds = {stateOf (0).blockId}; // block 0 feeds pool 0
    inAMessage ([&] { xy().onSetMidiPoolState (0, feeds); });
    ASSERT_EQ (xy().getMidiPoolStates()[0].patternSourceBlockIds, feeds.patternSourceBlockIds);
    const int before = stateOf (0).stepFx.midiInChannel;
    // Any box already open is closed first, so that the one found below can only come from the
    // refused route.
    closeAllAlerts();

    xy().onSetPatternMidiIn (0, 1100, -1);
    EXPECT_EQ (stateOf (0).stepFx.midiInChannel, before);
    // The box need not be there when the slot returns, so messages are pumped until it appears,
    // for at most five seconds.
    ASSERT_TRUE (pumpMessagesUntil ([] { return !openAlerts().empty(); }, 5000)) << "a box opens";
    EXPECT_TRUE (onlyAlert().startsWith ("Pool Feedback|")) << onlyAlert();
    closeAllAlerts();

    // Block 0 feeds pool 0 but not pool 1, so 1101 closes no loop and is taken without a box.
    inAMessage ([&] { xy().onSetPatternMidiIn (0, 1101, -1); });
    EXPECT_EQ (stateOf (0).stepFx.midiInChannel, 1101);
    EXPECT_EQ (onlyAlert(), juce::String()) << "an accepted pool says nothing";
}

TEST_F (XYWiring, TrigCycleOutlivesOnlyARouteFromAnotherPattern)
{
    drawBlock (60, 72);
    struct Case
    {
        int block;
        int code;
        int sustainAfter;
    };
    // Code 1000 means input from another pattern, and only that keeps sustain state 4; the other
    // codes drop it to 3. Each rule is tried on block 0, which has the focus, and on block 1,
    // which does not, because the focused block is also shown by the pages. The state is set back
    // to 4 before every case, as the one before may have lowered it.
    for (const auto& c : {Case{0, 1000, 4}, Case{0, 3, 3}, Case{1, 1000, 4}, Case{1, 0, 3}})
    {
        stateOf (c.block).sequenceSettings.sustainState = 4;
        inAMessage ([&] { xy().onSetPatternMidiIn (c.block, c.code, c.block == 0 ? 1 : 0); });
        EXPECT_EQ (stateOf (c.block).sequenceSettings.sustainState, c.sustainAfter)
            << "block " << c.block << " (focused: " << (c.block == 0) << ") code " << c.code;
    }
}

TEST_F (XYWiring, MidiInGoesToTheCueBanksOwnInputWhenItHasOne)
{
    drawBlock (60, 72);
    auto& fx = stateOf (0).stepFx;
    inAMessage ([&] { xy().onSetPatternMidiIn (0, 1000, 1); });
    EXPECT_EQ (fx.midiInChannel, 1000);
    EXPECT_EQ (fx.internalMidiSourceBlock, 1);
    for (const auto& bank : fx.banks)
        EXPECT_EQ (bank.midiInChannel, -1) << "the banks follow the pattern, -1 for another pattern";

    // From here the cue bank has its own input, so the same slot must write to that bank's
    // override fields. Code 7 lands in bank 2, while the pattern keeps 1000 and bank 0 goes on
    // following it.
    fx.cueBank = 2;
    fx.banks[2].separateMidiInput = true;
    inAMessage ([&] { xy().onSetPatternMidiIn (0, 7, -1); });
    EXPECT_EQ (fx.banks[2].midiInOverrideChannel, 7);
    EXPECT_EQ (fx.banks[2].internalMidiSourceBlock, -1);
    EXPECT_EQ (fx.midiInChannel, 1000) << "the pattern's own input stays";
    EXPECT_EQ (fx.banks[0].midiInChannel, -1);

    // Output works the same way but has its own switch: 9 goes to bank 3, and the pattern's output
    // stays at 1.
    fx.banks[3].separateMidiOutput = true;
    fx.cueBank = 3;
    inAMessage ([&] { xy().onSetPatternMidiOut (0, 9); });
    EXPECT_EQ (fx.banks[3].midiOutChannel, 9);
    EXPECT_EQ (fx.midiOutChannel, 1);
}

TEST_F (XYWiring, TheRoutingViewListsEveryBlocksEffectiveRoute)
{
    drawBlock (60, 72);
    xy().blocks[0].name = "Lead";
    // An empty name makes the view fall back to the block's place counted from one, so index 1 is
    // listed as "Pattern 2".
    xy().blocks[1].name = {};
    stateOf (0).stepFx.midiOutChannel = 17;
    auto& second = stateOf (1).stepFx;
    second.midiInChannel = 1000;
    second.internalMidiSourceBlock = 0;
    second.cueBank = 1;
    second.banks[1].separateMidiOutput = true;
    second.banks[1].midiOutChannel = 4;

    const auto routes = xy().getPatternIoRoutes();
    ASSERT_EQ (routes.size(), 2u);
    EXPECT_EQ (routes[0].displayName, "Lead");
    EXPECT_EQ (routes[0].midiOutCode, 17) << "the Global Matrix route is listed as itself";
    EXPECT_EQ (routes[1].displayName, "Pattern 2");
    EXPECT_EQ (routes[1].blockId, stateOf (1).blockId);
    EXPECT_EQ (routes[1].midiInCode, 1000);
    EXPECT_EQ (routes[1].internalMidiSource, 0);
    EXPECT_EQ (routes[1].midiOutCode, 4) << "the cue bank's own output";

    // Turning the block void changes its listed output from 4 to 1 although bank 1 is still the
    // cue bank with an output of its own: banks do not count for a void pattern.
    stateOf (1).patternType = 1;
    EXPECT_EQ (xy().getPatternIoRoutes()[1].midiOutCode, 1) << "a void pattern uses the pattern's output";
}

TEST_F (XYWiring, TheMatrixOffersOnlyStepsThatReallyAlternate)
{
    auto entry = [] (int mask, int mode = 0)
    {
        IntervalEntry e;
        e.alternateActiveMask = mask;
        e.alternatePlaybackMode = mode;
        return e;
    };
    auto& banks = stateOf (0).stepFx.banks;
    banks[0].patternEntries = {entry (1), entry (0), entry (-1), entry (2), entry (15, 1), entry (4), entry (99)};
    banks[1].patternEntries = {entry (1), entry (1), entry (1), entry (1), entry (3), entry (8)};

    // The lane count is the position of the highest set bit, taken as the largest over the banks.
    // Mask 2 gives step 4 two lanes; at step 6, mask 4 gives three and bank B's 8 gives four, so
    // four wins. Mask 99 is capped to 15 and gives four lanes; keeping only its low four bits
    // would leave 3, which is two lanes. A step whose result is below two is left out.
    const auto targets = xy().getAlternateStepTargets (stateOf (0).blockId);
    std::vector<std::pair<int, int>> listed;
    for (const auto& target : targets)
        listed.emplace_back (target.step, target.laneCount);

    // Steps 1-3 play A1 only; step 5 alternates only through bank B (bank A's Random entry counts for nothing);
    // step 6 takes bank B's four lanes; a mask above 15 is capped.
    const std::vector<std::pair<int, int>> expected{{4, 2}, {5, 2}, {6, 4}, {7, 4}};
    EXPECT_EQ (listed, expected);
    // An id that belongs to no block gives an empty list.
    EXPECT_TRUE (xy().getAlternateStepTargets (987654321).empty());
}

TEST_F (XYWiring, TheMatrixPortsAreTheProcessors)
{
    drawBlock (60, 72);
    const auto ports = xy().getMatrixPorts();
    ASSERT_EQ (ports.size(), 2u);
    EXPECT_EQ (ports[1].blockId, stateOf (1).blockId);
}

//======================================================================================================================
// The StepFX page's routing choices.

TEST_F (XYWiring, SourceChoicesLeaveOutTheFocusedBlock)
{
    drawBlock (30, 40);
    drawBlock (50, 60);
    xy().blocks[2].name = "Bass";
    selectBlock (1);

    const auto choices = editor().stepEffects.sourcePatternsProvider();
    // The number in each pair is the block's index in the panel's list, so it jumps from 0 to 2
    // where the focused block is left out. The first label is built from the panel because the
    // test does not set that name.
    const std::vector<std::pair<int, juce::String>> expected{
        {0, xy().blocks[0].displayName().isEmpty() ? juce::String ("Pattern 1") : xy().blocks[0].displayName()},
        {2, "Bass"}};
    EXPECT_EQ (choices, expected);
}

TEST_F (XYWiring, AMadrigalMemberSeesItsRoutesAndItsFellowMembers)
{
    drawBlock (30, 40);
    drawBlock (50, 60);
    drawBlock (70, 80);
    MadrigalState madrigal;
    // The members are listed in the order 2, 0, 1 so that place and index differ. Seen from block
    // 0, block 2 comes first and is "Pattern 1", and block 1 comes third and is "Pattern 3", while
    // the numbers in the pairs remain list indices.
    madrigal.memberBlockIds = {xy().blocks[2].id, xy().blocks[0].id, xy().blocks[1].id};
    madrigal.membersNotReceivingInput = {xy().blocks[0].id};
    xy().madrigals = {madrigal};

    const auto member = editor().stepEffects.madrigalRoutingContextProvider (stateOf (0).stepFx);
    EXPECT_TRUE (member.isMadrigalMember);
    EXPECT_FALSE (member.receivesMadrigalInput);
    EXPECT_TRUE (member.usesMadrigalOutput);
    const std::vector<std::pair<int, juce::String>> others{{2, "Pattern 1"}, {1, "Pattern 3"}};
    EXPECT_EQ (member.otherMemberPatterns, others) << "labelled by their place in the madrigal";

    // Block 3 is in no madrigal. It still reports that it receives input, since the flag turns
    // false only for a member listed in membersNotReceivingInput.
    const auto outsider = editor().stepEffects.madrigalRoutingContextProvider (stateOf (3).stepFx);
    EXPECT_FALSE (outsider.isMadrigalMember);
    EXPECT_TRUE (outsider.receivesMadrigalInput);
    EXPECT_TRUE (outsider.otherMemberPatterns.empty());

    // The provider is asked with a StepFX pattern rather than an index, so it must also cope with
    // one that belongs to no block.
    StepFxPattern unowned;
    EXPECT_FALSE (editor().stepEffects.madrigalRoutingContextProvider (unowned).isMadrigalMember);
}

TEST_F (XYWiring, TheMadrigalListReachesTheProcessor)
{
    drawBlock (60, 72);
    MadrigalState madrigal;
    madrigal.memberBlockIds = {stateOf (0).blockId, stateOf (1).blockId};
    // The slot carries the whole list as its argument; the panel's own madrigals are left
    // untouched here, so the processor can only have got it from the call.
    inAMessage ([&] { xy().onMadrigalsChanged ({madrigal}); });
    ASSERT_EQ (processor().madrigals.size(), 1u);
    EXPECT_EQ (processor().madrigals[0].memberBlockIds, madrigal.memberBlockIds);
}

//======================================================================================================================
// The arrangement.

TEST_F (XYWiring, ResizingRetypingAndSwitchingOffReachTheProcessor)
{
    drawBlock (60, 72);
    xy().blocks[1].lowNote = 62;
    xy().blocks[1].highNote = 70;
    inAMessage ([&] { xy().onBlockRangeChanged (1, 62, 70); });
    EXPECT_EQ (stateOf (1).noteMin, 62);
    EXPECT_EQ (stateOf (1).noteMax, 70);

    // Block 0 is retyped because it has the focus: the change must reach the open pages as well as
    // the block's state.
    xy().blocks[0].type = 1;
    inAMessage ([&] { xy().onBlockTypeChanged (0, 1); });
    EXPECT_EQ (stateOf (0).patternType, 1);
    EXPECT_TRUE (editor().stepEffects.isVoidPatternMode()) << "the focused block's page turns void";
    EXPECT_FALSE (editor().intervalInput.isVisible());

    xy().blocks[1].active = false;
    inAMessage ([&] { xy().onBlockActiveChanged (1, false); });
    EXPECT_FALSE (stateOf (1).active);
}

TEST_F (XYWiring, AGlobalMatrixEditReachesTheProcessor)
{
    auto rows = xy().globalMatrixRows;
    rows[5].enabled = true;
    rows[5].amount = 42;
    // The slot has no arguments, so the edited rows must be in the panel before it is called; the
    // handler can only read them from there.
    xy().globalMatrixRows = rows;
    inAMessage ([&] { xy().onGlobalMatrixChanged(); });
    EXPECT_EQ (processor().globalModMatrixRows[5].amount, 42);
}

//======================================================================================================================
// End to end: a second block drawn over 60..72 plays with the first from the same host note.

TEST_F (XYWiring, AHostNoteInsideADrawnBlockPlaysBothBlocks)
{
    drawBlock (60, 72);
    ASSERT_EQ (processor().blocks.size(), 2u);

    // Note 64 lies within 60 to 72 and also within the first block's range, so a single note-on
    // must start both engines.
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    rig.host.renderBlocks (4);

    EXPECT_EQ (engineOf (0).getHeldNote(), 64);
    EXPECT_EQ (engineOf (1).getHeldNote(), 64);
    EXPECT_TRUE (engineOf (0).isPlaying());
    EXPECT_TRUE (engineOf (1).isPlaying());

    xy().blocks[1].name = "Bass";
    editor().resized();
    const auto image = renderComponent (xy());
    saveScreenshot (image, "wiring/two-blocks.png");
    EXPECT_GT (countDistinctColours (image), 8) << "a blank render";
}

//======================================================================================================================
// MIDI learn.

// A controller from the host reaches a Pattern Matrix row waiting for Learn through the processor's relay, and the
// window recompiles. The Global Matrix is offered the same controller first; with no lane waiting it takes nothing.
TEST_F (XYWiring, AHostControllerIsLearntByTheWaitingPatternMatrixRow)
{
    auto& page = editor().stepEffects;
    inAMessage (
        [&]
        {
            page.getPatternMatrixView().sourceBoxes[3].setSelectedId (patternmatrix::kSourceMidiCc,
                                                                      juce::sendNotificationSync);
        });
    page.getPatternMatrixView().detailBoxes[3].setSelectedId (matrixedits::kLearnItemId, juce::sendNotificationSync);
    // Choosing the source and Learn may already have caused a compile. Clearing the list makes
    // sure that what is recorded afterwards comes from the controller.
    compiled.clear();

    rig.host.sendAndRoute (juce::MidiMessage::controllerEvent (1, 74, 100));

    EXPECT_EQ (stateOf (0).stepFx.patternMatrix[3].sourceId, patternmatrix::kSourceMidiCc);
    // The stored detail is the controller number plus one, so 74 becomes 75. Controller 0 thereby
    // gets 1, which a JUCE ComboBox can hold, as it keeps id 0 for no selection.
    EXPECT_EQ (stateOf (0).stepFx.patternMatrix[3].sourceDetailId, 75) << "controller 74";
    EXPECT_EQ (page.getPatternMatrixView().detailBoxes[3].getSelectedId(), 75);
    EXPECT_FALSE (compiled.empty()) << "the learnt row reaches playback";

    // A second controller shows that Learn ends after one: a row still waiting would now hold 21.
    rig.host.sendAndRoute (juce::MidiMessage::controllerEvent (1, 20, 100));
    EXPECT_EQ (stateOf (0).stepFx.patternMatrix[3].sourceDetailId, 75) << "the learn is over";
}

// With a Pattern Matrix row and a Global Matrix lane both waiting for Learn, one controller from the host is learnt by
// both: each shows it, the processor gets the Global Matrix row, and the window recompiles.
TEST_F (XYWiring, AHostControllerIsLearntByBothMatricesWaitingForIt)
{
    auto& page = editor().stepEffects;
    inAMessage (
        [&]
        {
            page.getPatternMatrixView().sourceBoxes[3].setSelectedId (patternmatrix::kSourceMidiCc,
                                                                      juce::sendNotificationSync);
        });
    page.getPatternMatrixView().detailBoxes[3].setSelectedId (matrixedits::kLearnItemId, juce::sendNotificationSync);
    // The lane is made to wait after the row, so both are waiting when the one controller arrives.
    // If the first taker used it up, the other would keep waiting and fail the checks below.
    setLaneLearningAController (xy(), 2);
    auto& lane = xy().getGlobalMatrixLanes().lanes[2];
    compiled.clear();

    rig.host.sendAndRoute (juce::MidiMessage::controllerEvent (1, 74, 100));

    EXPECT_EQ (stateOf (0).stepFx.patternMatrix[3].sourceDetailId, 75) << "controller 74";
    EXPECT_EQ (page.getPatternMatrixView().detailBoxes[3].getSelectedId(), 75);
    EXPECT_EQ (xy().globalMatrixRows[2].sourceDetailId, 75);
    EXPECT_EQ (lane.sourceDetailBox->getText(), "CC74");
    // Compares the whole row, so a learnt detail that reached the processor without the row's
    // other fields would fail as well.
    EXPECT_EQ (processor().globalModMatrixRows[2], xy().globalMatrixRows[2]);
    EXPECT_TRUE (processor().globalModMatrixRows[2].isActive());
    EXPECT_FALSE (compiled.empty()) << "the learnt rows reach playback";

    rig.host.sendAndRoute (juce::MidiMessage::controllerEvent (1, 20, 100));
    EXPECT_EQ (stateOf (0).stepFx.patternMatrix[3].sourceDetailId, 75) << "both learns are over";
    EXPECT_EQ (processor().globalModMatrixRows[2].sourceDetailId, 75);
}
