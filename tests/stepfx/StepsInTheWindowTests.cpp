#include "editor/FileActionsRig.h"
#include "persistence/PresetSerializer.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Steps view in the real window over the real processor: a velocity the musician turns is what the host hears
// at the next step, and what the saved preset holds.

namespace
{
std::vector<int> playedVelocities (const HostEvents& events)
{
    std::vector<int> velocities;
    for (const auto& event : events)
        if (event.kind == HostEvent::Kind::noteOn)
            velocities.push_back (event.data2);
    return velocities;
}

// One held key for two beats of the Init pattern (a step per quarter note), then released. The key reaches the
// pattern through the message thread's routing, as in a host.
std::vector<int> playTwoBeats (ProcessorHost& host)
{
    const auto before = host.events().size();
    host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    host.renderUntil (host.host.getSamplePosition() + 2 * 22050 - 1000);
    host.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    host.renderUntil (host.host.getSamplePosition() + 22050);
    host.runAsyncWork();
    const HostEvents after (host.events().begin() + (std::ptrdiff_t) before, host.events().end());
    return playedVelocities (after);
}
} // namespace

TEST (StepsInTheWindow, ATurnedVelocityKnobIsPlayedAtTheNextStepAndSavedInThePreset)
{
    FileActionsRig files;
    auto& host = files.rig.host;
    auto& page = files.editor().stepEffects;
    page.switchView (StepEffects::stepsView);
    pumpMessages (20);

    // The Init pattern's rows are there, one per note of the pattern.
    ASSERT_GE (page.getRowCount(), 2);
    EXPECT_TRUE (page.getKnob (stepfx::velocityColumn, 0).isVisible());
    EXPECT_TRUE (page.getPatternFollowLabelForVisibleRow (0).isNotEmpty());

    const auto before = playTwoBeats (host);
    ASSERT_GE (before.size(), 2u);
    const int initVelocity = before[0];

    // A drag upwards on the first row's velocity knob, as the musician turns it.
    auto& knob = page.getKnob (stepfx::velocityColumn, 0);
    SyntheticMouse mouse (knob);
    const juce::Point<float> centre (13.0f, 13.0f);
    mouse.press (centre);
    mouse.drag (centre.translated (0.0f, -60.0f));
    mouse.releaseHere();
    pumpMessages (40);
    const int turned = (int) knob.slider.getValue();
    ASSERT_NE (turned, initVelocity) << "the drag turned the knob";

    const auto after = playTwoBeats (host);
    ASSERT_GE (after.size(), 2u);
    EXPECT_EQ (after[0], turned) << "the first step plays the turned velocity";
    EXPECT_EQ (after[1], before[1]) << "the other steps keep theirs";

    // Saved through the window's own Save Preset, into the Presets folder.
    files.processor().presetName = "Turned";
    files.answer = files.presets.getChildFile ("Turned.vlmp");
    inAMessage ([&] { files.editor().savePresetToFile(); });
    DeviceState saved;
    ASSERT_TRUE (PresetSerializer::loadPresetFromFile (files.answer, saved));
    ASSERT_FALSE (saved.blocks.empty());
    const auto& stepFx = saved.blocks[0].stepFx;
    EXPECT_EQ (stepFx.banks[(size_t) stepFx.cueBank].patternEntries[0].velocity, turned);
}
