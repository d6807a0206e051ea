#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text button that can be lit: the chosen view's tab, a bank that plays or is edited. A lit button keeps the
// coloured face its owner gives it and wears a light ring inside its edge besides, so that which one is chosen reads
// without telling hues apart (in greyscale, or for a musician who does not see the hue).
class LitButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~LitButton() override;

    void setLit (bool shouldBeLit);
    bool isLit() const { return lit; }

    // The ring of a lit button of that size.
    static juce::Path litRing (juce::Rectangle<float> bounds);
    static juce::Colour litRingColour();
    static constexpr float kRingThickness = 1.5f;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool lit = false;
};
