#include "panes/UserCommentsComponent.h"

#include "editor/PlaceholderPainting.h"

void UserCommentsComponent::setCommentText (const juce::String& text)
{
    commentText = text;
    repaint();
}

void UserCommentsComponent::clearCommentText()
{
    commentText.clear();
    repaint();
}

void UserCommentsComponent::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds(), "UserCommentsComponent",
                      {commentText.isEmpty() ? juce::String ("no comment") : commentText});
}
