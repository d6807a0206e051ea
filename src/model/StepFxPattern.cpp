/*
 * Moves step data between the four banks of a pattern while each bank keeps its own switch and
 * MIDI routing. Every operation checks its bank numbers first. Copy, reset, spread and the
 * first-visit fill then go through takeStepData, which saves a bank's OwnSettings, overwrites the
 * whole bank and puts the settings back. Swap does the same by hand, since both banks change at
 * once.
 */
#include "model/StepFxPattern.h"

#include <utility>

namespace
{
// CC lane targets, routing and the bank's switch are not compared, so a bank where only those
// differ still counts as untouched and can be filled from A.
bool isUntouched (const StepFxBankData& bank)
{
    return bank.intervalEntries.empty() && bank.patternEntries.empty() && bank.patternAlt2Entries.empty() &&
           bank.patternAlt3Entries.empty() && bank.patternAlt4Entries.empty() && bank.userEntries.empty() &&
           bank.userDefinedStepCount == StepFxBankData::kDefaultUserDefinedStepCount &&
           bank.patternFoldStepCount == 0 && bank.patternCutStepCount == 0 && bank.mode == kStepFxModeFollowPattern &&
           bank.stackBankSlotCount == 1 && bank.clockBankSlotCount == 1 && bank.midiCcLaneCount == 0 &&
           !bank.userDefinedUsesDirection;
}
} // namespace

bool StepFxPattern::initialiseBankFromAIfUnvisited (int bank)
{
    // Bank 0 is refused as well, because A is the source of the fill.
    if (bank < 1 || bank >= kBankCount)
        return false;

    auto& target = banks[(std::size_t) bank];
    if (target.patternBankInitialised)
        return false;

    // Content without the flag means the bank was filled some other way; it is only marked, so
    // that its steps are not overwritten by A's.
    if (!isUntouched (target))
    {
        target.patternBankInitialised = true;
        return false;
    }

    // The bank starts as a copy of A but keeps its own switch and MIDI routing.
    takeStepData (target, banks[0]);
    // A may be in user-defined mode. Its user entries come along with the copy, but the new bank
    // starts out following the pattern.
    target.mode = kStepFxModeFollowPattern;
    return true;
}

namespace
{
// What a bank keeps whatever step data it is given.
struct OwnSettings
{
    bool active;
    bool separateMidiInput;
    int midiInOverrideChannel;
    int internalMidiSourceBlock;
    int internalMidiClockMultiplier;
    bool separateMidiOutput;
    int midiOutChannel;

    explicit OwnSettings (const StepFxBankData& bank)
        : active (bank.patternBankActive), separateMidiInput (bank.separateMidiInput),
          midiInOverrideChannel (bank.midiInOverrideChannel), internalMidiSourceBlock (bank.internalMidiSourceBlock),
          internalMidiClockMultiplier (bank.internalMidiClockMultiplier), separateMidiOutput (bank.separateMidiOutput),
          midiOutChannel (bank.midiOutChannel)
    {
    }

    void restoreInto (StepFxBankData& bank) const
    {
        bank.patternBankActive = active;
        bank.separateMidiInput = separateMidiInput;
        bank.midiInOverrideChannel = midiInOverrideChannel;
        bank.internalMidiSourceBlock = internalMidiSourceBlock;
        bank.internalMidiClockMultiplier = internalMidiClockMultiplier;
        bank.separateMidiOutput = separateMidiOutput;
        bank.midiOutChannel = midiOutChannel;
        bank.patternBankInitialised = true;
    }
};

bool isBank (int bank)
{
    return bank >= 0 && bank < StepFxPattern::kBankCount;
}
} // namespace

void StepFxPattern::takeStepData (StepFxBankData& bank, const StepFxBankData& steps)
{
    // Must be read before the assignment, which replaces every field, routing included. When both
    // references name the same bank, only the initialised mark can change.
    const OwnSettings own (bank);
    if (&bank != &steps)
        bank = steps;
    own.restoreInto (bank);
}

bool StepFxPattern::copyBankStepData (int source, int destination)
{
    if (source == destination || !isBank (source) || !isBank (destination))
        return false;
    takeStepData (banks[(std::size_t) destination], banks[(std::size_t) source]);
    return true;
}

bool StepFxPattern::swapBankStepData (int first, int second)
{
    if (first == second || !isBank (first) || !isBank (second) || isBank (primeBank))
        return false;
    auto& a = banks[(std::size_t) first];
    auto& b = banks[(std::size_t) second];
    // Both sets are saved before the swap. Afterwards `a` holds the second bank's steps and gets
    // the first bank's settings back, so routing stays with the slot.
    const OwnSettings ownA (a), ownB (b);
    std::swap (a, b);
    ownA.restoreInto (a);
    ownB.restoreInto (b);
    return true;
}

bool StepFxPattern::resetBankStepData (int bank)
{
    if (!isBank (bank))
        return false;
    takeStepData (banks[(std::size_t) bank], StepFxBankData{});
    banks[(std::size_t) bank].mode = kStepFxModeFollowPattern;
    return true;
}

bool StepFxPattern::spreadBankStepData (int source)
{
    if (!isBank (source))
        return false;
    for (auto& bank : banks)
        takeStepData (bank, banks[(std::size_t) source]);
    return true;
}
