#include "panes/UserCommentsComponent.h"

#include "controls/HeldNoteKeys.h"

namespace
{
const juce::Colour kNormalText = juce::Colours::white.withAlpha (0.92f);
const juce::Colour kHashtag (0xffe8a030);
} // namespace

//======================================================================================================================
UserCommentsComponent::HashtagTextEditor::HashtagTextEditor() : juce::TextEditor (juce::String())
{
    setColour (textColourId, normalColour);
}

void UserCommentsComponent::HashtagTextEditor::setSyntaxColours (juce::Colour normal, juce::Colour hashtag)
{
    normalColour = normal;
    hashtagColour = hashtag;
    setColour (textColourId, normalColour);
}

void UserCommentsComponent::HashtagTextEditor::insertRunsAtCaret (const juce::String& text)
{
    for (const auto& run : makeColourRuns (text))
    {
        setColour (textColourId, run.isHashtag ? hashtagColour : normalColour);
        // The plain insertion: our override would widen the token again and recurse.
        juce::TextEditor::insertTextAtCaret (run.text);
    }
    setColour (textColourId, normalColour);
}

void UserCommentsComponent::HashtagTextEditor::replaceSelectionWithStyledText (const juce::String& newText)
{
    const auto inserted = HashtagText::normaliseInsertedText (newText, isMultiLine());
    const auto replaced = getHighlightedRegion();
    const auto replacement = HashtagText::replaceInToken (getText(), replaced, inserted);

    newTransaction();
    setHighlightedRegion (replacement.tokenRange);
    if (replacement.combined.isNotEmpty())
        insertRunsAtCaret (replacement.combined);
    else
    {
        setColour (textColourId, normalColour);
        juce::TextEditor::insertTextAtCaret ({});
    }
    setCaretPosition (replaced.getStart() + inserted.length());
}

void UserCommentsComponent::HashtagTextEditor::insertTextAtCaret (const juce::String& text)
{
    replaceSelectionWithStyledText (text);
}

bool UserCommentsComponent::HashtagTextEditor::keyPressed (const juce::KeyPress& key)
{
    const bool backspace = key.isKeyCode (juce::KeyPress::backspaceKey);
    const bool forwardDelete = key.isKeyCode (juce::KeyPress::deleteKey);
    const auto mods = key.getModifiers();
    if (!(backspace || forwardDelete) || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return juce::TextEditor::keyPressed (key);

    if (getHighlightedRegion().isEmpty())
    {
        const int at = getCaretPosition();
        if (backspace ? at == 0 : at >= getTotalNumChars())
            return true;
        setHighlightedRegion (backspace ? juce::Range<int> (at - 1, at) : juce::Range<int> (at, at + 1));
    }
    replaceSelectionWithStyledText ({});
    return true;
}

void UserCommentsComponent::HashtagTextEditor::setStyledText (const juce::String& text, const juce::Font& font,
                                                              juce::Colour normal, juce::Colour hashtag)
{
    setSyntaxColours (normal, hashtag);
    setFont (font);
    // A read-only editor records no undo steps, so the shown comment cannot be undone away.
    setReadOnly (true);
    clear();
    if (text.isNotEmpty())
        insertRunsAtCaret (text);
    setCaretPosition (0);
    setReadOnly (false);
}

//======================================================================================================================
juce::Font UserCommentsComponent::commentFont()
{
    // Without it installed JUCE would not substitute the family and would draw from a fallback glyph by glyph.
    static const bool hasCourierNew = juce::Font::findAllTypefaceNames().contains ("Courier New");
    return juce::Font (hasCourierNew ? juce::String ("Courier New") : juce::Font::getDefaultMonospacedFontName(), 14.0f,
                       juce::Font::plain);
}

UserCommentsComponent::UserCommentsComponent()
{
    addAndMakeVisible (textEditor);
    textEditor.setMultiLine (true, true);
    textEditor.setReturnKeyStartsNewLine (true);
    textEditor.setScrollbarsShown (true);
    textEditor.setCaretVisible (true);
    textEditor.setPopupMenuEnabled (true);
    textEditor.setFont (font);
    textEditor.setSyntaxColours (kNormalText, kHashtag);
    textEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    textEditor.onTextChange = [this] { handleTextChange(); };
    // A note key held while the musician clicks into the comment goes on playing; its repeats are not the comment's.
    HeldNoteKeys::keepHeldNotesOut (textEditor);
    // A lighter grey than the framework's, so that the hint reads on the dark pane; still dimmer than a comment.
    textEditor.setTextToShowWhenEmpty ("Enter comments...", juce::Colour (0xffa0a0a0));
}

void UserCommentsComponent::handleTextChange()
{
    auto text = textEditor.getText();
    if (text == lastKnownText)
        return;
    lastKnownText = std::move (text);
    if (onCommentChanged)
        onCommentChanged();
}

void UserCommentsComponent::setCommentText (const juce::String& text)
{
    textEditor.setStyledText (text, font, kNormalText, kHashtag);
    // The editor's own text, not the given one: a multi-line editor stores "\r\n" as "\n", and comparing against
    // the given text would report an edit nobody made.
    lastKnownText = textEditor.getText();
}

void UserCommentsComponent::showNoPattern()
{
    setCommentText ({});
    textEditor.setReadOnly (true);
}

void UserCommentsComponent::showPatternComment (const juce::String& text)
{
    setCommentText (text);
    textEditor.setReadOnly (false);
}

void UserCommentsComponent::clearCommentText()
{
    textEditor.clear();
    lastKnownText.clear();
}

void UserCommentsComponent::applyEditorBounds (juce::Rectangle<int> bounds)
{
    if (bounds.getWidth() < 48 || bounds.getHeight() <= 0)
    {
        textEditor.setVisible (false);
        textEditor.setBounds ({});
        appliedEditorWidth = -1;
        return;
    }
    textEditor.setVisible (true);
    textEditor.setBounds (bounds);
    appliedEditorWidth = bounds.getWidth();
}

void UserCommentsComponent::resized()
{
    pendingEditorBounds = {5, 5, std::max (0, getWidth() - 10), std::max (0, getHeight() - 10)};
    // Re-wrapping a long comment on every step of a resize drag is slow: wait until the drag settles.
    if (pendingEditorBounds.getWidth() != appliedEditorWidth &&
        textEditor.getTotalNumChars() > kDeferredResizeCharacters)
    {
        startTimer (kDeferredResizeMs);
        return;
    }
    stopTimer();
    applyEditorBounds (pendingEditorBounds);
}

void UserCommentsComponent::timerCallback()
{
    stopTimer();
    applyEditorBounds (pendingEditorBounds);
}
