/*
 * Maps a played note to bank indices and a root pitch class, using only the settings and arguments
 * it is given. Direction and clock routing share one helper and differ just in the tables and
 * global index they pass to it. Results are brought into range here, so callers can index bank
 * arrays with them directly.
 */
#include "model/SequenceRouting.h"

#include "model/PositiveModulo.h"

#include <algorithm>
#include <array>

namespace
{
int routeNoteToBank (const SequenceSettings& settings, int note, const std::array<int, 12>& midiTransposeBanks,
                     int rootBank, const std::array<int, 11>& fixedKnobBanks, int globalBank)
{
    const int global = std::clamp (globalBank, 0, 3);
    if (note < 0)
        return global;

    const int pc = pitchClassOf (note);
    int routed = -1;
    if (settings.midiTransposeActive)
    {
        routed = midiTransposeBanks[(std::size_t) pc];
    }
    else
    {
        // The fixed table has no slot for the root itself, hence the shift by one. With
        // fundamentalPC 7, note 60 has pitch class 0, so degree is 5 and fixedKnobBanks[4]
        // answers.
        const int degree = pitchClassOf (pc - std::clamp (settings.fundamentalPC, 0, 11));
        routed = degree == 0 ? rootBank : fixedKnobBanks[(std::size_t) (degree - 1)];
    }
    // A negative table entry means no bank is assigned and yields to the global one.
    return routed < 0 ? global : std::min (routed, 3);
}
} // namespace

int resolveDirectionBankForNote (const SequenceSettings& settings, int note)
{
    return routeNoteToBank (settings, note, settings.midiXposeDirBanks, settings.rootDirectionBank,
                            settings.fixedKnobDirBanks, settings.globalDirBankIdx);
}

int resolveClockBankForNote (const SequenceSettings& settings, const PatternRuntimeState&, int note)
{
    return routeNoteToBank (settings, note, settings.midiXposeClkBanks, settings.rootClockBank,
                            settings.fixedKnobClkBanks, settings.globalClkBankIdx);
}

int resolveDefaultStackBank (const SequenceSettings& settings)
{
    if (settings.globalStkBankIdx >= 0 && settings.globalStkBankIdx < SequenceSettings::kStackBankCount)
        return settings.globalStkBankIdx;
    return std::clamp (settings.selectedStkBank, 0, SequenceSettings::kStackBankCount - 1);
}

int resolveRootPitchClass (const SequenceSettings& settings, const PatternRuntimeState& runtime)
{
    if (settings.midiTransposeActive)
        return pitchClassOf (runtime.midiTransposeRoot);
    return std::clamp (settings.fundamentalPC, 0, 11);
}
