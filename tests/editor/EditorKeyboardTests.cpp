#include "support/gui/EditorRig.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// In the standalone application a key plays into the processor like a note from outside on channel 1: the Init
// block, which listens to all input, starts from it.
TEST (EditorKeyboard, ZStartsTheInitBlockInTheStandaloneApplication)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    auto& engine = *rig.processor().blocks.front()->engine;

    EXPECT_FALSE (editor.keyPressed (characterKey ('z'), &editor)) << "off until the header's button turns it on";
    editor.presetHeader.keyboardButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (editor.isStandaloneKeyboardEnabled());

    EXPECT_TRUE (editor.keyPressed (characterKey ('z'), &editor));
    EXPECT_EQ (engine.getHeldNote(), 60);
    EXPECT_TRUE (engine.isPlaying());
    pumpMessages (60);
    EXPECT_EQ (engine.getCurrentNote(), 60) << "the Init pattern's first step is its root";

    // The virtual display holds no key down, so the next key-state change is the key's release.
    EXPECT_TRUE (editor.keyStateChanged (false, &editor));
    pumpMessages (60);
    EXPECT_EQ (engine.getHeldNote(), -1);
}

TEST (EditorKeyboard, InAPlugInTheKeysAreNeverUsed)
{
    EditorRig rig;
    auto& editor = rig.open();
    editor.setStandaloneKeyboardEnabled (true);

    EXPECT_FALSE (editor.isStandaloneKeyboardEnabled());
    EXPECT_FALSE (editor.keyPressed (characterKey ('z'), &editor));
    EXPECT_FALSE (
        editor.keyPressed (characterKey ('X', juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), &editor));
    EXPECT_FALSE (editor.keyStateChanged (true, &editor));
    EXPECT_EQ (rig.processor().blocks.front()->engine->getHeldNote(), -1);
    EXPECT_FALSE (editor.presetHeader.keyboardButton.isVisible()) << "the toggle is the standalone's";
}

// Closing the window while a key is held must not leave its note sounding.
TEST (EditorKeyboard, ClosingTheWindowReleasesTheHeldKeys)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    auto& engine = *rig.processor().blocks.front()->engine;
    editor.setStandaloneKeyboardEnabled (true);
    ASSERT_TRUE (editor.keyPressed (characterKey ('c'), &editor));
    ASSERT_EQ (engine.getHeldNote(), 64);

    rig.editor.reset();
    EXPECT_EQ (engine.getHeldNote(), -1);
}
