#include "panes/PatternSettings.h"

#include "editor/PlaceholderPainting.h"

PatternSettings::PatternSettings()
{
    manualToggle.setToggleState (true, juce::dontSendNotification);
    tooltipsToggle.setToggleState (true, juce::dontSendNotification);
    warnDeleteMadrigalsToggle.setToggleState (true, juce::dontSendNotification);
    overlapHighlightingToggle.setToggleState (false, juce::dontSendNotification);
}

void PatternSettings::configurePlayback (StandaloneSampler* standaloneSampler, bool standalone)
{
    sampler = standaloneSampler;
    isStandalone = standalone;
    repaint();
}

void PatternSettings::paint (juce::Graphics& g)
{
    auto onOff = [] (const juce::ToggleButton& toggle) { return toggle.getToggleState() ? "on" : "off"; };
    paintPlaceholder (g, getLocalBounds(), "PatternSettings",
                      {juce::String ("manual ") + onOff (manualToggle) + ", tooltips " + onOff (tooltipsToggle),
                       juce::String ("madrigal warning ") + onOff (warnDeleteMadrigalsToggle) + ", overlap " +
                           onOff (overlapHighlightingToggle),
                       isStandalone ? "Playback tab offered" : "Playback tab: standalone only"});
}
