/*
 * Works out which setting a key stands for and what the key shows. The working copy's flags choose
 * between a bank and a start step, and the settings supply the value. Under MIDI Transpose the
 * arrays are indexed by pitch class; otherwise by degree minus one, with the root in fields of its
 * own.
 */
#include "pages/SequencePanelOffsetKeys.h"

#include <algorithm>

namespace sequence_panel
{
namespace
{
// Zero or less counts as step 1. A stored 9 with lmax 6 shows as 6, and an lmax below 1 is taken
// as 1.
int shownOffset (int stored, int lmax)
{
    return stored <= 0 ? 1 : std::min (stored, std::max (lmax, 1));
}
} // namespace

int degreeAboveRoot (int pitchClass, int rootPC)
{
    // The remainder of a negative number is negative in C++, hence the second step: pitch class 2
    // over root 9 gives -7, then 5.
    return ((pitchClass - rootPC) % 12 + 12) % 12;
}

int degreeIndexForPitchClass (int pitchClass, int rootPC)
{
    return degreeAboveRoot (pitchClass, rootPC) - 1;
}

bool keyUsesDirectionBankMode (const SequencePanelWorkingCopy& copy, const SequenceSettings& s, int rootPC, int pc)
{
    pc = std::clamp (pc, 0, 11);
    if (s.midiTransposeActive)
        return copy.midiXposeBankModes[(size_t) pc];
    const int d = degreeAboveRoot (pc, rootPC);
    // The root must be handled first, as d - 1 would index before the array.
    return d == 0 ? copy.rootBankMode : copy.fixedKnobBankModes[(size_t) (d - 1)];
}

int keyVisibleValue (const SequencePanelWorkingCopy& copy, const SequenceSettings& s, int rootPC, int lmax, int pc)
{
    pc = std::clamp (pc, 0, 11);
    const int d = degreeAboveRoot (pc, rootPC);
    if (keyUsesDirectionBankMode (copy, s, rootPC, pc))
    {
        const int entry = s.midiTransposeActive ? s.midiXposeDirBanks[(size_t) pc]
                          : d == 0              ? s.rootDirectionBank
                                                : s.fixedKnobDirBanks[(size_t) (d - 1)];
        return std::clamp (entry >= 0 ? entry : s.globalDirBankIdx, 0, 3);
    }
    if (s.midiTransposeActive)
        return shownOffset (s.midiTransposeStartOffsets[(size_t) pc], lmax);
    return shownOffset (d == 0 ? s.rootStartOffset : s.savedStartOffsets[(size_t) (d - 1)], lmax);
}

juce::String keyDisplayText (const SequencePanelWorkingCopy& copy, const SequenceSettings& s, int rootPC, int lmax,
                             int pc)
{
    const int value = keyVisibleValue (copy, s, rootPC, lmax, pc);
    // In bank mode the value is 0..3, so the letter is a to d.
    if (keyUsesDirectionBankMode (copy, s, rootPC, pc))
        return juce::String::charToString ((juce::juce_wchar) ('a' + value));
    const bool degreeKey = !s.midiTransposeActive && degreeAboveRoot (std::clamp (pc, 0, 11), rootPC) != 0;
    return degreeKey || value > 1 ? juce::String (value) : juce::String();
}
} // namespace sequence_panel
