#include "processor/PluginProcessor.h"

#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// Pattern Sync Beat and Bar through the whole processor, as a musician meets them in a host playing at 120 BPM and
// 44.1 kHz: a key played a little after a grid line counts as played on it. The first step comes at the first block
// start after the key has been handled; every later step falls exactly on the host's grid, whatever the block size.

namespace
{
using namespace velmo::test;

constexpr int kVelocity = 90;
constexpr std::int64_t kBeat = 22050;

struct SyncedHost
{
    SyncedHost (int blockSize, int syncMode) : rig (44100.0, blockSize)
    {
        auto& block = rig.block (0);
        block.state.sequenceSettings.clockSyncMode = syncMode;
        block.resetStepFxBankSequenceLayersFromSequenceSettings();
    }

    // Renders one block after `prepare` has set the play head for it.
    void renderBlock()
    {
        if (prepareBlock)
            prepareBlock (rig.host.playHead);
        rig.renderBlock();
    }

    void renderUntil (std::int64_t sample)
    {
        while (rig.host.getSamplePosition() < sample)
            renderBlock();
    }

    // Plays the key at a sample, in the block that holds it; the message thread routes it after that block. Returns
    // the first sample of the block after it, where the pattern can start.
    std::int64_t playKeyAt (std::int64_t sample, int note = 60)
    {
        const int blockSize = rig.host.getBlockSize();
        renderUntil (sample - sample % blockSize);
        rig.send (juce::MidiMessage::noteOn (1, note, (juce::uint8) kVelocity), (int) (sample % blockSize));
        renderBlock();
        rig.runAsyncWork();
        return rig.host.getSamplePosition();
    }

    void releaseKey (int note = 60)
    {
        rig.send (juce::MidiMessage::noteOff (1, note), 0);
        renderBlock();
        rig.runAsyncWork();
        renderUntil (rig.host.getSamplePosition() + kBeat);
    }

    HostEvents noteOns() const { return eventsOfKind (rig.events(), {HostEvent::Kind::noteOn}); }

    ProcessorHost rig;
    std::function<void (FakePlayHead&)> prepareBlock;
};

// The Init pattern plays one chromatic step per quarter note from the key: the first at `first`, the following ones
// on the grid from `nextLine`, a quarter note apart. A line on a whole sample is met exactly; one that falls between
// two samples (half a sample, in 3/4 from a quarter past) on either of them.
void expectStepsOnTheGrid (const HostEvents& noteOns, std::int64_t first, double nextLinePpq, int steps)
{
    ASSERT_GE ((int) noteOns.size(), steps);
    EXPECT_EQ (noteOns[0], HostEvent::noteOn (first, 60, kVelocity, 1)) << "the first step at the block start";
    for (int k = 1; k < steps; ++k)
    {
        const double line = (nextLinePpq + k - 1) * kBeat;
        auto played = noteOns[(size_t) k];
        EXPECT_LE (std::abs ((double) played.sample - line), 0.5) << "step " << k + 1 << " at " << played.sample;
        played.sample = 0;
        EXPECT_EQ (played, HostEvent::noteOn (0, 60 + k, kVelocity, 1)) << "step " << k + 1;
    }
}

TEST (PatternSyncInAHost, BeatSyncKeepsEveryStepAfterALateKeyOnTheBeat)
{
    struct Late
    {
        std::int64_t samples;
        bool countsAsOnTheBeat;
    };
    // 1984 samples is 45 ms, the tolerance at 120 BPM; 6615 samples (0.3 of a beat) is too late.
    for (const int blockSize : {64, 512, 1024, 4096})
        for (const auto late : {Late{0, true}, Late{100, true}, Late{1000, true}, Late{1984, true}, Late{6615, false}})
        {
            SCOPED_TRACE (::testing::Message()
                          << "blocks of " << blockSize << ", key " << late.samples << " samples after beat 2");
            SyncedHost synced (blockSize, 1);
            const auto handled = synced.playKeyAt (kBeat + late.samples);
            synced.renderUntil (7 * kBeat + 100);
            synced.releaseKey();

            if (late.countsAsOnTheBeat)
                expectStepsOnTheGrid (synced.noteOns(), handled, 2.0, 6);
            else
                expectStepsOnTheGrid (synced.noteOns(), 2 * kBeat, 3.0, 5);
            EXPECT_TRUE (soundingNotes (synced.rig.events()).empty()) << "no note hangs";
        }
}

TEST (PatternSyncInAHost, BarSyncCountsTheStepsAfterALateKeyFromTheHostsBarLine)
{
    struct Meter
    {
        const char* name;
        int numerator;
        int denominator;
        double firstBarPpq; // where the host's bars begin
        double barLinePpq;  // the bar line the key comes after
    };
    const Meter meters[] = {
        {"4/4", 4, 4, 0.0, 4.0},
        {"3/4 with bars from quarter note 0.25", 3, 4, 0.25, 3.25},
        {"7/8", 7, 8, 0.0, 3.5},
    };
    for (const int blockSize : {64, 512, 4096})
        for (const auto& meter : meters)
        {
            SCOPED_TRACE (::testing::Message() << meter.name << ", blocks of " << blockSize);
            SyncedHost synced (blockSize, 2);
            const double barLength = 4.0 * meter.numerator / meter.denominator;
            synced.rig.host.playHead.timeSignature =
                juce::AudioPlayHead::TimeSignature{meter.numerator, meter.denominator};
            synced.prepareBlock = [&meter, barLength] (FakePlayHead& head)
            {
                const double bars = std::floor ((*head.ppqPosition - meter.firstBarPpq) / barLength + 1.0e-9);
                head.ppqPositionOfLastBarStart = meter.firstBarPpq + std::max (bars, 0.0) * barLength;
            };

            const auto barLine = (std::int64_t) std::llround (meter.barLinePpq * kBeat);
            const auto handled = synced.playKeyAt (barLine + 1000);
            synced.renderUntil (barLine + 5 * kBeat + 100);
            synced.releaseKey();

            expectStepsOnTheGrid (synced.noteOns(), handled, meter.barLinePpq + 1.0, 5);
            EXPECT_TRUE (soundingNotes (synced.rig.events()).empty()) << "no note hangs";
        }
}

// Thirty-second notes at 240 BPM (1378 samples) with 4096-sample blocks: the key, 1500 samples after the beat,
// is handled when even the second step's place on the grid has passed. One step plays at the block start; the grid
// then picks up a whole step later at the earliest, without catching up on the steps missed.
TEST (PatternSyncInAHost, StepsShorterThanTheLatenessPlayOneNoteAtTheBlockStartThenTheGrid)
{
    SyncedHost synced (4096, 1);
    synced.rig.host.playHead.bpm = 240.0;
    auto& block = synced.rig.block (0);
    block.state.sequenceSettings.clockBanks[0].clockResolutionValue = 6; // a thirty-second note
    block.resetStepFxBankSequenceLayersFromSequenceSettings();

    constexpr std::int64_t beatLine = 22050; // quarter note 2 at 240 BPM
    constexpr double step = 11025.0 / 8.0;
    const auto handled = synced.playKeyAt (beatLine + 1500);
    synced.renderUntil (handled + 20 * 4096);
    synced.releaseKey();

    const auto noteOns = synced.noteOns();
    ASSERT_GE (noteOns.size(), 20u);
    EXPECT_EQ (noteOns[0].sample, handled) << "exactly one note at the block start";
    for (size_t k = 1; k < 20; ++k)
    {
        const double stepsFromTheLine = (noteOns[k].sample - beatLine) / step;
        EXPECT_NEAR (stepsFromTheLine, std::round (stepsFromTheLine), 1.0 / step) << "note " << k << " on the grid";
        EXPECT_GE (noteOns[k].sample - noteOns[k - 1].sample, (std::int64_t) step) << "note " << k;
        EXPECT_EQ (noteOns[k].data1, 60 + (int) k % 12) << "no step skipped after the first";
    }
    EXPECT_TRUE (soundingNotes (synced.rig.events()).empty()) << "no note hangs";
}
} // namespace
