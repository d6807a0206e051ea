/*
 * Runs random modulation through one simulated compile after another and checks the entries,
 * settings and runtime state it changes, then the chosen pattern bank and layer. The matrices,
 * selections and pattern live across rounds, so every round alters a few rows on top of what
 * earlier ones left. The snapshot, inputs, entries and settings are new each time. Rows are
 * modulated first in the entries, then the settings, and last in the stack rows, which use both.
 */
#include "modulation/CompileModulation.h"
#include "support/RandomMatrixRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The compile's modulation takes any rows in both matrices, any block arrangement and any banks and notes without
// undefined behaviour (the sanitizers watch), and every value it writes lands in its destination's range.
namespace
{
using velmo::test::RandomMatrixRows;

// Counts replaced rows, not rounds. A round replaces 1 to 14, so the total can run slightly over.
constexpr int kRowsInAll = 100000;

bool within (int value, int low, int high)
{
    return value >= low && value <= high;
}

TEST (CompileModulationFuzz, AnyRowsAndArrangementsKeepEveryWrittenValueInRange)
{
    // Fixed seeds make a failure repeatable. The evaluator draws from its own generator, so its
    // draws do not shift the sequence of test input.
    RandomMatrixRows source (777);
    auto& random = source.random;
    juce::Random draws (5);
    ModulationEvaluator evaluator (draws);
    auto global = std::make_unique<std::array<ModMatrixRow, 64>>();
    auto pattern = std::make_unique<PatternState>();

    std::vector<std::uint64_t> ids;
    std::vector<ModMatrixPatternRange> ranges;
    std::vector<MadrigalState> madrigals (1);
    std::array<std::int32_t, 64> resolved{};
    std::vector<std::bitset<1024>> alternates (64);

    for (int made = 0; made < kRowsInAll;)
    {
        // Starts at 1 or more, so each round advances the count and the outer loop must end.
        for (int changed = 1 + random.nextInt (12); changed > 0; --changed, ++made)
            (*global)[(size_t) random.nextInt (64)] = source.next();
        for (int changed = random.nextInt (3); changed > 0; --changed, ++made)
            pattern->stepFx.patternMatrix[(size_t) random.nextInt (8)] = source.next();
        // The upper end of a juce range is left out, so this gives -2 to 5 and strays past banks 0
        // to 3 on both sides.
        pattern->stepFx.liveBank = random.nextInt ({-2, 6});
        pattern->stepFx.midiInputHandling = random.nextInt (2);

        ids.resize ((size_t) random.nextInt (5));
        ranges.resize (ids.size());
        for (size_t b = 0; b < ids.size(); ++b)
        {
            ids[b] = (std::uint64_t) random.nextInt (6);
            // The low end may exceed the high end, and both can lie above 127, so inverted and
            // out-of-range spans occur.
            ranges[b] = {random.nextInt ({0, 130}), random.nextInt ({-1, 130})};
        }
        madrigals[0].madrigalId = (std::uint64_t) random.nextInt (4);
        madrigals[0].memberBlockIds = {(std::uint64_t) random.nextInt (6)};
        for (auto& choice : resolved)
            choice = random.nextInt (4) == 0
                         ? GlobalMatrixSelections::kNoResolvedChoice
                         : source.anyOf ({INT_MIN, -25, -1, 0, 1, 7, 24, 25, 127, 200, INT_MAX, 3, 4, 5, 6, 8});
        // Bits are only ever set, so the alternates fill up as the rounds go on.
        alternates[(size_t) random.nextInt (64)].set ((size_t) random.nextInt (1024));

        ModulationSourceSnapshot snapshot;
        snapshot.modWheel = random.nextFloat();
        snapshot.cc[(size_t) random.nextInt (128)] = random.nextFloat();
        for (int k = 0; k < 4; ++k)
            snapshot.patternNote[(size_t) k] = random.nextBool() ? random.nextFloat() : 0.0f;

        CompileModulation::Inputs inputs;
        // With at most four ids, -1 to 5 also produces indexes that match no block.
        inputs.blockIndex = random.nextInt ({-1, 6});
        inputs.rootNote = random.nextInt ({-1, 128});
        inputs.requestedBank = random.nextInt ({-1, 4});
        inputs.resolvedBank = random.nextInt ({0, 4});
        // Borrowed pointer, as is globalRows; the owners outlive the round.
        inputs.pattern = pattern.get();
        inputs.globalRows = global.get();
        inputs.selections = {resolved, alternates};
        inputs.arrangement = {ids, ranges, madrigals};
        std::vector<float> held (64);
        for (auto& value : held)
            value = random.nextBool() ? -1.0f : random.nextFloat();
        inputs.globalHeld = held;
        // The flag and the value draw their slots separately, so a flag is often set without a
        // value and a value without its flag.
        inputs.patternHeld.has[(size_t) random.nextInt (8)] = true;
        inputs.patternHeld.value01[(size_t) random.nextInt (8)] = random.nextFloat();

        const CompileModulation modulation (evaluator, snapshot, inputs);
        // May be empty, in which case the loop over the entries checks nothing and only the calls
        // themselves are exercised.
        std::vector<IntervalEntry> entries ((size_t) random.nextInt (5));
        for (auto& entry : entries)
        {
            entry.alternateActiveMask = random.nextInt (16);
            entry.stackBanks[0] = random.nextInt ({-1, 14});
        }
        SequenceSettings settings;
        settings.stackBanks[(size_t) random.nextInt (12)].entries.resize ((size_t) random.nextInt (10));
        PatternRuntimeState runtime;
        runtime.lastPlayedMidiNote = inputs.rootNote;

        modulation.modulateEntries (entries);
        modulation.modulateSettings (settings, runtime, random.nextInt ({-2, 40}));
        // Goes last because it works on the entries and the settings that the two calls above have
        // already changed.
        modulation.modulateStackRows (entries, settings);

        for (const auto& entry : entries)
        {
            EXPECT_TRUE (within (entry.velocity, 0, 127));
            EXPECT_TRUE (entry.noteLengthOverride == -1.0f ||
                         (entry.noteLengthOverride >= 0.1f && entry.noteLengthOverride <= 1.0f));
            EXPECT_TRUE (within (entry.ratchetCount, 1, 8) && within (entry.ratchetTiming, 1, 5));
            EXPECT_TRUE (within (entry.alternateIndex, 1, 4));
            EXPECT_TRUE (entry.stackBankA == -1 || within (entry.stackBankA, 0, 11));
            EXPECT_TRUE (entry.arpOverrideMs == IntervalEntry::kArpOverrideNone ||
                         within (entry.arpOverrideMs, -500, 500));
            EXPECT_TRUE (within (entry.stackNoteGateOverride, -1, 8));
        }
        EXPECT_TRUE (within (settings.globalDirBankIdx, 0, 3));
        // Octaves and semitones are checked as one total, so 8 octaves with 0 semitones just fits.
        EXPECT_TRUE (within (settings.rangeOctaves * 12 + settings.rangeSemitones, 0, 96));
        EXPECT_TRUE (within (settings.rootStartOffset, 1, 40));
        EXPECT_TRUE (within (settings.midiOctaveShift, -2, 2) && within (settings.midiSemitoneShift, -96, 96));
        EXPECT_TRUE (within (runtime.lastPlayedMidiNote, -1, 127) && within (runtime.midiTransposeRoot, 0, 127));

        const int bank = CompileModulation::resolvePatternBank (*pattern, inputs.resolvedBank, random.nextInt ({-3, 8}),
                                                                snapshot, evaluator, inputs.patternHeld);
        EXPECT_TRUE (within (bank, 0, 3));
        const int layers = random.nextInt ({-1, 5});
        const int layer = resolveGlobalLayerChoice (*global, inputs.selections, inputs.arrangement,
                                                    random.nextInt ({-1, 130}), layers, snapshot, evaluator);
        // With no layers, or -1, the upper limit falls below 0 and only layer 0 passes. With 4
        // layers, 0 to 3 are valid.
        EXPECT_TRUE (layer == 0 || within (layer, 0, layers - 1));
    }
}
} // namespace
