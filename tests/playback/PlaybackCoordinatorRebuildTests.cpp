/*
 * Checks how a PlaybackCoordinator turns pattern blocks into sequences on a main engine and four
 * bank engines per block. A test typically edits block state in the rig, calls one coordinator
 * operation, then reads the engines and the rig's records of compiled blocks, bank mask changes
 * and fired steps. Those records are shared with the setup calls, so tests that count notices
 * clear them just before the operation under test. The first part covers rebuilding, modulated
 * recompiles, settings pushes and engine callbacks; the second starts from a block that is already
 * playing, with its note allocation tables filled in, and covers stop, step reset, tempo and
 * panic.
 */
#include "playback/PlaybackCoordinator.h"

#include "support/AllocationCounter.h"
#include "support/CoordinatorRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using SustainMode = PlaybackEngine::SustainMode;
using velmo::test::CoordinatorRig;

// Reduces a sequence to its pitches in step order, so two sequences compare equal here even if
// other step fields differ.
std::vector<int> notesOf (const PlaybackSequence& sequence)
{
    std::vector<int> notes;
    for (const auto& step : sequence.steps)
        notes.push_back (step.note);
    return notes;
}

// Leaves the other compile options at their defaults, so a test using this varies nothing but the
// root.
PatternCompileOptions onRoot (int rootNote)
{
    PatternCompileOptions options;
    options.rootNote = rootNote;
    return options;
}

// Gives each bank layer a Step resolution of its own (A 2, B 4, C 6, D 8), so an engine's subdivision tells
// which layer it was given.
void markLayersByResolution (BlockEngine& block)
{
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        block.state.bankSequenceLayers[(size_t) bank].clockBanks[0].clockResolutionValue = 2 + 2 * bank;
}

// Inverts the marking formula: subdivision 6 gives (6 - 2) / 2 = layer 2. The result means
// something only after markLayersByResolution, and integer division would hide an odd subdivision
// by rounding it to a layer.
int layerShownBy (PlaybackEngine& engine)
{
    return (engine.getClockSettings().subdivision - 2) / 2;
}

class CoordinatorRebuild : public ::testing::Test
{
protected:
    // GoogleTest constructs a new fixture for each test, so blocks, records and remembered options
    // do not carry over from one test to the next.
    CoordinatorRig rig;
};

//======================================================================================================================
// Rebuild and install

TEST_F (CoordinatorRebuild, RebuildCompilesForTheRootAndInstallsOnTheMainEngine)
{
    const int block = rig.addBlock();
    CompiledPattern out;

    // The second argument asks to keep the playing position. The last one extends a
    // position-keeping rebuild to the playing bank engines, which the test on banks at their own
    // roots shows.
    ASSERT_TRUE (rig.coordinator.rebuildPattern (block, false, onRoot (64), &out, false));

    EXPECT_EQ (notesOf (rig.mainEngine (block).getSequence()), notesOf (out.build));
    // Pins the pitch itself, since the comparison above would also hold if the engine and the
    // result shared the same wrong root.
    EXPECT_EQ (out.build.steps.front().note, 64);
    // Stops the test here on a mismatch, because front() on an empty record list below would be
    // undefined.
    ASSERT_EQ (rig.compiledBlocks, std::vector<int>{block});
    EXPECT_EQ (rig.compiledPatterns.front(), out);
    // Options are looked up by block id, not by list index, so they stay with a block when the
    // list changes order.
    EXPECT_EQ (rig.coordinator.getCompileOptionsByBlockId().at (rig.block (block).state.blockId).rootNote, 64);
}

TEST_F (CoordinatorRebuild, RebuildOfAVoidBlockInstallsAndRemembersNothing)
{
    const int block = rig.addBlock();
    rig.block (block).state.patternType = 1;
    CompiledPattern out;
    // Fills the result with leftovers first, so the comparison with a default CompiledPattern
    // proves that the call clears it.
    out.bank = 3;
    out.build.steps.resize (4);

    // A void block counts as success although nothing is compiled for an engine; false is the
    // answer for a block that cannot be found.
    EXPECT_TRUE (rig.coordinator.rebuildPattern (block, false, onRoot (60), &out, true));

    EXPECT_EQ (out, CompiledPattern{});
    EXPECT_EQ (rig.mainEngine (block).getStepCount(), 0);
    EXPECT_TRUE (rig.coordinator.getCompileOptionsByBlockId().empty());
    EXPECT_TRUE (rig.compiledBlocks.empty());
}

TEST_F (CoordinatorRebuild, OperationsOnAMissingBlockChangeNothing)
{
    rig.addBlock();
    // Gives the list a null slot at index 1, so the loop covers a negative index, an empty slot
    // and, with 2, an index past the end.
    rig.blocks.push_back (nullptr);
    CompiledPattern out;

    for (const int block : {-1, 1, 2})
    {
        EXPECT_FALSE (rig.coordinator.rebuildPattern (block, false, {}, &out, false));
        EXPECT_FALSE (rig.coordinator.rebuildPatternBank (block, 0, rig.mainEngine (0), 60, false, &out));
        EXPECT_FALSE (rig.coordinator.compileModulatedPattern (block, out));
        EXPECT_FALSE (rig.coordinator.compileModulatedPatternBank (block, 0, 60, out));
        EXPECT_FALSE (rig.coordinator.applyCompiledModulatedPattern (block, out, true));
        EXPECT_FALSE (rig.coordinator.refreshModulatedPattern (block));
        EXPECT_FALSE (rig.coordinator.resetPatternStep (block));
        EXPECT_FALSE (rig.coordinator.resetPatternBankStep (block, 0, 0));
        // These three calls return nothing, so the test asks only that they come back and leave
        // the state checked after the loop untouched.
        rig.coordinator.stopPattern (block);
        rig.coordinator.applySettingsToPatternEngines (block);
        rig.coordinator.setPatternBankActive (block, 0, false);
    }
    // Block 0 is the one valid block; an index wrongly clamped to 0 would show up as remembered
    // options or as steps on its engine.
    EXPECT_TRUE (rig.coordinator.getCompileOptionsByBlockId().empty());
    EXPECT_EQ (rig.mainEngine (0).getStepCount(), 0);
}

TEST_F (CoordinatorRebuild, InstallPushesTheCompiledBanksInputMultiplier)
{
    const int block = rig.addBlock();
    auto& stepFx = rig.block (block).state.stepFx;
    stepFx.midiInChannel = 1000;
    stepFx.internalMidiSourceBlock = 2;
    stepFx.internalMidiClockMultiplier = 3;

    rig.coordinator.rebuildPattern (block, false, {}, nullptr, false);

    // The stored 3 reaches the engine as 2, while the 4 and 8 used in other tests arrive
    // unchanged. The engine is therefore given a resolved multiplier and not the raw field.
    EXPECT_EQ (rig.mainEngine (block).getClockSettings().clockMultiplier, 2);
}

TEST_F (CoordinatorRebuild, InstallPushesTheCompiledSettingsAndSnapshots)
{
    const int block = rig.addBlock();
    auto& settings = rig.block (block).state.sequenceSettings;
    settings.sustainState = 3; // Trig Free as stored
    settings.midiTransposeActive = false;
    // Engines are set up from the per-bank layers, so edits to sequenceSettings have to be copied
    // there first. Layers that are already initialised are not reseeded by a settings push.
    rig.block (block).resetStepFxBankSequenceLayersFromSequenceSettings();

    PatternCompileHooks hooks;
    // Supplies a fixed snapshot whatever the arguments, so the modulation expected on the engine
    // is known in advance.
    hooks.buildRuntimeScalarSnapshot = [] (int, int, int)
    {
        PatternRuntimeScalarSnapshot snapshot;
        snapshot.entries[0] = {4, 64}; // velocity destination
        return snapshot;
    };
    rig.coordinator.setCompileHooks (hooks);

    rig.coordinator.rebuildPattern (block, false, {}, nullptr, false);

    auto& engine = rig.mainEngine (block);
    EXPECT_EQ (engine.getSustainMode(), SustainMode::trigFree);
    EXPECT_EQ (engine.getInputMode(), PlaybackEngine::InputMode::fixed);
    // Packs the same snapshot through a second engine, which lets the test compare packed values
    // without knowing their layout.
    PlaybackEngine reference;
    reference.setPatternRandomScalarModulation (rig.compiledPatterns.front().runtimeScalarSnapshot);
    EXPECT_EQ (engine.getPackedScalarModulation(), reference.getPackedScalarModulation());
    // Guards against a false pass: if the snapshot were ignored, both packed values could simply
    // be the default.
    EXPECT_NE (engine.getPackedScalarModulation(), PlaybackEngine{}.getPackedScalarModulation());
}

TEST_F (CoordinatorRebuild, KeepPositionHotSwapsARunningPatternAndOtherwiseRestartsIt)
{
    const int block = rig.addBlock();
    rig.coordinator.rebuildPattern (block, false, onRoot (60), nullptr, false);
    auto& engine = rig.mainEngine (block);
    engine.handleMidiNoteOn (60, 100);
    // Set after the note-on, so starting the engine cannot disturb the position. A non-zero step
    // is needed to tell a hot swap, which stays at 5, from a restart, which goes to 0.
    engine.setCurrentStepIndex (5);

    rig.coordinator.rebuildPattern (block, true, onRoot (62), nullptr, false);
    EXPECT_EQ (engine.getState().stepIndex, 5);
    EXPECT_EQ (engine.getSequence().steps.front().note, 62);

    // Without the keep flag the position returns to 0, but the engine goes on playing, so a
    // restart is not a stop.
    rig.coordinator.rebuildPattern (block, false, onRoot (64), nullptr, false);
    EXPECT_EQ (engine.getState().stepIndex, 0);
    EXPECT_TRUE (engine.isPlaying());
}

TEST_F (CoordinatorRebuild, InactiveRouteBankLeavesTheBankEnginesAloneAndAnActiveOneGivesThemTheMainPattern)
{
    const int block = rig.addBlock();
    auto& stepFx = rig.block (block).state.stepFx;
    stepFx.midiInputHandling = 1;
    stepFx.midiInChannel = 1000; // the live bank A follows the pattern: fed by pattern 0 at x4
    stepFx.internalMidiSourceBlock = 0;
    stepFx.internalMidiClockMultiplier = 4;
    auto& bankC = stepFx.banks[2];
    bankC.separateMidiInput = true;
    bankC.midiInOverrideChannel = 17;
    // This flag is the one thing changed between the two rebuilds, so it alone decides whether the
    // bank engines receive the pattern.
    bankC.patternBankActive = false;

    rig.coordinator.rebuildPattern (block, false, onRoot (60), nullptr, false);
    // Bank C being inactive leaves all four bank engines empty, not just its own.
    for (int bank = 0; bank < 4; ++bank)
        EXPECT_EQ (rig.bankEngine (block, bank).getStepCount(), 0);

    bankC.patternBankActive = true;
    CompiledPattern out;
    rig.coordinator.rebuildPattern (block, false, onRoot (60), &out, false);
    for (int bank = 0; bank < 4; ++bank)
    {
        SCOPED_TRACE (bank);
        EXPECT_EQ (notesOf (rig.bankEngine (block, bank).getSequence()), notesOf (out.build));
        // All four banks run at the block input's x4, bank C included, although it has a separate
        // input of its own.
        EXPECT_EQ (rig.bankEngine (block, bank).getClockSettings().clockMultiplier, 4);
    }
    EXPECT_EQ (rig.compiledBlocks.size(), 2u); // one compile serves all five engines
}

TEST_F (CoordinatorRebuild, KeepingPositionRebuildsEveryPlayingBankAtItsOwnRoot)
{
    const int block = rig.addBlock();
    auto& state = rig.block (block).state;
    state.stepFx.midiInputHandling = 1;
    rig.coordinator.rebuildPattern (block, false, onRoot (60), nullptr, false);

    rig.block (block).bankNote[1] = 64;
    rig.coordinator.rebuildPatternBank (block, 1, rig.bankEngine (block, 1), 64, false, nullptr);
    rig.bankEngine (block, 1).triggerFromMatrix (64, 100);
    rig.block (block).bankNote[2] = 67; // held but its engine is not playing
    // Edited after bank B was built, so a stale sequence and a rebuilt one differ at step 1.
    state.intervalPattern.rows[0].semitones = 2;

    rig.coordinator.rebuildPattern (block, true, onRoot (60), nullptr, false);
    // With the last argument false the playing bank keeps its earlier sequence, whose step 1 is
    // 65, even though the main engine was rebuilt.
    EXPECT_EQ (rig.bankEngine (block, 1).getSequence().steps[1].note, 65);

    rig.coordinator.rebuildPattern (block, true, onRoot (60), nullptr, true);
    // The bank is rebuilt from its held note: 64 + 2 = 66. Using the main root instead would give
    // 60 + 2 = 62.
    EXPECT_EQ (rig.bankEngine (block, 1).getSequence().steps[1].note, 66);
    // A held note is not enough for a rebuild. Bank C holds 67, but its engine was not started, so
    // it stays empty.
    EXPECT_EQ (rig.bankEngine (block, 2).getStepCount(), 0);
}

TEST_F (CoordinatorRebuild, BankRebuildCompilesTheBankAtTheClampedRootWithoutRememberingOrNotifying)
{
    const int block = rig.addBlock();
    auto& stepFx = rig.block (block).state.stepFx;
    stepFx.banks[3].mode = 2; // forced back to the pattern's own rows
    // Marks the bank as already visited; otherwise the rebuild would first seed it from bank A, as
    // the next test shows.
    stepFx.banks[3].patternBankInitialised = true;
    CompiledPattern out;

    // Both numbers are out of range on purpose: bank 7 becomes 3 and root 300 becomes 127. The
    // target engine is passed separately, so the caller has to choose the one that matches the
    // bank.
    ASSERT_TRUE (rig.coordinator.rebuildPatternBank (block, 7, rig.bankEngine (block, 3), 300, false, &out));

    EXPECT_EQ (out.bank, 3);
    EXPECT_EQ (out.runtimeState.lastPlayedMidiNote, 127);
    EXPECT_EQ (out.stepFxMode, 1);
    EXPECT_EQ (notesOf (rig.bankEngine (block, 3).getSequence()), notesOf (out.build));
    // Remembering options and notifying belong to the whole-pattern rebuild. If a bank rebuild did
    // the same, its root would become the root of later modulated recompiles of the main pattern.
    EXPECT_TRUE (rig.coordinator.getCompileOptionsByBlockId().empty());
    EXPECT_TRUE (rig.compiledBlocks.empty());
}

TEST_F (CoordinatorRebuild, BankRebuildVisitsAnUnvisitedBankFromBankA)
{
    const int block = rig.addBlock();
    auto& stepFx = rig.block (block).state.stepFx;
    stepFx.banks[0].patternEntries.resize (3);
    // Three entries and a velocity of 33 are markers. Finding both in bank C after the rebuild
    // shows that its entries came from bank A.
    stepFx.banks[0].patternEntries.write()[0].velocity = 33;

    rig.coordinator.rebuildPatternBank (block, 2, rig.bankEngine (block, 2), 60, false, nullptr);

    EXPECT_TRUE (stepFx.banks[2].patternBankInitialised);
    EXPECT_EQ (stepFx.banks[2].patternEntries.size(), 3u);
    EXPECT_EQ (stepFx.banks[2].patternEntries[0].velocity, 33);
}

//======================================================================================================================
// Modulated patterns

TEST_F (CoordinatorRebuild, ModulatedCompileUsesTheRememberedOptions)
{
    const int block = rig.addBlock();
    rig.coordinator.rebuildPattern (block, false, onRoot (67), nullptr, false);

    CompiledPattern out;
    // This call takes no options, so the root 67 can only have come from the preceding rebuild.
    ASSERT_TRUE (rig.coordinator.compileModulatedPattern (block, out));
    EXPECT_EQ (out.runtimeState.lastPlayedMidiNote, 67);

    const int fresh = rig.addBlock();
    ASSERT_TRUE (rig.coordinator.compileModulatedPattern (fresh, out));
    // A block that was not rebuilt has no remembered options and compiles with the default root of
    // -1.
    EXPECT_EQ (out.runtimeState.lastPlayedMidiNote, -1);

    rig.block (fresh).state.patternType = 1;
    // The two compile calls treat a void block differently: the whole-pattern one returns false,
    // while the bank one succeeds with an empty result. As out still holds an earlier compile, the
    // last check also proves it is overwritten.
    EXPECT_FALSE (rig.coordinator.compileModulatedPattern (fresh, out));
    EXPECT_TRUE (rig.coordinator.compileModulatedPatternBank (fresh, 0, 60, out)); // a void block compiles empty
    EXPECT_EQ (out, CompiledPattern{});
}

TEST_F (CoordinatorRebuild, ModulatedBankCompileKeepsNoRootAtMinusOne)
{
    const int block = rig.addBlock();
    rig.block (block).state.runtimeState.lastPlayedMidiNote = 62;
    CompiledPattern out;

    // The root is clamped to a range starting at -1, not 0: -40 becomes -1, and the block's own
    // last note, 62, is used. Clamping to 0 would turn a missing root into a real note.
    rig.coordinator.compileModulatedPatternBank (block, 1, -40, out);
    EXPECT_EQ (out.runtimeState.lastPlayedMidiNote, 62); // -1: no override
    EXPECT_EQ (out.bank, 1);

    rig.coordinator.compileModulatedPatternBank (block, 1, 500, out);
    EXPECT_EQ (out.runtimeState.lastPlayedMidiNote, 127);
}

TEST_F (CoordinatorRebuild, ApplyingAModulatedPatternHotSwapsAndRewindsOnlyWhenAsked)
{
    const int block = rig.addBlock();
    rig.coordinator.rebuildPattern (block, false, onRoot (60), nullptr, false);
    auto& engine = rig.mainEngine (block);
    engine.handleMidiNoteOn (60, 100);
    engine.setCurrentStepIndex (4);

    CompiledPattern modulated;
    rig.coordinator.compileModulatedPattern (block, modulated);
    // The rebuild has already recorded a compile, so the list is emptied to show that applying a
    // pattern adds none.
    rig.compiledBlocks.clear();

    // The last argument asks for a rewind: false leaves the engine at step 4 and true moves it to
    // 0. It keeps playing in both cases.
    EXPECT_TRUE (rig.coordinator.applyCompiledModulatedPattern (block, modulated, false));
    EXPECT_EQ (engine.getState().stepIndex, 4);
    EXPECT_TRUE (engine.isPlaying());

    EXPECT_TRUE (rig.coordinator.applyCompiledModulatedPattern (block, modulated, true));
    EXPECT_EQ (engine.getState().stepIndex, 0);
    EXPECT_TRUE (engine.isPlaying());
    EXPECT_TRUE (rig.compiledBlocks.empty());

    // Notification is a separate step, so a caller that applies a compiled pattern must also make
    // this call if listeners should hear of it.
    rig.coordinator.notifyCompiledPattern (block, modulated);
    EXPECT_EQ (rig.compiledBlocks, std::vector<int>{block});
}

TEST_F (CoordinatorRebuild, ApplyingAModulatedBankNeedsAPlayingBankEngine)
{
    const int block = rig.addBlock();
    CompiledPattern compiled;
    // Compiled at root 64, while the bank engine is later built at 60, so the first note tells
    // whether the apply replaced the sequence.
    rig.coordinator.compileModulatedPatternBank (block, 2, 64, compiled);

    // An idle bank engine refuses the pattern and stays empty, even though the compile itself was
    // valid.
    EXPECT_FALSE (rig.coordinator.applyCompiledModulatedPatternBank (block, 2, compiled, true));
    EXPECT_EQ (rig.bankEngine (block, 2).getStepCount(), 0);

    rig.coordinator.rebuildPatternBank (block, 2, rig.bankEngine (block, 2), 60, false, nullptr);
    rig.bankEngine (block, 2).triggerFromMatrix (60, 100);
    rig.bankEngine (block, 2).setCurrentStepIndex (3);

    EXPECT_TRUE (rig.coordinator.applyCompiledModulatedPatternBank (block, 2, compiled, true));
    EXPECT_EQ (rig.bankEngine (block, 2).getSequence().steps.front().note, 64);
    EXPECT_EQ (rig.bankEngine (block, 2).getState().stepIndex, 0);
}

TEST_F (CoordinatorRebuild, RefreshingOneModulatedPatternRewindsAndNotifiesOnce)
{
    const int block = rig.addBlock();
    rig.coordinator.rebuildPattern (block, false, onRoot (60), nullptr, false);
    rig.mainEngine (block).handleMidiNoteOn (60, 100);
    rig.mainEngine (block).setCurrentStepIndex (6);
    rig.clearRecords();

    // Combines the separate steps tested above: compile with the remembered options, apply with a
    // rewind from step 6 to 0, then notify exactly once.
    EXPECT_TRUE (rig.coordinator.refreshModulatedPattern (block));

    EXPECT_EQ (rig.compiledBlocks, std::vector<int>{block});
    EXPECT_EQ (rig.mainEngine (block).getState().stepIndex, 0);
}

TEST_F (CoordinatorRebuild, RememberedOptionsSurviveAPanic)
{
    const int block = rig.addBlock();
    rig.coordinator.rebuildPattern (block, false, onRoot (67), nullptr, false);
    // Panic stops the engines but leaves the remembered options, so the refresh below still
    // compiles at 67 and not at the default -1.
    rig.coordinator.panicAll();
    rig.clearRecords();

    rig.coordinator.refreshModulatedPatterns();

    ASSERT_EQ (rig.compiledPatterns.size(), 1u);
    EXPECT_EQ (rig.compiledPatterns.front().runtimeState.lastPlayedMidiNote, 67);
}

TEST_F (CoordinatorRebuild, RefreshingPrunesTheOptionsOfRemovedAndVoidBlocks)
{
    const int kept = rig.addBlock();
    const int replaced = rig.addBlock();
    const int voided = rig.addBlock();
    for (const int block : {kept, replaced, voided})
        rig.coordinator.rebuildPattern (block, false, onRoot (65), nullptr, false);
    // Read before the block is replaced, because the old id cannot be reached through the rig
    // afterwards.
    const auto oldId = rig.block (replaced).state.blockId;

    rig.blocks[(size_t) replaced] = std::make_unique<BlockEngine>(); // re-added under a new id
    rig.block (voided).state.patternType = 1;
    rig.coordinator.refreshModulatedPatterns();

    const auto& remembered = rig.coordinator.getCompileOptionsByBlockId();
    // Three entries become two: the kept block's, and one for the replacement's new id. The
    // entries of the old id and of the void block are dropped.
    EXPECT_EQ (remembered.size(), 2u);
    EXPECT_EQ (remembered.at (rig.block (kept).state.blockId).rootNote, 65);
    // The refresh adds this entry itself with default options. The new block does not inherit root
    // 65 from the block that held the same list position.
    EXPECT_EQ (remembered.at (rig.block (replaced).state.blockId).rootNote, -1);
    EXPECT_EQ (remembered.count (oldId), 0u);
}

//======================================================================================================================
// Settings push and bank activation

TEST_F (CoordinatorRebuild, APrimeBankGivesItsLayerToAllFiveEngines)
{
    const int block = rig.addBlock();
    markLayersByResolution (rig.block (block));
    // The prime bank overrides the per-bank choice, so the main engine and all four banks should
    // show bank C's subdivision of 6.
    rig.block (block).state.stepFx.primeBank = 2;

    rig.coordinator.applySettingsToPatternEngines (block);

    EXPECT_EQ (layerShownBy (rig.mainEngine (block)), 2);
    for (int bank = 0; bank < 4; ++bank)
        EXPECT_EQ (layerShownBy (rig.bankEngine (block, bank)), 2);
}

TEST_F (CoordinatorRebuild, WithoutAPrimeBankTheMainEnginePlaysTheLiveLayerAndEachBankItsOwn)
{
    const int block = rig.addBlock();
    markLayersByResolution (rig.block (block));
    // The live bank picks the layer of the main engine only. It is set to 1 so that a main engine
    // stuck on layer 0 would be noticed.
    rig.block (block).state.stepFx.liveBank = 1;

    rig.coordinator.applySettingsToPatternEngines (block);

    EXPECT_EQ (layerShownBy (rig.mainEngine (block)), 1);
    for (int bank = 0; bank < 4; ++bank)
        EXPECT_EQ (layerShownBy (rig.bankEngine (block, bank)), bank);
}

TEST_F (CoordinatorRebuild, SettingsPushSeedsLayersThatWereNeverInitialised)
{
    const int block = rig.addBlock();
    auto& state = rig.block (block).state;
    state.stepFxBankSequenceLayersInitialised = false;
    state.bankSequenceLayers[0].sustainState = 1; // stale, replaced by the seeding
    state.sequenceSettings.sustainState = 2;

    rig.coordinator.applySettingsToPatternEngines (block);

    EXPECT_TRUE (state.stepFxBankSequenceLayersInitialised);
    // The stored value 2 arrives as Trig Refresh, which shows that the layers were seeded from
    // sequenceSettings before the engines were set up.
    EXPECT_EQ (rig.mainEngine (block).getSustainMode(), SustainMode::trigRefresh);
}

TEST_F (CoordinatorRebuild, ABankHoldingANoteIsSetUpForThatRootAndAFreeBankForTheBlocksOwn)
{
    const int block = rig.addBlock();
    auto& state = rig.block (block).state;
    // Notes of pitch class E route to clock bank C (resolution 7), of F to clock bank B (9); no note: bank A (5).
    auto& settings = state.sequenceSettings;
    settings.midiXposeClkBanks[4] = 2;
    settings.midiXposeClkBanks[5] = 1;
    settings.clockBanks[0].clockResolutionValue = 5;
    settings.clockBanks[1].clockResolutionValue = 9;
    settings.clockBanks[2].clockResolutionValue = 7;
    // Copies the routing and the three resolutions into the bank layers; without it the engines
    // would be set up from the layers' earlier values.
    rig.block (block).resetStepFxBankSequenceLayersFromSequenceSettings();
    state.runtimeState.lastPlayedMidiNote = 65;
    state.runtimeState.midiTransposeRoot = 65;
    rig.block (block).bankNote[2] = 64;

    rig.coordinator.applySettingsToPatternEngines (block);

    // Bank C holds 64, and 64 % 12 = 4 routes to clock bank C, hence 7. Bank B is free and uses
    // the block's last note: 65 % 12 = 5 routes to clock bank B, hence 9.
    EXPECT_EQ (rig.bankEngine (block, 2).getClockSettings().subdivision, 7);
    EXPECT_EQ (rig.bankEngine (block, 1).getClockSettings().subdivision, 9);
    // Setting up bank C for its own root must not leave that root, 64, in the block's runtime
    // state.
    EXPECT_EQ (state.runtimeState.lastPlayedMidiNote, 65);
}

TEST_F (CoordinatorRebuild, EachBankEngineRunsAtItsOwnInputsMultiplier)
{
    const int block = rig.addBlock();
    auto& bankB = rig.block (block).state.stepFx.banks[1];
    bankB.separateMidiInput = true;
    bankB.midiInOverrideChannel = 1000;
    bankB.internalMidiSourceBlock = 0;
    bankB.internalMidiClockMultiplier = 8;

    rig.coordinator.applySettingsToPatternEngines (block);

    // Bank B's separate input affects its own engine alone; the main engine and bank A keep the
    // block input's multiplier of 1.
    EXPECT_EQ (rig.mainEngine (block).getClockSettings().clockMultiplier, 1);
    EXPECT_EQ (rig.bankEngine (block, 0).getClockSettings().clockMultiplier, 1);
    EXPECT_EQ (rig.bankEngine (block, 1).getClockSettings().clockMultiplier, 8);
}

TEST_F (CoordinatorRebuild, DeactivatingABankStopsItAndFreesItsNotesButKeepsItsCounters)
{
    const int block = rig.addBlock();
    auto& engines = rig.block (block);
    rig.coordinator.rebuildPatternBank (block, 3, rig.bankEngine (block, 3), 60, false, nullptr);
    rig.bankEngine (block, 3).triggerFromMatrix (60, 100);
    // Fills the tables that can refer to bank D, so an entry left behind by the deactivation would
    // be found below.
    engines.bankNote[3] = 60;
    engines.bankChannel[3] = 2;
    engines.channelNoteBank[2][60] = 3;
    engines.routeNoteBank[61] = 3;
    engines.matrixPolyNoteBank[62] = 3;
    engines.bankSourceBlock[3] = 4;
    engines.bankSourceBank[3] = -1;
    engines.bankStepCounts[3] = 9;
    engines.bankAllocationTokens[3] = 2;
    // Belongs to bank A and must survive, since deactivating one bank may free nothing that
    // another bank holds.
    engines.bankNote[0] = 50;

    // Index 7 is clamped to the last bank, 3.
    rig.coordinator.setPatternBankActive (block, 7, false);

    EXPECT_FALSE (engines.state.stepFx.banks[3].patternBankActive);
    EXPECT_FALSE (rig.bankEngine (block, 3).isPlaying());
    EXPECT_EQ (engines.bankNote[3], -1);
    EXPECT_EQ (engines.bankChannel[3], -1);
    EXPECT_EQ (engines.channelNoteBank[2][60], -1);
    EXPECT_EQ (engines.routeNoteBank[61], -1);
    EXPECT_EQ (engines.matrixPolyNoteBank[62], -1);
    EXPECT_EQ (engines.bankSourceBlock[3], -1);
    // A free source bank is marked -2 and not -1, because -1 is itself a value that an allocated
    // bank can store, as in the setup above.
    EXPECT_EQ (engines.bankSourceBank[3], -2);
    // The step count and the allocation token outlast the deactivation. Stop and Step Reset differ
    // here, as they set the step count back to 0.
    EXPECT_EQ (engines.bankStepCounts[3].load(), 9);
    EXPECT_EQ (engines.bankAllocationTokens[3].load(), 2u);
    EXPECT_EQ (engines.bankNote[0], 50);
    EXPECT_EQ (rig.bankMaskChanges, std::vector<int>{block});
}

TEST_F (CoordinatorRebuild, ActivatingABankAllocatesNothingButStillReportsTheMask)
{
    const int block = rig.addBlock();
    rig.block (block).state.stepFx.banks[1].patternBankActive = false;

    rig.coordinator.setPatternBankActive (block, 1, true);

    EXPECT_TRUE (rig.block (block).state.stepFx.banks[1].patternBankActive);
    EXPECT_EQ (rig.block (block).bankNote, (std::array<int, 4>{-1, -1, -1, -1}));
    // The mask change is reported for activation as well, so listeners do not depend on notes
    // having been freed.
    EXPECT_EQ (rig.bankMaskChanges, std::vector<int>{block});
}

//======================================================================================================================
// Engine callbacks

TEST_F (CoordinatorRebuild, AMonophonicNoteOnCompilesTheBlockTwiceForTheNewRoot)
{
    const int block = rig.addBlock();
    int compiles = 0;
    PatternCompileHooks hooks;
    // Used as a compile counter: it runs once per compile here and returns the bank unchanged, so
    // it does not affect the result.
    hooks.resolvePatternBank = [&compiles] (int bank, int)
    {
        ++compiles;
        return bank;
    };
    rig.coordinator.setCompileHooks (hooks);

    rig.coordinator.handleExternalNoteOn (65, 100, 1);

    EXPECT_EQ (compiles, 2);
    // A single note-on yields two compiles and also two notices, so a listener to compiled
    // patterns must accept the same block twice in a row.
    EXPECT_EQ (rig.compiledBlocks, (std::vector<int>{block, block}));
    EXPECT_EQ (rig.mainEngine (block).getSequence().steps.front().note, 65);
    EXPECT_TRUE (rig.mainEngine (block).isPlaying());
}

TEST_F (CoordinatorRebuild, EngineCallbacksFindTheirBlockByIdAfterTheListIsReordered)
{
    const int first = rig.addBlock();
    const int second = rig.addBlock();
    const auto secondId = rig.block (second).state.blockId;
    // The engines move with their blocks, so callbacks set up under the old order must now resolve
    // to the new indices. A callback that had kept its index would rebuild the other block.
    std::swap (rig.blocks[(size_t) first], rig.blocks[(size_t) second]);

    // The note goes straight to the engine and not through handleExternalNoteOn, so the root is
    // written into the runtime state by hand.
    rig.block (first).state.runtimeState.midiTransposeRoot = 70;
    rig.block (first).state.runtimeState.lastPlayedMidiNote = 70;
    rig.mainEngine (first).handleMidiNoteOn (70, 100);

    EXPECT_EQ (rig.compiledBlocks, (std::vector<int>{first, first}));
    EXPECT_EQ (rig.block (first).state.blockId, secondId);
    EXPECT_EQ (rig.mainEngine (first).getSequence().steps.front().note, 70);
    EXPECT_EQ (rig.mainEngine (second).getStepCount(), 0);
}

TEST_F (CoordinatorRebuild, StepsFiredByAnyEngineReportTheBlockAndCountPerBank)
{
    const int block = rig.addBlock();
    const auto blockId = rig.block (block).state.blockId;
    rig.coordinator.rebuildPatternBank (block, 1, rig.bankEngine (block, 1), 60, false, nullptr);
    rig.coordinator.rebuildPattern (block, false, onRoot (60), nullptr, false);

    rig.bankEngine (block, 1).broadcastStep (60, 0, -1);
    rig.bankEngine (block, 1).broadcastStep (61, 1, -1);
    rig.mainEngine (block).broadcastStep (60, 0, -1);

    EXPECT_EQ (rig.block (block).bankStepCounts[1].load(), 2);
    // The main engine's step is reported but not counted for a bank; were it counted as bank A's,
    // this would be 1.
    EXPECT_EQ (rig.block (block).bankStepCounts[0].load(), 0);
    // Steps are reported with the block id, not the list index, and main and bank engines report
    // the same id.
    EXPECT_EQ (rig.stepFiredIds, (std::vector<std::uint64_t>{blockId, blockId, blockId}));
}

TEST_F (CoordinatorRebuild, StepCallbacksOnTheAudioThreadAllocateNothing)
{
    const int block = rig.addBlock();
    // Both engines get their sequences before counting starts, so allocations made while building
    // do not show up in the result.
    rig.coordinator.rebuildPatternBank (block, 2, rig.bankEngine (block, 2), 60, false, nullptr);
    rig.coordinator.rebuildPattern (block, false, onRoot (60), nullptr, false);
    std::atomic<int> fired{0};
    // Replaces the rig's own handler, which records ids in a vector whose growth would be counted
    // as an allocation.
    rig.coordinator.onPatternStepFired = [&fired] (std::uint64_t) { fired.fetch_add (1); };

    const auto allocations = velmo::test::countAllocations (
        [&]
        {
            rig.bankEngine (block, 2).broadcastStep (60, 0, -1);
            rig.mainEngine (block).broadcastStep (60, 0, -1);
        });

    EXPECT_EQ (allocations, 0);
    // Confirms that the handler ran for both steps; otherwise zero allocations could mean that
    // nothing happened.
    EXPECT_EQ (fired.load(), 2);
}

//======================================================================================================================
// Stop, Step Reset, tempo and panic

// A block with bank B holding note 64 on channel 1 and bank D a pool note, all engines playing.
class CoordinatorTransport : public CoordinatorRebuild
{
protected:
    // The engines are started first and the allocation tables written by hand afterwards, so the
    // starting calls cannot overwrite the planted values. Clearing the records comes last and
    // hides the notices of the setup itself.
    void SetUp() override
    {
        block = rig.addBlock();
        auto& engines = rig.block (block);
        rig.coordinator.rebuildPattern (block, false, onRoot (60), nullptr, false);
        rig.mainEngine (block).handleMidiNoteOn (60, 100);
        for (int bank = 0; bank < 4; ++bank)
        {
            rig.coordinator.rebuildPatternBank (block, bank, rig.bankEngine (block, bank), 60, false, nullptr);
            rig.bankEngine (block, bank).triggerFromMatrix (60, 100);
        }
        engines.bankNote[1] = 64;
        engines.bankChannel[1] = 1;
        // Must agree with the two lines above: channel 1, note 64 points back to bank 1. Freeing
        // the bank has to clear both directions.
        engines.channelNoteBank[1][64] = 1;
        engines.bankNote[3] = 66;
        engines.bankSourceNote[3] = 66;
        engines.bankSourceBlock[3] = -2002;
        engines.bankSourceBank[3] = 5;
        // This entry and the next point to bank C, which has no bankNote of its own, so freeing
        // must clear these tables too and not just follow the held notes.
        engines.routeNoteBank[70] = 2;
        engines.matrixPolyNoteBank[71] = 2;
        engines.matrixPolyAllocationCount = 1;
        engines.bankStepCounts[1] = 4;
        engines.bankAllocationTokens[1] = 7;
        rig.clearRecords();
    }

    // Samples the planted entries and expects free markers, a poly count of 0 and a step count of
    // 0. The token must still be 7: freeing does not change it, and bank step resets compare
    // against it.
    bool allocationsFreed()
    {
        auto& engines = rig.block (block);
        return engines.bankNote == std::array<int, 4>{-1, -1, -1, -1} && engines.channelNoteBank[1][64] == -1 &&
               engines.routeNoteBank[70] == -1 && engines.matrixPolyNoteBank[71] == -1 &&
               engines.bankSourceBlock[3] == -1 && engines.bankSourceBank[3] == -2 &&
               engines.matrixPolyAllocationCount == 0 && engines.bankStepCounts[1].load() == 0 &&
               engines.bankAllocationTokens[1].load() == 7u;
    }

    // Set by SetUp; -1 is an index that the coordinator treats as missing.
    int block = -1;
};

TEST_F (CoordinatorTransport, StopEndsEveryEngineAndFreesTheAllocation)
{
    rig.coordinator.stopPattern (block);

    EXPECT_FALSE (rig.mainEngine (block).isPlaying());
    for (int bank = 0; bank < 4; ++bank)
        EXPECT_FALSE (rig.bankEngine (block, bank).isPlaying());
    EXPECT_TRUE (allocationsFreed());
    // The whole stop yields one mask report for the block, not one per bank.
    EXPECT_EQ (rig.bankMaskChanges, std::vector<int>{block});
}

TEST_F (CoordinatorTransport, StepResetInLoopOnRewindsEveryEngineAndKeepsTheAllocation)
{
    rig.mainEngine (block).setCurrentStepIndex (5);
    rig.bankEngine (block, 2).setCurrentStepIndex (3);

    // False means that no allocation was freed, not that the call failed: both engines checked
    // below are back at step 0.
    EXPECT_FALSE (rig.coordinator.resetPatternStep (block));

    EXPECT_EQ (rig.mainEngine (block).getState().stepIndex, 0);
    EXPECT_EQ (rig.bankEngine (block, 2).getState().stepIndex, 0);
    EXPECT_TRUE (rig.mainEngine (block).isPlaying());
    EXPECT_EQ (rig.block (block).bankNote[1], 64);
    EXPECT_EQ (rig.block (block).routeNoteBank[70], 2);
}

TEST_F (CoordinatorTransport, StepResetWithOneTrigFreeBankFreesTheWholeAllocation)
{
    // The bank is triggered again after the mode change, so that it is running in Trig Free when
    // the reset arrives.
    rig.bankEngine (block, 2).setSustainMode (SustainMode::trigFree);
    rig.bankEngine (block, 2).triggerFromMatrix (60, 100);

    EXPECT_TRUE (rig.coordinator.resetPatternStep (block));

    EXPECT_FALSE (rig.bankEngine (block, 2).isPlaying());
    EXPECT_TRUE (rig.mainEngine (block).isPlaying());
    // A single stopped bank is enough to release the whole pool: bank B's note 64 goes too,
    // although that bank was left in its original mode. The main engine plays on.
    EXPECT_TRUE (allocationsFreed());
}

TEST_F (CoordinatorTransport, BankStepResetWithAStaleTokenDoesNothing)
{
    rig.bankEngine (block, 1).setSustainMode (SustainMode::trigFree);
    rig.bankEngine (block, 1).triggerFromMatrix (64, 100);

    // The bank's token is 7, so a reset carrying 6 refers to an earlier allocation. It must be
    // ignored, or it would cut off the note that holds the bank now.
    EXPECT_FALSE (rig.coordinator.resetPatternBankStep (block, 1, 6));

    EXPECT_TRUE (rig.bankEngine (block, 1).isPlaying());
    EXPECT_EQ (rig.block (block).bankNote[1], 64);
}

TEST_F (CoordinatorTransport, BankStepResetWithTheCurrentTokenStopsATrigBankAndFreesOnlyIt)
{
    rig.bankEngine (block, 1).setSustainMode (SustainMode::trigFree);
    rig.bankEngine (block, 1).triggerFromMatrix (64, 100);

    // True reports that the bank was stopped and freed. In contrast to the whole-pattern reset,
    // bank D's note 66 stays allocated.
    EXPECT_TRUE (rig.coordinator.resetPatternBankStep (block, 1, 7));

    EXPECT_FALSE (rig.bankEngine (block, 1).isPlaying());
    EXPECT_EQ (rig.block (block).bankNote[1], -1);
    EXPECT_EQ (rig.block (block).channelNoteBank[1][64], -1);
    EXPECT_EQ (rig.block (block).bankStepCounts[1].load(), 0);
    EXPECT_EQ (rig.block (block).bankNote[3], 66);
}

TEST_F (CoordinatorTransport, BankStepResetInLoopOnRewindsAndKeepsTheBank)
{
    rig.bankEngine (block, 1).setCurrentStepIndex (4);

    // A matching token alone does not free the bank. In this mode the engine is rewound from step
    // 4 to 0 and keeps both its note and its playing state.
    EXPECT_FALSE (rig.coordinator.resetPatternBankStep (block, 1, 7));

    EXPECT_EQ (rig.bankEngine (block, 1).getState().stepIndex, 0);
    EXPECT_TRUE (rig.bankEngine (block, 1).isPlaying());
    EXPECT_EQ (rig.block (block).bankNote[1], 64);
}

TEST_F (CoordinatorTransport, PanicSilencesEverythingAndForgetsHeldVoidNotesButNotZonesOrOptions)
{
    const int voidBlock = rig.addBlock (60, 60);
    rig.block (voidBlock).state.patternType = 1;
    rig.coordinator.handleExternalNoteOn (60, 100, 1);
    // Without a held void note at this point, the check that panic empties the records would prove
    // nothing.
    ASSERT_FALSE (rig.coordinator.getHeldVoidNoteBlocks().empty());
    rig.clearRecords();

    rig.coordinator.panicAll();

    EXPECT_FALSE (rig.mainEngine (block).isPlaying());
    EXPECT_FALSE (rig.bankEngine (block, 0).isPlaying());
    EXPECT_TRUE (allocationsFreed());
    EXPECT_TRUE (rig.coordinator.getHeldVoidNoteBlocks().empty());
    // The one entry is the playing block's. The void block adds none, because its rebuilds are not
    // remembered.
    EXPECT_EQ (rig.coordinator.getCompileOptionsByBlockId().size(), 1u);
    // Panic frees the allocation without a mask report, unlike stopPattern, and forgets the held
    // void note without sending anything for it.
    EXPECT_TRUE (rig.bankMaskChanges.empty());
    EXPECT_TRUE (rig.voidNotes.empty());
}

TEST_F (CoordinatorTransport, TempoReachesEveryEngineOfEveryBlockWithinTheEnginesRange)
{
    const int other = rig.addBlock();

    rig.coordinator.setTempoForAll (90);
    for (const int index : {block, other})
    {
        EXPECT_EQ (rig.mainEngine (index).getClockSettings().tempo, 90);
        for (int bank = 0; bank < 4; ++bank)
            EXPECT_EQ (rig.bankEngine (index, bank).getClockSettings().tempo, 90);
    }

    rig.coordinator.setTempoForAll (0);
    // The engine limits the tempo to 40 to 200, so 0 becomes 40 and 5000 becomes 200. The
    // coordinator call has no result to say that the value was changed.
    EXPECT_EQ (rig.bankEngine (other, 3).getClockSettings().tempo, 40);
    rig.coordinator.setTempoForAll (5000);
    EXPECT_EQ (rig.bankEngine (other, 3).getClockSettings().tempo, 200);
}

TEST_F (CoordinatorTransport, StoppingAVoidBlockForgetsItInTheHeldNoteRecords)
{
    const int voidA = rig.addBlock (60, 62);
    const int voidB = rig.addBlock (60, 62);
    rig.block (voidA).state.patternType = 1;
    rig.block (voidB).state.patternType = 1;
    rig.coordinator.handleExternalNoteOn (60, 100, 1);
    rig.coordinator.handleExternalNoteOn (62, 100, 1);
    // A directly played note is counted per block in a record of its own, so stopping the block
    // has to clean two places.
    rig.coordinator.handleDirectExternalPatternNote (voidA, true, 61, 100, 1);

    rig.coordinator.stopPattern (voidA);

    // Each of the two external notes was held by both void blocks; stopping one removes it from
    // both lists and leaves the other in place.
    for (const auto& [key, list] : rig.coordinator.getHeldVoidNoteBlocks())
        EXPECT_EQ (list, std::vector<int>{voidB});
    EXPECT_EQ (rig.coordinator.getHeldVoidNoteBlocks().size(), 2u);
    // The block's entry is removed and not merely set to 0, which count() would still find.
    EXPECT_EQ (rig.coordinator.getDirectVoidHeldCounts().count (voidA), 0u);
}

TEST_F (CoordinatorTransport, StopAllStopsEveryBlock)
{
    const int other = rig.addBlock();
    rig.coordinator.rebuildPattern (other, false, onRoot (50), nullptr, false);
    rig.mainEngine (other).handleMidiNoteOn (50, 100);

    rig.coordinator.stopAll();

    EXPECT_TRUE (rig.playingBlocks().empty());
    // Mask changes are reported once per block, in list order. Neither the rebuild nor the note-on
    // above adds a report.
    EXPECT_EQ (rig.bankMaskChanges, (std::vector<int>{block, other}));
}
} // namespace
