/*
 * A host's single pattern is read over a copy of the first block's pattern, or over an Init
 * pattern when there are no blocks, and is written back only once loading succeeded.
 * restoreHostPatternInto() chains the two other functions on a whole device state.
 */
#include "processor/HostPatternRestore.h"

#include "persistence/PatternSerializer.h"
#include "processor/InitPattern.h"

#include <utility>

PatternState patternUnderHostPattern (const PatternState* firstBlock)
{
    if (firstBlock != nullptr)
        return *firstBlock;
    PatternState init;
    writeInitPattern (init);
    // Must follow writeInitPattern(), which leaves the bank layers untouched while replacing the
    // sequence settings they come from.
    init.resetStepFxBankSequenceLayersFromSequenceSettings();
    return init;
}

bool readHostPatternOver (const juce::ValueTree& patch, PatternState& pattern, juce::String& name, juce::String& uuid)
{
    // The loader writes into this copy, so a failed load cannot leave the caller's pattern half
    // replaced.
    auto loaded = pattern;
    bool layersInitialised = false;
    if (!PatternSerializer::loadPattern (patch, loaded.intervalPattern, loaded.stepFx, loaded.sequenceSettings, &name,
                                         &uuid, nullptr, &loaded.bankSequenceLayers, &layersInitialised))
        return false;

    pattern.intervalPattern = std::move (loaded.intervalPattern);
    pattern.stepFx = std::move (loaded.stepFx);
    pattern.sequenceSettings = std::move (loaded.sequenceSettings);
    pattern.bankSequenceLayers = loaded.bankSequenceLayers;
    pattern.stepFxBankSequenceLayersInitialised = layersInitialised;
    pattern.takeCueBankSequenceLayer();

    pattern.name = name;
    pattern.blockName = name;
    pattern.uuid = uuid;
    return true;
}

bool restoreHostPatternInto (DeviceState& state, const juce::ValueTree& patch)
{
    auto first = patternUnderHostPattern (state.blocks.empty() ? nullptr : &state.blocks.front());
    juce::String name;
    juce::String uuid;
    // Returning here leaves the state as it was: an empty block list stays empty.
    if (!readHostPatternOver (patch, first, name, uuid))
        return false;

    if (state.blocks.empty())
        state.blocks.push_back (std::move (first));
    else
        state.blocks.front() = std::move (first);
    state.name = name;
    state.focusedBlock = 0;
    return true;
}
