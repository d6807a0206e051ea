/*
 * Moves the mouse over the sequence panel's keyboard in a real window and checks the result by ear
 * and by file: the notes the host receives, and the settings a second processor restores from the
 * saved state. The helpers open the steps view, find a key's position, drag it, and record a
 * played note relative to its key press, so runs before and after a gesture can be compared.
 */
#include "pages/OffsetKeyboardGeometry.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace velmo::test;

// The Offset Keyboard and Oct Shift of the sequence panel in the real window reach what the processor plays and what
// it saves.

namespace
{
using Notes = std::vector<std::pair<std::int64_t, int>>; // sample after the key went down, note

// Old events are dropped first, and times count from the key press, so two runs at different host
// positions compare sample for sample. Note-offs are left out.
Notes playedNotes (EditorRig& rig, int note, int blocks)
{
    rig.host.host.takeEvents();
    const auto pressed = rig.host.host.getSamplePosition();
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    rig.host.renderBlocks (blocks);
    rig.host.sendAndRoute (juce::MidiMessage::noteOff (1, note));
    rig.host.renderBlocks (4);
    Notes notes;
    for (const auto& e : noteEvents (rig.host.host.takeEvents()))
        if (e.kind == HostEvent::Kind::noteOn)
            notes.emplace_back (e.sample - pressed, e.data1);
    return notes;
}

// A white key is aimed at 3 pixels above its lower edge, below the black keys that overlap its
// upper part. An unknown pitch class gives the origin.
juce::Point<float> keyPoint (const SequenceControls& p, int pc)
{
    for (const auto& key : offset_keyboard::layOutKeys (p.getKeyboardArea()))
        if (key.pitchClass == pc)
            return key.black ? key.bounds.getCentre()
                             : juce::Point (key.bounds.getCentreX(), key.bounds.getBottom() - 3);
    return {};
}

// Upward movement is a negative dy: -16 sends sixteen drag events.
void dragKey (SequenceControls& p, int pc, int dy)
{
    SyntheticMouse mouse (p);
    const auto at = keyPoint (p, pc);
    mouse.press (at);
    for (int y = -1; y >= dy; --y) // one event per pixel, as a pointer moves
        mouse.drag (at.translated (0, (float) y));
    mouse.release (at.translated (0, (float) dy));
}

SequenceControls& openSteps (EditorRig& rig)
{
    auto& editor = rig.open();
    editor.stepEffects.switchView (StepEffects::stepsView);
    pumpMessages (20);
    EXPECT_TRUE (editor.sequenceControls.isVisible());
    EXPECT_FALSE (editor.sequenceControls.getKeyboardArea().isEmpty());
    return editor.sequenceControls;
}

// Returned by value, since the second processor ends with this function.
SequenceSettings restoredSettings (VelmoAudioProcessor& processor)
{
    juce::MemoryBlock stored;
    processor.getStateInformation (stored);
    ProcessorHost other;
    other.processor->setStateInformation (stored.getData(), (int) stored.getSize());
    return other.processor->blocks.at (0)->state.sequenceSettings;
}
} // namespace

TEST (OffsetKeyboardWiring, AKeysStartStepAndOctShiftChangeWhatPlaysOnTheSameSamples)
{
    EditorRig rig;
    auto& panel = openSteps (rig);
    auto& pattern = rig.processor().blocks.at (0)->state.intervalPattern;
    ASSERT_GE (pattern.rows.size(), 1u);

    const auto before = playedNotes (rig, 64, 240);
    ASSERT_GE (before.size(), 4u);
    ASSERT_NE (before[2].second, before[0].second) << "the steps differ, so a start step shows";

    // Eight pixels move one step, so 16 lead from step 1 to step 3. Note 64 belongs to this key,
    // as 64 modulo 12 is 4.
    dragKey (panel, 4, -16); // E starts on step 3
    EXPECT_EQ (rig.processor().blocks.at (0)->state.sequenceSettings.midiTransposeStartOffsets[4], 3);
    const auto started = playedNotes (rig, 64, 240);
    ASSERT_GE (started.size(), 2u);
    EXPECT_EQ (started[0].first, before[0].first) << "the first note lands where it did";
    EXPECT_EQ (started[0].second, before[2].second) << "but it is the third step's";
    const auto other = playedNotes (rig, 62, 240);
    ASSERT_FALSE (other.empty());
    // D lies two semitones below E, so an unmoved start gives a first note exactly 2 lower than
    // E's original one.
    EXPECT_EQ (other[0].second, before[0].second - 2) << "D still starts on step 1";

    inAMessage ([&] { panel.octaveShiftKnob.slider.setValue (1, juce::sendNotificationSync); });
    const auto shifted = playedNotes (rig, 62, 240);
    ASSERT_EQ (shifted.size(), other.size());
    for (size_t i = 0; i < shifted.size(); ++i)
    {
        EXPECT_EQ (shifted[i].first, other[i].first) << i;
        EXPECT_EQ (shifted[i].second, other[i].second + 12) << i;
    }

    // The click comes first: after it the same drag changes the key's bank, no longer its start
    // step.
    SyntheticMouse (panel).click (keyPoint (panel, 7)); // G routes to a bank...
    dragKey (panel, 7, -8);                             // ...one past the global one
    const auto saved = restoredSettings (rig.processor());
    EXPECT_EQ (saved.midiTransposeStartOffsets[4], 3);
    EXPECT_EQ (saved.midiXposeDirBanks[7], 1);
    EXPECT_EQ (saved.midiOctaveShift, 1);
}
