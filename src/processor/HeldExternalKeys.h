#pragma once

#include <optional>
#include <vector>

// The keys held down on the instrument's inputs (a host's or MIDI keyboard's channel, the window's computer keyboard
// and piano), as their notes entered the note routing: each key's note, channel and velocity, in the order they went
// down. A key ends with its note-off, however the host sends it (its own note-off, the key struck again, all notes off
// on its channel). Kept by the message side, where notes from outside are routed (model lock held).
//
// When a preset replaces the one that played them, every key held then is owed to the new preset: played there once,
// as it was played, unless it is let go before.
class HeldExternalKeys
{
public:
    static constexpr int kChannelRows = 17; // channel 0 (the window's piano) and 1..16
    static constexpr int kNotes = 128;

    struct Key
    {
        int note = 0;
        int channel = 0;
        int velocity = 0;

        bool operator== (const Key&) const = default;
    };

    HeldExternalKeys();

    // A key goes down (again: it becomes the newest, with its new velocity, and is owed nothing).
    void press (Key key);
    void letGo (int note, int channel);
    // Forgets every key: none is owed or played again.
    void clear() { held.clear(); }

    // Every key held now is owed to the preset that takes the place of the one that sounded it.
    void oweEveryKey();
    bool owesAny() const;
    // The keys still owed, in the order they went down; from now on they are owed no more, but still held.
    std::vector<Key> takeOwedKeys();

    // Every key held, oldest first.
    std::vector<Key> keys() const;
    // The velocity the key was pressed with, while it is held.
    std::optional<int> velocityOf (int note, int channel) const;
    int size() const { return (int) held.size(); }

private:
    struct Held
    {
        Key key;
        bool owed = false;
    };
    std::vector<Held> held; // oldest first

    template <typename List>
    static auto findIn (List& list, int note, int channel);
};
