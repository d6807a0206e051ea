#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/gui/XYLoaderGestures.h"

#include "VelmoBenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// How long the message thread holds the processor lock, at the longest stretch, during each gesture of the XY Loader
// (the pencil drawing a block, Delete on a block or on the only one, Ctrl+Z after either), and while a first compile
// copies the pattern onto the bank engines of a polyphonic block that the Global Matrix route feeds. Two clocks:
// "held" times each stretch on the holding thread itself; "seen" is a thread of its own playing the audio thread's
// part, which takes the lock over and over and, each time it finds it held, times how long until it has it. Figures
// in microseconds; the audio thread waits as long as these are.

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kPolyphonic = 1;
constexpr int kGlobalMatrixRoute = 17;

// Watches a lock from another thread for as long as it lives.
class LockHoldWatch
{
public:
    explicit LockHoldWatch (const RecursiveLock& lockToWatch) : lock (lockToWatch)
    {
        watcher = std::thread ([this] { watch(); });
    }

    ~LockHoldWatch()
    {
        stop.store (true);
        watcher.join();
    }

    void reset() { longestMicroseconds.store (0.0); }
    double longest() const { return longestMicroseconds.load(); }

private:
    void watch()
    {
        while (!stop.load())
        {
            if (!lock.tryEnter())
            {
                const auto start = Clock::now();
                while (!lock.tryEnter())
                    if (stop.load())
                        return;
                const double held = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
                if (held > longestMicroseconds.load())
                    longestMicroseconds.store (held);
            }
            lock.exit();
            // Leaves the lock free for a moment, as an audio thread between its blocks does.
            const auto until = Clock::now() + std::chrono::microseconds (2);
            while (Clock::now() < until)
            {
            }
        }
    }

    const RecursiveLock& lock;
    std::atomic<bool> stop{false};
    std::atomic<double> longestMicroseconds{0.0};
    std::thread watcher;
};

// Times, on the holding thread itself, each stretch the message side holds the lock through its edits (a compile
// that lets go of the lock meanwhile ends one stretch and starts another).
class HoldingThreadClock
{
public:
    explicit HoldingThreadClock (ProcessorLock& lockToTime) : lock (lockToTime)
    {
        lock.onOutermostHoldChanged = [this] (bool held) { held ? begin() : end(); };
        lock.onReleaseChanged = [this] (bool released) { released ? end() : begin(); };
    }
    ~HoldingThreadClock()
    {
        lock.onOutermostHoldChanged = nullptr;
        lock.onReleaseChanged = nullptr;
    }

    void reset() { longestMicroseconds = 0.0; }
    double longest() const { return longestMicroseconds; }

private:
    void begin() { since = Clock::now(); }
    void end()
    {
        longestMicroseconds =
            std::max (longestMicroseconds, std::chrono::duration<double, std::micro> (Clock::now() - since).count());
    }

    ProcessorLock& lock;
    Clock::time_point since;
    double longestMicroseconds = 0.0;
};

// A polyphonic block whose four banks have each played a note, so that every bank engine holds steps.
void makeBlockPolyphonicAndPlayEveryBank (VelmoAudioProcessor& processor, int index)
{
    const VelmoAudioProcessor::ScopedModelEdit edit (processor);
    processor.blocks[(size_t) index]->state.stepFx.midiInputHandling = 1;
    processor.blocks[(size_t) index]->markChanged();
    for (const int note : {60, 62, 64, 65})
        processor.handleExternalNoteOn (note, 100, 1);
    for (const int note : {60, 62, 64, 65})
        processor.handleExternalNoteOff (note, 1);
}

// A window over a prepared processor, its XY Loader driven by the keys and the pencil as a musician drives it, and
// both clocks on the lock. Each round sets up untimed, then times one gesture.
class GestureRig
{
public:
    // Prepared before the window opens on it, as a host does.
    GestureRig() : editor ((processor.prepareToPlay (44100.0, 64), processor)) { editor.framePacer.stop(); }

    XYLoader& xy() { return editor.xyLoader; }

    void draw (int low, int high) { velmo::test::drawBlockByHand (xy(), low, high); }
    void deleteBlock (int index)
    {
        xy().selectBlock (index);
        xy().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    }
    void undo() { xy().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z')); }

    void run (benchmark::State& state, const std::function<void()>& setUp, const std::function<void()>& gesture,
              const std::function<void()>& tearDown)
    {
        std::vector<double> held;
        std::vector<double> seen;
        HoldingThreadClock holding (processor.processorLock);
        LockHoldWatch watch (processor.processorLock);
        for (auto _ : state)
        {
            state.PauseTiming();
            setUp();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            watch.reset();
            holding.reset();
            state.ResumeTiming();

            gesture();

            state.PauseTiming();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            held.push_back (holding.longest());
            seen.push_back (watch.longest());
            tearDown();
            state.ResumeTiming();
        }

        std::sort (held.begin(), held.end());
        std::sort (seen.begin(), seen.end());
        state.counters["held_p50_us"] = held[held.size() / 2];
        state.counters["held_max_us"] = held.back();
        state.counters["seen_p50_us"] = seen[seen.size() / 2];
        state.counters["seen_max_us"] = seen.back();
    }

    VelmoAudioProcessor processor{VelmoAudioProcessor::RunMode::plugin};
    VelmoAudioProcessorEditor editor;
};

// Delete a drawn block, then measure its undo. Argument: 0 a monophonic block, 1 a polyphonic one whose four banks
// have played.
void revivalOfADeletedBlock (benchmark::State& state)
{
    GestureRig rig;
    rig.draw (60, 72);
    const auto id = rig.xy().blocks[1].id;
    rig.processor.rebuildPattern (1, false, {}, nullptr, false);
    if (state.range (0) == kPolyphonic)
        makeBlockPolyphonicAndPlayEveryBank (rig.processor, 1);

    rig.run (
        state, [&] { rig.deleteBlock (1); }, [&] { rig.undo(); }, [] {});
    state.counters["back"] = rig.processor.blockIndexForId (id) == 1 ? 1.0 : 0.0;
}
BENCHMARK (revivalOfADeletedBlock)
    ->ArgName ("polyphonic")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (200)
    ->Unit (benchmark::kMicrosecond);

// The pencil draws a block beside the one there is; the undo of the drawing removes it again.
void drawingABlock (benchmark::State& state)
{
    GestureRig rig;
    rig.run (
        state, [] {}, [&] { rig.draw (60, 72); }, [&] { rig.undo(); });
    state.counters["blocks"] = (double) rig.processor.blocks.size();
}
BENCHMARK (drawingABlock)->Iterations (200)->Unit (benchmark::kMicrosecond);

void undoOfADrawing (benchmark::State& state)
{
    GestureRig rig;
    rig.run (
        state, [&] { rig.draw (60, 72); }, [&] { rig.undo(); }, [] {});
    state.counters["blocks"] = (double) rig.processor.blocks.size();
}
BENCHMARK (undoOfADrawing)->Iterations (200)->Unit (benchmark::kMicrosecond);

// Delete with another block left; the undo (untimed) brings it back.
void deletingABlock (benchmark::State& state)
{
    GestureRig rig;
    rig.draw (60, 72);
    rig.run (
        state, [] {}, [&] { rig.deleteBlock (1); }, [&] { rig.undo(); });
    state.counters["blocks"] = (double) rig.processor.blocks.size();
}
BENCHMARK (deletingABlock)->Iterations (200)->Unit (benchmark::kMicrosecond);

// The only block deleted: the window shows no pattern and the processor keeps the block out of sight.
void deletingTheOnlyBlock (benchmark::State& state)
{
    GestureRig rig;
    rig.run (
        state, [] {}, [&] { rig.deleteBlock (0); }, [&] { rig.undo(); });
    state.counters["blocks"] = (double) rig.processor.blocks.size();
}
BENCHMARK (deletingTheOnlyBlock)->Iterations (200)->Unit (benchmark::kMicrosecond);

void undoOfDeletingTheOnlyBlock (benchmark::State& state)
{
    GestureRig rig;
    rig.run (
        state, [&] { rig.deleteBlock (0); }, [&] { rig.undo(); }, [] {});
    state.counters["blocks"] = (double) rig.processor.blocks.size();
}
BENCHMARK (undoOfDeletingTheOnlyBlock)->Iterations (200)->Unit (benchmark::kMicrosecond);

// With no pattern selected the pencil draws a block over the one kept out of sight, which retires for its undo; two
// undos (untimed) bring the grid back as it was.
void drawingWithNoPatternSelected (benchmark::State& state)
{
    GestureRig rig;
    rig.run (
        state, [&] { rig.deleteBlock (0); }, [&] { rig.draw (60, 72); },
        [&]
        {
            rig.undo();
            rig.undo();
        });
    state.counters["blocks"] = (double) rig.processor.blocks.size();
}
BENCHMARK (drawingWithNoPatternSelected)->Iterations (200)->Unit (benchmark::kMicrosecond);

// The first compile of a polyphonic block fed by the Global Matrix route: the pattern is copied onto its bank
// engines, which have never played.
void firstRouteCopyOntoBankEngines (benchmark::State& state)
{
    VelmoAudioProcessor processor (VelmoAudioProcessor::RunMode::plugin);
    processor.prepareToPlay (44100.0, 64);

    std::vector<double> holds;
    LockHoldWatch watch (processor.processorLock);
    for (auto _ : state)
    {
        state.PauseTiming();
        const int index = processor.addBlock (60, 72);
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (processor);
            auto& stepFx = processor.blocks[(size_t) index]->state.stepFx;
            stepFx.midiInputHandling = 1;
            stepFx.midiInChannel = kGlobalMatrixRoute;
            for (auto& bank : stepFx.banks)
                bank.midiInChannel = kGlobalMatrixRoute;
            processor.blocks[(size_t) index]->markChanged();
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        watch.reset();
        state.ResumeTiming();

        processor.rebuildPattern (index, true, {}, nullptr, true);

        state.PauseTiming();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        holds.push_back (watch.longest());
        processor.removeBlock (index);
        processor.dropRetiredBlocksExcept ({});
        state.ResumeTiming();
    }

    std::sort (holds.begin(), holds.end());
    state.counters["hold_p50_us"] = holds[holds.size() / 2];
    state.counters["hold_max_us"] = holds.back();
}
BENCHMARK (firstRouteCopyOntoBankEngines)->Iterations (200)->Unit (benchmark::kMicrosecond);
} // namespace

VELMO_BENCHMARK_MAIN()
