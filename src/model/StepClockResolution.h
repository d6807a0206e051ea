#pragma once

#include "model/IntervalEntry.h"
#include "model/PlaybackStep.h"
#include "model/RunningStickyValues.h"
#include "model/SequenceSettings.h"

#include <juce_core/juce_core.h>

#include <array>

// Step length in quarter notes that a clock bank gives its steps: the Step division, the LPB beat unit over the
// read count, or the Fit span over the clock positions needed to meet `clockTotalSteps` active reads.
double stepLengthOfClockBank (const ClockBank& bank);

// Straight (0), triplet (1) or swing (2); only Step mode yields 1 or 2.
int rhythmOfClockBank (const ClockBank& bank);

// Gives each step of one build its clock slots, the clock bank that times it and that bank's length, rhythm and
// swing. Holds the running clock bank of the pass and the round-robin counter of the whole build.
class StepClockResolver
{
public:
    // The banks' totals are the build's playable step count; draws come from `random`.
    StepClockResolver (const std::array<ClockBank, SequenceSettings::kClockBankCount>& clockBanks,
                       int noteRoutedClockBank, juce::Random& random);

    // A pass starts: the running clock bank goes back to the note-routed bank.
    void startPass();

    // Resolves the entry's clock slots against the running Sticky values (which take Sticky slots) and picks the
    // step's clock bank and length. The step's clockBank must hold the note-routed bank.
    void resolveSlots (const IntervalEntry& entry, RunningStickyValues& sticky, PlaybackStep& step);

    // For every step: rhythm and swing of its final clock bank, which becomes the running clock bank.
    void finishStep (PlaybackStep& step);

private:
    int resolveSlotCode (int code);
    void useClockBank (int bank, PlaybackStep& step) const;

    const std::array<ClockBank, SequenceSettings::kClockBankCount>& banks;
    std::array<double, SequenceSettings::kClockBankCount> lengths{};
    int noteRoutedBank;
    int runningBank;
    int roundRobinCounter = 0;
    juce::Random& random;
};
