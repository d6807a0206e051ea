/*
 * Copies the shared atomic source values one after another into a plain struct, so that an
 * evaluation can read a value many times and get the same answer while writers carry on.
 */
#include "modulation/ModulationSourceSnapshot.h"

ModulationSourceSnapshot takeModulationSourceSnapshot (const ModulationSourceValues& values)
{
    // Relaxed order is enough because the values stand alone: no load here is used to conclude
    // that some other value has already been written.
    constexpr auto relaxed = std::memory_order_relaxed;
    ModulationSourceSnapshot snapshot;
    for (size_t controller = 0; controller < snapshot.cc.size(); ++controller)
        snapshot.cc[controller] = values.ccSourceValues[controller].load (relaxed);
    for (size_t pattern = 0; pattern < snapshot.patternNote.size(); ++pattern)
    {
        snapshot.patternNote[pattern] = values.patternNoteSourceValues[pattern].load (relaxed);
        for (size_t lane = 0; lane < snapshot.patternLane[pattern].size(); ++lane)
            snapshot.patternLane[pattern][lane] = values.patternLaneSourceValues[pattern][lane].load (relaxed);
    }
    snapshot.aftertouch = values.aftertouchSourceValue.load (relaxed);
    snapshot.velocity = values.velocitySourceValue.load (relaxed);
    snapshot.sustain = values.sustainSourceValue.load (relaxed);
    snapshot.expression = values.expressionSourceValue.load (relaxed);
    snapshot.modWheel = values.modWheelSourceValue.load (relaxed);
    snapshot.pitchBend = values.pitchBendSourceValue.load (relaxed);
    return snapshot;
}
