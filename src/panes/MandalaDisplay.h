#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// The focused pattern's walk through the twelve pitch classes as a circle. The window builds and feeds it but
// keeps it hidden.
class MandalaDisplay : public juce::Component
{
public:
    MandalaDisplay();
    ~MandalaDisplay() override = default;

    void setIntervalSequence (IntervalSequence* sequence) { intervalSequence = sequence; }
    void setIntervals (const std::vector<int>& newIntervals, int fundamental);

    void paint (juce::Graphics& g) override;

private:
    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    int fundamentalPitchClass = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MandalaDisplay)
};
