/*
 * Drives MIDI pools end to end on a processor owned by a routing rig, checking which notes a pool
 * lets through, when it ends them and which routings it refuses. A typical test stores a pool,
 * strikes keys, renders one block and reads the notes on the pool's channel; others feed source
 * events to the processor directly or inspect the pool's runtime. The pool has to be set before
 * the keys are struck, because setting it starts a fresh runtime that holds no source. Tests that
 * hand events straight to processMidiPoolSourceEvent hold processorLock while doing so, whereas
 * posted events and rig calls are made without it in most tests.
 */
#include "processor/PluginProcessor.h"

#include "support/RoutingRig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// MIDI pools through the processor: external channels 1 and 2 (sources 64 and 65) and pattern blocks feed a pool,
// whose passed notes come out on its own MIDI channel in the next audio block and reach the blocks listening to it.

namespace
{
using namespace velmo::test;

constexpr int kOut = 5; // the pool's MIDI output channel in these tests

// Each channel sets bit channel - 1 of the mask, so {1, 2} gives 0b11 and {1, 16} gives 0x8001. An
// empty list leaves the pool without external sources. Channels must lie in 1 to 16 to fit the
// 16-bit mask.
MidiPoolState poolOfChannels (std::initializer_list<int> channels, int rule, int evaluation, int behaviour)
{
    MidiPoolState pool;
    pool.inputRule = rule;
    pool.evaluation = evaluation;
    pool.outputBehaviour = behaviour;
    pool.midiOutChannel = kOut;
    for (const int channel : channels)
        pool.sourceExternalChannelMask |= (std::uint16_t) (1u << (channel - 1));
    return pool;
}

// GoogleTest builds a new fixture for each test, so held keys, pools and runtimes do not carry
// over from one test to the next.
class MidiPools : public ::testing::Test
{
protected:
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: a
    // refused pool is reported, but the calling test runs on.
    void setPool (int index, const MidiPoolState& pool)
    {
        ASSERT_TRUE (rig.processor().setMidiPoolState (index, pool));
    }
    // Renders a block on each call, so it gives the note-ons since the last rendered block, and a
    // second call sees only what was struck in between. Read note-ons and note-offs of the same
    // block from one nextBlockNotesOn result instead of calling twice.
    std::vector<int> passedNoteOns() { return RoutingRig::noteOnNotes (rig.nextBlockNotesOn (kOut)); }

    RoutingRig rig;
};

//======================================================================================================================
// Rule x evaluation x behaviour: A on 60, B on 62, A on 64, B on 65, each note its own batch.

struct RuleCase
{
    // Becomes the suffix of the generated test's name, so it must be unique in the table and made
    // of letters, digits or underscores.
    const char* name;
    int rule;       // 0 OR, 1 AND, 2 XOR, 3 Toggle (position 0: A)
    int evaluation; // 0 Held, 1 Event
    int behaviour;  // 0 Combine, 1 Ignore, 2 Round Robin
    std::vector<int> passed;
};

class MidiPoolRuleTable : public MidiPools, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P (MidiPoolRuleTable, PassesTheNotesItsRuleEvaluationAndBehaviourAllow)
{
    const auto& c = GetParam();
    setPool (0, poolOfChannels ({1, 2}, c.rule, c.evaluation, c.behaviour));

    // No key is released here, so A is held from 60 on and B from 62 on; the Held cases depend on
    // that.
    rig.noteOn (60, 1);
    rig.noteOn (62, 2);
    rig.noteOn (64, 1);
    rig.noteOn (65, 2);

    EXPECT_EQ (passedNoteOns(), c.passed);
}

const std::vector<int> all{60, 62, 64, 65};
const std::vector<int> none{};

// Held And Combine drops 60 (A alone), then passes 62, 64 and 65 with both held. Held Or Round
// Robin passes 60, keeps the turn with A since B is not held yet, drops 62, passes 64, hands the
// turn to B and passes 65. Held Xor closes as soon as B joins at 62. In the Event cases each batch
// has one source, so Or and Xor pass everything, And passes nothing and Toggle passes A's 60 and
// 64.
INSTANTIATE_TEST_SUITE_P (
    MidiPools, MidiPoolRuleTable,
    ::testing::Values (
        // Held: the rule is judged over the sources held now.
        RuleCase{"HeldOrCombine", 0, 0, 0, all}, RuleCase{"HeldOrIgnore", 0, 0, 1, {60, 64}},
        RuleCase{"HeldOrRoundRobin", 0, 0, 2, {60, 64, 65}}, RuleCase{"HeldAndCombine", 1, 0, 0, {62, 64, 65}},
        RuleCase{"HeldAndIgnore", 1, 0, 1, {64}}, RuleCase{"HeldAndRoundRobin", 1, 0, 2, {64, 65}},
        RuleCase{"HeldXorCombine", 2, 0, 0, {60}}, RuleCase{"HeldXorIgnore", 2, 0, 1, {60}},
        RuleCase{"HeldXorRoundRobin", 2, 0, 2, {60}}, RuleCase{"HeldToggleCombine", 3, 0, 0, {60, 64}},
        RuleCase{"HeldToggleRoundRobin", 3, 0, 2, {60, 64}},
        // Event: the rule is judged over the sources struck in one batch, here one note each.
        RuleCase{"EventOrCombine", 0, 1, 0, all}, RuleCase{"EventOrIgnore", 0, 1, 1, all},
        RuleCase{"EventOrRoundRobin", 0, 1, 2, all}, RuleCase{"EventAndCombine", 1, 1, 0, none},
        RuleCase{"EventAndRoundRobin", 1, 1, 2, none}, RuleCase{"EventXorCombine", 2, 1, 0, all},
        RuleCase{"EventXorIgnore", 2, 1, 1, all}, RuleCase{"EventToggleCombine", 3, 1, 0, {60, 64}},
        RuleCase{"EventToggleIgnore", 3, 1, 1, {60, 64}}),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//======================================================================================================================
// The rules' edge cases

TEST_F (MidiPools, APoolWithoutSourcesNeverPassesANote)
{
    setPool (0, poolOfChannels ({}, 0, 0, 0));
    // Strikes all sixteen external channels, so an Or pool with an empty mask is shown to treat no
    // channel as its source.
    for (int channel = 1; channel <= 16; ++channel)
        rig.noteOn (60, channel);
    EXPECT_TRUE (passedNoteOns().empty());
}

TEST_F (MidiPools, AndHeldCombinePassesOnlyWhileBothSourcesAreHeldAndEndsEveryPassedNoteWhenOneLetsGo)
{
    setPool (0, poolOfChannels ({1, 2}, 1, 0, 0));

    rig.noteOn (60, 1);
    EXPECT_TRUE (passedNoteOns().empty()) << "A alone";

    rig.noteOn (62, 2);
    rig.noteOn (64, 1);
    rig.noteOn (65, 2);
    EXPECT_EQ (passedNoteOns(), (std::vector<int>{62, 64, 65}));

    // A source is held while at least one of its keys is down, so releasing 64 ends that note
    // alone and the And rule stays met through 60.
    rig.noteOff (64, 1);
    EXPECT_EQ (RoutingRig::noteOffNotes (rig.nextBlockNotesOn (kOut)), (std::vector<int>{64}))
        << "A is still held by 60";

    rig.noteOff (60, 1);
    // 60 gets no note-off because it was struck before the rule opened and so was not passed; 64
    // has already ended.
    const auto ended = RoutingRig::noteOffNotes (rig.nextBlockNotesOn (kOut));
    EXPECT_EQ (ended, (std::vector<int>{62, 65})) << "the rule closed: B's passed notes end too";

    // B's keys 62 and 65 are still down, but with A gone the And rule is closed to new notes from
    // B as well.
    rig.noteOn (66, 2);
    EXPECT_TRUE (passedNoteOns().empty());
}

TEST_F (MidiPools, XorHeldEndsEveryPassedNoteWhenASecondSourceStrikesAndDropsThatNote)
{
    setPool (0, poolOfChannels ({1, 2}, 2, 0, 0));
    rig.noteOn (60, 1);
    rig.noteOn (61, 1);
    rig.noteOn (62, 2);

    // Nothing was rendered since the first strike, so this one block carries both the note-ons of
    // 60 and 61 and the note-offs that 62 caused.
    const auto sent = rig.nextBlockNotesOn (kOut);
    EXPECT_EQ (RoutingRig::noteOnNotes (sent), (std::vector<int>{60, 61}));
    EXPECT_EQ (RoutingRig::noteOffNotes (sent), (std::vector<int>{60, 61}));
}

TEST_F (MidiPools, AndEventPassesNotesStruckInOneDrainOfTheHostQueueOnly)
{
    setPool (0, poolOfChannels ({1, 2}, 1, 1, 0));
    auto& host = rig.host;

    // Goes to the host directly because rig.noteOn makes each note its own batch. Rendering a
    // block and then running the async work is one drain of the queue, and the two notes here fall
    // into two of them.
    host.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    host.renderBlock();
    host.runAsyncWork();
    host.send (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 100), 10);
    host.renderBlock();
    host.runAsyncWork();
    EXPECT_TRUE (passedNoteOns().empty()) << "struck in different drains";

    // Different sample positions, 10 and 20, do not split the batch: both notes are queued before
    // the one drain, so A and B count as struck together.
    host.send (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100), 10);
    host.send (juce::MidiMessage::noteOn (2, 72, (juce::uint8) 100), 20);
    host.renderBlock();
    host.runAsyncWork();
    EXPECT_EQ (passedNoteOns(), (std::vector<int>{70, 72}));
}

TEST_F (MidiPools, IgnorePassesTheFirstHeldSourceInPoolOrderAndItsLastNoteOffEndsEveryPassedNote)
{
    setPool (0, poolOfChannels ({1, 2}, 0, 0, 1));
    rig.noteOn (62, 2); // B alone is the first held source
    rig.noteOn (60, 1); // A comes first in pool order
    rig.noteOn (63, 2);
    EXPECT_EQ (passedNoteOns(), (std::vector<int>{62, 60}));

    // 60 was A's only key, so its release lets go of the source that Ignore had chosen. B's 62
    // ends along with it although B still holds 62 and 63.
    rig.noteOff (60, 1);
    EXPECT_EQ (RoutingRig::noteOffNotes (rig.nextBlockNotesOn (kOut)), (std::vector<int>{60, 62}));
}

TEST_F (MidiPools, RoundRobinHeldAlternatesBetweenHeldSourcesAndDropsASourcesNotesUntilTheOtherPasses)
{
    // The turn moves on only when a note passes while the other source is held: 41 passes and
    // gives B the turn, 42 is dropped, 51 passes and gives it back, 52 is dropped, 43 passes. 50
    // is dropped because A still had the turn.
    setPool (0, poolOfChannels ({1, 2}, 0, 0, 2));
    rig.noteOn (40, 1);
    rig.noteOn (50, 2); // A passed last with B not yet held: A keeps the turn
    rig.noteOn (41, 1);
    rig.noteOn (42, 1);
    rig.noteOn (51, 2);
    rig.noteOn (52, 2);
    rig.noteOn (43, 1);
    EXPECT_EQ (passedNoteOns(), (std::vector<int>{40, 41, 51, 43}));
}

TEST_F (MidiPools, RandomDrawsAmongTheActiveSourcesAndDrawsAgainAfterEveryPassedNote)
{
    // The fixed seed makes the draws repeat from run to run, so the counts checked below do not
    // vary by chance.
    juce::Random random (7);
    rig.processor().setRoutingRandomSource (random);
    setPool (0, poolOfChannels ({1, 2}, 0, 0, 3));
    // 30 and 31 stay down through the whole loop, so both sources remain active for each draw even
    // after 60 and 80 are released. The block rendered after them removes their own notes from the
    // counts.
    rig.noteOn (30, 1);
    rig.noteOn (31, 2);
    (void) passedNoteOns();

    int passedFromA = 0;
    int passedFromB = 0;
    for (int round = 0; round < 200; ++round)
    {
        rig.noteOn (60, 1);
        rig.noteOn (80, 2);
        rig.noteOff (60, 1);
        rig.noteOff (80, 2);
        for (const int note : passedNoteOns())
            ++(note == 60 ? passedFromA : passedFromB);
    }
    // A draw that picks the other source keeps it for that source's next note, and drops this one.
    EXPECT_GT (passedFromA, 40);
    EXPECT_GT (passedFromB, 40);
    // 200 rounds strike 400 notes; a total below 400 shows that some were dropped because the draw
    // had picked the other source.
    EXPECT_LT (passedFromA + passedFromB, 400);
}

TEST_F (MidiPools, ToggleTakesTheSourceAtItsPositionAndAPositionPastTheEndTakesTheLast)
{
    auto pool = poolOfChannels ({1, 2, 3}, 3, 0, 0);
    // The position counts from 0 in the pool's source order, so 1 is channel 2 and passes 62.
    // Position 9 with three sources falls back to the last one, channel 3, and passes 65.
    pool.toggleSourceIndex = 1;
    setPool (0, pool);
    rig.noteOn (60, 1);
    rig.noteOn (62, 2);
    rig.noteOn (64, 3);
    EXPECT_EQ (passedNoteOns(), (std::vector<int>{62}));

    pool.toggleSourceIndex = 9;
    setPool (0, pool);
    rig.noteOn (61, 1);
    rig.noteOn (63, 2);
    rig.noteOn (65, 3);
    EXPECT_EQ (passedNoteOns(), (std::vector<int>{65}));

    // The stored position is still 9 here, which alone would pass channel 3's 67; the runtime's 0
    // selects channel 1 and passes 66 instead.
    rig.processor().midiPoolRuntimes[0].modulatedToggleSourceIndex = 0;
    rig.noteOn (66, 1);
    rig.noteOn (67, 3);
    EXPECT_EQ (passedNoteOns(), (std::vector<int>{66})) << "a modulated position wins over the stored one";
}

TEST_F (MidiPools, TwoNoteOnsOfOneNoteFromOneSourceRememberTheSecondIdAndPassOnlyTheFirstNoteOff)
{
    auto pool = poolOfChannels ({1}, 0, 0, 0);
    setPool (0, pool);
    // A host key struck again ends its first strike first, so the pool passes on, off, on; of the two note-offs
    // after that only the first is passed.
    rig.noteOn (60, 1);
    rig.noteOn (60, 1);
    rig.noteOff (60, 1);
    rig.noteOff (60, 1);
    // Two strikes give two note-ons. The note-offs are the one the second strike forces and the
    // first explicit release; passing the second release too would make three.
    const auto sent = rig.nextBlockNotesOn (kOut);
    EXPECT_EQ (RoutingRig::noteOnNotes (sent), (std::vector<int>{60, 60}));
    EXPECT_EQ (RoutingRig::noteOffNotes (sent), (std::vector<int>{60, 60}));

    // A pattern's two voice streams on one note: the id of the second is the one remembered.
    const int source = rig.host.appendBlock (21, 108);
    rig.silence (source);
    pool.patternSourceBlockIds = {rig.block (source).state.blockId};
    setPool (0, pool);
    const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
    auto& processor = rig.processor();
    const int mainVoice = VelmoAudioProcessor::makePoolPatternVoiceToken (source, -1, -1);
    const int bankVoice = VelmoAudioProcessor::makePoolPatternVoiceToken (source, 2, -1);
    processor.processMidiPoolSourceEvent ({source, mainVoice, true, true, 62, 90, {}});
    processor.processMidiPoolSourceEvent ({source, bankVoice, true, true, 62, 90, {}});
    // deliveredSourceIds has one slot per source and note, so the later bank voice replaces the
    // main voice there, while the set for the source keeps both ids.
    EXPECT_EQ (processor.midiPoolRuntimes[0].deliveredSourceIds[(size_t) source][62], bankVoice);
    EXPECT_EQ (processor.midiPoolRuntimes[0].deliveredSourceIdSets[(size_t) source],
               (std::set<int>{mainVoice, bankVoice}));
}

TEST_F (MidiPools, APoolWithoutAnOutputChannelSendsNothingButItsListenersStillGetTheNotes)
{
    auto pool = poolOfChannels ({1}, 0, 0, 0);
    // 18 lies outside the MIDI channels 1 to 16, so the pool has nowhere to send; delivery to
    // listening blocks does not depend on that channel.
    pool.midiOutChannel = 18;
    setPool (0, pool);
    const int listener = rig.addVoidBlock (RoutingRig::kFirstPoolInput, 9);

    rig.noteOn (60, 1);
    const auto sent = rig.nextBlockNotes();
    EXPECT_TRUE (RoutingRig::onChannel (sent, kOut).empty());
    EXPECT_EQ (RoutingRig::noteOnNotes (RoutingRig::onChannel (sent, 9)), (std::vector<int>{60}));
    // The listener keeps one entry for the key still held, so the pool's note reached it once and
    // not twice.
    EXPECT_EQ (rig.block (listener).transposedNoteStacks[60].size(), 1u);
}

// With no pattern selected the processor keeps one block out of sight. A pool still sends what it passes on its own
// channel, but nothing plays the hidden block: not the pool it listens to, nor a madrigal it is a member of.
TEST_F (MidiPools, WithNoPatternSelectedAPoolStillSendsButNothingPlaysTheHiddenBlock)
{
    // Pool, hidden block and madrigal each get a channel of their own, so a stray note shows which
    // of them played it.
    constexpr int kHiddenOut = 9;
    constexpr int kMadrigalOut = 11;
    setPool (0, poolOfChannels ({2}, 0, 0, 0));
    auto& processor = rig.processor();
    {
        // The edit is scoped so that it is finished before the presentation is synchronized below.
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        auto& stepFx = rig.block (0).state.stepFx;
        stepFx.midiInChannel = RoutingRig::kFirstPoolInput;
        stepFx.midiOutChannel = kHiddenOut;
    }
    processor.synchronizePatternPresentation ({});
    // Stops the test if a pattern is still selected, since the silence expected below would then
    // say nothing about the hidden block.
    ASSERT_FALSE (processor.hasPatternBlocks);

    // Collects several blocks because a pattern may sound later than the block in which its note
    // arrives; looking at one block could miss it.
    const auto notesOverBlocks = [this] (int count)
    {
        HostEvents sent;
        for (int block = 0; block < count; ++block)
            for (const auto& event : rig.nextBlockNotes())
                sent.push_back (event);
        return sent;
    };

    rig.noteOn (60, 2);
    auto sent = notesOverBlocks (8);
    EXPECT_EQ (RoutingRig::noteOnNotes (RoutingRig::onChannel (sent, kOut)), (std::vector<int>{60}));
    EXPECT_TRUE (RoutingRig::onChannel (sent, kHiddenOut).empty()) << "the pool plays no hidden block";
    rig.noteOff (60, 2);
    EXPECT_EQ (RoutingRig::noteOffNotes (rig.nextBlockNotesOn (kOut)), (std::vector<int>{60}));

    // A madrigal taking channel 2, with the hidden block as its member.
    MadrigalState madrigal;
    madrigal.memberBlockIds = {rig.block (0).state.blockId};
    madrigal.midiInChannel = 2;
    madrigal.midiOutChannel = kMadrigalOut;
    processor.setMadrigalStates ({madrigal});
    // Channel 2 now feeds both the pool and the madrigal, so 62 must still come out on the pool's
    // channel while the madrigal's stays silent.
    rig.noteOn (62, 2);
    sent = notesOverBlocks (8);
    EXPECT_EQ (RoutingRig::noteOnNotes (RoutingRig::onChannel (sent, kOut)), (std::vector<int>{62}));
    EXPECT_TRUE (RoutingRig::onChannel (sent, kMadrigalOut).empty()) << "the madrigal plays no hidden block";
    rig.noteOff (62, 2);
}

//======================================================================================================================
// Pattern sources, source indices and voice tokens

TEST_F (MidiPools, APatternSourceStaysHeldAfterItsNoteOffsUntilAllFiveEnginesHaveStopped)
{
    const int source = rig.host.appendBlock (21, 108);
    rig.silence (source);
    auto pool = poolOfChannels ({}, 0, 0, 0);
    pool.patternSourceBlockIds = {rig.block (source).state.blockId};
    setPool (0, pool);

    auto& processor = rig.processor();
    const ProcessorLock::ScopedLockType lock (processor.processorLock);
    auto& engine = *rig.block (source).engine;
    // Starts the main engine by hand, so that it is playing independently of the pool events sent
    // below.
    engine.handleMidiNoteOn (48, 100);
    ASSERT_TRUE (engine.isPlaying());

    const int voice = VelmoAudioProcessor::makePoolPatternVoiceToken (source, -1, -1);
    processor.processMidiPoolSourceEvent ({source, voice, true, true, 60, 90, {}});
    // The fourth field is false, which makes this the note-off for the note just struck. The voice
    // has no note left, yet the source stays held because its engine is running.
    processor.processMidiPoolSourceEvent ({source, voice, true, false, 60, 0, {}});
    EXPECT_TRUE (processor.midiPoolRuntimes[0].heldSources[(size_t) source]);

    // A stop report does not release the source by itself: the block's engines are looked at, and
    // the main one still plays.
    processor.handlePatternMidiPoolSourceStopped (source, 0);
    EXPECT_TRUE (processor.midiPoolRuntimes[0].heldSources[(size_t) source]) << "its main engine still plays";

    engine.stop(); // its stop callback reports the block
    EXPECT_FALSE (processor.midiPoolRuntimes[0].heldSources[(size_t) source]);
}

TEST_F (MidiPools, SourceIndicesOutsideZeroToSeventyNineAreRefusedNegativesIncluded)
{
    // Channels 1 and 16 are sources 64 and 79, the two ends of the external range, so an index
    // just past 79 has a configured neighbour it could be mistaken for.
    setPool (0, poolOfChannels ({1, 16}, 0, 0, 0));
    auto& processor = rig.processor();
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        for (const int source : {-1, -64, 80, 1000})
        {
            processor.processMidiPoolSourceEvent ({source, 100001, false, true, 60, 90, {}});
            processor.markMidiPoolEventBatchSource (source);
        }
    }
    EXPECT_TRUE (passedNoteOns().empty());

    // Clears work already pending, so the bit read after the two posts can only come from them.
    rig.host.runAsyncWork();
    processor.postMidiPoolSourceEvent ({-5, 1, true, true, 60, 90, {}});
    processor.postMidiPoolSourceEvent ({80, 1, true, true, 60, 90, {}});
    EXPECT_EQ (processor.getPendingAsyncWork() & AsyncWorkSignal::midiPoolSources, 0u);
    // A refused event does not reach the hand-over queue, so it must not be counted as one lost
    // there.
    EXPECT_EQ (processor.getDroppedHandOverEventCount(), 0) << "refused, not dropped";
}

TEST_F (MidiPools, OnlyTheFirstSixtyFourBlocksArePoolSources)
{
    auto& processor = rig.processor();
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        // Growing to 66 blocks gives indices 0 to 65: 63 is the last that can be a source, 64 and
        // 65 are the first two that cannot.
        while (processor.blocks.size() < 66)
            processor.blocks.push_back (std::make_unique<BlockEngine>());
    }
    MidiPoolState pool;
    pool.patternSourceBlockIds = {rig.block (63).state.blockId, rig.block (64).state.blockId,
                                  rig.block (65).state.blockId};
    EXPECT_EQ (processor.midiPoolConfiguredSources (pool), (std::vector<int>{63}));
    EXPECT_FALSE (processor.midiPoolContainsSource (pool, 64)) << "64 is external channel 1";
    // The ordinal is the place among the sources the pool really has, so block 63 comes out as 0
    // with the other two ids ignored.
    EXPECT_EQ (processor.midiPoolSourceOrdinal (pool, 63), 0);

    rig.host.runAsyncWork();
    processor.routeInternalPatternMidiNoteFromBlock (64, -1, true, 60, 90);
    EXPECT_EQ (processor.getPendingAsyncWork() & AsyncWorkSignal::midiPoolSources, 0u);
}

TEST (MidiPoolVoiceTokens, NameTheBlockBankAndLaneOfANote)
{
    struct Case
    {
        int block, bank, lane, token;
    };
    // The expected tokens fit (block + 1) * 1000 + (bank + 2) * 100 + lane + 1, with bank and lane
    // -1 meaning none: {2, 1, 0} gives 3000 + 300 + 1. Out-of-range values are clamped: bank 9
    // counts as 3 and lane 40 as 31, giving 2000 + 500 + 32, and the negative case becomes {0, -1,
    // -1}. Distinct in-range inputs therefore keep distinct tokens.
    for (const auto& c : {Case{0, -1, -1, 1100}, Case{2, 1, 0, 3301}, Case{5, 3, 31, 6532}, Case{1, 9, 40, 2532},
                          Case{-4, -7, -9, 1100}})
        EXPECT_EQ (VelmoAudioProcessor::makePoolPatternVoiceToken (c.block, c.bank, c.lane), c.token)
            << c.block << ' ' << c.bank << ' ' << c.lane;
}

//======================================================================================================================
// Configuration: cycles and replacement

TEST_F (MidiPools, ASourceThatListensToItsOwnPoolIsRefusedAndChangesNothing)
{
    const int source = rig.addPatternBlock (RoutingRig::kFirstPoolInput, 1);
    auto& processor = rig.processor();
    // A copy of all pools, to show that the refused call left not just pool 0 but the whole set
    // untouched.
    const auto before = processor.midiPools;

    MidiPoolState pool;
    pool.patternSourceBlockIds = {rig.block (source).state.blockId};
    EXPECT_FALSE (processor.setMidiPoolState (0, pool));
    EXPECT_EQ (processor.midiPools, before);
    EXPECT_TRUE (processor.setMidiPoolState (1, pool)) << "pool 2 does not feed the block";
    EXPECT_FALSE (processor.setMidiPoolState (8, pool));
    EXPECT_FALSE (processor.setMidiPoolState (-1, pool));
}

TEST_F (MidiPools, CyclesThroughSeveralPoolsAndSeparateBankInputsAreRefused)
{
    auto& processor = rig.processor();
    const int a = rig.addPatternBlock (RoutingRig::kInputOff, 1);
    const int b = rig.addPatternBlock (RoutingRig::kFirstPoolInput, 2); // b listens to pool 0
    MidiPoolState pool;
    pool.patternSourceBlockIds = {rig.block (a).state.blockId};
    ASSERT_TRUE (processor.setMidiPoolState (0, pool)); // a feeds pool 0
    pool.patternSourceBlockIds = {rig.block (b).state.blockId};
    ASSERT_TRUE (processor.setMidiPoolState (1, pool)); // b feeds pool 1

    EXPECT_FALSE (processor.canPatternReceiveMidiPool (a, 1)) << "a -> pool 0 -> b -> pool 1 -> a";
    // a feeds pool 0 itself, so listening to it would be the shortest loop; pool 2 has no source
    // and cannot close one.
    EXPECT_FALSE (processor.canPatternReceiveMidiPool (a, 0));
    EXPECT_TRUE (processor.canPatternReceiveMidiPool (a, 2));
    EXPECT_FALSE (processor.canPatternReceiveMidiPool (a, 8));
    EXPECT_FALSE (processor.canPatternReceiveMidiPool (99, 2));

    // An inactive bank's separate input still counts: switching the bank on must not close a loop.
    {
        // Writes the bank's input straight into the model, going around the check in
        // setMidiPoolState, so that the loop a -> pool 0 -> b -> pool 1 -> a really exists for the
        // next check to find.
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        auto& bank = rig.block (a).state.stepFx.banks[3];
        bank.patternBankActive = false;
        bank.separateMidiInput = true;
        bank.midiInOverrideChannel = RoutingRig::kFirstPoolInput + 1;
    }
    auto third = processor.midiPools[2];
    EXPECT_TRUE (processor.midiPoolRoutingHasCycleUnlocked (processor.midiPools, -1, -1));

    // A void block's banks play no part.
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        rig.block (a).state.patternType = 1;
    }
    EXPECT_FALSE (processor.midiPoolRoutingHasCycleUnlocked (processor.midiPools, -1, -1));
    // Stores pool 2 unchanged, so the outcome depends only on the routing around it, which has no
    // loop once a is void.
    EXPECT_TRUE (processor.setMidiPoolState (2, third));
}

TEST_F (MidiPools, ReplacingAPoolEndsItsNotesOnTheOldChannelAndNamesAnUnnamedPool)
{
    setPool (3, poolOfChannels ({1}, 0, 0, 0));
    rig.noteOn (60, 1);
    EXPECT_EQ (passedNoteOns(), (std::vector<int>{60}));

    auto replaced = poolOfChannels ({1}, 0, 0, 0);
    replaced.midiOutChannel = 7;
    replaced.name = {};
    setPool (3, replaced);
    // The note-off goes to channel 5, where 60 was started, not to the new channel 7; a receiver
    // on channel 5 would otherwise keep the note sounding.
    EXPECT_EQ (RoutingRig::noteOffNotes (rig.nextBlockNotesOn (kOut)), (std::vector<int>{60}));
    // The default name counts from 1, so index 3 becomes "Pool 4".
    EXPECT_EQ (rig.processor().midiPools[3].name, "Pool 4");
    // The key on channel 1 was not released, yet source 64 is not held: what was held before the
    // replacement is not carried over.
    EXPECT_FALSE (rig.processor().midiPoolRuntimes[3].heldSources[64]) << "a fresh runtime";
}

//======================================================================================================================
// Release

TEST_F (MidiPools, AReleaseStopsThePatternsThePoolStartedEvenInPlayModesThatOutliveANoteOff)
{
    setPool (0, poolOfChannels ({1, 2}, 0, 0, 0));
    const int listener = rig.addPatternBlock (RoutingRig::kFirstPoolInput, 3);
    auto& engine = *rig.block (listener).engine;

    rig.noteOn (60, 1);
    rig.noteOn (62, 2);
    ASSERT_TRUE (engine.isPlaying());

    // Under Or with Held evaluation the pool stays open while either source is held, so the
    // listener has to play on until B lets go as well.
    rig.noteOff (60, 1);
    EXPECT_TRUE (engine.isPlaying()) << "B still holds the pool open";

    rig.noteOff (62, 2);
    EXPECT_FALSE (engine.isPlaying());
    const auto& runtime = rig.processor().midiPoolRuntimes[0];
    // Closing the pool also clears its memory: no delivered ids remain for channel 1, and -1 means
    // that no source passed last.
    EXPECT_TRUE (runtime.deliveredSourceIdSets[64].empty());
    EXPECT_EQ (runtime.lastOutputSource, -1);
}
} // namespace
