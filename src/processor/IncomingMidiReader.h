#pragma once

#include "modulation/ModulationSourceValues.h"
#include "processor/HostBlockTiming.h"
#include "processor/ProcessorHandOver.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Reads the host's MIDI on the audio thread: controllers, pressure, pitch bend and note velocities become modulation
// source values, controller numbers go to the editor's MIDI learn, and notes go to the message thread's note
// routing, each note-on with the host position where it was played; all notes off and all sound off end every key of
// their channel there. Nothing here sends MIDI: the host's notes come back, if at all, as the patterns' output in
// later blocks. Allocates nothing.
class IncomingMidiReader
{
public:
    IncomingMidiReader (ModulationSourceValues& sourceValues, ProcessorHandOver& handOver);

    void read (const juce::MidiMessage& message, int samplePosition, const HostBlockTiming& timing);

private:
    void readController (int number, int value);
    void markSourcesChanged() { handOver.notifyModSourceChangedAsync(); }

    ModulationSourceValues& values;
    ProcessorHandOver& handOver;
};
