#include "panes/KbDisplayPiano.h"

#include "model/IntervalSequence.h"
#include "panes/PianoKeyGeometry.h"

#include <algorithm>

namespace
{
const juce::Colour kBackground (0xff555555);
const juce::Colour kWhiteKey (0xffffffff);
const juce::Colour kBlackKey (0xff050505);
const juce::Colour kHeldInputDot (0xff4d8dff);

// A black key with a bevel: the body, a bright left edge, a darker front lip and an outline.
void drawBevelledBlackKey (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float bevel)
{
    const float bodyHeight = std::max (r.getHeight() - bevel, 0.0f);
    g.setColour (colour);
    g.fillRect (r.getX(), r.getY(), r.getWidth(), bodyHeight);
    g.setColour (colour.brighter (0.18f).withAlpha (0.7f));
    g.fillRect (r.getX(), r.getY(), std::max (0.16f * r.getWidth(), 1.0f), bodyHeight);
    g.setColour (colour.darker (0.35f));
    g.fillRect (r.getX(), r.getBottom() - bevel, r.getWidth(), std::max (bevel, 0.0f));
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawLine (r.getX() + 1.0f, r.getBottom() - bevel, r.getRight() - 1.0f, r.getBottom() - bevel, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.78f));
    g.drawRect (r, 1.0f);
}
} // namespace

KbDisplayPiano::KbDisplayPiano()
{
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
    state.playbackStepChanged (note, stepIndex, -1);
    requestRepaint();
}

void KbDisplayPiano::polyphonicPlaybackStepChanged (int bank, int note, int stepIndex)
{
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
    if (state.mouseHeldNote >= 0 && onNoteOff)
        onNoteOff (state.mouseHeldNote);
    holdNote (note, mouseVelocityAtPointForNote (event.position, note));
}

void KbDisplayPiano::mouseDrag (const juce::MouseEvent& event)
{
    const int note = midiNoteAtPoint (event.position);
    if (note < 0)
    {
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
        state.mouseHeldVelocity = velocity;
        if (onNoteVelocityChanged)
            onNoteVelocityChanged (note, velocity);
        return;
    }
    if (state.mouseHeldNote >= 0 && onNoteOff)
        onNoteOff (state.mouseHeldNote);
    holdNote (note, velocity);
}

void KbDisplayPiano::mouseUp (const juce::MouseEvent&)
{
    if (state.mouseHeldNote >= 0 && onNoteOff)
        onNoteOff (state.mouseHeldNote);
    state.mouseHeldNote = state.mouseHeldVelocity = -1;
}

void KbDisplayPiano::paint (juce::Graphics& g)
{
    using namespace PianoKeyGeometry;
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const float keyWidth = whiteKeyWidth (width);
    const float blackHeight = blackKeyHeight (height);
    const float bevel = std::clamp (0.13f * blackHeight, 2.0f, 7.0f);

    g.fillAll (kBackground);

    for (int note = kLowestNote; note <= kHighestNote; ++note)
    {
        if (isBlackKey (note))
            continue;
        const auto key = keyBounds (note, width, height);
        g.setColour (kWhiteKey);
        g.fillRect (key);
        g.setColour (kBackground);
        g.drawRect (key, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillRect (key.getX(), height - 3.0f, keyWidth, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.drawLine (key.getX() + 1.0f, 1.0f, key.getRight() - 1.0f, 1.0f, 1.0f);
    }

    for (int note = kLowestNote; note <= kHighestNote; ++note)
        if (isBlackKey (note))
            drawBevelledBlackKey (g, keyBounds (note, width, height), kBlackKey, bevel);

    // Keys held on a MIDI keyboard: a small dot near the front of the key.
    for (int note : state.heldMidiInputNotes)
    {
        if (!isOnKeyboard (note))
            continue;
        const auto key = keyBounds (note, width, height);
        const float top = (isBlackKey (note) ? blackHeight : height) - 6.0f;
        const juce::Rectangle<float> dot (key.getCentreX() - 2.5f, top, 5.0f, 5.0f);
        g.setColour (kHeldInputDot);
        g.fillRect (dot);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.drawRect (dot, 1.0f);
    }
}
