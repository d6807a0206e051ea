#pragma once

#include "model/MadrigalState.h"
#include "playback/BlockEngine.h"

#include <memory>
#include <vector>

// Who listens to a source block's notes (MIDI In 1000 naming it), in block order: a void block as a whole; a
// pattern bank on a separate input of its own that names the source, when the block's own input does not; the
// block as a whole when its own input names the source and a bank that would play follows it. A madrigal member
// listens only to blocks of its own madrigal. The routes of played notes and of void pass-through share this rule.
struct PatternListeners
{
    using BlockList = std::vector<std::unique_ptr<BlockEngine>>;

    // The block at `destination` listening to `source` on bank `bank` alone (0..3), or as a whole (-1).
    static bool bankListens (const BlockEngine& destination, int bank, int source);
    static bool blockListens (const BlockEngine& destination, int source);
    // Whether the madrigals let `destination` hear `source`: a member only hears its fellow members.
    static bool madrigalsAdmit (const std::vector<MadrigalState>& madrigals, const BlockList& blocks, int destination,
                                int source);

    // Calls visit (destination block, destination bank) for every listener of `source`, bank listeners of a block
    // before the block itself. The block list must not change while it runs.
    template <typename Visit>
    static void forEach (const BlockList& blocks, const std::vector<MadrigalState>& madrigals, int source,
                         Visit&& visit)
    {
        for (int destination = 0; destination < (int) blocks.size(); ++destination)
        {
            const auto* block = blocks[(size_t) destination].get();
            if (destination == source || block == nullptr || !madrigalsAdmit (madrigals, blocks, destination, source))
                continue;

            if (!block->isVoidPattern())
                for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
                    if (bankListens (*block, bank, source))
                        visit (destination, bank);
            if (blockListens (*block, source))
                visit (destination, -1);
        }
    }
};
