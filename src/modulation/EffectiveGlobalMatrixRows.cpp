/*
 * Turns the stored Global Matrix rows into the rows that act now, without writing to the stored
 * ones. Each slot points at its stored row, at a private copy once something in it has to change,
 * or at the shared inactive row once it is switched off. The build step applies event and
 * alternate choices first and lane amounts second; callers then narrow the result to a block or a
 * note. Zone targets are matched by comparing the row's block ids with those of the zone that
 * holds the note.
 */
#include "modulation/EffectiveGlobalMatrixRows.h"

#include "modulation/MatrixLaneAmounts.h"

#include <algorithm>
#include <optional>

namespace
{
// The first four are values of targetTypeId; kAlternateKnob is a destinationId.
constexpr int kAllPatterns = 0;
constexpr int kOnePattern = 1;
constexpr int kMadrigalMembers = 2;
constexpr int kZoneBlocks = 3;
constexpr int kAlternateKnob = 19;

// Id 0 stands for no block, and an index outside the list gives it too.
std::uint64_t blockIdAt (const GlobalMatrixArrangement& arrangement, int blockIndex)
{
    if (blockIndex < 0 || (size_t) blockIndex >= arrangement.blockIds.size())
        return 0;
    return arrangement.blockIds[(size_t) blockIndex];
}

// The ids of the blocks of the zone that holds the note, ascending; none when no zone does.
std::optional<std::vector<std::uint64_t>> zoneBlockIdsAt (int note, const GlobalMatrixArrangement& arrangement)
{
    for (const auto& zone : buildModMatrixRegions (arrangement.ranges))
    {
        // Both ends belong to the zone, and the first zone that holds the note is taken.
        if (note < zone.low || note > zone.high)
            continue;
        std::vector<std::uint64_t> ids;
        // Blocks without an id are left out, so a zone can be found and still give an empty list,
        // which differs from finding no zone.
        for (const int index : zone.blockIndices)
            if (const auto id = blockIdAt (arrangement, index); id != 0)
                ids.push_back (id);
        // Zones are compared element by element later, so the order must not depend on the block
        // list: ids 7 and 3 become 3, 7.
        std::sort (ids.begin(), ids.end());
        return ids;
    }
    return std::nullopt;
}

// A count out of range becomes 0 rather than the nearest valid count, so such a row matches no
// zone and its id array is not read.
int zoneBlockCount (const ModMatrixRow& row)
{
    return row.targetZoneBlockCount >= 1 && row.targetZoneBlockCount <= ModMatrixRow::kMaxZoneBlocks
               ? row.targetZoneBlockCount
               : 0;
}

bool zoneHoldsExactlyTheRowsBlocks (const ModMatrixRow& row, const std::optional<std::vector<std::uint64_t>>& zone)
{
    const int count = zoneBlockCount (row);
    // A row for blocks 3 and 7 does not match a zone of 3, 7 and 9. The sizes must be compared
    // first, because std::equal runs over the zone's length and would read past the row's used
    // ids. The row's ids have to be ascending as well to match.
    return count > 0 && zone.has_value() && (int) zone->size() == count &&
           std::equal (zone->begin(), zone->end(), row.targetZoneBlocks.begin());
}

bool madrigalHasMember (const GlobalMatrixArrangement& arrangement, std::uint64_t madrigalId, std::uint64_t blockId)
{
    if (madrigalId == 0)
        return false;
    // The first madrigal with the id decides; a later one with the same id is not looked at.
    for (const auto& madrigal : arrangement.madrigals)
        if (madrigal.madrigalId == madrigalId)
            return std::find (madrigal.memberBlockIds.begin(), madrigal.memberBlockIds.end(), blockId) !=
                   madrigal.memberBlockIds.end();
    return false;
}

// The block test with the zone of the note found by the caller, once for all rows.
bool targetsBlock (const ModMatrixRow& row, std::uint64_t blockId, int note,
                   const std::optional<std::vector<std::uint64_t>>& zone, const GlobalMatrixArrangement& arrangement)
{
    // An unknown block is reached by no row, not even one aimed at all patterns.
    if (blockId == 0)
        return false;
    // An alternate row reaches a block only when aimed at that one pattern.
    if (row.destinationId == kAlternateKnob && row.targetTypeId != kOnePattern)
        return false;

    switch (row.targetTypeId)
    {
    case kOnePattern:
        return row.targetBlockId != 0 && row.targetBlockId == blockId;
    case kMadrigalMembers:
        return madrigalHasMember (arrangement, row.targetMadrigalId, blockId);
    case kZoneBlocks:
    {
        const int count = zoneBlockCount (row);
        // Being one of the row's blocks is necessary but, at a given note, not sufficient. For a
        // row with blocks 3 and 7, block 3 passes at note -1, yet fails at a note whose zone holds
        // 3, 7 and 9.
        if (count == 0 || std::find (row.targetZoneBlocks.begin(), row.targetZoneBlocks.begin() + count, blockId) ==
                              row.targetZoneBlocks.begin() + count)
            return false;
        return note == -1 || zoneHoldsExactlyTheRowsBlocks (row, zone);
    }
    // Takes all patterns and also any target type without a case above.
    default:
        return true;
    }
}

// No block is known here, so a row aimed at one pattern or at a madrigal cannot match.
bool targetsNoteOnly (const ModMatrixRow& row, const std::optional<std::vector<std::uint64_t>>& zone)
{
    if (row.targetTypeId == kAllPatterns)
        return true;
    return row.targetTypeId == kZoneBlocks && zoneHoldsExactlyTheRowsBlocks (row, zone);
}

bool isCountedOrStickyPersistence (int persistence)
{
    // 0 and anything below -1 are neither.
    return persistence == -1 || persistence >= 1;
}

// An event row acts at its resolved choice; without one it does not act.
void applyEventSelection (EffectiveGlobalModMatrixRows& rows, int index, const GlobalMatrixSelections& selections)
{
    // A slot beyond the end of the list reads as having no choice, so a short or empty list
    // switches the row off.
    const auto choice = (size_t) index < selections.resolvedChoices.size() ? selections.resolvedChoices[(size_t) index]
                                                                           : GlobalMatrixSelections::kNoResolvedChoice;
    if (choice == GlobalMatrixSelections::kNoResolvedChoice)
    {
        rows.disable (index);
        return;
    }
    auto& row = rows.edit (index);
    // With both ends equal the range has no width: a choice of 0.25 leaves 0.25 as the only value
    // in it.
    row.rangeMin = row.rangeMax = choice;
    if (isCountedOrStickyPersistence (row.eventPersistence))
        row.sourceDetailId = 1; // held while its source plays any note
}

// An alternate row keeps only the steps chosen for it, in order.
void applyAlternateSelection (EffectiveGlobalModMatrixRows& rows, int index, const GlobalMatrixSelections& selections)
{
    if ((size_t) index >= selections.alternateSteps.size() || selections.alternateSteps[(size_t) index].none())
    {
        rows.disable (index);
        return;
    }
    const auto& chosen = selections.alternateSteps[(size_t) index];
    const auto& stored = rows.row (index);
    const int count = std::clamp (stored.eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
    int kept = 0;
    // Only steps within the row's own count matter. If the row has 4 choices and only bit 5 is
    // set, nothing is kept and the row is switched off.
    for (int k = 0; k < count; ++k)
        kept += chosen.test ((size_t) k) ? 1 : 0;
    if (kept == 0)
    {
        rows.disable (index);
        return;
    }

    auto& row = rows.edit (index);
    int next = 0;
    // Packs the chosen steps to the front: 10, 20, 30, 40 with bits 1 and 3 set becomes 20, 40 and
    // then zeros, with a count of 2. Working in place is fine because next never passes k, so a
    // slot is read before it is overwritten.
    for (int k = 0; k < count; ++k)
        if (chosen.test ((size_t) k))
            row.eventChoices[(size_t) next++] = row.eventChoices[(size_t) k];
    std::fill (row.eventChoices.begin() + next, row.eventChoices.end(), 0);
    // The kept steps have moved to other slots, so the old probabilities no longer line up with
    // them; all are set to 100.
    std::fill (row.eventChoiceProbabilities.begin(), row.eventChoiceProbabilities.end(), 100);
    row.eventChoiceCount = next;
    if (isCountedOrStickyPersistence (row.eventPersistence))
        row.sourceDetailId = 1;
}
} // namespace

//======================================================================================================================

bool globalModMatrixRowTargetsBlock (const ModMatrixRow& row, int blockIndex, int note,
                                     const GlobalMatrixArrangement& arrangement)
{
    std::optional<std::vector<std::uint64_t>> zone;
    // The zone is looked up only when the row's answer depends on it, as the lookup builds all
    // regions anew.
    if (row.targetTypeId == kZoneBlocks && note != -1)
        zone = zoneBlockIdsAt (note, arrangement);
    return targetsBlock (row, blockIdAt (arrangement, blockIndex), note, zone, arrangement);
}

bool globalModMatrixRowTargetsNoteOnly (const ModMatrixRow& row, int note, const GlobalMatrixArrangement& arrangement)
{
    std::optional<std::vector<std::uint64_t>> zone;
    // There is no any-note case here, unlike in the block test; -1 is looked up like other notes.
    if (row.targetTypeId == kZoneBlocks)
        zone = zoneBlockIdsAt (note, arrangement);
    return targetsNoteOnly (row, zone);
}

//======================================================================================================================

EffectiveGlobalModMatrixRows::EffectiveGlobalModMatrixRows (const std::array<ModMatrixRow, kRowCount>& storedRows)
{
    // Only addresses are taken, so the stored rows must outlive this object and any list drawn
    // from it.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = &storedRows[i];
}

void EffectiveGlobalModMatrixRows::disable (int index)
{
    // Only the pointer changes; the stored row, or a copy made earlier, is left as it was.
    rows[(size_t) index] = &inactiveMatrixRow();
}

bool EffectiveGlobalModMatrixRows::isDisabled (int index) const
{
    // Compares addresses, not activity: a stored row that is itself inactive does not count as
    // disabled.
    return rows[(size_t) index] == &inactiveMatrixRow();
}

// Gives a row that may be written to, copying it on the first call and returning the same copy
// afterwards. Each copy has its own allocation, so references to earlier copies stay valid as more
// are added. Calling this on a disabled row would put a fresh copy in its slot, and isDisabled
// would then be false.
ModMatrixRow& EffectiveGlobalModMatrixRows::edit (int index)
{
    for (auto& copy : copies)
        if (copy.get() == rows[(size_t) index])
            return *copy;
    copies.push_back (std::make_unique<ModMatrixRow> (*rows[(size_t) index]));
    rows[(size_t) index] = copies.back().get();
    return *copies.back();
}

bool EffectiveGlobalModMatrixRows::anyActive() const
{
    return std::any_of (rows.begin(), rows.end(), [] (const ModMatrixRow* row) { return row->isActive(); });
}

void EffectiveGlobalModMatrixRows::keepRowsReachingBlock (int blockIndex, int note,
                                                          const GlobalMatrixArrangement& arrangement)
{
    // For an index outside the arrangement the id is 0, and all active rows are disabled below.
    const auto blockId = blockIdAt (arrangement, blockIndex);
    std::optional<std::vector<std::uint64_t>> zone;
    bool zoneFound = false;
    for (int i = 0; i < kRowCount; ++i)
    {
        const auto& current = row (i);
        if (!current.isActive())
            continue;
        // One lookup serves all zone rows. The separate flag is needed because a lookup that finds
        // no zone leaves the optional empty and would otherwise be repeated for each row.
        if (current.targetTypeId == kZoneBlocks && note != -1 && !zoneFound)
        {
            zone = zoneBlockIdsAt (note, arrangement);
            zoneFound = true;
        }
        if (!targetsBlock (current, blockId, note, zone, arrangement))
            disable (i);
    }
}

void EffectiveGlobalModMatrixRows::keepRowsReachingNote (int note, const GlobalMatrixArrangement& arrangement)
{
    std::optional<std::vector<std::uint64_t>> zone;
    bool zoneFound = false;
    for (int i = 0; i < kRowCount; ++i)
    {
        const auto& current = row (i);
        if (!current.isActive())
            continue;
        if (current.targetTypeId == kZoneBlocks && !zoneFound)
        {
            zone = zoneBlockIdsAt (note, arrangement);
            zoneFound = true;
        }
        // What remains is aimed at all patterns or at exactly the zone under the note.
        if (!targetsNoteOnly (current, zone))
            disable (i);
    }
}

EffectiveGlobalModMatrixRows buildEffectiveGlobalModMatrixRows (const std::array<ModMatrixRow, 64>& storedRows,
                                                                const GlobalMatrixSelections& selections,
                                                                const ModulationSourceSnapshot& snapshot,
                                                                const ModulationEvaluator& evaluator,
                                                                ModulationEvaluator::HeldValues held)
{
    EffectiveGlobalModMatrixRows effective (storedRows);
    for (int i = 0; i < EffectiveGlobalModMatrixRows::kRowCount; ++i)
    {
        const auto& row = storedRows[(size_t) i];
        // A row that is not gated, or has no choices, keeps its stored values at this stage.
        if (!row.isGated() || row.eventChoiceCount < 1)
            continue;
        if (row.destinationId == kAlternateKnob)
        {
            // An alternate row with another target is left unchanged here; the block test refuses
            // it later.
            if (row.targetTypeId == kOnePattern && row.targetBlockId != 0)
                applyAlternateSelection (effective, i, selections);
        }
        else if (!ModMatrixRow::isRoutingDestination (row.destinationId))
        {
            applyEventSelection (effective, i, selections);
        }
    }

    // Runs on the list as the choices left it, so a row switched off above is already inactive
    // when lane amounts are worked out.
    const auto lanes = resolveGlobalMatrixLaneAmounts (effective.list(), snapshot, evaluator, held);
    for (int i = 0; i < EffectiveGlobalModMatrixRows::kRowCount; ++i)
    {
        // Disabling comes before setting an amount, and a row already disabled gets none, since
        // edit would replace the shared inactive row in its slot with a copy.
        if (lanes.disabled[(size_t) i])
            effective.disable (i);
        else if (const auto amount = lanes.amounts[(size_t) i]; amount.has_value() && !effective.isDisabled (i))
            effective.edit (i).amount = *amount;
    }
    return effective;
}
