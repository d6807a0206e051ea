#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How a few of the StepFX page's controls are drawn. Each look is made on first use and lives until the process
// ends, so it outlives every control wearing it (made at load time, before the framework's colours exist, it would
// assert).

// The Pattern Matrix rows' combo boxes: a flat rounded box in the box's own background colour, centred text, no
// outline and no arrow.
class StepFxNoArrowComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StepFxNoArrowComboLookAndFeel() override = default;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};

// The Pattern Matrix rows' menu button: draws nothing, yet takes clicks and shows its tooltip.
class StepFxMatrixLaneMenuHitLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StepFxMatrixLaneMenuHitLookAndFeel() override = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

// The title bar's pattern browser button: bare bold left-aligned text on one line, never wrapped.
class StepFxPatternTitleBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StepFxPatternTitleBrowserLookAndFeel() override = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
};

StepFxNoArrowComboLookAndFeel& stepFxNoArrowComboLF();
StepFxMatrixLaneMenuHitLookAndFeel& stepFxMatrixLaneMenuHitLF();
StepFxPatternTitleBrowserLookAndFeel& stepFxPatternTitleBrowserLF();
