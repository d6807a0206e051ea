/*
 * Checks the sequence panel from its operations to its pixels: what is written to the bound
 * settings, which callbacks are raised, how values out of range are shown and written back, where
 * widgets sit and how they look. Most panel tests load settings into a PanelRig, empty its
 * callback log, act, and then compare the settings, the widgets and the exact list of events in
 * order. Refresh carries the settings to the widgets and commit carries them back, so several
 * tests run one after the other to find what changes on the way. The layout tests mostly call the
 * layout function with bare numbers, without a panel, while the screen tests render the panel over
 * a backdrop.
 */
#include "SequencePanelRig.h"
#include "controls/LitColours.h"
#include "pages/SequenceControls.h"
#include "pages/SequencePanelLayout.h"
#include "support/gui/Screenshots.h"
#include "support/gui/ShownText.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace velmo::test;

namespace
{
// U+1D15F, the musical quarter note, needs more than 16 bits, so it is built from its code point.
// The resolution knob shows it at its default value.
const juce::String quarterNote = juce::String::charToString (0x1D15F);

// A consistent pattern: everything in it survives a refresh and a commit unchanged.
SequenceSettings consistentFixture()
{
    // A new field belongs here with a value that differs from its default, or the round trip and
    // the reset test cannot notice that it is lost.
    SequenceSettings s;
    s.midiTransposeActive = false;
    s.fundamentalPC = 9;
    s.savedStartingOctave = 3;
    s.clockSyncMode = 1;
    // Starts run from 1 to 16, which fits the pattern length of 16 set by the test that binds this
    // fixture.
    s.savedStartOffsets = {3, 16, 1, 5, 9, 2, 1, 12, 7, 1, 4};
    s.rootStartOffset = 4;
    s.midiTransposeStartOffsets = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16};
    s.fixedKnobDirBanks[2] = 1;
    s.fixedKnobDirBanks[7] = 3;
    s.midiXposeDirBanks[4] = 2;
    // Must agree with the range of direction bank 2 below, the selected one. Commit copies the
    // pattern's Range into the selected bank, so a mismatch would change the fixture.
    s.rangeOctaves = 3;
    s.rangeSemitones = 5;

    // The selected and the global bank differ, here and for the stack, so a mix-up of the two
    // shows.
    s.selectedDirBank = 2;
    s.globalDirBankIdx = 1;
    auto& dir = s.directionBanks[2];
    dir.directionState = 2;
    dir.stepKnobCount = 5;
    // Five knobs are in use, but all eight values are set: the last three have no visible knob and
    // must still survive a commit.
    dir.stepValues = {2, -3, 12, -12, 0, 5, 6, 7};
    dir.loopState = 1;
    dir.rangeOctaves = 3;
    dir.rangeSemitones = 5;

    s.selectedStkBank = 4;
    s.globalStkBankIdx = 7;
    auto& stack = s.stackBanks[4];
    stack.knobCount = 4;
    stack.entries = {{3, false}, {-7, true}, {24, true}, {-24, false}};
    stack.arpMs = 120;
    // Set outright, because commit replaces a gate of -1 with the note count.
    stack.gateCount = 2;
    // Not 2: in that mode commit cuts arpMs down to its sign, and the 120 above would be lost.
    stack.ratchetModeStack = 1;
    stack.method = 1;
    stack.reachIgnoresMethod = true;

    s.selectedClkBank = 1;
    auto& clock = s.clockBanks[1];
    clock.clockModeState = 2;
    clock.clockFitValue = 1;
    clock.clockSwingPercent = 70;
    clock.clockRhythmMode = 2;
    clock.clockReadValue = 10;
    // Both circles lie within the ten reads, so the switched-off ones take part in the pattern.
    clock.clockCircles[3] = false;
    clock.clockCircles[8] = false;
    clock.clockTotalSteps = 16;
    clock.durationLocked = true;
    return s;
}
} // namespace

//======================================================================================================================
// Construction and the operations the editor and the StepFX title bar call.

TEST (SequencePanel, ConstructionDeliversOneFundamentalNotificationOnceTheLoopRuns)
{
    SequenceSettings s;
    s.fundamentalPC = 4;
    PatternRuntimeState runtime;
    SequenceControls panel (s, runtime);
    CallbackLog log;
    // The log is attached after construction and still hears the notification, because it is
    // delivered later from the message loop. Nothing may have arrived before the loop first runs.
    log.attach (panel);
    EXPECT_TRUE (log.events.empty());
    pumpMessages (10);
    // The second run proves that the notification comes once: a repeat would add events to the
    // list below.
    pumpMessages (10);
    EXPECT_EQ (log.take(), (Events{"Fundamental", "Settings"}));
    EXPECT_EQ (s.fundamentalPC, 4) << "the settled box shows the pattern's own Fundamental";
}

TEST (SequencePanel, PlayModeMapsMenuIndicesToStoredStatesAndClamps)
{
    PanelRig rig;
    struct Case
    {
        int index, stored;
        const char* text;
    };
    // Menu order and stored state differ in the last two places: index 3 is stored as 4 and index
    // 4 as 3. Clamping applies to the index, so 9 becomes 4 and is stored as 3.
    for (const Case c :
         {Case{0, 0, "Sustain: Loop On"}, Case{3, 4, "Sustain: Trig Cycle"}, Case{4, 3, "Sustain: Trig Free"},
          Case{9, 3, "Sustain: Trig Free"}, Case{-1, 0, "Sustain: Loop On"}})
    {
        rig.panel.setSustainModeIndex (c.index);
        EXPECT_EQ (rig.settings.sustainState, c.stored) << c.index;
        EXPECT_EQ (rig.panel.playModeButton.getButtonText(), c.text) << c.index;
    }
    // The way back swaps the same two values. A stored 7 is out of range and reads as index 3, the
    // same as a stored 4.
    for (auto [stored, index] : {std::pair (3, 4), std::pair (4, 3), std::pair (7, 3)})
    {
        rig.settings.sustainState = stored;
        EXPECT_EQ (rig.panel.getSustainModeIndex(), index) << stored;
    }
}

TEST (SequencePanel, PlayModeRaisesStepResetOnlyWhenATrigModeIsEnteredLeftOrChanged)
{
    PanelRig rig;
    const Events playMode{"PlayMode"}, withReset{"PlayMode", "StepReset"};
    // Neither mode is a Trig mode, so the steps are not reset.
    rig.panel.setSustainModeIndex (1); // Loop On -> Loop Off
    EXPECT_EQ (rig.log.take(), playMode);
    rig.panel.setSustainModeIndex (2); // -> Trig Refresh
    EXPECT_EQ (rig.log.take(), withReset);
    // Going from one Trig mode to another counts as a change and resets the steps too, as does
    // leaving for Loop On next.
    rig.panel.setSustainModeIndex (4); // -> Trig Free
    EXPECT_EQ (rig.log.take(), withReset);
    rig.panel.setSustainModeIndex (0); // -> Loop On
    EXPECT_EQ (rig.log.take(), withReset);
    // Setting the current mode again still reports "PlayMode", but without a reset.
    rig.panel.setSustainModeIndex (0);
    EXPECT_EQ (rig.log.take(), playMode);

    std::vector<int> cycle;
    for (int i = 0; i < 5; ++i)
    {
        // Advancing follows the menu order and wraps after the last entry: indices 1, 2, 3, 4, 0,
        // which are stored as 1, 2, 4, 3, 0.
        rig.panel.advanceSustainMode();
        cycle.push_back (rig.panel.getSustainModeIndex());
    }
    EXPECT_EQ (cycle, (std::vector<int>{1, 2, 3, 4, 0}));
}

TEST (SequencePanel, PatternSyncStepResetAndVelocityThroughRaiseExactlyTheirCallbacks)
{
    PanelRig rig;
    // 5 is beyond the last entry and is held at 2, "Sync: Bar"; -1 further down is held at 0. The
    // active clock bank is pushed before the clock change is reported, and the comparison checks
    // that order.
    rig.panel.setPatternSyncMode (5);
    EXPECT_EQ (rig.settings.clockSyncMode, 2);
    EXPECT_EQ (rig.panel.patternSyncBox.getText(), "Sync: Bar");
    EXPECT_EQ (rig.panel.getPatternSyncMode(), 2);
    EXPECT_EQ (rig.log.take(), (Events{"PushActiveClockBank", "ClockChanged"}));
    rig.panel.setPatternSyncMode (-1);
    EXPECT_EQ (rig.settings.clockSyncMode, 0);
    rig.log.take();

    rig.panel.triggerStepReset();
    EXPECT_EQ (rig.log.take(), (Events{"StepReset"}));

    // Written straight into the settings, so the call that follows sets the value already there.
    // Its second argument asks for the callback, which still must not come.
    rig.settings.midiVelocityEnabled = false;
    rig.panel.setMidiVelocityEnabled (false, true);
    EXPECT_TRUE (rig.log.take().empty()) << "no change, no callback";
    // Silent, but the value does change to true: that is why the next call with false is a change
    // again and raises its callback.
    rig.panel.setMidiVelocityEnabled (true, false);
    EXPECT_TRUE (rig.log.take().empty()) << "without notify, no callback";
    rig.panel.setMidiVelocityEnabled (false, true);
    EXPECT_EQ (rig.log.take(), (Events{"VelocityThrough(false)"}));
    rig.panel.toggleMidiVelocityEnabled();
    rig.panel.toggleMidiVelocityEnabled();
    EXPECT_EQ (rig.log.take(), (Events{"VelocityThrough(true)", "VelocityThrough(false)"}));

    auto& vel = rig.panel.velocityThroughButton;
    // Switched off, the button is grey and faded; switched on, it is blue and opaque. The small
    // tolerance is needed because JUCE keeps a component's alpha in 8 bits: 0.65 becomes 166 /
    // 255, about 0.651.
    EXPECT_EQ (vel.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a3a3a));
    EXPECT_NEAR (vel.getAlpha(), 0.65f, 0.005f);
    rig.panel.setMidiVelocityEnabled (true, false);
    EXPECT_EQ (vel.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2f5f8f));
    EXPECT_NEAR (vel.getAlpha(), 1.0f, 0.005f);
    EXPECT_TRUE (vel.getToggleState());
}

TEST (SequencePanel, UnboundOperationsDoNothing)
{
    PanelRig rig;
    SequenceSettings before = rig.settings;
    // Unbinds the panel by clearing its pointer directly. Each operation below has to check for
    // null by itself, and the two getters must answer 0.
    rig.panel.settings = nullptr;
    rig.panel.setSustainModeIndex (3);
    rig.panel.setPatternSyncMode (2);
    rig.panel.setMidiVelocityEnabled (false, true);
    rig.panel.toggleMidiVelocityEnabled();
    rig.panel.commitCurrentSettingsToModel();
    rig.panel.resetToInitDefaults();
    EXPECT_EQ (rig.panel.getSustainModeIndex(), 0);
    EXPECT_EQ (rig.panel.getPatternSyncMode(), 0);
    EXPECT_TRUE (rig.log.take().empty());
    // Bound again before the comparison, so the rig ends as it began.
    rig.panel.settings = &rig.settings;
    EXPECT_EQ (rig.settings, before);
}

//======================================================================================================================
// Reset, refresh, commit.

TEST (SequencePanel, ResetGivesAFreshPatternAndShowsIt)
{
    PanelRig rig;
    // Starts far from the defaults, so a field that reset forgets differs in the comparison below.
    rig.load (consistentFixture());
    rig.panel.commitCurrentSettingsToModel();
    rig.log.take();

    rig.panel.resetToInitDefaults();
    EXPECT_EQ (rig.settings, SequenceSettings{}) << "what a new pattern holds";
    // A reset reports the direction mode and the duration lock of the banks it loads, the same
    // pair that loading a pattern raises.
    EXPECT_EQ (rig.log.take(), (Events{"PerStepDirection(false)", "DurationLock(true)"}));

    auto& p = rig.panel;
    EXPECT_EQ (p.midiTransposeButton.getButtonText(), "MIDI Transpose");
    // A new pattern is under MIDI Transpose, so the octave shift knob is shown while the
    // Fundamental box and the Starting Octave knob, which belong to Fixed, are hidden.
    EXPECT_TRUE (p.octaveShiftKnob.isVisible());
    EXPECT_EQ ((int) p.octaveShiftKnob.slider.getValue(), 0);
    EXPECT_FALSE (p.fundamentalBox.isVisible());
    EXPECT_FALSE (p.startingOctaveKnob.isVisible());
    EXPECT_EQ (p.methodButton.getButtonText(), "Once");
    EXPECT_EQ (p.directionReadButton.getButtonText(), "Forward");
    EXPECT_TRUE (p.directionStepKnobs[0]->isVisible());
    EXPECT_EQ (p.directionStepKnobs[0]->valueLabel ((int) p.directionStepKnobs[0]->slider.getValue()), "+1");
    // One direction step is in use by default, so the other seven knobs must be hidden; the same
    // goes for the stack's note knobs, as a new stack has no notes.
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE (p.directionStepKnobs[i]->isVisible()) << i;
    EXPECT_EQ ((int) p.rangeKnob.slider.getValue(), 4);
    for (auto* knob : p.stackNoteKnobs)
        EXPECT_FALSE (knob->isVisible());
    EXPECT_EQ (p.stackRatchetButton.getButtonText(), "Rtch: Off");
    EXPECT_EQ (p.stackMethodButton.getButtonText(), "Stay");
    EXPECT_EQ (p.clockModeButton.getButtonText(), "Step");
    EXPECT_EQ ((int) p.resolutionKnob.slider.getValue(), 6);
    EXPECT_EQ (p.resolutionKnob.getValueText(), quarterNote);
    EXPECT_EQ ((int) p.resolutionSwingKnob.slider.getValue(), 55);
    EXPECT_EQ (p.getWorkingCopy().clock.readCount, 1);
}

TEST (SequencePanel, RefreshOfBadSettingsShowsClampedValuesAndRaisesOnlyTheBankLoads)
{
    SequenceSettings bad;
    // The bank indices are clamped: 7 becomes 3, 40 becomes 11 and -2 becomes 0. The banks filled
    // in below are the ones these lead to, so their contents show where the clamp ended.
    bad.selectedDirBank = 7;
    bad.selectedStkBank = 40;
    bad.selectedClkBank = -2;
    bad.globalDirBankIdx = 0;
    bad.directionBanks[3].directionState = 2;
    // Out of range, and shown as the first entry, "Loop On", instead of the nearest one.
    bad.sustainState = 9;
    bad.fundamentalPC = -3;
    bad.clockSyncMode = 5;
    bad.savedStartingOctave = 12;
    bad.midiTransposeActive = false;
    // The count says five but there are three entries. The entries win: three knobs are shown, and
    // the gate of 6 is held at 3.
    bad.stackBanks[11].knobCount = 5;
    bad.stackBanks[11].entries = {{2, false}, {4, false}, {7, true}};
    bad.stackBanks[11].gateCount = 6;
    bad.clockBanks[0].clockReadValue = 40;

    PanelRig rig;
    rig.load (bad);
    EXPECT_EQ (rig.log.take(), (Events{"PerStepDirection(false)", "DurationLock(true)"}));

    auto& p = rig.panel;
    EXPECT_EQ (p.directionReadButton.getButtonText(), "Pendulum") << "direction bank d";
    // Gold marks the selected bank. The global one is bank 0 here, so the colour cannot come from
    // that.
    EXPECT_EQ (p.directionBankButtons[3].findColour (juce::TextButton::buttonColourId), LitColours::goldenrod);
    EXPECT_EQ (p.playModeButton.getButtonText(), "Sustain: Loop On");
    // Combo box ids start at 1, so -3, held at pitch class 0, gives id 1. At the other end 14 is
    // held at 11, which is "B".
    EXPECT_EQ (p.fundamentalBox.getSelectedId(), 1);
    EXPECT_EQ (p.patternSyncBox.getText(), "Sync: Bar");
    // 9 is the knob's highest position and means "MIDI" instead of an octave number.
    EXPECT_EQ ((int) p.startingOctaveKnob.slider.getValue(), 9);
    EXPECT_EQ (p.startingOctaveKnob.valueLabel (9), "MIDI");
    int stackKnobsShown = 0;
    for (auto* knob : p.stackNoteKnobs)
        stackKnobsShown += knob->isVisible() ? 1 : 0;
    EXPECT_EQ (stackKnobsShown, 3) << "stack bank l";
    EXPECT_EQ ((int) p.stackGateKnob.slider.getValue(), 3);
    EXPECT_EQ (p.getWorkingCopy().clock.readCount, 32);

    bad.fundamentalPC = 14;
    rig.load (bad);
    EXPECT_EQ (p.fundamentalBox.getText(), "B");

    // Values far outside every range, read and written back, stay inside the arrays.
    SequenceSettings wild;
    // INT_MIN cannot be negated or reduced without overflow, so these values catch arithmetic that
    // is done before clamping.
    for (int* v : {&wild.selectedDirBank, &wild.selectedStkBank, &wild.selectedClkBank, &wild.globalDirBankIdx,
                   &wild.globalStkBankIdx, &wild.globalClkBankIdx, &wild.sustainState, &wild.fundamentalPC,
                   &wild.clockSyncMode, &wild.savedStartingOctave, &wild.rootDirectionBank, &wild.rangeOctaves})
        *v = INT_MIN;
    for (auto& b : wild.directionBanks)
        b.stepKnobCount = INT_MAX;
    for (auto& b : wild.clockBanks)
        b.clockReadValue = INT_MIN;
    for (auto& b : wild.stackBanks)
    {
        b.knobCount = INT_MAX;
        b.entries = {{INT_MIN, false}};
        b.gateCount = INT_MAX;
        b.arpMs = INT_MIN;
        // In this mode the arpeggio is reduced to its sign on commit, so INT_MIN must come out as
        // -1.
        b.ratchetModeStack = 2;
    }
    wild.fixedKnobDirBanks.fill (INT_MAX);
    rig.load (wild, INT_MIN);
    // Commit writes through the selected bank indices; one used without its clamp would write
    // outside the arrays of banks.
    rig.panel.commitCurrentSettingsToModel();
    rig.panel.setLastPlayedMidiNote (INT_MAX, true);
    rig.panel.setSequenceLength (INT_MIN);
    // The length has a lower limit of 1. The checks after it show the limits on writing back:
    // eight step knobs, the sign of the arpeggio and bank d, index 3.
    EXPECT_EQ (rig.runtime.patternLength, 1);
    EXPECT_EQ (rig.settings.directionBanks[0].stepKnobCount, 8);
    EXPECT_EQ (rig.settings.stackBanks[0].arpMs, -1);
    EXPECT_EQ (rig.settings.fixedKnobDirBanks[0], 3);
}

TEST (SequencePanel, AConsistentPatternSurvivesBindRefreshAndCommit)
{
    PanelRig rig;
    // Kept untouched as the reference, while the panel works on the copy and writes into it.
    const SequenceSettings fixture = consistentFixture();
    SequenceSettings bound = fixture;
    PatternRuntimeState runtime;
    // Long enough for the fixture's highest start, 16.
    runtime.patternLength = 16;
    // The panel keeps hold of the objects it is given, so both have to live as long as the
    // binding.
    rig.panel.setModel (bound, runtime);
    rig.panel.refreshWidgetsFromModel();
    rig.panel.commitCurrentSettingsToModel();
    EXPECT_EQ (bound, fixture);

    // What the panel shows of it.
    auto& p = rig.panel;
    EXPECT_EQ (p.midiTransposeButton.getButtonText(), "Fixed");
    EXPECT_EQ (p.fundamentalBox.getText(), "A");
    EXPECT_EQ (p.startingOctaveKnob.valueLabel ((int) p.startingOctaveKnob.slider.getValue()), "3");
    EXPECT_EQ (p.methodButton.getButtonText(), "Finish");
    EXPECT_EQ (p.stackMethodButton.getButtonText(), "Reach*");
    EXPECT_EQ (p.stackRatchetButton.getButtonText(), "Rtch: Inc");
    EXPECT_EQ (p.clockModeButton.getButtonText(), "Fit");
    EXPECT_EQ (p.resolutionKnob.getValueText(), "4 Bars") << "fit value 1";
    // Degree index 2 is three semitones above A, which is C, and its entry 1 names bank b. Indices
    // 0 and 10 below are the two ends, A# and G#.
    EXPECT_TRUE (p.startOffsetKnobs[2]->bankMode);
    EXPECT_EQ (p.startOffsetKnobs[2]->getDisplayText(), "C\nb") << "degree 3 above A, routed to bank b";
    EXPECT_EQ (p.startOffsetKnobs[0]->title, "A#");
    EXPECT_EQ (p.startOffsetKnobs[10]->title, "G#");
    rig.panel.setModel (rig.settings, rig.runtime); // the rig outlives `bound`
}

TEST (SequencePanel, CommitNormalisesWhatOnlyThePanelHolds)
{
    // One row per rule: prepare changes a default pattern, the loop loads it and commits, and
    // check looks at what was written back.
    struct Case
    {
        const char* what;
        std::function<void (SequenceSettings&)> prepare;
        std::function<void (const SequenceSettings&)> check;
    };
    const Case cases[] = {
        {"a gate of -1 becomes the note count",
         [] (SequenceSettings& s)
         {
             s.stackBanks[0].knobCount = 3;
             s.stackBanks[0].entries = {{1, false}, {2, false}, {3, false}};
         },
         [] (const SequenceSettings& s) { EXPECT_EQ (s.stackBanks[0].gateCount, 3); }},
        {"an Ent stack bank keeps only the arpeggio's direction",
         [] (SequenceSettings& s)
         {
             // Mode 2 with -120: only the sign is kept, so -1 is expected.
             s.stackBanks[0].ratchetModeStack = 2;
             s.stackBanks[0].arpMs = -120;
         },
         [] (const SequenceSettings& s) { EXPECT_EQ (s.stackBanks[0].arpMs, -1); }},
        {"the clock banks keep their stored totals: a compile counts the steps",
         [] (SequenceSettings& s) { s.clockBanks[0].clockTotalSteps = 5; },
         [] (const SequenceSettings& s) { EXPECT_EQ (s.clockBanks[0].clockTotalSteps, 5); }},
        {"an untouched bank keeps what the panel derives from its read count",
         [] (SequenceSettings& s)
         {
             s.clockBanks[0].clockReadValue = 3;
             s.clockBanks[0].clockCircles[0] = false;
         },
         [] (const SequenceSettings& s)
         {
             EXPECT_FALSE (s.clockBanks[0].durationLocked);
             EXPECT_FALSE (s.clockBanks[0].clockCircles[0]);
         }},
        {"the selected direction bank takes the pattern's Range",
         [] (SequenceSettings& s)
         {
             // Set on the pattern alone. The check then finds the same range in bank 0, the
             // selected one, which shows that commit copies it there.
             s.rangeOctaves = 6;
             s.rangeSemitones = 2;
         },
         [] (const SequenceSettings& s)
         {
             EXPECT_EQ (s.directionBanks[0].rangeOctaves, 6);
             EXPECT_EQ (s.directionBanks[0].rangeSemitones, 2);
         }},
        {"offsets beyond the pattern stay as stored until their knob is turned (a compile plays them within it)",
         [] (SequenceSettings& s)
         {
             // One start above the pattern's 16 steps and one below the first. Both must come back
             // unchanged, although a key on the panel would show them within range.
             s.savedStartOffsets[0] = 40;
             s.savedStartOffsets[1] = -5;
         },
         [] (const SequenceSettings& s)
         {
             EXPECT_EQ (s.savedStartOffsets[0], 40);
             EXPECT_EQ (s.savedStartOffsets[1], -5);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh rig, so nothing committed by one row reaches the next.
        PanelRig rig;
        SequenceSettings s;
        c.prepare (s);
        // The length of 16 is what makes a start of 40 lie beyond the pattern.
        rig.load (s, 16);
        rig.panel.commitCurrentSettingsToModel();
        c.check (rig.settings);
    }
}

// The panel binds another pattern's settings before its widgets show them: a commit in between (a clock bank pushed
// as the new pattern's length is shown) writes nothing of the last pattern into the new one.
TEST (SequencePanel, ACommitRightAfterBindingAnotherPatternWritesNothingOfTheLastOne)
{
    PanelRig rig;
    SequenceSettings last;
    // The last pattern uses banks and values unlike the next one's, so anything carried over shows
    // as a difference.
    last.selectedDirBank = 1;
    last.directionBanks[1].directionState = 2;
    last.directionBanks[1].rangeOctaves = 2;
    last.directionBanks[1].stepKnobCount = 5;
    last.selectedStkBank = 3;
    last.stackBanks[3].knobCount = 2;
    last.stackBanks[3].entries = {{4, false}, {7, false}};
    last.savedStartOffsets[2] = 6;
    rig.load (last);

    SequenceSettings next;
    next.rangeOctaves = 4;
    // Matches the pattern's own Range, because commit copies that into the selected bank. Without
    // this line the commit would change the bank even with nothing carried over.
    next.directionBanks[0].rangeOctaves = 4;
    PatternRuntimeState runtime;
    auto bound = next;
    // There is no refresh between binding and commit, so the widgets have not yet been told to
    // show the new pattern. That gap is what the test is about.
    rig.panel.setModel (bound, runtime);
    rig.panel.commitCurrentSettingsToModel();
    EXPECT_EQ (bound, next);
}

TEST (SequencePanel, CommitWhileUpdatingAndSettingTheSameModeChangeNothing)
{
    PanelRig rig;
    SequenceSettings s;
    s.savedStartOffsets[0] = 40;
    // A commit that ran would copy this range into the selected bank, so the comparison below
    // would notice it.
    s.rangeOctaves = 7;
    rig.load (s, 16);
    const auto before = rig.settings;
    // This flag is up while widgets are being filled from the settings; commit must then do
    // nothing, or half-filled widgets would be written back.
    rig.panel.updatingFromModel = true;
    rig.panel.commitCurrentSettingsToModel();
    EXPECT_EQ (rig.settings, before);
    rig.panel.updatingFromModel = false;

    // Odd bounds that no layout gives. They are still there after the call, so setting the mode
    // the panel already has lays nothing out again.
    rig.panel.methodButton.setBounds (1, 2, 3, 4);
    rig.panel.setPanelMode (SequenceControls::All);
    EXPECT_EQ (rig.panel.methodButton.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
    // A real change of mode does take effect: the direction column's button goes away.
    rig.panel.setPanelMode (SequenceControls::Stack);
    EXPECT_FALSE (rig.panel.methodButton.isVisible());
}

//======================================================================================================================
// Visibility and layout.

TEST (SequencePanel, KeptHiddenControlsAreNeverShownInAnyMode)
{
    for (bool transpose : {true, false})
    {
        PanelRig rig;
        SequenceSettings s;
        s.midiTransposeActive = transpose;
        s.sustainState = 2; // a Trig mode, which would want the Step Reset button
        rig.load (s);
        auto& p = rig.panel;
        // Covers the modes from 0 to 7, including 6 and 7, which show none of the columns'
        // controls.
        for (int mode = 0; mode <= 7; ++mode)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << (transpose ? " transpose" : " fixed"));
            p.setPanelMode ((SequenceControls::PanelMode) mode);
            p.setSize (400, 300);
            for (juce::Component* c : {(juce::Component*) &p.velocityThroughButton,
                                       (juce::Component*) &p.patternMatrixButton, (juce::Component*) &p.playModeButton,
                                       (juce::Component*) &p.stepResetButton, (juce::Component*) &p.skipRestButton,
                                       (juce::Component*) &p.patternSyncBox, (juce::Component*) &p.durationLockButton})
                EXPECT_FALSE (c->isVisible()) << c->getName();
            for (auto* k : p.startOffsetKnobs)
                EXPECT_FALSE (k->isVisible());
            for (auto* k : p.midiTransposeBankKnobs)
                EXPECT_FALSE (k->isVisible());
            // These controls are not hidden children: they were never added to a parent, so no
            // change of visibility could bring them up.
            EXPECT_EQ (p.totalStepsKnob.getParentComponent(), nullptr);
            EXPECT_EQ (p.noteLengthKnob.getParentComponent(), nullptr);
            for (auto& b : p.clockBankButtons)
                EXPECT_EQ (b.getParentComponent(), nullptr);

            // Mode 0 shows every column and mode 2 joins column 1, direction and clock, but not
            // the stack. Modes 1, 3, 4 and 5 show one column each.
            const bool col1 = mode == 0 || mode == 1 || mode == 2;
            const bool dir = mode == 0 || mode == 2 || mode == 3;
            EXPECT_EQ (p.midiTransposeButton.isVisible(), col1);
            // Octave shift and Fundamental take turns: the first belongs to MIDI Transpose, the
            // second to Fixed.
            EXPECT_EQ (p.octaveShiftKnob.isVisible(), col1 && transpose);
            EXPECT_EQ (p.fundamentalBox.isVisible(), col1 && !transpose);
            EXPECT_EQ (p.methodButton.isVisible(), dir);
            EXPECT_EQ (p.stackArpKnob.isVisible(), mode == 0 || mode == 4);
            EXPECT_EQ (p.clockModeButton.isVisible(), mode == 0 || mode == 2 || mode == 5);
        }
    }
}

namespace
{
juce::Rectangle<int> at (int x, int y, int w, int h)
{
    return {x, y, w, h};
}

// Runs the layout on bare numbers, without building a panel. The last two arguments count the
// direction steps and the stack notes, which decide how many knobs need a place.
SequencePanelGeometry layOut (int mode, int w, int h, bool transpose = true, int steps = 1, int notes = 0)
{
    return layOutSequencePanel ({mode, w, h, transpose, steps, notes});
}
} // namespace

TEST (SequencePanelLayout, UnifiedColumnAtTheEmbeddedSize)
{
    PanelRig rig (SequenceControls::MidiUnified, 170, 277);
    auto& p = rig.panel;
    // The margin is 6 px at each side, so the width is 170 - 12 = 158.
    EXPECT_EQ (p.getKeyboardArea(), at (6, 7, 158, 28));
    EXPECT_EQ (p.methodButton.getBounds(), at (6, 39, 32, 20));
    EXPECT_EQ (p.directionReadButton.getBounds(), at (6, 62, 70, 20));
    EXPECT_EQ (p.removeDirectionStepButton.getPosition(), juce::Point<int> (80, 62));
    EXPECT_EQ (p.addDirectionStepButton.getPosition(), juce::Point<int> (104, 62));
    // The four bank buttons form a column at the right edge, 20 px apart, with tops at 62, 82, 102
    // and 122.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (p.directionBankButtons[(size_t) k].getPosition(), juce::Point<int> (142, 62 + 20 * k)) << k;
    EXPECT_EQ (p.clockModeButton.getBounds(), at (6, 148, 50, 20));
    EXPECT_EQ (p.removeClockReadButton.getBounds(), at (6, 171, 20, 20));
    EXPECT_EQ (p.addClockReadButton.getPosition(), juce::Point<int> (29, 171));
    EXPECT_EQ (p.rhythmBox.getBounds(), at (116, 148, 48, 20));
    // Takes what is left at the bottom: 194 + 77 = 271, which is 6 px above the panel's edge.
    EXPECT_EQ (p.getCircleArea(), at (6, 194, 158, 77));
}

TEST (SequencePanelLayout, StackColumnOneAndAll)
{
    const auto stack = layOut (4, 170, 277, true, 1, 8);
    // Twelve bank buttons stand in rows of four, so row * 4 is the first of each row.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (stack.stackBankButtons[(size_t) row * 4].getPosition(), juce::Point<int> (76, 211 + 20 * row));
    EXPECT_EQ (stack.stackArpKnob, at (6, 6, 24, 24));
    EXPECT_EQ (stack.stackGateKnob, at (34, 6, 24, 24));
    EXPECT_EQ (stack.stackRatchetButton, at (62, 8, 50, 20));
    EXPECT_EQ (stack.stackMethodButton, at (116, 8, 48, 20));
    EXPECT_EQ (stack.removeStackNoteButton.getPosition(), juce::Point<int> (6, 34));
    EXPECT_EQ (stack.addStackNoteButton.getPosition(), juce::Point<int> (30, 34));
    // Four knobs to a row, 40 px apart in both directions: knob 5 is the second of the second row,
    // at (46, 98).
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (stack.stackNoteKnobs[(size_t) i], at (6 + (i % 4) * 40, 58 + (i / 4) * 40, 36, 36)) << i;

    // The Fixed row fills the 200 px between the margins: 76 + 80 + 36 and two gaps of 4. Under
    // MIDI Transpose it is 146 + 50 and one gap.
    const auto fixed = layOut (1, 212, 132, false);
    EXPECT_EQ (fixed.midiTransposeButton, at (6, 30, 76, 20));
    EXPECT_EQ (fixed.fundamentalBox, at (86, 30, 80, 20));
    EXPECT_EQ (fixed.startingOctaveKnob, at (170, 30, 36, 20));
    EXPECT_EQ (fixed.keyboardArea, at (6, 83, 200, 42));
    EXPECT_TRUE (fixed.startingOctaveShown);
    const auto transpose = layOut (1, 212, 132, true);
    EXPECT_EQ (transpose.midiTransposeButton, at (6, 30, 146, 20));
    EXPECT_EQ (transpose.octaveShiftKnob, at (156, 30, 50, 20));
    EXPECT_FALSE (transpose.startingOctaveShown);

    // The first three columns are 120 px wide with gaps of 4, so they start at 6, 130 and 254. The
    // clock column starts at 378 and takes the rest: 640 - 6 - 378 = 256.
    const auto all = layOut (0, 640, 200);
    EXPECT_EQ (all.midiTransposeButton.getX(), 6);
    EXPECT_EQ (all.directionReadButton.getX(), 130);
    EXPECT_EQ (all.stackArpKnob.getX(), 254);
    EXPECT_EQ (all.clockModeButton.getX(), 378);
    EXPECT_EQ (all.keyboardArea.getWidth(), 120);
    EXPECT_EQ (all.directionBankButtons[0].getRight(), 130 + 120);
    EXPECT_EQ (all.stackBankArea.getWidth(), 120);
    EXPECT_EQ (all.circleArea.getWidth(), 256);

    // Mode 6 is the keyboard alone; mode 7 has no keyboard, so its area must be empty and not
    // merely hidden.
    EXPECT_EQ (layOut (6, 300, 40).keyboardArea, at (6, 7, 288, 26));
    EXPECT_TRUE (layOut (7, 300, 300).keyboardArea.isEmpty());
}

TEST (SequencePanelLayout, NoWidgetGetsANegativeSizeAtAnySize)
{
    // Zero is allowed, as a control may vanish in a tiny panel. A negative size is what an
    // unchecked subtraction of margins would give.
    auto check = [] (const juce::Rectangle<int>& r) { return r.getWidth() >= 0 && r.getHeight() >= 0; };
    int failures = 0;
    for (int mode = 0; mode <= 7; ++mode)
        for (bool transpose : {true, false})
            for (int w = 0; w <= 400; w += 23)
                for (int h = 0; h <= 400; h += 23)
                {
                    // Eight steps and eight notes ask for the full set of knobs. Sizes run from 0
                    // to 391 in steps of 23, so some are narrower than the two margins together.
                    const auto g = layOut (mode, w, h, transpose, 8, 8);
                    std::vector<juce::Rectangle<int>> all{g.midiTransposeButton,
                                                          g.fundamentalBox,
                                                          g.startingOctaveKnob,
                                                          g.octaveShiftKnob,
                                                          g.methodButton,
                                                          g.rangeKnob,
                                                          g.directionReadButton,
                                                          g.removeDirectionStepButton,
                                                          g.addDirectionStepButton,
                                                          g.stackArpKnob,
                                                          g.stackGateKnob,
                                                          g.stackRatchetButton,
                                                          g.stackMethodButton,
                                                          g.removeStackNoteButton,
                                                          g.addStackNoteButton,
                                                          g.clockModeButton,
                                                          g.removeClockReadButton,
                                                          g.addClockReadButton,
                                                          g.rhythmBox,
                                                          g.resolutionKnob,
                                                          g.resolutionSwingKnob,
                                                          g.keyboardArea,
                                                          g.circleArea,
                                                          g.stackBankArea};
                    all.insert (all.end(), g.directionBankButtons.begin(), g.directionBankButtons.end());
                    all.insert (all.end(), g.directionStepKnobs.begin(), g.directionStepKnobs.end());
                    all.insert (all.end(), g.stackNoteKnobs.begin(), g.stackNoteKnobs.end());
                    all.insert (all.end(), g.stackBankButtons.begin(), g.stackBankButtons.end());
                    // A failure does not stop the loops, so one run reports each bad size with a
                    // running number.
                    for (const auto& r : all)
                        if (!check (r))
                            ADD_FAILURE() << "mode " << mode << " at " << w << "x" << h << ": " << ++failures;
                }
}

//======================================================================================================================
// How it looks.

namespace
{
// The page behind the panel, as in the window.
struct Backdrop : juce::Component
{
    // The panel is referred to, not owned, and has to outlive the backdrop.
    explicit Backdrop (SequenceControls& p) : panel (p) { addAndMakeVisible (panel); }
    // An opaque fill: the panel's own background is nearly transparent, so colours sampled over
    // this are the ones seen in the window.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2520)); }
    void resized() override { panel.setBounds (getLocalBounds()); }
    SequenceControls& panel;
};

juce::Image shoot (PanelRig& rig, int w, int h, const juce::String& file)
{
    Backdrop backdrop (rig.panel);
    OnScreen screen (backdrop, w, h);
    // The saved picture is drawn at twice the size. The one returned is at normal size, so that
    // widget bounds can be used as pixel positions without scaling.
    saveScreenshot (renderComponent (backdrop, 2.0f), "sequence-panel/" + file);
    auto image = renderComponent (backdrop);
    // The rig owns the panel, so it is taken out before this local backdrop is destroyed and can
    // go into a new one for the next shot.
    backdrop.removeChildComponent (&rig.panel);
    return image;
}
} // namespace

TEST (SequencePanelScreens, UnifiedStackAllAndResetLookRight)
{
    PanelRig rig (SequenceControls::MidiUnified, 170, 277);
    rig.load (SequenceSettings{});

    // The panel's own background, painted alone: dark grey at alpha 0.10.
    const auto alone = renderComponent (rig.panel);
    const auto bg = pixelAt (alone, 120, 185);
    // An alpha of 0.10 is 25.5 of 255, hence 26 with a little slack. The colour is compared
    // separately, with the alpha set to full.
    EXPECT_NEAR (bg.getAlpha(), 26, 2);
    EXPECT_TRUE (coloursClose (bg.withAlpha (1.0f), juce::Colours::darkgrey, 6)) << bg.toDisplayString (true);

    const auto transpose = shoot (rig, 170, 277, "unified-transpose.png");
    const auto button = rig.panel.midiTransposeButton.getBounds();
    const auto top = pixelAt (transpose, button.getX() + 8, button.getY() + 3);
    // Compares channels instead of an exact colour, so shading may vary as long as red clearly
    // leads. The blue and gold checks below work the same way.
    EXPECT_GT (top.getRed(), top.getBlue() + 25) << "the toggled button's brass top: " << top.toDisplayString (true);
    const auto globalBank = rig.panel.directionBankButtons[0].getBounds();
    const auto centre = pixelAt (transpose, globalBank.getX() + 3, globalBank.getCentreY());
    EXPECT_GT (centre.getBlue(), centre.getRed() + 40) << "the global bank is blue: " << centre.toDisplayString (true);
    EXPECT_GT (countDistinctColours (transpose), 20);

    auto fixed = consistentFixture();
    rig.load (fixed);
    const auto fixedImage = shoot (rig, 170, 277, "unified-fixed.png");
    // The fixture selects bank 2 while the global bank is 1, so the gold seen here belongs to the
    // selection.
    const auto selectedBank = rig.panel.directionBankButtons[2].getBounds();
    const auto gold = pixelAt (fixedImage, selectedBank.getX() + 3, selectedBank.getCentreY());
    EXPECT_GT (gold.getRed(), gold.getBlue() + 60) << "the selected bank is goldenrod: " << gold.toDisplayString (true);

    rig.panel.setPanelMode (SequenceControls::Stack);
    // Counting colours is a rough check that the controls were drawn at all; the saved picture is
    // there for the eye.
    EXPECT_GT (countDistinctColours (shoot (rig, 170, 277, "stack-view.png")), 20);

    rig.panel.setPanelMode (SequenceControls::All);
    EXPECT_GT (countDistinctColours (shoot (rig, 640, 200, "all-640x200.png")), 20);

    rig.panel.setPanelMode (SequenceControls::MidiUnified);
    rig.panel.resetToInitDefaults();
    EXPECT_FALSE (isUniform (shoot (rig, 170, 277, "after-reset.png")));
}

// A panel shorter than its controls need is laid out at the height that keeps their floors, and scrolled: at that
// height every button, box and knob of the embedded modes is usable, whatever the step and note counts; the panel at
// the default window's size needs no scrolling.
TEST (SequencePanelLayout, AShortPanelIsLaidOutAtTheHeightItsControlsNeed)
{
    for (int mode : {(int) SequenceControls::MidiUnified, (int) SequenceControls::Stack})
        for (int width : {170, 164})
        {
            // Asking with a height of 0 gives the least height the controls need. For taller
            // panels the answer is the panel's own height, as the loop below checks.
            const int needed = sequencePanelNeededHeight ({mode, width, 0, true, 1, 0});
            EXPECT_LE (needed, 277) << mode << " needs no scrolling at the default size";
            for (int height : {0, 40, 186, needed, 400})
                EXPECT_EQ (sequencePanelNeededHeight ({mode, width, height, true, 1, 0}), std::max (height, needed));
            // The needed height was asked for with one step and no notes, yet it is used here with
            // up to eight of each and in both modes. So it must not depend on the counts, or
            // adding a step would start the scrolling.
            for (int counts : {1, 8})
                for (bool transpose : {true, false})
                {
                    const auto g = layOut (mode, width, needed, transpose, counts, counts);
                    const auto where = juce::String (mode) + " " + juce::String (width) + " x " +
                                       juce::String (needed) + " with " + juce::String (counts);
                    std::vector<juce::Rectangle<int>> boxes, knobs;
                    // These flags tell which columns the layout holds; widgets of the others have
                    // no place and would fail the size limits.
                    if (g.direction)
                    {
                        boxes.insert (boxes.end(), {g.methodButton, g.directionReadButton, g.removeDirectionStepButton,
                                                    g.addDirectionStepButton, g.clockModeButton, g.rhythmBox,
                                                    g.midiTransposeButton});
                        boxes.insert (boxes.end(), g.directionBankButtons.begin(), g.directionBankButtons.end());
                        knobs.insert (knobs.end(), {g.rangeKnob, g.resolutionKnob, g.resolutionSwingKnob});
                        // The knobs in use come first, so just the first `counts` of them are
                        // measured.
                        knobs.insert (knobs.end(), g.directionStepKnobs.begin(), g.directionStepKnobs.begin() + counts);
                    }
                    if (g.stack)
                    {
                        boxes.insert (boxes.end(), {g.stackRatchetButton, g.stackMethodButton, g.removeStackNoteButton,
                                                    g.addStackNoteButton});
                        boxes.insert (boxes.end(), g.stackBankButtons.begin(), g.stackBankButtons.end());
                        knobs.insert (knobs.end(), g.stackNoteKnobs.begin(), g.stackNoteKnobs.begin() + counts);
                    }
                    // Buttons and boxes keep at least 16 px of height, and knobs at least 14 px on
                    // their shorter side. No box may end below the needed height, or scrolling
                    // could not reach it.
                    for (const auto& b : boxes)
                        EXPECT_GE (b.getHeight(), 16) << where << " " << b.toString();
                    for (const auto& k : knobs)
                        EXPECT_GE (std::min (k.getWidth(), k.getHeight()), 14) << where << " " << k.toString();
                    for (const auto& b : boxes)
                        EXPECT_LE (b.getBottom(), needed) << where << " " << b.toString();
                }
        }
}

// In Fixed mode the Starting Octave knob writes its value beside its circle, where "MIDI" keeps 8 px and more and is
// squeezed to 0.85 at most, in every layout that shows it: the unified column the StepFX views embed, column 1 alone
// and all columns. The Fundamental box beside it still shows "C#" whole, and nothing of the row overlaps.
TEST (SequencePanelLayout, TheStartingOctaveWritesMidiWholeBesideItsCircle)
{
    struct Case
    {
        SequenceControls::PanelMode mode;
        int width, height;
    };
    for (const auto& c : {Case{SequenceControls::MidiUnified, 170, 277}, Case{SequenceControls::Column1, 212, 132},
                          Case{SequenceControls::All, 640, 200}})
    {
        PanelRig rig (c.mode, c.width, c.height);
        auto settings = rig.settings;
        settings.midiTransposeActive = false;
        // Pitch class 1 is "C#", whose two characters the box has to show in full. The octave of 9
        // is the one written as "MIDI".
        settings.fundamentalPC = 1;
        settings.savedStartingOctave = 9;
        rig.load (settings);
        auto& p = rig.panel;
        auto& knob = p.startingOctaveKnob;
        const auto where = "mode " + juce::String ((int) c.mode);
        // Asserts, not expectations: the measurements below read the knob's first glyph, which is
        // there only if the text was laid out.
        ASSERT_TRUE (knob.isVisible()) << where;
        auto glyphs = knob.textGlyphs();
        ASSERT_EQ (WholeText::spelledText (glyphs), "MIDI") << where;
        const float height = glyphs.getGlyph (0).getBounds().getHeight(); // a glyph's box is as tall as its font
        EXPECT_GE (height, WholeText::kSmallestHeight) << where;
        // Compares the drawn width with the natural width of the same bold font at the same
        // height. Half a pixel is allowed for rounding: a natural 24 px must be drawn at least
        // 0.85 * 24 - 0.5 = 19.9 px wide.
        EXPECT_GE (glyphs.getBoundingBox (0, -1, false).getWidth(),
                   0.85f * juce::Font (height, juce::Font::bold).getStringWidthFloat ("MIDI") - 0.5f)
            << where << ": squeezed";
        // An empty string means that no fault was found.
        EXPECT_EQ (offFaceFault (knob), "") << where;
        // Writing the value beside the circle must not shrink the circle below 14 px, the same
        // limit that the knobs keep in the short panel.
        EXPECT_GE (CircleKnob::circleBounds (knob.getWidth(), knob.getHeight(), knob.valuePlacement).getWidth(), 14.0f)
            << where;
        const auto box = shownText (p.fundamentalBox);
        EXPECT_TRUE (box.whole()) << where << ": \"" << box.asked << "\" shown as \"" << box.spelled << "\"";
        // Checks the row from right to left: the knob against the box, then the box against the
        // mode button.
        EXPECT_FALSE (knob.getBounds().intersects (p.fundamentalBox.getBounds())) << where;
        EXPECT_FALSE (p.fundamentalBox.getBounds().intersects (p.midiTransposeButton.getBounds())) << where;
    }
}
