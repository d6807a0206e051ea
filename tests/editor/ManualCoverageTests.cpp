#include "editor/TooltipManager.h"
#include "editor/WindowLayout.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <map>

using namespace velmo::test;

namespace
{
bool isPlainLabel (juce::Component& c)
{
    return dynamic_cast<juce::Label*> (c.getParentComponent()) == nullptr &&
           dynamic_cast<juce::Label*> (&c) != nullptr &&
           dynamic_cast<juce::ComboBox*> (c.getParentComponent()) == nullptr;
}

// Every tooltip the showing controls under the window offer, with a control that offers it. A plain label's tooltip
// tells what the label shows when it is cut (a folder's path, a pattern's name): it names no control.
void collectShownTooltips (juce::Component& c, std::map<juce::String, juce::String>& found)
{
    for (auto* child : c.getChildren())
    {
        if (!child->isShowing())
            continue;
        if (auto* client = dynamic_cast<juce::TooltipClient*> (child); client != nullptr && !isPlainLabel (*child))
            if (const auto tip = client->getTooltip().trim(); tip.isNotEmpty())
                found.emplace (tip, juce::String (typeid (*child).name()) + " in " +
                                        juce::String (typeid (*child->getParentComponent()).name()));
        collectShownTooltips (*child, found);
    }
}
} // namespace

// The real window in each of its views, XY Loader views, settings tabs and pane sets: every control that shows a
// tooltip has a section of the manual, so that resting on it fills the text pane.
TEST (ManualCoverage, EveryTooltipInTheWindowHasAManualSection)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (20);

    std::map<juce::String, juce::String> tooltips;
    const auto look = [&] (int topBand = 10000)
    {
        for (int band : {WindowLayout::kDefaultTopBandHeight, topBand})
        {
            editor.topBandHeight = band;
            editor.resized();
            pumpMessages (2);
            collectShownTooltips (editor, tooltips);
        }
    };

    for (int pane = 0; pane < WindowLayout::kPaneCount; ++pane)
        if (!editor.rightPaneVisible[(size_t) pane])
            editor.toggleRightDisplayPane ((VelmoAudioProcessorEditor::RightDisplayPane) pane);
    // The Pattern Matrix and Global Matrix rows with every kind of control they show: a cadence source, a destination
    // with a bank target, and the "Choose" buttons of Oct Shift and Alternate Knob.
    const auto varyRows = [] (auto& rows)
    {
        rows[0].sourceId = 3; // Random
        rows[0].destinationId = 4;
        rows[1].sourceId = 2; // Midi CC
        rows[1].destinationId = 15;
        rows[2].sourceId = 10; // Round Robin
        rows[2].destinationId = 19;
    };
    varyRows (rig.processor().blocks[(size_t) rig.processor().focusedBlockIndex]->state.stepFx.patternMatrix);
    editor.stepEffects.syncPatternMatrixControlsFromModel();
    varyRows (editor.xyLoader.globalMatrixRows);
    editor.xyLoader.syncModMatrixControls();

    for (bool fixed : {false, true})
    {
        if (fixed)
            editor.sequenceControls.midiTransposeButton.triggerClick();
        for (auto view : {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::stacksView,
                          StepEffects::midiView, StepEffects::patternMatrixView})
        {
            editor.stepEffects.switchView (view);
            look();
        }
    }
    editor.presetHeader.setKeyboardInputEnabled (true, juce::sendNotification);
    editor.stepEffects.getMonoPolyCombo().setSelectedItemIndex (1, juce::sendNotification);
    editor.stepEffects.switchView (StepEffects::stepsView);
    look();
    for (auto tab : {PatternSettings::Tab::General, PatternSettings::Tab::Playback})
    {
        editor.patternSettings.setCurrentTab (tab);
        look();
    }
    auto& xy = editor.xyLoader;
    for (auto toggle : {&XYLoader::toggleIoView, &XYLoader::toggleMidiPoolView, &XYLoader::toggleGlobalMatrixView})
    {
        inAMessage ([&] { (xy.*toggle)(); });
        look (300);
        if (toggle == &XYLoader::toggleMidiPoolView)
        {
            // Toggle
            inAMessage ([&] { xy.poolLanes[0].inputRuleBox->setSelectedId (4, juce::sendNotificationSync); });
            look (300);
        }
        inAMessage ([&] { (xy.*toggle)(); });
    }
    inAMessage ([&] { xy.addMadrigal(); });
    look (300);
    inAMessage ([&] { xy.madrigalControls.modeBox->setSelectedId (2, juce::sendNotificationSync); }); // Toggle
    look (300);
    inAMessage ([&] { xy.setBlockType (0, 1); }); // a void pattern
    pumpMessages (5);
    look();

    // The walk reached the header, the Intervals rows, both matrices, the madrigal and pool toggles and the settings.
    for (const char* reached : {"Tempo",
                                "Transpose",
                                "Save Preset",
                                "Load Preset",
                                "Stop All Notes",
                                "Computer Keyboard Input",
                                "Previous Preset",
                                "Next Preset",
                                "Interval",
                                "Direction",
                                "Source Detail 1",
                                "Destination Pattern Bank",
                                "Target",
                                "Source Detail 1: Cadence Mode",
                                "Toggle Pattern selector",
                                "Toggle source selector",
                                "Input Rule",
                                "Attack",
                                "About Velmo",
                                "Oct Shift"})
        EXPECT_EQ (tooltips.count (reached), 1u) << "the walk never met \"" << reached << "\"";
    for (const auto& [tooltip, owner] : tooltips)
    {
        TooltipManager::ManualEntry entry;
        EXPECT_TRUE (TooltipManager::getManualEntryForTooltip (tooltip, entry))
            << "\"" << tooltip << "\" (" << owner << ") has no section in the manual";
    }
}
