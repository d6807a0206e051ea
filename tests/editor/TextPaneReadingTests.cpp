#include "editor/ManualHover.h"
#include "editor/TooltipManager.h"
#include "panes/TextPaneLayout.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Reading the text pane in the window as a musician does: the pointer travels there from a control and the wheel
// scrolls what is shown, a long manual section or a long note list, to its end.

namespace
{
juce::Component* findByTooltip (juce::Component& root, const juce::String& tooltip)
{
    for (auto* child : root.getChildren())
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (child);
            client != nullptr && child->isShowing() && client->getTooltip() == tooltip)
            return child;
        if (auto* found = findByTooltip (*child, tooltip))
            return found;
    }
    return nullptr;
}

juce::Component* underPointer()
{
    return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
}

// The manual section's title for what lies under the pointer, empty when it has none.
juce::String sectionUnder (juce::Component* component)
{
    juce::String tip;
    TooltipManager::ManualEntry entry;
    if (TooltipManager::findTooltipOwnerForComponent (component, tip) == nullptr ||
        !TooltipManager::getManualEntryForTooltip (tip, entry))
        return {};
    return entry.title;
}

struct ReadingWindow
{
    // `beforeOpening` may set up the processor's blocks before the window reads them.
    explicit ReadingWindow (const std::function<void (EditorRig&)>& beforeOpening = {})
        : editor (openAfter (rig, beforeOpening)), screen (editor, editor.getWidth(), editor.getHeight())
    {
        // The real pointer out of the way: the display's own pointer events must not move the synthetic one.
        juce::Desktop::setMousePosition ({1500, 950});
        pumpMessages (30);
    }

    // Scrolls the text pane with the wheel at its centre until it stops moving; the number of notches turned.
    int wheelToTheEnd()
    {
        auto& port = editor.textDisplayPattern.getViewport();
        const auto centre = editor.textDisplayPattern.getScreenBounds().getCentre();
        int notches = 0;
        for (int before = -1; before != port.getViewPositionY() && notches < 200; ++notches)
        {
            before = port.getViewPositionY();
            wheelOnScreen (editor, centre);
        }
        return notches;
    }

    // The last piece of text the readout lays out lies in the scrolled view, and is drawn there.
    void expectInView (const TextPane::PlacedText& last, const juce::String& shotName)
    {
        auto& port = editor.textDisplayPattern.getViewport();
        const auto view = port.getViewArea().toFloat();
        EXPECT_GE (last.bounds.getY(), view.getY()) << shotName << ": \"" << last.text << "\"";
        EXPECT_LE (last.bounds.getBottom(), view.getBottom()) << shotName << ": \"" << last.text << "\"";

        pumpMessages (20);
        const auto window = renderComponent (editor);
        saveScreenshot (window, "text-pane/" + shotName + ".png");
        auto& pane = editor.textDisplayPattern;
        const auto paneArea = editor.getLocalArea (&pane, pane.getLocalBounds());
        saveScreenshot (enlarged (window.getClippedImage (paneArea), 2), "text-pane/" + shotName + "-pane.png");
        const auto drawnAt = (last.bounds - view.getPosition()).getSmallestIntegerContainer() + paneArea.getPosition();
        EXPECT_GT (countPixelsMatching (window.getClippedImage (drawnAt),
                                        [] (juce::Colour c) { return c.getBrightness() > 0.6f; }),
                   4)
            << shotName << ": \"" << last.text << "\" is drawn";
    }

    static VelmoAudioProcessorEditor& openAfter (EditorRig& rig, const std::function<void (EditorRig&)>& setUp)
    {
        if (setUp)
            setUp (rig);
        return rig.open();
    }

    TemporaryHome home;
    EditorRig rig;
    VelmoAudioProcessorEditor& editor;
    OnScreen screen;
};
} // namespace

// From the "Pattern Matrix" tab to the text pane in 5 px steps at a hand's pace, with a pause on the way: the path
// crosses places without a section and controls with sections of their own, and the section stays. Resting on the
// pane keeps it, and the wheel there brings its last line into view.
TEST (TextPaneReading, ThePointerTravelsToThePaneInSmallStepsAndTheWheelReadsTheSectionToItsEnd)
{
    ReadingWindow w;
    auto& editor = w.editor;
    auto& pane = editor.textDisplayPattern;
    double now = 100000.0;
    editor.manualHover.setProbes (
        {[&editor] { return ManualHover::componentWithin (editor, underPointer()); }, [&now] { return now; }});

    // The Steps view: the way to the pane crosses its rows of knobs and the sequence panel.
    editor.stepEffects.switchView (StepEffects::stepsView);
    for (const auto& [topBand, name] : {std::pair{224, "default-937x659"}, std::pair{10000, "top-band-max"}})
    {
        editor.topBandHeight = topBand;
        editor.resized();
        editor.manualHover.clear();
        auto* tab = findByTooltip (editor.stepEffects, "Pattern Matrix");
        ASSERT_NE (tab, nullptr);
        const auto from = tab->getScreenBounds().getCentre();
        const auto to = pane.getScreenBounds().getCentre();
        const auto pointTo = [&] (juce::Point<int> at, double afterMs)
        {
            moveOnScreen (editor, at);
            now += afterMs;
            editor.updateManualTooltipDisplay();
        };

        pointTo (from, 0.0);
        pointTo (from, 3000.0);
        ASSERT_EQ (pane.getManualTitle(), "Pattern Matrix") << name;

        const int steps = juce::roundToInt (from.getDistanceFrom (to) / 5.0);
        int withoutSection = 0, otherSections = 0;
        for (int i = 1; i <= steps; ++i)
        {
            const auto at = (from.toFloat() + (to - from).toFloat() * ((float) i / (float) steps)).roundToInt();
            pointTo (at, 16.0);
            const auto section = sectionUnder (underPointer());
            if (section.isEmpty() && !pane.isParentOf (underPointer()))
            {
                if (++withoutSection == 10)
                    pointTo (at, 700.0); // the hand hesitates over a place without a section
            }
            else if (section.isNotEmpty() && section != "Pattern Matrix")
                ++otherSections;
            ASSERT_EQ (pane.getManualTitle(), "Pattern Matrix") << name << ": lost at " << at.toString();
        }
        EXPECT_GT (withoutSection, 10) << name << ": the path crosses places without a section";
        EXPECT_GT (otherSections, 0) << name << ": and controls with sections of their own";
        EXPECT_TRUE (pane.isParentOf (underPointer())) << name << ": the pointer came to rest on the text";

        for (int rest = 0; rest < 10; ++rest)
            pointTo (to, 1000.0);
        ASSERT_EQ (pane.getManualTitle(), "Pattern Matrix") << name << ": resting there keeps it";

        auto& port = pane.getViewport();
        ASSERT_GT (port.getViewedComponent()->getHeight(), port.getViewHeight()) << name << ": a section to scroll";
        EXPECT_GT (w.wheelToTheEnd(), 1) << name;
        editor.updateManualTooltipDisplay();
        EXPECT_EQ (pane.getManualTitle(), "Pattern Matrix") << name << ": the wheel keeps it too";
        EXPECT_EQ (port.getViewPositionY(), port.getViewedComponent()->getHeight() - port.getViewHeight()) << name;

        const auto* readout = port.getViewedComponent();
        const auto placed = TextPane::layoutManualReadout (
            pane.getManualTitle(), pane.getManualText(),
            TextPane::contentArea (readout->getWidth(), readout->getHeight()), TextDisplayPattern::fontMeasure());
        ASSERT_FALSE (placed.empty());
        EXPECT_TRUE (pane.getManualText().trim().endsWith (placed.back().text.trim())) << "every word is laid out";
        w.expectInView (placed.back(), juce::String ("manual-pattern-matrix-") + name);
    }
}

// Eight rows whose intervals add up to 53 semitones come back to their first pitch only after twelve rounds: 96 notes.
// With the comments pane shown the text pane is short; its note list scrolls to its last token.
TEST (TextPaneReading, TheNoteListOfA96NotePatternReachesItsLastTokenByScrolling)
{
    ReadingWindow w (
        [] (EditorRig& rig)
        {
            auto& rows = rig.host.block (0).state.intervalPattern.rows;
            rows.assign (8, IntervalPatternRow{});
            for (int k = 0; k < 8; ++k)
                rows[(size_t) k].semitones = k < 7 ? 7 : 4; // 7 x 7 + 4 = 53 semitones, 5 past four octaves
        });
    auto& editor = w.editor;
    auto& pane = editor.textDisplayPattern;
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::comments);
    ASSERT_TRUE (pumpMessagesUntil ([&pane] { return pane.getNoteNames().size() == 96; }))
        << pane.getNoteNames().size() << " notes";

    for (const auto& [topBand, name] : {std::pair{224, "default-937x659"}, std::pair{10000, "top-band-max"}})
    {
        editor.topBandHeight = topBand;
        editor.resized();
        pumpMessages (20);
        auto& port = pane.getViewport();
        port.setViewPosition (0, 0);
        const auto* readout = port.getViewedComponent();
        ASSERT_GT (readout->getHeight(), port.getViewHeight()) << name << ": a " << pane.getHeight() << " px pane";

        // Every line is closed at the width: none is cut at the right edge.
        const auto placed = TextPane::layoutPatternReadout (
            pane.getNoteNames(), TextPane::contentArea (readout->getWidth(), readout->getHeight()),
            TextDisplayPattern::fontMeasure());
        ASSERT_GE (placed.size(), 6u) << name << ": more lines than the pane shows";
        for (const auto& line : placed)
            EXPECT_LE (TextDisplayPattern::fontMeasure() (line.text, true), line.bounds.getWidth()) << line.text;
        EXPECT_TRUE (placed.back().text.endsWith ("]")) << placed.back().text;

        moveOnScreen (editor, pane.getScreenBounds().getCentre());
        EXPECT_GT (w.wheelToTheEnd(), 1) << name;
        EXPECT_EQ (port.getViewPositionY(), readout->getHeight() - port.getViewHeight()) << name;
        w.expectInView (placed.back(), juce::String ("notes-96-with-comments-") + name);
    }
}
