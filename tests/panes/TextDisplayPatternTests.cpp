/*
 * Checks a text pane that shows a bracketed note list, or a manual section while one is set. The
 * tests start with state: which note names the pane holds as sequences, overrides and manual text
 * come and go, and which calls cost a repaint. The static layout functions are then run alone with
 * a made-up character width, so positions can be checked to the pixel. The last tests render a
 * real pane, count bright pixels in strips of the image and turn a synthetic wheel to check
 * wrapping and scrolling.
 */
#include "panes/TextDisplayPattern.h"

#include "editor/EditorWiringTestRig.h"
#include "editor/TooltipManager.h"
#include "model/IntervalSequence.h"
#include "panes/TextPaneLayout.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// Ignores the bold flag, so a width is just the character count times 10 and no installed font can
// change the expected positions: "[ C C#" is 6 characters, 60 px.
const TextPane::MeasureWidth tenPerCharacter = [] (const juce::String& text, bool)
{ return (float) text.length() * 10.0f; };

// Drops the bounds and converts to std::string, so a whole layout compares against one list and a
// failure prints readable text.
std::vector<std::string> textsOf (const std::vector<TextPane::PlacedText>& placed)
{
    std::vector<std::string> texts;
    for (const auto& p : placed)
        texts.push_back (p.text.toStdString());
    return texts;
}

// Text is found by brightness, which relies on light glyphs over the black background. Callers ask
// only for more than a small count or for exactly zero, so the checks don't depend on exact glyph
// shapes.
int brightPixels (const juce::Image& image)
{
    return countPixelsMatching (image, [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
}
} // namespace

//======================================================================================================================
// Note names

TEST (TextPaneNames, FromTheSequenceOrTheOverride)
{
    IntervalSequence sequence, other; // outlive the pane, which unregisters when it goes
    sequence.setMidiSequence ({60, 64, 67});
    TextDisplayPattern pane;
    EXPECT_TRUE (pane.getNoteNames().isEmpty()) << "no sequence";

    pane.setIntervalSequence (&sequence);
    EXPECT_EQ (pane.getNoteNames(), juce::StringArray ({"C", "E", "G"}));

    // A negative number still maps to a pitch class: -1 wraps to 11, which is B.
    pane.setDisplayMidiSequenceOverride ({61, -1});
    EXPECT_EQ (pane.getNoteNames(), juce::StringArray ({"C#", "B"}));
    sequence.setMidiSequence ({62});
    // The synchronous call reaches the listeners before it returns, so the next line can check the
    // result without a running message loop.
    sequence.sendSynchronousChangeMessage();
    EXPECT_EQ (pane.getNoteNames(), juce::StringArray ({"C#", "B"})) << "the override holds over a change";

    // The sequence moved to 62 while the override hid it. Clearing the override must show D, not
    // the C E G from before.
    pane.clearDisplayMidiSequenceOverride();
    EXPECT_EQ (pane.getNoteNames(), juce::StringArray ({"D"}));

    pane.setIntervalSequence (&other);
    EXPECT_TRUE (pane.getNoteNames().isEmpty());
    sequence.setMidiSequence ({60});
    sequence.sendSynchronousChangeMessage();
    EXPECT_TRUE (pane.getNoteNames().isEmpty()) << "the old sequence is no longer heard";
    // Detaching and attaching again must leave the pane listening, which the F below proves.
    pane.setIntervalSequence (nullptr);
    pane.setIntervalSequence (&other);
    pane.showManualText ("Tempo", "x");
    other.setMidiSequence ({65});
    other.sendSynchronousChangeMessage();
    EXPECT_EQ (pane.getNoteNames(), juce::StringArray ({"F"})) << "names stay current under the manual";
}

TEST (TextPaneNames, UnchangedCallsDoNotRepaint)
{
    TextDisplayPattern pane;
    // Returns how far one change moved the repaint counter, so each check is independent of the
    // calls before it.
    const auto repaintsAfter = [&pane] (const std::function<void()>& change)
    {
        const int before = pane.getRepaintCount();
        change();
        return pane.getRepaintCount() - before;
    };
    EXPECT_EQ (repaintsAfter ([&] { pane.clearDisplayMidiSequenceOverride(); }), 0);
    EXPECT_EQ (repaintsAfter ([&] { pane.clearManualText(); }), 0);
    EXPECT_EQ (repaintsAfter ([&] { pane.showManualText ("Tempo", "Sets the speed."); }), 1);
    EXPECT_EQ (repaintsAfter ([&] { pane.showManualText ("Tempo", "Sets the speed."); }), 0);
    // Only the title differs here, so the comparison that skips a repaint has to cover both title
    // and text.
    EXPECT_EQ (repaintsAfter ([&] { pane.showManualText ("Gate", "Sets the speed."); }), 1);
    EXPECT_EQ (repaintsAfter ([&] { pane.clearManualText(); }), 1);
    // Without a sequence the names are empty before and after, yet this repaints: an override is
    // active by being set, not by having notes in it.
    EXPECT_EQ (repaintsAfter ([&] { pane.setDisplayMidiSequenceOverride ({}); }), 1);
    EXPECT_EQ (repaintsAfter ([&] { pane.clearDisplayMidiSequenceOverride(); }), 1) << "active though empty";
}

//======================================================================================================================
// Layouts at 10 px per character

TEST (TextPaneLayout, PatternReadoutFlowsIntoLines)
{
    // The first note comes back in parentheses after the last one, ahead of the closing bracket.
    // With no notes there is nothing to repeat, and only the brackets remain.
    const auto oneLine = TextPane::layoutPatternReadout ({"C", "E", "G"}, {5, 3, 300, 60}, tenPerCharacter);
    EXPECT_EQ (textsOf (oneLine), (std::vector<std::string>{"[ C E G (C) ]"}));
    EXPECT_EQ (textsOf (TextPane::layoutPatternReadout ({}, {5, 3, 300, 60}, tenPerCharacter)),
               (std::vector<std::string>{"[ ]"}));

    // "[ C C#" fills the 60 px exactly and still fits. Adding " D" would make 80, so D starts the
    // second line. "D (C)" takes 50 and " ]" would bring it to 70, so the bracket drops to a third
    // line at y = 2 * 14 = 28.
    const auto tall = TextPane::layoutPatternReadout ({"C", "C#", "D"}, {0, 0, 60, 60}, tenPerCharacter);
    EXPECT_EQ (textsOf (tall), (std::vector<std::string>{"[ C C#", "D (C)", "]"}));
    ASSERT_EQ (tall.size(), 3u);
    EXPECT_EQ (tall[2].bounds, (juce::Rectangle<float> (0, 28, 60, 14)));

    // The second line spans y 14 to 28 in a pane 20 high. It is kept, takes all remaining tokens
    // and reaches 70 px, so its bounds are cut to 60.
    const auto shortPane = TextPane::layoutPatternReadout ({"C", "C#", "D"}, {0, 0, 60, 20}, tenPerCharacter);
    EXPECT_EQ (textsOf (shortPane), (std::vector<std::string>{"[ C C#", "D (C) ]"}))
        << "the second line no longer fits, so it is never closed";
    EXPECT_EQ (shortPane[1].bounds, (juce::Rectangle<float> (0, 14, 60, 14))) << "cut at the right edge";
}

TEST (TextPaneLayout, ManualReadoutIsOneParagraph)
{
    // "Tempo: " is 7 characters, 70 px from x = 5, which puts "Sets " at 75. Each word carries its
    // trailing space, and \r\n counts as a single gap between words.
    const auto placed = TextPane::layoutManualReadout ("Tempo", "Sets the\r\nspeed.", {5, 3, 300, 60}, tenPerCharacter);
    EXPECT_EQ (textsOf (placed), (std::vector<std::string>{"Tempo: ", "Sets ", "the ", "speed. "}));
    ASSERT_EQ (placed.size(), 4u);
    EXPECT_TRUE (placed[0].bold);
    EXPECT_FALSE (placed[1].bold);
    EXPECT_EQ (placed[1].bounds, (juce::Rectangle<float> (75, 3, 50, 14)));
    EXPECT_EQ (placed[3].bounds.getY(), 3.0f) << "the line break became a space";

    // An empty title adds no word and no colon. The ten-letter word needs at least 100 px of the
    // 60, so it gets a line to itself and "cd " moves on to y = 28.
    const auto wrapped = TextPane::layoutManualReadout ("", "ab abcdefghij cd", {0, 0, 60, 60}, tenPerCharacter);
    EXPECT_EQ (textsOf (wrapped), (std::vector<std::string>{"ab ", "abcdefghij ", "cd "}));
    EXPECT_EQ (wrapped[1].bounds, (juce::Rectangle<float> (0, 14, 60, 14))) << "too wide: its own line, cut";
    EXPECT_EQ (wrapped[2].bounds.getY(), 28.0f);

    // "Long " ends at 50 and "Title: " would reach 120, past 90, so it wraps to y = 14. "one "
    // would then pass 90 too, and a third line at 28 starts at the bottom edge, so nothing more is
    // placed. Unlike the note list, the manual drops words that fall below the area.
    const auto stops = TextPane::layoutManualReadout ("Long Title", "one two three", {0, 0, 90, 28}, tenPerCharacter);
    EXPECT_EQ (textsOf (stops), (std::vector<std::string>{"Long ", "Title: "}))
        << "placement stops at the first word below the bottom";
    EXPECT_EQ (stops[1].bounds, (juce::Rectangle<float> (0, 14, 70, 14))) << "a title wider than the pane wraps";
    EXPECT_TRUE (stops[1].bold);

    // A height of 13 is one pixel short of a 14 px line, so not even the title is placed.
    EXPECT_TRUE (TextPane::layoutManualReadout ("Tempo", "x", {0, 0, 300, 13}, tenPerCharacter).empty());
}

//======================================================================================================================
// On screen

TEST (TextPaneScreen, PatternWrappedAndManual)
{
    IntervalSequence sequence;
    sequence.setMidiSequence ({60, 64, 67, 71, 74});
    TextDisplayPattern pane;
    pane.setIntervalSequence (&sequence);

    pane.setSize (328, 58);
    auto image = renderComponent (pane);
    saveScreenshot (image, "panes/text-pattern.png");
    // The point (2, 2) lies in the margin, left of and above the text area, so no glyph can cover
    // it.
    EXPECT_EQ (pixelAt (image, 2, 2).getARGB(), 0xff000000u) << "black background";
    EXPECT_GT (brightPixels (image), 40);
    // The text starts 3 px down and a line is 14 high, so this strip from y = 17 to the bottom
    // holds everything below the first line.
    EXPECT_EQ (brightPixels (image.getClippedImage ({0, 3 + 14, 328, 41})), 0) << "one line";

    pane.setSize (60, 58);
    image = renderComponent (pane);
    saveScreenshot (image, "panes/text-pattern-wrapped.png");
    EXPECT_GT (brightPixels (image.getClippedImage ({0, 3 + 14, 60, 14})), 5) << "a second line";
    EXPECT_EQ (brightPixels (image.getClippedImage ({55, 0, 5, 58})), 0) << "nothing in the right margin";

    pane.setSize (328, 105);
    pane.showManualText ("Tempo", "Sets the speed of the pattern in beats per minute.\r\nThe host's tempo wins "
                                  "when the plug-in runs inside a host, and this knob sets it in the standalone.");
    image = renderComponent (pane);
    saveScreenshot (image, "panes/text-manual.png");
    EXPECT_GT (brightPixels (image.getClippedImage ({0, 3 + 14, 328, 14})), 20) << "the body flows on";

    // Between the 3 px margins only 13 px remain, less than one line. Text shows because the
    // readout is laid out at the height its content needs, not at the height of the pane.
    pane.setSize (328, 19);
    EXPECT_GT (brightPixels (renderComponent (pane).getClippedImage ({0, 3, 320, 14})), 10)
        << "a pane with room for one line shows the first, and the rest scrolls";
    pane.clearManualText();
    EXPECT_GT (brightPixels (renderComponent (pane)), 10) << "the pattern line still draws";
}

// A manual section taller than the pane scrolls: its last words can be brought into view with the wheel, and the
// next section starts from its top again.
TEST (TextPaneScreen, ALongManualSectionScrolls)
{
    TextDisplayPattern pane;
    pane.setSize (328, 58);
    TooltipManager::ManualEntry longest;
    // Picking the longest entry at run time keeps the test valid when manual texts are edited. The
    // assertion on the needed height below fails if none is long enough any more.
    for (const auto& [key, entry] : TooltipManager::getManualEntries())
        if (entry.text.length() > longest.text.length())
            longest = entry;
    pane.showManualText (longest.title, longest.text);

    auto& viewport = pane.getViewport();
    auto* readout = viewport.getViewedComponent();
    ASSERT_NE (readout, nullptr);
    // The height depends on the width, since a narrower readout wraps into more lines. It must
    // therefore be asked for at the readout's present width, which already leaves room for the
    // bar.
    const int needed = pane.contentHeight (readout->getWidth());
    ASSERT_GT (needed, 58) << "the longest section needs more than the pane";
    EXPECT_GE (readout->getHeight(), needed) << "every line of it can be reached";
    EXPECT_LE (readout->getRight(), viewport.getWidth() - viewport.getScrollBarThickness()) << "clear of the bar";

    const auto top = renderComponent (pane);
    saveScreenshot (top, "panes/text-manual-long-top.png");
    SyntheticMouse mouse (viewport);
    // Forty full notches are meant to overshoot. The viewport stops at the end, so the position
    // must equal the content height minus the visible height.
    for (int i = 0; i < 40; ++i)
        mouse.wheel ({100.0f, 30.0f}, 0.0f, -1.0f);
    EXPECT_EQ (viewport.getViewPositionY(), readout->getHeight() - viewport.getMaximumVisibleHeight());
    const auto bottom = renderComponent (pane);
    saveScreenshot (bottom, "panes/text-manual-long-bottom.png");
    // The clip is the last 14 px line above the 3 px bottom margin. It ends 8 px short of the
    // right edge, the side with the scroll bar, whose pixels could otherwise pass for text.
    EXPECT_GT (brightPixels (bottom.getClippedImage ({0, 58 - 3 - 14, 320, 14})), 10) << "the last line, in view";
    EXPECT_NE (brightPixels (top), brightPixels (bottom));

    pane.showManualText ("Tempo", "Sets the speed.");
    // The view was at the bottom of the long section, so a zero here means that new text resets
    // the scroll position.
    EXPECT_EQ (viewport.getViewPositionY(), 0);
    EXPECT_EQ (readout->getHeight(), 58) << "a short section needs no scrolling";
    pane.clearManualText();
    EXPECT_EQ (readout->getBounds(), pane.getLocalBounds());
}

// A note list longer than the pane flows into as many lines as it needs and scrolls like a manual section: the wheel
// over the text (which takes the pointer) reaches its last token; a short list needs no scrolling.
TEST (TextPaneScreen, ALongNoteListScrollsToItsLastToken)
{
    IntervalSequence sequence;
    std::vector<int> notes;
    // Steps of 5 modulo 12 visit all twelve pitch classes before repeating (60, 65, 70, 63, ...),
    // so 96 notes give eight rounds of names with and without sharps.
    for (int k = 0; k < 96; ++k)
        notes.push_back (60 + (k * 5) % 12);
    sequence.setMidiSequence (notes);
    TextDisplayPattern pane;
    pane.setIntervalSequence (&sequence);
    pane.setSize (328, 58);

    auto& viewport = pane.getViewport();
    auto* readout = viewport.getViewedComponent();
    ASSERT_NE (readout, nullptr);
    EXPECT_EQ (readout->getHeight(), pane.contentHeight (readout->getWidth()));
    EXPECT_GT (readout->getHeight(), 58);
    EXPECT_LE (readout->getRight(), viewport.getWidth() - viewport.getScrollBarThickness()) << "clear of the bar";
    // Repeats the layout with the pane's own font measure and the readout's own size, so these
    // lines can be held against the height the readout was given.
    const auto lines = TextPane::layoutPatternReadout (
        pane.getNoteNames(), TextPane::contentArea (readout->getWidth(), readout->getHeight()),
        TextDisplayPattern::fontMeasure());
    ASSERT_GT (lines.size(), 4u);
    EXPECT_TRUE (lines.back().text.endsWith ("]")) << lines.back().text;
    EXPECT_EQ (lines.back().bounds.getBottom() + 3.0f, (float) readout->getHeight()) << "the last line ends the text";

    SyntheticMouse mouse (*readout);
    for (int i = 0; i < 40; ++i)
        mouse.wheel ({100.0f, 30.0f}, 0.0f, -1.0f);
    EXPECT_EQ (viewport.getViewPositionY(), readout->getHeight() - viewport.getMaximumVisibleHeight());
    const auto bottom = renderComponent (pane);
    saveScreenshot (bottom, "panes/text-pattern-96-bottom.png");
    EXPECT_GT (brightPixels (bottom.getClippedImage ({0, 58 - 3 - 14, 320, 14})), 10) << "the last line, in view";

    // The list is still scrolled to its end here. Showing and clearing a manual section must not
    // bring that old position back.
    pane.showManualText ("Tempo", "Sets the speed.");
    pane.clearManualText();
    EXPECT_EQ (viewport.getViewPositionY(), 0) << "back from the manual, the list reads from its start";
    sequence.setMidiSequence ({60, 64, 67});
    sequence.sendSynchronousChangeMessage();
    // Comparing the full bounds checks the width as well: with no bar needed, the readout takes
    // back the strip it had left free.
    EXPECT_EQ (readout->getBounds(), pane.getLocalBounds()) << "a short list needs no scrolling";
}
