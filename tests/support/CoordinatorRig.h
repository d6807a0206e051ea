#pragma once

#include "playback/PlaybackCoordinator.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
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
    std::vector<std::pair<int, int>> stoppedEngines; // (block index, source bank) of every recorded stop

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

    // Installs the stop callbacks the processor gives every engine: a stopped engine releases what it drove, the
    // main engine as source bank -1, bank engine k as k. Each stop is recorded as (block index, source bank).
    void releaseDestinationsWhenEnginesStop()
    {
        for (auto& blockEngine : blocks)
        {
            const auto blockId = blockEngine->state.blockId;
            const auto install = [this, blockId] (PlaybackEngine& engine, int sourceBank)
            {
                engine.onStopped = [this, blockId, sourceBank]
                {
                    const int index = coordinator.findBlockIndex (blockId);
                    stoppedEngines.emplace_back (index, sourceBank);
                    coordinator.releaseInternalDestinationsForSource (index, sourceBank);
                };
            };
            install (*blockEngine->engine, -1);
            for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
                install (*blockEngine->bankEngines[(size_t) bank], bank);
        }
    }

    // How often an engine stopped since releaseDestinationsWhenEnginesStop: bank -1 is the main engine.
    int stopCount (int index, int bank = -1) const
    {
        return (int) std::count (stoppedEngines.begin(), stoppedEngines.end(), std::make_pair (index, bank));
    }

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
        stoppedEngines.clear();
    }
};
} // namespace velmo::test
