/*
 * Checks how a coordinator turns incoming notes into block starts and stops, using a rig that
 * holds the blocks, zone settings and engines and records what happened. External notes are
 * filtered by range, MIDI In and active state, then the behaviour stored for the overlapping
 * blocks picks which of them start. Note-offs follow what is held rather than the current
 * settings. Direct notes skip the filters and address one block by index. Tests read the rig's
 * records in the order the coordinator produced them, so the sequence of calls inside a test
 * matters.
 */
#include "playback/PlaybackCoordinator.h"

#include "support/CoordinatorRig.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace
{
using velmo::test::CoordinatorRig;

void setMidiIn (BlockEngine& block, int code)
{
    block.state.stepFx.midiInChannel = code;
}

// Turns on the bank's own input and sets its code, leaving patternBankActive as it was. The bank
// number is cast to size_t without a check, so it must be a valid index; a negative one would
// become huge.
void setSeparateBankInput (BlockEngine& block, int bank, int code)
{
    auto& bankData = block.state.stepFx.banks[(size_t) bank];
    bankData.separateMidiInput = true;
    bankData.midiInOverrideChannel = code;
}

// Two overlapping blocks: A over 48..72 on lane 1, B over 60..84 on lane 0, both on MIDI In 0.
class TwoBlockZone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = rig.addBlock (48, 72, 1);
        b = rig.addBlock (60, 84, 0);
    }

    // Stores the behaviour under the key of both blocks together, so it governs only notes 60..72,
    // where the two ranges overlap.
    void setZoneBehaviour (int behaviour) { rig.zones[rig.zoneKeyOf ({a, b})] = behaviour; }

    CoordinatorRig rig;
    int a = -1;
    int b = -1;
};

//======================================================================================================================
// Zone behaviours

TEST_F (TwoBlockZone, CombineStartsEveryBlockInLaneOrder)
{
    // Start order and list order differ here on purpose. The auxiliary record follows the lanes,
    // so b on lane 0 precedes a on lane 1, while playingBlocks reports by index.
    setZoneBehaviour (1);
    rig.coordinator.handleExternalNoteOn (64, 90, 1);

    EXPECT_EQ (rig.auxiliaryNoteBlocks, (std::vector<int>{b, a}));
    EXPECT_EQ (rig.playingBlocks(), (std::vector<int>{a, b}));
    EXPECT_TRUE (rig.flashedBlocks.empty());
    EXPECT_EQ (rig.block (a).state.runtimeState.lastPlayedMidiNote, 64);
    EXPECT_EQ (rig.block (a).state.runtimeState.midiTransposeRoot, 64);
    EXPECT_EQ (rig.mainEngine (a).getSequence().steps.front().note, 64);
    EXPECT_EQ (rig.mainEngine (b).getHeldVelocity(), 90);
}

// Codes 0, 7, 1000 and -3 are read back as 1, whereas 4 and 5 keep their own number. All of them
// still start both blocks, so a caller can't take a reported value other than 1 to mean that a
// single block was chosen.
TEST_F (TwoBlockZone, BehavioursOtherThanIgnoreRoundRobinAndRandomCombine)
{
    for (const int behaviour : {0, 1, 4, 5, 7, 1000, -3})
    {
        CoordinatorRig fresh;
        const int first = fresh.addBlock (48, 72, 1);
        const int second = fresh.addBlock (60, 84, 0);
        fresh.zones[fresh.zoneKeyOf ({first, second})] = behaviour;

        fresh.coordinator.handleExternalNoteOn (64, 100, 1);

        SCOPED_TRACE (behaviour);
        EXPECT_EQ (fresh.coordinator.behaviourForNote (64), behaviour == 4 || behaviour == 5 ? behaviour : 1);
        EXPECT_EQ (fresh.auxiliaryNoteBlocks, (std::vector<int>{second, first}));
        EXPECT_TRUE (fresh.flashedBlocks.empty());
    }
}

// With no resolver installed the layer falls back to the first candidate, which is b on lane 0.
// Ignore also differs from round robin and random in that its choice isn't flashed.
TEST_F (TwoBlockZone, IgnoreWithoutMatrixRowsStartsOnlyTheLowestLaneWithoutAFlash)
{
    setZoneBehaviour (2);
    rig.coordinator.handleExternalNoteOn (64, 100, 1);

    EXPECT_EQ (rig.playingBlocks(), std::vector<int>{b});
    EXPECT_TRUE (rig.flashedBlocks.empty());
}

TEST_F (TwoBlockZone, IgnoreTakesTheResolversLayerClampedToTheCandidates)
{
    setZoneBehaviour (2);
    std::vector<std::pair<int, int>> asked;
    int answer = 0;
    // The resolver captures locals by reference, so they have to outlive each note-on sent below.
    // Changing answer between notes changes the layer without installing a new resolver.
    rig.coordinator.setLayerChoiceResolver (
        [&] (int note, int count)
        {
            asked.emplace_back (note, count);
            return answer;
        });

    // The candidates in lane order are {b, a}. Layer 1 is a, layer 9 clamps to the last index 1
    // and gives a again, and layer -4 clamps to 0 and gives b.
    for (const auto& [layer, expected] : {std::pair{1, a}, std::pair{9, a}, std::pair{-4, b}})
    {
        answer = layer;
        rig.coordinator.handleExternalNoteOn (64, 100, 1);
        EXPECT_EQ (rig.auxiliaryNoteBlocks.back(), expected) << "layer " << layer;
    }
    // The resolver receives the note and the number of candidates, here 64 and 2, so it can choose
    // without knowing the blocks.
    EXPECT_EQ (asked.front(), (std::pair{64, 2}));
}

// Four notes over three blocks take positions 0, 1, 2 and 0. The stored counter is kept wrapped,
// so it ends at 1 and not at 4.
TEST (ZoneRoundRobin, SuccessiveNotesTakeEachBlockInTurnAndFlashIt)
{
    CoordinatorRig rig;
    const int first = rig.addBlock (60, 72, 0);
    const int second = rig.addBlock (60, 72, 1);
    const int third = rig.addBlock (60, 72, 2);
    rig.zones[rig.zoneKeyOf ({first, second, third})] = 3;

    for (const int note : {60, 62, 64, 65})
    {
        rig.coordinator.handleExternalNoteOn (note, 100, 1);
        rig.coordinator.handleExternalNoteOff (note, 1);
    }

    EXPECT_EQ (rig.auxiliaryNoteBlocks, (std::vector<int>{first, second, third, first}));
    EXPECT_EQ (rig.flashedBlocks, rig.auxiliaryNoteBlocks);
    EXPECT_EQ (rig.coordinator.getRoundRobinCounters().at (rig.zoneKeyOf ({first, second, third})), 1);
}

// One counter belongs to the whole zone, even when the channel leaves fewer blocks to choose from.
// The modulo is taken after the channel filter; indexing the filtered list with the raw counter 2
// would run past its two entries.
TEST (ZoneRoundRobin, TheZonesCounterIsTakenModuloTheBlocksThatAcceptTheChannel)
{
    CoordinatorRig rig;
    const int first = rig.addBlock (60, 72, 0);
    const int second = rig.addBlock (60, 72, 1);
    const int third = rig.addBlock (60, 72, 2);
    rig.zones[rig.zoneKeyOf ({first, second, third})] = 3;
    // Only second is limited to channel 5. The others keep MIDI In 0 and accept each channel used
    // here, so channel 2 leaves {first, third}.
    setMidiIn (rig.block (second), 5);

    rig.coordinator.handleExternalNoteOn (60, 100, 5); // counter 0 of three: first
    rig.coordinator.handleExternalNoteOn (61, 100, 5); // counter 1 of three: second
    rig.coordinator.handleExternalNoteOn (62, 100, 2); // counter 2 of two accepting (first, third): first
    rig.coordinator.handleExternalNoteOn (63, 100, 2); // counter 1 of two: third

    EXPECT_EQ (rig.auxiliaryNoteBlocks, (std::vector<int>{first, second, first, third}));
}

TEST (ZoneRoundRobin, ClearingTheCountersStartsTheZoneAgain)
{
    CoordinatorRig rig;
    const int first = rig.addBlock (60, 72, 0);
    const int second = rig.addBlock (60, 72, 1);
    rig.zones[rig.zoneKeyOf ({first, second})] = 3;

    rig.coordinator.handleExternalNoteOn (60, 100, 1);
    rig.coordinator.panicAll(); // keeps the counters
    // The counter stands at 1 after the first note. Had the panic reset it, this note would pick
    // first again instead of second.
    rig.coordinator.handleExternalNoteOn (61, 100, 1);
    rig.coordinator.clearRoundRobinCounters();
    rig.coordinator.handleExternalNoteOn (62, 100, 1);

    EXPECT_EQ (rig.auxiliaryNoteBlocks, (std::vector<int>{first, second, first}));
}

// Repeats the note until both blocks have very likely been seen. If each is equally likely, 32
// independent draws all give the same block with a chance of 1 in 2^31, so a failure here points
// to a biased choice rather than bad luck.
TEST_F (TwoBlockZone, RandomStartsExactlyOneBlockAndFlashesIt)
{
    setZoneBehaviour (6);
    std::set<int> seen;
    for (int repeat = 0; repeat < 32; ++repeat)
    {
        rig.clearRecords();
        rig.coordinator.handleExternalNoteOn (64, 100, 1);
        // Stops the test on a wrong count, because front() below needs a non-empty list.
        ASSERT_EQ (rig.auxiliaryNoteBlocks.size(), 1u);
        EXPECT_EQ (rig.flashedBlocks, rig.auxiliaryNoteBlocks);
        seen.insert (rig.auxiliaryNoteBlocks.front());
    }
    EXPECT_EQ (seen, (std::set<int>{a, b}));
}

// Note 50 lies in a's range 48..72 but below b's 60..84. Its key is therefore just a's block id,
// the setting stored for the pair isn't found, and the behaviour falls back to 1.
TEST_F (TwoBlockZone, ANoteOutsideTheOverlapHasNoZone)
{
    setZoneBehaviour (2);
    EXPECT_EQ (rig.coordinator.combinationKeyForNote (50), std::to_string (rig.block (a).state.blockId));
    EXPECT_EQ (rig.coordinator.behaviourForNote (50), 1);

    rig.coordinator.handleExternalNoteOn (50, 100, 1);
    EXPECT_EQ (rig.playingBlocks(), std::vector<int>{a});
}

// The key is built from every block whose range covers the note, active or not, so switching a
// block off doesn't lose the zone's setting. Candidates are filtered afterwards, which is why the
// resolver hears a count of 1 although the key names two blocks.
TEST (ZoneKey, ListsInactiveBlocksWhileOnlyActiveOnesAreCandidates)
{
    CoordinatorRig rig;
    const int first = rig.addBlock (60, 72, 1);
    const int second = rig.addBlock (60, 72, 0);
    rig.block (second).state.active = false;
    rig.zones[rig.zoneKeyOf ({first, second})] = 2;
    int resolverCalls = 0;
    rig.coordinator.setLayerChoiceResolver (
        [&] (int, int count)
        {
            ++resolverCalls;
            EXPECT_EQ (count, 1);
            return 0;
        });

    EXPECT_EQ (rig.coordinator.combinationKeyForNote (64), rig.zoneKeyOf ({first, second}));
    EXPECT_EQ (rig.coordinator.blockIndicesForNoteByLane (64), std::vector<int>{first});
    rig.coordinator.handleExternalNoteOn (64, 100, 1);

    // The resolver is asked once even though one candidate leaves nothing to choose. The two
    // lookups above the note-on don't call it.
    EXPECT_EQ (resolverCalls, 1);
    EXPECT_EQ (rig.playingBlocks(), std::vector<int>{first});
}

// Sorting by lane has to be stable. Indices 1 and 3 share lane 0 and indices 0 and 2 share lane 2,
// so the result is 1, 3, 0, 2, and blocks on equal lanes stay in list order.
TEST (ZoneKey, BlocksOnOneLaneKeepTheirListOrder)
{
    CoordinatorRig rig;
    const int first = rig.addBlock (60, 72, 2);
    const int second = rig.addBlock (60, 72, 0);
    const int third = rig.addBlock (60, 72, 2);
    const int fourth = rig.addBlock (60, 72, 0);

    EXPECT_EQ (rig.coordinator.blockIndicesForNoteByLane (60), (std::vector<int>{second, fourth, first, third}));
    EXPECT_EQ (rig.coordinator.combinationKeyForNote (60), rig.zoneKeyOf ({first, second, third, fourth}));
}

//======================================================================================================================
// MIDI In

TEST (MidiInChannel, MonophonicBlockAcceptsByItsLiveBanksInput)
{
    struct Case
    {
        int code;
        int channel;
        bool accepted;
    };
    const Case cases[] = {
        {0, 1, true},    {0, 16, true},    {0, 0, true},     {5, 5, true},    {5, 6, false},
        {5, 0, true},    {5, -2, true},    {-1, 0, false},   {-1, 5, false},  {17, 0, false},
        {17, 17, false}, {1000, 0, false}, {1103, 3, false}, {1103, 0, true}, {16, 20, false},
    };

    CoordinatorRig rig;
    const int block = rig.addBlock();
    for (const auto& c : cases)
    {
        setMidiIn (rig.block (block), c.code);
        EXPECT_EQ (rig.coordinator.blockAcceptsMidiInputChannel (rig.block (block), c.channel), c.accepted)
            << "code " << c.code << " channel " << c.channel;
    }
}

// The live bank's separate input replaces the block's own. The block's code 0 would have accepted
// channel 3, so the refusal shows that bank 2's code 7 decides.
TEST (MidiInChannel, MonophonicBlockFollowsItsLiveBanksSeparateInputAndSwitch)
{
    CoordinatorRig rig;
    auto& block = rig.block (rig.addBlock());
    setMidiIn (block, 0);
    block.state.stepFx.liveBank = 2;
    setSeparateBankInput (block, 2, 7);

    EXPECT_TRUE (rig.coordinator.blockAcceptsMidiInputChannel (block, 7));
    EXPECT_FALSE (rig.coordinator.blockAcceptsMidiInputChannel (block, 3));

    // A live bank that is switched off refuses everything, including channel 0, which its code 7
    // would otherwise let through.
    block.state.stepFx.banks[2].patternBankActive = false;
    EXPECT_FALSE (rig.coordinator.blockAcceptsMidiInputChannel (block, 7));
    EXPECT_FALSE (rig.coordinator.blockAcceptsMidiInputChannel (block, 0));
}

// A void block reads the pattern's code directly. Unlike the monophonic case, the arriving channel
// is clamped to 16 first, so code 16 accepts channel 40.
TEST (MidiInChannel, VoidBlockAcceptsByThePatternsInput)
{
    struct Case
    {
        int code;
        int channel;
        bool accepted;
    };
    const Case cases[] = {
        {0, 9, true},   {3, 3, true},   {3, 4, false},    {3, 0, true},     {16, 40, true},
        {-1, 0, false}, {17, 0, false}, {1000, 0, false}, {1101, 2, false}, {1101, 0, true},
    };

    CoordinatorRig rig;
    auto& block = rig.block (rig.addBlock());
    block.state.patternType = 1;
    block.state.stepFx.banks[0].patternBankActive = false; // banks play no part for a void block
    for (const auto& c : cases)
    {
        setMidiIn (block, c.code);
        EXPECT_EQ (rig.coordinator.blockAcceptsMidiInputChannel (block, c.channel), c.accepted)
            << "code " << c.code << " channel " << c.channel;
    }
}

// Banks 0 and 2 inherit the block's code 17, and bank 3 has 1000, so none of them takes an
// external note. Bank 1 with code 4 is the only one that can accept, and the whole block's answer
// hangs on it.
TEST (MidiInChannel, PolyphonicBlockAcceptsWhenAnyActiveBankDoes)
{
    CoordinatorRig rig;
    auto& block = rig.block (rig.addBlock());
    block.state.stepFx.midiInputHandling = 1;
    setMidiIn (block, 17);
    setSeparateBankInput (block, 1, 4);
    setSeparateBankInput (block, 3, 1000);

    EXPECT_TRUE (rig.coordinator.blockAcceptsMidiInputChannel (block, 4));
    EXPECT_TRUE (rig.coordinator.blockAcceptsMidiInputChannel (block, 0));
    EXPECT_FALSE (rig.coordinator.blockAcceptsMidiInputChannel (block, 5));

    // With bank 1 off, channel 0 is refused too, because codes 17 and 1000 don't let it through.
    block.state.stepFx.banks[1].patternBankActive = false;
    EXPECT_FALSE (rig.coordinator.blockAcceptsMidiInputChannel (block, 4));
    EXPECT_FALSE (rig.coordinator.blockAcceptsMidiInputChannel (block, 0));

    // One active bank with code 0 is enough to open the block to any channel, whatever the block's
    // own code 17 says.
    setSeparateBankInput (block, 2, 0);
    EXPECT_TRUE (rig.coordinator.blockAcceptsMidiInputChannel (block, 11));
}

// Bank numbers outside the range get an answer instead of an invalid access: 9 is treated as the
// last bank, index 3, whose code 17 refuses channel 0. Number -5 is refused although channel 6
// matches the block's input, as bank 0 is switched off by then.
TEST (MidiInChannel, BankAcceptsExternalInputByItsEffectiveInput)
{
    CoordinatorRig rig;
    auto& block = rig.block (rig.addBlock());
    setMidiIn (block, 6);
    setSeparateBankInput (block, 3, 17);

    EXPECT_TRUE (rig.coordinator.bankAcceptsExternalMidiInput (block, 0, 6));
    EXPECT_FALSE (rig.coordinator.bankAcceptsExternalMidiInput (block, 0, 7));
    EXPECT_TRUE (rig.coordinator.bankAcceptsExternalMidiInput (block, 0, 0));
    EXPECT_FALSE (rig.coordinator.bankAcceptsExternalMidiInput (block, 9, 0)); // bank D on the route
    block.state.stepFx.banks[0].patternBankActive = false;
    EXPECT_FALSE (rig.coordinator.bankAcceptsExternalMidiInput (block, -5, 6));
}

// The five blocks share the default range, so only their MIDI In separates them. Off, route and
// pattern inputs stay silent even for channel 0, which the block set to channel 5 does accept.
TEST (MidiInChannel, NotesStartOnlyTheBlocksListeningOnTheirChannel)
{
    CoordinatorRig rig;
    const int onFive = rig.addBlock();
    const int onAll = rig.addBlock();
    const int off = rig.addBlock();
    const int route = rig.addBlock();
    const int pattern = rig.addBlock();
    setMidiIn (rig.block (onFive), 5);
    setMidiIn (rig.block (off), -1);
    setMidiIn (rig.block (route), 17);
    setMidiIn (rig.block (pattern), 1000);

    rig.coordinator.handleExternalNoteOn (60, 100, 6);
    EXPECT_EQ (rig.auxiliaryNoteBlocks, std::vector<int>{onAll});

    rig.clearRecords();
    rig.coordinator.handleExternalNoteOn (62, 100, 5);
    EXPECT_EQ (rig.auxiliaryNoteBlocks, (std::vector<int>{onFive, onAll}));

    rig.clearRecords();
    rig.coordinator.handleExternalNoteOn (64, 100, 0); // the on-screen keyboard
    EXPECT_EQ (rig.auxiliaryNoteBlocks, (std::vector<int>{onFive, onAll}));
}

//======================================================================================================================
// Note-offs

TEST (ExternalNoteOff, AMonophonicBlockReleasesEveryNoteInItsRangeOnAnAcceptedChannel)
{
    CoordinatorRig rig;
    const int a = rig.addBlock (48, 72, 1);
    const int b = rig.addBlock (60, 84, 0);
    const auto zone = rig.zoneKeyOf ({a, b});
    rig.coordinator.handleExternalNoteOn (64, 100, 1);
    ASSERT_EQ (rig.playingBlocks(), (std::vector<int>{a, b}));

    rig.zones[zone] = 2; // Ignore now picks only b, yet a still gets its note-off
    rig.coordinator.handleExternalNoteOff (64, 1);

    EXPECT_TRUE (rig.playingBlocks().empty());
    EXPECT_EQ (rig.inputNotes.back(), (CoordinatorRig::InputNote{false, 64, 1}));
}

// Both the note and the channel must match before a held note ends. Each near miss is sent alone,
// with 64 on channel 4 and 65 on channel 3, before the matching pair stops the engine.
TEST (ExternalNoteOff, ANoteOffOnAnotherChannelOrOfAnotherNoteLeavesTheBlockPlaying)
{
    CoordinatorRig rig;
    const int block = rig.addBlock();
    setMidiIn (rig.block (block), 3);
    rig.coordinator.handleExternalNoteOn (64, 100, 3);

    rig.coordinator.handleExternalNoteOff (64, 4);
    rig.coordinator.handleExternalNoteOff (65, 3);
    EXPECT_TRUE (rig.mainEngine (block).isPlaying());

    rig.coordinator.handleExternalNoteOff (64, 3);
    EXPECT_FALSE (rig.mainEngine (block).isPlaying());
}

// Each change makes the block refuse the very note it is holding, so a note-off checked against
// the present settings would never reach it. The release has to rest on the note and channel that
// started the engine.
TEST (ExternalNoteOff, AHeldNoteStillEndsAfterTheBlocksInputOrLiveBankChanged)
{
    struct Change
    {
        const char* what;
        std::function<void (BlockEngine&)> apply;
    };
    const Change changes[] = {
        {"input to another channel", [] (BlockEngine& b) { setMidiIn (b, 2); }},
        {"input off", [] (BlockEngine& b) { setMidiIn (b, -1); }},
        {"input to a pattern", [] (BlockEngine& b) { setMidiIn (b, 1000); }},
        {"live bank switched off", [] (BlockEngine& b) { b.state.stepFx.banks[0].patternBankActive = false; }},
        {"live bank on its own input",
         [] (BlockEngine& b)
         {
             b.state.stepFx.liveBank = 1;
             setSeparateBankInput (b, 1, 9);
         }},
        {"range moved away", [] (BlockEngine& b) { b.state.noteMin = b.state.noteMax = 100; }},
    };

    for (const auto& change : changes)
    {
        // A fresh rig for each change keeps one change from hiding the effect of the next, and the
        // trace names the failing case.
        SCOPED_TRACE (change.what);
        CoordinatorRig rig;
        const int block = rig.addBlock();
        setMidiIn (rig.block (block), 1);
        rig.coordinator.handleExternalNoteOn (60, 100, 1);
        change.apply (rig.block (block));

        rig.coordinator.handleExternalNoteOff (60, 5); // another channel's note-off is not this note's
        EXPECT_TRUE (rig.mainEngine (block).isPlaying());

        rig.coordinator.handleExternalNoteOff (60, 1);
        EXPECT_FALSE (rig.mainEngine (block).isPlaying());
    }
}

// The bank keeps its note even when the block's range no longer covers 60 or the block no longer
// works polyphonically. Ending it has to stop the engine, put bankNote back to -1 and report the
// mask change once.
TEST (ExternalNoteOff, APolyphonicBankStillEndsItsNoteAfterTheBlocksRangeOrModeChanged)
{
    struct Change
    {
        const char* what;
        std::function<void (BlockEngine&)> apply;
    };
    const Change changes[] = {
        {"range moved away", [] (BlockEngine& b) { b.state.noteMin = b.state.noteMax = 100; }},
        {"switched to Monophonic", [] (BlockEngine& b) { b.state.stepFx.midiInputHandling = 0; }},
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        CoordinatorRig rig;
        const int block = rig.addBlock();
        rig.block (block).state.stepFx.midiInputHandling = 1;
        rig.coordinator.handleExternalNoteOn (60, 100, 1);
        ASSERT_TRUE (rig.bankEngine (block, 0).isPlaying());
        change.apply (rig.block (block));

        rig.coordinator.handleExternalNoteOff (60, 5); // another channel's note-off is not this note's
        EXPECT_TRUE (rig.bankEngine (block, 0).isPlaying());

        // Drops the entries recorded so far, so the single entry expected below can only come from
        // the release.
        rig.bankMaskChanges.clear();
        rig.coordinator.handleExternalNoteOff (60, 1);
        EXPECT_FALSE (rig.bankEngine (block, 0).isPlaying());
        EXPECT_EQ (rig.block (block).bankNote[0], -1);
        EXPECT_EQ (rig.bankMaskChanges, std::vector<int>{block});
    }
}

// Code 1000 takes no external notes, so external note-offs have no say either. This holds for
// channel 0 as well, which matches the note but not the kind of input that started it.
TEST (ExternalNoteOff, APatternFedBlockIsNotStoppedByAnExternalNoteOff)
{
    CoordinatorRig rig;
    const int block = rig.addBlock();
    setMidiIn (rig.block (block), 1000);
    rig.coordinator.handleDirectExternalPatternNote (block, true, 60, 100, 1);
    ASSERT_TRUE (rig.mainEngine (block).isPlaying());

    rig.coordinator.handleExternalNoteOff (60, 1);
    rig.coordinator.handleExternalNoteOff (60, 0);

    EXPECT_TRUE (rig.mainEngine (block).isPlaying());
}

// Notes are clamped to 0..127 before being reported, so 300 becomes 127 and -8 becomes 0, but
// channel 23 passes unchanged. A note-on with velocity 0 is still reported as a note-on, and both
// reports are made although the rig has no blocks.
TEST (ExternalNoteOff, NoteOffReportsTheClampedNoteWithTheChannelAsItArrived)
{
    CoordinatorRig rig;
    rig.coordinator.handleExternalNoteOn (300, 0, 23);
    rig.coordinator.handleExternalNoteOff (-8, 23);

    EXPECT_EQ (rig.inputNotes, (std::vector<CoordinatorRig::InputNote>{{true, 127, 23}, {false, 0, 23}}));
}

//======================================================================================================================
// Void blocks

TEST (VoidBlockNotes, ANoteStartsVoidBlocksAndOnlyItsOwnChannelsNoteOffEndsThem)
{
    CoordinatorRig rig;
    const int first = rig.addBlock (50, 70);
    const int second = rig.addBlock (55, 65);
    rig.block (first).state.patternType = 1;
    rig.block (second).state.patternType = 1;

    rig.coordinator.handleExternalNoteOn (60, 300, 3);
    ASSERT_EQ (rig.voidNotes, (std::vector<CoordinatorRig::VoidNote>{{first, true, 60, 127}, {second, true, 60, 127}}));
    EXPECT_EQ (rig.auxiliaryNoteBlocks, (std::vector<int>{first, second}));
    EXPECT_EQ (rig.compiledBlocks.size(), 0u);

    rig.coordinator.handleExternalNoteOff (60, 4);
    EXPECT_EQ (rig.voidNotes.size(), 2u);

    rig.coordinator.handleExternalNoteOff (60, 3);
    EXPECT_EQ (rig.voidNotes.back(), (CoordinatorRig::VoidNote{second, false, 60, 0}));
    EXPECT_EQ (rig.voidNotes.size(), 4u);
    EXPECT_TRUE (rig.coordinator.getHeldVoidNoteBlocks().empty());
}

// Held void notes are filed under the clamped channel. A note-on for channel 40 lands in row 16,
// so a note-off on 16 finds and ends it.
TEST (VoidBlockNotes, ChannelsAboveSixteenShareTheLastRow)
{
    CoordinatorRig rig;
    const int block = rig.addBlock();
    rig.block (block).state.patternType = 1;

    rig.coordinator.handleExternalNoteOn (60, 100, 40);
    rig.coordinator.handleExternalNoteOff (60, 16);

    EXPECT_EQ (rig.voidNotes.back(), (CoordinatorRig::VoidNote{block, false, 60, 0}));
}

// The held list stores indices, which can outlive their blocks. The index must be checked before
// use, and the entry is dropped even when no event can be sent, or it could later refer to a
// different block.
TEST (VoidBlockNotes, ABlockRemovedWhileItsNoteWasHeldIsSkipped)
{
    CoordinatorRig rig;
    const int block = rig.addBlock();
    rig.block (block).state.patternType = 1;
    rig.coordinator.handleExternalNoteOn (60, 100, 1);

    rig.blocks.clear();
    rig.coordinator.handleExternalNoteOff (60, 1);

    EXPECT_EQ (rig.voidNotes.size(), 1u);
    EXPECT_TRUE (rig.coordinator.getHeldVoidNoteBlocks().empty());
}

//======================================================================================================================
// Madrigals

TEST (MadrigalMembers, AnExcludedBlockNeitherStartsNorStopsFromItsRange)
{
    CoordinatorRig rig;
    const int member = rig.addBlock (60, 72, 0);
    const int other = rig.addBlock (60, 72, 1);
    rig.coordinator.setExcludedFromXYResolver ([member] (int block) { return block == member; });

    EXPECT_EQ (rig.coordinator.combinationKeyForNote (64), rig.zoneKeyOf ({other}));
    rig.coordinator.handleExternalNoteOn (64, 100, 1);
    EXPECT_EQ (rig.playingBlocks(), std::vector<int>{other});

    rig.coordinator.handleDirectExternalPatternNote (member, true, 67, 100, 1);
    ASSERT_TRUE (rig.mainEngine (member).isPlaying());
    rig.coordinator.handleExternalNoteOff (67, 1);
    EXPECT_TRUE (rig.mainEngine (member).isPlaying());

    rig.coordinator.handleDirectExternalPatternNote (member, false, 67, 0, 1);
    EXPECT_FALSE (rig.mainEngine (member).isPlaying());
}

// Note 90 is outside 30..40 and the input is off, yet the direct note starts the block. Velocity 0
// is raised to 1 so that it still counts as a note-on, and nothing is added to the input note
// record.
TEST (MadrigalMembers, DirectNotesIgnoreRangeChannelAndZoneButNeedAnActiveBlock)
{
    CoordinatorRig rig;
    const int block = rig.addBlock (30, 40);
    setMidiIn (rig.block (block), -1);

    rig.coordinator.handleDirectExternalPatternNote (block, true, 90, 0, 9);
    EXPECT_TRUE (rig.mainEngine (block).isPlaying());
    EXPECT_EQ (rig.mainEngine (block).getHeldVelocity(), 1);
    EXPECT_EQ (rig.block (block).state.runtimeState.midiTransposeRoot, 90);
    EXPECT_EQ (rig.auxiliaryNoteBlocks, std::vector<int>{block});
    EXPECT_TRUE (rig.inputNotes.empty());

    rig.coordinator.handleDirectExternalPatternNote (block, false, 90, 0, 9);
    // Neither an inactive block nor index 7, which doesn't exist in this rig, may start anything.
    rig.block (block).state.active = false;
    rig.coordinator.handleDirectExternalPatternNote (block, true, 91, 100, 9);
    rig.coordinator.handleDirectExternalPatternNote (7, true, 91, 100, 9);
    EXPECT_FALSE (rig.mainEngine (block).isPlaying());
}

// Each note takes the next free active bank. Bank 1 is off, so 60, 64 and 67 go to banks 0, 2 and
// 3, and the note-off for 64 frees bank 2 alone. A value of -1 marks a bank without a note.
TEST (MadrigalMembers, APolyphonicMemberGivesEachNoteABankWhateverItsOwnInputSays)
{
    // A member takes the madrigal's input in place of its own, which the madrigal switches off.
    CoordinatorRig rig;
    const int block = rig.addBlock (30, 40);
    setMidiIn (rig.block (block), -1);
    rig.block (block).state.stepFx.midiInputHandling = 1;
    rig.block (block).state.stepFx.banks[1].patternBankActive = false;

    for (const int note : {60, 64, 67})
        rig.coordinator.handleDirectExternalPatternNote (block, true, note, 100, 3);
    EXPECT_EQ (rig.block (block).bankNote, (std::array<int, 4>{60, -1, 64, 67}));
    EXPECT_TRUE (rig.bankEngine (block, 2).isPlaying());

    rig.coordinator.handleDirectExternalPatternNote (block, false, 64, 0, 3);
    EXPECT_EQ (rig.block (block).bankNote, (std::array<int, 4>{60, -1, -1, 67}));
    EXPECT_FALSE (rig.bankEngine (block, 2).isPlaying());
}

// The active check applies to note-ons only. Applying it to note-offs as well would leave the note
// sounding after the block is switched off.
TEST (MadrigalMembers, AMemberSwitchedOffWhileHoldingANoteStillEndsIt)
{
    CoordinatorRig rig;
    const int block = rig.addBlock (30, 40);
    setMidiIn (rig.block (block), -1);

    rig.coordinator.handleDirectExternalPatternNote (block, true, 60, 100, 1);
    ASSERT_TRUE (rig.mainEngine (block).isPlaying());
    rig.block (block).state.active = false;
    rig.coordinator.handleDirectExternalPatternNote (block, false, 60, 0, 1);
    EXPECT_FALSE (rig.mainEngine (block).isPlaying());
}

// The count goes 2, then 1, and the entry is erased at zero rather than kept as 0. Each note-off
// is forwarded with velocity 0 whatever velocity was passed, including the extra one that has no
// note-on.
TEST (MadrigalMembers, AVoidMemberCountsItsHeldNotesUntilTheLastEnds)
{
    CoordinatorRig rig;
    const int block = rig.addBlock();
    rig.block (block).state.patternType = 1;

    rig.coordinator.handleDirectExternalPatternNote (block, true, 60, 100, 1);
    rig.coordinator.handleDirectExternalPatternNote (block, true, 64, 100, 1);
    EXPECT_EQ (rig.coordinator.getDirectVoidHeldCounts().at (block), 2);

    rig.coordinator.handleDirectExternalPatternNote (block, false, 60, 100, 1);
    EXPECT_EQ (rig.coordinator.getDirectVoidHeldCounts().at (block), 1);
    rig.coordinator.handleDirectExternalPatternNote (block, false, 64, 100, 1);
    EXPECT_EQ (rig.coordinator.getDirectVoidHeldCounts().count (block), 0u);
    rig.coordinator.handleDirectExternalPatternNote (block, false, 64, 100, 1); // without a note-on: harmless

    EXPECT_EQ (rig.voidNotes, (std::vector<CoordinatorRig::VoidNote>{{block, true, 60, 100},
                                                                     {block, true, 64, 100},
                                                                     {block, false, 60, 0},
                                                                     {block, false, 64, 0},
                                                                     {block, false, 64, 0}}));
}

//======================================================================================================================
// Velocities

TEST (HeldVelocity, ANewVelocityReachesOnlyTheEnginesHoldingTheNoteClamped)
{
    CoordinatorRig rig;
    const int holding = rig.addBlock (50, 70);
    const int other = rig.addBlock (71, 90);
    const int poly = rig.addBlock (20, 30);
    rig.coordinator.handleExternalNoteOn (60, 40, 1);
    rig.coordinator.handleExternalNoteOn (80, 40, 1);
    // The polyphonic state is set up by hand, because the range 20..30 keeps notes 60 and 80 from
    // reaching this block.
    rig.block (poly).state.stepFx.midiInputHandling = 1;
    rig.block (poly).bankNote[2] = 60;
    rig.bankEngine (poly, 2).triggerFromMatrix (60, 40);
    rig.bankEngine (poly, 1).triggerFromMatrix (60, 40); // holds 60 but its bank does not

    rig.coordinator.updateHeldVelocity (60, 200);

    EXPECT_EQ (rig.mainEngine (holding).getHeldVelocity(), 127);
    EXPECT_EQ (rig.mainEngine (other).getHeldVelocity(), 40);
    EXPECT_EQ (rig.bankEngine (poly, 2).getHeldVelocity(), 127);
    EXPECT_EQ (rig.bankEngine (poly, 1).getHeldVelocity(), 40);
}
} // namespace
