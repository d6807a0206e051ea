#pragma once

#include "model/MadrigalState.h"
#include "playback/BlockEngine.h"

#include <memory>
#include <vector>

// Who listens to a source's notes, in block order. The source is a block index (heard through MIDI In 1000 naming
// it) or a MIDI pool as -2000 - k (heard through the pool's input). A void block listens as a whole; a pattern bank
// on a separate input of its own that names the source, when the block's own input does not; the block as a whole
// when its own input names the source and a bank that would play follows it. A madrigal member listens only to
// blocks of its own madrigal, so never to a pool. The routes of played notes, of void pass-through and of the pools
// share this rule. The routes run inside processBlock, so they read what the blocks last published, never the live
// state the pages write.
struct PatternListeners
{
    using BlockList = std::vector<std::unique_ptr<BlockEngine>>;

    // The block at `destination` listening to `source` on bank `bank` alone (0..3), or as a whole (-1).
    static bool bankListens (const BlockEngine& destination, int bank, int source);
    static bool blockListens (const BlockEngine& destination, int source);
    // Whether the block's own input, or a separate input of one of its banks, names `source`: no block listens to a
    // source that none of its inputs names, so this cheap test spares the others for most blocks.
    static bool anyInputNamesSource (const BlockEngine& destination, int source);
    // Whether the madrigals let `destination` hear `source`: a member only hears its fellow members.
    static bool madrigalsAdmit (const std::vector<MadrigalState>& madrigals, const BlockList& blocks, int destination,
                                int source);

    // Calls visit (destination block, destination bank) for every listener of `source`, bank listeners of a block
    // before the block itself. A visit may deliver at once and so change the list: each test looks the block up
    // afresh.
    template <typename Visit>
    static void forEach (const BlockList& blocks, const std::vector<MadrigalState>& madrigals, int source,
                         Visit&& visit)
    {
        for (int destination = 0; destination < (int) blocks.size(); ++destination)
        {
            const auto blockAt = [&blocks, destination]
            { return destination < (int) blocks.size() ? blocks[(size_t) destination].get() : nullptr; };

            const auto* block = blockAt();
            if (destination == source || block == nullptr || !anyInputNamesSource (*block, source) ||
                !madrigalsAdmit (madrigals, blocks, destination, source))
                continue;

            if (!block->audioView.isVoidPattern())
                for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
                    if ((block = blockAt()) != nullptr && bankListens (*block, bank, source))
                        visit (destination, bank);
            if ((block = blockAt()) != nullptr && blockListens (*block, source))
                visit (destination, -1);
        }
    }
};
