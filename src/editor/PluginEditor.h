#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VelmoAudioProcessor;

// The plug-in window. Until the pages exist it shows the instrument's name.
class VelmoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelmoAudioProcessorEditor (VelmoAudioProcessor& owner);
    ~VelmoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    VelmoAudioProcessor& velmoProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoAudioProcessorEditor)
};
