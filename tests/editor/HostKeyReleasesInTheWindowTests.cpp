#include "persistence/PresetSerializer.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velmo::test;

// A host loops a region whose four keys are held most of each pass, and picks presets now and then, as a musician
// does in a host's preset box: the state is restored on the message thread, which is the host's own thread once the
// window is open. What the host does around it varies by pass: it is late to run the plug-in's messages across a
// release, it passes the blocks in which the keys are let go by while it loads a state (their note-offs never reach
// the plug-in), or it resolves keys still held at the loop's end with note-offs of its own. Every release ends what
// the keys played within a block of the host's coming back, the window open or closed, and nothing sounds on.

namespace
{
constexpr int kPassBlocks = 200; // 2.3 s at 44.1 kHz in blocks of 512: four steps of the Init pattern
constexpr int kPressBlock = 2;
constexpr int kReleaseBlock = 180;
constexpr int kKeys[] = {60, 64, 67, 71};

enum class Pass
{
    plain,
    pickWhileHeld,
    lateAcrossTheRelease,      // the message thread runs nothing from a pick before the release until long after it
    pickPassingTheReleaseBy,   // the host loads a state and plays on without the plug-in across the release
    resolvedAtTheLoopEnd,      // the keys are held to the end; the host's own note-offs end them at the wrap
    pickThenLateAcrossTheWrap, // a pick while held, then the message thread late across release and wrap
};

const char* nameOf (Pass pass)
{
    switch (pass)
    {
    case Pass::plain:
        return "plain";
    case Pass::pickWhileHeld:
        return "a pick while the keys are held";
    case Pass::lateAcrossTheRelease:
        return "the message thread late across the release";
    case Pass::pickPassingTheReleaseBy:
        return "a pick whose load passes the release by";
    case Pass::resolvedAtTheLoopEnd:
        return "keys resolved by the host at the loop's end";
    case Pass::pickThenLateAcrossTheWrap:
        return "a pick, then the message thread late across the wrap";
    }
    return "";
}

class LoopingHost
{
public:
    explicit LoopingHost (EditorRig& rigToUse) : rig (rigToUse)
    {
        DeviceState state;
        processor().captureDeviceState (state);
        for (int variant = 0; variant < 3; ++variant)
        {
            auto preset = state;
            preset.name = "Pick " + juce::String (variant);
            // The same block id each time, as presets saved from one session have.
            preset.blocks.front().intervalPattern.rows.front().semitones = 1 + 2 * variant;
            juce::MemoryBlock data;
            PresetSerializer::saveCompressedState (preset, data);
            presets.push_back (data);
        }
    }

    VelmoAudioProcessor& processor() { return rig.processor(); }

    void play (Pass pass)
    {
        SCOPED_TRACE (nameOf (pass));
        const auto passStart = rig.host.host.getSamplePosition();
        std::int64_t endOfRelease = -1;
        bool late = false;
        for (int block = 0; block < kPassBlocks; ++block)
        {
            if (block == kPressBlock)
                for (const int key : kKeys)
                    rig.host.send (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 7);

            if (block == kReleaseBlock - 20 && pass != Pass::plain && pass != Pass::lateAcrossTheRelease &&
                pass != Pass::resolvedAtTheLoopEnd)
                pick();
            if (block == kReleaseBlock - 5 &&
                (pass == Pass::lateAcrossTheRelease || pass == Pass::pickThenLateAcrossTheWrap))
                late = true;

            if (block == kReleaseBlock && pass == Pass::pickPassingTheReleaseBy)
            {
                pick();
                rig.host.host.playOnWithout (3); // the note-offs were in there
                endOfRelease = rig.host.host.getSamplePosition();
            }
            else if (block == kReleaseBlock && pass != Pass::resolvedAtTheLoopEnd)
            {
                for (const int key : kKeys)
                    rig.host.send (juce::MidiMessage::noteOff (1, key), 100);
                endOfRelease = rig.host.host.getSamplePosition() + rig.host.host.getBlockSize();
            }
            if (block == kPassBlocks - 1 && pass == Pass::resolvedAtTheLoopEnd)
            {
                for (const int key : kKeys)
                    rig.host.send (juce::MidiMessage::noteOff (1, key), rig.host.host.getBlockSize() - 1);
                endOfRelease = rig.host.host.getSamplePosition() + rig.host.host.getBlockSize();
            }

            rig.host.renderBlock();
            if (!late)
                rig.host.runAsyncWork();
        }
        // The loop wraps; a late message thread catches up only now.
        rig.host.host.playHead.ppqPosition = 0.0;
        rig.host.host.playHead.timeInSamples = std::int64_t{0};
        rig.host.renderBlock();
        rig.host.runAsyncWork();
        pumpMessages (5);

        const auto& events = rig.host.events();
        const auto played = noteEvents (eventsBetween (events, passStart, endOfRelease));
        EXPECT_FALSE (eventsOfKind (played, {HostEvent::Kind::noteOn}).empty()) << "the keys played";
        const auto afterwards = noteEvents (
            eventsBetween (events, endOfRelease + rig.host.host.getBlockSize(), rig.host.host.getSamplePosition()));
        EXPECT_TRUE (eventsOfKind (afterwards, {HostEvent::Kind::noteOn}).empty())
            << "nothing plays after the release: " << afterwards.size() << " events";
        EXPECT_TRUE (soundingNotes (noteEvents (events)).empty()) << "every note ended";
        EXPECT_EQ (processor().getHeldExternalKeys().size(), 0) << "no key is left held";
    }

private:
    // The host's preset box: a restore on the message thread, between two of its messages.
    void pick()
    {
        const auto& data = presets[(size_t) (picks++ % (int) presets.size())];
        processor().setStateInformation (data.getData(), (int) data.getSize());
    }

    EditorRig& rig;
    std::vector<juce::MemoryBlock> presets;
    int picks = 0;
};
} // namespace

TEST (HostKeyReleasesInTheWindow, EveryReleaseEndsWhatTheKeysPlayedWhateverTheHostDoesAroundIt)
{
    for (const bool windowOpen : {true, false})
    {
        SCOPED_TRACE (windowOpen ? "window open" : "window closed");
        EditorRig rig;
        if (windowOpen)
            rig.open();
        LoopingHost host (rig);
        for (const auto pass :
             {Pass::plain, Pass::pickWhileHeld, Pass::lateAcrossTheRelease, Pass::pickPassingTheReleaseBy,
              Pass::resolvedAtTheLoopEnd, Pass::pickThenLateAcrossTheWrap, Pass::plain})
            host.play (pass);
    }
}
