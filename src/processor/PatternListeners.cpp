/*
 * Decides whether a block, or one of its banks, hears a source. The input tests read only the
 * published audio view. For one source, bankListens and blockListens exclude each other: the first
 * requires that the block's own input does not name it, the second that it does, so no note
 * arrives by both ways. anyInputNamesSource is the wider test, and madrigalsAdmit looks at
 * membership alone.
 */
#include "processor/PatternListeners.h"

#include "processor/MadrigalRouting.h"

namespace
{
using View = BlockEngine::AudioView;

bool ownInputNamesSource (const View& block, int source)
{
    return BlockEngine::inputNamesSource (block.patternMidiInput(), source);
}

// A bank that would play the block's notes from the source: no separate input, or a separate one naming it.
bool bankFollowsSource (const View& block, int bank, int source)
{
    return !block.hasSeparateMidiInput (bank) ||
           BlockEngine::inputNamesSource (block.effectiveMidiInput (bank), source);
}
} // namespace

bool PatternListeners::bankListens (const BlockEngine& block, int bank, int source)
{
    const auto& destination = block.audioView;
    // The range test comes before the bank is used as an index below.
    if (destination.isVoidPattern() || bank < 0 || bank >= BlockEngine::kBankCount)
        return false;
    return destination.isBankActive (bank) && destination.hasSeparateMidiInput (bank) &&
           BlockEngine::inputNamesSource (destination.effectiveMidiInput (bank), source) &&
           !ownInputNamesSource (destination, source);
}

bool PatternListeners::blockListens (const BlockEngine& block, int source)
{
    const auto& destination = block.audioView;
    if (!ownInputNamesSource (destination, source))
        return false;
    if (destination.isVoidPattern())
        return true;

    // Only the live bank counts here: if bank 2 is live and its separate input names another
    // source, the answer is false even when bank 0 would follow.
    if (!destination.isPolyphonic())
    {
        const int live = destination.liveBankIndex();
        return destination.isBankActive (live) && bankFollowsSource (destination, live, source);
    }
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        if (destination.isBankActive (bank) && bankFollowsSource (destination, bank, source))
            return true;
    return false;
}

bool PatternListeners::anyInputNamesSource (const BlockEngine& block, int source)
{
    const auto& destination = block.audioView;
    if (ownInputNamesSource (destination, source))
        return true;
    // Inactive banks count too, so true does not yet mean that anything listens.
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        if (destination.hasSeparateMidiInput (bank) &&
            BlockEngine::inputNamesSource (destination.effectiveMidiInput (bank), source))
            return true;
    return false;
}

bool PatternListeners::madrigalsAdmit (const std::vector<MadrigalState>& madrigals, const BlockList& blocks,
                                       int destination, int source)
{
    if (madrigals.empty())
        return true;
    const int destinationMadrigal = MadrigalRouting::indexForBlock (madrigals, blocks, destination);
    // A destination outside the madrigals (negative index) hears any source; a member of madrigal
    // 1 refuses a source whose index is -1 or 2.
    return destinationMadrigal < 0 || MadrigalRouting::indexForBlock (madrigals, blocks, source) == destinationMadrigal;
}
