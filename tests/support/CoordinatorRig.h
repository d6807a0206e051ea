#pragma once

#include "playback/PlaybackCoordinator.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo::test
{
// A block list, a zone map and a coordinator over them, as the processor holds them, with every coordinator
// callback recorded. Blocks get the "Init" pattern (one row of +1) and MIDI output, so starts wait for the
// audio-block scheduler and every decision stays visible in the engines' state. Compiles and the zones' Random
// choice draw from a seeded generator.
struct CoordinatorRig
{
    struct VoidNote
    {
        int block = -1;
        bool isNoteOn = false;
        int note = -1;
        int velocity = 0;

        bool operator== (const VoidNote&) const = default;
    };

    struct InputNote
    {
        bool isNoteOn = false;
        int note = -1;
        int channel = 0;

        bool operator== (const InputNote&) const = default;
    };

    std::vector<std::unique_ptr<BlockEngine>> blocks;
    std::map<std::string, int> zones;
    PlaybackCoordinator coordinator{blocks, zones};
    juce::Random random{1};

    std::vector<int> auxiliaryNoteBlocks; // block of every onPolyphonicAuxiliaryNote, in order
    std::vector<int> auxiliaryNotes;
    std::vector<int> flashedBlocks;
    std::vector<int> bankMaskChanges;
    std::vector<int> compiledBlocks;
    std::vector<CompiledPattern> compiledPatterns;
    std::vector<VoidNote> voidNotes;
    std::vector<InputNote> inputNotes;
    std::vector<std::uint64_t> stepFiredIds;

    CoordinatorRig()
    {
        coordinator.setRandomSource (random);
        coordinator.onPolyphonicAuxiliaryNote = [this] (int block, int note)
        {
            auxiliaryNoteBlocks.push_back (block);
            auxiliaryNotes.push_back (note);
        };
        coordinator.onBlockFlash = [this] (int block) { flashedBlocks.push_back (block); };
        coordinator.onActiveBankMaskChanged = [this] (int block) { bankMaskChanges.push_back (block); };
        coordinator.onPatternCompiled = [this] (int block, const CompiledPattern& compiled)
        {
            compiledBlocks.push_back (block);
            compiledPatterns.push_back (compiled);
        };
        coordinator.onVoidPatternNote = [this] (int block, bool isNoteOn, int note, int velocity) {
            voidNotes.push_back ({block, isNoteOn, note, velocity});
        };
        coordinator.onMidiInputNote = [this] (bool isNoteOn, int note, int channel) {
            inputNotes.push_back ({isNoteOn, note, channel});
        };
        coordinator.onPatternStepFired = [this] (std::uint64_t blockId) { stepFiredIds.push_back (blockId); };
    }

    // Appends a block over noteMin..noteMax on a lane, wires its engines and returns its index.
    int addBlock (int noteMin = 21, int noteMax = 108, int lane = 0)
    {
        auto block = std::make_unique<BlockEngine>();
        block->state.noteMin = noteMin;
        block->state.noteMax = noteMax;
        block->state.laneIndex = lane;
        block->state.intervalPattern.rows.resize (1);
        block->state.intervalPattern.rows[0].semitones = 1;
        block->engine->enableMidiOutput (true);
        for (auto& bankEngine : block->bankEngines)
            bankEngine->enableMidiOutput (true);

        blocks.push_back (std::move (block));
        const int index = (int) blocks.size() - 1;
        coordinator.wireEngineCallbacks (index);
        return index;
    }

    BlockEngine& block (int index) { return *blocks[(size_t) index]; }
    PlaybackEngine& mainEngine (int index) { return *blocks[(size_t) index]->engine; }
    PlaybackEngine& bankEngine (int index, int bank) { return *blocks[(size_t) index]->bankEngines[(size_t) bank]; }

    // The zone key of blocks, as the zone map stores it: their ids joined by ",".
    std::string zoneKeyOf (std::initializer_list<int> blockIndices)
    {
        std::string key;
        for (const int index : blockIndices)
            key += (key.empty() ? "" : ",") + std::to_string (block (index).state.blockId);
        return key;
    }

    // The blocks whose main engine is playing, in list order.
    std::vector<int> playingBlocks()
    {
        std::vector<int> playing;
        for (int index = 0; index < (int) blocks.size(); ++index)
            if (blocks[(size_t) index]->engine->isPlaying())
                playing.push_back (index);
        return playing;
    }

    void clearRecords()
    {
        auxiliaryNoteBlocks.clear();
        auxiliaryNotes.clear();
        flashedBlocks.clear();
        bankMaskChanges.clear();
        compiledBlocks.clear();
        compiledPatterns.clear();
        voidNotes.clear();
        inputNotes.clear();
        stepFiredIds.clear();
    }
};
} // namespace velmo::test
