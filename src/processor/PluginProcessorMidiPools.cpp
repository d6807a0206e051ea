/*
 * Queued source events are drained as one batch: the struck sources are marked, each pool's
 * selection is settled, and then the events are processed in order. For each pool holding the
 * source, an event updates that pool's runtime, and a note that the rules in MidiPoolRules let
 * through is sent on while its id is recorded there. That record ties the later steps together,
 * since note-offs and releases end what was recorded and not what the incoming event claims. A
 * release can follow from a note-off, a rule that closes, a pattern that stops or a new
 * configuration, so recorded ids must outlive the note-on and be read before a runtime is reset.
 */
#include "processor/PluginProcessor.h"

#include "model/MidiCodes.h"
#include "processor/MidiPoolCycleCheck.h"
#include "processor/MidiPoolRules.h"

#include <algorithm>
#include <set>

// The eight MIDI pools at run time: sources marked in event batches, each source event judged by the pool's input
// rule and output behaviour, passed notes sent to the pool's MIDI output, its madrigals and its listening patterns,
// and everything passed ended when the pool releases. Message thread, processor lock held, unless noted.

namespace
{
// Negative, so that a pool cannot be taken for a block index: pool 3 acts as -2003.
constexpr int kFirstPoolSource = -2000; // pool k acts towards the coordinator as source -2000 - k
constexpr int kPoolCount = MidiPoolState::kPoolCount;

bool isValidPool (int pool)
{
    return pool >= 0 && pool < kPoolCount;
}

// The before and after values matter only for pools judged by their held sources; the callers pass
// false for both otherwise, which leaves the first test alone to decide. With a source still held,
// before true and after false releases, while false and false does not, because a rule that was
// already closed has nothing new to end.
bool shouldReleasePool (bool heldEvaluation, bool before, bool after, bool anyHeld, bool exclusiveSourceReleased)
{
    if (!anyHeld || exclusiveSourceReleased)
        return true;
    return heldEvaluation && before && !after;
}

// Pools passing a note on this thread. Only a loop through the pools (which setMidiPoolState refuses, but a damaged
// preset may hold) brings a note back to a pool still passing one; it is not taken again, so the loop ends.
thread_local std::array<bool, kPoolCount> poolsPassingNote{};

// Marks the pool for the length of one loop pass and clears the mark on every way out, the
// continue statements included. It clears instead of restoring the earlier value, so the caller
// must first check that the pool is not already marked. A copy would clear the mark too early,
// hence no copying.
class ScopedPoolPassing
{
public:
    explicit ScopedPoolPassing (int pool) : flag (poolsPassingNote[(size_t) pool]) { flag = true; }
    ~ScopedPoolPassing() { flag = false; }
    ScopedPoolPassing (const ScopedPoolPassing&) = delete;
    ScopedPoolPassing& operator= (const ScopedPoolPassing&) = delete;

private:
    bool& flag;
};
} // namespace

//======================================================================================================================
// Queries

std::vector<int> VelmoAudioProcessor::midiPoolConfiguredSources (const MidiPoolState& pool) const
{
    // Worked out from the current blocks at each call, so a list kept over a change of the blocks
    // may be out of date.
    return MidiPoolRules::configuredSources (pool, blocks);
}

bool VelmoAudioProcessor::midiPoolContainsSource (const MidiPoolState& pool, int sourceIndex) const
{
    return MidiPoolRules::containsSource (pool, blocks, sourceIndex);
}

int VelmoAudioProcessor::midiPoolSourceOrdinal (const MidiPoolState& pool, int sourceIndex) const
{
    return MidiPoolRules::sourceOrdinal (pool, blocks, sourceIndex);
}

int VelmoAudioProcessor::effectiveMidiPoolToggleSourceIndex (int pool, int sourceCount) const
{
    // An unknown pool answers 0 here, not -1 as in chooseMidiPoolOutputSource.
    if (!isValidPool (pool))
        return 0;
    return MidiPoolRules::effectiveToggleSourceIndex (midiPools[(size_t) pool], midiPoolRuntimes[(size_t) pool],
                                                      sourceCount);
}

[[gnu::hot]] int VelmoAudioProcessor::makePoolPatternVoiceToken (int block, int bank, int lane)
{
    return MidiPoolRules::makePoolPatternVoiceToken (block, bank, lane);
}

bool VelmoAudioProcessor::midiPoolInputRuleOpen (int pool, int sourceIndex, bool isNoteOn) const
{
    if (!isValidPool (pool))
        return false;
    const auto& state = midiPools[(size_t) pool];
    return MidiPoolRules::inputRuleOpen (state, midiPoolRuntimes[(size_t) pool], midiPoolConfiguredSources (state),
                                         sourceIndex, isNoteOn);
}

bool VelmoAudioProcessor::midiPoolHeldRuleOpen (int pool) const
{
    if (!isValidPool (pool))
        return false;
    const auto& state = midiPools[(size_t) pool];
    return MidiPoolRules::heldRuleOpen (state, midiPoolRuntimes[(size_t) pool], midiPoolConfiguredSources (state));
}

// Not const, unlike the queries above: the choice gets the runtime to write to and the random
// generator. A note passes only when the answer equals its own source, so the -1 for an unknown
// pool matches none.
int VelmoAudioProcessor::chooseMidiPoolOutputSource (int pool, int sourceIndex, bool isNoteOn)
{
    if (!isValidPool (pool))
        return -1;
    const auto& state = midiPools[(size_t) pool];
    return MidiPoolRules::chooseOutputSource (state, midiPoolRuntimes[(size_t) pool], midiPoolConfiguredSources (state),
                                              sourceIndex, isNoteOn, *routingRandom);
}

//======================================================================================================================
// Event batches

void VelmoAudioProcessor::beginMidiPoolEventBatch()
{
    for (int pool = 0; pool < kPoolCount; ++pool)
    {
        // Pools judged by held sources keep their marks and selection from batch to batch; a round
        // robin's next turn is stored in that selection and would be lost here.
        if (MidiPoolRules::evaluatesHeld (midiPools[(size_t) pool]))
            continue;
        auto& runtime = midiPoolRuntimes[(size_t) pool];
        runtime.eventSources.fill (false);
        runtime.selectedSource = -1;
    }
}

void VelmoAudioProcessor::markMidiPoolEventBatchSource (int sourceIndex)
{
    if (sourceIndex < 0 || sourceIndex >= MidiPoolRules::kSourceCount)
        return;
    for (int pool = 0; pool < kPoolCount; ++pool)
    {
        const auto& state = midiPools[(size_t) pool];
        // Pools judged by held sources are left out because their marks are set as each event is
        // processed.
        if (!MidiPoolRules::evaluatesHeld (state) && midiPoolContainsSource (state, sourceIndex))
            midiPoolRuntimes[(size_t) pool].eventSources[(size_t) sourceIndex] = true;
    }
}

// Must run after the last mark and before the first event is judged. If sources 3 and 5 are struck
// in one batch, the selection then sees both, whichever came first in the queue.
void VelmoAudioProcessor::finaliseMidiPoolEventBatchSelections()
{
    for (int pool = 0; pool < kPoolCount; ++pool)
    {
        const auto& state = midiPools[(size_t) pool];
        MidiPoolRules::finaliseEventBatchSelection (state, midiPoolRuntimes[(size_t) pool],
                                                    midiPoolConfiguredSources (state), *routingRandom);
    }
}

void VelmoAudioProcessor::flushMidiPoolSourceEvents()
{
    // The whole drain is one batch: every struck source is marked before any event is judged.
    // A pattern's note-on played before the pattern stopped is left out: the stop has already released the pools it
    // reached, which would otherwise play on with nothing left to release them.
    beginMidiPoolEventBatch();
    // Both passes run inside one call on the same ready events, so what is marked is also what is
    // judged.
    handOver.midiPoolSourceFifo.consumeReady (
        [this] (const auto& ready)
        {
            const auto stale = [this] (const PendingMidiPoolSourceEvent& event)
            {
                // Only note-ons can be stale. A note-off still goes through, and finds no recorded
                // id if the stop has already ended its note.
                return event.isNoteOn && playedBeforeItsSourceStopped (event.played, event.sourceIndex,
                                                                       BlockEngine::kPoolSourceStopCount);
            };
            ready.forEach (
                [&] (const PendingMidiPoolSourceEvent& event)
                {
                    if (event.isNoteOn && !stale (event))
                        markMidiPoolEventBatchSource (event.sourceIndex);
                });
            finaliseMidiPoolEventBatchSelections();
            ready.forEach (
                [&] (const PendingMidiPoolSourceEvent& event)
                {
                    if (!stale (event))
                        processMidiPoolSourceEvent (event);
                });
        });
}

//======================================================================================================================
// Source events

void VelmoAudioProcessor::processMidiPoolSourceEvent (const PendingMidiPoolSourceEvent& event)
{
    const int source = event.sourceIndex;
    if (source < 0 || source >= MidiPoolRules::kSourceCount)
        return;
    const auto s = (size_t) source;
    // The clamped note indexes the table of delivered ids. A note-on keeps a velocity of at least
    // 1, since MIDI reads a note-on with velocity 0 as a note-off.
    const int note = std::clamp (event.note, 0, 127);
    const int velocity = event.isNoteOn ? std::clamp (event.velocity, 1, 127) : 0;

    for (int pool = 0; pool < kPoolCount; ++pool)
    {
        const auto& state = midiPools[(size_t) pool];
        if (poolsPassingNote[(size_t) pool] || !midiPoolContainsSource (state, source))
            continue;
        const ScopedPoolPassing passing (pool);

        auto& runtime = midiPoolRuntimes[(size_t) pool];
        const auto sources = midiPoolConfiguredSources (state);
        const bool held = MidiPoolRules::evaluatesHeld (state);
        // Taken before the event touches the held sources, so that the change it causes can be
        // seen.
        const bool before = held && MidiPoolRules::heldRuleOpen (state, runtime, sources);

        if (event.isNoteOn)
        {
            // Only sources other than patterns count their notes; a pattern's hold ends in
            // handlePatternMidiPoolSourceStopped instead.
            if (!event.fromPattern)
                ++runtime.heldNoteCounts[s];
            runtime.heldSources[s] = true;
            runtime.eventSources[s] = true;

            // A source that closes the rule (a second one under XOR) ends everything and passes nothing.
            if (held && before && !MidiPoolRules::heldRuleOpen (state, runtime, sources))
            {
                releaseMidiPoolRuntimeVoices (pool);
                // The source stays held although its note was not passed; its note-off will find
                // no recorded id but still lowers the count.
                continue;
            }

            // The order matters: with the rule closed, no output source is chosen, so a blocked
            // note uses up neither a random draw nor a turn.
            if (!MidiPoolRules::inputRuleOpen (state, runtime, sources, source, true) ||
                MidiPoolRules::chooseOutputSource (state, runtime, sources, source, true, *routingRandom) != source)
                continue;

            deliverMidiPoolNoteToPatterns (pool, source, event.sourceId, true, note, velocity);
            runtime.deliveredSourceIds[s][(size_t) note] = event.sourceId;
            // Unlike the slot per note, this set keeps the id after the note-off, so that a
            // release can still stop patterns that play on.
            runtime.deliveredSourceIdSets[s].insert (event.sourceId);
            // With -1 for outputs that are not exclusive, letting go of one source never counts as
            // losing the exclusive one.
            runtime.lastOutputSource = MidiPoolRules::hasExclusiveOutput (state) ? source : -1;

            if (!held)
                continue;
            if (state.outputBehaviour == MidiPoolRules::kOutputRandom)
            {
                runtime.selectedSource = -1; // the next note-on draws again
            }
            else if (state.outputBehaviour == MidiPoolRules::kOutputRoundRobin)
            {
                // The turn passes to the next held source after this one, round the list back to this one.
                runtime.roundRobinCursor = source;
                runtime.selectedSource = -1;
                const auto at = std::find (sources.begin(), sources.end(), source);
                const int position = at == sources.end() ? 0 : (int) (at - sources.begin());
                const int count = (int) sources.size();
                // With sources 2, 5 and 9, and 5 just played from position 1, step 1 looks at 9
                // and step 2 at 2; if 9 is not held but 2 is, 2 is next. Step 3 comes back to 5,
                // which keeps the turn when it is held alone.
                for (int step = 1; step <= count; ++step)
                {
                    const int candidate = sources[(size_t) ((position + step) % count)];
                    if (runtime.heldSources[(size_t) candidate])
                    {
                        runtime.selectedSource = candidate;
                        break;
                    }
                }
            }
            continue;
        }

        // The note-off carries the id recorded at the note-on, not the event's own, because
        // receivers find the sounding note by it. A note that was never passed, or was already
        // released, has -1 here and sends nothing.
        if (const int delivered = runtime.deliveredSourceIds[s][(size_t) note]; delivered >= 0)
        {
            runtime.deliveredSourceIds[s][(size_t) note] = -1;
            deliverMidiPoolNoteToPatterns (pool, source, delivered, false, note, 0);
        }

        // A pattern stays held after its note-offs, until all its engines have stopped.
        if (!event.fromPattern)
        {
            // Without the floor a stray note-off would leave -1; two later note-ons would then
            // count 1, and the first of their note-offs would end the hold with a note still down.
            runtime.heldNoteCounts[s] = std::max (runtime.heldNoteCounts[s] - 1, 0);
            runtime.heldSources[s] = runtime.heldNoteCounts[s] > 0;
        }

        const bool after = held && MidiPoolRules::heldRuleOpen (state, runtime, sources);
        // A source with several notes down is released only by the last note-off. Patterns are
        // excluded because they stay held until they stop.
        const bool exclusiveSourceReleased = !event.fromPattern && !runtime.heldSources[s] &&
                                             MidiPoolRules::hasExclusiveOutput (state) &&
                                             runtime.lastOutputSource == source;
        if (shouldReleasePool (held, before, after, MidiPoolRules::anySourceHeld (runtime, sources),
                               exclusiveSourceReleased))
        {
            releaseMidiPoolRuntimeVoices (pool);
            // Sources struck before the release no longer count as struck; a later note-on in the
            // same batch marks its own source again.
            runtime.eventSources.fill (false);
        }
    }
}

// The second argument is ignored: whichever bank reports the stop, the whole block is the source,
// so all its engines are checked.
void VelmoAudioProcessor::handlePatternMidiPoolSourceStopped (int blockIndex, int)
{
    if (blockIndex < 0 || blockIndex >= MidiPoolRules::kPatternSourceCount)
        return;
    // A block that is gone skips the engine check and counts as stopped, so the pools it fed are
    // still released.
    if (blockIndex < (int) blocks.size() && blocks[(size_t) blockIndex] != nullptr)
    {
        const auto& block = *blocks[(size_t) blockIndex];
        const auto playing = [] (const std::unique_ptr<PlaybackEngine>& engine)
        { return engine != nullptr && engine->isPlaying(); };
        if (playing (block.engine) || std::any_of (block.bankEngines.begin(), block.bankEngines.end(), playing))
            return;
        // Counted first: the block's note-ons still on their way to the pools reach them no more.
        blocks[(size_t) blockIndex]->stopCounts[(size_t) BlockEngine::kPoolSourceStopCount].fetch_add (1);
    }

    const auto s = (size_t) blockIndex;
    for (int pool = 0; pool < kPoolCount; ++pool)
    {
        const auto& state = midiPools[(size_t) pool];
        if (!midiPoolContainsSource (state, blockIndex))
            continue;

        auto& runtime = midiPoolRuntimes[(size_t) pool];
        const auto sources = midiPoolConfiguredSources (state);
        const bool held = MidiPoolRules::evaluatesHeld (state);
        const bool before = held && MidiPoolRules::heldRuleOpen (state, runtime, sources);
        // The note count needs no reset, as a pattern's note-ons never raise it.
        runtime.heldSources[s] = false;
        runtime.eventSources[s] = false;
        const bool after = held && MidiPoolRules::heldRuleOpen (state, runtime, sources);
        // No test for a source still held is needed here, since the hold was cleared just above.
        // If patterns 1 and 4 are held and 4 was the last exclusive output, its stop releases the
        // pool although 1 plays on.
        const bool exclusiveSourceReleased =
            MidiPoolRules::hasExclusiveOutput (state) && runtime.lastOutputSource == blockIndex;
        if (shouldReleasePool (held, before, after, MidiPoolRules::anySourceHeld (runtime, sources),
                               exclusiveSourceReleased))
            releaseMidiPoolRuntimeVoices (pool);
    }
}

//======================================================================================================================
// Passing notes on and releasing them

void VelmoAudioProcessor::deliverMidiPoolNoteToPatterns (int pool, int sourceIndex, int sourceId, bool isNoteOn,
                                                         int note, int velocity)
{
    juce::ignoreUnused (sourceIndex);
    // Without a coordinator nothing goes out at all, the pool's MIDI output included.
    if (!isValidPool (pool) || coordinator == nullptr)
        return;

    note = std::clamp (note, 0, 127);
    velocity = isNoteOn ? std::clamp (velocity, 1, 127) : 0;
    // The pool has two numbers here: the code is what a receiver has set as its MIDI input, the
    // negative source is who the note comes from. For pool 2 they are firstPool + 2 and -2002.
    const int code = MidiCodes::firstPool + pool;
    const int poolSource = kFirstPoolSource - pool;

    postMidiPoolOutputEvent (pool, isNoteOn, note, velocity);

    // The madrigal finds the members of a note-off by a key made of the pool's source number, this
    // id, the lane and the note. Note-on and note-off must therefore pass the same values, or the
    // members' notes would not be ended.
    for (int madrigal = 0; madrigal < (int) madrigals.size(); ++madrigal)
        if (madrigals[(size_t) madrigal].midiInChannel == code)
            deliverMadrigalInput (madrigal, poolSource, sourceId, -1, false, false, -1, isNoteOn, note, velocity);

    // Madrigal members hear the pool only through their madrigal.
    deliverToListeningPatternsNow (poolSource, sourceId, isNoteOn, note, velocity);
}

void VelmoAudioProcessor::releaseMidiPoolRuntimeVoices (int pool)
{
    if (!isValidPool (pool))
        return;
    auto& runtime = midiPoolRuntimes[(size_t) pool];

    for (int source = 0; source < MidiPoolRules::kSourceCount; ++source)
    {
        for (int note = 0; note < MidiPoolRuntime::kNoteCount; ++note)
        {
            auto& delivered = runtime.deliveredSourceIds[(size_t) source][(size_t) note];
            if (delivered < 0)
                continue;
            const int id = delivered;
            // Cleared before the note-off goes out, so that nothing reached through the delivery
            // finds the note still recorded and ends it twice.
            delivered = -1;
            deliverMidiPoolNoteToPatterns (pool, source, id, false, note, 0);
        }
    }

    // Several sources may have used the same id; the set stops each one once. Ids put aside as
    // retired are included, and the lists are emptied before the stops are sent.
    std::set<int> ids;
    for (auto& sourceIds : runtime.deliveredSourceIdSets)
    {
        ids.insert (sourceIds.begin(), sourceIds.end());
        sourceIds.clear();
    }
    ids.insert (runtime.retiredSourceIds.begin(), runtime.retiredSourceIds.end());
    runtime.retiredSourceIds.clear();

    // Patterns fed by the pool stop even in play modes that outlive a note-off.
    if (coordinator != nullptr)
        for (const int id : ids)
            if (id >= 0)
                coordinator->releaseInternalDestinationsForSource (kFirstPoolSource - pool, id);

    // Selection and turns start afresh, but held sources and their counts stay, because a release
    // ends the passed notes and not the keys or patterns behind them.
    runtime.selectedSource = -1;
    runtime.lastOutputSource = -1;
    runtime.roundRobinCursor = -1;
}

//======================================================================================================================
// Configuration

bool VelmoAudioProcessor::setMidiPoolState (int pool, const MidiPoolState& state)
{
    if (!isValidPool (pool))
        return false;
    const ScopedModelEdit edit (*this);

    // The change is tried on a copy of all the pools, since a loop may run through several of
    // them. A refusal returns before the live pools or any sounding note is touched.
    auto pools = midiPools;
    pools[(size_t) pool] = state;
    // Names count from 1: the pool at index 2 becomes "Pool 3".
    if (pools[(size_t) pool].name.isEmpty())
        pools[(size_t) pool].name = "Pool " + juce::String (pool + 1);
    if (midiPoolRoutingHasCycleUnlocked (pools, -1, -1))
        return false;

    // The note-offs reach the old listeners and the old output channel.
    releaseMidiPoolRuntimeVoices (pool);
    midiPools = pools;
    // Reset only after the release above, which reads the delivered ids from this runtime.
    midiPoolRuntimes[(size_t) pool].reset();
    refreshMidiPoolToggleModulation();
    return true;
}

// Asks whether listening to this pool would close a loop, by checking the present routing with
// that one link added; nothing is changed. The lock covers only the check, so the answer describes
// the routing at that moment.
bool VelmoAudioProcessor::canPatternReceiveMidiPool (int blockIndex, int pool)
{
    if (!isValidPool (pool))
        return false;
    const ProcessorLock::ScopedLockType lock (processorLock);
    if (blockIndex < 0 || blockIndex >= (int) blocks.size())
        return false;
    return !midiPoolRoutingHasCycleUnlocked (midiPools, pool, blockIndex);
}

// Takes no lock, so the caller must already hold one that keeps the blocks in place. The pools are
// a parameter so that a changed set can be checked before it goes live; -1 and -1 mean that no
// extra link is proposed.
bool VelmoAudioProcessor::midiPoolRoutingHasCycleUnlocked (const std::array<MidiPoolState, kMidiPoolCount>& pools,
                                                           int proposedPool, int proposedBlock) const
{
    return midiPoolRoutingHasCycle (pools, blocks, proposedPool, proposedBlock);
}
