/*
 * Turns a pattern's stored state into a CompiledPattern: it picks the bank, overlays that bank's
 * layer on the settings, lets the hooks modulate rows and settings, builds the steps and then
 * fills in clock lengths and MIDI output. compileWithoutWriting does this against const state and
 * reports any bank or layer initialisation through the seeds. applySeeds moves those into the
 * state, and compile runs the two in that order. Each stage reads what earlier ones left in the
 * compiled copy, so their order matters.
 */
#include "model/PatternCompiler.h"

#include "model/BankSequenceLayer.h"
#include "model/IntervalEntryBuilder.h"
#include "model/MidiCodes.h"
#include "model/ModelConversions.h"
#include "model/PatternFollowRows.h"
#include "model/PatternGenerator.h"
#include "model/PlaybackSequenceBuilder.h"
#include "model/SequenceRouting.h"

#include <algorithm>

namespace
{
constexpr int kVoidPattern = 1;
constexpr int kPolyphonic = 1;
constexpr int kPatternBankDestination = 3;
constexpr int kLpbMode = 1;
constexpr int kFitMode = 2;

bool isBankIndex (int bank)
{
    return bank >= 0 && bank < PatternState::kBankCount;
}

bool patternMatrixTargetsTheBank (const StepFxPattern& stepFx)
{
    return std::any_of (stepFx.patternMatrix.begin(), stepFx.patternMatrix.end(),
                        [] (const ModMatrixRow& row)
                        { return row.isActive() && row.destinationId == kPatternBankDestination; });
}

// Steps the builder left without a length take the Step mode division of the clock bank routed by the note; in
// LPB and Fit mode the engine works their length out itself.
void applyClockDefaults (CompiledPattern& compiled)
{
    // The settings and the note are read as the hooks left them, so modulation can change which
    // clock bank applies.
    const int bankIndex =
        resolveClockBankForNote (compiled.settings, compiled.runtimeState, compiled.runtimeState.lastPlayedMidiNote);
    const auto& bank = compiled.settings.clockBanks[(std::size_t) bankIndex];
    if (bank.clockModeState == kLpbMode || bank.clockModeState == kFitMode)
        return;

    const double length = stepLengthBeatsForClockResolution (bank.clockResolutionValue);
    const int rhythm = std::clamp (bank.clockRhythmMode, 0, 2);
    const int swing = std::clamp (bank.clockSwingPercent, 10, 90);
    for (auto& step : compiled.build.steps)
    {
        // A step that already has a length also keeps its own rhythm and swing. With division 3,
        // the remaining steps get 1.0 quarter note each.
        if (step.lengthPpq > 0.0)
            continue;
        step.lengthPpq = length;
        step.rhythm = rhythm;
        step.swingPercent = swing;
    }
}

// The rows the StepFX page shows of a bank that follows the pattern; none for a user-defined bank, which shows the rows
// it holds.
int shownStepFxRows (const CompiledPattern& compiled, const StepFxBankData& bank)
{
    if (bank.mode > kStepFxModeFollowPattern)
        return 0;
    // The entries are not yet merged with the StepFX rows when this runs, so the length comes from
    // the intervals alone.
    const int notes = std::max (1, PatternGenerator::predictLength (buildLegacyIntervals (compiled.entries)));
    return PatternFollow::shownRowCount (notes, bank.patternCutStepCount, bank.patternCutSourceStepCount,
                                         bank.patternFoldStepCount);
}

int midiOutCodeFor (const StepFxPattern& stepFx, int bank)
{
    const auto& bankData = stepFx.banks[(std::size_t) std::clamp (bank, 0, PatternState::kBankCount - 1)];
    const int code = bankData.separateMidiOutput ? bankData.midiOutChannel : stepFx.midiOutChannel;
    if (code == MidiCodes::globalMatrixRoute || code == MidiCodes::noOutput)
        return code;
    // The two special codes have returned by now; any other value is forced onto a channel, so 0
    // becomes 1 and 20 becomes 16.
    return std::clamp (code, 1, 16);
}
} // namespace

bool PatternCompiler::initialiseBankFromAIfUnvisited (PatternState& state, int bank)
{
    // Bank A is the source of the copy, so it is never filled itself, and a negative bank is
    // ignored too.
    if (bank <= 0)
        return false;
    bank = std::min (bank, PatternState::kBankCount - 1);
    const bool filled = state.stepFx.initialiseBankFromAIfUnvisited (bank);
    // The layer is copied only once the layers are initialised. Until then, compileWithoutWriting
    // can fill them from the sequence settings instead.
    if (filled && state.stepFxBankSequenceLayersInitialised)
        state.bankSequenceLayers[(std::size_t) bank] = state.bankSequenceLayers[0];
    return filled;
}

CompiledPattern PatternCompiler::compile (PatternState& state, int blockIndex, const PatternCompileOptions& options,
                                          const PatternCompileHooks& hooks, juce::Random& random)
{
    PatternCompileSeeds seeds;
    auto compiled = compileWithoutWriting (state, state.runtimeState, blockIndex, options, hooks, random, seeds);
    // The seeds go in after the compile has finished, because it reads the state throughout.
    applySeeds (state, seeds);
    return compiled;
}

// Moves only the visited bank out of the seeds' StepFX copy, so the state's other banks stay as
// they are, while the layers are replaced as a whole. Swapping leaves the state's former data in
// the seeds.
void PatternCompiler::applySeeds (PatternState& state, PatternCompileSeeds& seeds)
{
    if (isBankIndex (seeds.visitedBank))
        std::swap (state.stepFx.banks[(std::size_t) seeds.visitedBank],
                   seeds.stepFx.banks[(std::size_t) seeds.visitedBank]);
    if (seeds.layersWritten)
    {
        std::swap (state.bankSequenceLayers, seeds.layers);
        state.stepFxBankSequenceLayersInitialised = seeds.layersInitialised;
    }
    // With the markers cleared, a second call with the same seeds changes nothing.
    seeds.visitedBank = -1;
    seeds.layersWritten = false;
}

// Works on copies of the settings, runtime state and rows, so the hooks never alter the stored
// pattern. The caller decides whether to pass the seeds to applySeeds; if it does not, the next
// compile of the same state finds the same initialisation still to do.
CompiledPattern PatternCompiler::compileWithoutWriting (const PatternState& state,
                                                        const PatternRuntimeState& runtimeState, int blockIndex,
                                                        const PatternCompileOptions& options,
                                                        const PatternCompileHooks& hooks, juce::Random& random,
                                                        PatternCompileSeeds& seeds)
{
    // Cleared before the early return below, so that seeds reused from an earlier compile cannot
    // be applied again for a void pattern.
    seeds.visitedBank = -1;
    seeds.layersWritten = false;

    CompiledPattern compiled;
    if (state.patternType == kVoidPattern)
        return compiled;

    // Only the upper end is limited. Bank 7 becomes 3, while -1 stays negative so that the later
    // hooks can tell that no bank was asked for; askedBank then takes the live bank.
    const int requestedBank = std::min (options.bank, PatternState::kBankCount - 1);
    const int askedBank = requestedBank >= 0 ? requestedBank : std::clamp (state.stepFx.liveBank, 0, 3);

    int resolvedBank = askedBank;
    if (hooks.resolvePatternBank)
    {
        resolvedBank = std::clamp (hooks.resolvePatternBank (askedBank, blockIndex), 0, 3);
        // The bank counts as pinned only when an active Pattern Matrix row targets it and the
        // input handling is not polyphonic.
        if (state.stepFx.midiInputHandling != kPolyphonic && patternMatrixTargetsTheBank (state.stepFx))
            compiled.matrixPinnedBank = resolvedBank;
    }

    // A first visit or unseeded layers: the compile reads a written copy, which the seeds carry back.
    const bool visitsBank = resolvedBank >= 1 && !state.stepFx.banks[(std::size_t) resolvedBank].patternBankInitialised;
    const bool seedsLayers = options.applyBankSequenceLayer && !state.stepFxBankSequenceLayersInitialised;
    const StepFxPattern* stepFxRead = &state.stepFx;
    const auto* layersRead = &state.bankSequenceLayers;
    if (visitsBank || seedsLayers)
    {
        // Only the fields handed to the two initialising calls are copied, not the whole pattern
        // state.
        PatternState written;
        written.stepFx = state.stepFx;
        written.sequenceSettings = state.sequenceSettings;
        written.bankSequenceLayers = state.bankSequenceLayers;
        written.stepFxBankSequenceLayersInitialised = state.stepFxBankSequenceLayersInitialised;
        if (visitsBank)
            initialiseBankFromAIfUnvisited (written, resolvedBank);
        if (seedsLayers)
            written.resetStepFxBankSequenceLayersFromSequenceSettings();

        seeds.visitedBank = visitsBank ? resolvedBank : -1;
        // Compared before the moves below take the data out of the written copy.
        seeds.layersWritten = written.bankSequenceLayers != state.bankSequenceLayers ||
                              written.stepFxBankSequenceLayersInitialised != state.stepFxBankSequenceLayersInitialised;
        seeds.stepFx = std::move (written.stepFx);
        seeds.layers = std::move (written.bankSequenceLayers);
        seeds.layersInitialised = written.stepFxBankSequenceLayersInitialised;
        // From here the compile reads inside the seeds, so they must not be applied or changed
        // before it returns.
        stepFxRead = &seeds.stepFx;
        layersRead = &seeds.layers;
    }
    const auto& stepFx = *stepFxRead;

    // A prime bank supplies the rows and the layer of every bank.
    const int bank = isBankIndex (stepFx.primeBank) ? stepFx.primeBank : resolvedBank;
    compiled.bank = bank;

    compiled.settings = state.sequenceSettings;
    compiled.runtimeState = runtimeState;
    if (options.applyBankSequenceLayer)
        overlayBankSequenceLayer (compiled.settings, (*layersRead)[(std::size_t) bank]);

    // A given root replaces both notes, so a compile for note 60 routes its banks by 60 and
    // transposes from 60. Values above 127 count as 127.
    if (options.rootNote >= 0)
    {
        const int root = std::min (options.rootNote, 127);
        compiled.runtimeState.lastPlayedMidiNote = root;
        compiled.runtimeState.midiTransposeRoot = root;
    }
    // Taken before the settings hook runs. The hooks receive this value, while later steps read
    // the runtime state again and so see a note that the hook changed.
    const int rootNote = compiled.runtimeState.lastPlayedMidiNote;

    compiled.entries = buildIntervalEntries (state.intervalPattern);

    const auto& bankData = stepFx.banks[(std::size_t) bank];
    // All four lanes are copied, because the hooks modify the rows in place.
    compiled.stepFxEntries = bankData.patternEntries;
    std::vector<IntervalEntry> alternateLane2 = bankData.patternAlt2Entries;
    std::vector<IntervalEntry> alternateLane3 = bankData.patternAlt3Entries;
    std::vector<IntervalEntry> alternateLane4 = bankData.patternAlt4Entries;

    // A bank holds the rows written so far: the rows the StepFX page shows that it does not hold yet play, and are
    // modulated, as the fresh rows the page shows.
    const int shownRows = options.stepFxRowCount > 0 ? std::min (options.stepFxRowCount, PatternFollow::kMaxRows)
                                                     : shownStepFxRows (compiled, bankData);
    for (auto* rows : {&compiled.stepFxEntries, &alternateLane2, &alternateLane3, &alternateLane4})
        if ((int) rows->size() < shownRows)
            rows->resize ((std::size_t) shownRows);

    if (hooks.modulateEntries)
        for (auto* rows : {&compiled.stepFxEntries, &alternateLane2, &alternateLane3, &alternateLane4})
            hooks.modulateEntries (*rows, blockIndex, rootNote, requestedBank, resolvedBank);

    // Mode 0 counts as following the pattern, just as a forced compile does.
    compiled.stepFxMode = options.forceStepFxMode || bankData.mode == 0 ? kStepFxModeFollowPattern : bankData.mode;
    compiled.stepFxRowCount =
        options.stepFxRowCount > 0 ? options.stepFxRowCount : std::max (1, (int) compiled.stepFxEntries.size());
    compiled.userDefinedUsesDirection = bankData.userDefinedUsesDirection;
    compiled.foldStepCount = bankData.patternFoldStepCount;
    compiled.cutStepCount = bankData.patternCutStepCount;

    // Runs after the entry hook so that the modulated StepFX rows are the ones merged. The
    // intervals and the predicted length below are then taken from the result.
    mergeIntervalAndStepFxEntries (compiled.entries, compiled.stepFxEntries, compiled.stepFxMode);

    const auto legacyIntervals = buildLegacyIntervals (compiled.entries);
    // This length goes only to the settings hook; the build below gets the intervals instead.
    const int patternLength = options.patternLength > 0
                                  ? options.patternLength
                                  : std::max (1, PatternGenerator::predictLength (legacyIntervals));

    if (hooks.modulateSettings)
        hooks.modulateSettings (compiled.settings, compiled.runtimeState, blockIndex, patternLength, rootNote,
                                requestedBank, resolvedBank);

    if (hooks.modulateStackRows)
        for (auto* rows : {&compiled.stepFxEntries, &alternateLane2, &alternateLane3, &alternateLane4})
            hooks.modulateStackRows (*rows, compiled.settings, blockIndex, rootNote, requestedBank, resolvedBank);

    if (hooks.buildRuntimeScalarSnapshot)
        compiled.runtimeScalarSnapshot = hooks.buildRuntimeScalarSnapshot (blockIndex, requestedBank, resolvedBank);
    if (hooks.buildEventCadenceSnapshot)
        compiled.eventCadenceSnapshot = hooks.buildEventCadenceSnapshot (blockIndex, requestedBank, resolvedBank);

    // A reference, not a copy: it shows the settings with the bank layer and the modulation
    // already in them.
    const auto& settings = compiled.settings;
    const int directionBank = resolveDirectionBankForNote (settings, compiled.runtimeState.lastPlayedMidiNote);
    // A direction bank with no step knobs leaves the direction to the individual steps.
    compiled.perStepDirection = settings.directionBanks[(std::size_t) directionBank].stepKnobCount <= 0;
    compiled.rootPitchClass = resolveRootPitchClass (settings, compiled.runtimeState);

    compiled.build = buildPlaybackSequenceForPiano (
        legacyIntervals, compiled.entries, compiled.rootPitchClass, settings, compiled.runtimeState,
        compiled.stepFxMode, compiled.stepFxEntries, compiled.stepFxRowCount, compiled.userDefinedUsesDirection,
        compiled.foldStepCount, compiled.cutStepCount, compiled.perStepDirection, settings.midiVelocityEnabled,
        PatternLoopMode::Once, &alternateLane2, &alternateLane3, &alternateLane4, random);

    // Has to follow the build, since it fills in the steps that came out without a length.
    applyClockDefaults (compiled);

    // Fit mode spreads the steps over its span: as many as the build made, whatever the stored settings hold.
    for (auto& clockBank : compiled.settings.clockBanks)
        clockBank.clockTotalSteps = std::max (compiled.build.playableStepCount, 1);

    // Without MIDI transpose the build keeps the transpose root it already has.
    if (settings.midiTransposeActive)
        compiled.build.transposeRoot = std::clamp ((int) compiled.runtimeState.midiTransposeRoot, 0, 127);

    // The bank that was asked for (not the hook's or the prime bank) decides where the notes go.
    const int midiOutCode = midiOutCodeFor (stepFx, askedBank);
    for (auto& step : compiled.build.steps)
        step.midiOutCode = midiOutCode;

    return compiled;
}

CompiledPattern PatternCompiler::compile (PatternState& state, int blockIndex, const PatternCompileOptions& options,
                                          const PatternCompileHooks& hooks)
{
    juce::Random random; // seeded afresh for every compile
    return compile (state, blockIndex, options, hooks, random);
}
