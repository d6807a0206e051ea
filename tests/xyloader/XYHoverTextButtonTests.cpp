#include "support/gui/SyntheticInput.h"
#include "xyloader/XYHoverTextButton.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The tab button reports the pointer coming and going, and hands popup clicks to its hook without pressing.
TEST (XYHoverTextButton, APopupClickGoesToItsHookAndNeverPresses)
{
    XYHoverTextButton button;
    button.setBounds (0, 0, 60, 12);
    std::vector<juce::String> heard;
    button.onHoverChanged = [&] (bool over) { heard.push_back (over ? "over" : "gone"); };
    button.onRightClick = [&] (juce::Point<int> at) { heard.push_back ("popup " + at.toString()); };
    button.onClick = [&] { heard.push_back ("click"); };

    SyntheticMouse mouse (button);
    mouse.enter ({5, 5});
    for (const auto mods : {rightButton(), leftButton (juce::ModifierKeys::ctrlModifier)})
    {
        mouse.click ({30, 6}, mods);
        EXPECT_FALSE (button.isDown());
    }
    mouse.exit ({70, 5});
    const auto screen = button.localPointToGlobal (juce::Point<int> (30, 6)).toString();
    EXPECT_EQ (heard, (std::vector<juce::String>{"over", "popup " + screen, "popup " + screen, "gone"}));

    // Without the hook a popup click does nothing at all.
    heard.clear();
    button.onRightClick = nullptr;
    mouse.click ({30, 6}, rightButton());
    pumpMessages (10);
    EXPECT_TRUE (heard.empty());
}
