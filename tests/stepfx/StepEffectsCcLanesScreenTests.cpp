/*
 * Renders the MIDI view of a StepEffects page to image files and checks a few pixels and knob
 * values along the way. LanesOnScreen fills bank A, adds lanes through the "+" button's handler
 * and shows the page on a coloured backdrop. Each test then edits knobs, calls save, which renders
 * and stores the image, and samples colours from what comes back. The colour checks are coarse on
 * purpose of tolerance: they tell a red face from another one and a drawn page from a blank one.
 */
#include "editor/WindowPalette.h"
#include "stepfx/StepEffects.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using namespace stepfx;

namespace
{
// The page in the MIDI view on the window's brown panel, at the window's default page size.
struct LanesOnScreen
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (WindowPalette::panelMiddle); }
    };

    LanesOnScreen (int rows, int laneCount)
    {
        auto& bank = pattern.banks[0];
        bank.patternEntries.resize ((size_t) rows);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < 8; ++k)
            {
                auto& cell = bank.patternEntries.write()[(size_t) r].ccLanes[(size_t) k];
                // The values spread over 0 to 127 so that neighbouring cells differ: row 9 in lane
                // 7 gives 153 + 203 = 356, which wraps to 100.
                cell.ccValue = (r * 17 + k * 29) % 128;
                cell.ccShapeMode = 1;
            }
        backdrop.addAndMakeVisible (page);
        backdrop.setBounds (0, 0, 561, 355);
        page.setBounds (0, 0, 561, 355);
        page.setSelectedPatternInfo ("Filter Sweep", "C2 - C4");
        page.setStaticPatternNotesProvider (
            [rows]
            {
                std::vector<int> notes;
                // Notes rise by 5 and wrap within 24 semitones from 48, so the first six rows get
                // 48, 53, 58, 63, 68 and 49.
                for (int r = 0; r < rows; ++r)
                    notes.push_back (48 + (r * 5) % 24);
                return notes;
            });
        page.reloadFromModel (false);
        page.switchView (StepEffects::midiView);
        // Adding a lane sets its values back to 0, so a test that needs other values must turn the
        // knobs after this point.
        for (int k = 0; k < laneCount; ++k)
            page.getAddCcLaneButton().onClick();
        screen = std::make_unique<OnScreen> (backdrop, 561, 355);
    }

    juce::Image save (const juce::String& name)
    {
        // Lets pending messages run first, so that updates still queued by the page are in the
        // picture.
        pumpMessages (20);
        auto image = renderComponent (backdrop);
        saveScreenshot (image, "stepfx/" + name);
        return image;
    }

    // A component's bounds are relative to its parent. They match image coordinates for direct
    // children of the page because the page sits at 0, 0 in the backdrop.
    juce::Colour faceOf (const juce::Image& image, juce::Component& c)
    {
        // Below the label, inside the face.
        const auto centre = c.getBounds().getCentre();
        return pixelAt (image, centre.x, centre.y + 8);
    }

    StepFxPattern pattern;
    Backdrop backdrop;
    StepEffects page{pattern};
    std::unique_ptr<OnScreen> screen;
};

bool reddish (juce::Colour c)
{
    // The sums are computed as int, so a channel near 255 does not wrap when 40 is added.
    return c.getRed() > c.getBlue() + 40 && c.getRed() > c.getGreen() + 40;
}
} // namespace

TEST (StepEffectsCcLaneScreens, EightLanesWithTheirHeaders)
{
    LanesOnScreen screen (10, 8);
    for (int r = 0; r < 10; ++r)
        for (int k = 0; k < 8; ++k)
            screen.page.getKnob (laneColumn (k), r)
                .slider.setValue ((r * 13 + k * 31) % 128, juce::sendNotificationSync);
    const auto image = screen.save ("midi-8-lanes.png");
    EXPECT_GT (countDistinctColours (image), 20);
    for (int k = 0; k < 8; ++k)
    {
        auto& header = screen.page.getCcLaneHeaderKnob (k);
        EXPECT_TRUE (header.isVisible());
        EXPECT_FALSE (reddish (screen.faceOf (image, header))) << "number mode, lane " << k + 1;
    }
    // The "+" button stands out of the empty column beside it.
    const auto add = screen.page.getAddCcLaneButton().getBounds();
    // Compares a point 3 pixels inside the button's left edge with one 60 pixels beyond its right
    // edge.
    EXPECT_FALSE (coloursClose (pixelAt (image, add.getX() + 3, add.getCentreY()),
                                pixelAt (image, add.getRight() + 60, add.getCentreY()), 8));
}

TEST (StepEffectsCcLaneScreens, AHeaderShowingItsSlew)
{
    LanesOnScreen screen (6, 3);
    auto& header = screen.page.getCcLaneHeaderKnob (1);
    // The slew is written before the click, because it is the click that makes the header load and
    // show it.
    screen.pattern.banks[0].midiCcLanes[1].ccSlew = 35;
    SyntheticMouse (header).click ({13.0f, 13.0f});
    ASSERT_EQ (header.ringStyle, 1);
    const auto image = screen.save ("lane-header-slew.png");
    EXPECT_TRUE (reddish (screen.faceOf (image, header)));
    EXPECT_FALSE (reddish (screen.faceOf (image, screen.page.getCcLaneHeaderKnob (0))));
}

TEST (StepEffectsCcLaneScreens, ALaneCurvingDownBesideAMatrixLane)
{
    LanesOnScreen screen (8, 3);
    auto& page = screen.page;
    // Position 0 on a header is the matrix choice, stored as controller 128.
    page.getCcLaneHeaderKnob (1).slider.setValue (0, juce::sendNotificationSync); // lane 2 feeds the matrix
    auto& anchor = page.getKnob (laneColumn (0), 0);
    anchor.slider.setValue (10, juce::sendNotificationSync);
    SyntheticMouse (anchor).click ({13.0f, 13.0f});     // authored -> anchor
    page.handleInterpMenuResult (laneColumn (0), 0, 4); // exponential
    for (int r = 1; r < 6; ++r)
        for (int click = 0; click < 2; ++click) // authored -> anchor -> follows
            SyntheticMouse (page.getKnob (laneColumn (0), r)).click ({13.0f, 13.0f});
    // Row index 6 ends the curve, leaving rows 1 to 5 to be filled between 10 and 120.
    page.getKnob (laneColumn (0), 6).slider.setValue (120, juce::sendNotificationSync);
    const auto image = screen.save ("midi-lane-curve.png");
    EXPECT_GT (countDistinctColours (image), 20);
    EXPECT_EQ (screen.pattern.banks[0].midiCcLanes[1].ccNumber, 128);
    // The followers climb from 10 towards 120.
    int previous = 10;
    // Equal neighbours are allowed, because an exponential rise can round to the same whole number
    // in its first rows.
    for (int r = 1; r < 6; ++r)
    {
        const int v = (int) page.getKnob (laneColumn (0), r).slider.getValue();
        EXPECT_GE (v, previous) << "row " << r + 1;
        previous = v;
    }
    EXPECT_LT (previous, 120);
}
