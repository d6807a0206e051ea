/*
 * Keeps two views of each bank in step: bankNote says which note a bank sounds, while
 * routeNoteBank and the rows of channelNoteBank say which bank a note went to. An allocation
 * writes the tables, the start functions then stop, rebuild and trigger the chosen bank engine,
 * and a release finds the bank through the table its note was entered in. A start copies bankNote
 * before it allocates, since the old note decides between a fresh start and a mere retrigger.
 * Internal notes enter neither note table and are recorded by source block, bank and lane instead.
 */
#include "model/MidiCodes.h"
#include "playback/PlaybackCoordinator.h"

#include <algorithm>
#include <array>

// Where a polyphonic block takes a note on one of its pattern banks A to D and gives it back: each bank engine
// plays one held note, so the block sounds up to four at once. A note finds a free bank first and otherwise
// steals one, starting from D.

namespace
{
constexpr int kBankCount = BlockEngine::kBankCount;

// A free bank carries -1 as its note, which must not be used as a table index.
bool isNote (int note)
{
    return note >= 0 && note < BlockEngine::kNoteCount;
}

// Banks taken by a route or internal note carry row -1, so this has to be asked before
// channelNoteBank is indexed.
bool isChannelRow (int row)
{
    return row >= 0 && row < BlockEngine::kChannelRowCount;
}

// The banks with their own input first, then the banks that follow the pattern's input; each group A to D for a
// free bank, D to A for a steal.
std::array<int, kBankCount * 2> externalExaminationOrder (const BlockEngine& block, bool forSteal)
{
    // With C alone having its own input, the order for a free bank begins C, A, B, D and the order
    // for a steal C, D, B, A.
    std::array<int, kBankCount * 2> order{};
    size_t next = 0;
    for (const bool ownInput : {true, false})
        for (int step = 0; step < kBankCount; ++step)
        {
            const int bank = forSteal ? kBankCount - 1 - step : step;
            if (block.hasOwnMidiInput (bank) == ownInput)
                order[next++] = bank;
        }
    return order;
}

// Forgets the note bank `bank` held in the note tables, touching only the entries that still name the bank: an
// entry naming another bank belongs to a note that bank still holds, whose note-off must find it.
void forgetPreviousNoteOfBank (BlockEngine& block, int bank)
{
    const int previous = block.bankNote[(size_t) bank];
    if (!isNote (previous))
        return;

    if (block.routeNoteBank[(size_t) previous] == bank)
        block.routeNoteBank[(size_t) previous] = -1;

    const int row = block.bankChannel[(size_t) bank];
    if (isChannelRow (row) && block.channelNoteBank[(size_t) row][(size_t) previous] == bank)
        block.channelNoteBank[(size_t) row][(size_t) previous] = -1;
}

int takeBankForExternalNote (BlockEngine& block, int bank, int note, int channelRow, bool viaRoute)
{
    // Has to come first: it finds the old table entries through bankNote and bankChannel, which
    // the next lines overwrite.
    forgetPreviousNoteOfBank (block, bank);
    block.bankNote[(size_t) bank] = note;
    block.clearBankSourceRecord (bank);
    // A route note has no channel row; -1 keeps forgetPreviousNoteOfBank from looking for the bank
    // in a channel table later.
    block.bankChannel[(size_t) bank] = viaRoute ? -1 : channelRow;
    auto& table = viaRoute ? block.routeNoteBank : block.channelNoteBank[(size_t) channelRow];
    table[(size_t) note] = bank;
    return bank;
}

int takeBankForInternalNote (BlockEngine& block, int bank, int note, int source, int sourceBank, int sourceLane)
{
    // Frees the old note's entries in both kinds of table. The new note is entered in neither, and
    // the bank keeps a record of where it came from.
    forgetPreviousNoteOfBank (block, bank);
    block.bankNote[(size_t) bank] = note;
    block.bankChannel[(size_t) bank] = -1;
    block.bankSourceNote[(size_t) bank] = note;
    block.bankSourceBlock[(size_t) bank] = source;
    block.bankSourceBank[(size_t) bank] = sourceBank;
    block.bankSourceLane[(size_t) bank] = sourceLane;
    return bank;
}

} // namespace

//======================================================================================================================
// Allocation

int PlaybackCoordinator::allocatePolyBankMatchingInput (int block, int note, int channel, bool viaRoute)
{
    return allocatePolyBankForExternalNote (block, note, channel, viaRoute, false);
}

// Returns the bank that now holds the note, or -1 if the block does not exist, the note's present
// bank no longer qualifies or no active bank takes it. It updates the tables but sounds nothing:
// the caller has to start the bank engine.
int PlaybackCoordinator::allocatePolyBankForExternalNote (int block, int note, int channel, bool viaRoute,
                                                          bool anyInput)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return -1;

    note = std::clamp (note, 0, 127);
    // Only the table row is clamped. The input test below gets the channel as it came, where 0 or
    // less fits every input that external notes may use.
    const int channelRow = std::clamp (channel, 0, BlockEngine::kChannelRowCount - 1);
    auto& table = viaRoute ? blockEngine->routeNoteBank : blockEngine->channelNoteBank[(size_t) channelRow];

    const auto qualifies = [&] (int bank)
    {
        if (!blockEngine->isBankActive (bank))
            return false;
        // A note addressed straight to the block passes over the input test, but still needs an
        // active bank.
        if (anyInput)
            return true;
        return viaRoute ? blockEngine->effectiveMidiInput (bank).code == MidiCodes::globalMatrixRoute
                        : bankAcceptsExternalMidiInput (*blockEngine, bank, channel);
    };

    // A note that already has a bank keeps it, or gets none.
    const int current = table[(size_t) note];
    // Looking for a second bank here would overwrite the note's one table entry, and its note-off
    // could then no longer reach the first bank.
    if (BlockEngine::isBankIndex (current))
    {
        if (!blockEngine->isBankActive (current))
            return -1;
        // Comes before the input test, which reads the bank's effective input.
        blockEngine->initialiseBankFromAIfUnvisited (current);
        return qualifies (current) ? current : -1;
    }

    // The first round takes free banks only, so a steal happens once no qualifying bank is free.
    // With four banks that follow the pattern holding 60, 62, 64 and 65, note 67 finds nothing in
    // the first round and takes D in the second, where 65 is forgotten.
    for (const bool steal : {false, true})
    {
        for (const int bank : externalExaminationOrder (*blockEngine, steal))
        {
            if (!blockEngine->isBankActive (bank))
                continue;
            blockEngine->initialiseBankFromAIfUnvisited (bank);
            if (qualifies (bank) && (steal || blockEngine->bankNote[(size_t) bank] < 0))
                return takeBankForExternalNote (*blockEngine, bank, note, channelRow, viaRoute);
        }
    }
    return -1;
}

// Does not ask whether a bank already holds the note, so the same note arriving twice can occupy
// two banks.
int PlaybackCoordinator::allocatePolyBankMatchingInternalSource (int block, int note, int source, int sourceBank,
                                                                 int sourceLane, bool authorised)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return -1;

    note = std::clamp (note, 0, 127);

    // A bank with its own input takes internal notes through the separated delivery instead.
    const auto isCandidate = [&] (int bank)
    {
        if (!blockEngine->isBankActive (bank) || blockEngine->hasOwnMidiInput (bank))
            return false;
        // The authorisation replaces the source test alone; the bank must still be active and
        // without its own input.
        return authorised || BlockEngine::inputNamesSource (blockEngine->effectiveMidiInput (bank), source);
    };

    for (int bank = 0; bank < kBankCount; ++bank)
        if (isCandidate (bank) && blockEngine->bankNote[(size_t) bank] < 0)
            return takeBankForInternalNote (*blockEngine, bank, note, source, sourceBank, sourceLane);

    // Reached when no candidate is free. D goes first here too, and the own-input grouping is not
    // needed because such banks are no candidates.
    for (int bank = kBankCount - 1; bank >= 0; --bank)
        if (isCandidate (bank))
            return takeBankForInternalNote (*blockEngine, bank, note, source, sourceBank, sourceLane);

    return -1;
}

//======================================================================================================================
// External and route notes

void PlaybackCoordinator::startBankAfresh (int block, BlockEngine& blockEngine, int bank, PlaybackEngine& bankEngine,
                                           int note, bool keepPosition)
{
    blockEngine.bankStepCounts[(size_t) bank].store (0);
    // Moves on at each fresh start, so whoever kept the earlier token can tell that the bank has
    // been started again since.
    blockEngine.bankAllocationTokens[(size_t) bank].fetch_add (1);
    rebuildPatternBank (block, bank, bankEngine, note, keepPosition, nullptr);
}

void PlaybackCoordinator::firePolyphonicBlock (int block, int note, int velocity, int channel)
{
    startPolyphonicBankForExternalNote (block, note, velocity, channel, false);
}

void PlaybackCoordinator::startPolyphonicBankForExternalNote (int block, int note, int velocity, int channel,
                                                              bool anyInput)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return;

    note = std::clamp (note, 0, 127);
    // A copy of the whole array, because the bank is not known until the allocation has already
    // replaced its note.
    const auto previousNotes = blockEngine->bankNote; // before the allocation changes them
    const int bank = allocatePolyBankForExternalNote (block, note, channel, false, anyInput);
    if (bank < 0)
        return;
    auto* bankEngine = blockEngine->bankEngines[(size_t) bank].get();
    if (bankEngine == nullptr)
        return;

    const int previous = previousNotes[(size_t) bank];
    const bool wasPlaying = bankEngine->isPlaying();
    // A free bank (-1) is not stopped, though its engine may still be playing, as one in a Trig
    // mode does after its note-off. It is still rebuilt below, since -1 differs from the new note.
    if (previous >= 0 && previous != note)
        bankEngine->stop();

    // A repeated note whose bank still plays only retriggers it; anything else starts the bank afresh.
    if (!wasPlaying || previous != note)
    {
        startBankAfresh (block, *blockEngine, bank, *bankEngine, note, false);
    }

    bankEngine->triggerFromMatrix (note, std::clamp (velocity, 1, 127));
    // Must follow the trigger, which forgets the earlier host key and sets the held note that
    // noteHostKey compares with.
    bankEngine->noteHostKey (note, channel);

    if (onPolyphonicAuxiliaryNote)
        onPolyphonicAuxiliaryNote (block, note);
    if (onActiveBankMaskChanged)
        onActiveBankMaskChanged (block);
}

void PlaybackCoordinator::handleMatrixPolyNote (int block, bool isNoteOn, int note, int velocity)
{
    auto* blockEngine = blockAt (block);
    // Note-offs pass even while note-ons are refused, so that notes already held can end.
    if (blockEngine == nullptr || (isNoteOn && !takesNoteOns()))
        return;

    note = std::clamp (note, 0, 127);

    if (!isNoteOn)
    {
        const int bank = blockEngine->routeNoteBank[(size_t) note];
        if (BlockEngine::isBankIndex (bank))
        {
            // Both tables are cleared before the engine hears the note-off, which may stop it and
            // run its callbacks.
            blockEngine->routeNoteBank[(size_t) note] = -1;
            blockEngine->bankNote[(size_t) bank] = -1;
            if (auto* bankEngine = blockEngine->bankEngines[(size_t) bank].get())
                bankEngine->handleMidiNoteOff (note);
        }
        if (onActiveBankMaskChanged)
            onActiveBankMaskChanged (block);
        return;
    }

    const auto previousNotes = blockEngine->bankNote; // before the allocation changes them
    // The channel 0 is a filler: with viaRoute set, neither the input test nor the table depends
    // on it.
    const int bank = allocatePolyBankMatchingInput (block, note, 0, true);
    if (bank < 0)
        return;
    auto* bankEngine = blockEngine->bankEngines[(size_t) bank].get();
    if (bankEngine == nullptr)
        return;

    const int previous = previousNotes[(size_t) bank];
    const bool changed = previous >= 0 && previous != note;
    if (changed)
        bankEngine->stop();

    // Written before the rebuild and shared by the whole block: with several route notes held, it
    // names the newest.
    blockEngine->state.runtimeState.midiTransposeRoot = note;
    blockEngine->state.runtimeState.lastPlayedMidiNote = note;

    if (!bankEngine->isPlaying() || changed)
    {
        startBankAfresh (block, *blockEngine, bank, *bankEngine, note, false);
    }

    // No host key is noted after this, so releaseForHostKey leaves the engine to the route's own
    // note-off.
    bankEngine->triggerFromMatrix (note, std::clamp (velocity, 1, 127));

    if (onPolyphonicAuxiliaryNote)
        onPolyphonicAuxiliaryNote (block, note);
    if (onActiveBankMaskChanged)
        onActiveBankMaskChanged (block);
}

void PlaybackCoordinator::releasePolyphonicBlock (int block, int note, int channel)
{
    if (!validBlockIndex (block))
        return;

    releaseExternalPolyphonicNote (block, note, channel);
    if (onActiveBankMaskChanged)
        onActiveBankMaskChanged (block);
}

// Returns true if a bank held the note. Neither the bank's activity nor the block's mode is asked,
// so a bank switched off in the meantime still gives its note back.
bool PlaybackCoordinator::releaseExternalPolyphonicNote (int block, int note, int channel)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return false;

    note = std::clamp (note, 0, 127);
    // A negative channel selects the route table; note 60 on channel 3 is looked up in row 3
    // instead.
    const bool viaRoute = channel < 0;
    auto& table = viaRoute ? blockEngine->routeNoteBank : blockEngine->channelNoteBank[(size_t) std::min (channel, 16)];
    const int bank = table[(size_t) note];
    if (!BlockEngine::isBankIndex (bank))
        return false;

    // The bank's source record, step count and token stay: a later Step Reset still compares the token.
    table[(size_t) note] = -1;
    blockEngine->bankNote[(size_t) bank] = -1;
    // A bank taken by a route note has -1 here already.
    if (!viaRoute)
        blockEngine->bankChannel[(size_t) bank] = -1;
    if (auto* bankEngine = blockEngine->bankEngines[(size_t) bank].get())
        bankEngine->handleMidiNoteOff (note);
    return true;
}
