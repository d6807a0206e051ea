/*
 * Keeps a pattern block's state next to the engines that play it, and works out which MIDI input
 * each bank listens to. effectiveMidiInput resolves that input from the bank's own settings or the
 * pattern's, and the routing tests and clock multipliers build on it. refreshAudioView copies the
 * resolved answers into audioView, so it has to run again after the state changes, or the copy
 * goes stale. The clear and reset methods empty the tables that tie notes to banks, where -1
 * stands for no bank or no note.
 */
#include "playback/BlockEngine.h"

#include "model/BankSequenceLayer.h"
#include "model/IdCounters.h"
#include "model/MidiCodes.h"
#include "model/ModelConversions.h"
#include "model/PatternCompiler.h"

#include <algorithm>

namespace
{
constexpr int kFirstPoolSource = -2000; // pool k sends as source -2000 - k
constexpr int kPoolCount = 8;
} // namespace

BlockEngine::BlockEngine() : engine (std::make_unique<PlaybackEngine>())
{
    state.blockId = takeNextId (blockIdCounter());

    // Most blocks are monophonic, and their bank engines never play: they take their stores with their first steps.
    for (auto& bankEngine : bankEngines)
        bankEngine = std::make_unique<PlaybackEngine> (PlaybackEngine::Stores::withFirstSteps);

    size_t index = 0;
    forEachEngine (
        [&] (PlaybackEngine& each)
        {
            // Rest clocks are handed out in visiting order, one to an engine, so restClocks needs
            // an entry for each engine visited.
            each.keepRestClockIn (restClocks[index++]);
            // The engine gets the address of this field, so a refresh of the view reaches it
            // without a push, and the block must stay at its place in memory while its engines use
            // it.
            each.patternSyncSource = &audioView.clockSyncMode;
        });

    routeNoteBank.fill (-1);
    bankNote.fill (-1);
    for (auto& row : channelNoteBank)
        row.fill (-1);
    bankChannel.fill (-1);
    for (int bank = 0; bank < kBankCount; ++bank)
        clearBankSourceRecord (bank);
    matrixPolyNoteBank.fill (-1);

    resetStepFxBankSequenceLayersFromSequenceSettings();
    refreshAudioView();
}

BlockEngine::~BlockEngine() = default;

void BlockEngine::prepareToPlay (double sampleRate, int blockSize)
{
    forEachEngine ([&] (PlaybackEngine& each) { each.prepareToPlay (sampleRate, blockSize); });

    pushInternalMidiClockMultiplierToEngines();
}

void BlockEngine::resetStepFxBankSequenceLayersFromSequenceSettings()
{
    state.resetStepFxBankSequenceLayersFromSequenceSettings();
}

void BlockEngine::applyStepFxBankSequenceLayerToSequenceSettings (int bank)
{
    overlayBankSequenceLayer (state.sequenceSettings, state.bankSequenceLayers[(size_t) clampBank (bank)]);
}

void BlockEngine::refreshAudioView()
{
    // The engines read this field through their pointer: a stored 5 reaches them as 2, and a -1 as
    // 0.
    audioView.clockSyncMode = std::clamp (state.sequenceSettings.clockSyncMode, 0, 2);
    audioView.active = state.active;
    audioView.voidPattern = isVoidPattern();
    audioView.midiInChannel = state.stepFx.midiInChannel;
    audioView.midiOutChannel = state.stepFx.midiOutChannel;
    audioView.polyphonic = isPolyphonic();
    audioView.liveBank = liveBankIndex();
    audioView.patternInput = patternMidiInput();
    for (int bank = 0; bank < kBankCount; ++bank)
    {
        const auto b = (size_t) bank;
        audioView.bankInputs[b] = effectiveMidiInput (bank);
        // This says that the bank uses its own settings, the next line that those settings name a
        // different input from the pattern's. Separate settings equal to the pattern's give true
        // here and false there.
        audioView.bankSeparateInput[b] = state.stepFx.banks[b].separateMidiInput;
        audioView.bankOwnInput[b] = hasOwnMidiInput (bank);
        audioView.bankActive[b] = isBankActive (bank);
    }
}

bool BlockEngine::AudioView::anyActiveBankTakesGlobalMatrixRoute() const
{
    for (int bank = 0; bank < kBankCount; ++bank)
        if (isBankActive (bank) && effectiveMidiInput (bank).code == MidiCodes::globalMatrixRoute)
            return true;
    return false;
}

// With polyphony one active bank on the route is enough. Otherwise the live bank's input decides,
// whether or not that bank is active. BlockEngine makes the same test on the state itself, so a
// change to one belongs in both.
bool BlockEngine::AudioView::takesGlobalMatrixRoute() const
{
    if (polyphonic)
        return anyActiveBankTakesGlobalMatrixRoute();
    return effectiveMidiInput (liveBank).code == MidiCodes::globalMatrixRoute;
}

// The main engine follows the live bank and each bank engine its own bank, so this has to run
// again after a change of live bank or of input.
void BlockEngine::pushInternalMidiClockMultiplierToEngines()
{
    if (engine != nullptr)
        engine->setClockRateMultiplier (inputClockMultiplier (liveBankIndex()));
    for (int bank = 0; bank < kBankCount; ++bank)
        if (bankEngines[(size_t) bank] != nullptr)
            bankEngines[(size_t) bank]->setClockRateMultiplier (inputClockMultiplier (bank));
}

BlockEngine::MidiInput BlockEngine::effectiveMidiInput (int bank) const
{
    const auto& bankData = state.stepFx.banks[(size_t) clampBank (bank)];
    if (bankData.separateMidiInput)
        return {bankData.midiInOverrideChannel, bankData.internalMidiSourceBlock, bankData.internalMidiClockMultiplier};
    return patternMidiInput();
}

BlockEngine::MidiInput BlockEngine::patternMidiInput() const
{
    const auto& stepFx = state.stepFx;
    return {stepFx.midiInChannel, stepFx.internalMidiSourceBlock, stepFx.internalMidiClockMultiplier};
}

bool BlockEngine::hasOwnMidiInput (int bank) const
{
    const auto& bankData = state.stepFx.banks[(size_t) clampBank (bank)];
    if (!bankData.separateMidiInput)
        return false;

    const auto pattern = patternMidiInput();
    if (bankData.midiInOverrideChannel != pattern.code)
        return true;
    // The source block counts only when both inputs have the code otherPattern; with any other
    // shared code a differing block is ignored. The clock multiplier is not compared.
    return pattern.code == MidiCodes::otherPattern && bankData.internalMidiSourceBlock != pattern.sourceBlock;
}

bool BlockEngine::inputNamesSource (const MidiInput& input, int source)
{
    // Source -2003 is pool 3 and matches the code firstPool + 3, as -2000 - (-2003) = 3. Other
    // negative sources match nothing, so an input whose source block is -1 does not match a source
    // of -1.
    if (isPoolSource (source))
        return input.code == MidiCodes::firstPool + (kFirstPoolSource - source);
    return source >= 0 && input.code == MidiCodes::otherPattern && input.sourceBlock == source;
}

bool BlockEngine::isPoolSource (int source)
{
    // With eight pools this takes -2000 down to -2007; -2008 is already outside.
    return source <= kFirstPoolSource && source > kFirstPoolSource - kPoolCount;
}

int BlockEngine::indexOfId (const std::vector<std::unique_ptr<BlockEngine>>& blocks, std::uint64_t id)
{
    for (size_t index = 0; index < blocks.size(); ++index)
        if (blocks[index] != nullptr && blocks[index]->state.blockId == id)
            return (int) index;
    return -1;
}

std::uint64_t BlockEngine::idAt (const std::vector<std::unique_ptr<BlockEngine>>& blocks, int index)
{
    return index >= 0 && index < (int) blocks.size() && blocks[(size_t) index] != nullptr
               ? blocks[(size_t) index]->state.blockId
               : kInvalidBlockId;
}

bool BlockEngine::anyActiveBankTakesGlobalMatrixRoute() const
{
    for (int bank = 0; bank < kBankCount; ++bank)
        if (isBankActive (bank) && effectiveMidiInput (bank).code == MidiCodes::globalMatrixRoute)
            return true;
    return false;
}

bool BlockEngine::takesGlobalMatrixRoute() const
{
    if (isPolyphonic())
        return anyActiveBankTakesGlobalMatrixRoute();
    return effectiveMidiInput (liveBankIndex()).code == MidiCodes::globalMatrixRoute;
}

int BlockEngine::inputClockMultiplier (int bank) const
{
    const auto input = effectiveMidiInput (bank);
    // The stored multiplier applies only to input from another block. With any other code, or a
    // negative source block, it is ignored and the rate stays at 1.
    if (input.code == MidiCodes::otherPattern && input.sourceBlock >= 0)
        return normaliseClockMultiplier (input.clockMultiplier);
    return 1;
}

int BlockEngine::liveBankIndex() const
{
    return clampBank (state.stepFx.liveBank);
}

bool BlockEngine::isBankActive (int bank) const
{
    return state.stepFx.banks[(size_t) clampBank (bank)].patternBankActive;
}

// Entries of other banks stay as they are. The number is compared as given, so the caller has to
// clamp it first, as clearBankRuntimeAllocation does.
void BlockEngine::forgetBankInNoteTables (int bank)
{
    const auto forget = [bank] (auto& table) { std::replace (table.begin(), table.end(), bank, -1); };
    forget (routeNoteBank);
    forget (matrixPolyNoteBank);
    for (auto& row : channelNoteBank)
        forget (row);
}

void BlockEngine::clearBankSourceRecord (int bank)
{
    bank = clampBank (bank);
    bankSourceNote[(size_t) bank] = -1;
    bankSourceBlock[(size_t) bank] = -1;
    bankSourceBank[(size_t) bank] = kNoSourceBank;
    bankSourceLane[(size_t) bank] = -1;
}

void BlockEngine::clearBankRuntimeAllocation (int bank)
{
    bank = clampBank (bank);
    forgetBankInNoteTables (bank);
    bankNote[(size_t) bank] = -1;
    bankChannel[(size_t) bank] = -1;
    clearBankSourceRecord (bank);
    bankStepCounts[(size_t) bank].store (0);
}

void BlockEngine::clearMatrixPolyAllocations()
{
    matrixPolyAllocationCount = 0;
    matrixPolyNoteBank.fill (-1);
    for (int bank = 0; bank < kBankCount; ++bank)
        clearBankSourceRecord (bank);
}

void BlockEngine::resetPolyphonicAllocation()
{
    routeNoteBank.fill (-1);
    bankNote.fill (-1);
    for (auto& row : channelNoteBank)
        row.fill (-1);
    bankChannel.fill (-1);
    for (auto& count : bankStepCounts)
        count.store (0);
    // This also clears the source record of each bank, which the fills above leave alone.
    clearMatrixPolyAllocations();
}

CompiledPattern BlockEngine::compilePattern (int blockIndex, const PatternCompileOptions& options,
                                             const PatternCompileHooks& hooks, juce::Random& random)
{
    return PatternCompiler::compile (state, blockIndex, options, hooks, random);
}

bool BlockEngine::initialiseBankFromAIfUnvisited (int bank)
{
    const auto& visited = state.stepFx.banks[(size_t) clampBank (bank)].patternBankInitialised;
    // visited is a reference and follows the flag when the call below sets it, so the old value
    // has to be copied first. The block is marked as changed only when the flag differs
    // afterwards, whatever the call returns.
    const bool wasVisited = visited;
    const bool filled = PatternCompiler::initialiseBankFromAIfUnvisited (state, bank);
    if (visited != wasVisited)
        markChanged();
    return filled;
}
