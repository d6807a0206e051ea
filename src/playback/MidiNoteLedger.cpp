/*
 * Keeps sounding notes in a fixed table of slots, entering each at its start and handing back its
 * full record when it ends. Every public operation here takes the spin lock and then calls private
 * lookups that do not lock: the spin is not recursive, so a lookup that locked would wait for
 * ever. Serial numbers give the age of a record, since slots are reused out of order, and
 * usedSlots bounds the scans. Without a table usedSlots stays 0, so the scans end before they
 * touch the null pointer.
 */
#include "playback/MidiNoteLedger.h"

#include <algorithm>

namespace
{
// Keeps the older of two candidate slots; on equal serials the lower index (found first) stays.
void keepOlder (int& best, int candidate, const std::array<MidiNoteLedger::Record, MidiNoteLedger::kCapacity>& records)
{
    if (best < 0 || records[(size_t) candidate].serial < records[(size_t) best].serial)
        best = candidate;
}
} // namespace

[[gnu::hot]] bool MidiNoteLedger::add (int sourceNote, int outputNote, int channel, int sourceId, OutputRoute route,
                                       bool publish, Record* entered, Record* overwritten, std::uint32_t noteId)
{
    ScopedSpin lock (spinFlag);

    // Reset before any early return, so a caller that reads its active flag never sees a value
    // left from an earlier call.
    if (overwritten != nullptr)
        *overwritten = Record{};
    if (records == nullptr)
        return false;

    auto slot = findFreeSlot();
    if (slot < 0)
    {
        slot = findOldestSlot();
        if (slot < 0)
            return false;

        if (overwritten != nullptr)
            *overwritten = (*records)[(size_t) slot];
    }

    // Grows only when the slot is the first one past the used range; a reused gap leaves it as it
    // is.
    usedSlots = std::max (usedSlots, slot + 1);
    auto& record = (*records)[(size_t) slot];
    record.serial = takeNextSerial();
    record.sourceNote = sourceNote;
    record.outputNote = outputNote;
    record.channel = channel;
    record.sourceId = sourceId;
    record.route = route;
    record.publish = publish;
    record.active = true;
    record.noteId = noteId;

    if (entered != nullptr)
        *entered = record;

    return true;
}

[[gnu::hot]] bool MidiNoteLedger::releaseOldest (int sourceNote, int sourceId, Record& out)
{
    ScopedSpin lock (spinFlag);

    const auto slot = findReleaseSlot (sourceNote, sourceId);
    if (slot < 0)
        return false;

    release (slot, out);
    return true;
}

[[gnu::hot]] bool MidiNoteLedger::releaseNote (int sourceNote, std::uint32_t noteId, Record& out)
{
    ScopedSpin lock (spinFlag);

    const auto slot = findNoteSlot (sourceNote, noteId);
    if (slot < 0)
        return false;

    release (slot, out);
    return true;
}

void MidiNoteLedger::release (int slot, Record& out)
{
    auto& record = (*records)[(size_t) slot];
    out = record;
    record.active = false;
    // Shrinks past every free slot at the end, not just this one: with only slots 0 and 3 active
    // out of 4, releasing 3 takes usedSlots from 4 to 1.
    while (usedSlots > 0 && !(*records)[(size_t) usedSlots - 1].active)
        --usedSlots;
}

int MidiNoteLedger::drain (DrainBuffer& out)
{
    ScopedSpin lock (spinFlag);

    int count = 0;
    for (int i = 0; i < usedSlots; ++i)
    {
        auto& record = (*records)[(size_t) i];
        if (!record.active)
            continue;

        // The copy is taken while active is still true, so the caller gets the record as it
        // sounded.
        out[(size_t) count++] = record;
        record.active = false;
    }
    usedSlots = 0;
    return count;
}

void MidiNoteLedger::clear()
{
    ScopedSpin lock (spinFlag);

    for (int i = 0; i < usedSlots; ++i)
        (*records)[(size_t) i].active = false;
    usedSlots = 0;
}

int MidiNoteLedger::activeCount() const
{
    ScopedSpin lock (spinFlag);

    int count = 0;
    for (int i = 0; i < usedSlots; ++i)
        count += (*records)[(size_t) i].active ? 1 : 0;
    return count;
}

void MidiNoteLedger::adoptTable (std::unique_ptr<Table>& spare)
{
    ScopedSpin lock (spinFlag);

    // When the table is refused, spare keeps it and the caller still owns it.
    if (records != nullptr || spare == nullptr)
        return;
    records = std::move (spare);
    usedSlots = 0;
}

int MidiNoteLedger::findFreeSlot() const
{
    // Filling the lowest gap first keeps the used range, and with it every later scan, short.
    for (int i = 0; i < usedSlots; ++i)
        if (!(*records)[(size_t) i].active)
            return i;
    return usedSlots < kCapacity ? usedSlots : -1;
}

int MidiNoteLedger::findOldestSlot() const
{
    int oldest = -1;
    for (int i = 0; i < usedSlots; ++i)
        if ((*records)[(size_t) i].active)
            keepOlder (oldest, i, *records);
    return oldest;
}

[[gnu::hot]] int MidiNoteLedger::findReleaseSlot (int sourceNote, int sourceId) const
{
    int sameSlot = -1;
    int withoutSlot = -1;
    int anySlot = -1;

    for (int i = 0; i < usedSlots; ++i)
    {
        const auto& record = (*records)[(size_t) i];
        if (!record.active || record.sourceNote != sourceNote)
            continue;

        if (sourceId >= 0 && record.sourceId == sourceId)
            keepOlder (sameSlot, i, *records);
        // Both narrower choices need a real slot number; with sourceId -1 they stay empty and the
        // oldest record of the note wins.
        if (sourceId >= 0 && record.sourceId == -1)
            keepOlder (withoutSlot, i, *records);
        keepOlder (anySlot, i, *records);
    }

    if (sameSlot >= 0)
        return sameSlot;
    if (withoutSlot >= 0)
        return withoutSlot;
    return anySlot;
}

int MidiNoteLedger::findNoteSlot (int sourceNote, std::uint32_t noteId) const
{
    // Records entered without an id all hold 0, so a search for 0 could end some unrelated note.
    if (noteId == 0)
        return -1;

    for (int i = 0; i < usedSlots; ++i)
    {
        const auto& record = (*records)[(size_t) i];
        if (record.active && record.noteId == noteId && record.sourceNote == sourceNote)
            return i;
    }
    return -1;
}

std::uint64_t MidiNoteLedger::takeNextSerial()
{
    const auto serial = nextSerial;
    ++nextSerial;
    if (nextSerial == 0) // serial 0 marks an empty record and is never issued
        nextSerial = 1;
    return serial;
}
