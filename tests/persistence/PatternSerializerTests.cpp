/*
 * Pins the format of a whole pattern: what savePattern writes, what loadPattern makes of current,
 * older, out-of-range and malformed input, and that saving and loading agree. Many tests parse a
 * short Patch text, load it into a fresh PatternFixture through loadFresh and read the models;
 * others save a model and read the tree. A few go on into the pattern builder, compiler and
 * playback engine to show that values the file keeps as found are held in range where they are
 * used. The loader writes into models the caller passes, so what it leaves alone is tested as well
 * as what it sets.
 */
#include "persistence/PatternSerializer.h"

#include "model/PatternCompiler.h"
#include "model/SequenceRouting.h"
#include "playback/PatternSettingsToEngine.h"
#include "playback/PlaybackEngine.h"
#include "support/FuzzInputs.h"
#include "support/PatternBuildCall.h"
#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
using velmo::test::FuzzInputs;
using velmo::test::PatternFixture;

// Returns whatever tree the reader gives, unchecked; the malformed-input test needs that, since
// its texts yield trees that the load refuses.
juce::ValueTree parse (const char* xml)
{
    return PatternSerializer::patternFromXml (juce::String::fromUTF8 (xml));
}

// Loads a tree into fresh models with every output given; fails the test when the load is refused.
PatternFixture loadFresh (const juce::ValueTree& tree)
{
    PatternFixture pattern;
    EXPECT_TRUE (velmo::test::loadPatternFixture (tree, pattern));
    return pattern;
}

PatternFixture loadFreshXml (const char* xml)
{
    return loadFresh (parse (xml));
}

TEST (PatternFile, EveryStoredFieldSurvivesXmlText)
{
    const auto original = velmo::test::makeEditedPattern();
    const auto text = PatternSerializer::patternToXml (velmo::test::savePatternFixture (original));
    const auto loaded = loadFresh (PatternSerializer::patternFromXml (text));
    EXPECT_TRUE (loaded == original);
    EXPECT_TRUE (loaded.stepFx == original.stepFx);
    EXPECT_TRUE (loaded.sequenceSettings == original.sequenceSettings);
    EXPECT_TRUE (loaded.layers == original.layers);
}

TEST (PatternFile, EveryStoredFieldSurvivesTheBinaryStream)
{
    const auto original = velmo::test::makeEditedPattern();
    const auto bytes = FuzzInputs::streamOf (velmo::test::savePatternFixture (original));
    const auto tree = PatternSerializer::patternFromMemoryBlock (bytes.getData(), (int) bytes.getSize());
    EXPECT_TRUE (loadFresh (tree) == original);
}

TEST (PatternFile, SavingWhatWasLoadedGivesTheSameText)
{
    auto pattern = velmo::test::makeEditedPattern();
    // Values the reader normalises, so the first load changes them and later saves must not.
    pattern.stepFx.midiOutChannel = 40;
    pattern.stepFx.banks[1].patternCutSourceStepCount = 0;
    pattern.stepFx.banks[0].patternEntries.write()[0].ratchetCountMode = 0;
    pattern.stepFx.banks[0].patternEntries.write()[0].ratchetTimingMode = 0;
    pattern.stepFx.banks[0].patternEntries.write()[0].ratchetMode = 1;

    const auto first = PatternSerializer::patternToXml (velmo::test::savePatternFixture (pattern));
    const auto loaded = loadFresh (PatternSerializer::patternFromXml (first));
    // The first text is compared with nothing, because the load that follows it may still change
    // values. The second comes from a loaded pattern, so the third has to repeat it.
    const auto second = PatternSerializer::patternToXml (velmo::test::savePatternFixture (loaded));
    const auto third = PatternSerializer::patternToXml (
        velmo::test::savePatternFixture (loadFresh (PatternSerializer::patternFromXml (second))));
    EXPECT_EQ (second, third);
}

TEST (PatternFile, GoldenFilePinsTheText)
{
    const auto text =
        PatternSerializer::patternToXml (velmo::test::savePatternFixture (velmo::test::makeGoldenPattern()));
    const auto file = velmo::test::testDataFile ("golden_pattern.vlm");
    // Run with this variable set, the test first rewrites the stored file from the current writer
    // and then compares against that, so the byte comparison can no longer show a change in the
    // format. Without it the file is only read.
    if (std::getenv ("VELMO_WRITE_GOLDEN_FILES") != nullptr)
    {
        ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored));
    EXPECT_TRUE (stored == FuzzInputs::bytesOf (text)) << "the pattern text differs from " << file.getFullPathName();

    const auto storedText = stored.toString();
    EXPECT_TRUE (storedText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Patch version=\"4\""));
    // The cast matters where char is signed: byte 0xef would then be negative, never equal to 239,
    // and the check would pass even with the mark present.
    EXPECT_NE ((unsigned char) stored[0], 0xef) << "no byte-order mark";
    for (size_t i = 0; i < stored.getSize(); ++i)
    {
        if (stored[i] == '\n')
        {
            // Testing i above 0 first keeps the lookup from reading before the block when the file
            // starts with a line feed.
            ASSERT_TRUE (i > 0 && stored[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }

    EXPECT_TRUE (loadFresh (PatternSerializer::patternFromXml (storedText)) == velmo::test::makeGoldenPattern());
}

// Input codes -1, 0 and 17 are kept, the codes from 1000 up in this table are written as 0, and
// the others are clamped, as 25 to 16 and -4 to 1. Output codes 17 and 18 are kept and the rest
// clamped to 1..16. Loading the saved tree returns the written values, so the written form is one
// the reader leaves alone.
TEST (PatternFile, PatternMidiCodesAreWrittenAsTheFileKeepsThem)
{
    struct Case
    {
        int inCode;
        int writtenIn;
        int outCode;
        int writtenOut;
    };
    const Case cases[] = {{-1, -1, 17, 17},  {0, 0, 18, 18},  {17, 17, 0, 1}, {1000, 0, 16, 16},
                          {1103, 0, 25, 16}, {25, 16, -3, 1}, {-4, 1, 5, 5},  {1100, 0, 1, 1}};
    for (const auto& c : cases)
    {
        StepFxPattern stepFx;
        stepFx.midiInChannel = c.inCode;
        stepFx.midiOutChannel = c.outCode;
        const auto tree = PatternSerializer::savePattern ({}, {}, {}, stepFx, {}, {}, nullptr, false);
        const auto element = tree.getChildWithName (PatternSerializer::ID::StepFx);
        EXPECT_EQ ((int) element[PatternSerializer::ID::midiInChannel], c.writtenIn) << c.inCode;
        EXPECT_EQ ((int) element[PatternSerializer::ID::midiOutChannel], c.writtenOut) << c.outCode;

        const auto loaded = loadFresh (tree);
        EXPECT_EQ (loaded.stepFx.midiInChannel, c.writtenIn);
        EXPECT_EQ (loaded.stepFx.midiOutChannel, c.writtenOut);
    }
}

// Both codes lose their number in the file, but differently: 1000 also drops the bank's separate
// input, while 1104 keeps the flag with an override of 0.
TEST (PatternFile, BankListeningToAnotherPatternIsWrittenWithoutItsOwnInput)
{
    StepFxPattern stepFx;
    stepFx.banks[2].separateMidiInput = true;
    stepFx.banks[2].midiInOverrideChannel = 1000;
    stepFx.banks[3].separateMidiInput = true;
    stepFx.banks[3].midiInOverrideChannel = 1104;
    stepFx.banks[1].midiInOverrideChannel = 7; // not separate: the override is not kept

    const auto tree = PatternSerializer::savePattern ({}, {}, {}, stepFx, {}, {}, nullptr, false);
    const auto banks = tree.getChildWithName (PatternSerializer::ID::StepFx);
    // Banks are looked up by their index property, as the matrix element comes before them among
    // the children and positions would not match.
    const auto bank = [&] (int index) { return banks.getChildWithProperty (PatternSerializer::ID::index, index); };
    EXPECT_FALSE ((bool) bank (2)[PatternSerializer::ID::separateMidiInput]);
    EXPECT_EQ ((int) bank (2)[PatternSerializer::ID::midiInOverrideChannel], 0);
    EXPECT_TRUE ((bool) bank (3)[PatternSerializer::ID::separateMidiInput]);
    EXPECT_EQ ((int) bank (3)[PatternSerializer::ID::midiInOverrideChannel], 0);
    EXPECT_EQ ((int) bank (1)[PatternSerializer::ID::midiInOverrideChannel], 0);
}

// Values the file keeps "as found" stay as stored through a load and a save; where one picks a bank or divides a
// length, the code that uses it keeps it in range as the pattern rules say.
TEST (PatternFile, ValuesTakenAsFoundAreGuardedWhereTheyAreUsedAndWrittenBackAsRead)
{
    using ID = PatternSerializer::ID;
    const auto tree = parse (R"(<Patch version="4">
        <StepFx liveBank="9" cueBank="-2">
          <Bank index="0"><PatternEntries><Entry midiCcLaneCount="20"/></PatternEntries></Bank>
        </StepFx>
        <SeqSettings selectedStkBank="3" globalStkBankIdx="14" stackGlobalPinned="1" selectedDirBank="7"
                     globalClkBankIdx="6">
          <DirBank index="0" stepKnobCount="9"/>
          <ClkBank index="3" clockModeState="1" clockLpbBeatUnit="3" clockReadValue="40"/>
        </SeqSettings></Patch>)");
    const auto pattern = loadFresh (tree);
    const auto& settings = pattern.sequenceSettings;

    // A global stack bank outside the twelve leaves the selected one in charge.
    EXPECT_EQ (settings.globalStkBankIdx, 14);
    EXPECT_EQ (resolveDefaultStackBank (settings), 3);

    // The global clock bank 6 counts as bank D, whose forty LPB lines to a quarter note make each step a fortieth.
    PlaybackEngine engine;
    applySettingsToEngine (engine, settings, 1, nullptr, 1.0f);
    EXPECT_DOUBLE_EQ (engine.dawPpqPerStepForIndex (-1, 0), 1.0 / 40.0);

    // A step row that says twenty controller lanes plays the twelve a step has.
    auto call = velmo::test::PatternBuildCall::forAscendingNotes (1);
    // One loaded step row, its lane count still at 20, goes into a build of a single ascending
    // note; the build, not the load, cuts the count to kMaxCcLanes.
    call.stepFxEntries = pattern.stepFx.banks[0].patternEntries;
    ASSERT_EQ (call.stepFxEntries.size(), 1u);
    EXPECT_EQ (call.stepFxEntries[0].midiCcLaneCount, 20);
    EXPECT_EQ (call.build().steps.at (0).ccLaneCount, PlaybackStep::kMaxCcLanes);

    const auto saved = velmo::test::savePatternFixture (pattern);
    const auto stepFx = saved.getChildWithName (ID::StepFx);
    const auto sequence = saved.getChildWithName (ID::SeqSettings);
    EXPECT_EQ ((int) stepFx[ID::liveBank], 9);
    EXPECT_EQ ((int) stepFx[ID::cueBank], -2);
    EXPECT_EQ ((int) sequence[ID::globalStkBankIdx], 14);
    EXPECT_EQ ((int) sequence[ID::selectedDirBank], 7);
    EXPECT_EQ ((int) sequence[ID::globalClkBankIdx], 6);
    EXPECT_EQ ((int) sequence.getChildWithName (ID::DirBank)[ID::stepKnobCount], 9);
    // Direction, clock and stack banks share one parent and number themselves alike, so the search
    // needs the type as well as index 3; the index alone could find another kind of bank.
    const auto clockBankD = std::find_if (sequence.begin(), sequence.end(),
                                          [] (const juce::ValueTree& child)
                                          { return child.hasType (ID::ClkBank) && (int) child[ID::index] == 3; });
    ASSERT_NE (clockBankD, sequence.end());
    EXPECT_EQ ((int) (*clockBankD)[ID::clockReadValue], 40);
    const auto entry = stepFx.getChildWithName (ID::Bank).getChildWithName (ID::PatternEntries).getChild (0);
    EXPECT_EQ ((int) entry[ID::midiCcLaneCount], 20);
}

// The prime bank runs from -1 to 3. A bank's lane count is cut to 0..12, unlike a step row's,
// which is kept as found, and slot counts are held within 1..4. The clamped slot counts agree with
// the two in-use flags: 9 becomes 4 and its flag is set, while 0 becomes 1 and its flag is clear.
TEST (PatternFile, StepFxValuesAreClampedOnRead)
{
    const auto pattern = loadFreshXml (R"(<Patch version="4"><StepFx liveBank="9" cueBank="-2" primeBank="7"
        midiInputHandling="5" midiInChannel="3" midiOutChannel="17">
        <Bank index="1" midiCcLaneCount="20" midiOutChannel="17" midiInOverrideChannel="1000">
          <MidiCcLane index="0" ccNumber="128"/><MidiCcLane index="1" ccNumber="200"/>
          <MidiCcLane index="2" ccNumber="-3" ccSlew="-40"/><MidiCcLane index="12" ccNumber="5"/>
        </Bank>
        <Bank index="2" midiCcLaneCount="-1" stackBankSlotCount="9" clockBankSlotCount="0"/>
        <Bank index="4" mode="2"/>
      </StepFx></Patch>)");
    const auto& stepFx = pattern.stepFx;
    EXPECT_EQ (stepFx.liveBank, 9) << "as found; where the live bank picks a bank it counts as bank D";
    EXPECT_EQ (stepFx.cueBank, -2) << "as found";
    EXPECT_EQ (stepFx.primeBank, 3);
    EXPECT_EQ (stepFx.midiInputHandling, 1);
    EXPECT_EQ (stepFx.midiOutChannel, 17) << "the Global Matrix route stays";
    EXPECT_EQ (stepFx.banks[1].midiCcLaneCount, 12);
    EXPECT_EQ (stepFx.banks[1].midiOutChannel, 17);
    EXPECT_EQ (stepFx.banks[1].midiInOverrideChannel, 0);
    // Number 128 is accepted as it stands, while 200 falls back to 127 and -3 rises to 0; a ccSlew
    // of -40 is left as stored.
    EXPECT_EQ (stepFx.banks[1].midiCcLanes[0].ccNumber, 128);
    EXPECT_EQ (stepFx.banks[1].midiCcLanes[1].ccNumber, 127);
    EXPECT_EQ (stepFx.banks[1].midiCcLanes[2].ccNumber, 0);
    EXPECT_EQ (stepFx.banks[1].midiCcLanes[2].ccSlew, -40);
    EXPECT_EQ (stepFx.banks[2].midiCcLaneCount, 0);
    EXPECT_EQ (stepFx.banks[2].stackBankSlotCount, 4);
    EXPECT_TRUE (stepFx.banks[2].multipleStackSlotsInUse);
    EXPECT_EQ (stepFx.banks[2].clockBankSlotCount, 1);
    EXPECT_FALSE (stepFx.banks[2].multipleClockSlotsInUse);
    EXPECT_EQ (stepFx.banks[3].mode, kStepFxModeFollowPattern) << "a bank outside 0..3 is skipped";

    EXPECT_EQ (loadFreshXml (R"(<Patch><StepFx primeBank="-5"/></Patch>)").stepFx.primeBank, -1);
}

// When the pattern stores its own input code, that code replaces each bank's, so the 2 and the 17
// stored here are lost on load.
TEST (PatternFile, EveryBankCarriesThePatternMidiInCodeAfterALoad)
{
    const auto pattern = loadFreshXml (R"(<Patch version="4"><StepFx midiInChannel="6">
        <Bank index="0" midiInChannel="2"/><Bank index="3" midiInChannel="17"/></StepFx></Patch>)");
    for (const auto& bank : pattern.stepFx.banks)
        EXPECT_EQ (bank.midiInChannel, 6);
}

// An absent code on StepFx makes the loader look at the banks. A missing output code is taken from
// the live bank, here 5 from bank 2, and the separate-output flag is cleared on all four banks.
// For a missing input code, 17 on bank 3 wins over the live bank's 4; in the last tree the live
// bank's 1103 becomes 0.
TEST (PatternFile, OlderTreesTakeThePatternMidiCodesFromTheBanks)
{
    const auto withoutOut = loadFreshXml (R"(<Patch version="3"><StepFx liveBank="2" midiInChannel="0">
        <Bank index="2" midiOutChannel="5" separateMidiOutput="1"/>
        <Bank index="0" separateMidiOutput="1"/></StepFx></Patch>)");
    EXPECT_EQ (withoutOut.stepFx.midiOutChannel, 5);
    for (const auto& bank : withoutOut.stepFx.banks)
        EXPECT_FALSE (bank.separateMidiOutput);

    const auto withoutIn = loadFreshXml (R"(<Patch version="3"><StepFx liveBank="0" midiOutChannel="2">
        <Bank index="0" midiInChannel="4"/><Bank index="3" midiInChannel="17"/></StepFx></Patch>)");
    EXPECT_EQ (withoutIn.stepFx.midiInChannel, 17);
    for (const auto& bank : withoutIn.stepFx.banks)
        EXPECT_EQ (bank.midiInChannel, 17);

    const auto fromLiveBank = loadFreshXml (R"(<Patch><StepFx liveBank="1" midiOutChannel="2">
        <Bank index="1" midiInChannel="1103"/></StepFx></Patch>)");
    EXPECT_EQ (fromLiveBank.stepFx.midiInChannel, 0);
}

// With no flag stored, the reader looks for a change: a step count or a single alternate entry is
// enough. A stored 0 wins even though bank 3 has a mode set.
TEST (PatternFile, BankWithoutTheInitialisedFlagCountsAsInitialisedOnlyWhenEdited)
{
    const auto pattern = loadFreshXml (R"(<Patch version="4"><StepFx>
        <Bank index="0"/>
        <Bank index="1" userDefinedStepCount="16"/>
        <Bank index="2"><PatternAlt3Entries><Entry/></PatternAlt3Entries></Bank>
        <Bank index="3" patternBankInitialised="0" mode="2"/>
      </StepFx></Patch>)");
    EXPECT_FALSE (pattern.stepFx.banks[0].patternBankInitialised);
    EXPECT_TRUE (pattern.stepFx.banks[1].patternBankInitialised);
    EXPECT_TRUE (pattern.stepFx.banks[2].patternBankInitialised);
    EXPECT_FALSE (pattern.stepFx.banks[3].patternBankInitialised) << "a stored flag is taken as found";
}

// A row with destination 10 is discarded whole, its source and amount included. For source 3,
// detail 1004 splits into detail 1 and second detail 4, the pair 3 and 6 passes unchanged, and a
// detail of 9 falls back to 1. Sources 10 and 11 have details remapped in ways of their own.
TEST (PatternFile, MatrixRowRules)
{
    const auto pattern = loadFreshXml (R"(<Patch version="4"><StepFx><PatternMatrix>
        <MatrixRow index="0" sourceId="2" amount="40" destinationId="10"/>
        <MatrixRow index="1" sourceId="3" sourceDetailId="1004"/>
        <MatrixRow index="2" sourceId="10" sourceDetailId="3"/>
        <MatrixRow index="3" sourceId="11" sourceDetailId="2"/>
        <MatrixRow index="4" sourceId="3" sourceDetailId="9"/>
        <MatrixRow index="5" sourceId="3" sourceDetailId="3" sourceDetail2Id="6"/>
        <MatrixRow index="6" eventChoices="5, ,7" eventChoiceProbabilities="10,20,30" destinationBankTargetId="9"/>
        <MatrixRow index="7" eventChoices="1,2,3" eventChoiceProbabilities=",250" enabled="0"/>
        <MatrixRow index="8" amount="99"/>
      </PatternMatrix></StepFx></Patch>)");
    const auto& rows = pattern.stepFx.patternMatrix;
    EXPECT_TRUE (rows[0] == ModMatrixRow{}) << "destination 10 reads as a default row";

    const std::pair<int, int> details[] = {{1, 4}, {5, 1}, {1, 4}, {1, 1}, {3, 6}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (rows[(std::size_t) i + 1].sourceDetailId, details[i].first) << "row " << i + 1;
        EXPECT_EQ (rows[(std::size_t) i + 1].sourceDetail2Id, details[i].second) << "row " << i + 1;
    }

    // Blank choices are dropped before pairing: 5 and 7 remain and take the first two
    // probabilities, so 7 gets 20 and not 30. The place past the count reads 100.
    EXPECT_EQ (rows[6].eventChoiceCount, 2);
    EXPECT_EQ (rows[6].eventChoices[0], 5);
    EXPECT_EQ (rows[6].eventChoices[1], 7);
    EXPECT_EQ (rows[6].eventChoiceProbabilities[0], 10);
    EXPECT_EQ (rows[6].eventChoiceProbabilities[1], 20);
    EXPECT_EQ (rows[6].eventChoiceProbabilities[2], 100);
    EXPECT_EQ (rows[6].destinationBankTargetId, 4);
    EXPECT_EQ (rows[7].eventChoiceProbabilities[0], 100);
    EXPECT_EQ (rows[7].eventChoiceProbabilities[1], 100);
    EXPECT_FALSE (rows[7].enabled);
}

// The second Bank replaces the first entirely, so lane 3 goes back to the default controller 1
// instead of keeping 9. The amount of matrix row 2 goes from 10 to 20 to 30, the last step coming
// from a second PatternMatrix element. Within one bank the later lane wins in the same way.
TEST (PatternFile, ALaterChildWithTheSameIndexWins)
{
    const auto pattern = loadFreshXml (R"(<Patch version="4"><StepFx>
        <Bank index="1" userDefinedStepCount="12"><MidiCcLane index="3" ccNumber="7"/><MidiCcLane index="3" ccNumber="9"/></Bank>
        <PatternMatrix><MatrixRow index="2" amount="10"/><MatrixRow index="2" amount="20"/></PatternMatrix>
        <Bank index="1" userDefinedStepCount="24"/>
        <PatternMatrix><MatrixRow index="2" amount="30"/></PatternMatrix>
      </StepFx></Patch>)");
    EXPECT_EQ (pattern.stepFx.banks[1].userDefinedStepCount, 24);
    EXPECT_EQ (pattern.stepFx.banks[1].midiCcLanes[3].ccNumber, 1) << "the whole bank is replaced";
    EXPECT_EQ (pattern.stepFx.patternMatrix[2].amount, 30);

    const auto lanes = loadFreshXml (R"(<Patch><StepFx><Bank index="0"><MidiCcLane index="3" ccNumber="7"/>
        <MidiCcLane index="3" ccNumber="9"/></Bank></StepFx></Patch>)");
    EXPECT_EQ (lanes.stepFx.banks[0].midiCcLanes[3].ccNumber, 9);
}

// The limit of 1024 choices holds both ways: a count of 5000 in the model is written as 1024
// entries, and of 1500 stored numbers the first 1024 are kept, so the last one loaded is 1023.
// Probabilities of 300 are written as 100.
TEST (PatternFile, ChoiceListsStopAtTheirLimit)
{
    StepFxPattern stepFx;
    auto& row = stepFx.patternMatrix[3];
    row.eventChoiceCount = 5000;
    row.eventChoices.fill (9);
    row.eventChoiceProbabilities.fill (300);
    const auto tree = PatternSerializer::savePattern ({}, {}, {}, stepFx, {}, {}, nullptr, false);
    const auto written = tree.getChildWithName (PatternSerializer::ID::StepFx)
                             .getChildWithName (PatternSerializer::ID::PatternMatrix)
                             .getChild (3);
    EXPECT_EQ (juce::StringArray::fromTokens (written[PatternSerializer::ID::eventChoices].toString(), ",", "").size(),
               1024);
    EXPECT_TRUE (written[PatternSerializer::ID::eventChoiceProbabilities].toString().startsWith ("100,100,"));

    juce::String many;
    for (int i = 0; i < 1500; ++i)
        many << i << ",";
    auto matrixRow = parse ("<MatrixRow index=\"0\"/>");
    matrixRow.setProperty (PatternSerializer::ID::eventChoices, many, nullptr);
    auto patch = parse ("<Patch><StepFx><PatternMatrix/></StepFx></Patch>");
    // A ValueTree is a handle to shared data, so appending through these temporary children
    // changes patch itself.
    patch.getChild (0).getChild (0).appendChild (matrixRow, nullptr);
    const auto loaded = loadFresh (patch);
    EXPECT_EQ (loaded.stepFx.patternMatrix[0].eventChoiceCount, 1024);
    EXPECT_EQ (loaded.stepFx.patternMatrix[0].eventChoices[1023], 1023);

    // The reference still points into stepFx, so this changes the model saved next; a negative
    // count writes an empty list.
    row.eventChoiceCount = -3;
    const auto none = PatternSerializer::savePattern ({}, {}, {}, stepFx, {}, {}, nullptr, false);
    // Reaches the list by position: StepFx is the second child, the matrix its first, and the row
    // the fourth in that. A change in the order of saved elements breaks this lookup.
    EXPECT_EQ (none.getChild (1).getChild (0).getChild (3)[PatternSerializer::ID::eventChoices].toString(), "");
}

TEST (PatternFile, IntervalInputRules)
{
    // The rows and the flag are set beforehand and copied, so that a load which wrote to them
    // would show up in the comparison.
    PatternFixture untouched;
    untouched.intervalPattern.rows = {IntervalPatternRow{}};
    untouched.intervalPattern.midiVelocityEnabled = false;
    const auto before = untouched.intervalPattern;
    ASSERT_TRUE (velmo::test::loadPatternFixture (parse ("<Patch version=\"4\"/>"), untouched));
    EXPECT_TRUE (untouched.intervalPattern == before) << "a missing IntervalInput leaves the caller's pattern";

    const auto noFundamental = loadFreshXml (
        R"(<Patch><IntervalInput midiVelocityEnabled="0"><Row semitones="-7" velocity="3"/></IntervalInput></Patch>)");
    EXPECT_TRUE (noFundamental.intervalPattern.fundamental == IntervalPatternRow{});
    EXPECT_FALSE (noFundamental.intervalPattern.midiVelocityEnabled);
    ASSERT_EQ (noFundamental.intervalPattern.rows.size(), 1u);
    EXPECT_EQ (noFundamental.intervalPattern.rows[0].semitones, -7);
    EXPECT_EQ (noFundamental.intervalPattern.rows[0].velocity, 3) << "row values are taken as found";

    juce::String rows;
    for (int i = 0; i < 40; ++i)
        rows << "<Row semitones=\"" << i << "\"/>";
    const auto many =
        loadFresh (PatternSerializer::patternFromXml ("<Patch><IntervalInput>" + rows + "</IntervalInput></Patch>"));
    ASSERT_EQ (many.intervalPattern.rows.size(), 40u) << "every row, however many the page would show";
    EXPECT_EQ (many.intervalPattern.rows.back().semitones, 39);
}

// A file with thousands of rows loads them all, and the pattern built from them stays within the step list's
// bounds.
TEST (PatternFile, ThousandsOfRowsLoadAndBuildABoundedPattern)
{
    juce::String rows;
    // Every fifth row rises one semitone, 600 of the 3000, and the rest repeat the note.
    for (int i = 0; i < 3000; ++i)
        rows << "<Row semitones=\"" << (i % 5 == 0 ? 1 : 0) << "\"/>";
    PatternState state;
    ASSERT_TRUE (PatternSerializer::loadPattern (
        PatternSerializer::patternFromXml ("<Patch><IntervalInput>" + rows + "</IntervalInput></Patch>"),
        state.intervalPattern, state.stepFx, state.sequenceSettings));
    ASSERT_EQ (state.intervalPattern.rows.size(), 3000u);

    PatternCompileOptions options;
    options.rootNote = 60;
    juce::Random random (1);
    const auto compiled = PatternCompiler::compile (state, 0, options, {}, random);
    EXPECT_FALSE (compiled.build.steps.empty());
    EXPECT_LE (compiled.build.steps.size(), 10000u);
}

// A cut is carried over by the number of steps it leaves. With 3 cut of 8, five stay: twelve
// predicted steps then need a cut of 7, but four are fewer than five, so the cut is 0. At least
// one step is left, so 20 of 8 becomes 11 of 12. Without a stored source the cut stands only while
// it is below the predicted count less one: of six steps, 4 stays and 5 becomes 0. The source ends
// as the predicted count in each case.
TEST (PatternFile, CutsAreCarriedOverToThePatternAsLoaded)
{
    struct Case
    {
        // The predicted counts agree with repeating the rows until they climb an octave: 2 + 3 + 1
        // is 6, so two passes of three rows give six steps.
        const char* rows; // semitones of the interval rows
        int cut;
        int source; // -1: not stored
        int expectedCut;
        int expectedSource;
    };
    // One interval of 1 predicts twelve steps; 2, 3 and 1 predict six; 4, 8, 4 and 8 four; 4 and 8 two; no rows
    // give one step.
    const Case cases[] = {
        {"1", 3, 8, 7, 12},  {"4,8,4,8", 3, 8, 0, 4}, {"2,3,1", 5, -1, 0, 6}, {"2,3,1", 4, -1, 4, 6},
        {"", 3, 8, 0, 1},    {"1", 0, 8, 0, 12},      {"1", -2, 8, 0, 12},    {"1", 20, 8, 11, 12},
        {"4,8", 1, 3, 0, 2}, {"2,3,1", 2, 6, 2, 6},
    };
    for (const auto& c : cases)
    {
        juce::String xml = "<Patch><IntervalInput>";
        // An empty text yields no tokens, so the case without rows writes none.
        for (const auto& semitones : juce::StringArray::fromTokens (c.rows, ",", ""))
            xml << "<Row semitones=\"" << semitones << "\"/>";
        xml << "</IntervalInput><StepFx><Bank index=\"1\" patternCutStepCount=\"" << c.cut << "\"";
        if (c.source >= 0)
            xml << " patternCutSourceStepCount=\"" << c.source << "\"";
        xml << "/></StepFx></Patch>";

        const auto pattern = loadFresh (PatternSerializer::patternFromXml (xml));
        EXPECT_EQ (pattern.stepFx.banks[1].patternCutStepCount, c.expectedCut) << xml;
        EXPECT_EQ (pattern.stepFx.banks[1].patternCutSourceStepCount, c.expectedSource) << xml;
    }
}

// Pattern-wide settings are neutral in saved layers, so each layer first gets values that differ
// from the neutral ones. Neutral is 0 or false, except for voidVelocityEnabled, which is written
// as true and is therefore set to false here. rangeOctaves shows that a setting outside this group
// keeps the layer's value.
TEST (PatternFile, SavedLayersBelongToTheirBankExceptThePatternWideFields)
{
    auto pattern = velmo::test::makeEditedPattern();
    for (auto& layer : pattern.layers)
    {
        layer.clockSyncMode = 2;
        layer.voidOctaveShift = 2;
        layer.voidSemitoneShift = 3;
        layer.voidShiftSemitoneMode = true;
        layer.voidVelocityEnabled = false;
    }
    const auto layers =
        velmo::test::savePatternFixture (pattern).getChildWithName (PatternSerializer::ID::StepFxBankSequenceLayers);
    ASSERT_EQ (layers.getNumChildren(), 4);
    EXPECT_TRUE ((bool) layers[PatternSerializer::ID::completeSequenceOwnership]);
    for (int i = 0; i < 4; ++i)
    {
        const auto layer = layers.getChild (i);
        EXPECT_EQ ((int) layer[PatternSerializer::ID::layerBankIndex], i);
        EXPECT_EQ ((int) layer[PatternSerializer::ID::clockSyncMode], 0);
        EXPECT_EQ ((int) layer[PatternSerializer::ID::voidOctaveShift], 0);
        EXPECT_EQ ((int) layer[PatternSerializer::ID::voidSemitoneShift], 0);
        EXPECT_FALSE ((bool) layer[PatternSerializer::ID::voidShiftSemitoneMode]);
        EXPECT_TRUE ((bool) layer[PatternSerializer::ID::voidVelocityEnabled]);
        EXPECT_EQ ((int) layer[PatternSerializer::ID::rangeOctaves], pattern.layers[(std::size_t) i].rangeOctaves);
    }
}

// Without the completeSequenceOwnership mark, a layer starts from the main settings and takes over
// only some fields, here the global direction bank, the selected stack bank, the transposition
// clock banks and the direction banks. So its fundamentalPC 9, sustainState 4 and rangeOctaves 1
// give way to 4, 2 and 6.
TEST (PatternFile, LayersWithoutCompleteOwnershipTakeOnlyTheBankOwnedFields)
{
    const auto pattern = loadFreshXml (R"(<Patch version="4">
        <SeqSettings fundamentalPC="4" sustainState="2" rangeOctaves="6" savedStartOffsets="3,3"/>
        <StepFxBankSequenceLayers stepFxBankSequenceLayersInitialised="1">
          <SeqSettings layerBankIndex="1" fundamentalPC="9" sustainState="4" rangeOctaves="1" savedStartOffsets="5"
                       globalDirBankIdx="2" selectedStkBank="7" midiXposeClkBanks="3,2">
            <DirBank index="0" directionState="3"/>
          </SeqSettings>
          <SeqSettings layerBankIndex="4" fundamentalPC="11"/>
        </StepFxBankSequenceLayers></Patch>)");
    const auto& main = pattern.sequenceSettings;
    const auto& layer = pattern.layers[1];
    EXPECT_EQ (layer.fundamentalPC, 4);
    EXPECT_EQ (layer.sustainState, 2);
    EXPECT_EQ (layer.rangeOctaves, 6);
    EXPECT_EQ (layer.savedStartOffsets, main.savedStartOffsets);
    EXPECT_EQ (layer.globalDirBankIdx, 2);
    EXPECT_EQ (layer.selectedStkBank, 7);
    EXPECT_EQ (layer.midiXposeClkBanks[0], 3);
    // The stored list has two numbers, so the third place takes the default of -1.
    EXPECT_EQ (layer.midiXposeClkBanks[2], -1);
    EXPECT_EQ (layer.directionBanks[0].directionState, 3);
    EXPECT_TRUE (pattern.layers[0] == main) << "a layer without a child is the main settings";
    EXPECT_TRUE (pattern.layers[3] == main) << "a child outside 0..3 is skipped";
    EXPECT_TRUE (pattern.layersInitialised);
    for (int bank = 1; bank < 4; ++bank)
        EXPECT_TRUE (pattern.stepFx.banks[(std::size_t) bank].patternBankInitialised);
    // Initialised layers mark banks B to D as initialised but leave bank A to its own contents.
    EXPECT_FALSE (pattern.stepFx.banks[0].patternBankInitialised);
}

// The flag is an output of its own: with no layers in the tree it is set to false although the
// layers themselves are left alone. Both halves start with it true, so a load that skipped it
// would show.
TEST (PatternFile, LayerOutputsWithoutLayersInTheTree)
{
    PatternFixture pattern;
    pattern.layers[2].rangeOctaves = 7;
    pattern.layersInitialised = true;
    ASSERT_TRUE (velmo::test::loadPatternFixture (parse ("<Patch version=\"4\"/>"), pattern));
    EXPECT_EQ (pattern.layers[2].rangeOctaves, 7) << "layers stay as they were";
    EXPECT_FALSE (pattern.layersInitialised);

    // Without a layer output the element is not read and the flag reads false.
    const auto tree = velmo::test::savePatternFixture (velmo::test::makeEditedPattern());
    IntervalPattern intervals;
    StepFxPattern stepFx;
    SequenceSettings settings;
    bool flag = true;
    ASSERT_TRUE (
        PatternSerializer::loadPattern (tree, intervals, stepFx, settings, nullptr, nullptr, nullptr, nullptr, &flag));
    EXPECT_FALSE (flag);
}

// An invalid tree, text that is not XML, another root, an unclosed element, a three-byte block and
// an empty one must all be refused with nothing written. Starting from an edited pattern matters,
// because a load that reset a model to its defaults would then show.
TEST (PatternFile, MalformedInputLeavesEveryOutputUntouched)
{
    const auto edited = velmo::test::makeEditedPattern();
    const juce::ValueTree trees[] = {
        {},
        parse ("not xml at all"),
        parse ("<Preset version=\"13\"><Block/></Preset>"),
        parse ("<Patch version=\"4\"><StepFx>"),
        PatternSerializer::patternFromMemoryBlock ("abc", 3),
        PatternSerializer::patternFromMemoryBlock (nullptr, 0),
    };
    for (const auto& tree : trees)
    {
        auto pattern = edited;
        EXPECT_FALSE (velmo::test::loadPatternFixture (tree, pattern));
        EXPECT_TRUE (pattern == edited);
    }
}

// The version number does not gate the load: 9 reads like 4, and unknown attributes and elements
// are passed over without failing it.
TEST (PatternFile, NewerVersionsAndUnknownKeysAreReadAllTheSame)
{
    const auto pattern = loadFreshXml (R"(<Patch version="9" name="Future" shinyNewKey="1">
        <StepFx liveBank="1"><FutureElement/></StepFx><FutureElement index="0"/></Patch>)");
    EXPECT_EQ (pattern.name, "Future");
    EXPECT_EQ (pattern.stepFx.liveBank, 1);
}
} // namespace
