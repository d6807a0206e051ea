#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

VelmoAudioProcessor::VelmoAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), false))
{
}

VelmoAudioProcessor::~VelmoAudioProcessor()
{
    cancelPendingUpdate();
}

const juce::String VelmoAudioProcessor::getName() const { return "Velmo"; }

void VelmoAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
}

void VelmoAudioProcessor::releaseResources() {}

void VelmoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    if (! buffer.hasBeenCleared())
        buffer.clear();
    midi.clear();
}

double VelmoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelmoAudioProcessor::acceptsMidi() const { return true; }
bool VelmoAudioProcessor::producesMidi() const { return true; }
bool VelmoAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VelmoAudioProcessor::createEditor() { return new VelmoAudioProcessorEditor (*this); }
bool VelmoAudioProcessor::hasEditor() const { return true; }

int VelmoAudioProcessor::getNumPrograms() { return 1; }
int VelmoAudioProcessor::getCurrentProgram() { return 0; }
void VelmoAudioProcessor::setCurrentProgram (int) {}
const juce::String VelmoAudioProcessor::getProgramName (int) { return "Default"; }
void VelmoAudioProcessor::changeProgramName (int, const juce::String&) {}

void VelmoAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void VelmoAudioProcessor::setStateInformation (const void*, int) {}

bool VelmoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output.isDisabled() || output == juce::AudioChannelSet::mono()
           || output == juce::AudioChannelSet::stereo();
}

void VelmoAudioProcessor::handleAsyncUpdate() {}

bool VelmoAudioProcessor::isRunningStandalone()
{
    return juce::JUCEApplicationBase::createInstance != nullptr;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoAudioProcessor();
}
