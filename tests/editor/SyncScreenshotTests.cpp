#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
juce::Image shoot (VelmoAudioProcessorEditor& editor, const juce::String& name)
{
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);
    auto image = renderComponent (editor);
    saveScreenshot (image, "sync/" + name);
    return image;
}

int brightTextIn (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixelsMatching (image.getClippedImage (area),
                                [] (juce::Colour c) { return c.getBrightness() > 0.8f && c.getSaturation() < 0.2f; });
}
} // namespace

// The standalone application with two blocks while z is held: its own timer steps the focused block, the window's
// tick follows it.
TEST (SyncScreenshots, StandalonePlaying)
{
    EditorRig rig (EditorRig::standalone());
    rig.host.appendBlock (72, 84);
    auto& editor = rig.open();
    editor.setStandaloneKeyboardEnabled (true);
    editor.standaloneKeyboard.setKeyDownQuery ([] (int key) { return key == 'z'; });
    ASSERT_TRUE (inAMessage ([&] { return editor.keyPressed (characterKey ('z'), &editor); }));
    pumpMessages (300);
    // A busy machine may take longer to the first frame after the first step.
    pumpMessagesUntil (
        [&editor]
        { return editor.kbDisplayPiano.getPlayingNote() >= 0 && editor.stepEffects.getActivePlaybackStep() >= 0; });

    EXPECT_GE (editor.kbDisplayPiano.getPlayingNote(), 0) << "the piano follows the playing step";
    EXPECT_GE (editor.stepEffects.getActivePlaybackStep(), 0);
    const auto image = shoot (editor, "standalone-playing.png");
    EXPECT_GT (brightTextIn (image, editor.kbDisplayPiano.getBounds().removeFromTop (20)), 30);
    EXPECT_GT (countDistinctColours (image.getClippedImage (editor.stepEffects.getBounds()), 200), 20);
    inAMessage ([&] { editor.releaseAllStandaloneKeyboardNotes(); });
}

// A held note over two other blocks: the piano lists what each overlay shows.
TEST (SyncScreenshots, PianoOverlays)
{
    EditorRig rig;
    rig.host.appendBlock (60, 72);
    rig.host.appendBlock (62, 70);
    auto& editor = rig.open();
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    rig.host.renderBlocks (20);
    editor.runRecordedProcessorReports();
    editor.pollPlaybackStepForUi();

    ASSERT_EQ (editor.kbDisplayPiano.getOtherPatternOverlays().size(), 2u);
    const auto image = shoot (editor, "piano-overlays.png");
    EXPECT_GT (brightTextIn (image, editor.kbDisplayPiano.getBounds().removeFromTop (20)), 30);
}
