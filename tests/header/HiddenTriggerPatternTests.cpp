/*
 * Checks which patterns matchesHiddenTriggerPattern accepts, starting from a default pattern whose
 * rows carry the intervals of kHiddenTriggerIntervals. The matching pattern is built anew for each
 * case, altered in one respect and must then be refused.
 */
#include "header/HiddenTriggerPattern.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Only the rows are set here; all other values keep their defaults, which the match requires of
// those it looks at.
PatternState triggerPattern()
{
    PatternState pattern;
    // Drops whatever rows a default pattern brings, so that the rows are exactly those of the
    // code.
    pattern.intervalPattern.rows.clear();
    for (int semitones : kHiddenTriggerIntervals)
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        pattern.intervalPattern.rows.push_back (row);
    }
    return pattern;
}
} // namespace

TEST (HiddenTriggerPattern, TheCodeLiesWithinWhatAnIntervalRowTakes)
{
    for (int semitones : kHiddenTriggerIntervals)
    {
        EXPECT_GE (semitones, -36);
        EXPECT_LE (semitones, 36);
    }
}

// Only the exact code with every other value at its default opens it; the model decides, whatever else the block
// holds (its name, range or StepFX data).
TEST (HiddenTriggerPattern, MatchesTheCodeAndNothingNearIt)
{
    // The indices rely on a code of 27 rows: 0 is the first, 13 the middle and 26 the last. The
    // swap keeps the same set of intervals, so it shows that their order counts; it needs the
    // first two to differ.
    const std::pair<const char*, std::function<void (PatternState&)>> cases[] = {
        {"a 28th row", [] (PatternState& p) { p.intervalPattern.rows.push_back ({}); }},
        {"one row inactive", [] (PatternState& p) { p.intervalPattern.rows[13].active = false; }},
        {"Fundamental velocity 99", [] (PatternState& p) { p.intervalPattern.fundamental.velocity = 99; }},
        {"Fundamental interval", [] (PatternState& p) { p.intervalPattern.fundamental.semitones = 7; }},
        {"a void pattern", [] (PatternState& p) { p.patternType = 1; }},
        {"MIDI velocity off", [] (PatternState& p) { p.intervalPattern.midiVelocityEnabled = false; }},
        {"last row missing", [] (PatternState& p) { p.intervalPattern.rows.pop_back(); }},
        {"one interval off by one", [] (PatternState& p) { p.intervalPattern.rows[26].semitones += 1; }},
        {"a row's gate", [] (PatternState& p) { p.intervalPattern.rows[0].gateTenths = 9; }},
        {"a row's ratchets", [] (PatternState& p) { p.intervalPattern.rows[5].ratchetCount = 2; }},
        {"a row's stack", [] (PatternState& p) { p.intervalPattern.rows[9].stackBankA = 0; }},
        {"two rows swapped", [] (PatternState& p)
         { std::swap (p.intervalPattern.rows[0].semitones, p.intervalPattern.rows[1].semitones); }},
    };

    auto pattern = triggerPattern();
    pattern.blockName = "Anything";
    pattern.noteMin = 40;
    EXPECT_TRUE (matchesHiddenTriggerPattern (pattern));

    for (auto& [what, change] : cases)
    {
        SCOPED_TRACE (what);
        // A fresh pattern each time, so that no earlier change can be the reason for a refusal.
        auto changed = triggerPattern();
        change (changed);
        EXPECT_FALSE (matchesHiddenTriggerPattern (changed));
    }
    EXPECT_FALSE (matchesHiddenTriggerPattern (PatternState{})) << "the Init pattern";
}
