#pragma once

#include "panes/MandalaWalk.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// The focused pattern's walk through the twelve pitch classes as a circle: the fundamental at the top, the others a
// semitone (30 degrees) apart clockwise, one ring per octave, one labelled cell per note. The window builds and feeds
// it but keeps it hidden. It paints beyond its bounds on purpose: the picture is 1.55 times its size.
class MandalaDisplay : public juce::Component
{
public:
    MandalaDisplay();
    ~MandalaDisplay() override = default;

    // Only remembered: the sequence gives the walk its length at the next `setIntervals`.
    void setIntervalSequence (IntervalSequence* sequence) { intervalSequence = sequence; }
    void setIntervals (const std::vector<int>& newIntervals, int fundamental);
    void rebuildNotes();

    const std::vector<MandalaWalk::NoteEvent>& getNotes() const { return notes; }
    int getFundamentalPitchClass() const { return fundamentalPitchClass; }
    int getRepaintCount() const { return repaintCount; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void drawMandalaContent (juce::Graphics& g, float centreX, float centreY, float radius, int fundamentalPitch) const;

private:
    void requestRepaint();

    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    int fundamentalPitchClass = 0;
    std::vector<MandalaWalk::NoteEvent> notes;
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MandalaDisplay)
};
