#include "editor/TooltipManager.h"
#include "editor/WindowLayout.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The whole window at its default size and with the top band at its tallest (the XY Loader enlarged, the pages
// short), with close-ups of the header dials, the StepFX title bar, the sequence panel's clock reads, the text pane
// and the dynamic display, so they can be judged by eye under screenshots/readable/.
namespace
{
struct Shot
{
    juce::String name;
    int topBand; // a height past the splitter's range is clamped to its end
};

juce::Image shootWindow (VelmoAudioProcessorEditor& editor, const juce::String& name)
{
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);
    auto image = renderComponent (editor);
    saveScreenshot (image, "readable/" + name + ".png");
    return image;
}

void saveCloseUp (const juce::Image& window, VelmoAudioProcessorEditor& editor, juce::Component& part,
                  const juce::String& name, int factor = 3)
{
    const auto area = editor.getLocalArea (&part, part.getLocalBounds()).getIntersection (editor.getLocalBounds());
    if (!area.isEmpty())
        saveScreenshot (enlarged (window.getClippedImage (area), factor), "readable/" + name + ".png");
}

void setTopBand (VelmoAudioProcessorEditor& editor, int height)
{
    editor.topBandHeight = height;
    editor.resized();
}
} // namespace

TEST (ReadableWindow, DefaultSizeAndTallestTopBand)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    ASSERT_EQ (editor.getWidth(), 937);
    ASSERT_EQ (editor.getHeight(), 659);
    editor.presetHeader.transposeKnob.setValue (7, juce::dontSendNotification);

    auto& inCombo = editor.stepEffects.getMidiInCombo();
    const int globalMatrix = 200;
    inCombo.setSelectedId (globalMatrix, juce::dontSendNotification);

    // The pointer rests on a locked Duration knob, then moves onto the text pane to read the whole section.
    juce::Component* under = &editor.stepEffects;
    double now = 0.0;
    editor.manualHover.setProbes ({[&] { return under; }, [&] { return now; }});
    ASSERT_TRUE (editor.stepEffects.isDurationLocked()) << "a new pattern's one clock read locks durations";
    under = &editor.stepEffects.getKnob (stepfx::durationColumn, 0);
    editor.manualHover.update (true);
    now += 3000.0;
    editor.manualHover.update (true);
    EXPECT_EQ (editor.textDisplayPattern.getManualTitle(), "Duration Lock");
    under = editor.textDisplayPattern.getViewport().getViewedComponent();

    for (const auto& shot : {Shot{"default-937x659", WindowLayout::kDefaultTopBandHeight}, Shot{"top-band-max", 10000}})
    {
        setTopBand (editor, shot.topBand);
        const auto window = shootWindow (editor, shot.name);
        saveCloseUp (window, editor, editor.presetHeader, shot.name + "-header", 2);
        saveCloseUp (window, editor, editor.stepEffects, shot.name + "-stepfx", 2);
        saveCloseUp (window, editor, editor.sequenceControls, shot.name + "-sequence", 2);
        saveCloseUp (window, editor, editor.textDisplayPattern, shot.name + "-text-pane");
        EXPECT_TRUE (editor.textDisplayPattern.isShowingManualText()) << "kept while the pointer reads it";
        saveCloseUp (window, editor, editor.dynamicDisplayViewport, shot.name + "-dynamic");
        EXPECT_GT (countDistinctColours (window, 200), 100) << shot.name;

        // The In combo shows its whole text, shrunk no further than 8 px.
        ASSERT_EQ (inCombo.getText(), "In: Global Matrix");
        auto* label = dynamic_cast<juce::Label*> (inCombo.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        const auto font = inCombo.getLookAndFeel().getLabelFont (*label);
        const auto textArea = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        EXPECT_GE (font.getHeight(), 8.0f) << shot.name;
        EXPECT_LE (font.getStringWidthFloat (inCombo.getText()),
                   (float) textArea.getWidth() / label->getMinimumHorizontalScale())
            << shot.name << ": narrowed at most as far as the label allows, never cut";
        EXPECT_GE (label->getMinimumHorizontalScale(), 0.6f);
    }
}

// The Global Matrix view in the window: at the default size its lanes keep their height under the page buttons; with
// the top band at its tallest the lanes grow and the page buttons keep a button's height.
TEST (ReadableWindow, GlobalMatrixAtDefaultSizeAndTallestTopBand)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    auto& xy = editor.xyLoader;
    auto& rows = xy.globalMatrixRows;
    rows[0].sourceId = 4; // Midi Aftertouch onto Stack Arp amount: the widest range texts
    rows[0].destinationId = 16;
    rows[0].amount = -100;
    rows[0].rangeMin = -500;
    rows[0].rangeMax = 500;
    rows[1].sourceId = 7;
    rows[1].destinationId = 4;
    rows[1].amount = 100;
    xy.toggleGlobalMatrixView();
    ASSERT_TRUE (xy.modMatrixViewShown);

    for (const auto& shot :
         {Shot{"matrix-default-937x659", WindowLayout::kDefaultTopBandHeight}, Shot{"matrix-top-band-max", 10000}})
    {
        setTopBand (editor, shot.topBand);
        const auto window = shootWindow (editor, shot.name);
        saveCloseUp (window, editor, xy, shot.name + "-xyloader", 2);
        const auto buttons = xy.getGlobalMatrixLanes().prevBankButton->getBounds();
        EXPECT_GE (buttons.getHeight(), 11) << shot.name;
        EXPECT_LE (buttons.getHeight(), 20) << shot.name;
        for (auto& lane : xy.getGlobalMatrixLanes().lanes)
        {
            EXPECT_TRUE (lane.sourceBox->isVisible()) << shot.name;
            EXPECT_GT (lane.sourceBox->getY(), buttons.getBottom()) << shot.name;
            EXPECT_LE (lane.sourceBox->getBottom(), xy.getGridBounds().getBottom()) << shot.name;
        }
        EXPECT_GT (countDistinctColours (window.getClippedImage (editor.getLocalArea (&xy, xy.getGridBounds()))), 16)
            << shot.name;
    }
}
