/*
 * Exercises the step rows of a StepEffects page without a window: how many rows it shows, how they
 * are labelled, and what reaches the bank when knobs, menus or the pattern behind them change. A
 * rig owns the pattern, the page and a list of notes that the page reads through a provider. A
 * test alters the notes or the bank, then calls syncRowsFromInput or pollProviders, since nothing
 * tells the page that the list changed. Edits made on the page travel the other way, from knob to
 * bank, and raise onChange, which the rig counts. Several tests reset that count midway, so the
 * numbers checked cover the steps since the reset.
 */
#include "editor/TooltipManager.h"
#include "stepfx/RatchetDelay.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxLabels.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace stepfx;
using velmo::test::SyntheticMouse;

namespace
{
// Semitones upwards from 60, so twelve notes run from C to B and the 64th is 123, a D#. The label
// checks below rest on this.
std::vector<int> chromatic (int n)
{
    std::vector<int> notes;
    for (int i = 0; i < n; ++i)
        notes.push_back (60 + i);
    return notes;
}

// A page in the Steps view whose pattern notes the test changes at will, as the Intervals page's rows do.
struct RowsRig
{
    // The page is already built from the pattern when this body runs, so whatever setUp stores in
    // the bank reaches the knobs through reloadFromModel. The callbacks capture this, so a rig has
    // to stay at the address where it was built.
    explicit RowsRig (int noteCount, std::function<void (StepFxBankData&)> setUp = {})
    {
        notes = chromatic (noteCount);
        if (setUp)
            setUp (pattern.banks[0]);
        page.setBounds (0, 0, 561, 355);
        page.setStaticPatternNotesProvider ([this] { return notes; });
        page.reloadFromModel (false);
        page.switchView (StepEffects::stepsView);
        // Hooked up after the first load and the switch of view, so the count starts at 0 whatever
        // those two raised.
        page.onChange = [this] { ++changes; };
        // Takes the place of a real popup: it records the menu and keeps the result callback, so a
        // test can inspect the items first and answer later through choose.
        page.menuPresenter = [this] (const MenuSpec& spec, juce::Component&, std::function<void (int)> result)
        {
            ++menusShown;
            lastMenu = spec;
            answer = std::move (result);
        };
    }

    StepFxBankData& bank() { return pattern.banks[0]; }
    // The bank's row, made as a first write of it makes it (a bank holds only the rows written so far).
    IntervalEntry& entry (int row)
    {
        // Grows the list to row + 1 entries when it is shorter: asking for row 2 of an empty bank
        // makes rows 0 to 2. Without it the index below could lie past the end.
        ensureEntryCount (row + 1, bank().patternEntries);
        return bank().patternEntries.write()[(size_t) row];
    }
    CircleKnob& knob (int column, int row) { return page.getKnob (column, row); }
    int shown (int column, int row) { return (int) knob (column, row).slider.getValue(); }
    juce::StringArray rowLabels()
    {
        juce::StringArray labels;
        for (int r = 0; r < page.getRowCount(); ++r)
            labels.add (page.getPatternFollowLabelForVisibleRow (r));
        return labels;
    }
    // The synchronous notification runs the page's handlers before setValue returns, so the bank
    // can be checked on the next line. Setting the value a slider already has notifies nobody.
    void turn (CircleKnob& k, int value) { k.slider.setValue (value, juce::sendNotificationSync); }
    // Answers the last menu with an item id. The return type must stay void, because ASSERT_TRUE
    // leaves the function with a plain return.
    void choose (int id)
    {
        ASSERT_TRUE (answer != nullptr);
        // Emptied before the call, so one menu takes one answer, and a menu opened from inside the
        // callback can store its own.
        std::exchange (answer, nullptr) (id);
    }

    // The pattern and notes come before the page because the page is built from the pattern and
    // reads the notes through its provider. Members are destroyed in reverse, so both also outlive
    // it.
    StepFxPattern pattern;
    std::vector<int> notes;
    StepEffects page{pattern};
    int changes = 0;
    int menusShown = 0;
    MenuSpec lastMenu;
    std::function<void (int)> answer;
};

// The fold slider holds a position in the list of possible folds, not a step count; valueLabel
// turns it into the count. With 12 steps position 1 reads "2" and position 5 reads "12".
juce::String foldShown (StepEffects& page)
{
    auto& fold = page.getFoldKnob();
    return fold.valueLabel ((int) fold.slider.getValue());
}
} // namespace

// Follows one bank through a cut, a longer pattern and then a fold, with each stage building on
// the values the last one left.
TEST (StepEffectsRows, CutAndFoldShapeTheRows)
{
    RowsRig rig (12);
    EXPECT_EQ (rig.page.getRowCount(), 12);
    EXPECT_EQ (rig.rowLabels()[0], "1. C");
    EXPECT_EQ (rig.rowLabels()[11], "12. B");
    juce::StringArray offered;
    // Walks the slider's whole range and collects the labels. Only divisors of 12 are offered, so
    // the rows always split the pattern into equal windows.
    for (int i = (int) rig.page.getFoldKnob().slider.getMinimum();
         i <= (int) rig.page.getFoldKnob().slider.getMaximum(); ++i)
        offered.add (rig.page.getFoldKnob().valueLabel (i));
    EXPECT_EQ (offered, (juce::StringArray{"1", "2", "3", "4", "6", "12"}));
    EXPECT_EQ (foldShown (rig.page), "12");
    EXPECT_EQ (rig.page.getCutKnob().slider.getMaximum(), 12.0);
    EXPECT_EQ (rig.page.getCutKnob().slider.getValue(), 12.0);

    // One notch down on Cut keeps 11 steps; to 8 keeps 8, and a new cut clears the fold.
    rig.turn (rig.page.getCutKnob(), 8);
    // The bank stores the steps taken away, not those kept: 12 - 8 = 4. The length it was measured
    // against is stored beside it, so the cut can be converted when the pattern's length changes.
    EXPECT_EQ (rig.bank().patternCutStepCount, 4);
    EXPECT_EQ (rig.bank().patternCutSourceStepCount, 12);
    // A cleared fold equals the kept count, here 8, rather than 0.
    EXPECT_EQ (rig.bank().patternFoldStepCount, 8);
    EXPECT_EQ (rig.page.getRowCount(), 8);
    EXPECT_EQ (foldShown (rig.page), "8");
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.page.getPlaybackConfig().patternCutStepCount, 4);

    // The pattern grows to 16: the same 8 leading steps stay kept.
    rig.notes = chromatic (16);
    rig.page.syncRowsFromInput();
    // Keeping 8 of 16 now means taking 8 away, so both stored numbers move while the row count
    // stays put.
    EXPECT_EQ (rig.bank().patternCutStepCount, 8);
    EXPECT_EQ (rig.bank().patternCutSourceStepCount, 16);
    EXPECT_EQ (rig.page.getRowCount(), 8);

    // Fold to 2 of the 8 kept steps.
    rig.changes = 0;
    // With 8 kept steps the folds are 1, 2, 4 and 8, so position 1 is a fold of 2.
    rig.turn (rig.page.getFoldKnob(), 1);
    EXPECT_EQ (rig.bank().patternFoldStepCount, 2);
    EXPECT_EQ (rig.page.getRowCount(), 2);
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.page.getPlaybackConfig().rowCount, 2);
}

TEST (StepEffectsRows, StoredFoldsSnapAndLongPatternsShowAtMost64Rows)
{
    // 5 does not divide 12. The page settles on 4, the divisor below it, and writes that back to
    // the bank, so the model and the knob agree.
    RowsRig five (12, [] (StepFxBankData& bank) { bank.patternFoldStepCount = 5; });
    EXPECT_EQ (five.page.getRowCount(), 4);
    EXPECT_EQ (five.bank().patternFoldStepCount, 4);
    EXPECT_EQ (foldShown (five.page), "4");

    // The rows stop at 64 although the pattern has 100 notes; the last label still carries its own
    // step number and note.
    RowsRig hundred (100);
    EXPECT_EQ (hundred.page.getRowCount(), 64);
    EXPECT_EQ (hundred.rowLabels()[63], "64. D#");
}

TEST (StepEffectsRows, TheRowsShowTheFoldWindowThatIsPlaying)
{
    RowsRig rig (12, [] (StepFxBankData& bank) { bank.patternFoldStepCount = 4; });
    // Playback steps count from 0 and labels from 1. Step 8 with a fold of 4 falls in the third
    // window, steps 8 to 11, labelled 9 to 12, and it is the first of them, so row 0 is
    // highlighted.
    rig.page.setActivePlaybackStep (8);
    EXPECT_EQ (rig.rowLabels(), (juce::StringArray{"9. G#", "10. A", "11. A#", "12. B"}));
    EXPECT_EQ (rig.page.getVisibleRowLabels(), rig.rowLabels());
    EXPECT_EQ (rig.page.getHighlightedRow(), 0);
    // -1 stands for no playing step and brings back the first window.
    rig.page.setActivePlaybackStep (-1);
    EXPECT_EQ (rig.rowLabels()[0], "1. C");
}

TEST (StepEffectsRows, WithoutNotesThePageShowsOneRow)
{
    // An empty note list still gives one row, labelled with its number alone as there is no note
    // to name. Cut collapses to the range 1 to 1, so no count of 0 can come out of it.
    RowsRig rig (0);
    EXPECT_EQ (rig.page.getRowCount(), 1);
    EXPECT_EQ (rig.rowLabels(), juce::StringArray{"1"});
    EXPECT_EQ (rig.page.getCutKnob().slider.getMinimum(), 1.0);
    EXPECT_EQ (rig.page.getCutKnob().slider.getMaximum(), 1.0);
    EXPECT_EQ (rig.page.getEffectivePatternStepCount(), 1);

    // Taking the provider away must end in the same state as an empty list, and without a separate
    // resync.
    rig.page.setStaticPatternNotesProvider (nullptr);
    EXPECT_EQ (rig.page.getRowCount(), 1);
    EXPECT_EQ (rig.page.getFullPatternStepCount(), 1);
    EXPECT_EQ (rig.page.getPatternFollowLabelForVisibleRow (0), "1");
}

TEST (StepEffectsRows, AHeldCutOrFoldKnobIsNotRefreshed)
{
    RowsRig rig (12);
    SyntheticMouse mouse (rig.page.getCutKnob());
    mouse.press ({11.0f, 11.0f});
    // Stops the test here if the press did not take hold; the range check below would otherwise
    // say nothing about held knobs.
    ASSERT_TRUE (rig.page.getCutKnob().isHeld());
    rig.notes = chromatic (20);
    // The poll updates the rows to 20 but leaves the held knob's range at 12, so the range does
    // not shift under a drag in progress. The first poll after the release catches up.
    rig.page.pollProviders();
    EXPECT_EQ (rig.page.getCutKnob().slider.getMaximum(), 12.0);
    EXPECT_EQ (rig.page.getRowCount(), 20) << "the rows still follow";
    mouse.releaseHere();
    rig.page.pollProviders();
    EXPECT_EQ (rig.page.getCutKnob().slider.getMaximum(), 20.0);
}

TEST (StepEffectsRows, HiddenStepControlsWorkThroughTheirHandlers)
{
    RowsRig rig (4);
    EXPECT_FALSE (rig.page.getAddStepButton().isVisible());
    EXPECT_FALSE (rig.page.getDirectionFollowButton().isVisible());
    EXPECT_FALSE (rig.page.getPatternFollowCombo().isVisible());

    // Both ends of the range are tried first: adding at 64 and removing at 1 leave the count alone
    // and raise no change. Only the addStep from 1 to 2 counts.
    rig.bank().userDefinedStepCount = 64;
    rig.page.addStep();
    EXPECT_EQ (rig.bank().userDefinedStepCount, 64);
    rig.bank().userDefinedStepCount = 1;
    rig.page.removeStep();
    EXPECT_EQ (rig.bank().userDefinedStepCount, 1);
    EXPECT_EQ (rig.changes, 0);
    rig.page.addStep();
    EXPECT_EQ (rig.bank().userDefinedStepCount, 2);
    EXPECT_EQ (rig.changes, 1);

    // Sent as a notification so the button's handler runs as it would for a click; setting the
    // state silently would not reach the bank.
    rig.page.getDirectionFollowButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (rig.bank().userDefinedUsesDirection);
    EXPECT_EQ (rig.changes, 2);
}

TEST (StepEffectsRows, AResyncThatChangesNothingWritesAndRaisesNothing)
{
    RowsRig rig (6);
    rig.entry (2).velocity = 5; // not what the knob shows: a flush would overwrite it
    // Both ways of resyncing are tried with unchanged notes. The odd velocity in row 2 survives
    // only if neither of them writes the knobs back.
    rig.page.syncRowsFromInput();
    rig.page.pollProviders();
    EXPECT_EQ (rig.entry (2).velocity, 5);
    EXPECT_EQ (rig.changes, 0);

    StepFxPattern pattern;
    StepEffects page (pattern);
    // A page polls only while it has a provider to ask: setting one starts it and clearing it
    // stops it.
    EXPECT_FALSE (page.isPollingProviders());
    page.setStackBankSizeProvider ([] (int) { return 3; });
    EXPECT_TRUE (page.isPollingProviders());
    page.setStackBankSizeProvider (nullptr);
    EXPECT_FALSE (page.isPollingProviders());
}

TEST (StepEffectsRows, TheProvidersArePolledForAWhileAfterAChangeNotForEver)
{
    StepFxPattern pattern;
    StepEffects page (pattern);
    page.pollProvidersForAWhile();
    EXPECT_FALSE (page.isPollingProviders()) << "no provider, nothing to poll";

    int asked = 0;
    page.setStackBankSizeProvider (
        [&asked] (int)
        {
            ++asked;
            return 3;
        });
    ASSERT_TRUE (page.isPollingProviders());
    // Polling runs from the message loop, so messages have to be pumped for it to ask anything,
    // and for it to reach its end.
    ASSERT_TRUE (velmo::test::pumpMessagesUntil ([&page] { return !page.isPollingProviders(); })) << "the while ends";
    EXPECT_GT (asked, 0);

    // Cleared after polling has stopped, so one call during the pumping below would show up.
    asked = 0;
    velmo::test::pumpMessages (200);
    EXPECT_EQ (asked, 0) << "nothing is asked until something may have changed";
    // Starts a fresh spell on the provider already set; the count must rise again and the spell
    // must end again.
    page.pollProvidersForAWhile();
    EXPECT_TRUE (page.isPollingProviders());
    ASSERT_TRUE (velmo::test::pumpMessagesUntil ([&page] { return !page.isPollingProviders(); }));
    EXPECT_GT (asked, 0);
}

TEST (StepEffectsRows, RowsThatAppearShowTheirOwnEntries)
{
    RowsRig rig (12);
    // Leaves 20 to 31 in the knobs of the first model. Rows 4 to 7 hold 24 to 27, which must not
    // leak into the second model when those rows come back.
    for (int r = 0; r < 12; ++r)
        rig.turn (rig.knob (velocityColumn, r), 20 + r);

    StepFxPattern second;
    auto& entries = second.banks[0].patternEntries;
    entries.resize (8);
    // The second bank stores entries for 8 rows while its pattern has 4 notes, so rows 4 to 7 have
    // values waiting before they can be seen.
    for (int r = 4; r < 8; ++r)
    {
        entries.write()[(size_t) r].velocity = 70;
        entries.write()[(size_t) r].velocityMode = 1;
    }
    std::vector<int> secondNotes = chromatic (4);
    rig.page.setModel (second);
    rig.page.setStaticPatternNotesProvider ([&] { return secondNotes; });
    rig.page.reloadFromModel (false);
    ASSERT_EQ (rig.page.getRowCount(), 4);

    // The first pass grows the pattern from 4 to 8 notes by a direct resync, the second from 8 to
    // 10 by a poll, so both paths have to load the entries of rows that appear.
    for (bool byTimer : {false, true})
    {
        secondNotes = chromatic (byTimer ? 10 : 8);
        if (byTimer)
            rig.page.pollProviders();
        else
            rig.page.syncRowsFromInput();
        for (int r = 4; r < 8; ++r)
            EXPECT_EQ (rig.shown (velocityColumn, r), 70) << r;
        // Writes the knobs back to the bank. A row still showing its old value, say 24 in row 4,
        // would overwrite the stored 70 here.
        rig.page.commitCurrentStateToModel();
        for (int r = 4; r < 8; ++r)
            EXPECT_EQ (entries[(size_t) r].velocity, 70) << r;
        if (byTimer)
        {
            // Row 9 has no stored entry. It shows the default 100, not the 29 its knob held under
            // the first model, and the commit above has not made the list longer.
            EXPECT_EQ (rig.shown (velocityColumn, 9), 100)
                << "a row that appears for the first time shows a fresh entry";
            EXPECT_EQ (entries.size(), 8u) << "stored once a gesture writes it";
        }
    }
}

TEST (StepEffectsRows, RowChangesReachTheEngineOnce)
{
    for (bool byTimer : {false, true})
    {
        RowsRig rig (4);
        rig.notes = chromatic (7);
        // Going from 4 to 7 rows raises one change by either path. The same call again finds
        // nothing new and must stay silent.
        byTimer ? rig.page.pollProviders() : rig.page.syncRowsFromInput();
        EXPECT_EQ (rig.changes, 1) << byTimer;
        EXPECT_EQ (rig.page.getPlaybackConfig().rowCount, 7);
        byTimer ? rig.page.pollProviders() : rig.page.syncRowsFromInput();
        EXPECT_EQ (rig.changes, 1) << byTimer;
    }

    // A cut set against another pattern length is corrected on the next resync, and the engine hears of it.
    RowsRig cut (12,
                 [] (StepFxBankData& bank)
                 {
                     bank.patternCutStepCount = 4;
                     bank.patternCutSourceStepCount = 12;
                 });
    ASSERT_EQ (cut.page.getRowCount(), 8);
    // 4 steps cut from 10 keeps 6. Against the real 12 steps, keeping 6 means cutting 6, so the
    // bank is rewritten and 6 rows remain.
    cut.bank().patternCutSourceStepCount = 10; // as if read from a file written against 10 steps
    cut.page.syncRowsFromInput();
    EXPECT_EQ (cut.bank().patternCutStepCount, 6);
    EXPECT_EQ (cut.page.getRowCount(), 6);
    EXPECT_EQ (cut.changes, 1);
}

TEST (StepEffectsRows, ARatchetDelayTakesANoteValueFromItsMenu)
{
    RowsRig rig (4,
                 [] (StepFxBankData& bank)
                 {
                     // Row 1 starts as a delay, type 5, of 300 ms in free time. The other rows
                     // keep the default type, which has no delay menu.
                     bank.patternEntries.resize (4);
                     bank.patternEntries.write()[1].ratchetTiming = 5;
                     bank.patternEntries.write()[1].ratchetDelayMs = 300;
                     bank.patternEntries.write()[1].ratchetTimingMode = 1;
                 });
    auto& type = rig.knob (ratchetTypeColumn, 1);
    ASSERT_TRUE (type.secondaryEnabled);
    EXPECT_EQ (type.onPopupClick, nullptr) << "the right click reaches the delay gestures";

    rig.page.showRatchetDelaySyncMenu (0); // type 1
    // Rows run from 0 to 3 here, so 4 is one past the last and must be ignored.
    rig.page.showRatchetDelaySyncMenu (4); // beyond the rows
    EXPECT_EQ (rig.menusShown, 0);

    // A right press and release in one place counts as a click and opens the menu; the same button
    // with movement changes the time instead, as tried further down.
    SyntheticMouse (type).click ({13.0f, 13.0f}, velmo::test::rightButton());
    ASSERT_EQ (rig.menusShown, 1);
    EXPECT_EQ (rig.lastMenu, ratchetDelaySyncMenu (0));
    // Note values sit at 100 plus the stored number, so id 112 stores 12.
    rig.choose (112);
    EXPECT_EQ (rig.entry (1).ratchetDelaySyncValue, 12);
    EXPECT_EQ (rig.entry (1).ratchetDelayMs, 300) << "the note value keeps the milliseconds";
    EXPECT_EQ (type.valueLabel (5), syncGlyph (4) + "3");
    EXPECT_EQ (rig.changes, 1);

    rig.page.showRatchetDelaySyncMenu (1);
    // Id 0 is what a popup returns when it closes without a choice, so nothing is stored and no
    // change is raised.
    rig.choose (0);
    EXPECT_EQ (rig.entry (1).ratchetDelaySyncValue, 12) << "dismissed";
    EXPECT_EQ (rig.changes, 1);

    // Type 5 -> 2 -> 5 keeps both.
    rig.turn (type, 2);
    rig.turn (type, 5);
    EXPECT_EQ (rig.entry (1).ratchetDelaySyncValue, 12);
    EXPECT_EQ (rig.entry (1).ratchetDelayMs, 300);

    // A secondary drag of 10 px up: 50 ms more, back to free time.
    rig.changes = 0;
    SyntheticMouse mouse (type);
    mouse.press ({13.0f, 13.0f}, velmo::test::rightButton());
    // From y 13 to y 3 is 10 px up. At 5 ms a pixel that turns 300 ms into 350, and the note value
    // drops to 0, which means free time.
    mouse.drag ({13.0f, 3.0f});
    mouse.releaseHere();
    EXPECT_EQ (rig.entry (1).ratchetDelayMs, 350);
    EXPECT_EQ (rig.entry (1).ratchetDelaySyncValue, 0);
    EXPECT_EQ (type.valueLabel (5), "del");
    // At least one, because a single drag may report several changes on its way.
    EXPECT_GE (rig.changes, 1);
    EXPECT_EQ (rig.menusShown, 2) << "a drag opens no menu";

    rig.page.showRatchetDelaySyncMenu (1);
    // Id 1 lies below the note values and leaves the delay in free time.
    rig.choose (1);
    EXPECT_EQ (rig.entry (1).ratchetDelaySyncValue, 0);
}

TEST (StepEffectsRows, SwitchingToDelayResetsOnlyAFullDelayThatAlwaysRepeats)
{
    struct Case
    {
        int ms, percent, expected;
    };
    // Only 5000 ms together with 100 percent is reset to 0. The other two cases each miss one
    // condition, by 10 percent or by 5 ms, and keep their time.
    for (const auto& c : {Case{5000, 100, 0}, Case{5000, 90, 5000}, Case{4995, 100, 4995}})
    {
        RowsRig rig (2,
                     [&] (StepFxBankData& bank)
                     {
                         bank.patternEntries.resize (2);
                         bank.patternEntries.write()[0].ratchetTiming = 1;
                         bank.patternEntries.write()[0].ratchetTimingMode = 1;
                         bank.patternEntries.write()[0].ratchetCountMode = 1;
                         bank.patternEntries.write()[0].ratchetDelayMs = c.ms;
                         bank.patternEntries.write()[0].probRatchet = (float) c.percent / 100.0f;
                     });
        rig.turn (rig.knob (ratchetTypeColumn, 0), 5);
        EXPECT_EQ (rig.entry (0).ratchetDelayMs, c.expected) << c.ms << " at " << c.percent;
    }
}

TEST (StepEffectsRows, TheStackGateFollowsItsBanksSize)
{
    // Sizes for twelve banks, 3 notes each, except 5 for index 2 ("C") and 4 for index 3 ("D").
    // The provider reads this array by reference, so a later write is seen at the next poll.
    std::array<int, 12> sizes{};
    sizes.fill (3);
    sizes[2] = 5;
    sizes[3] = 4;
    RowsRig rig (6,
                 [] (StepFxBankData& bank)
                 {
                     bank.patternEntries.resize (6);
                     bank.patternEntries.write()[1].stackBankA = 3; // "D", stored 6
                     bank.patternEntries.write()[1].stackBanks[0] = 3;
                     bank.patternEntries.write()[1].stackBankMode = 1;
                     bank.patternEntries.write()[1].stackNoteGateOverride = 6;
                     // Bank A is used in two shown rows and, below, in an alt snapshot, the alt 3
                     // entries and the user entries. A change of its size has to reach all of
                     // these, not just the rows on screen.
                     for (int r : {3, 4})
                     {
                         bank.patternEntries.write()[(size_t) r].stackBankA = 0;
                         bank.patternEntries.write()[(size_t) r].stackBanks[0] = 0;
                         bank.patternEntries.write()[(size_t) r].stackBankMode = 1;
                     }
                     bank.patternEntries.write()[4].altSnapsInited = true;
                     bank.patternEntries.write()[4].altSnapshots[2].stackBankA = 0;
                     bank.patternAlt3Entries.resize (6);
                     bank.patternAlt3Entries.write()[3].stackBankA = 0;
                     bank.userEntries.resize (6);
                     bank.userEntries.write()[0].stackBanks[0] = 0;
                 });
    rig.page.setStackBankSizeProvider ([&] (int bank) { return sizes[(size_t) bank]; });
    rig.page.switchView (StepEffects::stacksView);
    EXPECT_EQ (rig.changes, 0) << "the first poll only records";

    // Row 0 has no bank, so its gate is greyed with an empty range and the lookup gives -1. A row
    // number past the last one gives -1 as well.
    auto& off = rig.knob (stackGateColumn, 0);
    EXPECT_FALSE (off.isEnabled());
    EXPECT_NEAR (off.getAlpha(), 0.34f, 0.005f);
    EXPECT_EQ (off.slider.getMaximum(), 0.0);
    EXPECT_EQ (rig.page.selectedStackBankForGateRow (0), -1);
    EXPECT_EQ (rig.page.selectedStackBankForGateRow (64), -1);

    EXPECT_EQ (rig.shown (stackGateColumn, 1), 4) << "a stored 6 on a bank of 4";
    rig.page.commitCurrentStateToModel();
    EXPECT_EQ (rig.entry (1).stackNoteGateOverride, 4);

    // The bank knob has "off" at 0, so value 3 selects index 2. Choosing a bank opens the gate to
    // its full size, here 5.
    rig.turn (rig.knob (stackBankColumn, 2), 3); // "C", 5 notes
    EXPECT_EQ (rig.knob (stackGateColumn, 2).slider.getMaximum(), 5.0);
    EXPECT_EQ (rig.shown (stackGateColumn, 2), 5);
    EXPECT_EQ (rig.page.selectedStackBankForGateRow (2), 2);

    // Bank "A" grows from 3 to 5 notes.
    rig.changes = 0;
    sizes[0] = 5;
    // The poll compares each size with the one recorded before. One bank changing in five places
    // still raises one change, and the second poll finds nothing left to do.
    rig.page.pollProviders();
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.entry (3).stackNoteGateOverride, 5);
    EXPECT_EQ (rig.entry (4).stackNoteGateOverride, 5);
    EXPECT_EQ (rig.entry (4).altSnapshots[2].stackNoteGateOverride, 5);
    EXPECT_EQ (rig.bank().patternAlt3Entries[3].stackNoteGateOverride, 5);
    EXPECT_EQ (rig.bank().userEntries[0].stackNoteGateOverride, 5);
    EXPECT_EQ (rig.entry (1).stackNoteGateOverride, 4) << "another bank";
    EXPECT_EQ (rig.shown (stackGateColumn, 3), 5);
    rig.page.pollProviders();
    EXPECT_EQ (rig.changes, 1);

    // A change while bank B is cued is caught when bank A is polled next.
    rig.page.pollProviders();
    rig.pattern.cueBank = 1;
    rig.page.pollProviders(); // bank B's first poll records only
    // Bank A shrinks while B is cued. Polling B leaves A's entries at 5, and the sizes recorded
    // for A are kept, so cueing A again still reveals the change from 5 to 2.
    sizes[0] = 2;
    rig.page.pollProviders();
    EXPECT_EQ (rig.entry (3).stackNoteGateOverride, 5);
    rig.pattern.cueBank = 0;
    // Taken just before the poll under test, so whatever was raised while B was cued does not
    // matter.
    const int before = rig.changes;
    rig.page.pollProviders();
    EXPECT_EQ (rig.entry (3).stackNoteGateOverride, 2);
    EXPECT_EQ (rig.changes, before + 1);
}

TEST (StepEffectsRows, ALockedDurationGreysTheColumnAndWritesNoLength)
{
    RowsRig rig (3,
                 [] (StepFxBankData& bank)
                 {
                     bank.patternEntries.resize (6);
                     bank.patternEntries.write()[5].noteDurationOverride = 2.0f; // beyond the rows shown
                 });
    // Both knobs are set before the lock so there are lengths to restore. Position 6 is 1.5 beats
    // and position 13 is 0.125, as the checks after unlocking show.
    rig.turn (rig.knob (durationColumn, 0), 6); // 1.5 beats
    rig.turn (rig.knob (durationColumn, 1), 13);
    rig.changes = 0;

    rig.page.setDurationLocked (true);
    EXPECT_EQ (rig.changes, 1);
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_FALSE (rig.knob (durationColumn, r).isEnabled());
        EXPECT_NEAR (rig.knob (durationColumn, r).getAlpha(), 0.35f, 0.005f);
        // The lock writes a length of 0 into the shown rows, while the mode and the knob stay as
        // they were. Row 5 is not shown and keeps its 2 beats throughout.
        EXPECT_EQ (rig.entry (r).noteDurationOverride, 0.0f);
        EXPECT_EQ (rig.knob (restColumn, r).valueLabel (0), restLabel (0, 6, true));
    }
    EXPECT_EQ (rig.entry (0).durationMode, 1);
    EXPECT_EQ (rig.shown (durationColumn, 0), 6) << "the knobs keep their values";
    EXPECT_EQ (rig.entry (5).noteDurationOverride, 2.0f);
    // A greyed column says why and how to free it, in its hover text and in the manual section it leads to.
    TooltipManager::ManualEntry help;
    const auto lockedTip = rig.knob (durationColumn, 2).getTooltip();
    EXPECT_TRUE (lockedTip.contains ("one read") && lockedTip.contains ("Remove every Clock Read")) << lockedTip;
    ASSERT_TRUE (TooltipManager::getManualEntryForTooltip (lockedTip, help));
    EXPECT_EQ (help.title, "Duration Lock");
    EXPECT_TRUE (help.text.contains ("remove every Clock Read")) << help.text;

    // Unlocking writes the lengths again from the knobs, which is why they had to keep their
    // positions during the lock.
    rig.page.setDurationLocked (false);
    EXPECT_EQ (rig.changes, 2);
    EXPECT_EQ (rig.knob (durationColumn, 2).getTooltip(), "Duration");
    EXPECT_TRUE (rig.knob (durationColumn, 0).isEnabled());
    EXPECT_FLOAT_EQ (rig.knob (durationColumn, 0).getAlpha(), 1.0f);
    EXPECT_EQ (rig.entry (0).noteDurationOverride, 1.5f);
    EXPECT_EQ (rig.entry (1).noteDurationOverride, 0.125f);
    EXPECT_EQ (rig.entry (5).noteDurationOverride, 2.0f);
}
