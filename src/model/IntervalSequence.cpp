/*
 * Holds the focused pattern's values as plain integers, hands them out by copy and names them on
 * request without storing the names.
 */
#include "model/IntervalSequence.h"

void IntervalSequence::setMidiSequence (const std::vector<int>& sequence)
{
    midiSequence = sequence;
    sendChangeMessage();
}

std::vector<int> IntervalSequence::getMidiSequence() const
{
    return midiSequence;
}

juce::StringArray IntervalSequence::getNoteNames() const
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    juce::StringArray result;
    for (int value : midiSequence)
    {
        // A negative remainder names C rather than counting backwards.
        const int pitchClass = value % 12;
        // The octave is dropped: 14 gives 14 % 12 = 2, which is D.
        result.add (names[pitchClass < 0 ? 0 : pitchClass]);
    }
    return result;
}
