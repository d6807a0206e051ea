#include "processor/PluginProcessor.h"

#include "processor/MidiPoolRules.h"

#include <algorithm>
#include <vector>

// The routing state the processor keeps by block index follows a change of the block list: the MIDI pools' source
// records, the madrigals' held targets, the coordinator's note records and the notes still queued for the message
// thread. What a block that left the list was holding gets its note-offs, since the block can no longer send them.
// Message thread.

namespace
{
constexpr int kPatternSourceCount = MidiPoolRules::kPatternSourceCount;

// What a pool remembered of a source that left the list.
struct LeftSource
{
    std::array<int, MidiPoolRuntime::kNoteCount> deliveredIds{};
    std::set<int> ids;
    bool held = false;
};

} // namespace

void VelmoAudioProcessor::remapRoutingStateForBlockOrder (const std::vector<int>& newIndexOfOldBlock)
{
    const ScopedModelEdit edit (*this);

    const auto newIndexOf = [this, &newIndexOfOldBlock] (int oldIndex)
    {
        if (oldIndex < 0 || oldIndex >= (int) newIndexOfOldBlock.size())
            return -1;
        const int moved = newIndexOfOldBlock[(size_t) oldIndex];
        return moved >= 0 && moved < (int) blocks.size() ? moved : -1;
    };
    // A pool source must stay among the first 64 blocks.
    const auto newPoolSourceOf = [&newIndexOf] (int oldSource)
    {
        const int moved = newIndexOf (oldSource);
        return moved < kPatternSourceCount ? moved : -1;
    };

    // The queues first: ending what left the list may queue notes that already name the new indices. The message
    // thread is the queues' only reader, and under the lock no one writes them.
    std::vector<PendingInternalPatternMidiEvent> ordered;
    handOver.orderedInternalFifo.consumeEach ([&] (const PendingInternalPatternMidiEvent& event)
                                              { ordered.push_back (event); });
    for (auto event : ordered)
    {
        event.destinationBlock = newIndexOf (event.destinationBlock);
        event.sourceBlock = newIndexOf (event.sourceBlock);
        if (event.destinationBlock >= 0 && event.sourceBlock >= 0)
            handOver.orderedInternalFifo.push (event);
    }

    std::vector<PendingMidiPoolSourceEvent> poolSources;
    handOver.midiPoolSourceFifo.consumeEach ([&] (const PendingMidiPoolSourceEvent& event)
                                             { poolSources.push_back (event); });
    for (auto event : poolSources)
    {
        if (event.sourceIndex < kPatternSourceCount)
            event.sourceIndex = newPoolSourceOf (event.sourceIndex);
        if (event.sourceIndex >= 0)
            handOver.midiPoolSourceFifo.push (event);
    }

    std::vector<PendingMatrixPolyNote> polyNotes;
    handOver.matrixPolyFifo.consumeEach ([&] (const PendingMatrixPolyNote& note) { polyNotes.push_back (note); });
    for (auto note : polyNotes)
    {
        note.blockIndex = newIndexOf (note.blockIndex);
        if (note.blockIndex >= 0)
            handOver.matrixPolyFifo.push (note);
    }

    if (coordinator != nullptr)
    {
        std::vector<int> coordinatorIndexOf (newIndexOfOldBlock.size());
        for (int old = 0; old < (int) newIndexOfOldBlock.size(); ++old)
            coordinatorIndexOf[(size_t) old] = newIndexOf (old);
        coordinator->remapBlockIndices (coordinatorIndexOf);
    }
    for (int pool = 0; pool < kMidiPoolCount; ++pool)
        remapMidiPoolRuntime (pool, newPoolSourceOf);
    remapMadrigalHeldTargets (newIndexOf);

    std::uint32_t stillQueued = 0;
    if (handOver.orderedInternalFifo.size() > 0)
        stillQueued |= AsyncWorkSignal::orderedInternalNotes;
    if (handOver.midiPoolSourceFifo.size() > 0)
        stillQueued |= AsyncWorkSignal::midiPoolSources;
    if (handOver.matrixPolyFifo.size() > 0)
        stillQueued |= AsyncWorkSignal::matrixPolyNotes;
    if (stillQueued != 0)
        requestAsyncWork (stillQueued);

    // A Global Matrix route follows its blocks by id, or it would fire from whichever block now holds the old index.
    followBlockListWithGlobalMatrixRoutes();
}

void VelmoAudioProcessor::remapMidiPoolRuntime (int pool, const std::function<int (int)>& newSourceOf)
{
    auto& runtime = midiPoolRuntimes[(size_t) pool];
    const auto remapSource = [&newSourceOf] (int source)
    { return source >= 0 && source < kPatternSourceCount ? newSourceOf (source) : source; };
    const auto remapCursors = [&runtime, &remapSource] (const MidiPoolRuntime& old)
    {
        runtime.selectedSource = remapSource (old.selectedSource);
        runtime.lastOutputSource = remapSource (old.lastOutputSource);
        runtime.roundRobinCursor = remapSource (old.roundRobinCursor);
    };

    // A pool that holds nothing of its pattern sources (as most do, most of the time) only follows them with its
    // cursors: copying its tables, tens of kilobytes, would keep the audio thread waiting for nothing.
    if (!runtime.holdsAnythingOfSources (kPatternSourceCount))
    {
        remapCursors (runtime);
        return;
    }

    const auto old = runtime;

    std::vector<LeftSource> left;
    bool lastOutputLeft = false;
    for (int source = 0; source < kPatternSourceCount; ++source)
    {
        const auto s = (size_t) source;
        runtime.heldSources[s] = false;
        runtime.heldNoteCounts[s] = 0;
        runtime.eventSources[s] = false;
        runtime.deliveredSourceIds[s].fill (-1);
        runtime.deliveredSourceIdSets[s].clear();
    }

    for (int source = 0; source < kPatternSourceCount; ++source)
    {
        const auto s = (size_t) source;
        const int moved = newSourceOf (source);
        if (moved >= 0)
        {
            const auto t = (size_t) moved;
            runtime.heldSources[t] = old.heldSources[s];
            runtime.heldNoteCounts[t] = old.heldNoteCounts[s];
            runtime.eventSources[t] = old.eventSources[s];
            runtime.deliveredSourceIds[t] = old.deliveredSourceIds[s];
            runtime.deliveredSourceIdSets[t] = old.deliveredSourceIdSets[s];
            continue;
        }

        const bool delivered = std::any_of (old.deliveredSourceIds[s].begin(), old.deliveredSourceIds[s].end(),
                                            [] (int id) { return id >= 0; });
        if (!old.heldSources[s] && !delivered && old.deliveredSourceIdSets[s].empty())
            continue;
        left.push_back ({old.deliveredSourceIds[s], old.deliveredSourceIdSets[s], old.heldSources[s]});
        lastOutputLeft = lastOutputLeft || old.lastOutputSource == source;
    }

    remapCursors (old);

    if (left.empty())
        return;

    // A source that left can send no note-off of its own: its notes end now, and the patterns its notes started
    // stop when the pool releases.
    bool heldSourceLeft = false;
    for (const auto& source : left)
    {
        for (int note = 0; note < MidiPoolRuntime::kNoteCount; ++note)
            if (const int id = source.deliveredIds[(size_t) note]; id >= 0)
                deliverMidiPoolNoteToPatterns (pool, -1, id, false, note, 0);
        runtime.retiredSourceIds.insert (source.ids.begin(), source.ids.end());
        heldSourceLeft = heldSourceLeft || source.held;
    }

    // Judged as when a source stops: the pool releases when none of its sources is held any more, when the source
    // that owned an exclusive output left, or when a held source's leaving closed the held rule.
    const auto& state = midiPools[(size_t) pool];
    const auto sources = midiPoolConfiguredSources (state);
    const bool heldEvaluation = MidiPoolRules::evaluatesHeld (state);
    const bool ruleClosed = heldSourceLeft && heldEvaluation && !MidiPoolRules::heldRuleOpen (state, runtime, sources);
    const bool exclusiveSourceLeft = lastOutputLeft && MidiPoolRules::hasExclusiveOutput (state);
    if (!MidiPoolRules::anySourceHeld (runtime, sources) || exclusiveSourceLeft || ruleClosed)
        releaseMidiPoolRuntimeVoices (pool);
}

void VelmoAudioProcessor::remapMadrigalHeldTargets (const std::function<int (int)>& newIndexOf)
{
    // Entries whose source block left: their note-offs can never come, so the members get them now (a void member
    // still sounds the note), after the store is consistent again. The source is named -1: its index may already
    // belong to another block.
    std::vector<MadrigalHeldTargets::Entry> orphaned;
    madrigalHeldTargets.editEach (
        [&] (MadrigalHeldTargets::Entry& entry)
        {
            MadrigalTargetList targets;
            for (const int target : entry.targets)
                if (const int moved = newIndexOf (target); moved >= 0)
                    targets.add (moved);
            entry.targets = targets;

            const bool fromBlock = !entry.delivery.externalInput && entry.key.sourceKey >= 0;
            if (!fromBlock)
                return true;
            const int source = newIndexOf (entry.key.sourceKey);
            if (source >= 0)
            {
                entry.key.sourceKey = source;
                return true;
            }
            orphaned.push_back (entry);
            orphaned.back().key.sourceKey = -1;
            return false;
        });

    std::sort (orphaned.begin(), orphaned.end(), [] (const auto& a, const auto& b) { return a.order < b.order; });
    for (const auto& entry : orphaned)
        for (const int target : entry.targets)
            sendMadrigalNote (target, entry.key, entry.delivery, false, entry.key.note, 0);
}
