/*
 * Drives one check toggle, and then a row of five joined by a swipe object, with synthetic mouse
 * events, and checks state, callback counts and painted pixels. Events go in through a mouse aimed
 * at the pressed toggle, in that toggle's own coordinates; results come back through the toggle's
 * public fields and the counters raised by its callbacks. One rig holds a lone toggle with its
 * mouse, the other a parent, the swipe and the toggles registered with it. A swipe can also be
 * driven directly, by start, move and end in that order, with points in the parent's coordinates.
 */
#include "matrix/ChoiceGridSwipe.h"
#include "matrix/ClockReadChoiceToggle.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmo::test;

// The check toggle of the matrix pop-ups, driven with the events a person produces, and the swipe that checks or
// unchecks a row of them in one drag.

namespace
{
// A 72 x 24 toggle (the grids' cell) that counts its callbacks.
struct ToggleRig
{
    explicit ToggleRig (bool selected = false, bool lockedOn = false, bool showsPercent = false, int percentage = 100,
                        int height = 24)
        : toggle (
              "Step 3", 3, selected, percentage, [this] { ++changes; }, showsPercent, lockedOn)
    {
        toggle.setSize (72, height);
    }

    // The handler only records the call and never sets the state, so a test can tell whether the
    // toggle flips itself while a swipe handler is present.
    void withSwipeStart()
    {
        toggle.onSwipeStart = [this] (ClockReadChoiceToggle& t, bool state) { swipeStarts.push_back ({&t, state}); };
    }

    ClockReadChoiceToggle toggle;
    // Has to stay below the toggle: members are built in declaration order, and the mouse is made
    // from the toggle.
    SyntheticMouse mouse{toggle};
    int changes = 0;
    // The toggle that was pressed, and the state the swipe should hand to the circles it passes.
    std::vector<std::pair<ClockReadChoiceToggle*, bool>> swipeStarts;
};

// In the toggle's own coordinates. At a height of 24 the circle's top is 6 and its press box spans
// x 0..15 and y 4..19, so (8, 12) lies inside it and x 40 lies beyond it, on the label.
constexpr juce::Point<float> circle{8.0f, 12.0f};
constexpr juce::Point<float> labelPoint{40.0f, 12.0f};
} // namespace

TEST (ClockReadChoiceToggle, ClicksOnCircleAndLabelRespectTheLockAndThePercentMode)
{
    struct Case
    {
        const char* name;
        bool selected, lockedOn, showsPercent;
        juce::Point<float> at;
        bool selectedAfter;
        int changes;
    };
    // The press box is 16 px wide from x 0, so a click at x 0 toggles and one at x 16 does not; x
    // 16 also falls short of the label, so neither part takes it. The lock blocks unchecking, but
    // in percent mode a label click still raises the change callback.
    const Case cases[] = {
        {"locked on, circle", true, true, false, circle, true, 0},
        {"locked on, label", true, true, false, labelPoint, true, 0},
        {"locked on with percent, label: reports without unchecking", true, true, true, labelPoint, true, 1},
        {"unchecked, label", false, false, false, labelPoint, true, 1},
        {"checked, label", true, false, false, labelPoint, false, 1},
        {"percent toggle, label click without a drag", false, false, true, labelPoint, true, 1},
        {"right of the circle box, left of the label", false, false, false, {16.0f, 12.0f}, false, 0},
        {"left edge of the circle box", false, false, false, {0.0f, 12.0f}, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToggleRig rig (c.selected, c.lockedOn, c.showsPercent);
        rig.mouse.click (c.at);
        EXPECT_EQ (rig.toggle.selected, c.selectedAfter);
        EXPECT_EQ (rig.changes, c.changes);
        // A click without a drag must leave the percentage alone, in percent mode too.
        EXPECT_EQ (rig.toggle.percentage, 100);
    }
}

TEST (ClockReadChoiceToggle, CirclePressTogglesAtOnceAndReportsOnRelease)
{
    ToggleRig rig;
    rig.mouse.press (circle);
    // With no swipe handler set, the toggle flips itself on the press; only the report waits for
    // the release.
    EXPECT_TRUE (rig.toggle.selected);
    EXPECT_EQ (rig.changes, 0);
    rig.mouse.release (circle);
    EXPECT_EQ (rig.changes, 1);
}

TEST (ClockReadChoiceToggle, CirclePressWithASwipeStartLeavesTheChangeToTheOwner)
{
    for (bool selected : {false, true})
    {
        ToggleRig rig (selected);
        rig.withSwipeStart();
        int ends = 0;
        rig.toggle.onSwipeEnd = [&ends] { ++ends; };
        rig.mouse.click (circle);
        // The recording handler sets nothing, so an unchanged state proves that the toggle left
        // the flip to it.
        EXPECT_EQ (rig.toggle.selected, selected);
        ASSERT_EQ (rig.swipeStarts.size(), 1u);
        EXPECT_EQ (rig.swipeStarts[0].first, &rig.toggle);
        // The handler is offered the opposite of the present state, not the present one.
        EXPECT_EQ (rig.swipeStarts[0].second, !selected);
        // The swipe end replaces the change callback for circle presses.
        EXPECT_EQ (ends, 1);
        EXPECT_EQ (rig.changes, 0);
    }
}

TEST (ClockReadChoiceToggle, LabelClickThatWandersFourPixelsIsNoClick)
{
    for (auto [distance, toggles] : {std::pair{3.0f, true}, std::pair{4.0f, false}})
    {
        SCOPED_TRACE (distance);
        ToggleRig rig;
        rig.mouse.press (labelPoint);
        rig.mouse.drag (labelPoint + juce::Point<float> (distance, 0.0f));
        // The release is back at the press point, so only the farthest distance wandered can tell
        // the two cases apart: 3 px is still a click, 4 px is not.
        rig.mouse.release (labelPoint);
        EXPECT_EQ (rig.toggle.selected, toggles);
        EXPECT_EQ (rig.changes, toggles ? 1 : 0);
    }
}

TEST (ClockReadChoiceToggle, LabelDragSetsThePercentageOnePerPixel)
{
    // Locked on: the drag still sets the percentage, and the release reports once.
    ToggleRig locked (true, true, true, 50, 100);
    locked.mouse.press ({40.0f, 50.0f});
    // The result depends on the distance from the press, however many moves it took: from y 50 to
    // y 20 is 30 px up, so 50 + 30 = 80.
    for (float y : {45.0f, 30.0f, 20.0f})
        locked.mouse.drag ({40.0f, y});
    EXPECT_EQ (locked.changes, 0);
    locked.mouse.release ({40.0f, 20.0f});
    EXPECT_EQ (locked.toggle.percentage, 80);
    EXPECT_TRUE (locked.toggle.selected);
    EXPECT_EQ (locked.changes, 1);

    // Unchecked: nothing until the drag passes 2 px, then checked at once; clamped to 0..100.
    ToggleRig rig (false, false, true, 50, 100);
    rig.mouse.press ({40.0f, 50.0f});
    // 1.4 px rounds to 1, which is still below the threshold.
    rig.mouse.drag ({40.0f, 51.4f});
    EXPECT_FALSE (rig.toggle.selected);
    EXPECT_EQ (rig.toggle.percentage, 50);
    rig.mouse.drag ({40.0f, 51.5f}); // rounds to 2
    EXPECT_TRUE (rig.toggle.selected);
    // The threshold is not taken off once it is passed: the full 2 px count, so 50 - 2 = 48.
    EXPECT_EQ (rig.toggle.percentage, 48);
    rig.mouse.drag ({40.0f, 50.0f}); // back at the start: the drag has moved, so it keeps following
    EXPECT_EQ (rig.toggle.percentage, 50);
    rig.mouse.drag ({40.0f, 99.0f});
    // 49 px below the press gives 50 - 49 = 1.
    EXPECT_EQ (rig.toggle.percentage, 1);
    rig.mouse.drag ({40.0f, -70.0f});
    // 120 px above the press would give 170, which is held at 100.
    EXPECT_EQ (rig.toggle.percentage, 100);
    rig.mouse.release ({40.0f, -70.0f});
    EXPECT_TRUE (rig.toggle.selected);
    EXPECT_EQ (rig.changes, 1);
}

TEST (ClockReadChoiceToggle, ConstructorKeepsThePercentageWithin0To100)
{
    for (auto [given, stored] :
         {std::pair{250, 100}, std::pair{100, 100}, std::pair{1, 1}, std::pair{0, 0}, std::pair{-5, 0}})
    {
        ClockReadChoiceToggle toggle ("x", 0, false, given, {}, true, false);
        EXPECT_EQ (toggle.percentage, stored) << given;
    }
}

TEST (ClockReadChoiceToggle, ShortToggleKeepsItsCircleAndPressBoxAtTheTop)
{
    // The expected tops match (height - 12) / 2 in whole numbers and never fall below 0: 24 and 25
    // both give 6, while 10 would give -1 and is held at 0.
    EXPECT_EQ (ClockReadChoiceToggle::circleTopFor (10), 0);
    EXPECT_EQ (ClockReadChoiceToggle::circleTopFor (24), 6);
    EXPECT_EQ (ClockReadChoiceToggle::circleTopFor (25), 6);

    // Press box of a 10 px toggle: y -2..13 (taken through real presses).
    for (auto [y, inside] :
         {std::pair{-3.0f, false}, std::pair{-2.0f, true}, std::pair{13.0f, true}, std::pair{14.0f, false}})
    {
        ToggleRig rig (false, false, false, 100, 10);
        // Two of the hits, y -2 and y 13, lie outside the 10 px toggle itself, so the box must not
        // be cut to the component's height. At x 8 a miss cannot land on the label, so it leaves
        // the toggle unchecked.
        rig.mouse.click ({8.0f, y});
        EXPECT_EQ (rig.toggle.selected, inside) << y;
    }
}

TEST (ClockReadChoiceToggle, PaintShowsTheCheckAndTheDraggedPercentage)
{
    auto circleCentre = [] (const juce::Image& image) { return pixelAt (image, 8, 12); };

    ToggleRig unchecked, checked (true);
    EXPECT_TRUE (coloursClose (circleCentre (renderComponent (checked.toggle)), juce::Colours::lightblue, 8));
    // The tolerance is wider here than in the positive check, so a colour merely near light blue
    // fails as well.
    EXPECT_FALSE (coloursClose (circleCentre (renderComponent (unchecked.toggle)), juce::Colours::lightblue, 40));

    // During a percentage drag the label reads "80%", exactly as a toggle labelled so draws it.
    ToggleRig dragging (true, false, true, 50);
    dragging.mouse.press (labelPoint);
    // 30 px up from 50 gives the 80 that the twin below is built with. The pointer ends above the
    // toggle, at y -18, and the drag still counts.
    dragging.mouse.drag (labelPoint - juce::Point<float> (0.0f, 30.0f));
    ClockReadChoiceToggle twin ("80%", 3, true, 80, {}, true, false);
    twin.setSize (72, 24);
    // Rendered while the button is still held, because the label returns on release.
    const auto during = renderComponent (dragging.toggle), expected = renderComponent (twin);
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 72; ++x)
            differing += during.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    // Two blank images would match as well, so bright, nearly grey text pixels must be present
    // too.
    EXPECT_GT (countPixelsMatching (during, [] (juce::Colour c)
                                    { return c.getBrightness() > 0.6f && c.getSaturation() < 0.1f; }),
               10);

    // After the release the label is back.
    dragging.mouse.release (labelPoint - juce::Point<float> (0.0f, 30.0f));
    const auto after = renderComponent (dragging.toggle);
    int changed = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 72; ++x)
            changed += after.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    // The percentage is still 80, so a difference from the twin shows that the label no longer
    // reads "80%".
    EXPECT_GT (changed, 0);
}

namespace
{
// Five toggles in a row on one parent, 72 px apart, as a grid lays them out; the middle one is locked on.
struct SwipeRig
{
    explicit SwipeRig (bool skipsLockedOn) : swipe (skipsLockedOn)
    {
        for (int i = 0; i < 5; ++i)
        {
            toggles.push_back (std::make_unique<ClockReadChoiceToggle> (
                "Step " + juce::String (i + 1), i + 1, i == 2, 100, [this] { ++changes; }, false, i == 2));
            toggles.back()->setBounds (5 + i * 72, 33, 72, 24);
            parent.addAndMakeVisible (*toggles.back());
            // This is the only link made between a toggle's presses and the swipe; without it a
            // circle press would flip the toggle alone and raise its own change callback.
            swipe.add (*toggles.back());
        }
        swipe.onSwipeEnded = [this] { ++reports; };
        parent.setSize (400, 80);
    }

    // One digit per toggle from left to right, 1 for checked: a fresh rig reads "00100", because
    // the middle one is locked on.
    juce::String states() const
    {
        juce::String s;
        for (auto& t : toggles)
            s << (t->selected ? "1" : "0");
        return s;
    }

    // The centre of toggle j's circle in the coordinates of toggle `pressed`, where the mouse events go.
    juce::Point<float> circleOf (int j, int pressed) const
    {
        // Both positions are relative to the parent, so their difference moves the point into the
        // pressed toggle's space: toggle 3 seen from toggle 0 is 216 px to the right, which gives
        // (224, 12).
        return (toggles[(size_t) j]->getPosition() - toggles[(size_t) pressed]->getPosition()).toFloat() + circle;
    }

    juce::Component parent;
    ChoiceGridSwipe swipe;
    // Destroyed before the parent, since members go in reverse order, so each toggle leaves a
    // parent that still exists.
    std::vector<std::unique_ptr<ClockReadChoiceToggle>> toggles;
    int changes = 0, reports = 0;
};
} // namespace

TEST (ChoiceGridSwipe, DragAcrossCirclesGivesThemTheFirstOnesStateAndReportsOnceOnRelease)
{
    SwipeRig rig (false);
    rig.toggles[4]->selected = true;
    SyntheticMouse mouse (*rig.toggles[0]);
    mouse.press (circle);
    // Toggle 0 was checked by the press, 2 is locked on and 4 was set above.
    EXPECT_EQ (rig.states(), "10101");
    mouse.drag (rig.circleOf (1, 0));
    mouse.drag (rig.circleOf (1, 0) + juce::Point<float> (30.0f, 0.0f)); // over a label: no circle
    EXPECT_EQ (rig.states(), "11101");
    mouse.drag (rig.circleOf (3, 0));
    EXPECT_EQ (rig.reports, 0);
    mouse.release (rig.circleOf (3, 0));
    EXPECT_EQ (rig.states(), "11111");
    EXPECT_EQ (rig.reports, 1);
    // The single report of the swipe stands in for the change callbacks of the toggles it altered.
    EXPECT_EQ (rig.changes, 0);

    // Starting on a checked circle unchecks what it passes, but a locked-on toggle stays on.
    SyntheticMouse back (*rig.toggles[3]);
    back.press (circle);
    // Toggle 1 is passed twice and stays unchecked: a circle is given the swipe's state rather
    // than flipped, so going back over it does no harm.
    for (int j : {2, 1, 0, 1})
        back.drag (rig.circleOf (j, 3));
    back.release (rig.circleOf (1, 3));
    EXPECT_EQ (rig.states(), "00101");
    EXPECT_EQ (rig.reports, 2);
}

TEST (ChoiceGridSwipe, GridsThatSkipLockedOnTogglesNeverStartOrSweepThem)
{
    SwipeRig rig (true);
    rig.swipe.start (*rig.toggles[2], false);
    EXPECT_FALSE (rig.swipe.isSwiping());
    // No swipe was begun, so ending one must report nothing.
    rig.swipe.end();
    EXPECT_EQ (rig.reports, 0);

    rig.swipe.start (*rig.toggles[1], true);
    // The locked-on toggle's circle is skipped, so the point falls through to nothing.
    rig.swipe.move (rig.toggles[2]->getPosition() + circle.toInt());
    rig.swipe.move (rig.toggles[3]->getPosition() + circle.toInt());
    rig.swipe.end();
    // Toggle 1 was set by the start, 2 is on by its lock and 3 was set by the move.
    EXPECT_EQ (rig.states(), "01110");
    EXPECT_EQ (rig.reports, 1);
    // A move after the end sweeps nothing.
    rig.swipe.move (rig.toggles[4]->getPosition() + circle.toInt());
    EXPECT_EQ (rig.states(), "01110");
}

TEST (ChoiceGridSwipe, HitBoxIsSixteenPixelsSquareAroundTheCircle)
{
    ClockReadChoiceToggle toggle ("x", 0, false, 100, {}, false, false);
    toggle.setBounds (100, 50, 72, 24); // circle top 6 → box y 54..69
    // The two hits are opposite corners, which shows that both ends of x 100..115 and y 54..69
    // count. The four misses each lie one pixel past a different side.
    for (auto [p, inside] :
         {std::pair{juce::Point<int> (100, 54), true}, std::pair{juce::Point<int> (115, 69), true},
          std::pair{juce::Point<int> (116, 60), false}, std::pair{juce::Point<int> (99, 60), false},
          std::pair{juce::Point<int> (105, 53), false}, std::pair{juce::Point<int> (105, 70), false}})
        EXPECT_EQ (ChoiceGridSwipe::hits (toggle, p), inside) << p.toString();
}

TEST (ClockReadChoiceToggle, ScreenshotOfItsFourFaces)
{
    // On the pop-up menu's own background, as the grids show them.
    struct Strip : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId));
        }
    } strip;
    ClockReadChoiceToggle unchecked ("Step 3", 3, false, 100, {}, false, false),
        checked ("Step 7", 7, true, 100, {}, false, false), locked ("0", 0, true, 100, {}, false, true),
        percent ("+12", 12, true, 50, {}, true, false);
    int x = 5;
    for (auto* t : {&unchecked, &checked, &locked, &percent})
    {
        t->setBounds (x, 5, 72, 24);
        strip.addAndMakeVisible (*t);
        x += 72;
    }
    strip.setSize (x + 5, 34);
    SyntheticMouse mouse (percent);
    mouse.press (labelPoint);
    // The button stays down while the strip is rendered, so the fourth toggle shows its dragged
    // percentage, 50 + 30 = 80, in place of "+12".
    mouse.drag (labelPoint - juce::Point<float> (0.0f, 30.0f));

    const auto image = renderComponent (strip);
    saveScreenshot (image, "pattern-matrix/toggles.png");
    // Toggles start at (5, 5) and are 72 px apart, so the second circle's centre is at x 5 + 72 +
    // 8 = 85, y 5 + 12 = 17.
    EXPECT_TRUE (coloursClose (pixelAt (image, 5 + 72 + 8, 17), juce::Colours::lightblue, 8));
    EXPECT_TRUE (coloursClose (pixelAt (image, 5 + 2 * 72 + 8, 17), juce::Colours::lightblue, 8));
    EXPECT_FALSE (coloursClose (pixelAt (image, 5 + 8, 17), juce::Colours::lightblue, 40));
    EXPECT_GT (countDistinctColours (image), 6);
}
