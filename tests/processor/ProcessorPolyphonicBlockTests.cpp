#include "processor/PluginProcessor.h"

#include "support/InitPatternEvents.h"
#include "support/PolyphonicInitPlay.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>

// The processor's default block switched to Polyphonic, in an offline host at 120 BPM: four host notes held
// together travel through the hand-over queue and the coordinator onto pattern banks A to D, and each bank plays
// the "Init" pattern (the twelve chromatic notes from its root, one per quarter note) on its own MIDI channel
// (bank k on channel k + 1) from the block after the notes were routed.

namespace
{
using namespace velmo::test;

constexpr int kVelocity = 90;

class PolyphonicBlockInTheProcessor : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    void SetUp() override
    {
        const ProcessorLock::ScopedLockType lock (rig.processor->processorLock);
        auto& stepFx = rig.block (0).state.stepFx;
        stepFx.midiInputHandling = 1;
        for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        {
            stepFx.banks[(size_t) bank].separateMidiOutput = true;
            stepFx.banks[(size_t) bank].midiOutChannel = bank + 1;
        }
    }

    ProcessorHost rig{std::get<0> (GetParam()), std::get<1> (GetParam())};
    std::int64_t step = (std::int64_t) (std::get<0> (GetParam()) / 2.0); // a quarter note at 120 BPM
    int blockSize = std::get<1> (GetParam());
    static constexpr std::array<int, 4> roots{60, 64, 67, 71};

    // The four notes, spread over one block after two quiet ones.
    void playChord()
    {
        rig.renderBlocks (2);
        for (size_t index = 0; index < roots.size(); ++index)
            rig.send (juce::MidiMessage::noteOn (1, roots[index], (juce::uint8) kVelocity),
                      blockSize / 8 * (int) (index + 1));
        rig.renderBlock();
    }

    // Two and a half steps after `start` the chord is released; every bank played its root's "Init" line from
    // `start` until the release was routed.
    void releaseChordAndExpectEveryBankPlayedFrom (std::int64_t start)
    {
        releaseChordAndExpectEveryBankPlayedInit (rig, roots, kVelocity, start, step);
    }
};

TEST_P (PolyphonicBlockInTheProcessor, FourHeldNotesEachPlayTheirOwnRootOnTheirOwnBank)
{
    playChord();
    ASSERT_GE (rig.runAsyncWork(), 1);
    EXPECT_EQ (rig.block (0).bankNote, roots);
    releaseChordAndExpectEveryBankPlayedFrom (rig.host.getSamplePosition());
    EXPECT_TRUE (soundingNotes (rig.events()).empty());
    EXPECT_FALSE (rig.mainEngine (0).isPlaying());
}

// A block the audio thread renders while the routing of a chord compiles one of its banks must not start the banks
// already routed ahead of the others: the chord's patterns start together, in the block after the routing.
TEST_P (PolyphonicBlockInTheProcessor, AChordStartsItsBanksTogetherThoughBlocksRenderDuringItsCompiles)
{
    playChord();
    bool rendering = false;
    int blocksDuringCompiles = 0;
    rig.processor->processorLock.onReleaseChanged = [&] (bool released)
    {
        if (!released || rendering)
            return;
        rendering = true;
        rig.renderBlock();
        ++blocksDuringCompiles;
        rendering = false;
    };
    ASSERT_GE (rig.runAsyncWork(), 1);
    rig.processor->processorLock.onReleaseChanged = nullptr;
    ASSERT_GE (blocksDuringCompiles, 3);
    // The work after the routing compiles too, so the start is the first note heard: every bank's, at once.
    const auto firstNotes = notesOnChannel (rig.events(), 1);
    ASSERT_FALSE (firstNotes.empty());
    releaseChordAndExpectEveryBankPlayedFrom (firstNotes.front().sample);
}

std::string rateAndBlockSize (const ::testing::TestParamInfo<std::tuple<double, int>>& info)
{
    return std::to_string ((int) std::get<0> (info.param)) + "Hz_Block" + std::to_string (std::get<1> (info.param));
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, PolyphonicBlockInTheProcessor,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Values (64, 512)),
                          rateAndBlockSize);
} // namespace
