#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small box showing a MIDI note by name ("C4"); dragging it up raises the note a semitone every 4 px.
class FundamentalNoteBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    FundamentalNoteBox();
    ~FundamentalNoteBox() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Fires only when a gesture changes the note.
    std::function<void (int)> onValueChange;
    int note = 60;
    int dragStartValue = 60;

    // Sets the note without firing; repaints when it changed.
    void setNote (int newNote);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FundamentalNoteBox)
};
