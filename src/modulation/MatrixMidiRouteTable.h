#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One Global Matrix MIDI route: where a source pattern's note goes and how it is mapped on the way.
struct MatrixMidiRoute
{
    int destinationBlock = -1;
    int amount = 100;      // -100 to 100; 100 for rows whose source detail selects notes
    int noteRangeLow = 21; // 21 to 108, at most noteRangeHigh
    int noteRangeHigh = 108;

    bool operator== (const MatrixMidiRoute&) const = default;
};

// The Global Matrix MIDI routes between pattern blocks, built on the message thread from the 64 rows and published
// whole; routes read a published table and never change it. For each source block 0 to 63 and key note 0 to 127 an
// ordered list of routes, and per source block the mask of the blocks it feeds.
struct MatrixMidiRouteTable
{
    static constexpr int kSourceBlockCount = 64;
    static constexpr int kKeyNoteCount = 128;

    std::array<std::array<std::vector<MatrixMidiRoute>, kKeyNoteCount>, kSourceBlockCount> routes;
    std::array<std::uint64_t, kSourceBlockCount> destinationMasks{};

    // The routes of a source block for a key note; empty for indexes outside the table.
    const std::vector<MatrixMidiRoute>& routesFor (int sourceBlock, int keyNote) const;

    // Whether any route of the source block reaches the destination block.
    bool feeds (int sourceBlock, int destinationBlock) const;
};
