/*
 * Feeds HostBlockPosition::read a fake play head and checks the plain values that come out. Each
 * test changes a few fields of a playing host, so the result shows how a missing or unusable field
 * is replaced: by a stopped host, a tempo of 0, a NaN bar start or a 4/4 signature.
 */
#include "playback/HostBlockPosition.h"
#include "support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using velmo::test::FakePlayHead;

// 6/8 differs from the 4/4 fallback, so a signature that was ignored would be noticed.
TEST (HostBlockPosition, AFullReportIsTakenAsItIs)
{
    FakePlayHead playHead;
    playHead.bpm = 97.5;
    playHead.ppqPosition = 33.25;
    playHead.ppqPositionOfLastBarStart = 30.0;
    playHead.timeSignature = juce::AudioPlayHead::TimeSignature{6, 8};

    const auto host = HostBlockPosition::read (&playHead);
    EXPECT_TRUE (host.playing);
    EXPECT_DOUBLE_EQ (host.bpm, 97.5);
    EXPECT_DOUBLE_EQ (host.ppqPosition, 33.25);
    EXPECT_DOUBLE_EQ (host.lastBarStartPpq, 30.0);
    EXPECT_EQ (host.numerator, 6);
    EXPECT_EQ (host.denominator, 8);
}

TEST (HostBlockPosition, NoPlayHeadOrNoAnswerIsAStoppedHost)
{
    EXPECT_FALSE (HostBlockPosition::read (nullptr).playing);

    FakePlayHead silent;
    silent.answers = false;
    const auto host = HostBlockPosition::read (&silent);
    EXPECT_FALSE (host.playing);
    EXPECT_DOUBLE_EQ (host.bpm, 0.0);
}

TEST (HostBlockPosition, MissingFieldsCountAsUnknown)
{
    FakePlayHead noPosition;
    // An empty position and a NaN one have the same effect: the host counts as stopped although it
    // reports playing.
    noPosition.ppqPosition = {};
    EXPECT_FALSE (HostBlockPosition::read (&noPosition).playing) << "playing without a position is not usable";

    FakePlayHead nanPosition;
    nanPosition.ppqPosition = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE (HostBlockPosition::read (&nanPosition).playing);

    FakePlayHead noTempo;
    noTempo.bpm = {};
    const auto withoutTempo = HostBlockPosition::read (&noTempo);
    EXPECT_TRUE (withoutTempo.playing);
    EXPECT_DOUBLE_EQ (withoutTempo.bpm, 0.0) << "the engine's tempo applies";

    FakePlayHead noBar;
    noBar.ppqPositionOfLastBarStart = {};
    noBar.timeSignature = {};
    const auto withoutBar = HostBlockPosition::read (&noBar);
    // NaN marks the unknown bar start because 0.0 is a real position. It needs isnan, as NaN never
    // equals itself.
    EXPECT_TRUE (std::isnan (withoutBar.lastBarStartPpq));
    EXPECT_EQ (withoutBar.numerator, 4);
    EXPECT_EQ (withoutBar.denominator, 4);
}

TEST (HostBlockPosition, AnUnusableTempoIsUnknownAndAWildOneIsCapped)
{
    FakePlayHead playHead;
    // These give the same 0 as a missing tempo, whereas a finite but huge one is kept and limited
    // to 1000.
    for (const double bpm : {0.0, -120.0, std::numeric_limits<double>::infinity()})
    {
        playHead.bpm = bpm;
        EXPECT_DOUBLE_EQ (HostBlockPosition::read (&playHead).bpm, 0.0) << bpm;
    }

    playHead.bpm = 1.0e9;
    EXPECT_DOUBLE_EQ (HostBlockPosition::read (&playHead).bpm, 1000.0);
}

TEST (HostBlockPosition, AStoppedHostKeepsItsSignatureButIsNotPlaying)
{
    FakePlayHead playHead;
    playHead.isPlaying = false;
    playHead.timeSignature = juce::AudioPlayHead::TimeSignature{3, 4};
    const auto host = HostBlockPosition::read (&playHead);
    EXPECT_FALSE (host.playing);
    EXPECT_EQ (host.numerator, 3);
}
} // namespace
