#pragma once

#include "model/ModMatrixRow.h"

#include <juce_core/juce_core.h>

#include <vector>

// Row edits that both matrix editors make the same way: choice lists, the cadence modes, pasting and the controller
// items of the learn combo. Pure: they read and write rows only.
namespace matrixedits
{
// Combo item ids of a controller detail: "-", "Learn", then controller n as n + 1.
inline constexpr int kNoControllerItemId = 9000;
inline constexpr int kLearnItemId = 9001;
inline constexpr int controllerItemId (int controllerNumber)
{
    return (controllerNumber < 0 ? 0 : controllerNumber > 127 ? 127 : controllerNumber) + 1;
}
inline constexpr bool isControllerItemId (int id)
{
    return id >= 1 && id <= 128;
}

// Replaces the row's choices with the first 1024 of `choices`; every slot past them is 0 and every probability 100,
// so a shorter list leaves nothing of the old one behind.
void writeChoiceList (ModMatrixRow& row, const std::vector<int>& choices);

// The row's stored semitone shifts: its first choices (at most 1024) that lie in -24..24, each once, in stored order.
std::vector<int> collectOctShiftChoices (const ModMatrixRow& row);

// One item of a matrix combo box; a separator is drawn before it when asked.
struct ComboItem
{
    int id = 0;
    juce::String text;
    bool separatorBefore = false;

    bool operator== (const ComboItem&) const = default;
};

// The cadence modes of a Random, Round Robin or Pendulum row: "Trig" and "Ratchet" count fired steps and ratchets,
// so only destinations applied per step offer them.
std::vector<ComboItem> cadenceModeItems (bool offersTrigAndRatchet);

// What a pasted row becomes: the clipboard row, except that aiming at its own amount (which would feed itself)
// makes its destination "-".
ModMatrixRow pastedRow (const ModMatrixRow& clipboard, int ownAmountDestinationId);
} // namespace matrixedits
