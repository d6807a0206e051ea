#pragma once

#include "model/IntervalEntry.h"
#include "model/PatternRuntimeState.h"
#include "model/PianoNoteEntry.h"
#include "model/PlaybackSequence.h"
#include "model/PlaybackSequenceBuilder.h"
#include "model/SequenceSettings.h"
#include "model/StepFxBankData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

// Everything the piano pane knows: the focused pattern's notes as the window last pushed them in, what plays, the
// polyphonic voices and trigger notes, and the notes held on a MIDI keyboard. The operations that the Part of the
// pane says end in a repaint return true when one is due; the pane does the repainting.
struct PianoDisplayState
{
    // One polyphonic voice: what pattern bank `bank` plays, and since when.
    struct PolyVoice
    {
        int bank = 0;
        int note = -1;
        int step = -1;
        std::vector<int> notes;
        juce::uint32 startTime = 0;

        bool operator== (const PolyVoice&) const = default;
    };

    std::function<void (int tick)> onActiveClockTickChanged;
    std::function<void (int length)> onDisplayLengthChanged;
    std::function<void (int row)> onPlaybackRowChanged;
    std::function<const SequenceSettings&()> sequenceSettingsProvider;
    std::function<const PatternRuntimeState&()> patternRuntimeStateProvider;
    // Injectable for tests; the system's millisecond counter otherwise.
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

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
    std::vector<PianoNoteEntry> displayNotes;
    std::set<int> rootNotes;
    std::vector<int> cycleNotes;
    int displayBaseNote = -1;
    int playingNote = -1;
    int playingStep = -1;
    std::vector<int> playingStackNotes;
    bool currentPatternMidiOutNone = false;
    bool polyphonicDisplayMode = false;
    bool polyphonicOverlapHighlighting = false;
    std::vector<int> polyphonicTriggerNotes;
    std::array<int, 4> bankTriggerNotes{-1, -1, -1, -1};
    int shownTriggerNote = -1;
    int shownTriggerBank = 0;
    int lastIncomingMidiNote = -1;
    std::vector<PolyVoice> polyVoices;
    int mouseHeldNote = -1;
    int mouseHeldVelocity = -1;
    std::set<int> heldMidiInputNotes;
    std::vector<int> voidSoundingNotes;
    PatternLoopMode loopMode = PatternLoopMode::Once;
    PlaybackSequence steps;
    int displayLength = 0;

    // Inputs: each rebuilds the notes.
    void setIntervals (const std::vector<int>& list, int root);
    void setIntervalEntries (const std::vector<IntervalEntry>& entries, int root);
    void setStepFxPlaybackData (StepFxMode mode, const std::vector<IntervalEntry>& entries, int fullStepCount,
                                bool usesDirection, int foldStepCount, bool noDirection, int cutStepCount,
                                const std::vector<IntervalEntry>* alt2, const std::vector<IntervalEntry>* alt3,
                                const std::vector<IntervalEntry>* alt4);
    void rebuild();

    // A step of the main engine (bank -1) or of pattern bank 0..3 fired; never rebuilds.
    void playbackStepChanged (int note, int step, int bank);

    bool setPolyphonicDisplayMode (bool on);
    bool setTriggerNotes (const std::vector<int>& notes);
    bool setBankTriggerNotes (std::array<int, 4> notes);
    void midiInputNoteOn (int note);
    void midiInputNoteOff (int note);
    bool allMidiInputNotesOff();

private:
    void ensureFourVoices();
};
