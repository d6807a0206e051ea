#pragma once

#include "processor/HandOverRecords.h"
#include "processor/ProcessorHandOver.h"

#include <vector>

// The sort buffers of one flush of the ordered pattern-to-pattern queue: note-offs and note-ons apart, each sorted
// by (destination block, source block, source bank, lane, destination bank) with equal keys in arrival order, so
// that note-offs are delivered before note-ons. A note-off that ends a note-on of the same flush (same key and note,
// queued after it) is delivered after the note-ons instead: before them it would end nothing and leave the note
// sounding. The buffers hold a whole queue and are reserved up front, so a flush never allocates.
class OrderedInternalEventSorter
{
public:
    static constexpr int kCapacity = ProcessorHandOver::kOrderedInternalCapacity;

    OrderedInternalEventSorter();

    void clear();
    // Files the event under note-offs or note-ons; beyond a buffer's capacity it is dropped.
    void add (const PendingInternalPatternMidiEvent& event);
    void sort();

    // The note-offs of earlier notes, then the note-ons, then the note-offs of this flush's own notes, each in
    // sorted order.
    template <typename Visit>
    void forEachInDeliveryOrder (Visit&& visit) const
    {
        for (const auto& slot : noteOffs)
            visit (slot.event);
        for (const auto& slot : noteOns)
            visit (slot.event);
        for (const auto& slot : deferredNoteOffs)
            visit (slot.event);
    }

    int size() const { return (int) (noteOffs.size() + noteOns.size() + deferredNoteOffs.size()); }

private:
    struct Slot
    {
        PendingInternalPatternMidiEvent event;
        int arrival = 0;
    };

    static void sortSlots (std::vector<Slot>& slots);
    void deferNoteOffsOfThisFlushesNotes();

    std::vector<Slot> noteOffs;
    std::vector<Slot> noteOns;
    std::vector<Slot> deferredNoteOffs;
    int arrivals = 0;
};
