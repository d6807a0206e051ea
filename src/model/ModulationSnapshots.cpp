/*
 * Packs modulation values into 64-bit words. A scalar pair takes one byte whose code range tells
 * the destination, so scalarCode and entryOfCode must use the same offsets or values come back
 * under the wrong destination. Cadence records are packed field by field, and a record that cannot
 * act becomes 0.
 */
#include "model/ModulationSnapshots.h"

#include "model/ModMatrixRow.h"

#include <algorithm>

namespace
{
constexpr int kVelocity = 4;
constexpr int kGateLength = 5;
constexpr int kGateLengthSecondId = 6;
constexpr int kRatchetCount = 7;
constexpr int kRatchetType = 8;
constexpr int kDuration = 9;
constexpr int kNoDestination = 1;

// The codes run without gaps from 1 to 240, leaving 0 for an empty pair. Velocity 100 becomes 101
// and gate length 50 becomes 169.
int scalarCode (const PatternRuntimeScalarSnapshot::Entry& entry)
{
    switch (entry.destinationId)
    {
    case kVelocity:
        return std::clamp (entry.value, 0, 127) + 1;
    case kGateLength:
    // Both gate length ids share one code range, so id 6 comes back from a packed word as id 5.
    case kGateLengthSecondId:
        return std::clamp (entry.value, 10, 100) + 119;
    case kRatchetCount:
        return std::clamp (entry.value, 1, 8) + 219;
    case kRatchetType:
        return std::clamp (entry.value, 1, 5) + 227;
    case kDuration:
        return std::clamp (entry.value, 0, 7) + 233;
    default:
        return 0;
    }
}

PatternRuntimeScalarSnapshot::Entry entryOfCode (int code)
{
    if (code >= 1 && code <= 128)
        return {kVelocity, code - 1};
    if (code >= 129 && code <= 219)
        return {kGateLength, code - 119};
    if (code >= 220 && code <= 227)
        return {kRatchetCount, code - 219};
    if (code >= 228 && code <= 232)
        return {kRatchetType, code - 227};
    if (code >= 233 && code <= 240)
        return {kDuration, code - 233};
    // Code 0 and the unused codes 241 to 255 all give the neutral pair.
    return {kNoDestination, 0};
}
} // namespace

std::uint64_t PatternRuntimeScalarSnapshot::toPacked() const
{
    std::uint64_t packed = 0;
    for (int pair = 0; pair < kEntryCount; ++pair)
        packed |= (std::uint64_t) scalarCode (entries[(size_t) pair]) << (8 * pair);
    return packed;
}

PatternRuntimeScalarSnapshot PatternRuntimeScalarSnapshot::fromPacked (std::uint64_t packed)
{
    PatternRuntimeScalarSnapshot snapshot;
    for (int pair = 0; pair < kEntryCount; ++pair)
        snapshot.entries[(size_t) pair] = entryOfCode ((int) ((packed >> (8 * pair)) & 0xFFu));
    return snapshot;
}

std::uint64_t PatternEventCadenceSnapshot::packRecord (const Record& record)
{
    const bool knownSource = ModMatrixRow::isCadenceSource (record.sourceId);
    const bool eventMode = record.cadenceMode == 2 || record.cadenceMode == 3;
    const bool hitDestination = record.destinationId >= 4 && record.destinationId <= 6;
    // Source 3 counts even with amount 0; the other cadence sources need an amount.
    const bool moves = record.sourceId == 3 || record.amount != 0;
    if (!(knownSource && eventMode && hitDestination && moves))
        return 0;

    // Source, destination and cadence mode are packed unclamped. The checks above keep them small
    // enough not to spill into the next field.
    std::uint64_t packed = (std::uint64_t) record.sourceId;
    packed |= (std::uint64_t) record.destinationId << 4;
    // The offset keeps the amount non-negative in its eight bits: -100 is stored as 0 and 100 as
    // 200.
    packed |= (std::uint64_t) (std::clamp (record.amount, -100, 100) + 100) << 9;
    packed |= (std::uint64_t) std::clamp (record.rangeMin, 0, 255) << 17;
    packed |= (std::uint64_t) std::clamp (record.rangeMax, 0, 255) << 25;
    packed |= (std::uint64_t) record.cadenceMode << 33;
    // Storing the quantity less one lets 4096 fit in twelve bits.
    packed |= (std::uint64_t) (std::clamp (record.quantity, 1, 4096) - 1) << 36;
    return packed;
}
