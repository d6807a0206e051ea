#pragma once

#include <array>
#include <cstdint>

// One modulation matrix row, shared by the Pattern Matrix (8 rows per pattern) and the Global Matrix (64 rows).
// A default row is inactive because its source is 1 ("-"). Field names are the file keys.
struct ModMatrixRow
{
    static constexpr int kMaxEventChoices = 1024;
    static constexpr int kMaxZoneBlocks = 4;
    static constexpr int kPatternLaneCount = 12;

    std::int32_t sourceId = 1;
    std::int32_t sourceDetailId = 1;
    std::int32_t sourceDetail2Id = 1;
    std::int32_t amount = 0; // -100 to 100
    std::int32_t destinationId = 1;
    std::int32_t destinationBankTargetId = 0; // Pattern Matrix: 0 every bank, 1 to 4 bank A to D only
    std::int32_t rangeMin = 0;
    std::int32_t rangeMax = 127;
    bool enabled = true;
    std::int32_t eventBehaviorId = 0;
    std::int32_t eventSelectionMethodId = 0;
    std::array<std::int32_t, kMaxEventChoices> eventChoices{};
    std::array<std::int32_t, kMaxEventChoices> eventChoiceProbabilities = filledWith (100);
    std::int32_t eventChoiceCount = 0;
    std::int32_t eventPersistence = 0; // -1 Sticky, 0 Soft, 1 to 16 triggers
    std::uint64_t sourceBlockId = 0;
    std::uint64_t destinationBlockId = 0;
    std::int32_t targetTypeId = 0; // 0 all patterns, 1 one pattern, 2 a madrigal's members, 3 a zone's blocks
    std::uint64_t targetBlockId = 0;
    std::uint64_t targetMadrigalId = 0;
    std::array<std::uint64_t, kMaxZoneBlocks> targetZoneBlocks{};
    std::int32_t targetZoneBlockCount = 0;
    std::int32_t scopeId = 1;

    // Whether the row can take effect at all.
    bool isActive() const;

    // The step-counting sources, whose rows carry a cadence mode and a quantity.
    static constexpr bool isCadenceSource (int sourceId) { return sourceId == 3 || sourceId == 10 || sourceId == 11; }

    // The codes that name a pattern block k: its notes (10000 + k), its controller lane j (20000 + 100 k + j, j up to
    // 11) and its MIDI In (30000 + k).
    static constexpr bool isPatternNoteSource (int sourceId) { return sourceId >= 10000 && sourceId <= 19999; }
    static constexpr bool isPatternLaneSource (int sourceId)
    {
        return sourceId >= 20000 && sourceId <= 29999 && (sourceId - 20000) % 100 < kPatternLaneCount;
    }
    static constexpr bool isPatternMidiInDestination (int destinationId)
    {
        return destinationId >= 30000 && destinationId <= 39999;
    }

    // The destinations that carry notes to a pattern or switch a MIDI pool or a madrigal, rather than move a value.
    static constexpr bool isRoutingDestination (int destinationId)
    {
        return isPatternMidiInDestination (destinationId) || (destinationId >= 50000 && destinationId <= 50007) ||
               (destinationId >= 51000 && destinationId <= 51003);
    }

    // A pattern-note row whose detail selects notes (any note 1, one note 1000 + n, one pitch class 2000 + c) acts as
    // a gate rather than as a scaled value.
    bool isGated() const;

    bool operator== (const ModMatrixRow&) const = default;

private:
    static constexpr std::array<std::int32_t, kMaxEventChoices> filledWith (std::int32_t value)
    {
        std::array<std::int32_t, kMaxEventChoices> values{};
        values.fill (value);
        return values;
    }
};
