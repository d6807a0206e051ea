#include "stepfx/PatternFollowRows.h"

#include "stepfx/StepFxLabels.h"
#include "stepfx/StepGridModel.h"

#include <algorithm>

namespace stepfx
{
std::vector<int> validFoldValuesForMax (int n)
{
    const int m = std::max (n, 1);
    std::vector<int> divisors;
    for (int d = 1; d <= m; ++d)
        if (m % d == 0)
            divisors.push_back (d);
    return divisors;
}

EffectiveStepCount effectivePatternStepCount (int n, int c, int s)
{
    n = std::max (n, 0);
    if (c <= 0)
        return {std::max (n, 1), 0, n};
    if (n <= 1)
        return {1, 0, n};
    if (s > 0 && s != n)
    {
        const int kept = std::max (std::min (s - std::min (c, s - 1), n), 1);
        return {kept, n - kept, n};
    }
    if (s <= 0)
    {
        const int cut = c < n - 1 ? c : 0;
        return {n - cut, cut, n};
    }
    const int cut = std::min (c, n - 1);
    return {n - cut, cut, s};
}

int foldLengthFor (int kept, int storedFold)
{
    kept = std::max (kept, 1);
    if (storedFold <= 0)
        return kept;
    const int limit = std::min (storedFold, kept);
    int best = 1;
    for (int d : validFoldValuesForMax (kept))
        if (d <= limit)
            best = d;
    return best;
}

int foldIndexFor (int kept, int foldLength)
{
    const auto divisors = validFoldValuesForMax (kept);
    const auto found = std::find (divisors.begin(), divisors.end(), foldLength);
    return found == divisors.end() ? (int) divisors.size() - 1 : (int) (found - divisors.begin());
}

juce::StringArray patternFollowLabels (const std::vector<int>& notes, int kept, int foldLength)
{
    juce::StringArray labels;
    const int available = std::min ((int) notes.size(), std::max (kept, 0));
    const int rows = std::clamp (foldLength, 1, std::max (1, std::min (available, kMaxRows)));
    for (int j = 0; j < std::min (rows, available); ++j)
        labels.add (juce::String (j + 1) + ". " + midiNoteLabel (notes[(size_t) j]));
    if (labels.isEmpty())
        labels.add ("1");
    return labels;
}

juce::String patternFollowLabelForRow (const std::vector<int>& notes, int kept, int foldLength, int activeStep, int row)
{
    if (row < 0 || notes.empty())
        return {};
    const int h = kept <= 0 ? 1 : std::min ((int) notes.size(), kept);
    const int w = std::max (1, std::min (h, foldLength));
    if (row >= std::min ({w, h, kMaxRows}))
        return {};
    const int m = activeStep < 0 ? 0 : activeStep % h;
    const int index = m - (m % w) + row;
    if (index >= h)
        return {};
    return juce::String (index + 1) + ". " + midiNoteLabel (notes[(size_t) index]);
}
} // namespace stepfx
