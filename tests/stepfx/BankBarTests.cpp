/*
 * Compares the looks of the four bank buttons and the entries of a bank's context menu with tables
 * of expected results. Patterns are built from a few bank indices, and the nested menu is
 * flattened to one line of text so that a whole menu can be checked in a single comparison.
 */
#include "controls/LitColours.h"
#include "stepfx/BankBar.h"
#include "support/gui/ContrastRatio.h"

#include <gtest/gtest.h>

using namespace stepfx;
namespace C = juce::Colours;
namespace Lit = LitColours;

// The bank buttons' texts and colours, and the bank menu's items, as tables.

namespace
{
// Banks are numbered 0 to 3 for A to D, and -1 stands for no prime bank. The indices in offBanks
// are used unchecked, so they must stay in that range; banks not listed keep their default switch.
StepFxPattern patternWith (int handling, int live, int cue, int prime, std::initializer_list<int> offBanks = {})
{
    StepFxPattern pattern;
    pattern.midiInputHandling = handling;
    pattern.liveBank = live;
    pattern.cueBank = cue;
    pattern.primeBank = prime;
    for (int b : offBanks)
        pattern.banks[(size_t) b].patternBankActive = false;
    return pattern;
}

// Calls itself for a sub-menu and puts the result in square brackets. An ordinary item becomes its
// id and text, followed by (off) when disabled and (x) when ticked, so a change in order, id or
// state alters the string. An empty menu gives an empty string.
juce::String describe (const MenuSpec& menu)
{
    juce::StringArray lines;
    for (const auto& e : menu)
    {
        if (e.kind == MenuItemSpec::separator)
            lines.add ("--");
        else if (e.kind == MenuItemSpec::subMenu)
            lines.add ("> " + e.text + " [" + describe (e.subItems) + "]");
        else
            lines.add (juce::String (e.id) + " " + e.text + (e.enabled ? "" : " (off)") + (e.ticked ? " (x)" : ""));
    }
    return lines.joinIntoString ("; ");
}
} // namespace

// Walks every bank of every row, so a change to one state's colours is reported with the row's
// name and the bank's index.
TEST (BankBar, ButtonsShowWhichBankPlaysWhichIsEditedAndWhichHoldANote)
{
    struct Case
    {
        const char* name;
        StepFxPattern pattern;
        int mask;
        std::array<BankButtonLook, 4> looks;
    };
    // Bit 0 of the mask is bank A and bit 3 is bank D, so 0b0101 means A and C hold a note. That
    // lights A and C in the second row, while the mono row with all four bits set ignores them. A
    // star marks the prime bank. A lower-case letter marks a switched-off bank, in polyphonic
    // patterns only; such a bank stays dark even when its mask bit is set, as C does in the third
    // row.
    const Case cases[] = {
        {"mono, live A, cue C, prime B; the mask has no effect",
         patternWith (0, 0, 2, 1),
         0b1111,
         {{{"A", Lit::cornflower.darker (0.4f), C::lightblue},
           {"B*", C::darkgrey, C::white},
           {"C", Lit::goldenrod, C::white},
           {"D", C::darkgrey, C::lightgrey}}}},
        {"poly, live = cue = A, prime C, D off",
         patternWith (1, 0, 0, 2, {3}),
         0b0101,
         {{{"A", Lit::skyBlue, C::white},
           {"B", C::darkgrey, C::lightgrey},
           {"C*", Lit::cornflower.darker (0.15f), C::white},
           {"d", juce::Colour (0xff151718), C::dimgrey}}}},
        {"poly, C off, prime and cue; B live holding a note",
         patternWith (1, 1, 2, 2, {2}),
         0b0110,
         {{{"A", C::darkgrey, C::lightgrey},
           {"B", Lit::skyBlue.darker (0.25f), C::white},
           {"c*", juce::Colour (0xff242729), C::dimgrey},
           {"D", C::darkgrey, C::lightgrey}}}},
        {"poly, cue D holding a note, live A quiet",
         patternWith (1, 0, 3, -1),
         0b1000,
         {{{"A", Lit::cornflower.darker (0.4f), C::lightblue},
           {"B", C::darkgrey, C::lightgrey},
           {"C", C::darkgrey, C::lightgrey},
           {"D", Lit::orange, C::white}}}},
        {"mono, a switched-off bank is drawn as any other",
         patternWith (0, 3, 3, -1, {0}),
         0,
         {{{"A", C::darkgrey, C::lightgrey},
           {"B", C::darkgrey, C::lightgrey},
           {"C", C::darkgrey, C::lightgrey},
           {"D", Lit::cornflower, C::white}}}},
    };
    for (const auto& c : cases)
    {
        const auto looks = bankButtonLooks (c.pattern, c.mask);
        for (size_t b = 0; b < 4; ++b)
        {
            SCOPED_TRACE (juce::String (c.name) + ", bank " + juce::String ((int) b));
            // Colours are compared as their hex text, which a failure prints in readable form.
            EXPECT_EQ (looks[b].text, c.looks[b].text);
            EXPECT_EQ (looks[b].background.toString(), c.looks[b].background.toString());
            EXPECT_EQ (looks[b].textColour.toString(), c.looks[b].textColour.toString());
            // A switched-off bank of a polyphonic pattern reads as out of play; every other letter reads 4.5 times.
            if (looks[b].textColour != C::dimgrey)
                EXPECT_GE (velmo::test::contrastRatio (looks[b].textColour, looks[b].background), 4.5);
        }
    }
}

TEST (BankBar, MenuOffersWhatTheBankAllows)
{
    // These patterns are named variables because the rows below hold references to them, and they
    // must live as long as the table does.
    auto mono = patternWith (0, 0, 0, -1);
    mono.banks[1].separateMidiOutput = true;
    auto primed = patternWith (0, 0, 0, 1);
    auto poly = patternWith (1, 0, 0, -1, {1});

    struct Case
    {
        const char* name;
        const StepFxPattern& pattern;
        int bank, copied;
        bool madrigal;
        const char* menu;
    };
    // A swap entry's id is 10 plus the other bank's index, so bank B offers 10, 12 and 13 and
    // leaves out 11. A copied value of -1 means nothing was copied and disables Paste; pasting a
    // bank onto itself stays enabled, as the madrigal row shows. Id 4 serves both Set as Prime and
    // Clear Prime, and id 5 appears only for polyphonic patterns. A bank index of 4 gives an empty
    // menu.
    const Case cases[] = {
        {"mono, nothing copied, bank B", mono, 1, -1, false,
         "1 Copy Bank B; 2 Paste to Bank B (off); --; > Swap Bank B with [10 Swap with Bank A; 12 Swap with Bank C; "
         "13 Swap with Bank D]; --; 6 Separate MIDI Input; 7 Separate MIDI Output (x); --; 3 Reset Bank B; "
         "4 Set as Prime"},
        {"poly with B off, A copied", poly, 1, 0, false,
         "5 Activate Bank B; --; 1 Copy Bank B; 2 Paste to Bank B; --; > Swap Bank B with [10 Swap with Bank A; "
         "12 Swap with Bank C; 13 Swap with Bank D]; --; 6 Separate MIDI Input; 7 Separate MIDI Output; --; "
         "3 Reset Bank B; 4 Set as Prime"},
        {"poly, active bank D", poly, 3, -1, false,
         "5 Deactivate Bank D; --; 1 Copy Bank D; 2 Paste to Bank D (off); --; > Swap Bank D with [10 Swap with "
         "Bank A; 11 Swap with Bank B; 12 Swap with Bank C]; --; 6 Separate MIDI Input; 7 Separate MIDI Output; --; "
         "3 Reset Bank D; 4 Set as Prime"},
        {"a prime set: no swap; on the prime bank, Clear Prime", primed, 1, -1, false,
         "1 Copy Bank B; 2 Paste to Bank B (off); --; 6 Separate MIDI Input; 7 Separate MIDI Output; --; "
         "3 Reset Bank B; 4 Clear Prime"},
        {"a madrigal member routes through its madrigal", mono, 2, 2, true,
         "1 Copy Bank C; 2 Paste to Bank C; --; > Swap Bank C with [10 Swap with Bank A; 11 Swap with Bank B; "
         "13 Swap with Bank D]; --; 6 Separate MIDI Input (off); 7 Separate MIDI Output (off); --; 3 Reset Bank C; "
         "4 Set as Prime"},
        {"no such bank", mono, 4, -1, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (describe (bankContextMenu (c.pattern, c.bank, c.copied, c.madrigal)), juce::String (c.menu))
            << c.name;

    // The same menu as in the first row, now asked by id: an entry counts as offered only when it
    // is present and enabled, at whatever depth it sits.
    const auto menu = bankContextMenu (mono, 1, -1, false);
    EXPECT_TRUE (bankMenuOffers (menu, 12)) << "a swap inside the sub-menu";
    EXPECT_FALSE (bankMenuOffers (menu, 11)) << "no swap with itself";
    EXPECT_FALSE (bankMenuOffers (menu, 2)) << "paste is disabled";
    EXPECT_FALSE (bankMenuOffers (menu, 5)) << "mono has no switch";
    // A JUCE popup menu returns 0 when it is dismissed without a choice, so 0 must not count as an
    // entry.
    EXPECT_FALSE (bankMenuOffers (menu, 0));
}
