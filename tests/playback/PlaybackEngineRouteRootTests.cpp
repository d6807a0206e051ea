#include "model/PatternCompiler.h"
#include "playback/PlaybackEngine.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

// A Global Matrix trigger moves a MIDI Transpose sequence built on one root onto the routed note in place, so the
// first note is right before the compile for that root arrives: its first step must be the one that compile gives,
// with the same stacks, and the move must not allocate.
namespace
{
PatternState patternOf (const std::vector<int>& intervals, bool withStack)
{
    PatternState state;
    for (const int semitones : intervals)
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        state.intervalPattern.rows.push_back (row);
    }
    if (withStack)
    {
        state.sequenceSettings.stackBanks[0].entries = {{4, false}, {7, false}, {12, true}};
        std::vector<IntervalEntry> rows (intervals.size());
        for (auto& row : rows)
        {
            row.stackBanks = {0, -1, -1, -1};
            row.stackBankModes = {1, 0, 0, 0};
        }
        for (auto& bank : state.stepFx.banks)
        {
            bank.patternEntries = rows;
            bank.patternBankInitialised = true;
        }
        state.resetStepFxBankSequenceLayersFromSequenceSettings();
    }
    return state;
}

PlaybackSequence compiledOn (PatternState pattern, int root)
{
    PatternCompileOptions options;
    options.rootNote = root;
    juce::Random random (7);
    return PatternCompiler::compile (pattern, 0, options, {}, random).build;
}

struct RootCase
{
    const char* name;
    std::vector<int> intervals;
    bool withStack;
    int from;
    int to;
};
} // namespace

TEST (PlaybackEngineRouteRoot, ATriggerMovesTheSequenceToWhatTheCompileForItsRootGives)
{
    const RootCase cases[] = {
        {"a run up a fifth", {1}, false, 60, 67},
        {"stacks down an octave and more", {7, -5, 4, 3}, true, 60, 45},
        {"from high to the lowest key", {5, -3}, true, 96, 21},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto pattern = patternOf (c.intervals, c.withStack);
        PlaybackEngine engine;
        engine.setSequence (compiledOn (pattern, c.from), false);
        ASSERT_EQ (engine.getSequence().transposeRoot, c.from) << "a MIDI Transpose sequence knows its root";

        const auto allocations = velmo::test::countAllocations ([&] { engine.transposeSequenceToRoot (c.to); });
        EXPECT_EQ (allocations, 0);

        // The cycle's length may change with the root; the first step, the one the trigger plays, may not.
        const auto expected = compiledOn (pattern, c.to);
        const auto& moved = engine.getSequence();
        ASSERT_FALSE (moved.steps.empty());
        ASSERT_FALSE (expected.steps.empty());
        EXPECT_EQ (moved.steps[0].note, expected.steps[0].note);
        EXPECT_EQ (moved.steps[0].stackNotes, expected.steps[0].stackNotes);
        EXPECT_EQ (moved.steps[0].stackBankNotes, expected.steps[0].stackBankNotes);
    }
}

// The audio thread never walks a sequence longer than a pattern's worth of steps: such a sequence waits for its
// compile, as does one built on no root.
TEST (PlaybackEngineRouteRoot, ALongSequenceOrOneWithoutARootIsLeftAlone)
{
    PlaybackEngine engine;
    auto sequence = compiledOn (patternOf ({1}, false), 60);
    sequence.steps.resize (100000, sequence.steps.front());
    engine.setSequence (sequence, false);
    engine.transposeSequenceToRoot (67);
    EXPECT_EQ (engine.getSequence(), sequence);

    sequence.steps.resize (4);
    sequence.transposeRoot = -1;
    engine.setSequence (sequence, false);
    engine.transposeSequenceToRoot (67);
    EXPECT_EQ (engine.getSequence(), sequence);
}
