#pragma once

#include "controls/CircleKnob.h"
#include "controls/VelmoVintageControlsLookAndFeel.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"
#include "pages/SequenceControlsWidgets.h"
#include "pages/SequencePanelWorkingCopy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// Value texts of the panel's knobs.
juce::String signedNumberName (int v);
juce::String plainNumberName (int v);
juce::String totalStepsName (int v);
juce::String stepPatternName (int v);
juce::String stackIntervalName (int v);
juce::String directionBankName (int v);
juce::String clockBankName (int v);
juce::String resolutionName (int v);
juce::String startingOctaveName (int v);
juce::String swingName (int v);
// The text of a Step-mode resolution knob position 1..10 (longest to shortest).
juce::String resolutionPositionName (int position);
juce::String lpbBeatUnitName (int v);
juce::String fitValueName (int v);
// The knob position of a Step-mode resolution 1..10, and back.
int resolutionKnobPosition (int resolution);
int resolutionForKnobPosition (int position);

// The sequence panel: the editor of a pattern block's SequenceSettings. Four columns (Fundamental, Direction, Stack,
// Clock) and the Offset Keyboard, shown by panel mode. It writes only the settings it is bound to and raises its
// callbacks; the editor recompiles.
class SequenceControls : public juce::Component, public juce::TooltipClient
{
public:
    // Which column widgets a layout pass shows.
    enum PanelMode : int
    {
        All = 0,
        Column1 = 1,
        MidiUnified = 2,
        Direction = 3,
        Stack = 4,
        Clocking = 5,
        OffsetKeyboard = 6,
        Hidden = 7
    };

    SequenceControls (SequenceSettings& settings, PatternRuntimeState& runtime);
    ~SequenceControls() override;

    // The bound model, never owned; null only when unbound.
    SequenceSettings* settings = nullptr;
    PatternRuntimeState* runtime = nullptr;

    // Set by the editor while it loads a model into the panel: commits then leave the settings alone.
    bool updatingFromModel = false;

    // Rebinds and re-derives the working copy; touches no widget and raises nothing.
    void setModel (SequenceSettings& newSettings, PatternRuntimeState& newRuntime);
    // Every widget from the bound settings; only the bank loads raise (per-step direction, duration lock).
    void refreshWidgetsFromModel();
    // What only the panel holds (routing knobs, the three selected banks) into the bound settings; raises nothing.
    void commitCurrentSettingsToModel();
    // A fresh pattern's settings and working copies, then a refresh.
    void resetToInitDefaults();

    void setPanelMode (PanelMode mode);
    PanelMode getPanelMode() const { return panelMode; }

    // Play Mode as a menu index: 0 Loop On, 1 Loop Off, 2 Trig Refresh, 3 Trig Cycle, 4 Trig Free.
    int getSustainModeIndex() const;
    void setSustainModeIndex (int index);
    void advanceSustainMode();
    void triggerStepReset();
    // Pattern Sync: 0 Free, 1 Beat, 2 Bar.
    int getPatternSyncMode() const;
    void setPatternSyncMode (int mode);
    void setMidiVelocityEnabled (bool enabled, bool notify);
    void toggleMidiVelocityEnabled();
    void updateMidiVelocityButtonAppearance();

    void setFullPatternLength (int length);
    void setSequenceLength (int length);
    void setLastPlayedMidiNote (int note, bool push);
    void setMidiTransposeRoot (int note);
    void setActiveClockTick (int tick);
    int getActiveClockTick() const { return working.activeClockTick; }
    void pushActiveClockBankToEngine();
    std::vector<StackEntry> getStackBankEntries (int bank) const;

    // The root pitch class: the transpose root's under MIDI Transpose, the Fundamental's under Fixed.
    int getRootPC() const;

    // The banks a played note uses (a negative note takes the global bank); the engine routes by the same rule.
    int resolveDirectionBankForNote (int note) const;
    int resolveClockBankForNote (int note) const;

    // Read-only views of what plays.
    std::vector<StackEntry> getActiveStackEntries() const;
    int getStackArpMs() const;
    bool isStackRatchetEnabled() const;
    int getStackRatchetMode() const;
    int getStackMethod() const;
    int getStackBankMethod (int bank) const;
    int getStackBankArpMs (int bank) const;
    bool isStackBankRatchetEnabled (int bank) const;
    int getStackBankRatchetMode (int bank) const;
    std::vector<int> getStepPattern() const;
    int getLoopState() const;
    int getDirection() const;
    int getSustainState() const;
    int getSpanSemitones() const;
    int getTotalSteps() const;
    double getNoteLength() const { return 1.0; }
    int getClockReadCount() const;
    bool isClockTickActive (int position) const;
    bool isOctaveMidiMode() const;
    // The pattern's first MIDI note for a pitch class, within 21..108.
    int getStartMidiNote (int pitchClass) const;
    int getStartOffsetForDegree (int degree) const;
    int resolveStartOffsetForNote (int note) const;
    // The Fundamental box's pitch class 0..11.
    int getFundamentalPC() const;

    const SequencePanelWorkingCopy& getWorkingCopy() const { return working; }

    // Bank saves and loads between the working copy (with its widgets) and the bound settings.
    void saveCurrentDirectionBank();
    void loadDirectionBank (int bank, bool keepRange);
    void saveCurrentBankFromKnobs();
    void loadBankIntoKnobs (int bank);
    void saveCurrentClockBank();
    void loadClockBank (int bank, bool notify);
    void syncDurationModeFromClockRead();

    // The edits of the Direction, Stack and Clock columns; the widgets' handlers call them.
    void addStepKnob();
    void removeStepKnob();
    void addStackKnob();
    void removeStackKnob();
    void addClockTick();
    void removeClockTick();
    // Switches one clock read on or off: only reads below the count, never the only one.
    void applyClockCircleState (int index, bool on);
    // The circle under a point of the panel, -1 for none (a gap, outside, or past the read count).
    int clockCircleIndexAtPoint (juce::Point<int> point) const;
    // The "Ignore Method" menu a popup press on Reach shows, and its result: item 1 flips Reach's ignore-method flag.
    juce::PopupMenu buildIgnoreMethodMenu() const;
    void handleIgnoreMethodMenuResult (int result);

    // Widget set-up that follows the working copy.
    void updateStackKnobCount (int count);
    void updateStackRatchetButtonText();
    void updateStackMethodButtonText();
    void updateDirectionButtonText();
    void updateMethodButtonText();
    void updateClockSyncComboText();
    void updateClockModeButtonText();
    void applyClockModeToResolutionKnob();
    void updateResolutionRhythmControlsVisibility();
    void updateDirectionReadAvailability();
    void notifyPerStepDirectionMode();
    void configureRootKnobForCurrentMode();
    void configureFixedKnobForCurrentMode (int degree);
    void configureMidiTransposeKnobForCurrentMode (int pitchClass);
    void updateDummyKnobTitles();

    // Column 1: a key switches between its start offset (or the octave) and a direction bank; the knob's shown value
    // goes to the mode it leaves, and a key leaving bank mode follows the global bank again.
    void toggleRootAssignmentMode();
    void toggleFixedAssignmentMode (int degree);
    void toggleMidiTransposeAssignmentMode (int pitchClass);
    // One knob's shown value into the field of its current mode; raise nothing.
    void saveRootKnobVisibleValue();
    void saveFixedKnobVisibleValue (int degree);
    void saveMidiTransposeKnobVisibleValue (int pitchClass);
    // Oct Shift: octaves -2..2, or semitones -7..7; raise onSettingsChanged only on a change asked to notify.
    void setMidiOctaveShiftValue (int octaves, bool notify);
    void setMidiSemitoneShiftValue (int semitones, bool notify);
    void setMidiTransposeShiftSemitoneMode (bool semitones, bool notify);

    // The Offset Keyboard: each key sets where the pattern starts when it is played, or routes it to a bank.
    int pitchClassAtPoint (juce::Point<int> point) const;
    int degreeIndexForPitchClass (int pitchClass) const;
    bool keyUsesDirectionBankMode (int pitchClass) const;
    int keyVisibleValue (int pitchClass) const;
    juce::String keyDisplayText (int pitchClass) const;
    void setKeyVisibleValue (int pitchClass, int value);
    void toggleKeyMode (int pitchClass);
    void drawRoutingKeyboard (juce::Graphics& g, juce::Rectangle<int> area);
    // The keyboard's popup menu, and its answer: item 1 flips "Optimize Offset".
    juce::PopupMenu buildOptimizeOffsetMenu() const;
    void handleOptimizeOffsetMenuResult (int result);
    // What the menu is given to answer with: nothing once the panel is gone or bound to another pattern.
    std::function<void (int)> guardedOptimizeOffsetResult();
    // The panel's own tooltip at a point of it.
    juce::String tooltipAt (juce::Point<int> point) const;

    // Visibility per panel mode; the layout pass calls them.
    void hideAllColumnWidgets();
    void showColumn1Widgets();
    void showDirectionWidgets();
    void showStackWidgets();
    void showClockWidgets();
    void updateCol1Visibility();

    // Bank button colours: global cornflower blue, selected goldenrod, the others dark grey.
    void repaintDirectionBankButtons();
    void repaintBankButtons();
    void repaintClockBankButtons();

    // Where the layout put the Offset Keyboard, the clock-read circles and the stack bank buttons.
    juce::Rectangle<int> getKeyboardArea() const { return keyboardArea; }
    juce::Rectangle<int> getCircleArea() const { return circleArea; }
    juce::Rectangle<int> getStackBankArea() const { return stackBankArea; }

    // The height the current mode's controls need at a width, at least `visibleHeight`: a shorter area scrolls.
    int getNeededHeight (int width, int visibleHeight) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintClockCircles (juce::Graphics& g);

    std::function<void()> onSettingsChanged;
    std::function<void (int loopState)> onLoopStateChanged;
    std::function<void (int resolution)> onClockResolutionChanged;
    std::function<void()> onFundamentalChanged;
    std::function<void()> onDirectionBankChanged;
    std::function<void()> onColumnEdited;
    std::function<void()> onPlaybackSettingsChanged;
    std::function<void()> onClockChanged;
    std::function<void()> onStackChanged;
    std::function<void()> onMidiTransposeModeChanged;
    std::function<void (bool enabled)> onVelocityThroughChanged;
    std::function<void()> onPlayModeChanged;
    std::function<void (bool locked)> onDurationLockChanged;
    std::function<void (bool perStep)> onPerStepDirectionChanged;
    std::function<void()> onPatternMatrixClicked;
    std::function<void()> onPushActiveClockBank;
    std::function<void()> onStepReset;

    // The widgets, declared after the look they wear so it outlives them. Public so that the window's checks and
    // the panel's tests can read what is shown.
    VelmoVintageControlsLookAndFeel vintageLook;

    juce::TextButton midiTransposeButton{"MIDI Transpose"};
    juce::TextButton velocityThroughButton{"Vel"};
    juce::ComboBox fundamentalBox;
    CircleKnob startingOctaveKnob{"Oct", startingOctaveName};
    juce::OwnedArray<SequenceGreyCircleKnob> startOffsetKnobs;
    CircleKnob octaveShiftKnob{"Shift", signedNumberName};
    juce::OwnedArray<SequenceGreyCircleKnob> midiTransposeBankKnobs;
    juce::TextButton patternMatrixButton{"Pattern Matrix"};
    juce::TextButton playModeButton{"Sustain: Loop On"};
    juce::TextButton stepResetButton{"*"};

    juce::TextButton methodButton{"Once"};
    CircleKnob rangeKnob{"Range", plainNumberName};
    juce::TextButton directionReadButton{"Forward"};
    juce::TextButton removeDirectionStepButton{"-"};
    juce::TextButton addDirectionStepButton{"+"};
    juce::OwnedArray<CircleKnob> directionStepKnobs;
    std::array<SequenceBankButton, SequenceSettings::kDirectionBankCount> directionBankButtons;

    juce::TextButton removeStackNoteButton{"-"};
    juce::TextButton addStackNoteButton{"+"};
    SequenceGreyCircleKnob stackArpKnob;
    SequenceGreyCircleKnob stackGateKnob;
    juce::TextButton stackRatchetButton{"Rtch: Off"};
    juce::TextButton stackMethodButton{"Stay"};
    juce::OwnedArray<CircleKnob> stackNoteKnobs;
    std::array<SequenceBankButton, SequenceSettings::kStackBankCount> stackBankButtons;

    CircleKnob totalStepsKnob{"Steps", totalStepsName};
    juce::ComboBox patternSyncBox;
    juce::TextButton clockModeButton{"Step"};
    juce::TextButton durationLockButton{"Dur: On"};
    SequenceKnobWithLabel resolutionKnob{{}, resolutionName};
    juce::ComboBox rhythmBox;
    CircleKnob resolutionSwingKnob{"Swing", swingName};
    juce::TextButton removeClockReadButton{"-"};
    juce::TextButton addClockReadButton{"+"};
    std::array<SequenceBankButton, SequenceSettings::kClockBankCount> clockBankButtons;
    CircleKnob noteLengthKnob{"Note Length", [] (int) { return juce::String(); }};
    juce::TextButton skipRestButton{"S"};

private:
    void buildColumn1();
    void buildDirectionColumn();
    void buildStackColumn();
    void buildClockColumn();
    void styleWidgets();
    void installDirectionHandlers();
    void installStackHandlers();
    void installClockHandlers();
    void installColumn1Handlers();
    // Keys in bank mode whose entry is -1 show the global bank: they follow it when it changes.
    void followGlobalDirectionBank();
    void keyMouseDown (const juce::MouseEvent& e);
    void keyMouseDrag (const juce::MouseEvent& e);
    void keyMouseUp (const juce::MouseEvent& e);
    void selectDirectionBank (int bank, bool makeGlobal);
    void selectStackBank (int bank, bool makeGlobal);
    void directionStepCountChanged();
    void stackNoteCountChanged();
    void clockEdited();
    ClockBank& selectedClockBank();
    void showIgnoreMethodMenu();
    // The widgets that show the working copy of each bank family.
    void showDirectionCopy();
    void showStackCopy();
    void showClockCopy();
    void setRoutingModesFromSettings();
    void applyOffsetKnobValue (int degree);
    int offsetBound() const;

    PanelMode panelMode = All;
    SequencePanelWorkingCopy working;
    juce::Rectangle<int> keyboardArea, circleArea, stackBankArea;

    // A circle drag writes one value into every circle it enters.
    bool circleDrag = false;
    bool circlePaintValue = true;
    int lastCircle = -1;
    // A key press lives from its press to its release: a drag moves the key (or, with Shift, every key of its mode)
    // by one step per 8 px, a press that never moved 4 px is a click.
    struct KeyGesture
    {
        int key = -1;
        int startY = 0;
        int startValue = 0;
        bool moved = false;
        bool shift = false;
        int lastSteps = 0;
        std::array<int, 12> startValues{};
    } keyGesture;
    // A popup press on the Stack Method button must not also cycle the method when the button clicks.
    bool stackMethodPopupPress = false;
    // Bumped by every rebinding: a menu answered after it belongs to another pattern and changes nothing.
    int bindGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequenceControls)
};
