/*
 * Calls the handlers that the window installs on its piano, header, pages, sequence panel and
 * panes, and checks what they leave in the real processor: the held note, the stored settings, the
 * bank layer, the engine's state and the list of compiled patterns. Where the handler itself is
 * the subject, the tests fill its callback slot's place in the flow by calling the slot directly;
 * controls are used where the way from the control matters. The settings are usually written first
 * and the slot called after, as the handler reads them from the model.
 */
#include "EditorWiringTestRig.h"

#include "model/PlaybackSequenceBuilder.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <functional>

using namespace velmo::test;

// The piano, the header, the StepFX page's title bar and providers, the sequence panel and the panes act through the
// window's handlers on the real processor.

namespace
{
using PanelWiring = WiredWindow;

// The tests on this fixture need the standalone run mode, for the tempo knob and for playing notes
// from the computer keyboard.
class StandalonePanelWiring : public WiredWindow
{
protected:
    StandalonePanelWiring() : WiredWindow (VelmoAudioProcessor::RunMode::standalone) {}
};

using Pane = VelmoAudioProcessorEditor::RightDisplayPane;
} // namespace

//======================================================================================================================
// The piano.

TEST_F (PanelWiring, ThePianoPlaysIntoTheProcessorOnChannelZero)
{
    auto& piano = editor().kbDisplayPiano;
    auto& engine = engineOf (0);

    inAMessage ([&] { piano.onNoteOn (60, 90); });
    EXPECT_EQ (engine.getHeldNote(), 60);
    EXPECT_EQ (engine.getHeldVelocity(), 90);

    inAMessage ([&] { piano.onNoteVelocityChanged (60, 40); });
    EXPECT_EQ (engine.getHeldVelocity(), 40) << "moving within the key changes the held note's velocity";

    // Dragging onto the next key: the first key's note-off reaches the processor before the second key's note-on.
    inAMessage ([&] { piano.onNoteOff (60); });
    inAMessage ([&] { piano.onNoteOn (62, 70); });
    // This is the whole log since the test began. The velocity change made in between has no
    // entry, which shows that it adjusted the held note without a new note-on or note-off.
    const std::vector<std::pair<bool, int>> routed{{true, 60}, {false, 60}, {true, 62}};
    EXPECT_EQ (inputNotes, routed);
    EXPECT_EQ (engine.getHeldNote(), 62);

    inAMessage ([&] { piano.onNoteOff (62); });
    EXPECT_EQ (engine.getHeldNote(), -1);
}

//======================================================================================================================
// The header.

TEST_F (PanelWiring, TransposeChangesTheProcessorWithoutRecompiling)
{
    inAMessage ([&] { editor().presetHeader.transposeKnob.setValue (-3, juce::sendNotificationSync); });
    EXPECT_EQ (processor().globalTranspose, -3);
    // The transposition is a value of the processor and not part of the pattern, so changing it
    // must not cost a compile.
    EXPECT_TRUE (compiled.empty());
}

TEST_F (PanelWiring, PanicStopsEverythingAndForgetsTheInputNotes)
{
    inAMessage ([&] { editor().kbDisplayPiano.onNoteOn (60, 100); });
    ASSERT_TRUE (engineOf (0).isPlaying());
    // Input notes are planted both in the piano and in the wiring's count, as the click above
    // concerns neither. Without them the checks for empty lists would prove nothing.
    editor().kbDisplayPiano.midiInputNoteOn (60);
    editor().wiring.heldInputNotes[60] = 1;

    editor().presetHeader.panicButton.triggerClick();
    // triggerClick() only posts the click; the handler runs when the messages are pumped.
    pumpMessages (20);

    EXPECT_FALSE (engineOf (0).isPlaying());
    EXPECT_TRUE (editor().kbDisplayPiano.getHeldMidiInputNotes().empty());
    EXPECT_TRUE (editor().wiring.heldInputNotes.empty());

    saveScreenshot (renderComponent (editor()), "wiring/after-panic.png");
}

TEST_F (StandalonePanelWiring, TheTempoKnobSetsTheProcessorTempo)
{
    inAMessage ([&] { editor().presetHeader.tempoKnob.setValue (133.0, juce::sendNotificationSync); });
    EXPECT_EQ (processor().tempo, 133.0);
}

TEST_F (StandalonePanelWiring, TurningTheKeyboardOffReleasesTheHeldKeys)
{
    auto& button = editor().presetHeader.keyboardButton;
    button.triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (editor().isStandaloneKeyboardEnabled());
    // No key release follows. The held note can end only because the keyboard is switched off,
    // which would otherwise leave it sounding with no key to release it.
    inAMessage ([&] { editor().handleStandaloneKeyboardNoteOn ('z', 60); });
    ASSERT_EQ (engineOf (0).getHeldNote(), 60);

    button.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (editor().isStandaloneKeyboardEnabled());
    EXPECT_EQ (engineOf (0).getHeldNote(), -1);
}

//======================================================================================================================
// The StepFX page's title bar and providers.

TEST_F (PanelWiring, AVoidTitleBarStoresItsOwnShiftsWithinTheirRanges)
{
    xy().blocks[0].type = 1;
    // The type is written into the arrangement first and announced afterwards, so the handler
    // finds the model and the message in agreement.
    inAMessage ([&] { xy().onBlockTypeChanged (0, 1); });
    auto& page = editor().stepEffects;
    const auto& settings = stateOf (0).sequenceSettings;

    // Both requests lie outside their ranges and are limited on the way in: an octave shift of 5
    // is stored as 2, a semitone shift of -9 as -7.
    page.onVoidOctaveShiftChanged (5);
    page.onVoidSemitoneShiftChanged (-9);
    page.onVoidShiftModeChanged (true);
    page.onVelocityThroughChanged (false);
    EXPECT_EQ (settings.voidOctaveShift, 2);
    EXPECT_EQ (settings.voidSemitoneShift, -7);
    EXPECT_TRUE (settings.voidShiftSemitoneMode);
    EXPECT_FALSE (settings.voidVelocityEnabled);
    EXPECT_TRUE (settings.midiVelocityEnabled) << "the panel's own switch stays";

    // The title bar's state is built from what was stored, so it must show the limited values and
    // not those asked for.
    const auto shown = editor().wiring.buildPermanentSequenceControlState();
    EXPECT_EQ (shown.octaveShift, 2);
    EXPECT_EQ (shown.semitoneShift, -7);
    EXPECT_TRUE (shown.semitoneShiftMode);
    EXPECT_FALSE (shown.velocityThrough);
    EXPECT_TRUE (shown.controlsEnabled);
}

TEST_F (PanelWiring, ANormalTitleBarMirrorsTheSequencePanel)
{
    auto& settings = stateOf (0).sequenceSettings;
    auto& page = editor().stepEffects;
    // The stored values differ from one another, so a shown field that read its neighbour's
    // setting would be noticed.
    settings.midiOctaveShift = 1;
    settings.midiSemitoneShift = 4;
    settings.midiShiftSemitoneMode = true;
    settings.clockSyncMode = 2;
    settings.sustainState = 3; // Trig Free, menu entry 4

    page.onVoidOctaveShiftChanged (-2);
    page.onVoidSemitoneShiftChanged (5);
    EXPECT_EQ (settings.voidOctaveShift, 0) << "only a void pattern has these";
    EXPECT_EQ (settings.voidSemitoneShift, 0);

    const auto shown = editor().wiring.buildPermanentSequenceControlState();
    // The menu's order is not the order of the stored states: state 3 is shown as entry 4, while
    // entry 1, chosen below, is stored as state 1. An index must therefore be translated in both
    // directions.
    EXPECT_EQ (shown.playModeIndex, 4);
    EXPECT_EQ (shown.patternSyncMode, 2);
    EXPECT_EQ (shown.octaveShift, 1);
    EXPECT_EQ (shown.semitoneShift, 4);
    EXPECT_TRUE (shown.semitoneShiftMode);

    inAMessage ([&] { page.onVelocityThroughChanged (false); });
    EXPECT_FALSE (settings.midiVelocityEnabled);
    inAMessage ([&] { page.onPlayModeChanged (1); });
    EXPECT_EQ (settings.sustainState, 1);
    inAMessage ([&] { page.onPatternSyncChanged (1); });
    EXPECT_EQ (settings.clockSyncMode, 1);
}

TEST_F (PanelWiring, TheRightPanelButtonTogglesCommentsSettingsAndTheDynamicDisplayOnceEach)
{
    auto& page = editor().stepEffects;
    // A copy of the visibility flags, since the toggles that follow change the window's own array.
    const auto before = editor().rightPaneVisible;

    page.onToggleCommentsPane();
    page.onToggleSettingsPane();
    page.onToggleDynamicDisplayPane();

    const auto after = editor().rightPaneVisible;
    EXPECT_NE (after[Pane::comments], before[Pane::comments]);
    EXPECT_NE (after[Pane::settings], before[Pane::settings]);
    EXPECT_NE (after[Pane::dynamicDisplay], before[Pane::dynamicDisplay]);
    EXPECT_EQ (after[Pane::textDisplay], before[Pane::textDisplay]);

    // The statistics strip's toggles act on the same panes; a value outside them is ignored.
    editor().textDisplayStats.onPaneButtonClicked ((TextDisplayStats::PaneButton) Pane::comments);
    // The comments pane has now been toggled twice, once from each place, so it is back where it
    // began. That holds only if both act on the same flag.
    EXPECT_EQ (editor().rightPaneVisible[Pane::comments], before[Pane::comments]);
    const auto beforeOutOfRange = editor().rightPaneVisible;
    // The cast makes a value that names no pane. It must be turned away before it is used as an
    // index into the visibility flags.
    editor().textDisplayStats.onPaneButtonClicked ((TextDisplayStats::PaneButton) 7);
    EXPECT_EQ (editor().rightPaneVisible, beforeOutOfRange);
}

TEST_F (PanelWiring, AVoidPatternGivesTheDisplaysNoIntervals)
{
    auto& piano = editor().kbDisplayPiano;
    // The rebuild gives the piano a path first; only then does the zero after the change to void
    // say anything.
    inAMessage ([&] { editor().intervalInput.rebuildSequence(); });
    ASSERT_GT (piano.getCycleNoteCount(), 0);

    xy().blocks[0].type = 1;
    inAMessage ([&] { xy().onBlockTypeChanged (0, 1); });
    inAMessage ([&] { editor().intervalInput.rebuildSequence(); });
    EXPECT_EQ (piano.getCycleNoteCount(), 0);
}

//======================================================================================================================
// The sequence panel: every slot, with what its handler leaves behind.

namespace
{
// One row of the table: a slot to call and the two effects expected of it, a stored layer and a
// compile. The two are separate because a play mode change stores its layer but compiles nothing.
struct SlotCase
{
    const char* slot;
    std::function<void (VelmoAudioProcessorEditor&)> call;
    bool capturesLayer; // the edited settings reach the cue bank's layer (every push stores it)
    bool recompiles;
};

std::vector<SlotCase> sequenceSlots()
{
    using E = VelmoAudioProcessorEditor;
    return {
        {"onSettingsChanged", [] (E& e) { e.sequenceControls.onSettingsChanged(); }, true, true},
        {"onLoopStateChanged", [] (E& e) { e.sequenceControls.onLoopStateChanged (2); }, true, true},
        {"onClockResolutionChanged", [] (E& e) { e.sequenceControls.onClockResolutionChanged (3); }, true, true},
        {"onFundamentalChanged", [] (E& e) { e.sequenceControls.onFundamentalChanged(); }, true, true},
        {"onDirectionBankChanged", [] (E& e) { e.sequenceControls.onDirectionBankChanged(); }, true, true},
        {"onColumnEdited", [] (E& e) { e.sequenceControls.onColumnEdited(); }, true, true},
        {"onPlaybackSettingsChanged", [] (E& e) { e.sequenceControls.onPlaybackSettingsChanged(); }, false, false},
        {"onClockChanged", [] (E& e) { e.sequenceControls.onClockChanged(); }, true, true},
        {"onStackChanged", [] (E& e) { e.sequenceControls.onStackChanged(); }, true, true},
        {"onVelocityThroughChanged", [] (E& e) { e.sequenceControls.onVelocityThroughChanged (false); }, true, true},
        {"onPlayModeChanged", [] (E& e) { e.sequenceControls.onPlayModeChanged(); }, true, false},
        {"onPatternMatrixClicked", [] (E& e) { e.sequenceControls.onPatternMatrixClicked(); }, false, false},
        {"onPushActiveClockBank", [] (E& e) { e.sequenceControls.onPushActiveClockBank(); }, false, false},
        {"onStepReset", [] (E& e) { e.sequenceControls.onStepReset(); }, false, false},
        // The lock rewrites the steps' lengths, so the page's change recompiles.
        {"onDurationLockChanged", [] (E& e) { e.sequenceControls.onDurationLockChanged (true); }, true, true},
        {"onPerStepDirectionChanged", [] (E& e) { e.sequenceControls.onPerStepDirectionChanged (true); }, true, true},
    };
}
} // namespace

TEST_F (PanelWiring, EverySequencePanelSlotActsOnTheFocusedBlock)
{
    for (const auto& c : sequenceSlots())
    {
        SCOPED_TRACE (c.slot);
        auto& state = stateOf (0);
        ASSERT_TRUE (editor().sequenceControls.onSettingsChanged) << "every slot is filled";
        // The shown settings and the cue bank's layer are made to differ, 1 against 0. A 1 in the
        // layer after the call therefore means that the handler stored the shown settings there.
        state.sequenceSettings.midiOctaveShift = 1;
        state.bankSequenceLayers[0].midiOctaveShift = 0;
        // Emptied for each slot, so that a compile caused by the previous one is not counted here.
        compiled.clear();

        inAMessage ([&] { c.call (editor()); });

        EXPECT_EQ (state.bankSequenceLayers[0].midiOctaveShift == 1, c.capturesLayer);
        EXPECT_EQ (!compiled.empty(), c.recompiles);
        // Put back so that the shift does not carry over into what follows; the next pass sets
        // both sides again.
        state.sequenceSettings.midiOctaveShift = 0;
    }
}

TEST_F (PanelWiring, WhileThePagesLoadAnEditStoresNoLayerAndCompilesNothing)
{
    auto& state = stateOf (0);
    state.sequenceSettings.midiOctaveShift = 1;
    // While this flag is up the pages are being filled from the model, and storing them would
    // write unfinished values back.
    editor().updatingFromModel = true;
    // Slots that store no layer have nothing to hold back, and the play mode slot, which stores
    // without compiling, is left out.
    for (const auto& c : sequenceSlots())
        if (c.capturesLayer && std::string (c.slot) != "onPlayModeChanged")
        {
            SCOPED_TRACE (c.slot);
            inAMessage ([&] { c.call (editor()); });
        }
    editor().updatingFromModel = false;
    // One check after the loop is enough: the layer starts at 0 and any slot that got through
    // would have left a 1 in it.
    EXPECT_EQ (state.bankSequenceLayers[0].midiOctaveShift, 0);
    EXPECT_TRUE (compiled.empty());
}

TEST_F (PanelWiring, PlayModeCommitsStoresTheLayerAndReachesTheEngine)
{
    auto& settings = stateOf (0).sequenceSettings;
    settings.sustainState = 1; // Loop Off
    // The model already holds the new mode. The handler's work is to copy it to the layer and to
    // pass it to the engine, which would otherwise go on in its old mode.
    inAMessage ([&] { editor().sequenceControls.onPlayModeChanged(); });
    EXPECT_EQ (stateOf (0).bankSequenceLayers[0].sustainState, 1);
    EXPECT_EQ (engineOf (0).getSustainMode(), PlaybackEngine::SustainMode::loopOff);
}

TEST_F (PanelWiring, FixedRestartsThePatternAndMidiTransposeStopsIt)
{
    auto& settings = stateOf (0).sequenceSettings;
    inAMessage ([&] { editor().kbDisplayPiano.onNoteOn (60, 100); });
    ASSERT_TRUE (engineOf (0).isPlaying());

    settings.midiTransposeActive = false;
    compiled.clear();
    // The setting is written before the slot is called, and the handler chooses by it: off
    // compiles the pattern afresh and forgets the last played key, on stops the engine.
    inAMessage ([&] { editor().sequenceControls.onMidiTransposeModeChanged(); });
    EXPECT_FALSE (compiled.empty()) << "Fixed recompiles the pattern from its start";
    EXPECT_EQ (stateOf (0).runtimeState.lastPlayedMidiNote, -1);

    settings.midiTransposeActive = true;
    inAMessage ([&] { editor().sequenceControls.onMidiTransposeModeChanged(); });
    EXPECT_FALSE (engineOf (0).isPlaying()) << "MIDI Transpose waits for the next key";
}

TEST_F (PanelWiring, MethodGivesThePianoItsLoopMode)
{
    struct Case
    {
        int loopState;
        PatternLoopMode mode;
    };
    // States 2 and 1 have modes of their own. A state of 5, outside the known ones, has to fall
    // back to Once just as 0 does, and not reach the piano as an invalid mode.
    for (const auto& c : {Case{2, PatternLoopMode::Fill}, Case{1, PatternLoopMode::Finish},
                          Case{0, PatternLoopMode::Once}, Case{5, PatternLoopMode::Once}})
    {
        inAMessage ([&] { editor().sequenceControls.onLoopStateChanged (c.loopState); });
        EXPECT_EQ (editor().kbDisplayPiano.getLoopMode(), c.mode) << c.loopState;
    }
}

TEST_F (PanelWiring, StepResetRestartsTheFocusedBlock)
{
    // A Loop Off pattern ends its run at a step reset; the next key starts it from its first step.
    drawBlock (60, 72);
    // Both blocks get the same mode, so the only difference between them at the reset is which one
    // is focused.
    for (int index : {0, 1})
        stateOf (index).sequenceSettings.sustainState = 1;
    // The panel's handler serves the focused block alone, so block 1 gets its settings through the
    // processor in the next step. Key 64 lies in both ranges and starts both engines.
    inAMessage ([&] { editor().sequenceControls.onPlayModeChanged(); });
    inAMessage ([&] { processor().applyPlaybackSettingsToBlock (1); });
    inAMessage ([&] { editor().kbDisplayPiano.onNoteOn (64, 100); });
    ASSERT_TRUE (engineOf (0).isPlaying());
    ASSERT_TRUE (engineOf (1).isPlaying());

    inAMessage ([&] { editor().sequenceControls.onStepReset(); });
    EXPECT_FALSE (engineOf (0).isPlaying());
    EXPECT_TRUE (engineOf (1).isPlaying()) << "only the focused block";
}

//======================================================================================================================
// The settings pane.

TEST_F (PanelWiring, TheSettingsSwitchesReachTheirPanels)
{
    // The warning switch is tried in both directions, so the result does not depend on its
    // starting value. The remaining slots are only checked for being filled and are not called.
    auto& settings = editor().patternSettings;
    settings.onWarnDeleteMadrigalsChanged (false);
    EXPECT_FALSE (xy().warnBeforeDeletingMadrigal);
    settings.onWarnDeleteMadrigalsChanged (true);
    EXPECT_TRUE (xy().warnBeforeDeletingMadrigal);
    EXPECT_TRUE (settings.onPolyphonicOverlapHighlightingChanged);
    EXPECT_TRUE (settings.onPatternsDirectoryChanged);
    EXPECT_TRUE (settings.onPresetsDirectoryChanged);
}
