#include "persistence/PresetSerializer.h"
#include "processor/PluginProcessor.h"
#include "support/ArrangedPreset.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/XYLoaderGestures.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Zones in the real window over the real processor: a behaviour chosen on a tab is what the playback side plays and
// what the saved state keeps.
namespace
{
// Answers the next menu the loader shows with a fixed choice.
void answerMenusWith (XYLoader& xy, int choice)
{
    xy.menuPresenter = [choice] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> answer)
    { answer (choice); };
}

juce::String savedZoneMap (VelmoAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto tree = PresetSerializer::presetFromMemoryBlock (state.getData(), (int) state.getSize());
    return tree.getChildWithName (PresetSerializer::ID::MultiPatternMap).toXmlString();
}

int noteOnsOnChannel (const HostEvents& events, int channel)
{
    int count = 0;
    for (const auto& event : notesOnChannel (events, channel))
        count += event.kind == HostEvent::Kind::noteOn ? 1 : 0;
    return count;
}
} // namespace

TEST (XYLoaderZonesInWindow, RoundRobinChosenOnATabAlternatesTheHostsNotesAndIsSaved)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& processor = rig.processor();
    auto& xy = editor.xyLoader;

    drawBlockByHand (xy, 72, 84);
    ASSERT_EQ (processor.blocks.size(), 2u);
    ASSERT_EQ (xy.multiPatternRegions.size(), 1u);
    const auto key = xy.multiPatternRegions[0].combinationKey;
    EXPECT_EQ (key, juce::String (xy.blocks[0].id) + "," + juce::String (xy.blocks[1].id));

    answerMenusWith (xy, 3);
    inAMessage ([&] { xy.multiPatternTabs[0]->onClick(); });
    EXPECT_EQ (processor.multiPatternBehaviours.at (key.toStdString()), 3);
    for (int note = 72; note <= 84; ++note)
    {
        EXPECT_EQ (processor.coordinator->combinationKeyForNote (note), key.toStdString()) << note;
        EXPECT_EQ (processor.coordinator->behaviourForNote (note), 3) << note;
    }
    EXPECT_EQ (processor.coordinator->behaviourForNote (71), 1);

    // The drawn block sends on channel 2, so the two blocks' notes tell apart at the host.
    inAMessage ([&] { xy.onSetPatternMidiOut (1, 2); });
    auto& host = rig.host;
    const auto playAndRelease = [&host] (int note)
    {
        const auto from = host.host.getSamplePosition();
        host.sendAndRoute (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
        host.renderBlocks (40);
        const auto played = eventsBetween (host.events(), from, host.host.getSamplePosition());
        host.sendAndRoute (juce::MidiMessage::noteOff (1, note));
        host.renderBlocks (8);
        return played;
    };
    const auto first = playAndRelease (74);
    EXPECT_GT (noteOnsOnChannel (first, 1), 0) << "the first note starts the lane-0 block";
    EXPECT_EQ (noteOnsOnChannel (first, 2), 0);
    const auto second = playAndRelease (76);
    EXPECT_EQ (noteOnsOnChannel (second, 1), 0);
    EXPECT_GT (noteOnsOnChannel (second, 2), 0) << "the second starts the other";

    EXPECT_TRUE (savedZoneMap (processor).contains ("<Region regionKey=\"" + key + "\" behaviourId=\"3\"/>"))
        << savedZoneMap (processor);
}

TEST (XYLoaderZonesInWindow, APresetOpensWithItsBehavioursAndKeepsEntriesWhoseBlocksAreGone)
{
    auto preset = makeArrangedPreset();
    preset->multiPatternBehaviours["5,6"] = 2; // blocks no longer in the preset
    EditorRig rig;
    rig.processor().applyPresetData (*preset);
    auto& editor = rig.open();
    auto& xy = editor.xyLoader;

    ASSERT_EQ (xy.multiPatternRegions.size(), 1u);
    EXPECT_EQ (xy.multiPatternRegions[0].behaviourId, 3);
    EXPECT_TRUE (xy.multiPatternTabs[0]->getTooltip().contains ("Round Robin"));

    // Lead goes, with it the zone; Random chosen elsewhere later publishes the whole map again.
    inAMessage ([&] { xy.deleteBlock (1, true); });
    EXPECT_TRUE (xy.multiPatternRegions.empty());
    drawBlockByHand (xy, 30, 40);
    ASSERT_EQ (xy.multiPatternRegions.size(), 1u);
    answerMenusWith (xy, 6);
    inAMessage ([&] { xy.multiPatternTabs[0]->onClick(); });

    const auto saved = savedZoneMap (rig.processor());
    EXPECT_TRUE (saved.contains ("<Region regionKey=\"5,6\" behaviourId=\"2\"/>")) << saved;
    EXPECT_TRUE (saved.contains ("<Region regionKey=\"9101,9201\" behaviourId=\"3\"/>")) << saved;
    EXPECT_TRUE (saved.contains ("behaviourId=\"6\"")) << saved;
}

// The musician's check in the standalone application: a block over C5..C6 beside Init shows a tab; in Round Robin,
// z one octave up flashes Init and then the new block.
TEST (XYLoaderZonesInWindow, InTheStandaloneTwoPressesOfAKeyFlashOneBlockThenTheOther)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& xy = editor.xyLoader;
    auto now = juce::Time::getCurrentTime();
    xy.clock = [&now] { return now; }; // a flash stays until the test moves the clock on

    drawBlockByHand (xy, 72, 84);
    ASSERT_EQ (xy.multiPatternTabs.size(), 1u);
    auto& tab = *xy.multiPatternTabs[0];
    EXPECT_TRUE (tab.isShowing());
    EXPECT_EQ (tab.getTooltip(), "Zone 1 - C5 to C6 - Combine (click to change handling)");
    answerMenusWith (xy, 3);
    inAMessage ([&] { tab.onClick(); });
    pumpMessages (20);
    saveScreenshot (renderComponent (editor), "xyloader-zones/standalone-round-robin.png");

    editor.setStandaloneKeyboardEnabled (true);
    ASSERT_TRUE (giveKeyboardFocus (xy));
    sendKeyThroughPeer (editor, characterKey ('X', juce::ModifierKeys (juce::ModifierKeys::shiftModifier)));
    ASSERT_EQ (editor.standaloneKeyboard.getNoteForChar (L'z'), 72);

    std::vector<int> flashed;
    for (int press = 0; press < 2; ++press)
    {
        sendKeyThroughPeer (editor, characterKey ('z'));
        pumpMessagesUntil ([&] { return xy.getFlashBlockIndex() >= 0; });
        flashed.push_back (xy.getFlashBlockIndex());
        editor.getPeer()->handleKeyUpOrDown (false); // z goes up
        now += juce::RelativeTime::seconds (1.0);
        xy.advanceFlash(); // the flash is over
        // The key-up is acted on once the auto-repeat grace has run out; the next press must be a new one.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.standaloneKeyboard.getHeldKeys().empty(); }));
    }
    EXPECT_EQ (flashed, (std::vector<int>{0, 1}));
}
