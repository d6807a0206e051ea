#pragma once

#include <vector>

// The keyboard's pattern blocks share four lanes: each block takes the lowest lane that no earlier block over any of
// its notes takes, while a block that keeps its lane (a madrigal member, shown with its madrigal) keeps it. The XY
// Loader lays its blocks out this way, and a preset's load gives its blocks the same lanes, so that showing them
// changes none.
namespace PackedLanes
{
inline constexpr int kLaneCount = 4;

struct Span
{
    int lowNote = 0;
    int highNote = 0;
    int lane = 0;
    bool keepsItsLane = false;
};

bool overlap (const Span& a, const Span& b);

// In place, in list order; false when a block finds no free lane (five blocks over one note, from a damaged preset),
// with the lanes given before it written: pack a copy to keep the stored lanes then.
bool pack (std::vector<Span>& spans);
} // namespace PackedLanes
