#pragma once

#include "processor/MadrigalRouting.h"

#include <cstdint>
#include <tuple>
#include <vector>

// The members each madrigal note-on went to, kept until its note-off, so that the note-off reaches exactly those
// members whatever the madrigal's counter or toggle did meanwhile. Two open note-ons under one key end first in,
// first out. The capacity is fixed and reserved up front: a pattern's notes reach madrigals on the audio thread.
class MadrigalHeldTargets
{
public:
    static constexpr int kCapacity = 2048;

    // (madrigal position, source key, source bank, lane, note).
    struct Key
    {
        int madrigal = -1;
        int sourceKey = 0;
        int sourceBank = 0;
        int lane = -1;
        int note = 0;

        auto asTuple() const { return std::tie (madrigal, sourceKey, sourceBank, lane, note); }
        bool operator== (const Key& other) const { return asTuple() == other.asTuple(); }
        bool operator<(const Key& other) const { return asTuple() < other.asTuple(); }
    };

    // How the note-on was delivered, so that a note-off sent on the note's behalf takes the same way.
    struct Delivery
    {
        bool viaOrderedQueue = false;
        bool externalInput = false;
        int channel = -1;
    };

    struct Entry
    {
        Key key;
        Delivery delivery;
        MadrigalTargetList targets;
        std::uint64_t order = 0; // arrival order of the note-ons
    };

    MadrigalHeldTargets();

    // Remembers a note-on's targets (an empty list included). False, remembering nothing, when full.
    bool push (const Key& key, const Delivery& delivery, const MadrigalTargetList& targets);
    // Takes the oldest targets under the key. False when the key holds none.
    bool popOldest (const Key& key, MadrigalTargetList& targets);

    void clear();
    int size() const { return (int) entries.size(); }
    bool empty() const { return entries.empty(); }
    int countFor (const Key& key) const;

    // Lets `edit` change each entry in place; an entry for which it returns false is dropped.
    template <typename Edit>
    void editEach (Edit&& edit)
    {
        for (size_t index = 0; index < entries.size();)
        {
            if (edit (entries[index]))
                ++index;
            else
                removeAt (index);
        }
    }

    // Note-ons refused because the store was full.
    int getRefusedNoteOnCount() const { return refusedNoteOns; }

private:
    void removeAt (size_t index);

    std::vector<Entry> entries; // in no particular order; `order` keeps the arrival order
    std::uint64_t nextOrder = 0;
    int refusedNoteOns = 0;
};
