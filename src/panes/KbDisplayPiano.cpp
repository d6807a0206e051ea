#include "panes/KbDisplayPiano.h"

#include "editor/PlaceholderPainting.h"
#include "model/IntervalSequence.h"

#include <algorithm>

KbDisplayPiano::KbDisplayPiano() = default;

KbDisplayPiano::~KbDisplayPiano()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

void KbDisplayPiano::setIntervalSequence (IntervalSequence* sequence)
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    rebuildDisplayNotes();
}

void KbDisplayPiano::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildDisplayNotes();
}

void KbDisplayPiano::setSequenceSettingsProvider (std::function<const SequenceSettings&()> provider)
{
    sequenceSettingsProvider = std::move (provider);
    rebuildDisplayNotes();
}

void KbDisplayPiano::setPatternRuntimeStateProvider (std::function<const PatternRuntimeState&()> provider)
{
    patternRuntimeStateProvider = std::move (provider);
    rebuildDisplayNotes();
}

void KbDisplayPiano::setIntervals (const std::vector<int>& newIntervals, int root)
{
    intervals = newIntervals;
    intervalEntries.clear();
    rootPitchClass = root;
    rebuildDisplayNotes();
}

void KbDisplayPiano::setIntervalEntries (const std::vector<IntervalEntry>& entries, int root)
{
    intervalEntries = entries;
    rootPitchClass = root;
    intervals.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        if (i > 0 || entries[i].semitones != 0)
            intervals.push_back (entries[i].semitones);
    rebuildDisplayNotes();
}

void KbDisplayPiano::setStepFxPlaybackData (StepFxMode mode, const std::vector<IntervalEntry>& entries,
                                            int fullStepCount, bool usesDirection, int foldStepCount, bool noDirection,
                                            int cutStepCount, const std::vector<IntervalEntry>* alt2,
                                            const std::vector<IntervalEntry>* alt3,
                                            const std::vector<IntervalEntry>* alt4)
{
    stepFxMode = mode == 0 ? kStepFxModeFollowPattern : mode;
    stepFxEntries = entries;
    fullPatternStepCount = std::max (fullStepCount, 0);
    userDefinedUsesDirection = usesDirection;
    patternFoldStepCount = std::max (foldStepCount, 0);
    noDirectionSteps = noDirection;
    patternCutStepCount = std::max (cutStepCount, 0);
    const std::array<const std::vector<IntervalEntry>*, 3> lanes{alt2, alt3, alt4};
    for (size_t lane = 0; lane < lanes.size(); ++lane)
        alternateEntries[lane] = lanes[lane] != nullptr ? *lanes[lane] : std::vector<IntervalEntry>{};
    rebuildDisplayNotes();
}

void KbDisplayPiano::setLoopMode (PatternLoopMode mode)
{
    loopMode = mode;
    rebuildDisplayNotes();
}

void KbDisplayPiano::rebuildDisplayNotes()
{
    steps = {};
    cycleNotes.clear();
    displayLength = 0;

    if ((intervalEntries.empty() && intervals.empty()) || !sequenceSettingsProvider || !patternRuntimeStateProvider)
    {
        repaint();
        return;
    }

    const auto& settings = sequenceSettingsProvider();
    auto built = buildPlaybackSequenceForPiano (
        intervals, intervalEntries, rootPitchClass, settings, patternRuntimeStateProvider(), stepFxMode, stepFxEntries,
        fullPatternStepCount, userDefinedUsesDirection, patternFoldStepCount, patternCutStepCount, noDirectionSteps,
        settings.midiVelocityEnabled, loopMode, &alternateEntries[0], &alternateEntries[1], &alternateEntries[2]);
    cycleNotes = built.cycleNotes;
    displayLength = built.patternLength;
    steps = std::move (static_cast<PlaybackSequence&> (built));
    repaint();

    if (displayLength > 0 && onDisplayLengthChanged)
        onDisplayLengthChanged (displayLength);
}

void KbDisplayPiano::playbackStepChanged (int note, int stepIndex)
{
    playingNote = note;
    playingStep = stepIndex;
    repaint();
}

void KbDisplayPiano::polyphonicPlaybackStepChanged (int, int note, int stepIndex)
{
    playingNote = note;
    playingStep = stepIndex;
    repaint();
}

void KbDisplayPiano::midiInputNoteOn (int note)
{
    heldMidiInputNotes.insert (std::clamp (note, 0, 127));
    repaint();
}

void KbDisplayPiano::midiInputNoteOff (int note)
{
    heldMidiInputNotes.erase (note);
    repaint();
}

void KbDisplayPiano::allMidiInputNotesOff()
{
    if (heldMidiInputNotes.empty() && polyphonicTriggerNotes.empty() && voidSoundingNotes.empty())
        return;
    heldMidiInputNotes.clear();
    polyphonicTriggerNotes.clear();
    voidSoundingNotes.clear();
    bankTriggerNotes.fill (-1);
    repaint();
}

void KbDisplayPiano::setVoidSoundingNotes (std::vector<int> notes)
{
    if (notes == voidSoundingNotes)
        return;
    voidSoundingNotes = std::move (notes);
    repaint();
}

void KbDisplayPiano::setOtherPatternOverlays (std::vector<OtherPatternOverlay> overlays)
{
    otherPatternOverlays = std::move (overlays);
    repaint();
}

void KbDisplayPiano::setCurrentPatternMidiOutNone (bool none)
{
    if (none == currentPatternMidiOutNone)
        return;
    currentPatternMidiOutNone = none;
    repaint();
}

void KbDisplayPiano::setCurrentPatternPolyphonicDisplayMode (bool on)
{
    if (on == polyphonicDisplayMode)
        return;
    polyphonicDisplayMode = on;
    repaint();
}

void KbDisplayPiano::setFocusedPolyphonicTriggerNotes (std::vector<int> notes)
{
    polyphonicTriggerNotes = std::move (notes);
    repaint();
}

void KbDisplayPiano::setFocusedPolyphonicBankTriggerNotes (std::array<int, 4> notes)
{
    bankTriggerNotes = notes;
    repaint();
}

void KbDisplayPiano::setPolyphonicOverlapHighlighting (bool on)
{
    if (on == polyphonicOverlapHighlighting)
        return;
    polyphonicOverlapHighlighting = on;
    repaint();
}

void KbDisplayPiano::paint (juce::Graphics& g)
{
    juce::StringArray lines;
    lines.add ("steps " + juce::String ((int) steps.steps.size()) + ", length " + juce::String (displayLength) +
               ", root pc " + juce::String (rootPitchClass) + ", playing " + juce::String (playingNote));
    lines.add ("intervals " + placeholderList (intervals) +
               (heldMidiInputNotes.empty() ? juce::String() : "   held " + placeholderList (heldMidiInputNotes)));
    static const char* const kOverlayKinds[] = {"played too", "feeds this", "fed by this"};
    for (const auto& overlay : otherPatternOverlays)
        lines.add (juce::String ("overlay ") + kOverlayKinds[std::clamp (overlay.kind, 0, 2)] + ": notes " +
                   placeholderList (overlay.notes) + "   playing " + placeholderList (overlay.playingNotes) +
                   (overlay.sourceStepNotes.empty() ? juce::String()
                                                    : "   earlier " + placeholderList (overlay.sourceStepNotes)));
    paintPlaceholder (g, getLocalBounds(), "KbDisplayPiano", lines);
}
