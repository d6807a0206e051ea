#include "processor/PluginProcessor.h"

#include "model/MidiCodes.h"

#include <algorithm>

// What the Global Matrix does to the notes a void block passes: their velocity and an octave or semitone shift, from
// the rows that reach the block at the note, with the note's own polyphonic aftertouch standing in for the channel's.
// Message thread, processor lock held: it runs inside note routing, once per note, so it copies no rows.

namespace
{
constexpr int kVelocity = 4;
constexpr int kOctShift = 15;

bool actsOnVoidBlocks (const ModMatrixRow& row)
{
    return row.destinationId == kVelocity || row.destinationId == kOctShift;
}

bool anyCadenceRow (const std::array<ModMatrixRow, 64>& rows)
{
    return std::any_of (rows.begin(), rows.end(),
                        [] (const ModMatrixRow& row)
                        { return row.enabled && ModMatrixRow::isCadenceSource (row.sourceId); });
}
} // namespace

int VelmoAudioProcessor::voidAuthoredVelocity (const BlockEngine& block, int velocity)
{
    return block.state.sequenceSettings.voidVelocityEnabled ? std::clamp (velocity, 1, 127) : 100;
}

void VelmoAudioProcessor::resetPolyAftertouchForNote (int note)
{
    if (note >= 0 && note < ModulationSourceValues::kNoteCount)
        sourceValues.polyAftertouchValues[(size_t) note].store (ModulationSourceValues::kNoPolyAftertouch,
                                                                std::memory_order_relaxed);
}

float VelmoAudioProcessor::polyAftertouchForNote (int note) const
{
    if (note < 0 || note >= ModulationSourceValues::kNoteCount)
        return ModulationSourceValues::kNoPolyAftertouch;
    return sourceValues.polyAftertouchValues[(size_t) note].load (std::memory_order_relaxed);
}

VoidPatternModulation VelmoAudioProcessor::evaluateVoidPatternModulation (int blockIndex, int note, int velocity)
{
    if (blockIndex < 0 || blockIndex >= (int) blocks.size() || blocks[(size_t) blockIndex] == nullptr)
        return {};
    const auto& block = *blocks[(size_t) blockIndex];
    const int baseVelocity = voidAuthoredVelocity (block, velocity);
    const int baseOctave = std::clamp (block.state.sequenceSettings.voidOctaveShift, -2, 2);
    const bool velocityEnabled = block.state.sequenceSettings.voidVelocityEnabled;

    // Without a row on the two destinations nothing can act (a lane amount changes amounts, never destinations).
    if (std::none_of (globalModMatrixRows.begin(), globalModMatrixRows.end(), actsOnVoidBlocks))
        return VoidPatternModulation::evaluate (baseVelocity, baseOctave, velocityEnabled, {}, {}, modulationEvaluator,
                                                {});

    // Held values first: a lane-amount row driven by a Random, Round Robin or Pendulum row reads its held value.
    std::array<float, kGlobalMatrixRowCount> held;
    held.fill (-1.0f);
    if (anyCadenceRow (globalModMatrixRows))
        held = collectVoidPatternHeldValues (blockIndex, note).asHeldList();
    const auto rows = getGlobalModMatrixRowsForBlockAndNote (blockIndex, note, held);

    auto snapshot = getModSourceSnapshot();
    if (const float own = polyAftertouchForNote (note); note >= 0 && note <= 127 && own >= 0.0f)
        snapshot.aftertouch = own;

    const juce::ScopedLock lock (compileModulationLock); // Random rows draw
    return VoidPatternModulation::evaluate (baseVelocity, baseOctave, velocityEnabled, rows.list(), snapshot,
                                            modulationEvaluator, held);
}

void VelmoAudioProcessor::refreshVoidPatternPressure()
{
    // In a host the notes leave as MIDI already sent; only the standalone's own sound source takes pressure.
    if (!standaloneApplication)
        return;

    for (int index = 0; index < (int) blocks.size(); ++index)
    {
        auto* block = blocks[(size_t) index].get();
        if (block == nullptr || !block->state.active || !block->isVoidPattern() || block->engine == nullptr)
            continue;
        const int outCode = block->state.stepFx.midiOutChannel;
        if (outCode == MidiCodes::globalMatrixRoute)
            continue;

        for (int note = 0; note < ModulationSourceValues::kNoteCount; ++note)
        {
            const auto& sounding = block->transposedNoteStacks[(size_t) note];
            if (sounding.empty())
                continue;
            const auto modulation =
                evaluateVoidPatternModulation (index, note, block->heldNoteVelocities[(size_t) note]);
            for (const int sent : sounding)
                block->engine->passthroughMidiPressure (sent, std::max (1, modulation.velocity), outCode);
        }
    }
}
