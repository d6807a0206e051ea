/*
 * Drives the panel through a rig that holds it together with its settings, runtime state and a log
 * of raised events. A test loads settings, clicks or moves a control, then compares the stored
 * settings, what the widgets show and the events in order. Taking the log empties it, so a take
 * after loading discards earlier events and the next one covers what was done since. Slider and
 * combo box changes are sent synchronously, so their effects are in place by the next line.
 */
#include "SequencePanelRig.h"
#include "pages/OffsetKeyboardGeometry.h"
#include "pages/SequenceControls.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Column 1 of the sequence panel: MIDI Transpose or Fixed, the Fundamental, the Starting Octave, Oct Shift and the
// hidden per-key knobs the Offset Keyboard stands in for. Each edit lands in the bound settings at once.

namespace
{
// The press does not move, so knobs that tell a click from a drag by distance take it as a click.
void click (juce::Component& c)
{
    SyntheticMouse (c).click (c.getLocalBounds().getCentre().toFloat());
}

SequenceSettings fixedOn (int fundamental)
{
    SequenceSettings s;
    s.midiTransposeActive = false;
    s.fundamentalPC = fundamental;
    return s;
}

// Asks the label callback directly, so the text can be checked without painting; the callback must
// be set.
juce::String shownBy (const CircleKnob& knob)
{
    return knob.valueLabel ((int) knob.slider.getValue());
}

// A press on a key of the laid-out keyboard, low on the white keys so no black key is hit.
juce::Point<float> keyPoint (const SequenceControls& p, int pc)
{
    for (const auto& key : offset_keyboard::layOutKeys (p.getKeyboardArea()))
        if (key.pitchClass == pc)
            return key.black ? key.bounds.getCentre()
                             : juce::Point (key.bounds.getCentreX(), key.bounds.getBottom() - 3);
    return {};
}
} // namespace

TEST (SequencePanelColumn1, StartOffsetTitlesFollowTheFundamental)
{
    // Offset knob i names the pitch class (root + 1 + i) mod 12, which leaves out the root itself.
    // With root 9, knob 0 gives 10, or A#, and knob 10 gives 20 mod 12 = 8, or G#.
    PanelRig rig (SequenceControls::Column1, 212, 132);
    for (const auto& [fundamental, first, last] : {std::tuple (0, "C#", "B"), {9, "A#", "G#"}})
    {
        rig.load (fixedOn (fundamental));
        EXPECT_EQ (rig.panel.startOffsetKnobs[0]->title, first) << fundamental;
        EXPECT_EQ (rig.panel.startOffsetKnobs[10]->title, last) << fundamental;
    }
}

TEST (SequencePanelColumn1, TransposeOrFixedClearsTheLastNoteAndSwapsTheControls)
{
    PanelRig rig (SequenceControls::Column1, 212, 132);
    auto& p = rig.panel;
    rig.settings.fundamentalPC = 7; // behind the panel's back: the switch reads the model
    rig.runtime.lastPlayedMidiNote = 60;

    click (p.midiTransposeButton);
    EXPECT_FALSE (rig.settings.midiTransposeActive);
    EXPECT_EQ (p.midiTransposeButton.getButtonText(), "Fixed");
    EXPECT_EQ (rig.runtime.lastPlayedMidiNote, -1);
    // Box ids are the pitch class plus 1, as 0 means no selection in JUCE, so 7 gives 8.
    EXPECT_EQ (p.fundamentalBox.getSelectedId(), 8);
    EXPECT_TRUE (p.fundamentalBox.isVisible());
    EXPECT_TRUE (p.startingOctaveKnob.isVisible());
    EXPECT_FALSE (p.octaveShiftKnob.isVisible());
    EXPECT_EQ (p.startOffsetKnobs[0]->title, "G#");
    EXPECT_EQ (rig.log.take(), Events{"MidiTransposeMode"});

    // Set again because the first switch cleared it; without this the check for -1 would pass by
    // itself.
    rig.runtime.lastPlayedMidiNote = 64;
    click (p.midiTransposeButton);
    EXPECT_TRUE (rig.settings.midiTransposeActive);
    EXPECT_EQ (rig.runtime.lastPlayedMidiNote, -1);
    EXPECT_FALSE (p.fundamentalBox.isVisible());
    EXPECT_FALSE (p.startingOctaveKnob.isVisible());
    EXPECT_TRUE (p.octaveShiftKnob.isVisible());
    EXPECT_EQ (rig.log.take(), Events{"MidiTransposeMode"});

    rig.load (fixedOn (0));
    rig.log.take();
    p.fundamentalBox.setSelectedId (5, juce::sendNotificationSync); // "E"
    EXPECT_EQ (rig.settings.fundamentalPC, 4);
    EXPECT_EQ (p.startOffsetKnobs[0]->title, "F");
    EXPECT_EQ (rig.log.take(), (Events{"Fundamental", "Settings"}));
}

TEST (SequencePanelColumn1, StartingOctaveEditsTheOctaveOrTheRootsBank)
{
    PanelRig rig (SequenceControls::Column1, 212, 132);
    auto& p = rig.panel;
    auto s = fixedOn (0);
    s.globalDirBankIdx = 2;
    rig.load (s);
    rig.log.take();
    auto& knob = p.startingOctaveKnob;
    EXPECT_EQ (shownBy (knob), "MIDI");

    p.startingOctaveKnob.slider.setValue (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.savedStartingOctave, 3);
    EXPECT_EQ (rig.log.take(), Events{"Settings"});
    p.startingOctaveKnob.slider.setValue (9, juce::sendNotificationSync);
    rig.log.take();

    click (knob);
    EXPECT_EQ (rig.settings.savedStartingOctave, 9) << "the shown octave is kept";
    EXPECT_TRUE (p.keyUsesDirectionBankMode (0));
    EXPECT_EQ (knob.ringStyle, 4);
    EXPECT_EQ (shownBy (knob), "c") << "the global bank while the entry is -1";
    EXPECT_EQ (rig.settings.rootDirectionBank, -1);
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});

    // The same slider now edits the bank: 1 goes to the root's entry and the octave stays 9.
    knob.slider.setValue (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.rootDirectionBank, 1);
    EXPECT_EQ (rig.settings.savedStartingOctave, 9);
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});

    // Leaving bank mode drops the picked bank and returns the slider to the stored octave, 9,
    // which reads as MIDI.
    click (knob);
    EXPECT_EQ (rig.settings.rootDirectionBank, -1);
    EXPECT_EQ (knob.ringStyle, 0);
    EXPECT_EQ (shownBy (knob), "MIDI");
}

TEST (SequencePanelColumn1, AKeyLeavingBankModeFollowsTheGlobalBankForGood)
{
    PanelRig rig (SequenceControls::Column1, 212, 132);
    auto& p = rig.panel;
    auto s = fixedOn (0);
    // Fixed entries count from the key above the root, so with C as root index 1 is D, pitch class
    // 2.
    s.fixedKnobDirBanks[1] = 2; // "c" on D
    s.savedStartOffsets[1] = 5;
    rig.load (s);
    rig.log.take();
    auto& knob = *p.startOffsetKnobs[1];
    ASSERT_TRUE (knob.bankMode);
    EXPECT_EQ (knob.getDisplayText(), "D\nc");

    click (knob);
    EXPECT_EQ (rig.settings.fixedKnobDirBanks[1], -1);
    EXPECT_FALSE (knob.bankMode);
    EXPECT_EQ (knob.getDisplayText(), "D\n5");
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});
    // Reads the widgets back from the settings, so bank mode would return here if the click had
    // changed the knob alone.
    p.refreshWidgetsFromModel();
    EXPECT_FALSE (p.startOffsetKnobs[1]->bankMode);
    EXPECT_FALSE (p.keyUsesDirectionBankMode (2));

    // Under MIDI Transpose the same holds for a pitch class's knob.
    SequenceSettings t;
    // These entries are indexed by pitch class itself, so 4 is E in the array and in the query
    // below.
    t.midiXposeDirBanks[4] = 2;
    rig.load (t);
    rig.log.take();
    click (*p.midiTransposeBankKnobs[4]);
    EXPECT_EQ (rig.settings.midiXposeDirBanks[4], -1);
    p.refreshWidgetsFromModel();
    EXPECT_FALSE (p.keyUsesDirectionBankMode (4));
    EXPECT_EQ (rig.log.take(), (Events{"ColumnEdited", "PerStepDirection(false)", "DurationLock(true)"}));
}

TEST (SequencePanelColumn1, AStartOffsetKnobStoresWithinTheRuntimeLengthAToggleWithinTheFullLength)
{
    PanelRig rig (SequenceControls::Column1, 212, 132);
    auto& p = rig.panel;
    // The runtime length is 8, while the full pattern length set next is 12.
    rig.load (fixedOn (0), 8);
    p.setFullPatternLength (12);
    p.refreshWidgetsFromModel();
    auto& knob = *p.startOffsetKnobs[0];
    EXPECT_EQ (knob.slider.getMaximum(), 12.0);

    knob.slider.setValue (10, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.savedStartOffsets[0], 8);
    rig.log.take();
    // The slider still stands at 10 although 8 was stored. The click saves that position against
    // the limit of 12, so 10 survives.
    click (knob);
    EXPECT_EQ (rig.settings.savedStartOffsets[0], 10);
    EXPECT_TRUE (knob.bankMode);
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});
}

TEST (SequencePanelColumn1, OctShiftMovesByOctavesOrAfterAClickBySemitones)
{
    PanelRig rig (SequenceControls::Column1, 212, 132);
    auto& p = rig.panel;
    auto& knob = p.octaveShiftKnob;
    rig.settings.midiSemitoneShift = -5;

    knob.slider.setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.midiOctaveShift, 2);
    EXPECT_EQ (shownBy (knob), "+2");
    EXPECT_EQ (rig.log.take(), Events{"Settings"});

    click (knob);
    EXPECT_TRUE (knob.toggled);
    EXPECT_TRUE (rig.settings.midiShiftSemitoneMode);
    // Octave and semitone shifts are stored apart; switching mode changes which one is shown and
    // leaves both values alone.
    EXPECT_EQ (rig.settings.midiOctaveShift, 2);
    EXPECT_EQ (knob.slider.getMinimum(), -7.0);
    EXPECT_EQ (knob.slider.getMaximum(), 7.0);
    EXPECT_EQ (shownBy (knob), "-5");
    EXPECT_EQ (rig.log.take(), Events{"Settings"});

    knob.slider.setValue (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.midiSemitoneShift, 3);
    EXPECT_EQ (rig.settings.midiOctaveShift, 2);
    rig.log.take();
    click (knob);
    EXPECT_FALSE (rig.settings.midiShiftSemitoneMode);
    EXPECT_EQ (rig.settings.midiSemitoneShift, 3);
    EXPECT_EQ (shownBy (knob), "+2");
    EXPECT_EQ (rig.log.take(), Events{"Settings"});

    // The setters clamp, and raise only a change they are asked to report.
    p.setMidiOctaveShiftValue (5, true);
    EXPECT_EQ (rig.settings.midiOctaveShift, 2);
    EXPECT_TRUE (rig.log.take().empty()) << "already 2";
    p.setMidiOctaveShiftValue (-5, true);
    EXPECT_EQ (rig.settings.midiOctaveShift, -2);
    EXPECT_EQ (shownBy (knob), "-2");
    EXPECT_EQ (rig.log.take(), Events{"Settings"});
    p.setMidiOctaveShiftValue (-5, true);
    EXPECT_TRUE (rig.log.take().empty());
    // Semitones are held to -7 to 7, so -9 is stored as -7; the false argument keeps it out of the
    // log.
    p.setMidiSemitoneShiftValue (-9, false);
    EXPECT_EQ (rig.settings.midiSemitoneShift, -7);
    EXPECT_EQ (shownBy (knob), "-2") << "octave mode keeps showing octaves";
    EXPECT_TRUE (rig.log.take().empty());
    p.setMidiTransposeShiftSemitoneMode (true, true);
    EXPECT_TRUE (knob.toggled);
    EXPECT_EQ (shownBy (knob), "-7");
    EXPECT_EQ (rig.log.take(), Events{"Settings"});
    p.setMidiTransposeShiftSemitoneMode (true, true);
    EXPECT_TRUE (rig.log.take().empty());
}

TEST (SequencePanelColumn1, ATransposeBankKnobOutsideBankModeEditsNothing)
{
    PanelRig rig (SequenceControls::Column1, 212, 132);
    auto& knob = *rig.panel.midiTransposeBankKnobs[3];
    EXPECT_EQ (knob.slider.getMinimum(), 0.0);
    EXPECT_EQ (knob.slider.getMaximum(), 0.0);
    const auto before = rig.settings;
    // Called directly because a slider fixed at 0 could not deliver a 2; the handler itself has to
    // ignore it.
    knob.onValueChange (2);
    EXPECT_EQ (rig.settings, before);
    EXPECT_TRUE (rig.log.take().empty());

    click (knob);
    knob.slider.setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.midiXposeDirBanks[3], 2);
    // One event for entering bank mode, one for the value.
    EXPECT_EQ (rig.log.take(), (Events{"ColumnEdited", "ColumnEdited"}));
}

//======================================================================================================================
// A key switched into bank mode follows the global bank: a commit must not pin it to the bank global at the time.

TEST (SequencePanelColumn1, AKeyInBankModeFollowsTheGlobalBankThroughCommits)
{
    PanelRig rig (SequenceControls::OffsetKeyboard, 212, 44);
    auto& p = rig.panel;
    SyntheticMouse mouse (p);
    ASSERT_FALSE (p.getKeyboardArea().isEmpty());

    mouse.click (keyPoint (p, 4)); // E into bank mode
    p.commitCurrentSettingsToModel();
    // A key outside bank mode also stores -1, so the entry alone does not tell whether a key is in
    // bank mode and following the global bank.
    EXPECT_EQ (rig.settings.midiXposeDirBanks[4], -1);

    // Calling the handler makes bank 2 global. Note 64 is E, since 64 mod 12 is 4, so it resolves
    // to 2.
    p.directionBankButtons[2].onDoubleClick();
    EXPECT_EQ (p.resolveDirectionBankForNote (64), 2);
    EXPECT_EQ (p.keyDisplayText (4), "c");
    p.commitCurrentSettingsToModel();
    EXPECT_EQ (rig.settings.midiXposeDirBanks[4], -1);

    const auto e = keyPoint (p, 4);
    // Eight pixels up takes the key from the global bank 2 to 3, which becomes its own entry.
    mouse.dragFromTo (e, e.translated (0, -8));
    EXPECT_EQ (rig.settings.midiXposeDirBanks[4], 3);
    p.commitCurrentSettingsToModel();
    EXPECT_EQ (rig.settings.midiXposeDirBanks[4], 3) << "a bank picked on the key is kept";

    // Fixed: the Starting Octave knob in bank mode shows the new global bank, and a commit leaves the root at -1.
    rig.load (fixedOn (0));
    click (p.startingOctaveKnob);
    // Two global banks are chosen in turn while the knob is in bank mode, so showing c proves that
    // it follows and did not keep the first.
    p.directionBankButtons[1].onDoubleClick();
    p.directionBankButtons[2].onDoubleClick();
    EXPECT_EQ (shownBy (p.startingOctaveKnob), "c");
    p.commitCurrentSettingsToModel();
    EXPECT_EQ (rig.settings.rootDirectionBank, -1);
    // Note 60 is the root C, whose -1 resolves to the global bank.
    EXPECT_EQ (p.resolveDirectionBankForNote (60), 2);
}
