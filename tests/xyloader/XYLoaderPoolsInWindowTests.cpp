/*
 * Drives the Pools view inside an open editor window and checks what comes out at the far end: the
 * processor's own pools, the MIDI it sends and the pixels drawn. PoolsWindow opens the editor,
 * takes over the pop-up menu and clicks into the view; a test then answers menus or sets a card's
 * boxes, and enginePool or noteOnsAfterPlaying reads what arrived. Where a test uses a preset, it
 * is applied before the window opens. Box and knob edits run through inAMessage, and direct reads
 * of the processor's pools and blocks hold processorLock. A menu result is 100 plus a pattern's
 * index, 1000 plus a channel, or 0 for a dismissed menu.
 */
#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Pools view in the real window over the real processor: a card's edits become the engine's pool and its sound,
// a source that would feed a pool its own output snaps back, and the pools travel with the preset. Screenshots go
// to screenshots/xyloader-pools/.
namespace
{
// Opens the Pools view as a click on its toolbar button does, and answers sources menus instead of showing them.
struct PoolsWindow
{
    explicit PoolsWindow (EditorRig& rig) : editor (rig.open()), screen (editor, editor.getWidth(), editor.getHeight())
    {
        // The lambda captures this, so the struct must stay at one address while the view can open
        // menus. Keeping the callback lets a test answer later, with no menu on screen.
        xy.menuPresenter = [this] (const juce::PopupMenu& menu, juce::Rectangle<int>, std::function<void (int)> cb)
        {
            lastMenu = menu;
            answer = std::move (cb);
        };
        SyntheticMouse (xy).click (xy.getMidiPoolButtonBounds().getCentre().toFloat());
    }

    void chooseSource (int pool, int result)
    {
        // Dropping the old callback first makes a button that opens nothing fail the check below
        // instead of answering the previous menu. triggerClick posts its click as a message, so
        // messages have to be pumped before a new callback can arrive.
        answer = nullptr;
        xy.poolLanes[(size_t) pool].sourcesButton->triggerClick();
        pumpMessages (5);
        ASSERT_TRUE (answer != nullptr);
        inAMessage ([&] { answer (result); });
    }

    bool ticked (int id) const
    {
        // Searches the menu opened last, so a test must open one again after the change it wants
        // to see. An id missing from the menu gives false, just like an unticked one.
        for (juce::PopupMenu::MenuItemIterator it (lastMenu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isTicked;
        return false;
    }

    juce::String title (int pool) { return xy.poolLanes[(size_t) pool].sourcesButton->getButtonText(); }

    juce::Image render()
    {
        pumpMessages (20);
        return renderComponent (xy);
    }

    // Members are initialised in declaration order, and both screen and xy are built from editor,
    // so it has to come first.
    VelmoAudioProcessorEditor& editor;
    OnScreen screen;
    XYLoader& xy = editor.xyLoader;
    juce::PopupMenu lastMenu;
    std::function<void (int)> answer;
};

MidiPoolState enginePool (VelmoAudioProcessor& processor, int pool)
{
    // The return value is copied while the lock is still held, so a caller can compare it at
    // leisure without racing the audio side.
    const ProcessorLock::ScopedLockType lock (processor.processorLock);
    return processor.midiPools[(size_t) pool];
}

bool anyAlertOpen()
{
    // Looks in two places: an alert window on the desktop, and any modal component, which would
    // catch a prompt of another type.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
            return true;
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

// Plays a note on an external channel as the host's MIDI would reach the routing, then returns the note-ons the
// next audio block sends on a channel.
std::vector<int> noteOnsAfterPlaying (EditorRig& rig, int note, int channel, int outChannel)
{
    {
        // The lock lives in its own scope so that it is released before renderBlock runs.
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        rig.processor().handleExternalNoteOn (note, 100, channel);
    }
    // Remembering the event count here limits the search to what the next block sends, leaving out
    // events from earlier calls.
    const auto before = rig.host.events().size();
    rig.host.renderBlock();
    std::vector<int> notes;
    const auto& events = rig.host.events();
    for (auto i = before; i < events.size(); ++i)
        if (events[i].kind == HostEvent::Kind::noteOn && events[i].channel == outChannel)
            notes.push_back (events[i].data1);
    {
        // Releases the note and renders once more, so that it is not still held when a test plays
        // the same note again.
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        rig.processor().handleExternalNoteOff (note, channel);
    }
    rig.host.renderBlock();
    return notes;
}
} // namespace

TEST (XYLoaderPoolsInWindow, ACardsSourcesAndOutputBecomeTheEnginesPoolAndItsSound)
{
    EditorRig rig;
    rig.processor().applyPresetData (*makeArrangedPreset());
    PoolsWindow window (rig);
    auto& card = window.xy.poolLanes[0];
    inAMessage ([&] { card.midiOutBox->setSelectedId (7, juce::sendNotificationSync); });
    EXPECT_EQ (enginePool (rig.processor(), 0).midiOutChannel, 7);
    EXPECT_TRUE (noteOnsAfterPlaying (rig, 40, 2, 7).empty()) << "channel 2 is not a source yet";

    window.chooseSource (0, 101);  // Lead
    window.chooseSource (0, 1002); // channel 2
    // The number in brackets counts patterns and channels together: Lead and channel 2 make 2.
    EXPECT_EQ (window.title (0), "Pool 1  [2]");
    const auto pool = enginePool (rig.processor(), 0);
    EXPECT_EQ (pool, window.xy.midiPoolStatesCache[0]);
    EXPECT_EQ (pool.patternSourceBlockIds, std::vector<std::uint64_t>{9101});
    // Bit n stands for channel n + 1, so channel 2 sets bit 1, which is 0b10.
    EXPECT_EQ (pool.sourceExternalChannelMask, 0b10);

    EXPECT_EQ (noteOnsAfterPlaying (rig, 40, 2, 7), std::vector<int>{40}) << "the pool passes channel 2 on 7";
}

TEST (XYLoaderPoolsInWindow, APatternListeningToThePoolCannotBecomeItsSource)
{
    EditorRig rig;
    rig.processor().applyPresetData (*makeArrangedPreset());
    PoolsWindow window (rig);
    auto& xy = window.xy;

    // Lead takes pool 1 as its MIDI In, in the MIDI I/O view.
    inAMessage ([&] { xy.toggleIoView(); });
    for (auto& row : xy.ioRows)
        if (row.blockIndex == 1)
            inAMessage ([&] { row.midiInBox->setSelectedId (2000, juce::sendNotificationSync); });
    {
        // Checks the set-up on its own: box id 2000 must have reached Lead's state as 1100, since
        // without that there is no loop for the view to refuse.
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        ASSERT_EQ (rig.processor().blocks[1]->state.stepFx.midiInChannel, 1100);
    }
    xy.toggleMidiPoolView();

    window.chooseSource (0, 101); // Lead into pool 1: its own output would come back to it
    pumpMessages (20);
    EXPECT_EQ (window.title (0), "Pool 1  [0]");
    EXPECT_TRUE (enginePool (rig.processor(), 0).patternSourceBlockIds.empty());
    // Opens the menu again and dismisses it, to capture the ticks as they stand after the refusal.
    window.chooseSource (0, 0);
    EXPECT_FALSE (window.ticked (101));
    EXPECT_FALSE (anyAlertOpen());

    // High may still feed it.
    window.chooseSource (0, 102);
    EXPECT_EQ (window.title (0), "Pool 1  [1]");
}

TEST (XYLoaderPoolsInWindow, ThePoolsGoIntoASavedPresetAndComeBack)
{
    // Only this text outlives the block below, so the second rig can get the edits from nowhere
    // else.
    juce::String text;
    {
        EditorRig rig;
        rig.processor().applyPresetData (*makeArrangedPreset());
        PoolsWindow window (rig);
        auto& card = window.xy.poolLanes[5];
        // The three sources come before the knob because they set its range: with fewer, the
        // slider could not hold the value 3.
        window.chooseSource (5, 100);
        window.chooseSource (5, 1012);
        window.chooseSource (5, 1016);
        inAMessage ([&] { card.inputRuleBox->setSelectedId (4, juce::sendNotificationSync); });
        inAMessage ([&] { card.toggleKnob->slider.setValue (3, juce::sendNotificationSync); });
        inAMessage ([&] { card.evaluationBox->setSelectedId (2, juce::sendNotificationSync); });
        inAMessage ([&] { card.outputBehaviourBox->setSelectedId (4, juce::sendNotificationSync); });
        inAMessage ([&] { card.midiOutBox->setSelectedId (9, juce::sendNotificationSync); });

        DeviceState state;
        rig.processor().captureDeviceState (state);
        text = PresetSerializer::presetToXml (PresetSerializer::savePreset (state));
    }

    DeviceState loaded;
    ASSERT_TRUE (PresetSerializer::loadPreset (PresetSerializer::presetFromXml (text), loaded));
    EditorRig rig;
    rig.processor().applyPresetData (loaded);
    PoolsWindow window (rig);
    auto& card = window.xy.poolLanes[5];
    EXPECT_EQ (window.title (5), "Pool 6  [3]");
    EXPECT_EQ (card.inputRuleBox->getText(), "Toggle");
    EXPECT_TRUE (card.toggleKnob->isVisible());
    EXPECT_EQ (card.toggleKnob->slider.getValue(), 3.0);
    EXPECT_EQ (card.evaluationBox->getText(), "Event");
    EXPECT_EQ (card.outputBehaviourBox->getText(), "Random");
    EXPECT_EQ (card.midiOutBox->getText(), "9");
    // Pools 2 and 4 were not edited, so they show that the arranged preset's own pools survive the
    // round trip too.
    EXPECT_EQ (window.title (1), "Pool 2  [2]");
    EXPECT_EQ (window.title (3), "Pool 4  [2]");
    const auto pool = enginePool (rig.processor(), 5);
    EXPECT_EQ (pool.patternSourceBlockIds, std::vector<std::uint64_t>{9001});
    EXPECT_EQ (pool.sourceExternalChannelMask, (1 << 11) | (1 << 15));
    // The knob counts from 1 and the stored index from 0, so knob value 3 is index 2.
    EXPECT_EQ (pool.toggleSourceIndex, 2);
}

TEST (XYLoaderPoolsInWindow, TheStandalonesFirstPoolCountsAChosenChannel)
{
    EditorRig rig (EditorRig::standalone());
    PoolsWindow window (rig);
    EXPECT_EQ (window.title (0), "Pool 1  [0]");
    window.chooseSource (0, 1003);
    EXPECT_EQ (window.title (0), "Pool 1  [1]");
    EXPECT_EQ (enginePool (rig.processor(), 0).sourceExternalChannelMask, 0b100);
}

TEST (XYLoaderPoolsInWindow, Screenshots)
{
    EditorRig fresh;
    {
        PoolsWindow window (fresh);
        const auto image = window.render();
        saveScreenshot (image, "xyloader-pools/default.png");
        const auto lanes = window.xy.getLaneAreaBounds();
        // In the 903 x 140 layout, where the lane area starts at (0, 14), this samples (11, 35),
        // just left of the first sources button at x 13.
        EXPECT_TRUE (coloursClose (pixelAt (image, lanes.getX() + 11, lanes.getY() + 21), juce::Colour (0xff202225)))
            << "a card";
        EXPECT_TRUE (coloursClose (pixelAt (image, lanes.getX() + 4, lanes.getY() + 2), juce::Colour (0xff161717)))
            << "the view between the cards";
    }

    auto preset = makeArrangedPreset();
    preset->midiPools[2].inputRule = 3;
    // Two patterns and channel 1 give three sources; index 1 selects the second.
    preset->midiPools[2].patternSourceBlockIds = {9101, 9201};
    preset->midiPools[2].sourceExternalChannelMask = 1;
    preset->midiPools[2].toggleSourceIndex = 1;
    preset->midiPools[2].midiOutChannel = 12;
    preset->midiPools[6].inputRule = 3;
    preset->midiPools[6].sourceExternalChannelMask = 1 << 15;
    preset->midiPools[6].outputBehaviour = 2;
    preset->midiPools[6].evaluation = 1;
    EditorRig rig;
    rig.processor().applyPresetData (*preset);
    PoolsWindow window (rig);

    const auto arranged = window.render();
    saveScreenshot (arranged, "xyloader-pools/arranged.png");
    EXPECT_GT (countDistinctColours (arranged), 8);

    // The two Toggle cards, three times larger: pool 3 picks among three sources, pool 7 has one, so its veiled knob
    // offers nothing to choose.
    const auto zoomed = renderComponent (window.xy, 3.0f);
    // The sources button and the MIDI Out box are the ends of a card's row, so their union spans
    // it. A row at (13, 21) sized 427 x 15 grows to (8, 17), 437 x 23, then is multiplied by 3 to
    // match the zoomed render.
    const auto cardAt = [&window] (int pool)
    {
        const auto& lane = window.xy.poolLanes[(size_t) pool];
        const auto card = lane.sourcesButton->getBounds().getUnion (lane.midiOutBox->getBounds()).expanded (5, 4);
        return juce::Rectangle<int> (card.getX() * 3, card.getY() * 3, card.getWidth() * 3, card.getHeight() * 3);
    };
    saveScreenshot (zoomed.getClippedImage (cardAt (2)), "xyloader-pools/toggle-knob.png");
    saveScreenshot (zoomed.getClippedImage (cardAt (6)), "xyloader-pools/one-source-knob.png");

    // Blue has to be strong and well above red, so a light grey such as (200, 200, 200) fails: 200
    // is not above 240.
    const auto brightBlue = [] (juce::Colour c) { return c.getBlue() > 120 && c.getBlue() > c.getRed() + 40; };
    auto& live = *window.xy.poolLanes[2].toggleKnob;
    auto& veiled = *window.xy.poolLanes[6].toggleKnob;
    // Both knobs must be visible first, as a hidden one would also show no blue and pass the zero
    // count below.
    ASSERT_TRUE (live.isVisible() && veiled.isVisible());
    EXPECT_TRUE (live.isInteractive());
    EXPECT_FALSE (veiled.isInteractive());
    // The crop uses the unscaled image, whose pixels match the knobs' bounds; the zoomed one would
    // need them tripled.
    EXPECT_GT (countPixelsMatching (arranged.getClippedImage (live.getBounds()), brightBlue), 10) << "a blue face";
    EXPECT_EQ (countPixelsMatching (arranged.getClippedImage (veiled.getBounds()), brightBlue), 0) << "the veil";
}
