#include "editor/FramePacer.h"

#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// An idle window wakes the process for nothing: the frames let go of the window's refresh when they stop, the
// window's refresh rests when nothing listens or paints, and the tooltip bubble stops watching the pointer while it is
// outside. Each of those must still wake when it is needed: these tests catch a window that rests for good.

namespace
{
struct CountingDisplay : juce::Component, juce::SettableTooltipClient
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkslategrey);
    }

    int paints = 0;
};
} // namespace

TEST (IdleWindow, FramesFollowTheWindowsRefreshOnlyWhileTheyAreNeeded)
{
    CountingDisplay display; // outlives the pacer, which attaches to its window
    FramePacer pacer;
    bool needed = true;
    pacer.onFrame = [&] { return needed; };
    pacer.setDisplay (&display);

    pacer.wake();
    EXPECT_TRUE (pacer.isRunning());
    EXPECT_FALSE (pacer.followsDisplay()) << "no window yet: the timer runs the frames";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pacer.getFrameCount() >= 2; }));

    {
        OnScreen screen (display, 200, 100);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return pacer.followsDisplay(); }))
            << "the window opened while frames ran: they move to its refresh";
        const int before = pacer.getFrameCount();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return pacer.getFrameCount() >= before + 3; }));

        needed = false;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !pacer.isRunning(); }));
        EXPECT_FALSE (pacer.followsDisplay()) << "idle: nothing listens to the window's refresh";
        const int idle = pacer.getFrameCount();
        pumpMessages (100);
        EXPECT_EQ (pacer.getFrameCount(), idle);

        needed = true;
        pacer.wake();
        EXPECT_TRUE (pacer.followsDisplay()) << "a wake with the window open follows its refresh at once";
        EXPECT_TRUE (pumpMessagesUntil ([&] { return pacer.getFrameCount() >= idle + 3; }));
    }

    EXPECT_FALSE (pacer.isRunning()) << "the window went, and its refresh with it";
    pacer.wake();
    EXPECT_FALSE (pacer.followsDisplay());
    const int closed = pacer.getFrameCount();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return pacer.getFrameCount() >= closed + 2; })) << "the timer took over";
    pacer.stop();
}

TEST (IdleWindow, ARestingWindowWakesForANewListenerAndForARepaint)
{
    CountingDisplay display;
    OnScreen screen (display, 200, 100);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return display.paints > 0; }));
    // The window's refresh rests once its last paint's buffer is released, 3 s after the paint.
    pumpMessages (3500);

    int calls = 0;
    {
        juce::VBlankAttachment attachment (&display, [&] { ++calls; });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return calls >= 3; })) << "a listener restarts the refresh";
    }
    const int painted = display.paints;
    display.repaint();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return display.paints > painted; })) << "a repaint restarts it";
}

// A display that refreshes faster than 60 Hz (the virtual display's 100 Hz fallback, a 144 Hz panel) would wake the
// process that much more often while the window paints or plays; its refresh is served at most 60 times a second.
TEST (IdleWindow, TheWindowsRefreshRunsAtMostSixtyTimesASecond)
{
    CountingDisplay display;
    OnScreen screen (display, 200, 100);
    int calls = 0;
    juce::VBlankAttachment attachment (&display, [&] { ++calls; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls >= 2; }));

    calls = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpMessagesUntil ([&calls] { return calls >= 60; }));
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    // A late message thread only ever lowers the rate: the refresh's timer never catches up on missed calls.
    EXPECT_LE (calls, (int) (elapsedMs / 16.0) + 3) << "over " << elapsedMs << " ms";
}

TEST (IdleWindow, TheBubbleStillAppearsWhenThePointerComesBackFromOutside)
{
    juce::Component window;
    CountingDisplay area;
    area.setTooltip ("Tempo");
    window.addAndMakeVisible (area);
    area.setBounds (0, 0, 200, 100);
    juce::TooltipWindow bubble (&window, 50);
    OnScreen screen (window, 200, 100);
    area.setWantsKeyboardFocus (true);
    ASSERT_TRUE (giveKeyboardFocus (area)) << "tips show only in the active application";

    const auto outside = window.getScreenBounds().getBottomRight() + juce::Point<int> (300, 300);
    // The real pointer too: an earlier test's pinned drag may have left it over this window, and the display's own
    // pointer events would then put it back inside.
    juce::Desktop::setMousePosition (outside);
    moveOnScreen (window, outside);
    pumpMessages (500); // the bubble stops watching

    moveOnScreen (window, area.getScreenBounds().getCentre());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bubble.isVisible(); })) << "entering the window wakes it";
    moveOnScreen (window, outside);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return !bubble.isVisible(); })) << "and it hides when the pointer leaves";
}
