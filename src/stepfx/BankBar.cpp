/*
 * Derives what the bank bar shows from a pattern, without changing the pattern: the faces of the
 * four bank buttons, and the context menu of one bank as plain data. The menu's ids come from
 * shared constants, and bankMenuOffers searches such a menu to tell whether an id is present and
 * enabled.
 */
#include "stepfx/BankBar.h"

#include "controls/LitColours.h"

namespace stepfx
{
namespace
{
juce::String letter (int bank)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + bank));
}
} // namespace

std::array<BankButtonLook, 4> bankButtonLooks (const StepFxPattern& pattern, int midiActiveBankMask)
{
    namespace C = juce::Colours;
    const bool poly = pattern.midiInputHandling == 1;
    std::array<BankButtonLook, 4> looks;
    for (int b = 0; b < 4; ++b)
    {
        auto& look = looks[(size_t) b];
        const bool active = pattern.banks[(size_t) b].patternBankActive;
        const bool live = pattern.liveBank == b;
        const bool cue = pattern.cueBank == b;
        const bool prime = pattern.primeBank == b;
        // With MIDI input handling 1 an inactive bank gets a lower-case letter, and the prime bank
        // gets a star: an inactive prime bank 1 reads "b*".
        look.text = (poly && !active ? letter (b).toLowerCase() : letter (b)) + (prime ? "*" : "");
        look.lit = live || cue;

        // This dim face ignores held notes and the prime's white text; live or cue only changes
        // its background.
        if (poly && !active)
        {
            look.background = juce::Colour (live || cue ? 0xff242729 : 0xff151718);
            look.textColour = C::dimgrey;
            continue;
        }
        // Bit b of the mask belongs to bank b, so a mask of 5 marks banks 0 and 2.
        const bool holdsNote = poly && (midiActiveBankMask & (1 << b)) != 0;
        // The lit faces are the deepened ones, shaded against each other as the brighter ones were.
        if (live && cue)
            look = {look.text, holdsNote ? LitColours::skyBlue : LitColours::cornflower, C::white, true};
        else if (live)
            look = {look.text, holdsNote ? LitColours::skyBlue.darker (0.25f) : LitColours::cornflower.darker (0.4f),
                    holdsNote ? C::white : C::lightblue, true};
        else if (cue)
            look = {look.text, holdsNote ? LitColours::orange : LitColours::goldenrod, C::white, true};
        else
            look = {look.text, holdsNote ? LitColours::cornflower.darker (0.15f) : C::darkgrey,
                    holdsNote ? C::white : C::lightgrey};
        // Must follow the choice above, because each branch there replaces the whole look, text
        // colour included.
        if (prime)
            look.textColour = C::white;
    }
    return looks;
}

MenuSpec bankContextMenu (const StepFxPattern& pattern, int bank, int copiedBankIndex, bool madrigalMember)
{
    // An empty menu makes bankMenuOffers answer false for any id.
    if (bank < 0 || bank > 3)
        return {};
    const auto& data = pattern.banks[(size_t) bank];
    const auto name = letter (bank);
    const MenuItemSpec separator{MenuItemSpec::separator, 0, {}, false, false};
    MenuSpec menu;
    if (pattern.midiInputHandling == 1)
    {
        menu.push_back ({MenuItemSpec::item, kBankActivateItem,
                         (data.patternBankActive ? "Deactivate Bank " : "Activate Bank ") + name});
        menu.push_back (separator);
    }
    menu.push_back ({MenuItemSpec::item, kBankCopyItem, "Copy Bank " + name});
    // A negative copied index means there is nothing to paste; the entry stays listed but
    // disabled.
    menu.push_back ({MenuItemSpec::item, kBankPasteItem, "Paste to Bank " + name, copiedBankIndex >= 0});
    menu.push_back (separator);
    // Swapping is offered only while no bank is prime.
    if (pattern.primeBank < 0 || pattern.primeBank > 3)
    {
        MenuItemSpec swap{MenuItemSpec::subMenu, 0, "Swap Bank " + name + " with"};
        // The id carries the other bank: swapping with C is kBankSwapItemBase + 2.
        for (int other = 0; other < 4; ++other)
            if (other != bank)
                swap.subItems.push_back (
                    {MenuItemSpec::item, kBankSwapItemBase + other, "Swap with Bank " + letter (other)});
        menu.push_back (swap);
        menu.push_back (separator);
    }
    // For a madrigal member both separate entries are disabled but still carry the bank's current
    // settings.
    menu.push_back (
        {MenuItemSpec::item, kBankSeparateInputItem, "Separate MIDI Input", !madrigalMember, data.separateMidiInput});
    menu.push_back ({MenuItemSpec::item, kBankSeparateOutputItem, "Separate MIDI Output", !madrigalMember,
                     data.separateMidiOutput});
    menu.push_back (separator);
    menu.push_back ({MenuItemSpec::item, kBankResetItem, "Reset Bank " + name});
    menu.push_back ({MenuItemSpec::item, kBankPrimeItem, pattern.primeBank == bank ? "Clear Prime" : "Set as Prime"});
    return menu;
}

bool bankMenuOffers (const MenuSpec& menu, int id)
{
    for (const auto& entry : menu)
    {
        // The first item with this id decides, so a disabled one ends the search with false.
        if (entry.kind == MenuItemSpec::item && entry.id == id)
            return entry.enabled;
        // Items under a disabled submenu count as not offered; a miss inside an enabled one lets
        // the search go on.
        if (entry.kind == MenuItemSpec::subMenu && entry.enabled && bankMenuOffers (entry.subItems, id))
            return true;
    }
    return false;
}
} // namespace stepfx
