#pragma once

#include <array>
#include <cstddef>

// The StepFX page's working copy of its knob grid, as plain values: what each knob shows, so the row codec reads and
// writes rows without touching a component. Knobs mirror these cells; a knob gesture writes its cell first.
namespace stepfx
{
inline constexpr int kMaxRows = 64;
inline constexpr int kLaneColumnCount = 8;

// The ten per-step columns, then the eight MIDI CC lane columns.
enum Column : int
{
    directionColumn = 0,
    velocityColumn,
    restColumn,
    gateColumn,
    durationColumn,
    stackBankColumn,
    stackGateColumn,
    ratchetCountColumn,
    ratchetTypeColumn,
    alternativeColumn,
    firstLaneColumn,
    kStepColumnCount = firstLaneColumn,
    kColumnCount = firstLaneColumn + kLaneColumnCount
};

inline constexpr Column laneColumn (int lane)
{
    return (Column) (firstLaneColumn + lane);
}

// Whether a column carries a sticky state (authored, anchor, follows).
bool isStickyColumn (int column);

// Per cell of a sticky-capable column: mode 0 authored, 1 anchor, 2 follows; interp 0 off, 1 linear, 2 logarithmic,
// 3 exponential. The knob's ring style mirrors the mode.
struct StickyState
{
    int mode = 2;
    int interp = 0;

    bool operator== (const StickyState&) const = default;
};

// What one knob shows: its value and range, its probability percentage, its secondary value (the ratchet delay on
// the Ratchet Type column) and its ring style.
struct StepCell
{
    int value = 0;
    int percent = 100;
    int secondary = 0;
    int ringStyle = 0;
    int minimum = 0;
    int maximum = 0;

    bool operator== (const StepCell&) const = default;
};

struct StepGridModel
{
    StepGridModel();

    StepCell& cell (int column, int row) { return cells[(std::size_t) row][(std::size_t) column]; }
    const StepCell& cell (int column, int row) const { return cells[(std::size_t) row][(std::size_t) column]; }
    StickyState& sticky (int column, int row) { return stickyStates[(std::size_t) column][(std::size_t) row]; }
    const StickyState& sticky (int column, int row) const
    {
        return stickyStates[(std::size_t) column][(std::size_t) row];
    }

    // Clamps to the cell's range and snaps to whole steps, halves rounding up, as the knob's slider does.
    void setValue (int column, int row, double value);
    // Sets the range and pulls the value into it.
    void setRange (int column, int row, int minimum, int maximum);
    void setPercent (int column, int row, int percent);
    void setSecondary (int column, int row, int value);

    // What one row shows: its cells, sticky states, shown lane and ratchet delay sync.
    struct Row
    {
        std::array<StepCell, kColumnCount> cells{};
        std::array<StickyState, kColumnCount> sticky{};
        int visibleAlternate = 0;
        int ratchetDelaySync = 0;

        bool operator== (const Row&) const = default;
    };
    Row row (int index) const;

    // Every sticky mode becomes follows; interpolations stay.
    void resetAllStickyStates();
    // Ring styles from the sticky states (the Stack Gate keeps its own, from its stack bank).
    void applyStickyRingStyles();

    std::array<std::array<StepCell, kColumnCount>, kMaxRows> cells{};
    std::array<std::array<StickyState, kMaxRows>, kColumnCount> stickyStates{};
    std::array<int, kMaxRows> visibleAlternate{};
    std::array<int, kMaxRows> ratchetDelaySyncValues{};
    int rowCount = 1;

    static constexpr int kMaxRatchetDelayMs = 5000;
};
} // namespace stepfx
