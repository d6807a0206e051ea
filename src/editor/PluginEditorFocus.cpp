#include "editor/PluginEditor.h"

#include "editor/RaisedPageFlags.h"
#include "model/BankSequenceLayer.h"
#include "model/IdCounters.h"
#include "processor/PluginProcessor.h"
#include "xyloader/XYPatternPresentation.h"

#include <utility>

// The focused block and the pages: which block the pages edit, how they are committed and bound again, how an edit
// reaches the block's engines, and how each pattern bank's sequence layer is kept. The pages write the focused
// block's model in place; every compile they start goes through the processor's compile-then-install path, which
// holds the processor lock only to install.

namespace
{
// A page flag set for a scope and given its earlier value back afterwards.
class FlagHold
{
public:
    explicit FlagHold (bool& flagToHold) : flag (flagToHold), previous (std::exchange (flagToHold, true)) {}
    ~FlagHold() { flag = previous; }
    FlagHold (const FlagHold&) = delete;
    FlagHold& operator= (const FlagHold&) = delete;

private:
    bool& flag;
    const bool previous;
};
} // namespace

BlockEngine* VelmoAudioProcessorEditor::blockAt (int blockIndex) const
{
    auto& blocks = velmoProcessor.blocks;
    if (blockIndex < 0 || blockIndex >= (int) blocks.size())
        return nullptr;
    return blocks[(size_t) blockIndex].get();
}

BlockEngine* VelmoAudioProcessorEditor::focusedBlock() const
{
    return blockAt (velmoProcessor.focusedBlockIndex);
}

bool VelmoAudioProcessorEditor::pagesAreBoundTo (const BlockEngine& block) const
{
    const auto& state = block.state;
    return intervalInput.boundPattern == &state.intervalPattern && stepEffects.getModel() == &state.stepFx &&
           sequenceControls.settings == &state.sequenceSettings;
}

void VelmoAudioProcessorEditor::commitPagesIntoBlock (BlockEngine& block)
{
    auto pattern = intervalInput.buildCurrentIntervalPattern();
    pattern.midiVelocityEnabled =
        sequenceControls.settings != nullptr && sequenceControls.settings->midiVelocityEnabled;
    block.state.intervalPattern = std::move (pattern);
    stepEffects.commitCurrentStateToModel();
    sequenceControls.commitCurrentSettingsToModel();
}

void VelmoAudioProcessorEditor::storeCueLayer (BlockEngine& block)
{
    auto& state = block.state;
    if (!state.stepFxBankSequenceLayersInitialised)
        block.resetStepFxBankSequenceLayersFromSequenceSettings();
    const int cue = BlockEngine::clampBank (state.stepFx.cueBank);
    state.bankSequenceLayers[(size_t) cue] = captureStepFxBankSequenceLayer (state.sequenceSettings);
    visibleStepFxBankSequenceLayer = cue;
}

void VelmoAudioProcessorEditor::refreshSequencePanelFromLayer()
{
    const FlagHold updating (updatingFromModel);
    sequenceControls.refreshWidgetsFromModel();
    sequenceControls.pushActiveClockBankToEngine();
}

PatternCompileOptions VelmoAudioProcessorEditor::compileOptionsFromPages() const
{
    PatternCompileOptions options;
    const auto config = stepEffects.getPlaybackConfig();
    options.stepFxRowCount = std::clamp (config.rowCount, 1, 64);
    // The piano's note path holds the start note and every note of one pass; a path of fewer than two notes still
    // asks for one step.
    options.patternLength = std::max (kbDisplayPiano.getCycleNoteCount(), 2) - 1;
    return options;
}

//======================================================================================================================
// Focus

void VelmoAudioProcessorEditor::focusBlock (int blockIndex, bool force)
{
    auto* target = blockAt (blockIndex);
    if (target == nullptr)
        return;
    const int old = velmoProcessor.focusedBlockIndex;
    const bool isVoid = target->isVoidPattern();
    // The window places the Intervals page and the sequence panel by the kind of page shown (a void block has
    // neither): it is laid out again when the kind changes, or they would keep the empty room of the other kind.
    const bool kindChanges = stepEffects.isVoidPatternMode() != isVoid;

    if (blockIndex == old && !force)
    {
        stepEffects.setVoidPatternMode (isVoid);
        intervalInput.setVisible (!isVoid);
        sequenceControls.setVisible (!isVoid);
        presetHeader.setPlaybackEngine (target->engine.get());
        applySettingsToEngine (blockIndex);
        refreshFocusedPolyphonicPianoDisplayState();
        refreshFocusedPatternPlaybackIndicators (-1);
        if (kindChanges)
            resized();
        return;
    }

    pianoOverlays.forgetPolyphonicNotes();

    auto* previous = old != blockIndex ? blockAt (old) : nullptr;
    if (previous != nullptr && pagesAreBoundTo (*previous))
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        commitPagesIntoBlock (*previous);
        storeCueLayer (*previous);
        previous->markChanged();
    }
    if (previous != nullptr)
        velmoProcessor.setBlockUserComment (old, userComments.getCommentText());

    presetHeader.setPlaybackEngine (nullptr);
    const FlagHold sequenceUpdating (sequenceControls.updatingFromModel);
    const FlagHold intervalsLoading (intervalInput.loadingFromModel);

    auto& state = target->state;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        const int cue = BlockEngine::clampBank (state.stepFx.cueBank);
        if (state.stepFxBankSequenceLayersInitialised)
            applyStepFxBankSequenceLayer (state.sequenceSettings, state.bankSequenceLayers[(size_t) cue]);
        else
            target->resetStepFxBankSequenceLayersFromSequenceSettings();
        visibleStepFxBankSequenceLayer = cue;
        target->markChanged();
    }

    {
        const FlagHold updating (updatingFromModel);
        setBoundBlockId (state.blockId);
        intervalInput.boundPattern = &state.intervalPattern;
        sequenceControls.setModel (state.sequenceSettings, state.runtimeState);
        sequenceControls.setMidiVelocityEnabled (state.sequenceSettings.midiVelocityEnabled, false);
        stepEffects.setModel (state.stepFx);
        stepEffects.setVoidPatternMode (isVoid);
    }

    intervalInput.setVisible (!isVoid);
    sequenceControls.setVisible (!isVoid);
    userComments.showPatternComment (velmoProcessor.getBlockUserComment (blockIndex));

    velmoProcessor.focusedBlockIndex = blockIndex;
    velmoProcessor.currentPatternName = state.name.isNotEmpty() ? state.name : state.blockName;
    velmoProcessor.currentPatternUuid = state.uuid;

    if (previous != nullptr)
    {
        wireNonFocusedEngineCallbacks (old);
        applySettingsToEngine (old);
    }

    presetHeader.setPlaybackEngine (target->engine.get());
    velmoProcessor.refreshPlaybackEngineCallbacks();
    applySettingsToEngine (blockIndex);

    reloadPagesAndPush();
    // The page flags have their earlier values back when the holds above end, after the push has had its chance.
    updateHiddenEasterEggState();
    refreshFocusedPatternPlaybackIndicators (-1);
    if (kindChanges)
        resized();
}

void VelmoAudioProcessorEditor::followBlockList()
{
    if (wiring.showWaitingSelection())
        return;

    if (noPatternSelected || !hasFocusedBlock())
    {
        if (boundBlockId != kInvalidBlockId || intervalInput.boundPattern != &placeholderPattern.intervalPattern)
        {
            bindPagesToPlaceholder();
            presentFocusedPatternInDisplays();
        }
        return;
    }

    // A block is known by its id: another block may have been made where a destroyed one lay.
    const auto& focused = *focusedBlock();
    if (boundBlockId == focused.state.blockId && pagesAreBoundTo (focused))
        return;
    focusBlock (velmoProcessor.focusedBlockIndex, true);
}

void VelmoAudioProcessorEditor::bindPagesToPlaceholder()
{
    const RaisedPageFlags pageFlags (intervalInput, sequenceControls);
    const FlagHold updating (updatingFromModel);
    detachPagesFromBlocks();
    stepEffects.setModel (placeholderPattern.stepFx);
}

void VelmoAudioProcessorEditor::setBoundBlockId (std::uint64_t blockId)
{
    // Only the focused block's steps reach the piano's playing marks: another block's would stay lit, with no step of
    // its own left to clear them. The new block's next step lights its own.
    if (blockId != boundBlockId)
        kbDisplayPiano.playbackStepChanged (-1, -1);
    boundBlockId = blockId;
}

void VelmoAudioProcessorEditor::detachPagesFromBlocks()
{
    setBoundBlockId (kInvalidBlockId);
    presetHeader.setPlaybackEngine (nullptr);
    intervalInput.boundPattern = &placeholderPattern.intervalPattern;
    sequenceControls.setModel (placeholderPattern.sequenceSettings, placeholderPattern.runtimeState);
    stepEffects.clearModel();
}

bool VelmoAudioProcessorEditor::displaysShowPatternNotes() const
{
    const auto* block = focusedBlock();
    return !noPatternSelected && block != nullptr && !block->isVoidPattern();
}

void VelmoAudioProcessorEditor::presentFocusedPatternInDisplays()
{
    if (displaysShowPatternNotes())
    {
        intervalInput.presentStoredPattern();
        return;
    }
    // The page's consumers blank what they pass on; the note list is emptied here, as they may not be installed yet.
    if (!velmoProcessor.intervalSequence.getMidiSequence().empty())
        velmoProcessor.intervalSequence.setMidiSequence ({});
    intervalInput.refreshPresentationFromModel();
}

void VelmoAudioProcessorEditor::reloadPagesAndPush()
{
    // Every page shows the newly bound model; the push keeps the engines' positions.
    applyRestoredState();
}

void VelmoAudioProcessorEditor::applySettingsToEngine (int blockIndex)
{
    velmoProcessor.applyPlaybackSettingsToBlock (blockIndex);
}

void VelmoAudioProcessorEditor::wireNonFocusedEngineCallbacks (int)
{
    velmoProcessor.refreshPlaybackEngineCallbacks();
}

void VelmoAudioProcessorEditor::commitFocusedUserComment()
{
    if (focusedBlock() != nullptr && !noPatternSelected)
        velmoProcessor.setBlockUserComment (velmoProcessor.focusedBlockIndex, userComments.getCommentText());
}

void VelmoAudioProcessorEditor::setUserCommentForBlock (int blockIndex, const juce::String& text)
{
    if (blockAt (blockIndex) != nullptr)
        velmoProcessor.setBlockUserComment (blockIndex, text);
}

bool VelmoAudioProcessorEditor::isFocusedBlockVoidPattern() const
{
    const auto* block = focusedBlock();
    return block != nullptr && block->isVoidPattern();
}

SequenceSettings* VelmoAudioProcessorEditor::getFocusedVoidSequenceSettings()
{
    auto* block = focusedBlock();
    return block != nullptr && block->isVoidPattern() ? &block->state.sequenceSettings : nullptr;
}

//======================================================================================================================
// Pushes to the engines

void VelmoAudioProcessorEditor::rebuildSequenceForBlock (int blockIndex)
{
    auto* block = blockAt (blockIndex);
    if (block == nullptr)
        return;

    PatternCompileOptions options;
    if (blockIndex == velmoProcessor.focusedBlockIndex && !updatingFromModel)
    {
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
            stepEffects.commitCurrentStateToModel();
            sequenceControls.commitCurrentSettingsToModel();
            storeCueLayer (*block);
            block->markChanged();
        }
        options = compileOptionsFromPages();
    }
    velmoProcessor.rebuildPattern (blockIndex, true, options, nullptr, false);
}

void VelmoAudioProcessorEditor::keepMemberToItsMadrigal (int blockIndex)
{
    velmoProcessor.applyMadrigalRulesToMember (blockIndex);
    wiring.showMadrigalsThatPlay();
}

void VelmoAudioProcessorEditor::mergeAndPushToEngine (bool keepPosition)
{
    auto* block = focusedBlock();
    if (updatingFromModel || noPatternSelected || block == nullptr || block->engine == nullptr)
        return;

    const int focused = velmoProcessor.focusedBlockIndex;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        stepEffects.commitCurrentStateToModel();
        sequenceControls.commitCurrentSettingsToModel();
        block->markChanged();
    }
    // The processor applies its madrigal rules again to the member's current MIDI settings.
    keepMemberToItsMadrigal (focused);

    if (block = focusedBlock(); block == nullptr)
        return;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        storeCueLayer (*block);
        block->markChanged();
    }
    updateHiddenEasterEggState();
    velmoProcessor.rebuildPattern (focused, keepPosition, compileOptionsFromPages(), nullptr, true);
}

void VelmoAudioProcessorEditor::pushClockReadMaskToEngine()
{
    sequenceControls.commitCurrentSettingsToModel();
    velmoProcessor.applyPlaybackSettingsToBlock (velmoProcessor.focusedBlockIndex);
}

//======================================================================================================================
// Bank sequence layers

PatternBankSequenceState VelmoAudioProcessorEditor::captureStepFxBankSequenceLayer (const SequenceSettings& settings)
{
    return settings;
}

void VelmoAudioProcessorEditor::applyStepFxBankSequenceLayer (SequenceSettings& settings,
                                                              const PatternBankSequenceState& layer)
{
    overlayBankSequenceLayer (settings, layer);
}

void VelmoAudioProcessorEditor::captureVisibleStepFxBankSequenceLayer()
{
    auto* block = focusedBlock();
    if (block == nullptr)
        return;
    const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
    sequenceControls.commitCurrentSettingsToModel();
    storeCueLayer (*block);
    if (BlockEngine::clampBank (block->state.stepFx.cueBank) == block->state.stepFx.primeBank)
        block->state.mirrorPrimeStepFxBankSequenceLayer();
    block->markChanged();
}

void VelmoAudioProcessorEditor::switchStepFxBankSequenceLayer (int fromBank, int toBank, bool toBankInitialisedFromA)
{
    auto* block = focusedBlock();
    if (block == nullptr)
        return;
    const int from = BlockEngine::clampBank (fromBank);
    const int to = BlockEngine::clampBank (toBank);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        auto& state = block->state;
        stepEffects.commitCurrentStateToModel();
        sequenceControls.commitCurrentSettingsToModel();
        if (!state.stepFxBankSequenceLayersInitialised)
            block->resetStepFxBankSequenceLayersFromSequenceSettings();

        auto& layers = state.bankSequenceLayers;
        layers[(size_t) from] = captureStepFxBankSequenceLayer (state.sequenceSettings);
        if (from == state.stepFx.primeBank)
            state.mirrorPrimeStepFxBankSequenceLayer();
        if (toBank > 0 && toBankInitialisedFromA)
            layers[(size_t) to] = layers[0];

        // With a prime bank the main settings always come from the prime layer.
        const int prime = state.stepFx.primeBank;
        const int source = BlockEngine::isBankIndex (prime) ? prime : to;
        applyStepFxBankSequenceLayer (state.sequenceSettings, layers[(size_t) source]);
        visibleStepFxBankSequenceLayer = to;
        block->markChanged();
    }
    refreshSequencePanelFromLayer();
    refreshFocusedPatternPlaybackIndicators (to);
}

void VelmoAudioProcessorEditor::handlePrimeBankChanged (int oldPrimeBank, int newPrimeBank,
                                                        bool newBankInitialisedFromA)
{
    auto* block = focusedBlock();
    if (block == nullptr)
        return;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        sequenceControls.commitCurrentSettingsToModel();
        storeCueLayer (*block);
        block->markChanged();

        const int source = newPrimeBank >= 0 ? newPrimeBank : oldPrimeBank;
        if (!BlockEngine::isBankIndex (source))
            return;
        auto& state = block->state;
        auto& layers = state.bankSequenceLayers;
        if (source != 0 && newBankInitialisedFromA)
            layers[(size_t) source] = layers[0];
        const auto shared = layers[(size_t) source];
        for (auto& layer : layers)
            layer = shared;
        applyStepFxBankSequenceLayer (state.sequenceSettings, shared);
    }
    refreshSequencePanelFromLayer();
}

void VelmoAudioProcessorEditor::handleStepFxBankCopied (int source, int destination)
{
    auto* block = focusedBlock();
    if (block == nullptr)
        return;
    bool showsDestination = false;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        sequenceControls.commitCurrentSettingsToModel();
        storeCueLayer (*block);
        auto& state = block->state;
        const int from = BlockEngine::clampBank (source);
        const int to = BlockEngine::clampBank (destination);
        if (from != to)
            state.bankSequenceLayers[(size_t) to] = state.bankSequenceLayers[(size_t) from];
        showsDestination = destination == visibleStepFxBankSequenceLayer;
        if (showsDestination)
            applyStepFxBankSequenceLayer (state.sequenceSettings, state.bankSequenceLayers[(size_t) to]);
        block->markChanged();
    }
    if (showsDestination)
        refreshSequencePanelFromLayer();
}

void VelmoAudioProcessorEditor::handleStepFxBanksSwapped (int first, int second)
{
    auto* block = focusedBlock();
    if (block == nullptr)
        return;
    bool showsEither = false;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        sequenceControls.commitCurrentSettingsToModel();
        storeCueLayer (*block);
        auto& state = block->state;
        const int cue = visibleStepFxBankSequenceLayer;
        const int a = BlockEngine::clampBank (first);
        const int b = BlockEngine::clampBank (second);
        if (a != b)
            std::swap (state.bankSequenceLayers[(size_t) a], state.bankSequenceLayers[(size_t) b]);
        showsEither = first == cue || second == cue;
        if (showsEither)
            applyStepFxBankSequenceLayer (state.sequenceSettings, state.bankSequenceLayers[(size_t) cue]);
        block->markChanged();
    }
    if (showsEither)
        refreshSequencePanelFromLayer();
}

void VelmoAudioProcessorEditor::handleStepFxBankReset (int bank)
{
    auto* block = focusedBlock();
    if (block == nullptr)
        return;
    bool showsBank = false;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        auto& state = block->state;
        if (!state.stepFxBankSequenceLayersInitialised)
            block->resetStepFxBankSequenceLayersFromSequenceSettings();
        const int cue = BlockEngine::clampBank (state.stepFx.cueBank);
        if (bank != cue)
        {
            sequenceControls.commitCurrentSettingsToModel();
            state.bankSequenceLayers[(size_t) cue] = captureStepFxBankSequenceLayer (state.sequenceSettings);
        }
        const int reset = BlockEngine::clampBank (bank);
        state.bankSequenceLayers[(size_t) reset] = PatternBankSequenceState{};
        showsBank = bank == cue;
        if (showsBank)
            applyStepFxBankSequenceLayer (state.sequenceSettings, state.bankSequenceLayers[(size_t) reset]);
        block->markChanged();
    }
    if (showsBank)
        refreshSequencePanelFromLayer();
}

void VelmoAudioProcessorEditor::handleStepFxBankActiveChanged (int bank, bool active)
{
    if (focusedBlock() == nullptr)
        return;
    velmoProcessor.setPatternBankActive (velmoProcessor.focusedBlockIndex, bank, active);
    refreshFocusedPolyphonicPianoDisplayState();
}

void VelmoAudioProcessorEditor::installStepFxBankCallbacks()
{
    stepEffects.onCueBankChanged = [this] (int previous, int next, bool initialisedFromA)
    { switchStepFxBankSequenceLayer (previous, next, initialisedFromA); };
    stepEffects.onBankCopied = [this] (int source, int destination) { handleStepFxBankCopied (source, destination); };
    stepEffects.onBanksSwapped = [this] (int first, int second) { handleStepFxBanksSwapped (first, second); };
    stepEffects.onBankReset = [this] (int bank) { handleStepFxBankReset (bank); };
    stepEffects.onBankActiveChanged = [this] (int bank, bool active) { handleStepFxBankActiveChanged (bank, active); };
    stepEffects.onPrimeBankChanged = [this] (int previous, int next, bool initialisedFromA)
    { handlePrimeBankChanged (previous, next, initialisedFromA); };
}

//======================================================================================================================
// The arrangement

void VelmoAudioProcessorEditor::syncXYLoaderStateToProcessor()
{
    handXYLoaderStateToProcessor();
    followBlockList();
}

void VelmoAudioProcessorEditor::handXYLoaderStateToProcessor()
{
    // The arrangement's blocks, zones and Global Matrix rows are the XY Loader's; the processor follows. Zones and
    // rows are handed over only when they differ: taking them restarts the zones' round robins, which a resize or the
    // window closing must not do. The madrigals are the processor's: the XY Loader hands them over with the gesture
    // that changed them and shows them as they play, so nothing here hands them over again.
    const auto presentation = XYArrangement::presentationOf (xyLoader.blocks);
    // The blocks the list adds (an undone deletion's among them) are made before the audio thread is kept waiting.
    velmoProcessor.prepareBlocksFor (presentation);
    // The model lock keeps the processor's other writers out until the last part is handed over. The audio thread
    // waits only while each part is written: comparing the 64 rows alone took it tens of microseconds.
    const juce::ScopedLock model (velmoProcessor.modelLock);
    bool changed = false;
    const auto undoCanRestore = xyLoader.blockIdsUndoCanRestore();
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        changed = velmoProcessor.synchronizePatternPresentation (presentation);
        // A deleted block waits retired for its undo; once no undo record can bring it back (an undone drawing, a
        // deleted madrigal's members, a record refused), it goes for good.
        velmoProcessor.dropRetiredBlocksExcept (undoCanRestore);
    }
    // A block's file is read once, and not again while the block may still come back with the edits made since.
    std::erase_if (wiring.loadedPatternBlockIds, [this, &undoCanRestore] (std::uint64_t id)
                   { return !undoCanRestore.contains (id) && velmoProcessor.blockIndexForId (id) < 0; });
    if (velmoProcessor.multiPatternBehaviours != xyLoader.multiPatternBehaviours)
        velmoProcessor.setMultiPatternBehaviours (xyLoader.multiPatternBehaviours);
    if (velmoProcessor.globalModMatrixRows != xyLoader.globalMatrixRows)
        velmoProcessor.setGlobalModMatrixRows (xyLoader.globalMatrixRows);

    // A rebuilt list may hold engines that have no callbacks yet; one call installs them on every block.
    const int count = (int) velmoProcessor.blocks.size();
    const int focused = velmoProcessor.focusedBlockIndex;
    const int other = focused == 0 ? 1 : 0;
    if (changed && other < count)
        wireNonFocusedEngineCallbacks (other);
}

void VelmoAudioProcessorEditor::setMainEditView (MainEditView view)
{
    mainEditView = view;
    intervalInput.setStepFxView (false);
    stepEffects.setVisible (true);
    sequenceControls.setVisible (false);
    mandalaDisplay.setVisible (stepEffects.isIntersticesTab());
    resized();
}
