#include "processor/OrderedInternalEventSorter.h"
#include "processor/PluginProcessor.h"

#include "VelmoBenchMain.h"

#include <memory>

// The two costs of pattern-to-pattern routing: one played note routed on the audio thread (a note-on and its
// note-off from a block with listening blocks, a pool and a Round Robin madrigal), against the 1451 us budget of a
// 64-sample block at 44.1 kHz; and the sort of one flush of a full ordered queue on the message thread, which holds
// the processor lock (and so keeps the audio thread waiting) while it runs.

namespace
{
constexpr int kPatternInput = 1000;

// Block 0 plays; blocks 1..listeners listen to it; two more blocks form a madrigal whose input is block 0, and
// block 0 is a source of pool 0.
std::unique_ptr<VelmoAudioProcessor> makeRoutedProcessor (int listeners)
{
    auto processor = std::make_unique<VelmoAudioProcessor>();
    {
        const ProcessorLock::ScopedLockType lock (processor->processorLock);
        while ((int) processor->blocks.size() < listeners + 3)
            processor->blocks.push_back (std::make_unique<BlockEngine>());
        for (int index = 1; index <= listeners; ++index)
        {
            auto& stepFx = processor->blocks[(size_t) index]->state.stepFx;
            stepFx.midiInChannel = kPatternInput;
            stepFx.internalMidiSourceBlock = 0;
        }
    }
    processor->prepareToPlay (44100.0, 64);

    MidiPoolState pool;
    pool.patternSourceBlockIds = {processor->blocks[0]->state.blockId};
    processor->setMidiPoolState (0, pool);

    MadrigalState madrigal;
    madrigal.behaviourId = 2;
    madrigal.midiInChannel = kPatternInput;
    madrigal.internalSourceBlockId = processor->blocks[0]->state.blockId;
    for (int index = listeners + 1; index < listeners + 3; ++index)
        madrigal.memberBlockIds.push_back (processor->blocks[(size_t) index]->state.blockId);
    processor->setMadrigalStates ({madrigal});
    return processor;
}
} // namespace

static void routePlayedNote (benchmark::State& state)
{
    const int listeners = (int) state.range (0);
    auto processor = makeRoutedProcessor (listeners);
    const ProcessorLock::ScopedLockType lock (processor->processorLock);

    int note = 0;
    int routed = 0;
    for (auto _ : state)
    {
        processor->routeInternalPatternMidiNoteFromBlock (0, -1, true, 36 + note, 100);
        processor->routeInternalPatternMidiNoteFromBlock (0, -1, false, 36 + note, 0);
        note = (note + 1) % 48;

        // The message thread drains the queues between audio blocks, before they fill; here, outside the measurement.
        if (++routed % 16 == 0)
        {
            state.PauseTiming();
            const ProcessorLock::ScopedUnlockType unlock (processor->processorLock);
            while (processor->isAsyncWorkPending())
                processor->handleAsyncUpdate();
            state.ResumeTiming();
        }
    }
    state.counters["dropped"] = processor->getDroppedHandOverEventCount();
    state.counters["budget_us_64"] = 64 / 44100.0 * 1.0e6;
}
BENCHMARK (routePlayedNote)->ArgName ("listeners")->Arg (1)->Arg (15)->Arg (60)->Unit (benchmark::kMicrosecond);

static void sortFullOrderedFlush (benchmark::State& state)
{
    OrderedInternalEventSorter sorter;
    juce::Random random (1);
    std::vector<PendingInternalPatternMidiEvent> events ((size_t) OrderedInternalEventSorter::kCapacity);
    for (size_t index = 0; index < events.size(); ++index)
    {
        auto& event = events[index];
        event.destinationBlock = random.nextInt (16);
        event.sourceBlock = random.nextInt (4);
        event.lane = random.nextInt (3) - 1;
        event.isNoteOn = index % 2 == 0;
        event.note = 36 + (int) (index / 2) % 48;
        event.velocity = event.isNoteOn ? 100 : 0;
    }

    for (auto _ : state)
    {
        sorter.clear();
        for (const auto& event : events)
            sorter.add (event);
        sorter.sort();
        benchmark::DoNotOptimize (sorter.size());
    }
    state.counters["events"] = (double) events.size();
}
BENCHMARK (sortFullOrderedFlush)->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN();
