#pragma once

#include "playback/HostBlockPosition.h"

#include <cstdint>

// Whether the host played on without the plug-in between two of its blocks: while it plays, its timeline moved on
// further than the block before ended. A host passes its MIDI by meanwhile (one that skips a plug-in whose state it is
// loading, or a plug-in it bypassed): a key let go there sent the plug-in no note-off. A loop or a locate back is no
// gap; nor is anything while the host is stopped or tells no timeline. Audio thread only.
class HostPlaybackGaps
{
public:
    bool playedOnWithoutUs (const HostBlockPosition& host, int numSamples)
    {
        const bool knows = host.playing && host.timeInSamples >= 0;
        const bool gap = knows && expectedStart >= 0 && host.timeInSamples > expectedStart;
        expectedStart = knows ? host.timeInSamples + numSamples : -1;
        return gap;
    }

private:
    std::int64_t expectedStart = -1;
};
