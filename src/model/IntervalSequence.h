#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <vector>

// The focused pattern's pitch-class sequence. The Intervals page writes it; the display panes listen to it and
// are told asynchronously on the message thread after every write.
class IntervalSequence : public juce::ChangeBroadcaster
{
public:
    IntervalSequence() = default;
    ~IntervalSequence() override = default;

    // Replaces the sequence and notifies the listeners, even when nothing changed.
    void setMidiSequence (const std::vector<int>& sequence);

    std::vector<int> getMidiSequence() const;

    // "C" to "B" with sharps, one name per held value.
    juce::StringArray getNoteNames() const;

private:
    std::vector<int> midiSequence;
};
