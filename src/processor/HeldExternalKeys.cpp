/*
 * Held keys sit in one list ordered by press, with at most one entry per note and channel, because
 * press() removes an earlier entry before appending. Lookups clamp note and channel just as
 * press() does, so an out-of-range pair still finds the entry it was stored under. The owed mark
 * lives on the entry, so letting a key go also cancels what was owed.
 */
#include "processor/HeldExternalKeys.h"

#include <algorithm>
#include <utility>

namespace
{
int heldKeyNote (int note)
{
    return std::clamp (note, 0, HeldExternalKeys::kNotes - 1);
}

int heldKeyChannel (int channel)
{
    return std::clamp (channel, 0, HeldExternalKeys::kChannelRows - 1);
}
} // namespace

template <typename List>
auto HeldExternalKeys::findIn (List& list, int note, int channel)
{
    const int wantedNote = heldKeyNote (note);
    const int wantedChannel = heldKeyChannel (channel);
    return std::find_if (list.begin(), list.end(),
                         [wantedNote, wantedChannel] (const Held& held)
                         { return held.key.note == wantedNote && held.key.channel == wantedChannel; });
}

HeldExternalKeys::HeldExternalKeys()
{
    // Room for 17 * 128 = 2176 entries, one for each distinct pair of channel and note.
    held.reserve ((std::size_t) (kChannelRows * kNotes));
}

void HeldExternalKeys::press (Key key)
{
    key.note = heldKeyNote (key.note);
    key.channel = heldKeyChannel (key.channel);
    // A velocity of 0 is stored as 1, so a held key reports at least 1.
    key.velocity = std::clamp (key.velocity, 1, 127);
    if (const auto again = findIn (held, key.note, key.channel); again != held.end())
        held.erase (again);
    held.push_back ({key, false});
}

void HeldExternalKeys::letGo (int note, int channel)
{
    if (const auto found = findIn (held, note, channel); found != held.end())
        held.erase (found);
}

void HeldExternalKeys::oweEveryKey()
{
    for (auto& key : held)
        key.owed = true;
}

bool HeldExternalKeys::owesAny() const
{
    return std::any_of (held.begin(), held.end(), [] (const Held& key) { return key.owed; });
}

std::vector<HeldExternalKeys::Key> HeldExternalKeys::takeOwedKeys()
{
    std::vector<Key> owed;
    // Reading and clearing the mark in one step means a second call returns nothing until
    // oweEveryKey() runs again.
    for (auto& key : held)
        if (std::exchange (key.owed, false))
            owed.push_back (key.key);
    return owed;
}

std::vector<HeldExternalKeys::Key> HeldExternalKeys::keys() const
{
    std::vector<Key> all;
    all.reserve (held.size());
    for (const auto& key : held)
        all.push_back (key.key);
    return all;
}

std::optional<int> HeldExternalKeys::velocityOf (int note, int channel) const
{
    if (const auto found = findIn (held, note, channel); found != held.end())
        return found->key.velocity;
    return std::nullopt;
}
