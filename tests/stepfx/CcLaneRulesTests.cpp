/*
 * Pins the rules for controller lanes, first on plain values, then through the row codec that
 * carries a lane between a StepGridModel row and an IntervalEntry. Two numberings run through the
 * tests. A stored controller is 0..127, with 128 for the matrix, while a lane header shows 0 for
 * the matrix and otherwise the controller plus one. The bank owns a lane's controller and slew,
 * the entry owns its value, mode and probability, and the tests hold the two apart. The data is
 * built in the tests themselves, with no window or processor.
 */
#include "stepfx/CcLaneRules.h"
#include "stepfx/StepFxLayout.h"
#include "stepfx/StepRowCodec.h"

#include <gtest/gtest.h>

using namespace stepfx;

TEST (CcLaneRules, NewLanesStartOnTheirDefaultControllers)
{
    // Indexed from 0, while the failure message counts lanes from 1: the 21 belongs to index 2 and
    // is reported as lane 3.
    const int expected[] = {7, 1, 21, 11, 74, 71, 72, 73};
    for (int lane = 0; lane < 8; ++lane)
        EXPECT_EQ (defaultCcForLane (lane), expected[lane]) << "lane " << lane + 1;
}

TEST (CcLaneRules, HeaderValuesLabelsAndStoredControllers)
{
    struct Case
    {
        int value;
        const char* label;
        int stored;
    };
    // The label is the header value less one, so 8 reads "CC7". Out of range the two results part:
    // 200 is labelled "CC199" but stores 127, while a negative value is the matrix in both.
    for (const auto& c : {Case{0, "Matrix", 128}, Case{1, "CC0", 0}, Case{8, "CC7", 7}, Case{128, "CC127", 127},
                          Case{-4, "Matrix", 128}, Case{200, "CC199", 127}})
    {
        EXPECT_EQ (laneHeaderLabel (LaneHeaderMode::number, c.value), c.label) << c.value;
        EXPECT_EQ (ccNumberForHeaderValue (c.value), c.stored) << c.value;
    }
    // Slew mode shows the value as it is, without the offset of one.
    EXPECT_EQ (laneHeaderLabel (LaneHeaderMode::slew, 35), "35");

    // Back from a stored controller: 128 is the matrix, below 1 shows 1, above 126 shows 128.
    const std::pair<int, int> shown[] = {{128, 0}, {0, 1}, {-5, 1}, {7, 8}, {126, 127}, {127, 128}, {300, 128}};
    // Only exactly 128 means the matrix. 300 shows 128, which is CC127, the same controller
    // normalisedCcNumber gives for it.
    for (auto [stored, value] : shown)
        EXPECT_EQ (headerValueForCcNumber (stored), value) << stored;
    // ccLaneName takes the stored number, not the header value: 7 is "CC7" here, where a header
    // value of 7 would read "CC6".
    EXPECT_EQ (ccLaneName (7), "CC7");
    EXPECT_EQ (ccLaneName (128), "Matrix");
}

TEST (CcLaneRules, ClampsKeepTheMatrixController)
{
    // The matrix value has to be recognised before the limit of 127 is applied; otherwise a matrix
    // lane would turn into a CC127 lane. 129 has no such meaning and becomes 127.
    const std::pair<int, int> numbers[] = {{300, 127}, {-5, 0}, {128, 128}, {129, 127}, {64, 64}};
    for (auto [in, out] : numbers)
        EXPECT_EQ (normalisedCcNumber (in), out) << in;
    EXPECT_EQ (clampedCcSlew (150), 100);
    EXPECT_EQ (clampedCcSlew (-1), 0);
    EXPECT_EQ (clampedCcLaneCount (12), 8);
    EXPECT_EQ (clampedCcLaneCount (-1), 0);
}

TEST (CcLaneRules, AHeaderClickStoresWhatItShowedAndShowsTheOtherField)
{
    // The pair is the controller, then the slew.
    StepFxBankData::MidiCcLane lane{7, 20};

    // Number mode at "CC9": the click stores 9 and shows the slew on 0..100.
    auto mode = toggleLaneHeader (lane, LaneHeaderMode::number, 10);
    EXPECT_EQ (mode, LaneHeaderMode::slew);
    EXPECT_EQ (lane, (StepFxBankData::MidiCcLane{9, 20}));
    // A face is its minimum, its maximum and the value shown.
    EXPECT_EQ (laneHeaderFace (lane, mode), (LaneHeaderFace{0, 100, 20}));

    // A turn in slew mode edits only the slew.
    applyLaneHeaderValue (lane, mode, 140);
    // The 140 is limited to 100 on the way in, and controller 9 stays.
    EXPECT_EQ (lane, (StepFxBankData::MidiCcLane{9, 100}));

    // Back to number mode: the slew shown is stored, the controller shows as its number + 1.
    mode = toggleLaneHeader (lane, mode, 45);
    EXPECT_EQ (mode, LaneHeaderMode::number);
    // The toggle stores the 45 it is handed over the 100 the lane held, so what stood on the
    // header wins.
    EXPECT_EQ (lane, (StepFxBankData::MidiCcLane{9, 45}));
    EXPECT_EQ (laneHeaderFace (lane, mode), (LaneHeaderFace{0, 128, 10}));
    applyLaneHeaderValue (lane, mode, 0);
    // Header value 0 is stored as 128, and the slew survives the switch to the matrix.
    EXPECT_EQ (lane, (StepFxBankData::MidiCcLane{128, 45}));
    EXPECT_EQ (laneHeaderFace (lane, mode).value, 0);
}

TEST (CcLaneRules, TheOutputCodeOfTheCueBank)
{
    // The bank's own output counts only with its separate flag set and outside void mode;
    // otherwise the pattern's code is used. The effective code is passed on unchecked, so 99 stays
    // 99. Only the entry code is brought into range: 17 becomes 18, 18 stays, and 0 or 99 becomes
    // 1.
    struct Case
    {
        int patternOut;
        bool separate;
        int bankOut;
        bool voidMode;
        int effective;
        int entry;
    };
    const Case cases[] = {
        {17, false, 3, false, 17, 18}, {0, false, 3, false, 0, 1},   {12, false, 3, false, 12, 12},
        {18, false, 3, false, 18, 18}, {99, false, 3, false, 99, 1}, {12, true, 5, false, 5, 5},
        {12, true, 17, false, 17, 18}, {12, true, 5, true, 12, 12},
    };
    for (const auto& c : cases)
    {
        StepFxPattern pattern;
        pattern.cueBank = 2;
        pattern.midiOutChannel = c.patternOut;
        pattern.banks[2].separateMidiOutput = c.separate;
        pattern.banks[2].midiOutChannel = c.bankOut;
        EXPECT_EQ (effectiveMidiOutCode (pattern, c.voidMode), c.effective) << c.patternOut << " / " << c.bankOut;
        EXPECT_EQ (entryMidiOutCode (c.effective), c.entry) << c.effective;
    }
    StepFxPattern stray;
    stray.cueBank = 9; // clamped to bank D
    stray.banks[3].separateMidiOutput = true;
    stray.banks[3].midiOutChannel = 4;
    EXPECT_EQ (effectiveMidiOutCode (stray, false), 4);
}

// The pass copies count, output, controllers and slews from the bank into an entry. What the
// musician set for the step has to come through unchanged.
TEST (CcLaneRules, TheLaneConfigurationPassLeavesValuesAndProbabilitiesAlone)
{
    StepFxBankData bank;
    bank.midiCcLaneCount = 3;
    bank.midiCcLanes[0] = {7, 0};
    bank.midiCcLanes[1] = {128, 20};
    // Both members are out of range, so the entry should receive 127 and 100.
    bank.midiCcLanes[2] = {300, 150};
    bank.midiCcLanes[3] = {11, 9}; // beyond the count

    IntervalEntry entry;
    // The members run: controller, one that the pass sets to 0, stored mode, value, interpolation,
    // slew, probability. Starting all cells from the same odd contents shows which members were
    // written and which were kept.
    for (auto& cell : entry.ccLanes)
        cell = {5, 2, 1, 90, 1, 3, 0.4f};
    entry.ccD.ccValue = 33;
    writeLaneConfigIntoEntry (bank, 17, entry);

    EXPECT_EQ (entry.midiCcLaneCount, 3);
    EXPECT_EQ (entry.midiOutChannel, 18);
    const IntervalEntry::CcLane expected[] = {
        {7, 0, 1, 90, 1, 0, 0.4f}, {128, 0, 1, 90, 1, 20, 0.4f}, {127, 0, 1, 90, 1, 100, 0.4f}};
    for (size_t j = 0; j < 3; ++j)
        EXPECT_EQ (entry.ccLanes[j], expected[j]) << "lane " << j + 1;
    EXPECT_EQ (entry.ccLanes[3], (IntervalEntry::CcLane{5, 2, 1, 90, 1, 3, 0.4f})) << "lanes beyond the count stay";
    // The older cells A to C mirror lanes 1 to 3. D belongs to lane 4, which a count of 3 leaves
    // out, so its 33 stays.
    EXPECT_EQ (entry.ccA, expected[0]);
    EXPECT_EQ (entry.ccB, expected[1]);
    EXPECT_EQ (entry.ccC, expected[2]);
    EXPECT_EQ (entry.ccD.ccValue, 33) << "the fourth older cell is not a lane in use";
}

TEST (CcLaneRules, LaneControlsStandAtTheTopOfTheMidiViewsRightColumn)
{
    // View 4 is the MIDI view. The column ends 4 pixels short of the page on the right (387 + 170
    // = 557) and at the bottom (74 + 277 = 351).
    const auto page = computePageLayout ({0, 0, 561, 355}, 4);
    ASSERT_EQ (page.laneColumn, juce::Rectangle<int> (387, 74, 170, 277));
    EXPECT_TRUE (page.embedded.isEmpty());
    EXPECT_TRUE (computePageLayout ({0, 0, 561, 355}, 1).laneColumn.isEmpty());

    const auto lanes = computeLaneHeaderLayout (page.laneColumn);
    EXPECT_EQ (lanes.remove, juce::Rectangle<int> (387, 74, 22, 22));
    EXPECT_EQ (lanes.add, juce::Rectangle<int> (411, 74, 22, 22));
    // Headers start 4 pixels below the buttons (74 + 22 + 4 = 100) and repeat every 30 pixels,
    // four to a row: the fourth is at 387 + 3 * 30 = 477 and the fifth opens the row at 130.
    EXPECT_EQ (lanes.headers[0], juce::Rectangle<int> (387, 100, 26, 26));
    EXPECT_EQ (lanes.headers[3], juce::Rectangle<int> (477, 100, 26, 26));
    EXPECT_EQ (lanes.headers[4], juce::Rectangle<int> (387, 130, 26, 26));
    EXPECT_EQ (lanes.headers[7], juce::Rectangle<int> (477, 130, 26, 26));

    // A squeezed column shows what fits whole and nothing clipped.
    const auto narrow = computeLaneHeaderLayout ({0, 0, 70, 40});
    // The buttons need 46 by 22 pixels and fit into 70 by 40. A header would end at 22 + 4 + 26 =
    // 52, below the column, so it is left empty.
    EXPECT_FALSE (narrow.add.isEmpty());
    EXPECT_TRUE (narrow.headers[0].isEmpty());
}

TEST (CcLaneRows, TheMidiViewWritesEachLaneOfTheRow)
{
    StepFxPattern pattern;
    // This 9 has to lose to the bank's own output 5 set below.
    pattern.midiOutChannel = 9;
    auto& bank = pattern.banks[0];
    bank.midiCcLaneCount = 3;
    bank.midiCcLanes[0] = {7, 0};
    bank.midiCcLanes[1] = {128, 20};
    bank.midiCcLanes[2] = {74, 100};
    bank.separateMidiOutput = true;
    bank.midiOutChannel = 5;
    bank.patternEntries.resize (2);
    // The reference is read again after readRowIntoEntry without being fetched anew, so the codec
    // must write into this same storage.
    auto& entry = bank.patternEntries.write()[1];
    entry.ccD.ccValue = 12;

    StepGridModel grid;
    grid.rowCount = 2;
    struct Cell
    {
        int value, percent, mode, interp;
    };
    const Cell cells[] = {{90, 100, 0, 0}, {3, 40, 1, 2}, {127, 0, 2, 3}}; // authored, anchor, follows
    for (int j = 0; j < 3; ++j)
    {
        grid.setRange (laneColumn (j), 1, 0, 127);
        grid.setValue (laneColumn (j), 1, cells[j].value);
        grid.setPercent (laneColumn (j), 1, cells[j].percent);
        // The sticky pair is the mode, then the interpolation.
        grid.sticky (laneColumn (j), 1) = {cells[j].mode, cells[j].interp};
        grid.cell (laneColumn (j), 1).ringStyle = cells[j].mode;
    }

    RowCodecContext midi;
    midi.view = 4;
    midi.midiOutCode = effectiveMidiOutCode (pattern, false);
    readRowIntoEntry (pattern, grid, 1, midi);

    EXPECT_EQ (entry.midiCcLaneCount, 3);
    EXPECT_EQ (entry.midiOutChannel, 5);
    // Grid modes 0, 1 and 2 are stored as 1, 2 and 0, and percent becomes a fraction, so the
    // second lane's 40 is 0.4. Controller and slew come from the bank's lanes, not from the grid.
    const IntervalEntry::CcLane expected[] = {
        {7, 0, 1, 90, 0, 0, 1.0f}, {128, 0, 2, 3, 2, 20, 0.4f}, {74, 0, 0, 127, 3, 100, 0.0f}};
    for (size_t j = 0; j < 3; ++j)
        EXPECT_EQ (entry.ccLanes[j], expected[j]) << "lane " << j + 1;
    EXPECT_EQ (entry.ccA, expected[0]);
    EXPECT_EQ (entry.ccB, expected[1]);
    EXPECT_EQ (entry.ccC, expected[2]);
    EXPECT_EQ (entry.ccD.ccValue, 12);

    // The Steps view writes no lane.
    IntervalEntry before = bank.patternEntries[0];
    // A value that would show up in row 0's entry if the Steps view wrote lanes.
    grid.setValue (laneColumn (0), 0, 50);
    RowCodecContext steps;
    readRowIntoEntry (pattern, grid, 0, steps);
    EXPECT_EQ (bank.patternEntries[0].ccLanes, before.ccLanes);
    EXPECT_EQ (bank.patternEntries[0].midiCcLaneCount, 0);
}

// A lane within the entry's own count loads from ccLanes. Beyond that count the first four lanes
// fall back to the older cells A to D, and the higher ones, which have no older cell, load
// defaults.
TEST (CcLaneRows, LoadingTakesOlderCellsForEntriesThatNeverStoredLanes)
{
    StepFxPattern pattern;
    auto& bank = pattern.banks[0];
    bank.midiCcLaneCount = 2;
    bank.patternEntries.resize (2);
    auto& older = bank.patternEntries.write()[0];
    older.midiCcLaneCount = 0;
    older.ccB = {1, 0, 2, 90, 1, 0, 0.5f};
    // Lane 5 lies beyond the count, so the 11 and 0.2 here must not reach the grid.
    older.ccLanes[4] = {1, 0, 2, 11, 0, 0, 0.2f};
    auto& current = bank.patternEntries.write()[1];
    current.midiCcLaneCount = 1;
    current.ccLanes[0].ccValue = 21;
    // Lane 2 has to load the 44 from ccB instead of this 99, although the bank itself has two
    // lanes.
    current.ccLanes[1].ccValue = 99; // beyond the entry's own count: the older cell counts
    current.ccB.ccValue = 44;
    current.ccLanes[6] = {1, 0, 2, 11, 0, 0, 0.2f};

    StepGridModel grid;
    grid.rowCount = 2;
    loadCueBankEntries (pattern, grid, {});

    EXPECT_EQ (grid.cell (laneColumn (1), 0).value, 90);
    EXPECT_EQ (grid.cell (laneColumn (1), 0).percent, 50);
    EXPECT_EQ (grid.sticky (laneColumn (1), 0), (StickyState{1, 1})) << "stored sticky (2) is an anchor";
    EXPECT_EQ (grid.cell (laneColumn (0), 1).value, 21);
    EXPECT_EQ (grid.cell (laneColumn (1), 1).value, 44);
    // Lanes beyond the count and above lane 4 load 64, no mode, probability 1.0.
    for (int row = 0; row < 2; ++row)
        for (int k : {4, 6})
        {
            // Reading the stored lanes would give 11 and 20 percent here instead of 64 and 100.
            EXPECT_EQ (grid.cell (laneColumn (k), row).value, 64) << row << "/" << k;
            EXPECT_EQ (grid.cell (laneColumn (k), row).percent, 100) << row << "/" << k;
            EXPECT_EQ (grid.sticky (laneColumn (k), row).mode, 2) << row << "/" << k;
        }
}
