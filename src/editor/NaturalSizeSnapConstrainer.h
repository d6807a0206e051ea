#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The standalone window's size limits, which also snap a resize to the natural 937 x 659 when it comes within
// 14 pixels of it; the edge held by the user moves, the opposite one stays put.
class NaturalSizeSnapConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    // Takes over another constrainer's size limits, on-screen amounts and aspect ratio.
    void copyLimitsFrom (const juce::ComponentBoundsConstrainer& other);
};
