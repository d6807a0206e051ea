/*
 * Keeps a count per pitch class of the notes on show and paints one keyboard octave from it. A new
 * sequence, a change message or a changed override recounts first and then repaints, so paint only
 * reads the cached results. The listener stays attached during an override, so clearing it returns
 * to the sequence's current notes.
 */
#include "panes/KbDisplayIdentity.h"

#include "model/IntervalSequence.h"
#include "panes/IdentityDensity.h"

KbDisplayIdentity::~KbDisplayIdentity()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

void KbDisplayIdentity::setIntervalSequence (IntervalSequence* sequence)
{
    // The old sequence is used here to detach, so it must still be alive when it is replaced.
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    updateHighlightedPitchClasses();
    repaint();
}

void KbDisplayIdentity::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateHighlightedPitchClasses();
    repaint();
}

void KbDisplayIdentity::setDisplayMidiSequenceOverride (std::vector<int> sequence)
{
    overrideActive = true;
    overrideSequence = std::move (sequence);
    updateHighlightedPitchClasses();
    repaint();
}

void KbDisplayIdentity::clearDisplayMidiSequenceOverride()
{
    if (!overrideActive && overrideSequence.empty())
        return;
    overrideActive = false;
    overrideSequence.clear();
    updateHighlightedPitchClasses();
    repaint();
}

void KbDisplayIdentity::updateHighlightedPitchClasses()
{
    // An active override wins even when it is empty, which leaves all keys plain; with neither
    // override nor sequence the counts are zero too.
    pitchClassCounts = countPitchClasses (
        overrideActive ? overrideSequence
                       : (intervalSequence != nullptr ? intervalSequence->getMidiSequence() : std::vector<int>{}));
    for (size_t pc = 0; pc < 12; ++pc)
        highlightedPitchClasses[pc] = pitchClassCounts[pc] > 0;
}

juce::Colour KbDisplayIdentity::densityColourForPitchClass (int pitchClass, float alpha) const
{
    return identityDensityColour (pitchClassCounts, pitchClass, alpha);
}

void KbDisplayIdentity::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff555555));
    const float w = (float) getWidth() / 7.0f;
    const float h = (float) getHeight();
    const int whiteKeys[] = {0, 2, 4, 5, 7, 9, 11};
    for (int i = 0; i < 7; ++i)
    {
        const juce::Rectangle<float> key ((float) i * w, 0.0f, w, h);
        g.setColour (juce::Colours::white);
        g.fillRect (key);
        if (highlightedPitchClasses[(size_t) whiteKeys[i]])
        {
            g.setColour (densityColourForPitchClass (whiteKeys[i], 0.55f));
            g.fillRect (key);
        }
        g.setColour (juce::Colours::black);
        g.drawRect (key, 1.0f);
    }
    // Left edges are in white-key widths: in a pane 70 wide, C# spans 7 to 13, across the boundary
    // at 10. Black keys overlap their neighbours, so they are painted after the white ones.
    const std::pair<int, float> blackKeys[] = {{1, 0.7f}, {3, 1.7f}, {6, 3.7f}, {8, 4.7f}, {10, 5.7f}};
    for (const auto& [pitchClass, position] : blackKeys)
    {
        const juce::Rectangle<float> key (position * w, 0.0f, 0.6f * w, 0.62f * h);
        g.setColour (juce::Colours::black);
        g.fillRect (key);
        if (highlightedPitchClasses[(size_t) pitchClass])
        {
            g.setColour (densityColourForPitchClass (pitchClass, 0.75f));
            g.fillRect (key);
        }
    }
}
