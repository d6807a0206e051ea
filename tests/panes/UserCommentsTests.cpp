/*
 * Tests how hashtags in a comment are found, coloured and stored. The first tests call the text
 * functions directly; the next drive a pane through key presses, render it and look for amber
 * pixels where the text is drawn. Change reports and delayed resizes arrive through the message
 * loop, so the tests pump messages before they read a counter. The last test follows a typed
 * comment from the window into its block and on into the preset XML.
 */
#include "panes/UserCommentsComponent.h"

#include "editor/EditorWiringTestRig.h"
#include "panes/HashtagText.h"
#include "persistence/PresetSerializer.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using HashtagText::ColourRun;

//======================================================================================================================
// The hashtag rule

TEST (HashtagRule, ColourRuns)
{
    struct Case
    {
        const char* text;
        std::vector<ColourRun> runs;
    };
    // A hashtag starts at a #, even inside a word, and runs up to the next space or line break, so
    // it takes in punctuation and further # signs. A # followed by nothing or by punctuation alone
    // is plain text. Neighbouring plain parts form one run, as in " y #", and the runs joined
    // together give back the text.
    const Case cases[] = {
        {"#mix, hello", {{"#mix,", true}, {" hello", false}}},
        {"#", {{"#", false}}},
        {"#,.)", {{"#,.)", false}}},
        {"a#b c", {{"a", false}, {"#b", true}, {" c", false}}},
        {"#a#b", {{"#a#b", true}}},
        {"x #ab. y #", {{"x ", false}, {"#ab.", true}, {" y #", false}}},
        {"#a\n#b", {{"#a", true}, {"\n", false}, {"#b", true}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (HashtagText::makeColourRuns (juce::CharPointer_UTF8 (c.text)), c.runs) << c.text;
}

TEST (HashtagRule, ExtractAndTokenRange)
{
    // Trailing punctuation is dropped here, although the colouring includes it. Tags that differ
    // only in case count as one, and the first spelling is kept.
    EXPECT_EQ (HashtagText::extractHashtags ("#Mix and #mix,"), juce::StringArray ({"#Mix"}));
    EXPECT_EQ (HashtagText::extractHashtags ("#, #x."), juce::StringArray ({"#x"}));
    EXPECT_EQ (UserCommentsComponent::extractHashtags ("a#b #c'"), juce::StringArray ({"#b", "#c"}));

    using R = juce::Range<int>;
    // A caret inside "cd" widens to the whole word. At 2, between "ab" and the space, it belongs
    // to the word before it, and positions outside the text are clamped to its ends.
    EXPECT_EQ (HashtagText::expandedTokenRange ("ab cd", {4, 4}), R (3, 5));
    EXPECT_EQ (HashtagText::expandedTokenRange ("ab cd", {2, 2}), R (0, 2));
    EXPECT_EQ (HashtagText::expandedTokenRange ("ab cd", {-3, 99}), R (0, 5));

    // Returns the old range of the token and its new text, so only that stretch needs replacing:
    // characters 0 to 4 become the five of "#m ix", and " hello" stays untouched.
    const auto replaced = HashtagText::replaceInToken ("#mix hello", {2, 2}, " ");
    EXPECT_EQ (replaced.tokenRange, R (0, 4));
    EXPECT_EQ (replaced.combined, "#m ix");
    // With the flag set a CR LF pair becomes one line feed and a lone CR stays. Without it each of
    // the two characters becomes a space, hence two spaces.
    EXPECT_EQ (HashtagText::normaliseInsertedText ("a\r\nb\rc", true), "a\nb\rc");
    EXPECT_EQ (HashtagText::normaliseInsertedText ("a\r\nb", false), "a  b");
}

//======================================================================================================================
// Editing: every edit recolours its token

namespace
{
const juce::Colour kAmber (0xffe8a030);

// A pane with a change counter. The callback holds a pointer to this object, so it must stay where
// it was created and not be copied.
struct CommentsPane
{
    CommentsPane()
    {
        pane.setSize (300, 120);
        pane.onCommentChanged = [this] { ++changes; };
        editor().setCaretVisible (false); // keeps the caret out of the colour checks
    }

    // Pixels near the hashtag colour where the editor draws a range of its text.
    int amberPixelsIn (juce::Range<int> range)
    {
        // Rendered afresh on each call, so the count reflects the colours after the latest edit.
        // The text bounds are relative to the editor and the image shows the whole pane, which is
        // why the editor's position is added.
        const auto image = renderComponent (pane);
        int count = 0;
        for (auto r : editor().getTextBounds (range))
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    if (coloursClose (pixelAt (image, x + editor().getX(), y + editor().getY()), kAmber, 8))
                        ++count;
        return count;
    }
    // Up to three matching pixels still count as plain.
    bool isAmber (juce::Range<int> range) { return amberPixelsIn (range) > 3; }

    UserCommentsComponent::HashtagTextEditor& editor() { return pane.getTextEditor(); }
    void type (const juce::String& text)
    {
        // Sends one key press per character, so the token is recoloured at each intermediate
        // state, as in real typing.
        for (auto c : text)
            sendKey (editor(), characterKey (c));
    }
    // Returns whether the editor consumed the key.
    bool key (int code, juce::ModifierKeys mods = {}) { return sendKey (editor(), keyPress (code, mods)); }

    UserCommentsComponent pane;
    int changes = 0;
};

} // namespace

TEST (CommentsEditing, TypingAndDeletingRecolourTheToken)
{
    CommentsPane c;
    c.type ("#mix,");
    EXPECT_EQ (c.editor().getText(), "#mix,");
    EXPECT_TRUE (c.isAmber ({0, 5})) << "one hashtag with its comma";

    c.editor().setCaretPosition (2);
    c.type (" ");
    EXPECT_EQ (c.editor().getText(), "#m ix,");
    EXPECT_EQ (c.editor().getCaretPosition(), 3);
    EXPECT_TRUE (c.isAmber ({0, 2}));
    // Characters 3 to 6 are "ix,", which lost its # to the other half and must turn plain even
    // though the caret is between the two.
    EXPECT_FALSE (c.isAmber ({3, 6})) << "split off by the space";

    c.pane.setCommentText ("#mix");
    c.editor().setCaretPosition (1);
    EXPECT_TRUE (c.key (juce::KeyPress::backspaceKey));
    EXPECT_EQ (c.editor().getText(), "mix");
    EXPECT_EQ (c.editor().getCaretPosition(), 0);
    EXPECT_FALSE (c.isAmber ({0, 3})) << "without its # the word is plain";
    // Nothing is left to delete, yet the key must not travel on to a parent component that might
    // act on it.
    EXPECT_TRUE (c.key (juce::KeyPress::backspaceKey)) << "at 0: consumed";
    EXPECT_EQ (c.editor().getText(), "mix");
    c.editor().setCaretPosition (3);
    EXPECT_TRUE (c.key (juce::KeyPress::deleteKey)) << "at the end: consumed";
    EXPECT_EQ (c.editor().getText(), "mix");
    c.editor().setCaretPosition (0);
    EXPECT_TRUE (c.key (juce::KeyPress::deleteKey));
    EXPECT_EQ (c.editor().getText(), "ix");

    c.editor().setCaretPosition (1);
    // The pair of line end characters counts as one in the editor: "i", "a", line feed, "b", "x".
    c.editor().insertTextAtCaret ("a\r\nb"); // what a paste hands over
    EXPECT_EQ (c.editor().getText(), "ia\nbx");

    c.pane.setCommentText ("#mix #dub");
    // Selects only the # of "#dub", so the cut changes the meaning of text that it does not touch.
    c.editor().setHighlightedRegion ({5, 6});
    c.editor().cut();
    EXPECT_EQ (c.editor().getText(), "#mix dub");
    EXPECT_TRUE (c.isAmber ({0, 4}));
    EXPECT_FALSE (c.isAmber ({5, 8})) << "cut recoloured what remains";
    c.editor().setCaretPosition (5);
    c.type ("#");
    EXPECT_TRUE (c.isAmber ({5, 9}));
    c.editor().setCaretPosition (9);
    // The word deletion removes "dub" and stops at the #, from 9 back to 6.
    c.key (juce::KeyPress::backspaceKey, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (c.editor().getText(), "#mix #");
    EXPECT_FALSE (c.isAmber ({5, 6})) << "a word deletion recoloured the lone # that remains";
}

TEST (CommentsEditing, HashtagsAreAmberOnScreen)
{
    CommentsPane c;
    c.type ("#mix, hello");
    const auto image = renderComponent (c.pane);
    saveScreenshot (image, "panes/comments-hashtags.png");
    EXPECT_GT (c.amberPixelsIn ({0, 5}), 5) << "#mix, is amber";
    EXPECT_EQ (c.amberPixelsIn ({5, 11}), 0) << " hello is not";
    EXPECT_GT (countPixelsMatching (image, [] (juce::Colour p) { return p.getBrightness() > 0.8f; }), 10)
        << "the plain text is near-white";
}

//======================================================================================================================
// Change detection

TEST (CommentsChanges, OnlyTheUsersEditsAreReported)
{
    CommentsPane c;
    for (const juce::String& text :
         {juce::String ("#a b"), juce::String (juce::CharPointer_UTF8 ("na\xc3\xafve #\xc3\x9cn\xc3\xaf")),
          juce::String::repeatedString ("abcd #efgh ", 500).substring (0, 5000)})
    {
        c.pane.setCommentText (text);
        EXPECT_EQ (c.pane.getCommentText(), text);
    }
    // A report may be delivered later, so a count of 0 means something only after the messages
    // have run.
    pumpMessages (20);
    EXPECT_EQ (c.changes, 0);

    c.pane.setCommentText ("a\r\nb");
    pumpMessages (20);
    EXPECT_EQ (c.changes, 0) << "the stored line ending differs from the editor's, yet nobody edited";
    EXPECT_EQ (c.pane.getCommentText(), "a\nb");

    c.pane.setCommentText ("x");
    pumpMessages (20);
    EXPECT_EQ (c.changes, 0);
    // The caret is set explicitly so that the new letter lands after the "x".
    c.editor().setCaretPosition (1);
    c.type ("y");
    pumpMessages (20);
    EXPECT_EQ (c.changes, 1);
    EXPECT_EQ (c.pane.getCommentText(), "xy");

    c.pane.clearCommentText();
    pumpMessages (20);
    EXPECT_EQ (c.changes, 1);
    EXPECT_EQ (c.pane.getCommentText(), "");

    c.pane.setCommentText ("keep");
    // Had the replacement been recorded, undo would bring back what the editor held before "keep".
    c.editor().undo();
    EXPECT_EQ (c.pane.getCommentText(), "keep") << "showing a comment is no undo step";
    pumpMessages (20);
    EXPECT_EQ (c.changes, 1);
}

//======================================================================================================================
// Bounds

namespace
{
// Counts callbacks rather than comparing sizes, so an extra intermediate resize cannot go
// unnoticed.
struct ResizeCounter : juce::ComponentListener
{
    void componentMovedOrResized (juce::Component&, bool, bool) override { ++count; }
    int count = 0;
};
} // namespace

TEST (CommentsBounds, NarrowHidesAndLongTextsWaitForTheDragToSettle)
{
    UserCommentsComponent pane;
    // The editor has a 5 px margin on each side. 57 leaves 47 px and hides it, with -1 as the
    // width while none has been applied; 58 leaves 48 px and shows it.
    pane.setSize (57, 100);
    EXPECT_FALSE (pane.getTextEditor().isVisible());
    EXPECT_EQ (pane.getAppliedEditorWidth(), -1);
    pane.setSize (58, 100);
    EXPECT_TRUE (pane.getTextEditor().isVisible());
    EXPECT_EQ (pane.getTextEditor().getBounds(), (juce::Rectangle<int> (5, 5, 48, 90)));

    pane.setSize (200, 100);
    EXPECT_EQ (pane.getAppliedEditorWidth(), 190) << "short texts apply at once";

    // At 1201 characters the text counts as long, and a change of width is put off because it
    // would wrap all of it again.
    pane.setCommentText (juce::String::repeatedString ("x", 1201));
    ResizeCounter resizes;
    pane.getTextEditor().addComponentListener (&resizes);
    pane.setSize (210, 100);
    pane.setSize (220, 100);
    EXPECT_EQ (pane.getAppliedEditorWidth(), 190) << "a long text waits";
    EXPECT_TRUE (pane.isResizePending());
    pumpMessagesUntil ([&pane] { return !pane.isResizePending(); }); // the settling timer, late on a busy machine
    // The width is that of the last size, 220 - 10. The 200 that the first step asked for was
    // never applied, which the single callback confirms.
    EXPECT_EQ (pane.getAppliedEditorWidth(), 210);
    EXPECT_EQ (resizes.count, 1) << "applied once";
    EXPECT_FALSE (pane.isResizePending());

    pane.setSize (220, 140);
    EXPECT_EQ (pane.getTextEditor().getHeight(), 130) << "a height-only change applies at once";
    EXPECT_FALSE (pane.isResizePending());
    // The counter is declared after the pane and so destroyed before it; it has to be removed
    // while both exist.
    pane.getTextEditor().removeComponentListener (&resizes);
}

//======================================================================================================================
// In the window

namespace
{
class CommentsInTheWindow : public WiredWindow
{
};
} // namespace

TEST_F (CommentsInTheWindow, ACommentStaysWithItsBlockAndIsSaved)
{
    auto& comments = editor().userComments;
    const int second = drawBlock (60, 72);
    selectBlock (0);
    // Typing starts at the end, so it appends to whatever comment the block already has.
    comments.getTextEditor().setCaretPosition (comments.getCommentText().length());
    for (auto c : juce::String ("#mix hello"))
        sendKey (comments.getTextEditor(), characterKey (c));
    // The block receives the text through the change report, which needs the message loop to run.
    pumpMessages (20);
    EXPECT_EQ (stateOf (0).userComment, "#mix hello") << "the edit reached the block";

    selectBlock (second);
    EXPECT_EQ (comments.getCommentText(), "");
    selectBlock (0);
    EXPECT_EQ (comments.getCommentText(), "#mix hello");
    // Lets late reports from switching blocks arrive before the state is captured; one carrying
    // the wrong block's text would show up in the XML.
    pumpMessages (20);

    DeviceState state;
    processor().captureDeviceState (state);
    const auto xml = PresetSerializer::savePreset (state).toXmlString();
    EXPECT_TRUE (xml.contains ("userComment=\"#mix hello\"")) << xml.substring (0, 400);
}
