/*
 * Shows a note and lets a vertical drag change it. mouseDown stores the starting note, and each
 * mouseDrag works from that start and the whole distance, so small moves lose nothing to rounding.
 */
#include "panes/FundamentalNoteBox.h"

#include "model/NoteNames.h"

FundamentalNoteBox::FundamentalNoteBox()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void FundamentalNoteBox::setNote (int newNote)
{
    if (newNote == note)
        return;

    note = newNote;
    repaint();
}

void FundamentalNoteBox::mouseDown (const juce::MouseEvent&)
{
    dragStartValue = note;
}

void FundamentalNoteBox::mouseDrag (const juce::MouseEvent& e)
{
    // Upward distances are negative: -10 / 4 truncates to -2, which raises 60 to 62.
    const int steps = e.getDistanceFromDragStartY() / 4;
    const int newNote = juce::jlimit (0, 127, dragStartValue - steps);
    if (newNote == note)
        return;

    // Stored before the callback, so a listener that passes the same value to setNote causes no
    // further work.
    note = newNote;
    repaint();
    if (onValueChange)
        onValueChange (note);
}

void FundamentalNoteBox::paint (juce::Graphics& g)
{
    const auto body = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.drawRoundedRectangle (body, 3.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.78f));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (noteNameForMidi (juce::jlimit (0, 127, note)), getLocalBounds(), juce::Justification::centred, false);
}
