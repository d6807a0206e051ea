#pragma once

#include <array>
#include <cstdint>

// Runtime scalar modulation of one compiled pattern: one (destination, value) pair per Pattern Matrix row.
// The neutral pair is destination 1 ("-") with value 0.
struct PatternRuntimeScalarSnapshot
{
    static constexpr int kEntryCount = 8;

    struct Entry
    {
        int destinationId = 1;
        int value = 0;

        bool operator== (const Entry&) const = default;
    };

    std::array<Entry, kEntryCount> entries{};

    // The engine keeps the snapshot as one word, pair k in bits 8k..8k+7, each value clamped to its
    // destination's range; destinations other than 4 to 9 pack as empty.
    std::uint64_t toPacked() const;
    static PatternRuntimeScalarSnapshot fromPacked (std::uint64_t packed);

    bool operator== (const PatternRuntimeScalarSnapshot&) const = default;
};

// Event-cadence modulation of one compiled pattern: one record per hold lane (0 to 7 the Pattern Matrix rows,
// 8 to 71 the Global Matrix rows).
struct PatternEventCadenceSnapshot
{
    static constexpr int kRecordCount = 72;

    struct Record
    {
        int sourceId = 1;
        int cadenceMode = 1;
        int quantity = 1;
        int amount = 0;
        int destinationId = 1;
        int rangeMin = 0;
        int rangeMax = 127;

        bool operator== (const Record&) const = default;
    };

    std::array<Record, kRecordCount> records{};

    // One record as the engine keeps it; 0 for a record that is not a usable Trig or Ratchet lane.
    static std::uint64_t packRecord (const Record& record);

    bool operator== (const PatternEventCadenceSnapshot&) const = default;
};
