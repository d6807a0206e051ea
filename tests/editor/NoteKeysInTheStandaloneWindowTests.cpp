// The standalone application's own window, as the application compiles it (with the project's patch).
#define JucePlugin_Build_Standalone 1
#define JucePlugin_Enable_IAA 0

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/TemporaryHome.h"
#include "support/gui/DisplayPointer.h"
#include "support/gui/InAMessage.h"
#include "support/gui/OpenMenus.h"
#include "support/gui/SyntheticInput.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace velmo::test;

namespace
{
// The program is the standalone application while it lives: the processor and the window's header ask.
struct AsTheStandaloneApplication
{
    juce::JUCEApplicationBase::CreateInstanceFunction previous = juce::JUCEApplicationBase::createInstance;
    juce::AudioProcessor::WrapperType previousWrapper = juce::PluginHostType::jucePlugInClientCurrentWrapperType;

    AsTheStandaloneApplication()
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }

    ~AsTheStandaloneApplication()
    {
        juce::JUCEApplicationBase::createInstance = previous;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapper;
    }
};

juce::Array<juce::StandalonePluginHolder::PluginInOuts> stereoOut()
{
    juce::Array<juce::StandalonePluginHolder::PluginInOuts> channels;
    channels.add ({0, 2});
    return channels;
}

// The pointer's presses and releases as the windows have seen them.
juce::MouseInputSource mouse()
{
    return juce::Desktop::getInstance().getMainMouseSource();
}

// The standalone application's window on screen, its computer keyboard on, its keys down exactly while the test holds
// them, and the display's own pointer. Keys reach the window as the display sends them to it: Velmo's window has the
// keyboard, or the keys follow the pointer resting on it.
struct StandaloneWindow
{
    TemporaryHome home;
    AsTheStandaloneApplication application;
    juce::StandaloneFilterWindow window{"Velmo", juce::Colours::black, nullptr, false, {}, nullptr, stereoOut()};
    VelmoAudioProcessor& processor = dynamic_cast<VelmoAudioProcessor&> (*window.getAudioProcessor());
    VelmoAudioProcessorEditor& editor = dynamic_cast<VelmoAudioProcessorEditor&> (*processor.getActiveEditor());
    DisplayPointer pointer;
    std::set<int> keysDown;
    int noteOns = 0;
    int noteOffs = 0;

    StandaloneWindow()
    {
        inAMessage (
            [this]
            {
                window.setVisible (true);
                window.toFront (true);
                editor.setStandaloneKeyboardEnabled (true);
                editor.standaloneKeyboard.setKeyDownQuery ([this] (int key) { return keysDown.count (key) != 0; });
            });
        processor.onMidiInputNote = [this] (bool isNoteOn, int, int)
        {
            noteOns += isNoteOn ? 1 : 0;
            noteOffs += isNoteOn ? 0 : 1;
        };
        pointer.moveTo (window.getScreenBounds().getCentre());
    }

    ~StandaloneWindow()
    {
        pointer.releaseLeftButton();
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // Dialogs are deleted once their modal state has ended, before the window whose audio settings they show.
        pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        runPostedMessages();
        processor.onMidiInputNote = nullptr;
    }

    juce::Point<int> titleBar() { return window.getScreenPosition() + juce::Point{window.getWidth() / 2, 10}; }

    // The first block's menu, as a right click on the block opens it.
    bool openTheBlockMenu()
    {
        inAMessage (
            [this]
            {
                auto& xy = editor.xyLoader;
                xy.showBlockContextMenu (0, xy.getScreenBounds().getCentre(), true);
            });
        return pumpMessagesUntil ([] { return openMenuWindow() != nullptr; });
    }

    juce::Point<int> optionsButton()
    {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == "Options")
                return button->getScreenBounds().getCentre();
        return {};
    }

    void press (juce::juce_wchar key)
    {
        keysDown.insert ((int) key);
        inAMessage (
            [&]
            {
                window.getPeer()->handleKeyUpOrDown (true);
                window.getPeer()->handleKeyPress (characterKey (key));
            });
    }

    void letGo (juce::juce_wchar key)
    {
        keysDown.erase ((int) key);
        inAMessage ([&] { window.getPeer()->handleKeyUpOrDown (false); });
        pumpMessagesUntil ([&] { return editor.standaloneKeyboard.getHeldKeys().count ((wchar_t) key) == 0; });
    }

    // A press and release of the display's left button, as quick as a hand's (a menu that opens under the pointer
    // takes a slow release there for a choice), until the windows have seen both.
    bool clickOn (juce::Point<int> at)
    {
        const auto downBefore = mouse().getLastMouseDownTime();
        pointer.moveTo (at);
        pointer.pressLeftButton();
        pointer.releaseLeftButton();
        return pumpMessagesUntil ([downBefore]
                                  { return mouse().getLastMouseDownTime() != downBefore && !mouse().isDragging(); });
    }

    bool dragTheWindowBy (juce::Point<int> offset)
    {
        const auto from = window.getScreenPosition();
        pointer.moveTo (titleBar());
        pointer.pressLeftButton();
        bool moved = pumpMessagesUntil ([] { return mouse().isDragging(); });
        const auto grip = titleBar();
        for (int step = 1; step <= 4; ++step)
        {
            const auto by = offset * step / 4;
            pointer.moveTo (grip + by);
            moved = pumpMessagesUntil ([&] { return window.getScreenPosition() == from + by; }) && moved;
        }
        pointer.releaseLeftButton();
        return pumpMessagesUntil ([] { return !mouse().isDragging(); }) && moved;
    }

    bool openTheMenu (juce::Point<int> button)
    {
        return clickOn (button) && pumpMessagesUntil ([] { return openMenuWindow() != nullptr; });
    }

    static juce::DialogWindow* audioSettings()
    {
        return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    // Chosen from the Options menu with the keyboard.
    bool openTheAudioSettings()
    {
        if (!openTheMenu (optionsButton()))
            return false;
        auto* menu = openMenuWindow();
        auto* item = menuItem (*menu, "Audio/MIDI Settings...");
        return item != nullptr && chooseMenuItem (*menu, *item) &&
               pumpMessagesUntil ([] { return audioSettings() != nullptr; });
    }

    bool escapeTheAudioSettings()
    {
        pointer.moveTo (window.getScreenBounds().getCentre());
        return sendKeyThroughPeer (*audioSettings(), juce::KeyPress (juce::KeyPress::escapeKey));
    }
};

bool noModalComponent()
{
    return juce::Component::getCurrentlyModalComponent() == nullptr;
}
} // namespace

// Gestures on the standalone window outside the plug-in's own window (its title bar, a drag by it, menus closed by a
// click on it, the audio settings closed by Escape) leave the keyboard with the plug-in: a note key pressed
// next plays, and a key held across the gesture keeps its note until it is let go.
TEST (NoteKeysInTheStandaloneWindow, PlayAfterClicksOnTheFrameDragsAndMenusOrDialogsClosing)
{
    StandaloneWindow window;
    struct Gesture
    {
        const char* what;
        std::function<bool (StandaloneWindow&)> make;
    };
    const Gesture gestures[] = {
        {"a click on the title bar", [] (StandaloneWindow& w) { return w.clickOn (w.titleBar()); }},
        {"the Options menu closed by a click on the title bar",
         [] (StandaloneWindow& w) { return w.openTheMenu (w.optionsButton()) && w.clickOn (w.titleBar()); }},
        {"the preset menu closed by a click on the title bar",
         [] (StandaloneWindow& w)
         {
             auto& browser = w.editor.presetHeader.presetBrowser.getButton();
             return w.openTheMenu (browser.getScreenBounds().getCentre()) && w.clickOn (w.titleBar());
         }},
        {"a block's menu closed by a click on the title bar",
         [] (StandaloneWindow& w) { return w.openTheBlockMenu() && w.clickOn (w.titleBar()); }},
        {"the audio settings closed by Escape, the pointer resting on the window",
         [] (StandaloneWindow& w) { return w.openTheAudioSettings() && w.escapeTheAudioSettings(); }},
        // Last: the window is elsewhere from then on.
        {"a drag of the window by its title bar",
         [] (StandaloneWindow& w) {
             return w.dragTheWindowBy ({-40, -30});
         }},
    };

    for (const auto& gesture : gestures)
    {
        SCOPED_TRACE (gesture.what);
        ASSERT_TRUE (giveKeyboardFocus (window.editor.xyLoader)) << "as after a click on the grid";
        const int noteOnsBefore = window.noteOns;
        const int noteOffsBefore = window.noteOffs;
        window.press ('z');
        ASSERT_TRUE (gesture.make (window));
        ASSERT_TRUE (pumpMessagesUntil (noModalComponent));
        window.press ('z'); // a repeat of the held key
        window.press ('c');
        EXPECT_EQ (window.noteOns - noteOnsBefore, 2) << "z once, then c";
        EXPECT_EQ (window.noteOffs - noteOffsBefore, 0) << "z plays on";
        EXPECT_TRUE (window.editor.hasKeyboardFocus (true));
        window.letGo ('c');
        window.letGo ('z');
        EXPECT_EQ (window.noteOffs - noteOffsBefore, 2);
    }
}
