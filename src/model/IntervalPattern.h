#pragma once

#include <vector>

// One row of the Intervals page. Field names are the pattern file's keys.
struct IntervalPatternRow
{
    bool active = true;
    int semitones = 0; // interval 1 to 12 plus 12 per ottava, negative downwards; unison is 0
    int portamento = 0;
    int velocity = 100;    // 0 to 127
    int gateTenths = 10;   // 1 to 10; 10 is no gate override
    int durationValue = 3; // note value code 1 whole to 7 sixty-fourth
    int stackBankA = -1;   // 0 to 8, -1 off
    int ratchetCount = 1;  // 1 to 8
    int ratchetTiming = 1; // 1 to 4

    bool operator== (const IntervalPatternRow&) const = default;
};

// The Fundamental row and the interval rows as the Intervals page edits them.
struct IntervalPattern
{
    static constexpr int kMaxRows = 32;

    bool midiVelocityEnabled = true;
    IntervalPatternRow fundamental{};
    std::vector<IntervalPatternRow> rows;

    bool operator== (const IntervalPattern&) const = default;
};
