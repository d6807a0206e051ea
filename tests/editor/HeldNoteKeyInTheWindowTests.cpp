#include "editor/OpenAlerts.h"
#include "persistence/PresetSerializer.h"
#include "persistence/VelmoPaths.h"
#include "processor/MessageThreadGate.h"
#include "support/TemporaryHome.h"
#include "support/gui/AnotherApplication.h"
#include "support/gui/DisplayPointer.h"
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
bool noModalComponent()
{
    return juce::Component::getCurrentlyModalComponent() == nullptr;
}

juce::TextButton* textButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = textButton (*child, text))
            return found;
    }
    return nullptr;
}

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
        pumpMessagesUntil (noModalComponent);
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

    // Until the window has let the key go: its note ends, or a key that waited to be let go plays when pressed again.
    void letGo (juce::juce_wchar key)
    {
        {
            const MessageThreadGate::ScopedMessage message;
            keysDown.erase ((int) key);
            peerWithTheKeys().handleKeyUpOrDown (false);
        }
        const auto& keyboard = editor.standaloneKeyboard;
        pumpMessagesUntil (
            [&keyboard, key]
            {
                return keyboard.getHeldKeys().count ((wchar_t) key) == 0 &&
                       keyboard.getKeysToLetGoFirst().count ((wchar_t) key) == 0;
            });
    }

    void click (juce::Component& component)
    {
        {
            const MessageThreadGate::ScopedMessage message;
            clickOnScreen (screen.window(), component.getScreenBounds().getCentre());
        }
        runPostedMessages();
    }

    // Runs the message loop until the window's watch of its keys has looked that many more times, however late a busy
    // machine runs it.
    bool watchTicks (int ticks)
    {
        const auto& keyboard = editor.standaloneKeyboard;
        const int until = keyboard.getTicksWatched() + ticks;
        return pumpMessagesUntil ([&keyboard, until] { return keyboard.getTicksWatched() >= until; }, 20000);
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
        runPostedMessages();
        auto* field = opening.field();
        EXPECT_EQ (field != nullptr ? field->getText() : juce::String(), opening.untouched);
        EXPECT_EQ (window.heldNote(), 60) << "the note plays on";

        window.press ('x');
        runPostedMessages();
        ASSERT_NE (opening.field(), nullptr);
        EXPECT_EQ (opening.field()->getText(), "x") << "a key pressed after the opening types";
        window.letGo ('x');
        window.letGo ('z');
        EXPECT_EQ (window.noteOns - noteOnsBefore, 1) << "z once, x never";
        EXPECT_EQ (window.heldNote(), -1);
        window.press (juce::KeyPress::escapeKey);
        window.letGo (juce::KeyPress::escapeKey);
        closeAllAlerts();
        ASSERT_TRUE (pumpMessagesUntil (noModalComponent));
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
        EXPECT_TRUE (pumpMessagesUntil ([&] { return page.getViewTab (view).isLit(); }))
            << "the click shows the tab's view";
        for (const bool keyDownLate : {false, true, false})
            window.repeat ('z', keyDownLate);
    }
    EXPECT_EQ (window.noteOns, 1);
    EXPECT_EQ (window.heldNote(), 60);

    auto& header = window.editor.presetHeader;
    const std::pair<PresetNavButton*, juce::File> arrows[] = {{&header.nextButton, window.two},
                                                              {&header.previousButton, window.one}};
    for (const auto& [arrow, loaded] : arrows)
    {
        window.click (*arrow);
        ASSERT_TRUE (pumpMessagesUntil ([&window, loaded] { return window.rig.processor().presetFile == loaded; }));
        EXPECT_TRUE (pumpMessagesUntil ([&window] { return window.heldNote() == 60; }))
            << "the new preset plays the held key without a new press";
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
    runPostedMessages();
    EXPECT_EQ (onlyAlert().upToFirstOccurrenceOf ("|", false, false), "Initialize Preset");
    EXPECT_EQ (window.heldNote(), 64);
    window.letGo ('c');
    EXPECT_EQ (window.noteOns, 1);
}

// z and c held; Save Preset's name box takes the keyboard within the application, and the notes play on, also while
// the keyboard follows the pointer resting on the box or is left on the screen. Then another application takes it (the
// pointer may rest on the window meanwhile): the window hears no more of the keys, which read down from then on, and
// their notes end there. z is let go in the other application, c is still down as the window takes the keyboard back:
// c's repeats play nothing until c is let go and pressed again; z plays when pressed. The same for a key pressed in the
// other application while no note key was held.
TEST (HeldNoteKeyInTheWindow, NotesEndAsAnotherApplicationTakesTheKeyboardAndTheirKeysPlayOnlyWhenPressedAgain)
{
    HeldNoteKeyWindow window;
    DisplayPointer pointer;
    ASSERT_TRUE (juce::Process::isForegroundProcess()) << "the window has the display's keyboard";
    window.press ('z');
    window.press ('c');
    window.rig.processor().presetName = "Init"; // an unnamed preset asks for its name first
    window.click (window.editor.presetHeader.saveButton);
    ASSERT_TRUE (
        pumpMessagesUntil ([] { return nameBoxField() != nullptr && nameBoxField()->hasKeyboardFocus (true); }));
    // Long enough for the watch to end the notes of keys whose keyboard went elsewhere.
    const int ticksToLetGo = 3 * StandaloneKeyboardInput::kTicksAwayToLetGo;
    ASSERT_TRUE (window.watchTicks (ticksToLetGo));
    EXPECT_EQ (window.noteOffs, 0) << "the application's own box keeps the notes playing";
    // A window manager that gives the keyboard to the window under the pointer leaves it so over the box.
    AnotherApplication other;
    ASSERT_TRUE (pointer.moveTo (openAlerts().front()->getScreenBounds().getCentre()));
    ASSERT_TRUE (other.letTheKeyboardFollowThePointer());
    ASSERT_TRUE (window.watchTicks (ticksToLetGo));
    EXPECT_EQ (window.noteOffs, 0) << "the keys follow the pointer, which rests on the application's box";
    // So they do with the keyboard left on the screen, as a display without a window manager leaves it.
    ASSERT_TRUE (other.leaveTheKeyboardOnTheScreen());
    ASSERT_TRUE (window.watchTicks (ticksToLetGo));
    EXPECT_EQ (window.noteOffs, 0) << "the keys go to the window under the pointer, the application's box";
    closeAllAlerts();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openAlerts().empty(); }));
    ASSERT_TRUE (giveKeyboardFocus (window.editor.xyLoader));
    ASSERT_TRUE (juce::Process::isForegroundProcess());

    // A click into the other application's window, and the pointer back on the window while the keys are held.
    ASSERT_TRUE (other.takeTheKeyboard());
    ASSERT_TRUE (pointer.moveTo (window.screen.window().getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpMessagesUntil ([&window] { return window.noteOffs == 2; }));
    EXPECT_FALSE (juce::Process::isForegroundProcess());
    EXPECT_EQ (window.heldNote(), -1);
    EXPECT_TRUE (window.editor.standaloneKeyboard.getHeldKeys().empty());

    window.keysDown.erase ('z');
    ASSERT_TRUE (giveKeyboardFocus (window.editor.xyLoader));
    for (int repeat = 0; repeat < 3; ++repeat)
        window.repeat ('c');
    runPostedMessages();
    EXPECT_EQ (window.noteOns, 2) << "a key still down as the keyboard came back plays nothing";
    const auto& keyboard = window.editor.standaloneKeyboard;
    ASSERT_TRUE (pumpMessagesUntil ([&keyboard] { return keyboard.getKeysToLetGoFirst().count (L'z') == 0; }))
        << "the window finds z up";
    window.press ('z');
    EXPECT_EQ (window.noteOns, 3) << "z, let go in the other application, plays when pressed";
    window.letGo ('c');
    window.press ('c');
    EXPECT_EQ (window.noteOns, 4) << "c plays once pressed again";
    EXPECT_EQ (window.heldNote(), 64);
    window.letGo ('c');
    window.letGo ('z');
    EXPECT_EQ (window.noteOffs, 4);

    // With no key held: b, pressed in the other application, is still down as the window takes the keyboard back.
    ASSERT_TRUE (other.takeTheKeyboard());
    ASSERT_TRUE (pumpMessagesUntil ([&keyboard] { return keyboard.isKeyboardAway(); }, 20000))
        << "the window finds the keyboard with the other application";
    window.keysDown.insert ('b');
    ASSERT_TRUE (giveKeyboardFocus (window.editor.xyLoader));
    for (int repeat = 0; repeat < 3; ++repeat)
        window.repeat ('b');
    runPostedMessages();
    EXPECT_EQ (window.noteOns, 4) << "b plays nothing while it stays down";
    window.letGo ('b');
    window.press ('b');
    EXPECT_EQ (window.noteOns, 5) << "b plays once pressed again";
    window.letGo ('b');
}

// z held as one of the application's boxes opens; the pointer moves, without a click, onto another application's
// window or onto Velmo's, and the box closes (Escape, or the chooser's Cancel). The display then sends the keys to the
// window under the pointer. Over another application, which gets z's release, z's note ends (z reads down from then
// on); over Velmo's window, z plays on until it is let go.
TEST (HeldNoteKeyInTheWindow, ABoxClosingLeavesTheKeysWithTheWindowUnderThePointer)
{
    HeldNoteKeyWindow window;
    AnotherApplication other;
    DisplayPointer pointer;
    auto& header = window.editor.presetHeader;
    window.rig.processor().presetName = "Init"; // an unnamed preset asks for its name first
    const auto escape = [&window]
    {
        window.press (juce::KeyPress::escapeKey);
        window.letGo (juce::KeyPress::escapeKey);
    };
    struct Box
    {
        const char* what;
        std::function<void()> open, close;
    };
    const Box boxes[] = {
        {"Save Preset's name box", [&] { window.click (header.saveButton); }, escape},
        {"Initialize Preset", [&] { inAMessage ([&] { header.requestInitializePreset(); }); }, escape},
        {"the Load Preset chooser", [&] { window.click (header.loadButton); },
         [] // its Cancel answers the display's own Escape only
         {
             auto* chooser = juce::Component::getCurrentlyModalComponent();
             if (auto* cancel = textButton (*chooser, "Cancel"))
                 clickOnScreen (*chooser, cancel->getScreenBounds().getCentre());
         }},
    };
    const auto onTheWindow = window.screen.window().getScreenBounds().getCentre();
    const juce::Point<int> onTheOtherApplication{AnotherApplication::kLeft + AnotherApplication::kWidth / 2,
                                                 AnotherApplication::kTop + AnotherApplication::kHeight / 2};

    for (const auto& box : boxes)
        for (const bool ontoTheOtherApplication : {true, false})
        {
            SCOPED_TRACE (juce::String (box.what) + (ontoTheOtherApplication ? ", the pointer on another application"
                                                                             : ", the pointer on Velmo"));
            ASSERT_TRUE (pointer.moveTo (onTheWindow));
            ASSERT_TRUE (giveKeyboardFocus (window.editor.xyLoader));
            ASSERT_TRUE (pumpMessagesUntil (
                [&window] { return window.editor.standaloneKeyboard.getKeysToLetGoFirst().empty(); }));
            const int noteOffsBefore = window.noteOffs;
            window.press ('z');
            box.open();
            ASSERT_TRUE (pumpMessagesUntil (
                []
                {
                    auto* open = juce::Component::getCurrentlyModalComponent();
                    return open != nullptr && open->hasKeyboardFocus (true);
                }));
            ASSERT_TRUE (pointer.moveTo (ontoTheOtherApplication ? onTheOtherApplication : onTheWindow));
            box.close();
            ASSERT_TRUE (pumpMessagesUntil (noModalComponent));
            if (ontoTheOtherApplication)
            {
                EXPECT_TRUE (pumpMessagesUntil ([&] { return window.noteOffs == noteOffsBefore + 1; }))
                    << "z's note ends";
                window.keysDown.erase ('z'); // let go in the other application
            }
            else
            {
                ASSERT_TRUE (window.watchTicks (3 * StandaloneKeyboardInput::kTicksAwayToLetGo));
                EXPECT_EQ (window.noteOffs, noteOffsBefore) << "z plays on";
                window.letGo ('z');
                EXPECT_EQ (window.noteOffs, noteOffsBefore + 1);
            }
            EXPECT_EQ (window.heldNote(), -1);
        }
}
