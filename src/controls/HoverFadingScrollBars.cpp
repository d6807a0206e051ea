/*
 * Drives the fade of a viewport's scroll bars from a 50 ms timer. Each tick renews the activity
 * time, waits out the hold or takes one fade step; the tick after the last step stops the timer.
 * Pointer events only restart the timer, and the next tick decides whether the pointer counts as
 * active.
 */
#include "controls/HoverFadingScrollBars.h"

HoverFadingScrollBars::HoverFadingScrollBars (juce::Viewport& v, juce::Component& w, int hold, Probes p)
    : viewport (v), watched (w), holdMs (std::max (0, hold)), probes (std::move (p)),
      wantVertical (v.isVerticalScrollBarShown()), wantHorizontal (v.isHorizontalScrollBarShown())
{
    if (!probes.nowMs)
        probes.nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    lastActivityMs = probes.nowMs();
    setBarAlpha (1.0f);
    pointerActivity.onActivity = [this] { resumeStepping(); };
    viewport.addMouseListener (&pointerActivity, true);
    if (&watched != &viewport)
        watched.addMouseListener (&pointerActivity, true);
    resumeStepping();
}

HoverFadingScrollBars::~HoverFadingScrollBars()
{
    stopTimer();
    viewport.removeMouseListener (&pointerActivity);
    watched.removeMouseListener (&pointerActivity);
}

void HoverFadingScrollBars::resumeStepping()
{
    // Starting a running timer again resets its countdown, so a stream of mouse events would keep
    // putting off the next tick.
    if (!isTimerRunning())
        startTimer (50);
}

bool HoverFadingScrollBars::pointerIsActive() const
{
    if (probes.pointerActive)
        return probes.pointerActive();
    return watched.isMouseOverOrDragging (true) || viewport.getVerticalScrollBar().isMouseButtonDown (true) ||
           viewport.getHorizontalScrollBar().isMouseButtonDown (true);
}

void HoverFadingScrollBars::applyScrollBars()
{
    if (hidden)
        viewport.setScrollBarsShown (false, false, wantVertical, wantHorizontal);
    else
        viewport.setScrollBarsShown (wantVertical, wantHorizontal);
    viewport.resized();
}

void HoverFadingScrollBars::setBarAlpha (float newAlpha)
{
    alpha = newAlpha;
    viewport.getVerticalScrollBar().setAlpha (alpha);
    viewport.getHorizontalScrollBar().setAlpha (alpha);
}

void HoverFadingScrollBars::markActivity()
{
    lastActivityMs = probes.nowMs();
    fadeStepsDone = 0;
    if (hidden)
    {
        hidden = false;
        applyScrollBars();
    }
    setBarAlpha (1.0f);
}

void HoverFadingScrollBars::tick()
{
    if (pointerIsActive())
    {
        markActivity();
        return;
    }
    if (probes.nowMs() - lastActivityMs < (double) holdMs)
        return;
    if (fadeStepsDone >= kFadeSteps)
    {
        // Faded out: nothing changes until the pointer comes back.
        stopTimer();
        return;
    }

    // Counted steps, so the seventh ends at exactly 0 (repeated subtraction of 1/7
    // leaves a rest in floating point).
    ++fadeStepsDone;
    // The first step gives 6/7, and the seventh follows six ticks, about 300 ms, later with 0.
    setBarAlpha ((float) (kFadeSteps - fadeStepsDone) / (float) kFadeSteps);
    if (fadeStepsDone == kFadeSteps && !hidden)
    {
        // An alpha of 0 alone would leave the bars taking up room in the viewport's layout.
        hidden = true;
        applyScrollBars();
        viewport.repaint();
        if (auto* content = viewport.getViewedComponent())
            content->repaint();
    }
}

void HoverFadingScrollBars::setScrollBarsNeeded (bool vertical, bool horizontal)
{
    // Compared before the old wishes are overwritten. Dropping a bar is no activity, so faded bars
    // stay faded then.
    const bool newlyNeeded = (vertical && !wantVertical) || (horizontal && !wantHorizontal);
    wantVertical = vertical;
    wantHorizontal = horizontal;
    applyScrollBars();
    if (newlyNeeded)
    {
        markActivity();
        // A rested timer would otherwise leave the bars at full opacity until the next pointer
        // event.
        resumeStepping();
    }
}
