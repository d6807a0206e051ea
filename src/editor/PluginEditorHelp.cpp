// The editor's hover help: the tooltip bubbles and the manual readout, and the settings pane's switches for them.

#include "editor/PluginEditor.h"

void VelmoAudioProcessorEditor::createHoverHelp()
{
    tooltipManager = std::make_unique<TooltipManager> (this, tooltipDelayMs);

    ManualHover::Probes probes;
    // Only this window's controls: with two windows open, each text pane explains its own window.
    probes.componentUnderMouse = [this]
    {
        return ManualHover::componentWithin (
            *this, juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
    };
    manualHover = ManualHover (tooltipDelayMs, std::move (probes));
    manualHover.showEntry = [this] (const juce::String& title, const juce::String& text)
    { textDisplayPattern.showManualText (title, text); };
    manualHover.clearEntry = [this] { textDisplayPattern.clearManualText(); };
    manualHover.setReadout (&textDisplayPattern);
}

void VelmoAudioProcessorEditor::applyHelpSwitchesFromSettings()
{
    manualOn = patternSettings.manualToggle.getToggleState();
    patternSettings.onManualToggled = [this] (bool on) { setManualOn (on); };
    tooltipsOn = patternSettings.tooltipsToggle.getToggleState();
    patternSettings.onTooltipsToggled = [this] (bool on) { setTooltipsOn (on); };
    if (!tooltipsOn)
        tooltipManager.reset();
    clearManualTooltipDisplay();
}

void VelmoAudioProcessorEditor::updateManualTooltipDisplay()
{
    manualHover.update (manualOn);
}

void VelmoAudioProcessorEditor::clearManualTooltipDisplay()
{
    manualHover.clear();
}

void VelmoAudioProcessorEditor::setManualOn (bool on)
{
    manualOn = on;
    clearManualTooltipDisplay();
}

void VelmoAudioProcessorEditor::setTooltipsOn (bool on)
{
    tooltipsOn = on;
    if (on)
    {
        if (tooltipManager == nullptr)
            tooltipManager = std::make_unique<TooltipManager> (this, tooltipDelayMs);
        return;
    }
    // The manager detaches its look-and-feel from the bubble window before either goes.
    tooltipManager.reset();
}
