#pragma once

// Where a pattern that starts while the host plays places its first clock tick: on the next beat or bar line of
// the host's grid, or on the line just passed when the start came late by no more than half a grid or 45 ms.
struct PatternSyncGrid
{
    enum Mode
    {
        free = 0,
        beat = 1,
        bar = 2
    };

    struct Placement
    {
        double anchorPpq = -1.0;    // when the start was asked for; negative or not finite: the block start
        double blockStartPpq = 0.0; // a start never lies before the block being rendered
        int mode = beat;            // beat or bar
        int numerator = 4;          // the host's time signature
        int denominator = 4;
        double lastBarStartPpq = 0.0; // the host's last bar line; ignored when not finite or after the anchor
        double bpm = 120.0;
    };

    // Quarter notes per grid line: 1 for beat sync, the bar's length for bar sync.
    static double gridLengthPpq (int mode, int numerator, int denominator);

    // The grid line the first tick belongs to; it lies before the block start when the start came late onto a line
    // that has already passed.
    static double gridTickPpq (const Placement& placement);

    // The time of the first tick, at or after the block start.
    static double firstTickPpq (const Placement& placement);
};
