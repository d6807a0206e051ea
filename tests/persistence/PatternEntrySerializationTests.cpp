/*
 * Checks how a single step entry travels between an IntervalEntry and its Entry tree. The tests
 * either save an entry and look at the tree, or build a small tree, from XML or property by
 * property, and look at the entry it loads into. Together they fix the defaults for missing
 * values, the ranges stored values are brought into, the reading of older ratchet modes and
 * controller cells, and the order of the snapshot keys.
 */
#include "persistence/PatternSerializer.h"

#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

namespace
{
using ID = PatternSerializer::ID;

// The type check records a failure but does not stop, so the entry is still loaded from whatever
// tree came back. The root here is a bare Entry, not a whole Patch.
IntervalEntry loadEntryXml (const char* xml)
{
    const auto tree = PatternSerializer::patternFromXml (juce::String::fromUTF8 (xml));
    EXPECT_TRUE (tree.hasType (ID::Entry)) << xml;
    return PatternSerializer::loadIntervalEntry (tree);
}

TEST (PatternFileEntry, EveryStoredFieldSurvivesAndTheArpeggioOverrideResets)
{
    auto entry = velmo::test::makeEditedEntry (3);
    const auto loaded = PatternSerializer::loadIntervalEntry (PatternSerializer::saveIntervalEntry (entry));
    EXPECT_TRUE (loaded == entry);

    // Set only after the full comparison, because this field is not kept: an entry saved with 250
    // comes back with kArpOverrideNone and would no longer be equal.
    entry.arpOverrideMs = 250;
    EXPECT_EQ (PatternSerializer::loadIntervalEntry (PatternSerializer::saveIntervalEntry (entry)).arpOverrideMs,
               IntervalEntry::kArpOverrideNone);
}

// When both column modes are 0 the older combined mode fills them, so {0, 0, 5} is clamped to 2
// and written three times. Once a column is set the older mode is ignored: {1, 0, 2} writes 1, 1,
// 0. Columns are clamped to 0..2, so 7 and -1 become 2 and 0.
TEST (PatternFileEntry, RatchetModesAreWrittenForOlderReaders)
{
    struct Case
    {
        int countMode, timingMode, olderMode;
        int writtenCombined, writtenCount, writtenTiming;
    };
    const Case cases[] = {
        {0, 2, 1, 2, 0, 2}, {0, 0, 5, 2, 2, 2}, {1, 0, 2, 1, 1, 0}, {0, 0, 0, 0, 0, 0}, {7, -1, 0, 2, 2, 0}};
    for (const auto& c : cases)
    {
        IntervalEntry entry;
        entry.ratchetCountMode = c.countMode;
        entry.ratchetTimingMode = c.timingMode;
        entry.ratchetMode = c.olderMode;
        const auto tree = PatternSerializer::saveIntervalEntry (entry);
        EXPECT_EQ ((int) tree[ID::ratchetMode], c.writtenCombined);
        EXPECT_EQ ((int) tree[ID::ratchetCountMode], c.writtenCount);
        EXPECT_EQ ((int) tree[ID::ratchetTimingMode], c.writtenTiming);
    }

    // A tree with only the combined mode gives both columns that mode.
    const auto older = loadEntryXml (R"(<Entry ratchetMode="1"/>)");
    EXPECT_EQ (older.ratchetCountMode, 1);
    EXPECT_EQ (older.ratchetTimingMode, 1);
    EXPECT_EQ (older.ratchetMode, 1);
    const auto newer = loadEntryXml (R"(<Entry ratchetCountMode="2" ratchetTimingMode="0"/>)");
    // Without a stored combined mode it is derived from the columns, here count 2 and timing 0.
    EXPECT_EQ (newer.ratchetMode, 2);
}

// Positions after the end of the text take the default of -1, while an empty position between or
// after commas reads as 0, so "1,,2" gives 1, 0, 2, -1. A fifth number is dropped, text with no
// leading number reads as 0, letters after a number are ignored, and 99999999999 stops at the
// largest int.
TEST (PatternFileEntry, ListTextsFillMissingPositions)
{
    struct Case
    {
        const char* text;
        std::array<int, 4> expected;
    };
    const Case cases[] = {{"3", {3, -1, -1, -1}},
                          {"1,,2", {1, 0, 2, -1}},
                          {"1,2,3,4,5", {1, 2, 3, 4}},
                          {"", {-1, -1, -1, -1}},
                          {"x,-7y", {0, -7, -1, -1}},
                          {" 6 ,", {6, 0, -1, -1}},
                          {"99999999999", {2147483647, -1, -1, -1}}};
    for (const auto& c : cases)
    {
        auto tree = juce::ValueTree (ID::Entry);
        tree.setProperty (ID::stackBanks, c.text, nullptr);
        EXPECT_EQ (PatternSerializer::loadIntervalEntry (tree).stackBanks, c.expected) << c.text;
    }

    const auto missing = loadEntryXml ("<Entry/>");
    EXPECT_EQ (missing.probClockBanks, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    // Float lists default to 1: the empty second place still reads as 0, while nan and 1e400,
    // which has no finite float value, fall back to 1.
    const auto floats = loadEntryXml (R"(<Entry probStackBanks="0.5,,nan,1e400"/>)");
    EXPECT_EQ (floats.probStackBanks, (std::array<float, 4>{0.5f, 0.0f, 1.0f, 1.0f}));

    IntervalEntry entry;
    entry.probStackBanks = {1.0f, 0.5f, 1.0f, 1.0f};
    EXPECT_EQ (PatternSerializer::saveIntervalEntry (entry)[ID::probStackBanks].toString(),
               "1.000000,0.500000,1.000000,1.000000");
    EXPECT_EQ (PatternSerializer::saveIntervalEntry (entry)[ID::stackBanks].toString(), "-1,-1,-1,-1");
}

// The mask follows two rules at once: it is held within 1..15 and its lowest bit is set, so 6
// (binary 0110) loads as 7. A step does not keep output code 17, which loads as 18, whereas 40 is
// clamped to 16. Velocity 900 and step direction -40 stay as stored, so the range of a loaded
// field cannot be taken for granted.
TEST (PatternFileEntry, ValuesAreClampedWhereTheFormatSays)
{
    struct Case
    {
        const char* key;
        const char* stored;
        int IntervalEntry::*field;
        int expected;
    };
    const Case cases[] = {
        {"alternateIndex", "0", &IntervalEntry::alternateIndex, 1},
        {"alternateIndex", "9", &IntervalEntry::alternateIndex, 4},
        {"alternateActiveMask", "6", &IntervalEntry::alternateActiveMask, 7},
        {"alternateActiveMask", "-2", &IntervalEntry::alternateActiveMask, 1},
        {"alternateActiveMask", "40", &IntervalEntry::alternateActiveMask, 15},
        {"alternateIndexMode", "3", &IntervalEntry::alternateIndexMode, 2},
        {"alternatePlaybackMode", "-1", &IntervalEntry::alternatePlaybackMode, 0},
        {"ratchetDelayMs", "9000", &IntervalEntry::ratchetDelayMs, 5000},
        {"ratchetDelaySyncValue", "-3", &IntervalEntry::ratchetDelaySyncValue, 0},
        {"ratchetDelaySyncValue", "20", &IntervalEntry::ratchetDelaySyncValue, 16},
        {"velocityInterp", "7", &IntervalEntry::velocityInterp, 3},
        {"gateInterp", "-7", &IntervalEntry::gateInterp, 0},
        {"midiOutChannel", "17", &IntervalEntry::midiOutChannel, 18},
        {"midiOutChannel", "0", &IntervalEntry::midiOutChannel, 1},
        {"midiOutChannel", "40", &IntervalEntry::midiOutChannel, 16},
        {"midiCcLaneCount", "30", &IntervalEntry::midiCcLaneCount, 30}, // as found; a step uses at most 12
        {"stackBankCount", "0", &IntervalEntry::stackBankCount, 1},
        {"clockBankCount", "9", &IntervalEntry::clockBankCount, 4},
        {"velocity", "900", &IntervalEntry::velocity, 900},
        {"stepDirection", "-40", &IntervalEntry::stepDirection, -40},
        {"semitones", "abc", &IntervalEntry::semitones, 0},
    };
    for (const auto& c : cases)
    {
        auto tree = juce::ValueTree (ID::Entry);
        tree.setProperty (juce::Identifier (c.key), c.stored, nullptr);
        EXPECT_EQ (PatternSerializer::loadIntervalEntry (tree).*c.field, c.expected) << c.key << "=" << c.stored;
    }

    // Controller number 128 is kept, but 300 is clamped to 127, not 128. Index 12 lies past the
    // last of the twelve lanes, which run from 0 to 11.
    const auto cells = loadEntryXml (R"(<Entry midiCcLaneCount="2">
        <CcLane index="0" ccNumber="128" ccValueInterp="-1"/><CcLane index="1" ccNumber="300" ccValueInterp="9"/>
        <CcLane index="12" ccNumber="5"/></Entry>)");
    EXPECT_EQ (cells.ccLanes[0].ccNumber, 128);
    EXPECT_EQ (cells.ccLanes[0].ccValueInterp, 0);
    EXPECT_EQ (cells.ccLanes[1].ccNumber, 127);
    EXPECT_EQ (cells.ccLanes[1].ccValueInterp, 3);

    const auto snapshot = loadEntryXml (R"(<Entry><AltSnapshots><AltSnap index="0" midiOutChannel="17"
        ratchetDelayMs="-5" clockBankCount="0"/></AltSnapshots></Entry>)");
    EXPECT_EQ (snapshot.altSnapshots[0].midiOutChannel, 18);
    EXPECT_EQ (snapshot.altSnapshots[0].ratchetDelayMs, 0);
    EXPECT_EQ (snapshot.altSnapshots[0].clockBankCount, 1);
}

// With a lane count of 0 the further cells decide: CcB belongs to the second lane, and its 74
// replaces the 20 that CcLane 1 holds. With a count of 3 the numbered lane wins and 20 stays.
TEST (PatternFileEntry, TreesWithoutTwelveLanesKeepTheirFourLanesInTheFurtherCells)
{
    const auto older = loadEntryXml (R"(<Entry midiCcLaneCount="0">
        <CcLane index="1" ccNumber="20"/><CcB ccNumber="74" ccValue="10"/></Entry>)");
    EXPECT_EQ (older.ccLanes[1].ccNumber, 74);
    EXPECT_EQ (older.ccLanes[1].ccValue, 10);
    EXPECT_TRUE (older.ccLanes[0] == IntervalEntry::CcLane{});
    EXPECT_EQ (older.ccB.ccNumber, 74);

    const auto current = loadEntryXml (R"(<Entry midiCcLaneCount="3">
        <CcLane index="1" ccNumber="20"/><CcB ccNumber="74"/></Entry>)");
    EXPECT_EQ (current.ccLanes[1].ccNumber, 20);
}

// An entry without snapshots of its own is saved with neither flag nor element. On load, index 7
// is skipped, absent snapshots stay default, and a lone ratchetMode fills the snapshot's count
// mode as it does for a step. The flag counts only when the AltSnapshots element is there too.
TEST (PatternFileEntry, AlternateSnapshots)
{
    IntervalEntry plain;
    plain.velocity = 3;
    const auto plainTree = PatternSerializer::saveIntervalEntry (plain);
    EXPECT_FALSE (plainTree.hasProperty (ID::altSnapsInited));
    EXPECT_FALSE (plainTree.getChildWithName (ID::AltSnapshots).isValid());
    EXPECT_EQ (plainTree.getNumChildren(), 16) << "twelve lanes and four further cells";

    const auto partial = loadEntryXml (R"(<Entry altSnapsInited="1"><AltSnapshots>
        <AltSnap index="2" velocity="12" ratchetMode="1"/><AltSnap index="7" velocity="1"/></AltSnapshots></Entry>)");
    EXPECT_TRUE (partial.altSnapsInited);
    EXPECT_EQ (partial.altSnapshots[2].velocity, 12);
    EXPECT_EQ (partial.altSnapshots[2].ratchetCountMode, 1);
    EXPECT_TRUE (partial.altSnapshots[0] == IntervalEntry::AlternateSnapshot{});
    EXPECT_TRUE (partial.altSnapshots[1] == IntervalEntry::AlternateSnapshot{});
    EXPECT_TRUE (partial.altSnapshots[3] == IntervalEntry::AlternateSnapshot{});

    const auto flagWithoutElement = loadEntryXml (R"(<Entry altSnapsInited="1"/>)");
    EXPECT_FALSE (flagWithoutElement.altSnapsInited);
}

// The keys are joined into one string, so a missing, added or moved key fails. Saved text follows
// this order, so reordering what the writer sets changes the file even when the values stay the
// same.
TEST (PatternFileEntry, SnapshotKeysAreWrittenInTheirOwnOrder)
{
    auto entry = velmo::test::makeEditedEntry (1);
    const auto snapshot = PatternSerializer::saveIntervalEntry (entry).getChildWithName (ID::AltSnapshots).getChild (1);
    juce::StringArray keys;
    for (int i = 0; i < snapshot.getNumProperties(); ++i)
        keys.add (snapshot.getPropertyName (i).toString());
    EXPECT_EQ (keys.joinIntoString (" "),
               "index velocity noteLengthOverride noteDurationOverride stackBankA stackBankB stackBanks "
               "stackBankModes probStackBanks stackBankCount stackNoteGateOverride ratchetCount ratchetTiming "
               "ratchetDelayMs ratchetDelaySyncValue stepDirection stepRest velocityMode gateMode velocityInterp "
               "gateInterp durationMode restMode stackBankMode stackBankBMode ratchetMode ratchetCountMode "
               "ratchetTimingMode stackRelation clockBankOverride clockBankB clockBanks clockBankModes "
               "probClockBanks clockBankCount clockBankMode clockBankBMode clockRelation probVelocity probGate "
               "probRest probStackA probStackB probClockBank probClockBankB probRatchet midiCcLaneCount "
               "midiOutChannel");
    EXPECT_EQ ((int) snapshot[ID::index], 1);
}

TEST (PatternFileEntry, NonFiniteAndHugeNumbersTakeTheirDefaults)
{
    // Setting numbers directly on the tree bypasses text parsing. Float fields take their default
    // when the number is not finite or does not fit a float; int fields saturate, with 2 to the
    // 40th loading as the largest int, and NaN loads as 0.
    auto tree = juce::ValueTree (ID::Entry);
    tree.setProperty (ID::noteLengthOverride, std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.setProperty (ID::noteDurationOverride, 1.0e300, nullptr);
    tree.setProperty (ID::probGate, -std::numeric_limits<double>::infinity(), nullptr);
    tree.setProperty (ID::velocity, 1.0e300, nullptr);
    tree.setProperty (ID::ratchetDelayMs, std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.setProperty (ID::semitones, (juce::int64) 1 << 40, nullptr);
    tree.setProperty (ID::portamento, -1.0e12, nullptr);
    const auto entry = PatternSerializer::loadIntervalEntry (tree);
    EXPECT_EQ (entry.noteLengthOverride, -1.0f);
    EXPECT_EQ (entry.noteDurationOverride, 0.0f);
    EXPECT_EQ (entry.probGate, 1.0f);
    EXPECT_EQ (entry.velocity, std::numeric_limits<int>::max());
    EXPECT_EQ (entry.ratchetDelayMs, 0);
    EXPECT_EQ (entry.semitones, std::numeric_limits<int>::max());
    EXPECT_EQ (entry.portamento, std::numeric_limits<int>::min());

    // The same limits through text: 1e39 exceeds the largest float, about 3.4e38, and gives the
    // default of 1, while -2147483648 is exactly the smallest int and is kept.
    const auto text = loadEntryXml (R"(<Entry noteLengthOverride="inf" probRest="1e39" velocity="-2147483648"
        portamento="-99999999999999999999999"/>)");
    EXPECT_EQ (text.noteLengthOverride, -1.0f);
    EXPECT_EQ (text.probRest, 1.0f);
    EXPECT_EQ (text.velocity, std::numeric_limits<int>::min());
    EXPECT_EQ (text.portamento, std::numeric_limits<int>::min());
}
} // namespace
