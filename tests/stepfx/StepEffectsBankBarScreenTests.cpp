/*
 * Draws the StepEffects page in an on-screen window and judges the bank bar by the pixels and
 * letters of its buttons, and the bank menu by the height of its window. Each test fills the
 * pattern through a callback, the page reloads from it, and messages are pumped so that layout and
 * painting are done before a picture is taken. Screenshots are saved along the way, but the checks
 * use the image in memory and the bounds on the desktop.
 */
#include "editor/WindowPalette.h"
#include "stepfx/StepEffects.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The bank bar as the musician sees it: which bank plays, which is edited, which hold a note, which are off and
// which is the prime; and its menu, with and without a prime bank.

namespace
{
// Holds the pattern, the page built on it, the backdrop and the window. Members are destroyed in
// reverse order, so the window goes before the backdrop and page it shows, and the pattern goes
// last.
struct BankBarScreen
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (WindowPalette::panelMiddle); }
    };

    explicit BankBarScreen (const std::function<void (StepFxPattern&)>& setUp)
    {
        // The page already exists at this point, so what the callback changes reaches it through
        // reloadFromModel below.
        setUp (pattern);
        backdrop.addAndMakeVisible (page);
        page.setSelectedPatternInfo ("Banks", "C2 - C4");
        page.setStaticPatternNotesProvider ([] { return std::vector<int> (6, 60); });
        page.reloadFromModel (false);
        page.switchView (StepEffects::stepsView);
        screen = std::make_unique<OnScreen> (backdrop, 561, 355);
        page.setBounds (0, 0, 561, 355);
        pumpMessages (20);
    }

    ~BankBarScreen()
    {
        // This body runs before the members are destroyed, so a menu still open is closed while
        // the page and its buttons exist; pumping lets the closing finish.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    // The row of tabs and the bank bar, where the buttons are.
    juce::Image shootBar (const juce::String& name)
    {
        const auto image = renderComponent (backdrop);
        // The crop spans from the Cut knob to bank D's button with a margin of 4 pixels, and is
        // widened to the left edge. The whole image is returned, so positions on the page still
        // fit it.
        const auto bar = page.getBankButton (3).getBounds().getUnion (page.getCutKnob().getBounds()).expanded (4);
        saveScreenshot (image.getClippedImage (bar.withLeft (0)), "stepfx/" + name);
        return image;
    }

    // The button's face a little below its centre, clear of its letter.
    juce::Colour face (const juce::Image& image, int bank)
    {
        // The page sits at the backdrop's origin, so the button's bounds serve as image positions.
        // The sample lies 3 pixels in from the left edge.
        const auto r = page.getBankButton (bank).getBounds();
        return pixelAt (image, r.getX() + 3, r.getCentreY());
    }

    // Opens the bank's real menu, saves the screen with it, and gives the menu window's bounds.
    juce::Rectangle<int> shootMenu (int bank, const juce::String& name)
    {
        giveKeyboardFocus (page.getBankButton (bank));
        page.showBankContextMenu (bank);
        pumpMessages (80);
        auto area = screen->window().getScreenBounds();
        // The menu is found as the union of the other visible desktop windows, so an open sub-menu
        // would count too. With no menu the rectangle stays empty, and the caller's height check
        // fails.
        juce::Rectangle<int> menu;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i);
                c != nullptr && c->isVisible() && c != &screen->window())
                menu = menu.getUnion (c->getScreenBounds());
        area = area.getUnion (menu).getIntersection ({0, 0, 1600, 1000});
        saveScreenshot (renderScreenArea (area), "stepfx/" + name);
        // Closed before returning, so that the next shot doesn't count this menu's window as its
        // own.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (40);
        return menu;
    }

    StepFxPattern pattern;
    StepEffects page{pattern};
    Backdrop backdrop;
    std::unique_ptr<OnScreen> screen;
};

// The margins keep grey out of both colours: the idle D is allowed a difference of less than 20,
// while blue needs more than 30 and yellow more than 40.
bool bluish (juce::Colour c)
{
    return c.getBlue() > c.getRed() + 30;
}
bool yellowish (juce::Colour c)
{
    return c.getRed() > c.getBlue() + 40;
}
} // namespace

TEST (StepEffectsBankBarScreens, MonoAndPolyBars)
{
    {
        // Three different banks play, are edited and are prime, so each mark can be told from the
        // others, and D carries none of them.
        BankBarScreen screen (
            [] (StepFxPattern& p)
            {
                p.liveBank = 0;
                p.cueBank = 2;
                p.primeBank = 1;
            });
        const auto image = screen.shootBar ("bank-bar-mono.png");
        EXPECT_EQ (screen.page.getBankButton (1).getButtonText(), "B*");
        EXPECT_TRUE (bluish (screen.face (image, 0))) << "A plays";
        EXPECT_TRUE (yellowish (screen.face (image, 2))) << "C is edited";
        const auto d = screen.face (image, 3);
        EXPECT_LT (std::abs (d.getRed() - d.getBlue()), 20) << "D is idle grey";
    }
    {
        BankBarScreen screen (
            [] (StepFxPattern& p)
            {
                p.midiInputHandling = 1;
                p.primeBank = 2;
                p.banks[3].patternBankActive = false;
            });
        // Bit 0 is bank A and bit 2 is bank C, so these two hold notes.
        screen.page.setMidiActiveBankMask (0b0101);
        pumpMessages (20);
        const auto image = screen.shootBar ("bank-bar-poly.png");
        EXPECT_EQ (screen.page.getBankButton (2).getButtonText(), "C*");
        // A switched-off bank shows its letter in lower case; the star marks the prime.
        EXPECT_EQ (screen.page.getBankButton (3).getButtonText(), "d");
        EXPECT_TRUE (bluish (screen.face (image, 0))) << "A plays and holds a note";
        EXPECT_TRUE (bluish (screen.face (image, 2))) << "C holds a note";
        // Brightness runs from 0 to 1, so D has to be darker by more than a tenth, not just by a
        // rounding difference.
        EXPECT_LT (screen.face (image, 3).getBrightness() + 0.1f, screen.face (image, 1).getBrightness())
            << "the switched-off D is darker than the idle B";
    }
}

TEST (StepEffectsBankBarScreens, BankMenuWithAndWithoutAPrime)
{
    BankBarScreen screen ([] (StepFxPattern&) {});
    // Both shots use bank B's menu, so the prime set in between is the only change that can alter
    // the height.
    const auto plain = screen.shootMenu (1, "bank-menu.png");
    ASSERT_GT (plain.getHeight(), 100) << "the menu is open";
    screen.page.setPrimeBank (1);
    pumpMessages (20);
    const auto primed = screen.shootMenu (1, "bank-menu-prime.png");
    EXPECT_LT (primed.getHeight(), plain.getHeight()) << "no swap sub-menu";
}
