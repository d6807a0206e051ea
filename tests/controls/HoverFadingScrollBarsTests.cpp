/*
 * Drives the scroll bar fader by hand: a rig holds a JUCE viewport and a fader that reads its time
 * and its pointer state from the rig's own fields. A test moves the clock in 50 ms ticks, sets the
 * pointer flag between runs, and then compares the fader's alpha and hidden state with what the
 * viewport itself reports. Times given to the rig count from construction, so the tests can name
 * the exact tick at which a hold ends or a fade step falls.
 */
#include "controls/HoverFadingScrollBars.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// A 200 x 100 viewport over taller and wider content, a fader with a 5000 ms hold,
// a clock the test moves and a pointer it places.
struct FaderRig
{
    juce::Viewport viewport;
    juce::Component content;
    double now = 1000.0;
    bool pointerOver = false;
    // Declared last so that it is destroyed first: the fader is built on the viewport, and its
    // probes read the fields above through the rig's address.
    std::unique_ptr<HoverFadingScrollBars> fader;

    explicit FaderRig (bool horizontalWanted = true)
    {
        content.setSize (400, 600);
        viewport.setViewedComponent (&content, false);
        viewport.setSize (200, 100);
        viewport.setScrollBarsShown (true, horizontalWanted);
        fader = std::make_unique<HoverFadingScrollBars> (
            viewport, viewport, 5000,
            HoverFadingScrollBars::Probes{[this] { return now; }, [this] { return pointerOver; }});
    }

    // Ticks every 50 ms until the given time since construction.
    void runUntil (double msSinceStart)
    {
        // The target is absolute, so a later call goes on from where the last one stopped.
        // Reaching 4950 takes 99 ticks and leaves the clock at 5950; a time already passed gives
        // no tick.
        while (now < 1000.0 + msSinceStart)
        {
            now += 50.0;
            fader->tick();
        }
    }

    float barAlpha() { return viewport.getVerticalScrollBar().getAlpha(); }
};
} // namespace

TEST (HoverFadingScrollBars, FadeInSevenStepsAfterTheHoldTime)
{
    FaderRig rig;
    rig.runUntil (4950);
    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);
    EXPECT_FALSE (rig.fader->areHidden());
    EXPECT_TRUE (rig.viewport.isVerticalScrollBarShown());

    std::vector<float> alphas;
    for (int step = 1; step <= 7; ++step)
    {
        // Step 1 is the tick at 5000, the first at the end of the hold, and step 7 the one at
        // 5300. Alpha drops by 1/7 a tick, and the bars count as hidden only at zero.
        rig.runUntil (4950 + 50 * step);
        alphas.push_back (rig.fader->getAlpha());
        EXPECT_EQ (rig.fader->areHidden(), step == 7) << step;
    }
    EXPECT_NEAR (alphas[0], 6.0f / 7.0f, 1e-6f);
    EXPECT_NEAR (alphas[5], 1.0f / 7.0f, 1e-6f);
    EXPECT_EQ (alphas[6], 0.0f);
    EXPECT_EQ (rig.barAlpha(), 0.0f);
    EXPECT_FALSE (rig.viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (rig.viewport.isHorizontalScrollBarShown());

    // Hundreds more ticks must not take alpha below zero or start a new cycle.
    rig.runUntil (20000);
    EXPECT_EQ (rig.fader->getAlpha(), 0.0f);
    EXPECT_TRUE (rig.fader->areHidden());
}

TEST (HoverFadingScrollBars, HoverBringsTheBarsBackAndRestartsTheHold)
{
    FaderRig rig;
    rig.runUntil (6000);
    ASSERT_TRUE (rig.fader->areHidden());

    rig.pointerOver = true;
    // A single tick with the pointer over is enough to bring back full alpha, without a gradual
    // fade in.
    rig.runUntil (6050);
    EXPECT_FALSE (rig.fader->areHidden());
    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);
    EXPECT_EQ (rig.barAlpha(), 1.0f);
    EXPECT_TRUE (rig.viewport.isVerticalScrollBarShown());
    EXPECT_TRUE (rig.viewport.isHorizontalScrollBarShown());

    // A fader in the middle of its fade comes back too.
    rig.pointerOver = false;
    // The last hover tick was at 6050, so the hold ends at 11050. Running to 11150 puts three
    // ticks into the fade, short of the seven that would hide the bars.
    rig.runUntil (6050 + 5000 + 100);
    EXPECT_LT (rig.fader->getAlpha(), 1.0f);
    EXPECT_FALSE (rig.fader->areHidden());
    rig.pointerOver = true;
    rig.runUntil (6050 + 5000 + 150);
    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);
    rig.pointerOver = false;
    // The hover tick at 11200 started a new hold up to 16200. This stops at 16100, so alpha has to
    // be still full.
    rig.runUntil (6050 + 5000 + 150 + 4900);
    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);
}

TEST (HoverFadingScrollBars, ABarThatBecomesNeededCountsAsActivity)
{
    // Only the vertical bar is wanted at first, which leaves the horizontal one to become needed
    // later.
    FaderRig rig (false);
    rig.runUntil (6000);
    ASSERT_TRUE (rig.fader->areHidden());

    // The same wishes again are no activity: the bars stay hidden.
    rig.fader->setScrollBarsNeeded (true, false);
    EXPECT_TRUE (rig.fader->areHidden());
    EXPECT_FALSE (rig.viewport.isVerticalScrollBarShown());

    rig.fader->setScrollBarsNeeded (true, true);
    EXPECT_FALSE (rig.fader->areHidden());
    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);
    EXPECT_TRUE (rig.viewport.isVerticalScrollBarShown());
    EXPECT_TRUE (rig.viewport.isHorizontalScrollBarShown());
    // The change came at 6000, so 10950 is the last tick before the new hold ends at 11000.
    rig.runUntil (6000 + 4950);
    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);

    // Dropping a bar is not activity either; the fade goes on.
    rig.fader->setScrollBarsNeeded (false, true);
    EXPECT_FALSE (rig.viewport.isVerticalScrollBarShown());
    // The fade runs from 11000 to 11300, so the bars are gone by 11400. Had the dropped bar
    // restarted the hold at 10950, they would still be fully shown here.
    rig.runUntil (6000 + 5000 + 400);
    EXPECT_TRUE (rig.fader->areHidden());
}

TEST (HoverFadingScrollBars, TheWheelStillScrollsWhileTheBarsAreHidden)
{
    FaderRig rig;
    rig.runUntil (6000);
    ASSERT_TRUE (rig.fader->areHidden());
    ASSERT_EQ (rig.viewport.getViewPositionY(), 0);

    // JUCE's viewport ignores the wheel on an axis whose bar is not shown unless scrolling without
    // the bar is allowed, so hiding the bars must keep that allowed.
    SyntheticMouse (rig.viewport).wheel ({100, 50}, 0.0f, -0.5f);
    EXPECT_GT (rig.viewport.getViewPositionY(), 0);
    EXPECT_TRUE (rig.fader->areHidden());
}

TEST (HoverFadingScrollBars, TheStepsRestOnceFadedAndThePointerWakesThem)
{
    FaderRig rig;
    ASSERT_TRUE (rig.fader->isStepping());
    rig.runUntil (6000);
    ASSERT_TRUE (rig.fader->areHidden());
    EXPECT_FALSE (rig.fader->isStepping()) << "faded out, nothing is left to step";

    // A real pointer over the viewport, through its window on the desktop.
    rig.viewport.setTopLeftPosition (40, 40);
    rig.viewport.addToDesktop (0);
    rig.viewport.setVisible (true);
    moveOnScreen (rig.viewport, rig.viewport.localPointToGlobal (juce::Point<int> (100, 50)));
    // The pointer flag is still false here: the mouse event alone wakes the stepping, and the bars
    // come back at the next tick that finds the flag true.
    EXPECT_TRUE (rig.fader->isStepping());
    rig.pointerOver = true;
    rig.runUntil (6050);
    EXPECT_FALSE (rig.fader->areHidden());

    // A bar that becomes needed wakes them too.
    rig.pointerOver = false;
    rig.runUntil (20000);
    ASSERT_FALSE (rig.fader->isStepping());
    // Both bars are wanted at this point, so the horizontal one is dropped first; asking for it
    // again is then a real change.
    rig.fader->setScrollBarsNeeded (true, false);
    rig.fader->setScrollBarsNeeded (true, true);
    EXPECT_TRUE (rig.fader->isStepping());
    rig.viewport.removeFromDesktop();
}
