#include "persistence/StateMigration.h"

#include "persistence/PatternSerializer.h"

#include <gtest/gtest.h>

namespace
{
using PatternID = PatternSerializer::ID;

juce::ValueTree parse (const juce::String& xml)
{
    const auto tree = PatternSerializer::patternFromXml (xml);
    EXPECT_TRUE (tree.isValid()) << xml;
    return tree;
}

juce::String text (const juce::ValueTree& row, const juce::Identifier& key)
{
    return row[key].toString();
}

TEST (StateMigration, FrameRules)
{
    EXPECT_FALSE (StateMigration::migratePatternToCurrent ({}, 4).isValid());

    const auto notAPatch = parse ("<Preset version=\"1\"/>");
    EXPECT_TRUE (StateMigration::migratePatternToCurrent (notAPatch, 4).isEquivalentTo (notAPatch));

    const auto newer =
        StateMigration::migratePatternToCurrent (parse ("<Patch version=\"7\"><SeqSettings/></Patch>"), 4);
    EXPECT_EQ ((int) newer[PatternID::version], 7);
    EXPECT_FALSE (newer.hasProperty (PatternID::userComment)) << "a newer tree is read as it is";

    const auto lowTarget = StateMigration::migratePatternToCurrent (parse ("<Patch version=\"0\"/>"), 1);
    EXPECT_EQ ((int) lowTarget[PatternID::version], 1);
    EXPECT_FALSE (lowTarget.hasProperty (PatternID::userComment)) << "no supplied keys below version 2";

    const auto patch = parse ("<Patch version=\"1\"><SeqSettings/></Patch>");
    const auto before = patch.createCopy();
    StateMigration::migratePatternToCurrent (patch, 4);
    EXPECT_TRUE (patch.isEquivalentTo (before)) << "the input is never modified";
}

TEST (StateMigration, PatternKeysAreSuppliedWhenMissing)
{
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

    const auto kept = StateMigration::migratePatternToCurrent (
        parse (R"(<Patch version="4" userComment="mine"><SeqSettings clockSyncMode="1" midiVelocityEnabled="0">
                  <ClkBank index="0" clockSyncMode="2"/></SeqSettings></Patch>)"),
        4);
    EXPECT_EQ (text (kept, PatternID::userComment), "mine");
    EXPECT_EQ ((int) kept.getChild (0)[PatternID::clockSyncMode], 1);
    EXPECT_FALSE ((bool) kept.getChild (0)[PatternID::midiVelocityEnabled]);

    const auto withoutBankSync = StateMigration::migratePatternToCurrent (
        parse (R"(<Patch><SeqSettings><ClkBank index="0"/></SeqSettings></Patch>)"), 4);
    EXPECT_FALSE (withoutBankSync.getChild (0).hasProperty (PatternID::clockSyncMode));
}

} // namespace
