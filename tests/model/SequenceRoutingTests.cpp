/*
 * Checks how a note is led to a direction bank, a clock bank and a root pitch class. With MIDI
 * transpose active the note's pitch class picks the table entry; in fixed mode its distance above
 * the fundamental does. An entry that is not set falls back to the global bank, and a bank number
 * that is too high plays as the last one. The settings used here differ between the direction and
 * clock tables, so a mix-up changes the result.
 */
#include "model/SequenceRouting.h"

#include <gtest/gtest.h>

namespace
{
// Direction and clock tables hold different banks, so routing through the wrong table shows.
SequenceSettings routedSettings()
{
    SequenceSettings s;
    s.globalDirBankIdx = 1;
    s.globalClkBankIdx = 2;
    s.rootDirectionBank = 3;
    s.rootClockBank = 0;
    // The fixed tables leave out degree 0, which has the root banks, so degree n sits at index n -
    // 1.
    s.fixedKnobDirBanks[10] = 2; // degree 11
    s.fixedKnobClkBanks[10] = 1;
    s.fixedKnobDirBanks[3] = 7; // degree 4: out-of-range value plays as bank 3
    s.fixedKnobClkBanks[3] = 9;
    s.midiXposeDirBanks[4] = 0; // pitch class E
    s.midiXposeClkBanks[4] = 3;
    s.midiXposeDirBanks[9] = 6; // pitch class A
    return s;
}

// Includes -1, which stands for no note and must give a bank like any other input.
TEST (NoteToBankRouting, DefaultSettingsRouteEveryNoteToBankA)
{
    const SequenceSettings settings;
    const PatternRuntimeState runtime;
    for (int note : {-1, 0, 21, 60, 61, 108, 127})
    {
        EXPECT_EQ (resolveDirectionBankForNote (settings, note), 0) << note;
        EXPECT_EQ (resolveClockBankForNote (settings, runtime, note), 0) << note;
    }
}

// The index is the note modulo 12: 64 % 12 = 4 and 69 % 12 = 9. The two tables fall back
// separately, so A takes its direction from the table and its clock from the global.
TEST (NoteToBankRouting, MidiTransposeUsesThePitchClassTables)
{
    const auto settings = routedSettings();
    const PatternRuntimeState runtime;
    const struct
    {
        int note, direction, clock;
    } cases[] = {
        {64, 0, 3}, // E: both tables set
        {52, 0, 3}, // another octave, same pitch class
        {69, 3, 2}, // A: direction 6 plays as 3, clock unset takes the global
        {60, 1, 2}, // C: unset, the globals
        {-5, 1, 2}, // no note: the globals
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (resolveDirectionBankForNote (settings, c.note), c.direction) << c.note;
        EXPECT_EQ (resolveClockBankForNote (settings, runtime, c.note), c.clock) << c.note;
    }
}

// The degree is (note - 2) modulo 12 here: 61 - 2 = 59 gives 11, and 66 - 2 = 64 gives 4.
TEST (NoteToBankRouting, FixedModeUsesDegreesAboveTheFundamental)
{
    auto settings = routedSettings();
    settings.midiTransposeActive = false;
    settings.fundamentalPC = 2;
    const PatternRuntimeState runtime;
    const struct
    {
        int note, direction, clock;
    } cases[] = {
        {62, 3, 0},             // degree 0: the root banks
        {50, 3, 0}, {61, 2, 1}, // degree 11
        {66, 3, 3},             // degree 4: 7 and 9 play as bank 3
        {64, 1, 2},             // degree 2: unset, the globals
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (resolveDirectionBankForNote (settings, c.note), c.direction) << c.note;
        EXPECT_EQ (resolveClockBankForNote (settings, runtime, c.note), c.clock) << c.note;
    }
}

// A fundamental of 40 is held to 11, not wrapped to 4. Note 71 is then degree 0 and takes root
// bank 2, while 60 is degree 1 and takes the global 9, clamped to 3.
TEST (NoteToBankRouting, OutOfRangeFundamentalAndGlobalsAreClamped)
{
    SequenceSettings settings;
    settings.midiTransposeActive = false;
    settings.fundamentalPC = 40; // counts as 11
    settings.rootDirectionBank = 2;
    settings.globalDirBankIdx = 9;
    settings.globalClkBankIdx = -4;
    const PatternRuntimeState runtime;
    EXPECT_EQ (resolveDirectionBankForNote (settings, 71), 2);
    EXPECT_EQ (resolveDirectionBankForNote (settings, 60), 3);
    EXPECT_EQ (resolveClockBankForNote (settings, runtime, 60), 0);
}

// The two inputs treat a bad value differently. A global of 12 counts as not set and falls through
// to the selected bank, while a selected 20 is clamped to 11.
TEST (DefaultStackBank, GlobalBankWinsWhenSetElseSelectedClamped)
{
    const struct
    {
        int global, selected, expected;
    } cases[] = {
        {-1, 0, 0}, {-1, 5, 5}, {4, 9, 4}, {0, 7, 0}, {11, 2, 11}, {12, 3, 3}, {-1, 20, 11}, {-1, -3, 0},
    };
    for (const auto& c : cases)
    {
        SequenceSettings settings;
        settings.globalStkBankIdx = c.global;
        settings.selectedStkBank = c.selected;
        EXPECT_EQ (resolveDefaultStackBank (settings), c.expected) << c.global << " " << c.selected;
    }
}

TEST (RootPitchClass, MidiTransposeTakesTheRootNoteAndFixedTheFundamental)
{
    SequenceSettings settings;
    settings.fundamentalPC = 7;
    PatternRuntimeState runtime;
    runtime.midiTransposeRoot = 62;
    EXPECT_EQ (resolveRootPitchClass (settings, runtime), 2);
    // -1 is not treated as a missing root here; it wraps round to pitch class 11.
    runtime.midiTransposeRoot = -1;
    EXPECT_EQ (resolveRootPitchClass (settings, runtime), 11);

    settings.midiTransposeActive = false;
    EXPECT_EQ (resolveRootPitchClass (settings, runtime), 7);
    // The fundamental is clamped where the root note wraps: 15 gives 11, while a modulo would give
    // 3.
    settings.fundamentalPC = 15;
    EXPECT_EQ (resolveRootPitchClass (settings, runtime), 11);
}
} // namespace
