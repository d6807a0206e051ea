#pragma once

#include "model/ModMatrixRow.h"

#include <juce_core/juce_core.h>

#include <array>
#include <climits>

namespace velmo::test
{
// Matrix rows with hostile field values, from a seeded generator: codes near every boundary the matrix knows,
// extreme integers, choice counts past the arrays and choices out of every range. Every fourth row is an ordinary
// one (a controller, a cadence or a pattern-note source on a known destination), so the passes also act.
class RandomMatrixRows
{
public:
    explicit RandomMatrixRows (juce::int64 seed) : random (seed) {}

    ModMatrixRow next()
    {
        ModMatrixRow row;
        const bool ordinary = random.nextInt (4) == 0;
        row.sourceId = ordinary ? pick (kOrdinarySources) : anyOf (kSourceCodes);
        row.sourceDetailId = anyOf (kDetails);
        row.sourceDetail2Id = anyOf (kSmallValues);
        row.amount = ordinary ? random.nextInt ({-100, 101}) : anyOf (kSmallValues);
        row.destinationId = ordinary ? random.nextInt ({2, 21}) : anyOf (kDestinationCodes);
        row.destinationBankTargetId = random.nextInt ({-1, 6});
        row.rangeMin = anyOf (kSmallValues);
        row.rangeMax = anyOf (kSmallValues);
        row.enabled = random.nextInt (8) != 0;
        row.eventBehaviorId = random.nextInt ({-1, 5});
        row.eventChoiceCount = anyOf (kChoiceCounts);
        for (int filled = random.nextInt (12); filled > 0; --filled)
        {
            const int slot = random.nextBool() ? random.nextInt (16) : random.nextInt (ModMatrixRow::kMaxEventChoices);
            row.eventChoices[(size_t) slot] = anyOf (kSmallValues);
            row.eventChoiceProbabilities[(size_t) slot] = anyOf (kSmallValues);
        }
        row.eventPersistence = anyOf (kSmallValues);
        row.sourceBlockId = (std::uint64_t) random.nextInt (4);
        row.destinationBlockId = (std::uint64_t) random.nextInt (4);
        row.targetTypeId = random.nextInt ({-1, 5});
        row.targetBlockId = (std::uint64_t) random.nextInt (6);
        row.targetMadrigalId = (std::uint64_t) random.nextInt (4);
        for (auto& id : row.targetZoneBlocks)
            id = (std::uint64_t) random.nextInt (6);
        row.targetZoneBlockCount = random.nextInt ({-1, 7});
        return row;
    }

    // A value from the table, or now and then any 32-bit integer.
    int anyOf (const std::array<int, 16>& table)
    {
        if (random.nextInt (10) == 0)
            return random.nextInt();
        return pick (table);
    }

    template <size_t N>
    int pick (const std::array<int, N>& table)
    {
        return table[(size_t) random.nextInt ((int) N)];
    }

    juce::Random random;

private:
    static constexpr std::array<int, 6> kOrdinarySources{2, 3, 8, 10, 11, 10001};
    static constexpr std::array<int, 16> kSourceCodes{INT_MIN, -1, 0,     1,     2,     3,     9,     10,
                                                      11,      12, 10000, 10063, 10064, 20011, 26399, INT_MAX};
    static constexpr std::array<int, 16> kDetails{INT_MIN, 0,   1,    2,    3,    4,    5,    6,
                                                  128,     129, 1000, 1127, 2000, 2011, 2012, INT_MAX};
    static constexpr std::array<int, 16> kDestinationCodes{INT_MIN, 1,     2,     3,     9,     10,    15,    19,
                                                           20,      30000, 30064, 40000, 40007, 52000, 52063, INT_MAX};
    static constexpr std::array<int, 16> kSmallValues{INT_MIN, -4097, -101, -24, -2,  -1,  0,    1,
                                                      2,       3,     7,    24,  100, 127, 4097, INT_MAX};
    static constexpr std::array<int, 16> kChoiceCounts{INT_MIN, -1,   0,    1,    2,    3,      4, 8,
                                                       16,      1023, 1024, 1025, 4096, 100000, 7, INT_MAX};
};
} // namespace velmo::test
