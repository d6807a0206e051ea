#pragma once

#include "model/IntervalEntry.h"
#include "model/PatternRuntimeState.h"
#include "model/PlaybackSequence.h"
#include "model/PlaybackSequenceBuilder.h"
#include "model/SequenceSettings.h"
#include "model/StepFxBankData.h"
#include "playback/PlaybackListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

class IntervalSequence;

// The 88-key piano pane. Until its keys are drawn it rebuilds the focused pattern's steps from what the window
// pushes in, keeps the playback and input state it is given and shows a summary of it.
class KbDisplayPiano : public juce::Component, public PlaybackListener, public juce::ChangeListener
{
public:
    // Another pattern's notes, drawn over the focused one's.
    struct OtherPatternOverlay
    {
        std::vector<int> notes;
        std::set<int> rootNotes;
        std::vector<int> playingNotes;
        std::vector<int> sourceStepNotes;
        bool midiOutNone = false;
        int kind = 0; // 0 started by the same input, 1 feeds the focused pattern, 2 its source step
    };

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
    PatternLoopMode getLoopMode() const { return loopMode; }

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

    // The built sequence's length in steps, and the size of one pitch-class cycle walked from the first note.
    int getDisplayLength() const { return displayLength; }
    int getCycleNoteCount() const { return (int) cycleNotes.size(); }
    const std::vector<int>& getCycleNotes() const { return cycleNotes; }
    const std::set<int>& getHeldMidiInputNotes() const { return heldMidiInputNotes; }
    int getPlayingNote() const { return playingNote; }
    int getPlayingStep() const { return playingStep; }
    const std::vector<OtherPatternOverlay>& getOtherPatternOverlays() const { return otherPatternOverlays; }
    bool isCurrentPatternMidiOutNone() const { return currentPatternMidiOutNone; }
    bool isPolyphonicDisplayMode() const { return polyphonicDisplayMode; }
    const std::vector<int>& getFocusedPolyphonicTriggerNotes() const { return polyphonicTriggerNotes; }
    const std::array<int, 4>& getFocusedPolyphonicBankTriggerNotes() const { return bankTriggerNotes; }
    const std::vector<int>& getVoidSoundingNotes() const { return voidSoundingNotes; }

    void paint (juce::Graphics& g) override;
    void resized() override { repaint(); }

private:
    void rebuildDisplayNotes();

    IntervalSequence* intervalSequence = nullptr;
    std::function<const SequenceSettings&()> sequenceSettingsProvider;
    std::function<const PatternRuntimeState&()> patternRuntimeStateProvider;
    std::vector<int> intervals;
    std::vector<IntervalEntry> intervalEntries;
    int rootPitchClass = 0;
    StepFxMode stepFxMode = kStepFxModeFollowPattern;
    std::vector<IntervalEntry> stepFxEntries;
    std::array<std::vector<IntervalEntry>, 3> alternateEntries;
    int fullPatternStepCount = 0;
    bool userDefinedUsesDirection = false;
    int patternFoldStepCount = 0;
    int patternCutStepCount = 0;
    bool noDirectionSteps = false;
    int playingNote = -1;
    int playingStep = -1;
    bool currentPatternMidiOutNone = false;
    bool polyphonicDisplayMode = false;
    bool polyphonicOverlapHighlighting = false;
    std::vector<int> polyphonicTriggerNotes;
    std::array<int, 4> bankTriggerNotes{-1, -1, -1, -1};
    std::vector<OtherPatternOverlay> otherPatternOverlays;
    std::set<int> heldMidiInputNotes;
    std::vector<int> voidSoundingNotes;
    PatternLoopMode loopMode = PatternLoopMode::Once;
    PlaybackSequence steps;
    std::vector<int> cycleNotes;
    int displayLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KbDisplayPiano)
};
