#include "model/NoteNames.h"

#include "model/PositiveModulo.h"

juce::String pitchClassName (int pitchClass)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[pitchClassOf (pitchClass)];
}

juce::String noteNameForMidi (int note)
{
    // The octave divides toward zero, as MIDI note names are usually computed; only notes below 0 notice.
    return pitchClassName (note) + juce::String (note / 12 - 1);
}
