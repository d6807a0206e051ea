#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The settings pane's text buttons: small rounded buttons whose outline lights up while they are on.
class PatternSettingsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    static float cornerRadiusForHeight (float height);
    // The colour a button is drawn in: a fully transparent one stands for the pane's plain grey.
    static juce::Colour baseColourFor (juce::Colour handedIn);
    static juce::Font fontForHeight (int buttonHeight);
};
