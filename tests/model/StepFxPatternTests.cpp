/*
 * Checks how banks 1 to 3 of a pattern take over the data of bank 0 on their first visit. The
 * fixture fills bank 0 with distinctive values and marks it initialised, and each test then calls
 * initialiseBankFromAIfUnvisited and inspects both the return value and the bank. True means the
 * copy took place; a bad index, a second call and a bank with data of its own give false.
 */
#include "model/StepFxPattern.h"

#include <gtest/gtest.h>

namespace
{
class BankInitialisation : public ::testing::Test
{
protected:
    BankInitialisation()
    {
        auto& a = pattern.banks[0];
        a.patternEntries.resize (3);
        a.patternEntries.write()[1].velocity = 33;
        a.patternAlt2Entries.resize (2);
        a.userEntries.resize (4);
        a.userDefinedStepCount = 16;
        a.patternFoldStepCount = 2;
        a.patternCutStepCount = 1;
        a.mode = kStepFxModeUserDefined;
        a.stackBankSlotCount = 3;
        a.midiCcLaneCount = 2;
        a.midiCcLanes[0].ccNumber = 74;
        a.separateMidiOutput = true;
        a.midiOutChannel = 3;
        a.separateMidiInput = true;
        a.midiInOverrideChannel = 5;
        a.patternBankInitialised = true;
    }

    StepFxPattern pattern;
};

TEST_F (BankInitialisation, OnlyBanksBToDQualify)
{
    const auto before = pattern;
    // 0 is the source bank itself and 4 is one past the last, so only 1, 2 and 3 qualify. The
    // whole-pattern comparison below shows that a refused index writes nothing.
    for (int bank : {0, 4, -1, 99})
        EXPECT_FALSE (pattern.initialiseBankFromAIfUnvisited (bank)) << bank;
    EXPECT_TRUE (pattern == before);
}

TEST_F (BankInitialisation, UntouchedBankCopiesBankAButKeepsItsOwnRouting)
{
    auto& b = pattern.banks[1];
    b.separateMidiOutput = true;
    b.midiOutChannel = 12;
    b.patternBankActive = false;
    b.internalMidiSourceBlock = 4;
    b.internalMidiClockMultiplier = 8;
    b.patternCutSourceStepCount = 9; // plays no part in the untouched test

    ASSERT_TRUE (pattern.initialiseBankFromAIfUnvisited (1));

    EXPECT_TRUE (b.patternBankInitialised);
    EXPECT_EQ (b.patternEntries.size(), 3u);
    EXPECT_EQ (b.patternEntries[1].velocity, 33);
    EXPECT_EQ (b.patternAlt2Entries.size(), 2u);
    EXPECT_EQ (b.userDefinedStepCount, 16);
    EXPECT_EQ (b.patternFoldStepCount, 2);
    EXPECT_EQ (b.midiCcLanes[0].ccNumber, 74);
    EXPECT_EQ (b.mode, kStepFxModeFollowPattern); // mode restarts at 1 whatever A holds
    // Its own switch and MIDI routing stay.
    EXPECT_FALSE (b.patternBankActive);
    EXPECT_TRUE (b.separateMidiOutput);
    EXPECT_EQ (b.midiOutChannel, 12);
    // Bank A holds true and channel 5 here, so false and 0 prove that input routing was left out
    // of the copy.
    EXPECT_FALSE (b.separateMidiInput);
    EXPECT_EQ (b.midiInOverrideChannel, 0);
    EXPECT_EQ (b.internalMidiSourceBlock, 4);
    EXPECT_EQ (b.internalMidiClockMultiplier, 8);

    // The first call marked the bank as initialised, so a repeat must refuse.
    EXPECT_FALSE (pattern.initialiseBankFromAIfUnvisited (1));
}

TEST_F (BankInitialisation, TouchedBankIsMarkedAndKeepsItsData)
{
    // Changes one field per case, because a single difference has to be enough for the bank to
    // count as touched.
    const auto touch = [] (StepFxBankData& bank, int which)
    {
        switch (which)
        {
        case 0:
            bank.patternEntries.resize (1);
            break;
        case 1:
            bank.intervalEntries.resize (1);
            break;
        case 2:
            bank.patternAlt4Entries.resize (1);
            break;
        case 3:
            bank.userEntries.resize (1);
            break;
        case 4:
            bank.userDefinedStepCount = 9;
            break;
        case 5:
            bank.patternFoldStepCount = 1;
            break;
        case 6:
            bank.patternCutStepCount = 1;
            break;
        case 7:
            bank.mode = 0;
            break;
        case 8:
            bank.clockBankSlotCount = 2;
            break;
        case 9:
            bank.midiCcLaneCount = 1;
            break;
        case 10:
            bank.userDefinedUsesDirection = true;
            break;
        default:
            break;
        }
    };
    // Raise this limit when adding a case, or the new case never runs. A number without a case
    // leaves the bank untouched, which makes the call return true and fails the check.
    for (int which = 0; which <= 10; ++which)
    {
        StepFxPattern p = pattern;
        touch (p.banks[2], which);
        const auto touched = p.banks[2];
        EXPECT_FALSE (p.initialiseBankFromAIfUnvisited (2)) << which;
        EXPECT_TRUE (p.banks[2].patternBankInitialised) << which;
        // Only the flag may change, so comparing whole banks catches anything that leaks in from
        // bank A.
        auto expected = touched;
        expected.patternBankInitialised = true;
        EXPECT_TRUE (p.banks[2] == expected) << which;
    }
}
} // namespace
