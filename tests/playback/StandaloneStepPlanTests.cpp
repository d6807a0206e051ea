/*
 * Pins down the arithmetic behind a standalone step: conversion to whole milliseconds, the order
 * and spacing of chord notes, echo distances and pitch bend values. The functions are called
 * directly with plain numbers, without an engine or a clock. Expected values sit on the edges
 * where truncating, rounding and clamping give different results.
 */
#include "playback/StandaloneStepPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace StandaloneStepPlan;

TEST (StandaloneStepPlan, MillisecondsTruncateAndShortLengthsBecomeOne)
{
    EXPECT_EQ (truncatedMs (12.5), 12);
    EXPECT_EQ (truncatedMs (266.67), 266);
    EXPECT_EQ (truncatedMs (-0.7), 0);
    EXPECT_EQ (truncatedMs (std::numeric_limits<double>::quiet_NaN()), 0);
    // Input far beyond the integer range is capped at 1000000000, and NaN above becomes 0, so the
    // result still fits a 32-bit int.
    EXPECT_EQ (truncatedMs (1.0e300), 1000000000);
    EXPECT_EQ (roundedMs (12.5), 13);
    EXPECT_EQ (roundedMs (-std::numeric_limits<double>::infinity()), 0);

    // Truncation comes first and the floor of 1 second: 1.99 becomes 1, while 0.4 becomes 0 and is
    // then raised to 1.
    for (const double shortLength : {1.99, 1.0, 0.4, 0.0, -3.0})
        EXPECT_EQ (atLeastOneMs (shortLength), 1) << shortLength;
    EXPECT_EQ (atLeastOneMs (2.0), 2);
}

std::vector<int> notesOf (const Chord& chord)
{
    std::vector<int> notes;
    for (int j = 0; j < chord.count; ++j)
        notes.push_back (chord.entrances[(size_t) j].note);
    return notes;
}

TEST (StandaloneStepPlan, AChordWithoutArpeggioEntersTogetherMainNoteFirst)
{
    const int stack[] = {67, 64};
    const auto chord = buildEntrances (60, stack, 2, 0);

    // With no arpeggio time the stack keeps its given order, 67 before 64; sorting belongs to the
    // arpeggio.
    EXPECT_EQ (notesOf (chord), (std::vector<int>{60, 67, 64}));
    for (int j = 0; j < chord.count; ++j)
    {
        EXPECT_EQ (chord.entrances[(size_t) j].offsetMs, 0);
        EXPECT_EQ (chord.entrances[(size_t) j].isMain, j == 0);
    }

    // An arpeggio time without stack notes is no arpeggio.
    const auto single = buildEntrances (60, stack, 0, 80);
    EXPECT_EQ (notesOf (single), (std::vector<int>{60}));
}

TEST (StandaloneStepPlan, AnArpeggioSortsTheChordByItsDirectionAndSpacesItInWholeMilliseconds)
{
    const int stack[] = {67, 64};

    const auto rising = buildEntrances (60, stack, 2, 50);
    EXPECT_EQ (notesOf (rising), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ (rising.entrances[1].offsetMs, 50);
    EXPECT_EQ (rising.entrances[2].offsetMs, 100);
    EXPECT_TRUE (rising.entrances[0].isMain);
    EXPECT_FALSE (rising.entrances[2].isMain);

    const int around[] = {60, 67};
    // The sign of the time gives the direction and its size the spacing: -30 sorts downwards with
    // entrances at 0, 30 and 60 ms. The main flag follows the note, which now enters second.
    const auto falling = buildEntrances (64, around, 2, -30);
    EXPECT_EQ (notesOf (falling), (std::vector<int>{67, 64, 60}));
    EXPECT_EQ (falling.entrances[2].offsetMs, 60);
    EXPECT_TRUE (falling.entrances[1].isMain);

    // A stack note equal to the main note counts as main.
    const int doubled[] = {60};
    const auto unison = buildEntrances (60, doubled, 1, 10);
    EXPECT_TRUE (unison.entrances[0].isMain);
    EXPECT_TRUE (unison.entrances[1].isMain);
}

TEST (StandaloneStepPlan, DelayEchoDistances)
{
    struct Case
    {
        int syncValue, delayMs, tempo, expectedMs;
    };
    // Sync 11 is 3 plus 8 and gives two thirds of the quarter's 600 ms. Sync 20 is held at 16:
    // 4000 ms x 2/3 = 2666.67, rounded to 2667. Zero and -1 fall back to the milliseconds.
    const Case cases[] = {
        {3, 0, 100, 600},     // a quarter note
        {11, 0, 100, 400},    // a triplet quarter
        {1, 0, 200, 1200},    // a whole note
        {7, 0, 200, 19},      // a 64th: 18.75 to the nearest ms
        {20, 0, 120, 2667},   // above 16 counts as 16: eight quarter notes as a triplet
        {0, 250, 120, 250},   // milliseconds
        {0, 9000, 120, 5000}, // at most 5 s
        {-1, -20, 120, 0},    // at least 0
    };

    for (const auto& c : cases)
        EXPECT_EQ (delayEchoDistanceMs (c.syncValue, c.delayMs, c.tempo), c.expectedMs)
            << "sync " << c.syncValue << ", " << c.delayMs << " ms at " << c.tempo;
}

TEST (StandaloneStepPlan, GlideBendsReachTheIntervalAtTheLastUpdateAndStopAtFullScale)
{
    // The first argument is the update out of 16, the second the interval in semitones; two
    // semitones make full scale. Update 4 of a 7-semitone glide is 4/16 x 7/2 x 8191 = 7167.1, and
    // update 5 would be 8959, so it stops at 8191.
    EXPECT_EQ (glideBend (1, 2), 512);
    EXPECT_EQ (glideBend (8, 2), 4096);
    EXPECT_EQ (glideBend (16, 2), 8191);
    EXPECT_EQ (glideBend (16, -2), -8191);
    EXPECT_EQ (glideBend (4, 7), 7167);
    EXPECT_EQ (glideBend (5, 7), 8191);
    EXPECT_EQ (glideBend (16, -12), -8192);
    EXPECT_EQ (glideBend (16, 0), 0);
}
} // namespace
