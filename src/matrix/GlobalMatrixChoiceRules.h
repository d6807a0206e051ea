#pragma once

#include "model/ModMatrixRow.h"
#include "modulation/MatrixPort.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>
#include <vector>

// The plain rules behind the Global Matrix "Choose" pop-ups: the persistence drag's scale, the grids' sizes, and how
// a row's stored choices are read and rewritten. Pure: they read and write values and rows only.
namespace globalmatrixchoices
{
inline constexpr int kSticky = -1;
inline constexpr int kSoft = 0;
inline constexpr int kMaxPersistence = 16;
inline constexpr float kPixelsPerPersistenceStep = 7.0f;

// A stored persistence as the pop-ups keep it: Sticky stays, anything else lands in Soft..16.
int clampPersistence (int value);

// The drag walks one scale, Soft (0), Sticky (1), then 1..16 (2..17), so a short drag up from Soft reaches Sticky
// first.
int persistenceIndexFor (int value);
int persistenceForIndex (int index);

// The persistence a drag that started on `startValue` shows after moving `upPixels` up (negative: down): one step per
// 7 px, counted from half a step on. Empty while the drag is still within half a step of where it started, so a
// drag back to the start keeps whatever it reached before.
std::optional<int> persistenceAfterDrag (int startValue, float upPixels);

juce::String persistenceLabel (int value);

// Value grid columns for the range min..max: one per value up to 8 values, 4 up to 32, else 8.
int valueGridColumns (int rangeMin, int rangeMax);

struct GridSize
{
    int width = 0;
    int height = 0;
    bool operator== (const GridSize&) const = default;
};

// The pop-up size a viewport grid asks for: a short grid keeps room for its buttons, a tall one scrolls.
GridSize idealViewportGridSize (int cellWidth, int columns, int toggleCount);

// The width of a viewport grid's cells: the preferred width, narrowed so every column fits beside the vertical bar.
int fittedCellWidth (int preferredWidth, int columns, int viewportWidth);

struct Choice
{
    int value = 0;
    int probability = 100;
    bool operator== (const Choice&) const = default;
};

// The row's stored choices (at most the first 1024, however large its count) that `keep` accepts, in stored order,
// their probabilities clamped to 0..100.
template <typename Keep>
std::vector<Choice> readStoredChoices (const ModMatrixRow& row, Keep&& keep)
{
    std::vector<Choice> choices;
    const auto count = std::clamp ((int) row.eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
    for (int i = 0; i < count; ++i)
        if (const int value = row.eventChoices[(size_t) i]; keep (value))
            choices.push_back ({value, std::clamp ((int) row.eventChoiceProbabilities[(size_t) i], 0, 100)});
    return choices;
}

// Replaces the row's choices and probabilities; a probability list shorter than the values gives 100 for the rest.
void writeChoices (ModMatrixRow& row, const std::vector<int>& values, const std::vector<int>& probabilities);

// Writes a value grid's report. A Toggle row's amount names the selected choice by position, so it keeps pointing at
// the same value when other values come or go, is clamped into the list when its value goes, and is 1 for no list.
void applyValueGridReport (ModMatrixRow& row, const std::vector<int>& values, const std::vector<int>& probabilities);

// Writes an oct-shift grid's report: the shifts (clamped to -24..24) with probability 100, and the full shift range.
void applyOctShiftReport (ModMatrixRow& row, const std::vector<int>& shifts);

// A row fired by another pattern's notes: any note, one MIDI note or one pitch class of a pattern's note output.
bool hasPatternNoteEventSource (const ModMatrixRow& row);

enum class Popup
{
    none,
    valueGrid,
    alternateSteps,
    octShift
};

// Which grid "Choose" opens for the row; an Alternate Knob row still needs its target's steps to open.
Popup popupFor (const ModMatrixRow& row);

// The values a value grid offers: the destination's range, the full shift range for Oct Shift, and one pattern's
// cycle for an Offset row aimed at it.
std::pair<int, int> valueGridRange (const ModMatrixRow& row, const std::vector<MatrixPort>& ports);

// A value's label in the value grid: signed shifts for Oct Shift, else the destination's own text.
juce::String valueLabel (int destinationId, int value);
} // namespace globalmatrixchoices
