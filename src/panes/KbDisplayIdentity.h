#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class IntervalSequence;

// A one-octave keyboard, C to B, showing the focused pattern's pitch-class identity: every pitch class the sequence
// uses is coloured, darker towards purple and black where it occurs more often than is usual for the sequence.
class KbDisplayIdentity : public juce::Component, public juce::ChangeListener
{
public:
    KbDisplayIdentity() = default;
    ~KbDisplayIdentity() override;

    void setIntervalSequence (IntervalSequence* sequence);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void setDisplayMidiSequenceOverride (std::vector<int> sequence);
    void clearDisplayMidiSequenceOverride();

    // The colour of a used pitch class at an alpha; transparent for an unused one.
    juce::Colour densityColourForPitchClass (int pitchClass, float alpha) const;
    const std::array<int, 12>& getPitchClassCounts() const { return pitchClassCounts; }
    const std::array<bool, 12>& getHighlightedPitchClasses() const { return highlightedPitchClasses; }

    void paint (juce::Graphics& g) override;

private:
    void updateHighlightedPitchClasses();

    IntervalSequence* intervalSequence = nullptr;
    bool overrideActive = false;
    std::vector<int> overrideSequence;
    std::array<bool, 12> highlightedPitchClasses{};
    std::array<int, 12> pitchClassCounts{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KbDisplayIdentity)
};
