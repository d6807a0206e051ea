/*
 * Runs hand-built matrix rows through ModulationEvaluator against a fixed source snapshot and
 * compares the entries, settings or choices that come back. A shared fixture owns the random
 * generator and the evaluator built on it, and its helpers start from new entries or a copy of the
 * settings, so no call sees those of an earlier one. The expected numbers follow from a row's
 * source value, its amount and its range. The last test leaves the evaluator out and checks how
 * live source values are copied into a snapshot.
 */
#include "modulation/ModulationEvaluator.h"
#include "support/MatrixRowMaker.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace
{
constexpr int kMidiCc = 2;
constexpr int kRandom = 3;
constexpr int kModWheel = 8;
constexpr int kRoundRobin = 10;
constexpr int kPendulum = 11;
constexpr int kStepQty = 1;

using velmo::test::makeRow;

ModMatrixRow withChoices (ModMatrixRow row, const std::vector<int>& choices)
{
    for (size_t c = 0; c < choices.size(); ++c)
        row.eventChoices[c] = choices[c];
    row.eventChoiceCount = (int) choices.size();
    return row;
}

// A source snapshot with controller 74 and the mod wheel at the given values.
ModulationSourceSnapshot controllersAt (float cc74, float modWheel = 0.0f)
{
    ModulationSourceSnapshot snapshot;
    snapshot.cc[74] = cc74;
    snapshot.modWheel = modWheel;
    return snapshot;
}

// The detail is the controller number plus one: 75 reads cc[74], 1 reads cc[0], and 0 names no
// controller and reads 0.
constexpr int kCc74Detail = 75;

std::vector<int> fieldOf (const std::vector<IntervalEntry>& entries, int IntervalEntry::*field)
{
    std::vector<int> values;
    for (const auto& entry : entries)
        values.push_back (entry.*field);
    return values;
}

// The fixed seed makes every draw repeatable, and a test can replay the sequence with a second
// generator seeded with 7. The generator is declared before the evaluator because members are
// built in declaration order and the evaluator takes it in its constructor.
struct EvaluatorTest : ::testing::Test
{
    juce::Random random{7};
    ModulationEvaluator evaluator{random};

    std::vector<IntervalEntry> applyToEntries (const std::vector<ModMatrixRow>& rows, int entryCount,
                                               const ModulationSourceSnapshot& snapshot = {},
                                               ModulationEvaluator::HeldValues held = {})
    {
        std::vector<IntervalEntry> entries ((size_t) entryCount);
        const auto list = matrixRowList (rows);
        evaluator.applyRowsToEntries (entries, list, snapshot, held);
        return entries;
    }

    // Changes its own copy of the settings, so one object can serve several calls. What rows write
    // to the runtime state is visible only through runtimeOut; without it a throwaway state takes
    // the writes.
    SequenceSettings applyToSettings (const std::vector<ModMatrixRow>& rows, SequenceSettings settings, int stepCount,
                                      int scope, const ModulationSourceSnapshot& snapshot,
                                      PatternRuntimeState* runtimeOut = nullptr)
    {
        PatternRuntimeState runtime;
        const auto list = matrixRowList (rows);
        evaluator.applyRowsToSettings (settings, runtimeOut != nullptr ? *runtimeOut : runtime, list, snapshot, 0,
                                       stepCount, scope);
        return settings;
    }
};

TEST_F (EvaluatorTest, AControllerRowMovesVelocityByItsDepthAndInvertsForANegativeAmount)
{
    // The source is at full value and the entry starts at 100. Amount 50 goes half way to the top:
    // 100 + 27 * 0.5 = 113.5, rounded to 114. Amount -50 goes half way to the bottom: 100 - 100 *
    // 0.5 = 50.
    for (const auto& [amount, expected] : std::vector<std::pair<int, int>>{{50, 114}, {-50, 50}, {100, 127}, {0, 100}})
    {
        const auto entries =
            applyToEntries ({makeRow (kMidiCc, kCc74Detail, amount, 4, 0, 127)}, 1, controllersAt (1.0f));
        EXPECT_EQ (entries[0].velocity, expected) << amount;
        EXPECT_EQ (entries[0].velocityMode, amount == 0 ? 0 : 1) << "an inactive row leaves the mode alone";
    }
}

TEST_F (EvaluatorTest, RandomLandsOnEveryValueOfItsRangeAndReplacesTheValue)
{
    // The row acts although its amount is 0, because a random row draws from its range instead of
    // moving by an amount. With three equally likely values the standard deviation is about 26, so
    // a margin of 120 allows for chance but not for an end value drawn half as often.
    std::multiset<int> seen;
    for (int draw = 0; draw < 3000; ++draw)
        seen.insert (applyToEntries ({makeRow (kRandom, kStepQty, 0, 4, 60, 62)}, 1)[0].velocity);
    EXPECT_EQ (seen.size(), 3000u);
    for (const int velocity : {60, 61, 62})
        EXPECT_NEAR ((double) seen.count (velocity), 1000.0, 120.0) << velocity;
}

TEST_F (EvaluatorTest, RandomKeepsOneDrawPerCadencePeriod)
{
    // Step Qty 4 over ten entries: one draw for entries 0..3, one for 4..7, one for 8..9.
    auto row = makeRow (kRandom, kStepQty, 0, 4, 0, 127);
    row.sourceDetail2Id = 4;
    // Yields the numbers the evaluator will draw, provided it draws once per period, in entry
    // order, and takes nothing else from the generator.
    juce::Random replay{7};
    std::vector<int> draws;
    for (int d = 0; d < 3; ++d)
        draws.push_back ((int) std::floor (128.0 * replay.nextFloat()));

    const auto velocities = fieldOf (applyToEntries ({row}, 10), &IntervalEntry::velocity);
    EXPECT_EQ (velocities, (std::vector<int>{draws[0], draws[0], draws[0], draws[0], draws[1], draws[1], draws[1],
                                             draws[1], draws[2], draws[2]}));
}

TEST_F (EvaluatorTest, RoundRobinAndPendulumWalkTheRangeStepByStep)
{
    // Ratchet count 1..4 steps by whole units; Velocity, a percentage destination, by amount % of 128.
    const std::vector<std::tuple<int, int, int, int, std::vector<int>>> cases{
        {kRoundRobin, 1, 7, 4, {1, 2, 3, 4, 1, 2}},      {kRoundRobin, 100, 7, 4, {1, 1, 1, 1, 1, 1}},
        {kRoundRobin, -1, 7, 4, {1, 4, 3, 2, 1, 4}},     {kPendulum, 1, 7, 4, {1, 2, 3, 4, 3, 2, 1, 2}},
        {kPendulum, -1, 7, 4, {4, 3, 2, 1, 2, 3, 4, 3}}, {kPendulum, 2, 7, 4, {1, 3, 4, 2, 1, 3, 4, 2}},
        {kRoundRobin, 25, 4, 127, {0, 32, 64, 96, 0}},
    };
    // Round Robin wraps: over four values, amount 100 is a multiple of 4 and comes back to 1, and
    // -1 goes from 1 round to 4. Pendulum stops on an end it would pass and then turns: amount 2
    // gives 1, 3, 4 (not 5), 2, 1 (not 0). With a negative amount it starts at the top. For
    // velocity, 25 % of 128 is 32, so the fifth value, 128, wraps to 0.
    for (const auto& [source, amount, destination, high, expected] : cases)
    {
        const int low = destination == 4 ? 0 : 1;
        const auto entries =
            applyToEntries ({makeRow (source, kStepQty, amount, destination, low, high)}, (int) expected.size());
        int IntervalEntry::*field = destination == 4 ? &IntervalEntry::velocity : &IntervalEntry::ratchetCount;
        EXPECT_EQ (fieldOf (entries, field), expected) << source << " amount " << amount;
    }
}

TEST_F (EvaluatorTest, CadenceModesCountPositionsTheirOwnWay)
{
    // Round Robin, amount 1 over ratchet count 1..8: the counter is read back as count - 1.
    const std::vector<std::tuple<int, int, std::vector<int>>> cases{
        {1, 3, {0, 0, 0, 1, 1, 1, 2, 2}}, // Step Qty 3: position / 3
        {2, 3, {0, 1, 2, 3, 4, 5, 6, 7}}, // Trig: every position
        {4, 3, {0, 0, 1, 1, 1, 1, 2, 2}}, // Specific 3 of 4 steps: a new count at each row 3
        {5, 1, {0, 0, 0, 0, 1, 1, 1, 1}}, // Rotation 1 of 4 steps: once per pass
    };
    // A pass has 4 steps, so row 3 is at positions 2 and 6, where the Specific counter moves on,
    // and the Rotation counter is position / 4.
    for (const auto& [mode, quantity, counters] : cases)
    {
        auto row = makeRow (kRoundRobin, mode, 1, 7, 1, 8);
        row.sourceDetail2Id = quantity;
        ModulationEvaluator::RowRandomState state;
        std::vector<int> read;
        // Range 1..8 has eight values, so the source value is counter / 7, and multiplying by 7
        // and rounding gives the counter back. Eight positions are too few to wrap.
        for (int position = 0; position < 8; ++position)
            read.push_back (
                (int) std::lround (7.0 * evaluator.getEntrySourceValue01 ({}, row, 0, position, 4, state, {})));
        EXPECT_EQ (read, counters) << "mode " << mode;
    }
}

TEST_F (EvaluatorTest, HeldValuesStandInForCadenceSourcesOnly)
{
    const std::vector<ModMatrixRow> rows{makeRow (kRoundRobin, kStepQty, 1, 7, 1, 8),
                                         makeRow (kMidiCc, kCc74Detail, 100, 4, 0, 127)};
    // Held values are matched to rows by index. The 1.0 puts the walk at the top of 1..8 for all
    // three entries; the 0.0 belongs to the controller row and would keep the velocity from
    // reaching 127 if it were used.
    const std::vector<float> held{1.0f, 0.0f};
    const auto entries = applyToEntries (rows, 3, controllersAt (1.0f), held);
    EXPECT_EQ (fieldOf (entries, &IntervalEntry::ratchetCount), (std::vector<int>{8, 8, 8}));
    EXPECT_EQ (entries[0].velocity, 127) << "a plain source ignores a held value";
}

TEST_F (EvaluatorTest, GateRatchetTypeAndDurationFollowTheirRanges)
{
    // Gate ranges are in hundredths, so 20 means 0.2, and 1.0 + (0.2 - 1.0) * 0.5 = 0.6.
    auto gateEntries = applyToEntries ({makeRow (kMidiCc, kCc74Detail, 50, 5, 0, 20)}, 1, controllersAt (1.0f));
    EXPECT_FLOAT_EQ (gateEntries[0].noteLengthOverride, 0.6f) << "from no gate (1.0) half way to 0.2";
    EXPECT_EQ (gateEntries[0].gateMode, 1);

    auto typeEntries = applyToEntries ({makeRow (kMidiCc, kCc74Detail, 100, 8, 1, 5)}, 1, controllersAt (0.5f));
    EXPECT_EQ (typeEntries[0].ratchetTiming, 3);
    EXPECT_EQ (typeEntries[0].ratchetMode, 1);

    // A length of 0.3 is index 2 ("1/4"); moved fully to index 7 it is 8 whole notes, to index 0 none.
    for (const auto& [index, length] : std::vector<std::pair<int, float>>{{7, 8.0f}, {0, 0.0f}, {3, 0.5f}})
    {
        std::vector<IntervalEntry> entries (1);
        entries[0].noteDurationOverride = 0.3f;
        // Equal range ends with amount 100 and a full source land exactly on the index under test.
        const std::vector<ModMatrixRow> rows{makeRow (kMidiCc, kCc74Detail, 100, 9, index, index)};
        evaluator.applyRowsToEntries (entries, matrixRowList (rows), controllersAt (1.0f));
        EXPECT_FLOAT_EQ (entries[0].noteDurationOverride, length) << index;
        EXPECT_EQ (entries[0].durationMode, 1);
    }
}

TEST_F (EvaluatorTest, AlternateKnobPicksALaneOnlyOnListedSteps)
{
    struct Case
    {
        int amount;
        int playbackMode;
        int mask;
        int expectedLaneOfStep2;
    };
    // The amount is a lane number here, not a percentage, and playback mode 1 keeps the row from
    // acting. Read as bits, mask 7 has lanes 1 to 3, so 4 comes down to 3; mask 11 is binary 1011
    // with lanes 1, 2 and 4, so 4 is reached.
    for (const auto& c : std::vector<Case>{{4, 0, 7, 3}, {2, 0, 7, 2}, {4, 1, 7, 1}, {4, 0, 1, 1}, {4, 0, 11, 4}})
    {
        std::vector<IntervalEntry> entries (3);
        for (auto& entry : entries)
        {
            entry.alternatePlaybackMode = c.playbackMode;
            entry.alternateActiveMask = c.mask;
        }
        // The choice {2} counts steps from 1 and so means entries[1]; its neighbours must stay on
        // lane 1.
        const std::vector<ModMatrixRow> rows{withChoices (makeRow (kModWheel, 1, c.amount, 19, 1, 4), {2})};
        evaluator.applyRowsToEntries (entries, matrixRowList (rows), controllersAt (0.0f, 1.0f));
        EXPECT_EQ (fieldOf (entries, &IntervalEntry::alternateIndex), (std::vector<int>{1, c.expectedLaneOfStep2, 1}))
            << c.amount << " " << c.playbackMode << " " << c.mask;
        EXPECT_EQ (entries[1].alternateIndexMode, c.expectedLaneOfStep2 == 1 ? 0 : 1);
    }
}

TEST_F (EvaluatorTest, GatedRowsActOnlyWhileTheirSourceNoteMatches)
{
    // Block 2's last note: 64 (E). A one-note row for 64 and a pitch-class row for E act; the same rows for other
    // notes, and any row once the source holds no note, do not.
    auto gatedVelocityRow = [] (int detail) { return withChoices (makeRow (10002, detail, 0, 4, 20, 20), {20}); };
    // The source is 10000 plus the block. Detail 1 accepts any held note, 1000 plus a note only
    // that note, and 2000 plus a pitch class only that class: 64 % 12 = 4, so 2004 acts and 2005
    // does not.
    const std::vector<std::pair<int, bool>> cases{{1, true}, {1064, true}, {1065, false}, {2004, true}, {2005, false}};
    for (const auto& [detail, acts] : cases)
    {
        ModulationSourceSnapshot snapshot;
        snapshot.patternNote[2] = 64.0f / 127.0f;
        EXPECT_EQ (applyToEntries ({gatedVelocityRow (detail)}, 1, snapshot)[0].velocity, acts ? 20 : 100) << detail;
        EXPECT_EQ (applyToEntries ({gatedVelocityRow (detail)}, 1, ModulationSourceSnapshot{})[0].velocity, 100);
    }
}

TEST_F (EvaluatorTest, SourcesReadTheSnapshot)
{
    ModulationSourceSnapshot snapshot;
    snapshot.cc[0] = 0.25f;
    snapshot.cc[127] = 2.0f;
    snapshot.patternNote[63] = 60.0f / 127.0f;
    snapshot.patternLane[3][11] = 0.75f;
    snapshot.aftertouch = 0.1f;
    snapshot.pitchBend = 0.5f;
    // A controller value above 1 is cut to 1. Gate details give 1 or 0, while detail 7 gives the
    // note value itself. Lane ids are 20000 + block * 100 + lane, so 20311 reads
    // patternLane[3][11], and 26400 would be block 64, one past the last. Cadence sources and
    // unknown ids read 0.
    const std::vector<std::tuple<int, int, float>> cases{
        {2, 1, 0.25f},       {2, 128, 1.0f},
        {2, 0, 0.0f},        {2, 129, 0.0f},
        {4, 1, 0.1f},        {9, 1, 0.5f},
        {10, 1, 0.0f},       {11, 1, 0.0f},
        {1, 1, 0.0f},        {10063, 1, 1.0f},
        {10063, 1060, 1.0f}, {10063, 1061, 0.0f},
        {10063, 2000, 1.0f}, {10063, 7, 60.0f / 127.0f},
        {10064, 1, 0.0f},    {20311, 1, 0.75f},
        {20312, 1, 0.0f},    {26400, 1, 0.0f},
        {12345678, 1, 0.0f},
    };
    for (const auto& [source, detail, expected] : cases)
        EXPECT_FLOAT_EQ (evaluator.getSourceValue01 (snapshot, source, detail), expected) << source << "/" << detail;
}

TEST_F (EvaluatorTest, RangeSquaresAPlainSourceAndMovesTheRoutedDirectionBank)
{
    // 0.5 squared is 0.25, and 0.25 * 96 semitones = 24, or 2 octaves. No note has been played, so
    // bank 0 is in use.
    SequenceSettings settings;
    const auto result = applyToSettings ({makeRow (kMidiCc, kCc74Detail, 100, 13, 0, 96)}, settings, 8,
                                         ModulationEvaluator::kGlobalScope, controllersAt (0.5f));
    EXPECT_EQ (result.rangeOctaves * 12 + result.rangeSemitones, 24);
    EXPECT_EQ (result.directionBanks[0].rangeOctaves, 2);
    EXPECT_EQ (result.directionBanks[1].rangeOctaves, 4) << "only the bank in use moves";

    // With a played note, the bank its pitch class routes to.
    settings.midiXposeDirBanks[2] = 3;
    PatternRuntimeState runtime;
    // Note 62 has pitch class 62 % 12 = 2, and slot 2 routes to bank 3. A full source squared is
    // still 1, so the range becomes 96 semitones, or 8 octaves.
    runtime.lastPlayedMidiNote = 62;
    const auto routed = applyToSettings ({makeRow (kMidiCc, kCc74Detail, 100, 13, 0, 96)}, settings, 8,
                                         ModulationEvaluator::kGlobalScope, controllersAt (1.0f), &runtime);
    EXPECT_EQ (routed.directionBanks[3].rangeOctaves, 8);
    EXPECT_EQ (routed.directionBanks[0].rangeOctaves, 4);
}

TEST_F (EvaluatorTest, OffsetSpansAllStepsForGlobalRowsAndTheRangeForPatternRows)
{
    // With full source and amount, the global row goes to the end of the 16 steps whatever its
    // 3..5 says, while the pattern row stops at 5.
    const auto row = makeRow (kModWheel, 1, 100, 14, 3, 5);
    const auto global = applyToSettings ({row}, {}, 16, ModulationEvaluator::kGlobalScope, controllersAt (0.0f, 1.0f));
    const auto pattern =
        applyToSettings ({row}, {}, 16, ModulationEvaluator::kPatternScope, controllersAt (0.0f, 1.0f));
    for (const auto& [settings, expected] : std::vector<std::pair<SequenceSettings, int>>{{global, 16}, {pattern, 5}})
    {
        EXPECT_EQ (settings.rootStartOffset, expected);
        EXPECT_EQ (settings.savedStartOffsets,
                   (std::array<int, 11>{expected, expected, expected, expected, expected, expected, expected, expected,
                                        expected, expected, expected}));
        EXPECT_EQ (settings.midiTransposeStartOffsets[11], expected);
        EXPECT_FALSE (settings.optimizeOffset);
    }
    auto optimised = row;
    optimised.destinationId = 20;
    EXPECT_TRUE (applyToSettings ({optimised}, {}, 16, 0, controllersAt (0.0f, 1.0f)).optimizeOffset);
}

TEST_F (EvaluatorTest, OctShiftMovesOctavesOrAddsAChromaticChoice)
{
    // Without choices: octaves over -2..2.
    auto octaves = applyToSettings ({makeRow (kModWheel, 1, 100, 15, -2, 2)}, {}, 8, 0, controllersAt (0.0f, 1.0f));
    EXPECT_EQ (octaves.midiOctaveShift, 2);

    // Choices {7, -5, 12}: the amount's side of the choices, reached as far as the amount goes; the octave shift
    // folds into the semitones.
    SequenceSettings shifted;
    // One octave and one semitone make 13 semitones, the base to which the choice is added.
    shifted.midiOctaveShift = 1;
    shifted.midiSemitoneShift = 1;
    // A positive amount walks {0, 7, 12} and a negative one {0, -5}. Value 0.5 at 100 % and value
    // 1.0 at 50 % both get half way, to 7. At value 0.0 the choice adds nothing but the octave is
    // still folded in; only amount 0 leaves both shifts alone.
    for (const auto& [amount, value, expected] : std::vector<std::tuple<int, float, int>>{
             {100, 1.0f, 12}, {-100, 1.0f, -5}, {100, 0.5f, 7}, {50, 1.0f, 7}, {100, 0.0f, 0}, {0, 1.0f, 0}})
    {
        const auto row = withChoices (makeRow (kModWheel, 1, amount, 15, -2, 2), {7, -5, 12});
        const auto result = applyToSettings ({row}, shifted, 8, 0, controllersAt (0.0f, value));
        EXPECT_EQ (result.midiSemitoneShift, amount == 0 ? 1 : expected + 13) << amount << " at " << value;
        EXPECT_EQ (result.midiOctaveShift, amount == 0 ? 1 : 0);
    }

    // The list comes back sorted and without repeats, with 0 added and the out-of-range 30
    // dropped.
    EXPECT_EQ (selectedChromaticOctShiftChoices (withChoices (ModMatrixRow{}, {30, 5, 5, -3})),
               (std::vector<int>{-3, 0, 5}));
}

TEST_F (EvaluatorTest, AChosenEventValueSetsTheSemitoneShiftOfGlobalRows)
{
    // The note in patternNote[1] opens this row, so it acts even with amount 0. Its choice
    // replaces the shift instead of adding to it: octave 2 is cleared and the result is 7, not 24
    // + 7 = 31.
    auto row = withChoices (makeRow (10001, 1, 0, 15, 7, 7), {7});
    ModulationSourceSnapshot snapshot;
    snapshot.patternNote[1] = 0.5f;
    SequenceSettings settings;
    settings.midiOctaveShift = 2;
    const auto global = applyToSettings ({row}, settings, 8, ModulationEvaluator::kGlobalScope, snapshot);
    EXPECT_EQ (std::make_pair (global.midiOctaveShift, global.midiSemitoneShift), std::make_pair (0, 7));
}

TEST_F (EvaluatorTest, RootNoteAndDirectionBankRows)
{
    PatternRuntimeState runtime;
    runtime.lastPlayedMidiNote = 48;
    // Both rows land on the top of their ranges. The root note is written to the runtime state and
    // the bank to the settings, so the test looks at both.
    std::vector<ModMatrixRow> rows{makeRow (kModWheel, 1, 100, 30000, 60, 72), makeRow (kModWheel, 1, 100, 12, 0, 3)};
    const auto settings = applyToSettings (rows, {}, 8, 0, controllersAt (0.0f, 1.0f), &runtime);
    EXPECT_EQ (runtime.lastPlayedMidiNote, 72);
    EXPECT_EQ (runtime.midiTransposeRoot, 72);
    EXPECT_EQ (std::make_pair (settings.globalDirBankIdx, settings.selectedDirBank), std::make_pair (3, 3));

    // Another block's MIDI In, or a pattern-note source, leaves the root alone.
    PatternRuntimeState untouched;
    rows = {makeRow (kModWheel, 1, 100, 30001, 60, 72), makeRow (10005, 7, 100, 30000, 60, 72)};
    applyToSettings (rows, {}, 8, 0, controllersAt (0.0f, 1.0f), &untouched);
    EXPECT_EQ (untouched, PatternRuntimeState{});
}

TEST_F (EvaluatorTest, StackRowsChooseTheBankThenItsArpeggioAndNoteGate)
{
    // The bank has to be settled first, because the arpeggio time starts from that bank's 40 ms:
    // 40 + (500 - 40) * 0.5 = 270. Its three notes are what make note gate 1 a valid choice.
    SequenceSettings settings;
    settings.stackBanks[5].entries = {{1, false}, {2, false}, {3, false}};
    settings.stackBanks[5].arpMs = 40;
    const std::vector<ModMatrixRow> rows{makeRow (kModWheel, 1, 100, 11, 5, 5),
                                         makeRow (kModWheel, 1, 50, 16, 500, 500),
                                         makeRow (kModWheel, 1, 100, 17, 1, 1)};
    std::vector<IntervalEntry> entries (2);
    evaluator.applyPatternStackRows (entries, settings, matrixRowList (rows), controllersAt (0.0f, 1.0f));
    for (const auto& entry : entries)
    {
        EXPECT_EQ (entry.stackBanks[0], 5);
        EXPECT_EQ (entry.stackBankA, 5);
        EXPECT_EQ (entry.stackBankMode, 1);
        EXPECT_EQ (entry.stackBankModes[0], 1);
        EXPECT_EQ (entry.arpOverrideMs, 270) << "half way from the bank's 40 ms to 500";
        EXPECT_EQ (entry.stackNoteGateOverride, 1);
    }

    // The note gate's range is the chosen bank's notes: a bank without notes leaves it at 0.
    std::vector<IntervalEntry> plain (1);
    const std::vector<ModMatrixRow> gateOnly{makeRow (kModWheel, 1, 100, 17, 8, 8)};
    evaluator.applyPatternStackRows (plain, settings, matrixRowList (gateOnly), controllersAt (0.0f, 1.0f));
    EXPECT_EQ (plain[0].stackNoteGateOverride, 0);
    EXPECT_EQ (plain[0].arpOverrideMs, IntervalEntry::kArpOverrideNone);
}

TEST_F (EvaluatorTest, BankLayerAndStepResetChoices)
{
    const std::vector<ModMatrixRow> bankRows{makeRow (kModWheel, 1, 100, 3, 0, 3)};
    // The last two arguments are the current bank and the number of banks. The row's 3 fits four
    // banks, but with a single bank only 0 is left.
    EXPECT_EQ (evaluator.resolvePatternBankChoice (matrixRowList (bankRows), controllersAt (0.0f, 1.0f), 1, 4), 3);
    EXPECT_EQ (evaluator.resolvePatternBankChoice (matrixRowList (bankRows), controllersAt (0.0f, 1.0f), 2, 1), 0);
    EXPECT_EQ (evaluator.resolvePatternBankChoice ({}, {}, 9, 4), 3) << "no row: the current bank, clamped";

    const std::vector<ModMatrixRow> layerRows{makeRow (kModWheel, 1, 100, 2, 0, 3)};
    // The range is cut to the number of layers before the source is applied: three layers leave
    // 0..2, and half of that is 1.
    EXPECT_EQ (evaluator.resolveLayerChoice (matrixRowList (layerRows), controllersAt (0.0f, 0.5f), 3), 1);
    EXPECT_EQ (evaluator.resolveLayerChoice (matrixRowList (layerRows), controllersAt (0.0f, 1.0f), 1), 0);

    // Range 1..1 at 0.2 is high; 0..1 at 0.2 is low.
    EXPECT_TRUE (evaluator.isStepResetHigh (makeRow (kMidiCc, kCc74Detail, 100, 18, 1, 1), controllersAt (0.2f)));
    EXPECT_FALSE (evaluator.isStepResetHigh (makeRow (kMidiCc, kCc74Detail, 100, 18, 0, 1), controllersAt (0.2f)));
    EXPECT_TRUE (evaluator.isStepResetHigh (makeRow (kMidiCc, kCc74Detail, 100, 18, 0, 1), controllersAt (0.6f)));
    // Only destination 18 is a step reset, so a velocity row is not high even at full value.
    EXPECT_FALSE (ModulationEvaluator::isStepResetHighForValue (makeRow (kMidiCc, kCc74Detail, 100, 4, 1, 1), 1.0f));
}
} // namespace

namespace
{
TEST (ModulationSourceSnapshot, TakesEverySourceValueAndStartsCentred)
{
    // 0.5 is the centre of pitch bend, so a new snapshot and one taken from untouched live values
    // must both hold it, not 0.
    EXPECT_EQ (ModulationSourceSnapshot{}.pitchBend, 0.5f);

    ModulationSourceValues values;
    EXPECT_EQ (takeModulationSourceSnapshot (values).pitchBend, 0.5f);
    // Each source gets a number of its own, so two fields swapped in the copy would show up.
    values.ccSourceValues[74].store (0.25f);
    values.patternNoteSourceValues[63].store (0.5f);
    values.patternLaneSourceValues[2][11].store (0.75f);
    values.aftertouchSourceValue.store (0.1f);
    values.velocitySourceValue.store (0.2f);
    values.sustainSourceValue.store (0.3f);
    values.expressionSourceValue.store (0.4f);
    values.modWheelSourceValue.store (0.6f);
    values.pitchBendSourceValue.store (0.7f);

    const auto snapshot = takeModulationSourceSnapshot (values);
    EXPECT_EQ (snapshot.cc[74], 0.25f);
    EXPECT_EQ (snapshot.patternNote[63], 0.5f);
    EXPECT_EQ (snapshot.patternLane[2][11], 0.75f);
    EXPECT_EQ (std::vector<float> ({snapshot.aftertouch, snapshot.velocity, snapshot.sustain, snapshot.expression,
                                    snapshot.modWheel, snapshot.pitchBend}),
               (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f}));
}
} // namespace
