#include "processor/PluginProcessor.h"

#include "playback/EngineMidiEvents.h"
#include "processor/VoidNoteTransposition.h"

// The pass-through of a void block (pattern type 1): incoming notes go straight to its output, transposed by its
// shifts, and are offered to the MIDI pools, to the patterns that listen to it and to the editor. Message thread,
// processor lock held; the coordinator calls it for every note it gives a void block.

namespace
{
constexpr int kVoidPatternSourceIdBase = 1100; // a block's main-engine voice stream: 1100 + 1000 x block
} // namespace

void VelmoAudioProcessor::handleVoidPatternNote (int block, bool isNoteOn, int note, int velocity)
{
    if (block < 0 || block >= (int) blocks.size() || blocks[(size_t) block] == nullptr)
        return;
    auto& blockEngine = *blocks[(size_t) block];
    if (!blockEngine.isVoidPattern() || blockEngine.engine == nullptr)
        return;

    note = juce::jlimit (0, 127, note);
    const bool isPatternSource = block < ModulationSourceValues::kPatternCount;

    int outputNote = 0;
    int outputVelocity = 0;
    if (isNoteOn)
    {
        const auto modulation = evaluateVoidPatternModulation (block, note, velocity);
        advanceVoidPatternHolds (block, note);
        outputNote = stackVoidNoteOn (blockEngine, note, velocity, modulation);
        outputVelocity = juce::jmax (1, modulation.velocity);
        if (isPatternSource)
            publishMatrixNoteSource (block, true, outputNote);
    }
    else
    {
        outputNote = unstackVoidNoteOff (blockEngine, note);
        if (isPatternSource)
            notifyModSourceChangedAsync();
    }

    if (isPatternSource)
        processMidiPoolSourceEvent (
            {block, kVoidPatternSourceIdBase + 1000 * block, true, isNoteOn, outputNote, outputVelocity, {}});

    const int outCode = blockEngine.state.stepFx.midiOutChannel;
    if (outCode != MidiCodes::globalMatrixRoute)
        routeVoidPatternMidiNoteImmediately (block, isNoteOn, outputNote, outputVelocity);

    // The routes may have changed the list.
    if (block >= (int) blocks.size() || blocks[(size_t) block] == nullptr || blocks[(size_t) block]->engine == nullptr)
        return;
    auto& engine = *blocks[(size_t) block]->engine;
    if (isNoteOn)
        engine.passthroughMidiNoteOn (outputNote, outputVelocity, outCode, false);
    else
        engine.passthroughMidiNoteOff (outputNote, outCode);

    tellEditor (
        [this, block]
        {
            if (onPatternToPatternStep)
                onPatternToPatternStep (block);
        });
}
