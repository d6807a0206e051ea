#include "support/FakePlayHead.h"
#include "support/PlayingAudioThread.h"
#include "support/StressLength.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

// The window edited by hand while a host plays on its own audio thread: the pages write the focused block in place
// and push, the focus moves, the window's tick polls. Built for the ThreadSanitizer run (VELMO_STRESS_SECONDS sets
// its length); the ordinary suite runs it briefly, where it still catches deadlocks and crashes.
namespace
{
using namespace velmo::test;

TEST (EditorEditWhilePlaying, PageEditsFocusChangesAndTicksRunWhileTheAudioThreadPlays)
{
    constexpr int kBlockSize = 128;
    EditorRig rig;
    rig.host.appendBlock (60, 72);
    const int voidIndex = rig.host.appendBlock (36, 48);
    rig.host.block (voidIndex).state.patternType = 1;
    auto& processor = rig.processor();
    auto& editor = rig.open();

    FakePlayHead playHead;
    processor.setPlayHead (&playHead);
    PlayingAudioThread audio (processor, playHead, kBlockSize, 44100.0, std::chrono::microseconds (300), 3,
                              [] (juce::MidiBuffer& midi, juce::Random& random)
                              {
                                  midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, random.nextInt (128)), 0);
                                  if (random.nextInt (8) == 0)
                                      midi.addEvent (
                                          juce::MidiMessage::noteOn (1, 40 + random.nextInt (40), (juce::uint8) 90), 1);
                                  if (random.nextInt (8) == 0)
                                      midi.addEvent (juce::MidiMessage::allNotesOff (1), 2);
                              });

    juce::Random random (17);
    int edits = 0;
    // The edits go on for the stress's length and, on a machine too busy to have run the audio thread yet, until it
    // has played a block (a minute at most).
    const auto end = std::chrono::steady_clock::now() + stressLength (0.5);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while ((std::chrono::steady_clock::now() < end || audio.blocksPlayed() == 0) &&
           std::chrono::steady_clock::now() < giveUp)
    {
        if (processor.isAsyncWorkPending())
            inAMessage ([&] { processor.handleAsyncUpdate(); });

        inAMessage (
            [&]
            {
                // As the pages do: the bound model written in place, then the page's callback.
                auto& focused = processor.blocks[(size_t) processor.focusedBlockIndex]->state;
                switch (random.nextInt (4))
                {
                case 0:
                    focused.sequenceSettings.clockSyncMode = random.nextInt (3);
                    editor.sequenceControls.onClockChanged();
                    break;
                case 1:
                    focused.stepFx.midiOutChannel = 1 + random.nextInt (16);
                    focused.stepFx.midiInChannel = random.nextInt (3);
                    editor.stepEffects.onChange();
                    break;
                case 2:
                    focused.sequenceSettings.rangeOctaves = 1 + random.nextInt (4);
                    editor.sequenceControls.onSettingsChanged();
                    break;
                default:
                    editor.focusBlock (random.nextInt ((int) processor.blocks.size()), false);
                    break;
                }
            });
        // The window's tick.
        inAMessage (
            [&]
            {
                editor.runRecordedProcessorReports();
                editor.pollPlaybackStepForUi();
            });
        ++edits;
    }

    audio.stop();
    processor.setPlayHead (&rig.host.host.playHead);

    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_GT (edits, 0);
}
} // namespace
