#include "processor/PluginProcessor.h"

// The two modulation refreshes the window asks for: after an edit of the Global Matrix or a learnt controller, and
// for the sequence panel's Step Reset. Both run the coordinator's operations inside a model edit, so the recompiles
// they start let go of the processor lock.

void VelmoAudioProcessor::refreshModulationSelections()
{
    refreshGlobalPatternEventSelections();
    processPatternStepResetDestinations();
    // The rows for no block are built once for both toggle refreshes.
    const auto snapshot = getModSourceSnapshot();
    const auto toggleRows = effectiveToggleRows (snapshot, true, true);
    refreshMidiPoolToggleModulation (toggleRows, snapshot);
    refreshMadrigalToggleModulation (toggleRows, snapshot);
}

void VelmoAudioProcessor::refreshModulatedPlayback()
{
    const ScopedModelEdit edit (*this);
    refreshModulationSelections();
    if (coordinator != nullptr)
        coordinator->refreshModulatedPatterns();
}

void VelmoAudioProcessor::resetPatternStep (int block)
{
    const ScopedModelEdit edit (*this);
    if (coordinator != nullptr && coordinator->resetPatternStep (block) && coordinator->onPatternStepReset)
        coordinator->onPatternStepReset (block);
}
