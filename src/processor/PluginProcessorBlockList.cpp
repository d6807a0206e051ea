#include "processor/PluginProcessor.h"

#include "processor/InitPattern.h"

// The parts of the block list the processor needs from its first moment: the default block that a new instance
// plays, and writing the Init pattern into a block.

void VelmoAudioProcessor::createDefaultBlock()
{
    const juce::ScopedLock lock (processorLock);

    auto block = std::make_unique<BlockEngine>();
    block->state.noteMin = 21;
    block->state.noteMax = 108;
    blocks.push_back (std::move (block));
    resetBlockToInitPattern ((int) blocks.size() - 1);

    wireMatrixCallbacks();
}

void VelmoAudioProcessor::resetBlockToInitPattern (int index)
{
    const juce::ScopedLock lock (processorLock);
    if (index < 0 || index >= (int) blocks.size() || blocks[(size_t) index] == nullptr)
        return;

    auto& block = *blocks[(size_t) index];
    writeInitPattern (block.state);
    block.resetStepFxBankSequenceLayersFromSequenceSettings();
    block.pushPatternSyncModeToEngines();
    block.pushInternalMidiClockMultiplierToEngines();
}
