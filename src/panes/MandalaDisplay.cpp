#include "panes/MandalaDisplay.h"

#include "editor/PlaceholderPainting.h"
#include "model/PositiveModulo.h"

MandalaDisplay::MandalaDisplay()
{
    setSize (400, 400);
}

void MandalaDisplay::setIntervals (const std::vector<int>& newIntervals, int fundamental)
{
    intervals = newIntervals;
    fundamentalPitchClass = pitchClassOf (fundamental);
    repaint();
}

void MandalaDisplay::paint (juce::Graphics& g)
{
    paintPlaceholder (
        g, getLocalBounds(), "MandalaDisplay",
        {"intervals " + placeholderList (intervals) + ", fundamental " + juce::String (fundamentalPitchClass)});
}
