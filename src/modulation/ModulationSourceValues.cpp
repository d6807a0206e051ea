/*
 * Stores a starting value into the source arrays element by element, since atomics cannot be
 * copied or assigned from one another; the single values start from their initialisers in the
 * class.
 */
#include "modulation/ModulationSourceValues.h"

ModulationSourceValues::ModulationSourceValues()
{
    // std::atomic arrays start indeterminate: every value is stored once.
    for (auto& value : ccSourceValues)
        value.store (0.0f);
    for (auto& value : patternNoteSourceValues)
        value.store (0.0f);
    for (auto& count : patternNoteEventCounts)
        count.store (0);
    for (auto& lanes : patternLaneSourceValues)
        for (auto& value : lanes)
            value.store (0.0f);
    for (auto& value : polyAftertouchValues)
        value.store (0.0f);
}
