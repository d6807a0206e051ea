/*
 * Clicks the loader's madrigal controls in an open window and checks that the loader and the
 * processor hold the same madrigals, blocks and routing. Each test makes a rig first and then a
 * MadrigalWindow, which opens the editor, so a preset has to be applied between the two. Processor
 * state is read through helpers that copy it under the processor's lock, or under a lock taken in
 * the test. Changes to boxes and the knob are sent synchronously, while alerts need the message
 * loop pumped before they can be looked at.
 */
#include "persistence/PresetSerializer.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/MadrigalEdits.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Madrigals in the real window over the real processor: "+" gives the engine four blocks and the madrigal, the
// shared routing reaches it, the preset keeps it all, and "-" asks first through a real alert window.
namespace
{
// Opens the rig's editor and keeps it on screen. It holds references into the rig, so the rig must
// be declared first and outlive it.
struct MadrigalWindow
{
    explicit MadrigalWindow (EditorRig& rig)
        : editor (rig.open()), screen (editor, editor.getWidth(), editor.getHeight())
    {
    }

    // Takes an area in the loader's coordinates and clicks its centre. Callers ask for the bounds
    // at each click, so a changed layout is followed.
    void click (juce::Rectangle<int> area) { SyntheticMouse (xy).click (area.getCentre().toFloat()); }

    // Members are initialised in this order: screen and xy both use editor, so it has to stay
    // first.
    VelmoAudioProcessorEditor& editor;
    OnScreen screen;
    XYLoader& xy = editor.xyLoader;
};

// The ids in the processor's block order, copied so that the caller can use them after the lock is
// released.
std::vector<std::uint64_t> engineBlockIds (VelmoAudioProcessor& processor)
{
    const ProcessorLock::ScopedLockType lock (processor.processorLock);
    std::vector<std::uint64_t> ids;
    for (const auto& block : processor.blocks)
        ids.push_back (block->state.blockId);
    return ids;
}

std::vector<MadrigalState> engineMadrigals (VelmoAudioProcessor& processor)
{
    const ProcessorLock::ScopedLockType lock (processor.processorLock);
    // The returned copy is made before the lock is released, so callers can compare it at leisure;
    // it does not follow later changes.
    return processor.madrigals;
}

// The first alert window among the desktop's top-level components, or null. The caller does not
// own it and must look it up again after an alert has closed.
juce::AlertWindow* openAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return alert;
    return nullptr;
}

// Matches the whole button text among the alert's direct children, and gives null if there is no
// such button.
juce::Button* alertButton (juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

TEST (XYLoaderMadrigalInWindow, PlusGivesTheEngineFourBlocksAndTheMadrigalWithItsRouting)
{
    EditorRig rig;
    MadrigalWindow window (rig);
    auto& xy = window.xy;
    // Taken before the click, so its size is also the index of the first new block.
    const auto before = engineBlockIds (rig.processor());

    window.click (xy.getMadrigalPlusButtonBounds());

    ASSERT_EQ (xy.madrigals.size(), 1u);
    const auto members = xy.madrigals[0].memberBlockIds;
    auto ids = engineBlockIds (rig.processor());
    ASSERT_EQ (ids.size(), before.size() + 4);
    // Compares the order as well: the new blocks stand at the end of the processor's list in slot
    // order.
    EXPECT_EQ (std::vector<std::uint64_t> (ids.end() - 4, ids.end()), members);
    auto madrigals = engineMadrigals (rig.processor());
    ASSERT_EQ (madrigals.size(), 1u);
    EXPECT_EQ (madrigals[0].memberBlockIds, members);
    EXPECT_EQ (madrigals[0].madrigalId, xy.madrigals[0].madrigalId);
    {
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        // The new patterns start inactive. With one block before the click these are indexes 1 to
        // 4, and the focused one is 4.
        for (size_t b = before.size(); b < ids.size(); ++b)
            EXPECT_FALSE (rig.processor().blocks[b]->state.active) << b;
    }
    EXPECT_EQ (rig.processor().focusedBlockIndex, (int) ids.size() - 1) << "slot 4's pattern is focused";

    // The chip and the shared routing reach the engine.
    window.click (MadrigalEdits::slotParts (xy.getMadrigalPatternSlotBounds (0)).chip);
    auto& widgets = xy.madrigalControls;
    // The synchronous notification runs the box's handler inside this call, so the processor can
    // be read straight afterwards. Item ids are not the stored values: 105 stands for channel 5
    // and mode id 2 for behaviour 1. The knob counts members from one, so 3.0 gives index 2, while
    // output id 9 is channel 9 itself.
    inAMessage ([&] { widgets.inputBox->setSelectedId (105, juce::sendNotificationSync); });
    inAMessage ([&] { widgets.modeBox->setSelectedId (2, juce::sendNotificationSync); });
    inAMessage ([&] { widgets.toggleKnob->slider.setValue (3.0, juce::sendNotificationSync); });
    inAMessage ([&] { widgets.outputBox->setSelectedId (9, juce::sendNotificationSync); });
    // Read again, because the earlier vector is a copy from before the routing was set.
    madrigals = engineMadrigals (rig.processor());
    ASSERT_EQ (madrigals.size(), 1u);
    EXPECT_EQ (madrigals[0].midiInChannel, 5);
    EXPECT_EQ (madrigals[0].behaviourId, 1);
    EXPECT_EQ (madrigals[0].toggleMemberIndex, 2);
    EXPECT_EQ (madrigals[0].midiOutChannel, 9);
    {
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        // The first new block is slot 1's member, which the chip click has turned on.
        EXPECT_TRUE (rig.processor().blocks[before.size()]->state.active);
    }
}

TEST (XYLoaderMadrigalInWindow, ASavedPresetBringsBackTheTabSlotsAndRouting)
{
    // The XML text and the member ids are all that leave the inner scope; the first window and
    // processor are gone before the preset is loaded into new ones.
    juce::String text;
    std::vector<std::uint64_t> members;
    {
        EditorRig rig;
        MadrigalWindow window (rig);
        auto& xy = window.xy;
        window.click (xy.getMadrigalPlusButtonBounds());
        inAMessage (
            [&]
            { xy.madrigalControls.inputBox->setSelectedId (1000, juce::sendNotificationSync); }); // the Init pattern
        inAMessage ([&] { xy.madrigalControls.modeBox->setSelectedId (3, juce::sendNotificationSync); });
        inAMessage ([&] { xy.madrigalControls.outputBox->setSelectedId (18, juce::sendNotificationSync); });
        window.click (MadrigalEdits::slotParts (xy.getMadrigalPatternSlotBounds (2)).chip);
        members = xy.madrigals[0].memberBlockIds;

        DeviceState state;
        rig.processor().captureDeviceState (state);
        text = PresetSerializer::presetToXml (PresetSerializer::savePreset (state));
    }

    DeviceState loaded;
    ASSERT_TRUE (PresetSerializer::loadPreset (PresetSerializer::presetFromXml (text), loaded));
    EditorRig rig;
    // Must come before the MadrigalWindow, whose constructor opens the editor.
    rig.processor().applyPresetData (loaded);
    MadrigalWindow window (rig);
    auto& xy = window.xy;
    ASSERT_EQ (xy.madrigals.size(), 1u);
    EXPECT_EQ (xy.madrigals[0].memberBlockIds, members);
    EXPECT_FALSE (xy.getMadrigalTabBounds (0).isEmpty());
    EXPECT_FALSE (xy.madrigalViewShown) << "a loaded preset opens on the lanes";

    window.click (xy.getMadrigalTabBounds (0));
    ASSERT_TRUE (xy.madrigalViewShown);
    EXPECT_EQ (xy.madrigalControls.inputBox->getText(), "Init");
    EXPECT_EQ (xy.madrigalControls.modeBox->getText(), "Round Robin");
    EXPECT_EQ (xy.madrigalControls.outputBox->getText(), "None");
    for (int slot = 0; slot < 4; ++slot)
    {
        // Members are found by id, as their place in the block list is not assumed. The check
        // guards the cast below, where a negative index would become a huge one.
        const int index = xy.getBlockIndexForId (members[(size_t) slot]);
        ASSERT_GE (index, 0) << slot;
        // Slot index 2 is the one whose chip was clicked before saving; the other three stay
        // inactive as they were created.
        EXPECT_EQ (xy.blocks[(size_t) index].active, slot == 2) << slot;
    }
    const auto image = renderComponent (xy);
    saveScreenshot (image, "xyloader-madrigals/reopened.png");
    EXPECT_GT (countDistinctColours (image.getClippedImage (xy.getMadrigalPatternSlotBounds (2)), 16), 4);
}

TEST (XYLoaderMadrigalInWindow, MinusAsksInARealAlertWhileTheWarningIsOn)
{
    EditorRig rig;
    MadrigalWindow window (rig);
    auto& xy = window.xy;
    window.click (xy.getMadrigalPlusButtonBounds());
    // Counted after "+", so it includes the madrigal's four blocks; a count of 5 has to fall to 1
    // once the madrigal is deleted.
    const auto blocks = engineBlockIds (rig.processor()).size();
    xy.warnBeforeDeletingMadrigal = true; // the window sets it from the settings switch

    // Cancel leaves the madrigal.
    window.click (xy.getMadrigalMinusButtonBounds());
    pumpMessages (40);
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete Madrigal?");
    ASSERT_NE (alertButton (*alert, "Delete Madrigal"), nullptr);
    ASSERT_NE (alertButton (*alert, "Cancel"), nullptr);
    // triggerClick posts the click instead of running it at once, so the messages have to be
    // pumped before the result shows.
    alertButton (*alert, "Cancel")->triggerClick();
    pumpMessages (40);
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_EQ (xy.madrigals.size(), 1u);

    // "Delete Madrigal" deletes it with its four patterns in the engine too.
    window.click (xy.getMadrigalMinusButtonBounds());
    pumpMessages (40);
    // The first alert has closed, so the old pointer is no longer valid and the new alert is
    // looked up.
    alert = openAlert();
    ASSERT_NE (alert, nullptr);
    alertButton (*alert, "Delete Madrigal")->triggerClick();
    pumpMessages (40);
    EXPECT_TRUE (xy.madrigals.empty());
    EXPECT_TRUE (engineMadrigals (rig.processor()).empty());
    EXPECT_EQ (engineBlockIds (rig.processor()).size(), blocks - 4);
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Select);

    // With the setting off "-" deletes at once.
    xy.warnBeforeDeletingMadrigal = false;
    // A new madrigal is needed, since the previous one has just been deleted.
    window.click (xy.getMadrigalPlusButtonBounds());
    window.click (xy.getMadrigalMinusButtonBounds());
    pumpMessages (20);
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_TRUE (xy.madrigals.empty());
}
