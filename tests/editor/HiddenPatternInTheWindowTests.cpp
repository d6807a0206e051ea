#include "editor/FileActionsRig.h"
#include "header/HiddenTriggerPattern.h"
#include "header/QuoteFileWriter.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The header's app icon offers a quote while the focused pattern is the hidden one: the window checks on every focus
// change and every edit it pushes, and when it opens.

namespace
{
// An Init block, then a block holding the trigger pattern; the Init block focused.
std::unique_ptr<DeviceState> initThenTrigger()
{
    auto state = std::make_unique<DeviceState>();
    state->name = "Hidden";
    for (const char* name : {"Plain", "Code"})
    {
        PatternState pattern;
        pattern.name = pattern.blockName = name;
        pattern.laneIndex = (int) state->blocks.size();
        state->blocks.push_back (pattern);
    }
    auto& rows = state->blocks[1].intervalPattern.rows;
    rows.clear();
    for (int semitones : kHiddenTriggerIntervals)
    {
        rows.emplace_back();
        rows.back().semitones = semitones;
    }
    for (auto& block : state->blocks)
        block.resetStepFxBankSequenceLayersFromSequenceSettings();
    return state;
}

void click (juce::Button& button)
{
    button.triggerClick();
    pumpMessages (30);
}
} // namespace

TEST (HiddenPatternInTheWindow, TheQuoteIconFollowsTheFocusedPattern)
{
    FileActionsRig files;
    QuoteFileWriter().entry ("Play what you hear.").writeTo (PresetHeader::getExternalQuotePayloadFile());
    auto& editor = files.editor();
    auto& header = editor.presetHeader;
    const auto unlocked = [&header] { return header.isExternalQuoteUnlocked() && header.quoteButton.isVisible(); };

    inAMessage ([&] { editor.applyLoadedPreset (*initThenTrigger()); });
    EXPECT_FALSE (unlocked());

    inAMessage ([&] { editor.xyLoader.selectBlock (1); });
    ASSERT_EQ (files.processor().focusedBlockIndex, 1);
    EXPECT_TRUE (unlocked()) << "focusing the trigger pattern";
    EXPECT_TRUE (header.quoteButton.getBounds().intersects (header.getLayout().appIcon));

    // Edits made on the pages, pushed to the engine: a 28th row locks, taking it away again unlocks.
    click (editor.intervalInput.getAddButton());
    ASSERT_EQ (files.block (1).intervalPattern.rows.size(), kHiddenTriggerIntervals.size() + 1);
    EXPECT_FALSE (unlocked());
    click (editor.intervalInput.getRemoveButton());
    EXPECT_TRUE (unlocked()) << "the rows the page writes back are the trigger rows";
    click (editor.stepEffects.getVelocityThroughButton());
    EXPECT_FALSE (unlocked()) << "MIDI velocity off";
    click (editor.stepEffects.getVelocityThroughButton());
    EXPECT_TRUE (unlocked());

    header.quoteButton.triggerClick();
    EXPECT_EQ (onlyAlert(), "Warning|Play what you hear.");
    answerAlert ("OK");

    inAMessage ([&] { editor.xyLoader.selectBlock (0); });
    EXPECT_FALSE (unlocked()) << "another pattern";
    inAMessage ([&] { editor.xyLoader.selectBlock (1); });
    EXPECT_TRUE (unlocked());
    inAMessage ([&] { editor.xyLoader.setBlockType (1, 1); });
    EXPECT_FALSE (unlocked()) << "made a void pattern";
    inAMessage ([&] { editor.xyLoader.setBlockType (1, 0); });

    // A window opening over the trigger pattern shows the icon at once.
    files.rig.editor.reset();
    auto& reopened = files.rig.open();
    EXPECT_TRUE (reopened.presetHeader.isExternalQuoteUnlocked());
    EXPECT_TRUE (reopened.presetHeader.quoteButton.isVisible());
}

// Seen: the unlocked icon under the pointer in the real window, and the quote it shows.
TEST (HiddenPatternInTheWindow, TheUnlockedIconOnScreen)
{
    FileActionsRig files;
    QuoteFileWriter().entry ("Play what you hear.").writeTo (PresetHeader::getExternalQuotePayloadFile());
    auto& editor = files.editor();
    inAMessage ([&] { editor.applyLoadedPreset (*initThenTrigger()); });
    inAMessage ([&] { editor.xyLoader.selectBlock (1); });
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);
    auto& icon = editor.presetHeader.quoteButton;
    ASSERT_TRUE (icon.isShowing());

    // The pointer moves onto the icon, as the display reports it (again until the window has taken it in).
    const auto pointAtIcon = [&screen, &icon]
    {
        if (auto* peer = screen.window().getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (icon.getScreenBounds().getCentre().toFloat()), {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        pumpMessages (20);
        return icon.isOver();
    };
    EXPECT_TRUE (pumpMessagesUntil (pointAtIcon));
    pumpMessages (40);
    const auto top = renderComponent (editor).getClippedImage ({0, 0, editor.getWidth(), 64});
    saveScreenshot (top, "window/quote-icon-unlocked.png");
    saveScreenshot (enlarged (top.getClippedImage ({0, 0, 120, 64}), 4), "window/quote-icon-unlocked-x4.png");
    EXPECT_GT (countDistinctColours (top.getClippedImage (icon.getBounds() + editor.presetHeader.getPosition())), 20)
        << "the artwork shows through the hover tint";

    clickOnScreen (screen.window(), icon.getScreenBounds().getCentre());
    EXPECT_EQ (onlyAlert(), "Warning|Play what you hear.");
    const auto alert = openAlerts().front()->getScreenBounds();
    saveScreenshot (renderScreenArea (screen.window().getScreenBounds().getUnion (alert)), "window/quote-shown.png");
    answerAlert ("OK");
}
