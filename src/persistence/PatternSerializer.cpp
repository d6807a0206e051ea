/*
 * Turns a pattern, made of interval rows, step FX banks, sequence settings and optional per-bank
 * sequence layers, into a tree and back. Saving runs from savePattern down through one helper per
 * node; the helpers are templates, so the same code fills a juce::ValueTree or a FlatTree::Node.
 * Loading migrates the tree, reads the parts into copies and then replaces the caller's models.
 * The MIDI input filter and the cut calculation run in both directions, so that a save writes what
 * a load would produce. Order matters when loading: layers build on the main settings, and both
 * the layer flags and the cut rescaling modify banks that must already be read.
 */
#include "persistence/PatternSerializer.h"

#include "model/BankSequenceLayer.h"
#include "model/IntervalEntryBuilder.h"
#include "model/MidiCodes.h"
#include "model/PatternGenerator.h"
#include "persistence/MatrixRowFields.h"
#include "persistence/StateMigration.h"
#include "persistence/StoredValues.h"
#include "persistence/TreeAssembly.h"
#include "persistence/TreeSavers.h"
#include "persistence/TreeStreams.h"
#include "persistence/XmlTreeReader.h"

#include <algorithm>
#include <optional>

using ID = PatternSerializer::ID;
using namespace StoredValues;

namespace
{
// Off and all are the two plain codes that storedMidiInCode passes through unchanged; they lie
// outside the channel range 1 to 16, so the clamp there would turn them into channel 1.
constexpr int kMidiInOff = -1;
constexpr int kMidiInAll = 0;
// Inclusive upper end of the pool codes that start at MidiCodes::firstPool; a code in that range
// is stored as kMidiInAll.
constexpr int kMidiInLastPool = 1107;
constexpr int kMaxBankTarget = 4;
// One above the highest MIDI controller number, 127, so storedControllerNumber has to let it past
// its clamp.
constexpr int kInternalMatrixController = 128;

using EntryList = IntervalEntryList StepFxBankData::*;

// Ties the tree type of an entry list to the bank member holding it. The member pointer is applied
// as bank.*slot.list, which lets one loop save, load or test the six lists without naming them.
struct EntryListSlot
{
    // A reference, not a copy: the identifier must outlive the table, which is static and lasts
    // until the program ends.
    const juce::Identifier& type;
    EntryList list;
};

// A list missing from this table is neither saved nor loaded, and holdsAnyEntry does not see it.
// The order here is the order in which the lists are written; loading finds them by type and does
// not depend on it.
const std::array<EntryListSlot, 6>& entryListSlots()
{
    // Built on the first call rather than at program start, so it does not depend on the order in
    // which static objects of different source files are initialised.
    static const std::array<EntryListSlot, 6> slots{{{ID::IntervalEntries, &StepFxBankData::intervalEntries},
                                                     {ID::PatternEntries, &StepFxBankData::patternEntries},
                                                     {ID::PatternAlt2Entries, &StepFxBankData::patternAlt2Entries},
                                                     {ID::PatternAlt3Entries, &StepFxBankData::patternAlt3Entries},
                                                     {ID::PatternAlt4Entries, &StepFxBankData::patternAlt4Entries},
                                                     {ID::UserEntries, &StepFxBankData::userEntries}}};
    return slots;
}

// The type is a parameter because the Fundamental and the ordinary Row nodes share one layout. The
// properties must match the ones loadPatternRow reads.
template <typename Tree>
Tree savePatternRow (const IntervalPatternRow& row, const juce::Identifier& type)
{
    Tree tree (type);
    writeBool (tree, ID::active, row.active);
    writeInt (tree, ID::semitones, row.semitones);
    writeInt (tree, ID::portamento, row.portamento);
    writeInt (tree, ID::velocity, row.velocity);
    writeInt (tree, ID::gateTenths, row.gateTenths);
    writeInt (tree, ID::durationValue, row.durationValue);
    writeInt (tree, ID::stackBankA, row.stackBankA);
    writeInt (tree, ID::ratchetCount, row.ratchetCount);
    writeInt (tree, ID::ratchetTiming, row.ratchetTiming);
    return tree;
}

IntervalPatternRow loadPatternRow (const juce::ValueTree& tree)
{
    IntervalPatternRow row;
    readInto (tree, ID::active, row.active);
    readInto (tree, ID::semitones, row.semitones);
    readInto (tree, ID::portamento, row.portamento);
    readInto (tree, ID::velocity, row.velocity);
    readInto (tree, ID::gateTenths, row.gateTenths);
    readInto (tree, ID::durationValue, row.durationValue);
    readInto (tree, ID::stackBankA, row.stackBankA);
    readInto (tree, ID::ratchetCount, row.ratchetCount);
    readInto (tree, ID::ratchetTiming, row.ratchetTiming);
    return row;
}

// Rows carry no index, so the order of the Row children is the order of the steps and has to be
// kept by anything that edits the tree.
template <typename Tree>
Tree saveIntervalInput (const IntervalPattern& pattern)
{
    Tree tree (ID::IntervalInput);
    writeBool (tree, ID::midiVelocityEnabled, pattern.midiVelocityEnabled);
    tree.appendChild (savePatternRow<Tree> (pattern.fundamental, ID::Fundamental), nullptr);
    for (const auto& row : pattern.rows)
        tree.appendChild (savePatternRow<Tree> (row, ID::Row), nullptr);
    return tree;
}

// Every Row child is read, in order, however many there are: the file's own size bounds them (the readers accept no
// more children than the bytes can hold), and the step list built from them is bounded by the traversal.
IntervalPattern loadIntervalInput (const juce::ValueTree& tree)
{
    IntervalPattern pattern;
    pattern.midiVelocityEnabled = readBool (tree, ID::midiVelocityEnabled, true);
    // Without a Fundamental child the pattern keeps the fundamental it was constructed with.
    if (const auto fundamental = tree.getChildWithName (ID::Fundamental); fundamental.isValid())
        pattern.fundamental = loadPatternRow (fundamental);

    // The type test skips the Fundamental node, which is a sibling of the rows.
    for (const auto& child : tree)
        if (child.hasType (ID::Row))
            pattern.rows.push_back (loadPatternRow (child));
    return pattern;
}

// Unlike the interval rows, matrix rows carry their index, which the load uses to put each one
// back in its slot.
template <typename Tree>
Tree savePatternMatrixRow (const ModMatrixRow& row, int index)
{
    Tree tree (ID::MatrixRow);
    writeInt (tree, ID::index, index);
    MatrixRowFields::writeRoute (tree, row);
    writeInt (tree, ID::destinationBankTargetId, row.destinationBankTargetId);
    writeBool (tree, ID::enabled, row.enabled);
    MatrixRowFields::writeRange (tree, row);
    MatrixRowFields::writeChoices (tree, row);
    return tree;
}

// Reads one row, brings a cadence source with a single detail value up to the two-value form, and
// gives back a default row if the destination is reserved.
ModMatrixRow loadPatternMatrixRow (const juce::ValueTree& tree)
{
    ModMatrixRow row;
    MatrixRowFields::read (tree, row);
    // Held to 0 to 4, so a stored 9 becomes 4 and a negative number becomes 0.
    row.destinationBankTargetId = juce::jlimit (0, kMaxBankTarget, readInt (tree, ID::destinationBankTargetId, 0));
    readInto (tree, ID::enabled, row.enabled);

    // Asks whether the second detail is stored, not whether it is zero: a row that already has
    // both values must not have its first one split again.
    if (ModMatrixRow::isCadenceSource (row.sourceId) && !isStored (tree, ID::sourceDetail2Id))
    {
        const auto details = MatrixRowFields::splitLegacyCadenceDetail (row.sourceDetailId);
        row.sourceDetailId = details.mode;
        row.sourceDetail2Id = details.quantity;
    }

    // Discards everything read so far, not just the destination, and leaves the slot with a
    // default row. The test comes last because it looks at the finished row.
    if (MatrixRowFields::hasReservedDestination (row))
        return {};
    return row;
}

// A bank's cut as the pattern plays it at `length` steps: stored with the pattern length it was made on, it keeps the
// number of steps it kept, or all steps when the pattern is now shorter than that.
struct CutAtLength
{
    // Between 0 and source - 1 when cutAtLength fills it for a length of at least 1, so at least
    // one step is left.
    int cut = 0;
    int source = 0;
};

// With a cut of 3 made on 8 steps, 5 are kept: at length 16 the result is a cut of 11 on 16, and
// at length 4 it is a cut of 0 on 4. Applying it again at the same length changes nothing, which
// is what lets both save and load call it. The length must be at least 1, as
// predictedPatternLength ensures.
CutAtLength cutAtLength (const StepFxBankData& bank, int length)
{
    const int cut = bank.patternCutStepCount;
    const int source = bank.patternCutSourceStepCount;
    // A pattern of one step has nothing to cut, and a zero or negative cut means none. The source
    // is still set to the current length.
    if (length == 1 || cut <= 0)
        return {0, length};
    // No source length is known, so the cut is taken as counted at the current length. It is
    // dropped whole if it would leave fewer than two steps: at length 8 a cut of 6 stays and a cut
    // of 7 becomes 0.
    if (source <= 0)
        return {cut < length - 1 ? cut : 0, length};
    // The inner minimum leaves at least one step even when the cut is as long as its source: a cut
    // of 20 on 8 counts as 7 and keeps 1.
    const int kept = source - std::min (cut, source - 1);
    return {length - juce::jlimit (1, length, kept), length};
}

// Builds the entries from the rows and lets PatternGenerator work out how many steps they give.
// Save and load must both take the length from here, or the cuts would shift between them.
int predictedPatternLength (const IntervalPattern& intervalPattern)
{
    // The floor of 1 keeps the limits in cutAtLength valid, since jlimit needs its lower bound, 1,
    // not to exceed the length.
    return std::max (1,
                     PatternGenerator::predictLength (buildLegacyIntervals (buildIntervalEntries (intervalPattern))));
}

// What a bank stores that follows from the rest of the pattern, written as a load reads it back: a pattern saved and
// loaded again saves the same bytes.
struct BankAsLoaded
{
    // Length against which each bank's cut is restated before it is written.
    int patternLength = 1;
    // The pattern's own input code, written into the banks because loadStepFxPattern overwrites
    // theirs with it anyway.
    int patternMidiInCode = 0;
};

// Writes one bank under parent. The node is attached first and its lanes and lists are added
// afterwards, so Tree has to behave as a handle to a shared node; with a plain copy those children
// would not reach the parent.
template <typename Tree>
void saveStepFxBankData (const StepFxBankData& bank, int index, const BankAsLoaded& asLoaded, Tree& parent)
{
    const auto cut = cutAtLength (bank, asLoaded.patternLength);
    Tree tree (ID::Bank);
    writeInt (tree, ID::index, index);
    writeBool (tree, ID::patternBankInitialised, bank.patternBankInitialised);
    writeBool (tree, ID::patternBankActive, bank.patternBankActive);
    writeInt (tree, ID::mode, bank.mode);
    writeInt (tree, ID::userDefinedStepCount, bank.userDefinedStepCount);
    writeBool (tree, ID::userDefinedUsesDirection, bank.userDefinedUsesDirection);
    writeInt (tree, ID::patternFoldStepCount, bank.patternFoldStepCount);
    // These are the recalculated values, not the bank's own fields, which stay untouched.
    writeInt (tree, ID::patternCutStepCount, cut.cut);
    writeInt (tree, ID::patternCutSourceStepCount, cut.source);
    writeInt (tree, ID::stackBankSlotCount, bank.stackBankSlotCount);
    writeInt (tree, ID::clockBankSlotCount, bank.clockBankSlotCount);
    writeInt (tree, ID::midiCcLaneCount, bank.midiCcLaneCount);
    writeInt (tree, ID::midiInChannel, asLoaded.patternMidiInCode);

    // A bank listening to another pattern cannot say which one in a pattern file (the preset keeps that).
    const bool separateInput = bank.separateMidiInput && bank.midiInOverrideChannel != MidiCodes::otherPattern;
    // A bank set to otherPattern is therefore written with its separate input off and an override
    // of 0, even though the bank in memory keeps both settings.
    writeBool (tree, ID::separateMidiInput, separateInput);
    writeInt (tree, ID::midiInOverrideChannel,
              separateInput ? PatternSerializer::storedMidiInCode (bank.midiInOverrideChannel) : 0);
    writeBool (tree, ID::separateMidiOutput, bank.separateMidiOutput);
    writeInt (tree, ID::midiOutChannel, bank.midiOutChannel);
    parent.appendChild (tree, nullptr);

    // Every lane is written, not just the first midiCcLaneCount, so the settings of lanes out of
    // use survive a save.
    for (int lane = 0; lane < StepFxBankData::kMidiCcLaneCount; ++lane)
    {
        const auto& ccLane = bank.midiCcLanes[(std::size_t) lane];
        Tree laneTree (ID::MidiCcLane);
        writeInt (laneTree, ID::index, lane);
        writeInt (laneTree, ID::ccNumber, ccLane.ccNumber);
        writeInt (laneTree, ID::ccSlew, ccLane.ccSlew);
        tree.appendChild (laneTree, nullptr);
    }

    // A list node is written even when it has no entries.
    for (const auto& slot : entryListSlots())
    {
        Tree list (slot.type);
        tree.appendChild (list, nullptr);
        for (const auto& entry : bank.*slot.list)
            TreeSavers::saveIntervalEntry (entry, &list);
    }
}

// A tree without the list gives an invalid ValueTree here, and iterating that visits nothing, so a
// missing list loads as an empty one.
std::vector<IntervalEntry> loadEntryList (const juce::ValueTree& list)
{
    std::vector<IntervalEntry> entries;
    for (const auto& child : list)
        if (child.hasType (ID::Entry))
            entries.push_back (PatternSerializer::loadIntervalEntry (child));
    return entries;
}

bool holdsAnyEntry (const StepFxBankData& bank)
{
    for (const auto& slot : entryListSlots())
        if (!(bank.*slot.list).empty())
            return true;
    return false;
}

// Banks written before the flag existed count as initialised once they hold anything of their own.
bool looksEdited (const StepFxBankData& bank)
{
    // Any single departure from the listed defaults is enough. The active flag and the MIDI
    // routing do not count. The slot counts are compared as read, before loadStepFxBankData clamps
    // them, so a stored count of 0 also counts as edited.
    return holdsAnyEntry (bank) || bank.mode != kStepFxModeFollowPattern ||
           bank.userDefinedStepCount != StepFxBankData::kDefaultUserDefinedStepCount ||
           bank.patternFoldStepCount != 0 || bank.patternCutStepCount != 0 || bank.stackBankSlotCount != 1 ||
           bank.clockBankSlotCount != 1 || bank.midiCcLaneCount != 0 || bank.userDefinedUsesDirection;
}

// Reads one bank on its own. Its input code and cut are provisional: loadStepFxPattern replaces
// the code with the pattern's, and rescaleCutsToPatternLength restates the cut once the rows are
// known.
StepFxBankData loadStepFxBankData (const juce::ValueTree& tree)
{
    StepFxBankData bank;
    readInto (tree, ID::patternBankActive, bank.patternBankActive);
    readInto (tree, ID::mode, bank.mode);
    readInto (tree, ID::userDefinedStepCount, bank.userDefinedStepCount);
    readInto (tree, ID::userDefinedUsesDirection, bank.userDefinedUsesDirection);
    readInto (tree, ID::patternFoldStepCount, bank.patternFoldStepCount);
    readInto (tree, ID::patternCutStepCount, bank.patternCutStepCount);
    readInto (tree, ID::patternCutSourceStepCount, bank.patternCutSourceStepCount);
    readInto (tree, ID::stackBankSlotCount, bank.stackBankSlotCount);
    readInto (tree, ID::clockBankSlotCount, bank.clockBankSlotCount);
    bank.midiCcLaneCount = juce::jlimit (0, StepFxBankData::kMidiCcLaneCount, readInt (tree, ID::midiCcLaneCount, 0));
    // Needed although it is overwritten later: when the pattern has no input code of its own,
    // loadStepFxPattern derives one from these.
    bank.midiInChannel = PatternSerializer::storedMidiInCode (readInt (tree, ID::midiInChannel, 0));
    readInto (tree, ID::separateMidiInput, bank.separateMidiInput);
    bank.midiInOverrideChannel = PatternSerializer::storedMidiInCode (readInt (tree, ID::midiInOverrideChannel, 0));
    readInto (tree, ID::separateMidiOutput, bank.separateMidiOutput);
    bank.midiOutChannel = PatternSerializer::storedMidiOutCode (readInt (tree, ID::midiOutChannel, 1));
    // The save writes neither of these two fields, so each load sets them to fixed starting
    // values.
    bank.internalMidiSourceBlock = -1;
    bank.internalMidiClockMultiplier = 1;

    forEachIndexedChild (tree, ID::MidiCcLane, ID::index, StepFxBankData::kMidiCcLaneCount,
                         [&] (std::size_t lane, const juce::ValueTree& child)
                         {
                             auto& ccLane = bank.midiCcLanes[lane];
                             ccLane.ccNumber =
                                 PatternSerializer::storedControllerNumber (readInt (child, ID::ccNumber, 1));
                             ccLane.ccSlew = readInt (child, ID::ccSlew, 0);
                         });

    // Must come before the initialised flag is settled, because looksEdited checks whether these
    // lists hold entries.
    for (const auto& slot : entryListSlots())
        bank.*slot.list = loadEntryList (tree.getChildWithName (slot.type));

    // A stored false wins over any content the bank has; the guess is made only when the property
    // is absent.
    bank.patternBankInitialised = isStored (tree, ID::patternBankInitialised)
                                      ? readBool (tree, ID::patternBankInitialised, false)
                                      : looksEdited (bank);

    // The slot counts pick among four slots per step.
    bank.stackBankSlotCount = juce::jlimit (1, 4, bank.stackBankSlotCount);
    bank.clockBankSlotCount = juce::jlimit (1, 4, bank.clockBankSlotCount);
    // Derived from the clamped counts, so they have to follow the clamps: a stored 7 becomes 4 and
    // sets the flag, a stored 0 becomes 1 and does not.
    bank.multipleStackSlotsInUse = bank.stackBankSlotCount >= 2;
    bank.multipleClockSlotsInUse = bank.clockBankSlotCount >= 2;
    return bank;
}

// The pattern length is passed in because the step FX data alone cannot tell how many steps the
// interval rows give.
template <typename Tree>
void saveStepFx (const StepFxPattern& stepFx, int patternLength, Tree& parent)
{
    Tree tree (ID::StepFx);
    writeInt (tree, ID::liveBank, stepFx.liveBank);
    writeInt (tree, ID::cueBank, stepFx.cueBank);
    // Passed through the same filter as on load, so the file already holds the code that a load
    // would settle on.
    writeInt (tree, ID::midiInChannel, PatternSerializer::storedMidiInCode (stepFx.midiInChannel));
    writeInt (tree, ID::midiOutChannel, PatternSerializer::storedMidiOutCode (stepFx.midiOutChannel));
    writeInt (tree, ID::midiInputHandling, stepFx.midiInputHandling);
    writeInt (tree, ID::primeBank, stepFx.primeBank);
    parent.appendChild (tree, nullptr);

    Tree matrix (ID::PatternMatrix);
    tree.appendChild (matrix, nullptr);
    for (int i = 0; i < StepFxPattern::kPatternMatrixRowCount; ++i)
        matrix.appendChild (savePatternMatrixRow<Tree> (stepFx.patternMatrix[(std::size_t) i], i), nullptr);

    // One value serves all the banks, since they share the pattern's length and input code.
    const BankAsLoaded asLoaded{patternLength, PatternSerializer::storedMidiInCode (stepFx.midiInChannel)};
    for (int i = 0; i < StepFxPattern::kBankCount; ++i)
        saveStepFxBankData (stepFx.banks[(std::size_t) i], i, asLoaded, tree);
}

StepFxPattern loadStepFxPattern (const juce::ValueTree& tree)
{
    constexpr int lastBank = StepFxPattern::kBankCount - 1;

    StepFxPattern stepFx;
    // Presence is noted separately because a missing code and a stored code equal to the fallback
    // read the same further down.
    const bool hasMidiIn = isStored (tree, ID::midiInChannel);
    const bool hasMidiOut = isStored (tree, ID::midiOutChannel);
    readInto (tree, ID::liveBank, stepFx.liveBank);
    readInto (tree, ID::cueBank, stepFx.cueBank);
    stepFx.midiInChannel = PatternSerializer::storedMidiInCode (readInt (tree, ID::midiInChannel, 0));
    stepFx.midiOutChannel = PatternSerializer::storedMidiOutCode (readInt (tree, ID::midiOutChannel, 1));
    // Reduced to 0 or 1: any positive number counts as 1, and zero, negative or missing as 0.
    stepFx.midiInputHandling = readInt (tree, ID::midiInputHandling, 0) > 0 ? 1 : 0;
    stepFx.internalMidiSourceBlock = -1;
    stepFx.primeBank = juce::jlimit (-1, lastBank, readInt (tree, ID::primeBank, -1));

    loadIndexedChildren (tree, ID::Bank, ID::index, stepFx.banks, loadStepFxBankData);
    for (const auto& child : tree)
        if (child.hasType (ID::PatternMatrix))
            loadIndexedChildren (child, ID::MatrixRow, ID::index, stepFx.patternMatrix, loadPatternMatrixRow);

    // Trees from before the pattern had its own MIDI codes kept them in the banks.
    const auto& liveBank = stepFx.banks[(std::size_t) juce::jlimit (0, lastBank, stepFx.liveBank)];
    // The live bank's output becomes the pattern's, and the separate output flag is cleared on
    // every bank, including those whose tree had set it.
    if (!hasMidiOut)
    {
        stepFx.midiOutChannel = PatternSerializer::storedMidiOutCode (liveBank.midiOutChannel);
        for (auto& bank : stepFx.banks)
            bank.separateMidiOutput = false;
    }
    if (!hasMidiIn)
    {
        // One bank on the global route decides for the whole pattern, even if the live bank
        // listens elsewhere: with the live bank on channel 3 and another on the route, the pattern
        // gets the route.
        const bool anyBankOnGlobalRoute =
            std::any_of (stepFx.banks.begin(), stepFx.banks.end(),
                         [] (const auto& bank) { return bank.midiInChannel == MidiCodes::globalMatrixRoute; });
        stepFx.midiInChannel = anyBankOnGlobalRoute ? MidiCodes::globalMatrixRoute
                                                    : PatternSerializer::storedMidiInCode (liveBank.midiInChannel);
    }

    // Has to follow the fallback above, which still needs the codes the banks were loaded with.
    // From here on every bank carries the pattern's code.
    for (auto& bank : stepFx.banks)
        bank.midiInChannel = stepFx.midiInChannel;
    return stepFx;
}

// Needs both the rows and the banks in their final loaded state. It uses the same length and
// calculation as saveStepFx, so saving right after a load writes the same cut numbers.
void rescaleCutsToPatternLength (StepFxPattern& stepFx, const IntervalPattern& intervalPattern)
{
    const int length = predictedPatternLength (intervalPattern);
    for (auto& bank : stepFx.banks)
    {
        const auto cut = cutAtLength (bank, length);
        bank.patternCutStepCount = cut.cut;
        bank.patternCutSourceStepCount = cut.source;
    }
}

// The fields a layer owns even in files from before layers held whole settings.
void takeBankOwnedFields (SequenceSettings& layer, const SequenceSettings& read)
{
    // Whatever is not copied here keeps the value already in layer, which the caller has set from
    // the main settings.
    layer.directionBanks = read.directionBanks;
    layer.selectedDirBank = read.selectedDirBank;
    layer.globalDirBankIdx = read.globalDirBankIdx;
    layer.clockBanks = read.clockBanks;
    layer.selectedClkBank = read.selectedClkBank;
    layer.globalClkBankIdx = read.globalClkBankIdx;
    layer.stackBanks = read.stackBanks;
    layer.selectedStkBank = read.selectedStkBank;
    layer.globalStkBankIdx = read.globalStkBankIdx;
    layer.rootDirectionBank = read.rootDirectionBank;
    layer.rootClockBank = read.rootClockBank;
    layer.fixedKnobDirBanks = read.fixedKnobDirBanks;
    layer.fixedKnobClkBanks = read.fixedKnobClkBanks;
    layer.midiXposeDirBanks = read.midiXposeDirBanks;
    layer.midiXposeClkBanks = read.midiXposeClkBanks;
}

// Files from before each bank stored its flag marked banks B to D visited through the layers' flag. A stored flag is
// the bank's own word: overriding it would make a bank never visited before the save skip its first copy of A.
void markUnflaggedBanksBToDInitialised (StepFxPattern& stepFx, const PatternSerializer::StoredBankFlags& stored)
{
    // Starts at 1 because bank A keeps the flag it was loaded with, stored or guessed.
    for (int bank = 1; bank < StepFxPattern::kBankCount; ++bank)
        if (!stored[(std::size_t) bank])
            stepFx.banks[(std::size_t) bank].patternBankInitialised = true;
}
} // namespace

// Reduces an input code to one a pattern file may hold. Off, all and the global route stay as they
// are, references to another pattern or to a pool fall back to all, and any other number is held
// to channels 1 to 16.
int PatternSerializer::storedMidiInCode (int code)
{
    if (code == kMidiInOff || code == kMidiInAll || code == MidiCodes::globalMatrixRoute)
        return code;
    // Must be tested before the clamp, which would turn a pool code such as 1107 into channel 16
    // instead of all.
    if (code == MidiCodes::otherPattern || (code >= MidiCodes::firstPool && code <= kMidiInLastPool))
        return kMidiInAll;
    return juce::jlimit (1, 16, code);
}

int PatternSerializer::storedMidiOutCode (int code)
{
    // A pattern that feeds the Global Matrix route must still feed it after a save and a load.
    if (code == MidiCodes::globalMatrixRoute || code == MidiCodes::noOutput)
        return code;
    return juce::jlimit (1, 16, code);
}

// Differs from storedMidiOutCode in one case: the global route is not kept here but becomes no
// output.
int PatternSerializer::storedStepMidiOutCode (int code)
{
    if (code == MidiCodes::globalMatrixRoute || code == MidiCodes::noOutput)
        return MidiCodes::noOutput;
    return juce::jlimit (1, 16, code);
}

// Holds a number to 0 to 127 but keeps 128: 129 becomes 127, -3 becomes 0 and 128 stays.
int PatternSerializer::storedControllerNumber (int number)
{
    return number == kInternalMatrixController ? number : juce::jlimit (0, 127, number);
}

template <typename Tree>
Tree TreeSavers::saveBankSequenceLayers (const PatternSerializer::BankSequenceLayers& layers, bool layersInitialised)
{
    Tree tree (ID::StepFxBankSequenceLayers);
    writeBool (tree, ID::stepFxBankSequenceLayersInitialised, layersInitialised);
    // Tells loadBankSequenceLayers to take each layer whole; without it only the fields in
    // takeBankOwnedFields would be read from the layers.
    writeBool (tree, ID::completeSequenceOwnership, true);

    // A layer never owns the pattern-wide fields: they are written at their defaults.
    const auto defaults = PatternWideSequenceFields::of (SequenceSettings{});
    for (int bank = 0; bank < StepFxPattern::kBankCount; ++bank)
    {
        // A copy, so applying the defaults changes what is written and not the caller's layers.
        auto layer = layers[(std::size_t) bank];
        defaults.applyTo (layer);

        auto child = saveSequenceSettings<Tree> (layer);
        // The layer is an ordinary SeqSettings node, and this index is its only link to a bank;
        // the loader skips a node without one.
        writeInt (child, ID::layerBankIndex, bank);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

// The template is defined in this source file, so other source files can link only to the types
// instantiated here. A further tree type needs its own line.
template juce::ValueTree TreeSavers::saveBankSequenceLayers (const PatternSerializer::BankSequenceLayers&, bool);
template FlatTree::Node TreeSavers::saveBankSequenceLayers (const PatternSerializer::BankSequenceLayers&, bool);

juce::ValueTree PatternSerializer::saveBankSequenceLayers (const BankSequenceLayers& layers, bool layersInitialised)
{
    return TreeSavers::saveBankSequenceLayers<juce::ValueTree> (layers, layersInitialised);
}

// Works on the tree because a loaded bank no longer shows whether its flag was stored or guessed
// by looksEdited. A bank without the property, or without a node at all, stays false.
PatternSerializer::StoredBankFlags PatternSerializer::banksStoringTheirInitialisedFlag (const juce::ValueTree& patch)
{
    StoredBankFlags stored{};
    forEachIndexedChild (patch.getChildWithName (ID::StepFx), ID::Bank, ID::index, StepFxPattern::kBankCount,
                         [&] (std::size_t bank, const juce::ValueTree& child)
                         { stored[bank] = isStored (child, ID::patternBankInitialised); });
    return stored;
}

// Fills all layers and returns whether they count as initialised. The stepFx argument must already
// be loaded, since its bank flags may be set here and a later load would overwrite them.
bool PatternSerializer::loadBankSequenceLayers (const juce::ValueTree& element, const SequenceSettings& mainSettings,
                                                BankSequenceLayers& layers, StepFxPattern& stepFx,
                                                const StoredBankFlags& storedBankFlags)
{
    // A missing flag counts as initialised, while a missing ownership mark below means the layers
    // hold only their bank-owned fields.
    const bool initialised = readBool (element, ID::stepFxBankSequenceLayersInitialised, true);
    const bool completeOwnership = readBool (element, ID::completeSequenceOwnership, false);

    // Gives every bank a usable layer first, so one without a node in the tree plays with the main
    // settings.
    layers.fill (mainSettings);
    for (const auto& child : element)
    {
        if (!child.hasType (ID::SeqSettings))
            continue;
        // The fallback of -1 makes a node without an index fail the range test below and be
        // skipped.
        const int bank = readInt (child, ID::layerBankIndex, -1);
        if (bank < 0 || bank >= StepFxPattern::kBankCount)
            continue;

        const auto read = loadSequenceSettings (child);
        auto& layer = layers[(std::size_t) bank];
        if (completeOwnership)
            layer = read;
        else
        {
            // Starts again from the main settings, so if two nodes name the same bank the later
            // one replaces the earlier instead of mixing with it.
            layer = mainSettings;
            takeBankOwnedFields (layer, read);
        }
    }

    if (initialised)
        markUnflaggedBanksBToDInitialised (stepFx, storedBankFlags);
    return initialised;
}

// Builds the whole pattern node. The caller chooses the tree type, and with it whether the result
// is a ValueTree or a FlatTree::Node.
template <typename Tree>
Tree TreeSavers::savePattern (const juce::String& name, const juce::String& uuid,
                              const IntervalPattern& intervalPattern, const StepFxPattern& stepFx,
                              const SequenceSettings& sequenceSettings, const juce::String& userComment,
                              const PatternSerializer::BankSequenceLayers* layers, bool layersInitialised, Tree* parent)
{
    Tree tree (ID::PatternRoot);
    writeInt (tree, ID::version, PatternSerializer::kCurrentVersion);
    writeString (tree, ID::name, name);
    writeString (tree, ID::uuid, uuid);
    writeString (tree, ID::userComment, userComment);
    // Done after the node's own properties are set and before its children are added, so the
    // children go into a node that is already in place.
    TreeAssembly::attach (parent, tree);
    tree.appendChild (saveIntervalInput<Tree> (intervalPattern), nullptr);
    saveStepFx (stepFx, predictedPatternLength (intervalPattern), tree);
    tree.appendChild (saveSequenceSettings<Tree> (sequenceSettings), nullptr);
    // Without layers the node is left out, and a later load then leaves the caller's layers as
    // they are.
    if (layers != nullptr)
        tree.appendChild (saveBankSequenceLayers<Tree> (*layers, layersInitialised), nullptr);
    return tree;
}

template juce::ValueTree TreeSavers::savePattern (const juce::String&, const juce::String&, const IntervalPattern&,
                                                  const StepFxPattern&, const SequenceSettings&, const juce::String&,
                                                  const PatternSerializer::BankSequenceLayers*, bool, juce::ValueTree*);
template FlatTree::Node TreeSavers::savePattern (const juce::String&, const juce::String&, const IntervalPattern&,
                                                 const StepFxPattern&, const SequenceSettings&, const juce::String&,
                                                 const PatternSerializer::BankSequenceLayers*, bool, FlatTree::Node*);

juce::ValueTree PatternSerializer::savePattern (const juce::String& name, const juce::String& uuid,
                                                const IntervalPattern& intervalPattern, const StepFxPattern& stepFx,
                                                const SequenceSettings& sequenceSettings,
                                                const juce::String& userComment, const BankSequenceLayers* layers,
                                                bool layersInitialised, juce::ValueTree* parent)
{
    // The tree type is deduced from parent, a juce::ValueTree pointer, even when that pointer is
    // null.
    return TreeSavers::savePattern (name, uuid, intervalPattern, stepFx, sequenceSettings, userComment, layers,
                                    layersInitialised, parent);
}

// Entry point for a tree of any stored version; a caller that has already migrated its tree can
// use loadMigratedPattern directly.
bool PatternSerializer::loadPattern (const juce::ValueTree& tree, IntervalPattern& intervalPattern,
                                     StepFxPattern& stepFx, SequenceSettings& sequenceSettings, juce::String* name,
                                     juce::String* uuid, juce::String* userComment, BankSequenceLayers* layers,
                                     bool* layersInitialised)
{
    return loadMigratedPattern (StateMigration::migratePatternToCurrent (tree, kCurrentVersion), intervalPattern,
                                stepFx, sequenceSettings, name, uuid, userComment, layers, layersInitialised);
}

// Expects a tree already at the current version. Returns false, with no output touched, if the
// root has the wrong type. A part missing from the tree keeps the caller's present value, because
// the copies start from the caller's models.
bool PatternSerializer::loadMigratedPattern (const juce::ValueTree& patch, IntervalPattern& intervalPattern,
                                             StepFxPattern& stepFx, SequenceSettings& sequenceSettings,
                                             juce::String* name, juce::String* uuid, juce::String* userComment,
                                             BankSequenceLayers* layers, bool* layersInitialised)
{
    // An invalid tree has no type, so it is turned away here too.
    if (!patch.hasType (ID::PatternRoot))
        return false;

    // Everything is read into copies first, so the caller's models change together or not at all.
    auto readPattern = intervalPattern;
    auto readStepFx = stepFx;
    auto readSettings = sequenceSettings;

    if (const auto element = patch.getChildWithName (ID::IntervalInput); element.isValid())
        readPattern = loadIntervalInput (element);
    if (const auto element = patch.getChildWithName (ID::StepFx); element.isValid())
        readStepFx = loadStepFxPattern (element);
    if (const auto element = patch.getChildWithName (ID::SeqSettings); element.isValid())
        readSettings = loadSequenceSettings (element);

    std::optional<BankSequenceLayers> readLayers;
    bool readLayersInitialised = false;
    if (layers != nullptr)
    {
        if (const auto element = patch.getChildWithName (ID::StepFxBankSequenceLayers); element.isValid())
        {
            // The layers take readSettings as their base and may set flags in readStepFx, so both
            // must have been read above.
            readLayers.emplace();
            readLayersInitialised = loadBankSequenceLayers (element, readSettings, *readLayers, readStepFx,
                                                            banksStoringTheirInitialisedFlag (patch));
        }
    }

    // Runs even when only one of the two parts was in the tree, since new rows can change the
    // length that the existing cuts refer to.
    rescaleCutsToPatternLength (readStepFx, readPattern);

    if (name != nullptr)
        *name = readString (patch, ID::name);
    if (uuid != nullptr)
        *uuid = readString (patch, ID::uuid);
    if (userComment != nullptr)
        *userComment = readString (patch, ID::userComment);
    // The layers are replaced only if the tree held some, whereas the flag below is written in
    // either case and is then false.
    if (layers != nullptr && readLayers.has_value())
        *layers = *readLayers;
    if (layersInitialised != nullptr)
        *layersInitialised = readLayersInitialised;

    // Nothing after this point can refuse the load, so the three models change together.
    intervalPattern = std::move (readPattern);
    stepFx = std::move (readStepFx);
    sequenceSettings = std::move (readSettings);
    return true;
}

juce::String PatternSerializer::patternToXml (const juce::ValueTree& tree)
{
    return TreeStreams::toXmlText (tree);
}

// Only parses: neither the version nor the root type is looked at here, so the result should go
// through loadPattern, which migrates it and checks the root.
juce::ValueTree PatternSerializer::patternFromXml (const juce::String& text)
{
    return XmlTreeReader::read (text);
}

// Like the XML reader, returns the tree as stored, without migrating it.
juce::ValueTree PatternSerializer::patternFromMemoryBlock (const void* data, int size)
{
    return TreeStreams::fromBinary (data, size);
}
