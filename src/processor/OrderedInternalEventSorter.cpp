/*
 * Collects a flush's internal pattern notes and puts them in a fixed order by route, then arrival.
 * Events are added first, then sorted once; clear makes the buffers ready for the next flush.
 * Sorting also moves note-offs that end a note begun in the same flush into a list of their own,
 * so that they can be played after the note-ons.
 */
#include "processor/OrderedInternalEventSorter.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace
{
std::tuple<int, int, int, int, int> routeKey (const PendingInternalPatternMidiEvent& e)
{
    return {e.destinationBlock, e.sourceBlock, e.sourceBank, e.lane, e.destinationBank};
}
} // namespace

OrderedInternalEventSorter::OrderedInternalEventSorter()
{
    // No buffer outgrows this reserve: add stops at kCapacity, and deferred note-offs come out of
    // noteOffs.
    noteOffs.reserve ((size_t) kCapacity);
    noteOns.reserve ((size_t) kCapacity);
    deferredNoteOffs.reserve ((size_t) kCapacity);
}

void OrderedInternalEventSorter::clear()
{
    noteOffs.clear();
    noteOns.clear();
    deferredNoteOffs.clear();
    arrivals = 0;
}

void OrderedInternalEventSorter::add (const PendingInternalPatternMidiEvent& event)
{
    auto& slots = event.isNoteOn ? noteOns : noteOffs;
    // An event that finds its buffer full is dropped and takes no arrival number.
    if ((int) slots.size() >= kCapacity)
        return;
    slots.push_back ({event, arrivals++});
}

void OrderedInternalEventSorter::sort()
{
    sortSlots (noteOffs);
    sortSlots (noteOns);
    // Needs both buffers sorted, so it comes last.
    deferNoteOffsOfThisFlushesNotes();
}

void OrderedInternalEventSorter::sortSlots (std::vector<Slot>& slots)
{
    // The arrival index as the last key makes an in-place sort stable without the buffer a stable sort takes.
    std::sort (slots.begin(), slots.end(),
               [] (const Slot& a, const Slot& b)
               {
                   const auto keyA = routeKey (a.event);
                   const auto keyB = routeKey (b.event);
                   return keyA != keyB ? keyA < keyB : a.arrival < b.arrival;
               });
}

void OrderedInternalEventSorter::deferNoteOffsOfThisFlushesNotes()
{
    // Both buffers are sorted by key, then arrival: walk them key group by key group, and within a group merge by
    // arrival, counting the note-ons still open per note.
    std::array<int, 128> openNoteOns{};
    size_t kept = 0;
    size_t on = 0;
    size_t off = 0;
    while (off < noteOffs.size())
    {
        const auto key = routeKey (noteOffs[off].event);
        size_t offEnd = off;
        while (offEnd < noteOffs.size() && routeKey (noteOffs[offEnd].event) == key)
            ++offEnd;
        // Passes over routes that have note-ons but no note-offs.
        while (on < noteOns.size() && routeKey (noteOns[on].event) < key)
            ++on;
        size_t onEnd = on;
        while (onEnd < noteOns.size() && routeKey (noteOns[onEnd].event) == key)
            ++onEnd;

        // Counts start again for each route, so a note-on never pairs with another route's
        // note-off.
        openNoteOns.fill (0);
        for (size_t nextOn = on; off < offEnd;)
        {
            if (nextOn < onEnd && noteOns[nextOn].arrival < noteOffs[off].arrival)
            {
                ++openNoteOns[(size_t) std::clamp (noteOns[nextOn++].event.note, 0, 127)];
                continue;
            }

            auto& open = openNoteOns[(size_t) std::clamp (noteOffs[off].event.note, 0, 127)];
            // For one note arriving as off, on, off, the first off finds nothing open and stays;
            // the second closes the on and is deferred.
            if (open > 0)
            {
                --open;
                deferredNoteOffs.push_back (noteOffs[off]);
            }
            else
            {
                // kept never passes off, so this overwrites slots already read and keeps the
                // sorted order.
                noteOffs[kept++] = noteOffs[off];
            }
            ++off;
        }
        on = onEnd;
    }
    noteOffs.resize (kept);
}
