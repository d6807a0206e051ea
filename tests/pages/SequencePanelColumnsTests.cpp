/*
 * Drives the sequence panel through its own widgets and compares what comes out in the settings,
 * the callback log and the widgets' text, range and colour. A rig joins a panel to a settings
 * object, a runtime state and the log; loading a settings object refreshes the panel. Taking the
 * log also empties it, so tests take and discard after a load or some set-up edits, and the next
 * comparison sees just the edit under test. Edits made straight to the settings bypass the panel,
 * which then needs a load or repaint where its display matters. The last tests cover routing,
 * geometry, queries and rendered pixels.
 */
#include "SequencePanelRig.h"
#include "controls/LitColours.h"
#include "pages/SequenceControls.h"
#include "pages/SequencePanelClockReads.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Direction, Stack and Clock columns: every edit lands in the selected bank at once and raises its callbacks in
// order; bank buttons select on a click and make global on a double-click; the clock reads are circles.

namespace
{
juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}

// A plain left click delivered to the widget's own handlers.
void click (juce::Component& c)
{
    // Needs no window, so tests with a plain PanelRig can use it. It sends one click and leaves
    // the framework's click counting out, which is why the double-click tests go through
    // peerClicks instead.
    SyntheticMouse (c).click (centreOf (c));
}

// Presses through the display's peer, as a person's clicks arrive: the framework counts the clicks and sends the
// double-click itself. Each sequence starts after the double-click time, so it never joins an earlier click. The
// panel must be on screen.
void peerClicks (juce::Component& target, int count, juce::ModifierKeys button = leftButton())
{
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 30);
    auto* peer = target.getPeer();
    // A gtest ASSERT needs a function returning void, and it leaves this helper alone: the calling
    // test records the failure and carries on.
    ASSERT_NE (peer, nullptr);
    // The peer expects positions relative to its own window, so the target's screen centre is
    // converted first. The event goes to whatever component lies at that point, not to the target
    // by name.
    const auto local = peer->globalToLocal (target.getScreenBounds().getCentre().toFloat());
    // One turn is a press followed by a release, the release being the event with no button held.
    // A count of 2 therefore sends four events: down, up, down, up.
    for (int i = 0; i < count; ++i)
        for (auto mods : {button, juce::ModifierKeys()})
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
}

// The panel in a window of its own at the embedded unified size.
struct ScreenRig : PanelRig
{
    ScreenRig() : PanelRig (SequenceControls::MidiUnified, 170, 277) {}
    // A member is built after the base class and destroyed before it, so the panel already exists
    // when the window takes it and still exists when the window goes.
    OnScreen screen{panel, 170, 277};
};

// What a bank button's face says about its bank. The plain enumerators let a failed comparison
// tell the roles apart without quoting colours.
enum BankColour
{
    global,
    selected,
    other
};

BankColour colourOf (const juce::TextButton& b)
{
    const auto face = b.findColour (juce::TextButton::buttonColourId);
    // Global is checked first because a bank that is both global and selected is painted
    // cornflower; goldenrod marks a bank that is being edited while another one plays.
    if (face == LitColours::cornflower)
        return global;
    if (face == LitColours::goldenrod)
        return selected;
    // A face that is neither of the lit colours has to be the plain dark grey. An unexpected
    // colour fails here, and the function still returns a value so the caller can finish.
    EXPECT_EQ (face, juce::Colours::darkgrey);
    return other;
}
} // namespace

//======================================================================================================================
// Direction.

TEST (SequencePanelDirection, MethodReadAndRangeWriteTheBankAndRaise)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto& bank = rig.settings.directionBanks[0];

    // The list is in click order. Three clicks store 1, 2 and then wrap to 0, so the bank ends at
    // Once.
    for (const auto& [text, state] : {std::pair ("Finish", 1), {"Fill", 2}, {"Once", 0}})
    {
        click (p.methodButton);
        EXPECT_EQ (p.methodButton.getButtonText(), text);
        EXPECT_EQ (bank.loopState, state);
        EXPECT_EQ (rig.log.take(), (Events{"LoopState(" + std::to_string (state) + ")"}));
    }

    for (const auto& [text, state] : {std::pair ("Backward", 1), {"Pendulum", 2}, {"Random", 3}, {"Forward", 0}})
    {
        click (p.directionReadButton);
        EXPECT_EQ (p.directionReadButton.getButtonText(), text);
        EXPECT_EQ (bank.directionState, state);
        EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});
    }

    // The synchronous notification runs the panel's handler inside setValue, so the settings and
    // the log can be checked on the very next line without running the message loop.
    p.rangeKnob.slider.setValue (8, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.rangeOctaves, 8);
    EXPECT_EQ (bank.rangeOctaves, 8) << "the Range is saved with the bank";
    EXPECT_EQ (rig.log.take(), Events{"Settings"});

    // Written behind the panel, so the value 5 reaches the knob only when the click switches
    // units. The click swaps the slider to the semitone range with its maximum of 11 and shows the
    // stored 5, while the octave value of 8 stays where it was.
    rig.settings.rangeSemitones = 5;
    click (p.rangeKnob);
    EXPECT_TRUE (rig.settings.rangeSemitoneMode);
    EXPECT_EQ (rig.settings.rangeOctaves, 8);
    EXPECT_EQ (p.rangeKnob.slider.getMaximum(), 11.0);
    EXPECT_EQ (p.rangeKnob.slider.getValue(), 5.0);
    EXPECT_EQ (rig.log.take(), Events{"Settings"});

    // In semitone mode the same slider writes the other field. Octaves keep their 8, so the second
    // click can bring back both the maximum of 8 and the value 8.
    p.rangeKnob.slider.setValue (11, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.rangeSemitones, 11);
    EXPECT_EQ (rig.settings.rangeOctaves, 8);
    click (p.rangeKnob);
    EXPECT_FALSE (rig.settings.rangeSemitoneMode);
    EXPECT_EQ (p.rangeKnob.slider.getMaximum(), 8.0);
    EXPECT_EQ (p.rangeKnob.slider.getValue(), 8.0);
}

TEST (SequencePanelDirection, StepsStopAtTheirBoundsAndSwitchPerStepDirection)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto& bank = rig.settings.directionBanks[0];
    // A fresh bank has one step, so this knob is in use and the single removal below is enough to
    // reach zero.
    p.directionStepKnobs[0]->slider.setValue (-5, juce::sendNotificationSync);
    EXPECT_EQ (bank.stepValues[0], -5);
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});

    // Going from one step to none switches per-step direction on. That callback comes before the
    // general ColumnEdited, and the direction read is greyed out as long as there are no steps.
    click (p.removeDirectionStepButton);
    EXPECT_EQ (bank.stepKnobCount, 0);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ (rig.log.take(), (Events{"PerStepDirection(true)", "ColumnEdited"}));
    EXPECT_FALSE (p.directionReadButton.isEnabled());
    // JUCE keeps a component's alpha in eight bits: 0.38 x 255 = 96.9 is rounded to 97 and reads
    // back as about 0.3804, hence a tolerance rather than equality.
    EXPECT_NEAR (p.directionReadButton.getAlpha(), 0.38f, 0.005f);
    EXPECT_EQ (p.directionReadButton.getTooltip(), "Direction Read (inactive while Per-Step Direction is active)");
    for (auto* knob : p.directionStepKnobs)
        EXPECT_FALSE (knob->isVisible());

    click (p.removeDirectionStepButton);
    EXPECT_TRUE (rig.log.take().empty()) << "\"-\" at no steps does nothing";

    // Removal lowers the count and leaves the stored step values alone, so the -5 set earlier
    // reappears. Crossing from zero to one also switches per-step direction off again.
    click (p.addDirectionStepButton);
    EXPECT_EQ (rig.log.take(), (Events{"PerStepDirection(false)", "ColumnEdited"}));
    EXPECT_TRUE (p.directionStepKnobs[0]->isVisible());
    EXPECT_EQ (p.directionStepKnobs[0]->slider.getValue(), -5.0) << "the step comes back with its old value";
    EXPECT_TRUE (p.directionReadButton.isEnabled());
    EXPECT_EQ (p.directionReadButton.getTooltip(), "Direction Read");

    // Seven clicks take the count from one to the limit of eight. Their events are discarded below
    // so that the refused ninth click is judged by itself.
    for (int i = 1; i < 8; ++i)
        click (p.addDirectionStepButton);
    EXPECT_EQ (bank.stepKnobCount, 8);
    rig.log.take();
    click (p.addDirectionStepButton);
    EXPECT_EQ (bank.stepKnobCount, 8);
    EXPECT_TRUE (rig.log.take().empty()) << "a ninth step is refused without a callback";
    EXPECT_EQ (p.getStepPattern().size(), 8u);

    // Banks outside 0..3 are never loaded.
    const auto before = rig.settings;
    // The two calls probe just outside either end, 4 and -1. The whole settings object is compared
    // with a copy taken beforehand, so a stray write to any compared field would show.
    p.loadDirectionBank (4, false);
    p.loadClockBank (-1, true);
    EXPECT_TRUE (rig.log.take().empty());
    EXPECT_EQ (rig.settings, before);
}

TEST (SequencePanelDirection, AClickEditsABankADoubleClickAlsoMakesItPlay)
{
    // A real window is needed because the double-click has to be recognised by the framework from
    // the timing of separate presses.
    ScreenRig rig;
    auto settings = SequenceSettings{};
    // Bank 2 gets a range and direction of its own so that loading it visibly changes the live
    // values.
    settings.directionBanks[2].rangeOctaves = 2;
    settings.directionBanks[2].rangeSemitones = 7;
    settings.directionBanks[2].directionState = 2;
    rig.load (settings);
    rig.log.take();
    auto& p = rig.panel;

    peerClicks (p.directionBankButtons[2], 1);
    EXPECT_EQ (rig.settings.selectedDirBank, 2);
    EXPECT_EQ (rig.settings.globalDirBankIdx, 0);
    // Selecting a bank loads it for editing without raising ColumnEdited. The one callback reports
    // that per-step direction is off, since bank 2 has steps.
    EXPECT_EQ (rig.log.take(), Events{"PerStepDirection(false)"}) << "only the load's own callback";
    EXPECT_EQ (rig.settings.rangeOctaves, 2) << "the bank's saved Range becomes the Range";
    EXPECT_EQ (rig.settings.rangeSemitones, 7);
    EXPECT_EQ (p.directionReadButton.getButtonText(), "Pendulum");
    EXPECT_EQ (colourOf (p.directionBankButtons[2]), selected);
    EXPECT_EQ (colourOf (p.directionBankButtons[0]), global);

    // The framework delivers the ordinary clicks of a double-click too, and those load the bank
    // and may log events of their own. Only the last two entries are compared, and the size
    // assertion makes stepping back two from the end valid.
    peerClicks (p.directionBankButtons[2], 2);
    const auto events = rig.log.take();
    ASSERT_GE (events.size(), 2u);
    EXPECT_EQ (Events (events.end() - 2, events.end()), (Events{"ColumnEdited", "DirectionBank"}));
    EXPECT_EQ (rig.settings.selectedDirBank, 2);
    EXPECT_EQ (rig.settings.globalDirBankIdx, 2);
    // Bank 2 is now both selected and global, so it shows the global colour and no button is left
    // in the selected colour.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (colourOf (p.directionBankButtons[(size_t) k]), k == 2 ? global : other) << k;
}

//======================================================================================================================
// Stack.

TEST (SequencePanelStack, NotesGateAndTheirBounds)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto& bank = rig.settings.stackBanks[0];

    // The stack starts without notes. Two clicks bring both the note count and the gate count to
    // 2, and the gate knob's maximum follows the number of notes.
    click (p.addStackNoteButton);
    click (p.addStackNoteButton);
    EXPECT_EQ (bank.knobCount, 2);
    EXPECT_EQ (bank.gateCount, 2) << "a new note sounds with the others";
    EXPECT_EQ (p.stackGateKnob.slider.getMaximum(), 2.0);
    EXPECT_EQ (rig.log.take(), (Events{"StackChanged", "StackChanged"}));

    // Three separate edits: the gate, a note's value, and a click on the note knob that flips its
    // unit flag. The untouched first entry shows what a new note starts with, value 1 and the flag
    // off.
    p.stackGateKnob.slider.setValue (1, juce::sendNotificationSync);
    p.stackNoteKnobs[1]->slider.setValue (-7, juce::sendNotificationSync);
    click (*p.stackNoteKnobs[1]);
    EXPECT_EQ (bank.gateCount, 1);
    EXPECT_EQ (bank.entries, (std::vector<StackEntry>{{1, false}, {-7, true}}))
        << "a click counts the note in semitones";
    EXPECT_EQ (rig.log.take(), (Events{"StackChanged", "StackChanged", "StackChanged"}));

    for (int i = 2; i < 8; ++i)
        click (p.addStackNoteButton);
    rig.log.take();
    click (p.addStackNoteButton);
    EXPECT_EQ (bank.knobCount, 8);
    EXPECT_TRUE (rig.log.take().empty()) << "a ninth stack note is refused";

    // Removing a note has to shrink three things together: the count, the entry list and the gate,
    // which may not exceed the notes that remain.
    click (p.removeStackNoteButton);
    EXPECT_EQ (bank.knobCount, 7);
    EXPECT_EQ (bank.gateCount, 7);
    EXPECT_EQ (bank.entries.size(), 7u);

    // Loads keep the counts consistent whatever the bank holds.
    struct Case
    {
        int knobCount, gateCount, notes, gate;
    };
    // Each case claims five notes but supplies three entries, so the working copy holds three. A
    // gate of 2 fits and is kept; -1 and 6 are out of range, and both become the full 3.
    for (const auto& c : {Case{5, 2, 3, 2}, Case{5, -1, 3, 3}, Case{5, 6, 3, 3}})
    {
        auto s = SequenceSettings{};
        s.stackBanks[0].knobCount = c.knobCount;
        s.stackBanks[0].entries = {{4, false}, {7, false}, {12, true}};
        s.stackBanks[0].gateCount = c.gateCount;
        rig.load (s);
        EXPECT_EQ (p.getWorkingCopy().stack.noteCount, c.notes);
        EXPECT_EQ ((int) p.stackGateKnob.slider.getValue(), c.gate) << c.gateCount;
        // Three notes occupy knobs 0 to 2, so index 3 is the first that must be hidden.
        EXPECT_FALSE (p.stackNoteKnobs[3]->isVisible());
    }
}

TEST (SequencePanelStack, RatchetTurnsTheArpIntoADirectionAndMethodCycles)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto& bank = rig.settings.stackBanks[0];
    // A negative time is chosen so that the later change to a direction has a sign to preserve.
    p.stackArpKnob.slider.setValue (-120, juce::sendNotificationSync);
    EXPECT_EQ (bank.arpMs, -120);
    rig.log.take();

    click (p.stackRatchetButton);
    EXPECT_EQ (p.stackRatchetButton.getButtonText(), "Rtch: Inc");
    EXPECT_EQ (bank.arpMs, -120);
    // The second press enters ratchet mode 2, where the arp knob becomes a direction from -1 to 1.
    // The stored -120 is reduced to its sign, -1, shown as Dn.
    click (p.stackRatchetButton);
    EXPECT_EQ (p.stackRatchetButton.getButtonText(), "Rtch: Ent");
    EXPECT_EQ (bank.ratchetModeStack, 2);
    EXPECT_EQ (bank.arpMs, -1);
    EXPECT_EQ (p.stackArpKnob.title, "Dir");
    EXPECT_EQ (p.stackArpKnob.getDisplayText(), "Dir\nDn");
    EXPECT_EQ (p.stackArpKnob.slider.getMinimum(), -1.0);
    EXPECT_EQ (p.stackArpKnob.slider.getMaximum(), 1.0);
    // Leaving that mode restores the range of -500 to 500 but not the old time: the bank keeps -1,
    // now as an ordinary arp value.
    click (p.stackRatchetButton);
    EXPECT_EQ (p.stackRatchetButton.getButtonText(), "Rtch: Off");
    EXPECT_EQ (bank.arpMs, -1);
    EXPECT_EQ (p.stackArpKnob.title, "Arp");
    EXPECT_EQ (p.stackArpKnob.slider.getMinimum(), -500.0);
    EXPECT_EQ (p.stackArpKnob.slider.getMaximum(), 500.0);
    // One event per click. Changing the knob's range, title and value along the way must not raise
    // extra ones.
    EXPECT_EQ (rig.log.take(), (Events{"StackChanged", "StackChanged", "StackChanged"}));

    // The method has two states, 0 for Stay and 1 for Reach. The ignore flag belongs to Reach and
    // appears as the asterisk; cycling back to Stay clears it, so a later Reach does not inherit
    // it.
    click (p.stackMethodButton);
    EXPECT_EQ (p.stackMethodButton.getButtonText(), "Reach");
    p.handleIgnoreMethodMenuResult (1);
    EXPECT_EQ (p.stackMethodButton.getButtonText(), "Reach*");
    EXPECT_TRUE (bank.reachIgnoresMethod);
    click (p.stackMethodButton);
    EXPECT_EQ (p.stackMethodButton.getButtonText(), "Stay");
    EXPECT_EQ (bank.method, 0);
    EXPECT_FALSE (bank.reachIgnoresMethod) << "back at Stay the ignore flag goes";
    EXPECT_EQ (rig.log.take(), (Events{"StackChanged", "StackChanged", "StackChanged"}));
}

TEST (SequencePanelStack, APopupPressOffersIgnoreMethodOnReachOnlyAndNeverCycles)
{
    ScreenRig rig;
    auto& p = rig.panel;
    // Peer presses land on what is displayed, so the Stack column has to be shown before its
    // buttons can be reached.
    p.setPanelMode (SequenceControls::Stack);
    auto& bank = rig.settings.stackBanks[0];

    peerClicks (p.stackMethodButton, 1, rightButton());
    // Running messages first gives an asynchronous menu time to appear; checking at once could
    // miss one that was about to open.
    pumpMessages (20);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "Stay offers no menu";
    EXPECT_EQ (bank.method, 0);
    EXPECT_TRUE (rig.log.take().empty());

    click (p.stackMethodButton);
    rig.log.take();
    peerClicks (p.stackMethodButton, 1, rightButton());
    pumpMessages (50);
    EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr) << "the Ignore Method menu is open";
    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal is completed through the message loop, so it has to run before the test can claim
    // that closing the menu changed nothing.
    pumpMessages (50);
    EXPECT_EQ (bank.method, 1) << "the popup press did not cycle the method";
    EXPECT_TRUE (rig.log.take().empty()) << "a dismissed menu changes nothing";

    // Builds the menu afresh on each call, so the tick reflects the bank's flag at that moment.
    // Text and tick are copied into the returned pair before the menu goes out of scope.
    const auto itemOf = [&p]
    {
        const auto menu = p.buildIgnoreMethodMenu(); // the iterator only refers to the menu
        juce::PopupMenu::MenuItemIterator items (menu);
        // The iterator starts before the first item, so next() has to succeed once before
        // getItem() is meaningful.
        EXPECT_TRUE (items.next());
        const auto item = items.getItem();
        EXPECT_FALSE (items.next()) << "one item only";
        return std::pair (item.text, item.isTicked);
    };
    EXPECT_EQ (itemOf(), std::pair (juce::String ("Ignore Method"), false));
    p.handleIgnoreMethodMenuResult (1);
    EXPECT_TRUE (bank.reachIgnoresMethod);
    EXPECT_EQ (p.stackMethodButton.getButtonText(), "Reach*");
    EXPECT_EQ (rig.log.take(), Events{"StackChanged"});
    EXPECT_EQ (itemOf(), std::pair (juce::String ("Ignore Method"), true)) << "ticked as stored";
    // Zero is the result JUCE reports when a menu closes without a choice, so it must leave the
    // flag and the log untouched.
    p.handleIgnoreMethodMenuResult (0);
    EXPECT_TRUE (rig.log.take().empty());

    peerClicks (p.stackMethodButton, 1);
    EXPECT_EQ (bank.method, 0) << "a plain click after a popup press cycles again";
}

TEST (SequencePanelStack, BankButtonsSelectMakeGlobalAndShowTheirState)
{
    ScreenRig rig;
    auto& p = rig.panel;
    p.setPanelMode (SequenceControls::Stack);
    auto s = SequenceSettings{};
    s.stackBanks[4].knobCount = 2;
    s.stackBanks[4].entries = {{3, false}, {5, true}};
    rig.load (s);
    rig.log.take();

    // The global index is -1 here, meaning none. The selected bank then plays in its place and
    // takes the global colour rather than the selected one.
    EXPECT_EQ (colourOf (p.stackBankButtons[0]), global) << "with no global bank the selected one plays";

    // A click moves the selection alone and leaves the global index at -1. Since the selected bank
    // plays when there is no global one, the lit button moves to 4 as well.
    peerClicks (p.stackBankButtons[4], 1);
    EXPECT_EQ (rig.settings.selectedStkBank, 4);
    EXPECT_EQ (rig.settings.globalStkBankIdx, -1);
    EXPECT_EQ (p.getWorkingCopy().stack.noteCount, 2);
    EXPECT_EQ (rig.log.take(), Events{"StackChanged"});
    EXPECT_EQ (colourOf (p.stackBankButtons[4]), global);

    peerClicks (p.stackBankButtons[4], 2);
    EXPECT_EQ (rig.settings.globalStkBankIdx, 4);
    EXPECT_EQ (rig.settings.selectedStkBank, 4);

    // Set behind the panel, so the buttons have to be repainted explicitly. This separates the two
    // roles: 2 plays while 4 is edited, which is the one situation here where both lit colours
    // appear.
    rig.settings.globalStkBankIdx = 2;
    p.repaintBankButtons();
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (colourOf (p.stackBankButtons[(size_t) k]), k == 2 ? global : k == 4 ? selected : other) << k;

    // There are twelve stack banks, 0 to 11. An index just past either end yields an empty list.
    EXPECT_TRUE (p.getStackBankEntries (12).empty());
    EXPECT_TRUE (p.getStackBankEntries (-1).empty());
    EXPECT_EQ (p.getStackBankEntries (4).size(), 2u);
    // The active entries follow the global bank 2, which has none, and not the selected bank 4,
    // which has two.
    EXPECT_TRUE (p.getActiveStackEntries().empty()) << "bank c plays";
}

//======================================================================================================================
// Clock.

TEST (SequencePanelClock, ResolutionKnobPositionsStoreTheirSubdivisions)
{
    PanelRig rig;
    auto& p = rig.panel;
    // Among the listed pairs, positions 1 to 3 store 11 minus the position and later ones store
    // the position minus 3: position 2 gives 9, position 6 gives 3.
    for (const auto& [position, stored] : {std::pair (1, 10), {2, 9}, {3, 8}, {4, 1}, {6, 3}, {10, 7}})
    {
        p.resolutionKnob.slider.setValue (position, juce::sendNotificationSync);
        EXPECT_EQ (rig.settings.clockBanks[0].clockResolutionValue, stored) << position;
        const auto expected =
            Events{"ClockResolution(" + std::to_string (stored) + ")", "PushActiveClockBank", "ClockChanged"};
        EXPECT_EQ (rig.log.take(), expected) << position;
    }

    // Loading runs the mapping backwards: 3 returns to position 6 and 8 to position 3. A stored 0
    // belongs to none of the positions tested above and is shown at position 4.
    for (const auto& [stored, position] : {std::pair (3, 6), {8, 3}, {0, 4}})
    {
        auto s = SequenceSettings{};
        s.clockBanks[0].clockResolutionValue = stored;
        rig.load (s);
        EXPECT_EQ (p.resolutionKnob.slider.getValue(), (double) position) << stored;
    }
}

TEST (SequencePanelClock, ModeCyclesAndEachModeStoresItsOwnValue)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto& bank = rig.settings.clockBanks[0];
    // A recognisable subdivision that must survive the mode changes below. It also appears in the
    // ClockResolution event raised on each mode click.
    bank.clockResolutionValue = 5;
    p.setActiveClockTick (0);

    for (const auto& [text, mode] : {std::pair ("LPB", 1), {"Fit", 2}, {"Step", 0}})
    {
        // A valid tick is set before each click, so the -1 afterwards proves that changing mode
        // clears it.
        p.setActiveClockTick (0);
        click (p.clockModeButton);
        EXPECT_EQ (p.clockModeButton.getButtonText(), text);
        EXPECT_EQ (bank.clockModeState, mode);
        EXPECT_EQ (p.getActiveClockTick(), -1);
        // A mode change pushes the bank before reporting the resolution, the reverse of a turn of
        // the resolution knob.
        EXPECT_EQ (rig.log.take(), (Events{"PushActiveClockBank", "ClockResolution(5)", "ClockChanged"}));
        EXPECT_EQ (p.rhythmBox.isVisible(), mode == 0) << "the rhythm box shows in Step mode only";
    }

    click (p.clockModeButton); // LPB
    // One knob serves the three modes. In LPB it writes the beat unit and shows a note symbol in
    // place of a number.
    p.resolutionKnob.slider.setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (bank.clockLpbBeatUnit, 2);
    EXPECT_EQ (p.resolutionKnob.getValueText(), juce::String::charToString (0x1D15E)) << "a half note";
    click (p.clockModeButton); // Fit
    rig.log.take();
    // Fit stores the position minus one: 5 becomes 4 and 1 becomes 0. No ClockResolution event is
    // raised, as the subdivision is not what changed.
    for (const auto& [position, fit, text] : {std::tuple (5, 4, "1/2 Bar"), {1, 0, "8 Bars"}})
    {
        p.resolutionKnob.slider.setValue (position, juce::sendNotificationSync);
        EXPECT_EQ (bank.clockFitValue, fit);
        EXPECT_EQ (p.resolutionKnob.getValueText(), text);
        EXPECT_EQ (rig.log.take(), (Events{"PushActiveClockBank", "ClockChanged"}));
    }
    EXPECT_EQ (bank.clockResolutionValue, 5) << "the other modes leave the subdivision alone";

    click (p.clockModeButton); // Step
    // Combo box ids start at 1, because JUCE keeps 0 for no selection; the stored mode is the id
    // minus one, so 3 becomes 2.
    p.rhythmBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (bank.clockRhythmMode, 2);
    EXPECT_TRUE (p.resolutionSwingKnob.isVisible()) << "the swing knob shows with Swing in Step mode";
    // The clamp is checked on both sides and in the middle: 5 is raised to 10, 95 lowered to 90,
    // and 62 passes unchanged.
    for (const auto& [value, stored] : {std::pair (5, 10), {95, 90}, {62, 62}})
    {
        p.resolutionSwingKnob.slider.setRange (0, 100, 1); // a knob that could go further still stores 10..90
        p.resolutionSwingKnob.slider.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (bank.clockSwingPercent, stored);
    }
    // Leaving Step mode hides both rhythm controls although Swing is still stored. Two more clicks
    // go through Fit and back to Step.
    click (p.clockModeButton);
    EXPECT_FALSE (p.resolutionSwingKnob.isVisible());
    EXPECT_FALSE (p.rhythmBox.isVisible());
    click (p.clockModeButton);
    click (p.clockModeButton);
    // Id 0 means no selection. The minus-one rule would give -1 here, but the bank has to hold 0.
    p.rhythmBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (bank.clockRhythmMode, 0);
    EXPECT_FALSE (p.resolutionSwingKnob.isVisible());
}

TEST (SequencePanelClock, ReadsLockDurationsAndStopAtTheirBounds)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto& bank = rig.settings.clockBanks[0];

    // A fresh bank has one read. Adding the second also locks the durations, and the lock is
    // reported before the push.
    click (p.addClockReadButton);
    EXPECT_EQ (bank.clockReadValue, 2);
    EXPECT_EQ (rig.log.take(), (Events{"DurationLock(true)", "PushActiveClockBank", "ClockChanged"}));

    // Tick 1 is the second read. The removal leaves one read, whose index is 0, so the tick is
    // cleared instead of pointing past the end.
    p.setActiveClockTick (1);
    click (p.removeClockReadButton);
    EXPECT_EQ (p.getActiveClockTick(), -1) << "a tick past the new count goes";
    rig.log.take();
    // Taking away the last read unlocks the durations. The bank stores a true 0, while the
    // playback query below still reports one read.
    click (p.removeClockReadButton);
    EXPECT_EQ (bank.clockReadValue, 0);
    EXPECT_FALSE (bank.durationLocked);
    EXPECT_EQ (p.durationLockButton.getButtonText(), "Dur: On");
    EXPECT_EQ (rig.log.take(), (Events{"DurationLock(false)", "PushActiveClockBank", "ClockChanged"}));
    click (p.removeClockReadButton);
    EXPECT_TRUE (rig.log.take().empty()) << "\"-\" at no reads does nothing";
    EXPECT_EQ (p.getClockReadCount(), 1) << "playback always has a read";

    // The count is at 0, so 32 clicks reach the limit exactly.
    for (int i = 0; i < 32; ++i)
        click (p.addClockReadButton);
    rig.log.take();
    click (p.addClockReadButton);
    EXPECT_EQ (bank.clockReadValue, 32);
    EXPECT_TRUE (rig.log.take().empty()) << "a 33rd read is refused";
}

//======================================================================================================================
// The clock-read circles.

TEST (SequencePanelCircles, GeometryAndHitsInTheUnifiedPanel)
{
    const juce::Rectangle<int> area (6, 194, 158, 77);
    // Eight columns fill the width exactly: 8 x 18 + 7 gaps of 2 = 158. With 32 reads the height
    // decides instead: four rows and three gaps give (77 - 6) / 4 = 17.75, cut to 17.
    const auto grid = layOutClockReads (area, 10);
    EXPECT_EQ (grid.diameter, 18);
    EXPECT_EQ (grid.pitch, 20);
    // Index 7 ends the first row at x = 6 + 7 x 20 = 146. Index 9 is row 1, column 1, so it lies
    // at x = 26, y = 214.
    EXPECT_EQ (grid.circle (7), juce::Rectangle<int> (146, 194, 18, 18));
    EXPECT_EQ (grid.circle (9), juce::Rectangle<int> (26, 214, 18, 18)) << "the second row holds two";

    struct Hit
    {
        juce::Point<int> at;
        int index;
    };
    // The points probe the edges. Circle 0 covers x 6 to 23, so 25 is in the gap; (70, 215) is
    // cell 11, past the ten reads; (163, 211) is the last pixel of circle 7's square. The corner
    // (6, 194) counts as a hit, so squares are tested, not round outlines.
    for (const auto& h : {Hit{{27, 215}, 9}, Hit{{25, 199}, -1}, Hit{{70, 215}, -1}, Hit{{6, 194}, 0},
                          Hit{{5, 194}, -1}, Hit{{163, 211}, 7}, Hit{{6, 254}, -1}})
        EXPECT_EQ (clockReadIndexAt (grid, h.at), h.index) << h.at.toString();

    // Full and tiny areas: 32 reads in four rows; a cramped area keeps circles at least 4 px.
    EXPECT_EQ (layOutClockReads (area, 32).diameter, 17);
    // Nine reads need two rows. The width would allow (30 - 14) / 8 = 2 pixels, which the minimum
    // raises to 4.
    EXPECT_EQ (layOutClockReads ({0, 0, 30, 10}, 9).diameter, 4);
    // No reads or an empty area yields a grid with a count of 0, and a count above 32 is cut to
    // 32.
    EXPECT_EQ (layOutClockReads (area, 0).count, 0);
    EXPECT_EQ (layOutClockReads ({}, 5).count, 0);
    EXPECT_EQ (layOutClockReads (area, 40).count, 32);
}

TEST (SequencePanelCircles, ClicksAndDragsSwitchReadsWithinTheCount)
{
    PanelRig rig (SequenceControls::MidiUnified, 170, 277);
    auto& p = rig.panel;
    auto& bank = rig.settings.clockBanks[0];
    SyntheticMouse mouse (p);
    // The layout is worked out anew on each call, because circle size and position depend on the
    // current read count, which this test changes.
    const auto circleCentre = [&p] (int i) {
        return layOutClockReads (p.getCircleArea(), p.getWorkingCopy().clock.readCount)
            .circle (i)
            .getCentre()
            .toFloat();
    };

    // Playback always plays the first read, so it never shows off: not alone, not among others, not in a file.
    mouse.click (circleCentre (0));
    EXPECT_TRUE (bank.clockCircles[0]) << "the only read cannot be switched off";
    EXPECT_TRUE (rig.log.take().empty());

    click (p.addClockReadButton);
    rig.log.take();
    mouse.click (circleCentre (0));
    EXPECT_TRUE (bank.clockCircles[0]) << "nor the first of two";
    EXPECT_TRUE (p.getWorkingCopy().clock.circles[0]);
    EXPECT_TRUE (rig.log.take().empty());
    // The first circle pressed sets what the whole stroke does. Read 1 is on, so this stroke
    // switches off, and it still has to leave read 0 alone.
    mouse.press (circleCentre (1));
    mouse.drag (circleCentre (0));
    mouse.releaseHere();
    EXPECT_FALSE (bank.clockCircles[1]);
    EXPECT_TRUE (bank.clockCircles[0]) << "a drag that switches reads off passes over the first";
    EXPECT_EQ (p.getTooltip(), juce::String()) << "no mouse over a circle";

    auto stored = rig.settings;
    stored.clockBanks[0].clockCircles[0] = false;
    rig.load (stored);
    EXPECT_TRUE (p.getWorkingCopy().clock.circles[0]) << "a stored bank with its first read off shows it on";
    EXPECT_TRUE (p.isClockTickActive (0));

    // Ten reads with 1..9 off: a drag from an off circle paints on every circle it enters, none past the count.
    bank.clockReadValue = 10;
    // All the remaining positions are cleared, including those past the ten reads, so anything
    // painted beyond the count would show up in the check below.
    for (int i = 1; i < 32; ++i)
        bank.clockCircles[(size_t) i] = false;
    rig.load (rig.settings);
    rig.log.take();
    // Read 1 is off, so pressing it makes the stroke switch reads on.
    mouse.press (circleCentre (1));
    for (int i = 2; i < 8; ++i)
        mouse.drag (circleCentre (i));
    mouse.drag (circleCentre (8));
    // Circle 8 starts the second row. A pitch of 20 makes 60 pixels three columns, so the pointer
    // lands on cell 11.
    mouse.drag (circleCentre (8) + juce::Point<float> (60.0f, 0.0f)); // index 11, past the count
    mouse.releaseHere();
    // Read 9 stays off even though it lies between the last two drag points: a drag switches the
    // circles where its events land and does not fill in those jumped over.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (bank.clockCircles[(size_t) i], i <= 8) << i;
    EXPECT_EQ (rig.log.take().size(), 16u) << "eight switches, each a push and a change";
}

//======================================================================================================================
// Routing, lengths, the last played note and the queries.

TEST (SequencePanelRouting, NotesFindTheirDirectionAndClockBanks)
{
    // Each case prepares the direction and clock sides identically, so one expected bank serves
    // both lookups. The name identifies the case in a failure message.
    struct Case
    {
        const char* name;
        std::function<void (SequenceSettings&)> setUp;
        int note, bank;
    };
    // With transposition on, note 62 reads entry 2; its 7 is beyond the four banks and resolves to
    // 3. Note 61 finds an entry of -1, which means no bank of its own, and falls back to the
    // global bank 1.
    const std::vector<Case> cases{
        {"transpose entry 7", [] (SequenceSettings& s) { s.midiXposeDirBanks[2] = s.midiXposeClkBanks[2] = 7; }, 62, 3},
        {"transpose entry -1", [] (SequenceSettings& s) { s.globalDirBankIdx = s.globalClkBankIdx = 1; }, 61, 1},
        {"fixed on E, degree 8",
         [] (SequenceSettings& s)
         {
             // Note 60 is pitch class 0. Above E, pitch class 4, that is (0 - 4 + 12) = 8
             // semitones, and the knobs start at one semitone, so it uses index 7.
             s.midiTransposeActive = false;
             s.fundamentalPC = 4;
             s.fixedKnobDirBanks[7] = s.fixedKnobClkBanks[7] = 2;
         },
         60, 2},
        {"fixed on E, the root",
         [] (SequenceSettings& s)
         {
             // Note 64 is E itself, at distance 0, so it uses the root's own bank. The global bank
             // is set to 3 to show that a root bank of 0 is a real choice and does not fall
             // through.
             s.midiTransposeActive = false;
             s.fundamentalPC = 4;
             s.rootDirectionBank = s.rootClockBank = 0;
             s.globalDirBankIdx = s.globalClkBankIdx = 3;
         },
         64, 0},
        {"no note",
         [] (SequenceSettings& s)
         {
             // Entry 11 holds 3 as a trap: if -1 were wrapped to a pitch class it would become 11
             // and pick that bank. No note has to give the global bank.
             s.globalDirBankIdx = s.globalClkBankIdx = 1;
             s.midiXposeDirBanks[11] = s.midiXposeClkBanks[11] = 3;
         },
         -1, 1},
    };
    for (const auto& c : cases)
    {
        PanelRig rig;
        auto s = SequenceSettings{};
        c.setUp (s);
        rig.load (s);
        EXPECT_EQ (rig.panel.resolveDirectionBankForNote (c.note), c.bank) << c.name;
        EXPECT_EQ (rig.panel.resolveClockBankForNote (c.note), c.bank) << c.name;
    }
}

TEST (SequencePanelLength, ALengthIsShownAndBoundsTheOffsetKnobsWithoutWritingTheSettings)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto s = SequenceSettings{};
    s.savedStartOffsets[0] = 20;
    s.savedStartOffsets[1] = 30;
    s.rootStartOffset = 0;
    s.midiTransposeStartOffsets[5] = 12;
    rig.load (s, 32);
    rig.log.take();
    const auto stored = rig.settings;

    // A length of 0 is raised to 1 so there is at least one step. The stored offsets of 20 and 30
    // exceed that length, yet they must not be rewritten.
    p.setSequenceLength (0);
    EXPECT_EQ (rig.runtime.patternLength, 1);
    EXPECT_EQ (p.getTotalSteps(), 1);
    EXPECT_EQ (rig.settings, stored) << "showing a length writes nothing";
    EXPECT_TRUE (rig.log.take().empty());

    rig.load (s, 32);
    // The full pattern has 32 steps while 8 are running. The knobs may show 20 and 30 because they
    // are bounded by the full length, whereas the offset used for playing is held to 8.
    p.setFullPatternLength (32);
    p.setSequenceLength (8);
    EXPECT_EQ ((int) p.startOffsetKnobs[0]->slider.getValue(), 20) << "the full length bounds the knobs";
    EXPECT_EQ ((int) p.startOffsetKnobs[1]->slider.getValue(), 30);
    EXPECT_EQ (p.getStartOffsetForDegree (1), 8) << "what plays stays within the running length";

    rig.load (s, 32);
    // A full length of 0 means there is none to go by, so the running length bounds the knobs: the
    // stored 20 is displayed as 8 and stays 20 in the settings.
    p.setFullPatternLength (0);
    p.setSequenceLength (8);
    EXPECT_EQ ((int) p.startOffsetKnobs[0]->slider.getValue(), 8);
    EXPECT_EQ (rig.settings, stored);
}

TEST (SequencePanelLastNote, TheRoutingKnobOfTheLastNoteIsHighlighted)
{
    PanelRig rig;
    auto& p = rig.panel;
    // Collects the highlighted knobs of both rows, T for transpose banks and O for start offsets,
    // so a leftover highlight in the other row fails the comparison too.
    auto highlighted = [&p]
    {
        std::vector<std::string> on;
        for (int i = 0; i < p.midiTransposeBankKnobs.size(); ++i)
            if (p.midiTransposeBankKnobs[i]->highlighted)
                on.push_back ("T" + std::to_string (i));
        for (int i = 0; i < p.startOffsetKnobs.size(); ++i)
            if (p.startOffsetKnobs[i]->highlighted)
                on.push_back ("O" + std::to_string (i));
        return on;
    };

    // The second argument decides whether the active clock bank is pushed: true logs the push,
    // false updates silently.
    p.setLastPlayedMidiNote (62, true);
    EXPECT_EQ (highlighted(), std::vector<std::string>{"T2"});
    EXPECT_EQ (rig.log.take(), Events{"PushActiveClockBank"});
    p.setLastPlayedMidiNote (62, false);
    EXPECT_TRUE (rig.log.take().empty());

    // With transposition off, the start offset knobs carry the highlight. Note 64 is four
    // semitones above a Fundamental of C, and the knobs start at one semitone, giving index 3.
    auto s = SequenceSettings{};
    s.midiTransposeActive = false;
    rig.load (s);
    p.setLastPlayedMidiNote (64, false);
    EXPECT_EQ (highlighted(), std::vector<std::string>{"O3"});
    p.setLastPlayedMidiNote (60, false);
    EXPECT_TRUE (highlighted().empty()) << "the Fundamental has no knob of its own";
    // Notes are limited to -1 to 127, with -1 standing for no note; the transpose root has the
    // same upper limit.
    p.setLastPlayedMidiNote (-5, false);
    EXPECT_EQ (rig.runtime.lastPlayedMidiNote, -1);
    p.setLastPlayedMidiNote (200, false);
    EXPECT_EQ (rig.runtime.lastPlayedMidiNote, 127);
    p.setMidiTransposeRoot (200);
    EXPECT_EQ (rig.runtime.midiTransposeRoot, 127);
}

TEST (SequencePanelQueries, StartNoteSpanReadsAndDirection)
{
    struct Case
    {
        const char* name;
        bool transpose;
        int root, octaveShift, semitoneShift, octave, lastNote, pc, expected;
    };
    // Transposing adds the shifts to the root: 60 + 12 + 2 = 74, while 100 + 24 = 124 is held at
    // 108. A fixed octave gives 12 x (octave + 1) + pitch class, so octave 3 with 2 is 50. Octave
    // 0 gives 12, raised to 24; octave 8 with 11 gives 119, lowered by an octave to 107. Octave 9
    // follows the last note: 30 lies in the octave starting at 24, and without a note the base is
    // 60, so 60 + 9 = 69.
    for (const auto& c :
         {Case{"transpose +1 oct +2 st", true, 60, 1, 2, 9, -1, 0, 74},
          Case{"transpose high", true, 100, 2, 0, 9, -1, 0, 108}, Case{"fixed octave 3", false, 60, 0, 0, 3, -1, 2, 50},
          Case{"fixed octave 0 raised", false, 60, 0, 0, 0, -1, 0, 24},
          Case{"fixed octave 8 lowered", false, 60, 0, 0, 8, -1, 11, 107},
          Case{"fixed MIDI, last note 30", false, 60, 0, 0, 9, 30, 0, 24},
          Case{"fixed MIDI, no note", false, 60, 0, 0, 9, -1, 9, 69}})
    {
        PanelRig rig;
        auto s = SequenceSettings{};
        s.midiTransposeActive = c.transpose;
        s.midiOctaveShift = c.octaveShift;
        s.midiSemitoneShift = c.semitoneShift;
        s.savedStartingOctave = c.octave;
        rig.load (s);
        // The root and the last note belong to the runtime state rather than the settings, so they
        // are set separately from the load.
        rig.runtime.midiTransposeRoot = c.root;
        rig.runtime.lastPlayedMidiNote = c.lastNote;
        EXPECT_EQ (rig.panel.getStartMidiNote (c.pc), c.expected) << c.name;
    }

    PanelRig rig;
    auto s = SequenceSettings{};
    // Each value here is out of range or empty. The span is limited to 8 octaves and 11 semitones,
    // 8 x 12 + 11 = 107, while an unknown direction or sustain state falls back to 0 instead of
    // the nearest valid value.
    s.rangeOctaves = 9;
    s.rangeSemitones = 13;
    s.clockBanks[0].clockReadValue = 0;
    s.directionBanks[0].directionState = 5;
    s.sustainState = 7;
    rig.load (s);
    EXPECT_EQ (rig.panel.getSpanSemitones(), 107);
    EXPECT_EQ (rig.panel.getClockReadCount(), 1);
    EXPECT_EQ (rig.panel.getDirection(), 0);
    EXPECT_EQ (rig.panel.getSustainState(), 0);
    EXPECT_TRUE (rig.panel.isClockTickActive (0)) << "a bank without reads plays its first position";
    EXPECT_FALSE (rig.panel.isClockTickActive (1));
    EXPECT_FALSE (rig.panel.isClockTickActive (32));
}

//======================================================================================================================
// How the columns look.

namespace
{
// Saves the screenshot at double size for viewing but returns a normal-size render, so that
// component coordinates can be used directly as pixel coordinates. The window lasts for this call
// alone.
juce::Image shootBanks (SequenceControls& panel, int w, int h, const juce::String& file)
{
    OnScreen screen (panel, w, h);
    saveScreenshot (renderComponent (panel, 2.0f), "sequence-banks/" + file);
    return renderComponent (panel);
}

juce::Colour circleCentrePixel (const juce::Image& image, const SequenceControls& p, int index)
{
    // Uses the same layout function as the hit tests, with the panel's present read count, so the
    // image must have been rendered since that count last changed.
    const auto c = layOutClockReads (p.getCircleArea(), p.getWorkingCopy().clock.readCount).circle (index);
    return pixelAt (image, c.getCentreX(), c.getCentreY());
}
} // namespace

TEST (SequencePanelScreens, BanksChordsAndClockReadsLookRight)
{
    PanelRig rig (SequenceControls::MidiUnified, 170, 277);
    auto& p = rig.panel;
    auto s = SequenceSettings{};
    s.selectedDirBank = s.globalDirBankIdx = 2;
    s.directionBanks[2].stepKnobCount = 3;
    s.directionBanks[2].stepValues = {2, -1, 5, 1, 1, 1, 1, 1};
    auto& clock = s.clockBanks[0];
    clock.clockReadValue = 10;
    clock.clockCircles[5] = false;
    clock.clockRhythmMode = 2;
    rig.load (s);
    p.setActiveClockTick (3);

    auto image = shootBanks (p, 170, 277, "direction-c-global.png");
    const auto c = p.directionBankButtons[2].getBounds();
    // Sampled three pixels in from the left edge at half height, to read the button's face rather
    // than its border or its centred letter.
    const auto blue = pixelAt (image, c.getX() + 3, c.getCentreY());
    EXPECT_TRUE (coloursClose (blue, LitColours::cornflower, 30)) << blue.toDisplayString (true);
    const auto a = p.directionBankButtons[0].getBounds();
    EXPECT_TRUE (coloursClose (pixelAt (image, a.getX() + 3, a.getCentreY()), juce::Colours::darkgrey, 30));

    image = shootBanks (p, 170, 277, "clock-ten-reads.png");
    EXPECT_TRUE (coloursClose (circleCentrePixel (image, p, 0), juce::Colours::lightblue, 12));
    // The wide tolerance of 40 makes this the stricter test: the switched-off read has to differ
    // clearly from light blue, not by a shade.
    EXPECT_FALSE (coloursClose (circleCentrePixel (image, p, 5), juce::Colours::lightblue, 40)) << "one read off";
    const auto tick = layOutClockReads (p.getCircleArea(), 10).circle (3);
    const auto ring = pixelAt (image, tick.getX() + 2, tick.getCentreY());
    // Light blue itself has green 43 above red, 216 against 173, so a margin of 80 cannot be met
    // by a circle without its ring.
    EXPECT_GT (ring.getGreen(), ring.getRed() + 80)
        << "the playing read is ringed in lime: " << ring.toDisplayString (true);
    shootBanks (p, 170, 277, "clock-swing.png");
    EXPECT_TRUE (p.resolutionSwingKnob.isVisible());

    click (p.clockModeButton);
    shootBanks (p, 170, 277, "clock-lpb.png");
    click (p.clockModeButton);
    image = shootBanks (p, 170, 277, "clock-fit.png");
    EXPECT_EQ (p.resolutionKnob.getValueText(), "1 Bar");
    // A rough check that the panel was really drawn, as a blank image would have very few colours.
    EXPECT_GT (countDistinctColours (image), 20);

    p.setPanelMode (SequenceControls::Stack);
    // Fills the empty stack to its limit of eight. The two edits that follow put a negative value
    // and a semitone note into the picture.
    for (int i = 0; i < 8; ++i)
        click (p.addStackNoteButton);
    p.stackNoteKnobs[3]->slider.setValue (-12, juce::sendNotificationSync);
    click (*p.stackNoteKnobs[5]);
    image = shootBanks (p, 170, 277, "stack-eight-notes.png");
    for (auto* knob : p.stackNoteKnobs)
        EXPECT_TRUE (knob->isVisible() && !knob->getBounds().isEmpty());
    // No global stack bank was set, so the selected bank 0 plays and must be painted in the global
    // colour.
    const auto bankA = p.stackBankButtons[0].getBounds();
    const auto bankPixel = pixelAt (image, bankA.getX() + 3, bankA.getCentreY());
    EXPECT_TRUE (coloursClose (bankPixel, LitColours::cornflower, 30)) << bankPixel.toDisplayString (true);
}
