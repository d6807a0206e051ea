/*
 * Tests the functions behind the step grid without building a page. loadCueBankEntries turns
 * stored entries into grid cells, the cells clamp and round like knobs, and readRowIntoEntry turns
 * one row back into an entry, with the view in the context deciding which fields it writes. Lane
 * masks, ring styles and durations have tests of their own, as loading and writing use the same
 * codes. The last tests cover labels' counterpart on screen, the column positions and panel
 * rectangles.
 */
#include "stepfx/StepFxAlternates.h"
#include "stepfx/StepFxLabels.h"
#include "stepfx/StepFxLayout.h"
#include "stepfx/StepGridModel.h"
#include "stepfx/StepRowCodec.h"

#include <gtest/gtest.h>

using namespace stepfx;

namespace
{
// The music glyphs lie above 0xFFFF, so they are built from a full code point and not from a char
// literal.
juce::String glyph (juce::juce_wchar c, const char* suffix = "")
{
    return juce::String::charToString (c) + suffix;
}
} // namespace

TEST (StepFxLabels, EveryColumnNamesItsValuesAsTheKnobsShowThem)
{
    // Holds a std::function so that plain label functions and lambdas that fix the second argument
    // of ratchetTypeLabel fit in one table.
    struct Case
    {
        std::function<juce::String (int)> label;
        int value;
        juce::String text;
    };
    // A gate is a percentage written as a fraction without its leading zero, so 45 is .45 and 50
    // is .5. Note names leave out the octave: 127 % 12 = 7 gives G. Delays change from
    // milliseconds to seconds at 1000.
    const std::vector<Case> cases{
        {gateLabel, 100, "1.0"},
        {gateLabel, 99, ".99"},
        {gateLabel, 50, ".5"},
        {gateLabel, 45, ".45"},
        {gateLabel, 10, ".1"},
        {directionLabel, 0, "Rnd"},
        {directionLabel, 3, "+3"},
        {directionLabel, -4, "-4"},
        {durLabel, 0, "G"},
        {durLabel, 2, glyph (0x1D15D, ".")},
        {durLabel, 7, glyph (0x1D15F)},
        {durLabel, 13, glyph (0x1D162)},
        {[] (int v) { return ratchetTypeLabel (v, 0); }, 1, "="},
        {[] (int v) { return ratchetTypeLabel (v, 0); }, 2, "."},
        {[] (int v) { return ratchetTypeLabel (v, 0); }, 3, "sw"},
        {[] (int v) { return ratchetTypeLabel (v, 0); }, 4, "fr"},
        {[] (int v) { return ratchetTypeLabel (v, 0); }, 5, "del"},
        {[] (int v) { return ratchetTypeLabel (v, 12); }, 5, glyph (0x1D160, "3")},
        {stackBankLabel, 0, "Off"},
        {stackBankLabel, 1, "A"},
        {stackBankLabel, 12, "L"},
        {alternativeLabel, 3, "A3"},
        {midiNoteLabel, -1, "?"},
        {midiNoteLabel, 0, "C"},
        {midiNoteLabel, 61, "C#"},
        {midiNoteLabel, 127, "G"},
        {ratDelayLabel, 999, "999ms"},
        {ratDelayLabel, 1000, "1.00s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.label (c.value), c.text) << c.value;

    // The Rest glyph follows the row's Duration, and the lock pins it to the quarter rest.
    EXPECT_EQ (restLabel (1, 2, false), glyph (0x1D13B, "."));
    EXPECT_EQ (restLabel (1, 0, false), glyph (0x1D13D));
    EXPECT_EQ (restLabel (1, 13, true), glyph (0x1D13D));
    EXPECT_EQ (restLabel (2, 5, false), "Skip");
    EXPECT_EQ (restLabel (0, 5, false), "-");
}

TEST (StepFxLabels, DurationBeatsAndTheNearestDurationForStoredBeats)
{
    EXPECT_EQ (durationBeats (0), 0.0);
    // Duration 6 is 1.5 beats. Index 14 lies past the last duration, 13, and gives 0 beats.
    EXPECT_EQ (durationBeats (6), 1.5);
    EXPECT_EQ (durationBeats (13), 0.125);
    EXPECT_EQ (durationBeats (14), 0.0);
    for (int d = 1; d <= 13; ++d)
        EXPECT_EQ (durationForBeats (durationBeats (d)), d);

    // A stored length snaps to the nearest duration: 1.2 is closer to 1 beat than to 1.5, while
    // 1.25 lies halfway and takes the longer, 6. Zero or less means duration 0, and lengths beyond
    // the list take its end, 1 or 13.
    const std::vector<std::pair<double, int>> nearest{{0.0, 0}, {-2.0, 0}, {1.2, 7}, {1.25, 6}, {20.0, 1}, {0.01, 13}};
    for (auto [beats, duration] : nearest)
        EXPECT_EQ (durationForBeats (beats), duration) << beats;
}

TEST (StepFxAlternates, LanesResolveAgainstTheMaskAndModesConvert)
{
    // Bit n - 1 of the mask is lane n, so 0b0101 has lanes 1 and 3. A request falls to the highest
    // active lane not above it: 4 gives 3 and 2 gives 1. An empty mask still yields lane 1.
    EXPECT_EQ (resolveAlternateForMask (4, 0b0101), 3);
    EXPECT_EQ (resolveAlternateForMask (2, 0b0101), 1);
    EXPECT_EQ (resolveAlternateForMask (3, 0b0101), 3);
    EXPECT_EQ (resolveAlternateForMask (9, 0b1111), 4);
    EXPECT_EQ (resolveAlternateForMask (-3, 0), 1);
    EXPECT_EQ (highestActiveAlternate (0b0101), 3);
    EXPECT_EQ (highestActiveAlternate (0), 1);

    // Mode 1 is ring style 0, mode 2 is style 1 and mode 0 is style 2. Values outside the three
    // fall into the last pair: mode 7 gives style 2, and style 5 gives mode 0.
    for (int style : {0, 1, 2})
        EXPECT_EQ (stickyColourFromMode (modeFromKnob (style)), style);
    EXPECT_EQ (stickyColourFromMode (7), 2);
    EXPECT_EQ (modeFromKnob (5), 0);

    // Seeding copies the entry into lane 1's snapshot once, with the older combined ratchet mode spread out.
    IntervalEntry entry;
    // Mask 4 has lane 3 alone; seeding adds the bit of lane 1, giving 4 | 1 = 5.
    entry.alternateActiveMask = 4;
    entry.velocity = 33;
    entry.ratchetMode = 2;
    seedAlternateSnapshotsIfNeeded (entry);
    EXPECT_EQ (entry.alternateActiveMask, 5);
    EXPECT_TRUE (entry.altSnapsInited);
    EXPECT_EQ (entry.altSnapshots[0].velocity, 33);
    EXPECT_EQ (entry.altSnapshots[0].ratchetCountMode, 2);
    EXPECT_EQ (entry.altSnapshots[0].ratchetTimingMode, 2);
    // altSnapsInited is now set, so a second call must not copy the changed velocity over the
    // snapshot.
    entry.velocity = 90;
    seedAlternateSnapshotsIfNeeded (entry);
    EXPECT_EQ (entry.altSnapshots[0].velocity, 33);
}

TEST (StepGridModel, CellsClampAndSnapLikeTheirKnobs)
{
    StepGridModel grid;
    EXPECT_EQ (grid.cell (velocityColumn, 0).value, 100);
    EXPECT_EQ (grid.cell (gateColumn, 63).value, 100);
    EXPECT_EQ (grid.cell (ratchetCountColumn, 5).value, 1);

    // Halves round upwards and not away from zero: 40.5 gives 41, while -12.5 in the Direction
    // column below gives -12. Velocity is held to 0 to 127.
    const std::vector<std::pair<double, int>> velocity{{300.0, 127}, {-5.0, 0}, {40.5, 41}, {40.49, 40}, {-0.5, 0}};
    for (auto [in, out] : velocity)
    {
        grid.setValue (velocityColumn, 0, in);
        EXPECT_EQ (grid.cell (velocityColumn, 0).value, out) << in;
    }
    grid.setValue (gateColumn, 0, 3.0);
    EXPECT_EQ (grid.cell (gateColumn, 0).value, 10);
    grid.setValue (directionColumn, 0, -12.5);
    EXPECT_EQ (grid.cell (directionColumn, 0).value, -12);

    grid.setValue (alternativeColumn, 0, 4.0);
    EXPECT_EQ (grid.cell (alternativeColumn, 0).value, 1) << "a new row has only lane 1";
    grid.setRange (alternativeColumn, 0, 1, 3);
    grid.setValue (alternativeColumn, 0, 4.0);
    EXPECT_EQ (grid.cell (alternativeColumn, 0).value, 3);
    grid.setRange (alternativeColumn, 0, 1, 2);
    EXPECT_EQ (grid.cell (alternativeColumn, 0).value, 2) << "a narrower range pulls the value in";

    // The other numbers in a cell have limits of their own, 100 for percent and 5000 for
    // secondary.
    grid.setPercent (velocityColumn, 0, 140);
    EXPECT_EQ (grid.cell (velocityColumn, 0).percent, 100);
    grid.setSecondary (ratchetTypeColumn, 0, 9000);
    EXPECT_EQ (grid.cell (ratchetTypeColumn, 0).secondary, 5000);
}

// Loading the cue bank's entries into the cells: the conversions and clamps of each column.
TEST (StepRowCodec, LoadingConvertsAndClampsEveryStoredValue)
{
    StepFxPattern pattern;
    auto& entries = pattern.banks[0].patternEntries;
    entries.resize (8);
    // A gate of -1 means no override and loads as 100. A stored 1.0 loads as 99, which keeps the
    // two apart; 0.456 rounds to 46 and 0.05 is raised to 10.
    const float gates[] = {-1.0f, 1.0f, 0.456f, 0.05f};
    const float beats[] = {0.0f, 1.2f, 1.25f, 20.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        entries.write()[i].noteLengthOverride = gates[i];
        entries.write()[i].noteDurationOverride = beats[i];
    }
    entries.write()[0].ratchetMode = 2;
    entries.write()[1].velocity = 300;
    entries.write()[1].ratchetTiming = 9;
    entries.write()[1].ratchetDelayMs = 9000;
    entries.write()[2].alternateActiveMask = -3;
    entries.write()[2].alternateIndex = 3;
    entries.write()[3].probVelocity = 0.4f;
    entries.write()[3].stackBankA = 2;
    entries.write()[3].stackNoteGateOverride = 11;
    entries.write()[3].velocityMode = 2;
    entries.write()[3].gateMode = 1;
    // Lanes 1 and 3 are active and lane 4 is asked for. Lane 3's list gets 2 rows, so row 4 has no
    // entry there.
    entries.write()[4].alternateActiveMask = 0b0101;
    entries.write()[4].alternateIndex = 4;
    pattern.banks[0].patternAlt3Entries.resize (2);

    pattern.banks[0].stackBankSlotCount = 2;
    entries.write()[0].clockBanks[2] = 3;
    entries.write()[0].clockBankCount = 3;
    // The copy is taken after the last setup step, so the final comparison covers the load alone.
    const auto stored = pattern;

    StepGridModel grid;
    grid.rowCount = 5;
    loadCueBankEntries (pattern, grid, {});

    const int expectedGates[] = {100, 99, 46, 10};
    const int expectedDurations[] = {0, 7, 6, 1};
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ (grid.cell (gateColumn, r).value, expectedGates[r]) << r;
        EXPECT_EQ (grid.cell (durationColumn, r).value, expectedDurations[r]) << r;
    }
    // The older combined ratchet mode becomes both column modes: two anchors.
    EXPECT_EQ (grid.cell (ratchetCountColumn, 0).ringStyle, 1);
    EXPECT_EQ (grid.cell (ratchetTypeColumn, 0).ringStyle, 1);
    EXPECT_EQ (grid.cell (velocityColumn, 1).value, 127);
    EXPECT_EQ (grid.cell (ratchetTypeColumn, 1).value, 5);
    EXPECT_EQ (grid.cell (ratchetTypeColumn, 1).secondary, 5000);
    EXPECT_EQ (grid.cell (alternativeColumn, 2).maximum, 1) << "a mask of -3 reads as lane 1 alone";
    EXPECT_EQ (grid.cell (alternativeColumn, 2).value, 1);
    EXPECT_EQ (grid.cell (velocityColumn, 3).percent, 40);
    EXPECT_EQ (grid.cell (stackBankColumn, 3).value, 3);
    EXPECT_EQ (grid.cell (stackGateColumn, 3).value, 8) << "a stored gate is bounded by its stack bank's size";
    EXPECT_EQ (grid.cell (velocityColumn, 3).ringStyle, 1);
    EXPECT_EQ (grid.cell (gateColumn, 3).ringStyle, 0);
    EXPECT_EQ (grid.cell (restColumn, 3).ringStyle, 2) << "a stored mode 0 follows";
    // Lanes 1 and 3 active: asking for 4 shows lane 3, a row lane 3's list does not hold yet.
    EXPECT_EQ (grid.visibleAlternate[4], 3);
    EXPECT_EQ (grid.cell (alternativeColumn, 4).value, 3);

    // Showing writes nothing: the rows are shown as a write would store them (one stack and one clock slot, the
    // mask and the ratchet modes mended, rows not held yet as fresh ones), and stored only when a row is written.
    EXPECT_EQ (pattern, stored);
}

// Writing a row: the Steps and Stacks fields from the cells, into the lane the row shows, never past the row count.
TEST (StepRowCodec, WritingAStepsAndAStacksRow)
{
    StepFxPattern pattern;
    StepGridModel grid;
    grid.rowCount = 2;
    RowCodecContext steps;
    steps.view = 1;

    grid.setValue (gateColumn, 0, 99);
    grid.setValue (durationColumn, 0, 6);
    grid.setValue (velocityColumn, 0, 64);
    grid.setPercent (velocityColumn, 0, 40);
    grid.cell (ratchetCountColumn, 0).ringStyle = 1;
    grid.cell (ratchetTypeColumn, 0).ringStyle = 0;
    readRowIntoEntry (pattern, grid, 0, steps);
    // This reference is read again after the later writes to row 0, so those have to change the
    // row in place.
    auto& entry = pattern.banks[0].patternEntries[0];
    EXPECT_FLOAT_EQ (entry.noteLengthOverride, 0.99f);
    EXPECT_FLOAT_EQ (entry.noteDurationOverride, 1.5f);
    EXPECT_EQ (entry.velocity, 64);
    EXPECT_FLOAT_EQ (entry.probVelocity, 0.4f);
    EXPECT_EQ (entry.ratchetCountMode, 2);
    EXPECT_EQ (entry.ratchetTimingMode, 1);
    EXPECT_EQ (entry.ratchetMode, 2);
    EXPECT_TRUE (entry.altSnapsInited);
    EXPECT_EQ (entry.altSnapshots[0].velocity, 64);

    // The Duration cell still holds 6, but with the lock on 0 is stored, which means no override.
    // Gate 100 is likewise stored as -1.
    steps.durationLocked = true;
    grid.setValue (gateColumn, 0, 100);
    readRowIntoEntry (pattern, grid, 0, steps);
    EXPECT_EQ (entry.noteLengthOverride, -1.0f);
    EXPECT_EQ (entry.noteDurationOverride, 0.0f);

    // Stacks: "Off" writes no bank whatever the gate holds; "C" as a follower still writes mode 1.
    RowCodecContext stacks;
    stacks.view = 3;
    grid.setValue (stackBankColumn, 0, 0);
    grid.setRange (stackGateColumn, 0, 0, 8);
    grid.setValue (stackGateColumn, 0, 3);
    readRowIntoEntry (pattern, grid, 0, stacks);
    EXPECT_EQ (entry.stackBankA, -1);
    EXPECT_EQ (entry.stackBankMode, 0);
    EXPECT_EQ (entry.stackNoteGateOverride, -1);

    grid.setValue (stackBankColumn, 0, 3);
    grid.cell (stackBankColumn, 0).ringStyle = 2;
    grid.setValue (stackGateColumn, 0, 6);
    // The bank's size comes from the context. It is 4 here, so the gate cell's 6 is stored as 4
    // even though the cell's range goes up to 8.
    stacks.stackBankSize = [] (int) { return 4; };
    readRowIntoEntry (pattern, grid, 0, stacks);
    EXPECT_EQ (entry.stackBankA, 2);
    EXPECT_EQ (entry.stackBanks, (std::array<int, 4>{2, -1, -1, -1}));
    EXPECT_EQ (entry.stackBankMode, 1);
    EXPECT_EQ (entry.stackNoteGateOverride, 4) << "a gate above the stack bank's size is capped";

    const auto before = pattern;
    // The grid has 2 rows, so row 2 is the first one past the end; like -1 and 64 it must leave
    // the pattern untouched.
    for (int row : {-1, 2, 64})
        readRowIntoEntry (pattern, grid, row, steps);
    EXPECT_EQ (pattern, before);
}

TEST (StepFxLayoutGeometry, ColumnsOfEachViewAndTheirRequiredWidths)
{
    const auto steps = computeLayout (1, false, false, 0);
    const int order[] = {velocityColumn,     restColumn,        gateColumn,       durationColumn,
                         ratchetCountColumn, ratchetTypeColumn, alternativeColumn};
    // Steps columns are 31 apart from x = 84, so the seventh stands at 84 + 186 = 270. The
    // required width is 32 more than the x of the last column: 302 here, 333 with Direction and
    // 236 for Stacks.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (steps[order[i]].x, 84 + 31 * i);
    EXPECT_EQ (steps[directionColumn].width, 0);
    EXPECT_EQ (steps[stackBankColumn].width, 0);
    EXPECT_EQ (getRequiredRowWidth (steps), 302);

    const auto direction = computeLayout (1, true, false, 0);
    EXPECT_EQ (direction[directionColumn].x, 84);
    EXPECT_EQ (direction[velocityColumn].x, 115);
    EXPECT_EQ (direction[alternativeColumn].x, 301);
    EXPECT_EQ (getRequiredRowWidth (direction), 333);

    const auto stacks = computeLayout (3, false, false, 0);
    EXPECT_EQ (stacks[ratchetCountColumn].x, 84);
    EXPECT_EQ (stacks[ratchetTypeColumn].x, 114);
    EXPECT_EQ (stacks[stackBankColumn].x, 144);
    EXPECT_EQ (stacks[stackGateColumn].x, 174);
    EXPECT_EQ (stacks[alternativeColumn].x, 204);
    EXPECT_EQ (getRequiredRowWidth (stacks), 236);

    // Lane columns are 30 apart, and Alternative follows the last lane in use: 84 + 3 * 30 = 174,
    // or 84 with no lanes.
    const auto midi = computeLayout (4, false, false, 3);
    EXPECT_EQ (midi[laneColumn (0)].x, 84);
    EXPECT_EQ (midi[laneColumn (1)].x, 114);
    EXPECT_EQ (midi[laneColumn (2)].x, 144);
    EXPECT_EQ (midi[laneColumn (3)].width, 0);
    EXPECT_EQ (midi[alternativeColumn].x, 174);
    EXPECT_EQ (computeLayout (4, false, false, 12)[laneColumn (7)].x, 84 + 30 * 7);
    EXPECT_EQ (computeLayout (4, false, false, 0)[alternativeColumn].x, 84);

    const auto lockedClock = computeLayout (2, false, true, 0);
    EXPECT_EQ (lockedClock[durationColumn].width, 0);
    EXPECT_EQ (lockedClock[alternativeColumn].x, 84);
    for (int view : {0, 5})
        EXPECT_EQ (getRequiredRowWidth (computeLayout (view, true, false, 8)), 86);

    EXPECT_EQ (getRowY (0), 3);
    EXPECT_EQ (getRowY (63), 3 + 31 * 63);
}

TEST (StepFxLayoutGeometry, EmbeddedPanelTitlePlateAndFoldedRowCounts)
{
    using Box = juce::Rectangle<int>;
    const std::vector<std::pair<int, int>> modes{{0, 1}, {1, 2}, {2, 2}, {3, 4}, {4, 0}, {5, 2}, {7, 0}, {-1, 0}};
    for (auto [view, mode] : modes)
        EXPECT_EQ (embeddedPanelModeForView (view), mode) << view;

    const Box page (0, 0, 561, 355);
    // The panel keeps 4 pixels at the sides and starts at 74, so it is 561 - 8 = 553 wide and 355
    // - 78 = 277 high. The narrow panel stands at 561 - 4 - 170 = 387.
    EXPECT_EQ (embeddedPanelBounds (page, 0), Box (4, 74, 553, 277));
    EXPECT_EQ (embeddedPanelBounds (page, 3), Box (387, 74, 170, 277));
    EXPECT_TRUE (embeddedPanelBounds (page, 4).isEmpty());
    // A page of 6 by 60 would give -2 by -18, so both sizes have to stop at 0.
    const auto tiny = embeddedPanelBounds (Box (0, 0, 6, 60), 1);
    EXPECT_GE (tiny.getWidth(), 0);
    EXPECT_EQ (tiny.getHeight(), 0);

    EXPECT_EQ (patternTitleBarBounds (page, 174, false), Box (10, 9, 334, 30));
    EXPECT_EQ (patternTitleBarBounds (page, 96, true).getWidth(), 150);
    EXPECT_EQ (patternTitleBarBounds (Box (0, 0, 100, 12), 174, false), Box (10, 9, 0, 0));
    EXPECT_EQ (permanentTitleControlsWidth (false, true), 214);

    // The count stays within 1 and 64: no entries still give one row, and 100 give 64.
    const std::vector<std::tuple<int, int, int>> rows{{12, 5, 4}, {12, 0, 12}, {100, 0, 64}, {7, 3, 1}, {0, 0, 1}};
    for (auto [entries, fold, count] : rows)
        EXPECT_EQ (rowCountForBank (entries, fold), count) << entries << " " << fold;
}
