/*
 * Runs the step page inside the full editor, with a host rig that plays the processor, to show
 * that the window, the sound and the saved state agree. The first test edits a column through the
 * knobs, then reads the values back from the serialized state and from the velocities of the
 * played notes. The second goes the other way: playback runs block by block, and the editor's poll
 * must bring each fired lane to the page without announcing an edit.
 */
#include "persistence/PresetSerializer.h"
#include "stepfx/StepEffects.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmo::test;
using namespace stepfx;

namespace
{
// Takes the same route as a host that saves and reloads: the processor writes its bytes and the
// preset loader reads them into a new state. Gives null if loading fails, so check the result
// before using it.
std::unique_ptr<DeviceState> savedState (VelmoAudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    auto preset = std::make_unique<DeviceState>();
    if (!PresetSerializer::loadPreset (PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize()),
                                       *preset))
        return nullptr;
    return preset;
}

// Does by hand what the editor has to do after a block: the reports recorded by the processor run
// first, then the playback step is polled.
void tick (VelmoAudioProcessorEditor& editor)
{
    editor.runRecordedProcessorReports();
    editor.pollPlaybackStepForUi();
}
} // namespace

// In the window: two clicks make the first row's velocity an anchor, turning it moves every row below, and what the
// window shows is what plays and what the host saves.
TEST (StepEffectsStickyInTheWindow, AnAnchorTurnedInTheWindowPlaysAndIsSaved)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& page = editor.stepEffects;
    page.switchView (StepEffects::stepsView);
    const int rows = page.getRowCount();
    // With a single row there would be no follower to check.
    ASSERT_GE (rows, 2);

    auto& anchor = page.getKnob (velocityColumn, 0);
    // The cell starts as a follower, so the first click makes it authored and the second an
    // anchor.
    SyntheticMouse (anchor).click ({13.0f, 13.0f});
    SyntheticMouse (anchor).click ({13.0f, 13.0f});
    ASSERT_EQ (anchor.ringStyle, 1);
    inAMessage ([&] { anchor.slider.setValue (40, juce::sendNotificationSync); });
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ (page.getKnob (velocityColumn, r).slider.getValue(), 40.0) << r;

    const auto saved = savedState (rig.processor());
    ASSERT_NE (saved, nullptr);
    const auto& entries = saved->blocks.at (0).stepFx.banks[0].patternEntries;
    // The loops below index up to rows - 1, so a shorter saved list has to stop the test here.
    ASSERT_GE ((int) entries.size(), rows);
    EXPECT_EQ (entries[0].velocityMode, 2);
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ (entries[(size_t) r].velocity, 40) << r;
    // The last row was saved with the anchor's 40 but is still a follower, so it will go on
    // following after a reload.
    EXPECT_EQ (entries[(size_t) rows - 1].velocityMode, 0);

    // The key is struck at 110, so a 40 in the output can only come from the steps.
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110));
    rig.host.renderBlocks (200);
    int noteOns = 0;
    for (const auto& event : rig.host.events())
        if (event.kind == HostEvent::Kind::noteOn)
        {
            ++noteOns;
            EXPECT_EQ (event.data2, 40) << "at sample " << event.sample;
        }
    // Without a minimum count the loop above would also pass on silence.
    EXPECT_GE (noteOns, 3);
}

// A Round Robin row follows the lane each crossing fires, through the window's poll.
TEST (StepEffectsStickyInTheWindow, ARoundRobinRowShowsTheLanesPlaybackFires)
{
    EditorRig rig;
    {
        // The row is prepared before the editor opens, so the page finds the three lanes when it
        // loads.
        auto& bank = rig.host.block (0).state.stepFx.banks[0];
        if (bank.patternEntries.empty())
            bank.patternEntries.resize (1);
        auto& row = bank.patternEntries.write()[0];
        row.alternateActiveMask = 0b0111;
        row.alternatePlaybackMode = 2;
    }
    auto& editor = rig.open();
    auto& page = editor.stepEffects;
    page.switchView (StepEffects::stepsView);
    int changes = 0;
    // The editor's own handler is kept and called on, so counting does not cut the page off from
    // its window.
    auto forward = page.onChange;
    page.onChange = [&]
    {
        ++changes;
        if (forward)
            forward();
    };

    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    std::set<int> shown;
    // Row 0 fires once a pass: three passes show its three lanes.
    for (int i = 0; i < 4000 && shown.size() < 3; ++i)
    {
        rig.host.renderBlock();
        // Polled after every block, so that a lane is seen before a later pass replaces it.
        tick (editor);
        shown.insert (page.getGrid().visibleAlternate[0]);
    }
    EXPECT_EQ (shown, (std::set<int>{1, 2, 3}));
    EXPECT_EQ (changes, 0) << "following playback is no edit";
}
