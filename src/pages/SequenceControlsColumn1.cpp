/*
 * Binds the first column's knobs to `settings`, with a mirror of their mode flags and shown values
 * in `working`. A knob in bank mode edits a direction bank index from 0 to 3, and out of it the
 * octave or offset it otherwise stands for; a negative stored index means the knob follows the
 * global bank. Turning a knob writes the field of its current mode, while a click goes to a toggle
 * method that stores or drops a value, flips the flag and then sets the knob up again. While
 * `settings` is null, edits do nothing.
 */
#include "pages/SequenceControls.h"

#include <algorithm>

// Column 1's knobs: the Starting Octave (or the root's direction bank), the hidden Start Offset and MIDI Transpose
// Bank knobs the Offset Keyboard stands in for, and Oct Shift. Every edit writes the bound settings at once.

namespace
{
// Calling an empty std::function throws, so the test lets an owner leave any callback unset.
void raise (const std::function<void()>& callback)
{
    if (callback)
        callback();
}

// The cast drops the fraction, so the result is exact only while the slider stands on whole
// numbers, as the interval of 1 given to Oct Shift below ensures.
int shownValue (const juce::Slider& slider)
{
    return (int) slider.getValue();
}
} // namespace

// The loops wire the knobs that exist at the time of the call, so both knob arrays must be filled
// before it. The lambdas capture the index by value because the loop variable is gone when they
// run.
void SequenceControls::installColumn1Handlers()
{
    startingOctaveKnob.onValueChange = [this] (int v)
    {
        if (settings == nullptr)
            return;
        // The working copy takes the value as it comes; the clamps below apply to the settings
        // alone.
        working.rootKnobValue = v;
        if (working.rootBankMode)
        {
            settings->rootDirectionBank = std::clamp (v, 0, 3);
            repaint (keyboardArea);
            raise (onColumnEdited);
        }
        else
        {
            settings->savedStartingOctave = std::clamp (v, 0, 9);
            raise (onSettingsChanged);
        }
    };
    startingOctaveKnob.onClick = [this] { toggleRootAssignmentMode(); };

    for (int d = 0; d < startOffsetKnobs.size(); ++d)
    {
        auto& knob = *startOffsetKnobs[d];
        knob.onValueChange = [this, d] (int v)
        {
            if (settings == nullptr)
                return;
            working.startOffsetValues[(size_t) d] = v;
            // Start offsets count from 1 and end at the runtime length: with a length of 16, a
            // value of 20 is stored as 16. std::clamp needs its upper bound at or above its lower
            // one, so the length must be at least 1.
            if (working.fixedKnobBankModes[(size_t) d])
                settings->fixedKnobDirBanks[(size_t) d] = std::clamp (v, 0, 3);
            else
                settings->savedStartOffsets[(size_t) d] = std::clamp (v, 1, sequence_panel::runtimeLength (runtime));
            repaint (keyboardArea);
            raise (onColumnEdited);
        };
        knob.onClick = [this, d] { toggleFixedAssignmentMode (d); };
    }

    for (int p = 0; p < midiTransposeBankKnobs.size(); ++p)
    {
        auto& knob = *midiTransposeBankKnobs[p];
        knob.onValueChange = [this, p] (int v)
        {
            // Outside bank mode the knob has nothing to edit.
            if (settings == nullptr || !working.midiXposeBankModes[(size_t) p])
                return;
            working.midiTransposeBankValues[(size_t) p] = v;
            settings->midiXposeDirBanks[(size_t) p] = std::clamp (v, 0, 3);
            repaint (keyboardArea);
            raise (onColumnEdited);
        };
        knob.onClick = [this, p] { toggleMidiTransposeAssignmentMode (p); };
    }

    octaveShiftKnob.onValueChange = [this] (int v)
    {
        if (settings == nullptr)
            return;
        // Octaves and semitones have a field each, so turning the knob in one mode leaves the
        // other mode's value untouched.
        if (octaveShiftKnob.toggled)
            settings->midiSemitoneShift = std::clamp (v, -7, 7);
        else
            settings->midiOctaveShift = std::clamp (v, -2, 2);
        raise (onSettingsChanged);
    };
    // The knob has flipped itself: the value it showed belongs to the mode it left.
    octaveShiftKnob.onToggle = [this]
    {
        if (settings == nullptr)
            return;
        auto& s = *settings;
        // Read before setRange, which pulls the slider's value into the new range: a shown shift
        // of 7 semitones would otherwise be read back as 2.
        const int shown = shownValue (octaveShiftKnob.slider);
        auto& slider = octaveShiftKnob.slider;
        // The flag already names the new mode, so the shown value goes to the opposite field. With
        // 2 octaves showing and -5 semitones stored, a switch to semitones saves the 2, widens the
        // range and shows -5.
        if (octaveShiftKnob.toggled)
        {
            s.midiOctaveShift = std::clamp (shown, -2, 2);
            slider.setRange (-7, 7, 1);
            slider.setValue (std::clamp (s.midiSemitoneShift, -7, 7), juce::dontSendNotification);
        }
        else
        {
            s.midiSemitoneShift = std::clamp (shown, -7, 7);
            slider.setRange (-2, 2, 1);
            slider.setValue (std::clamp (s.midiOctaveShift, -2, 2), juce::dontSendNotification);
        }
        s.midiShiftSemitoneMode = octaveShiftKnob.toggled;
        octaveShiftKnob.repaint();
        raise (onSettingsChanged);
    };
}

//======================================================================================================================
// Assignment modes.

void SequenceControls::toggleRootAssignmentMode()
{
    if (settings == nullptr)
        return;
    // On leaving bank mode the index goes to -1, so the root has no bank of its own. On entering,
    // the octave is saved while the slider still shows it, because after the flip the same slider
    // stands for a bank.
    if (working.rootBankMode)
        settings->rootDirectionBank = -1;
    else
        settings->savedStartingOctave = std::clamp (shownValue (startingOctaveKnob.slider), 0, 9);
    // The flag flips before the knob is configured, since the configuration goes by the current
    // mode. Clearing the clock-bank flag as well keeps a click from leaving both flags set.
    working.rootBankMode = !working.rootBankMode;
    working.rootClockBankMode = false;
    configureRootKnobForCurrentMode();
    repaint (keyboardArea);
    raise (onColumnEdited);
}

// Index 0 is the first degree above the root; the root itself goes through
// toggleRootAssignmentMode.
void SequenceControls::toggleFixedAssignmentMode (int d)
{
    if (settings == nullptr || d < 0 || d >= SequencePanelWorkingCopy::kDegreeCount)
        return;
    const auto i = (size_t) d;
    // The knob and its saved fields are touched only if a knob exists for this degree; the flags
    // below switch either way.
    if (d < startOffsetKnobs.size())
    {
        if (working.fixedKnobBankModes[i])
            settings->fixedKnobDirBanks[i] = -1;
        else
            settings->savedStartOffsets[i] = std::clamp (shownValue (startOffsetKnobs[d]->slider), 1, offsetBound());
    }
    working.fixedKnobBankModes[i] = !working.fixedKnobBankModes[i];
    working.fixedKnobClockBankModes[i] = false;
    configureFixedKnobForCurrentMode (d);
    repaint (keyboardArea);
    raise (onColumnEdited);
}

// Here p is a pitch class, not a distance from the root. Nothing is saved on entering bank mode,
// as outside it the knob holds no value of its own.
void SequenceControls::toggleMidiTransposeAssignmentMode (int p)
{
    if (settings == nullptr || p < 0 || p >= midiTransposeBankKnobs.size())
        return;
    const auto i = (size_t) p;
    if (working.midiXposeBankModes[i])
        settings->midiXposeDirBanks[i] = -1;
    working.midiXposeBankModes[i] = !working.midiXposeBankModes[i];
    working.midiXposeClockBankModes[i] = false;
    configureMidiTransposeKnobForCurrentMode (p);
    repaint (keyboardArea);
    raise (onColumnEdited);
}

// To be called once the global bank has changed. If it moves from 0 to 2, a bank-mode knob with
// index -1 is set up again, while one holding 1 stays as it is. No callback is raised, so telling
// the owner is up to the caller.
void SequenceControls::followGlobalDirectionBank()
{
    if (settings == nullptr)
        return;
    const auto& s = *settings;
    if (working.rootBankMode && s.rootDirectionBank < 0)
        configureRootKnobForCurrentMode();
    for (int d = 0; d < startOffsetKnobs.size(); ++d)
        if (working.fixedKnobBankModes[(size_t) d] && s.fixedKnobDirBanks[(size_t) d] < 0)
            configureFixedKnobForCurrentMode (d);
    for (int p = 0; p < midiTransposeBankKnobs.size(); ++p)
        if (working.midiXposeBankModes[(size_t) p] && s.midiXposeDirBanks[(size_t) p] < 0)
            configureMidiTransposeKnobForCurrentMode (p);
    repaint (keyboardArea);
}

//======================================================================================================================
// Shown values into the model.

void SequenceControls::saveRootKnobVisibleValue()
{
    if (settings == nullptr)
        return;
    // The slider must already be configured for the current mode, or an octave of 7 would end up
    // as bank 3. In bank mode the write also replaces a -1, which ties the root to the bank it
    // shows.
    const int v = shownValue (startingOctaveKnob.slider);
    if (working.rootBankMode)
        settings->rootDirectionBank = std::clamp (v, 0, 3);
    else
        settings->savedStartingOctave = std::clamp (v, 0, 9);
}

void SequenceControls::saveFixedKnobVisibleValue (int d)
{
    if (settings == nullptr || d < 0 || d >= startOffsetKnobs.size())
        return;
    const int v = shownValue (startOffsetKnobs[d]->slider);
    if (working.fixedKnobBankModes[(size_t) d])
        settings->fixedKnobDirBanks[(size_t) d] = std::clamp (v, 0, 3);
    else
        settings->savedStartOffsets[(size_t) d] = std::clamp (v, 1, offsetBound());
}

void SequenceControls::saveMidiTransposeKnobVisibleValue (int p)
{
    if (settings == nullptr || p < 0 || p >= midiTransposeBankKnobs.size() || !working.midiXposeBankModes[(size_t) p])
        return;
    settings->midiXposeDirBanks[(size_t) p] = std::clamp (shownValue (midiTransposeBankKnobs[p]->slider), 0, 3);
}

//======================================================================================================================
// Oct Shift.

void SequenceControls::setMidiOctaveShiftValue (int octaves, bool notify)
{
    if (settings == nullptr)
        return;
    const int v = std::clamp (octaves, -2, 2);
    // Compared after clamping, so asking for 5 octaves when 2 are stored counts as no change and
    // raises nothing.
    const bool changed = settings->midiOctaveShift != v;
    settings->midiOctaveShift = v;
    // In semitone mode the slider shows the other quantity, so the new octave shift waits in the
    // settings until the mode switches back.
    if (!octaveShiftKnob.toggled)
        octaveShiftKnob.slider.setValue (v, juce::dontSendNotification);
    if (changed && notify)
        raise (onSettingsChanged);
}

void SequenceControls::setMidiSemitoneShiftValue (int semitones, bool notify)
{
    if (settings == nullptr)
        return;
    const int v = std::clamp (semitones, -7, 7);
    const bool changed = settings->midiSemitoneShift != v;
    settings->midiSemitoneShift = v;
    // The mirror case: the slider is moved only while it shows semitones.
    if (octaveShiftKnob.toggled)
        octaveShiftKnob.slider.setValue (v, juce::dontSendNotification);
    if (changed && notify)
        raise (onSettingsChanged);
}

void SequenceControls::setMidiTransposeShiftSemitoneMode (bool semitones, bool notify)
{
    if (settings == nullptr)
        return;
    auto& s = *settings;
    // Unlike the knob's own toggle, this does not save the shown value first: each turn of the
    // knob and both setters above have already put it in the settings.
    const bool changed = s.midiShiftSemitoneMode != semitones;
    s.midiShiftSemitoneMode = semitones;
    octaveShiftKnob.toggled = semitones;
    auto& slider = octaveShiftKnob.slider;
    if (semitones)
    {
        // The range must come before the value, because a slider limits what it is given to its
        // current range: 5 semitones set under -2 to 2 would show as 2.
        slider.setRange (-7, 7, 1);
        slider.setValue (std::clamp (s.midiSemitoneShift, -7, 7), juce::dontSendNotification);
    }
    else
    {
        slider.setRange (-2, 2, 1);
        slider.setValue (std::clamp (s.midiOctaveShift, -2, 2), juce::dontSendNotification);
    }
    octaveShiftKnob.repaint();
    if (changed && notify)
        raise (onSettingsChanged);
}
