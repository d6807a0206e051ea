/*
 * Checks that presets survive being written and read, as XML text, as binary plugin state and as
 * files, and pins how the reader treats missing, repeated or out-of-range values. Most tests feed
 * a small hand-written preset through loadXml, which parses it and passes the tree to loadTree,
 * then inspect the DeviceState. Others start from a fixture state, save it through xmlOf or
 * binaryOf and compare what comes back. Loading and creating ids move process-wide counters, so
 * tests compare ids with a counter value read first, or with bounds, and one test puts the
 * counters back.
 */
#include "persistence/PresetSerializer.h"

#include "model/IdCounters.h"
#include "persistence/PatternSerializer.h"
#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
using ID = PresetSerializer::ID;

// Loads into a fresh state, so anything the tree does not set shows its default. The state is
// returned even when the result is not the expected one, which lets the caller's checks run on and
// report too.
std::unique_ptr<DeviceState> loadTree (const juce::ValueTree& tree, bool expectSuccess = true)
{
    auto state = std::make_unique<DeviceState>();
    EXPECT_EQ (PresetSerializer::loadPreset (tree, *state), expectSuccess);
    return state;
}

// Parsing is checked apart from loading, so a slip in a test's own XML is reported with the text
// itself and not just as a preset that was refused.
std::unique_ptr<DeviceState> loadXml (const juce::String& xml)
{
    const auto tree = PresetSerializer::presetFromXml (xml);
    EXPECT_TRUE (tree.isValid()) << xml;
    return loadTree (tree);
}

// A preset whose only block carries the given Block content, with extra preset children after it.
std::unique_ptr<DeviceState> loadWithOneBlock (const juce::String& extraChildren)
{
    return loadXml ("<Preset version=\"13\"><Block blockId=\"1\"/>" + extraChildren + "</Preset>");
}

juce::String xmlOf (const DeviceState& state)
{
    return PresetSerializer::presetToXml (PresetSerializer::savePreset (state));
}

juce::MemoryBlock binaryOf (const DeviceState& state)
{
    // The block starts with 13 bytes of other content. Writing must replace them: if the preset
    // were appended instead, the bytes would no longer begin with it and reading them back would
    // fail.
    juce::MemoryBlock block ("stale content", 13);
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (state), block);
    return block;
}

TEST (PresetFile, EveryStoredFieldSurvivesXmlText)
{
    const auto original = velmo::test::makeEditedDeviceState();
    const auto loaded = loadTree (PresetSerializer::presetFromXml (xmlOf (*original)));
    ASSERT_EQ (loaded->blocks.size(), original->blocks.size());
    for (std::size_t i = 0; i < loaded->blocks.size(); ++i)
    {
        // The two large parts of a block are compared before the whole block, so a failure narrows
        // down where the difference lies. The comparison of the complete states at the end covers
        // what the separate checks leave out.
        EXPECT_TRUE (loaded->blocks[i].stepFx == original->blocks[i].stepFx) << "block " << i;
        EXPECT_TRUE (loaded->blocks[i].bankSequenceLayers == original->blocks[i].bankSequenceLayers) << "block " << i;
        EXPECT_TRUE (loaded->blocks[i] == original->blocks[i]) << "block " << i;
    }
    EXPECT_TRUE (loaded->globalMatrixRows == original->globalMatrixRows);
    EXPECT_TRUE (loaded->midiPools == original->midiPools);
    EXPECT_TRUE (loaded->madrigals == original->madrigals);
    EXPECT_TRUE (*loaded == *original);
}

TEST (PresetFile, EveryStoredFieldSurvivesThePluginState)
{
    const auto original = velmo::test::makeEditedDeviceState();
    const auto bytes = binaryOf (*original);
    const auto tree = PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize());
    // Types are checked on the tree before it is loaded. Loading converts values to the type it
    // needs, so a tempo or an id that had turned into text could still load correctly and hide the
    // change.
    EXPECT_TRUE (tree[ID::tempo].isDouble());
    EXPECT_TRUE (tree.getChild (0)[ID::blockId].isInt64());
    EXPECT_TRUE (*loadTree (tree) == *original);
}

TEST (PresetFile, SavingWhatWasLoadedGivesTheSameBytes)
{
    // The first load is allowed to change these values, so the original is not compared with
    // anything. The first result is the reference: from there another save and load must give
    // identical text and identical bytes.
    auto state = velmo::test::makeEditedDeviceState();
    // Values the reader normalises on the first load.
    state->blocks[0].internalMidiClockMultiplier = 5;
    // Two blocks now share an id. The first load gives the later one a fresh id, and that id is
    // what gets saved, so the second load has nothing left to repair.
    state->blocks[2].blockId = state->blocks[0].blockId;
    // Id 0 counts as none, so the first load draws one from the counter. The second load must keep
    // it and not draw again.
    state->madrigals[0].madrigalId = 0;
    state->madrigals[1].memberBlockIds.push_back (999);
    state->globalMatrixRows[4].enabled = false;
    // A row with destination 10 is read as a default row, so its amount of 3 is gone after the
    // first load and the row is no longer written.
    state->globalMatrixRows[5].destinationId = 10;
    state->globalMatrixRows[5].amount = 3;

    const auto once = loadTree (PresetSerializer::presetFromXml (xmlOf (*state)));
    const auto twice = loadTree (PresetSerializer::presetFromXml (xmlOf (*once)));
    EXPECT_EQ (xmlOf (*twice), xmlOf (*once));
    EXPECT_TRUE (binaryOf (*twice) == binaryOf (*once));
}

TEST (PresetFile, GoldenFilePinsTheText)
{
    const auto state = velmo::test::makeGoldenDeviceState();
    const auto golden = velmo::test::testDataFile ("golden_preset.vlmp");
    // With this variable set, the stored file is rewritten from the current state before the
    // comparison. The checks below then run against the new file, so they still cover its header,
    // line ends and loading, but no longer reveal a change in the text.
    if (std::getenv ("VELMO_WRITE_GOLDEN_FILES") != nullptr)
    {
        ASSERT_TRUE (PresetSerializer::savePresetToFile (*state, golden));
    }

    // The normal run writes to a temporary file and leaves the stored one alone. Comparing raw
    // bytes and not strings also catches differences in encoding and line ends.
    const juce::TemporaryFile temporary (".vlmp");
    ASSERT_TRUE (PresetSerializer::savePresetToFile (*state, temporary.getFile()));
    juce::MemoryBlock written, stored;
    ASSERT_TRUE (temporary.getFile().loadFileAsData (written));
    ASSERT_TRUE (golden.loadFileAsData (stored));
    EXPECT_TRUE (written == stored) << "the preset text differs from " << golden.getFullPathName();

    const auto text = stored.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset version=\"13\""));
    // 0xef is the first byte of the UTF-8 byte-order mark. The cast matters where char is signed:
    // the byte would then be negative and differ from 0xef even if the mark were there.
    EXPECT_NE ((unsigned char) stored[0], 0xef) << "no byte-order mark";
    for (size_t i = 0; i < stored.getSize(); ++i)
    {
        if (stored[i] == '\n')
        {
            // The test for i > 0 comes first, so that a line feed in the very first byte fails
            // here and does not read in front of the block.
            ASSERT_TRUE (i > 0 && stored[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }

    // The byte comparison above covers the writer alone. Loading the stored file covers the
    // reader, so a matching mistake in both directions cannot pass as a round trip.
    auto loaded = std::make_unique<DeviceState>();
    ASSERT_TRUE (PresetSerializer::loadPresetFromFile (golden, *loaded));
    EXPECT_TRUE (*loaded == *state);
}

TEST (PresetFile, BlockIds)
{
    // Without stored ids the position decides: blocks 0, 1 and 2 get ids 1, 2 and 3.
    const auto numbered = loadXml ("<Preset version=\"13\"><Block/><Block/><Block/></Preset>");
    ASSERT_EQ (numbered->blocks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ (numbered->blocks[i].blockId, i + 1);

    const auto stored = loadXml ("<Preset version=\"13\"><Block blockId=\"500\"/></Preset>");
    EXPECT_EQ (stored->blocks[0].blockId, 500u);
    // Reading id 500 must move the counter to at least 501, or a block created later could be
    // given the same id. The counter may already be higher from earlier tests.
    EXPECT_GE (blockIdCounter().load(), 501u);

    // A repeated id, stored or derived, keeps its first block; later blocks draw fresh ids past every id read.
    const auto repeated = loadXml (R"(<Preset version="13"><Block blockId="600"/><Block index="4"/>
        <Block blockId="600"/><Block blockId="5"/></Preset>)");
    const auto& blocks = repeated->blocks;
    EXPECT_EQ (blocks[0].blockId, 600u);
    // This block stores no id but has index 4, so its id is derived as 4 + 1 = 5. That makes the
    // stored 5 of the last block the repeat, and the last block is the one that gets a new id.
    EXPECT_EQ (blocks[1].blockId, 5u);
    // The fresh ids must lie past 600, the highest id read, and not merely past those of the
    // blocks before them. Otherwise a fresh id could collide with one stored further down.
    EXPECT_GT (blocks[2].blockId, 600u);
    EXPECT_GT (blocks[3].blockId, 600u);
    EXPECT_NE (blocks[2].blockId, blocks[3].blockId);
    EXPECT_GT (blockIdCounter().load(), blocks[3].blockId);

    // An id no counter could have drawn would push the counter past what the files can hold.
    // The counters are process-wide: put them back afterwards, or every later test draws ids at the ceiling, which no
    // saved state brings back.
    struct CountersRestored
    {
        std::uint64_t blocks = blockIdCounter().load(), madrigals = madrigalIdCounter().load();
        // Restoring in a destructor covers every way out of the test, including an early return or
        // an exception.
        ~CountersRestored()
        {
            blockIdCounter().store (blocks);
            madrigalIdCounter().store (madrigals);
        }
    } countersRestored;
    const auto huge = loadXml (R"(<Preset version="13"><Block blockId="9223372036854775807"/>
        <Block blockId="4611686018427387905"/><Block blockId="4611686018427387904"/>
        <Madrigals><Madrigal madrigalId="9223372036854775807"/></Madrigals></Preset>)");
    // The highest id accepted is 2^62, which is 4611686018427387904. The first block's 2^63 - 1
    // and the second's 2^62 + 1 lie above it and are treated as missing, so both blocks are
    // numbered by position as 1 and 2. The third sits exactly on the limit and is kept.
    EXPECT_EQ (huge->blocks[0].blockId, 1u);
    EXPECT_EQ (huge->blocks[1].blockId, 2u);
    EXPECT_EQ (huge->blocks[2].blockId, std::uint64_t{1} << 62);
    EXPECT_LT (huge->madrigals[0].madrigalId, std::uint64_t{1} << 62);
    // The largest id kept is 2^62, so the counter may stand one past it but no further.
    EXPECT_LE (blockIdCounter().load(), (std::uint64_t{1} << 62) + 1);
}

TEST (PresetFile, BlockProperties)
{
    const auto state = loadXml (R"(<Preset version="13">
        <Block blockId="1" patternType="5" noteMin="200" noteMax="-3" laneIndex="9" active="0" patchFile=""
               internalMidiClockMultiplier="3"/>
        <Block blockId="2" internalMidiClockMultiplier="5" internalMidiSourceBlock="0" patternMidiInChannel="1104">
          <Patch name="First"><StepFx midiInChannel="4"/></Patch><Patch name="Second"/>
        </Block>
        <Block blockId="3" internalMidiClockMultiplier="100"><Patch><StepFx midiInChannel="1000"/></Patch></Block>
        <Block blockId="4" internalMidiClockMultiplier="0"/>
        <Block blockId="5" internalMidiClockMultiplier="-4"/>
      </Preset>)");
    const auto& blocks = state->blocks;
    ASSERT_EQ (blocks.size(), 5u);
    // Pattern type 5 is brought down to 1, whereas the note range and lane index below are taken
    // unchanged, even with the minimum above the maximum.
    EXPECT_EQ (blocks[0].patternType, 1);
    EXPECT_EQ (blocks[0].noteMin, 200) << "note ranges are read as found";
    EXPECT_EQ (blocks[0].noteMax, -3);
    EXPECT_EQ (blocks[0].laneIndex, 9);
    EXPECT_FALSE (blocks[0].active);
    EXPECT_TRUE (blocks[0].patchFile.isEmpty());
    EXPECT_TRUE (blocks[0].intervalPattern == IntervalPattern{}) << "a block without a Patch has a fresh pattern";

    // The multiplier drops to the nearest of 1, 2, 4 and 8 that is not above it: 3 gives 2, 5
    // gives 4 and 100 gives 8. Zero and negative values give 1.
    const int multipliers[] = {2, 4, 8, 1, 1};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ (blocks[i].internalMidiClockMultiplier, multipliers[i]) << "block " << i;

    EXPECT_EQ (blocks[1].name, "First") << "only the first Patch counts";
    // The block's own patternMidiInChannel wins over the 4 stored in its pattern.
    EXPECT_EQ (blocks[1].stepFx.midiInChannel, 1104);
    EXPECT_EQ (blocks[1].internalMidiSourceBlock, 0);
    // With no code on the block, the pattern's is used, and a 1000 found there is read as 0.
    EXPECT_EQ (blocks[2].stepFx.midiInChannel, 0) << "the pattern's stored code when the block keeps none";
}

TEST (PresetFile, BankMidiInputOverrides)
{
    const auto state = loadXml (R"(<Preset version="13">
        <Block blockId="1">
          <Patch><StepFx><Bank index="2" separateMidiInput="1" midiInOverrideChannel="6"/></StepFx></Patch>
          <BankMidiInputOverrides>
            <BankMidiInputOverride index="0" separateMidiInput="1" midiInOverrideChannel="5"
                                   internalMidiSourceBlock="2" internalMidiClockMultiplier="6"/>
            <BankMidiInputOverride index="1" separateMidiInput="1" midiInOverrideChannel="1000"
                                   internalMidiSourceBlock="2"/>
            <BankMidiInputOverride index="2"/>
            <BankMidiInputOverride index="4" midiInOverrideChannel="9"/>
          </BankMidiInputOverrides>
        </Block></Preset>)");
    const auto& banks = state->blocks[0].stepFx.banks;
    // Values in the override list replace those of the pattern's bank one key at a time. Bank 0
    // gets its channel from the list, and its clock multiplier of 6 drops to 4 as it would on a
    // block.
    EXPECT_EQ (banks[0].midiInOverrideChannel, 5);
    EXPECT_EQ (banks[0].internalMidiSourceBlock, -1) << "a source only goes with code 1000";
    EXPECT_EQ (banks[0].internalMidiClockMultiplier, 4);
    EXPECT_EQ (banks[1].midiInOverrideChannel, 1000);
    EXPECT_EQ (banks[1].internalMidiSourceBlock, 2);
    EXPECT_TRUE (banks[2].separateMidiInput) << "missing keys keep what the pattern said";
    EXPECT_EQ (banks[2].midiInOverrideChannel, 6);
    // Index 4 is past the last bank. The entry is dropped and not moved to bank 3, which would
    // otherwise show channel 9.
    EXPECT_EQ (banks[3].midiInOverrideChannel, 0);
}

TEST (PresetFile, ZoneMap)
{
    const auto state = loadWithOneBlock (R"(<MultiPatternMap><Region regionKey="1,2" behaviourId="3"/>
        <Region regionKey="" behaviourId="2"/><Region regionKey="1,3"/><Region regionKey="1,2" behaviourId="0"/>
        </MultiPatternMap>)");
    // The entry with an empty key is dropped, a missing behaviourId reads as 1, and of two entries
    // with the same key the later one wins, so "1,2" ends at 0 and not 3.
    const std::map<std::string, int> expected{{"1,2", 0}, {"1,3", 1}};
    EXPECT_EQ (state->multiPatternBehaviours, expected);

    auto saved = velmo::test::makeEditedDeviceState();
    saved->multiPatternBehaviours.clear();
    // An empty zone map and an empty madrigal list leave no child in the saved tree. The pools and
    // the global matrix are written regardless, the matrix even for a default state.
    EXPECT_FALSE (PresetSerializer::savePreset (*saved).getChildWithName (ID::MultiPatternMap).isValid());
    saved->madrigals.clear();
    EXPECT_FALSE (PresetSerializer::savePreset (*saved).getChildWithName (ID::Madrigals).isValid());
    EXPECT_TRUE (PresetSerializer::savePreset (*saved).getChildWithName (ID::MidiPools).isValid());
    EXPECT_TRUE (PresetSerializer::savePreset (DeviceState{}).getChildWithName (ID::GlobalModMatrix).isValid());
}

TEST (PresetFile, MidiPools)
{
    const auto state = loadWithOneBlock (R"(<MidiPools>
        <MidiPool index="3" name="Keys" inputRule="9" outputBehaviour="-2" evaluation="7"
                  sourceExternalChannelMask="70000" toggleSourceIndex="-5" midiOutChannel="0">
          <PoolPatternSource blockId="0"/><PoolPatternSource blockId="12"/><PoolPatternSource/>
        </MidiPool>
        <MidiPool index="5" midiOutChannel="16"/>
        <MidiPool index="8" name="Ignored"/>
      </MidiPools>)");
    const auto defaults = makeDefaultMidiPoolStates();
    const auto& pool = state->midiPools[3];
    EXPECT_EQ (pool.name, "Keys");
    // Choices outside their range move to the nearest end: rule 9 becomes 3, behaviour -2 becomes
    // 0 and evaluation 7 becomes 1.
    EXPECT_EQ (pool.inputRule, 3);
    EXPECT_EQ (pool.outputBehaviour, 0);
    EXPECT_EQ (pool.evaluation, 1);
    // The mask is limited, not cut to its low 16 bits: 70000 becomes 65535, where masking would
    // have given 4464.
    EXPECT_EQ (pool.sourceExternalChannelMask, 65535);
    EXPECT_EQ (pool.toggleSourceIndex, 0);
    // An output of 0 is read as 18, while 16 on pool 5 is within range and stays.
    EXPECT_EQ (pool.midiOutChannel, 18);
    // Sources with id 0 or with no id are left out, so of three entries only block 12 remains.
    EXPECT_EQ (pool.patternSourceBlockIds, (std::vector<std::uint64_t>{12}));
    EXPECT_EQ (state->midiPools[5].midiOutChannel, 16);
    // A missing name is made from the index plus one, so pool 5 is called "Pool 6".
    EXPECT_EQ (state->midiPools[5].name, "Pool 6");
    // Pools the preset does not mention keep their defaults. This also shows that the entry with
    // index 8 was ignored and did not overwrite the last pool.
    for (int i : {0, 1, 2, 4, 6, 7})
        EXPECT_TRUE (state->midiPools[(std::size_t) i] == defaults[(std::size_t) i]) << "pool " << i;
}

TEST (PresetFile, Madrigals)
{
    // Taken before the load, since the madrigal stored with id 0 must receive exactly the next id
    // from the counter.
    const auto nextMadrigalId = madrigalIdCounter().load();
    const auto state = loadXml (R"(<Preset version="13">
        <Block blockId="1"/><Block blockId="2"/><Block blockId="3"/><Block blockId="4"/><Block blockId="5"/>
        <Madrigals>
          <Madrigal madrigalId="0">
            <MadrigalMember blockId="1" usesMadrigalOutput="0"/><MadrigalMember blockId="0"/>
            <MadrigalMember blockId="77"/><MadrigalMember blockId="1"/><MadrigalMember blockId="2"/>
            <MadrigalMember blockId="3" receivesMadrigalInput="0"/><MadrigalMember blockId="4"/>
            <MadrigalMember blockId="5"/>
          </Madrigal>
          <Madrigal madrigalId="9000" name="Named" behaviourId="-1" toggleMemberIndex="8" midiOutChannel="17"
                    midiInChannel="1105"/>
          <Madrigal madrigalId="31"/><Madrigal madrigalId="32"/><Madrigal madrigalId="33"/>
        </Madrigals></Preset>)");
    const auto& madrigals = state->madrigals;
    ASSERT_EQ (madrigals.size(), 4u) << "a fifth madrigal is ignored";

    EXPECT_EQ (madrigals[0].madrigalId, nextMadrigalId);
    EXPECT_EQ (madrigals[0].name, "Madrigal 1");
    EXPECT_EQ (madrigals[0].midiOutChannel, 1);
    EXPECT_EQ (madrigals[0].midiInChannel, -1);
    // Id 0 is skipped without using up a place, but the repeated 1 and the unknown 77 each take
    // one. The list is therefore full after block 2, and blocks 3, 4 and 5 are left out together
    // with their flags.
    EXPECT_EQ (madrigals[0].memberBlockIds, (std::vector<std::uint64_t>{1, 77, 1, 2}))
        << "the first four non-zero ids as stored; whether they name blocks is judged when the preset is applied";
    // Only a member that opts out is listed. A missing flag means the member takes part.
    EXPECT_EQ (madrigals[0].membersNotUsingOutput, (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE (madrigals[0].membersNotReceivingInput.empty()) << "block 3 came after the fourth member";

    EXPECT_EQ (madrigals[1].madrigalId, 9000u);
    EXPECT_EQ (madrigals[1].name, "Named");
    EXPECT_EQ (madrigals[1].behaviourId, 0);
    // Index 8 is limited to 3, the last of four member places, though this madrigal has no members
    // at all. The line before raises -1 to 0, and an output of 17 becomes 18 below.
    EXPECT_EQ (madrigals[1].toggleMemberIndex, 3);
    EXPECT_EQ (madrigals[1].midiOutChannel, 18);
    EXPECT_EQ (madrigals[1].midiInChannel, 1105);
    EXPECT_EQ (madrigals[2].name, "Madrigal 3");
    // The id 9000 was read from the preset, so the counter must now stand above it.
    EXPECT_GT (madrigalIdCounter().load(), 9000u);

    auto many = velmo::test::makeEditedDeviceState();
    // The limit of four applies to saving as well: of six madrigals in the state, four are
    // written.
    many->madrigals.resize (6);
    const auto written = PresetSerializer::savePreset (*many).getChildWithName (ID::Madrigals);
    EXPECT_EQ (written.getNumChildren(), 4);
}

// A madrigal member's own routing, kept while the madrigal rules it, is read by the rules of the block's own: codes
// outside their ranges fall back as a pattern's do, a source is a usable id of a block of the preset, named only by a
// pattern input. A child without its In or Out keeps nothing, nor does one on a block that no madrigal names.
TEST (PresetFile, RoutingBeforeMadrigal)
{
    // One row is the attribute text of the child and the routing expected from it. The defaults
    // match a child that names no source and no clock. When kept is false, the remaining values
    // are not compared.
    struct Case
    {
        const char* child;
        bool kept;
        int in = 0;
        std::uint64_t source = 0;
        // Empty means that no clock multiplier was stored, which is kept distinct from a stored
        // multiplier of 1.
        std::optional<int> clock;
        int out = 1;
    };
    // An input of 1103 is kept, but 1108 and 2147483647 fall back to 16, and text that is no
    // number gives 0. For the output, 99999 gives 16, while -4 and unreadable text give 1. A
    // source survives only beside input 1000 and only if it names another block of the preset: 77
    // names none and 1 is the block itself, so both become 0, and so does 2 beside input 5.
    const Case cases[] = {
        {R"(midiInChannel="1000" internalSourceBlockId="2" internalMidiClockMultiplier="4" midiOutChannel="6")", true,
         1000, 2, 4, 6},
        {R"(midiInChannel="1103" midiOutChannel="18")", true, 1103, 0, {}, 18},
        {R"(midiInChannel="-1" midiOutChannel="17")", true, -1, 0, {}, 17},
        {R"(midiInChannel="2147483647" midiOutChannel="99999")", true, 16, 0, {}, 16},
        {R"(midiInChannel="1108" midiOutChannel="-4")", true, 16, 0, {}, 1},
        {R"(midiInChannel="abc" midiOutChannel="x")", true, 0, 0, {}, 1},
        {R"(midiInChannel="1000" internalSourceBlockId="77" internalMidiClockMultiplier="5" midiOutChannel="6")", true,
         1000, 0, 4, 6},
        {R"(midiInChannel="1000" internalSourceBlockId="-2" midiOutChannel="6")", true, 1000, 0, {}, 6},
        {R"(midiInChannel="1000" internalSourceBlockId="9223372036854775807" midiOutChannel="6")",
         true,
         1000,
         0,
         {},
         6},
        {R"(midiInChannel="5" internalSourceBlockId="2" midiOutChannel="6")", true, 5, 0, {}, 6},
        {R"(midiInChannel="1000" internalSourceBlockId="1" midiOutChannel="6")", true, 1000, 0, {}, 6},
        {R"(midiInChannel="5")", false, 0, 0, {}, 1},
        {R"(midiOutChannel="6")", false, 0, 0, {}, 1},
        {"", false, 0, 0, {}, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.child);
        // Block 1 is a member; block 3, with its own In 3 and Out 10, is none.
        const juce::String child = "<RoutingBeforeMadrigal " + juce::String (c.child) + "/>";
        const auto state = loadXml (R"(<Preset version="13">
            <Block blockId="1">)" + child +
                                    R"(</Block><Block blockId="2"/>
            <Block blockId="3" patternMidiInChannel="3"><Patch><StepFx midiOutChannel="10"/></Patch>)" +
                                    child + R"(</Block>
            <Madrigals><Madrigal madrigalId="1"><MadrigalMember blockId="1"/></Madrigal></Madrigals></Preset>)");
        ASSERT_EQ (state->blocks.size(), 3u);

        const auto& kept = state->blocks[0].routingBeforeMadrigal;
        // This has to be an ASSERT: the lines below dereference the optional, which must not
        // happen when it is empty.
        ASSERT_EQ (kept.has_value(), c.kept);
        if (c.kept)
        {
            EXPECT_EQ (kept->midiInChannel, c.in);
            EXPECT_EQ (kept->sourceBlockId, c.source);
            EXPECT_EQ (kept->clockMultiplier, c.clock);
            EXPECT_EQ (kept->midiOutChannel, c.out);
        }
        const auto& outsider = state->blocks[2];
        EXPECT_FALSE (outsider.routingBeforeMadrigal.has_value()) << "no madrigal names block 3";
        // Dropping the kept routing must not touch the block's own. It still has 3 and 10 and none
        // of the child's values.
        EXPECT_EQ (outsider.stepFx.midiInChannel, 3);
        EXPECT_EQ (outsider.stepFx.midiOutChannel, 10);
    }

    // A bank's kept routing follows the same rules; a whole child survives a save and a load.
    const auto banks = loadXml (R"(<Preset version="13"><Block blockId="1"><RoutingBeforeMadrigal midiInChannel="0"
        midiOutChannel="2"><BankRouting index="1" midiInChannel="70000" separateMidiInput="1"
        midiInOverrideChannel="1000" internalSourceBlockId="2" separateMidiOutput="1"/><BankRouting index="2"
        midiInOverrideChannel="5" internalSourceBlockId="2"/><BankRouting index="3" separateMidiInput="1"
        midiInOverrideChannel="1000" internalSourceBlockId="1"/></RoutingBeforeMadrigal></Block><Block blockId="2"/>
        <Madrigals><Madrigal madrigalId="1"><MadrigalMember blockId="1"/></Madrigal></Madrigals></Preset>)");
    const auto& kept = *banks->blocks[0].routingBeforeMadrigal;
    // An input of 70000 falls back to 16, just as it would on the block itself.
    EXPECT_EQ (kept.banks[1].midiInChannel, 16);
    EXPECT_TRUE (kept.banks[1].separateMidiInput);
    EXPECT_EQ (kept.banks[1].midiInOverrideChannel, 1000);
    EXPECT_EQ (kept.banks[1].sourceBlockId, 2u);
    EXPECT_TRUE (kept.banks[1].separateMidiOutput);
    EXPECT_EQ (kept.banks[2].sourceBlockId, 0u) << "a source only with a pattern input";
    EXPECT_EQ (kept.banks[3].midiInOverrideChannel, 1000);
    EXPECT_EQ (kept.banks[3].sourceBlockId, 0u) << "never the block itself";

    // The preset above stores no clock multiplier, so one is set on a copy. The save and load then
    // covers the multiplier together with the bank routing.
    auto withClock = *banks;
    withClock.blocks[0].routingBeforeMadrigal->clockMultiplier = 8;
    const auto reloaded = loadTree (PresetSerializer::presetFromXml (xmlOf (withClock)));
    EXPECT_TRUE (reloaded->blocks[0].routingBeforeMadrigal == withClock.blocks[0].routingBeforeMadrigal);
}

// A block's own stored sources that name the block itself read as another pattern with no source, the pattern's and
// a bank's alike; those naming another block stay.
TEST (PresetFile, ABlockNeverTakesItsOwnNotesAsInput)
{
    const auto state = loadXml (R"(<Preset version="13">
        <Block blockId="1" internalMidiSourceBlock="1" patternMidiInChannel="1000"/>
        <Block blockId="2" internalMidiSourceBlock="1" patternMidiInChannel="5"><BankMidiInputOverrides>
          <BankMidiInputOverride index="0" separateMidiInput="1" midiInOverrideChannel="1000" internalMidiSourceBlock="1"/>
          <BankMidiInputOverride index="1" separateMidiInput="1" midiInOverrideChannel="1000" internalMidiSourceBlock="0"/>
        </BankMidiInputOverrides></Block></Preset>)");
    ASSERT_EQ (state->blocks.size(), 2u);
    // Sources in these attributes are block positions counted from 0, unlike
    // internalSourceBlockId, which holds an id. The same value 1 therefore means another block
    // when stored on the first block and the block itself when stored on the second.
    EXPECT_EQ (state->blocks[0].internalMidiSourceBlock, 1) << "block 0 names block 1";

    const auto& itself = state->blocks[1];
    EXPECT_EQ (itself.internalMidiSourceBlock, -1);
    // The code is 1000 although the block stores 5: a source that names the block itself leaves
    // the input on another pattern and removes only the source.
    EXPECT_EQ (itself.stepFx.midiInChannel, 1000);
    EXPECT_EQ (itself.stepFx.banks[0].midiInOverrideChannel, 1000);
    EXPECT_EQ (itself.stepFx.banks[0].internalMidiSourceBlock, -1);
    // Bank 1 names block 0, which is a different block, so its source stays while that of bank 0
    // is removed.
    EXPECT_EQ (itself.stepFx.banks[1].internalMidiSourceBlock, 0);
}

// The codes a block keeps of its own routing beside its pattern fall back as a pattern's do when out of range.
TEST (PresetFile, ABlocksOwnMidiInCodesOutOfRangeFallBack)
{
    const auto state = loadXml (R"(<Preset version="13">
        <Block blockId="1" patternMidiInChannel="2147483647"><BankMidiInputOverrides>
          <BankMidiInputOverride index="0" separateMidiInput="1" midiInOverrideChannel="-7"/>
          <BankMidiInputOverride index="1" separateMidiInput="1" midiInOverrideChannel="1107"/>
        </BankMidiInputOverrides></Block></Preset>)");
    const auto& stepFx = state->blocks[0].stepFx;
    // Too high a code falls back to 16, and a bank's -7 falls back to 1. The 1107 below is within
    // range and comes through unchanged.
    EXPECT_EQ (stepFx.midiInChannel, 16);
    EXPECT_EQ (stepFx.banks[0].midiInOverrideChannel, 1);
    EXPECT_EQ (stepFx.banks[1].midiInOverrideChannel, 1107);
}

TEST (PresetFile, GlobalMatrixRows)
{
    const auto state = loadWithOneBlock (R"(<GlobalModMatrix>
        <MatrixRow sourceId="2" amount="30" destinationId="5"/>
        <MatrixRow index="64" amount="1"/><MatrixRow index="-1" amount="1"/>
        <MatrixRow index="3" sourceId="2" amount="9" destinationId="10"/>
        <MatrixRow index="4" eventChoices="3, ,5" eventChoiceProbabilities="50,70,90" eventPersistence="20"
                   eventBehaviorId="7" eventSelectionMethodId="3" targetTypeId="9" targetZoneBlockCount="6"
                   sourceBlockId="12" targetZoneBlock3="44" scopeId="2"/>
        <MatrixRow index="5" eventPersistence="-1"/><MatrixRow index="6" eventPersistence="-5"/>
      </GlobalModMatrix>)");
    const auto& rows = state->globalMatrixRows;
    EXPECT_EQ (rows[0].sourceId, 2) << "a row without an index lands in row 0";
    // An amount of 30 also proves that the row with index -1 was dropped. Had it been moved to row
    // 0, the amount would be 1. The check on row 63 at the end does the same for index 64.
    EXPECT_EQ (rows[0].amount, 30);
    EXPECT_TRUE (rows[3] == ModMatrixRow{}) << "destination 10 leaves a default row";
    // The blank entry in "3, ,5" is skipped, which leaves two choices. Probabilities are matched
    // to the choices that remain, so 5 gets the second value, 70, and not the 90 that stood in its
    // place in the text.
    EXPECT_EQ (rows[4].eventChoiceCount, 2);
    EXPECT_EQ (rows[4].eventChoices[1], 5);
    EXPECT_EQ (rows[4].eventChoiceProbabilities[0], 50);
    EXPECT_EQ (rows[4].eventChoiceProbabilities[1], 70);
    // Persistence is limited to 16 at the top. At the bottom -1 is a valid value and stays, as row
    // 5 shows, while -5 in row 6 becomes 0.
    EXPECT_EQ (rows[4].eventPersistence, 16);
    EXPECT_EQ (rows[4].eventBehaviorId, 3);
    EXPECT_EQ (rows[4].eventSelectionMethodId, 1);
    EXPECT_EQ (rows[4].targetTypeId, 3);
    EXPECT_EQ (rows[4].targetZoneBlockCount, 4);
    EXPECT_EQ (rows[4].sourceBlockId, 12u);
    EXPECT_EQ (rows[4].targetZoneBlocks[3], 44u);
    EXPECT_EQ (rows[4].scopeId, 2);
    EXPECT_EQ (rows[5].eventPersistence, -1);
    EXPECT_EQ (rows[6].eventPersistence, 0);
    EXPECT_TRUE (rows[63] == ModMatrixRow{});
}

TEST (PresetFile, GlobalRowsAreWrittenOnlyWhenTheyDifferInAStoredField)
{
    DeviceState state;
    // The state is loaded again below, and a preset without a block is refused.
    state.blocks.resize (1);
    state.globalMatrixRows[2].enabled = false; // a lane switched off is kept switched off
    // This field is not stored, so a difference in it alone does not cause row 3 to be written.
    state.globalMatrixRows[3].destinationBankTargetId = 2;
    state.globalMatrixRows[4].eventChoices[700] = 1; // beyond the count, but still a difference
    state.globalMatrixRows[5].eventChoiceProbabilities[1023] = 99;
    const auto matrix = PresetSerializer::savePreset (state).getChildWithName (ID::GlobalModMatrix);
    // Rows 2, 4 and 5 are written. Each carries its index, because the position among the children
    // no longer tells which row it is.
    ASSERT_EQ (matrix.getNumChildren(), 3);
    EXPECT_EQ ((int) matrix.getChild (0)[ID::index], 2);
    EXPECT_EQ ((int) matrix.getChild (1)[ID::index], 4);
    EXPECT_EQ ((int) matrix.getChild (2)[ID::index], 5);
    EXPECT_FALSE ((bool) matrix.getChild (0)[ID::enabled]);
    EXPECT_TRUE ((bool) matrix.getChild (1)[ID::enabled]) << "written on every row";
    EXPECT_FALSE (matrix.getChild (1).hasProperty ("destinationBankTargetId"));

    const auto loaded = loadTree (PresetSerializer::savePreset (state));
    EXPECT_FALSE (loaded->globalMatrixRows[2].enabled);
    EXPECT_TRUE (loaded->globalMatrixRows[4].enabled);
    // The 2 set above is lost on the way, since nothing in the tree holds it.
    EXPECT_EQ (loaded->globalMatrixRows[3].destinationBankTargetId, 0);

    // A row stored before the switch was kept reads as on.
    auto older = PresetSerializer::savePreset (state);
    // A ValueTree is a handle to shared data, so removing the property through these copies
    // changes the tree in older.
    auto rows = older.getChildWithName (ID::GlobalModMatrix);
    for (auto row : rows)
        row.removeProperty (ID::enabled, nullptr);
    EXPECT_TRUE (loadTree (older)->globalMatrixRows[2].enabled);
}

TEST (PresetFile, BankSequenceLayers)
{
    const auto state = loadXml (R"(<Preset version="13">
        <Block blockId="1"><Patch><SeqSettings fundamentalPC="3" sustainState="1"/></Patch>
          <StepFxBankSequenceLayers>
            <SeqSettings layerBankIndex="0" fundamentalPC="8" sustainState="4" selectedClkBank="2"/>
          </StepFxBankSequenceLayers></Block>
        <Block blockId="2"><Patch><SeqSettings fundamentalPC="3"/></Patch>
          <StepFxBankSequenceLayers stepFxBankSequenceLayersInitialised="0" completeSequenceOwnership="1">
            <SeqSettings layerBankIndex="1" fundamentalPC="8" sustainState="4"/>
          </StepFxBankSequenceLayers></Block>
        <Block blockId="3"/>
      </Preset>)");
    const auto& partial = state->blocks[0];
    // This layer list does not claim complete ownership. The layer's 8 and 4 are therefore ignored
    // in favour of the pattern's 3 and 1, and only selectedClkBank is taken from it.
    EXPECT_EQ (partial.bankSequenceLayers[0].fundamentalPC, 3) << "only the bank-owned parts come from the layer";
    EXPECT_EQ (partial.bankSequenceLayers[0].sustainState, 1);
    EXPECT_EQ (partial.bankSequenceLayers[0].selectedClkBank, 2);
    // The flag is missing from the list, and having a list at all then counts as initialised.
    // Banks 1 to 3 are marked too, although only bank 0 has a layer stored.
    EXPECT_TRUE (partial.stepFxBankSequenceLayersInitialised);
    for (int bank = 1; bank < 4; ++bank)
        EXPECT_TRUE (partial.stepFx.banks[(std::size_t) bank].patternBankInitialised);

    const auto& complete = state->blocks[1];
    // With complete ownership the stored layer is taken whole, so 8 and 4 replace the pattern's
    // values. Bank 0 has no layer in the list and falls back to the pattern's 3.
    EXPECT_EQ (complete.bankSequenceLayers[1].fundamentalPC, 8);
    EXPECT_EQ (complete.bankSequenceLayers[1].sustainState, 4);
    EXPECT_EQ (complete.bankSequenceLayers[0].fundamentalPC, 3);
    // A flag stored as 0 is respected even though a layer is present, and the banks stay unmarked.
    EXPECT_FALSE (complete.stepFxBankSequenceLayersInitialised);
    EXPECT_FALSE (complete.stepFx.banks[1].patternBankInitialised);

    EXPECT_FALSE (state->blocks[2].stepFxBankSequenceLayersInitialised);

    const auto written =
        PresetSerializer::savePreset (*state).getChild (0).getChildWithName (ID::StepFxBankSequenceLayers);
    // Saving marks the layers as complete even when they were loaded from a partial list. The
    // merged values are then read back whole and not merged a second time.
    EXPECT_TRUE ((bool) written[PatternSerializer::ID::completeSequenceOwnership]);
}

TEST (PresetFile, TempoTakesItsDefaultWhenNotFinite)
{
    auto tree = PresetSerializer::savePreset (*velmo::test::makeGoldenDeviceState());
    for (const double tempo : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        // The value is set on the tree directly, so the reader meets a real double that is not
        // finite. The text forms below cover what a preset read from XML would hold.
        tree.setProperty (ID::tempo, tempo, nullptr);
        EXPECT_EQ (loadTree (tree)->tempo, 120.0);
    }
    tree.setProperty (ID::tempo, "-inf", nullptr);
    EXPECT_EQ (loadTree (tree)->tempo, 120.0);
    tree.setProperty (ID::tempo, "87.5", nullptr);
    EXPECT_EQ (loadTree (tree)->tempo, 87.5);
}

TEST (PresetFile, MalformedInputLeavesTheStateUntouched)
{
    const auto edited = velmo::test::makeEditedDeviceState();
    // In order: no tree, text that is no XML, a different root element, a preset without blocks,
    // binary data cut short, no data, and a null pointer with a size. The preset without blocks is
    // the telling one, since its pools and rows are readable but must still not reach the state.
    const juce::ValueTree trees[] = {
        {},
        PresetSerializer::presetFromXml ("no xml"),
        PresetSerializer::presetFromXml ("<Patch version=\"4\"/>"),
        PresetSerializer::presetFromXml (R"(<Preset version="13" name="Only pools"><MidiPools><MidiPool index="0"
            name="x"/></MidiPools><GlobalModMatrix><MatrixRow amount="3"/></GlobalModMatrix></Preset>)"),
        PresetSerializer::presetFromMemoryBlock ("Pre", 3),
        PresetSerializer::presetFromMemoryBlock ("", 0),
        PresetSerializer::presetFromMemoryBlock (nullptr, 12),
    };
    for (const auto& tree : trees)
    {
        // Each tree gets its own copy of an edited state. A load that failed halfway would leave a
        // trace in it, which an empty state might not show.
        auto state = std::make_unique<DeviceState> (*edited);
        EXPECT_FALSE (PresetSerializer::loadPreset (tree, *state));
        EXPECT_TRUE (*state == *edited);
    }

    // TemporaryFile only chooses a name, so the first load meets a file that does not exist. The
    // second meets one whose XML breaks off.
    const juce::TemporaryFile missing (".vlmp");
    auto state = std::make_unique<DeviceState> (*edited);
    EXPECT_FALSE (PresetSerializer::loadPresetFromFile (missing.getFile(), *state));
    ASSERT_TRUE (missing.getFile().replaceWithText ("<Preset><Block>"));
    EXPECT_FALSE (PresetSerializer::loadPresetFromFile (missing.getFile(), *state));
    EXPECT_TRUE (*state == *edited);
}

TEST (PresetFile, AFailedWriteReportsFailure)
{
    const auto state = velmo::test::makeGoldenDeviceState();
    // The temporary name is turned into a directory. It serves as a target that cannot be written
    // as a file, and then as the parent of a subfolder that does not exist. The last attempt uses
    // an empty path.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    EXPECT_FALSE (PresetSerializer::savePresetToFile (*state, folder.getFile())) << "a folder is no preset file";
    EXPECT_FALSE (PresetSerializer::savePresetToFile (*state, folder.getFile().getChildFile ("missing/x.vlmp")));
    EXPECT_FALSE (PresetSerializer::savePresetToFile (*state, juce::File()));
    // Deletes the directory along with anything the attempts may have left inside.
    folder.getFile().deleteRecursively();
}

TEST (PresetFile, DefaultGlobalRows)
{
    // Kept on the heap because the array is large: 64 rows with more than a thousand probabilities
    // each.
    const auto rows =
        std::make_unique<std::array<ModMatrixRow, 64>> (PresetSerializer::makeDefaultGlobalModMatrixRows());
    const auto fresh = std::make_unique<DeviceState>();
    EXPECT_TRUE (*rows == fresh->globalMatrixRows);
    // One row is checked against literal values as well. Comparing with a fresh state alone would
    // still pass if both sets of defaults changed together.
    EXPECT_EQ ((*rows)[17].scopeId, 1);
    EXPECT_EQ ((*rows)[17].eventChoiceProbabilities[1023], 100);
}
} // namespace
