#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

VelmoAudioProcessorEditor::VelmoAudioProcessorEditor (VelmoAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), velmoProcessor (owner)
{
    setSize (960, 600);
}

VelmoAudioProcessorEditor::~VelmoAudioProcessorEditor()
{
    velmoProcessor.clearEditorCallbacks();
}

void VelmoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d22));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawFittedText ("Velmo", getLocalBounds(), juce::Justification::centred, 1);
}
