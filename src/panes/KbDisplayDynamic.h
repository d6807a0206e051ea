#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// The "Dynamic Display" pane: the focused pattern's notes as absolute pitches on two-octave keyboards. Until its
// keyboards are drawn it keeps what the window gives it and grows with its rows.
class KbDisplayDynamic : public juce::Component, public juce::ChangeListener
{
public:
    KbDisplayDynamic();
    ~KbDisplayDynamic() override;

    void setIntervalSequence (IntervalSequence* sequence);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void setIntervals (const std::vector<int>& newIntervals, int newFundamental);
    void setDisplayWidth (int width);
    int getDisplayWidth() const { return displayWidth; }
    const std::vector<int>& getDisplayMidiSequenceOverride() const { return overrideSequence; }
    void setDisplayMidiSequenceOverride (std::vector<int> sequence);
    void clearDisplayMidiSequenceOverride();

    void paint (juce::Graphics& g) override;

private:
    void updateLayout();

    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    int fundamental = 0;
    int displayWidth = 780;
    bool overrideActive = false;
    std::vector<int> overrideSequence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KbDisplayDynamic)
};
