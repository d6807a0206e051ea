#include "editor/WindowLayout.h"
#include "support/ArrangedPreset.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/WindowShooter.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Where the window is most crowded, for a reader to judge by eye under screenshots/crowded/: the Intervals page with
// eight rows, the lit toolbar, tab and bank buttons, the dynamic display's keys visited many times and a Global Matrix
// lane aimed at a madrigal toggle with a long name. At the default size and with the top band at its tallest (the
// Intervals rows also at a band in between), whole and in close-ups enlarged three times; a blank render fails.
namespace
{
// The arranged preset with the focused "High" pattern stepping a semitone up and down, so that its walk visits each
// key seven times or more.
std::unique_ptr<DeviceState> makeCrowdedPreset()
{
    auto preset = makeArrangedPreset();
    auto& high = preset->blocks[2];
    high.intervalPattern.rows.clear();
    for (int semitones : {1, -1, 1, -1, 1, -1, 1})
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        high.intervalPattern.rows.push_back (row);
    }
    return preset;
}
} // namespace

TEST (CrowdedWindow, ScreenshotsOfManyRowsLitButtonsManyVisitsAndLongNames)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    rig.processor().applyPresetData (*makeCrowdedPreset());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    pumpMessages (30);
    ASSERT_EQ (editor.getWidth(), 937);
    ASSERT_EQ (editor.getHeight(), 659);
    WindowShooter shooter (editor, "crowded");
    auto& xy = editor.xyLoader;
    auto& page = editor.intervalInput;

    const std::pair<int, const char*> bands[] = {
        {WindowLayout::kDefaultTopBandHeight, "default-937x659"}, {400, "top-band-400"}, {10000, "top-band-max"}};
    for (const auto& [band, bandName] : bands)
    {
        shooter.setSplit (band, WindowLayout::kDefaultRightColumnWidth, bandName);

        // The dynamic display with its keys visited seven times, and the StepFX tabs with "Intervals" lit.
        editor.stepEffects.switchView (StepEffects::intervalsView);
        shooter.shoot ("dynamic-display");
        shooter.closeUp (editor.dynamicDisplayViewport, "dynamic-display");
        shooter.closeUp (editor.stepEffects, "stepfx-tabs", {0, 40, editor.stepEffects.getWidth(), 40});

        // The bank bar lit: A live and cue, then in polyphonic mode B live, C cued, A and B holding notes.
        editor.stepEffects.switchView (StepEffects::stepsView);
        shooter.shoot ("steps");
        shooter.closeUp (editor.stepEffects, "bank-bar", {0, 40, editor.stepEffects.getWidth(), 40});
        auto& pattern = *editor.stepEffects.getModel();
        const auto kept = std::tuple (pattern.midiInputHandling, pattern.liveBank, pattern.cueBank);
        pattern.midiInputHandling = 1;
        pattern.liveBank = 1;
        pattern.cueBank = 2;
        editor.stepEffects.setMidiActiveBankMask (0b0011);
        editor.stepEffects.updateBankButtonAppearance();
        shooter.shoot ("steps-poly-banks");
        shooter.closeUp (editor.stepEffects, "bank-bar-poly", {0, 40, editor.stepEffects.getWidth(), 40});
        std::tie (pattern.midiInputHandling, pattern.liveBank, pattern.cueBank) = kept;
        editor.stepEffects.setMidiActiveBankMask (0);
        editor.stepEffects.updateBankButtonAppearance();
    }

    // The Intervals page with eight rows, scrolled to its top and to its end.
    editor.stepEffects.switchView (StepEffects::intervalsView);
    while (page.getIntervalCount() < 8)
        inAMessage ([&] { page.addInterval(); });
    for (const auto& [band, bandName] : bands)
    {
        shooter.setSplit (band, WindowLayout::kDefaultRightColumnWidth, bandName);
        page.getViewport().setViewPosition (0, 0);
        shooter.shoot ("intervals-8-rows");
        shooter.closeUp (page, "intervals-8-rows");
        page.getViewport().setViewPosition (0, page.getRowArea().getHeight());
        shooter.shoot ("intervals-8-rows-scrolled");
        shooter.closeUp (page, "intervals-8-rows-scrolled");
        page.getViewport().setViewPosition (0, 0);
    }

    // The Global Matrix's first lane, a Random source onto the first madrigal's toggle, which that madrigal does not
    // offer; the view with "Matrix" lit.
    inAMessage ([&] { xy.addMadrigal(); });
    xy.globalMatrixRows[0].sourceId = 3;
    xy.globalMatrixRows[0].destinationId = 51000;
    for (const auto& [band, bandName] : bands)
    {
        shooter.setSplit (band, WindowLayout::kDefaultRightColumnWidth, bandName);
        xy.toggleGlobalMatrixView();
        shooter.shoot ("global-matrix");
        shooter.closeUp (xy, "global-matrix-lanes", xy.getLaneAreaBounds());
        shooter.closeUp (xy, "xy-toolbar", xy.getToolbarBounds());
        xy.toggleGlobalMatrixView();
    }

    // The madrigal's tab lit.
    for (const auto& [band, bandName] : bands)
    {
        shooter.setSplit (band, WindowLayout::kDefaultRightColumnWidth, bandName);
        xy.showMadrigalView (0);
        shooter.shoot ("madrigal");
        shooter.closeUp (xy, "madrigal-toolbar", xy.getToolbarBounds());
    }
}
