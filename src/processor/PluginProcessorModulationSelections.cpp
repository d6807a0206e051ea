/*
 * Turns the current modulation sources into state that playback reads later: the choice each event
 * row holds, a restart of a block's pattern, and the member a toggling pool or madrigal passes.
 * Event selections are driven by the note counts that note-ons publish, while step resets and
 * toggles are judged against a source snapshot. Step Reset acts on a rise only, so its result
 * depends on what the previous pass remembered per block; the toggles are worked out from nothing
 * each time. Toggle refreshes first need the effective Global Matrix rows, which one call can
 * build for both kinds.
 */
#include "processor/PluginProcessor.h"

#include "modulation/MatrixToggleModulation.h"
#include "processor/MidiPoolRules.h"

#include <algorithm>

// What a change of the sources moves besides the compiled steps: the event rows' choices, the restarts of Step Reset
// rows with live sources, and the members Toggle pools and madrigals let through. All of it runs on the message side
// with the model lock and the processor lock held (the madrigal and pool choices are read by note routing on the
// audio thread too), so it is kept short: no recompile here.

namespace
{
constexpr int kStepReset = 18;
// A toggle's destination id is its base plus the index of the pool or madrigal, so 50003 aims at
// the pool with index 3.
constexpr int kPoolToggleBase = 50000;
constexpr int kMadrigalToggleBase = 51000;

bool validIndex (const VelmoAudioProcessor::BlockList& blocks, int blockIndex)
{
    return blockIndex >= 0 && blockIndex < (int) blocks.size() && blocks[(size_t) blockIndex] != nullptr;
}

// The range is half open: with base 50000 and count 4, ids 50000 to 50003 match and 50004 does
// not.
bool anyToggleRow (const std::array<ModMatrixRow, 64>& rows, int base, int count)
{
    return std::any_of (rows.begin(), rows.end(),
                        [base, count] (const ModMatrixRow& row)
                        { return row.destinationId >= base && row.destinationId < base + count; });
}

bool isLaneAmountRow (const ModMatrixRow& row)
{
    return row.destinationId >= 40000 && row.destinationId <= 40007;
}

// A Step Reset row a live source drives; Random and cadence rows are the hold pass's.
bool isLiveStepResetRow (const ModMatrixRow& row)
{
    return row.destinationId == kStepReset && !ModMatrixRow::isCadenceSource (row.sourceId);
}
} // namespace

//======================================================================================================================
// Event selections

void VelmoAudioProcessor::refreshGlobalPatternEventSelections()
{
    // The counts first: a note-on stores its note before it counts, so each count read has its note in the values.
    std::array<std::uint32_t, ModulationSourceValues::kPatternCount> serials{};
    // The acquire load keeps the note reads below from moving ahead of the counts. A note may then
    // be newer than its count, but never older.
    for (size_t k = 0; k < serials.size(); ++k)
        serials[k] = (std::uint32_t) sourceValues.patternNoteEventCounts[k].load (std::memory_order_acquire);
    std::array<float, ModulationSourceValues::kPatternCount> notes{};
    for (size_t k = 0; k < notes.size(); ++k)
        notes[k] = sourceValues.patternNoteSourceValues[k].load (std::memory_order_relaxed);

    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    const juce::ScopedLock lock (compileModulationLock);
    ::refreshGlobalPatternEventSelections (globalPatternEvents, globalModMatrixRows, {notes, serials},
                                           *modulationRandom);
}

void VelmoAudioProcessor::forgetGlobalPatternEventSelections()
{
    // Cleared before the loop, so that the counts written below are not wiped again.
    globalPatternEvents.clear();
    // The notes their sources played before count as seen: a row waits for the next one.
    for (int r = 0; r < kGlobalMatrixRowCount; ++r)
    {
        const auto sourceId = globalModMatrixRows[(size_t) r].sourceId;
        // Pattern note sources start at id 10000: source 10005 takes count 5. Rows with other
        // sources get -1 and keep what the clear left.
        const int source = ModMatrixRow::isPatternNoteSource (sourceId) ? sourceId - 10000 : -1;
        if (source >= 0 && source < ModulationSourceValues::kPatternCount)
            globalPatternEvents.globalPatternEventLastSerials[(size_t) r] =
                (std::uint32_t) sourceValues.patternNoteEventCounts[(size_t) source].load();
    }
}

//======================================================================================================================
// Step reset

void VelmoAudioProcessor::processPatternStepResetDestinations()
{
    // One snapshot serves the whole pass, so all blocks are judged against the same source values.
    const auto snapshot = getModSourceSnapshot();

    for (int index = 0; index < (int) blocks.size(); ++index)
    {
        if (!validIndex (blocks, index))
            continue;
        auto& block = *blocks[(size_t) index];
        const auto blockId = block.state.blockId;
        // Keyed by block id, not by index, so the memory follows a block that moves in the list. A
        // block seen for the first time starts with all rows low, and a source that is already
        // high restarts it at once.
        auto& wasHigh = patternStepResetStates[blockId];
        const auto& rows = block.state.stepFx.patternMatrix;

        if (std::none_of (rows.begin(), rows.end(), isLiveStepResetRow))
        {
            // With no live row left the memory goes low, so a row added later under a high source
            // counts as a fresh rise.
            wasHigh.fill (false);
            continue;
        }

        // The bank a block that is not polyphonic is judged for. The snapshot's bank goes before
        // the resolved matrix bank, and that before the live bank; a negative value means not set.
        // With live 1, snapshot -1 and resolved 2, the bank is 2.
        int bank = std::clamp (block.state.stepFx.liveBank, 0, 3);
        if (const auto runtime = patternRandomRuntimes.find (blockId); runtime != patternRandomRuntimes.end())
        {
            if (runtime->second.snapshotBank >= 0)
                bank = std::clamp (runtime->second.snapshotBank, 0, 3);
            else if (runtime->second.resolvedMatrixBank >= 0)
                bank = std::clamp (runtime->second.resolvedMatrixBank, 0, 3);
        }

        // The rows' amounts as their lane-amount rows set them, per bank, worked out once when first needed.
        const bool hasLaneAmounts = std::any_of (rows.begin(), rows.end(), isLaneAmountRow);
        std::array<std::array<int, 8>, 4> amounts{};
        std::array<bool, 4> amountsKnown{};
        const auto amountsFor = [&] (int forBank) -> const std::array<int, 8>&
        {
            auto& known = amounts[(size_t) forBank];
            if (!amountsKnown[(size_t) forBank])
            {
                amountsKnown[(size_t) forBank] = true;
                for (size_t j = 0; j < rows.size(); ++j)
                    known[j] = rows[j].amount;
                if (hasLaneAmounts)
                {
                    // A polyphonic block asks for the held values of the bank in question, any
                    // other block for those under -1, the index its own engine is wired with.
                    const auto held =
                        collectPatternRandomHeldValues (index, block.isPolyphonic() ? forBank : -1, forBank);
                    // Filled by the call but not read here: highFor finds a changed row by
                    // comparing amounts.
                    std::array<bool, 8> modulated{};
                    applyPatternMatrixLaneAmounts (rows, snapshot, held, forBank, modulationEvaluator, known,
                                                   modulated);
                }
            }
            return known;
        };
        // Holds a row with its amount replaced, so the stored row stays as it is. Only the scalars
        // are copied, and only when the amount differs: a row stored at 50 and set to 80 is judged
        // at 80.
        thread_local ModMatrixRow scratch;
        const auto highFor = [&] (size_t j, int forBank)
        {
            const auto& stored = rows[j];
            const int amount = amountsFor (forBank)[j];
            if (amount == stored.amount)
                return modulationEvaluator.isStepResetHigh (stored, snapshot);
            copyMatrixRowScalars (scratch, stored);
            scratch.amount = amount;
            return modulationEvaluator.isStepResetHigh (scratch, snapshot);
        };

        bool resetBlock = false;
        std::array<bool, 4> resetBank{};
        for (size_t j = 0; j < rows.size(); ++j)
        {
            const auto& row = rows[j];
            bool high = false;
            // Targets 1 to 4 mean banks 0 to 3; any other value leaves the row open to every bank.
            const int target = row.destinationBankTargetId;
            const bool forOneBank = target >= 1 && target <= 4;
            if (isLiveStepResetRow (row))
            {
                if (block.isPolyphonic())
                {
                    // A row without a target bank is high as soon as one bank makes it high. While
                    // bank 0 holds it high, bank 1 going high as well is no new rise and resets
                    // nothing.
                    if (forOneBank)
                        high = highFor (j, target - 1);
                    else
                        for (int b = 0; b < 4 && !high; ++b)
                            high = highFor (j, b);
                }
                else if (!forOneBank || target == bank + 1)
                {
                    // A row for another bank stays low here, so switching to its bank under a high
                    // source counts as a rise. Target 3 is low while the bank is 1 and is judged
                    // once the bank is 2.
                    high = highFor (j, bank);
                }
            }

            // Only the step from low to high resets: low, high, high, low, high gives two resets.
            if (high && !wasHigh[j])
            {
                if (block.isPolyphonic() && forOneBank)
                    resetBank[(size_t) (target - 1)] = true;
                else
                    resetBlock = true;
            }
            // Stored before the coordinator is looked at, so a rise that comes while there is none
            // is used up and not made good later.
            wasHigh[j] = high;
        }

        if (coordinator == nullptr)
            continue;
        const ProcessorLock::ScopedLockType lock (processorLock);
        if (resetBlock)
        {
            if (coordinator->resetPatternStep (index) && coordinator->onPatternStepReset)
                coordinator->onPatternStepReset (index);
            // A restart of the whole block takes the place of any single bank resets asked for in
            // the same pass.
            continue;
        }
        bool anyBankReset = false;
        // The reset call stands left of the ||, so an earlier success does not skip the banks
        // after it. The index is checked again before each bank in case a reset changed the list,
        // and the callback follows once for all banks.
        for (int b = 0; b < 4; ++b)
            if (resetBank[(size_t) b] && validIndex (blocks, index))
                anyBankReset = coordinator->resetPatternBankStep (
                                   index, b, blocks[(size_t) index]->bankAllocationTokens[(size_t) b].load()) ||
                               anyBankReset;
        if (anyBankReset && coordinator->onPatternStepReset)
            coordinator->onPatternStepReset (index);
    }

    // States of blocks that left the list go with them.
    for (auto entry = patternStepResetStates.begin(); entry != patternStepResetStates.end();)
    {
        const auto id = entry->first;
        const bool present =
            std::any_of (blocks.begin(), blocks.end(),
                         [id] (const auto& block) { return block != nullptr && block->state.blockId == id; });
        // erase hands back the entry after the removed one; stepping on from an erased iterator
        // would be undefined.
        entry = present ? std::next (entry) : patternStepResetStates.erase (entry);
    }
}

//======================================================================================================================
// Pool and madrigal toggles

std::optional<EffectiveGlobalModMatrixRows>
VelmoAudioProcessor::effectiveToggleRows (const ModulationSourceSnapshot& snapshot, bool forPools, bool forMadrigals)
{
    // A scan of the ids comes first, so that without a toggle row nothing is built. The empty
    // result tells the refreshes to leave every toggle at -1.
    const bool pools = forPools && anyToggleRow (globalModMatrixRows, kPoolToggleBase, kMidiPoolCount);
    const bool madrigalRows = forMadrigals && anyToggleRow (globalModMatrixRows, kMadrigalToggleBase, kMaxMadrigals);
    if (!pools && !madrigalRows)
        return std::nullopt;
    // An event row acts on a toggle only as a lane amount of a toggle row; without such a row the selections are
    // left out, so that no selected row is copied (each carries 8 KB of choices) just to be ignored.
    const bool selectionsMatter = std::any_of (globalModMatrixRows.begin(), globalModMatrixRows.end(),
                                               [] (const ModMatrixRow& row)
                                               {
                                                   return row.destinationId >= 52000 && row.destinationId <= 52063 &&
                                                          globalEventRowKind (row) != GlobalEventRowKind::none;
                                               });
    // Guards the event selections, which their refresh changes under the same lock.
    const juce::ScopedLock lock (compileModulationLock);
    return buildEffectiveGlobalModMatrixRows (
        globalModMatrixRows, selectionsMatter ? globalPatternEvents.selections() : GlobalMatrixSelections{}, snapshot,
        modulationEvaluator, {});
}

void VelmoAudioProcessor::refreshMidiPoolToggleModulation()
{
    const auto snapshot = getModSourceSnapshot();
    refreshMidiPoolToggleModulation (effectiveToggleRows (snapshot, true, false), snapshot);
}

void VelmoAudioProcessor::refreshMadrigalToggleModulation()
{
    const auto snapshot = getModSourceSnapshot();
    refreshMadrigalToggleModulation (effectiveToggleRows (snapshot, false, true), snapshot);
}

void VelmoAudioProcessor::refreshMidiPoolToggleModulation (const std::optional<EffectiveGlobalModMatrixRows>& rows,
                                                           const ModulationSourceSnapshot& snapshot)
{
    // Every pool goes back to -1, no modulated member, before the early return, so a choice does
    // not outlive the row that made it. The processor lock the caller holds keeps note routing
    // from seeing the state in between.
    for (auto& runtime : midiPoolRuntimes)
        runtime.modulatedToggleSourceIndex = -1;
    if (!rows.has_value())
        return;

    const juce::ScopedLock lock (compileModulationLock); // Random rows draw
    for (int pool = 0; pool < kMidiPoolCount; ++pool)
    {
        const auto& state = midiPools[(size_t) pool];
        // Pools with another input rule keep the -1 even when a row aims at them.
        if (state.inputRule != 3)
            continue;
        // Counted against the present block list on each refresh, as the member is picked from
        // that many.
        const int memberCount = (int) MidiPoolRules::configuredSources (state, blocks).size();
        midiPoolRuntimes[(size_t) pool].modulatedToggleSourceIndex = modulatedToggleMember (
            rows->list(), kPoolToggleBase + pool, memberCount, state.toggleSourceIndex, snapshot, modulationEvaluator);
    }
}

void VelmoAudioProcessor::refreshMadrigalToggleModulation (const std::optional<EffectiveGlobalModMatrixRows>& rows,
                                                           const ModulationSourceSnapshot& snapshot)
{
    modulatedMadrigalToggleIndices.fill (-1);
    if (!rows.has_value())
        return;

    const juce::ScopedLock lock (compileModulationLock);
    // Bounded by the list and by the number of toggle ids, so a madrigal past kMaxMadrigals is
    // never modulated.
    for (int madrigal = 0; madrigal < std::min ((int) madrigals.size(), kMaxMadrigals); ++madrigal)
    {
        const auto& state = madrigals[(size_t) madrigal];
        // Other behaviours keep the -1 set above, as pools with another rule do.
        if (state.behaviourId != 1)
            continue;
        modulatedMadrigalToggleIndices[(size_t) madrigal] =
            modulatedToggleMember (rows->list(), kMadrigalToggleBase + madrigal, (int) state.memberBlockIds.size(),
                                   state.toggleMemberIndex, snapshot, modulationEvaluator);
    }
}
