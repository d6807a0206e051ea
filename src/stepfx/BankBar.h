#pragma once

#include "model/StepFxPattern.h"
#include "stepfx/StepFxMenus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The bank bar's four buttons A to D: how each looks for the pattern's bank roles, and what its menu offers. Pure,
// so the page only applies them.
namespace stepfx
{
struct BankButtonLook
{
    juce::String text;
    juce::Colour background;
    juce::Colour textColour;
    bool lit = false; // the bank plays or is edited

    bool operator== (const BankButtonLook&) const = default;
};

// Lower case marks a bank switched off in a polyphonic pattern, a star the prime bank. The colours tell which bank
// plays, which is edited, and in a polyphonic pattern which hold a note (the low four bits of the mask).
std::array<BankButtonLook, 4> bankButtonLooks (const StepFxPattern& pattern, int midiActiveBankMask);

// Ids of the bank menu; "Swap with Bank" k has id kBankSwapItemBase + k.
inline constexpr int kBankCopyItem = 1;
inline constexpr int kBankPasteItem = 2;
inline constexpr int kBankResetItem = 3;
inline constexpr int kBankPrimeItem = 4;
inline constexpr int kBankActivateItem = 5;
inline constexpr int kBankSeparateInputItem = 6;
inline constexpr int kBankSeparateOutputItem = 7;
inline constexpr int kBankSwapItemBase = 10;

// What the menu of bank 0..3 offers; empty for any other bank. Paste needs a copied bank, swap is offered only
// while no prime bank is set, and a madrigal member takes its MIDI routing from the madrigal.
MenuSpec bankContextMenu (const StepFxPattern& pattern, int bank, int copiedBankIndex, bool madrigalMember);

// Whether a result id names an enabled item of that menu: anything else is refused.
bool bankMenuOffers (const MenuSpec& menu, int id);
} // namespace stepfx
