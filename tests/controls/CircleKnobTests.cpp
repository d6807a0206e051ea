/*
 * Drives a CircleKnob with synthetic mouse events and checks what it reports, then renders knobs
 * to images and judges them by their pixels. The gesture tests go through RecordingKnob: its
 * callbacks fill vectors and counters while a press, drag, release or wheel turn runs, and the
 * test reads them and the knob's own fields afterwards. The gesture tables build a fresh knob per
 * case, so that no state carries over. The drawing tests put knobs on a sheet or a plain ground,
 * change their fields directly and count, compare or measure the painted result.
 */
#include "controls/CircleKnob.h"
#include "controls/KnobTextShortening.h"
#include "controls/WholeText.h"
#include "editor/TooltipManager.h"
#include "support/gui/ContrastRatio.h"
#include "support/gui/DrawnText.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace velmo::test;

namespace
{
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto alt = juce::ModifierKeys::altModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;
// The middle of the 40 x 40 knob. Gestures start here, and y grows downwards, so a negative y
// offset is an upward drag.
const juce::Point<float> centre (20.0f, 20.0f);

// A 40 x 40 knob over 0..100 at 50 that records every callback.
struct RecordingKnob
{
    // Declared before the mouse, which is built from it: members are initialised in the order of
    // declaration.
    CircleKnob knob{"Test", [] (int v) { return juce::String (v); }};
    SyntheticMouse mouse{knob};
    std::vector<int> values, percents, secondaries;
    // A test that wants clicks or toggles counted sets onClick or onToggle itself. The constructor
    // leaves both alone, because which of them is set decides what a click does.
    int clicks = 0, toggles = 0, popups = 0, secondaryClicks = 0;

    // The callbacks capture this, so the object has to stay where it was built.
    RecordingKnob()
    {
        knob.setBounds (0, 0, 40, 40);
        // The range comes before the value, since a slider clamps what it is given to its current
        // range, and 50 would not survive in the default 0..10.
        knob.slider.setRange (0.0, 100.0, 1.0);
        knob.slider.setValue (50.0, juce::dontSendNotification);
        knob.onValueChange = [this] (int v) { values.push_back (v); };
        knob.onPercentChange = [this] (int v) { percents.push_back (v); };
        knob.onSecondaryValueChange = [this] (int v) { secondaries.push_back (v); };
        knob.onSecondaryClick = [this] { ++secondaryClicks; };
        knob.onPopupClick = [this] (const juce::MouseEvent&) { ++popups; };
    }

    // Plays one whole gesture from the centre, with by as the total offset. The halfway drag gives
    // the knob an intermediate event, so a callback can fire more than once: for {0, -20} the
    // mouse stands 10 and then 20 pixels above the centre.
    void pressMoveRelease (juce::Point<float> by, juce::ModifierKeys mods = leftButton())
    {
        mouse.press (centre, mods);
        mouse.drag (centre + by * 0.5f);
        mouse.drag (centre + by);
        mouse.release (centre + by);
    }
};
} // namespace

TEST (CircleKnob, APressThatMovesLessThanFourPixelsIsAClick)
{
    // The diagonal cases settle how the distance is measured. {2, 2} is about 2.83 pixels in a
    // straight line and still a click, though its two parts add up to 4; {3, 3} is about 4.24 and
    // a drag, though neither part reaches 4. Exactly 4 already counts as a drag.
    struct Case
    {
        juce::Point<float> move;
        bool click;
    };
    for (auto c : {Case{{0, 3}, true}, Case{{3, 0}, true}, Case{{2, 2}, true}, Case{{0, 4}, false},
                   Case{{-4, 0}, false}, Case{{3, 3}, false}})
    {
        // Two knobs per move, each with one handler set, because onClick would otherwise take the
        // click away from onToggle.
        RecordingKnob onClick;
        onClick.knob.onClick = [&] { ++onClick.clicks; };
        onClick.pressMoveRelease (c.move);
        EXPECT_EQ (onClick.clicks, c.click ? 1 : 0) << c.move.toString();

        RecordingKnob toggle;
        toggle.knob.onToggle = [&] { ++toggle.toggles; };
        toggle.pressMoveRelease (c.move);
        EXPECT_EQ (toggle.toggles, c.click ? 1 : 0) << c.move.toString();
        EXPECT_EQ (toggle.knob.toggled, c.click) << c.move.toString();
    }
}

TEST (CircleKnob, AClickCallsOnlyOnClickWhenBothAreSet)
{
    RecordingKnob k;
    k.knob.onClick = [&] { ++k.clicks; };
    k.knob.onToggle = [&] { ++k.toggles; };
    k.mouse.click (centre);
    EXPECT_EQ (k.clicks, 1);
    EXPECT_EQ (k.toggles, 0);
    EXPECT_FALSE (k.knob.toggled);
}

TEST (CircleKnob, AVerticalDragMovesTheValueAndIsNoClick)
{
    RecordingKnob k;
    k.knob.onClick = [&] { ++k.clicks; };
    // The slider's default: the full range over 250 pixels, upward increasing.
    k.pressMoveRelease ({0, -25});
    // 25 of 250 pixels are a tenth of the range, so 50 becomes 60.
    EXPECT_EQ (k.knob.slider.getValue(), 60.0);
    // Asserted, not just expected, since back() on an empty vector is undefined. The last entry is
    // the one to read because the halfway drag can report a value of its own.
    ASSERT_FALSE (k.values.empty());
    EXPECT_EQ (k.values.back(), 60);
    EXPECT_EQ (k.clicks, 0);
}

TEST (CircleKnob, PopupClicksGoToTheOwnerUnlessAltAsksForTheValueGestures)
{
    // A row sets up the knob and names the press; the last three columns say what the press has to
    // lead to. Style 1 or the popup flag sends a right click or a ctrl click to the owner, and alt
    // turns that off. The secondary drag then goes ahead of the percent drag: the two alt right
    // click rows differ only in the secondary flag.
    struct Case
    {
        const char* what;
        int ringStyle;
        bool popupEnabled, percent, secondary;
        juce::ModifierKeys mods;
        int popups;
        bool percentDrag, secondaryDrag;
    };
    const Case cases[] = {
        {"right click, style 1", 1, false, true, true, rightButton(), 1, false, false},
        {"ctrl click, style 1", 1, false, true, true, leftButton (ctrl), 1, false, false},
        {"right click, style 0 with the popup flag", 0, true, false, false, rightButton(), 1, false, false},
        {"right click, style 0", 0, false, true, false, rightButton(), 0, true, false},
        {"left click, style 1", 1, false, true, true, leftButton(), 0, false, false},
        {"alt right click, style 1, percent", 1, false, true, false, rightButton (alt), 0, true, false},
        {"alt right click, style 1, secondary first", 1, false, true, true, rightButton (alt), 0, false, true},
        {"alt left click, style 1, percent", 1, false, true, false, leftButton (alt), 0, true, false},
        {"ctrl click, style 0, secondary", 0, false, false, true, leftButton (ctrl), 0, false, true},
    };
    for (auto& c : cases)
    {
        RecordingKnob k;
        k.knob.ringStyle = c.ringStyle;
        k.knob.popupClickEnabled = c.popupEnabled;
        k.knob.percentEnabled = c.percent;
        k.knob.secondaryEnabled = c.secondary;
        k.knob.onClick = [&] { ++k.clicks; };
        k.mouse.press (centre, c.mods);
        // Checked while the button is still down, because the drag flags describe a running
        // gesture and a release ends it.
        EXPECT_EQ (k.popups, c.popups) << c.what;
        EXPECT_EQ (k.knob.isPercentDragActive(), c.percentDrag) << c.what;
        EXPECT_EQ (k.knob.isSecondaryDragActive(), c.secondaryDrag) << c.what;
        // Whatever the press did, moving on from a popup click changes nothing.
        k.mouse.drag (centre + juce::Point<float> (0, -30));
        k.mouse.releaseHere();
        // The other rows are left out because their drag may move a value: 30 pixels up on a plain
        // left press are worth 12 steps.
        if (c.popups > 0)
        {
            EXPECT_EQ (k.knob.slider.getValue(), 50.0) << c.what;
            EXPECT_TRUE (k.values.empty()) << c.what;
            EXPECT_EQ (k.clicks, 0) << c.what;
        }
    }
}

TEST (CircleKnob, ASecondaryPressWithoutMovementIsASecondaryClick)
{
    RecordingKnob k;
    k.knob.secondaryEnabled = true;
    // Starts away from the default of 0, so that a click which reset or nudged the value would
    // show.
    k.knob.secondaryValue = 120;
    k.knob.onClick = [&] { ++k.clicks; };
    k.mouse.click (centre, rightButton());
    EXPECT_EQ (k.secondaryClicks, 1);
    EXPECT_EQ (k.knob.secondaryValue, 120);
    EXPECT_TRUE (k.secondaries.empty());
    EXPECT_EQ (k.clicks, 0);

    // During a secondary drag any movement counts.
    k.pressMoveRelease ({1, 0}, leftButton (ctrl));
    // One pixel is below the four that separate a click from a value drag, yet the count stays at
    // the 1 from the first click.
    EXPECT_EQ (k.secondaryClicks, 1);
}

TEST (CircleKnob, ASecondaryDragMovesFivePerPixelAndStopsAtItsRange)
{
    RecordingKnob k;
    k.knob.secondaryEnabled = true;
    k.mouse.press (centre, rightButton());
    k.mouse.drag (centre + juce::Point<float> (0, -10));
    // 10 pixels up at 5 each make 50.
    EXPECT_EQ (k.knob.secondaryValue, 50);
    // 300 pixels would be 1500 and are held at 1000. The move to 400 then brings no new value and
    // must not be reported, which is why the list below has two entries and not three.
    k.mouse.drag (centre + juce::Point<float> (0, -300));
    k.mouse.drag (centre + juce::Point<float> (0, -400));
    k.mouse.releaseHere();
    EXPECT_EQ (k.knob.secondaryValue, 1000);
    EXPECT_EQ (k.secondaries, (std::vector<int>{50, 1000}));
    EXPECT_EQ (k.secondaryClicks, 0);
    EXPECT_EQ (k.knob.slider.getValue(), 50.0);
    EXPECT_FALSE (k.knob.isSecondaryDragActive());
}

TEST (CircleKnob, APercentDragMovesOnePercentPerPixel)
{
    RecordingKnob k;
    k.knob.percentEnabled = true;
    // percent starts at its top of 100, so dragging up cannot raise it, and without a change
    // nothing is reported.
    k.pressMoveRelease ({0, -20}, leftButton (alt));
    EXPECT_EQ (k.knob.percent, 100);
    EXPECT_TRUE (k.percents.empty());

    // 30 pixels down take 100 to 70. The halfway drag may already have reported 85, so the last
    // entry is the one checked.
    k.pressMoveRelease ({0, 30}, rightButton());
    EXPECT_EQ (k.knob.percent, 70);
    EXPECT_EQ (k.percents.back(), 70);
    EXPECT_EQ (k.knob.slider.getValue(), 50.0);
    EXPECT_TRUE (k.values.empty());
}

TEST (CircleKnob, AValueChangeEndsTheDimGreyStyle)
{
    RecordingKnob k;
    k.knob.ringStyle = 2;
    // Setting the value the slider already has is no change, so no notification goes out and the
    // style stays at 2.
    k.knob.slider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ (k.knob.ringStyle, 2);
    // A synchronous notification runs the handlers before setValue returns, so the style and the
    // recorded value can be checked at once, without a message loop.
    k.knob.slider.setValue (51.0, juce::sendNotificationSync);
    EXPECT_EQ (k.knob.ringStyle, 0);
    EXPECT_EQ (k.values, (std::vector<int>{51}));

    k.knob.ringStyle = 2;
    // The style is tied to the notification, not to the number: a silent change to 52 leaves it at
    // 2.
    k.knob.slider.setValue (52.0, juce::dontSendNotification);
    EXPECT_EQ (k.knob.ringStyle, 2);
}

TEST (CircleKnob, AnInactiveKnobIgnoresPressesDragsReleasesAndTheWheel)
{
    RecordingKnob k;
    // Both extra gestures are enabled first, so that it is the inactive state that stops them and
    // not a feature left off.
    k.knob.percentEnabled = true;
    k.knob.secondaryEnabled = true;
    k.knob.onClick = [&] { ++k.clicks; };
    k.knob.setInteractive (false);
    k.pressMoveRelease ({0, -30});
    k.pressMoveRelease ({0, 30}, rightButton());
    k.pressMoveRelease ({0, 30}, leftButton (alt));
    k.mouse.click (centre);
    k.mouse.wheel (centre, 0.0f, 0.5f);
    k.mouse.wheel (centre, 0.0f, 0.5f, ctrl);
    EXPECT_EQ (k.knob.slider.getValue(), 50.0);
    EXPECT_EQ (k.knob.percent, 100);
    EXPECT_EQ (k.knob.secondaryValue, 0);
    // Counts cannot be negative, so a sum of 0 means that each of them is 0.
    EXPECT_EQ (k.clicks + k.secondaryClicks + (int) (k.values.size() + k.percents.size() + k.secondaries.size()), 0);

    // Switching off in the middle of a gesture drops it.
    k.knob.setInteractive (true);
    // The button stays down through both switches. Had the gesture merely been paused, the 30
    // pixel drag after switching back on would resume it and take percent from 100 to 70.
    k.mouse.press (centre, leftButton (alt));
    EXPECT_TRUE (k.knob.isPercentDragActive());
    k.knob.setInteractive (false);
    EXPECT_FALSE (k.knob.isPercentDragActive());
    k.knob.setInteractive (true);
    k.mouse.drag (centre + juce::Point<float> (0, 30));
    EXPECT_EQ (k.knob.percent, 100);
}

TEST (CircleKnob, TheWheelMovesTheSecondaryValueAndThePercentageWithTheirModifiers)
{
    // change is the expected step in whichever value the modifier selects. The figures fit 50 per
    // unit of wheel travel for the secondary value and 20 for the percentage, rounded to the
    // nearest whole number with halves going to the even one: 0.25 * 50 = 12.5 gives 12, and 0.125
    // * 20 = 2.5 gives 2.
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        float dy;
        int change;
    };
    // About 0.195, so one notch is 9.77 in secondary steps and 3.9 in percent steps; the expected
    // 10 and 4 show that the result is rounded, not cut off.
    const float linuxNotch = 50.0f / 256.0f;
    const Case cases[] = {
        {"secondary, a quarter", juce::ModifierKeys (ctrl), 0.25f, 12},
        {"secondary, minus a quarter", juce::ModifierKeys (ctrl), -0.25f, -12},
        {"secondary, one notch", juce::ModifierKeys (ctrl), linuxNotch, 10},
        {"secondary, right button held", rightButton(), linuxNotch, 10},
        {"percent, an eighth", juce::ModifierKeys (alt), 0.125f, 2},
        {"percent, one notch", juce::ModifierKeys (alt), linuxNotch, 4},
        {"percent, minus one notch", juce::ModifierKeys (alt), -linuxNotch, -4},
    };
    for (auto& c : cases)
    {
        RecordingKnob k;
        k.knob.secondaryEnabled = true;
        k.knob.percentEnabled = true;
        // Both values start in the middle of their ranges, so that no limit interferes with the
        // step.
        k.knob.secondaryValue = 500;
        k.knob.percent = 50;
        k.mouse.wheel (centre, 0.0f, c.dy, c.mods);
        // Ctrl or a held right button selects the secondary value; the remaining rows hold alt and
        // select the percentage.
        bool secondary = c.mods.isCtrlDown() || c.mods.isRightButtonDown();
        EXPECT_EQ (k.knob.secondaryValue, 500 + (secondary ? c.change : 0)) << c.what;
        EXPECT_EQ (k.knob.percent, 50 + (secondary ? 0 : c.change)) << c.what;
        // One report over both lists together: the value that was not selected must not be
        // announced either.
        EXPECT_EQ (k.secondaries.size() + k.percents.size(), 1u) << c.what;
        EXPECT_EQ (k.knob.slider.getValue(), 50.0) << c.what;
    }

    // At the limit a full unit of wheel travel changes nothing and so reports nothing.
    RecordingKnob atTop;
    atTop.knob.percentEnabled = true;
    atTop.mouse.wheel (centre, 0.0f, 1.0f, juce::ModifierKeys (alt));
    EXPECT_EQ (atTop.knob.percent, 100);
    EXPECT_TRUE (atTop.percents.empty());
}

TEST (CircleKnob, TheWheelMovesTheValueByAtLeastOneInterval)
{
    // The step is 15 percent of the range times the wheel delta, with one interval as the least:
    // 0.2 * 0.15 * 100 = 3 takes 50 to 53, while 0.01 would give 0.15 and is raised to 1. With dx
    // -0.4 and dy 0.1 the sideways part is the larger and counts as +0.4, so 6 steps lead to 56.
    struct Case
    {
        double maximum, interval, start;
        float dx, dy;
        double expected;
    };
    const Case cases[] = {
        {100, 1, 50, 0, 0.01f, 51},    // 0.15 % of the range, still one step
        {100, 1, 50, 0, -0.01f, 49},   //
        {100, 1, 50, 0, 0.2f, 53},     // 3 % of the range
        {1000, 1, 0, 0, 1.0f, 150},    // 15 % of the range
        {100, 5, 50, 0, 0.01f, 55},    // one interval of 5
        {100, 1, 50, -0.4f, 0.1f, 56}, // mostly sideways: the negated horizontal delta counts
        {100, 1, 100, 0, 0.5f, 100},   // already at the top
    };
    for (auto& c : cases)
    {
        RecordingKnob k;
        k.knob.slider.setRange (0.0, c.maximum, c.interval);
        // Silent, because the callbacks are already connected and a reported start value would end
        // up in the list checked below.
        k.knob.slider.setValue (c.start, juce::dontSendNotification);
        k.mouse.wheel (centre, c.dx, c.dy);
        EXPECT_EQ (k.knob.slider.getValue(), c.expected) << c.maximum << " " << c.dy;
        // Reported at once, inside the wheel call.
        if (c.expected != c.start)
            EXPECT_EQ (k.values, (std::vector<int>{(int) c.expected}));
        else
            EXPECT_TRUE (k.values.empty());
    }
}

TEST (CircleKnob, TheWheelOfAKnobThatCannotUseItGoesToTheParent)
{
    // Counts the wheel events the knob hands up instead of using them.
    struct Parent : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } parent;
    RecordingKnob k;
    parent.addAndMakeVisible (k.knob);

    k.knob.setInteractive (false);
    k.mouse.wheel (centre, 0.0f, 0.3f);
    EXPECT_EQ (parent.wheels, 1);

    // An active knob also passes on an event with no travel, so the minimum step of one interval
    // does not apply to a delta of 0.
    k.knob.setInteractive (true);
    k.mouse.wheel (centre, 0.0f, 0.0f);
    EXPECT_EQ (parent.wheels, 2);
    k.knob.setEnabled (false);
    k.mouse.wheel (centre, 0.0f, 0.3f);
    EXPECT_EQ (parent.wheels, 3);

    // Usable again, the knob keeps the event: the parent's count stands still at 3, and the single
    // recorded value comes from this last turn.
    k.knob.setEnabled (true);
    k.mouse.wheel (centre, 0.0f, 0.3f);
    EXPECT_EQ (parent.wheels, 3);
    EXPECT_EQ (k.values.size(), 1u);
    parent.removeChildComponent (&k.knob);
}

namespace
{
// The quarter note is U+1D15F, beyond the 16-bit range, so it is built from its code point; the
// dot and the 3 follow as plain characters.
juce::String dottedQuarterWithThree()
{
    return juce::String::charToString (0x1D15F) + ".3";
}

// The knob's looks side by side: the six styles, toggled, veiled, both fills while
// their gesture is held, an empty range and a notation label.
struct KnobSheet : juce::Component
{
    static constexpr int size = 64, gap = 14, caption = 18;
    // Held by pointer, so the references add() hands out stay valid as the vector grows. A knob's
    // index is also the index of its caption and its slot, so both lists have to grow together.
    std::vector<std::unique_ptr<CircleKnob>> knobs;
    juce::StringArray captions;

    // Returns the knob so that the caller can set further fields before the sheet is painted.
    // Bounds are left to resized(), so the sheet needs its size after the last add().
    CircleKnob& add (const juce::String& text, std::function<juce::String (int)> label, int value)
    {
        auto knob = std::make_unique<CircleKnob> ("Sheet", std::move (label));
        knob->slider.setRange (0.0, 100.0, 1.0);
        knob->slider.setValue (value, juce::dontSendNotification);
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
        captions.add (text);
        return *knobs.back();
    }

    // Slots are 78 pixels apart: index 2 starts at 14 + 2 * 78 = 170.
    juce::Rectangle<int> slot (int index) const { return {gap + index * (size + gap), gap, size, size}; }

    void resized() override
    {
        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (slot ((int) i));
    }

    // A caption starts 2 pixels under its knob and is widened by 6 on both sides, which makes it
    // 76 wide and leaves 2 pixels to the next one.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff3a3632));
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.setFont (11.0f);
        for (int i = 0; i < captions.size(); ++i)
            g.drawFittedText (captions[i], slot (i).withY (gap + size + 2).withHeight (caption).expanded (6, 0),
                              juce::Justification::centred, 1);
    }
};
} // namespace

TEST (CircleKnob, DrawsItsStylesFillsAndNotationLabel)
{
    // The order of the add() calls fixes the indices used in the checks below: 0 to 5 are the
    // styles, 6 is toggled, 7 veiled, 8 the percent fill, 9 the secondary fill, 10 the empty range
    // and 11 the notation label. A knob put in between shifts the ones behind it.
    KnobSheet sheet;
    auto number = [] (int v) { return juce::String (v); };
    for (int style = 0; style <= 5; ++style)
        sheet.add ("style " + juce::String (style), number, 20 * style).ringStyle = style;
    sheet.add ("toggled", number, 64).toggled = true;
    sheet.add ("veiled", number, 64).setInteractive (false);
    auto& percent = sheet.add ("percent 40", number, 64);
    percent.percentEnabled = true;
    percent.percent = 40;
    auto& secondary = sheet.add ("secondary", number, 64);
    secondary.secondaryEnabled = true;
    secondary.secondaryValue = 700;
    auto& empty = sheet.add ("empty range", number, 0);
    // Minimum and maximum are equal, so dividing by the length of the range would divide by zero;
    // painting the sheet takes a knob through that case.
    empty.slider.setRange (5.0, 5.0, 1.0);
    sheet.add (
        "dotted 1/4, 3", [] (int) { return dottedQuarterWithThree(); }, 50);
    // Comes after the last add(), because the new size makes resized() place the knobs. Twelve of
    // them give 14 + 12 * 78 = 950 by 28 + 64 + 18 = 110 pixels.
    sheet.setSize (KnobSheet::gap + (int) sheet.knobs.size() * (KnobSheet::size + KnobSheet::gap),
                   2 * KnobSheet::gap + KnobSheet::size + KnobSheet::caption);

    OnScreen screen (sheet, sheet.getWidth(), sheet.getHeight());
    // Hold both gestures while the picture is taken.
    SyntheticMouse (percent).press ({32, 32}, leftButton (alt));
    // Kept in a variable, since this gesture is released at the end of the test, after the
    // pictures are taken.
    SyntheticMouse secondaryMouse (secondary);
    secondaryMouse.press ({32, 32}, rightButton());
    auto image = renderComponent (sheet);
    // Saved at twice the size, so the small labels can be judged.
    saveScreenshot (renderComponent (sheet, 2.0f), "controls/circleknob-styles.png");

    // The image is at single scale, so a slot's component coordinates serve directly as pixel
    // coordinates.
    auto knobImage = [&] (int index) { return image.getClippedImage (sheet.slot (index)); };
    auto count = [&] (int index, std::function<bool (juce::Colour)> test)
    { return countPixelsMatching (knobImage (index), std::move (test)); };
    // The channels are promoted to int before the sum, so adding 60 to a bright channel does not
    // wrap at 255. The first four tests compare channels with one another and so reject greys;
    // bluish looks at red and blue alone and accepts teal as well.
    auto reddish = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60; };
    auto bluish = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 40; };
    auto teal = [] (juce::Colour c) { return c.getGreen() > c.getRed() + 50 && c.getBlue() > c.getRed() + 50; };
    auto green = [] (juce::Colour c) { return c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 20; };
    auto white = [] (juce::Colour c) { return c.getBrightness() > 0.92f && c.getSaturation() < 0.1f; };

    // A slot has 64 * 64 = 4096 pixels, so 400 asks for roughly a tenth of it in the style's
    // colour.
    EXPECT_GT (count (0, bluish), 400);
    EXPECT_GT (count (1, reddish), 400);
    EXPECT_EQ (count (1, bluish), 0);
    EXPECT_GT (count (4, teal), 400);
    EXPECT_GT (count (6, reddish), 400); // toggled
    // The veil darkens the face: the same knob unveiled is brighter.
    auto meanBrightness = [&] (int index)
    {
        // 24 x 24 pixels around the middle, well inside the face: its radius is 0.41 * 62, about
        // 25 pixels, and the corners of this block are 17 away from the centre.
        auto face = knobImage (index).getClippedImage ({20, 20, 24, 24});
        float sum = 0;
        for (int y = 0; y < face.getHeight(); ++y)
            for (int x = 0; x < face.getWidth(); ++x)
                sum += face.getPixelAt (x, y).getBrightness();
        return sum / (float) (face.getWidth() * face.getHeight());
    };
    EXPECT_LT (meanBrightness (7), meanBrightness (0) * 0.7f);
    // The percent fill covers the lower part of the face only.
    auto percentKnob = knobImage (8);
    // Both points lie on the vertical centre line, 18 pixels below and above the middle at 32. A
    // fill of 40 percent from the bottom covers the lower one and stops short of the middle.
    EXPECT_TRUE (green (percentKnob.getPixelAt (32, 50)));
    EXPECT_FALSE (green (percentKnob.getPixelAt (32, 14)));
    EXPECT_GT (count (8, white), 10); // "40%"
    EXPECT_GT (count (9, white), 10); // "700"
    // The notation label: the note in the middle, the 3 in the lower right quarter.
    auto notation = knobImage (11);
    EXPECT_GT (countPixelsMatching (notation.getClippedImage ({16, 10, 26, 40}), white), 20);
    EXPECT_GT (countPixelsMatching (notation.getClippedImage ({34, 34, 22, 22}), white), 5);

    secondaryMouse.releaseHere();
}

// The small knobs of the matrix lanes (17 px tall at the window's default size) keep their text on the face: whole
// when it fits, else in a short form that says the same value, never under 8 px nor squashed past 0.6; the tooltip's
// second line then gives the whole value, and the first still leads to the manual.
TEST (CircleKnob, ASmallFaceHoldsItsTextOrAShortFormAndTheTooltipGivesTheWholeValue)
{
    const char* const texts[] = {"127", "-500", "+500", "0.10", "1.00", "+2o", "-100%", "+25%", "-24s", "1/8", "7"};
    const juce::Rectangle<int> sizes[] = {{0, 0, 20, 17}, {0, 0, 18, 17}, {0, 0, 23, 23}};
    const float scale = 4.0f;
    for (const auto& size : sizes)
        for (const juce::String text : texts)
        {
            CircleKnob knob ("Test", [text] (int) { return text; });
            knob.setBounds (size);
            knob.setTooltip ("Range Min");
            const auto where = text + " in " + juce::String (size.getWidth()) + " x " + juce::String (size.getHeight());

            // textGlyphs() gives the glyphs laid out for the face and spelledText() reads them
            // back as a string, so the checks apply to the text as fitted and not to what the
            // label returned.
            const auto glyphs = knob.textGlyphs();
            const auto spelled = WholeText::spelledText (glyphs);
            EXPECT_TRUE (KnobTextShortening::isShortFormOf (spelled, text)) << where << ": " << spelled;
            // From the first glyph to the last, whitespace left out. The box is as tall as the
            // font, so a font of that height tells how wide the text would be without squashing.
            const auto box = glyphs.getBoundingBox (0, -1, false);
            const juce::Font font (box.getHeight(), juce::Font::bold);
            EXPECT_GE (box.getHeight(), 7.99f) << where;
            // Half a pixel of tolerance: a text 20 pixels wide unsquashed has to keep at least 0.6
            // * 20 - 0.5 = 11.5.
            EXPECT_GE (box.getWidth(), 0.6f * font.getStringWidthFloat (spelled) - 0.5f) << where;
            if (spelled == text)
                EXPECT_EQ (knob.getTooltip(), "Range Min") << where;
            else
                EXPECT_EQ (knob.getTooltip(), "Range Min\n" + text) << where;

            // No text pixel lies outside the face (the face is 0.82 of the knob's circle, 1 px inside its bounds).
            const auto image = renderComponent (knob, scale);
            const auto centre = size.toFloat().getCentre() * scale;
            // The shorter side sets the circle. At 20 x 17 this gives 0.41 * 15 = 6.15 pixels, or
            // 24.6 in the image at four times the size; the test below allows one more image
            // pixel.
            const float faceRadius = 0.5f * 0.82f * ((float) std::min (size.getWidth(), size.getHeight()) - 2.0f);
            int outside = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    // Bright, nearly colourless and nearly opaque pixels count as text, so faint
                    // edge pixels do not.
                    const bool textInk = c.getAlpha() > 200 && c.getBrightness() > 0.8f && c.getSaturation() < 0.2f;
                    if (textInk &&
                        centre.getDistanceFrom ({(float) x + 0.5f, (float) y + 0.5f}) > faceRadius * scale + 1.0f)
                        ++outside;
                }
            EXPECT_EQ (outside, 0) << where << " drawn as " << spelled;
        }

    // The lookup has to find the same entry with a value on the second line, otherwise shortening
    // a text would cost the knob its way to the manual.
    TooltipManager::ManualEntry plain, withValue;
    ASSERT_TRUE (TooltipManager::getManualEntryForTooltip ("Range Min", plain));
    ASSERT_TRUE (TooltipManager::getManualEntryForTooltip ("Range Min\n-500", withValue));
    EXPECT_EQ (withValue.title, plain.title);
}

// A knob keeps its last face and draws it again only when what it shows changed: whatever changed, even with no
// repaint asked for and even at another display scale, a paint shows the knob as a knob freshly made in that state.
TEST (CircleKnob, APaintShowsTheKnobAsItIsNowWhateverChangedSinceTheLastOne)
{
    // Captured by reference in the label of each knob made here, so assigning to it changes the
    // text without the knob being told.
    juce::String shown = "12";
    auto makeKnob = [&shown]
    {
        // The label does not depend on the slider, so a changed value has to show outside the
        // text.
        auto knob = std::make_unique<CircleKnob> ("Test", [&shown] (int) { return shown; });
        knob->setBounds (0, 0, 40, 40);
        knob->slider.setRange (0.0, 100.0, 1.0);
        knob->slider.setValue (30.0, juce::dontSendNotification);
        return knob;
    };
    auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        // Different sizes count as different pictures, and the check also keeps the loops within
        // both images.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    auto knob = makeKnob();
    const auto first = renderComponent (*knob);

    struct Change
    {
        const char* what;
        std::function<void (CircleKnob&)> apply;
    };
    // The changes add up on one knob, so an entry has to be visible on top of those before it. It
    // must also bear being applied twice: the fresh knob's turn sets the shared string again.
    const std::vector<Change> changes{
        {"the label's text", [&shown] (CircleKnob&) { shown = "99"; }},
        {"the value", [] (CircleKnob& k) { k.slider.setValue (80.0, juce::dontSendNotification); }},
        {"toggled", [] (CircleKnob& k) { k.toggled = true; }},
        {"the face colour", [] (CircleKnob& k) { k.ringStyle = 4; }},
        {"the veil", [] (CircleKnob& k) { k.setInteractive (false); }},
        {"the size", [] (CircleKnob& k) { k.setBounds (0, 0, 30, 30); }},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        // Painting first makes the knob hold a face from the old state, which is the one it must
        // not show again.
        const auto before = renderComponent (*knob);
        change.apply (*knob);
        auto fresh = makeKnob();
        for (const auto& each : changes) // the fresh knob takes every change made so far
        {
            each.apply (*fresh);
            // Compares pointers, not texts. Both loops walk the same vector, so they match at the
            // change under test, after it has been applied.
            if (each.what == change.what)
                break;
        }
        const auto after = renderComponent (*knob);
        // Makes sure the change is visible at all; otherwise an outdated face could equal the
        // fresh knob's.
        EXPECT_FALSE (samePixels (before, after));
        EXPECT_TRUE (samePixels (after, renderComponent (*fresh)));
        // Painted right after a single-scale paint of the same state, so nothing but the scale
        // differs and the kept face still has to be drawn anew.
        EXPECT_TRUE (samePixels (renderComponent (*knob, 2.0f), renderComponent (*fresh, 2.0f))) << "twice the scale";
    }
    EXPECT_FALSE (samePixels (first, renderComponent (*knob)));
}

namespace
{
// A knob on an opaque ground of the window's brown, as the pages show it.
struct GroundedKnob : juce::Component
{
    explicit GroundedKnob (int side)
    {
        knob.slider.setRange (0.0, 100.0, 1.0);
        knob.slider.setValue (48.0, juce::dontSendNotification);
        addAndMakeVisible (knob);
        setSize (side, side);
        // The knob covers the whole ground, so positions are the same in both components.
        knob.setBounds (getLocalBounds());
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a2f26)); }

    CircleKnob knob{"Value", [] (int v) { return juce::String (v); }};
};

// The faintest part of the knob's value against its face, as the window's contrast helper measures text: each glyph's
// ink against the middling colour of each third of its outline's box, on the knob painted without its value.
double faintestValueContrast (GroundedKnob& grounded)
{
    auto& knob = grounded.knob;
    const auto withValue = renderComponent (grounded);
    // Swapped for an empty label to get the same knob without its text. The picture with the value
    // has to be taken before this.
    const auto label = std::exchange (knob.valueLabel, [] (int) { return juce::String(); });
    DrawnText drawn;
    drawn.background = renderComponent (grounded);
    // Put back before textGlyphs() is called, since the glyphs come from the label; the caller
    // also gets its knob back unchanged.
    knob.valueLabel = label;
    drawn.glyphs = glyphsPaintedAsImage (grounded, knob, knob.textGlyphs(), withValue, drawn.background,
                                         grounded.getLocalBounds());
    // 21 is the highest contrast ratio there is, black on white, and so a neutral start for the
    // minimum. No glyphs give 0, so that a value that is not drawn fails the check instead of
    // passing it.
    double faintest = drawn.glyphs.empty() ? 0.0 : 21.0;
    for (const auto& glyph : drawn.glyphs)
        faintest = std::min (faintest, drawn.contrastOf (glyph));
    return faintest;
}
} // namespace

// A value on the face reads 4.5 times over against it, unit and signs included, on every face colour and at the sizes
// the pages give their knobs, each with the longest values it shows: the swing knob ("10%" to "90%", 17 to 20 px),
// the sequence panel's Oct Shift and Range (20 px), the bank bar's Fold and Cut (22 px), the Direction Step knobs and
// the step grid (26, 27 px) and the Playback tab's envelope (38 px). A unit that cannot stand whole on a small face
// goes: the tooltip then gives the whole value.
TEST (CircleKnob, AValueReadsOnEveryFace)
{
    // A face size in pixels and the texts to try on it. The 18 pairs of size and text run through
    // six styles, plain and toggled, which makes 216 knobs.
    struct Case
    {
        int side;
        std::vector<juce::String> values;
    };
    const std::vector<Case> cases{
        {17, {"55%", "48", "+1"}},   {20, {"55%", "48", "+1", "-3"}},
        {22, {"48", "-12", "100%"}}, {26, {"48", "-12", "100%"}},
        {27, {"+12", "-12"}},        {38, {"100%", "242", "-12"}},
    };
    for (const auto& c : cases)
        for (const auto& value : c.values)
            for (int style = 0; style <= 5; ++style)
                for (bool toggled : {false, true})
                {
                    GroundedKnob grounded (c.side);
                    grounded.knob.ringStyle = style;
                    grounded.knob.toggled = toggled;
                    grounded.knob.valueLabel = [value] (int) { return value; };
                    const auto shown = WholeText::spelledText (grounded.knob.textGlyphs());
                    EXPECT_TRUE (KnobTextShortening::isShortFormOf (shown, value));
                    EXPECT_GE (faintestValueContrast (grounded), 4.5)
                        << "\"" << value << "\" shown as \"" << shown << "\", style " << style
                        << (toggled ? " toggled" : "") << ", " << c.side << " px";
                }
}
