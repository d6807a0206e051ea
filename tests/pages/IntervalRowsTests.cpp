/*
 * Checks the conversions between the stored pattern, in signed semitones, and the page's rows,
 * which hold an interval id, a direction and an ottava count. Most cases go through
 * loadRowsFromPattern and back through patternFromRows, since limits show in what is written out.
 * Page rows count from 1 while pattern rows count from 0, so rows[1] on the page becomes rows[0]
 * in the pattern. The remaining tests cover labels and the limits on adding, removing and swapping
 * rows.
 */
#include "pages/IntervalRows.h"

#include <gtest/gtest.h>

namespace
{
// Given as UTF-8 bytes through CharPointer_UTF8, because juce::String's plain char constructor
// expects ASCII.
const juce::String up = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x91"));
const juce::String down = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x93"));

// Sets only the three fields that decide the semitones; the others keep the defaults of
// IntervalRowState.
IntervalRowState rowOf (int id, bool isUp, int ottava)
{
    IntervalRowState row;
    row.intervalId = id;
    row.up = isUp;
    row.ottava = ottava;
    return row;
}

IntervalPattern patternWithSemitones (std::initializer_list<int> semitones)
{
    IntervalPattern pattern;
    for (int s : semitones)
    {
        IntervalPatternRow row;
        row.semitones = s;
        pattern.rows.push_back (row);
    }
    return pattern;
}
} // namespace

TEST (IntervalRows, ARowWritesItsIntervalPlusItsOttavasInItsDirection)
{
    struct Case
    {
        int id;
        bool up;
        int ottava;
        int semitones;
    };
    // The result is id + 12 * ottava, negated when the row points down: id 7 down with two ottavas
    // gives -(7 + 24) = -31.
    const Case cases[] = {
        {13, false, 2, 0}, // unison ignores direction and ottava
        {1, true, 0, 1},   {7, false, 2, -31},
        {12, true, 1, 24}, {0, true, 0, 1}, // a box without selection counts as a minor second
    };
    for (const auto& c : cases)
        EXPECT_EQ (semitonesOfRow (rowOf (c.id, c.up, c.ottava)), c.semitones) << c.id << " " << c.ottava;
}

TEST (IntervalRows, StoredSemitonesShowAsTheNearestRowAndWriteBackAsThatRow)
{
    struct Case
    {
        int stored;
        int id;
        bool up;
        int ottava;
        int writtenBack;
    };
    // Whole octaves use id 12, not unison plus an ottava, so -24 is 12 + 12 downwards. Two ottavas
    // above id 12 make 36 the furthest reach, so 40 comes back as 36. The last case is the
    // smallest int, spelled as a subtraction because its digits alone do not fit an int; its
    // magnitude does not fit either, so it must not simply be negated.
    const Case cases[] = {
        {0, 13, true, 0, 0},
        {12, 12, true, 0, 12},
        {-24, 12, false, 1, -24},
        {40, 12, true, 2, 36},
        {-13, 1, false, 1, -13},
        {25, 1, true, 2, 25},
        {-2147483647 - 1, 12, false, 2, -36},
    };
    for (const auto& c : cases)
    {
        IntervalRowState row;
        setRowFromSemitones (row, c.stored);
        EXPECT_EQ (row.intervalId, c.id) << c.stored;
        EXPECT_EQ (row.up, c.up) << c.stored;
        EXPECT_EQ (row.ottava, c.ottava) << c.stored;
        EXPECT_EQ (semitonesOfRow (row), c.writtenBack) << c.stored;
    }
    IntervalRowState unison;
    setRowFromSemitones (unison, 0);
    EXPECT_EQ (rowLabel (unison), "Uni");
}

TEST (IntervalRows, LoadingClampsStepValuesToWhatThePageKeeps)
{
    IntervalPattern pattern = patternWithSemitones ({3, 4});
    auto& odd = pattern.rows[0];
    odd.velocity = 200;
    odd.gateTenths = 0;
    odd.durationValue = 9;
    odd.ratchetCount = 0;
    odd.ratchetTiming = 5;
    // Unlike the other fields, an out-of-range stackBankA is not moved to the nearest limit: both
    // 9 and -4 come back as -1.
    odd.stackBankA = 9;
    pattern.rows[1].stackBankA = -4;
    pattern.fundamental.velocity = -5;

    IntervalRows rows;
    loadRowsFromPattern (rows, pattern);
    // Reading the result through patternFromRows checks loading and writing together.
    const auto written = patternFromRows (rows);

    EXPECT_EQ (written.rows[0].velocity, 127);
    EXPECT_EQ (written.rows[0].gateTenths, 1);
    EXPECT_EQ (written.rows[0].durationValue, 7);
    EXPECT_EQ (written.rows[0].ratchetCount, 1);
    EXPECT_EQ (written.rows[0].ratchetTiming, 4);
    EXPECT_EQ (written.rows[0].stackBankA, -1);
    EXPECT_EQ (written.rows[1].stackBankA, -1);
    EXPECT_EQ (written.fundamental.velocity, 0);
    EXPECT_EQ (written.fundamental.semitones, 0);
    EXPECT_TRUE (written.fundamental.active);
}

TEST (IntervalRows, LabelsNameEachRowWithItsDirectionAndOttava)
{
    IntervalRows rows;
    rows.intervalCount = 4;
    rows.rows[1] = rowOf (13, false, 2);
    rows.rows[2] = rowOf (7, false, 2);
    rows.rows[3] = rowOf (3, false, 1);
    rows.rows[4] = rowOf (4, true, 0);
    rows.rows[4].active = false; // muted rows keep their label
    // Entry 0 is the fundamental's "F", so four rows give five labels. A unison drops its
    // direction and ottava, and a row without ottava gets no suffix.
    EXPECT_EQ (rowLabels (rows),
               (std::vector<juce::String>{"F", "Uni", "P5 " + down + " 15ma", "m3 " + down + " 8va", "M3 " + up}));
}

TEST (IntervalRows, APatternLoadsAtMost32RowsAndAtLeastOneFreshRow)
{
    IntervalPattern many;
    many.rows.resize (40);
    IntervalRows rows;
    loadRowsFromPattern (rows, many);
    EXPECT_EQ (rows.intervalCount, 32);
    EXPECT_EQ (patternFromRows (rows).rows.size(), 32u);

    // The previous block's row 1 was a muted P5 down with odd step values: none of it reaches the empty pattern.
    IntervalRows shown;
    // Loads over rows already in use, as happens when the page moves to another block, so
    // leftovers in row 1 would show.
    loadRowsFromPattern (shown, patternWithSemitones ({-7}));
    shown.rows[1].active = false;
    shown.rows[1].velocity = 30;
    shown.rows[1].stackBankA = 4;
    loadRowsFromPattern (shown, IntervalPattern{});
    EXPECT_EQ (shown.intervalCount, 1);
    EXPECT_EQ (shown.rows[1], defaultIntervalRow());

    const auto written = patternFromRows (shown);
    ASSERT_EQ (written.rows.size(), 1u);
    // The fresh row is active and one semitone up.
    EXPECT_EQ (written.rows[0], (IntervalPatternRow{true, 1, 0, 100, 10, 3, -1, 1, 1}));
}

TEST (IntervalRows, AddRemoveAndSwapKeepTheirBounds)
{
    IntervalRows rows;
    EXPECT_FALSE (removeIntervalRow (rows));
    EXPECT_EQ (rows.intervalCount, 1);

    ASSERT_TRUE (addIntervalRow (rows));
    rows.rows[2] = rowOf (5, false, 1);
    rows.rows[2].velocity = 20;
    ASSERT_TRUE (removeIntervalRow (rows));
    // Removing only lowers intervalCount; the slot is reset when addIntervalRow takes it into use
    // again.
    EXPECT_EQ (rows.rows[2].intervalId, 5) << "a dropped row keeps its values";
    ASSERT_TRUE (addIntervalRow (rows));
    EXPECT_EQ (rows.rows[2], defaultIntervalRow()) << "adding it again resets them";

    // Ends when addIntervalRow refuses, which the next check puts at 32 rows.
    while (addIntervalRow (rows))
        ;
    EXPECT_EQ (rows.intervalCount, 32);
    const auto full = rows;
    EXPECT_FALSE (addIntervalRow (rows));
    // A refused add must leave the whole state as it was, not just the count.
    EXPECT_EQ (rows, full);

    rows.rows[3] = rowOf (9, false, 2);
    rows.rows[3].ratchetCount = 6;
    swapIntervalRows (rows, 3, 7);
    EXPECT_EQ (rows.rows[7].intervalId, 9);
    EXPECT_EQ (rows.rows[7].ratchetCount, 6);
    // Row 7 was freshly added and untouched, so after the swap row 3 holds the defaults: every
    // value moves with its row.
    EXPECT_EQ (rows.rows[3], defaultIntervalRow());
}
