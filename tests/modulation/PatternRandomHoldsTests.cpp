/*
 * Sets up one voice with pattern and global rows, collects the values its rows hold, then feeds it
 * counts of fired steps and checks how far each lane has moved and what the pass asks for. A lane
 * has the index of its pattern row and lives in the voice's agenda, so its position, remainder and
 * stored signature carry over from pass to pass. The first pass after a row is set up or
 * restructured only stores what the lane was built for, which is why tests call pass (0) before
 * they count ticks.
 */
#include "modulation/PatternRandomHolds.h"

#include "support/MatrixRowMaker.h"
#include "support/RandomMatrixRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Held values: which rows hold one, how the hold pass counts a voice's fired steps into ticks, and what a tick asks
// for (a per-step snapshot, a recompile, a bank choice or a step reset).

namespace
{
using velmo::test::makeRow;

constexpr int kRandom = 3;
constexpr int kRoundRobin = 10;
constexpr int kPendulum = 11;
constexpr int kStepQty = 1;
constexpr int kTrig = 2;
constexpr int kSpecific = 4;
constexpr int kRotation = 5;
constexpr int kVelocity = 4;
constexpr int kRatchetCount = 7;
constexpr int kStackBankChoice = 11;
constexpr int kDirectionBank = 12;
constexpr int kStepReset = 18;

// The cadence mode goes in as the row's source detail and the quantity as its second detail, which
// makeRow does not take.
ModMatrixRow cadenceRow (int source, int mode, int quantity, int amount, int destination, int low, int high)
{
    auto row = makeRow (source, mode, amount, destination, low, high);
    row.sourceDetail2Id = quantity;
    return row;
}

// One voice of one block: its rows, its lanes and what its engine has counted. Rows live on the heap (8 KB each).
struct Voice
{
    std::unique_ptr<std::array<ModMatrixRow, 8>> patternRows = std::make_unique<std::array<ModMatrixRow, 8>>();
    std::unique_ptr<std::array<ModMatrixRow, 64>> globalRows = std::make_unique<std::array<ModMatrixRow, 64>>();
    std::unique_ptr<PatternRandomVoiceAgenda> agenda = std::make_unique<PatternRandomVoiceAgenda>();
    ModulationSourceSnapshot sources;
    juce::Random random{17};
    ModulationEvaluator evaluator{random};
    PatternRandomHoldInputs inputs;

    // The inputs point at this object's own sources, evaluator and generator, so a Voice has to
    // stay where it was built; a moved one would still point into the old object. Global rows
    // reach the voice by default, and a test switches single ones off.
    Voice()
    {
        inputs.patternRows = patternRows.get();
        inputs.globalRows = globalRows.get();
        inputs.globalTargets.fill (true);
        inputs.counters.hasEngine = true;
        inputs.snapshot = &sources;
        inputs.evaluator = &evaluator;
        inputs.random = &random;
    }

    PatternRandomHeldValues collect() { return collectPatternRandomHeldValues (*agenda, inputs); }
    GlobalCadenceHeldValues collectGlobal() { return collectGlobalCadenceHeldValues (*agenda, inputs); }
    // The events are the steps fired since the last pass, not a running total. The pattern length
    // matters to Rotation rows, which count whole passes of it.
    HoldVoicePassResult pass (std::uint32_t events, int steps = 16)
    {
        return runPatternRandomVoicePass (*agenda, inputs, events, steps);
    }
    const PatternRandomLaneRuntime& lane (int index) const { return agenda->lanes[(size_t) index]; }
};

TEST (PatternRandomHolds, ARandomVelocityHoldMapsBackToTheValueItDrew)
{
    Voice voice;
    (*voice.patternRows)[0] = cadenceRow (kRandom, kStepQty, 1, 0, kVelocity, 0, 127);
    for (int draw = 0; draw < 50; ++draw)
    {
        const auto held = voice.collect();
        ASSERT_TRUE (held.has[0]);
        // A held value sits in the middle of its slot, (m + 0.5) / 128, so that mapping it back
        // cannot slip to a neighbour. For m = 64 it is 64.5 / 128 = 0.50390625, and times 128 less
        // 0.5 gives 64 again.
        const float scaled = held.value01[0] * 128.0f - 0.5f;
        const int m = (int) std::lround (scaled);
        EXPECT_NEAR (scaled, (float) m, 1.0e-3f) << "in the middle of one of the 128 values";
        EXPECT_EQ (buildPatternRuntimeScalarSnapshot (voice.inputs, held).entries[0],
                   (PatternRuntimeScalarSnapshot::Entry{kVelocity, m}));
        // Drops the hold, so the next collect has to draw a new value.
        voice.agenda->resetLanes();
    }
}

TEST (PatternRandomHolds, WalkingRowsMoveOneTickPerFiredStep)
{
    struct Case
    {
        int source;
        int amount;
        std::vector<float> held;
    };
    // Banks 0..3 are four values, so bank k is held as k / 3. Going down from 0, Round Robin wraps
    // to bank 3, or 1.0, and Pendulum turns at 1.0 without repeating it.
    const std::vector<Case> cases{
        {kRoundRobin, 1, {0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 0.0f}},
        {kRoundRobin, -1, {0.0f, 1.0f, 2.0f / 3, 1.0f / 3, 0.0f}},
        {kPendulum, 1, {0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 2.0f / 3, 1.0f / 3, 0.0f, 1.0f / 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.source << " amount " << c.amount);
        Voice voice;
        (*voice.patternRows)[3] = cadenceRow (c.source, kStepQty, 1, c.amount, kDirectionBank, 0, 3);
        ASSERT_TRUE (voice.collect().has[3]);
        voice.pass (0); // stores what the lane was built for; counting starts now
        std::vector<float> held{voice.lane (3).value01};
        for (size_t tick = 1; tick < c.held.size(); ++tick)
        {
            const auto result = voice.pass (1);
            EXPECT_TRUE (result.recompile) << "a new direction bank recompiles";
            EXPECT_TRUE (result.resetOnApply) << "from step 0";
            held.push_back (voice.lane (3).value01);
        }
        ASSERT_EQ (held.size(), c.held.size());
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_NEAR (held[i], c.held[i], 1.0e-6f) << "tick " << i;
    }
}

TEST (PatternRandomHolds, CadencesCountStepsRotationsAndOneRowsFirings)
{
    Voice voice;
    (*voice.patternRows)[0] = cadenceRow (kRoundRobin, kStepQty, 4, 1, kRatchetCount, 1, 8);
    (*voice.patternRows)[1] = cadenceRow (kRoundRobin, kRotation, 2, 1, kRatchetCount, 1, 8);
    (*voice.patternRows)[2] = cadenceRow (kRoundRobin, kSpecific, 3, 1, kRatchetCount, 1, 8);
    (*voice.patternRows)[4] = cadenceRow (kRoundRobin, kSpecific, 70, 1, kRatchetCount, 1, 8);
    // Step row 3 is counted at index 2. It has already fired five times when the lane starts, and
    // pass (0) takes that as the base, so only later firings count.
    voice.inputs.counters.rowFireCounts[2] = 5;
    voice.collect();
    voice.pass (0);

    const auto position = [&voice] (int lane) { return (int) voice.lane (lane).position; };

    voice.inputs.counters.rowFireCounts[2] = 6; // step row 3 fired once in these ten steps
    voice.pass (10);
    EXPECT_EQ (position (0), 2) << "10 steps at 4 a tick: two ticks";
    EXPECT_EQ (voice.lane (0).eventRemainder, 2);
    EXPECT_EQ (position (2), 1);
    EXPECT_EQ (position (4), 0) << "no step row 70 ever fires";

    // The lanes keep what is left over between passes: 10 + 21 = 31 steps is one short of the 2 *
    // 16 = 32 that the Rotation row needs, and the next single step completes it.
    voice.pass (21); // 31 steps of a 16-step pattern: short of two rotations
    EXPECT_EQ (position (1), 0);
    voice.pass (1);
    EXPECT_EQ (position (1), 1) << "two passes of 16 steps: one tick";
    EXPECT_EQ (position (2), 1) << "step row 3 did not fire again";
}

TEST (PatternRandomHolds, CountsThatWrapStillGiveTheNumberOfFirings)
{
    Voice voice;
    (*voice.patternRows)[0] = cadenceRow (kRoundRobin, kSpecific, 3, 1, kRatchetCount, 1, 8);
    voice.inputs.counters.rowFireCounts[2] = INT_MAX - 1;
    voice.collect();
    voice.pass (0);
    // From INT_MAX - 1 the count goes to INT_MAX, INT_MIN and INT_MIN + 1. The pass reports no
    // fired steps at all, so the position comes from the row count alone.
    voice.inputs.counters.rowFireCounts[2] = INT_MIN + 1; // three firings later
    voice.pass (0);
    EXPECT_EQ (voice.lane (0).position, 3.0);

    // A mono voice's fired-step count wraps the same way: the caller hands over the unsigned difference.
    (*voice.patternRows)[1] = cadenceRow (kRoundRobin, kStepQty, 1, 1, kRatchetCount, 1, 8);
    voice.pass (0);
    // Unsigned subtraction wraps by definition, so this gives 4, where the same subtraction on
    // signed ints would overflow.
    voice.pass ((std::uint32_t) (INT_MIN + 2) - (std::uint32_t) (INT_MAX - 1));
    EXPECT_EQ (voice.lane (1).position, 4.0);
}

TEST (PatternRandomHolds, WhatAChangedRowKeepsAndWhatStartsOver)
{
    Voice voice;
    auto& row = (*voice.patternRows)[0];
    row = cadenceRow (kRoundRobin, kStepQty, 1, 1, kStackBankChoice, 0, 11);
    voice.collect();
    voice.pass (0);
    voice.pass (3);
    ASSERT_EQ (voice.lane (0).position, 3.0);

    row.amount = 2; // the amount alone: the walk goes on from where it is
    voice.pass (1);
    EXPECT_EQ (voice.lane (0).position, 5.0);

    // The four steps handed to this pass are not counted, since the lane restarts at 0. The next
    // tick moves by the amount, which is still 2.
    row.rangeMax = 10; // a new range starts over, and the first pass only stores it
    auto result = voice.pass (4);
    EXPECT_EQ (voice.lane (0).position, 0.0);
    EXPECT_TRUE (result.recompile) << "the new hold reaches the pattern";
    voice.pass (1);
    EXPECT_EQ (voice.lane (0).position, 2.0);

    row.sourceDetailId = kRotation; // so does a new cadence
    // 40 steps hold two full passes of 16, yet the position stays 0, because this pass only stores
    // the new cadence.
    voice.pass (40);
    EXPECT_EQ (voice.lane (0).position, 0.0);

    row.enabled = false; // a row that stops holding lets its value go and is undone
    result = voice.pass (1);
    EXPECT_FALSE (voice.lane (0).hasSignature);
    EXPECT_TRUE (result.recompile);
}

TEST (PatternRandomHolds, OnlyRowsThatCanMoveGetALane)
{
    Voice voice;
    auto& rows = *voice.patternRows;
    rows[0] = cadenceRow (kRoundRobin, kStepQty, 1, 0, kStackBankChoice, 0, 11); // no amount
    // Trig moves on at each fired step, so the row gets no held value here; it shows up in the
    // cadence snapshot below instead.
    rows[1] = cadenceRow (kRandom, kTrig, 1, 50, kVelocity, 0, 127);             // counted inside the engine
    rows[2] = cadenceRow (kRandom, kStepQty, 1, 0, 10, 0, 127);                  // a destination nothing holds
    rows[3] = cadenceRow (kRandom, kStepQty, 1, 0, 3, 0, 3);                     // Pattern Bank, monophonic only
    rows[4] = cadenceRow (kRandom, kStepQty, 1, 0, kVelocity, 0, 127);
    // Bank targets count from 1 while the voice's patternBank counts from 0, so target 3 matches
    // patternBank 2.
    rows[4].destinationBankTargetId = 3; // bank C only

    auto held = voice.collect();
    EXPECT_FALSE (held.has[0]);
    EXPECT_FALSE (held.has[1]);
    EXPECT_FALSE (held.has[2]);
    EXPECT_TRUE (held.has[3]);
    EXPECT_FALSE (held.has[4]) << "the voice plays bank A";

    // One change of inputs turns both answers round: Pattern Bank loses its lane because the voice
    // is now polyphonic, and the bank C row gains one because the voice now plays that bank.
    voice.inputs.polyphonic = true;
    voice.inputs.patternBank = 2;
    held = voice.collect();
    EXPECT_FALSE (held.has[3]);
    EXPECT_TRUE (held.has[4]);

    const auto cadence = buildPatternEventCadenceSnapshot (voice.inputs, held, {});
    EXPECT_EQ (cadence.records[1], (PatternEventCadenceSnapshot::Record{kRandom, kTrig, 1, 50, kVelocity, 0, 127}));
    for (const int other : {0, 2, 3, 4})
        EXPECT_EQ (cadence.records[(size_t) other], PatternEventCadenceSnapshot::Record{});
}

TEST (PatternRandomHolds, ALaneAmountRowGivesAWalkWithoutAmountItsStep)
{
    Voice voice;
    auto& rows = *voice.patternRows;
    rows[0] = cadenceRow (kRoundRobin, kStepQty, 1, 0, kStackBankChoice, 0, 11);
    // Equal range ends make the result certain although the source is random. With its own amount
    // of 0, the walk in row 0 would get no lane.
    rows[1] = cadenceRow (kRandom, kStepQty, 1, 0, 40000, 100, 100); // row 1's amount, always 100 %

    const auto held = voice.collect();
    ASSERT_TRUE (held.has[1]);
    ASSERT_TRUE (held.has[0]) << "woken by the lane amount";
    const auto amounts = resolvePatternMatrixLaneAmountValues (rows, voice.sources, held, 0, voice.evaluator);
    EXPECT_EQ (amounts.amounts[0], 6) << "100 % of a walk over twelve stack banks is six a tick";

    voice.pass (0);
    voice.pass (1);
    // The second tick reaches 6 + 6 = 12, which wraps to 0 over the twelve banks.
    EXPECT_EQ (voice.lane (0).position, 6.0);
    voice.pass (1);
    EXPECT_EQ (voice.lane (0).position, 0.0);
}

TEST (PatternRandomHolds, StepValuesChangeTheSnapshotAndStructuralOnesRecompileOnlyWhenTheyMove)
{
    Voice voice;
    auto& rows = *voice.patternRows;
    rows[0] = cadenceRow (kRandom, kStepQty, 1, 0, kVelocity, 0, 127);
    voice.collect();
    voice.pass (0);
    auto result = voice.pass (1);
    EXPECT_TRUE (result.scalar);
    EXPECT_FALSE (result.recompile);

    // The new destination starts the lane over. The pass that stores it is left unchecked, because
    // a new hold may itself ask for a recompile; the loop then shows that ticks which draw the
    // same bank ask for nothing.
    rows[0] = cadenceRow (kRandom, kStepQty, 1, 0, kStackBankChoice, 5, 5); // every draw lands on bank 5
    voice.pass (0);
    for (int tick = 0; tick < 5; ++tick)
    {
        result = voice.pass (1);
        EXPECT_FALSE (result.recompile);
        EXPECT_FALSE (result.scalar);
    }
}

TEST (PatternRandomHolds, ARandomStepResetRowResetsOnAboutHalfItsTicks)
{
    Voice voice;
    (*voice.patternRows)[0] = cadenceRow (kRandom, kStepQty, 1, 0, kStepReset, 0, 1);
    voice.collect();
    voice.pass (0);
    int resets = 0;
    for (int tick = 0; tick < 400; ++tick)
    {
        const auto result = voice.pass (1);
        resets += result.stepReset ? 1 : 0;
        EXPECT_FALSE (result.recompile);
    }
    // Two equally likely values give about 200 resets in 400 ticks with a standard deviation of
    // 10, so the limits lie five deviations away on each side.
    EXPECT_GT (resets, 150);
    EXPECT_LT (resets, 250);
}

TEST (PatternRandomHolds, GlobalLanesRecompileOnEveryChangeAndOnlyWhereTheyReach)
{
    Voice voice;
    auto& rows = *voice.globalRows;
    // The same destination in a pattern row changes only the per-step snapshot, but in a global
    // row a new velocity means a recompile. A quantity of 2 makes every second fired step a tick.
    rows[5] = cadenceRow (kRandom, kStepQty, 2, 0, kVelocity, 60, 62);
    rows[6] = cadenceRow (kRoundRobin, kStepQty, 1, 1, kDirectionBank, 0, 3);
    voice.inputs.globalTargets[6] = false;

    const auto held = voice.collectGlobal();
    EXPECT_TRUE (held.has[5]);
    EXPECT_FALSE (held.has[6]);
    EXPECT_FALSE (voice.pass (0).recompile) << "the compile that collected the lane has its value already";
    EXPECT_FALSE (voice.pass (1).recompile) << "half way to a tick";
    const auto result = voice.pass (1);
    EXPECT_TRUE (result.recompile);
    EXPECT_FALSE (result.resetOnApply);

    // Row 6 gets its lane in this pass, since it did not reach the voice before. No steps are
    // needed: the new hold alone asks for the restart.
    voice.inputs.globalTargets[6] = true;
    EXPECT_TRUE (voice.pass (0).resetOnApply) << "a direction bank lane restarts the pattern";
}

TEST (PatternRandomHolds, RandomRowsAndCounterJumpsKeepEveryHoldInRange)
{
    velmo::test::RandomMatrixRows randomRows (33);
    juce::Random random (34);
    for (int round = 0; round < 300; ++round)
    {
        Voice voice;
        for (auto& row : *voice.patternRows)
            row = randomRows.next();
        // The 16 slots are drawn with repeats, so up to 16 of the 64 global rows are filled and
        // the rest stay at their defaults.
        for (int k = 0; k < 16; ++k)
            (*voice.globalRows)[(size_t) random.nextInt (64)] = randomRows.next();
        voice.inputs.polyphonic = random.nextBool();
        // The upper end of a juce range is left out, so the bank runs from -3 to 6 and takes in
        // negative numbers.
        voice.inputs.patternBank = random.nextInt ({-3, 7});
        for (int pass = 0; pass < 6; ++pass)
        {
            // Unrelated counts from pass to pass look like huge jumps in either direction, which
            // the lanes have to take without leaving their range.
            for (auto& count : voice.inputs.counters.rowFireCounts)
                count = random.nextInt();
            voice.collect();
            voice.collectGlobal();
            const auto events = (std::uint32_t) random.nextInt();
            // About one pass in eight gets a count from the full 32-bit range and the others get 0
            // to 39. The pattern length may be zero or negative as well, so the rotation count
            // must cope with that.
            voice.pass (random.nextInt (8) == 0 ? events : events % 40, random.nextInt ({-5, 4000}));
            // Checks every lane after each pass, used or not. A NaN fails both comparisons, so it
            // is caught too.
            for (const auto& lane : voice.agenda->lanes)
                ASSERT_TRUE (lane.value01 >= 0.0f && lane.value01 <= 1.0f) << lane.value01;
        }
    }
}
} // namespace
