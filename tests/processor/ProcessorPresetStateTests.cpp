/*
 * Moves presets between a live processor and a DeviceState and checks what survives the trip.
 * Tests on the shared fixture set fields on the processor or its blocks, capture a DeviceState,
 * edit that copy, hand it to applyPresetData and read the processor or a second capture. The later
 * tests feed presets in as XML or as compressed state, the latter through setStateInformation on a
 * second thread while this one renders. Those judge the restore by the note events the host rig
 * recorded, so old and new presets play on different channels to tell them apart.
 */
#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "persistence/PresetSerializer.h"
#include "support/BusyPatternState.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <thread>

// A whole preset out of and into the live processor: what a capture takes from the blocks, the Global Matrix, the
// zones, the pools and the madrigals, and how applying a preset reuses, makes and destroys blocks, adopts ids,
// restores links and clamps the tempo.

namespace
{
using namespace velmo::test;

// The MIDI In code that makes a pattern listen to another pattern instead of a channel. A stored
// link counts only together with this code: with 3 or 0 in its place the link cases below capture
// source -1.
constexpr int kPatternInput = 1000;

// Fills a newly made state, so nothing of an earlier capture can show through. The caller owns the
// result and may edit it freely before applying it.
std::unique_ptr<DeviceState> capture (const VelmoAudioProcessor& processor)
{
    auto state = std::make_unique<DeviceState>();
    processor.captureDeviceState (*state);
    return state;
}

// Gives the tests at least three blocks at indices 0 to 2 and direct access to the processor's own
// fields. Expected values such as a focus clamped to 2 rest on that count.
class PresetState : public ::testing::Test
{
protected:
    PresetState()
    {
        // Tops the list up rather than adding a fixed number, so the block the host rig starts
        // with is counted in.
        while (processor.blocks.size() < 3)
            rig.appendBlock();
    }

    // Looks the block up at each call. Applying a preset with patterns replaces the block objects,
    // so a reference taken before applyPresetData must not be used after it.
    PatternState& stateOf (int index) { return processor.blocks[(size_t) index]->state; }

    // Must stay declared before the reference below, which is initialised from it: members are
    // built in declaration order.
    ProcessorHost rig;
    VelmoAudioProcessor& processor = *rig.processor;
};

TEST_F (PresetState, ACaptureTakesTheWholePresetWithTheFocusedPatternsCurrentIdentity)
{
    processor.presetName = "Song";
    processor.presetUuid = "preset-uuid";
    processor.tempo = 133.5;
    // The focused pattern has two identities, the processor's current one and the one stored in
    // its block. They are set to differ here: the capture takes the current name, but falls back
    // to the stored uuid because the current one is empty.
    processor.focusedBlockIndex = 1;
    processor.currentPatternName = "Edited name";
    processor.currentPatternUuid = "";
    stateOf (1).name = "Stored name";
    stateOf (1).uuid = "stored-uuid";
    stateOf (2).noteMin = 60;
    processor.globalModMatrixRows[7].amount = 33;
    processor.multiPatternBehaviours["0,1"] = 3;
    processor.midiPools[2].name = "Bass pool";
    processor.madrigals.push_back (MadrigalState{});
    processor.madrigals.back().name = "Choir";

    const auto state = capture (processor);

    EXPECT_EQ (state->name, "Song");
    EXPECT_EQ (state->uuid, "preset-uuid");
    EXPECT_EQ (state->tempo, 133.5);
    EXPECT_EQ (state->focusedBlock, 1);
    ASSERT_EQ (state->blocks.size(), 3u);
    EXPECT_EQ (state->blocks[1].name, "Edited name");
    EXPECT_EQ (state->blocks[1].uuid, "stored-uuid") << "an empty current uuid keeps the block's";
    EXPECT_EQ (state->blocks[2].noteMin, 60);
    EXPECT_EQ (state->blocks[0].blockId, stateOf (0).blockId);
    EXPECT_EQ (state->globalMatrixRows[7].amount, 33);
    EXPECT_EQ (state->multiPatternBehaviours, processor.multiPatternBehaviours);
    EXPECT_EQ (state->midiPools[2].name, "Bass pool");
    ASSERT_EQ (state->madrigals.size(), 1u);
    EXPECT_EQ (state->madrigals[0].name, "Choir");

    // An index outside the list is pulled to the nearest block: with three blocks, -4 gives 0 and
    // 9 gives 2.
    processor.focusedBlockIndex = -4;
    EXPECT_EQ (capture (processor)->focusedBlock, 0);
    processor.focusedBlockIndex = 9;
    EXPECT_EQ (capture (processor)->focusedBlock, 2);
}

// (MIDI In code, source, stored multiplier) -> (captured source, captured multiplier)
struct LinkCase
{
    int midiIn;
    int source;
    int multiplier;
    int capturedSource;
    int capturedMultiplier;
};

// A capture writes the link twice: checked, into the block's own two fields, and raw, inside
// stepFx. The checked pair falls back to source -1 and multiplier 1 when MIDI In is not the
// pattern input or the source is negative.
TEST_F (PresetState, ACaptureStoresAPatternLinkOnlyForPatternInputWithItsMultiplierSnapped)
{
    // Multipliers snap down to 1, 2, 4 or 8: 3 becomes 2, 5 becomes 4, 16 stops at 8 and 0 is
    // raised to 1. In the last three rows there is no link to keep, so their stored 8 and 4 are
    // dropped for 1.
    const LinkCase cases[] = {
        {kPatternInput, 2, 0, 2, 1},
        {kPatternInput, 2, 3, 2, 2},
        {kPatternInput, 2, 5, 2, 4},
        {kPatternInput, 2, 16, 2, 8},
        {kPatternInput, -1, 8, -1, 1},
        {3, 2, 8, -1, 1},
        {0, 1, 4, -1, 1},
    };
    for (const auto& link : cases)
    {
        auto& stepFx = stateOf (0).stepFx;
        stepFx.midiInChannel = link.midiIn;
        stepFx.internalMidiSourceBlock = link.source;
        stepFx.internalMidiClockMultiplier = link.multiplier;

        const auto state = capture (processor);
        EXPECT_EQ (state->blocks[0].internalMidiSourceBlock, link.capturedSource) << link.midiIn << " " << link.source;
        EXPECT_EQ (state->blocks[0].internalMidiClockMultiplier, link.capturedMultiplier) << link.multiplier;
        EXPECT_EQ (state->blocks[0].stepFx.internalMidiSourceBlock, link.source) << "the pattern keeps its fields";
    }
}

TEST_F (PresetState, ACaptureInTheMidiThroughStateHoldsNoPatternsButEverythingElse)
{
    // An empty list of patterns puts the processor in the MIDI through state. The capture then
    // reports focus -1, which differs from the 0 that a negative focus gives while patterns exist.
    processor.synchronizePatternPresentation ({});
    processor.multiPatternBehaviours["0"] = 2;
    processor.midiPools[0].midiOutChannel = 4;
    processor.madrigals.resize (1);
    processor.globalModMatrixRows[0].amount = 5;

    const auto state = capture (processor);
    EXPECT_TRUE (state->blocks.empty());
    EXPECT_EQ (state->focusedBlock, -1);
    EXPECT_EQ (state->multiPatternBehaviours.size(), 1u);
    EXPECT_EQ (state->midiPools[0].midiOutChannel, 4);
    EXPECT_EQ (state->madrigals.size(), 1u);
    EXPECT_EQ (state->globalMatrixRows[0].amount, 5);
}

TEST_F (PresetState, APresetAppliedToAnotherProcessorCapturesTheSame)
{
    processor.presetName = "Round trip";
    processor.tempo = 97.0;
    processor.focusedBlockIndex = 2;
    // Block 2 has the focus, so its identity is set through the processor. A name written to the
    // block's state alone would lose to the current name when captured.
    processor.setBlockPatternIdentity (2, "Third", "uuid-3");
    stateOf (0).noteMax = 59;
    stateOf (1).laneIndex = 1;
    stateOf (1).blockName = "Lead";
    stateOf (1).userComment = "a comment";
    stateOf (1).intervalPattern.rows.resize (3);
    stateOf (1).stepFx.midiOutChannel = 5;
    // The link is already in the form a capture keeps, with the pattern input code, a source
    // inside the preset and a multiplier of 2, so snapping cannot cause a difference between the
    // two captures.
    stateOf (2).stepFx.midiInChannel = kPatternInput;
    stateOf (2).stepFx.internalMidiSourceBlock = 1;
    stateOf (2).stepFx.internalMidiClockMultiplier = 2;
    processor.multiPatternBehaviours["1,2"] = 6;
    // Pools refer to patterns by block id, not by index, so this source still means the same
    // pattern only if the other processor takes over the stored ids.
    processor.midiPools[1].patternSourceBlockIds = {stateOf (0).blockId};
    const auto saved = capture (processor);

    ProcessorHost other;
    other.processor->applyPresetData (*saved);
    const auto restored = capture (*other.processor);

    EXPECT_EQ (*restored, *saved);
    EXPECT_EQ (other.processor->presetName, "Round trip");
    EXPECT_EQ (other.processor->currentPatternName, "Third");
    EXPECT_EQ (other.processor->currentPatternUuid, "uuid-3");
    // Equal captures alone would not show that the preset is playable, so the link is also
    // followed into the live pattern and the multiplier into the engine's clock.
    EXPECT_EQ (other.block (2).state.stepFx.internalMidiSourceBlock, 1);
    EXPECT_EQ (other.block (2).engine->getClockSettings().clockMultiplier, 2);
    EXPECT_GT (other.mainEngine (1).getStepCount(), 0) << "every pattern is compiled and installed";
}

TEST_F (PresetState, AppliedLinksAreMadeLiveAndALinkOutsideThePresetIsDropped)
{
    auto state = capture (processor);
    // The link goes into the block's own fields, leaving stepFx as captured. Applying must carry
    // it over: MIDI In becomes the pattern input, the source becomes 2 and the multiplier 6 snaps
    // down to 4.
    state->blocks[0].internalMidiSourceBlock = 2;
    state->blocks[0].internalMidiClockMultiplier = 6;
    state->blocks[1].internalMidiSourceBlock = 3; // names no block of the preset
    // An ordinary channel beside the bad link: dropping the link must leave this MIDI In at 4.
    state->blocks[1].stepFx.midiInChannel = 4;
    // A bank with a MIDI input of its own can hold a link as well, and it is checked against the
    // same list: 7 is outside blocks 0 to 2, so it ends as -1.
    auto& bank = state->blocks[2].stepFx.banks[1];
    bank.separateMidiInput = true;
    bank.midiInOverrideChannel = kPatternInput;
    bank.internalMidiSourceBlock = 7;

    processor.applyPresetData (*state);

    EXPECT_EQ (stateOf (0).stepFx.midiInChannel, kPatternInput);
    EXPECT_EQ (stateOf (0).stepFx.internalMidiSourceBlock, 2);
    EXPECT_EQ (stateOf (0).stepFx.internalMidiClockMultiplier, 4);
    EXPECT_EQ (processor.blocks[0]->engine->getClockSettings().clockMultiplier, 4);
    EXPECT_EQ (stateOf (1).stepFx.internalMidiSourceBlock, -1);
    EXPECT_EQ (stateOf (1).internalMidiSourceBlock, -1);
    EXPECT_EQ (stateOf (1).stepFx.midiInChannel, 4);
    EXPECT_EQ (stateOf (2).stepFx.banks[1].internalMidiSourceBlock, -1);
}

TEST_F (PresetState, StoredIdsAreAdoptedAndAMissingIdIsDrawnFresh)
{
    // Lies well ahead of the counter, so no id drawn so far can equal it. It is taken relative to
    // the counter because other tests draw ids in the same process.
    const auto adopted = blockIdCounter().load() + 500;
    auto state = capture (processor);
    state->blocks[0].blockId = adopted;
    state->blocks[1].blockId = kInvalidBlockId;

    processor.applyPresetData (*state);

    EXPECT_EQ (stateOf (0).blockId, adopted);
    EXPECT_GT (stateOf (1).blockId, adopted) << "drawn after the adoption";
    EXPECT_EQ (stateOf (2).blockId, state->blocks[2].blockId);
    // Drawing one more id shows where the counter stands: directly after block 1's. So adoption
    // moved the counter past the stored ids, and the one missing id cost a single draw. The check
    // itself uses up an id.
    EXPECT_EQ (takeNextId (blockIdCounter()), stateOf (1).blockId + 1);
}

// A preset's blocks are made aside with engines of their own and take the old ones' place at once: the engines the
// audio thread was playing are never rewritten under it.
TEST_F (PresetState, EveryPatternGetsNewPreparedEnginesAndTheOldOnesGo)
{
    // Kept for comparing addresses, not for access, since the block it points to is gone after the
    // first apply.
    const auto* first = processor.blocks[0].get();
    auto state = capture (processor);

    state->blocks.resize (2);
    processor.applyPresetData (*state);
    ASSERT_EQ (processor.blocks.size(), 2u);
    EXPECT_NE (processor.blocks[0].get(), first);
    EXPECT_EQ (stateOf (0).blockId, state->blocks[0].blockId) << "the same block, in new engines";

    // Grows the list from two blocks to four with copies of block 1. The copies carry its id too,
    // so both are marked invalid and must come back with ids that differ from one another.
    state->blocks.resize (4, state->blocks[1]);
    state->blocks[2].blockId = state->blocks[3].blockId = kInvalidBlockId;
    processor.applyPresetData (*state);
    ASSERT_EQ (processor.blocks.size(), 4u);
    for (const auto& block : processor.blocks)
        block->forEachEngine ([] (PlaybackEngine& engine) { EXPECT_TRUE (engine.isMidiOutputEnabled()); });
    EXPECT_NE (stateOf (2).blockId, stateOf (3).blockId);
}

// Applies one state that carries leftovers of many kinds: runtime values, an out-of-range cue
// bank, layers that disagree with the settings, a pool's selected source and a retired block.
TEST_F (PresetState, ApplyingStartsFromFreshRuntimeStateLayersAndPools)
{
    auto state = capture (processor);
    state->blocks[0].runtimeState.midiTransposeRoot = 40;
    state->blocks[0].stepFx.cueBank = 9; // clamped to bank D
    // Layer 3 belongs to the bank that the cue value 9 is clamped to. With the layers marked as
    // initialised, its octave shift of 2 goes into the sequence settings, while its clock sync
    // mode does not replace the one stored there.
    state->blocks[0].bankSequenceLayers[3].clockSyncMode = 2;
    state->blocks[0].bankSequenceLayers[3].midiOctaveShift = 2;
    state->blocks[0].stepFxBankSequenceLayersInitialised = true;
    // The opposite case: the layers are marked as not initialised, so the stored 2 in layer 2 is
    // ignored and the layer is rebuilt from the settings with -1.
    state->blocks[1].sequenceSettings.midiOctaveShift = -1;
    state->blocks[1].bankSequenceLayers[2].midiOctaveShift = 2;
    state->blocks[1].stepFxBankSequenceLayersInitialised = false;
    processor.midiPoolRuntimes[3].selectedSource = 5;
    // A removed block waits in retiredBlocks for a while. The assertion makes sure there is one,
    // otherwise the check for an empty list at the end would prove nothing.
    processor.removeBlock (2);
    ASSERT_FALSE (processor.retiredBlocks.empty());

    processor.applyPresetData (*state);

    EXPECT_EQ (stateOf (0).runtimeState, PatternRuntimeState{});
    EXPECT_EQ (stateOf (0).sequenceSettings.midiOctaveShift, 2) << "the cue bank's layer is applied";
    EXPECT_EQ (stateOf (0).sequenceSettings.clockSyncMode, state->blocks[0].sequenceSettings.clockSyncMode);
    EXPECT_EQ (stateOf (1).bankSequenceLayers[2].midiOctaveShift, -1) << "layers derived from the settings";
    EXPECT_TRUE (stateOf (1).stepFxBankSequenceLayersInitialised);
    EXPECT_EQ (processor.midiPoolRuntimes[3].selectedSource, -1);
    EXPECT_TRUE (processor.retiredBlocks.empty());
}

TEST_F (PresetState, TheFocusIsClampedToThePatternsAndTheRestoreIsAnnouncedOnce)
{
    int announcements = 0;
    processor.onStateRestored = [&announcements] { ++announcements; };
    auto state = capture (processor);
    state->blocks[2].name = "Last";
    state->blocks[2].uuid = "last-uuid";

    // Past the end of three patterns, so the focus lands on index 2, and the current name and uuid
    // must follow to that block.
    state->focusedBlock = 12;
    processor.applyPresetData (*state);
    EXPECT_EQ (processor.focusedBlockIndex, 2);
    EXPECT_EQ (processor.currentPatternName, "Last");
    EXPECT_EQ (processor.currentPatternUuid, "last-uuid");

    // In a preset with patterns, -1 does not mean the MIDI through state; it is clamped to the
    // first block.
    state->focusedBlock = -1;
    processor.applyPresetData (*state);
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (announcements, 2);
}

TEST_F (PresetState, APresetWithoutPatternsKeepsOneBlockAsTheMidiThroughState)
{
    const auto* first = processor.blocks[0].get();
    // A copy, not a reference, because the same block object stays in place and a reference would
    // compare the pattern with itself.
    const auto pattern = stateOf (0);
    auto state = capture (processor);
    state->blocks.clear();
    state->focusedBlock = -1;
    state->name = "Through";
    state->midiPools[5].midiOutChannel = 9;

    processor.applyPresetData (*state);

    ASSERT_EQ (processor.blocks.size(), 1u);
    // Unlike a preset with patterns, an empty one keeps the existing block object.
    // hasPatternBlocks, not the size of the list, tells that there are no patterns.
    EXPECT_EQ (processor.blocks[0].get(), first);
    EXPECT_EQ (stateOf (0), pattern) << "its pattern unchanged";
    EXPECT_FALSE (processor.hasPatternBlocks);
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (processor.currentPatternName, "");
    EXPECT_EQ (processor.presetName, "Through");
    EXPECT_EQ (processor.midiPools[5].midiOutChannel, 9);
    // The kept block stays out of the capture, so an empty preset comes back empty instead of
    // gaining a pattern.
    EXPECT_EQ (*capture (processor), *state);

    // From an empty list too.
    processor.removeBlock (0);
    processor.applyPresetData (*state);
    EXPECT_EQ (processor.blocks.size(), 1u);
    EXPECT_FALSE (processor.hasPatternBlocks);
}

// stored tempo -> the preset tempo
struct TempoCase
{
    double stored;
    int bpm;
};

// The fraction is cut off before the limits of 1 and 999 apply: 99.9 gives 99, and 0.4 becomes 0
// and is raised to 1. A double beyond the range of int cannot be converted in defined C++, so such
// values take the fallback of 1: 1500 is clamped to 999, but 1.0e12 gives 1.
TEST_F (PresetState, TheStoredTempoIsTruncatedAndClampedAndANonNumberGivesOne)
{
    const TempoCase cases[] = {
        {0.4, 1},
        {1500.0, 999},
        {99.9, 99},
        {120.0, 120},
        {-3.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), 1},
        {1.0e12, 1},
        {-1.0e12, 1},
    };
    auto state = capture (processor);
    for (const auto& tempo : cases)
    {
        state->tempo = tempo.stored;
        processor.applyPresetData (*state);
        EXPECT_EQ (processor.tempo, (double) tempo.bpm) << tempo.stored;
    }

    // The truncated tempo must reach the engines too, here the one of the last block, and not just
    // the processor's field.
    state->tempo = 150.7;
    processor.applyPresetData (*state);
    EXPECT_EQ (rig.mainEngine (2).getClockSettings().tempo, 150);
}
} // namespace

namespace
{
TEST_F (PresetState, AppliedMadrigalsAreNormalisedAgainstTheBlocksInPlace)
{
    auto state = capture (processor);
    // Reads the ids from the captured state, so members name the blocks as the preset stores them.
    const auto idOf = [&state] (int index) { return state->blocks[(size_t) index].blockId; };

    MadrigalState first;
    first.madrigalId = 501;
    first.memberBlockIds = {idOf (0), idOf (1), 987654321}; // the last names no block
    MadrigalState second;
    second.madrigalId = 502;
    second.memberBlockIds = {idOf (1), idOf (2)}; // block 1 already belongs to the first
    // Three empty madrigals bring the list to five, which is then checked against the limit. The
    // two with members come first and must keep their places.
    state->madrigals = {first, second, MadrigalState{}, MadrigalState{}, MadrigalState{}};

    processor.applyPresetData (*state);

    ASSERT_LE (processor.madrigals.size(), (size_t) MadrigalState::kMaxMadrigals);
    EXPECT_EQ (processor.madrigals[0].memberBlockIds, (std::vector<std::uint64_t>{idOf (0), idOf (1)}));
    EXPECT_EQ (processor.madrigals[1].memberBlockIds, (std::vector<std::uint64_t>{idOf (2)}));
}

// The preset reader takes a madrigal's first four non-zero member ids as stored; applying the preset keeps those that
// name a block, once each. Blocks that never made it into the madrigal keep their own MIDI In and Out.
TEST (PresetStateMadrigals, AppliedMembersAreTheStoredOnesThatNameABlockOnce)
{
    DeviceState loaded;
    ASSERT_TRUE (PresetSerializer::loadPreset (PresetSerializer::presetFromXml (R"(<Preset version="13">
        <Block blockId="1"/><Block blockId="2"/><Block blockId="3"/><Block blockId="4"/>
        <Madrigals><Madrigal madrigalId="700" midiOutChannel="5">
          <MadrigalMember blockId="99"/><MadrigalMember blockId="1"/><MadrigalMember blockId="1"/>
          <MadrigalMember blockId="2"/><MadrigalMember blockId="3"/><MadrigalMember blockId="4"/>
        </Madrigal></Madrigals></Preset>)"),
                                               loaded));
    ASSERT_EQ (loaded.madrigals.size(), 1u);
    // The limit of four counts the stored entries before any filtering. The unknown 99 and the
    // repeated 1 use up two places, so 3 and 4 are not read, and applying leaves just 1 and 2.
    EXPECT_EQ (loaded.madrigals[0].memberBlockIds, (std::vector<std::uint64_t>{99, 1, 1, 2}));

    ProcessorHost rig;
    auto& processor = *rig.processor;
    processor.applyPresetData (loaded);

    ASSERT_EQ (processor.madrigals.size(), 1u);
    EXPECT_EQ (processor.madrigals[0].memberBlockIds, (std::vector<std::uint64_t>{1, 2}));
    ASSERT_EQ (processor.blocks.size(), 4u);
    // Joining shows in the pattern itself: a member's MIDI Out becomes the madrigal's 5, while the
    // two blocks left out still have input 0 and output 1.
    for (const int member : {0, 1})
        EXPECT_EQ (processor.blocks[(size_t) member]->state.stepFx.midiOutChannel, 5) << "member " << member;
    for (const int other : {2, 3})
    {
        const auto& stepFx = processor.blocks[(size_t) other]->state.stepFx;
        EXPECT_EQ (stepFx.midiInChannel, 0) << "block " << other;
        EXPECT_EQ (stepFx.midiOutChannel, 1) << "block " << other;
    }
}

// A host restores on a thread of its own while the audio thread goes on rendering blocks.
void restoreOnAHostThreadWhileTheAudioPlays (ProcessorHost& rig, const juce::MemoryBlock& data)
{
    // Written by the host thread and read by this one, so it has to be atomic.
    std::atomic<bool> restored{false};
    std::thread host (
        [&]
        {
            rig.processor->setStateInformation (data.getData(), (int) data.getSize());
            // Set after setStateInformation has returned, so the loop below goes on rendering for
            // as long as the restore takes. If the restore is very quick the loop may render
            // nothing; callers render further blocks themselves.
            restored.store (true);
        });
    while (!restored.load())
        rig.renderBlock();
    // The thread uses this function's locals by reference, and destroying a std::thread that was
    // not joined ends the program.
    host.join();
}

// A restored preset ends what the old one plays: a pattern whose block the preset moves away from the held key would
// otherwise never hear the key's release and play on forever.
TEST (PresetStateInAHost, APatternPlayingWhenAPresetArrivesEndsWithItsKey)
{
    ProcessorHost rig;
    auto& processor = *rig.processor;
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    rig.renderBlocks (8);
    ASSERT_TRUE (rig.mainEngine (0).isPlaying());

    auto state = capture (processor);
    // A new id makes this a different block, and the range 21 to 59 leaves out the held key 60.
    // The note-off sent later therefore falls outside the new pattern, and the old note has to be
    // ended by the restore.
    state->blocks[0].blockId = 777001;
    state->blocks[0].noteMin = 21;
    state->blocks[0].noteMax = 59;
    processor.applyPresetData (*state);
    rig.renderBlocks (2);

    rig.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    rig.renderBlocks (40);
    EXPECT_FALSE (rig.mainEngine (0).isPlaying());
    EXPECT_TRUE (soundingNotes (rig.events()).empty());
}
// A host recalls a state while the song plays: the new blocks take the old ones' place at one audio block boundary,
// where everything the old preset sounded ends (at the block's first sample, before anything of the new preset), and
// from where no note of the old preset starts again. The old blocks play on channel 1, the new ones on channel 2.
TEST (PresetStateInAHost, ARestoreWhilePlayingEndsEveryOldNoteAtOneBoundaryAndStartsNoneAfter)
{
    ProcessorHost rig;
    auto& processor = *rig.processor;
    // Gives the added blocks the ranges 41 to 60, 61 to 80 and 81 to 100. With block 0 cut off at
    // 40, the keys 30, 50, 70 and 90 start one block each.
    for (int added = 1; added < 4; ++added)
        rig.appendBlock (21 + added * 20, 40 + added * 20);
    processor.blocks[0]->state.noteMax = 40;

    auto recalled = capture (processor);
    for (auto& block : recalled->blocks)
    {
        // Without an id of its own the recalled block cannot be matched to one that is playing, so
        // the whole list is new to the processor.
        block.blockId = kInvalidBlockId;
        block.stepFx.midiOutChannel = 2;
    }
    juce::MemoryBlock data;
    PresetSerializer::saveCompressedState (*recalled, data);

    for (const int key : {30, 50, 70, 90})
        rig.send (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90));
    rig.renderBlock();
    rig.runAsyncWork();
    rig.renderBlocks (40);

    restoreOnAHostThreadWhileTheAudioPlays (rig, data);
    rig.renderBlocks (40);

    HostEvents oldPreset;
    for (const auto& event : noteEvents (rig.events()))
        if (event.channel == 1)
            oldPreset.push_back (event);
    ASSERT_FALSE (oldPreset.empty());
    // The last event on the old channel defines the boundary. Should an old note start or end
    // late, the boundary moves with it and the comparison of ended and sounding notes below fails.
    const auto boundary = oldPreset.back().sample;
    const auto blockSize = rig.host.getBlockSize();
    EXPECT_EQ (boundary % blockSize, 0) << "the old notes end at a block's first sample";

    HostEvents before;
    std::set<int> endedThere;
    for (const auto& event : oldPreset)
    {
        if (event.sample < boundary)
        {
            before.push_back (event);
            continue;
        }
        EXPECT_EQ (event.kind, HostEvent::Kind::noteOff) << event << ": nothing of the old preset starts after it";
        endedThere.insert (event.data1);
    }
    // What was sounding is worked out from the events before the boundary alone. The keys of
    // soundingNotes are pairs of channel and note; one channel is left here, so the note is
    // enough.
    std::set<int> soundingBefore;
    for (const auto& [key, count] : soundingNotes (before))
        soundingBefore.insert (key.second);
    EXPECT_FALSE (soundingBefore.empty()) << "the old preset was sounding";
    // Equality checks both directions: a note left hanging and a release for a note that was not
    // sounding both fail.
    EXPECT_EQ (endedThere, soundingBefore) << "what it sounded ends there, and nothing else";
    EXPECT_TRUE (soundingNotes (oldPreset).empty());
    EXPECT_EQ (processor.blocks.size(), 4u);
    EXPECT_EQ (processor.blocks[0]->state.stepFx.midiOutChannel, 2);
}

// The same with a big preset in full flow: eight blocks play chords of ratchets, arpeggios and controller lanes (the
// first through its bank engines), each on its own channel, and two MIDI pools pass notes on to channels 15 and 16.
// Every note the old preset sounds ends at the boundary once, and nothing of it starts after.
TEST (PresetStateInAHost, ARestoreWhileABigPresetAndItsPoolsSoundEndsEachOfTheirNotesOnceAtOneBoundary)
{
    constexpr int kBlocks = 8;
    ProcessorHost rig;
    auto& processor = *rig.processor;
    DeviceState playing;
    // Block n takes the twelve notes from n * 12 and plays on channel n + 1: block 0 has 0 to 11
    // on channel 1, block 7 has 84 to 95 on channel 8. They share input channel 1, so the key
    // alone picks the block.
    for (int block = 0; block < kBlocks; ++block)
    {
        auto pattern = busyPatternState();
        pattern.blockId = (std::uint64_t) (block + 1);
        pattern.laneIndex = block;
        pattern.noteMin = block * 12;
        pattern.noteMax = block * 12 + 11;
        pattern.stepFx.midiInChannel = 1;
        pattern.stepFx.midiOutChannel = 1 + block;
        pattern.stepFx.midiInputHandling = block == 0 ? 1 : 0;
        playing.blocks.push_back (std::move (pattern));
    }
    for (int pool = 0; pool < 2; ++pool)
    {
        // Bit n of the mask stands for channel n + 1: pool 0 gets the value 2 and hears channel 2,
        // pool 1 gets 4 and hears channel 3. The chords below are sent on those two channels.
        playing.midiPools[(size_t) pool].sourceExternalChannelMask = (std::uint16_t) (1u << (pool + 1));
        playing.midiPools[(size_t) pool].midiOutChannel = 15 + pool;
    }
    processor.applyPresetData (playing);

    // A copy with the same block ids this time, so the restore replaces blocks by ones of equal
    // identity. Channels 10 and 11 are free in the old preset and mark what the new one plays.
    auto recalled = playing;
    for (auto& block : recalled.blocks)
        block.stepFx.midiOutChannel = 10;
    for (auto& pool : recalled.midiPools)
        pool.midiOutChannel = 11;
    juce::MemoryBlock data;
    PresetSerializer::saveCompressedState (recalled, data);

    // Both keys lie in block 0's range, so that block holds two keys. The loop after it gives the
    // others one key each, from 17 for block 1 to 89 for block 7.
    for (const int key : {2, 5})
        rig.send (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90));
    for (int block = 1; block < kBlocks; ++block)
        rig.send (juce::MidiMessage::noteOn (1, block * 12 + 5, (juce::uint8) 90));
    for (const int channel : {2, 3})
        for (const int note : {60, 64, 67})
            rig.send (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 90));
    rig.renderBlock();
    rig.runAsyncWork();
    rig.renderBlocks (20);

    restoreOnAHostThreadWhileTheAudioPlays (rig, data);
    rig.renderBlocks (20);

    HostEvents oldPreset;
    for (const auto& event : noteEvents (rig.events()))
        if (event.channel != 10 && event.channel != 11)
            oldPreset.push_back (event);
    ASSERT_FALSE (oldPreset.empty());
    const auto boundary = oldPreset.back().sample;
    EXPECT_EQ (boundary % rig.host.getBlockSize(), 0) << "the old notes end at a block's first sample";

    HostEvents before;
    // Counts note-offs by channel and note rather than collecting them in a set, so a note that is
    // ended twice shows up as a wrong count.
    std::map<std::pair<int, int>, int> endedThere;
    for (const auto& event : oldPreset)
    {
        if (event.sample < boundary)
            before.push_back (event);
        else if (event.kind == HostEvent::Kind::noteOff)
            ++endedThere[{event.channel, event.data1}];
        else
            ADD_FAILURE() << event << ": nothing of the old preset starts after it";
    }
    const auto soundingBefore = soundingNotes (before);
    std::set<int> channelsSounding;
    for (const auto& [key, count] : soundingBefore)
        channelsSounding.insert (key.first);
    // Guards against an empty success: a block or pool that was silent at the boundary would have
    // had nothing to end.
    EXPECT_EQ (channelsSounding, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 15, 16})) << "every block and pool sounded";
    EXPECT_EQ (endedThere, soundingBefore) << "what it sounded ends there, each note once, and nothing else";
}

} // namespace
