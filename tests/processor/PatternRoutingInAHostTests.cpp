#include "processor/PluginProcessor.h"

#include "support/RoutingRig.h"

#include <gtest/gtest.h>

#include <vector>

// Routing end to end in an offline host at 120 BPM: host notes go through the hand-over to the message thread, the
// patterns they start play in later blocks, and the notes those patterns play reach other patterns through the
// routes and the pools, which answer in the blocks after that.

namespace
{
using namespace velmo::test;

constexpr int kVelocity = 90;

class RoutingInAHost : public ::testing::Test
{
protected:
    // What the message thread's work poll does between blocks.
    void play (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            rig.host.renderBlock();
            rig.host.runAsyncWork();
        }
    }

    void send (const juce::MidiMessage& message)
    {
        rig.host.send (message, 100);
        play (1);
    }

    HostEvents sentOn (int channel, std::int64_t from = 0)
    {
        return RoutingRig::onChannel (noteEvents (eventsBetween (rig.host.events(), from, INT64_MAX)), channel);
    }

    RoutingRig rig;
};

TEST_F (RoutingInAHost, ABlockListeningToAnotherPlaysItsPatternFromThatBlocksNotesUntilTheSourceStops)
{
    {
        // Block 0 takes the host's notes and plays the Init pattern on channel 1.
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        rig.block (0).state.stepFx.midiInChannel = 0;
        rig.block (0).state.stepFx.midiOutChannel = 1;
    }
    rig.addPatternBlock (RoutingRig::kPatternInput, 2, 0);

    send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) kVelocity));
    play (200); // a little over four quarter notes
    const auto source = sentOn (1);
    const auto listener = sentOn (2);
    ASSERT_GE (RoutingRig::noteOnNotes (source).size(), 4u);
    ASSERT_FALSE (listener.empty());

    // Every note of block 0 restarts the listener's pattern on that note, one hand-over later: within two blocks.
    std::vector<int> expected;
    for (const auto& event : source)
        if (event.kind == HostEvent::Kind::noteOn)
            expected.push_back (event.data1);
    EXPECT_EQ (RoutingRig::noteOnNotes (listener), expected);
    size_t next = 0;
    for (const auto& event : listener)
    {
        if (event.kind != HostEvent::Kind::noteOn)
            continue;
        while (next < source.size() &&
               (source[next].kind != HostEvent::Kind::noteOn || source[next].data1 != event.data1))
            ++next;
        ASSERT_LT (next, source.size());
        EXPECT_GT (event.sample, source[next].sample);
        EXPECT_LE (event.sample - source[next].sample, 2 * rig.host.host.getBlockSize());
        ++next;
    }

    send (juce::MidiMessage::noteOff (1, 60));
    const auto stoppedAt = rig.host.host.getSamplePosition();
    play (100);
    EXPECT_TRUE (RoutingRig::noteOnNotes (sentOn (2, stoppedAt + rig.host.host.getBlockSize())).empty())
        << "the listener stops with its source";
    EXPECT_TRUE (soundingNotes (rig.host.events()).empty());
}

TEST_F (RoutingInAHost, APoolInAndHeldCombineGatesTwoChannelsForTheBlockListeningToIt)
{
    MidiPoolState pool;
    pool.inputRule = 1;       // AND
    pool.evaluation = 0;      // Held
    pool.outputBehaviour = 0; // Combine
    pool.sourceExternalChannelMask = 0b11;
    ASSERT_TRUE (rig.processor().setMidiPoolState (0, pool));
    const int listener = rig.addPatternBlock (RoutingRig::kFirstPoolInput, 3);

    send (juce::MidiMessage::noteOn (1, 48, (juce::uint8) kVelocity));
    play (60);
    EXPECT_TRUE (sentOn (3).empty()) << "channel 1 alone keeps the pool shut";
    EXPECT_FALSE (rig.block (listener).engine->isPlaying());

    const auto opened = rig.host.host.getSamplePosition();
    send (juce::MidiMessage::noteOn (2, 55, (juce::uint8) kVelocity));
    play (60);
    const auto played = RoutingRig::noteOnNotes (sentOn (3, opened));
    ASSERT_FALSE (played.empty());
    EXPECT_EQ (played.front(), 55) << "channel 2's note passes and roots the pattern";

    send (juce::MidiMessage::noteOff (1, 48));
    const auto closed = rig.host.host.getSamplePosition();
    play (60);
    EXPECT_FALSE (rig.block (listener).engine->isPlaying()) << "releasing channel 1 closes the pool and stops it";
    EXPECT_TRUE (RoutingRig::noteOnNotes (sentOn (3, closed)).empty());
    EXPECT_TRUE (soundingNotes (sentOn (3)).empty());
}
} // namespace
