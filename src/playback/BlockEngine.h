#pragma once

#include "model/CompiledPattern.h"
#include "model/PatternCompileHooks.h"
#include "model/PatternCompileOptions.h"
#include "model/PatternState.h"
#include "playback/PlaybackEngine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// One pattern block at run time: its stored state, the main engine that plays the live bank in Monophonic mode,
// one engine per pattern bank A to D for the Polyphonic entrances, and the tables that say which bank holds
// which incoming note. The five engines live exactly as long as the block.
//
// Threads: the audio thread calls prepareToPlay, reads `audioView` and keeps `restClocks`; everything
// else runs on the message thread. Both hold the processor lock; the block has none of its own. The pages write the
// state in place without any lock, so the audio thread reads no field of it: it reads `audioView`, which the message
// side refreshes under the processor lock when it publishes its edits. Only the step counts and the
// allocation tokens are touched without it, hence atomic. A compile reads the state without the processor lock (the
// model lock keeps other writers out), except the runtime state, which the audio thread writes.
//
// Page-aligned, with what every audio block reads first (the view, the engines' rest clocks and the engines), so that
// a block finding the pattern out of the cache loads one page of it.
class alignas (4096) BlockEngine
{
public:
    static constexpr int kBankCount = PatternState::kBankCount;
    static constexpr int kNoteCount = 128;
    static constexpr int kChannelRowCount = 17; // channel clamped to 0 to 16
    static constexpr int kNoSourceBank = -2;

    // What a bank listens to: its own input when it has a separate one, else the pattern's.
    struct MidiInput
    {
        int code = 0; // -1 off, 0 all, 1..16 a channel, 17 Global Matrix route, 1000 a pattern, 1100..1107 a pool
        int sourceBlock = -1;
        int clockMultiplier = 1;
    };

    // The fields of the state that processBlock and the note routes under it read, as last published by
    // refreshAudioView. The queries mirror the block's own ones over the live state.
    struct AudioView
    {
        int clockSyncMode = 0; // 0..2
        bool active = true;
        bool voidPattern = false;
        int midiInChannel = 0;  // the pattern's MIDI In code
        int midiOutChannel = 1; // the pattern's MIDI Out code
        bool polyphonic = false;
        int liveBank = 0; // 0..3
        MidiInput patternInput;
        std::array<MidiInput, kBankCount> bankInputs{}; // what each bank listens to
        std::array<bool, kBankCount> bankSeparateInput{};
        std::array<bool, kBankCount> bankOwnInput{};
        std::array<bool, kBankCount> bankActive{};

        bool isVoidPattern() const { return voidPattern; }
        bool isPolyphonic() const { return polyphonic; }
        int liveBankIndex() const { return liveBank; }
        bool isBankActive (int bank) const { return bankActive[(size_t) clampBank (bank)]; }
        bool hasSeparateMidiInput (int bank) const { return bankSeparateInput[(size_t) clampBank (bank)]; }
        bool hasOwnMidiInput (int bank) const { return bankOwnInput[(size_t) clampBank (bank)]; }
        const MidiInput& patternMidiInput() const { return patternInput; }
        const MidiInput& effectiveMidiInput (int bank) const { return bankInputs[(size_t) clampBank (bank)]; }
        bool anyActiveBankTakesGlobalMatrixRoute() const;
        bool takesGlobalMatrixRoute() const;
    };
    AudioView audioView;
    // The five engines' at-rest clocks (main engine first, then banks A to D), beside the view every block reads, so
    // that a block passes the resting engines by here. The engines read their Pattern Sync from the view.
    std::array<EngineRestClock, 1 + kBankCount> restClocks;
    // One more with every change of the state that a compile reads and with every compiled result installed on the
    // block's engines, under the processor lock: a result compiled from an older generation is stale. Atomic because
    // the audio thread's matrix route bumps it while a compile, off the lock, reads it.
    std::atomic<std::uint64_t> generation{0};
    std::unique_ptr<PlaybackEngine> engine;
    std::array<std::unique_ptr<PlaybackEngine>, kBankCount> bankEngines;

    PatternState state;

    // Polyphonic bank allocation: banks 0..3, notes 0..127, -1 free or none.
    std::array<int, kNoteCount> routeNoteBank{};                                 // note to bank, via route
    std::array<int, kBankCount> bankNote{};                                      // bank to held note
    std::array<std::array<int, kNoteCount>, kChannelRowCount> channelNoteBank{}; // [channel row][note]
    std::array<int, kBankCount> bankChannel{};                                   // bank to channel row
    std::array<std::atomic<int>, kBankCount> bankStepCounts{};                   // steps since the bank's start
    std::array<std::atomic<unsigned int>, kBankCount> bankAllocationTokens{};    // one more per bank start
    std::array<int, kBankCount> bankSourceNote{};                                // internal-source note
    std::array<int, kBankCount> bankSourceBlock{};                               // block index or -2000 - pool
    std::array<int, kBankCount> bankSourceBank{};                                // -1 main engine, -2 none
    std::array<int, kBankCount> bankSourceLane{};                                // -1 none

    // Global Matrix poly allocation.
    int matrixPolyAllocationCount = 0;
    std::array<int, kNoteCount> matrixPolyNoteBank{};
    // How often each engine's stop (main engine first, then banks A to D) has released what the engine drove, and
    // last how often the stop of the block's last playing engine has released the MIDI pools the block is a source
    // of. Counted under the processor lock; routed notes carry the count of their source through the hand-over
    // queues (any thread), so that a note played before a release is not delivered after it.
    static constexpr int kPoolSourceStopCount = 1 + kBankCount;
    static int engineStopCount (int bank) { return isBankIndex (bank) ? bank + 1 : 0; }
    std::array<std::atomic<std::uint32_t>, 2 + kBankCount> stopCounts{};

    // Per incoming note, what a void pattern sounded for it (oldest first) and the velocity it arrived with. Vectors,
    // which hold nothing until used: a deque allocates a node up front, 128 of them per block.
    std::array<std::vector<int>, kNoteCount> transposedNoteStacks;
    std::array<int, kNoteCount> heldNoteVelocities{};

    // A bank number within 0..3, and whether a number names a bank at all.
    static int clampBank (int bank) { return std::clamp (bank, 0, kBankCount - 1); }
    static bool isBankIndex (int bank) { return bank >= 0 && bank < kBankCount; }

    BlockEngine();
    ~BlockEngine();

    BlockEngine (const BlockEngine&) = delete;
    BlockEngine& operator= (const BlockEngine&) = delete;

    // Calls action (PlaybackEngine&) on the main engine, then on each bank engine; a missing engine is passed over.
    template <typename Action>
    void forEachEngine (Action&& action)
    {
        if (engine != nullptr)
            action (*engine);
        for (auto& bankEngine : bankEngines)
            if (bankEngine != nullptr)
                action (*bankEngine);
    }

    // The same for a host block with MIDI output, passing by every engine whose at-rest clock takes the block alone.
    template <typename Action>
    [[gnu::always_inline]] void forEachEngineToRender (const HostBlockPosition& host, int numSamples, Action&& action)
    {
        if (engine != nullptr && !restClocks[0].passOver (host, numSamples))
            action (*engine);
        for (size_t bank = 0; bank < bankEngines.size(); ++bank)
            if (bankEngines[bank] != nullptr && !restClocks[bank + 1].passOver (host, numSamples))
                action (*bankEngines[bank]);
    }

    void prepareToPlay (double sampleRate, int blockSize);

    // All four bank layers become copies of the main settings.
    void resetStepFxBankSequenceLayersFromSequenceSettings();
    // Overlays layer `bank` (clamped to 0..3) on the main settings; Pattern Sync and the void fields stay.
    void applyStepFxBankSequenceLayerToSequenceSettings (int bank);

    // Copies the fields processBlock reads into `audioView`. Message side, under the processor lock.
    void refreshAudioView();
    void pushInternalMidiClockMultiplierToEngines();

    // Input of bank `bank` (clamped to 0..3) and the clock multiplier it gives: only a pattern fed by another
    // pattern runs faster than x1.
    MidiInput effectiveMidiInput (int bank) const;
    int inputClockMultiplier (int bank) const;
    // The pattern's own input, which every bank without a separate input follows.
    MidiInput patternMidiInput() const;
    // The bank listens to something other than the pattern does; such a bank is a separate entrance.
    bool hasOwnMidiInput (int bank) const;
    // The input takes the notes of `source`: a block index, or -2000 - k for MIDI pool k.
    static bool inputNamesSource (const MidiInput& input, int source);
    // The source is MIDI pool k as -2000 - k, k 0..7.
    static bool isPoolSource (int source);
    // Some active bank listens to the Global Matrix route.
    bool anyActiveBankTakesGlobalMatrixRoute() const;
    // Whether the block takes the notes of Global Matrix routes: a polyphonic block through any active bank whose
    // input is the route, a monophonic one through its live bank.
    bool takesGlobalMatrixRoute() const;

    // The index of the first block in the list with the id, or -1.
    static int indexOfId (const std::vector<std::unique_ptr<BlockEngine>>& blocks, std::uint64_t id);
    // The id of the block at the index, or 0 when no block is there.
    static std::uint64_t idAt (const std::vector<std::unique_ptr<BlockEngine>>& blocks, int index);

    // Call under the processor lock after changing the state outside the block's own operations.
    void markChanged() { ++generation; }

    bool isVoidPattern() const { return state.patternType == 1; }
    bool isPolyphonic() const { return state.stepFx.midiInputHandling == 1; }
    int liveBankIndex() const;
    bool isBankActive (int bank) const;

    // Releases one bank's polyphonic allocation; its token stays.
    void clearBankRuntimeAllocation (int bank);
    // Resets the matrix poly allocation and the four per-bank internal-source records.
    void clearMatrixPolyAllocations();
    // Every bank free again, step counts 0, tokens kept; then the matrix poly allocation too.
    void resetPolyphonicAllocation();
    // Forgets which internal source bank `bank` (0..3) plays for.
    void clearBankSourceRecord (int bank);

    // The compiler over this block's stored state.
    CompiledPattern compilePattern (int blockIndex, const PatternCompileOptions& options,
                                    const PatternCompileHooks& hooks, juce::Random& random);
    bool initialiseBankFromAIfUnvisited (int bank);

private:
    void forgetBankInNoteTables (int bank);
};
