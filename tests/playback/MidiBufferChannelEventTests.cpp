#include "playback/MidiBufferChannelEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The engines write their channel messages into the block's buffer themselves: the bytes and the order must be the
// ones MidiBuffer::addEvent gives, whatever the buffer already holds and in whatever order the events come.

namespace
{
struct Event
{
    juce::uint8 status, data1, data2;
    int sample;
};

struct ChannelEventCase
{
    const char* name;
    std::vector<Event> events;
};

TEST (MidiBufferChannelEvent, StoresEachEventAsAddEventDoesAfterEveryEventAtOrBeforeItsSample)
{
    const std::vector<ChannelEventCase> cases = {
        {"in time order", {{0x90, 60, 100, 0}, {0x80, 60, 0, 10}, {0xE0, 0, 64, 20}}},
        {"ties keep their arrival order", {{0x80, 60, 0, 5}, {0xE0, 0, 64, 5}, {0x90, 62, 90, 5}}},
        {"an earlier event goes in front", {{0x90, 60, 100, 40}, {0x80, 59, 0, 0}, {0xB0, 7, 100, 39}}},
        {"a tie lands after its equals, before later ones",
         {{0x90, 60, 100, 0}, {0x80, 60, 0, 30}, {0xB0, 1, 2, 0}, {0xE0, 127, 127, 29}, {0x90, 64, 1, 30}}},
        {"negative and large samples", {{0x90, 1, 1, 1000000}, {0x80, 1, 0, -3}, {0xB0, 0, 0, 1000000}}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        // Both buffers start with a longer event of JUCE's own, so that the search steps over a size other than 3.
        juce::MidiBuffer expected, actual;
        const juce::uint8 sysex[] = {0xF0, 1, 2, 3, 4, 0xF7};
        expected.addEvent (sysex, (int) sizeof (sysex), 20);
        actual.addEvent (sysex, (int) sizeof (sysex), 20);

        for (const auto& event : testCase.events)
        {
            const juce::uint8 bytes[] = {event.status, event.data1, event.data2};
            expected.addEvent (bytes, (int) sizeof (bytes), event.sample);
            addChannelEvent (actual, event.status, event.data1, event.data2, event.sample);
        }

        ASSERT_EQ (actual.data.size(), expected.data.size());
        EXPECT_EQ (0, std::memcmp (actual.data.begin(), expected.data.begin(), (size_t) expected.data.size()));
        EXPECT_EQ (actual.getNumEvents(), (int) testCase.events.size() + 1);
    }
}
} // namespace
