/*
 * Checks which MIDI messages a single block lets through and on which channel they leave. Each
 * table row builds one block, sends one message through it at a fixed sample position and compares
 * what comes out with the same message moved to the expected channel.
 */
#include "processor/VoidBlockMidiThrough.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The defaults describe a block that passes messages, so a row has to override only the condition
// it wants to break.
std::unique_ptr<BlockEngine> voidBlock (int midiIn, int midiOut, bool active = true, int patternType = 1)
{
    auto block = std::make_unique<BlockEngine>();
    block->state.patternType = patternType;
    block->state.active = active;
    block->state.stepFx.midiInChannel = midiIn;
    block->state.stepFx.midiOutChannel = midiOut;
    // Comes after the writes to the state, so that what is refreshed from it includes them.
    block->refreshAudioView();
    return block;
}

// Takes ownership of the block, which is destroyed on return; the messages are copied out first. A
// message can be stopped by the kind check or by the block's own settings, and both show up as an
// empty result.
std::vector<juce::MidiMessage> passedThrough (const juce::MidiMessage& message, std::unique_ptr<BlockEngine> block)
{
    std::vector<std::unique_ptr<BlockEngine>> blocks;
    blocks.push_back (std::move (block));
    juce::MidiBuffer output;
    if (isVoidThroughMessage (message))
        passMessageThroughVoidBlocks (message, 37, blocks, output);

    std::vector<juce::MidiMessage> messages;
    for (const auto metadata : output)
    {
        // The output must keep the position handed in; a nonzero one tells a kept position from a
        // default of 0.
        EXPECT_EQ (metadata.samplePosition, 37);
        messages.push_back (metadata.getMessage());
    }
    return messages;
}

TEST (VoidBlockMidiThrough, VoidBlocksPassControllersOfTheChannelsTheyTakeOnTheirOutChannel)
{
    const auto controllerOn5 = juce::MidiMessage::controllerEvent (5, 74, 99);
    const auto controllerOn3 = juce::MidiMessage::controllerEvent (3, 74, 99);
    // Each rejecting row breaks a single condition: the input channel, the output channel, the
    // active flag, the pattern type or the kind of message.
    const struct
    {
        const char* what;
        juce::MidiMessage message;
        int midiIn, midiOut;
        bool active;
        int patternType;
        int expectedChannel; // 0 nothing passes
    } cases[] = {
        {"MIDI In 0 takes every channel", controllerOn3, 0, 9, true, 1, 9},
        {"MIDI In 5 takes channel 5", controllerOn5, 5, 9, true, 1, 9},
        {"MIDI In 5 ignores channel 3", controllerOn3, 5, 9, true, 1, 0},
        {"MIDI Out 18 sends nothing", controllerOn5, 0, 18, true, 1, 0},
        {"MIDI Out 17 sends nothing", controllerOn5, 0, 17, true, 1, 0},
        {"an inactive block passes nothing", controllerOn5, 0, 9, false, 1, 0},
        {"a pattern block passes nothing", controllerOn5, 0, 9, true, 0, 0},
        {"pitch bend", juce::MidiMessage::pitchWheel (5, 100), 0, 2, true, 1, 2},
        {"channel pressure", juce::MidiMessage::channelPressureChange (5, 10), 0, 2, true, 1, 2},
        {"polyphonic pressure", juce::MidiMessage::aftertouchChange (5, 60, 10), 0, 2, true, 1, 2},
        {"program change", juce::MidiMessage::programChange (5, 12), 0, 2, true, 1, 2},
        {"notes are not passed here", juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100), 0, 2, true, 1, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto messages = passedThrough (c.message, voidBlock (c.midiIn, c.midiOut, c.active, c.patternType));
        if (c.expectedChannel == 0)
        {
            EXPECT_TRUE (messages.empty());
            continue;
        }
        // An ASSERT, because the comparison below indexes the first message; it also catches a
        // message passed twice.
        ASSERT_EQ (messages.size(), 1u);
        auto expected = c.message;
        expected.setChannel (c.expectedChannel);
        // The description text carries the kind, values and channel, so one comparison shows that
        // only the channel changed: pitch bend 100 on channel 5 must leave as pitch bend 100 on
        // channel 2.
        EXPECT_TRUE (messages[0].getDescription() == expected.getDescription()) << messages[0].getDescription();
    }
}
} // namespace
