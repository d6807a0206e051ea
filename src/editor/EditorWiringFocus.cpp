// What the panel handlers share beyond the window's own operations on the focused block (PluginEditorFocus.cpp,
// PluginEditorPatternActions.cpp, PluginEditorOverlays.cpp), which they call directly: block look-ups and the
// no-pattern state.

#include "editor/EditorWiring.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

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

void EditorWiring::enterNoPatternState()
{
    auto& processor = editor.velmoProcessor;
    editor.presetHeader.setPlaybackEngine (nullptr);
    editor.presetHeader.setAppIconExternalQuoteUnlocked (false);
    editor.kbDisplayPiano.allMidiInputNotesOff();
    heldInputNotes.clear();
    editor.refreshPianoOtherPatternOverlays();
    editor.userComments.showNoPattern();
    const VelmoAudioProcessor::ScopedModelEdit edit (processor);
    processor.currentPatternName = {};
    processor.currentPatternUuid = {};
}
