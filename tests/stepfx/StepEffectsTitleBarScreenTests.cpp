/*
 * Renders the page's title row and checks its layout, its texts and its open menus. TitleScreen
 * prepares a pattern and the providers the page asks for outside data, loads the page and shows it
 * in a window of the given width. Tests then take a picture with shoot(), or open a combo's real
 * popup with shootMenu(), which returns the menu's bounds. Checks on the pictures are loose, using
 * colour counts and tolerances, while the combo texts are compared exactly.
 */
#include "editor/WindowPalette.h"
#include "stepfx/StepEffects.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The title row as the musician sees it: the pattern cluster, the routing and play-mode controls, a void pattern,
// and the routing menus open.

namespace
{
struct TitleScreen
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (WindowPalette::panelMiddle); }
    };

    // The pattern and the providers are set before reloadFromModel, which builds the title from
    // them. Passing false for withProvider leaves the page without a source for the play-mode
    // state.
    TitleScreen (int width, const std::function<void (StepFxPattern&)>& setUp, bool withProvider = true)
    {
        setUp (pattern);
        page.sourcePatternsProvider = [] { return stepfx::SourcePatternList{{0, "Bass"}, {1, ""}, {2, "Lead"}}; };
        // The provider reads the member each time it is asked, so a test can change state after
        // construction and the page gets the new values at its next query.
        if (withProvider)
            page.setPermanentSequenceControlStateProvider ([this] { return state; });
        backdrop.addAndMakeVisible (page);
        page.setSelectedPatternInfo ("Filter Sweep", "C2 - C4");
        page.setStaticPatternNotesProvider ([] { return std::vector<int> (4, 60); });
        page.reloadFromModel (false);
        page.switchView (StepEffects::stepsView);
        screen = std::make_unique<OnScreen> (backdrop, width, 355);
        backdrop.setBounds (0, 0, width, 355);
        page.setBounds (0, 0, width, 355);
        pumpMessages (20);
    }

    // Closes a menu that a failed test may have left open and pumps the messages before the window
    // and the page are destroyed.
    ~TitleScreen()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    juce::Image shoot (const juce::String& name)
    {
        // Lets changes made since construction settle before the picture is taken.
        pumpMessages (20);
        const auto image = renderComponent (backdrop);
        saveScreenshot (image, "stepfx/" + name);
        return image;
    }

    // Opens the combo's real menu, saves the screen with it, and gives the menu window's bounds.
    juce::Rectangle<int> shootMenu (juce::ComboBox& combo, const juce::String& name)
    {
        // The popup needs a focused window: it closes itself while no window has the focus.
        giveKeyboardFocus (combo);
        combo.showPopup();
        pumpMessages (80);
        auto area = screen->window().getScreenBounds();
        // Grows over each visible desktop component except the test window. If no menu opened it
        // stays empty, and its height of 0 fails the callers' checks.
        juce::Rectangle<int> menu;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i);
                c != nullptr && c->isVisible() && c != &screen->window())
                menu = menu.getUnion (c->getScreenBounds());
        area = area.getUnion (menu).getIntersection ({0, 0, 1600, 1000});
        saveScreenshot (renderScreenArea (area), "stepfx/" + name);
        // The menu is closed before returning, so one screen can open several in turn; the bounds
        // returned are those it had while open.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (40);
        return menu;
    }

    juce::Colour centreOf (const juce::Image& image, juce::Component& c)
    {
        // Samples 4 pixels in from the left edge, at half height. The bounds are relative to the
        // component's parent, so the point is right only if that parent's origin is also the
        // image's.
        return pixelAt (image, c.getX() + 4, c.getBounds().getCentreY());
    }

    StepFxPattern pattern;
    // The values are matched to fields by position, so a new order in that struct would change
    // their meaning here.
    StepEffects::PermanentSequenceControlState state{2, true, 1, 0, 0, false, true};
    // The page is declared after the backdrop and before the window: the window is destroyed
    // first, then the page, which leaves its parent while that still exists.
    Backdrop backdrop;
    StepEffects page{pattern};
    std::unique_ptr<OnScreen> screen;
};

bool bluish (juce::Colour c)
{
    // Green plays no part: blue has to exceed red by more than 30, so a grey fails.
    return c.getBlue() > c.getRed() + 30;
}

// Source block 2 is "Lead" in the list the fixture provides, and channel 1000 makes the combo name
// that block instead of a channel number. The factor 4 is shown as "x4".
void listenToLead (StepFxPattern& p)
{
    p.midiInChannel = 1000;
    p.internalMidiSourceBlock = 2;
    p.internalMidiClockMultiplier = 4;
}
} // namespace

TEST (StepEffectsTitleBarScreens, TheTitleRowAtTheDefaultSizeWithAndWithoutAPatternInput)
{
    {
        TitleScreen screen (561, [] (StepFxPattern& p) { p.midiInChannel = 5; });
        const auto image = screen.shoot ("title-default.png");
        const auto plate = screen.page.getPatternTitleBarBounds();
        EXPECT_TRUE (
            coloursClose (pixelAt (image, plate.getX() + 3, plate.getBottom() - 3), juce::Colour (0xff202124), 8))
            << "the title plate";
        EXPECT_TRUE (bluish (screen.centreOf (image, screen.page.getVelocityThroughButton()))) << "Vel is on";
        // More than 12 colours in the top 48 pixels means that the title's controls were painted,
        // not just its plate.
        EXPECT_GT (countDistinctColours (image.getClippedImage ({0, 0, 561, 48})), 12);
        EXPECT_EQ (screen.page.getMidiInCombo().getText(), "In: 5");
        EXPECT_EQ (screen.page.getPlayModeCombo().getText(), "Trig Refresh");
    }
    {
        TitleScreen screen (561, listenToLead);
        screen.shoot ("title-multiplier.png");
        EXPECT_TRUE (screen.page.getClockMultiplierCombo().isShowing());
        EXPECT_EQ (screen.page.getClockMultiplierCombo().getText(), "x4");
        EXPECT_EQ (screen.page.getMidiInCombo().getText(), "In: Lead");
    }
    {
        TitleScreen screen (400, [] (StepFxPattern&) {});
        const auto image = screen.shoot ("title-400.png");
        EXPECT_GT (countDistinctColours (image.getClippedImage ({0, 0, 400, 48})), 12);
        // In the narrow window the title plate has to give way: it may touch the velocity button
        // but not run under it.
        EXPECT_LE (screen.page.getPatternTitleBarBounds().getRight(), screen.page.getVelocityThroughButton().getX());
    }
}

TEST (StepEffectsTitleBarScreens, NoProviderAndAVoidPattern)
{
    {
        TitleScreen screen (
            561, [] (StepFxPattern&) {}, false);
        const auto image = screen.shoot ("title-no-provider.png");
        // Without a state provider the Play Mode combo is disabled, though the row must still be
        // drawn.
        EXPECT_FALSE (screen.page.getPlayModeCombo().isEnabled());
        EXPECT_FALSE (isUniform (image.getClippedImage ({0, 0, 561, 48})));
    }
    {
        TitleScreen screen (561, [] (StepFxPattern& p) { p.midiInChannel = -1; });
        // Changed before the void mode is switched on, so the picture is taken with the new state.
        screen.state.octaveShift = 1;
        screen.page.setVoidPatternMode (true);
        const auto image = screen.shoot ("void-pattern.png");
        EXPECT_TRUE (screen.page.getVoidPatternLabel().isShowing());
        EXPECT_FALSE (screen.page.getPatternBrowser().isShowing());
        EXPECT_EQ (screen.page.getMidiInCombo().getText(), "In: Off");
        // Below the title the void page is bare.
        EXPECT_LT (countDistinctColours (image.getClippedImage ({0, 60, 561, 290})), 6);
    }
}

TEST (StepEffectsTitleBarScreens, TheRoutingAndPlayModeMenus)
{
    {
        TitleScreen screen (561, listenToLead);
        // Both menus open on the same screen, one after the other, which works because shootMenu
        // closes the first before it returns.
        const auto menu = screen.shootMenu (screen.page.getMidiInCombo(), "midi-in-menu.png");
        EXPECT_GT (menu.getHeight(), 200) << "the MIDI In menu is open";
        const auto play = screen.shootMenu (screen.page.getPlayModeCombo(), "play-mode-menu.png");
        EXPECT_GT (play.getHeight(), 60) << "the Play Mode menu is open";
    }
    {
        TitleScreen screen (561, listenToLead);
        screen.page.madrigalRoutingContextProvider = [] (const StepFxPattern&) {
            return StepEffects::MadrigalRoutingContext{true, true, true, {{2, "Lead"}, {4, "Pads"}}};
        };
        // The routing provider was set after the constructor had loaded the page, so a second load
        // is needed for the combo to take up the combined text.
        screen.page.reloadFromModel (false);
        EXPECT_EQ (screen.page.getMidiInCombo().getText(), "In: Madrigal + Lead");
        const auto menu = screen.shootMenu (screen.page.getMidiInCombo(), "madrigal-in-menu.png");
        EXPECT_GT (menu.getHeight(), 60) << "the madrigal menu is open";
    }
}
