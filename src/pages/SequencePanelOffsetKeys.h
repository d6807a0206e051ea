#pragma once

#include "pages/SequencePanelWorkingCopy.h"

#include <juce_core/juce_core.h>

// What each key of the Offset Keyboard stands for. Under MIDI Transpose a key edits its own pitch class; under Fixed
// the Fundamental's key edits the root and the key d semitones above it edits degree d. A key either sets the step
// the pattern starts on or routes its notes to a direction bank.
namespace sequence_panel
{
// Semitones from the root up to the pitch class, 0..11.
int degreeAboveRoot (int pitchClass, int rootPC);
// -1 for the root, else the Start Offset knob of the key.
int degreeIndexForPitchClass (int pitchClass, int rootPC);

bool keyUsesDirectionBankMode (const SequencePanelWorkingCopy& copy, const SequenceSettings& settings, int rootPC,
                               int pitchClass);
// The bank 0..3 the key routes to (the global one while its entry is -1), or its start step 1..lmax.
int keyVisibleValue (const SequencePanelWorkingCopy& copy, const SequenceSettings& settings, int rootPC, int lmax,
                     int pitchClass);
// The bank letter, or the start step; a start of 1 is left unsaid except on the Fixed degree keys.
juce::String keyDisplayText (const SequencePanelWorkingCopy& copy, const SequenceSettings& settings, int rootPC,
                             int lmax, int pitchClass);
} // namespace sequence_panel
