#include "playback/DawBlockScheduler.h"

#include "playback/EngineMidiEvents.h"
#include "playback/MidiBufferChannelEvent.h"
#include "playback/NearestBlockSample.h"

#include <algorithm>
#include <limits>

using namespace EngineMidiEvents;

namespace
{
int channelOf (int code)
{
    return std::clamp (code, 1, 16);
}
} // namespace

//======================================================================================================================
// Time to samples

[[gnu::hot]] int PlaybackEngine::DawBlockScheduler::sampleOffsetOf (double ppq) const
{
    return nearestBlockSample ((ppq - blockStartPpq) / ppqPerSample, numSamples);
}

//======================================================================================================================
// Writing events

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::emitEvent (const PendingMidiEvent& event, int sampleOffset,
                                                                std::uint32_t noteId)
{
    sampleOffset = std::clamp (sampleOffset, 0, numSamples - 1);
    const bool noteEvent = event.type == kNoteOn || event.type == kNoteOff;

    if (!event.tracked || !noteEvent)
    {
        if (isRouteCode (event.channelCode))
            return;
        addEventMessage (event, sampleOffset);
        return;
    }

    auto& ledger = engine.ledger;
    const int sourceNote = clampMidi (event.sourceNote >= 0 ? event.sourceNote : event.data1);

    if (event.type == kNoteOff)
    {
        MidiNoteLedger::Record released;
        const bool found = noteId != 0 ? ledger.releaseNote (sourceNote, noteId, released)
                                       : ledger.releaseOldest (sourceNote, event.sourceId, released);
        if (found)
            emitReleasedNote (released, sampleOffset);
        return;
    }

    const int outputNote = event.preTransposed ? sourceNote : engine.applyGlobalTransposeToNote (sourceNote);
    auto route = MidiNoteLedger::OutputRoute::midiOut;
    int channel = 0;
    bool publish = event.publish;

    if (event.channelCode == MidiCodes::globalMatrixRoute)
    {
        route = MidiNoteLedger::OutputRoute::globalMatrixRoute;
    }
    else if (event.channelCode == MidiCodes::noOutput)
    {
        if (!event.publish)
            return;
        route = MidiNoteLedger::OutputRoute::none;
        publish = true;
    }
    else
    {
        channel = channelOf (event.channelCode);
    }

    MidiNoteLedger::Record entered, overwritten;
    if (!ledger.add (sourceNote, outputNote, channel, event.sourceId, route, publish, &entered, &overwritten, noteId))
        return;

    // With every slot of the ledger sounding, the oldest note made room; it still has to end.
    if (overwritten.active)
        emitReleasedNote (overwritten, sampleOffset);

    engine.publishInternalNoteEvent (true, entered, event.data2);

    const int velocity = clampMidi (event.data2);
    if (route == MidiNoteLedger::OutputRoute::midiOut)
        addChannelMessage (0x90, entered.channel, clampMidi (entered.outputNote), velocity, sampleOffset);
    else if (route == MidiNoteLedger::OutputRoute::globalMatrixRoute && engine.onGlobalMatrixNote)
        engine.onGlobalMatrixNote (true, clampMidi (entered.outputNote), velocity);
}

// Ends a note the ledger has let go of: it is unpublished, then its note-off goes where its note-on went.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::emitReleasedNote (const MidiNoteLedger::Record& record,
                                                                       int sampleOffset)
{
    engine.publishInternalNoteEvent (false, record, 0);

    const int outputNote = clampMidi (record.outputNote);
    if (record.route == MidiNoteLedger::OutputRoute::midiOut)
        addChannelMessage (0x80, record.channel, outputNote, 0, sampleOffset);
    else if (record.route == MidiNoteLedger::OutputRoute::globalMatrixRoute && engine.onGlobalMatrixNote)
        engine.onGlobalMatrixNote (false, outputNote, 0);
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::addChannelMessage (int status, int channel, int data1, int data2,
                                                                        int sampleOffset)
{
    addChannelEvent (midiOut, (juce::uint8) (status | (channelOf (channel) - 1)), (juce::uint8) (data1 & 127),
                     (juce::uint8) (data2 & 127), sampleOffset);
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::addEventMessage (const PendingMidiEvent& event, int sampleOffset)
{
    const int channel = channelOf (event.channelCode);
    switch (event.type)
    {
    case kNoteOn:
        // The low byte of the velocity, at most 127.
        addChannelMessage (0x90, channel, clampMidi (event.data1), std::min (event.data2 & 0xFF, 127), sampleOffset);
        return;
    case kNoteOff:
        addChannelMessage (0x80, channel, clampMidi (event.data1), 0, sampleOffset);
        return;
    case kController:
        addChannelMessage (0xB0, channel, clampMidi (event.data1), clampMidi (event.data2), sampleOffset);
        return;
    case kPitchWheel:
        addChannelMessage (0xE0, channel, event.data1, event.data2, sampleOffset);
        return;
    default:
        addChannelMessage (0x80, 1, 0, 0, sampleOffset);
        return;
    }
}

// The block is rendered in time order, as if it were cut at every clock tick: an event due by the time being
// rendered goes out now; a later one waits in the pending queue, which is emptied up to each tick before the tick
// fires and up to the block's end (included) after the last one. So a note of one step never ends or starts across
// a later step's notes, whatever the block size. With the queue full, an event due in this block goes out at once;
// a later one is counted as lost, except a note-off, which goes out at the block's last sample so that no note hangs.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::placeEvent (double ppq, const PendingMidiEvent& event,
                                                                 std::uint32_t noteId)
{
    if (ppq <= renderedUpToPpq && isDueInThisBlock (ppq))
    {
        emitEvent (event, sampleOffsetOf (ppq), noteId);
        return;
    }

    if (engine.pendingCount < (std::uint64_t) kPendingQueueSize && engine.pendingQueue != nullptr)
    {
        (*engine.pendingQueue)[(size_t) engine.pendingCount++] = PendingQueueEntry{ppq, event, noteId};
        return;
    }

    if (isDueInThisBlock (ppq))
    {
        emitEvent (event, sampleOffsetOf (ppq), noteId);
        return;
    }

    engine.pendingOverflowCount.fetch_add (1);
    if (event.type == kNoteOff)
        emitEvent (event, numSamples - 1, noteId);
}

[[gnu::hot]] std::uint32_t PlaybackEngine::DawBlockScheduler::nextNoteId()
{
    auto& last = engine.schedule.lastNoteId;
    last = last == std::numeric_limits<std::uint32_t>::max() ? 1 : last + 1;
    return last;
}

// The note-off never lies before its note-on, so that a note always starts before it ends.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::scheduleNote (double onPpq, double offPpq, int note, int velocity,
                                                                   int outCode, int sourceId)
{
    const auto noteId = nextNoteId();
    scheduleNoteOn (onPpq, note, velocity, outCode, sourceId, noteId);
    scheduleNoteOff (std::max (onPpq, offPpq), note, outCode, sourceId, noteId);
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::scheduleNoteOn (double ppq, int note, int velocity, int outCode,
                                                                     int sourceId, std::uint32_t noteId)
{
    placeEvent (ppq,
                noteEvent (true, note, velocity, outCode, sourceId, outCode != MidiCodes::globalMatrixRoute, false),
                noteId);
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::scheduleNoteOff (double ppq, int note, int outCode, int sourceId,
                                                                      std::uint32_t noteId)
{
    placeEvent (ppq, noteEvent (false, note, 0, outCode, sourceId, outCode != MidiCodes::globalMatrixRoute, false),
                noteId);
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::scheduleController (double ppq, int controller, int value,
                                                                         int outCode)
{
    if (!engine.keepsControllerOffMidi (controller, value, outCode))
        placeEvent (ppq, controllerEvent (controller, value, outCode));
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::centrePitchWheel (int outCode, int sampleOffset)
{
    if (!isRouteCode (outCode))
        emitEvent (pitchWheelEvent (0, outCode), sampleOffset);
}

//======================================================================================================================
// Queues

// Most blocks find both queues empty: a look at the fill level costs less than a pop that finds nothing, which still
// writes the read position back.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::drainResolvedNoteOffQueue()
{
    if (engine.resolvedNoteOffQueue.size() == 0)
        return;

    PendingMidiEvent event;
    while (engine.resolvedNoteOffQueue.pop (event))
        emitEvent (event, 0);
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::drainImmediateQueue (bool noteOffsOnly)
{
    if (engine.immediateQueue.size() == 0)
        return;

    PendingMidiEvent event;
    while (engine.immediateQueue.pop (event))
        if (!noteOffsOnly || event.type == kNoteOff)
            emitEvent (event, 0);
}

// Renders the block up to `ppq`: one walk in slot order sends what is due by then, the rest moves down keeping its
// order.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::renderPendingUpTo (double ppq)
{
    renderedUpToPpq = std::max (renderedUpToPpq, std::min (ppq, blockEndPpq));

    if (engine.pendingCount == 0)
        return;
    auto& queue = *engine.pendingQueue;
    const auto count = (size_t) std::min<std::uint64_t> (engine.pendingCount, (std::uint64_t) kPendingQueueSize);
    size_t kept = 0;

    for (size_t slot = 0; slot < count; ++slot)
    {
        const auto entry = queue[slot];
        if (entry.ppq <= renderedUpToPpq && isDueInThisBlock (entry.ppq))
            emitEvent (entry.event, sampleOffsetOf (entry.ppq), entry.noteId);
        else
            queue[kept++] = entry;
    }

    engine.pendingCount = kept;
}

// Removes every waiting note-on and note-off; controllers and pitch-wheel events keep their places and order.
void PlaybackEngine::DawBlockScheduler::dropPendingNotes()
{
    if (engine.pendingCount == 0)
        return;
    auto& queue = *engine.pendingQueue;
    const auto count = (size_t) std::min<std::uint64_t> (engine.pendingCount, (std::uint64_t) kPendingQueueSize);
    size_t kept = 0;

    for (size_t slot = 0; slot < count; ++slot)
    {
        const auto type = queue[slot].event.type;
        if (type != kNoteOn && type != kNoteOff)
            queue[kept++] = queue[slot];
    }

    engine.pendingCount = kept;
}

//======================================================================================================================
// Ending notes

// Ends every note the engine sounds, at the block's first sample.
void PlaybackEngine::DawBlockScheduler::cutCurrentNotes()
{
    MidiNoteLedger::DrainBuffer drained;
    const int count = engine.ledger.drain (drained);
    for (int index = 0; index < count; ++index)
        emitReleasedNote (drained[(size_t) index], 0);

    engine.state.lastFiredMainNote = -1;
    engine.state.lastFiredStackNotes.clear();
}

// Before a clocked step, the previous step's notes end; a note that already ended finds no record and sends nothing.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::endPreviousStepNotes (int sampleOffset)
{
    auto& state = engine.state;
    const int outCode = engine.currentOutCode;
    const bool publish = outCode != MidiCodes::globalMatrixRoute;

    if (state.lastFiredMainNote >= 0)
    {
        emitEvent (noteEvent (false, state.lastFiredMainNote, 0, outCode, 0, publish, false), sampleOffset);
        state.lastFiredMainNote = -1;
    }

    for (size_t index = 0; index < state.lastFiredStackNotes.size(); ++index)
    {
        emitEvent (noteEvent (false, state.lastFiredStackNotes[index], 0, outCode, (int) index + 1, publish, false),
                   sampleOffset);
    }
    state.lastFiredStackNotes.clear();
}
