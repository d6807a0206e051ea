/*
 * Each message takes one branch by its type, and its values are clamped and scaled to 0..1 before
 * they are stored as modulation sources. Notes and channel-wide key endings are also posted to the
 * hand-over, which carries them off the audio thread. Stores come before the change notice, so
 * whoever acts on the notice can find the new value.
 */
#include "processor/IncomingMidiReader.h"

#include <algorithm>

namespace
{
float unitOf7Bit (int value)
{
    return (float) std::clamp (value, 0, 127) / 127.0f;
}
} // namespace

IncomingMidiReader::IncomingMidiReader (ModulationSourceValues& sourceValues, ProcessorHandOver& handOverToUse)
    : values (sourceValues), handOver (handOverToUse)
{
}

void IncomingMidiReader::read (const juce::MidiMessage& message, int samplePosition, const HostBlockTiming& timing)
{
    if (message.isController())
    {
        // Runs for every controller, so the two that end keys also leave their value among the
        // controller sources.
        readController (message.getControllerNumber(), message.getControllerValue());
        // All sound off and all notes off end every key the host holds on the channel, as their note-offs would.
        if (message.isAllNotesOff() || message.isAllSoundOff())
            handOver.postExternalEveryKeyOff (message.getChannel());
    }
    else if (message.isAftertouch())
    {
        const float pressure = unitOf7Bit (message.getAfterTouchValue());
        // Channel pressure writes this same value, so the latest of either kind wins; the per-note
        // table below keeps each key's own pressure.
        values.aftertouchSourceValue.store (pressure);
        values.polyAftertouchValues[(size_t) std::clamp (message.getNoteNumber(), 0, 127)].store (
            pressure, std::memory_order_relaxed);
        markSourcesChanged();
    }
    else if (message.isChannelPressure())
    {
        values.aftertouchSourceValue.store (unitOf7Bit (message.getChannelPressureValue()));
        markSourcesChanged();
    }
    else if (message.isPitchWheel())
    {
        // The 14-bit wheel maps to 0..1 with its centre near the middle: 8192 / 16383 is about
        // 0.50003.
        values.pitchBendSourceValue.store ((float) std::clamp (message.getPitchWheelValue(), 0, 16383) / 16383.0f);
        markSourcesChanged();
    }
    else if (message.isNoteOn()) // velocity above 0
    {
        const int note = std::clamp (message.getNoteNumber(), 0, 127);
        values.velocitySourceValue.store (unitOf7Bit (message.getVelocity()));
        // A fresh strike drops the pressure left from the note's previous press.
        values.polyAftertouchValues[(size_t) note].store (ModulationSourceValues::kNoPolyAftertouch,
                                                          std::memory_order_relaxed);
        markSourcesChanged();
        handOver.postExternalMidiEvent (true, note, message.getVelocity(), message.getChannel(),
                                        timing.ppqAtSample (samplePosition));
    }
    else if (message.isNoteOff()) // a note-on with velocity 0 included
    {
        const int note = std::clamp (message.getNoteNumber(), 0, 127);
        values.polyAftertouchValues[(size_t) note].store (ModulationSourceValues::kNoPolyAftertouch,
                                                          std::memory_order_relaxed);
        handOver.postExternalMidiEvent (false, note, 0, message.getChannel(), -1.0);
    }
}

void IncomingMidiReader::readController (int number, int value)
{
    number = std::clamp (number, 0, 127);
    const float unit = unitOf7Bit (value);
    // The value goes into the table for every controller number; 1, 11 and 64 are copied to a
    // named source as well. A value of 64 becomes 64 / 127, about 0.504.
    values.ccSourceValues[(size_t) number].store (unit);
    if (number == 1)
        values.modWheelSourceValue.store (unit);
    else if (number == 11)
        values.expressionSourceValue.store (unit);
    else if (number == 64)
        values.sustainSourceValue.store (unit);

    handOver.notifyMidiCCInputReceivedAsync (number);
    markSourcesChanged();
}
