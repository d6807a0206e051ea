#pragma once

#include "model/PatternFollowRows.h"

#include <juce_core/juce_core.h>

#include <vector>

// The labels of the StepFX rows that follow the pattern: the rows show the window that is playing (the counts are the
// model's PatternFollow rules).
namespace stepfx
{
using PatternFollow::effectivePatternStepCount;
using PatternFollow::EffectiveStepCount;
using PatternFollow::foldIndexFor;
using PatternFollow::foldLengthFor;
using PatternFollow::validFoldValuesForMax;

// The labels of the first window, "n. X"; the single label "1" without notes.
juce::StringArray patternFollowLabels (const std::vector<int>& notes, int kept, int foldLength);

// The label of a visible row while `activeStep` plays (-1 none): the rows show the window holding that step,
// numbered by pattern step. Empty when the row shows no pattern step.
juce::String patternFollowLabelForRow (const std::vector<int>& notes, int kept, int foldLength, int activeStep,
                                       int row);
} // namespace stepfx
