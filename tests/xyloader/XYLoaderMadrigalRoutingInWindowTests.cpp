#include "processor/InitPattern.h"
#include "processor/MadrigalNormalisation.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "xyloader/ZoneToMadrigal.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Madrigal routing in the real window over the real processor: a zone made into a madrigal plays through its shared
// input, and a member's route set from the StepFX page reaches the XY Loader. Screenshots go to
// screenshots/xyloader-madrigals/.
namespace
{
// "Low" over 21..84 hears channel 5 and sends on 3; "Lead" over 60..108 hears Low and sends nothing: one zone over
// 60..84.
std::unique_ptr<DeviceState> lowFeedsLead()
{
    auto preset = std::make_unique<DeviceState>();
    const auto add = [&preset] (std::uint64_t id, const char* name, int low, int high, int in, int source, int out)
    {
        PatternState block;
        writeInitPattern (block);
        block.blockId = id;
        block.name = block.blockName = name;
        block.noteMin = low;
        block.noteMax = high;
        block.laneIndex = (int) preset->blocks.size();
        block.stepFx.midiInChannel = in;
        block.stepFx.internalMidiSourceBlock = source;
        block.internalMidiSourceBlock = source;
        block.stepFx.midiOutChannel = out;
        preset->blocks.push_back (block);
    };
    add (9001, "Low", 21, 84, 5, -1, 3);
    add (9101, "Lead", 60, 108, 1000, 0, 18);
    preset->focusedBlock = 0;
    return preset;
}

int noteOnsOnChannel (const HostEvents& events, int channel)
{
    return (int) std::count_if (events.begin(), events.end(),
                                [channel] (const HostEvent& e)
                                { return e.kind == HostEvent::Kind::noteOn && e.channel == channel; });
}
} // namespace

TEST (XYLoaderMadrigalRoutingInWindow, AnExtrapolatedZonePlaysThroughItsSharedInput)
{
    EditorRig rig;
    rig.processor().applyPresetData (*lowFeedsLead());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& xy = editor.xyLoader;
    ASSERT_EQ (xy.multiPatternRegions.size(), 1u);

    inAMessage ([&] { xy.extrapolateZoneToMadrigal (0); });
    ASSERT_EQ (xy.madrigals.size(), 1u);
    const auto& planned = xy.madrigals[0];
    EXPECT_EQ (planned.memberBlockIds, (std::vector<std::uint64_t>{9001, 9101}));
    EXPECT_EQ (planned.midiInChannel, 5);
    EXPECT_EQ (planned.midiOutChannel, 3);
    EXPECT_EQ (planned.membersNotReceivingInput, std::vector<std::uint64_t>{9101});
    EXPECT_EQ (planned.membersNotUsingOutput, std::vector<std::uint64_t>{9101});
    EXPECT_TRUE (xy.multiPatternRegions.empty());
    EXPECT_TRUE (xy.madrigalViewShown);
    EXPECT_EQ (xy.selectedBlockIndex, 0);
    const auto image = renderComponent (xy);
    saveScreenshot (image, "xyloader-madrigals/extrapolated.png");
    EXPECT_GT (countDistinctColours (image), 8);

    auto& processor = rig.processor();
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        EXPECT_EQ (processor.madrigals, normaliseMadrigalStates (xy.madrigals, {9001, 9101}, processor.midiPools));
        // The members' own routes give way to the madrigal's: Low hears nothing of its own and sends on 3.
        EXPECT_EQ (processor.blocks[0]->state.stepFx.midiInChannel, -1);
        EXPECT_EQ (processor.blocks[0]->state.stepFx.midiOutChannel, 3);
        EXPECT_EQ (processor.blocks[1]->state.stepFx.midiInChannel, 1000);
    }

    // A note on channel 1 reaches nobody; one on channel 5 reaches Low through the madrigal, which sends on 3.
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    rig.host.renderBlocks (40);
    EXPECT_EQ (noteOnsOnChannel (rig.host.events(), 3), 0);
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100));
    rig.host.renderBlocks (40);
    EXPECT_GT (noteOnsOnChannel (rig.host.events(), 3), 0);
}

TEST (XYLoaderMadrigalRoutingInWindow, AMembersRouteSetOnTheStepFxPageReachesTheXYLoader)
{
    EditorRig rig;
    auto preset = lowFeedsLead();
    MadrigalState madrigal;
    madrigal.memberBlockIds = {9001, 9101};
    madrigal.midiInChannel = 5;
    preset->madrigals = {madrigal};
    rig.processor().applyPresetData (*preset);
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& xy = editor.xyLoader;
    auto& page = editor.stepEffects;
    ASSERT_EQ (rig.processor().focusedBlockIndex, 0);
    ASSERT_TRUE (page.getMadrigalRoutingContext().isMadrigalMember);

    xy.showMadrigalView (0);
    auto& slotBox = *xy.patternBubbleIo[0].midiInBox;
    EXPECT_EQ (slotBox.getText(), "Madrigal");

    // Low takes Lead's notes only; its slot box follows.
    inAMessage ([&] { page.onMadrigalMidiInChanged (false, 1); });
    EXPECT_EQ (slotBox.getText(), "Pattern 2");
    EXPECT_EQ (xy.madrigals[0].membersNotReceivingInput, std::vector<std::uint64_t>{9001});
    EXPECT_EQ (rig.processor().blocks[0]->state.stepFx.midiInChannel, 1000);
    EXPECT_EQ (rig.processor().blocks[0]->state.stepFx.internalMidiSourceBlock, 1);
    EXPECT_FALSE (page.getMadrigalRoutingContext().receivesMadrigalInput);

    inAMessage ([&] { page.onMadrigalMidiOutChanged (false); });
    EXPECT_EQ (xy.madrigals[0].membersNotUsingOutput, std::vector<std::uint64_t>{9001});
    EXPECT_EQ (rig.processor().blocks[0]->state.stepFx.midiOutChannel, 18);
    EXPECT_FALSE (page.getMadrigalRoutingContext().usesMadrigalOutput);
    EXPECT_EQ (xy.patternBubbleIo[0].midiOutBox->getText(), "None");
}
