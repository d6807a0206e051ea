#include "processor/PresetPatternLive.h"

#include "model/MidiCodes.h"
#include "model/ModelConversions.h"
#include "processor/BlockInputLinks.h"

namespace
{
// A stored link that names no block of the preset would point at whatever block later moves into its index.
int linkWithinPreset (int source, int blockCount)
{
    return source >= 0 && source < blockCount ? source : -1;
}
} // namespace

void makePresetPatternLive (PatternState& pattern, int patternCount)
{
    pattern.runtimeState = PatternRuntimeState{};

    pattern.takeCueBankSequenceLayer();

    const int source = linkWithinPreset (pattern.internalMidiSourceBlock, patternCount);
    const int storedMultiplier = pattern.internalMidiClockMultiplier;
    setPatternInputSourceBlock (pattern, source);
    pattern.stepFx.internalMidiClockMultiplier = normaliseClockMultiplier (storedMultiplier);
    if (source >= 0)
        pattern.stepFx.midiInChannel = MidiCodes::otherPattern;
    for (auto& bank : pattern.stepFx.banks)
        if (bankTakesOwnPatternInput (bank))
            bank.internalMidiSourceBlock = linkWithinPreset (bank.internalMidiSourceBlock, patternCount);
}
