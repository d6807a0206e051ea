/*
 * Checks the timing read from a host's play head for a block against worked values. A table of
 * play head reports fills a fake that is read with a preset tempo of 60; the second test leaves
 * out the play head, so the passed tempo and sample rate alone decide the rate.
 */
#include "processor/HostBlockTiming.h"

#include "support/FakePlayHead.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::FakePlayHead;

TEST (HostBlockTiming, TempoAndNotePositionsFollowWhatThePlayHeadReports)
{
    struct Case
    {
        const char* what;
        bool hasPlayHead;
        bool answers;
        double bpm; // 0 leaves the tempo out
        bool playing;
        double expectedTempo;
        // At 90 bpm, 0.01 s is 0.015 quarter notes, hence 4.015; at the preset's 60 it is 0.01,
        // hence 4.01.
        double expectedPpqAtSample441; // -1 unknown
    };
    // Preset tempo 60; sample 441 at 44.1 kHz is 0.01 s into the block, which starts at quarter note 4.
    const Case cases[] = {
        {"no play head", false, true, 90.0, true, 60.0, -1.0},
        {"a play head that does not answer", true, false, 90.0, true, 60.0, -1.0},
        {"host tempo while playing", true, true, 90.0, true, 90.0, 4.015},
        {"host tempo while stopped", true, true, 90.0, false, 90.0, -1.0},
        {"tempo 0 while playing", true, true, 0.0, true, 60.0, 4.01},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakePlayHead playHead;
        playHead.answers = c.answers;
        playHead.bpm = c.bpm;
        playHead.isPlaying = c.playing;
        playHead.ppqPosition = 4.0;

        const auto timing = HostBlockTiming::read (c.hasPlayHead ? &playHead : nullptr, 60.0, 44100.0);
        EXPECT_DOUBLE_EQ (timing.tempo, c.expectedTempo);
        // The rate is expected even where the position is unknown, as with a stopped host.
        EXPECT_DOUBLE_EQ (timing.ppqPerSample, c.expectedTempo / 60.0 / 44100.0);
        EXPECT_NEAR (timing.ppqAtSample (441), c.expectedPpqAtSample441, 1.0e-12);
    }
}

TEST (HostBlockTiming, NoQuarterNotesPassWithoutASampleRateOrATempo)
{
    EXPECT_EQ (HostBlockTiming::read (nullptr, 120.0, 0.0).ppqPerSample, 0.0);
    EXPECT_EQ (HostBlockTiming::read (nullptr, 0.0, 44100.0).ppqPerSample, 0.0);
    // NaN fails every ordered comparison, so a check for tempo <= 0 alone would let it through.
    EXPECT_EQ (HostBlockTiming::read (nullptr, std::nan (""), 44100.0).ppqPerSample, 0.0);
}
} // namespace
