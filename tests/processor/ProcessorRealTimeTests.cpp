#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"
#include "support/BusyPatternState.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <array>

#if JUCE_INTEL && JUCE_USE_SSE_INTRINSICS
#include <xmmintrin.h>
#endif

// processBlock allocates nothing in steady playback: sixteen blocks play a busy pattern while the host keeps sending
// notes (its key let go and struck again), controllers, pressure, pitch bend and system exclusive dumps, plays on
// without the plug-in now and then, and the message thread does its asynchronous work every 25 blocks.

namespace
{
using namespace velmo::test;

TEST (ProcessorRealTime, TenThousandBlocksOfSixteenPlayingBlocksAllocateNothingInProcessBlock)
{
    ProcessorHost rig (44100.0, 512);
    rig.host.collectEvents = false;
    for (int index = 0; index < 16; ++index)
    {
        const int added = index == 0 ? 0 : rig.appendBlock (21, 108);
        auto& state = rig.block (added).state;
        const auto id = state.blockId;
        const ProcessorLock::ScopedLockType lock (rig.processor->processorLock);
        state = busyPatternState();
        state.blockId = id;
        state.laneIndex = index;
        state.stepFx.midiOutChannel = 1 + index;
    }
    // One void block passes the host's controllers through.
    const int voidBlock = rig.appendBlock (21, 108);
    rig.block (voidBlock).state.patternType = 1;
    rig.block (voidBlock).state.stepFx.midiOutChannel = 16;

    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));

    const std::array<juce::uint8, 64> sysEx{0x7d, 0x01, 0x02};
    std::int64_t allocations = 0;
    std::int64_t events = 0;
    const auto renderCounting = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            rig.send (juce::MidiMessage::controllerEvent (1, 1, block % 128), 7);
            rig.send (juce::MidiMessage::pitchWheel (1, (block * 97) % 16384), 300);
            rig.send (juce::MidiMessage::channelPressureChange (1, block % 128), 400);
            // A device dump now and then: longer than any message stored in place.
            if (block % 100 == 50)
                rig.send (juce::MidiMessage::createSysExMessage (sysEx.data(), (int) sysEx.size()), 200);
            // Below every block's range: routed, but none restarts.
            if (block % 50 == 0)
                rig.send (juce::MidiMessage::noteOn (2, 10, (juce::uint8) 90), 100);
            if (block % 50 == 25)
                rig.send (juce::MidiMessage::noteOff (2, 10), 100);
            // The held key let go and struck again: its release ends the blocks' notes in processBlock.
            if (block % 50 == 30)
                rig.send (juce::MidiMessage::noteOff (1, 48), 50);
            if (block % 50 == 40)
                rig.send (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 50);
            // Now and then the host plays on without the plug-in, which ends every key it held.
            if (block % 1000 == 500)
                rig.host.playOnWithout (1);

            rig.host.renderBlock (
                [&] (juce::AudioBuffer<float>& audio, int, juce::MidiBuffer& midi)
                {
                    allocations += countAllocations ([&] { rig.processInto (audio, midi); });
                    events += midi.getNumEvents();
                });
            if (block % 25 == 24)
                rig.runAsyncWork();
        }
    };

    renderCounting (200);
    allocations = 0;
    events = 0;
    renderCounting (10000);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (rig.processor->getDroppedHandOverEventCount(), 0);
    for (int index = 0; index < 16; ++index)
    {
        EXPECT_TRUE (rig.mainEngine (index).isPlaying()) << index;
        EXPECT_EQ (rig.mainEngine (index).getPendingOverflowCount(), 0u) << index;
    }
    // 10000 blocks of 512 samples are 464 sixteenth notes, each a step of every block.
    EXPECT_GT (events, 16 * 464 * 20);
}

// With 64 active Global Matrix rows on the controllers, the pressure and the pitch bend, every move recompiles all
// sixteen blocks on the message thread; installing those patterns leaves processBlock allocation-free.
TEST (ProcessorRealTime, ModulatedBlocksRecompiledByControllerStreamsAllocateNothingInProcessBlock)
{
    ProcessorHost rig (44100.0, 64);
    rig.host.collectEvents = false;
    for (int index = 0; index < 16; ++index)
    {
        const int added = index == 0 ? 0 : rig.appendBlock (21, 108);
        auto& state = rig.block (added).state;
        const auto id = state.blockId;
        const ProcessorLock::ScopedLockType lock (rig.processor->processorLock);
        state = busyPatternState();
        state.blockId = id;
        state.laneIndex = index;
        state.stepFx.midiOutChannel = 1 + index;
    }
    constexpr int sources[] = {2, 4, 9, 8};
    constexpr int destinations[] = {4, 5, 7, 9, 12, 13, 14, 15};
    std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount> rows{};
    for (int r = 0; r < (int) rows.size(); ++r)
    {
        auto& row = rows[(size_t) r];
        row.sourceId = sources[r % 4];
        row.sourceDetailId = 1 + r % 2;
        row.amount = 10 + r;
        row.destinationId = destinations[r % 8];
        row.rangeMin = row.destinationId == 15 ? -1 : 0;
        row.rangeMax = row.destinationId == 15 ? 1 : 100;
    }
    rig.processor->setGlobalModMatrixRows (rows);
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));

    std::int64_t allocations = 0;
    int compiles = 0;
    rig.processor->onPatternCompiled = [&compiles] (int, const CompiledPattern&) { ++compiles; };
    const auto renderCounting = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            rig.send (juce::MidiMessage::controllerEvent (1, 1, block % 128), 3);
            rig.send (juce::MidiMessage::controllerEvent (1, 2, (block * 7) % 128), 5);
            rig.send (juce::MidiMessage::channelPressureChange (1, (block * 3) % 128), 20);
            rig.send (juce::MidiMessage::pitchWheel (1, (block * 97) % 16384), 40);
            rig.host.renderBlock ([&] (juce::AudioBuffer<float>& audio, int, juce::MidiBuffer& midi)
                                  { allocations += countAllocations ([&] { rig.processInto (audio, midi); }); });
            if (block % 25 == 24)
                rig.runAsyncWork();
        }
    };

    renderCounting (100);
    allocations = 0;
    compiles = 0;
    renderCounting (1000);

    EXPECT_EQ (allocations, 0);
    EXPECT_GE (compiles, 16 * 40) << "every refresh recompiles the sixteen blocks";
    for (int index = 0; index < 16; ++index)
        EXPECT_TRUE (rig.mainEngine (index).isPlaying()) << index;
}

// Void blocks pass the host's notes modulated by the notes' polyphonic aftertouch and by controllers, a playing block
// restarts on a Step Reset row on the wheel, its notes make event rows draw and the wheel switches a Toggle pool:
// all of it runs on the message thread, and processBlock stays allocation-free.
TEST (ProcessorRealTime, VoidBlocksStepResetsAndSelectionsUnderControllerStreamsAllocateNothingInProcessBlock)
{
    ProcessorHost rig (44100.0, 64);
    rig.host.collectEvents = false;
    {
        auto& state = rig.block (0).state;
        const auto id = state.blockId;
        const ProcessorLock::ScopedLockType lock (rig.processor->processorLock);
        state = busyPatternState();
        state.blockId = id;
        state.noteMin = 48;
        state.stepFx.patternMatrix[0] = ModMatrixRow{};
        state.stepFx.patternMatrix[0].sourceId = 8;
        state.stepFx.patternMatrix[0].amount = 100;
        state.stepFx.patternMatrix[0].destinationId = 18;
        state.stepFx.patternMatrix[0].rangeMin = 0;
        state.stepFx.patternMatrix[0].rangeMax = 1;
    }
    for (int index = 0; index < 4; ++index)
    {
        const int added = rig.appendBlock (21, 47);
        rig.block (added).state.patternType = 1;
        rig.block (added).state.stepFx.midiOutChannel = 2 + index;
        rig.block (added).state.sequenceSettings.voidVelocityEnabled = index % 2 == 0;
    }
    MidiPoolState pool;
    pool.inputRule = 3;
    pool.sourceExternalChannelMask = 0xf0;
    rig.processor->setMidiPoolState (0, pool);

    std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount> rows{};
    for (int r = 0; r < (int) rows.size(); ++r)
    {
        auto& row = rows[(size_t) r];
        row.sourceId = std::array{4, 2, 8, 3}[(size_t) (r % 4)];
        row.sourceDetailId = 2;
        row.amount = r % 2 == 0 ? 60 : -40;
        row.destinationId = r % 3 == 0 ? 15 : 4;
        row.rangeMin = row.destinationId == 15 ? -2 : 10;
        row.rangeMax = row.destinationId == 15 ? 2 : 120;
        if (r % 8 == 5)
        {
            row.sourceId = 10000;
            row.sourceDetailId = 1;
            row.eventChoiceCount = 3;
            row.eventChoices[0] = -12;
            row.eventChoices[1] = 7;
            row.eventChoices[2] = 5;
            row.eventBehaviorId = r % 3;
        }
    }
    rows[63] = ModMatrixRow{};
    rows[63].sourceId = 8;
    rows[63].amount = 100;
    rows[63].destinationId = 50000;
    rows[63].rangeMin = 1;
    rows[63].rangeMax = 4;
    rig.processor->setGlobalModMatrixRows (rows);
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    std::int64_t allocations = 0;
    const auto renderCounting = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            const int held = 24 + (block / 40) % 20;
            if (block % 40 == 0)
                rig.send (juce::MidiMessage::noteOn (1, held, (juce::uint8) (1 + block % 127)), 2);
            if (block % 40 == 30)
                rig.send (juce::MidiMessage::noteOff (1, held), 2);
            rig.send (juce::MidiMessage::aftertouchChange (1, held, block % 128), 4);
            rig.send (juce::MidiMessage::controllerEvent (1, 1, (block * 5) % 128), 6);
            rig.send (juce::MidiMessage::controllerEvent (1, 1, (block * 11) % 128), 8);
            rig.host.renderBlock ([&] (juce::AudioBuffer<float>& audio, int, juce::MidiBuffer& midi)
                                  { allocations += countAllocations ([&] { rig.processInto (audio, midi); }); });
            if (block % 25 == 24)
                rig.runAsyncWork();
        }
    };

    renderCounting (200);
    allocations = 0;
    renderCounting (2000);

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (rig.mainEngine (0).isPlaying());
    EXPECT_GE (rig.processor->midiPoolRuntimes[0].modulatedToggleSourceIndex, 0);
}
} // namespace

#if JUCE_INTEL && JUCE_USE_SSE_INTRINSICS
namespace
{
// Records the floating-point mode the processor runs its block in, when the block asks where the host is.
struct ModeRecordingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        modeInBlock = _mm_getcsr();
        return {};
    }
    mutable unsigned int modeInBlock = 0;
};

TEST (ProcessorRealTime, ABlockRunsWithDenormalsFlushedToZeroAndHandsTheCallersModeBack)
{
    constexpr unsigned int flushBits = 0x8040u; // flush-to-zero and denormals-are-zero
    VelmoAudioProcessor processor;
    ModeRecordingPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    juce::MidiBuffer midi;

    const unsigned int callersMode = _mm_getcsr();
    for (const unsigned int startMode : {callersMode & ~flushBits, callersMode | flushBits})
    {
        _mm_setcsr (startMode);
        processor.processBlock (audio, midi);
        const unsigned int modeAfter = _mm_getcsr();
        _mm_setcsr (callersMode);

        EXPECT_EQ (playHead.modeInBlock & flushBits, flushBits);
        EXPECT_EQ (playHead.modeInBlock & ~flushBits, startMode & ~flushBits) << "only the denormal bits change";
        EXPECT_EQ (modeAfter, startMode);
    }
    processor.setPlayHead (nullptr);
}
} // namespace
#endif
