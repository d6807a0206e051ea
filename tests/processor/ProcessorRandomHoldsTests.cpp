/*
 * Plays a held key through the whole processor with modulation rows set, and reads the rows'
 * values back from the notes. A test builds a row, writes it to a block's pattern matrix or the
 * global matrix, and lets Rig play a number of steps; the note-ons, grouped by step, then show how
 * the value moved. Message thread work has to run between audio blocks, because that is where the
 * next held values reach the engine. Some tests look past the notes at the engine's packed
 * snapshots, the processor's runtimes or the allocation count.
 */
#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"
#include "support/MatrixRowMaker.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

// Random, Round Robin and Pendulum rows hold their value between steps and move it with the music: through the
// processor, with the message thread answering between audio blocks as a host's would.

namespace
{
using namespace velmo::test;

// The first three are row sources, the next two are row modes, and the rest are destinations. They
// are separate numberings that go into different fields of a row, so an equal number in two groups
// would mean nothing.
constexpr int kRandom = 3;
constexpr int kRoundRobin = 10;
constexpr int kPendulum = 11;
constexpr int kStepQty = 1;
constexpr int kTrig = 2;
constexpr int kVelocity = 4;
constexpr int kRatchetCount = 7;
constexpr int kStepReset = 18;
// A quarter-note step at 120 BPM is 22050 samples.
constexpr int kStepSamples = 22050;

// Builds a row whose quantity goes into sourceDetail2Id. In the default step mode this is how many
// steps a value is held: with 2, the pendulum test below sees each count twice in a row.
ModMatrixRow cadenceRow (int source, int quantity, int amount, int destination, int low, int high, int mode = kStepQty)
{
    auto row = makeRow (source, mode, amount, destination, low, high);
    row.sourceDetail2Id = quantity;
    return row;
}

void setPatternRow (ProcessorHost& rig, int block, int index, const ModMatrixRow& row)
{
    // Stays open to the end of the function, so the row and the change mark are made within one
    // edit.
    const VelmoAudioProcessor::ScopedModelEdit edit (*rig.processor);
    rig.block (block).state.stepFx.patternMatrix[(size_t) index] = row;
    rig.block (block).markChanged();
}

// Renders block after block with the message thread's work between them, as the plug-in runs in a host.
void play (ProcessorHost& rig, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        rig.renderBlock();
        rig.runAsyncWork();
    }
}

struct Rig
{
    ProcessorHost host;
    juce::Random random{5};

    // Replaces the processor's source of randomness with a generator of fixed seed, so the random
    // rows draw the same values on each run.
    Rig() { host.processor->setModulationRandomSource (random); }

    // Plays the key for `steps` steps; returns the note-ons grouped by step.
    std::vector<std::vector<int>> playSteps (int steps, int key = 60)
    {
        // The rig keeps the events of its whole life, so a second call has to skip those of the
        // first.
        const auto from = host.events().size();
        host.sendAndRoute (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100));
        const auto start = host.host.getSamplePosition();
        // Rounds the steps down to whole blocks of 512 samples and adds eight, so the last step is
        // rendered in full: one step gives 43 + 8 = 51 blocks. The key is still held on return.
        play (host, (steps * kStepSamples) / 512 + 8);
        std::vector<std::vector<int>> velocities;
        for (auto event = host.events().begin() + (std::ptrdiff_t) from; event != host.events().end(); ++event)
        {
            if (event->kind != HostEvent::Kind::noteOn)
                continue;
            // Whole division gives the step: a note 44100 samples after the start belongs to step
            // 2. Events are in time order, so the first one past the wanted steps ends the search.
            const auto step = (size_t) ((event->sample - start) / kStepSamples);
            if (step >= (size_t) steps)
                break;
            // Grows up to the latest step that sounded. A silent step in between stays as an empty
            // group, but silent steps at the end are missing, so the result can be shorter than
            // asked for.
            velocities.resize (std::max (velocities.size(), step + 1));
            velocities[step].push_back (event->data2);
        }
        return velocities;
    }
};

TEST (RandomHolds, ARoundRobinRowWalksTheVelocityStepByStep)
{
    Rig rig;
    setPatternRow (rig.host, 0, 0, cadenceRow (kRoundRobin, 1, 20, kVelocity, 10, 109));
    const auto steps = rig.playSteps (6);
    std::vector<int> velocities;
    // A silent step is recorded as -1, which is no velocity, so it fails the comparison instead of
    // reading from an empty group.
    for (const auto& step : steps)
        velocities.push_back (step.empty() ? -1 : step.front());
    // The walk adds 20 a step from the low end. After 90 the next value would be 110, above the
    // limit of 109, so it starts again at 10.
    EXPECT_EQ (velocities, (std::vector<int>{10, 30, 50, 70, 90, 10}));
}

TEST (RandomHolds, APendulumRowSwingsTheRatchetCountEveryTwoSteps)
{
    Rig rig;
    setPatternRow (rig.host, 0, 0, cadenceRow (kPendulum, 2, 1, kRatchetCount, 1, 4));
    const auto steps = rig.playSteps (10);
    std::vector<int> hits;
    for (const auto& step : steps)
        hits.push_back ((int) step.size());
    // The number of note-ons in a step is its ratchet count. It climbs from 1 to 4, holding each
    // value for two steps, and turns round at the top without playing 4 for a second pair.
    EXPECT_EQ (hits, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 3, 3}));
}

TEST (RandomHolds, AGlobalRandomRowKeepsOneVelocityForFourSteps)
{
    Rig rig;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*rig.host.processor);
        // Cuts the pattern to a single entry, as the loop below needs exactly one note-on in each
        // step.
        rig.host.block (0).state.stepFx.banks[0].patternEntries.resize (1);
        rig.host.block (0).markChanged();
    }
    std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount> rows{};
    rows[0] = cadenceRow (kRandom, 4, 0, kVelocity, 60, 62);
    rig.host.processor->setGlobalModMatrixRows (rows);

    const auto steps = rig.playSteps (16);
    ASSERT_EQ (steps.size(), 16u);
    std::vector<int> perGroup;
    for (size_t step = 0; step < steps.size(); ++step)
    {
        ASSERT_EQ (steps[step].size(), 1u) << step;
        const int velocity = steps[step].front();
        EXPECT_GE (velocity, 60);
        EXPECT_LE (velocity, 62);
        if (step % 4 == 0)
            perGroup.push_back (velocity);
        else
            EXPECT_EQ (velocity, perGroup.back()) << "step " << step << " holds its group's velocity";
    }
    // Four groups draw from just three velocities, so repeats are expected and a single difference
    // among them is enough.
    EXPECT_GT (std::set<int> (perGroup.begin(), perGroup.end()).size(), 1u) << "a new draw every four steps";
}

TEST (RandomHolds, TheCompileHandsTheEngineItsHeldSnapshots)
{
    Rig rig;
    setPatternRow (rig.host, 0, 0, cadenceRow (kRandom, 1, 0, kVelocity, 0, 127));
    setPatternRow (rig.host, 0, 1, cadenceRow (kRoundRobin, 3, 40, 5, 20, 80, kTrig));
    std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount> rows{};
    rows[2] = cadenceRow (kPendulum, 2, -30, kVelocity, 0, 127, 3);
    rig.host.processor->setGlobalModMatrixRows (rows);
    rig.playSteps (1);

    auto& processor = *rig.host.processor;
    const auto held = processor.collectPatternRandomHeldValues (0, -1, -1);
    ASSERT_TRUE (held.has[0]);
    PatternRuntimeScalarSnapshot scalar;
    // Scales the held fraction to the 128 values from 0 to 127 and rounds down: 0.5 becomes 64.
    // This is the same velocity the engine must have been given.
    scalar.entries[0] = {kVelocity, (int) std::floor (held.value01[0] * 128.0f)};
    EXPECT_EQ (rig.host.mainEngine (0).getPackedScalarModulation(), scalar.toPacked());

    const auto& cadence = rig.host.mainEngine (0).getPackedEventCadence();
    EXPECT_EQ (cadence[1], PatternEventCadenceSnapshot::packRecord ({kRoundRobin, kTrig, 3, 40, 5, 20, 80}));
    // The global rows follow the eight pattern rows in the cadence list, so global row 2 sits at
    // index 10. Pattern row 0 moves by steps and travels as a scalar, which leaves its cadence
    // record at 0.
    EXPECT_EQ (cadence[8 + 2], PatternEventCadenceSnapshot::packRecord ({kPendulum, 3, 2, -30, kVelocity, 0, 127}));
    EXPECT_EQ (cadence[0], 0u);
}

TEST (RandomHolds, AStoppedBlockForgetsItsHoldsAndStartsAfreshWhenItPlaysAgain)
{
    Rig rig;
    setPatternRow (rig.host, 0, 0, cadenceRow (kRoundRobin, 1, 20, kVelocity, 10, 109));
    auto first = rig.playSteps (3);
    rig.host.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    play (rig.host, 8);
    ASSERT_FALSE (rig.host.mainEngine (0).isPlaying());
    // One block means one runtime, so the first entry is the right one. An unprepared lane has to
    // start its walk anew: 10 comes next, not a continuation of the earlier 10, 30, 50.
    EXPECT_EQ (rig.host.processor->patternRandomRuntimes.begin()->second.agendas[0].lanes[0].prepared, false);

    const auto again = rig.playSteps (3);
    ASSERT_EQ (again.size(), 3u);
    EXPECT_EQ (again[0].front(), 10) << "the walk starts over";
    EXPECT_EQ (again[1].front(), 30);
}

TEST (RandomHolds, AStepResetRowRestartsThePatternOnItsHighTicks)
{
    Rig rig;
    setPatternRow (rig.host, 0, 0, cadenceRow (kRoundRobin, 1, 1, kStepReset, 0, 1));
    // playSteps returns velocities, but this test needs the note numbers, so it marks its own
    // place in the events and reads them from there.
    const auto from = rig.host.events().size();
    rig.playSteps (8);
    std::vector<int> notes;
    for (const auto& event :
         eventsOfKind (HostEvents (rig.host.events().begin() + (std::ptrdiff_t) from, rig.host.events().end()),
                       {HostEvent::Kind::noteOn}))
        notes.push_back (event.data1);
    // The walk alternates 1 and 0 a step: each high tick sends the pattern back to its first note.
    ASSERT_GE (notes.size(), 8u);
    // playSteps renders a little beyond the steps asked for, so extra notes may follow the eight
    // that are compared.
    notes.resize (8);
    EXPECT_EQ (notes, (std::vector<int>{60, 60, 61, 60, 61, 60, 61, 60}));
}

TEST (RandomHolds, RemovedBlocksLeaveNoHeldValuesBehind)
{
    Rig rig;
    const int second = rig.host.appendBlock();
    setPatternRow (rig.host, second, 0, cadenceRow (kRandom, 1, 0, kVelocity, 0, 127));
    rig.playSteps (2);
    EXPECT_EQ (rig.host.processor->patternRandomRuntimes.size(), 2u);

    rig.host.processor->removeBlock (second);
    // Runs a pass by hand, after which the removed block's runtime must be gone. The block without
    // a row had a runtime as well, hence two before and one now.
    rig.host.processor->advancePatternRandomHolds();
    EXPECT_EQ (rig.host.processor->patternRandomRuntimes.size(), 1u);
}

// The passes hand the engine a new per-step snapshot at every fired step (a velocity and a ratchet count drawn anew):
// processBlock plays each one without a single allocation.
TEST (RandomHolds, ProcessBlockAllocatesNothingWhileThePassesApplySnapshots)
{
    Rig rig;
    setPatternRow (rig.host, 0, 0, cadenceRow (kRandom, 1, 0, kVelocity, 0, 127));
    setPatternRow (rig.host, 0, 1, cadenceRow (kRandom, 1, 0, kRatchetCount, 1, 4));
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    std::int64_t allocations = 0;
    std::set<std::uint64_t> snapshots;
    // Counts allocations around processInto alone; the message thread's work runs outside the
    // counted call and may allocate.
    const auto render = [&] (int steps, bool counting)
    {
        for (int block = 0; block < steps * kStepSamples / 512; ++block)
        {
            rig.host.host.renderBlock (
                [&] (juce::AudioBuffer<float>& audio, int, juce::MidiBuffer& midi)
                {
                    const auto made = countAllocations ([&] { rig.host.processInto (audio, midi); });
                    allocations += counting ? made : 0;
                });
            rig.host.runAsyncWork();
            if (counting)
                snapshots.insert (rig.host.mainEngine (0).getPackedScalarModulation());
        }
    };
    // Two steps come to 86 blocks whose allocations are left out of the sum, and the twelve
    // counted ones to 516.
    render (2, false); // the start settles
    render (12, true);

    EXPECT_EQ (allocations, 0);
    // Without this the zero above could come from passes that had stopped: more than six different
    // snapshots must have been seen during the twelve counted steps.
    EXPECT_GT (snapshots.size(), 6u) << "the passes kept applying fresh snapshots while it played";
}
} // namespace
