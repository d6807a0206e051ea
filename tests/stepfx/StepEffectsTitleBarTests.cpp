/*
 * Drives the title row of a StepEffects page through a small rig and checks where its controls
 * sit, what they show and what a choice does. The page works on the rig's pattern by reference and
 * asks a provider for the values the window owns. A choice therefore ends up either in the
 * pattern, counted by changes, or in a callback, recorded in a list. A value written straight into
 * the pattern or the state needs a reload or refresh before the controls show it.
 */
#include "persistence/VelmoPaths.h"
#include "stepfx/StepEffects.h"
#include "support/TemporaryHome.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;
using State = StepEffects::PermanentSequenceControlState;

// The title row on the page: what it shows from the pattern and the window's provider, and what each choice writes
// into the pattern or reports to the window.

namespace
{
// Holds one page, its pattern and the state the window would own. The callbacks capture this, so a
// rig has to stay where it was built.
struct TitleRig
{
    // The positions expected below follow from this width. The title controls end 10 pixels before
    // the right edge, so at 400 with 174 pixels of controls they begin at 400 - 10 - 174 = 216.
    explicit TitleRig (int width = 400)
    {
        page.setBounds (0, 0, width, 355);
        page.onChange = [this] { ++changes; };
        page.onPlayModeChanged = [this] (int i) { playModes.push_back (i); };
    }

    // The provider returns the state as it is at the moment of the call, so a test can change
    // state and refresh. Installing it also updates the controls without a reload. Tests that
    // leave it out see the page with no provider.
    void installProvider()
    {
        page.setPermanentSequenceControlStateProvider ([this] { return state; });
    }
    // A user's choice: the combo reports it even when the item was already selected.
    void choose (juce::ComboBox& combo, int id)
    {
        // JUCE sends no change message when the id and text are already the selected ones, so the
        // selection is first cleared silently. The synchronous notification then runs the page's
        // handler before this returns, and the caller can check at once.
        combo.setSelectedId (0, juce::dontSendNotification);
        combo.setSelectedId (id, juce::sendNotificationSync);
    }
    void reload() { page.reloadFromModel (false); }
    std::vector<int> itemIds (juce::ComboBox& combo)
    {
        std::vector<int> ids;
        for (int i = 0; i < combo.getNumItems(); ++i)
            ids.push_back (combo.getItemId (i));
        return ids;
    }
    juce::String itemText (juce::ComboBox& combo, int id)
    {
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemId (i) == id)
                return combo.getItemText (i);
        return "<absent>";
    }
    // Sends the pattern's input to another pattern, through the cue bank's own input when asked.
    void listenToPattern (int source, bool throughCueBank)
    {
        auto& cue = pattern.banks[(size_t) pattern.cueBank];
        if (throughCueBank)
        {
            cue.separateMidiInput = true;
            // Channel 1000 marks a pattern as the input, and internalMidiSourceBlock then says
            // which one, counted from 0.
            cue.midiInOverrideChannel = 1000;
            cue.internalMidiSourceBlock = source;
        }
        else
        {
            pattern.midiInChannel = 1000;
            pattern.internalMidiSourceBlock = source;
        }
        // Values are loaded first, then visibility and layout follow from them. The page keeps its
        // size here, so JUCE itself has no cause to call resized().
        reload();
        page.updateWidgetVisibility();
        page.resized();
    }

    // The page is constructed from pattern and keeps using it, so pattern is declared before it
    // and destroyed after it.
    StepFxPattern pattern;
    StepEffects page{pattern};
    // Play mode index 3 is Trig Cycle and sync mode 2 is Bar. The shifts of -3 octaves and 9
    // semitones lie beyond the knob's ranges, so the tests can see them clamped to -2 and 7.
    State state{3, false, 2, -3, 9, true, true};
    int changes = 0;
    std::vector<int> playModes;
};
} // namespace

TEST (StepEffectsTitleBar, TheRowFollowsTheInputAndVoidMode)
{
    TitleRig rig;
    auto& page = rig.page;
    EXPECT_EQ (page.getPermanentTitleControlsWidth(), 174);
    EXPECT_EQ (page.getPlayModeCombo().getBounds(), Rect (216, 7, 82, 16));
    EXPECT_EQ (page.getMidiOutCombo().getBounds(), Rect (322, 25, 68, 16));
    EXPECT_EQ (page.getVelocityThroughButton().getBounds(), Rect (228, 25, 26, 16));
    EXPECT_EQ (page.getPatternBrowser().getBounds(), Rect (10, 9, 116, 30)) << "\"No Pattern Selected\" takes it all";
    EXPECT_TRUE (page.getKeyRangeLabel().getBounds().isEmpty());
    EXPECT_EQ (page.getSavePatternButton().getBounds(), Rect (160, 9, 26, 30));
    EXPECT_EQ (page.getRightPanelButton().getBounds(), Rect (190, 9, 26, 30));
    EXPECT_EQ (page.getPatternTitleBarBounds(), Rect (10, 9, 206, 30));
    EXPECT_FALSE (page.getClockMultiplierCombo().isVisible());
    EXPECT_TRUE (page.getMonoPolyCombo().isVisible());

    // A pattern input adds the clock multiplier, 38 pixels wide with a gap of 2, so the controls
    // grow from 174 to 214.
    rig.listenToPattern (2, true);
    EXPECT_EQ (page.getPermanentTitleControlsWidth(), 214);
    EXPECT_TRUE (page.getClockMultiplierCombo().isVisible());
    EXPECT_EQ (page.getClockMultiplierCombo().getBounds(), Rect (282, 7, 38, 16));
    EXPECT_EQ (page.getStepResetButton().getBounds(), Rect (260, 7, 20, 16));

    page.setVoidPatternMode (true);
    EXPECT_EQ (page.getPermanentTitleControlsWidth(), 96);
    EXPECT_EQ (page.getVoidOctaveShiftKnob().getBounds(), Rect (296, 4, 22, 22));
    EXPECT_EQ (page.getVoidPatternLabel().getBounds(), Rect (18, 9, 134, 30));
    std::vector<juce::Component*> shown;
    for (auto* child : page.getChildren())
        if (child->isVisible())
            shown.push_back (child);
    const std::vector<juce::Component*> expected{&page.getVoidPatternLabel(), &page.getMidiInCombo(),
                                                 &page.getMidiOutCombo(), &page.getVelocityThroughButton(),
                                                 &page.getVoidOctaveShiftKnob()};
    // Equal sizes together with the search below prove the same set of controls, in whatever order
    // the page holds them.
    EXPECT_EQ (shown.size(), expected.size());
    for (auto* c : expected)
        EXPECT_NE (std::find (shown.begin(), shown.end(), c), shown.end());

    page.setVoidPatternMode (false);
    EXPECT_TRUE (page.getPatternBrowser().isVisible());
    EXPECT_TRUE (page.getClockMultiplierCombo().isVisible());
    EXPECT_TRUE (page.getMonoPolyCombo().isVisible());
    EXPECT_TRUE (page.getBankButton (0).isVisible());
    EXPECT_FALSE (page.getVoidPatternLabel().isVisible());
    EXPECT_FALSE (page.getVoidOctaveShiftKnob().isVisible());

    // The rig's pattern still has its pattern input, so 174 instead of 214 shows that a cleared
    // page no longer reads it.
    page.clearModel();
    EXPECT_EQ (page.getPermanentTitleControlsWidth(), 174);
}

TEST (StepEffectsTitleBar, ControlsShowWhatTheProviderReports)
{
    TitleRig rig;
    auto& page = rig.page;
    page.getPatternSyncCombo().setSelectedId (2, juce::dontSendNotification);
    page.resized();
    // Without a provider the mirrored controls wait, keeping what they showed.
    for (juce::Component* c :
         {(juce::Component*) &page.getPlayModeCombo(), (juce::Component*) &page.getStepResetButton(),
          (juce::Component*) &page.getVelocityThroughButton(), (juce::Component*) &page.getPatternSyncCombo()})
        EXPECT_FALSE (c->isEnabled());
    EXPECT_FALSE (page.getVoidOctaveShiftKnob().isInteractive());
    EXPECT_EQ (page.getPatternSyncCombo().getSelectedId(), 2);

    rig.listenToPattern (4, false);
    rig.installProvider();
    EXPECT_TRUE (page.getPlayModeCombo().isEnabled());
    EXPECT_TRUE (page.getVoidOctaveShiftKnob().isInteractive());
    // Item ids are one above the indexes the provider uses: play mode 3 is id 4, and sync mode 2
    // is id 3.
    EXPECT_EQ (page.getPlayModeCombo().getSelectedId(), 4);
    EXPECT_EQ (page.getPlayModeCombo().getText(), "Trig Cycle");
    auto& knob = page.getVoidOctaveShiftKnob();
    EXPECT_EQ (knob.slider.getMinimum(), -7.0);
    EXPECT_EQ (knob.slider.getMaximum(), 7.0);
    EXPECT_EQ (knob.slider.getValue(), 7.0);
    EXPECT_TRUE (knob.toggled);
    auto& vel = page.getVelocityThroughButton();
    EXPECT_FALSE (vel.getToggleState());
    // Off is a darker face, not a faded control.
    EXPECT_EQ (vel.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2a2a2a));
    EXPECT_NEAR (vel.getAlpha(), 1.0f, 0.01f);
    EXPECT_EQ (page.getPatternSyncCombo().getText(), "Sync: Bar");

    // A plain channel takes id 4 off the play mode menu. The provider still reports index 3, and
    // the page shows Trig Free for it instead of an empty combo.
    rig.pattern.midiInChannel = 3;
    rig.pattern.internalMidiSourceBlock = -1;
    rig.reload();
    page.resized();
    EXPECT_EQ (rig.itemIds (page.getPlayModeCombo()), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ (page.getPlayModeCombo().getText(), "Trig Free");

    // The knob is now in octave mode with its lower end at -2. The sync mode is held to 0 to 2, so
    // -1 gives id 1 here and 7 gives id 3 below.
    rig.state = {0, true, -1, -3, 9, false, true};
    page.refreshPermanentSequenceControlsFromModel();
    EXPECT_EQ (knob.slider.getMinimum(), -2.0);
    EXPECT_EQ (knob.slider.getValue(), -2.0);
    EXPECT_EQ (page.getPatternSyncCombo().getSelectedId(), 1);
    EXPECT_EQ (vel.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2a5686));
    EXPECT_NEAR (vel.getAlpha(), 1.0f, 0.01f);
    rig.state.patternSyncMode = 7;
    page.refreshPermanentSequenceControlsFromModel();
    EXPECT_EQ (page.getPatternSyncCombo().getSelectedId(), 3);
}

TEST (StepEffectsTitleBar, MirroredChoicesAreReportedNotKept)
{
    TitleRig rig;
    auto& page = rig.page;
    int resets = 0;
    std::vector<bool> velocity;
    std::vector<int> syncs, octaves, semitones;
    std::vector<bool> modes;
    page.onStepResetClicked = [&] { ++resets; };
    page.onVelocityThroughChanged = [&] (bool on) { velocity.push_back (on); };
    page.onPatternSyncChanged = [&] (int m) { syncs.push_back (m); };
    page.onVoidOctaveShiftChanged = [&] (int v) { octaves.push_back (v); };
    page.onVoidSemitoneShiftChanged = [&] (int v) { semitones.push_back (v); };
    // This callback also writes the state, as the window would, because the page reads the mode
    // back from the provider after the click. The callbacks above just record and leave the state
    // as it was.
    page.onVoidShiftModeChanged = [&] (bool on)
    {
        modes.push_back (on);
        rig.state.semitoneShiftMode = on;
    };
    rig.listenToPattern (1, false);
    rig.installProvider();

    rig.choose (page.getPlayModeCombo(), 4);
    EXPECT_EQ (rig.playModes, std::vector<int>{3});
    // The page shows what the provider says, not what was picked.
    rig.state.playModeIndex = 0;
    // Id 2 is picked while the provider reports index 0, so the combo returns to id 1.
    rig.choose (page.getPlayModeCombo(), 2);
    EXPECT_EQ (page.getPlayModeCombo().getSelectedId(), 1);
    // triggerClick() posts its click to the message queue, so messages have to be pumped before
    // the result can be checked.
    page.getStepResetButton().triggerClick();
    velmo::test::pumpMessages (20);
    EXPECT_EQ (resets, 1);
    page.getVelocityThroughButton().triggerClick();
    velmo::test::pumpMessages (20);
    EXPECT_EQ (velocity, std::vector<bool>{true});
    rig.choose (page.getPatternSyncCombo(), 2);
    EXPECT_EQ (syncs, std::vector<int>{1});
    EXPECT_EQ (rig.changes, 0) << "none of these edits the pattern";

    page.setVoidPatternMode (true);
    auto& knob = page.getVoidOctaveShiftKnob();
    // Both shifts share the knob, and the mode in the state decides which callback gets the value.
    // It starts in semitone mode, so 3 goes to semitones; after the switch below, 2 goes to
    // octaves.
    knob.slider.setValue (3, juce::sendNotificationSync);
    EXPECT_EQ (semitones, std::vector<int>{3});
    rig.state.semitoneShiftMode = false;
    page.refreshPermanentSequenceControlsFromModel();
    knob.slider.setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (octaves, std::vector<int>{2});
    rig.state.semitoneShift = 5;
    // A click in the middle of the 22-pixel knob asks for the other mode. No refresh follows here,
    // so the semitone range and the value 5 show that the page read the provider again by itself.
    velmo::test::SyntheticMouse (knob).click ({11.0f, 11.0f});
    EXPECT_EQ (modes, std::vector<bool>{true});
    EXPECT_EQ (knob.slider.getMaximum(), 7.0);
    EXPECT_EQ (knob.slider.getValue(), 5.0);
}

TEST (StepEffectsTitleBar, TheClockMultiplierGoesToTheBankThatOwnsTheInput)
{
    for (bool throughCueBank : {false, true})
    {
        TitleRig rig;
        rig.pattern.cueBank = 1;
        rig.listenToPattern (2, throughCueBank);
        auto& target =
            throughCueBank ? rig.pattern.banks[1].internalMidiClockMultiplier : rig.pattern.internalMidiClockMultiplier;
        // The item ids are the multipliers themselves, and four choices make four changes.
        for (int id : {2, 4, 8, 1})
        {
            rig.choose (rig.page.getClockMultiplierCombo(), id);
            EXPECT_EQ (target, id) << throughCueBank;
        }
        EXPECT_EQ (rig.changes, 4);
        if (throughCueBank)
        {
            EXPECT_EQ (rig.pattern.internalMidiClockMultiplier, 1);
        }
    }
}

TEST (StepEffectsTitleBar, MidiInWritesThePatternTheCueBankOrTheVoidPattern)
{
    TitleRig rig;
    auto& page = rig.page;
    auto& p = rig.pattern;
    // The second source has no name, so its item is labelled with its number: index 3 becomes
    // Pattern 4. Pattern inputs have the item id 10000 plus the index.
    page.sourcePatternsProvider = [] { return stepfx::SourcePatternList{{0, "Bass"}, {3, ""}}; };
    rig.reload();
    EXPECT_EQ (rig.itemText (page.getMidiInCombo(), 10003), "In: Pattern 4");

    rig.choose (page.getMidiInCombo(), 105);
    EXPECT_EQ (p.midiInChannel, 5);
    for (const auto& bank : p.banks)
        EXPECT_EQ (bank.midiInChannel, 5);
    // A pattern input is stored in two fields, channel 1000 and the source index. The banks do not
    // take the 1000 but get -1.
    rig.choose (page.getMidiInCombo(), 10003);
    EXPECT_EQ (p.midiInChannel, 1000);
    EXPECT_EQ (p.internalMidiSourceBlock, 3);
    for (const auto& bank : p.banks)
        EXPECT_EQ (bank.midiInChannel, -1);
    EXPECT_TRUE (page.getClockMultiplierCombo().isVisible());
    EXPECT_EQ (rig.changes, 2);

    // Leaving the pattern input while Trig Cycle plays falls back to Trig Free.
    rig.installProvider();
    // Item 2 stores channel 0 and clears the source to -1. The provider reports play mode index 3,
    // which goes with a pattern input, so the page asks for index 4, Trig Free.
    rig.choose (page.getMidiInCombo(), 2);
    EXPECT_EQ (rig.playModes, std::vector<int>{4});
    EXPECT_EQ (p.midiInChannel, 0);
    EXPECT_EQ (p.internalMidiSourceBlock, -1);
    EXPECT_FALSE (page.getClockMultiplierCombo().isVisible());

    // With the cue bank's own input only that bank changes.
    p.cueBank = 2;
    // separateMidiInput moves the combo's target to the cue bank's midiInOverrideChannel, where
    // item 200 is stored as 17. The values checked after it are those the earlier choices left.
    p.banks[2].separateMidiInput = true;
    rig.reload();
    rig.choose (page.getMidiInCombo(), 200);
    EXPECT_EQ (p.banks[2].midiInOverrideChannel, 17);
    EXPECT_EQ (p.midiInChannel, 0);
    EXPECT_EQ (p.banks[0].midiInChannel, 0);
    EXPECT_EQ (p.banks[1].midiInOverrideChannel, 0);

    // A void pattern always edits the pattern's own input.
    page.setVoidPatternMode (true);
    rig.choose (page.getMidiInCombo(), 116);
    EXPECT_EQ (p.midiInChannel, 16);
    EXPECT_EQ (p.banks[2].midiInOverrideChannel, 17);
}

TEST (StepEffectsTitleBar, RefusedAndMissingInputsChangeNothing)
{
    TitleRig rig;
    auto& page = rig.page;
    auto& p = rig.pattern;
    p.midiInChannel = 4;
    std::vector<int> asked;
    // The page asks with the pool's number, so item 302 asks for pool 2. A refusal leaves the
    // pattern as it was and puts the combo back on the stored channel, 100 + 4 = 104.
    page.canReceiveMidiPool = [&] (int pool)
    {
        asked.push_back (pool);
        return pool != 2;
    };
    rig.reload();
    const auto before = p;
    rig.choose (page.getMidiInCombo(), 302);
    EXPECT_EQ (asked, std::vector<int>{2});
    EXPECT_EQ (page.getMidiInCombo().getSelectedId(), 104);
    EXPECT_EQ (p.midiInChannel, 4);
    EXPECT_EQ (p.banks, before.banks);
    EXPECT_EQ (rig.changes, 0);
    rig.choose (page.getMidiInCombo(), 301);
    EXPECT_EQ (p.midiInChannel, 1101);
    EXPECT_EQ (rig.changes, 1);

    // A pattern input stored without its source shows as missing, and picking it again changes nothing.
    p.midiInChannel = 1000;
    p.internalMidiSourceBlock = -1;
    // Channel 1000 with source -1 names no pattern, so the page shows a special item that has no
    // source to write back.
    rig.reload();
    EXPECT_EQ (page.getMidiInCombo().getSelectedId(), stepfx::kMissingSourceItemId);
    EXPECT_EQ (page.getMidiInCombo().getText(), "In: Missing Pattern");
    page.getMidiInCombo().setSelectedId (1, juce::dontSendNotification);
    rig.choose (page.getMidiInCombo(), stepfx::kMissingSourceItemId);
    EXPECT_EQ (p.midiInChannel, 1000);
    EXPECT_EQ (rig.changes, 1);

    // A source no longer listed stays selected under its own id.
    p.internalMidiSourceBlock = 9;
    rig.reload();
    EXPECT_EQ (page.getMidiInCombo().getSelectedId(), 10009);
    EXPECT_EQ (page.getMidiInCombo().getText(), "In: Missing Pattern");
}

TEST (StepEffectsTitleBar, AMadrigalMemberChoosesMadrigalRoutes)
{
    TitleRig rig;
    auto& page = rig.page;
    StepEffects::MadrigalRoutingContext context{true, true, false, {{2, "Lead"}}};
    page.madrigalRoutingContextProvider = [&] (const StepFxPattern&) { return context; };
    rig.reload();
    // Id 5000 is the madrigal input alone, 10000 plus the index a pattern alone, and 20000 plus
    // the index both together.
    EXPECT_EQ (rig.itemIds (page.getMidiInCombo()), (std::vector<int>{5000, 10002, 20002}));
    EXPECT_EQ (page.getMidiInCombo().getSelectedId(), 5000);
    EXPECT_EQ (rig.itemIds (page.getMidiOutCombo()), (std::vector<int>{18, 1000}));
    EXPECT_EQ (page.getMidiOutCombo().getText(), "Out: None");

    // Without the callback the choice is undone.
    rig.choose (page.getMidiInCombo(), 10002);
    // The page does not write the pattern itself here, so the combo falls back to the route
    // already in force.
    EXPECT_EQ (page.getMidiInCombo().getSelectedId(), 5000);
    EXPECT_EQ (rig.pattern.midiInChannel, 0);

    std::vector<std::pair<bool, int>> ins;
    std::vector<bool> outs;
    page.onMadrigalMidiInChanged = [&] (bool receives, int source) { ins.emplace_back (receives, source); };
    page.onMadrigalMidiOutChanged = [&] (bool uses) { outs.push_back (uses); };
    for (int id : {5000, 10002, 20002})
        rig.choose (page.getMidiInCombo(), id);
    EXPECT_EQ (ins, (std::vector<std::pair<bool, int>>{{true, -1}, {false, 2}, {true, 2}}));
    EXPECT_EQ (page.getMidiInCombo().getSelectedId(), 5000) << "a route the window did not take is not shown";
    rig.choose (page.getMidiOutCombo(), 1000);
    EXPECT_EQ (outs, std::vector<bool>{true});
    EXPECT_EQ (rig.changes, 0) << "the window applies madrigal routes";

    // The same context with a pattern input stored by hand selects the combined route, 20000 + 2.
    rig.pattern.midiInChannel = 1000;
    rig.pattern.internalMidiSourceBlock = 2;
    rig.reload();
    EXPECT_EQ (page.getMidiInCombo().getSelectedId(), 20002);
}

TEST (StepEffectsTitleBar, MidiOutWritesThePatternOrTheCueBankAndEveryEntry)
{
    TitleRig rig;
    auto& page = rig.page;
    auto& p = rig.pattern;
    p.midiOutChannel = 17;
    page.setStaticPatternNotesProvider ([] { return std::vector<int> (3, 60); });
    rig.reload();
    EXPECT_EQ (page.getMidiOutCombo().getText(), "Out: Matrix");
    EXPECT_EQ (p.midiOutChannel, 17) << "showing the pattern leaves it on the Global Matrix route";
    EXPECT_EQ (page.getMidiOutCombo().getNumItems(), 18);

    rig.choose (page.getMidiOutCombo(), 4);
    EXPECT_EQ (p.midiOutChannel, 4);
    // Every row the bank holds carries the new code; a row it does not hold yet takes it when first written.
    const auto& entries = p.banks[0].patternEntries;
    // entries refers to the list in the bank, not to a copy, so the same loop can be repeated
    // after the next choice.
    for (const auto& entry : entries)
        EXPECT_EQ (entry.midiOutChannel, 4);
    EXPECT_EQ (rig.changes, 1);

    // The bank's own output redirects the choice from the pattern to the bank. The pattern
    // therefore keeps 4, while the rows still receive the new code, 9.
    p.banks[0].separateMidiOutput = true;
    rig.reload();
    rig.choose (page.getMidiOutCombo(), 9);
    EXPECT_EQ (p.banks[0].midiOutChannel, 9);
    EXPECT_EQ (p.midiOutChannel, 4);
    for (const auto& entry : entries)
        EXPECT_EQ (entry.midiOutChannel, 9);
    // The bank's own Out takes the Global Matrix route too, and keeps it through a reload.
    rig.choose (page.getMidiOutCombo(), 17);
    EXPECT_EQ (p.banks[0].midiOutChannel, 17);
    rig.reload();
    EXPECT_EQ (page.getMidiOutCombo().getText(), "Out: Matrix");
    EXPECT_EQ (p.banks[0].midiOutChannel, 17);
}

TEST (StepEffectsTitleBar, PolyphonicClearsTheRowsThatSwitchBanks)
{
    TitleRig rig;
    auto& p = rig.pattern;
    // One destination per matrix row, so the array must be as long as patternMatrix. Destination 3
    // switches banks; it stands in rows 0, 2 and 6, between rows that must survive.
    const int destinations[] = {3, 1, 3, 5, 4, 7, 3, 5};
    for (size_t r = 0; r < p.patternMatrix.size(); ++r)
    {
        p.patternMatrix[r].destinationId = destinations[r];
        p.patternMatrix[r].sourceId = 4;
        p.patternMatrix[r].amount = 50;
    }
    const auto before = p.patternMatrix;
    rig.reload();
    EXPECT_TRUE (rig.page.getMonoPolyCombo().isEnabled());
    bool clicksHere = false, clicksOnChildren = false;
    rig.page.getMonoPolyCombo().getInterceptsMouseClicks (clicksHere, clicksOnChildren);
    EXPECT_TRUE (clicksHere) << "the bank bar's Mono / Poly takes the mouse";

    // The item ids are one above midiInputHandling, so 2 stores 1. Clearing the rows belongs to
    // the same choice and is reported as one change.
    rig.choose (rig.page.getMonoPolyCombo(), 2);
    EXPECT_EQ (p.midiInputHandling, 1);
    EXPECT_EQ (rig.changes, 1);
    for (size_t r = 0; r < p.patternMatrix.size(); ++r)
    {
        const auto& row = p.patternMatrix[r];
        if (destinations[r] == 3)
        {
            // A cleared row equals a newly made ModMatrixRow, so the expectation follows the
            // defaults.
            EXPECT_EQ (row.sourceId, ModMatrixRow{}.sourceId) << r;
            EXPECT_EQ (row.destinationId, ModMatrixRow{}.destinationId) << r;
            EXPECT_EQ (row.amount, 0) << r;
        }
        else
        {
            EXPECT_EQ (row.destinationId, destinations[r]) << r;
            EXPECT_EQ (row.amount, 50) << r;
        }
    }

    p.patternMatrix = before;
    rig.choose (rig.page.getMonoPolyCombo(), 1);
    EXPECT_EQ (p.midiInputHandling, 0);
    EXPECT_EQ (rig.changes, 2);
    for (size_t r = 0; r < p.patternMatrix.size(); ++r)
        EXPECT_EQ (p.patternMatrix[r].destinationId, destinations[r]) << r;
}

TEST (StepEffectsTitleBar, ThePatternClusterBrowsesLoadsAndSaves)
{
    // Declared before the rig, so the home exists before the page is built and outlives it.
    velmo::test::TemporaryHome home;
    TitleRig rig (561);
    auto& page = rig.page;
    auto& browser = page.getPatternBrowser();

    page.setSelectedPatternInfo ("", "C2 - C4");
    EXPECT_EQ (browser.getButton().getButtonText(), "No Pattern Selected");
    EXPECT_EQ (page.getKeyRangeLabel().getText(), "C2 - C4");
    page.setSelectedPatternInfo ("Never Saved", {});
    EXPECT_EQ (browser.getPendingName(), "Never Saved");
    EXPECT_EQ (browser.getButton().getButtonText(), "Never Saved");

    const auto folder = VelmoPaths::getPatternsDirectory();
    ASSERT_TRUE (folder.getChildFile ("Drums").createDirectory());
    const auto groove = folder.getChildFile ("Groove.vlm");
    const auto fill = folder.getChildFile ("Drums/Fill.vlm");
    // Of these four files two belong in the list: .vlm files count, also in a subfolder, while
    // .txt and .vlmp are left out.
    for (const auto& f : {groove, fill, folder.getChildFile ("Notes.txt"), folder.getChildFile ("Set.vlmp")})
        ASSERT_TRUE (f.replaceWithText ("<x/>"));
    page.refreshPatternList();
    auto files = browser.getFiles();
    std::sort (files.begin(), files.end());
    std::vector<juce::File> expected{fill, groove};
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (files, expected);

    page.selectPatternByName ("Groove");
    EXPECT_EQ (browser.getCurrentFile(), groove);

    std::vector<juce::File> chosen;
    page.onPatternFileChosen = [&] (const juce::File& f)
    {
        chosen.push_back (f);
        return true;
    };
    browser.selectFile (fill, juce::sendNotification); // what a choice in its menu does
    EXPECT_EQ (chosen, std::vector<juce::File>{fill});

    int saves = 0;
    page.onSavePatternRequested = [&] { ++saves; };
    // Calling onClick directly runs the handler at once, with no messages to pump as after
    // triggerClick().
    page.getSavePatternButton().onClick();
    EXPECT_EQ (saves, 1);

    // No load callback is set yet, so the button opens a placeholder alert instead.
    page.getLoadPatternButton().onClick();
    juce::AlertWindow* alert = nullptr;
    // The alert is looked for among the desktop's top-level windows while messages are pumped, so
    // it is found even if it opens with a delay.
    velmo::test::pumpMessagesUntil (
        [&]
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* a = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                    alert = a;
            return alert != nullptr;
        },
        2000);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Load Pattern");
    bool messageShown = false;
    for (auto* child : alert->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            messageShown = messageShown || label->getText().contains ("Pattern loading window placeholder.");
    EXPECT_TRUE (messageShown);
    // The alert is closed before going on, and the messages that follow its closing are handled.
    alert->exitModalState (0);
    velmo::test::pumpMessages (40);

    int loads = 0;
    page.onLoadPatternRequested = [&] { ++loads; };
    page.getLoadPatternButton().onClick();
    EXPECT_EQ (loads, 1);
}
