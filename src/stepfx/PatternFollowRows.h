#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// How the StepFX rows follow the pattern: Cut keeps the first steps, Fold plays the kept steps in windows of a
// divisor of their number, and the rows show the window that is playing. Pure values; the page writes the
// corrections back into its cue bank.
namespace stepfx
{
// Every divisor of max(n, 1), ascending, 1 first; never empty.
std::vector<int> validFoldValuesForMax (int n);

struct EffectiveStepCount
{
    int kept = 1;      // pattern steps left after the cut
    int cut = 0;       // corrected patternCutStepCount
    int cutSource = 0; // corrected patternCutSourceStepCount

    bool operator== (const EffectiveStepCount&) const = default;
};

// The steps kept of `notes` pattern steps by a cut set against `cutSource` steps. When the pattern length changed
// since the cut was set, the same number of leading steps stays kept.
EffectiveStepCount effectivePatternStepCount (int notes, int cut, int cutSource);

// The window length: the largest divisor of the kept count not above the stored fold, or the kept count when the
// fold is 0 or less.
int foldLengthFor (int kept, int storedFold);

// Index of the window length in the kept count's divisor list (the last index when it is not a divisor).
int foldIndexFor (int kept, int foldLength);

// The labels of the first window, "n. X"; the single label "1" without notes.
juce::StringArray patternFollowLabels (const std::vector<int>& notes, int kept, int foldLength);

// The label of a visible row while `activeStep` plays (-1 none): the rows show the window holding that step,
// numbered by pattern step. Empty when the row shows no pattern step.
juce::String patternFollowLabelForRow (const std::vector<int>& notes, int kept, int foldLength, int activeStep,
                                       int row);
} // namespace stepfx
