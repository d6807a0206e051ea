#include "panes/KbDisplayIdentity.h"

#include "model/IntervalSequence.h"
#include "model/PositiveModulo.h"

#include <array>

KbDisplayIdentity::~KbDisplayIdentity()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

void KbDisplayIdentity::setIntervalSequence (IntervalSequence* sequence)
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    repaint();
}

void KbDisplayIdentity::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void KbDisplayIdentity::setDisplayMidiSequenceOverride (std::vector<int> sequence)
{
    overrideActive = true;
    overrideSequence = std::move (sequence);
    repaint();
}

void KbDisplayIdentity::clearDisplayMidiSequenceOverride()
{
    if (!overrideActive && overrideSequence.empty())
        return;
    overrideActive = false;
    overrideSequence.clear();
    repaint();
}

void KbDisplayIdentity::paint (juce::Graphics& g)
{
    std::array<bool, 12> used{};
    const auto notes = overrideActive
                           ? overrideSequence
                           : (intervalSequence != nullptr ? intervalSequence->getMidiSequence() : std::vector<int>{});
    for (int note : notes)
        used[(size_t) pitchClassOf (note)] = true;

    // One octave, C to B: the pitch classes in use are marked in red.
    g.fillAll (juce::Colour (0xff555555));
    const float w = (float) getWidth() / 7.0f;
    const float h = (float) getHeight();
    const int whiteKeys[] = {0, 2, 4, 5, 7, 9, 11};
    for (int i = 0; i < 7; ++i)
    {
        const juce::Rectangle<float> key ((float) i * w, 0.0f, w, h);
        g.setColour (juce::Colours::white);
        g.fillRect (key);
        if (used[(size_t) whiteKeys[i]])
        {
            g.setColour (juce::Colours::red.withAlpha (0.55f));
            g.fillRect (key);
        }
        g.setColour (juce::Colours::black);
        g.drawRect (key, 1.0f);
    }
    const std::pair<int, float> blackKeys[] = {{1, 0.7f}, {3, 1.7f}, {6, 3.7f}, {8, 4.7f}, {10, 5.7f}};
    for (const auto& [pitchClass, position] : blackKeys)
    {
        const juce::Rectangle<float> key (position * w, 0.0f, 0.6f * w, 0.62f * h);
        g.setColour (juce::Colours::black);
        g.fillRect (key);
        if (used[(size_t) pitchClass])
        {
            g.setColour (juce::Colours::red.withAlpha (0.75f));
            g.fillRect (key);
        }
    }
}
