/*
 * Resolves the Global Matrix rows against the current block list and builds the MIDI route table
 * from them. Row codes carry a block index, which shifts when blocks move, so a stored block id
 * takes precedence over it and the codes can be rewritten from the ids. Route building has two
 * stages: rows are first reduced to checked source, filter and route entries, then those entries
 * are laid out as consecutive lists per source block and note. Separately, overlapping pattern
 * note ranges are cut into regions, while the row getters hand out copies of all rows whatever the
 * block or note.
 */
#include "modulation/ModMatrixRouting.h"

#include "model/KeyboardRange.h"

#include <algorithm>
#include <cstddef>

namespace
{
constexpr int kMatrixBlockCount = MatrixMidiRouteTable::kSourceBlockCount;
constexpr int kPatternNoteSourceBase = 10000;
constexpr int kPatternLaneSourceBase = 20000;
constexpr int kPatternMidiInBase = 30000;
constexpr int kLaneStride = 100;

// A pattern source code split into its block index and lane (0 for a note source).
struct PatternSourceCode
{
    // A negative block marks a code that names no pattern source; callers test this before using
    // the rest.
    int block = -1;
    int lane = 0;
    bool isLane = false;
};

PatternSourceCode splitPatternSource (int sourceId)
{
    if (ModMatrixRow::isPatternNoteSource (sourceId))
        return {sourceId - kPatternNoteSourceBase, 0, false};
    // Lane codes take 100 numbers per block: 20305 is block 3, lane 5.
    if (ModMatrixRow::isPatternLaneSource (sourceId))
        return {(sourceId - kPatternLaneSourceBase) / kLaneStride, (sourceId - kPatternLaneSourceBase) % kLaneStride,
                true};
    return {};
}

// The block a stored id names, or while none is stored the index in the code when the list is that long.
int resolveIndex (std::uint64_t storedId, int indexInCode, std::span<const std::uint64_t> blockIds)
{
    if (storedId == 0)
        return indexInCode >= 0 && indexInCode < (int) blockIds.size() ? indexInCode : -1;
    // A stored id that is not in the list gives -1. Falling back to the index in the code would
    // connect the row to whichever block now stands there.
    return findMatrixBlockIndexById (blockIds, storedId);
}

// Binds a row without a stored id to the block at its code's index, then gives the index the id names now: block 64
// when the id is missing, not in the list or beyond the matrix's blocks.
int rebindIndex (std::uint64_t& storedId, int indexInCode, std::span<const std::uint64_t> blockIds, bool bind)
{
    // An id already stored is kept, so repeated calls follow the same block after the list is
    // reordered.
    if (bind && storedId == 0 && indexInCode >= 0 && indexInCode < (int) blockIds.size())
        storedId = blockIds[(std::size_t) indexInCode];
    // Without `bind`, a row that has no id finds nothing here and gets 64 even if its code held a
    // usable index. The id itself is left unchanged when the search fails.
    const int index = findMatrixBlockIndexById (blockIds, storedId);
    return index >= 0 && index < kMatrixBlockCount ? index : kMatrixBlockCount;
}

bool isMatrixBlock (int index)
{
    return index >= 0 && index < kMatrixBlockCount;
}

// Every block shares the one section, which holds all 64 rows.
void appendSectionRows (std::vector<ModMatrixRow>& list, const GlobalMatrixRows& rows, int)
{
    list.insert (list.end(), rows.begin(), rows.end());
}

std::vector<ModMatrixRow> sectionRows (const GlobalMatrixRows& rows, int section)
{
    std::vector<ModMatrixRow> list;
    list.reserve (rows.size());
    appendSectionRows (list, rows, section);
    return list;
}
} // namespace

//======================================================================================================================
// Zones

std::vector<ModMatrixRegion> buildModMatrixRegions (std::span<const ModMatrixPatternRange> ranges)
{
    // Walks the keyboard note by note and closes a region wherever the set of covering ranges
    // changes. Ranges 21 to 60 and 50 to 108 give one region, 50 to 60, with indexes 0 and 1.
    std::vector<ModMatrixRegion> regions;
    std::vector<int> run;
    std::vector<int> covering;
    int runStart = kLowestKeyboardNote;

    const auto closeRun = [&] (int high)
    {
        // Runs covered by fewer than two ranges are dropped here, so gaps between overlaps yield
        // no region.
        if (run.size() >= 2)
            regions.push_back ({runStart, high, run});
    };

    for (int note = kLowestKeyboardNote; note <= kHighestKeyboardNote; ++note)
    {
        covering.clear();
        // Indexes are collected in ascending order, which lets the comparison with `run` below
        // work as a comparison of sets.
        for (int index = 0; index < (int) ranges.size(); ++index)
            if (ranges[(std::size_t) index].noteMin <= note && note <= ranges[(std::size_t) index].noteMax)
                covering.push_back (index);
        // A single covering range counts as none, so a change from one lone range to another does
        // not start a new run.
        if (covering.size() < 2)
            covering.clear();

        // The first note only opens the run, as there is no earlier one to close.
        if (note == kLowestKeyboardNote)
        {
            run = covering;
            continue;
        }
        if (covering != run)
        {
            closeRun (note - 1);
            run = covering;
            runStart = note;
        }
    }
    // No later note follows to close the last run, so an overlap reaching the top key would be
    // lost without this call.
    closeRun (kHighestKeyboardNote);
    return regions;
}

int getModMatrixRegionIndexForNote (std::span<const ModMatrixPatternRange> ranges, int note)
{
    // The regions are rebuilt on each call, so looking up many notes is cheaper on one stored
    // result. A note outside the keyboard or covered by fewer than two ranges gives -1.
    const auto regions = buildModMatrixRegions (ranges);
    for (int index = 0; index < (int) regions.size(); ++index)
        if (regions[(std::size_t) index].low <= note && note <= regions[(std::size_t) index].high)
            return index;
    return -1;
}

int getModMatrixSectionForBlock (std::span<const ModMatrixPatternRange>, int)
{
    // All blocks share section 0, so neither the ranges nor the block affect the answer.
    return 0;
}

std::vector<ModMatrixRow> getGlobalModMatrixRowsForBlock (const GlobalMatrixRows& rows,
                                                          std::span<const ModMatrixPatternRange> ranges, int blockIndex)
{
    // The result is a copy in matrix order with inactive rows included; changing it leaves the
    // matrix as it was.
    return sectionRows (rows, getModMatrixSectionForBlock (ranges, blockIndex));
}

std::vector<ModMatrixRow> getGlobalModMatrixRowsForNote (const GlobalMatrixRows& rows,
                                                         std::span<const ModMatrixPatternRange>, int)
{
    return sectionRows (rows, 0);
}

std::vector<ModMatrixRow> getGlobalModMatrixRowsForBlockAndNote (const GlobalMatrixRows& rows,
                                                                 std::span<const ModMatrixPatternRange> ranges,
                                                                 int blockIndex, int)
{
    return sectionRows (rows, getModMatrixSectionForBlock (ranges, blockIndex));
}

//======================================================================================================================
// Pattern references by block id

int findMatrixBlockIndexById (std::span<const std::uint64_t> blockIds, std::uint64_t id)
{
    // Zero stands for no id, so it must not match a zero entry in the list.
    if (id == 0)
        return -1;
    const auto found = std::find (blockIds.begin(), blockIds.end(), id);
    return found != blockIds.end() ? (int) (found - blockIds.begin()) : -1;
}

int resolveDynamicPatternSourceBlockIndex (const ModMatrixRow& row, std::span<const std::uint64_t> blockIds)
{
    const auto code = splitPatternSource (row.sourceId);
    // This keeps a leftover source id from being resolved for a row whose source is not a pattern.
    if (code.block < 0)
        return -1;
    return resolveIndex (row.sourceBlockId, code.block, blockIds);
}

int resolveDynamicPatternDestinationBlockIndex (const ModMatrixRow& row, std::span<const std::uint64_t> blockIds)
{
    if (!ModMatrixRow::isPatternMidiInDestination (row.destinationId))
        return -1;
    return resolveIndex (row.destinationBlockId, row.destinationId - kPatternMidiInBase, blockIds);
}

void remapDynamicPatternRouteIds (ModMatrixRow& row, std::span<const std::uint64_t> blockIds, bool bind)
{
    if (const auto code = splitPatternSource (row.sourceId); code.block >= 0)
    {
        const int block = rebindIndex (row.sourceBlockId, code.block, blockIds, bind);
        // The code is rebuilt from the block's present index and keeps its lane: if the block of
        // 20305 moves to index 1, the code becomes 20105.
        row.sourceId =
            code.isLane ? kPatternLaneSourceBase + kLaneStride * block + code.lane : kPatternNoteSourceBase + block;
    }
    else
    {
        // An id left behind here would win over the new code once the row is aimed at a pattern
        // again, because binding fills only an empty id.
        row.sourceBlockId = 0;
    }

    if (ModMatrixRow::isPatternMidiInDestination (row.destinationId))
        row.destinationId = kPatternMidiInBase + rebindIndex (row.destinationBlockId,
                                                              row.destinationId - kPatternMidiInBase, blockIds, bind);
    else
        row.destinationBlockId = 0;
}

void remapDynamicPatternRouteIds (GlobalMatrixRows& rows, std::span<const std::uint64_t> blockIds, bool bind)
{
    for (auto& row : rows)
        remapDynamicPatternRouteIds (row, blockIds, bind);
}

//======================================================================================================================
// Route table

bool MatrixMidiRouteRow::admits (int note) const
{
    // Details 1000 to 1127 pick one note: 1060 admits note 60 alone.
    if (sourceDetail >= 1000 && sourceDetail <= 1127)
        return note == sourceDetail - 1000;
    // Details 2000 to 2011 pick a pitch class in all octaves: 2004 admits 4, 16, 28 and so on up
    // to 124.
    if (sourceDetail >= 2000 && sourceDetail <= 2011)
        return note % 12 == sourceDetail - 2000;
    return true;
}

MatrixMidiRouteRows resolveMatrixMidiRouteRows (const GlobalMatrixRows& rows, std::span<const std::uint64_t> blockIds)
{
    MatrixMidiRouteRows routeRows;
    // Entries keep their row's index, which later puts the routes of a list in matrix row order. A
    // row that is passed over leaves its default entry in place.
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];
        if (!row.isActive() || !ModMatrixRow::isPatternNoteSource (row.sourceId) ||
            !ModMatrixRow::isPatternMidiInDestination (row.destinationId))
            continue;

        const int source = resolveDynamicPatternSourceBlockIndex (row, blockIds);
        const int destination = resolveDynamicPatternDestinationBlockIndex (row, blockIds);
        // Drops references that resolve to no block, including the index 64 that remapping gives a
        // lost one, and rows that would route a block into itself.
        if (!isMatrixBlock (source) || !isMatrixBlock (destination) || source == destination)
            continue;

        // The stored range may run either way; the route needs its lower note first.
        const int low = clampToKeyboard (row.rangeMin);
        const int high = clampToKeyboard (row.rangeMax);
        auto& routeRow = routeRows[index];
        routeRow.sourceBlock = source;
        routeRow.sourceDetail = row.sourceDetailId;
        routeRow.route = {destination, row.isGated() ? 100 : std::clamp (row.amount, -100, 100), std::min (low, high),
                          std::max (low, high)};
    }
    return routeRows;
}

MatrixMidiRouteTable buildMatrixMidiRouteTable (const MatrixMidiRouteRows& routeRows)
{
    MatrixMidiRouteTable table;
    buildMatrixMidiRouteTable (routeRows, table);
    return table;
}

// Fills the table by counting, summing and placing, which avoids shifting later lists for each
// route as addRoute does. The table passed in may hold earlier routes; they are replaced.
void buildMatrixMidiRouteTable (const MatrixMidiRouteRows& routeRows, MatrixMidiRouteTable& table)
{
    constexpr int kNotes = MatrixMidiRouteTable::kKeyNoteCount;
    auto& starts = table.listStarts;

    // Most presets route nothing, and a table that held nothing needs no clearing: its 32 kilobytes of list starts
    // are rebuilt on every change of the block list, often with the processor lock held.
    const auto routesSomething = [] (const MatrixMidiRouteRow& routeRow)
    {
        if (!routeRow.addsRoutes())
            return false;
        for (int note = 0; note < kNotes; ++note)
            if (routeRow.admits (note))
                return true;
        return false;
    };
    // The last start is the total number of routes, so zero there means the other starts are zero
    // as well and can stay untouched.
    if (std::none_of (routeRows.begin(), routeRows.end(), routesSomething) && starts.back() == 0)
    {
        table.routeList.clear();
        return;
    }

    starts.fill (0);
    table.destinationMasks.fill (0);
    // Clearing a vector keeps its capacity, so refilling the same table need not allocate unless
    // it grows.
    table.routeList.clear();

    // Count the routes of each list one place ahead, then sum the counts into the lists' starts.
    for (const auto& routeRow : routeRows)
        if (routeRow.addsRoutes())
            for (int note = 0; note < kNotes; ++note)
                if (routeRow.admits (note))
                    ++starts[(std::size_t) MatrixMidiRouteTable::listIndex (routeRow.sourceBlock, note) + 1];
    // With two routes in list 0 and one in list 1, the starts go from 0, 2, 1, 0 to 0, 2, 3, 3,
    // and the last one holds the total.
    for (std::size_t list = 1; list < starts.size(); ++list)
        starts[list] += starts[list - 1];
    if (starts.back() == 0)
        return; // no row routes anything, as in most presets

    // Each list's start serves as its cursor while the routes are placed; the cursors then stand at the next list's
    // start, one place along.
    table.routeList.resize (starts.back());
    // Going through the rows in the outer loop places an earlier row's route first in any list the
    // two share.
    for (const auto& routeRow : routeRows)
    {
        if (!routeRow.addsRoutes())
            continue;
        for (int note = 0; note < kNotes; ++note)
            if (routeRow.admits (note))
                table.routeList[starts[(std::size_t) MatrixMidiRouteTable::listIndex (routeRow.sourceBlock, note)]++] =
                    routeRow.route;
        table.destinationMasks[(std::size_t) routeRow.sourceBlock] |= std::uint64_t{1}
                                                                      << routeRow.route.destinationBlockIndex;
    }
    // Undoes the cursor movement: in the example above the cursors stand at 2, 3, 3 and become 0,
    // 2, 3. It has to run from the end, since a forward pass would copy the first value into all
    // the others.
    for (std::size_t list = starts.size() - 1; list > 0; --list)
        starts[list] = starts[list - 1];
    starts[0] = 0;
}

MatrixMidiRouteTable buildMatrixMidiRouteTable (const GlobalMatrixRows& rows, std::span<const ModMatrixPatternRange>,
                                                std::span<const std::uint64_t> blockIds)
{
    // Runs both stages in one call; the pattern ranges have no influence on the routes.
    return buildMatrixMidiRouteTable (resolveMatrixMidiRouteRows (rows, blockIds));
}
