#include "panes/KbDisplayDynamic.h"

#include "model/IntervalSequence.h"
#include "support/gui/DrawnText.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using Note = DynamicDisplayLayout::Note;

namespace
{
// A dynamic display 280 px wide (keys 20 px) over a generated sequence of a given length.
struct Dynamic
{
    explicit Dynamic (size_t sequenceLength)
    {
        sequence.setMidiSequence (std::vector<int> (sequenceLength, 60));
        display.setIntervalSequence (&sequence);
        display.setDisplayWidth (280);
    }

    std::vector<juce::String> labelsOf (Note note) const
    {
        std::vector<juce::String> labels;
        const auto orders = DynamicDisplayLayout::ordersByNote (display.getAbsoluteNotes());
        if (auto found = orders.find (note); found != orders.end())
            for (int order : found->second)
                labels.push_back (DynamicDisplayLayout::orderLabel (order, display.getAbsoluteNoteCount()));
        return labels;
    }

    juce::Image shoot (const juce::String& name)
    {
        auto image = renderComponent (display);
        saveScreenshot (image, "panes/" + name);
        return image;
    }

    IntervalSequence sequence;
    KbDisplayDynamic display;
};

using Labels = std::vector<juce::String>;
} // namespace

TEST (DynamicDisplay, PatternsLaidOutAsRealPitches)
{
    struct Row
    {
        std::vector<int> intervals;
        size_t length;
        std::vector<Note> notes;
        Note start;
        int height;
    };
    for (const auto& row :
         {Row{{4, 4, 4}, 3, {0, 4, 8, 12}, 0, 54}, Row{{12}, 1, {0, 12}, 0, 54}, Row{{-5}, 2, {0, -5, -10}, -12, 54},
          Row{{0}, 2, {0, 0, 0}, 0, 54}, Row{{12}, 5, {0, 12, 24, 36, 48, 60}, 0, 162}})
    {
        Dynamic d (row.length);
        d.display.setIntervals (row.intervals, 0);
        EXPECT_EQ (d.display.getAbsoluteNotes(), row.notes);
        EXPECT_EQ (d.display.getLayout().start, row.start);
        EXPECT_EQ (d.display.getHeight(), row.height);
        EXPECT_EQ (d.display.getWidth(), 280);
    }

    Dynamic thirds (3);
    thirds.display.setIntervals ({4, 4, 4}, 0);
    EXPECT_EQ (thirds.labelsOf (0), Labels{"1"});
    EXPECT_EQ (thirds.labelsOf (4), Labels{"2"});
    EXPECT_EQ (thirds.labelsOf (8), Labels{"3"});
    EXPECT_EQ (thirds.labelsOf (12), Labels{"*"});
    const auto image = thirds.shoot ("dynamic-thirds.png");
    EXPECT_EQ (pixelAt (image, 10, 10).getARGB(), 0xff6495edu) << "key 0 blue";
    EXPECT_EQ (pixelAt (image, 57, 37).getARGB(), 0xffff0000u) << "key 4 red";
    EXPECT_EQ (pixelAt (image, 150, 10).getARGB(), 0xff6495edu) << "key 12 blue";
    EXPECT_EQ (pixelAt (image, 30, 45).getARGB(), 0xffffffffu) << "an unused white key";
    EXPECT_GT (countPixelsMatching (image, [] (juce::Colour c) { return c.getARGB() == 0xffffffffu; }), 1000);

    // Below zero the first row starts an octave down, and every key sits where its pitch does.
    Dynamic falling (2);
    falling.display.setIntervals ({-5}, 0);
    const auto& layout = falling.display.getLayout();
    EXPECT_FLOAT_EQ (layout.keyBounds (-10).getX(), 20.0f) << "D";
    EXPECT_FLOAT_EQ (layout.keyBounds (-5).getX(), 80.0f) << "G";
    EXPECT_FLOAT_EQ (layout.keyBounds (0).getX(), 140.0f) << "C";
    EXPECT_EQ (falling.labelsOf (-10), Labels{"*"});
    EXPECT_EQ (falling.labelsOf (-5), Labels{"2"});
    EXPECT_EQ (falling.labelsOf (0), Labels{"1"});
    const auto below = falling.shoot ("dynamic-below-zero.png");
    EXPECT_EQ (pixelAt (below, 145, 10).getARGB(), 0xff6495edu);
    EXPECT_EQ (pixelAt (below, 82, 37).getARGB(), 0xffff0000u);

    // A pitch visited three times: three 18 px slots with lines between them.
    Dynamic repeat (2);
    repeat.display.setIntervals ({0}, 0);
    EXPECT_EQ (repeat.labelsOf (0), (Labels{"1", "2", "*"}));
    const auto slots = repeat.shoot ("dynamic-repeat.png");
    for (int y : {18, 36})
        EXPECT_LT (pixelAt (slots, 4, y).getBrightness(), juce::Colour (0xff6495ed).getBrightness() - 0.1f) << y;
    EXPECT_EQ (pixelAt (slots, 4, 10).getARGB(), 0xff6495edu);

    // Climbing five octaves: three rows, the C of 48 at the start of the third.
    Dynamic rows (5);
    rows.display.setIntervals ({12}, 0);
    EXPECT_EQ (rows.display.getLayout().keyBounds (48).getPosition(), juce::Point<float> (0.0f, 108.0f));
    const auto tall = rows.shoot ("dynamic-rows.png");
    EXPECT_EQ (pixelAt (tall, 5, 115).getARGB(), 0xffff0000u) << "48 visited";

    // An override replaces the generated sequence, closed by one more interval.
    Dynamic over (3);
    over.display.setIntervals ({4}, 0);
    over.display.setDisplayMidiSequenceOverride ({60, 64});
    EXPECT_EQ (over.display.getAbsoluteNotes(), (std::vector<Note>{60, 64, 68}));
    EXPECT_EQ (over.display.getLayout().start, 60);
    EXPECT_EQ (over.display.getHeight(), 54);
}

TEST (DynamicDisplay, BlackKeysDarkenAndWidthChangesKeepTheRows)
{
    Dynamic d (3);
    d.display.setIntervals ({1, 1, 2}, 0); // 0 1 2 4: C# (black, red)
    auto image = renderComponent (d.display);
    const auto cSharp = d.display.getLayout().keyBounds (1);
    EXPECT_EQ (pixelAt (image, (int) cSharp.getCentreX(), 5).getARGB(),
               juce::Colour (0xffff0000).darker (0.4f).getARGB());
    d.display.setIntervals ({1, 2, 3}, 1); // 1 2 4 7 then 8: C# first, blue
    image = renderComponent (d.display);
    EXPECT_EQ (pixelAt (image, (int) cSharp.getCentreX(), 5).getARGB(),
               juce::Colour (0xff6495ed).darker (0.3f).getARGB());

    Dynamic rows (5);
    rows.display.setIntervals ({12}, 0);
    rows.display.setDisplayWidth (328);
    EXPECT_FLOAT_EQ (rows.display.getLayout().keyWidth, 328.0f / 14.0f);
    EXPECT_EQ (rows.display.getHeight(), 162);
    EXPECT_EQ (rows.display.getWidth(), 328);
}

// In a pane too low for its rows the viewport's scroll bar shows; the keys make room for it, so the bar never covers
// the rightmost keys and their labels. Rows that fit keep the whole width.
TEST (DynamicDisplay, KeysMakeRoomForTheScrollBar)
{
    Dynamic rows (5);
    rows.display.setIntervals ({12}, 0); // three rows, 162 px
    juce::Viewport viewport;
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setViewedComponent (&rows.display, false);

    struct Case
    {
        int paneHeight;
        bool scrolls;
    };
    for (const auto& c : {Case{100, true}, Case{170, false}, Case{54, true}})
    {
        viewport.setBounds (0, 0, 328, c.paneHeight);
        rows.display.setDisplayWidth (328);
        const int room = c.scrolls ? 328 - viewport.getScrollBarThickness() : 328;
        EXPECT_EQ (rows.display.getWidth(), room) << c.paneHeight;
        EXPECT_FLOAT_EQ (rows.display.getLayout().keyWidth, (float) room / 14.0f) << c.paneHeight;
        EXPECT_EQ (viewport.getVerticalScrollBar().isVisible(), c.scrolls) << c.paneHeight;
        EXPECT_LE (rows.display.getRight(), viewport.getMaximumVisibleWidth()) << c.paneHeight;
    }
    viewport.setBounds (0, 0, 328, 100);
    rows.display.setDisplayWidth (328);
    rows.display.setIntervals ({1}, 0); // one row now: the whole width again, without a new width from the pane
    EXPECT_EQ (rows.display.getWidth(), 328);
}

// A pane lower than a key row shows its rows at its own height, down to 28 px, so that the keys and their labels show
// whole where the pane would otherwise cut them: every label of the first row lies within the pane, 8 px or more.
TEST (DynamicDisplay, APaneLowerThanARowShowsItsKeysAndLabelsWhole)
{
    Dynamic rows (5);
    rows.display.setIntervals ({4, 3, 5, -2}, 2); // keys of both kinds visited, on two rows
    juce::Viewport viewport;
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setViewedComponent (&rows.display, false);
    struct Case
    {
        int paneHeight, rowHeight;
    };
    for (const auto& c : {Case{20, 28}, Case{28, 28}, Case{40, 40}, Case{54, 54}, Case{200, 54}})
    {
        viewport.setBounds (0, 0, 328, c.paneHeight);
        rows.display.setDisplayWidth (328);
        ASSERT_EQ (rows.display.getLayout().rowHeight, c.rowHeight) << c.paneHeight;
        EXPECT_EQ (rows.display.getHeight(), (int) rows.display.getLayout().rows * c.rowHeight) << c.paneHeight;

        const juce::Rectangle<float> shown (0.0f, 0.0f, 328.0f, (float) std::max (c.paneHeight, c.rowHeight));
        int labels = 0;
        for (const auto& glyph : textDrawnBy (rows.display).glyphs)
            if (glyph.box.getCentreY() < (float) c.rowHeight)
            {
                ++labels;
                EXPECT_TRUE (shown.contains (glyph.box)) << c.paneHeight << ": " << glyph.box.toString();
                EXPECT_GE (glyph.height, 8.0f) << c.paneHeight;
            }
        EXPECT_GE (labels, 4) << c.paneHeight;
    }
    viewport.setBounds (0, 0, 328, 30);
    rows.display.setDisplayWidth (328);
    rows.shoot ("dynamic-display-30px-pane.png");
}

TEST (DynamicDisplay, EmptyInputShowsTheBackgroundOnly)
{
    Dynamic d (3);
    d.display.setIntervals ({}, 0);
    EXPECT_TRUE (d.display.getAbsoluteNotes().empty());
    EXPECT_EQ (d.display.getHeight(), 54);
    EXPECT_TRUE (isUniform (renderComponent (d.display)));
    EXPECT_EQ (pixelAt (renderComponent (d.display), 3, 3).getARGB(), 0xff555555u);

    d.display.setIntervals ({4}, 0);
    d.display.setDisplayMidiSequenceOverride ({});
    EXPECT_TRUE (d.display.getAbsoluteNotes().empty()) << "an override on with an empty list";
    d.display.clearDisplayMidiSequenceOverride();
    EXPECT_EQ (d.display.getAbsoluteNotes().size(), 4u);
    const int repaints = d.display.getRepaintCount();
    d.display.clearDisplayMidiSequenceOverride();
    EXPECT_EQ (d.display.getRepaintCount(), repaints) << "clearing an override that is off and empty";

    IntervalSequence empty;
    d.display.setIntervalSequence (&empty);
    EXPECT_TRUE (d.display.getAbsoluteNotes().empty()) << "an empty sequence with intervals";
    d.display.setIntervalSequence (nullptr);
}

TEST (DynamicDisplay, HugeIntervalsStayWithinTheHeightCapAndPaintOnlyWhatShows)
{
    Dynamic d (500);
    d.display.setIntervals ({1 << 30, -(1 << 30), 1 << 30}, 0);
    EXPECT_EQ (d.display.getAbsoluteNotes().size(), 501u);
    EXPECT_LE (d.display.getHeight(), DynamicDisplayLayout::kMaxHeight);
    EXPECT_GT (d.display.getHeight(), 54);
    juce::Image image (juce::Image::ARGB, 328, 216, true);
    juce::Graphics g (image);
    g.setOrigin (0, -(d.display.getHeight() / 2));
    d.display.paint (g); // the middle of a pane millions of pixels tall
}

// Every order of a key while its slots stay 10 px tall (five on a white key, three on a black one); past that, the
// first orders, the count of those left out and the last, each label 8 px or more and within its slot.
TEST (DynamicDisplay, AKeyShowsTheOrdersItsSlotsHoldAndCountsTheRest)
{
    const float white = (float) DynamicDisplayLayout::kRowHeight;
    const float black = DynamicDisplayLayout::kBlackHeightRatio * white;
    struct Case
    {
        std::vector<int> orders;
        int closing;
        float keyHeight;
        Labels labels;
    };
    const Case cases[] = {
        {{1, 2, 3}, 3, white, {"1", "2", "*"}},
        {{2, 14, 26, 38, 50}, 99, white, {"2", "14", "26", "38", "50"}},
        {{2, 14, 26, 38, 50, 62}, 62, white, {"2", "14", "26", "+2", "*"}},
        {{1, 13, 25, 37, 49, 61, 73, 85, 97, 109, 121, 133, 145}, 157, white, {"1", "13", "25", "+9", "145"}},
        {{5, 17, 29}, 84, black, {"5", "17", "29"}},
        {{5, 17, 29, 41}, 84, black, {"5", "+2", "41"}},
        {{5, 17, 29, 41, 53, 65, 84}, 84, black, {"5", "+5", "*"}},
        {{1, 2, 3}, 3, 20.0f, {"1", "+2"}},
        {{1, 2}, 2, 12.0f, {"+2"}},
        {{7}, 9, 12.0f, {"7"}},
        {{}, 3, white, {}},
    };
    for (const auto& c : cases)
    {
        const auto labels = DynamicDisplayLayout::keyLabels (c.orders, c.closing, c.keyHeight);
        EXPECT_EQ (labels, c.labels) << c.orders.size() << " visits on a " << c.keyHeight << " px key";
        for (const auto& label : labels)
        {
            // A key 20 px wide, as in a pane 280 px wide; the label stands on its slot's floor.
            const float slot = c.keyHeight / (float) labels.size();
            const float height = fittedBottomLabelHeight (label, {0.0f, 0.0f, 20.0f, slot});
            EXPECT_GE (height, 8.0f) << label;
            EXPECT_LE (height, slot - 2.0f) << label << " rises out of its " << slot << " px slot";
        }
    }
}

TEST (DrawFittedBottomLabel, NothingWithoutRoomAndShrinksUntilItFitsOrReaches8Pixels)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    for (auto [text, area] : {std::pair{juce::String(), juce::Rectangle<float> (0, 0, 30, 30)},
                              std::pair{juce::String ("12"), juce::Rectangle<float> (0, 0, 1, 30)},
                              std::pair{juce::String ("12"), juce::Rectangle<float> (0, 0, 30, 1)}})
    {
        EXPECT_EQ (fittedBottomLabelHeight (text, area), 0.0f);
        drawFittedBottomLabel (g, text, area, juce::Colours::white);
    }
    EXPECT_TRUE (isUniform (image));

    const juce::Rectangle<float> narrow (0, 0, 20, 30); // inner 18 px wide
    const float h = fittedBottomLabelHeight ("123", narrow);
    EXPECT_LT (h, 13.0f);
    EXPECT_LE (juce::Font (h, juce::Font::bold).getStringWidthFloat ("123"), 18.0f);
    EXPECT_GT (juce::Font (h + 0.5f, juce::Font::bold).getStringWidthFloat ("123"), 18.0f) << "the largest that fits";
    EXPECT_EQ (std::fmod (13.0f - h, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ (fittedBottomLabelHeight ("123456789012345", narrow), 8.0f) << "never under 8 px";
    EXPECT_FLOAT_EQ (fittedBottomLabelHeight ("1", narrow), 13.0f);

    drawFittedBottomLabel (g, "7", {0, 0, 40, 40}, juce::Colours::white);
    EXPECT_FALSE (isUniform (image));
}
