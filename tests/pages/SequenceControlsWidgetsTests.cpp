/*
 * Exercises the sequence panel's small widgets on their own: how they choose text and fonts, where
 * presses, drags, wheel turns and double clicks end up, and how they look when painted. The input
 * tests build a widget, give it bounds, hook counters into its callbacks and send synthetic mouse
 * events. Bounds must come first, since the shared centre point assumes a 40 by 40 knob. The last
 * test renders a sheet of sample widgets and judges it by counting pixels of a given colour.
 */
#include "controls/LitColours.h"
#include "controls/VelmoFonts.h"
#include "controls/VelmoVintageControlsLookAndFeel.h"
#include "pages/SequenceControlsWidgets.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
const juce::String quarterNote = juce::String::charToString (0x1D15F);
const juce::Point<float> centre (20.0f, 20.0f);
} // namespace

TEST (SequenceWidgets, RecogniseNoteValueSymbols)
{
    // Both ends of the accepted range are tried, and the loop below takes the code points just
    // outside it. The leading x shows that a symbol also counts after other text.
    for (juce::juce_wchar c = 0x1D15C; c <= 0x1D163; ++c)
        EXPECT_TRUE (isMusicalDurationGlyph ("x" + juce::String::charToString (c))) << (int) c;
    // The cast keeps the braced list to one element type, without which the loop could not deduce
    // it.
    for (juce::juce_wchar c : {0x1D15B, 0x1D164, 0x1D13D, 0x1D136, (int) 'q'})
        EXPECT_FALSE (isMusicalDurationGlyph (juce::String::charToString (c))) << (int) c;
    EXPECT_FALSE (isMusicalDurationGlyph ({}));
}

TEST (SequenceKnobWithLabel, DrawsNoteValuesInTheNotationFontAndWordsInBold)
{
    struct Case
    {
        juce::String text;
        float d;
        bool withTitle;
        bool notation;
        float height;
    };
    // Heights scale with the diameter down to a floor. Words at 40 expect 12.8, which is 0.32 of
    // 40; at 10 that would be 3.2, so 8 applies. Notes expect 0.54 of the diameter with a title
    // and 0.76 without, with floors of 13 and 16.
    const Case cases[] = {
        {"4 Bars", 40, true, false, 12.8f},    {"4 Bars", 40, false, false, 12.8f},
        {"4 Bars", 10, false, false, 8.0f},    {quarterNote, 40, true, true, 21.6f},
        {quarterNote, 40, false, true, 30.4f}, {quarterNote, 10, true, true, 13.0f},
        {quarterNote, 10, false, true, 16.0f}, {"1/" + quarterNote, 40, false, true, 30.4f},
    };
    for (auto& c : cases)
    {
        auto font = SequenceKnobWithLabel::valueFont (c.text, c.d, c.withTitle);
        EXPECT_NEAR (font.getHeight(), c.height, 1e-4f) << c.text << " " << c.d;
        // Comparing pointers asks for the shared typeface itself, so another font of the same name
        // would fail.
        EXPECT_EQ (font.getTypefacePtr().get() == VelmoFonts::getBravuraTextTypeface().get(), c.notation) << c.text;
        EXPECT_EQ (font.isBold(), !c.notation) << c.text;
    }
}

TEST (SequenceKnobWithLabel, ShiftClickFlipsTheToggleWithoutMovingTheValue)
{
    SequenceKnobWithLabel knob ("Range", nullptr);
    knob.setBounds (0, 0, 40, 40);
    knob.slider.setRange (0.0, 100.0, 1.0);
    knob.slider.setValue (30.0, juce::dontSendNotification);
    int toggles = 0;
    std::vector<int> values;
    knob.onToggle = [&] { ++toggles; };
    knob.onValueChange = [&] (int v) { values.push_back (v); };

    SyntheticMouse mouse (knob);
    // The drag is as long as the plain one further down, so an unchanged 30 shows that the slider
    // never got the press, not that the move was too short.
    mouse.dragFromTo (centre, centre + juce::Point<float> (0, -25), leftButton (juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (knob.toggled);
    EXPECT_EQ (toggles, 1);
    EXPECT_EQ (knob.slider.getValue(), 30.0);
    EXPECT_TRUE (values.empty());

    // Without Shift the press goes to the slider: 25 pixels up is a tenth of the range.
    mouse.dragFromTo (centre, centre + juce::Point<float> (0, -25));
    EXPECT_EQ (knob.slider.getValue(), 40.0);
    EXPECT_EQ (values.back(), 40);
    EXPECT_EQ (toggles, 1);
    EXPECT_EQ (knob.getValueText(), "40");
}

TEST (SequenceGreyCircleKnob, ShowsItsTitleAndASignedValue)
{
    struct Case
    {
        juce::String title;
        double minimum, maximum, value;
        bool formatter;
        juce::String shown;
    };
    // A plus sign appears when the range reaches below zero: 2 reads +2 in -3 to 3 but 2 in 1 to
    // 16, and 0 has no sign. A formatter replaces the sign handling too, and an empty title drops
    // the line break with it.
    const Case cases[] = {
        {"E", -3, 3, 2, false, "E\n+2"}, {"E", -3, 3, 0, false, "E\n0"}, {"E", -3, 3, -2, false, "E\n-2"},
        {"E", 1, 16, 2, false, "E\n2"},  {"", -3, 3, 2, false, "2"},     {"E", -3, 3, 2, true, "E\n<2>"},
        {"", 1, 16, 5, true, "<5>"},
    };
    for (auto& c : cases)
    {
        SequenceGreyCircleKnob knob;
        knob.title = c.title;
        knob.slider.setRange (c.minimum, c.maximum, 1.0);
        knob.slider.setValue (c.value, juce::dontSendNotification);
        if (c.formatter)
            knob.valueText = [] (int v) { return "<" + juce::String (v) + ">"; };
        EXPECT_EQ (knob.getDisplayText(), c.shown);
    }
}

TEST (SequenceGreyCircleKnob, APressThatMovesLessThanFourPixelsIsAClick)
{
    // The limit itself is a drag: 3 pixels click, 4 do not. A fresh knob per case keeps slider
    // values from carrying over.
    for (auto [move, click] : {std::pair{3.0f, true}, std::pair{4.0f, false}, std::pair{0.0f, true}})
    {
        SequenceGreyCircleKnob knob;
        knob.setBounds (0, 0, 40, 40);
        knob.slider.setRange (0.0, 100.0, 1.0);
        int clicks = 0;
        knob.onClick = [&] { ++clicks; };
        SyntheticMouse (knob).dragFromTo (centre, centre + juce::Point<float> (0, move));
        EXPECT_EQ (clicks, click ? 1 : 0) << move;
    }
}

TEST (SequenceGreyCircleKnob, TheWheelStepsTheValueOrGoesToTheParent)
{
    // Overriding the wheel method without calling the base class ends the event here, where it is
    // counted.
    struct Parent : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } parent;
    SequenceGreyCircleKnob knob;
    parent.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 40, 40);
    knob.slider.setRange (1.0, 16.0, 1.0);
    knob.slider.setValue (4.0, juce::dontSendNotification);
    std::vector<int> values;
    knob.onValueChange = [&] (int v) { values.push_back (v); };

    // This amount is worth one interval, so 4 becomes 5 and the callback fires once.
    SyntheticMouse (knob).wheel (centre, 0.0f, 50.0f / 256.0f);
    EXPECT_EQ (values, (std::vector<int>{5}));

    // A slider that cannot take the wheel hands it to the knob's parent, not back to
    // the knob (which would send it to the slider again, round in circles).
    knob.slider.setEnabled (false);
    SyntheticMouse (knob).wheel (centre, 0.0f, 50.0f / 256.0f);
    // Enabled again first, so that the next turn is refused because of the scroll wheel setting
    // alone.
    knob.slider.setEnabled (true);
    knob.slider.setScrollWheelEnabled (false);
    SyntheticMouse (knob).wheel (centre, 0.0f, 50.0f / 256.0f);
    // One for each refused turn; 3 would mean that the accepted first turn had reached the parent
    // as well.
    EXPECT_EQ (parent.wheels, 2);
    EXPECT_EQ (knob.slider.getValue(), 5.0);
    parent.removeChildComponent (&knob);
}

TEST (SequenceBankButton, ReportsADoubleClick)
{
    SequenceBankButton button ("1");
    button.setBounds (0, 0, 30, 18);
    int doubles = 0;
    button.onDoubleClick = [&] { ++doubles; };
    SyntheticMouse (button).doubleClick ({10, 9});
    EXPECT_EQ (doubles, 1);

    // Without a handler the button's own handling runs and nothing breaks.
    button.onDoubleClick = nullptr;
    SyntheticMouse (button).doubleClick ({10, 9});
    EXPECT_EQ (doubles, 1);
}

namespace
{
// The sequence panel's pieces on a dark panel: label knobs (word, note value with and
// without a title), grey knobs (plain, highlighted, bank mode), bank buttons in the
// three bank colours and toggled, and combo boxes with and without an arrow.
struct WidgetSheet : juce::Component
{
    // Declared first and so destroyed last, because the buttons and combo boxes refer to it.
    VelmoVintageControlsLookAndFeel vintage;
    SequenceKnobWithLabel bars{"Length", [] (int) { return juce::String ("4 Bars"); }};
    SequenceKnobWithLabel quarterTitled{"Rate", [] (int) { return quarterNote; }};
    SequenceKnobWithLabel quarter{"", [] (int) { return quarterNote; }};
    SequenceGreyCircleKnob plain, lit, bank;
    SequenceBankButton global{"1"}, selected{"2"}, other{"3"}, toggled{"Loop"};
    juce::ComboBox narrow, wide;

    WidgetSheet()
    {
        int x = 10;
        for (auto* k : {&bars, &quarterTitled, &quarter})
        {
            k->slider.setRange (0.0, 10.0, 1.0);
            k->slider.setValue (6.0, juce::dontSendNotification);
            addAndMakeVisible (*k);
            k->setBounds (x, 10, 52, 52);
            x += 62;
        }
        // Goes up per knob: plain gets -2, lit -1 and bank 0.
        int value = -2;
        for (auto* k : {&plain, &lit, &bank})
        {
            k->title = "E";
            k->slider.setRange (-3.0, 3.0, 1.0);
            k->slider.setValue (value++, juce::dontSendNotification);
            addAndMakeVisible (*k);
            k->setBounds (x, 10, 52, 52);
            x += 62;
        }
        lit.highlighted = true;
        bank.bankMode = true;

        global.setColour (juce::TextButton::buttonColourId, LitColours::cornflower);
        global.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        selected.setColour (juce::TextButton::buttonColourId, LitColours::goldenrod);
        selected.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        other.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
        other.setColour (juce::TextButton::textColourOffId, juce::Colours::lightgrey);
        // Transparent in both states, so the brass that the test looks for cannot come from the
        // button's own colours and has to be painted by other means.
        toggled.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        toggled.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        toggled.setToggleState (true, juce::dontSendNotification);
        x = 10;
        for (auto* b : {&global, &selected, &other, &toggled})
        {
            b->setLookAndFeel (&vintage);
            addAndMakeVisible (*b);
            b->setBounds (x, 74, b == &toggled ? 60 : 30, 20);
            x += b == &toggled ? 70 : 36;
        }
        for (auto* box : {&narrow, &wide})
        {
            // Ids start at 1 because JUCE keeps 0 for no selection; id 2 is LPB.
            box->addItemList ({"Step", "LPB", "Fit"}, 1);
            box->setSelectedId (2, juce::dontSendNotification);
            box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
            box->setLookAndFeel (&vintage);
            addAndMakeVisible (*box);
        }
        narrow.setBounds (x + 10, 74, 42, 20);
        wide.setBounds (x + 62, 74, 80, 20);
        setSize (400, 104);
    }

    ~WidgetSheet() override
    {
        // JUCE requires that no component still uses a look and feel when it is destroyed.
        for (auto* b : {&global, &selected, &other, &toggled})
            b->setLookAndFeel (nullptr);
        narrow.setLookAndFeel (nullptr);
        wide.setLookAndFeel (nullptr);
    }

    // Dark enough to stay out of the pixel counts: its brightest channel is 43 of 255, about 0.17,
    // against limits of 0.75 and 0.85. Its red exceeds its blue by 11, short of the 15 that the
    // brass check demands.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2520)); }
};
} // namespace

TEST (SequenceWidgets, ShowTheirLooksOnScreen)
{
    WidgetSheet sheet;
    OnScreen screen (sheet, sheet.getWidth(), sheet.getHeight());
    // Measurements use this render, where component bounds serve directly as pixel rectangles; the
    // one at scale 2 is just saved.
    auto image = renderComponent (sheet);
    saveScreenshot (renderComponent (sheet, 2.0f), "controls/sequence-widgets.png");

    auto within = [&] (juce::Component& c) { return image.getClippedImage (c.getBounds()); };
    auto bright = [] (juce::Colour c) { return c.getBrightness() > 0.85f; };
    // Compares channels with each other, so white or grey text never counts, however bright.
    auto teal = [] (juce::Colour c) { return c.getGreen() > c.getRed() + 50 && c.getBlue() > c.getRed() + 50; };
    auto blue = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 60; };
    EXPECT_GT (countPixelsMatching (within (sheet.quarter), bright), 30);
    EXPECT_GT (countPixelsMatching (within (sheet.bars), bright), 30);
    EXPECT_GT (countPixelsMatching (within (sheet.bank), teal), 500);
    // Measured against a plain knob of the same size and title, so pale parts common to both do
    // not pass for the highlight.
    EXPECT_GT (countPixelsMatching (within (sheet.lit), [] (juce::Colour c) { return c.getBrightness() > 0.75f; }),
               countPixelsMatching (within (sheet.plain), [] (juce::Colour c) { return c.getBrightness() > 0.75f; }) +
                   500);
    EXPECT_GT (countPixelsMatching (within (sheet.global), blue), 200);
    // The toggled transparent button is brass: warm, red well above blue.
    auto brass = pixelAt (within (sheet.toggled), 8, 12);
    EXPECT_GT (brass.getRed(), brass.getBlue() + 15) << brass.toString();
}
