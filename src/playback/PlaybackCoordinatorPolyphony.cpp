#include "playback/PlaybackCoordinator.h"

#include <algorithm>

// Where a polyphonic block takes an external note on one of its pattern banks and gives it back.

void PlaybackCoordinator::firePolyphonicBlock (int, int, int, int)
{
    // Bank allocation for polyphonic blocks is not built yet: until it is, a polyphonic block takes no
    // external note, and so holds no bank for releaseExternalPolyphonicNote to find.
}

bool PlaybackCoordinator::releaseExternalPolyphonicNote (int block, int note, int channel)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return false;

    note = std::clamp (note, 0, 127);
    const bool viaRoute = channel < 0;
    auto& table = viaRoute ? blockEngine->routeNoteBank : blockEngine->channelNoteBank[(size_t) std::min (channel, 16)];
    const int bank = table[(size_t) note];
    if (bank < 0 || bank >= BlockEngine::kBankCount)
        return false;

    // The bank's source record, step count and token stay: a later Step Reset still compares the token.
    table[(size_t) note] = -1;
    blockEngine->bankNote[(size_t) bank] = -1;
    if (!viaRoute)
        blockEngine->bankChannel[(size_t) bank] = -1;
    if (auto* bankEngine = blockEngine->bankEngines[(size_t) bank].get())
        bankEngine->handleMidiNoteOff (note);
    return true;
}
