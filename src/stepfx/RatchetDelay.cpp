/*
 * Builds the note value menu of a delayed ratchet and turns its result back into the sync value to
 * store, with 0 meaning free time.
 */
#include "stepfx/RatchetDelay.h"

#include "stepfx/StepFxLabels.h"

#include <algorithm>

namespace stepfx
{
juce::String ratchetDelaySyncMenuLabel (int syncValue)
{
    static const char* const names[] = {"Whole note", "Half note", "Quarter note", "Eighth note",
                                        "16th note",  "32nd note", "64th note",    "Double whole note"};
    if (syncValue <= 0)
        return "Free (milliseconds)";
    const int v = std::min (syncValue, 16);
    // Triplets sit eight above their straight value: 13 has base 5 and reads "16th note triplet".
    const int base = v <= 8 ? v : v - 8;
    return syncGlyph (base) + "  " + names[base - 1] + (v >= 9 ? " triplet" : "");
}

MenuSpec ratchetDelaySyncMenu (int currentSyncValue)
{
    const int current = std::clamp (currentSyncValue, 0, 16);
    MenuSpec spec;
    spec.push_back ({MenuItemSpec::item, kRatchetDelayFreeItem, ratchetDelaySyncMenuLabel (0), true, current <= 0});
    spec.push_back ({MenuItemSpec::separator, 0, {}, false, false});
    // Ordered by length, not by number: 7 is the 64th note, and 8, the double whole note, is the
    // longest.
    for (int v : {7, 15, 6, 14, 5, 13, 4, 12, 3, 11, 2, 10, 1, 9, 8, 16})
        spec.push_back (
            {MenuItemSpec::item, kRatchetDelaySyncItemBase + v, ratchetDelaySyncMenuLabel (v), true, current == v});
    return spec;
}

std::optional<int> ratchetDelaySyncForMenuResult (int result)
{
    if (result == kRatchetDelayFreeItem)
        return 0;
    // A dismissed menu returns 0, which matches neither test and so stores nothing.
    if (result > kRatchetDelaySyncItemBase)
        return std::min (result - kRatchetDelaySyncItemBase, 16);
    return std::nullopt;
}
} // namespace stepfx
