#include "playback/PatternSettingsToEngine.h"
#include "playback/PlaybackCoordinator.h"

#include <algorithm>

// Compiling a block's pattern and putting the result on its engines, all through one path (prepare under the
// processor lock, compile without it, install under it, free without it): see the header.

namespace
{
constexpr float kNoteLength = 1.0f;

PatternCompileOptions bankRebuildOptions (int bank, int rootNote)
{
    PatternCompileOptions options;
    options.bank = BlockEngine::clampBank (bank);
    options.rootNote = std::clamp (rootNote, 0, 127);
    options.stepFxRowCount = -1;
    options.patternLength = -1;
    options.applyBankSequenceLayer = true;
    options.forceStepFxMode = true;
    return options;
}

// The bank plays a note it was given, from steps compiled for that note.
bool playsItsOwnNote (const BlockEngine& block, int bank)
{
    const auto* bankEngine = block.bankEngines[(size_t) bank].get();
    return bankEngine != nullptr && block.bankNote[(size_t) bank] >= 0 && bankEngine->isPlaying();
}
} // namespace

//======================================================================================================================
// The path

PlaybackEngine* PlaybackCoordinator::targetEngine (const BlockEngine& block, const CompileRequest& request) const
{
    if (request.engine != nullptr)
        return request.engine;
    if (request.bank < 0)
        return block.engine.get();
    return block.bankEngines[(size_t) BlockEngine::clampBank (request.bank)].get();
}

bool PlaybackCoordinator::prepareCompile (CompileJob& job)
{
    auto* blockEngine = blockAt (job.request.block);
    if (blockEngine == nullptr)
        return false;
    auto* engine = targetEngine (*blockEngine, job.request);
    if (engine == nullptr)
        return false;

    job.blockId = blockEngine->state.blockId;
    job.generation = blockEngine->generation;
    job.engine = engine;
    job.wasVoid = blockEngine->isVoidPattern();

    // A bank engine of the block started for a note: a later start for another note takes the bank from it.
    const int bank = BlockEngine::clampBank (job.request.bank);
    job.checksBankToken = job.request.bank >= 0 && engine == blockEngine->bankEngines[(size_t) bank].get();
    job.bankToken = job.checksBankToken ? blockEngine->bankAllocationTokens[(size_t) bank].load() : 0u;

    job.copiesForRouteBanks = job.request.feedsRouteBanks && blockEngine->isPolyphonic() &&
                              blockEngine->anyActiveBankTakesGlobalMatrixRoute();
    job.engineLacksStores = !engine->hasPlayingStores();
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        const auto* bankEngine = blockEngine->bankEngines[(size_t) bank].get();
        job.routeBankLacksStores[(size_t) bank] =
            job.copiesForRouteBanks && bankEngine != nullptr && !bankEngine->hasPlayingStores();
    }
    // The audio thread writes the played root (the Global Matrix route); everything else in the state belongs to the
    // holder of the model lock, and the compile reads it in place.
    job.runtimeState = blockEngine->state.runtimeState;
    return true;
}

void PlaybackCoordinator::runCompileWithoutLock (CompileJob& job)
{
    // The block outlives the compile: only a holder of the model lock, which the caller is, removes blocks.
    const auto& source = *blocks[(size_t) job.request.block];
    const ProcessorLock::ScopedRelease unlocked (processorLock);

    job.compiled = PatternCompiler::compileWithoutWriting (source.state, job.runtimeState, job.request.block,
                                                           job.request.options, compileHooks, *random, job.seeds);

    auto& built = static_cast<PlaybackSequence&> (job.compiled.build);
    if (job.request.keepCompiled)
        job.engineSteps = built;
    else
        job.engineSteps = std::move (built);

    if (job.copiesForRouteBanks)
        for (auto& steps : job.routeBankSteps)
            steps = job.engineSteps;

    if (job.engineLacksStores && job.stores.empty())
        job.stores = PlaybackEngine::PlayingStores::allocate();
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        if (job.routeBankLacksStores[(size_t) bank] && job.routeBankStores[(size_t) bank].empty())
            job.routeBankStores[(size_t) bank] = PlaybackEngine::PlayingStores::allocate();
}

PlaybackCoordinator::Freshness PlaybackCoordinator::checkCompile (CompileJob& job) const
{
    auto* blockEngine = blockAt (job.request.block);
    if (blockEngine == nullptr || blockEngine->state.blockId != job.blockId)
    {
        // Moved within the list: compile again at its new index, which the hooks see.
        const int moved = findBlockIndex (job.blockId);
        if (moved < 0)
            return Freshness::ended;
        job.request.block = moved;
        return Freshness::stale;
    }

    if (blockEngine->isVoidPattern() != job.wasVoid)
        return Freshness::ended;
    if (job.checksBankToken &&
        blockEngine->bankAllocationTokens[(size_t) BlockEngine::clampBank (job.request.bank)].load() != job.bankToken)
        return Freshness::ended;
    if (targetEngine (*blockEngine, job.request) != job.engine || blockEngine->generation != job.generation)
        return Freshness::stale;
    return Freshness::fresh;
}

void PlaybackCoordinator::freeReplacedSteps (CompileJob& job, bool alsoTheResult) const
{
    const ProcessorLock::ScopedRelease unlocked (processorLock);
    job.engineSteps = {};
    for (auto& steps : job.routeBankSteps)
        steps = {};
    job.seeds = {};
    if (alsoTheResult)
        job.compiled = {};
}

void PlaybackCoordinator::releaseJob (CompileJob& job) const
{
    freeReplacedSteps (job, true);
    const auto unused = [] (const PlaybackEngine::PlayingStores& stores) { return !stores.empty(); };
    if (!unused (job.stores) && std::none_of (job.routeBankStores.begin(), job.routeBankStores.end(), unused))
        return;
    const ProcessorLock::ScopedRelease unlocked (processorLock); // what the engines did not need after all
    job.stores = {};
    job.routeBankStores = {};
}

void PlaybackCoordinator::installCompiledSteps (PlaybackEngine& engine, CompileJob& job, int clockMultiplier,
                                                bool keepPosition) const
{
    engine.adoptPlayingStores (job.stores);
    engine.setSequence (std::move (job.engineSteps), keepPosition);
    const auto& compiled = job.compiled;
    engine.setCompiledStepTotal (compiled.settings.clockBanks[0].clockTotalSteps);
    applySettingsToEngine (engine, compiled.settings, clockMultiplier, &compiled.runtimeState, kNoteLength);
    engine.setPatternRandomScalarModulation (compiled.runtimeScalarSnapshot);
    engine.setPatternEventCadenceModulation (compiled.eventCadenceSnapshot);
}

//======================================================================================================================
// Rebuilds

bool PlaybackCoordinator::rebuildPattern (int block, bool keepPosition, const PatternCompileOptions& options,
                                          CompiledPattern* out, bool rebuildPlayingBanks)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr || blockEngine->engine == nullptr)
        return false;

    if (blockEngine->isVoidPattern())
    {
        if (out != nullptr)
            *out = CompiledPattern{};
        return true;
    }

    compileOptionsByBlockId[blockEngine->state.blockId] = options;

    CompileRequest request;
    request.block = block;
    request.options = options;
    request.keepCompiled = out != nullptr || onPatternCompiled != nullptr;
    request.feedsRouteBanks = true;

    CompileJob job;
    const bool installed = compileAndInstall (
        request, job,
        [this, keepPosition] (BlockEngine& target, PlaybackEngine& engine, CompileJob& compiledJob)
        {
            const int index = compiledJob.request.block;
            installCompiledSteps (engine, compiledJob,
                                  target.inputClockMultiplier (BlockEngine::clampBank (compiledJob.compiled.bank)),
                                  keepPosition);

            auto* after = blockAt (index);
            if (after == nullptr || !after->isPolyphonic() || !after->anyActiveBankTakesGlobalMatrixRoute())
                return;

            // Banks fed by the Global Matrix route all play the main pattern, at the live bank's rate. A bank playing
            // a routed note keeps the steps built on that note, with its own channel, until its own compile for the
            // note replaces them: the main pattern is built on the block's last root and sends on the block's
            // channel, and the audio thread may play blocks before that compile is done.
            const int multiplier = after->inputClockMultiplier (after->liveBankIndex());
            for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
            {
                auto* bankEngine = after->bankEngines[(size_t) bank].get();
                if (bankEngine == nullptr || playsItsOwnNote (*after, bank))
                    continue;
                auto& steps = compiledJob.routeBankSteps[(size_t) bank];
                if (!compiledJob.copiesForRouteBanks)
                    steps = engine.getSequence(); // the route was switched on unseen: copied here, once
                // Stores made with the copy, without the lock; setSequence makes them itself only when none came.
                bankEngine->adoptPlayingStores (compiledJob.routeBankStores[(size_t) bank]);
                bankEngine->setSequence (std::move (steps), true);
                bankEngine->setCompiledStepTotal (compiledJob.compiled.settings.clockBanks[0].clockTotalSteps);
                applySettingsToEngine (*bankEngine, compiledJob.compiled.settings, multiplier,
                                       &compiledJob.compiled.runtimeState, kNoteLength);
                bankEngine->setPatternRandomScalarModulation (compiledJob.compiled.runtimeScalarSnapshot);
                bankEngine->setPatternEventCadenceModulation (compiledJob.compiled.eventCadenceSnapshot);
            }
        });

    if (!installed)
    {
        releaseJob (job);
        return false;
    }
    notifyCompiledPattern (job.request.block, job.compiled);

    block = job.request.block;
    blockEngine = blockAt (block);
    if (blockEngine != nullptr && blockEngine->isPolyphonic() && keepPosition && rebuildPlayingBanks)
    {
        for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        {
            if (blockEngine = blockAt (block); blockEngine == nullptr)
                break;
            if (playsItsOwnNote (*blockEngine, bank))
                rebuildPatternBank (block, bank, *blockEngine->bankEngines[(size_t) bank],
                                    blockEngine->bankNote[(size_t) bank], true, nullptr);
        }
    }

    if (out != nullptr)
        *out = std::move (job.compiled);
    releaseJob (job);
    return true;
}

bool PlaybackCoordinator::rebuildPatternBank (int block, int bank, PlaybackEngine& engine, int rootNote,
                                              bool keepPosition, CompiledPattern* out)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr || blockEngine->isVoidPattern())
        return false;

    CompileRequest request;
    request.block = block;
    request.bank = BlockEngine::clampBank (bank);
    request.engine = &engine;
    request.options = bankRebuildOptions (bank, rootNote);
    request.keepCompiled = out != nullptr;

    CompileJob job;
    const bool installed = compileAndInstall (
        request, job,
        [this, keepPosition] (BlockEngine& target, PlaybackEngine& into, CompileJob& compiledJob)
        {
            installCompiledSteps (into, compiledJob, target.inputClockMultiplier (compiledJob.request.options.bank),
                                  keepPosition);
        });

    if (installed && out != nullptr)
        *out = std::move (job.compiled);
    releaseJob (job);
    return installed;
}

//======================================================================================================================
// Modulated patterns: compiled with the remembered options and put in place without a restart of the engine

bool PlaybackCoordinator::compileModulatedPattern (int block, CompiledPattern& out)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr || blockEngine->isVoidPattern())
        return false;

    const auto remembered = compileOptionsByBlockId.find (blockEngine->state.blockId);
    CompileRequest request;
    request.block = block;
    request.options = remembered != compileOptionsByBlockId.end() ? remembered->second : PatternCompileOptions{};
    request.keepCompiled = true;

    // Nothing is installed: only what the compile seeded goes into the block.
    CompileJob job;
    const bool compiled = compileAndInstall (request, job, [] (BlockEngine&, PlaybackEngine&, CompileJob&) {});
    if (compiled)
        out = std::move (job.compiled);
    releaseJob (job);
    return compiled;
}

bool PlaybackCoordinator::compileModulatedPatternBank (int block, int bank, int rootNote, CompiledPattern& out)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return false;

    CompileRequest request;
    request.block = block;
    request.bank = BlockEngine::clampBank (bank);
    request.engine = blockEngine->engine.get(); // only a target to check; nothing is installed
    request.options.bank = BlockEngine::clampBank (bank);
    request.options.rootNote = std::clamp (rootNote, -1, 127);
    request.options.forceStepFxMode = true;
    request.keepCompiled = true;
    if (request.engine == nullptr)
        request.engine = blockEngine->bankEngines[(size_t) request.bank].get();
    if (request.engine == nullptr)
    {
        // No engine to check against: nothing can go stale that the result is installed on.
        out = blockEngine->compilePattern (block, request.options, compileHooks, *random);
        return true;
    }

    CompileJob job;
    const bool compiled = compileAndInstall (request, job, [] (BlockEngine&, PlaybackEngine&, CompileJob&) {});
    if (compiled)
        out = std::move (job.compiled);
    releaseJob (job);
    return compiled;
}

bool PlaybackCoordinator::installPrecompiledPattern (BlockEngine& block, PlaybackEngine& engine,
                                                     const CompiledPattern& compiled, bool rewind)
{
    // The caller keeps its pattern, so the engine gets a copy of the steps, made without the lock where it can be.
    CompileJob job;
    {
        const ProcessorLock::ScopedRelease unlocked (processorLock);
        job.engineSteps = compiled.build;
    }
    job.compiled.settings = compiled.settings;
    job.compiled.runtimeState = compiled.runtimeState;
    job.compiled.runtimeScalarSnapshot = compiled.runtimeScalarSnapshot;
    job.compiled.eventCadenceSnapshot = compiled.eventCadenceSnapshot;

    engine.setHoldReschedule (true);
    installCompiledSteps (engine, job, block.inputClockMultiplier (BlockEngine::clampBank (compiled.bank)), true);
    if (rewind)
        engine.setCurrentStepIndex (0);
    engine.setHoldReschedule (false);
    block.markChanged();
    releaseJob (job);
    return true;
}

bool PlaybackCoordinator::applyCompiledModulatedPattern (int block, const CompiledPattern& compiled, bool rewind)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr || blockEngine->engine == nullptr)
        return false;
    return installPrecompiledPattern (*blockEngine, *blockEngine->engine, compiled, rewind);
}

bool PlaybackCoordinator::applyCompiledModulatedPatternBank (int block, int bank, const CompiledPattern& compiled,
                                                             bool rewind)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return false;

    auto* engine = blockEngine->bankEngines[(size_t) BlockEngine::clampBank (bank)].get();
    if (engine == nullptr || !engine->isPlaying())
        return false;
    return installPrecompiledPattern (*blockEngine, *engine, compiled, rewind);
}

void PlaybackCoordinator::notifyCompiledPattern (int block, const CompiledPattern& compiled)
{
    // The listener may copy the whole result, which for a big pattern takes longer than the audio thread may wait:
    // the result is in place, so the lock is let go of while it is told.
    if (!onPatternCompiled)
        return;
    const ProcessorLock::ScopedRelease unlocked (processorLock);
    onPatternCompiled (block, compiled);
}

bool PlaybackCoordinator::refreshModulatedPattern (int block)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr || blockEngine->engine == nullptr || blockEngine->isVoidPattern())
        return false;

    const auto remembered = compileOptionsByBlockId.find (blockEngine->state.blockId);
    CompileRequest request;
    request.block = block;
    request.options = remembered != compileOptionsByBlockId.end() ? remembered->second : PatternCompileOptions{};
    request.keepCompiled = onPatternCompiled != nullptr;

    CompileJob job;
    const bool installed = compileAndInstall (
        request, job,
        [this] (BlockEngine& target, PlaybackEngine& engine, CompileJob& compiledJob)
        {
            engine.setHoldReschedule (true);
            installCompiledSteps (engine, compiledJob,
                                  target.inputClockMultiplier (BlockEngine::clampBank (compiledJob.compiled.bank)),
                                  true);
            engine.setCurrentStepIndex (0);
            engine.setHoldReschedule (false);
        });
    if (installed)
        notifyCompiledPattern (job.request.block, job.compiled);
    releaseJob (job);
    return installed;
}

void PlaybackCoordinator::refreshModulatedPatterns (const std::function<bool (const BlockEngine&)>& recompiles)
{
    // Rebuilt from scratch, so the options of blocks that are gone or void are dropped.
    std::map<std::uint64_t, PatternCompileOptions> kept;
    for (int block = 0; block < (int) blocks.size(); ++block)
    {
        auto* blockEngine = blockAt (block);
        if (blockEngine == nullptr || blockEngine->isVoidPattern())
            continue;

        const auto blockId = blockEngine->state.blockId;
        const auto remembered = compileOptionsByBlockId.find (blockId);
        const auto options = remembered != compileOptionsByBlockId.end() ? remembered->second : PatternCompileOptions{};
        kept[blockId] = options;
        if (!recompiles || recompiles (*blockEngine))
            rebuildPattern (block, true, options, nullptr, true);
    }
    compileOptionsByBlockId = std::move (kept);
}
