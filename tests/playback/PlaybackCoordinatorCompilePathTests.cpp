/*
 * Drives rebuilds, bank rebuilds, modulation refreshes and external notes through a real
 * coordinator. The modulateSettings hook gives the tests a foothold inside each compile, where
 * they count it, change the block list from another thread or probe the lock. Afterwards they look
 * at the engines to see what was installed and where. Callers take a counted ScopedHold around
 * each request, because that is the kind of hold the coordinator can let go of while it compiles.
 */
#include "playback/PlaybackCoordinator.h"

#include "support/AllocationCounter.h"
#include "support/CoordinatorRig.h"
#include "support/LockProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The coordinator's compile path over a processor lock held as the message side holds it: the compile runs with the
// lock let go of, a result whose block changed meanwhile is never installed where it no longer belongs, and putting a
// result in place allocates nothing while the lock is held.

namespace
{
using velmo::test::CoordinatorRig;

// -1 marks an engine without steps, which no installed pattern in these tests can give as its
// first note.
int firstNoteOf (const PlaybackEngine& engine)
{
    return engine.getSequence().steps.empty() ? -1 : engine.getSequence().steps.front().note;
}

// Connects the rig, the lock and the compile hook. A test sets duringCompile to run its own code
// in the middle of a compile; the hook leaves the settings as they are.
class CompilePath : public ::testing::Test
{
protected:
    CompilePath()
    {
        rig.coordinator.setProcessorLock (&lock);
        PatternCompileHooks hooks;
        hooks.modulateSettings = [this] (SequenceSettings&, PatternRuntimeState&, int, int, int, int, int)
        {
            ++compiles;
            if (duringCompile)
                duringCompile();
        };
        rig.coordinator.setCompileHooks (std::move (hooks));
    }

    // What another writer does to the list while the first compile runs, under the lock, on another thread.
    void changeDuringFirstCompile (std::function<void()> change)
    {
        // Stored in a member because it runs later, from inside the hook, after this method has
        // returned.
        pendingChange = std::move (change);
        duringCompile = [this]
        {
            // A repeated compile finds no change pending and works on the list as the first change
            // left it.
            if (!pendingChange)
                return;
            // Emptied before the change runs, so it happens once. Otherwise the recompile would be
            // disturbed again, for instance by a second inserted block.
            const auto changeOnce = std::exchange (pendingChange, nullptr);
            // Tests assert this flag, because without a change in mid-compile their other checks
            // would prove nothing about stale results.
            changedWhileCompiling = velmo::test::changeFromAnotherThread (lock, changeOnce);
        };
    }

    CoordinatorRig rig;
    ProcessorLock lock;
    std::function<void()> duringCompile;
    std::function<void()> pendingChange;
    int compiles = 0;
    bool changedWhileCompiling = false;
};

//======================================================================================================================
// Staleness

struct StaleCase
{
    const char* change;
    // A block taken off the list is moved into retired, so that it stays alive for the checks.
    std::function<void (CoordinatorRig&, std::vector<std::unique_ptr<BlockEngine>>& retired)> apply;
    bool stillInstalled; // the request still stood: compiled again and installed
    int expectedCompiles;
    int expectedFirstNote; // of the engine that was asked for, -1 nothing installed
};

TEST_F (CompilePath, AResultWhoseBlockChangedWhileItCompiledIsNeverInstalledWhereItNoLongerBelongs)
{
    const std::vector<StaleCase> cases{
        {"removed",
         [] (CoordinatorRig& r, auto& retired)
         {
             // The engine must outlive its removal, since the test still reads it through
             // targetBlock. The erase then drops the emptied slot and moves the neighbour to index
             // 0.
             retired.push_back (std::move (r.blocks.front()));
             r.blocks.erase (r.blocks.begin());
         },
         false, 1, -1},
        {"made void",
         [] (CoordinatorRig& r, auto&)
         {
             r.block (0).state.patternType = 1;
             r.block (0).markChanged();
         },
         false, 1, -1},
        {"re-ranged",
         [] (CoordinatorRig& r, auto&)
         {
             r.block (0).state.noteMin = 40;
             r.block (0).markChanged();
         },
         true, 2, 60},
        {"restored with another pattern",
         [] (CoordinatorRig& r, auto&)
         {
             // The first note stays 60, as this row sets the interval to the second step; the next
             // test checks that interval.
             r.block (0).state.intervalPattern.rows[0].semitones = 5;
             r.block (0).markChanged();
         },
         true, 2, 60},
        {"moved behind a new block",
         [] (CoordinatorRig& r, auto&) { r.blocks.insert (r.blocks.begin(), std::make_unique<BlockEngine>()); }, true,
         2, 60},
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.change);
        rig.blocks.clear();
        rig.compiledBlocks.clear();
        compiles = 0;
        const int target = rig.addBlock();
        const int neighbour = rig.addBlock();
        // Pointers and not indices, because the changes shift the list: after the insertion the
        // target sits at index 1.
        auto* targetBlock = &rig.block (target);
        auto* neighbourBlock = &rig.block (neighbour);
        std::vector<std::unique_ptr<BlockEngine>> retired;
        changeDuringFirstCompile ([this, &each, &retired] { each.apply (rig, retired); });

        PatternCompileOptions options;
        options.rootNote = 60;
        bool rebuilt = false;
        {
            // The hold ends with this scope, so the checks below run without it.
            const ProcessorLock::ScopedHold hold (lock);
            rebuilt = rig.coordinator.rebuildPattern (target, false, options, nullptr, false);
        }

        ASSERT_TRUE (changedWhileCompiling);
        EXPECT_EQ (rebuilt, each.stillInstalled);
        EXPECT_EQ (compiles, each.expectedCompiles);
        EXPECT_EQ (firstNoteOf (*targetBlock->engine), each.expectedFirstNote);
        // After a removal the neighbour has the very index that was asked for, so an install by
        // index alone would land in it.
        EXPECT_EQ (neighbourBlock->engine->getStepCount(), 0);
        // Covers blocks that were not there at the start, such as the new one at index 0 in the
        // last case.
        for (auto& block : rig.blocks)
            if (block.get() != targetBlock)
            {
                EXPECT_EQ (block->engine->getStepCount(), 0);
            }
        EXPECT_EQ (rig.compiledBlocks.size(), each.stillInstalled ? 1u : 0u);
    }
}

TEST_F (CompilePath, ARestoredPatternIsWhatTheRecompiledResultPlays)
{
    const int block = rig.addBlock();
    changeDuringFirstCompile (
        [this, block]
        {
            // The edit comes after the first compile has begun, so only a second compile can be
            // sure to include it.
            rig.block (block).state.intervalPattern.rows[0].semitones = 5;
            rig.block (block).markChanged();
        });

    PatternCompileOptions options;
    options.rootNote = 60;
    {
        const ProcessorLock::ScopedHold hold (lock);
        ASSERT_TRUE (rig.coordinator.rebuildPattern (block, false, options, nullptr, false));
    }

    const auto& steps = rig.mainEngine (block).getSequence().steps;
    ASSERT_GE (steps.size(), 2u);
    // The distance between the steps shows which settings were compiled: 5 is the value written
    // during the first compile.
    EXPECT_EQ (steps[1].note - steps[0].note, 5);
}

TEST_F (CompilePath, ABankGivenToAnotherNoteWhileItCompiledKeepsNothingAndHoldsNoNote)
{
    const int block = rig.addBlock();
    // Sends the note to the bank engines, so bank 0 is what the compile is for.
    rig.block (block).state.stepFx.midiInputHandling = 1;
    changeDuringFirstCompile (
        [this, block]
        {
            // Another note takes bank A meanwhile: a new allocation token.
            rig.block (block).bankNote[0] = 64;
            // The raised token no longer matches the one from when the compile began, which tells
            // the coordinator that the bank has a new owner.
            rig.block (block).bankAllocationTokens[0].fetch_add (1);
        });

    {
        const ProcessorLock::ScopedHold hold (lock);
        rig.coordinator.handleExternalNoteOn (60, 100, 1);
    }

    ASSERT_TRUE (changedWhileCompiling);
    // Unlike a changed pattern, a lost bank is not tried again: the first note's claim on it is
    // gone.
    EXPECT_EQ (compiles, 1);
    EXPECT_EQ (rig.bankEngine (block, 0).getStepCount(), 0);
    EXPECT_FALSE (rig.bankEngine (block, 0).isPlaying());
    {
        const ProcessorLock::ScopedHold hold (lock);
        // Both notes are released, the displaced one and the one that took the bank, and neither
        // may leave a bank playing.
        rig.coordinator.handleExternalNoteOff (60, 1);
        rig.coordinator.handleExternalNoteOff (64, 1);
    }
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        EXPECT_FALSE (rig.bankEngine (block, bank).isPlaying());
}

//======================================================================================================================
// The lock while compiling and installing

TEST_F (CompilePath, EveryCompileLetsGoOfTheLockAndTheInstallsAllocateNothingUnderIt)
{
    const int mono = rig.addBlock();
    const int poly = rig.addBlock();
    auto& polyState = rig.block (poly).state.stepFx;
    polyState.midiInputHandling = 1;
    polyState.banks[1].separateMidiInput = true;
    polyState.banks[1].midiInOverrideChannel = 17; // the route's banks get the main pattern too

    int compilesWithTheLockFree = 0;
    // Counts the compiles during which another thread could get the lock. At the end this must
    // equal the number of compiles, so a single one under the lock fails the test.
    duringCompile = [this, &compilesWithTheLockFree]
    {
        if (velmo::test::anotherThreadCanTake (lock))
            ++compilesWithTheLockFree;
    };
    int notified = 0;
    rig.coordinator.onPatternCompiled = [&notified] (int, const CompiledPattern&) { ++notified; };

    // Counting is on only while this thread holds the lock.
    std::optional<velmo::test::ScopedAllocationCounting> counting;
    // Stops the counting when the coordinator lets go of the lock and starts it again when the
    // lock is back. The compile's own allocations therefore do not count, but those of the install
    // do.
    lock.onReleaseChanged = [&counting] (bool released)
    {
        if (released)
            counting.reset();
        else
            counting.emplace();
    };
    // Returns how many allocations the call made while the lock was held. Counting starts after
    // the hold is taken and stops before it ends, so taking and leaving the hold are not measured.
    const auto allocationsUnderTheLock = [this, &counting] (const std::function<void()>& call)
    {
        const auto before = velmo::test::allocationsCounted();
        {
            const ProcessorLock::ScopedHold hold (lock);
            counting.emplace();
            call();
            counting.reset();
        }
        return velmo::test::allocationsCounted() - before;
    };

    PatternCompileOptions options;
    options.rootNote = 62;
    CompiledPattern out;
    {
        // Remembering a block's options the first time allocates; that is no install.
        const ProcessorLock::ScopedHold hold (lock);
        rig.coordinator.rebuildPattern (mono, true, options, nullptr, false);
        rig.coordinator.rebuildPattern (poly, true, options, nullptr, false);
        // Both counters go back to zero together, since the end of the test compares them.
        compiles = compilesWithTheLockFree = 0;
    }

    // The different ways into a compile. Each must compile exactly once and install without
    // allocating under the lock.
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"rebuild", [&] { rig.coordinator.rebuildPattern (mono, true, options, nullptr, false); }},
        {"rebuild into the caller's pattern",
         [&] { rig.coordinator.rebuildPattern (mono, false, options, &out, false); }},
        {"rebuild feeding the route's banks",
         [&] { rig.coordinator.rebuildPattern (poly, true, options, nullptr, true); }},
        {"bank rebuild",
         [&] { rig.coordinator.rebuildPatternBank (poly, 2, rig.bankEngine (poly, 2), 67, false, nullptr); }},
        {"modulation refresh", [&] { rig.coordinator.refreshModulatedPattern (mono); }},
    };
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE (name);
        const int compilesBefore = compiles;
        EXPECT_EQ (allocationsUnderTheLock (call), 0);
        EXPECT_EQ (compiles, compilesBefore + 1);
    }

    // Repeats a rebuild with no listener, so the result may not depend on a callback being set.
    rig.coordinator.onPatternCompiled = nullptr;
    EXPECT_EQ (allocationsUnderTheLock ([&] { rig.coordinator.rebuildPattern (mono, true, options, nullptr, false); }),
               0);

    // The callback refers to the local counting object, while the lock belongs to the fixture and
    // outlives this function.
    lock.onReleaseChanged = nullptr;
    EXPECT_EQ (compilesWithTheLockFree, compiles);
    EXPECT_GT (notified, 0);
    // Bank 1 was never rebuilt by itself; it has its notes from the rebuilds that feed the route's
    // banks.
    EXPECT_EQ (firstNoteOf (rig.bankEngine (poly, 1)), firstNoteOf (rig.mainEngine (poly)));
    EXPECT_EQ (firstNoteOf (rig.bankEngine (poly, 2)), 67);
    // The later calls for this block used the same options, so the caller's copy must still match
    // what the engine plays.
    EXPECT_EQ (out.build.steps, rig.mainEngine (mono).getSequence().steps);
}

TEST_F (CompilePath, ALockHeldWithoutACountedHoldStaysHeldThroughTheCompile)
{
    const int block = rig.addBlock();
    bool lockFree = true;
    // lockFree starts as true, so the check below also fails if this probe never runs.
    duringCompile = [this, &lockFree] { lockFree = velmo::test::anotherThreadCanTake (lock, 50); };

    // A plain lock is not counted as a hold, so the coordinator must not release it. The compile
    // then runs under the lock, and its result is still installed.
    const ProcessorLock::ScopedLockType plainHold (lock);
    ASSERT_TRUE (rig.coordinator.rebuildPattern (block, false, {}, nullptr, false));

    EXPECT_FALSE (lockFree);
    EXPECT_GT (rig.mainEngine (block).getStepCount(), 0);
}
} // namespace
