/*
 * Drives the bank buttons of a StepEffects page and checks, after each action, the pattern's bank
 * data, what the page shows and which callbacks fired. BankRig binds a fresh pattern to a page on
 * screen, fills bank A, and records callbacks in counters and a log that the tests clear between
 * steps. Mouse tests send synthetic clicks to the buttons, while menu choices go straight to
 * handleBankMenuResult without a popup. The longer tests build on the banks, cue bank and live
 * bank left by their earlier steps, so the order of those steps matters.
 */
#include "controls/LitColours.h"
#include "stepfx/BankBar.h"
#include "stepfx/StepEffects.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace stepfx;
using namespace velmo::test;

// The bank bar on the page: cueing and playing banks through real clicks, and what every menu result does to the
// banks, their own settings and the window's callbacks.

namespace
{
// Sizes both bank A's entries and the note list handed to the page, so that rows and entries
// agree.
constexpr int kRows = 6;

// Bank A holds six rows of velocities 20..25; the page shows it on screen, so its buttons take real clicks.
struct BankRig
{
    // The page is loaded, switched to the steps view and put on screen before the callbacks are
    // installed, so nothing raised by that setup reaches the counters or the log.
    BankRig()
    {
        auto& a = pattern.banks[0];
        a.patternEntries.resize (kRows);
        for (int r = 0; r < kRows; ++r)
        {
            // Each row gets its own velocity, so steps that land in the wrong row fail a
            // comparison.
            a.patternEntries.write()[(size_t) r].velocity = 20 + r;
            a.patternEntries.write()[(size_t) r].velocityMode = 1; // authored, not carried from above
        }
        page.setStaticPatternNotesProvider ([] { return std::vector<int> (kRows, 60); });
        page.reloadFromModel (false);
        page.switchView (StepEffects::stepsView);
        screen = std::make_unique<OnScreen> (page, 561, 355);
        page.onChange = [this] { ++changes; };
        page.onCueBankChanged = [this] (int from, int to, bool initialised)
        {
            cueCalls.push_back ({from, to, initialised ? 1 : 0});
            // Reads the pattern while the callback is running, which lets a test tell whether the
            // page calls before or after it moves cueBank.
            cueBankDuringCall = pattern.cueBank;
        };
        // The two bank numbers are joined without a separator, so a copy from bank 0 to bank 1
        // logs "copied 01".
        page.onBankCopied = [this] (int from, int to)
        { log.add ("copied " + juce::String (from) + juce::String (to)); };
        page.onBanksSwapped = [this] (int first, int second)
        { log.add ("swapped " + juce::String (first) + juce::String (second)); };
        page.onBankReset = [this] (int b) { log.add ("reset " + juce::String (b)); };
        page.onBankActiveChanged = [this] (int b, bool on)
        { log.add ("active " + juce::String (b) + (on ? "1" : "0")); };
        page.onPrimeBankChanged = [this] (int from, int to, bool initialised)
        { log.add ("prime " + juce::String (from) + " " + juce::String (to) + (initialised ? " init" : "")); };
        // Takes the place of the popup: the menu's contents and its result callback are kept, and
        // nothing is chosen until a test calls pendingResult itself.
        page.menuPresenter = [this] (const MenuSpec& spec, juce::Component&, std::function<void (int)> result)
        {
            shownMenus.push_back (spec);
            pendingResult = std::move (result);
        };
    }

    // Members are destroyed in reverse order, so the counters and the log would go before screen.
    // Resetting it here takes the page off screen while everything the callbacks write to still
    // exists.
    ~BankRig() { screen.reset(); }

    StepEffects::BankButton& button (int bank) { return page.getBankButton (bank); }
    juce::Point<float> centre (int bank) { return button (bank).getLocalBounds().getCentre().toFloat(); }
    void click (int bank, juce::ModifierKeys mods = leftButton())
    {
        SyntheticMouse (button (bank)).click (centre (bank), mods);
    }
    void doubleClick (int bank, juce::ModifierKeys mods = leftButton())
    {
        SyntheticMouse (button (bank)).doubleClick (centre (bank), mods);
    }
    // Enters where a menu choice would arrive, so bank and id can also be values that no menu
    // would offer.
    void choose (int bank, int id) { page.handleBankMenuResult (bank, id); }
    // Reads the knob and not the model, so a test using it fails when the data changed but the
    // page was not refreshed.
    int velocityKnob (int row) { return (int) page.getKnob (velocityColumn, row).slider.getValue(); }

    StepFxPattern pattern;
    // Must stay declared after pattern: the page is bound to it, so the pattern has to be built
    // first and destroyed last.
    StepEffects page{pattern};
    std::unique_ptr<OnScreen> screen;
    int changes = 0;
    std::vector<std::array<int, 3>> cueCalls;
    int cueBankDuringCall = -1;
    juce::StringArray log;
    std::vector<MenuSpec> shownMenus;
    std::function<void (int)> pendingResult;
};

// Bank B's own settings, which nothing but the menu's switch and separation items may change.
void giveOwnSettings (StepFxBankData& bank)
{
    bank.patternBankActive = false;
    bank.separateMidiInput = true;
    bank.midiInOverrideChannel = 1000; // from pattern 3
    bank.internalMidiSourceBlock = 2;
    bank.internalMidiClockMultiplier = 4;
    bank.separateMidiOutput = true;
    bank.midiOutChannel = 7;
}

// Packs the fields that giveOwnSettings writes into one array, flags as 0 or 1, so that a single
// comparison covers them. A setting added there has to be added here too, or its loss goes
// unnoticed.
std::array<int, 7> ownSettingsOf (const StepFxBankData& bank)
{
    return {bank.patternBankActive ? 1 : 0,
            bank.separateMidiInput ? 1 : 0,
            bank.midiInOverrideChannel,
            bank.internalMidiSourceBlock,
            bank.internalMidiClockMultiplier,
            bank.separateMidiOutput ? 1 : 0,
            bank.midiOutChannel};
}
} // namespace

// The cue bank goes from A to C to B. Cueing moves cueBank and the rows on the page, while
// liveBank stays 0 and onChange stays silent throughout.
TEST (StepEffectsBankBar, AClickCuesABankForEditingWhileTheLiveBankPlays)
{
    BankRig rig;
    // C gets its own output before its first visit, because that visit fills C from A and must
    // copy the steps without the routing.
    auto& c = rig.pattern.banks[2];
    c.separateMidiOutput = true;
    c.midiOutChannel = 9;

    rig.click (2);
    ASSERT_EQ (rig.cueCalls.size(), 1u);
    EXPECT_EQ (rig.cueCalls[0], (std::array<int, 3>{0, 2, 1})) << "C was never visited: initialised from A";
    EXPECT_EQ (rig.cueBankDuringCall, 0) << "the window commits into the old cue bank";
    EXPECT_EQ (rig.pattern.cueBank, 2);
    EXPECT_EQ (rig.pattern.liveBank, 0);
    EXPECT_EQ (c.patternEntries, rig.pattern.banks[0].patternEntries);
    EXPECT_TRUE (c.separateMidiOutput && c.midiOutChannel == 9) << "C keeps its own routing";
    EXPECT_EQ (rig.changes, 0) << "what plays has not changed";
    EXPECT_EQ (rig.button (2).getButtonText(), "C");
    // Goldenrod marks a bank that is cued but not live; the live bank is cornflower.
    EXPECT_EQ (rig.button (2).findColour (juce::TextButton::buttonColourId), LitColours::goldenrod);

    rig.click (2);
    EXPECT_EQ (rig.cueCalls.size(), 1u) << "clicking the cue bank again does nothing";

    // A visited bank B with rows of its own: its rows and fold replace C's on the page.
    auto& b = rig.pattern.banks[1];
    // Marking B as initialised keeps the click from filling it from A, which is why the last value
    // of the next cue call is 0.
    b.patternBankInitialised = true;
    b.patternEntries.resize (kRows);
    for (int r = 0; r < kRows; ++r)
    {
        b.patternEntries.write()[(size_t) r].velocity = 90 + r;
        b.patternEntries.write()[(size_t) r].velocityMode = 1;
    }
    b.patternFoldStepCount = 3;
    // Set away from the 1 expected after the click, so the check shows that cueing wrote it.
    b.mode = 0;
    rig.click (1);
    ASSERT_EQ (rig.cueCalls.size(), 2u);
    EXPECT_EQ (rig.cueCalls[1], (std::array<int, 3>{2, 1, 0}));
    EXPECT_EQ (b.mode, 1) << "a cued bank follows the pattern";
    EXPECT_EQ (rig.page.getRowCount(), 3) << "B's fold of 3 shows three rows";
    // Row index 2 is the last one visible under the fold, and B stored 90 + 2 = 92 there.
    EXPECT_EQ (rig.velocityKnob (2), 92);
    EXPECT_EQ (rig.page.getFoldKnob().valueLabel ((int) rig.page.getFoldKnob().slider.getValue()), "3");
    EXPECT_EQ (rig.changes, 0);
}

// A double click arrives as an ordinary click followed by the double click itself. The first part
// cues C, the second makes it live and raises onChange once.
TEST (StepEffectsBankBar, ADoubleClickMakesTheBankPlayAndTellsTheEngineOnce)
{
    BankRig rig;
    rig.doubleClick (2);
    ASSERT_EQ (rig.cueCalls.size(), 1u) << "the click cues C; the double click adds no second cue change";
    EXPECT_EQ (rig.cueCalls[0], (std::array<int, 3>{0, 2, 1}));
    EXPECT_EQ (rig.pattern.liveBank, 2);
    EXPECT_EQ (rig.pattern.cueBank, 2);
    EXPECT_EQ (rig.changes, 1);
    // C is now both live and cued, and the live colour wins. A is neither any more and falls back
    // to dark grey.
    EXPECT_EQ (rig.button (2).findColour (juce::TextButton::buttonColourId), LitColours::cornflower);
    EXPECT_EQ (rig.button (0).findColour (juce::TextButton::buttonColourId), juce::Colours::darkgrey);

    // Promoting the bank already cued raises no cue change at all.
    rig.click (1);
    // The click just before raised the second cue call, so the total has to stay at 2 after the
    // promotion.
    rig.page.promoteToLive (1);
    EXPECT_EQ (rig.cueCalls.size(), 2u);
    EXPECT_EQ (rig.pattern.liveBank, 1);
    // 4 and -1 lie just outside the bank range 0 to 3 and must leave the live bank alone.
    rig.page.promoteToLive (4);
    rig.page.promoteToLive (-1);
    EXPECT_EQ (rig.pattern.liveBank, 1);
}

TEST (StepEffectsBankBar, PopupClicksOpenTheMenuWithoutPressingTheButton)
{
    BankRig rig;
    int clicks = 0;
    // A JUCE button also reports state changes such as hovering, so a change counts only if it
    // finds the button held down.
    rig.button (1).onStateChange = [&] { clicks += rig.button (1).isDown() ? 1 : 0; };

    rig.click (1, rightButton());
    // A left press with Ctrl held must open the menu just as a right press does, which makes two
    // menus in all.
    rig.click (1, leftButton (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (rig.shownMenus.size(), 2u);
    EXPECT_EQ (clicks, 0) << "the button is never pressed";
    EXPECT_TRUE (rig.cueCalls.empty());

    // A right press dragged over the button and released there must not click it either.
    SyntheticMouse mouse (rig.button (1));
    mouse.press (rig.centre (1), rightButton());
    // Moving by two pixels keeps the pointer over the button, where releasing a plain left press
    // would count as a click.
    mouse.drag (rig.centre (1).translated (2.0f, 0.0f));
    mouse.releaseHere();
    EXPECT_TRUE (rig.cueCalls.empty());

    // Without Ctrl the same gesture would cue C and make it live, as the test above shows.
    rig.doubleClick (2, leftButton (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (rig.pattern.liveBank, 0) << "a Ctrl double click promotes nothing";
    EXPECT_EQ (rig.pattern.cueBank, 0);
    EXPECT_EQ (rig.changes, 0);
}

// One running scenario: each block starts from the banks, cue bank and live bank that the block
// before it left. The log and the change count are cleared before the action under test, so the
// expected values belong to that action alone.
TEST (StepEffectsBankBar, CopyPasteSwapResetAndPrimeMoveStepDataAndTellTheWindow)
{
    BankRig rig;
    auto& banks = rig.pattern.banks;

    rig.choose (0, kBankCopyItem);
    rig.choose (0, kBankPasteItem);
    EXPECT_EQ (rig.changes, 0) << "paste onto itself only redraws";
    EXPECT_TRUE (rig.log.isEmpty());

    // Paste A onto B, which is cued: its rows reload.
    rig.click (1);
    // The click has already filled B from A, so both banks hold the same steps. Changing B's first
    // velocity to 77 makes the paste visible: the knob returns to 20 only if the data was copied
    // and the rows reloaded.
    rig.page.getKnob (velocityColumn, 0).slider.setValue (77, juce::sendNotificationSync);
    // Drops the notification raised by the knob edit, so the count of 1 below belongs to the
    // paste.
    rig.changes = 0;
    // Bank A is still remembered from the copy at the start; pasting it onto itself did not use it
    // up.
    rig.choose (1, kBankPasteItem);
    EXPECT_EQ (banks[1].patternEntries, banks[0].patternEntries);
    EXPECT_TRUE (banks[1].patternBankInitialised);
    EXPECT_EQ (rig.velocityKnob (0), 20) << "B's rows show A's steps";
    EXPECT_EQ (rig.log.joinIntoString (","), "copied 01");
    EXPECT_EQ (rig.changes, 1);
    // After a paste the gate sizes cached for the target bank must read -1 in all twelve places,
    // since they belonged to the steps just replaced.
    for (int s = 0; s < 12; ++s)
        EXPECT_EQ (rig.page.getStackGateSizeCache (1, s), -1);

    // Swap B (velocity 77 once more) with D, never visited: D is first filled from A.
    rig.page.getKnob (velocityColumn, 0).slider.setValue (77, juce::sendNotificationSync);
    rig.log.clear();
    rig.changes = 0;
    // The swap items are numbered from the base by target bank, so base + 3 picks D.
    rig.choose (1, kBankSwapItemBase + 3);
    EXPECT_EQ (banks[3].patternEntries[0].velocity, 77);
    // B receives what D held after being filled from A, hence A's 20 and not an empty bank.
    EXPECT_EQ (banks[1].patternEntries[0].velocity, 20);
    EXPECT_TRUE (banks[1].patternBankInitialised && banks[3].patternBankInitialised);
    EXPECT_EQ (rig.velocityKnob (0), 20) << "the cued bank B shows what it received";
    EXPECT_EQ (rig.log.joinIntoString (","), "swapped 13");
    EXPECT_EQ (rig.changes, 1);

    // Reset the live bank: it empties, and stays live, active and routed.
    rig.page.promoteToLive (3);
    // Routing is given to D by hand, so the check below can tell that the reset clears steps and
    // fold but leaves the output settings.
    banks[3].separateMidiOutput = true;
    banks[3].midiOutChannel = 4;
    rig.log.clear();
    rig.changes = 0;
    rig.choose (3, kBankResetItem);
    EXPECT_EQ (rig.pattern.liveBank, 3);
    EXPECT_TRUE (banks[3].patternBankActive && banks[3].separateMidiOutput && banks[3].midiOutChannel == 4);
    EXPECT_EQ (banks[3].patternFoldStepCount, 0);
    // Making D live also cued it, so this knob shows the bank that was reset.
    EXPECT_EQ (rig.velocityKnob (0), 100) << "a reset row holds a new entry's velocity";
    EXPECT_EQ (rig.log.joinIntoString (","), "reset 3");
    EXPECT_EQ (rig.changes, 1);

    // Prime C, never visited: all four hold C's steps (A's, by C's first visit).
    rig.log.clear();
    rig.changes = 0;
    // C is first filled from A and then spread over the other banks. D, emptied by the reset just
    // above, therefore gets velocity 20 back.
    rig.choose (2, kBankPrimeItem);
    EXPECT_EQ (rig.pattern.primeBank, 2);
    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ (banks[b].patternEntries, banks[0].patternEntries) << b;
    EXPECT_EQ (banks[0].patternEntries[0].velocity, 20);
    EXPECT_EQ (rig.velocityKnob (0), 20) << "the cued bank D shows the prime's steps";
    EXPECT_EQ (rig.button (2).getButtonText(), "C*");
    // Setting the same prime again is not skipped: it logs a change from 2 to 2 and raises
    // onChange a second time.
    rig.page.setPrimeBank (2);
    EXPECT_EQ (rig.log.joinIntoString (","), "prime -1 2 init,prime 2 2") << "made prime again: the same";
    EXPECT_EQ (rig.changes, 2);
    // Becoming prime rewrites the steps of the other banks, so the cached gate sizes of all four
    // must be cleared, not just those of one target.
    for (int b = 0; b < 4; ++b)
        for (int s = 0; s < 12; ++s)
            ASSERT_EQ (rig.page.getStackGateSizeCache (b, s), -1);

    // While a prime is set, swap is refused.
    rig.choose (0, kBankSwapItemBase + 1);
    // The swap is also called directly, because the refusal has to hold without the menu handler
    // in between. The log keeps just its two prime entries.
    rig.page.swapBankData (0, 1);
    EXPECT_EQ (rig.log.size(), 2);

    rig.log.clear();
    // Choosing the item on the bank that is already prime turns the prime off, logged as a change
    // from 2 to -1.
    rig.choose (2, kBankPrimeItem);
    EXPECT_EQ (rig.log.joinIntoString (","), "prime 2 -1");
    EXPECT_EQ (rig.pattern.primeBank, -1);
    EXPECT_EQ (rig.button (2).getButtonText(), "C");
}

TEST (StepEffectsBankBar, SwitchesAndSeparateRoutingAreTheBanksOwn)
{
    BankRig rig;
    // When a bank switches to its own input or output it starts from the pattern's current values,
    // so these are the numbers looked for in B below.
    rig.pattern.midiInputHandling = 1;
    rig.pattern.midiInChannel = 1000;
    rig.pattern.internalMidiSourceBlock = 3;
    rig.pattern.internalMidiClockMultiplier = 2;
    rig.pattern.midiOutChannel = 11;
    auto& b = rig.pattern.banks[1];

    rig.choose (1, kBankActivateItem);
    EXPECT_FALSE (b.patternBankActive);
    // A lower-case letter marks a bank that is switched off.
    EXPECT_EQ (rig.button (1).getButtonText(), "b");
    EXPECT_EQ (rig.log.joinIntoString (","), "active 10");

    rig.choose (1, kBankSeparateInputItem);
    EXPECT_TRUE (b.separateMidiInput);
    EXPECT_EQ (b.midiInOverrideChannel, 1000);
    EXPECT_EQ (b.internalMidiSourceBlock, 3);
    EXPECT_EQ (b.internalMidiClockMultiplier, 2);
    // The pattern moves to channel 4 before the flag is cleared, so B still holding 1000 shows
    // that switching off copies nothing.
    rig.pattern.midiInChannel = 4;
    rig.choose (1, kBankSeparateInputItem);
    EXPECT_FALSE (b.separateMidiInput);
    EXPECT_EQ (b.midiInOverrideChannel, 1000) << "turning it off clears the flag only";

    rig.choose (1, kBankSeparateOutputItem);
    EXPECT_TRUE (b.separateMidiOutput);
    EXPECT_EQ (b.midiOutChannel, 11);
    // One change each for the bank switch, input on, input off and output on.
    EXPECT_EQ (rig.changes, 4);

    // A madrigal member takes its routing from the madrigal: the items are refused.
    rig.page.madrigalRoutingContextProvider = [] (const StepFxPattern&)
    {
        StepEffects::MadrigalRoutingContext context;
        context.isMadrigalMember = true;
        return context;
    };
    rig.choose (1, kBankSeparateInputItem);
    rig.choose (1, kBankSeparateOutputItem);
    // Both flags keep the values they had before the refused choices; a toggle that got through
    // would have flipped them.
    EXPECT_FALSE (b.separateMidiInput);
    EXPECT_TRUE (b.separateMidiOutput);
    EXPECT_EQ (rig.changes, 4);
}

TEST (StepEffectsBankBar, ResultsThatNameNothingDoNothing)
{
    BankRig rig;
    const auto before = rig.pattern;
    // Bank numbers just below and just above the range 0 to 3 must be refused before any bank is
    // read or written.
    for (int bank : {-1, 4})
        for (int id : {1, 2, 3, 4, 10})
            rig.choose (bank, id);
    for (int id : {0, 5, 8, 9, 10, 14, 99, -3})
        rig.choose (0, id);
    rig.choose (0, kBankPasteItem); // nothing copied
    EXPECT_TRUE (rig.pattern == before);
    EXPECT_EQ (rig.changes, 0);
    EXPECT_TRUE (rig.log.isEmpty());

    // A menu's answer after the page was bound to another pattern belongs to the old one.
    rig.page.showBankContextMenu (1);
    // Ends the test here if no menu was presented, because calling an empty std::function throws.
    ASSERT_TRUE (rig.pendingResult);
    StepFxPattern other;
    rig.page.setModel (other);
    rig.page.reloadFromModel (false);
    rig.pendingResult (kBankResetItem);
    EXPECT_TRUE (other.banks[1] == StepFxBankData{});
    EXPECT_TRUE (rig.log.isEmpty());

    // And one that arrives after the page is gone.
    {
        // Declared outside the page's lifetime, so bank B can still be inspected once the page is
        // destroyed.
        StepFxPattern p;
        p.banks[1].patternEntries.resize (3);
        std::function<void (int)> late;
        auto gone = std::make_unique<StepEffects> (p);
        gone->menuPresenter = [&] (const MenuSpec&, juce::Component&, std::function<void (int)> result)
        { late = std::move (result); };
        gone->showBankContextMenu (1);
        gone.reset();
        // The callback outlives its page and has to notice that. Its reset would have emptied B,
        // so three remaining entries show that it did nothing.
        late (kBankResetItem);
        EXPECT_EQ (p.banks[1].patternEntries.size(), 3u);
    }
}

TEST (StepEffectsBankBar, EveryBankKeepsItsOwnSettingsThroughCopySwapResetAndPrime)
{
    // Every operation runs on a fresh rig against the same checks. A new operation that writes to
    // bank B belongs in this table.
    const std::vector<std::pair<const char*, std::function<void (BankRig&)>>> operations = {
        {"a copy onto B",
         [] (BankRig& rig)
         {
             rig.choose (0, kBankCopyItem);
             rig.choose (1, kBankPasteItem);
         }},
        {"a swap with B", [] (BankRig& rig) { rig.choose (0, kBankSwapItemBase + 1); }},
        {"a reset of B", [] (BankRig& rig) { rig.choose (1, kBankResetItem); }},
        {"a prime on A", [] (BankRig& rig) { rig.choose (0, kBankPrimeItem); }},
        {"a step edit while A is cued and prime",
         [] (BankRig& rig)
         {
             rig.choose (0, kBankPrimeItem);
             // While A is prime, an edit to its steps is carried to the other banks, so B's steps
             // change here although its settings may not.
             rig.page.getKnob (velocityColumn, 2).slider.setValue (111, juce::sendNotificationSync);
             EXPECT_EQ (rig.pattern.banks[1].patternEntries, rig.pattern.banks[0].patternEntries)
                 << "the edit reached B";
             EXPECT_EQ (rig.pattern.banks[1].patternEntries[2].velocity, 111);
         }},
    };
    for (const auto& [name, operate] : operations)
    {
        SCOPED_TRACE (name);
        BankRig rig;
        auto& b = rig.pattern.banks[1];
        giveOwnSettings (b);
        // B counts as visited, so the swap exchanges its two entries as they are and does not fill
        // it from A first.
        b.patternBankInitialised = true;
        b.patternEntries.resize (2);
        const auto own = ownSettingsOf (b);
        operate (rig);
        EXPECT_EQ (ownSettingsOf (b), own);
        EXPECT_TRUE (b.patternBankInitialised);
    }
}

TEST (StepEffectsBankBar, PasteRemembersABankNotItsData)
{
    BankRig rig;
    rig.choose (0, kBankCopyItem);
    StepFxPattern other;
    other.banks[0].patternEntries.resize (kRows);
    for (auto& e : other.banks[0].patternEntries.write())
    {
        // Bank A of the rig's first pattern starts at 20, so a pasted 64 can have come only from
        // the newly bound pattern.
        e.velocity = 64;
        e.velocityMode = 1;
    }
    rig.page.setModel (other);
    rig.page.reloadFromModel (false);
    rig.choose (1, kBankPasteItem);
    ASSERT_EQ (other.banks[1].patternEntries.size(), (size_t) kRows);
    EXPECT_EQ (other.banks[1].patternEntries[0].velocity, 64) << "the other pattern's own bank A";
    EXPECT_EQ (rig.pattern.banks[1].patternEntries.size(), 0u);

    // A never-visited source is pasted as it is stored, not filled from A first.
    rig.choose (2, kBankCopyItem);
    // Unlike swap and prime, paste does not fill an unvisited source, so the empty C empties B.
    rig.choose (1, kBankPasteItem);
    EXPECT_TRUE (other.banks[1].patternEntries.empty());
}

TEST (StepEffectsBankBar, WithoutAModelTheButtonsStayAsTheyAre)
{
    BankRig rig;
    rig.page.clearModel();
    rig.page.setMidiActiveBankMask (0b1111);
    // With no pattern bound there is no live bank to read, so A must keep the live colour it got
    // earlier.
    rig.page.updateBankButtonAppearance();
    EXPECT_EQ (rig.button (0).findColour (juce::TextButton::buttonColourId), LitColours::cornflower);
    rig.click (2);
    rig.page.handleBankMenuResult (1, kBankResetItem);
    EXPECT_TRUE (rig.cueCalls.empty());
    EXPECT_EQ (rig.changes, 0);
}

TEST (StepEffectsBankBar, APrimeBanksCutAndFoldReachTheOtherBanks)
{
    BankRig rig;
    rig.choose (0, kBankPrimeItem);
    // Turning the cut knob to 4 on prime bank A must leave a cut of 2 and a fold of 4 in B, C and
    // D.
    rig.page.getCutKnob().slider.setValue (4, juce::sendNotificationSync);
    for (size_t b = 1; b < 4; ++b)
    {
        EXPECT_EQ (rig.pattern.banks[b].patternCutStepCount, 2) << b;
        EXPECT_EQ (rig.pattern.banks[b].patternFoldStepCount, 4) << b;
    }
}
