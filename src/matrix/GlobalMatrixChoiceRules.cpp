/*
 * Holds the arithmetic and row edits behind the choice pop-ups and keeps no state between calls.
 * The persistence functions translate a stored value into a position on the drag scale, move it by
 * whole steps and translate it back. The size functions turn a cell width and a toggle count into
 * a pop-up size and a cell width that fits. For the rows, popupFor picks the kind of grid and
 * valueGridRange its values, and a report then comes back through an apply function that ends in
 * writeChoices, the one place here that fills the choice slots.
 */
#include "matrix/GlobalMatrixChoiceRules.h"
#include "modulation/ModulationRangeRegistry.h"

#include <algorithm>
#include <cmath>

namespace globalmatrixchoices
{
namespace
{
constexpr int kEventBehaviourToggle = 3;
// Sticky takes position 1 of the scale, so each numbered value sits one place higher than itself
// and 16 ends at 17.
constexpr int kLastPersistenceIndex = kMaxPersistence + 1;
constexpr int kMaxGridWidth = 502;
constexpr int kMaxGridHeight = 292;
constexpr int kRowHeight = 22;
constexpr int kScrollBarAllowance = 12;
} // namespace

int clampPersistence (int value)
{
    return value == kSticky ? kSticky : std::clamp (value, kSoft, kMaxPersistence);
}

int persistenceIndexFor (int value)
{
    if (value == kSticky)
        return 1;
    if (value <= kSoft)
        return 0;
    return std::min (value, kMaxPersistence) + 1;
}

int persistenceForIndex (int index)
{
    // Clamping here stops a long drag at Soft or at 16 instead of running off the scale.
    index = std::clamp (index, 0, kLastPersistenceIndex);
    if (index == 0)
        return kSoft;
    if (index == 1)
        return kSticky;
    return index - 1;
}

std::optional<int> persistenceAfterDrag (int startValue, float upPixels)
{
    // std::round rounds halves away from zero, so 3.5 px already counts as a step either way.
    const auto steps = (int) std::round (upPixels / kPixelsPerPersistenceStep);
    if (steps == 0)
        return std::nullopt;
    // From Sticky, 14 px up is two steps: position 1 becomes 3, which reads back as the value 2.
    return persistenceForIndex (persistenceIndexFor (startValue) + steps);
}

juce::String persistenceLabel (int value)
{
    if (value == kSticky)
        return "Sticky";
    if (value <= kSoft)
        return "Soft";
    return juce::String (value);
}

int valueGridColumns (int rangeMin, int rangeMax)
{
    // An inverted range counts as a single value and gets one column.
    const int span = std::max (0, rangeMax - rangeMin);
    if (span < 8)
        return span + 1;
    return span < 32 ? 4 : 8;
}

GridSize idealViewportGridSize (int cellWidth, int columns, int toggleCount)
{
    columns = std::max (1, columns);
    // Rounds up so a partly filled last row still counts: 9 toggles in 4 columns make 3 rows.
    const int rows = (std::max (0, toggleCount) + columns - 1) / columns;
    // Eight columns of 62 px give 496 + 18 = 514; eight of 68 px would be 544, so they are capped
    // at 502 + 18 = 520.
    const int width = columns < 3 ? 180 : std::min (cellWidth * columns, kMaxGridWidth) + 18;
    const int height = rows < 2 ? 70 : std::min (kRowHeight * rows, kMaxGridHeight) + 38;
    return {width, height};
}

int fittedCellWidth (int preferredWidth, int columns, int viewportWidth)
{
    columns = std::max (1, columns);
    // In a viewport of 510 px the room is 498, so eight columns of a preferred 68 px shrink to 62
    // each. The result is at least 1 px, even without room.
    const int room = std::max (0, viewportWidth - kScrollBarAllowance);
    return std::max (1, std::min (preferredWidth, room / columns));
}

void writeChoices (ModMatrixRow& row, const std::vector<int>& values, const std::vector<int>& probabilities)
{
    const auto count = std::min ((int) values.size(), ModMatrixRow::kMaxEventChoices);
    // Resetting all slots first keeps values of a longer earlier list from staying behind the new
    // count.
    row.eventChoices.fill (0);
    row.eventChoiceProbabilities.fill (100);
    row.eventChoiceCount = count;
    for (int i = 0; i < count; ++i)
    {
        row.eventChoices[(size_t) i] = values[(size_t) i];
        if (i < (int) probabilities.size())
            row.eventChoiceProbabilities[(size_t) i] = std::clamp (probabilities[(size_t) i], 0, 100);
    }
}

void applyValueGridReport (ModMatrixRow& row, const std::vector<int>& values, const std::vector<int>& probabilities)
{
    if (row.eventBehaviorId != kEventBehaviourToggle)
    {
        writeChoices (row, values, probabilities);
        return;
    }

    // The selected value has to be read before writeChoices overwrites the list; afterwards the
    // old position could name a different value.
    const int oldCount = std::clamp ((int) row.eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
    const int oldAmount = row.amount;
    std::optional<int> selectedValue;
    // The amount counts from 1, the slots from 0. An amount outside the old list is taken as its
    // nearest end.
    if (oldCount >= 1)
        selectedValue = row.eventChoices[(size_t) std::clamp (oldAmount - 1, 0, oldCount - 1)];

    writeChoices (row, values, probabilities);
    const int newCount = row.eventChoiceCount;
    if (newCount == 0)
    {
        row.amount = 1;
        return;
    }
    // With 3, 5, 8 and amount 2 the selection is 5. If 3 is unchecked, 5 is found first in the new
    // list and the amount becomes 1; if 5 is unchecked, the amount stays 2 and now names 8.
    if (selectedValue)
    {
        const auto first = row.eventChoices.begin();
        const auto found = std::find (first, first + newCount, *selectedValue);
        if (found != first + newCount)
        {
            row.amount = (int) (found - first) + 1;
            return;
        }
    }
    row.amount = std::min (newCount, std::max (oldAmount, 1));
}

void applyOctShiftReport (ModMatrixRow& row, const std::vector<int>& shifts)
{
    std::vector<int> clamped;
    clamped.reserve (shifts.size());
    for (const int shift : shifts)
        clamped.push_back (std::clamp (shift, -24, 24));
    // An empty probability list leaves each slot at the 100 that writeChoices fills in.
    writeChoices (row, clamped, {});
    row.rangeMin = -24;
    row.rangeMax = 24;
}
namespace
{
constexpr int kNoDestination = 1;
constexpr int kOctShift = 15;
constexpr int kOffset = 14;
constexpr int kOffsetOptimized = 20;
constexpr int kAlternateKnob = 19;
constexpr int kTargetOnePattern = 1;

bool between (int value, int low, int high)
{
    return value >= low && value <= high;
}

bool aimsAtOnePattern (const ModMatrixRow& row)
{
    return row.targetTypeId == kTargetOnePattern && row.targetBlockId != 0;
}
} // namespace

bool hasPatternNoteEventSource (const ModMatrixRow& row)
{
    const int detail = row.sourceDetailId;
    return between (row.sourceId, 10000, 19999) &&
           (detail == 1 || between (detail, 1000, 1127) || between (detail, 2000, 2011));
}

Popup popupFor (const ModMatrixRow& row)
{
    const int destination = row.destinationId;
    // Tested before the note source, because an Alternate Knob row opens its steps with or without
    // notes firing it.
    if (destination == kAlternateKnob)
        return Popup::alternateSteps;
    const bool noteEvents = hasPatternNoteEventSource (row);
    if (destination == kOctShift && aimsAtOnePattern (row) && !noteEvents)
        return Popup::octShift;
    // Routes and toggles have no values to pick from.
    if (!noteEvents || destination == kNoDestination || between (destination, 30000, 39999) ||
        between (destination, 50000, 50007) || between (destination, 51000, 51003))
        return Popup::none;
    return Popup::valueGrid;
}

std::pair<int, int> valueGridRange (const ModMatrixRow& row, const std::vector<MatrixPort>& ports)
{
    const int destination = row.destinationId;
    if (destination == kOctShift && hasPatternNoteEventSource (row))
        return {-24, 24};
    // When no port carries the target's id, the loop ends without a result and the destination's
    // general range below applies.
    if ((destination == kOffset || destination == kOffsetOptimized) && aimsAtOnePattern (row))
        for (const auto& port : ports)
            if (port.blockId == row.targetBlockId)
                return {1, std::max (1, port.cycleLength)};
    return getModMatrixRangeSpecForDestination (destination);
}

juce::String valueLabel (int destinationId, int value)
{
    if (destinationId == kOctShift)
        return value > 0 ? "+" + juce::String (value) : juce::String (value);
    return labelForModMatrixRangeValue (destinationId, value, ModMatrixRangeLabelStyle::globalMatrix);
}
} // namespace globalmatrixchoices
