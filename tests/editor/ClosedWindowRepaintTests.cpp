#include "editor/FileActionsRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// What a closed file chooser or name box uncovered shows the window again, on the screen as the display server holds
// it (a grab of the screen, not a render of the components), with no pointer or key to wake the window: the area's
// pixels are what the window paints there. How soon is the display's and the machine's speed, which a test does not
// judge.

namespace
{
// The windows on the desktop other than those given.
std::vector<juce::Component*> otherWindows (const std::vector<juce::Component*>& known)
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); std::find (known.begin(), known.end(), window) == known.end())
            windows.push_back (window);
    return windows;
}

std::vector<juce::Component*> allWindows()
{
    return otherWindows ({});
}

// The share of pixels of two images of one size whose colours lie close.
double shareAlike (const juce::Image& a, const juce::Image& b)
{
    int alike = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), 16))
                ++alike;
    return (double) alike / (double) std::max (1, a.getWidth() * a.getHeight());
}

// Nearly every pixel: a control the pointer or the focus left may still change its shade in the frame after.
constexpr double kShowsTheWindow = 0.97;

// Clicks the box's button with the text, as a person's click arrives. (The chooser's buttons take their keys only when
// the display reports the key held, which a key sent to the window is not.)
void clickButtonOf (juce::Component& box, const juce::String& text)
{
    for (auto* button : box.getChildren())
        if (auto* textButton = dynamic_cast<juce::TextButton*> (button); textButton != nullptr)
            if (textButton->getButtonText() == text)
                return clickOnScreen (box, textButton->getScreenBounds().getCentre());
    for (auto* child : box.getChildren())
        clickButtonOf (*child, text);
}

struct ClosedWindow
{
    const char* name;
    std::function<void()> open;
    std::function<void (juce::Component& box)> close;
};
} // namespace

TEST (ClosedWindowRepaint, WhatAClosedChooserOrNameBoxUncoveredShowsTheWindowAgainUnwoken)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    auto& editor = files.editor();
    editor.launchFileChooser = makeNativeFileChooserLauncher (editor.fileChooser); // the framework's own chooser
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    // The pointer rests outside the window: nothing but the closing may wake it.
    juce::Desktop::setMousePosition ({1590, 990});
    pumpMessages (100);

    auto& xy = editor.xyLoader;
    constexpr int renameItem = 6;
    xy.menuPresenter = [] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> answer)
    { answer (renameItem); };
    auto clickHeaderButton = [&] (juce::Button& button)
    { clickOnScreen (screen.window(), button.getScreenBounds().getCentre()); };

    const ClosedWindow cases[] = {
        {"Load Preset, Cancel", [&] { clickHeaderButton (editor.presetHeader.loadButton); },
         [] (juce::Component& box) { clickButtonOf (box, "Cancel"); }},
        {"Rename Pattern, Escape",
         [&xy]
         {
             SyntheticMouse mouse (xy);
             mouse.press (xy.blockToRect (xy.blocks[1]).getCentre(), rightButton());
             mouse.releaseHere();
         },
         [] (juce::Component& box) { sendKeyThroughPeer (box, juce::KeyPress (juce::KeyPress::escapeKey)); }},
        // The preset is named, so Save goes straight to the chooser: the file is written.
        {"Save Preset, Save",
         [&]
         {
             files.processor().presetName = "Kept";
             clickHeaderButton (editor.presetHeader.saveButton);
         },
         [] (juce::Component& box) { clickButtonOf (box, "Save"); }},
    };

    const auto known = allWindows();
    for (const auto& closed : cases)
    {
        const auto name = juce::String (closed.name);
        const auto shotName = name.toLowerCase().removeCharacters (",").replaceCharacter (' ', '-');
        closed.open();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !otherWindows (known).empty(); })) << name << ": nothing opened";
        auto* box = otherWindows (known).back();
        const auto area = box->getScreenBounds().getIntersection (editor.getScreenBounds());
        ASSERT_FALSE (area.isEmpty()) << name;
        const auto windowThere = [&] { return editor.createComponentSnapshot (area - editor.getScreenPosition()); };
        ASSERT_TRUE (pumpMessagesUntil ([&] { return shareAlike (grabScreenArea (area), windowThere()) < 0.5; }))
            << name << ": the grab shows the box over the window";
        saveScreenshot (grabScreenArea (area), "closed-window-repaint/" + shotName + "-open.png");

        // The name box takes its Escape from the keyboard focus, which it takes on opening.
        ASSERT_TRUE (pumpMessagesUntil (
            [box]
            {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                return focused != nullptr && (focused == box || box->isParentOf (focused));
            }))
            << name << ": the box does not hold the keyboard focus";
        closed.close (*box);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return otherWindows (known).empty(); })) << name << ": the box stays";

        double alike = 0.0;
        const bool shown = pumpMessagesUntil (
            [&]
            {
                alike = shareAlike (grabScreenArea (area), windowThere());
                return alike >= kShowsTheWindow;
            });
        saveScreenshot (grabScreenArea (area), "closed-window-repaint/" + shotName + "-closed.png");
        EXPECT_TRUE (shown) << name << ": " << juce::roundToInt (alike * 100.0)
                            << " % of the area the box uncovered shows the window";
    }
    EXPECT_TRUE (files.presets.getChildFile ("Kept.vlmp").existsAsFile()) << "the chooser's Save saved";
}
