/*
 * Builds a directed graph of blocks and pools and searches it for a loop. Edges run from a source
 * block to its pool and from a pool to the blocks that listen to it, so a loop passes through both
 * kinds of node. The graph is built afresh on each call and neither pools nor blocks are changed,
 * so a proposed edge can be tried before it is made.
 */
#include "processor/MidiPoolCycleCheck.h"
#include "model/MidiCodes.h"

#include <algorithm>
#include <utility>

namespace
{

enum class Visit
{
    unvisited,
    onPath,
    finished
};

// A void pattern counts by its main input alone; its banks are left out.
bool blockListensToPool (const BlockEngine& block, int pool)
{
    const int code = MidiCodes::firstPool + pool;
    if (block.state.stepFx.midiInChannel == code)
        return true;
    if (block.isVoidPattern())
        return false;
    // A bank's separate input counts whether or not the bank is active: switching it on must not close a loop.
    return std::any_of (block.state.stepFx.banks.begin(), block.state.stepFx.banks.end(),
                        [code] (const auto& bank)
                        { return bank.separateMidiInput && bank.midiInOverrideChannel == code; });
}
} // namespace

bool midiPoolRoutingHasCycle (const std::array<MidiPoolState, MidiPoolState::kPoolCount>& pools,
                              const std::vector<std::unique_ptr<BlockEngine>>& blocks, int proposedPool,
                              int proposedBlock)
{
    const int blockCount = (int) blocks.size();
    // Blocks take nodes 0 to blockCount - 1 and pools follow: with 3 blocks, pool 1 is node 4.
    const int nodeCount = blockCount + MidiPoolState::kPoolCount;
    std::vector<std::vector<int>> edges ((size_t) nodeCount);

    for (int pool = 0; pool < MidiPoolState::kPoolCount; ++pool)
    {
        const int poolNode = blockCount + pool;
        for (const auto id : pools[(size_t) pool].patternSourceBlockIds)
        {
            if (id == 0)
                continue;
            if (const int block = BlockEngine::indexOfId (blocks, id); block >= 0)
                edges[(size_t) block].push_back (poolNode);
        }
        for (int block = 0; block < blockCount; ++block)
            if (blocks[(size_t) block] != nullptr && blockListensToPool (*blocks[(size_t) block], pool))
                edges[(size_t) poolNode].push_back (block);
    }

    // The proposed edge joins the existing ones; the block's present input keeps its own edge.
    if (proposedPool >= 0 && proposedPool < MidiPoolState::kPoolCount && proposedBlock >= 0 &&
        proposedBlock < blockCount)
        edges[(size_t) (blockCount + proposedPool)].push_back (proposedBlock);

    // Depth-first search without recursion: each frame is a node and the next of its edges to follow.
    std::vector<Visit> state ((size_t) nodeCount, Visit::unvisited);
    std::vector<std::pair<int, size_t>> path;
    // Every node is tried as a start, since parts of the graph may not be connected.
    for (int start = 0; start < nodeCount; ++start)
    {
        if (state[(size_t) start] != Visit::unvisited)
            continue;
        state[(size_t) start] = Visit::onPath;
        path.emplace_back (start, 0);
        while (!path.empty())
        {
            auto& [node, nextEdge] = path.back();
            const auto& out = edges[(size_t) node];
            if (nextEdge == out.size())
            {
                state[(size_t) node] = Visit::finished;
                path.pop_back();
                continue;
            }
            // The edge cursor moves on before the push below, which may reallocate the path and
            // leave both references dangling.
            const int next = out[nextEdge++];
            // A node still on the path closes a loop; a finished one reached by a second branch
            // does not.
            if (state[(size_t) next] == Visit::onPath)
                return true;
            if (state[(size_t) next] == Visit::unvisited)
            {
                state[(size_t) next] = Visit::onPath;
                path.emplace_back (next, 0);
            }
        }
    }
    return false;
}
