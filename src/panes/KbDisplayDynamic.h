#pragma once

#include "panes/DynamicDisplayLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// The "Dynamic Display" pane: one cycle of the focused pattern as absolute pitches on rows of two-octave keyboards,
// each used key carrying the order numbers at which the pattern visits it. It grows downwards with its rows; the
// window shows it in a scrolling viewport.
class KbDisplayDynamic : public juce::Component, public juce::ChangeListener
{
public:
    using Note = DynamicDisplayLayout::Note;

    KbDisplayDynamic();
    ~KbDisplayDynamic() override;

    void setIntervalSequence (IntervalSequence* sequence);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void setIntervals (const std::vector<int>& newIntervals, int newFundamental);
    void setDisplayWidth (int width);
    int getDisplayWidth() const { return displayWidth; }
    const std::vector<int>& getDisplayMidiSequenceOverride() const { return overrideSequence; }
    void setDisplayMidiSequenceOverride (std::vector<int> sequence);
    void clearDisplayMidiSequenceOverride();

    const std::vector<Note>& getAbsoluteNotes() const { return absoluteNotes; }
    int getAbsoluteNoteCount() const { return absoluteNoteCount; }
    const DynamicDisplayLayout::Layout& getLayout() const { return layout; }
    int getRepaintCount() const { return repaintCount; }

    void paint (juce::Graphics& g) override;

private:
    void rebuildAbsoluteNotes();
    void updateLayout();
    void rebuildAndLayOut();
    void paintKey (juce::Graphics& g, Note note) const;

    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    int fundamental = 0;
    int displayWidth = 780;
    std::vector<Note> absoluteNotes;
    bool overrideActive = false;
    std::vector<int> overrideSequence;
    int absoluteNoteCount = -1;
    DynamicDisplayLayout::Layout layout;
    std::map<Note, std::vector<int>> orders;
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KbDisplayDynamic)
};
