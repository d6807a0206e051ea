#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/XYLoaderGestures.h"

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
    runPostedMessages();
    ASSERT_TRUE (editor.isStandaloneKeyboardEnabled());

    EXPECT_TRUE (inAMessage ([&] { return editor.keyPressed (characterKey ('z'), &editor); }));
    EXPECT_EQ (engine.getHeldNote(), 60);
    EXPECT_TRUE (engine.isPlaying());
    EXPECT_TRUE (pumpMessagesUntil ([&engine] { return engine.getCurrentNote() == 60; }))
        << "the Init pattern's first step is its root";

    // The virtual display holds no key down, so the next key-state change is the key's release.
    EXPECT_TRUE (inAMessage ([&] { return editor.keyStateChanged (false, &editor); }));
    EXPECT_TRUE (pumpMessagesUntil ([&engine] { return engine.getHeldNote() == -1; }));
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
    ASSERT_TRUE (inAMessage ([&] { return editor.keyPressed (characterKey ('c'), &editor); }));
    ASSERT_EQ (engine.getHeldNote(), 64);

    rig.editor.reset();
    EXPECT_EQ (engine.getHeldNote(), -1);
}

// While the piano is on its note keys are notes wherever the focus is in the window, even in the XY Loader, whose Q
// otherwise picks the Select tool; with the piano off, Q is the XY Loader's again.
TEST (EditorKeyboard, NoteKeysPlayWhereverTheFocusIsAndQSelectsOnlyWithThePianoOff)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    auto& engine = *rig.processor().blocks.front()->engine;
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);
    auto& xy = editor.xyLoader;
    // The key goes up; its note stops once the release's grace time has passed.
    const auto keyUp = [&screen, &engine]
    {
        if (auto* peer = screen.window().getPeer())
            peer->handleKeyUpOrDown (false);
        return pumpMessagesUntil ([&engine] { return engine.getHeldNote() == -1; });
    };

    // A click on the XY Loader's empty grid gives it the focus, as a musician's click would.
    clickOnScreen (screen.window(), xy.getScreenBounds().getBottomRight() - juce::Point<int> (12, 12));
    ASSERT_TRUE (giveKeyboardFocus (xy));

    struct Target
    {
        const char* what;
        juce::Component* focused;
    };
    for (const auto& target : {Target{"XY Loader", &xy}, Target{"Play Mode", &editor.stepEffects.getPlayModeCombo()}})
    {
        SCOPED_TRACE (target.what);
        ASSERT_TRUE (giveKeyboardFocus (*target.focused));
        editor.setStandaloneKeyboardEnabled (true);
        xy.setToolMode (XYLoader::ToolMode::Draw);
        EXPECT_TRUE (sendKeyThroughPeer (screen.window(), characterKey ('q')));
        EXPECT_EQ (engine.getHeldNote(), 72) << "q is the upper row's C";
        EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Draw);
        EXPECT_TRUE (keyUp());
        EXPECT_TRUE (sendKeyThroughPeer (screen.window(), characterKey ('w')));
        EXPECT_EQ (engine.getHeldNote(), 74);
        EXPECT_TRUE (keyUp());
    }

    ASSERT_TRUE (giveKeyboardFocus (xy));
    editor.setStandaloneKeyboardEnabled (false);
    xy.setToolMode (XYLoader::ToolMode::Draw);
    EXPECT_TRUE (sendKeyThroughPeer (screen.window(), characterKey ('q')));
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Select);
    EXPECT_EQ (engine.getHeldNote(), -1);
    keyUp();

    // With the piano on, Ctrl or Cmd keys stay the XY Loader's shortcuts.
    editor.setStandaloneKeyboardEnabled (true);
    xy.setToolMode (XYLoader::ToolMode::Draw);
    EXPECT_TRUE (sendKeyThroughPeer (screen.window(),
                                     characterKey ('q', juce::ModifierKeys (juce::ModifierKeys::commandModifier))));
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Select);
    EXPECT_EQ (engine.getHeldNote(), -1);
}

// Ctrl+Z undoes the last drawing or deletion of a block; the keys other programs take for redo undo nothing: after an
// undo, Ctrl+Shift+Z (Cmd+Shift+Z) and Ctrl+Y leave every block where it is and only bring the Draw tool, as Ctrl does.
// The keys arrive as the display sends them, at the XY Loader holding the focus.
TEST (EditorKeyboard, TheRedoKeysNeverRemoveABlock)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);
    auto& xy = editor.xyLoader;
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto ctrlShift = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    // What the display reports: the key's symbol as shifted, and the control character that Ctrl makes of it.
    const auto undo = keyPress ('z', ctrl, 0x1a);
    const std::pair<const char*, juce::KeyPress> redoKeys[] = {
        {"Ctrl+Shift+Z", keyPress ('Z', ctrlShift, 0x1a)},
        {"Ctrl+Shift+Z as a letter", characterKey ('Z', ctrlShift)},
        {"Cmd+Shift+Z", keyPress ('z', command, 'Z')},
        {"Ctrl+Y", keyPress ('y', ctrl, 0x19)},
    };
    const auto names = [&xy]
    {
        juce::StringArray shown;
        for (const auto& block : xy.blocks)
            shown.add (block.name);
        return shown.joinIntoString (", ");
    };

    // Two blocks drawn by hand above the Init block, each from its own empty lane.
    drawBlockByHand (xy, 40, 50);
    drawBlockByHand (xy, 70, 80, 2);
    ASSERT_EQ (xy.blocks.size(), 3u) << names();
    ASSERT_EQ (rig.processor().blocks.size(), 3u);
    clickOnScreen (screen.window(), xy.getScreenBounds().getBottomRight() - juce::Point<int> (12, 12));
    ASSERT_TRUE (giveKeyboardFocus (xy));

    EXPECT_TRUE (sendKeyThroughPeer (screen.window(), undo));
    ASSERT_EQ (names(), "Init, New Pattern 2") << "Ctrl+Z removed the block drawn last";

    for (const auto& [what, key] : redoKeys)
    {
        xy.setToolMode (XYLoader::ToolMode::Select);
        EXPECT_TRUE (sendKeyThroughPeer (screen.window(), key)) << what;
        pumpMessages (10);
        EXPECT_EQ (names(), "Init, New Pattern 2") << what << " removed a block";
        EXPECT_EQ (rig.processor().blocks.size(), 2u) << what;
        EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Draw) << what << " brings the Draw tool, as Ctrl does";
    }

    // Ctrl+Z is still the undo key.
    EXPECT_TRUE (sendKeyThroughPeer (screen.window(), undo));
    EXPECT_EQ (names(), "Init");
}
