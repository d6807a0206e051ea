/*
 * Turns keys played from outside into starts and ends of blocks. A note-on collects the accepting
 * blocks, lets the zone choose among them, resets the Trig Cycle descendants of the chosen ones
 * and starts each block according to its kind: void, polyphonic or monophonic. The starts leave
 * records (heldVoidNoteBlocks, the bank tables, externalHoldsByBlockId), through which the
 * note-off can end what was started even after the settings have changed. Direct notes for a
 * single block go past the zones, and void blocks count those separately.
 */
#include "model/MidiCodes.h"
#include "model/ZoneKey.h"
#include "playback/PlaybackCoordinator.h"

#include <algorithm>

// Routing of external notes to blocks: the blocks whose range holds the note, in lane order, whose MIDI In takes
// the note's channel, thinned out by the behaviour of the zone the note falls in.

namespace
{
constexpr int kInputOff = -1;
constexpr int kInputAll = 0;

int clampNote (int note)
{
    return std::clamp (note, 0, 127);
}

int clampVelocity (int velocity)
{
    // Lifts a velocity of 0 to 1, so a note-on stays one; note-offs have calls of their own.
    return std::clamp (velocity, 1, 127);
}

int channelRowOf (int channel)
{
    // Row 0 collects the channels of 0 or less, and anything above 16 shares row 16.
    return std::clamp (channel, 0, 16);
}

int heldVoidNoteKey (int note, int channel)
{
    // Packs both into one number: note 60 on channel 3 gives 60 + 128 * 3 = 444, and 444 % 128 and
    // 444 / 128 give them back. This needs the note to be clamped to 0 to 127 beforehand.
    return note + 128 * channelRowOf (channel);
}

bool isNeverExternal (int code)
{
    // Blocks and banks with these codes get their notes elsewhere or not at all, so not even a
    // note without a channel may reach them from the keys.
    return code == kInputOff || code == MidiCodes::globalMatrixRoute || code == MidiCodes::otherPattern;
}

bool rangeHolds (const BlockEngine& block, int note)
{
    // Both ends belong to the range, and a minimum above the maximum holds no note.
    return block.state.noteMin <= note && note <= block.state.noteMax;
}
} // namespace

//======================================================================================================================
// Which blocks a note reaches

bool PlaybackCoordinator::blockAcceptsMidiInputChannel (const BlockEngine& block, int channel) const
{
    // A void pattern is judged by the input code in its own step effects, not by its banks.
    if (block.isVoidPattern())
    {
        const int code = block.state.stepFx.midiInChannel;
        if (code == kInputAll)
            return true;
        if (isNeverExternal (code))
            return false;
        // A channel below 1 means the channel is not known and fits any code left here; one above
        // 16 is judged as 16.
        return channel < 1 || code == std::min (channel, 16);
    }

    if (block.isPolyphonic())
    {
        // One accepting bank is enough to make the block a candidate. The allocation decides later
        // which bank plays, and asks the same question of each bank.
        for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
            if (bankAcceptsExternalMidiInput (block, bank, channel))
                return true;
        return false;
    }

    // A monophonic block listens through its live bank, so changing the live bank can change which
    // channels it takes.
    return bankAcceptsExternalMidiInput (block, block.liveBankIndex(), channel);
}

bool PlaybackCoordinator::bankAcceptsExternalMidiInput (const BlockEngine& block, int bank, int channel) const
{
    bank = std::clamp (bank, 0, BlockEngine::kBankCount - 1);
    if (!block.isBankActive (bank))
        return false;

    const int code = block.effectiveMidiInput (bank).code;
    if (code == kInputAll)
        return true;
    if (isNeverExternal (code))
        return false;
    // A bank set to channel 5 takes channel 5 and channel 0 or less, but not channel 6.
    return code == channel || channel <= 0;
}

std::vector<int> PlaybackCoordinator::blockIndicesForNoteByLane (int note) const
{
    std::vector<std::pair<int, int>> laneAndIndex;
    for (int block = 0; block < (int) blocks.size(); ++block)
    {
        const auto* blockEngine = blockAt (block);
        if (blockEngine == nullptr || !blockEngine->state.active || !rangeHolds (*blockEngine, note))
            continue;
        if (excludedFromXY (block))
            continue;
        laneAndIndex.emplace_back (blockEngine->state.laneIndex, block);
    }

    // Stability matters because blocks may share a lane: blocks 0, 1 and 2 in lanes 2, 1 and 2
    // come out as 1, 0, 2. The layer choice and the round robin count positions in this order.
    std::stable_sort (laneAndIndex.begin(), laneAndIndex.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<int> indices;
    indices.reserve (laneAndIndex.size());
    for (const auto& [lane, block] : laneAndIndex)
        indices.push_back (block);
    return indices;
}

// The note's channel plays no part in the key, so a zone can contain more blocks than accept a
// given note.
std::string PlaybackCoordinator::combinationKeyForNote (int note) const
{
    // Inactive blocks count too, so that switching a block off keeps its zone's behaviour.
    std::vector<std::uint64_t> ids;
    for (int block = 0; block < (int) blocks.size(); ++block)
    {
        const auto* blockEngine = blockAt (block);
        if (blockEngine == nullptr || !rangeHolds (*blockEngine, note))
            continue;
        if (excludedFromXY (block))
            continue;
        // Ids go in rather than list indices, which shift when the list of blocks changes.
        ids.push_back (blockEngine->state.blockId);
    }
    return makeZoneKey (ids);
}

int PlaybackCoordinator::behaviourForNote (int note) const
{
    return behaviourForZone (combinationKeyForNote (note));
}

int PlaybackCoordinator::behaviourForZone (const std::string& zoneKey) const
{
    // Combine stands for everything else the map may hold: no entry, 1, the madrigal mark 1000.
    const auto stored = multiPatternBehaviours.find (zoneKey);
    if (stored == multiPatternBehaviours.end())
        return kZoneCombine;
    // Some values from 2 to 6 have no case in handleExternalNoteOn; its default then plays all
    // candidates, just as for Combine.
    return stored->second >= 2 && stored->second <= 6 ? stored->second : kZoneCombine;
}

//======================================================================================================================
// External notes

void PlaybackCoordinator::handleExternalNoteOn (int note, int velocity, int channel)
{
    // With no candidate nothing is started, yet onMidiInputNote still reports the key at the end.
    note = clampNote (note);
    velocity = clampVelocity (velocity);

    std::vector<int> candidates;
    // The block can be dereferenced without a null test because blockIndicesForNoteByLane leaves
    // out empty entries.
    for (const int block : blockIndicesForNoteByLane (note))
        if (blockAcceptsMidiInputChannel (*blocks[(size_t) block], channel))
            candidates.push_back (block);

    std::vector<int> chosen;
    if (!candidates.empty())
    {
        const int count = (int) candidates.size();
        const auto zoneKey = combinationKeyForNote (note);
        switch (behaviourForZone (zoneKey))
        {
        case kZoneIgnore:
        {
            // Without a resolver the first candidate in lane order plays. An answer outside the
            // list is pulled in: 5 with three candidates takes the last one.
            const int layer = layerChoiceResolver ? layerChoiceResolver (note, count) : 0;
            chosen.push_back (candidates[(size_t) std::clamp (layer, 0, count - 1)]);
            break;
        }
        case kZoneRoundRobin:
        {
            // The counter belongs to the zone, so a change in how many blocks accept takes it modulo the new count.
            auto& counter = roundRobinCounters[zoneKey];
            // The second modulo covers a negative counter. With three candidates, a counter of 4
            // gives position 1 and leaves 2 for the next note, while -1 gives position 2.
            const int position = ((counter % count) + count) % count;
            chosen.push_back (candidates[(size_t) position]);
            counter = (position + 1) % count;
            if (onBlockFlash)
                onBlockFlash (chosen.front());
            break;
        }
        case kZoneRandom:
            chosen.push_back (candidates[(size_t) random->nextInt (count)]);
            if (onBlockFlash)
                onBlockFlash (chosen.front());
            break;
        default:
            chosen = candidates;
            break;
        }
    }

    // Done for the whole choice before the first start, so that a reset cannot undo a start made
    // by this same note.
    resetTrigCycleDescendantsForExternalStart (chosen);

    for (const int block : chosen)
        startChosenBlock (block, note, velocity, channel);

    if (onMidiInputNote)
        onMidiInputNote (true, note, channel);
}

void PlaybackCoordinator::startChosenBlock (int block, int note, int velocity, int channel)
{
    // Looked up again for each block, since callbacks of the previous start may have changed the
    // list.
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return;

    if (blockEngine->isVoidPattern())
    {
        if (onVoidPatternNote)
            onVoidPatternNote (block, true, note, velocity);
        // A repeated note-on without a note-off adds the block again, and the note-off then
        // reports an end for each entry.
        heldVoidNoteBlocks[heldVoidNoteKey (note, channel)].push_back (block);
        if (onPolyphonicAuxiliaryNote)
            onPolyphonicAuxiliaryNote (block, note);
    }
    else if (blockEngine->isPolyphonic())
    {
        firePolyphonicBlock (block, note, velocity, channel);
    }
    else
    {
        // Stored before the start, because its callbacks may leave blockEngine out of date. There
        // is one entry per block id: if 60 and then 64 are pressed, 64 replaces 60.
        if (blockEngine->engine != nullptr)
            externalHoldsByBlockId[blockEngine->state.blockId] = {note, channelRowOf (channel)};
        startMonophonicBlock (block, note, velocity);
        // Comes after the start, since the engine's note-on forgets the host key and sets the held
        // note that must match.
        noteHostKeyOnMainEngine (block, note, channel);
    }
}

void PlaybackCoordinator::noteHostKeyOnMainEngine (int block, int note, int channel)
{
    // Looked up again: the start's compiles let go of the lock.
    if (auto* started = blockAt (block); started != nullptr && started->engine != nullptr)
        started->engine->noteHostKey (note, channel);
}

// Starts this one block without asking the zone again. Returns false, with nothing reset or
// started, if the block would no longer accept the note.
bool PlaybackCoordinator::startBlockForExternalNote (int block, int note, int velocity, int channel)
{
    // Only while the block still takes the note from the keys: its routing may have changed since the zones chose it.
    const auto* blockEngine = blockAt (block);
    note = clampNote (note);
    if (blockEngine == nullptr || !blockEngine->state.active || !rangeHolds (*blockEngine, note) ||
        excludedFromXY (block) || !blockAcceptsMidiInputChannel (*blockEngine, channel))
        return false;
    resetTrigCycleDescendantsForExternalStart ({block});
    startChosenBlock (block, note, clampVelocity (velocity), channel);
    return true;
}

// Gathers the held keys from the same records the note-offs use. The channel in each result is a
// row from 0 to 16, where 0 stands for no known channel.
std::vector<PlaybackCoordinator::ExternalNote> PlaybackCoordinator::externalNotesHeldBy (int block) const
{
    std::vector<ExternalNote> held;
    const auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return held;

    // Undoes the packing of heldVoidNoteKey. A block listed twice under a key still gives one held
    // note.
    for (const auto& [key, startedBlocks] : heldVoidNoteBlocks)
        if (std::find (startedBlocks.begin(), startedBlocks.end(), block) != startedBlocks.end())
            held.push_back ({key % 128, key / 128});

    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        const int bankNote = blockEngine->bankNote[(size_t) bank];
        const int bankChannel = blockEngine->bankChannel[(size_t) bank];
        // A channel of -1 leaves out banks taken by route or internal notes. The table has to name
        // the same bank as well, or a note-off for this key would not find it.
        if (bankNote >= 0 && bankChannel >= 0 &&
            blockEngine->channelNoteBank[(size_t) std::min (bankChannel, 16)][(size_t) bankNote] == bank)
            held.push_back ({bankNote, bankChannel});
    }

    // A monophonic engine plays the newest of its notes: the one the keys last gave it, while it still holds it.
    if (const auto hold = externalHoldsByBlockId.find (blockEngine->state.blockId);
        hold != externalHoldsByBlockId.end() && blockEngine->engine != nullptr &&
        blockEngine->engine->getHeldNote() == hold->second.note)
        held.push_back ({hold->second.note, hold->second.channelRow});
    return held;
}

void PlaybackCoordinator::startMonophonicBlock (int block, int note, int velocity)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return;

    // The engine's note callbacks recompile the pattern, reading the new root from the runtime state.
    blockEngine->state.runtimeState.midiTransposeRoot = note;
    blockEngine->state.runtimeState.lastPlayedMidiNote = note;
    // blockEngine is not used after this call, because the engine's callbacks may change the list;
    // the callback below gets just the index.
    if (blockEngine->engine != nullptr)
        blockEngine->engine->handleMidiNoteOn (note, velocity);
    if (onPolyphonicAuxiliaryNote)
        onPolyphonicAuxiliaryNote (block, note);
}

// Ends the note in three stages: void blocks from their own record, then the banks and engines of
// the other blocks, and last the monophonic holds that the second stage did not reach.
void PlaybackCoordinator::handleExternalNoteOff (int note, int channel)
{
    note = clampNote (note);

    const auto held = heldVoidNoteBlocks.find (heldVoidNoteKey (note, channel));
    if (held != heldVoidNoteBlocks.end())
    {
        // A copy, because the callbacks run while it is walked and the map entry is erased before
        // its second use.
        const auto startedBlocks = held->second;
        for (const int block : startedBlocks)
            if (validBlockIndex (block) && onVoidPatternNote)
                onVoidPatternNote (block, false, note, 0);

        // Erased by key, as the callbacks may have outdated the iterator, and before the search
        // below, where this note would otherwise still count as holding its blocks.
        heldVoidNoteBlocks.erase (heldVoidNoteKey (note, channel));

        // A void block whose last external note has ended stops what it was feeding.
        for (const int block : startedBlocks)
        {
            const bool stillHeld = std::any_of (
                heldVoidNoteBlocks.begin(), heldVoidNoteBlocks.end(),
                [block] (const auto& entry)
                { return std::find (entry.second.begin(), entry.second.end(), block) != entry.second.end(); });
            // If 60 and 64 both hold the block, releasing 60 changes nothing here and releasing 64
            // ends its destinations.
            if (!stillHeld)
                releaseInternalDestinationsForSource (block, -1);
        }
    }

    for (int block = 0; block < (int) blocks.size(); ++block)
    {
        auto* blockEngine = blockAt (block);
        if (blockEngine == nullptr || blockEngine->isVoidPattern())
            continue;
        if (excludedFromXY (block))
            continue;

        // The bank table, not the block's range or mode now, says whether a bank holds the note: a block moved away
        // from it or switched to Monophonic while it was held still ends it, instead of playing on forever.
        const bool inRange = rangeHolds (*blockEngine, note);
        // Range and mode are read before the release, after which blockEngine may be out of date.
        const bool wasPolyphonic = blockEngine->isPolyphonic();
        const bool bankReleased = releaseExternalPolyphonicNote (block, note, channel);
        if ((bankReleased || (inRange && wasPolyphonic)) && onActiveBankMaskChanged)
            onActiveBankMaskChanged (block);

        // The release may have stopped engines whose callbacks changed the list.
        blockEngine = blockAt (block);
        // Tests the settings as they are now; a monophonic block that no longer passes is left to
        // releaseExternalHolds.
        if (blockEngine != nullptr && inRange && !wasPolyphonic &&
            blockAcceptsMidiInputChannel (*blockEngine, channel) && blockEngine->engine != nullptr)
            blockEngine->engine->handleMidiNoteOff (note);
    }

    // Harmless for an engine that has already had this note-off: its held note is -1 by then, so a
    // second one is ignored.
    releaseExternalHolds (note, channelRowOf (channel));

    if (onMidiInputNote)
        onMidiInputNote (false, note, channel);
}

void PlaybackCoordinator::releaseExternalHolds (int note, int channelRow)
{
    // A block whose input, live bank or range changed while the note was held would otherwise loop forever.
    for (auto hold = externalHoldsByBlockId.begin(); hold != externalHoldsByBlockId.end();)
    {
        // Note and row must both match, so releasing 60 on channel 2 leaves a hold of 60 on
        // channel 1 alone.
        if (hold->second.note != note || hold->second.channelRow != channelRow)
        {
            ++hold;
            continue;
        }

        // The hold is kept by id, so it still finds its block after the indices have moved. If
        // there is no such block, just the record goes.
        auto* blockEngine = blockAt (findBlockIndex (hold->first));
        if (blockEngine != nullptr && !blockEngine->isVoidPattern() && blockEngine->engine != nullptr)
            blockEngine->engine->handleMidiNoteOff (note); // ignored unless it still holds the note
        // erase returns the next entry, which is why the loop header does not advance the iterator
        // itself.
        hold = externalHoldsByBlockId.erase (hold);
    }
}

// Plays one block whatever its note range, input channel and zone, so a note-off for it must come
// this way too. No entry is made in the key records for void and monophonic blocks.
void PlaybackCoordinator::handleDirectExternalPatternNote (int block, bool isNoteOn, int note, int velocity,
                                                           int channel)
{
    // A block switched off takes no new notes, but still ends the ones it took while it was on.
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr || (isNoteOn && (!blockEngine->state.active || !takesNoteOns())))
        return;

    note = clampNote (note);
    velocity = clampVelocity (velocity);

    if (blockEngine->isVoidPattern())
    {
        if (isNoteOn)
        {
            // Counts notes per block without telling them apart: after two note-ons the first
            // note-off lowers the count to 1, and the second removes it and ends the destinations.
            ++directVoidHeldCounts[block];
            if (onVoidPatternNote)
                onVoidPatternNote (block, true, note, velocity);
            if (onPolyphonicAuxiliaryNote)
                onPolyphonicAuxiliaryNote (block, note);
            return;
        }

        if (onVoidPatternNote)
            onVoidPatternNote (block, false, note, 0);
        const auto held = directVoidHeldCounts.find (block);
        // A note-off without a counted note-on is still passed to the callback, but leaves the
        // destinations running.
        if (held == directVoidHeldCounts.end())
            return;
        if (held->second > 1)
        {
            --held->second;
            return;
        }
        directVoidHeldCounts.erase (held);
        releaseInternalDestinationsForSource (block, -1);
        return;
    }

    if (blockEngine->isPolyphonic())
    {
        if (isNoteOn)
        {
            // The last argument sets anyInput: the block was addressed directly, so the channel
            // does not limit the choice of bank.
            startPolyphonicBankForExternalNote (block, note, velocity, channel, true);
            return;
        }
        releaseExternalPolyphonicNote (block, note, channel);
        if (onActiveBankMaskChanged)
            onActiveBankMaskChanged (block);
        return;
    }

    if (blockEngine->engine == nullptr)
        return;

    if (isNoteOn)
    {
        startMonophonicBlock (block, note, velocity);
        // The start has set the held note by now, without which the host key would be refused.
        noteHostKeyOnMainEngine (block, note, channel);
    }
    else
    {
        blockEngine->engine->handleMidiNoteOff (note);
    }
}

// Takes no channel, so the new velocity reaches the note wherever it is held, including banks that
// got it by route or from another block.
void PlaybackCoordinator::updateHeldVelocity (int note, int velocity)
{
    note = clampNote (note);
    velocity = clampVelocity (velocity);

    for (auto& block : blocks)
    {
        if (block == nullptr)
            continue;

        if (block->isPolyphonic())
        {
            for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
                if (block->bankNote[(size_t) bank] == note && block->bankEngines[(size_t) bank] != nullptr)
                    block->bankEngines[(size_t) bank]->updateHeldMidiVelocity (note, velocity);
        }
        else if (block->engine != nullptr)
        {
            // No test of the note is needed here, as the engine ignores a velocity for a note it
            // does not hold.
            block->engine->updateHeldMidiVelocity (note, velocity);
        }
    }
}
