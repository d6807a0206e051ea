/*
 * Builds patterns and whole device states filled with fixed, repeatable values, and passes
 * patterns to and from PatternSerializer. The edited fixtures set a wide range of fields through
 * small helpers that derive values from a seed, so neighbouring entries, banks and rows differ;
 * the golden ones set a few fields by hand. makeEditedDeviceState copies one edited pattern into
 * its three blocks and then changes single blocks. The golden fixtures share some helpers with the
 * edited ones, so a change to makeRow or makeGlobalRow changes both kinds.
 */
#include "PersistenceFixtures.h"

#include "persistence/PatternSerializer.h"

namespace velmo::test
{
namespace
{
// Small cycles keep the values in range while the seed tells cells apart. Seed 4 gives number 14,
// shape 2, shape mode 1, value 86 and probability 0.5; seed 3, like every multiple of three, gives
// number 128 instead of 13.
IntervalEntry::CcLane makeCell (int seed)
{
    IntervalEntry::CcLane cell;
    cell.ccNumber = seed % 3 == 0 ? 128 : 10 + seed;
    cell.ccShape = 1 + seed % 3;
    cell.ccShapeMode = 1 + seed % 2;
    cell.ccValue = 90 - seed;
    cell.ccValueInterp = 1 + seed % 3;
    cell.ccSlew = 20 + seed;
    cell.ccProb = 0.25f * (float) (1 + seed % 3);
    return cell;
}

// A template because interval entries and their alternate snapshots have these same field names.
// Only the velocity, the duration override, the ratchet delay, the lane count, the output channel
// and the CC cells follow the seed; the rest is equal in every record. The fractions are multiples
// of one eighth, which a float holds exactly.
template <typename Record>
void editStepFxValues (Record& record, int seed)
{
    record.velocity = 30 + seed;
    record.noteLengthOverride = 0.5f;
    record.noteDurationOverride = 0.25f * (float) (1 + seed % 4);
    record.stackBankA = 2;
    record.stackBankB = 5;
    // The first two slots repeat stackBankA and stackBankB, and the first two modes repeat their
    // modes, so the single fields and the array agree. The probabilities differ from probStackA
    // and probStackB, so a mix-up of the two sets shows. The clock banks below follow the same
    // scheme.
    record.stackBanks = {2, 5, 7, 11};
    record.stackBankModes = {1, 2, 0, 1};
    record.probStackBanks = {0.5f, 0.25f, 0.125f, 0.75f};
    // One less than the four slots filled, so the last slot holds values beyond the count.
    record.stackBankCount = 3;
    record.stackNoteGateOverride = 2;
    record.stackRelation = 1;
    record.ratchetCount = 4;
    record.ratchetTiming = 5;
    record.ratchetDelayMs = 250 + seed;
    record.ratchetDelaySyncValue = 7;
    record.ratchetCountMode = 1;
    record.ratchetTimingMode = 2;
    record.ratchetMode = 2;
    record.stepDirection = -3;
    record.stepRest = 2;
    record.velocityMode = 2;
    record.gateMode = 1;
    record.velocityInterp = 3;
    record.gateInterp = 2;
    record.durationMode = 1;
    record.restMode = 2;
    record.stackBankMode = 1;
    record.stackBankBMode = 2;
    record.clockBankOverride = 1;
    record.clockBankB = 3;
    record.clockBanks = {1, 3, 0, 2};
    record.clockBankModes = {2, 1, 1, 0};
    record.probClockBanks = {0.375f, 1.0f, 0.0f, 0.625f};
    record.clockBankCount = 4;
    record.clockBankMode = 2;
    record.clockBankBMode = 1;
    record.clockRelation = 2;
    record.probVelocity = 0.5f;
    record.probGate = 0.25f;
    record.probRest = 0.75f;
    record.probStackA = 0.125f;
    record.probStackB = 0.875f;
    record.probClockBank = 0.0f;
    record.probClockBankB = 0.625f;
    record.probRatchet = 0.5f;
    record.midiCcLaneCount = 4 + seed % 8;
    // Even seeds give 18, odd ones a channel from 3 to 15: seed 5 gives 8, seed 13 gives 3.
    record.midiOutChannel = seed % 2 == 0 ? 18 : 3 + seed % 13;
    // Every lane is filled, also those beyond midiCcLaneCount, and each has a seed of its own so
    // that lanes in the wrong order show.
    for (std::size_t lane = 0; lane < record.ccLanes.size(); ++lane)
        record.ccLanes[lane] = makeCell (seed + (int) lane);
    record.ccA = makeCell (seed + 20);
    record.ccB = makeCell (seed + 21);
    record.ccC = makeCell (seed + 22);
    record.ccD = makeCell (seed + 23);
}

// Makes one row per seed, which is the row's index in makeEditedPattern. Row 0 has detail 10,
// amount -40 and destination 11; odd rows are switched off. The upper range falls with the seed
// and stays above the lower one for seeds below 84.
ModMatrixRow makePatternMatrixRow (int seed)
{
    ModMatrixRow row;
    row.sourceId = 2;
    row.sourceDetailId = 10 + seed;
    row.sourceDetail2Id = 3;
    row.amount = -40 + seed;
    row.destinationId = 11 + seed; // 10 is reserved and would read as a default row
    row.destinationBankTargetId = seed % 5;
    row.enabled = seed % 2 == 0;
    row.rangeMin = 12;
    row.rangeMax = 96 - seed;
    row.eventChoiceCount = 3;
    row.eventChoices[0] = 5;
    row.eventChoices[1] = -7;
    row.eventChoices[2] = 64 + seed;
    row.eventChoiceProbabilities[0] = 10;
    // A probability of zero next to a choice that counts: it must not be taken for a value left
    // unset.
    row.eventChoiceProbabilities[1] = 0;
    row.eventChoiceProbabilities[2] = 55;
    return row;
}

// Spreads the seeds from bankIndex to bankIndex + 7 over the entry lists, so within a bank no two
// entries are alike and swapped lists show. Neighbouring banks do overlap: the second pattern
// entry of bank 0 and the first of bank 1 both have seed 2. The caller passes the pattern's own
// input channel as patternMidiIn.
StepFxBankData makeEditedBank (int bankIndex, int patternMidiIn)
{
    StepFxBankData bank;
    bank.patternBankInitialised = true;
    bank.patternBankActive = bankIndex % 2 == 0;
    bank.mode = kStepFxModeUserDefined;
    bank.intervalEntries = {makeEditedEntry (bankIndex)};
    bank.patternEntries = {makeEditedEntry (bankIndex + 1), makeEditedEntry (bankIndex + 2)};
    bank.patternAlt2Entries = {makeEditedEntry (bankIndex + 3)};
    bank.patternAlt3Entries = {makeEditedEntry (bankIndex + 4)};
    bank.patternAlt4Entries = {makeEditedEntry (bankIndex + 5)};
    bank.userEntries = {makeEditedEntry (bankIndex + 6), makeEditedEntry (bankIndex + 7)};
    bank.userDefinedStepCount = 16 + bankIndex;
    bank.userDefinedUsesDirection = true;
    bank.patternFoldStepCount = 2 + bankIndex;
    bank.patternCutStepCount = 3;
    // The active intervals 7, -3 and 4 add up to 8 semitones, and three rounds of them make 24,
    // back at the root's pitch class: three rounds of three are nine steps. Change those intervals
    // and this number must follow.
    bank.patternCutSourceStepCount = 9; // the length the fixture's intervals predict
    bank.stackBankSlotCount = 3;
    bank.clockBankSlotCount = 2;
    bank.midiCcLaneCount = 5 + bankIndex;
    bank.midiInChannel = patternMidiIn;
    bank.separateMidiInput = true;
    bank.midiInOverrideChannel = 9 + bankIndex;
    bank.separateMidiOutput = true;
    bank.midiOutChannel = bankIndex == 3 ? 18 : 11 + bankIndex;
    // The third lane has number 128 in every bank; the others count up. Lane 4 of bank 1 gets
    // number 25 and value 12.
    for (std::size_t lane = 0; lane < bank.midiCcLanes.size(); ++lane)
        bank.midiCcLanes[lane] = {lane == 2 ? 128 : 20 + (int) lane + bankIndex, 3 * (int) lane};
    bank.multipleStackSlotsInUse = true;
    bank.multipleClockSlotsInUse = true;
    return bank;
}

// The active flag and the semitones are arguments of their own because they decide the predicted
// pattern length; the seed only varies the other fields. Seed 5 gives gate 6, duration 6, stack
// bank 5, ratchet count 7 and ratchet timing 4.
IntervalPatternRow makeRow (bool active, int semitones, int seed)
{
    IntervalPatternRow row;
    row.active = active;
    row.semitones = semitones;
    row.portamento = 10 + seed;
    row.velocity = 70 + seed;
    row.gateTenths = 1 + seed % 9;
    row.durationValue = 1 + seed % 7;
    row.stackBankA = seed % 9;
    row.ratchetCount = 2 + seed % 7;
    row.ratchetTiming = 2 + seed % 3;
    return row;
}

// Layers whose five pattern-wide fields are at their defaults, as a load gives them.
std::array<PatternBankSequenceState, StepFxPattern::kBankCount> makeEditedLayers()
{
    std::array<PatternBankSequenceState, StepFxPattern::kBankCount> layers;
    const SequenceSettings defaults;
    for (std::size_t bank = 0; bank < layers.size(); ++bank)
    {
        auto& layer = layers[bank];
        // Seeds from 10 up keep the layers apart from the pattern's own settings, which use seed
        // 0.
        layer = makeEditedSequenceSettings (10 + (int) bank);
        // The seeded settings change these five fields, so they are put back after the assignment;
        // done before it, the reset would be overwritten.
        layer.clockSyncMode = defaults.clockSyncMode;
        layer.voidOctaveShift = defaults.voidOctaveShift;
        layer.voidSemitoneShift = defaults.voidSemitoneShift;
        layer.voidShiftSemitoneMode = defaults.voidShiftSemitoneMode;
        layer.voidVelocityEnabled = defaults.voidVelocityEnabled;
    }
    return layers;
}

// Fills a global row for seeds 0 to 2; seed 1 gives the one that is disabled and has persistence
// 16 instead of -1. The golden device state uses seed 0 too.
ModMatrixRow makeGlobalRow (int seed)
{
    ModMatrixRow row;
    row.sourceId = 10000 + seed;
    row.sourceDetailId = 2003;
    row.sourceDetail2Id = 7;
    row.amount = 25 + seed;
    row.destinationId = 40000 + seed;
    row.enabled = seed != 1; // a lane switched off
    row.rangeMin = -12;
    row.rangeMax = 48;
    row.eventBehaviorId = 2;
    row.eventSelectionMethodId = 1;
    row.eventChoiceCount = 4;
    row.eventChoices[0] = 1;
    row.eventChoices[1] = 2;
    row.eventChoices[2] = 3;
    row.eventChoices[3] = -4;
    row.eventChoiceProbabilities[0] = 100;
    row.eventChoiceProbabilities[1] = 50;
    row.eventChoiceProbabilities[2] = 0;
    row.eventChoiceProbabilities[3] = 1;
    row.eventPersistence = seed % 2 == 0 ? -1 : 16;
    // The block ids from here on are those of the edited device state's blocks, 101 to 103, and
    // madrigal 7 is its first madrigal. Renumbering them there means changing them here.
    row.sourceBlockId = 101;
    row.destinationBlockId = 102;
    row.targetTypeId = 3;
    row.targetBlockId = 103;
    row.targetMadrigalId = 7;
    row.targetZoneBlockCount = 2;
    // Only the first two ids fall within the count; the zeros fill the rest.
    row.targetZoneBlocks = {101, 102, 0, 0};
    row.scopeId = 2;
    return row;
}
} // namespace

// Gives an inactive entry with its semitones at seed - 5, so seed 5 gives 0 and lower seeds go
// negative.
IntervalEntry makeEditedEntry (int seed)
{
    IntervalEntry entry;
    entry.semitones = -5 + seed;
    entry.active = false;
    entry.skipRest = 1 + seed % 2;
    entry.portamento = 12 + seed;
    editStepFxValues (entry, seed);
    entry.alternateIndex = 2 + seed % 3;
    entry.alternateIndexMode = 1 + seed % 2;
    entry.alternatePlaybackMode = 2;
    // In binary 1011, a mask with a gap, so a load that only restored a run of low bits would
    // show.
    entry.alternateActiveMask = 11;
    entry.altSnapsInited = true;
    // Seeds 30 higher keep the snapshots apart from the entry itself: for seed 2 the entry has
    // velocity 32 and snapshot 1 has 63.
    for (std::size_t i = 0; i < entry.altSnapshots.size(); ++i)
        editStepFxValues (entry.altSnapshots[i], seed + 30 + (int) i);
    return entry;
}

// Changes the settings in every bank and knob. Much is the same for all seeds; the seed moves the
// fundamental, the transpose root, the clock sync mode, the saved octave and the start offsets.
SequenceSettings makeEditedSequenceSettings (int seed)
{
    SequenceSettings settings;
    // Runs from 1 to 11 and never gives 0: seed 10 gives 11, seed 11 starts again at 1.
    settings.fundamentalPC = 1 + seed % 11;
    settings.midiTransposeActive = false;
    settings.midiTransposeRoot = 48 + seed;
    settings.midiVelocityEnabled = false;
    settings.clockSyncMode = 1 + seed % 2;
    settings.optimizeOffset = true;
    settings.savedStartingOctave = seed % 9;
    for (std::size_t i = 0; i < settings.savedStartOffsets.size(); ++i)
        settings.savedStartOffsets[i] = 2 + (int) i + seed;
    settings.rootStartOffset = 3 + seed;
    // These count down from 12 while the saved offsets above count up, so the two lists cannot be
    // taken for each other.
    for (std::size_t i = 0; i < settings.midiTransposeStartOffsets.size(); ++i)
        settings.midiTransposeStartOffsets[i] = 12 - (int) i;
    settings.midiOctaveShift = -2;
    settings.midiSemitoneShift = 5;
    settings.midiShiftSemitoneMode = true;
    settings.voidOctaveShift = 1;
    settings.voidSemitoneShift = -6;
    settings.voidShiftSemitoneMode = true;
    settings.voidVelocityEnabled = false;
    for (std::size_t i = 0; i < settings.directionBanks.size(); ++i)
    {
        auto& bank = settings.directionBanks[i];
        bank.directionState = 1 + (int) i % 3;
        bank.stepKnobCount = 3 + (int) i;
        // All eight values are set though the knob count starts at 3, so values beyond the count
        // are there as well.
        bank.stepValues = {2, -1, 3, -4, 5, -6, 7, 12};
        bank.rangeOctaves = 2 + (int) i;
        bank.rangeSemitones = 7;
        bank.loopState = 1 + (int) i % 2;
    }
    // The selected and the global index differ here, and again for the clock and stack banks, so
    // that reading one into the other is noticed.
    settings.selectedDirBank = 2;
    settings.globalDirBankIdx = 3;
    for (std::size_t i = 0; i < settings.clockBanks.size(); ++i)
    {
        auto& bank = settings.clockBanks[i];
        bank.clockModeState = 1 + (int) i % 2;
        bank.clockResolutionValue = 7 + (int) i;
        bank.clockRhythmMode = 2;
        bank.clockSwingPercent = 66;
        bank.clockFitValue = 1;
        bank.clockLinesPerBeat = 6;
        bank.clockLpbBeatUnit = 2;
        bank.clockReadValue = 5 + (int) i;
        // Every third circle is off, and the gap moves with the bank: bank 0 starts off, on, on
        // and bank 1 on, on, off.
        for (std::size_t c = 0; c < bank.clockCircles.size(); ++c)
            bank.clockCircles[c] = (c + i) % 3 != 0;
        bank.clockTotalSteps = 9;
        bank.durationLocked = true;
    }
    settings.selectedClkBank = 1;
    settings.globalClkBankIdx = 2;
    for (std::size_t i = 0; i < settings.stackBanks.size(); ++i)
    {
        auto& bank = settings.stackBanks[i];
        bank.knobCount = 1 + (int) i % 4;
        // Two entries in each bank while the knob count runs from 1 to 4, so the two numbers often
        // differ.
        bank.entries = {StackEntry{4 + (int) i, true}, StackEntry{-2, false}};
        bank.arpMs = -120 + (int) i;
        bank.gateCount = 1;
        bank.ratchetModeStack = 2;
        bank.method = 1;
        bank.reachIgnoresMethod = true;
    }
    settings.selectedStkBank = 6;
    settings.globalStkBankIdx = 5;
    settings.sustainState = 3;
    settings.rangeOctaves = 6;
    settings.rangeSemitones = 4;
    settings.rangeSemitoneMode = true;
    settings.rootDirectionBank = 1;
    settings.rootClockBank = 2;
    // Direction and clock bank mirror each other, 0 with 3 and 1 with 2, so they are never equal.
    // One loop fills both arrays, which therefore need the same length.
    for (std::size_t i = 0; i < settings.fixedKnobDirBanks.size(); ++i)
    {
        settings.fixedKnobDirBanks[i] = (int) i % 4;
        settings.fixedKnobClkBanks[i] = 3 - (int) i % 4;
    }
    // The clock bank is one ahead of the direction bank, wrapping at 4: knob 2 gets 3 and 0.
    for (std::size_t i = 0; i < settings.midiXposeDirBanks.size(); ++i)
    {
        settings.midiXposeDirBanks[i] = (int) (i + 1) % 4;
        settings.midiXposeClkBanks[i] = (int) (i + 2) % 4;
    }
    return settings;
}

// Combines the seeded parts into one pattern: the settings use seed 0, the layers 10 and up, and
// the banks and matrix rows their own index.
PatternFixture makeEditedPattern()
{
    PatternFixture pattern;
    // The angle brackets, quotes and ampersand have to be escaped if the pattern is written as
    // XML.
    pattern.name = "Edited <\"Pattern\"> & more";
    pattern.uuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    // A line break, a tab and bytes outside ASCII test the text handling. The space after \xa9 is
    // needed: a letter such as a would be read as part of the hex escape.
    pattern.userComment = "First line\nsecond line, with \xc3\xa9 and a tab\t.";

    pattern.intervalPattern.midiVelocityEnabled = false;
    pattern.intervalPattern.fundamental = makeRow (false, 0, 1);
    // Active intervals 7, -3 and 4 predict a pattern of nine steps.
    pattern.intervalPattern.rows = {makeRow (true, 7, 2), makeRow (false, 2, 3), makeRow (true, -3, 4),
                                    makeRow (true, 4, 5)};

    auto& stepFx = pattern.stepFx;
    stepFx.liveBank = 2;
    stepFx.cueBank = 1;
    // Set before the bank loop below, which hands this channel to every bank.
    stepFx.midiInChannel = 5;
    stepFx.midiOutChannel = 7;
    stepFx.midiInputHandling = 1;
    stepFx.primeBank = 2;
    for (int bank = 0; bank < StepFxPattern::kBankCount; ++bank)
        stepFx.banks[(std::size_t) bank] = makeEditedBank (bank, stepFx.midiInChannel);
    for (int row = 0; row < StepFxPattern::kPatternMatrixRowCount; ++row)
        stepFx.patternMatrix[(std::size_t) row] = makePatternMatrixRow (row);

    pattern.sequenceSettings = makeEditedSequenceSettings (0);
    pattern.layers = makeEditedLayers();
    pattern.layersInitialised = true;
    return pattern;
}

// Builds three blocks from one pattern, then gives blocks 1 and 2 their own MIDI sources and adds
// matrix rows, pools and madrigals that refer to the blocks by id. Block 1 is the focused one and
// also the inactive one.
std::unique_ptr<DeviceState> makeEditedDeviceState()
{
    auto state = std::make_unique<DeviceState>();
    state->name = "Edited Preset";
    state->uuid = "11111111-2222-3333-4444-555555555555";
    state->tempo = 133.25;
    state->focusedBlock = 1;

    const auto pattern = makeEditedPattern();
    for (int i = 0; i < 3; ++i)
    {
        PatternState block;
        block.blockId = 101 + (std::uint64_t) i;
        block.patternType = i == 2 ? 1 : 0;
        block.intervalPattern = pattern.intervalPattern;
        block.stepFx = pattern.stepFx;
        block.sequenceSettings = pattern.sequenceSettings;
        block.bankSequenceLayers = pattern.layers;
        block.stepFxBankSequenceLayersInitialised = true;
        block.noteMin = 30 + i;
        block.noteMax = 90 - i;
        block.laneIndex = i + 1;
        block.active = i != 1;
        // Only text here: nothing opens or creates this file.
        block.patchFile = "/home/user/Documents/Brenvalia/Velmo/Patterns/Pattern " + juce::String (i) + ".vlm";
        block.blockName = "Block " + juce::String (i);
        block.name = pattern.name + juce::String (i);
        // All three blocks share the uuid, so only blockId tells them apart.
        block.uuid = pattern.uuid;
        block.userComment = pattern.userComment;
        state->blocks.push_back (block);
    }

    // Block 1 listens to block 0 (a code the pattern file cannot keep), clocked four times as fast; its bank B
    // listens to block 2 at eight times.
    auto& listener = state->blocks[1];
    listener.stepFx.midiInChannel = 1000;
    // The banks still hold channel 5 copied from the pattern, which no longer agrees with the
    // block's own channel.
    for (auto& bank : listener.stepFx.banks)
        bank.midiInChannel = 0;
    // This is the block's position in the list, not its id: 0 means the block with id 101.
    listener.internalMidiSourceBlock = 0;
    listener.internalMidiClockMultiplier = 4;
    listener.stepFx.banks[1].midiInOverrideChannel = 1000;
    listener.stepFx.banks[1].internalMidiSourceBlock = 2;
    listener.stepFx.banks[1].internalMidiClockMultiplier = 8;

    // Block 2 takes MIDI pool 4.
    state->blocks[2].stepFx.midiInChannel = 1103;
    for (auto& bank : state->blocks[2].stepFx.banks)
        bank.midiInChannel = 0;

    // The rows between these stay at their defaults, so a load has to put each row back at its own
    // index.
    state->globalMatrixRows[0] = makeGlobalRow (0);
    state->globalMatrixRows[17] = makeGlobalRow (1);
    state->globalMatrixRows[63] = makeGlobalRow (2);

    // Each key is a set of block ids in rising order, joined by commas. The middle entry stores 0,
    // which must stay distinct from a missing key.
    state->multiPatternBehaviours["101,102"] = 2;
    state->multiPatternBehaviours["101,102,103"] = 0;
    state->multiPatternBehaviours["102,103"] = 3;

    for (std::size_t i = 0; i < state->midiPools.size(); ++i)
    {
        auto& pool = state->midiPools[i];
        pool.name = "Edited pool " + juce::String ((int) i);
        pool.inputRule = (int) i % 4;
        pool.outputBehaviour = 3 - (int) i % 4;
        pool.evaluation = 1;
        pool.patternSourceBlockIds = {101, 103};
        // The top bit is set in addition to low ones, 0x8001 for pool 0 and 0x8003 for pool 2, so
        // the value only survives if all sixteen bits are kept unsigned.
        pool.sourceExternalChannelMask = (std::uint16_t) (0x8001 + i);
        pool.toggleSourceIndex = 1 + (int) i;
        pool.midiOutChannel = 1 + (int) i;
    }

    for (int i = 0; i < 2; ++i)
    {
        MadrigalState madrigal;
        madrigal.madrigalId = 7 + (std::uint64_t) i;
        madrigal.name = "Edited madrigal " + juce::String (i);
        madrigal.memberBlockIds = {101, 102, 103};
        // The ids in both exclusion lists are also members, and the two lists differ so that
        // swapping them shows.
        madrigal.membersNotReceivingInput = {102};
        madrigal.membersNotUsingOutput = {101, 103};
        madrigal.midiInChannel = 1100 + i;
        madrigal.internalSourceBlockId = 103;
        madrigal.behaviourId = 2 + i;
        madrigal.toggleMemberIndex = 2;
        madrigal.midiOutChannel = i == 0 ? 18 : 9;
        state->madrigals.push_back (madrigal);
    }
    return state;
}

// A small pattern with fixed values, where most fields keep their defaults. The two interval rows
// still come from makeRow.
PatternFixture makeGoldenPattern()
{
    PatternFixture pattern;
    pattern.name = "Golden";
    pattern.uuid = "a1b2c3d4-0000-4000-8000-123456789abc";
    pattern.userComment = "Pinned text";
    pattern.intervalPattern.rows = {makeRow (true, 7, 0), makeRow (true, -5, 1)};

    // The four layers count as initialised, which marks banks B to D initialised on every load; the intervals
    // predict twelve steps, the length every cut is stored against.
    for (auto& bank : pattern.stepFx.banks)
    {
        bank.patternBankInitialised = true;
        // Intervals 7 and -5 add up to 2 semitones, so six rounds of two steps pass before the
        // pitch class returns: twelve steps.
        bank.patternCutSourceStepCount = 12;
    }
    auto& bankA = pattern.stepFx.banks[0];
    IntervalEntry entry;
    entry.semitones = 7;
    entry.velocity = 90;
    entry.noteLengthOverride = 0.5f;
    entry.probStackBanks = {1.0f, 0.5f, 1.0f, 1.0f};
    entry.ratchetCountMode = 2;
    entry.ratchetMode = 2;
    entry.midiCcLaneCount = 1;
    entry.ccLanes[0].ccNumber = 74;
    entry.altSnapsInited = true;
    // Snapshot 1 alone is changed; the others stay at their defaults although the entry counts as
    // initialised.
    entry.altSnapshots[1].velocity = 64;
    // The list takes a copy of the entry, so every field has to be set before this line.
    bankA.patternEntries = {entry};

    auto& row = pattern.stepFx.patternMatrix[0];
    row.sourceId = 2;
    row.sourceDetailId = 2;
    row.amount = 50;
    row.destinationId = 4;
    row.eventChoiceCount = 2;
    row.eventChoices[0] = 3;
    row.eventChoices[1] = 5;
    row.eventChoiceProbabilities[1] = 40;

    pattern.sequenceSettings.clockSyncMode = 1;
    pattern.sequenceSettings.stackBanks[0].knobCount = 1;
    pattern.sequenceSettings.stackBanks[0].entries = {StackEntry{4, true}};
    // The fill copies the settings as they are now, so the stack bank edit above reaches every
    // layer. The sync mode is then set back to 0 in the layers alone, and layer 2 gets a direction
    // bank of its own.
    pattern.layers.fill (pattern.sequenceSettings);
    for (auto& layer : pattern.layers)
        layer.clockSyncMode = 0;
    pattern.layers[2].globalDirBankIdx = 2;
    pattern.layersInitialised = true;
    return pattern;
}

// Makes two blocks with ids 1 and 2 whose note ranges, 21 to 72 and 60 to 108, overlap from 60 to
// 72.
std::unique_ptr<DeviceState> makeGoldenDeviceState()
{
    auto state = std::make_unique<DeviceState>();
    state->name = "Golden Preset";
    state->uuid = "b2c3d4e5-0000-4000-8000-abcdefabcdef";
    state->tempo = 96.5;

    for (int i = 0; i < 2; ++i)
    {
        PatternState block;
        block.blockId = 1 + (std::uint64_t) i;
        block.noteMin = i == 0 ? 21 : 60;
        block.noteMax = i == 0 ? 72 : 108;
        block.blockName = "Block " + juce::String (i + 1);
        block.name = "Init";
        block.intervalPattern.rows = {IntervalPatternRow{}};
        // Steps of 4 return to the root's pitch class after three, while steps of 5 pass through
        // all twelve first.
        block.intervalPattern.rows[0].semitones = 4 + i;
        // One interval of 4 predicts three steps, one of 5 twelve: the lengths every cut is stored against.
        for (auto& bank : block.stepFx.banks)
            bank.patternCutSourceStepCount = i == 0 ? 3 : 12;
        state->blocks.push_back (block);
    }
    state->blocks[1].stepFx.midiInChannel = 1000;
    // A position again, so 0 is the first block, while the pool and the madrigal below name that
    // same block by its id, 1.
    state->blocks[1].internalMidiSourceBlock = 0;
    state->blocks[1].internalMidiClockMultiplier = 2;

    state->multiPatternBehaviours["1,2"] = 2;
    state->midiPools[0].patternSourceBlockIds = {1};

    MadrigalState madrigal;
    madrigal.madrigalId = 1;
    madrigal.name = "Madrigal 1";
    madrigal.memberBlockIds = {1, 2};
    madrigal.membersNotUsingOutput = {2};
    state->madrigals.push_back (madrigal);

    state->globalMatrixRows[0] = makeGlobalRow (0);
    // Row 9 changes just three fields, next to row 0 where nearly everything is set.
    state->globalMatrixRows[9].amount = 30;
    state->globalMatrixRows[9].sourceId = 2;
    state->globalMatrixRows[9].destinationId = 5;
    return state;
}

// Hands over the same fields that loadPatternFixture reads back. A field added to PatternFixture
// must go into both calls, or a round trip loses it.
juce::ValueTree savePatternFixture (const PatternFixture& pattern)
{
    return PatternSerializer::savePattern (pattern.name, pattern.uuid, pattern.intervalPattern, pattern.stepFx,
                                           pattern.sequenceSettings, pattern.userComment, &pattern.layers,
                                           pattern.layersInitialised);
}

// Writes straight into the caller's fixture and returns the serializer's own result.
bool loadPatternFixture (const juce::ValueTree& tree, PatternFixture& pattern)
{
    return PatternSerializer::loadPattern (tree, pattern.intervalPattern, pattern.stepFx, pattern.sequenceSettings,
                                           &pattern.name, &pattern.uuid, &pattern.userComment, &pattern.layers,
                                           &pattern.layersInitialised);
}

juce::File testDataFile (const juce::String& name)
{
    // juce::File expects an absolute path, so VELMO_TEST_DATA_DIR has to be one. The name is only
    // joined on; whether the file exists is left to the caller.
    return juce::File (VELMO_TEST_DATA_DIR).getChildFile (name);
}
} // namespace velmo::test
