#include "panes/KbDisplayDynamic.h"

#include "editor/PlaceholderPainting.h"
#include "model/IntervalSequence.h"

namespace
{
constexpr int kRowHeight = 54;
}

KbDisplayDynamic::KbDisplayDynamic()
{
    setSize (displayWidth, kRowHeight);
}

KbDisplayDynamic::~KbDisplayDynamic()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

void KbDisplayDynamic::setIntervalSequence (IntervalSequence* sequence)
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    updateLayout();
}

void KbDisplayDynamic::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateLayout();
}

void KbDisplayDynamic::setIntervals (const std::vector<int>& newIntervals, int newFundamental)
{
    intervals = newIntervals;
    fundamental = newFundamental;
    updateLayout();
}

void KbDisplayDynamic::setDisplayWidth (int width)
{
    displayWidth = width;
    updateLayout();
}

void KbDisplayDynamic::setDisplayMidiSequenceOverride (std::vector<int> sequence)
{
    overrideActive = true;
    overrideSequence = std::move (sequence);
    updateLayout();
}

void KbDisplayDynamic::clearDisplayMidiSequenceOverride()
{
    if (!overrideActive && overrideSequence.empty())
        return;
    overrideActive = false;
    overrideSequence.clear();
    updateLayout();
}

void KbDisplayDynamic::updateLayout()
{
    setSize (std::max (displayWidth, 0), kRowHeight);
    repaint();
}

void KbDisplayDynamic::paint (juce::Graphics& g)
{
    juce::StringArray lines;
    lines.add ("intervals " + placeholderList (intervals) + ", fundamental " + juce::String (fundamental));
    if (overrideActive)
        lines.add ("override " + placeholderList (overrideSequence));
    else if (intervalSequence != nullptr)
        lines.add ("sequence " + placeholderList (intervalSequence->getMidiSequence()));
    paintPlaceholder (g, getLocalBounds(), "KbDisplayDynamic", lines);
}
