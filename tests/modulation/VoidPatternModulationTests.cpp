/*
 * Checks the velocity, octave shift and semitone shift that matrix rows give a void pattern note.
 * Each test sets source values in a snapshot, builds rows and passes them with the base values
 * through the rig to VoidPatternModulation::evaluate. A controller row moves the base towards one
 * end of the row's range, while random and walking rows replace it. An optional held list supplies
 * the value for random and walking rows; without it a random row draws from the rig's seeded
 * generator.
 */
#include "modulation/VoidPatternModulation.h"
#include "support/MatrixRowMaker.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

// What the Global Matrix rows do to the notes a void pattern passes.

namespace
{
using velmo::test::makeRow;

constexpr int kModWheel = 8;
constexpr int kRandom = 3;
constexpr int kRoundRobin = 10;
constexpr int kVelocity = 4;
constexpr int kOctShift = 15;

// Takes the row by value, so the caller's row stays as it was. The number of choices must fit the
// row's eventChoices, as nothing here limits it.
ModMatrixRow withChoices (ModMatrixRow row, const std::vector<int>& choices)
{
    for (size_t c = 0; c < choices.size(); ++c)
        row.eventChoices[c] = choices[c];
    row.eventChoiceCount = (int) choices.size();
    return row;
}

struct Void
{
    // Declared before the evaluator because members are built in declaration order and the
    // evaluator's constructor takes this generator. The fixed seed makes the draws repeatable.
    juce::Random random{7};
    ModulationEvaluator evaluator{random};
    ModulationSourceSnapshot snapshot;

    VoidPatternModulation evaluate (std::vector<ModMatrixRow> rows, int velocity = 100, bool velocityEnabled = true,
                                    std::vector<float> held = {}, int octave = 0)
    {
        std::vector<const ModMatrixRow*> list;
        for (const auto& row : rows)
            list.push_back (&row);
        // The list points into this call's own copy of the rows, which lives until the result has
        // been returned.
        return VoidPatternModulation::evaluate (velocity, octave, velocityEnabled, list, snapshot, evaluator, held);
    }
};

TEST (VoidPatternModulation, AControllerMovesTheVelocityTowardsTheEndOfItsRange)
{
    struct Case
    {
        int amount;
        bool velocityEnabled;
        float wheel;
        int expected;
    };
    // With velocity on, the base 100 moves towards 120 or 20: 100 + 0.5 * 20 = 110, or 100 - 0.5 *
    // 80 = 60. With velocity off the base is ignored and the move starts at the far end, so 20 +
    // 50 and 120 - 50 both give 70, and a wheel at rest leaves 20 or 120.
    for (const auto& c : std::vector<Case>{{50, true, 1.0f, 110},
                                           {-50, true, 1.0f, 60},
                                           {50, false, 1.0f, 70},
                                           {-50, false, 1.0f, 70},
                                           {50, true, 0.0f, 100},
                                           {100, false, 0.0f, 20},
                                           {-100, false, 0.0f, 120}})
    {
        Void rig;
        rig.snapshot.modWheel = c.wheel;
        EXPECT_EQ (
            rig.evaluate ({makeRow (kModWheel, 1, c.amount, kVelocity, 20, 120)}, 100, c.velocityEnabled).velocity,
            c.expected)
            << "amount " << c.amount << " velocity " << (c.velocityEnabled ? "on" : "off") << " wheel " << c.wheel;
    }
}

TEST (VoidPatternModulation, OctShiftRowsMoveOctavesOrChooseSemitones)
{
    Void rig;
    rig.snapshot.modWheel = 0.5f;
    EXPECT_EQ (rig.evaluate ({makeRow (kModWheel, 1, 100, kOctShift, -2, 2)}).octaveShift, 1);
    // From octave 1 down to -2 is a distance of 3, so half the wheel gives 1 - 1.5 = -0.5, which
    // must land on -1.
    EXPECT_EQ (rig.evaluate ({makeRow (kModWheel, 1, -100, kOctShift, -2, 2)}, 100, true, {}, 1).octaveShift, -1);

    // A controller walks along the chosen semitones on its amount's side, nearest first.
    rig.snapshot.modWheel = 1.0f;
    // A positive amount leaves 3, 7 and 12 to walk along. The 99 must be dropped and not clamped,
    // or full wheel would end there instead of on 12.
    const auto choices = withChoices (makeRow (kModWheel, 1, 100, kOctShift, 0, 0), {-12, -5, 3, 7, 12, 99});
    EXPECT_EQ (rig.evaluate ({choices}).semitoneShift, 12);
    auto half = choices;
    half.amount = 50;
    // Half the amount over three choices gives 0.5 * 3 = 1.5, which reaches the second one. Half
    // the wheel at full amount gives the same 7 further down.
    EXPECT_EQ (rig.evaluate ({half}).semitoneShift, 7);
    auto down = choices;
    down.amount = -100;
    EXPECT_EQ (rig.evaluate ({down}).semitoneShift, -12);
    rig.snapshot.modWheel = 0.5f;
    EXPECT_EQ (rig.evaluate ({choices}).semitoneShift, 7);
    EXPECT_EQ (rig.evaluate ({choices, choices}).semitoneShift, 14) << "two rows add up";
    EXPECT_EQ (VoidPatternModulation::controllerVoidTransposeChoice (choices, 0.0f), 0);

    // An event row's chosen semitones stand in its range.
    rig.snapshot.patternNote[3] = 60.0f / 127.0f;
    auto chosen = withChoices (makeRow (10003, 1, 0, kOctShift, 5, 5), {5, 9});
    // The open gate replaces the base octave 2 with 0 and shifts by 5 semitones; the two are not
    // added. With the gate closed the base octave comes back.
    EXPECT_EQ (rig.evaluate ({chosen}, 100, true, {}, 2), (VoidPatternModulation{100, 0, 5}));
    rig.snapshot.patternNote[3] = 0.0f;
    EXPECT_EQ (rig.evaluate ({chosen}, 100, true, {}, 2), (VoidPatternModulation{100, 2, 0})) << "gate closed";
}

TEST (VoidPatternModulation, RandomAndWalkingRowsSetTheirValueOutright)
{
    Void rig;
    // Held values decide: a Random row spreads over whole steps, a walk lands on the nearest.
    EXPECT_EQ (rig.evaluate ({makeRow (kRandom, 1, 0, kVelocity, 10, 12)}, 100, true, {0.5f}).velocity, 11);
    // Three values at held 0.5 give 0.5 * 3 = 1.5, cut to the second one, 11. Here the range is
    // reversed and held is 1.0, which must still give the highest value, 12.
    EXPECT_EQ (rig.evaluate ({makeRow (kRandom, 1, 0, kVelocity, 12, 10)}, 100, true, {1.0f}).velocity, 12);
    // The walk rounds instead: 0.5 * 127 = 63.5 becomes 64. The octave row below gives -2 + 0.25 *
    // 4 = -1.
    EXPECT_EQ (rig.evaluate ({makeRow (kRoundRobin, 1, 5, kVelocity, 0, 127)}, 100, true, {0.5f}).velocity, 64);
    EXPECT_EQ (rig.evaluate ({makeRow (kRoundRobin, 1, 5, kOctShift, -2, 2)}, 100, true, {0.25f}).octaveShift, -1);

    std::set<int> shifts;
    const auto random = withChoices (makeRow (kRandom, 1, 0, kOctShift, 0, 0), {-12, 7});
    for (int note = 0; note < 200; ++note)
        shifts.insert (rig.evaluate ({random}).semitoneShift);
    // No shift is an outcome of its own beside the two choices, so 0 must turn up as well.
    EXPECT_EQ (shifts, (std::set<int>{-12, 0, 7}));
}

TEST (VoidPatternModulation, RowsOnOtherDestinationsOrInactiveRowsDoNothing)
{
    Void rig;
    rig.snapshot.modWheel = 1.0f;
    auto off = makeRow (kModWheel, 1, 100, kVelocity, 0, 0);
    off.enabled = false;
    // The velocity rows here have the range 0..0, so one that wrongly took effect would pull the
    // velocity away from 90.
    const std::vector<ModMatrixRow> rows{makeRow (kModWheel, 1, 100, 5, 0, 127),
                                         makeRow (kModWheel, 1, 100, 16, -12, 12), makeRow (kModWheel, 1, 100, 3, 0, 3),
                                         makeRow (kModWheel, 1, 0, kVelocity, 0, 0), off};
    EXPECT_EQ (rig.evaluate (rows, 90, true, {}, -1), (VoidPatternModulation{90, -1, 0}));
    EXPECT_EQ (rig.evaluate ({}, 300, true, {}, 9), (VoidPatternModulation{127, 2, 0})) << "bases are clamped";
}

TEST (VoidPatternModulation, HostileRowsGiveValuesInRange)
{
    juce::Random random (21);
    Void rig;
    for (int round = 0; round < 20000; ++round)
    {
        auto row = makeRow (std::array{kModWheel, kRandom, kRoundRobin, 11, 10002, 2}[(size_t) random.nextInt (6)],
                            random.nextBool() ? 1 : random.nextInt(), random.nextInt(),
                            random.nextBool() ? kVelocity : kOctShift, random.nextInt(), random.nextInt());
        // The count may be negative or far larger than the six choices filled in, so evaluate
        // cannot rely on it as an index limit.
        row.eventChoiceCount = random.nextBool() ? random.nextInt (6) : random.nextInt();
        for (int c = 0; c < 6; ++c)
            row.eventChoices[(size_t) c] = random.nextBool() ? random.nextInt (60) - 30 : random.nextInt();
        rig.snapshot.modWheel = random.nextFloat() * 3.0f - 1.0f;
        rig.snapshot.patternNote[2] = random.nextFloat();
        // The row is passed twice, so the summed shifts must also stay in range. There is a single
        // held value for the two rows, which covers a list shorter than the rows.
        const auto result = rig.evaluate ({row, row}, random.nextInt(), random.nextBool(),
                                          {random.nextFloat() * 4.0f - 2.0f}, random.nextInt());
        ASSERT_GE (result.velocity, 0);
        ASSERT_LE (result.velocity, 127);
        ASSERT_GE (result.octaveShift, -2);
        ASSERT_LE (result.octaveShift, 2);
        ASSERT_GE (result.semitoneShift, -24);
        ASSERT_LE (result.semitoneShift, 24);
    }
}
} // namespace
