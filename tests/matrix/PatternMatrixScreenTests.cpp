/*
 * Sets up rows in the Matrix view by working its combo boxes and knobs, then checks what is
 * painted and what is played. MatrixScreen holds the pattern, the page built on it and the window
 * around them; its tests pick values, pump messages so the page catches up, and render the
 * backdrop. Screenshots are saved for viewing, while the checks read pixels, reported texts and
 * bounds. The last test runs a real editor and processor and compares velocities played before and
 * after a row is set up.
 */
#include "editor/WindowPalette.h"
#include "matrix/MatrixRowEdits.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxLookAndFeels.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/ShownText.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// The page on the window's panel, on screen, showing the Matrix view of a 16-note pattern.
struct MatrixScreen
{
    // The panel colour shows through the page's translucent layers, and the card colour check
    // blends up from it.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (WindowPalette::panelMiddle); }
    };

    MatrixScreen()
    {
        for (auto& bank : pattern.banks)
            bank.patternEntries.resize (16);
        backdrop.addAndMakeVisible (page);
        page.setSelectedPatternInfo ("Matrix Arp", "C2 - C4");
        page.setStaticPatternNotesProvider ([] { return std::vector<int> (16, 60); });
        page.reloadFromModel (false);
        page.switchView (StepEffects::patternMatrixView);
        screen = std::make_unique<OnScreen> (backdrop, 561, 355);
        // Page and backdrop share origin and size, so areas in page coordinates can be used
        // unchanged on an image of the backdrop.
        backdrop.setBounds (0, 0, 561, 355);
        page.setBounds (0, 0, 561, 355);
        pumpMessages (20);
    }

    ~MatrixScreen()
    {
        // An open row menu is a desktop window of its own, so it is dismissed and the messages
        // pumped before the members go.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    static void pick (juce::ComboBox& box, int id)
    {
        // The synchronous notification runs the box's listeners before the call returns, so they
        // have seen one pick before the next is made.
        inAMessage ([&] { box.setSelectedId (id, juce::sendNotificationSync); });
    }
    juce::Rectangle<int> areaOf (juce::Component& c) { return page.getLocalArea (&c, c.getLocalBounds()); }

    // The page is built on this pattern, so the pattern comes first. Members are destroyed in
    // reverse, which closes the window before the backdrop it shows.
    StepFxPattern pattern;
    StepEffects page{pattern};
    Backdrop backdrop;
    std::unique_ptr<OnScreen> screen;
};

// The area must be in the image's own coordinates: pixels outside the image read as transparent
// black and pull the mean down. An empty area gives 0, since the divisor is at least 1.
float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getPerceivedBrightness();
    return (float) (sum / std::max (1, area.getWidth() * area.getHeight()));
}
} // namespace

TEST (PatternMatrixScreen, RowsDefaultMixedAndTheRowMenu)
{
    MatrixScreen s;
    auto image = renderComponent (s.backdrop);
    saveScreenshot (image, "pattern-matrix/rows-default.png");
    EXPECT_GT (countDistinctColours (image), 8);
    // A card: its colour over the panel over the page, right of the row number.
    const auto cardPixel = pixelAt (image, 28, 76 + 12);
    // Layers are blended from back to front, because each overlaidWith takes the result so far as
    // its background.
    const auto expected = WindowPalette::panelMiddle.overlaidWith (juce::Colours::darkgrey.withAlpha (0.08f))
                              .overlaidWith (juce::Colours::black.withAlpha (0.42f))
                              .overlaidWith (juce::Colour (0xff202326).withAlpha (0.88f));
    EXPECT_TRUE (coloursClose (cardPixel, expected, 6)) << cardPixel.toDisplayString (true);

    // A learning controller row, a cadence row, a bank target, shift and alternate rows, a switched-off row.
    s.pattern.banks[0].patternEntries.write()[2].alternateActiveMask = 0b0111;
    s.pattern.banks[0].patternEntries.write()[9].alternateActiveMask = 0b0011;
    s.pick (s.page.getPatternMatrixView().sourceBoxes[0], 2);
    s.pick (s.page.getPatternMatrixView().destinationBoxes[0], 4);
    s.pick (s.page.getPatternMatrixView().detailBoxes[0], matrixedits::kLearnItemId);
    s.pick (s.page.getPatternMatrixView().sourceBoxes[1], 10);
    s.pick (s.page.getPatternMatrixView().destinationBoxes[1], 7);
    s.pick (s.page.getPatternMatrixView().sourceBoxes[2], 2);
    s.pick (s.page.getPatternMatrixView().detailBoxes[2], matrixedits::controllerItemId (1));
    s.pick (s.page.getPatternMatrixView().destinationBoxes[2], 5);
    s.pick (s.page.getPatternMatrixView().bankTargetBoxes[2], 3);
    s.pick (s.page.getPatternMatrixView().sourceBoxes[3], 8);
    s.pick (s.page.getPatternMatrixView().destinationBoxes[3], 15);
    s.pick (s.page.getPatternMatrixView().sourceBoxes[4], 3);
    s.pick (s.page.getPatternMatrixView().destinationBoxes[4], 19);
    s.pick (s.page.getPatternMatrixView().sourceBoxes[5], 4);
    s.pick (s.page.getPatternMatrixView().destinationBoxes[5], 9);
    s.pick (s.page.getPatternMatrixView().sourceBoxes[6], 11);
    s.pick (s.page.getPatternMatrixView().destinationBoxes[6], 14);
    s.pick (s.page.getPatternMatrixView().sourceBoxes[7], 9);
    s.pick (s.page.getPatternMatrixView().destinationBoxes[7], 40001);
    // Hands result 1 for row index 5 straight to the handler, as if chosen from the menu, without
    // opening a popup.
    s.page.handlePatternMatrixRowMenuResult (5, 1);
    pumpMessages (20);
    image = renderComponent (s.backdrop);
    saveScreenshot (image, "pattern-matrix/rows-mixed.png");
    // The switched-off row's destination box is darker than its enabled twin above it.
    auto& off = s.page.getPatternMatrixView().destinationBoxes[5];
    auto& on = s.page.getPatternMatrixView().destinationBoxes[4];
    // Both boxes come from the same image, so no absolute colour matters; the 0.01 margin asks for
    // more than a rounding difference.
    EXPECT_LT (meanBrightness (image, s.areaOf (off)), meanBrightness (image, s.areaOf (on)) - 0.01f);

    // The row menu, as the screen shows it. A menu closes itself while no window has the focus, as after a click.
    giveKeyboardFocus (s.page.getPatternMatrixView().rowMenuButtons[2]);
    s.page.showPatternMatrixRowMenu (2);
    pumpMessages (80);
    auto area = s.screen->window().getScreenBounds();
    // The popup is not a child of the test window, so the visible desktop components other than
    // that window are joined into one rectangle.
    juce::Rectangle<int> menu;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i);
            c != nullptr && c->isVisible() && c != &s.screen->window())
            menu = menu.isEmpty() ? c->getScreenBounds() : menu.getUnion (c->getScreenBounds());
    ASSERT_FALSE (menu.isEmpty()) << "the menu is open";
    area = area.getUnion (menu).getIntersection ({0, 0, 1600, 1000});
    const auto shot = renderScreenArea (area);
    saveScreenshot (shot, "pattern-matrix/row-menu.png");
    // Subtracting the capture's corner turns screen coordinates into image ones: with a capture
    // starting at (100, 50), a menu at (120, 90) is cut out at (20, 40).
    EXPECT_GT (countDistinctColours (shot.getClippedImage (menu - area.getPosition())), 3);
}

TEST (PatternMatrixScreen, EveryControlShowsItsTextWhole)
{
    MatrixScreen s;
    // Long source names in the 62 px box, percentages and full-scale amounts in the 20 px knobs, signed ranges.
    const std::tuple<int, int, int> rows[] = {{7, 4, -100},  {10, 4, -100}, {4, 16, 100},     {11, 5, 100},
                                              {6, 13, -100}, {5, 15, 100},  {9, 40001, -100}, {8, 12, 100}};
    for (int r = 0; r < 8; ++r)
    {
        const auto& [source, destination, amount] = rows[r];
        s.pick (s.page.getPatternMatrixView().sourceBoxes[(size_t) r], source);
        s.pick (s.page.getPatternMatrixView().destinationBoxes[(size_t) r], destination);
        s.page.getPatternMatrixView().amountKnobs[(size_t) r]->slider.setValue (amount, juce::sendNotificationSync);
    }
    s.page.getPatternMatrixView().rangeMinKnobs[2]->slider.setValue (-500, juce::sendNotificationSync);
    s.page.getPatternMatrixView().rangeMaxKnobs[2]->slider.setValue (500, juce::sendNotificationSync);
    pumpMessages (20);

    const auto texts = shownTexts (s.page, stepFxNoArrowComboLF());
    // Without a minimum count, a page that reported no texts would pass the loop below with
    // nothing checked.
    EXPECT_GT (texts.size(), 40u);
    for (const auto& shown : texts)
        EXPECT_TRUE (shown.whole()) << "\"" << shown.asked << "\" drawn as \"" << shown.spelled << "\" at "
                                    << shown.glyphs.toString() << " in a " << shown.bounds.getWidth() << " px "
                                    << shown.what();
    // A row's knob writes its value under its circle, 8 px tall or more and squeezed a little at most.
    for (const auto& shown : texts)
        if (auto* knob = dynamic_cast<CircleKnob*> (shown.control);
            knob != nullptr && knob->valuePlacement != CircleKnob::ValuePlacement::onFace)
        {
            // Texts of other controls fail the cast and are skipped, as are knobs with the value
            // on their face.
            EXPECT_EQ (knob->valuePlacement, CircleKnob::ValuePlacement::below);
            EXPECT_EQ (offFaceFault (*knob), "");
        }
    EXPECT_EQ (s.page.getPatternMatrixView().sourceBoxes[0].getText(), "Expression Pedal");
    EXPECT_EQ (s.page.getPatternMatrixView().amountKnobs[1]->valueLabel (-100), "-100%");

    const auto image = renderComponent (s.backdrop);
    EXPECT_GT (countDistinctColours (image), 16);
    saveScreenshot (enlarged (image, 2), "pattern-matrix/lane-text.png");
}

// A short page (the XY Loader enlarged) scrolls the rows: the first and the last are both reachable and whole.
TEST (PatternMatrixScreen, AShortPageScrollsItsRows)
{
    MatrixScreen s;
    // The first window is closed before the second is built; assigning alone would construct the
    // new one while the old still showed the same backdrop.
    s.screen.reset();
    s.screen = std::make_unique<OnScreen> (s.backdrop, 561, 190);
    s.page.setBounds (0, 0, 561, 190);
    pumpMessages (20);
    s.pick (s.page.getPatternMatrixView().sourceBoxes[7], 7);
    pumpMessages (20);
    auto& port = s.page.getPatternMatrixViewport();
    // Stops here if the rows fit without scrolling, since the checks below would then prove
    // nothing.
    ASSERT_GT (port.getViewedComponent()->getHeight(), port.getHeight());
    saveScreenshot (renderComponent (s.backdrop), "pattern-matrix/short-page-top.png");
    // Asks for a position past the end, which the viewport limits: rows 300 px tall in a 150 px
    // port would end up at 150.
    port.setViewPosition (0, port.getViewedComponent()->getHeight());
    pumpMessages (20);
    const auto bottom = renderComponent (s.backdrop);
    saveScreenshot (bottom, "pattern-matrix/short-page-bottom.png");
    auto& last = s.page.getPatternMatrixView().sourceBoxes[7];
    const auto onPage = s.page.getLocalArea (&last, last.getLocalBounds());
    EXPECT_TRUE (s.page.getLocalArea (&port, port.getLocalBounds()).contains (onPage)) << onPage.toString();
    EXPECT_GT (
        countPixelsMatching (bottom.getClippedImage (onPage), [] (juce::Colour c) { return c.getBrightness() > 0.7f; }),
        10)
        << "row 8's source text is drawn";
}

namespace
{
// Sets controller 74, plays note 60 and returns the velocities of the resulting note-ons in order.
// The start index is taken after the controller has been handled, so events of earlier calls are
// left out. The note is held for 3 * 22050 - 1000 = 65150 samples, and note-ons in the 22050
// samples after its release count too.
std::vector<int> playedVelocities (ProcessorHost& host, int controllerValue)
{
    host.sendAndRoute (juce::MidiMessage::controllerEvent (1, 74, controllerValue));
    host.runAsyncWork();
    const auto from = host.events().size();
    host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    host.renderUntil (host.host.getSamplePosition() + 3 * 22050 - 1000);
    host.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    host.renderUntil (host.host.getSamplePosition() + 22050);
    host.runAsyncWork();
    std::vector<int> velocities;
    for (auto i = from; i < host.events().size(); ++i)
        if (host.events()[i].kind == HostEvent::Kind::noteOn)
            velocities.push_back (host.events()[i].data2);
    return velocities;
}
} // namespace

// A controller row set up with the Matrix view's controls plays through the real processor.
TEST (PatternMatrixInTheWindow, AControllerRowOnVelocityIsHeard)
{
    EditorRig rig;
    auto& page = rig.open().stepEffects;
    page.switchView (StepEffects::patternMatrixView);
    pumpMessages (20);
    // The baseline is played with the controller at 0 and no row set up. Later the same controller
    // value must give 50, so the difference comes from the row.
    const auto plain = playedVelocities (rig.host, 0);
    ASSERT_GE (plain.size(), 2u);
    ASSERT_EQ (plain[0], 100) << "the pattern's own step velocity";

    MatrixScreen::pick (page.getPatternMatrixView().sourceBoxes[0], 2);
    MatrixScreen::pick (page.getPatternMatrixView().detailBoxes[0], matrixedits::controllerItemId (74));
    MatrixScreen::pick (page.getPatternMatrixView().destinationBoxes[0], 4);
    inAMessage ([&] { page.getPatternMatrixView().amountKnobs[0]->slider.setValue (50, juce::sendNotificationSync); });
    pumpMessages (20);
    ASSERT_EQ (page.getPatternMatrixView().rangeMaxKnobs[0]->slider.getValue(), 127.0);

    // Both pairs fit an even mix of the step's 100 and the controller value at amount 50: (100 +
    // 127) / 2 = 113.5, played as 114, and (100 + 0) / 2 = 50.
    for (const auto& [value, velocity] : std::vector<std::pair<int, int>>{{127, 114}, {0, 50}})
    {
        const auto played = playedVelocities (rig.host, value);
        ASSERT_GE (played.size(), 2u) << value;
        for (int v : played)
            EXPECT_EQ (v, velocity) << "CC " << value;
    }
}
