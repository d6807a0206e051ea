#include "editor/PluginEditor.h"

#include "controls/FileActionAlerts.h"
#include "header/VelmoUpdateChecker.h"
#include "model/DeviceState.h"
#include "model/IdCounters.h"
#include "persistence/VelmoPaths.h"
#include "processor/PluginProcessor.h"

namespace
{
// The processor's rule for notes played from the window: they enter as notes from outside, inside a model edit (so the
// compiles they start let go of the processor lock).
class ProcessorKeyboardNoteSink : public KeyboardNoteSink
{
public:
    explicit ProcessorKeyboardNoteSink (VelmoAudioProcessor& owner) : processor (owner) {}

    void noteOn (int note, int velocity, int channel) override
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        processor.handleExternalNoteOn (note, velocity, channel);
    }

    void noteOff (int note, int channel) override
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        processor.handleExternalNoteOff (note, channel);
    }

private:
    VelmoAudioProcessor& processor;
};

// The file the header names, read whole: a host restoring the state on its own thread may be clearing it.
juce::File presetFileOf (const VelmoAudioProcessor& processor)
{
    const juce::ScopedLock model (processor.modelLock);
    return processor.presetFile;
}
} // namespace

VelmoAudioProcessorEditor::VelmoAudioProcessorEditor (VelmoAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), velmoProcessor (owner), windowPresence (owner),
      standalone (owner.runsStandalone()), keyboardNoteSink (std::make_unique<ProcessorKeyboardNoteSink> (owner)),
      standaloneKeyboard (*keyboardNoteSink, standalone), intervalInput (modelForPages().intervalPattern),
      stepEffects (modelForPages().stepFx),
      sequenceControls (modelForPages().sequenceSettings, modelForPages().runtimeState), presetHeader (standalone)
{
    boundBlockId = hasFocusedBlock() ? velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex]->state.blockId
                                     : kInvalidBlockId;
    setSize (WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight);

    // Only the standalone window resizes (a constrainer makes the editor resizable); a host gets a fixed size.
    if (standalone)
    {
        if (auto* existing = getConstrainer())
            snapConstrainer.copyLimitsFrom (*existing);
        setConstrainer (&snapConstrainer);
    }

    createHoverHelp();
    addKeyListener (this);
    // While the piano is on, its note keys are notes wherever the focus is: the XY Loader's Q gives way to them.
    xyLoader.playsComputerKeyboardNote = [this] (const juce::KeyPress& key)
    { return standaloneKeyboard.playsAsNote (key); };

    for (auto* child : std::initializer_list<juce::Component*>{
             &intervalInput, &stepEffects, &mandalaDisplay, &userComments, &presetHeader, &textDisplayPattern,
             &dynamicDisplayViewport, &textDisplayStats, &kbDisplayIdentity, &kbDisplayPiano, &xyLoader,
             &patternSettings, &sequenceScroller, &horizontalSplitter, &verticalSplitter})
        addAndMakeVisible (child);
    sequenceScroller.setViewedComponent (&sequenceControls, false);
    sequenceScroller.setScrollBarsShown (true, false);
    sequenceScroller.setScrollBarThickness (6);
    sequenceScrollBars = std::make_unique<HoverFadingScrollBars> (sequenceScroller, sequenceScroller, 5000);
    kbDisplayIdentity.setVisible (false);
    kbDisplayIdentity.setInterceptsMouseClicks (false, false);
    horizontalSplitter.setAlwaysOnTop (true);
    verticalSplitter.setAlwaysOnTop (true);

    installSplitterHandlers();
    reconcileFirstBlockId();

    sequenceControls.setVisible (false);
    stepEffects.setVisible (true);
    patternSettings.setVisible (false);
    dynamicDisplayViewport.setVisible (true);
    userComments.setVisible (false);
    textDisplayPattern.setVisible (true);
    mandalaDisplay.setVisible (true);
    kbDisplayIdentity.setVisible (false);
    textDisplayStats.setVisible (true);
    xyLoader.setVisible (true);

    wiring.installPaneHandlers();
    updateRightDisplayHeaderToggles();

    applyFocusedBlockSequenceLayer();
    wiring.installStepEffectsHandlers();
    stepEffects.selectPatternByName (velmoProcessor.currentPatternName);
    wiring.installHeaderHandlers();
    presetHeader.showPreset (presetFileOf (velmoProcessor), velmoProcessor.presetName);
    wiring.installXYLoaderHandlers();
    wiring.installProcessorHandlers();

    {
        auto state = std::make_unique<DeviceState>();
        velmoProcessor.captureDeviceState (*state);
        initialiseEditorViewFromProcessorState (*state);
    }

    patternSettings.configurePlayback (&velmoProcessor.standaloneSampler, standalone);
    applyHelpSwitchesFromSettings();
    wiring.installSettingsHandlers();

    dynamicDisplayViewport.setViewedComponent (&kbDisplayDynamic, false);
    dynamicDisplayViewport.setScrollBarsShown (true, false, false, false);
    dynamicDisplayScrollBars =
        std::make_unique<HoverFadingScrollBars> (dynamicDisplayViewport, dynamicDisplayViewport, 5000);

    auto* sequence = &velmoProcessor.intervalSequence;
    intervalInput.setIntervalSequence (sequence);
    textDisplayPattern.setIntervalSequence (sequence);
    kbDisplayDynamic.setIntervalSequence (sequence);
    textDisplayStats.setIntervalSequence (sequence);
    mandalaDisplay.setIntervalSequence (sequence);
    kbDisplayIdentity.setIntervalSequence (sequence);
    kbDisplayPiano.setIntervalSequence (sequence);

    presetHeader.setPlaybackEngine (hasFocusedBlock() && !noPatternSelected
                                        ? velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex]->engine.get()
                                        : nullptr);
    wiring.installPanelHandlers();
    wireFileActions();

    loadPagesFromFocusedBlock();
    resized();

    installStepFxBankCallbacks();
    installProcessorReportCallbacks();
    VelmoUpdateChecker::checkForUpdates (this);
    // A folder kept in the settings that had to be given up for the factory one is told of once, by the first window.
    if (const auto notice = VelmoPaths::takeFolderNotice(); notice.isNotEmpty())
        FileActionAlerts::warn ("File Location", notice);
    updateHiddenEasterEggState();

    pointerActivity.onActivity = [this]
    {
        manualHover.pointerMoved();
        wakeFrames();
    };
    pointerActivity.onButtonOrWheel = [this] { stepEffects.pollProvidersForAWhile(); };
    addMouseListener (&pointerActivity, true);
    framePacer.onFrame = [this] { return runFrame(); };
    framePacer.setDisplay (this);
    // The first frame reads whatever the engines already play.
    wakeFrames();

    // Between messages the window catches up with what changed elsewhere: a host's restore as the next message begins
    // (not inside the restore's own, which a host waits for while it passes its MIDI by), the madrigals as they play.
    restoreBoundaryWork = MessageThreadGate::instance().addBoundaryWork ([this] { rebuildIfStateRestored(); },
                                                                         MessageThreadGate::Boundaries::startOnly);
    messageBoundaryWork = MessageThreadGate::instance().addBoundaryWork ([this] { wiring.showMadrigalsThatPlay(); });
    buildingOrTakingDown.reset();
}

VelmoAudioProcessorEditor::~VelmoAudioProcessorEditor()
{
    buildingOrTakingDown.emplace();
    MessageThreadGate::instance().removeBoundaryWork (messageBoundaryWork);
    MessageThreadGate::instance().removeBoundaryWork (restoreBoundaryWork);
    framePacer.stop();
    framePacer.onFrame = nullptr;
    removeMouseListener (&pointerActivity);
    {
        // Held throughout: a host restore on its own thread lands either before (and is then still unshown, which
        // the window must not write over) or after all of this.
        const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
        const bool showsLiveState = !stateRestorePending.load();
        velmoProcessor.clearEditorCallbacks();
        // The pages' last edits stay in the focused block.
        if (auto* block = focusedBlock(); block != nullptr && !noPatternSelected && pagesAreBoundTo (*block))
        {
            commitPagesIntoBlock (*block);
            captureVisibleStepFxBankSequenceLayer();
            commitFocusedUserComment();
        }
        takeTurnedTempoKnobIntoPreset();
        if (showsLiveState)
            handXYLoaderStateToProcessor();

        // Nothing of the engines may point at the piano once it is gone.
        for (auto& block : velmoProcessor.blocks)
            if (block != nullptr && block->engine != nullptr)
            {
                block->engine->removeListener (&kbDisplayPiano);
                block->engine->onLoopOffFinished = nullptr;
            }
        velmoProcessor.refreshPlaybackEngineCallbacks();
    }
    releaseAllStandaloneKeyboardNotes();
    removeKeyListener (this);
}

bool VelmoAudioProcessorEditor::hasFocusedBlock() const
{
    const int focused = velmoProcessor.focusedBlockIndex;
    return focused >= 0 && focused < (int) velmoProcessor.blocks.size() &&
           velmoProcessor.blocks[(size_t) focused] != nullptr;
}

PatternState& VelmoAudioProcessorEditor::modelForPages()
{
    return hasFocusedBlock() ? velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex]->state
                             : placeholderPattern;
}

void VelmoAudioProcessorEditor::installSplitterHandlers()
{
    // A drag moves the band or the column from where it is seen, which may be short of what was chosen with more room.
    horizontalSplitter.onDragStart = [this] { topBandHeightAtDragStart = computeWindowRegions().topBandHeight; };
    horizontalSplitter.onDrag = [this] (int distance)
    {
        const int snapped =
            WindowLayout::snapTopBandHeight (topBandHeightAtDragStart, distance, computeWindowRegions().tallestTopBand);
        if (snapped == topBandHeight)
            return;
        topBandHeight = snapped;
        resized();
        repaint();
    };

    verticalSplitter.onDragStart = [this] { rightColumnWidthAtDragStart = computeWindowRegions().rightColumnWidth; };
    verticalSplitter.onDrag = [this] (int distance)
    {
        const int snapped = WindowLayout::snapRightColumnWidth (rightColumnWidthAtDragStart, distance, getWidth());
        if (snapped == rightColumnWidth)
            return;
        rightColumnWidth = snapped;
        resized();
        repaint();
    };
}

void VelmoAudioProcessorEditor::reconcileFirstBlockId()
{
    // The XY Loader made its first block before it knew the processor's; they are the same block.
    if (velmoProcessor.blocks.empty() || velmoProcessor.blocks.front() == nullptr || xyLoader.blocks.empty())
        return;
    const auto id = velmoProcessor.blocks.front()->state.blockId;
    if (id == kInvalidBlockId)
        return;
    xyLoader.blocks.front().id = id;
    raiseIdCounterPast (blockIdCounter(), id);
    xyLoader.rebuildMultiPatternRegions();
}

void VelmoAudioProcessorEditor::applyFocusedBlockSequenceLayer()
{
    if (!hasFocusedBlock())
        return;
    // Every load and restore leaves a block on its cue bank's layer already: this writes only when it does not.
    auto& block = *velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex];
    auto onItsLayer = block.state;
    onItsLayer.takeCueBankSequenceLayer();
    if (onItsLayer.sequenceSettings == block.state.sequenceSettings &&
        onItsLayer.bankSequenceLayers == block.state.bankSequenceLayers &&
        onItsLayer.stepFxBankSequenceLayersInitialised == block.state.stepFxBankSequenceLayersInitialised)
        return;
    const VelmoAudioProcessor::ScopedModelEdit edit (velmoProcessor);
    block.state.takeCueBankSequenceLayer();
    block.markChanged();
}

void VelmoAudioProcessorEditor::initialiseEditorViewFromProcessorState (const DeviceState& state)
{
    const auto onSelection = std::exchange (xyLoader.onSelectedPatternChanged, nullptr);
    xyLoader.rebuildFromPreset (state);
    xyLoader.globalMatrixRows = state.globalMatrixRows;
    xyLoader.multiPatternBehaviours = state.multiPatternBehaviours;
    xyLoader.rebuildMultiPatternRegions();
    xyLoader.syncModMatrixControls();
    xyLoader.onSelectedPatternChanged = onSelection;
    xyLoader.repaint();

    noteTempoKnobApplied (state.tempo);
    presetHeader.showPreset (presetFileOf (velmoProcessor), state.name);
    wiring.loadedPatternBlockIds.clear();
    for (const auto& block : state.blocks)
        if (block.patchFile.isNotEmpty())
            wiring.loadedPatternBlockIds.insert (block.blockId);

    if (!state.blocks.empty() && hasFocusedBlock())
    {
        noPatternSelected = false;
        const auto& focused = velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex]->state;
        stepEffects.setVoidPatternMode (focused.patternType == 1);
        stepEffects.setSelectedPatternInfo (xyLoader.getSelectedPatternName(), xyLoader.getSelectedRangeText());
    }
    else
    {
        showNoPatternState();
    }
}

void VelmoAudioProcessorEditor::loadPagesFromFocusedBlock()
{
    if (noPatternSelected || !hasFocusedBlock())
        return;

    const auto wasSequenceUpdating = std::exchange (sequenceControls.updatingFromModel, true);
    const auto wasIntervalsLoading = std::exchange (intervalInput.loadingFromModel, true);
    const auto wasUpdating = std::exchange (updatingFromModel, true);

    const auto& focused = velmoProcessor.blocks[(size_t) velmoProcessor.focusedBlockIndex]->state;
    intervalInput.loadModelIntoWidgets();
    stepEffects.reloadFromModel (false);
    sequenceControls.refreshWidgetsFromModel();
    sequenceControls.setMidiVelocityEnabled (focused.sequenceSettings.midiVelocityEnabled, false);
    userComments.setCommentText (getUserCommentForBlock (velmoProcessor.focusedBlockIndex));
    presentFocusedPatternInDisplays();

    sequenceControls.updatingFromModel = wasSequenceUpdating;
    intervalInput.loadingFromModel = wasIntervalsLoading;
    updatingFromModel = wasUpdating;
}

juce::String VelmoAudioProcessorEditor::getUserCommentForBlock (int blockIndex) const
{
    return velmoProcessor.getBlockUserComment (blockIndex);
}

//======================================================================================================================
// The computer-keyboard piano.

bool VelmoAudioProcessorEditor::isStandaloneKeyboardEnabled() const
{
    return standaloneKeyboard.isEnabled();
}

void VelmoAudioProcessorEditor::setStandaloneKeyboardEnabled (bool on)
{
    standaloneKeyboard.setEnabled (on);
}

int VelmoAudioProcessorEditor::getStandaloneKeyboardNoteForChar (wchar_t key) const
{
    return standaloneKeyboard.getNoteForChar (key);
}

void VelmoAudioProcessorEditor::handleStandaloneKeyboardNoteOn (wchar_t key, int note)
{
    standaloneKeyboard.handleNoteOn (key, note);
}

void VelmoAudioProcessorEditor::handleStandaloneKeyboardNoteOff (wchar_t key)
{
    standaloneKeyboard.handleNoteOff (key);
}

void VelmoAudioProcessorEditor::releaseAllStandaloneKeyboardNotes()
{
    standaloneKeyboard.releaseAllNotes();
}

void VelmoAudioProcessorEditor::changeStandaloneKeyboardOctave (int delta)
{
    standaloneKeyboard.changeOctave (delta);
}

void VelmoAudioProcessorEditor::changeStandaloneKeyboardVelocity (int delta)
{
    standaloneKeyboard.changeVelocity (delta);
}

bool VelmoAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return standaloneKeyboard.keyPressed (key);
}

bool VelmoAudioProcessorEditor::keyStateChanged (bool, juce::Component*)
{
    return standaloneKeyboard.keyStateChanged();
}
