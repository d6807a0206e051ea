#include "editor/PluginEditor.h"
#include "stepfx/StepFxLookAndFeels.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/ShownText.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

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
} // namespace

// The splitters over their range: the top band from its minimum to its maximum and the right column from its narrowest
// (with the identity strip) to wide. The settings pane and the Matrix rows keep every control whole and reachable,
// nothing anywhere gets a negative size, and the Matrix rows' knobs and boxes show their texts whole.
TEST (SplitterSweep, ThePagesAndPanesKeepEveryControlWholeAndReachable)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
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
