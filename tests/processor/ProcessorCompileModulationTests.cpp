/*
 * Plays patterns in an offline host while matrix rows change what they compile to, and compares
 * the notes, velocities or compile counts that result. The usual path is a row installed through a
 * helper, a controller message routed by the message thread, then a key whose notes are collected
 * from the host's events. The recompile test counts calls of the compile callback instead. The
 * last test leaves MIDI out: it writes random rows and source values directly, asks for each
 * compile itself and checks the ranges of the steps.
 */
#include "processor/PluginProcessor.h"

#include "support/MatrixRowMaker.h"
#include "support/ProcessorHost.h"
#include "support/RandomMatrixRows.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// Controllers shape a pattern while it plays: Global Matrix and Pattern Matrix rows act on every compile, and moving a
// source recompiles the modulated patterns (and only those) without the audio thread waiting for the compile.

namespace
{
using namespace velmo::test;

// The first two are sources and the other three targets, passed to makeRow as its first and fourth
// argument. They are numbered apart, so 2 is a controller as a source and the layer choice as a
// target.
constexpr int kSourceMidiCc = 2;
constexpr int kSourceModWheel = 8;
constexpr int kVelocity = 4;
constexpr int kLayerChoice = 2;
constexpr int kOctShift = 15;
// A quarter-note step at 120 BPM is 22050 samples: 43 blocks of 512.
constexpr int kStepBlocks = 44;

using velmo::test::makeRow;

void setGlobalRow (VelmoAudioProcessor& processor, int index, const ModMatrixRow& row)
{
    // Starts from default rows, so each call replaces the whole matrix and a row set by an earlier
    // call is gone. The index must lie below kGlobalMatrixRowCount, as the array access does not
    // check it.
    std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount> rows{};
    rows[(size_t) index] = row;
    processor.setGlobalModMatrixRows (rows);
}

// The note-ons of the events, as (note, velocity).
std::vector<std::pair<int, int>> playedNotes (const HostEvents& events)
{
    std::vector<std::pair<int, int>> notes;
    for (const auto& event : eventsOfKind (events, {HostEvent::Kind::noteOn}))
        notes.emplace_back (event.data1, event.data2);
    return notes;
}

// Sets a controller and lets the message thread answer it, then plays a key for a few steps and releases it.
std::vector<std::pair<int, int>> playWithController (ProcessorHost& rig, int controller, int value, int key)
{
    rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, controller, value));
    // Counted after the controller has been handled, so that the result holds just the notes of
    // this key, even when the same rig is used several times.
    const auto from = rig.events().size();
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100));
    // 132 blocks of 512 are 67584 samples, a little more than three steps of 22050.
    rig.renderBlocks (kStepBlocks * 3);
    rig.sendAndRoute (juce::MidiMessage::noteOff (1, key));
    rig.renderBlocks (4);
    return playedNotes (HostEvents (rig.events().begin() + (std::ptrdiff_t) from, rig.events().end()));
}

TEST (CompileModulation, AControllerOnVelocityMovesTheStepVelocities)
{
    ProcessorHost rig;
    {
        // The edit lives within these braces, so it has ended before the row is installed and
        // audio is rendered.
        const VelmoAudioProcessor::ScopedModelEdit edit (*rig.processor);
        rig.block (0).state.stepFx.banks[0].patternEntries.resize (1); // one StepFX row, velocity 100
        rig.block (0).markChanged();
    }
    // The second argument counts controllers from one, so 75 listens to CC 74.
    setGlobalRow (*rig.processor, 0, makeRow (kSourceMidiCc, 75, 50, kVelocity, 0, 127)); // CC 74

    // At an amount of 50 the velocity goes half the way from 100 to the row's value: towards 127
    // that is 113.5, rounded to 114, and towards 0 it is 50.
    for (const auto& [value, velocity] : std::map<int, int>{{127, 114}, {0, 50}})
    {
        SCOPED_TRACE (value);
        const auto notes = playWithController (rig, 74, value, 60);
        ASSERT_GE (notes.size(), 3u);
        for (const auto& note : notes)
            EXPECT_EQ (note.second, velocity);
    }
}

TEST (CompileModulation, TheModWheelOnOctShiftMovesTheWholePattern)
{
    ProcessorHost rig;
    setGlobalRow (*rig.processor, 0, makeRow (kSourceModWheel, 1, 100, kOctShift, -2, 2));

    // The wheel spans -2 to 2 octaves: 127 gives 48 + 24 = 72 and 0 gives 48 - 24 = 24. At 64 the
    // value is about 0.016 octaves, which rounds to no shift.
    for (const auto& [value, first] : std::map<int, int>{{127, 72}, {0, 24}, {64, 48}})
    {
        SCOPED_TRACE (value);
        const auto notes = playWithController (rig, 1, value, 48);
        ASSERT_GE (notes.size(), 3u);
        for (int step = 0; step < 3; ++step)
            EXPECT_EQ (notes[(size_t) step].first, first + step) << "the chromatic run from the shifted root";
    }
}

TEST (CompileModulation, MovingTheWheelWhileANoteIsHeldShiftsTheNotesWithinTwoSteps)
{
    ProcessorHost rig;
    setGlobalRow (*rig.processor, 0, makeRow (kSourceModWheel, 1, 100, kOctShift, -2, 2));
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));
    rig.renderBlocks (kStepBlocks * 3);
    const auto before = playedNotes (rig.events());
    ASSERT_GE (before.size(), 3u);
    ASSERT_LT (before.back().first, 48) << "two octaves down at wheel 0";

    // Marks where the notes before the wheel moves end, so that the old low ones stay out of the
    // second check.
    const auto from = rig.events().size();
    rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 1, 127));
    rig.renderBlocks (kStepBlocks * 4);
    const auto after = playedNotes (HostEvents (rig.events().begin() + (std::ptrdiff_t) from, rig.events().end()));
    ASSERT_GE (after.size(), 4u);
    // Starts at the second note, because the first one after the move may still come from the
    // pattern compiled before it. From then on the root is 48 + 24 = 72 or higher.
    for (size_t step = 1; step < after.size(); ++step)
        EXPECT_GE (after[step].first, 72) << "step " << step << " after the wheel moved";
}

TEST (CompileModulation, ASourceChangeRecompilesOnlyTheModulatedBlocks)
{
    ProcessorHost rig;
    const int second = rig.appendBlock (21, 108);
    const int third = rig.appendBlock (21, 108);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*rig.processor);
        // This row listens to another controller than the one moved below. The block is still
        // expected to recompile, since a source change reaches each modulated block whichever
        // source its rows use.
        rig.block (third).state.stepFx.patternMatrix[2] = makeRow (kSourceMidiCc, 12, 100, kVelocity, 0, 127);
        rig.block (third).markChanged();
    }
    auto reachingSecond = makeRow (kSourceModWheel, 1, 100, kOctShift, -2, 2);
    // Ties the row to the one block whose id follows. Without that it would reach block 0 as well,
    // which must stay out of the counts.
    reachingSecond.targetTypeId = 1;
    reachingSecond.targetBlockId = rig.block (second).state.blockId;
    setGlobalRow (*rig.processor, 5, reachingSecond);

    std::map<int, int> compiles;
    // Set after the rows are in place, so the compiles of the setup are not counted.
    rig.processor->onPatternCompiled = [&] (int block, const CompiledPattern&) { ++compiles[block]; };
    rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 1, 90));

    EXPECT_EQ (compiles, (std::map<int, int>{{second, 1}, {third, 1}}));
}

TEST (CompileModulation, ALayerRowChoosesWhichBlockOfAnIgnoreZonePlaysTheNote)
{
    ProcessorHost rig;
    rig.block (0).state.stepFx.midiOutChannel = 1;
    const int second = rig.appendBlock (21, 108);
    rig.block (second).state.stepFx.midiOutChannel = 2;
    rig.block (second).state.laneIndex = 1;
    const auto zone = rig.processor->coordinator->combinationKeyForNote (60);
    rig.processor->setMultiPatternBehaviours ({{zone, PlaybackCoordinator::kZoneIgnore}});
    // The range 0 to 1 covers the two lanes, so a full wheel picks lane 1, where the second block
    // lies.
    setGlobalRow (*rig.processor, 0, makeRow (kSourceModWheel, 1, 100, kLayerChoice, 0, 1));

    // The wheel is handled before the key, so the choice is already made when the note is routed.
    rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 1, 127));
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    rig.renderBlocks (10);

    const auto played = eventsOfKind (rig.events(), {HostEvent::Kind::noteOn});
    ASSERT_FALSE (played.empty());
    for (const auto& event : played)
        EXPECT_EQ (event.channel, 2) << "the wheel chose the second lane";
}
// Any rows in both matrices, through the processor's own hooks: every compile gives playable steps (the sanitizers
// watch the rest).
TEST (CompileModulation, AnyRowsThroughTheHooksCompileToPlayableSteps)
{
    ProcessorHost rig;
    const int second = rig.appendBlock (40, 80);
    // Both generators have fixed seeds, so a failing round comes back the same in the next run.
    RandomMatrixRows source (4242);
    auto& random = source.random;
    juce::Random draws (9);
    rig.processor->setModulationRandomSource (draws);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*rig.processor);
        rig.block (0).state.stepFx.banks[0].patternEntries.resize (4);
    }

    std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount> rows{};
    // Counts changed rows, not rounds. The two inner loops advance it, by 16 to 63 global rows and
    // up to three pattern rows a round.
    for (int made = 0; made < 100000;)
    {
        for (int changed = 16 + random.nextInt (48); changed > 0; --changed, ++made)
        {
            auto row = source.next();
            // Half of them aim at blocks that exist, so that targeted rows act too.
            if (random.nextBool())
                row.targetBlockId = rig.block (random.nextInt (2)).state.blockId;
            // The array outlives the round, so new rows mix with those left from earlier rounds.
            rows[(size_t) random.nextInt (64)] = row;
        }
        rig.processor->setGlobalModMatrixRows (rows);
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (*rig.processor);
            for (int changed = random.nextInt (4); changed > 0; --changed, ++made)
                rig.block (random.nextInt (2)).state.stepFx.patternMatrix[(size_t) random.nextInt (8)] = source.next();
            rig.block (0).state.stepFx.midiInputHandling = random.nextInt (2);
            rig.block (0).markChanged();
        }
        // Stored directly, with no MIDI message, so the compiles below are the ones that read
        // these values.
        rig.processor->sourceValues.modWheelSourceValue.store (random.nextFloat());
        rig.processor->sourceValues.ccSourceValues[(size_t) random.nextInt (128)].store (random.nextFloat());

        for (const int block : {0, second})
        {
            PatternCompileOptions options;
            // The end of the range is exclusive: the root runs from -1 to 127 and the bank from -1
            // to 3.
            options.rootNote = random.nextInt ({-1, 128});
            options.bank = random.nextInt ({-1, 4});
            CompiledPattern compiled;
            ASSERT_TRUE (rig.processor->rebuildPattern (block, true, options, &compiled, false));
            // Even when -1 was asked for, the compiled pattern has to name a real bank.
            EXPECT_TRUE (compiled.bank >= 0 && compiled.bank <= 3);
            for (const auto& step : compiled.build.steps)
            {
                EXPECT_TRUE (step.velocity >= 0 && step.velocity <= 127) << step.velocity;
                EXPECT_TRUE (step.ratchetCount >= 1 && step.ratchetCount <= 8) << step.ratchetCount;
            }
        }
        // Notes run from -1 to 129, past both ends of the MIDI range, and the choice still has to
        // be one of the three layers.
        const int layer = rig.processor->resolveMatrixLayerChoice (random.nextInt ({-1, 130}), 3);
        EXPECT_TRUE (layer >= 0 && layer <= 2);
    }
}
} // namespace
