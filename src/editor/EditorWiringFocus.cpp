// The window's operations on the focused block that the panel handlers share: binding the pages to a block, handing
// the arrangement to the processor, committing the pages and recompiling. Every write to the model goes through a
// model edit, so the compiles it starts let go of the processor lock.

#include "editor/EditorWiring.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "xyloader/XYPatternPresentation.h"

#include <algorithm>

EditorWiring::EditorWiring (VelmoAudioProcessorEditor& owner) : editor (owner) {}

BlockEngine* EditorWiring::blockAt (int index) const
{
    const auto& blocks = editor.velmoProcessor.blocks;
    return index >= 0 && index < (int) blocks.size() ? blocks[(size_t) index].get() : nullptr;
}

BlockEngine* EditorWiring::focusedBlock() const
{
    return blockAt (editor.velmoProcessor.focusedBlockIndex);
}

const PatternState& EditorWiring::focusedPatternState() const
{
    if (const auto* block = focusedBlock())
        return block->state;
    return editor.placeholderPattern;
}

bool EditorWiring::isFocusedBlockVoidPattern() const
{
    const auto* block = focusedBlock();
    return block != nullptr && block->isVoidPattern();
}

SequenceSettings* EditorWiring::focusedVoidSequenceSettings() const
{
    auto* block = focusedBlock();
    return block != nullptr && block->isVoidPattern() ? &block->state.sequenceSettings : nullptr;
}

void EditorWiring::bindPagesToBlock (int index)
{
    auto* block = blockAt (index);
    if (block == nullptr)
        return;
    auto& state = block->state;
    editor.intervalInput.boundPattern = &state.intervalPattern;
    editor.stepEffects.setModel (state.stepFx);
    editor.sequenceControls.setModel (state.sequenceSettings, state.runtimeState);
    editor.sequenceControls.setMidiVelocityEnabled (state.sequenceSettings.midiVelocityEnabled, false);
}

void EditorWiring::focusBlock (int index, bool force)
{
    editor.focusBlock (index, force);
}

void EditorWiring::syncXYLoaderStateToProcessor()
{
    editor.velmoProcessor.synchronizePatternPresentation (XYArrangement::presentationOf (editor.xyLoader.blocks));
}

void EditorWiring::applySettingsToEngine (int index)
{
    editor.velmoProcessor.applyPlaybackSettingsToBlock (index);
}

void EditorWiring::wireNonFocusedEngineCallbacks (int index)
{
    if (blockAt (index) != nullptr)
        editor.wireNonFocusedEngineCallbacks (index);
}

void EditorWiring::rebuildSequenceForBlock (int index)
{
    editor.rebuildSequenceForBlock (index);
}

void EditorWiring::mergeAndPushToEngine (bool keepPosition)
{
    editor.mergeAndPushToEngine (keepPosition);
}

void EditorWiring::captureVisibleStepFxBankSequenceLayer()
{
    editor.captureVisibleStepFxBankSequenceLayer();
}

void EditorWiring::commitFocusedUserComment()
{
    if (focusedBlock() != nullptr)
        editor.velmoProcessor.setBlockUserComment (editor.velmoProcessor.focusedBlockIndex,
                                                   editor.userComments.getCommentText());
}

void EditorWiring::setUserCommentForBlock (int index, const juce::String& text)
{
    editor.velmoProcessor.setBlockUserComment (index, text);
    if (index == editor.velmoProcessor.focusedBlockIndex)
        editor.userComments.setCommentText (text);
}

void EditorWiring::applyRestoredState()
{
    editor.loadPagesFromFocusedBlock();
}

void EditorWiring::enterNoPatternState()
{
    auto& processor = editor.velmoProcessor;
    editor.presetHeader.setPlaybackEngine (nullptr);
    editor.presetHeader.setAppIconExternalQuoteUnlocked (false);
    editor.kbDisplayPiano.allMidiInputNotesOff();
    heldInputNotes.clear();
    refreshPianoOtherPatternOverlays();
    const VelmoAudioProcessor::ScopedModelEdit edit (processor);
    processor.currentPatternName = {};
    processor.currentPatternUuid = {};
}

// The focus, the pushes, the layers and the piano's displays are the window's own (PluginEditorFocus.cpp,
// PluginEditorOverlays.cpp); the handlers reach them through these names.
void EditorWiring::refreshPianoOtherPatternOverlays()
{
    editor.refreshPianoOtherPatternOverlays();
}

void EditorWiring::refreshFocusedPolyphonicPianoDisplayState()
{
    editor.refreshFocusedPolyphonicPianoDisplayState();
}

void EditorWiring::refreshFocusedAuxiliaryPatternDisplays()
{
    editor.refreshFocusedAuxiliaryPatternDisplays();
}
