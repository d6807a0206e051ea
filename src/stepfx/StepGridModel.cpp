/*
 * Gives each cell of a fixed 64-row grid a range and start value by column, and keeps values
 * written through the setters inside that range. Code that takes a reference from cell() and
 * writes to it directly bypasses those checks. Sticky states are stored column first and cells row
 * first, so row() has to gather a row's states one by one. Ring styles are a second copy of the
 * sticky modes and go stale until applyStickyRingStyles runs.
 */
#include "stepfx/StepGridModel.h"

#include <algorithm>
#include <cmath>

namespace stepfx
{
namespace
{
struct ColumnSpec
{
    int minimum;
    int maximum;
    int start;
};

ColumnSpec specFor (int column)
{
    switch (column)
    {
    case directionColumn:
        return {-12, 12, 1};
    case velocityColumn:
        return {0, 127, 100};
    case restColumn:
        return {0, 2, 0};
    case gateColumn:
        return {10, 100, 100};
    case durationColumn:
        return {0, 13, 0};
    case stackBankColumn:
        return {0, 12, 0};
    case stackGateColumn:
        // The range stays at 0..0 until setRange widens it, so setValue gives 0 before then.
        return {0, 0, 0};
    case ratchetCountColumn:
        return {1, 8, 1};
    case ratchetTypeColumn:
        return {1, 5, 1};
    case alternativeColumn:
        return {1, 1, 1};
    default:
        return {0, 127, 0};
    }
}
} // namespace

bool isStickyColumn (int column)
{
    return column != directionColumn && column != stackGateColumn && column >= 0 && column < kColumnCount;
}

StepGridModel::StepGridModel()
{
    for (int row = 0; row < kMaxRows; ++row)
        for (int column = 0; column < kColumnCount; ++column)
        {
            const auto spec = specFor (column);
            auto& c = cell (column, row);
            c.minimum = spec.minimum;
            c.maximum = spec.maximum;
            c.value = spec.start;
            // Style 2 equals the default sticky mode, so styles and states agree before anything
            // is loaded.
            c.ringStyle = isStickyColumn (column) ? 2 : (column == stackGateColumn ? 2 : 0);
        }
}

void StepGridModel::setValue (int column, int row, double value)
{
    auto& c = cell (column, row);
    // NaN would pass through the clamp unchanged, and casting it to int is undefined.
    if (!std::isfinite (value))
        value = c.minimum;
    // Counting from the minimum rounds halves upwards for negatives too: with minimum -12, -2.5
    // gives floor (9.5 + 0.5) = 10 steps, so -2.
    const double snapped = c.minimum + std::floor (value - c.minimum + 0.5);
    c.value = (int) std::clamp (snapped, (double) c.minimum, (double) std::max (c.minimum, c.maximum));
}

void StepGridModel::setRange (int column, int row, int minimum, int maximum)
{
    auto& c = cell (column, row);
    c.minimum = minimum;
    // A maximum below the minimum collapses the range to one value, which keeps the clamp's bounds
    // in order.
    c.maximum = std::max (minimum, maximum);
    c.value = std::clamp (c.value, c.minimum, c.maximum);
}

void StepGridModel::setPercent (int column, int row, int percent)
{
    cell (column, row).percent = std::clamp (percent, 0, 100);
}

void StepGridModel::setSecondary (int column, int row, int value)
{
    cell (column, row).secondary = std::clamp (value, 0, kMaxRatchetDelayMs);
}

void StepGridModel::resetAllStickyStates()
{
    for (auto& column : stickyStates)
        for (auto& state : column)
            state.mode = 2;
}

void StepGridModel::applyStickyRingStyles()
{
    for (int column = 0; column < kColumnCount; ++column)
        if (isStickyColumn (column))
            for (int row = 0; row < kMaxRows; ++row)
                cell (column, row).ringStyle = std::clamp (sticky (column, row).mode, 0, 2);
}
StepGridModel::Row StepGridModel::row (int index) const
{
    Row shown;
    // An index outside the grid shows the nearest row instead of reading past the arrays.
    const auto r = (std::size_t) std::clamp (index, 0, kMaxRows - 1);
    shown.cells = cells[r];
    for (std::size_t column = 0; column < (std::size_t) kColumnCount; ++column)
        shown.sticky[column] = stickyStates[column][r];
    shown.visibleAlternate = visibleAlternate[r];
    shown.ratchetDelaySync = ratchetDelaySyncValues[r];
    return shown;
}
} // namespace stepfx
