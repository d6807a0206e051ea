/*
 * Moves patterns between the editor's pages, the processor's blocks, an in-memory clipboard and
 * pattern files. The pages hold edits that the model may not have yet, so copying, saving and
 * changing focus first commit them through commitEditorStateToModel. Loading, pasting and
 * resetting follow one course: note the held keys, stop the block, replace its state, bind and
 * reload the pages, compile, then sound the keys again. ScopedModelEdit encloses direct writes to
 * block state, while updatingFromModel and RaisedPageFlags are held while widgets are filled from
 * the model. Work that waits for a dialog remembers its block by id and looks up the index when
 * the answer comes.
 */
#include "controls/FileActionAlerts.h"
#include "controls/WindowAlerts.h"
#include "editor/PatternFileRules.h"
#include "editor/PluginEditor.h"
#include "editor/RaisedPageFlags.h"
#include "model/BankSequenceLayer.h"
#include "persistence/AtomicFileWriter.h"
#include "persistence/FileNameLimit.h"
#include "persistence/FileText.h"
#include "persistence/PatternSerializer.h"
#include "persistence/VelmoPaths.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <utility>

namespace
{
// Brings a bank number into the range of the layer arrays before it is used as an index: -1 gives
// 0, and kBankCount gives kBankCount - 1.
int clampedLayer (int bank)
{
    return std::clamp (bank, 0, StepFxPattern::kBankCount - 1);
}

constexpr const char* kPatternExtension = ".vlm";

// The order of the tests matters: a negative index must be turned away before the cast to size_t
// makes a huge number of it, and the slot is read last because it may hold a null pointer.
bool validBlock (const VelmoAudioProcessor& processor, int index)
{
    return index >= 0 && index < (int) processor.blocks.size() && processor.blocks[(size_t) index] != nullptr;
}
} // namespace

//======================================================================================================================
// Shared steps

void VelmoAudioProcessorEditor::wireFileActions()
{
    launchFileChooser = makeNativeFileChooserLauncher (fileChooser);

    stepEffects.onLoadPatternRequested = [this] { loadPatternFromFile(); };
    stepEffects.onSavePatternRequested = [this] { savePatternToFile(); };
    stepEffects.onPatternFileChosen = [this] (const juce::File& file) { return loadPatternFromFile (file); };

    // A pattern's name proposes its file's name when it is saved: a name that makes none is refused where it is typed.
    xyLoader.takesPatternName = [] (const juce::String& name)
    {
        // The folder is asked for at each check because the longest name allowed depends on it.
        // Saving uses the same extension and limit, so a name accepted here is measured as it will
        // be then.
        const auto folder = VelmoPaths::getPatternsDirectory();
        return PatternFileRules::fileBaseNameFor (name, kPatternExtension, FileNameLimit::longestIn (folder))
            .isNotEmpty();
    };
    xyLoader.onCopyBlock = [this] (int index) { copyBlockToClipboard (index); };
    xyLoader.onPasteBlock = [this] (int index) { pasteClipboardToBlock (index); };
    xyLoader.onResetBlock = [this] (int index) { resetBlockFromXYMenu (index); };
    // The handler already installed is moved into the new one and runs first, so both see the
    // change. Calling wireFileActions twice would wrap this handler in itself and run
    // setBlockActiveFromXYMenu twice for one click.
    xyLoader.onBlockActiveChanged =
        [this, previous = std::move (xyLoader.onBlockActiveChanged)] (int index, bool active)
    {
        if (previous)
            previous (index, active);
        setBlockActiveFromXYMenu (index, active);
    };

    presetHeader.onSavePreset = [this] { savePresetToFile(); };
    presetHeader.onLoadPreset = [this] { loadPresetFromFile(); };
    presetHeader.onInitializePreset = [this] { initialisePreset(); };
    presetHeader.onPresetSelected = [this] (const juce::File& file) { return loadPresetFile (file); };
    // The knob reaches the processor only once the user turned it: setting it to a preset's tempo (clipped to the
    // knob's range) must not change the preset's own.
    presetHeader.onTempoChanged = [this, passOn = std::move (presetHeader.onTempoChanged)]
    {
        // The comparison uses whole numbers: with 120 noted at the preset's apply, a knob at 120.4
        // still counts as unturned, while 121 sets the flag. Once set, the flag stays, so turning
        // back to 120 is passed on as well.
        if (!updatingFromModel && (int) presetHeader.tempoKnob.getValue() != tempoKnobValueAtPresetApply)
            tempoKnobTurnedSincePresetApply = true;
        if (tempoKnobTurnedSincePresetApply && passOn)
            passOn();
    };

    // The processor holds these two with a bare this, so they must not be called once the editor
    // is gone.
    velmoProcessor.onCommitEditorState = [this] { commitEditorStateToModel(); };
    velmoProcessor.onStateRestored = [this] { markStateRestored(); };
}

// Points the three pages at the block's own state. The callers here hold a RaisedPageFlags around
// it and load the widgets afterwards, since until then the interval page can still show the
// previous block's values.
void VelmoAudioProcessorEditor::bindPagesToBlock (int blockIndex)
{
    if (!validBlock (velmoProcessor, blockIndex))
        return;
    auto& block = velmoProcessor.blocks[(size_t) blockIndex]->state;
    setBoundBlockId (block.blockId);
    // The page keeps a raw pointer into the block's state. writeFocusedIntervalPageIntoModel
    // compares it with the focused block's pattern to tell whose values the page holds, so it must
    // be set again whenever the page changes blocks.
    intervalInput.boundPattern = &block.intervalPattern;
    // The sequence panel first: the StepFX title reads it while it binds.
    sequenceControls.setModel (block.sequenceSettings, block.runtimeState);
    sequenceControls.setMidiVelocityEnabled (block.sequenceSettings.midiVelocityEnabled, false);
    stepEffects.setModel (block.stepFx);
}

// Makes a block the focused one in the processor, the XY Loader and the pages, keeping the pattern
// it has in the model and not reading its file again.
void VelmoAudioProcessorEditor::focusBlockForFileAction (int blockIndex)
{
    if (!validBlock (velmoProcessor, blockIndex))
        return;
    // The same index still goes through when no pattern is selected, because the pages then have
    // to be bound and filled.
    if (blockIndex == velmoProcessor.focusedBlockIndex && !noPatternSelected)
        return;

    // Must run while focusedBlockIndex still names the old block. After the switch the interval
    // page would count as bound elsewhere and be skipped, and its uncommitted edits would be lost
    // when it is bound anew.
    commitEditorStateToModel();
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        const auto& block = velmoProcessor.blocks[(size_t) blockIndex]->state;
        velmoProcessor.focusedBlockIndex = blockIndex;
        velmoProcessor.currentPatternName = block.name;
        velmoProcessor.currentPatternUuid = block.uuid;
    }

    // The selection is ours: the XY Loader must not answer it with a load of the block's file.
    const auto onSelection = std::exchange (xyLoader.onSelectedPatternChanged, nullptr);
    xyLoader.selectBlock (blockIndex);
    xyLoader.onSelectedPatternChanged = onSelection;

    // Cleared after the commit above, which writes nothing while no pattern is selected; cleared
    // earlier, it would let pages without a pattern write into the focused block.
    noPatternSelected = false;
    {
        const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
        bindPagesToBlock (blockIndex);
    }
    applyFocusedBlockSequenceLayer();
    visibleStepFxBankSequenceLayer = clampedLayer (velmoProcessor.blocks[(size_t) blockIndex]->state.stepFx.cueBank);
    loadPagesFromFocusedBlock();
    presetHeader.setPlaybackEngine (velmoProcessor.blocks[(size_t) blockIndex]->engine.get());
    stepEffects.setSelectedPatternInfo (xyLoader.getSelectedPatternName(), xyLoader.getSelectedRangeText());
}

// Marks the block changed, applies the playback settings and rebuilds, all within one model edit.
// keepPosition is true for applyRestoredState and false after a reset or paste.
void VelmoAudioProcessorEditor::compileBlock (int blockIndex, bool keepPosition)
{
    if (!validBlock (velmoProcessor, blockIndex))
        return;
    const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
    velmoProcessor.blocks[(size_t) blockIndex]->markChanged();
    velmoProcessor.applyPlaybackSettingsToBlock (blockIndex);
    velmoProcessor.rebuildPattern (blockIndex, keepPosition);
}

void VelmoAudioProcessorEditor::writeFocusedIntervalPageIntoModel()
{
    // A page still bound to another block's pattern has nothing of the focused block to give.
    if (!hasFocusedBlock() ||
        intervalInput.boundPattern !=
            &velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex]->state.intervalPattern)
        return;
    // The velocity switch belongs to the sequence panel, so it is copied into the pattern here, as
    // false when the panel has no settings bound. The pattern is built before the edit opens,
    // which leaves just the move inside it.
    auto pattern = intervalInput.buildCurrentIntervalPattern();
    pattern.midiVelocityEnabled =
        sequenceControls.settings != nullptr ? sequenceControls.settings->midiVelocityEnabled : false;
    const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
    velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex]->state.intervalPattern = std::move (pattern);
}

// Writes what the pages show into the focused block and does nothing when no pattern is selected.
// Call it before reading a block's state for a copy or a save, and before the focus moves.
void VelmoAudioProcessorEditor::commitEditorStateToModel()
{
    if (noPatternSelected || !hasFocusedBlock())
        return;
    writeFocusedIntervalPageIntoModel();
    stepEffects.commitCurrentStateToModel();
    // Comes before the layer is written below, which copies sequenceSettings: the other way round,
    // the cue bank's layer would receive the settings from before the latest edits.
    sequenceControls.commitCurrentSettingsToModel();
    {
        // The panel shows the cue bank's layer: what it holds belongs there.
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        auto& block = *velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex];
        // Layers not yet set up are filled from the sequence settings first, so the cue bank's
        // layer is not the one layer with settings in it.
        if (!block.state.stepFxBankSequenceLayersInitialised)
            block.resetStepFxBankSequenceLayersFromSequenceSettings();
        block.state.bankSequenceLayers[(size_t) clampedLayer (block.state.stepFx.cueBank)] =
            block.state.sequenceSettings;
    }
    commitFocusedUserComment();
}

// Records the file in the block as a full path and shows it in the XY Loader when that block is
// selected. An empty File detaches the block, which is stored as an empty string.
void VelmoAudioProcessorEditor::attachPatternFile (int blockIndex, const juce::File& file)
{
    if (!validBlock (velmoProcessor, blockIndex))
        return;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        velmoProcessor.blocks[(size_t) blockIndex]->state.patchFile =
            file == juce::File() ? juce::String() : file.getFullPathName();
    }
    if (xyLoader.selectedBlockIndex == blockIndex)
    {
        if (file == juce::File())
            xyLoader.clearSelectedBlockPatternFileWithoutNotify();
        else
            xyLoader.setSelectedBlockPatternFile (file, false);
    }
}

//======================================================================================================================
// Installing and showing a pattern

bool VelmoAudioProcessorEditor::installPatternTreeIntoBlock (const juce::ValueTree& tree, const juce::File& file,
                                                             int blockIndex)
{
    // Both ways of returning false come before playback is stopped or the block is touched, so a
    // caller may report the failure and carry on with the old pattern.
    if (!validBlock (velmoProcessor, blockIndex))
        return false;

    // Read into fresh objects: a tree that does not read leaves the block as it was.
    auto loaded = std::make_unique<PatternState>();
    juce::String name, uuid, comment;
    bool layersInitialised = false;
    if (!PatternSerializer::loadPattern (tree, loaded->intervalPattern, loaded->stepFx, loaded->sequenceSettings, &name,
                                         &uuid, &comment, &loaded->bankSequenceLayers, &layersInitialised))
        return false;

    // A tree without a version property counts as version 0 when the name is chosen between the
    // one stored and the file's. With no file given, the stored name stands.
    if (file != juce::File())
        name = PatternFileRules::loadedPatternName (name, (int) tree.getProperty (PatternSerializer::ID::version, 0),
                                                    file.getFileNameWithoutExtension());

    // A pattern stored without layers gives each bank its one set of sequence settings.
    if (!layersInitialised)
        loaded->bankSequenceLayers.fill (loaded->sequenceSettings);
    // The settings take on the cue bank's layer at once because the panel shows them as that
    // layer, and commitEditorStateToModel later writes them back to the same place.
    const int layer = clampedLayer (loaded->stepFx.cueBank);
    overlayBankSequenceLayer (loaded->sequenceSettings, loaded->bankSequenceLayers[(size_t) layer]);

    // The held keys the block sounds play its new pattern once it is in place.
    const auto heldKeys = velmoProcessor.heldKeysSoundingOn (blockIndex);
    velmoProcessor.stopPatternPlayback (blockIndex);

    const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
    auto wasUpdating = std::exchange (updatingFromModel, true);
    std::uint64_t blockId = 0;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        auto& block = *velmoProcessor.blocks[(size_t) blockIndex];
        // Swapping hands the old pattern to loaded, which outlives the edit scope, so the old data
        // is destroyed after the edit has ended.
        std::swap (block.state.intervalPattern, loaded->intervalPattern);
        std::swap (block.state.stepFx, loaded->stepFx);
        std::swap (block.state.sequenceSettings, loaded->sequenceSettings);
        std::swap (block.state.bankSequenceLayers, loaded->bankSequenceLayers);
        block.state.stepFxBankSequenceLayersInitialised = true;
        // Fresh runtime state keeps the old pattern's playback progress from carrying over into
        // the new one.
        block.state.runtimeState = PatternRuntimeState{};
        block.markChanged();
        blockId = block.state.blockId;
    }
    // A member stays under its madrigal's rules; the routing the file brings is kept for when it leaves.
    keepMemberToItsMadrigal (blockIndex);
    visibleStepFxBankSequenceLayer = layer;
    velmoProcessor.setBlockPatternIdentity (blockIndex, name, uuid);
    bindPagesToBlock (blockIndex);

    velmoProcessor.setBlockUserComment (blockIndex, comment);
    if (blockIndex == velmoProcessor.focusedBlockIndex)
        userComments.setCommentText (comment);

    if (xyLoader.selectedBlockIndex == blockIndex)
        xyLoader.setSelectedBlockPatternName (name, false);
    attachPatternFile (blockIndex, file);

    stepEffects.refreshPatternList();
    stepEffects.selectPatternByFile (file);
    stepEffects.setSelectedPatternInfo (name, xyLoader.getSelectedRangeText());
    // Marks the block's model as already holding its file, so that selecting it later does not
    // load the file again. Reset and paste take the mark away because they detach the file.
    wiring.loadedPatternBlockIds.insert (blockId);

    // Puts back the value found on entry, not plain false, so a caller that was already updating
    // from the model stays in that state.
    updatingFromModel = std::exchange (wasUpdating, false);
    applyRestoredState();
    velmoProcessor.soundHeldKeysAgainOn (heldKeys);
    return true;
}

// Brings the pages, the engine's clock bank and the compiled pattern into line with the focused
// block's state. Install and paste both end with it; the block is compiled with its position kept.
void VelmoAudioProcessorEditor::applyRestoredState()
{
    if (noPatternSelected || !hasFocusedBlock())
        return;

    loadPagesFromFocusedBlock();
    {
        const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
        const auto wasUpdating = std::exchange (updatingFromModel, true);
        intervalInput.rebuildSequence();
        sequenceControls.pushActiveClockBankToEngine();
        updatingFromModel = wasUpdating;
    }
    if (velmoProcessor.currentPatternName.isNotEmpty())
        stepEffects.setSelectedPatternInfo (velmoProcessor.currentPatternName, xyLoader.getSelectedRangeText());
    compileBlock (velmoProcessor.focusedBlockIndex, true);
    updateHiddenEasterEggState();
}

// Works on the focused block alone, so resetBlockFromXYMenu moves the focus before calling it.
void VelmoAudioProcessorEditor::resetFocusedBlockToDefault()
{
    if (!hasFocusedBlock())
        return;
    const int focused = velmoProcessor.focusedBlockIndex;
    const auto heldKeys = velmoProcessor.heldKeysSoundingOn (focused);
    velmoProcessor.stopPatternPlayback (focused);
    {
        const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
        velmoProcessor.resetBlockToInitPattern (focused);
        // A member stays under its madrigal's rules; the Init pattern's routing is kept for when it leaves.
        keepMemberToItsMadrigal (focused);

        const auto wasUpdating = std::exchange (updatingFromModel, true);
        // Binding comes before the widgets are loaded, since they take their values from the bound
        // state.
        bindPagesToBlock (focused);
        visibleStepFxBankSequenceLayer = clampedLayer (velmoProcessor.blocks[(size_t) focused]->state.stepFx.cueBank);
        velmoProcessor.setBlockUserComment (focused, {});
        userComments.clearCommentText();
        intervalInput.loadModelIntoWidgets();
        stepEffects.reloadFromModel (true);
        sequenceControls.resetToInitDefaults();
        {
            // Follows resetToInitDefaults because the layers are filled from the sequence
            // settings; done earlier, they could take settings that are about to change.
            const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
            velmoProcessor.blocks[(size_t) focused]->resetStepFxBankSequenceLayersFromSequenceSettings();
        }
        sequenceControls.pushActiveClockBankToEngine();
        intervalInput.rebuildSequence();
        updatingFromModel = wasUpdating;
    }
    compileBlock (focused, false);
    velmoProcessor.soundHeldKeysAgainOn (heldKeys);

    attachPatternFile (focused, {});
    if (xyLoader.selectedBlockIndex == focused)
        xyLoader.setSelectedBlockPatternName ("Init", false);
    // The block no longer stands for a file, so its mark goes along with the path cleared above.
    // Its identity is then Init with an empty uuid, and savePatternToFile draws a uuid when it
    // finds none.
    wiring.loadedPatternBlockIds.erase (velmoProcessor.blocks[(size_t) focused]->state.blockId);
    velmoProcessor.setBlockPatternIdentity (focused, "Init", {});
    stepEffects.setSelectedPatternInfo ("Init", xyLoader.getSelectedRangeText());
    updateHiddenEasterEggState();
}

//======================================================================================================================
// The clipboard and the XY Loader's block menu

void VelmoAudioProcessorEditor::copyBlockToClipboard (int blockIndex)
{
    if (!validBlock (velmoProcessor, blockIndex))
        return;
    // Focusing first binds the pages to this block and makes currentPatternName its name, which
    // the copy below uses.
    focusBlockForFileAction (blockIndex);
    if (velmoProcessor.focusedBlockIndex != blockIndex)
        return;

    // Needed even after focusing, because focusBlockForFileAction returns without a commit when
    // the block already has the focus.
    commitEditorStateToModel();

    const auto& block = velmoProcessor.blocks[(size_t) blockIndex]->state;
    visibleStepFxBankSequenceLayer = clampedLayer (block.stepFx.cueBank);
    copiedPattern.intervalPattern = block.intervalPattern;
    copiedPattern.stepFx = block.stepFx;
    // Input sources are kept as ids beside the StepFX state, and paste uses them to link the
    // target block's inputs again.
    copiedPattern.inputSources = velmoProcessor.inputSourceIdsOf (blockIndex);
    copiedPattern.sequenceSettings = block.sequenceSettings;
    copiedPattern.bankSequenceLayers = block.bankSequenceLayers;
    copiedPattern.visibleLayer = visibleStepFxBankSequenceLayer;
    // A block without a name is called by its place counted from one: index 0 becomes "Pattern 1",
    // which a paste then turns into "Copy of Pattern 1".
    copiedPattern.name = velmoProcessor.currentPatternName.isNotEmpty() ? velmoProcessor.currentPatternName
                                                                        : "Pattern " + juce::String (blockIndex + 1);
    copiedPattern.comment = getUserCommentForBlock (blockIndex);
    copiedPattern.hasPattern = true;
}

void VelmoAudioProcessorEditor::pasteClipboardToBlock (int blockIndex)
{
    if (!copiedPattern.hasPattern)
    {
        FileActionAlerts::inform ("Paste Pattern",
                                  "Copy a pattern first, then right-click another pattern and choose Paste Pattern.");
        return;
    }
    if (!validBlock (velmoProcessor, blockIndex))
        return;

    const auto heldKeys = velmoProcessor.heldKeysSoundingOn (blockIndex);
    velmoProcessor.stopPatternPlayback (blockIndex);
    // Focusing also commits the pages to the block they were showing, so it has to come before the
    // target's state is overwritten and the pages are bound to it.
    focusBlockForFileAction (blockIndex);
    {
        const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
        const int layer = clampedLayer (copiedPattern.visibleLayer);
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
            auto& block = *velmoProcessor.blocks[(size_t) blockIndex];
            block.state.intervalPattern = copiedPattern.intervalPattern;
            block.state.stepFx = copiedPattern.stepFx;
            block.state.sequenceSettings = copiedPattern.sequenceSettings;
            block.state.bankSequenceLayers = copiedPattern.bankSequenceLayers;
            block.state.stepFxBankSequenceLayersInitialised = true;
            if (blockIndex == velmoProcessor.focusedBlockIndex)
                block.applyStepFxBankSequenceLayerToSequenceSettings (layer);
            block.markChanged();
        }
        // Runs once the pasted StepFX state is in place, as the links belong to that state and
        // would otherwise be overwritten by it.
        velmoProcessor.linkInputsToSourcesById (blockIndex, copiedPattern.inputSources);
        // A member stays under its madrigal's rules; the routing the pattern brings is kept for when it leaves.
        keepMemberToItsMadrigal (blockIndex);
        velmoProcessor.setBlockUserComment (blockIndex, copiedPattern.comment);
        userComments.setCommentText (copiedPattern.comment);
        visibleStepFxBankSequenceLayer = layer;
        bindPagesToBlock (blockIndex);

        // The empty uuid makes the paste a pattern of its own, which does not share the identity
        // of the one copied. Detaching the file next keeps the target from pointing at the file of
        // the pattern it lost.
        velmoProcessor.setBlockPatternIdentity (
            blockIndex, copiedPattern.name.isNotEmpty() ? "Copy of " + copiedPattern.name : "Pasted Pattern", {});
        attachPatternFile (blockIndex, {});
        if (xyLoader.selectedBlockIndex == blockIndex)
            xyLoader.setSelectedBlockPatternName (velmoProcessor.currentPatternName, false);
        wiring.loadedPatternBlockIds.erase (velmoProcessor.blocks[(size_t) blockIndex]->state.blockId);
        applyRestoredState();
    }
    // applyRestoredState has compiled the block with its position kept; this second compile drops
    // the position, and the held keys sound after it.
    compileBlock (blockIndex, false);
    velmoProcessor.soundHeldKeysAgainOn (heldKeys);
}

void VelmoAudioProcessorEditor::resetBlockFromXYMenu (int blockIndex)
{
    if (!validBlock (velmoProcessor, blockIndex))
        return;
    // The list may change while the question is open: the answer goes to the block asked about, wherever it is.
    const auto blockId = velmoProcessor.blocks[(size_t) blockIndex]->state.blockId;
    WindowAlerts::showAsync (
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::WarningIcon)
            .withTitle ("Reset Pattern")
            .withMessage ("Reset this pattern to Init? This cannot be undone.")
            .withButton ("Reset")
            .withButton ("Cancel")
            .withAssociatedComponent (this),
        [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this), blockId] (int result)
        {
            // Any result but 1, the Reset button, leaves the block alone. The safe pointer is null
            // when the editor was closed while the question was open.
            if (result != 1 || safeThis == nullptr)
                return;
            const int index = safeThis->velmoProcessor.blockIndexForId (blockId);
            // Turns away the index of a block that was removed in the meantime.
            if (!validBlock (safeThis->velmoProcessor, index))
                return;
            safeThis->focusBlockForFileAction (index);
            safeThis->resetFocusedBlockToDefault();
        });
}

void VelmoAudioProcessorEditor::setBlockActiveFromXYMenu (int blockIndex, bool active)
{
    if (!validBlock (velmoProcessor, blockIndex))
        return;
    // Switching a block off stops it at once; switching it on starts nothing here. The round robin
    // counters are cleared in both cases.
    if (!active)
        velmoProcessor.stopPatternPlayback (blockIndex);
    velmoProcessor.clearPlaybackRoundRobinCounters();
}

//======================================================================================================================
// Pattern files

void VelmoAudioProcessorEditor::savePatternToFile()
{
    commitEditorStateToModel();
    if (!hasFocusedBlock() || noPatternSelected)
        return;

    const int focused = velmoProcessor.focusedBlockIndex;
    // A pattern gets its uuid at its first save and keeps it for later ones. It is stored in the
    // block before the chooser opens, so it stays even if the chooser is cancelled.
    if (velmoProcessor.currentPatternUuid.isEmpty())
        velmoProcessor.currentPatternUuid = juce::Uuid().toString();
    velmoProcessor.setBlockPatternIdentity (focused, velmoProcessor.currentPatternName,
                                            velmoProcessor.currentPatternUuid);

    const auto& block = velmoProcessor.blocks[(size_t) focused]->state;
    // The tree is built before the chooser opens, so the file receives the pattern as it was when
    // the save was asked for, without edits made while choosing.
    const auto tree = PatternSerializer::savePattern (
        velmoProcessor.currentPatternName, velmoProcessor.currentPatternUuid, block.intervalPattern, block.stepFx,
        block.sequenceSettings, getUserCommentForBlock (focused), &block.bankSequenceLayers,
        block.stepFxBankSequenceLayersInitialised);

    // The pattern's name (renamed in the XY Loader, or read from a file) proposes the file's name, never a path.
    const auto folder = VelmoPaths::getPatternsDirectory();
    choosePatternFileToSave (unwrittenSaves.begin(), tree, block.blockId,
                             PatternFileRules::proposedFileFor (velmoProcessor.currentPatternName, folder,
                                                                kPatternExtension, FileNameLimit::longestIn (folder)));
}

// Opens the chooser for one save and is called again from writeChosenPatternFile when the name is
// refused. The save token goes through all the steps, and each answer checks that it still stands.
void VelmoAudioProcessorEditor::choosePatternFileToSave (UnwrittenSaves::Save save, const juce::ValueTree& tree,
                                                         std::uint64_t blockId, const juce::File& proposed)
{
    // The block is remembered by id: the window stays usable while the chooser is open, and the focus may move.
    openFileChooser ({"Save Pattern", proposed, "*.vlm", true},
                     [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this), tree, blockId,
                      save] (const juce::File& chosen)
                     {
                         // A cancelled chooser gives an empty File, which ends here with nothing
                         // written.
                         if (safeThis != nullptr && chosen != juce::File() && safeThis->unwrittenSaves.stands (save))
                             safeThis->writeChosenPatternFile (save, tree, chosen, blockId);
                     });
}

void VelmoAudioProcessorEditor::writeChosenPatternFile (UnwrittenSaves::Save save, const juce::ValueTree& tree,
                                                        const juce::File& chosen, std::uint64_t blockId)
{
    const auto folder = VelmoPaths::getPatternsDirectory();
    const auto target =
        PatternFileRules::fileToWrite (chosen, folder, kPatternExtension, FileNameLimit::longestIn (folder));
    if (target == juce::File())
    {
        // The chooser opens again with the refused name placed in the Patterns folder: a choice of
        // "x.vlm" in some other folder is proposed as "x.vlm" in this one.
        refuseNameOfSave (save, "Pattern",
                          [this, save, tree, blockId, again = folder.getChildFile (chosen.getFileName())]
                          { choosePatternFileToSave (save, tree, blockId, again); });
        return;
    }
    // The checks are repeated inside because this may run much later, after the replace question,
    // when the editor may be gone or the save no longer stand.
    auto write =
        [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this), tree, target, blockId, save]
    {
        if (safeThis != nullptr && safeThis->unwrittenSaves.stands (save))
            safeThis->writePatternFile (tree, target, blockId);
    };
    // The chooser only asked about the file it showed; another file of that name is not replaced unasked.
    if (target != chosen && target.existsAsFile())
        unwrittenSaves.closeWhenEnded (
            FileActionAlerts::confirmReplace ("Pattern", "Patterns", target, std::move (write)));
    else
        write();
}

void VelmoAudioProcessorEditor::writePatternFile (const juce::ValueTree& tree, const juce::File& target,
                                                  std::uint64_t blockId)
{
    // The file's name becomes the pattern's name: saving to "Lead.vlm" stores "Lead", whatever the
    // block was called before.
    const auto name = target.getFileNameWithoutExtension();
    // ValueTree objects share their data, so the name is set on a deep copy; setting it on a plain
    // copy would also rename the tree the caller holds.
    auto named = tree.createCopy();
    named.setProperty (PatternSerializer::ID::name, name, nullptr);

    target.getParentDirectory().createDirectory();
    // A failed write returns before the block's name, file or loaded mark is changed, so the block
    // still refers to whatever it had.
    if (!AtomicFileWriter::writeText (target, PatternSerializer::patternToXml (named)))
    {
        FileActionAlerts::warn ("Save Failed", "Could not write pattern file:\n" + target.getFullPathName());
        return;
    }

    // Runs after each successful write, even when the focus has moved and the steps below are
    // skipped.
    stepEffects.refreshPatternList();

    // Only the block that was saved takes the file's name and the file; another block would later load that file
    // over its own pattern.
    const int index = velmoProcessor.blockIndexForId (blockId);
    if (index < 0 || index != velmoProcessor.focusedBlockIndex || noPatternSelected)
        return;

    velmoProcessor.setBlockPatternIdentity (index, name, velmoProcessor.blocks[(size_t) index]->state.uuid);
    if (xyLoader.selectedBlockIndex == index)
        xyLoader.setSelectedBlockPatternName (name, false);
    stepEffects.selectPatternByFile (target);
    stepEffects.setSelectedPatternInfo (name, xyLoader.getSelectedRangeText());
    attachPatternFile (index, target);
    // The model and the file now agree: selecting the block again must not read the file over later edits.
    wiring.loadedPatternBlockIds.insert (blockId);
}

void VelmoAudioProcessorEditor::loadPatternFromFile()
{
    openFileChooser (
        {"Load Pattern", VelmoPaths::getPatternsDirectory(), "*.vlm", false},
        [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this)] (const juce::File& chosen)
        {
            // The pattern goes into the block that has the focus when the file is chosen, not the
            // one focused when the chooser opened; a save, in contrast, stays with its block.
            if (safeThis != nullptr && chosen != juce::File())
                safeThis->loadPatternFromFile (chosen);
        });
}

bool VelmoAudioProcessorEditor::loadPatternFromFile (const juce::File& file)
{
    // A missing file returns false without an alert, so a caller that needs to tell the user must
    // act on the result.
    if (file == juce::File() || !file.existsAsFile())
        return false;
    if (!PatternFileRules::isInsideFolder (file, VelmoPaths::getPatternsDirectory()))
    {
        FileActionAlerts::warn ("Load Failed", "Pattern files must be loaded from the configured Patterns folder.");
        return false;
    }

    juce::String text;
    // A file that cannot be read becomes an invalid tree and takes the same path as a parsed one,
    // so one check and one warning serve both cases.
    const auto tree = FileText::read (file, text) ? PatternSerializer::patternFromXml (text) : juce::ValueTree();
    if (!hasFocusedBlock() || noPatternSelected)
        return false;
    // The install leaves the block unchanged when it refuses the tree, so the warning below is all
    // that is left to do.
    if (installPatternTreeIntoBlock (tree, file, velmoProcessor.focusedBlockIndex))
        return true;
    FileActionAlerts::warn ("Load Failed", "The selected file does not appear to be a valid Velmo pattern (.vlm).");
    return false;
}
