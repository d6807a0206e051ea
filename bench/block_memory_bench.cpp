#include "processor/PluginProcessor.h"
#include "support/HeapBytesInUse.h"

#include "VelmoBenchMain.h"

#include <memory>
#include <set>
#include <vector>

// What a pattern block costs in memory: a live block (drawn, compiled, monophonic, as most are), and a block deleted
// with an undo record, kept retired under its id (as a preset keeps it) until the undo brings it back. Sixteen blocks
// are added, then removed as the window removes them (stopped first); "KiB/block" is the allocator's bytes in use per
// block, read from glibc, with the processor's own memory before the first block taken off.

namespace
{
constexpr int kBlockCount = 16;

std::unique_ptr<VelmoAudioProcessor> preparedProcessor()
{
    auto processor = std::make_unique<VelmoAudioProcessor> (VelmoAudioProcessor::RunMode::plugin);
    processor->prepareToPlay (44100.0, 512);
    return processor;
}

double kibPerBlock (std::size_t before, std::size_t after)
{
    return ((double) after - (double) before) / 1024.0 / kBlockCount;
}

void addCompiledBlocks (VelmoAudioProcessor& processor)
{
    for (int count = 0; count < kBlockCount; ++count)
    {
        const int index = processor.addBlock (60, 72);
        processor.rebuildPattern (index, false, {}, nullptr, false);
    }
}

void BM_LiveBlock (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = preparedProcessor();
        const auto before = velmo::test::heapBytesInUse();
        addCompiledBlocks (*processor);
        state.counters["KiB/block"] = kibPerBlock (before, velmo::test::heapBytesInUse());
    }
}
BENCHMARK (BM_LiveBlock)->Iterations (1)->Unit (benchmark::kMillisecond);

void BM_RetiredBlock (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = preparedProcessor();
        const auto before = velmo::test::heapBytesInUse();
        addCompiledBlocks (*processor);
        std::set<std::uint64_t> undoRecords;
        while (processor->blocks.size() > 1)
        {
            const int last = (int) processor->blocks.size() - 1;
            undoRecords.insert (processor->blocks[(size_t) last]->state.blockId);
            processor->stopPatternPlayback (last);
            processor->removeBlock (last);
            processor->dropRetiredBlocksExcept (undoRecords); // what the window's sync does next
        }
        state.counters["KiB/block"] = kibPerBlock (before, velmo::test::heapBytesInUse());
        state.counters["retired"] = (double) processor->retiredBlocks.size();
    }
}
BENCHMARK (BM_RetiredBlock)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
