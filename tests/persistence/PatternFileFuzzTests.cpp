/*
 * Feeds altered pattern texts, byte blocks and trees to the pattern readers and checks that
 * whatever loads also saves stably. The fuzz driver is given both readers and loadsAndSavesStably,
 * which returns false for a refused tree and otherwise puts the pattern through two rounds of
 * saveAndReload.
 */
#include "persistence/PatternSerializer.h"

#include "support/FuzzInputs.h"
#include "support/PersistenceFixtures.h"
#include "support/ReaderFuzz.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::FuzzInputs;
using velmo::test::PatternFixture;

// Returns the text of the pattern passed in, not of the reloaded one, so the second call in
// loadsAndSavesStably yields the text of once.
juce::String saveAndReload (const PatternFixture& pattern, PatternFixture& reloaded)
{
    const auto saved = PatternSerializer::patternToXml (velmo::test::savePatternFixture (pattern));
    EXPECT_TRUE (velmo::test::loadPatternFixture (PatternSerializer::patternFromXml (saved), reloaded));
    return saved;
}

// Loads the tree; when it is accepted, what it saves must load again, and from then on saving and loading must
// change nothing (the first load may still normalise what the input held).
bool loadsAndSavesStably (const juce::ValueTree& tree)
{
    PatternFixture pattern;
    if (!velmo::test::loadPatternFixture (tree, pattern))
        return false;

    // The first reload is not compared with the pattern it came from. From once onward both the
    // models and the text must stay the same.
    PatternFixture once, twice;
    saveAndReload (pattern, once);
    const auto saved = saveAndReload (once, twice);
    EXPECT_TRUE (twice == once);
    EXPECT_EQ (PatternSerializer::patternToXml (velmo::test::savePatternFixture (twice)), saved);
    return true;
}

TEST (PatternFileFuzz, AnyBytesReadWithoutHarmAndWhatLoadsSavesStably)
{
    const auto golden =
        PatternSerializer::patternToXml (velmo::test::savePatternFixture (velmo::test::makeGoldenPattern()));
    juce::MemoryBlock legacy;
    ASSERT_TRUE (velmo::test::testDataFile ("legacy_pattern_v1.vlm").loadFileAsData (legacy));
    const auto small = juce::String (R"(<Patch version="4" name="n"><IntervalInput><Row semitones="3"/></IntervalInput>
        <StepFx liveBank="1"><PatternMatrix><MatrixRow index="0" sourceId="3" eventChoices="1,2"/></PatternMatrix>
        <Bank index="1" patternCutStepCount="2"><PatternEntries><Entry midiCcLaneCount="0"><CcA ccNumber="5"/>
        <AltSnapshots><AltSnap index="1"/></AltSnapshots></Entry></PatternEntries></Bank></StepFx>
        <SeqSettings><ClkBank index="0" clockSyncMode="1"/><StkBank index="2"><StkEntry/></StkBank></SeqSettings>
        <StepFxBankSequenceLayers><SeqSettings layerBankIndex="0"/></StepFxBankSequenceLayers></Patch>)");

    // The seeds are a full current file, the first version's file and a small patch with few
    // entries, each given both as bytes and as a parsed tree.
    FuzzInputs inputs (0x7a11e5, {FuzzInputs::bytesOf (golden), legacy, FuzzInputs::bytesOf (small)},
                       {PatternSerializer::patternFromXml (golden), PatternSerializer::patternFromXml (small),
                        PatternSerializer::patternFromXml (legacy.toString())});

    velmo::test::fuzzTextAndBinaryReaders (inputs, 2000, PatternSerializer::patternFromXml,
                                           PatternSerializer::patternFromMemoryBlock, loadsAndSavesStably);
}
} // namespace
