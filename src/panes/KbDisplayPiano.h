#pragma once

#include "model/IntervalEntry.h"
#include "model/PatternRuntimeState.h"
#include "model/PlaybackSequence.h"
#include "model/PlaybackSequenceBuilder.h"
#include "model/SequenceSettings.h"
#include "model/StepFxBankData.h"
#include "panes/PianoDisplayState.h"
#include "panes/PianoOverlay.h"
#include "panes/PianoPaintPlan.h"
#include "playback/PlaybackListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

class IntervalSequence;

// The 88-key piano pane, A0 to C8. It builds the focused pattern's notes from what the window pushes in, follows the
// playing step, shows the keys held on a MIDI keyboard, and plays the key you click (velocity by the height of the
// click on the key).
class KbDisplayPiano : public juce::Component, public PlaybackListener, public juce::ChangeListener
{
public:
    using OtherPatternOverlay = PianoOtherPatternOverlay;

    KbDisplayPiano();
    ~KbDisplayPiano() override;

    std::function<void (int tick)> onActiveClockTickChanged;
    std::function<void (int length)> onDisplayLengthChanged;
    std::function<void (int note, int velocity)> onNoteOn;
    std::function<void (int note, int velocity)> onNoteVelocityChanged;
    std::function<void (int note)> onNoteOff;
    std::function<void (int row)> onPlaybackRowChanged;

    void setIntervalSequence (IntervalSequence* sequence);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void setSequenceSettingsProvider (std::function<const SequenceSettings&()> provider);
    void setPatternRuntimeStateProvider (std::function<const PatternRuntimeState&()> provider);
    void setIntervals (const std::vector<int>& newIntervals, int root);
    void setIntervalEntries (const std::vector<IntervalEntry>& entries, int root);
    void setStepFxPlaybackData (StepFxMode mode, const std::vector<IntervalEntry>& entries, int fullStepCount,
                                bool usesDirection, int foldStepCount, bool noDirection, int cutStepCount,
                                const std::vector<IntervalEntry>* alt2, const std::vector<IntervalEntry>* alt3,
                                const std::vector<IntervalEntry>* alt4);
    void setLoopMode (PatternLoopMode mode);
    PatternLoopMode getLoopMode() const { return state.loopMode; }

    void playbackStepChanged (int note, int stepIndex) override;
    void polyphonicPlaybackStepChanged (int bank, int note, int stepIndex);
    void midiInputNoteOn (int note);
    void midiInputNoteOff (int note);
    void allMidiInputNotesOff();
    void setVoidSoundingNotes (std::vector<int> notes);
    void setOtherPatternOverlays (std::vector<OtherPatternOverlay> overlays);
    void setCurrentPatternMidiOutNone (bool none);
    void setCurrentPatternPolyphonicDisplayMode (bool on);
    void setFocusedPolyphonicTriggerNotes (std::vector<int> notes);
    void setFocusedPolyphonicBankTriggerNotes (std::array<int, 4> notes);
    void setPolyphonicOverlapHighlighting (bool on);
    // Voices are stamped with this clock (the system's millisecond counter unless replaced).
    void setMillisecondCounter (std::function<juce::uint32()> counter)
    {
        state.millisecondCounter = std::move (counter);
    }

    // The key under a point of the pane (-1 none) and the velocity a point at height y on a key plays.
    int midiNoteAtPoint (juce::Point<float> point) const;
    int mouseVelocityAtPointForNote (juce::Point<float> point, int note) const;

    // The built sequence's length in steps, and the size of one pitch-class cycle walked from the first note.
    int getDisplayLength() const { return state.displayLength; }
    int getCycleNoteCount() const { return (int) state.cycleNotes.size(); }
    const std::vector<int>& getCycleNotes() const { return state.cycleNotes; }
    const std::set<int>& getHeldMidiInputNotes() const { return state.heldMidiInputNotes; }
    int getPlayingNote() const { return state.playingNote; }
    int getPlayingStep() const { return state.playingStep; }
    const std::vector<OtherPatternOverlay>& getOtherPatternOverlays() const { return otherPatternOverlays; }
    bool isCurrentPatternMidiOutNone() const { return state.currentPatternMidiOutNone; }
    bool isPolyphonicDisplayMode() const { return state.polyphonicDisplayMode; }
    const std::vector<int>& getFocusedPolyphonicTriggerNotes() const { return state.polyphonicTriggerNotes; }
    const std::array<int, 4>& getFocusedPolyphonicBankTriggerNotes() const { return state.bankTriggerNotes; }
    const std::vector<int>& getVoidSoundingNotes() const { return state.voidSoundingNotes; }
    const PianoDisplayState& getDisplayState() const { return state; }
    // What the next paint draws on each key.
    PianoPaintPlan makePaintPlan() const;
    int getRepaintCount() const { return repaintCount; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override { requestRepaint(); }

private:
    void rebuildAndRepaint();
    void requestRepaint();
    void holdNote (int note, int velocity);

    IntervalSequence* intervalSequence = nullptr;
    PianoDisplayState state;
    std::vector<OtherPatternOverlay> otherPatternOverlays;
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KbDisplayPiano)
};
