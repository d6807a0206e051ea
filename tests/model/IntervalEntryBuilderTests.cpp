/*
 * Checks how an interval pattern becomes a list of entries and how StepFX rows are then merged
 * into that list. Building puts the fundamental at index 0 and the active rows after it, turning
 * gate and note value codes into numbers on the way. Merging changes the entries in place, index
 * by index, so both lists must agree on what an index means. Whole entries are compared where a
 * forgotten field would matter.
 */
#include "model/IntervalEntryBuilder.h"

#include <gtest/gtest.h>

namespace
{
IntervalPatternRow row (int semitones, bool active = true)
{
    IntervalPatternRow r;
    r.semitones = semitones;
    r.active = active;
    return r;
}

TEST (IntervalEntries, FundamentalAloneGivesOneEntryAndNoIntervals)
{
    IntervalPattern pattern;
    const auto entries = buildIntervalEntries (pattern);
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_TRUE (buildLegacyIntervals (entries).empty());
    EXPECT_TRUE (buildLegacyIntervals ({}).empty());
}

TEST (IntervalEntries, InactiveFundamentalStillGivesEntryZero)
{
    // Entry 0 is kept even for a switched-off fundamental, marked inactive, so the first active
    // row is still found at index 1.
    IntervalPattern pattern;
    pattern.fundamental.active = false;
    pattern.rows = {row (7)};
    const auto entries = buildIntervalEntries (pattern);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_FALSE (entries[0].active);
    EXPECT_TRUE (entries[1].active);
}

TEST (IntervalEntries, InactiveRowsProduceNoEntryAndLegacyListSkipsTheFundamental)
{
    IntervalPattern pattern;
    pattern.fundamental.semitones = 99; // never part of the interval list
    // The inactive middle row leaves no gap: -3 is the third row but lands at index 2, right after
    // 4, with the fundamental at 0.
    pattern.rows = {row (4), row (5, false), row (-3)};
    const auto entries = buildIntervalEntries (pattern);
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[1].semitones, 4);
    EXPECT_EQ (entries[2].semitones, -3);
    EXPECT_EQ (buildLegacyIntervals (entries), (std::vector<int>{4, -3}));
}

TEST (IntervalEntries, RowValuesAreCarriedOver)
{
    IntervalPatternRow source;
    source.semitones = -19;
    source.portamento = 12;
    source.velocity = 37;
    source.stackBankA = 5;
    source.ratchetCount = 6;
    source.ratchetTiming = 3;
    IntervalPattern pattern;
    pattern.rows = {source};

    const auto entry = buildIntervalEntries (pattern)[1];
    EXPECT_EQ (entry.semitones, -19);
    EXPECT_EQ (entry.portamento, 12);
    EXPECT_EQ (entry.velocity, 37);
    EXPECT_EQ (entry.stackBankA, 5);
    EXPECT_EQ (entry.ratchetCount, 6);
    EXPECT_EQ (entry.ratchetTiming, 3);
    // The source row leaves these two alone, so the entry must show their neutral values.
    EXPECT_EQ (entry.skipRest, 0);
    EXPECT_EQ (entry.arpOverrideMs, IntervalEntry::kArpOverrideNone);
}

TEST (IntervalEntries, GateTenthsBecomeAFractionExceptTheFullGate)
{
    // A gate of 5 tenths becomes 5 / 10 = 0.5, but 10 gives -1 rather than 1.0, so code reading
    // the override must treat the negative value as a marker and not as a length.
    const struct
    {
        int tenths;
        float expected;
    } cases[] = {{10, -1.0f}, {5, 0.5f}, {1, 0.1f}, {9, 0.9f}};
    for (const auto& c : cases)
    {
        IntervalPattern pattern;
        pattern.fundamental.gateTenths = c.tenths;
        EXPECT_FLOAT_EQ (buildIntervalEntries (pattern)[0].noteLengthOverride, c.expected) << c.tenths;
    }
}

TEST (IntervalEntries, NoteValueCodeBecomesALengthInBeatsWithTheQuarterNeutral)
{
    // Codes 1 to 7 halve the length each time, starting from 4 beats: code 4 gives 4 / 2 / 2 / 2 =
    // 0.5. Codes outside that range give 0.
    const struct
    {
        int code;
        float beats;
    } cases[] = {
        {1, 4.0f},   {2, 2.0f},    {3, 1.0f}, {4, 0.5f}, {5, 0.25f},
        {6, 0.125f}, {7, 0.0625f}, {0, 0.0f}, {8, 0.0f}, {-2, 0.0f},
    };
    for (const auto& c : cases)
    {
        IntervalPattern pattern;
        pattern.fundamental.durationValue = c.code;
        EXPECT_FLOAT_EQ (buildIntervalEntries (pattern)[0].noteDurationOverride, c.beats) << c.code;
    }
    // An untouched pattern gives 1 beat, the same as code 3 in the table.
    EXPECT_FLOAT_EQ (buildIntervalEntries (IntervalPattern{})[0].noteDurationOverride, 1.0f);
}

// A StepFX row whose every field differs from the defaults.
IntervalEntry fullyAuthoredStepFxRow()
{
    // The merge test can notice a forgotten field only if its value here differs from the default,
    // so a field added to IntervalEntry needs a line here too. The fields the merge must leave
    // alone are set as well, so copying them by mistake shows up.
    IntervalEntry e;
    e.semitones = 11;
    e.active = false;
    e.skipRest = 2;
    e.portamento = 40;
    e.arpOverrideMs = -250;
    e.stepDirection = -3;
    e.stepRest = 1;
    e.velocity = 17;
    e.noteLengthOverride = 0.3f;
    e.noteDurationOverride = 2.0f;
    e.stackBankA = 2;
    e.stackBankB = 3;
    e.stackBanks = {2, 3, 4, 5};
    e.stackBankModes = {1, 2, 1, 2};
    e.probStackBanks = {0.1f, 0.2f, 0.3f, 0.4f};
    e.stackBankCount = 4;
    e.stackNoteGateOverride = 2;
    e.stackRelation = 1;
    e.ratchetCount = 4;
    e.ratchetTiming = 5;
    e.ratchetDelayMs = 300;
    e.ratchetDelaySyncValue = 7;
    e.ratchetCountMode = 2;
    e.ratchetTimingMode = 1;
    e.alternateIndex = 3;
    e.alternateIndexMode = 2;
    e.alternatePlaybackMode = 1;
    e.alternateActiveMask = 7;
    e.velocityMode = 1;
    e.gateMode = 2;
    e.velocityInterp = 3;
    e.gateInterp = 2;
    e.durationMode = 1;
    e.restMode = 2;
    e.stackBankMode = 1;
    e.stackBankBMode = 2;
    e.clockBankOverride = 1;
    e.clockBankB = 2;
    e.clockBanks = {1, 2, 3, 0};
    e.clockBankModes = {2, 1, 2, 1};
    e.probClockBanks = {0.5f, 0.6f, 0.7f, 0.8f};
    e.clockBankCount = 3;
    e.clockBankMode = 2;
    e.clockBankBMode = 1;
    e.clockRelation = 1;
    e.probVelocity = 0.11f;
    e.probGate = 0.12f;
    e.probRest = 0.13f;
    e.probStackA = 0.14f;
    e.probStackB = 0.15f;
    e.probClockBank = 0.16f;
    e.probClockBankB = 0.17f;
    e.probRatchet = 0.18f;
    e.midiCcLaneCount = 3;
    e.midiOutChannel = 9;
    // Index 4 lies beyond the lane count of 3 set above, so a merge that copied just the counted
    // lanes would lose this value.
    e.ccLanes[4].ccNumber = 74;
    e.ccA.ccValue = 5;
    e.ccB.ccSlew = 3;
    e.ccC.ccShape = 2;
    e.ccD.ccProb = 0.25f;
    e.altSnapsInited = true;
    e.altSnapshots[2].velocity = 12;
    return e;
}

TEST (IntervalEntryMerge, ModeZeroCopiesStepFxFieldsAndKeepsTheIntervalPart)
{
    IntervalPattern pattern;
    pattern.fundamental.semitones = 0;
    pattern.rows = {row (5)};
    auto entries = buildIntervalEntries (pattern);
    // Copied before the merge, which overwrites the entries in place.
    const auto original = entries[1];

    const auto source = fullyAuthoredStepFxRow();
    // The default entry at index 0 only fills the fundamental's place, so that the authored row
    // meets entries[1].
    mergeIntervalAndStepFxEntries (entries, {IntervalEntry{}, source}, 0);

    // Expected: the source's StepFX values with the untouched fields taken from the original entry.
    auto expected = source;
    expected.semitones = original.semitones;
    expected.active = original.active;
    expected.skipRest = original.skipRest;
    expected.portamento = original.portamento;
    expected.arpOverrideMs = original.arpOverrideMs;
    expected.stepDirection = original.stepDirection;
    expected.stepRest = original.stepRest;
    expected.ratchetMode = 2; // the larger of the two column modes
    EXPECT_TRUE (entries[1] == expected);
}

TEST (IntervalEntryMerge, OnlyModeZeroMergesAndOnlyOverTheShorterList)
{
    // Three StepFX rows against five entries: indices 0 to 2 take the velocity of 17, and 3 and 4
    // must stay at their defaults.
    std::vector<IntervalEntry> stepFx (3, fullyAuthoredStepFxRow());
    for (int mode : {1, 2, -1})
    {
        std::vector<IntervalEntry> entries (5);
        mergeIntervalAndStepFxEntries (entries, stepFx, mode);
        EXPECT_TRUE (entries == std::vector<IntervalEntry> (5)) << mode;
    }

    std::vector<IntervalEntry> entries (5);
    mergeIntervalAndStepFxEntries (entries, stepFx, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (entries[(std::size_t) i].velocity, 17) << i;
    EXPECT_TRUE (entries[3] == IntervalEntry{});
    EXPECT_TRUE (entries[4] == IntervalEntry{});
}

TEST (IntervalEntryMerge, OlderCombinedRatchetModeStandsForBothColumns)
{
    const struct
    {
        // The combined value counts as input only while both columns are 0, and comes out as the
        // larger column. Count 1, timing 0 and combined 2 therefore give 1, 0 and 1: the incoming
        // 2 is dropped.
        int count, timing, combined, expectCount, expectTiming, expectCombined;
    } cases[] = {
        {0, 0, 1, 1, 1, 1},                      // only the older mode: both columns take it
        {0, 0, 5, 2, 2, 2},                      // clamped to 0..2
        {0, 0, -4, 0, 0, 0}, {0, 2, 1, 0, 2, 2}, // columns win once either is set
        {1, 0, 2, 1, 0, 1},
    };
    for (const auto& c : cases)
    {
        IntervalEntry source;
        source.ratchetCountMode = c.count;
        source.ratchetTimingMode = c.timing;
        source.ratchetMode = c.combined;
        std::vector<IntervalEntry> entries (1);
        mergeIntervalAndStepFxEntries (entries, {source}, 0);
        EXPECT_EQ (entries[0].ratchetCountMode, c.expectCount) << c.count << c.timing << c.combined;
        EXPECT_EQ (entries[0].ratchetTimingMode, c.expectTiming) << c.count << c.timing << c.combined;
        EXPECT_EQ (entries[0].ratchetMode, c.expectCombined) << c.count << c.timing << c.combined;
    }
}
} // namespace
