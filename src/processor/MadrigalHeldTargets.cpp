/*
 * Keeps the targets of open note-ons in an unsorted vector that is reserved once and never grows
 * past that size. push stamps each entry with a rising number, and popOldest finds the lowest one
 * under a key. Removal goes through removeAt, which may reorder the remaining entries.
 */
#include "processor/MadrigalHeldTargets.h"

#include <algorithm>

MadrigalHeldTargets::MadrigalHeldTargets()
{
    entries.reserve ((size_t) kCapacity);
}

bool MadrigalHeldTargets::push (const Key& key, const Delivery& delivery, const MadrigalTargetList& targets)
{
    if ((int) entries.size() >= kCapacity)
    {
        ++refusedNoteOns;
        return false;
    }
    entries.push_back ({key, delivery, targets, nextOrder++});
    return true;
}

bool MadrigalHeldTargets::popOldest (const Key& key, MadrigalTargetList& targets)
{
    // An index of size() means that nothing has matched yet.
    size_t oldest = entries.size();
    for (size_t index = 0; index < entries.size(); ++index)
        if (entries[index].key == key && (oldest == entries.size() || entries[index].order < entries[oldest].order))
            oldest = index;
    if (oldest == entries.size())
        return false;

    targets = entries[oldest].targets;
    removeAt (oldest);
    return true;
}

void MadrigalHeldTargets::clear()
{
    // The reserved memory stays, and the order and refusal counters run on.
    entries.clear();
}

int MadrigalHeldTargets::countFor (const Key& key) const
{
    return (int) std::count_if (entries.begin(), entries.end(),
                                [&key] (const Entry& entry) { return entry.key == key; });
}

void MadrigalHeldTargets::removeAt (size_t index)
{
    // Swapping with the last entry keeps removal cheap; the arrival order lives in each entry.
    if (index + 1 != entries.size())
        entries[index] = entries.back();
    // Removing index 0 from orders {4, 5, 6} leaves {6, 5}. The same index then holds an unvisited
    // entry, which is why editEach does not advance after a removal.
    entries.pop_back();
}
