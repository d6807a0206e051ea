#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One Global Matrix MIDI route: the block a source pattern's note triggers and how the note is mapped on the way.
struct MatrixMidiRoute
{
    int destinationBlockIndex = -1; // 0 to 63
    int amount = 100;               // -100 to 100; 100 for a gated row
    int noteLow = 21;               // destination note range, 21 to 108, noteLow at most noteHigh
    int noteHigh = 108;

    bool operator== (const MatrixMidiRoute&) const = default;
};

// The Global Matrix MIDI routes between pattern blocks, built on the message thread and published whole; routes read
// a published table and never change it. For each source block 0 to 63 and source note 0 to 127 the routes in Global
// Matrix row order, and per source block the mask of the blocks it feeds.
//
// The lists lie end to end in one array, so that a table is two allocations to build and to free whatever it holds:
// list (source, note) is routeList[listStarts[i] .. listStarts[i + 1]) with i = source * 128 + note.
struct MatrixMidiRouteTable
{
    static constexpr int kSourceBlockCount = 64;
    static constexpr int kKeyNoteCount = 128;
    static constexpr int kListCount = kSourceBlockCount * kKeyNoteCount;

    std::vector<MatrixMidiRoute> routeList;
    std::array<std::uint32_t, kListCount + 1> listStarts{};
    std::array<std::uint64_t, kSourceBlockCount> destinationMasks{};

    static constexpr int listIndex (int sourceBlock, int keyNote) { return sourceBlock * kKeyNoteCount + keyNote; }

    // Appends a route to the list of (source block, note) and marks its destination in the source's mask. Ignored
    // for a source, note or destination outside the table. Moves every later list along: for tables made by hand.
    void addRoute (int sourceBlock, int note, const MatrixMidiRoute& route);

    // The routes of a source block for a key note; empty for indexes outside the table.
    std::span<const MatrixMidiRoute> routesFor (int sourceBlock, int keyNote) const;

    // Whether any route of the source block reaches the destination block.
    bool feeds (int sourceBlock, int destinationBlock) const;
};

// Maps a source note through one route: the source keyboard 21..108 is stretched onto the route's note range (upside
// down for a negative amount), and |amount| / 100 blends the note towards that target. Returns 0 to 127.
int mapMatrixMidiRouteNote (int note, const MatrixMidiRoute& route);
