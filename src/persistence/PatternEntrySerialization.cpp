/*
 * Saves one pattern entry, with its controller cells and alternate snapshots, as a tree, and loads
 * it back. The field groups are templates over the tree type, so one body serves value trees and
 * flat nodes, and over the record type, since an entry and a snapshot share most of their fields.
 * Properties keep the order they are first set in, so the order of the write calls is the file's
 * layout. Loading starts from a default record, reads by key, clamps some of the values, and then
 * converts the older forms of the ratchet modes and controller lanes.
 */
#include "persistence/PatternSerializer.h"

#include "persistence/StoredValues.h"
#include "persistence/TreeAssembly.h"
#include "persistence/TreeSavers.h"

#include <algorithm>

using ID = PatternSerializer::ID;
using namespace StoredValues;

namespace
{
// The most banks a stored count may claim, and also the highest alternate index, which counts from
// 1.
constexpr int kSlotCount = 4;
constexpr int kMaxRatchetDelayMs = 5000;
constexpr int kMaxRatchetDelaySyncValue = 16;
constexpr int kMaxStickyMode = 2;
constexpr int kMaxInterpolation = 3;
// Four bits, one for each alternate lane: 1 + 2 + 4 + 8.
constexpr int kMaxAlternateMask = 15;

// The order must match that of furtherCells, as savers and loaders pair the two arrays by
// position.
const std::array<const juce::Identifier*, 4>& furtherCellTypes()
{
    static const std::array<const juce::Identifier*, 4> types{&ID::CcA, &ID::CcB, &ID::CcC, &ID::CcD};
    return types;
}

// The pointers lead into the record itself, so the loader can assign through them; they are good
// only while the record lives.
template <typename Record>
std::array<IntervalEntry::CcLane*, 4> furtherCells (Record& record)
{
    return {&record.ccA, &record.ccB, &record.ccC, &record.ccD};
}

// Chosen for a const record, as the more specialised overload, so that the savers can walk the
// same four cells without write access.
template <typename Record>
std::array<const IntervalEntry::CcLane*, 4> furtherCells (const Record& record)
{
    return {&record.ccA, &record.ccB, &record.ccC, &record.ccD};
}

// The numbered lanes and the four further cells have the same fields and differ in the node type,
// which the caller gives. The caller also attaches the returned node.
template <typename Tree>
Tree saveCcLane (const IntervalEntry::CcLane& cell, const juce::Identifier& type)
{
    Tree tree (type);
    writeInt (tree, ID::ccNumber, cell.ccNumber);
    writeInt (tree, ID::ccShape, cell.ccShape);
    writeInt (tree, ID::ccShapeMode, cell.ccShapeMode);
    writeInt (tree, ID::ccValue, cell.ccValue);
    writeInt (tree, ID::ccValueInterp, cell.ccValueInterp);
    writeInt (tree, ID::ccSlew, cell.ccSlew);
    writeDouble (tree, ID::ccProb, (double) cell.ccProb);
    return tree;
}

// A fresh cell supplies the fallbacks, so a missing key leaves that field at its default. The
// interpolation is held to 0..3, so a stored 7 becomes 3; the controller number goes through the
// serializer's own rule for stored numbers.
IntervalEntry::CcLane loadCcLane (const juce::ValueTree& tree)
{
    IntervalEntry::CcLane cell;
    cell.ccNumber = PatternSerializer::storedControllerNumber (readInt (tree, ID::ccNumber, cell.ccNumber));
    readInto (tree, ID::ccShape, cell.ccShape);
    readInto (tree, ID::ccShapeMode, cell.ccShapeMode);
    readInto (tree, ID::ccValue, cell.ccValue);
    cell.ccValueInterp = juce::jlimit (0, kMaxInterpolation, readInt (tree, ID::ccValueInterp, cell.ccValueInterp));
    readInto (tree, ID::ccSlew, cell.ccSlew);
    readInto (tree, ID::ccProb, cell.ccProb);
    return cell;
}

// The per-slot arrays go into one string property each, rather than a child per slot. The two
// single bank fields are written as well, under their own keys.
template <typename Tree, typename Record>
void writeStackSlots (Tree& tree, const Record& record)
{
    writeInt (tree, ID::velocity, record.velocity);
    writeDouble (tree, ID::noteLengthOverride, (double) record.noteLengthOverride);
    writeDouble (tree, ID::noteDurationOverride, (double) record.noteDurationOverride);
    writeInt (tree, ID::stackBankA, record.stackBankA);
    writeInt (tree, ID::stackBankB, record.stackBankB);
    writeString (tree, ID::stackBanks, packInts (record.stackBanks));
    writeString (tree, ID::stackBankModes, packInts (record.stackBankModes));
    writeString (tree, ID::probStackBanks, packFloats (record.probStackBanks));
    writeInt (tree, ID::stackBankCount, record.stackBankCount);
    writeInt (tree, ID::stackNoteGateOverride, record.stackNoteGateOverride);
}

// A group of its own because its place differs: a snapshot writes it before the step direction, an
// entry after the cell modes.
template <typename Tree, typename Record>
void writeRatchetValues (Tree& tree, const Record& record)
{
    writeInt (tree, ID::ratchetCount, record.ratchetCount);
    writeInt (tree, ID::ratchetTiming, record.ratchetTiming);
    writeInt (tree, ID::ratchetDelayMs, record.ratchetDelayMs);
    writeInt (tree, ID::ratchetDelaySyncValue, record.ratchetDelaySyncValue);
}

template <typename Tree, typename Record>
void writeCellModes (Tree& tree, const Record& record)
{
    writeInt (tree, ID::velocityMode, record.velocityMode);
    writeInt (tree, ID::gateMode, record.gateMode);
    writeInt (tree, ID::velocityInterp, record.velocityInterp);
    writeInt (tree, ID::gateInterp, record.gateInterp);
    writeInt (tree, ID::durationMode, record.durationMode);
    writeInt (tree, ID::restMode, record.restMode);
    writeInt (tree, ID::stackBankMode, record.stackBankMode);
    writeInt (tree, ID::stackBankBMode, record.stackBankBMode);
}

// The two ratchet columns have their own modes; records from before them carry only the combined mode, which
// then stands for both. The combined key holds the larger of the two so that older readers still see a mode.
template <typename Tree, typename Record>
void writeRatchetModes (Tree& tree, const Record& record)
{
    int countMode = juce::jlimit (0, kMaxStickyMode, record.ratchetCountMode);
    int timingMode = juce::jlimit (0, kMaxStickyMode, record.ratchetTimingMode);
    // The test looks at the raw modes, before clamping. With both at 0 and a combined mode of 1,
    // all three keys are written as 1; with a count mode of 2 and a timing mode of 0, the combined
    // key is 2 and the other two stay 2 and 0.
    if (record.ratchetCountMode == 0 && record.ratchetTimingMode == 0)
        countMode = timingMode = juce::jlimit (0, kMaxStickyMode, record.ratchetMode);

    writeInt (tree, ID::ratchetMode, std::max (countMode, timingMode));
    writeInt (tree, ID::ratchetCountMode, countMode);
    writeInt (tree, ID::ratchetTimingMode, timingMode);
}

// The clock bank modes and the relation are left to the callers, because an entry writes the
// relation before the modes and a snapshot after them.
template <typename Tree, typename Record>
void writeClockSlots (Tree& tree, const Record& record)
{
    writeInt (tree, ID::clockBankOverride, record.clockBankOverride);
    writeInt (tree, ID::clockBankB, record.clockBankB);
    writeString (tree, ID::clockBanks, packInts (record.clockBanks));
    writeString (tree, ID::clockBankModes, packInts (record.clockBankModes));
    writeString (tree, ID::probClockBanks, packFloats (record.probClockBanks));
    writeInt (tree, ID::clockBankCount, record.clockBankCount);
}

// Values go out as the record holds them; the output channel is brought into its stored form when
// it is read, not here.
template <typename Tree, typename Record>
void writeProbabilitiesAndOutput (Tree& tree, const Record& record)
{
    writeDouble (tree, ID::probVelocity, (double) record.probVelocity);
    writeDouble (tree, ID::probGate, (double) record.probGate);
    writeDouble (tree, ID::probRest, (double) record.probRest);
    writeDouble (tree, ID::probStackA, (double) record.probStackA);
    writeDouble (tree, ID::probStackB, (double) record.probStackB);
    writeDouble (tree, ID::probClockBank, (double) record.probClockBank);
    writeDouble (tree, ID::probClockBankB, (double) record.probClockBankB);
    writeDouble (tree, ID::probRatchet, (double) record.probRatchet);
    writeInt (tree, ID::midiCcLaneCount, record.midiCcLaneCount);
    writeInt (tree, ID::midiOutChannel, record.midiOutChannel);
}

template <typename Tree, typename Record>
void addCcCells (Tree& tree, const Record& record)
{
    for (int lane = 0; lane < IntervalEntry::kCcLaneCount; ++lane)
    {
        // The lane number is set after the cell's own fields, so it comes last among its
        // properties. It lets the loader match a cell to its lane without relying on the position
        // among the children.
        auto cell = saveCcLane<Tree> (record.ccLanes[(std::size_t) lane], ID::CcLane);
        writeInt (cell, ID::index, lane);
        tree.appendChild (cell, nullptr);
    }

    // These cells carry no index: the node type alone tells which of the four a cell is.
    const auto cells = furtherCells (record);
    for (std::size_t i = 0; i < cells.size(); ++i)
        tree.appendChild (saveCcLane<Tree> (*cells[i], *furtherCellTypes()[i]), nullptr);
}

template <typename Tree>
void saveAlternateSnapshot (const IntervalEntry::AlternateSnapshot& snapshot, int index, Tree& parent)
{
    Tree tree (ID::AltSnap);
    writeInt (tree, ID::index, index);
    writeStackSlots (tree, snapshot);
    writeRatchetValues (tree, snapshot);
    writeInt (tree, ID::stepDirection, snapshot.stepDirection);
    writeInt (tree, ID::stepRest, snapshot.stepRest);
    writeCellModes (tree, snapshot);
    writeRatchetModes (tree, snapshot);
    writeInt (tree, ID::stackRelation, snapshot.stackRelation);
    writeClockSlots (tree, snapshot);
    writeInt (tree, ID::clockBankMode, snapshot.clockBankMode);
    writeInt (tree, ID::clockBankBMode, snapshot.clockBankBMode);
    writeInt (tree, ID::clockRelation, snapshot.clockRelation);
    writeProbabilitiesAndOutput (tree, snapshot);
    // The node is attached before its cells are added. That works because the variable is a handle
    // on the node, for both tree types, so children appended afterwards still appear under the
    // parent.
    parent.appendChild (tree, nullptr);
    addCcCells (tree, snapshot);
}

// The fallback is clamped too, so the result lies within low..high even when the key is missing.
int readClamped (const juce::ValueTree& tree, const juce::Identifier& key, int fallback, int low, int high)
{
    return juce::jlimit (low, high, readInt (tree, key, fallback));
}

// Every key an entry shares with an alternate snapshot, with the same read rules in both.
template <typename Record>
void readStepFxValues (const juce::ValueTree& tree, Record& record)
{
    readInto (tree, ID::velocity, record.velocity);
    readInto (tree, ID::noteLengthOverride, record.noteLengthOverride);
    readInto (tree, ID::noteDurationOverride, record.noteDurationOverride);
    readInto (tree, ID::stackBankA, record.stackBankA);
    readInto (tree, ID::stackBankB, record.stackBankB);
    unpackInts (readString (tree, ID::stackBanks), record.stackBanks, -1);
    unpackInts (readString (tree, ID::stackBankModes), record.stackBankModes, 0);
    unpackFloats (readString (tree, ID::probStackBanks), record.probStackBanks);
    // At least one bank always counts: a stored 0 becomes 1, and a stored 9 becomes 4.
    record.stackBankCount = readClamped (tree, ID::stackBankCount, record.stackBankCount, 1, kSlotCount);
    readInto (tree, ID::stackNoteGateOverride, record.stackNoteGateOverride);
    readInto (tree, ID::stackRelation, record.stackRelation);
    readInto (tree, ID::stepDirection, record.stepDirection);
    readInto (tree, ID::stepRest, record.stepRest);
    readInto (tree, ID::velocityMode, record.velocityMode);
    readInto (tree, ID::gateMode, record.gateMode);
    record.velocityInterp = readClamped (tree, ID::velocityInterp, record.velocityInterp, 0, kMaxInterpolation);
    record.gateInterp = readClamped (tree, ID::gateInterp, record.gateInterp, 0, kMaxInterpolation);
    readInto (tree, ID::durationMode, record.durationMode);
    readInto (tree, ID::restMode, record.restMode);
    readInto (tree, ID::stackBankMode, record.stackBankMode);
    readInto (tree, ID::stackBankBMode, record.stackBankBMode);
    readInto (tree, ID::ratchetCount, record.ratchetCount);
    readInto (tree, ID::ratchetTiming, record.ratchetTiming);
    record.ratchetDelayMs = readClamped (tree, ID::ratchetDelayMs, record.ratchetDelayMs, 0, kMaxRatchetDelayMs);
    record.ratchetDelaySyncValue =
        readClamped (tree, ID::ratchetDelaySyncValue, record.ratchetDelaySyncValue, 0, kMaxRatchetDelaySyncValue);

    // Read first, as it is the fallback for both columns. A record holding just a combined mode of
    // 2 loads as 2 and 2, while one with 2 and 0 under the separate keys keeps them apart,
    // whatever the combined key says.
    const int combinedMode = readClamped (tree, ID::ratchetMode, 0, 0, kMaxStickyMode);
    record.ratchetCountMode = readClamped (tree, ID::ratchetCountMode, combinedMode, 0, kMaxStickyMode);
    record.ratchetTimingMode = readClamped (tree, ID::ratchetTimingMode, combinedMode, 0, kMaxStickyMode);
    // Rebuilt from the two columns rather than kept as read, so the three modes agree after
    // loading, by the same rule the writer follows.
    record.ratchetMode = std::max (record.ratchetCountMode, record.ratchetTimingMode);

    readInto (tree, ID::clockBankOverride, record.clockBankOverride);
    readInto (tree, ID::clockBankB, record.clockBankB);
    unpackInts (readString (tree, ID::clockBanks), record.clockBanks, -1);
    unpackInts (readString (tree, ID::clockBankModes), record.clockBankModes, 0);
    unpackFloats (readString (tree, ID::probClockBanks), record.probClockBanks);
    record.clockBankCount = readClamped (tree, ID::clockBankCount, record.clockBankCount, 1, kSlotCount);
    readInto (tree, ID::clockRelation, record.clockRelation);
    readInto (tree, ID::clockBankMode, record.clockBankMode);
    readInto (tree, ID::clockBankBMode, record.clockBankBMode);
    readInto (tree, ID::probVelocity, record.probVelocity);
    readInto (tree, ID::probGate, record.probGate);
    readInto (tree, ID::probRest, record.probRest);
    readInto (tree, ID::probStackA, record.probStackA);
    readInto (tree, ID::probStackB, record.probStackB);
    readInto (tree, ID::probClockBank, record.probClockBank);
    readInto (tree, ID::probClockBankB, record.probClockBankB);
    readInto (tree, ID::probRatchet, record.probRatchet);
    readInto (tree, ID::midiCcLaneCount, record.midiCcLaneCount);
    // A missing channel is treated as a stored 1 and not as the record's own value, and it passes
    // through the same conversion as a channel that is present.
    record.midiOutChannel = PatternSerializer::storedStepMidiOutCode (readInt (tree, ID::midiOutChannel, 1));

    loadIndexedChildren (tree, ID::CcLane, ID::index, record.ccLanes, loadCcLane);

    const auto cells = furtherCells (record);
    // A cell that is missing from the tree leaves the record's cell untouched.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (const auto cell = tree.getChildWithName (*furtherCellTypes()[i]); cell.isValid())
            *cells[i] = loadCcLane (cell);
}
} // namespace

// Builds the entry in three stages: its own properties, then the attachment to the parent, then
// the child nodes. The children come in a fixed order, the numbered lanes, the four further cells
// and last the snapshots, as a tree keeps children in the order they were appended.
template <typename Tree>
Tree TreeSavers::saveIntervalEntry (const IntervalEntry& entry, Tree* parent)
{
    Tree tree (ID::Entry);
    writeInt (tree, ID::semitones, entry.semitones);
    writeBool (tree, ID::active, entry.active);
    writeInt (tree, ID::skipRest, entry.skipRest);
    writeInt (tree, ID::portamento, entry.portamento);
    writeStackSlots (tree, entry);
    writeInt (tree, ID::stackRelation, entry.stackRelation);
    writeInt (tree, ID::stepDirection, entry.stepDirection);
    writeInt (tree, ID::stepRest, entry.stepRest);
    writeInt (tree, ID::alternateIndex, entry.alternateIndex);
    writeInt (tree, ID::alternateIndexMode, entry.alternateIndexMode);
    writeInt (tree, ID::alternatePlaybackMode, entry.alternatePlaybackMode);
    writeInt (tree, ID::alternateActiveMask, entry.alternateActiveMask);
    writeCellModes (tree, entry);
    writeRatchetValues (tree, entry);
    writeRatchetModes (tree, entry);
    writeClockSlots (tree, entry);
    writeInt (tree, ID::clockRelation, entry.clockRelation);
    writeInt (tree, ID::clockBankMode, entry.clockBankMode);
    writeInt (tree, ID::clockBankBMode, entry.clockBankBMode);
    writeProbabilitiesAndOutput (tree, entry);
    // The flag is written only when true; its absence reads as false.
    if (entry.altSnapsInited)
        writeBool (tree, ID::altSnapsInited, true);
    // From here on the node may already hang from the parent, so the rest of the code must go on
    // through this handle and not through a copy of the tree's contents.
    TreeAssembly::attach (parent, tree);

    addCcCells (tree, entry);

    // Entries whose snapshots were never set up skip the whole group, which would otherwise add a
    // node with its own lanes and cells for every alternate lane.
    if (entry.altSnapsInited)
    {
        Tree snapshots (ID::AltSnapshots);
        tree.appendChild (snapshots, nullptr);
        for (int i = 0; i < IntervalEntry::kAlternateLaneCount; ++i)
            saveAlternateSnapshot (entry.altSnapshots[(std::size_t) i], i, snapshots);
    }
    return tree;
}

// Callers in other files link against these two; a further tree type would need its own line here.
template juce::ValueTree TreeSavers::saveIntervalEntry (const IntervalEntry&, juce::ValueTree*);
template FlatTree::Node TreeSavers::saveIntervalEntry (const IntervalEntry&, FlatTree::Node*);

juce::ValueTree PatternSerializer::saveIntervalEntry (const IntervalEntry& entry, juce::ValueTree* parent)
{
    // The tree type is deduced from the parent pointer, so even a null parent selects the value
    // tree version.
    return TreeSavers::saveIntervalEntry (entry, parent);
}

// The inverse of the saver, in an order that matters: the shared values must be read before the
// older lane layout is converted, as that step uses the lane count and further cells they bring
// in.
IntervalEntry PatternSerializer::loadIntervalEntry (const juce::ValueTree& tree)
{
    IntervalEntry entry;
    readInto (tree, ID::semitones, entry.semitones);
    readInto (tree, ID::active, entry.active);
    readInto (tree, ID::skipRest, entry.skipRest);
    readInto (tree, ID::portamento, entry.portamento);
    entry.alternateIndex = readClamped (tree, ID::alternateIndex, entry.alternateIndex, 1, kSlotCount);
    entry.alternateIndexMode = readClamped (tree, ID::alternateIndexMode, entry.alternateIndexMode, 0, 2);
    entry.alternatePlaybackMode = readClamped (tree, ID::alternatePlaybackMode, entry.alternatePlaybackMode, 0, 2);

    // Lane 1 is always active.
    const int mask = readInt (tree, ID::alternateActiveMask, entry.alternateActiveMask);
    // Setting bit 0 keeps lane 1 on, and the limit then holds the mask to four bits: 6 becomes 7,
    // while 20 becomes 21 and then 15. A negative mask leaves lane 1 alone active.
    entry.alternateActiveMask = mask < 0 ? 1 : std::min (mask | 1, kMaxAlternateMask);

    readStepFxValues (tree, entry);

    // Trees from before the twelve lanes kept their four lanes in the further cells.
    if (entry.midiCcLaneCount <= 0)
    {
        // Overwrites the first four lanes, including any just loaded from numbered cells. Lanes
        // past the fourth and the lane count itself stay as they were read.
        const auto cells = furtherCells (entry);
        for (std::size_t i = 0; i < cells.size(); ++i)
            entry.ccLanes[i] = *cells[i];
    }

    if (const auto snapshots = tree.getChildWithName (ID::AltSnapshots); snapshots.isValid())
    {
        // The flag is looked up on the entry, not on the snapshots node, and just when that node
        // exists. Without the node, the entry keeps its default flag and default snapshots,
        // whatever flag the tree holds.
        entry.altSnapsInited = readBool (tree, ID::altSnapsInited, false);
        // Each snapshot starts from its defaults and goes through the same reader as the entry, so
        // clamps and the combined ratchet mode apply alike. The conversion of older lanes above is
        // done for the entry alone.
        loadIndexedChildren (snapshots, ID::AltSnap, ID::index, entry.altSnapshots,
                             [] (const juce::ValueTree& child)
                             {
                                 IntervalEntry::AlternateSnapshot snapshot;
                                 readStepFxValues (child, snapshot);
                                 return snapshot;
                             });
    }
    return entry;
}
