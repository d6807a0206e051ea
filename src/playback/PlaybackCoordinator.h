#pragma once

#include "model/CompiledPattern.h"
#include "model/PatternCompileHooks.h"
#include "model/PatternCompileOptions.h"
#include "model/PatternCompiler.h"
#include "playback/BlockEngine.h"
#include "playback/ProcessorLock.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Stands between the processor and the blocks' engines: compiles a block's pattern and installs it on the
// block's engines, keeps the engines' settings in step with the block, routes incoming notes to blocks and
// pattern banks, and stops, rewinds, re-tempos and silences the engines. It owns no block: it works on the
// processor's block list and zone map by reference, and refers to blocks between calls only by id or index.
//
// Threads: every operation runs on the message thread (or a host thread restoring a state) while the caller holds the
// processor lock, and the model lock where the caller has one. A compile lets go of the processor lock for its
// duration when the caller holds it through ProcessorLock::ScopedHold (see "The compile path"). Only the engine step
// callbacks it installs run on the audio thread; they touch nothing but atomics and onPatternStepFired.
class PlaybackCoordinator
{
public:
    using BlockList = std::vector<std::unique_ptr<BlockEngine>>;
    using ZoneBehaviours = std::map<std::string, int>;

    // Zone behaviour ids as the zone map stores them.
    static constexpr int kZoneCombine = 1;
    static constexpr int kZoneIgnore = 2;
    static constexpr int kZoneRoundRobin = 3;
    static constexpr int kZoneRandom = 6;

    // Callbacks, optional; an unset one is skipped.
    std::function<void (bool isNoteOn, int note, int channel)> onMidiInputNote;
    std::function<void (int blockIndex, int note)> onPolyphonicAuxiliaryNote;
    std::function<void (int blockIndex)> onActiveBankMaskChanged;
    std::function<void (int blockIndex)> onBlockFlash;
    // Told after the result is in place, without the processor lock where the caller's hold lets it go (model lock
    // held: the list stays as it is).
    std::function<void (int blockIndex, const CompiledPattern& compiled)> onPatternCompiled;
    std::function<void (int blockIndex, bool isNoteOn, int note, int velocity)> onVoidPatternNote;
    std::function<void (std::uint64_t blockId)> onPatternStepFired; // may run on the audio thread
    // After a step reset by the matrix that stopped something (message thread).
    std::function<void (int blockIndex)> onPatternStepReset;

    PlaybackCoordinator (BlockList& blocks, ZoneBehaviours& multiPatternBehaviours);

    PlaybackCoordinator (const PlaybackCoordinator&) = delete;
    PlaybackCoordinator& operator= (const PlaybackCoordinator&) = delete;

    //==================================================================================================================
    // Set-up.

    void setCompileHooks (PatternCompileHooks hooks);
    // What a compile passes to the compiler; the window builds its previews of other blocks with the same hooks.
    const PatternCompileHooks& getCompileHooks() const { return compileHooks; }
    void setLayerChoiceResolver (std::function<int (int note, int candidateCount)> resolver);
    void setExcludedFromXYResolver (std::function<bool (int blockIndex)> resolver);
    // True while the whole list is kept out of sight (no pattern selected): no note, whoever plays it, starts any of
    // its blocks then. Releases still reach them.
    void setListOutOfSight (std::function<bool()> outOfSight);
    // Compiles and the zones' Random choice draw from this source; the system generator until a caller sets one.
    void setRandomSource (juce::Random& source) { random = &source; }
    // The lock a compile lets go of while it runs; without one (a coordinator on its own) nothing is let go of.
    void setProcessorLock (ProcessorLock* lock) { processorLock = lock; }

    void wireEngineCallbacks (int block);
    // The same for a block not in the list yet (a preset's, made aside), which keeps its id wherever it goes.
    void wireEngineCallbacks (BlockEngine& blockEngine);
    void wireAllEngineCallbacks();

    //==================================================================================================================
    // The compile path. Every compile, whoever asks for it (a host, internal or route note, an edit, a controller, a
    // restore), takes the same four steps, so that the audio thread waits for the processor lock only while a
    // finished result is put in place, never while a pattern compiles:
    //   1. prepare (processor lock held): the job notes the block's id, index and generation, the bank's allocation
    //      token, and copies what the audio thread may write (the runtime state).
    //   2. compile (processor lock let go of, when the caller holds it through ProcessorLock::ScopedHold): the compiler
    //      reads the block's stored state, which only holders of the model lock change, writes nothing the audio
    //      thread reads (a first bank visit comes back as seeds), and makes the copies of the step list that further
    //      engines or the caller need.
    //   3. install (processor lock held): only when the block at that index still has the same id and generation and
    //      the bank the same token. The seeds and the step lists are swapped in; nothing is allocated. A stale result
    //      is dropped whole and, while the request still stands (same block kind, same bank allocation), compiled
    //      again; a block that left, was made void, or a bank given to another note ends the request.
    //   4. free (processor lock let go of again): the replaced step lists leave with the job, on this thread.
    // compileAndInstall runs the four steps for one request and calls `install (BlockEngine&, PlaybackEngine&,
    // CompileJob&)` for step 3; the rebuilds and the modulated forms below are built on it, and so should every new
    // caller be. installCompiledSteps is the usual body of such an install step.

    struct CompileRequest
    {
        int block = -1;
        int bank = -1;                    // -1: the main engine's pattern; 0..3: that bank's
        PlaybackEngine* engine = nullptr; // where the result goes; null: the main engine, or bank engine `bank`
        PatternCompileOptions options;
        bool keepCompiled = false;    // the caller reads `compiled` after the install, steps included
        bool feedsRouteBanks = false; // a polyphonic block's route-17 bank engines get the main pattern too
    };

    struct CompileJob
    {
        CompileRequest request;
        // Prepared under the lock.
        std::uint64_t blockId = 0;
        std::uint64_t generation = 0;
        PlaybackEngine* engine = nullptr;
        bool wasVoid = false;
        bool checksBankToken = false;
        unsigned int bankToken = 0;
        bool copiesForRouteBanks = false;
        bool engineLacksStores = false; // a bank engine's first steps: its stores are allocated with the compile
        std::array<bool, BlockEngine::kBankCount> routeBankLacksStores{}; // the same for the route's bank copies
        PatternRuntimeState runtimeState;
        // Made by the compile; after the install the step lists hold what the engines played before.
        CompiledPattern compiled;
        PatternCompileSeeds seeds;
        PlaybackSequence engineSteps;
        std::array<PlaybackSequence, BlockEngine::kBankCount> routeBankSteps;
        PlaybackEngine::PlayingStores stores;
        std::array<PlaybackEngine::PlayingStores, BlockEngine::kBankCount> routeBankStores;
    };

    template <typename InstallStep>
    bool compileAndInstall (const CompileRequest& request, CompileJob& job, InstallStep&& install)
    {
        job.request = request;
        for (int attempt = 0; attempt < kCompileAttempts; ++attempt)
        {
            if (!prepareCompile (job))
                return false;
            runCompileWithoutLock (job);

            const auto freshness = checkCompile (job);
            if (freshness == Freshness::fresh)
            {
                auto& blockEngine = *blocks[(size_t) job.request.block];
                PatternCompiler::applySeeds (blockEngine.state, job.seeds);
                blockEngine.markChanged();
                install (blockEngine, *job.engine, job);
                freeReplacedSteps (job, false);
                return true;
            }
            freeReplacedSteps (job, true);
            if (freshness == Freshness::ended)
                return false;
        }
        return false;
    }

    // Swaps the job's step list into the engine (the old one stays in the job) and gives it the compiled settings
    // and modulation snapshots.
    void installCompiledSteps (PlaybackEngine& engine, CompileJob& job, int clockMultiplier, bool keepPosition) const;

    // Frees what a job still holds, with the processor lock let go of where the caller's hold allows it.
    void releaseJob (CompileJob& job) const;

    //==================================================================================================================
    // Compiling and installing. Those returning bool return false, changing nothing, for an index outside the
    // list or an empty slot.

    bool rebuildPattern (int block, bool keepPosition, const PatternCompileOptions& options, CompiledPattern* out,
                         bool rebuildPlayingBanks);
    bool rebuildPatternBank (int block, int bank, PlaybackEngine& engine, int rootNote, bool keepPosition,
                             CompiledPattern* out);

    bool compileModulatedPattern (int block, CompiledPattern& out);
    bool compileModulatedPatternBank (int block, int bank, int rootNote, CompiledPattern& out);
    bool applyCompiledModulatedPattern (int block, const CompiledPattern& compiled, bool rewind);
    bool applyCompiledModulatedPatternBank (int block, int bank, const CompiledPattern& compiled, bool rewind);
    // Tells onPatternCompiled of an installed result, with the processor lock let go of where the caller's hold allows.
    void notifyCompiledPattern (int block, const CompiledPattern& compiled);
    bool refreshModulatedPattern (int block);
    // Recompiles the blocks the filter picks (every non-void block without one) with their remembered options,
    // keeping their positions.
    void refreshModulatedPatterns (const std::function<bool (const BlockEngine&)>& recompiles = {});

    void applySettingsToPatternEngines (int block);
    void applySettingsToPatternEngines (BlockEngine& blockEngine);
    void setPatternBankActive (int block, int bank, bool active);

    //==================================================================================================================
    // Playback control.

    void stopPattern (int block);
    void stopAll();
    bool resetPatternStep (int block);
    bool resetPatternBankStep (int block, int bank, unsigned int token);
    void setTempoForAll (int bpm);
    void panicAll();
    void clearRoundRobinCounters() { roundRobinCounters.clear(); }

    int findBlockIndex (std::uint64_t blockId) const;
    bool validBlockIndex (int block) const;

    // The list was reordered or shrank: every record kept by block index (held void notes, the sources that reached
    // each block, the internal source of each bank) follows its block, and what names a block that left is
    // forgotten. newIndexOfOldBlock gives each old index its new one, -1 for a block that left.
    void remapBlockIndices (const std::vector<int>& newIndexOfOldBlock);

    //==================================================================================================================
    // Note routing to blocks.

    void handleExternalNoteOn (int note, int velocity, int channel);
    void handleExternalNoteOff (int note, int channel);
    // A note a madrigal hands to one member: range, lane, zone and channel play no part.
    void handleDirectExternalPatternNote (int block, bool isNoteOn, int note, int velocity, int channel);
    // An external note the keys gave a block (channel 0 the window's piano, 1..16), by its channel row.
    struct ExternalNote
    {
        int note = 0;
        int channel = 0;
        bool operator== (const ExternalNote&) const = default;
    };
    // The external notes the zones gave the block that it still sounds: each polyphonic bank's, the ones a void block
    // passes on, a monophonic engine's newest.
    std::vector<ExternalNote> externalNotesHeldBy (int block) const;
    // The block alone takes an external note as if the zones had chosen it, while it still takes the note from the keys
    // (on, in range, its input open to the channel, no madrigal member); its note-off then reaches it as any other.
    bool startBlockForExternalNote (int block, int note, int velocity, int channel);
    void updateHeldVelocity (int note, int velocity);

    std::vector<int> blockIndicesForNoteByLane (int note) const;
    std::string combinationKeyForNote (int note) const;
    int behaviourForNote (int note) const;
    bool blockAcceptsMidiInputChannel (const BlockEngine& block, int channel) const;
    bool bankAcceptsExternalMidiInput (const BlockEngine& block, int bank, int channel) const;

    //==================================================================================================================
    // Polyphonic banks: a polyphonic block gives each note one of its pattern banks A to D. The allocations change
    // only the block's tables; starting and stopping the bank engines is their callers' part. -1 means no bank.

    // An external note (viaRoute false) or a Global Matrix route note (viaRoute true).
    int allocatePolyBankMatchingInput (int block, int note, int channel, bool viaRoute);
    // A note from another pattern (source a block index) or a MIDI pool (source -2000 - pool).
    int allocatePolyBankMatchingInternalSource (int block, int note, int source, int sourceBank, int sourceLane,
                                                bool authorised);
    void firePolyphonicBlock (int block, int note, int velocity, int channel);
    void handleMatrixPolyNote (int block, bool isNoteOn, int note, int velocity);
    // Releases the bank holding an external note (channel 0 or more) or a route note (channel below 0) and tells
    // its engine; returns whether a bank held it.
    bool releaseExternalPolyphonicNote (int block, int note, int channel);
    // The same, then reports the block's changed bank mask.
    void releasePolyphonicBlock (int block, int note, int channel);

    //==================================================================================================================
    // Internal pattern notes: notes that other patterns and MIDI pools play into a block. They start or advance
    // their destination and never stop it; the destination stops when its source is released.

    // Delivers only where the destination's MIDI In names the source.
    void handleInternalPatternNote (int destination, int source, int sourceBank, int sourceLane, bool isNoteOn,
                                    int note, int velocity);
    // Delivers whatever the destination listens to (a madrigal's input).
    void handleAuthorizedInternalPatternNote (int destination, int source, int sourceBank, int sourceLane,
                                              bool isNoteOn, int note, int velocity);
    // Delivers to one bank whose own separate input names the source.
    void handleSeparatedInternalPatternBankNote (int destination, int source, int sourceBank, int sourceLane, int bank,
                                                 bool isNoteOn, int note, int velocity);
    // Stops what a source (sourceBank -1 its main engine) was driving, and what those drove in turn.
    void releaseInternalDestinationsForSource (int source, int sourceBank);
    void resetTrigCycleDescendantsForExternalStart (const std::vector<int>& startedBlocks);

    //==================================================================================================================
    // What the coordinator remembers, for its owner and for inspection.

    const std::map<std::uint64_t, PatternCompileOptions>& getCompileOptionsByBlockId() const
    {
        return compileOptionsByBlockId;
    }
    // Keeps the compile options of these blocks only: the others are gone for good.
    void keepCompileOptionsOnlyOf (const std::set<std::uint64_t>& blockIds)
    {
        std::erase_if (compileOptionsByBlockId,
                       [&blockIds] (const auto& entry) { return blockIds.count (entry.first) == 0; });
    }
    const std::map<std::string, int>& getRoundRobinCounters() const { return roundRobinCounters; }
    const std::map<int, std::vector<int>>& getHeldVoidNoteBlocks() const { return heldVoidNoteBlocks; }
    const std::map<int, int>& getDirectVoidHeldCounts() const { return directVoidHeldCounts; }
    const std::map<int, std::set<int>>& getVoidRouteSourceBanks() const { return voidRouteSourceBanks; }
    const std::map<int, std::set<std::pair<int, int>>>& getAuthorisedRouteSources() const
    {
        return authorisedRouteSources;
    }

private:
    // The external note that last started a monophonic block's main engine, so that its note-off still reaches
    // the engine after the block's MIDI In, live bank or range changed while it was held.
    struct ExternalHold
    {
        int note = -1;
        int channelRow = 0;
    };

    BlockEngine* blockAt (int block) const;
    int behaviourForZone (const std::string& zoneKey) const;
    bool installPrecompiledPattern (BlockEngine& block, PlaybackEngine& engine, const CompiledPattern& compiled,
                                    bool rewind);
    void startMonophonicBlock (int block, int note, int velocity);
    // The host key that a monophonic start just gave the block's main engine, so that its note-off can end it there.
    void noteHostKeyOnMainEngine (int block, int note, int channel);
    // One block of those an external note-on reaches starts on it, and keeps the record its note-off ends it by.
    void startChosenBlock (int block, int note, int velocity, int channel);
    // The polyphonic allocation and start of an external note. A madrigal member takes the madrigal's input in place
    // of its own, so for its notes (anyInput) every active bank qualifies whatever input it names.
    int allocatePolyBankForExternalNote (int block, int note, int channel, bool viaRoute, bool anyInput);
    void startPolyphonicBankForExternalNote (int block, int note, int velocity, int channel, bool anyInput);
    void releaseExternalHolds (int note, int channelRow);
    void removeBlockFromNoteRecords (int block);
    void handleInternalPatternNoteImpl (int destination, int source, int sourceBank, int sourceLane, bool isNoteOn,
                                        int note, int velocity, bool authorised);
    bool startPolyphonicBankFromSource (int destination, int source, int sourceBank, int sourceLane, int note,
                                        int velocity, bool authorised);
    void releaseInternalDestinationsOfBlock (int destination, int source, int sourceBank, std::vector<int>& followUps);
    bool stopDestinationEngine (PlaybackEngine& engine);
    // A polyphonic bank starting on a new note: its step count from 0, a new allocation token, its pattern rebuilt
    // from the note.
    void startBankAfresh (int block, BlockEngine& blockEngine, int bank, PlaybackEngine& bankEngine, int note,
                          bool keepPosition);

    static constexpr int kCompileAttempts = 4;
    enum class Freshness
    {
        fresh, // install it
        stale, // the block changed while it compiled: compile again
        ended  // the request no longer stands: drop it
    };
    bool prepareCompile (CompileJob& job);
    void runCompileWithoutLock (CompileJob& job);
    Freshness checkCompile (CompileJob& job) const;
    PlaybackEngine* targetEngine (const BlockEngine& block, const CompileRequest& request) const;
    void freeReplacedSteps (CompileJob& job, bool alsoTheResult) const;

    bool takesNoteOns() const { return !(listOutOfSight && listOutOfSight()); }
    // A block the keys and zones pass by: the whole list while it is out of sight, else whom the resolver names.
    bool excludedFromXY (int block) const
    {
        return !takesNoteOns() || (excludedFromXYResolver && excludedFromXYResolver (block));
    }

    BlockList& blocks;
    ZoneBehaviours& multiPatternBehaviours;
    PatternCompileHooks compileHooks;
    std::function<int (int note, int candidateCount)> layerChoiceResolver;
    std::function<bool (int blockIndex)> excludedFromXYResolver;
    std::function<bool()> listOutOfSight;
    std::map<std::uint64_t, PatternCompileOptions> compileOptionsByBlockId;
    std::map<std::string, int> roundRobinCounters;
    std::map<int, std::vector<int>> heldVoidNoteBlocks;
    std::map<int, std::set<int>> voidRouteSourceBanks;
    std::map<int, std::set<std::pair<int, int>>> authorisedRouteSources;
    std::map<int, int> directVoidHeldCounts;
    // A release in progress, by (source, source bank), so that routing cycles end; and the destination engines a
    // chain of releases has stopped, so that none is stopped twice before the outermost release returns.
    std::set<std::pair<int, int>> sourcesBeingReleased;
    int releaseChainDepth = 0;
    std::set<const PlaybackEngine*> enginesStoppedInReleaseChain;
    std::map<std::uint64_t, ExternalHold> externalHoldsByBlockId;
    juce::Random* random = &juce::Random::getSystemRandom();
    ProcessorLock* processorLock = nullptr;
};
