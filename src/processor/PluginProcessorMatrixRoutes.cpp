#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"

// The Global Matrix rows in the live processor and the route table built from them: replacing the rows, following
// the blocks when the list changes, building and publishing the table, and what the matrix editors ask of the blocks
// (their ranges and their ports).
//
// The audio thread reads the table, never the rows, and it never builds, frees or waits for a table beyond the
// processor lock: the rows are read under the lock only for as long as it takes to resolve their routes, the table is
// built after the lock is released, and it is swapped in under the lock. processBlock holds the lock for its whole
// run and drops the table it loaded before it returns, so the swapped-out table loses its last reference here, after
// the lock, on the publishing thread.

static_assert (std::is_same_v<GlobalMatrixRows, std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount>>);

std::vector<std::uint64_t> VelmoAudioProcessor::collectBlockIds() const
{
    const ProcessorLock::ScopedLockType lock (processorLock);
    std::vector<std::uint64_t> ids;
    ids.reserve (blocks.size());
    for (const auto& block : blocks)
        ids.push_back (block != nullptr ? block->state.blockId : kInvalidBlockId);
    return ids;
}

VelmoAudioProcessor::MatrixRouteCapture VelmoAudioProcessor::captureMatrixRoutes (std::span<const std::uint64_t> ids)
{
    // The caller holds the lock from collecting the ids to here, so the rows, the ids and the revision agree.
    return {resolveMatrixMidiRouteRows (globalModMatrixRows, ids), ++matrixRouteRevision,
            std::exchange (spareMatrixMidiRouteTable, nullptr)};
}

void VelmoAudioProcessor::publishCapturedMatrixRoutes (MatrixRouteCapture&& capture)
{
    auto table = capture.table != nullptr ? std::move (capture.table) : std::make_shared<MatrixMidiRouteTable>();
    buildMatrixMidiRouteTable (capture.routeRows, *table);
    publishMatrixMidiRouteTable (std::move (table), capture.revision);
}

void VelmoAudioProcessor::refreshMatrixRouteDestinationMask()
{
    MatrixRouteCapture capture;
    {
        const ProcessorLock::ScopedLockType lock (processorLock);
        capture = captureMatrixRoutes (collectBlockIds());
    }
    publishCapturedMatrixRoutes (std::move (capture));
}

void VelmoAudioProcessor::updateMatrixMidiRouteTable (MatrixMidiRouteTable table)
{
    publishMatrixMidiRouteTable (std::make_shared<const MatrixMidiRouteTable> (std::move (table)));
}

void VelmoAudioProcessor::publishMatrixMidiRouteTable (std::shared_ptr<const MatrixMidiRouteTable> table)
{
    publishMatrixMidiRouteTable (std::move (table), 0);
}

std::shared_ptr<const MatrixMidiRouteTable>
VelmoAudioProcessor::publishMatrixMidiRouteTable (std::shared_ptr<const MatrixMidiRouteTable> table,
                                                  std::uint64_t revision)
{
    std::shared_ptr<const MatrixMidiRouteTable> retired;
    {
        const ProcessorLock::ScopedLockType lock (processorLock);
        if (revision == 0)
            revision = ++matrixRouteRevision;

        // Two threads may refresh at once (the host's state calls run on its own thread): a table built from rows
        // captured earlier never replaces one built from later rows.
        if (revision < publishedMatrixRouteRevision)
        {
            retired = std::move (table);
        }
        else
        {
            publishedMatrixRouteRevision = revision;
            retired = std::atomic_exchange (&matrixMidiRouteTable, std::move (table));
        }

        // A reader can only take the table that is published now, so one that no reader holds stays unread.
        if (retired != nullptr && retired.use_count() == 1 && spareMatrixMidiRouteTable == nullptr)
            spareMatrixMidiRouteTable = std::const_pointer_cast<MatrixMidiRouteTable> (std::move (retired));
    }
    // `retired` goes outside the lock: here, or where the caller lets go of it.
    return retired;
}

std::shared_ptr<const MatrixMidiRouteTable> VelmoAudioProcessor::getMatrixMidiRouteTable() const
{
    return std::atomic_load (&matrixMidiRouteTable);
}

void VelmoAudioProcessor::setGlobalModMatrixRows (const std::array<ModMatrixRow, kGlobalMatrixRowCount>& rows)
{
    MatrixRouteCapture capture;
    {
        // The host's state capture reads the rows on its own thread, under the model lock; the audio thread reads the
        // routes under the processor lock.
        const juce::ScopedLock model (modelLock);
        const ProcessorLock::ScopedLockType lock (processorLock);
        if (&rows != &globalModMatrixRows)
            globalModMatrixRows = rows;
        const auto ids = collectBlockIds();
        remapDynamicPatternRouteIds (globalModMatrixRows, ids, true);
        forgetGlobalPatternEventSelections();
        if (coordinator != nullptr)
            coordinator->clearRoundRobinCounters();
        capture = captureMatrixRoutes (ids);
    }
    publishCapturedMatrixRoutes (std::move (capture));
}

void VelmoAudioProcessor::followBlockListWithGlobalMatrixRoutes()
{
    MatrixRouteCapture capture;
    {
        const ProcessorLock::ScopedLockType lock (processorLock);
        const auto ids = collectBlockIds();
        remapDynamicPatternRouteIds (globalModMatrixRows, ids, true);
        capture = captureMatrixRoutes (ids);
    }
    publishCapturedMatrixRoutes (std::move (capture));
}

void VelmoAudioProcessor::refreshMidiRoutingState()
{
    refreshMatrixRouteDestinationMask();
    refreshPlaybackEngineCallbacks();
}

void VelmoAudioProcessor::refreshPlaybackEngineCallbacks()
{
    const ProcessorLock::ScopedLockType lock (processorLock);
    if (coordinator != nullptr)
        coordinator->wireAllEngineCallbacks();
}

std::vector<ModMatrixPatternRange> VelmoAudioProcessor::getModMatrixPatternRanges() const
{
    const ProcessorLock::ScopedLockType lock (processorLock);
    std::vector<ModMatrixPatternRange> ranges;
    ranges.reserve (blocks.size());
    for (const auto& block : blocks)
    {
        if (block == nullptr)
            ranges.push_back ({});
        else if (madrigalIndexForBlockId (block->state.blockId) >= 0)
            ranges.push_back ({128, -1}); // a madrigal member is in no zone
        else
            ranges.push_back ({block->state.noteMin, block->state.noteMax});
    }
    return ranges;
}

std::vector<MatrixPort> VelmoAudioProcessor::buildMatrixPortList() const
{
    // The ports come from the blocks' states, which the audio thread never reads: the model lock, which every writer
    // of the block list holds, keeps the list in place, and the audio thread does not wait while a big preset's
    // patterns are walked (a window builds the list twice on every restore).
    const juce::ScopedLock model (modelLock);
    return buildMatrixPorts (blocks);
}
