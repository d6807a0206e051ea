// The hidden pattern: the header's app icon offers its quotes while the focused block holds the trigger pattern.

#include "editor/PluginEditor.h"
#include "header/HiddenTriggerPattern.h"
#include "processor/PluginProcessor.h"

bool VelmoAudioProcessorEditor::focusedPatternMatchesHiddenTrigger() const
{
    if (noPatternSelected)
        return false;
    // A host may restore the state on its own thread; the model is read as one piece.
    const juce::ScopedLock model (velmoProcessor.modelLock);
    const auto* block = focusedBlock();
    return block != nullptr && matchesHiddenTriggerPattern (block->state);
}

void VelmoAudioProcessorEditor::updateHiddenEasterEggState()
{
    presetHeader.setAppIconExternalQuoteUnlocked (focusedPatternMatchesHiddenTrigger());
}
