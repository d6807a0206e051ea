/*
 * Connects the piano's display state to JUCE: listeners, setters and mouse events change the
 * state, and paint draws a plan computed from it. A change of sequence, provider or loop mode
 * rebuilds the state before asking for the repaint, while several plain setters skip the repaint
 * when nothing changed. The mouse holds at most one note, recorded in the state, and the handlers
 * keep the note callbacks in step with that record.
 */
#include "panes/KbDisplayPiano.h"

#include "model/IntervalSequence.h"
#include "panes/PianoKeyGeometry.h"
#include "panes/PianoPaintPlan.h"

#include <algorithm>

KbDisplayPiano::KbDisplayPiano()
{
    // The state's callbacks look up the public members when they fire, so one assigned or replaced
    // after construction still takes effect and an empty one is skipped. Capturing this is sound
    // because the pane cannot be copied.
    state.onDisplayLengthChanged = [this] (int length)
    {
        if (onDisplayLengthChanged)
            onDisplayLengthChanged (length);
    };
    state.onPlaybackRowChanged = [this] (int row)
    {
        if (onPlaybackRowChanged)
            onPlaybackRowChanged (row);
    };
    state.onActiveClockTickChanged = [this] (int tick)
    {
        if (onActiveClockTickChanged)
            onActiveClockTickChanged (tick);
    };
}

KbDisplayPiano::~KbDisplayPiano()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

void KbDisplayPiano::requestRepaint()
{
    ++repaintCount;
    repaint();
}

void KbDisplayPiano::rebuildAndRepaint()
{
    state.rebuild();
    requestRepaint();
}

void KbDisplayPiano::setIntervalSequence (IntervalSequence* sequence)
{
    // Detaching comes before the pointer is overwritten, or the old sequence would go on notifying
    // this pane. Null is accepted and leaves nothing to listen to.
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    rebuildAndRepaint();
}

void KbDisplayPiano::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildAndRepaint();
}

void KbDisplayPiano::setSequenceSettingsProvider (std::function<const SequenceSettings&()> provider)
{
    state.sequenceSettingsProvider = std::move (provider);
    rebuildAndRepaint();
}

void KbDisplayPiano::setPatternRuntimeStateProvider (std::function<const PatternRuntimeState&()> provider)
{
    state.patternRuntimeStateProvider = std::move (provider);
    rebuildAndRepaint();
}

void KbDisplayPiano::setIntervals (const std::vector<int>& newIntervals, int root)
{
    state.setIntervals (newIntervals, root);
    requestRepaint();
}

void KbDisplayPiano::setIntervalEntries (const std::vector<IntervalEntry>& entries, int root)
{
    state.setIntervalEntries (entries, root);
    requestRepaint();
}

void KbDisplayPiano::setStepFxPlaybackData (StepFxMode mode, const std::vector<IntervalEntry>& entries,
                                            int fullStepCount, bool usesDirection, int foldStepCount, bool noDirection,
                                            int cutStepCount, const std::vector<IntervalEntry>* alt2,
                                            const std::vector<IntervalEntry>* alt3,
                                            const std::vector<IntervalEntry>* alt4)
{
    state.setStepFxPlaybackData (mode, entries, fullStepCount, usesDirection, foldStepCount, noDirection, cutStepCount,
                                 alt2, alt3, alt4);
    requestRepaint();
}

void KbDisplayPiano::setLoopMode (PatternLoopMode mode)
{
    state.loopMode = mode;
    rebuildAndRepaint();
}

void KbDisplayPiano::playbackStepChanged (int note, int stepIndex)
{
    // The -1 takes the place of a bank number, which lies between 0 and 3 in the polyphonic
    // variant.
    state.playbackStepChanged (note, stepIndex, -1);
    requestRepaint();
}

void KbDisplayPiano::polyphonicPlaybackStepChanged (int bank, int note, int stepIndex)
{
    // The clamp keeps an out-of-range bank from arriving as the -1 that playbackStepChanged
    // passes: bank -1 becomes 0 and bank 6 becomes 3.
    state.playbackStepChanged (note, stepIndex, std::clamp (bank, 0, 3));
    requestRepaint();
}

void KbDisplayPiano::midiInputNoteOn (int note)
{
    state.midiInputNoteOn (note);
    requestRepaint();
}

void KbDisplayPiano::midiInputNoteOff (int note)
{
    state.midiInputNoteOff (note);
    requestRepaint();
}

void KbDisplayPiano::allMidiInputNotesOff()
{
    if (state.allMidiInputNotesOff())
        requestRepaint();
}

void KbDisplayPiano::setVoidSoundingNotes (std::vector<int> notes)
{
    // Order counts in this comparison: {60, 64} and {64, 60} differ and cause a repaint.
    if (notes == state.voidSoundingNotes)
        return;
    state.voidSoundingNotes = std::move (notes);
    requestRepaint();
}

void KbDisplayPiano::setOtherPatternOverlays (std::vector<OtherPatternOverlay> overlays)
{
    otherPatternOverlays = std::move (overlays);
    requestRepaint();
}

void KbDisplayPiano::setCurrentPatternMidiOutNone (bool none)
{
    if (none == state.currentPatternMidiOutNone)
        return;
    state.currentPatternMidiOutNone = none;
    requestRepaint();
}

void KbDisplayPiano::setCurrentPatternPolyphonicDisplayMode (bool on)
{
    if (state.setPolyphonicDisplayMode (on))
        requestRepaint();
}

void KbDisplayPiano::setFocusedPolyphonicTriggerNotes (std::vector<int> notes)
{
    if (state.setTriggerNotes (notes))
        requestRepaint();
}

void KbDisplayPiano::setFocusedPolyphonicBankTriggerNotes (std::array<int, 4> notes)
{
    if (state.setBankTriggerNotes (notes))
        requestRepaint();
}

void KbDisplayPiano::setPolyphonicOverlapHighlighting (bool on)
{
    if (on == state.polyphonicOverlapHighlighting)
        return;
    state.polyphonicOverlapHighlighting = on;
    requestRepaint();
}

int KbDisplayPiano::midiNoteAtPoint (juce::Point<float> point) const
{
    return PianoKeyGeometry::noteAtPoint (point, (float) getWidth(), (float) getHeight());
}

int KbDisplayPiano::mouseVelocityAtPointForNote (juce::Point<float> point, int note) const
{
    return PianoKeyGeometry::velocityAtHeight (note, point.y, (float) getHeight());
}

void KbDisplayPiano::holdNote (int note, int velocity)
{
    // The note is recorded before the callback runs, so code called from onNoteOn already sees it
    // as held.
    state.mouseHeldNote = note;
    state.mouseHeldVelocity = velocity;
    if (onNoteOn)
        onNoteOn (note, velocity);
}

void KbDisplayPiano::mouseDown (const juce::MouseEvent& event)
{
    const int note = midiNoteAtPoint (event.position);
    if (note < 0)
        return;
    // A press that arrives while a note is still held ends that note first; otherwise holdNote
    // would overwrite the record and its note-off would never be sent.
    if (state.mouseHeldNote >= 0 && onNoteOff)
        onNoteOff (state.mouseHeldNote);
    holdNote (note, mouseVelocityAtPointForNote (event.position, note));
}

void KbDisplayPiano::mouseDrag (const juce::MouseEvent& event)
{
    const int note = midiNoteAtPoint (event.position);
    if (note < 0)
    {
        // Sliding off the keys ends the note but not the drag: with the held note at -1, coming
        // back onto a key falls through to holdNote and starts a new note there.
        if (state.mouseHeldNote >= 0 && onNoteOff)
            onNoteOff (state.mouseHeldNote);
        state.mouseHeldNote = state.mouseHeldVelocity = -1;
        return;
    }
    const int velocity = mouseVelocityAtPointForNote (event.position, note);
    if (note == state.mouseHeldNote)
    {
        if (velocity == state.mouseHeldVelocity)
            return;
        // Moving up or down within one key reports a new velocity instead of an off and on pair,
        // and only when the value differs.
        state.mouseHeldVelocity = velocity;
        if (onNoteVelocityChanged)
            onNoteVelocityChanged (note, velocity);
        return;
    }
    // Crossing from key 60 to 62 sends the off for 60 before the on for 62, so the pane never
    // holds two notes.
    if (state.mouseHeldNote >= 0 && onNoteOff)
        onNoteOff (state.mouseHeldNote);
    holdNote (note, velocity);
}

void KbDisplayPiano::mouseUp (const juce::MouseEvent&)
{
    // This releases the recorded note, not the one under the pointer; after a drag off the keys
    // the record is already -1 and no second off is sent.
    if (state.mouseHeldNote >= 0 && onNoteOff)
        onNoteOff (state.mouseHeldNote);
    state.mouseHeldNote = state.mouseHeldVelocity = -1;
}

PianoPaintPlan KbDisplayPiano::makePaintPlan() const
{
    // The plan gets both settings and runtime state or neither: if one provider is missing, both
    // pointers are null. The addresses come from references the providers return, so those objects
    // must outlive the call.
    const bool providers = state.sequenceSettingsProvider && state.patternRuntimeStateProvider;
    return buildPianoPaintPlan (state, providers ? &state.sequenceSettingsProvider() : nullptr,
                                providers ? &state.patternRuntimeStateProvider() : nullptr, otherPatternOverlays,
                                state.millisecondCounter ? state.millisecondCounter() : 0);
}

void KbDisplayPiano::paint (juce::Graphics& g)
{
    paintPianoPlan (g, makePaintPlan(), (float) getWidth(), (float) getHeight());
}
