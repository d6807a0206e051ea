#pragma once

#include "model/IntervalEntry.h"
#include "model/PatternBuildResult.h"
#include "model/SequenceBanks.h"
#include "model/StepBuildInputs.h"

#include <array>
#include <vector>

// One interval of the walk: what the row moves, whether it is walked silently (1) or emitted as a rest (2), and
// the index of its entry in the step entries (-1 for a plain interval list).
struct TraversalInterval
{
    int semitones = 0;
    int skipRest = 0;
    int sourceRow = -1;
};

enum class TraversalMethod
{
    Once,
    Finish,
    Fill
};

// What the traversal hands on to StepFX assignment, clock and stack resolution.
struct StepTraversal
{
    enum class Outcome
    {
        Nothing,    // no intervals or an empty Range window
        SingleStep, // Range 0: only the first note
        Steps
    };

    Outcome outcome = Outcome::Nothing;
    std::vector<TraversalInterval> intervals; // rotated so that intervals[0] leaves the start step
    IntervalEntry templateEntry{};            // the entry whose interval leads to the first note
    int startStep = 0;
    int firstNote = -1;
    TraversalMethod method = TraversalMethod::Once;
    bool cycleEndIsStep = true; // false when the Method is not Fill and the Play Mode is Loop On
    int noteRoutedClockBank = 0;
    std::vector<PianoNoteEntry> stackNotes; // the display notes stack positions count in
    std::array<ClockBank, SequenceSettings::kClockBankCount> fitClockBanks{}; // totals = playable step count
};

// Decides which notes the pattern plays and in which order: fills the display notes, cycle data, pattern length,
// playable step count and the sequence's traversal settings of `result`.
StepTraversal traverseIntervalPattern (const StepBuildInputs& inputs, PatternBuildResult& result);
