#include "processor/PluginProcessor.h"

#include "processor/MidiPoolRules.h"

#include <algorithm>

// Where notes from outside enter the routing: the MIDI pools first, then the madrigals, then the coordinator. The
// pools, the madrigals and the routes of played notes have their own files.

namespace
{
constexpr int kExternalSourceIdBase = 100000;    // external channel c's voice stream: 100000 + c
constexpr int kMadrigalExternalSourceKey = 2000; // a madrigal's source key for external channel c: 2000 + c
} // namespace

void VelmoAudioProcessor::handleExternalNoteOn (int note, int velocity, int channel)
{
    // Struck again without a note-off between (overlapping notes of a host's track): what the first strike started
    // ends first, so that the one note-off to come ends everything, whoever the second strike reaches.
    if (heldExternalKeys.velocityOf (note, channel).has_value())
        handleExternalNoteOff (note, channel);
    heldExternalKeys.press ({note, channel, velocity});
    routeExternalNoteOn (note, velocity, channel);
}

void VelmoAudioProcessor::routeExternalNoteOn (int note, int velocity, int channel)
{
    offerExternalNoteToPoolsAndMadrigals (true, note, velocity, channel);
    if (coordinator != nullptr)
        coordinator->handleExternalNoteOn (note, velocity, channel);
}

void VelmoAudioProcessor::handleExternalNoteOff (int note, int channel)
{
    heldExternalKeys.letGo (note, channel);
    offerExternalNoteToPoolsAndMadrigals (false, note, 0, channel);
    if (coordinator != nullptr)
        coordinator->handleExternalNoteOff (note, channel);
}

void VelmoAudioProcessor::handleExternalEveryKeyOff (int channel)
{
    for (const auto& key : heldExternalKeys.keys())
        if (key.channel >= 1 && (channel == 0 || key.channel == channel))
            handleExternalNoteOff (key.note, key.channel);
}

void VelmoAudioProcessor::offerExternalNoteToPoolsAndMadrigals (bool isNoteOn, int note, int velocity, int channel)
{
    const int clampedChannel = std::clamp (channel, 1, 16);
    if (!inMidiPoolEventBatch)
    {
        beginMidiPoolEventBatch();
        if (isNoteOn)
            markMidiPoolEventBatchSource (MidiPoolRules::kExternalSourceBase + clampedChannel);
        finaliseMidiPoolEventBatchSelections();
    }

    processMidiPoolSourceEvent ({MidiPoolRules::kExternalSourceBase + clampedChannel,
                                 kExternalSourceIdBase + clampedChannel,
                                 false,
                                 isNoteOn,
                                 note,
                                 velocity,
                                 {}});

    for (int madrigal = 0; madrigal < (int) madrigals.size(); ++madrigal)
    {
        const int input = madrigals[(size_t) madrigal].midiInChannel;
        if (input == 0 || input == channel)
            deliverMadrigalInput (madrigal, kMadrigalExternalSourceKey + channel, kExternalSourceIdBase + channel, -1,
                                  false, true, channel, isNoteOn, note, velocity);
    }
}
