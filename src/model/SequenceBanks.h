#pragma once

#include <array>
#include <vector>

// The bank records held inside SequenceSettings. Field names are the pattern file's keys.

// One Direction Bank: how the steps are traversed.
struct DirectionBank
{
    static constexpr int kMaxSteps = 8;

    int directionState = 0; // Direction Read: 0 Forward, 1 Backward, 2 Pendulum, 3 Random
    int stepKnobCount = 1;  // Direction Steps in use, 0 to 8; 0 hands direction to the per-step values
    std::array<int, kMaxSteps> stepValues{1, 1, 1, 1, 1, 1, 1, 1}; // -12 to 12
    int rangeOctaves = 4;
    int rangeSemitones = 0;
    int loopState = 0; // Method: 0 Once, 1 Finish, 2 Fill
    // The sequence page's Skip / Rest choice; not stored in files and not read by step building.
    bool directionStepRest = false;

    bool operator== (const DirectionBank&) const = default;
};

// One Clock Bank: how long the steps are.
struct ClockBank
{
    static constexpr int kMaxClockReads = 32;

    int clockModeState = 0;       // as stored: 0 Step, 1 LPB, 2 Fit
    int clockResolutionValue = 3; // Step mode division 1 to 10
    int clockRhythmMode = 0;      // 0 straight, 1 triplet, 2 swing
    int clockSwingPercent = 55;   // 10 to 90
    int clockFitValue = 3;        // 0 "8 Bars" to 4 "1/2 Bar"
    int clockLinesPerBeat = 4;
    int clockLpbBeatUnit = 3; // 1 to 3
    int clockReadValue = 1;   // Clock Read positions in use, 0 to 32; 0 is per-step Duration mode
    std::array<bool, kMaxClockReads> clockCircles = allCirclesOn();
    int clockTotalSteps = 1;
    bool durationLocked = false;

    bool operator== (const ClockBank&) const = default;

private:
    static constexpr std::array<bool, kMaxClockReads> allCirclesOn()
    {
        std::array<bool, kMaxClockReads> circles{};
        circles.fill (true);
        return circles;
    }
};

// One Stack Note: semitones from the step's note, or positions in the pattern's own note list.
struct StackEntry
{
    int offset = 0;
    bool isSemitone = false;

    bool operator== (const StackEntry&) const = default;
};

// One of the twelve Stack Banks: the chord that stands on a step.
struct StackBank
{
    int knobCount = 0;
    std::vector<StackEntry> entries;
    int arpMs = 0;            // signed arpeggio time
    int gateCount = -1;       // notes that sound; -1 all, 0 disables the stack
    int ratchetModeStack = 0; // 0 Off, 1 Include, 2 Entrances
    int method = 0;           // 0 Stay, 1 Reach
    bool reachIgnoresMethod = false;

    bool operator== (const StackBank&) const = default;
};
