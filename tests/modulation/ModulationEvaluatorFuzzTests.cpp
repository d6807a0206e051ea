/*
 * Random rows are run through each evaluation against random sources, entries and settings, and
 * the results are compared with copies taken beforehand. Since the starting values may themselves
 * be out of range, only a field that differs from its copy counts as written and has to lie within
 * its limits. Each round draws fresh rows and sends them through the entry, settings, choice,
 * single row and lane amount evaluations in turn. Both random generators have fixed seeds, so a
 * failure can be repeated as long as the order of draws stays the same.
 */
#include "modulation/MatrixLaneAmounts.h"
#include "modulation/ModulationEvaluator.h"
#include "support/RandomMatrixRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// Rows are outside data (presets, the host's state): any field values go through every evaluation without undefined
// behaviour (the sanitizers watch), and every value written lands in its destination's range.
namespace
{
using velmo::test::RandomMatrixRows;

constexpr int kRowsInAll = 100000;
// Apart from plain values within 0..1, the list has numbers on either side of it, NaN and minus
// infinity, which a simple clamp may handle differently.
constexpr std::array<float, 8> kOddFloats{-1.0f,
                                          0.0f,
                                          0.05f,
                                          0.3f,
                                          1.0f,
                                          9.0f,
                                          std::numeric_limits<float>::quiet_NaN(),
                                          -std::numeric_limits<float>::infinity()};

float oddFloat (RandomMatrixRows& rows)
{
    // One draw in three is an odd float; the others are ordinary values from 0 up to, but not
    // including, 1.
    return rows.random.nextInt (3) == 0 ? kOddFloats[(size_t) rows.random.nextInt (8)] : rows.random.nextFloat();
}

IntervalEntry randomEntry (RandomMatrixRows& rows)
{
    static constexpr std::array<int, 16> values{INT_MIN, -2, -1, 0, 1, 2, 3, 4, 5, 7, 8, 11, 15, 127, 1001, INT_MAX};
    IntervalEntry entry;
    entry.velocity = rows.anyOf (values);
    entry.noteLengthOverride = oddFloat (rows);
    // The factor stretches ordinary draws over 0..10, past the upper limit of 8 that a written
    // duration has to keep. NaN and infinity stay what they are.
    entry.noteDurationOverride = oddFloat (rows) * 10.0f;
    entry.ratchetCount = rows.anyOf (values);
    entry.ratchetTiming = rows.anyOf (values);
    // Two entries in three keep mode 0; the others get any value, valid or not.
    entry.alternatePlaybackMode = rows.random.nextInt (3) == 0 ? rows.anyOf (values) : 0;
    entry.alternateActiveMask = rows.anyOf (values);
    // The two stack bank fields are drawn apart and usually disagree. Only a write has to bring
    // them together, which the range check tests.
    entry.stackBanks[0] = rows.anyOf (values);
    entry.stackBankA = rows.anyOf (values);
    entry.arpOverrideMs = rows.anyOf (values);
    entry.stackNoteGateOverride = rows.anyOf (values);
    return entry;
}

SequenceSettings randomSettings (RandomMatrixRows& rows)
{
    static constexpr std::array<int, 16> values{INT_MIN, -9, -1, 0, 1, 2, 3, 4, 7, 11, 12, 96, 97, 500, 4096, INT_MAX};
    SequenceSettings settings;
    settings.fundamentalPC = rows.anyOf (values);
    settings.midiTransposeActive = rows.random.nextBool();
    settings.globalDirBankIdx = rows.anyOf (values);
    settings.rangeOctaves = rows.anyOf (values);
    settings.rangeSemitones = rows.anyOf (values);
    for (auto& bank : settings.directionBanks)
    {
        bank.rangeOctaves = rows.anyOf (values);
        bank.rangeSemitones = rows.anyOf (values);
    }
    for (auto& assigned : settings.midiXposeDirBanks)
        assigned = rows.anyOf (values);
    for (auto& assigned : settings.fixedKnobDirBanks)
        assigned = rows.anyOf (values);
    settings.rootDirectionBank = rows.anyOf (values);
    settings.globalStkBankIdx = rows.anyOf (values);
    settings.selectedStkBank = rows.anyOf (values);
    for (auto& stack : settings.stackBanks)
    {
        stack.arpMs = rows.anyOf (values);
        stack.gateCount = rows.anyOf (values);
        // Zero to ten entries, so a bank number may lead to an empty stack.
        stack.entries.resize ((size_t) rows.random.nextInt (11));
    }
    settings.rootStartOffset = rows.anyOf (values);
    settings.midiOctaveShift = rows.anyOf (values);
    settings.midiSemitoneShift = rows.anyOf (values);
    return settings;
}

bool within (int value, int low, int high)
{
    return value >= low && value <= high;
}

// Each value written (changed) lies in its destination's range.
void expectEntryInRange (const IntervalEntry& before, const IntervalEntry& after)
{
    // An untouched velocity may still be INT_MIN from the draw, so checking it without this
    // comparison would fail on values no row wrote. The same holds for the other fields.
    if (after.velocity != before.velocity)
    {
        EXPECT_TRUE (within (after.velocity, 0, 127)) << after.velocity;
    }
    // The bytes are compared because NaN differs from itself: with != an untouched NaN would look
    // written and then fail the range check.
    if (std::memcmp (&after.noteLengthOverride, &before.noteLengthOverride, sizeof (float)) != 0)
    {
        EXPECT_TRUE (after.noteLengthOverride >= 0.1f && after.noteLengthOverride <= 1.0f) << after.noteLengthOverride;
    }
    if (std::memcmp (&after.noteDurationOverride, &before.noteDurationOverride, sizeof (float)) != 0)
    {
        EXPECT_TRUE (after.noteDurationOverride >= 0.0f && after.noteDurationOverride <= 8.0f);
    }
    if (after.ratchetCount != before.ratchetCount)
    {
        EXPECT_TRUE (within (after.ratchetCount, 1, 8));
    }
    if (after.ratchetTiming != before.ratchetTiming)
    {
        EXPECT_TRUE (within (after.ratchetTiming, 1, 5));
    }
    if (after.alternateIndex != before.alternateIndex)
    {
        EXPECT_TRUE (within (after.alternateIndex, 1, 4));
    }
    // A write has to set both stack bank fields to the same bank, 0 to 11.
    if (after.stackBankA != before.stackBankA)
    {
        EXPECT_TRUE (within (after.stackBankA, 0, 11) && after.stackBanks[0] == after.stackBankA);
    }
    if (after.arpOverrideMs != before.arpOverrideMs)
    {
        EXPECT_TRUE (within (after.arpOverrideMs, -500, 500));
    }
    if (after.stackNoteGateOverride != before.stackNoteGateOverride)
    {
        EXPECT_TRUE (within (after.stackNoteGateOverride, 0, 8));
    }
}

void expectSettingsInRange (const SequenceSettings& before, const SequenceSettings& after, int stepLimit)
{
    if (after.globalDirBankIdx != before.globalDirBankIdx)
    {
        EXPECT_TRUE (within (after.globalDirBankIdx, 0, 3) && after.selectedDirBank == after.globalDirBankIdx);
    }
    // Octaves and semitones form one range, so a change to either checks both. The total goes up
    // to 96 semitones with the semitone part within 0..11, so 8 octaves allow no extra semitones.
    if (after.rangeOctaves != before.rangeOctaves || after.rangeSemitones != before.rangeSemitones)
    {
        EXPECT_TRUE (within (after.rangeOctaves * 12 + after.rangeSemitones, 0, 96) &&
                     within (after.rangeSemitones, 0, 11));
    }
    // The start offset counts from 1 and has a copy in slot 5 of the transpose offsets, which has
    // to change with it.
    if (after.rootStartOffset != before.rootStartOffset)
    {
        EXPECT_TRUE (within (after.rootStartOffset, 1, stepLimit) &&
                     after.midiTransposeStartOffsets[5] == after.rootStartOffset);
    }
    if (after.midiOctaveShift != before.midiOctaveShift)
    {
        EXPECT_TRUE (within (after.midiOctaveShift, -2, 2));
    }
    if (after.midiSemitoneShift != before.midiSemitoneShift)
    {
        EXPECT_TRUE (within (after.midiSemitoneShift, -96, 96));
    }
}

TEST (ModulationEvaluatorFuzz, AnyRowsKeepEveryWrittenValueInRange)
{
    // The rows and the evaluator draw from separate generators, so the number of draws the
    // evaluator makes does not shift the test data.
    RandomMatrixRows source (20240);
    juce::Random drawSource (11);
    ModulationEvaluator evaluator (drawSource);
    std::vector<ModMatrixRow> rows;
    auto globalRows = std::make_unique<std::array<ModMatrixRow, 64>>();
    auto patternRows = std::make_unique<std::array<ModMatrixRow, 8>>();

    // Counts rows, not rounds. A round adds one to eight, so the total can pass the limit by up to
    // seven.
    for (int made = 0; made < kRowsInAll;)
    {
        rows.clear();
        const int rowCount = 1 + source.random.nextInt (8);
        for (int r = 0; r < rowCount; ++r)
            rows.push_back (source.next());
        made += rowCount;
        const auto list = matrixRowList (rows);

        ModulationSourceSnapshot snapshot;
        // Only a few controllers, notes and one lane get values; rows that read other sources meet
        // the snapshot's defaults.
        for (const int c : {0, 1, 10, 63, 73, 127})
            snapshot.cc[(size_t) c] = oddFloat (source);
        for (const int k : {0, 1, 2, 63})
            snapshot.patternNote[(size_t) k] = oddFloat (source);
        snapshot.patternLane[0][11] = oddFloat (source);
        snapshot.modWheel = oddFloat (source);
        snapshot.pitchBend = oddFloat (source);

        // Zero to nine held values, so rows also meet an empty list, and NaN can be among the
        // values.
        std::vector<float> held;
        for (int h = source.random.nextInt (10); h > 0; --h)
            held.push_back (oddFloat (source));

        std::vector<IntervalEntry> entries;
        for (int e = source.random.nextInt (7); e > 0; --e)
            entries.push_back (randomEntry (source));
        const auto settings = randomSettings (source);

        // The evaluation works on a copy, and the drawn entries stay as they were to show which
        // fields it wrote.
        auto modulated = entries;
        evaluator.applyRowsToEntries (modulated, list, snapshot, held);
        for (size_t e = 0; e < entries.size(); ++e)
            expectEntryInRange (entries[e], modulated[e]);

        // Starts again from the drawn entries; otherwise values written by the first evaluation
        // would be mixed into this one.
        modulated = entries;
        evaluator.applyPatternStackRows (modulated, settings, list, snapshot, held);
        for (size_t e = 0; e < entries.size(); ++e)
            expectEntryInRange (entries[e], modulated[e]);

        // Each scope gets its own copy of the settings and a new runtime state, so nothing written
        // under the global scope reaches the pattern scope.
        for (const int scope : {ModulationEvaluator::kGlobalScope, ModulationEvaluator::kPatternScope})
        {
            auto modulatedSettings = settings;
            PatternRuntimeState runtime;
            runtime.lastPlayedMidiNote =
                source.anyOf ({INT_MIN, -1, 0, 11, 60, 127, 128, INT_MAX, 1, 2, 3, 4, 5, 6, 7, 8});
            runtime.patternLength = source.anyOf ({INT_MIN, -1, 0, 1, 2, 16, 64, INT_MAX, 3, 4, 5, 6, 7, 8, 9, 10});
            // Kept because the call may change the runtime state, while the limit for the start
            // offset is worked out from the pattern length it had before.
            const auto runtimeBefore = runtime;
            const int stepCount = source.anyOf ({INT_MIN, -1, 0, 1, 2, 16, 64, INT_MAX, 3, 4, 5, 6, 7, 8, 9, 10});
            evaluator.applyRowsToSettings (modulatedSettings, runtime, list, snapshot, 0, stepCount, scope, held);
            // The step count sets the limit when it is positive, otherwise the pattern length
            // does, and the limit is at least 1. A count of 16 gives 16; a count of -1 with a
            // length of 0 gives 1.
            expectSettingsInRange (settings, modulatedSettings,
                                   std::max (stepCount > 0 ? stepCount : runtimeBefore.patternLength, 1));
            // A written note has to be on the keyboard, 21..108, and the transpose root has to
            // follow it. A drawn note such as 127 may stay if no row replaces it.
            if (runtime.lastPlayedMidiNote != runtimeBefore.lastPlayedMidiNote)
            {
                EXPECT_TRUE (within (runtime.lastPlayedMidiNote, 21, 108) &&
                             runtime.midiTransposeRoot == runtime.lastPlayedMidiNote);
            }
        }

        const int count = source.anyOf ({INT_MIN, -1, 0, 1, 2, 3, 4, 12, 64, INT_MAX, 5, 6, 7, 8, 9, 10});
        const int layer = evaluator.resolveLayerChoice (list, snapshot, count);
        const int bank = evaluator.resolvePatternBankChoice (list, snapshot, source.random.nextInt(), count, held);
        // With a count of 0 or less there is nothing to choose from, and only 0 passes. Testing
        // for 0 first also means count - 1 is not worked out for INT_MIN when the choice is 0,
        // where it would overflow.
        for (const int choice : {layer, bank})
            EXPECT_TRUE (choice == 0 || within (choice, 0, count - 1)) << choice << " of " << count;

        // One state serves all the rows of a round, so what one row leaves in it is there for the
        // next.
        ModulationEvaluator::RowRandomState state;
        for (const auto& row : rows)
        {
            // The answer is not checked, as either one can be right for random rows; the call is
            // here for the sanitizers.
            evaluator.isStepResetHigh (row, snapshot);
            const float value =
                evaluator.getEntrySourceValue01 (snapshot, row, source.random.nextInt (8), source.random.nextInt(),
                                                 source.random.nextInt(), state, held);
            // NaN fails both comparisons, so this also shows that no NaN from the snapshot or the
            // held values gets through.
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << value;
        }

        // Both arrays outlive the round and are not cleared, so they fill up with rows from
        // earlier rounds. Two rows of one round may land in the same slot, and the later one
        // stays.
        for (size_t r = 0; r < rows.size(); ++r)
        {
            (*globalRows)[(size_t) source.random.nextInt (64)] = rows[r];
            (*patternRows)[(size_t) source.random.nextInt (8)] = rows[r];
        }
        // The flag and the value are placed by separate draws, so a slot can be marked as held
        // without a drawn value, or have a value without the mark.
        PatternRandomHeldValues patternHeld;
        patternHeld.has[(size_t) source.random.nextInt (8)] = true;
        patternHeld.value01[(size_t) source.random.nextInt (8)] = oddFloat (source);
        const auto lanes =
            resolvePatternMatrixLaneAmounts (*patternRows, snapshot, patternHeld, source.random.nextInt(), evaluator);
        // Only lanes marked as modulated are checked; the amount of any other lane may still be
        // the raw number drawn for the row.
        for (size_t k = 0; k < 8; ++k)
            EXPECT_TRUE (!lanes.amountModulated[k] || within (lanes.rows[k].amount, -100, 100));

        // An empty amount passes, and one that is present may go up to 1024, well above the limit
        // of 100 for the pattern lanes.
        const auto global = resolveGlobalMatrixLaneAmounts (matrixRowList (*globalRows), snapshot, evaluator, held);
        for (const auto& amount : global.amounts)
            EXPECT_TRUE (!amount.has_value() || within (*amount, -100, 1024));
    }
}
} // namespace
