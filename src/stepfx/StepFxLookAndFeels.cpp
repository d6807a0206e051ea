#include "stepfx/StepFxLookAndFeels.h"

#include <algorithm>

void StepFxNoArrowComboLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                                  juce::ComboBox& box)
{
    // The box's own colour, not one inherited from its parents.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId, false));
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), 3.0f);
}

juce::Font StepFxNoArrowComboLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (std::min (0.62f * (float) box.getHeight(), 12.0f), juce::Font::plain);
}

void StepFxNoArrowComboLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, std::max (box.getWidth() - 2, 0), std::max (box.getHeight() - 2, 0));
    label.setJustificationType (juce::Justification::centred);
    label.setFont (getComboBoxFont (box));
}

void StepFxPatternTitleBrowserLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::white.withAlpha (button.isEnabled() ? 0.94f : 0.42f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    auto area = button.getLocalBounds();
    area = area.withTrimmedLeft (std::min (12, area.getWidth()));
    area = area.withTrimmedRight (std::min (12, area.getWidth()));
    if (area.getWidth() <= 0)
        return;
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centredLeft, 1, 0.0f);
}

StepFxNoArrowComboLookAndFeel& stepFxNoArrowComboLF()
{
    static StepFxNoArrowComboLookAndFeel instance;
    return instance;
}

StepFxMatrixLaneMenuHitLookAndFeel& stepFxMatrixLaneMenuHitLF()
{
    static StepFxMatrixLaneMenuHitLookAndFeel instance;
    return instance;
}

StepFxPatternTitleBrowserLookAndFeel& stepFxPatternTitleBrowserLF()
{
    static StepFxPatternTitleBrowserLookAndFeel instance;
    return instance;
}
