#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The comments pane: the focused pattern's free-text comment. Until its editor exists it keeps and shows the
// text the window puts into it.
class UserCommentsComponent : public juce::Component
{
public:
    UserCommentsComponent() = default;
    ~UserCommentsComponent() override = default;

    std::function<void()> onCommentChanged;

    juce::String getCommentText() const { return commentText; }
    void setCommentText (const juce::String& text);
    void clearCommentText();

    void paint (juce::Graphics& g) override;

private:
    juce::String commentText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserCommentsComponent)
};
