#include "persistence/PresetSerializer.h"
#include "support/BouncePreset.h"
#include "support/ProcessorHost.h"
#include "support/vst3/HostedPlugin.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

// The built Velmo.vst3 in a host set to offline, rendering blocks back to back as a bounce does: every render of the
// bounce preset and input gives the same events, and they are the events the processor plays in real time with the
// message thread's work done between blocks (an idle machine).

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;

HostEvents realTimeReference (int blockSize)
{
    ProcessorHost rig (kSampleRate, blockSize);
    rig.processor->applyPresetData (*makeBouncePreset (false));
    rig.runAsyncWork();
    playBounceInput (
        rig, [] (int) {}, [&rig] (int) { rig.runAsyncWork(); });
    return rig.events();
}

class Vst3OfflineBounce : public ::testing::TestWithParam<int>
{
};

TEST_P (Vst3OfflineBounce, TenBouncesOfThePluginPlayWhatRealTimePlays)
{
    const int blockSize = GetParam();
    juce::MemoryBlock preset;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*makeBouncePreset (false)), preset);
    const auto expected = realTimeReference (blockSize);
    ASSERT_FALSE (expected.empty());

    for (int render = 0; render < 10; ++render)
    {
        juce::String error;
        auto plugin = loadVelmoVst3 (kSampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        setComponentState (*plugin, preset);
        HostedPlugin session (*plugin, kSampleRate, blockSize, Rendering::offline);
        playBounceInput (
            session, [] (int) {}, [] (int) {});
        ASSERT_TRUE (sameEventsWithin (session.host.getEvents(), expected, 0)) << "bounce " << render;
    }
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, Vst3OfflineBounce, ::testing::Values (64, 512, 4096),
                          [] (const auto& testCase) { return "Block" + std::to_string (testCase.param); });
} // namespace
