/*
 * Builds the matrix modulation of one voice's compile, keeps it in a single cache entry and
 * applies it to the entries, settings and stack rows. The bank hook opens a compile by raising a
 * serial; the hooks after it ask compileModulationFor, which reuses the entry as long as serial,
 * block, note and banks match. The cache and the evaluator are shared, so they are used under
 * compileModulationLock. The direct calls open a compile of their own, while the queries at the
 * end bypass the cache and evaluate the Global Matrix rows anew.
 */
#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"

#include <algorithm>

// How the Global Matrix and the Pattern Matrix enter a compile: the hooks the coordinator passes to every compile,
// the pattern bank and zone layer choices, and which blocks a change of the sources recompiles.
//
// A compile runs with the model lock held and the processor lock let go of, so everything here reads only what the
// model lock keeps still (the rows, the block list, the madrigals) and the atomic source values; it writes nothing the
// audio thread reads.

namespace
{
bool validIndex (const VelmoAudioProcessor::BlockList& blocks, int blockIndex)
{
    // The range is tested first: a negative index cast to size_t would read far outside the list.
    // An empty slot counts as invalid, so callers may dereference after a true.
    return blockIndex >= 0 && blockIndex < (int) blocks.size() && blocks[(size_t) blockIndex] != nullptr;
}

// A row on the Pattern Bank, active or one a lane amount may wake.
bool rowsAimAtThePatternBank (const std::array<ModMatrixRow, 8>& rows)
{
    return std::any_of (rows.begin(), rows.end(), [] (const ModMatrixRow& row) { return row.destinationId == 3; });
}
} // namespace

ModulationSourceSnapshot VelmoAudioProcessor::getModSourceSnapshot() const
{
    // Two calls may return different positions while the sources move. Code that needs one
    // consistent set for several rows has to keep the result, as compileSnapshot does.
    return takeModulationSourceSnapshot (sourceValues);
}

void VelmoAudioProcessor::setModulationRandomSource (juce::Random& source)
{
    // A compile may be using the evaluator, so it is replaced under the same lock the hooks take.
    const juce::ScopedLock lock (compileModulationLock);
    modulationEvaluator = ModulationEvaluator (source);
    // Only the address is kept here, so the source has to outlive its use by this processor.
    modulationRandom = &source;
    // The cached modulation was built with the evaluator just replaced.
    compileModulationCache.modulation.reset();
}

// Describes the block list by position: entry i of blockIds and of ranges belongs to block i. It
// reads the list without taking a lock, so the caller must keep the list still. Callers hold the
// store in a local for as long as they use its view.
VelmoAudioProcessor::GlobalMatrixArrangementStore VelmoAudioProcessor::gatherGlobalMatrixArrangement() const
{
    GlobalMatrixArrangementStore store;
    store.blockIds.reserve (blocks.size());
    store.ranges.reserve (blocks.size());
    for (const auto& block : blocks)
    {
        if (block == nullptr)
        {
            // An empty slot still gets an entry; skipping it would shift each later block to the
            // wrong index.
            store.blockIds.push_back (kInvalidBlockId);
            store.ranges.push_back ({});
            continue;
        }
        store.blockIds.push_back (block->state.blockId);
        // The low end lies above the high end, so no note can fall inside: note 60 would have to
        // be at least 128 and at most -1.
        if (madrigalIndexForBlockId (block->state.blockId) >= 0)
            store.ranges.push_back ({128, -1}); // a madrigal member is in no zone
        else
            store.ranges.push_back ({block->state.noteMin, block->state.noteMax});
    }
    store.madrigals = madrigals;
    return store;
}

//======================================================================================================================
// One compile's modulation

void VelmoAudioProcessor::beginCompileModulation()
{
    // Call with compileModulationLock held, before the first compileModulationFor of a compile.
    auto& cache = compileModulationCache;
    // Resetting the modulation alone would not be enough, because an empty one with a matching key
    // reads as "nothing to modulate". With the serial raised from 7 to 8, an entry built under 7
    // no longer matches and is built again.
    ++cache.compileSerial;
    cache.hasSnapshot = false;
    cache.modulation.reset();
}

const ModulationSourceSnapshot& VelmoAudioProcessor::compileSnapshot()
{
    // Taken once per compile, when a row first needs it, so that all its rows read the same positions.
    auto& cache = compileModulationCache;
    if (!cache.hasSnapshot)
    {
        cache.snapshot = getModSourceSnapshot();
        cache.hasSnapshot = true;
    }
    // The reference points into the cache, so a later compile that takes its own snapshot changes
    // what it shows.
    return cache.snapshot;
}

// Returns null when the index is invalid or no row is active, which callers take as "leave the
// data as it is". The pointer leads into the cache: use it under the same hold of
// compileModulationLock, since the next compile or another key destroys the object.
const CompileModulation* VelmoAudioProcessor::compileModulationFor (int blockIndex, int rootNote, int requestedBank,
                                                                    int resolvedBank)
{
    if (!validIndex (blocks, blockIndex))
        return nullptr;

    auto& cache = compileModulationCache;
    // One entry is kept, so all four values must match as well as the serial: asking for note 60,
    // then 64, then 60 again builds three times. A remembered null is answered here too, without
    // looking at the rows again.
    if (cache.builtSerial == cache.compileSerial && cache.blockIndex == blockIndex && cache.rootNote == rootNote &&
        cache.requestedBank == requestedBank && cache.resolvedBank == resolvedBank)
        return cache.modulation.has_value() ? &*cache.modulation : nullptr;

    // The key is written before the early return below, so that the answer "no active row" is
    // remembered for the other hooks of this compile.
    cache.modulation.reset();
    cache.builtSerial = cache.compileSerial;
    cache.blockIndex = blockIndex;
    cache.rootNote = rootNote;
    cache.requestedBank = requestedBank;
    cache.resolvedBank = resolvedBank;

    const auto& block = *blocks[(size_t) blockIndex];
    const auto isActive = [] (const ModMatrixRow& row) { return row.isActive(); };
    const bool anyGlobalRow = std::any_of (globalModMatrixRows.begin(), globalModMatrixRows.end(), isActive);
    const auto& patternRows = block.state.stepFx.patternMatrix;
    // Without an active row the compile stays as it is, and gathers nothing.
    if (!anyGlobalRow && std::none_of (patternRows.begin(), patternRows.end(), isActive))
        return nullptr;
    // Only rows that reach a block need to know where the blocks are.
    GlobalMatrixArrangementStore arrangement;
    // With only Pattern Matrix rows active, the arrangement stays empty and the walk over the
    // blocks is spared.
    if (anyGlobalRow)
        arrangement = gatherGlobalMatrixArrangement();

    CompileModulation::Inputs inputs;
    inputs.blockIndex = blockIndex;
    inputs.rootNote = rootNote;
    inputs.requestedBank = requestedBank;
    inputs.resolvedBank = resolvedBank;
    inputs.pattern = &block.state;
    inputs.globalRows = &globalModMatrixRows;
    inputs.selections = globalPatternEvents.selections();
    inputs.arrangement = arrangement.view();
    // The held values must be collected before inputs.globalHeld is set from the cache on the next
    // line.
    collectCompileHeldValues (blockIndex, requestedBank, resolvedBank, inputs.patternHeld, cache.globalHeld);
    inputs.globalHeld = cache.globalHeld;

    // The snapshot is taken here unless this compile already has one, so a rebuild for another key
    // still reads the same source positions.
    cache.modulation.emplace (modulationEvaluator, compileSnapshot(), inputs);
    return &*cache.modulation;
}

void VelmoAudioProcessor::installCompileHooks()
{
    // The hooks capture this processor, so they must not be called after it is gone. The
    // coordinator has to exist before they are installed.
    PatternCompileHooks hooks;
    // The bank hook comes first in every compile: it starts the compile's modulation.
    hooks.resolvePatternBank = [this] (int bank, int blockIndex)
    {
        const juce::ScopedLock lock (compileModulationLock);
        // Comes before the early returns, so that a compile whose bank stays put also drops what
        // the previous one built.
        beginCompileModulation();
        if (!validIndex (blocks, blockIndex))
            return bank;
        const auto& state = blocks[(size_t) blockIndex]->state;
        if (state.stepFx.midiInputHandling == 1 || !rowsAimAtThePatternBank (state.stepFx.patternMatrix))
            return bank; // nothing can move it: no sources are read
        return resolveMatrixPatternBankForBlock (blockIndex, bank);
    };
    hooks.modulateEntries =
        [this] (std::vector<IntervalEntry>& entries, int blockIndex, int rootNote, int requestedBank, int resolvedBank)
    {
        const juce::ScopedLock lock (compileModulationLock);
        // This hook and the two below pass the same kind of key, so within one compile the first
        // builds the modulation and the others reuse it.
        if (const auto* modulation = compileModulationFor (blockIndex, rootNote, requestedBank, resolvedBank))
            modulation->modulateEntries (entries);
    };
    hooks.modulateSettings = [this] (SequenceSettings& settings, PatternRuntimeState& runtime, int blockIndex,
                                     int stepCount, int rootNote, int requestedBank, int resolvedBank)
    {
        const juce::ScopedLock lock (compileModulationLock);
        if (const auto* modulation = compileModulationFor (blockIndex, rootNote, requestedBank, resolvedBank))
            modulation->modulateSettings (settings, runtime, stepCount);
    };
    hooks.modulateStackRows = [this] (std::vector<IntervalEntry>& entries, const SequenceSettings& settings,
                                      int blockIndex, int rootNote, int requestedBank, int resolvedBank)
    {
        const juce::ScopedLock lock (compileModulationLock);
        if (const auto* modulation = compileModulationFor (blockIndex, rootNote, requestedBank, resolvedBank))
            modulation->modulateStackRows (entries, settings);
    };
    // What the engine applies at each step and hit without a recompile: the held values of the compiled voice.
    hooks.buildRuntimeScalarSnapshot = [this] (int blockIndex, int requestedBank, int resolvedBank)
    { return buildPatternRuntimeScalarSnapshot (blockIndex, requestedBank, resolvedBank); };
    hooks.buildEventCadenceSnapshot = [this] (int blockIndex, int requestedBank, int resolvedBank)
    { return buildPatternEventCadenceSnapshot (blockIndex, requestedBank, resolvedBank); };
    coordinator->setCompileHooks (std::move (hooks));
}

//======================================================================================================================
// Called directly: gathered afresh

void VelmoAudioProcessor::applyModulationToEntries (std::vector<IntervalEntry>& entries, int blockIndex, int rootNote,
                                                    int requestedBank, int resolvedBank)
{
    const juce::ScopedLock lock (compileModulationLock);
    // Without this, a call with the same key as the last compile would get that compile's
    // modulation and old source positions.
    beginCompileModulation();
    if (const auto* modulation = compileModulationFor (blockIndex, rootNote, requestedBank, resolvedBank))
        modulation->modulateEntries (entries);
}

void VelmoAudioProcessor::applyModulationToSettings (SequenceSettings& settings, PatternRuntimeState& runtime,
                                                     int blockIndex, int stepCount, int rootNote, int requestedBank,
                                                     int resolvedBank)
{
    const juce::ScopedLock lock (compileModulationLock);
    beginCompileModulation();
    if (const auto* modulation = compileModulationFor (blockIndex, rootNote, requestedBank, resolvedBank))
        modulation->modulateSettings (settings, runtime, stepCount);
}

void VelmoAudioProcessor::applyPatternStackModulation (std::vector<IntervalEntry>& entries,
                                                       const SequenceSettings& settings, int blockIndex, int rootNote,
                                                       int requestedBank, int resolvedBank)
{
    const juce::ScopedLock lock (compileModulationLock);
    beginCompileModulation();
    if (const auto* modulation = compileModulationFor (blockIndex, rootNote, requestedBank, resolvedBank))
        modulation->modulateStackRows (entries, settings);
}

int VelmoAudioProcessor::resolveMatrixLayerChoice (int note, int layerCount)
{
    // With one layer or none there is nothing to choose, so neither the sources nor the evaluator
    // are touched.
    if (layerCount <= 1)
        return 0;
    // Gathered before the lock, which guards the evaluator and the cache and not the block list; a
    // compile waits less that way.
    const auto arrangement = gatherGlobalMatrixArrangement();
    const juce::ScopedLock lock (compileModulationLock);
    return resolveGlobalLayerChoice (globalModMatrixRows, globalPatternEvents.selections(), arrangement.view(), note,
                                     layerCount, getModSourceSnapshot(), modulationEvaluator);
}

//======================================================================================================================
// The Global Matrix rows as they act

EffectiveGlobalModMatrixRows
VelmoAudioProcessor::getGlobalModMatrixRowsForBlockAndNote (int blockIndex, int note,
                                                            ModulationEvaluator::HeldValues held)
{
    const auto arrangement = gatherGlobalMatrixArrangement();
    const juce::ScopedLock lock (compileModulationLock);
    // The rows are evaluated first and then narrowed to those that reach the block, against the
    // arrangement gathered above.
    auto rows = buildEffectiveGlobalModMatrixRows (globalModMatrixRows, globalPatternEvents.selections(),
                                                   getModSourceSnapshot(), modulationEvaluator, held);
    rows.keepRowsReachingBlock (blockIndex, note, arrangement.view());
    return rows;
}

EffectiveGlobalModMatrixRows VelmoAudioProcessor::getGlobalModMatrixRowsForBlock (int blockIndex)
{
    // -1 lies outside the MIDI notes 0 to 127, so no particular note is named.
    return getGlobalModMatrixRowsForBlockAndNote (blockIndex, -1);
}

EffectiveGlobalModMatrixRows VelmoAudioProcessor::getGlobalModMatrixRowsForNote (int note)
{
    const auto arrangement = gatherGlobalMatrixArrangement();
    const juce::ScopedLock lock (compileModulationLock);
    auto rows = buildEffectiveGlobalModMatrixRows (globalModMatrixRows, globalPatternEvents.selections(),
                                                   getModSourceSnapshot(), modulationEvaluator, {});
    rows.keepRowsReachingNote (note, arrangement.view());
    return rows;
}

bool VelmoAudioProcessor::isBlockModulated (int blockIndex)
{
    if (!validIndex (blocks, blockIndex))
        return false;
    const auto arrangement = gatherGlobalMatrixArrangement();
    const juce::ScopedLock lock (compileModulationLock);
    // No held values are passed, so the answer rests on the rows, the selections and the source
    // positions at this moment, and may differ at the next call.
    const auto rows = buildEffectiveGlobalModMatrixRows (globalModMatrixRows, globalPatternEvents.selections(),
                                                         getModSourceSnapshot(), modulationEvaluator, {});
    return CompileModulation::isModulated (blocks[(size_t) blockIndex]->state, blockIndex, rows, arrangement.view());
}

// Evaluates the rows once for the whole list, so all blocks are judged against the same source
// positions, which a loop over isBlockModulated would not ensure. It returns ids because an index
// shifts when an earlier block is removed.
std::vector<std::uint64_t> VelmoAudioProcessor::collectModulatedBlockIds()
{
    std::vector<std::uint64_t> ids;
    const auto arrangement = gatherGlobalMatrixArrangement();
    const juce::ScopedLock lock (compileModulationLock);
    const auto rows = buildEffectiveGlobalModMatrixRows (globalModMatrixRows, globalPatternEvents.selections(),
                                                         getModSourceSnapshot(), modulationEvaluator, {});
    // The loop runs by index because isModulated needs the block's place in the arrangement. The
    // null test must stay ahead of the calls on the block.
    for (int index = 0; index < (int) blocks.size(); ++index)
        if (const auto* block = blocks[(size_t) index].get();
            block != nullptr && !block->isVoidPattern() &&
            CompileModulation::isModulated (block->state, index, rows, arrangement.view()))
            ids.push_back (block->state.blockId);
    return ids;
}
