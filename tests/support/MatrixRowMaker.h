#pragma once

#include "model/ModMatrixRow.h"

namespace velmo::test
{
// A matrix row from its six everyday fields; everything else keeps the row's defaults.
inline ModMatrixRow makeRow (int source, int detail, int amount, int destination, int low, int high)
{
    ModMatrixRow row;
    row.sourceId = source;
    row.sourceDetailId = detail;
    row.amount = amount;
    row.destinationId = destination;
    row.rangeMin = low;
    row.rangeMax = high;
    return row;
}
} // namespace velmo::test
