#pragma once

#include "model/PianoNoteEntry.h"
#include "model/PlaybackStep.h"
#include "model/SequenceSettings.h"
#include "model/StepTraversal.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// Gives each step of one build the notes of all twelve stack banks, computed against the step's own note, and the
// stack bank it uses. Holds the round-robin counter of the whole build.
class StepStackResolver
{
public:
    StepStackResolver (const SequenceSettings& settings, const StepTraversal& traversal, juce::Random& random);

    // `sequenceIndex` is the step's display note position in the generated sequence; `stepIndex` its place in the
    // step list. Needs the step's note, resolved stack slots, gate and arpeggio override.
    void resolve (PlaybackStep& step, int sequenceIndex, int stepIndex);

private:
    void fillBankNotes (PlaybackStep& step, int bankIndex, int sequenceIndex, int stepIndex) const;
    int stackEntryNote (const StackBank& bank, const StackEntry& entry, int stepNote, int sequenceIndex,
                        int stepIndex) const;
    // The first note plus the semitones of the first `position` rotated intervals, read cyclically (negative
    // positions walk backwards). Constant time.
    std::int64_t notePositionValue (std::int64_t position) const;
    int chooseBank (const PlaybackStep& step);

    const SequenceSettings& settings;
    const std::vector<PianoNoteEntry>& stackList;
    std::vector<std::int64_t> intervalPrefixSums; // sums of the first j rotated intervals, j = 0 to n
    int firstNote;
    int defaultBank;
    int roundRobinCounter = 0;
    juce::Random& random;
};
