#pragma once

#include "support/InitPatternEvents.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace velmo::test
{
// A polyphonic block with the "Init" pattern, whose bank k sends on channel k + 1, holds one root per bank from
// `start`: two and a half steps later the chord is released, and every bank is expected to have played its root's
// "Init" line from `start` until the release was routed. Events before `heardFrom` are not looked at (an earlier
// chord's).
inline void releaseChordAndExpectEveryBankPlayedInit (ProcessorHost& rig, std::span<const int> roots, int velocity,
                                                      std::int64_t start, std::int64_t step, std::int64_t heardFrom = 0)
{
    rig.renderUntil (start + step * 5 / 2);
    for (const int root : roots)
        rig.send (juce::MidiMessage::noteOff (1, root));
    rig.renderBlock();
    rig.runAsyncWork();
    const auto stop = rig.host.getSamplePosition();
    rig.renderUntil (stop + step);

    const auto heard = eventsBetween (rig.events(), heardFrom, std::numeric_limits<std::int64_t>::max());
    for (size_t bank = 0; bank < roots.size(); ++bank)
    {
        SCOPED_TRACE ("bank " + std::to_string (bank));
        const int channel = (int) bank + 1;
        EXPECT_TRUE (sameEventsWithin (notesOnChannel (heard, channel),
                                       initPatternPlayed (roots[bank], velocity, channel, start, stop, step), 0));
    }
}
} // namespace velmo::test
