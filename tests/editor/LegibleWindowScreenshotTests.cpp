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

// The window's smallest and faintest texts and toggles, for a reader to judge by eye under screenshots/legible/: the
// Global Matrix and Pattern Matrix knobs with their widest values, the sequence panel's Arp and Gate knobs and Offset
// Keyboard, the statistics strip's pane toggles and the header's keyboard button, the Intervals rows with their ottava
// marks, the StepFX step names, the XY Loader's bars and a madrigal's members. Each at the default size and with a
// splitter at its end, whole and in close-ups enlarged three times; a blank render fails.
namespace
{
// The arranged preset with the focused "High" pattern made to show everything above: seven rows with ottavas, a
// muted row, offsets and a stack bank with a wide arpeggio, Pattern Matrix rows with the widest values; "Low" saved
// to a file and "Lead" switched off.
std::unique_ptr<DeviceState> makeLegibilityPreset()
{
    auto preset = makeArrangedPreset();
    preset->blocks[0].patchFile = "/patterns/Low.vlm";
    preset->blocks[1].active = false;

    auto& high = preset->blocks[2];
    high.intervalPattern.rows.clear();
    for (int semitones : {2, 14, -27, 1, 4, -3, 5})
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        high.intervalPattern.rows.push_back (row);
    }
    high.intervalPattern.rows[5].active = false;
    auto& settings = high.sequenceSettings;
    settings.midiTransposeStartOffsets[1] = 3;
    settings.midiTransposeStartOffsets[4] = 5;
    settings.midiXposeDirBanks[7] = 2;
    auto& stack = settings.stackBanks[0];
    stack.knobCount = 3;
    stack.entries.resize (3);
    stack.arpMs = -500;
    stack.gateCount = 2;

    auto& matrix = high.stepFx.patternMatrix;
    matrix[0].sourceId = 4; // Midi Aftertouch onto Stack Arp amount
    matrix[0].destinationId = 16;
    matrix[0].amount = -100;
    matrix[0].rangeMin = -500;
    matrix[0].rangeMax = 500;
    matrix[1].sourceId = 8; // Mod Wheel onto Velocity
    matrix[1].destinationId = 4;
    matrix[1].amount = 100;
    matrix[1].rangeMin = 20;
    matrix[1].rangeMax = 127;
    return preset;
}

// The Global Matrix rows with the widest range texts.
void fillGlobalMatrix (XYLoader& xy)
{
    auto& rows = xy.globalMatrixRows;
    rows[0].sourceId = 4; // Midi Aftertouch onto Stack Arp amount
    rows[0].destinationId = 16;
    rows[0].amount = -100;
    rows[0].rangeMin = -500;
    rows[0].rangeMax = 500;
    rows[1].sourceId = 7; // Expression Pedal onto Velocity
    rows[1].destinationId = 4;
    rows[1].amount = 100;
    rows[2].sourceId = 8; // Mod Wheel onto Oct Shift
    rows[2].destinationId = 15;
    rows[2].amount = -37;
    rows[2].rangeMin = -2;
    rows[2].rangeMax = 2;
    rows[4].sourceId = 9; // Pitch Bend onto Gate Length
    rows[4].destinationId = 5;
    rows[4].amount = 50;
    rows[4].rangeMin = 10;
    rows[4].rangeMax = 100;
}

struct Split
{
    const char* name;
    int topBand, rightColumn; // a size past a splitter's range is clamped to its end
};

const Split kSplits[] = {
    {"default-937x659", WindowLayout::kDefaultTopBandHeight, WindowLayout::kDefaultRightColumnWidth},
    {"top-band-max", 10000, WindowLayout::kDefaultRightColumnWidth},
    {"right-column-max", WindowLayout::kDefaultTopBandHeight, 10000}};
} // namespace

TEST (LegibleWindow, ScreenshotsOfTheSmallAndFaintTextsAndToggles)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    rig.processor().applyPresetData (*makeLegibilityPreset());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    pumpMessages (30);
    ASSERT_EQ (editor.getWidth(), 937);
    ASSERT_EQ (editor.getHeight(), 659);
    auto& xy = editor.xyLoader;
    fillGlobalMatrix (xy);
    WindowShooter shooter (editor, "legible");

    for (const auto& split : kSplits)
    {
        shooter.setSplit (split.topBand, split.rightColumn, split.name);

        // Items 5 and 6: the toggles off, the pages' names and rows, the bars.
        editor.stepEffects.switchView (StepEffects::intervalsView);
        shooter.shoot ("intervals");
        shooter.closeUp (editor.intervalInput, "intervals-page");
        shooter.closeUp (editor.textDisplayStats, "stats-strip");
        shooter.closeUp (editor.presetHeader, "header");
        shooter.closeUp (xy, "xy-bars");

        editor.stepEffects.switchView (StepEffects::stepsView);
        shooter.shoot ("steps");
        shooter.closeUp (editor.stepEffects, "steps-names", {0, 60, 200, 200});
        shooter.closeUp (editor.sequenceControls, "steps-sequence-panel");

        editor.stepEffects.switchView (StepEffects::stacksView);
        shooter.shoot ("stacks");
        shooter.closeUp (editor.stepEffects, "stacks-names", {0, 60, 200, 200});
        shooter.closeUp (editor.sequenceControls, "stacks-sequence-panel");

        editor.stepEffects.switchView (StepEffects::midiView);
        shooter.shoot ("midi");
        shooter.closeUp (editor.stepEffects, "midi-names", {0, 60, 200, 200});

        editor.stepEffects.switchView (StepEffects::patternMatrixView);
        shooter.shoot ("pattern-matrix");
        shooter.closeUp (editor.stepEffects, "pattern-matrix-rows");

        // The toggles on: every pane shown and the keyboard on.
        editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
        editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::comments);
        editor.presetHeader.setKeyboardInputEnabled (true, juce::dontSendNotification);
        shooter.shoot ("toggles-on");
        shooter.closeUp (editor.textDisplayStats, "stats-strip-on");
        shooter.closeUp (editor.presetHeader, "header-on");
        editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
        editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::comments);
        editor.presetHeader.setKeyboardInputEnabled (false, juce::dontSendNotification);

        // Item 3: the Global Matrix lanes.
        xy.toggleGlobalMatrixView();
        ASSERT_TRUE (xy.modMatrixViewShown);
        shooter.shoot ("global-matrix");
        shooter.closeUp (xy, "global-matrix-lanes");
        xy.toggleGlobalMatrixView();
    }

    // Item 6: a madrigal with one member switched on (its members take the focus, so it comes last).
    inAMessage ([&] { xy.addMadrigal(); });
    inAMessage ([&] { xy.setBlockActive (xy.getBlockIndexForId (xy.madrigals[0].memberBlockIds[0]), true); });
    for (const auto& split : kSplits)
    {
        shooter.setSplit (split.topBand, split.rightColumn, split.name);
        xy.showMadrigalView (0);
        shooter.shoot ("madrigal");
        shooter.closeUp (xy, "madrigal-members");
    }
}

namespace
{
// The arranged preset with the focused "High" pattern in Fixed mode on D, a gold (selected) direction bank "b" beside
// the global "a", Velocity Through off and six rows, so that the dynamic display lights keys of both kinds.
std::unique_ptr<DeviceState> makeFixedModePreset()
{
    auto preset = makeArrangedPreset();
    auto& high = preset->blocks[2];
    auto& settings = high.sequenceSettings;
    settings.midiTransposeActive = false;
    settings.fundamentalPC = 2;
    settings.midiVelocityEnabled = false;
    settings.selectedDirBank = 1;
    high.intervalPattern.rows.clear();
    for (int semitones : {4, 3, 5, -2, 7, 1})
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        high.intervalPattern.rows.push_back (row);
    }
    return preset;
}
} // namespace

// The toggles, lit tabs and banks, knob values and keyboard labels of the Steps view with every pane shown, in colour
// and in greyscale: Velocity Through off and on, the Starting Octave's "MIDI" in Fixed mode, the chosen view and the
// live and cued banks, the dynamic display's labels, the comments' hint and the Playback tab's knobs. Each at the
// default size and with a splitter at its end.
TEST (LegibleWindow, ScreenshotsOfTheTogglesBanksKnobsAndKeyLabels)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    rig.processor().applyPresetData (*makeFixedModePreset());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    pumpMessages (30);
    ASSERT_EQ (editor.getWidth(), 937);
    ASSERT_EQ (editor.getHeight(), 659);
    auto& page = editor.stepEffects;
    page.switchView (StepEffects::stepsView);
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::comments);
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    editor.patternSettings.setCurrentTab (PatternSettings::Tab::Playback);
    auto& model = *page.getModel();
    model.liveBank = 1;
    model.cueBank = 0;
    page.updateBankButtonAppearance();
    WindowShooter shooter (editor, "legible-toggles");

    const juce::Rectangle<int> tabRow (0, 40, page.getWidth(), 30);
    for (const auto& split : kSplits)
    {
        shooter.setSplit (split.topBand, split.rightColumn, split.name);
        shooter.shoot ("steps");
        shooter.saveGreyscale ("steps");
        shooter.closeUp (page, "title-bar", {0, 0, page.getWidth(), 40});
        shooter.closeUp (page, "tabs-and-banks", tabRow);
        shooter.closeUp (page, "tabs-and-banks", tabRow, true);
        shooter.closeUp (editor.sequenceControls, "sequence-panel");
        shooter.closeUp (editor.sequenceControls, "sequence-panel", {}, true);
        shooter.closeUp (editor.dynamicDisplayViewport, "dynamic-display");
        shooter.closeUp (editor.userComments, "comments");
        shooter.closeUp (editor.patternSettings, "playback");
    }

    // Velocity Through on, the pattern in MIDI Transpose mode and on a black key's root in Fixed mode.
    shooter.setSplit (WindowLayout::kDefaultTopBandHeight, WindowLayout::kDefaultRightColumnWidth, kSplits[0].name);
    page.getVelocityThroughButton().triggerClick();
    editor.sequenceControls.midiTransposeButton.triggerClick();
    pumpMessages (10);
    shooter.shoot ("velocity-through-on-midi-transpose");
    shooter.closeUp (page, "title-bar-velocity-through-on", {0, 0, page.getWidth(), 40});
    shooter.closeUp (editor.sequenceControls, "sequence-panel-midi-transpose");
    editor.sequenceControls.midiTransposeButton.triggerClick();
    inAMessage ([&] { editor.sequenceControls.fundamentalBox.setSelectedId (2, juce::sendNotificationSync); });
    pumpMessages (10);
    shooter.shoot ("fixed-on-c-sharp");
    shooter.closeUp (editor.sequenceControls, "sequence-panel-fixed-on-c-sharp");
}
