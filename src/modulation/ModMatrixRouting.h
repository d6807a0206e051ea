#pragma once

#include "model/ModMatrixRow.h"
#include "modulation/MatrixMidiRouteTable.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The Global Matrix's view of the block list: zones where blocks overlap, rows that name a pattern by its block id as
// well as by its index (so that a route follows its pattern when blocks are added, removed or reordered), and the
// route table built from the rows that carry a pattern's notes to another pattern's MIDI In.
//
// Rows are outside data (presets, the host's state): every function takes any field values. Block ids come as one
// entry per slot of the block list, 0 for an empty slot. Only blocks 0 to 63 take part in routes and sources.

using GlobalMatrixRows = std::array<ModMatrixRow, 64>;

// The note range of one block as the matrix sees it; a madrigal member's is empty (128..-1), so it is in no zone.
struct ModMatrixPatternRange
{
    int noteMin = 21;
    int noteMax = 108;

    bool operator== (const ModMatrixPatternRange&) const = default;
};

// One zone: a maximal run of notes covered by the same two or more blocks.
struct ModMatrixRegion
{
    int low = 0;
    int high = 0;
    std::vector<int> blockIndices; // ascending, at least two

    bool operator== (const ModMatrixRegion&) const = default;
};

// The zones over notes 21..108, by note.
std::vector<ModMatrixRegion> buildModMatrixRegions (std::span<const ModMatrixPatternRange> ranges);
// The index of the zone that holds the note, -1 when none.
int getModMatrixRegionIndexForNote (std::span<const ModMatrixPatternRange> ranges, int note);
// The Global Matrix has one section for every block: always 0.
int getModMatrixSectionForBlock (std::span<const ModMatrixPatternRange> ranges, int blockIndex);

// The rows of the block's, the note's, or the block's and note's section: all 64, in order, whatever the block or
// note (every block shares the one section).
std::vector<ModMatrixRow> getGlobalModMatrixRowsForBlock (const GlobalMatrixRows& rows,
                                                          std::span<const ModMatrixPatternRange> ranges,
                                                          int blockIndex);
std::vector<ModMatrixRow> getGlobalModMatrixRowsForNote (const GlobalMatrixRows& rows,
                                                         std::span<const ModMatrixPatternRange> ranges, int note);
std::vector<ModMatrixRow> getGlobalModMatrixRowsForBlockAndNote (const GlobalMatrixRows& rows,
                                                                 std::span<const ModMatrixPatternRange> ranges,
                                                                 int blockIndex, int note);

// The index of the id in the list; -1 for id 0 or an id not in it.
int findMatrixBlockIndexById (std::span<const std::uint64_t> blockIds, std::uint64_t id);

// The block the row's pattern source (notes or lane) or pattern MIDI In destination names now: the position of its
// stored block id, or, while no id is stored, the index in its code when the list is that long. -1 when none.
int resolveDynamicPatternSourceBlockIndex (const ModMatrixRow& row, std::span<const std::uint64_t> blockIds);
int resolveDynamicPatternDestinationBlockIndex (const ModMatrixRow& row, std::span<const std::uint64_t> blockIds);

// Rewrites the pattern indices in the row's codes from its stored block ids. With `bind`, a row without a stored id
// first takes the id of the block at its code's index. A pattern that is not in the list, or beyond block 63, gets
// block 64's code (10064, 26400 + lane, 30064), which nothing accepts; its id stays, so the row comes back to life
// when the block returns. Rows without a pattern source or destination lose their stored ids.
void remapDynamicPatternRouteIds (ModMatrixRow& row, std::span<const std::uint64_t> blockIds, bool bind);
void remapDynamicPatternRouteIds (GlobalMatrixRows& rows, std::span<const std::uint64_t> blockIds, bool bind);

// What one Global Matrix row adds to the route table, resolved against the block list: the source block, the notes
// its detail admits and the route. A row that is no route between two different blocks 0..63 adds nothing.
struct MatrixMidiRouteRow
{
    int sourceBlock = -1;  // -1: the row adds no route
    int sourceDetail = 1;  // 1 or any other detail: every note; 1000 + n: note n; 2000 + c: pitch class c
    MatrixMidiRoute route; // amount 100 for a gated row; the range clamped to 21..108 and ordered

    bool addsRoutes() const { return sourceBlock >= 0; }
    bool admits (int note) const;

    bool operator== (const MatrixMidiRouteRow&) const = default;
};

using MatrixMidiRouteRows = std::array<MatrixMidiRouteRow, 64>;

// The small part of the 64 rows the table is built from; cheap enough to take while the rows are locked.
MatrixMidiRouteRows resolveMatrixMidiRouteRows (const GlobalMatrixRows& rows, std::span<const std::uint64_t> blockIds);

// The route table: for every source block and admitted note, the routes in row order.
MatrixMidiRouteTable buildMatrixMidiRouteTable (const MatrixMidiRouteRows& routeRows);
// The same written over a table that held earlier routes, reusing its memory.
void buildMatrixMidiRouteTable (const MatrixMidiRouteRows& routeRows, MatrixMidiRouteTable& table);
// The same from the rows themselves; the ranges are not consulted.
MatrixMidiRouteTable buildMatrixMidiRouteTable (const GlobalMatrixRows& rows,
                                                std::span<const ModMatrixPatternRange> ranges,
                                                std::span<const std::uint64_t> blockIds);
