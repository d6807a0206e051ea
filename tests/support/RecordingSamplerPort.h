#pragma once

#include "playback/StandaloneSamplerPort.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace velmo::test
{
// A sample player that holds a sample and only records what the engines send it, each event stamped with the time
// the test's clock shows (0 without a clock).
class RecordingSamplerPort : public StandaloneSamplerPort
{
public:
    struct Stamped
    {
        std::int64_t timeMs = 0;
        Event event;
    };

    void pushEvent (const Event& event) override
    {
        if (onEvent)
            onEvent (event);
        events.push_back (Stamped{now ? now() : 0, event});
    }

    Source getSource() const override { return source; }
    bool hasSample() const override { return loaded; }
    int getFundamental() const override { return 60; }

    // The times at which the note got events of the type.
    std::vector<std::int64_t> timesOf (int type, int note) const
    {
        std::vector<std::int64_t> times;
        for (const auto& stamped : events)
            if (stamped.event.type == type && stamped.event.note == note)
                times.push_back (stamped.timeMs);
        return times;
    }

    std::vector<Stamped> eventsOfType (int type) const
    {
        std::vector<Stamped> found;
        for (const auto& stamped : events)
            if (stamped.event.type == type)
                found.push_back (stamped);
        return found;
    }

    std::function<std::int64_t()> now;
    std::function<void (const Event&)> onEvent; // runs before the event is recorded
    Source source = Source::sample;
    bool loaded = true;
    std::vector<Stamped> events;
};
} // namespace velmo::test
