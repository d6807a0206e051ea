/*
 * Checks how StateMigration brings stored pattern and preset trees up to a target version, usually
 * 4 for patterns and 13 for presets. Inputs are written as XML text and read through
 * PresetSerializer, and the migrated tree is then compared key by key. The row tests go through
 * migrateRow, where the starting version picks the first step that runs: a row given at version 8
 * passes through step 8 and the steps after it, while one at 13 passes none. An expected value is
 * therefore what the whole remaining chain leaves, not the output of a single step.
 */
#include "persistence/StateMigration.h"

#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"

#include <gtest/gtest.h>

namespace
{
using PatternID = PatternSerializer::ID;
using PresetID = PresetSerializer::ID;

// Reads Patch roots as well as Preset roots. The check is non-fatal, so a typing error in a test's
// XML prints the text and the test goes on with an invalid tree.
juce::ValueTree parse (const juce::String& xml)
{
    const auto tree = PresetSerializer::presetFromXml (xml);
    EXPECT_TRUE (tree.isValid()) << xml;
    return tree;
}

// A preset at the given version holding one Global Matrix row with the given attributes, migrated to 13.
juce::ValueTree migrateRow (int version, const juce::String& rowAttributes)
{
    // The attributes are pasted in unescaped, so callers must pass well-formed name="value" pairs.
    const auto preset = parse ("<Preset version=\"" + juce::String (version) + "\"><GlobalModMatrix><MatrixRow " +
                               rowAttributes + "/></GlobalModMatrix></Preset>");
    const auto migrated = StateMigration::migratePresetToCurrent (preset, 13);
    EXPECT_EQ ((int) migrated[PresetID::version], 13);
    // If a step removed the row, this gives an invalid tree, whose properties read as void.
    return migrated.getChildWithName (PresetID::GlobalModMatrix).getChild (0);
}

// A missing key and an empty value both give "". Tests that must tell them apart use hasProperty
// as well.
juce::String text (const juce::ValueTree& row, const juce::Identifier& key)
{
    return row[key].toString();
}

TEST (StateMigration, FrameRules)
{
    // An invalid tree stays invalid instead of becoming an empty tree with a version.
    EXPECT_FALSE (StateMigration::migratePatternToCurrent ({}, 4).isValid());
    EXPECT_FALSE (StateMigration::migratePresetToCurrent ({}, 13).isValid());

    const auto patch = parse ("<Patch version=\"1\"/>");
    const auto notAPreset = StateMigration::migratePresetToCurrent (patch, 13);
    EXPECT_TRUE (notAPreset.isEquivalentTo (patch));
    // ValueTree handles share their data and getProperty returns a reference to the stored value,
    // so different addresses show that the result has its own storage even though nothing was
    // changed.
    EXPECT_NE (&notAPreset.getProperty (PatternID::version), &patch.getProperty (PatternID::version)) << "a copy";

    // The Block has no blockId, which a migration would supply, so its absence shows that the tree
    // was left alone and not just its version number.
    const auto newer = StateMigration::migratePresetToCurrent (parse ("<Preset version=\"14\"><Block/></Preset>"), 13);
    EXPECT_EQ ((int) newer[PresetID::version], 14);
    EXPECT_FALSE (newer.getChild (0).hasProperty (PresetID::blockId)) << "a newer tree is read as it is";

    // A version below zero counts as old and is still brought up to the target.
    const auto negative = StateMigration::migratePresetToCurrent (parse ("<Preset version=\"-3\"/>"), 13);
    EXPECT_EQ ((int) negative[PresetID::version], 13);

    const auto lowTarget = StateMigration::migratePatternToCurrent (parse ("<Patch version=\"0\"/>"), 1);
    EXPECT_EQ ((int) lowTarget[PatternID::version], 1);
    EXPECT_FALSE (lowTarget.hasProperty (PatternID::userComment)) << "no supplied keys below version 2";
}

TEST (StateMigration, TheInputIsNeverModified)
{
    // Holds several things a migration changes: an old nested Patch, a row whose index is past the
    // first eight, and a row with a source detail to split. Changing any of them in place would
    // show in the caller's tree.
    const auto preset = parse (R"(<Preset version="3"><Block><Patch version="1"><SeqSettings/></Patch></Block>
        <GlobalModMatrix><MatrixRow index="9"/><MatrixRow sourceId="3" sourceDetailId="2"/></GlobalModMatrix></Preset>)");
    // A deep copy is needed here, since a plain assignment would share the data and change along
    // with it.
    const auto before = preset.createCopy();
    const auto migrated = StateMigration::migratePresetToCurrent (preset, 13);
    EXPECT_TRUE (preset.isEquivalentTo (before));
    EXPECT_FALSE (migrated.isEquivalentTo (before));
}

TEST (StateMigration, PatternKeysAreSuppliedWhenMissing)
{
    // The first bank with index 0 supplies the mode, and its 5 comes out as 2. The banks with
    // index 1 or no index would have given 1, and the later index 0 bank would have given 0, so 2
    // can't come from a wrong pick.
    const auto patch = StateMigration::migratePatternToCurrent (
        parse (R"(<Patch version="1"><SeqSettings><ClkBank index="1" clockSyncMode="1"/><ClkBank clockSyncMode="1"/>
                  <ClkBank index="0" clockSyncMode="5"/><ClkBank index="0" clockSyncMode="0"/></SeqSettings></Patch>)"),
        4);
    EXPECT_EQ ((int) patch[PatternID::version], 4);
    EXPECT_TRUE (patch.hasProperty (PatternID::userComment));
    EXPECT_EQ (text (patch, PatternID::userComment), "");
    const auto settings = patch.getChildWithName (PatternID::SeqSettings);
    EXPECT_EQ ((int) settings[PatternID::clockSyncMode], 2);
    EXPECT_TRUE ((bool) settings[PatternID::midiVelocityEnabled]);

    // Keys that are present win over supplied ones: the mode stays 1 although bank 0 says 2, and
    // the velocity flag stays off although the supplied value is on.
    const auto kept = StateMigration::migratePatternToCurrent (
        parse (R"(<Patch version="4" userComment="mine"><SeqSettings clockSyncMode="1" midiVelocityEnabled="0">
                  <ClkBank index="0" clockSyncMode="2"/></SeqSettings></Patch>)"),
        4);
    EXPECT_EQ (text (kept, PatternID::userComment), "mine");
    EXPECT_EQ ((int) kept.getChild (0)[PatternID::clockSyncMode], 1);
    EXPECT_FALSE ((bool) kept.getChild (0)[PatternID::midiVelocityEnabled]);

    // With no version and no mode in bank 0, the key is left missing rather than filled with a
    // default.
    const auto withoutBankSync = StateMigration::migratePatternToCurrent (
        parse (R"(<Patch><SeqSettings><ClkBank index="0"/></SeqSettings></Patch>)"), 4);
    EXPECT_FALSE (withoutBankSync.getChild (0).hasProperty (PatternID::clockSyncMode));
}

TEST (StateMigration, BlocksGetIdsMultipliersAndCurrentPatterns)
{
    // The preset is already at 13, so these keys are supplied whatever the stored version.
    const auto preset = StateMigration::migratePresetToCurrent (parse (R"(<Preset version="13">
            <Block blockId="0" index="4"/>
            <Block blockId="77" internalMidiClockMultiplier="4"/>
            <Block/>
            <Block blockId="-6" index="-9"/>
            <Block index="2"><Other/><Patch version="1"/><Patch version="1"/></Block>
          </Preset>)"),
                                                                13);
    // An id of zero or less counts as missing and is replaced by index + 1, so index 4 gives 5,
    // while index -9 ends at 1. The third block has no index and gets 3, one more than its
    // position. The last gets 3 from index 2, so supplied ids may repeat.
    const std::int64_t ids[] = {5, 77, 3, 1, 3};
    for (int i = 0; i < 5; ++i)
    {
        const auto block = preset.getChild (i);
        EXPECT_EQ ((juce::int64) block[PresetID::blockId], ids[i]) << "block " << i;
        // Supplied ids are stored as int64. Block 1 is exempt because its 77 is kept as it was
        // read.
        EXPECT_TRUE (i == 1 || block[PresetID::blockId].isInt64()) << "block " << i;
        EXPECT_EQ ((int) block[PresetID::internalMidiClockMultiplier], i == 1 ? 4 : 1);
    }

    const auto last = preset.getChild (4);
    // Other stands before the patterns, so the Patch must be found by type and not by position.
    EXPECT_TRUE (last.getChild (0).hasType ("Other"));
    EXPECT_EQ ((int) last.getChild (1)[PatternID::version], 4) << "the first Patch is migrated in place";
    EXPECT_TRUE (last.getChild (1).hasProperty (PatternID::userComment));
    EXPECT_EQ ((int) last.getChild (2)[PatternID::version], 1) << "only the first Patch counts";
}

TEST (StateMigration, Step4KeepsTheFirstEightGlobalRows)
{
    // Twelve rows with indices 0 to 11 and one without an index: eight of the first kind and the
    // last one stay, which makes nine.
    auto xml = juce::String ("<Preset version=\"4\"><GlobalModMatrix>");
    for (int i = 0; i < 12; ++i)
        xml << "<MatrixRow index=\"" << i << "\"/>";
    xml << "<MatrixRow amount=\"5\"/></GlobalModMatrix></Preset>";
    const auto matrix = StateMigration::migratePresetToCurrent (parse (xml), 13).getChild (0);
    ASSERT_EQ (matrix.getNumChildren(), 9);
    EXPECT_EQ ((int) matrix.getChild (7)[PresetID::index], 7);
    EXPECT_EQ ((int) matrix.getChild (8)[PresetID::amount], 5) << "a row without an index stays";

    // The same rows at version 5 start after step 4, so all 13 stay.
    const auto current =
        StateMigration::migratePresetToCurrent (parse (xml.replace ("version=\"4\"", "version=\"5\"")), 13);
    EXPECT_EQ (current.getChild (0).getNumChildren(), 13);
}

TEST (StateMigration, Step7GivesSingleNoteRowsTheirNote)
{
    struct Case
    {
        const char* row;
        const char* choices;
        int behaviour;
    };
    // The note comes from rangeMax, or is 127 when that is missing, and the behaviour then goes
    // from 2 to 0. In the last four rows the destination, existing choices, detail or source rules
    // the step out, and the behaviour stays 2.
    const Case cases[] = {
        {R"(sourceId="10003" sourceDetailId="1060" destinationId="4" rangeMax="72" eventBehaviorId="2")", "72", 0},
        {R"(sourceId="10003" sourceDetailId="1060" destinationId="4" eventBehaviorId="2")", "127", 0},
        {R"(sourceId="10003" sourceDetailId="1060" destinationId="30001" rangeMax="72" eventBehaviorId="2")", "", 2},
        {R"(sourceId="10003" sourceDetailId="1060" destinationId="4" eventChoices="9" eventBehaviorId="2")", "9", 2},
        {R"(sourceId="10003" sourceDetailId="1" destinationId="4" rangeMax="72" eventBehaviorId="2")", "", 2},
        {R"(sourceId="2" sourceDetailId="1060" destinationId="4" rangeMax="72" eventBehaviorId="2")", "", 2},
    };
    for (const auto& c : cases)
    {
        const auto row = migrateRow (7, c.row);
        EXPECT_EQ (text (row, PresetID::eventChoices), c.choices) << c.row;
        EXPECT_EQ ((int) row[PresetID::eventBehaviorId], c.behaviour) << c.row;
    }
}

TEST (StateMigration, Steps8And9TurnGatedRowsIntoChoiceLists)
{
    struct Case
    {
        int version;
        const char* row;
        int method;
        const char* choices; // nullptr: left missing
    };
    // Rows at version 8 that qualify switch to method 1, and step 9 then writes no list for them.
    // Rows at version 9 start after that switch, so step 9 spells out their range instead, putting
    // swapped ends in order: 64 and 60 give 60 to 64.
    const Case cases[] = {
        {8, R"(sourceId="10001" sourceDetailId="1" destinationId="4")", 1, nullptr},
        {8, R"(sourceId="10001" sourceDetailId="2005" destinationId="4")", 1, nullptr},
        {8, R"(sourceId="10001" sourceDetailId="3000" destinationId="4")", 0, nullptr},
        {8, R"(sourceId="10001" sourceDetailId="1" destinationId="50003")", 0, nullptr},
        {8, R"(sourceId="10001" sourceDetailId="1" destinationId="51002")", 0, nullptr},
        {9, R"(sourceId="10001" sourceDetailId="1" destinationId="4" rangeMin="64" rangeMax="60")", 1,
         "60,61,62,63,64"},
        {9, R"(sourceId="10001" sourceDetailId="1127" destinationId="4" rangeMin="-2" rangeMax="1")", 1, "-2,-1,0,1"},
        {9, R"(sourceId="10001" sourceDetailId="1" destinationId="4" eventSelectionMethodId="1")", 1, nullptr},
        {9, R"(sourceId="19999" sourceDetailId="1" destinationId="39999" rangeMin="1" rangeMax="3")", 0, nullptr},
    };
    for (const auto& c : cases)
    {
        const auto row = migrateRow (c.version, c.row);
        // A missing method also reads as 0, so 0 here means not switched to a list.
        EXPECT_EQ ((int) row[PresetID::eventSelectionMethodId], c.method) << c.row;
        if (c.choices == nullptr)
        {
            EXPECT_FALSE (row.hasProperty (PresetID::eventChoices)) << c.row;
        }
        else
        {
            EXPECT_EQ (text (row, PresetID::eventChoices), c.choices) << c.row;
        }
    }

    // 0 to 2000 would be 2001 choices. The list stops after 1024, counted from the low end, so the
    // last one is 1023.
    const auto wide =
        migrateRow (9, R"(sourceId="10001" sourceDetailId="1" destinationId="4" rangeMin="0" rangeMax="2000")");
    const auto choices = juce::StringArray::fromTokens (text (wide, PresetID::eventChoices), ",", "");
    ASSERT_EQ (choices.size(), 1024);
    EXPECT_EQ (choices[0], "0");
    EXPECT_EQ (choices[1023], "1023");

    // The distance between these ends is 4294967295, which does not fit an int. The list must
    // still come out at the 1024 limit.
    const auto extreme = migrateRow (9, R"(sourceId="10001" sourceDetailId="1" destinationId="4"
        rangeMin="-2147483648" rangeMax="2147483647")");
    EXPECT_EQ (juce::StringArray::fromTokens (text (extreme, PresetID::eventChoices), ",", "").size(), 1024);
}

TEST (StateMigration, Step10AddsPersistenceAndProbabilities)
{
    struct Case
    {
        const char* row;
        const char* probabilities;
        int persistence;
    };
    // One probability of 100 is added for each choice that isn't blank, so "5, ,7" gives two.
    // Existing values stay, even a single 40 beside two choices.
    const Case cases[] = {
        {R"(eventChoices="5, ,7")", "100,100", 0},
        {R"(eventChoices="" eventPersistence="3")", "", 3},
        {R"(eventChoices="1,2" eventChoiceProbabilities="40")", "40", 0},
        {R"(amount="4")", "", 0},
    };
    for (const auto& c : cases)
    {
        const auto row = migrateRow (10, c.row);
        EXPECT_EQ (text (row, PresetID::eventChoiceProbabilities), c.probabilities) << c.row;
        EXPECT_EQ ((int) row[PresetID::eventPersistence], c.persistence) << c.row;
    }
}

TEST (StateMigration, Step11SplitsCadenceDetails)
{
    struct Case
    {
        int source;
        int detail; // 0: missing
        int expectedDetail;
        int expectedQuantity;
    };
    // For source 3 the quantity is the detail less 1000: 1250 gives 250 and 5096 gives 4096. 1000
    // leaves nothing and 7000 leaves 6000, and both end at 1. Sources 10 and 11 turn small details
    // into a pair, while source 2 keeps its 1250.
    const Case cases[] = {{3, 1250, 1, 250}, {3, 7000, 1, 1},    {10, 2, 1, 4},   {11, 3, 5, 1},
                          {3, 0, 1, 1},      {3, 5096, 1, 4096}, {3, 1000, 1, 1}, {2, 1250, 1250, 1}};
    for (const auto& c : cases)
    {
        juce::String attributes = "sourceId=\"" + juce::String (c.source) + "\"";
        if (c.detail != 0)
            attributes << " sourceDetailId=\"" << c.detail << "\"";
        const auto row = migrateRow (11, attributes);
        // The default of 1 lets a key that is left out pass as 1.
        EXPECT_EQ ((int) row.getProperty (PresetID::sourceDetailId, 1), c.expectedDetail) << attributes;
        EXPECT_EQ ((int) row.getProperty (PresetID::sourceDetail2Id, 1), c.expectedQuantity) << attributes;
    }
}

TEST (StateMigration, Step12TurnsOctaveChoicesIntoSemitones)
{
    // Choices are multiplied by 12 and held at -24 at the low end, so -3 gives -24 instead of -36.
    // The blank entry is dropped, but "x" reads as 0 and keeps its place.
    const auto octaves =
        migrateRow (12, R"(sourceId="10000" sourceDetailId="1" destinationId="15" eventChoices="-3,1, ,2,x")");
    EXPECT_EQ (text (octaves, PresetID::eventChoices), "-24,12,24,0");
    EXPECT_EQ ((int) octaves[PresetID::rangeMin], -24);
    EXPECT_EQ ((int) octaves[PresetID::rangeMax], 24);

    const auto otherDestination = migrateRow (12, R"(sourceId="10000" destinationId="14" eventChoices="-3,1")");
    EXPECT_EQ (text (otherDestination, PresetID::eventChoices), "-3,1");

    // At version 13 the choices are already semitones, and multiplying again would turn 1 into 12.
    const auto current = migrateRow (13, R"(sourceId="10000" destinationId="15" eventChoices="1")");
    EXPECT_EQ (text (current, PresetID::eventChoices), "1");
}

TEST (StateMigration, StepsRunInOrderFromTheStoredVersion)
{
    // Version 6: step 7 gives the note as a choice, step 8 switches to list selection so step 9 leaves it, and
    // step 10 adds one probability for it.
    const auto row = migrateRow (6, R"(sourceId="10002" sourceDetailId="1061" destinationId="5" rangeMax="61")");
    EXPECT_EQ (text (row, PresetID::eventChoices), "61");
    EXPECT_EQ ((int) row[PresetID::eventSelectionMethodId], 1);
    EXPECT_EQ (text (row, PresetID::eventChoiceProbabilities), "100");
    EXPECT_EQ ((int) row[PresetID::eventPersistence], 0);

    // The first matrix is empty and the row sits in the second, so a step that visited both would
    // add the persistence key there.
    const auto onlyFirstMatrix = StateMigration::migratePresetToCurrent (
        parse (R"(<Preset version="10"><GlobalModMatrix/><GlobalModMatrix><MatrixRow/></GlobalModMatrix></Preset>)"),
        13);
    EXPECT_FALSE (onlyFirstMatrix.getChild (1).getChild (0).hasProperty (PresetID::eventPersistence));
}
} // namespace
