#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small push button showing one icon as a near-black silhouette (only the image's
// alpha counts), or in another ink on a dark ground. The owner sets the tooltip and `onClick`.
class IconActionButton : public juce::Button
{
public:
    IconActionButton();
    ~IconActionButton() override;

    // An invalid image returns the button to its placeholder ring.
    void setIcon (juce::Image newIcon);
    const juce::Image& getIcon() const { return icon; }
    void setInkColour (juce::Colour colour);
    juce::Colour getInkColour() const { return ink; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image icon;
    juce::Colour ink{0xff050505};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconActionButton)
};
