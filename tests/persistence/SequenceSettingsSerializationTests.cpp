/*
 * Checks how sequence settings travel between the in-memory record and its stored tree. Tests
 * enter from two sides: some build a record and pass it through saveSequenceSettings, others parse
 * hand-written XML into a tree and pass that to loadSequenceSettings, which shows how load treats
 * missing, short, repeated or out-of-range input that save might not produce. The tests share no
 * state and can run in any order. Together they pin which values are clamped, which are kept as
 * found, and what fills the gaps.
 */
#include "persistence/PatternSerializer.h"

#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

namespace
{
using ID = PatternSerializer::ID;

// Uses EXPECT rather than ASSERT because the function returns a value. A parse failure is
// therefore reported with its XML, and the load still runs on the invalid tree.
SequenceSettings loadXml (const char* xml)
{
    const auto tree = PatternSerializer::patternFromXml (juce::String::fromUTF8 (xml));
    EXPECT_TRUE (tree.isValid()) << xml;
    return PatternSerializer::loadSequenceSettings (tree);
}

TEST (PatternFileSequenceSettings, EveryStoredFieldSurvives)
{
    const auto settings = velmo::test::makeEditedSequenceSettings (4);
    // Equality over the whole record stands in for a check per field. A field the fixture leaves
    // at its default could pass even if save dropped it, because a missing key loads as a default,
    // so a new stored field needs an edited value in the fixture.
    EXPECT_TRUE (PatternSerializer::loadSequenceSettings (PatternSerializer::saveSequenceSettings (settings)) ==
                 settings);

    // The expected value is the record before the flag was set: the reloaded copy has to lose this
    // one change and keep everything else.
    auto withStepRest = settings;
    withStepRest.directionBanks[1].directionStepRest = true;
    EXPECT_TRUE (PatternSerializer::loadSequenceSettings (PatternSerializer::saveSequenceSettings (withStepRest)) ==
                 settings)
        << "the Skip / Rest choice is not stored";
}

TEST (PatternFileSequenceSettings, MissingKeysReadAsAFreshRecord)
{
    EXPECT_TRUE (loadXml ("<SeqSettings/>") == SequenceSettings{});

    // A short list fills from the front and the remaining slots take that list's own default: 1
    // for start offsets, so "3,4" gives 3, 4, 1, 1 and so on, but -1 for the fixed knob banks.
    const auto lists = loadXml (R"(<SeqSettings savedStartOffsets="3,4" fixedKnobClkBanks="2"/>)");
    EXPECT_EQ (lists.savedStartOffsets, (std::array<int, 11>{3, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ (lists.fixedKnobDirBanks, (std::array<int, 11>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ (lists.fixedKnobClkBanks[0], 2);
    EXPECT_EQ (lists.fixedKnobClkBanks[1], -1);
}

TEST (PatternFileSequenceSettings, ClockSyncModeIsClampedBothWays)
{
    for (const auto& [stored, expected] : {std::pair{5, 2}, std::pair{-1, 0}, std::pair{1, 1}})
    {
        SequenceSettings settings;
        settings.clockSyncMode = stored;
        const auto tree = PatternSerializer::saveSequenceSettings (settings);
        EXPECT_EQ ((int) tree[ID::clockSyncMode], expected);

        // Building the tree by hand bypasses the clamp in save, so this proves that load clamps by
        // itself: a stored 5 gives 2 and -1 gives 0.
        auto raw = juce::ValueTree (ID::SeqSettings);
        raw.setProperty (ID::clockSyncMode, stored, nullptr);
        EXPECT_EQ (PatternSerializer::loadSequenceSettings (raw).clockSyncMode, expected);
    }
}

TEST (PatternFileSequenceSettings, VoidSettingsDefaultToTheMidiSettings)
{
    const auto settings = loadXml (R"(<SeqSettings midiOctaveShift="-1" midiSemitoneShift="3"
        midiShiftSemitoneMode="1" midiVelocityEnabled="0"/>)");
    EXPECT_EQ (settings.voidOctaveShift, -1);
    EXPECT_EQ (settings.voidSemitoneShift, 3);
    EXPECT_TRUE (settings.voidShiftSemitoneMode);
    EXPECT_FALSE (settings.voidVelocityEnabled);
}

TEST (PatternFileSequenceSettings, GlobalStackBankPin)
{
    struct Case
    {
        const char* attributes;
        int expected;
    };
    // An explicit stackGlobalPinned decides the result: 0 gives -1 even with index 4, and 1 keeps
    // the index, even 40. Without the flag, index 0 is ambiguous: it reads as -1 when the selected
    // bank is 2 but stays 0 when the selected bank is also 0. A nonzero index such as 4 is kept.
    const Case cases[] = {
        {R"(globalStkBankIdx="0" selectedStkBank="2")", -1},
        {R"(globalStkBankIdx="0" selectedStkBank="0")", 0},
        {R"(globalStkBankIdx="4" selectedStkBank="2" stackGlobalPinned="0")", -1},
        {R"(globalStkBankIdx="0" selectedStkBank="2" stackGlobalPinned="1")", 0},
        {R"(globalStkBankIdx="4" selectedStkBank="2")", 4},
        {R"(globalStkBankIdx="40" stackGlobalPinned="1")", 40},
    };
    for (const auto& c : cases)
    {
        const auto xml = juce::String ("<SeqSettings ") + c.attributes + "/>";
        EXPECT_EQ (PatternSerializer::loadSequenceSettings (PatternSerializer::patternFromXml (xml)).globalStkBankIdx,
                   c.expected)
            << c.attributes;
    }

    // Save has to write the flag so that a real pin on bank 0 is not mistaken for no pin on the
    // next load.
    SequenceSettings settings;
    EXPECT_FALSE ((bool) PatternSerializer::saveSequenceSettings (settings)[ID::stackGlobalPinned]);
    settings.globalStkBankIdx = 0;
    EXPECT_TRUE ((bool) PatternSerializer::saveSequenceSettings (settings)[ID::stackGlobalPinned]);
}

// The bank selectors are taken as found and written back as read; the code that picks a bank with them keeps it
// inside its bank list.
TEST (PatternFileSequenceSettings, BankSelectorsAreTakenAsFound)
{
    const char* xml = R"(<SeqSettings selectedDirBank="7" globalDirBankIdx="-3" selectedClkBank="4"
        globalClkBankIdx="99" selectedStkBank="12" globalStkBankIdx="-9" stackGlobalPinned="1"/>)";
    const auto settings = loadXml (xml);
    EXPECT_EQ (settings.selectedDirBank, 7);
    EXPECT_EQ (settings.globalDirBankIdx, -3);
    EXPECT_EQ (settings.selectedClkBank, 4);
    EXPECT_EQ (settings.globalClkBankIdx, 99);
    EXPECT_EQ (settings.selectedStkBank, 12);
    EXPECT_EQ (settings.globalStkBankIdx, -9);

    const auto written = PatternSerializer::saveSequenceSettings (settings);
    // Both sides are cast to int because properties parsed from XML hold text, while save may
    // write numbers.
    for (const auto* key : {"selectedDirBank", "globalDirBankIdx", "selectedClkBank", "globalClkBankIdx",
                            "selectedStkBank", "globalStkBankIdx"})
        EXPECT_EQ ((int) written[juce::Identifier (key)],
                   (int) PatternSerializer::patternFromXml (juce::String (xml))[juce::Identifier (key)])
            << key;
}

TEST (PatternFileSequenceSettings, ClockCircles)
{
    // Each character sets the circle at its position, and positions past the end of the text stay
    // on. "1101" turns off circle 2 alone.
    const auto fourCharacters = loadXml (R"(<SeqSettings><ClkBank index="0" clockCircles="1101"/></SeqSettings>)");
    const auto& circles = fourCharacters.clockBanks[0].clockCircles;
    EXPECT_TRUE (circles[0] && circles[1] && !circles[2] && circles[3]);
    for (std::size_t i = 4; i < circles.size(); ++i)
        EXPECT_TRUE (circles[i]);

    // A character that is neither 0 nor 1 still uses up its position and reads as off.
    const auto letter = loadXml (R"(<SeqSettings><ClkBank index="1" clockCircles="x"/></SeqSettings>)");
    EXPECT_FALSE (letter.clockBanks[1].clockCircles[0]);
    EXPECT_TRUE (letter.clockBanks[1].clockCircles[1]);

    SequenceSettings settings;
    settings.clockBanks[2].clockCircles[1] = false;
    // getChildWithName returns the first match, clock bank 0, which the edit to bank 2 must leave
    // untouched.
    const auto written = PatternSerializer::saveSequenceSettings (settings).getChildWithName (ID::ClkBank);
    EXPECT_EQ (written[ID::clockCircles].toString(), "11111111111111111111111111111111");
    // Child 6 has to be clock bank 2, so this lookup depends on the order in which save appends
    // the banks. Another child placed before it would shift the index.
    const auto third = PatternSerializer::saveSequenceSettings (settings).getChild (6);
    EXPECT_EQ (third[ID::clockCircles].toString(), "10111111111111111111111111111111");
}

TEST (PatternFileSequenceSettings, ClockBankClamps)
{
    struct Case
    {
        const char* attributes;
        // A pointer to member lets each row name the field it checks, so one loop serves them all.
        int ClockBank::*field;
        int expected;
    };
    const Case cases[] = {
        {R"(clockResolutionValue="0")", &ClockBank::clockResolutionValue, 1},
        {R"(clockResolutionValue="12")", &ClockBank::clockResolutionValue, 10},
        {R"(clockSwingPercent="5")", &ClockBank::clockSwingPercent, 10},
        {R"(clockSwingPercent="95")", &ClockBank::clockSwingPercent, 90},
        {R"(clockRhythmMode="3")", &ClockBank::clockRhythmMode, 2},
        {R"(clockReadValue="33")", &ClockBank::clockReadValue, 33}, // as found
        {R"(clockReadValue="-1")", &ClockBank::clockReadValue, -1},
        {R"(clockFitValue="77")", &ClockBank::clockFitValue, 77},
    };
    for (const auto& c : cases)
    {
        const auto xml = juce::String ("<SeqSettings><ClkBank index=\"2\" ") + c.attributes + "/></SeqSettings>";
        EXPECT_EQ (PatternSerializer::loadSequenceSettings (PatternSerializer::patternFromXml (xml)).clockBanks[2].*
                       c.field,
                   c.expected)
            << c.attributes;
    }
}

TEST (PatternFileSequenceSettings, BankChildren)
{
    const auto settings = loadXml (R"(<SeqSettings>
        <DirBank index="1" stepValues="2,-1" stepKnobCount="9"/>
        <DirBank index="4" directionState="3"/>
        <StkBank index="3" knobCount="3"><StkEntry offset="5" isSemitone="1"/><StkEntry/><Other/></StkBank>
        <StkBank index="12" knobCount="2"/>
        <ClkBank index="0" clockSyncMode="2"/>
        <DirBank index="1" stepValues="4"/>
      </SeqSettings>)");
    EXPECT_EQ (settings.directionBanks[1].stepValues, (std::array<int, 8>{4, 1, 1, 1, 1, 1, 1, 1}))
        << "a later child with the same index replaces the earlier one";
    // The later child replaces the whole bank instead of merging into it: the 9 from the earlier
    // child is gone and the default 1 is back.
    EXPECT_EQ (settings.directionBanks[1].stepKnobCount, 1);

    // Loads the earlier child alone, to show that its values are readable and were lost above only
    // through replacement.
    const auto first =
        loadXml (R"(<SeqSettings><DirBank index="1" stepValues="2,-1" stepKnobCount="9"/></SeqSettings>)");
    EXPECT_EQ (first.directionBanks[1].stepValues, (std::array<int, 8>{2, -1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ (first.directionBanks[1].stepKnobCount, 9) << "as found; the pattern reads at most eight steps";

    EXPECT_TRUE (settings.directionBanks[0] == DirectionBank{});
    // Bank 3 staying at its defaults also rules out clamping the index, which would have put
    // directionState 3 here.
    EXPECT_TRUE (settings.directionBanks[3] == DirectionBank{}) << "index 4 is skipped";
    EXPECT_EQ (settings.stackBanks[3].knobCount, 3);
    // ASSERT stops the test before the indexing below could run past a shorter list. The count of
    // 2 also shows that the Other child adds no entry.
    ASSERT_EQ (settings.stackBanks[3].entries.size(), 2u);
    EXPECT_TRUE ((settings.stackBanks[3].entries[0] == StackEntry{5, true}));
    EXPECT_TRUE ((settings.stackBanks[3].entries[1] == StackEntry{1, false}));
    EXPECT_TRUE (settings.stackBanks[11] == StackBank{}) << "index 12 is skipped";
    EXPECT_EQ (settings.clockSyncMode, 0) << "the clock bank's sync mode is the migration's to move";
}
} // namespace
