#pragma once

#include "support/OfflineHost.h"

#include <cstdint>

namespace velmo::test
{
// What the "Init" pattern played from `root` sends to a host on one channel between its start and the note-off
// that stops it: the root at once, then the next of the twelve chromatic notes from the root every `step` samples,
// and the sounding note's note-off at `stop`.
inline HostEvents initPatternPlayed (int root, int velocity, int channel, std::int64_t start, std::int64_t stop,
                                     std::int64_t step)
{
    HostEvents events{HostEvent::noteOn (start, root, velocity, channel)};
    int note = root;
    for (std::int64_t sample = start + step; sample < stop; sample += step)
    {
        events.push_back (HostEvent::noteOff (sample, note, channel));
        note = root + (note - root + 1) % 12;
        events.push_back (HostEvent::noteOn (sample, note, velocity, channel));
    }
    events.push_back (HostEvent::noteOff (stop, note, channel));
    return events;
}
} // namespace velmo::test
