/*
 * Queues 131 messages per channel, 2096 in all, at one sample, so insertion order is delivery
 * order.
 */
#include "processor/PanicMessages.h"

void addPanicMessages (juce::MidiBuffer& buffer)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        // The pedal lifts first, or it could hold the notes released next.
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
        for (int note = 0; note < 128; ++note)
            buffer.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
        buffer.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
        buffer.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    }
}
