/*
 * Sets up matrix rows, plays MIDI through ProcessorHost and reads the effect from the recorded
 * host events or from the processor's state. Timing carries much of the meaning: a selection or
 * reset takes hold at a later step, so the tests count blocks of 512 samples against steps of
 * 22050. An update has to run after each block, because notes and controllers noticed while
 * rendering are acted on there. The rows come from makeRow, whose arguments are source, detail,
 * amount, destination and the two ends of the range.
 */
#include "processor/PluginProcessor.h"

#include "support/MatrixRowMaker.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Through the processor: event rows choose on another pattern's notes, Step Reset rows restart patterns, toggle rows
// switch pools and madrigals, and void patterns pass their notes modulated.

namespace
{
using namespace velmo::test;

// This and the two below are source ids, the first argument of makeRow.
constexpr int kMidiCc = 2;
constexpr int kAftertouch = 4;
constexpr int kModWheel = 8;
// This and the two below are destination ids, the fourth argument of makeRow. The value equals
// kAftertouch, but that one is a source, so the two must not be swapped.
constexpr int kVelocity = 4;
constexpr int kOctShift = 15;
constexpr int kStepReset = 18;
constexpr int kStepSamples = 22050; // a quarter-note step at 120 BPM
using GlobalRows = std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount>;

// Runs the update after each single block; rendering all the blocks first would leave the posted
// work waiting and delay its effect by many steps.
void play (ProcessorHost& rig, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        rig.renderBlock();
        rig.runAsyncWork();
    }
}

// The note-ons from `from` on whose pitch lies in low..high, grouped by step from `start`.
std::vector<int> noteOnsBetween (const ProcessorHost& rig, size_t from, int low, int high)
{
    // A flat list in the order the host received the notes. Callers take from as the event count
    // before they act, which leaves out earlier notes.
    std::vector<int> notes;
    for (auto event = rig.events().begin() + (std::ptrdiff_t) from; event != rig.events().end(); ++event)
        if (event->kind == HostEvent::Kind::noteOn && event->data1 >= low && event->data1 <= high)
            notes.push_back (event->data1);
    return notes;
}

// Sources from 10000 up name a pattern by its block index, whereas the target is named by its
// block id. Amount and range stay 0 because the shift comes from the choices. They are copied
// without a bounds check, so the list must fit the row's array.
ModMatrixRow eventRowFrom (int sourceBlock, std::uint64_t targetBlockId, std::vector<int> choices, int behaviour)
{
    auto row = makeRow (10000 + sourceBlock, 1, 0, kOctShift, 0, 0);
    for (size_t c = 0; c < choices.size(); ++c)
        row.eventChoices[c] = choices[c];
    row.eventChoiceCount = (int) choices.size();
    row.eventBehaviorId = behaviour;
    row.targetTypeId = 1;
    row.targetBlockId = targetBlockId;
    return row;
}

// Pattern A over the low keys, pattern B over the rest; both the Init pattern.
struct TwoPatterns
{
    ProcessorHost rig;
    int a = 0;
    int b = 0;

    // The two key ranges do not overlap, so a key such as 30 starts only A and 60 starts only B.
    TwoPatterns()
    {
        rig.block (0).state.noteMin = 21;
        rig.block (0).state.noteMax = 40;
        b = rig.appendBlock (41, 108);
    }

    // Replaces the whole matrix: the rows after the first are blank.
    void setGlobalRow (const ModMatrixRow& row)
    {
        GlobalRows rows{};
        rows[0] = row;
        rig.processor->setGlobalModMatrixRows (rows);
    }
};

TEST (ModulationSelections, AnotherPatternsNotesChooseTheShiftOfTheTarget)
{
    TwoPatterns two;
    two.setGlobalRow (eventRowFrom (two.a, two.rig.block (two.b).state.blockId, {7}, 0));

    const auto from = two.rig.events().size();
    two.rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // 86 blocks are 44032 samples, just short of two steps (44100). B has played 60 and 61 by
    // then, and its third step falls in the block that brings A's key.
    play (two.rig, 2 * kStepSamples / 512);
    two.rig.sendAndRoute (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100));
    play (two.rig, 3 * kStepSamples / 512);

    // The window from 50 up leaves out A's notes, which start at 30. Unshifted, B climbs a
    // semitone a step: 60, 61, 62, 63, 64.
    const auto bNotes = noteOnsBetween (two.rig, from, 50, 127);
    ASSERT_GE (bNotes.size(), 5u);
    EXPECT_EQ (bNotes[0], 60);
    EXPECT_EQ (bNotes[1], 61);
    EXPECT_EQ (bNotes[2], 62) << "A's first note falls with B's third step";
    EXPECT_EQ (bNotes[3], 63 + 7) << "from the step after it, B is shifted";
    EXPECT_EQ (bNotes[4], 64 + 7);
}

TEST (ModulationSelections, ARoundRobinRowCyclesTheShiftStepByStep)
{
    TwoPatterns two;
    two.setGlobalRow (eventRowFrom (two.a, two.rig.block (two.b).state.blockId, {0, 7, 12}, 2));

    const auto from = two.rig.events().size();
    // A and B start together, so each of A's notes chooses B's shift for B's next step.
    two.rig.send (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100));
    two.rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    play (two.rig, 6 * kStepSamples / 512);

    const auto bNotes = noteOnsBetween (two.rig, from, 50, 127);
    ASSERT_GE (bNotes.size(), 6u);
    std::vector<int> shifts;
    // Starts at step 1 because B's first note sounds before A has chosen anything. Taking away the
    // unshifted pitch leaves the shift: the fourth value is 0 again, as the three choices have
    // gone round.
    for (size_t step = 1; step < 6; ++step)
        shifts.push_back (bNotes[step] - (60 + (int) step));
    EXPECT_EQ (shifts, (std::vector<int>{0, 7, 12, 0, 7}));
}

TEST (ModulationSelections, ReplacingTheGlobalMatrixForgetsTheSelectionsUntilANewNote)
{
    TwoPatterns two;
    const auto row = eventRowFrom (two.a, two.rig.block (two.b).state.blockId, {7}, 0);
    two.setGlobalRow (row);
    auto& processor = *two.rig.processor;

    // Publishes the note straight to the matrix, without playing it, so only the selection is
    // under test.
    processor.publishMatrixNoteSource (two.a, true, 60);
    two.rig.runAsyncWork();
    ASSERT_EQ (processor.globalPatternEvents.globalPatternEventResolvedChoices[0], 7);

    // The very same row is set again: the selection goes because the matrix was replaced, not
    // because a row differs.
    two.setGlobalRow (row);
    EXPECT_FALSE (processor.globalPatternEvents.hasSelection (0));
    processor.refreshModulatedPlayback();
    EXPECT_FALSE (processor.globalPatternEvents.hasSelection (0)) << "the old note is no new event";

    processor.publishMatrixNoteSource (two.a, true, 62);
    two.rig.runAsyncWork();
    EXPECT_EQ (processor.globalPatternEvents.globalPatternEventResolvedChoices[0], 7);
}

//======================================================================================================================

TEST (ModulationSelections, AModWheelStepResetRowRestartsThePatternOnceEachTimeTheWheelRises)
{
    ProcessorHost rig;
    {
        // The braces end the edit before the first block is rendered.
        const VelmoAudioProcessor::ScopedModelEdit edit (*rig.processor);
        rig.block (0).state.stepFx.patternMatrix[0] = makeRow (kModWheel, 1, 100, kStepReset, 0, 1);
        rig.block (0).markChanged();
    }
    const auto from = rig.events().size();
    const auto wheel = [&rig] (int value) { rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 1, value)); };
    // Steps fall at 512 + k x 22050.
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // The wheel moves at about sample 50000, after the steps at 512, 22562 and 44612 have played
    // 60, 61 and 62. The reset shows at the next step, 66662, and not at once.
    play (rig, 96);
    wheel (60); // below the middle
    // 100 of 127 is about 0.79 and crosses the middle, while 60 gives about 0.47 and does not.
    wheel (100);
    play (rig, 43);
    wheel (127); // still high: no second reset
    play (rig, 86);
    // The wheel has to fall below the middle before a rise counts again. The reset from 90 shows
    // at sample 132812, after 61 and 62 have followed the first one.
    wheel (0);
    wheel (90);
    play (rig, 86);

    EXPECT_EQ (noteOnsBetween (rig, from, 0, 127), (std::vector<int>{60, 61, 62, 60, 61, 62, 60, 61}))
        << "each rise restarts from the root at the next step";
}

TEST (ModulationSelections, PolyphonicStepResetRowsResetTheBlockOrTheirBank)
{
    struct Case
    {
        int bankTarget;
        std::vector<int> nextNotes; // the step after the wheel rose, of the banks holding 48 and 60
    };
    // Target 0 resets both banks, 1 the bank holding 48, and 2 the bank holding 60. Target 3 names
    // a bank that holds neither, so both run on to their fourth notes, 51 and 63.
    for (const auto& c : std::vector<Case>{{0, {48, 60}}, {1, {48, 63}}, {2, {51, 60}}, {3, {51, 63}}})
    {
        ProcessorHost rig;
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (*rig.processor);
            rig.block (0).state.stepFx.midiInputHandling = 1;
            auto row = makeRow (kModWheel, 1, 100, kStepReset, 0, 1);
            row.destinationBankTargetId = c.bankTarget;
            rig.block (0).state.stepFx.patternMatrix[0] = row;
            rig.block (0).markChanged();
        }
        rig.send (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));
        rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        // By the end of these blocks each bank has played three steps, the last at sample 44612.
        play (rig, 87);
        const auto from = rig.events().size();
        rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 1, 127));
        play (rig, 48);

        std::vector<int> next;
        // Sample positions count from the start of the run. Only the step at 66662 lies beyond
        // 60000, as the rendering stops before the one at 88712.
        for (auto event = rig.events().begin() + (std::ptrdiff_t) from; event != rig.events().end(); ++event)
            if (event->kind == HostEvent::Kind::noteOn && event->sample > 60000)
                next.push_back (event->data1);
        // The banks may send in either order within the step, so the notes are sorted before
        // comparing.
        std::sort (next.begin(), next.end());
        EXPECT_EQ (next, c.nextNotes) << "bank target " << c.bankTarget;
    }
}

//======================================================================================================================

TEST (ModulationSelections, AControllerRowChoosesTheMemberOfAToggledPoolOrMadrigal)
{
    ProcessorHost rig;
    auto& processor = *rig.processor;
    // Makes four blocks in all, to match the madrigal's four members and the pool's four channels.
    for (int more = 0; more < 3; ++more)
        rig.appendBlock();

    MidiPoolState pool;
    pool.inputRule = 3;
    // Four bits set, so the pool has four sources to choose from. The second pool keeps its mask
    // as it is and has no source at all.
    pool.sourceExternalChannelMask = 0b1111;
    ASSERT_TRUE (processor.setMidiPoolState (2, pool));
    MidiPoolState empty;
    empty.inputRule = 3;
    ASSERT_TRUE (processor.setMidiPoolState (3, empty));

    MadrigalState madrigal;
    madrigal.behaviourId = 1;
    for (int block = 0; block < 4; ++block)
        madrigal.memberBlockIds.push_back (rig.block (block).state.blockId);
    processor.setMadrigalStates ({madrigal});

    GlobalRows rows{};
    // Destinations from 50000 up address a pool and from 51000 up a madrigal, by index. The range
    // 1 to 4 counts members from one, while the stored indices count from zero.
    rows[0] = makeRow (kMidiCc, 21, 100, 50002, 1, 4);
    rows[1] = makeRow (kMidiCc, 21, 100, 50003, 1, 4);
    rows[2] = makeRow (kMidiCc, 21, 100, 51000, 1, 4);
    processor.setGlobalModMatrixRows (rows);

    struct Case
    {
        int controller;
        int member;
    };
    // Detail 21 reads controller 20.
    for (const auto& c : std::vector<Case>{{0, 0}, {127, 3}, {64, 2}})
    {
        rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 20, c.controller));
        EXPECT_EQ (processor.midiPoolRuntimes[2].modulatedToggleSourceIndex, c.member) << "CC " << c.controller;
        EXPECT_EQ (processor.effectiveMidiPoolToggleSourceIndex (2, 4), c.member);
        EXPECT_EQ (processor.modulatedMadrigalToggleIndices[0], c.member);
        EXPECT_EQ (processor.effectiveMadrigalToggleMemberIndex (0, 4), c.member);
        EXPECT_EQ (processor.midiPoolRuntimes[3].modulatedToggleSourceIndex, -1) << "a pool without sources";
        EXPECT_EQ (processor.midiPoolRuntimes[0].modulatedToggleSourceIndex, -1) << "no row reaches it";
    }
}

//======================================================================================================================

struct VoidBlock
{
    // One void block sending on channel 3, which passes on the keys it gets instead of playing a
    // pattern.
    ProcessorHost rig;

    explicit VoidBlock (bool velocityEnabled, VelmoAudioProcessor::RunMode mode = VelmoAudioProcessor::RunMode::plugin)
        : rig (44100.0, 512, mode)
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*rig.processor);
        auto& state = rig.block (0).state;
        state.patternType = 1;
        state.stepFx.midiOutChannel = 3;
        state.sequenceSettings.voidVelocityEnabled = velocityEnabled;
        rig.block (0).markChanged();
    }

    void setGlobalRow (const ModMatrixRow& row)
    {
        GlobalRows rows{};
        rows[0] = row;
        rig.processor->setGlobalModMatrixRows (rows);
    }

    // The velocity the block sends for a note played at the velocity.
    int sentVelocity (int note, int velocity)
    {
        // The update routes the note after its block has been rendered, so a further block is
        // needed for it to leave. The note-off is played out as well, so that the next call starts
        // with no key held. The result is -1 if no note-on was sent.
        const auto from = rig.events().size();
        rig.sendAndRoute (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity));
        rig.renderBlock();
        rig.sendAndRoute (juce::MidiMessage::noteOff (1, note));
        rig.renderBlock();
        for (auto event = rig.events().begin() + (std::ptrdiff_t) from; event != rig.events().end(); ++event)
            if (event->kind == HostEvent::Kind::noteOn)
                return event->data2;
        return -1;
    }
};

TEST (ModulationSelections, AVoidPatternSendsItsNotesAtTheModulatedVelocity)
{
    struct Case
    {
        bool velocityEnabled;
        int amount;
        int expected;
    };
    // The amount moves the played velocity towards an end of the range 20 to 120: 100 + 0.5 x (120
    // - 100) = 110 and 100 - 0.5 x (100 - 20) = 60. With voidVelocityEnabled off, 70 is sent
    // whichever way the amount points.
    for (const auto& c : std::vector<Case>{{true, 50, 110}, {true, -50, 60}, {false, 50, 70}, {false, -50, 70}})
    {
        VoidBlock block (c.velocityEnabled);
        block.setGlobalRow (makeRow (kModWheel, 1, c.amount, kVelocity, 20, 120));
        // The wheel goes up before the note is played, since the velocity is worked out when the
        // note is passed on.
        block.rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 1, 127));
        EXPECT_EQ (block.sentVelocity (60, 100), c.expected) << "amount " << c.amount;
    }

    VoidBlock plain (true);
    // Velocity 0 is raised to 1 even with no row set.
    EXPECT_EQ (plain.rig.processor->evaluateVoidPatternModulation (0, 60, 0).velocity, 1);
    EXPECT_EQ (plain.rig.processor->evaluateVoidPatternModulation (5, 60, 90), VoidPatternModulation{})
        << "an index outside the list";
    plain.setGlobalRow (makeRow (kModWheel, 1, 100, 5, 0, 127));
    EXPECT_EQ (plain.sentVelocity (60, 90), 90) << "other destinations do nothing";
}

TEST (ModulationSelections, PolyphonicAftertouchModulatesItsOwnNoteUntilThatNoteStartsAgain)
{
    VoidBlock block (true);
    auto& processor = *block.rig.processor;
    block.setGlobalRow (makeRow (kAftertouch, 1, 100, kVelocity, 0, 127));
    block.rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 64));
    block.rig.send (juce::MidiMessage::aftertouchChange (1, 60, 64));
    // The channel's pressure is set to 0 after the key's own, which shows that the two are kept
    // apart: key 60 stays at 64 / 127.
    block.rig.sendAndRoute (juce::MidiMessage::channelPressureChange (1, 0));

    EXPECT_NEAR (processor.polyAftertouchForNote (60), 64.0f / 127.0f, 1.0e-6f);
    // -1 means that the note has no pressure of its own; a number outside 0..127 gets the same
    // answer.
    EXPECT_EQ (processor.polyAftertouchForNote (61), -1.0f);
    EXPECT_EQ (processor.polyAftertouchForNote (128), -1.0f);
    EXPECT_EQ (processor.evaluateVoidPatternModulation (0, 60, 64).velocity, 96); // 64 + 63 x 0.504
    EXPECT_EQ (processor.evaluateVoidPatternModulation (0, 61, 64).velocity, 64) << "the channel's pressure is 0";

    block.rig.sendAndRoute (juce::MidiMessage::channelPressureChange (1, 127));
    EXPECT_EQ (processor.evaluateVoidPatternModulation (0, 61, 64).velocity, 127)
        << "a note never pressed follows the channel";
    // The channel's pressure is still 127, so once the key's own value is gone the result rises
    // from 96 to 127.
    block.rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 64));
    EXPECT_EQ (processor.evaluateVoidPatternModulation (0, 60, 64).velocity, 127) << "a new note-on forgets its own";
    // Nothing is compared here; the two calls only have to return for numbers just outside the
    // range.
    processor.resetPolyAftertouchForNote (-1);
    processor.resetPolyAftertouchForNote (128);
}

TEST (ModulationSelections, HeldVoidNotesTakeTheirModulatedVelocityAsPressureInTheStandaloneOnly)
{
    for (const auto mode : {VelmoAudioProcessor::RunMode::standalone, VelmoAudioProcessor::RunMode::plugin})
    {
        VoidBlock block (true, mode);
        block.setGlobalRow (makeRow (kModWheel, 1, 100, kVelocity, 0, 127));
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (*block.rig.processor);
            // Key 60 sounds as 72, so the pressure has to find the shifted note and not the key
            // that was pressed.
            block.rig.block (0).state.sequenceSettings.voidOctaveShift = 1;
        }
        block.rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 40));
        block.rig.renderBlock();
        // The note was struck at 40 and is still held. The full wheel at amount 100 takes its
        // velocity to the top of the range, 127.
        block.rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 1, 127));

        auto& synth = block.rig.mainEngine (0).getSynth();
        if (mode == VelmoAudioProcessor::RunMode::standalone)
        {
            const auto voice = synth.findVoice (72);
            ASSERT_TRUE (voice.has_value());
            // The level is copied before the note is set to 127 by hand. If the wheel had already
            // raised it to 127, setting it again changes nothing and the two targets agree.
            auto loud = synth.findVoice (72)->level.target;
            synth.setNoteVelocity (72, 127);
            EXPECT_EQ (loud, synth.findVoice (72)->level.target) << "the sounding note was raised to 127";
        }
        else
        {
            EXPECT_FALSE (synth.findVoice (72).has_value()) << "the plug-in sounds nothing of its own";
        }
    }
}
} // namespace
