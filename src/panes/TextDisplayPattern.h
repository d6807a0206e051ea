#pragma once

#include "panes/TextPaneLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// The pattern text pane: the focused pattern's note names, or the in-app manual entry of the hovered control.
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
    void resized() override { requestRepaint(); }

    const juce::StringArray& getNoteNames() const { return noteNames; }
    int getRepaintCount() const { return repaintCount; }
    // The real fonts' widths, as the readouts measure them.
    static TextPane::MeasureWidth fontMeasure();

private:
    void drawPatternReadout (juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawManualReadout (juce::Graphics& g, juce::Rectangle<float> area) const;
    void requestRepaint();

    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    bool overrideActive = false;
    std::vector<int> overrideNotes;
    juce::StringArray noteNames;
    bool manualShown = false;
    juce::String manualTitle;
    juce::String manualText;
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDisplayPattern)
};
