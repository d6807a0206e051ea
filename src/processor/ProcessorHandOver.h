#pragma once

#include "processor/AsyncWorkSignal.h"
#include "processor/HandOverQueue.h"
#include "processor/HandOverRecords.h"
#include "processor/RefusedNoteOffs.h"

#include <atomic>
#include <cstdint>

// The six fixed queues between the audio thread and the message thread, the work bits that announce them, and the
// posting rules: every poster clamps its record, writes it whole, and requests its queue's work bit; a full queue
// refuses the record, counts it as dropped and requests nothing.
//
// Threads: each queue has one consumer thread. Producers that can run on two threads (the engines' note callbacks on
// the audio thread, pool and madrigal delivery on the message thread) post while holding the processor lock, which
// keeps each queue's producer side single at any moment. Posting never allocates and never blocks.
class ProcessorHandOver
{
public:
    static constexpr int kExternalNoteCapacity = 1024;
    static constexpr int kControllerNumberCapacity = 256;
    static constexpr int kMatrixPolyCapacity = 512;
    static constexpr int kOrderedInternalCapacity = 4096;
    static constexpr int kMidiPoolSourceCapacity = 4096;
    static constexpr int kDirectMidiOutCapacity = 2048;

    using ExternalNoteQueue = HandOverQueue<PendingExternalNote, kExternalNoteCapacity>;

    // Audio thread to message thread.
    ExternalNoteQueue externalNoteFifo;
    HandOverQueue<int, kControllerNumberCapacity> ccNumberFifo;
    // Engine callbacks (audio thread in the plug-in) or pool and madrigal delivery to message thread.
    HandOverQueue<PendingMatrixPolyNote, kMatrixPolyCapacity> matrixPolyFifo;
    HandOverQueue<PendingInternalPatternMidiEvent, kOrderedInternalCapacity> orderedInternalFifo;
    HandOverQueue<PendingMidiPoolSourceEvent, kMidiPoolSourceCapacity> midiPoolSourceFifo;
    // Message thread to audio thread.
    HandOverQueue<PendingDirectMidiNote, kDirectMidiOutCapacity> directMidiOutFifo;

    AsyncWorkSignal work;

    // The host's note-offs the external queue refused, taken by the note routing after the queue's records: no key
    // stays held because its note-off found the queue full.
    RefusedNoteOffs refusedNoteOffs;

    // Set from the first marked change of a modulation source until the update that serves it clears it, so that a
    // stream of changes requests the work once.
    std::atomic<bool> modulationSourcesDirty{false};

    // A note-on of a key whose note-off was refused sends that note-off first, or nothing (the note-on is dropped
    // too): the key's notes end in the order they were played.
    void postExternalMidiEvent (bool isNoteOn, int note, int velocity, int channel, double ppq);
    // The host ended every key of the channel at once (all notes off, all sound off); channel 0: of every channel (the
    // host played on without the plug-in).
    void postExternalEveryKeyOff (int channel);
    void notifyMidiCCInputReceivedAsync (int controllerNumber);
    void postMatrixPolyEvent (int blockIndex, int note, int velocity, PlayedNoteSource source = {});
    void postOrderedInternalPatternMidiEvent (PendingInternalPatternMidiEvent event);
    // Refuses a source index outside 0..79 without counting it as dropped.
    void postMidiPoolSourceEvent (PendingMidiPoolSourceEvent event);
    // A pool's note for the next audio block; a channel outside 1..16 sends nothing. Raises no work bit.
    void postDirectMidiNote (bool isNoteOn, int channel, int note, int velocity);

    // Marks the modulation sources changed: requests their work unless it is still outstanding.
    void notifyModSourceChangedAsync() noexcept;
    // The update serving the modulation sources takes the mark first, so that later changes ask again.
    bool takeModulationSourcesDirty() noexcept { return modulationSourcesDirty.exchange (false); }

    int getDroppedHandOverEvents() const noexcept { return droppedHandOverEvents.load (std::memory_order_relaxed); }

private:
    template <typename Queue, typename Record>
    void post (Queue& queue, const Record& record, std::uint32_t workBit);

    std::atomic<int> droppedHandOverEvents{0};
};
