/*
 * Carries the engine's notes, controllers and pitch bends to one of two outputs. With
 * midiOutputEnabled set, requests become queued events; without it, notes sound at once through
 * the sampler, the synth or the global matrix callback. On the direct path a note is entered in
 * the ledger before it sounds, and its release is driven by that record rather than by the
 * caller's arguments. Echoes add a per-note count on top, which decides whether a note-off goes
 * through or is held back.
 */
#include "playback/PlaybackEngine.h"

#include "playback/EngineMidiEvents.h"

#include <algorithm>

using namespace EngineMidiEvents;

namespace
{
// Any code other than the two special ones maps to standaloneSound. The midiOut route is never
// produced here.
MidiNoteLedger::OutputRoute internalRouteFor (int outCode)
{
    if (outCode == MidiCodes::noOutput)
        return MidiNoteLedger::OutputRoute::none;
    if (outCode == MidiCodes::globalMatrixRoute)
        return MidiNoteLedger::OutputRoute::globalMatrixRoute;
    return MidiNoteLedger::OutputRoute::standaloneSound;
}
} // namespace

void PlaybackEngine::pushImmediate (const PendingMidiEvent& event)
{
    immediateQueue.push (event); // a full queue drops the event
    markAwake();
}

[[gnu::hot]] int PlaybackEngine::applyGlobalTransposeToNote (int note) const
{
    // The sum is taken in 64 bits so that a large transpose cannot overflow before the clamp. Note
    // 120 with a transpose of 12 gives 132 and comes out as 127; without a source the note is only
    // clamped.
    const std::int64_t transpose = globalTransposeSource != nullptr ? *globalTransposeSource : 0;
    return (int) std::clamp<std::int64_t> ((std::int64_t) note + transpose, 0, 127);
}

void PlaybackEngine::sendSamplerEvent (int type, int note, int velocity)
{
    StandaloneSamplerPort::Event event;
    event.type = type;
    event.source = this;
    event.note = note;
    event.velocity = velocity;
    // The sampler is used unchecked, so callers must test it for null first.
    event.fundamental = sampler->getFundamental();
    sampler->pushEvent (event);
}

void PlaybackEngine::soundInternalNote (int outputNote, int velocity, int outCode)
{
    if (outCode == MidiCodes::noOutput)
        return;

    if (outCode == MidiCodes::globalMatrixRoute)
    {
        if (onGlobalMatrixNote)
            onGlobalMatrixNote (true, outputNote, velocity);
        return;
    }

    // A sampler that plays no sample leaves the note to the synth, so one route covers two
    // possible sound sources.
    if (sampler != nullptr && sampler->playsSample())
        sendSamplerEvent (StandaloneSamplerPort::noteOnEvent, outputNote, velocity);
    else
        synth.noteOn (outputNote, velocity);
}

//======================================================================================================================
// Notes

void PlaybackEngine::noteOn (int note, int velocity, int outCode, int sourceId)
{
    if (note < 0)
        return;

    // Notes above 127 fold onto 127 here and in noteOff alike, so a start and its end still name
    // the same note.
    note = std::min (note, 127);
    // A negative code stands for the output of the step fired last, which advanceStep stores in
    // currentOutCode.
    if (outCode < 0)
        outCode = currentOutCode;
    velocity = clampMidi (velocity);
    const bool publish = outCode != MidiCodes::globalMatrixRoute;

    if (midiOutputEnabled)
    {
        // The note is queued untransposed, and the final false says so.
        pushImmediate (noteEvent (true, note, velocity, outCode, sourceId, publish, false));
        return;
    }

    startInternalNote (note, applyGlobalTransposeToNote (note), velocity, outCode, sourceId, publish);
}

void PlaybackEngine::noteOff (int note, int outCode, int sourceId)
{
    if (note < 0)
        return;

    note = std::min (note, 127);
    if (outCode < 0)
        outCode = currentOutCode;

    if (midiOutputEnabled)
    {
        pushImmediate (noteEvent (false, note, 0, outCode, sourceId, false, false));
        return;
    }

    // The output code plays no part here: the record knows the route and pitch. If 60 started with
    // a transpose of 5, it sounds as 65, and its release ends 65 even when the transpose has
    // changed since.
    endInternalNote (note, sourceId);
}

void PlaybackEngine::startInternalNote (int sourceNote, int outputNote, int velocity, int outCode, int sourceId,
                                        bool publish)
{
    MidiNoteLedger::Record entered, overwritten;
    // A note the ledger refuses is neither published nor sounded, so nothing sounds without a
    // record to end it.
    if (!ledger.add (sourceNote, outputNote, 1, sourceId, internalRouteFor (outCode), publish, &entered, &overwritten))
        return;

    // With the ledger full the oldest note made room: it still has to end, before the new one sounds.
    if (overwritten.active)
        dispatchReleasedNote (overwritten);

    // Publishing does not depend on the route: a note with no output is still reported to
    // listeners although it stays silent.
    publishInternalNoteEvent (true, entered, velocity);
    soundInternalNote (outputNote, velocity, outCode);
}

void PlaybackEngine::endInternalNote (int sourceNote, int sourceId)
{
    MidiNoteLedger::Record released;
    if (ledger.releaseOldest (sourceNote, sourceId, released))
        dispatchReleasedNote (released);
}

void PlaybackEngine::dispatchReleasedNote (const MidiNoteLedger::Record& record)
{
    if (record.publish)
        publishInternalNoteEvent (false, record, 0);

    if (record.route == MidiNoteLedger::OutputRoute::globalMatrixRoute)
    {
        if (onGlobalMatrixNote)
            onGlobalMatrixNote (false, clampMidi (record.outputNote), 0);
        return;
    }
    endOwnSound (record);
}

void PlaybackEngine::endOwnSound (const MidiNoteLedger::Record& record)
{
    switch (record.route)
    {
    case MidiNoteLedger::OutputRoute::standaloneSound:
        // The record does not say whether sampler or synth took the note, and the sampler's state
        // may have changed since, so both are told to end it.
        if (sampler != nullptr && record.outputNote >= 0 && record.outputNote <= 127)
            sendSamplerEvent (StandaloneSamplerPort::noteOffEvent, record.outputNote, 0);
        synth.noteOff (clampMidi (record.outputNote));
        break;
    case MidiNoteLedger::OutputRoute::midiOut:
        pushResolvedMidiNoteOff (record.outputNote, record.channel);
        break;
    case MidiNoteLedger::OutputRoute::globalMatrixRoute:
    case MidiNoteLedger::OutputRoute::none:
    default:
        break;
    }
}

void PlaybackEngine::drainActiveNotes()
{
    dispatchDrainedLedger();
}

[[gnu::hot]] void PlaybackEngine::publishInternalNoteEvent (bool on, const MidiNoteLedger::Record& record, int velocity)
{
    if (!record.publish)
        return;

    const int sentVelocity = on && velocity > 0 ? std::min (velocity, 127) : 0;
    const int outputNote = clampMidi (record.outputNote);

    // One callback at most runs per event. Notes with a source id fall back to the general
    // callback when no slot callback is set.
    if (record.sourceId >= 0 && onInternalSlotNote)
        onInternalSlotNote (on, record.sourceId, outputNote, sentVelocity);
    else if (onInternalNote)
        onInternalNote (on, outputNote, sentVelocity);
}

//======================================================================================================================
// Branch notes: echoes that outlive their step, counted per note so that one echo's end does not cut another.

void PlaybackEngine::branchNoteOn (int note, int velocity, int outCode)
{
    if (note < 0)
        return;

    ++branchNoteCounts[(size_t) std::min (note, 127)];
    noteOn (note, velocity, outCode, -1);
}

void PlaybackEngine::branchNoteOff (int note, int outCode)
{
    if (note < 0)
        return;

    auto& count = branchNoteCounts[(size_t) std::min (note, 127)];
    const int previous = count;
    if (count > 0)
        --count;

    // With two echoes on note 60, the first end lowers the count from 2 to 1 and sends nothing;
    // the second finds 1 and sends the note-off. An end that finds 0 also sends one.
    if (previous <= 1)
    {
        count = 0;
        noteOff (note, outCode, -1);
    }
}

void PlaybackEngine::noteOffMainUnlessBranching (int note, int outCode, int sourceId)
{
    // While an echo holds this pitch the main note's end is dropped, not postponed; the pitch is
    // left to branchNoteOff or clearBranchNotes.
    if (note < 0 || branchNoteCounts[(size_t) std::min (note, 127)] > 0)
        return;

    noteOff (note, outCode, sourceId);
}

void PlaybackEngine::clearBranchNotes()
{
    // Delayed actions guarded by the old branch generation now do nothing when due, so they cannot
    // lower the counts of echoes started later.
    ++branchGeneration;
    for (int note = 0; note < (int) branchNoteCounts.size(); ++note)
    {
        if (branchNoteCounts[(size_t) note] > 0)
        {
            // The count is zeroed before the note-off, whose callbacks may query it. One note-off
            // is sent per pitch, whatever the count was.
            branchNoteCounts[(size_t) note] = 0;
            noteOff (note, -1, -1);
        }
    }
}

int PlaybackEngine::getBranchNoteCount (int note) const
{
    return note >= 0 && note <= 127 ? branchNoteCounts[(size_t) note] : 0;
}

//======================================================================================================================
// Events for the next audio block

void PlaybackEngine::pushResolvedMidiNoteOff (int note, int channel)
{
    resolvedNoteOffQueue.push (
        {kNoteOff, clampMidi (note), 0, std::clamp (channel, 1, 16), -1, -1, false, false, false});
    markAwake();
}

void PlaybackEngine::pushMidiNoteEvent (bool on, int note, int velocity, int outCode, int sourceId, bool publish,
                                        bool preTransposed)
{
    pushImmediate (noteEvent (on, note, velocity, outCode, sourceId, publish, preTransposed));
}

bool PlaybackEngine::keepsControllerOffMidi (int controller, int value, int outCode)
{
    // Returns true when the controller must not become a MIDI event, even if no callback is set.
    // This test precedes the noOutput one, so an internal controller reaches the callback with
    // that code too.
    if (controller == kInternalController || outCode == MidiCodes::globalMatrixRoute)
    {
        if (onInternalCc)
            onInternalCc (ccLaneSourceOffset, clampMidi (value));
        return true;
    }

    return outCode == MidiCodes::noOutput;
}

void PlaybackEngine::pushMidiControllerEvent (int controller, int value, int outCode)
{
    if (!keepsControllerOffMidi (controller, value, outCode))
        pushImmediate (controllerEvent (controller, value, outCode));
}

void PlaybackEngine::controllerChange (int controller, int value, int outCode)
{
    if (midiOutputEnabled)
        pushMidiControllerEvent (clampMidi (controller), clampMidi (value), outCode);
}

void PlaybackEngine::pushMidiPitchBendEvent (int value, int outCode)
{
    if (!isRouteCode (outCode))
        pushImmediate (pitchWheelEvent (value, outCode));
}

void PlaybackEngine::clearQueuedMidiEvents()
{
    // Note-offs in resolvedNoteOffQueue are left in place.
    immediateQueue.clear();
    pendingCount = 0;
}

void PlaybackEngine::pitchBendTo (int note)
{
    if (midiOutputEnabled)
        return;

    // The range check guards only the sampler; the synth receives the note as given.
    if (sampler != nullptr && note >= 0 && note <= 127)
        sendSamplerEvent (StandaloneSamplerPort::retuneEvent, note, 0);
    synth.pitchBendTo (note);
}

//======================================================================================================================
// Pass-through of void patterns: the played note goes out as it is, without the global transpose.

void PlaybackEngine::passthroughMidiNoteOn (int note, int velocity, int outCode, bool publish)
{
    if (note < 0)
        return;

    note = std::min (note, 127);
    velocity = clampMidi (velocity);
    publish = publish && outCode != MidiCodes::globalMatrixRoute;

    if (midiOutputEnabled)
    {
        pushImmediate (noteEvent (true, note, velocity, outCode, -1, publish, true));
        return;
    }

    // The same pitch serves as source and output, which keeps the transpose out.
    startInternalNote (note, note, velocity, outCode, -1, publish);
}

void PlaybackEngine::passthroughMidiNoteOff (int note, int outCode)
{
    if (note < 0)
        return;

    note = std::min (note, 127);

    if (midiOutputEnabled)
    {
        pushImmediate (noteEvent (false, note, 0, outCode, -1, false, true));
        return;
    }

    endInternalNote (note, -1);
}

void PlaybackEngine::passthroughMidiPressure (int note, int pressure, int outCode)
{
    if (midiOutputEnabled || outCode == MidiCodes::globalMatrixRoute || outCode == MidiCodes::noOutput || note < 0)
        return;

    note = std::min (note, 127);
    // A pressure of 0 is raised to 1, so a held note is never set to velocity 0 from here.
    pressure = std::clamp (pressure, 1, 127);

    if (sampler != nullptr && sampler->playsSample())
        sendSamplerEvent (StandaloneSamplerPort::velocityChangeEvent, note, pressure);
    else
        synth.setNoteVelocity (note, pressure);
}
