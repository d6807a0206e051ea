#pragma once

#include <vector>

// How the StepFX rows of a bank follow the pattern: Cut keeps the first steps, Fold plays the kept steps in windows
// of a divisor of their number, and the rows are one window. Pure values, which the StepFX page shows and a compile
// plays alike.
namespace PatternFollow
{
inline constexpr int kMaxRows = 64;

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

// The rows a bank shows of a pattern of `notes` steps: the first window of the kept steps, 1 to kMaxRows.
int shownRowCount (int notes, int cut, int cutSource, int storedFold);
} // namespace PatternFollow
