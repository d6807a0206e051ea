#pragma once

#include "model/MidiPoolState.h"
#include "playback/BlockEngine.h"
#include "processor/MidiPoolRuntime.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The rules of one MIDI pool, without state of their own: which of the 80 sources it gathers (blocks 0..63 by id,
// external channels 1..16 as 64..79), when its input rule is open over the held or struck sources, and whose note
// passes under its output behaviour. The processor applies them to its pools and runtimes.
struct MidiPoolRules
{
    using BlockList = std::vector<std::unique_ptr<BlockEngine>>;

    static constexpr int kInputOr = 0;
    static constexpr int kInputAnd = 1;
    static constexpr int kInputXor = 2;
    static constexpr int kInputToggle = 3;

    static constexpr int kOutputCombine = 0;
    static constexpr int kOutputIgnore = 1;
    static constexpr int kOutputRoundRobin = 2;
    static constexpr int kOutputRandom = 3;

    static constexpr int kEvaluationHeld = 0;
    static constexpr int kEvaluationEvent = 1;

    static constexpr int kPatternSourceCount = 64;
    static constexpr int kSourceCount = MidiPoolRuntime::kSourceCount;
    static constexpr int kExternalSourceBase = 63; // external channel c is source 63 + c

    // The voice stream of a block's note: 1200 + 1000 x block + 100 x bank (-1 main engine, 0..3 banks A to D) +
    // lane + 1 (-1 the note route, 0..31 a lane route).
    static int makePoolPatternVoiceToken (int block, int bank, int lane);

    // The pool's sources in pool order: the blocks among 0..63 whose non-zero id it names, ascending, then the
    // external channels of its mask, ascending.
    static std::vector<int> configuredSources (const MidiPoolState& pool, const BlockList& blocks);
    static bool containsSource (const MidiPoolState& pool, const BlockList& blocks, int sourceIndex);
    // Position in pool order, -1 absent.
    static int sourceOrdinal (const MidiPoolState& pool, const BlockList& blocks, int sourceIndex);

    // The modulated toggle position when there is one, else the stored one, clamped to the sources; 0 without any.
    static int effectiveToggleSourceIndex (const MidiPoolState& pool, const MidiPoolRuntime& runtime, int sourceCount);

    // Whether the rule is open over the held sources.
    static bool heldRuleOpen (const MidiPoolState& pool, const MidiPoolRuntime& runtime,
                              const std::vector<int>& sources);
    // Whether a note of the source may pass the rule: over the held sources (Held) or the struck ones (Event).
    static bool inputRuleOpen (const MidiPoolState& pool, const MidiPoolRuntime& runtime,
                               const std::vector<int>& sources, int sourceIndex, bool isNoteOn);
    // The one source whose note-on passes now under the output behaviour, -1 none. Round Robin and Random remember
    // their choice in the runtime; Random draws from `random`.
    static int chooseOutputSource (const MidiPoolState& pool, MidiPoolRuntime& runtime, const std::vector<int>& sources,
                                   int sourceIndex, bool isNoteOn, juce::Random& random);
    // An Event pool's output choice for the batch just marked (nothing for Held pools and the Toggle rule).
    static void finaliseEventBatchSelection (const MidiPoolState& pool, MidiPoolRuntime& runtime,
                                             const std::vector<int>& sources, juce::Random& random);

    static bool anySourceHeld (const MidiPoolRuntime& runtime, const std::vector<int>& sources);
    // Under the Toggle rule and every behaviour but Combine one source owns the output at a time.
    static bool hasExclusiveOutput (const MidiPoolState& pool);
    static bool evaluatesHeld (const MidiPoolState& pool) { return pool.evaluation != kEvaluationEvent; }
};
