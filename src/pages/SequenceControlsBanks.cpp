/*
 * Moves the direction, stack and clock banks between the bound settings and the panel's working
 * copy, and makes the widgets show that copy. A load goes from the settings through the
 * sequence_panel functions into `working`, then a show method copies `working` into the widgets
 * without slider notifications, and only then are callbacks raised. Saves go from `working` to the
 * settings and never read a widget. The bank button colours, the Fundamental column's knobs and
 * the pattern length, last note and transpose root follow the same pattern, with the runtime state
 * as a second source.
 */
#include "pages/SequenceControls.h"

#include "controls/LitColours.h"
#include "model/PositiveModulo.h"

#include <algorithm>
#include <utility>

namespace
{
// Indexed by pitch class, from 0 for C to 11 for B, so an index must already be wrapped into
// 0..11.
const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Changes a slider's range and value without a change callback, so showing a model never looks
// like an edit by the user. The range has to go first, because a slider limits a new value to its
// current range. An upper bound below the lower one is raised to it, since std::clamp needs
// ordered bounds: a range of 1 to 0 becomes 1 to 1.
void setSliderQuietly (juce::Slider& slider, double minimum, double maximum, double value)
{
    maximum = std::max (minimum, maximum);
    slider.setRange (minimum, maximum, 1.0);
    slider.setValue (std::clamp (value, minimum, maximum), juce::dontSendNotification);
}

void colourBankButton (SequenceBankButton& b, int state)
{
    // state: 2 global, 1 selected, 0 other
    const auto face = state == 2   ? LitColours::cornflower
                      : state == 1 ? LitColours::goldenrod
                                   : juce::Colours::darkgrey;
    const auto text = state == 0 ? juce::Colours::lightgrey : juce::Colours::white;
    // The toggle state carries no meaning here: it is held off, and the on and off colours are set
    // alike, so the bank's role shows only through the colours and the lit flag.
    b.setToggleState (false, juce::dontSendNotification);
    b.setColour (juce::TextButton::buttonColourId, face);
    b.setColour (juce::TextButton::buttonOnColourId, face);
    b.setColour (juce::TextButton::textColourOffId, text);
    b.setColour (juce::TextButton::textColourOnId, text);
    b.setLit (state != 0);
}
} // namespace

int SequenceControls::offsetBound() const
{
    return sequence_panel::offsetBound (working, runtime);
}

//======================================================================================================================
// Direction banks.

void SequenceControls::saveCurrentDirectionBank()
{
    if (settings != nullptr)
        sequence_panel::saveDirectionBank (working, *settings);
}

// A load that is refused, or a panel that is unbound, leaves widgets and callbacks untouched. The
// layout pass runs after the step knobs have been shown or hidden, because a bank can bring a
// different step count.
void SequenceControls::loadDirectionBank (int bank, bool keepRange)
{
    if (settings == nullptr || !sequence_panel::loadDirectionBank (working, *settings, bank, keepRange))
        return;
    showDirectionCopy();
    notifyPerStepDirectionMode();
    resized();
    repaint();
}

void SequenceControls::showDirectionCopy()
{
    const auto& d = working.direction;
    updateDirectionButtonText();
    updateMethodButtonText();
    skipRestButton.setToggleState (d.stepRest, juce::dontSendNotification);
    skipRestButton.setButtonText (d.stepRest ? "R" : "S");
    // The range is read from the settings, not from the working direction bank. The knob's own
    // toggle picks the unit: semitones when toggled, octaves otherwise.
    if (settings != nullptr)
        rangeKnob.slider.setValue (rangeKnob.toggled ? settings->rangeSemitones : settings->rangeOctaves,
                                   juce::dontSendNotification);
    // Every knob gets its value, even those beyond the step count, so a hidden knob already holds
    // the right one when it is shown. `stepValues` must therefore have at least as many entries as
    // there are knobs.
    for (int i = 0; i < directionStepKnobs.size(); ++i)
    {
        directionStepKnobs[i]->slider.setValue (d.stepValues[(size_t) i], juce::dontSendNotification);
        directionStepKnobs[i]->setVisible (i < d.stepCount);
    }
}

void SequenceControls::updateDirectionButtonText()
{
    static const char* const names[] = {"Forward", "Backward", "Pendulum", "Random"};
    const int d = working.direction.direction;
    // A direction outside 0..3 reads "Forward" instead of indexing past the table.
    directionReadButton.setButtonText (d >= 0 && d <= 3 ? names[d] : "Forward");
}

void SequenceControls::updateMethodButtonText()
{
    const int m = working.direction.loopState;
    methodButton.setButtonText (m == 2 ? "Fill" : m == 1 ? "Finish" : "Once");
}

void SequenceControls::updateDirectionReadAvailability()
{
    // A step count of 0 stands for Per-Step Direction, where a single direction read has no use.
    // notifyPerStepDirectionMode() reports the same condition to its listener, so the two tests
    // must stay exact opposites.
    const bool available = working.direction.stepCount > 0;
    directionReadButton.setEnabled (available);
    directionReadButton.setAlpha (available ? 1.0f : 0.38f);
    directionReadButton.setTooltip (available ? "Direction Read"
                                              : "Direction Read (inactive while Per-Step Direction is active)");
}

void SequenceControls::notifyPerStepDirectionMode()
{
    updateDirectionReadAvailability();
    if (onPerStepDirectionChanged)
        onPerStepDirectionChanged (working.direction.stepCount == 0);
}

//======================================================================================================================
// Stack banks.

void SequenceControls::saveCurrentBankFromKnobs()
{
    if (settings != nullptr)
        sequence_panel::saveStackBank (working, *settings);
}

// The order matters. The knob count comes first because it sets the gate slider's range, which
// would otherwise limit the new gate value. The ratchet text comes after showStackCopy() because
// it gives the arp slider the range of the loaded mode and sets its value again: with an old range
// of -1..1, an arp of 120 is first held at 1, then shown as 120 once the range is -500..500.
void SequenceControls::loadBankIntoKnobs (int bank)
{
    if (settings == nullptr)
        return;
    sequence_panel::loadStackBank (working, *settings, bank);
    updateStackKnobCount (working.stack.noteCount);
    showStackCopy();
    updateStackRatchetButtonText();
    updateStackMethodButtonText();
    resized();
}

void SequenceControls::showStackCopy()
{
    const auto& st = working.stack;
    for (int i = 0; i < stackNoteKnobs.size(); ++i)
    {
        auto& knob = *stackNoteKnobs[i];
        knob.slider.setValue (st.notes[(size_t) i].offset, juce::dontSendNotification);
        knob.toggled = st.notes[(size_t) i].isSemitone;
        knob.repaint();
    }
    stackArpKnob.slider.setValue (st.arp, juce::dontSendNotification);
    // Written only when the slider differs, compared as whole numbers.
    if ((int) stackGateKnob.slider.getValue() != st.gate)
        stackGateKnob.slider.setValue (st.gate, juce::dontSendNotification);
}

void SequenceControls::updateStackKnobCount (int count)
{
    // The count is read back after the call, so the knobs and the gate range follow what the
    // working copy accepted, not what was asked for.
    sequence_panel::setStackNoteCount (working, count);
    const int c = working.stack.noteCount;
    // The first knob follows the requested count and the others the stored one, so a request of 0
    // hides the first knob whatever count the working copy kept.
    for (int i = 0; i < stackNoteKnobs.size(); ++i)
        stackNoteKnobs[i]->setVisible (i == 0 ? count > 0 : i < c);
    // The gate runs from 0 to the note count, so three notes give 0..3. Narrowing the range can
    // pull the slider down by itself, hence the comparison with the working copy afterwards.
    stackGateKnob.slider.setRange (0.0, (double) std::max (c, 0), 1.0);
    if ((int) stackGateKnob.slider.getValue() != working.stack.gate)
        stackGateKnob.slider.setValue (working.stack.gate, juce::dontSendNotification);
}

void SequenceControls::updateStackRatchetButtonText()
{
    const int mode = working.stack.ratchetMode;
    stackRatchetButton.setButtonText (mode == 1 ? "Rtch: Inc" : mode == 2 ? "Rtch: Ent" : "Rtch: Off");
    // Has to run before the arp knob is set up below, which takes its value from
    // `working.stack.arp`.
    sequence_panel::applyStackRatchetModeToArp (working);
    // In ratchet mode 2 the arp knob becomes a three-way direction switch: -1 shows "Dn", 0 "Ord"
    // and 1 "Up". In the other modes it is a plain number from -500 to 500 with no text function
    // of its own.
    if (mode == 2)
    {
        stackArpKnob.title = "Dir";
        stackArpKnob.valueText = [] (int v) { return juce::String (v > 0 ? "Up" : v < 0 ? "Dn" : "Ord"); };
        setSliderQuietly (stackArpKnob.slider, -1, 1, working.stack.arp);
    }
    else
    {
        stackArpKnob.title = "Arp";
        stackArpKnob.valueText = nullptr;
        setSliderQuietly (stackArpKnob.slider, -500, 500, working.stack.arp);
    }
    stackArpKnob.repaint();
}

void SequenceControls::updateStackMethodButtonText()
{
    const auto& st = working.stack;
    // The star marks Reach with its ignore-method flag set. Under Stay the flag is not shown, even
    // if it is on.
    stackMethodButton.setButtonText (st.method == 0 ? "Stay" : st.reachIgnoresMethod ? "Reach*" : "Reach");
}

std::vector<StackEntry> SequenceControls::getStackBankEntries (int bank) const
{
    // Returns a copy of the stored entries, so edits that are still only in the working copy
    // appear here after the bank is saved. A bank out of range gives an empty list, the same as an
    // unbound panel.
    if (settings == nullptr || bank < 0 || bank >= SequenceSettings::kStackBankCount)
        return {};
    return settings->stackBanks[(size_t) bank].entries;
}

//======================================================================================================================
// Clock banks.

void SequenceControls::saveCurrentClockBank()
{
    if (settings != nullptr)
        sequence_panel::saveClockBank (working, *settings);
}

void SequenceControls::loadClockBank (int bank, bool notify)
{
    if (settings == nullptr)
        return;
    // Taken before the load, so the repaint depends on whether a read was lit beforehand, whatever
    // tick the load leaves in the working copy.
    const bool hadTick = working.activeClockTick >= 0;
    if (!sequence_panel::loadClockBank (working, *settings, bank))
        return;
    showClockCopy();
    if (hadTick)
        repaint();
    // Raised on every successful load, even with `notify` false. That flag only controls the push
    // to the engine and the two clock callbacks, and the push comes before them.
    if (onDurationLockChanged)
        onDurationLockChanged (working.clock.durationLocked);
    if (notify)
    {
        pushActiveClockBankToEngine();
        if (onClockResolutionChanged)
            onClockResolutionChanged (working.clock.resolution);
        if (onClockChanged)
            onClockChanged();
    }
}

void SequenceControls::showClockCopy()
{
    const int length = sequence_panel::runtimeLength (runtime);
    // The top of the range is the runtime length itself, so the knob always rests at its maximum:
    // a length of 16 gives 1..16, set to 16.
    setSliderQuietly (totalStepsKnob.slider, 1, length, length);
    updateClockSyncComboText();
    updateClockModeButtonText();
    applyClockModeToResolutionKnob();
    rhythmBox.setSelectedId (working.clock.rhythm + 1, juce::dontSendNotification);
    resolutionSwingKnob.slider.setValue (working.clock.swing, juce::dontSendNotification);
    updateResolutionRhythmControlsVisibility();
    const bool locked = working.clock.durationLocked;
    // The button's sense is the reverse of the flag: a locked duration shows as not toggled and
    // "Dur: Off". syncDurationModeFromClockRead() uses the same mapping, so change both together.
    durationLockButton.setToggleState (!locked, juce::dontSendNotification);
    durationLockButton.setButtonText (locked ? "Dur: Off" : "Dur: On");
}

void SequenceControls::syncDurationModeFromClockRead()
{
    if (settings == nullptr)
        return;
    const bool locked = sequence_panel::syncDurationFromClockRead (working, *settings);
    durationLockButton.setToggleState (!locked, juce::dontSendNotification);
    durationLockButton.setButtonText (locked ? "Dur: Off" : "Dur: On");
    // Raised on every call while bound, whether or not the lock changed, so a listener must cope
    // with repeats.
    if (onDurationLockChanged)
        onDurationLockChanged (locked);
}

void SequenceControls::updateClockSyncComboText()
{
    // Combo box ids start at 1 because JUCE uses 0 for "nothing selected". Sync mode 0 becomes id
    // 1, and a negative mode is shown as mode 0.
    const int id = std::max (working.clock.syncMode, 0) + 1;
    if (patternSyncBox.getSelectedId() != id)
        patternSyncBox.setSelectedId (id, juce::dontSendNotification);
}

void SequenceControls::updateClockModeButtonText()
{
    const int mode = working.clock.clockMode;
    clockModeButton.setButtonText (mode == 1 ? "LPB" : mode == 2 ? "Fit" : "Step");
}

void SequenceControls::applyClockModeToResolutionKnob()
{
    const auto& c = working.clock;
    auto& knob = resolutionKnob;
    // One knob serves three clock modes, so its text function and range are swapped together. Step
    // mode shows a knob position, not the stored resolution, and Fit stores its value from 0 but
    // shows it from 1: a `fitValue` of 2 puts the knob at 3.
    if (c.clockMode == 0)
    {
        knob.valueText = resolutionPositionName;
        setSliderQuietly (knob.slider, 1, 10, resolutionKnobPosition (c.resolution));
    }
    else if (c.clockMode == 1)
    {
        knob.valueText = lpbBeatUnitName;
        setSliderQuietly (knob.slider, 1, 3, c.lpbBeatUnit);
    }
    else
    {
        knob.valueText = fitValueName;
        setSliderQuietly (knob.slider, 1, 5, c.fitValue + 1);
    }
    knob.repaint();
}

void SequenceControls::updateResolutionRhythmControlsVisibility()
{
    // The mode button's visibility tells whether the clock column is shown, so this must run after
    // that button has been shown or hidden. Swing also needs Step mode and rhythm 2, which is the
    // box's third id.
    const bool modeShown = clockModeButton.isVisible();
    const bool stepMode = working.clock.clockMode == 0;
    rhythmBox.setVisible (modeShown && stepMode);
    resolutionSwingKnob.setVisible (modeShown && stepMode && working.clock.rhythm == 2);
}

void SequenceControls::setActiveClockTick (int tick)
{
    // All negative ticks count as -1, so repeated "no tick" calls stop at the comparison and
    // repaint nothing.
    const int newTick = tick < 0 ? -1 : tick;
    if (newTick == working.activeClockTick)
        return;
    working.activeClockTick = newTick;
    // Only the circles show the playing read: the window's frames must not repaint the whole panel.
    repaint (circleArea);
}

void SequenceControls::pushActiveClockBankToEngine()
{
    if (onPushActiveClockBank)
        onPushActiveClockBank();
}

//======================================================================================================================
// Bank button colours.

void SequenceControls::repaintBankButtons()
{
    // With no valid global stack bank, the selected bank takes the global colour, so one button is
    // always marked as global. The clock banks need no such case, because their stored indexes are
    // clamped into range.
    const int stored = settings != nullptr ? settings->globalStkBankIdx : -1;
    const int global = stored >= 0 && stored < SequenceSettings::kStackBankCount ? stored : -1;
    const int selected = settings != nullptr ? sequence_panel::clampedStackBank (settings->selectedStkBank) : 0;
    for (int k = 0; k < (int) stackBankButtons.size(); ++k)
    {
        const bool isGlobal = k == global || (global == -1 && k == selected);
        colourBankButton (stackBankButtons[(size_t) k], isGlobal ? 2 : k == selected ? 1 : 0);
    }
    repaint (stackBankArea);
}

void SequenceControls::repaintClockBankButtons()
{
    const int global = settings != nullptr ? sequence_panel::clampedClockBank (settings->globalClkBankIdx) : 0;
    const int selected = settings != nullptr ? sequence_panel::clampedClockBank (settings->selectedClkBank) : 0;
    for (int k = 0; k < (int) clockBankButtons.size(); ++k)
        colourBankButton (clockBankButtons[(size_t) k], k == global ? 2 : k == selected ? 1 : 0);
    repaint();
}

//======================================================================================================================
// The Fundamental column's knobs.

int SequenceControls::getRootPC() const
{
    if (settings == nullptr)
        return 0;
    if (settings->midiTransposeActive)
        return pitchClassOf (runtime != nullptr ? runtime->midiTransposeRoot.get() : 0);
    return std::clamp (settings->fundamentalPC, 0, 11);
}

int SequenceControls::getFundamentalPC() const
{
    // Reads the box itself, while getRootPC() reads the settings. With nothing selected the id is
    // 0, which gives -1 and is clamped to C.
    return std::clamp (fundamentalBox.getSelectedId() - 1, 0, 11);
}

void SequenceControls::configureRootKnobForCurrentMode()
{
    if (settings == nullptr)
        return;
    // The value is derived again for the current mode before the slider is touched, because the
    // two modes use different ranges: banks 0..3 and octaves 0..9.
    working.rootKnobValue = sequence_panel::rootKnobValueFor (working, *settings);
    auto& knob = startingOctaveKnob;
    if (working.rootBankMode)
    {
        knob.valueLabel = directionBankName;
        setSliderQuietly (knob.slider, 0, 3, working.rootKnobValue);
        knob.ringStyle = 4;
    }
    else
    {
        knob.valueLabel = startingOctaveName;
        setSliderQuietly (knob.slider, 0, 9, working.rootKnobValue);
        knob.ringStyle = 0;
    }
    knob.repaint();
}

void SequenceControls::applyOffsetKnobValue (int d)
{
    auto& knob = *startOffsetKnobs[d];
    const bool bank = working.fixedKnobBankModes[(size_t) d];
    knob.bankMode = bank;
    knob.valueText = bank ? std::function<juce::String (int)> (directionBankName) : nullptr;
    // In bank mode the value is a bank from 0 to 3, otherwise a start position counted from 1 up
    // to offsetBound(). A bound below 1 still leaves the single position 1.
    setSliderQuietly (knob.slider, bank ? 0 : 1, bank ? 3 : offsetBound(), working.startOffsetValues[(size_t) d]);
    knob.repaint();
}

void SequenceControls::configureFixedKnobForCurrentMode (int d)
{
    if (settings == nullptr || d < 0 || d >= startOffsetKnobs.size())
        return;
    working.startOffsetValues[(size_t) d] = sequence_panel::startOffsetValueFor (working, *settings, d, offsetBound());
    applyOffsetKnobValue (d);
}

void SequenceControls::configureMidiTransposeKnobForCurrentMode (int p)
{
    if (settings == nullptr || p < 0 || p >= midiTransposeBankKnobs.size())
        return;
    auto& knob = *midiTransposeBankKnobs[p];
    const bool bank = working.midiXposeBankModes[(size_t) p];
    working.midiTransposeBankValues[(size_t) p] = sequence_panel::midiTransposeBankValueFor (working, *settings, p);
    knob.title = kNoteNames[p];
    knob.bankMode = bank;
    // Outside bank mode the knob has nothing to show, so its text is blank and its range is just
    // 0.
    knob.valueText = bank ? std::function<juce::String (int)> (directionBankName) : [] (int) { return juce::String(); };
    setSliderQuietly (knob.slider, 0, bank ? 3 : 0, working.midiTransposeBankValues[(size_t) p]);
    knob.repaint();
}

void SequenceControls::updateDummyKnobTitles()
{
    const int root = getRootPC();
    // Knob 0 is one semitone above the root, as the root itself has no offset knob. With root A
    // (9), knob 0 is (9 + 0 + 1) % 12 = 10, "A#", and knob 6 is 16 % 12 = 4, "E".
    for (int d = 0; d < startOffsetKnobs.size(); ++d)
        startOffsetKnobs[d]->title = kNoteNames[(root + d + 1) % 12];
}

//======================================================================================================================
// Pattern length, last played note, transpose root.

void SequenceControls::setFullPatternLength (int length)
{
    working.fullPatternLength = std::max (length, 0);
}

void SequenceControls::setSequenceLength (int length)
{
    // What the build made of the pattern, shown: the stored settings stay as they are (a compile counts the steps Fit
    // mode spreads, and bounds the start offsets by the length it plays).
    const int L = std::max (length, 1);
    // Stored before the knobs are configured, because offsetBound() is given the runtime and the
    // offset ranges must follow the new length.
    if (runtime != nullptr)
        runtime->patternLength = L;
    setSliderQuietly (totalStepsKnob.slider, 1, L, L);
    for (int d = 0; d < startOffsetKnobs.size(); ++d)
        configureFixedKnobForCurrentMode (d);
}

void SequenceControls::setLastPlayedMidiNote (int note, bool push)
{
    if (runtime != nullptr)
        runtime->lastPlayedMidiNote = note < 0 ? -1 : std::min (note, 127);
    // Clears the old highlight and repaints only the knobs that had one. Both knob sets are
    // cleared, since the transpose mode may have changed since the last note.
    for (auto* k : startOffsetKnobs)
        if (std::exchange (k->highlighted, false))
            k->repaint();
    for (auto* k : midiTransposeBankKnobs)
        if (std::exchange (k->highlighted, false))
            k->repaint();
    if (note >= 0 && settings != nullptr)
    {
        const int pc = note % 12;
        if (settings->midiTransposeActive)
            midiTransposeBankKnobs[pc]->highlighted = true;
        else if (const int d = pitchClassOf (pc - std::clamp (settings->fundamentalPC, 0, 11)); d > 0)
            startOffsetKnobs[d - 1]->highlighted = true;
    }
    // Comes after the runtime holds the new note, so whoever handles the push can read it there.
    if (push)
        pushActiveClockBankToEngine();
    repaint();
}

void SequenceControls::setMidiTransposeRoot (int note)
{
    // Only stores the root. getRootPC() uses it from the next call on, while the knob titles keep
    // the old names until updateDummyKnobTitles() runs.
    if (runtime != nullptr)
        runtime->midiTransposeRoot = std::clamp (note, 0, 127);
}
