#pragma once

#include "model/DeviceState.h"
#include "stepfx/StepRowCodec.h"

#include <memory>

namespace velmo::test
{
// A big preset as a musician makes one: blocks of 64 steps (sixteen interval rows whose sum is 3 mod 12) whose
// bank A has its own velocities and ratchets, after which each of the four banks was clicked on the StepFX page and
// each of its rows edited: the bank's four lane lists hold the 64 rows, with the alternate snapshots of the rows shown.
inline PatternState blockWithEveryBankVisited (int seed)
{
    constexpr int rows = 64;

    PatternState state;
    int sum = 0;
    for (int i = 0; i < 15; ++i)
    {
        IntervalPatternRow row;
        row.semitones = (i * 5 + seed) % 7 - 3;
        row.velocity = 60 + (i * 7 + seed) % 60;
        sum += row.semitones;
        state.intervalPattern.rows.push_back (row);
    }
    IntervalPatternRow last;
    last.semitones = ((3 - sum) % 12 + 12) % 12;
    state.intervalPattern.rows.push_back (last);

    state.blockName = "Block " + juce::String (seed + 1);
    state.name = state.blockName;
    state.noteMin = 0;
    state.noteMax = 127;
    state.laneIndex = seed;

    auto& stepFx = state.stepFx;
    auto& bankA = stepFx.banks[0];
    bankA.patternEntries.resize (rows);
    for (int row = 0; row < rows; ++row)
    {
        auto& entry = bankA.patternEntries.write()[(size_t) row];
        entry.velocity = 40 + (row * 13 + seed) % 88;
        entry.velocityMode = 1;
        entry.ratchetCount = 1 + row % 3;
        entry.ratchetCountMode = row % 3 == 0 ? 2 : 0;
    }

    const stepfx::RowCodecContext context;
    for (int bank = 0; bank < StepFxPattern::kBankCount; ++bank)
    {
        stepFx.initialiseBankFromAIfUnvisited (bank);
        stepFx.banks[(size_t) bank].patternBankInitialised = true;
        stepFx.cueBank = bank;
        auto grid = std::make_unique<stepfx::StepGridModel>();
        grid->rowCount = rows;
        stepfx::loadCueBankEntries (stepFx, *grid, context);
        // Showing stores nothing: the rows are stored as the musician's first edit of each stores them, in all four
        // lane lists.
        for (int lane = 1; lane <= 4; ++lane)
            stepfx::ensureEntryCount (rows, stepfx::laneList (stepFx.banks[(size_t) bank], lane));
        for (int row = 0; row < rows; ++row)
            stepfx::readRowIntoEntry (stepFx, *grid, row, context);
    }
    stepFx.cueBank = 0;
    state.resetStepFxBankSequenceLayersFromSequenceSettings();
    return state;
}

// That many such blocks, with ids 1, 2, ...
inline std::unique_ptr<DeviceState> presetWithEveryBankVisited (int blockCount)
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Every Bank Visited";
    preset->uuid = "5b0e3c1d-0000-4000-8000-0000000b16b1";
    for (int block = 0; block < blockCount; ++block)
    {
        auto pattern = blockWithEveryBankVisited (block);
        pattern.blockId = (std::uint64_t) (block + 1);
        preset->blocks.push_back (std::move (pattern));
    }
    return preset;
}
} // namespace velmo::test
