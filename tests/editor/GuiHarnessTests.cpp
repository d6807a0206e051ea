/*
 * Checks the tools the other window tests rely on: on-screen windows, rendering, pixel reading and
 * synthetic mouse input. A two-coloured component is shown, captured and clicked, and it records
 * what reached it.
 */
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
struct TwoTone : juce::Component
{
    int presses = 0;
    juce::ModifierKeys lastMods;
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::orange);
        // Only the left half is orange: at width 120 that is x 0 to 59, so the samples at 10 and
        // 110 fall well inside each colour.
        g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 2));
    }
    void mouseDown (const juce::MouseEvent& e) override
    {
        ++presses;
        // Kept because the event is gone once the click returns.
        lastMods = e.mods;
    }
};
} // namespace

// The window tests need a display: a real window is painted and captured, and the
// synthetic events reach the component's handlers with their modifiers.
TEST (GuiHarness, PaintsInARealWindowAndDeliversSyntheticEvents)
{
    ASSERT_GT (juce::Desktop::getInstance().getDisplays().displays.size(), 0);

    TwoTone tone;
    OnScreen screen (tone, 120, 40);
    ASSERT_TRUE (tone.isShowing());

    auto image = renderComponent (tone);
    saveScreenshot (image, "harness/two-tone.png");
    EXPECT_FALSE (isUniform (image));
    EXPECT_TRUE (coloursClose (pixelAt (image, 10, 10), juce::Colours::orange));
    EXPECT_TRUE (coloursClose (pixelAt (image, 110, 10), juce::Colours::black));

    SyntheticMouse mouse (tone);
    mouse.click ({5, 5}, rightButton (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (tone.presses, 1);
    EXPECT_TRUE (tone.lastMods.isRightButtonDown());
    EXPECT_TRUE (tone.lastMods.isCtrlDown());
}
