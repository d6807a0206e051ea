/*
 * Builds the sequence panel's widgets and ties them to one pattern's settings and runtime state,
 * which it points to but does not own. Values pass through a working copy: setModel loads it from
 * the settings, refreshWidgetsFromModel shows the model in the widgets, and
 * commitCurrentSettingsToModel hands the copy back. Some controls, such as MIDI Transpose, Play
 * Mode and Velocity Through, write to the settings directly and then call a callback. After
 * setModel the widgets still show the earlier pattern until refreshWidgetsFromModel runs. What is
 * visible depends on the column, on the Fixed or MIDI Transpose mode and on the step and note
 * counts in the working copy.
 */
#include "pages/SequenceControls.h"

#include "controls/LitColours.h"

#include <algorithm>
#include <array>

namespace
{
// Play Mode menu index to the stored sustainState, and back.
constexpr std::array<int, 5> kSustainStateForIndex{0, 1, 2, 4, 3};
// The swap of 3 and 4 is its own inverse, so both tables hold the same numbers: index 3 stores
// state 4 (Trig Cycle), and state 4 reads back as index 3. A new mode has to be entered in both.
constexpr std::array<int, 5> kIndexForSustainState{0, 1, 2, 4, 3};

const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Takes a full code point, as the note symbols lie above 0xFFFF and do not fit a 16-bit character.
juce::String glyph (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

juce::String playModeText (int sustainState)
{
    // State 0 has no case of its own: it shares the default with every number outside 1..4, so an
    // odd stored value reads as Loop On.
    switch (sustainState)
    {
    case 1:
        return "Sustain: Loop Off";
    case 2:
        return "Sustain: Trig Refresh";
    case 3:
        return "Sustain: Trig Free";
    case 4:
        return "Sustain: Trig Cycle";
    default:
        return "Sustain: Loop On";
    }
}

// A text button of the panel: base colour B, a brass-warmed B when on, cream texts.
void styleTextButton (juce::TextButton& b, juce::LookAndFeel& look, juce::Colour base)
{
    // The widget does not own its look-and-feel, so the destructor has to detach it again.
    b.setLookAndFeel (&look);
    b.setColour (juce::TextButton::buttonColourId, base);
    b.setColour (juce::TextButton::buttonOnColourId,
                 base.brighter (0.16f).interpolatedWith (juce::Colour (0xff8b6b35), 0.28f));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffefe7d5));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xfffff4d7));
}

void styleComboBox (juce::ComboBox& box, juce::LookAndFeel& look)
{
    box.setLookAndFeel (&look);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff2d2821));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffefe7d5));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::black.withAlpha (0.5f));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xfffff1cf).withAlpha (0.34f));
}

void setSlider (juce::Slider& slider, double minimum, double maximum, double value, double step = 1.0)
{
    // A maximum below the minimum is raised to it, giving a range of one value. Without this
    // std::clamp would be undefined, as it needs its bounds in order. The value is set silently,
    // so loading a knob does not look like an edit.
    slider.setRange (minimum, std::max (minimum, maximum), step);
    slider.setValue (std::clamp (value, minimum, std::max (minimum, maximum)), juce::dontSendNotification);
}
} // namespace

//======================================================================================================================
// Value texts.

juce::String signedNumberName (int v)
{
    return v > 0 ? "+" + juce::String (v) : juce::String (v);
}

juce::String plainNumberName (int v)
{
    return juce::String (v);
}

juce::String totalStepsName (int v)
{
    return juce::String (v);
}

juce::String stepPatternName (int v)
{
    // Unlike signedNumberName and stackIntervalName, zero carries a plus here: 0 reads "+0" and 3
    // reads "+3".
    return v >= 0 ? "+" + juce::String (v) : juce::String (v);
}

juce::String stackIntervalName (int v)
{
    return v <= 0 ? juce::String (v) : "+" + juce::String (v);
}

juce::String directionBankName (int v)
{
    // Banks 0..3 read a..d, so 2 gives "c"; an index outside that range shows the nearest bank.
    return juce::String::charToString ((juce::juce_wchar) ('a' + std::clamp (v, 0, 3)));
}

juce::String clockBankName (int v)
{
    return directionBankName (v);
}

juce::String resolutionName (int v)
{
    // From 3 up, the name is a Unicode note symbol counted from 0x1D15C: resolution 5 gives
    // 0x1D15E, the half note. The clamp stops at 10, so 12 shows the same symbol as 10.
    switch (std::clamp (v, 1, 10))
    {
    case 1:
        return "4 Bars";
    case 2:
        return "3 Bars";
    default:
        return glyph ((juce::juce_wchar) (0x1D15C + std::clamp (v, 1, 10) - 3));
    }
}

juce::String resolutionPositionName (int position)
{
    return resolutionName (position);
}

juce::String startingOctaveName (int v)
{
    // 9 is the top position of the Starting Octave knob and stands for following MIDI instead of a
    // numbered octave.
    return v == 9 ? juce::String ("MIDI") : juce::String (v);
}

juce::String swingName (int v)
{
    return juce::String (v) + "%";
}

juce::String lpbBeatUnitName (int v)
{
    // 1 is a whole note and 2 a half note; every other value shows a quarter note.
    switch (v)
    {
    case 1:
        return glyph (0x1D15D);
    case 2:
        return glyph (0x1D15E);
    default:
        return glyph (0x1D15F);
    }
}

juce::String fitValueName (int v)
{
    // 4 is handled by the default, together with unknown values, and reads "1 Bar", between "2
    // Bars" at 3 and "1/2 Bar" at 5.
    switch (v)
    {
    case 1:
        return "8 Bars";
    case 2:
        return "4 Bars";
    case 3:
        return "2 Bars";
    case 5:
        return "1/2 Bar";
    default:
        return "1 Bar";
    }
}

int resolutionKnobPosition (int resolution)
{
    const int r = std::clamp (resolution, 1, 10);
    // The knob order is not the resolution order: resolutions 10, 9 and 8 take positions 1, 2 and
    // 3, and resolutions 1..7 follow at positions 4..10. Resolution 9 sits at 11 - 9 = 2,
    // resolution 1 at 1 + 3 = 4.
    return r >= 8 ? 11 - r : r + 3;
}

int resolutionForKnobPosition (int position)
{
    const int p = std::clamp (position, 1, 10);
    // The exact inverse of resolutionKnobPosition: position 2 returns to 11 - 2 = 9 and position 4
    // to 4 - 3 = 1. Change both together, or a value would move each time it went to the knob and
    // back.
    return p <= 3 ? 11 - p : p - 3;
}

//======================================================================================================================
// Construction.

SequenceControls::SequenceControls (SequenceSettings& boundSettings, PatternRuntimeState& boundRuntime)
{
    // Set before anything is built, because the column builders dereference settings. Both objects
    // must outlive the panel or be replaced through setModel first.
    settings = &boundSettings;
    runtime = &boundRuntime;

    styleWidgets();
    buildColumn1();
    buildDirectionColumn();
    buildStackColumn();
    buildClockColumn();
    installDirectionHandlers();
    installStackHandlers();
    installClockHandlers();
    installColumn1Handlers();

    // Comes last because it goes through the knob arrays that the builders fill, and replaces
    // their placeholder values with the model's.
    refreshWidgetsFromModel();
}

SequenceControls::~SequenceControls()
{
    stackMethodButton.removeMouseListener (this);
    // Each child lets go of the look-and-feel before the members are destroyed, as a look-and-feel
    // must not be deleted while components still use it. The clock bank buttons are not children,
    // so they need the loop of their own below.
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
    for (auto& b : clockBankButtons)
        b.setLookAndFeel (nullptr);
}

void SequenceControls::styleWidgets()
{
    const juce::Colour plain (0xff2d2821), bank (0xff25282a);
    for (auto* b :
         {&midiTransposeButton, &methodButton, &directionReadButton, &removeDirectionStepButton,
          &addDirectionStepButton, &removeStackNoteButton, &addStackNoteButton, &stackRatchetButton, &stackMethodButton,
          &clockModeButton, &durationLockButton, &removeClockReadButton, &addClockReadButton, &skipRestButton})
        styleTextButton (*b, vintageLook, plain);
    // A passing colour: updateMidiVelocityButtonAppearance, called from buildColumn1, sets all
    // four colours of this button again.
    styleTextButton (velocityThroughButton, vintageLook, juce::Colour (0xff332c22));
    styleTextButton (patternMatrixButton, vintageLook, juce::Colour (0xff2a2d2d));
    styleTextButton (stepResetButton, vintageLook, juce::Colour (0xff382620));
    // For the direction banks this base lasts until repaintDirectionBankButtons colours them by
    // their state, which the constructor's refresh already does.
    for (auto& b : directionBankButtons)
        styleTextButton (b, vintageLook, bank);
    for (auto& b : stackBankButtons)
        styleTextButton (b, vintageLook, bank);
    for (auto& b : clockBankButtons)
        styleTextButton (b, vintageLook, bank);
    for (auto* box : {&fundamentalBox, &patternSyncBox, &rhythmBox})
        styleComboBox (*box, vintageLook);
}

void SequenceControls::buildColumn1()
{
    midiTransposeButton.setClickingTogglesState (true);
    midiTransposeButton.setToggleState (settings->midiTransposeActive, juce::dontSendNotification);
    midiTransposeButton.setButtonText (settings->midiTransposeActive ? "MIDI Transpose" : "Fixed");
    midiTransposeButton.setTooltip ("MIDI Transpose / Fixed");
    midiTransposeButton.onClick = [this]
    {
        // The click has already flipped the toggle, so the handler reads the new state from the
        // button and stores it in the model.
        if (settings == nullptr)
            return;
        const bool active = midiTransposeButton.getToggleState();
        settings->midiTransposeActive = active;
        midiTransposeButton.setButtonText (active ? "MIDI Transpose" : "Fixed");
        // The remembered note is dropped whichever way the mode switches, so a note from the old
        // mode does not carry over.
        if (runtime != nullptr)
            runtime->lastPlayedMidiNote = -1;
        // Entering Fixed mode brings the Fundamental box, the titles and the root and offset knobs
        // up to date with the model before they are used.
        if (!active)
        {
            fundamentalBox.setSelectedId (std::clamp (settings->fundamentalPC, 0, 11) + 1, juce::dontSendNotification);
            updateDummyKnobTitles();
            configureRootKnobForCurrentMode();
            for (int d = 0; d < startOffsetKnobs.size(); ++d)
                configureFixedKnobForCurrentMode (d);
        }
        updateCol1Visibility();
        resized();
        // Called after the model, the widgets and the layout have changed, so a listener that
        // reads the panel back sees the new mode.
        if (onMidiTransposeModeChanged)
            onMidiTransposeModeChanged();
    };
    addAndMakeVisible (midiTransposeButton);

    velocityThroughButton.setClickingTogglesState (true);
    velocityThroughButton.setToggleState (settings->midiVelocityEnabled, juce::dontSendNotification);
    velocityThroughButton.setTooltip ("Velocity Through");
    velocityThroughButton.onClick = [this]
    {
        if (settings == nullptr)
            return;
        settings->midiVelocityEnabled = velocityThroughButton.getToggleState();
        updateMidiVelocityButtonAppearance();
        if (onVelocityThroughChanged)
            onVelocityThroughChanged (settings->midiVelocityEnabled);
    };
    updateMidiVelocityButtonAppearance();
    addChildComponent (velocityThroughButton);

    // Item ids are the pitch class plus one, since a ComboBox reserves id 0 for no selection: G,
    // pitch class 7, has id 8. Code that selects an item must add the one.
    for (int i = 0; i < 12; ++i)
        fundamentalBox.addItem (kNoteNames[i], i + 1);
    fundamentalBox.setTooltip ("Fundamental");
    // The one asynchronous notification: once the message loop runs, the handler settles the Fundamental.
    fundamentalBox.setSelectedId (1, juce::sendNotificationAsync);
    // Setting the handler after the selection is early enough, as the notification waits for the
    // message loop. By then the constructor's refresh has selected the model's Fundamental, so the
    // C chosen above is not what the handler finds.
    fundamentalBox.onChange = [this]
    {
        if (settings == nullptr)
            return;
        settings->fundamentalPC = getFundamentalPC();
        updateDummyKnobTitles();
        repaint (keyboardArea); // the root key moves with the Fundamental
        // The specific callback goes first and the general one second, both after the model holds
        // the new Fundamental.
        if (onFundamentalChanged)
            onFundamentalChanged();
        if (onSettingsChanged)
            onSettingsChanged();
    };
    addAndMakeVisible (fundamentalBox);

    setSlider (startingOctaveKnob.slider, 0, 9, 9);
    startingOctaveKnob.setTooltip ("Starting Octave");
    startingOctaveKnob.valuePlacement = CircleKnob::ValuePlacement::beside; // "MIDI" does not fit on its face
    addAndMakeVisible (startingOctaveKnob);

    // One knob per degree, added hidden; updateCol1Visibility keeps them hidden in both modes, yet
    // the refresh still configures them.
    for (int d = 0; d < SequencePanelWorkingCopy::kDegreeCount; ++d)
    {
        auto* knob = startOffsetKnobs.add (std::make_unique<SequenceGreyCircleKnob>());
        knob->setTitle ("Start Offset");
        addChildComponent (knob);
        configureFixedKnobForCurrentMode (d);
    }
    updateDummyKnobTitles();

    setSlider (octaveShiftKnob.slider, -2, 2, 0);
    octaveShiftKnob.setTooltip ("Oct Shift");
    addChildComponent (octaveShiftKnob);

    for (int p = 0; p < SequencePanelWorkingCopy::kPitchClassCount; ++p)
    {
        auto* knob = midiTransposeBankKnobs.add (std::make_unique<SequenceGreyCircleKnob>());
        knob->setTitle ("MIDI Transpose Bank");
        addChildComponent (knob);
        configureMidiTransposeKnobForCurrentMode (p);
    }

    patternMatrixButton.setTooltip ("Pattern Matrix");
    patternMatrixButton.onClick = [this]
    {
        if (onPatternMatrixClicked)
            onPatternMatrixClicked();
    };
    addChildComponent (patternMatrixButton);

    playModeButton.setTooltip ("Play Mode");
    playModeButton.onClick = [this] { advanceSustainMode(); };
    addChildComponent (playModeButton);

    stepResetButton.setTooltip ("Step Reset");
    stepResetButton.onClick = [this] { triggerStepReset(); };
    addChildComponent (stepResetButton);
}

void SequenceControls::buildDirectionColumn()
{
    methodButton.setTooltip ("Method");
    addAndMakeVisible (methodButton);
    setSlider (rangeKnob.slider, 0, 8, 4);
    rangeKnob.setTooltip ("Range");
    addAndMakeVisible (rangeKnob);
    updateDirectionButtonText();
    directionReadButton.setTooltip ("Direction Read");
    addAndMakeVisible (directionReadButton);
    removeDirectionStepButton.setTooltip ("Remove Direction Step");
    addDirectionStepButton.setTooltip ("Add Direction Step");
    addAndMakeVisible (removeDirectionStepButton);
    addAndMakeVisible (addDirectionStepButton);

    // All knobs up to the maximum are created once. Changing the number of steps then just shows
    // or hides them, and showDirectionWidgets shows the first stepCount.
    for (int i = 0; i < SequencePanelWorkingCopy::kMaxDirectionSteps; ++i)
    {
        auto* knob = directionStepKnobs.add (std::make_unique<CircleKnob> ("Step", stepPatternName));
        setSlider (knob->slider, -12, 12, 1);
        knob->setTooltip ("Direction Step");
        addChildComponent (knob);
    }
    directionStepKnobs[0]->setVisible (true);

    for (int k = 0; k < (int) directionBankButtons.size(); ++k)
    {
        directionBankButtons[(size_t) k].setButtonText (directionBankName (k));
        directionBankButtons[(size_t) k].setTooltip ("Direction Bank");
        addAndMakeVisible (directionBankButtons[(size_t) k]);
    }
}

void SequenceControls::buildStackColumn()
{
    removeStackNoteButton.setTooltip ("Remove Stack Note");
    addStackNoteButton.setTooltip ("Add Stack Note");
    addAndMakeVisible (removeStackNoteButton);
    addAndMakeVisible (addStackNoteButton);

    stackArpKnob.title = "Arp";
    setSlider (stackArpKnob.slider, -500, 500, 0);
    stackArpKnob.setTitle ("Stack Arp");
    addAndMakeVisible (stackArpKnob);
    stackGateKnob.title = "Gate";
    setSlider (stackGateKnob.slider, 0, 0, 0);
    stackGateKnob.setTitle ("Stack Gate");
    addAndMakeVisible (stackGateKnob);
    stackRatchetButton.setTooltip ("Stack Ratchet");
    stackMethodButton.setTooltip ("Stack Method");
    addAndMakeVisible (stackRatchetButton);
    addAndMakeVisible (stackMethodButton);

    // As with the direction steps, the full set exists from the start and the note count decides
    // how many are shown.
    for (int i = 0; i < SequencePanelWorkingCopy::kMaxStackNotes; ++i)
    {
        auto* knob = stackNoteKnobs.add (std::make_unique<CircleKnob> ("Stack", stackIntervalName));
        setSlider (knob->slider, -24, 24, 1);
        knob->setTooltip ("Stack Note");
        addChildComponent (knob);
    }

    for (int k = 0; k < (int) stackBankButtons.size(); ++k)
    {
        stackBankButtons[(size_t) k].setButtonText (juce::String::charToString ((juce::juce_wchar) ('a' + k)));
        stackBankButtons[(size_t) k].setTooltip ("Stack Bank");
        addAndMakeVisible (stackBankButtons[(size_t) k]);
    }
    // The bank is loaded after the loop above, as its knobs have to exist first.
    loadBankIntoKnobs (settings->selectedStkBank);
    repaintBankButtons();
}

void SequenceControls::buildClockColumn()
{
    // The Steps knob, the Note Length knob and the clock bank buttons are kept in step but never shown.
    setSlider (totalStepsKnob.slider, 1, 1, 1);

    // Has to come before the Rhythm box and the Swing knob are set up, since both take their first
    // value from working.clock.
    sequence_panel::takeClockCopy (working, *settings);
    patternSyncBox.addItem ("Sync: Free", 1);
    patternSyncBox.addItem ("Sync: Beat", 2);
    patternSyncBox.addItem ("Sync: Bar", 3);
    patternSyncBox.setSelectedId (1, juce::dontSendNotification);
    patternSyncBox.setTooltip ("Pattern Sync");
    // Ids are the sync mode plus one, so "Sync: Bar" with id 3 stores mode 2. With nothing
    // selected the id is 0, which the clamp turns into mode 0, Free.
    patternSyncBox.onChange = [this] { setPatternSyncMode (std::clamp (patternSyncBox.getSelectedId(), 1, 3) - 1); };
    addChildComponent (patternSyncBox);
    updateClockSyncComboText();
    updateClockModeButtonText();
    clockModeButton.setTooltip ("Clock Mode");
    addAndMakeVisible (clockModeButton);

    durationLockButton.setClickingTogglesState (true);
    durationLockButton.setToggleState (false, juce::dontSendNotification);
    durationLockButton.setButtonText ("Dur: Off");
    durationLockButton.setTooltip ("Duration Lock");
    addChildComponent (durationLockButton);

    resolutionKnob.setTooltip ("Resolution");
    applyClockModeToResolutionKnob();
    addAndMakeVisible (resolutionKnob);

    rhythmBox.addItem ("Off", 1);
    rhythmBox.addItem ("Triplet", 2);
    rhythmBox.addItem ("Swing", 3);
    // Rhythm is stored from 0 and shown from id 1: a stored 2 selects "Swing".
    rhythmBox.setSelectedId (working.clock.rhythm + 1, juce::dontSendNotification);
    rhythmBox.setTooltip ("Rhythm");
    addAndMakeVisible (rhythmBox);

    resolutionSwingKnob.ringStyle = 3;
    setSlider (resolutionSwingKnob.slider, 10, 90, working.clock.swing);
    resolutionSwingKnob.setTooltip ("Swing Amount");
    addAndMakeVisible (resolutionSwingKnob);
    updateResolutionRhythmControlsVisibility();

    removeClockReadButton.setTooltip ("Remove Clock Read");
    addClockReadButton.setTooltip ("Add Clock Read");
    addAndMakeVisible (removeClockReadButton);
    addAndMakeVisible (addClockReadButton);

    for (int k = 0; k < (int) clockBankButtons.size(); ++k)
    {
        clockBankButtons[(size_t) k].setButtonText (clockBankName (k));
        // These buttons are not added to the panel, so they are neither drawn nor reached by loops
        // over getChildren().
        clockBankButtons[(size_t) k].setBounds ({});
    }
    working.activeClockTick = -1;

    noteLengthKnob.slider.setRange (0.1, 1.0, 0.01);
    noteLengthKnob.slider.setValue (1.0, juce::dontSendNotification);

    skipRestButton.setClickingTogglesState (true);
    skipRestButton.setTooltip ("Skip / Rest");
    addChildComponent (skipRestButton);
}

//======================================================================================================================
// Binding, refresh, commit, reset.

void SequenceControls::setModel (SequenceSettings& newSettings, PatternRuntimeState& newRuntime)
{
    // Rebinds the pointers and reloads the working copy but touches no widget; call
    // refreshWidgetsFromModel afterwards to show the new pattern. The new objects must live as
    // long as they stay bound.
    settings = &newSettings;
    runtime = &newRuntime;
    // Goes up on every call, even when the same settings are bound again, so comparing two values
    // tells whether a bind happened in between.
    ++bindGeneration;
    // The copy the panel commits is the new pattern's from now on, before its widgets show it: a commit in between
    // (a push of the clock bank) must not write the last pattern's banks into this one.
    sequence_panel::deriveRoutingModes (working, newSettings);
    sequence_panel::takeClockCopy (working, newSettings);
    sequence_panel::loadDirectionBank (working, newSettings,
                                       sequence_panel::clampedDirectionBank (newSettings.selectedDirBank), true);
    sequence_panel::loadStackBank (working, newSettings, newSettings.selectedStkBank);
    sequence_panel::configureRoutingKnobValues (working, newSettings, offsetBound());
}

void SequenceControls::refreshWidgetsFromModel()
{
    // Stops a debug build at the mistake; a release build leaves through the check below.
    jassert (settings != nullptr);
    if (settings == nullptr)
        return;
    auto& s = *settings;

    sequence_panel::deriveRoutingModes (working, s);

    rangeKnob.toggled = s.rangeSemitoneMode;
    // Semitone mode allows 0..11, the other mode 0..8. The slider pulls its current value into the
    // new range, so an 11 left from semitone mode becomes 8.
    rangeKnob.slider.setRange (0, s.rangeSemitoneMode ? 11 : 8, 1);

    octaveShiftKnob.toggled = s.midiShiftSemitoneMode;
    // One knob serves two stored values, semitones in -7..7 and octaves in -2..2. Each mode reads
    // its own field, so switching modes does not convert one into the other.
    if (s.midiShiftSemitoneMode)
        setSlider (octaveShiftKnob.slider, -7, 7, s.midiSemitoneShift);
    else
        setSlider (octaveShiftKnob.slider, -2, 2, s.midiOctaveShift);

    midiTransposeButton.setToggleState (s.midiTransposeActive, juce::dontSendNotification);
    midiTransposeButton.setButtonText (s.midiTransposeActive ? "MIDI Transpose" : "Fixed");
    updateMidiVelocityButtonAppearance();

    // Silent, as a notification would run the handler, write to the model and report a change the
    // user did not make.
    fundamentalBox.setSelectedId (std::clamp (s.fundamentalPC, 0, 11) + 1, juce::dontSendNotification);

    playModeButton.setButtonText (playModeText (s.sustainState));
    // Step Reset belongs to the Trig modes, stored as 2, 3 and 4; the two Loop modes hide it.
    stepResetButton.setVisible (s.sustainState >= 2);

    startingOctaveKnob.slider.setValue (std::clamp (s.savedStartingOctave, 0, 9), juce::dontSendNotification);

    updateDummyKnobTitles();
    configureRootKnobForCurrentMode();
    for (int d = 0; d < startOffsetKnobs.size(); ++d)
        configureFixedKnobForCurrentMode (d);
    for (int p = 0; p < midiTransposeBankKnobs.size(); ++p)
        configureMidiTransposeKnobForCurrentMode (p);

    // Stored bank indices may be out of range, so each is clamped before it picks a bank to load.
    loadDirectionBank (sequence_panel::clampedDirectionBank (s.selectedDirBank), true);
    loadBankIntoKnobs (sequence_panel::clampedStackBank (s.selectedStkBank));
    loadClockBank (sequence_panel::clampedClockBank (s.selectedClkBank), false);

    repaintDirectionBankButtons();
    repaintBankButtons();
    repaintClockBankButtons();
    updateCol1Visibility();
    resized();
    repaint();
}

void SequenceControls::commitCurrentSettingsToModel()
{
    // Nothing is written while updatingFromModel is set, which keeps values that are still being
    // loaded from going back into the model.
    if (updatingFromModel || settings == nullptr)
        return;
    // The runtime goes in as a pointer and may be null here, while the settings are dereferenced
    // and have been checked.
    sequence_panel::commit (working, *settings, runtime);
}

void SequenceControls::resetToInitDefaults()
{
    // Both objects are required. The defaults are then assigned into the bound settings object
    // itself, so the pattern keeps its object and every pointer to it stays valid.
    if (settings == nullptr || runtime == nullptr)
        return;
    *settings = SequenceSettings{};

    // The stack and direction copies are emptied and shown first; the refresh at the end then
    // loads all banks from the default settings.
    working.stack = {};
    updateStackKnobCount (0);
    showStackCopy();
    updateStackRatchetButtonText();
    updateStackMethodButtonText();

    working.direction = {};
    showDirectionCopy();

    refreshWidgetsFromModel();
}

void SequenceControls::setPanelMode (PanelMode mode)
{
    if (mode == panelMode)
        return;
    panelMode = mode;
    // Called directly because a mode change leaves the bounds alone, so JUCE would not call it.
    resized();
    repaint();
}

//======================================================================================================================
// Play Mode, Step Reset, Pattern Sync, Velocity Through.

int SequenceControls::getSustainModeIndex() const
{
    if (settings == nullptr)
        return 0;
    // The clamp guards the table lookup against a stored state outside 0..4. State 3 (Trig Free)
    // gives index 4.
    return kIndexForSustainState[(size_t) std::clamp (settings->sustainState, 0, 4)];
}

void SequenceControls::setSustainModeIndex (int index)
{
    if (settings == nullptr)
        return;
    // Read before the model is overwritten, as the reset test below compares old with new.
    const int oldState = std::clamp (settings->sustainState, 0, 4);
    const int newState = kSustainStateForIndex[(size_t) std::clamp (index, 0, 4)];
    settings->sustainState = newState;
    playModeButton.setButtonText (playModeText (newState));
    stepResetButton.setVisible (newState >= 2);
    if (onPlayModeChanged)
        onPlayModeChanged();
    // A reset is sent when the state really changed and a Trig mode is on either side: 1 to 2 and
    // 3 to 0 reset, 0 to 1 does not. onPlayModeChanged, in contrast, runs on every call, and
    // before the reset.
    if (newState != oldState && (newState >= 2 || oldState >= 2) && onStepReset)
        onStepReset();
    resized();
    repaint();
}

void SequenceControls::advanceSustainMode()
{
    const bool fresh = settings == nullptr || settings->sustainState <= 0;
    // Steps through the menu order, not the stored numbers: from Loop On the states run 0, 1, 2,
    // 4, 3 and back to 0.
    setSustainModeIndex (fresh ? 1 : (getSustainModeIndex() + 1) % 5);
}

void SequenceControls::triggerStepReset()
{
    if (onStepReset)
        onStepReset();
}

int SequenceControls::getPatternSyncMode() const
{
    // Without settings, or with a negative stored value, this reports mode 0; values above 2
    // report 2.
    return settings != nullptr ? std::clamp (settings->clockSyncMode, 0, 2) : 0;
}

void SequenceControls::setPatternSyncMode (int mode)
{
    if (settings == nullptr)
        return;
    const int m = std::clamp (mode, 0, 2);
    // The working copy and the model both take the mode. With the model alone changed, a later
    // commit of the copy could bring the old mode back.
    working.clock.syncMode = m;
    settings->clockSyncMode = m;
    updateClockSyncComboText();
    pushActiveClockBankToEngine();
    if (onClockChanged)
        onClockChanged();
}

void SequenceControls::setMidiVelocityEnabled (bool enabled, bool notify)
{
    if (settings == nullptr)
        return;
    const bool changed = settings->midiVelocityEnabled != enabled;
    settings->midiVelocityEnabled = enabled;
    velocityThroughButton.setToggleState (enabled, juce::dontSendNotification);
    updateMidiVelocityButtonAppearance();
    // The callback needs both a real change and notify, so a caller can restore a state silently.
    // The model and the button are updated either way.
    if (changed && notify && onVelocityThroughChanged)
        onVelocityThroughChanged (enabled);
}

void SequenceControls::toggleMidiVelocityEnabled()
{
    if (settings == nullptr)
        return;
    // A toggle is always a change, so the callback needs no comparison here, unlike in
    // setMidiVelocityEnabled.
    settings->midiVelocityEnabled = !settings->midiVelocityEnabled;
    velocityThroughButton.setToggleState (settings->midiVelocityEnabled, juce::dontSendNotification);
    updateMidiVelocityButtonAppearance();
    if (onVelocityThroughChanged)
        onVelocityThroughChanged (settings->midiVelocityEnabled);
}

void SequenceControls::updateMidiVelocityButtonAppearance()
{
    const bool enabled = settings != nullptr && settings->midiVelocityEnabled;
    auto& b = velocityThroughButton;
    b.setButtonText ("Vel");
    b.setToggleState (enabled, juce::dontSendNotification);
    const juce::Colour face (enabled ? 0xff2f5f8f : 0xff3a3a3a);
    // The state colour stands for the button whether it is drawn toggled or not.
    b.setColour (juce::TextButton::buttonColourId, face);
    b.setColour (juce::TextButton::buttonOnColourId, face);
    b.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (enabled ? 0.92f : 0.46f));
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.92f));
    // Fades the whole button on top of the text's own transparency: when off, the text ends at
    // about 0.46 * 0.65 = 0.3.
    b.setAlpha (enabled ? 1.0f : 0.65f);
}

//======================================================================================================================
// Visibility per panel mode.

void SequenceControls::hideAllColumnWidgets()
{
    for (auto* c : getChildren())
        c->setVisible (false);
    // The areas are plain rectangles and cannot be hidden like components, so they are emptied;
    // the layout has to set those it needs again.
    keyboardArea = circleArea = stackBankArea = {};
}

void SequenceControls::showColumn1Widgets()
{
    // Starts from hidden, then updateCol1Visibility picks the widgets that suit the current mode.
    for (auto* b : {&patternMatrixButton, &playModeButton, &stepResetButton, &velocityThroughButton})
        b->setVisible (false);
    midiTransposeButton.setVisible (true);
    updateCol1Visibility();
}

void SequenceControls::updateCol1Visibility()
{
    // Without settings this is false, so the panel falls back to the MIDI Transpose view with Oct
    // Shift. Fixed mode shows the Fundamental and the Starting Octave in its place.
    const bool fixed = settings != nullptr && !settings->midiTransposeActive;
    if (fixed)
    {
        fundamentalBox.setVisible (true);
        fundamentalBox.setEnabled (true);
        fundamentalBox.setAlpha (1.0f);
        startingOctaveKnob.setVisible (true);
        octaveShiftKnob.setVisible (false);
    }
    else
    {
        fundamentalBox.setVisible (false);
        startingOctaveKnob.setVisible (false);
        octaveShiftKnob.setVisible (true);
    }
    // The offset and transpose bank knobs are hidden in either mode, whatever made them visible
    // before.
    for (auto* k : startOffsetKnobs)
        k->setVisible (false);
    for (auto* k : midiTransposeBankKnobs)
        k->setVisible (false);
    repaint();
}

void SequenceControls::showDirectionWidgets()
{
    // The casts give the list a single element type; pointers to different widget classes would
    // not let the compiler deduce one.
    for (juce::Component* c :
         {(juce::Component*) &methodButton, (juce::Component*) &rangeKnob, (juce::Component*) &directionReadButton,
          (juce::Component*) &removeDirectionStepButton, (juce::Component*) &addDirectionStepButton})
        c->setVisible (true);
    for (auto& b : directionBankButtons)
        b.setVisible (true);
    // With a stepCount of 3, knobs 0..2 are shown and the rest hidden. The count comes from the
    // working copy, so the direction bank has to be loaded before this runs.
    for (int i = 0; i < directionStepKnobs.size(); ++i)
        directionStepKnobs[i]->setVisible (i < working.direction.stepCount);
    skipRestButton.setVisible (false);
}

void SequenceControls::showStackWidgets()
{
    for (juce::Component* c : {(juce::Component*) &removeStackNoteButton, (juce::Component*) &addStackNoteButton,
                               (juce::Component*) &stackArpKnob, (juce::Component*) &stackGateKnob,
                               (juce::Component*) &stackRatchetButton, (juce::Component*) &stackMethodButton})
        c->setVisible (true);
    for (auto& b : stackBankButtons)
        b.setVisible (true);
    // A noteCount of 0 hides every knob, which is the state of an empty stack.
    for (int i = 0; i < stackNoteKnobs.size(); ++i)
        stackNoteKnobs[i]->setVisible (i < working.stack.noteCount);
}

void SequenceControls::showClockWidgets()
{
    totalStepsKnob.setVisible (false);
    patternSyncBox.setVisible (false);
    durationLockButton.setVisible (false);
    for (juce::Component* c : {(juce::Component*) &clockModeButton, (juce::Component*) &resolutionKnob,
                               (juce::Component*) &removeClockReadButton, (juce::Component*) &addClockReadButton})
        c->setVisible (true);
    for (auto& b : clockBankButtons)
        b.setVisible (true); // never children, and laid out at zero size
    // The Rhythm box and the Swing knob are missing from the list above because this call decides
    // about them.
    updateResolutionRhythmControlsVisibility();
}

void SequenceControls::repaintDirectionBankButtons()
{
    // Indices from a file may lie outside 0..3: they are shown as the banks they are used as.
    const int global = settings != nullptr ? sequence_panel::clampedDirectionBank (settings->globalDirBankIdx) : 0;
    const int selected = settings != nullptr ? sequence_panel::clampedDirectionBank (settings->selectedDirBank) : 0;
    for (int k = 0; k < (int) directionBankButtons.size(); ++k)
    {
        auto& b = directionBankButtons[(size_t) k];
        // The toggle stays off and colour alone carries the state, so a button can show global,
        // selected or neither, which one toggle could not.
        b.setToggleState (false, juce::dontSendNotification);
        // Global is tested first and wins when both fall on one bank. With global 0 and selected
        // 2, a is cornflower, c goldenrod, and b and d dark grey; with both at 1, b is cornflower
        // and no button is goldenrod.
        const auto [face, text] = k == global     ? std::pair (LitColours::cornflower, juce::Colours::white)
                                  : k == selected ? std::pair (LitColours::goldenrod, juce::Colours::white)
                                                  : std::pair (juce::Colours::darkgrey, juce::Colours::lightgrey);
        b.setColour (juce::TextButton::buttonColourId, face);
        b.setColour (juce::TextButton::buttonOnColourId, face);
        b.setColour (juce::TextButton::textColourOffId, text);
        b.setColour (juce::TextButton::textColourOnId, text);
        // Either role lights the button, so one or two buttons are lit at a time.
        b.setLit (k == global || k == selected);
    }
    repaint();
}
