/*
 * Free functions for matrix rows: one overwrites a row's choices in place, the others return a new
 * list or row and leave their input unchanged.
 */
#include "matrix/MatrixRowEdits.h"

#include <algorithm>

namespace matrixedits
{
void writeChoiceList (ModMatrixRow& row, const std::vector<int>& choices)
{
    // Choices past kMaxEventChoices are dropped; slots after the new count end up 0.
    const auto count = std::min ((int) choices.size(), ModMatrixRow::kMaxEventChoices);
    row.eventChoices.fill (0);
    std::copy_n (choices.begin(), count, row.eventChoices.begin());
    row.eventChoiceCount = count;
    row.eventChoiceProbabilities.fill (100);
}

std::vector<int> collectOctShiftChoices (const ModMatrixRow& row)
{
    std::vector<int> choices;
    std::array<bool, 49> seen{};
    const auto count = std::clamp (row.eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
    for (int i = 0; i < count; ++i)
    {
        const auto shift = row.eventChoices[(size_t) i];
        // Adding 24 maps -24..24 to slots 0..48, so the range test must precede the lookup;
        // repeats keep their first position.
        if (shift < -24 || shift > 24 || seen[(size_t) (shift + 24)])
            continue;
        seen[(size_t) (shift + 24)] = true;
        choices.push_back (shift);
    }
    return choices;
}

std::vector<ComboItem> cadenceModeItems (bool offersTrigAndRatchet)
{
    std::vector<ComboItem> items{{1, "Step Qty"}};
    if (offersTrigAndRatchet)
    {
        items.push_back ({2, "Trig"});
        items.push_back ({3, "Ratchet"});
    }
    // Ids stay fixed when 2 and 3 are absent: 4 is Specific in either list.
    items.push_back ({4, "Specific"});
    items.push_back ({5, "Rotation"});
    return items;
}

ModMatrixRow pastedRow (const ModMatrixRow& clipboard, int ownAmountDestinationId)
{
    auto row = clipboard;
    // Only this destination is replaced; other fields stay as copied.
    if (row.destinationId == ownAmountDestinationId)
        row.destinationId = 1;
    return row;
}
} // namespace matrixedits
