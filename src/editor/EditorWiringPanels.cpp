// The handlers of the panels around the focused block: the statistics strip and the comments and settings panes, the
// StepFX page's providers and title bar, the sequence panel, the Intervals page, the piano and the header.

#include "editor/EditorWiring.h"

#include "editor/PluginEditor.h"
#include "model/PlaybackSequenceBuilder.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
// Upper bound for a button value that may be cast to a right-hand pane: 0 to 3 pass, 4 is dropped.
// The cast goes by number alone, so the button enum and the window's pane enum have to keep the
// same order, and a pane added to both needs this count raised.
constexpr int kPaneCount = 4;
}

// The handlers keep this pointer and reach the window through it, so the wiring object has to live
// as long as the panels may still call them.
void EditorWiring::installPaneHandlers()
{
    editor.textDisplayStats.onPaneButtonClicked = [this] (TextDisplayStats::PaneButton button)
    {
        const int pane = (int) button;
        if (pane >= 0 && pane < kPaneCount)
            editor.toggleRightDisplayPane ((VelmoAudioProcessorEditor::RightDisplayPane) pane);
    };
    editor.userComments.onCommentChanged = [this]
    {
        // The flag decides here, not the block index: after the last block is deleted, the focused
        // index is 0 again while no pattern is selected, and a comment typed then would land on a
        // block that is out of sight.
        if (!editor.noPatternSelected)
            editor.commitFocusedUserComment();
    };
}

void EditorWiring::installSettingsHandlers()
{
    auto& settings = editor.patternSettings;
    // The toggle's present value is copied first because the callback reports later changes alone.
    // Without this line the loader would keep its own default until the user touches the toggle.
    // The overlap highlighting below is set up in the same two steps.
    editor.xyLoader.warnBeforeDeletingMadrigal = settings.warnDeleteMadrigalsToggle.getToggleState();
    settings.onWarnDeleteMadrigalsChanged = [this] (bool on) { editor.xyLoader.warnBeforeDeletingMadrigal = on; };
    editor.kbDisplayPiano.setPolyphonicOverlapHighlighting (settings.overlapHighlightingToggle.getToggleState());
    settings.onPolyphonicOverlapHighlightingChanged = [this] (bool on)
    { editor.kbDisplayPiano.setPolyphonicOverlapHighlighting (on); };
    settings.onPatternsDirectoryChanged = [this] { editor.stepEffects.refreshPatternList(); };
    settings.onPresetsDirectoryChanged = [this] { editor.presetHeader.refreshPresetList(); };
}

//======================================================================================================================
// The StepFX page.

void EditorWiring::installStepEffectsHandlers()
{
    // These locals are references to members of the window, so the lambdas that capture them by
    // reference still point at the panels after this method has returned.
    auto& page = editor.stepEffects;
    auto& sequence = editor.sequenceControls;
    auto& intervals = editor.intervalInput;

    page.setStaticPatternNotesProvider ([&intervals] { return intervals.buildCurrentStaticMidiSequence(); });
    page.setIntervalRowLabelsProvider ([&intervals] { return intervals.getRowLabels(); });
    page.setStackBankSizeProvider ([&sequence] (int bank) { return (int) sequence.getStackBankEntries (bank).size(); });
    page.setPermanentSequenceControlStateProvider ([this] { return buildPermanentSequenceControlState(); });

    page.onPlayModeChanged = [&sequence] (int index) { sequence.setSustainModeIndex (index); };
    page.onStepResetClicked = [&sequence] { sequence.triggerStepReset(); };
    page.onVelocityThroughChanged = [this, &sequence] (bool on)
    {
        // One control serves both pattern types. With void settings at hand the value goes
        // straight into them; otherwise the sequence panel takes it and deals with it as its own
        // setting.
        if (auto* voidSettings = editor.getFocusedVoidSequenceSettings())
            voidSettings->voidVelocityEnabled = on;
        else
            sequence.setMidiVelocityEnabled (on, true);
    };
    page.onPatternSyncChanged = [&sequence] (int mode) { sequence.setPatternSyncMode (mode); };
    page.onVoidOctaveShiftChanged = [this] (int shift)
    {
        // Void settings exist only for some focused patterns, so the pointer is tested at each
        // call and the change is dropped when it is null. The stored octave stays within -2 to 2:
        // a shift of 3 is kept as 2.
        if (auto* voidSettings = editor.getFocusedVoidSequenceSettings())
            voidSettings->voidOctaveShift = std::clamp (shift, -2, 2);
    };
    page.onVoidSemitoneShiftChanged = [this] (int shift)
    {
        if (auto* voidSettings = editor.getFocusedVoidSequenceSettings())
            voidSettings->voidSemitoneShift = std::clamp (shift, -7, 7);
    };
    page.onVoidShiftModeChanged = [this] (bool semitoneMode)
    {
        if (auto* voidSettings = editor.getFocusedVoidSequenceSettings())
            voidSettings->voidShiftSemitoneMode = semitoneMode;
    };
    page.onChange = [this] { handleStepEffectsModelChanged(); };
    page.onViewChanged = [this] { editor.resized(); };

    using Pane = VelmoAudioProcessorEditor::RightDisplayPane;
    page.onToggleCommentsPane = [this] { editor.toggleRightDisplayPane (Pane::comments); };
    page.onToggleSettingsPane = [this] { editor.toggleRightDisplayPane (Pane::settings); };
    page.onToggleDynamicDisplayPane = [this] { editor.toggleRightDisplayPane (Pane::dynamicDisplay); };

    sequence.onDurationLockChanged = [&page] (bool locked) { page.setDurationLocked (locked); };
    sequence.onPerStepDirectionChanged = [this, &page] (bool on)
    {
        // The page learns of the new mode before the merge, so whatever the merge reads from the
        // page already matches the panel.
        page.setPerStepDirectionEnabled (on);
        editor.mergeAndPushToEngine (true);
    };
    intervals.onRowsChanged = [this, &page]
    {
        page.syncRowsFromInput();
        // More rows scroll, and a scroll bar may take room from the one row the top band's limit keeps in sight.
        if (editor.topBandHeight > editor.computeWindowRegions().tallestTopBand)
            editor.resized();
    };
    intervals.onViewChanged = [this] { editor.resized(); };
}

// Gives the StepFX page a fresh snapshot of values that live elsewhere. It is asked for through
// the provider set in installStepEffectsHandlers, so the page needs no copy of its own to keep in
// step.
StepEffects::PermanentSequenceControlState EditorWiring::buildPermanentSequenceControlState() const
{
    StepEffects::PermanentSequenceControlState state;
    // Without a focused pattern the sequence panel may still point at a block that is gone: nothing to show.
    if (editor.noPatternSelected || !editor.hasFocusedBlock())
        return state;
    const auto& sequence = editor.sequenceControls;
    state.playModeIndex = sequence.getSustainModeIndex();
    state.patternSyncMode = sequence.getPatternSyncMode();
    // Set only past the guard above, so the early return hands back the default state without this
    // flag having been raised.
    state.controlsEnabled = true;

    // Void settings win over the panel's own. If neither pointer is set, velocity and shifts keep
    // their defaults although the play mode and sync mode above are filled in.
    if (const auto* voidSettings = editor.getFocusedVoidSequenceSettings())
    {
        state.velocityThrough = voidSettings->voidVelocityEnabled;
        state.octaveShift = voidSettings->voidOctaveShift;
        state.semitoneShift = voidSettings->voidSemitoneShift;
        state.semitoneShiftMode = voidSettings->voidShiftSemitoneMode;
    }
    else if (const auto* settings = sequence.settings)
    {
        state.velocityThrough = settings->midiVelocityEnabled;
        state.octaveShift = settings->midiOctaveShift;
        state.semitoneShift = settings->midiSemitoneShift;
        state.semitoneShiftMode = settings->midiShiftSemitoneMode;
    }
    return state;
}

void EditorWiring::handleStepEffectsModelChanged()
{
    // A change reported while the window is being filled from the model comes from that filling,
    // not from the user. Going on would rebuild and route from a half-filled page.
    if (editor.updatingFromModel)
        return;
    if (auto* block = focusedBlock())
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (editor.velmoProcessor);
        block->pushInternalMidiClockMultiplierToEngines();
    }
    editor.refreshFocusedPolyphonicPianoDisplayState();
    {
        // A second, separate edit: the piano refresh above runs outside both, so the model is not
        // held in an edit while the display is brought up to date.
        const VelmoAudioProcessor::ScopedModelEdit edit (editor.velmoProcessor);
        editor.velmoProcessor.processPatternStepResetDestinations();
    }
    editor.xyLoader.refreshIoRoutingControls();
    // Rebuilt last, once the clock multiplier and the step reset destinations have been dealt
    // with, so the sequence is made from the finished state.
    editor.intervalInput.rebuildSequence();
}

//======================================================================================================================
// The sequence panel, the Intervals page and the piano.

void EditorWiring::installPanelHandlers()
{
    auto& processor = editor.velmoProcessor;
    auto& piano = editor.kbDisplayPiano;
    auto& intervals = editor.intervalInput;
    auto& sequence = editor.sequenceControls;

    // The piano's notes enter the processor like notes from outside, on channel 0.
    // While a compiled pattern is pushed into the displays, the piano builds from what was compiled (modulation
    // included), not from the block's stored settings; that build is not the panel's sequence length either.
    const auto& overlays = editor.pianoOverlays;
    // The lambda spells out its return type because a deduced one would drop the reference and
    // return a copy of the settings. The same holds for the other providers that return a
    // reference.
    piano.setSequenceSettingsProvider (
        [this, &overlays]() -> const SequenceSettings&
        {
            return overlays.pushingCompiledPattern ? overlays.compiledDisplaySettings
                                                   : editor.modelForPages().sequenceSettings;
        });
    // Tests the same flag as the settings provider above, so settings and runtime state come from
    // the same source. Changing one without the other would let the piano mix compiled settings
    // with stored state.
    piano.setPatternRuntimeStateProvider (
        [this, &overlays]() -> const PatternRuntimeState&
        {
            return overlays.pushingCompiledPattern ? overlays.compiledDisplayRuntimeState
                                                   : editor.modelForPages().runtimeState;
        });
    piano.onDisplayLengthChanged = [&piano, &sequence, &overlays] (int length)
    {
        if (overlays.pushingCompiledPattern)
            return;
        // The full length is at least 1: a display length of 0 is passed on as 1. It is set before
        // the sequence length, which takes the reported value unchanged.
        sequence.setFullPatternLength (std::max (1, piano.getDisplayLength()));
        sequence.setSequenceLength (length);
    };
    piano.onNoteOn = [this] (int note, int velocity) { pianoNoteOn (note, velocity); };
    piano.onNoteVelocityChanged = [this] (int note, int velocity) { pianoNoteVelocityChanged (note, velocity); };
    piano.onNoteOff = [this] (int note) { pianoNoteOff (note); };

    // Unlike the piano, the Intervals page reads the model even during a compiled push, since it
    // edits the stored pattern and not the modulated result.
    intervals.setSequenceSettingsProvider ([this]() -> const SequenceSettings&
                                           { return editor.modelForPages().sequenceSettings; });
    intervals.setPatternRuntimeStateProvider ([this]() -> const PatternRuntimeState&
                                              { return editor.modelForPages().runtimeState; });
    // A void pattern has no intervals of its own, and no pattern none at all: the displays show none, and the note
    // list the text pane, the identity strip and the piano read is emptied after the page set it.
    intervals.setLegacyIntervalsConsumer (
        [this] (const std::vector<int>& list, int root)
        {
            // Decided anew at each delivery, so a change of pattern type shows with the next list.
            // The root is passed on even when the list is emptied.
            const bool blank = !editor.displaysShowPatternNotes();
            // The note list is cleared only if it holds something, so repeated blank deliveries do
            // not write an empty list again and again.
            if (blank && !editor.velmoProcessor.intervalSequence.getMidiSequence().empty())
                editor.velmoProcessor.intervalSequence.setMidiSequence ({});
            const auto shown = blank ? std::vector<int>{} : list;
            editor.kbDisplayDynamic.setIntervals (shown, root);
            editor.mandalaDisplay.setIntervals (shown, root);
            editor.refreshFocusedAuxiliaryPatternDisplays();
        });
    intervals.setIntervalEntriesConsumer (
        [this] (const std::vector<IntervalEntry>& entries, int root)
        {
            editor.kbDisplayPiano.setIntervalEntries (
                editor.displaysShowPatternNotes() ? entries : std::vector<IntervalEntry>{}, root);
        });
    intervals.setPatternStatsConsumer (
        [this] (const std::vector<int>& notes)
        {
            const auto shown = editor.displaysShowPatternNotes() ? notes : std::vector<int>{};
            editor.textDisplayPattern.setIntervals (shown);
            editor.textDisplayStats.setIntervals (shown);
            editor.refreshFocusedAuxiliaryPatternDisplays();
        });
    intervals.onPatternChanged = [this] { editor.mergeAndPushToEngine (true); };

    sequence.onSettingsChanged = [this] { handleSequenceEdit(); };
    sequence.onLoopStateChanged = [this] (int loopState) { handleMethodChanged (loopState); };
    sequence.onClockResolutionChanged = [this] (int)
    {
        // Stricter than handleSequenceEdit: without a focused block, or while the window is filled
        // from the model, neither the capture nor the merge happens.
        if (editor.updatingFromModel || focusedBlock() == nullptr)
            return;
        editor.captureVisibleStepFxBankSequenceLayer();
        editor.mergeAndPushToEngine (true);
    };
    sequence.onFundamentalChanged = [this, &intervals]
    {
        if (!editor.updatingFromModel)
            intervals.rebuildSequence();
    };
    sequence.onDirectionBankChanged = [this] { handleSequenceEdit(); };
    sequence.onColumnEdited = [this] { handleSequenceEdit(); };
    // The processor ignores an index outside its list.
    sequence.onPlaybackSettingsChanged = [&processor]
    { processor.applyPlaybackSettingsToBlock (processor.focusedBlockIndex); };
    sequence.onClockChanged = [this] { handleClockChanged(); };
    sequence.onStackChanged = [this] { handleSequenceEdit(); };
    sequence.onMidiTransposeModeChanged = [this] { handleMidiTransposeModeChanged(); };
    sequence.onVelocityThroughChanged = [this] (bool on)
    {
        if (editor.updatingFromModel)
            return;
        // The flag is written into the block's interval pattern before the merge, so the merge
        // finds the new value there.
        if (auto* block = focusedBlock())
            block->state.intervalPattern.midiVelocityEnabled = on;
        editor.mergeAndPushToEngine (true);
    };
    sequence.onPlayModeChanged = [this] { handlePlayModeChanged(); };
    sequence.onPatternMatrixClicked = [this]
    {
        editor.stepEffects.togglePatternMatrixOverlay();
        editor.resized();
    };
    sequence.onPushActiveClockBank = [this, &processor, &sequence]
    {
        if (focusedBlock() == nullptr)
            return;
        // The processor gets just a block index in the next call, so what the panel shows has to
        // be in the model by then; the other way round, the old settings would be applied.
        sequence.commitCurrentSettingsToModel();
        processor.applyPlaybackSettingsToBlock (processor.focusedBlockIndex);
    };
    sequence.onStepReset = [this, &processor]
    {
        if (focusedBlock() != nullptr)
            processor.resetPatternStep (processor.focusedBlockIndex);
    };
}

// Shared by edits of settings, direction banks, columns and stacks. The visible bank is captured
// only for a real user edit on an existing block, but the merge runs in either case.
void EditorWiring::handleSequenceEdit()
{
    if (!editor.updatingFromModel && focusedBlock() != nullptr)
        editor.captureVisibleStepFxBankSequenceLayer();
    editor.mergeAndPushToEngine (true);
}

void EditorWiring::handleMethodChanged (int loopState)
{
    // A loop state of 1 becomes Finish and 2 becomes Fill; 0 and any unexpected number fall back
    // to Once.
    const auto mode = loopState == 1   ? PatternLoopMode::Finish
                      : loopState == 2 ? PatternLoopMode::Fill
                                       : PatternLoopMode::Once;
    editor.kbDisplayPiano.setLoopMode (mode);
    editor.mergeAndPushToEngine (true);
}

void EditorWiring::handleClockChanged()
{
    // The clock bank goes to the engine even while the window is being filled from the model. Only
    // the capture and the merge, which would write the panel back, wait for a user edit.
    editor.sequenceControls.pushActiveClockBankToEngine();
    if (!editor.updatingFromModel && focusedBlock() != nullptr)
    {
        editor.captureVisibleStepFxBankSequenceLayer();
        editor.mergeAndPushToEngine (true);
    }
    editor.sequenceControls.repaint();
}

void EditorWiring::handleMidiTransposeModeChanged()
{
    auto& processor = editor.velmoProcessor;
    auto& sequence = editor.sequenceControls;
    if (focusedBlock() == nullptr)
        return;

    const int focused = processor.focusedBlockIndex;
    // The order matters: the panel's values go into the model, the visible StepFX bank takes its
    // copy, and only then does the processor apply the block by index.
    sequence.commitCurrentSettingsToModel();
    editor.captureVisibleStepFxBankSequenceLayer();
    processor.applyPlaybackSettingsToBlock (focused);

    // Following the keys waits for the next key; a fixed pattern starts over from its first step.
    const auto* settings = sequence.settings;
    if (settings != nullptr && settings->midiTransposeActive)
    {
        processor.stopPatternPlayback (focused);
        return;
    }
    // With transposing off, the last played note is replaced by -1, which is no MIDI note, before
    // the pattern is pushed. The push passes false where the other handlers pass true.
    sequence.setLastPlayedMidiNote (-1, true);
    editor.mergeAndPushToEngine (false);
}

void EditorWiring::handlePlayModeChanged()
{
    // Nothing is merged here: the play mode is committed, captured in the visible bank and applied
    // to the running block, in that order.
    if (focusedBlock() == nullptr)
        return;
    editor.sequenceControls.commitCurrentSettingsToModel();
    editor.captureVisibleStepFxBankSequenceLayer();
    editor.velmoProcessor.applyPlaybackSettingsToBlock (editor.velmoProcessor.focusedBlockIndex);
}

void EditorWiring::pianoNoteOn (int note, int velocity)
{
    // The edit spans the whole call into the processor. The channel has to match the one in
    // pianoNoteOff, or the release would name a different note source than the press.
    const VelmoAudioProcessor::ScopedModelEdit edit (editor.velmoProcessor);
    editor.velmoProcessor.handleExternalNoteOn (note, velocity, 0);
}

void EditorWiring::pianoNoteVelocityChanged (int note, int velocity)
{
    const VelmoAudioProcessor::ScopedModelEdit edit (editor.velmoProcessor);
    editor.velmoProcessor.updateHeldNoteVelocity (note, velocity);
}

void EditorWiring::pianoNoteOff (int note)
{
    const VelmoAudioProcessor::ScopedModelEdit edit (editor.velmoProcessor);
    editor.velmoProcessor.handleExternalNoteOff (note, 0);
}

//======================================================================================================================
// The header.

void EditorWiring::installHeaderHandlers()
{
    auto& header = editor.presetHeader;
    header.onTempoChanged = [this] { handleTempoChanged(); };
    header.onTransposeChanged = [this] (int semitones) { handleTransposeChanged (semitones); };
    header.onPanic = [this] { handlePanic(); };
    // On only in the standalone application; off releases every held key.
    header.onKeyboardToggled = [this] (bool on) { editor.setStandaloneKeyboardEnabled (on); };
}

void EditorWiring::handleTempoChanged()
{
    // The cast cuts off the fraction, so a knob value of 120.7 sets a tempo of 120.
    editor.velmoProcessor.setPlaybackTempo ((int) editor.presetHeader.tempoKnob.getValue());
}

void EditorWiring::handleTransposeChanged (int semitones)
{
    // The engines add it as they send each note: nothing recompiles.
    const VelmoAudioProcessor::ScopedModelEdit edit (editor.velmoProcessor);
    // Limited to a fifth either way: a request for 12 semitones is stored as 7.
    editor.velmoProcessor.globalTranspose = std::clamp (semitones, -7, 7);
}

void EditorWiring::handlePanic()
{
    // Playback stops first, then the piano's keys and the list of held notes are emptied. The two
    // refreshes come last because they draw from that cleared state.
    editor.velmoProcessor.panicAllPlayback();
    editor.kbDisplayPiano.allMidiInputNotesOff();
    heldInputNotes.clear();
    editor.refreshFocusedPolyphonicPianoDisplayState();
    editor.refreshPianoOtherPatternOverlays();
}
