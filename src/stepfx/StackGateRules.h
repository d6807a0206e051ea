#pragma once

#include "model/IntervalEntry.h"

#include <functional>
#include <vector>

// The Stack Gate ranges over the notes of the stack bank its row chose; sizes come from the sequence settings and
// may change while the page is open.
namespace stepfx
{
inline constexpr int kStackBankCount = 12;
inline constexpr int kMaxStackGate = 8;

// Notes in a stack bank: 0 for no bank (negative), 8 without a provider, else the provider's answer clamped 0..8.
int stackGateMaxForBank (int stackBank, const std::function<int (int)>& sizeProvider);

// The stack bank 0..11 a Step Stack Bank knob value chooses; -1 for "Off" (below 1).
int selectedStackBankForGateValue (int stackBankKnobValue);

struct StackGateKnobState
{
    bool enabled = false;
    float alpha = 0.34f;
    int ringStyle = 2;
    int maximum = 0;
    int value = 0;

    bool operator== (const StackGateKnobState&) const = default;
};

// The knob of a row whose bank (-1 none) holds `size` notes and whose entry stores `stored` (-1 no override); a
// new bank (resetToFull) or no override starts with every note gated in.
StackGateKnobState stackGateKnobState (int stackBank, int size, int stored, bool resetToFull);

// Every entry among the first rowCount whose first stack bank is `stackBank` (and each of its initialised alternate
// snapshots that is) gets the gate `size`. Returns whether anything was written.
bool snapStackGateOverridesForBankInEntries (std::vector<IntervalEntry>& entries, int stackBank, int size,
                                             int rowCount);
} // namespace stepfx
