#include "playback/PlaybackCoordinator.h"

#include "support/BlockListRenderer.h"
#include "support/CoordinatorRig.h"
#include "support/InitPatternEvents.h"
#include "support/OfflineHost.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

// External notes through the coordinator, the real compiler and the engines' audio-block half, into an offline
// host at 120 BPM and 44.1 kHz: a quarter-note step lasts 22050 samples. Two overlapping blocks play the "Init"
// pattern (the twelve chromatic notes from the played root), block A on lane 1 sending on channel 1, block B on
// lane 0 sending on channel 2, so each channel of the output shows what one block played.

namespace
{
using namespace velmo::test;

constexpr std::int64_t kStep = 22050;
constexpr int kVelocity = 90;

// One played note: where it started and ended on the host's timeline, and which block the zone gave it to.
struct PlayedNote
{
    int note = -1;
    std::int64_t start = 0;
    std::int64_t stop = 0;
};

class TwoOverlappingBlocksInAHost : public ::testing::TestWithParam<std::tuple<int, int>>
{
protected:
    void SetUp() override
    {
        const auto [behaviour, blockSize] = GetParam();
        host = std::make_unique<OfflineHost> (44100.0, blockSize);
        render = std::make_unique<BlockListRenderer> (host->playHead, rig.blocks);

        a = rig.addBlock (48, 72, 1);
        b = rig.addBlock (60, 84, 0);
        rig.block (a).state.stepFx.midiOutChannel = 1;
        rig.block (b).state.stepFx.midiOutChannel = 2;
        for (auto& block : rig.blocks)
        {
            block->prepareToPlay (host->getSampleRate(), blockSize);
            block->engine->lastNoteOnPpqSource = &lastNoteOnPpq;
            for (auto& bankEngine : block->bankEngines)
                bankEngine->lastNoteOnPpqSource = &lastNoteOnPpq;
        }
        rig.zones[rig.zoneKeyOf ({a, b})] = behaviour;
    }

    // A note-on as the processor hands it over between two host blocks: its position is the next block's start.
    void noteOnAtBlockStart (int note)
    {
        lastNoteOnPpq = *host->playHead.ppqPosition;
        rig.coordinator.handleExternalNoteOn (note, kVelocity, 1);
    }

    // Plays a note from the current block start for about two and a half steps, then rests for half a step.
    PlayedNote playNote (int note)
    {
        PlayedNote played{note, host->getSamplePosition(), 0};
        noteOnAtBlockStart (note);
        host->renderUntil (played.start + kStep * 5 / 2, *render);
        played.stop = host->getSamplePosition();
        rig.coordinator.handleExternalNoteOff (note, 1);
        host->renderUntil (played.stop + kStep / 2, *render);
        return played;
    }

    int channelOf (int block) const { return block == a ? 1 : 2; }

    CoordinatorRig rig;
    std::unique_ptr<OfflineHost> host;
    std::unique_ptr<BlockListRenderer> render;
    double lastNoteOnPpq = -1.0;
    int a = -1;
    int b = -1;
};

TEST_P (TwoOverlappingBlocksInAHost, EachChosenBlockPlaysItsNotesOnTheExactSamples)
{
    const int behaviour = std::get<0> (GetParam());
    const auto first = playNote (60);
    const auto firstChosen = rig.auxiliaryNoteBlocks;
    const auto second = playNote (62);
    const std::vector<int> secondChosen (rig.auxiliaryNoteBlocks.begin() + (long) firstChosen.size(),
                                         rig.auxiliaryNoteBlocks.end());

    // Which blocks each behaviour gives the two notes to; Random is checked against its own choice below.
    std::vector<int> expectedFirst;
    std::vector<int> expectedSecond;
    switch (behaviour)
    {
    case 2: // Ignore: the lowest lane
        expectedFirst = expectedSecond = {b};
        break;
    case 3: // Round Robin: lane order, in turn
        expectedFirst = {b};
        expectedSecond = {a};
        break;
    case 6: // Random: one of the two, as flashed
        ASSERT_EQ (firstChosen.size(), 1u);
        ASSERT_EQ (secondChosen.size(), 1u);
        EXPECT_EQ (rig.flashedBlocks, (std::vector<int>{firstChosen.front(), secondChosen.front()}));
        expectedFirst = firstChosen;
        expectedSecond = secondChosen;
        break;
    default: // Combine, and the madrigal mark 1000, which combines too
        expectedFirst = expectedSecond = {b, a};
        break;
    }
    EXPECT_EQ (firstChosen, expectedFirst);
    EXPECT_EQ (secondChosen, expectedSecond);

    for (const int block : {a, b})
    {
        SCOPED_TRACE (block == a ? "block A" : "block B");
        HostEvents expected;
        for (const auto& [played, chosen] : {std::pair{first, expectedFirst}, std::pair{second, expectedSecond}})
        {
            if (std::find (chosen.begin(), chosen.end(), block) == chosen.end())
                continue;
            const auto notes =
                initPatternPlayed (played.note, kVelocity, channelOf (block), played.start, played.stop, kStep);
            expected.insert (expected.end(), notes.begin(), notes.end());
        }
        EXPECT_TRUE (sameEventsWithin (notesOnChannel (host->getEvents(), channelOf (block)), expected));
    }
    EXPECT_TRUE (soundingNotes (host->getEvents()).empty());
}

std::string behaviourAndBlockSize (const ::testing::TestParamInfo<std::tuple<int, int>>& info)
{
    static const std::map<int, std::string> names{
        {1, "Combine"}, {2, "Ignore"}, {3, "RoundRobin"}, {6, "Random"}, {1000, "MadrigalMark"}};
    return names.at (std::get<0> (info.param)) + "_Block" + std::to_string (std::get<1> (info.param));
}

INSTANTIATE_TEST_SUITE_P (ZoneBehaviours, TwoOverlappingBlocksInAHost,
                          ::testing::Combine (::testing::Values (1, 2, 3, 6, 1000), ::testing::Values (64, 512, 4096)),
                          behaviourAndBlockSize);

TEST (CoordinatorInAHost, ASecondHeldNoteRecompilesTheRunningPatternWithoutRestartingIt)
{
    CoordinatorRig rig;
    OfflineHost host (44100.0, 512);
    BlockListRenderer render (host.playHead, rig.blocks);
    const int block = rig.addBlock();
    double lastNoteOnPpq = 0.0;
    rig.block (block).prepareToPlay (44100.0, 512);
    rig.mainEngine (block).lastNoteOnPpqSource = &lastNoteOnPpq;

    rig.coordinator.handleExternalNoteOn (60, kVelocity, 1);
    host.renderUntil (kStep * 3 / 2, render);
    const auto legatoAt = host.getSamplePosition();
    lastNoteOnPpq = *host.playHead.ppqPosition;
    rig.coordinator.handleExternalNoteOn (67, kVelocity, 1); // legato: the steps move to the new root in place
    host.renderUntil (kStep * 7 / 2, render);
    const auto stop = host.getSamplePosition();
    rig.coordinator.handleExternalNoteOff (60, 1); // no longer held: ignored
    rig.coordinator.handleExternalNoteOff (67, 1);
    host.renderUntil (stop + kStep, render);

    // Steps 0 and 1 on root 60, then steps 2 and 3 of the pattern on root 67, on the same grid.
    HostEvents expected{HostEvent::noteOn (0, 60, kVelocity),         HostEvent::noteOff (kStep, 60),
                        HostEvent::noteOn (kStep, 61, kVelocity),     HostEvent::noteOff (2 * kStep, 61),
                        HostEvent::noteOn (2 * kStep, 69, kVelocity), HostEvent::noteOff (3 * kStep, 69),
                        HostEvent::noteOn (3 * kStep, 70, kVelocity), HostEvent::noteOff (stop, 70)};
    ASSERT_LT (legatoAt, 2 * kStep);
    EXPECT_TRUE (sameEventsWithin (noteEvents (host.getEvents()), expected));
}
} // namespace
