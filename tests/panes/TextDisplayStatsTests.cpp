/*
 * Tests the stats strip from plain functions up to the real window. The readout is computed from a
 * note count and a list of intervals, and the layout functions place four buttons and the text
 * from rectangles alone, so both are checked without drawing. A live strip is then fed sequences,
 * clicks and toggle states, and rendered to an image whose pixels are counted. The strip itself
 * only reports a click; the last test shows the window turning that report into an open pane and a
 * new toggle state.
 */
#include "panes/TextDisplayStats.h"

#include "editor/EditorWiringTestRig.h"
#include "model/IntervalSequence.h"
#include "panes/StatsStripLayout.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// Gives consecutive pitches from 60 up, so notes (7) spans just 6 semitones. The readouts expected
// below can therefore not come from these pitches, as only the count matters and the octaves
// follow from the intervals.
std::vector<int> notes (int count)
{
    std::vector<int> result;
    for (int i = 0; i < count; ++i)
        result.push_back (60 + i);
    return result;
}

const juce::Colour kStripBackground (0xffd2b48c);
} // namespace

//======================================================================================================================
// The readout

TEST (StatsStripReadout, OctaveSpanAndNoteCount)
{
    using StatsStrip::Readout;
    struct Case
    {
        int noteCount;
        std::vector<int> intervals;
        Readout expected;
    };
    // The intervals repeat in turn between the notes, one step fewer than there are notes, and the
    // span is rounded up to whole octaves. Seven notes with {4, 3} take 4+3+4+3+4+3 = 21
    // semitones, hence 2 octaves. Twelve semitones are still 1 octave and 13 are 2, while a single
    // note has no step and gives 0. Without notes or without intervals the readout stays at its
    // default, which is not shown.
    const Case cases[] = {
        {0, {4, 3}, {}},     {7, {}, {}},       {7, {4, 3}, {2, 7}}, {5, {-5, 2}, {1, 5}},
        {1, {4, 3}, {0, 1}}, {2, {12}, {1, 2}}, {2, {13}, {2, 2}},   {12, {1}, {1, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (StatsStrip::computeReadout (c.noteCount, c.intervals), c.expected)
            << c.noteCount << " notes, " << c.intervals.size() << " intervals";
}

TEST (StatsStripReadout, FollowsTheSequenceItListensTo)
{
    // Both sequences are declared outside the inner block so that they outlive the strip, which
    // listens to them.
    IntervalSequence first, second;
    first.setMidiSequence (notes (7));
    second.setMidiSequence (notes (5));
    {
        TextDisplayStats strip;
        EXPECT_FALSE (strip.getReadout().isShown()) << "no sequence";
        strip.setIntervals ({4, 3});
        EXPECT_FALSE (strip.getReadout().isShown()) << "still no sequence";

        // Attaching is enough to build the readout, without a change message, and the intervals
        // set earlier while there was no sequence still count: {4, 3} over 7 notes gives 2
        // octaves.
        strip.setIntervalSequence (&first);
        EXPECT_EQ (strip.getReadout(), (StatsStrip::Readout{2, 7}));

        strip.setIntervalSequence (&second);
        strip.setIntervals ({-5, 2});
        EXPECT_EQ (strip.getReadout(), (StatsStrip::Readout{1, 5}));
        first.setMidiSequence (notes (1));
        first.sendSynchronousChangeMessage();
        EXPECT_EQ (strip.getReadout(), (StatsStrip::Readout{1, 5})) << "the old sequence is no longer heard";
        second.setMidiSequence (notes (1));
        // The synchronous message calls the listeners before it returns, so the readout can be
        // checked without running the message loop.
        second.sendSynchronousChangeMessage();
        EXPECT_EQ (strip.getReadout(), (StatsStrip::Readout{0, 1})) << "a change message rebuilds";

        strip.setIntervals ({});
        EXPECT_FALSE (strip.getReadout().isShown()) << "a void pattern has notes but no intervals";
        second.setMidiSequence ({});
        // Intervals are put back first, so that the missing notes are the only reason left for
        // hiding the readout.
        strip.setIntervals ({4});
        second.sendSynchronousChangeMessage();
        EXPECT_FALSE (strip.getReadout().isShown()) << "an empty sequence";

        strip.setIntervalSequence (nullptr);
        EXPECT_FALSE (strip.getReadout().isShown());
        // Attached once more so that the strip is destroyed while it still listens. Its destructor
        // has to unregister, or the message after the block would call a dead object.
        strip.setIntervalSequence (&second);
    }
    second.sendSynchronousChangeMessage(); // the strip is gone: nobody may be called
}

//======================================================================================================================
// Layout and text placement

TEST (StatsStripLayout, ButtonsSitAtTheRightEnd)
{
    using R = juce::Rectangle<int>;
    // A strip 24 high leaves 2 px above and below, giving 20 px squares. They are packed from the
    // right with 4 px gaps and a 5 px margin: the last ends at 328 - 5 = 323, and the first starts
    // at 323 - 4 * 20 - 3 * 4 = 231.
    const auto at24 = StatsStrip::layoutPaneButtons ({0, 0, 328, 24});
    EXPECT_EQ (at24,
               (std::array<R, 4>{R (231, 2, 20, 20), R (255, 2, 20, 20), R (279, 2, 20, 20), R (303, 2, 20, 20)}));

    const auto at30 = StatsStrip::layoutPaneButtons ({0, 0, 328, 30});
    // At height 30 the buttons still fill the height, 30 - 4 = 26, but the width stops at 22. The
    // first therefore starts at 323 - 88 - 12 = 223.
    EXPECT_EQ (at30[0], R (223, 2, 22, 26));
    EXPECT_EQ (at30[3].getRight(), 323);

    // Width and height are packed into one number, 1616 for 16 by 16, so that a single comparison
    // checks both.
    for (const auto& button : StatsStrip::layoutPaneButtons ({0, 0, 328, 20}))
        EXPECT_EQ (button.getWidth() * 100 + button.getHeight(), 16 * 100 + 16);

    for (const auto& button : StatsStrip::layoutPaneButtons ({0, 0, 8, 3}))
        EXPECT_TRUE (button.isEmpty()) << "a strip too small for anything gives empty buttons";
}

TEST (StatsStripLayout, TheFontShrinksButNotBelowSeven)
{
    // A stand-alone measure keeps the expected numbers independent of installed fonts: each
    // character is 10 px wide at height 11 and scales with the height. The head has 12 characters
    // and the tail 2, so they measure 120 and 20.
    const StatsStrip::MeasureText tenPerCharacter = [] (const juce::String& text, float height)
    { return (float) text.length() * 10.0f * height / 11.0f; };
    const juce::String head = "[ 2 oct | 7 ", tail = " ]";

    const auto wide = StatsStrip::placeText ({5, 2, 400, 20}, head, tail, tenPerCharacter);
    EXPECT_FLOAT_EQ (wide.fontHeight, 11.0f);
    EXPECT_FLOAT_EQ (wide.head.getWidth(), 120.0f);
    // The three parts follow each other without gaps: the head fills 5 to 125, then comes the
    // glyph, 1.25 times as wide as the font is high, then the tail.
    EXPECT_FLOAT_EQ (wide.glyph.getX(), 125.0f);
    EXPECT_FLOAT_EQ (wide.glyph.getWidth(), 11.0f * 1.25f);
    EXPECT_FLOAT_EQ (wide.glyph.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (wide.tail.getX(), wide.glyph.getRight());

    // Needed 13.75 + 120 + 20 = 153.75 at height 11.
    const auto squeezed = StatsStrip::placeText ({5, 2, 123, 20}, head, tail, tenPerCharacter);
    // The height shrinks in proportion to the room: 123 / 153.75 is 0.8, so 11 becomes 8.8.
    EXPECT_NEAR (squeezed.fontHeight, 11.0f * 123.0f / 153.75f, 1e-4f);
    EXPECT_FLOAT_EQ (squeezed.glyph.getWidth(), squeezed.fontHeight * 1.25f);

    const auto narrow = StatsStrip::placeText ({5, 2, 40, 20}, head, tail, tenPerCharacter);
    // Proportion alone would give about 2.9 here, but the height is held at 8, so the text is
    // wider than its area and relies on clipping when drawn.
    EXPECT_FLOAT_EQ (narrow.fontHeight, 8.0f);
    const auto sliver = StatsStrip::placeText ({5, 2, 1, 20}, head, tail, tenPerCharacter);
    EXPECT_FLOAT_EQ (sliver.fontHeight, 11.0f) << "an area of a pixel or less is left alone";

    // The text area starts at 5 and ends 6 px before the first button: 23 - 6 - 5 = 12 px wide.
    // With the button at 3 the end would fall at -3, left of the start, so the width becomes 0
    // instead of negative.
    EXPECT_EQ (StatsStrip::textArea ({0, 0, 120, 24}, 23), (juce::Rectangle<float> (5, 2, 12, 20)));
    EXPECT_EQ (StatsStrip::textArea ({0, 0, 120, 24}, 3).getWidth(), 0.0f) << "never left of the left edge";
}

//======================================================================================================================
// Icons and buttons

TEST (StatsStripIcons, TintKeepsAlphaAndTakesTheColour)
{
    juce::Image icon (juce::Image::ARGB, 2, 1, true);
    icon.setPixelAt (1, 0, juce::Colour (0xc8123456)); // alpha 200
    const auto tinted = TextDisplayStats::tintIcon (icon, juce::Colour (0xffd3d3d3));
    ASSERT_TRUE (tinted.isValid());
    EXPECT_EQ (tinted.getPixelAt (0, 0).getARGB(), 0u) << "transparent stays transparent black";
    const auto pixel = tinted.getPixelAt (1, 0);
    EXPECT_EQ (pixel.getAlpha(), 200);
    // The tolerance of 2 allows for rounding, because an ARGB image stores its colours multiplied
    // by alpha and 200 of 255 does not divide back exactly.
    EXPECT_TRUE (coloursClose (pixel.withAlpha (1.0f), juce::Colour (0xffd3d3d3), 2));
    EXPECT_FALSE (TextDisplayStats::tintIcon ({}, juce::Colours::black).isValid());
}

TEST (StatsStripIcons, AClickOnlyReportsAndTheWindowSetsTheIcons)
{
    TextDisplayStats strip;
    strip.setBounds (0, 0, 328, 24);
    std::vector<int> clicked;
    strip.onPaneButtonClicked = [&clicked] (TextDisplayStats::PaneButton button) { clicked.push_back (button); };

    // Comparing two juce::Image values asks whether they share the same pixel data, not whether
    // they look alike. Equality below thus means that the button still holds the very same icon.
    const auto imageOf = [&strip] (int i)
    { return strip.getPaneButton ((TextDisplayStats::PaneButton) i).getNormalImage(); };
    const auto before = imageOf (2);
    ASSERT_TRUE (before.isValid()) << "the icons are embedded";
    for (int i = 0; i < 4; ++i)
    {
        auto& button = strip.getPaneButton ((TextDisplayStats::PaneButton) i);
        SyntheticMouse (button).click (button.getLocalBounds().getCentre().toFloat());
    }
    EXPECT_EQ (clicked, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ (imageOf (2), before) << "a click leaves its icon alone";

    strip.setPaneToggleStates (true, false, true, false);
    EXPECT_EQ (clicked.size(), 4u) << "setting the states fires nothing";
    EXPECT_FALSE (imageOf (2) == before) << "the comments icon is now the shown one";
    const std::array<bool, 4> expected{true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (strip.getPaneButton ((TextDisplayStats::PaneButton) i).getToggleState(), expected[(size_t) i]);
    EXPECT_EQ (strip.getPaneToggleStates(), expected);
}

//======================================================================================================================
// On screen

namespace
{
// The limit of 0.4 lies below both the background, about 0.82, and the brown of a hidden pane's
// icon, about 0.45, so black ink counts and those two do not.
int darkPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelAt (image, x, y).getBrightness() < 0.4f)
                ++count;
    return count;
}

// Ink of any strength, anti-aliased edges included.
int inkedPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!coloursClose (pixelAt (image, x, y), kStripBackground, 20))
                ++count;
    return count;
}
} // namespace

TEST (StatsStripScreen, ReadoutAndIcons)
{
    IntervalSequence sequence;
    sequence.setMidiSequence (notes (7));
    TextDisplayStats strip;
    strip.setIntervalSequence (&sequence);
    strip.setIntervals ({4, 3});
    strip.setPaneToggleStates (true, false, true, false);
    strip.setSize (328, 24);
    const auto image = renderComponent (strip);
    saveScreenshot (image, "panes/stats-strip.png");

    // This pixel lies left of the text area, which starts at x = 5, so it shows the bare
    // background.
    EXPECT_EQ (pixelAt (image, 2, 2).getARGB(), kStripBackground.getARGB());
    EXPECT_GT (darkPixelsIn (image, {5, 2, 120, 20}), 40) << "the readout is drawn";
    const auto placement = strip.getLastTextPlacement();
    EXPECT_FLOAT_EQ (placement.fontHeight, 11.0f);
    EXPECT_GT (darkPixelsIn (image, placement.glyph.toNearestInt()), 10) << "the eighth note";

    // Button bounds are relative to the strip, and the image is of the strip, so they can be used
    // as pixel positions directly.
    const auto inButton = [&] (int i, std::function<bool (juce::Colour)> test)
    {
        const auto bounds = strip.getPaneButton ((TextDisplayStats::PaneButton) i).getBounds();
        int count = 0;
        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            for (int x = bounds.getX(); x < bounds.getRight(); ++x)
                count += test (pixelAt (image, x, y)) ? 1 : 0;
        return count;
    };
    const auto black = [] (juce::Colour c) { return coloursClose (c, juce::Colours::black, 8); };
    const auto brown = [] (juce::Colour c) { return coloursClose (c, juce::Colour (0xff735a3c), 3); };
    EXPECT_GT (inButton (0, black), 10) << "dynamic display shown";
    EXPECT_GT (inButton (1, brown), 10) << "text display hidden";
    EXPECT_EQ (inButton (1, black), 0);
    EXPECT_GT (inButton (2, black), 10) << "comments shown";
    EXPECT_GT (inButton (3, brown), 10) << "settings hidden";
}

TEST (StatsStripScreen, ANarrowStripShrinksAndClipsTheReadout)
{
    IntervalSequence sequence;
    sequence.setMidiSequence (notes (12));
    TextDisplayStats strip;
    strip.setIntervalSequence (&sequence);
    strip.setIntervals ({1});
    // At this width the first button lands at x = 115 - 80 - 12 = 23, which leaves the readout
    // only 12 px, from 5 to 17.
    strip.setSize (120, 24);
    const auto image = renderComponent (strip);
    saveScreenshot (image, "panes/stats-strip-narrow.png");

    EXPECT_FLOAT_EQ (strip.getLastTextPlacement().fontHeight, 8.0f);
    const int firstButton = strip.getPaneButton (TextDisplayStats::dynamicDisplay).getX();
    EXPECT_GT (inkedPixelsIn (image, {5, 2, firstButton - 11, 20}), 10) << "the start of the readout";
    // Counts any ink, not just dark pixels, since even a faint glyph edge past x = 17 would mean
    // that the clipping failed.
    EXPECT_EQ (inkedPixelsIn (image, {firstButton - 6, 0, 6, 24}), 0) << "clipped 6 px before the first button";
}

//======================================================================================================================
// In the window

namespace
{
// Adds nothing to the fixture; it gives the tests below a suite name of their own, which TEST_F
// takes from the class.
class StripInTheWindow : public WiredWindow
{
};
} // namespace

TEST_F (StripInTheWindow, ReadsTheInitPatternAndOpensTheCommentsPane)
{
    auto& strip = editor().textDisplayStats;
    pumpMessages (20);
    EXPECT_EQ (strip.getReadout(), (StatsStrip::Readout{1, 12})) << "[ 1 oct | 12 ]";

    EXPECT_FALSE (editor().userComments.isVisible());
    auto& comments = strip.getPaneButton (TextDisplayStats::comments);
    // Unlike the lone strip above, this one is wired: the click opens the pane, and the new state
    // comes back to the strip as a toggle.
    SyntheticMouse (comments).click (comments.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (editor().userComments.isVisible());
    EXPECT_TRUE (strip.getPaneToggleStates()[2]);
    EXPECT_TRUE (comments.getToggleState());
}
