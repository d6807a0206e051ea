#pragma once

// One keyboard display note: a note of the built steps in play order.
struct PianoNoteEntry
{
    int note = 0;
    int rangeWrapped = 0;
    bool rest = false;
    bool skip = false;     // always false as built
    int sourceRow = -1;    // step entry whose interval led here; -1 for a plain interval list
    int sequenceIndex = 0; // position in the generated sequence
    bool cycleEnd = false; // closes the cycle back at the first pitch class

    bool operator== (const PianoNoteEntry&) const = default;
};
