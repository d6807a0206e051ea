#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// A one-octave keyboard showing which pitch classes the focused pattern uses. Until its keys are drawn it lists
// the pitch classes it counts.
class KbDisplayIdentity : public juce::Component, public juce::ChangeListener
{
public:
    KbDisplayIdentity() = default;
    ~KbDisplayIdentity() override;

    void setIntervalSequence (IntervalSequence* sequence);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void setDisplayMidiSequenceOverride (std::vector<int> sequence);
    void clearDisplayMidiSequenceOverride();

    void paint (juce::Graphics& g) override;

private:
    IntervalSequence* intervalSequence = nullptr;
    bool overrideActive = false;
    std::vector<int> overrideSequence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KbDisplayIdentity)
};
