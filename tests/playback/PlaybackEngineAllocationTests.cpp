/*
 * Checks that the engine calls made on the audio thread don't allocate memory, since an allocation
 * there can block and cause dropouts. A helper class prepares an engine with a demanding pattern
 * and runs a fixed round of calls on it. The tests do their setup and warm-up first, then count
 * allocations around the repeated calls alone. Where the work could silently do nothing, they also
 * check that steps fired, notes were published or sound was rendered.
 */
#include "playback/PlaybackEngine.h"

#include "support/AllocationCounter.h"
#include "support/TestSequences.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Everything the audio thread calls on an engine, run over a pattern with StepFX, stacks, modulation snapshots
// and output queues in use.
class AudioThreadWork
{
public:
    // Everything that may allocate is done here, outside the counted section. Both callbacks
    // capture this, so the object must stay where it was built.
    AudioThreadWork()
    {
        engine->enableMidiOutput (true);
        engine->prepareToPlay (48000.0, 256);
        engine->onInternalSlotNote = [this] (bool, int, int, int) { ++publishedNotes; };
        engine->onStepFired = [this] { ++firedSteps; };

        auto sequence = velmo::test::makeSequenceOfLength (16);
        sequence.perStepDirection = true;
        sequence.passLength = 8;
        // Each step gets probabilities strictly between 0 and 1 and three filled stack slots, so
        // the random branches and the stack handling are exercised over the run and not just the
        // plain path.
        for (auto& step : sequence.steps)
        {
            step.hasStepFx = true;
            step.stepDirection = 3;
            step.velocityMode = 2;
            step.probVelocity = 0.5f;
            step.gateMode = 1;
            step.authoredGate = 0.5f;
            step.probGate = 0.5f;
            step.ratchetCountMode = 1;
            step.authoredRatchetCount = 3;
            step.probRatchet = 0.5f;
            step.stackSlotCount = 3;
            step.stackSlotBanks = {1, 4, 6, -1};
            step.stackSlotProbs = {0.7f, 0.7f, 0.7f, 1.0f};
            step.stackSlotRelation = 1;
            step.stackBankNotes[4].count = 2;
            step.stackBankNotes[4].notes[0] = 64;
            step.stackBankNotes[4].notes[1] = 67;
        }
        engine->setSequence (sequence, false);

        PatternRuntimeScalarSnapshot scalar;
        scalar.entries[0] = {4, 90};
        scalar.entries[1] = {9, 5};
        engine->setPatternRandomScalarModulation (scalar);
        engine->setDurationModulationEnabled (true);

        PatternEventCadenceSnapshot cadence;
        cadence.records[0] = {10, 2, 2, 25, 4, 0, 127};
        cadence.records[9] = {3, 3, 1, 0, 5, 20, 90};
        cadence.records[40] = {11, 2, 1, 40, 6, 10, 100};
        engine->setPatternEventCadenceModulation (cadence);
    }

    // Runs one round by hand: triggers, step values, traversal, note records, output queues, then
    // rendering. The order matters, because the step index is read before the traversal moves on,
    // and a note must be in the ledger before it can be released.
    void runOneBlock()
    {
        engine->enqueueTriggerRequest (true);
        PlaybackEngine::TriggerRequest request;
        // Emptying the queue in each round keeps 500 rounds from piling up requests.
        while (engine->dequeueTriggerRequest (request))
        {
        }
        engine->clearQueuedTriggerRequests();

        const int index = engine->getState().stepIndex;
        const auto& step = engine->getSequence().steps[(size_t) index];
        const auto values = engine->resolveRuntimeStepFxForCrossing (step);
        // The first hit passes false and the repeats pass true. With a ratchet count of 3 the
        // calls are false, true, true.
        for (int hit = 0; hit < values.ratchetCount; ++hit)
            engine->applyPatternEventCadence (engine->effectiveVelocity (values), values.gate, hit > 0);

        lengths += engine->dawPpqPerStepForIndex (index, -1) + engine->dawPpqPerStepForIndex (-1, 3);
        engine->broadcastStep (step.note, index, -1);
        engine->broadcastClockTick (1);
        engine->advanceTraversalAfterFiredStep (index);

        MidiNoteLedger::Record record;
        auto& ledger = engine->getLedger();
        // The ledger fills record, which the publish call then sends. One add is paired with one
        // release per round, so the ledger doesn't grow, and the note-off is published only if a
        // record was found.
        ledger.add (step.note, engine->applyGlobalTransposeToNote (step.note), 1, 0,
                    MidiNoteLedger::OutputRoute::midiOut, true, &record, nullptr);
        engine->publishInternalNoteEvent (true, record, 100);
        if (ledger.releaseOldest (step.note, 0, record))
            engine->publishInternalNoteEvent (false, record, 0);

        PlaybackEngine::PendingMidiEvent event;
        while (engine->popResolvedNoteOff (event))
        {
        }
        while (engine->popImmediateEvent (event))
        {
        }

        engine->processBlock (buffer, buffer.getNumSamples(), &midi);
    }

    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
    juce::AudioBuffer<float> buffer{2, 256};
    juce::MidiBuffer midi;
    int publishedNotes = 0;
    int firedSteps = 0;
    double lengths = 0.0;
};

// The eight warm-up rounds let storage that grows on first use reach its working size, so only
// steady running is counted. One step fires per round, which gives 8 + 500 = 508 and shows that no
// round was skipped.
TEST (PlaybackEngineRealTime, AudioThreadCallsAllocateNothingAfterWarmUp)
{
    AudioThreadWork work;
    for (int block = 0; block < 8; ++block)
        work.runOneBlock();

    const auto allocations = velmo::test::countAllocations (
        [&]
        {
            for (int block = 0; block < 500; ++block)
                work.runOneBlock();
        });

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (work.firedSteps, 508);
    EXPECT_GT (work.publishedNotes, 0);
}

// The notes are started and one block is rendered before counting begins, and no note-off follows.
// The magnitude check guards against passing with a silent engine that had nothing to render.
TEST (PlaybackEngineRealTime, RenderingTheInternalSoundAllocatesNothing)
{
    auto engine = std::make_unique<PlaybackEngine>();
    engine->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    for (const int note : {60, 64, 67})
        engine->noteOn (note, 100, 1, 0);
    engine->processBlock (buffer, 256, nullptr);

    const auto allocations = velmo::test::countAllocations (
        [&]
        {
            for (int block = 0; block < 100; ++block)
                engine->processBlock (buffer, 256, nullptr);
        });

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
}

// One play and stop before counting takes first-use work out of the measurement. The rounds then
// cycle through notes 60 to 71, with controller and pitch bend arguments rising to 49 and 4900, so
// the calls don't repeat identical values.
TEST (PlaybackEngineRealTime, StoppingAndNoteOutputAllocateNothing)
{
    AudioThreadWork work;
    auto& engine = *work.engine;
    engine.play();
    engine.stop();

    const auto allocations = velmo::test::countAllocations (
        [&]
        {
            for (int round = 0; round < 50; ++round)
            {
                engine.noteOn (60 + round % 12, 100, 1, 0);
                engine.noteOff (60 + round % 12, 1, 0);
                engine.pushMidiControllerEvent (7, round, 1);
                engine.pushMidiPitchBendEvent (round * 100, 1);
                engine.stop();
            }
        });

    EXPECT_EQ (allocations, 0);
}
} // namespace
