/*
 * Turns a pool's settings into a list of source numbers and judges that list against the held or
 * struck flags in the runtime. The flags are set by the caller before these functions read them.
 * For an Event pool, finaliseEventBatchSelection picks the source once the batch is marked, and
 * chooseOutputSource then keeps that pick for the batch's note-ons. Those two are the functions
 * here that write to the runtime, and they touch nothing but the selected source and the round
 * robin cursor.
 */
#include "processor/MidiPoolRules.h"

#include <algorithm>

namespace
{
constexpr int kChannelCount = 16;

// Id 0 never matches, so a block without an id is no source even if the pool's list holds a 0.
bool namesBlockId (const MidiPoolState& pool, std::uint64_t id)
{
    return id != 0 && std::find (pool.patternSourceBlockIds.begin(), pool.patternSourceBlockIds.end(), id) !=
                          pool.patternSourceBlockIds.end();
}

bool isFlagged (const std::array<bool, MidiPoolRuntime::kSourceCount>& flags, int source)
{
    return source >= 0 && source < MidiPoolRuntime::kSourceCount && flags[(size_t) source];
}

// OR opens with one source, AND with all of them, XOR with exactly one; any other rule stays closed.
bool ruleHoldsOver (int rule, int counted, int sourceCount)
{
    // Without this, AND would open on no sources at all, as 0 == 0.
    if (sourceCount <= 0)
        return false;
    switch (rule)
    {
    case MidiPoolRules::kInputOr:
        return counted >= 1;
    case MidiPoolRules::kInputAnd:
        return counted == sourceCount;
    case MidiPoolRules::kInputXor:
        return counted == 1;
    default:
        return false;
    }
}

int countFlagged (const std::array<bool, MidiPoolRuntime::kSourceCount>& flags, const std::vector<int>& sources)
{
    return (int) std::count_if (sources.begin(), sources.end(), [&] (int source) { return isFlagged (flags, source); });
}

// Gives the source number, not the position: position 1 in {2, 5, 64} is source 5.
int toggleSource (const MidiPoolState& pool, const MidiPoolRuntime& runtime, const std::vector<int>& sources)
{
    if (sources.empty())
        return -1;
    return sources[(size_t) MidiPoolRules::effectiveToggleSourceIndex (pool, runtime, (int) sources.size())];
}

// The first of `candidates` above the cursor, else the first of them.
int nextAfterCursor (const std::vector<int>& candidates, int cursor)
{
    // Relies on ascending, non-empty candidates: in {2, 5, 64} a cursor of 5 gives 64, while 64
    // wraps round to 2 and -1 starts at 2.
    for (const int candidate : candidates)
        if (candidate > cursor)
            return candidate;
    return candidates.front();
}
} // namespace

[[gnu::hot]] int MidiPoolRules::makePoolPatternVoiceToken (int block, int bank, int lane)
{
    // Block 2, bank 1, lane 4 gives 1200 + 2000 + 100 + 5 = 3305. The lane part stays below 100
    // and bank and lane together span less than 1000, so clamped inputs that differ get different
    // tokens. A negative block shares block 0's.
    return 1200 + 1000 * std::max (block, 0) + 100 * std::clamp (bank, -1, 3) + std::clamp (lane + 1, 0, 32);
}

std::vector<int> MidiPoolRules::configuredSources (const MidiPoolState& pool, const BlockList& blocks)
{
    std::vector<int> sources;
    // Blocks from index 64 on cannot be sources: those numbers belong to the external channels.
    const int blockSources = std::min ((int) blocks.size(), kPatternSourceCount);
    for (int block = 0; block < blockSources; ++block)
        if (blocks[(size_t) block] != nullptr && namesBlockId (pool, blocks[(size_t) block]->state.blockId))
            sources.push_back (block);

    // Bit 0 of the mask becomes source 64 and bit 15 source 79.
    for (int channelBit = 0; channelBit < kChannelCount; ++channelBit)
        if ((pool.sourceExternalChannelMask >> channelBit & 1u) != 0)
            sources.push_back (kPatternSourceCount + channelBit);
    return sources;
}

// Answers as a search of configuredSources would, without building the list; the two must keep the
// same conditions.
bool MidiPoolRules::containsSource (const MidiPoolState& pool, const BlockList& blocks, int sourceIndex)
{
    if (sourceIndex < 0 || sourceIndex >= kSourceCount)
        return false;
    if (sourceIndex >= kPatternSourceCount)
        return (pool.sourceExternalChannelMask >> (sourceIndex - kPatternSourceCount) & 1u) != 0;
    return sourceIndex < (int) blocks.size() && blocks[(size_t) sourceIndex] != nullptr &&
           namesBlockId (pool, blocks[(size_t) sourceIndex]->state.blockId);
}

int MidiPoolRules::sourceOrdinal (const MidiPoolState& pool, const BlockList& blocks, int sourceIndex)
{
    const auto sources = configuredSources (pool, blocks);
    const auto found = std::find (sources.begin(), sources.end(), sourceIndex);
    return found == sources.end() ? -1 : (int) (found - sources.begin());
}

int MidiPoolRules::effectiveToggleSourceIndex (const MidiPoolState& pool, const MidiPoolRuntime& runtime,
                                               int sourceCount)
{
    if (sourceCount <= 0)
        return 0;
    const int position =
        runtime.modulatedToggleSourceIndex >= 0 ? runtime.modulatedToggleSourceIndex : pool.toggleSourceIndex;
    // The stored position is left as it is: 5 among three sources acts as 2, and counts as 5 again
    // once there are enough sources.
    return std::clamp (position, 0, sourceCount - 1);
}

// Reads the held flags whatever the pool's evaluation, so an Event pool is judged here by what is
// held too.
bool MidiPoolRules::heldRuleOpen (const MidiPoolState& pool, const MidiPoolRuntime& runtime,
                                  const std::vector<int>& sources)
{
    if (sources.empty())
        return false;
    if (pool.inputRule == kInputToggle)
        return isFlagged (runtime.heldSources, toggleSource (pool, runtime, sources));
    return ruleHoldsOver (pool.inputRule, countFlagged (runtime.heldSources, sources), (int) sources.size());
}

bool MidiPoolRules::inputRuleOpen (const MidiPoolState& pool, const MidiPoolRuntime& runtime,
                                   const std::vector<int>& sources, int sourceIndex, bool isNoteOn)
{
    if (sources.empty())
        return false;
    // Toggle looks at neither the flags nor the note's kind, so note-offs of the chosen source
    // pass as well.
    if (pool.inputRule == kInputToggle)
        return sourceIndex >= 0 && toggleSource (pool, runtime, sources) == sourceIndex;

    // An Event pool's rule is never open for a note-off; a Held pool's is judged below without
    // regard to the note's kind.
    if (!evaluatesHeld (pool))
        return isNoteOn &&
               ruleHoldsOver (pool.inputRule, countFlagged (runtime.eventSources, sources), (int) sources.size());
    return ruleHoldsOver (pool.inputRule, countFlagged (runtime.heldSources, sources), (int) sources.size());
}

int MidiPoolRules::chooseOutputSource (const MidiPoolState& pool, MidiPoolRuntime& runtime,
                                       const std::vector<int>& sources, int sourceIndex, bool isNoteOn,
                                       juce::Random& random)
{
    if (!isNoteOn)
        return -1;

    const bool held = evaluatesHeld (pool);
    const auto& flags = held ? runtime.heldSources : runtime.eventSources;
    std::vector<int> active;
    for (const int source : sources)
        if (isFlagged (flags, source))
            active.push_back (source);
    // The choices below need at least one candidate: front() and the random draw have no answer
    // for an empty list.
    if (active.empty())
        return -1;

    // One active source is enough to get here; the toggled source is the answer even if it is not
    // the active one.
    if (pool.inputRule == kInputToggle)
        return toggleSource (pool, runtime, sources);

    const auto isActive = [&active] (int source)
    { return std::find (active.begin(), active.end(), source) != active.end(); };

    switch (pool.outputBehaviour)
    {
    // Under Combine the asking source is its own answer.
    case kOutputCombine:
        return sourceIndex;
    case kOutputIgnore:
        return active.front();
    case kOutputRoundRobin:
    {
        // An active choice stays, so further note-ons do not move the turn on.
        if (isActive (runtime.selectedSource))
            return runtime.selectedSource;
        runtime.selectedSource = nextAfterCursor (active, runtime.roundRobinCursor);
        // With {2, 5} active, the cursor at 2 and no choice yet, 5 is chosen. An Event pool then
        // moves its cursor to 5; a Held pool's stays at 2.
        if (!held)
            runtime.roundRobinCursor = runtime.selectedSource;
        return runtime.selectedSource;
    }
    case kOutputRandom:
    {
        // Keeping an active choice stops every further note-on from drawing again.
        if (isActive (runtime.selectedSource))
            return runtime.selectedSource;
        runtime.selectedSource = active[(size_t) random.nextInt ((int) active.size())];
        return runtime.selectedSource;
    }
    default:
        return -1;
    }
}

// Picks anew for each batch, even if the last choice was struck again, where chooseOutputSource
// would keep it.
void MidiPoolRules::finaliseEventBatchSelection (const MidiPoolState& pool, MidiPoolRuntime& runtime,
                                                 const std::vector<int>& sources, juce::Random& random)
{
    if (evaluatesHeld (pool) || pool.inputRule == kInputToggle)
        return;

    std::vector<int> struck;
    for (const int source : sources)
        if (isFlagged (runtime.eventSources, source))
            struck.push_back (source);
    // A batch that does not open the rule leaves choice and cursor alone: two struck out of three
    // under AND use up no turn.
    if (struck.empty() || !ruleHoldsOver (pool.inputRule, (int) struck.size(), (int) sources.size()))
        return;

    switch (pool.outputBehaviour)
    {
    case kOutputCombine:
        runtime.selectedSource = -1;
        break;
    case kOutputIgnore:
        runtime.selectedSource = struck.front();
        break;
    // Batches that each strike {2, 5} give 2, 5, 2 from a fresh cursor.
    case kOutputRoundRobin:
        runtime.selectedSource = nextAfterCursor (struck, runtime.roundRobinCursor);
        runtime.roundRobinCursor = runtime.selectedSource;
        break;
    case kOutputRandom:
        runtime.selectedSource = struck[(size_t) random.nextInt ((int) struck.size())];
        break;
    default:
        break;
    }
}

bool MidiPoolRules::anySourceHeld (const MidiPoolRuntime& runtime, const std::vector<int>& sources)
{
    return countFlagged (runtime.heldSources, sources) > 0;
}

// A behaviour value outside the four known ones counts as exclusive too.
bool MidiPoolRules::hasExclusiveOutput (const MidiPoolState& pool)
{
    return pool.inputRule == kInputToggle || pool.outputBehaviour != kOutputCombine;
}
