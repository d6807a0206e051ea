#include "modulation/MatrixPort.h"

#include <gtest/gtest.h>

// The pattern blocks as the matrix editors offer them: name, cycle, whether they take the Global Matrix route and
// which of their lanes send to the matrix.

namespace
{
IntervalPattern patternOf (const std::vector<int>& intervals)
{
    IntervalPattern pattern;
    for (const int semitones : intervals)
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        pattern.rows.push_back (row);
    }
    return pattern;
}

TEST (MatrixPortCycle, IsTheRowsTimesTheTurnsOfTheIntervalSumRoundTheTwelvePitchClasses)
{
    struct Case
    {
        std::vector<int> intervals;
        int currentLength;
        int cycle;
    };
    const Case cases[] = {
        {{7, 7}, 9, 12},         // sum 14: two pitch classes a turn, six turns of two rows
        {{4, 8}, 9, 2},          // sum 12: back at once
        {{1}, 9, 12},            // a semitone walks all twelve
        {{-5}, 9, 12},           // downwards: 7 pitch classes a turn
        {{3, 3}, 9, 4},          // sum 6: two turns of two rows
        {{0}, 9, 1},             // unison
        {{}, 9, 9},              // no interval rows: the pattern's current length
        {{}, 0, 1},              // at least one step
        {{2147483647, 1}, 9, 6}, // sums beyond an int: 2^31 is 8 pitch classes on
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (matrixPortCycleLength (patternOf (c.intervals), c.currentLength), c.cycle)
            << c.intervals.size() << " rows";
    }

    auto withInactiveRow = patternOf ({7, 7, 5});
    withInactiveRow.rows[2].active = false;
    EXPECT_EQ (matrixPortCycleLength (withInactiveRow, 9), 12) << "only active rows are steps";
}

TEST (MatrixPorts, NameEachOfTheFirstSixtyFourBlocksAndSayWhatItTakesAndSends)
{
    std::vector<std::unique_ptr<BlockEngine>> blocks;
    for (int index = 0; index < 70; ++index)
        blocks.push_back (std::make_unique<BlockEngine>());

    blocks[0]->state.blockName = "Bass";
    blocks[0]->state.name = "Pattern file name";
    blocks[1]->state.name = "Lead";
    blocks[1]->state.intervalPattern = patternOf ({7, 7});
    blocks[1]->state.stepFx.midiInChannel = 17; // monophonic, live bank follows the pattern
    blocks[2]->state.patternType = 1;           // void
    blocks[2]->state.intervalPattern = patternOf ({7, 7});

    auto& poly = blocks[3]->state.stepFx;
    poly.midiInputHandling = 1;
    poly.banks[2].separateMidiInput = true;
    poly.banks[2].midiInOverrideChannel = 17;
    poly.banks[1].midiCcLaneCount = 3;
    poly.banks[1].midiCcLanes[2].ccNumber = 128;
    poly.banks[1].midiCcLanes[4].ccNumber = 128; // beyond the bank's lane count
    poly.banks[0].midiCcLaneCount = 20;
    poly.banks[0].midiCcLanes[11].ccNumber = 128;

    auto& inactiveBank = blocks[4]->state.stepFx;
    inactiveBank.midiInputHandling = 1;
    inactiveBank.midiInChannel = 17;
    for (auto& bank : inactiveBank.banks)
        bank.patternBankActive = false;

    auto& liveBankOwnInput = blocks[5]->state.stepFx;
    liveBankOwnInput.midiInChannel = 17;
    liveBankOwnInput.liveBank = 9; // clamped to D
    liveBankOwnInput.banks[3].separateMidiInput = true;
    liveBankOwnInput.banks[3].midiInOverrideChannel = 3;

    // Sources of the Global Matrix route: the pattern's Out, or a bank's own Out, is 17.
    blocks[6]->state.stepFx.midiOutChannel = 17;
    blocks[7]->state.stepFx.banks[1].separateMidiOutput = true;
    blocks[7]->state.stepFx.banks[1].midiOutChannel = 17;
    blocks[8]->state.stepFx.banks[1].midiOutChannel = 17; // without its own Out the bank follows the pattern's

    const auto ports = buildMatrixPorts (blocks);
    ASSERT_EQ (ports.size(), 64u);
    EXPECT_EQ (ports[63].blockIndex, 63);
    EXPECT_EQ (ports[63].blockId, blocks[63]->state.blockId);
    EXPECT_TRUE (ports[63].exists);

    EXPECT_EQ (ports[0].label, "Bass");
    EXPECT_EQ (ports[1].label, "Lead");
    EXPECT_EQ (ports[6].label, "Pattern 7");
    EXPECT_EQ (ports[1].cycleLength, 12);
    EXPECT_EQ (ports[2].cycleLength, 1) << "a void block";

    EXPECT_FALSE (ports[0].acceptsGlobalMatrixMidi);
    EXPECT_TRUE (ports[1].acceptsGlobalMatrixMidi);
    EXPECT_TRUE (ports[3].acceptsGlobalMatrixMidi) << "a polyphonic block through any active bank";
    EXPECT_FALSE (ports[4].acceptsGlobalMatrixMidi) << "no active bank";
    EXPECT_FALSE (ports[5].acceptsGlobalMatrixMidi) << "its live bank listens to its own input";
    EXPECT_TRUE (ports[6].feedsGlobalMatrixRoute);
    EXPECT_TRUE (ports[7].feedsGlobalMatrixRoute);
    EXPECT_FALSE (ports[8].feedsGlobalMatrixRoute);
    EXPECT_FALSE (ports[0].feedsGlobalMatrixRoute);

    std::array<bool, 12> lanes{};
    lanes[2] = true;
    lanes[11] = true;
    EXPECT_EQ (ports[3].internalCcLanes, lanes);
    EXPECT_EQ (ports[0].internalCcLanes, (std::array<bool, 12>{}));
}
} // namespace
