#pragma once

#include "model/ModMatrixRow.h"
#include "modulation/EffectiveGlobalMatrixRows.h"

#include <juce_core/juce_core.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

// Global Matrix rows driven by another pattern's notes that carry event choices: on each new matching note of their
// source pattern they draw one of their choices (or, aimed at the alternate steps of one pattern, a set of them) and
// keep it Soft (until the next draw), Sticky (until a draw succeeds) or for a number of further notes of the source.

enum class GlobalEventRowKind
{
    none,
    singleChoice, // draws one of its choices
    multiChoice   // draws a set of alternate steps of one pattern
};

GlobalEventRowKind globalEventRowKind (const ModMatrixRow& row);

// Whether two event rows aim at the same thing, so that a selection of one may end or block the other's.
bool globalEventRowsShareTarget (const ModMatrixRow& a, const ModMatrixRow& b);

// The selection state of the 64 rows, one slot per row. Serials are the source pattern's note-on counts: they only
// grow and may wrap, so they are compared by their difference.
struct GlobalPatternEventState
{
    static constexpr int kRowCount = 64;
    static constexpr std::int32_t kNoResolvedChoice = GlobalMatrixSelections::kNoResolvedChoice;
    using ChoiceMask = std::bitset<ModMatrixRow::kMaxEventChoices>;

    std::array<std::int32_t, kRowCount> globalPatternEventResolvedChoices = noChoices();
    std::array<ChoiceMask, kRowCount> globalPatternEventChoiceMasks{};
    std::array<std::uint32_t, kRowCount> globalPatternEventLastSerials{}; // 0: no event seen
    std::array<std::int32_t, kRowCount> globalPatternEventRoundRobinPositions{};
    std::array<std::uint32_t, kRowCount> globalPatternEventExpirySerials{}; // 0: none

    void clear();
    void clearRow (int row);
    bool hasSelection (int row) const;
    // What the effective rows read; valid while the state lives and is not refreshed.
    GlobalMatrixSelections selections() const
    {
        return {globalPatternEventResolvedChoices, globalPatternEventChoiceMasks};
    }

private:
    static std::array<std::int32_t, kRowCount> noChoices()
    {
        std::array<std::int32_t, kRowCount> choices{};
        choices.fill (kNoResolvedChoice);
        return choices;
    }
};

// What the selections read of the sources: per pattern block 0..63 its last note-on (note / 127) and its note-on
// count.
struct PatternNoteEvents
{
    std::span<const float> noteValues;
    std::span<const std::uint32_t> serials;
};

// One refresh of the 64 rows: expired counted selections end, then every row whose source played a new matching note
// since the row last looked draws (or, while a counted selection on its target holds, only takes note of the event).
void refreshGlobalPatternEventSelections (GlobalPatternEventState& state,
                                          const std::array<ModMatrixRow, GlobalPatternEventState::kRowCount>& rows,
                                          const PatternNoteEvents& events, juce::Random& random);
