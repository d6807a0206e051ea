#include "editor/OpenAlerts.h"
#include "persistence/PresetSerializer.h"
#include "persistence/VelmoPaths.h"
#include "processor/MessageThreadGate.h"
#include "support/TemporaryHome.h"
#include "support/gui/AnotherApplication.h"
#include "support/gui/EditorRig.h"
#include "support/gui/OpenMenus.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace velmo::test;

namespace
{
// The standalone window on screen with the computer keyboard on, two presets in its Presets folder ("One" live), and
// keys that are down exactly while the test holds them. Every key goes where the display sends it: to the window that
// holds the keyboard focus (an open menu takes the keys of the window it opened from).
struct HeldNoteKeyWindow
{
    TemporaryHome home;
    EditorRig rig{EditorRig::standalone()};
    VelmoAudioProcessorEditor& editor = rig.open();
    OnScreen screen{editor, editor.getWidth(), editor.getHeight()};
    std::set<int> keysDown;
    int looksAtKeysUp = 0;  // how often the window asked about a key while it was up
    int keyComingBack = -1; // a key that reads down again right after the window next finds it up
    int noteOns = 0;
    int noteOffs = 0;
    juce::File one = VelmoPaths::getPresetsDirectory().getChildFile ("One.vlmp");
    juce::File two = VelmoPaths::getPresetsDirectory().getChildFile ("Two.vlmp");

    HeldNoteKeyWindow()
    {
        DeviceState state;
        rig.processor().captureDeviceState (state);
        VelmoPaths::getPresetsDirectory().createDirectory();
        for (const auto& file : {one, two})
        {
            state.name = file.getFileNameWithoutExtension();
            PresetSerializer::savePresetToFile (state, file);
        }
        juce::Desktop::setMousePosition ({0, 0});
        const MessageThreadGate::ScopedMessage message;
        editor.loadPresetFile (one);
        editor.setStandaloneKeyboardEnabled (true);
        editor.standaloneKeyboard.setKeyDownQuery (
            [this] (int key)
            {
                const bool down = keysDown.count (key) != 0;
                if (!down)
                    ++looksAtKeysUp;
                if (!down && key == std::exchange (keyComingBack, -1))
                    keysDown.insert (key);
                return down;
            });
        // Keys reach the window's piano from the component that holds the focus, as after a click on the grid.
        giveKeyboardFocus (editor.xyLoader);
        auto shown = rig.processor().onMidiInputNote;
        rig.processor().onMidiInputNote = [this, shown] (bool isNoteOn, int note, int channel)
        {
            noteOns += isNoteOn ? 1 : 0;
            noteOffs += isNoteOn ? 0 : 1;
            if (shown)
                shown (isNoteOn, note, channel);
        };
    }

    ~HeldNoteKeyWindow()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        closeAllAlerts();
        pumpMessages (30);
    }

    juce::ComponentPeer& peerWithTheKeys()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto* window = focused != nullptr ? focused->getTopLevelComponent() : &screen.window();
        return *window->getPeer();
    }

    void press (juce::juce_wchar key)
    {
        const MessageThreadGate::ScopedMessage message;
        keysDown.insert ((int) key);
        peerWithTheKeys().handleKeyUpOrDown (true);
        peerWithTheKeys().handleKeyPress (characterKey (key));
    }

    // The display's auto-repeat of a held key. Its key-up may go alone, with the key-down still on its way: the
    // window's watch finds the key up once before the key-down is read, as after a busy message.
    void repeat (juce::juce_wchar key, bool keyDownLate = false)
    {
        if (keyDownLate)
        {
            {
                const MessageThreadGate::ScopedMessage message;
                keysDown.erase ((int) key);
                peerWithTheKeys().handleKeyUpOrDown (false);
            }
            looksAtKeysUp = 0;
            keyComingBack = (int) key;
            pumpMessagesUntil ([this] { return looksAtKeysUp > 0; });
        }
        press (key);
    }

    void letGo (juce::juce_wchar key)
    {
        {
            const MessageThreadGate::ScopedMessage message;
            keysDown.erase ((int) key);
            peerWithTheKeys().handleKeyUpOrDown (false);
        }
        const auto held = [this, key] { return editor.standaloneKeyboard.getHeldKeys().count ((wchar_t) key) != 0; };
        if (held())
            pumpMessagesUntil ([&held] { return !held(); });
    }

    void click (juce::Component& component)
    {
        {
            const MessageThreadGate::ScopedMessage message;
            clickOnScreen (screen.window(), component.getScreenBounds().getCentre());
        }
        pumpMessages (60);
    }

    int heldNote() { return rig.processor().blocks.front()->engine->getHeldNote(); }
};

// The search field of the open search list, or null while the ordinary menu shows.
juce::TextEditor* searchField()
{
    return searchFieldOf (searchList());
}

juce::TextEditor* nameBoxField()
{
    const auto alerts = openAlerts();
    return alerts.size() == 1 ? alerts.front()->getTextEditor ("name") : nullptr;
}
} // namespace

// A note key held while the musician opens the header's preset menu or Save Preset's name box goes on playing its
// note, and its repeats type nothing there; a key pressed once it is open types as always and plays nothing.
TEST (HeldNoteKeyInTheWindow, AKeyHeldAsABoxOrMenuOpensPlaysAndTypesNothingThere)
{
    HeldNoteKeyWindow window;
    auto& header = window.editor.presetHeader;
    struct Opening
    {
        const char* what;
        juce::Component& clicked;
        std::function<juce::TextEditor*()> field;
        juce::String untouched; // the field's text before anything is typed; no field at all for the menu
    };
    const Opening openings[] = {
        {"preset menu", header.presetBrowser.getButton(), searchField, {}},
        {"Save Preset name box", header.saveButton, nameBoxField, "Init"},
    };
    window.rig.processor().presetName = "Init"; // an unnamed preset asks for its name first

    for (const auto& opening : openings)
    {
        SCOPED_TRACE (opening.what);
        const int noteOnsBefore = window.noteOns;
        window.press ('z');
        window.click (opening.clicked);
        // The name box's field takes the keyboard focus a moment after the box opens.
        ASSERT_TRUE (pumpMessagesUntil (
            [&opening]
            {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                return juce::Component::getCurrentlyModalComponent() != nullptr &&
                       (opening.untouched.isEmpty() || (focused != nullptr && focused == opening.field()));
            }));
        for (const bool keyDownLate : {false, true, false, false})
            window.repeat ('z', keyDownLate);
        pumpMessages (30);
        auto* field = opening.field();
        EXPECT_EQ (field != nullptr ? field->getText() : juce::String(), opening.untouched);
        EXPECT_EQ (window.heldNote(), 60) << "the note plays on";

        window.press ('x');
        pumpMessages (30);
        ASSERT_NE (opening.field(), nullptr);
        EXPECT_EQ (opening.field()->getText(), "x") << "a key pressed after the opening types";
        window.letGo ('x');
        window.letGo ('z');
        EXPECT_EQ (window.noteOns - noteOnsBefore, 1) << "z once, x never";
        EXPECT_EQ (window.heldNote(), -1);
        window.press (juce::KeyPress::escapeKey);
        window.letGo (juce::KeyPress::escapeKey);
        closeAllAlerts();
        ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }
}

// A note key held through clicks on the StepFX page's tabs sounds once: no click ends or restarts it, even when the
// watch looks at the key between a repeat's key-up and its key-down. Through the header's arrows each preset they load
// plays the held key from its load on, and the key's release ends it.
TEST (HeldNoteKeyInTheWindow, AKeyHeldThroughTabAndArrowClicksSoundsOncePerPreset)
{
    HeldNoteKeyWindow window;
    auto& page = window.editor.stepEffects;
    window.press ('z');
    for (auto view : {StepEffects::stepsView, StepEffects::stacksView, StepEffects::midiView,
                      StepEffects::patternMatrixView, StepEffects::intervalsView})
    {
        window.click (page.getViewTab (view));
        EXPECT_TRUE (page.getViewTab (view).isLit()) << "the click shows the tab's view";
        for (const bool keyDownLate : {false, true, false})
            window.repeat ('z', keyDownLate);
    }
    EXPECT_EQ (window.noteOns, 1);
    EXPECT_EQ (window.heldNote(), 60);

    auto& header = window.editor.presetHeader;
    for (auto* arrow : {&header.nextButton, &header.previousButton})
    {
        window.click (*arrow);
        EXPECT_EQ (window.heldNote(), 60) << "the new preset plays the held key at once";
        for (const bool keyDownLate : {false, true, false})
            window.repeat ('z', keyDownLate);
    }
    EXPECT_EQ (window.rig.processor().presetFile, window.one) << "Two, then One again";
    EXPECT_EQ (window.noteOns, 3) << "once for each preset";
    window.letGo ('z');
    EXPECT_EQ (window.heldNote(), -1);
}

// A box whose buttons answer to their first letters ("Initialize", "Cancel") opened while c is held as a note: the
// note's repeats answer nothing.
TEST (HeldNoteKeyInTheWindow, ALetterHeldAsNoteAnswersNoBoxOpenedMeanwhile)
{
    HeldNoteKeyWindow window;
    window.press ('c');
    {
        const MessageThreadGate::ScopedMessage message;
        window.editor.presetHeader.requestInitializePreset();
    }
    ASSERT_TRUE (pumpMessagesUntil ([] { return openAlerts().size() == 1; }));
    for (const bool keyDownLate : {false, true, false})
        window.repeat ('c', keyDownLate);
    pumpMessages (30);
    EXPECT_EQ (onlyAlert().upToFirstOccurrenceOf ("|", false, false), "Initialize Preset");
    EXPECT_EQ (window.heldNote(), 64);
    window.letGo ('c');
    EXPECT_EQ (window.noteOns, 1);
}

// z and c held; Save Preset's name box takes the keyboard within the application, and the notes play on, also while
// the keyboard follows the pointer resting on the box or is left on the screen. Then another application takes it (the pointer may rest on the
// window meanwhile): the window hears no more of
// the keys, which read down from then on, and their notes end there. z is let go in the other application, c is still
// down as the window takes the keyboard back: c's repeats play nothing until c is let go and pressed again; z plays
// when pressed. The same for a key pressed in the other application while no note key was held.
TEST (HeldNoteKeyInTheWindow, NotesEndAsAnotherApplicationTakesTheKeyboardAndTheirKeysPlayOnlyWhenPressedAgain)
{
    HeldNoteKeyWindow window;
    ASSERT_TRUE (juce::Process::isForegroundProcess()) << "the window has the display's keyboard";
    window.press ('z');
    window.press ('c');
    window.rig.processor().presetName = "Init"; // an unnamed preset asks for its name first
    window.click (window.editor.presetHeader.saveButton);
    ASSERT_TRUE (
        pumpMessagesUntil ([] { return nameBoxField() != nullptr && nameBoxField()->hasKeyboardFocus (true); }));
    const int ticksToLetGo = StandaloneKeyboardInput::kTicksAwayToLetGo * StandaloneKeyboardInput::kWatchPeriodMs;
    pumpMessages (3 * ticksToLetGo);
    EXPECT_EQ (window.noteOffs, 0) << "the application's own box keeps the notes playing";
    // A window manager that gives the keyboard to the window under the pointer leaves it so over the box.
    AnotherApplication other;
    auto& box = *openAlerts().front();
    moveOnScreen (box, box.getScreenBounds().getCentre());
    ASSERT_TRUE (other.letTheKeyboardFollowThePointer());
    ASSERT_TRUE (pumpMessagesUntil ([] { return !juce::Process::isForegroundProcess(); }));
    pumpMessages (3 * ticksToLetGo);
    EXPECT_EQ (window.noteOffs, 0) << "the keys follow the pointer, which rests on the application's box";
    // So they do with the keyboard left on the screen, as a display without a window manager leaves it.
    ASSERT_TRUE (other.leaveTheKeyboardOnTheScreen());
    pumpMessages (3 * ticksToLetGo);
    EXPECT_EQ (window.noteOffs, 0) << "the keys go to the window under the pointer, the application's box";
    closeAllAlerts();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openAlerts().empty(); }));
    ASSERT_TRUE (giveKeyboardFocus (window.editor.xyLoader));
    ASSERT_TRUE (juce::Process::isForegroundProcess());

    // A click into the other application's window, and the pointer back on the window while the keys are held.
    const auto onTheWindow = window.screen.window().getScreenBounds().getCentre();
    ASSERT_TRUE (other.takeTheKeyboard());
    moveOnScreen (window.screen.window(), onTheWindow);
    ASSERT_TRUE (pumpMessagesUntil ([&window] { return window.noteOffs == 2; }));
    EXPECT_FALSE (juce::Process::isForegroundProcess());
    EXPECT_EQ (window.heldNote(), -1);
    EXPECT_TRUE (window.editor.standaloneKeyboard.getHeldKeys().empty());

    window.keysDown.erase ('z');
    ASSERT_TRUE (giveKeyboardFocus (window.editor.xyLoader));
    for (int repeat = 0; repeat < 3; ++repeat)
        window.repeat ('c');
    pumpMessages (30);
    EXPECT_EQ (window.noteOns, 2) << "a key still down as the keyboard came back plays nothing";
    window.press ('z');
    EXPECT_EQ (window.noteOns, 3) << "z, let go in the other application, plays when pressed";
    window.letGo ('c');
    pumpMessages (3 * StandaloneKeyboardInput::kWatchPeriodMs);
    window.press ('c');
    EXPECT_EQ (window.noteOns, 4) << "c plays once pressed again";
    EXPECT_EQ (window.heldNote(), 64);
    window.letGo ('c');
    window.letGo ('z');
    EXPECT_EQ (window.noteOffs, 4);

    // With no key held: b, pressed in the other application, is still down as the window takes the keyboard back.
    ASSERT_TRUE (other.takeTheKeyboard());
    ASSERT_TRUE (pumpMessagesUntil ([] { return !juce::Process::isForegroundProcess(); }));
    pumpMessages (3 * ticksToLetGo);
    window.keysDown.insert ('b');
    ASSERT_TRUE (giveKeyboardFocus (window.editor.xyLoader));
    for (int repeat = 0; repeat < 3; ++repeat)
        window.repeat ('b');
    pumpMessages (30);
    EXPECT_EQ (window.noteOns, 4) << "b plays nothing while it stays down";
    window.letGo ('b');
    pumpMessages (3 * StandaloneKeyboardInput::kWatchPeriodMs);
    window.press ('b');
    EXPECT_EQ (window.noteOns, 5) << "b plays once pressed again";
    window.letGo ('b');
}
