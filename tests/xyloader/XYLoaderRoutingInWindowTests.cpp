/*
 * Feeds synthetic clicks, keys and combo choices to an editor opened over a processor, then checks
 * both ends: the block state held by the processor and the text the controls show afterwards. Each
 * test builds an EditorRig, opens the editor, puts it on screen and works through its xyLoader;
 * where a preset is used, it is applied before the window opens. Choices are made through
 * inAMessage or followed by a pump, so that queued work has run before the state is read. Images
 * are saved for the eye, with coarse colour checks beside them.
 */
#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The routing views in the real window over the real processor: a choice in a row or on a bar reaches the block, a
// refused pool snaps back with a message, a deleted source reads "Missing Pattern" until the delete is undone.
// Screenshots go to screenshots/xyloader-routing/.
namespace
{
// A row's slot depends on page and order, so rows are found by block index. A miss records a
// failure but does not stop the test: the caller still gets a valid reference, to slot 7, and
// later checks run against that row.
XYLoader::IoRowControls& rowOf (XYLoader& loader, int blockIndex)
{
    for (auto& row : loader.ioRows)
        if (row.blockIndex == blockIndex)
            return row;
    ADD_FAILURE() << "no row shows block " << blockIndex;
    return loader.ioRows[7];
}

const PatternState& stateOf (VelmoAudioProcessor& processor, int index)
{
    return processor.blocks[(size_t) index]->state;
}

// Besides alert windows on the desktop, any modal component counts, so this is true for a dialog
// of another kind too.
bool anyAlertOpen()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
            return true;
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

juce::KeyPress ctrlKey (juce::juce_wchar c)
{
    return characterKey (c, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
}

// The pump lets queued clicks and updates land first; without it the picture could show the state
// before them.
juce::Image renderLoader (VelmoAudioProcessorEditor& editor)
{
    pumpMessages (20);
    return renderComponent (editor.xyLoader);
}
} // namespace

TEST (XYLoaderRoutingInWindow, RowAndBarChoicesReachTheBlocksAndALoopingPoolIsRefused)
{
    EditorRig rig;
    rig.processor().applyPresetData (*makeArrangedPreset());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& xy = editor.xyLoader;
    SyntheticMouse (xy).click (xy.getIoButtonBounds().getCentre().toFloat());
    ASSERT_TRUE (xy.ioViewShown);
    EXPECT_EQ (rowOf (xy, 0).rowLabel->getText(), "Low");
    EXPECT_EQ (rowOf (xy, 1).midiOutBox->getText(), "2");

    auto& lead = rowOf (xy, 1);
    // The item is looked up by the text a user would read, not by a fixed id. Zero is no item id
    // in a ComboBox, so a missing "Pool 3" leaves nothing selected and the checks below fail.
    const int pool3 = [&]
    {
        for (int i = 0; i < lead.midiInBox->getNumItems(); ++i)
            if (lead.midiInBox->getItemText (i) == "Pool 3")
                return lead.midiInBox->getItemId (i);
        return 0;
    }();
    inAMessage ([&] { lead.midiInBox->setSelectedId (pool3, juce::sendNotificationSync); });
    // Stored pool codes count from zero above 1100, so the third pool is 1102; its item in the box
    // is 2002.
    EXPECT_EQ (stateOf (rig.processor(), 1).stepFx.midiInChannel, 1102);
    EXPECT_EQ (rowOf (xy, 1).midiInBox->getText(), "Pool 3");

    // Low feeds pool 2: taking it as Low's input would loop, so the row shows the old route and a message says why.
    auto& low = rowOf (xy, 0);
    const auto before = low.midiInBox->getText();
    const int lowInBefore = stateOf (rig.processor(), 0).stepFx.midiInChannel;
    low.midiInBox->setSelectedId (2001, juce::sendNotificationSync);
    pumpMessages (20);
    EXPECT_EQ (stateOf (rig.processor(), 0).stepFx.midiInChannel, lowInBefore);
    EXPECT_EQ (rowOf (xy, 0).midiInBox->getText(), before);
    // The message may come later than the choice, so the wait pumps until it appears or the limit
    // of 5000 runs out.
    EXPECT_TRUE (pumpMessagesUntil (anyAlertOpen, 5000)) << "the refusal is explained";
    // An alert left open would keep anyAlertOpen true and, being modal, could hold back the click
    // on the lanes that follows.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpMessages (20);
    EXPECT_FALSE (anyAlertOpen());

    // Back in the lanes, Lead's bar carries the boxes; its MIDI Out 5 reaches the block.
    SyntheticMouse (xy).click (xy.getSelectButtonBounds().getCentre().toFloat());
    // The boxes on the bars are indexed by block, so 1 is Lead, the same block as in the row
    // above.
    auto& pair = xy.patternBubbleIo[1];
    ASSERT_NE (pair.midiOutBox, nullptr);
    ASSERT_TRUE (pair.midiOutBox->isVisible());
    inAMessage ([&] { pair.midiOutBox->setSelectedId (5, juce::sendNotificationSync); });
    EXPECT_EQ (stateOf (rig.processor(), 1).stepFx.midiOutChannel, 5);
    EXPECT_EQ (pair.midiOutBox->getText(), "5");

    const auto image = renderLoader (editor);
    saveScreenshot (image, "xyloader-routing/lanes-with-combos.png");
    EXPECT_GT (countDistinctColours (image), 8);
}

TEST (XYLoaderRoutingInWindow, ADeletedSourceReadsMissingPatternUntilTheDeleteIsUndone)
{
    EditorRig rig;
    rig.processor().applyPresetData (*makeArrangedPreset());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& xy = editor.xyLoader;
    xy.toggleIoView();

    inAMessage ([&] { rowOf (xy, 2).midiInBox->setSelectedId (1001, juce::sendNotificationSync); }); // High hears Lead
    // The item id packs two values that are stored apart: 1001 is code 1000, meaning another
    // pattern, plus source index 1. The index is checked after the undo, in
    // internalMidiSourceBlock.
    EXPECT_EQ (stateOf (rig.processor(), 2).stepFx.midiInChannel, 1000);
    EXPECT_EQ (rowOf (xy, 2).midiInBox->getText(), "Lead");

    inAMessage ([&] { xy.selectBlock (1); });
    ASSERT_TRUE (sendKey (xy, keyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (xy.blocks.size(), 2u);
    // With Lead gone, High moves from index 2 to 1, so its row and its state must both be looked
    // up under the new index.
    auto& high = rowOf (xy, 1);
    EXPECT_EQ (high.rowLabel->getText(), "High");
    EXPECT_EQ (high.midiInBox->getText(), "Missing Pattern");
    // A source that no longer has an index is shown as 1000 + (-1) = 999.
    EXPECT_EQ (high.midiInBox->getSelectedId(), 999);
    EXPECT_EQ (stateOf (rig.processor(), 1).stepFx.midiInChannel, 1000) << "the stored route is untouched";
    const auto image = renderLoader (editor);
    saveScreenshot (image, "xyloader-routing/io-missing-pattern.png");

    // On its bar too.
    xy.setToolMode (XYLoader::ToolMode::Select);
    ASSERT_NE (xy.patternBubbleIo[1].midiInBox, nullptr);
    EXPECT_EQ (xy.patternBubbleIo[1].midiInBox->getText(), "Missing Pattern");

    ASSERT_TRUE (sendKey (xy, ctrlKey ('z')));
    ASSERT_EQ (xy.blocks.size(), 3u);
    EXPECT_EQ (xy.patternBubbleIo[2].midiInBox->getText(), "Lead");
    xy.toggleIoView();
    EXPECT_EQ (rowOf (xy, 2).midiInBox->getText(), "Lead");
    // The undo puts Lead back at index 1, and High's source points at it again.
    EXPECT_EQ (stateOf (rig.processor(), 2).stepFx.internalMidiSourceBlock, 1);
}

TEST (XYLoaderRoutingInWindow, TheStandaloneListsInitAndItsMidiOutIsSaved)
{
    // No preset is applied here: the single block is the one the standalone starts with.
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& xy = editor.xyLoader;
    SyntheticMouse (xy).click (xy.getIoButtonBounds().getCentre().toFloat());
    auto& init = rowOf (xy, 0);
    EXPECT_EQ (init.rowLabel->getText(), "Init");
    EXPECT_TRUE (init.midiOutBox->isVisible());

    inAMessage ([&] { init.midiOutBox->setSelectedId (3, juce::sendNotificationSync); });
    DeviceState state;
    rig.processor().captureDeviceState (state);
    // The state goes out to XML text and back into a fresh DeviceState, so the value checked at
    // the end can only have come through the saved form.
    const auto text = PresetSerializer::presetToXml (PresetSerializer::savePreset (state));
    DeviceState loaded;
    ASSERT_TRUE (PresetSerializer::loadPreset (PresetSerializer::presetFromXml (text), loaded));
    ASSERT_EQ (loaded.blocks.size(), 1u);
    EXPECT_EQ (loaded.blocks[0].stepFx.midiOutChannel, 3);
}

TEST (XYLoaderRoutingInWindow, ScreenshotsOfTheViews)
{
    auto preset = makeArrangedPreset();
    // Seven blocks join the three of the arranged preset. Ten rows at eight a page leave two for
    // page 2. The ranges are three notes wide and five apart, 24 to 26 up to 54 to 56, so the
    // added blocks don't overlap each other.
    for (int i = 0; i < 7; ++i)
    {
        PatternState block;
        block.blockId = 9300 + (std::uint64_t) i;
        block.blockName = "Voice " + juce::String (i + 1);
        block.name = block.blockName;
        block.noteMin = 24 + 5 * i;
        block.noteMax = 26 + 5 * i;
        block.stepFx.midiOutChannel = 4 + i;
        preset->blocks.push_back (block);
    }
    // Index 4 is the second added block; with both names empty its row has to fall back to a
    // made-up name in the picture.
    preset->blocks[4].blockName = {};
    preset->blocks[4].name = {};
    EditorRig rig;
    rig.processor().applyPresetData (*preset);
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& xy = editor.xyLoader;
    xy.toggleIoView();
    inAMessage ([&] { rowOf (xy, 3).midiInBox->setSelectedId (2002, juce::sendNotificationSync); });
    inAMessage ([&] { rowOf (xy, 5).midiInBox->setSelectedId (1001, juce::sendNotificationSync); });

    const auto page1 = renderLoader (editor);
    saveScreenshot (page1, "xyloader-routing/io-page1.png");
    const auto lanes = xy.getLaneAreaBounds();
    // With the lanes starting at (0, 14) this samples (11, 35), inside the first card but left of
    // its label.
    EXPECT_TRUE (coloursClose (pixelAt (page1, lanes.getX() + 11, lanes.getY() + 21), juce::Colour (0xff202225)))
        << "a card";
    EXPECT_EQ (rowOf (xy, 3).midiInBox->getText(), "Pool 3");

    // triggerClick only posts the click; the pump inside renderLoader delivers it before the page
    // is checked.
    xy.ioNextPageButton->triggerClick();
    const auto page2 = renderLoader (editor);
    saveScreenshot (page2, "xyloader-routing/io-page2.png");
    EXPECT_EQ (xy.ioPageIndex, 1);
    EXPECT_EQ (xy.ioPageLabel->getText(), "Page 2");
    EXPECT_GT (countDistinctColours (page2), 6);

    xy.toggleGlobalMatrixView();
    const auto matrix = renderLoader (editor);
    saveScreenshot (matrix, "xyloader-routing/matrix-place.png");
    EXPECT_TRUE (xy.modMatrixViewShown);
    EXPECT_FALSE (isUniform (matrix));
}
