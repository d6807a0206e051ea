/*
 * Edits the sequence panel with mouse clicks and slider changes, then checks both the notes that
 * come out at the host and the settings that survive a save. A test opens one view through
 * openView, plays a note with playedChords to get a baseline, edits, and plays or saves again.
 * Saved values are read through restoredSettings, which loads the state into a second processor.
 * The panel reference belongs to the rig's window, so the rig has to stay alive as long as it is
 * used.
 */
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace velmo::test;

// Edits in the sequence panel's Direction, Stack and Clock columns reach what the processor plays and what it saves.

namespace
{
void click (juce::Component& c)
{
    SyntheticMouse (c).click (c.getLocalBounds().getCentre().toFloat());
}

// The note-ons of a played note, grouped by the sample they land on.
std::map<std::int64_t, std::set<int>> playedChords (EditorRig& rig, int note, int blocks)
{
    // Events left over from earlier rendering are thrown away first, so the map holds just this
    // call's output. The set keeps a pitch once per sample, so a doubled note would not show up as
    // a larger chord.
    rig.host.host.takeEvents();
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    rig.host.renderBlocks (blocks);
    rig.host.sendAndRoute (juce::MidiMessage::noteOff (1, note));
    rig.host.renderBlocks (4);
    std::map<std::int64_t, std::set<int>> chords;
    for (const auto& e : noteEvents (rig.host.host.takeEvents()))
        if (e.kind == HostEvent::Kind::noteOn)
            chords[e.sample].insert (e.data1);
    return chords;
}

// The window with a StepFX view open that shows the sequence panel beside the steps: the Steps view shows its
// Direction and Clock columns, the Stacks view its Stack column.
SequenceControls& openView (EditorRig& rig, StepEffects::View view)
{
    auto& editor = rig.open();
    editor.stepEffects.switchView (view);
    pumpMessages (20);
    EXPECT_TRUE (editor.sequenceControls.isVisible());
    return editor.sequenceControls;
}

// Returns a copy, because the second processor is destroyed on leaving. Reading from a fresh
// processor proves that the value was in the stored bytes and not merely in the live state.
SequenceSettings restoredSettings (VelmoAudioProcessor& processor)
{
    juce::MemoryBlock stored;
    processor.getStateInformation (stored);
    ProcessorHost other;
    other.processor->setStateInformation (stored.getData(), (int) stored.getSize());
    return other.processor->blocks.at (0)->state.sequenceSettings;
}
} // namespace

TEST (SequenceColumnsWiring, AStackChordFromThePanelSoundsOnEveryStepAndIsSaved)
{
    EditorRig rig;
    auto& panel = openView (rig, StepEffects::stacksView);
    ASSERT_TRUE (panel.addStackNoteButton.isVisible());

    const auto before = playedChords (rig, 60, 60);
    ASSERT_GE (before.size(), 2u);
    for (const auto& [sample, notes] : before)
        EXPECT_EQ (notes.size(), 1u) << "no chord yet at " << sample;

    click (panel.addStackNoteButton);
    click (panel.addStackNoteButton);
    for (const auto& [i, offset] : {std::pair (0, 4), {1, 7}})
    {
        inAMessage ([&] { panel.stackNoteKnobs[i]->slider.setValue (offset, juce::sendNotificationSync); });
        click (*panel.stackNoteKnobs[i]); // counted in semitones
    }

    const auto after = playedChords (rig, 60, 60);
    ASSERT_GE (after.size(), 2u);

    for (const auto& [sample, notes] : after)
    {
        ASSERT_EQ (notes.size(), 3u) << "a three-note chord at " << sample;
        // Both offsets are positive, so the lowest note is the root. It is read from each chord
        // because the pattern may move it from step to step: a root of 60 must give 60, 64 and 67.
        const int root = *notes.begin();
        EXPECT_EQ (notes, (std::set<int>{root, root + 4, root + 7})) << sample;
    }

    const auto saved = restoredSettings (rig.processor());
    ASSERT_EQ (saved.stackBanks[0].entries.size(), 2u);
    EXPECT_EQ (saved.stackBanks[0].entries[0], (StackEntry{4, true}));
    EXPECT_EQ (saved.stackBanks[0].entries[1], (StackEntry{7, true}));
}

TEST (SequenceColumnsWiring, AFasterResolutionAndClockReadsChangeTheTimingAndAreSaved)
{
    EditorRig rig;
    auto& panel = openView (rig, StepEffects::stepsView);
    ASSERT_TRUE (panel.addClockReadButton.isVisible());

    const auto quarter = playedChords (rig, 60, 200);
    ASSERT_GE (quarter.size(), 3u);
    // Needs at least two chords, which the size checks before each call ensure. A quarter at 120
    // BPM lasts 0.5 s, or 22050 samples at 44100 Hz; an eighth is half that, 11025.
    const auto gap = [] (const std::map<std::int64_t, std::set<int>>& chords)
    { return std::next (chords.begin())->first - chords.begin()->first; };
    EXPECT_EQ (gap (quarter), 22050) << "a quarter note at 120 BPM";

    inAMessage ([&] { panel.resolutionKnob.slider.setValue (7, juce::sendNotificationSync); }); // an eighth note
    const auto eighth = playedChords (rig, 60, 200);
    ASSERT_GE (eighth.size(), 3u);
    EXPECT_EQ (gap (eighth), 11025);

    for (int i = 0; i < 3; ++i)
        click (panel.addClockReadButton);
    inAMessage ([&] { panel.directionBankButtons[2].onDoubleClick(); });

    const auto saved = restoredSettings (rig.processor());
    EXPECT_EQ (saved.clockBanks[0].clockReadValue, 4);
    EXPECT_EQ (saved.clockBanks[0].clockResolutionValue, 4);
    EXPECT_EQ (saved.globalDirBankIdx, 2);
    EXPECT_EQ (saved.selectedDirBank, 2);
}
