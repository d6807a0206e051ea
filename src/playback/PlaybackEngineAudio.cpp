#include "playback/PlaybackEngine.h"

void PlaybackEngine::processBlock (juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer* midiOut)
{
    if (!midiOutputEnabled)
    {
        const int samples = juce::jmin (numSamples, buffer.getNumSamples());
        if (samples > 0)
            synth.renderNextBlock (buffer, 0, samples);
        return;
    }

    if (numSamples <= 0 || midiOut == nullptr)
        return;
}
