/*
 * Numbers and names the rows that follow the pattern, either for the first window or for the
 * window holding the playing step.
 */
#include "stepfx/PatternFollowRows.h"

#include "stepfx/StepFxLabels.h"
#include "stepfx/StepGridModel.h"

#include <algorithm>

namespace stepfx
{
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
    // Rounds down to the start of the playing window: with 8 kept steps, a fold of 4 and step 6
    // playing, the window starts at 4 and row 1 shows step 6, index 5.
    const int index = m - (m % w) + row;
    // A last window that is not full leaves its remaining rows without a label.
    if (index >= h)
        return {};
    return juce::String (index + 1) + ". " + midiNoteLabel (notes[(size_t) index]);
}
} // namespace stepfx
