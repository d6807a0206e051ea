/*
 * Turns a whole device state into a preset tree and back, and does the same for a single block
 * wrapped in a one-block preset. Saving is written once as templates over the node type, so the
 * same functions fill either a juce::ValueTree or a FlatTree that goes straight to a file or a
 * compressed block. Loading migrates the tree, then reads it into a scratch DeviceState in a fixed
 * order: blocks, repairs of their ids and sources, zones, pools, madrigals, and last the Global
 * Matrix. Stored block and madrigal ids also raise shared id counters, so a load can touch
 * process-wide state even when the preset is then refused.
 */
#include "persistence/PresetSerializer.h"

#include "model/IdCounters.h"
#include "model/MidiCodes.h"
#include "model/ModelConversions.h"
#include "persistence/AtomicFileWriter.h"
#include "persistence/CompressedTreeStream.h"
#include "persistence/MatrixRowFields.h"
#include "persistence/PatternSerializer.h"
#include "persistence/StateMigration.h"
#include "persistence/StoredValues.h"
#include "persistence/TreeAssembly.h"
#include "persistence/TreeSavers.h"
#include "persistence/TreeStreams.h"
#include "persistence/XmlTreeReader.h"
#include "persistence/XmlTreeWriter.h"

#include <algorithm>
#include <memory>
#include <set>

using ID = PresetSerializer::ID;
using namespace StoredValues;

namespace
{
// Upper limit loadGlobalRow clamps a row's event persistence to; the value -1 is let through
// beside the range 0 to 16.
constexpr int kMaxPersistence = 16;

// Ids are drawn one by one from 1, so no real file holds one near this. Taking a larger stored id would raise the
// process-wide counter towards ids that no longer fit the files' signed 64-bit values, and every block made
// after it would lose its id on the next load; such an id counts as missing.
constexpr std::int64_t kLargestStoredId = std::int64_t{1} << 62;

// The test is made on the signed value as stored, so an id whose top bit was set shows up negative
// and fails here, as does 0, the value a missing key reads as.
bool isUsableStoredId (std::int64_t id)
{
    return id > 0 && id <= kLargestStoredId;
}

// Entry i is the key of targetZoneBlocks[i], for saving and loading alike, so the order is part of
// the file format. Raising kMaxZoneBlocks without adding keys here would still compile, but leave
// null pointers that both loops dereference.
const std::array<const juce::Identifier*, ModMatrixRow::kMaxZoneBlocks>& zoneBlockKeys()
{
    static const std::array<const juce::Identifier*, ModMatrixRow::kMaxZoneBlocks> keys{
        &ID::targetZoneBlock0, &ID::targetZoneBlock1, &ID::targetZoneBlock2, &ID::targetZoneBlock3};
    return keys;
}

// Ids are unsigned in memory and signed 64-bit in the file; the cast undoes the one in writeId. A
// missing key gives 0. The range is not checked here: readUsableId does that where an unusable id
// has to count as none.
std::uint64_t readId (const juce::ValueTree& tree, const juce::Identifier& key)
{
    return (std::uint64_t) readInt64 (tree, key, 0);
}

// Tree is juce::ValueTree or FlatTree::Node, here and in the other save templates; both take the
// same write calls.
template <typename Tree>
void writeId (Tree& tree, const juce::Identifier& key, std::uint64_t id)
{
    writeInt64 (tree, key, (std::int64_t) id);
}

// A MIDI In code a block keeps: the pattern file's codes, and beside them another pattern and the MIDI pools, which
// only a preset can keep. Any other number falls back as the pattern file's reader takes it.
int storedBlockMidiInCode (int code)
{
    // The pool range is half open: the last pool's code is firstPool + kPoolCount - 1, and the
    // next number already goes to the pattern file's rules.
    if (code == MidiCodes::otherPattern ||
        (code >= MidiCodes::firstPool && code < MidiCodes::firstPool + MidiPoolState::kPoolCount))
        return code;
    return PatternSerializer::storedMidiInCode (code);
}

// Like readId, but an id outside 1 to kLargestStoredId comes back as kInvalidBlockId instead of as
// stored.
std::uint64_t readUsableId (const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto id = readInt64 (tree, key, 0);
    return isUsableStoredId (id) ? (std::uint64_t) id : kInvalidBlockId;
}

// Only channels 1 to 16 send; every other code sends nothing.
int readOutputChannel (const juce::ValueTree& tree, int fallback)
{
    // The fallback stands in for a missing key only, and then passes the same range test. With a
    // fallback of 1, a missing key gives channel 1, while a stored 0 or 17 gives noOutput.
    const int channel = readInt (tree, ID::midiOutChannel, fallback);
    return channel >= 1 && channel <= 16 ? channel : MidiCodes::noOutput;
}

// The fields a Global Matrix row is compared and stored by: all but the bank target.
bool isDefaultGlobalRow (const ModMatrixRow& row)
{
    // The bank target is set to its default in a copy before comparing, so a row that differs from
    // the default in that field alone still counts as default, and savePreset leaves it out.
    static const ModMatrixRow defaultRow;
    auto compared = row;
    compared.destinationBankTargetId = defaultRow.destinationBankTargetId;
    return compared == defaultRow;
}

// The index is stored because savePreset skips default rows: with rows 0 and 5 in use the file
// holds two children, and only their index tells the reader that the second belongs in slot 5.
template <typename Tree>
Tree saveGlobalRow (const ModMatrixRow& row, int index)
{
    Tree tree (ID::MatrixRow);
    writeInt (tree, ID::index, index);
    MatrixRowFields::writeRoute (tree, row);
    writeBool (tree, ID::enabled, row.enabled);
    MatrixRowFields::writeRange (tree, row);
    writeInt (tree, ID::eventBehaviorId, row.eventBehaviorId);
    writeInt (tree, ID::eventSelectionMethodId, row.eventSelectionMethodId);
    MatrixRowFields::writeChoices (tree, row);
    writeInt (tree, ID::eventPersistence, row.eventPersistence);
    writeId (tree, ID::sourceBlockId, row.sourceBlockId);
    writeId (tree, ID::destinationBlockId, row.destinationBlockId);
    writeInt (tree, ID::targetTypeId, row.targetTypeId);
    writeId (tree, ID::targetBlockId, row.targetBlockId);
    writeId (tree, ID::targetMadrigalId, row.targetMadrigalId);
    writeInt (tree, ID::targetZoneBlockCount, row.targetZoneBlockCount);
    for (std::size_t i = 0; i < zoneBlockKeys().size(); ++i)
        writeId (tree, *zoneBlockKeys()[i], row.targetZoneBlocks[i]);
    writeInt (tree, ID::scopeId, row.scopeId);
    return tree;
}

// Starts from a default row, so a key the file lacks leaves the default and nothing of the row's
// earlier content survives. Numbers outside their range are pulled into it rather than making the
// row invalid.
void loadGlobalRow (const juce::ValueTree& tree, ModMatrixRow& row)
{
    row = ModMatrixRow{};
    MatrixRowFields::read (tree, row);
    readInto (tree, ID::enabled, row.enabled); // rows from before the switch was kept read as on
    row.eventBehaviorId = juce::jlimit (0, 3, readInt (tree, ID::eventBehaviorId, 0));
    // A switch with two values: a stored 7 reads as 1, a stored -2 as 0.
    row.eventSelectionMethodId = readInt (tree, ID::eventSelectionMethodId, 0) > 0 ? 1 : 0;
    const int persistence = readInt (tree, ID::eventPersistence, 0);
    // -1 is a value of its own and must be tested before the clamp, which would turn it into 0.
    // Other numbers are clamped: -5 becomes 0 and 40 becomes 16.
    row.eventPersistence = persistence == -1 ? -1 : juce::jlimit (0, kMaxPersistence, persistence);
    // The block and madrigal ids of a row are taken as stored and are not compared with the blocks
    // that were read.
    row.sourceBlockId = readId (tree, ID::sourceBlockId);
    row.destinationBlockId = readId (tree, ID::destinationBlockId);
    row.targetTypeId = juce::jlimit (0, 3, readInt (tree, ID::targetTypeId, 0));
    row.targetBlockId = readId (tree, ID::targetBlockId);
    row.targetMadrigalId = readId (tree, ID::targetMadrigalId);
    row.targetZoneBlockCount =
        juce::jlimit (0, ModMatrixRow::kMaxZoneBlocks, readInt (tree, ID::targetZoneBlockCount, 0));
    for (std::size_t i = 0; i < zoneBlockKeys().size(); ++i)
        row.targetZoneBlocks[i] = readId (tree, *zoneBlockKeys()[i]);
    readInto (tree, ID::scopeId, row.scopeId);

    // Needs the route read above, so it comes last. A reserved destination drops the whole row to
    // defaults, not just its destination, and such a row is then not written on the next save.
    if (MatrixRowFields::hasReservedDestination (row))
        row = ModMatrixRow{};
}

// Writes one entry for each bank, changed or not, so loading restores the raw codes of all of them
// over what the pattern gave.
template <typename Tree>
Tree saveBankMidiInputOverrides (const StepFxPattern& stepFx)
{
    Tree tree (ID::BankMidiInputOverrides);
    for (int i = 0; i < StepFxPattern::kBankCount; ++i)
    {
        const auto& bank = stepFx.banks[(std::size_t) i];
        Tree entry (ID::BankMidiInputOverride);
        writeInt (entry, ID::index, i);
        writeBool (entry, ID::separateMidiInput, bank.separateMidiInput);
        writeInt (entry, ID::midiInOverrideChannel, bank.midiInOverrideChannel);
        writeInt (entry, ID::internalMidiSourceBlock, bank.internalMidiSourceBlock);
        writeInt (entry, ID::internalMidiClockMultiplier, normaliseClockMultiplier (bank.internalMidiClockMultiplier));
        tree.appendChild (entry, nullptr);
    }
    return tree;
}

// The raw bank input routing the pattern file can only keep in normalised form.
void loadBankMidiInputOverride (const juce::ValueTree& entry, StepFxBankData& bank)
{
    // These values go on top of what the pattern already put in the bank, so a missing switch or
    // code keeps the pattern's value. That is why the code is tested with isStored instead of
    // being read with a fallback of 0, which would overwrite it.
    readInto (entry, ID::separateMidiInput, bank.separateMidiInput);
    if (isStored (entry, ID::midiInOverrideChannel))
        bank.midiInOverrideChannel = storedBlockMidiInCode (readInt (entry, ID::midiInOverrideChannel, 0));
    // Judged by the code as it stands after the line above. A source number left in the file
    // beside an ordinary channel code is dropped to -1, so the bank has a source only while its
    // code says another pattern.
    bank.internalMidiSourceBlock =
        bank.midiInOverrideChannel == MidiCodes::otherPattern ? readInt (entry, ID::internalMidiSourceBlock, -1) : -1;
    bank.internalMidiClockMultiplier = normaliseClockMultiplier (readInt (entry, ID::internalMidiClockMultiplier, 1));
}

// Runs after the pattern is loaded, since that load fills the same banks. A bank without an entry
// keeps what the pattern gave it.
void loadBankMidiInputOverrides (const juce::ValueTree& tree, StepFxPattern& stepFx)
{
    forEachIndexedChild (tree, ID::BankMidiInputOverride, ID::index, StepFxPattern::kBankCount,
                         [&] (std::size_t index, const juce::ValueTree& entry)
                         { loadBankMidiInputOverride (entry, stepFx.banks[index]); });
}

// A madrigal member's own routing from before the madrigal took it in, which it gets back when it leaves.
template <typename Tree>
Tree saveRoutingBeforeMadrigal (const OwnMidiRouting& routing)
{
    Tree tree (ID::RoutingBeforeMadrigal);
    writeInt (tree, ID::midiInChannel, routing.midiInChannel);
    writeId (tree, ID::internalSourceBlockId, routing.sourceBlockId);
    // The key is left out when the routing holds no multiplier, so that loading gives back an
    // empty optional and not a multiplier of 1.
    if (routing.clockMultiplier.has_value())
        writeInt (tree, ID::internalMidiClockMultiplier, normaliseClockMultiplier (*routing.clockMultiplier));
    writeInt (tree, ID::midiOutChannel, routing.midiOutChannel);
    for (int i = 0; i < StepFxPattern::kBankCount; ++i)
    {
        const auto& bank = routing.banks[(std::size_t) i];
        Tree entry (ID::BankRouting);
        writeInt (entry, ID::index, i);
        writeInt (entry, ID::midiInChannel, bank.midiInChannel);
        writeBool (entry, ID::separateMidiInput, bank.separateMidiInput);
        writeInt (entry, ID::midiInOverrideChannel, bank.midiInOverrideChannel);
        writeId (entry, ID::internalSourceBlockId, bank.sourceBlockId);
        writeBool (entry, ID::separateMidiOutput, bank.separateMidiOutput);
        tree.appendChild (entry, nullptr);
    }
    return tree;
}

// Read by the rules of the block's own routing: codes outside their ranges fall back, a source is a usable id and
// only where the code names another pattern. Without its In and Out the child keeps nothing.
std::optional<OwnMidiRouting> loadRoutingBeforeMadrigal (const juce::ValueTree& tree)
{
    // Both codes have to be present, because a routing built from fallbacks would later be given
    // back to the block as if it had been its own.
    if (!isStored (tree, ID::midiInChannel) || !isStored (tree, ID::midiOutChannel))
        return std::nullopt;

    OwnMidiRouting routing;
    routing.midiInChannel = storedBlockMidiInCode (readInt (tree, ID::midiInChannel, 0));
    // The code is settled first and then decides whether the stored source counts. With an
    // ordinary channel code the source keeps its default, whatever id the file holds.
    if (routing.midiInChannel == MidiCodes::otherPattern)
        routing.sourceBlockId = readUsableId (tree, ID::internalSourceBlockId);
    // A missing key leaves the multiplier empty, which saveRoutingBeforeMadrigal wrote it as; the
    // fallback of 1 is therefore not reached for a missing key.
    if (isStored (tree, ID::internalMidiClockMultiplier))
        routing.clockMultiplier = normaliseClockMultiplier (readInt (tree, ID::internalMidiClockMultiplier, 1));
    routing.midiOutChannel = PatternSerializer::storedMidiOutCode (readInt (tree, ID::midiOutChannel, 1));
    forEachIndexedChild (tree, ID::BankRouting, ID::index, StepFxPattern::kBankCount,
                         [&] (std::size_t index, const juce::ValueTree& entry)
                         {
                             // Same rule as for the block: the override code is read before the
                             // source id that depends on it. A bank with no entry keeps the
                             // defaults of a new OwnMidiRouting.
                             auto& bank = routing.banks[index];
                             bank.midiInChannel = storedBlockMidiInCode (readInt (entry, ID::midiInChannel, 0));
                             readInto (entry, ID::separateMidiInput, bank.separateMidiInput);
                             bank.midiInOverrideChannel =
                                 storedBlockMidiInCode (readInt (entry, ID::midiInOverrideChannel, 0));
                             if (bank.midiInOverrideChannel == MidiCodes::otherPattern)
                                 bank.sourceBlockId = readUsableId (entry, ID::internalSourceBlockId);
                             readInto (entry, ID::separateMidiOutput, bank.separateMidiOutput);
                         });
    return routing;
}

// Appends the block to the parent itself instead of returning it, so the parent must already
// exist; savePreset and saveCompressedBlock both pass their root.
template <typename Tree>
void saveBlock (const PatternState& block, int index, Tree& parent)
{
    Tree tree (ID::Block);
    writeInt (tree, ID::index, index);
    writeId (tree, ID::blockId, block.blockId);
    writeInt (tree, ID::patternType, block.patternType);
    writeInt (tree, ID::noteMin, block.noteMin);
    writeInt (tree, ID::noteMax, block.noteMax);
    writeInt (tree, ID::laneIndex, block.laneIndex);
    writeBool (tree, ID::active, block.active);
    writeString (tree, ID::patchFile, block.patchFile);
    writeString (tree, ID::blockName, block.blockName);
    writeInt (tree, ID::internalMidiSourceBlock, block.internalMidiSourceBlock);
    writeInt (tree, ID::internalMidiClockMultiplier, normaliseClockMultiplier (block.internalMidiClockMultiplier));
    // The raw In code is written beside the pattern, whose own copy can hold only the codes a
    // pattern file knows. loadBlock puts this one back over the pattern's.
    writeInt (tree, ID::patternMidiInChannel, block.stepFx.midiInChannel);
    parent.appendChild (tree, nullptr);

    // The null layer pointer keeps the layers out of the Patch child; the next statement stores
    // them on the block instead, where loadBlock looks for them.
    TreeSavers::savePattern (block.name, block.uuid, block.intervalPattern, block.stepFx, block.sequenceSettings,
                             block.userComment, nullptr, false, &tree);
    tree.appendChild (
        TreeSavers::saveBankSequenceLayers<Tree> (block.bankSequenceLayers, block.stepFxBankSequenceLayersInitialised),
        nullptr);
    tree.appendChild (saveBankMidiInputOverrides<Tree> (block.stepFx), nullptr);
    if (block.routingBeforeMadrigal.has_value())
        tree.appendChild (saveRoutingBeforeMadrigal<Tree> (*block.routingBeforeMadrigal), nullptr);
}

// The order matters: the pattern is loaded first, then the raw input codes that replace its
// normalised ones, then the layers, which start from the sequence settings the pattern brought.
// Keys the file lacks leave the defaults of a new PatternState in most plain fields.
PatternState loadBlock (const juce::ValueTree& tree, int blocksAlreadyRead)
{
    PatternState block;
    std::int64_t id = readInt64 (tree, ID::blockId, 0);
    // Without a usable id the block takes its stored index plus one, or the number of blocks read
    // so far plus one: index 3 gives 4, a missing index after two blocks gives 3, and a negative
    // index gives 1. The sum is made in 64 bits, so the largest int does not overflow. The result
    // may equal another block's id, which giveRepeatedBlockIdsFreshIds settles.
    if (!isUsableStoredId (id))
        id = (std::int64_t) std::max (readInt (tree, ID::index, blocksAlreadyRead), 0) + 1;
    block.blockId = (std::uint64_t) id;
    // Keeps blocks made later in this process from being given an id this preset already uses, and
    // lets the repair of repeated ids draw from the counter without checking the file again.
    raiseIdCounterPast (blockIdCounter(), block.blockId);

    block.patternType = readInt (tree, ID::patternType, 0) > 0 ? 1 : 0;
    readInto (tree, ID::noteMin, block.noteMin);
    readInto (tree, ID::noteMax, block.noteMax);
    readInto (tree, ID::laneIndex, block.laneIndex);
    readInto (tree, ID::active, block.active);
    readInto (tree, ID::patchFile, block.patchFile);
    readInto (tree, ID::blockName, block.blockName);
    readInto (tree, ID::internalMidiSourceBlock, block.internalMidiSourceBlock);
    block.internalMidiClockMultiplier = normaliseClockMultiplier (readInt (tree, ID::internalMidiClockMultiplier, 1));

    // The preset being read is a tree of the reader's own, so its pattern is migrated where it stands (a preset from
    // a newer program leaves its patterns as they are; the steps do nothing on a current pattern).
    auto patch = tree.getChildWithName (PatternSerializer::ID::PatternRoot);
    // Without a Patch child the block keeps default models and its name, uuid and comment; the
    // rest of the block is still read.
    if (patch.isValid())
    {
        StateMigration::migratePatternInPlace (patch, PatternSerializer::kCurrentVersion);
        PatternSerializer::loadMigratedPattern (patch, block.intervalPattern, block.stepFx, block.sequenceSettings,
                                                &block.name, &block.uuid, &block.userComment);
    }

    // The codes a pattern file cannot keep (another pattern, the MIDI pools) live on the block.
    if (isStored (tree, ID::patternMidiInChannel))
        block.stepFx.midiInChannel = storedBlockMidiInCode (readInt (tree, ID::patternMidiInChannel, 0));

    // Has to follow the pattern load, which writes the same bank fields and would otherwise
    // replace the raw codes with its own.
    if (const auto overrides = tree.getChildWithName (ID::BankMidiInputOverrides); overrides.isValid())
        loadBankMidiInputOverrides (overrides, block.stepFx);
    if (const auto routing = tree.getChildWithName (ID::RoutingBeforeMadrigal); routing.isValid())
        block.routingBeforeMadrigal = loadRoutingBeforeMadrigal (routing);

    // Needs both the loaded sequence settings and the Patch tree: the layers begin as copies of
    // the settings, and the tree shows which banks stored their own initialised flag. The step
    // state is passed along because those flags may be set on its banks.
    if (const auto layers = tree.getChildWithName (ID::StepFxBankSequenceLayers); layers.isValid())
    {
        block.stepFxBankSequenceLayersInitialised = PatternSerializer::loadBankSequenceLayers (
            layers, block.sequenceSettings, block.bankSequenceLayers, block.stepFx,
            PatternSerializer::banksStoringTheirInitialisedFlag (patch));
    }
    return block;
}

// Ids key routes, zones, pools and madrigals, so a repeated id keeps its first block and later blocks get fresh
// ids (the counter is already past every id read).
void giveRepeatedBlockIdsFreshIds (std::vector<PatternState>& blocks)
{
    // Insertion tells whether an id was already taken. With ids 5, 5, 7 and the counter at 8, the
    // first block keeps 5, the second fails to insert, draws 8 and inserts that, and the third
    // keeps 7. An invalid id draws a new one without being inserted, since the first half of the
    // test ends it.
    std::set<std::uint64_t> taken;
    for (auto& block : blocks)
    {
        while (block.blockId == kInvalidBlockId || !taken.insert (block.blockId).second)
            block.blockId = takeNextId (blockIdCounter());
    }
}

// Pools are written in full, defaults included, each under its slot number.
template <typename Tree>
Tree saveMidiPools (const std::array<MidiPoolState, MidiPoolState::kPoolCount>& pools)
{
    Tree tree (ID::MidiPools);
    for (int i = 0; i < MidiPoolState::kPoolCount; ++i)
    {
        const auto& pool = pools[(std::size_t) i];
        Tree poolTree (ID::MidiPool);
        writeInt (poolTree, ID::index, i);
        writeString (poolTree, ID::name, pool.name);
        writeInt (poolTree, ID::inputRule, pool.inputRule);
        writeInt (poolTree, ID::outputBehaviour, pool.outputBehaviour);
        writeInt (poolTree, ID::evaluation, pool.evaluation);
        writeInt (poolTree, ID::sourceExternalChannelMask, pool.sourceExternalChannelMask);
        writeInt (poolTree, ID::toggleSourceIndex, pool.toggleSourceIndex);
        writeInt (poolTree, ID::midiOutChannel, pool.midiOutChannel);
        for (auto id : pool.patternSourceBlockIds)
        {
            // An invalid id names no block, so it gets no element; the reader skips such ids too.
            if (id == kInvalidBlockId)
                continue;
            Tree source (ID::PoolPatternSource);
            writeId (source, ID::blockId, id);
            poolTree.appendChild (source, nullptr);
        }
        tree.appendChild (poolTree, nullptr);
    }
    return tree;
}

// The pool arrives as the default of its slot, and a missing name keeps that default. The numeric
// fields do not: a missing key there reads as 0, or as no output for the MIDI Out channel.
MidiPoolState loadMidiPool (const juce::ValueTree& poolTree, MidiPoolState pool)
{
    readInto (poolTree, ID::name, pool.name);
    pool.inputRule = juce::jlimit (0, 3, readInt (poolTree, ID::inputRule, 0));
    pool.outputBehaviour = juce::jlimit (0, 3, readInt (poolTree, ID::outputBehaviour, 0));
    pool.evaluation = readInt (poolTree, ID::evaluation, 0) > 0 ? 1 : 0;
    // Clamped before the cast to 16 bits, since the cast alone would wrap: 70000 becomes 65535
    // here, where wrapping would give 4464 and pick unrelated channels.
    pool.sourceExternalChannelMask =
        (std::uint16_t) juce::jlimit (0, 65535, readInt (poolTree, ID::sourceExternalChannelMask, 0));
    // Bounded from below only; the index is not compared with the number of sources, which are
    // read further down.
    pool.toggleSourceIndex = std::max (0, readInt (poolTree, ID::toggleSourceIndex, 0));
    pool.midiOutChannel = readOutputChannel (poolTree, MidiCodes::noOutput);
    for (const auto& source : poolTree)
        if (source.hasType (ID::PoolPatternSource))
            if (const auto id = readId (source, ID::blockId); id != kInvalidBlockId)
                pool.patternSourceBlockIds.push_back (id);
    return pool;
}

// Slots the file does not mention end up as defaults. Each child starts from the untouched default
// of its slot, not from what an earlier child with the same index left there.
void loadMidiPools (const juce::ValueTree& tree, std::array<MidiPoolState, MidiPoolState::kPoolCount>& pools)
{
    const auto defaults = makeDefaultMidiPoolStates();
    pools = defaults;
    forEachIndexedChild (tree, ID::MidiPool, ID::index, MidiPoolState::kPoolCount,
                         [&] (std::size_t index, const juce::ValueTree& poolTree)
                         { pools[index] = loadMidiPool (poolTree, defaults[index]); });
}

bool contains (const std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

template <typename Tree>
Tree saveMadrigals (const std::vector<MadrigalState>& madrigals)
{
    Tree tree (ID::Madrigals);
    // Madrigals past the limit are not written, matching loadMadrigals, which stops at the same
    // number.
    const int count = std::min ((int) madrigals.size(), MadrigalState::kMaxMadrigals);
    for (int i = 0; i < count; ++i)
    {
        const auto& madrigal = madrigals[(std::size_t) i];
        Tree madrigalTree (ID::Madrigal);
        writeInt (madrigalTree, ID::index, i);
        writeId (madrigalTree, ID::madrigalId, madrigal.madrigalId);
        writeString (madrigalTree, ID::name, madrigal.name);
        writeInt (madrigalTree, ID::midiInChannel, madrigal.midiInChannel);
        writeId (madrigalTree, ID::internalSourceBlockId, madrigal.internalSourceBlockId);
        writeInt (madrigalTree, ID::behaviourId, madrigal.behaviourId);
        writeInt (madrigalTree, ID::toggleMemberIndex, madrigal.toggleMemberIndex);
        writeInt (madrigalTree, ID::midiOutChannel, madrigal.midiOutChannel);
        for (auto id : madrigal.memberBlockIds)
        {
            if (id == kInvalidBlockId)
                continue;
            Tree member (ID::MadrigalMember);
            writeId (member, ID::blockId, id);
            // The state lists the exceptions, the file states the positive flag for each member,
            // so the value is inverted on the way out. A member in neither list is written with
            // both flags true, which is also what missing flags read as.
            writeBool (member, ID::receivesMadrigalInput, !contains (madrigal.membersNotReceivingInput, id));
            writeBool (member, ID::usesMadrigalOutput, !contains (madrigal.membersNotUsingOutput, id));
            madrigalTree.appendChild (member, nullptr);
        }
        tree.appendChild (madrigalTree, nullptr);
    }
    return tree;
}

// The first four non-zero member ids, as stored: whether each names a block of the preset, once, is judged where the
// madrigals are applied, against the blocks as they then stand.
void loadMadrigalMembers (const juce::ValueTree& tree, MadrigalState& madrigal)
{
    for (const auto& member : tree)
    {
        // Tested against the ids accepted so far, so children of another type and invalid ids do
        // not use up a place.
        if ((int) madrigal.memberBlockIds.size() >= MadrigalState::kMaxMembers)
            break;
        if (!member.hasType (ID::MadrigalMember))
            continue;

        const auto id = readId (member, ID::blockId);
        if (id == kInvalidBlockId)
            continue;

        madrigal.memberBlockIds.push_back (id);
        // Only a false flag needs passing on, because a member counts as receiving input and using
        // the output until it is listed as an exception.
        if (!readBool (member, ID::receivesMadrigalInput, true))
            madrigal.setMemberReceivesMadrigalInput (id, false);
        if (!readBool (member, ID::usesMadrigalOutput, true))
            madrigal.setMemberUsesMadrigalOutput (id, false);
    }
}

// Replaces the whole list. The limit counts madrigals accepted, so children of other types in
// between do not use up a place.
void loadMadrigals (const juce::ValueTree& tree, std::vector<MadrigalState>& madrigals)
{
    madrigals.clear();
    for (const auto& madrigalTree : tree)
    {
        if ((int) madrigals.size() >= MadrigalState::kMaxMadrigals)
            break;
        if (!madrigalTree.hasType (ID::Madrigal))
            continue;

        MadrigalState madrigal;
        const auto storedId = readInt64 (madrigalTree, ID::madrigalId, 0);
        // Unlike a block, a madrigal without a usable id gets a fresh one from the counter rather
        // than one made from its position. A usable id is kept and the counter is moved past it.
        if (!isUsableStoredId (storedId))
            madrigal.madrigalId = takeNextId (madrigalIdCounter());
        else
        {
            madrigal.madrigalId = (std::uint64_t) storedId;
            raiseIdCounterPast (madrigalIdCounter(), madrigal.madrigalId);
        }

        // The fallback name counts from 1: the first madrigal read, with the list still empty,
        // becomes Madrigal 1.
        madrigal.name = readString (madrigalTree, ID::name, "Madrigal " + juce::String ((int) madrigals.size() + 1));
        madrigal.midiInChannel = readInt (madrigalTree, ID::midiInChannel, -1);
        madrigal.internalSourceBlockId = readId (madrigalTree, ID::internalSourceBlockId);
        madrigal.behaviourId = juce::jlimit (0, 3, readInt (madrigalTree, ID::behaviourId, 0));
        madrigal.toggleMemberIndex = juce::jlimit (0, 3, readInt (madrigalTree, ID::toggleMemberIndex, 0));
        madrigal.midiOutChannel = readOutputChannel (madrigalTree, 1);
        loadMadrigalMembers (madrigalTree, madrigal);
        madrigals.push_back (std::move (madrigal));
    }
}

// The map is walked in key order, so equal maps give the same sequence of elements. The key's
// bytes are handed over as UTF-8 with their length, and loadZoneMap turns them back with
// toStdString.
template <typename Tree>
Tree saveZoneMap (const std::map<std::string, int>& zones)
{
    Tree tree (ID::MultiPatternMap);
    for (const auto& [key, behaviour] : zones)
    {
        Tree region (ID::Region);
        writeString (region, ID::regionKey, juce::String::fromUTF8 (key.data(), (int) key.size()));
        writeInt (region, ID::behaviourId, behaviour);
        tree.appendChild (region, nullptr);
    }
    return tree;
}

void loadZoneMap (const juce::ValueTree& tree, std::map<std::string, int>& zones)
{
    for (const auto& region : tree)
    {
        if (!region.hasType (ID::Region))
            continue;
        const auto key = readString (region, ID::regionKey);
        // Assignment means the last of several regions with the same key wins. A region without a
        // behaviour reads as 1, and one without a key is skipped because nothing could look it up.
        if (key.isNotEmpty())
            zones[key.toStdString()] = readInt (region, ID::behaviourId, 1);
    }
}

// A member's own routing is kept only while a madrigal names the block, and names sources among the preset's other
// blocks: elsewhere it would replace the block's own routing, wait for a block that a later drawing may happen to get,
// or feed the block its own notes.
void keepRoutingBeforeMadrigalOnlyOfMembers (DeviceState& state)
{
    // Both sets are built from the finished state, so this runs after the madrigals are loaded and
    // after repeated block ids have been replaced; earlier, ids could still change or be missing
    // from the sets.
    std::set<std::uint64_t> members;
    for (const auto& madrigal : state.madrigals)
        members.insert (madrigal.memberBlockIds.begin(), madrigal.memberBlockIds.end());
    std::set<std::uint64_t> blockIds;
    for (const auto& block : state.blocks)
        blockIds.insert (block.blockId);

    for (auto& block : state.blocks)
    {
        if (!block.routingBeforeMadrigal.has_value())
            continue;
        if (members.count (block.blockId) == 0)
        {
            block.routingBeforeMadrigal.reset();
            continue;
        }
        // Clears the id in place. In a preset with blocks 4 and 9, block 4 keeps a source of 9,
        // while a source of 4 (itself) or 12 (no block here) becomes invalid. The routing's codes
        // stay, so it can still say another pattern with no source.
        const auto keepIfAnotherBlockOfThePreset = [&blockIds, &block] (std::uint64_t& id)
        {
            if (blockIds.count (id) == 0 || id == block.blockId)
                id = kInvalidBlockId;
        };
        keepIfAnotherBlockOfThePreset (block.routingBeforeMadrigal->sourceBlockId);
        for (auto& bank : block.routingBeforeMadrigal->banks)
            keepIfAnotherBlockOfThePreset (bank.sourceBlockId);
    }
}

// A block never takes its own notes as input: a stored source naming the block itself reads as another pattern with
// no source, as one naming no block does.
void forgetSourcesNamingTheirOwnBlock (std::vector<PatternState>& blocks)
{
    // Sources here are positions in the block list, not ids, so the comparison is with the loop
    // index. It must run while the blocks stand in the order they were read.
    for (int index = 0; index < (int) blocks.size(); ++index)
    {
        auto& block = blocks[(std::size_t) index];
        // The block keeps its source number in two places and both are cleared. The In code is set
        // to another pattern whatever it was, so the block does not fall back to listening on a
        // channel.
        if (block.internalMidiSourceBlock == index)
        {
            block.internalMidiSourceBlock = -1;
            block.stepFx.internalMidiSourceBlock = -1;
            block.stepFx.midiInChannel = MidiCodes::otherPattern;
        }
        // Only the source is cleared here: loadBankMidiInputOverride keeps a source only beside
        // the code for another pattern, so the bank's code already fits.
        for (auto& bank : block.stepFx.banks)
            if (bank.internalMidiSourceBlock == index)
                bank.internalMidiSourceBlock = -1;
    }
}

// Reads into a state that is expected to be new, since blocks are added to the list and missing
// elements leave what the state already holds. Block ids are made unique before the madrigals are
// read and compared with them.
void readPreset (const juce::ValueTree& preset, DeviceState& state)
{
    readInto (preset, ID::name, state.name);
    readInto (preset, ID::uuid, state.uuid);
    readInto (preset, ID::tempo, state.tempo);
    readInto (preset, ID::focusedBlock, state.focusedBlock);

    // A block's place in the list is its place among the Block children; its stored index serves
    // only to make an id when it has none.
    for (const auto& child : preset)
        if (child.hasType (ID::Block))
            state.blocks.push_back (loadBlock (child, (int) state.blocks.size()));
    giveRepeatedBlockIdsFreshIds (state.blocks);
    forgetSourcesNamingTheirOwnBlock (state.blocks);

    if (const auto zones = preset.getChildWithName (ID::MultiPatternMap); zones.isValid())
        loadZoneMap (zones, state.multiPatternBehaviours);

    if (const auto pools = preset.getChildWithName (ID::MidiPools); pools.isValid())
        loadMidiPools (pools, state.midiPools);

    if (const auto madrigals = preset.getChildWithName (ID::Madrigals); madrigals.isValid())
        loadMadrigals (madrigals, state.madrigals);
    keepRoutingBeforeMadrigalOnlyOfMembers (state);

    // Rows are reset before reading because the file leaves default rows out: a missing row means
    // default, not unchanged. With no matrix element at all, the rows of the state passed in stay
    // as they are.
    if (const auto matrix = preset.getChildWithName (ID::GlobalModMatrix); matrix.isValid())
    {
        for (auto& row : state.globalMatrixRows)
            row = ModMatrixRow{};
        for (const auto& rowTree : matrix)
        {
            if (!rowTree.hasType (ID::MatrixRow))
                continue;
            const int index = readInt (rowTree, ID::index, 0);
            // Rows with an index outside the table are ignored, and a missing index reads as row
            // 0. Of two rows with one index the later wins, as loadGlobalRow starts over from
            // defaults.
            if (index >= 0 && index < DeviceState::kGlobalMatrixRowCount)
                loadGlobalRow (rowTree, state.globalMatrixRows[(std::size_t) index]);
        }
    }
}
} // namespace

// The zone map and the madrigals are left out when empty, while the pools and the matrix element
// are written in any case; an empty matrix element therefore reads back as default rows.
template <typename Tree>
Tree TreeSavers::savePreset (const DeviceState& state)
{
    Tree preset (ID::PresetRoot);
    writeInt (preset, ID::version, PresetSerializer::kCurrentVersion);
    writeString (preset, ID::name, state.name);
    writeString (preset, ID::uuid, state.uuid);
    writeDouble (preset, ID::tempo, state.tempo);
    writeInt (preset, ID::focusedBlock, state.focusedBlock);

    for (std::size_t i = 0; i < state.blocks.size(); ++i)
        saveBlock (state.blocks[i], (int) i, preset);

    if (!state.multiPatternBehaviours.empty())
        preset.appendChild (saveZoneMap<Tree> (state.multiPatternBehaviours), nullptr);

    preset.appendChild (saveMidiPools<Tree> (state.midiPools), nullptr);

    if (!state.madrigals.empty())
        preset.appendChild (saveMadrigals<Tree> (state.madrigals), nullptr);

    Tree matrix (ID::GlobalModMatrix);
    for (int i = 0; i < DeviceState::kGlobalMatrixRowCount; ++i)
        if (const auto& row = state.globalMatrixRows[(std::size_t) i]; !isDefaultGlobalRow (row))
            matrix.appendChild (saveGlobalRow<Tree> (row, i), nullptr);
    preset.appendChild (matrix, nullptr);
    return preset;
}

// The template body is in this source file, so other files can link only to the two node types
// instantiated here; a further tree type needs its own line.
template juce::ValueTree TreeSavers::savePreset (const DeviceState&);
template FlatTree::Node TreeSavers::savePreset (const DeviceState&);

juce::ValueTree PresetSerializer::savePreset (const DeviceState& state)
{
    return TreeSavers::savePreset<juce::ValueTree> (state);
}

namespace
{
// A tree that no one else holds is read (and migrated) where it stands; any other is copied first, so the caller's
// tree never changes.
juce::ValueTree treeOfOurOwn (juce::ValueTree&& tree)
{
    // Binding to the rvalue adds no holder, so a count of 1 means the caller's handle is the sole
    // one. A tree still inside a parent is held by that parent as well and gets copied, which
    // keeps the migration from changing the parent's content.
    return tree.getReferenceCount() == 1 ? std::move (tree) : tree.createCopy();
}

// Expects a tree nobody else relies on, as the migration changes it in place and it is taken apart
// after reading; the callers see to that with createCopy or treeOfOurOwn. On false the caller's
// state is unchanged.
bool loadPresetTree (juce::ValueTree preset, DeviceState& state, bool acceptWithoutBlocks)
{
    StateMigration::migratePresetInPlace (preset, PresetSerializer::kCurrentVersion);
    // Checked after the migration, so the root type that counts is the one the migrated tree has.
    if (!preset.hasType (ID::PresetRoot))
        return false;

    // Read into a fresh state that replaces the caller's only when the preset is accepted.
    auto scratch = std::make_unique<DeviceState>();
    readPreset (preset, *scratch);
    // From here on the values live in the scratch state, and preset has been moved from and must
    // not be used again.
    TreeAssembly::dismantle (std::move (preset));
    if (scratch->blocks.empty() && !acceptWithoutBlocks)
        return false;

    state = std::move (*scratch);
    return true;
}
} // namespace

// A caller's const tree is copied in full, because handles share their data and the migration
// would otherwise show through it.
bool PresetSerializer::loadPreset (const juce::ValueTree& tree, DeviceState& state)
{
    return loadPresetTree (tree.createCopy(), state, false);
}

bool PresetSerializer::loadPreset (juce::ValueTree&& tree, DeviceState& state)
{
    // Saves that copy when the moved tree has no other holder, which matters for large presets.
    return loadPresetTree (treeOfOurOwn (std::move (tree)), state, false);
}

// Same as loadPreset, except that a preset holding no block is accepted and replaces the state,
// where loadPreset returns false.
bool PresetSerializer::loadPresetOrMidiThroughState (const juce::ValueTree& tree, DeviceState& state)
{
    return loadPresetTree (tree.createCopy(), state, true);
}

bool PresetSerializer::loadPresetOrMidiThroughState (juce::ValueTree&& tree, DeviceState& state)
{
    return loadPresetTree (treeOfOurOwn (std::move (tree)), state, true);
}

std::array<ModMatrixRow, DeviceState::kGlobalMatrixRowCount> PresetSerializer::makeDefaultGlobalModMatrixRows()
{
    return {};
}

void PresetSerializer::presetToMemoryBlock (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    TreeStreams::toBinary (tree, destination);
}

void PresetSerializer::presetToCompressedMemoryBlock (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    CompressedTreeStream::write (tree, destination);
}

// Takes compressed data as well as plain: loadCompressedBlock passes it what saveCompressedBlock
// wrote.
juce::ValueTree PresetSerializer::presetFromMemoryBlock (const void* data, int size)
{
    return TreeStreams::fromBinary (data, size);
}

juce::String PresetSerializer::presetToXml (const juce::ValueTree& tree)
{
    return TreeStreams::toXmlText (tree);
}

juce::ValueTree PresetSerializer::presetFromXml (const juce::String& text)
{
    return XmlTreeReader::read (text);
}

bool PresetSerializer::savePresetToFile (const DeviceState& state, const juce::File& file)
{
    // The text goes to the file as it is made; its every line end is already CR LF, and it holds no other line break.
    FlatTree preset;
    {
        // Nodes made while the scope is alive are stored in preset, so the root returned by
        // savePreset can be dropped. The scope ends before the writer reads the finished tree.
        const FlatTree::Scope scope (preset);
        TreeSavers::savePreset<FlatTree::Node> (state);
    }
    // The lambda holds preset by reference, so it has to run before this function returns. The
    // result is that of the file writer, which in turn hears from the lambda whether the text was
    // written.
    return AtomicFileWriter::writeStream (file, [&preset] (juce::OutputStream& stream)
                                          { return XmlTreeWriter::write (preset, stream); });
}

// The same tree as savePresetToFile builds, sent to the compressed stream instead of XML text.
void PresetSerializer::saveCompressedState (const DeviceState& state, juce::MemoryBlock& destination)
{
    FlatTree preset;
    {
        const FlatTree::Scope scope (preset);
        TreeSavers::savePreset<FlatTree::Node> (state);
    }
    CompressedTreeStream::write (preset, destination);
}

// Wraps the block in a preset root with the version, as savePreset does, so loadCompressedBlock
// can use the same migration and block reader. Nothing of the surrounding preset goes along: no
// tempo, zones, pools, madrigals or matrix.
void PresetSerializer::saveCompressedBlock (const PatternState& block, juce::MemoryBlock& destination)
{
    FlatTree preset;
    {
        const FlatTree::Scope scope (preset);
        FlatTree::Node root (ID::PresetRoot);
        writeInt (root, ID::version, kCurrentVersion);
        saveBlock (block, 0, root);
    }
    CompressedTreeStream::write (preset, destination);
}

// Gives back the first block of the stored preset and leaves the caller's block alone on false.
// The repairs readPreset makes across blocks do not run, so a usable id stays as stored even if
// the caller already has a block with it, and sources still refer to the preset the block came
// from.
bool PresetSerializer::loadCompressedBlock (const void* data, int size, PatternState& block)
{
    auto preset = presetFromMemoryBlock (data, size);
    // Migrated without a copy, since the tree was just made from the bytes and has no other user.
    StateMigration::migratePresetInPlace (preset, kCurrentVersion);
    const auto stored = preset.hasType (ID::PresetRoot) ? preset.getChildWithName (ID::Block) : juce::ValueTree();
    if (!stored.isValid())
        return false;
    block = loadBlock (stored, 0);
    return true;
}

bool PresetSerializer::loadPresetFromFile (const juce::File& file, DeviceState& state)
{
    juce::ValueTree tree;
    // A failed read ends the expression before the state is touched. The tree is moved in to avoid
    // copying it, and a file without blocks is accepted, so a state saved with none loads again.
    return XmlTreeReader::readFile (file, tree) && loadPresetOrMidiThroughState (std::move (tree), state);
}
