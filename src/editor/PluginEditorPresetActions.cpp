#include "controls/FileActionAlerts.h"
#include "controls/WindowAlerts.h"
#include "editor/PatternFileRules.h"
#include "editor/PluginEditor.h"
#include "editor/RaisedPageFlags.h"
#include "model/DeviceState.h"
#include "persistence/FileNameLimit.h"
#include "persistence/PresetSerializer.h"
#include "persistence/VelmoPaths.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr const char* kNoPatternTitle = "No Pattern - MIDI Through";
constexpr const char* kPresetExtension = ".vlmp";
} // namespace

//======================================================================================================================
// Saving a preset

void VelmoAudioProcessorEditor::savePresetToFile()
{
    if (velmoProcessor.onCommitEditorState)
        velmoProcessor.onCommitEditorState();

    const auto save = unwrittenSaves.begin();
    juce::String name;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        if (velmoProcessor.presetUuid.isEmpty())
            velmoProcessor.presetUuid = juce::Uuid().toString();
        name = velmoProcessor.presetName;
    }
    if (name.isNotEmpty() && name != "Init")
    {
        chooseFileForPresetSave (save, presetFileProposedFor (name));
        return;
    }
    askForPresetName (save, name.isNotEmpty() ? name : "My Preset");
}

juce::File VelmoAudioProcessorEditor::presetFileProposedFor (const juce::String& name)
{
    // A name read from a preset file or a host's state is made a file name as a typed one is.
    const auto folder = VelmoPaths::getPresetsDirectory();
    return PatternFileRules::proposedFileFor (name, folder, kPresetExtension, FileNameLimit::longestIn (folder));
}

void VelmoAudioProcessorEditor::askForPresetName (UnwrittenSaves::Save save, const juce::String& text)
{
    // The typed name only proposes the file: the preset takes a name once a file is written under it.
    auto* box = WindowAlerts::askForText (
        {"Save Preset", "Enter a name for this preset:", "Preset name:", text}, this,
        [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this), save] (int result,
                                                                                           juce::String typed)
        {
            if (result != 1 || safeThis == nullptr || !safeThis->unwrittenSaves.stands (save))
                return;
            // The name becomes the file's name in the Presets folder: never a folder, a path or a hidden file.
            const auto folder = VelmoPaths::getPresetsDirectory();
            if (PatternFileRules::fileBaseNameFor (typed, kPresetExtension, FileNameLimit::longestIn (folder))
                    .isEmpty())
            {
                safeThis->refuseNameOfSave (save, "Preset",
                                            [safeThis, save, typed] { safeThis->askForPresetName (save, typed); });
                return;
            }
            safeThis->chooseFileForPresetSave (save, safeThis->presetFileProposedFor (typed));
        });
    unwrittenSaves.closeWhenEnded (box);
}

void VelmoAudioProcessorEditor::refuseNameOfSave (UnwrittenSaves::Save save, const juce::String& kind,
                                                  std::function<void()> askAgain)
{
    // Once the reason is read, what asked for the name asks again with the name in it, unless the save was ended.
    unwrittenSaves.closeWhenEnded (
        FileActionAlerts::refuseName (kind,
                                      [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this), save,
                                       askAgain = std::move (askAgain)]
                                      {
                                          if (safeThis != nullptr && safeThis->unwrittenSaves.stands (save))
                                              askAgain();
                                      }));
}

void VelmoAudioProcessorEditor::chooseFileForPresetSave (UnwrittenSaves::Save save, const juce::File& proposed)
{
    openFileChooser (
        {"Save Preset", proposed, "*.vlmp", true},
        [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this), save] (const juce::File& chosen)
        {
            if (safeThis != nullptr && chosen != juce::File() && safeThis->unwrittenSaves.stands (save))
                safeThis->writeChosenPresetFile (save, chosen);
        });
}

void VelmoAudioProcessorEditor::writeChosenPresetFile (UnwrittenSaves::Save save, const juce::File& chosen)
{
    const auto folder = VelmoPaths::getPresetsDirectory();
    const auto target =
        PatternFileRules::fileToWrite (chosen, folder, kPresetExtension, FileNameLimit::longestIn (folder));
    if (target == juce::File())
    {
        refuseNameOfSave (save, "Preset",
                          [this, save, again = folder.getChildFile (chosen.getFileName())]
                          { chooseFileForPresetSave (save, again); });
        return;
    }
    auto write = [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this), target, save]
    {
        if (safeThis != nullptr && safeThis->unwrittenSaves.stands (save))
            safeThis->writePresetFile (target);
    };
    // The chooser only asked about the file it showed; another file of that name is not replaced unasked.
    if (target != chosen && target.existsAsFile())
        unwrittenSaves.closeWhenEnded (
            FileActionAlerts::confirmReplace ("Preset", "Presets", target, std::move (write)));
    else
        write();
}

void VelmoAudioProcessorEditor::writePresetFile (const juce::File& target)
{
    juce::String previousName;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        previousName = std::exchange (velmoProcessor.presetName, target.getFileNameWithoutExtension());
    }
    takeTurnedTempoKnobIntoPreset();

    // Copied under the processor lock; serialising and writing happen outside it.
    auto state = std::make_unique<DeviceState>();
    velmoProcessor.captureDeviceState (*state);

    target.getParentDirectory().createDirectory();
    if (!PresetSerializer::savePresetToFile (*state, target))
    {
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
            velmoProcessor.presetName = previousName;
        }
        FileActionAlerts::warn ("Save Failed", "Could not write preset file:\n" + target.getFullPathName());
        return;
    }
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        velmoProcessor.presetFile = target;
    }
    presetHeader.refreshPresetList();
    presetHeader.selectPresetByFile (target);
}

//======================================================================================================================
// Loading a preset

void VelmoAudioProcessorEditor::loadPresetFromFile()
{
    openFileChooser (
        {"Load Preset", VelmoPaths::getPresetsDirectory(), "*.vlmp", false},
        [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this)] (const juce::File& chosen)
        {
            if (safeThis == nullptr || chosen == juce::File())
                return;
            if (!PatternFileRules::isInsideFolder (chosen, VelmoPaths::getPresetsDirectory()))
            {
                FileActionAlerts::warn ("Load Failed",
                                        "Preset files must be loaded from the configured Presets folder.");
                return;
            }
            if (!safeThis->loadPresetFile (chosen))
                safeThis->presetHeader.notePresetThatDidNotLoad (chosen);
        });
}

bool VelmoAudioProcessorEditor::loadPresetFile (const juce::File& file)
{
    if (file == juce::File())
        return false;
    auto state = std::make_unique<DeviceState>();
    if (!PresetSerializer::loadPresetFromFile (file, *state))
    {
        FileActionAlerts::warn ("Load Failed", "Could not read preset file:\n" + file.getFullPathName());
        return false;
    }
    applyLoadedPreset (*state, file);
    return true;
}

void VelmoAudioProcessorEditor::menuSavePreset()
{
    savePresetToFile();
}

void VelmoAudioProcessorEditor::menuLoadPreset()
{
    loadPresetFromFile();
}

void VelmoAudioProcessorEditor::menuInitializePreset()
{
    presetHeader.requestInitializePreset();
}

//======================================================================================================================
// Applying a preset

void VelmoAudioProcessorEditor::noteTempoKnobApplied (double bpm)
{
    presetHeader.tempoKnob.setValue (bpm, juce::sendNotification);
    tempoKnobValueAtPresetApply = (int) presetHeader.tempoKnob.getValue();
    tempoKnobTurnedSincePresetApply = false;
}

void VelmoAudioProcessorEditor::takeTurnedTempoKnobIntoPreset()
{
    if (!tempoKnobTurnedSincePresetApply)
        return;
    const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
    velmoProcessor.tempo = presetHeader.tempoKnob.getValue();
}

void VelmoAudioProcessorEditor::showNoPatternState()
{
    noPatternSelected = true;
    // The blocks the pages were bound to may be gone: they edit the placeholder before anything reads them.
    followBlockList();
    presentFocusedPatternInDisplays();
    presetHeader.setPlaybackEngine (nullptr);
    intervalInput.setVisible (false);
    stepEffects.setVisible (false);
    sequenceControls.setVisible (false);
    stepEffects.setVoidPatternMode (false);
    stepEffects.setSelectedPatternInfo (kNoPatternTitle, {});
    userComments.showNoPattern();
}

void VelmoAudioProcessorEditor::applyLoadedPreset (const DeviceState& state, const juce::File& presetFile)
{
    const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
    // The blocks the pages edit are replaced: the pages let go of them first, and are bound again below.
    bindPagesToPlaceholder();
    if (state.blocks.empty())
        velmoProcessor.stopAllPlayback();

    // The processor announces the restore it is making; the window is rebuilt right here instead.
    std::function<void()> restored;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        restored = std::exchange (velmoProcessor.onStateRestored, nullptr);
    }
    {
        const auto wasUpdating = std::exchange (updatingFromModel, true);
        velmoProcessor.applyPresetData (state);
        updatingFromModel = wasUpdating;
    }
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        velmoProcessor.onStateRestored = std::move (restored);
    }
    showLivePreset (state, presetFile);
}

void VelmoAudioProcessorEditor::showLivePreset (const DeviceState& state, const juce::File& presetFile)
{
    // Every way to another preset comes through here: a save begun for the old one would write the new one under the
    // old one's name.
    endSavesBegunForTheOldPreset();
    const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
    const bool hasBlocks = !state.blocks.empty();
    // The copied pattern's sources were blocks of the list just replaced. Ids start again in every run and a preset
    // keeps its own, so a block of this list may carry one of them: a paste now finds none of its sources.
    copiedPattern.forgetSourceBlocks();

    // Blocks with a pattern file brought their model along: selecting one must not read its file again. The ids are
    // the live blocks': the processor gives a block whose stored id is missing or taken a new one.
    if (hasBlocks)
    {
        wiring.loadedPatternBlockIds.clear();
        const juce::ScopedLock model (velmoProcessor.modelLock);
        for (const auto& block : velmoProcessor.blocks)
            if (block != nullptr && block->state.patchFile.isNotEmpty())
                wiring.loadedPatternBlockIds.insert (block->state.blockId);
    }

    {
        // The XY Loader shows the blocks as they now live, with the ids the processor gave them; the processor
        // already holds the state, so the XY Loader's rebuild is not synchronised back into it.
        auto live = std::make_unique<DeviceState>();
        velmoProcessor.captureDeviceState (*live);
        const auto onSelection = std::exchange (xyLoader.onSelectedPatternChanged, nullptr);
        const auto onStateChanged = std::exchange (xyLoader.onStateChanged, nullptr);
        xyLoader.rebuildFromPreset (*live);
        xyLoader.globalMatrixRows = state.globalMatrixRows;
        xyLoader.syncModMatrixControls();
        xyLoader.onSelectedPatternChanged = onSelection;
        xyLoader.multiPatternBehaviours = state.multiPatternBehaviours;
        xyLoader.rebuildMultiPatternRegions();
        xyLoader.syncMultiPatternControls();
        xyLoader.syncModMatrixControls();
        xyLoader.onStateChanged = onStateChanged;
        xyLoader.repaint();
    }

    // The preset's name, uuid and tempo are the load's; the header keeps the file it came from (none for a restore).
    const auto takePresetFile = [this, &presetFile]
    {
        if (velmoProcessor.presetFile == presetFile)
            return;
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        velmoProcessor.presetFile = presetFile;
    };

    noteTempoKnobApplied (velmoProcessor.tempo);
    presetHeader.refreshPresetList();
    presetHeader.showPreset (presetFile, state.name);

    const int count = (int) velmoProcessor.blocks.size();
    if (!hasBlocks || count == 0)
    {
        if (const int none = velmoProcessor.blocks.empty() ? -1 : 0; velmoProcessor.focusedBlockIndex != none ||
                                                                     velmoProcessor.currentPatternName.isNotEmpty() ||
                                                                     velmoProcessor.currentPatternUuid.isNotEmpty())
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
            velmoProcessor.focusedBlockIndex = none;
            velmoProcessor.currentPatternName = {};
            velmoProcessor.currentPatternUuid = {};
        }
        takePresetFile();
        kbDisplayPiano.allMidiInputNotesOff();
        showNoPatternState();
        updateHiddenEasterEggState();
        resized();
        return;
    }

    noPatternSelected = false;
    intervalInput.setVisible (true);
    stepEffects.setVisible (true);
    // The load focused the preset's block, on its cue bank's layer.
    const int focused = std::clamp (velmoProcessor.focusedBlockIndex, 0, std::max (count - 1, 0));
    auto& block = *velmoProcessor.blocks[(size_t) focused];
    visibleStepFxBankSequenceLayer = std::clamp (block.state.stepFx.cueBank, 0, StepFxPattern::kBankCount - 1);
    bindPagesToBlock (focused);
    stepEffects.setVoidPatternMode (block.isVoidPattern());
    loadPagesFromFocusedBlock();
    presetHeader.setPlaybackEngine (block.engine.get());

    takePresetFile();
    presetHeader.showPreset (presetFile, state.name);
    stepEffects.setSelectedPatternInfo (xyLoader.getSelectedPatternName(), xyLoader.getSelectedRangeText());
    updateHiddenEasterEggState();
    resized();
}

void VelmoAudioProcessorEditor::initialisePreset()
{
    velmoProcessor.stopAllPlayback();
    if (velmoProcessor.blocks.empty())
        velmoProcessor.addBlock (21, 108);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        velmoProcessor.focusedBlockIndex = 0;
    }

    {
        const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
        const auto wasUpdating = std::exchange (updatingFromModel, true);
        // The pages leave the blocks that are about to go before they go.
        bindPagesToBlock (0);
        presetHeader.setPlaybackEngine (velmoProcessor.blocks.front()->engine.get());
        while (velmoProcessor.blocks.size() >= 2)
            velmoProcessor.removeBlock ((int) velmoProcessor.blocks.size() - 1);
        velmoProcessor.setBlockRange (0, 21, 108);
        velmoProcessor.resetBlockToInitPattern (0);
        sequenceControls.resetToInitDefaults();
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
            velmoProcessor.blocks.front()->resetStepFxBankSequenceLayersFromSequenceSettings();
        }
        updatingFromModel = wasUpdating;
    }

    auto preset = std::make_unique<DeviceState>();
    preset->name = "Init";
    preset->tempo = 120.0;
    preset->focusedBlock = 0;
    preset->globalMatrixRows = PresetSerializer::makeDefaultGlobalModMatrixRows();
    {
        const auto& first = velmoProcessor.blocks.front()->state;
        PatternState block;
        block.blockId = first.blockId;
        block.intervalPattern = first.intervalPattern;
        block.stepFx = first.stepFx;
        block.sequenceSettings = first.sequenceSettings;
        block.bankSequenceLayers = first.bankSequenceLayers;
        block.stepFxBankSequenceLayersInitialised = first.stepFxBankSequenceLayersInitialised;
        block.blockName = "Init";
        block.name = "Init";
        preset->blocks.push_back (std::move (block));
    }

    wiring.loadedPatternBlockIds.clear();
    visibleStepFxBankSequenceLayer = 0;
    noPatternSelected = false;
    applyLoadedPreset (*preset);
    if (!noPatternSelected && hasFocusedBlock())
        resetFocusedBlockToDefault();
}

//======================================================================================================================
// A state restored by the host

void VelmoAudioProcessorEditor::markStateRestored()
{
    // Called under the processor lock, possibly on the host's thread between two of the message thread's messages
    // (never the audio thread): no component may be touched there, and the message thread is woken through a message,
    // at whose start it rebuilds the window before anything else of it runs.
    stateRestorePending.store (true);
    framePacer.wakeFromAnyThread();
    // On the message thread the pages let go of the blocks before the restore frees any of them, so that nothing
    // reads a freed block before the window is rebuilt. Only pointers change: the lock is held.
    if (juce::MessageManager::existsAndIsCurrentThread())
        detachPagesFromBlocks();
}

bool VelmoAudioProcessorEditor::rebuildIfStateRestored()
{
    if (!stateRestorePending.exchange (false))
        return false;
    // A restore made on another thread left the pages pointing at blocks it may have freed. The restore is made:
    // the window shows the model as it now is.
    bindPagesToPlaceholder();
    auto state = std::make_unique<DeviceState>();
    velmoProcessor.captureDeviceState (*state);
    showLivePreset (*state, {});
    ++restoredStateRebuilds;
    return true;
}

void VelmoAudioProcessorEditor::endSavesBegunForTheOldPreset()
{
    unwrittenSaves.endAll();
    if (std::exchange (fileChooserAsksForASave, false))
        closeFileChooser (fileChooser);
}

//======================================================================================================================
// The window's file chooser

void VelmoAudioProcessorEditor::openFileChooser (const FileChooserRequest& request,
                                                 std::function<void (const juce::File&)> done)
{
    fileChooserAsksForASave = request.save;
    launchFileChooser (request,
                       [safeThis = juce::Component::SafePointer<VelmoAudioProcessorEditor> (this),
                        done = std::move (done)] (const juce::File& chosen)
                       {
                           if (safeThis != nullptr)
                               safeThis->fileChooserAsksForASave = false;
                           done (chosen);
                       });
}
