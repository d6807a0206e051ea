#include "modulation/GlobalPatternEventSelections.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kAlternateKnob = 19;
constexpr int kOnePattern = 1;
constexpr int kMadrigalMembers = 2;
constexpr int kZoneBlocks = 3;
constexpr int kMaxCountedPersistence = 16;

enum class Persistence
{
    soft,
    sticky,
    counted
};

Persistence persistenceOf (const ModMatrixRow& row)
{
    if (row.eventPersistence >= 1)
        return Persistence::counted;
    return row.eventPersistence == -1 ? Persistence::sticky : Persistence::soft;
}

std::uint32_t countedPersistence (const ModMatrixRow& row)
{
    return (std::uint32_t) std::min (row.eventPersistence, kMaxCountedPersistence);
}

int sourceBlockOf (const ModMatrixRow& row)
{
    return ModMatrixRow::isPatternNoteSource (row.sourceId) ? row.sourceId - 10000 : -1;
}

// Wrap-safe "a comes after b" for counts that only grow.
bool serialAfter (std::uint32_t a, std::uint32_t b)
{
    return (std::int32_t) (a - b) > 0;
}

bool noteMatchesDetail (int detail, float noteValue)
{
    if (detail == 1)
        return true;
    const int note = std::clamp ((int) std::lround ((double) noteValue * 127.0), 0, 127);
    if (detail >= 1000 && detail <= 1127)
        return note == detail - 1000;
    if (detail >= 2000 && detail <= 2011)
        return note % 12 == detail - 2000;
    return false;
}

bool passesProbability (std::int32_t probability, juce::Random& random)
{
    const int q = std::clamp ((int) probability, 0, 100);
    return q > 99 || (q > 0 && random.nextInt (100) < q);
}

int choiceCount (const ModMatrixRow& row)
{
    return std::clamp ((int) row.eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
}

int pickSingleChoice (const ModMatrixRow& row, std::int32_t& roundRobinPosition, juce::Random& random)
{
    const int n = std::clamp ((int) row.eventChoiceCount, 1, ModMatrixRow::kMaxEventChoices);
    switch (std::clamp ((int) row.eventBehaviorId, 0, 3))
    {
    case 1:
        return random.nextInt (n);
    case 2:
    {
        const int index = std::clamp ((int) (roundRobinPosition % n), 0, n - 1);
        roundRobinPosition = (index + 1) % n;
        return index;
    }
    case 3:
        return row.amount <= 0
                   ? 0
                   : (int) std::clamp ((std::int64_t) row.amount - 1, (std::int64_t) 0, (std::int64_t) n - 1);
    default:
        return 0;
    }
}
} // namespace

GlobalEventRowKind globalEventRowKind (const ModMatrixRow& row)
{
    if (!row.isGated() || row.eventChoiceCount < 1)
        return GlobalEventRowKind::none;
    if (row.destinationId == kAlternateKnob)
        return row.targetTypeId == kOnePattern && row.targetBlockId != 0 ? GlobalEventRowKind::multiChoice
                                                                         : GlobalEventRowKind::none;
    return ModMatrixRow::isRoutingDestination (row.destinationId) ? GlobalEventRowKind::none
                                                                  : GlobalEventRowKind::singleChoice;
}

bool globalEventRowsShareTarget (const ModMatrixRow& a, const ModMatrixRow& b)
{
    if (a.destinationId != b.destinationId || a.destinationBankTargetId != b.destinationBankTargetId ||
        a.targetTypeId != b.targetTypeId)
        return false;
    switch (a.targetTypeId)
    {
    case kOnePattern:
        return a.targetBlockId == b.targetBlockId;
    case kMadrigalMembers:
        return a.targetMadrigalId == b.targetMadrigalId;
    case kZoneBlocks:
    {
        if (a.targetZoneBlockCount != b.targetZoneBlockCount)
            return false;
        const auto count = (size_t) std::clamp ((int) a.targetZoneBlockCount, 0, ModMatrixRow::kMaxZoneBlocks);
        return std::equal (a.targetZoneBlocks.begin(), a.targetZoneBlocks.begin() + (std::ptrdiff_t) count,
                           b.targetZoneBlocks.begin());
    }
    default:
        return true;
    }
}

void GlobalPatternEventState::clearRow (int row)
{
    const auto r = (size_t) row;
    globalPatternEventResolvedChoices[r] = kNoResolvedChoice;
    globalPatternEventChoiceMasks[r].reset();
    globalPatternEventLastSerials[r] = 0;
    globalPatternEventRoundRobinPositions[r] = 0;
    globalPatternEventExpirySerials[r] = 0;
}

void GlobalPatternEventState::clear()
{
    for (int row = 0; row < kRowCount; ++row)
        clearRow (row);
}

bool GlobalPatternEventState::hasSelection (int row) const
{
    const auto r = (size_t) row;
    return globalPatternEventResolvedChoices[r] != kNoResolvedChoice || globalPatternEventChoiceMasks[r].any();
}

void refreshGlobalPatternEventSelections (GlobalPatternEventState& state,
                                          const std::array<ModMatrixRow, GlobalPatternEventState::kRowCount>& rows,
                                          const PatternNoteEvents& events, juce::Random& random)
{
    constexpr int kRows = GlobalPatternEventState::kRowCount;
    std::array<GlobalEventRowKind, kRows> kinds{};
    for (int r = 0; r < kRows; ++r)
        kinds[(size_t) r] = globalEventRowKind (rows[(size_t) r]);

    const auto sourceOf = [&events, &rows] (int r) -> int
    {
        const int k = sourceBlockOf (rows[(size_t) r]);
        return k >= 0 && (size_t) k < events.serials.size() && (size_t) k < events.noteValues.size() ? k : -1;
    };
    const auto dropSelection = [&state] (int r)
    {
        state.globalPatternEventResolvedChoices[(size_t) r] = GlobalPatternEventState::kNoResolvedChoice;
        state.globalPatternEventChoiceMasks[(size_t) r].reset();
    };

    // Counted selections whose last note has passed end.
    for (int r = 0; r < kRows; ++r)
    {
        const auto& row = rows[(size_t) r];
        if (kinds[(size_t) r] == GlobalEventRowKind::none)
        {
            state.clearRow (r);
            continue;
        }
        if (persistenceOf (row) != Persistence::counted || !state.hasSelection (r))
            continue;
        // Every counted draw sets the expiry, so 0 is a real count here (one that wrapped), not "none".
        const auto expiry = state.globalPatternEventExpirySerials[(size_t) r];
        const int k = sourceOf (r);
        if (k >= 0 && serialAfter (events.serials[(size_t) k], expiry))
        {
            dropSelection (r);
            state.globalPatternEventExpirySerials[(size_t) r] = 0;
        }
    }

    // A successful draw of row r ends the selections it outranks on its target: every one for a counted row, the
    // other Sticky ones for a Sticky row.
    const auto takeTargetFrom = [&] (int r)
    {
        const auto persistence = persistenceOf (rows[(size_t) r]);
        if (persistence == Persistence::soft)
            return;
        for (int other = 0; other < kRows; ++other)
        {
            if (other == r || kinds[(size_t) other] == GlobalEventRowKind::none ||
                !globalEventRowsShareTarget (rows[(size_t) r], rows[(size_t) other]))
                continue;
            if (persistence == Persistence::sticky && persistenceOf (rows[(size_t) other]) != Persistence::sticky)
                continue;
            dropSelection (other);
            state.globalPatternEventExpirySerials[(size_t) other] = 0;
        }
    };
    const auto expiryFor = [] (const ModMatrixRow& row, std::uint32_t serial) -> std::uint32_t
    { return persistenceOf (row) == Persistence::counted ? serial + countedPersistence (row) : 0; };

    for (int r = 0; r < kRows; ++r)
    {
        const auto kind = kinds[(size_t) r];
        const int k = sourceOf (r);
        if (kind == GlobalEventRowKind::none || k < 0)
            continue;
        const auto& row = rows[(size_t) r];

        const float noteValue = std::clamp (events.noteValues[(size_t) k], 0.0f, 1.0f);
        const auto serial = events.serials[(size_t) k];
        if (!(noteValue > 0.0f) || !noteMatchesDetail (row.sourceDetailId, noteValue) || serial == 0 ||
            serial == state.globalPatternEventLastSerials[(size_t) r])
            continue;

        const auto persistence = persistenceOf (row);
        state.globalPatternEventLastSerials[(size_t) r] = serial;
        if (persistence == Persistence::counted && state.hasSelection (r))
            continue; // holds until it expires

        // A counted selection on the same target holds it: this row only takes note of the event.
        bool locked = false;
        for (int other = 0; other < kRows && !locked; ++other)
            locked = other != r && kinds[(size_t) other] != GlobalEventRowKind::none && state.hasSelection (other) &&
                     persistenceOf (rows[(size_t) other]) == Persistence::counted &&
                     globalEventRowsShareTarget (row, rows[(size_t) other]);
        if (locked)
            continue;

        if (kind == GlobalEventRowKind::multiChoice)
        {
            GlobalPatternEventState::ChoiceMask mask;
            const int count = choiceCount (row);
            for (int c = 0; c < count; ++c)
                if (passesProbability (row.eventChoiceProbabilities[(size_t) c], random))
                    mask.set ((size_t) c);

            if (mask.any())
            {
                takeTargetFrom (r);
                state.globalPatternEventResolvedChoices[(size_t) r] = GlobalPatternEventState::kNoResolvedChoice;
                state.globalPatternEventChoiceMasks[(size_t) r] = mask;
                state.globalPatternEventExpirySerials[(size_t) r] = expiryFor (row, serial);
            }
            else if (persistence == Persistence::soft)
            {
                state.globalPatternEventChoiceMasks[(size_t) r].reset();
            }
            continue;
        }

        const int index = pickSingleChoice (row, state.globalPatternEventRoundRobinPositions[(size_t) r], random);
        if (passesProbability (row.eventChoiceProbabilities[(size_t) index], random))
        {
            takeTargetFrom (r);
            state.globalPatternEventChoiceMasks[(size_t) r].reset();
            state.globalPatternEventResolvedChoices[(size_t) r] = row.eventChoices[(size_t) index];
            state.globalPatternEventExpirySerials[(size_t) r] = expiryFor (row, serial);
        }
        else if (persistence == Persistence::soft)
        {
            state.globalPatternEventResolvedChoices[(size_t) r] = GlobalPatternEventState::kNoResolvedChoice;
        }
    }
}
