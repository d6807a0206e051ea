#include "processor/PluginProcessor.h"

#include <algorithm>

// Where notes enter the routing: notes from outside go to the MIDI pools, then to the madrigals, then to the
// coordinator; notes the patterns play go on to the pools, madrigals and listening patterns.
//
// MIDI pools, madrigals and pattern-to-pattern routes are not built yet. Until they are, each of their operations
// below is an empty stand-in: no pool has a source and none passes a note, no madrigal takes input, and a played
// note reaches no other pattern. Queued records are still drained, so nothing waits in a queue for work that
// cannot happen.

namespace
{
constexpr int kExternalSourceBase = 63;          // external channel c is pool source 63 + c
constexpr int kExternalSourceIdBase = 100000;    // and voice stream 100000 + c
constexpr int kMadrigalExternalSourceKey = 2000; // a madrigal's source key for external channel c: 2000 + c
} // namespace

void VelmoAudioProcessor::handleExternalNoteOn (int note, int velocity, int channel)
{
    const int clampedChannel = std::clamp (channel, 1, 16);
    if (!inMidiPoolEventBatch)
    {
        beginMidiPoolEventBatch();
        markMidiPoolEventBatchSource (kExternalSourceBase + clampedChannel);
        finaliseMidiPoolEventBatchSelections();
    }

    processMidiPoolSourceEvent (
        {kExternalSourceBase + clampedChannel, kExternalSourceIdBase + clampedChannel, false, true, note, velocity});

    for (int madrigal = 0; madrigal < (int) madrigals.size(); ++madrigal)
    {
        const int input = madrigals[(size_t) madrigal].midiInChannel;
        if (input == 0 || input == channel)
            deliverMadrigalInput (madrigal, kMadrigalExternalSourceKey + channel, kExternalSourceIdBase + channel, -1,
                                  false, true, channel, true, note, velocity);
    }

    if (coordinator != nullptr)
        coordinator->handleExternalNoteOn (note, velocity, channel);
}

void VelmoAudioProcessor::handleExternalNoteOff (int note, int channel)
{
    const int clampedChannel = std::clamp (channel, 1, 16);
    if (!inMidiPoolEventBatch)
    {
        beginMidiPoolEventBatch();
        finaliseMidiPoolEventBatchSelections();
    }

    processMidiPoolSourceEvent (
        {kExternalSourceBase + clampedChannel, kExternalSourceIdBase + clampedChannel, false, false, note, 0});

    for (int madrigal = 0; madrigal < (int) madrigals.size(); ++madrigal)
    {
        const int input = madrigals[(size_t) madrigal].midiInChannel;
        if (input == 0 || input == channel)
            deliverMadrigalInput (madrigal, kMadrigalExternalSourceKey + channel, kExternalSourceIdBase + channel, -1,
                                  false, true, channel, false, note, 0);
    }

    if (coordinator != nullptr)
        coordinator->handleExternalNoteOff (note, channel);
}

//======================================================================================================================
// MIDI pools: stand-ins until the pools are built.

void VelmoAudioProcessor::beginMidiPoolEventBatch() {}
void VelmoAudioProcessor::markMidiPoolEventBatchSource (int) {}
void VelmoAudioProcessor::finaliseMidiPoolEventBatchSelections() {}
void VelmoAudioProcessor::processMidiPoolSourceEvent (const PendingMidiPoolSourceEvent&) {}
void VelmoAudioProcessor::releaseMidiPoolRuntimeVoices (int) {}
void VelmoAudioProcessor::handlePatternMidiPoolSourceStopped (int, int) {}

void VelmoAudioProcessor::flushMidiPoolSourceEvents()
{
    handOver.midiPoolSourceFifo.consumeEach ([] (const PendingMidiPoolSourceEvent&) {});
}

//======================================================================================================================
// Madrigals: a stand-in until madrigals are built.

void VelmoAudioProcessor::deliverMadrigalInput (int, int, int, int, bool, bool, int, bool, int, int) {}

//======================================================================================================================
// Pattern-to-pattern and Global Matrix routes: stand-ins until the routes are built.

void VelmoAudioProcessor::routeInternalPatternMidiNoteFromBlock (int, int, bool, int, int) {}
void VelmoAudioProcessor::routeInternalPatternMidiLaneFromBlock (int, int, int, bool, int, int) {}
void VelmoAudioProcessor::routeVoidPatternMidiNoteImmediately (int, bool, int, int) {}
void VelmoAudioProcessor::routeMatrixMidiNoteFromBlock (int, bool, int, int, int) {}

void VelmoAudioProcessor::flushOrderedInternalPatternMidiEvents()
{
    handOver.orderedInternalFifo.consumeEach ([] (const PendingInternalPatternMidiEvent&) {});
}
