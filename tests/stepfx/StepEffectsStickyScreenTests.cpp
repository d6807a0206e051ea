/*
 * Renders the step page in a real window and checks what can be seen on it: knob face colours, the
 * two popup menus and the light on the playing row. StickyScreen fills the first bank, has the
 * page load it and puts the page on screen; a test then renders the backdrop, or the screen area
 * including open menus, and samples pixels. Images are also saved under "stepfx/". Pixel checks
 * are paired with slider values, so a failure shows whether the drawing or the value is wrong.
 * Modes are stored as 0 for a follower, 1 for authored and 2 for an anchor.
 */
#include "editor/WindowPalette.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxLabels.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using namespace stepfx;

namespace
{
// The page on the window's panel, showing rows whose entries the test sets.
struct StickyScreen
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (WindowPalette::panelMiddle); }
    };

    // The four lane lists get the same length before setUp runs, because setUp writes to rows by
    // index. The model and the notes provider must both be in place before reloadFromModel, which
    // fills the page from them.
    StickyScreen (int rows, const std::function<void (StepFxBankData&)>& setUp)
    {
        auto& bank = pattern.banks[0];
        for (auto* list :
             {&bank.patternEntries, &bank.patternAlt2Entries, &bank.patternAlt3Entries, &bank.patternAlt4Entries})
            list->resize ((size_t) rows);
        setUp (bank);
        backdrop.addAndMakeVisible (page);
        page.setSelectedPatternInfo ("Sticky Arp", "C2 - C4");
        page.setStaticPatternNotesProvider (
            [rows]
            {
                std::vector<int> notes;
                // Notes climb by 7 and wrap within 24 semitones: six rows give 48, 55, 62, 69, 52
                // and 59.
                for (int r = 0; r < rows; ++r)
                    notes.push_back (48 + (r * 7) % 24);
                return notes;
            });
        page.reloadFromModel (false);
        page.switchView (StepEffects::stepsView);
        screen = std::make_unique<OnScreen> (backdrop, 561, 355);
        backdrop.setBounds (0, 0, 561, 355);
        page.setBounds (0, 0, 561, 355);
        pumpMessages (20);
    }

    // A menu left open by a test is closed here, and the messages are pumped while the page and
    // its window still exist.
    ~StickyScreen()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    // The result is in the page's coordinates. It also serves as a place in the rendered backdrop
    // because the page sits at 0, 0 there.
    juce::Rectangle<int> knobArea (int column, int row)
    {
        auto& knob = page.getKnob (column, row);
        return page.getLocalArea (&knob, knob.getLocalBounds());
    }

    // The page and every open menu, as the screen shows them; menuArea is where the menus lie in the image.
    juce::Image shootWithMenus (const juce::String& name)
    {
        auto area = screen->window().getScreenBounds();
        // Each visible desktop component other than the test window is taken for a menu. With none
        // open this stays empty, and the tests read that as "no menu".
        juce::Rectangle<int> menus;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i);
                c != nullptr && c->isVisible() && c != &screen->window())
                menus = menus.isEmpty() ? c->getScreenBounds() : menus.getUnion (c->getScreenBounds());
        area = area.getUnion (menus).getIntersection ({0, 0, 1600, 1000});
        // Moves the menus from screen to image coordinates: with the area at (100, 50), a menu at
        // (160, 90) lies at (60, 40) in the image. The part beyond the image is cut off, so the
        // result can be used to clip it.
        menuArea = menus.isEmpty() ? menus
                                   : (menus - area.getPosition()).getIntersection ({area.getWidth(), area.getHeight()});
        auto image = renderScreenArea (area);
        saveScreenshot (image, "stepfx/" + name);
        return image;
    }

    // Set anew by each shootWithMenus call, so read it only after the shot it belongs to.
    juce::Rectangle<int> menuArea;
    // The declaration order matters: members are destroyed from the bottom up, so the window goes
    // first, then the backdrop, then the page, and last the pattern the page was built on.
    StepFxPattern pattern;
    StepEffects page{pattern};
    Backdrop backdrop;
    std::unique_ptr<OnScreen> screen;
};

struct FaceCounts
{
    int red = 0, blue = 0;
};

// Firebrick (anchor) and steel-blue (authored) pixels on a knob's face; a follower's face is grey.
FaceCounts faceColours (const juce::Image& image, juce::Rectangle<int> area)
{
    FaceCounts counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
            // Red must lead both other channels by more than 50: (180, 40, 40) leads by 140 and
            // counts. A grey has equal channels and counts as neither colour.
            counts.red += r - std::max (g, b) > 50 ? 1 : 0;
            // Blue must lead red by more than 40 and also exceed green: (70, 130, 180) counts, a
            // cyan with equal green and blue does not.
            counts.blue += b - r > 40 && b > g ? 1 : 0;
        }
    return counts;
}

// Velocity runs from an anchor of 40 in row 0 to an authored 120 in row 4, with rows 1 to 3
// following in between. Gate has its anchor in row 0 too, with another interpolation, and an
// authored length of 0.1 in row 4. Row 0's gate length is left at its default.
void workedExample (StepFxBankData& bank)
{
    bank.patternEntries.write()[0].velocity = 40;
    bank.patternEntries.write()[0].velocityMode = 2;
    bank.patternEntries.write()[0].velocityInterp = 1;
    bank.patternEntries.write()[4].velocity = 120;
    bank.patternEntries.write()[4].velocityMode = 1;
    bank.patternEntries.write()[4].gateMode = 1;
    bank.patternEntries.write()[4].noteLengthOverride = 0.1f;
    bank.patternEntries.write()[0].gateMode = 2;
    bank.patternEntries.write()[0].gateInterp = 3;
}
} // namespace

TEST (StepEffectsStickyScreens, AnchorFollowersAndAuthoredCellsAreToldApart)
{
    StickyScreen screen (6, workedExample);
    const auto image = renderComponent (screen.backdrop);
    saveScreenshot (image, "stepfx/sticky-linear.png");

    const auto anchor = faceColours (image, screen.knobArea (velocityColumn, 0));
    const auto follower = faceColours (image, screen.knobArea (velocityColumn, 2));
    const auto authored = faceColours (image, screen.knobArea (velocityColumn, 4));
    // Both directions are checked: enough pixels of the expected colour, and not one of the other,
    // so a face drawn in the wrong style cannot pass.
    EXPECT_GT (anchor.red, 60);
    EXPECT_EQ (anchor.blue, 0);
    EXPECT_GT (authored.blue, 60);
    EXPECT_EQ (authored.red, 0);
    EXPECT_LT (follower.red + follower.blue, 10) << "a follower is grey";
    // Row 2 is halfway from row 0 to row 4: 40 + (120 - 40) * 2 / 4 = 80.
    EXPECT_EQ (screen.page.getKnob (velocityColumn, 2).slider.getValue(), 80.0);
    // Row 5 has no authored row below it to head for, and row 4's short gate is not carried down,
    // so it shows the anchor's 100.
    EXPECT_EQ (screen.page.getKnob (gateColumn, 5).slider.getValue(), 100.0) << "after the authored row: the anchor";
}

TEST (StepEffectsStickyScreens, TheInterpolationAndAlternateMenusOnScreen)
{
    StickyScreen screen (6,
                         [] (StepFxBankData& bank)
                         {
                             workedExample (bank);
                             // Bits count lanes from the lowest: 0b0011 makes lanes 1 and 2 active
                             // in row 1.
                             bank.patternEntries.write()[1].alternateActiveMask = 0b0011;
                             bank.patternEntries.write()[1].alternatePlaybackMode = 2;
                         });
    // As after a real click: the page's window has the focus (a menu closes itself while no window has it).
    giveKeyboardFocus (screen.page.getKnob (velocityColumn, 0));
    screen.page.showInterpMenu (velocityColumn, 0);
    pumpMessages (80);
    auto image = screen.shootWithMenus ("interp-menu.png");
    ASSERT_FALSE (screen.menuArea.isEmpty()) << "the menu is open";
    // More than three colours means the menu has painted its contents, not just opened an empty
    // window.
    EXPECT_GT (countDistinctColours (image.getClippedImage (screen.menuArea)), 3);
    // The dismissal is handled through the message loop, so pump before checking that the entry
    // kept its interpolation.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (40);
    EXPECT_EQ (screen.pattern.banks[0].patternEntries[0].velocityInterp, 1) << "dismissed: nothing changes";

    giveKeyboardFocus (screen.page.getKnob (alternativeColumn, 1));
    screen.page.showAlternateMenu (1);
    pumpMessages (80);
    image = screen.shootWithMenus ("alternate-menu.png");
    ASSERT_FALSE (screen.menuArea.isEmpty());
    EXPECT_GT (countDistinctColours (image.getClippedImage (screen.menuArea)), 3);
}

TEST (StepEffectsStickyScreens, ARoundRobinRowShowsTheLaneThatFired)
{
    StickyScreen screen (6,
                         [] (StepFxBankData& bank)
                         {
                             auto& row = bank.patternEntries.write()[2];
                             // Lanes 1 to 3 take part in the round robin. The index is marked
                             // authored so that the Alternative knob has the blue face counted
                             // below.
                             row.alternateActiveMask = 0b0111;
                             row.alternatePlaybackMode = 2;
                             row.alternateIndexMode = 1;
                             bank.patternAlt3Entries.write()[2].velocity = 12;
                             bank.patternAlt3Entries.write()[2].velocityMode = 1;
                         });
    // Row 2 is made the playing step and then told that lane 3 fired. The knobs must now show lane
    // 3's entry, whose velocity is 12.
    screen.page.setActivePlaybackStep (2);
    screen.page.followPlaybackAlternate (2, 3);
    pumpMessages (30);
    const auto image = renderComponent (screen.backdrop);
    saveScreenshot (image, "stepfx/round-robin-follow.png");

    auto& alt = screen.page.getKnob (alternativeColumn, 2);
    EXPECT_EQ (alternativeLabel ((int) alt.slider.getValue()), "A3");
    EXPECT_EQ (screen.page.getKnob (velocityColumn, 2).slider.getValue(), 12.0);
    const auto face = faceColours (image, screen.knobArea (alternativeColumn, 2));
    EXPECT_GT (face.blue, 60) << "the Alternative knob is drawn";
    // The playing row's light-blue wash, beside the knobs, against another striped row's.
    const auto rowArea = screen.knobArea (velocityColumn, 2);
    // Samples the row background 8 pixels left of the knob. Rows 2 and 4 are both even, so
    // alternating stripes give them the same base colour and only the wash can differ.
    const auto wash = pixelAt (image, rowArea.getX() - 8, rowArea.getY() + 2);
    const auto plain = pixelAt (image, rowArea.getX() - 8, screen.knobArea (velocityColumn, 4).getY() + 2);
    EXPECT_GT (wash.getBlue(), plain.getBlue()) << "the playing row is lit";
}
