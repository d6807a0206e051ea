/*
 * Works out how many notes a row's stack gate can let through and what its knob shows, and
 * rewrites stored gates when a stack bank changes its size.
 */
#include "stepfx/StackGateRules.h"

#include <algorithm>

namespace stepfx
{
int stackGateMaxForBank (int stackBank, const std::function<int (int)>& sizeProvider)
{
    if (stackBank < 0)
        return 0;
    if (!sizeProvider)
        return kMaxStackGate;
    return std::clamp (sizeProvider (std::min (stackBank, kStackBankCount - 1)), 0, kMaxStackGate);
}

int selectedStackBankForGateValue (int stackBankKnobValue)
{
    // Knob positions start at 1 and banks at 0: 1 gives bank 0, and 12 or more gives bank 11.
    return stackBankKnobValue < 1 ? -1 : std::min (stackBankKnobValue, kStackBankCount) - 1;
}

StackGateKnobState stackGateKnobState (int stackBank, int size, int stored, bool resetToFull)
{
    if (stackBank < 0)
        return {};
    StackGateKnobState state;
    state.enabled = true;
    state.alpha = 1.0f;
    state.ringStyle = 0;
    state.maximum = std::clamp (size, 0, kMaxStackGate);
    // A stored gate of 6 in a bank of 4 notes shows 4; the entry itself is not changed here.
    state.value = std::min (resetToFull || stored < 0 ? state.maximum : stored, state.maximum);
    return state;
}

namespace
{
template <typename Fields>
bool snapFields (Fields& fields, int stackBank, int size)
{
    // The bank may stand in either field, so a match in one of them is enough.
    if (fields.stackBankA != stackBank && fields.stackBanks[0] != stackBank)
        return false;
    fields.stackNoteGateOverride = size;
    return true;
}
} // namespace

bool snapStackGateOverridesForBankInEntries (std::vector<IntervalEntry>& entries, int stackBank, int size, int rowCount)
{
    stackBank = std::clamp (stackBank, 0, kStackBankCount - 1);
    size = std::clamp (size, 0, kMaxStackGate);
    bool wrote = false;
    const int n = std::min ((int) entries.size(), std::max (rowCount, 0));
    for (int i = 0; i < n; ++i)
    {
        auto& entry = entries[(size_t) i];
        // The compound assignment still calls snapFields after an earlier write, so later rows are
        // not skipped.
        wrote |= snapFields (entry, stackBank, size);
        if (entry.altSnapsInited)
            for (auto& snapshot : entry.altSnapshots)
                wrote |= snapFields (snapshot, stackBank, size);
    }
    return wrote;
}
} // namespace stepfx
