#include "processor/PluginProcessor.h"

#include "model/MadrigalState.h"
#include "persistence/PresetSerializer.h"
#include "support/InitBlock.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A host key's release ends what the key started at the next block, as the message thread's routing of its note-off
// would on an idle machine, however late that thread is: the audio thread ends the engines the key drives, and the
// routing follows. A host that plays on without the plug-in (its timeline moved past the blocks it was given, as
// while it loads a state) passed its MIDI by: every key it held ends, since a key let go meanwhile sent no note-off.

namespace
{
using namespace velmo::test;

constexpr int kIn = 2, kOut = 5;

struct Arrangement
{
    const char* what;
    std::function<void (DeviceState&)> make;
};

// One block of the Init pattern over the keyboard, as the arrangement makes it.
void arrange (ProcessorHost& rig, const Arrangement& arrangement)
{
    DeviceState preset;
    preset.name = "Releases";
    preset.blocks = {initBlock (7001, "A", 21, 108, 0, kIn, kOut)};
    arrangement.make (preset);
    const MessageThreadGate::ScopedMessage message;
    rig.processor->applyPresetData (preset);
}

const Arrangement arrangements[] = {
    {"a monophonic block following the key", [] (DeviceState&) {}},
    {"a polyphonic block", [] (DeviceState& preset) { preset.blocks.front().stepFx.midiInputHandling = 1; }},
    {"a fixed pattern the key holds",
     [] (DeviceState& preset) { preset.blocks.front().sequenceSettings.midiTransposeActive = false; }},
    {"a madrigal member",
     [] (DeviceState& preset)
     {
         preset.blocks.push_back (initBlock (7002, "B", 21, 108, 1, kIn, kOut));
         MadrigalState madrigal;
         madrigal.memberBlockIds = {7001, 7002};
         madrigal.midiInChannel = kIn;
         madrigal.midiOutChannel = kOut;
         preset.madrigals = {madrigal};
     }},
};

// Holds 60 for a while, lets it go, and renders on; the message thread does its work after every block, or not at all
// for `lateBlocks` blocks after the release.
HostEvents playAndRelease (const Arrangement& arrangement, int lateBlocks)
{
    ProcessorHost rig;
    arrange (rig, arrangement);
    rig.sendAndRoute (juce::MidiMessage::noteOn (kIn, 60, (juce::uint8) 100), 30);
    for (int block = 0; block < 150; ++block) // two seconds, a few steps
    {
        rig.renderBlock();
        rig.runAsyncWork();
    }
    rig.send (juce::MidiMessage::noteOff (kIn, 60), 200);
    for (int block = 0; block < 60; ++block)
    {
        rig.renderBlock();
        if (block >= lateBlocks)
            rig.runAsyncWork();
    }
    return noteEvents (rig.events());
}

juce::MemoryBlock savedStateOf (const DeviceState& state)
{
    juce::MemoryBlock data;
    PresetSerializer::saveCompressedState (state, data);
    return data;
}
} // namespace

TEST (HostKeyRelease, EndsWhatTheKeyStartedAtTheNextBlockHoweverLateTheMessageThreadIs)
{
    for (const auto& arrangement : arrangements)
    {
        SCOPED_TRACE (arrangement.what);
        const auto onTime = playAndRelease (arrangement, 0);
        const auto late = playAndRelease (arrangement, 40);
        ASSERT_GT (onTime.size(), 4u) << "the key plays";
        EXPECT_TRUE (sameEventsWithin (late, onTime, 0));
        EXPECT_TRUE (soundingNotes (late).empty());
    }
}

// The host passes by the blocks in which the key is let go (as Ardour does while it loads a state into the plug-in):
// the key ends as the host's timeline comes back, and a preset taken in meanwhile does not play it.
TEST (HostKeyRelease, AHostThatPlaysOnWithoutThePluginEndsEveryKeyItHeld)
{
    struct Case
    {
        const char* what;
        bool restoreMeanwhile;
    };
    for (const auto& c : {Case{"the host only played on", false}, Case{"the host restored a state meanwhile", true}})
    {
        SCOPED_TRACE (c.what);
        ProcessorHost rig;
        auto& processor = *rig.processor;
        arrange (rig, arrangements[0]);
        rig.sendAndRoute (juce::MidiMessage::noteOn (kIn, 60, (juce::uint8) 100), 30);
        rig.sendAndRoute (juce::MidiMessage::noteOn (kIn + 1, 64, (juce::uint8) 100), 30);
        for (int block = 0; block < 40; ++block)
        {
            rig.renderBlock();
            rig.runAsyncWork();
        }

        if (c.restoreMeanwhile)
        {
            DeviceState preset;
            processor.captureDeviceState (preset);
            preset.blocks.front().stepFx.midiOutChannel = kOut + 1;
            const auto data = savedStateOf (preset);
            const MessageThreadGate::ScopedMessage message; // a host's restore on its own thread, the window's
            processor.setStateInformation (data.getData(), (int) data.getSize());
        }
        rig.runAsyncWork();
        rig.host.playOnWithout (4); // the keys' note-offs are in there
        const auto resumedAt = rig.host.getSamplePosition();
        for (int block = 0; block < 60; ++block)
        {
            rig.renderBlock();
            rig.runAsyncWork();
        }

        const auto after = eventsBetween (noteEvents (rig.events()), resumedAt + 1, rig.host.getSamplePosition());
        EXPECT_TRUE (eventsOfKind (after, {HostEvent::Kind::noteOn}).empty()) << "nothing starts after the gap";
        EXPECT_TRUE (soundingNotes (noteEvents (rig.events())).empty());
        EXPECT_EQ (processor.getHeldExternalKeys().size(), 0);
    }
}

// A loop back (or any locate behind) is no gap: a key held through it plays on.
TEST (HostKeyRelease, AKeyHeldThroughALoopBackPlaysOn)
{
    ProcessorHost rig;
    arrange (rig, arrangements[0]);
    rig.sendAndRoute (juce::MidiMessage::noteOn (kIn, 60, (juce::uint8) 100), 30);
    for (int block = 0; block < 40; ++block)
    {
        rig.renderBlock();
        rig.runAsyncWork();
    }
    rig.host.playHead.ppqPosition = 0.0;
    rig.host.playHead.timeInSamples = std::int64_t{0};
    const auto loopedAt = rig.host.getSamplePosition();
    for (int block = 0; block < 60; ++block)
    {
        rig.renderBlock();
        rig.runAsyncWork();
    }
    const auto after = eventsBetween (noteEvents (rig.events()), loopedAt, rig.host.getSamplePosition());
    EXPECT_FALSE (eventsOfKind (after, {HostEvent::Kind::noteOn}).empty());
    EXPECT_EQ (rig.processor->getHeldExternalKeys().size(), 1);
}
