/*
 * Puts clamped records into the fixed queues and raises the work bit that tells the consumer to
 * look. Most posters go through one shared helper, which counts a refused record and raises
 * nothing. The host's note-offs take a longer path: when their queue is full they leave a mark per
 * channel and key, and the work is still requested. A later note-on of a marked key has to get the
 * missing note-off into the queue before itself.
 */
#include "processor/ProcessorHandOver.h"

#include <algorithm>

namespace
{
int clampNote (int note)
{
    return std::clamp (note, 0, 127);
}

// A note-on of velocity 0 becomes 1, so it cannot be read as a note-off; a note-off carries 0.
int clampVelocityFor (bool isNoteOn, int velocity)
{
    return isNoteOn ? std::clamp (velocity, 1, 127) : 0;
}

constexpr int kMidiPoolSourceIndexCount = 80;
} // namespace

template <typename Queue, typename Record>
void ProcessorHandOver::post (Queue& queue, const Record& record, std::uint32_t workBit)
{
    if (!queue.push (record))
    {
        droppedHandOverEvents.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    if (workBit != 0)
        work.request (workBit);
}

void ProcessorHandOver::postExternalMidiEvent (bool isNoteOn, int note, int velocity, int channel, double ppq)
{
    PendingExternalNote record;
    record.isNoteOn = isNoteOn;
    record.note = clampNote (note);
    record.velocity = clampVelocityFor (isNoteOn, velocity);
    record.channel = std::clamp (channel, 1, 16);
    record.ppq = isNoteOn ? ppq : -1.0;

    if (!isNoteOn)
    {
        if (externalNoteFifo.push (record))
        {
            work.request (AsyncWorkSignal::externalNotes);
            return;
        }
        droppedHandOverEvents.fetch_add (1, std::memory_order_relaxed);
        // Marked before the work is requested, so the consumer that wakes up finds the mark.
        refusedNoteOffs.mark (record.channel, record.note);
        work.request (AsyncWorkSignal::externalNotes);
        return;
    }

    if (refusedNoteOffs.isMarked (record.channel, record.note))
    {
        PendingExternalNote noteOff = record;
        noteOff.isNoteOn = false;
        noteOff.velocity = 0;
        noteOff.ppq = -1.0;
        if (!externalNoteFifo.push (noteOff))
        {
            // The mark stays set, so the key still gets its end although this note-on is lost.
            droppedHandOverEvents.fetch_add (1, std::memory_order_relaxed);
            return;
        }
        // Cleared only once the note-off is queued; clearing it earlier would lose the key's end
        // if the push failed.
        refusedNoteOffs.unmark (record.channel, record.note);
    }
    post (externalNoteFifo, record, AsyncWorkSignal::externalNotes);
}

void ProcessorHandOver::postExternalEveryKeyOff (int channel)
{
    PendingExternalNote record;
    record.channel = std::clamp (channel, 0, 16);
    record.endsEveryKey = true;
    if (externalNoteFifo.push (record))
    {
        work.request (AsyncWorkSignal::externalNotes);
        return;
    }
    droppedHandOverEvents.fetch_add (1, std::memory_order_relaxed);
    // Channel 0 marks 1 to 16, channel 5 only 5. Every note is marked because the record that
    // would have ended them all was refused.
    for (int marked = record.channel == 0 ? 1 : record.channel; marked <= (record.channel == 0 ? 16 : record.channel);
         ++marked)
        refusedNoteOffs.markEveryNote (marked);
    work.request (AsyncWorkSignal::externalNotes);
}

void ProcessorHandOver::notifyMidiCCInputReceivedAsync (int controllerNumber)
{
    post (ccNumberFifo, std::clamp (controllerNumber, 0, 127), AsyncWorkSignal::controllerNumbers);
}

void ProcessorHandOver::postMatrixPolyEvent (int blockIndex, int note, int velocity, PlayedNoteSource source)
{
    post (matrixPolyFifo, PendingMatrixPolyNote{blockIndex, clampNote (note), std::clamp (velocity, 1, 127), source},
          AsyncWorkSignal::matrixPolyNotes);
}

void ProcessorHandOver::postOrderedInternalPatternMidiEvent (PendingInternalPatternMidiEvent event)
{
    event.note = clampNote (event.note);
    event.velocity = clampVelocityFor (event.isNoteOn, event.velocity);
    // Any negative lane becomes -1, and 40 becomes 31.
    event.lane = event.lane < 0 ? -1 : std::min (event.lane, 31);
    if (event.destinationBank >= 0)
        event.destinationBank = std::min (event.destinationBank, 3);
    post (orderedInternalFifo, event, AsyncWorkSignal::orderedInternalNotes);
}

[[gnu::hot]] void ProcessorHandOver::postMidiPoolSourceEvent (PendingMidiPoolSourceEvent event)
{
    if (event.sourceIndex < 0 || event.sourceIndex >= kMidiPoolSourceIndexCount)
        return;

    event.note = clampNote (event.note);
    event.velocity = clampVelocityFor (event.isNoteOn, event.velocity);
    post (midiPoolSourceFifo, event, AsyncWorkSignal::midiPoolSources);
}

void ProcessorHandOver::postDirectMidiNote (bool isNoteOn, int channel, int note, int velocity)
{
    if (channel < 1 || channel > 16)
        return;

    // A work bit of 0 makes the helper skip the request.
    post (directMidiOutFifo,
          PendingDirectMidiNote{isNoteOn, channel, clampNote (note), clampVelocityFor (isNoteOn, velocity)}, 0);
}

[[gnu::hot]] void ProcessorHandOver::notifyModSourceChangedAsync() noexcept
{
    // Only the caller that turns the flag from false to true requests the work; later calls do
    // nothing until the flag is taken.
    bool expected = false;
    if (modulationSourcesDirty.compare_exchange_strong (expected, true))
        work.request (AsyncWorkSignal::modulationSources);
}
