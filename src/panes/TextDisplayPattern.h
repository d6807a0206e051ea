#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// The pattern text pane: the focused pattern's note names, or the in-app manual entry of the hovered control.
// Until its own drawing exists it shows the names and the manual title it holds.
class TextDisplayPattern : public juce::Component, public juce::ChangeListener
{
public:
    TextDisplayPattern() = default;
    ~TextDisplayPattern() override;

    void setIntervalSequence (IntervalSequence* sequence);
    void updatePatternText();
    void setIntervals (const std::vector<int>& newIntervals);
    void setDisplayMidiSequenceOverride (std::vector<int> notes);
    void clearDisplayMidiSequenceOverride();
    void showManualText (const juce::String& title, const juce::String& text);
    void clearManualText();
    bool isShowingManualText() const { return manualShown; }
    const juce::String& getManualTitle() const { return manualTitle; }
    const juce::String& getManualText() const { return manualText; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updatePatternText(); }

    void paint (juce::Graphics& g) override;

private:
    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    bool overrideActive = false;
    std::vector<int> overrideNotes;
    juce::StringArray noteNames;
    bool manualShown = false;
    juce::String manualTitle;
    juce::String manualText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDisplayPattern)
};
