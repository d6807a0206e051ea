/*
 * Draws the StepEffects page into images, saves them as screenshots and samples pixels to check
 * what can be seen. A fixture fills a pattern with varied rows, puts the page on a coloured
 * backdrop and selects a view; a test then saves an image and looks up positions in it. Points in
 * the scrolled row area must first be converted to page positions. Most checks compare two pixels
 * of one image, or count its colours, rather than demand exact values. The last test leaves the
 * page out and draws the look and feels on a plain sheet.
 */
#include "controls/LitColours.h"
#include "editor/WindowPalette.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxLookAndFeels.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using namespace stepfx;

namespace
{
// The page on the window's brown panel, at the window's default page size.
struct PageOnScreen
{
    // Gives the page a known opaque ground, so whatever the page leaves unpainted comes out in the
    // panel colour.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (WindowPalette::panelMiddle); }
    };

    // Fills the model first, then gives the page its size, notes and view, so the first load
    // already sees complete rows.
    explicit PageOnScreen (int rows, StepEffects::View view, int laneCount = 0)
    {
        pattern.banks[0].midiCcLaneCount = laneCount;
        auto& entries = pattern.banks[0].patternEntries;
        entries.resize ((size_t) rows);
        for (int r = 0; r < rows; ++r)
        {
            auto& e = entries.write()[(size_t) r];
            // The remainders make neighbouring rows differ while values stay in range: velocity
            // runs from 40 to at most 127, and row 4 gets 40 + 92 % 88 = 44.
            e.velocity = 40 + (r * 23) % 88;
            e.velocityMode = r % 3;
            e.noteLengthOverride = r % 2 == 0 ? -1.0f : 0.45f;
            e.noteDurationOverride = r % 3 == 0 ? 0.0f : 0.5f * (float) (1 + r % 2);
            e.stepRest = r % 4 == 3 ? 1 : 0;
            e.ratchetCount = 1 + r % 4;
            e.ratchetTiming = 1 + r % 5;
            e.stackBankA = r % 3 - 1;
            e.stackNoteGateOverride = 2;
            // Fills all eight lanes whatever laneCount is, so a lane that is hidden has values
            // too. The remainder keeps them within 0 to 127: row 7, lane 3 gives 206 % 128 = 78.
            for (int k = 0; k < 8; ++k)
                e.ccLanes[(size_t) k].ccValue = (r * 17 + k * 29) % 128;
        }
        // Lanes get 1, 11, 31 and so on up to 71, except the third, which gets 128, one above the
        // highest MIDI controller number.
        for (int k = 0; k < 8; ++k)
            pattern.banks[0].midiCcLanes[(size_t) k].ccNumber = k == 2 ? 128 : 1 + k * 10;
        backdrop.addAndMakeVisible (page);
        page.setBounds (0, 0, 561, 355);
        page.setSelectedPatternInfo ("Glass Arp Pattern", "C2 - C4");
        // The row count is captured by value, because the page keeps this callback after the
        // constructor's parameter is gone.
        page.setStaticPatternNotesProvider (
            [rows]
            {
                std::vector<int> notes;
                for (int r = 0; r < rows; ++r)
                    notes.push_back (48 + (r * 5) % 24);
                return notes;
            });
        page.reloadFromModel (false);
        page.switchView (view);
        screen = std::make_unique<OnScreen> (backdrop, 561, 355);
        // Set again once OnScreen has been built from the backdrop, so both have the size that the
        // sampled positions count on.
        backdrop.setBounds (0, 0, 561, 355);
        page.setBounds (0, 0, 561, 355);
    }

    // Renders the backdrop with the page on it, not the page alone, and returns the same image
    // that was written, so a failed pixel check can be looked up in the screenshot.
    juce::Image save (const juce::String& name)
    {
        auto image = renderComponent (backdrop);
        saveScreenshot (image, "stepfx/" + name);
        return image;
    }

    // The order matters: the page is built from the pattern, and the screen comes last so that it
    // is destroyed first, while the backdrop and page still exist.
    StepFxPattern pattern;
    StepEffects page{pattern};
    Backdrop backdrop;
    std::unique_ptr<OnScreen> screen;
};

bool isTabBlue (juce::Colour c)
{
    return coloursClose (c, LitColours::cornflower, 40);
}

// The pixel a row-area point lands on, in the page.
juce::Point<int> inPage (StepEffects& page, int x, int y)
{
    // Adds the viewport's corner and takes off the scroll offset: with the view scrolled down by
    // 500, a point at y 520 lands 20 px below the viewport's top. A row scrolled out of view gives
    // a point outside the viewport, so scroll before calling this.
    const auto port = page.getViewport().getBounds();
    return {port.getX() + x - page.getViewport().getViewPositionX(),
            port.getY() + y - page.getViewport().getViewPositionY()};
}
} // namespace

TEST (StepEffectsScreens, StepsViewWithTheThirdRowPlaying)
{
    PageOnScreen screen (12, StepEffects::stepsView);
    // Steps count from 0, so 2 is the third row.
    screen.page.setActivePlaybackStep (2);
    // Lets queued messages run, so updates that the new step has posted are in place before the
    // image is taken.
    pumpMessages (20);
    const auto image = screen.save ("steps-12-rows.png");

    const auto tab = screen.page.getViewTab (StepEffects::stepsView).getBounds();
    EXPECT_TRUE (isTabBlue (pixelAt (image, tab.getX() + 6, tab.getCentreY())));
    // Row 0's stripe is lighter than row 1's gap; row 2 carries the playing-row fill.
    const auto stripe = inPage (screen.page, 60, getRowY (0) + 2);
    const auto plain = inPage (screen.page, 60, getRowY (1) + 29);
    const auto playing = inPage (screen.page, 66, getRowY (2) + 14);
    const auto stripeColour = pixelAt (image, stripe.x, stripe.y);
    const auto plainColour = pixelAt (image, plain.x, plain.y);
    EXPECT_GT (stripeColour.getBrightness(), plainColour.getBrightness());
    const auto playingColour = pixelAt (image, playing.x, playing.y);
    // The playing row is a tint over the row, so it is judged by how much more blue it holds than
    // a plain gap, with 0.02 as margin.
    EXPECT_GT (playingColour.getFloatBlue(), plainColour.getFloatBlue() + 0.02f);
    // The label column's rule at x 80.
    const auto rule = inPage (screen.page, 80, getRowY (1) + 29);
    EXPECT_GT (pixelAt (image, rule.x, rule.y).getBrightness(), plainColour.getBrightness());
    // A page that failed to draw would leave little more than the backdrop's single colour.
    EXPECT_GT (countDistinctColours (image), 20);
}

TEST (StepEffectsScreens, EveryViewRenders)
{
    {
        // Each view gets its own block, so one page and its screen are gone before the next is
        // built.
        PageOnScreen screen (8, StepEffects::stepsView);
        screen.page.setPerStepDirectionEnabled (true);
        EXPECT_GT (countDistinctColours (screen.save ("steps-direction.png")), 20);
    }
    {
        PageOnScreen screen (10, StepEffects::stacksView);
        EXPECT_GT (countDistinctColours (screen.save ("stacks.png")), 20);
    }
    {
        PageOnScreen screen (6, StepEffects::midiView, 3);
        const auto image = screen.save ("midi-3-lanes.png");
        EXPECT_GT (countDistinctColours (image), 20);
        // With 3 lanes the columns 0 to 2 are shown and column 3 is the first hidden one, so this
        // pair pins the edge.
        EXPECT_TRUE (screen.page.getKnob (laneColumn (2), 0).isVisible());
        EXPECT_FALSE (screen.page.getKnob (laneColumn (3), 0).isVisible());
    }
    {
        PageOnScreen screen (6, StepEffects::intervalsView);
        const auto image = screen.save ("intervals-view.png");
        const auto tab = screen.page.getViewTab (StepEffects::intervalsView).getBounds();
        EXPECT_TRUE (isTabBlue (pixelAt (image, tab.getX() + 6, tab.getCentreY())));
    }
    {
        PageOnScreen screen (6, StepEffects::patternMatrixView);
        const auto image = screen.save ("matrix-view-empty.png");
        const auto tab = screen.page.getViewTab (StepEffects::patternMatrixView).getBounds();
        EXPECT_TRUE (isTabBlue (pixelAt (image, tab.getX() + 6, tab.getCentreY())));
    }
}

TEST (StepEffectsScreens, SixtyFourRowsScrolledToTheEnd)
{
    PageOnScreen screen (64, StepEffects::stepsView);
    screen.page.setActivePlaybackStep (62);
    pumpMessages (20);
    auto& port = screen.page.getViewport();
    // The furthest scroll position is the height of the rows less the height of the viewport,
    // which brings the last row to the bottom edge.
    port.setViewPosition (0, screen.page.getRowArea().getHeight() - port.getHeight());
    const auto image = screen.save ("64-rows-scrolled.png");
    EXPECT_TRUE (screen.page.getKnob (velocityColumn, 63).isVisible());
    // Worked out after the scroll, since inPage reads the current view position. Row 62 is the
    // playing one, and the gap under row 61 serves as the plain colour.
    const auto playing = inPage (screen.page, 70, getRowY (62) + 14);
    const auto other = inPage (screen.page, 70, getRowY (61) + 29);
    EXPECT_GT (pixelAt (image, playing.x, playing.y).getFloatBlue(),
               pixelAt (image, other.x, other.y).getFloatBlue() + 0.02f);
}

TEST (StepEffectsScreens, LookAndFeels)
{
    struct Sheet : juce::Component
    {
        // One flat colour, so isUniform on any part of the sheet tells whether something was drawn
        // there.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1f2326)); }
    } sheet;
    juce::ComboBox small, tall;
    juce::TextButton menu, title, titleDisabled, narrow;
    // The two boxes differ only in size, which leaves height as the cause of any difference in
    // font.
    for (auto* box : {&small, &tall})
    {
        box->addItem ("Velocity", 1);
        box->setSelectedId (1, juce::dontSendNotification);
        box->setLookAndFeel (&stepFxNoArrowComboLF());
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff252a2d));
        box->setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha (0.24f));
        box->setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.88f));
        sheet.addAndMakeVisible (*box);
    }
    small.setBounds (10, 10, 90, 16);
    tall.setBounds (110, 10, 120, 30);
    menu.setLookAndFeel (&stepFxMatrixLaneMenuHitLF());
    menu.setTooltip ("Matrix Row Menu");
    menu.setBounds (10, 50, 18, 20);
    int menuClicks = 0;
    menu.onClick = [&menuClicks] { ++menuClicks; };
    title.setButtonText ("A Rather Long Pattern Name That Will Not Fit");
    titleDisabled.setButtonText ("Disabled Pattern");
    narrow.setButtonText ("Narrow");
    titleDisabled.setEnabled (false);
    for (auto* b : {&title, &titleDisabled, &narrow})
    {
        b->setLookAndFeel (&stepFxPatternTitleBrowserLF());
        sheet.addAndMakeVisible (*b);
    }
    sheet.addAndMakeVisible (menu);
    title.setBounds (10, 80, 160, 30);
    titleDisabled.setBounds (180, 80, 160, 30);
    narrow.setBounds (10, 120, 24, 30);
    sheet.setSize (360, 160);

    // 9.92 is 0.62 of the 16 px height. The same share of 30 px would be 18.6, so the tall box
    // shows the upper limit of 12.
    EXPECT_FLOAT_EQ (stepFxNoArrowComboLF().getComboBoxFont (small).getHeight(), 9.92f);
    EXPECT_FLOAT_EQ (stepFxNoArrowComboLF().getComboBoxFont (tall).getHeight(), 12.0f);

    const auto image = renderComponent (sheet);
    saveScreenshot (image, "stepfx/lookandfeels.png");
    // The combo: its background to the edges' inside, no outline, no arrow on the right.
    EXPECT_TRUE (coloursClose (pixelAt (image, 112, 25), juce::Colour (0xff252a2d), 4));
    // The tall box ends at x 230, so this point lies 4 px inside its right edge, where a combo box
    // would normally have its arrow.
    EXPECT_TRUE (coloursClose (pixelAt (image, 226, 25), juce::Colour (0xff252a2d), 4));
    // The menu button leaves the sheet untouched, pressed or not, and still takes the click.
    auto menuArea = [&] { return renderComponent (sheet).getClippedImage (menu.getBounds()); };
    // Rendered afresh on each call, because the first image was taken before the press and could
    // not show a pressed state.
    EXPECT_TRUE (isUniform (menuArea()));
    SyntheticMouse mouse (menu);
    mouse.press ({9.0f, 10.0f});
    EXPECT_TRUE (isUniform (menuArea()));
    // Released inside the button, which is what makes the press count as a click.
    mouse.release ({9.0f, 10.0f});
    EXPECT_EQ (menuClicks, 1);
    // The title: bright text enabled, dimmed disabled, still something of the name at 24 px (its room beside the name
    // goes first), one line.
    auto brightest = [&] (juce::Rectangle<int> area)
    {
        // The brightest pixel stands for the text colour, since the letters are lighter than what
        // lies behind them.
        float best = 0.0f;
        const auto part = image.getClippedImage (area);
        for (int y = 0; y < part.getHeight(); ++y)
            for (int x = 0; x < part.getWidth(); ++x)
                best = std::max (best, part.getPixelAt (x, y).getBrightness());
        return best;
    };
    EXPECT_GT (brightest (title.getBounds()), 0.85f);
    EXPECT_LT (brightest (titleDisabled.getBounds()), 0.6f);
    // The lower bound matters as well: without it a disabled title that drew nothing could pass as
    // dimmed.
    EXPECT_GT (brightest (titleDisabled.getBounds()), 0.25f);
    EXPECT_FALSE (isUniform (image.getClippedImage (narrow.getBounds())));
    // The title is 30 px high, so this leaves its bottom 6 px, where a wrapped second line would
    // leave marks.
    EXPECT_TRUE (isUniform (image.getClippedImage (title.getBounds().withTrimmedTop (24))))
        << "the long name stays on one line";

    // Detached before the components go out of scope, as the look and feels come from outside the
    // test and are not owned by it.
    for (auto* box : {&small, &tall})
        box->setLookAndFeel (nullptr);
    for (auto* b : {&menu, &title, &titleDisabled, &narrow})
        b->setLookAndFeel (nullptr);
}
