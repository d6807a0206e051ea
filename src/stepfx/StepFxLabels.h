#pragma once

#include <juce_core/juce_core.h>

// The texts the StepFX grid's knobs show, and the Duration column's beats.
namespace stepfx
{
juce::String midiNoteLabel (int note);
juce::String directionLabel (int value);
juce::String velLabel (int value);
juce::String gateLabel (int value);
juce::String durLabel (int value);
// The Rest knob follows its row's Duration; a locked duration always shows the quarter rest.
juce::String restLabel (int rest, int duration, bool durationLocked);
juce::String ratNLabel (int value);
// Type 5 shows "del", or the synced note value (and "3" for a triplet) when the row has one.
juce::String ratchetTypeLabel (int type, int syncValue);
juce::String ratDelayLabel (int milliseconds);
// The glyph of a ratchet delay note value 1..8 (whole, half, quarter, eighth, 16th, 32nd, 64th, double whole).
juce::String syncGlyph (int base);
juce::String stackBankLabel (int value);
juce::String stackGateLabel (int value);
juce::String alternativeLabel (int value);
juce::String ccValLabel (int value);
// The Duration knobs' hover text: while Clock Reads lock them it says why they are greyed and how to free them.
juce::String durationTooltip (bool durationLocked);

// Beats written for a Duration knob value: 0 (the global duration) for 0 and anything outside 1..13.
double durationBeats (int duration);
// The Duration value nearest to a stored length in beats; 0 for none, a tie goes to the longer value.
int durationForBeats (double beats);
} // namespace stepfx
