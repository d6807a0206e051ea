#include "controls/XYLoaderLookAndFeels.h"
#include "editor/PluginEditor.h"
#include "editor/WindowLayout.h"
#include "stepfx/StepFxLookAndFeels.h"
#include "support/TemporaryHome.h"
#include "support/gui/CountingGraphics.h"
#include "support/gui/DrawnText.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/ShownText.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/VisibleArea.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmo::test;

namespace
{
// Every control under the component that shows, with its path for a failure's message.
void forEachShowing (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : root.getChildren())
        if (child->isVisible())
        {
            visit (*child);
            forEachShowing (*child, visit);
        }
}

// Each control in the scrolled area has a size and lies within what the area can scroll to.
void expectReachable (juce::Viewport& port, const juce::String& where)
{
    auto* content = port.getViewedComponent();
    ASSERT_NE (content, nullptr) << where;
    for (auto* control : content->getChildren())
        if (control->isVisible())
        {
            EXPECT_FALSE (control->getBounds().isEmpty()) << where << " " << control->getBounds().toString();
            EXPECT_TRUE (content->getLocalBounds().contains (control->getBounds()))
                << where << " " << control->getBounds().toString() << " lies outside the scroll range";
        }
}

// A control a musician works: buttons, boxes, knobs and text fields.
bool isControl (juce::Component& c)
{
    return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr ||
           dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<juce::TextEditor*> (&c) != nullptr ||
           dynamic_cast<CircleKnob*> (&c) != nullptr;
}

// Every control and plain label shown in the window; a knob's own slider and a box's label are part of them.
void collectShownControls (juce::Component& c, std::vector<juce::Component*>& found)
{
    for (auto* child : c.getChildren())
    {
        if (!child->isVisible())
            continue;
        if (isControl (*child) || dynamic_cast<juce::Label*> (child) != nullptr)
            found.push_back (child);
        else
            collectShownControls (*child, found);
    }
}

juce::String describe (juce::Component& c)
{
    juce::String text = c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name());
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c); tip != nullptr && tip->getTooltip().isNotEmpty())
        text << " \"" << tip->getTooltip().upToFirstOccurrenceOf ("\n", false, false) << "\"";
    if (auto* parent = c.getParentComponent())
        text << " in " << (parent->getName().isNotEmpty() ? parent->getName() : juce::String (typeid (*parent).name()));
    return text;
}

// Whether a box shows its text whole: the window's narrow boxes lay it out by the whole-text rule; the others draw
// it as the framework fits a label, which cuts it with an ellipsis when even its narrowest squash is too wide.
bool showsTextWhole (juce::ComboBox& box, juce::String& shown)
{
    shown = box.getText();
    if (shown.isEmpty())
        return true;
    if (&box.getLookAndFeel() == &stepFxNoArrowComboLF() || &box.getLookAndFeel() == &noArrowComboLF())
    {
        const auto text = shownText (box);
        shown = text.spelled;
        return text.whole();
    }
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            const auto font = label->getLookAndFeel().getLabelFont (*label);
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
            return font.getHeight() >= WholeText::kSmallestHeight - 0.01f &&
                   font.getStringWidthFloat (shown) * label->getMinimumHorizontalScale() <= (float) area.getWidth();
        }
    return true;
}
} // namespace

// The standalone's window on screen, the pointer outside it.
class SplitterSweep : public ::testing::Test
{
protected:
    SplitterSweep()
    {
        juce::Desktop::setMousePosition ({0, 0});
        pumpMessages (30);
    }

    TemporaryHome home;
    EditorRig rig{EditorRig::standalone()};
    VelmoAudioProcessorEditor& editor = rig.open();
    OnScreen screen{editor, editor.getWidth(), editor.getHeight()};
};

// The splitters over their range: the top band from its minimum to its maximum and the right column from its narrowest
// (with the identity strip) to wide. The settings pane and the Matrix rows keep every control whole and reachable,
// nothing anywhere gets a negative size, and the Matrix rows' knobs and boxes show their texts whole.
TEST_F (SplitterSweep, ThePagesAndPanesKeepEveryControlWholeAndReachable)
{
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    editor.stepEffects.switchView (StepEffects::patternMatrixView);
    pumpMessages (30);

    for (int top : {84, 160, 224, 320, 473})
        for (int right : {258, 342, 480})
        {
            editor.topBandHeight = top;
            editor.rightColumnWidth = right;
            editor.resized();
            pumpMessages (10);
            const auto where = "top band " + juce::String (editor.topBandHeight) + ", right column " +
                               juce::String (editor.rightColumnWidth);

            forEachShowing (editor,
                            [&where] (juce::Component& c)
                            {
                                EXPECT_TRUE (c.getWidth() >= 0 && c.getHeight() >= 0)
                                    << where << " " << c.getName() << " " << c.getBounds().toString();
                            });
            if (editor.patternSettings.getScroller().getHeight() > 0)
                expectReachable (editor.patternSettings.getScroller(), where + " settings");
            if (editor.stepEffects.getPatternMatrixViewport().getHeight() > 0)
                expectReachable (editor.stepEffects.getPatternMatrixViewport(), where + " matrix");

            for (const auto& shown : shownTexts (editor.stepEffects.getPatternMatrixViewport(), stepFxNoArrowComboLF()))
                EXPECT_TRUE (shown.whole()) << where << ": \"" << shown.asked << "\" drawn as \"" << shown.spelled
                                            << "\" in a " << shown.bounds.getWidth() << " px " << shown.what();

            if ((top == 473 || top == 224) && right == 258)
                saveScreenshot (renderComponent (editor),
                                "window/sweep-top-" + juce::String (top) + "-right-" + juce::String (right) + ".png");
        }
}

// Both splitters over their whole range, the right column closed, narrow, at its default, wide and as wide as it goes,
// in every view of the StepFX page: every control the pages and panes show keeps a size a pointer can hit and lies
// within what its scrolled area reaches, every box and knob shows its text whole (a knob may show the short form of
// its value), and so does every plain label and text button.
TEST_F (SplitterSweep, NoControlLosesItsSizeOrItsText)
{
    std::set<juce::String> reported;
    const auto report = [&reported, this] (juce::Component& control, const juce::String& fault)
    {
        if (reported.insert (describe (control) + fault).second)
            ADD_FAILURE() << "top band " << editor.topBandHeight << ", right column " << editor.rightColumnWidth << ": "
                          << describe (control) << " " << control.getBounds().toString() << " " << fault;
    };

    const int rightColumns[] = {0, 200, WindowLayout::kDefaultRightColumnWidth, 420, 600, 10000};
    std::vector<int> topBands;
    for (int topBand = 84; topBand < 473; topBand += 35)
        topBands.push_back (topBand);
    topBands.push_back (10000);
    for (auto view : {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::stacksView,
                      StepEffects::midiView, StepEffects::patternMatrixView})
    {
        editor.stepEffects.switchView (view);
        for (int rightColumn : rightColumns)
            for (int topBand : topBands)
            {
                editor.rightColumnWidth = rightColumn;
                editor.topBandHeight = topBand;
                editor.resized();
                pumpMessages (2);
                const auto where = "view " + juce::String ((int) view) + ", top band " +
                                   juce::String (editor.topBandHeight) + ", right column " +
                                   juce::String (editor.rightColumnWidth);
                std::vector<juce::Component*> controls;
                collectShownControls (editor, controls);
                for (auto* control : controls)
                {
                    auto* label = dynamic_cast<juce::Label*> (control);
                    if (label == nullptr && (control->getWidth() < 4 || control->getHeight() < 4))
                        report (*control, "has no size");
                    juce::String shown;
                    if (auto* box = dynamic_cast<juce::ComboBox*> (control);
                        box != nullptr && !showsTextWhole (*box, shown))
                        report (*control, "shows \"" + box->getText() + "\" cut");
                    if (auto* knob = dynamic_cast<CircleKnob*> (control); knob != nullptr && knob->getHeight() >= 4)
                        if (const auto text = shownText (*knob);
                            text.asked.isNotEmpty() && text.asked != "-" && !text.whole())
                            report (*control, "shows \"" + text.asked + "\" as \"" + text.spelled + "\"");
                    auto* button = dynamic_cast<juce::TextButton*> (control);
                    const auto text = button != nullptr  ? button->getButtonText()
                                      : label != nullptr ? label->getText()
                                                         : juce::String();
                    if (text.trim().isNotEmpty() && control->isShowing())
                        if (const auto drawn = drawnText (*control, text); drawn.spelled.isNotEmpty() && !drawn.whole())
                            report (*control,
                                    "shows \"" + text + "\" as " + drawn.spelled + " in " + drawn.glyphs.toString());
                }
                for (auto* port :
                     {&editor.sequenceScroller, (juce::Viewport*) &editor.stepEffects.getPatternMatrixViewport()})
                    if (port->isShowing() && port->getHeight() > 0)
                        expectReachable (*port, where);
            }
    }
}

// The views with a sequence panel, lane column or Matrix rows at the default size and at the splitters' extremes, for
// a reader to look at; a blank render fails.
TEST_F (SplitterSweep, ScreenshotsOfTheViewsAtTheExtremes)
{
    const std::pair<StepEffects::View, const char*> views[] = {{StepEffects::stepsView, "steps"},
                                                               {StepEffects::stacksView, "stacks"},
                                                               {StepEffects::midiView, "midi"},
                                                               {StepEffects::patternMatrixView, "matrix"}};
    const std::tuple<int, int, const char*> splits[] = {
        {WindowLayout::kDefaultTopBandHeight, WindowLayout::kDefaultRightColumnWidth, "default"},
        {315, WindowLayout::kDefaultRightColumnWidth, "top-band-315"},
        {10000, WindowLayout::kDefaultRightColumnWidth, "top-band-max"},
        {WindowLayout::kDefaultTopBandHeight, 10000, "right-column-max"},
        {10000, 10000, "both-max"}};
    for (const auto& [view, viewName] : views)
        for (const auto& [topBand, rightColumn, splitName] : splits)
        {
            editor.stepEffects.switchView (view);
            editor.topBandHeight = topBand;
            editor.rightColumnWidth = rightColumn;
            editor.resized();
            pumpMessages (5);
            const auto image = renderComponent (editor);
            EXPECT_FALSE (isUniform (image));
            saveScreenshot (image, "window/extremes/" + juce::String (viewName) + "-" + splitName + ".png");
        }
}

namespace
{
// No control or label the window shows lies over another, and a click at the middle of what is seen of a control
// reaches that control. Each fault is reported once.
void expectNothingCovered (VelmoAudioProcessorEditor& editor, const juce::String& where,
                           std::set<juce::String>& reported)
{
    // Once per pair of controls, at the first layout where it happens.
    const auto report = [&reported, &where] (const juce::String& fault, const juce::String& detail)
    {
        if (reported.insert (fault).second)
            ADD_FAILURE() << where << ": " << fault << detail;
    };

    std::vector<juce::Component*> controls;
    collectShownControls (editor, controls);
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> seen;
    for (auto* control : controls)
        if (const auto area = visibleArea (*control, editor); !area.isEmpty())
            seen.emplace_back (control, area);

    for (size_t i = 0; i < seen.size(); ++i)
    {
        auto& [control, area] = seen[i];
        for (size_t j = i + 1; j < seen.size(); ++j)
            if (const auto overlap = area.getIntersection (seen[j].second); !overlap.isEmpty())
                report (describe (*control) + " and " + describe (*seen[j].first) + " overlap",
                        " at " + overlap.toString());

        // Only what takes clicks, itself or through its parts, and whose parents pass clicks on to it.
        bool clickable = true;
        for (auto* c = control; c != nullptr && c != &editor; c = c->getParentComponent())
        {
            bool self = false, children = false;
            c->getInterceptsMouseClicks (self, children);
            clickable = clickable && (c == control ? self || children : children);
        }
        if (!clickable)
            continue;
        auto* hit = editor.getComponentAt (area.getCentre());
        if (hit != nullptr && hit != control && !control->isParentOf (hit) && !hit->isParentOf (control))
            report (describe (*control) + " is covered by " + describe (*hit), " at " + area.toString());
    }
}
} // namespace

// The vertical splitter over its whole range in every view, the top band at its least, its default and its tallest:
// no control or label lies over another, and a click on a control reaches it. A row of the bank bar that moves under
// the tabs must take the Matrix rows down with it.
TEST_F (SplitterSweep, NoControlIsCoveredAtAnySplitterPosition)
{
    std::set<juce::String> reported;
    std::vector<int> rightColumns{0};
    for (int x = WindowLayout::kNaturalWidth - 10; x >= 0; x -= 20)
        rightColumns.push_back (WindowLayout::kNaturalWidth - 10 - x);
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    for (auto view : {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::stacksView,
                      StepEffects::midiView, StepEffects::patternMatrixView})
    {
        editor.stepEffects.switchView (view);
        for (int topBand : {84, WindowLayout::kDefaultTopBandHeight, 10000})
            for (int rightColumn : rightColumns)
            {
                editor.rightColumnWidth = rightColumn;
                editor.topBandHeight = topBand;
                editor.resized();
                pumpMessages (1);
                expectNothingCovered (editor,
                                      "view " + juce::String ((int) view) + ", vertical splitter at x " +
                                          juce::String (editor.verticalSplitter.getX() + 4) + ", top band " +
                                          juce::String (editor.topBandBounds.getHeight()),
                                      reported);
            }
    }
}

namespace
{
// The controls of the first row a scrolled area shows, scrolled to its top, lie whole inside what it shows.
void expectFirstRowWhole (juce::Viewport& port, const juce::String& where)
{
    port.setViewPosition (0, 0);
    auto* content = port.getViewedComponent();
    ASSERT_NE (content, nullptr) << where;
    std::vector<juce::Component*> shown;
    for (auto* child : content->getChildren())
        if (child->isVisible() && content->getLocalBounds().intersects (child->getBounds()))
            shown.push_back (child);
    ASSERT_FALSE (shown.empty()) << where << ": nothing in the rows";
    int firstTop = content->getHeight();
    for (auto* child : shown)
        firstTop = std::min (firstTop, child->getY());
    int inFirstRow = 0;
    for (auto* child : shown)
        if (child->getY() < firstTop + 10)
        {
            ++inFirstRow;
            EXPECT_LE (child->getBottom(), port.getMaximumVisibleHeight())
                << where << ": " << describe (*child) << " " << child->getBounds().toString() << " is cut in a "
                << port.getMaximumVisibleHeight() << " px view";
        }
    EXPECT_GT (inFirstRow, 0) << where;
}
} // namespace

// The top band dragged as far as it goes, in every view, with the right column closed, narrow, at its default and
// wide, and with the settings pane among the shown panes or not: the lower area still shows one whole row of the
// current view and the settings pane its tab row and two whole lines; a band stored beyond the limit opens at it.
TEST_F (SplitterSweep, AtTheTallestTopBandTheLowerAreaShowsARowOfTheViewAndTwoLinesOfSettings)
{

    using Flags = WindowLayout::PaneFlags;
    const std::pair<Flags, const char*> paneSets[] = {{Flags{true, true, false, false}, "displays"},
                                                      {Flags{true, true, false, true}, "displays-settings"},
                                                      {Flags{true, true, true, true}, "all"},
                                                      {Flags{false, false, false, true}, "settings"}};
    for (auto view : {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::clockView,
                      StepEffects::stacksView, StepEffects::midiView, StepEffects::patternMatrixView})
        for (int rightColumn : {0, 258, WindowLayout::kDefaultRightColumnWidth, 420, 10000})
            for (const auto& [panes, panesName] : paneSets)
            {
                editor.stepEffects.switchView (view);
                editor.rightPaneVisible = panes;
                editor.rightColumnWidth = rightColumn;
                editor.topBandHeight = 10000;
                editor.resized();
                pumpMessages (2);
                const auto where = "view " + juce::String ((int) view) + ", right column " +
                                   juce::String (editor.rightColumnWidth) + ", " + panesName + ", top band " +
                                   juce::String (editor.topBandHeight);

                const auto tallest = editor.computeWindowRegions().tallestTopBand;
                EXPECT_EQ (editor.topBandHeight, 10000) << where << ": the chosen height is kept";
                EXPECT_EQ (editor.topBandBounds.getHeight(), tallest) << where;
                EXPECT_GE (tallest, 340) << where << ": the band keeps most of its range";

                if (view == StepEffects::intervalsView)
                    expectFirstRowWhole (editor.intervalInput.getViewport(), where);
                else if (view == StepEffects::patternMatrixView)
                    expectFirstRowWhole (editor.stepEffects.getPatternMatrixViewport(), where);
                else
                    expectFirstRowWhole (editor.stepEffects.getViewport(), where);

                auto& settings = editor.patternSettings;
                if (panes[VelmoAudioProcessorEditor::settings] && editor.rightColumnWidth > 0)
                {
                    ASSERT_TRUE (settings.isShowing()) << where;
                    EXPECT_TRUE (settings.getLocalBounds().contains (settings.generalTabButton.getBounds())) << where;
                    settings.getScroller().setViewPosition (0, 0);
                    for (auto* line : std::initializer_list<juce::Component*>{
                             &settings.manualToggle, &settings.tooltipsToggle, &settings.warnDeleteMadrigalsToggle})
                        EXPECT_LE (line->getBottom(), settings.getScroller().getMaximumVisibleHeight())
                            << where << ": " << describe (*line) << " " << line->getBounds().toString();
                }

                if (rightColumn == WindowLayout::kDefaultRightColumnWidth && juce::String (panesName) == "all")
                    saveScreenshot (renderComponent (editor), "window/extremes/top-band-max-view-" +
                                                                  juce::String ((int) view) + "-all-panes.png");
            }
}

namespace
{
// Whether the control's own paint draws an image: an icon, in its own colours or filled with one.
bool drawsAnImage (juce::Component& control)
{
    if (control.getWidth() <= 0 || control.getHeight() <= 0)
        return false;
    juce::Image image (juce::Image::ARGB, control.getWidth(), control.getHeight(), true);
    CountingGraphics counting (image);
    {
        juce::Graphics g (counting);
        control.paintEntireComponent (g, true);
    }
    return counting.imagesDrawn > 0;
}

// Every showing button under the component that draws an icon.
void collectIconButtons (juce::Component& c, std::vector<juce::Button*>& found)
{
    for (auto* child : c.getChildren())
    {
        if (!child->isShowing())
            continue;
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && drawsAnImage (*button))
            found.push_back (button);
        else
            collectIconButtons (*child, found);
    }
}

// The text the window draws at this layout is 8 px or more, a knob's value included, and every icon stands 3 times
// apart from what is behind it. Each fault is reported once.
void expectLegibleLayout (VelmoAudioProcessorEditor& editor, std::set<juce::String>& reported)
{
    const auto where = "top band " + juce::String (editor.topBandHeight) + ", right column " +
                       juce::String (editor.rightColumnWidth) + ", view " +
                       juce::String ((int) editor.stepEffects.getView());
    const auto report =
        [&reported, &where] (juce::Component* control, const juce::String& fault, const juce::String& detail = {})
    {
        const auto name = control != nullptr ? describe (*control) : juce::String ("the window");
        if (reported.insert (name + fault).second)
            ADD_FAILURE() << where << ": " << name << " " << fault << detail;
    };

    for (const auto& glyph : textDrawnBy (editor).glyphs)
        if (glyph.height < WholeText::kSmallestHeight - 0.01f)
            report (editor.getComponentAt (glyph.box.getCentre().toInt()),
                    "draws a " + juce::String (glyph.height, 1) + " px glyph", " at " + glyph.box.toString());

    std::vector<juce::Component*> controls;
    collectShownControls (editor, controls);
    for (auto* control : controls)
        if (auto* knob = dynamic_cast<CircleKnob*> (control); knob != nullptr && knob->isShowing())
        {
            auto glyphs = knob->textGlyphs();
            // A glyph's box is as tall as its font.
            if (glyphs.getNumGlyphs() > 0 &&
                glyphs.getGlyph (0).getBounds().getHeight() < WholeText::kSmallestHeight - 0.01f)
                report (knob, "writes \"" + WholeText::spelledText (glyphs) + "\" at " +
                                  juce::String (glyphs.getGlyph (0).getBounds().getHeight(), 1) + " px");
        }

    std::vector<juce::Button*> icons;
    collectIconButtons (editor, icons);
    for (auto* icon : icons)
        if (const double contrast = iconContrast (editor, *icon); contrast > 0.0 && contrast < 3.0)
            report (icon, juce::String (icon->getToggleState() ? "on" : "off") + ": its icon stands " +
                              juce::String (contrast, 2) + ":1 from what is behind it");
}
} // namespace

// Both splitters over their range in every view, with the panes' toggles as a new window has them (the comments and
// settings panes hidden, the keyboard off) and then all on: no text the window draws is under 8 px, and no icon stands
// less than 3 times apart from what is behind it.
TEST_F (SplitterSweep, NoTextUnderEightPixelsAndNoFaintIcon)
{
    std::set<juce::String> reported;

    const int rightColumns[] = {0, 200, WindowLayout::kDefaultRightColumnWidth, 600, 10000};
    std::vector<int> topBands;
    for (int topBand = 84; topBand < 473; topBand += 70)
        topBands.push_back (topBand);
    topBands.push_back (10000);
    for (bool togglesOn : {false, true})
    {
        if (togglesOn)
        {
            editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::comments);
            editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
            editor.presetHeader.setKeyboardInputEnabled (true, juce::dontSendNotification);
        }
        for (auto view : {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::stacksView,
                          StepEffects::midiView, StepEffects::patternMatrixView})
        {
            editor.stepEffects.switchView (view);
            for (int rightColumn : rightColumns)
                for (int topBand : topBands)
                {
                    editor.rightColumnWidth = rightColumn;
                    editor.topBandHeight = topBand;
                    editor.resized();
                    pumpMessages (2);
                    expectLegibleLayout (editor, reported);
                }
        }
    }
}

namespace
{
// The bounds of every control of the Intervals rows in use, by row.
std::vector<std::pair<int, juce::Rectangle<int>>> intervalRowControls (IntervalInputComponent& page)
{
    std::vector<std::pair<int, juce::Rectangle<int>>> controls;
    for (int row = 1; row <= page.getIntervalCount(); ++row)
        for (auto* control : std::initializer_list<juce::Component*>{
                 &page.getIntervalBox (row), &page.getDirectionButton (row), &page.getOttavaBox (row)})
            controls.emplace_back (row, control->getBounds());
    return controls;
}
} // namespace

// With 8 and with 32 Intervals rows, the top band from its least height to its tallest and the right column at its
// default and widest: no two rows' controls overlap, every row lies whole within the scrolled area, and the wheel over
// the rows brings the last row whole into view.
TEST_F (SplitterSweep, IntervalRowsStayApartAndTheWheelBringsTheLastRowIntoView)
{
    editor.stepEffects.switchView (StepEffects::intervalsView);
    auto& page = editor.intervalInput;
    auto& port = page.getViewport();

    for (int rows : {8, 32})
    {
        while (page.getIntervalCount() < rows)
            inAMessage ([&] { page.addInterval(); });
        for (int rightColumn : {WindowLayout::kDefaultRightColumnWidth, 10000})
            for (int topBand : {84, 224, 350, 400, 450, 10000})
            {
                editor.rightColumnWidth = rightColumn;
                editor.topBandHeight = topBand;
                editor.resized();
                port.setViewPosition (0, 0);
                pumpMessages (2);
                const auto where = juce::String (rows) + " rows, top band " + juce::String (editor.topBandHeight) +
                                   ", right column " + juce::String (editor.rightColumnWidth);
                ASSERT_TRUE (page.isShowing()) << where;

                const auto controls = intervalRowControls (page);
                for (size_t i = 0; i < controls.size(); ++i)
                {
                    EXPECT_TRUE (page.getRowArea().getLocalBounds().contains (controls[i].second))
                        << where << ": row " << controls[i].first << " " << controls[i].second.toString()
                        << " lies outside the scrolled area";
                    for (size_t j = i + 1; j < controls.size(); ++j)
                        if (controls[i].first != controls[j].first &&
                            controls[i].second.intersects (controls[j].second))
                            ADD_FAILURE() << where << ": rows " << controls[i].first << " and " << controls[j].first
                                          << " overlap at " << controls[i].second.toString() << " and "
                                          << controls[j].second.toString();
                }

                // Down to the end with the wheel, over the first row's interval; where the columns are wider than the
                // page, across to the last row's column.
                const auto overRows =
                    port.localPointToGlobal (juce::Point<int> (60, std::min (14, port.getMaximumVisibleHeight() / 2)));
                for (int notch = 0; notch < 40; ++notch)
                    wheelOnScreen (editor, overRows);
                const auto last = page.getIntervalBox (rows).getBounds();
                if (port.getViewedComponent()->getWidth() > port.getMaximumVisibleWidth())
                    port.setViewPosition (last.getX(), port.getViewPositionY());
                pumpMessages (2);
                EXPECT_TRUE (port.getViewArea().contains (last))
                    << where << ": row " << rows << " " << last.toString() << " is not whole in the view "
                    << port.getViewArea().toString() << " after wheeling down";
                port.setViewPosition (0, 0);
            }
    }
}
