#pragma once

#include "panes/HashtagText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The comments pane: the focused pattern's free-text comment, with every hashtag drawn in amber as it is typed.
// It owns no model: the window puts the block's comment in and reads it back when the pane reports a change.
class UserCommentsComponent : public juce::Component, private juce::Timer
{
public:
    // A multi-line editor that recolours the token around every insertion and deletion.
    class HashtagTextEditor : public juce::TextEditor
    {
    public:
        using ColourRun = HashtagText::ColourRun;

        HashtagTextEditor();
        ~HashtagTextEditor() override = default;

        void setSyntaxColours (juce::Colour normal, juce::Colour hashtag);
        static std::vector<ColourRun> makeColourRuns (const juce::String& text)
        {
            return HashtagText::makeColourRuns (text);
        }
        static juce::Range<int> expandedTokenRange (const juce::String& text, juce::Range<int> selection)
        {
            return HashtagText::expandedTokenRange (text, selection);
        }

        void insertRunsAtCaret (const juce::String& text);
        void replaceSelectionWithStyledText (const juce::String& newText);
        void insertTextAtCaret (const juce::String& text) override;
        bool keyPressed (const juce::KeyPress& key) override;
        // Replaces the whole text without an undo step.
        void setStyledText (const juce::String& text, const juce::Font& font, juce::Colour normal,
                            juce::Colour hashtag);

        juce::Colour getNormalColour() const { return normalColour; }
        juce::Colour getHashtagColour() const { return hashtagColour; }

    private:
        juce::Colour normalColour = juce::Colours::white.withAlpha (0.92f);
        juce::Colour hashtagColour{0xffe8a030};
    };

    UserCommentsComponent();
    ~UserCommentsComponent() override = default;

    std::function<void()> onCommentChanged;

    juce::String getCommentText() const { return textEditor.getText(); }
    void setCommentText (const juce::String& text);
    void clearCommentText();
    // With no pattern shown the pane is empty and takes no typing: there is no pattern to keep what is typed.
    void showNoPattern();
    // A pattern's comment, editable.
    void showPatternComment (const juce::String& text);
    static juce::StringArray extractHashtags (const juce::String& text) { return HashtagText::extractHashtags (text); }

    void applyEditorBounds (juce::Rectangle<int> bounds);
    void resized() override;

    HashtagTextEditor& getTextEditor() { return textEditor; }
    int getAppliedEditorWidth() const { return appliedEditorWidth; }
    bool isResizePending() const { return isTimerRunning(); }
    // "Courier New" where installed, else the default monospaced face.
    static juce::Font commentFont();

    static constexpr int kDeferredResizeCharacters = 1200;
    static constexpr int kDeferredResizeMs = 45;

private:
    void timerCallback() override;
    void handleTextChange();

    juce::Rectangle<int> pendingEditorBounds;
    int appliedEditorWidth = -1;
    HashtagTextEditor textEditor;
    juce::Font font = commentFont();
    juce::String lastKnownText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserCommentsComponent)
};
