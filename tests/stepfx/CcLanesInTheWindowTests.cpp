#include "editor/FileActionsRig.h"
#include "persistence/PresetSerializer.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Controller lanes in the real window over the real processor: a lane value drawn on the page is what the host
// receives at that step, on the sample of the step's note; a "Matrix" lane sends nothing; the saved preset holds
// the lanes.

namespace
{
// One held key for two beats of the Init pattern (a step per quarter note); the events the host received meanwhile.
HostEvents playTwoBeats (ProcessorHost& host)
{
    const auto before = host.events().size();
    host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    host.renderUntil (host.host.getSamplePosition() + 2 * 22050 - 1000);
    host.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    host.renderUntil (host.host.getSamplePosition() + 22050);
    host.runAsyncWork();
    return HostEvents (host.events().begin() + (std::ptrdiff_t) before, host.events().end());
}

HostEvents ofKind (const HostEvents& events, HostEvent::Kind kind)
{
    return eventsOfKind (events, {kind});
}
} // namespace

TEST (CcLanesInTheWindow, ALaneDrawnOnThePageIsSentAtItsStepAndSavedWithTheBank)
{
    FileActionsRig files;
    auto& host = files.rig.host;
    auto& page = files.editor().stepEffects;
    page.switchView (StepEffects::midiView);
    pumpMessages (20);
    ASSERT_GE (page.getRowCount(), 2);

    page.getAddCcLaneButton().triggerClick();
    pumpMessages (20);
    auto& header = page.getCcLaneHeaderKnob (0);
    ASSERT_TRUE (header.isVisible());
    EXPECT_EQ (header.valueLabel ((int) header.slider.getValue()), "CC7");
    auto& knob = page.getKnob (stepfx::laneColumn (0), 0);
    ASSERT_TRUE (knob.isVisible());
    inAMessage ([&] { knob.slider.setValue (90, juce::sendNotificationSync); });
    pumpMessages (40);

    const auto played = playTwoBeats (host);
    const auto notes = ofKind (played, HostEvent::Kind::noteOn);
    const auto controllers = ofKind (played, HostEvent::Kind::controller);
    ASSERT_GE (notes.size(), 2u);
    ASSERT_GE (controllers.size(), 2u);
    EXPECT_EQ (controllers[0], HostEvent::controller (notes[0].sample, 7, 90)) << "step 1, on its note's sample";
    EXPECT_EQ (controllers[1], HostEvent::controller (notes[1].sample, 7, 0)) << "step 2 keeps its new lane's 0";

    // The header turned to "Matrix": the lane feeds only the modulation matrix.
    inAMessage ([&] { header.slider.setValue (0, juce::sendNotificationSync); });
    pumpMessages (40);
    EXPECT_EQ (header.valueLabel (0), "Matrix");
    const auto matrixPlayed = playTwoBeats (host);
    EXPECT_GE (ofKind (matrixPlayed, HostEvent::Kind::noteOn).size(), 2u);
    EXPECT_TRUE (ofKind (matrixPlayed, HostEvent::Kind::controller).empty());

    // Back on CC7, a second lane on CC1, saved through the window's own Save Preset.
    inAMessage ([&] { header.slider.setValue (8, juce::sendNotificationSync); });
    page.getAddCcLaneButton().triggerClick();
    pumpMessages (40);
    EXPECT_EQ (page.getCcLaneHeaderKnob (1).valueLabel ((int) page.getCcLaneHeaderKnob (1).slider.getValue()), "CC1");
    files.processor().presetName = "Lanes";
    files.answer = files.presets.getChildFile ("Lanes.vlmp");
    inAMessage ([&] { files.editor().savePresetToFile(); });
    EXPECT_TRUE (files.answer.loadFileAsString().contains ("midiCcLaneCount=\"2\""));
    DeviceState saved;
    ASSERT_TRUE (PresetSerializer::loadPresetFromFile (files.answer, saved));
    ASSERT_FALSE (saved.blocks.empty());
    const auto& stepFx = saved.blocks[0].stepFx;
    const auto& bank = stepFx.banks[(size_t) stepFx.cueBank];
    EXPECT_EQ (bank.midiCcLaneCount, 2);
    EXPECT_EQ (bank.midiCcLanes[0].ccNumber, 7);
    EXPECT_EQ (bank.midiCcLanes[1].ccNumber, 1);
    EXPECT_EQ (bank.patternEntries[0].ccLanes[0].ccValue, 90);
    EXPECT_EQ (bank.patternEntries[0].ccLanes[1].ccNumber, 1);
}
