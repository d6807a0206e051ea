#include "editor/PluginEditor.h"
#include "model/IdCounters.h"
#include "processor/PluginProcessor.h"

#include "VelmoBenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// How long the message thread holds the processor lock, at the longest stretch, while the window brings a deleted
// block back (Ctrl+Z in the XY Loader: the arrangement's sync revives the block and compiles it), and while a first
// compile copies the pattern onto the bank engines of a polyphonic block that the Global Matrix route feeds. A thread
// of its own plays the audio thread's part: it takes the lock over and over, and each time it finds the lock held
// it times how long until it has it; the longest wait is the longest hold. Figures in microseconds; the audio thread
// waits as long as these are.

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

// Delete a drawn block, then measure its undo. Argument: 0 a monophonic block, 1 a polyphonic one whose four banks
// have played.
void revivalOfADeletedBlock (benchmark::State& state)
{
    VelmoAudioProcessor processor (VelmoAudioProcessor::RunMode::plugin);
    processor.prepareToPlay (44100.0, 64);
    VelmoAudioProcessorEditor editor (processor);
    editor.framePacer.stop();
    auto& xy = editor.xyLoader;

    XYPatternBlock drawn;
    drawn.lowNote = 60;
    drawn.highNote = 72;
    drawn.id = takeNextId (blockIdCounter());
    xy.blocks.push_back (drawn);
    xy.assignLanes();
    xy.onBlockAdded (1, drawn.id, 60, 72);
    xy.selectBlock (1);
    processor.rebuildPattern (1, false, {}, nullptr, false);
    if (state.range (0) == kPolyphonic)
        makeBlockPolyphonicAndPlayEveryBank (processor, 1);

    std::vector<double> holds;
    LockHoldWatch watch (processor.processorLock);
    for (auto _ : state)
    {
        state.PauseTiming();
        xy.selectBlock (1);
        xy.deleteSelectedBlock();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        watch.reset();
        state.ResumeTiming();

        xy.undoLastBlockAction();

        state.PauseTiming();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        holds.push_back (watch.longest());
        state.ResumeTiming();
    }

    std::sort (holds.begin(), holds.end());
    state.counters["hold_p50_us"] = holds[holds.size() / 2];
    state.counters["hold_max_us"] = holds.back();
    state.counters["back"] = processor.blockIndexForId (drawn.id) == 1 ? 1.0 : 0.0;
}
BENCHMARK (revivalOfADeletedBlock)
    ->ArgName ("polyphonic")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (200)
    ->Unit (benchmark::kMicrosecond);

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
