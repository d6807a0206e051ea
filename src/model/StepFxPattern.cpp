#include "model/StepFxPattern.h"

namespace
{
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
    if (bank < 1 || bank >= kBankCount)
        return false;

    auto& target = banks[(std::size_t) bank];
    if (target.patternBankInitialised)
        return false;

    if (!isUntouched (target))
    {
        target.patternBankInitialised = true;
        return false;
    }

    // The bank starts as a copy of A but keeps its own switch and MIDI routing.
    StepFxBankData filled = banks[0];
    filled.patternBankActive = target.patternBankActive;
    filled.separateMidiInput = target.separateMidiInput;
    filled.midiInOverrideChannel = target.midiInOverrideChannel;
    filled.internalMidiSourceBlock = target.internalMidiSourceBlock;
    filled.internalMidiClockMultiplier = target.internalMidiClockMultiplier;
    filled.separateMidiOutput = target.separateMidiOutput;
    filled.midiOutChannel = target.midiOutChannel;
    filled.mode = kStepFxModeFollowPattern;
    filled.patternBankInitialised = true;
    target = std::move (filled);
    return true;
}
