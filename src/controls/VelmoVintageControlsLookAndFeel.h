#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

// Bevelled dark buttons and combo boxes with a brass tint on toggled buttons, for the
// sequence panel and the StepFX page. It only draws and holds no data.
class VelmoVintageControlsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~VelmoVintageControlsLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    // A combo box's text shrinks to fit its box (never below 8 px), so "In: Global Matrix" reads whole.
    juce::Font getLabelFont (juce::Label& label) override;
    static juce::Font fitComboText (juce::Font font, const juce::String& text, int width);

    // The colour a control is drawn on: its own, or the dark base when that is fully
    // transparent.
    static juce::Colour baseColour (juce::Colour given);
    // Top and bottom of a button's vertical gradient.
    static std::pair<juce::Colour, juce::Colour> buttonGradient (juce::Colour base, bool toggled, bool highlighted,
                                                                 bool down);
    // The width of a combo box's arrow, 0 when the box is too small to show one.
    static float comboArrowWidth (int width, int height);
    // The arrow of a box of that size: a flat downward triangle centred in the arrow's room, empty without room.
    static juce::Path comboArrow (int width, int height);
    // The arrow's face, light enough to read on the dark box.
    static juce::Colour comboArrowColour();
};
