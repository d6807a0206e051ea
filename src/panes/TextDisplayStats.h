#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class IntervalSequence;

// The strip at the head of the right column: a short readout of the focused pattern and the four buttons that
// show or hide the right column's panes. The strip only reports a click; the window decides.
class TextDisplayStats : public juce::Component, public juce::ChangeListener
{
public:
    // The pane a button stands for; the same numbering as the window's right-column panes.
    enum PaneButton : int
    {
        dynamicDisplay = 0,
        textDisplay = 1,
        comments = 2,
        settings = 3
    };

    TextDisplayStats();
    ~TextDisplayStats() override;

    std::function<void (PaneButton)> onPaneButtonClicked;

    void setIntervalSequence (IntervalSequence* sequence);
    void setIntervals (const std::vector<int>& newIntervals);
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    void setPaneToggleStates (bool dynamicShown, bool textShown, bool commentsShown, bool settingsShown);
    const std::array<bool, 4>& getPaneToggleStates() const { return paneShown; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // "[ 2 oct | 7 ♪ ]": the octaves the pattern spans and its note count; "[ -- ]" with nothing to show.
    juce::String readoutText() const;

    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    std::array<juce::TextButton, 4> paneButtons;
    std::array<bool, 4> paneShown{true, true, false, false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDisplayStats)
};
