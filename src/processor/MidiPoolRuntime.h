#pragma once

#include <array>
#include <cstddef>
#include <set>

// What one MIDI pool remembers while notes pass through it: which of its 80 sources (blocks 0..63, external
// channels 1..16 as 64..79) are held or were struck in the current event batch, which notes it passed on under
// which source id, and its current output choice. Message thread only.
struct MidiPoolRuntime
{
    static constexpr int kSourceCount = 80;
    static constexpr int kNoteCount = 128;

    std::array<bool, kSourceCount> heldSources{};
    std::array<int, kSourceCount> heldNoteCounts{};
    std::array<bool, kSourceCount> eventSources{};
    std::array<std::array<int, kNoteCount>, kSourceCount> deliveredSourceIds; // -1 none
    std::array<std::set<int>, kSourceCount> deliveredSourceIdSets;
    // Ids passed on for sources that have since left the block list; released with the pool like the others.
    std::set<int> retiredSourceIds;
    int selectedSource = -1;
    int lastOutputSource = -1;
    int roundRobinCursor = -1;
    int modulatedToggleSourceIndex = -1;

    MidiPoolRuntime() { reset(); }

    // Back to the state of a freshly constructed runtime.
    void reset()
    {
        heldSources.fill (false);
        heldNoteCounts.fill (0);
        eventSources.fill (false);
        for (auto& notes : deliveredSourceIds)
            notes.fill (-1);
        for (auto& ids : deliveredSourceIdSets)
            ids.clear();
        retiredSourceIds.clear();
        resetChoices();
    }

    // Only the output choice and the cursors back to a fresh runtime's.
    void resetChoices()
    {
        selectedSource = -1;
        lastOutputSource = -1;
        roundRobinCursor = -1;
        modulatedToggleSourceIndex = -1;
    }

    // Whether any of the first `sourceCount` sources is held or struck, or passed a note on. A note passed on is
    // always among its source's delivered ids, which only a release of the pool empties after the note-offs: without
    // any, that source's row of delivered notes is as fresh.
    bool holdsAnythingOfSources (int sourceCount) const
    {
        for (int source = 0; source < sourceCount && source < kSourceCount; ++source)
        {
            const auto s = (std::size_t) source;
            if (heldSources[s] || heldNoteCounts[s] != 0 || eventSources[s] || !deliveredSourceIdSets[s].empty())
                return true;
        }
        return false;
    }

    // Whether anything at all is held or passed on: without it, a stop need not walk or refill the 40 kilobytes.
    bool holdsAnything() const { return holdsAnythingOfSources (kSourceCount) || !retiredSourceIds.empty(); }
};
